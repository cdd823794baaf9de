#pragma once

#include "foundation/DBase.h"

#include <QTemporaryDir>
#include "support/QtPrinters.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace tavrell::test {

/// Connection settings of the throw-away PostgreSQL server the test script
/// starts (TAVRELL_TEST_PG: "host port user database"); nullopt when none runs.
/// The script's server is reached through its Unix-domain socket (the host
/// is the socket's folder): no network stack between a test and the server.
std::optional<ConnectionSettings> postgresSettings();

/// The same server over TCP (TAVRELL_TEST_PG_TCP, else TAVRELL_TEST_PG), for
/// a test of what the program does with a server's address: a log-on typed
/// or remembered, the address shown, encryption (which a socket never offers).
std::optional<ConnectionSettings> postgresNetworkSettings();

/// Makes `db` a new SQLite office at `path`, as createDatabase does: where it
/// can, from a copy of the new office the process made first, a small
/// fraction of creating every table and index again.
void createFileOffice(DBase& db, const QString& path);

/// Copies a closed SQLite office file, readable by its owner only as
/// createDatabase leaves an office.
bool copyOfficeFile(const QString& from, const QString& to);

/// Drops the PostgreSQL office the process's tests were lent, and runs what
/// fixtures left for the end with `dropAfterLastTest` (TestMain calls it
/// after the last test).
void dropLentOffice();

/// Leaves `drop` to run after the process's last test (the last left first):
/// for what a fixture made on the server for the process's tests.
void dropAfterLastTest(std::function<void()> drop);

/// Runs each test on a new SQLite file and on a PostgreSQL office that is new
/// or, for every test of a process after the first, emptied to exactly the
/// state of a new one (its schema is made once per process: that is most of
/// a test's cost). `db()` is open on that office; `second()` opens another
/// connection to the same database, as another workstation would. A test
/// with `extraTables()` gets a schema of its own.
class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    /// A test that needs tables of its own lists them here; they are created
    /// beside the office tables.
    virtual QList<TableDef> extraTables() const { return {}; }
    /// A test that shows, stores or types the server's address, or logs on
    /// as a workstation does, reaches the server over TCP.
    virtual bool overNetwork() const { return false; }
    void SetUp() override;
    void TearDown() override;

    DBase& db() { return *m_db; }
    DBase& second();
    /// Puts the test on another office, opened as it is (a copy of one the
    /// fixture prepared once per process): `db()`, `second()` and
    /// `settings()` follow it. Its owner removes it.
    void useOffice(const ConnectionSettings& settings);
    const ConnectionSettings& settings() const { return m_settings; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }

private:
    static QString newSchemaName();
    void createSchema(const QString& schema);
    void lendOffice();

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
