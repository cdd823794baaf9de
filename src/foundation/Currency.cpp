#include "foundation/Currency.h"

#include "foundation/DecimalNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavrell {

namespace {

std::int64_t roundHalfAway(long double v)
{
    return static_cast<std::int64_t>(v < 0 ? v - 0.5L : v + 0.5L);
}

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Rounds a count of 10^-places units to 10^-decimals, half away from zero.
std::int64_t roundRaw(std::int64_t raw, int places, int decimals)
{
    if (decimals >= places)
        return raw;
    const std::int64_t unit = pow10(places - std::max(decimals, 0));
    const std::int64_t half = unit / 2;
    return (raw >= 0 ? raw + half : raw - half) / unit * unit;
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
    return roundHalfAway(written * static_cast<long double>(pow10(places)));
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
    const std::int64_t r = roundRaw(raw, places, decimals);
    const std::uint64_t scale = static_cast<std::uint64_t>(pow10(places));
    const bool negative = r < 0;
    const std::uint64_t a = negative ? static_cast<std::uint64_t>(-(r + 1)) + 1 : static_cast<std::uint64_t>(r);
    QString out = QString::number(a / scale);
    if (decimals > 0) {
        const std::uint64_t frac = (a % scale) / static_cast<std::uint64_t>(pow10(places - decimals));
        out += u'.' + QString::number(frac).rightJustified(decimals, u'0');
    }
    return negative ? u'-' + out : out;
}

} // namespace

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
    return fromRaw(q * unit);
}

QString Currency::toString(int decimals) const
{
    return rawText(m_raw, 4, decimals);
}

Currency Currency::times(double factor) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(factor);
    return fromRaw(roundHalfAway(v));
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
    constexpr std::int64_t ratio = Scale / Currency::Scale;
    return Currency::fromRaw(roundRaw(m_raw, Decimals, 4) / ratio);
}

Currency Price::times(double quantity) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(quantity)
                        / static_cast<long double>(Scale / Currency::Scale);
    return Currency::fromRaw(roundHalfAway(v));
}

} // namespace tavrell
