#include "performance/PerformanceSelector.h"

#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"
#include "performance/IdSlices.h"
#include "performance/RealizedGains.h"
#include "positions/GetPortData.h"

#include <QHash>
#include <QTime>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;

QDate monthEndOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

/// The last day of the month before `day`'s month.
QDate monthEndBefore(const QDate& day)
{
    return QDate(day.year(), day.month(), 1).addDays(-1);
}

qint32 monthIndex(const QDate& day)
{
    return day.year() * 12 + day.month();
}

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

Currency absolute(Currency amount)
{
    return amount < Currency() ? -amount : amount;
}

Currency moneyOf(const QVariant& stored)
{
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

/// One row of `balance` as the run reads it.
struct HistoryRow {
    qint32 account = 0;
    QDate endDate;
    qint32 balType = 0;
    std::array<Currency, AmountCodeCount> amounts{};
    std::array<double, 4> targets{};
};

const char* const HistoryAmountColumns[AmountCodeCount] = {
    "cash_balance", "market_val",     "contributions", "withdrawals", "cap_base_correction", "fees",
    "interest_paid", "dividends_paid", "accrued_int",   "accrued_div", "capital_gains",       "capital_returns",
};

/// Every row of the accounts between the two month ends (a stored time of
/// day included), by account, month end and series: one read per slice of
/// accounts, so no save in between can make the rows disagree with a count.
std::vector<HistoryRow> readHistory(DBase& db, const QList<qint32>& accounts, const QDate& opening,
                                    const QDate& closing, bool withAssets)
{
    QStringList columns{QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type")};
    for (const char* c : HistoryAmountColumns)
        columns << QString::fromLatin1(c);
    for (int n = 1; n <= 4; ++n)
        columns << QStringLiteral("asset_class_target%1").arg(n);
    std::vector<HistoryRow> rows;
    forIdSlices(accounts, [&](qsizetype count, QVariantList params) {
        params << midnight(opening) << midnight(closing.addDays(1));
        QString sql = QStringLiteral("SELECT %1 FROM balance WHERE accid IN (%2) AND end_date >= ? AND end_date < ?")
                          .arg(columns.join(u','), SqlDialect::boundMarks(count));
        if (!withAssets)
            sql += QStringLiteral(" AND bal_type = 0");
        sql += QStringLiteral(" ORDER BY accid, end_date, bal_type");
        db.readRows(sql, params, [&](QSqlQuery& q) {
            while (q.next()) {
                HistoryRow row;
                row.account = q.value(0).toInt();
                QTime time;
                SqlDialect::dateFromStorage(q.value(1), &row.endDate, &time);
                row.balType = q.value(2).toInt();
                for (int c = 0; c < AmountCodeCount; ++c)
                    row.amounts[size_t(c)] = moneyOf(q.value(3 + c));
                for (int t = 0; t < 4; ++t)
                    row.targets[size_t(t)] = q.value(3 + AmountCodeCount + t).toDouble();
                rows.push_back(row);
            }
        });
    });
    return rows;
}

/// For each account, how many of the run's first month ends lie before it
/// held anything: before the month it opened and before its first
/// transaction. The life-mode save starts with the opening month, so an
/// inception-to-date run's opening month end never has rows; the account
/// was worth nothing then, and its rows are not needed. One read per slice
/// of accounts.
QHash<qint32, qint32> monthEndsBeforeHolding(DBase& db, const std::vector<positions::Account>& accounts,
                                             const QList<qint32>& ids, const QDate& opening, qint32 monthEnds)
{
    QHash<qint32, QDate> firstTrade;
    forIdSlices(ids, [&](qsizetype count, QVariantList params) {
        db.readRows(QStringLiteral("SELECT acc_id, MIN(transdate) FROM trans WHERE acc_id IN (%1) GROUP BY acc_id")
                        .arg(SqlDialect::boundMarks(count)),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            QDate day;
                            QTime time;
                            SqlDialect::dateFromStorage(q.value(1), &day, &time);
                            firstTrade.insert(q.value(0).toInt(), day);
                        }
                    });
    });
    QHash<qint32, qint32> before;
    for (const positions::Account& a : accounts) {
        if (!a.DateOpen.isValid())
            continue;
        QDate lastEmpty = monthEndBefore(a.DateOpen);
        const QDate trade = firstTrade.value(a.id);
        if (trade.isValid() && monthEndBefore(trade) < lastEmpty)
            lastEmpty = monthEndBefore(trade);
        const qint32 periods = std::clamp(monthIndex(lastEmpty) - monthIndex(opening) + 1, 0, monthEnds);
        if (periods > 0)
            before.insert(a.id, periods);
    }
    return before;
}

/// Whether the rows hold exactly one row of every account, month end and
/// series the run needs and nothing else: a duplicate of one key never
/// makes up for a key missing elsewhere. The month ends before an account
/// held anything (`before`) may have rows or not.
bool historyComplete(const std::vector<HistoryRow>& rows, const QList<qint32>& accounts, const QDate& opening,
                     qint32 monthEnds, qint32 series, const QHash<qint32, qint32>& before)
{
    QHash<qint32, qint32> accountAt;
    for (qint32 i = 0; i < accounts.size(); ++i)
        accountAt.insert(accounts[i], i);
    std::vector<quint8> seen(size_t(accounts.size()) * size_t(monthEnds) * size_t(series), 0);
    for (const HistoryRow& row : rows) {
        const qint32 period = monthIndex(row.endDate) - monthIndex(opening);
        if (!row.endDate.isValid() || row.endDate != monthEndOf(row.endDate) || period < 0 || period >= monthEnds
            || row.balType < 0 || row.balType >= series || !accountAt.contains(row.account))
            return false;
        quint8& slot = seen[(size_t(accountAt.value(row.account)) * size_t(monthEnds) + size_t(period)) * size_t(series)
                            + size_t(row.balType)];
        if (slot != 0)
            return false;
        slot = 1;
    }
    for (qint32 a = 0; a < accounts.size(); ++a)
        for (qint32 p = before.value(accounts[a]); p < monthEnds; ++p)
            for (qint32 t = 0; t < series; ++t)
                if (seen[(size_t(a) * size_t(monthEnds) + size_t(p)) * size_t(series) + size_t(t)] == 0)
                    return false;
    return true;
}

/// Adds the rows into the run, each in the period of its own month end.
void fillFromHistory(PerfValues& values, const std::vector<HistoryRow>& rows, const QDate& opening, qint32 monthEnds)
{
    const V targetCodes[4] = {V::AssetClassTarget1, V::AssetClassTarget2, V::AssetClassTarget3, V::AssetClassTarget4};
    const auto amount = [](const HistoryRow& row, V code) { return row.amounts[size_t(code)]; };
    for (const HistoryRow& row : rows) {
        const qint32 period = monthIndex(row.endDate) - monthIndex(opening);
        values.vSetMember(period);
        const qint32 s = row.balType;
        values.vAddValue(amount(row, V::MarketValue), perfCode(V::MarketValue), s);
        values.vAddValue(amount(row, V::CashBalance), perfCode(V::CashBalance), s);
        values.vAddValue(absolute(amount(row, V::Contributions)), perfCode(V::Contributions), s);
        values.vAddValue(absolute(amount(row, V::Withdrawals)), perfCode(V::Withdrawals), s);
        values.vAddValue(amount(row, V::CapBaseCorrection), perfCode(V::CapBaseCorrection), s);
        values.vAddValue(amount(row, V::Fees), perfCode(V::Fees), s);
        const Currency accrued = amount(row, V::AccruedDividends) + amount(row, V::AccruedInterest);
        if (period == 0) {
            // The opening month end is the run's starting point: its income
            // belongs to the month before the run.
            values.vAddValue(accrued, PerfValueCode::StartAccruedIncome, s);
            continue;
        }
        values.vAddValue(amount(row, V::Interest), perfCode(V::Interest), s);
        values.vAddValue(amount(row, V::Dividends), perfCode(V::Dividends), s);
        values.vAddValue(amount(row, V::CapitalGains), perfCode(V::CapitalGains), s);
        values.vAddValue(amount(row, V::CapitalReturns), perfCode(V::CapitalReturns), s);
        if (period == monthEnds - 1) {
            values.vAddValue(accrued, PerfValueCode::EndAccruedIncome, s);
            if (s == 0)
                for (int t = 0; t < 4; ++t)
                    values.vAddRatio(row.targets[size_t(t)] / 100.0, perfCode(targetCodes[t]), 0);
        }
    }
    values.vSetMember(0);
}

/// A stored index column as a product id: anything but a positive whole
/// number (a fraction, a text) names no index rather than ending the report.
qint32 indexIdOf(const QVariant& stored)
{
    bool ok = false;
    const double id = stored.toDouble(&ok);
    if (!ok || id <= 0 || id > double(std::numeric_limits<qint32>::max()) || id != std::trunc(id))
        return 0;
    return qint32(id);
}

/// The comparative index products of an account (index1 to index4).
std::array<qint32, IndexSlotCount> indexesOf(DBase& db, qint32 account)
{
    std::array<qint32, IndexSlotCount> ids{};
    db.readRows(QStringLiteral("SELECT index1, index2, index3, index4 FROM files WHERE id = ?"), {account},
                [&](QSqlQuery& q) {
                    if (q.next())
                        for (int k = 0; k < IndexSlotCount; ++k)
                            ids[size_t(k)] = indexIdOf(q.value(k));
                });
    return ids;
}

QString runError(const QString& reason)
{
    return QStringLiteral("An error has occurred in nFirstPerformance.\n(%1)").arg(reason);
}

} // namespace

bool CalcRealizedGainLoss(positions::GetPortData& engine, DBase& db, PerfValues& values, const QDate& openingMonthEnd,
                          const QDate& closingMonthEnd)
{
    // Only a sale of a lot held before the run is set against a start
    // price, and one without is listed by itself. A month end without any
    // price row is no reason to skip the rest: an inception-to-date run
    // opens on the month end before the accounts opened, when they held
    // nothing, and every lot it sells was bought in the run at its own cost.
    const RealizedGains gains(engine, db, openingMonthEnd);
    // A sale on the opening month end belongs to the month before the run.
    gains.add(values, {.from = openingMonthEnd.addDays(1), .through = closingMonthEnd},
              GainSeries::AccountAndAssetClass);
    return gains.hasStartPrices();
}

PerformanceRun nFirstPerformance(positions::GetPortData& engine, DBase& db, const PerformanceRequest& request,
                                 const TransactionFill& fromTransactions)
{
    PerformanceRun run;
    engine.missingPrices().vClearList();
    const std::vector<positions::Account>& accounts = engine.accounts();
    // Nothing to measure: the report simply has no rows.
    if (accounts.empty())
        return run;

    try {
        const QDate end = engine.end();
        if (!end.isValid())
            throw std::runtime_error("The report period has no end date.");
        // A month end still to come has no prices: valued at them, the
        // holdings would read as worth nothing and the return as -100 %.
        // Such a period is measured up to today, and the user is told.
        const QDate today = QDate::currentDate();
        run.reportEnd = end > today ? today : end;
        run.closingMonthEnd =
            run.reportEnd == monthEndOf(run.reportEnd) ? run.reportEnd : monthEndBefore(run.reportEnd);
        if (end > today)
            run.messages << QStringLiteral("The report period ends on %1, after today. The performance is measured "
                                           "up to today, through the month end of %2.")
                                .arg(FormatShortDate(end), FormatShortDate(run.closingMonthEnd));

        QList<qint32> ids;
        QDate earliestOpen;
        for (const positions::Account& a : accounts) {
            ids << a.id;
            if (!engine.start().isValid()) {
                if (!a.DateOpen.isValid())
                    throw std::runtime_error("An account of the report has no opening date.");
                if (!earliestOpen.isValid() || a.DateOpen < earliestOpen)
                    earliestOpen = a.DateOpen;
            }
        }
        // Every run starts from the start its set-up was given, so a reload
        // measures the same months.
        const QDate start = engine.start().isValid() ? engine.start() : earliestOpen;
        run.openingMonthEnd = monthEndBefore(start);
        run.reportStart = run.openingMonthEnd.addDays(1);
        run.monthEnds = monthIndex(run.closingMonthEnd) - monthIndex(run.openingMonthEnd) + 1;
        if (run.monthEnds < 1)
            throw std::runtime_error("The report period ends before its first month end.");

        run.values.vInitializePerformance(run.monthEnds, {});
        for (qint32 p = 0; p < run.monthEnds; ++p) {
            run.values.vSetMember(p);
            run.values.vSetDate(midnight(monthEndOf(run.openingMonthEnd.addMonths(p))));
        }
        run.values.vSetMember(0);
        const std::array<qint32, IndexSlotCount> indexes = indexesOf(db, accounts.front().id);
        for (qint32 k = 0; k < IndexSlotCount; ++k)
            run.values.vSetIndexProductId(k, indexes[size_t(k)]);

        const qint32 series = request.withAssets ? BalTypeCount : 1;
        const std::vector<HistoryRow> rows =
            readHistory(db, ids, run.openingMonthEnd, run.closingMonthEnd, request.withAssets);
        const QHash<qint32, qint32> before =
            monthEndsBeforeHolding(db, accounts, ids, run.openingMonthEnd, run.monthEnds);
        if (historyComplete(rows, ids, run.openingMonthEnd, run.monthEnds, series, before)) {
            fillFromHistory(run.values, rows, run.openingMonthEnd, run.monthEnds);
            if (!engine.LoadTransactions(positions::LotRequest::ClosedLots, run.reportStart, true)) {
                for (const auto& m : engine.takeMessages())
                    run.messages << m.text;
                return run;
            }
            run.fromHistory = true;
        } else {
            run.historyIncomplete = true;
            if (!fromTransactions)
                return run;
            run.messages << QStringLiteral("Missing some or all of the necessary Account History files to compute "
                                           "Performance.  Transaction records will be used.");
            const QString failed = fromTransactions(engine, run.values, run.openingMonthEnd, run.closingMonthEnd);
            if (!failed.isEmpty()) {
                run.messages << runError(failed);
                return run;
            }
        }

        CalcRealizedGainLoss(engine, db, run.values, run.openingMonthEnd, run.closingMonthEnd);
        run.values.CalculatePerformance(request.withAssets, request.netOfFees);
        run.indexes = run.values.nProcessPerformanceIndexes(db);
        if (run.indexes.result == 2)
            run.messages << run.indexes.message;
        // An index left out for want of a month-end price would otherwise
        // show as an empty line, with nothing to say which price to enter.
        for (const positions::MissingPrice& missing : run.indexes.missingPrices)
            engine.missingPrices().AddMissingPrice(missing.prodId, missing.symbol, missing.date);
        run.result = 1;
    } catch (const std::exception& e) {
        run.messages << runError(QString::fromUtf8(e.what()));
        run.result = 0;
    }
    return run;
}

} // namespace tavrell::performance
