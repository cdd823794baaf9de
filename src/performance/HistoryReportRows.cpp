/*
 * Reads saved balance rows for a set of accounts and month ends, and writes named values into the
 * current row of a report table. Reading goes through forAccountSlices, which cuts the id list
 * into blocks, and each block is a query of its own, so the sort order holds within a block and
 * not across blocks. Both write functions end in writeNamedCells, where the columns the report has
 * decide which values are shown.
 */
#include "performance/HistoryReportRows.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>
#include <QStringList>
#include <span>
#include <vector>

namespace tavrell::performance {

namespace {

/// Ids go into IN lists in slices of this many bound values (both engines
/// limit the values of one statement).
constexpr qsizetype AccountSlice = 500;

QDateTime midnightOfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

/// Writes each value into every column whose field part (after the first
/// ".", or the whole name) is its name exactly, under any table alias.
void writeNamedCells(catalog::RptContainer& rc, std::span<const std::pair<const char*, QVariant>> values)
{
    // Columns form the outer loop, so "a.fees" and "b.fees" both receive the value named "fees".
    // The break lets the first of two values with the same name win.
    for (int column = 0; column < rc.FieldCount(); ++column) {
        const QString name = rc.fields(column);
        const qsizetype dot = name.indexOf(u'.');
        const QStringView field = dot < 0 ? QStringView(name) : QStringView(name).mid(dot + 1);
        for (const auto& [valueName, value] : values) {
            if (field == QLatin1String(valueName)) {
                rc.setCols(column, value);
                break;
            }
        }
    }
}

} // namespace

QDate lastDayOfMonthOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

QDate monthEndAtOrBefore(const QDate& day)
{
    // 31 March answers itself, while 30 March falls through to the last day of February.
    if (day == lastDayOfMonthOf(day))
        return day;
    // Stepping back from the first of the month also crosses the year: 15 January gives 31
    // December.
    return QDate(day.year(), day.month(), 1).addDays(-1);
}

void forAccountSlices(const QList<qint32>& ids, const std::function<void(const QString& marks, QVariantList params)>& read)
{
    // 1,200 ids give slices of 500, 500 and 200. An empty list never calls `read`.
    for (qsizetype at = 0; at < ids.size(); at += AccountSlice) {
        QVariantList params;
        for (qsizetype i = at; i < std::min(ids.size(), at + AccountSlice); ++i)
            params << ids[i];
        read(QStringList(params.size(), QStringLiteral("?")).join(u','), params);
    }
}

void readBalanceRows(DBase& db, const QList<qint32>& accounts, const QList<QDate>& monthEnds, qint32 balType,
                     const std::function<void(const BalanceRow&)>& take)
{
    // Without a day the condition would become "AND ()", which is not valid SQL.
    if (monthEnds.isEmpty())
        return;
    forAccountSlices(accounts, [&](const QString& marks, QVariantList params) {
        // A day is the range from its midnight to the next, so a row saved
        // with a time of day is still that month end's.
        QStringList days;
        // Values are bound by position: the account ids come first, then two bounds per day, then
        // the series. Parameters and marks must be added in the same order.
        for (const QDate& day : monthEnds) {
            days << QStringLiteral("(end_date >= ? AND end_date < ?)");
            params << midnightOfDay(day) << midnightOfDay(day.addDays(1));
        }
        QString sql = QStringLiteral("SELECT accid, end_date, bal_type, cash_balance, market_val FROM balance "
                                     "WHERE accid IN (%1) AND (%2)")
                          .arg(marks, days.join(QStringLiteral(" OR ")));
        // A negative `balType` adds no condition, so rows of every series come back.
        if (balType >= 0) {
            sql += QStringLiteral(" AND bal_type = ?");
            params << balType;
        }
        sql += QStringLiteral(" ORDER BY accid, end_date, bal_type, id");
        db.readRows(sql, params, [&](QSqlQuery& q) {
            while (q.next()) {
                BalanceRow row;
                row.account = q.value(0).toInt();
                // The time of day is received apart and dropped, so `endDate` can be compared
                // directly with a month end.
                QTime time;
                SqlDialect::dateFromStorage(q.value(1), &row.endDate, &time);
                row.balType = q.value(2).toInt();
                row.cashBalance = SqlDialect::fromStorage(q.value(3), ColumnType::Currency).value<Currency>();
                row.marketValue = SqlDialect::fromStorage(q.value(4), ColumnType::Currency).value<Currency>();
                take(row);
            }
        });
    });
}

void writeHistoryCells(catalog::RptContainer& rc, std::initializer_list<std::pair<const char*, QVariant>> values)
{
    writeNamedCells(rc, std::span(values.begin(), values.size()));
}

void writeHistoryValues(catalog::RptContainer& rc, std::initializer_list<std::pair<const char*, Currency>> values)
{
    std::vector<std::pair<const char*, QVariant>> cells;
    for (const auto& [name, amount] : values)
        cells.emplace_back(name, QVariant::fromValue(amount));
    writeNamedCells(rc, cells);
}

void appendTitleNote(catalog::RptContainer& rc, const QString& note)
{
    const QString titleColumn = QStringLiteral("accounts.Title");
    // The column is tested before it is read or written, so a report without a title is left
    // alone.
    if (note.isEmpty() || rc.columnIndex(titleColumn) < 0)
        return;
    // The note goes behind the text already in the cell, so the title must be written first, and a
    // second call adds a second note.
    rc.setCols(titleColumn, rc.Cols(titleColumn).toString() + note);
}

} // namespace tavrell::performance
