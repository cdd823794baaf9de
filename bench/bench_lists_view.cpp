// The member grid of the lists view on a list of 50,000 contacts: choosing
// the list shows its first 40 rows, painted, under 100 ms; a status filter
// over it (every matching member at once) under one second. The list
// wizard's populate of a three-condition contacts search over the same
// 50,000 contacts into its result grid, under 200 ms, beside the search's
// query alone as the yardstick. Both engines.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"

#include "catalog/ListStore.h"
#include "catalog/ui/ListMemberGrid.h"
#include "lists/ListMemberQuery.h"
#include "lists/ListWizard.h"
#include "foundation/RecSet.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

constexpr int Members = 50000;

struct ListOffice {
    QTemporaryDir dir;
    DBase db;
    OfficeDictionary dictionary;
    qint32 list = 0;
    bool ready = false;
    explicit ListOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("lists.db")));
        if (!ready)
            return;
        db.setCurrentUserId(1);
        OfficeData().addContacts(db, Members);
        list = qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls, sql) VALUES (?, 0, 1, ?, 1, ?)"),
            {QStringLiteral("Everybody"), Members,
             QStringLiteral("SELECT clients.id as clientsid FROM clients WHERE ((clients.id > 0)) ORDER BY clients.Surname ASC")}));
        DBase::Transaction t(db);
        db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, id, id % 8 FROM clients"), {list});
        t.commit();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~ListOffice() { OfficeData::dropOffice(db); }
};

// An adviser who may see the contacts of all twenty owners, through the filter.
const Visibility kViewer = Visibility::owners({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});

/// From the choice of the list to its painted grid: its columns, the member
/// query, the first batch and a repaint, as the lists view does it.
void showMembers(benchmark::State& state, const QList<int>& statuses, int batch)
{
    ListOffice* o = sharedOffice<ListOffice>(state.range(0));
    if (!o) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    catalog::ListStore store(o->db, o->dictionary.dd, kViewer);
    const catalog::FieldMapsByAlias maps = catalog::MapsByAlias(o->dictionary.dd);
    catalog::ListMemberGrid grid(o->db, o->dictionary.dd);
    grid.resize(900, 500);
    grid.show();
    int mask = 0;
    for (int s : statuses)
        mask |= 1 << s;
    int shown = 0;
    for (auto _ : state) {
        const catalog::FieldMap columns = lists::LoadListFieldMap(store, maps, o->list);
        grid.SetupMemberGrid(columns);
        lists::MemberPageQuery opened = lists::OpenListMemberPages(o->db, store, o->list, columns, statuses);
        grid.FillListMembers(std::move(opened.open), opened.count, o->list, catalog::ltContacts, true, mask, batch);
        grid.view()->viewport()->repaint();
        QApplication::processEvents();
        shown = grid.model()->rowCount();
    }
    state.counters["rows"] = shown;
}

void BM_ChooseListFirstBatch(benchmark::State& state)
{
    showMembers(state, {}, catalog::ListMemberGrid::BatchSize);
}
BENCHMARK(BM_ChooseListFirstBatch)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_StatusFilter(benchmark::State& state)
{
    showMembers(state, {1, 2, 5}, 0);
}
BENCHMARK(BM_StatusFilter)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// The list wizard on the office of `state`'s engine, searching the 50,000
/// contacts for three conditions, sorted by surname when the second argument
/// says so; no wizard (the benchmark skipped) when that cannot be.
struct WizardSearch {
    ListOffice* office = nullptr;
    std::unique_ptr<catalog::ListStore> store;
    std::unique_ptr<lists::ListWizard> wizard;

    explicit WizardSearch(benchmark::State& state)
    {
        office = sharedOffice<ListOffice>(state.range(0));
        if (!office) {
            state.SkipWithError("no PostgreSQL server");
            return;
        }
        store = std::make_unique<catalog::ListStore>(office->db, office->dictionary.dd, kViewer);
        auto w = std::make_unique<lists::ListWizard>(office->db, *store, catalog::MapsByAlias(office->dictionary.dd),
                                                     [](Right) { return true; });
        w->startNew(1);
        w->chooseKind(lists::ListKindChoices([](Right) { return true; }).first());
        const QString group = QStringLiteral("Contacts Information");
        for (const auto& [field, value] : {std::pair{"Last Name", "*a*"}, std::pair{"City", "Spring*"},
                                           std::pair{"Home Phone", "555-*"}})
            if (!w->addCondition({group, QString::fromLatin1(field), 0, true, QString::fromLatin1(value), 0},
                                 QStringLiteral("And"))
                     .added()) {
                state.SkipWithError("a condition was refused");
                return;
            }
        if (state.range(1) != 0)
            w->setSortLevel(0, QStringLiteral("clients"), QStringLiteral("Surname"));
        wizard = std::move(w);
    }
};

/// The wizard's Repopulate, from the click to the filled grid: the search
/// runs, its matches are counted and the result grid shows its first rows,
/// painted.
void BM_WizardPopulate(benchmark::State& state)
{
    WizardSearch search(state);
    if (!search.wizard)
        return;
    catalog::ListMemberGrid grid(search.office->db, search.office->dictionary.dd);
    grid.resize(900, 500);
    grid.show();
    int matches = 0;
    for (auto _ : state) {
        lists::MemberPageQuery result = search.wizard->populate(catalog::ListMemberGrid::BatchSize);
        matches = result.count;
        grid.SetupMemberGrid(search.wizard->outputFields());
        grid.FillListMembers(std::move(result.open), result.count, 0, catalog::ltContacts, true, 0);
        grid.view()->viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["matches"] = matches;
    state.counters["shown"] = grid.model()->rowCount();
}
BENCHMARK(BM_WizardPopulate)->Unit(benchmark::kMillisecond)->ArgNames({"pg", "sorted"})->ArgsProduct({{0, 1}, {0, 1}});

/// The yardstick: the search's query alone, every match stepped through.
void BM_WizardQueryAlone(benchmark::State& state)
{
    WizardSearch search(state);
    if (!search.wizard)
        return;
    lists::ListWizard& wizard = *search.wizard;
    wizard.populate();  // settles the output columns
    catalog::ListDefinition def;
    def.conditions = wizard.conditions();
    def.outputFields = wizard.outputFields();
    def.sort = wizard.sort();
    def.tableFlags = wizard.tableFlags();
    def.contactsOnly = wizard.contactsOnly();
    const catalog::ListRun run = search.store->RunListQuery(def);
    stepQueryRows(state, search.office->db, run.query.sql, run.query.params);
}
BENCHMARK(BM_WizardQueryAlone)->Unit(benchmark::kMillisecond)->ArgNames({"pg", "sorted"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, ListOffice>(argc, argv);
}
