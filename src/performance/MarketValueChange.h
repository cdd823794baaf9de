#pragma once

#include "foundation/Currency.h"
#include "performance/BalanceHistoryPeriod.h"

#include <QDate>
#include <vector>

namespace tavrell::performance {

/// How complete an account's saved history is over a value-change period.
enum class ValueChangeStatus : qint32 {
    Complete = 1,   ///< a row on the beginning month end and no month missing after it
    NoHistory = 2,  ///< no row in the period
    Incomplete = -1 ///< the first row is later than the beginning month end, or a month is missing
};

/// How one account's value changed between two month ends, from its saved
/// history rows of the period. The flows are those of the rows after the
/// first: the first row's own flows belong to the month that ends there.
struct ValueChange {
    qint32 accountIndex = 0; ///< the account's position among the engine's loaded accounts
    qint32 accountId = 0;
    /// Market value plus cash of the row on the beginning month end; 0 without one.
    Currency startValue;
    /// Market value plus cash of the last row after the first; 0 with one row or none.
    Currency endValue;
    Currency depositsWithdrawals; ///< contributions less withdrawals
    Currency interestDividends;   ///< interest plus dividends paid
    Currency fees;
    Currency gainLoss;            ///< ending less beginning value
    /// The gain in percent of the beginning value; 0 when that is 0.00001 or less.
    double percentGainLoss = 0;
    Currency netFlow;             ///< deposits/withdrawals + interest/dividends + fees
    ValueChangeStatus status = ValueChangeStatus::NoHistory;
};

/// What one value-change selection answers: beside the period and the
/// messages, one entry per loaded account in the engine's order; none when no
/// history row was found or the run failed.
struct ChangeMktValueRun : BalanceHistoryRun {
    std::vector<ValueChange> changes;
};

/// The change in market value of each account the engine's light set-up
/// (`GetPortDataQVH`) loaded, between the month end on or before its start
/// and the month end on or before its end (see PrepareBalanceHistoryPeriod),
/// from the rows of series `balType` of table `balance`, read once for all
/// accounts. Reads no transaction and values no lot; the engine is not
/// changed. Without loaded accounts: no entry and no message. Errors come back
/// in the run's messages as "An error has occurred in nFirstChangeMktValue."
/// with the reason.
ChangeMktValueRun nFirstChangeMktValue(const positions::GetPortData& engine, DBase& db, qint32 balType);

/// Writes one row of report table `valuechanges` per entry of `run` into
/// `rc`, in the engine's account order: the contact and account columns
/// through `records`, then every column whose field name is one of the seven
/// `valuechanges` names (exactly, with case, whatever the table alias), and
/// a mark after "accounts.Title" for an account without history
/// (" ** NO Account Balance History **") or with an incomplete one
/// (" ** Incomplete Data **"); a report without that column gets no mark.
/// `paramStart` and `paramEnd` get the run's month ends first, so they come
/// back even when no row is written. Throws what `records` and `rc` throw;
/// the rows written before stay.
void AssignChangeMktValueData(catalog::RptContainer& rc, const ChangeMktValueRun& run,
                              const positions::GetPortData& engine, positions::ReportRecordColumns& records,
                              QDate& paramStart, QDate& paramEnd);

} // namespace tavrell::performance
