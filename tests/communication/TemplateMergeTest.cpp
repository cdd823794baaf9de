/*
 * Merges small templates in RTF, DOCX and ODT and checks the result as plain text. A template's
 * bytes go into TemplateMerge::fromContent(), bind() maps field names to column indexes through a
 * callback, and merge() fills one copy or label per row. The tests then read the output with
 * visibleText(), where a form feed parts pages, a bar ends a table cell and a line feed ends a
 * paragraph. bind() has to come before merge(), since the rows are addressed by the indexes it
 * collects. Content or paths that cannot serve as a template have to raise CommunicationError, and
 * several tests check its wording.
 */
#include "DocumentText.h"

#include "communication/CommunicationError.h"
#include "communication/DefaultTemplates.h"
#include "communication/TemplateMerge.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace tavrell;
using namespace tavrell::communication;
using test::visibleText;

namespace {

// The closing brace is added here, so a body has to leave its own braces balanced. The header
// names no code page; a test that depends on one builds its own header.
QByteArray rtf(const char* body)
{
    // The blank after \fs24 ends that control word. Without it, a body starting with a letter or
    // digit would be read as part of the word.
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ") + body + "}";
}

// The body stands directly inside w:body, ahead of the section properties, so it has to be whole
// paragraphs or tables. It may use the w prefix, which the root element declares.
QByteArray docx(const QString& body)
{
    // The page size is in twentieths of a point: 12240 by 15840 is 8.5 by 11 inches.
    const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                            "<w:body>")
                             + body + QStringLiteral("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>");
    // The package holds just these two parts and no relationships, so a merge has to find the body
    // by what is in the package.
    return writePackage({{QStringLiteral("[Content_Types].xml"), "<Types/>"}, {QStringLiteral("word/document.xml"), document.toUtf8()}});
}

// The body goes straight into office:text and may use the text, table and office prefixes, which
// are the ones declared on the root. Another prefix would make the part unreadable as XML with
// namespaces.
QByteArray odt(const QString& body)
{
    const QString content = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:text>"
                                "<text:sequence-decls/>")
                            + body + QStringLiteral("</office:text></office:body></office:document-content>");
    // OpenDocument wants the mimetype entry first in the archive, so the order of this list
    // matters.
    return writePackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true},
                         {QStringLiteral("content.xml"), content.toUtf8()}});
}

/// The catalogue of these tests: the name (by name or description) and the company.
int column(const QString& name)
{
    // The short name matches in any letter case; the description and "Company" have to match
    // exactly. The result is the position of the value in a row's list.
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 || name == QLatin1String("Contact's Full Name"))
        return 0;
    if (name == QLatin1String("Company"))
        return 1;
    // A negative index marks the name as unknown: bind() then returns it and the field stays
    // visible in the merged text.
    return -1;
}

// Braces and the backslash are syntax in RTF, the angle brackets and the ampersand in XML. The é
// lies beyond ASCII and the € beyond Latin-1 too, so a value written without escaping or in too
// narrow an encoding comes back changed.
const QString Awkward = QStringLiteral("A{b}<c>&d\\ \u00e9\u20ac");

// Runs each template through bind() and merge() with two records and compares the visible text, so
// one table covers the ways a field can be written and split in the three formats.
TEST(TemplateMergeTest, FieldsAreFoundInEveryFormatAndValuesComeBackAsTyped)
{
    struct Case {
        const char* name;
        TemplateFormat format;
        QByteArray content;
        QString expected;        ///< the first copy's text, up to its end
        // What bind() has to return: the names it found no column for, each one once however often
        // it occurs.
        QStringList unknown;
    };
    // In RTF \'ab and \'bb are the bytes of the marks « and »; doubled angle brackets do the same
    // job. A field split over runs, as in "Na", "m", "e", has to be joined to "Name" before it is
    // looked up.
    const QList<Case> cases{
        {"rtf, plain field", TemplateFormat::Rtf, rtf("\\pard Dear \\'abName\\'bb,\\par"), "Dear " + Awkward + ",\n", {}},
        {"rtf, split over three runs", TemplateFormat::Rtf, rtf("\\pard Dear <<{\\b Na}{\\i m}e>>,\\par"),
         "Dear " + Awkward + ",\n", {}},
        {"rtf, unicode marks and a description", TemplateFormat::Rtf,
         rtf("\\pard \\u171?Contact's Full Name\\u187? of \\u171?Company\\u187?\\par"), Awkward + " of Acme & Co\n", {}},
        {"docx, split over three runs", TemplateFormat::Docx,
         docx("<w:p><w:r><w:t>Dear \u00abNa</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>m</w:t></w:r>"
              "<w:r><w:t xml:space=\"preserve\">e\u00bb, of &lt;&lt;Company&gt;&gt;</w:t></w:r></w:p>"),
         "Dear " + Awkward + ", of Acme & Co\n", {}},
        {"docx, MERGEFIELD fields", TemplateFormat::Docx,
         docx("<w:p><w:r><w:t xml:space=\"preserve\">To </w:t></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> MERGEFIELD Name \\* "
              "MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
              "<w:r><w:t>\u00abName\u00bb</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
              "<w:r><w:t xml:space=\"preserve\"> at </w:t></w:r>"
              "<w:fldSimple w:instr=\" MERGEFIELD Company \"><w:r><w:t>\u00abCompany\u00bb</w:t></w:r></w:fldSimple></w:p>"),
         "To " + Awkward + " at Acme & Co\n", {}},
        {"odt, split over three runs", TemplateFormat::Odt,
         odt("<text:p>Dear \u00abNa<text:span>m</text:span>e\u00bb, of &lt;&lt;Company&gt;&gt;</text:p>"),
         "Dear " + Awkward + ", of Acme & Co\n", {}},
        {"unknown field left visible, reported once", TemplateFormat::Odt,
         odt("<text:p>\u00abNonesuch\u00bb and \u00abNonesuch\u00bb for \u00abName\u00bb</text:p>"),
         "\u00abNonesuch\u00bb and \u00abNonesuch\u00bb for " + Awkward + "\n", {"Nonesuch"}},
    };
    // Two records make two copies, so the tests see both the values and the page break between
    // them. The ampersand in the company has to survive XML as well.
    const QList<QStringList> rows{{Awkward, QStringLiteral("Acme & Co")}, {QStringLiteral("Second"), QStringLiteral("B")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateMerge t = TemplateMerge::fromContent(c.format, c.content);
        EXPECT_EQ(t.bind(column), c.unknown);
        const QByteArray merged = t.merge(MergeLayout::Document, rows);
        const QString text = visibleText(c.format, merged);
        const QStringList copies = text.split(u'\f');
        // An assertion that stops the test, because the lines below index both copies.
        ASSERT_EQ(copies.size(), 2) << text.toStdString();
        EXPECT_TRUE(copies[0].endsWith(c.expected)) << copies[0].toStdString();
        // Each template above has a name field, so the second copy has to show the second record's
        // name rather than repeat the first.
        EXPECT_TRUE(copies[1].contains(QLatin1String("Second"))) << copies[1].toStdString();
        // The merged document reads again as a template of the same format.
        EXPECT_NO_THROW(TemplateMerge::fromContent(c.format, merged));
    }
}

// A value goes in as plain characters: neither its markup nor its field marks may take effect,
// whichever format is written.
TEST(TemplateMergeTest, AValueCannotAddMarkupOrFields)
{
    // The value mixes an XML end tag, RTF commands and both styles of field marks. Were it
    // searched for fields after being filled in, «Company» would turn into "X" and the comparison
    // with the typed text would fail.
    const QList<QStringList> rows{{QStringLiteral("</w:t><w:b/>\u00abCompany\u00bb {\\page} \\par <<Company>>"), QStringLiteral("X")}};
    for (TemplateFormat format : {TemplateFormat::Rtf, TemplateFormat::Docx, TemplateFormat::Odt}) {
        TemplateMerge t = TemplateMerge::fromContent(format, defaultTemplate(MergeLayout::Envelopes, format));
        t.bind(column);
        const QString text = visibleText(format, t.merge(MergeLayout::Envelopes, rows));
        EXPECT_TRUE(text.contains(rows[0][0])) << formatSuffix(format).toStdString() << ": " << text.toStdString();
        // A \page taken as a command would show as a form feed here, and so would a break written
        // after the last record.
        EXPECT_FALSE(text.contains(u'\f')) << "one envelope, one page";
    }
}

// An OpenDocument reader collapses blanks, tabs and line ends into one
// blank: a tab in an address, two blanks between its parts and a blank
// leading a value came out as one blank or none.
TEST(TemplateMergeTest, BlanksAndTabsOfAValueComeBackAsTypedInEveryFormat)
{
    // Holds two leading blanks, a tab, doubled blanks inside and one trailing blank, so each place
    // where a reader may collapse white space is covered.
    const QString value = QStringLiteral("  Suite 200\tAttn:  Jo   Lee ");
    for (TemplateFormat format : {TemplateFormat::Rtf, TemplateFormat::Docx, TemplateFormat::Odt}) {
        SCOPED_TRACE(formatSuffix(format).toStdString());
        // The brackets touch the field on both sides. That lets the search below notice a lost
        // leading or trailing blank, which would be invisible at the edge of the text.
        const QByteArray content = format == TemplateFormat::Rtf    ? rtf("\\pard [\\'abName\\'bb] and\\par")
                                   : format == TemplateFormat::Docx ? docx("<w:p><w:r><w:t>[\u00abName\u00bb] and</w:t></w:r></w:p>")
                                                                    : odt("<text:p>[\u00abName\u00bb] and</text:p>");
        TemplateMerge t = TemplateMerge::fromContent(format, content);
        t.bind(column);
        const QString text = visibleText(format, t.merge(MergeLayout::Document, {{value, QString()}}));
        EXPECT_TRUE(text.contains(u'[' + value + QStringLiteral("] and"))) << text.toStdString();
        // This merges a second time from the same bound object, so merge() has to leave the
        // template as it was.
        EXPECT_NO_THROW(TemplateMerge::fromContent(format, t.merge(MergeLayout::Document, {{value, QString()}})));
    }
}

// An RTF template may set how many fallback characters follow a \u: none
// (as some editors write it) or two; a value's "é" then showed its "?" or
// took the blank after it along.
TEST(TemplateMergeTest, ALetterBeyondAsciiReadsAsTypedWhateverFallbackTheRtfTemplateSets)
{
    const QString value = QStringLiteral("Jos\u00e9 Mart\u00ednez \u20ac5 \U0001F600 Z");
    for (int uc = 0; uc <= 2; ++uc) {
        SCOPED_TRACE(uc);
        const QByteArray fallback = QByteArray("\\'3f").repeated(uc);
        const QByteArray body = "\\uc" + QByteArray::number(uc) + " \\pard Dear \\u171 " + fallback + "Name\\u187 " + fallback
                                + ", and\\par";
        TemplateMerge t = TemplateMerge::fromContent(TemplateFormat::Rtf, rtf(body.constData()));
        // An empty list shows that no fallback character slipped into the field name, as "?Name"
        // would be unknown.
        ASSERT_TRUE(t.bind(column).isEmpty());
        const QString text = visibleText(TemplateFormat::Rtf, t.merge(MergeLayout::Document, {{value, QString()}}));
        EXPECT_TRUE(text.contains(QStringLiteral("Dear ") + value + QStringLiteral(", and"))) << text.toStdString();
    }
}

// The text beside a field is written again: read as Windows-1252 from a
// template of another code page, its letters changed ("Dìkujeme").
TEST(TemplateMergeTest, TheTextBesideAFieldKeepsItsLettersInTheTemplatesCodePage)
{
    // The same byte means different letters by page: \'e8 is è in 1252 but č in 1250, and \'ec is
    // ě in 1250 but ì in 1252. The marks \'ab and \'bb are « and » in all three pages, so the
    // field is found in each.
    const struct {
        const char* page;
        const char* body;
        QString expected;
    } cases[] = {
        {"1250", "\\pard D\\'eckujeme, \\'abName\\'bb\\par", QStringLiteral("D\u011bkujeme, Ann")},
        {"1251", "\\pard \\'c4\\'ee\\'f0\\'ee\\'e3\\'ee\\'e9 \\'abName\\'bb\\par", QStringLiteral("\u0414\u043e\u0440\u043e\u0433\u043e\u0439 Ann")},
        {"1252", "\\pard Ch\\'e8re \\'abName\\'bb\\par", QStringLiteral("Ch\u00e8re Ann")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Built by hand instead of with rtf(), because \ansicpg has to stand in the header, ahead
        // of the text it governs.
        const QByteArray content = QByteArray("{\\rtf1\\ansi\\ansicpg") + c.page + "\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 " + c.body + "}";
        TemplateMerge t = TemplateMerge::fromContent(TemplateFormat::Rtf, content);
        ASSERT_TRUE(t.bind(column).isEmpty());
        const QString text = visibleText(TemplateFormat::Rtf, t.merge(MergeLayout::Document, {{QStringLiteral("Ann"), QString()}}));
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    }
}

// With 30 labels to a page, 35 records fill the first page and the first five cells of the second.
TEST(TemplateMergeTest, LabelsFillThePageGridAndGoOnOverTheNextPage)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 35; ++i)
        rows << QStringList{QStringLiteral("Person %1").arg(i), QString()};
    for (TemplateFormat format : {TemplateFormat::Rtf, TemplateFormat::Docx, TemplateFormat::Odt}) {
        SCOPED_TRACE(formatSuffix(format).toStdString());
        TemplateMerge t = TemplateMerge::fromContent(format, defaultTemplate(MergeLayout::Labels, format));
        // Asked before bind(), so the count comes from the template's own table and needs neither
        // columns nor rows.
        EXPECT_EQ(t.labelsPerPage(), 30);
        // Fields other than the name get column 1, which is empty in each row. No field is left
        // unknown, so a mark still visible later would be a real failure.
        t.bind([](const QString& name) { return name == QLatin1String("Name") ? 0 : 1; });
        const QStringList pages = visibleText(format, t.merge(MergeLayout::Labels, rows)).split(u'\f');
        ASSERT_EQ(pages.size(), 2);
        const QStringList first = pages[0].split(u'|');
        const QStringList second = pages[1].split(u'|');
        // At least 30 rather than exactly 30: the bar ends a cell instead of parting two, so the
        // split leaves one more piece after the last cell.
        ASSERT_GE(first.size(), 30);
        ASSERT_GE(second.size(), 30);
        // The line feed is part of the search, as "Person 1" alone would also match Person 10 to
        // Person 19.
        EXPECT_TRUE(first[0].contains(QLatin1String("Person 1\n"))) << first[0].toStdString();
        EXPECT_TRUE(first[29].contains(QLatin1String("Person 30"))) << first[29].toStdString();
        EXPECT_TRUE(second[0].contains(QLatin1String("Person 31")));
        // Record 35 is the fifth on the second page, 35 - 30 = 5, hence index 4; index 5 is the
        // first unused cell.
        EXPECT_TRUE(second[4].contains(QLatin1String("Person 35")));
        EXPECT_FALSE(second[5].contains(QLatin1String("Person"))) << "cells past the last record stay empty";
        EXPECT_FALSE(second[5].contains(u'\u00ab')) << "and show no field";
    }
}

// A part left empty takes its separators with it, and a line of empty parts
// its text: no "Dear ," and no stray comma of an address that is not there.
TEST(TemplateMergeTest, EmptyPartsLeaveNoSeparatorsBehind)
{
    // indexOf() gives -1 for a name that is not listed, which is the same answer column() gives
    // for an unknown field.
    const auto columnOf = [](const QString& name) {
        return int(QStringList{"dear", "HCity", "HState", "HZip"}.indexOf(name));
    };
    // The three templates say the same two lines. In the DOCX one the comma sits in a run of its
    // own, so dropping a separator has to work across runs.
    const QList<std::pair<TemplateFormat, QByteArray>> templates{
        {TemplateFormat::Rtf, rtf("\\pard Dear \\'abdear\\'bb,\\par \\'abHCity\\'bb, \\'abHState\\'bb \\'abHZip\\'bb\\par")},
        {TemplateFormat::Docx, docx("<w:p><w:r><w:t>Dear \u00abdear\u00bb,</w:t></w:r></w:p><w:p><w:r><w:t>\u00abHCity\u00bb</w:t></w:r>"
                                    "<w:r><w:t xml:space=\"preserve\">, </w:t></w:r><w:r><w:t>\u00abHState\u00bb \u00abHZip\u00bb</w:t></w:r></w:p>")},
        {TemplateFormat::Odt, odt("<text:p>Dear \u00abdear\u00bb,</text:p><text:p>\u00abHCity\u00bb, \u00abHState\u00bb \u00abHZip\u00bb</text:p>")},
    };
    // A row holds greeting, city, state and zip, in the order of columnOf. With the first two
    // empty, the greeting line loses "Dear" and its comma but keeps its paragraph, and the address
    // starts at "IL". A state of one blank counts as empty, so "Springfield" stands without a
    // comma.
    const struct {
        QStringList row;
        const char* expected;
    } cases[] = {
        {{"Ann", "Springfield", "IL", "62701"}, "Dear Ann,\nSpringfield, IL 62701\n"},
        {{"", "", "IL", "62701"}, "\nIL 62701\n"},
        {{"Bo", "Springfield", "", "62701"}, "Dear Bo,\nSpringfield, 62701\n"},
        {{"Cy", "Springfield", " ", ""}, "Dear Cy,\nSpringfield\n"},
        {{"Di", "", "", ""}, "Dear Di,\n\n"},
    };
    for (const auto& [format, content] : templates) {
        for (const auto& c : cases) {
            SCOPED_TRACE(formatSuffix(format).toStdString() + ": " + c.expected);
            TemplateMerge t = TemplateMerge::fromContent(format, content);
            ASSERT_TRUE(t.bind(columnOf).isEmpty());
            const QByteArray merged = t.merge(MergeLayout::Document, {c.row});
            // The whole text is compared, so a leftover blank or a missing paragraph end fails as
            // well as a stray comma.
            EXPECT_EQ(visibleText(format, merged), QString::fromUtf8(c.expected));
            EXPECT_NO_THROW(TemplateMerge::fromContent(format, merged)) << "the document keeps its shape";
        }
    }
    // A line break ends a line as a paragraph does.
    TemplateMerge broken = TemplateMerge::fromContent(
        TemplateFormat::Docx, docx("<w:p><w:r><w:t>Dear \u00abdear\u00bb,</w:t><w:br/><w:t>\u00abHCity\u00bb, \u00abHState\u00bb</w:t></w:r></w:p>"));
    broken.bind(columnOf);
    // City and state are empty, so the second line loses its comma, while "Dear Ann," in the same
    // paragraph keeps its own. Trimming removes the empty line that stays behind the break.
    EXPECT_EQ(visibleText(TemplateFormat::Docx, broken.merge(MergeLayout::Document, {{"Ann", "", "", ""}})).trimmed(),
              "Dear Ann,");
}

// Checks the shipped label template with a full address, a bare name and 28 cells without a
// record.
TEST(TemplateMergeTest, LabelsPastTheLastRecordShowNothing)
{
    // The order matches the columns of the rows below, as the position in this list becomes the
    // column index.
    const QStringList fields{"Name", "HAddress", "HApt", "HCity", "HState", "HZip"};
    const QList<QStringList> rows{{"Ann Lee", "1 Main St", "", "Springfield", "IL", "62701"},
                                  {"Bo Kay", "", "", "", "", ""}};
    for (TemplateFormat format : {TemplateFormat::Rtf, TemplateFormat::Docx, TemplateFormat::Odt}) {
        SCOPED_TRACE(formatSuffix(format).toStdString());
        TemplateMerge t = TemplateMerge::fromContent(format, defaultTemplate(MergeLayout::Labels, format));
        t.bind([&](const QString& name) { return int(fields.indexOf(name)); });
        const QStringList cells = visibleText(format, t.merge(MergeLayout::Labels, rows)).split(u'|');
        ASSERT_GE(cells.size(), 30);
        // Lines whose parts are all empty may remain as empty paragraphs, so they are skipped
        // here. The missing apartment must not leave any text behind.
        EXPECT_EQ(cells[0].split(u'\n', Qt::SkipEmptyParts), (QStringList{"Ann Lee", "1 Main St", "Springfield, IL 62701"}));
        EXPECT_EQ(cells[1].split(u'\n', Qt::SkipEmptyParts), QStringList{"Bo Kay"});
        // Trimming allows empty paragraphs in an unused cell, but the comma between city and state
        // would show up here.
        for (int c = 2; c < 30; ++c)
            EXPECT_TRUE(cells[c].trimmed().isEmpty()) << "cell " << c << ": " << cells[c].toStdString();
    }
}

// A sheet may carry its label in the first cell alone; the merge has to copy it to the other cells
// before it fills them.
TEST(TemplateMergeTest, ALabelWrittenOnceIsRepeatedOverTheTable)
{
    // A table of two by two cells in which the first holds the field and the others just an empty
    // paragraph.
    const QByteArray content = docx("<w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:r><w:t>\u00abName\u00bb</w:t></w:r></w:p></w:tc>"
                                    "<w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>");
    TemplateMerge t = TemplateMerge::fromContent(TemplateFormat::Docx, content);
    t.bind(column);
    const QString text = visibleText(TemplateFormat::Docx, t.merge(MergeLayout::Labels, {{"a", ""}, {"b", ""}, {"c", ""}}));
    // Records run along the row and then down: a and b fill the first row, c starts the second.
    // The fourth cell keeps an empty paragraph, which gives the line feed before the last bar.
    EXPECT_EQ(text, QStringLiteral("a\n|b\n|c\n|\n|"));
}

// A label's own text ("From: Acme", a stamp box's caption) was printed on
// every cell past the last record, each unused label spoilt with it.
TEST(TemplateMergeTest, ALabelsOwnTextStaysOffTheCellsPastTheLastRecord)
{
    // The caption stands in a paragraph without any field. Clearing lines whose parts are empty
    // would therefore not reach it, and an unused cell has to be emptied as a whole.
    const QList<std::pair<TemplateFormat, QByteArray>> templates{
        {TemplateFormat::Rtf,
         rtf("\\trowd\\cellx3000\\cellx6000\\pard\\intbl From: Acme\\par To \\'abName\\'bb\\cell\\pard\\intbl\\cell\\row"
             "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\cell\\pard\\intbl\\cell\\row\\pard\\par")},
        {TemplateFormat::Docx,
         docx("<w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:r><w:t>From: Acme</w:t></w:r></w:p><w:p><w:r><w:t>To «Name»</w:t>"
              "</w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>")},
        {TemplateFormat::Odt,
         odt("<table:table><table:table-row><table:table-cell><text:p>From: Acme</text:p><text:p>To «Name»</text:p>"
             "</table:table-cell><table:table-cell><text:p/></table:table-cell></table:table-row><table:table-row>"
             "<table:table-cell><text:p/></table:table-cell><table:table-cell><text:p/></table:table-cell></table:table-row>"
             "</table:table>")},
    };
    for (const auto& [format, content] : templates) {
        SCOPED_TRACE(formatSuffix(format).toStdString());
        TemplateMerge t = TemplateMerge::fromContent(format, content);
        t.bind(column);
        const QStringList cells = visibleText(format, t.merge(MergeLayout::Labels, {{"Ann", ""}, {"Bo", ""}})).split(u'|');
        ASSERT_GE(cells.size(), 4);
        // The caption has to appear on both used labels, so it is copied along with the field and
        // cleared just where the records have run out.
        EXPECT_EQ(cells[0].split(u'\n', Qt::SkipEmptyParts), (QStringList{"From: Acme", "To Ann"}));
        EXPECT_EQ(cells[1].split(u'\n', Qt::SkipEmptyParts), (QStringList{"From: Acme", "To Bo"}));
        EXPECT_TRUE(cells[2].trimmed().isEmpty()) << cells[2].toStdString();
        EXPECT_TRUE(cells[3].trimmed().isEmpty()) << cells[3].toStdString();
        // One record leaves three of the four cells unused, and the emptied cells still have to
        // form a table that reads as a template.
        EXPECT_NO_THROW(TemplateMerge::fromContent(format, t.merge(MergeLayout::Labels, {{"Ann", ""}})));
    }
}

// Parses the nine shipped combinations of layout and format. Each has to offer the name field,
// which other tests here bind.
TEST(TemplateMergeTest, TheShippedTemplatesReadInEveryFormat)
{
    for (MergeLayout layout : {MergeLayout::Document, MergeLayout::Labels, MergeLayout::Envelopes})
        for (TemplateFormat format : {TemplateFormat::Rtf, TemplateFormat::Docx, TemplateFormat::Odt}) {
            TemplateMerge t = TemplateMerge::fromContent(format, defaultTemplate(layout, format));
            EXPECT_TRUE(t.fieldNames().contains(QStringLiteral("Name"))) << defaultTemplateName(layout, format).toStdString();
        }
    // The option numbers stand for the formats in this fixed order, so a change of order would
    // give an existing number another format.
    EXPECT_EQ(templateFormatOfOption(0), TemplateFormat::Rtf);
    EXPECT_EQ(templateFormatOfOption(1), TemplateFormat::Docx);
    EXPECT_EQ(templateFormatOfOption(2), TemplateFormat::Odt);
}

// The three inputs fail at different depths: no package at all, no RTF header, and a package that
// opens but whose content.xml closes an outer element before the inner one.
TEST(TemplateMergeTest, WhatIsNoTemplateIsRefusedInWords)
{
    EXPECT_THROW(TemplateMerge::fromContent(TemplateFormat::Docx, "not a zip"), CommunicationError);
    EXPECT_THROW(TemplateMerge::fromContent(TemplateFormat::Rtf, "plain text"), CommunicationError);
    EXPECT_THROW(TemplateMerge::fromContent(TemplateFormat::Odt, writePackage({{"content.xml", "<a><b></a>"}})),
                 CommunicationError);
}

// With twenty templates the user could not tell which one failed: the
// refusal of its content named no file.
TEST(TemplateMergeTest, ATemplateThatCannotBeUsedIsNamedInItsRefusal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The null content of the first entry means that no file is written, so load() meets a path
    // that does not exist.
    const std::pair<const char*, QByteArray> cases[] = {
        {"Missing Letter.docx", {}},                                  // gone
        {"Notes.txt", "plain words"},                                 // no template at all
        {"Not A Package.docx", "not a zip"},                          // unreadable as its kind
        {"Plain.rtf", "plain text"},                                  // no rich text
        {"No Body.docx", writePackage({{QStringLiteral("[Content_Types].xml"), "<Types/>"}})},
        {"Broken Mark-up.odt", writePackage({{QStringLiteral("content.xml"), "<a><b></a>"}})},
    };
    for (const auto& [name, content] : cases) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        // Tests for null, not for empty: a file with no bytes would still have to be created.
        if (!content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, so its bytes are written out before load()
            // opens the path.
            file.write(content);
        }
        try {
            TemplateMerge::load(path);
            ADD_FAILURE() << name << " was read as a template";
        } catch (const CommunicationError& e) {
            // The visible file name has to be in the message, blanks and hyphen included,
            // whichever stage refused the template.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(name))) << e.text().toStdString();
        }
    }
    // The refusal keeps its words, with the name where it speaks of the template.
    try {
        // Plain.rtf still lies in the folder from the loop above, which also established that it
        // is refused, so just the wording is compared here.
        TemplateMerge::load(folder.filePath("Plain.rtf"));
    } catch (const CommunicationError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The template Plain.rtf is no rich-text document."));
    }
}

// A template path that names a device or a pipe (from a script, or stored by
// another workstation) is refused before it is read: a pipe without a writer
// held the merge for ever, /dev/zero filled the memory. /dev/null stands for
// them here, as it ends at once where they would not.
TEST(TemplateMergeTest, ATemplatePathThatIsNoFileIsRefusedUnread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both paths exist, so the refusal has to come from their kind, a device and a folder, and not
    // from a failed search for the file.
    for (const QString& path : {QStringLiteral("/dev/null"), folder.path()}) {
        try {
            TemplateMerge::load(path);
            ADD_FAILURE() << path.toStdString() << " was read as a template";
        } catch (const CommunicationError& e) {
            // Here the message carries the path as it was given, and the exact text tells this
            // refusal from the one for unreadable content.
            EXPECT_EQ(e.text(), QStringLiteral("The template %1 could not be opened: it is not a file.").arg(path));
        }
    }
}

/// The package of `parts` with the unpacked size its directory declares for
/// each part named `prefix`... set to `declared`, as a packer would write a
/// part of that many zeros.
QByteArray declaringSizes(const QList<PackageEntry>& parts, const QString& prefix, quint32 declared)
{
    QByteArray zip = writePackage(parts);
    // Walks the headers of the zip's central directory, each starting with PK, 1, 2. Their fixed
    // part is 46 bytes long, and the bound keeps the reads of that part inside the array.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size(); at = zip.indexOf("PK\x01\x02", at + 4)) {
        // Reads a little-endian number by starting at its highest byte: the bytes 34 12 (hex) give
        // 0x1234.
        const auto field = [&](int offset, int bytes) {
            quint32 v = 0;
            for (int k = bytes - 1; k >= 0; --k)
                v = (v << 8) | quint8(zip.at(at + offset + k));
            return v;
        };
        // The length of the name is the two-byte field at offset 28, and the name itself follows
        // the fixed 46 bytes.
        const QByteArray name = zip.mid(at + 46, qsizetype(field(28, 2)));
        // The unpacked size takes four bytes at offset 24, lowest first: 60 MiB is 0x03C00000 and
        // is stored as 00 00 C0 03. The array keeps its length, so the offsets of the later
        // headers stay right.
        if (name.startsWith(prefix.toUtf8()))
            for (int k = 0; k < 4; ++k)
                zip[at + 24 + k] = char((declared >> (8 * k)) & 0xff);
    }
    // Just the directory has changed. The packed data still holds the small parts, so a refusal
    // has to rest on the declared sizes.
    return zip;
}

TEST(TemplateMergeTest, APackageThatUnpacksToMoreThanATemplateIsRefusedUnread)
{
    // Each part is under the part's limit; all of them together would be
    // held in memory.
    QList<PackageEntry> parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                              {QStringLiteral("word/document.xml"),
                               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:body/></w:document>"}};
    // Five parts of 60 MiB declare 300 MiB together, though each really holds one byte.
    for (int i = 0; i < 5; ++i)
        parts.append({QStringLiteral("word/media/filler%1.bin").arg(i), "x"});
    const QByteArray package = declaringSizes(parts, QStringLiteral("word/media/filler"), 60u * 1024u * 1024u);
    // Makes sure declaringSizes() met the filler entries; with a prefix that matched none, the
    // package would be an ordinary small one.
    ASSERT_NE(package, writePackage(parts));
    try {
        TemplateMerge::fromContent(TemplateFormat::Docx, package);
        ADD_FAILURE() << "a package of 300 MB unpacked was read";
    } catch (const CommunicationError& e) {
        // The exact text shows that the total was the reason, not a damaged package or a missing
        // body.
        EXPECT_EQ(e.text(), QStringLiteral("The template's package holds more than a template does."));
    }
}

/// The characters of part `name` of a merged package, read independently of the merge.
QString partText(const QByteArray& package, const QString& name)
{
    for (const PackageEntry& e : readPackage(package)) {
        if (e.name != name)
            continue;
        // Joins the character data of the whole part with nothing in between. Attributes such as a
        // field's instruction are not included, nor are blanks written as elements.
        QString text;
        QXmlStreamReader xml(e.content);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters)
                text += xml.text();
        // The reader also reports its end after an error, so the loop stops on broken XML and the
        // check has to follow it.
        EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
        return text;
    }
    // Records a failure without stopping the test; the caller goes on with an empty string.
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

TEST(TemplateMergeTest, FieldsInHeadersAndFootersAreFilledOnceAndNamedWhenUnknown)
{
    const QString wordNs = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    // Takes a finished package apart so that more parts can be added before it is packed again.
    QList<PackageEntry> word = readPackage(docx("<w:p><w:r><w:t>Dear \u00abName\u00bb</w:t></w:r></w:p>"));
    // Nothing in the body or in a relationships part points to this header and footer, so the
    // merge has to come upon them in the package itself.
    word << PackageEntry{QStringLiteral("word/header1.xml"),
                         QStringLiteral("<w:hdr %1><w:p><w:r><w:t>\u00abName\u00bb \u00abMystery\u00bb</w:t></w:r></w:p></w:hdr>")
                             .arg(wordNs)
                             .toUtf8()}
         << PackageEntry{QStringLiteral("word/footer2.xml"),
                         QStringLiteral("<w:ftr %1><w:p><w:fldSimple w:instr=\" MERGEFIELD Company \"><w:r><w:t>\u00abCompany\u00bb"
                                        "</w:t></w:r></w:fldSimple></w:p></w:ftr>")
                             .arg(wordNs)
                             .toUtf8()};
    // OpenDocument keeps header and footer in the master page of styles.xml, so both checks read
    // the same part for this format.
    QList<PackageEntry> open = readPackage(odt("<text:p>Dear \u00abName\u00bb</text:p>"));
    open << PackageEntry{QStringLiteral("styles.xml"),
                         QStringLiteral("<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:master-styles>"
                                        "<style:master-page style:name=\"Standard\"><style:header><text:p>\u00abName\u00bb "
                                        "\u00abMystery\u00bb</text:p></style:header><style:footer><text:p>&lt;&lt;Company&gt;&gt;"
                                        "</text:p></style:footer></style:master-page></office:master-styles></office:document-styles>")
                             .toUtf8()};
    struct Case {
        TemplateFormat format;
        QByteArray package;
        // Names of the parts to read back with partText(), since visibleText() is expected to show
        // the body alone.
        QString header, footer;
    };
    const QList<Case> cases{{TemplateFormat::Docx, writePackage(word), "word/header1.xml", "word/footer2.xml"},
                            {TemplateFormat::Odt, writePackage(open), "styles.xml", "styles.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(formatSuffix(c.format).toStdString());
        TemplateMerge t = TemplateMerge::fromContent(c.format, c.package);
        EXPECT_EQ(t.bind(column), QStringList{"Mystery"});
        // Names come in order of first appearance, body before header before footer, and "Name" is
        // listed once though it stands in two parts.
        EXPECT_EQ(t.fieldNames(), (QStringList{"Name", "Mystery", "Company"}));
        // One letter: its header and footer are the record's.
        const QByteArray one = t.merge(MergeLayout::Document, {{"Ann Lee", "Acme"}});
        EXPECT_EQ(visibleText(c.format, one).trimmed(), "Dear Ann Lee");
        // The unknown field stays visible in the header, just as it does in the body.
        EXPECT_TRUE(partText(one, c.header).contains(QStringLiteral("Ann Lee \u00abMystery\u00bb")));
        EXPECT_TRUE(partText(one, c.footer).contains(QStringLiteral("Acme")));
        // Letters to two people share the footer's company, but neither is
        // headed with the other's name.
        const QByteArray two = t.merge(MergeLayout::Document, {{"Ann Lee", "Acme"}, {"Bob Roe", "Acme"}});
        // There is one header for the whole document, so a field whose value differs between the
        // records cannot show either of them. The company is the same in both rows and is
        // therefore filled in.
        EXPECT_FALSE(partText(two, c.header).contains(QStringLiteral("Ann Lee")));
        EXPECT_FALSE(partText(two, c.header).contains(QStringLiteral("Bob Roe")));
        EXPECT_TRUE(partText(two, c.footer).contains(QStringLiteral("Acme")));
        // Shows that the footer's field was replaced rather than written beside its value. The
        // instruction that names the field is an attribute, which partText() leaves out.
        EXPECT_FALSE(partText(two, c.footer).contains(QStringLiteral("Company")));
    }
}

} // namespace

// Stands outside the unnamed namespace but can still use its helpers, as they are visible to the
// end of this source file.
TEST(TemplateMergeTest, CharactersXmlCannotHoldAreLeftOutOfAValue)
{
    // A text pasted into a record can carry the non-characters U+FFFE and
    // U+FFFF or half a surrogate pair: written as they are, the word
    // processor refuses the whole merged document as damaged.
    const QString odd = QStringLiteral("Ann") + QChar(0xFFFF) + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("e ")
                        + QChar(0xDC00) + QStringLiteral("\U0001F600 Lee");
    // U+D800 is followed by "e" and U+DC00 by the pair of U+1F600, so both are lone halves and go.
    // The proper pair has to stay, which leaves "Anne", the emoji and "Lee".
    const QList<QStringList> rows{{odd, QStringLiteral("X")}};
    struct Case {
        TemplateFormat format;
        QByteArray content;
        QString part;
    };
    // RTF is not among the cases, as the ban on these characters belongs to XML.
    const QList<Case> cases{
        {TemplateFormat::Docx, docx("<w:p><w:r><w:t>Dear \u00abName\u00bb</w:t></w:r></w:p>"), QStringLiteral("word/document.xml")},
        {TemplateFormat::Odt, odt("<text:p>Dear \u00abName\u00bb</text:p>"), QStringLiteral("content.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatSuffix(c.format).toStdString());
        TemplateMerge t = TemplateMerge::fromContent(c.format, c.content);
        t.bind(column);
        // partText() also fails on XML that cannot be parsed, so this checks that the part is well
        // formed as well as what it says.
        const QString text = partText(t.merge(MergeLayout::Document, rows), c.part);
        EXPECT_TRUE(text.contains(QStringLiteral("Anne \U0001F600 Lee"))) << text.toStdString();
    }
}
