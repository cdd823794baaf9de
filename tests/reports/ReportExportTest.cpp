/*
 * Checks what the pages of a laid-out report turn into: text, rich text, PDF, HTML and spreadsheet
 * files, a saved report document, printed pages and painted pixels. The export tests take pages,
 * either run from a small report or built by hand, write them to a temporary folder and read the
 * result back. The shared fixture sets the US locale before it builds its report, because the
 * formatted amounts and dates become part of the pages. Printing goes through callbacks that stand
 * for the dialog and the printer, so no device is needed. The grid tests feed a computed table
 * model through the grid template, and the painter tests look at the pixels of an image.
 */
#include "TinyReport.h"
#include "XlsxReader.h"

#include "reports/render/PagePainter.h"
#include "reports/render/ReportDocument.h"
#include "reports/render/ReportExport.h"
#include "reports/render/ReportRun.h"
#include "reports/render/rptMSFlexTemplate.h"
#include "reports/render/ui/ReportOutput.h"
#include "support/FullDisk.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

using namespace tavrell;
using namespace tavrell::reports;
using tavrell::test::TinyReport;

namespace {

// The ampersand, angle brackets and quotes matter to HTML, the braces and the backslash to rich
// text. The escaped forms are spelled out in HtmlAndRtfKeepTheTextsEscaped and the first part
// again in the PDF test, so a change here has to be followed there.
const QString SpecialName = QStringLiteral("Smith & <Sons> {\"x\"} \\ end");

/// The fixed report every export is checked on: a title, a page header and
/// 120 detail rows (a name, an amount and a date) over three pages; the
/// first row carries the characters each format must escape.
struct ThreePageReport {
    // The list of fields fixes the order of the values in each row: two group values, the name,
    // the amount, the date. The group values stay null because this report has no groups.
    ThreePageReport()
        : r({QStringLiteral("t.g1"), QStringLiteral("t.g2"), QStringLiteral("t.name"), QStringLiteral("t.amount"),
             QStringLiteral("t.when")})
    {
        r.fields.fields.insert(QStringLiteral("t.when"), {FieldType::Date});
        r.section(QStringLiteral("ReportHeader"), 300);
        r.label(QStringLiteral("ReportHeader"), QStringLiteral("lblTitle"), QStringLiteral("Title"));
        r.section(QStringLiteral("PageHeader"), 300);
        r.label(QStringLiteral("PageHeader"), QStringLiteral("lblHead"), QStringLiteral("Head"));
        r.section(QStringLiteral("Detail"), 250);
        r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"), QRect(0, 0, 2400, 250));
        r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"),
                QRect(2600, 0, 1800, 250))
            .Alignment = 1;
        r.field(QStringLiteral("Detail"), QStringLiteral("txtWhen"), QStringLiteral("t.when"), QRect(4600, 0, 1800, 250));
        r.row({QVariant(), QVariant(), SpecialName, QStringLiteral("1234.56"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))});
        // Row i carries the amount i and the day i days after 1 January 2024, so expected values
        // can be worked out from the name: Row 7 is $7.00 on 8 January. Counting starts at 1
        // because the special row above is the first of the 120, which makes Row 119 the last.
        for (int i = 1; i < 120; ++i)
            r.row({QVariant(), QVariant(), QStringLiteral("Row %1").arg(i), QString::number(i),
                   QDateTime(QDate(2024, 1, 1).addDays(i), QTime(0, 0))});
        ok = r.run();
    }
    TinyReport r;
    // Holds the outcome of the run, since GoogleTest's ASSERT macros cannot be used in a
    // constructor; SetUp checks it before a test touches the pages.
    bool ok = false;
};

// Gives each test its own freshly run report and its own temporary folder, so files written by one
// test cannot be seen by another.
class ReportExportTest : public test::UsLocaleTest {
protected:
    void SetUp() override
    {
        // The base class has to go first: the report is run two lines below, and its texts are
        // fixed at that moment.
        test::UsLocaleTest::SetUp();
        // Made once the locale is set: the texts are formatted as a US user sees them.
        report = std::make_unique<ThreePageReport>();
        ASSERT_TRUE(report->ok) << report->r.error.toStdString();
        // The tests below index pages 0 to 2 and count page marks, so a layout change that gives
        // another number of pages stops here instead of failing in each of them.
        ASSERT_EQ(report->r.pages.size(), 3u);
        ASSERT_TRUE(dir.isValid());
    }
    const std::vector<ReportPage>& pages() const { return report->r.pages; }
    // Exports the fixture's pages to a file in the temporary folder and returns its bytes. The
    // file stays there, which the PDF and spreadsheet tests rely on: they ignore the bytes and
    // open the file by its path. The checks are EXPECT and not ASSERT because a function that
    // returns a value cannot use the fatal kind.
    QByteArray exported(ReportExportFormat format, const QString& name)
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(ExportReport(pages(), format, path, QStringLiteral("Tiny"), &error)) << error.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Held by pointer so that it can be built in SetUp after the locale is set; a plain member
    // would be built with the fixture, too early.
    std::unique_ptr<ThreePageReport> report;
    QTemporaryDir dir;
};

TEST_F(ReportExportTest, DataFieldsCarryTheirValueAndType)
{
    // The item is found by its formatted text, which just the first row has, and then checked for
    // the raw value behind it: the text reads $1,234.56 while the value stays 1234.56. The
    // spreadsheet export needs that value and type to write a number.
    const PageItem* amount = nullptr;
    for (const PageItem& item : pages()[0].items)
        if (item.text == QStringLiteral("$1,234.56"))
            amount = &item;
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->fieldType, FieldType::Currency);
    EXPECT_EQ(amount->value.toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(amount->section, Section::Detail);
}

TEST_F(ReportExportTest, TextIsEachPageInReadingOrderWithFormFeeds)
{
    const QString text = QString::fromUtf8(exported(ReportExportFormat::Text, QStringLiteral("r.txt")));
    // Form feeds stand between pages, not after them: three pages have two, which split into three
    // parts. One more at the end would give a fourth, empty part and fail the count.
    const QStringList pageTexts = text.split(u'\f');
    ASSERT_EQ(pageTexts.size(), 3);
    const QStringList lines = pageTexts[0].split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Title"));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("Head"));
    // One line per row: the name, the amount ending at its box's right edge, the date.
    EXPECT_TRUE(lines[2].trimmed().startsWith(SpecialName)) << lines[2].toStdString();
    // The expected date comes from the formatter the report's own values are meant to match, so
    // the test checks the place of the date and does not fix its written form.
    const QString date = FormatFieldValue(QDate(2024, 3, 5), FieldType::Date, -1, true);
    // A missing text gives -1 from indexOf, so these two comparisons also fail when the amount or
    // the date is absent from the line.
    EXPECT_GT(lines[2].indexOf(QStringLiteral("$1,234.56")), SpecialName.size()) << lines[2].toStdString();
    EXPECT_LT(lines[2].indexOf(QStringLiteral("$1,234.56")), lines[2].indexOf(date)) << lines[2].toStdString();
    // The second page starts with the page header, without the title, which belongs to the report
    // header and stands on the first page alone.
    EXPECT_EQ(pageTexts[1].split(u'\n').front().trimmed(), QStringLiteral("Head"));
    EXPECT_TRUE(pageTexts[2].contains(QStringLiteral("Row 119")));
}

// A value wider than its column pushed the rest of its line to the right,
// so the columns no longer stood under their headings. Every line's columns
// now start where the other lines' do, the column widened by what its widest
// value needs; nothing is cut, and a text the page wraps keeps to its column
// on the lines below.
TEST_F(ReportExportTest, TextColumnsLineUpAfterAValueWiderThanItsColumn)
{
    // The name column is 1500 twips wide, the amount 900 and the code starts at 2640. The second
    // row has an amount of 13 characters, too wide for its column, and the third a name that has
    // to wrap, so both ways of outgrowing a column meet in one text.
    TinyReport r({QStringLiteral("t.g1"), QStringLiteral("t.g2"), QStringLiteral("t.name"), QStringLiteral("t.amount"),
                  QStringLiteral("t.code")});
    r.fields.fields.insert(QStringLiteral("t.code"), {FieldType::Text});
    r.section(QStringLiteral("PageHeader"), 250);
    r.label(QStringLiteral("PageHeader"), QStringLiteral("lblName"), QStringLiteral("Name"), QRect(0, 0, 1500, 250));
    r.label(QStringLiteral("PageHeader"), QStringLiteral("lblAmount"), QStringLiteral("Amount"), QRect(1620, 0, 900, 250))
        .Alignment = 1;
    r.label(QStringLiteral("PageHeader"), QStringLiteral("lblCode"), QStringLiteral("Code"), QRect(2640, 0, 900, 250));
    r.section(QStringLiteral("Detail"), 250);
    r.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"), QRect(0, 0, 1500, 250));
    r.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(1620, 0, 900, 250))
        .Alignment = 1;
    r.field(QStringLiteral("Detail"), QStringLiteral("txtCode"), QStringLiteral("t.code"), QRect(2640, 0, 900, 250));
    r.row({QVariant(), QVariant(), QStringLiteral("Ames"), 12.5, QStringLiteral("A1")});
    r.row({QVariant(), QVariant(), QStringLiteral("Vanderhoeven"), 1234567.89, QStringLiteral("B2")});
    r.row({QVariant(), QVariant(), QStringLiteral("Bell Brothers Holdings of Williamsburg"), 3, QStringLiteral("C3")});
    ASSERT_TRUE(r.run()) << r.error.toStdString();

    const QStringList lines = QString::fromUtf8(reportText(r.pages)).split(u'\n', Qt::SkipEmptyParts);
    // Gives the place just after the text, or -1 when the line lacks it. Amounts are right
    // aligned, so their ends must agree with the heading's end; names and codes are left aligned,
    // so for the codes the starts are compared.
    const auto endOf = [](const QString& line, const QString& text) {
        const qsizetype at = line.indexOf(text);
        return at < 0 ? -1 : at + text.size();
    };
    // One heading, three rows and at least one line for the rest of the wrapped name.
    ASSERT_GE(lines.size(), 5) << lines.join(u'\n').toStdString();
    const QString& heading = lines[0];
    const qsizetype amountEnd = endOf(heading, QStringLiteral("Amount"));
    const qsizetype codeAt = heading.indexOf(QStringLiteral("Code"));
    struct Row { const char* name; const char* amount; const char* code; };
    // The third row is looked up by Bell alone, because the rest of that name may stand on the
    // lines below while the amount and the code stay on its first line.
    const Row rows[] = {{"Ames", "$12.50", "A1"}, {"Vanderhoeven", "$1,234,567.89", "B2"}, {"Bell", "$3.00", "C3"}};
    for (const Row& row : rows) {
        const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                       [&](const QString& l) { return l.trimmed().startsWith(QLatin1String(row.name)); });
        ASSERT_NE(line, lines.cend()) << row.name << "\n" << lines.join(u'\n').toStdString();
        EXPECT_EQ(endOf(*line, QLatin1String(row.amount)), amountEnd) << row.name << "\n" << lines.join(u'\n').toStdString();
        EXPECT_EQ(line->indexOf(QLatin1String(row.code)), codeAt) << row.name << "\n" << lines.join(u'\n').toStdString();
    }
    // The long name the page wraps goes on below, wrapped at its column's width.
    const QString all = lines.join(u' ').simplified();
    EXPECT_TRUE(all.contains(QStringLiteral("Williamsburg"))) << lines.join(u'\n').toStdString();
    const auto rest = std::find_if(lines.cbegin(), lines.cend(),
                                   [](const QString& l) { return l.trimmed().endsWith(QLatin1String("Williamsburg")); });
    ASSERT_NE(rest, lines.cend()) << lines.join(u'\n').toStdString();
    // The whole line with the end of the name must be shorter than the offset where the codes
    // start, so the wrapped text can neither reach into the code column nor have been moved under
    // it.
    EXPECT_LT(rest->size(), codeAt) << "the note's second line stays left of the codes";
}

TEST_F(ReportExportTest, PdfReadsBackAsThreePagesOfText)
{
    exported(ReportExportFormat::Pdf, QStringLiteral("r.pdf"));
    const QString text = test::pdfText(dir.filePath(QStringLiteral("r.pdf")));
    // Empty parts are skipped so that a form feed after the last page does not count as a fourth
    // page.
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), 3) << text.left(400).toStdString();
    const qsizetype title = pageTexts[0].indexOf(QStringLiteral("Title"));
    const qsizetype head = pageTexts[0].indexOf(QStringLiteral("Head"));
    const qsizetype first = pageTexts[0].indexOf(QStringLiteral("Smith & <Sons>"));
    // Together the three checks prove presence as well as order: the title is at 0 or later, and
    // the heading and the name must each come after the text before it, which -1 cannot.
    EXPECT_GE(title, 0);
    EXPECT_LT(title, head);
    EXPECT_LT(head, first);
    EXPECT_TRUE(pageTexts[0].contains(QStringLiteral("$1,234.56")));
    EXPECT_TRUE(pageTexts[2].contains(QStringLiteral("Row 119")));
}

// A page wider than its paper (a maturity schedule widened to its last
// year's column) prints brought within the paper; the HTML page showed it
// cut at the paper's edge. Its items now stand in a block scaled as the
// printer scales them, the paper's size kept; a page that fits has none.
TEST_F(ReportExportTest, HtmlBringsAPageWiderThanItsPaperWithinIt)
{
    // Makes a page with one text, 1500 twips wide, at the given left edge. At 1440 it ends at 2940
    // and fits the paper; at 20000 it ends at 21500, far beyond 12240.
    const auto pageWithTextAt = [](qint32 left) {
        ReportPage page;
        page.paper = PageSetup{};  // 12240 twips wide
        PageItem text;
        text.box = QRect(left, 1440, 1500, 250);
        text.text = QStringLiteral("2047");
        page.items.push_back(text);
        return page;
    };
    const ReportPage wide = pageWithTextAt(20000);
    // The expected scale is taken from the painter itself, so the HTML is held to the same factor
    // as the printed page. The assertion makes sure that the page really is too wide, without
    // which the rest would prove nothing.
    const double fit = PagePainter::fitToPaper(wide);
    ASSERT_LT(fit, 1.0);
    const QString html = QString::fromUtf8(reportHtml({pageWithTextAt(1440), wide}, QStringLiteral("Maturity")));
    const QString scaled = QStringLiteral("transform:scale(%1)").arg(QString::number(fit, 'f', 6));
    EXPECT_EQ(html.count(QStringLiteral("transform:")), 1) << "only the page that is too wide";
    // Finds the second page's block by searching from one character after the first. The scaled
    // block must come after it and the text after that, which ties the scaling to the wide page
    // and not to the one that fits.
    const qsizetype second = html.indexOf(QStringLiteral("class=\"page\""), html.indexOf(QStringLiteral("class=\"page\"")) + 1);
    const qsizetype block = html.indexOf(scaled);
    ASSERT_GT(second, 0);
    EXPECT_GT(block, second);
    EXPECT_GT(html.indexOf(QStringLiteral(">2047</div>"), second), block) << "the column is in the scaled block";
    // The size in CSS pixels is 96 to the inch: 12240 twips / 1440 = 8.5 inches = 816 pixels, and
    // 11 inches = 1056 pixels.
    EXPECT_TRUE(html.contains(QStringLiteral("width:816.00px;height:1056.00px;"))) << "the page keeps its paper's size";
}

// A font named with an apostrophe ended the style's font string early in
// the browser, which reads "&#39;" back as the apostrophe before the style:
// the text lost its size, weight and colour. Read here by Qt's own HTML and
// style reader, as a browser reads the attribute.
TEST_F(ReportExportTest, HtmlKeepsTheStyleOfAFontNamedWithQuotes)
{
    // The first face has the apostrophe; the second joins a backslash, double quotes, an ampersand
    // and angle brackets, so it tests the quoting of the style string and that of the HTML
    // attribute around it at once.
    for (const QString& face : {QStringLiteral("O'Brien Sans"), QStringLiteral("Back\\slash \"Quoted\" & <Co>")}) {
        ReportPage page;
        page.paper = PageSetup{};
        PageItem text;
        text.box = QRect(1440, 1440, 4000, 400);
        text.text = QStringLiteral("Styled");
        text.font.name = face;
        text.font.size = 14;
        text.font.bold = true;
        text.color = 0x0000FF;  // red, as the report stores colours
        page.items.push_back(text);
        QTextDocument document;
        document.setHtml(QString::fromUtf8(reportHtml({page}, QStringLiteral("Fonts"))));
        // The found cursor has the word selected and stands at its end, and charFormat reads the
        // character before the cursor, so this is the format of the word itself.
        const QTextCursor found = document.find(QStringLiteral("Styled"));
        ASSERT_FALSE(found.isNull()) << face.toStdString();
        const QTextCharFormat format = found.charFormat();
        // The name has to come back whole as the first family. The size, weight and colour checked
        // after it show that the declarations around the name were read as well.
        EXPECT_EQ(format.fontFamilies().toStringList().value(0), face) << face.toStdString();
        EXPECT_EQ(format.fontPointSize(), 14.0) << face.toStdString();
        EXPECT_EQ(format.fontWeight(), QFont::Bold) << face.toStdString();
        EXPECT_EQ(format.foreground().color(), QColor(Qt::red)) << face.toStdString();
    }
}

// The rich text of such a page set its columns at tab stops beyond the
// right margin, where a word processor wraps the line: the last years'
// columns stood under the first ones. Its places and font sizes are now
// scaled to stand between the margins; a page that fits keeps its own.
TEST_F(ReportExportTest, RichTextBringsAPageWiderThanItsPaperWithinTheMargins)
{
    // Makes a page of three right-aligned columns, the last at the given left edge. Being right
    // aligned, each sets its tab stop at the right edge of its box, which the expected numbers
    // below are built on.
    const auto pageWithColumns = [](qint32 last) {
        ReportPage page;
        page.paper = PageSetup{};  // 12240 twips wide, 1440 margins
        for (const qint32 left : {1440, 4000, last}) {
            PageItem text;
            text.box = QRect(left, 1440, 1500, 250);
            text.text = QStringLiteral("Year%1").arg(left);
            text.alignment = 1;
            text.font.size = 10;
            page.items.push_back(text);
        }
        return page;
    };
    // Collects the positions of the tab stops in the order they are written. The pattern needs
    // digits straight after the control word, so other words that start with the same letters are
    // passed over.
    const auto tabStops = [](const QString& rtf) {
        QList<int> stops;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\\\tx(\\d+)")).globalMatch(rtf);
        while (it.hasNext())
            stops << it.next().captured(1).toInt();
        return stops;
    };
    const qint32 printable = PageSetup{}.printWidth();

    const QString fits = QString::fromLatin1(reportRtf({pageWithColumns(8000)}, QStringLiteral("Maturity")));
    // Tab stops count from the left margin, and the right edge of a QRect is left + width - 1,
    // hence the 1499. The second column gives 4000 + 1499 - 1440 = 4059.
    EXPECT_EQ(tabStops(fits), (QList<int>{1440 + 1499 - 1440, 4000 + 1499 - 1440, 8000 + 1499 - 1440}));
    // Rich text gives font sizes in half points, so 10 points are written as 20.
    EXPECT_TRUE(fits.contains(QStringLiteral("\\fs20"))) << "a page that fits keeps its font size";

    const QString wide = QString::fromLatin1(reportRtf({pageWithColumns(30000)}, QStringLiteral("Maturity")));
    const QList<int> stops = tabStops(wide);
    ASSERT_EQ(stops.size(), 3);
    EXPECT_LE(stops.back(), printable) << "the last column within the right margin";
    // The last stop may fall short by rounding, but by less than 20 twips; a page shrunk more than
    // it needs would fail here.
    EXPECT_GT(stops.back(), printable - 20) << "the page fills the printable width";
    EXPECT_LT(stops[0], stops[1]);
    // The factor brings the span from the left margin to the last column's right edge, 30000 +
    // 1500 - 1440 = 30060 twips, to the printable width. With 9360 printable twips that is about
    // 0.311: the second stop goes from 4059 to about 1264 and the font from 20 half points to 6.
    const double fit = double(printable) / (30000 + 1500 - 1440);
    EXPECT_NEAR(stops[1], (4000 + 1499 - 1440) * fit, 1) << "the columns keep their places, scaled";
    EXPECT_TRUE(wide.contains(QStringLiteral("\\fs%1").arg(std::lround(10 * fit * 2)))) << "fonts scaled alike";
    EXPECT_FALSE(wide.contains(QStringLiteral("\\fs20")));
}

TEST_F(ReportExportTest, HtmlAndRtfKeepTheTextsEscaped)
{
    struct Case {
        const char* name;
        ReportExportFormat format;
        QString file;
        QString expected;   // the special name as the format writes it
        QString forbidden;  // what must not appear unescaped
        QString pageMark;
    };
    // HTML has to change the ampersand, the angle brackets and the quotes and leaves the
    // backslash; rich text does the reverse and guards the braces and the backslash. Each case
    // forbids the part that would break that format if it were left as it is.
    const Case cases[] = {
        {"html", ReportExportFormat::Html, QStringLiteral("r.html"),
         QStringLiteral("Smith &amp; &lt;Sons&gt; {&quot;x&quot;} \\ end"), QStringLiteral("<Sons>"),
         QStringLiteral("class=\"page\"")},
        {"rtf", ReportExportFormat::RichText, QStringLiteral("r.rtf"),
         QStringLiteral("Smith & <Sons> \\{\"x\"\\} \\\\ end"), QStringLiteral("{\"x\"}"), QStringLiteral("\\page")},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(exported(c.format, c.file));
        EXPECT_TRUE(text.contains(c.expected)) << c.name;
        EXPECT_FALSE(text.contains(c.forbidden)) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("$1,234.56"))) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("Row 119"))) << c.name;
        const qsizetype marks = text.count(c.pageMark);
        // HTML marks each page with a block, so three pages give 3. Rich text marks the break
        // between two pages, so they give 2.
        EXPECT_EQ(marks, c.format == ReportExportFormat::Html ? 3 : 2) << c.name;
    }
    const QString rtf = QString::fromLatin1(exported(ReportExportFormat::RichText, QStringLiteral("b.rtf")));
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
    // Walks the braces as a reader of rich text would. A backslash makes the loop skip the
    // character after it, so the escaped braces of the special name do not count. The depth may
    // not fall below zero on the way: a group closed too early would otherwise be evened out by a
    // later one.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == u'\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == u'{' ? 1 : rtf[i] == u'}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0) << "the groups of the rich text are balanced";
}

// Rich text flows as a word processor lays it out: each page's lines as
// paragraphs in reading order, a page break before every page but the
// first, no positioned frames that a word processor may run together.
TEST_F(ReportExportTest, RichTextKeepsPagesAndRowsInOrder)
{
    const QString rtf = QString::fromLatin1(exported(ReportExportFormat::RichText, QStringLiteral("pages.rtf")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\pvpg")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\posy")));
    // Two breaks split the text into three parts, so part p holds the lines of page p and a row on
    // the wrong page is not found in its part.
    const QStringList parts = rtf.split(QStringLiteral("\\pagebb"));
    ASSERT_EQ(parts.size(), qsizetype(pages().size())) << "one page break before each page after the first";
    int rows = 0;
    for (size_t p = 0; p < pages().size(); ++p) {
        // The place of the last row found on this page. Each search starts from it, so a row
        // written before its predecessor is missed and reported.
        qsizetype at = 0;
        for (const PageItem& item : pages()[p].items) {
            if (!item.text.startsWith(QStringLiteral("Row ")))
                continue;
            // The closing brace of the text's group is part of what is searched for; without it
            // Row 1 would be found in Row 10.
            const qsizetype found = parts[qsizetype(p)].indexOf(item.text + u'}', at);
            EXPECT_GE(found, at) << item.text.toStdString() << " on page " << p + 1 << ", after the row before it";
            // After a miss the place stays where it was instead of falling to -1, so one lost row
            // is reported once and the rows after it are still checked in order.
            at = std::max(at, found);
            ++rows;
        }
    }
    // One less than the 120 detail rows, because the first carries the special name. The count
    // also guards against a loop that found no rows to check.
    EXPECT_EQ(rows, 119);
    // Each detail line is one paragraph: the name, then the amount at a right tab.
    EXPECT_TRUE(rtf.contains(QRegularExpression(QStringLiteral("\\\\tqr\\\\tx\\d+[^\\n]*Row 7\\}\\\\tab\\{[^}]*\\$7\\.00\\}"))))
        << "row 7 and its amount in one line";
}

TEST_F(ReportExportTest, SpreadsheetHoldsNumbersAndDatesAsSuch)
{
    exported(ReportExportFormat::Excel, QStringLiteral("r.xlsx"));
    const auto cells = test::readFirstSheet(dir.filePath(QStringLiteral("r.xlsx")));
    ASSERT_FALSE(cells.isEmpty());
    // The title is left out and the page header written once, as the
    // headings: the detail lines start at row 2.
    EXPECT_EQ(cells.value(QStringLiteral("A1")).value, QStringLiteral("Head"));
    EXPECT_EQ(cells.value(QStringLiteral("A2")).value, SpecialName);
    EXPECT_TRUE(cells.value(QStringLiteral("A2")).isText);
    const test::SheetCell amount = cells.value(QStringLiteral("B2"));
    EXPECT_FALSE(amount.isText);
    // The cell holds the bare number; the separators come from the format code. A cell written as
    // the text $1,234.56 could not be added up.
    EXPECT_EQ(amount.value, QStringLiteral("1234.56"));
    EXPECT_EQ(amount.formatCode, QStringLiteral("#,##0.00"));
    const test::SheetCell date = cells.value(QStringLiteral("C2"));
    EXPECT_FALSE(date.isText);
    // Format 14 is the workbook standard's built-in short date, so the day is shown in the form of
    // the user's own locale.
    EXPECT_EQ(date.numberFormat, 14);
    // A date cell holds a count of days; seen from 30 December 1899, 5 March 2024 is day 45356.
    EXPECT_EQ(date.value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5))));
    // The 120 detail lines fill rows 2 to 121, Row 119 being the last. A122 must be absent, so
    // nothing of the page ends follows them.
    EXPECT_EQ(cells.value(QStringLiteral("A121")).value, QStringLiteral("Row 119"));
    EXPECT_FALSE(cells.contains(QStringLiteral("A122")));
}

// A spreadsheet of a grouped report: the column headings once, in a frozen
// first row, however many pages repeat them; each group's caption, its
// lines and its total, and the grand total at the end, amounts as numbers.
TEST_F(ReportExportTest, SpreadsheetHasFrozenHeadingsGroupsAndTotals)
{
    TinyReport g;
    g.section(QStringLiteral("ReportHeader"), 300);
    g.label(QStringLiteral("ReportHeader"), QStringLiteral("lblTitle"), QStringLiteral("Title"));
    g.section(QStringLiteral("PageHeader"), 600);
    // The print date stands in the page header but above the captions, at the top of the section
    // while they are at 300. The expected first row is Name and Amount, so the export has to tell
    // the line of captions from the lines above it.
    g.reportField(QStringLiteral("PageHeader"), QStringLiteral("txtPrinted"), QStringLiteral("rf.PrintDate"),
                  QRect(4000, 0, 2000, 250));
    g.label(QStringLiteral("PageHeader"), QStringLiteral("lblName"), QStringLiteral("Name"), QRect(0, 300, 2400, 250));
    g.label(QStringLiteral("PageHeader"), QStringLiteral("lblAmount"), QStringLiteral("Amount"),
            QRect(2600, 300, 1800, 250));
    g.group(1, QStringLiteral("t.g1"));
    g.field(QStringLiteral("GroupHeader1"), QStringLiteral("txtGroup"), QStringLiteral("t.g1"), QRect(0, 0, 2400, 250));
    // The second argument restricts the sum to the group's rows; the same sum without it, in the
    // report footer, runs over the whole report.
    g.summary(QStringLiteral("GroupFooter1"), QStringLiteral("sumGroup"), QStringLiteral("SUM({t.amount},{t.g1})"),
              QRect(2600, 0, 1800, 250));
    g.section(QStringLiteral("Detail"), 250);
    g.field(QStringLiteral("Detail"), QStringLiteral("txtName"), QStringLiteral("t.name"), QRect(0, 0, 2400, 250));
    g.field(QStringLiteral("Detail"), QStringLiteral("txtAmount"), QStringLiteral("t.amount"), QRect(2600, 0, 1800, 250));
    g.summary(QStringLiteral("ReportFooter"), QStringLiteral("sumAll"), QStringLiteral("SUM({t.amount})"),
              QRect(2600, 0, 1800, 250));
    g.section(QStringLiteral("PageFooter"), 250);
    g.label(QStringLiteral("PageFooter"), QStringLiteral("lblFoot"), QStringLiteral("Foot"));
    // Enough lines for several pages, so the page header repeats.
    for (int i = 0; i < 60; ++i)
        g.row({i < 30 ? QStringLiteral("East") : QStringLiteral("West"), QVariant(), QStringLiteral("Row %1").arg(i),
               QStringLiteral("%1.25").arg(i)});
    ASSERT_TRUE(g.run()) << g.error.toStdString();
    // With a single page the headings could not be repeated and the check that they appear once
    // would be empty.
    ASSERT_GT(g.pages.size(), 1u);

    const QString path = dir.filePath(QStringLiteral("grouped.xlsx"));
    QString error;
    ASSERT_TRUE(ExportReport(g.pages, ReportExportFormat::Excel, path, QStringLiteral("Grouped"), &error))
        << error.toStdString();
    const auto cells = test::readFirstSheet(path);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(test::frozenRows(path), 1);
    QStringList columnA;
    QStringList columnB;
    // Reads down to the first row that has neither cell. Looking at column A alone would stop at
    // East's total, which has an amount but nothing in the first column.
    for (int row = 1; cells.contains(QStringLiteral("A%1").arg(row)) || cells.contains(QStringLiteral("B%1").arg(row));
         ++row) {
        columnA << cells.value(QStringLiteral("A%1").arg(row)).value;
        columnB << cells.value(QStringLiteral("B%1").arg(row)).value;
    }
    // One row of headings, for each of the two groups a caption, thirty lines and a total, and the
    // grand total: 1 + 2 * 32 + 1 = 66.
    ASSERT_EQ(columnA.size(), 1 + 2 * 32 + 1) << columnA.join(u',').toStdString();
    EXPECT_EQ(columnA.mid(0, 3), (QStringList{"Name", "East", "Row 0"}));
    EXPECT_EQ(columnB.front(), QStringLiteral("Amount"));
    EXPECT_EQ(columnA.count(QStringLiteral("Name")), 1) << "the headings once";
    EXPECT_FALSE(columnA.contains(QStringLiteral("Title")));
    EXPECT_FALSE(columnA.contains(QStringLiteral("Foot")));
    // East's total after its thirty lines, then West, then the grand total.
    const double east = 30 * 0.25 + 29 * 30 / 2.0;
    const double all = 60 * 0.25 + 59 * 60 / 2.0;
    // The lists count from 0 and the sheet from 1: index 0 is the headings, 1 East, 2 to 31 its
    // lines, so 32 is its total, which is cell B33.
    EXPECT_EQ(columnA[32], QString()) << "the total stands in the amount column";
    EXPECT_DOUBLE_EQ(columnB[32].toDouble(), east);
    EXPECT_FALSE(cells.value(QStringLiteral("B33")).isText);
    EXPECT_EQ(columnA[33], QStringLiteral("West"));
    EXPECT_DOUBLE_EQ(columnB.back().toDouble(), all);
    EXPECT_FALSE(cells.value(QStringLiteral("B%1").arg(columnB.size())).isText);
}

// A text longer than a cell holds is cut at the cell's end; cut between the
// two halves of an emoji, the half left over reached the sheet as a
// character the report never held.
TEST_F(ReportExportTest, ASpreadsheetCellCutAtItsEndKeepsWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, and lengths are counted in such units here; the test
    // depends on that.
    ASSERT_EQ(emoji.size(), 2);
    ReportPage page;
    page.paper = PageSetup{};
    PageItem text;
    text.box = QRect(1440, 1440, 4000, 250);
    // A cell holds 32767 characters, so the limit falls between the emoji's two halves: 32766
    // letters and the first half would just fit. The export has to stop one short, which is why
    // 32766 is expected below.
    text.text = QString(32766, u'a') + emoji + QStringLiteral(" and more");
    page.items.push_back(text);
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    QString error;
    ASSERT_TRUE(ExportReport({page}, ReportExportFormat::Excel, path, QStringLiteral("Long"), &error))
        << error.toStdString();
    const auto cells = test::readFirstSheet(path);
    ASSERT_TRUE(cells.contains(QStringLiteral("A1")));
    const QString cell = cells.value(QStringLiteral("A1")).value;
    EXPECT_EQ(cell.right(4), QStringLiteral("aaaa")) << "no half character after the last whole one";
    EXPECT_EQ(cell.size(), 32766);
}

// A day the workbook's date system cannot hold as the report shows it goes
// in as that text; later days are dates a spreadsheet reads back as the day.
TEST_F(ReportExportTest, EarlyDatesReachTheSpreadsheetAsTheDayShown)
{
    // Each case becomes one row of the report; asDate tells whether its cell must be a date or the
    // text the report shows.
    struct Case {
        const char* name;
        QDate day;
        bool asDate;
    };
    // The workbook's calendar counts a 29 February 1900 that never was. From 1 March 1900, day 61,
    // its numbers agree with the days since 30 December 1899; before that they are one off, and
    // days before 1900 have no number at all. The cases stand on both sides of that border.
    const Case cases[] = {
        {"zero date", QDate(1899, 12, 30), false},
        {"last day of 1899", QDate(1899, 12, 31), false},
        {"1850", QDate(1850, 6, 1), false},
        {"first day of 1900", QDate(1900, 1, 1), false},
        {"before the phantom leap day", QDate(1900, 2, 28), false},
        {"after it", QDate(1900, 3, 1), true},
        {"recent", QDate(2024, 3, 5), true},
    };
    TinyReport dates({QStringLiteral("t.when")});
    dates.fields.fields.insert(QStringLiteral("t.when"), {FieldType::Date});
    dates.section(QStringLiteral("Detail"), 250);
    dates.field(QStringLiteral("Detail"), QStringLiteral("txtWhen"), QStringLiteral("t.when"), QRect(0, 0, 1800, 250));
    for (const Case& c : cases)
        dates.row({QDateTime(c.day, QTime(0, 0))});
    ASSERT_TRUE(dates.run()) << dates.error.toStdString();
    // Gathers the texts as the pages show them, in row order, to compare with the cells that are
    // written as text. The report has no headings, so case i is both entry i here and cell A(i +
    // 1).
    QStringList shown;
    for (const ReportPage& page : dates.pages)
        for (const PageItem& item : page.items)
            if (item.fieldType == FieldType::Date)
                shown << item.text;
    ASSERT_EQ(shown.size(), qsizetype(std::size(cases)));

    const QString path = dir.filePath(QStringLiteral("dates.xlsx"));
    QString error;
    ASSERT_TRUE(ExportReport(dates.pages, ReportExportFormat::Excel, path, QStringLiteral("Dates"), &error))
        << error.toStdString();
    const auto cells = test::readFirstSheet(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const test::SheetCell cell = cells.value(QStringLiteral("A%1").arg(i + 1));
        if (c.asDate) {
            EXPECT_FALSE(cell.isText) << c.name;
            EXPECT_EQ(cell.value.toDouble(), double(QDate(1899, 12, 30).daysTo(c.day))) << c.name;
        } else {
            EXPECT_TRUE(cell.isText) << c.name;
            EXPECT_EQ(cell.value, shown[qsizetype(i)]) << c.name << ": " << cell.value.toStdString();
            // Reading the text back with a four-digit year makes sure that the century is kept; a
            // two-digit year could not tell 1850 from 1950.
            EXPECT_EQ(QDate::fromString(cell.value, QStringLiteral("M/d/yyyy")), c.day) << c.name;
        }
    }
}

TEST_F(ReportExportTest, AFailedExportSaysWhyAndLeavesNoFile)
{
    for (int code = 0; code <= 4; ++code) {
        const auto format = exportFormat(code);
        ASSERT_TRUE(format.has_value());
        // The folder missing is not created, so the file cannot be opened, whatever the format.
        // Each of the five codes is tried because the formats may be written by different means.
        const QString path = dir.filePath(QStringLiteral("missing/r") + format->extension);
        QString error;
        EXPECT_FALSE(ExportReport(pages(), format->format, path, QStringLiteral("Tiny"), &error)) << code;
        EXPECT_FALSE(error.isEmpty()) << code;
        EXPECT_FALSE(QFile::exists(path)) << code;
    }
    // An export over an existing file replaces it whole, and leaves no temporary file behind.
    const QString path = dir.filePath(QStringLiteral("again.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(ExportReport(pages(), ReportExportFormat::Excel, path, QStringLiteral("Tiny")));
    EXPECT_FALSE(test::readFirstSheet(path).isEmpty());
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    // The filter leaves the one finished file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("again")).size(), 1);
}

// A report written onto a full disk: a file short enough to wait in its
// buffer was written only by the commit, whose failure went unseen, and an
// empty or short file replaced the user's earlier one under success.
TEST_F(ReportExportTest, AReportFileTheDiskCannotHoldKeepsTheEarlierFileAndSaysTheSystemsReason)
{
    struct Case {
        const char* name;
        std::function<bool(const QString&, QString*)> write;
        const char* reason;  // the system's, or the spreadsheet library's own
    };
    // Turns a format into a function with the signature the cases need, so the exports and the
    // report document go through the same loop. Within this test it hides the fixture's method of
    // the same name.
    const auto exported = [this](ReportExportFormat format) {
        return [this, format](const QString& path, QString* error) {
            return ExportReport(pages(), format, path, QStringLiteral("Tiny"), error);
        };
    };
    // The limit on the file size stands for the full disk, so the system's reason is the one for a
    // file grown too large. Its text is asked for instead of written out, because it differs
    // between systems and languages.
    const char* const full = std::strerror(EFBIG);
    const Case cases[] = {
        {"text", exported(ReportExportFormat::Text), full},
        {"rich text", exported(ReportExportFormat::RichText), full},
        {"HTML", exported(ReportExportFormat::Html), full},
        {"PDF", exported(ReportExportFormat::Pdf), full},
        {"spreadsheet", exported(ReportExportFormat::Excel), "ZIP_ERRNO"},
        {"report document",
         [this](const QString& path, QString* error) { return ReportDocument::save(pages(), path, error); }, full},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report"));
        {
            // The inner block closes the file, so the earlier text is on the disk before the
            // export tries to replace it.
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("last month's report");
        }
        QString error;
        bool written = true;
        {
            // The limit object lives just as long as the write, so the checks below do not run
            // inside its block.
            test::FileSizeLimit disk(1000);
            written = c.write(path, &error);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(c.reason))) << c.name << ": " << error.toStdString();
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(earlier.readAll(), QByteArray("last month's report")) << c.name;
        // The folder was made for this case, so the earlier report must be the one entry left; a
        // temporary file of the failed write would show up as a second.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report")})
            << c.name;
    }
}

TEST_F(ReportExportTest, PrintingFollowsTheRangeAndThePaperChosen)
{
    struct Case {
        const char* name;
        int from;  // 0: all pages
        int to;
        QPageSize::PageSizeId size;
        int printed;   // -1: nothing printed, the print refused
        bool laidOutAgain;
        int pagesOnTheOtherPaper = 3;
    };
    // A range is cut to the pages there are: 3 to 9 of three pages prints one. On another paper
    // the report is laid out again first, and the range is then held against the new pages: if two
    // are left, 3 to 3 has none of them and the print is refused.
    const Case cases[] = {
        {"all pages on the report's paper", 0, 0, QPageSize::Letter, 3, false},
        {"pages 2 to 3", 2, 3, QPageSize::Letter, 2, false},
        {"a range beyond the last page", 3, 9, QPageSize::Letter, 1, false},
        {"another paper", 0, 0, QPageSize::A4, 3, true},
        {"a range past the pages the other paper leaves", 3, 3, QPageSize::A4, -1, true, 2},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        // A copy, because the relayout callback below shortens it while the fixture's pages serve
        // as the reference for the margins.
        std::vector<ReportPage> shown = pages();
        ReportRun run(ReportRunServices{});
        ReportOutputServices services;
        // Stays at -1 when the print callback is not reached, which is how a refused print is told
        // from one of zero pages.
        int printed = -1;
        services.printDialog = [&](QPrinter& printer, int pageCount) {
            // The dialog is opened before the report is laid out again, so it is offered the three
            // pages of the original paper even in the cases that end with fewer.
            EXPECT_EQ(pageCount, 3) << c.name;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
            printer.setPageSize(QPageSize(c.size));
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(c.from, c.to);
            }
            return true;
        };
        services.print = [&](QPrinter&, const std::vector<ReportPage>& printedPages) {
            printed = int(printedPages.size());
            return true;
        };
        ReportOutput output(run, std::move(services));
        std::optional<PageSetup> relaidOn;
        // Returns the vector by reference, so pages asked for after the relayout are the shortened
        // ones. A count kept from before it would let page 3 through in the last case.
        output.setPageSource({.pages = [&]() -> const std::vector<ReportPage>& { return shown; },
                              .relayout =
                                  [&](const PageSetup& paper) {
                                      relaidOn = paper;
                                      shown.resize(size_t(c.pagesOnTheOtherPaper));
                                  },
                              .show = {}});
        EXPECT_EQ(output.tbPrint(), c.printed >= 0) << c.name;
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_EQ(messages.texts(),
                  c.printed >= 0 ? QStringList()
                                 : QStringList{"On the paper chosen the report has 2 page(s): pages 3 to 3 are not among "
                                               "them. Nothing was printed."})
            << c.name;
        EXPECT_EQ(relaidOn.has_value(), c.laidOutAgain) << c.name;
        if (relaidOn) {
            // A4 is 210 by 297 mm, which is 11906 by 16838 twips. The tolerance covers page sizes
            // held in whole points, where the width is 595 points or 11900 twips.
            EXPECT_NEAR(relaidOn->width, 11906, 30) << c.name;
            EXPECT_NEAR(relaidOn->height, 16838, 30) << c.name;
            EXPECT_EQ(relaidOn->leftMargin, pages().front().paper.leftMargin) << c.name << ": the report's margins stay";
        }
    }
}

TEST(ReportExportNames, FormatsAndProposedNames)
{
    // The slash of the title would be read as a folder, so it becomes an underscore.
    EXPECT_EQ(proposedExportFileName(QStringLiteral("Asset Allocation/Block Trading"), QStringLiteral(".pdf")),
              QStringLiteral("Asset Allocation_Block Trading.pdf"));
    const QStringList extensions = {".txt", ".rtf", ".pdf", ".html", ".xlsx"};
    for (int code = 0; code <= 4; ++code)
        EXPECT_EQ(exportFormat(code)->extension, extensions[code]) << code;
    EXPECT_EQ(exportFormat(4)->filter, QStringLiteral("Excel File (*.xlsx);;All Files (*.*)"));
    // The codes run from 0 to 4; the numbers just outside give no format instead of a neighbouring
    // one.
    EXPECT_FALSE(exportFormat(5).has_value());
    EXPECT_FALSE(exportFormat(-1).has_value());
}

TEST_F(ReportExportTest, ADocumentLoadsBackToTheSamePages)
{
    const QString path = dir.filePath(QStringLiteral("r.rdf"));
    std::vector<ReportPage> withPicture = pages();
    // The fixture's report has texts alone, so a picture is added to send image data through the
    // document as well.
    PageItem picture;
    picture.kind = PageItemKind::Picture;
    picture.box = QRect(100, 100, 300, 300);
    picture.picture = QImage(8, 8, QImage::Format_ARGB32);
    picture.picture.fill(Qt::red);
    withPicture[0].items.push_back(picture);
    QString error;
    ASSERT_TRUE(ReportDocument::save(withPicture, path, &error)) << error.toStdString();
    std::vector<ReportPage> loaded;
    ASSERT_TRUE(ReportDocument::load(path, loaded, &error)) << error.toStdString();
    ASSERT_EQ(loaded.size(), withPicture.size());
    for (size_t p = 0; p < loaded.size(); ++p) {
        // The counts are asserted before the items are compared, because the loop below indexes
        // both pages by the same number.
        ASSERT_EQ(loaded[p].items.size(), withPicture[p].items.size()) << p;
        EXPECT_EQ(loaded[p].paper.width, withPicture[p].paper.width);
        for (size_t i = 0; i < loaded[p].items.size(); ++i)
            EXPECT_TRUE(loaded[p].items[i] == withPicture[p].items[i])
                << "page " << p << " item " << i << ": " << withPicture[p].items[i].text.toStdString();
    }
}

TEST_F(ReportExportTest, DocumentsThatCannotBeReadAreRefused)
{
    const QByteArray good = ReportDocument::toBytes(pages());
    QByteArray newer = good;
    // Raises the byte that holds the version and leaves the rest intact, so the refusal must name
    // the newer program and not call the file damaged.
    newer[9] = char(ReportDocument::Version + 1);
    QByteArray lying = good;
    // The first page's item count (after the header, the page count and the paper) made huge.
    const int itemCount = 20 + 4 + 24;
    lying[itemCount] = char(0x7f);
    QByteArray longer = good;
    longer.append("extra");
    // These pages hold values no paper or font can have, but they are written by the real writer,
    // so the bytes are well formed and it is the loader's check of the values that has to refuse
    // them.
    std::vector<ReportPage> withoutPaper = pages();
    withoutPaper[1].paper.width = 0;
    std::vector<ReportPage> negativeMargin = pages();
    negativeMargin[0].paper.topMargin = -1440;
    std::vector<ReportPage> fontOfNoSize = pages();
    // Not-a-number is neither below, above nor equal to zero, so a plain test for a size of zero
    // or less does not catch it.
    fontOfNoSize[2].items.back().font.size = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"foreign", QByteArray("%PDF-1.4 not a report"), QStringLiteral("The file is not a report document.")},
        {"empty", QByteArray(), QStringLiteral("The file is not a report document.")},
        {"truncated", good.left(good.size() / 2), QStringLiteral("The report document is damaged or incomplete.")},
        {"bytes after its end", longer, QStringLiteral("The report document is damaged or incomplete.")},
        {"huge item count", lying, QStringLiteral("The report document is damaged or incomplete.")},
        {"a page without paper", ReportDocument::toBytes(withoutPaper),
         QStringLiteral("The report document is damaged or incomplete.")},
        {"a negative margin", ReportDocument::toBytes(negativeMargin),
         QStringLiteral("The report document is damaged or incomplete.")},
        {"a font of no size", ReportDocument::toBytes(fontOfNoSize),
         QStringLiteral("The report document is damaged or incomplete.")},
        {"newer version", newer,
         QStringLiteral("The report document was saved by a newer version of the program and cannot be read.")},
    };
    for (const Case& c : cases) {
        // The name of the case becomes the file's name, so it must be one that the file system
        // accepts.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".rdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // Starts with one page, so a load that cleared the list or left half-read pages in it
        // before failing is noticed below.
        std::vector<ReportPage> loaded(1);
        QString error;
        EXPECT_FALSE(ReportDocument::load(path, loaded, &error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(loaded.size(), 1u) << c.name << ": the pages are left as they were";
    }
}

/// A grid of computed cells: rows as large as a test needs without storing them.
class CountingModel : public QAbstractTableModel {
public:
    CountingModel(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    // A table's cells have no children, so a valid parent has no rows; Qt expects this of models
    // that are not trees.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Answers the display text alone and nothing for fonts, colours or alignment. The text
        // names the cell, r2c1 for row 2 and column 1, so a test can tell which cell was printed
        // where.
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Captions exist for columns only; rows have none.
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QStringLiteral("Col %1").arg(section);
    }

private:
    int m_rows;
    int m_columns;
};

TEST(GridTemplate, ColumnsFollowTheGridsWidths)
{
    struct Case {
        const char* name;
        QList<qint32> widths;
        std::vector<qint32> lefts;
        qint32 printWidth;
        bool landscape;
    };
    // Each column takes its width plus 144 twips: 1000 + 144 puts the second at 1144, 2144 more
    // the third at 3288, and 1644 more gives the print width of 4932. Eight inches are 11520
    // twips, which 11376 + 144 just reaches and still prints upright; one twip more turns the
    // page.
    const Case cases[] = {
        {"three columns", {1000, 2000, 1500}, {0, 1144, 3288}, 4932, false},
        {"exactly eight inches", {11376}, {0}, 11520, false},
        {"one twip more", {11377}, {0}, 11521, true},
        {"beyond 16 bits", QList<qint32>(30, 1200), {}, 30 * 1344, true},
    };
    for (const Case& c : cases) {
        CountingModel model(2, int(c.widths.size()));
        rptMSFlexTemplate grid;
        grid.grid(model, c.widths);
        if (!c.lefts.empty())
            EXPECT_EQ(grid.columnLefts(), c.lefts) << c.name;
        else
            EXPECT_EQ(grid.columnLefts().back(), 29 * 1344) << c.name;
        EXPECT_EQ(grid.printWidth(), c.printWidth) << c.name;
        EXPECT_EQ(grid.landscape(), c.landscape) << c.name;
        std::vector<ReportPage> pages;
        QString error;
        ASSERT_TRUE(grid.run(pages, &error)) << c.name << ": " << error.toStdString();
        ASSERT_FALSE(pages.empty()) << c.name;
        // The paper must be turned in fact, not just reported as such by landscape().
        EXPECT_EQ(pages[0].paper.width > pages[0].paper.height, c.landscape) << c.name;
        // The last column's text stands at its left edge, also past 32767 twips.
        qint32 rightmost = 0;
        for (const PageItem& item : pages[0].items)
            rightmost = std::max(rightmost, item.box.left());
        // Column places count from the margin and the boxes on a page from the paper's edge, so
        // the left margin is added.
        EXPECT_EQ(rightmost, grid.columnLefts().back() + pages[0].paper.leftMargin) << c.name;
    }
}

TEST(GridTemplate, EveryRowPrintsAfterTheCaptions)
{
    struct Case {
        const char* name;
        int rows;
        qint32 printed;
    };
    // The captions count as a printed row, so each expected number is one more than the model's
    // rows. 33000 is beyond 32767, where a signed 16-bit counter would overflow.
    const Case cases[] = {
        {"only the header row", 0, 1},
        {"two rows", 2, 3},
        {"more rows than 16 bits count", 33000, 33001},
    };
    for (const Case& c : cases) {
        CountingModel model(c.rows, 2);
        rptMSFlexTemplate grid;
        grid.grid(model, {1000, 1000});
        std::vector<ReportPage> pages;
        ASSERT_TRUE(grid.run(pages)) << c.name;
        EXPECT_EQ(grid.rowsPrinted(), c.printed) << c.name;
        QStringList first;
        for (const PageItem& item : pages.front().items)
            if (item.kind == PageItemKind::Text)
                first << item.text;
        ASSERT_GE(first.size(), 2) << c.name;
        // The captions come first on the first page, in column order, before the first row of
        // data.
        EXPECT_EQ(first.mid(0, 2), QStringList({"Col 0", "Col 1"})) << c.name;
        if (c.rows > 0) {
            QString last;
            for (const PageItem& item : pages.back().items)
                if (item.kind == PageItemKind::Text)
                    last = item.text;
            // The last text on the last page is the second cell of the last row, r32999c1 for the
            // long grid; together with the count it shows that printing ran to the end.
            EXPECT_EQ(last, QStringLiteral("r%1c1").arg(c.rows - 1)) << c.name;
        } else {
            // Without rows the page holds the two captions and no other text.
            EXPECT_EQ(first.size(), 2) << c.name;
        }
    }
}

TEST(GridTemplate, PrintsWithThePrinterDialog)
{
    CountingModel model(3, 2);
    struct Case {
        const char* name;
        bool accept;
        bool printed;
    };
    for (const Case& c : {Case{"cancelled", false, false}, Case{"printed", true, true}}) {
        ReportOutputServices services;
        QStringList texts;
        bool landscape = false;
        services.printDialog = [&](QPrinter& printer, int) {
            // Read inside the dialog callback because the orientation has to be set before the
            // user sees the dialog. It is checked for the cancelled case too.
            landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
            return c.accept;
        };
        // Records the first page's texts. After a cancelled dialog this must not be called, so the
        // list stays empty and PrintGrid returns false.
        services.print = [&](QPrinter&, const std::vector<ReportPage>& pages) {
            for (const PageItem& item : pages.front().items)
                texts << item.text;
            return true;
        };
        // The columns take 1144 + 20144 = 21288 twips, well over eight inches.
        EXPECT_EQ(PrintGrid(model, {1000, 20000}, services), c.printed) << c.name;
        EXPECT_TRUE(landscape) << c.name << ": a grid wider than eight inches is offered landscape";
        EXPECT_EQ(texts.mid(0, 2), c.printed ? QStringList({"Col 0", "Col 1"}) : QStringList()) << c.name;
    }
}

} // namespace

// A chart picture printed or written to PDF (devices of another resolution
// than the screen it was drawn for) stays in its box, its labels the size
// they were drawn.
TEST(PagePainterCharts, AChartStaysInItsBoxOnADeviceOfAnotherResolution)
{
    QPicture picture;
    {
        // The painter lives in its own block, since the recording is complete only once the
        // painter on it has ended.
        QPainter p(&picture);
        // A font sized in points grows with the device's resolution: 40 points are 53 pixels at 96
        // dpi but 667 at 1200, far more than the box's 187. This is what would carry the label out
        // of its box.
        p.setFont(QFont(QStringLiteral("Arial"), 40));
        p.fillRect(QRect(0, 0, 240, 120), Qt::white);
        p.drawText(QPointF(120, 100), QStringLiteral("12"));
    }
    picture.setBoundingRect(QRect(0, 0, 240, 120));
    ReportPage page;
    PageItem chart;
    chart.kind = PageItemKind::Chart;
    chart.box = QRect(1440, 1440, 3600, 1800);
    chart.chart = picture;
    page.items.push_back(chart);

    // The image keeps its number of pixels and changes just the resolution it claims. The scale is
    // passed to the painter separately, so the chart should look much the same each time.
    for (const int dpi : {96, 300, 1200}) {
        QImage image(1275, 1650, QImage::Format_RGB32);  // Letter at 150 pixels an inch
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::white);
        QPainter painter(&image);
        PagePainter::paint(painter, page, 150.0 / 1440);
        painter.end();
        // The chart's box in pixels: 1440 twips * 150 / 1440 = 150 for the corner, 3600 gives 375
        // and 1800 gives 187.5.
        const QRect box(150, 150, 375, 187);
        int inside = 0;
        int outside = 0;
        // Counts the dark pixels on either side of the box's edge, with 2 pixels allowed for
        // rounding and soft edges. The background is white, so a label that left the box would
        // show up as outside.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++(box.adjusted(-2, -2, 2, 2).contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 50) << dpi << " dpi: the label is drawn";
        EXPECT_EQ(outside, 0) << dpi << " dpi: nothing is drawn beyond the chart's box";
    }
}

// Each text of a page is drawn in its own font and colour, also where the
// one before it had others or a line came between, and none is drawn beyond
// its box, however long.
TEST(PagePainterTexts, EachTextHasItsFontAndColourAndStaysInItsBox)
{
    const auto text = [](const char* shown, QRect box, qint32 color, double size) {
        PageItem item;
        item.box = box;
        item.text = QString::fromLatin1(shown);
        item.font.name = QStringLiteral("Arial");
        item.font.size = size;
        item.color = color;
        return item;
    };
    constexpr qint32 Red = 0x0000FF;  // stored as BGR
    constexpr qint32 Blue = 0xFF0000;
    ReportPage page;
    // The order is the test: a large red text, a smaller one, a blue line, then a small red text.
    // A font or a pen kept from the item before would give the last text the wrong size or the
    // line's colour.
    page.items.push_back(text("Short", QRect(0, 0, 3000, 600), Red, 20));
    page.items.push_back(text("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", QRect(0, 1000, 2000, 300), Red, 10));
    PageItem line;
    line.kind = PageItemKind::Line;
    line.box = QRect(0, 1600, 6000, 0);
    line.color = Blue;
    page.items.push_back(line);
    page.items.push_back(text("Small", QRect(0, 2000, 3000, 600), Red, 10));

    // At this scale the boxes are 60, 30 and 60 pixels high, with tops at 0, 100 and 200, and the
    // line lies at 160, so each can be looked at apart from the others.
    QImage image(600, 260, QImage::Format_RGB32);  // a tenth of a pixel a twip
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(painter, page, 0.1);
    painter.end();
    // Gives the smallest rectangle around the pixels of the wanted colour, or an empty one when
    // there are none. The area must lie within the image, since pixels outside it cannot be read.
    const auto inked = [&](QRect area, auto isColour) {
        QRect extent;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isColour(image.pixel(x, y)))
                    extent |= QRect(x, y, 1, 1);
        return extent;
    };
    // The limits let the softened edges of letters through but not the blue of the line. The
    // looser test for dark also takes in pure red, whose grey value is 87.
    const auto red = [](QRgb p) { return qRed(p) > 160 && qGreen(p) < 100 && qBlue(p) < 100; };
    const auto dark = [](QRgb p) { return qGray(p) < 200; };
    const QRect big = inked(QRect(0, 0, 600, 60), red);
    const QRect small = inked(QRect(0, 200, 600, 60), red);
    ASSERT_FALSE(big.isEmpty()) << "the first text is drawn in its colour";
    ASSERT_FALSE(small.isEmpty()) << "the text after the line is drawn in its own colour, not the line's";
    // Twice the point size should give about twice the height; half as much again is asked for,
    // which leaves room for rounding. Both words begin with a capital S and have no letters below
    // the line, so their heights can be compared.
    EXPECT_GT(big.height(), small.height() * 3 / 2) << "each text in its own size";
    // Looks 5 pixels above and below the box, which spans 100 to 129, across the full width of the
    // image, so letters running on past the box are seen.
    const QRect longText = inked(QRect(0, 95, 600, 40), dark);
    ASSERT_FALSE(longText.isEmpty());
    // The box ends at 2000 twips, pixel 199; one more is allowed for a soft edge.
    EXPECT_LE(longText.right(), 200) << "a text longer than its box is cut at the box";
}
