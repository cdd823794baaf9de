// The account performance reports gathered by a report run: the selector's
// messages and missing prices, the monthly and the summary rows, and the
// period written back.
#include "ReportRunFixture.h"

#include "positions/MissingPriceList.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

class PerformanceReportRunTest : public ReportRunFixture {};
TAVRELL_BOTH_ENGINES(PerformanceReportRunTest);

TEST_P(PerformanceReportRunTest, EachPerformanceKindWritesItsRowsAndItsPeriod)
{
    struct Case {
        const char* name;
        int kind;
        QStringList columns;
        int rows;
    };
    const Case cases[] = {
        {"monthly IRR: one row per month", 6, {"perfmonthlyirr.end_date", "perfmonthlyirr.period_value"}, 3},
        {"net of fees: one summary row", 58, {"accounts.accnum", "perffees.end_value", "perffees.years"}, 1},
        {"gross of fees", 59, {"accounts.accnum", "perffees.profit"}, 1},
        {"by asset class, net of fees", 71, {"accounts.accnum", "assetperffees.equity_end_value"}, 1},
        {"by asset class, gross of fees", 72, {"accounts.accnum", "assetperffees.cash_end_value"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = c.kind, .detailFields = c.columns});
        ScriptedMessages messages;
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        s.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id,
                              parameters({accountPat}, QDate(2024, 1, 1), QDate(2024, 3, 31))));
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        EXPECT_EQ(run.ReportData()->RecordCount(), c.rows);
        // No month-end history is saved: the run says it values the trades.
        EXPECT_EQ(messages.texts(), QStringList{"Missing some or all of the necessary Account History files to "
                                                "compute Performance.  Transaction records will be used."});
        // ACME has no price row on any month end of the run.
        EXPECT_TRUE(shown.contains(positions::MissingPrice{product, "ACME", QDate(2024, 1, 31)}));
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 1, 1));
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
        if (c.kind != 6)
            EXPECT_EQ(run.ReportData()->Cols("accounts.accnum").toString(), "P-1");
    }
}

} // namespace
