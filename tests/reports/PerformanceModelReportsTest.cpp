// The shipped performance and model reports run on the review account of
// the factory check: the default chart of each reads back the values the
// report printed.
#include "FactoryFixturePerformance.h"
#include "RecordingCharts.h"
#include "ReportRunFixture.h"
#include "analysis/ModelComparison.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/PortfolioCharts.h"
#include "reports/render/ReportGatherers.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"
#include "support/ScriptedMessages.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// The catalogue with the office's product types named, as the program's code list names them.
class NamedProductTypes : public ReportFieldSource {
public:
    explicit NamedProductTypes(const ReportFieldSource& inner) : m_inner(inner) {}
    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override
    {
        return m_inner.field(alias, name);
    }
    QList<ReportFieldColumn> reportFields() const override { return m_inner.reportFields(); }
    QString codeText(const QString& alias, const QString& name, const QVariant& code) const override
    {
        if (alias == QLatin1String("products") && name == QLatin1String("prod_cat_sectype")) {
            if (code.toInt() == int(trading::SecurityType::CommonStock))
                return QStringLiteral("Stock");
            if (code.toInt() == int(trading::SecurityType::MutualFund))
                return QStringLiteral("Mutual Fund");
        }
        return m_inner.codeText(alias, name, code);
    }
    QImage codeImage(const QString& alias, const QString& name, int position) const override
    {
        return m_inner.codeImage(alias, name, position);
    }
    QString description(const QString& alias, const QString& name) const override
    {
        return m_inner.description(alias, name);
    }

private:
    const ReportFieldSource& m_inner;
};

class PerformanceModelReportsTest : public test::ReportRunFixture {
protected:
    test::FactoryPerformance review;
    ReportGatherers gatherers;
    std::unique_ptr<NamedProductTypes> namedTypes;

    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The product types of the office, as in the factory check.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Mutual Fund', ?, ?)",
                     {int(trading::SecurityType::MutualFund), int(trading::SecurityType::MutualFund)});
        choices->LoadChoices(QStringLiteral("prodtypes"), true);
        review = test::addFactoryPerformance(db(), *choices);
        ASSERT_TRUE(review.historySaved);
        analysis::addModelGatherers(gatherers, {.userId = [] { return qint32(5); }, .choices = choices.get()});
        objectiveAnswer = review.objective;
        namedTypes = std::make_unique<NamedProductTypes>(*fields);
        writeFactoryReports(db(), factoryReportSet());
    }

    /// The series of the default chart of the shipped report `title` run over the review account in 2024.
    struct Drawn {
        QList<PortfolioValues> series;
        QStringList printed;          ///< the report's texts, page by page
        QList<QList<double>> bars;    ///< the bars of the graph tab's chart, a list per series
        QStringList barNames;
        QList<QHash<QString, QVariant>> rows;  ///< the result table, by column
        QList<ChartValues> placed;    ///< what the charts placed on the report drew, in drawing order
    };
    Drawn chartOf(const char* title)
    {
        Drawn drawn;
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = 6"),
                                      {QString::fromLatin1(title)})
                              .toInt();
        EXPECT_GT(id, 0) << title;
        auto def = std::make_unique<ReportDef>(db());
        def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
        definitions.clear();
        definitions.push_back(std::move(def));
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        s.fields = namedTypes.get();
        test::RecordingCharts charts;
        s.charts = &charts;
        ReportRun run(s);
        EXPECT_TRUE(run.Start(6, id, parameters({review.account}, QDate(2024, 1, 1), QDate(2024, 12, 31))));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        catalog::RptContainer& rc = *run.ReportData();
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            QHash<QString, QVariant> row;
            for (int c = 0; c < rc.FieldCount(); ++c)
                row.insert(rc.fields(c), rc.Cols(rc.fields(c)));
            drawn.rows << row;
        }
        rc.MoveFirst();
        drawn.placed = *charts.drawn;
        for (const ReportPage& page : paginator.pages())
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text)
                    drawn.printed << item.text;
        const std::optional<PortfolioChartSetup> setup = SetupPortfolioChart(definitions.back()->ReportType());
        EXPECT_TRUE(setup.has_value()) << title;
        const PortfolioChartInput input{.summaries = run.ARReport()->SummaryControls(), .data = run.ReportData().get(),
                                        .fields = &run.ARReport()->fieldSource()};
        PortfolioValues values;
        for (int s = 0; setup && s < setup->seriesCount; ++s) {
            const int n = GetPortfolioValues(input, definitions.back()->ReportType(), s, values);
            EXPECT_TRUE(values.error.isEmpty()) << title << ": " << values.error.toStdString();
            PortfolioValues one = values;
            one.values = values.values.mid(0, n);
            one.labels = values.labels.mid(0, n);
            drawn.series << one;
        }
        // As the report window's graph tab draws it.
        ChartControl control;
        control.resize(640, 420);
        TSChart graph;
        graph.setChart(&control);
        graph.ReportData = run.ReportData().get();
        graph.SummaryData = run.ARReport()->SummaryControls();
        graph.FieldSource = &run.ARReport()->fieldSource();
        graph.ReportGroup = ReportGroupKind::Portfolio;
        graph.ReportSubType = definitions.back()->ReportType();
        EXPECT_TRUE(graph.ShowPortfolioChart());
        for (QAbstractSeries* series : control.chart()->series())
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
                for (QBarSet* set : bars->barSets()) {
                    QList<double> values;
                    for (int i = 0; i < set->count(); ++i)
                        values << set->at(i);
                    drawn.bars << values;
                    drawn.barNames << set->label();
                }
        // With TAVRELL_CHART_SHOTS naming a folder, the drawn chart is saved there to be looked at.
        const QByteArray shots = qgetenv("TAVRELL_CHART_SHOTS");
        if (!shots.isEmpty())
            control.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QString::fromLatin1(title) + QStringLiteral(".png")));
        run.End();
        return drawn;
    }
};
TAVRELL_BOTH_ENGINES(PerformanceModelReportsTest);

/// The values rounded to `decimals`, as text.
QStringList rounded(const QList<double>& values, int decimals)
{
    QStringList texts;
    for (double v : values)
        texts << QString::number(v, 'f', decimals);
    return texts;
}

TEST_P(PerformanceModelReportsTest, TheMonthlyChartDrawsEachMonthsReturnAsPrinted)
{
    test::ScriptedMessages messages;
    const Drawn drawn = chartOf("Performance - Monthly IRR");
    ASSERT_EQ(drawn.series.size(), 1);
    const PortfolioValues& irr = drawn.series[0];
    ASSERT_EQ(irr.values.size(), 12);
    EXPECT_EQ(irr.labels.first(), QStringLiteral("1/31/2024"));
    EXPECT_EQ(irr.labels.last(), QStringLiteral("12/31/2024"));
    // Each month's period IRR as the report prints it (three decimals).
    for (const QString& value : rounded(irr.values, 3))
        EXPECT_TRUE(drawn.printed.contains(value)) << value.toStdString();
    // December: a loss of 650.00 over 80,908.06 (81,050.00 less the withdrawal of
    // 400.00 on the 20th weighted by the eleven days left).
    EXPECT_EQ(QString::number(irr.values.last(), 'f', 3), QStringLiteral("-0.803"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(PerformanceModelReportsTest, TheMonthlyChartSetsTheCumulativeReturnAgainstThePrimaryIndex)
{
    test::ScriptedMessages messages;
    const Drawn drawn = chartOf("Performance - Monthly IRR");
    ASSERT_EQ(drawn.placed.size(), 1);
    const ChartValues& chart = drawn.placed.front();
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].label, QStringLiteral("Cumulative TWR"));
    EXPECT_EQ(chart.series[1].label, QStringLiteral("Primary Index TWR"));
    ASSERT_EQ(drawn.rows.size(), 12);
    ASSERT_EQ(chart.labels.size(), 12);
    EXPECT_EQ(chart.labels.first(), QStringLiteral("1/31/2024"));
    EXPECT_EQ(chart.labels.last(), QStringLiteral("12/31/2024"));
    // Each month's point of both lines is the month's row (as the report's
    // exact numbers hold it, to eight decimals), as printed.
    for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(m);
        const QHash<QString, QVariant>& row = drawn.rows[m];
        ASSERT_EQ(chart.series[0].values.size(), 12);
        ASSERT_EQ(chart.series[1].values.size(), 12);
        EXPECT_NEAR(chart.series[0].values[m], row.value(QStringLiteral("perfmonthlyirr.cum_twr")).toDouble(), 1e-7);
        EXPECT_NEAR(chart.series[1].values[m], row.value(QStringLiteral("perfmonthlyirr.compindex_twr")).toDouble(), 1e-7);
        EXPECT_TRUE(drawn.printed.contains(QString::number(chart.series[0].values[m], 'f', 3)));
        EXPECT_TRUE(drawn.printed.contains(QString::number(chart.series[1].values[m], 'f', 3)));
    }
    // The year: the account linked to -0.971 %, the index to 10.000 %.
    EXPECT_EQ(QString::number(chart.series[0].values.last(), 'f', 3), QStringLiteral("-0.971"));
    EXPECT_EQ(QString::number(chart.series[1].values.last(), 'f', 3), QStringLiteral("10.000"));
}

TEST_P(PerformanceModelReportsTest, AnEntryNothingOfValueFallsToNeedsItsWholeTarget)
{
    test::ScriptedMessages messages;
    // No product type has a target, so "Unspecified" is 100 %; only the cash
    // line, worth nothing, falls to it: all of the 80,000.00 is still to be bought.
    const Drawn drawn = chartOf("Model by Product Type");
    int unspecified = 0;
    for (const QHash<QString, QVariant>& row : drawn.rows) {
        if (row.value(QStringLiteral("model.target")).toDouble() != 100)
            continue;
        ++unspecified;
        EXPECT_EQ(row.value(QStringLiteral("model.cash_needed")).value<Currency>(), *Currency::parse(QStringLiteral("80000")));
    }
    EXPECT_GT(unspecified, 0);
    EXPECT_TRUE(drawn.printed.contains(QStringLiteral("$80,000.00")));
}

TEST_P(PerformanceModelReportsTest, TheSummaryChartsDrawTheReturnAndTheIndexes)
{
    struct Case {
        const char* title;
        QStringList values;  ///< twr, index 1 to 4, two decimals
    };
    // Net of fees the 200.00 of fees lower the return below the gross one.
    const Case cases[] = {
        {"Performance - Net of Fees", {"-1.21", "10.00", "0.00", "0.00", "0.00"}},
        {"Performance - Gross of Fees", {"-0.97", "10.00", "0.00", "0.00", "0.00"}},
        {"Performance by Asset Class - Net of Fees", {"-1.21", "10.00", "0.00", "0.00", "0.00"}},
        {"Performance by Asset Class - Gross of Fees", {"-0.97", "10.00", "0.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test::ScriptedMessages messages;
        const Drawn drawn = chartOf(c.title);
        ASSERT_EQ(drawn.series.size(), 1);
        EXPECT_EQ(rounded(drawn.series[0].values, 2), c.values);
        EXPECT_TRUE(drawn.series[0].labels.value(0).endsWith(QStringLiteral("Time Weighted Return")));
        EXPECT_EQ(drawn.series[0].labels.value(1), QStringLiteral("Comparative Index 1 TWR"));
        EXPECT_TRUE(drawn.printed.contains(QString::number(drawn.series[0].values[0], 'f', 3)));
    }
}

TEST_P(PerformanceModelReportsTest, TheModelChartsSetTheShareHeldAgainstTheTarget)
{
    struct Case {
        const char* title;
        QStringList held;     ///< percent of the total, per entry in print order
        QStringList targets;
    };
    const Case cases[] = {
        {"Model by Asset Class", {"0.00", "37.50", "62.50", "0.00"}, {"25.00", "25.00", "50.00", "0.00"}},
        {"Model by Product Type", {"37.50", "62.50", "0.00"}, {"0.00", "0.00", "100.00"}},
        {"Model by Security", {"0.00", "37.50", "62.50", "0.00"}, {"90.00", "10.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test::ScriptedMessages messages;
        const Drawn drawn = chartOf(c.title);
        ASSERT_EQ(drawn.series.size(), 2);
        EXPECT_EQ(drawn.series[0].seriesLabel, QStringLiteral("Percent of Assets"));
        EXPECT_EQ(rounded(drawn.series[0].values, 2), c.held);
        EXPECT_EQ(drawn.series[1].seriesLabel, QStringLiteral("Target"));
        EXPECT_EQ(rounded(drawn.series[1].values, 2), c.targets) << drawn.series[0].labels.join(u'|').toStdString();
        // The graph tab draws the same bars, held beside target.
        ASSERT_EQ(drawn.bars.size(), 2);
        EXPECT_EQ(drawn.barNames, QStringList({"Percent of Assets", "Target"}));
        EXPECT_EQ(rounded(drawn.bars[0], 2), c.held);
        EXPECT_EQ(rounded(drawn.bars[1], 2), c.targets);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

TEST_P(PerformanceModelReportsTest, TheStatementAddsUpAndTheFeesLowerTheReturnOfTheirMonth)
{
    test::ScriptedMessages messages;
    const Drawn net = chartOf("Performance - Net of Fees");
    const Drawn gross = chartOf("Performance - Gross of Fees");
    const Drawn monthly = chartOf("Performance - Monthly IRR");
    ASSERT_EQ(net.rows.size(), 1);
    ASSERT_EQ(gross.rows.size(), 1);
    ASSERT_EQ(monthly.rows.size(), 12);
    const auto amount = [](const QHash<QString, QVariant>& row, const char* field) {
        return row.value(QStringLiteral("perffees.") + QLatin1String(field)).value<Currency>();
    };
    // The ending value is the starting value, the flows, the income, the fees and the gains.
    const QHash<QString, QVariant>& n = net.rows.front();
    Currency sum;
    for (const char* part : {"start_value", "prior_acc_interest", "contributions", "withdrawals", "div_income",
                             "int_income", "fees", "real_gl", "unreal_gl", "acc_interest"})
        sum = sum + amount(n, part);
    EXPECT_EQ(sum, amount(n, "end_value"));
    EXPECT_EQ(amount(n, "end_value"), *Currency::parse(QStringLiteral("80000")));
    EXPECT_EQ(amount(n, "fees"), *Currency::parse(QStringLiteral("-200")));
    EXPECT_EQ(amount(n, "real_gl"), *Currency::parse(QStringLiteral("1000"))) << "100 VISTA sold at 90, worth 80 at the start";

    // The monthly returns are gross; net of fees October's gain is 200.00 lower
    // over the same capital, and the year links the same months otherwise.
    const auto number = [](const QHash<QString, QVariant>& row, const char* field) {
        return row.value(QLatin1String(field)).toDouble();
    };
    const QHash<QString, QVariant>& october = monthly.rows[9];
    EXPECT_EQ(october.value(QStringLiteral("perfmonthlyirr.end_date")).toDate(), QDate(2024, 10, 31));
    const double capital = october.value(QStringLiteral("perfmonthlyirr.avg_capital")).value<Currency>().toDouble();
    const double profit = october.value(QStringLiteral("perfmonthlyirr.period_profit")).value<Currency>().toDouble();
    const double grossOctober = number(october, "perfmonthlyirr.period_irr") / 100;
    EXPECT_NEAR(grossOctober, profit / capital, 1e-9);
    const double netOctober = (profit - 200) / capital;
    const double grossYear = number(monthly.rows.back(), "perfmonthlyirr.cum_twr") / 100;
    EXPECT_NEAR(number(gross.rows.front(), "perffees.twr") / 100, grossYear, 1e-9);
    EXPECT_NEAR(number(n, "perffees.twr") / 100, (1 + grossYear) / (1 + grossOctober) * (1 + netOctober) - 1, 1e-9);
    EXPECT_LT(number(n, "perffees.twr"), number(gross.rows.front(), "perffees.twr"));
}

} // namespace
