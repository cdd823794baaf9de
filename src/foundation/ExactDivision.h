#pragma once

#include "foundation/Currency.h"

#include <QtGlobal>

namespace tavrell {

// Quotients of exact amounts (raw Currency counts multiplied by rates and
// days in 128 bits), rounded once at the end rather than at every step.

/// `value / divisor`, rounded half away from zero; divisor > 0. Throws
/// AmountOutOfRange when the quotient does not fit in 64 bits.
inline qint64 divideHalfAway(WideInt value, WideInt divisor)
{
    const WideInt magnitude = value < 0 ? -value : value;
    WideInt q = magnitude / divisor;
    if (2 * (magnitude % divisor) >= divisor)
        ++q;
    return narrowedRaw(value < 0 ? -q : q);
}

/// `value / divisor`, rounded with an exact half going to the even quotient;
/// divisor > 0. Throws AmountOutOfRange when the quotient does not fit.
inline qint64 divideHalfEven(WideInt value, WideInt divisor)
{
    const WideInt magnitude = value < 0 ? -value : value;
    WideInt q = magnitude / divisor;
    const WideInt twice = 2 * (magnitude % divisor);
    if (twice > divisor || (twice == divisor && q % 2 != 0))
        ++q;
    return narrowedRaw(value < 0 ? -q : q);
}

} // namespace tavrell
