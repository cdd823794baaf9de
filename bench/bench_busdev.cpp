// The home page's business-development alerts of a manager who sees half of
// an office of 20 employees: 50,000 contacts, 45,000 projects and accounts,
// 300,000 trades, 100,000 charges, 40,000 bills and payments and 2,000
// lists over ten years. The twelve checks together should stay under 100 ms
// on both engines, in the quiet office where nothing was added for 45 days
// (every check trips, so none stops at its first row) and in a busy one;
// also given: an employee who owns nothing in the busy office.
// Yardstick in the same run: the manager's contacts' ids read once.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/CodeLists.h"
#include "foundation/Kinds.h"
#include "foundation/Session.h"
#include "home/BusDev.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::home;

namespace {

const QDateTime Now(QDate(2026, 6, 15), QTime(10, 0));
constexpr int Manager = 1;
constexpr int Employees = 20;
constexpr int Contacts = 50000;
constexpr int Projects = 20000;
constexpr int Accounts = 25000;
constexpr int Trades = 300000;
constexpr int Charges = 100000;
constexpr int Bills = 40000;
constexpr int Lists = 2000;
constexpr int QuietDays = 45;
constexpr int Years = 10;

struct BusDevFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    bool ready = false;
    explicit BusDevFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        QRandomGenerator rng(20261219);
        const qint64 span = qint64(Years) * 365 * 86400;
        // Ten years of additions, the last of them 45 days before now.
        const auto added = [&] { return Now.addDays(-QuietDays).addSecs(-qint64(rng.bounded(quint32(span)))); };
        const auto owner = [&] { return 1 + int(rng.bounded(Employees)); };
        const auto insert = [&](const char* table, const QStringList& columns, int count,
                                const std::function<QVariantList(int)>& row) {
            QList<QVariantList> rows;
            for (int i = 0; i < count; ++i) {
                rows.append(row(i));
                if (rows.size() == 50000 || i + 1 == count) {
                    db.bulkInsert(QString::fromLatin1(table), columns, rows);
                    rows.clear();
                }
            }
        };
        DBase::Transaction tx(db);
        insert("clients", {"Name", "userid", "addedon"}, Contacts,
               [&](int i) { return QVariantList{QStringLiteral("Contact %1").arg(i), owner(), added()}; });
        const int firstContact = db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toInt();
        const auto someContact = [&] { return firstContact + int(rng.bounded(Contacts)); };
        insert("files", {"intype", "ownerid", "addedon"}, Projects + Accounts, [&](int i) {
            return QVariantList{i < Projects ? int(RecordKind::Project) : int(RecordKind::Account), someContact(), added()};
        });
        const int firstAccount = db.scalar(QStringLiteral("SELECT MIN(id) FROM files WHERE intype = 2")).toInt();
        insert("trans", {"acc_id", "addedon"}, Trades,
               [&](int) { return QVariantList{firstAccount + int(rng.bounded(Accounts)), added()}; });
        insert("charges", {"userid", "total", "billable", "addedon"}, Charges, [&](int) {
            return QVariantList{owner(), QVariant::fromValue(Currency::fromRaw(qint64(rng.bounded(5000000)))),
                                int(rng.bounded(3)), added()};
        });
        insert("invoice", {"UserID", "type", "addedon"}, Bills,
               [&](int) { return QVariantList{owner(), int(rng.bounded(11)), added()}; });
        insert("lists", {"ListName", "UserID", "addedon", "lastmail", "lastemail", "lastcall"}, Lists, [&](int i) {
            return QVariantList{QStringLiteral("List %1").arg(i), owner(), added(), added(), added(), added()};
        });
        tx.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        // The manager sees the first ten employees, not every contact.
        for (int id = 1; id <= Employees / 2; ++id)
            session.VisibleUsers.append(VisibleUser{QStringLiteral("E%1").arg(id), id, 0, false});
        QString rights(245, u'1');
        rights[76] = u'0';
        session.rights.setLevelRights(rights);
    }
    ~BusDevFixture() { OfficeData::dropOffice(db); }
};

BusDevSettings managerial()
{
    BusDevSettings s;
    s.loaded = true;
    s.stored = true;
    s.Style = 1;
    s.billdays = 30;
    s.billamount = Currency::fromUnits(10000);
    return s;
}

void runChecks(benchmark::State& state, BusDevFixture& f, const Session& session, BusDevSettings s, const QDateTime& now)
{
    qsizetype tripped = 0;
    for (auto _ : state)
        tripped = BusDevAlerts({.db = f.db, .session = session, .settings = s, .now = now}).size();
    state.counters["tripped"] = double(tripped);
}

// Nothing added for 45 days: all twelve checks trip, each reads to its end.
void BM_BusDevQuietOffice(benchmark::State& state)
{
    BusDevFixture* f = sharedOffice<BusDevFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    runChecks(state, *f, f->session, managerial(), Now);
}
BENCHMARK(BM_BusDevQuietOffice)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// Every check with a 400-day period, seen 15 days after the office's last
/// additions: each finds growth in its period.
BusDevSettings longPeriods(int style)
{
    BusDevSettings s = managerial();
    s.Style = style;
    for (int* days : {&s.Contacts, &s.Projects, &s.Accounts, &s.trades, &s.charge, &s.Invoice, &s.payment, &s.Lists,
                      &s.maillist, &s.emaillist, &s.CallList, &s.billdays})
        *days = 400;
    return s;
}

// The manager with 400-day periods: every check finds growth at once.
void BM_BusDevBusyOffice(benchmark::State& state)
{
    BusDevFixture* f = sharedOffice<BusDevFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    runChecks(state, *f, f->session, longPeriods(1), Now.addDays(15));
}
BENCHMARK(BM_BusDevBusyOffice)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// The hardest case: an employee who owns nothing, with 400-day periods in
// the busy office, so that each check reads its whole period to the end.
void BM_BusDevIdleEmployeeBusyOffice(benchmark::State& state)
{
    BusDevFixture* f = sharedOffice<BusDevFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    Session idle = f->session;
    idle.VisibleUsers = {VisibleUser{QStringLiteral("New"), Employees + 1, 0, false}};
    runChecks(state, *f, idle, longPeriods(0), Now.addDays(15));
}
BENCHMARK(BM_BusDevIdleEmployeeBusyOffice)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the ids of the manager's contacts, read once.
void BM_YardstickManagersContacts(benchmark::State& state)
{
    BusDevFixture* f = sharedOffice<BusDevFixture>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    QVariantList params;
    QStringList marks;
    for (int id = 1; id <= Employees / 2; ++id) {
        params << id;
        marks << QStringLiteral("?");
    }
    stepQueryRows(state, f->db, QStringLiteral("SELECT id FROM clients WHERE userid IN (%1)").arg(marks.join(u',')),
                  params);
}
BENCHMARK(BM_YardstickManagersContacts)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, BusDevFixture>(argc, argv);
}
