#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavrell {

/// A number kept as its decimal digits, so that reading, rounding and
/// showing it never passes through binary floating point.
///
/// Formatting by field type, sortable keys and the validated text box read
/// what the user typed (or what a column holds) with `parse` or
/// `fromVariant` and print it with one of the `to...` forms. Rounding is
/// half away from zero.
class DecimalNumber {
public:
    DecimalNumber() = default;

    /// Reads the text the way users type numbers: blanks around it, a leading
    /// "+" or "-" (or a trailing "-"), parentheses for a negative, the currency
    /// symbol of `locale` or "$", the locale's group separators in the whole
    /// part, its decimal point and an exponent ("1e3"). nullopt for anything else.
    static std::optional<DecimalNumber> parse(const QString& text, const QLocale& locale = QLocale());
    /// Numbers, Currency and DecimalNumber exactly as they are held; texts through `parse`;
    /// nullopt for Null, dates, Booleans and texts that are not numbers.
    static std::optional<DecimalNumber> fromVariant(const QVariant& value, const QLocale& locale = QLocale());

    bool isZero() const { return m_int.isEmpty() && m_frac.isEmpty(); }
    bool isNegative() const { return m_negative && !isZero(); }

    DecimalNumber rounded(int decimals) const;
    DecimalNumber abs() const;
    /// The exact product, every digit kept: a price times a factor.
    DecimalNumber times(const DecimalNumber& other) const;

    /// Shortest plain form: "1234.5", "-0.25", "0"; no grouping.
    QString toPlain() const;
    /// Plain form with exactly `decimals` places and at least `intDigits`
    /// digits before the point (leading zeros); "-" in front of a negative.
    QString toFixed(int decimals, int intDigits = 1) const;
    /// The locale's number form: grouping, decimal point and negative sign.
    QString toLocaleString(int decimals, const QLocale& locale = QLocale()) const;
    /// The locale's currency form of the number with `decimals` places.
    QString toCurrencyString(int decimals, const QLocale& locale = QLocale()) const;

    double toDouble() const;
    int compare(const DecimalNumber& other) const;

private:
    bool m_negative = false;
    QString m_int;   // digits of the whole part, no leading zeros ("" for zero)
    QString m_frac;  // digits after the point, no trailing zeros
};

} // namespace tavrell

Q_DECLARE_METATYPE(tavrell::DecimalNumber)
