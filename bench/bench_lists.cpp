// Marketing lists on an office of 50,000 contacts with their user fields:
// building and running a list of three conditions takes under 200 ms on
// both engines, beside its query alone (the rows stepped through, nothing
// kept) as the yardstick; on SQLite also at 500,000 contacts to show the
// growth, and with SQLite's default 2 MB page cache beside the office's
// setting. Storing 50,000 members under one second, and merging two lists
// of 50,000 members that share half of them under one second.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"

#include "catalog/ListMerge.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tavrell;

namespace {

constexpr int Contacts = 50000;

/// One office for the whole program: 50,000 contacts and two lists of
/// 50,000 members that share 25,000.
struct Office {
    QTemporaryDir dir;
    DBase db;
    bench::OfficeDictionary dictionary;
    catalog::DataDictionary& dd = dictionary.dd;
    qint32 listA = 0, listB = 0;
    bool ready = false;

    explicit Office(Engine engine, int contacts = Contacts)
    {
        ready = bench::OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("lists.db")));
        if (!ready)
            return;
        db.setCurrentUserId(1);
        bench::OfficeData().addContacts(db, contacts);
        bench::OfficeData().addContactUserFields(db);

        listA = addList(QStringLiteral("A"), 1, Contacts);
        listB = addList(QStringLiteral("B"), Contacts / 2 + 1, Contacts / 2 + Contacts);
        // B's second half are ids past the contacts: members of other kinds
        // are just ids to a merge.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~Office() { bench::OfficeData::dropOffice(db); }

    qint32 addList(const QString& name, int from, int to)
    {
        const qint32 id = qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, 0, 1, 0, 0)"), {name}));
        DBase::Transaction t(db);
        db.Execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                  "INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, x, x % 8 FROM n"),
                   {from, to, id});
        t.commit();
        return id;
    }

    catalog::ListDefinition threeConditions()
    {
        auto field = [this](const char* alias, const char* name) {
            return dd.GetFieldMap(QString::fromLatin1(alias))->GetField(QString::fromLatin1(name));
        };
        catalog::ListDefinition def;
        def.tableFlags = 0x61;
        def.conditions = {{field("clients", "PersType"), QStringLiteral("LIKE"), {}, QStringLiteral("Client")},
                          {field("clntudf", "udf2"), QStringLiteral("LIKE"), QStringLiteral("Or"), QStringLiteral("Golf")},
                          {field("clients", "Field1"), QStringLiteral("FULL"), QStringLiteral("And")}};
        def.outputFields.AddField(QStringLiteral("Surname"), QStringLiteral("Last Name"), FieldType::Text, {.table = QStringLiteral("clients")});
        def.outputFields.AddField(QStringLiteral("udf4"), QStringLiteral("Nickname"), FieldType::Text, {.table = QStringLiteral("clntudf")});
        def.sort[0] = {QStringLiteral("Surname"), QStringLiteral("clients"), false};
        return def;
    }
};

/// The office of ten times as many contacts, on SQLite only, to show the growth.
struct LargeOffice : Office {
    explicit LargeOffice(Engine engine) : Office(engine, 10 * Contacts) {}
};

/// The office of `contacts` contacts on the engine of `pg` (0 SQLite, 1
/// PostgreSQL), made once; null when there is no PostgreSQL server.
Office* office(benchmark::State& state, std::int64_t pg, int contacts = Contacts)
{
    Office* o = contacts == Contacts ? bench::sharedOffice<Office>(pg) : bench::sharedOffice<LargeOffice>(pg);
    if (!o)
        state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    return o;
}

// An adviser who may see the contacts of all twenty owners, through the filter.
const Visibility kViewer = Visibility::owners({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});

void buildAndRun(benchmark::State& state, std::int64_t pg, int contacts, bool defaultPageCache)
{
    Office* found = office(state, pg, contacts);
    if (!found)
        return;
    Office& o = *found;
    if (defaultPageCache)
        o.db.Execute(QStringLiteral("PRAGMA cache_size = -2000"));
    catalog::ListStore store(o.db, o.dd, kViewer);
    int count = 0;
    for (auto _ : state) {
        catalog::ListDefinition def = o.threeConditions();
        const catalog::ListRun run = store.RunListQuery(def);
        auto rows = o.db.OpenRecordset(run.query.sql, run.query.params);
        rows->MoveLast();
        count = rows->RecordCount();
        benchmark::DoNotOptimize(count);
    }
    if (defaultPageCache)
        o.db.Execute(QStringLiteral("PRAGMA cache_size = -65536"));
    state.counters["rows"] = count;
}

void BM_BuildAndRunThreeConditions(benchmark::State& state)
{
    buildAndRun(state, state.range(0), Contacts, false);
}
BENCHMARK(BM_BuildAndRunThreeConditions)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// The yardstick: the same list's query alone, its rows stepped through.
void BM_ThreeConditionsQueryAlone(benchmark::State& state)
{
    Office* o = office(state, state.range(0));
    if (!o)
        return;
    catalog::ListStore store(o->db, o->dd, kViewer);
    catalog::ListDefinition def = o->threeConditions();
    const catalog::ListRun run = store.RunListQuery(def);
    bench::stepQueryRows(state, o->db, run.query.sql, run.query.params);
}
BENCHMARK(BM_ThreeConditionsQueryAlone)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_BuildAndRunThreeConditionsGrowth(benchmark::State& state)
{
    buildAndRun(state, 0, int(state.range(0)), false);
}
BENCHMARK(BM_BuildAndRunThreeConditionsGrowth)->Unit(benchmark::kMillisecond)->ArgName("contacts")->Arg(10 * Contacts);

void BM_BuildAndRunThreeConditionsDefaultPageCache(benchmark::State& state)
{
    buildAndRun(state, 0, int(state.range(0)), true);
}
BENCHMARK(BM_BuildAndRunThreeConditionsDefaultPageCache)->Unit(benchmark::kMillisecond)->ArgName("contacts")->Arg(Contacts)->Arg(10 * Contacts);

void BM_StoreFiftyThousandMembers(benchmark::State& state)
{
    Office* found = office(state, 0);
    if (!found)
        return;
    Office& o = *found;
    catalog::ListStore store(o.db, o.dd, kViewer);
    catalog::ListDefinition def;
    def.tableFlags = 0x61;
    def.conditions = {{o.dd.ContactFieldMap().GetField(QStringLiteral("id")), QStringLiteral(">"), {}, 0}};
    const catalog::ListRun run = store.RunListQuery(def);
    const qint32 list = o.addList(QStringLiteral("Store"), 0, -1);
    int stored = 0;
    for (auto _ : state)
        stored = store.StoreListMembers(list, run.query, true);
    state.counters["members"] = stored;
}
BENCHMARK(BM_StoreFiftyThousandMembers)->Unit(benchmark::kMillisecond);

void BM_MergeTwoListsHalfOverlap(benchmark::State& state)
{
    Office* found = office(state, 0);
    if (!found)
        return;
    Office& o = *found;
    catalog::ListMerge merge(o.db, o.dd);
    int total = 0;
    for (auto _ : state) {
        const qint32 id = merge.MergeLists(o.listA, o.listB, QStringLiteral("Merged"));
        state.PauseTiming();
        total = o.db.scalar(QStringLiteral("SELECT Total FROM lists WHERE id = ?"), {id}).toInt();
        o.db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ?"), {id});
        o.db.Execute(QStringLiteral("DELETE FROM listflds WHERE ListId = ?"), {id});
        o.db.Execute(QStringLiteral("DELETE FROM lists WHERE id = ?"), {id});
        state.ResumeTiming();
    }
    state.counters["members"] = total;
}
BENCHMARK(BM_MergeTwoListsHalfOverlap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QCoreApplication, Office, LargeOffice>(argc, argv);
}
