// The home view's business-development commands: the wizard's menu item and
// its command, kept apart from the view's other menus.
#include "home/ui/Home.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "home/ui/frmBusDev.h"

#include <QAction>
#include <QMenu>

namespace tavrell::home {

namespace {
const QString BusDevKey = QStringLiteral("BusDev");
}

void Home::addBusDevItem(shell::ActionMenus& menus)
{
    if (!menus.mnActions1 || !m_services.busDev)
        return;
    const QList<QAction*> items = menus.mnActions1->actions();
    for (const QAction* item : items)
        if (item->data().toString() == BusDevKey)
            return;
    menus.mnActions1->addSeparator();
    // A letter no other item of the menu has: one that two items share only
    // moves between them, and "&Delete" then deleted nothing.
    QAction* item = menus.mnActions1->addAction(QStringLiteral("Bu&siness Development..."));
    item->setObjectName(QStringLiteral("mnBusDev"));
    item->setData(BusDevKey);
    // The menu is offered for the wizard even to a user without the planner right.
    menus.mnActions1->menuAction()->setVisible(true);
}

void Home::ConfigureBusDev()
{
    BusDevSettings* settings = m_services.busDev;
    if (!settings)
        return;
    userAction([&] {
        HourglassOn();
        frmBusDev wizard(m_services.tasks.db, m_services.tasks.session, *settings, m_services.tasks.projectTerm, this);
        wizard.exec();
    });
    HourglassOff();
    // Once opened, the section shows in this session, with the settings as they stand.
    settings->opened = true;
    DoToday();
}

} // namespace tavrell::home
