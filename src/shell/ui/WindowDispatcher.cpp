/*
 * Routes a request for an area to a window in the main window's QMdiArea. A request first passes
 * the session and right checks, then Exit, Documents and Reports branch off, and what is left
 * reuses or creates a frmChild and tells it to run a script, find a record or load a list. In
 * single-window mode m_childByKind and m_kindOpen record the one window of an area until
 * kindClosed() frees the entry; multiple-window mode records nothing there. New windows go through
 * newChild() and then showNewChild(), so their request fields are set before Init() runs.
 */
#include "shell/ui/WindowDispatcher.h"

#include "foundation/AppMsgBox.h"
#include "shell/MainWindowSettings.h"
#include "shell/ReportParameters.h"
#include "shell/Reported.h"
#include "shell/ShellServices.h"
#include "shell/ShellSession.h"
#include "shell/ViewKind.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmMain.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

namespace tavrell::shell {

namespace {
const QString ErrorTitle = QStringLiteral("Error");

} // namespace

WindowDispatcher::WindowDispatcher(frmMain& main) : m_main(main) {}

bool WindowDispatcher::isAvailable(ViewKind kind) const
{
    const ShellServices& services = shellServices();
    switch (kind) {
    case ViewKind::Documents:
        return bool(services.openDocuments);
    case ViewKind::Reports:
        // The report window shows runs whose parameters are filled; asking
        // for a run is the report selection's (see canOpen).
        return ViewRegistry::instance().has(kind);
    case ViewKind::Separator:
    case ViewKind::Exit:
        return true;
    default:
        return isAreaKind(kind) && ViewRegistry::instance().has(kind);
    }
}

bool WindowDispatcher::canOpen(ViewKind kind) const
{
    // With a report view registered but no selectReports service, isAvailable() is true and
    // canOpen() false: a run whose parameters are filled can still be shown, but none can be asked
    // for.
    if (kind == ViewKind::Reports)
        return isAvailable(kind) && bool(shellServices().selectReports);
    return isAvailable(kind);
}

bool WindowDispatcher::anyKindOpen() const
{
    // Both tests are needed: the QPointer turns null by itself when a window is destroyed, while
    // the flag changes only in OpenWindow(), OpenReportWindow() and kindClosed().
    for (size_t k = 0; k < m_kindOpen.size(); ++k)
        if (m_kindOpen[k] && m_childByKind[k])
            return true;
    return false;
}

bool WindowDispatcher::KindOpen(ViewKind kind) const
{
    return isAreaKind(kind) && m_kindOpen[size_t(kind)] && m_childByKind[size_t(kind)];
}

frmChild* WindowDispatcher::ChildByKind(ViewKind kind) const
{
    return isAreaKind(kind) ? m_childByKind[size_t(kind)].data() : nullptr;
}

void WindowDispatcher::kindClosed(ViewKind kind, frmChild* child)
{
    if (!isAreaKind(kind))
        return;
    const size_t k = size_t(kind);
    // A window of multiple-window mode frees the slot only when it holds it
    // (or nothing holds it), so that an area's single window is never lost.
    if (!m_childByKind[k] || m_childByKind[k] == child) {
        m_kindOpen[k] = false;
        m_childByKind[k] = nullptr;
    }
}

frmChild* WindowDispatcher::activeChild() const
{
    QMdiArea* area = m_main.mdiArea();
    // currentSubWindow() still answers while a widget outside the workspace is active, when
    // activeSubWindow() would be null. A subwindow of another class gives nullptr through the
    // cast.
    return area ? qobject_cast<frmChild*>(area->currentSubWindow()) : nullptr;
}

ViewKind WindowDispatcher::GetActiveViewType() const
{
    const frmChild* child = activeChild();
    return child ? child->kind() : ViewKind::None;
}

frmChild* WindowDispatcher::newChild(ViewKind windowType, int nAuto, int lGoToID, const QVariant& Param1,
                                     const QVariant& Param2)
{
    auto* child = new frmChild(m_main);
    child->windowType = windowType;
    child->nAuto = nAuto;
    child->GoToID = lGoToID;
    child->Param1 = Param1;
    child->Param2 = Param2;
    return child;
}

void WindowDispatcher::showNewChild(frmChild* child, bool maximised)
{
    QMdiArea* area = m_main.mdiArea();
    // addSubWindow() makes the window a child of the workspace. The window then creates its view
    // in Init() before it is shown, and is activated last.
    area->addSubWindow(child);
    child->Init();
    if (maximised)
        child->showMaximized();
    else
        child->show();
    area->setActiveSubWindow(child);
}

void WindowDispatcher::OpenWindow(const OpenRequest& request)
{
    const ViewKind windowType = request.kind;
    const int lGoToID = request.goToId;
    const int nAuto = request.script;
    const QVariant& Param1 = request.param;
    const int lListID = request.listId;
    const bool bForceNew = request.forceNew;
    const ShellSession* session = m_main.session();
    if (!session)
        return;
    // The right is checked before availability, so a user without it is told so even for an area
    // that has no view. A kind for which requiredRight() gives nullopt skips the check.
    if (const std::optional<Right> right = requiredRight(windowType); right && !session->hasRight(*right)) {
        session->showNoAccess(*right);
        return;
    }
    RunReported([&] {
        HourglassOn();
        if (windowType == ViewKind::Reports) {
            OpenReportWindow({});
            HourglassOff();
            return;
        }
        if (windowType == ViewKind::Exit) {
            HourglassOff();
            m_main.close();
            return;
        }
        if (windowType == ViewKind::Documents) {
            if (shellServices().openDocuments)
                shellServices().openDocuments();
            HourglassOff();
            return;
        }
        if (!isAvailable(windowType)) {
            HourglassOff();
            return;
        }

        const bool single = m_main.windowMode() == WindowMode::Single;
        const size_t k = size_t(windowType);
        bool othersOpen = false;
        bool alreadyOpen = false;
        frmChild* child = nullptr;
        // Example: Contacts is open and a request comes with goToId 42 and no script. The same
        // window gets the new values, is brought forward instead of being added again, and ends in
        // Find(42, true, false, 0).
        if (single && KindOpen(windowType)) {
            child = m_childByKind[k];
            othersOpen = alreadyOpen = true;
            child->windowType = windowType;
            child->nAuto = nAuto;
            child->GoToID = lGoToID;
            child->Param1 = Param1;
        } else {
            // Must be asked before the new window takes its slot: it would count itself,
            // othersOpen would be true every time, and the first window would never open
            // maximised.
            if (single)
                othersOpen = anyKindOpen();
            child = newChild(windowType, nAuto, lGoToID, Param1);
            if (single) {
                m_childByKind[k] = child;
                m_kindOpen[k] = true;
            }
        }

        QMdiArea* area = m_main.mdiArea();
        if (single && alreadyOpen) {
            // Activated or asked for a record, a minimised window stays a
            // bare title at the foot of the workspace: it comes back whole.
            if (child->isMinimized())
                child->showMaximized();
            if (GetActiveViewType() == windowType)
                child->Find(0, false, false, 0);
            else
                area->setActiveSubWindow(child);
        }
        if (!alreadyOpen)
            showNewChild(child, single && !othersOpen);
        HourglassOff();

        // The first match wins. A script id of 0 or more beats everything, and with goToId 42 and
        // listId 7 the record is found and the list ignored. With none of the three, a reused
        // window that is not forced gets none of these calls.
        if (nAuto >= 0)
            child->RunAuto();
        else if (lGoToID == 0 && lListID == 0 && (!alreadyOpen || bForceNew))
            child->Find(0, true, bForceNew, request.ownerId);
        else if (lGoToID != 0)
            child->Find(lGoToID, true, false, 0);
        else if (lListID != 0)
            child->LoadList(lListID, request.listType, request.listName, request.filter);
    }, vbOKOnly, ErrorTitle);
}

bool WindowDispatcher::OpenReportWindow(const ReportWindowRequest& request)
{
    std::shared_ptr<ReportParameters> Params = request.params;
    const ShellSession* session = m_main.session();
    if (!session || !isAvailable(ViewKind::Reports))
        return false;
    if (!session->hasRight(Right::Reports)) {
        session->showNoAccess(Right::Reports);
        return false;
    }
    if (!request.direct) {
        // Without the report selection there is nothing to ask a run with.
        if (!shellServices().selectReports)
            return false;
        // Asks for the run, then calls this method again with direct set and the chosen
        // parameters, so the session and the right are checked a second time. A selection that
        // returns false or leaves no parameters opens nothing.
        QVariant group = request.reportGroup;
        if (!shellServices().selectReports(group, request.fromView, Params, request.source, request.userId, true)
            || !Params)
            return false;
        return OpenReportWindow({.reportGroup = Params->ReportGroup, .direct = true, .params = Params});
    }
    if (!Params)
        return false;

    bool opened = false;
    QPointer<frmChild> shown;
    RunReported([&] {
        QStringList names;
        QList<int> ids;
        const int items = Params->GetItems(names, ids);
        const bool eachItem = Params->PrintOnly && !Params->Aggregate;
        // Three items with PrintOnly set and Aggregate not set make three passes of one item each;
        // any other run makes a single pass with its selection whole.
        const int n = eachItem ? items : 1;
        const bool single = m_main.windowMode() == WindowMode::Single;
        const size_t k = size_t(ViewKind::Reports);
        QMdiArea* area = m_main.mdiArea();
        bool othersOpen = false;
        bool alreadyOpen = false;
        for (int i = 0; i < n; ++i) {
            // Each window keeps parameters of its own: a window printing one
            // item must not see the next item's selection when it reloads.
            auto params = std::make_shared<ReportParameters>(*Params);
            params->CurrentNumber = i;
            if (eachItem)
                params->SetItems({names.value(i)}, {ids.value(i)});
            Params->CurrentNumber = i;

            frmChild* child = nullptr;
            // In single-window mode a later pass finds the window an earlier one made, if it is
            // still open, and reuses it; in multiple-window mode each pass makes its own.
            if (single && KindOpen(ViewKind::Reports)) {
                child = m_childByKind[k];
                othersOpen = alreadyOpen = true;
            } else {
                if (single)
                    othersOpen = othersOpen || anyKindOpen();
                child = newChild(ViewKind::Reports, -1, 0, {});
                if (single) {
                    m_childByKind[k] = child;
                    m_kindOpen[k] = true;
                }
                // An earlier pass may have set this for a window that has closed since.
                alreadyOpen = false;
            }
            child->windowType = ViewKind::Reports;
            child->nAuto = -1;
            child->GoToID = Params->ReportGroup;
            // Set for new and reused windows alike, before Init() or ReSetReport() runs. It
            // carries this pass's own copy of the parameters.
            child->Param2 = QVariant::fromValue(params);

            if (alreadyOpen) {
                child->ReSetReport();
                area->setActiveSubWindow(child);
                shown = child;
                HourglassOff();
            } else {
                showNewChild(child, single && !othersOpen);
                shown = child;
            }
            // The run has said why it showed nothing: an empty window is no use.
            if (child->u && child->u->showsNothing()) {
                child->close();
                // Cleared so that the timer below does not activate a window that was just closed.
                shown = nullptr;
            }
        }
        // Reached only when no pass threw, so an exception leaves the result false.
        opened = true;
    }, vbOKOnly, ErrorTitle);
    QApplication::processEvents();
    // A run asked from a view's menu would otherwise lose the workspace to
    // that view again when its menu hands the focus back.
    if (shown)
        QTimer::singleShot(0, shown, [area = m_main.mdiArea(), shown] {
            // The window may close or be destroyed before the timer fires. It is also the timer's
            // context object, so its destruction drops the call.
            if (shown && !shown->isClosing())
                area->setActiveSubWindow(shown);
        });
    return opened;
}

void WindowDispatcher::CascadeChildWindow(frmChild* window, int widthTwips, int heightTwips)
{
    const frmChild* active = activeChild();
    QPoint at(0, 0);
    // With the active window at (30, 40) and 15 twips to the pixel, the offset of 150 by 200 twips
    // is 10 by 13 pixels, and the new window lands at (40, 53).
    if (active && active != window && !active->isMinimized())
        at = active->pos() + QPoint(pixelsFromTwips(150), pixelsFromTwips(200));
    window->setGeometry(QRect(at, QSize(pixelsFromTwips(widthTwips), pixelsFromTwips(heightTwips))));
}

void WindowDispatcher::RefreshActionsToolbar(bool bNoGo, frmChild* child)
{
    QToolBar* tb = m_main.tbActions();
    if (!tb)
        return;
    // The buttons a view added belong to the toolbar; they go with the refill.
    for (QAction* action : tb->actions()) {
        // actions() returns a list of its own, so removing while walking it skips nothing. An
        // action with another parent is only taken off the toolbar; deleteLater() keeps a
        // toolbar-owned one alive until the event loop runs, even if its own click led here.
        tb->removeAction(action);
        if (action->parent() == tb)
            action->deleteLater();
    }
    if (bNoGo)
        return;
    frmChild* target = child ? child : activeChild();
    if (!target)
        return;
    try {
        target->GoTB(tb);
    } catch (const std::exception&) {
        // A view that cannot fill the toolbar leaves it empty.
        return;
    }
    // A choice in a button's drop-down reaches the view with the item's
    // index, key (its data) and tag (its "tag" property).
    for (QAction* button : tb->actions()) {
        QMenu* menu = button->menu();
        // A view may hand the same menu again at its next activation: it is wired once.
        if (!menu || menu->property("tavrellForwarded").toBool())
            continue;
        menu->setProperty("tavrellForwarded", true);
        // The window is the connection's context, so the link ends with it. Choosing the third
        // entry passes index 2, counted over all of the menu's actions, separators included.
        QObject::connect(menu, &QMenu::triggered, target, [target, menu](QAction* item) {
            target->tbButtonMenuClick(int(menu->actions().indexOf(item)), item->data().toString(),
                                      item->property("tag").toString());
        });
    }
}

bool WindowDispatcher::CloseAllWindows()
{
    QMdiArea* area = m_main.mdiArea();
    QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The active window first, then the one before it, and so on.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto* child = qobject_cast<frmChild*>(*it);
        if (!child || child->isClosing())
            continue;
        int cancel = 0;
        child->queryClose(cancel);
        // A refusal stops the walk at once: windows shut before it stay shut, and the toolbar is
        // not refilled here.
        if (cancel != 0)
            return false;
        child->ShutDown();
    }
    RefreshActionsToolbar(false);
    return true;
}

WindowDispatcher* windowDispatcher()
{
    frmMain* main = frmMain::current();
    return main ? &main->dispatcher() : nullptr;
}

} // namespace tavrell::shell
