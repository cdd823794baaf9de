#pragma once

#include "foundation/Rights.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrell::exchange {

/// The wizard's operation; the codes are the ones stored in option IO 1.
enum class ImportExportMode : qint16 {
    ImportContacts = 0,
    ExportContacts = 1,
    LedgerToQuickbooks = 2,
    LedgerToCsv = 3,
    ImportProjects = 4,
    ImportSchedule = 5,
    ImportBillingAccounts = 6,
};

/// Every mode in the order the wizard lists them.
QList<ImportExportMode> modesInListOrder();
/// The text of the mode in the wizard's operation list.
QString modeCaption(ImportExportMode mode);
/// True for the four modes that read an import file.
bool isImportMode(ImportExportMode mode);
/// The access right a user needs for the mode; none when every user may run it.
std::optional<Right> modeRight(ImportExportMode mode);

} // namespace tavrell::exchange
