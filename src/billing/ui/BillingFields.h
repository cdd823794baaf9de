#pragma once

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/TypedEntries.h"

#include <QString>
#include <QVariant>

namespace tavrell::billing {

// What the billing windows share about their fields.

/// An amount as the lists and the actual values show it: regional
/// currency, zero shown as an amount.
inline QString amountText(Currency amount)
{
    return FormatFieldValue(QVariant::fromValue(amount), FieldType::Currency, -1, true);
}

/// The amount typed into a money field of two decimals, as the field shows
/// it once left (half a cent away from zero), whether or not it was left;
/// a text that is no amount the office can hold is kept in `typed` under
/// `caption`. A typed 10.005 is 10.01, never a fraction of a cent.
inline Currency shownAmount(TypedEntries& typed, const QString& caption, const QString& text)
{
    const auto number = DecimalNumber::parse(text.trimmed());
    return typed.amount(caption, number ? number->rounded(2).toPlain() : text);
}

} // namespace tavrell::billing
