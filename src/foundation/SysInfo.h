#pragma once

#include <memory>

namespace tavrell {

class DBase;
class RecSet;
class Session;

/// Reads the one sysinfo row right after the database opened at logon.
/// Refuses a database whose schema version is not exactly this program's
/// (telling the user whether to upgrade the database or the program), else
/// copies the company texts and the news delay into the session. The cursor
/// stays open on the row for the rights; the caller closes it.
/// Returns false after a message; the caller then ends the program.
bool LoadSysInfo(DBase& db, Session& session, std::unique_ptr<RecSet>& sysinfo);

} // namespace tavrell
