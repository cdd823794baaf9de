#pragma once

#include <QDateTime>
#include <QVariant>

namespace tavrell {

/// Calendar arithmetic of the date dialog, activity steps, account history
/// and billing. Weekdays are numbered 1 Sunday to 7 Saturday; working days
/// are Monday to Friday, with no holiday calendar. The time of day of a start
/// date is carried along unchanged.

enum class DateUnit : int { Days = 0, Weeks = 1, Months = 2, Years = 3 };

/// 1 Sunday to 7 Saturday.
int WeekdayNumber(const QDate& date);

/// `count` units from `start` (negative goes back). Days without
/// `countWeekend` are working days. Months and years clamp the day to the
/// target month (31 January + 1 month is the last day of February). With
/// `toWeekday` a Saturday or Sunday result moves on to the Monday. A unit
/// outside 0 to 3 gives an invalid date-time.
QDateTime AddDateInterval(const QDateTime& start, int unit, int count, bool countWeekend, bool toWeekday);

/// `count` working days from `start`; the whole part of the count is used.
/// A start on a weekend counts from the Friday before (going forward) or the
/// Monday after (going back); a count of 0 returns the start as it is.
QDateTime AddWorkdays(const QDateTime& start, double count);
/// As above for values as callers hold them: a start that is not a date
/// value, or a count that is not a number, returns the start unchanged.
QVariant AddWorkdays(const QVariant& start, const QVariant& count);

/// The date moved by `weeks` whole weeks and then onto `weekday`: back (weeks
/// below 0), within the same Sunday-to-Saturday week (0) or forward (above 0).
QDateTime AlignToWeekday(const QDateTime& date, int weekday, int weeks);

bool IsLeapYear(int year);

/// True for Empty, Null, the empty text and any date-time on the zero date
/// (30 December 1899), which includes a value holding only a time of day.
bool IsBlankValue(const QVariant& value);

/// The session's time-slot length in minutes (at least 5, 30 until the
/// session sets it): the step of time fields and the slots of schedules.
int SlotMinutes();
void SetSlotMinutes(int minutes);

} // namespace tavrell
