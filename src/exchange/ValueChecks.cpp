#include "exchange/ValueChecks.h"

#include "foundation/StorableText.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tavrell::exchange {

QString RecordWarnings::statusLine(int number, std::initializer_list<QStringView> done) const
{
    // One block for the line, made to its size: a file has a line per record.
    char digitsOf[12];
    const QLatin1StringView digits(digitsOf, std::to_chars(std::begin(digitsOf), std::end(digitsOf), number).ptr);
    qsizetype size = digits.size() + 3 + text.size();
    for (const QStringView part : done)
        size += part.size();
    QString line;
    line.reserve(size);
    line.append(digits).append(QLatin1String(".  "));
    for (const QStringView part : done)
        line.append(part);
    line.append(text);
    return clean ? line : std::move(line).toUpper();
}

ValueChecks::ValueChecks(QLocale locale)
    : m_locale(std::move(locale))
{
    m_dateFormats = {m_locale.dateFormat(QLocale::ShortFormat), m_locale.dateFormat(QLocale::LongFormat),
                     QStringLiteral("yyyy-MM-dd")};
    // A short format with a two-digit year also takes four digits, as users type them.
    QString fourDigit = m_locale.dateFormat(QLocale::ShortFormat);
    if (!fourDigit.contains(QStringLiteral("yyyy")))
        m_dateFormats.append(fourDigit.replace(QStringLiteral("yy"), QStringLiteral("yyyy")));
    m_timeFormats = {m_locale.timeFormat(QLocale::ShortFormat), m_locale.timeFormat(QLocale::LongFormat),
                     QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"), QStringLiteral("h:mm AP"), QStringLiteral("h:mm:ss AP")};
    for (const QString& f : m_dateFormats)
        for (const QString& t : m_timeFormats)
            m_dateTimeFormats.append(f + u' ' + t);
}

QDateTime ValueChecks::parseRegional(const QString& raw) const
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    // Digits alone are no regional date or time (every such form has a
    // separator): the eight-digit form reads them, and trying every format
    // first would cost an import of many dates most of its time.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return {};
    for (const QString& f : m_dateFormats) {
        QDate d = m_locale.toDate(text, f);
        if (!d.isValid())
            d = QDate::fromString(text, f);
        // Two-digit years read as the regional settings' window: 30..99 in
        // the 1900s, 00..29 in the 2000s.
        if (d.isValid() && !f.contains(QStringLiteral("yyyy")) && d.year() < 1930)
            d = d.addYears(100);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // A date with a time of day has a blank between them.
    if (text.contains(u' ')) {
        for (const QString& both : m_dateTimeFormats) {
            QDateTime dt = m_locale.toDateTime(text, both);
            if (!dt.isValid())
                dt = QDateTime::fromString(text, both);
            if (dt.isValid())
                return dt;
        }
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    for (const QString& t : m_timeFormats) {
        QTime tm = m_locale.toTime(text, t);
        if (!tm.isValid())
            tm = QTime::fromString(text, t);
        if (tm.isValid())
            return QDateTime(QDate(1899, 12, 30), tm);   // a bare time of day, as date-time values hold it
    }
    return {};
}

QDate ValueChecks::eightDigits(const QString& text) const
{
    if (text.size() < 8)
        return {};
    for (int i = 0; i < 8; ++i)
        if (!text[i].isDigit())
            return {};
    if (text.size() > 8 && !isNumber(text))
        return {};
    const QStringView digits(text);
    // Digits of ASCII (all a file of dates holds) read as they stand; any
    // other digits as the text's own conversion reads them.
    const auto number = [&](qsizetype at, qsizetype count) {
        int n = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = digits[i].unicode();
            if (c < u'0' || c > u'9')
                return digits.mid(at, count).toInt();
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const int month = number(0, 2);
    const int day = number(2, 2);
    const int year = number(4, 4);
    if (year < 1000 || year > 5000)
        return {};
    // A real calendar date only: 30 February names no day.
    return QDate(year, month, day);
}

bool ValueChecks::IsDateOK(const QString& text) const
{
    return parseRegional(text).isValid() || eightDigits(text.trimmed()).isValid();
}

QVariant ValueChecks::MakeVBDate(const QString& text) const
{
    const QDateTime dt = parseRegional(text);
    if (dt.isValid())
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    const QDate d = eightDigits(text.trimmed());
    return d.isValid() ? QVariant(d) : QVariant();
}

bool ValueChecks::isTimeOK(const QString& text) const
{
    return parseRegional(text).isValid();
}

bool ValueChecks::isNumber(const QString& raw) const
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    // Plain digits are a number under any settings: an import checks many,
    // and asking the locale costs more than the rest of the record.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return true;
    bool ok = false;
    m_locale.toDouble(text, &ok);
    if (!ok)
        QLocale::c().toDouble(text, &ok);
    return ok;
}

std::optional<DecimalNumber> ValueChecks::number(const QString& text) const
{
    if (const auto regional = DecimalNumber::parse(text, m_locale))
        return regional;
    return DecimalNumber::parse(text, QLocale::c());
}

std::optional<Currency> ValueChecks::amount(const QString& text) const
{
    const auto n = number(text);
    return n ? Currency::parse(n->toPlain()) : std::nullopt;
}

bool ValueChecks::cutToSize(QString& value, int size)
{
    return StorableText::cutToSize(value, size);
}

void ValueChecks::Validate(const FieldMapEntry& entry, QString& value, int columnSize, RecordWarnings& warnings) const
{
    const auto warn = [&](const char* what) {
        warnings.clean = false;
        warnings.text += QString::fromLatin1(what) + entry.label;
    };
    switch (entry.kind) {
    case FieldType::Text:
        if (cutToSize(value, columnSize))
            warn(" Warning: Truncated Field ");
        break;
    case FieldType::Date:
        if (!value.isEmpty() && !IsDateOK(value)) {
            value.clear();
            warn(" Warning: Invalid Date ");
        }
        break;
    case FieldType::Time:
        if (!value.isEmpty() && !isTimeOK(value)) {
            value.clear();
            warn(" Warning: Invalid Time ");
        }
        break;
    case FieldType::Number:
        if (!value.isEmpty() && !isNumber(value)) {
            value = QStringLiteral("0");
            warn(" Warning: Invalid Number ");
        }
        break;
    default: break;
    }
}

} // namespace tavrell::exchange
