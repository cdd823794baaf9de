#include "shell/ui/ChildView.h"

#include <QAction>
#include <QMenu>

namespace tavrell::shell {

void SetMenuItem(const QList<QAction*>& items, int index, const QString& caption, const QString& key)
{
    QAction* item = items.value(index);
    if (!item)
        return;
    if (caption.isEmpty()) {
        item->setVisible(false);
        return;
    }
    item->setChecked(false);
    item->setEnabled(true);
    item->setText(caption);
    item->setData(key);
    item->setVisible(true);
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
    QAction* before = mnRptGroup1 ? mnRptGroup1->menuAction() : separator;
    auto* item = new QAction(mnReports);
    item->setVisible(false);
    mnReports->insertAction(before, item);
    mnShowReports << item;
    return item;
}

} // namespace tavrell::shell
