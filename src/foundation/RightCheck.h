#pragma once

#include <functional>

namespace tavrell {

/// Whether the user holds a right (`Session::Rights`, or a test's table).
using RightCheck = std::function<bool(int right)>;

} // namespace tavrell
