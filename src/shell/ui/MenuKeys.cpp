/*
 * Gives the main window's menu commands precedence over its text boxes. Qt sends a
 * ShortcutOverride event before it tries shortcuts, and a text box that accepts it receives the
 * key itself. A filter on the application sees that event first and withholds it from the box when
 * the key does no editing and a menu command can take it.
 */
#include "shell/ui/MenuKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace tavrell::shell {

namespace {

bool isTextBox(const QObject* o)
{
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o)
        || qobject_cast<const QTextEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

bool isEditingKey(const QKeyEvent* key)
{
    // Typing (no Control or Alt) and the standard editing keys stay the text
    // box's; letters such as Ctrl+E (end of line on X11) go to the menus.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Copy,   QKeySequence::Cut,       QKeySequence::Paste,
        QKeySequence::Undo,   QKeySequence::Redo,      QKeySequence::SelectAll,
        QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::SelectNextWord};
    // Matching follows the platform's key bindings. Where Ctrl+C is Copy, it stays with the text
    // box even if a menu command has the same shortcut.
    for (QKeySequence::StandardKey k : editing)
        if (key->matches(k))
            return true;
    return false;
}

// Searches the menus recursively. A hidden entry takes its whole sub-menu out of the search, and a
// disabled command does not count, so its key still reaches the text box.
bool hasEnabledShortcut(const QList<QAction*>& actions, const QKeySequence& sequence)
{
    for (QAction* a : actions) {
        if (!a->isVisible())
            continue;
        if (QMenu* menu = a->menu()) {
            if (hasEnabledShortcut(menu->actions(), sequence))
                return true;
        } else if (a->isEnabled() && a->shortcuts().contains(sequence)) {
            return true;
        }
    }
    return false;
}

class MenuKeys : public QObject {
public:
    explicit MenuKeys(QMainWindow* main) : QObject(main), m_main(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !isTextBox(watched) || !m_main)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // The filter receives events of the whole application; text boxes in dialogs and other
        // top-level windows keep their keys.
        if (widget->window() != m_main)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEditingKey(key))
            return false;
        const QKeySequence sequence(key->keyCombination());
        // Left unaccepted, the override lets the menu's shortcut run.
        return hasEnabledShortcut(m_main->menuBar()->actions(), sequence);
    }

private:
    // Turns null once the window is destroyed, and the filter then lets every event through.
    QPointer<QMainWindow> m_main;
};

} // namespace

void installMenuKeys(QMainWindow* main)
{
    if (!qApp || !main)
        return;
    qApp->installEventFilter(new MenuKeys(main));
}

} // namespace tavrell::shell
