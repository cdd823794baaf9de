#include "reports/ReportRunFixture.h"

#include "reports/window/ui/SelectedReportsPrint.h"
#include "shell/ReportParameters.h"

#include <QPrinter>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// A print-only run printed without a window: the printer is asked for once.
class SelectedReportsPrintTest : public test::ReportRunFixture {
protected:
    ReportOutputServices printing(bool choose)
    {
        ReportOutputServices s;
        s.printDialog = [this, choose](QPrinter&, int) {
            ++dialogs;
            return choose;
        };
        s.print = [this](QPrinter&, const std::vector<ReportPage>& pages) {
            ++prints;
            EXPECT_FALSE(pages.empty());
            return true;
        };
        return s;
    }

    shell::ReportParameters run(bool aggregate)
    {
        const qint32 first = stored({.detailFields = {QStringLiteral("tradeblotter.transdate")}});
        const qint32 second = stored({.detailFields = {QStringLiteral("tradeblotter.transdate")}});
        shell::ReportParameters p = parameters({accountPat, accountSam});
        p.ReportGroup = code(ReportGroupKind::TradeBlotter);
        p.PrintOnly = true;
        p.Aggregate = aggregate;
        p.SetReportIDs({first, second});
        return p;
    }

    int dialogs = 0;
    int prints = 0;
};

TEST_P(SelectedReportsPrintTest, EachItemPrintsEveryReportOnOnePrinterChoice)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        bool aggregate;
        bool choose;
        int dialogs, prints;
    };
    const Case cases[] = {
        {"one per item", false, true, 1, 4},
        {"aggregated", true, true, 1, 2},
        {"printer choice cancelled", false, false, 1, 0},
    };
    for (const Case& c : cases) {
        dialogs = prints = 0;
        const int printed = PrintSelectedReports(run(c.aggregate), services(), printing(c.choose));
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        EXPECT_EQ(prints, c.prints) << c.name;
        EXPECT_EQ(printed, c.prints) << c.name;
    }
}

TAVRELL_BOTH_ENGINES(SelectedReportsPrintTest);

} // namespace
