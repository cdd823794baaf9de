/*
 * Inserts each of a contact's files at index 0, so the combo shows them in reverse order of
 * OwnerFiles.
 */
#include "shell/ui/OwnerFilesCombo.h"

#include "shell/OwnerFiles.h"

#include <QComboBox>

namespace tavrell::shell {

void FillOwnerFiles(DBase& db, const RecordAccess& access, int ownerId, QComboBox* combo, const QString& projectTerm)
{
    for (const OwnerFile& file : OwnerFiles(db, access, ownerId, projectTerm))
        combo->insertItem(0, file.text, file.id);
}

} // namespace tavrell
