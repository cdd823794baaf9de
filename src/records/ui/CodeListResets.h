#pragma once

#include "shell/ChangeCheck.h"

#include <QList>
#include <functional>

namespace tavrell {
class CodeListBox;
class DBase;
class RecSet;
} // namespace tavrell

namespace tavrell::records {

/// A code-list box of a record view and the column of the record's row it
/// is stored in, with the loaded field it was read into.
struct CodeColumn {
    CodeListBox* box = nullptr;
    const char* column = nullptr;
    int* loaded = nullptr;
};

/// Runs the view's own code-list editor (`edit`, which refills the boxes)
/// and takes over what a delete in it did to the record shown: the editor
/// resets to 0 ("Unspecified") the stored code of every record carrying the
/// deleted entry, this one's too. A box whose code the list lost has that 0
/// stored now; the row the change check compares and the loaded fields take
/// it over, so that the next save neither reports another user's change nor
/// writes the deleted code back. Nothing is taken over for a new record or
/// a row that does not read (the next save's check reports what it finds).
void editCodeListsTakingOverResets(DBase& db, const RecSet* cursor, shell::RecordSnapshot& snapshot,
                                   const QList<CodeColumn>& boxes, const std::function<void()>& edit);

} // namespace tavrell::records
