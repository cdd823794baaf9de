// The shipped "Open Positions" run on the portfolio of the factory check:
// what each display setting shows, and the pie of each account's market
// values.
#include "FactoryFixturePortfolio.h"
#include "RecordingCharts.h"
#include "ReportRunFixture.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <QPicture>
#include <gtest/gtest.h>
#include <numeric>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

using test::RecordingCharts;

class PortfolioReportsTest : public test::ReportRunFixture {
protected:
    qint32 accountPat2 = 0;

    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("UPDATE products SET secname = 'Acme Widgets' WHERE id = ?", {product});
        accountPat2 = qint32(
            db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (2, ?, 'P-2', 3)", {contactPat}));
        test::addFactoryPortfolio(db(), *choices, product, accountPat, accountPat2, accountSam);
        writeFactoryReports(db(), factoryReportSet());
    }

    /// The texts of every page of "Open Positions" over the three accounts, shown as `display`.
    QStringList openPositions(PortfolioDisplayKind display, const RecordingCharts* charts = nullptr)
    {
        return shipped(QStringLiteral("Open Positions"), display, parameters({accountPat, accountPat2, accountSam}),
                       charts);
    }

    /// The texts of every page of the shipped portfolio report `name`, shown as `display`.
    QStringList shipped(const QString& name, PortfolioDisplayKind display, const shell::ReportParameters& over,
                        const RecordingCharts* charts = nullptr)
    {
        const qint32 id =
            db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = 6"), {name}).toInt();
        db().Execute("UPDATE reports SET PortfolioParams = ? WHERE id = ?", {code(display), id});
        auto def = std::make_unique<ReportDef>(db());
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        def->Load(*header);
        definitions.clear();  // the run looks its definition up by id
        definitions.push_back(std::move(def));
        ReportRunServices s = services();
        s.charts = charts;
        ReportRun run(s);
        EXPECT_TRUE(run.Start(6, id, over));
        ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        QStringList texts;
        for (const ReportPage& page : paginator.pages())
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text)
                    texts << item.text;
        run.End();
        return texts;
    }
};

} // namespace

TEST_P(PortfolioReportsTest, EachDisplaySettingShowsItsLines)
{
    test::ScriptedMessages messages;
    struct Case {
        const char* name;
        PortfolioDisplayKind display;
        QStringList shown;
        QStringList notShown;
    };
    const QList<Case> cases = {
        // ACME of P-1: six left of the first lot, one of the second.
        {"aggregates by product", PortfolioDisplayKind::AggregatesByProduct, {"Acme Widgets", "7.00", "$70.00"},
         {"6.00", "$60.00"}},
        {"tax lots", PortfolioDisplayKind::TaxLots, {"Acme Widgets", "6.00", "$60.00", "1.00", "$10.00"}, {"7.00"}},
        {"totals only", PortfolioDisplayKind::TotalsOnly, {"$87.50", "$336.00", "$7,702.50", "$8,126.00"},
         {"Acme Widgets", "Civic Bond 5% 2030", "$5,100.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList texts = openPositions(c.display);
        for (const QString& t : c.shown)
            EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " is not shown";
        for (const QString& t : c.notShown)
            EXPECT_FALSE(texts.contains(t)) << t.toStdString() << " is shown";
    }
}

TEST_P(PortfolioReportsTest, EachAccountsPieAddsUpToItsMarketValue)
{
    test::ScriptedMessages messages;
    RecordingCharts charts;
    openPositions(PortfolioDisplayKind::AggregatesByProduct, &charts);
    ASSERT_EQ(charts.drawn->size(), 3);
    const QList<double> accountValues = {87.50, 336.00, 7702.50};
    for (int i = 0; i < 3; ++i) {
        const ChartValues& pie = charts.drawn->at(i);
        ASSERT_EQ(pie.series.size(), 1u);
        const QList<double>& slices = pie.series.front().values;
        EXPECT_DOUBLE_EQ(std::accumulate(slices.cbegin(), slices.cend(), 0.0), accountValues[i]) << "account " << i;
    }
    // The slices of the last account are its three products.
    EXPECT_TRUE(charts.drawn->at(2).labels.contains(QStringLiteral("CIVIC")));
    EXPECT_TRUE(charts.drawn->at(2).labels.contains(QStringLiteral("GROW")));
}

// Cash is a holding priced 1: its units are its amount, so its Quantity
// reads what its cost and value read.
TEST_P(PortfolioReportsTest, TheCashRowsQuantityIsItsAmount)
{
    test::ScriptedMessages messages;
    db().Execute("UPDATE files SET cashbal = ? WHERE id = ?",
                 {QVariant::fromValue(*Currency::parse(QStringLiteral("1224.91"))), accountPat2});
    const QStringList texts = openPositions(PortfolioDisplayKind::AggregatesByProduct);
    // Each account's section has its cash row: Quantity, Unit Cost, Basis
    // Cost, Price and Market Value follow the title.
    QList<QStringList> cashRows;
    for (qsizetype at = texts.indexOf(QStringLiteral("Cash Balance")); at >= 0;
         at = texts.indexOf(QStringLiteral("Cash Balance"), at + 1))
        cashRows << texts.mid(at + 1, 5);
    ASSERT_EQ(cashRows.size(), 3);
    EXPECT_EQ(cashRows[1], QStringList({"1,224.91", "$1.000", "$1,224.91", "$1.000", "$1,224.91"}));
    EXPECT_EQ(cashRows[0].value(0), QStringLiteral("0.00")) << "no cash, no units";
}

// The reports of a period count its trades, sales and income from the first
// day of the start's month; their heading names that day, not the day asked
// for, so that no line of the report lies before the period it shows.
TEST_P(PortfolioReportsTest, APeriodsHeadingNamesTheFirstDayItCounts)
{
    test::ScriptedMessages messages;
    const QDate end(2024, 12, 31);
    const QString heading = QStringLiteral("From Monday, January 1, 2024 To Tuesday, December 31, 2024");
    for (const char* name : {"Transaction Summary", "Closed Positions", "Income - Actual"}) {
        SCOPED_TRACE(name);
        const QStringList texts = shipped(QString::fromLatin1(name), PortfolioDisplayKind::TaxLots,
                                          parameters({accountPat, accountPat2, accountSam}, QDate(2024, 1, 20), end));
        EXPECT_TRUE(texts.contains(heading)) << texts.join(u'|').toStdString();
        EXPECT_FALSE(texts.filter(QStringLiteral("January 20")).size()) << "the day asked for heads the report";
    }
    // The first trade of P-1, on 2 January, is one of the summary's lines.
    const QStringList summary = shipped(QStringLiteral("Transaction Summary"), PortfolioDisplayKind::TaxLots,
                                        parameters({accountPat}, QDate(2024, 1, 20), end));
    EXPECT_TRUE(summary.contains(QStringLiteral("1/2/2024")))
        << summary.join(u'|').toStdString();
}

TAVRELL_BOTH_ENGINES(PortfolioReportsTest);
