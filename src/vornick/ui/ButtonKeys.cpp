/*
 * Turns Enter into a click on the focused button, through an event filter on the window.
 */
#include "vornick/ui/ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace tavrell::vornick {

namespace {

// Hears the Enter a focused button that is not auto-default passes on to its
// window.
class EnterPresses : public QObject {
public:
    explicit EnterPresses(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter and the
            // like pass through unchanged.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button
                && button->window() == m_window && button->isEnabled() && button->isVisible()) {
                button->click();
                // Ends the event here, so the window does not act on the same key as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

void enterPressesFocusedButton(QWidget* window)
{
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new EnterPresses(window));
}

} // namespace tavrell::vornick
