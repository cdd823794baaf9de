/*
 * Works out how each loaded account's value changed between two month ends and turns the results
 * into report rows. WalkBalanceHistory supplies the period, the rows of all accounts in one vector
 * and each account's index range in it, and each range is then summarised in one pass. The
 * finished run is handed to AssignChangeMktValueData, which computes nothing further.
 */
#include "performance/MarketValueChange.h"

#include "catalog/RptContainer.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"


namespace tavrell::performance {

namespace {

/// The summary of one account from its rows, in month-end order.
ValueChange summarizeValueChange(const std::vector<BalanceFlowRow>& rows, size_t from, size_t to, const QDate& start)
{
    // The range is half open, `from` up to but not including `to`. It must hold at least one row,
    // because the first is read without a check.
    ValueChange change;
    const BalanceFlowRow& first = rows[from];
    // A first row later than the start leaves the beginning value at 0, so the gain becomes the
    // whole ending value and no percentage is worked out.
    if (first.endDate == start) {
        change.startValue = first.value();
        change.status = ValueChangeStatus::Complete;
    } else {
        change.status = ValueChangeStatus::Incomplete;
    }
    // With a single row this loop does not run: a beginning value of 1,000 then gives an ending
    // value of 0 and a gain of -1,000.
    for (size_t i = from + 1; i < to; ++i) {
        const BalanceFlowRow& row = rows[i];
        change.endValue = row.value();
        change.depositsWithdrawals += row.contributions - row.withdrawals;
        change.fees += row.fees;
        change.interestDividends += row.interest + row.dividends;
        // A year of missing history is a gap like a month of it.
        if (!isNextMonth(rows[i - 1].endDate, row.endDate))
            change.status = ValueChangeStatus::Incomplete;
    }
    // Flows are not taken out of the gain: from 1,000 to 1,300 with a deposit of 200 the gain is
    // 300, or 30 percent.
    change.gainLoss = change.endValue - change.startValue;
    // Only a beginning value above 0.00001 has a percentage; kept in
    // ten-thousandths, that is any value above 0.
    if (change.startValue > Currency())
        change.percentGainLoss =
            double(change.gainLoss.raw()) / double(change.startValue.raw()) * 100.0;
    return change;
}

} // namespace

ChangeMktValueRun nFirstChangeMktValue(const positions::GetPortData& engine, DBase& db, qint32 balType)
{
    ChangeMktValueRun run;
    const bool walked = WalkBalanceHistory(
        engine, db, balType, "nFirstChangeMktValue", run,
        [&](const BalanceHistoryPeriod& period, const std::vector<BalanceFlowRow>& rows,
            const QHash<qint32, AccountRowRange>& ranges) {
            run.changes.reserve(size_t(period.accounts.size()));
            // The loop runs over the accounts and not over the ranges, so an account without rows
            // still gets its entry, with the default status NoHistory, and the engine's order is
            // kept.
            for (qint32 i = 0; i < period.accounts.size(); ++i) {
                const qint32 id = period.accounts[i];
                const auto range = ranges.constFind(id);
                ValueChange change = range == ranges.cend()
                                         ? ValueChange{}
                                         : summarizeValueChange(rows, range->first, range->second, period.start);
                change.accountIndex = i;
                change.accountId = id;
                change.netFlow = change.depositsWithdrawals + change.interestDividends + change.fees;
                run.changes.push_back(change);
            }
        });
    // A failed walk leaves no entries, even if the callback had already added some.
    if (!walked)
        run.changes.clear();
    return run;
}

void AssignChangeMktValueData(catalog::RptContainer& rc, const ChangeMktValueRun& run,
                              const positions::GetPortData& engine, positions::ReportRecordColumns& records,
                              QDate& paramStart, QDate& paramEnd)
{
    paramStart = run.start;
    paramEnd = run.end;
    if (run.changes.empty())
        return;
    // The callback only fills the current row. The title marks extend the account title, so the
    // account columns have to be written before it runs. The percentage is not among the values
    // written.
    WriteAccountRows(rc, engine, records, run.changes, [&](const ValueChange& change) {
        writeHistoryValues(rc, {{"start_value", change.startValue},
                                {"deposits_withdrawals", change.depositsWithdrawals},
                                {"interest_dividends", change.interestDividends},
                                {"fees", change.fees},
                                {"gain_loss", change.gainLoss},
                                {"net_flow", change.netFlow},
                                {"end_value", change.endValue}});
        if (change.status == ValueChangeStatus::NoHistory)
            appendTitleNote(rc, QStringLiteral(" ** NO Account Balance History **"));
        else if (change.status == ValueChangeStatus::Incomplete)
            appendTitleNote(rc, QStringLiteral(" ** Incomplete Data **"));
    });
}

} // namespace tavrell::performance
