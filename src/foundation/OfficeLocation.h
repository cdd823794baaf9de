#pragma once

#include "foundation/DBase.h"

#include <QString>
#include <optional>

namespace tavrell {

/// Where the office database of an installation is: a file, or a database
/// on a PostgreSQL server. The ini file of the installation remembers the
/// choice (keys Database for a file; Server, Port, ServerDatabase,
/// ServerUser, ServerEncryption and ServerCAFile for a server, Server empty
/// for a file) and never the server's password, which only the keyring may keep.

/// The server office remembered in `section`; nullopt when the office is a file.
std::optional<ConnectionSettings> rememberedServer(const QString& section);
/// Remembers the office just opened: a file's absolute path, or the server's
/// host, port, database and user (never its password).
void rememberOffice(const QString& section, const ConnectionSettings& office);

/// The server password saved in the keyring for `server`; nullopt when none is saved.
std::optional<QString> readSavedServerPassword(const QString& section, const ConnectionSettings& server);
/// Saves the server password in the keyring, or forgets it (unticked, or
/// without a keyring). Returns true when saved.
bool writeSavedServerPassword(const QString& section, const ConnectionSettings& server, bool save);

/// A database path as typed, made absolute (a leading "~/" is the home
/// folder, a relative path is taken from the current folder) and cleaned;
/// empty for an empty text.
QString absoluteDatabasePath(const QString& typed);

/// What `path` names of the office database file `officePath`, by any
/// spelling (a link, "..", a relative path), also when it is not there yet:
/// "" for the database itself, "-wal", "-shm" or "-journal" for one of its
/// journals; nullopt for any other file. A file written there destroys the office.
std::optional<QString> officeFileNamed(const QString& officePath, const QString& path);
/// Why `what` ("a report", "a document") may not be written to `path`: it is
/// the database file of the SQLite office `office` or a journal of it, and the
/// file renamed over it would destroy the office. Empty for any other file
/// and for a server office.
QString officeFileOverwriteProblem(const ConnectionSettings& office, const QString& path, const QString& what);

/// True when a text typed where a database file is asked for is rather the
/// address of a database server: "postgresql://...", "user@host...",
/// "host:5432" or "host:5432/database".
bool looksLikeServerAddress(const QString& typed);
/// The server such an address names ("postgresql://user@host:port/database"
/// or "user@host:port/database"; the port is 5432 when none is given);
/// nullopt when it names no host. A password in the address is not kept.
std::optional<ConnectionSettings> parseServerAddress(const QString& typed);

/// Why a new office database cannot be created at `path`: the folder it
/// goes in cannot be made or written. Empty when it can.
QString newOfficeFolderProblem(const QString& path);

/// True when the open database holds no table in its schema: a server
/// database made for a new office that has none yet.
bool holdsNoTables(DBase& db);

} // namespace tavrell
