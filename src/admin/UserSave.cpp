#include "admin/UserSave.h"

#include "admin/AdminSession.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"

#include <QSet>
#include <QSqlQuery>

namespace tavrell::admin {

namespace {

/// Workgroups and equipment never log on: their logon and password say so.
const QString NotApplicable = QStringLiteral("na");

/// True when a row of `users` other than `id`, of any kind (workgroups and
/// equipment hold "na"), holds `logon` as the logon compares them, not by
/// the engine's letter case.
bool logonTaken(DBase& db, int id, const QString& logon)
{
    bool taken = false;
    db.readRows(QStringLiteral("SELECT Logon FROM users WHERE id <> ?"), {id}, [&](QSqlQuery& q) {
        while (!taken && q.next())
            taken = sameLogon(q.value(0).toString(), logon);
    });
    return taken;
}

/// Of `members`, in their order, those still employees: one deleted on
/// another workstation since the dialog listed him is linked to no one.
QList<int> stillEmployees(DBase& db, const QList<int>& members)
{
    if (members.isEmpty())
        return {};
    QSet<int> employees;
    db.readRows(QStringLiteral("SELECT id FROM users WHERE type = ?"), {int(UserKind::Employee)}, [&](QSqlQuery& q) {
        while (q.next())
            employees.insert(q.value(0).toInt());
    });
    QList<int> kept;
    for (const int member : members)
        if (employees.contains(member))
            kept.append(member);
    return kept;
}

} // namespace

QString refusalText(UserRefusal refusal)
{
    switch (refusal) {
    case UserRefusal::None:
        return {};
    case UserRefusal::NoName:
        return QStringLiteral("You must enter a name.");
    case UserRefusal::NoLogon:
        return QStringLiteral("You must enter a logon.");
    case UserRefusal::InvalidLogonCharacter:
        return QStringLiteral("Invalid logon character.");
    case UserRefusal::NoAccessLevel:
        return QStringLiteral("You must choose an access level.");
    case UserRefusal::OwnLevel:
        return QStringLiteral("You cannot change yourself to a level other than administrator.  Logon as a "
                              "different administrator to change your access level.");
    case UserRefusal::LogonTaken:
        return QStringLiteral("Logon name already exists.  Logon must be unique.");
    case UserRefusal::NoPassword:
        return QStringLiteral("You must enter a password.");
    case UserRefusal::PasswordLength:
        return QStringLiteral("The password must be %1 to %2 characters long.")
            .arg(MinPasswordLength)
            .arg(PasswordHash::MaxLength);
    }
    return {};
}

std::optional<StoredUser> readStoredUser(DBase& db, int id)
{
    std::optional<StoredUser> stored;
    db.readRows(QStringLiteral("SELECT Name, Logon, Password, accLevel FROM users WHERE id = ?"), {id},
                [&](QSqlQuery& q) {
                    if (q.next())
                        stored = StoredUser{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toInt(), {}};
                });
    if (!stored)
        return stored;
    db.readRows(QStringLiteral("SELECT extid FROM extaccess WHERE userid = ? ORDER BY extid"), {id}, [&](QSqlQuery& q) {
        while (q.next())
            stored->members.append(q.value(0).toInt());
    });
    return stored;
}

UserRefusal checkUser(DBase& db, const UserEdit& edit, int currentUserId)
{
    // A name or logon of blanks alone would be stored empty.
    if (edit.name.trimmed().isEmpty())
        return UserRefusal::NoName;
    if (edit.kind != UserKind::Employee)
        return UserRefusal::None;
    const QString logon = edit.logon.trimmed();
    if (logon.isEmpty())
        return UserRefusal::NoLogon;
    if (logon.contains(u'\'') || logon.contains(u'"'))
        return UserRefusal::InvalidLogonCharacter;
    if (edit.accLevel < 1 || edit.accLevel > AdministratorLevel)
        return UserRefusal::NoAccessLevel;
    if (edit.id != 0 && edit.id == currentUserId && edit.accLevel != AdministratorLevel)
        return UserRefusal::OwnLevel;
    if (logonTaken(db, edit.id, logon))
        return UserRefusal::LogonTaken;
    if (edit.password.isEmpty())
        return edit.id == 0 ? UserRefusal::NoPassword : UserRefusal::None;
    if (edit.password.size() < MinPasswordLength || edit.password.size() > PasswordHash::MaxLength)
        return UserRefusal::PasswordLength;
    return UserRefusal::None;
}

UserSaveResult SaveUser(DBase& db, UserEdit& edit, int administratorId)
{
    const bool employee = edit.kind == UserKind::Employee;
    // Hashed before the transaction: the hash takes a noticeable moment.
    const QString password = employee ? (edit.password.isEmpty() ? QString() : PasswordHash::hash(edit.password)) : NotApplicable;
    UserSaveResult result = UserSaveResult::Saved;
    int id = edit.id;
    QList<int> savedMembers;
    runRetryingBusy(db, [&] {
        result = UserSaveResult::Saved;
        id = edit.id;
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        // Read again inside the write: the unique index folds the letters
        // of ASCII only on SQLite, so "ÅSA" saved on another workstation
        // since the dialog's check would pass it. Two saves cannot both read
        // here first: SQLite's write transaction holds the file from its
        // start, and on PostgreSQL every save of the administration waits
        // for the administrators' rows locked above.
        if (employee && logonTaken(db, id, edit.logon.trimmed())) {
            result = UserSaveResult::LogonTaken;
            return;
        }
        // Compared where no other administration's save can come between:
        // each waits for the administrators' rows locked above.
        if (id != 0 && edit.loaded) {
            const std::optional<StoredUser> stored = readStoredUser(db, id);
            if (stored && *stored != *edit.loaded) {
                result = UserSaveResult::ChangedMeanwhile;
                return;
            }
        }
        // Read where no delete of the administration can come between: it
        // too waits for the administrators' rows.
        const QList<int> members = stillEmployees(db, edit.members);
        std::unique_ptr<RecSet> rs;
        if (id == 0) {
            rs = db.OpenRecordset(QStringLiteral("SELECT * FROM users WHERE id = ?"), {0});
            rs->AddNew();
            rs->setCols(QStringLiteral("type"), int(edit.kind));
            rs->setCols(QStringLiteral("accLevel"), employee ? edit.accLevel : 1);
        } else {
            rs = db.OpenRecordset(QStringLiteral("SELECT * FROM users WHERE id = ? AND type = ?"), {id, int(edit.kind)});
            if (rs->eof()) {
                result = UserSaveResult::Gone;
                return;
            }
            rs->Edit();
            if (employee)
                rs->setCols(QStringLiteral("accLevel"), edit.accLevel);
        }
        rs->setCols(QStringLiteral("Name"), edit.name.trimmed());
        rs->setCols(QStringLiteral("Logon"), employee ? edit.logon.trimmed() : NotApplicable);
        if (!password.isEmpty())
            rs->setCols(QStringLiteral("Password"), password);
        rs->setCols(QStringLiteral("Num"), int(members.size()));
        try {
            rs->Update();
        } catch (const DbError& e) {
            // The one unique rule of the row: an employee's logon, which
            // another workstation saved after the check.
            if (!employee || e.kind() != DbError::Kind::Constraint)
                throw;
            result = UserSaveResult::LogonTaken;
            return;
        }
        if (id == 0)
            id = int(rs->newKey());
        else
            // The links the dialog lists, to employees, are its to replace.
            // An employee's link to a branch (whose members he then sees),
            // which this program neither lists nor writes, stays his.
            db.Execute(QStringLiteral("DELETE FROM extaccess WHERE userid = ? "
                                      "AND extid NOT IN (SELECT id FROM users WHERE type <> ?)"),
                       {id, int(UserKind::Employee)});
        QList<QVariantList> links;
        links.reserve(members.size());
        for (const int member : members)
            links.append({id, member});
        if (!links.isEmpty())
            db.bulkInsert(QStringLiteral("extaccess"), {QStringLiteral("userid"), QStringLiteral("extid")}, links);
        if (employee)
            requireAnAdministrator(db);
        tx.commit();
        savedMembers = members;
    });
    if (result == UserSaveResult::Saved) {
        edit.id = id;
        edit.members = savedMembers;
    }
    return result;
}

} // namespace tavrell::admin
