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

} // namespace

QString amountTooLargeText(const QString& field)
{
    return quoted(field) + QStringLiteral(" is larger than the office can hold: the largest amount is ")
        + largestAmountText() + u'.';
}

void TypedEntries::refuse(const QString& field, const QString& text)
{
    if (!m_refusal)
        m_refusal = TypedRefusal{field, text};
}

Currency TypedEntries::amount(const QString& field, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const auto number = DecimalNumber::parse(text);
    if (!number) {
        refuse(field, notANumberText(field));
        return {};
    }
    if (number->rounded(4).compare(*number) != 0) {
        refuse(field, decimalsText(field, 4));
        return {};
    }
    const auto value = Currency::parse(number->toPlain());
    if (!value) {
        refuse(field, amountTooLargeText(field));
        return {};
    }
    return *value;
}

Price TypedEntries::price(const QString& field, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const auto number = DecimalNumber::parse(text);
    if (!number) {
        refuse(field, notANumberText(field));
        return {};
    }
    if (number->rounded(Price::Decimals).compare(*number) != 0) {
        refuse(field, decimalsText(field, Price::Decimals));
        return {};
    }
    const auto value = Price::parse(number->toPlain());
    if (!value) {
        refuse(field, quoted(field) + QStringLiteral(" is larger than the office can hold: the largest price is ")
                          + largestPriceText() + u'.');
        return {};
    }
    return *value;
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
    if (!std::isfinite(value) || std::fabs(value) > Currency::largest().toDouble()) {
        refuse(field, quoted(field) + QStringLiteral(" is larger than the office can hold: the largest is ")
                          + largestAmountText() + u'.');
        return 0;
    }
    return value;
}

} // namespace tavrell
