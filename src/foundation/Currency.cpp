#include "foundation/Currency.h"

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
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.startsWith(u'-')) {
        negative = !negative;
        text = text.mid(1).trimmed();
    } else if (text.startsWith(u'+')) {
        text = text.mid(1).trimmed();
    }
    if (text.startsWith(u'$'))
        text = text.mid(1).trimmed();
    if (text.startsWith(u'-') && !negative) {
        negative = true;
        text = text.mid(1);
    }
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool seenDigit = false;
    bool inFraction = false;
    for (QChar ch : text) {
        if (ch == u',' && !inFraction)
            continue;
        if (ch == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (!ch.isDigit())
            return std::nullopt;
        seenDigit = true;
        const int d = ch.digitValue();
        if (inFraction) {
            if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (d != 0) {
                return std::nullopt;
            }
        } else {
            if (whole > (std::numeric_limits<std::int64_t>::max() / Scale - d) / 10)
                return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    frac *= pow10(4 - fracDigits);
    const std::int64_t raw = whole * Scale + frac;
    return fromRaw(negative ? -raw : raw);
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
