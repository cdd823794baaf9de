#pragma once

#include "foundation/OfficeSwap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace tavrell::vornick {

/// Why an operation on an office database file stopped, in words for the
/// user. Unless the text says otherwise, nothing of the office was changed.
class OfficeFileError : public std::exception {
public:
    explicit OfficeFileError(QString text) : m_text(std::move(text)), m_what(m_text.toLocal8Bit()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
};

/// One SQLite connection of an operation on an office file, closed however
/// the operation ends. Plain SQLite, so that it serves any thread.
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection() { close(); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    /// Opens `uri` (see fileUri) with SQLite's open `flags`; the engine's
    /// text on failure, else the empty text.
    QString open(const QByteArray& uri, int flags);
    void close();
    sqlite3* get() const { return m_db; }
    QString errorText() const;
    /// The primary result code of the last failure (SQLITE_BUSY ...).
    int errorCode() const;
    /// Runs statements without results; the engine's text on failure.
    QString exec(const char* sql);
    /// The first column of the first row of `sql` as text; nullopt for no
    /// row. Throws OfficeFileError with `what` and the engine's text.
    std::optional<QString> firstValue(const char* sql, const QString& what);
    /// The first column of every row of `sql` as text. Throws
    /// OfficeFileError with `what` and the engine's text.
    QStringList values(const char* sql, const QString& what);

private:
    sqlite3* m_db = nullptr;
};

/// The "file:" URI of a local path with `query` ("mode=rw", "immutable=1").
QByteArray fileUri(const QString& path, const QString& query);

/// A private folder (mode 0700) beside `target` for the files an operation
/// makes on its way: on the same file system, so that a finished file is
/// renamed into place, and unreadable by others meanwhile. Removed with
/// what it holds when it goes, and at the next start when a program stopped
/// with it (`OfficeSwap::recover`). Throws OfficeFileError when the folder
/// cannot be written.
std::unique_ptr<WorkFolder> privateFolderBeside(const QString& target);

/// Creates an empty file that only its owner may read. Throws
/// OfficeFileError, also when the file exists.
void createOwnerOnlyFile(const QString& path);

/// Renames `from` to `to`, replacing a file there in one step; false, with
/// the system's reason in `error`, when it cannot.
bool replaceFile(const QString& from, const QString& to, QString* error);

/// The schema versions an office this system handles may have: those the
/// upgrade knows and the current one.
bool knownSchemaVersion(const QString& version);

/// While it is held, asks `keepGoing` every 10,000 steps of the engine on
/// `handle` and interrupts the statement under way (SQLITE_INTERRUPT) once
/// it says no; a null handle or an empty `keepGoing` does nothing. Let go
/// before a rollback, so that the rollback runs whole.
class EngineInterrupt {
public:
    EngineInterrupt(sqlite3* handle, const std::function<bool()>& keepGoing);
    ~EngineInterrupt();
    EngineInterrupt(const EngineInterrupt&) = delete;
    EngineInterrupt& operator=(const EngineInterrupt&) = delete;

private:
    static int step(void* keepGoing);
    sqlite3* m_handle;
};

/// Checks that the file at `path` is an office database (SQLite, passing
/// its quick check, with `sysinfo` and a known schema version), reading it
/// as it lies; returns the schema version. `shownName` names the file in
/// messages. Throws OfficeFileError.
QString checkOfficeFile(const QString& path, const QString& shownName);

/// Holds an office so that no other program opens it while it is replaced:
/// SQLite's exclusive locking, which is refused while any other connection
/// has the file open. What the write-ahead log still holds is written into
/// the file first.
class OfficeLock {
public:
    /// Throws OfficeFileError when another program has the office open, or
    /// it cannot be opened. A file that is no database at all (the damage a
    /// restore mends) is not locked, as no program can use it.
    explicit OfficeLock(const QString& officePath);
    /// The locked connection (for a check or a copy under the lock).
    SqliteConnection& connection() { return m_db; }
    bool locked() const { return m_locked; }
    void release() { m_db.close(); }

private:
    SqliteConnection m_db;
    bool m_locked = false;
};

/// Puts `newFile` in place of the office at `officePath`, which `lock`
/// holds (or null when there is no office there yet), through `OfficeSwap`:
/// the path holds a whole office all the while, and a swap that a stop
/// interrupts is finished or undone at the next start. The office is first
/// taken out of write-ahead logging under the lock (so that it leaves no log
/// that could be read into the new file); the lock is released once the new
/// file has the office's name. `operation` names the work in the words of
/// the next start ("restore"). Throws OfficeFileError with what was done.
void swapInOffice(const QString& newFile, const QString& officePath, const QString& asideSuffix,
                  const QString& operation, OfficeLock* lock);

} // namespace tavrell::vornick
