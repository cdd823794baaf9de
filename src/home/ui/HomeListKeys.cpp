#include "home/ui/HomeListKeys.h"

#include <QKeyEvent>

namespace tavrell::home {

namespace {

/// The modifiers held when Home or End went down: they act on release, and
/// a quick hand lets Shift go before the key.
Qt::KeyboardModifiers homeEndPressModifiers;

} // namespace

bool homeListKeyEvent(QEvent* event, const std::function<void()>& enter, const std::function<void()>& today,
                      const std::function<void(int key, Qt::KeyboardModifiers modifiers)>& released)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter opens the row; Home and End act when the key is released.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            enter();
            return true;
        }
        if (key->text() == QLatin1String("t") && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            today();
            return true;
        }
        if (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) {
            if (!key->isAutoRepeat())
                homeEndPressModifiers = key->modifiers();
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            break;
        const bool homeOrEnd = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        released(key->key(), homeOrEnd ? key->modifiers() | homeEndPressModifiers : key->modifiers());
        if (homeOrEnd)
            homeEndPressModifiers = {};
        break;
    }
    default: break;
    }
    return false;
}

} // namespace tavrell::home
