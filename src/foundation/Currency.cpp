#include "foundation/Currency.h"

#include "foundation/DecimalNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavrell {

namespace {

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A count of 10^-places units rounded to 10^-decimals, half away from zero,
// still counted in 10^-decimals: the product back in 10^-places units may
// not fit when the count is near the end of the range.
std::int64_t roundedCount(std::int64_t raw, int places, int decimals)
{
    const std::int64_t unit = pow10(places - std::max(decimals, 0));
    std::int64_t q = raw / unit;          // truncated towards zero
    const std::int64_t rest = raw % unit; // same sign as raw
    if ((rest < 0 ? -rest : rest) >= unit / 2) // unit is a power of ten above 1
        q += raw < 0 ? -1 : 1;
    return q;
}

// Rounds a count of 10^-places units to 10^-decimals, half away from zero.
// Throws AmountOutOfRange when the rounded value does not fit.
std::int64_t roundRaw(std::int64_t raw, int places, int decimals)
{
    if (decimals >= places)
        return raw;
    const std::int64_t unit = pow10(places - std::max(decimals, 0));
    std::int64_t r = 0;
    if (__builtin_mul_overflow(roundedCount(raw, places, decimals), unit, &r))
        throw AmountOutOfRange();
    return r;
}

// A double to a count of 10^-places units. Going through decimal text keeps
// 0.1 + 0.2 style noise out of the last place, which a plain multiply would
// round the wrong way.
std::int64_t rawFromDouble(double value, int places)
{
    if (!std::isfinite(value))
        return 0;
    // The value as written with two places more (so 0.14999999999 is
    // 0.15), read back: both conversions are the correctly rounded ones, as
    // a text would give them, without making a text. Valuing a month of an
    // office's lots makes hundreds of thousands of these.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places + 2);
    double written = 0;
    if (error != std::errc() || std::from_chars(text, end, written).ec != std::errc())
        written = QString::number(value, 'f', places + 2).toDouble();
    return roundedRaw(written * static_cast<long double>(pow10(places)));
}

// One reader of typed numbers for the whole program; amounts and prices are
// read in the C locale, since this is also how stored texts come back.
std::optional<std::int64_t> parseRaw(const QString& input, int places)
{
    const auto number = DecimalNumber::parse(input, QLocale::c());
    if (!number || number->rounded(places).compare(*number) != 0)
        return std::nullopt; // not a number, or more places than kept that are not zeros
    const QString fixed = number->abs().toFixed(places);
    const qsizetype point = fixed.indexOf(u'.');
    bool okWhole = false, okFrac = false;
    const qint64 whole = fixed.left(point).toLongLong(&okWhole);
    const qint64 frac = fixed.mid(point + 1).toLongLong(&okFrac);
    const std::int64_t scale = pow10(places);
    if (!okWhole || !okFrac || whole > (std::numeric_limits<std::int64_t>::max() - frac) / scale)
        return std::nullopt;
    const std::int64_t raw = whole * scale + frac;
    return number->isNegative() ? -raw : raw;
}

QString rawText(std::int64_t raw, int places, int decimals)
{
    decimals = std::clamp(decimals, 0, places);
    // Counted in 10^-decimals, so that the largest amounts print too.
    const std::int64_t r = decimals >= places ? raw : roundedCount(raw, places, decimals);
    const std::uint64_t scale = static_cast<std::uint64_t>(pow10(decimals));
    const bool negative = r < 0;
    const std::uint64_t a = negative ? static_cast<std::uint64_t>(-(r + 1)) + 1 : static_cast<std::uint64_t>(r);
    QString out = QString::number(a / scale);
    if (decimals > 0)
        out += u'.' + QString::number(a % scale).rightJustified(decimals, u'0');
    return negative ? u'-' + out : out;
}

QString grouped(const QString& plain)
{
    const qsizetype point = plain.indexOf(u'.');
    QString whole = point < 0 ? plain : plain.left(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return point < 0 ? whole : whole + plain.mid(point);
}

} // namespace

std::int64_t roundedRaw(long double value)
{
    // 2^63 is exact in a long double; NaN fails both comparisons.
    constexpr long double limit = 9223372036854775808.0L;
    const long double r = value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L);
    if (!(r >= -limit && r < limit))
        throw AmountOutOfRange();
    return static_cast<std::int64_t>(r);
}

std::int64_t narrowedRaw(WideInt value)
{
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
        throw AmountOutOfRange();
    return static_cast<std::int64_t>(value);
}

QString largestAmountText()
{
    // Rounded down to cents, so that the amount shown can be held.
    return grouped(rawText(Currency::largest().raw() - 7, 4, 2));
}

QString largestPriceText()
{
    return grouped(Price::largest().toString());
}

Currency Currency::fromDouble(double value)
{
    return fromRaw(rawFromDouble(value, 4));
}

std::optional<Currency> Currency::parse(const QString& input)
{
    const auto raw = parseRaw(input, 4);
    return raw ? std::optional<Currency>(fromRaw(*raw)) : std::nullopt;
}

Currency Currency::rounded(int decimals) const
{
    return fromRaw(roundRaw(m_raw, 4, decimals));
}

Currency Currency::roundedHalfEven(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const std::int64_t unit = pow10(4 - decimals);
    std::int64_t q = m_raw / unit;       // truncated towards zero
    const std::int64_t rest = m_raw % unit; // same sign as m_raw
    const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > unit || (twice == unit && q % 2 != 0))
        q += m_raw < 0 ? -1 : 1;
    std::int64_t r = 0;
    if (__builtin_mul_overflow(q, unit, &r))
        throw AmountOutOfRange();
    return fromRaw(r);
}

QString Currency::toString(int decimals) const
{
    return rawText(m_raw, 4, decimals);
}

Currency Currency::times(double factor) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(factor);
    return fromRaw(roundedRaw(v));
}

Price Price::fromDouble(double value)
{
    return fromRaw(rawFromDouble(value, Decimals));
}

std::optional<Price> Price::parse(const QString& input)
{
    const auto raw = parseRaw(input, Decimals);
    return raw ? std::optional<Price>(fromRaw(*raw)) : std::nullopt;
}

QString Price::toString(int decimals) const
{
    return rawText(m_raw, Decimals, decimals);
}

QString Price::toPlain() const
{
    QString text = toString(Decimals);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

Currency Price::toCurrency() const
{
    // Counted straight in ten-thousandths: the largest prices fit as amounts.
    return Currency::fromRaw(roundedCount(m_raw, Decimals, 4));
}

Currency Price::times(double quantity) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(quantity)
                        / static_cast<long double>(Scale / Currency::Scale);
    return Currency::fromRaw(roundedRaw(v));
}

} // namespace tavrell
