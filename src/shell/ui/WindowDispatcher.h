#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class QObject;

namespace tavrell {

class frmChild;
class frmMain;
class ReportParameters;

/// The one way to open an area: the File menu, the toolbars, and any other
/// part of the program call `OpenWindow` with a ViewKind (reports go through
/// `OpenReportWindow`). It checks the user's right to the area, reuses the
/// area's window (single-window mode) or makes a new one (multiple-window
/// mode), and then asks the view to run an automation script, find a record
/// or load a list.
class WindowDispatcher {
public:
    explicit WindowDispatcher(frmMain& main);

    /// lGoToID 0: no record; nAuto -1: no script; lListID 0: no list.
    void OpenWindow(int windowType, int lGoToID = 0, int nAuto = -1, const QVariant& Param1 = {}, int lListID = 0,
                    int nListType = 0, const QString& sListName = {}, bool bForceNew = false, int lOwnerID = 0,
                    int Filter = 0);
    /// With bDirect the parameters are filled already; otherwise the report
    /// selection fills them. True when report windows were opened.
    bool OpenReportWindow(const QVariant& reportGroup, bool bDirect, std::shared_ptr<ReportParameters> Params,
                          bool bFromView, QObject* Source, int lUserID);

    /// Places a new window of multiple-window mode (sizes in twips) below and
    /// right of the active one, or at the top left when there is none or it is minimised.
    void CascadeChildWindow(frmChild* window, int widthTwips, int heightTwips);
    /// Clears the main window's actions toolbar and, unless bNoGo, lets the
    /// view of `child` (the active child when null) fill it.
    void RefreshActionsToolbar(bool bNoGo, frmChild* child = nullptr);
    /// The kind of the active child window; -1 when there is none or it is closing.
    int GetActiveViewType() const;
    /// Closes every child window, asking each view; false when one refused.
    bool CloseAllWindows();

    /// Whether the area can be opened at all in this program: a view or a
    /// service for it is built.
    bool isAvailable(int kind) const;
    /// A child window tells that it closes.
    void kindClosed(int kind, frmChild* child);
    bool KindOpen(int kind) const;
    frmChild* ChildByKind(int kind) const;

private:
    frmChild* activeChild() const;
    frmChild* newChild(int windowType, int nAuto, int lGoToID, const QVariant& Param1, const QVariant& Param2 = {});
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

} // namespace tavrell
