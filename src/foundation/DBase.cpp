#include "foundation/DBase.h"

#include "foundation/SchemaUpgrade.h"
#include "foundation/OfficeContent.h"
#include "foundation/OfficeDefaults.h"

#include "foundation/AppMsgBox.h"
#include "foundation/LargeCommit.h"
#include "foundation/PgCopy.h"
#include "foundation/RecSet.h"
#include "foundation/ServerConnection.h"
#include "foundation/SqliteRows.h"
#include "foundation/StoredRows.h"
#include "foundation/StorableText.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QMutex>
#include <QSysInfo>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#endif

// The handle of a result, as the driver's own results give theirs (PgRowText reads it).
Q_DECLARE_OPAQUE_POINTER(PGresult*)
Q_DECLARE_METATYPE(PGresult*)

namespace tavrell {

namespace {

// The office last asked for, by whichever thread opens one: a connection
// may be opened on a thread of its own beside the program's, and a QString
// written by two threads at once frees its old text twice.
QMutex g_databasePathLock;
QString g_databasePath;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tavrell-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

// SQLite cannot lock reliably over a network file system, and a damaged office
// file is far worse than a refusal to open it there.
bool onNetworkShare(const QString& path)
{
#ifdef Q_OS_LINUX
    struct statfs fs {};
    const QByteArray dir = QFileInfo(path).absolutePath().toLocal8Bit();
    if (statfs(dir.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Every SQLite connection of the program is set up by these, in this order:
// the settings an office file needs, in one place. The page cache (64 MB)
// holds the contact and history pages that lists and searches walk; SQLite's
// default of 2 MB makes a 500,000-contact list many times slower than a
// 50,000-contact one. Memory-mapped reads spare a copy per page.
const char* const SqliteSettings[] = {
    "PRAGMA foreign_keys = ON",
    "PRAGMA journal_mode = WAL",
    "PRAGMA synchronous = NORMAL",
    "PRAGMA cache_size = -65536",
    "PRAGMA temp_store = MEMORY",
    "PRAGMA mmap_size = 268435456",
};

// Local dates are made and read by the C library, which looks at the time
// zone again for every conversion while TZ is unset (a file status check
// each time). Naming the system's zone file once gives the same zone, read
// once for the whole program.
void settleLocalTimeZone()
{
#ifdef Q_OS_LINUX
    static const bool settled = [] {
        if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
            qputenv("TZ", ":/etc/localtime");
        return true;
    }();
    Q_UNUSED(settled);
#endif
}

// A cursor holds its rows in memory of its own, tens of megabytes for a
// large report, and gives it back when it closes. Left to its defaults the
// C library returns such blocks to the system at once, so the next cursor
// pays again for touching fresh pages, which on a virtual machine costs more
// than reading the rows. Blocks up to 32 MB come from the process's own heap
// and up to 128 MB of freed memory stays there for the next cursor.
void keepCursorMemoryForReuse()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    static const bool settled = [] {
        // Left alone when someone tunes the allocator from outside.
        if (!qEnvironmentVariableIsSet("GLIBC_TUNABLES")) {
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        }
        return true;
    }();
    Q_UNUSED(settled);
#endif
}

bool validSchemaName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

} // namespace

ConnectionSettings ConnectionSettings::sqlite(const QString& path)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.path = path;
    return s;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::SQLite)
        return path;
    return QStringLiteral("%1@%2:%3/%4").arg(user, host, QString::number(port), database);
}

namespace {

// A value in libpq's connection string: quoted, with its quotes and
// backslashes escaped. Qt's driver turns every ';' of the options into a
// blank, so a value never carries one.
QString connectValue(QString value)
{
    value.remove(u';');
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

QString ConnectionSettings::connectOptions() const
{
    QStringList options{QStringLiteral("connect_timeout=10")};
    switch (encryption) {
    case Encryption::WhenOffered:
        // libpq's own default, which PGSSLMODE may still change.
        break;
    case Encryption::Required:
        options << QStringLiteral("sslmode=require");
        break;
    case Encryption::VerifyCertificate:
        options << QStringLiteral("sslmode=verify-full") << QStringLiteral("sslrootcert=") + connectValue(caFile);
        break;
    }
    QString name = applicationName;
    if (name.isEmpty())
        name = QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QSysInfo::machineHostName());
    // The server keeps 63 bytes of it.
    name = QString::fromUtf8(name.toUtf8().left(63));
    while (!name.isEmpty() && name.toUtf8().size() > 63)
        name.chop(1);
    options << QStringLiteral("application_name=") + connectValue(name.trimmed());
    return options.join(u' ');
}

QString ConnectionSecurity::describe(Engine engine) const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("Local file, no network connection");
    if (!encrypted)
        return QStringLiteral("Not encrypted: passwords and office data travel to and from the server readable "
                              "by anyone on the way");
    QString text = QStringLiteral("Encrypted");
    if (!protocol.isEmpty())
        text += QStringLiteral(" (%1)").arg(protocol);
    text += certificateVerified ? QStringLiteral(", server certificate verified")
                                : QStringLiteral(", server certificate not checked");
    return text;
}

DBase::DBase() : m_connectionName(nextConnectionName())
{
    // Touching Qt's registry of connections here makes it older than any
    // DBase kept in a static (the session's), so it is still there when that
    // DBase closes its connection at program exit.
    (void)QSqlDatabase::contains(m_connectionName);
    settleLocalTimeZone();
    keepCursorMemoryForReuse();
}

DBase::~DBase()
{
    CloseDB();
}

DBase& DBase::Current()
{
    static DBase instance;
    return instance;
}

QString DBase::databasePath()
{
    const QMutexLocker lock(&g_databasePathLock);
    return g_databasePath;
}

QSqlDatabase DBase::connection() const
{
    // Whoever works on the connection itself works inside the transaction
    // begun: the BEGIN still pending goes out first.
    if (m_beginPending || !m_readAhead.empty() || !m_plannedReads.isEmpty()) {
        const_cast<DBase*>(this)->dropReadAhead();
        const_cast<DBase*>(this)->sendPendingBegin();
    }
    return m_connection;
}

bool DBase::isOpen() const
{
    return m_open;
}

bool DBase::DBInit(const QString& theDb)
{
    return DBInit(ConnectionSettings::sqlite(theDb));
}

bool DBase::DBInit(const ConnectionSettings& settings)
{
    {
        QString named = settings.describe();
        const QMutexLocker lock(&g_databasePathLock);
        g_databasePath.swap(named);
    }
    QString error;
    if (open(settings, OpenAs::Office, &error)) {
        try {
            if (m_afterOpen)
                m_afterOpen(*this);
            return true;
        } catch (const DbError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // A failed first-run set-up leaves the database open, so that the
        // logon can report it and try again with the same or another path.
    }
    HourglassOff();
    AppMsgBox(error, vbOKOnly);
    return false;
}

bool DBase::openOffice(const ConnectionSettings& settings, QString* error)
{
    return open(settings, OpenAs::Office, error);
}

bool DBase::openAsIs(const ConnectionSettings& settings, QString* error)
{
    return open(settings, OpenAs::Reader, error);
}

void DBase::createDatabase(const ConnectionSettings& settings)
{
    if (settings.engine == Engine::SQLite && QFileInfo::exists(settings.path))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The file '%1' already exists; a new office database is not written over it.")
                          .arg(settings.path));
    if (settings.engine != Engine::SQLite) {
        QString error;
        if (!open(settings, OpenAs::NewOffice, &error))
            throw DbError(DbError::Kind::Other, error);
        // A server database is named, not made: one that already holds tables
        // (another office, or another program's data) is never written into.
        if (settings.engine == Engine::PostgreSQL
            && scalar(m_dialect.countTablesSql())
                       .toInt()
                > 0) {
            CloseDB();
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("The database %1 already holds tables; a new office is created only in an empty "
                                         "database.")
                              .arg(settings.describe()));
        }
        createSchema();
        return;
    }
    // The office file holds every client's data and the password hashes: it
    // is made readable by its owner only before SQLite writes to it, and
    // SQLite gives its journals (-wal, -shm) the mode of the database file.
    const QByteArray file = QFile::encodeName(settings.path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        throw DbError(code == ENOSPC ? DbError::Kind::DiskFull : DbError::Kind::Other,
                      QStringLiteral("The new office database '%1' could not be created: %2")
                          .arg(settings.path, QString::fromLocal8Bit(std::strerror(code))));
    }
    ::close(fd);
    try {
        QString error;
        if (!open(settings, OpenAs::NewOffice, &error))
            throw DbError(DbError::Kind::Other, error);
        createSchema();
    } catch (const DbError& e) {
        // What was begun goes, so that it does not block a new office at this
        // path later.
        CloseDB();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(settings.path + QLatin1String(suffix));
        // A refused open comes back as the engine's text only.
        if (e.kind() == DbError::Kind::DiskFull || e.text().contains(QLatin1String("disk is full"), Qt::CaseInsensitive))
            throw DbError(DbError::Kind::DiskFull,
                          QStringLiteral("The disk is full: the new office database '%1' could not be written. "
                                         "Nothing was left there; free some space and try again.")
                              .arg(settings.path));
        throw;
    }
}

bool DBase::openReader(const DBase& office, QString* error)
{
    if (!office.isOpen()) {
        *error = QStringLiteral("The database is not open.");
        return false;
    }
    return open(office.settings(), OpenAs::Reader, error);
}

bool DBase::open(const ConnectionSettings& settings, OpenAs as, QString* error)
{
    CloseDB();
    const bool create = as == OpenAs::NewOffice;
    if (settings.engine == Engine::SQLite) {
        if (settings.path.isEmpty()) {
            *error = QStringLiteral("No database file was given.");
            return false;
        }
        const QFileInfo info(settings.path);
        if (!create && !info.exists()) {
            *error = QStringLiteral("Could not find file '%1'.").arg(settings.path);
            return false;
        }
        if (!create && !info.isFile()) {
            *error = QStringLiteral("'%1' is not a database file.").arg(settings.path);
            return false;
        }
        if (onNetworkShare(settings.path)) {
            *error = QStringLiteral("The database '%1' is on a network share. A database file cannot be shared "
                                    "safely over a network; offices with several workstations use a database server.")
                         .arg(settings.path);
            return false;
        }
    } else if (!settings.schema.isEmpty() && !validSchemaName(settings.schema)) {
        *error = QStringLiteral("'%1' is not a valid schema name.").arg(settings.schema);
        return false;
    } else if (const QString problem = encryptionSettingsProblem(settings); !problem.isEmpty()) {
        *error = problem;
        return false;
    }

    m_connectionName = nextConnectionName();
    QSqlDatabase db;
    if (settings.engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // A URI with mode=rw never creates a missing file behind the user's back.
        QUrl uri = QUrl::fromLocalFile(QFileInfo(settings.path).absoluteFilePath());
        uri.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(settings.connectOptions());
    }

    auto fail = [&](const QString& text) {
        {
            QSqlDatabase d = QSqlDatabase::database(m_connectionName, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        *error = text;
        return false;
    };

    if (!db.open()) {
        const QString engineText = db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                           : db.lastError().databaseText();
        db = QSqlDatabase();
        if (settings.engine == Engine::PostgreSQL)
            return fail(connectionFailureText(settings, engineText));
        return fail(QStringLiteral("The database '%1' could not be opened.\n\n%2").arg(settings.path, engineText.trimmed()));
    }

    m_connection = db;
    m_settings = settings;
    m_dialect = SqlDialect(settings.engine);
    m_open = true;
    m_changeMarkPrepared = false;
    m_connectionLost = false;
    m_txDepth = 0;
    m_releasePending = false;
    m_beginPending = false;
    forgetQueue();
    try {
        // Another program's database, or an empty file, chosen at the logon
        // is refused before the settings below write to it: the switch to
        // write-ahead logging stays in the file and puts its journals beside it.
        if (settings.engine == Engine::SQLite && as == OpenAs::Office
            && !run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sysinfo' COLLATE NOCASE"),
                    {}, true)
                    .next())
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The file '%1' is not an office database. Nothing was changed.")
                              .arg(settings.path));
        prepareSession();
        // A reader opens beside a connection that has done the upgrade, and
        // may hold the write lock the upgrade would wait for.
        if (as == OpenAs::Office)
            upgradeOfficeSchemaOfThisVersion(*this);
        if (as != OpenAs::NewOffice)
            reloadKeyRange();
    } catch (const DbError& e) {
        m_open = false;
        dropStatements();
        m_connection = QSqlDatabase();
        db = QSqlDatabase();
        QString text = e.text();
        if (e.kind() == DbError::Kind::Busy)
            text = QStringLiteral("The database '%1' is locked by another program.\n\n%2").arg(settings.describe(), text);
        else if (settings.engine == Engine::SQLite && text.contains(QStringLiteral("not a database")))
            text = QStringLiteral("The file '%1' is not a database.").arg(settings.path);
        return fail(text);
    }
    return true;
}

namespace {

// The text argument case-folded, for searches of names beyond ASCII
// (SqlDialect::nameSearch); Null stays Null.
void caseFold(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

void DBase::addCaseFoldFunction()
{
    const QVariant handle = m_connection.driver() ? m_connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db || sqlite3_create_function_v2(db, SqlDialect::CaseFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                          nullptr, caseFold, nullptr, nullptr, nullptr)
                   != SQLITE_OK)
        throw DbError(DbError::Kind::Other, QStringLiteral("The database cannot compare names without regard to case."));
}

void DBase::prepareSession()
{
    if (engine() == Engine::SQLite) {
        // Reading the catalogue first proves this is a database we can read,
        // before anything is written to the file.
        run(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, true);
        for (const char* setting : SqliteSettings)
            run(QString::fromLatin1(setting), {}, true);
        addCaseFoldFunction();
    } else {
        if (!m_settings.schema.isEmpty())
            run(QStringLiteral("SET search_path TO %1, public").arg(m_settings.schema), {}, true);
        run(QStringLiteral("SET client_min_messages TO WARNING"), {}, true);
        // Statements are prepared once and run again with other values; a
        // plan made for any value cannot use an index for "LIKE ?", so each
        // run is planned for its values (the typed searches need that).
        run(QStringLiteral("SET plan_cache_mode TO force_custom_plan"), {}, true);
        // No write waits without end for a row another workstation holds
        // (one whose user went to lunch in the middle of an operation): after
        // as long as SQLite's busy timeout the wait is refused as busy, and
        // the operation is rolled back and run again (runRetryingBusy).
        if (m_settings.busyTimeoutMs > 0)
            run(QStringLiteral("SET lock_timeout = %1").arg(m_settings.busyTimeoutMs), {}, true);
    }
}

void DBase::createSchema()
{
    Transaction tx(*this);
    createTypes();
    for (const TableDef& t : schema().tables()) {
        createTable(t);
        createIndexes(t);
    }
    writeNewOfficeDefaults(*this);
    OfficeContent::instance().write(*this);
    tx.commit();
}

void DBase::createTypes()
{
    if (engine() != Engine::PostgreSQL)
        return;
    if (!scalar(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'citext'")).isValid())
        Execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext SCHEMA public"));
    // The price type belongs to the schema the office's tables are made in.
    if (!scalar(QStringLiteral("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                               "WHERE t.typname = 'unit_price' AND n.nspname = current_schema()"))
             .isValid())
        Execute(m_dialect.createPriceTypeSql());
}

void DBase::createTable(const TableDef& table)
{
    Execute(m_dialect.createTableSql(table));
    for (const ColumnDef& c : table.columns)
        if (const QString sql = m_dialect.binaryStorageSql(table, c); !sql.isEmpty())
            Execute(sql);
}

void DBase::createIndexes(const TableDef& table)
{
    for (const IndexDef& i : table.indexes) {
        const QString sql = m_dialect.createIndexSql(table, i);
        if (sql.isEmpty())
            continue;
        if (!i.onlyWhenUnique) {
            Execute(sql);
            continue;
        }
        // A copy of an office whose rows break it goes without it, as the office did.
        try {
            Transaction attempt(*this);
            Execute(sql);
            attempt.commit();
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Constraint)
                throw;
        }
    }
}

void DBase::dropStatements()
{
    m_statements.clear();
    m_statementOrder.clear();
    m_sqliteStatements.reset();
    // Texts queued from now on are prepared anew (a change of columns makes
    // the server refuse a statement prepared before it).
    m_queuedNames.clear();
}

void DBase::forgetQueue()
{
    dropReadAhead();
    m_batch = Batch();
    m_queued.clear();
    m_queuedRead = 0;
    m_pipeline = false;
    m_queuedFailure.reset();
    m_queuedFailedDepth = 0;
    m_queuedFailureFresh = false;
    m_queuedNames.clear();
}

void DBase::CloseDB()
{
    LargeCommit::waitForCheckpoints();
    finishSent(true);
    dropStatements();
    m_connection = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_open = false;
    m_txDepth = 0;
    m_releasePending = false;
    m_beginPending = false;
    forgetQueue();
    m_keyRange.reset();
    m_keyedSql.clear();
}

void DBase::requireOpen(const QString& sql) const
{
    if (m_connectionLost)
        throw lostError(sql);
    if (!m_open)
        throw DbError(DbError::Kind::Other, QStringLiteral("The database is not open."), sql);
}

void DBase::readyForStatement(const QString& sql)
{
    requireOpen(sql);
    dropReadAhead();
    finishSent(false);
    sendPendingBegin();
}

QSqlQuery DBase::run(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    readyForStatement(sql);
    QSqlQuery q(m_connection);
    q.setForwardOnly(forwardOnly);
    if (params.isEmpty()) {
        ++m_statementsRun;
        if (!q.exec(sql))
            throw failure(q.lastError(), sql);
        return q;
    }
    m_statementsRun += 2; // PostgreSQL's driver prepares in a statement of its own
    if (!q.prepare(sql))
        throw failure(q.lastError(), sql);
    for (const QVariant& p : params)
        q.addBindValue(m_dialect.bindable(p));
    if (!q.exec())
        throw failure(q.lastError(), sql);
    return q;
}

void DBase::readRows(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read)
{
    if (readRowsQueued(sql, params, read))
        return;
    QSqlQuery& q = runCached(sql, params);
    try {
        read(q);
    } catch (...) {
        q.finish();
        throw;
    }
    const QSqlError error = q.lastError();
    q.finish();
    if (error.type() != QSqlError::NoError)
        throw failure(error, sql);
}

void DBase::readAllRows(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read)
{
    // The driver reads a kept statement's whole result before handing over
    // the first row; a statement of its own streams row by row, which for a
    // read of a million rows overlaps the server's sending with our reading.
    if (engine() != Engine::PostgreSQL || !params.isEmpty())
        return readRows(sql, params, read);
    QSqlQuery q = run(sql, params, true);
    read(q);
    const QSqlError error = q.lastError();
    q.finish();
    if (error.type() != QSqlError::NoError)
        throw failure(error, sql);
}

SqliteStatements* DBase::sqliteStatements(const QString& sql)
{
    requireOpen(sql);
    if (engine() != Engine::SQLite)
        return nullptr;
    if (!m_sqliteStatements) {
        const QVariant handle = m_connection.driver() ? m_connection.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return nullptr;
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        if (!db)
            return nullptr;
        m_sqliteStatements = std::make_unique<SqliteStatements>(db);
    }
    return m_sqliteStatements.get();
}

bool DBase::readStoredRows(const QString& sql, const QVariantList& params, StoredRowSink& sink)
{
    SqliteStatements* statements = sqliteStatements(sql);
    if (!statements)
        return false;
    QVariantList bound;
    bound.reserve(params.size());
    for (const QVariant& p : params)
        bound << m_dialect.bindable(p);
    statements->read(sql, bound, sink);
    return true;
}

bool DBase::executeEachRow(const QString& sql, const QList<QVariantList>& rows, qint64* changed)
{
    SqliteStatements* statements = sqliteStatements(sql);
    if (!statements)
        return false;
    for (const QVariantList& row : rows)
        StorableText::check(sql, row, schema());
    const qint64 n = rows.isEmpty() ? 0 : statements->execute(sql, rows);
    if (changed)
        *changed = n;
    return true;
}

int DBase::bulkInsert(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    return insertBulk(table, columns, BulkRowsView(rows));
}

int DBase::bulkInsert(const QString& table, const QStringList& columns, const BulkRows& rows)
{
    return insertBulk(table, columns, BulkRowsView(rows));
}

int DBase::insertBulk(const QString& table, const QStringList& columns, const BulkRowsView& rows)
{
    const TableDef* t = schema().table(table);
    if (!t)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table of the database.").arg(table));
    QList<ColumnType> types;
    QStringList names;
    for (const QString& c : columns) {
        const ColumnDef* col = t->column(c);
        if (!col)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("'%1' is not a column of table %2.").arg(c, t->name));
        types << col->type;
        names << SqlDialect::identifier(col->name);
    }
    if (rows.size() == 0 || columns.isEmpty())
        return 0;
    const int width = int(columns.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (rows.width(r) != width)
            throw DbError(DbError::Kind::Other, QStringLiteral("A row for table %1 has %2 values for %3 columns.")
                                                    .arg(t->name)
                                                    .arg(rows.width(r))
                                                    .arg(width));
    // A text that cannot be stored refuses the load for itself, whatever
    // the database would have refused first.
    const auto checkTexts = [&] {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariant* const row = rows.row(r);
            // A value never given (most of a wide row) holds no text to look at.
            for (int c = 0; c < width; ++c)
                if (row[c].isValid())
                    StorableText::checkValue(row[c], columns[c]);
        }
    };
    sqlite3* const handle = engine() == Engine::SQLite ? sqliteConnection(m_connection) : nullptr;
    // SQLite's own interface checks each text as it binds it, while it is at
    // hand, and the rows are looked through only when a row is refused.
    if (!handle)
        checkTexts();

    if (engine() == Engine::PostgreSQL) {
        Transaction tx(*this);
        finishSent(false);
        sendPendingBegin(); // the rows go to the server on the connection itself
        bool copied = false;
        try {
            copied = copyRowsIntoTable(m_connection, m_dialect, SqlDialect::identifier(t->name), names, types, rows);
        } catch (const DbError& e) {
            throw failure(QSqlError(QString(), e.text(), QSqlError::StatementError), e.sql());
        }
        if (copied) {
            m_loadedInTransaction[t->name] += rows.size();
            tx.commit();
            return int(rows.size());
        }
    }

    Transaction tx(*this);
    // New rows of a ranged table take the next keys of the office's range,
    // read once for all of them (see KeyRange).
    qint64 firstKey = 0;
    if (engine() == Engine::SQLite && m_keyRange && t->autoKey() && m_keyRange->covers(t->name)
        && !columns.contains(t->key, Qt::CaseInsensitive)) {
        qint64 end = 0;
        readRows(KeyRange::nextKeySelect(t->name, t->key), {}, [&](QSqlQuery& q) {
            if (q.next()) {
                firstKey = q.value(0).toLongLong();
                end = q.value(1).toLongLong();
            }
        });
        if (firstKey <= 0 || firstKey + rows.size() - 1 > end)
            throw DbError(DbError::Kind::Constraint, KeyRange::exhaustedText());
        names.prepend(SqlDialect::identifier(t->key));
    }
    const int bound = width + (firstKey > 0 ? 1 : 0);
    if (handle) {
        const QString sql = QStringLiteral("INSERT INTO %1").arg(SqlDialect::identifier(t->name));
        if (const std::optional<QSqlError> refused = insertRowsIntoTable(
                handle, m_dialect, SqlDialect::identifier(t->name), names, types, rows, firstKey, sqliteStatements(sql))) {
            checkTexts();
            throw failure(*refused, sql);
        }
        tx.commit();
        return int(rows.size());
    }
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(SqlDialect::identifier(t->name), names.join(QStringLiteral(", ")));
    const QString oneRow = u'(' + QStringList(bound, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    // Several rows per statement: fewer executions, well inside PostgreSQL's
    // 65,535 bound values. On SQLite a few hundred values at most: the driver
    // looks each bound value up among the statement's by a linear search, so
    // a statement of thousands costs more in binding than it saves.
    const int perStatement =
        std::max(1, engine() == Engine::PostgreSQL ? std::min(500, 30000 / bound) : std::min(100, 256 / bound));

    QSqlQuery q(m_connection);
    int preparedFor = 0;
    QVariantList values;
    for (qsizetype first = 0; first < rows.size(); first += perStatement) {
        const int n = int(std::min<qsizetype>(perStatement, rows.size() - first));
        if (n != preparedFor) {
            q = QSqlQuery(m_connection);
            q.setForwardOnly(true);
            const QString sql = head + QStringList(n, oneRow).join(QStringLiteral(", "));
            ++m_statementsRun;
            if (!q.prepare(sql))
                throw failure(q.lastError(), sql);
            preparedFor = n;
        }
        int at = 0;
        for (int r = 0; r < n; ++r) {
            const QVariant* const row = rows.row(first + r);
            if (firstKey > 0)
                q.bindValue(at++, firstKey + first + r);
            for (int c = 0; c < width; ++c)
                q.bindValue(at++, m_dialect.toStorage(row[c], types[c]));
        }
        ++m_statementsRun;
        if (!q.exec())
            throw failure(q.lastError(), head);
    }
    q.finish();
    if (engine() == Engine::PostgreSQL)
        m_loadedInTransaction[t->name] += rows.size();
    tx.commit();
    return int(rows.size());
}

void DBase::noteBulkLoaded(const QString& table, qint64 rows)
{
    if (engine() == Engine::PostgreSQL && rows > 0)
        m_loadedInTransaction[table] += rows;
}

void DBase::analyseLoadedTables()
{
    for (auto it = m_loadedInTransaction.cbegin(); it != m_loadedInTransaction.cend(); ++it)
        m_loadedSinceAnalyse[it.key()] += it.value();
    m_loadedInTransaction.clear();
    QStringList due;
    for (auto it = m_loadedSinceAnalyse.cbegin(); it != m_loadedSinceAnalyse.cend(); ++it)
        if (it.value() >= AnalyseAfterRows)
            due << it.key();
    if (due.isEmpty())
        return;
    try {
        // What the statistics counted last (-1 or 0: never analysed). A load
        // that at least doubles a table changes its plans; a smaller one is
        // left to the server's own analysing.
        QVariantList names(due.cbegin(), due.cend());
        QHash<QString, double> counted;
        readRows(QStringLiteral("SELECT c.relname, c.reltuples FROM pg_class c WHERE c.oid IN (%1)")
                     .arg(QStringList(due.size(), QStringLiteral("to_regclass(?)")).join(u',')),
                 names, [&](QSqlQuery& q) {
                     while (q.next())
                         counted.insert(q.value(0).toString().toLower(), q.value(1).toDouble());
                 });
        for (const QString& table : due) {
            if (double(m_loadedSinceAnalyse.value(table)) < counted.value(table.toLower(), 0))
                continue;
            // The name is the schema's own, never a value from data. Vacuumed
            // too: rows just loaded are not yet marked visible to everyone,
            // so until a vacuum every index-only read (a Find keystroke on a
            // covering search index) visits the table's pages as well.
            const QString name = SqlDialect::identifier(table);
            Execute(QStringLiteral("VACUUM ") + name);
            // Analysed on a smaller sample than the server's own analysis
            // takes: sorting the sample of every case-insensitive text column
            // is most of the cost (several seconds for 50,000 contacts at the
            // server's default), and the smaller one already gives the Find's
            // searches the plans the full sample gives. A server set to
            // sample less keeps its setting; the server's own analysis
            // refines the statistics as the table changes. Every column,
            // not a list of the searched ones: an analysis of named columns
            // skips the search indexes' expressions (the Find's prefix
            // searches then plan on guessed row counts), and the list
            // wizard's conditions may name any column.
            Transaction tx(*this);
            scalar(QStringLiteral("SELECT set_config('default_statistics_target', "
                                   "LEAST(current_setting('default_statistics_target')::integer, ?)::text, true)"),
                    {LoadStatisticsTarget});
            Execute(QStringLiteral("ANALYZE ") + name);
            tx.commit();
            m_loadedSinceAnalyse.remove(table);
        }
    } catch (const DbError&) {
        // The load has landed; statistics the server could not gather now
        // it gathers later on its own.
    }
}

std::unique_ptr<RecSet> DBase::OpenRecordset(const QString& sql, const QVariantList& params)
{
    auto rs = std::unique_ptr<RecSet>(new RecSet(*this, sql, params));
    if (m_sessionCheck)
        m_sessionCheck();
    return rs;
}

std::unique_ptr<RecSet> DBase::openForNewRows(const QString& table)
{
    if (!m_open)
        throw DbError(DbError::Kind::Other, QStringLiteral("The database is not open."));
    const TableDef* def = schema().table(table);
    if (!def)
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("The table '%1' is not in the schema.").arg(table));
    auto rs = std::unique_ptr<RecSet>(new RecSet(*this, *def));
    if (m_sessionCheck)
        m_sessionCheck();
    return rs;
}

QSqlQuery& DBase::runCached(const QString& sql, const QVariantList& params, bool retryingStale)
{
    readyForStatement(sql);
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_connection);
        q.setForwardOnly(true);
        ++m_statementsRun;
        if (!q.prepare(sql))
            throw failure(q.lastError(), sql);
        constexpr int MaxStatements = 64;
        if (m_statementOrder.size() >= MaxStatements)
            m_statements.remove(m_statementOrder.takeFirst());
        m_statementOrder.append(sql);
        it = m_statements.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect.bindable(params[i]));
    ++m_statementsRun;
    if (!q.exec()) {
        const QSqlError sqlError = q.lastError();
        q.finish();
        // PostgreSQL refuses a kept statement whose table gained or lost
        // columns since it was prepared (another workstation's upgrade):
        // outside a transaction it is prepared again once. Inside one the
        // server has already aborted the transaction, so the error stands.
        if (engine() == Engine::PostgreSQL && sqlError.nativeErrorCode() == u"0A000" && m_txDepth == 0
            && !retryingStale) {
            m_statementOrder.removeOne(sql);
            m_statements.remove(sql);
            return runCached(sql, params, true);
        }
        throw failure(sqlError, sql);
    }
    return q;
}

int DBase::Execute(const QString& written, const QVariantList& params)
{
    StorableText::check(written, params, schema());
    const QString sql = keyed(written);
    if (params.isEmpty()) {
        // Statements without values are mostly one-off (schema, pragmas,
        // transaction control): not worth a place among the prepared ones.
        QSqlQuery q = run(sql, params, true);
        // A change of a table's columns makes the statements kept for it
        // stale; PostgreSQL would refuse them rather than prepare again.
        static const QRegularExpression ddl(QStringLiteral("^\\s*(ALTER|DROP|CREATE)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (ddl.match(sql).hasMatch())
            dropStatements();
        return q.numRowsAffected();
    }
    QSqlQuery& q = runCached(sql, boundByColumn(written, params));
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

namespace {

/// A stored value as the text libpq sends for a parameter; Null as no text.
std::optional<QByteArray> parameterText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool: return QByteArray(value.toBool() ? "t" : "f");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return QByteArray::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(value.toDouble(), 'g', 17);
    default: return value.toString().toUtf8();
    }
}

/// `sql` with its `?` marks numbered as the server's own; the callers'
/// texts hold no question mark of their own. Throws DbError when the marks
/// and the values differ in number.
QByteArray numberedMarks(const QString& sql, qsizetype values)
{
    QString numbered;
    numbered.reserve(sql.size() + 2 * values);
    int mark = 0;
    for (const QChar c : sql) {
        if (c == u'?')
            numbered += u'$' + QString::number(++mark);
        else
            numbered += c;
    }
    if (mark != values)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The statement takes %1 values, not %2.").arg(mark).arg(values), sql);
    return numbered.toUtf8();
}

/// The values of a statement as libpq takes them: texts kept in `texts`,
/// pointers to them (nullptr for Null) in `values`.
void parameterTexts(const SqlDialect& dialect, const QVariantList& params,
                    std::vector<std::optional<QByteArray>>& texts, std::vector<const char*>& values)
{
    texts.clear();
    values.clear();
    texts.reserve(size_t(params.size()));
    values.reserve(size_t(params.size()));
    for (const QVariant& p : params)
        texts.push_back(parameterText(dialect.bindable(p)));
    for (const auto& text : texts)
        values.push_back(text ? text->constData() : nullptr);
}

/// Appends the row of a row-at-a-time result to `whole`.
void appendRowOf(PGresult* whole, const PGresult* one)
{
    if (!whole || PQntuples(one) < 1)
        return;
    const int row = PQntuples(whole);
    for (int c = 0; c < PQnfields(one); ++c) {
        if (PQgetisnull(one, 0, c))
            PQsetvalue(whole, row, c, nullptr, -1);
        else
            PQsetvalue(whole, row, c, PQgetvalue(one, 0, c), PQgetlength(one, 0, c));
    }
}

/// The error of a failed result as the driver gives one, with the server's code.
QSqlError resultSqlError(const PGresult* result, PGconn* conn)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The statement failed.");
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QString(), text, QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

/// The error of a failed result, told as any statement's is (kind by the server's code).
DbError resultError(const PGresult* result, PGconn* conn, const QString& sql)
{
    return DbError::fromSql(resultSqlError(result, conn), sql);
}

/// The rows of a read that went out in the queue, handed to its caller as
/// the driver's own rows are: the same kinds of values for the same types
/// of column, read from the whole result the server sent.
class QueuedRows : public QSqlResult {
public:
    QueuedRows(const QSqlDriver* driver, PGresult* result) : QSqlResult(driver), m_result(result)
    {
        m_rows = PQntuples(result);
        setSelect(true);
        setForwardOnly(true);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }
    ~QueuedRows() override { PQclear(m_result); }
    QVariant handle() const override { return QVariant::fromValue(m_result); }

protected:
    QVariant data(int column) override
    {
        if (column < 0 || column >= PQnfields(m_result))
            return {};
        const Oid type = PQftype(m_result, column);
        const QMetaType kind(kindOf(type));
        if (PQgetisnull(m_result, at(), column))
            return QVariant(kind);
        const char* text = PQgetvalue(m_result, at(), column);
        switch (kind.id()) {
        case QMetaType::Bool:
            return QVariant(text[0] == 't');
        case QMetaType::LongLong: {
            const QByteArray digits = QByteArray::fromRawData(text, qsizetype(qstrlen(text)));
            return text[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
        }
        case QMetaType::Int:
            return std::atoi(text);
        case QMetaType::Double: {
            bool ok = false;
            const double value = QByteArray::fromRawData(text, qsizetype(qstrlen(text))).toDouble(&ok);
            if (ok)
                return value;
            if (qstricmp(text, "NaN") == 0)
                return qQNaN();
            if (qstricmp(text, "Infinity") == 0)
                return qInf();
            if (qstricmp(text, "-Infinity") == 0)
                return -qInf();
            return {};
        }
        case QMetaType::QDate:
            return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        case QMetaType::QTime:
            return QTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        case QMetaType::QDateTime:
            return dateTimeOf(QString::fromLatin1(text));
        case QMetaType::QByteArray: {
            size_t length = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
            QByteArray value(reinterpret_cast<const char*>(bytes), qsizetype(length));
            PQfreemem(bytes);
            return value;
        }
        default:
            return QString::fromUtf8(text);
        }
    }
    bool isNull(int column) override { return PQgetisnull(m_result, at(), column) != 0; }
    bool reset(const QString&) override { return false; }
    bool fetch(int row) override
    {
        if (!isActive() || row < 0 || row >= m_rows)
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(m_rows - 1); }
    int size() override { return m_rows; }
    int numRowsAffected() override { return QByteArray(PQcmdTuples(m_result)).toInt(); }
    QSqlRecord record() const override
    {
        QSqlRecord columns;
        if (!isActive())
            return columns;
        for (int i = 0; i < PQnfields(m_result); ++i) {
            QSqlField field(QString::fromUtf8(PQfname(m_result, i)), QMetaType(kindOf(PQftype(m_result, i))));
            field.setSqlType(int(PQftype(m_result, i)));
            columns.append(field);
        }
        return columns;
    }

private:
    /// The kind of value the driver gives a column of server type `type`.
    static int kindOf(Oid type)
    {
        switch (type) {
        case 16: return QMetaType::Bool;                          // bool
        case 20: return QMetaType::LongLong;                      // int8
        case 21: case 23: case 24: case 26: case 28: case 29:     // int2, int4, regproc, oid, xid, cid
            return QMetaType::Int;
        case 700: case 701: case 1700: return QMetaType::Double;  // float4, float8, numeric
        case 1082: return QMetaType::QDate;
        case 1083: case 1266: return QMetaType::QTime;
        case 1114: case 1184: return QMetaType::QDateTime;        // timestamp, timestamptz
        case 17: return QMetaType::QByteArray;
        default: return QMetaType::QString;
        }
    }
    static QVariant dateTimeOf(QString text);

    PGresult* m_result;
    int m_rows = 0;
};

QVariant QueuedRows::dateTimeOf(QString text)
{
    if (text.size() < 10)
        return QDateTime();
    // "+02" as "+02:00", which the ISO reading takes; shown in local time.
    const QChar sign = text[text.size() - 3];
    if (sign == u'-' || sign == u'+')
        text += QLatin1String(":00");
    return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
}

} // namespace

bool DBase::sendStatement(const QString& sql, const QVariantList& params)
{
    if (engine() != Engine::PostgreSQL)
        return false;
    readyForStatement(sql);
    PGconn* conn = pgConnection(m_connection);
    if (!conn)
        return false;
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        // The driver leaves a forward-only read's result unread until it
        // runs its next statement, which reads it off first.
        QSqlQuery q(m_connection);
        ++m_statementsRun;
        if (!q.exec(QStringLiteral("SELECT 1")))
            throw failure(q.lastError(), sql);
    }
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        return false;
    const QByteArray text = numberedMarks(sql, params.size());
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> values;
    parameterTexts(m_dialect, params, texts, values);
    ++m_statementsRun;
    if (PQsendQueryParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0) == 0) {
        if (PQstatus(conn) == CONNECTION_BAD) {
            markLost();
            throw lostError(sql);
        }
        return false;
    }
    m_sent = true;
    m_sentSql = sql;
    return true;
}

void DBase::sendPendingBegin()
{
    if (std::exchange(m_beginPending, false))
        run(QStringLiteral("BEGIN"), {}, true);
}

void DBase::reusePlansInTransaction()
{
    if (engine() != Engine::PostgreSQL || transactionDepth() == 0)
        return;
    executeQueued(QStringLiteral("SET LOCAL plan_cache_mode TO auto"));
}

void DBase::readAhead(QList<PlannedRead> reads)
{
    dropReadAhead();
    if (engine() == Engine::PostgreSQL && m_txDepth > 0)
        m_plannedReads = std::move(reads);
}

void DBase::dropReadAhead()
{
    m_plannedReads.clear();
    for (ReadAhead& ahead : m_readAhead)
        PQclear(ahead.rows);
    m_readAhead.clear();
}

namespace {

bool bindsBytes(const QVariantList& params)
{
    return std::any_of(params.begin(), params.end(), [](const QVariant& p) { return p.typeId() == QMetaType::QByteArray; });
}

bool isRead(const DBase::PlannedRead& planned, const QString& sql, const QVariantList& params)
{
    return planned.sql == sql && planned.params == params;
}

} // namespace

bool DBase::readRowsQueued(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read)
{
    if (engine() != Engine::PostgreSQL)
        return false;
    if (!m_readAhead.empty()) {
        // The rows came with an earlier read; a read skipped by a failure
        // before it is made again, so that it meets what it would have.
        ReadAhead ahead = std::move(m_readAhead.front());
        m_readAhead.pop_front();
        if (isRead(ahead.read, sql, params) && ahead.rows && PQresultStatus(ahead.rows) != PGRES_PIPELINE_ABORTED) {
            readResult(ahead.rows, sql, read);
            return true;
        }
        PQclear(ahead.rows);
        dropReadAhead();
        return false;
    }
    QList<PlannedRead> following;
    if (!m_plannedReads.isEmpty() && isRead(m_plannedReads.front(), sql, params))
        following = m_plannedReads.mid(1);
    m_plannedReads.clear();
    if (m_txDepth == 0 || !m_open || m_connectionLost || (!m_beginPending && !m_pipeline && following.isEmpty()))
        return false;
    // Bytes are bound as the driver writes them, not as a queued text.
    if (bindsBytes(params))
        return false;
    following.erase(std::remove_if(following.begin(), following.end(),
                                   [](const PlannedRead& r) { return bindsBytes(r.params); }),
                    following.end());
    finishOneSent(false);
    PGconn* conn = pgConnection(m_connection);
    if (!conn || !startQueue(conn))
        return false;
    sendBatch(conn);
    // The read goes out behind what is queued, the reads planned after it
    // behind it, and one wait brings all: the writes before it have run when
    // it reads, as they would one by one.
    PGresult* rows = nullptr;
    try {
        queueStatement(conn, sql, params, {}, {}, true, &rows);
        for (PlannedRead& next : following) {
            m_readAhead.push_back({std::move(next), nullptr});
            ReadAhead& ahead = m_readAhead.back();
            queueStatement(conn, ahead.read.sql, ahead.read.params, {}, {}, true, &ahead.rows);
        }
        finishQueued(false); // throws the failure of a statement queued before the read
    } catch (...) {
        PQclear(rows);
        dropReadAhead();
        throw;
    }
    readResult(rows, sql, read);
    return true;
}

void DBase::readResult(PGresult* rows, const QString& sql, const std::function<void(QSqlQuery&)>& read)
{
    const ExecStatusType status = rows ? PQresultStatus(rows) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        PGconn* conn = pgConnection(m_connection);
        const QSqlError error = resultSqlError(rows, conn);
        PQclear(rows);
        if (conn && PQstatus(conn) == CONNECTION_BAD) {
            markLost();
            throw lostError(sql);
        }
        throw failure(error, sql);
    }
    QSqlQuery q(new QueuedRows(m_connection.driver(), rows));
    read(q);
}

void DBase::awaitSent()
{
    finishSent(false);
}

void DBase::finishSent(bool quiet)
{
    finishQueued(quiet);
    finishOneSent(quiet);
}

void DBase::executeQueued(const QString& written, const QVariantList& params, QueuedDone done)
{
    queueOrRun(written, params, std::move(done), /*judged*/ true);
}

void DBase::executeQueuedReturning(const QString& written, const QVariantList& params, QueuedReturned taken)
{
    queueOrRun(written, params, [taken = std::move(taken)](int, const QVariant& returned) { taken(returned); },
               /*judged*/ false);
}

void DBase::queueOrRun(const QString& written, const QVariantList& params, QueuedDone done, bool judged)
{
    StorableText::check(written, params, schema());
    const QString sql = keyed(written);
    const QVariantList bound = params.isEmpty() ? params : boundByColumn(written, params);
    dropReadAhead();
    if (engine() == Engine::PostgreSQL && m_txDepth > 0 && m_open && !m_connectionLost) {
        finishOneSent(false);
        if (PGconn* conn = pgConnection(m_connection); conn && startQueue(conn)) {
            // Rows inserted one after the other by one text go out as one
            // statement of many rows: the server runs one statement, not one
            // a row. An insert whose outcome the caller reads goes alone.
            if (!done && m_batch.sql == sql && !bound.isEmpty()) {
                m_batch.values += bound;
                if (++m_batch.rows >= m_batch.maxRows)
                    sendBatch(conn);
                return;
            }
            sendBatch(conn);
            static const QRegularExpression oneRow(
                QStringLiteral("^(\\s*INSERT\\s+INTO\\s+[\\w.]+\\s*\\([^()';]*\\)\\s*VALUES\\s*)(\\([^()';]*\\))\\s*$"),
                QRegularExpression::CaseInsensitiveOption);
            if (const auto match = oneRow.match(sql); !done && !bound.isEmpty() && match.hasMatch()) {
                m_batch.sql = sql;
                m_batch.head = match.captured(1);
                m_batch.row = match.captured(2);
                m_batch.values = bound;
                m_batch.rows = 1;
                m_batch.maxRows = std::max(1, std::min(500, 30000 / int(bound.size())));
                return;
            }
            queueStatement(conn, sql, bound, std::move(done), {}, judged);
            return;
        }
    }
    try {
        QSqlQuery& q = runCached(sql, bound);
        const int rows = q.numRowsAffected();
        QVariant returned;
        if (done && q.next())
            returned = q.value(0);
        q.finish();
        if (done)
            done(rows, returned);
    } catch (const DbError& e) {
        // As for a queued one: the transaction does not commit past it.
        if (m_txDepth > 0 && !m_queuedFailure && e.kind() != DbError::Kind::ConnectionLost) {
            m_queuedFailure = e;
            m_queuedFailedDepth = m_txDepth;
        }
        throw;
    }
}

bool DBase::startQueue(PGconn* conn)
{
    if (m_pipeline)
        return true;
    // The driver leaves the end of a forward-only statement's result unread
    // until it runs its next statement (which then finds nothing left). No
    // statement of this connection is being read meanwhile: each is done
    // with before its caller's call returns.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult* rest = PQgetResult(conn))
            PQclear(rest);
    // Only inside a transaction that stands: an aborted one refuses the
    // statement at once, as Execute would. A transaction whose BEGIN is still
    // to be sent begins in the queue, ahead of its first statement.
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (m_beginPending ? status != PQTRANS_IDLE : status != PQTRANS_INTRANS)
        return false;
    if (PQenterPipelineMode(conn) != 1)
        return false;
    m_pipeline = true;
    if (std::exchange(m_beginPending, false)) {
        ++m_statementsRun;
        ++m_queuedSent;
        if (PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
            markLost();
            throw lostError(QStringLiteral("BEGIN"));
        }
        m_queued.push_back({QStringLiteral("BEGIN"), {}, {}, m_txDepth});
    }
    return true;
}

void DBase::queueStatement(PGconn* conn, const QString& sql, const QVariantList& params, QueuedDone done,
                           const QString& shownAs, bool judged, PGresult** kept)
{
    const QByteArray text = numberedMarks(sql, params.size());
    const QString& shown = shownAs.isEmpty() ? sql : shownAs;
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> values;
    parameterTexts(m_dialect, params, texts, values);
    const int count = int(values.size());

    auto sendFailed = [&]() {
        if (PQstatus(conn) == CONNECTION_BAD) {
            markLost();
            throw lostError(shown);
        }
        throw DbError(DbError::Kind::Other, QString::fromUtf8(PQerrorMessage(conn)).trimmed(), shown);
    };
    // Each text is prepared once on the server (the statements of a
    // connection are few, the rows many); past that many texts the rest go
    // unprepared, parsed each time.
    constexpr int MaxQueuedNames = 64;
    QByteArray name = m_queuedNames.value(sql);
    if (name.isEmpty() && m_queuedNames.size() < MaxQueuedNames) {
        name = QByteArrayLiteral("tv_queued_") + QByteArray::number(++m_queuedNamesMade);
        ++m_statementsRun;
        ++m_queuedSent;
        if (PQsendPrepare(conn, name.constData(), text.constData(), count, nullptr) != 1)
            sendFailed();
        m_queuedNames.insert(sql, name);
        m_queued.push_back({shown, {}, name, m_txDepth, sql});
    }
    ++m_statementsRun;
    ++m_queuedSent;
    const int sent = name.isEmpty()
        ? PQsendQueryParams(conn, text.constData(), count, nullptr, values.data(), nullptr, nullptr, 0)
        : PQsendQueryPrepared(conn, name.constData(), count, values.data(), nullptr, nullptr, 0);
    if (sent != 1)
        sendFailed();
    m_queued.push_back({shown, std::move(done), {}, m_txDepth, sql, judged, kept});

    // The results that have come are taken as the statements go out, so
    // neither side's buffers fill; past a bound the oldest are waited for.
    constexpr size_t MaxInFlight = 4096;
    readQueued(false, false);
    if (m_queued.size() - m_queuedRead > MaxInFlight) {
        ++m_queueWaits;
        if (PQsendFlushRequest(conn) != 1 || PQflush(conn) != 0)
            sendFailed();
        while (m_queued.size() - m_queuedRead > MaxInFlight / 2)
            takeQueuedResult(conn, true);
        throwFreshQueuedFailure();
    }
}

bool DBase::takeQueuedResult(PGconn* conn, bool wait)
{
    if (!wait) {
        if (PQconsumeInput(conn) != 1) {
            markLost();
            throw lostError(m_queued[m_queuedRead].sql);
        }
        if (PQisBusy(conn))
            return false;
    }
    Queued& queued = m_queued[m_queuedRead];
    PGresult* result = PQgetResult(conn);
    if (!result && PQstatus(conn) == CONNECTION_BAD) {
        const QString sql = queued.sql;
        markLost();
        throw lostError(sql);
    }
    if (queued.kept) {
        // A read's rows and its own failure are its caller's; the rest of its
        // results (the null that ends them) is read off here. Rows that come
        // one to a result (the driver's row-at-a-time mode can fall on a
        // queued read) are gathered into one.
        PGresult* whole = result;
        if (result && PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            whole = PQcopyResult(result, PG_COPYRES_ATTRS);
            appendRowOf(whole, result);
            PQclear(result);
        }
        while (PGresult* more = PQgetResult(conn)) {
            const ExecStatusType moreStatus = PQresultStatus(more);
            if (moreStatus == PGRES_SINGLE_TUPLE && whole && PQresultStatus(whole) == PGRES_TUPLES_OK)
                appendRowOf(whole, more);
            else if (moreStatus != PGRES_TUPLES_OK && moreStatus != PGRES_SINGLE_TUPLE) {
                // Failed part way: the failure is the read's outcome.
                PQclear(whole);
                whole = std::exchange(more, nullptr);
            }
            PQclear(more);
        }
        *queued.kept = whole;
        ++m_queuedRead;
        return true;
    }
    std::optional<DbError> failed;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // The driver's row-at-a-time mode, asked for a read of its own, can fall
    // on a queued statement: its rows then come one to a result.
    const bool rowAtATime = status == PGRES_SINGLE_TUPLE;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || rowAtATime) {
        if (queued.done) {
            const QByteArray touched = PQcmdTuples(result);
            const QVariant returned = PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0)
                ? QVariant(QString::fromUtf8(PQgetvalue(result, 0, 0)))
                : QVariant();
            try {
                queued.done(touched.toInt(), returned);
            } catch (const DbError& e) {
                failed = e;
            }
        }
    } else {
        // A preparation refused or skipped leaves no statement under its
        // name; one whose table changed since is prepared again next time.
        if (!queued.prepareAs.isEmpty())
            m_queuedNames.remove(queued.text);
        else if (status == PGRES_FATAL_ERROR && result
                 && qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "0A000") == 0)
            m_queuedNames.remove(queued.text);
        // An aborted one was skipped after the failure already noted.
        if (status != PGRES_PIPELINE_ABORTED)
            failed = resultError(result, conn, queued.sql);
    }
    PQclear(result);
    // Each statement's results end with a null one; rows one at a time end
    // with a result that tells whether the statement ran to its end.
    while (PGresult* more = PQgetResult(conn)) {
        const ExecStatusType moreStatus = PQresultStatus(more);
        if (rowAtATime && !failed && moreStatus != PGRES_SINGLE_TUPLE && moreStatus != PGRES_TUPLES_OK)
            failed = resultError(more, conn, queued.sql);
        PQclear(more);
    }
    const int depth = queued.depth;
    ++m_queuedRead;
    if (failed && !m_queuedFailure) {
        m_queuedFailure = *failed;
        m_queuedFailedDepth = depth;
        m_queuedFailureFresh = true;
    }
    return true;
}

void DBase::readQueued(bool wait, bool quiet)
{
    PGconn* conn = pgConnection(m_connection);
    if (!conn)
        return;
    while (m_queuedRead < m_queued.size() && takeQueuedResult(conn, wait)) {
    }
    if (quiet)
        m_queuedFailureFresh = false;
    else
        throwFreshQueuedFailure();
}

void DBase::throwFreshQueuedFailure()
{
    if (std::exchange(m_queuedFailureFresh, false))
        throw *m_queuedFailure;
}

void DBase::sendBatch(PGconn* conn)
{
    if (m_batch.rows == 0)
        return;
    Batch batch = std::exchange(m_batch, Batch());
    const QString text = batch.rows == 1
        ? batch.sql
        : batch.head + QStringList(batch.rows, batch.row).join(QStringLiteral(", "));
    queueStatement(conn, text, batch.values, {}, batch.sql);
}

void DBase::finishQueued(bool quiet)
{
    if (!m_pipeline)
        return;
    PGconn* conn = pgConnection(m_connection);
    if (!conn) {
        forgetQueue();
        return;
    }
    // Rows still gathered go out first, unless the work is being undone.
    if (quiet)
        m_batch = Batch();
    else
        sendBatch(conn);
    try {
        ++m_queueWaits;
        if (PQpipelineSync(conn) != 1) {
            markLost();
            throw lostError(m_queued.empty() ? QString() : m_queued.back().sql);
        }
        while (m_queuedRead < m_queued.size())
            takeQueuedResult(conn, true);
        // The synchronisation point; after a failure the server has skipped
        // everything up to it, and the transaction stands aborted.
        while (PGresult* sync = PQgetResult(conn)) {
            const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
            PQclear(sync);
            if (synced)
                break;
        }
        if (PQexitPipelineMode(conn) != 1 && PQstatus(conn) == CONNECTION_BAD) {
            markLost();
            throw lostError(QString());
        }
    } catch (const DbError&) {
        if (!quiet)
            throw;
        return;
    }
    m_pipeline = false;
    m_queued.clear();
    m_queuedRead = 0;
    if (quiet)
        m_queuedFailureFresh = false;
    else
        throwFreshQueuedFailure();
}

void DBase::finishOneSent(bool quiet)
{
    if (!m_sent)
        return;
    m_sent = false;
    const QString sql = std::exchange(m_sentSql, QString());
    PGconn* conn = pgConnection(m_connection);
    if (!conn)
        return;
    QString failed;
    QString code;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (failed.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            failed = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
            if (failed.isEmpty())
                failed = QStringLiteral("The statement failed.");
        }
        PQclear(result);
    }
    if (PQstatus(conn) == CONNECTION_BAD) {
        markLost();
        if (!quiet)
            throw lostError(sql);
        return;
    }
    // Told as any statement's failure is, kind by the server's code.
    if (!failed.isEmpty() && !quiet)
        throw DbError::fromSql(QSqlError(QString(), failed, QSqlError::StatementError, code), sql);
}

QVariantList DBase::boundByColumn(const QString& sql, const QVariantList& params)
{
    return bindByColumn(m_boundPlans.of(schema(), sql), params, sql);
}

QVariant DBase::scalar(const QString& sql, const QVariantList& params)
{
    QVariant first;
    const auto takeFirst = [&first](QSqlQuery& q) {
        if (q.next())
            first = q.value(0);
    };
    if (readRowsQueued(sql, params, takeFirst))
        return first;
    QSqlQuery& q = runCached(sql, params);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

qint64 DBase::insertReturningKey(const QString& insertSql, const QVariantList& params, const QString& key)
{
    StorableText::check(insertSql, params, schema());
    QSqlQuery& q = runCached(keyed(insertSql) + SqlDialect::returningKey(key), boundByColumn(insertSql, params));
    if (!q.next()) {
        q.finish();
        throw DbError(DbError::Kind::Other, QStringLiteral("The new row's key was not returned."), insertSql);
    }
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

void DBase::syncKeyGenerator(const QString& table)
{
    const TableDef* t = schema().table(table);
    if (engine() != Engine::PostgreSQL || !t || !t->autoKey())
        return;
    if (m_keyRange && m_keyRange->covers(t->name)) {
        // Past this office's own keys only: received rows of other ranges
        // must not move it into theirs.
        scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                              "COALESCE((SELECT MAX(%2) FROM %1 WHERE %2 BETWEEN ? AND ?), ?), "
                              "(SELECT COUNT(*) > 0 FROM %1 WHERE %2 BETWEEN ? AND ?))")
                   .arg(t->name.toLower(), t->key.toLower()),
               {m_keyRange->start, m_keyRange->end, m_keyRange->start, m_keyRange->start, m_keyRange->end});
        return;
    }
    // The names come from the schema, not from the caller's text.
    scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                          "(SELECT GREATEST(COALESCE(MAX(%2), 0), 1) FROM %1), "
                          "(SELECT COUNT(*) > 0 FROM %1))")
               .arg(t->name.toLower(), t->key.toLower()));
}

QList<qint64> DBase::reserveKeys(const QString& table, int count)
{
    const TableDef* t = schema().table(table);
    if (!t || !t->autoKey())
        throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a table with assigned keys.").arg(table));
    if (m_txDepth == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("Keys are reserved inside a transaction."));
    QList<qint64> keys;
    if (count <= 0)
        return keys;
    keys.reserve(count);
    // The names come from the schema, not from the caller's text.
    const QString name = t->name.toLower();
    const QString key = t->key.toLower();
    if (engine() == Engine::PostgreSQL) {
        // The sequence looked up once (the subquery runs before the rows),
        // not again for every key: that lookup cost several times the key.
        readRows(QStringLiteral("SELECT nextval((SELECT pg_get_serial_sequence('%1', '%2')::regclass)) "
                                "FROM generate_series(1, ?)")
                     .arg(name, key),
                 {count}, [&](QSqlQuery& q) {
                     while (q.next())
                         keys << q.value(0).toLongLong();
                 });
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    if (m_keyRange && m_keyRange->covers(t->name)) {
        qint64 next = 0;
        qint64 end = 0;
        readRows(KeyRange::nextKeySelect(t->name, t->key), {}, [&](QSqlQuery& q) {
            if (q.next()) {
                next = q.value(0).toLongLong();
                end = q.value(1).toLongLong();
            }
        });
        if (next <= 0 || next + count - 1 > end)
            throw DbError(DbError::Kind::Constraint, KeyRange::exhaustedText());
        // The range's counter then covers the reserved keys.
        Execute(QStringLiteral("UPDATE sync_keys SET last_key = ? WHERE s_table = ?"), {next + count - 1, name});
        for (int i = 0; i < count; ++i)
            keys << next + i;
        return keys;
    }
    // AUTOINCREMENT hands out one more than the larger of the counter and
    // the largest key; the counter then covers the reserved ones.
    const qint64 last = scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                                              "COALESCE((SELECT MAX(%1) FROM %2), 0))")
                                   .arg(key, name),
                               {t->name})
                            .toLongLong();
    if (Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {last + count, t->name}) == 0)
        Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {t->name, last + count});
    for (int i = 1; i <= count; ++i)
        keys << last + i;
    return keys;
}

DbError DBase::lostError(const QString& sql) const
{
    return DbError(DbError::Kind::ConnectionLost,
                   QStringLiteral("The connection to the database server %1 was lost (the server was stopped or "
                                  "restarted, or the network failed), so this could not be done.")
                       .arg(m_settings.host.isEmpty() ? m_settings.describe() : m_settings.host),
                   sql);
}

void DBase::markLost()
{
    if (m_connectionLost)
        return;
    m_connectionLost = true;
    // Whatever was begun on the server is gone with the connection.
    m_txDepth = 0;
    m_releasePending = false;
    m_beginPending = false;
    forgetQueue();
    if (m_lostHandler)
        m_lostHandler();
}

void DBase::reloadKeyRange()
{
    m_keyRange.reset();
    m_keyedSql.clear();
    const bool held = engine() == Engine::SQLite
        ? scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                "AND name IN ('sync_replica', 'sync_keys')"))
                  .toInt()
            == 2
        : scalar(QStringLiteral("SELECT to_regclass('sync_replica') IS NOT NULL AND to_regclass('sync_keys') IS NOT NULL"))
              .toBool();
    if (!held)
        return;
    KeyRange range;
    readRows(QStringLiteral("SELECT key_start, key_end FROM sync_replica"), {}, [&](QSqlQuery& q) {
        if (q.next()) {
            range.start = q.value(0).toLongLong();
            range.end = q.value(1).toLongLong();
        }
    });
    readRows(QStringLiteral("SELECT s_table FROM sync_keys"), {}, [&](QSqlQuery& q) {
        while (q.next())
            range.tables.insert(q.value(0).toString().toLower());
    });
    if (range.end >= range.start && range.start > 0)
        m_keyRange = range;
}

QString DBase::keyed(const QString& sql)
{
    if (!m_keyRange || engine() != Engine::SQLite)
        return sql;
    const qsizetype first = std::find_if(sql.cbegin(), sql.cend(), [](QChar c) { return !c.isSpace(); }) - sql.cbegin();
    if (sql.mid(first, 6).compare(QLatin1String("INSERT"), Qt::CaseInsensitive) != 0)
        return sql;
    auto it = m_keyedSql.constFind(sql);
    if (it == m_keyedSql.constEnd()) {
        // The texts of a session's inserts are few; a run of generated ones starts the list anew.
        if (m_keyedSql.size() >= 512)
            m_keyedSql.clear();
        it = m_keyedSql.insert(sql, KeyRange::keyedInsert(sql, schema(), *m_keyRange));
    }
    return it->isEmpty() ? sql : *it;
}

DbError DBase::failure(const QSqlError& error, const QString& sql)
{
    // A key past the range's end is refused as no integer (KeyRange).
    if (engine() == Engine::SQLite && m_keyRange && sql.contains(QLatin1String("'no keys left'"))
        && (error.nativeErrorCode() == u"20" || error.text().contains(QLatin1String("datatype mismatch"))))
        return DbError(DbError::Kind::Constraint, KeyRange::exhaustedText(), sql);
    if (engine() == Engine::PostgreSQL && m_open) {
        const QString code = error.nativeErrorCode();
        PGconn* conn = pgConnection(m_connection);
        // 57P01 to 57P03: the server was shut down or the backend terminated;
        // class 08: the connection failed. libpq then holds a broken connection.
        const bool gone = (conn && PQstatus(conn) == CONNECTION_BAD) || code.startsWith(QLatin1String("08"))
            || code == u"57P01" || code == u"57P02" || code == u"57P03";
        if (gone) {
            markLost();
            return lostError(sql);
        }
    }
    return DbError::fromSql(error, sql);
}

bool DBase::reconnect(QString* error)
{
    const ConnectionSettings settings = m_settings;
    if (settings.engine != Engine::PostgreSQL || !m_connectionLost) {
        *error = QString();
        return isOpen();
    }
    // The reader's open: the schema was upgraded by the first open, and the
    // first-run set-up belongs to the logon.
    if (!open(settings, OpenAs::Reader, error)) {
        m_connectionLost = true;
        return false;
    }
    return true;
}

ConnectionSecurity DBase::security() const
{
    ConnectionSecurity s;
    if (engine() != Engine::PostgreSQL || !m_open || m_connectionLost)
        return s;
    PGconn* conn = pgConnection(m_connection);
    if (!conn || !PQsslInUse(conn))
        return s;
    s.encrypted = true;
    s.protocol = QString::fromLatin1(PQsslAttribute(conn, "protocol"));
    s.cipher = QString::fromLatin1(PQsslAttribute(conn, "cipher"));
    // libpq refuses the connection when the check fails, so an open
    // connection with this choice has passed it.
    s.certificateVerified = m_settings.encryption == ConnectionSettings::Encryption::VerifyCertificate;
    return s;
}

void DBase::setApplicationName(const QString& name)
{
    m_settings.applicationName = name;
    if (engine() != Engine::PostgreSQL || !m_open || m_connectionLost)
        return;
    // As the connection string cuts it: the server keeps 63 bytes.
    QByteArray bytes = name.toUtf8().left(63);
    QString shown = QString::fromUtf8(bytes);
    while (shown.toUtf8().size() > 63)
        shown.chop(1);
    scalar(QStringLiteral("SELECT set_config('application_name', ?, false)"), {shown});
}

int DBase::serverProcessId() const
{
    if (engine() != Engine::PostgreSQL || !m_open)
        return 0;
    PGconn* conn = pgConnection(m_connection);
    return conn ? PQbackendPID(conn) : 0;
}

std::optional<QString> DBase::changeMark()
{
    if (m_txDepth > 0)
        return std::nullopt;
    // Both are the engine's own counters, read without touching a table.
    static const QString dataVersion = QStringLiteral("PRAGMA data_version");
    if (SqliteStatements* statements = sqliteStatements(dataVersion)) {
        struct Version : StoredRowSink {
            qint64 version = 0;
            void columns(const QStringList&) override {}
            void row(const StoredValue* values, int) override { version = values[0].integer; }
        } version;
        statements->read(dataVersion, {}, version);
        return QStringLiteral("%1 %2/%3").arg(m_connectionName).arg(statements->changeCount()).arg(version.version);
    }
    if (engine() == Engine::PostgreSQL && m_open && !m_connectionLost)
        return m_connectionName + QLatin1Char(' ') + pgSnapshot();
    const QVariant state = scalar(engine() == Engine::SQLite ? QStringLiteral("SELECT total_changes() || '/' || data_version "
                                                                              "FROM pragma_data_version")
                                                             : QStringLiteral("SELECT txid_current_snapshot()::text"),
                                  {});
    return m_connectionName + QLatin1Char(' ') + state.toString();
}

QString DBase::pgSnapshot()
{
    static const char* const name = "tv_change_mark";
    static const char* const text = "SELECT txid_current_snapshot()";
    static const QString sql = QString::fromLatin1(text);
    dropReadAhead();
    finishSent(false);
    PGconn* conn = pgConnection(m_connection);
    if (!conn)
        throw DbError(DbError::Kind::Other, QStringLiteral("The database is not open."), sql);
    // Asked before every valuation that is otherwise kept in memory: prepared
    // once on the connection and sent straight on it, so the server neither
    // parses nor plans it again and no driver result is made of the answer.
    // libpq first collects what is left of the driver's last forward-only
    // read, as the driver's own next statement would.
    const auto failed = [&](PGresult* result) {
        const QSqlError error = resultSqlError(result, conn);
        PQclear(result);
        return failure(error, sql);
    };
    if (!m_changeMarkPrepared) {
        ++m_statementsRun;
        PGresult* prepared = PQprepare(conn, name, text, 0, nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            throw failed(prepared);
        PQclear(prepared);
        m_changeMarkPrepared = true;
    }
    ++m_statementsRun;
    PGresult* result = PQexecPrepared(conn, name, 0, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1 || PQnfields(result) != 1)
        throw failed(result);
    QString snapshot = QString::fromLatin1(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
    PQclear(result);
    return snapshot;
}

void DBase::BeginTrans()
{
    dropReadAhead();
    if (m_txDepth == 0 && engine() == Engine::PostgreSQL && m_open && !m_connectionLost) {
        // Nothing waits for the BEGIN: it goes out with the first statement
        // of the transaction, and a transaction that sends none sends nothing.
        m_beginPending = true;
        ++m_txDepth;
        return;
    }
    if (m_txDepth == 0)
        run(engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}, true);
    else if (std::exchange(m_releasePending, false))
        // The committed savepoint of this depth is released and its name
        // taken again in one round trip. Not forward-only: the driver then
        // waits for both and reports the first that fails.
        run(QStringLiteral("RELEASE SAVEPOINT tv_sp%1; SAVEPOINT tv_sp%1").arg(m_txDepth), {}, false);
    else
        run(QStringLiteral("SAVEPOINT tv_sp%1").arg(m_txDepth), {}, true);
    ++m_txDepth;
}

void DBase::CommitTrans()
{
    dropReadAhead();
    if (m_txDepth <= 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("There is no transaction to commit."));
    if (m_txDepth == 1 && std::exchange(m_beginPending, false)) {
        // Nothing was sent since the BEGIN, which was not sent either.
        m_txDepth = 0;
        m_releasePending = false;
        return;
    }
    // The outermost commit goes out behind the statements queued, in the
    // same round trip: the server skips it if one of them failed. Not when
    // the caller is still to judge a queued outcome (a row expected), which
    // the server cannot know of.
    bool committed = false;
    const bool judged = std::any_of(m_queued.begin() + qsizetype(m_queuedRead), m_queued.end(),
                                    [](const Queued& q) { return q.done && q.judged; });
    if (m_txDepth == 1 && m_pipeline && !m_queuedFailure && !judged)
        if (PGconn* conn = pgConnection(m_connection)) {
            sendBatch(conn);
            ++m_statementsRun;
            ++m_queuedSent;
            if (PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1)
                m_queued.push_back(
                    {QStringLiteral("COMMIT"), [&committed](int, const QVariant&) { committed = true; }, {}, m_txDepth});
        }
    // What was queued runs first; a failure among it, now or before, keeps
    // the transaction from committing until the caller rolls back past it.
    try {
        finishSent(false);
        if (m_queuedFailure)
            throw *m_queuedFailure;
    } catch (const DbError&) {
        if (m_txDepth == 1) {
            // As a refused commit: nothing is stored and no transaction stays open.
            m_txDepth = 0;
            m_releasePending = false;
            m_beginPending = false;
            m_loadedInTransaction.clear();
            m_queuedFailure.reset();
            m_queuedFailedDepth = 0;
            try {
                if (!committed)
                    run(QStringLiteral("ROLLBACK"), {}, true);
            } catch (const DbError&) {
            }
        }
        throw;
    }
    --m_txDepth;
    if (m_txDepth == 0 && committed) {
        m_releasePending = false;
        if (!m_loadedInTransaction.isEmpty())
            analyseLoadedTables();
    } else if (m_txDepth == 0) {
        // The commit releases every savepoint.
        m_releasePending = false;
        try {
            // PostgreSQL ends a transaction a statement failed in with a
            // rollback when asked to commit it, and says so only in the
            // command's tag: a commit that would store nothing is refused.
            if (engine() == Engine::PostgreSQL)
                if (PGconn* conn = pgConnection(m_connection); conn && PQtransactionStatus(conn) == PQTRANS_INERROR)
                    throw DbError(DbError::Kind::Other,
                                  QStringLiteral("A statement of this transaction failed, so none of it was stored."),
                                  QStringLiteral("COMMIT"));
            run(QStringLiteral("COMMIT"), {}, true);
        } catch (const DbError&) {
            m_loadedInTransaction.clear();
            // A commit refused (a lock, a deferred constraint) must not leave the
            // transaction open under a depth that says there is none.
            try {
                run(QStringLiteral("ROLLBACK"), {}, true);
            } catch (const DbError&) {
            }
            throw;
        }
        if (!m_loadedInTransaction.isEmpty())
            analyseLoadedTables();
    } else if (engine() == Engine::PostgreSQL) {
        // Releasing this depth's savepoint releases a deeper one still
        // pending with it.
        m_releasePending = true;
    } else
        run(QStringLiteral("RELEASE SAVEPOINT tv_sp%1").arg(m_txDepth), {}, true);
}

void DBase::Rollback()
{
    dropReadAhead();
    // What was sent is undone with the rest; its failure is no news.
    finishSent(true);
    if (m_txDepth <= 0)
        return;
    --m_txDepth;
    if (m_txDepth < m_queuedFailedDepth) {
        m_queuedFailure.reset();
        m_queuedFailedDepth = 0;
    }
    // A deeper savepoint still pending goes with this rollback.
    m_releasePending = false;
    if (m_txDepth == 0 && std::exchange(m_beginPending, false)) {
        m_loadedInTransaction.clear();
    } else if (m_txDepth == 0) {
        m_loadedInTransaction.clear();
        run(QStringLiteral("ROLLBACK"), {}, true);
    } else {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT tv_sp%1").arg(m_txDepth), {}, true);
        if (engine() == Engine::PostgreSQL)
            m_releasePending = true;
        else
            run(QStringLiteral("RELEASE SAVEPOINT tv_sp%1").arg(m_txDepth), {}, true);
    }
}

DBase::Transaction::Transaction(DBase& db) : m_db(db)
{
    m_db.BeginTrans();
}

DBase::Transaction::~Transaction()
{
    if (m_open) {
        try {
            m_db.Rollback();
        } catch (...) {
            // A destructor must not throw; the connection's own end of the
            // transaction discards the work if the rollback itself failed.
        }
    }
}

void DBase::Transaction::commit()
{
    m_db.CommitTrans();
    m_open = false;
}

} // namespace tavrell
