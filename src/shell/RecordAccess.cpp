/*
 * Gives record code a single place to ask who is logged on and what they may see. An access set
 * through `setRecordAccess` takes precedence; otherwise the answers come from the current session.
 */
#include "shell/RecordAccess.h"

#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

namespace tavrell::shell {

namespace {
RecordAccess* g_access = nullptr;
}

int SessionRecordAccess::userId() const
{
    return m_session.userId();
}

bool SessionRecordAccess::hasRight(Right right) const
{
    return m_session.Rights(right);
}

Visibility SessionRecordAccess::visibility() const
{
    return Visibility::of(m_session);
}

QString SessionRecordAccess::employeeName(int userId) const
{
    return GetEmployeeName(m_session, userId);
}

void setRecordAccess(RecordAccess* access)
{
    g_access = access;
}

bool hasRecordAccess()
{
    // True in just the cases where `recordAccess()` returns instead of throwing.
    return g_access != nullptr || currentSession().loggedOn();
}

const RecordAccess& recordAccess()
{
    if (g_access)
        return *g_access;
    if (!currentSession().loggedOn())
        throw DbError(DbError::Kind::Other, QStringLiteral("No user is logged on."));
    // Built once, after the logon check, and reused by later calls.
    static const SessionRecordAccess session(currentSession());
    return session;
}

} // namespace tavrell::shell
