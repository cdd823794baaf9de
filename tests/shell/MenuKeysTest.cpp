/*
 * Checks that a menu command's shortcut still fires while a text box that claims the same key has
 * the focus, and that the box keeps its own copy key. Two counters, raised by the menu actions,
 * show who got each key; they are never reset, so later checks build on earlier ones.
 */
#include "shell/ui/MenuKeys.h"

#include "support/WidgetFixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

/// A text box as X11's key bindings make it: it claims Ctrl+E (end of line)
/// before any shortcut sees the key.
class EndOfLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool event(QEvent* e) override
    {
        // Qt asks the focused widget first with this event; accepting it makes the key an ordinary
        // key press instead of a shortcut.
        if (e->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_E && key->modifiers() == Qt::ControlModifier) {
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
};

TEST(MenuKeys, AMenuKeyWorksInATextBoxWhichKeepsItsEditingKeys)
{
    QMainWindow main;
    auto* edit = new EndOfLineEdit(&main);
    main.setCentralWidget(edit);
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("&Product"));
    int saved = 0, copied = 0;
    QAction* save = menu->addAction(QStringLiteral("&Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QObject::connect(save, &QAction::triggered, [&] { ++saved; });
    QAction* copy = menu->addAction(QStringLiteral("&Copy record"));
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, [&] { ++copied; });
    shell::installMenuKeys(&main);
    // Qt matches a window's shortcuts only while that window is active, so the rest means nothing
    // without this.
    ASSERT_TRUE(test::showActive(&main));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Acme"));
    // Typing left the cursor at 4, already the end of the line, where a move by Ctrl+E would not
    // show.
    edit->setCursorPosition(0);

    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(saved, 1) << "Ctrl+E saves, as the menu says";
    EXPECT_EQ(edit->cursorPosition(), 0) << "and does not move the cursor";
    EXPECT_EQ(edit->text(), QStringLiteral("Acme"));

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied, 0) << "the text box keeps its copy key";

    // The count stays at 1 from the first Ctrl+E; a second save would make it 2.
    save->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(saved, 1) << "a disabled command takes no key";
}

} // namespace
