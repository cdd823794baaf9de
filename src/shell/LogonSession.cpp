/*
 * Answers the shell's questions about the logon by passing each call to the wrapped `Session`.
 * Nothing is copied or cached here, so the answers follow that session as it changes.
 */
#include "shell/LogonSession.h"

#include "foundation/Session.h"

namespace tavrell::shell {

int LogonSession::userId() const
{
    return m_session.userId();
}

QDateTime LogonSession::logonTime() const
{
    return m_session.LogonTime;
}

bool LogonSession::hasRight(Right right) const
{
    return m_session.Rights(right);
}

void LogonSession::showNoAccess(Right right) const
{
    m_session.rights.ShowNoAccess(right);
}

bool LogonSession::isReplicaDatabase() const
{
    return m_session.IsReplicaDatabase;
}

bool LogonSession::resumeAfterReconnect(DBase& db)
{
    return m_session.compareSessionRow(db);
}

} // namespace tavrell::shell
