#pragma once

#include "foundation/DBase.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <unistd.h>
#include <zip.h>

namespace tavrell::test {

/// Office database files for the backup and restore tests: made from the
/// schema, with rows of their own in the code lists to count.
inline void makeOffice(const QString& path, int entries)
{
    DBase db;
    db.createDatabase(ConnectionSettings::sqlite(path));
    DBase::Transaction tx(db);
    for (int i = 0; i < entries; ++i)
        db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("vornicktest"), QStringLiteral("entry %1").arg(i), i + 1, 0});
    tx.commit();
    db.CloseDB();
}

/// The test rows in the office at `path`; -1 when it cannot be opened.
inline int countEntries(const QString& path)
{
    DBase db;
    if (!db.DBInit(path))
        return -1;
    const int count = db.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE tag = ?"),
                                {QStringLiteral("vornicktest")})
                          .toInt();
    db.CloseDB();
    return count;
}

/// Writes `sessions` session rows into the office at `path`, as logged-on
/// employees leave them; false when it cannot be opened.
inline bool openSessions(const QString& path, int sessions)
{
    DBase db;
    if (!db.DBInit(path))
        return false;
    for (int i = 0; i < sessions; ++i)
        db.Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {QDateTime::currentDateTime(), i + 1});
    db.CloseDB();
    return true;
}

/// Deletes the test rows of the office at `path` and writes `sessions`
/// session rows, as logged-on employees leave them; false when it cannot be opened.
inline bool deleteEntries(const QString& path, int sessions = 0)
{
    DBase db;
    if (!db.DBInit(path))
        return false;
    db.Execute(QStringLiteral("DELETE FROM choices WHERE tag = ?"), {QStringLiteral("vornicktest")});
    db.CloseDB();
    return openSessions(path, sessions);
}

/// Removes the session rows of the office at `path`, as employees logging
/// off do; false when it cannot be opened.
inline bool endSessions(const QString& path)
{
    DBase db;
    if (!db.DBInit(path))
        return false;
    db.Execute(QStringLiteral("DELETE FROM rts"));
    db.CloseDB();
    return true;
}

/// An office at a path whose program stopped before its log was in the
/// file: the file then deleted, or still there.
struct LeftLog {
    const char* name;
    bool fileKept;
};
inline constexpr LeftLog leftLogs[] = {{"the old file deleted, its journals left", false},
                                       {"the old file there with its journals", true}};

/// Leaves at `path` the journals of the office `lost` while its log holds
/// `change`, and with `fileKept` its file too; false when that fails.
inline bool leaveLog(const QString& lost, const QString& change, const QString& path, bool fileKept)
{
    DBase writing;
    if (!writing.DBInit(lost))
        return false;
    writing.Execute(change);
    if (fileKept && !QFile::copy(lost, path))
        return false;
    for (const char* journal : {"-wal", "-shm"})
        if (!QFile::copy(lost + QLatin1String(journal), path + QLatin1String(journal)))
            return false;
    return true;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes a zip archive at `path` holding `files` (name, content) as given.
inline bool writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& files)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    QList<QByteArray> kept;
    for (const auto& [name, content] : files) {
        kept << content;
        zip_source_t* source = zip_source_buffer(archive, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

/// What a failed operation may have left in `folder`: the office's set-aside
/// copy, private work folders, any file beyond `expected`.
inline QStringList strayFiles(const QString& folder, const QStringList& expected)
{
    QStringList stray;
    const QStringList present =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : present) {
        if (!expected.contains(name))
            stray << name;
    }
    return stray;
}

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace tavrell::test
