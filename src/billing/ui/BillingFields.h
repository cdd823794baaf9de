#pragma once

#include "foundation/Currency.h"
#include "foundation/FieldFormat.h"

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

} // namespace tavrell::billing
