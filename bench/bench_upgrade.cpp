// The upgrade of an old office: a working copy of an office of version 6
// with 1,000,000 transactions (2,000 accounts, 500 products, 20,000
// contacts) converted and written into a new office, to end within a minute
// on SQLite. The same rows are also written into a new office on the
// PostgreSQL server TAVRELL_TEST_PG names, when there is one.
//
// Yardstick in the same run: the engine's own copy of the working copy's
// transactions into another SQLite file (ATTACH and INSERT ... SELECT), the
// least any writer of the rows can take.
//
// TAVRELL_BENCH_UPGRADE_TRADES sets the number of transactions (1,000,000
// when unset); the working copy is made in TAVRELL_BENCH_DIR (the system's
// temporary folder when unset).

#include "OfficeData.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/PasswordHash.h"
#include "support/OldOfficeFixture.h"
#include "vornick/UpgradeDriver.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace tavrell;
using namespace tavrell::vornick;

namespace {

constexpr int Accounts = 2000;
constexpr int Products = 500;
constexpr int Contacts = 20000;

/// The generated working copy, made on first use.
struct OldOffice {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<test::OldOfficeFixture> fixture;
    qint64 trades = 0;

    static OldOffice& instance()
    {
        static OldOffice o = make();
        return o;
    }

    static OldOffice make()
    {
        OldOffice o;
        const QByteArray base = qgetenv("TAVRELL_BENCH_DIR");
        o.dir = std::make_unique<QTemporaryDir>(
            (base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base)) + QStringLiteral("/upgrade-XXXXXX"));
        o.fixture = std::make_unique<test::OldOfficeFixture>(o.dir->filePath(QStringLiteral("old.db")),
                                                             test::OldVersion::V6);
        o.trades = qEnvironmentVariableIntValue("TAVRELL_BENCH_UPGRADE_TRADES") > 0
                       ? qEnvironmentVariableIntValue("TAVRELL_BENCH_UPGRADE_TRADES")
                       : 1000000;
        DBase& db = o.fixture->db();
        std::mt19937_64 random(20261219);
        DBase::Transaction tx(db);
        QList<QVariantList> rows;
        const auto flush = [&](const QString& table, const QStringList& columns) {
            db.bulkInsert(table, columns, rows);
            rows.clear();
        };
        const QStringList contactColumns = {QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Surname"),
                                            QStringLiteral("FirstNme"), QStringLiteral("userid"),
                                            QStringLiteral("Email")};
        for (int i = 1; i <= Contacts; ++i) {
            rows.append(QVariantList{i, QStringLiteral("Surname%1, First%2").arg(i).arg(i % 97), QStringLiteral("Surname%1").arg(i),
                         QStringLiteral("First%1").arg(i % 97), 1 + i % 20, QStringLiteral("c%1@example.com").arg(i)});
            if (rows.size() == 2000)
                flush(QStringLiteral("clients"), contactColumns);
        }
        flush(QStringLiteral("clients"), contactColumns);
        for (int i = 1; i <= Products; ++i)
            rows.append(QVariantList{i, QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Security %1").arg(i), 10.0 + i % 90});
        flush(QStringLiteral("products"), {QStringLiteral("id"), QStringLiteral("symbol"), QStringLiteral("secname"),
                                           QStringLiteral("price")});
        for (int i = 1; i <= Accounts; ++i)
            rows.append(QVariantList{i, 2, QStringLiteral("A%1").arg(i), QStringLiteral("Account %1").arg(i), 1 + i % Contacts});
        flush(QStringLiteral("files"), {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"),
                                        QStringLiteral("title"), QStringLiteral("ownerid")});
        const QStringList tradeColumns = {QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"),
                                          QStringLiteral("typeoftrans"), QStringLiteral("transdate"),
                                          QStringLiteral("bsquant"), QStringLiteral("qonhand"),
                                          QStringLiteral("unitprice"), QStringLiteral("miscfees"),
                                          QStringLiteral("buyid")};
        const QDate first(2015, 1, 1);
        for (qint64 i = 1; i <= o.trades; ++i) {
            const int type = int(random() % 4) == 0 ? 8 : 0;
            rows.append(QVariantList{i, int(1 + random() % Accounts), int(1 + random() % Products), type,
                         QDateTime(first.addDays(qint64(random() % 3650)), QTime(0, 0)), double(1 + random() % 500),
                         type == 0 ? double(random() % 500) : 0.0, 5.0 + double(random() % 100000) / 1000.0,
                         QVariant::fromValue(Currency::fromRaw(qint64(random() % 500000))), type == 0 ? 0 : int(i / 2)});
            if (rows.size() == 5000)
                flush(QStringLiteral("trans"), tradeColumns);
        }
        flush(QStringLiteral("trans"), tradeColumns);
        tx.commit();
        return o;
    }
};

void BM_UpgradeVersion6(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    OldOffice& old = OldOffice::instance();
    for (auto _ : state) {
        state.PauseTiming();
        UpgradeRequest request;
        std::unique_ptr<QTemporaryDir> target;
        QString schema;
        if (engine == Engine::SQLite) {
            target = std::make_unique<QTemporaryDir>(old.dir->filePath(QStringLiteral("new-XXXXXX")));
            request.newOffice = ConnectionSettings::sqlite(target->filePath(QStringLiteral("upgraded.db")));
        } else {
            const std::optional<ConnectionSettings> server = bench::OfficeData::testServer();
            if (!server) {
                state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
                return;
            }
            ConnectionSettings s = *server;
            DBase admin;
            QString error;
            if (!admin.openAsIs(s, &error)) {
                state.SkipWithError("the server cannot be reached");
                return;
            }
            schema = QStringLiteral("bench_upgrade_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
            admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(schema));
            s.schema = schema;
            request.newOffice = s;
        }
        state.ResumeTiming();
        const UpgradeOutcome outcome = convertStagingOffice(old.fixture->staging(), request);
        state.PauseTiming();
        state.counters["rows"] = double(outcome.rowsWritten);
        if (!schema.isEmpty()) {
            ConnectionSettings s = request.newOffice;
            s.schema.clear();
            DBase admin;
            QString error;
            if (admin.openAsIs(s, &error))
                admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
        }
        target.reset();
        state.ResumeTiming();
    }
    state.counters["trades"] = double(old.trades);
}
BENCHMARK(BM_UpgradeVersion6)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

/// The yardstick: SQLite's own copy of the transactions into another file.
void BM_EngineCopyOfTheTrades(benchmark::State& state)
{
    OldOffice& old = OldOffice::instance();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target(old.dir->filePath(QStringLiteral("copy-XXXXXX")));
        DBase& db = old.fixture->db();
        db.Execute(QStringLiteral("ATTACH DATABASE ? AS yardstick"), {target.filePath(QStringLiteral("copy.db"))});
        state.ResumeTiming();
        db.Execute(QStringLiteral("CREATE TABLE yardstick.trans AS SELECT * FROM main.trans"));
        state.PauseTiming();
        db.Execute(QStringLiteral("DETACH DATABASE yardstick"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineCopyOfTheTrades)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The programs hash at the cost of an interactive logon; so does this.
    PasswordHash::setCost(PasswordHash::Cost::Interactive);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
