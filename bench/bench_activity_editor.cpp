// Opening the activity editor on an item of a project plan with 500 phases:
// the editor reads the plan's phases once for its pickers and should be on
// screen in under 150 ms on both engines. Yardstick in the same run: the
// editor opened on an activity without a plan.
#include "BenchMain.h"
#include "OfficeData.h"
#include "activities/ActivityEdit.h"
#include "activities/ui/frmReminder.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::bench;

namespace {

// Times the opening of a frmReminder on one of three records built in memory: an item under a
// phase of the plan, a phase itself and an activity with no project. EditorFixture seeds an office
// on one engine and prepares the records and the context the editor works in. openEditor then
// builds, loads and shows a new editor in each iteration and checks the length of its phase
// picker, so a short list cannot pass as a fast one.
constexpr int Phases = 500;
constexpr int PhasesPerGroup = 10; // every tenth phase is a top-level phase, the other nine under it
const QDate Today(2026, 6, 15);

struct EditorFixture {
    // Members are destroyed in reverse order, so the context and the stamps go before the
    // database, and the directory with bench.db goes last.
    QTemporaryDir dir;
    DBase db;
    Session session;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<ActivityContext> ctx;
    ReminderRec planItem;
    ReminderRec phase;
    ReminderRec plain;
    bool ready = false;

    explicit EditorFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData().addActivities(db, 5000, Today);
        const int project = int(db.insertReturningKey(
            QStringLiteral("INSERT INTO files (AccNum, OwnerID, Type) VALUES (?, 0, 0)"), {QStringLiteral("PLAN-500")}));
        QList<QVariantList> rows;
        // Read after the other activities are in, so the phases' ids run on from theirs. With the
        // ids known in advance, a row can name its parent before anything is inserted.
        const int firstId = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM reminder")).toInt() + 1;
        for (int i = 0; i < Phases; ++i) {
            // The remainder leads back to the first row of the group: for i = 257 it is 7, so the
            // parent is firstId + 250, whose own parent is 0.
            const int parent = i % PhasesPerGroup == 0 ? 0 : firstId + i - i % PhasesPerGroup;
            rows.append({firstId + i, 1, QStringLiteral("Phase %1").arg(i + 1), 1, project, 0, parent, 0,
                         QDateTime(Today.addDays(i), QTime(0, 0)), false, false});
        }
        db.bulkInsert(QStringLiteral("reminder"),
                      {QStringLiteral("id"), QStringLiteral("userid"), QStringLiteral("theText"),
                       QStringLiteral("isphase"), QStringLiteral("accid"), QStringLiteral("listid"),
                       QStringLiteral("projpar"), QStringLiteral("listpar"), QStringLiteral("StartD"),
                       QStringLiteral("IsRecurring"), QStringLiteral("RHasEnd")},
                      rows);
        // The phases were inserted with explicit ids, so the key generator must be moved past them
        // or a later generated id could collide.
        db.syncKeyGenerator(QStringLiteral("reminder"));
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE reminder"));

        session.VisibleUsers = {VisibleUser{QStringLiteral("Ann"), 1, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        // Code that asks currentSession() instead of the context must see the same users; the
        // rights are set in the fixture's session only.
        currentSession().VisibleUsers = session.VisibleUsers;
        stamps = std::make_unique<ChangeStamps>(db);
        ctx = std::make_unique<ActivityContext>(
            ActivityContext{.db = db, .session = session, .stamps = *stamps, .today = Today});

        plain.id = firstId - 1;
        plain.userid = 1;
        plain.StartD = Today;
        plain.StartT = QDateTime(QDate(1899, 12, 30), QTime(9, 0));
        plain.theText = QStringLiteral("Review the plan");
        plain.Type = 1;
        plain.Priority = 3;
        planItem = plain;
        planItem.accid = project;
        planItem.projpar = firstId + 257;
        phase = planItem;
        // Id and parent agree with the stored row for i = 258 (258 - 8 = 250), so this is a phase
        // of the very plan the editor lists.
        phase.id = firstId + 258;
        phase.isphase = 1;
        phase.projpar = firstId + 250;
    }
    ~EditorFixture()
    {
        if (ready)
            OfficeData::dropOffice(db);
    }
};

EditorFixture* fixture(const benchmark::State& state)
{
    return sharedOffice<EditorFixture>(state.range(0));
}

// The record is passed as a member pointer because the caller has no fixture yet; it is looked up
// here and may be null.
void openEditor(benchmark::State& state, const ReminderRec EditorFixture::*which, int expectedEntries)
{
    EditorFixture* f = fixture(state);
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const ReminderRec& rec = f->*which;
    for (auto _ : state) {
        auto editor = std::make_unique<frmReminder>(*f->ctx);
        editor->load(rec, rec.accid != 0 ? WhereFrom::Project : WhereFrom::Ordinary, false);
        editor->show();
        // show() leaves painting to the event loop, so the pending events are handled here to
        // bring the first display into the measured time.
        QApplication::processEvents();
        QComboBox* picker = rec.isphase ? editor->cmbPhase : editor->cmbProjectPhase;
        if (picker->count() != expectedEntries)
            state.SkipWithError("the phase picker is not full");
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_EditorOnPlanItem500Phases(benchmark::State& state)
{
    // The picker holds one entry more than there are phases.
    openEditor(state, &EditorFixture::planItem, Phases + 1);
}
BENCHMARK(BM_EditorOnPlanItem500Phases)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_EditorOnPhase500Phases(benchmark::State& state)
{
    openEditor(state, &EditorFixture::phase, Phases); // without the phase itself
}
BENCHMARK(BM_EditorOnPhase500Phases)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

// Yardstick: the same editor on an activity without a plan.
void BM_YardstickEditorWithoutPlan(benchmark::State& state)
{
    openEditor(state, &EditorFixture::plain, 0);
}
BENCHMARK(BM_YardstickEditorWithoutPlan)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, EditorFixture>(argc, argv);
}
