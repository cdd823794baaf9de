#pragma once

#include "foundation/DBase.h"
#include "vornick/OfficeArchive.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrell::setup {
class SyncLog;
}

namespace tavrell::vornick {

/// The registered remote replicas of the office: remotedatabase.ini in the
/// user's configuration folder (beside the installation's ini file, made
/// for its owner only), section "Remote Databases", keys "RemoteDB<n>" from
/// 1 whose value is a replica's path. An empty value or a missing key is a
/// free number; removing a registration empties its value.
namespace RemoteDatabases {

inline const QString Section = QStringLiteral("Remote Databases");
/// The numbers the list shows.
inline constexpr int Listed = 300;

QString iniPath();

struct Registration {
    int number = 0;
    QString path;
};
/// The registrations numbered 1 to `Listed` that hold a path, in number order.
QList<Registration> registered();
/// The lowest free number.
int GetNextIndex();
/// Registers `path` under the lowest free number; false when the file
/// could not be written.
bool add(const QString& path);
/// Empties the registration `number`; false when the file could not be written.
bool remove(int number);

} // namespace RemoteDatabases

/// The master of a replica set named as typed: an office file, or a
/// PostgreSQL office "user@host:port/database".
std::optional<ConnectionSettings> masterSettings(const QString& typed);
/// Asks for (or takes from the keyring) the password of a server office;
/// nullopt when none was given.
using PasswordSource = std::function<std::optional<QString>(const ConnectionSettings&)>;

/// Opens the master `settings` names; false, with the reason in `error`.
bool openMaster(DBase& master, ConnectionSettings settings, const PasswordSource& password, QString* error);

/// Refuses a master file that is not there, in the words `CreateRemoteDB`
/// uses, before anything is asked of the user; a server master is checked
/// only when it is opened. Throws OfficeFileError.
void checkMasterPresent(const ConnectionSettings& master);

/// "The master database you have specified is a remote database. ..."
const QString& remoteMasterText();

/// Makes the open office a replica set's master ("Replicable"): change
/// tracking switched on with the office's own identity, when it is not yet.
/// Throws DbError.
void CheckMakeMaster(DBase& database);

/// Makes a replica of the master at `replicaPath` and registers it. The
/// replica is made in an owner-only temporary file beside its path (a
/// consistent copy of a master file, or a new office filled from a server
/// master), given its identity, key range and the replica mark, and only
/// then renamed to its path, replacing a file there, and registered. A path
/// that names the master, or an office someone has open, is refused; a
/// master that is a replica, or one in use (its file is copied whole), too.
/// Throws OfficeFileError with the reason; nothing is left behind then (the
/// master may have been made replicable, and a key range taken).
/// `progress` returning false stops it the same way.
void CreateRemoteDB(const ConnectionSettings& master, const QString& replicaPath, const PasswordSource& password = {},
                    const ArchiveProgress& progress = {});

/// The exchange kinds of the synchronisation menu, seen from the master.
enum class SyncKind { Full = 0, Import = 1, Export = 2 };

/// How one run of the synchronisation menu ended.
struct SyncRun {
    qint32 conflicts = 0;
    int failed = 0;  ///< exchanges that failed (each shown and logged)
    int ran = 0;     ///< exchanges run (a replica failed in the first pass has no second)
};
/// Told the status text of the replica at `row` of the selection.
using SyncStatus = std::function<void(int row, const QString& status)>;

/// Synchronises the open `master` with the replicas `paths` as `kind` says:
/// a full exchange over other than one replica in two passes (every replica
/// into the master, then the master into every replica, so each receives
/// the others' changes), a single full exchange, an import or an export in
/// one pass. Each exchange appends its block to `log`; one that fails is
/// shown (by the exchange), logged, marked "Failed." and the others go on.
SyncRun syncReplicas(DBase& master, const QStringList& paths, SyncKind kind, setup::SyncLog& log,
                     const SyncStatus& status = {}, const PasswordSource& password = {});

} // namespace tavrell::vornick
