#include "foundation/DecimalNumber.h"

#include "foundation/Currency.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace tavrell {

namespace {

// An exponent beyond this is not a number anyone typed; refusing it keeps a
// stray "1e999999" from building a text of a million digits.
constexpr int MaxExponent = 400;

QString stripLeadingZeros(const QString& digits)
{
    int i = 0;
    while (i < digits.size() && digits[i] == u'0')
        ++i;
    return digits.mid(i);
}

QString stripTrailingZeros(const QString& digits)
{
    int n = digits.size();
    while (n > 0 && digits[n - 1] == u'0')
        --n;
    return digits.left(n);
}

// The sizes of the locale's groups of digits, the last group's first:
// three and three in most regions, three and then twos in India
// ("12,34,567"), read off how the locale writes a long number.
std::pair<int, int> groupSizes(const QLocale& locale, const QString& separator)
{
    // Grids and reports format a value a cell: the locale's sizes once.
    thread_local QLocale known = QLocale::c();
    thread_local QString knownSeparator;
    thread_local std::pair<int, int> sizes{3, 3};
    if (locale == known && separator == knownSeparator)
        return sizes;
    const QStringList groups = locale.toString(1234567890LL).split(separator);
    sizes = {3, 3};
    if (groups.size() >= 3) {
        const int last = int(groups.at(groups.size() - 1).size());
        const int before = int(groups.at(groups.size() - 2).size());
        sizes = {last > 0 ? last : 3, before > 0 ? before : 3};
    }
    known = locale;
    knownSeparator = separator;
    return sizes;
}

QString grouped(const QString& digits, const QString& separator, const QLocale& locale)
{
    if (separator.isEmpty())
        return digits;
    const auto [last, before] = groupSizes(locale, separator);
    qsizetype end = digits.size();
    int size = last;
    QStringList parts;
    while (end > size) {
        parts.prepend(digits.mid(end - size, size));
        end -= size;
        size = before;
    }
    parts.prepend(digits.left(end));
    return parts.join(separator);
}

bool takePrefix(QString& text, const QString& prefix)
{
    if (prefix.isEmpty() || !text.startsWith(prefix))
        return false;
    text = text.mid(prefix.size()).trimmed();
    return true;
}

bool takeSuffix(QString& text, const QString& suffix)
{
    if (suffix.isEmpty() || !text.endsWith(suffix))
        return false;
    text.chop(suffix.size());
    text = text.trimmed();
    return true;
}

} // namespace

std::optional<DecimalNumber> DecimalNumber::parse(const QString& input, const QLocale& locale)
{
    // Persian and Arabic settings write direction marks around an amount and
    // in their signs and symbols ("\u200e(ریال 1٬234٫50)"): no part of it.
    const auto unmarked = [](QString t) { return t.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C)); };
    QString text = unmarked(input).trimmed();
    if (text.isEmpty())
        return std::nullopt;

    bool negative = false;
    // One sign at most, before or after the currency symbol, or trailing;
    // parentheses are that sign: "(-5)" is no amount, not a double negative.
    bool signed_ = false;
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        signed_ = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    const QString symbol = unmarked(locale.currencySymbol());
    const QString minus = unmarked(locale.negativeSign());
    auto takeSign = [&] {
        if (signed_)
            return;
        if (takePrefix(text, QStringLiteral("-")) || takePrefix(text, minus)) {
            negative = !negative;
            signed_ = true;
        } else if (takePrefix(text, QStringLiteral("+"))) {
            signed_ = true;
        }
    };
    takeSign();
    if (takePrefix(text, symbol) || takePrefix(text, QStringLiteral("$")))
        takeSign();
    else if (!takeSuffix(text, symbol))
        takeSuffix(text, QStringLiteral("$"));
    if (!signed_ && takeSuffix(text, QStringLiteral("-")))
        negative = !negative;
    if (text.isEmpty())
        return std::nullopt;

    const QString point = unmarked(locale.decimalPoint());
    QString group = unmarked(locale.groupSeparator());
    // Keyboards type a plain blank where a locale groups with a no-break space.
    const bool blankGroups = group == QStringLiteral("\u00a0") || group == QStringLiteral("\u202f");

    QString whole;
    QString frac;
    bool inFraction = false;
    bool seenDigit = false;
    int exponent = 0;
    // Digits since the last group separator (-1: none yet). A separator
    // stands between groups of thousands (of hundreds before them, as some
    // regions group): "250,75" is a decimal comma typed under settings with
    // a decimal point, not 25075.
    int groupDigits = -1;
    const auto groupEnds = [&](bool last) {
        return groupDigits < 0 || groupDigits == 3 || (!last && groupDigits == 2);
    };
    int i = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            seenDigit = true;
            (inFraction ? frac : whole) += ch;
            if (!inFraction && groupDigits >= 0)
                ++groupDigits;
        } else if (!inFraction && text.mid(i, point.size()) == point) {
            if (!groupEnds(true))
                return std::nullopt;
            inFraction = true;
            i += point.size() - 1;
        } else if (!inFraction && seenDigit && !group.isEmpty() && text.mid(i, group.size()) == group) {
            if (!groupEnds(false))
                return std::nullopt;
            groupDigits = 0;
            i += group.size() - 1;
        } else if (!inFraction && seenDigit && blankGroups && ch == u' ') {
            if (!groupEnds(false))
                return std::nullopt;
            groupDigits = 0;
            continue;
        } else if ((ch == u'e' || ch == u'E') && seenDigit) {
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit || (!inFraction && !groupEnds(true)))
        return std::nullopt;
    if (i < text.size()) {
        QString exp = text.mid(i + 1);
        if (exp.startsWith(u'+'))
            exp = exp.mid(1);
        bool ok = false;
        exponent = exp.toInt(&ok);
        if (!ok || exp.isEmpty() || !exp.back().isDigit() || std::abs(exponent) > MaxExponent)
            return std::nullopt;
    }
    if (exponent > 0) {
        const QString moved = frac.left(exponent).leftJustified(exponent, u'0');
        whole += moved;
        frac = frac.mid(exponent);
    } else if (exponent < 0) {
        const int n = -exponent;
        const QString padded = whole.rightJustified(n, u'0');
        frac = padded.right(n) + frac;
        whole = padded.left(padded.size() - n);
    }

    DecimalNumber d;
    d.m_negative = negative;
    d.m_int = stripLeadingZeros(whole);
    d.m_frac = stripTrailingZeros(frac);
    return d;
}

std::optional<DecimalNumber> DecimalNumber::fromVariant(const QVariant& value, const QLocale& locale)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Currency>())
        return parse(value.value<Currency>().toString(4), QLocale::c());
    if (value.metaType() == QMetaType::fromType<Price>())
        return parse(value.value<Price>().toString(), QLocale::c());
    if (value.metaType() == QMetaType::fromType<DecimalNumber>())
        return value.value<DecimalNumber>();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return parse(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest), QLocale::c());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return parse(value.toString(), QLocale::c());
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return std::nullopt;
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    // A stored text (a user field's sortable key) has a decimal point under
    // any settings: read as the settings write numbers first, then so.
    const QString text = value.toString();
    if (auto number = parse(text, locale))
        return number;
    return parse(text, QLocale::c());
}

DecimalNumber DecimalNumber::rounded(int decimals) const
{
    decimals = std::max(decimals, 0);
    if (m_frac.size() <= decimals)
        return *this;
    QString digits = m_int + m_frac.left(decimals);
    const bool up = m_frac[decimals] >= u'5';
    if (up) {
        int k = digits.size() - 1;
        while (k >= 0 && digits[k] == u'9') {
            digits[k] = u'0';
            --k;
        }
        if (k < 0)
            digits.prepend(u'1');
        else
            digits[k] = QChar(digits[k].unicode() + 1);
    }
    DecimalNumber d;
    d.m_negative = m_negative;
    d.m_int = stripLeadingZeros(digits.left(digits.size() - decimals));
    d.m_frac = stripTrailingZeros(digits.right(decimals));
    return d;
}

DecimalNumber DecimalNumber::abs() const
{
    DecimalNumber d = *this;
    d.m_negative = false;
    return d;
}

QString DecimalNumber::toPlain() const
{
    QString out = m_int.isEmpty() ? QStringLiteral("0") : m_int;
    if (!m_frac.isEmpty())
        out += u'.' + m_frac;
    return isNegative() ? u'-' + out : out;
}

QString DecimalNumber::toFixed(int decimals, int intDigits) const
{
    const DecimalNumber r = rounded(decimals);
    QString out = r.m_int.rightJustified(std::max(intDigits, 1), u'0');
    if (decimals > 0)
        out += u'.' + r.m_frac.leftJustified(decimals, u'0');
    return r.isNegative() ? u'-' + out : out;
}

QString DecimalNumber::toLocaleString(int decimals, const QLocale& locale) const
{
    const DecimalNumber r = rounded(decimals);
    const QString group = locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? QString()
                                                                                          : locale.groupSeparator();
    QString out = grouped(r.m_int.isEmpty() ? QStringLiteral("0") : r.m_int, group, locale);
    if (decimals > 0)
        out += locale.decimalPoint() + r.m_frac.leftJustified(decimals, u'0');
    return r.isNegative() ? locale.negativeSign() + out : out;
}

QString DecimalNumber::toCurrencyString(int decimals, const QLocale& locale) const
{
    const DecimalNumber r = rounded(decimals);
    // The locale's currency layout (symbol before or after, the form of a
    // negative) is taken from how it shows the amount 1, and the exact digits
    // are put where that 1 stands.
    const QString layout = locale.toCurrencyString(r.isNegative() ? -1.0 : 1.0, locale.currencySymbol(), 0);
    const QString one = locale.toString(1);
    const qsizetype at = layout.indexOf(one);
    const QString digits = r.abs().toLocaleString(decimals, locale);
    if (at < 0)
        return (r.isNegative() ? locale.negativeSign() : QString()) + locale.currencySymbol() + digits;
    return layout.left(at) + digits + layout.mid(at + one.size());
}

DecimalNumber DecimalNumber::times(const DecimalNumber& other) const
{
    // Long multiplication over the digits; the product has as many decimals as both factors together.
    const QString a = m_int + m_frac;
    const QString b = other.m_int + other.m_frac;
    const qsizetype decimals = m_frac.size() + other.m_frac.size();
    if (a.isEmpty() || b.isEmpty())
        return {};
    std::vector<int> digits(size_t(a.size() + b.size()), 0);
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            digits[size_t(i + j + 1)] += a.at(i).digitValue() * b.at(j).digitValue();
    for (size_t k = digits.size() - 1; k > 0; --k) {
        digits[k - 1] += digits[k] / 10;
        digits[k] %= 10;
    }
    QString text;
    text.reserve(qsizetype(digits.size()));
    for (int d : digits)
        text += QChar(u'0' + d);
    const qsizetype point = text.size() - decimals;
    DecimalNumber product;
    product.m_negative = m_negative != other.m_negative;
    product.m_int = stripLeadingZeros(text.left(point));
    product.m_frac = stripTrailingZeros(text.mid(point));
    return product;
}

double DecimalNumber::toDouble() const
{
    return toPlain().toDouble();
}

int DecimalNumber::compare(const DecimalNumber& other) const
{
    const bool na = isNegative();
    const bool nb = other.isNegative();
    if (na != nb)
        return na ? -1 : 1;
    int c = 0;
    if (m_int.size() != other.m_int.size()) {
        c = m_int.size() < other.m_int.size() ? -1 : 1;
    } else {
        c = QString::compare(m_int, other.m_int);
        if (c == 0) {
            const int n = std::max(m_frac.size(), other.m_frac.size());
            c = QString::compare(m_frac.leftJustified(n, u'0'), other.m_frac.leftJustified(n, u'0'));
        }
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return na ? -c : c;
}

} // namespace tavrell
