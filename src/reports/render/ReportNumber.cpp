/*
 * Turns cells, texts and doubles into a fixed-point count of hundred-millionths and calculates
 * with it in integers. Whole numbers and Currency values are scaled directly; what else reads as a
 * number goes through DecimalNumber and ends in fromDecimal. Products take the way back out
 * through toPlain and toDecimal, so toPlain must write digits that DecimalNumber reads in the C
 * locale.
 */
#include "reports/render/ReportNumber.h"

#include "foundation/Currency.h"

#include <QLocale>
#include <cmath>

namespace tavrell::reports {

namespace {
constexpr WideInt scale = 100000000;  // 10^Decimals
constexpr WideInt currencyFactor = scale / Currency::Scale;
} // namespace

std::optional<ReportNumber> ReportNumber::fromDecimal(const DecimalNumber& number)
{
    // The fixed form has eight decimals, so reading its digits and skipping the point gives the
    // scaled count: 12.5 becomes "12.50000000" and then 1250000000.
    const QString fixed = number.rounded(Decimals).toFixed(Decimals);
    WideInt raw = 0;
    bool negative = false;
    for (const QChar c : fixed) {
        if (c == u'-')
            negative = true;
        else if (c.isDigit())
            raw = raw * 10 + c.digitValue();
    }
    ReportNumber n;
    n.m_raw = negative ? -raw : raw;
    return n;
}

std::optional<ReportNumber> ReportNumber::fromCell(const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return ReportNumber{};
    ReportNumber n;
    switch (cell.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        n.m_raw = WideInt(cell.toLongLong()) * scale;
        return n;
    // Turned away here, before the general conversion below could read a number out of them.
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return std::nullopt;
    case QMetaType::QString:
        return fromText(cell.toString());
    default:
        break;
    }
    if (cell.metaType() == QMetaType::fromType<Currency>()) {
        n.m_raw = WideInt(cell.value<Currency>().raw()) * currencyFactor;
        return n;
    }
    if (const auto number = DecimalNumber::fromVariant(cell, QLocale::c()))
        return fromDecimal(*number);
    return std::nullopt;
}

std::optional<ReportNumber> ReportNumber::fromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ReportNumber{};
    // The default form goes first, since a comma or point can mean different things in the two;
    // the C form is tried only when that fails.
    if (const auto number = DecimalNumber::parse(trimmed))
        return fromDecimal(*number);
    if (const auto number = DecimalNumber::parse(trimmed, QLocale::c()))
        return fromDecimal(*number);
    return std::nullopt;
}

ReportNumber ReportNumber::fromDouble(double value)
{
    // Infinity and NaN have no digits to scale and count as 0.
    if (!std::isfinite(value))
        return {};
    return fromCell(QVariant(value)).value_or(ReportNumber{});
}

ReportNumber ReportNumber::operator*(const ReportNumber& other) const
{
    return fromDecimal(toDecimal().times(other.toDecimal())).value_or(ReportNumber{});
}

std::optional<ReportNumber> ReportNumber::dividedBy(const ReportNumber& divisor) const
{
    if (divisor.m_raw == 0)
        return std::nullopt;
    // Beyond 10^30 the scaled dividend leaves 128 bits; no report amount comes near it.
    constexpr WideInt limit = WideInt(1000000000000000LL) * WideInt(1000000000000000LL);
    if (m_raw >= limit || m_raw <= -limit)
        return fromDouble(toDouble() / divisor.toDouble());
    // Magnitudes are divided and the sign is put back afterwards, so a half rounds away from zero
    // on both sides. For 2 / 3 the remainder is 200000000 of 300000000; doubled it passes the
    // divisor, and 66666666 becomes 66666667.
    const bool negative = (m_raw < 0) != (divisor.m_raw < 0);
    const WideInt dividend = (m_raw < 0 ? -m_raw : m_raw) * scale;
    const WideInt by = divisor.m_raw < 0 ? -divisor.m_raw : divisor.m_raw;
    WideInt quotient = dividend / by;
    if ((dividend % by) * 2 >= by)
        ++quotient;
    ReportNumber n;
    n.m_raw = negative ? -quotient : quotient;
    return n;
}

double ReportNumber::toDouble() const
{
    return static_cast<double>(static_cast<long double>(m_raw) / static_cast<long double>(scale));
}

QString ReportNumber::toPlain() const
{
    WideInt magnitude = m_raw < 0 ? -m_raw : m_raw;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // Padded until a digit stands before the point: a count of 5 gives "000000005" and so
    // "0.00000005".
    while (digits.size() <= Decimals)
        digits.prepend(u'0');
    QString text = digits.left(digits.size() - Decimals) + u'.' + digits.right(Decimals);
    // The point stops this loop, so 100 keeps its own zeros.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return m_raw < 0 ? u'-' + text : text;
}

DecimalNumber ReportNumber::toDecimal() const
{
    return DecimalNumber::parse(toPlain(), QLocale::c()).value_or(DecimalNumber{});
}

} // namespace tavrell::reports
