#pragma once

#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "shell/CodeListEdits.h"
#include "shell/ui/frmChoices.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QListWidget>
#include <functional>

namespace tavrell::test {

/// Deletes `entry` of the box's list as a user does in the box's own
/// editor ("Edit Choices...", the entry, Delete, the window closed); the
/// question must have its answer queued. Whether the delete went through.
inline bool deleteInOwnCodeListEditor(QComboBox* box, const QString& entry)
{
    bool deleted = false;
    whenModal<shell::frmChoices>([&](shell::frmChoices* editor) {
        editor->lstCodes->setCurrentItem(editor->lstCodes->findItems(entry, Qt::MatchExactly).value(0));
        deleted = editor->deleteEntry();
        editor->reject();
    });
    const int edit = box->count() - 1;
    box->setCurrentIndex(edit);
    emit box->activated(edit);
    return deleted;
}

/// A delete of one code-list entry a shown record carries: in the box's own
/// editor, or in the system set-up while the view waits in another window.
struct CodeDelete {
    const char* name;
    bool fromSetup;
    int code;
    const char* entry;
};

/// Deletes the entry of list `tag` as `c` says: through the box's own editor
/// (its question answered Yes), or as the set-up does (the list read again,
/// the set-up stamp moved, `activate` run as the view comes back to the
/// front). Whether the delete went through.
inline bool deleteCodeEntry(const CodeDelete& c, QComboBox* box, const QString& tag, DBase& db,
                            ChoiceCache& choices, ChangeStamps& stamps, ScriptedMessages& messages,
                            const std::function<void()>& activate)
{
    if (!c.fromSetup) {
        messages.answer(vbYes);
        return deleteInOwnCodeListEditor(box, QLatin1String(c.entry));
    }
    shell::DeleteChoice(db, tag, c.code, QLatin1String(c.entry));
    choices.LoadChoices(tag, true);
    stamps.SetDataChanged(ChangeKind::Setup);
    activate();
    return true;
}

} // namespace tavrell::test
