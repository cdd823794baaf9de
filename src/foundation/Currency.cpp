#include "foundation/Currency.h"

#include "foundation/DecimalNumber.h"

#include <algorithm>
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

} // namespace

Currency Currency::fromDouble(double value)
{
    // Going through the shortest decimal text keeps 0.1 + 0.2 style noise out of
    // the fourth decimal, which a plain multiply by 10000 would round the wrong way.
    if (!std::isfinite(value))
        return {};
    const QString text = QString::number(value, 'f', 6);
    const long double scaled = text.toDouble() * static_cast<long double>(Scale);
    return fromRaw(roundHalfAway(scaled));
}

std::optional<Currency> Currency::parse(const QString& input)
{
    // One reader of typed numbers for the whole program; amounts are read in
    // the C locale, since this is also how stored texts come back.
    const auto number = DecimalNumber::parse(input, QLocale::c());
    if (!number || number->rounded(4).compare(*number) != 0)
        return std::nullopt; // not a number, or more than four decimals that are not zeros
    const QString fixed = number->abs().toFixed(4);
    const qsizetype point = fixed.indexOf(u'.');
    bool okWhole = false, okFrac = false;
    const qint64 whole = fixed.left(point).toLongLong(&okWhole);
    const qint64 frac = fixed.mid(point + 1).toLongLong(&okFrac);
    if (!okWhole || !okFrac || whole > (std::numeric_limits<std::int64_t>::max() - frac) / Scale)
        return std::nullopt;
    const std::int64_t raw = whole * Scale + frac;
    return fromRaw(number->isNegative() ? -raw : raw);
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const std::int64_t unit = pow10(4 - decimals);
    const std::int64_t half = unit / 2;
    const std::int64_t q = (m_raw >= 0 ? m_raw + half : m_raw - half) / unit;
    return fromRaw(q * unit);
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
    decimals = std::clamp(decimals, 0, 4);
    const std::int64_t r = rounded(decimals).raw();
    const bool negative = r < 0;
    const std::uint64_t a = negative ? static_cast<std::uint64_t>(-(r + 1)) + 1 : static_cast<std::uint64_t>(r);
    QString out = QString::number(a / Scale);
    if (decimals > 0) {
        const std::uint64_t frac = (a % Scale) / static_cast<std::uint64_t>(pow10(4 - decimals));
        out += u'.' + QString::number(frac).rightJustified(decimals, u'0');
    }
    return negative ? u'-' + out : out;
}

Currency Currency::times(double factor) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(factor);
    return fromRaw(roundHalfAway(v));
}

} // namespace tavrell
