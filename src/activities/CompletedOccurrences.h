#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace tavrell {
class DBase;
}

namespace tavrell::activities {

struct ReminderRec;

/// The done days of a recurring series: the memo column `RCompleted` of the
/// series row, one entry per done occurrence in the order they were marked,
/// joined by ",". Entries are written as ISO dates (2026-03-16); lists written
/// in the regional short date of an older version (3/16/2026) read as the
/// same days. Null, never an empty text, when no day is done.

/// The days of a stored list; entries that are not dates are skipped.
QList<QDate> ReadCompletedDays(const QVariant& stored);
/// The stored form of a list of days: ISO dates joined by ",", or Null when empty.
QVariant CompletedDaysText(const QList<QDate>& days);

/// 100 when the series record is done as a whole or `day` is among its done
/// days, else 0.
int IsOccurrenceCompleted(const ReminderRec& rec, const QDate& day);

/// Marks one occurrence of series `seriesId` done. The row is read again and
/// written in one transaction that holds it locked, so marks that another
/// workstation wrote meanwhile are kept; a day already marked writes nothing.
/// False when the series row does not exist. Throws DbError when the read or
/// the write fails; nothing is written then.
bool MarkOccurrenceComplete(DBase& db, int seriesId, const QDate& day);
/// Removes one day from the done days of series `seriesId` and reopens the
/// series (status 0, CompletedOn and CompletedBy Null), in one transaction as
/// above, also when the day was not marked. False when the row does not
/// exist. Throws DbError when the read or the write fails.
bool UnmarkOccurrenceComplete(DBase& db, int seriesId, const QDate& day);
/// True when `day` is among the done days stored for series `seriesId`;
/// false also when the row cannot be read.
bool IsOccurrenceMarked(DBase& db, int seriesId, const QDate& day);

/// The columns a series' expansion reads, in the order `ReadSeriesPattern`
/// takes them: StartD, RecurrenceType, Interval, Instance, DayOfMonth,
/// MonthOfYear, DayOfWeekMask, RHasEnd, REndDate, RCompleted.
QString SeriesPatternColumns();
/// A series record (recurring, its start, pattern, end and done days) from
/// those columns of the current row of `q`, the first at `first`.
ReminderRec ReadSeriesPattern(const QSqlQuery& q, int first);

/// Whether an alarm on `alarmDay` is for the occurrence of `series` on
/// `day`: the alarms before a start ring for it (a preset is measured from
/// it), so an alarm is for the first occurrence on or after its own day.
bool AlarmIsForOccurrence(const ReminderRec& series, const QDate& alarmDay, const QDate& day);
/// The day of the occurrence of `series` an alarm on `alarmDay` is for (the
/// first on or after it, done or not); invalid when the series has none.
QDate OccurrenceOfAlarm(const ReminderRec& series, const QDate& alarmDay);

} // namespace tavrell::activities
