#pragma once

#include "shell/ChangeCheck.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrell {
class ChoiceCache;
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

/// Refuses a save that would store a code no list holds: an entry chosen
/// in one of `boxes` since the record was loaded (its code differs from the
/// loaded field) and deleted from its list since, in the code-list editor
/// here or at another workstation. The lists of such choices are read
/// again; the first box whose entry is gone is told
/// (`deletedChoiceText`), refilled (it shows "Unspecified") and given the
/// focus. True when the save is refused. A stored code the list lacks is
/// the record's own and passes.
bool refuseDeletedChoice(ChoiceCache& choices, const QList<CodeColumn>& boxes, bool editEntries);

/// "Trust is no longer in the Account Types list. Choose another."
QString deletedChoiceText(const QString& entry, const QString& listCaption);

} // namespace tavrell::recordview
