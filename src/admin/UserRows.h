#pragma once

#include "foundation/Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// One row of table `users` as the administration window lists it.
struct UserRow {
    int id = 0;
    UserKind type = UserKind::Employee;
    QString Name;
    QString Logon;
    int accLevel = 0;
    int num = 0;              ///< entries of the member list when last saved
    bool loggedIn = false;    ///< employees: at least one session row in `rts`
};

/// The rows of `kind` in name order, each employee with whether the main
/// program holds a session of his; read in one statement. Throws DbError.
QList<UserRow> LoadUserRows(DBase& db, UserKind kind);

/// The row `id` of `kind` as it is now; nullopt when it is gone (deleted on
/// another workstation) or of another kind. Throws DbError.
std::optional<UserRow> findUserRow(DBase& db, int id, UserKind kind);

/// One employee the member list of a row offers.
struct MemberEntry {
    int id = 0;
    QString Name;
    bool linked = false;      ///< the row already links him (`extaccess`)
};

/// The member list of row `rowId` (0 for a new row): every employee but the
/// row itself, the linked ones first, each group in name order. Throws DbError.
QList<MemberEntry> memberEntries(DBase& db, int rowId);

/// Employees an older office let share one logon (without regard to case):
/// the logon cannot tell them apart, and the office goes without the index
/// that keeps logons unique until each has his own. Each entry is one logon
/// with its employees' names, in logon and name order. Throws DbError.
struct SharedLogon {
    QString logon;
    QStringList names;
};
QList<SharedLogon> sharedLogons(DBase& db);
/// What the administrator is told of them; empty when there are none.
QString sharedLogonsText(const QList<SharedLogon>& shared);

} // namespace tavrell::admin
