// The shipped income, maturity, distribution and capital reports run on the
// income fixture of the factory check: what each report's charts are handed
// is what the report prints.
#include "FactoryFixtureIncome.h"
#include "FactoryFixturePortfolio.h"
#include "RecordingCharts.h"
#include "ReportRunFixture.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/EngineSection.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class IncomeReportsTest : public test::ReportRunFixture {
protected:
    test::FactoryIncome income;

    void SetUp() override
    {
        ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The portfolio's product types, and its accounts beside the income fixture's.
        const qint32 accountPat2 = qint32(
            db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (2, ?, 'P-2', 3)", {contactPat}));
        test::addFactoryPortfolio(db(), *choices, product, accountPat, accountPat2, accountSam);
        income = test::addFactoryIncome(db());
        writeFactoryReports(db(), factoryReportSet());
    }

    /// Runs the shipped report `name` of the portfolio group over the income
    /// accounts to its last page; returns the charts drawn, in drawing order.
    QList<ChartValues> chartsOf(const char* name) { return run(name).charts; }

    struct Run {
        QList<ChartValues> charts;
        std::vector<ReportPage> pages;
    };
    Run run(const char* name)
    {
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = 6"),
                                      {QString::fromLatin1(name)})
                              .toInt();
        EXPECT_GT(id, 0) << name;
        auto def = std::make_unique<ReportDef>(db());
        def->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
        definitions.clear();  // the run looks its definition up by id
        definitions.push_back(std::move(def));
        test::RecordingCharts charts;
        ReportRunServices s = services();
        s.charts = &charts;
        ReportRun report(s);
        EXPECT_TRUE(report.Start(6, id, parameters(income.accounts(), income.start)));
        ReportPaginator paginator(*report.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        report.End();
        return {*charts.drawn, paginator.takePages()};
    }
};

/// One drawing of a chart: its points' labels and values.
struct Drawing {
    QStringList labels;
    QList<double> values;
};

} // namespace

TEST_P(IncomeReportsTest, EachChartIsHandedWhatItsReportPrints)
{
    test::ScriptedMessages messages;
    const int year = QDate::currentDate().year();
    const QStringList months = {"January", "February", "March", "April", "May", "June", "July", "August",
                                "September", "October", "November", "December"};
    struct Case {
        const char* report;
        QList<Drawing> drawings;
    };
    const QList<Case> cases = {
        // Cash at 4 % a year, a dividend each quarter, the notes' coupons in June and December.
        {"Income - Monthly Projection",
         {{months, {23.25, 23.25, 73.25, 23.25, 23.25, 273.25, 23.25, 23.25, 73.25, 23.25, 23.25, 273.25}},
          {months, QList<double>(12, 0)}}},
        // The years' 2,000.00, 3,000.00 and 5,000.00, in thousands.
        {"Maturity Schedule",
         {{{QString::number(year + 1), QString::number(year + 2), QString::number(year + 3)}, {2, 3, 5}}}},
        // Each account's own cash: the growth account holds none.
        {"Asset Distribution", {{{"Equity", "Fixed", "Cash"}, {8025, 10000, 6975}}, {{"Equity", "Cash"}, {5000, 0}}}},
        {"Risk Distribution",
         {{{"Risk Group A", "Risk Group B", "Risk Group C"}, {6975, 10000, 8025}},
          {{"Risk Group A", "Risk Group C"}, {0, 5000}}}},
        // The reinvested purchase and the return of capital, by their type.
        {"Capital Transactions", {{{"Type 0", "Type 17"}, {25, 30.30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const QList<ChartValues> drawn = chartsOf(c.report);
        ASSERT_EQ(drawn.size(), c.drawings.size());
        for (int i = 0; i < drawn.size(); ++i) {
            ASSERT_EQ(drawn[i].series.size(), 1u) << "drawing " << i;
            EXPECT_EQ(drawn[i].labels, c.drawings[i].labels) << "drawing " << i << ": "
                                                             << drawn[i].labels.join(u',').toStdString();
            const QList<double>& values = drawn[i].series.front().values;
            ASSERT_EQ(values.size(), c.drawings[i].values.size()) << "drawing " << i;
            for (int p = 0; p < values.size(); ++p)
                EXPECT_NEAR(values[p], c.drawings[i].values[p], 1e-9) << "drawing " << i << ", point " << p;
        }
    }
}

TEST_P(IncomeReportsTest, TheTwelveMonthsOfAnAccountAddUpToItsAnnualIncome)
{
    test::ScriptedMessages messages;
    const QList<ChartValues> drawn = chartsOf("Income - Monthly Projection");
    ASSERT_FALSE(drawn.isEmpty());
    const QList<double>& months = drawn.front().series.front().values;
    // The account footer prints $879.00 as I-1's annual income.
    EXPECT_NEAR(std::accumulate(months.cbegin(), months.cend(), 0.0), 879.00, 1e-9);
}

TEST_P(IncomeReportsTest, TheClassesOfEachAccountMakeUpAllOfItsValue)
{
    test::ScriptedMessages messages;
    // The account headers print $25,000.00 and $5,000.00: the classes' shares add up to 100.
    const QList<double> accountValues = {25000, 5000};
    for (const char* report : {"Asset Distribution", "Risk Distribution"}) {
        const QList<ChartValues> drawn = chartsOf(report);
        ASSERT_EQ(drawn.size(), accountValues.size()) << report;
        for (int i = 0; i < drawn.size(); ++i) {
            const QList<double>& classes = drawn[i].series.front().values;
            EXPECT_NEAR(std::accumulate(classes.cbegin(), classes.cend(), 0.0), accountValues[i], 1e-9)
                << report << ", account " << i;
        }
    }
}

// The page header's run date heads the page's right end: on a schedule
// widened past its paper by its years it stood where the paper ends, over the
// year columns running on past it.
TEST_P(IncomeReportsTest, TheRunDateHeadsTheRightEndOfTheSchedulesPage)
{
    test::ScriptedMessages messages;
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* name;
        int lastYear;
    };
    const Case cases[] = {
        {"three years: within the paper", thisYear + 3},
        {"nine years: widened past the paper", thisYear + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("UPDATE products SET expiration_date = ? WHERE id = ?",
                     {QDateTime(QDate(c.lastYear, 6, 30), QTime(0, 0)), income.notes[2]});
        const std::vector<ReportPage> pages = run("Maturity Schedule").pages;
        ASSERT_FALSE(pages.empty());
        const ReportPage& page = pages.front();
        const PageItem* date = nullptr;
        QList<QRect> columns; // what stands right of the titles: the years' headings, values and totals
        QRect lastHeading;
        for (const PageItem& item : page.items) {
            if (item.kind != PageItemKind::Text)
                continue;
            if (item.section == Section::PageHeader && item.fieldType == FieldType::Date)
                date = &item;
            else if (item.section == Section::PageHeader && item.text == QString::number(c.lastYear))
                lastHeading = item.box;
        }
        ASSERT_TRUE(date) << "the run date";
        ASSERT_FALSE(lastHeading.isNull()) << "the last year's heading";
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Text && &item != date && item.box.left() >= 4000)
                columns << item.box;
        const qint32 paperEdge = page.paper.width - page.paper.rightMargin;
        EXPECT_EQ(date->box.left() + date->box.width(),
                  std::max(paperEdge, lastHeading.left() + lastHeading.width()));
        for (const QRect& column : columns)
            EXPECT_FALSE(date->box.intersects(column))
                << column.x() << "," << column.y() << " " << column.width() << "x" << column.height();
    }
}

TAVRELL_BOTH_ENGINES(IncomeReportsTest);
