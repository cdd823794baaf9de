// One keystroke in the Find dialog, from the key to the painted list: the
// begins-with search the dialog runs one pause after the user stops typing,
// over 100,000 contacts with a million history rows, for a user who sees
// five of the office's twenty employees, then the list cleared, filled in
// one insertion and painted; under 20 ms on both engines. The yardstick
// fills the list a row at a time, as the dialog did.
// Find Billing Account with the filter "With WIP" (accounts whose pending
// charges sum above zero) over 20,000 billing accounts, two thirds with
// eight charges each (half of them billed): loading all and a prefix of the
// account number. Yardstick in the same run: the same searches filtered by
// "Accounts Receivable", a column of the account itself.
#include "BenchMain.h"
#include "OfficeData.h"
#include "foundation/Currency.h"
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

// An office of its own for each of Find's fixtures, dropped again with the
// fixture; `ready` is false where the engine is not there.
struct FindOffice {
    QTemporaryDir dir;
    DBase db;
    Session session;
    shell::SessionRecordAccess access{session};
    bool ready = false;
    FindOffice(Engine engine, const QString& fileName)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(fileName));
    }
    ~FindOffice()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
    FindOffice(const FindOffice&) = delete;
    FindOffice& operator=(const FindOffice&) = delete;
};

struct FindFixture : FindOffice {
    explicit FindFixture(Engine engine)
        : FindOffice(engine, QStringLiteral("find.db"))
    {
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

constexpr int BillingAccounts = 20000;

struct BillingFindFixture : FindOffice {
    explicit BillingFindFixture(Engine engine)
        : FindOffice(engine, QStringLiteral("findbilling.db"))
    {
        if (!ready)
            return;
        const QList<int> accounts = OfficeData().addBillingAccounts(
            db, BillingAccounts, {QStringLiteral("balance")},
            [](int i) { return QVariantList{QVariant::fromValue(Currency::fromUnits(i % 2 ? 150 : 0))}; });
        DBase::Transaction tx(db);
        QList<QVariantList> charges;
        for (int a = 0; a < accounts.size(); ++a) {
            if (a % 3 == 2)
                continue;
            for (int c = 0; c < 8; ++c)
                charges.append({accounts[a], c % 2 ? 0 : 1, QDate(2026, 1, 1).addDays((a + c) % 300).startOfDay(),
                                QVariant::fromValue(Currency::fromUnits(40 + (a + c) % 200))});
        }
        db.bulkInsert(QStringLiteral("charges"),
                      {QStringLiteral("accid"), QStringLiteral("iid"), QStringLiteral("date"), QStringLiteral("total")},
                      charges);
        tx.commit();
        if (db.engine() == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        for (int id = 1; id <= 20; ++id)
            session.VisibleUsers.append(VisibleUser{QStringLiteral("User %1").arg(id), id, 0, false});
    }
};

const char* const TypedAccount[] = {"", "BA-001"};

// range(0): the filter (1 Accounts Receivable, 2 With WIP), range(1) what
// was typed, range(2) the engine.
void BM_FindBillingAccountsFiltered(benchmark::State& state)
{
    BillingFindFixture* f = sharedOffice<BillingFindFixture>(state.range(2));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const QString text = QString::fromLatin1(TypedAccount[state.range(1)]);
    const int filter = int(state.range(0));
    const QString filterText = shell::FindSearch::billingFilters().value(filter - 1);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = shell::FindSearch::search(f->db, f->access, RecordKind::BillingAccount, 0, filter, filterText, text).size();
    state.counters["rows"] = double(rows);
    state.SetLabel(QStringLiteral("%1 %2 [%3]")
                       .arg(QString::fromLatin1(OfficeData::engineName(state.range(2) == 0 ? Engine::SQLite : Engine::PostgreSQL)),
                            filterText, text)
                       .toStdString());
}

BENCHMARK(BM_FindBillingAccountsFiltered)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"filter", "typed", "pg"})
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}});

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, FindFixture, BillingFindFixture>(argc, argv);
}
