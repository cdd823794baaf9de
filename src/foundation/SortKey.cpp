#include "foundation/SortKey.h"

#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace tavrell {

namespace {

constexpr int KeyWholeDigits = 20;
constexpr int KeyDecimals = 12;

bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

// month/day/year as typed with wildcards, rebuilt as year/month/day.
QString datePatternKey(const QString& text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() < 3)
        return text; // no key form without all three parts
    const QString month = parts[0];
    const QString day = parts[1];
    const QString year = parts.mid(2).join(u'/');
    auto twoDigits = [](const QString& part, bool* ok) {
        if (hasWildcards(part))
            return part;
        bool good = false;
        const int n = part.trimmed().toInt(&good);
        if (!good || n < 0) {
            *ok = false;
            return part;
        }
        return QString::number(n).rightJustified(2, u'0');
    };
    bool ok = true;
    const QString m = twoDigits(month, &ok);
    const QString d = twoDigits(day, &ok);
    QString y = year;
    if (!hasWildcards(year)) {
        // The year as the date 1/1/<year> would read it: two digits by the century window.
        const QString digits = year.trimmed();
        bool good = false;
        const int n = digits.toInt(&good);
        if (!good || n < 0 || (digits.size() != 4 && digits.size() > 2))
            return text;
        y = QString::number(ExpandTwoDigitYear(n)).rightJustified(4, u'0');
    }
    if (!ok)
        return text;
    return y + u'/' + m + u'/' + d;
}

// A key or a typed pattern in the key layout, year/month/day, back to month/day/year.
QString datePatternFromKey(const QString& key)
{
    const QStringList parts = key.split(u'/');
    if (parts.size() < 3)
        return key;
    return parts[1] + u'/' + parts.mid(2).join(u'/') + u'/' + parts[0];
}

// A date's key, "yyyy/MM/dd", written digit by digit: an import keys a
// date of every record, and the formatter reads its pattern each time.
QString dateKey(QDate date)
{
    // The year, month and day worked out of the day number at once, not
    // again for each.
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return date.toString(QStringLiteral("yyyy/MM/dd"));
    const auto digit = [](int n) { return char16_t(u'0' + n); };
    const char16_t key[] = {digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10), digit(year % 10), u'/',
                            digit(month / 10), digit(month % 10), u'/', digit(day / 10), digit(day % 10)};
    return QString(reinterpret_cast<const QChar*>(key), qsizetype(std::size(key)));
}

// Takes a trailing AM or PM designator (as ReadTimeText reads one) off `text`.
enum class Designator { None, Am, Pm };
Designator takeDesignator(QString& text, const QLocale& locale)
{
    static const QRegularExpression english(QStringLiteral(R"(\s*(a|p)\.?(m\.?)?$)"), QRegularExpression::CaseInsensitiveOption);
    for (const auto& [word, which] : {std::pair{locale.amText(), Designator::Am}, std::pair{locale.pmText(), Designator::Pm}})
        if (!word.isEmpty() && text.endsWith(word, Qt::CaseInsensitive)) {
            text.chop(word.size());
            text = text.trimmed();
            return which;
        }
    const QRegularExpressionMatch m = english.match(text);
    // A designator stands after the digits (or a wildcard) of the time.
    if (!m.hasMatch() || m.capturedStart() == 0)
        return Designator::None;
    const Designator which = m.captured(1).compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 ? Designator::Am : Designator::Pm;
    text.truncate(m.capturedStart());
    return which;
}

} // namespace

std::optional<QString> TimePatternKey(const QString& pattern, const QLocale& locale)
{
    QString text = pattern.trimmed();
    const Designator designator = takeDesignator(text, locale);
    QStringList parts = text.split(u':');
    if (parts.size() > 3)
        return designator == Designator::None ? std::optional(text) : std::nullopt;
    for (int i = 0; i < parts.size(); ++i) {
        QString& part = parts[i];
        part = part.trimmed();
        bool number = false;
        int n = hasWildcards(part) ? 0 : part.toInt(&number);
        if (i == 0 && designator != Designator::None) {
            // Which hours a wildcard names depends on the half of the day.
            if (!number || n > 12)
                return std::nullopt;
            n = n % 12 + (designator == Designator::Pm ? 12 : 0);
        }
        if (number && n >= 0)
            part = QString::number(n).rightJustified(2, u'0');
    }
    // The key carries seconds: hours and minutes typed without them mean any second.
    if (parts.size() < 3 && !parts.constLast().endsWith(u'*'))
        parts.append(QStringLiteral("*"));
    return parts.join(u':');
}

QString ToSortKey(const QVariant& value, FieldTypeCode type)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The forms an import gives most often, keyed without the round trip
    // through the regional text: a date, and plain digits as a number.
    if (type == FieldType::Date && value.typeId() == QMetaType::QDate)
        return dateKey(value.toDate());
    if ((type == FieldType::Number || type == FieldType::Currency) && value.typeId() == QMetaType::QString) {
        const QString digits = value.toString();
        if (!digits.isEmpty() && digits.size() <= KeyWholeDigits
            && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        {
            QString key(KeyWholeDigits + 1 + KeyDecimals, u'0');
            key[KeyWholeDigits] = u'.';
            std::copy(digits.cbegin(), digits.cend(), key.begin() + (KeyWholeDigits - digits.size()));
            return key;
        }
    }
    const QString text = VariantText(value);
    const bool wild = hasWildcards(text);
    switch (type) {
    case FieldType::Date: {
        if (wild)
            return datePatternKey(text);
        const auto dt = ReadDateTime(value);
        return dt ? dateKey(dt->date()) : text;
    }
    case FieldType::Time: {
        if (wild)
            return text;
        const auto dt = ReadDateTime(value);
        return dt ? dt->time().toString(QStringLiteral("HH:mm:ss")) : text;
    }
    case FieldType::Number:
    case FieldType::Currency: {
        if (wild)
            return text;
        const auto number = DecimalNumber::fromVariant(value);
        return number ? number->toFixed(KeyDecimals, KeyWholeDigits) : text;
    }
    default:
        return text;
    }
}

QVariant FromSortKey(const QVariant& key, FieldTypeCode type)
{
    if (!key.isValid() || key.isNull())
        return QString();
    const QString text = VariantText(key);
    switch (type) {
    case FieldType::Date: {
        if (hasWildcards(text))
            return datePatternFromKey(text);
        const auto dt = ReadDateTime(key);
        return dt ? FormatShortDate(dt->date()) : text;
    }
    case FieldType::Time: {
        if (hasWildcards(text))
            return text;
        const auto dt = ReadDateTime(key);
        return dt ? FormatMediumTime(dt->time()) : text;
    }
    case FieldType::Number:
    case FieldType::Currency:
    default:
        return key;
    }
}

bool CheckWildcardValue(QString& value, FieldTypeCode type)
{
    value.replace(u'*', u'1');
    value.replace(u'?', u'1');
    switch (type) {
    case FieldType::Date:
    case FieldType::Time:
        return ReadDateTimeText(value).has_value();
    case FieldType::Currency: {
        const auto number = DecimalNumber::parse(value);
        if (!number)
            return false;
        value = number->toPlain();
        return true;
    }
    case FieldType::Number:
        return DecimalNumber::parse(value).has_value();
    default:
        return false;
    }
}

} // namespace tavrell
