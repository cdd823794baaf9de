#include "vornick/OfficeArchive.h"

#include "foundation/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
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

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
/// Pages copied per step of the snapshot: small enough for a lively
/// progress bar, large enough to cost nothing.
constexpr int kPagesPerStep = 1024;
constexpr qint64 kReadChunk = 1 << 20;

QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

/// One SQLite connection of an operation, closed however it ends.
class Connection {
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Opens `uri` (a "file:" URI) with `flags`; the error text on failure.
    QString open(const QByteArray& uri, int flags)
    {
        const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK)
            return errorText();
        sqlite3_extended_result_codes(m_db, 1);
        return {};
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3* get() const { return m_db; }
    QString errorText() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }
    int errorCode() const { return m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_NOMEM; }

    /// Runs statements without results; the error text on failure.
    QString exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return {};
        const QString text = message ? QString::fromUtf8(message) : errorText();
        sqlite3_free(message);
        return text;
    }
    /// The first column of the first row of `sql` as text; nullopt for no row.
    /// Throws ArchiveError with `what` and the engine's text on failure.
    std::optional<QString> firstValue(const char* sql, const QString& what)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw ArchiveError(what + QStringLiteral("\n\n") + errorText());
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            throw ArchiveError(what + QStringLiteral("\n\n") + errorText());
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        return text ? QString::fromUtf8(text) : QString();
    }

private:
    sqlite3* m_db = nullptr;
};

/// The "file:" URI of a local path, with `query` ("mode=rw").
QByteArray fileUri(const QString& path, const QString& query)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(query);
    return uri.toString(QUrl::FullyEncoded).toUtf8();
}

/// A private folder beside `target` for the files an operation makes on
/// its way: the same file system, so that the finished file is renamed into
/// place, and mode 0700, so that no one else reads what is in it meanwhile.
std::unique_ptr<QTemporaryDir> privateFolderBeside(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw ArchiveError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    auto dir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.tavrell-XXXXXX"));
    if (!dir->isValid())
        throw ArchiveError(QStringLiteral("Nothing can be written in the folder %1: %2")
                               .arg(QDir::toNativeSeparators(folder), dir->errorString()));
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

/// Creates an empty file only its owner may read; fails when it exists.
void createOwnerOnlyFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ArchiveError(QStringLiteral("The file %1 could not be created: %2")
                               .arg(QDir::toNativeSeparators(path), systemError()));
    ::close(fd);
}

/// Renames `from` to `to`, replacing a file there in one step.
bool replaceFile(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = systemError();
    return false;
}

bool reportProgress(const ArchiveProgress& progress, int percent)
{
    return !progress || progress(std::clamp(percent, 0, 100));
}

const QString kStopped = QStringLiteral("The operation was stopped; nothing was changed.");

/// Copies the office into `snapshotPath` as one consistent state (progress
/// from 0 to `upTo`).
void snapshotOffice(const QString& officePath, const QString& snapshotPath, const ArchiveProgress& progress, int upTo)
{
    if (!QFileInfo(officePath).isFile())
        throw ArchiveError(QStringLiteral("The database %1 does not exist.").arg(QDir::toNativeSeparators(officePath)));
    Connection source;
    // Opened for reading and writing (never created): reading a database in
    // write-ahead-log mode takes part in its shared index.
    if (const QString error = source.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw ArchiveError(QStringLiteral("The database %1 could not be opened.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    sqlite3_busy_timeout(source.get(), 10000);
    // One read transaction for the whole copy: every step reads the same
    // state, whatever other workstations write meanwhile.
    if (const QString error = source.exec("BEGIN; SELECT count(*) FROM sqlite_master;"); !error.isEmpty())
        throw ArchiveError(QStringLiteral("The database %1 could not be read.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));

    createOwnerOnlyFile(snapshotPath);
    Connection target;
    if (const QString error = target.open(fileUri(snapshotPath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw ArchiveError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(error));
    sqlite3_backup* copy = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!copy)
        throw ArchiveError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(target.errorText()));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(copy);
        const int done = total - sqlite3_backup_remaining(copy);
        if (total > 0 && !reportProgress(progress, int(std::lround(double(done) * upTo / total)))) {
            sqlite3_backup_finish(copy);
            throw ArchiveError(kStopped);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        throw ArchiveError(QStringLiteral("The copy of the database could not be made.\n\n%1").arg(target.errorText()));
    source.exec("COMMIT");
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
        throw ArchiveError(QStringLiteral("The archive could not be created.\n\n%1").arg(text));
    }
    auto fail = [&](const QString& what) {
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        throw ArchiveError(what + QStringLiteral("\n\n") + text);
    };
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(snapshotPath).constData(), 0, -1);
    if (!source)
        fail(QStringLiteral("The copy of the database could not be read."));
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(QStringLiteral("The database could not be added to the archive."));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0)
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
            throw ArchiveError(kStopped);
        }
        fail(QStringLiteral("The archive could not be written."));
    }
    if (state.stopped)
        throw ArchiveError(kStopped);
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
QString extractOffice(const QString& archivePath, const QString& targetPath, const ArchiveProgress& progress, int upTo)
{
    int code = 0;
    ReadArchive read;
    read.archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!read.archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ArchiveError(QStringLiteral("%1 is not a readable backup archive.\n\n%2")
                               .arg(QDir::toNativeSeparators(archivePath), text));
    }
    const zip_int64_t entries = zip_get_num_entries(read.archive, 0);
    if (entries != 1)
        throw ArchiveError(QStringLiteral("A backup archive holds exactly one database file; %1 holds %2 files. "
                                          "Nothing was restored.")
                               .arg(QDir::toNativeSeparators(archivePath))
                               .arg(entries));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(read.archive, 0, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
        throw ArchiveError(QStringLiteral("The file in %1 cannot be read.\n\n%2")
                               .arg(QDir::toNativeSeparators(archivePath), zipErrorText(zip_get_error(read.archive))));
    const QString name = QString::fromUtf8(stat.name);
    if (!plainFileName(name))
        throw ArchiveError(QStringLiteral("The archive's file \"%1\" is not a plain file name: an office database "
                                          "is archived under its own name alone. Nothing was restored.")
                               .arg(name));
    zip_file_t* file = zip_fopen_index(read.archive, 0, 0);
    if (!file)
        throw ArchiveError(QStringLiteral("The file \"%1\" in the archive cannot be read.\n\n%2")
                               .arg(name, zipErrorText(zip_get_error(read.archive))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fileGuard(file, zip_fclose);

    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ArchiveError(QStringLiteral("The file %1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(targetPath), target.errorString()));
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    zip_uint64_t done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            throw ArchiveError(QStringLiteral("The archive %1 is damaged: \"%2\" cannot be read whole.\n\n%3")
                                   .arg(QDir::toNativeSeparators(archivePath), name,
                                        zipErrorText(zip_file_get_error(file))));
        if (got == 0)
            break;
        if (target.write(buffer.constData(), got) != got)
            throw ArchiveError(QStringLiteral("The file %1 could not be written: %2")
                                   .arg(QDir::toNativeSeparators(targetPath), target.errorString()));
        done += zip_uint64_t(got);
        const int percent = stat.size ? int(std::lround(double(done) * upTo / double(stat.size))) : upTo;
        if (!reportProgress(progress, percent))
            throw ArchiveError(kStopped);
    }
    if (done != stat.size)
        throw ArchiveError(QStringLiteral("The archive %1 is damaged: \"%2\" is incomplete.")
                               .arg(QDir::toNativeSeparators(archivePath), name));
    if (!target.flush() || ::fsync(target.handle()) != 0)
        throw ArchiveError(QStringLiteral("The file %1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(targetPath), target.errorString()));
    return name;
}

/// Checks that `path` is an office database this system can open; its
/// schema version.
QString checkRestoredOffice(const QString& path, const QString& archivedName)
{
    Connection candidate;
    // Read as it lies: no journal or shared index is made beside it.
    if (const QString error = candidate.open(fileUri(path, QStringLiteral("immutable=1")), SQLITE_OPEN_READONLY);
        !error.isEmpty())
        throw ArchiveError(QStringLiteral("\"%1\" in the archive cannot be opened as a database.\n\n%2")
                               .arg(archivedName, error));
    const QString notOffice = QStringLiteral("\"%1\" in the archive is not an office database. Nothing was restored.")
                                  .arg(archivedName);
    const auto check = candidate.firstValue("PRAGMA quick_check", notOffice);
    if (!check || check->compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        throw ArchiveError(QStringLiteral("The database \"%1\" in the archive is damaged (%2). Nothing was restored.")
                               .arg(archivedName, check.value_or(QString())));
    const auto hasSysinfo =
        candidate.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sysinfo'", notOffice);
    if (!hasSysinfo)
        throw ArchiveError(notOffice);
    const auto version = candidate.firstValue("SELECT dbversion FROM sysinfo", notOffice);
    if (!version || !OfficeArchive::knownSchemaVersion(*version))
        throw ArchiveError(QStringLiteral("The database \"%1\" in the archive has the schema version %2, which this "
                                          "program does not know. Nothing was restored.")
                               .arg(archivedName, version.value_or(QStringLiteral("(none)"))));
    return version->trimmed();
}

/// Holds the current office so that no other program opens it while it is
/// swapped: exclusive locking, which SQLite refuses while any other
/// connection has the file open.
class OfficeLock {
public:
    /// Throws ArchiveError when the office is in use.
    explicit OfficeLock(const QString& officePath)
    {
        if (const QString error = m_db.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
            !error.isEmpty())
            throw ArchiveError(QStringLiteral("The database %1 could not be opened.\n\n%2")
                                   .arg(QDir::toNativeSeparators(officePath), error));
        sqlite3_busy_timeout(m_db.get(), 0);
        m_db.exec("PRAGMA locking_mode = EXCLUSIVE");
        const QString error = m_db.exec("BEGIN EXCLUSIVE; COMMIT;");
        if (error.isEmpty()) {
            // What the log still holds goes into the file set aside.
            m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            return;
        }
        const int code = m_db.errorCode();
        m_db.exec("ROLLBACK");
        // A file that is no database (the damage a restore mends) has no
        // other user to wait for.
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw ArchiveError(QStringLiteral("The database %1 is open in another program. Close the program on "
                                              "every workstation that uses it, then restore again. Nothing was "
                                              "restored.")
                                   .arg(QDir::toNativeSeparators(officePath)));
        throw ArchiveError(QStringLiteral("The database %1 could not be locked for the restore.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    }
    void release() { m_db.close(); }

private:
    Connection m_db;
};

} // namespace

bool OfficeArchive::knownSchemaVersion(const QString& version)
{
    bool ok = false;
    const double v = version.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    for (const double known : {4.0, 4.1, 4.2, 5.0, 6.0, Schema::version().toDouble()}) {
        if (std::abs(v - known) < 1e-9)
            return true;
    }
    return false;
}

void OfficeArchive::backup(const QString& officePath, const QString& archivePath, const ArchiveProgress& progress)
{
    if (officePath.trimmed().isEmpty())
        throw ArchiveError(QStringLiteral("Please enter the database to back up."));
    if (archivePath.trimmed().isEmpty())
        throw ArchiveError(QStringLiteral("Please enter the path and filename of the archive file."));
    if (QFileInfo(archivePath).isDir())
        throw ArchiveError(QStringLiteral("%1 is a folder; please enter the path and filename of the archive file.")
                               .arg(QDir::toNativeSeparators(archivePath)));
    reportProgress(progress, 0);
    const auto work = privateFolderBeside(archivePath);
    const QString officeName = QFileInfo(officePath).fileName();
    const QString snapshot = work->filePath(officeName);
    snapshotOffice(officePath, snapshot, progress, 40);
    const QString written = work->filePath(QStringLiteral("archive.zip"));
    writeArchive(snapshot, written, officeName, progress, 40);
    if (!QFile::setPermissions(written, kOwnerOnly))
        throw ArchiveError(QStringLiteral("The archive could not be made private."));
    QString error;
    if (!replaceFile(written, archivePath, &error))
        throw ArchiveError(QStringLiteral("The archive %1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(archivePath), error));
    reportProgress(progress, 100);
}

RestoredOffice OfficeArchive::restore(const QString& archivePath, const QString& officePath,
                                      const ArchiveProgress& progress)
{
    if (officePath.trimmed().isEmpty())
        throw ArchiveError(QStringLiteral("Please enter the database to restore."));
    reportProgress(progress, 0);
    const auto work = privateFolderBeside(officePath);
    const QString extracted = work->filePath(QStringLiteral("restored.db"));
    createOwnerOnlyFile(extracted);
    RestoredOffice restored;
    restored.archivedName = extractOffice(archivePath, extracted, progress, 85);
    restored.schemaVersion = checkRestoredOffice(extracted, restored.archivedName);
    if (!reportProgress(progress, 90))
        throw ArchiveError(kStopped);

    const QString setAside = officePath + QStringLiteral(".before-restore");
    const bool officeThere = QFileInfo::exists(officePath);
    QString error;
    if (officeThere) {
        OfficeLock lock(officePath);
        if (QFileInfo::exists(setAside))
            QFile::remove(setAside);
        if (!replaceFile(officePath, setAside, &error))
            throw ArchiveError(QStringLiteral("The database %1 could not be set aside: %2. Nothing was restored.")
                                   .arg(QDir::toNativeSeparators(officePath), error));
        QFile::setPermissions(setAside, kOwnerOnly);
        // Closed while no file has the office's name, so that no program
        // opens it in between; the log and index it leaves belonged to the
        // office set aside.
        lock.release();
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(officePath + QLatin1String(suffix));
    }
    if (!replaceFile(extracted, officePath, &error)) {
        if (officeThere)
            replaceFile(setAside, officePath, &error);
        throw ArchiveError(QStringLiteral("The restored database could not be put in place of %1: %2. The database "
                                          "is as it was.")
                               .arg(QDir::toNativeSeparators(officePath), error));
    }
    if (officeThere)
        QFile::remove(setAside);
    reportProgress(progress, 100);
    return restored;
}

int OfficeArchive::openSessions(const QString& officePath)
{
    if (!QFileInfo(officePath).isFile())
        return 0;
    Connection office;
    if (const QString error = office.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw ArchiveError(QStringLiteral("The database %1 could not be opened.\n\n%2")
                               .arg(QDir::toNativeSeparators(officePath), error));
    sqlite3_busy_timeout(office.get(), 5000);
    const QString what =
        QStringLiteral("The sessions of %1 could not be read.").arg(QDir::toNativeSeparators(officePath));
    try {
        if (!office.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'rts'", what))
            return 0;
        return office.firstValue("SELECT count(*) FROM rts", what).value_or(QString()).toInt();
    } catch (const ArchiveError&) {
        // A damaged file, the very thing a restore mends, has no sessions.
        if (office.errorCode() == SQLITE_NOTADB || office.errorCode() == SQLITE_CORRUPT)
            return 0;
        throw;
    }
}

} // namespace tavrell::vornick
