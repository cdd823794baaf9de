#include "reports/ReportRunFixture.h"

#include "reports/render/PagePainter.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/window/ui/SelectedReportsPrint.h"
#include "shell/ReportParameters.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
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

/// The pages of a PDF file, counted by its page objects.
int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

TEST_P(SelectedReportsPrintTest, ARunPrintedToAFileHoldsEveryReportInThatFile)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The printer dialog's "Print to File (PDF)": the later reports of the run
    // printed on a printer without the file, and failed, or over the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.pdf"));
    test::ScriptedMessages messages;
    ReportOutputServices s;
    s.printDialog = [&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    int handed = 0;
    s.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
        handed += int(pages.size());
        return PagePainter::print(printer, pages);
    };
    const int printed = PrintSelectedReports(run(false), services(), s);
    EXPECT_EQ(printed, 4);
    EXPECT_FALSE(messages.texts().contains(QStringLiteral("The report could not be printed.")));
    EXPECT_GE(handed, 4);
    EXPECT_EQ(pdfPageCount(path), handed);
}

TEST_P(SelectedReportsPrintTest, ARunPrintedToAFileHoldsTheCopiesAskedFor)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.pdf"));
    test::ScriptedMessages messages;
    ReportOutputServices s;
    s.printDialog = [&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setCopyCount(2);
        return true;
    };
    int handed = 0;
    const auto print = ReportOutputServices::program(nullptr).print;
    s.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
        handed += int(pages.size());
        return print(printer, pages);
    };
    EXPECT_EQ(PrintSelectedReports(run(false), services(), s), 4);
    ASSERT_GE(handed, 4);
    EXPECT_EQ(pdfPageCount(path), 2 * handed);
}

TAVRELL_BOTH_ENGINES(SelectedReportsPrintTest);

} // namespace
