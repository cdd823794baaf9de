#pragma once

#include "foundation/Currency.h"

#include <cstdint>

namespace tavrell::trading {

/// A scaled amount rounded to whole units, halves away from zero, as stored
/// trade amounts are. Throws AmountOutOfRange when it does not fit in the
/// 64-bit count of an amount or a price.
inline std::int64_t roundHalfAway(long double v)
{
    return roundedRaw(v);
}

} // namespace tavrell::trading
