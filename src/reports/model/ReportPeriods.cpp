/*
 * Turns a report period into start and end dates, into the text saved in the options, and into a
 * condition for a query. SavedPeriodText writes the kind and both dates separated by commas, and
 * ParseSavedPeriod splits them again but takes dates just for a user-defined period. The other
 * named kinds get theirs from GetPeriodDates, counted from a given day. Both readers write into
 * the caller's variables and leave a date alone when they have none for it, so callers set them
 * beforehand. BuildDateCriteria takes the finished dates.
 */
#include "reports/model/ReportPeriods.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "reports/model/ReportError.h"
#include "shell/ReportParameters.h"

#include <QRegularExpression>
#include <iterator>

namespace tavrell::reports {

namespace {

const QString reportsSection = QStringLiteral("Reports");

/// A saved date: ISO as written now, else the regional short date of older
/// values, else month first as the older values of a US workstation were.
/// A two-digit year of an older value falls in the century a date box gives
/// it: read as the locale's own, "12/31/25" was a period of 1925.
QDateTime readSavedDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // ISO goes first because it reads the same in every locale; each later attempt runs only while
    // no valid date was found.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        if (const auto typed = ReadDateTimeText(t); typed && typed->date() != ZeroDate())
            d = typed->date();
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
    if (!d.isValid()) {
        // Handles two-digit years, which "yyyy" does not match: "12/31/25" is captured as month
        // 12, day 31 and year 25. An impossible day or month leaves the date invalid, so the
        // result is null.
        static const QRegularExpression monthFirst(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
        if (const QRegularExpressionMatch m = monthFirst.match(t); m.hasMatch())
            d = QDate(ExpandTwoDigitYear(m.captured(3).toInt()), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

QDate firstOfQuarter(const QDate& day)
{
    // The integer division drops the months into the quarter: November gives 10 / 3 * 3 + 1 = 10,
    // so 1 October.
    return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
}

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

} // namespace

QString ReportPeriodName(ReportPeriodKind kind)
{
    // Indexed by the kind's number, so the order here must match the enum's values. A number
    // outside the list gives an empty name.
    static const char* const names[] = {"Last Month",        "Last Quarter",       "Last Year",
                                        "Year to Date",      "Year to Month",      "Inception to Date",
                                        "Inception to Month", "Inception to Quarter", "Inception to Year",
                                        "User Defined"};
    const int c = code(kind);
    return c >= 0 && c < int(std::size(names)) ? QString::fromLatin1(names[c]) : QString();
}

void ParseSavedPeriod(const QString& text, ReportPeriodKind& kind, QDateTime& start, QDateTime& end)
{
    const qsizetype comma = text.indexOf(u',');
    bool ok = false;
    const int k = text.left(comma < 0 ? text.size() : comma).trimmed().toInt(&ok);
    // Text that does not begin with a number counts as inception to date.
    kind = ok ? ReportPeriodKind{k} : ReportPeriodKind::InceptionToDate;
    if (comma < 0 || kind != ReportPeriodKind::UserDefined)
        return;
    const qsizetype second = text.indexOf(u',', comma + 1);
    const QString startText = second < 0 ? text.mid(comma + 1) : text.mid(comma + 1, second - comma - 1);
    if (const QDateTime d = readSavedDate(startText); d.isValid())
        start = d;
    if (second >= 0)
        if (const QDateTime d = readSavedDate(text.mid(second + 1)); d.isValid())
            end = d;
}

QString SavedPeriodText(ReportPeriodKind kind, const QDateTime& start, const QDateTime& end)
{
    // An invalid date is written as nothing between the commas; on reading, that leaves the
    // caller's date unchanged.
    const auto iso = [](const QDateTime& d) { return d.isValid() ? d.date().toString(Qt::ISODate) : QString(); };
    return QString::number(code(kind)) + u',' + iso(start) + u',' + iso(end);
}

void GetSavedPeriod(const OptionsStore& options, ReportPeriodKind& kind, QDateTime& start, QDateTime& end)
{
    const QString text =
        options.GetOption(SavedPeriodTag, reportsSection, QString::number(code(ReportPeriodKind::InceptionToDate)))
            .toString();
    ParseSavedPeriod(text, kind, start, end);
}

void GetPeriodDates(ReportPeriodKind kind, const QDate& today, QDateTime& start, QDateTime& end)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    // Stepping back from the first copes with month lengths and the turn of the year: for 15
    // January 2024 it gives 31 December 2023.
    const QDate lastMonthEnd = thisMonth.addDays(-1);
    const QDate thisQuarter = firstOfQuarter(today);
    const QDate lastQuarterEnd = thisQuarter.addDays(-1);
    const QDate lastYearEnd(today.year() - 1, 12, 31);
    const QDate thisYear(today.year(), 1, 1);
    switch (kind) {
    case ReportPeriodKind::LastMonth:
        start = midnight(QDate(lastMonthEnd.year(), lastMonthEnd.month(), 1));
        end = midnight(lastMonthEnd);
        break;
    case ReportPeriodKind::LastQuarter:
        start = midnight(firstOfQuarter(lastQuarterEnd));
        end = midnight(lastQuarterEnd);
        break;
    case ReportPeriodKind::LastYear:
        start = midnight(QDate(today.year() - 1, 1, 1));
        end = midnight(lastYearEnd);
        break;
    case ReportPeriodKind::YearToDate:
        start = midnight(thisYear);
        end = midnight(today);
        break;
    case ReportPeriodKind::YearToMonth:
        start = midnight(thisYear);
        end = midnight(lastMonthEnd);
        break;
    case ReportPeriodKind::InceptionToDate:
        // A null start stands for no lower limit.
        start = {};
        end = midnight(today);
        break;
    case ReportPeriodKind::InceptionToMonth:
        start = {};
        end = midnight(lastMonthEnd);
        break;
    case ReportPeriodKind::InceptionToQuarter:
        start = {};
        end = midnight(lastQuarterEnd);
        break;
    case ReportPeriodKind::InceptionToYear:
        start = {};
        end = midnight(lastYearEnd);
        break;
    // A user-defined period keeps the dates passed in.
    default:
        break;
    }
}

void GetPeriodDates(ReportPeriodKind kind, QDateTime& start, QDateTime& end)
{
    GetPeriodDates(kind, QDate::currentDate(), start, end);
}

bool IsValidDay(const QString& month, const QString& year, int day)
{
    bool monthOk = false;
    bool yearOk = false;
    const int m = month.trimmed().toInt(&monthOk);
    const int y = year.trimmed().toInt(&yearOk);
    return monthOk && yearOk && y > 0 && QDate::isValid(y, m, day);
}

int LastDayOfMonth(const QString& year, const QString& month)
{
    // Tried from the longest month down, so the first valid day is the last one: February 2024
    // fails 31 and 30 and returns 29. An unreadable month or year fails all four, shows the
    // message and returns 0, which is no day.
    for (int day : {31, 30, 29, 28})
        if (IsValidDay(month, year, day))
            return day;
    AppMsgBox(QStringLiteral("Error in month control."), vbOKOnly | vbExclamation);
    return 0;
}

DateCriteria BuildDateCriteria(const QString& column, const QDateTime& start, const QDateTime& end)
{
    // The column name becomes part of the query text, since a placeholder can carry only a value;
    // hence just "name" or "alias.name" is accepted.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!plainName.match(column).hasMatch())
        throw ReportError(QStringLiteral("The report period cannot limit \"%1\": it is no column name.").arg(column));
    QDateTime last = end;
    // An end at midnight means that whole day, so entries with a later time on it still count. An
    // end with its own time is kept.
    if (last.isValid() && last.time() == QTime(0, 0))
        last.setTime(QTime(23, 59, 59));
    // The values must stay in the order of the question marks.
    if (!shell::ReportParameters::isBlankStart(start))
        return {column + QStringLiteral(" BETWEEN ? AND ?"), {start, last}};
    return {column + QStringLiteral(" <= ?"), {last}};
}

} // namespace tavrell::reports
