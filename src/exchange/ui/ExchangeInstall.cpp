/*
 * Connects the import and export code to the program at startup: it registers an operation for
 * each mode and adds the tools command that opens the import and export window on the program's
 * database.
 */
#include "exchange/ui/ExchangeInstall.h"
#include "exchange/ui/ExchangeWindowsHelp.h"

#include "exchange/BillingAccountImport.h"
#include "exchange/CommitmentImport.h"
#include "exchange/ContactImport.h"
#include "exchange/ContactsExport.h"
#include "exchange/LedgerExport.h"
#include "exchange/ProjectImport.h"
#include "exchange/ui/frmImportExport.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"

#include <QWidget>

namespace tavrell::exchange {

void installExchange(shell::ProgramContext& program)
{
    addExchangeWindowsHelp();
    ExchangeOperations& operations = exchangeOperations();
    operations.addExport(ImportExportMode::ExportContacts, &ContactsExport::ExportContactstoCSV);
    // Both ledger modes share one function, which tells IIF from CSV by the mode in the request.
    operations.addExport(ImportExportMode::LedgerToQuickbooks, &LedgerExport::ExportBilling);
    operations.addExport(ImportExportMode::LedgerToCsv, &LedgerExport::ExportBilling);
    // Importers are registered as factories: each call builds a new one from the options, so state
    // held in its members, such as a project importer's class codes, starts afresh.
    operations.addImport(ImportExportMode::ImportContacts,
                         [](const ImportOptions& options) { return std::make_unique<ContactImporter>(options); });
    operations.addImport(ImportExportMode::ImportProjects,
                         [](const ImportOptions& options) { return std::make_unique<ProjectImporter>(options); });
    operations.addImport(ImportExportMode::ImportBillingAccounts,
                         [](const ImportOptions& options) { return std::make_unique<BillingAccountImporter>(options); });
    operations.addImport(ImportExportMode::ImportSchedule,
                         [](const ImportOptions& options) { return std::make_unique<CommitmentImporter>(options); });

    DBase& db = program.db();
    // The command holds the database by reference, so the database must outlive it.
    program.toolsCommands().add(QStringLiteral("ImportExport"), [&db](QObject* mainWindow) {
        ShowImportExport(db, qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::exchange
