// Loading a project into the projects view: a project with 200 plan items
// (among them 20 phases), 50 related documents and 50 related contacts, in
// an office of 2,000 contacts, 5,000 other activities and 300 other
// projects with rows of their own. Only the visible tab is loaded; the
// measure runs from the Find to the painted view. Goal: under 150 ms with
// any of the three tabs visible, on both engines.
#include "BenchMain.h"
#include "OfficeData.h"
#include "activities/ui/Tasks.h"
#include "controls/UDFMaster.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "projects/ui/Projects.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;

namespace {

// A fixed day serves both as the centre of the seeded dates and as the view's own today, so the
// share of past and future plan items is the same whenever the benchmark runs.
const QDate Today(2026, 6, 15);
constexpr int PlanItems = 200;
constexpr int Phases = 20;
constexpr int RelatedRows = 50;
constexpr int OtherProjects = 300;

// Grants every right and full visibility, so that access rules take no rows away from the measured
// load. User 1 is also the id given to the database and to the user-field master.
class SeeingAll : public shell::RecordAccess {
public:
    int userId() const override { return 1; }
    bool hasRight(Right) const override { return true; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int id) const override { return QStringLiteral("User %1").arg(id); }
};

// One seeded office per engine. `project` is the measured project and `project + 1` the neighbour
// that the view shows between loads. Members are destroyed in reverse order, so `db` goes before
// the temporary folder that holds its file.
struct ProjectsOffice {
    QTemporaryDir dir;
    DBase db;
    Session session;
    int project = 0;
    bool ready = false;
    explicit ProjectsOffice(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        OfficeData data;
        data.addContacts(db, 2000);
        data.addActivities(db, 5000, Today);
        // The constant seed makes both engines draw the same sequence, so their plans have the
        // same days, types and contact offsets.
        QRandomGenerator rng(20261218);
        // Contacts are picked as this id plus 0 to 1999, which relies on the 2,000 seeded contacts
        // having consecutive ids.
        const int firstContact = db.scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toInt();
        DBase::Transaction tx(db);
        QList<QVariantList> files;
        // The bound is inclusive: number 0 is the measured project and 1 to 300 are the others,
        // 301 rows in all.
        for (int p = 0; p <= OtherProjects; ++p)
            files.append({1, QStringLiteral("PRJ-%1").arg(p, 5, 10, QLatin1Char('0')),
                          QStringLiteral("Project %1").arg(p), firstContact + int(rng.bounded(2000)),
                          QStringLiteral("Active")});
        db.bulkInsert(QStringLiteral("files"),
                      {QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
                       QStringLiteral("ownerid"), QStringLiteral("Status")},
                      files);
        // The first row inserted is taken to have the lowest id and the rest to follow without
        // gaps, because the child rows below are attached to `project + p`.
        const QVariant first = db.scalar(QStringLiteral("SELECT MIN(id) FROM files WHERE intype = 1"));
        project = first.toInt();
        QList<QVariantList> plan, docs, people;
        // Times of day are stored on this day, the customary zero date of date-time values, so a
        // start time of 9:00 is 1899-12-30 09:00.
        const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
        for (int p = 0; p <= OtherProjects; ++p) {
            const int id = project + p;
            // The other projects bring 300 * 5 = 1,500 plan items beside the measured 200, so that
            // a load has to pick its rows out of a larger table.
            const int items = p == 0 ? PlanItems : 5;
            const int related = p == 0 ? RelatedRows : 3;
            for (int i = 0; i < items; ++i) {
                const bool phase = p == 0 && i < Phases;
                // The draw of 0 to 119 less 30 gives 30 days before to 89 days after today: 16 May
                // to 12 September 2026.
                const QDate day = Today.addDays(int(rng.bounded(120)) - 30);
                // The 14 values follow the column order of the reminder insert below and must
                // change together with it. About half the items have a null start time, and the
                // status is 0, 50 or 100.
                plan.append({1 + int(rng.bounded(3)), 0, QStringLiteral("Step %1 of the plan").arg(i),
                             QDateTime(day, QTime(0, 0)),
                             rng.bounded(2) ? QVariant() : QVariant(QDateTime(zero.date(), QTime(9, 0))),
                             int(rng.bounded(9)), 1 + int(rng.bounded(5)), true, phase ? 1 : 0,
                             0, int(rng.bounded(3)) * 50, 60, id, 0});
            }
            for (int i = 0; i < related; ++i) {
                docs.append({id, QStringLiteral("/srv/docs/%1/file%2.pdf").arg(id).arg(i),
                             QStringLiteral("Document %1 of the project").arg(i)});
                people.append({id, firstContact + int(rng.bounded(2000)), int(rng.bounded(5)),
                               QStringLiteral("Related person %1").arg(i)});
            }
        }
        db.bulkInsert(QStringLiteral("reminder"),
                      {QStringLiteral("userid"), QStringLiteral("client_id"), QStringLiteral("theText"),
                       QStringLiteral("StartD"), QStringLiteral("StartT"), QStringLiteral("Type"),
                       QStringLiteral("Priority"), QStringLiteral("IsTask"), QStringLiteral("isphase"),
                       QStringLiteral("projpar"), QStringLiteral("status"), QStringLiteral("duration"),
                       QStringLiteral("accid"), QStringLiteral("listid")},
                      plan);
        db.bulkInsert(QStringLiteral("reldocs"), {QStringLiteral("accid"), QStringLiteral("attach"), QStringLiteral("thetext")},
                      docs);
        db.bulkInsert(QStringLiteral("relpple"),
                      {QStringLiteral("accid"), QStringLiteral("clientid"), QStringLiteral("relation"),
                       QStringLiteral("thetext")},
                      people);
        tx.commit();
        // PostgreSQL refuses VACUUM inside a transaction block, so this has to follow the commit.
        // ANALYZE gives the planner statistics on the rows just inserted.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
        for (int u = 0; u <= 20; ++u)
            session.VisibleUsers.append({QStringLiteral("User %1").arg(u), u, 0, false});
        db.setCurrentUserId(1);
    }
    ~ProjectsOffice() { OfficeData::dropOffice(db); }
};

/// The projects view as the program makes it, shown, with `tab` visible.
struct ShownView {
    ChangeStamps stamps;
    ChoiceCache choices;
    OptionsStore options;
    controls::UDFMaster master;
    shell::RecentLists recent;
    SeeingAll access;
    // Declared last and so destroyed first, while the services handed to it still exist. Likewise
    // `options` must stay above `master`, whose initialiser uses it.
    std::unique_ptr<projects::Projects> view;
    ShownView(ProjectsOffice& f, projects::ProjectTab tab)
        : stamps(f.db), choices(f.db), options(f.db), master(f.db, options, [] { return 1; })
    {
        projects::ProjectsServices services{{f.db, stamps, recent, access, f.session, choices, master}};
        // The callback keeps references to the office and to this object, so both must outlive the
        // view and a ShownView must not be moved.
        services.makePlan = [&f, this](QWidget* parent) {
            activities::TasksServices tasks{f.db, f.session, stamps};
            tasks.today = Today;
            tasks.options.showCompletedOfContact = true;
            return new activities::Tasks(std::move(tasks), parent);
        };
        services.today = [] { return Today; };
        view = std::make_unique<projects::Projects>(std::move(services));
        view->resize(1100, 700);
        view->show();
        view->tbLoad(0, {}, {});
        // The tab is shown once, as a user leaves the view on it.
        view->Find(f.project + 1, false, std::nullopt, false, 0);
        view->showTab(tab);
        // Handles the pending show and paint events here, before any timing starts.
        QApplication::processEvents();
    }
};

void BM_ProjectLoad(benchmark::State& state)
{
    ProjectsOffice* f = sharedOffice<ProjectsOffice>(state.range(0));
    if (!f)
        return state.SkipWithError("no PostgreSQL server (TAVRELL_TEST_PG)");
    const auto tab = projects::ProjectTab(state.range(1));
    // Built outside the loop, so creating the view and first showing the tab are not measured.
    ShownView shown(*f, tab);
    int rows = 0;
    for (auto _ : state) {
        // Another project between the measured loads, so that each one reads its rows anew.
        state.PauseTiming();
        // The events are drained while the clock is stopped, so that work left over from this
        // switch is not charged to the next load.
        shown.view->ProjectChange(f->project + 1);
        QApplication::processEvents();
        state.ResumeTiming();
        shown.view->Find(f->project, false, std::nullopt, false, 0);
        // Paints at once instead of waiting for a paint event; the call after it runs whatever the
        // load has queued, so both count in the measured time.
        shown.view->repaint();
        QApplication::processEvents();
        if (shown.view->ProjectID != f->project)
            state.SkipWithError("the project was not shown");
    }
    // Counts the rows of the tab under test, after the timing, to show how much was loaded.
    if (tab == projects::ProjectTab::Plan)
        rows = shown.view->Tasks1->NumItems();
    else if (tab == projects::ProjectTab::RelatedDocuments)
        rows = shown.view->RelDocs1->nNumFound();
    else
        rows = shown.view->RelPeople1->nNumFound();
    state.counters["rows"] = double(rows);
}
// Two engines by three tabs make six runs; the second argument is the tab's enum value, cast back
// in the benchmark.
BENCHMARK(BM_ProjectLoad)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"pg", "tab"})
    ->ArgsProduct({{0, 1}, {int(projects::ProjectTab::Plan), int(projects::ProjectTab::RelatedDocuments),
                            int(projects::ProjectTab::RelatedContacts)}});

} // namespace

// The view is a widget, which needs a full QApplication.
int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, ProjectsOffice>(argc, argv);
}
