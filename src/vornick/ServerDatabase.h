#pragma once

#include "foundation/DBase.h"
#include "vornick/OfficeCopy.h"

#include <QString>

namespace tavrell::vornick {

/// What is known of the database on a PostgreSQL server that a copy of the
/// office is to go to, before the copy: whether it exists, what it holds,
/// and what stands in the way.
struct ServerDatabaseState {
    bool exists = false;
    /// The database is missing and the account may create databases.
    bool mayCreate = false;
    /// Why the copy cannot go there through this account (it may not make
    /// the office's tables, or may not create the missing database), with
    /// what the administrator must do; empty when nothing stands in the way.
    QString problem;
    CopyTarget content;  ///< what the database holds (when it exists)
};

/// The server database of a copy: found, looked at, and made when missing.
/// A server database is created only under the name the user gave (the
/// server never gets another: a name it would shorten is refused) and only
/// by an account the server lets create databases; otherwise the user is
/// told exactly what the administrator must create.
class ServerDatabase {
public:
    /// Looks at the database `server` names, connecting on the calling
    /// thread. Throws OfficeFileError, with the connection's failure in
    /// words, when the server cannot be reached or refuses the account.
    static ServerDatabaseState inspect(const ConnectionSettings& server);

    /// Creates the database `server` names, owned by its account, with the
    /// encoding UTF8. Throws OfficeFileError when the name cannot be kept
    /// as given or the server refuses.
    static void create(const ConnectionSettings& server);

    /// Why `name` cannot be a database's name on the server; empty when it can.
    static QString nameProblem(const QString& name);
};

} // namespace tavrell::vornick
