// The contact view in an office of 100,000 contacts and 1,000,000 history
// rows: from a pick in the Find dialog to the view showing the contact with
// its history tab (5,000 rows of its own) should take under 150 ms on both
// engines. The snapshot presentation of a busy contact (5,000 history rows,
// 500 commitments, 50 related files) with every window filled should take
// under 300 ms. List mode over a list of 50,000 contacts: loading the list
// until its first member is shown should take under 1 s, a step to the next
// member under 100 ms. Yardstick in the same run: reading the contact's row
// alone.
#include "BenchMain.h"
#include "OfficeData.h"
#include "activities/ui/ContactTasks.h"
#include "contacts/ContactStore.h"
#include "contacts/ui/Contacts.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/genGrid.h"

#include <QTreeWidget>
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::contacts;

namespace {

// Times the contact view as a user meets it: picking a busy contact in two presentations, loading
// a list and stepping through it, with a plain row read for scale. ContactsFixture seeds one
// office per engine with a busy contact and a long list. Each view benchmark installs
// benchAccess() as the global record access, builds a Contacts view on its services, drives it in
// the loop and clears the global again at the end. The loops check what the view shows and report
// an error instead of a time when it is not the expected record.
constexpr int ContactCount = 100000;
// Includes the busy contact's own rows: the fixture asks for 995,000 general ones and adds
// OwnHistory itself.
constexpr int OfficeHistory = 1000000;
constexpr int OwnHistory = 5000;
constexpr int OwnCommitments = 500;
constexpr int OwnFiles = 30;
constexpr int RelatedFiles = 20;
constexpr int ListMembers = 50000;

/// An adviser who sees the contacts of all twenty employees one by one (no
/// right to see everyone), so that every read carries the owner condition.
class BenchAccess : public shell::RecordAccess {
public:
    // The fixture writes the busy contact's history and commitments, and the list, under this same
    // user id.
    int userId() const override { return 1; }
    /// The contact rights, the three kinds of files and the planner.
    bool hasRight(Right right) const override
    {
        // Two closed ranges of right numbers count as granted: 4 and 10 pass, 5 and 22 do not.
        const int index = rightIndex(right);
        return (index >= 10 && index <= 21) || (index >= 1 && index <= 4);
    }
    Visibility visibility() const override
    {
        QList<int> owners;
        for (int i = 1; i <= 20; ++i)
            owners << i;
        return Visibility::owners(owners);
    }
    QString employeeName(int id) const override { return QStringLiteral("Employee %1").arg(id); }
};

// contact and list are the keys the benchmarks work with; they stay 0 when the office could not be
// created. db is declared after dir and so is destroyed before the temporary directory is removed.
struct ContactsFixture {
    QTemporaryDir dir;
    DBase db;
    int contact = 0;
    int list = 0;
    bool ready = false;
    explicit ContactsFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData data;
        data.addContacts(db, ContactCount);
        data.addHistory(db, OfficeHistory - OwnHistory);
        // Takes a contact from the middle of the table, counting on consecutive ids from the
        // smallest one.
        contact = db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toInt() + ContactCount / 2;
        const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
        QList<QVariantList> rows;
        for (int i = 0; i < OwnHistory; ++i) {
            // Seven hours between notes spread the 5,000 rows over about four years, from January
            // 2020 to late December 2023, so the history has a realistic range of dates and times
            // of day.
            const QDateTime when = start.addSecs(qint64(i) * 3600 * 7);
            rows.append({contact, QStringLiteral("Own note %1").arg(i), 1, when, when, 1});
        }
        // One transaction holds all the inserts below, so the contact's rows, files and list are
        // committed together.
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("history"),
                      {QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("Type"),
                       QStringLiteral("theDay"), QStringLiteral("theTime"), QStringLiteral("userid")},
                      rows);
        QList<QVariantList> commitments;
        for (int i = 0; i < OwnCommitments; ++i)
            commitments.append({contact, QStringLiteral("Call back %1").arg(i), 1, 3, start.addDays(i % 200), 0, 1});
        db.bulkInsert(QStringLiteral("reminder"),
                      {QStringLiteral("client_id"), QStringLiteral("theText"), QStringLiteral("Type"),
                       QStringLiteral("Priority"), QStringLiteral("StartD"), QStringLiteral("status"),
                       QStringLiteral("userid")},
                      commitments);
        QList<QVariantList> files;
        // Types 1, 2 and 3 take turns. The first 30 files belong to the busy contact, the last 20
        // to the contact after it; the insert into relpple below then ties those 20 to the busy
        // contact, which gives it 50 files in all.
        for (int i = 0; i < OwnFiles + RelatedFiles; ++i)
            files.append({1 + i % 3, QStringLiteral("F-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("File %1").arg(i),
                          i < OwnFiles ? contact : contact + 1});
        db.bulkInsert(QStringLiteral("files"),
                      {QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"), QStringLiteral("ownerid")},
                      files);
        // The first parameter is the contact being linked, the second the owner whose files are
        // linked; swapped, the contact would be related to its own files.
        db.Execute(QStringLiteral("INSERT INTO relpple (clientid, accid, relation) SELECT ?, id, 1 FROM files WHERE ownerid = ?"),
                   {contact, contact + 1});
        list = int(db.insertReturningKey(QStringLiteral("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, 1)"),
                                         {QStringLiteral("Year-end calls")}));
        // With consecutive ids this takes the first 50,000 contacts. The bound is exclusive and
        // equals the busy contact's id, so that contact is not a member and its large history does
        // not weigh on the list-mode times.
        db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, id, 0 FROM clients WHERE id < ?"),
                   {list, db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toInt() + ListMembers});
        tx.commit();
        // Comes after the commit, since PostgreSQL does not allow VACUUM within a transaction
        // block.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~ContactsFixture() { OfficeData::dropOffice(db); }
};

ContactsFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<ContactsFixture>(state.range(0));
}

// A static object, because setRecordAccess is given its address and the same access serves every
// benchmark here.
BenchAccess& benchAccess()
{
    static BenchAccess access;
    return access;
}

void BM_PickToContactWithHistory(benchmark::State& state)
{
    ContactsFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ContactsFixture& f = *fx;
    shell::setRecordAccess(&benchAccess());
    // The lookup scope is global too. It names the same twenty employees as benchAccess(), and
    // both globals are cleared at the end so that the next benchmark does not inherit them.
    controls::setLookupScopeSource([] {
        controls::LookupScope scope;
        for (int i = 1; i <= 20; ++i)
            scope.visibleUsers.append({QStringLiteral("Employee %1").arg(i), i, 0});
        scope.visibility = benchAccess().visibility();
        return scope;
    });
    ChangeStamps stamps(f.db);
    shell::RecentLists recent;
    Session session;
    OptionsStore options(f.db);
    controls::UDFMaster master(f.db, options, [] { return 1; });
    ChoiceCache choices(f.db);
    ContactsServices services{{f.db, stamps, recent, benchAccess(), session, choices, master}, {}};
    const int id = f.contact;
    // Answers in place of the Find dialog with the busy contact, so the loop never waits for a
    // user. It must be set before services is moved into the view.
    services.pickContact = [id](int& picked, bool, QWidget*) {
        picked = id;
        return 1;
    };
    // Declared after the stores and services it works with, so it is destroyed before them.
    Contacts view(std::move(services));
    view.resize(1000, 700);
    view.show();
    view.setCurrentPanel(Contacts::HistoryPanel);
    for (auto _ : state) {
        view.FindContact(0, false, true, false);
        // The history count is a lower bound, not an exact match, since the general history may
        // have given this contact further rows.
        if (view.client().ID != id || !view.ContactHistory1 || view.ContactHistory1->nNumFound() < OwnHistory)
            state.SkipWithError("the contact or its history was not shown");
    }
    controls::setLookupScopeSource(nullptr);
    shell::setRecordAccess(nullptr);
}
BENCHMARK(BM_PickToContactWithHistory)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_SnapshotOfABusyContact(benchmark::State& state)
{
    ContactsFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    ContactsFixture& f = *fx;
    shell::setRecordAccess(&benchAccess());
    ChangeStamps stamps(f.db);
    shell::RecentLists recent;
    Session session;
    // Employee 1 is the user under whom the fixture stored the commitments.
    session.VisibleUsers.append({QStringLiteral("Employee 1"), 1, 0, false});
    OptionsStore options(f.db);
    controls::UDFMaster master(f.db, options, [] { return 1; });
    ChoiceCache choices(f.db);
    ContactsServices services{{f.db, stamps, recent, benchAccess(), session, choices, master}, {}};
    const int id = f.contact;
    services.pickContact = [id](int& picked, bool, QWidget*) {
        picked = id;
        return 1;
    };
    // Captures by reference, so the fixture, session and stamps must live as long as the view that
    // may call this.
    services.makeCommitments = [&](QWidget* parent) {
        activities::TasksServices tasks{f.db, session, stamps};
        return activities::makeContactTasks(std::move(tasks), parent);
    };
    Contacts view(std::move(services));
    view.resize(1200, 800);
    view.show();
    view.tbLoad(0, {}, {});  // no kept choice: the snapshot presentation
    for (auto _ : state) {
        view.FindContact(0, false, true, false);
        // Beyond contact and history this asks for at least 50 entries in the file list, 30 owned
        // and 20 related, so a snapshot with its file window unfilled does not count.
        if (!view.isSnapShot() || view.client().ID != id || !view.ContactHistory1
            || view.ContactHistory1->nNumFound() < OwnHistory
            || view.lstFiles->topLevelItemCount() < OwnFiles + RelatedFiles)
            state.SkipWithError("the snapshot of the contact was not shown");
    }
    shell::setRecordAccess(nullptr);
}
BENCHMARK(BM_SnapshotOfABusyContact)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// A contact view in the folder presentation on the history tab, as the list-mode benchmarks use it.
struct ListModeView {
    ChangeStamps stamps;
    shell::RecentLists recent;
    Session session;
    OptionsStore options;
    controls::UDFMaster master;
    ChoiceCache choices;
    std::unique_ptr<Contacts> view;
    // Members are initialised in the order of their declaration, so options exists before master
    // takes it. view comes last and is therefore destroyed first, while the services it was given
    // are still there.
    explicit ListModeView(ContactsFixture& f)
        : stamps(f.db), options(f.db), master(f.db, options, [] { return 1; }), choices(f.db)
    {
        view = std::make_unique<Contacts>(ContactsServices{{f.db, stamps, recent, benchAccess(), session, choices, master}, {}});
        view->resize(1000, 700);
        view->show();
        view->setCurrentPanel(Contacts::HistoryPanel);
    }
};

void BM_ListModeFirstMember(benchmark::State& state)
{
    ContactsFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    shell::setRecordAccess(&benchAccess());
    ListModeView v(*fx);
    for (auto _ : state) {
        v.view->LoadList(fx->list, 0, 0, QStringLiteral("Year-end calls"), 0);
        // Accepts a list from 45,000 entries up, nine tenths of its members, and requires that
        // some contact is shown.
        if (!v.view->commands()->isListMode() || v.view->commands()->history().count() < ListMembers * 9 / 10
            || v.view->client().ID == 0)
            state.SkipWithError("the list was not loaded");
        // Leaving list mode is not part of the measured load. No event loop runs between passes,
        // so objects given to deleteLater would pile up; sending the deferred deletes by hand
        // frees them before the clock goes on.
        state.PauseTiming();
        v.view->StopListMode();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    shell::setRecordAccess(nullptr);
}
BENCHMARK(BM_ListModeFirstMember)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_ListModeNextMember(benchmark::State& state)
{
    ContactsFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    shell::setRecordAccess(&benchAccess());
    ListModeView v(*fx);
    // The list is loaded once before the loop, so only the steps are timed; the position carries
    // over from one pass to the next.
    v.view->LoadList(fx->list, 0, 0, QStringLiteral("Year-end calls"), 0);
    for (auto _ : state) {
        recordview::RecordCommands& commands = *v.view->commands();
        // At the last member the walk goes back to the first with the clock stopped, so every
        // timed step is a move of one entry forward.
        if (!commands.history().canGoForward()) {
            state.PauseTiming();
            commands.goToEntry(0);
            state.ResumeTiming();
        }
        const qsizetype before = commands.history().position();
        commands.goToEntry(before + 1);
        // The position must have moved by exactly one, or the pass did not show the next member.
        if (commands.history().position() != before + 1)
            state.SkipWithError("the next member was not shown");
    }
    v.view->StopListMode();
    shell::setRecordAccess(nullptr);
}
BENCHMARK(BM_ListModeNextMember)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the contact's row alone, as the view reads it.
void BM_YardstickLoadContactRow(benchmark::State& state)
{
    ContactsFixture* fx = fixture(state);
    if (!fx)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    for (auto _ : state) {
        // The visibility is passed in directly, so this read carries the same owner condition as
        // the view's without the global record access being set.
        auto loaded = LoadContact(fx->db, fx->contact, benchAccess().visibility());
        if (!loaded)
            state.SkipWithError("the contact was not read");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_YardstickLoadContactRow)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, ContactsFixture>(argc, argv);
}
