/*
 * Replays one loaded set of transactions month by month: a single history object values each month
 * end into the period under the run's cursor, and the day after that month end opens the next
 * month. The engine is shared and gets moved on the way, so both returns after the month loop has
 * begun put its lots and prices back first. Errors travel as text, and an empty text means
 * success.
 */
#include "performance/PerformanceFromTransactions.h"

#include "foundation/DbError.h"
#include "performance/AccountHistory.h"
#include "performance/PerfValues.h"
#include "positions/GetPortData.h"

#include <QStringList>

namespace tavrell::performance {

namespace {

/// The first month's flows start here: every earlier trade is part of the
/// opening point.
const QDate TransactionsFrom(1900, 1, 1);

QDate lastDayOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

QString engineFailure(positions::GetPortData& engine)
{
    // An empty answer would read as success, so a general text stands in when the engine left no
    // messages.
    QStringList texts;
    for (const auto& m : engine.takeMessages())
        texts << m.text;
    return texts.isEmpty() ? QStringLiteral("The transactions of the accounts could not be loaded.")
                           : texts.join(u'\n');
}

} // namespace

QString FillPerformanceFromTransactions(positions::GetPortData& engine, PerfValues& values,
                                        const QDate& openingMonthEnd, const QDate& closingMonthEnd)
{
    if (engine.accounts().empty())
        return QStringLiteral("No account is loaded.");
    if (!engine.LoadTransactions(positions::LotRequest::AllTransactions, QDate(), false))
        return engineFailure(engine);
    try {
        // Splits are fetched only when the engine does not hold them yet; unlike the call above,
        // which answers false, this one fails by throwing.
        if (!engine.splitsLoaded())
            engine.LoadSplits();
    } catch (const DbError& e) {
        return e.text();
    }

    // Cash is never read from the accounts here: it is what the trades moved,
    // from 0. Each period sets whether its own month end is today, so earlier
    // month ends take their own price rows even when the report ends today.
    const bool endIsToday = engine.endIsToday();
    AccountHistory history(engine, false);
    // The date windows adjoin without gap or overlap, so no day counts twice: an opening month end
    // of 31 January 2024 takes 1900 up to that day, the next period 1 to 29 February.
    QDate monthEnd = openingMonthEnd;
    QDate firstDay = TransactionsFrom;
    for (qint32 period = 0; period < values.periodCount() && monthEnd <= closingMonthEnd; ++period) {
        values.vSetMember(period);
        const AccountHistoryResult result = history.nGetAccountHistory(values.ahv, firstDay, monthEnd);
        if (!result.ok()) {
            // The caller gets the history's error, even if putting the prices back fails as well.
            engine.RestoreLots();
            RestoreSetUpPrices(engine, endIsToday);
            return result.error;
        }
        firstDay = monthEnd.addDays(1);
        monthEnd = lastDayOf(firstDay);
    }

    const AccountHistoryValue targets[4] = {AccountHistoryValue::AssetClassTarget1,
                                            AccountHistoryValue::AssetClassTarget2,
                                            AccountHistoryValue::AssetClassTarget3,
                                            AccountHistoryValue::AssetClassTarget4};
    for (size_t t = 0; t < 4; ++t) {
        // Account targets are percentages: two accounts with 60 and 40 for one class give 0.6 +
        // 0.4 = 1.0, a sum that is neither averaged nor capped.
        double sum = 0;
        for (const positions::Account& a : engine.accounts())
            sum += a.asset_class_target[t] / 100.0;
        values.vSetRatio(sum, perfCode(targets[t]), 0);
    }
    values.vSetMember(-1);
    engine.RestoreLots();
    return RestoreSetUpPrices(engine, endIsToday);
}

QString RestoreSetUpPrices(positions::GetPortData& engine, bool endIsToday)
{
    engine.setEndIsToday(endIsToday);
    engine.setPriceState(positions::PriceState::Own);
    try {
        if (endIsToday)
            engine.LoadCurrentPrices();
        else
            engine.LoadPricesForDate();
    } catch (const DbError& e) {
        return e.text();
    }
    return {};
}

} // namespace tavrell::performance
