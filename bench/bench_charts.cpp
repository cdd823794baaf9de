// Charts: an on-the-fly graph of 500 points, the trades of one account of the
// seeded office (product symbol against unit price), drawn by the chart
// wrapper and rendered to an image as the graph tab shows it (goal: under
// 100 ms). Yardstick: the same 500 values put straight into a bare Qt Charts
// bar series and rendered, the least any chart of them costs.
#include "BenchMain.h"
#include "OfficeData.h"

#include "catalog/RptContainer.h"
#include "foundation/RecSet.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QTemporaryDir>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Times a chart drawn from a report's result table, once through TSChart and ChartControl and once
// with Qt Charts classes alone. ChartOffice fills one RptContainer from a query on the seeded
// trades. Both benchmarks use that container, so its row cursor is shared state and has to stand
// on the first row before a read. Both draw at 900 by 600, which keeps the rendering work
// comparable.
constexpr int Points = 500;

struct ChartOffice {
    QTemporaryDir dir;
    DBase db;
    catalog::RptContainer data;
    bool ready = false;

    explicit ChartOffice(Engine engine)
    {
        if (!bench::OfficeData::createOffice(db, engine, dir.filePath(QStringLiteral("charts.db"))))
            return;
        const bench::OfficeData office;
        const QList<int> products = office.addProducts(db, 80);
        const int account = office.addAccountTransactions(db, products, Points);
        // The benchmarks ask for these names later: DataField and LabelField have to match columns
        // added here.
        for (const char* column : {"accounts.id", "products.symbol", "trans.unitprice"})
            data.AddField(QString::fromLatin1(column));
        // The trade's id breaks ties between trades of one date, so the points come in the same
        // order in every run.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT t.acc_id, p.symbol, t.unitprice FROM trans t "
                                                  "JOIN products p ON p.id = t.prod_id WHERE t.acc_id = ? "
                                                  "ORDER BY t.transdate, t.id"),
                                   {account});
        for (; !rs->eof(); rs->MoveNext()) {
            data.AddNew();
            data.setCols(QStringLiteral("accounts.id"), rs->Cols(QStringLiteral("acc_id")));
            data.setCols(QStringLiteral("products.symbol"), rs->Cols(QStringLiteral("symbol")));
            data.setCols(QStringLiteral("trans.unitprice"), rs->Cols(QStringLiteral("unitprice")));
        }
        data.MoveFirst();
        // A short or failed read leaves ready false, so a smaller chart is not taken for one of
        // 500 points.
        ready = data.RecordCount() == Points;
    }
    ~ChartOffice()
    {
        // A PostgreSQL office lives on the server and must be dropped; the other engine's is a
        // file that goes with the temporary directory.
        if (ready && db.engine() == Engine::PostgreSQL)
            bench::OfficeData::dropOffice(db);
    }
};

void BM_OnTheFlyGraph500(benchmark::State& state)
{
    ChartOffice* office = bench::sharedOffice<ChartOffice>(state.range(0));
    if (!office) {
        state.SkipWithError("no office on this engine");
        return;
    }
    // Set up outside the loop, so a pass times the drawing and the image only. The control is
    // declared before the chart that points to it and so outlives it.
    ChartControl control;
    control.resize(900, 600);
    TSChart chart;
    chart.setChart(&control);
    chart.ReportData = &office->data;
    chart.ReportGroup = ReportGroupKind::Portfolio;
    chart.ReportSubType = ReportKind(3);
    chart.DataField = QStringLiteral("trans.unitprice");
    chart.LabelField = QStringLiteral("products.symbol");
    chart.ShowTitles = true;
    chart.TopTitle = QStringLiteral("Unit Price");
    for (auto _ : state) {
        if (!chart.ShowChart(true))
            state.SkipWithError("the graph was not drawn");
        const QImage image = control.image();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Taken from what was drawn, not from the constant, so lost points would show in the result.
    state.counters["points"] = double(chart.drawnValues().pointCount());
}
BENCHMARK(BM_OnTheFlyGraph500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Yardstick_BareBarSeries500(benchmark::State& state)
{
    ChartOffice* office = bench::sharedOffice<ChartOffice>(state.range(0));
    if (!office) {
        state.SkipWithError("no office on this engine");
        return;
    }
    QChartView view;
    view.resize(900, 600);
    for (auto _ : state) {
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        auto* set = new QBarSet(QString());
        QStringList categories;
        // The pass before left the cursor at the end; without this step every later pass would
        // draw an empty set.
        office->data.MoveFirst();
        for (int i = 0; !office->data.eof(); office->data.MoveNext(), ++i) {
            set->append(office->data.Cols(QStringLiteral("trans.unitprice")).toDouble());
            // QBarCategoryAxis does not accept a category twice, and 500 trades of 80 products
            // repeat their symbols, so the running number serves as the label.
            categories << QString::number(i);
        }
        auto* series = new QBarSeries;
        series->append(set);
        chart->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        // An axis must belong to the chart before a series can be attached to it.
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = new QValueAxis;
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        // setChart leaves the previous chart to the caller, who must delete it or each pass would
        // leak one. The new chart belongs to the view and owns its series and axes. In the first
        // pass old is the empty chart the view made for itself.
        QChart* old = view.chart();
        view.setChart(chart);
        delete old;
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.render(&painter);
        // Painting has to be finished before the image's bits are read.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Yardstick_BareBarSeries500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tavrell::bench::runBenchmarks<QApplication, ChartOffice>(argc, argv);
}
