#pragma once

#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tavrell::shell {
struct ActionMenus;
} // namespace tavrell::shell

namespace tavrell::activities {

/// The command keys of the activity commands the views with an activity
/// list offer on their toolbar and action menu (the home page, the
/// planner). Their `tbClick` compares them case-sensitively; the cycle keys
/// are those of `CycleEntries`.
namespace ActivityKeys {
inline const QString New = QStringLiteral("New");
inline const QString Edit = QStringLiteral("Edit");
inline const QString Completed = QStringLiteral("Completed");
inline const QString Delete = QStringLiteral("Delete");
inline const QString ChangeToHistory = QStringLiteral("ChangetoCorrespondence");
inline const QString BillTime = QStringLiteral("BillTime");
inline const QString BusinessCard = QStringLiteral("BusinessCard");
inline const QString GoToContact = QStringLiteral("Goto");
inline const QString GoToProject = QStringLiteral("GotoProject");
inline const QString CycleOneDay = QStringLiteral("CycleOneDay");
inline const QString Attachment = QStringLiteral("Attach");
} // namespace ActivityKeys

/// The cycle button's drop-down: an entry per cycle period, each holding
/// its command key as data and as its "tag"; the main window hands a chosen
/// entry to the view's `tbButtonMenuClick`.
QMenu* makeCycleMenu(QWidget* parent);

/// What the views' activity toolbars differ in.
struct ActivityToolbarOptions {
    QString newTip;                 ///< New's tool tip
    QString projectTerm = QStringLiteral("Project");
    bool billTime = false;          ///< Bill Time shown: a charge editor and "Modify Charges/WIP"
    QMenu* cycleMenu = nullptr;     ///< the cycle button's drop-down (`makeCycleMenu`)
};

/// The buttons `addActivityButtons` made, each holding its command key as data.
struct ActivityButtons {
    QAction* add = nullptr;
    QAction* edit = nullptr;
    QAction* complete = nullptr;
    QAction* remove = nullptr;
    QAction* billTime = nullptr;
    QAction* cycle = nullptr;
    QAction* card = nullptr;
    QAction* contact = nullptr;
    QAction* project = nullptr;
};

/// Adds the activity commands to a view's toolbar: a separator, New, Edit,
/// Complete, Delete, a separator, Bill Time, a separator, Cycle with its
/// drop-down, a separator, Card, Contact and Project.
ActivityButtons addActivityButtons(QToolBar& toolbar, const ActivityToolbarOptions& options);

/// The action menu's items 0 to 11 that set one up (and its sub-menus).
struct ActivityMenuItems {
    QAction* edit = nullptr;
    QAction* complete = nullptr;
    QAction* remove = nullptr;
    QAction* changeToHistory = nullptr;
    QAction* billTime = nullptr;
    QAction* card = nullptr;
    QAction* cycle = nullptr;
    QAction* attachment = nullptr;
    QAction* goToContact = nullptr;
    QAction* goToProject = nullptr;
};

/// Sets the action menu's activity items: New Commitment, Edit, Complete,
/// Delete, Change to History, Bill Time (hidden without `billTime`), the
/// business card, Go To (contact and project, by `projectTerm`), Cycle with
/// its periods and Attachment. The items from 12 on are the view's.
ActivityMenuItems setActivityMenuItems(const shell::ActionMenus& menus, const QString& projectTerm, bool billTime);

} // namespace tavrell::activities
