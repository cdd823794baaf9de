/*
 * Runs a report's output commands (print, export, save, load, print setup and what-if trades) on
 * reports started against a test database, with lambdas in place of the dialogs. A fixture test
 * sets its answers in members, builds a ReportOutput over a started ReportRun and the scripted
 * services, and calls a command. It then checks the returned flag, what the lambdas recorded, the
 * messages shown and the files on disk. The lambdas read the members when they are called, so an
 * answer can change between two commands on the same ReportOutput. The plain tests at the end use
 * no database and call PrintPages or the program's own services directly.
 */
#include "ReportRunFixture.h"

#include "foundation/ChangeStamps.h"
#include "positions/GetPortData.h"
#include "reports/render/ReportDocument.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"
#include "support/FileDialogTyping.h"
#include "support/FullDisk.h"
#include "support/OfficeFileSpellings.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

/// A grid of `rows` numbered rows of two columns, as a list's result grid.
std::unique_ptr<QStandardItemModel> numberedGrid(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("City")});
    // The model takes ownership of an item once it is set, so nothing here deletes them. A cell's
    // text tells its place: row 12, column 0 holds "r12c0", which makes the text of two pages
    // differ.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    return model;
}

/// The output commands over a real run, with every dialog scripted.
class ReportOutputTest : public test::ReportRunFixture {
protected:
    // A skip or a fatal failure in the base set-up merely returns from that function, so both are
    // checked before the database is touched.
    void SetUp() override
    {
        test::ReportRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        stamps = std::make_unique<ChangeStamps>(db());
        // The last file name outlives a single ReportOutput. Without clearing it, a name chosen in
        // an earlier test could turn up as the proposal in this one.
        lastReportFileName().clear();
    }

    // The lambdas capture the fixture, and the services carry raw pointers to its database and
    // stamps, so the result must not outlive the test. Call it after SetUp, because stamps is null
    // before that.
    ReportOutputServices scripted()
    {
        ReportOutputServices s;
        // Each call adds one entry to both lists, so a test can tell from the length of proposals
        // whether the dialog was opened at all.
        s.saveFileName = [this](const QString& filter, const QString& proposed) {
            filters << filter;
            proposals << proposed;
            return saveAnswer;
        };
        s.openFileName = [this](const QString& filter) {
            filters << filter;
            return openAnswer;
        };
        // The page count is recorded before the answer is given, so it can be checked for a
        // cancelled dialog too. An accepted dialog turns the printer into a PDF writer, which
        // keeps the tests away from real printers.
        s.printDialog = [this](QPrinter& printer, int pageCount) {
            ++printDialogs;
            offeredPages = pageCount;
            if (printerPdf.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printerPdf);
            return true;
        };
        // Landscape is the change made because a test can see it in the pages: the paper becomes
        // wider than it is high.
        s.pageSetupDialog = [this](QPrinter& printer) {
            if (!setupPaper)
                return false;
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        // Notes the page count and then hands over to the program's own print function, so a real
        // PDF is written. A printout refused earlier than this leaves printedPages as it was.
        s.print = [this](QPrinter& printer, const std::vector<ReportPage>& pages) {
            printedPages = int(pages.size());
            return ReportOutputServices::program(nullptr).print(printer, pages);
        };
        s.askWhatIf = [this](const QStringList& names, const QList<int>& ids,
                             const std::function<bool(trading::Transaction&)>& accept)
            -> std::optional<trading::Transaction> {
            askedIds = ids;
            Q_UNUSED(names);
            // As the dialog: each Post & Close hands its entries over, a
            // refused one leaves it open for the next, and after the last
            // refused one the user closes it.
            for (trading::Transaction trade : postings) {
                // accept takes the trade by reference, so it works on the loop's copy. That copy,
                // as accept left it, is what is returned, and the entries in postings stay
                // unchanged for a later call.
                if (accept(trade))
                    return trade;
                ++refusedWhileOpen;
            }
            return std::nullopt;
        };
        s.db = &db();
        s.stamps = stamps.get();
        return s;
    }

    /// Starts a trade blotter report of one date column (no trades chosen: no rows, one page).
    bool startBlotter(ReportRun& run)
    {
        // The callers assert the returned flag before they build a ReportOutput, since the
        // commands need a run that has started.
        const qint32 id = stored({.detailFields = {QStringLiteral("tradeblotter.transdate")}});
        return run.Start(code(ReportGroupKind::TradeBlotter), id, parameters({}));
    }

    QList<bool> mailed(const QList<int>& ids)
    {
        // One query per id keeps the answers in the order of ids, so the list can be compared
        // directly with an expected one.
        QList<bool> result;
        for (int id : ids)
            result << db().scalar(QStringLiteral("SELECT mailed FROM invoice WHERE id = ?"), {id}).toBool();
        return result;
    }

    // Made in SetUp, once the database is ready, and lent to the services as a raw pointer.
    std::unique_ptr<ChangeStamps> stamps;
    QTemporaryDir dir;
    QStringList filters;
    QStringList proposals;
    // The path the save dialog answers with. The exports, the saved document and the test that
    // later reads the file all go by it.
    QString saveAnswer;
    QString openAnswer;
    // Where the printer writes. An empty path makes the scripted printer dialog answer as
    // cancelled.
    QString printerPdf;
    // False makes the page setup dialog answer as cancelled and leave the printer alone.
    bool setupPaper = false;
    int printDialogs = 0;
    int offeredPages = 0;
    // Starts at -1 so that "print was not called" differs from "called with no pages".
    int printedPages = -1;
    QList<int> askedIds;
    std::vector<trading::Transaction> postings; ///< the what-if entries of each Post & Close, in order
    // Runs on over several what-if commands in one test. A test that counts the refusals of a
    // later command sets it back to 0 first.
    int refusedWhileOpen = 0;
};

// The cases share the same three invoices, so their order matters: the two that must leave the
// invoices unmarked come first, and the printed one, whose marks stay in the database, comes last.
TEST_P(ReportOutputTest, InvoicesAreMarkedMailedOnlyWhenThePrintWentAhead)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QList<int> invoices;
    for (int i = 1; i <= 3; ++i)
        invoices << int(db().insertReturningKey(QStringLiteral("INSERT INTO invoice (INumber, type, mailed) VALUES (?, 0, ?)"),
                                                {QStringLiteral("I-%1").arg(i), false}));
    const qint32 invoiceReport = stored({.group = ReportGroupKind::Invoice, .type = 27,
                                         .detailFields = {QStringLiteral("invoice.INumber")}});
    const qint32 blotter = stored({.group = ReportGroupKind::TradeBlotter, .type = 60,
                                   .detailFields = {QStringLiteral("tradeblotter.transdate")}});
    // marked holds the expected flag of each invoice after the case. Its first entry also says
    // whether the billing stamp must have moved.
    struct Case {
        const char* name;
        int group;
        qint32 report;
        bool printerChosen;
        bool printed;
        QList<bool> marked;
    };
    const Case cases[] = {
        {"invoice report, printer dialog cancelled", code(ReportGroupKind::Invoice), invoiceReport, false, false,
         {false, false, false}},
        {"another kind of report", code(ReportGroupKind::TradeBlotter), blotter, true, true, {false, false, false}},
        {"invoice report printed", code(ReportGroupKind::Invoice), invoiceReport, true, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        // A new run and a new output for each case, so that what carries over between cases is the
        // database rows and the fixture's members.
        ReportRun run(services());
        ASSERT_TRUE(run.Start(c.group, c.report, parameters(invoices))) << c.name;
        ReportOutput output(run, scripted());
        printerPdf = c.printerChosen ? dir.filePath(QStringLiteral("print.pdf")) : QString();
        // Read after the report has started and just before printing, so a difference afterwards
        // comes from the print command.
        const QVariant stampBefore = stamps->GetDataChanged(ChangeKind::Billing);
        EXPECT_EQ(output.tbPrint(), c.printed) << c.name;
        EXPECT_EQ(mailed(invoices), c.marked) << c.name;
        // The stamp must move exactly when invoices were marked. For the cancelled print and the
        // blotter both sides are false, for the printed invoice report both are true.
        EXPECT_EQ(stamps->GetDataChanged(ChangeKind::Billing) != stampBefore, c.marked.front()) << c.name;
        // The dialog is told the full page count in the cancelled case as well.
        EXPECT_EQ(offeredPages, int(output.pages().size())) << c.name;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("print.pdf"))));
}

// One output goes through a successful export, an unknown format, a failed export and a save, so
// later steps build on the file name the earlier ones left behind.
TEST_P(ReportOutputTest, ExportProposesTheReportsNameAndSaysWhenItFails)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    // The slash cannot stand in a file name, so the proposal is expected to carry an underscore in
    // its place: "Asset Allocation_Block Trading.pdf".
    run.ARReport()->Caption = QStringLiteral("Asset Allocation/Block Trading");
    ReportOutput output(run, scripted());
    ASSERT_FALSE(output.pages().empty());  // laid out first: its notes are no part of the export
    test::ScriptedMessages messages;

    saveAnswer = dir.filePath(QStringLiteral("out.pdf"));
    EXPECT_TRUE(output.tbExport(2));
    EXPECT_EQ(proposals.last(), QStringLiteral("Asset Allocation_Block Trading.pdf"));
    EXPECT_EQ(filters.last(), QStringLiteral("PDF File (*.pdf);;All Files (*.*)"));
    EXPECT_TRUE(QFile::exists(saveAnswer));
    EXPECT_TRUE(messages.texts().isEmpty());

    // A code without a format asks nothing and writes nothing.
    const qsizetype asked = proposals.size();
    // The formats exported in these tests have the codes 0 to 4, so 5 is the first without one.
    // The unchanged length of proposals shows that it is turned down before the save dialog.
    EXPECT_FALSE(output.tbExport(5));
    EXPECT_EQ(proposals.size(), asked);

    // A file that cannot be written is told, and no part of it is left.
    saveAnswer = dir.filePath(QStringLiteral("missing/out.html"));
    EXPECT_FALSE(output.tbExport(3));
    // No message had been shown up to here, so the single one belongs to this failed export.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("The report could not be exported to")));
    EXPECT_FALSE(QFile::exists(saveAnswer));

    // Saving a document next proposes the last file name chosen.
    saveAnswer = dir.filePath(QStringLiteral("out.rdf"));
    EXPECT_TRUE(output.tbSave());
    // The name is remembered from the dialog and not from a successful write: the failed export to
    // missing/out.html is what gets proposed, still with its own extension, although the filter
    // now asks for *.rdf.
    EXPECT_EQ(proposals.last(), dir.filePath(QStringLiteral("missing/out.html")));
    EXPECT_EQ(filters.last(), QStringLiteral("Report Document (*.rdf);;All Files (*.*)"));
}

// Text, rich text and spreadsheet exports left a report's charts and
// pictures out without a word. Such an export says, in one message, what
// the file leaves out; PDF and HTML keep them and say nothing, as does an
// export of a report without any.
TEST_P(ReportOutputTest, AnExportThatLeavesChartsAndPicturesOutSaysSo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    ReportOutput output(run, scripted());
    // A copy, because the charts and the picture are added to it by hand; the blotter itself has
    // none.
    std::vector<ReportPage> pages = output.pages();
    ASSERT_FALSE(pages.empty());
    // Taken before anything is added, to serve as the report without charts or pictures at the
    // end.
    const std::vector<ReportPage> plain = pages;
    PageItem chart;
    chart.kind = PageItemKind::Chart;
    chart.box = QRect(1440, 4000, 4000, 2000);
    PageItem picture;
    picture.kind = PageItemKind::Picture;
    picture.box = QRect(1440, 7000, 1000, 1000);
    picture.picture = QImage(10, 10, QImage::Format_RGB32);
    // Two charts and one picture, so that the message has to show both a plural and a singular: "2
    // charts and 1 picture".
    pages.front().items.push_back(chart);
    pages.front().items.push_back(chart);
    pages.front().items.push_back(picture);
    const std::vector<ReportPage>* shown = &pages;
    // The lambda reads shown at each call, so pointing shown at the other vector switches the
    // pages without setting a new source. It returns a reference, so both vectors must stay alive
    // while commands run.
    output.setPageSource({[&]() -> const std::vector<ReportPage>& { return *shown; }, {}, {}});

    // told is the expected start of the message, or null for a format that must export without
    // one.
    struct Case { int format; const char* file; const char* told; };
    const Case cases[] = {
        {0, "r.txt", "A text file holds only the report's text and numbers, so the exported file leaves out the "
                     "report's 2 charts and 1 picture.\n\nExport the report as PDF or HTML to keep them."},
        {1, "r.rtf", "A rich text file holds only"},
        {4, "r.xlsx", "A spreadsheet holds only"},
        {2, "r.pdf", nullptr},
        {3, "r.html", nullptr},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        saveAnswer = dir.filePath(QLatin1String(c.file));
        EXPECT_TRUE(output.tbExport(c.format)) << c.file;
        // Leaving something out is a notice and not a failure: the command still answers true and
        // the file exists.
        EXPECT_TRUE(QFile::exists(saveAnswer)) << c.file << ": the file is written all the same";
        if (!c.told) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.file;
            continue;
        }
        ASSERT_EQ(messages.texts().size(), 1) << c.file;
        EXPECT_TRUE(messages.texts().front().startsWith(QLatin1String(c.told))) << messages.texts().front().toStdString();
    }

    // A report of text alone is exported without a word.
    shown = &plain;
    test::ScriptedMessages messages;
    saveAnswer = dir.filePath(QStringLiteral("plain.txt"));
    EXPECT_TRUE(output.tbExport(0));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Each way of spelling the office file's path is tried with four commands. A refusal must come
// with one message and leave the database file as it was.
TEST_P(ReportOutputTest, NoExportDocumentOrPrintoutIsWrittenOverTheOfficeDatabase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    if (db().settings().engine != Engine::SQLite)
        GTEST_SKIP() << "a server office is no file a report could be written over";
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    ReportOutput output(run, scripted());
    ASSERT_FALSE(output.pages().empty());
    const QString office = db().settings().path;
    const QFileInfo officeFile(office);
    // Read before any command runs, as the measure for the comparison after each one. A SQLite
    // file begins with the text "SQLite format 3", so the assertion confirms that the path really
    // is the database.
    const QByteArray head = test::fileHead(office);
    ASSERT_TRUE(head.startsWith("SQLite format 3"));
    const auto grid = numberedGrid(3);

    for (const test::OfficeFileSpelling& c : test::officeFileSpellings(office, QDir(dir.path()))) {
        for (const char* command : {"export", "document", "print to file", "grid to file"}) {
            SCOPED_TRACE(std::string(c.name) + " (" + command + ")");
            test::ScriptedMessages messages;
            // Both answers get the same path because the printing commands take theirs from
            // printerPdf and the others from saveAnswer.
            saveAnswer = printerPdf = c.path;
            const std::string what = command;
            const int printed = printedPages;
            // The last branch stands for "print to file". PrintGrid works without the ReportOutput
            // and so gets scripted services of its own.
            EXPECT_FALSE(what == "export"     ? output.tbExport(0)
                         : what == "document" ? output.tbSave()
                         : what == "grid to file" ? PrintGrid(*grid, {2000, 2000}, scripted())
                                                  : output.tbPrint());
            // The print lambda would have changed the count, so an equal value shows that the
            // printing commands were stopped before any page was handed to the printer.
            EXPECT_EQ(printedPages, printed);
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().front().contains(QLatin1String(c.part))) << messages.texts().front().toStdString();
            EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("would destroy the office")));
            EXPECT_EQ(test::fileHead(office), head);
        }
    }

    // Beside the office is any other file's place.
    test::ScriptedMessages messages;
    // The refusal must hang on the file and not on its folder, so a new name next to the database
    // is accepted for both an export and a printout.
    saveAnswer = officeFile.absoluteDir().filePath(QStringLiteral("report.txt"));
    EXPECT_TRUE(output.tbExport(0));
    EXPECT_TRUE(QFile::exists(saveAnswer));
    printerPdf = officeFile.absoluteDir().filePath(QStringLiteral("report.pdf"));
    EXPECT_TRUE(output.tbPrint());
    EXPECT_TRUE(QFile::exists(printerPdf));
    EXPECT_TRUE(messages.texts().isEmpty());
    // These two lie in the database's folder and not in dir, so they do not go away with the
    // temporary folder.
    QFile::remove(saveAnswer);
    QFile::remove(printerPdf);
}

// A report written over a file its owner marked read-only: the text, rich
// text, PDF and HTML exports were refused only for a user the system kept
// from writing, and the spreadsheet, the report document's and a printout to
// a PDF file were renamed over it for everyone. Each command keeps the file,
// says why in one message, and writes it once the mark is gone.
TEST_P(ReportOutputTest, AReadOnlyFileIsKeptByEveryExportDocumentAndPrintout)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    ReportOutput output(run, scripted());
    ASSERT_FALSE(output.pages().empty());
    // The commands capture output by reference and run twice per file, first against the read-only
    // mark and then without it.
    struct Case { const char* file; std::function<bool()> command; };
    const Case cases[] = {
        {"r.txt", [&] { return output.tbExport(0); }},
        {"r.rtf", [&] { return output.tbExport(1); }},
        {"r.pdf", [&] { return output.tbExport(2); }},
        {"r.html", [&] { return output.tbExport(3); }},
        {"r.xlsx", [&] { return output.tbExport(4); }},
        {"r.rdf", [&] { return output.tbSave(); }},
        {"printed.pdf", [&] { return output.tbPrint(); }},
        {"grid.pdf", [&] { return PrintGrid(*numberedGrid(3), {2000, 2000}, scripted()); }},
    };
    // Leaves out the write permission for owner, group and others alike.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A folder for each case, so the listing below can expect exactly one file in it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(c.file));
        {
            // The block closes the file before its permissions change and the command runs.
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("old report");
        }
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        saveAnswer = printerPdf = path;
        {
            // The inner scope ends these scripted messages before the second command gets its own.
            test::ScriptedMessages messages;
            EXPECT_FALSE(c.command());
            ASSERT_EQ(messages.texts().size(), 1);
            const QString told = messages.texts().front();
            EXPECT_TRUE(told.contains(QLatin1String(c.file)) && told.contains(QStringLiteral("is read-only")))
                << told.toStdString();
        }
        EXPECT_EQ(test::fileHead(path), QByteArray("old report"));
        // The command must not clear the mark itself in order to get its way.
        EXPECT_FALSE(QFileInfo(path).permission(QFileDevice::WriteOwner)) << "still marked read-only";
        // Catches a half-written or temporary file left beside the kept one. Hidden files are
        // listed too, because one with a leading dot would otherwise be missed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(c.file)});

        // The mark taken off, the same command writes the file.
        ASSERT_TRUE(QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner));
        test::ScriptedMessages messages;
        EXPECT_TRUE(c.command());
        // The new content is not compared in detail, as it differs by format; it is enough that
        // the old text is gone from the start of the file.
        EXPECT_NE(test::fileHead(path), QByteArray("old report"));
    }
}

// A list's grid printed with a page range chosen in the printer dialog
// printed every page of the list.
TEST_P(ReportOutputTest, AGridPrintsOnlyThePagesOfTheRangeChosen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // 200 rows on the small paper used below must fill at least three pages, or a range of pages 2
    // to 3 could not be told from the whole list. An assertion checks this.
    const auto grid = numberedGrid(200);
    std::vector<std::vector<QStringList>> printed;
    // Starts from the scripted services and replaces two of them, so that the test decides the
    // range and sees the pages themselves instead of a PDF.
    ReportOutputServices services = scripted();
    int fromPage = 0;
    int toPage = 0;
    int offered = 0;
    services.printDialog = [&](QPrinter& printer, int pageCount) {
        offered = pageCount;
        // With fromPage at 0 the printer keeps its default range, which prints the whole grid.
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        return true;
    };
    // Keeps the texts of each page and draws nothing. Two printouts can then be compared page by
    // page.
    services.print = [&](QPrinter&, const std::vector<ReportPage>& pages) {
        std::vector<QStringList> texts;
        for (const ReportPage& page : pages) {
            QStringList onPage;
            for (const PageItem& item : page.items)
                onPage << item.text;
            texts.push_back(onPage);
        }
        printed.push_back(texts);
        return true;
    };
    ASSERT_TRUE(PrintGrid(*grid, {2000, 2000}, services));
    ASSERT_EQ(printed.size(), 1u);
    // A copy and not a reference: the second printout appends to printed, which may move its
    // elements.
    const std::vector<QStringList> all = printed.front();
    ASSERT_GE(all.size(), 3u) << "the grid needs pages enough to choose among";
    EXPECT_EQ(offered, int(all.size()));

    fromPage = 2;
    toPage = 3;
    ASSERT_TRUE(PrintGrid(*grid, {2000, 2000}, services));
    ASSERT_EQ(printed.size(), 2u);
    // The dialog counts pages from 1 and includes both ends, while the iterators count from 0 and
    // leave out the end. Pages 2 to 3 are therefore the elements 1 and 2, from begin + 1 up to
    // begin + 3.
    EXPECT_EQ(printed.back(), std::vector<QStringList>(all.begin() + 1, all.begin() + 3));
}

TEST_P(ReportOutputTest, ASavedDocumentLoadsInPlaceOfTheReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    ReportOutput output(run, scripted());
    // A copy, since the loaded document takes the place of the pages that output returns.
    const std::vector<ReportPage> shown = output.pages();
    test::ScriptedMessages messages;
    ASSERT_FALSE(shown.empty());

    saveAnswer = dir.filePath(QStringLiteral("kept.rdf"));
    ASSERT_TRUE(output.tbSave());
    QFile foreign(dir.filePath(QStringLiteral("foreign.rdf")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a report");
    // Closed before loading, so that the text has reached the file by the time it is read.
    foreign.close();

    openAnswer = foreign.fileName();
    EXPECT_FALSE(output.tbLoad());
    // A refused file must leave the report on show and not an empty document.
    EXPECT_FALSE(output.showingDocument());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("The file is not a report document.")));

    openAnswer = saveAnswer;
    ASSERT_TRUE(output.tbLoad());
    EXPECT_TRUE(output.showingDocument());
    // The sizes are asserted first because the loop indexes the loaded pages by the number of the
    // original ones.
    ASSERT_EQ(output.pages().size(), shown.size());
    for (size_t p = 0; p < shown.size(); ++p)
        EXPECT_TRUE(output.pages()[p].items == shown[p].items) << "page " << p;
    // Once the report has changed, the loaded document gives way to it.
    output.reportChanged();
    EXPECT_FALSE(output.showingDocument());
}

TEST_P(ReportOutputTest, PrintSetupLaysTheReportOutForThePaperChosen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportRun run(services());
    ASSERT_TRUE(startBlotter(run));
    ReportOutput output(run, scripted());
    ASSERT_FALSE(output.pages().empty());
    // Portrait is the starting point; the landscape check at the end would prove nothing without
    // it.
    EXPECT_LT(output.pages().front().paper.width, output.pages().front().paper.height);

    EXPECT_FALSE(output.tbPrintSetup()) << "cancelled: nothing changes";
    EXPECT_LT(output.pages().front().paper.width, output.pages().front().paper.height);

    setupPaper = true;
    EXPECT_TRUE(output.tbPrintSetup());
    ASSERT_FALSE(output.pages().empty());
    EXPECT_GT(output.pages().front().paper.width, output.pages().front().paper.height);
}

TEST_P(ReportOutputTest, WhatIfTradesGoToThePortfolioEngine)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        // The block ends this run and its output before the portfolio report is started.
        ReportRun run(services());
        ASSERT_TRUE(startBlotter(run));
        ReportOutput output(run, scripted());
        EXPECT_FALSE(output.canWhatIf()) << "a report without an engine offers no what-if trades";
        EXPECT_FALSE(output.tbWhatIf());
    }
    const qint32 positions = stored({.group = ReportGroupKind::Portfolio, .type = 3});
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), positions, parameters({accountPat, accountSam})));
    ReportOutput output(run, scripted());
    ASSERT_TRUE(output.canWhatIf());
    test::ScriptedMessages messages;

    // With no postings the scripted dialog has nothing to hand over and returns no trade, just as
    // a cancelled one does.
    postings.clear();
    EXPECT_FALSE(output.tbWhatIf()) << "cancelled";
    EXPECT_EQ(askedIds, QList<int>({accountPat, accountSam}));
    EXPECT_TRUE(run.engine()->whatIfLots().empty());

    trading::Transaction buy;
    buy.lAcctID = accountPat;
    buy.lProdID = product;
    buy.nTypeOfTrans = 0;
    buy.TransDate = QDateTime(QDate(2024, 7, 1), QTime(0, 0));
    // The carry date and the carry and adjusted prices repeat the trade's own date and price, so
    // the purchase of 3 at 11 brings in no second value that could get it refused.
    buy.sCarryDate = buy.TransDate;
    buy.fBuySellQuant = 3;
    buy.fQuanOnHand = 3;
    buy.fUnitPrice = *Price::parse(QStringLiteral("11"));
    buy.fCarryPrice = buy.fUnitPrice;
    buy.fAdjUnitPrice = buy.fUnitPrice;
    buy.fAdjCarryPrice = buy.fUnitPrice;
    postings = {buy};
    EXPECT_TRUE(output.tbWhatIf()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(run.engine()->whatIfLots().size(), 1u);

    // A trade on an account the report does not hold is refused with the engine's message.
    buy.lAcctID = accountPat + accountSam + 100;
    postings = {buy};
    messages.clear();
    EXPECT_FALSE(output.tbWhatIf());
    EXPECT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(refusedWhileOpen, 1) << "refused while the dialog was open";
    // Still the one lot of the accepted purchase: the refused trade was not added and did not push
    // the earlier one out.
    EXPECT_EQ(run.engine()->whatIfLots().size(), 1u);

    output.tbRemoveWhatIfs();
    EXPECT_TRUE(run.engine()->whatIfLots().empty());
}

TEST_P(ReportOutputTest, AWhatIfTheEngineRefusesIsRefusedWhileTheDialogIsOpen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 positions = stored({.group = ReportGroupKind::Portfolio, .type = 3});
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), positions, parameters({accountPat})));
    ReportOutput output(run, scripted());
    ASSERT_TRUE(output.canWhatIf());
    // Picks the account's earliest trade of quantity 10 by its id, as the lot that both sales
    // below draw on.
    const qint32 lot =
        db().scalar(QStringLiteral("SELECT MIN(id) FROM trans WHERE acc_id = ? AND bsquant = 10"), {accountPat}).toInt();
    // A query that finds nothing converts to 0, so this stops the test before it sells from a lot
    // that does not exist.
    ASSERT_NE(lot, 0);

    trading::Transaction sale;
    sale.lAcctID = accountPat;
    sale.lProdID = product;
    sale.nTypeOfTrans = int(trading::TransType::Sale);
    sale.lBuyID = lot; // Select Lot
    sale.TransDate = QDateTime(QDate(2024, 7, 1), QTime(0, 0));
    sale.sCarryDate = sale.TransDate;
    sale.fUnitPrice = *Price::parse(QStringLiteral("12"));
    sale.fCarryPrice = sale.fAdjUnitPrice = sale.fAdjCarryPrice = sale.fUnitPrice;
    // Both sales copy the same base and differ in quantity alone: 10000 is far more than the lot's
    // 10, while 4 fits into it.
    trading::Transaction tooMuch = sale;
    tooMuch.fBuySellQuant = 10000;
    trading::Transaction corrected = sale;
    corrected.fBuySellQuant = 4;

    // The refusal comes before the dialog closes; the corrected entries are then taken.
    test::ScriptedMessages messages;
    // The scripted dialog offers tooMuch first, which is refused and counted, and then corrected,
    // which is accepted and returned. The command therefore succeeds with one refusal and one
    // message behind it.
    postings = {tooMuch, corrected};
    EXPECT_TRUE(output.tbWhatIf()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(refusedWhileOpen, 1);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("There is not enough on hand in your chosen lot to close the position.")});
    ASSERT_EQ(run.engine()->whatIfLots().size(), 1u);
    EXPECT_EQ(run.engine()->whatIfLots().front().fBuySellQuant, 4.0);

    // Refused and then closed: nothing is added, and nothing is said again after the dialog.
    messages.clear();
    // Set back by hand because the counter still holds the refusal of the first command.
    refusedWhileOpen = 0;
    postings = {tooMuch};
    EXPECT_FALSE(output.tbWhatIf());
    EXPECT_EQ(refusedWhileOpen, 1);
    EXPECT_EQ(messages.texts().size(), 1);
    // The one lot is the sale of 4 accepted before.
    EXPECT_EQ(run.engine()->whatIfLots().size(), 1u);
}

TEST_P(ReportOutputTest, TheReportTabsCommandsActOnTheViewersPages)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = stored({.detailFields = {QStringLiteral("tradeblotter.acc_id"), QStringLiteral("tradeblotter.bsquant")}});
    Reports control(services(Visibility::owners({5})));
    control.resize(900, 700);
    control.setOutputServices(scripted());
    int group = code(ReportGroupKind::TradeBlotter);
    shell::ReportParameters p = blotterItems({});
    // Here false is the good answer, the opposite of ReportRun::Start.
    ASSERT_FALSE(control.StartReport(group, id, p));
    // The reference is used again after the restarts below, so the control has to keep the same
    // output object through them.
    ReportOutput& output = control.output();
    const std::vector<ReportPage> shown = output.pages();
    ASSERT_EQ(shown.size(), 1u);
    // Asking for the pages has to finish the layout, or an export could hold just those laid out
    // so far.
    EXPECT_FALSE(control.viewer()->paginating()) << "the commands need every page";

    // The text export of the viewer's pages.
    saveAnswer = dir.filePath(QStringLiteral("tab.txt"));
    ASSERT_TRUE(output.tbExport(0));
    QFile text(saveAnswer);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QStringLiteral("P-1")));

    // A landscape paper lays the report out again in the viewer.
    setupPaper = true;
    ASSERT_TRUE(output.tbPrintSetup());
    ASSERT_FALSE(output.pages().empty());
    // Read from the viewer and not from output, to show that the new layout has reached the
    // screen's side as well.
    EXPECT_GT(control.viewer()->pages().front().paper.width, control.viewer()->pages().front().paper.height);

    // A saved document shows in the viewer until the report restarts.
    saveAnswer = dir.filePath(QStringLiteral("tab.rdf"));
    ASSERT_TRUE(output.tbSave());
    // Puts the report back on show, so that the document loaded next really has something to
    // replace.
    control.RestartReport();
    openAnswer = saveAnswer;
    ASSERT_TRUE(output.tbLoad());
    EXPECT_FALSE(control.viewer()->paginating());
    ASSERT_EQ(control.viewer()->pages().size(), 1u);
    EXPECT_TRUE(control.viewer()->pages().front().items == output.pages().front().items);
    // Loading goes back to the first page, counted from 0.
    EXPECT_EQ(control.viewer()->currentPage(), 0);
    control.RestartReport();
    EXPECT_FALSE(output.showingDocument());
    EXPECT_GT(control.output().pages().front().paper.width, control.output().pages().front().paper.height)
        << "the paper chosen stays for the restart";
}

// A report printed to a PDF file on a full disk: the printer's PDF engine
// does not look at its writes and its end says done, so a short PDF took the
// place of the user's earlier file under success.
TEST(PrintPagesTest, APdfFileTheDiskCannotHoldIsRefusedAndTheEarlierFileKept)
{
    std::vector<ReportPage> pages(3);
    for (ReportPage& page : pages) {
        PageItem item;
        item.box = QRect(1440, 1440, 4000, 400);
        item.text = QStringLiteral("Quarterly review");
        item.font.name = QStringLiteral("Arial");
        item.font.size = 12;
        page.items.push_back(item);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("review.pdf"));
    {
        // Stands for the user's earlier file, which has to survive the failed printout unchanged.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("last quarter's review");
    }
    // Starts as true so that the check below passes solely on a false returned by PrintPages.
    bool printed = true;
    {
        // The block ends the size limit and then the printer before the folder is looked at, so
        // the checks see what is left once both are gone.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Set after the earlier file has been written, and too small for the PDF of the three
        // pages.
        test::FileSizeLimit disk(2000);
        printed = PrintPages(printer, pages);
    }
    EXPECT_FALSE(printed);
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("last quarter's review"));
    // No partly written file may stay behind, under a visible name or a hidden one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("review.pdf")});
    // With room, the same printing replaces it with the whole PDF.
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_TRUE(PrintPages(printer, pages));
    }
    // A PDF file begins with "%PDF", which the earlier text did not, so the replacement has really
    // taken place.
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_TRUE(whole.readAll().startsWith("%PDF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("review.pdf")});
}

TEST(PrintPagesTest, APdfPrinterGetsTheCopiesAndOrderTheDialogAskedFor)
{
    // The sheets are recognised by the text read back from the PDF, which takes an outside tool.
    if (!test::havePdfText())
        GTEST_SKIP() << "pdftotext is not installed";
    std::vector<ReportPage> pages;
    for (const char* name : {"SheetA", "SheetB", "SheetC"}) {
        ReportPage page;
        PageItem item;
        item.box = QRect(1440, 1440, 4000, 400);
        item.text = QString::fromLatin1(name);
        item.font.name = QStringLiteral("Arial");
        item.font.size = 12;
        page.items.push_back(item);
        pages.push_back(page);
    }
    // With two copies, collating repeats the whole set (A B C A B C), and without it each sheet is
    // repeated before the next (A A B B C C). Last page first turns the order round within each
    // set: C B A C B A.
    const struct {
        int copies;
        bool collate;
        QPrinter::PageOrder order;
        QStringList printed;
    } cases[] = {
        {1, true, QPrinter::FirstPageFirst, {"SheetA", "SheetB", "SheetC"}},
        {2, true, QPrinter::FirstPageFirst, {"SheetA", "SheetB", "SheetC", "SheetA", "SheetB", "SheetC"}},
        {2, false, QPrinter::FirstPageFirst, {"SheetA", "SheetA", "SheetB", "SheetB", "SheetC", "SheetC"}},
        {1, true, QPrinter::LastPageFirst, {"SheetC", "SheetB", "SheetA"}},
        {2, true, QPrinter::LastPageFirst, {"SheetC", "SheetB", "SheetA", "SheetC", "SheetB", "SheetA"}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The cases share one path, so each printout has to replace the one before it.
        const QString path = dir.filePath(QStringLiteral("copies.pdf"));
        {
            // The block destroys the printer before the file is read back.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(c.collate);
            printer.setPageOrder(c.order);
            ASSERT_TRUE(ReportOutputServices::program(nullptr).print(printer, pages));
        }
        QStringList printed;
        // pdftotext ends a page with a form feed, so splitting there gives one piece per sheet.
        // Pieces of white space alone are dropped, and trimming leaves just the sheet's name to
        // compare.
        for (const QString& sheet : test::pdfText(path).split(QChar(u'\f'), Qt::SkipEmptyParts))
            if (!sheet.trimmed().isEmpty())
                printed << sheet.trimmed();
        EXPECT_EQ(printed, c.printed) << c.copies << " copies, collate " << c.collate << ", order " << int(c.order);
    }
}

// gtest runs the bodies of TEST_P cases through an instantiation such as this one; the plain tests
// do not depend on it.
TAVRELL_BOTH_ENGINES(ReportOutputTest);

// The export's save dialog offers the format's files; a name typed without
// an extension was written as a file of no kind ("Q3 Directory" beside the
// "*.rtf" the dialog showed). It gets the format's extension, and a name
// typed with one keeps it.
TEST(ReportOutputSaveDialogTest, ANameTypedWithoutAnExtensionGetsTheFormats)
{
    QTemporaryDir dir;
    const auto in = [&dir](const QString& name) { return dir.filePath(name); };
    // proposed is a full path, while typed is a bare name. The expected file therefore lies in the
    // folder of the proposal, and saved gives its name there.
    struct Case {
        const char* what;
        QString filter;
        QString proposed;
        QString typed;
        QString saved;
    };
    // The filter decides the extension and the proposal does not: "kept" becomes kept.rdf although
    // the proposal was last.pdf. Where a format has two extensions "q3" gets .html, and "q3.out"
    // stays as typed even under the PDF filter.
    const Case cases[] = {
        {"rich text", exportFormat(1)->filter, in(proposedExportFileName(QStringLiteral("Contact Directory"), ".rtf")),
         QStringLiteral("Q3 Directory"), QStringLiteral("Q3 Directory.rtf")},
        {"HTML, of two extensions", exportFormat(3)->filter,
         in(proposedExportFileName(QStringLiteral("Contact Directory"), ".html")), QStringLiteral("q3"),
         QStringLiteral("q3.html")},
        {"a workbook", exportFormat(4)->filter, in(proposedExportFileName(QStringLiteral("Open Invoices"), ".xlsx")),
         QStringLiteral("q3"), QStringLiteral("q3.xlsx")},
        {"its extension typed", exportFormat(0)->filter, in(proposedExportFileName(QStringLiteral("Directory"), ".txt")),
         QStringLiteral("q3.txt"), QStringLiteral("q3.txt")},
        {"another extension typed", exportFormat(2)->filter, in(proposedExportFileName(QStringLiteral("Directory"), ".pdf")),
         QStringLiteral("q3.out"), QStringLiteral("q3.out")},
        {"a report document after an export", reportDocumentFilter(), in(QStringLiteral("last.pdf")),
         QStringLiteral("kept"), QStringLiteral("kept.rdf")},
    };
    // The program's own services, so the real file dialog opens and its handling of the typed name
    // is what gets tested.
    const ReportOutputServices services = ReportOutputServices::program(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before saveFileName, which does not return until its dialog has been
        // answered.
        test::typeInNextFileDialog(c.typed);
        const QString chosen = services.saveFileName(c.filter, c.proposed);
        EXPECT_EQ(chosen, in(c.saved));
    }
}

} // namespace
