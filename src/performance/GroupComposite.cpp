#include "performance/GroupComposite.h"
#include "performance/HistoryReportRows.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "positions/BondFormulas.h"
#include "positions/GetPortData.h"
#include "trading/HalfAway.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace tavrell::performance {

namespace {

/// Account ids go into the IN list of the history read in slices of this
/// many bound values (the engines' limits on bound values are far above).
constexpr qsizetype CompositeIdSlice = 500;

constexpr std::int64_t OneCent = Currency::Scale / 100;

qint32 compositeMonthIndex(const QDate& day)
{
    return day.year() * 12 + day.month() - 1;
}

Currency storedMoney(const QVariant& stored)
{
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

/// A stored day; null for a blank one (null, or the zero date of older offices).
QDate storedCompositeDay(const QVariant& stored)
{
    QDate day;
    QTime time;
    SqlDialect::dateFromStorage(stored, &day, &time);
    if (day == QDate(1899, 12, 30))
        return {};
    return day;
}

/// An amount divided by a count, rounded to the amount's last decimal, halves away from zero.
Currency dividedBy(Currency amount, qint64 count)
{
    if (count == 0)
        return {};
    return Currency::fromRaw(trading::roundHalfAway(static_cast<long double>(amount.raw()) / count));
}

/// The months of a run and the year boundaries the month walk finds.
struct CompositeCalendar {
    QDate preStart;                ///< the month end before the first period month
    std::vector<QDate> monthEnds;  ///< the period month ends, in order
    std::vector<QDate> boundaries; ///< boundary 0 the pre-start month end; a null one matches no date
    std::vector<qint32> labels;    ///< the calendar year of each boundary's row
    bool yearLimit = false;
};

/// Walks the months from `start` to `end` as the report counts them: each
/// month whose last day is not after `end` is a period month, and entering a
/// January closes a year at the last period month end seen so far.
CompositeCalendar walkMonths(const QDate& start, const QDate& end)
{
    CompositeCalendar c;
    QDate cursor = QDate(start.year(), start.month(), 1);
    c.preStart = cursor.addDays(-1);
    c.boundaries.push_back(c.preStart);
    c.labels.push_back(cursor.year());
    qint32 januaries = 0;
    QDate e;
    do {
        e = lastDayOfMonthOf(cursor);
        if (e <= end)
            c.monthEnds.push_back(e);
        cursor = cursor.addMonths(1);
        if (cursor.month() == 1) {
            if (++januaries == CompositeYearLimit) {
                c.yearLimit = true;
                return c;
            }
            c.boundaries.push_back(c.monthEnds.empty() ? QDate() : c.monthEnds.back());
            c.labels.push_back(cursor.year());
        }
    } while (e < end);
    return c;
}

/// The month sums of the composite: capital base, gain and value of every
/// account present in the month.
struct CompositeMonth {
    Currency base;
    Currency gain;
    Currency value;
};

/// What the history read gathers.
struct CompositeHistory {
    std::vector<CompositeMonth> months;
    Currency startingTotal;
    std::vector<std::vector<Currency>> boundaryValues; ///< accepted account values, by boundary
};

/// One account's walk through its rows.
struct AccountWalk {
    qint32 account = -1;
    bool waiting = true;
    Currency previous;
};

/// Reads the whole-account history of the accounts from the pre-start month
/// end to the period end, in one ordered pass per slice of accounts, and
/// adds each accepted row into the month it belongs to. An account starts
/// with its first row of a value other than 0 (not in the month it opened
/// unless it opened on the first); each later row measures the change from
/// the last row read, so a missing month's change lands in the next row.
CompositeHistory loadCompositeBalances(DBase& db, const QList<qint32>& accounts, const CompositeCalendar& calendar,
                                       const QDate& end, const CompositeCriteria& criteria, bool netOfFees)
{
    CompositeHistory h;
    h.months.resize(calendar.monthEnds.size());
    h.boundaryValues.resize(calendar.boundaries.size());
    QHash<QDate, qint32> boundaryAt;
    for (size_t b = 0; b < calendar.boundaries.size(); ++b)
        if (calendar.boundaries[b].isValid())
            boundaryAt.insert(calendar.boundaries[b], qint32(b));
    const qint32 firstMonth = calendar.monthEnds.empty() ? 0 : compositeMonthIndex(calendar.monthEnds.front());
    const auto periodMonth = [&](const QDate& day) -> qint32 {
        const qint32 k = compositeMonthIndex(day) - firstMonth;
        if (k < 0 || size_t(k) >= calendar.monthEnds.size() || calendar.monthEnds[size_t(k)] != day)
            return -1;
        return k;
    };
    const auto outsideBounds = [&](Currency v) {
        return (criteria.excludeBelow && v < *criteria.excludeBelow)
               || (criteria.excludeAbove && v > *criteria.excludeAbove);
    };
    // Rows without an account's close run to tomorrow, as the report has always counted them.
    const QDate openEnded = QDate::currentDate().addDays(1);

    for (qsizetype at = 0; at < accounts.size(); at += CompositeIdSlice) {
        QVariantList params;
        for (qsizetype i = at; i < std::min(accounts.size(), at + CompositeIdSlice); ++i)
            params << accounts[i];
        const QString marks = QStringList(params.size(), QStringLiteral("?")).join(u',');
        params << QDateTime(calendar.preStart, QTime(0, 0)) << QDateTime(end.addDays(1), QTime(0, 0));
        const QString sql = QStringLiteral(
            "SELECT b.accid, b.end_date, b.market_val, b.cash_balance, b.cap_base_correction, b.withdrawals, "
            "b.contributions, b.fees, f.DateOpen, f.DateClose FROM balance b INNER JOIN files f ON f.id = b.accid "
            "WHERE b.accid IN (%1) AND b.bal_type = 0 AND b.end_date >= ? AND b.end_date < ? "
            "ORDER BY b.accid, b.end_date").arg(marks);
        db.readRows(sql, params, [&](QSqlQuery& q) {
            AccountWalk walk;
            while (q.next()) {
                const qint32 account = q.value(0).toInt();
                if (account != walk.account)
                    walk = AccountWalk{.account = account};
                const QDate day = storedCompositeDay(q.value(1));
                const Currency v = storedMoney(q.value(2)) + storedMoney(q.value(3));
                const qint32 boundary = boundaryAt.value(day, -1);
                if (criteria.screening && boundary >= 0 && outsideBounds(v))
                    continue;
                const QDate opened = storedCompositeDay(q.value(8));
                const QDate closedOn = storedCompositeDay(q.value(9));
                if (day > (closedOn.isValid() ? closedOn : openEnded) || (opened.isValid() && day < opened))
                    continue;
                if (day == calendar.preStart)
                    h.startingTotal += v;
                const qint32 k = periodMonth(day);
                const Currency capBase = storedMoney(q.value(4));
                if (walk.waiting) {
                    const bool openingMonth = opened.isValid() && opened.day() != 1
                                              && compositeMonthIndex(opened) == compositeMonthIndex(day);
                    if (v.isZero() || openingMonth)
                        continue;
                    walk.waiting = false;
                    if (k >= 0) {
                        h.months[size_t(k)].base += capBase;
                        h.months[size_t(k)].value += v;
                    }
                } else {
                    const Currency base = walk.previous + capBase;
                    if (k >= 0) {
                        CompositeMonth& m = h.months[size_t(k)];
                        m.base += base;
                        m.value += v;
                        // The gain weighted by the base is the gain itself,
                        // kept exact; a base of a cent or less earns nothing.
                        if (std::abs(base.raw()) > OneCent) {
                            Currency gain = v - walk.previous + storedMoney(q.value(5)) - storedMoney(q.value(6));
                            if (!netOfFees)
                                gain += storedMoney(q.value(7));
                            m.gain += gain;
                        }
                    }
                }
                walk.previous = v;
                if (boundary >= 0)
                    h.boundaryValues[size_t(boundary)].push_back(v);
            }
        });
    }
    return h;
}

struct BoundaryStatistics {
    Currency low;
    Currency high;
    Currency median;
    qint32 count = 0;
};

BoundaryStatistics statisticsOf(std::vector<Currency> values)
{
    BoundaryStatistics s;
    s.count = qint32(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.low = values.front();
    s.high = values.back();
    const size_t n = values.size();
    s.median = n % 2 == 1 ? values[(n - 1) / 2] : dividedBy(values[n / 2 - 1] + values[n / 2], 2);
    return s;
}

/// Population standard deviation of the returns, in percent.
double standardDeviationOf(const std::vector<double>& returns, size_t from, size_t to)
{
    const double n = double(to - from + 1);
    double mean = 0;
    for (size_t k = from; k <= to; ++k)
        mean += returns[k];
    mean /= n;
    double variance = 0;
    for (size_t k = from; k <= to; ++k)
        variance += (returns[k] - mean) * (returns[k] - mean);
    variance /= n;
    return positions::SafePower(variance, 0.5) * 100.0;
}

std::vector<CompositeYearRow> yearRows(const CompositeCalendar& calendar, const CompositeHistory& history)
{
    const size_t months = calendar.monthEnds.size();
    std::vector<double> r(months, 0.0);
    for (size_t k = 0; k < months; ++k) {
        const CompositeMonth& m = history.months[k];
        if (!m.base.isZero())
            r[k] = m.gain.toDouble() / m.base.toDouble();
    }
    std::vector<BoundaryStatistics> statistics;
    for (const std::vector<Currency>& values : history.boundaryValues)
        statistics.push_back(statisticsOf(values));

    std::vector<CompositeYearRow> rows;
    std::array<double, 4> quarters{1, 1, 1, 1};
    double year = 1;
    double cumulative = 1;
    size_t first = 0;
    for (size_t k = 0; k < months; ++k) {
        const QDate& e = calendar.monthEnds[k];
        if (e.month() == 1)
            first = k;
        quarters[size_t((e.month() - 1) / 3)] *= 1 + r[k];
        year *= 1 + r[k];
        if (k + 1 < months && e.month() != 12)
            continue;
        const size_t t = rows.size();
        CompositeYearRow row;
        row.year = calendar.labels[t];
        cumulative = t == 0 ? year : cumulative * year;
        row.yearStart = t == 0 ? history.startingTotal : rows.back().yearEnd;
        row.yearEnd = history.months[k].value;
        row.firstQuarter = (quarters[0] - 1) * 100;
        row.secondQuarter = (quarters[1] - 1) * 100;
        row.thirdQuarter = (quarters[2] - 1) * 100;
        row.fourthQuarter = (quarters[3] - 1) * 100;
        row.yearPerformance = (year - 1) * 100;
        row.cumulativePerformance = (cumulative - 1) * 100;
        const BoundaryStatistics& s = statistics[t];
        row.numberOfAccounts = s.count;
        row.lowAccount = s.low;
        row.highAccount = s.high;
        row.medianAccount = s.median;
        row.averageAccount = dividedBy(row.yearStart, s.count);
        row.standardDeviation = standardDeviationOf(r, first, k);
        rows.push_back(row);
        quarters = {1, 1, 1, 1};
        year = 1;
    }
    return rows;
}

} // namespace

CompositeRun nFirstGroupCompositePerformance(const positions::GetPortData& engine, DBase& db, bool netOfFees,
                                             const CompositeCriteriaAsk& askCriteria)
{
    CompositeRun run;
    const std::optional<CompositeCriteria> criteria = askCriteria ? askCriteria() : CompositeCriteria{};
    if (!criteria) {
        run.result = -1;
        return run;
    }
    // A blank start counts from the zero date's month, which no period can
    // reach within the year limit.
    const QDate start = engine.start().isValid() ? engine.start() : QDate(1899, 12, 1);
    const CompositeCalendar calendar = walkMonths(start, engine.end());
    if (calendar.yearLimit) {
        run.message = QStringLiteral("Performance can only be calculated for %1years!").arg(CompositeYearLimit);
        run.warning = true;
        return run;
    }
    QList<qint32> accounts;
    for (const auto& a : engine.accounts())
        accounts << a.id;
    if (accounts.isEmpty() || !engine.end().isValid())
        return run;
    try {
        const CompositeHistory history =
            loadCompositeBalances(db, accounts, calendar, engine.end(), *criteria, netOfFees);
        run.rows = yearRows(calendar, history);
    } catch (const std::exception& e) {
        run.rows.clear();
        run.message = QStringLiteral("An error has occurred in nFirstGroupCompositePerformance.\n(%1)")
                          .arg(QString::fromUtf8(e.what()));
    }
    return run;
}

namespace {

enum class CompositeColumn {
    Year, YearStart, YearEnd, FirstQtr, SecondQtr, ThirdQtr, FourthQtr, YearPerf, CumPerf,
    AvgAccount, LowAccount, HighAccount, MedianAccount, NumAccounts, StdDev,
};

/// The composite's fields as the report field map `grpperf` names them.
const std::array<std::pair<const char*, CompositeColumn>, 15> CompositeColumns{{
    {"year", CompositeColumn::Year},
    {"yearstart", CompositeColumn::YearStart},
    {"yearend", CompositeColumn::YearEnd},
    {"firstqtr", CompositeColumn::FirstQtr},
    {"secondqtr", CompositeColumn::SecondQtr},
    {"thirdqtr", CompositeColumn::ThirdQtr},
    {"fourthqtr", CompositeColumn::FourthQtr},
    {"yearperf", CompositeColumn::YearPerf},
    {"cumperf", CompositeColumn::CumPerf},
    {"avgaccount", CompositeColumn::AvgAccount},
    {"lowaccount", CompositeColumn::LowAccount},
    {"highaccount", CompositeColumn::HighAccount},
    {"medianaccount", CompositeColumn::MedianAccount},
    {"numaccounts", CompositeColumn::NumAccounts},
    {"stddev", CompositeColumn::StdDev},
}};

QVariant compositeValue(const CompositeYearRow& row, CompositeColumn column)
{
    const auto money = [](Currency c) { return QVariant::fromValue(c); };
    switch (column) {
    case CompositeColumn::Year: return row.year;
    case CompositeColumn::YearStart: return money(row.yearStart);
    case CompositeColumn::YearEnd: return money(row.yearEnd);
    case CompositeColumn::FirstQtr: return row.firstQuarter;
    case CompositeColumn::SecondQtr: return row.secondQuarter;
    case CompositeColumn::ThirdQtr: return row.thirdQuarter;
    case CompositeColumn::FourthQtr: return row.fourthQuarter;
    case CompositeColumn::YearPerf: return row.yearPerformance;
    case CompositeColumn::CumPerf: return row.cumulativePerformance;
    case CompositeColumn::AvgAccount: return money(row.averageAccount);
    case CompositeColumn::LowAccount: return money(row.lowAccount);
    case CompositeColumn::HighAccount: return money(row.highAccount);
    case CompositeColumn::MedianAccount: return money(row.medianAccount);
    case CompositeColumn::NumAccounts: return row.numberOfAccounts;
    case CompositeColumn::StdDev: return row.standardDeviation;
    }
    return {};
}

} // namespace

QString AssignCompositePerfData(const CompositeRun& run, const positions::GetPortData& engine,
                                catalog::RptContainer& rc, QDate& paramStartDate, QDate& paramEndDate)
{
    paramStartDate = engine.start();
    paramEndDate = engine.end();
    try {
        rc.Clear();
        // Which composite field each column takes, worked out once.
        std::vector<std::pair<int, CompositeColumn>> filled;
        for (int c = 0; c < rc.FieldCount(); ++c) {
            const QString name = rc.fields(c);
            const qsizetype dot = name.indexOf(u'.');
            const QString field = dot < 0 ? name : name.mid(dot + 1);
            for (const auto& [fieldName, column] : CompositeColumns)
                if (field == QLatin1String(fieldName))
                    filled.emplace_back(c, column);
        }
        for (const CompositeYearRow& row : run.rows) {
            rc.AddNew();
            for (const auto& [c, column] : filled)
                rc.setCols(c, compositeValue(row, column));
        }
    } catch (const std::exception& e) {
        return QStringLiteral("An error has occurred in AssignCompositePerfData.\n(%1)").arg(QString::fromUtf8(e.what()));
    }
    return {};
}

} // namespace tavrell::performance
