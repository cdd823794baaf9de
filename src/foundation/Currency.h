#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tavrell {

/// Thrown by the arithmetic of `Currency` and `Price` when a result lies
/// outside the range of its 64-bit count: the value is never wrapped or cut.
/// A dialog that turns typed values into amounts catches it and refuses the
/// entry in words (`largestAmountText`).
class AmountOutOfRange : public std::overflow_error {
public:
    AmountOutOfRange() : std::overflow_error("amount out of range") {}
};

/// A count of the smallest units rounded to a whole one, half away from zero.
/// Throws AmountOutOfRange when the result (or the value: not a number,
/// infinite) does not fit in 64 bits.
std::int64_t roundedRaw(long double value);

/// A 128-bit integer (GCC and Clang) for products of exact amounts, rates and
/// day counts, kept whole until their one rounding.
__extension__ typedef __int128 WideInt;

/// A wide product narrowed to a 64-bit count. Throws AmountOutOfRange when it
/// does not fit.
std::int64_t narrowedRaw(WideInt value);

/// An exact amount of money: a count of ten-thousandths in 64 bits.
///
/// Every amount the system keeps (prices, charges, balances) is a Currency.
/// Arithmetic never goes through floating point unless a caller asks for a
/// conversion, and conversions from double round half away from zero to the
/// fourth decimal. Rounding to fewer places is half away from zero too,
/// except where a caller asks for `roundedHalfEven`.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    /// Throws AmountOutOfRange beyond the largest amount.
    static constexpr Currency fromUnits(std::int64_t units) { return fromRaw(units) * Scale; }
    /// Rounds to the fourth decimal, half away from zero.
    static Currency fromDouble(double value);
    /// Reads "1234.5", "-0.0001", "1,234.56", "(12.00)" and "$5"; nullopt for anything else
    /// or for more than four decimals that are not zeros.
    static std::optional<Currency> parse(const QString& text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }
    /// Plain decimal text with `decimals` places (0 to 4), rounded half away from zero;
    /// no grouping, "-" for negatives.
    QString toString(int decimals = 4) const;
    /// Rounded to `decimals` places (0 to 4), half away from zero.
    Currency rounded(int decimals) const;
    /// Rounded to `decimals` places (0 to 4) with an exact half going to the
    /// even digit (0.125 to 0.12, 0.375 to 0.38), so that rounding many amounts
    /// does not drift upwards. Late interest and the amounts due of bills use
    /// it; everything else rounds with `rounded`.
    Currency roundedHalfEven(int decimals = 2) const;

    constexpr bool isZero() const { return m_raw == 0; }

    /// The largest amount an office can hold: 922,337,203,685,477.5807.
    static constexpr Currency largest() { return fromRaw(std::numeric_limits<std::int64_t>::max()); }

    // Sums, differences and products are checked: each throws
    // AmountOutOfRange when its result does not fit.
    constexpr Currency operator-() const { return fromRaw(checkedSub(0, m_raw)); }
    constexpr Currency operator+(Currency o) const { return fromRaw(checkedAdd(m_raw, o.m_raw)); }
    constexpr Currency operator-(Currency o) const { return fromRaw(checkedSub(m_raw, o.m_raw)); }
    constexpr Currency& operator+=(Currency o) { m_raw = checkedAdd(m_raw, o.m_raw); return *this; }
    constexpr Currency& operator-=(Currency o) { m_raw = checkedSub(m_raw, o.m_raw); return *this; }
    constexpr Currency operator*(std::int64_t n) const
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(m_raw, n, &r))
            throw AmountOutOfRange();
        return fromRaw(r);
    }
    /// Multiplies by a factor (a quantity, a rate) and rounds to four decimals.
    /// Throws AmountOutOfRange when the product does not fit.
    Currency times(double factor) const;

    constexpr auto operator<=>(const Currency&) const = default;

private:
    static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r))
            throw AmountOutOfRange();
        return r;
    }
    static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            throw AmountOutOfRange();
        return r;
    }

    std::int64_t m_raw = 0;
};

/// An exact price per unit: a count of hundred-millionths in 64 bits.
///
/// Unit, carry and adjusted prices are quoted to more places than money:
/// a bond's price per unit of par such as 0.98515625 needs eight. A price
/// times a quantity is an amount, rounded once to a Currency. Conversions
/// from double round half away from zero to the eighth decimal.
class Price {
public:
    static constexpr std::int64_t Scale = 100000000;
    static constexpr int Decimals = 8;

    constexpr Price() = default;
    static constexpr Price fromRaw(std::int64_t raw) { Price p; p.m_raw = raw; return p; }
    /// The largest price an office can hold: 92,233,720,368.54775807.
    static constexpr Price largest() { return fromRaw(std::numeric_limits<std::int64_t>::max()); }
    /// Throws AmountOutOfRange for an amount above the largest price.
    static constexpr Price fromCurrency(Currency amount)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(amount.raw(), Scale / Currency::Scale, &r))
            throw AmountOutOfRange();
        return fromRaw(r);
    }
    /// Rounds to the eighth decimal, half away from zero.
    static Price fromDouble(double value);
    /// Reads the forms `Currency::parse` reads with up to eight decimals; nullopt for anything
    /// else, for more than eight decimals that are not zeros, or for a price out of range.
    static std::optional<Price> parse(const QString& text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }
    /// Plain decimal text with `decimals` places (0 to 8), rounded half away from zero.
    QString toString(int decimals = Decimals) const;
    /// Shortest plain text that reads back as this price: "0.98515625", "12.5", "3".
    QString toPlain() const;
    /// Rounded to money's four decimals, half away from zero.
    Currency toCurrency() const;
    /// Multiplies by a quantity (or a factor) and rounds once to an amount.
    /// Throws AmountOutOfRange when the amount does not fit.
    Currency times(double quantity) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr Price operator-() const
    {
        if (m_raw == std::numeric_limits<std::int64_t>::min())
            throw AmountOutOfRange();
        return fromRaw(-m_raw);
    }
    constexpr auto operator<=>(const Price&) const = default;

private:
    std::int64_t m_raw = 0;
};

/// The largest amount an office can hold as a user reads it,
/// "922,337,203,685,477.58", for the messages that refuse a larger one.
QString largestAmountText();
/// The largest price, "92,233,720,368.54775807".
QString largestPriceText();

} // namespace tavrell

Q_DECLARE_METATYPE(tavrell::Currency)
Q_DECLARE_METATYPE(tavrell::Price)
