#pragma once

#include <cmath>
#include <cstdint>

namespace tavrell::trading {

/// A scaled amount rounded to whole units, halves away from zero, as stored
/// trade amounts are.
inline std::int64_t roundHalfAway(long double v)
{
    return static_cast<std::int64_t>(v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L));
}

} // namespace tavrell::trading
