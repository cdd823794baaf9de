#pragma once

#include "foundation/Rights.h"

#include <optional>

namespace tavrell::test {

/// The stored number of a right a rule answered, -1 for none: the tests'
/// tables of cases name rights by the numbers a level's string keeps.
inline int rightNumber(std::optional<Right> right)
{
    return right ? rightIndex(*right) : -1;
}

} // namespace tavrell::test
