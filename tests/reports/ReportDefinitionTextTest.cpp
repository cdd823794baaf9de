// The text form of report definitions: written, read back, stored and read
// from the database again, without losing anything.
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/DefinitionFixtures.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportDefinitionText.h"
#include "reports/model/ReportError.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Sections built here share a top of 77 and one background colour, so they differ only in name,
// data, description and, where a caller passes one, height.
ReportSection textSection(const char* name, const QString& data, const QString& desc = {}, qint32 height = 300)
{
    return test::fullSection(QString::fromLatin1(name), data, desc, height, {.top = 77, .backColor = 0xEEDDCC});
}

// A definition with every kind of row and the texts that are hard to keep.
ReportDefinition awkwardDefinition()
{
    ReportDefinition d;
    // The blanks at both ends, the colon, the quotes and the backslash all have a meaning in the
    // text form, so this one name needs both quoting and escaping to come back whole.
    d.Name = QStringLiteral("  Positions: \"quoted\" \\ back  ");
    // The format is read line by line and accepts Windows line ends, so a line break inside a
    // value has to be escaped or the rest would be taken for a new line of the report.
    d.Description = QStringLiteral("Line one\r\nLine two\ttabbed");
    // A line starting with # is a comment in the text form, but a # inside a value belongs to the
    // value.
    d.Comments = QStringLiteral("Ünïcødé # not a comment");
    d.Author = QStringLiteral("Tess");
    d.UserID = 3;
    d.RptType = ReportKind{3};
    d.RptGroup = ReportGroupKind::Portfolio;
    d.TopMargin = 0.3;
    d.BottomMargin = 0.75;
    // A third has no finite decimal form, so the text must carry enough digits to give the same
    // double back; 0.333333 would already be a different number.
    d.LeftMargin = 1.0 / 3.0;
    d.RightMargin = 1.25;
    d.PageOrientation = 2;
    d.PaperSize = 9;
    d.PortfolioParams = PortfolioDisplayKind::TaxLots;
    d.WhatIfFont = {.name = QStringLiteral("Arial"), .size = 10.5, .bold = true, .underline = true};
    d.WhatIfColor = 255;
    d.NonStreetFont = {.name = QStringLiteral("Courier New"), .size = 9, .italic = true, .strikethrough = true};
    d.NonStreetColor = 0x00FF00;
    d.sections = {textSection("ReportHeader", QStringLiteral("Section 1")), textSection("PageHeader", QStringLiteral("Section 2")),
                  textSection("GroupHeader1", QStringLiteral("clients.Surname"), QStringLiteral("Last Name: of the contact")),
                  textSection("Detail", QStringLiteral("Section 4")), textSection("GroupFooter1", QStringLiteral("Section 5")),
                  textSection("ReportFooter", QStringLiteral("Section 6")), textSection("PageFooter", QStringLiteral("Section 7"))};
    // Numbers follow position, 0 to 6, and the controls below refer to sections by that position:
    // 3 is Detail, 4 is GroupFooter1.
    for (int i = 0; i < d.sections.size(); ++i)
        d.sections[i].Number = i;
    // Set on this one section only; the first test counts on NewPage turning up exactly once in
    // the text.
    d.sections[2].NewPage = true;
    d.sections[4].OnlyWithData = true;
    // The empty middle level matters: a level is known by its position, so the third must come
    // back as the third and not move up into the gap.
    d.sortLevels = {{.SortField = QStringLiteral("clients.Surname"), .SortType = 0, .SortDirection = true},
                    {},
                    {.SortField = QStringLiteral("trans.amount"), .SortType = 2, .SortDirection = false}};
    // Gives the controls below the same font, size, alignment and colour, leaving kind, section,
    // data and description to vary.
    const auto control = [](ReportControlKind kind, int section, const QString& data, const QString& desc) {
        return test::fullControl(kind, data, desc,
                                 {.section = section,
                                  .fontName = QStringLiteral("Arial Narrow"),
                                  .fontSize = 9.75,
                                  .alignment = 1,
                                  .fontColor = -2147483643});  // a colour no RGB value names
    };
    using K = ReportControlKind;
    // Used as both data and description, in line with the reader, which fills a label's
    // description from its Text.
    const QString label = QStringLiteral(" Total: \\ \"value\"\r\nnext line ");
    d.controls = {control(K::Label, 1, label, label),
                  control(K::Picture, 0, QStringLiteral("/pics/logo one.png"), QStringLiteral("/pics/logo one.png")),
                  control(K::DataField, 3, QStringLiteral("clients.Surname"), QStringLiteral("Last Name: shown")),
                  control(K::Summary, 4, QStringLiteral("SUM({trans.amount},{clients.Surname})"), QStringLiteral("Total")),
                  control(K::ReportField, 6, QStringLiteral("PageNumber"), QStringLiteral("Page Number")),
                  control(K::Line, 4, {}, {}),
                  control(K::MathResult, 5, QStringLiteral("(Total) / (All)* 100"), QStringLiteral("(Total) / (All)* 100"))};
    // Index 5 is the line control only until the chart is inserted at 4 further down, which moves
    // it to 6, so these two changes have to come before the insert.
    d.controls[5].FontName.clear();  // a control left as new writes nothing of it
    d.controls[5].FontSize = 0;
    ReportControl chart = test::pieChart(5);
    chart.ChartDivisor = 1000;
    chart.SeriesLabel = QStringLiteral(" Amounts ");
    // One description holds a colon and the other a backslash, so both must survive inside a
    // series entry as well as in a plain value.
    chart.ChartSeries = {{QStringLiteral("SUM({trans.fees},{clients.Surname})"), QStringLiteral("Fees: paid")},
                         {QStringLiteral("trans.tax"), QStringLiteral("Tax\\withheld")}};
    // Goes between the summary and the report field rather than at the end, so a chart has
    // ordinary controls on both sides and their order has to be kept.
    d.controls.insert(4, chart);
    return d;
}

// A QString cannot be streamed into a gtest message, so the failure texts go through UTF-8 here.
std::string shown(const QString& text)
{
    return text.toStdString();
}

// Has a name of its own because gtest does not allow TEST and TEST_P to share a suite name; db()
// comes from the base class.
class ReportDefinitionTextTest : public test::DbTest {};

} // namespace

TEST(ReportDefinitionText, WritesAndReadsBackEveryValue)
{
    const ReportDefinition d = awkwardDefinition();
    const QString text = ReportDefinitionText::write(d);
    const ReportDefinition read = ReportDefinitionText::read(text, QStringLiteral("awkward.report"));
    EXPECT_TRUE(read == d) << shown(ReportDefinitionText::write(read)) << "\n--- written from ---\n" << shown(text);
    // Comparing the second writing with the first also catches a difference that the comparison of
    // definitions would not look at.
    EXPECT_EQ(ReportDefinitionText::write(read), text);
    // From here on the written form itself is pinned down, since a writer and a reader that were
    // wrong in the same way would still agree with each other. Section 3 has to appear by its
    // name, Detail.
    EXPECT_TRUE(text.contains(QStringLiteral("control field\n    Section: Detail\n"))) << shown(text);
    EXPECT_TRUE(text.contains(QStringLiteral("    BackColor: #EEFF00\n"))) << "colours as RGB: " << shown(text);
    EXPECT_TRUE(text.contains(QStringLiteral("    ChartType: Pie\n"))) << shown(text);
    EXPECT_EQ(text.count(QStringLiteral("    NewPage: yes\n")), 1) << "written only where set: " << shown(text);
    // Counting the bare key as well rules out a "NewPage: no" under the other sections.
    EXPECT_EQ(text.count(QStringLiteral("NewPage")), 1);
    // Bold follows Box directly because this control's font name and size were cleared, and unset
    // values leave no line behind.
    EXPECT_TRUE(text.contains(QStringLiteral("control line\n    Section: GroupFooter1\n    Box: 40000 70 1447 240\n    Bold: yes\n"))) << shown(text);
}

TEST(ReportDefinitionText, ReadsWhatPeopleWriteByHand)
{
    // Differs on purpose from what the writer produces: Windows line ends, a comment, keys in
    // lower case, a value in capitals, a section given by position instead of name, and most keys
    // left out.
    const QString text = QStringLiteral(
        "# Written by hand, with Windows line ends.\r\n"
        "report\r\n"
        "    Name: Mine\r\n"
        "    RptGroup: 1\r\n"
        "    RptType: 0\r\n"
        "    Default: yes\r\n"
        "\r\n"
        "section Detail\r\n"
        "    Height: 250\r\n"
        "sort 2\r\n"
        "    SortField: clients.Surname\r\n"
        "    SortDirection: ascending\r\n"
        "control label\r\n"
        "    section: 0\r\n"
        "    box: 10 20 300 250\r\n"
        "    Text: \"  padded  \"\r\n"
        "    alignment: CENTER\r\n");
    const ReportDefinition d = ReportDefinitionText::read(text, QStringLiteral("mine.report"));
    EXPECT_EQ(d.Name, QStringLiteral("Mine"));
    EXPECT_TRUE(d.isDefault);
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].Height, 250);
    EXPECT_FALSE(d.sections[0].NewPage) << "a text from before the option prints on";
    EXPECT_FALSE(d.sections[0].OnlyWithData);
    // Only "sort 2" is given, so the reader has to fill the list up to that level and leave level
    // 1 empty.
    ASSERT_EQ(d.sortLevels.size(), 2);
    EXPECT_TRUE(d.sortLevels[0].SortField.isEmpty());
    EXPECT_EQ(d.sortLevels[1].SortField, QStringLiteral("clients.Surname"));
    EXPECT_TRUE(d.sortLevels[1].SortDirection);
    ASSERT_EQ(d.controls.size(), 1);
    // The quotes are dropped and the blanks inside them kept.
    EXPECT_EQ(d.controls[0].Data, QStringLiteral("  padded  "));
    EXPECT_EQ(d.controls[0].DataDesc, d.controls[0].Data) << "a label's description is its text";
    EXPECT_EQ(d.controls[0].Alignment, 2);
    // Box lists left first and height last, so "10 20 300 250" gives a left of 10 and a height of
    // 250.
    EXPECT_EQ(d.controls[0].RelLeft, 10);
    EXPECT_EQ(d.controls[0].Height, 250);
}

TEST(ReportDefinitionText, RefusesWhatIsNotTheFormatByLine)
{
    // The name only labels a failure; says is a part of the expected message, not the whole of it.
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    // Lines count from 1, and the report line is usually the first. The nan and inf rows are
    // needed because Qt's own number conversion accepts both words, so the reader must refuse them
    // separately. A control without a Section has no faulty line to point at, so its message gives
    // the control's place and kind instead.
    const Case cases[] = {
        {"no header", "section Detail\n    Height: 1\n", "no report block"},
        {"two headers", "report\nreport\n", "line 2: a second report block"},
        {"unknown block", "report\nfooter\n", "line 2: footer is not a block"},
        {"unknown header key", "report\n    Colour: red\n", "line 2: a report has no Colour"},
        {"value outside a block", "    Name: x\nreport\n", "line 1: a value outside any block"},
        {"no colon", "report\n    Name\n", "line 2: \"Name\" is not \"Key: value\""},
        {"not a number", "report\n    RptType: three\n", "line 2: three is not a whole number"},
        {"margin not a number", "report\n    TopMargin: nan\n", "line 2: nan is not a number"},
        {"infinite margin", "report\n    LeftMargin: -inf\n", "line 2: -inf is not a number"},
        {"infinite font size", "report\nsection Detail\ncontrol label\n    Section: 0\n    FontSize: inf\n",
         "line 5: inf is not a number"},
        {"key twice", "report\n    Name: a\n    Name: b\n", "line 3: Name is given twice"},
        {"bad flag", "report\nsection Detail\n    CanShrink: maybe\n", "line 3: maybe is neither yes nor no"},
        {"bad colour", "report\nsection Detail\n    BackColor: #12\n", "line 3: #12 is not a colour"},
        {"bad font text", "report\n    WhatIfFont: Arial\n", "line 2: Arial is not a font text"},
        {"sort level 4", "report\nsort 4\n", "line 2: sort levels run from 1 to 3"},
        {"unknown control kind", "report\ncontrol knob\n", "line 2: knob is not a kind of control"},
        {"font of a chart", "report\nsection Detail\ncontrol chart\n    Section: Detail\n    FontName: Arial\n",
         "line 5: a chart control has no FontName"},
        {"chart type of a label", "report\nsection Detail\ncontrol label\n    Section: 0\n    ChartType: Pie\n",
         "line 5: a label control has no ChartType"},
        {"colon in a field", "report\nsection Detail\ncontrol field\n    Section: 0\n    Data: a:b\n",
         "line 5: a field's Data cannot hold a colon"},
        {"missing section", "report\nsection Detail\ncontrol field\n    Section: Footer\n",
         "line 4: the report has no section Footer"},
        {"no section", "report\nsection Detail\ncontrol line\n    Box: 0 0 1 1\n", "control 1 (line) names no Section"},
        {"short box", "report\nsection Detail\ncontrol line\n    Section: 0\n    Box: 0 0 1\n", "line 5: Box takes left"},
        {"open quote", "report\n    Name: \"open\n", "line 2: the quoted value \"open has no closing quote"},
        {"bad escape", "report\n    Name: a\\qb\n", "line 2: \\q in a\\qb is not a known escape"},
    };
    // Failures inside the loop are not fatal, so one wrong case does not hide those after it.
    for (const Case& c : cases) {
        try {
            ReportDefinitionText::read(QString::fromUtf8(c.text), QStringLiteral("hand.report"));
            // Reached only when read returned normally, which is itself the failure.
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const ReportError& e) {
            // The name handed to read must open the message, so that a user can tell which text
            // was refused.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("hand.report"))) << c.name << ": " << shown(e.text());
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << c.name << ": " << shown(e.text());
        }
    }
}

// Text to a stored definition and back gives the same text, on both engines.
TEST_P(ReportDefinitionTextTest, TextToStoredReportToTextLosesNothing)
{
    test::ScriptedMessages messages;
    // The same user as the UserID in awkwardDefinition, whose value has to match again after
    // loading.
    db().setCurrentUserId(3);
    const ReportDefinition d = awkwardDefinition();
    const QString text = ReportDefinitionText::write(d);

    ReportDef def(db());
    // The definition is applied from the text, not from d directly, so that the text form is part
    // of the path; the controls are handed to Save separately.
    applyDefinition(ReportDefinitionText::read(text, QStringLiteral("awkward.report")), def);
    ASSERT_TRUE(def.Save(true, d.controls)) << shown(messages.texts().join(u'\n'));

    // A second object, filled only from the row just saved, so nothing still held in def can make
    // the comparison succeed.
    ReportDef loaded(db());
    auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def.id()});
    // Has to stop the test, as Load reads from the current row.
    ASSERT_FALSE(header->eof());
    loaded.Load(*header);
    // No controls are passed here, so they have to come from the stored report; the text compared
    // next includes them.
    const ReportDefinition back = definitionOf(loaded);
    EXPECT_EQ(ReportDefinitionText::write(back), text);
    EXPECT_TRUE(back == d);

    // What the designer exports while editing is the same text.
    EXPECT_EQ(ReportDefinitionText::write(definitionOf(loaded, back.controls)), text);
}

// A TEST_P runs only once it is instantiated; without this line the database test above would not
// run at all.
TAVRELL_BOTH_ENGINES(ReportDefinitionTextTest);
