/*
 * Runs selected reports straight to a printer, with the printer dialog and the print step replaced
 * by callbacks. The first test counts how often each callback is reached. The others let the
 * callbacks set up a real PDF printer and then look at the file, because a run of several reports
 * must end as one document. The last one also checks the database, since invoices may be marked as
 * mailed only after their file exists.
 */
#include "reports/ReportRunFixture.h"

#include "foundation/ChangeStamps.h"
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
    // Services that count the calls and print nothing. The argument is the user's answer in the
    // printer dialog, with false standing for Cancel. They capture the fixture, so they must not
    // outlive the test.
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

    // A run of two reports over two accounts. Each call stores two fresh reports and passes only
    // their ids, so reports left by an earlier case do not join the run.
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
    // Two reports for two items give 2 x 2 = 4 prints one per item, and 2 when the items are
    // aggregated. The dialog is expected once in every row, even when it is cancelled and nothing
    // prints.
    const Case cases[] = {
        {"one per item", false, true, 1, 4},
        {"aggregated", true, true, 1, 2},
        {"printer choice cancelled", false, false, 1, 0},
    };
    for (const Case& c : cases) {
        // The counters belong to the fixture and would otherwise add up over the cases.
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
    // A file that cannot be opened gives -1, which no real page count equals, so a missing file
    // fails the comparison.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    // The lookahead leaves out /Type /Pages, the node that groups the pages. Reading the bytes as
    // Latin-1 keeps one character per byte, so binary streams cannot upset the search.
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
    // Plays the user choosing a PDF file. The format and file name are set on the printer passed
    // in, and the test expects them to hold for each report of the run.
    s.printDialog = [&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    int handed = 0;
    s.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
        // Counts the pages at the moment they are handed over. The file must hold exactly that
        // many: fewer means a later report wrote over an earlier one.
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
    // Takes the print step the program itself uses instead of calling the painter directly, so the
    // handling of copies is tested as it really runs.
    const auto print = ReportOutputServices::program(nullptr).print;
    s.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
        handed += int(pages.size());
        return print(printer, pages);
    };
    EXPECT_EQ(PrintSelectedReports(run(false), services(), s), 4);
    // Four prints hand over at least one page each. Copies are not part of this count: 4 pages
    // handed over with a copy count of 2 must give 8 in the file.
    ASSERT_GE(handed, 4);
    EXPECT_EQ(pdfPageCount(path), 2 * handed);
}

TEST_P(SelectedReportsPrintTest, InvoicesPrintedIntoAFileAreMailedOnlyOnceTheFileIsWritten)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Each invoice of a run printed one per item goes into the run's one
    // file; the file is written at the end, and only then are they mailed.
    QList<int> invoices;
    for (int i = 1; i <= 2; ++i)
        invoices << int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (INumber, type, mailed) VALUES (?, 0, ?)"), {QStringLiteral("I-%1").arg(i), false}));
    const qint32 invoiceReport = stored({.group = ReportGroupKind::Invoice, .type = 27,
                                         .detailFields = {QStringLiteral("invoice.INumber")}});
    // Declared outside the loop because the services keep plain pointers to it and to the
    // database.
    ChangeStamps stamps(db());
    QTemporaryDir dir;
    struct Case {
        const char* name;
        bool fileWritten;
        bool mailed;
        int printed;
    };
    const Case cases[] = {
        {"the file could not be written", false, false, 0},
        {"the file was written", true, true, 2},
    };
    for (const Case& c : cases) {
        // Puts both invoices back to not mailed, so each case starts from the same state whatever
        // the previous one did.
        db().Execute(QStringLiteral("UPDATE invoice SET mailed = ?"), {false});
        test::ScriptedMessages messages;
        const QString path = dir.filePath(QStringLiteral("invoices.pdf"));
        ReportOutputServices s;
        s.printDialog = [&](QPrinter& printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        s.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
            // With fileWritten false the painter is not reached and the step reports failure. The
            // run must then count 0 printed, show the message and leave both invoices unmailed.
            return c.fileWritten && PagePainter::print(printer, pages);
        };
        s.db = &db();
        s.stamps = &stamps;
        shell::ReportParameters p = parameters(invoices);
        p.ReportGroup = code(ReportGroupKind::Invoice);
        p.PrintOnly = true;
        p.Aggregate = false;
        p.SetReportIDs({invoiceReport});
        EXPECT_EQ(PrintSelectedReports(p, services(), s), c.printed) << c.name;
        EXPECT_EQ(messages.texts().contains(QStringLiteral("The report could not be printed.")), !c.fileWritten)
            << c.name;
        for (int id : invoices)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT mailed FROM invoice WHERE id = ?"), {id}).toBool(), c.mailed)
                << c.name << " invoice " << id;
    }
}

TAVRELL_BOTH_ENGINES(SelectedReportsPrintTest);

} // namespace
