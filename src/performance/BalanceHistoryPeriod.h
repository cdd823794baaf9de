#pragma once

#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "performance/HistoryReportRows.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <functional>
#include <utility>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::performance {

/// The accounts and the two month ends a report of the saved month-end
/// history (table `balance`) runs over.
struct BalanceHistoryPeriod {
    /// The loaded accounts' ids, in the engine's order (a row's account index).
    QList<qint32> accounts;
    QDate start; ///< the beginning month end
    QDate end;   ///< the ending month end
};

/// What a history selector that walks the months between two month ends
/// answers beside its entries.
struct BalanceHistoryRun {
    /// The number of loaded accounts when history rows were found, else 0.
    qint32 result = 0;
    /// The month ends used; null when the period could not be prepared.
    QDate start;
    QDate end;
    /// What the caller shows: "There are no Account History records."
    /// (critical) or the error that stopped the run, which then has no entries.
    QList<SelectorMessage> messages;
};

/// Whether the month of `later` directly follows the month of `earlier`,
/// years included: December 2002 is followed by January 2003, never by a
/// later January.
bool isNextMonth(const QDate& earlier, const QDate& later);

/// The period of the engine's light set-up (`GetPortDataQVH`) as the history
/// reports read it: the loaded accounts, and both dates moved back to month
/// ends (`monthEndAtOrBefore`). A blank start becomes one calendar month
/// after the earliest opening date of the loaded accounts (accounts without
/// one are passed over), so a run starts from the first month end an account
/// can have saved. The engine is not changed: every run of a report works
/// from the dates its set-up was given. Without accounts the period is empty
/// and its dates null. Throws std::runtime_error for a period without an
/// end, or with a blank start when no account has an opening date.
BalanceHistoryPeriod PrepareBalanceHistoryPeriod(const positions::GetPortData& engine);

/// One row of table `balance` of one series with its month's flows.
struct BalanceFlowRow {
    qint32 account = 0;
    QDate endDate;
    Currency cash;
    Currency marketValue;
    Currency contributions;
    Currency withdrawals;
    Currency fees;
    Currency interest;
    Currency dividends;
    /// The account's value at the month end: market value plus cash.
    Currency value() const { return marketValue + cash; }
};

/// The rows of series `balType` of the period's accounts dated from its
/// start through its end month end (a stored time of day included), read in
/// one pass per slice of accounts ordered by account, then month end.
/// Throws DbError.
std::vector<BalanceFlowRow> readBalanceFlowRows(DBase& db, const BalanceHistoryPeriod& period, qint32 balType);

/// Where each account's rows lie in `rows` (each account's rows together):
/// the half-open range of indexes. An account without rows has no entry.
using AccountRowRange = std::pair<size_t, size_t>;
template <typename Row>
QHash<qint32, AccountRowRange> RowsByAccount(const std::vector<Row>& rows)
{
    QHash<qint32, AccountRowRange> ranges;
    size_t from = 0;
    for (size_t i = 1; i <= rows.size(); ++i)
        if (i == rows.size() || rows[i].account != rows[from].account) {
            ranges.insert(rows[from].account, {from, i});
            from = i;
        }
    return ranges;
}

/// The frame of a history selector: prepares the period (into `run`), reads
/// the rows of series `balType` once for all accounts, and calls `walk` with
/// the period, the rows and each account's range of them. No loaded account
/// leaves `run` without a message; no row gives "There are no Account History
/// records."; an error, of the frame or of `walk`, "An error has occurred in
/// " `selector` "." with the reason. Answers whether `walk` ran to its end,
/// and then `run.result` is the number of accounts.
bool WalkBalanceHistory(
    const positions::GetPortData& engine, DBase& db, qint32 balType, const char* selector, BalanceHistoryRun& run,
    const std::function<void(const BalanceHistoryPeriod& period, const std::vector<BalanceFlowRow>& rows,
                              const QHash<qint32, AccountRowRange>& ranges)>& walk);

/// The row-writing frame of the history reports: for each entry (in
/// order) whose `accountIndex` names a loaded account, a new row of `rc`
/// with the contact and account columns through `records`, then
/// `writeValues(entry)` on it. Throws what `records`, `rc` and
/// `writeValues` throw.
template <typename Entry, typename WriteValues>
void WriteAccountRows(catalog::RptContainer& rc, const positions::GetPortData& engine,
                      positions::ReportRecordColumns& records, const std::vector<Entry>& entries,
                      WriteValues writeValues)
{
    const std::vector<positions::Account>& accounts = engine.accounts();
    for (const Entry& entry : entries) {
        if (entry.accountIndex < 0 || size_t(entry.accountIndex) >= accounts.size())
            continue;
        rc.AddNew();
        records.writeAccount(rc, entry.accountIndex, accounts[size_t(entry.accountIndex)].market_val);
        writeValues(entry);
    }
}

} // namespace tavrell::performance
