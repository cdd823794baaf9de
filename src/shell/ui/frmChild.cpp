#include "shell/ui/frmChild.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Twips.h"
#include "shell/MainWindowSettings.h"
#include "shell/Reported.h"
#include "shell/ViewKind.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmMain.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>

namespace tavrell::shell {


frmChild::frmChild(frmMain& main) : QMdiSubWindow(nullptr), m_main(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildMenus();
}

frmChild::~frmChild() = default;

void frmChild::buildMenus()
{
    // The window's File, Tools, Window and Help menus are the main window's:
    // the workspace shows one menu bar, with the active view's menus merged in.
    m_actionMenus = ActionMenus::make(this);
    m_actionMenus.mnMenu[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_actionMenus.mnMenu[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_actionMenus.mnMenu[14]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    for (QMenu* menu : {m_actionMenus.mnActions1, m_actionMenus.mnActions2}) {
        connect(menu, &QMenu::triggered, this, &frmChild::forwardAction);
    }

    m_reportMenus = ReportMenus::make(this);
    connect(m_reportMenus.mnReports, &QMenu::triggered, this, &frmChild::forwardReport);
}

QList<QMenu*> frmChild::viewMenus() const
{
    return {m_actionMenus.mnActions1, m_actionMenus.mnActions2, m_reportMenus.mnReports};
}

void frmChild::forwardAction(QAction* action)
{
    if (action && !action->menu())
        tbClick(action->data().toString());
}

void frmChild::forwardReport(QAction* action)
{
    if (action && !action->menu())
        ReportMenuClick(action->data().toString());
}

void frmChild::Init()
{
    m_active = true;
    m_kind = windowType;
    const ViewKindInfo& info = viewKindInfo(m_kind);
    if (info.helpContext)
        setProperty("helpContext", info.helpContext);
    u = ViewRegistry::instance().create(m_kind, this);
    if (!u)
        return;
    // The workspace may activate the window while the view is being placed;
    // the view is activated only once it has its menus and its first load.
    m_initialising = true;

    // Placed as a window of multiple-window mode in either mode: a window
    // made maximised in single-window mode comes back to this place and size
    // when the user turns to multiple-window mode (it had none: a bare title bar).
    m_main.dispatcher().CascadeChildWindow(this, ChildBaseWidth + info.extraWidth, ChildBaseHeight + info.extraHeight);
    setWidget(u->widget());
    fitToView();
    setWindowTitle(info.buttonText.isEmpty() ? QString(info.caption).remove(QLatin1Char('&')) : info.buttonText);
    setWindowIcon(m_main.areaIcon(m_kind));
    m_loaded = true;
    u->widget()->setVisible(true);

    if (m_kind == ViewKind::Reports) {
        u->tbLoad(GoToID, Param1, Param2);
        u->GoMenu(m_actionMenus);
    } else {
        u->GoMenu(m_actionMenus);
        u->tbLoad(GoToID, Param1, Param2);
    }
    u->GoReportsMenu(m_reportMenus);
    // A view may settle its presentation in its first load (the one its
    // user chose last), and with it what its layout needs.
    if (m_main.windowMode() == WindowMode::Multiple)
        fitToView();
    m_initialising = false;
    if (m_activatePending) {
        m_activatePending = false;
        activate();
    }
}

QSize frmChild::neededSize() const
{
    const QMdiArea* area = mdiArea();
    return area ? minimumSizeHint().boundedTo(area->viewport()->size()) : minimumSizeHint();
}

void frmChild::fitToView()
{
    // The kinds' sizes suit a smaller face than the one shown: a view whose
    // layout needs more opens at what it needs, as far as the workspace has
    // room, instead of with its buttons and captions cut.
    if (mdiArea())
        resize(size().expandedTo(neededSize()));
}

QSize frmChild::openingSize() const
{
    const ViewKindInfo& info = viewKindInfo(m_kind);
    QSize size(pixelsFromTwips(ChildBaseWidth + info.extraWidth), pixelsFromTwips(ChildBaseHeight + info.extraHeight));
    size = size.expandedTo(neededSize());
    if (const QMdiArea* area = mdiArea())
        size = size.boundedTo(area->viewport()->size());
    return size;
}

void frmChild::RunAuto()
{
    if (u && nAuto >= 0)
        u->RunAuto(nAuto, true);
}

void frmChild::Find(int lGoToID, bool bInLoad, bool bForceNew, int lOwnerID)
{
    if (u)
        u->Find(lGoToID, bInLoad, std::nullopt, bForceNew, lOwnerID);
}

void frmChild::LoadList(int lListID, int nListType, const QString& sListName, int Filter)
{
    if (u && u->recordView())
        u->recordView()->LoadList(lListID, nListType, 0, sListName, Filter);
}

void frmChild::GoTB(QToolBar* tb)
{
    if (u && !m_closing)
        u->GoTB(tb);
}

void frmChild::tbClick(const QString& sKey)
{
    if (u && !m_closing)
        RunReported([&] { u->tbClick(sKey); });
}

void frmChild::tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag)
{
    if (u && !m_closing)
        RunReported([&] { u->tbButtonMenuClick(nIndex, sKey, sTag); });
}

void frmChild::ReportMenuClick(const QString& sMenuTag)
{
    if (u && !m_closing)
        RunReported([&] { u->tbReport(sMenuTag); });
}

void frmChild::queryClose(int& cancel)
{
    if (m_closing)
        return;
    if (m_loaded && u && !m_discarding) {
        // A view that fails to answer keeps its window: nothing unsaved is lost.
        if (!RunReported([&] { cancel = u->StopUnload(); }))
            cancel = 1;
        if (cancel != 0)
            return;
    }
    m_closing = true;
    m_active = false;
    m_main.dispatcher().RefreshActionsToolbar(true);
    m_main.childClosing(this);
    m_main.setFocus();
    m_main.dispatcher().kindClosed(m_kind, this);
}

void frmChild::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    queryClose(cancel);
    if (cancel != 0) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void frmChild::ShutDown()
{
    close();
}

void frmChild::discard()
{
    m_discarding = true;
    close();
}

void frmChild::Update()
{
    if (u && !m_closing)
        RunReported([&] { u->tbActivate(); });
}

void frmChild::ReSetReport()
{
    if (!u)
        return;
    u->ClearOld();
    u->tbLoad(GoToID, Param1, Param2);
    u->GoMenu(m_actionMenus);
    u->GoReportsMenu(m_reportMenus);
}

void frmChild::activate()
{
    if (m_closing)
        return;
    if (m_initialising) {
        m_activatePending = true;
        return;
    }
    HourglassOn();
    m_main.dispatcher().RefreshActionsToolbar(false, this);
    if (u)
        RunReported([&] { u->tbActivate(); });
    m_active = true;
    HourglassOff();
}

void frmChild::deactivate()
{
    m_active = false;
    m_activatePending = false;
    if (u && !m_closing)
        RunReported([&] { u->tbDeActivate(); });
}

} // namespace tavrell::shell
