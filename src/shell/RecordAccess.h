#pragma once

#include "foundation/Rights.h"
#include "foundation/Visibility.h"

#include <QString>

namespace tavrell {
class Session;
}
namespace tavrell::shell {

/// What record code asks of the logged-on session: who is logged on, which
/// rights they hold and whose records they may see. The program installs the
/// logon session's; tests install their own.
class RecordAccess {
public:
    virtual ~RecordAccess() = default;

    /// The logged-on user's id.
    virtual int userId() const = 0;
    virtual bool hasRight(Right right) const = 0;
    /// Whose records the user may see.
    virtual Visibility visibility() const = 0;
    /// "All Users" for 0, the name of a visible user, or the empty text.
    virtual QString employeeName(int userId) const = 0;
};


/// The access of a logon session: its rights, its visible users and the
/// visibility made from them.
class SessionRecordAccess : public RecordAccess {
public:
    explicit SessionRecordAccess(const Session& session) : m_session(session) {}
    int userId() const override;
    bool hasRight(Right right) const override;
    Visibility visibility() const override;
    QString employeeName(int userId) const override;

private:
    const Session& m_session;
};

/// Installs another access than the logon session's (not owned); nullptr
/// goes back to the session's.
void setRecordAccess(RecordAccess* access);
/// The installed access, else the logon session's; throws DbError when no
/// user is logged on, so that nothing is read without the user's visibility.
const RecordAccess& recordAccess();
bool hasRecordAccess();

} // namespace tavrell::shell
