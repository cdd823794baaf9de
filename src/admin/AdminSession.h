#pragma once

#include <QString>
#include <stdexcept>

namespace tavrell {
class DBase;
class Session;
}

namespace tavrell::admin {

/// The access level of the administrators: the only level that may use the
/// administration utility, and the one an administrator cannot leave himself.
inline constexpr int AdministratorLevel = 10;

/// Whether the logged-on user of `session` is an administrator.
bool isAdministrator(const Session& session);

/// "You must be an administrator to access this program."
QString notAdministratorText();

/// Why a remote database (a replica) changes none of the rows its master
/// keeps for the whole set: the next synchronization puts the master's users
/// rows and user-field classes back, while what a delete or a class change
/// took with them (an employee's records, the values of a field) would reach
/// the master and every other replica.
QString remoteDatabaseText();
/// Says remoteDatabaseText() and returns true when `session` is logged on
/// to a remote database; the commands that would change those rows call it
/// before anything is asked or written.
bool refusedOnRemoteDatabase(const Session& session);

/// Why a write of the administration was refused inside its transaction,
/// read from the database rather than from the session: another
/// administration program may have changed either since the logon.
class AdministratorRefused : public std::runtime_error {
public:
    enum class Reason {
        NoLongerAdministrator, ///< the saving user's row is gone or no longer of level 10
        NoAdministratorLeft,   ///< the write would leave no employee of level 10
    };
    explicit AdministratorRefused(Reason reason);
    Reason reason() const { return m_reason; }
    QString text() const;

private:
    Reason m_reason;
};

/// The first step of every write of the administration, inside its
/// transaction: locks the rows of the office's administrators (on
/// PostgreSQL in the order of their ids, so that two administration
/// programs writing at once take turns, the second reading what the first
/// wrote) and throws AdministratorRefused unless `userId` is still an
/// employee of level 10. Throws DbError.
void lockAdministrators(DBase& db, int userId);
/// The last step of a write that changes or deletes employees, inside its
/// transaction: throws AdministratorRefused when no employee of level 10
/// remains. Throws DbError.
void requireAnAdministrator(DBase& db);

/// The administration utility's set-up after its logon: the same fixed
/// vocabularies as the main program, but the session check stays off for
/// good. The utility writes no session row, so it never counts as a session
/// and neither Log User Off nor Clear RTS can end it.
void InitAdminConfig(Session& session);

/// Ends the sessions of the main program of employee `userId` (every `rts`
/// row of his): each program notices at its next session check. Returns the
/// number of sessions ended. Like every write of the administration, ends
/// nothing unless `administratorId` is still an administrator (throws
/// AdministratorRefused). Throws DbError.
int LogUserOff(DBase& db, int userId, int administratorId);
/// Ends every session of the main program, as LogUserOff does. Throws
/// AdministratorRefused and DbError.
int ClearSessions(DBase& db, int administratorId);

} // namespace tavrell::admin
