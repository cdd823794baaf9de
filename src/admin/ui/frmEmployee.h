#pragma once

#include "admin/UserRows.h"
#include "admin/UserSave.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrell {
class DBase;
class Session;
}

namespace tavrell::admin {

/// The dialog in which the administrator makes or changes one row of
/// `users`: an employee (name, logon, password, access level and the
/// employees whose records he may see), a scheduling workgroup (its members)
/// or an equipment (who may book it). OK checks what was typed and writes
/// the row with its links in one transaction; a refusal says why and keeps
/// the dialog open with what was typed. The stored password is never shown:
/// an empty Password box on an existing employee keeps it.
class frmEmployee : public QDialog {
    Q_OBJECT
public:
    frmEmployee(DBase& db, const Session& session, QWidget* parent = nullptr);
    ~frmEmployee() override;

    /// Sets the dialog up for `row` of `kind` (a new row: id 0 and level 1)
    /// and shows it modally; returns when it is hidden.
    void ShowForm(UserKind kind, const UserRow& row, bool isNew);
    /// The set-up of ShowForm without showing the dialog.
    void LoadForm(UserKind kind, const UserRow& row, bool isNew);
    /// Checks and writes: 0 when saved, -1 when refused (a message was shown,
    /// nothing written) or the row was gone.
    int SaveIt();
    /// Fills the member list of the row: the linked employees first, checked.
    void FillLists();

    /// True from the moment the dialog is made until a save succeeds.
    bool bCanceled = true;
    /// True when the edited row turned out deleted by another workstation.
    bool rowGone() const { return m_rowGone; }
    /// What was saved (a new row's id included) once `bCanceled` is false.
    const UserEdit& saved() const { return m_edit; }

    QLineEdit *txtName, *txtLogon, *txtPassword;
    QComboBox* cmbAccess;
    QListWidget* lstExtended;
    QGroupBox* fraExtended;
    QLabel *lblAccess, *lblLogon, *lblPassword;
    QPushButton *cmdOK, *cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();
    UserEdit typed() const;

    DBase& m_db;
    const Session& m_session;
    UserKind m_kind = UserKind::Employee;
    UserRow m_row;
    bool m_isNew = true;
    bool m_rowGone = false;
    /// The row as loaded, for the check against another administrator's save.
    std::optional<StoredUser> m_loaded;
    UserEdit m_edit;
};

/// The help context ids of the dialog by kind, and of the administration window.
inline constexpr int AdministrationHelpContext = 166;
int employeeHelpContext(UserKind kind);

} // namespace tavrell::admin
