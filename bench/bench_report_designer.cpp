// Opening a report definition of 300 controls in the report designer: the
// design window made, the definition copied and its rows read, the bands
// laid out and the canvas drawn once. Felt each time a user presses Edit or
// Format; goal under 300 ms. Yardstick in the same run: the definition's
// rows read alone (`StartLoad` and `GetControl` of every control).
// Argument pg: 0 SQLite, 1 PostgreSQL (TAVRELL_TEST_PG).
#include "BenchMain.h"
#include "OfficeData.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/designer/ui/ReportDesign.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportGroups.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrell;
using namespace tavrell::bench;
using namespace tavrell::reports;

namespace {

constexpr int Controls = 300;
constexpr int Sections = 11;
constexpr int BenchUser = 1;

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
            c.ControlType = i % 10 == 9 ? ReportControlKind::Line : (i % 2 ? ReportControlKind::DataField : ReportControlKind::Label);
            c.Data = i % 2 ? QStringLiteral("clients.Surname") : QStringLiteral("Label %1").arg(i);
            c.DataDesc = i % 2 ? QStringLiteral("Last Name") : c.Data;
            c.ContainerIndex = i % Sections;
            c.RelTop = 20 * (i % 20);
            c.RelLeft = 300 * (i % 30);
            c.Width = 1200;
            c.Height = 240;
            c.FontName = QStringLiteral("Arial");
            c.FontSize = 9;
            controls << c;
        }
        ready = def.Save(true, controls);
        reportId = def.id();
        if (engine == Engine::PostgreSQL)
            db.Execute(QStringLiteral("VACUUM ANALYZE"));
    }
    ~DesignerFixture()
    {
        options.reset();
        OfficeData::dropOffice(db);
    }
};

DesignerFixture* designerFixture(benchmark::State& state)
{
    DesignerFixture* f = sharedOffice<DesignerFixture>(state.range(0));
    if (!f || !f->ready) {
        state.SkipWithError("no office (PostgreSQL needs TAVRELL_TEST_PG)");
        return nullptr;
    }
    return f;
}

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
        benchmark::DoNotOptimize(window.ReportDesign1->grab());
        placed = int(window.ReportDesign1->document().controls().size());
    }
    state.counters["controls"] = placed;
}
BENCHMARK(BM_OpenDefinitionOf300ControlsInTheDesigner)->Unit(benchmark::kMillisecond)->ArgName("pg")->Arg(0)->Arg(1);

void BM_Yardstick_ReadTheDefinitionsRows(benchmark::State& state)
{
    DesignerFixture* f = designerFixture(state);
    if (!f)
        return;
    ReportGroups groups(f->db, f->session, *f->options);
    const ReportDef& def = groups.LoadReportGroup(ReportGroupKind::Portfolio).ItemByID(f->reportId);
    int read = 0;
    for (auto _ : state) {
        std::unique_ptr<ReportDef> copy = def.EditCopy();
        const int count = copy->StartLoad();
        for (read = 0; read < count; ++read) {
            ReportControl c;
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
