// One keystroke in the Find dialog, from the key to the painted list: the
// begins-with search the dialog runs one pause after the user stops typing,
// over 100,000 contacts with a million history rows, for a user who sees
// five of the office's twenty employees, then the list cleared, filled in
// one insertion and painted; under 20 ms on both engines. The yardstick
// fills the list a row at a time, as the dialog did.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/Session.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iterator>
#include <memory>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

constexpr int Contacts = 100000;
constexpr int HistoryRows = 1000000;

struct FindFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    shell::SessionRecordAccess access{session};
    bool ready = false;
    explicit FindFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("find.db")));
        if (!ready)
            return;
        OfficeData data;
        data.addContacts(db, Contacts);
        data.addHistory(db, HistoryRows);
        // Measured right after the office is generated: the bulk loads'
        // own analysis (DBase::bulkInsert) is all the planner has.
        for (int id : {3, 7, 11, 15, 19})
            session.VisibleUsers.append(VisibleUser{QStringLiteral("User %1").arg(id), id, 0, false});
    }
    ~FindFixture() { OfficeData::dropOffice(db); }
};

FindFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<FindFixture>(state.range(2));
}

// The empty box is "Load All Records in Find Windows"; a name beyond ASCII
// ("ør" of Ørsted) is compared case-folded on SQLite, a scan of the table.
const char* const Typed[] = {"S", "Smi", "O'N", "Sm*th", "", "\u00f8r"};

QListWidget& list()
{
    static QListWidget* l = [] {
        auto* w = new QListWidget;
        w->setUniformItemSizes(true);
        w->resize(400, 300);
        w->show();
        return w;
    }();
    return *l;
}

void runKeystroke(benchmark::State& state, bool rowByRow)
{
    FindFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString text = QString::fromUtf8(Typed[state.range(1)]);
    QListWidget& shown = list();
    shown.setUniformItemSizes(!rowByRow);
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<shell::FoundRow> found = shell::FindSearch::search(f->db, f->access, RecordKind::Contact, int(state.range(0)), 0, {}, text);
        shown.clear();
        if (rowByRow) {
            for (const shell::FoundRow& row : found)
                shown.addItem(row.line());
        } else {
            QStringList lines;
            lines.reserve(found.size());
            for (const shell::FoundRow& row : found)
                lines << row.line();
            shown.addItems(lines);
        }
        if (!found.isEmpty())
            shown.setCurrentRow(0);
        shown.repaint();
        rows = found.size();
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(QStringLiteral("%1 by %2, [%3]")
                       .arg(QString::fromLatin1(OfficeData::engineName(state.range(2) == 0 ? Engine::SQLite : Engine::PostgreSQL)))
                       .arg(state.range(0))
                       .arg(text)
                       .toStdString());
}

void BM_FindKeystrokeToPaintedList(benchmark::State& state)
{
    runKeystroke(state, false);
}

void BM_FindKeystrokeRowByRowFill(benchmark::State& state)
{
    runKeystroke(state, true);
}

void keystrokes(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->ArgNames({"by", "typed", "pg"});
    for (int pg = 0; pg < 2; ++pg) {
        for (int typed = 0; typed < int(std::size(Typed)); ++typed)
            b->Args({0, typed, pg});
        b->Args({1, 0, pg});  // full name, one letter
        b->Args({2, 0, pg});  // company, one letter
    }
}

BENCHMARK(BM_FindKeystrokeToPaintedList)->Apply(keystrokes);
BENCHMARK(BM_FindKeystrokeRowByRowFill)->Apply(keystrokes);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, FindFixture>(argc, argv);
}
