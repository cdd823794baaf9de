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
// The recomputation of the lots of the conversion 4.2 to 5 over the same
// number of transactions in 2,000 investment accounts (three purchases to
// one sale naming a lot of its account, 50 of the 500 products split twice),
// to end within a minute. It runs on the working copy, an SQLite file
// whatever the new office's engine. Yardstick: the engine's own ordered read
// of those transactions and a set-wise rewrite of the lot columns of every
// lot.
//
// TAVRELL_BENCH_UPGRADE_TRADES sets the number of transactions (1,000,000
// when unset); the working copies are made in TAVRELL_BENCH_DIR (the
// system's temporary folder when unset).

#include "OfficeData.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/PasswordHash.h"
#include "support/OldOfficeFixture.h"
#include "vornick/CalcQuanOnHand.h"
#include "vornick/UpgradeDriver.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace tavrell;
using namespace tavrell::vornick;

namespace {

constexpr int Accounts = 2000;
constexpr int Products = 500;
constexpr int Contacts = 20000;

/// A generated working copy of an old office in a folder of its own under
/// TAVRELL_BENCH_DIR (the temporary folder when unset), to hold the number
/// of transactions TAVRELL_BENCH_UPGRADE_TRADES asks for.
struct GeneratedOffice {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<test::OldOfficeFixture> fixture;
    qint64 trades = 0;

    GeneratedOffice(const char* folder, test::OldVersion version)
    {
        const QByteArray base = qgetenv("TAVRELL_BENCH_DIR");
        dir = std::make_unique<QTemporaryDir>((base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base))
                                              + u'/' + QLatin1String(folder) + QStringLiteral("-XXXXXX"));
        fixture = std::make_unique<test::OldOfficeFixture>(dir->filePath(QStringLiteral("old.db")), version);
        trades = qEnvironmentVariableIntValue("TAVRELL_BENCH_UPGRADE_TRADES") > 0
                     ? qEnvironmentVariableIntValue("TAVRELL_BENCH_UPGRADE_TRADES")
                     : 1000000;
    }
};

/// The generated office of type `Office`, made on first use.
template <class Office>
Office& generated()
{
    static Office office;
    return office;
}

/// The generated working copy of version 6.
struct OldOffice : GeneratedOffice {
    OldOffice() : GeneratedOffice("upgrade", test::OldVersion::V6)
    {
        OldOffice& o = *this;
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
    }
};

void BM_UpgradeVersion6(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    OldOffice& old = generated<OldOffice>();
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
    OldOffice& old = generated<OldOffice>();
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

/// A working copy of version 5 whose lots are to be recomputed.
struct LotOffice : GeneratedOffice {
    qint64 lots = 0;

    LotOffice() : GeneratedOffice("lots", test::OldVersion::V5)
    {
        LotOffice& o = *this;
        DBase& db = o.fixture->db();
        std::mt19937_64 random(20261220);
        DBase::Transaction tx(db);
        QList<QVariantList> rows;
        for (int i = 1; i <= Accounts; ++i)
            rows.append(QVariantList{i, 2, QStringLiteral("A%1").arg(i)});
        db.bulkInsert(QStringLiteral("files"), {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum")}, rows);
        rows.clear();
        const QDate first(2015, 1, 1);
        for (int p = 1; p <= 50; ++p)
            for (int k = 1; k <= 2; ++k)
                rows.append(QVariantList{p * 10, QDateTime(first.addDays(p * 30 + k * 1200), QTime(0, 0)), 2.0, 1.0});
        db.bulkInsert(QStringLiteral("split"), {QStringLiteral("prod_id"), QStringLiteral("split_date"),
                                                 QStringLiteral("quantfactor"), QStringLiteral("basisfactor")},
                      rows);
        rows.clear();
        const QStringList columns = {QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"),
                                     QStringLiteral("typeoftrans"), QStringLiteral("transdate"), QStringLiteral("bsquant"),
                                     QStringLiteral("unitprice"), QStringLiteral("carryprice"), QStringLiteral("miscfees"),
                                     QStringLiteral("otherexp"), QStringLiteral("buyid")};
        const qint64 perAccount = std::max<qint64>(1, o.trades / Accounts);
        qint64 id = 0;
        for (int account = 1; account <= Accounts && id < o.trades; ++account) {
            std::vector<qint64> opened;
            for (qint64 k = 0; k < perAccount && id < o.trades; ++k) {
                ++id;
                const QDateTime day(first.addDays(qint64(k * 3650 / perAccount)), QTime(0, 0));
                const bool sale = !opened.empty() && random() % 4 == 0;
                const double price = 5.0 + double(random() % 100000) / 1000.0;
                if (sale) {
                    const qint64 lot = opened[size_t(random() % opened.size())];
                    rows.append(QVariantList{id, account, int(1 + lot % Products), 8, day, double(1 + random() % 50), price,
                                             price, QVariant::fromValue(Currency::fromUnits(5)), QVariant(), lot});
                } else {
                    opened.push_back(id);
                    ++o.lots;
                    rows.append(QVariantList{id, account, int(1 + id % Products), 0, day, double(50 + random() % 500), price,
                                             price, QVariant::fromValue(Currency::fromUnits(10)),
                                             QVariant::fromValue(Currency::fromRaw(qint64(random() % 50000))), QVariant()});
                }
                if (rows.size() == 5000) {
                    db.bulkInsert(QStringLiteral("trans"), columns, rows);
                    rows.clear();
                }
            }
        }
        db.bulkInsert(QStringLiteral("trans"), columns, rows);
        tx.commit();
    }
};

void BM_RecomputeLots(benchmark::State& state)
{
    LotOffice& office = generated<LotOffice>();
    qint32 lots = 0;
    for (auto _ : state)
        lots = CalcAccountQuantities(office.fixture->staging());
    state.counters["lots"] = double(lots);
    state.counters["trades"] = double(office.trades);
}
BENCHMARK(BM_RecomputeLots)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

/// The yardstick: the engine reads the transactions in account order and
/// rewrites the lot columns of every lot in one statement.
void BM_EngineReadAndRewriteOfTheLots(benchmark::State& state)
{
    LotOffice& office = generated<LotOffice>();
    DBase& db = office.fixture->db();
    for (auto _ : state) {
        qint64 read = 0;
        db.readAllRows(QStringLiteral("SELECT t.rowid, t.id, t.acc_id, f.accnum, t.prod_id, t.typeoftrans, t.transdate, "
                                      "t.buyid, t.bsquant, t.unitprice, t.carryprice, t.miscfees, t.otherexp, t.secfees "
                                      "FROM trans t JOIN files f ON f.id = t.acc_id WHERE f.intype = ? "
                                      "ORDER BY t.acc_id, t.transdate, t.id"),
                       {2}, [&](QSqlQuery& q) {
                           while (q.next())
                               read += q.value(2).toLongLong();
                       });
        benchmark::DoNotOptimize(read);
        DBase::Transaction tx(db);
        db.Execute(QStringLiteral("UPDATE trans SET qonhand = bsquant, qathome = 0, UnitPriceAdj = unitprice, "
                                  "CarryPriceAdj = carryprice, AllFeesPerShareAdj = miscfees "
                                  "WHERE typeoftrans BETWEEN 0 AND 5"));
        tx.commit();
    }
}
BENCHMARK(BM_EngineReadAndRewriteOfTheLots)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
