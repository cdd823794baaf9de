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

// Adds nothing to the fixture. The tests need a suite name of their own, which the macro below
// takes to run each of them on both engines.
class PerformanceReportRunTest : public ReportRunFixture {};
TAVRELL_BOTH_ENGINES(PerformanceReportRunTest);

// Each case stores a definition of its kind, runs it over the same quarter, and then checks four
// results of that run: its rows, its messages, the missing prices handed to the callback, and the
// period read back.
TEST_P(PerformanceReportRunTest, EachPerformanceKindWritesItsRowsAndItsPeriod)
{
    struct Case {
        const char* name;
        // The number stored as the definition's type; the run is told its kind in no other way
        // here.
        int kind;
        QStringList columns;
        // January to March 2024 holds three months, so the monthly kind expects 3 rows. The
        // summary kinds expect 1, for the single account asked for.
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
        // Made anew for each case and before the run starts, so the exact comparison below sees
        // the messages of one run.
        ScriptedMessages messages;
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        // The callback keeps a copy of the lines, because the list it is given is only a
        // reference. It must be set before the run is built from these services, and what it
        // captures is declared ahead of the run and so outlives it.
        s.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
        ReportRun run(s);
        // A failed ASSERT leaves the whole test, not just this case, so the kinds after it are not
        // tried.
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id,
                              parameters({accountPat}, QDate(2024, 1, 1), QDate(2024, 3, 31))));
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        EXPECT_EQ(run.ReportData()->RecordCount(), c.rows);
        // No month-end history is saved: the run says it values the trades.
        EXPECT_EQ(messages.texts(), QStringList{"Missing some or all of the necessary Account History files to "
                                                "compute Performance.  Transaction records will be used."});
        // ACME has no price row on any month end of the run.
        EXPECT_TRUE(shown.contains(positions::MissingPrice{product, "ACME", QDate(2024, 1, 31)}));
        // These kinds hand back the period exactly as asked. One of the kinds by security, tested
        // further down, moves the start.
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2024, 1, 1));
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
        // Kind 6 selects only perfmonthlyirr columns, so its result has no account number to read.
        if (c.kind != 6) {
            EXPECT_EQ(run.ReportData()->Cols("accounts.accnum").toString(), "P-1");
        }
    }
}

// A quarter that ends before any trade must still give one row for the account, with zero values,
// and no reason for missing rows. The asked period is kept too, not moved up to the first trade.
TEST_P(PerformanceReportRunTest, APeriodBeforeTheFirstTradeIsAStatementOfZeros)
{
    // Pat's account first trades on 2 January 2024.
    const qint32 id = stored({.group = ReportGroupKind::Portfolio,
                              .type = 59,
                              .detailFields = {"accounts.accnum", "perffees.start_value", "perffees.end_value",
                                               "perffees.twr"}});
    // The first pass checks Start alone, the second Start followed by Restart; both must end in
    // the same single row.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        ScriptedMessages messages;
        ReportRun run(services());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id,
                              parameters({accountPat}, QDate(2023, 7, 1), QDate(2023, 9, 30))));
        if (reload == 1) {
            ASSERT_TRUE(run.Restart());
        }
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        // Other messages are allowed here; only the one saying that the accounts hold no products
        // would contradict the row of zeros.
        for (const QString& text : messages.texts())
            EXPECT_FALSE(text.contains("hold no products")) << text.toStdString();
        ASSERT_EQ(run.ReportData()->RecordCount(), 1);
        EXPECT_EQ(run.ReportData()->Cols("accounts.accnum").toString(), "P-1");
        EXPECT_EQ(run.ReportData()->Cols("perffees.start_value").toDouble(), 0.0);
        EXPECT_EQ(run.ReportData()->Cols("perffees.end_value").toDouble(), 0.0);
        EXPECT_EQ(run.ReportData()->Cols("perffees.twr").toDouble(), 0.0);
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2023, 7, 1));
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2023, 9, 30));
    }
}

// One account holding one security gives one row, named by both account and symbol. Besides the
// values, the test pins down which start date each kind hands back.
TEST_P(PerformanceReportRunTest, BySecurityKindsWriteARowPerSecurityAndTheirPeriod)
{
    struct Case {
        const char* name;
        int kind;
        QDate start;
        // The start the run hands back, which may differ from the one asked: kind 75 is asked for
        // 1 January 2024 and returns 31 December 2023, while kind 74 keeps 1 January.
        QDate shownStart;
    };
    const Case cases[] = {
        {"asset reconciliation: the start asked", 74, QDate(2024, 1, 1), QDate(2024, 1, 1)},
        {"performance by security: the opening month end", 75, QDate(2024, 1, 1), QDate(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 id = stored({.group = ReportGroupKind::Portfolio,
                                  .type = c.kind,
                                  .detailFields = {"accounts.accnum", "products.symbol", "perfsecy.contributions"}});
        ScriptedMessages messages;
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        s.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, parameters({accountPat}, c.start, QDate(2024, 3, 31))));
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        // Unlike the account kinds above, these say nothing about Account History files, so not
        // one message may appear, although prices are missing here as well.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        ASSERT_EQ(run.ReportData()->RecordCount(), 1);
        EXPECT_EQ(run.ReportData()->Cols("accounts.accnum").toString(), "P-1");
        EXPECT_EQ(run.ReportData()->Cols("products.symbol").toString(), "ACME");
        // A raw amount counts units of 1/Scale, so 100 * Scale is exactly 100 with no rounding
        // through a double.
        EXPECT_EQ(run.ReportData()->Cols("perfsecy.contributions").value<Currency>(), Currency::fromRaw(100 * Currency::Scale));
        EXPECT_TRUE(shown.contains(positions::MissingPrice{product, "ACME", QDate(2024, 1, 31)}));
        EXPECT_EQ(run.parameters().StartDate.date(), c.shownStart);
        EXPECT_EQ(run.parameters().EndDate.date(), QDate(2024, 3, 31));
    }
}

// Start still returns true when the calculation fails. The failure shows in three other places: an
// empty result, a reason for the missing rows, and a message.
TEST_P(PerformanceReportRunTest, AFailedRunBySecurityShowsWhyAndNoRows)
{
    // Without a start the accounts' opening dates are needed, and this one has none.
    const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = 75, .detailFields = {"perfsecy.end_value"}});
    ScriptedMessages messages;
    ReportRun run(services());
    // The default QDate is a null date and stands for no start at all, which sends the run to the
    // account's opening date.
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, parameters({accountPat}, QDate(), QDate(2024, 3, 31))));
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
    EXPECT_FALSE(run.noRowsReason().isEmpty());
    // Comparing the whole list also proves that the failure is told once. The text names the step
    // that failed and puts the cause in brackets on the next line.
    EXPECT_EQ(messages.texts(), QStringList{"An error has occurred in nFirstPerformanceBySecy.\n"
                                            "(An account of the report has no opening date.)"});
}

} // namespace
