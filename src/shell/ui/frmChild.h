#pragma once

#include "foundation/Kinds.h"
#include "shell/ui/ChildView.h"

#include <QMdiSubWindow>
#include <QVariant>

class QToolBar;

namespace tavrell::shell {

class frmMain;

/// The child window that hosts the view of one area. The window dispatcher
/// sets the public data, adds the window to the main window's workspace and
/// runs `Init`, which creates the view and hands it its menus. From then on
/// the window drives the view only through `ChildView`: it forwards every
/// action-menu choice and toolbar click as a command key, tells it when the
/// window is activated and deactivated, and asks it (`StopUnload`) before
/// closing.
///
/// The view object must be its own widget, or be owned by it: the window
/// deletes the widget when it closes.
class frmChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmChild(frmMain& main);
    ~frmChild() override;

    // Set by the dispatcher before Init.
    ChildView* u = nullptr;  ///< the hosted view
    ViewKind windowType = ViewKind::None;  ///< the area to host
    int nAuto = -1;          ///< id of the automation script to run once open; -1 for none
    int GoToID = 0;          ///< first argument of the view's tbLoad
    QVariant Param1;         ///< second argument of tbLoad
    QVariant Param2;         ///< third argument of tbLoad (the report window's parameters)

    /// The hosted kind; None while the window is closing.
    ViewKind kind() const { return m_closing ? ViewKind::None : m_kind; }

    /// Creates the view and hands it its menus; run once, when the window loads.
    void Init();
    void RunAuto();
    void Find(int lGoToID, bool bInLoad, bool bForceNew, int lOwnerID);
    void LoadList(int lListID, int nListType, const QString& sListName, int Filter);
    void GoTB(QToolBar* tb);
    void tbClick(const QString& sKey);
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag);
    void ReportMenuClick(const QString& sMenuTag);
    /// Asks the view whether the window may close; sets `Cancel` non-zero when
    /// it refuses. Once closing has begun, later requests pass straight through.
    void queryClose(int& cancel);
    void ShutDown();
    /// Closes without asking the view (the server is gone and nothing can be
    /// saved; the user agreed to leave the edits).
    void discard();
    /// Lets the view refresh what changed.
    void Update();
    /// Reloads the report window with new parameters.
    void ReSetReport();

    /// Run when the workspace makes this window the active one, and when it stops being it.
    void activate();
    void deactivate();
    bool isActiveChild() const { return m_active; }
    bool isClosing() const { return m_closing; }

    /// The view's action and Reports menus, which the main window's menu bar
    /// shows while this window is active.
    QList<QMenu*> viewMenus() const;

    /// The size the view's layout needs, as far as the workspace holds it.
    QSize neededSize() const;
    /// Grows the window to `neededSize`, keeping what it has beyond it.
    void fitToView();
    /// The size a window of multiple-window mode opens at: its kind's size,
    /// grown to `neededSize`, within the workspace.
    QSize openingSize() const;
    ActionMenus& actionMenus() { return m_actionMenus; }
    ReportMenus& reportMenus() { return m_reportMenus; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void forwardAction(QAction* action);
    void forwardReport(QAction* action);

    frmMain& m_main;
    ViewKind m_kind = ViewKind::None;
    bool m_closing = false;
    bool m_discarding = false;
    bool m_loaded = false;
    bool m_active = false;
    bool m_initialising = false;
    bool m_activatePending = false;
    ActionMenus m_actionMenus;
    ReportMenus m_reportMenus;
};

} // namespace tavrell::shell
