// Report selection: "Select Report" opened on a group of 500 reports, from
// the group's read to the filled list with its defaults marked (goal: under
// 150 ms). Yardstick: the same 500 rows read and put into a bare tree widget.
#include "BenchMain.h"
#include "OfficeData.h"

#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "reports/model/ReportGroups.h"
#include "reports/window/ui/frmReportSelect.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Times opening the selection dialog on 500 stored reports against filling a bare two-column tree
// from the same rows. SelectOffice seeds the database in its constructor, and both benchmarks
// fetch it through sharedOffice before their loops, so seeding is not timed. Each benchmark runs
// once per engine, with the arguments 0 and 1, and skips when the office is null or not ready. The
// dialog, its ReportGroups and the tree are rebuilt on every pass, so their construction and
// destruction count in the time.
constexpr int Reports = 500;
constexpr int Me = 1;

struct SelectOffice {
    // Declared first and so destroyed last: db is gone before the directory is removed.
    QTemporaryDir dir;
    DBase db;
    Session session;
    std::unique_ptr<OptionsStore> options;
    // Set only at the end of the constructor. An early return leaves it false; then both
    // benchmarks skip and the destructor drops nothing.
    bool ready = false;

    explicit SelectOffice(Engine engine)
    {
        if (!bench::OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("select.db"))))
            return;
        db.setCurrentUserId(Me);
        session.CurrentLogon = QStringLiteral("bench");
        session.VisibleUsers = {{QStringLiteral("Bench"), Me, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        // One transaction for all the inserts spares a commit per row. Numbers are padded to three
        // digits, so "Contact report 007" sorts before "Contact report 010" and text order equals
        // insertion order.
        DBase::Transaction tx(db);
        for (int i = 0; i < Reports; ++i)
            db.Execute(QStringLiteral("INSERT INTO reports (Name, Description, UserID, RptType, RptGroup, NumSections) "
                                      "VALUES (?, ?, 0, 1, 1, 0)"),
                       {QStringLiteral("Contact report %1").arg(i, 3, 10, QChar(u'0')),
                        QStringLiteral("Described %1").arg(i)});
        tx.commit();
        options = std::make_unique<OptionsStore>(db);
        options->LoadOptions(Me);
        options->SaveOption(1, QStringLiteral("Reports"), QStringLiteral("3,7,11"));
        ready = true;
    }
    ~SelectOffice()
    {
        if (ready && db.engine() == Engine::PostgreSQL)
            bench::OfficeData::dropOffice(db);
    }
};

void BM_OpenReportSelection500(benchmark::State& state)
{
    SelectOffice* office = bench::sharedOffice<SelectOffice>(state.range(0));
    if (!office || !office->ready) {
        state.SkipWithError("no office on this engine");
        return;
    }
    int listed = 0;
    for (auto _ : state) {
        ReportGroups groups(office->db, office->session, *office->options);
        ReportSelectServices services;
        services.groups = &groups;
        services.options = office->options.get();
        services.session = &office->session;
        services.db = &office->db;
        frmReportSelect dialog(services);
        dialog.setReportGroup(ReportGroupKind::Contact);
        listed = dialog.lstReports[0]->topLevelItemCount();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["reports"] = listed;
}
BENCHMARK(BM_OpenReportSelection500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Yardstick_BareTree500(benchmark::State& state)
{
    SelectOffice* office = bench::sharedOffice<SelectOffice>(state.range(0));
    if (!office || !office->ready) {
        state.SkipWithError("no office on this engine");
        return;
    }
    for (auto _ : state) {
        QTreeWidget tree;
        tree.setColumnCount(2);
        auto rows = office->db.OpenRecordset(
            QStringLiteral("SELECT id, Name, Description FROM reports WHERE RptGroup = 1 ORDER BY Name"));
        // The items are made without a parent and handed over in one call, so the tree takes a
        // single insertion of all rows and owns them from then on.
        QList<QTreeWidgetItem*> items;
        for (; !rows->eof(); rows->MoveNext())
            items << new QTreeWidgetItem(QStringList{rows->Cols(QStringLiteral("Name")).toString(),
                                                     rows->Cols(QStringLiteral("Description")).toString()});
        tree.addTopLevelItems(items);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_Yardstick_BareTree500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A QApplication, since both benchmarks create widgets.
    return tavrell::bench::runBenchmarks<QApplication, SelectOffice>(argc, argv);
}
