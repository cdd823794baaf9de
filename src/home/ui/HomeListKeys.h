#pragma once

#include <Qt>

#include <functional>

class QEvent;

namespace tavrell::home {

/// The keys the home page's two lists share: Enter runs `enter`, "t" runs
/// `today` (the today list rebuilt, from either list, rather than a jump to
/// a row that begins with it), Home and End act when released; a released
/// key goes to `released` with the modifiers held (for Home and End also
/// those held when it went down). True when the event is taken.
bool homeListKeyEvent(QEvent* event, const std::function<void()>& enter, const std::function<void()>& today,
                      const std::function<void(int key, Qt::KeyboardModifiers modifiers)>& released);

} // namespace tavrell::home
