#pragma once

#include "foundation/DBase.h"
#include "foundation/Visibility.h"

#include <QFile>
#include <QString>
#include <functional>
#include <optional>

namespace tavrell {
class Session;
}

namespace tavrell::setup {

/// The conflict log of one run of synchronisations: UTF-8 text, every line
/// ended by CR LF, in the user's data folder and readable by its owner only.
/// The caller opens it (emptied) at the start of a run and writes the
/// preamble; each `SyncWithMaster` appends its block.
class SyncLog {
public:
    /// synclog.txt in the user's data folder.
    static QString defaultPath();

    /// Opens the log at `path` emptied, creating it (and its folder) for its
    /// owner only; false, with the reason in `error`.
    bool open(const QString& path, QString* error);
    /// Writes what waits of the log and closes it; false, with the reason in
    /// `error`, when the disk did not take all of it.
    bool close(QString* error = nullptr);
    /// Writes what waits of the log onto the disk, leaving it open; false,
    /// with the reason in `error`, when the disk did not take all of it.
    bool flush(QString* error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    void line(const QString& text = {});
    /// The lines that open every run's log.
    void preamble();

private:
    QFile m_file;
};

/// The exchange kinds, seen from the open database.
enum class ExchangeKind { Export = 1, Import = 2, Both = 4 };

/// What one synchronisation came to: a failure is told apart from an
/// exchange without conflicts.
struct SyncOutcome {
    bool ok = false;
    qint32 conflicts = 0;
    QString failure;  ///< the reason in words, already shown to the user
    /// The changes went across, also when the run then failed (a replica
    /// that can never agree with its master again): the office changed.
    bool exchanged = false;
};

/// The other member of a synchronisation named as typed: a PostgreSQL office
/// as "user@host:port/database" (the port may be left out), anything else as
/// the path of an office file. Empty for an empty text.
std::optional<ConnectionSettings> syncTargetSettings(const QString& target);

/// Gives the password of a PostgreSQL target (asked for or from the
/// keyring); nullopt when the user gave none.
using TargetPassword = std::function<std::optional<QString>(const ConnectionSettings&)>;
/// Told as the exchange goes through the tables: done of total.
using SyncProgress = std::function<void(int done, int total)>;

/// Exchanges the changes of `database` with `target`, the other member of
/// its replica set, as `exchange` says (1, 2 or 4), writes the conflicts
/// the exchange left into the log and empties the conflict tables of both.
/// Shows its own failures (a target that cannot be opened, one outside the
/// replica set, a schema version of its own, a refused write) and says so in
/// the outcome; a direction that fails leaves its receiving office as it was.
/// The log lists in full only the conflicting records `visible` may see;
/// any other is named by its table and id alone.
SyncOutcome SyncWithMaster(DBase& database, const QString& target, int exchange, SyncLog& log,
                           const TargetPassword& password = {}, const SyncProgress& progress = {},
                           const Visibility& visible = Visibility::everyone());

/// The same with the target's connection given; `target` names it in the log
/// and the messages.
SyncOutcome SyncWithMaster(DBase& database, ConnectionSettings targetSettings, const QString& target, int exchange,
                           SyncLog& log, const TargetPassword& password = {}, const SyncProgress& progress = {},
                           const Visibility& visible = Visibility::everyone());

/// Writes the conflicts of one table of `database` into the log as the
/// conflict report lays them out and returns how many it wrote. `intype`
/// keeps only the rows of that kind of `files` row. A record whose owner
/// `visible` may not see is named by its id only: no heading value, no
/// column lines (it still counts).
int ReportConflicts(const QString& table, const QString& headingName, const QString& firstHeading,
                    const QString& secondHeading, const QString& parentTable, const QString& linkColumn,
                    const QString& parentKey, SyncLog& log, DBase& database, std::optional<int> intype = {},
                    const Visibility& visible = Visibility::everyone());

/// True when `database` is a remote replica of a replica set. Never fails.
bool IsReplica(DBase& database);

/// The closing message of a run of synchronisations: "No conflicts
/// occurred.", or the count with the question whether to read the log; a
/// run in which `failed` of `exchanges` failed says so and offers the log
/// too. True when the user wants to read the log.
bool askToViewSyncLog(qint32 conflicts, int failed = 0, int exchanges = 0);

/// What every program of the installation does once logged on to an office:
/// the session's replica flag set from `IsReplica`, a member of a replica
/// set read by its tracked schema (and given the key counters of its range
/// when it was made without them). Never fails: an office whose tracking
/// cannot be mended is read as it is.
void LoadReplicaMark(DBase& database, Session& session);

} // namespace tavrell::setup
