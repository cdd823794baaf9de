#include "foundation/DateText.h"

#include <QRegularExpression>

namespace tavrell {

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

QDateTime LocalDateTime(const QDate& day, const QTime& time)
{
    QDateTime moment(day, time);
    if (!moment.isValid() && day.isValid() && time == QTime(0, 0))
        return day.startOfDay();
    return moment;
}

QDateTime KeepSkippedMidnight(const QDateTime& moment)
{
    if (moment.isValid() || moment.timeSpec() != Qt::LocalTime || moment.time() != QTime(0, 0))
        return moment;
    const QDate day = moment.date();
    return day.isValid() ? day.startOfDay() : moment;
}

bool IsDayStart(const QDateTime& moment)
{
    if (!moment.isValid())
        return false;
    if (moment.time() == QTime(0, 0))
        return true;
    // A zone that skips a midnight skips an hour or so: later times of the
    // day need not be compared with its start (which costs a conversion).
    if (moment.timeSpec() != Qt::LocalTime || moment.time().hour() >= 3)
        return false;
    return moment == moment.date().startOfDay();
}

int ExpandTwoDigitYear(int year)
{
    if (year < 0 || year > 99)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

QString ShortDatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return pattern;
}

QString ShortDateOrder(const QLocale& locale)
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    bool quoted = false;
    for (QChar ch : pattern) {
        if (ch == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        QChar part;
        if (ch == u'd')
            part = u'D';
        else if (ch == u'M')
            part = u'M';
        else if (ch == u'y')
            part = u'Y';
        if (!part.isNull() && !order.contains(part))
            order += part;
    }
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

QString FormatShortDate(const QDate& date, const QLocale& locale)
{
    return date.isValid() ? locale.toString(date, ShortDatePattern(locale)) : QString();
}

QString FormatLongDate(const QDate& date, const QLocale& locale)
{
    return date.isValid() ? locale.toString(date, QLocale::LongFormat) : QString();
}

QString FormatShortTime(const QTime& time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    // Some locales' short form (the C locale's among them) carries seconds,
    // which no schedule or clock of the program means to show.
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(time, format);
}

QString FormatMediumTime(const QTime& time, const QLocale& locale)
{
    return time.isValid() ? locale.toString(time, QStringLiteral("hh:mm AP")) : QString();
}

namespace {

// A text as the locale writes it, read in plain digits: Arabic and Persian
// settings show dates and times in their own digits with direction marks
// between them ("١٨‏/١٢‏/٢٠٢٦"), which the readers below take as no number.
QString plainDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == 0x200E || c == 0x200F || c == 0x061C)
            continue;
        if (c >= 128 && ch.category() == QChar::Number_DecimalDigit)
            out += QChar(u'0' + ch.digitValue());
        else
            out += ch;
    }
    return out;
}

} // namespace

std::optional<QTime> ReadTimeText(const QString& input, const QLocale& locale)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2})(?::(\d{1,2}))?(?::(\d{1,2}))?\s*(?:(a|p)\.?(?:m\.?)?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = plainDigits(input).trimmed();
    // A locale whose designators are not "AM"/"PM" is read in its own words too.
    const QString am = locale.amText();
    const QString pm = locale.pmText();
    bool localAm = false;
    bool localPm = false;
    if (!am.isEmpty() && am.compare(QStringLiteral("AM"), Qt::CaseInsensitive) != 0
        && text.endsWith(am, Qt::CaseInsensitive)) {
        localAm = true;
        text.chop(am.size());
        text = text.trimmed();
    } else if (!pm.isEmpty() && pm.compare(QStringLiteral("PM"), Qt::CaseInsensitive) != 0
               && text.endsWith(pm, Qt::CaseInsensitive)) {
        localPm = true;
        text.chop(pm.size());
        text = text.trimmed();
    }
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString designator = m.captured(4).toLower();
    const bool isAm = localAm || designator == u"a";
    const bool isPm = localPm || designator == u"p";
    if (!m.hasCaptured(2) && !isAm && !isPm)
        return std::nullopt; // a bare number is not a time
    int hour = m.captured(1).toInt();
    const int minute = m.hasCaptured(2) ? m.captured(2).toInt() : 0;
    const int second = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    if (isAm || isPm) {
        if (hour > 12)
            return std::nullopt;
        if (hour == 12)
            hour = 0;
        if (isPm)
            hour += 12;
    }
    const QTime t(hour, minute, second);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

namespace {

std::optional<int> yearOf(const QString& digits)
{
    if (digits.size() <= 2)
        return ExpandTwoDigitYear(digits.toInt());
    if (digits.size() == 4)
        return digits.toInt();
    return std::nullopt;
}

std::optional<QDate> numericDate(const QString& a, const QString& b, const QString& c, const QLocale& locale)
{
    int y = 0;
    int m = 0;
    int d = 0;
    if (a.size() == 4) {
        if (c.isEmpty())
            return std::nullopt;
        y = a.toInt();
        m = b.toInt();
        d = c.toInt();
    } else {
        const QString order = ShortDateOrder(locale);
        if (a.size() > 2 || b.size() > 2)
            return std::nullopt;
        if (c.isEmpty()) {
            y = QDate::currentDate().year();
            const bool dayFirst = order.indexOf(u'D') < order.indexOf(u'M');
            m = (dayFirst ? b : a).toInt();
            d = (dayFirst ? a : b).toInt();
        } else {
            QString parts[3] = {a, b, c};
            for (int i = 0; i < 3; ++i) {
                const QChar which = order[i];
                if (which == u'Y') {
                    const auto year = yearOf(parts[i]);
                    if (!year)
                        return std::nullopt;
                    y = *year;
                } else if (parts[i].size() > 2) {
                    return std::nullopt;
                } else if (which == u'M') {
                    m = parts[i].toInt();
                } else {
                    d = parts[i].toInt();
                }
            }
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid() || y < 100)
        return std::nullopt;
    return date;
}

// The locale's short date where it is more than numbers between one kind of
// separator ("yyyy. MM. dd." of Hungarian and Korean, "d.MM.yyyy 'г'." of
// Bulgarian): the numeric reading does not take it, and the date shown in a
// field has to read back when the field is checked. Empty otherwise, so a
// numeric typing error is never read by the locale's more lenient parser.
QString wordyShortPattern(const QLocale& locale)
{
    const QString pattern = ShortDatePattern(locale);
    // Day, month and year between two separators is the numeric reading's;
    // anything more (a blank, a word, the dot Serbian puts after the year) is not.
    static const QRegularExpression numeric(QStringLiteral(R"(^[dMy]+[/\-.][dMy]+[/\-.][dMy]+$)"));
    return numeric.match(pattern).hasMatch() ? QString() : pattern;
}

std::optional<QDate> namedDate(const QString& text, const QLocale& locale)
{
    const QString wordy = wordyShortPattern(locale);
    // A date field reads what was typed with each "." made a "-" (12.31.05
    // is 12-31-05): so is the shown "2026. 12. 21." read back.
    const QString dashed = wordy.contains(u'.') ? QString(wordy).replace(u'.', u'-') : QString();
    const QString forms[] = {
        wordy,
        dashed,
        locale.dateFormat(QLocale::LongFormat),
        QStringLiteral("dddd, MMMM d, yyyy"),
        QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("MMMM d yyyy"),
        QStringLiteral("MMM d, yyyy"),
        QStringLiteral("MMM d yyyy"),
        QStringLiteral("d MMMM yyyy"),
        QStringLiteral("d MMM yyyy"),
        QStringLiteral("d-MMM-yyyy"),
        QStringLiteral("d-MMM-yy"),
        // The same with the year's last two digits, as a date whose short
        // form names the month ("21 Dec 2026") is typed over: read like two
        // digits of a numeric date, where they emptied the field.
        QStringLiteral("MMMM d, yy"),
        QStringLiteral("MMMM d yy"),
        QStringLiteral("MMM d, yy"),
        QStringLiteral("MMM d yy"),
        QStringLiteral("d MMMM yy"),
        QStringLiteral("d MMM yy"),
    };
    // Two digits of a year take the century window of a numeric date before
    // the text is read: Qt takes them for 19yy, where "29 Feb 00" is no day.
    static const QRegularExpression twoDigitYear(QStringLiteral(R"((?<!\d)(\d{2})$)"));
    const QRegularExpressionMatch year = twoDigitYear.match(text);
    const QString fullYear = year.hasMatch()
        ? text.left(year.capturedStart(1)) + QString::number(ExpandTwoDigitYear(year.captured(1).toInt()))
        : QString();
    for (const QString& form : forms) {
        if (form.isEmpty())
            continue;
        QString subject = text;
        QString pattern = form;
        if (form.contains(QStringLiteral("yy")) && !form.contains(QStringLiteral("yyyy"))) {
            if (!year.hasMatch())
                continue;
            subject = fullYear;
            pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        }
        QDate d = locale.toDate(subject, pattern);
        if (!d.isValid())
            d = QLocale::c().toDate(subject, pattern);
        if (d.isValid())
            return d.year() < 100 ? std::nullopt : std::optional(d);
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> ReadDateTimeText(const QString& input, const QLocale& locale)
{
    const QString text = plainDigits(input).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const auto t = ReadTimeText(text, locale))
        return QDateTime(ZeroDate(), *t);

    static const QRegularExpression numeric(
        QStringLiteral(R"(^(\d{1,4})[/\-.](\d{1,2})(?:[/\-.](\d{1,4}))?(?:(?:\s+|T)(.+))?$)"));
    const QRegularExpressionMatch m = numeric.match(text);
    if (m.hasMatch()) {
        const auto date = numericDate(m.captured(1), m.captured(2), m.captured(3), locale);
        std::optional<QTime> time = QTime(0, 0);
        if (date && m.hasCaptured(4)) {
            QString rest = m.captured(4);
            // ISO texts may carry fractions of a second or a zone; the day and
            // clock time are what a user means.
            static const QRegularExpression isoTail(QStringLiteral(R"(^(\d{2}:\d{2}(?::\d{2})?)(?:\.\d+)?(?:Z|[+-]\d{2}:?\d{2})?$)"));
            const QRegularExpressionMatch iso = isoTail.match(rest);
            if (iso.hasMatch())
                rest = iso.captured(1);
            time = ReadTimeText(rest, locale);
        }
        if (date && time)
            return LocalDateTime(*date, *time);
        // What follows the numbers may be a word of the locale's own short
        // date ("18.12.2026 г."), which only that form reads.
        if (wordyShortPattern(locale).isEmpty())
            return std::nullopt;
    }
    if (const auto d = namedDate(text, locale))
        return LocalDateTime(*d, QTime(0, 0));
    // A date whose month is named, then a clock time: how a date and time
    // reads back where the short date names the month (the C locale) or holds
    // blanks or words (Hungarian, Bulgarian); the time with the locale's own
    // designators of the morning and afternoon, which the time reader takes.
    static const QRegularExpression namedThenTime(
        QStringLiteral(R"(^(.+?)\s+(\d{1,2}:\d{2}.*)$)"));
    if (const QRegularExpressionMatch m = namedThenTime.match(text); m.hasMatch())
        if (const auto d = namedDate(m.captured(1), locale))
            if (const auto t = ReadTimeText(m.captured(2), locale))
                return LocalDateTime(*d, *t);
    return std::nullopt;
}

std::optional<QDateTime> ReadDateTime(const QVariant& value, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return LocalDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: {
        const QDateTime dt = KeepSkippedMidnight(value.toDateTime());
        if (!dt.isValid())
            return std::nullopt;
        return dt;
    }
    case QMetaType::QTime:
        return QDateTime(ZeroDate(), value.toTime());
    case QMetaType::QString:
        return ReadDateTimeText(value.toString(), locale);
    default:
        return std::nullopt;
    }
}

} // namespace tavrell
