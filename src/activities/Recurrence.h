#pragma once

#include "activities/ReminderRec.h"

#include <QDate>
#include <QList>

namespace tavrell::activities {

/// What a list asks of the expansion of one series.
struct ExpandRequest {
    QDate from;             ///< first day of the window; invalid for none
    QDate to;               ///< last day of the window; invalid for none
    QDate today;            ///< the current day (the caller's clock)
    bool oldTimed = false;  ///< list unfinished past appointments
    bool oldTasks = false;  ///< list unfinished past to-dos
    bool tagged = false;    ///< a list of a contact, project or list: every unfinished past day
    bool tasksOnly = false; ///< the list shows untimed to-dos only
};

/// The occurrences of the series `rec` (IsRecurring set, SeriesStart and
/// RCompleted filled) that a list shows, in date order: those in the window,
/// and in past mode (a tagged list, or past items asked for of the series'
/// kind) the unfinished ones before today. Each is an occurrence copy of the
/// series with its own day and a status of 100 when done, else 0.
///
/// Without a window the expansion stops at the first occurrence still to be
/// done, so the list shows what is overdue and the next one. A pattern that
/// cannot be expanded (an interval below 1, a day outside 1 to 31, a month
/// outside 0 to 11, no weekday, several weekdays where one is meant, an
/// unknown type, no start day) gives no occurrences. A yearly 29 February
/// falls on 28 February in common years; a monthly or yearly day beyond the
/// month's end falls on its last day.
QList<ReminderRec> ExpandRecurrence(const ReminderRec& rec, const ExpandRequest& request);

/// The largest interval a series repeats by: the pattern stores it in a
/// 16-bit number.
inline constexpr int MaxRecurrenceInterval = 32767;

/// The last day to look at from `from` for the next occurrence of the
/// series `rec`: a pattern falls on a day within one of its intervals, in
/// the unit it repeats by (an interval a form does not use, left by
/// another, counts for nothing), and two years more.
QDate NextOccurrenceReach(const ReminderRec& rec, const QDate& from);

/// The Instance a day has in its month: 0 for days 1 to 7 up to 4 for 29 to 31.
int WeekOfMonth(const QDate& day);

} // namespace tavrell::activities
