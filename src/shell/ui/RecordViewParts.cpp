#include "shell/ui/RecordViewParts.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>

namespace tavrell::shell {

void RunButtonCommand(bool& busy, const std::function<void()>& command)
{
    if (busy)
        return;
    busy = true;
    try {
        command();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
    busy = false;
}

void SetRecordViewMenu(ActionMenus& menus, const QString& title)
{
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(title);
        menus.mnActions1->menuAction()->setVisible(true);
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QString());
        menus.mnActions2->menuAction()->setVisible(false);
    }
    const struct { int slot; const char* caption; const char* key; } items[] = {
        {0, "&New", "New"}, {1, "&Save", "Save"}, {2, "&Find...", "Find"}, {3, "&Delete", "Delete"},
        {4, "-", ""}, {5, "&Back", "Prev"}, {6, "&Forward", "Next"}, {7, "-", ""},
        {13, "-", ""}, {14, "Pr&operties...", "Properties"},
    };
    for (const auto& item : items)
        if (item.slot < menus.mnMenu.size())
            SetMenuItem(menus.mnMenu, item.slot, QString::fromLatin1(item.caption), QString::fromLatin1(item.key));
}

void AddRecordViewButtons(QToolBar* tb, const QString& record, bool canGoBack, bool canGoForward)
{
    if (!tb)
        return;
    const auto add = [tb](const char* key, const char* text, const QString& tip) {
        QAction* a = tb->addAction(QString::fromLatin1(text));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(tip);
        return a;
    };
    tb->addSeparator();
    add("Find", "Find", QStringLiteral("Find ") + record);
    add("Prev", "Back", QStringLiteral("Back"))->setEnabled(canGoBack);
    add("Next", "Forward", QStringLiteral("Forward"))->setEnabled(canGoForward);
    tb->addSeparator();
    add("New", "New", QStringLiteral("Create New ") + record);
    add("Save", "Save", QStringLiteral("Save ") + record);
    tb->addSeparator();
}

void RecordHistory::add(int id, const QString& name)
{
    while (entries.size() > position + 1)
        entries.removeLast();
    entries.append({id, name});
    position = int(entries.size()) - 1;
}

void RecordHistory::clear()
{
    entries.clear();
    position = -1;
}

int RecordHistory::step(int direction) const
{
    const int at = position + direction;
    return at >= 0 && at < entries.size() ? entries[at].first : 0;
}

void RecordHistory::moveTo(int id)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].first == id)
            position = i;
}

void SetViewCaption(QWidget* view, const QString& text)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            return;
        }
}

} // namespace tavrell::shell
