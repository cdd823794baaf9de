#include "support/DbFixture.h"

#include "foundation/OfficeContent.h"
#include "foundation/OfficeDefaults.h"
#include "foundation/SqlDialect.h"

#include <QFile>

#include <QRandomGenerator>
#include <QStringList>

namespace tavrell::test {

namespace {

// Making a PostgreSQL office (every table and index of the schema) costs far
// more than most tests take, so a test process makes one and lends it to each
// of its tests in turn, emptied and with its key generators reset, so that a
// test sees it exactly as new. A test that changes the tables themselves (adds
// a column, makes or drops a table or an index) spoils it: its shape then
// differs from the one it was made with, and the next test gets a new one.
struct LentOffice {
    QString schema;
    QString shape;
};

LentOffice& lentOffice()
{
    static LentOffice office;
    return office;
}

// Everything a test could change in an office's structure: tables, views and
// sequences with their columns, types, defaults and nullability, indexes,
// constraints, triggers and functions.
const char* const OfficeShapeSql = R"(
SELECT md5(string_agg(item, '|' ORDER BY item)) FROM (
  SELECT c.relname::text || ':' || c.relkind::text || ':' || COALESCE(a.attname::text, '') || ':' || COALESCE(format_type(a.atttypid, a.atttypmod), '')
         || ':' || COALESCE(a.attnotnull::text, '') || ':' || COALESCE(pg_get_expr(d.adbin, d.adrelid), '')
         || ':' || CASE WHEN c.relkind = 'i' THEN pg_get_indexdef(c.oid) ELSE '' END AS item
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
    LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
   WHERE n.nspname = ?
  UNION ALL
  SELECT 'constraint:' || r.conname::text || ':' || pg_get_constraintdef(r.oid)
    FROM pg_constraint r JOIN pg_namespace n ON n.oid = r.connamespace WHERE n.nspname = ?
  UNION ALL
  SELECT 'trigger:' || t.tgname::text FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND NOT t.tgisinternal
  UNION ALL
  SELECT 'function:' || p.proname::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = ?
  UNION ALL
  SELECT 'type:' || y.typname::text FROM pg_type y JOIN pg_namespace n ON n.oid = y.typnamespace WHERE n.nspname = ?
) shape)";

// The test script's server counts each schema's structural changes
// (scripts/pg-test-ddl-log.sql): there one look-up tells a changed office, a
// small fraction of the catalogue comparison that every lent test would
// otherwise pay. A server without the count (one started by hand) is
// compared in full.
bool serverCountsChanges(DBase& admin)
{
    static const bool counts = [&] {
        try {
            return admin.scalar(QStringLiteral("SELECT count(*) FROM pg_event_trigger "
                                               "WHERE evtname IN ('tv_ddl_end', 'tv_sql_drop') AND evtenabled <> 'D'"))
                           .toInt()
                       == 2
                   && admin.scalar(QStringLiteral("SELECT to_regclass('public.tv_ddl_count') IS NOT NULL")).toBool();
        } catch (const DbError&) {
            return false;
        }
    }();
    return counts;
}

QString officeShape(DBase& admin, const QString& schema)
{
    if (serverCountsChanges(admin))
        return QStringLiteral("changes:")
               + admin.scalar(QStringLiteral("SELECT COALESCE((SELECT changes FROM public.tv_ddl_count "
                                             "WHERE schema_name = ?), 0)"),
                              {schema})
                     .toString();
    return admin.scalar(QString::fromLatin1(OfficeShapeSql), {schema, schema, schema, schema, schema}).toString();
}

// The connection that empties the lent office stays open for the whole
// process: a new server process for each test, with its own cold catalogue
// caches, cost more than emptying the office itself. It reads no office of
// its own (no upgrade check, no key range) and holds nothing between tests.
std::unique_ptr<DBase>& keptLendingConnection()
{
    static std::unique_ptr<DBase> connection;
    return connection;
}

DBase* lendingConnection(const ConnectionSettings& settings)
{
    std::unique_ptr<DBase>& connection = keptLendingConnection();
    if (connection && connection->isOpen() && !connection->connectionLost())
        return connection.get();
    connection = std::make_unique<DBase>();
    ConnectionSettings s = settings;
    s.schema.clear();
    QString error;
    if (!connection->openAsIs(s, &error)) {
        connection.reset();
        return nullptr;
    }
    return connection.get();
}

// Empties the lent office for the next test: only the tables that hold rows
// are truncated (most tests write to a few of the office's tables), every key
// generator starts again where it started, and the rows a new office starts
// with are written again.
//
// A table that held a row since it was made or truncated has a file of at
// least a page (the server extends it as the row is written, committed or
// not), one that never did has none: its size answers without opening and
// planning a look into every table. The key generators are all set back in
// one statement, as cheap as finding out which of them moved, and left
// exactly as new (last value the start, not yet called).
const char* const FilledTablesSql = R"(
SELECT c.relname FROM pg_class c
 WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = ?) AND c.relkind = 'r'
   AND pg_relation_size(c.oid) > 0)";
const char* const RestartKeysSql = R"(
SELECT count(setval(s.seqrelid, s.seqstart, false)) FROM pg_sequence s JOIN pg_class c ON c.oid = s.seqrelid
 WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = ?))";

enum class Lending { Emptied, Spoiled, Held };

Lending emptyLentOffice(DBase& admin, const LentOffice& office)
{
    try {
        admin.Execute(QStringLiteral("SET lock_timeout = '10s'"));
        if (officeShape(admin, office.schema) != office.shape)
            return Lending::Spoiled;
        admin.Execute(QStringLiteral("SET search_path TO %1, public").arg(office.schema));
        QStringList filled;
        admin.readRows(QString::fromLatin1(FilledTablesSql), {office.schema}, [&](QSqlQuery& q) {
            while (q.next())
                filled << SqlDialect::identifier(q.value(0).toString());
        });
        DBase::Transaction tx(admin);
        if (!filled.isEmpty())
            admin.Execute(QStringLiteral("TRUNCATE %1").arg(filled.join(u',')));
        admin.scalar(QString::fromLatin1(RestartKeysSql), {office.schema});
        writeNewOfficeDefaults(admin);
        tx.commit();
        return Lending::Emptied;
    } catch (const DbError& e) {
        // A connection an earlier test left inside a transaction still holds
        // it: it is left to the server, and this test gets a new one.
        qWarning("The PostgreSQL test office could not be emptied: %s", qPrintable(e.text()));
        keptLendingConnection().reset();
        return Lending::Held;
    }
}

void dropSchema(const ConnectionSettings& settings, const QString& schema)
{
    ConnectionSettings s = settings;
    s.schema.clear();
    DBase admin;
    if (!admin.DBInit(s))
        return;
    try {
        admin.Execute(QStringLiteral("SET lock_timeout = '10s'"));
        admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
    } catch (const DbError& e) {
        // Held by a connection a test left open: the throw-away server goes with it.
        qWarning("The PostgreSQL test schema %s could not be dropped: %s", qPrintable(schema), qPrintable(e.text()));
    }
}

// A new SQLite office is the same file whoever makes it: a test process makes
// one the first time a test asks and gives each later test a copy of it, a
// small fraction of creating every table and index again. Only while no
// factory content is registered (a fixture that installs a subsystem gets its
// office made with that content) and for the office's own tables.
struct NewFileOffice {
    QTemporaryDir dir;
    QString path;
    bool failed = false;
};

bool copyNewFileOffice(const QString& to)
{
    if (!OfficeContent::instance().names().isEmpty())
        return false;
    static NewFileOffice office;
    if (office.failed || !office.dir.isValid())
        return false;
    if (office.path.isEmpty()) {
        const QString path = office.dir.filePath(QStringLiteral("new.db"));
        try {
            DBase db;
            db.createDatabase(ConnectionSettings::sqlite(path));
        } catch (const DbError&) {
            office.failed = true;
            return false;
        }
        // Closed, the office is one file: its journal went into it.
        if (QFile::exists(path + QStringLiteral("-wal"))) {
            office.failed = true;
            return false;
        }
        office.path = path;
    }
    return copyOfficeFile(office.path, to);
}

} // namespace

bool copyOfficeFile(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

QList<std::function<void()>>& lastTestDrops()
{
    static QList<std::function<void()>> drops;
    return drops;
}

} // namespace

void dropAfterLastTest(std::function<void()> drop)
{
    lastTestDrops().append(std::move(drop));
}

void dropLentOffice()
{
    // The last made goes first, as destructors run.
    const QList<std::function<void()>> drops = std::exchange(lastTestDrops(), {});
    for (auto drop = drops.rbegin(); drop != drops.rend(); ++drop)
        (*drop)();
    LentOffice& office = lentOffice();
    if (office.schema.isEmpty())
        return;
    keptLendingConnection().reset();
    if (const auto pg = postgresSettings())
        dropSchema(*pg, office.schema);
    office = {};
}

namespace {

std::optional<ConnectionSettings> serverSettings(const char* variable)
{
    const QStringList parts = qEnvironmentVariable(variable).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return std::nullopt;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = parts[0];
    s.port = parts[1].toInt();
    s.user = parts[2];
    s.database = parts[3];
    return s;
}

} // namespace

void createFileOffice(DBase& db, const QString& path)
{
    if (copyNewFileOffice(path)) {
        QString error;
        if (db.openAsIs(ConnectionSettings::sqlite(path), &error))
            return;
        throw DbError(DbError::Kind::Other, error);
    }
    db.createDatabase(ConnectionSettings::sqlite(path));
}

std::optional<ConnectionSettings> postgresSettings()
{
    return serverSettings("TAVRELL_TEST_PG");
}

std::optional<ConnectionSettings> postgresNetworkSettings()
{
    if (auto s = serverSettings("TAVRELL_TEST_PG_TCP"))
        return s;
    return postgresSettings();
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void DbTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    if (GetParam() == Engine::SQLite) {
        m_settings = ConnectionSettings::sqlite(m_dir.filePath(QStringLiteral("office.db")));
        m_settings.busyTimeoutMs = 200;
    } else {
        const auto pg = overNetwork() ? postgresNetworkSettings() : postgresSettings();
        if (!pg) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "TAVRELL_TEST_PG is not set: the test script starts the PostgreSQL server";
            GTEST_SKIP() << "no PostgreSQL test server (set TAVRELL_TEST_PG)";
        }
        m_settings = *pg;
        // A test that meets another connection's lock waits two seconds for
        // it, not the program's five: longer than the server takes to cancel
        // an autovacuum in the way (its deadlock timeout, one second), so
        // only a lock a test holds on purpose runs out.
        m_settings.busyTimeoutMs = 2000;
        if (extraTables().isEmpty()) {
            lendOffice();
            return;
        } else {
            m_schema = newSchemaName();
            createSchema(m_schema);
            m_settings.schema = m_schema;
        }
    }
    m_db = std::make_unique<DBase>();
    if (const QList<TableDef> extra = extraTables(); !extra.isEmpty()) {
        m_testSchema = std::make_unique<Schema>(Schema::office().tables() + extra);
        m_db->setSchema(m_testSchema.get());
    } else if (GetParam() == Engine::SQLite && copyNewFileOffice(m_settings.path)) {
        // Opened as the lent PostgreSQL office is: made at the schema's version.
        QString error;
        ASSERT_TRUE(m_db->openAsIs(m_settings, &error)) << error.toStdString();
        return;
    }
    m_db->createDatabase(m_settings);
}

QString DbTest::newSchemaName()
{
    return QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

void DbTest::createSchema(const QString& schema)
{
    // Made through a plain connection; the office connection works inside it.
    DBase admin;
    ASSERT_TRUE(admin.DBInit(m_settings));
    admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(schema));
}

void DbTest::lendOffice()
{
    LentOffice& office = lentOffice();
    if (!office.schema.isEmpty()) {
        Lending lending = Lending::Held;
        if (DBase* admin = lendingConnection(m_settings))
            lending = emptyLentOffice(*admin, office);
        if (lending == Lending::Emptied) {
            m_settings.schema = office.schema;
            m_db = std::make_unique<DBase>();
            // Without the log-on's comparison of the stored tables with the
            // schema: this process made the office at the schema's version,
            // and its shape is unchanged since.
            QString error;
            EXPECT_TRUE(m_db->openAsIs(m_settings, &error)) << error.toStdString();
            return;
        }
        if (lending == Lending::Spoiled)
            dropSchema(m_settings, office.schema);
        office = {};
    }
    // The first test of the process (or the one after a spoiler) makes it.
    const QString schema = newSchemaName();
    createSchema(schema);
    if (HasFatalFailure())
        return;
    m_settings.schema = schema;
    m_db = std::make_unique<DBase>();
    m_db->createDatabase(m_settings);
    DBase admin;
    ConnectionSettings adminSettings = m_settings;
    adminSettings.schema.clear();
    if (admin.DBInit(adminSettings))
        office = {schema, officeShape(admin, schema)};
}

void DbTest::useOffice(const ConnectionSettings& settings)
{
    m_second.reset();
    m_db = std::make_unique<DBase>();
    m_db->setSchema(m_testSchema.get());
    m_settings = settings;
    QString error;
    ASSERT_TRUE(m_db->openAsIs(m_settings, &error)) << error.toStdString();
}

DBase& DbTest::second()
{
    if (!m_second) {
        m_second = std::make_unique<DBase>();
        m_second->setSchema(m_testSchema.get());
        EXPECT_TRUE(m_second->DBInit(m_settings));
    }
    return *m_second;
}

void DbTest::TearDown()
{
    m_second.reset();
    m_db.reset();
    // A lent office stays for the next test, which empties it first (also
    // when a fixture's own TearDown does not come here).
    if (!m_schema.isEmpty())
        dropSchema(m_settings, m_schema);
}

} // namespace tavrell::test
