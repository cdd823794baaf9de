#pragma once

#include "recordview/ui/frmLoadedList.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "recordview/ui/RecordCommands.h"
#include "shell/ui/ChildView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <initializer_list>

namespace tavrell::test {

/// The program's side of the shared record commands as the view tests hand
/// it: a list dialog answering with a set list, a membership dialog and a
/// report window that record what they were asked, and scripts by index.
struct RecordCommandFakes {
    struct ReportCall {
        int group = 0;
        qint32 reportId = 0;  ///< 0 for the report selection
        QStringList names;
        QList<int> ids;
    };

    int listToPick = 0;
    QString listNameToPick;
    QList<std::pair<int, QString>> membershipShown;
    QList<shell::AutoScript> scripts;
    /// Whether the program has a report window.
    bool reportWindow = false;
    QList<ReportCall> reportCalls;
    int reportMenuFills = 0;

    recordview::RecordCommandHooks hooks(DBase& db, ChangeStamps& stamps,
                                      std::function<QList<recordview::ListModeMember>(int listId)> members)
    {
        recordview::RecordCommandHooks h;
        h.pickList = [this](recordview::ListToLoad& list, QWidget*) {
            list.id = listToPick;
            list.name = listNameToPick;
            return listToPick != 0;
        };
        h.listMembers = [members = std::move(members)](const recordview::ListToLoad& list) { return members(list.id); };
        h.listMembership = [this](int id, const QString& name, QWidget*) { membershipShown.append({id, name}); };
        h.makeNavigator = [&db, &stamps](QWidget* owner) { return new recordview::frmLoadedList(db, stamps, owner); };
        h.autoScript = [this](int index) -> std::optional<shell::AutoScript> {
            if (index < 0 || index >= scripts.size())
                return std::nullopt;
            return scripts[index];
        };
        h.reportsAvailable = [this] { return reportWindow; };
        h.fillReportsMenu = [this](shell::ReportMenus& menus, int group) {
            ++reportMenuFills;
            menus.mnReports->menuAction()->setVisible(true);
            shell::SetMenuItem(menus.mnShowReports, 0, QStringLiteral("Report of group %1").arg(group),
                               QStringLiteral("12"));
            menus.separator->setVisible(true);
            menus.moreReports->setVisible(true);
        };
        h.runReport = [this](int group, qint32 reportId, const QStringList& names, const QList<int>& ids) {
            reportCalls.append({group, reportId, names, ids});
        };
        h.selectReports = [this](int group, const QStringList& names, const QList<int>& ids, QWidget*) {
            reportCalls.append({group, 0, names, ids});
        };
        return h;
    }

    /// A script of the given step codes, each step's instructions naming its code.
    static shell::AutoScript script(const QList<int>& codes)
    {
        shell::AutoScript s;
        s.id = 1;
        s.Title = QStringLiteral("Walk");
        for (int code : codes) {
            shell::AutoStep step;
            step.activity = code;
            step.InStruc = QStringLiteral("Step %1").arg(code);
            s.steps.append(step);
        }
        return s;
    }
};

/// The action of `bar` with command key `key`; null when it has none.
inline QAction* toolbarAction(const QList<QAction*>& actions, const char* key)
{
    for (QAction* a : actions)
        if (a->data().toString() == QLatin1String(key))
            return a;
    return nullptr;
}

/// The host's side of the view protocol, as a child window holds it: the
/// action menus with the slot shortcuts, the Reports menu and the toolbar.
struct CommandHost {
    explicit CommandHost(shell::ChildView& view)
    {
        menus = shell::ActionMenus::make(&host);
        menus.mnMenu[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        menus.mnMenu[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        menus.mnMenu[14]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        for (QAction* item : std::as_const(menus.mnMenu)) {
            host.addAction(item);
            QObject::connect(item, &QAction::triggered, &host, [&view, item] { view.tbClick(item->data().toString()); });
        }
        reportMenus = shell::ReportMenus::make(&host);
        // A button's click reaches the view as its key, as the main window sends it.
        QObject::connect(&toolbar, &QToolBar::actionTriggered, &host,
                         [&view](QAction* a) { view.tbClick(a->data().toString()); });
        // The items of the two sub-menus send their keys too.
        for (QAction* item : menus.mnSubMenu + menus.mnSubMenu2)
            QObject::connect(item, &QAction::triggered, &host, [&view, item] { view.tbClick(item->data().toString()); });
        toolbar.show();
        view.GoMenu(menus);
        view.GoReportsMenu(reportMenus);
        view.GoTB(&toolbar);
        // A drop-down item reaches the view with its index, key and tag.
        for (QAction* button : toolbar.actions())
            if (QMenu* menu = button->menu())
                QObject::connect(menu, &QMenu::triggered, &host, [&view, menu](QAction* item) {
                    view.tbButtonMenuClick(int(menu->actions().indexOf(item)), item->data().toString(),
                                           item->property("tag").toString());
                });
    }
    QAction* button(const char* key) const { return toolbarAction(toolbar.actions(), key); }
    void click(const char* key) { QTest::mouseClick(toolbar.widgetForAction(button(key)), Qt::LeftButton); }
    QAction* item(int slot) const { return menus.mnMenu[slot]; }

    QWidget host;
    QToolBar toolbar;
    shell::ActionMenus menus;
    shell::ReportMenus reportMenus;
};

/// Loads the list `listId` named `name` through the toolbar's "Load List"
/// and checks what list mode locks: Find, New, Load List and List
/// Membership, in the toolbar and the menu.
inline void loadListThroughToolbar(CommandHost& host, RecordCommandFakes& fakes, int listId, const QString& name)
{
    fakes.listToPick = listId;
    fakes.listNameToPick = name;
    host.click("LoadList");
    for (const char* key : {"Find", "New", "LoadList", "Lists"})
        EXPECT_FALSE(host.button(key)->isEnabled()) << key;
    for (int slot : {0, 1, 11, 12})
        EXPECT_FALSE(host.item(slot)->isEnabled()) << "slot " << slot;
}

/// A marketing list of type `listType` of user 5 with `members`; returns its id.
inline int insertList(DBase& db, const QString& name, int listType, const QList<int>& members)
{
    const int id = int(db.insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, ?, 5, ?, 0)",
        {name, listType, int(members.size())}));
    for (int m : members)
        db.Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {id, m});
    return id;
}

/// One item a view's action menu should show: its slot, caption and command key.
struct ExpectedMenuItem {
    int slot;
    const char* caption;
    const char* key;
};

/// Checks that each item is shown in its slot with its caption and key.
inline void expectMenuItems(const CommandHost& host, std::initializer_list<ExpectedMenuItem> items)
{
    for (const ExpectedMenuItem& it : items) {
        SCOPED_TRACE(it.caption);
        EXPECT_TRUE(host.item(it.slot)->isVisible());
        EXPECT_EQ(host.item(it.slot)->text(), QString::fromLatin1(it.caption));
        EXPECT_EQ(host.item(it.slot)->data().toString(), QString::fromLatin1(it.key));
    }
}

inline QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

inline QStringList menuTags(const QMenu* menu)
{
    QStringList tags;
    for (const QAction* a : menu->actions())
        tags << a->property("tag").toString();
    return tags;
}

} // namespace tavrell::test
