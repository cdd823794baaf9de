// Membership by hand and splitting on an office of 50,000 contacts in one
// list: dragging 10,000 of its members onto another list with Shift (the
// move and the refill of the list of lists that follows) under one second,
// and splitting the list into lists of 1,000 (fifty new lists) under one
// second. Yardsticks in the same run: the data layer's bulk insert of the
// same 10,000 member rows, and one statement copying all 50,000 members.
// Both engines.
#include "BenchMain.h"
#include "OfficeData.h"
#include "OfficeDictionary.h"

#include "catalog/ListMembership.h"
#include "catalog/ListMerge.h"
#include "lists/ListCatalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

// Times moving list members by hand and splitting a list, beside two plain inserts into listmmbr
// as yardsticks. MembershipOffice fills one list with every contact, leaves a second one empty and
// picks the ids to drag. The benchmarks work on that office's tables, so each loop puts back or
// deletes what it wrote while the clock is stopped. A new benchmark here has to do the same, or
// later iterations start from different data.
constexpr int Members = 50000;
constexpr int Dragged = 10000;
constexpr int SplitSize = 1000;

// The constructor works in a fixed order: contacts, the two lists, the member rows, their totals,
// then the ids to drag. ready stays false when the office cannot be created, and the rest is then
// skipped.
struct MembershipOffice {
    QTemporaryDir dir;
    DBase db;
    OfficeDictionary dictionary;
    qint32 everybody = 0, target = 0;
    QList<qint32> dragged;
    bool ready = false;
    QString problem;

    explicit MembershipOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("membership.db")));
        if (!ready)
            return;
        db.setCurrentUserId(1);
        OfficeData().addContacts(db, Members);
        everybody = addList(QStringLiteral("Everybody"));
        target = addList(QStringLiteral("Target"));
        DBase::Transaction t(db);
        // One statement makes every contact a member of Everybody. The remainder spreads the
        // statuses over 0 to 7, so contact 10 gets status 2.
        db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, id, id % 8 FROM clients"),
                   {everybody});
        t.commit();
        // Both lists were inserted with a Total of 0, so the count has to follow the member rows.
        catalog::CountListTotals(db, {everybody, target});
        // The rows a user selects: 10,000 in the grid's order of ids, from the middle.
        QSqlQuery q = db.run(QStringLiteral("SELECT id FROM clients ORDER BY id"), {}, true);
        // Rows count from 0, so row 20000 is the first one taken and row 29999 the last, which
        // makes 10,000 ids.
        for (int row = 0; q.next(); ++row)
            if (row >= 20000 && row < 20000 + Dragged)
                dragged << q.value(0).toInt();
        // Refreshes the planner's statistics after the bulk load. PostgreSQL refuses VACUUM inside
        // a transaction block, so it has to come after the commit.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~MembershipOffice() { OfficeData::dropOffice(db); }

    // Inserts an empty list owned by user 1 and returns its new id. Benchmarks that need a scratch
    // list call it before their loop, so the insert is not timed.
    qint32 addList(const QString& name)
    {
        return qint32(db.insertReturningKey(
            QStringLiteral("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, 0, 1, 0, 0)"), {name}));
    }
};

// An adviser who may see the contacts of all twenty owners, through the filter.
const Visibility kViewer = Visibility::owners({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});

void BM_MoveTenThousandMembersByDrop(benchmark::State& state)
{
    auto* o = preparedOffice<MembershipOffice>(state);
    if (!o)
        return;
    catalog::ListMembership membership(o->db, kViewer);
    const RightCheck everyRight = [](Right) { return true; };
    int moved = 0, lists = 0;
    for (auto _ : state) {
        // The last argument asks for a move, as dragging with Shift does, instead of a copy. The
        // reading of the catalogue that follows is timed too, because the user waits for both.
        moved = membership.CopyMembers(o->everybody, o->target, o->dragged, true);
        // The view shows the lists with their new Totals.
        lists = int(lists::ReadListCatalogue(o->db, kViewer, everyRight, 1).size());
        // Moves the same ids back untimed, so the next iteration again finds them in Everybody and
        // not already in Target.
        state.PauseTiming();
        (void)membership.CopyMembers(o->target, o->everybody, o->dragged, true);
        state.ResumeTiming();
    }
    state.counters["moved"] = moved;
    state.counters["lists"] = lists;
}
BENCHMARK(BM_MoveTenThousandMembersByDrop)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

void BM_BulkInsertOfTheSameRows(benchmark::State& state)
{
    auto* o = preparedOffice<MembershipOffice>(state);
    if (!o)
        return;
    const qint32 list = o->addList(QStringLiteral("Yardstick"));
    QList<QVariantList> rows;
    // The rows are built ahead of the loop, so the yardstick times the insert and its commit but
    // not the filling of the variants.
    for (qint32 id : o->dragged)
        rows.append({list, id, 0});
    for (auto _ : state) {
        DBase::Transaction t(o->db);
        o->db.bulkInsert(QStringLiteral("listmmbr"), {QStringLiteral("ListID"), QStringLiteral("LstMemID"), QStringLiteral("Status")},
                         rows);
        t.commit();
        state.PauseTiming();
        // Empties the scratch list untimed, so each iteration inserts the same rows into a list
        // without members.
        o->db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ?"), {list});
        state.ResumeTiming();
    }
    state.counters["rows"] = rows.size();
}
BENCHMARK(BM_BulkInsertOfTheSameRows)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// Removes whatever a split made, recognised by list names that begin with Split. The office's
// other lists, Everybody, Target, Yardstick and Copy, do not match and stay.
void dropSplits(DBase& db)
{
    DBase::Transaction t(db);
    const QString splits = QStringLiteral("SELECT id FROM lists WHERE ListName LIKE 'Split%'");
    db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID IN (") + splits + u')');
    db.Execute(QStringLiteral("DELETE FROM listflds WHERE ListId IN (") + splits + u')');
    // The lists go last because the two deletes above find their ids through this table. Were they
    // deleted first, the subquery would return nothing and the member and field rows would stay
    // behind.
    db.Execute(QStringLiteral("DELETE FROM lists WHERE ListName LIKE 'Split%'"));
    t.commit();
}

void BM_SplitFiftyThousandIntoThousands(benchmark::State& state)
{
    auto* o = preparedOffice<MembershipOffice>(state);
    if (!o)
        return;
    catalog::ListMerge engine(o->db, o->dictionary.dd);
    // 50,000 members in lists of 1,000 make 50 lists.
    const int count = catalog::ListMerge::SplitCount(Members, SplitSize);
    int made = 0;
    for (auto _ : state) {
        // Nothing in the loop refills Everybody, so the iterations do equal work only as long as
        // SplitList leaves its members in place.
        if (!engine.SplitList(o->everybody, SplitSize, count))
            state.SkipWithError("the split failed");
        state.PauseTiming();
        // Counted before dropSplits, which deletes the rows this query looks for.
        made = o->db.scalar(QStringLiteral("SELECT COUNT(*) FROM lists WHERE ListName LIKE 'Split%'")).toInt();
        dropSplits(o->db);
        state.ResumeTiming();
    }
    state.counters["lists"] = made;
}
BENCHMARK(BM_SplitFiftyThousandIntoThousands)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

void BM_CopyEveryMemberInOneStatement(benchmark::State& state)
{
    auto* o = preparedOffice<MembershipOffice>(state);
    if (!o)
        return;
    const qint32 list = o->addList(QStringLiteral("Copy"));
    for (auto _ : state) {
        DBase::Transaction t(o->db);
        // Reads from the table it writes to, but the WHERE keeps it to Everybody's rows. Status is
        // set to 0 and not copied, as in the bulk insert above.
        o->db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT CAST(? AS INTEGER), LstMemID, 0 "
                                     "FROM listmmbr WHERE ListID = ?"),
                      {list, o->everybody});
        t.commit();
        state.PauseTiming();
        o->db.Execute(QStringLiteral("DELETE FROM listmmbr WHERE ListID = ?"), {list});
        state.ResumeTiming();
    }
}
// Argument 0 runs on SQLite and 1 on PostgreSQL, as for the other benchmarks here.
BENCHMARK(BM_CopyEveryMemberInOneStatement)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication, MembershipOffice>(argc, argv);
}
