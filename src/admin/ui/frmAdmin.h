#pragma once

#include "foundation/Session.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <optional>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrell {
class DBase;
class LogonDialog;
}

namespace tavrell::admin {

struct UserRow;
class AccessLevelsTab;
class UserFieldsTab;

/// "Administration": the one window of the administration utility. Its tabs
/// list the employees (with whether each is logged on to the main program),
/// the scheduling workgroups and the equipment of table `users`; New and Edit
/// open the users-row dialog `frmEmployee`. Log User Off ends the sessions of
/// the selected employee, Clear RTS every session of the main program.
///
/// `StartSession` logs on (administrators only) before the window shows;
/// closing the window ends the program.
class frmAdmin : public QMainWindow {
    Q_OBJECT
public:
    /// The tabs, in order.
    enum Tab { Employees, WorkGroups, Equipment, AccessLevels, UserFields };

    frmAdmin(DBase& db, Session& session, QWidget* parent = nullptr);
    ~frmAdmin() override;

    /// The start: the logon dialog in administrator mode (or "-l" and "-p"
    /// in `commandLine`), only an administrator let in, the session set up,
    /// the employees listed and the window shown. False when the program is
    /// to end (cancelled, refused, or an error that was shown).
    bool StartSession(const QStringList& commandLine = {});
    /// Run on the logon dialog before the logon (tests point it at their office).
    std::function<void(LogonDialog&)> prepareLogon;
    /// Reads the list of `kind` again from the database.
    void LoadUserlist(UserKind kind);

    /// The commands, as the menus and buttons run them.
    void newRow();
    void editRow();
    /// Deletes the selected row of the list tab showing: an employee through
    /// `frmDeleteEmployee`, a workgroup or equipment after a question.
    void deleteRow();
    /// Writes the access level loaded on the Access Levels tab. Throws DbError.
    void SaveAccesslevel();
    void logUserOff();
    void clearRTS();
    void showAbout();
    void showHelpTopics();

    /// The list of a kind.
    QTreeWidget* list(UserKind kind) const;
    /// The sort order the last column click chose: 0 ascending, 1 descending.
    int sortToggle() const { return m_sortToggle; }

    QTabWidget* tabAdmin;
    QTreeWidget *lstEmployees, *lstWorkGroups, *lstEquipment;
    QPushButton *cmdNew, *cmdEdit, *cmdDelete, *cmdSave;
    QMenu* mnActions;
    QAction *mnClearRTS, *mnExit, *mnNew, *mnEdit, *mnDelete, *mnLogOff, *mnHelpTopics, *mnAbout;
    AccessLevelsTab* accessLevels;
    UserFieldsTab* userFields;

protected:
    /// Unsaved access-level changes are offered for saving before the window closes.
    void closeEvent(QCloseEvent* event) override;
    /// Enter on a list edits its selected row, as a double-click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tabChanged(int index);
    void updateCommands();
    void sortList(QTreeWidget* list, int column);
    /// The kind of the tab showing; nothing on Access Levels and User Fields.
    std::optional<UserKind> shownKind() const;
    void fillItem(QTreeWidgetItem* item, const UserRow& row) const;
    /// The "Access Level" column's text of a level.
    QString levelText(int accLevel) const;
    void levelRenamed(int accLevel);
    void deleteEmployee(QTreeWidgetItem* item);
    void deleteScheduleRow(UserKind kind, QTreeWidgetItem* item);
    /// Takes `item` out of its list and selects a neighbour.
    void removeItem(QTreeWidget* list, QTreeWidgetItem* item);

    DBase& m_db;
    Session& m_session;
    std::array<bool, 5> m_tabLoaded{};
    int m_sortToggle = 0;
};

} // namespace tavrell::admin
