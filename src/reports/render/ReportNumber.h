#pragma once

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace tavrell::reports {

/// An exact number of a running report: summaries, grand totals and the
/// operands of math results. Kept as a count of hundred-millionths in 128
/// bits, so amounts (`Currency`, four decimals) and quantities of up to eight
/// decimals add without loss over any report.
class ReportNumber {
public:
    static constexpr int Decimals = 8;

    ReportNumber() = default;

    /// The value of a summed cell. An empty cell, a Null and the empty text
    /// count as 0, as SQL's SUM lets them; numbers, amounts and texts that
    /// read as numbers give their value (rounded to eight decimals); any other
    /// cell (a date, a text such as "n/a") gives nullopt.
    static std::optional<ReportNumber> fromCell(const QVariant& cell);
    /// A number as shown: the locale's form, currency symbols allowed; "" is 0.
    static std::optional<ReportNumber> fromText(const QString& text);
    static ReportNumber fromDouble(double value);

    bool isZero() const { return m_raw == 0; }
    double toDouble() const;
    /// The exact value, for `FormatFieldValue`.
    DecimalNumber toDecimal() const;
    QVariant toVariant() const { return QVariant::fromValue(toDecimal()); }
    /// Plain digits: "-12.5", "0".
    QString toPlain() const;

    ReportNumber& operator+=(const ReportNumber& other) { m_raw += other.m_raw; return *this; }
    ReportNumber& operator-=(const ReportNumber& other) { m_raw -= other.m_raw; return *this; }
    ReportNumber operator+(const ReportNumber& other) const { ReportNumber r = *this; return r += other; }
    ReportNumber operator-(const ReportNumber& other) const { ReportNumber r = *this; return r -= other; }
    /// Multiplies by a whole factor (the "* 100" of a percentage), exactly.
    ReportNumber times(int factor) const { ReportNumber r; r.m_raw = m_raw * factor; return r; }
    /// The product, rounded to eight decimals (half away from zero); no digit
    /// passes through binary floating point.
    ReportNumber operator*(const ReportNumber& other) const;
    /// The quotient rounded to eight decimals (half away from zero); nullopt
    /// for a zero divisor.
    std::optional<ReportNumber> dividedBy(const ReportNumber& divisor) const;
    bool operator==(const ReportNumber&) const = default;

private:
    static std::optional<ReportNumber> fromDecimal(const DecimalNumber& number);
    WideInt m_raw = 0;
};

} // namespace tavrell::reports
