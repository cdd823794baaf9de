#pragma once

#include "shell/ChangeCheck.h"

#include <QList>
#include <functional>

namespace tavrell {
class CodeListBox;
class DBase;
class RecSet;
} // namespace tavrell

namespace tavrell::recordview {

/// A code-list box of a record view and the column of the record's row it
/// is stored in, with the loaded field it was read into.
struct CodeColumn {
    CodeListBox* box = nullptr;
    const char* column = nullptr;
    int* loaded = nullptr;
};

/// Refills a record view's code-list boxes (`refill`, each keeping its
/// code) and takes over what a delete in the code-list editor did to the
/// record shown: the delete resets to 0 ("Unspecified") the stored code of
/// every record carrying the entry, this one's too, whether the view's own
/// "Edit Choices..." or the set-up ran it. A box whose code the list lost
/// has that 0 stored now; the row the change check compares and the loaded
/// fields take it over, so that the next save neither reports another
/// user's change nor writes the deleted code back. Nothing is taken over for
/// a new record or a row that does not read (the next save's check reports
/// what it finds).
void refillTakingOverResets(DBase& db, const RecSet* cursor, shell::RecordSnapshot& snapshot,
                            const QList<CodeColumn>& boxes, const std::function<void()>& refill);

} // namespace tavrell::recordview
