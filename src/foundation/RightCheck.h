#pragma once

#include "foundation/Rights.h"

#include <functional>

namespace tavrell {

/// Whether the user holds a right (`Session::Rights`, or a test's table).
using RightCheck = std::function<bool(Right right)>;

} // namespace tavrell
