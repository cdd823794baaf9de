// One keystroke in the Find dialog: the begins-with search the dialog runs
// one pause after the user stops typing, over 100,000 contacts, for a user
// who sees five of the office's twenty employees. The same search again
// with a million history rows in the database must cost no more.
#include "OfficeData.h"
#include "foundation/Session.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

constexpr int Contacts = 100000;
constexpr int HistoryRows = 1000000;

struct FindFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    SessionRecordAccess access{session};
    explicit FindFixture(bool withHistory)
    {
        OfficeData::createOffice(db, dir.filePath(QStringLiteral("find.db")));
        OfficeData data;
        data.addContacts(db, Contacts);
        if (withHistory)
            data.addHistory(db, HistoryRows);
        for (int id : {3, 7, 11, 15, 19})
            session.VisibleUsers.append(VisibleUser{QStringLiteral("User %1").arg(id), id, 0, false});
    }
};

FindFixture& fixture(bool withHistory)
{
    static FindFixture plain(false);
    if (!withHistory)
        return plain;
    static FindFixture history(true);
    return history;
}

// The last is the empty box of "Load All Records in Find Windows".
const char* const Typed[] = {"S", "Smi", "O'N", "Sm*th", ""};

void runSearch(benchmark::State& state, bool withHistory)
{
    FindFixture& f = fixture(withHistory);
    const QString text = QString::fromLatin1(Typed[state.range(1)]);
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<FoundRow> found = FindSearch::search(f.db, f.access, RecordKind::Contact, int(state.range(0)), 0, {}, text);
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(QStringLiteral("by %1, [%2]").arg(state.range(0)).arg(text).toStdString());
}

void BM_FindContactKeystroke(benchmark::State& state)
{
    runSearch(state, false);
}

void BM_FindContactKeystrokeWithHistory(benchmark::State& state)
{
    runSearch(state, true);
}

void keystrokes(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond);
    for (int typed = 0; typed < 5; ++typed)
        b->Args({0, typed});
    b->Args({1, 0});  // full name, one letter
    b->Args({2, 0});  // company, one letter
}

BENCHMARK(BM_FindContactKeystroke)->Apply(keystrokes);
BENCHMARK(BM_FindContactKeystrokeWithHistory)->Apply(keystrokes);

} // namespace

BENCHMARK_MAIN();
