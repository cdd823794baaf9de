#pragma once

#include "foundation/AppMsgBox.h"

#include <QString>
#include <functional>

namespace tavrell::shell {

/// Runs `call` from a menu, a button or a window event: an error it throws
/// turns the wait cursor off and is shown with its own text, instead of
/// reaching the window system's event loop. False when it threw.
bool RunReported(const std::function<void()>& call, int style = vbExclamation, const QString& title = {});

} // namespace tavrell::shell
