#include "vornick/OfficeArchive.h"

#include "vornick/OfficeFile.h"
#include "vornick/OfficeMigration.h"

#include "foundation/DBase.h"
#include "foundation/OfficeLocation.h"
#include "foundation/OfficeSwap.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "setup/ChangeTracking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tavrell::vornick {

namespace {

constexpr int kPagesPerStep = 1024;
constexpr qint64 kReadChunk = 1 << 20;
// An office's pages deflate to a third or so; even a large office that is
// nearly all free pages of zeros packs only about 210 to 1 at the level the
// backup uses. An archive that claims far more of a large file (deflate's
// best is about 1,030 to 1) is no backup of an office but a zip bomb, and is
// refused before anything is written.
constexpr double kMostUnpackedPerPacked = 600.0;
constexpr qint64 kRatioCheckedFrom = qint64(64) << 20;
// Room the restored file leaves on its disk: the office's own journal, and
// the other programs of the machine.
constexpr qint64 kFreeSpaceKept = qint64(16) << 20;

bool reportProgress(const ArchiveProgress& progress, int percent)
{
    return !progress || progress(std::clamp(percent, 0, 100));
}

const QString kStopped = QStringLiteral("The operation was stopped; nothing was changed.");

/// Copies the office into `snapshotPath` as one consistent state (progress
/// from 0 to `upTo`).
void snapshotOffice(const QString& officePath, const QString& snapshotPath, const ArchiveProgress& progress, int upTo)
{
    if (const QString problem = OfficeArchive::officeFileProblem(officePath); !problem.isEmpty())
        throw OfficeFileError(problem);
    SqliteConnection source;
    // Opened for reading and writing (never created): reading a database in
    // write-ahead-log mode takes part in its shared index.
    if (const QString error = source.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The database %1 could not be opened.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    sqlite3_busy_timeout(source.get(), 10000);
    // One read transaction for the whole copy: every step reads the same
    // state, whatever other workstations write meanwhile.
    if (const QString error = source.exec("BEGIN; SELECT count(*) FROM sqlite_master;"); !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The database %1 could not be read.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    const QString notOffice =
        QStringLiteral("%1 is not an office database. Nothing was written.").arg(QDir::toNativeSeparators(officePath));
    if (!source.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sysinfo'", notOffice))
        throw OfficeFileError(notOffice);

    createOwnerOnlyFile(snapshotPath);
    SqliteConnection target;
    if (const QString error = target.open(fileUri(snapshotPath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(error));
    // The copy is a file of the private folder until the archive is made:
    // it needs no journal and no flush of its own.
    target.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    sqlite3_backup* copy = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!copy)
        throw OfficeFileError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(target.errorText()));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(copy);
        const int done = total - sqlite3_backup_remaining(copy);
        if (total > 0 && !reportProgress(progress, int(std::lround(double(done) * upTo / total)))) {
            sqlite3_backup_finish(copy);
            throw OfficeFileError(kStopped);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        throw OfficeFileError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(target.errorText()));
    source.exec("COMMIT");
}

QString byteText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ZipProgress {
    const ArchiveProgress* progress;
    int from;
    int to;
    bool stopped = false;
};

/// Streams `snapshotPath` into a new archive `zipPath` under `name` (progress
/// from `from` to 100).
void writeArchive(const QString& snapshotPath, const QString& zipPath, const QString& name,
                  const ArchiveProgress& progress, int from)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw OfficeFileError(QStringLiteral("The archive could not be created.\n\n%1").arg(text));
    }
    auto fail = [&](const QString& what) {
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        throw OfficeFileError(what + QStringLiteral("\n\n") + text);
    };
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(snapshotPath).constData(), 0, -1);
    if (!source)
        fail(QStringLiteral("The copy of the database could not be read."));
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(QStringLiteral("The database could not be added to the archive."));
    }
    // The fastest level of deflate: an office of a gigabyte is archived in
    // well under a minute, and database pages still shrink to about a third.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0)
        fail(QStringLiteral("The database could not be added to the archive."));
    ZipProgress state{&progress, from, 100};
    zip_register_progress_callback_with_state(
        archive, 0.01,
        [](zip_t*, double done, void* data) {
            auto* s = static_cast<ZipProgress*>(data);
            if (!reportProgress(*s->progress, s->from + int(std::lround(done * (s->to - s->from)))))
                s->stopped = true;
        },
        nullptr, &state);
    zip_register_cancel_callback_with_state(
        archive, [](zip_t*, void* data) { return static_cast<ZipProgress*>(data)->stopped ? 1 : 0; }, nullptr,
        &state);
    // The archive is written (compressed as it streams) when it is closed.
    if (zip_close(archive) < 0) {
        if (state.stopped) {
            zip_discard(archive);
            throw OfficeFileError(kStopped);
        }
        fail(QStringLiteral("The archive could not be written."));
    }
    if (state.stopped)
        throw OfficeFileError(kStopped);
}

/// The refusal of an operation that needs `size` bytes (`what` says them)
/// and the kept margin on the disk of `folder` (the office's folder for a
/// restore, the archive's for a backup), where `available` are free. The
/// margin is said with the sum, so that "needs" and "free" never read as a
/// contradiction; the folder is the user's, never the private work folder.
QString roomRefusal(const QString& what, qint64 size, const QString& operation, const QString& folder,
                    qint64 available, const QString& nothingDone)
{
    return QStringLiteral("%1; with the %2 the %3 keeps free on the disk, it needs %4, but the disk that holds %5 "
                          "has only %6 free: the %3 cannot go on. Make room on that disk, then try again. %7")
        .arg(what, byteText(kFreeSpaceKept), operation, byteText(size + kFreeSpaceKept),
             QDir::toNativeSeparators(folder), byteText(available), nothingDone);
}

/// Why the restored file could not be written, in words: a full disk is
/// said as such (the file's own error is often no more than "Unknown error"),
/// by the office's folder, which the user knows (the file is unpacked in a
/// private work folder beside it, on the same disk).
QString writeFailure(const QString& targetPath, const QFile& target, const QString& officeFolder)
{
    const QStorageInfo disk(QFileInfo(targetPath).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < kReadChunk)
        return QStringLiteral("The disk that holds %1 is full: the restore cannot go on. Make room on that disk, then "
                              "try again. Nothing was restored.")
            .arg(QDir::toNativeSeparators(officeFolder));
    return QStringLiteral("The file %1 could not be written: %2. Nothing was restored.")
        .arg(QDir::toNativeSeparators(targetPath), target.errorString());
}

/// A name an archived office may have: one plain file name.
bool plainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) && !name.contains(u':');
}

/// An archive opened for reading, closed however the restore ends.
struct ReadArchive {
    zip_t* archive = nullptr;
    ~ReadArchive()
    {
        if (archive)
            zip_discard(archive);
    }
};

/// Extracts the one file of the archive into `targetPath` (progress from 0
/// to `upTo`); its archived name.
QString extractOffice(const QString& archivePath, const QString& targetPath, const QString& officeFolder,
                      const ArchiveProgress& progress, int upTo)
{
    int code = 0;
    ReadArchive read;
    read.archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!read.archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw OfficeFileError(QStringLiteral("%1 is not a readable backup archive.\n\n%2")
                               .arg(QDir::toNativeSeparators(archivePath), text));
    }
    const zip_int64_t entries = zip_get_num_entries(read.archive, 0);
    if (entries != 1)
        throw OfficeFileError(QStringLiteral("A backup archive holds exactly one database file; %1 holds %2 files. "
                                          "Nothing was restored.")
                               .arg(QDir::toNativeSeparators(archivePath), QString::number(entries)));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(read.archive, 0, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
        throw OfficeFileError(QStringLiteral("The file in %1 cannot be read.\n\n%2")
                               .arg(QDir::toNativeSeparators(archivePath), zipErrorText(zip_get_error(read.archive))));
    const QString name = QString::fromUtf8(stat.name);
    if (!plainFileName(name))
        throw OfficeFileError(QStringLiteral("The archive's file \"%1\" is not a plain file name: an office database "
                                          "is archived under its own name alone. Nothing was restored.")
                               .arg(name));
    const QString folder = QFileInfo(targetPath).absolutePath();
    const qint64 declared = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
    if ((stat.valid & ZIP_STAT_COMP_SIZE) && declared > kRatioCheckedFrom
        && double(declared) > kMostUnpackedPerPacked * double(std::max<zip_uint64_t>(stat.comp_size, 1)))
        throw OfficeFileError(QStringLiteral("The archive %1 says that its %2 of packed data unpack to %3 (\"%4\"), far "
                                             "more than a backup of an office holds: it is damaged or was made to fill "
                                             "the disk. Nothing was restored.")
                                  .arg(QDir::toNativeSeparators(archivePath), byteText(qint64(stat.comp_size)),
                                       byteText(declared), name));
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && declared > disk.bytesAvailable() - kFreeSpaceKept)
        throw OfficeFileError(roomRefusal(QStringLiteral("The database \"%1\" in the archive is %2 unpacked")
                                              .arg(name, byteText(declared)),
                                          declared, QStringLiteral("restore"), officeFolder, disk.bytesAvailable(),
                                          QStringLiteral("Nothing was restored.")));
    zip_file_t* file = zip_fopen_index(read.archive, 0, 0);
    if (!file)
        throw OfficeFileError(QStringLiteral("The file \"%1\" in the archive cannot be read.\n\n%2")
                               .arg(name, zipErrorText(zip_get_error(read.archive))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fileGuard(file, zip_fclose);

    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OfficeFileError(QStringLiteral("The file %1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(targetPath), target.errorString()));
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    zip_uint64_t done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            throw OfficeFileError(QStringLiteral("The archive %1 is damaged: \"%2\" cannot be read whole.\n\n%3")
                                   .arg(QDir::toNativeSeparators(archivePath), name,
                                        zipErrorText(zip_file_get_error(file))));
        if (got == 0)
            break;
        // Never more than the archive declared: the checks above hold only then.
        if (zip_uint64_t(got) > stat.size - done)
            throw OfficeFileError(QStringLiteral("The archive %1 is damaged: \"%2\" holds more than its declared %3. "
                                                 "Nothing was restored.")
                                      .arg(QDir::toNativeSeparators(archivePath), name, byteText(declared)));
        if (target.write(buffer.constData(), got) != got)
            throw OfficeFileError(writeFailure(targetPath, target, officeFolder));
        done += zip_uint64_t(got);
        const int percent = stat.size ? int(std::lround(double(done) * upTo / double(stat.size))) : upTo;
        if (!reportProgress(progress, percent))
            throw OfficeFileError(kStopped);
    }
    if (done != stat.size)
        throw OfficeFileError(QStringLiteral("The archive %1 is damaged: \"%2\" is incomplete.")
                               .arg(QDir::toNativeSeparators(archivePath), name));
    if (!target.flush() || ::fsync(target.handle()) != 0)
        throw OfficeFileError(writeFailure(targetPath, target, officeFolder));
    return name;
}

/// Ends the sessions the archive holds: a backup taken while employees
/// worked keeps their session rows, and once restored those rows would stand
/// for logons that ended long ago (the "already logged on" question at the
/// next logon, compaction and emptying refused). Called under the office's
/// exclusive lock, which no running program would have let the restore take.
void endArchivedSessions(const QString& restoredPath)
{
    SqliteConnection restored;
    if (const QString error = restored.open(fileUri(restoredPath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The restored database could not be opened.\n\n%1").arg(error));
    const QString what = QStringLiteral("The sessions of the restored database could not be ended.");
    if (!restored.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'rts'", what))
        return;
    if (const QString error = restored.exec("DELETE FROM rts"); !error.isEmpty())
        throw OfficeFileError(what + QStringLiteral("\n\n") + error);
}

/// Carries the counters of a replica set's member forward from the office a
/// restore replaces into the restored copy of the same member: its
/// generation, its next key range and its key counters. The partners hold
/// what the replaced office handed out until the restore: generations they
/// have taken (a change stamped again under one of them never reaches them)
/// and keys their rows now have (a key handed out again would stand for two
/// rows). Nothing for an office outside a set, for a backup of another
/// member, or when the replaced office cannot be read (a damaged file).
void carryMemberCountersForward(OfficeLock& replaced, const QString& restoredPath)
{
    if (!replaced.locked())
        return;
    // A backup made before members kept key counters has none; the logon
    // would give it fresh ones, blind to the keys handed out since.
    {
        DBase restored;
        QString error;
        try {
            if (!restored.openAsIs(ConnectionSettings::sqlite(restoredPath), &error))
                throw DbError(DbError::Kind::Other, error);
            setup::ChangeTracking::ensureKeyCounters(restored);
        } catch (const DbError& e) {
            throw OfficeFileError(
                QStringLiteral("The restored database could not take over the counters of its replica set.\n\n%1")
                    .arg(e.text()));
        }
        restored.CloseDB();
    }
    sqlite3* db = replaced.connection().get();
    const QString what = QStringLiteral("The restored database could not take over the counters of its replica set.");
    const auto run = [&](const char* sql, const QString* bound = nullptr) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw OfficeFileError(what + QStringLiteral("\n\n") + replaced.connection().errorText());
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
        if (bound) {
            const QByteArray text = bound->toUtf8();
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw OfficeFileError(what + QStringLiteral("\n\n") + replaced.connection().errorText());
        return rc == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0;
    };
    run("ATTACH DATABASE ?1 AS restored", &restoredPath);
    try {
        const bool sameMember =
            run("SELECT (SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'sync_replica') > 0 "
                "AND (SELECT count(*) FROM restored.sqlite_master WHERE type = 'table' AND name = 'sync_replica') > 0")
            && run("SELECT (SELECT replica_id FROM main.sync_replica) = (SELECT replica_id FROM restored.sync_replica)");
        if (sameMember) {
            run("BEGIN");
            // A member whose partners took changes it stamped after the
            // backup cannot get them back: no member sends a partner what it
            // received from it (a replica's master, a master's replicas).
            // The restored copy keeps, under its own identity among its
            // partners, the generation up to which it still holds its own
            // changes, so that its synchronizations can say so instead of
            // reporting success (RemoteSync). What it received after the
            // backup comes again and needs no note.
            QStringList stamped;
            for (const QString& name : setup::ChangeTracking::replicatedTables())
                stamped << QStringLiteral("SELECT 1 FROM main.%1 WHERE s_gen > r.gen").arg(name.toLower());
            stamped << QStringLiteral("SELECT 1 FROM main.sync_tombstones WHERE s_gen > r.gen");
            for (QString& rows : stamped)
                rows += QStringLiteral(" AND s_gen NOT IN (SELECT gen FROM main.sync_received WHERE partner_id <> "
                                       "r.replica_id)");
            const QByteArray note =
                QStringLiteral("INSERT INTO restored.sync_partners (partner_id, received_gen) SELECT r.replica_id, "
                               "r.gen FROM restored.sync_replica AS r WHERE NOT EXISTS "
                               "(SELECT 1 FROM restored.sync_partners AS p WHERE p.partner_id = r.replica_id) AND "
                               "EXISTS (%1)")
                    .arg(stamped.join(QStringLiteral(" UNION ALL ")))
                    .toUtf8();
            run(note.constData());
            // A master's replicas that took only what came after the restore
            // lost nothing: the generation it had reached tells them apart.
            run("INSERT INTO restored.sync_received (partner_id, gen) SELECT r.replica_id, m.gen FROM "
                "restored.sync_replica AS r, main.sync_replica AS m WHERE coalesce(r.TSIsReplica, 0) = 0 AND "
                "m.gen > r.gen AND EXISTS (SELECT 1 FROM restored.sync_partners AS p WHERE p.partner_id = "
                "r.replica_id)");
            run("UPDATE restored.sync_replica SET "
                "gen = max(gen, coalesce((SELECT m.gen FROM main.sync_replica AS m), gen)), "
                "next_range = max(next_range, coalesce((SELECT m.next_range FROM main.sync_replica AS m), next_range))");
            // The next key of a replicated table is past the highest of the
            // office's range in it and past the last one deleted (KeyRange).
            const bool keptCounters =
                run("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'sync_keys'");
            for (const QString& name : setup::ChangeTracking::replicatedTables()) {
                const TableDef* table = Schema::office().table(name);
                if (!table || !table->autoKey())
                    continue;
                const QString t = name.toLower();
                const QString k = SqlDialect::identifier(table->key);
                const QByteArray sql =
                    QStringLiteral("UPDATE restored.sync_keys SET last_key = max(last_key, %3, coalesce((SELECT "
                                   "max(c.%2) FROM main.%1 AS c, main.sync_replica AS r WHERE c.%2 BETWEEN r.key_start "
                                   "AND r.key_end), 0)) "
                                   "WHERE s_table = ?1")
                        .arg(t, k,
                             keptCounters ? QStringLiteral("coalesce((SELECT m.last_key FROM main.sync_keys AS m "
                                                           "WHERE m.s_table = ?1), 0)")
                                          : QStringLiteral("0"))
                        .toUtf8();
                run(sql.constData(), &t);
            }
            run("COMMIT");
        }
    } catch (const OfficeFileError&) {
        replaced.connection().exec("ROLLBACK");
        replaced.connection().exec("DETACH DATABASE restored");
        throw;
    }
    run("DETACH DATABASE restored");
}

} // namespace

QString OfficeArchive::archivePathProblem(const QString& officePath, const QString& archivePath)
{
    if (const std::optional<QString> suffix = officeFileNamed(officePath, archivePath))
        return QStringLiteral("The archive file %1 is %2 itself: a backup written there would destroy the office "
                              "it saves. Please enter another path and filename for the archive file (filename.zip). "
                              "Nothing was changed.")
            .arg(QDir::toNativeSeparators(archivePath),
                 suffix->isEmpty() ? QStringLiteral("the database %1").arg(QDir::toNativeSeparators(officePath))
                                   : QStringLiteral("a journal of the database %1").arg(QDir::toNativeSeparators(officePath)));
    return {};
}

QString OfficeArchive::officeFileProblem(const QString& officePath)
{
    const QFileInfo file(officePath);
    if (!file.isFile())
        return QStringLiteral("The database %1 does not exist.").arg(QDir::toNativeSeparators(officePath));
    // SQLite takes an empty file for an empty database: its copy would be
    // an archive that no restore accepts.
    if (file.size() == 0)
        return QStringLiteral("The database %1 is an empty file: it holds no office, so there is nothing to back up. "
                              "Nothing was written.")
            .arg(QDir::toNativeSeparators(officePath));
    return {};
}

void OfficeArchive::backup(const QString& officePath, const QString& archivePath, const ArchiveProgress& progress)
{
    if (officePath.trimmed().isEmpty())
        throw OfficeFileError(QStringLiteral("Please enter the database to back up."));
    if (archivePath.trimmed().isEmpty())
        throw OfficeFileError(QStringLiteral("Please enter the path and filename of the archive file."));
    if (QFileInfo(archivePath).isDir())
        throw OfficeFileError(QStringLiteral("%1 is a folder; please enter the path and filename of the archive file.")
                               .arg(QDir::toNativeSeparators(archivePath)));
    if (const QString problem = archivePathProblem(officePath, archivePath); !problem.isEmpty())
        throw OfficeFileError(problem);
    reportProgress(progress, 0);
    const auto work = privateFolderBeside(archivePath);
    // The office is copied whole beside the archive before it is packed, and
    // the archive is written beside the copy: a disk without room for both is
    // said before anything but the empty work folder is written, not met as a
    // write error halfway through. How small the archive packs is known only
    // once it is written; an office's pages never pack larger than they are.
    const qint64 officeSize = QFileInfo(officePath).size();
    const qint64 needed = officeSize * 2;
    const QString archiveFolder = QFileInfo(archivePath).absolutePath();
    if (const QStorageInfo disk(archiveFolder);
        disk.isValid() && disk.bytesAvailable() >= 0 && needed > disk.bytesAvailable() - kFreeSpaceKept)
        throw OfficeFileError(roomRefusal(QStringLiteral("The database %1 is %2, and the backup copies it whole beside "
                                                         "the archive before it packs it into an archive of up to %2")
                                              .arg(QDir::toNativeSeparators(officePath), byteText(officeSize)),
                                          needed, QStringLiteral("backup"), archiveFolder, disk.bytesAvailable(),
                                          QStringLiteral("Nothing was written.")));
    const QString officeName = QFileInfo(officePath).fileName();
    const QString snapshot = work->filePath(officeName);
    snapshotOffice(officePath, snapshot, progress, 40);
    const QString written = work->filePath(QStringLiteral("archive.zip"));
    writeArchive(snapshot, written, officeName, progress, 40);
    if (!QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw OfficeFileError(QStringLiteral("The archive could not be made private."));
    QString error;
    if (!replaceFile(written, archivePath, &error))
        throw OfficeFileError(QStringLiteral("The archive %1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(archivePath), error));
    reportProgress(progress, 100);
}

RestoredOffice OfficeArchive::restore(const QString& archivePath, const QString& officePath,
                                      const ArchiveProgress& progress)
{
    if (officePath.trimmed().isEmpty())
        throw OfficeFileError(QStringLiteral("Please enter the database to restore."));
    reportProgress(progress, 0);
    const auto work = privateFolderBeside(officePath);
    const QString extracted = work->filePath(QStringLiteral("restored.db"));
    createOwnerOnlyFile(extracted);
    RestoredOffice restored;
    restored.archivedName = extractOffice(archivePath, extracted, QFileInfo(officePath).absolutePath(), progress, 85);
    restored.schemaVersion = checkOfficeFile(extracted, QStringLiteral("\"%1\" in the archive").arg(restored.archivedName));
    // The office it replaces would be gone for one that neither program
    // opens nor the upgrade brings up to date.
    if (!migratesToCurrent(restored.schemaVersion))
        throw OfficeFileError(QStringLiteral("The database \"%1\" in the archive is of version %2, which this program "
                                             "can neither open nor bring to version %3. Nothing was changed.")
                                  .arg(restored.archivedName, restored.schemaVersion, Schema::version()));
    if (!reportProgress(progress, 90))
        throw OfficeFileError(kStopped);
    std::optional<OfficeLock> lock;
    if (QFileInfo::exists(officePath))
        lock.emplace(officePath);
    endArchivedSessions(extracted);
    if (lock)
        carryMemberCountersForward(*lock, extracted);
    swapInOffice(extracted, officePath, QStringLiteral(".before-restore"), QStringLiteral("restore"),
                 lock ? &*lock : nullptr);
    reportProgress(progress, 100);
    return restored;
}

void OfficeArchive::snapshot(const QString& officePath, const QString& snapshotPath, const ArchiveProgress& progress)
{
    snapshotOffice(officePath, snapshotPath, progress, 100);
}

int OfficeArchive::openSessions(const QString& officePath)
{
    if (!QFileInfo(officePath).isFile())
        return 0;
    SqliteConnection office;
    if (const QString error = office.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("The database %1 could not be opened.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    sqlite3_busy_timeout(office.get(), 5000);
    const QString what =
        QStringLiteral("The sessions of %1 could not be read.").arg(QDir::toNativeSeparators(officePath));
    try {
        if (!office.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'rts'", what))
            return 0;
        return office.firstValue("SELECT count(*) FROM rts", what).value_or(QString()).toInt();
    } catch (const OfficeFileError&) {
        // A damaged file, the very thing a restore mends, has no sessions.
        if (office.errorCode() == SQLITE_NOTADB || office.errorCode() == SQLITE_CORRUPT)
            return 0;
        throw;
    }
}

} // namespace tavrell::vornick
