#include "support/DbFixture.h"

#include "foundation/OfficeDefaults.h"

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
    // One query naming each table that holds rows ("t:name") and each key
    // generator that moved from its start ("s:name"), made with the office.
    QString changesSql;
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

// A key generator counts as moved also when set back without being used
// (setval with is_called false), which the catalogue views do not show.
QString changesSql(DBase& admin, const QString& schema)
{
    QStringList probes;
    for (const TableDef& t : Schema::office().tables())
        probes << QStringLiteral("SELECT 't:%1' WHERE EXISTS (SELECT 1 FROM %1)").arg(t.name.toLower());
    admin.readRows(QStringLiteral("SELECT sequencename, start_value FROM pg_sequences WHERE schemaname = ?"), {schema},
                   [&](QSqlQuery& q) {
                       while (q.next())
                           probes << QStringLiteral("SELECT 's:%1' FROM \"%1\" WHERE is_called OR last_value <> %2")
                                         .arg(q.value(0).toString())
                                         .arg(q.value(1).toLongLong());
                   });
    return probes.join(QLatin1String(" UNION ALL "));
}

// Empties the lent office for the next test: only the tables that hold rows
// are truncated (most tests write to a few of several hundred), every key
// generator that was used starts again at 1, and the rows a new office starts
// with are written again.
enum class Lending { Emptied, Spoiled, Held };

Lending emptyLentOffice(DBase& admin, const LentOffice& office)
{
    try {
        admin.Execute(QStringLiteral("SET lock_timeout = '10s'"));
        if (officeShape(admin, office.schema) != office.shape)
            return Lending::Spoiled;
        admin.Execute(QStringLiteral("SET search_path TO %1, public").arg(office.schema));
        QStringList filled;
        QStringList used;
        admin.readRows(office.changesSql, {}, [&](QSqlQuery& q) {
            while (q.next()) {
                const QString item = q.value(0).toString();
                (item.startsWith(u't') ? filled : used) << item.mid(2);
            }
        });
        DBase::Transaction tx(admin);
        if (!filled.isEmpty())
            admin.Execute(QStringLiteral("TRUNCATE %1").arg(filled.join(u',')));
        for (const QString& sequence : used)
            admin.Execute(QStringLiteral("ALTER SEQUENCE \"%1\" RESTART").arg(sequence));
        writeNewOfficeDefaults(admin);
        tx.commit();
        return Lending::Emptied;
    } catch (const DbError& e) {
        // A connection an earlier test left inside a transaction still holds
        // it: it is left to the server, and this test gets a new one.
        qWarning("The PostgreSQL test office could not be emptied: %s", qPrintable(e.text()));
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

} // namespace

void dropLentOffice()
{
    LentOffice& office = lentOffice();
    if (office.schema.isEmpty())
        return;
    if (const auto pg = postgresSettings())
        dropSchema(*pg, office.schema);
    office = {};
}

std::optional<ConnectionSettings> postgresSettings()
{
    const QStringList parts = qEnvironmentVariable("TAVRELL_TEST_PG").split(u' ', Qt::SkipEmptyParts);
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
        const auto pg = postgresSettings();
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
        {
            DBase admin;
            if (admin.DBInit(m_settings))
                lending = emptyLentOffice(admin, office);
        }
        if (lending == Lending::Emptied) {
            m_settings.schema = office.schema;
            m_db = std::make_unique<DBase>();
            EXPECT_TRUE(m_db->DBInit(m_settings));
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
        office = {schema, officeShape(admin, schema), changesSql(admin, schema)};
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
