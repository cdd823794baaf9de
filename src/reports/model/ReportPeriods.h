#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace tavrell {
class OptionsStore;
}

namespace tavrell::reports {

/// The reporting-period presets of the report selection, in list order
/// (item data = code), and the kind of a saved period.
enum class ReportPeriodKind : qint32 {
    LastMonth = 0,           ///< "Last Month"
    LastQuarter = 1,         ///< "Last Quarter"
    LastYear = 2,            ///< "Last Year"
    YearToDate = 3,          ///< "Year to Date"
    YearToMonth = 4,         ///< "Year to Month"
    InceptionToDate = 5,     ///< "Inception to Date"
    InceptionToMonth = 6,    ///< "Inception to Month"
    InceptionToQuarter = 7,  ///< "Inception to Quarter"
    InceptionToYear = 8,     ///< "Inception to Year"
    UserDefined = 9,         ///< "User Defined": the dates as entered
};

constexpr int code(ReportPeriodKind k) { return static_cast<int>(k); }

/// The display text of a preset ("Last Month" ... "User Defined"); empty for other codes.
QString ReportPeriodName(ReportPeriodKind kind);

/// The options tag and section of the user's saved period.
inline constexpr int SavedPeriodTag = 25;

/// Reads a saved period text: "kind" alone, or "kind,start,end" where either
/// date may be empty. The dates are read only for kind 9 (User Defined): an
/// empty or unreadable date leaves its argument as it was. Dates are read as
/// ISO dates (what `SavedPeriodText` writes) or in the older regional short
/// form (month first, "6/30/2025"). A kind that cannot be read is "Inception
/// to Date", the period the store falls back to.
void ParseSavedPeriod(const QString& text, ReportPeriodKind& kind, QDateTime& start, QDateTime& end);

/// The saved period text of a kind and its dates, with ISO dates; a null date is left empty.
QString SavedPeriodText(ReportPeriodKind kind, const QDateTime& start, const QDateTime& end);

/// Reads the user's saved period (options section "Reports", tag 25; "5"
/// when none is saved) as ParseSavedPeriod does.
void GetSavedPeriod(const OptionsStore& options, ReportPeriodKind& kind, QDateTime& start, QDateTime& end);

/// Sets start and end (whole days, midnight) from a preset as of `today`;
/// the inception presets make start null (blank). "User Defined" and codes
/// outside the presets leave both as they were.
void GetPeriodDates(ReportPeriodKind kind, const QDate& today, QDateTime& start, QDateTime& end);
/// The same as of the current date.
void GetPeriodDates(ReportPeriodKind kind, QDateTime& start, QDateTime& end);

/// The last day of a month given as decimal texts; 0 after the message
/// "Error in month control." when the year or month cannot be read or the
/// month does not exist.
int LastDayOfMonth(const QString& year, const QString& month);

/// Whether month/day/year (month and year as decimal texts) names a real
/// calendar date. Built from the numbers, whatever the regional date order.
bool IsValidDay(const QString& month, const QString& year, int day);

/// A condition limiting a date column to a period, with the dates bound.
struct DateCriteria {
    QString sql;          ///< "column BETWEEN ? AND ?" or "column <= ?"
    QVariantList params;  ///< the bound dates
};

/// The condition of the report loaders on `column` (a name, optionally
/// qualified by a table or alias): an end at exactly midnight is taken as
/// 23:59:59 of that day; a blank start (null or the zero date) means no lower
/// bound. Throws ReportError for a column text that is no plain name.
DateCriteria BuildDateCriteria(const QString& column, const QDateTime& start, const QDateTime& end);

} // namespace tavrell::reports
