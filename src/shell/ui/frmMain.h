#pragma once

#include "shell/MainWindowSettings.h"
#include "shell/ShellMenus.h"
#include "shell/ui/ShownRecord.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace tavrell {
class DBase;
class OptionsStore;
}
namespace tavrell::shell {

class ShellSession;
class WindowDispatcher;
class frmChild;

/// The main window: a workspace of child windows, one per open area, with
/// the File, Tools, Window and Help menus, the left toolbar of areas, the actions
/// toolbar of the active view and the tools toolbar, and two timers (alarms
/// and intra-office messages).
///
/// Made before the logon (it stamps the start of the run); after a logon
/// `MainStartSession` lays out everything that depends on the user, and the
/// window is shown. Closing it asks every view, stores the window's state,
/// and ends the session.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(DBase& db, OptionsStore& options, QWidget* parent = nullptr);
    ~frmMain() override;

    /// The program's main window; nullptr when there is none.
    static frmMain* current();

    /// Starts the session of `session` (not owned; it outlives the window).
    void MainStartSession(ShellSession& session);
    /// Run on the first activation: opens the start view, enables the left toolbar.
    void openStartViewOnce();

    // Commands and refreshes other parts of the program ask for.
    void HandleMessaging();
    void CheckMessages();
    void SetTBs();
    void LTBackground();
    /// Builds the Tools menu and toolbar again, for a session-start step that
    /// changed what the session offers (the replica mark).
    void refreshToolsMenu() { buildToolsMenu(); }
    void EnableToolBar(const QString& sWhich, bool bEnable);
    /// Refreshes the active contact view.
    void Update();
    /// The active view looks at the change stamps again, as on activation:
    /// after a change made outside the workspace (a Tools command's dialog,
    /// the document library's window), which never deactivated the view.
    void updateActiveView();
    void openArea(ViewKind kind);
    void runWindowCommand(int index);
    /// The window-mode tab: 0 single window, 1 multiple windows.
    void changeWindowMode(int index);
    void tickAlarms();
    void pollMessages();

    WindowDispatcher& dispatcher() { return *m_dispatcher; }
    WindowMode windowMode() const { return m_windowMode; }
    ShellSession* session() const { return m_session; }
    DBase& db() { return m_db; }
    OptionsStore& options() { return m_options; }
    bool sessionEnded() const { return m_sessionEnded; }

    QMdiArea* mdiArea() const { return m_mdi; }
    QToolBar* tbActions() const { return m_tbActions; }
    QToolBar* tbTools() const { return m_tbTools; }
    QToolBar* picMainToolBar() const { return m_leftToolBar; }
    QToolBar* picTopToolBar() const { return m_topToolBar; }
    QTabBar* tabWindow() const { return m_tabWindow; }
    QTimer* tmrAlarms() const { return m_tmrAlarms; }
    QTimer* MessageTimer() const { return m_messageTimer; }
    QMenu* fileMenu() const { return m_mnFile; }
    QMenu* toolsMenu() const { return m_mnTools; }
    QMenu* toolsNewMenu() const { return m_mnToolsNew; }
    QMenu* toolsSetupMenu() const { return m_mnToolsSetup; }
    QMenu* windowMenu() const { return m_mnWindow; }
    QMenu* helpMenu() const { return m_mnHelp; }
    void runHelpCommand(int index);
    /// The File item of an index (a ViewKind, 102 or 103).
    QAction* fileItem(int index) const { return m_fileItems.value(index); }
    /// The left-toolbar button of an area.
    QAction* areaButton(ViewKind kind) const { return m_areaButtons.value(int(kind)); }
    QIcon areaIcon(ViewKind kind) const;

    /// The record the active view shows, when it offers one (`CurrentRecordSource`).
    std::optional<ShownRecord> activeRecord() const;

    /// A child window tells that it closes.
    void childClosing(frmChild* child);
    /// A modeless window outside the workspace that holds edits of its own
    /// (the document library's): asked to close, as the views are and before
    /// them, when the program exits; its refusal keeps the program running
    /// with it shown and the views as they stand. `holdsEdits` says whether
    /// it has edits not written yet: an exit without the server names it
    /// among the windows whose edits will be lost.
    void askAtExit(QWidget* window, std::function<bool()> holdsEdits = {});

    /// The connection to the server was lost: offers to connect again until
    /// it succeeds or the user cancels; once back, re-checks the session,
    /// reloads the views without edits and names the windows whose edits
    /// still need saving. Also the status bar's "Reconnect" button.
    void offerReconnect();
    /// The titles of the windows whose views hold edits not saved, and of
    /// the windows asked at exit that hold edits not written.
    QStringList unsavedWindows() const;
    /// Reads the record of every view without edits again (after other
    /// workstations or a synchronisation changed the office); returns the
    /// titles of the windows whose edits kept them from it.
    QStringList rereadViews();
    QToolButton* reconnectButton() const { return m_reconnect; }

protected:
    void closeEvent(QCloseEvent* event) override;
    /// In single-window mode Tab and Shift+Tab pass over the views behind
    /// the one shown.
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildFileMenu();
    void buildToolsMenu();
    void buildWindowMenu();
    void buildHelpMenu();
    void applyPlacement();
    void storePlacement();
    void subWindowActivated(QMdiSubWindow* window);
    /// Gives the view of an activated window the keyboard when the workspace
    /// left it on the window's frame.
    void keyboardIntoView(frmChild* child);
    void showViewMenus(frmChild* child);
    /// Tiles or cascades the open, unminimised windows within the workspace,
    /// each at least at what its view needs where the workspace has room.
    void tileWindows(bool horizontally);
    void cascadeWindows();
    QList<QMdiSubWindow*> arrangeableWindows() const;
    /// Windows of multiple-window mode that the workspace cut below what
    /// their views need take it back, as far as the workspace now has room.
    void growWindowsToTheirNeed();
    void showTime();
    void connectionLost();
    /// Exit while the server is gone: says what cannot be saved and, when
    /// the user agrees, closes everything without it. False keeps the program.
    bool closeWithoutServer();

    DBase& m_db;
    OptionsStore& m_options;
    ShellSession* m_session = nullptr;
    std::unique_ptr<WindowDispatcher> m_dispatcher;
    WindowMode m_windowMode = WindowMode::Single;
    AlarmTicker m_alarmTicker;
    bool m_bNewRun = true;
    bool m_sessionEnded = false;
    bool m_polling = false;

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_topToolBar = nullptr;
    QToolButton* m_imgHome = nullptr;
    QToolBar* m_tbActions = nullptr;
    QToolBar* m_tbTools = nullptr;
    QToolBar* m_leftToolBar = nullptr;
    QTabBar* m_tabWindow = nullptr;
    QLabel* m_statusTime = nullptr;
    QToolButton* m_reconnect = nullptr;
    bool m_offeringReconnect = false;
    QTimer* m_tmrAlarms = nullptr;
    QTimer* m_messageTimer = nullptr;
    QMenu* m_mnFile = nullptr;
    QMenu* m_mnTools = nullptr;
    QMenu* m_mnToolsNew = nullptr;
    QMenu* m_mnToolsSetup = nullptr;
    QMenu* m_mnWindow = nullptr;
    QMenu* m_mnHelp = nullptr;
    QHash<int, QAction*> m_fileItems;
    QHash<int, QAction*> m_areaButtons;
    QList<QAction*> m_windowItems;
    QPointer<frmChild> m_activeChild;
    QList<QPointer<QMenu>> m_shownViewMenus;
    struct AskedAtExit {
        QPointer<QWidget> window;
        std::function<bool()> holdsEdits;
    };
    QList<AskedAtExit> m_askedAtExit;
};

} // namespace tavrell::shell
