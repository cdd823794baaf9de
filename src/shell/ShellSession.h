#pragma once

#include "foundation/Rights.h"

#include <QDateTime>
#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

/// What the shell reads of the logged-on session: who is logged on, since
/// when, and which rights they hold. The program hands the shell its logon
/// session; tests hand it one of their own.
class ShellSession {
public:
    virtual ~ShellSession() = default;

    /// The logged-on user's id (`users`.id).
    virtual int userId() const = 0;
    /// The time the session row in `rts` was written; invalid when none was.
    virtual QDateTime logonTime() const = 0;
    virtual bool hasRight(Right right) const = 0;
    /// Tells the user that `right` is missing.
    virtual void showNoAccess(Right right) const = 0;
    /// True when the open database is a replica of another.
    virtual bool isReplicaDatabase() const = 0;
    /// After the connection to the server came back: whether the session row
    /// is still this session's. False (and from then on the watchdog's
    /// message) when it was removed or taken over by a newer logon.
    virtual bool resumeAfterReconnect(DBase& db) { (void)db; return true; }
};

} // namespace tavrell::shell
