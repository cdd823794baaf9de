/*
 * Rewrites dates, times and numbers typed as text into keys of one fixed form. The date and time
 * functions match the whole text against patterns joined from two shared pieces, then pass the
 * captured groups to readDate and readTime, which refuse values outside the calendar or the clock.
 * Numbers have their commas checked first and then go through DecimalNumber.
 */
#include "vornick/OldUserFieldValues.h"

#include "foundation/DecimalNumber.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace tavrell::vornick {

namespace {

/// The digits of the sortable number form (ToSortKey's).
constexpr int WholeDigits = 20;
constexpr int Decimals = 12;

// Groups 1 to 3 are year, month and day of the year-first form, 4 to 6 are month, day and year of
// the other. All six numbers are taken whichever form matches, so a TimePart placed after this
// starts at group 7; another capturing group here would shift that.
const QString DatePart = QStringLiteral("(?:(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})|(\\d{1,2})[/-](\\d{1,2})[/-](\\d{2}|\\d{4}))");
const QString TimePart = QStringLiteral("(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?");

std::optional<QDate> readDate(const QRegularExpressionMatch& m)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (!m.captured(1).isEmpty()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        month = m.captured(4).toInt();
        day = m.captured(5).toInt();
        // The window goes by the count of digits: "29" gives 2029 and "30" gives 1930, but "0030"
        // stays the year 30.
        year = m.captured(6).toInt();
        // The old engine's window for two-digit years.
        if (m.captured(6).size() == 2)
            year += year < 30 ? 2000 : 1900;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> readTime(const QRegularExpressionMatch& m, int first)
{
    int hour = m.captured(first).toInt();
    const int minute = m.captured(first + 1).toInt();
    const int second = m.captured(first + 2).isEmpty() ? 0 : m.captured(first + 2).toInt();
    const QString half = m.captured(first + 3).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the half day is added: 12:30 AM becomes 00:30,
        // 12:30 PM stays 12:30 and 3:00 PM becomes 15:00.
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

std::optional<QString> oldDateSortKey(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*") + DatePart + QStringLiteral("(?:\\s+") + TimePart
                                         + QStringLiteral(")?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The time does not reach the key but must still be a real one: "3/4/2001 25:00" is refused as
    // a whole.
    if (!m.captured(7).isEmpty() && !readTime(m, 7))
        return std::nullopt;
    const std::optional<QDate> date = readDate(m);
    if (!date)
        return std::nullopt;
    return date->toString(QStringLiteral("yyyy/MM/dd"));
}

std::optional<QString> oldTimeSortKey(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(?:") + DatePart + QStringLiteral("\\s+)?") + TimePart
                                         + QStringLiteral("\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Group 1 or 4 is filled only when a date stands before the time; that date is checked and
    // then dropped.
    if ((!m.captured(1).isEmpty() || !m.captured(4).isEmpty()) && !readDate(m))
        return std::nullopt;
    const std::optional<QTime> time = readTime(m, 7);
    if (!time)
        return std::nullopt;
    return time->toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> oldNumberSortKey(const QString& text)
{
    // Commas only group thousands: "1,5" is a decimal comma of another
    // machine, not fifteen, and is left for the user to look at.
    static const QRegularExpression digits(QStringLiteral("[\\d,]+"));
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})*$"));
    if (text.contains(u',')) {
        // In "$1,234.50" the first run is "1,234", which passes; the sign, the currency mark and
        // the decimals are left to the parse below.
        const QRegularExpressionMatch run = digits.match(text);
        if (!run.hasMatch() || !grouped.match(run.captured(0)).hasMatch())
            return std::nullopt;
    }
    // The C locale: a point for decimals and commas grouping, as the old
    // program wrote them.
    const std::optional<DecimalNumber> number = DecimalNumber::parse(text, QLocale::c());
    if (!number)
        return std::nullopt;
    const QString key = number->toFixed(Decimals, WholeDigits);
    // A number too large for the form is no value the field can keep.
    const qsizetype point = key.indexOf(u'.');
    // The index of the point counts the characters before it. With a minus and 20 whole digits it
    // is 21, less 1 for the sign, which just fits; one digit more is refused.
    if (point - (key.startsWith(u'-') ? 1 : 0) > WholeDigits)
        return std::nullopt;
    return key;
}

} // namespace tavrell::vornick
