#pragma once

#include "shell/ui/frmChoices.h"
#include "support/ModalDialogs.h"

#include <QComboBox>
#include <QListWidget>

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

} // namespace tavrell::test
