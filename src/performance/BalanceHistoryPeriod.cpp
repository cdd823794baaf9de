/*
 * Reads the saved month-end rows of table `balance` for the engine's accounts and hands them to a
 * report's callback, grouped by account. WalkBalanceHistory drives the run: it settles the
 * accounts and the month-end range, reads the rows of one series, calls the callback and turns
 * exceptions into messages. The helpers below it throw freely and rely on it to catch.
 */
#include "performance/BalanceHistoryPeriod.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>
#include <exception>
#include <stdexcept>

namespace tavrell::performance {

namespace {

Currency balanceMoney(const QVariant& stored)
{
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

} // namespace

bool isNextMonth(const QDate& earlier, const QDate& later)
{
    // Counts months on one scale, so the turn of a year needs no special case: December 2023 is
    // 24288 and January 2024 is 24289. The day is ignored, and the same month, a gap or reversed
    // dates all give false.
    return later.year() * 12 + later.month() == earlier.year() * 12 + earlier.month() + 1;
}

BalanceHistoryPeriod PrepareBalanceHistoryPeriod(const positions::GetPortData& engine)
{
    BalanceHistoryPeriod period;
    QDate earliestOpen;
    for (const positions::Account& a : engine.accounts()) {
        period.accounts << a.id;
        // An account without an opening date says nothing of where a blank
        // start lies: the others decide.
        if (a.DateOpen.isValid() && (!earliestOpen.isValid() || a.DateOpen < earliestOpen))
            earliestOpen = a.DateOpen;
    }
    // Comes before the date checks, so a report without accounts is an empty period and not an
    // error.
    if (period.accounts.isEmpty())
        return period;
    if (!engine.end().isValid())
        throw std::runtime_error("The report period has no end date.");
    QDate start = engine.start();
    // The opening dates matter only for a blank start; a start given by the report is used even
    // when it lies before every account opened.
    if (!start.isValid()) {
        if (!earliestOpen.isValid())
            throw std::runtime_error("No account of the report has an opening date.");
        // The first month end an account can have saved lies a month after it opened.
        start = earliestOpen.addMonths(1);
    }
    // Both bounds move back to a month end, never forward. A period of 10 May to 20 August becomes
    // 30 April to 31 July: it takes in the month end before the start and leaves out the
    // unfinished last month.
    period.start = monthEndAtOrBefore(start);
    period.end = monthEndAtOrBefore(engine.end());
    return period;
}

std::vector<BalanceFlowRow> readBalanceFlowRows(DBase& db, const BalanceHistoryPeriod& period, qint32 balType)
{
    std::vector<BalanceFlowRow> rows;
    // A start after the end can arise when the start was derived from a recent opening date. It
    // reads as no rows, which the walk reports as missing history.
    if (period.accounts.isEmpty() || !period.start.isValid() || !period.end.isValid() || period.start > period.end)
        return rows;
    forAccountSlices(period.accounts, [&](const QString& marks, QVariantList params) {
        // The values must follow the order of the placeholders: the slice's account ids first,
        // then the series and the two dates. The upper bound is midnight of the following day and
        // exclusive, so a row stored with a time of day on the last date is still found.
        params << balType << QDateTime(period.start, QTime(0, 0)) << QDateTime(period.end.addDays(1), QTime(0, 0));
        // Rows of one account come out together and by date, with the higher id last when a date
        // occurs twice. The order holds within one slice's query; the slices are appended one
        // after another. The columns are read by position below, so the two lists must change
        // together.
        db.readRows(QStringLiteral("SELECT accid, end_date, cash_balance, market_val, contributions, withdrawals, fees, "
                                   "interest_paid, dividends_paid FROM balance WHERE accid IN (%1) AND bal_type = ? "
                                   "AND end_date >= ? AND end_date < ? ORDER BY accid, end_date, id")
                        .arg(marks),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            BalanceFlowRow row;
                            row.account = q.value(0).toInt();
                            QTime time;
                            // The time part is read and dropped; the row keeps only the day.
                            SqlDialect::dateFromStorage(q.value(1), &row.endDate, &time);
                            row.cash = balanceMoney(q.value(2));
                            row.marketValue = balanceMoney(q.value(3));
                            row.contributions = balanceMoney(q.value(4));
                            row.withdrawals = balanceMoney(q.value(5));
                            row.fees = balanceMoney(q.value(6));
                            row.interest = balanceMoney(q.value(7));
                            row.dividends = balanceMoney(q.value(8));
                            rows.push_back(row);
                        }
                    });
    });
    return rows;
}

bool WalkBalanceHistory(
    const positions::GetPortData& engine, DBase& db, qint32 balType, const char* selector, BalanceHistoryRun& run,
    const std::function<void(const BalanceHistoryPeriod& period, const std::vector<BalanceFlowRow>& rows,
                              const QHash<qint32, AccountRowRange>& ranges)>& walk)
{
    QString failure;
    try {
        const BalanceHistoryPeriod period = PrepareBalanceHistoryPeriod(engine);
        // Stored before any early return, so a run that ends without rows still tells which period
        // was looked at.
        run.start = period.start;
        run.end = period.end;
        // No account, no rows: nothing to say either.
        if (period.accounts.isEmpty())
            return false;
        const std::vector<BalanceFlowRow> rows = readBalanceFlowRows(db, period, balType);
        if (rows.empty()) {
            run.messages << SelectorMessage{QStringLiteral("There are no Account History records."), true};
            return false;
        }
        // Called inside the try, so an exception from the callback becomes a message as well,
        // while anything it has already written stays. The rows are local to this call, and the
        // callback must not keep references to them.
        walk(period, rows, RowsByAccount(rows));
        // Counts the accounts of the report, including those without a saved row, and is set only
        // once the callback has finished.
        run.result = qint32(period.accounts.size());
        return true;
    } catch (const DbError& e) {
        // DbError is caught ahead of the general handler so that its own text is the one shown.
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    run.messages << SelectorMessage{
        QStringLiteral("An error has occurred in %1.\n(%2)").arg(QLatin1String(selector), failure), false};
    return false;
}

} // namespace tavrell::performance
