#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace tavrell::controls {

/// What leaving a typed field does to its text, by field type. The validated
/// text box runs these when the user leaves it; an entry that cannot be read
/// for its type comes back empty, without a message.

/// The days a date field reads and stores: four-digit years from 100 on.
/// The keys that step a date and the date dialog keep to them.
QDate FirstFieldDay();
QDate LastFieldDay();

/// A date as users type it: any date the regional reader accepts ("." read
/// as "-"), "+n" or "-n" days from `today`, a day of this month ("3") or a
/// month and day of this year ("0704"). Returns the short date, or "".
QString NormalizeDateEntry(const QString& text, const QDate& today);
/// A date pattern of a list criterion: kept as typed when it reads as a
/// date with "*" and "?" taken as 1, else "".
QString NormalizeDatePattern(const QString& text);
/// What a time field reads: a time, or a date with a clock time (as a
/// date-time value is written into the box); a date alone is none.
std::optional<QDateTime> ReadTimeEntry(const QString& text);
/// A time or a date-time: its medium time ("02:30 PM"), or "".
QString NormalizeTimeEntry(const QString& text);
QString NormalizeTimePattern(const QString& text);
/// "Yes" and "no" in any case stay as typed; anything else becomes "No".
QString NormalizeYesNoEntry(const QString& text);

/// The day's schedule slots from `start` to `end` inclusive, every
/// `slotMinutes` minutes.
QList<QTime> DaySlots(const QTime& start, const QTime& end, int slotMinutes);

} // namespace tavrell::controls
