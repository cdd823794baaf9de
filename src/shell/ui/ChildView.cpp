/*
 * Builds a child window's action and Reports menus with every entry hidden, and fills single
 * entries later. The make methods create blank items first and then swap some for sub-menus in
 * place, so a list index keeps naming the same menu position. SetMenuItem relies on that when it
 * captions and shows an item by its index.
 */
#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMenu>

namespace tavrell::shell {

void SetMenuItem(const QList<QAction*>& items, int index, const QString& caption, const QString& key)
{
    // An index outside the list gives a null pointer here, so the call does nothing.
    QAction* item = items.value(index);
    if (!item)
        return;
    if (caption.isEmpty()) {
        item->setVisible(false);
        return;
    }
    item->setChecked(false);
    item->setEnabled(true);
    // "-" is a separator line, as in the menus' captions everywhere; a
    // separator keeps no text, which some styles would draw beside the line.
    const bool separator = caption == QLatin1String("-");
    // Set on every call, so that an item once used as a separator becomes a normal entry again
    // when it gets a caption.
    item->setSeparator(separator);
    item->setText(separator ? QString() : caption);
    item->setData(key);
    item->setVisible(true);
}

namespace {
QList<QAction*> addItems(QMenu* menu, int count)
{
    QList<QAction*> items;
    for (int i = 0; i < count; ++i) {
        QAction* item = menu->addAction(QString());
        item->setVisible(false);
        items << item;
    }
    return items;
}

// Turns item `index` into the entry of a sub-menu with `count` items.
QList<QAction*> addSubMenu(QMenu* menu, QList<QAction*>& items, int index, int count)
{
    auto* sub = new QMenu(menu);
    QAction* old = items[index];
    // The new entry goes in while the old item still marks the position; only then is the old one
    // removed and deleted.
    menu->insertAction(old, sub->menuAction());
    menu->removeAction(old);
    delete old;
    sub->menuAction()->setVisible(false);
    // Replaces the pointer that now dangles. The list keeps its length, so once item 8 is swapped,
    // index 10 still names the eleventh item for the next call.
    items[index] = sub->menuAction();
    return addItems(sub, count);
}
} // namespace

ActionMenus ActionMenus::make(QWidget* parent)
{
    ActionMenus menus;
    menus.mnActions1 = new QMenu(QStringLiteral("Actions1"), parent);
    menus.mnMenu = addItems(menus.mnActions1, 15);
    menus.mnSubMenu = addSubMenu(menus.mnActions1, menus.mnMenu, 8, 5);
    menus.mnSubMenu2 = addSubMenu(menus.mnActions1, menus.mnMenu, 10, 6);
    menus.mnActions2 = new QMenu(QStringLiteral("Actions2"), parent);
    menus.mnMenu2 = addItems(menus.mnActions2, 13);
    menus.mnSubMenuB1 = addSubMenu(menus.mnActions2, menus.mnMenu2, 9, 3);
    menus.mnSubMenuB2 = addSubMenu(menus.mnActions2, menus.mnMenu2, 10, 4);
    for (QMenu* menu : {menus.mnActions1, menus.mnActions2})
        menu->menuAction()->setVisible(false);
    return menus;
}

ReportMenus ReportMenus::make(QWidget* parent)
{
    ReportMenus menus;
    menus.mnReports = new QMenu(QStringLiteral("&Reports"), parent);
    for (int i = 0; i < 10; ++i) {
        QAction* item = menus.mnReports->addAction(QString());
        item->setVisible(false);
        menus.mnShowReports << item;
    }
    menus.mnRptGroup1 = menus.mnReports->addMenu(QStringLiteral("RptPopup1"));
    menus.mnRptGroup2 = menus.mnReports->addMenu(QStringLiteral("RptPopup2"));
    menus.mnRptGroup3 = menus.mnReports->addMenu(QStringLiteral("RptPopup3"));
    for (QMenu* group : {menus.mnRptGroup1, menus.mnRptGroup2, menus.mnRptGroup3})
        group->menuAction()->setVisible(false);
    menus.separator = menus.mnReports->addSeparator();
    menus.separator->setVisible(false);
    menus.moreReports = menus.mnReports->addAction(QStringLiteral("&More Reports..."));
    menus.moreReports->setData(QString());
    menus.moreReports->setVisible(false);
    menus.mnReports->menuAction()->setVisible(false);
    return menus;
}

QAction* ReportMenus::addReportSlot()
{
    if (!mnReports)
        return nullptr;
    // The first group menu follows the slots, so inserting before it puts an eleventh slot right
    // after slot 9, and list and menu keep the same order.
    QAction* before = mnRptGroup1 ? mnRptGroup1->menuAction() : separator;
    auto* item = new QAction(mnReports);
    item->setVisible(false);
    mnReports->insertAction(before, item);
    mnShowReports << item;
    return item;
}

} // namespace tavrell::shell
