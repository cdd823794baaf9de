/*
 * Remembers in the ini file which office an installation opens, a SQLite file or a PostgreSQL
 * server, and checks typed addresses and paths before they are used. A filled Server key is what
 * marks a server office: `rememberOffice` sets or empties it and `rememberedServer` goes by it.
 * The server's password goes to the keyring, while the ini file holds just a marker that one was
 * saved. The remaining functions test whether a folder can take a new database and whether a file
 * to be written is part of the open office.
 */
#include "foundation/OfficeLocation.h"

#include "foundation/IniFile.h"
#include "foundation/SecretStore.h"
#include "foundation/ServerConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <sys/stat.h>

namespace tavrell {

namespace {

/// The path `path` names in the end (its folder's links resolved), also for
/// a file that is not there yet.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // `canonicalFilePath` is empty for something that does not exist, so for a new file only its
    // folder is resolved: with /data linked to /srv/data, /data/new.db becomes /srv/data/new.db.
    // If the folder is missing too, the plain absolute path has to do.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Finds hard links, which have different paths but the same device and inode. False when either
// file cannot be read by `stat`, for instance because it does not exist.
bool sameInode(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const QString ServerKey = QStringLiteral("Server");
const QString PortKey = QStringLiteral("Port");
const QString ServerDatabaseKey = QStringLiteral("ServerDatabase");
const QString ServerUserKey = QStringLiteral("ServerUser");
const QString ServerPasswordKey = QStringLiteral("ServerWP");
const QString ServerEncryptionKey = QStringLiteral("ServerEncryption");
const QString ServerCaFileKey = QStringLiteral("ServerCAFile");

/// One keyring entry per installation and server, so a password saved for
/// one server is never offered to another.
QString serverKeyringKey(const QString& section, const ConnectionSettings& server)
{
    // The password is cleared on a copy so that it cannot become part of the entry's name, and so
    // that the name stays the same when the password changes.
    ConnectionSettings shown = server;
    shown.password.clear();
    return QStringLiteral("ServerWP %1 %2").arg(section.trimmed(), shown.describe());
}

bool isPostgresScheme(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

} // namespace

std::optional<ConnectionSettings> rememberedServer(const QString& section)
{
    const QString host = ReadIniValue(ServerKey, section);
    if (host.isEmpty())
        return std::nullopt;
    ConnectionSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = host;
    bool ok = false;
    const int port = ReadIniValue(PortKey, section).toInt(&ok);
    // A missing, unreadable or out-of-range port leaves the one `ConnectionSettings` starts with.
    if (ok && port > 0 && port < 65536)
        server.port = port;
    server.database = ReadIniValue(ServerDatabaseKey, section);
    server.user = ReadIniValue(ServerUserKey, section);
    server.caFile = ReadIniValue(ServerCaFileKey, section);
    // A server remembered before anyone chose its encryption gets the default for where it is.
    const QString encryption = ReadIniValue(ServerEncryptionKey, section);
    server.encryption = encryption.trimmed().isEmpty() ? defaultEncryption(server.host, server.caFile)
                                                       : encryptionFromKey(encryption);
    return server;
}

void rememberOffice(const QString& section, const ConnectionSettings& office)
{
    if (office.engine == Engine::SQLite) {
        WriteIniValue(QStringLiteral("Database"), section, absoluteDatabasePath(office.path));
        // Without this a server remembered earlier would still be found by `rememberedServer`. The
        // other server keys stay but are not read while this one is empty.
        WriteIniValue(ServerKey, section, QString());
        return;
    }
    WriteIniValue(ServerKey, section, office.host);
    WriteIniValue(PortKey, section, QString::number(office.port));
    WriteIniValue(ServerDatabaseKey, section, office.database);
    WriteIniValue(ServerUserKey, section, office.user);
    WriteIniValue(ServerEncryptionKey, section, encryptionKey(office.encryption));
    WriteIniValue(ServerCaFileKey, section,
                  office.encryption == ConnectionSettings::Encryption::VerifyCertificate ? office.caFile : QString());
}

std::optional<QString> readSavedServerPassword(const QString& section, const ConnectionSettings& server)
{
    // Without the marker the keyring is not asked at all, so emptying this key is enough to stop a
    // saved password from being used.
    if (ReadIniValue(ServerPasswordKey, section) != keyringMarker())
        return std::nullopt;
    return secretStore().load(serverKeyringKey(section, server));
}

bool writeSavedServerPassword(const QString& section, const ConnectionSettings& server, bool save)
{
    SecretStore& store = secretStore();
    const QString key = serverKeyringKey(section, server);
    // The order matters: the marker is written only once the keyring has taken the password. Not
    // wanting to save, an empty password, no keyring and a failed save all end below, where the
    // marker is emptied and the old entry removed.
    if (save && !server.password.isEmpty() && store.available() && store.save(key, server.password))
        return WriteIniValue(ServerPasswordKey, section, keyringMarker());
    WriteIniValue(ServerPasswordKey, section, QString());
    store.remove(key);
    return false;
}

QString absoluteDatabasePath(const QString& typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    // "~/office.db" keeps its slash and becomes the home folder plus "/office.db".
    // "~ann/office.db" is not expanded and counts as a relative path.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool looksLikeServerAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    if (isPostgresScheme(text))
        return true;
    // host:port, with a user and a database or not; or user@host/database.
    static const QRegularExpression hostPort(
        QStringLiteral(R"(^([^@/\\\s]+@)?[A-Za-z0-9.\-]+:\d{1,5}(/[^/\\\s]*)?$)"));
    static const QRegularExpression userHostDatabase(QStringLiteral(R"(^[^@/\\\s]+@[A-Za-z0-9.\-]+/[^/\\\s]+$)"));
    // "db:5432" and "ann@db:5432/office" match the first pattern, "ann@db/office" the second.
    // "office.db" and "/home/ann/office.db" match neither and so remain file paths.
    return hostPort.match(text).hasMatch() || userHostDatabase.match(text).hasMatch();
}

std::optional<ConnectionSettings> parseServerAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (!isPostgresScheme(text))
        text = QStringLiteral("postgresql://") + text;
    // The pattern above lets any five digits through as a port; one beyond 65535 makes the URL
    // invalid here and gives nullopt.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    ConnectionSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = url.host();
    server.port = url.port(5432);
    server.user = url.userName();
    // The path starts with a slash, so "/office" gives "office"; an address without a path gives
    // an empty database name.
    server.database = url.path().mid(1);
    server.encryption = defaultEncryption(server.host);
    return server;
}

QString newOfficeFolderProblem(const QString& path)
{
    const QString folder = QFileInfo(absoluteDatabasePath(path)).absolutePath();
    // The nearest folder that exists decides whether the rest can be made.
    QString existing = folder;
    // Climbs one folder at a time: for /srv/a/b with only /srv there, it stops at /srv. The root
    // is its own parent, which ends the loop in any case.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    // Writing a file is the only test that also holds for read-only mounts and for root.
    if (QFileInfo(existing).isDir()) {
        // The probe gets a random name in place of the X's, so it meets no existing file, and is
        // deleted again when it goes out of scope.
        QTemporaryFile probe(QDir(existing).filePath(QStringLiteral(".tavrell-XXXXXX")));
        if (probe.open())
            return {};
    }
    return QStringLiteral("The folder %1 cannot be written, so no office database can be created there.\n\n"
                          "Choose a folder you may write to.")
        .arg(QDir::toNativeSeparators(folder));
}

bool holdsNoTables(DBase& db)
{
    return db.scalar(db.dialect().countTablesSql()).toInt() == 0;
}

// Returns the suffix of the office file that `path` names: an empty string for the database
// itself, "-wal", "-shm" or "-journal" for a file SQLite keeps beside it, and nullopt for an
// unrelated file. Callers must therefore test the optional, not the string.
std::optional<QString> officeFileNamed(const QString& officePath, const QString& path)
{
    if (officePath.trimmed().isEmpty() || path.trimmed().isEmpty())
        return std::nullopt;
    const QString office = resolvedPath(officePath);
    const QString named = resolvedPath(path);
    // Both tests are needed: the names also match a journal that does not exist at the moment, and
    // the inodes catch a hard link under another name.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (named == office + suffix || sameInode(path, officePath + suffix))
            return suffix;
    return std::nullopt;
}

QString officeFileOverwriteProblem(const ConnectionSettings& office, const QString& path, const QString& what)
{
    // A server office has no file here that could be overwritten.
    if (office.engine != Engine::SQLite)
        return {};
    const std::optional<QString> part = officeFileNamed(office.path, path);
    if (!part)
        return {};
    return QStringLiteral("The file %1 is %2: %3 written there would destroy the office.  Please choose another file.")
        .arg(QDir::toNativeSeparators(path),
             part->isEmpty() ? QStringLiteral("the office database itself")
                             : QStringLiteral("a journal of the office database"),
             what);
}

} // namespace tavrell
