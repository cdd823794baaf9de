// Opening a report definition of 300 controls in the report designer: the
// design window made, the definition copied and its rows read, the bands
// laid out and the canvas drawn once. Felt each time a user presses Edit or
// Format; goal under 300 ms. Yardstick in the same run: the definition's
// rows read alone (`StartLoad` and `GetControl` of every control).
// Argument pg: 0 SQLite, 1 PostgreSQL (TAVRELL_TEST_PG).
//
// Editing that definition on the canvas: dragging one of its 300 controls
// across a section, each move of the pointer with the repaint it causes
// (goal under 16 ms a move, so the outline keeps up with the mouse); and
// aligning all 300 selected controls on the last one, with its one repaint
// (goal under 50 ms).
#include "BenchMain.h"
#include "OfficeData.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportGroups.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

constexpr int Controls = 300;
// Controls go to sections by index modulo 11, so 300 controls put 28 in each of the first three
// sections and 27 in each of the other eight.
constexpr int Sections = 11;
constexpr int BenchUser = 1;

// Holds one office with the saved 300-control definition, which the benchmarks open again by
// `reportId`. `dir` is declared before `db`, so the database object is destroyed before its
// directory is removed. `ready` turns true only when both the office and the definition were made.
struct DesignerFixture {
    QTemporaryDir dir;
    DBase db;
    Session session;
    std::unique_ptr<OptionsStore> options;
    qint32 reportId = 0;
    bool ready = false;

    explicit DesignerFixture(Engine engine)
    {
        ready = OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("bench.db")));
        if (!ready)
            return;
        db.setCurrentUserId(BenchUser);
        session.CurrentLogon = QStringLiteral("bench");
        session.VisibleUsers = {{QStringLiteral("Bench"), BenchUser, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        options = std::make_unique<OptionsStore>(db);
        options->LoadOptions(BenchUser);

        // The definition is put together in memory and written by the single `Save` at the end.
        // Its id is read only after that, since the benchmarks look the definition up by it.
        ReportDef def(db);
        def.setName(QStringLiteral("Three hundred controls"));
        def.setUserID(QString::number(BenchUser));
        def.setReportGroup(ReportGroupKind::Portfolio);
        def.setReportType(ReportKind{3});
        def.LeftMargin = def.RightMargin = 0.75;
        def.TopMargin = def.BottomMargin = 1;
        def.Orientation = 1;
        for (int i = 0; i < Sections; ++i) {
            int at = -1;
            def.AddSection({.Height = 720, .Data = QStringLiteral("Section %1").arg(i + 1), .BackColor = 0xFFFFFF}, at);
        }
        QList<ReportControl> controls;
        for (int i = 0; i < Controls; ++i) {
            ReportControl c;
            // In every ten controls this gives five labels, four data fields and one line: 150,
            // 120 and 30 in all. Index 0 is a label, and it is the control that the drag benchmark
            // picks up.
            c.ControlType = i % 10 == 9 ? ReportControlKind::Line : (i % 2 ? ReportControlKind::DataField : ReportControlKind::Label);
            c.Data = i % 2 ? QStringLiteral("clients.Surname") : QStringLiteral("Label %1").arg(i);
            c.DataDesc = i % 2 ? QStringLiteral("Last Name") : c.Data;
            c.ContainerIndex = i % Sections;
            // Tops run from 0 to 380 and lefts from 0 to 8,700. With a height of 240 the lowest
            // edge is at 620, inside the section's 720. Neighbours overlap on purpose of the
            // numbers alone: a width of 1,200 is four times the step of 300.
            c.RelTop = 20 * (i % 20);
            c.RelLeft = 300 * (i % 30);
            c.Width = 1200;
            c.Height = 240;
            c.FontName = QStringLiteral("Arial");
            c.FontSize = 9;
            controls << c;
        }
        // A failed save clears `ready` again, so the benchmarks are skipped just as they are when
        // the office could not be made.
        ready = def.Save(true, controls);
        reportId = def.id();
        // Gives the server's planner statistics on the new rows before anything is timed.
        // PostgreSQL refuses VACUUM inside a transaction block, so this has to come after the save
        // and outside any transaction.
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~DesignerFixture()
    {
        // The options store was made over `db`, so it goes before the office under it is dropped.
        options.reset();
        OfficeData::dropOffice(db);
    }
};

// Returns the office for the benchmark's argument, or null with the benchmark already marked as
// skipped. `SkipWithError` does not leave the calling function, so each caller has to test for
// null and return by itself.
DesignerFixture* designerFixture(benchmark::State& state)
{
    DesignerFixture* f = sharedOffice<DesignerFixture>(state.range(0));
    if (!f || !f->ready) {
        state.SkipWithError("no office (PostgreSQL needs TAVRELL_TEST_PG)");
        return nullptr;
    }
    return f;
}

// Window, copy, layout and drawing are made anew in each iteration, and the window's destruction
// at the end of the loop body is timed as well. Loading the report group happens once before the
// loop and is left out of the figure.
void BM_OpenDefinitionOf300ControlsInTheDesigner(benchmark::State& state)
{
    DesignerFixture* f = designerFixture(state);
    if (!f)
        return;
    ReportGroups groups(f->db, f->session, *f->options);
    const ReportDef& def = groups.LoadReportGroup(ReportGroupKind::Portfolio).ItemByID(f->reportId);
    int placed = 0;
    for (auto _ : state) {
        frmReportDesign window({.groups = &groups, .session = &f->session});
        if (!window.ReportDesign1->EditReport(def))
            return state.SkipWithError("the definition did not open");
        window.show();
        // `grab` renders the widget into a pixmap at once, so the drawing is measured without
        // waiting for the event loop to deliver a paint event.
        benchmark::DoNotOptimize(window.ReportDesign1->grab());
        placed = int(window.ReportDesign1->document().controls().size());
    }
    state.counters["controls"] = placed;
}
BENCHMARK(BM_OpenDefinitionOf300ControlsInTheDesigner)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

/// A design window of the 300-control definition, shown.
struct OpenDesign {
    // `window` is given a pointer to `groups`, so `groups` must be declared first: it is then
    // built before the window and destroyed after it.
    ReportGroups groups;
    frmReportDesign window;

    explicit OpenDesign(DesignerFixture& f)
        : groups(f.db, f.session, *f.options), window({.groups = &groups, .session = &f.session})
    {
        const ReportDef& def = groups.LoadReportGroup(ReportGroupKind::Portfolio).ItemByID(f.reportId);
        window.resize(1200, 900);
        window.ReportDesign1->EditReport(def);
        window.show();
        // Delivers the events of showing the window now, so that the first layout and paint do not
        // fall into a caller's timed loop.
        QApplication::processEvents();
    }
    ReportDesign& canvas() { return *window.ReportDesign1; }
};

/// Counts the paint events of a widget, so a figure shows the repaints were made.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Only looks on: adding the comparison counts 1 for a paint event and 0 for others, and
    // returning false passes the event on, so the watched widget still paints itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// `sendEvent` runs the handler before it returns and does not take ownership, so the event can
// live on the stack. `button` is the one that caused the event and `buttons` those held down after
// it: a move passes none and left, a release left and none.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void BM_DragOneOf300ControlsAcrossASection(benchmark::State& state)
{
    DesignerFixture* f = designerFixture(state);
    if (!f)
        return;
    OpenDesign open(*f);
    ReportDesign& canvas = open.canvas();
    ReportControlWidget* dragged = canvas.control(0);
    if (!dragged)
        return state.SkipWithError("no control");
    sendMouse(dragged, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    // The drag is not taken as started when the press returns. The loop keeps handling events
    // until the canvas reports it, and gives up after 2,000 ms so that the benchmark is skipped
    // instead of hanging.
    while (!canvas.isDragging() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!canvas.isDragging())
        return state.SkipWithError("the drag did not start");
    // Back and forth across the page header and the first group header.
    const qint32 top = canvas.bands().bands[1].top;
    const qint32 bottom = canvas.bands().bands[2].dragBarTop;
    // Watches the outline alone, so the counter tells whether each move really redrew it, whatever
    // other widgets painted.
    PaintCount painted(canvas.outline());
    int step = 0;
    for (auto _ : state) {
        // The pointer goes down in 40 steps and then jumps back to the top: step 10 is a quarter
        // of the way, step 40 at the top again. Across, it takes 60 steps from 200 to 7,280, so
        // the same position returns only after 120 moves.
        const double y = top + (step % 40) * (bottom - top) / 40.0;
        const double x = 200 + (step % 60) * 120.0;
        sendMouse(canvas.pageSurface(), QEvent::MouseMove, ReportDesign::surfacePixels(x, y), Qt::NoButton, Qt::LeftButton);
        // Handles the repaint inside the timed step. Without it, the updates of several moves
        // could be merged into one paint and the figure would be too low.
        QApplication::processEvents();
        ++step;
    }
    // Ends the drag before the window is destroyed, after the timed loop.
    sendMouse(canvas.pageSurface(), QEvent::MouseButtonRelease, ReportDesign::surfacePixels(600, top + 100), Qt::LeftButton,
              Qt::NoButton);
    state.counters["controls"] = int(canvas.document().controls().size());
    state.counters["outline_paints_per_move"] = step ? double(painted.paints) / step : 0;
}
BENCHMARK(BM_DragOneOf300ControlsAcrossASection)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0);

void BM_Align300SelectedControls(benchmark::State& state)
{
    DesignerFixture* f = designerFixture(state);
    if (!f)
        return;
    OpenDesign open(*f);
    ReportDesign& canvas = open.canvas();
    const int count = int(canvas.document().controls().size());
    PaintCount painted(canvas.pageSurface());
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every control back where its section puts it, all of them selected.
        canvas.LayoutSections();
        // The first control starts a new selection and the others are added in index order, which
        // makes the one with the highest index the last selected.
        canvas.SelectControl(canvas.control(0));
        for (int i = 1; i < count; ++i)
            canvas.AddToSelection(i, canvas.control(i));
        // Lets the repaints caused by the layout and the selecting happen while the clock is
        // stopped. `before` is read after them, so only the paints of the alignment are counted.
        QApplication::processEvents();
        state.ResumeTiming();
        const int before = painted.paints;
        canvas.tbAlignLeft();
        QApplication::processEvents();
        state.PauseTiming();
        runs += painted.paints - before;
        state.ResumeTiming();
    }
    state.counters["selected"] = int(canvas.selection().size());
    state.counters["surface_paints_per_align"] = state.iterations() ? double(runs) / double(state.iterations()) : 0;
}
BENCHMARK(BM_Align300SelectedControls)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0);

void BM_Yardstick_ReadTheDefinitionsRows(benchmark::State& state)
{
    DesignerFixture* f = designerFixture(state);
    if (!f)
        return;
    ReportGroups groups(f->db, f->session, *f->options);
    const ReportDef& def = groups.LoadReportGroup(ReportGroupKind::Portfolio).ItemByID(f->reportId);
    int read = 0;
    for (auto _ : state) {
        // Each iteration reads through a copy of its own, as the designer does, so making the copy
        // is part of the yardstick.
        std::unique_ptr<ReportDef> copy = def.EditCopy();
        const int count = copy->StartLoad();
        for (read = 0; read < count; ++read) {
            ReportControl c;
            // `GetControl` reads the current control and `NextControl` moves on, so the two must
            // stay in this order for the first control to be read.
            copy->GetControl(c);
            copy->NextControl();
        }
    }
    state.counters["controls"] = read;
}
BENCHMARK(BM_Yardstick_ReadTheDefinitionsRows)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, DesignerFixture>(argc, argv);
}
