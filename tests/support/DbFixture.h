#pragma once

#include "foundation/DBase.h"

#include <QTemporaryDir>
#include "support/QtPrinters.h"
#include <gtest/gtest.h>
#include <memory>

namespace tavrell::test {

/// Connection settings of the throw-away PostgreSQL server the test script
/// starts (TAVRELL_TEST_PG: "host port user database"); nullopt when none runs.
std::optional<ConnectionSettings> postgresSettings();

/// Runs each test on a fresh SQLite file and on a fresh PostgreSQL schema.
/// `db()` is open on a new office database created from the schema;
/// `second()` opens another connection to the same database, as another
/// workstation would.
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    /// A test that needs tables of its own lists them here; they are created
    /// beside the office tables.
    virtual QList<TableDef> extraTables() const { return {}; }
    void SetUp() override;
    void TearDown() override;

    DBase& db() { return *m_db; }
    DBase& second();
    const ConnectionSettings& settings() const { return m_settings; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    std::unique_ptr<DBase> m_db;
    std::unique_ptr<DBase> m_second;
    QString m_schema;
    std::unique_ptr<Schema> m_testSchema;
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

} // namespace tavrell::test

namespace tavrell {
inline void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::SQLite ? "SQLite" : "PostgreSQL"); }
} // namespace tavrell

/// Instantiates a DbTest-derived suite on both engines.
#define TAVRELL_BOTH_ENGINES(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                            \
                             ::testing::Values(::tavrell::Engine::SQLite, ::tavrell::Engine::PostgreSQL), \
                             ::tavrell::test::engineName)
