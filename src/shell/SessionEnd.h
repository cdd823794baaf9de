#pragma once

#include <QDateTime>

namespace tavrell {
class DBase;
class OptionsStore;
}
namespace tavrell::shell {


/// Removes this session's row from `rts`, so that other workstations and the
/// administration utility see the user as logged off. Only the row of this
/// session goes (the user's id and the logon time it was written with): a
/// session of the same user on another workstation keeps its row. Nothing is
/// deleted when no row was written (`logonTime` invalid). Returns the number
/// of rows deleted.
int DeleteSessionRow(DBase& db, int userId, const QDateTime& logonTime);

/// The end of a session, after the window state is stored: closes the options
/// cursor, removes the session row and closes the database. A failure to
/// remove the row is reported and the rest still runs.
void EndSession(DBase& db, OptionsStore& options, int userId, const QDateTime& logonTime);

} // namespace tavrell::shell
