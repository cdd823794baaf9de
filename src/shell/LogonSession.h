/*
 * Adapts a `Session` to the `ShellSession` interface, so that shell code can work against the
 * interface alone.
 */
#pragma once

#include "shell/ShellSession.h"

namespace tavrell {
class DBase;
class Session;
}
namespace tavrell::shell {


/// The shell's view of the session a logon established.
class LogonSession : public ShellSession {
public:
    explicit LogonSession(Session& session) : m_session(session) {}

    int userId() const override;
    QDateTime logonTime() const override;
    bool hasRight(Right right) const override;
    void showNoAccess(Right right) const override;
    bool isReplicaDatabase() const override;
    bool resumeAfterReconnect(DBase& db) override;

private:
    // Not owned: the session must outlive this object, which calls it each time.
    Session& m_session;
};

} // namespace tavrell::shell
