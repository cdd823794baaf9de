/*
 * Fixed tables over the wizard's modes: their list order, captions, kind and required right, each
 * worked out from the mode alone with no shared state.
 */
#include "exchange/ImportExportMode.h"

#include "foundation/Vocabulary.h"

namespace tavrell::exchange {

QList<ImportExportMode> modesInListOrder()
{
    using M = ImportExportMode;
    // The order is not that of the stored codes: row 1 is ImportProjects, whose code is 4, so a
    // row must be turned into a mode through this list, not by a cast.
    return {M::ImportContacts, M::ImportProjects, M::ImportSchedule, M::ImportBillingAccounts,
            M::LedgerToQuickbooks, M::LedgerToCsv, M::ExportContacts};
}

QString modeCaption(ImportExportMode mode)
{
    switch (mode) {
    case ImportExportMode::ImportContacts: return QStringLiteral("Import Contacts from a File");
    case ImportExportMode::ImportProjects:
        return QStringLiteral("Import ") + QString::fromLatin1(Vocabulary::ProjectTermPlural) + QStringLiteral("/Contacts from a File");
    case ImportExportMode::ImportSchedule: return QStringLiteral("Import Schedule from a File");
    case ImportExportMode::ImportBillingAccounts: return QStringLiteral("Import Billing Accounts/Contacts from a File");
    case ImportExportMode::LedgerToQuickbooks: return QStringLiteral("Post Billing Transactions (Ledger) to Quickbooks");
    case ImportExportMode::LedgerToCsv:
        return QStringLiteral("Post Billing Transactions (Ledger) to a Comma Separated Values (CSV) File");
    case ImportExportMode::ExportContacts: return QStringLiteral("Export Contacts to a Comma Separated Values (CSV) File");
    }
    // Reached only by a value outside the enumeration, such as a cast from an unknown code; the
    // caption is then a null text.
    return {};
}

bool isImportMode(ImportExportMode mode)
{
    switch (mode) {
    case ImportExportMode::ImportContacts:
    case ImportExportMode::ImportProjects:
    case ImportExportMode::ImportSchedule:
    case ImportExportMode::ImportBillingAccounts: return true;
    // The ledger and export modes land here, as does an unknown code; a new import mode needs its
    // own case above.
    default: return false;
    }
}

std::optional<Right> modeRight(ImportExportMode mode)
{
    switch (mode) {
    case ImportExportMode::ImportProjects: return Right::Projects;
    case ImportExportMode::ImportSchedule: return Right::PlannerAndScheduling;
    case ImportExportMode::ImportBillingAccounts:
    case ImportExportMode::LedgerToQuickbooks:
    case ImportExportMode::LedgerToCsv: return Right::BillingAccounts;
    // Both contacts modes need no right; a new mode without a case also gets none.
    default: return std::nullopt;
    }
}

} // namespace tavrell::exchange
