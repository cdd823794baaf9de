/*
 * Holds the checks that administration work has to pass and the two commands that end sessions.
 * Some checks look only at the Session object, while lockAdministrators and requireAnAdministrator
 * ask the database and throw AdministratorRefused, whose text is meant for the user. A change
 * opens a transaction, calls lockAdministrators, does its work and commits, as endSessions shows;
 * a throw on the way leaves the change uncommitted.
 */
#include "admin/AdminSession.h"

#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"

namespace tavrell::admin {

bool isAdministrator(const Session& session)
{
    return session.loggedOn() && session.AccessLevel == AdministratorLevel;
}

QString notAdministratorText()
{
    return QStringLiteral("You must be an administrator to access this program.");
}

QString remoteDatabaseText()
{
    return QStringLiteral("This database is a remote database: its employees, workgroups, equipment, access levels "
                          "and user-field classes are changed in the master database, which this database follows "
                          "at its next synchronization (a change made here would be undone by it).  Nothing was "
                          "changed.");
}

// True means the message has been shown and the caller has to stop before changing anything.
bool refusedOnRemoteDatabase(const Session& session)
{
    if (!session.IsReplicaDatabase)
        return false;
    AppMsgBox(remoteDatabaseText(), vbOKOnly | vbExclamation);
    return true;
}

namespace {

QString refusedText(AdministratorRefused::Reason reason)
{
    using Reason = AdministratorRefused::Reason;
    switch (reason) {
    case Reason::NoLongerAdministrator:
        return QStringLiteral("You are no longer an administrator: another administrator has changed or deleted your "
                              "employee record.  Nothing was saved.");
    case Reason::NoAdministratorLeft:
        return QStringLiteral("The office would be left without an administrator (an employee of access level %1).  "
                              "Nothing was saved.")
            .arg(AdministratorLevel);
    }
    return {};
}

} // namespace

// The text is also what(), which the reporting of any error shows.
AdministratorRefused::AdministratorRefused(Reason reason)
    : std::runtime_error(refusedText(reason).toStdString())
    , m_reason(reason)
{
}

QString AdministratorRefused::text() const
{
    return refusedText(m_reason);
}

// Has to run inside the caller's transaction, since the row locks last only until that ends.
// Locking in id order keeps two administrations from each holding a row the other waits for.
void lockAdministrators(DBase& db, int userId)
{
    // SQLite's write transaction holds the whole file already.
    if (db.engine() == Engine::PostgreSQL)
        db.run(QStringLiteral("SELECT id FROM users WHERE type = 0 AND accLevel = ? ORDER BY id FOR UPDATE"),
               {AdministratorLevel}, true);
    // Asked only after the locking, so that another transaction cannot change an administrator's
    // level between this check and the commit. A deleted user gives Null and is refused like a
    // demoted one.
    const QVariant level = db.scalar(QStringLiteral("SELECT accLevel FROM users WHERE id = ? AND type = 0"), {userId});
    if (level.isNull() || level.toInt() != AdministratorLevel)
        throw AdministratorRefused(AdministratorRefused::Reason::NoLongerAdministrator);
}

// Counts what the current transaction sees, so it belongs after the change to users and before the
// commit. If the only administrator was just demoted, the count is 0 and the throw keeps that from
// being committed.
void requireAnAdministrator(DBase& db)
{
    if (db.scalar(QStringLiteral("SELECT count(*) FROM users WHERE type = 0 AND accLevel = ?"), {AdministratorLevel})
            .toInt()
        == 0)
        throw AdministratorRefused(AdministratorRefused::Reason::NoAdministratorLeft);
}

void InitAdminConfig(Session& session)
{
    // The vocabularies (activity types, project statuses, the fixed terms)
    // are fixed in code; what differs from the main program is the check.
    session.SessionCheckOff = true;
}

namespace {

// An administrator demoted or deleted in another administration program
// ends nobody's work from hers.
int endSessions(DBase& db, int administratorId, const QString& sql, const QVariantList& values)
{
    // Assigned rather than added to in the lambda, so a repeated attempt does not count twice.
    int ended = 0;
    runRetryingBusy(db, [&] {
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        ended = db.Execute(sql, values);
        tx.commit();
    });
    return ended;
}

} // namespace

int LogUserOff(DBase& db, int userId, int administratorId)
{
    return endSessions(db, administratorId, QStringLiteral("DELETE FROM rts WHERE uid = ?"), {userId});
}

int ClearSessions(DBase& db, int administratorId)
{
    // With no condition every row of rts goes, including one of the administrator who gives the
    // command.
    return endSessions(db, administratorId, QStringLiteral("DELETE FROM rts"), {});
}

} // namespace tavrell::admin
