/*
 * Works on office databases as SQLite files: checks that a file holds an office, locks one against
 * other programs and puts a new file in an old one's place. SqliteConnection wraps the SQLite
 * calls; open and exec return an error text, while queries throw OfficeFileError. To replace an
 * office in use, the caller takes an OfficeLock and hands it to swapInOffice, which ends
 * write-ahead logging and lets OfficeSwap release the lock during the swap. Without a lock the new
 * file is simply renamed into place. EngineInterrupt stands apart and lets a callback stop
 * statements on a handle it is given.
 */
#include "vornick/OfficeFile.h"

#include "foundation/OfficeSwap.h"
#include "foundation/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tavrell::vornick {

namespace {

constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// An empty result means success. After a failure the handle is kept, because errorText reads the
// reason from it; the next open or close lets it go.
QString SqliteConnection::open(const QByteArray& uri, int flags)
{
    close();
    if (sqlite3_open_v2(uri.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return errorText();
    sqlite3_extended_result_codes(m_db, 1);
    return {};
}

// Can be called repeatedly, since the handle is nulled. sqlite3_close_v2 accepts a connection with
// unfinalized statements and frees it after the last of them.
void SqliteConnection::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

QString SqliteConnection::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
}

int SqliteConnection::errorCode() const
{
    // Extended codes are on, and the low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 517 & 0xff = 5, which is SQLITE_BUSY.
    return m_db ? (sqlite3_errcode(m_db) & 0xff) : SQLITE_NOMEM;
}

QString SqliteConnection::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    const QString text = message ? QString::fromUtf8(message) : errorText();
    sqlite3_free(message);
    return text;
}

// Keeps three outcomes apart: no row gives nullopt, a NULL gives a null string, and an error
// throws with `what` ahead of SQLite's text.
std::optional<QString> SqliteConnection::firstValue(const char* sql, const QString& what)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw OfficeFileError(what + QStringLiteral("\n\n") + errorText());
    // Finalizes the statement on return and on throw. The column text belongs to the statement, so
    // it is copied into a QString before that.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        throw OfficeFileError(what + QStringLiteral("\n\n") + errorText());
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    return text ? QString::fromUtf8(text) : QString();
}

QStringList SqliteConnection::values(const char* sql, const QString& what)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw OfficeFileError(what + QStringLiteral("\n\n") + errorText());
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
    QStringList rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rows << (text ? QString::fromUtf8(text) : QString());
    }
    // The loop also ends on an error midway; only SQLITE_DONE means the rows are complete, so a
    // partial list is not returned.
    if (rc != SQLITE_DONE)
        throw OfficeFileError(what + QStringLiteral("\n\n") + errorText());
    return rows;
}

// QUrl escapes characters that have a meaning in a URI: a folder named a?b becomes a%3Fb, where a
// bare question mark would start the query.
QByteArray fileUri(const QString& path, const QString& query)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(query);
    return uri.toString(QUrl::FullyEncoded).toUtf8();
}

// The folder lies beside the target because std::rename cannot cross file systems; a file built
// here can be renamed onto the target.
std::unique_ptr<WorkFolder> privateFolderBeside(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw OfficeFileError(QStringLiteral("The folder %1 does not exist.").arg(shown(folder)));
    auto dir = std::make_unique<WorkFolder>(folder + u'/' + WorkFolder::besidePrefix() + QStringLiteral("XXXXXX"));
    if (!dir->isValid())
        throw OfficeFileError(
            QStringLiteral("Nothing can be written in the folder %1: %2").arg(shown(folder), dir->errorString()));
    return dir;
}

void createOwnerOnlyFile(const QString& path)
{
    // O_EXCL fails when anything already has the name, even a symbolic link, and mode 0600 applies
    // from the moment of creation.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw OfficeFileError(
            QStringLiteral("The file %1 could not be created: %2").arg(shown(path), systemErrorText(errno)));
    ::close(fd);
}

// Replaces a file already at `to` in one step, which QFile::rename refuses to do. `error` is
// written only on failure and must not be null.
bool replaceFile(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = systemErrorText(errno);
    return false;
}

// Compares versions as numbers, so 5, 5.0 and 5.00 all match 5.0. Text that is no number, empty
// text included, is unknown.
bool knownSchemaVersion(const QString& version)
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

// SQLite keeps the address of the caller's function, not a copy, so `keepGoing` must outlive this
// object. With an empty function or a null handle nothing is installed.
EngineInterrupt::EngineInterrupt(sqlite3* handle, const std::function<bool()>& keepGoing)
    : m_handle(keepGoing ? handle : nullptr)
{
    if (m_handle)
        sqlite3_progress_handler(m_handle, 10000, &EngineInterrupt::step, const_cast<std::function<bool()>*>(&keepGoing));
}

EngineInterrupt::~EngineInterrupt()
{
    if (m_handle)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

// A nonzero result makes SQLite end the running statement with SQLITE_INTERRUPT, so true, to go
// on, becomes 0.
int EngineInterrupt::step(void* keepGoing)
{
    return (*static_cast<std::function<bool()>*>(keepGoing))() ? 0 : 1;
}

// Opening does not yet read the content, so a file of another format fails at the first query. A
// zero-length file counts as an empty database: it passes quick_check and is refused for lacking
// sysinfo.
QString checkOfficeFile(const QString& path, const QString& shownName)
{
    SqliteConnection candidate;
    // Read as it lies: no journal or shared index is made beside it.
    if (const QString error = candidate.open(fileUri(path, QStringLiteral("immutable=1")), SQLITE_OPEN_READONLY);
        !error.isEmpty())
        throw OfficeFileError(QStringLiteral("%1 cannot be opened as a database.\n\n%2").arg(shownName, error));
    const QString notOffice = QStringLiteral("%1 is not an office database. Nothing was changed.").arg(shownName);
    const auto check = candidate.firstValue("PRAGMA quick_check", notOffice);
    if (!check || check->compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        throw OfficeFileError(QStringLiteral("The database %1 is damaged (%2). Nothing was changed.")
                                  .arg(shownName, check.value_or(QString())));
    if (!candidate.firstValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sysinfo'", notOffice))
        throw OfficeFileError(notOffice);
    const auto version = candidate.firstValue("SELECT dbversion FROM sysinfo", notOffice);
    if (!version || !knownSchemaVersion(*version))
        throw OfficeFileError(QStringLiteral("The database %1 has the schema version %2, which this program does not "
                                             "know. Nothing was changed.")
                                  .arg(shownName, version.value_or(QStringLiteral("(none)"))));
    return version->trimmed();
}

OfficeLock::OfficeLock(const QString& officePath)
{
    // With mode=rw a missing file is an error; SQLite does not create an empty database in its
    // place.
    if (const QString error = m_db.open(fileUri(officePath, QStringLiteral("mode=rw")), SQLITE_OPEN_READWRITE);
        !error.isEmpty())
        throw OfficeFileError(
            QStringLiteral("The database %1 could not be opened.\n\n%2").arg(shown(officePath), error));
    sqlite3_busy_timeout(m_db.get(), 0);
    // Set before the first read: the whole file is then this connection's.
    m_db.exec("PRAGMA locking_mode = EXCLUSIVE");
    // A check or a compaction under the lock reads the whole file: the
    // office's own page cache and memory map, as its sessions have them.
    m_db.exec("PRAGMA cache_size = -65536; PRAGMA mmap_size = 268435456;");
    // In exclusive locking mode the lock outlasts the COMMIT, so this empty transaction is enough
    // to hold the file.
    const QString error = m_db.exec("BEGIN EXCLUSIVE; COMMIT;");
    if (error.isEmpty()) {
        m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        m_locked = true;
        return;
    }
    // Read before the ROLLBACK, which would overwrite the connection's error code.
    const int code = m_db.errorCode();
    m_db.exec("ROLLBACK");
    // An unreadable file cannot be locked but may still be replaced: m_locked is not set, and
    // swapInOffice then skips the journal change.
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw OfficeFileError(QStringLiteral("The database %1 is open in another program. Close the program on every "
                                             "workstation that uses it, then try again. Nothing was changed.")
                                  .arg(shown(officePath)));
    throw OfficeFileError(QStringLiteral("The database %1 could not be locked.\n\n%2").arg(shown(officePath), error));
}

void swapInOffice(const QString& newFile, const QString& officePath, const QString& asideSuffix,
                  const QString& operation, OfficeLock* lock)
{
    QString error;
    if (!lock) {
        // With no office at the path, journals there are a lost file's (a
        // program stopped while it had it open): SQLite would read their
        // pages into the new file.
        if (!QFileInfo::exists(officePath))
            for (const char* journal : {"-wal", "-shm", "-journal"})
                if (const QString stale = officePath + QLatin1String(journal);
                    QFileInfo::exists(stale) && !QFile::remove(stale))
                    throw OfficeFileError(QStringLiteral("The journal %1 of a database that is no longer there could "
                                                         "not be removed. Nothing was changed.")
                                              .arg(shown(stale)));
        QFile::setPermissions(newFile, kOwnerOnlyFile);
        if (!replaceFile(newFile, officePath, &error))
            throw OfficeFileError(
                QStringLiteral("The new database could not take the name %1: %2").arg(shown(officePath), error));
        return;
    }
    if (lock->locked()) {
        // Under the lock the log is already in the file; out of write-ahead
        // logging the office keeps no log beside it, and closing the lock
        // after the swap touches no file of the office's name (programs set
        // the log again when they open an office).
        const auto mode = lock->connection().firstValue(
            "PRAGMA journal_mode = DELETE",
            QStringLiteral("The database %1 could not be prepared for its replacement. Nothing was changed.")
                .arg(shown(officePath)));
        if (!mode || mode->compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw OfficeFileError(QStringLiteral("The database %1 could not be prepared for its replacement (its "
                                                 "journal stays \"%2\"). Nothing was changed.")
                                      .arg(shown(officePath), mode.value_or(QString())));
    }
    error = OfficeSwap::swap(newFile, officePath, asideSuffix, operation, [lock] { lock->release(); });
    // Covers a swap that returned without calling the callback, and comes before the throw so that
    // a failure does not keep the office locked.
    lock->release();
    if (!error.isEmpty())
        throw OfficeFileError(error);
}

} // namespace tavrell::vornick
