/*
 * Builds the rows of the reminder table in memory and writes them with one bulk insert. A lambda
 * turns an owner, a day and two flags into a row, and the loops call it for the week, its series,
 * the rest of the employee's year and the other owners. They share one generator, so a draw added
 * or moved in one place changes the rows after it.
 */
#pragma once

// The activities of a seeded office for the schedule benchmarks: one
// employee's week of timed items and weekly series, the same employee's
// activities over the rest of the year, and other employees' up to the
// office's size, all from one seeded generator.
#include "foundation/DBase.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariantList>

namespace tavrell::bench {

struct ScheduleOfficeShape {
    QDate monday;
    int employee = 1;
    int officeRows = 100000;
    int weekItems = 500;
    int weekDays = 5;        ///< the week's items and series fall on this many days from Monday
    int weekSeries = 50;
    int employeeOtherRows = 5000;
};

inline void seedScheduleOffice(DBase& db, Engine engine, const ScheduleOfficeShape& shape)
{
    QRandomGenerator rng(20261217);
    const QDate zero(1899, 12, 30);
    QList<QVariantList> rows;
    rows.reserve(shape.officeRows);
    const auto add = [&](int user, const QDate& day, bool task, bool series) {
        // Starts fall between 8:00 and 16:45 and last 15 to 120 minutes, so an end never passes
        // midnight.
        const QTime start(8 + int(rng.bounded(9)), 15 * int(rng.bounded(4)));
        const QTime end = start.addSecs(60 * 15 * (1 + int(rng.bounded(8))));
        // Values stand in the order of the column list below. The weekday mask has Sunday as bit
        // 0: a Monday gives 1 << 1 = 2, a Sunday 1 << (7 % 7) = 1.
        rows.append({user, int(rng.bounded(2000)), QStringLiteral("Activity %1").arg(rows.size()),
                     QDateTime(day, QTime(0, 0)), task ? QVariant() : QVariant(QDateTime(zero, start)),
                     task ? QVariant() : QVariant(QDateTime(zero, end)), int(rng.bounded(9)),
                     1 + int(rng.bounded(5)), task, series, series ? 1 : 0, series ? 1 : 0,
                     series ? 1 << (day.dayOfWeek() % 7) : 0, false, int(rng.bounded(3)) * 50, 0, 0, 0});
    };
    for (int i = 0; i < shape.weekItems; ++i)
        add(shape.employee, shape.monday.addDays(i % shape.weekDays), false, false);
    for (int i = 0; i < shape.weekSeries; ++i)
        add(shape.employee, shape.monday.addDays(-7 * (1 + int(rng.bounded(30))) + i % shape.weekDays), false, true);
    for (int i = 0; i < shape.employeeOtherRows; ++i) {
        int offset = int(rng.bounded(365)) - 182;
        // Moves days 0 to 6 a week on (3 becomes 10), so the employee's single items in the week
        // stay exactly `weekItems`.
        if (offset >= 0 && offset < 7)
            offset += 7;
        add(shape.employee, shape.monday.addDays(offset), rng.bounded(3) == 0, false);
    }
    // Tops up to `officeRows`, 94,450 rows by default; if the loops above already exceed it,
    // nothing is added or cut.
    while (rows.size() < shape.officeRows)
        add(2 + int(rng.bounded(40)), shape.monday.addDays(int(rng.bounded(365)) - 182), rng.bounded(3) == 0,
            rng.bounded(20) == 0);
    DBase::Transaction tx(db);
    db.bulkInsert(QStringLiteral("reminder"),
                  {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("theText"),
                   QStringLiteral("StartD"), QStringLiteral("StartT"), QStringLiteral("EndT"), QStringLiteral("Type"),
                   QStringLiteral("Priority"), QStringLiteral("IsTask"), QStringLiteral("IsRecurring"),
                   QStringLiteral("RecurrenceType"), QStringLiteral("Interval"), QStringLiteral("DayOfWeekMask"),
                   QStringLiteral("RHasEnd"), QStringLiteral("status"), QStringLiteral("isphase"),
                   QStringLiteral("accid"), QStringLiteral("listid")},
                  rows);
    tx.commit();
    // PostgreSQL refuses VACUUM inside a transaction, so this follows the commit.
    if (engine == Engine::PostgreSQL)
        db.Execute(QStringLiteral("VACUUM ANALYZE"));
}

} // namespace tavrell::bench
