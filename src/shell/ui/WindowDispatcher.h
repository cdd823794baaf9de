#pragma once

#include "foundation/Kinds.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class QObject;

namespace tavrell::shell {

class frmChild;
class frmMain;
class ReportParameters;

/// What `OpenWindow` opens and what the view is asked to do once it is up:
/// run a script, find a record or load a list (in that order of preference);
/// with none of them a new or forced window starts a search.
struct OpenRequest {
    ViewKind kind = ViewKind::Home;
    int goToId = 0;       ///< a record to find; 0 none
    int script = -1;      ///< the id of an automation script to run; -1 none
    QVariant param;       ///< handed to the view with the script or record
    int listId = 0;       ///< a list to load; 0 none
    int listType = 0;
    QString listName;
    bool forceNew = false;
    int ownerId = 0;      ///< the owner a new record's search starts from
    int filter = 0;       ///< the list's status filter
};

/// What `OpenReportWindow` opens.
struct ReportWindowRequest {
    QVariant reportGroup;
    bool direct = false;                      ///< the parameters are filled; no report selection is shown
    std::shared_ptr<ReportParameters> params;
    bool fromView = false;                    ///< asked from a record view for its records
    QObject* source = nullptr;                ///< the view asking, when fromView
    int userId = -1;                          ///< the employee whose reports are offered; -1 the session's
};

/// The one way to open an area: the File menu, the toolbars, and any other
/// part of the program call `OpenWindow` with a ViewKind (reports go through
/// `OpenReportWindow`). It checks the user's right to the area, reuses the
/// area's window (single-window mode) or makes a new one (multiple-window
/// mode), and then asks the view to run an automation script, find a record
/// or load a list.
class WindowDispatcher {
public:
    explicit WindowDispatcher(frmMain& main);

    /// Opens `request.kind`, e.g. `OpenWindow({.kind = ViewKind::Contacts, .goToId = id})`.
    void OpenWindow(const OpenRequest& request);
    /// Opens report windows, e.g. `OpenReportWindow({.reportGroup = group, .params = params, .fromView = true})`.
    /// True when report windows were opened.
    bool OpenReportWindow(const ReportWindowRequest& request);

    /// Places a new window of multiple-window mode (sizes in twips) below and
    /// right of the active one, or at the top left when there is none or it is minimised.
    void CascadeChildWindow(frmChild* window, int widthTwips, int heightTwips);
    /// Clears the main window's actions toolbar and, unless bNoGo, lets the
    /// view of `child` (the active child when null) fill it.
    void RefreshActionsToolbar(bool bNoGo, frmChild* child = nullptr);
    /// The kind of the active child window; None when there is none or it is closing.
    ViewKind GetActiveViewType() const;
    /// Closes every child window, asking each view; false when one refused.
    bool CloseAllWindows();

    /// Whether the area can be opened at all in this program: a view or a
    /// service for it is built.
    bool isAvailable(ViewKind kind) const;
    /// Whether `OpenWindow(kind)` can open anything: the Reports area also
    /// needs the report selection, which asks for the run.
    bool canOpen(ViewKind kind) const;
    /// A child window tells that it closes.
    void kindClosed(ViewKind kind, frmChild* child);
    bool KindOpen(ViewKind kind) const;
    frmChild* ChildByKind(ViewKind kind) const;

private:
    frmChild* activeChild() const;
    frmChild* newChild(ViewKind windowType, int nAuto, int lGoToID, const QVariant& Param1, const QVariant& Param2 = {});
    bool anyKindOpen() const;
    /// Adds a new window to the workspace, lets it create its view, and shows it.
    void showNewChild(frmChild* child, bool maximised);

    frmMain& m_main;
    std::array<bool, 11> m_kindOpen{};
    std::array<QPointer<frmChild>, 11> m_childByKind;
};

/// The dispatcher of the program's main window, for the parts of the
/// program that open areas; nullptr before the main window exists.
WindowDispatcher* windowDispatcher();

} // namespace tavrell::shell
