/*
 * Fills a view's toolbar and action menu with the same activity commands, so both send the same
 * `ActivityKeys` strings. Buttons are newly created, whereas menu items already exist in
 * `ActionMenus` and are only given a caption and key by position. Both functions return the
 * actions, which lets the view address them later. The cycle periods come from `CycleEntries` in
 * the drop-down as well as in the action menu, so the two keep the same order.
 */
#include "activities/ui/ActivityToolbar.h"

#include "activities/ActivityActions.h"
#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace tavrell::activities {

QMenu* makeCycleMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const CycleEntry& cycle : CycleEntries()) {
        QAction* entry = menu->addAction(QString::fromLatin1(cycle.buttonText));
        entry->setData(QString::fromLatin1(cycle.key));
        entry->setProperty("tag", QString::fromLatin1(cycle.key));
    }
    return menu;
}

ActivityButtons addActivityButtons(QToolBar& toolbar, const ActivityToolbarOptions& options)
{
    // The key is stored as the action's data, so a handler can tell the buttons apart without
    // relying on their text.
    const auto add = [&toolbar](const QString& key, const char* text, const QString& tip) {
        QAction* a = toolbar.addAction(QString::fromLatin1(text));
        a->setData(key);
        a->setToolTip(tip);
        return a;
    };
    ActivityButtons b;
    toolbar.addSeparator();
    b.add = add(ActivityKeys::New, "New", options.newTip);
    b.edit = add(ActivityKeys::Edit, "Edit", QStringLiteral("Edit"));
    b.complete = add(ActivityKeys::Completed, "Complete", QStringLiteral("Toggle Completion"));
    b.remove = add(ActivityKeys::Delete, "Delete", QStringLiteral("Delete"));
    toolbar.addSeparator();
    b.billTime = add(ActivityKeys::BillTime, "Bill Time", QStringLiteral("Bill Time..."));
    // The button is hidden rather than left out, so `b.billTime` is a valid pointer either way.
    b.billTime->setVisible(options.billTime);
    toolbar.addSeparator();
    b.cycle = add(ActivityKeys::CycleOneDay, "Cycle", QStringLiteral("Cycle Forward One Day"));
    // The action does not take ownership of the menu, which stays with the parent given to
    // `makeCycleMenu` and has to live as long as the button.
    b.cycle->setMenu(options.cycleMenu);
    // The button itself cycles by a day; its arrow opens the other periods.
    if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(b.cycle)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    toolbar.addSeparator();
    b.card = add(ActivityKeys::BusinessCard, "Card", QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    b.contact = add(ActivityKeys::GoToContact, "Contact", QStringLiteral("Go to Contact Associated with Commitment"));
    b.project = add(ActivityKeys::GoToProject, "Project",
                    QStringLiteral("Go to ") + options.projectTerm + QStringLiteral(" Associated with Commitment"));
    return b;
}

ActivityMenuItems setActivityMenuItems(const shell::ActionMenus& menus, const QString& projectTerm, bool billTime)
{
    // `value` returns null for an index past the end of the list, so a field of the result is null
    // when the menu has too few items; check before using one.
    const auto set = [](const QList<QAction*>& items, int index, const QString& caption, const QString& key) {
        shell::SetMenuItem(items, index, caption, key);
        return items.value(index);
    };
    const QList<QAction*>& m = menus.mnMenu;
    ActivityMenuItems items;
    set(m, 0, QStringLiteral("&New Commitment..."), ActivityKeys::New);
    items.edit = set(m, 1, QStringLiteral("&Edit..."), ActivityKeys::Edit);
    items.complete = set(m, 2, QStringLiteral("Comp&lete/Uncomplete"), ActivityKeys::Completed);
    items.remove = set(m, 3, QStringLiteral("&Delete"), ActivityKeys::Delete);
    items.changeToHistory = set(m, 4, QStringLiteral("Change to Histo&ry"), ActivityKeys::ChangeToHistory);
    // Without `billTime` the caption is empty but position 5 stays taken, so the items after it
    // keep their fixed indexes and the business card is still item 7.
    items.billTime = set(m, 5, billTime ? QStringLiteral("&Bill Time...") : QString(), ActivityKeys::BillTime);
    set(m, 6, QStringLiteral("-"), QString());
    items.card = set(m, 7, QStringLiteral("&View Contact's Business Card..."), ActivityKeys::BusinessCard);
    set(m, 8, QStringLiteral("&Go To"), QString());
    // Items 8 and 10 have empty keys because they run nothing themselves: the commands sit in
    // `mnSubMenu` for Go To and in `mnSubMenu2` for Cycle.
    items.goToContact = set(menus.mnSubMenu, 0, QStringLiteral("&Go To Contact"), ActivityKeys::GoToContact);
    items.goToProject = set(menus.mnSubMenu, 1, QStringLiteral("Go &To ") + projectTerm, ActivityKeys::GoToProject);
    set(m, 9, QStringLiteral("-"), QString());
    items.cycle = set(m, 10, QStringLiteral("&Cycle"), QString());
    // Periods fill the sub-menu from position 0 in table order, so the third entry lands at index
    // 2. Positions beyond the last entry are not touched here.
    int slot = 0;
    for (const CycleEntry& cycle : CycleEntries())
        set(menus.mnSubMenu2, slot++, QString::fromLatin1(cycle.menuText), QString::fromLatin1(cycle.key));
    items.attachment = set(m, 11, QStringLiteral("&Attachment"), ActivityKeys::Attachment);
    return items;
}

} // namespace tavrell::activities
