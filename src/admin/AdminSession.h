#pragma once

#include <QString>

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

/// The administration utility's set-up after its logon: the same fixed
/// vocabularies as the main program, but the session check stays off for
/// good. The utility writes no session row, so it never counts as a session
/// and neither Log User Off nor Clear RTS can end it.
void InitAdminConfig(Session& session);

/// Ends the sessions of the main program of employee `userId` (every `rts`
/// row of his): each program notices at its next session check. Returns the
/// number of sessions ended. Throws DbError.
int LogUserOff(DBase& db, int userId);
/// Ends every session of the main program. Throws DbError.
int ClearSessions(DBase& db);

} // namespace tavrell::admin
