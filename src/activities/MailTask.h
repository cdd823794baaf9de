#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <Qt>

namespace tavrell {
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::activities {

/// Adds a reminder to mail something to contact `contactId` on `day`: an
/// untimed, open activity of type "Mail" and normal priority, without
/// alarms, in the logged-on user's schedule, with `text`. Returns the new
/// row's id. The caller stamps the schedule. Throws DbError when the row
/// cannot be written.
int AddMailTask(DBase& db, const Session& session, int contactId, const QString& text, const QDate& day);

/// The days from `first` to `last` on which `employeeId` has open
/// activities: a single open activity, or an open occurrence of an open
/// series (series expanded over the window, their done days left out).
/// Completed activities and phases never count. Whose rows count follows
/// the schedule's owner rule (equipment its own, a workgroup also the
/// unassigned ones). Two queries, every value bound. Throws DbError.
/// The days a one-month calendar shows for `month` of `year`: six weeks
/// (42 days) from the week before the month's first day when that day opens
/// a week, else from the week that holds it.
struct MonthViewWindow {
    QDate first;
    QDate last;
    static MonthViewWindow of(int year, int month, Qt::DayOfWeek firstDayOfWeek);
    static constexpr int Days = 42;
};

QSet<QDate> BusyDays(DBase& db, const Session& session, int employeeId, const QDate& first, const QDate& last);

} // namespace tavrell::activities
