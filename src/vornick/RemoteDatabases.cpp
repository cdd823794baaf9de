/*
 * Keeps a numbered list of replica paths in an ini file, makes new replicas of a master office and
 * runs the exchanges between a master and a selection of replicas. Making a replica checks target
 * and master, opens the master, builds the copy in a folder beside the target, swaps it in and
 * lists it last, so a failure before the swap puts nothing at the target. The list lives in the
 * ini file alone, with no copy held in memory between calls. Creation reports refusals by throwing
 * OfficeFileError, while an exchange run counts its failures and goes on.
 */
#include "vornick/RemoteDatabases.h"

#include "foundation/DbError.h"
#include "foundation/IniFile.h"
#include "foundation/OfficeLocation.h"
#include "setup/ChangeTracking.h"
#include "setup/RemoteSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tavrell::vornick {

namespace RemoteDatabases {

namespace {

QString key(int number)
{
    return QStringLiteral("RemoteDB%1").arg(number);
}

// Trimmed, so a value of blanks alone counts as a free number, just as in `registered`.
QString valueOf(int number)
{
    return IniFile(iniPath()).read(key(number), Section).trimmed();
}

} // namespace

QString iniPath()
{
    return QFileInfo(iniFilePath()).dir().filePath(QStringLiteral("remotedatabase.ini"));
}

QList<Registration> registered()
{
    // One IniFile serves all the reads. Gaps are skipped but numbers kept: with values under 1 and
    // 3 the result holds the numbers 1 and 3, so `remove` needs a Registration's `number`, not its
    // place in the list.
    const IniFile ini(iniPath());
    QList<Registration> out;
    for (int n = 1; n <= Listed; ++n)
        if (const QString path = ini.read(key(n), Section).trimmed(); !path.isEmpty())
            out.append({n, path});
    return out;
}

int GetNextIndex()
{
    // Stops at the first gap: with 1 and 3 taken it gives 2, and once 2 is filled, 4.
    int n = 1;
    while (!valueOf(n).isEmpty())
        ++n;
    return n;
}

bool add(const QString& path)
{
    return IniFile(iniPath()).write(key(GetNextIndex()), Section, path);
}

bool remove(int number)
{
    // The other registrations keep their numbers; the emptied one is the next that `GetNextIndex`
    // can hand out if no lower one is free.
    return IniFile(iniPath()).write(key(number), Section, QString());
}

} // namespace RemoteDatabases

namespace {

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

const QString& remoteMasterText()
{
    // Static, so that the reference returned stays valid after the call.
    static const QString text = QStringLiteral(
        "The master database you have specified is a remote database.  Please specify a valid master database before "
        "syncing.");
    return text;
}

std::optional<ConnectionSettings> masterSettings(const QString& typed)
{
    std::optional<ConnectionSettings> settings = setup::syncTargetSettings(typed.trimmed());
    // Only a file path is made absolute; a server's settings, and a nullopt for text that names no
    // office, pass through as they are.
    if (settings && settings->engine == Engine::SQLite)
        settings->path = absoluteDatabasePath(settings->path);
    return settings;
}

namespace {

QString masterNotOpened(const QString& reason)
{
    return QStringLiteral("The master database could not be opened: ") + reason;
}

QString missingFileText(const ConnectionSettings& settings)
{
    // An empty text means nothing is known to be missing, which is also the answer for a server. A
    // folder at the path counts as missing, since isFile() is false for it.
    if (settings.engine != Engine::SQLite || QFileInfo(settings.path).isFile())
        return {};
    return QStringLiteral("The database %1 does not exist.").arg(shownPath(settings.path));
}

} // namespace

void checkMasterPresent(const ConnectionSettings& master)
{
    if (const QString missing = missingFileText(master); !missing.isEmpty())
        throw OfficeFileError(masterNotOpened(missing));
}

// `settings` is taken by value, so a password filled in here does not reach the caller's settings.
// `error` must not be null: it is written without a check.
bool openMaster(DBase& master, ConnectionSettings settings, const PasswordSource& password, QString* error)
{
    if (const QString missing = missingFileText(settings); !missing.isEmpty()) {
        *error = missing;
        return false;
    }
    // The source is asked only for a server office whose settings carry no password. Without a
    // source the opening is tried with the empty password.
    if (settings.engine == Engine::PostgreSQL && settings.password.isEmpty() && password) {
        const std::optional<QString> given = password(settings);
        // Only nullopt means that no password was given; an empty string is an answer and is
        // tried.
        if (!given) {
            *error = QStringLiteral("No password was given for %1.").arg(settings.describe());
            return false;
        }
        settings.password = *given;
    }
    const bool opened = master.openOffice(settings, error);
    settings.password.fill(u'\0');
    return opened;
}

void CheckMakeMaster(DBase& database)
{
    // A database already tracked is left alone whatever its role, so `CreateRemoteDB` must turn
    // away a replica before it calls this.
    if (!setup::ChangeTracking::isTracked(database))
        setup::ChangeTracking::switchOn(database, setup::ChangeTracking::Role::Master);
}

void CreateRemoteDB(const ConnectionSettings& master, const QString& replicaPath, const PasswordSource& password,
                    const ArchiveProgress& progress)
{
    const QString target = absoluteDatabasePath(replicaPath.trimmed());
    if (target.isEmpty())
        throw OfficeFileError(QStringLiteral("Please enter the path and filename of the remote database."));
    // An empty part means the target is the master file itself, which gets its own message; other
    // clashes are left to officeFileOverwriteProblem to put in words.
    if (master.engine == Engine::SQLite) {
        // A replica put at a name the master's journals take would be read as
        // the master's log at its next opening, or emptied as a stale one.
        if (const std::optional<QString> part = officeFileNamed(master.path, target); part && part->isEmpty())
            throw OfficeFileError(QStringLiteral("The remote database cannot be the master database itself.  Please "
                                                 "choose another file for it."));
        if (const QString problem = officeFileOverwriteProblem(master, target, QStringLiteral("a remote database"));
            !problem.isEmpty())
            throw OfficeFileError(problem);
    }
    // The file chosen is replaced only by the finished replica, and never
    // while the program works in it.
    if (QFileInfo(target).isFile()) {
        int sessions = 0;
        try {
            // When this throws, `sessions` stays 0 and the file may be replaced.
            sessions = OfficeArchive::openSessions(target);
        } catch (const OfficeFileError&) {
            // Not an office: nobody works in it.
        }
        if (sessions > 0)
            throw OfficeFileError(QStringLiteral("The database %1 is open in the program.  A remote database cannot "
                                                 "replace it.")
                                      .arg(shownPath(target)));
    }
    // Turns the callback's "go on" into "stop"; without a callback nothing is ever stopped.
    const auto stopped = [&](int percent) { return progress && !progress(percent); };

    // A master file is copied whole: no one may write it meanwhile.
    if (master.engine == Engine::SQLite)
        if (const int sessions = OfficeArchive::openSessions(master.path); sessions > 0)
            throw OfficeFileError(QStringLiteral("The master database is in use (%1 open session(s)).  A remote database "
                                                 "can be made only while no one works in the master.")
                                      .arg(sessions));
    DBase office;
    QString error;
    if (!openMaster(office, master, password, &error))
        throw OfficeFileError(masterNotOpened(error));
    // Can be asked only once the master is open, and must come before `CheckMakeMaster`, which may
    // write to it.
    if (setup::IsReplica(office))
        throw OfficeFileError(remoteMasterText());

    // A file there is replaced with its journals: a log its last program
    // left would otherwise be read into the new replica.
    std::optional<OfficeLock> replaced;
    // The lock is held until the function ends, through the building of the replica and the swap,
    // which is handed the same lock.
    if (QFileInfo::exists(target))
        replaced.emplace(target);

    const auto work = privateFolderBeside(target);
    const QString made = work->filePath(QFileInfo(target).fileName());
    try {
        // Tracking must be on before the file is copied, so that the snapshot already contains it.
        CheckMakeMaster(office);
        if (master.engine == Engine::SQLite) {
            // The grant needs the open master, which is closed before its file is copied;
            // `becomeReplica` then applies the grant to the copy.
            const setup::ChangeTracking::ReplicaGrant grant = setup::ChangeTracking::grantReplica(office);
            office.CloseDB();
            // The copy takes the first nine tenths of the progress: 50 percent of it is shown as
            // 45, and 100 as 90. The 95 asked below follows once the replica is complete.
            OfficeArchive::snapshot(master.path, made, [&](int percent) { return !stopped(percent * 9 / 10); });
            DBase copy;
            if (!copy.openOffice(ConnectionSettings::sqlite(made), &error))
                throw OfficeFileError(QStringLiteral("The copy of the master database could not be opened: ") + error);
            setup::ChangeTracking::becomeReplica(copy, grant);
            copy.CloseDB();
        } else {
            DBase copy;
            copy.createDatabase(ConnectionSettings::sqlite(made));
            // Narrowed while the new office is still without the master's data, so that others
            // cannot read it as it fills.
            QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            setup::ChangeTracking::makeReplicaOf(office, copy);
            copy.CloseDB();
            office.CloseDB();
        }
    } catch (const DbError& e) {
        throw OfficeFileError(e.text());
    }
    // The last point at which the user can stop; from here the swap and the registration run
    // through.
    if (stopped(95))
        throw OfficeFileError(QStringLiteral("The operation was stopped; no remote database was made."));
    // Needed for the snapshot, whose branch sets no permissions of its own.
    QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        swapInOffice(made, target, QStringLiteral(".before-remote"), QStringLiteral("creation of a remote database"),
                     replaced ? &*replaced : nullptr);
    } catch (const OfficeFileError& e) {
        throw OfficeFileError(QStringLiteral("The remote database could not be put at %1: %2").arg(shownPath(target), e.text()));
    }
    // Registered only after the swap, so the list never gains a path whose replica failed to
    // arrive. If the list cannot be written the replica stays, and the message says how to add it.
    if (!RemoteDatabases::add(target))
        throw OfficeFileError(QStringLiteral("The remote database %1 was created, but it could not be added to the list: "
                                             "%2 could not be written.  Add it with \"Add Existing Remote DB to List...\".")
                                  .arg(shownPath(target), shownPath(RemoteDatabases::iniPath())));
}

SyncRun syncReplicas(DBase& master, const QStringList& paths, SyncKind kind, setup::SyncLog& log,
                     const SyncStatus& status, const PasswordSource& password)
{
    SyncRun run;
    // Indexed by row like `paths`; it carries the failures of the first pass into the second.
    QList<bool> failed(paths.size(), false);
    const auto tell = [&](int row, const QString& text) {
        if (status)
            status(row, text);
    };
    // Runs one exchange and keeps the counts. `row` must be a valid index of `paths`, and
    // conflicts are added only from an exchange that succeeded.
    const auto exchange = [&](int row, int code, const QString& during, const QString& after) {
        tell(row, during);
        ++run.ran;
        const setup::SyncOutcome outcome = setup::SyncWithMaster(master, paths[row], code, log, password);
        if (outcome.ok) {
            run.conflicts += outcome.conflicts;
            tell(row, after);
            return;
        }
        ++run.failed;
        failed[row] = true;  // said and logged by the exchange
        tell(row, QStringLiteral("Failed."));
    };
    // With three replicas of which one fails to import, the second pass runs two exports: `ran` is
    // 5 and `failed` is 1. An empty selection also comes this way and returns zero counts.
    if (kind == SyncKind::Full && paths.size() != 1) {
        for (int row = 0; row < paths.size(); ++row)
            exchange(row, int(setup::ExchangeKind::Import), QStringLiteral("Syncing to Master..."), QStringLiteral("Waiting..."));
        for (int row = 0; row < paths.size(); ++row)
            if (!failed[row])
                exchange(row, int(setup::ExchangeKind::Export), QStringLiteral("Syncing to Remote..."), QStringLiteral("Done."));
        return run;
    }
    // SyncKind is mapped case by case, not cast, since the codes belong to the separate
    // enumeration ExchangeKind. Full gets here only with a single replica.
    const int code = kind == SyncKind::Full     ? int(setup::ExchangeKind::Both)
                     : kind == SyncKind::Import ? int(setup::ExchangeKind::Import)
                                                : int(setup::ExchangeKind::Export);
    for (int row = 0; row < paths.size(); ++row)
        exchange(row, code, QStringLiteral("Syncing..."), QStringLiteral("Done."));
    return run;
}

} // namespace tavrell::vornick
