/*
 * Turns the text of dialog boxes into exact numbers and remembers the first entry that fails.
 * Amounts and prices share one template that parses, then checks the decimals, then the range;
 * quantities and rates become a double with only a range check. A refused entry returns 0 just as
 * an empty one does, so only the stored refusal tells the two apart.
 */
#include "foundation/TypedEntries.h"

#include "foundation/DecimalNumber.h"

#include <cmath>

namespace tavrell {

namespace {

QString quoted(const QString& field) { return u'"' + field + u'"'; }

QString notANumberText(const QString& field) { return quoted(field) + QStringLiteral(" must be a number."); }

QString decimalsText(const QString& field, int places)
{
    return quoted(field) + QStringLiteral(" takes at most %1 decimals.").arg(places);
}

QString priceTooLargeText(const QString& field)
{
    return quoted(field) + QStringLiteral(" is larger than the office can hold: the largest price is ")
           + largestPriceText() + u'.';
}

} // namespace

QString amountTooLargeText(const QString& field)
{
    return quoted(field) + QStringLiteral(" is larger than the office can hold: the largest amount is ")
        + largestAmountText() + u'.';
}

void TypedEntries::refuse(const QString& field, const QString& text)
{
    // The first refusal stays and nothing here resets it, so one object serves one reading of a
    // dialog.
    if (!m_refusal)
        m_refusal = TypedRefusal{field, text};
}

template <class Value>
Value TypedEntries::fixedPoint(const QString& field, const QString& typed, int places,
                               QString (*tooLargeText)(const QString&))
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const auto number = DecimalNumber::parse(text);
    if (!number) {
        refuse(field, notANumberText(field));
        return {};
    }
    // A value that differs from its own rounding has too many decimals: at 4 places 1.2345 passes,
    // while 1.23456 is refused rather than silently rounded.
    if (number->rounded(places).compare(*number) != 0) {
        refuse(field, decimalsText(field, places));
        return {};
    }
    const auto value = Value::parse(number->toPlain());
    if (!value) {
        refuse(field, tooLargeText(field));
        return {};
    }
    return *value;
}

Currency TypedEntries::amount(const QString& field, const QString& typed)
{
    return fixedPoint<Currency>(field, typed, 4, amountTooLargeText);
}

Price TypedEntries::price(const QString& field, const QString& typed)
{
    return fixedPoint<Price>(field, typed, Price::Decimals, priceTooLargeText);
}

double TypedEntries::number(const QString& field, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return 0;
    const auto number = DecimalNumber::parse(text);
    if (!number) {
        refuse(field, notANumberText(field));
        return 0;
    }
    const double value = number->toDouble();
    // NaN compares false with every limit, so it needs the finite test; the absolute value holds
    // negative entries to the same limit.
    if (!std::isfinite(value) || std::fabs(value) > Currency::largest().toDouble()) {
        refuse(field, quoted(field) + QStringLiteral(" is larger than the office can hold: the largest is ")
                          + largestAmountText() + u'.');
        return 0;
    }
    return value;
}

} // namespace tavrell
