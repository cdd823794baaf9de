#include "admin/AdminSession.h"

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

void InitAdminConfig(Session& session)
{
    // The vocabularies (activity types, project statuses, the fixed terms)
    // are fixed in code; what differs from the main program is the check.
    session.SessionCheckOff = true;
}

int LogUserOff(DBase& db, int userId)
{
    return db.Execute(QStringLiteral("DELETE FROM rts WHERE uid = ?"), {userId});
}

int ClearSessions(DBase& db)
{
    return db.Execute(QStringLiteral("DELETE FROM rts"));
}

} // namespace tavrell::admin
