#include "support/DbFixture.h"

#include <QRandomGenerator>
#include <QStringList>

namespace tavrell::test {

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
        m_schema = QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        // Make the schema through a plain connection first; the office connection works inside it.
        DBase admin;
        ASSERT_TRUE(admin.DBInit(m_settings));
        admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
        admin.CloseDB();
        m_settings.schema = m_schema;
    }
    m_db = std::make_unique<DBase>();
    if (const QList<TableDef> extra = extraTables(); !extra.isEmpty()) {
        m_testSchema = std::make_unique<Schema>(Schema::office().tables() + extra);
        m_db->setSchema(m_testSchema.get());
    }
    m_db->createDatabase(m_settings);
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
    if (!m_schema.isEmpty()) {
        ConnectionSettings s = m_settings;
        s.schema.clear();
        DBase admin;
        if (admin.DBInit(s))
            admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    }
}

} // namespace tavrell::test
