#pragma once

#include "foundation/Currency.h"
#include "reports/render/RecordLoaders.h"

#include <QDateTime>
#include <QList>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

// The billing ledger loaders of report runs. Like the record loaders they
// fill `rc` with one row per row of their query, in the database's order,
// keep their cursor in the container (not "Charges Detail"), bind every id
// and date, and answer whether rows were added; `ids` are billing account
// ids (retainer entry ids for the receipt), none: no restriction by item.
// The period runs from `start` to the end of `end`'s day; a blank start
// means from the beginning. Rows belong to their contact's owner, charges to
// the employee who recorded them, employee budgets to their employee. A
// column of their own that the report does not show is not written; any
// failure (DbError, CatalogError, ReportError) ends the loader and reaches
// the caller, the rows added so far kept.

/// Which bills and transactions `LoadARTransactionsData` lists.
enum class ARListing {
    OpenInvoices = 0, ///< Invoices whose Total differs at all from what was applied to them
    Invoices = 1,     ///< every Invoice
    Transactions = 2, ///< every row of the receivable, whatever its type
    Payments = 3,     ///< Payments, Payments from Retainer and Sales
};

/// "Open Invoices", "Invoice List", "A/R Transactions List", "Payments List".
bool LoadARTransactionsData(catalog::RptContainer& rc, const QList<qint32>& ids, ARListing mode,
                            const QDateTime& start, const QDateTime& end, const RecordLoaderContext& context);

/// "Retainer Ledger": every retainer entry of the period.
bool LoadRetainerLedgerData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                            const QDateTime& end, const RecordLoaderContext& context);

/// Which charges `LoadChargesData` lists by their kind.
enum class ChargeListing { All = 0, Expenses = 1, ProductsAndServices = 2 };

/// The charges reports: `billed` those on an Invoice or a Sale, `pending`
/// those on no bill, both every charge of the period (also those on an
/// Estimate or a Time Sheet).
bool LoadChargesData(catalog::RptContainer& rc, const QList<qint32>& ids, bool billed, bool pending,
                     ChargeListing kind, const QDateTime& start, const QDateTime& end,
                     const RecordLoaderContext& context);

/// "Budget Analysis" (the chosen accounts' budgets) or with `byEmployee`
/// "Employee Budget Analysis" (the budgets of the run's user, 0: of every
/// employee the user may see), each with its twelve differences BD00 to
/// BD32: the actual charges less the target, exact.
bool LoadBudgetData(catalog::RptContainer& rc, const QList<qint32>& ids, bool byEmployee,
                    const RecordLoaderContext& context);

/// "Income Allocation": every Invoice and Sale with services paid in the
/// period, each employee's share and the unspecified part.
bool LoadFeeAllocationData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                           const QDateTime& end, const RecordLoaderContext& context);

/// "Employee Income Allocation": the run's employee's share of each bill
/// naming that employee, of contacts that employee owns.
bool LoadEmpFeeAllocationData(catalog::RptContainer& rc, const QDateTime& start, const QDateTime& end,
                              const RecordLoaderContext& context);

/// "Payments Distribution": one row per application of a payment in the period.
bool LoadPaymentsDistributionData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                                  const QDateTime& end, const RecordLoaderContext& context);

/// "Retainer Receipt": the chosen deposits (ids of retainer entries).
bool LoadRetainerReceiptData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);

/// The services paid before tax of a bill, `paid` × (services − tax) / services,
/// and of them `percent` (50 % stored as 50), each rounded once to cents, half
/// away from zero; 0 for a bill without services.
Currency ServicesShare(Currency paid, Currency services, Currency tax, Currency percent = Currency::fromUnits(100));

/// Runs the billing loader of a report kind; false for a kind that is no billing ledger's.
bool LoadBillingLedgerData(int reportKind, catalog::RptContainer& rc, const QList<qint32>& ids,
                           const QDateTime& start, const QDateTime& end, const RecordLoaderContext& context);

} // namespace tavrell::reports
