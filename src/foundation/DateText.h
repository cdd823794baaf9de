#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace tavrell {

/// Dates as users see and type them. Stored dates are ISO values; the
/// regional short date is only for showing and typing, so every window reads
/// and writes dates through these routines and never through text of its own.

/// The zero date: a date-time that holds only a time of day lies on this day.
QDate ZeroDate();

/// A day and a wall-clock time as a local date-time. Where the local zone
/// skips a day's midnight (summer time beginning at midnight, as in Santiago,
/// Asuncion, Havana or Beirut) that midnight is no local time, and a day
/// alone would be no date at all: it is the day's first moment instead,
/// which keeps the day. Any other time is made as it stands.
QDateTime LocalDateTime(const QDate& day, const QTime& time);
/// The same for a date-time made elsewhere (a parser, the driver, a caller
/// that built a day's midnight): a skipped midnight, which is held as an
/// invalid value that still knows its day, becomes the day's first moment.
QDateTime KeepSkippedMidnight(const QDateTime& moment);
/// True where `moment` stands for its day alone: its midnight, or on a day
/// whose midnight the local zone skips, the day's first moment.
bool IsDayStart(const QDateTime& moment);

/// The century a two-digit year falls in: 30 to 99 are 1930 to 1999, 00 to 29
/// are 2000 to 2029.
int ExpandTwoDigitYear(int year);

/// The locale's short date pattern with a four-digit year, so that a date
/// shown can be typed back without losing its century.
QString ShortDatePattern(const QLocale& locale = QLocale());
/// The order of day, month and year in the locale's short date: "MDY", "DMY" or "YMD".
QString ShortDateOrder(const QLocale& locale = QLocale());

QString FormatShortDate(const QDate& date, const QLocale& locale = QLocale());
QString FormatLongDate(const QDate& date, const QLocale& locale = QLocale());
/// The hour and minute as the locale writes a short time, never with seconds:
/// "14:30", "2:30 PM".
QString FormatShortTime(const QTime& time, const QLocale& locale = QLocale());
/// Hours on the 12-hour clock and minutes, two digits each, a blank and the
/// AM/PM designator: "08:30 AM".
QString FormatMediumTime(const QTime& time, const QLocale& locale = QLocale());

/// Reads a date, a time or both from a text as users type them: the short
/// date in the locale's order with "/", "-" or "." (two-digit years by the
/// century window, a missing year is this year), ISO dates, the locale's long
/// and month-name forms, and times such as "2:30 pm", "14:30" or "9 AM". A
/// text holding only a time gives that time on the zero date.
std::optional<QDateTime> ReadDateTimeText(const QString& text, const QLocale& locale = QLocale());
/// As `ReadDateTimeText` for texts; date, date-time and time values as they
/// are (a time on the zero date). Numbers, Booleans and Null are not dates.
std::optional<QDateTime> ReadDateTime(const QVariant& value, const QLocale& locale = QLocale());
/// Only a time of day (no date part in the text): "2:30 PM", "14:05:10".
std::optional<QTime> ReadTimeText(const QString& text, const QLocale& locale = QLocale());

} // namespace tavrell
