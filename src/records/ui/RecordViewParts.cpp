/*
 * Builds the window caption, toolbar buttons and menu entries that record views share. A command
 * travels as a text key: a button keeps it in its action's data, and a menu entry hands it to
 * `SetMenuItem`. Toolbar and menu use the same keys for the commands they share, so a key changed
 * in one must change in the other.
 */
#include "records/ui/RecordViewParts.h"

#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>

namespace tavrell::records {

void setHostCaption(QWidget* view, const QString& text)
{
    // Climbs from the parent, since the view may sit several widgets deep; a view outside any
    // `QMdiSubWindow` changes nothing.
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            return;
        }
}

QAction* addViewButton(QToolBar* tb, const char* key, const char* text, const char* tip)
{
    QAction* a = tb->addAction(QString::fromLatin1(text));
    a->setData(QString::fromLatin1(key));
    a->setToolTip(QString::fromLatin1(tip));
    return a;
}

ScrollButtons addRecordButtons(QToolBar* tb, const QString& noun)
{
    ScrollButtons buttons;
    tb->addSeparator();
    // The tip is replaced at once because `addViewButton` takes Latin-1 literals, while `noun` is
    // a `QString`.
    addViewButton(tb, "Find", "Find", "Find")->setToolTip(QStringLiteral("Find ") + noun);
    buttons.back = addViewButton(tb, "Prev", "Back", "Back");
    buttons.forward = addViewButton(tb, "Next", "Forward", "Forward");
    tb->addSeparator();
    addViewButton(tb, "New", "New", "New")->setToolTip(QStringLiteral("Create New ") + noun);
    addViewButton(tb, "Save", "Save", "Save")->setToolTip(QStringLiteral("Save ") + noun);
    tb->addSeparator();
    return buttons;
}

void fillRecordMenu(shell::ActionMenus& menus, const QString& title)
{
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(title);
        menus.mnActions1->menuAction()->setVisible(true);
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QString());
        menus.mnActions2->menuAction()->setVisible(false);
    }
    // Slots 8 to 12 are left as they were. Slots past the end of `mnMenu` are skipped: with 10
    // entries, 13 and 14 are not set.
    const struct { int slot; const char* caption; const char* key; } items[] = {
        {0, "&New", "New"}, {1, "&Save", "Save"}, {2, "&Find...", "Find"}, {3, "&Delete", "Delete"},
        {4, "-", ""}, {5, "&Back", "Prev"}, {6, "&Forward", "Next"}, {7, "-", ""},
        {13, "-", ""}, {14, "Pr&operties...", "Properties"},
    };
    for (const auto& item : items)
        if (item.slot < menus.mnMenu.size())
            shell::SetMenuItem(menus.mnMenu, item.slot, QString::fromLatin1(item.caption), QString::fromLatin1(item.key));
}

} // namespace tavrell::records
