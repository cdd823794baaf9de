/*
 * Takes report definitions to the database and back on both engines, and looks at what happens
 * when stored rows are broken or another workstation has changed them. fill() makes a definition
 * in memory, and Save() writes it as one header row in reports plus section, sort and control rows
 * in rptcntls. load() reads the header into a fresh ReportDef; StartLoad() must follow before
 * sections, sort levels or controls can be compared. ScriptedMessages collects the messages that
 * Save() raises and supplies the answers to its questions. The last test takes font texts apart
 * without a database.
 */
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/DefinitionFixtures.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFont.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrell::reports {
// Controls are printed by what tells them apart.
inline void PrintTo(const ReportControl& c, std::ostream* os)
{
    *os << "{" << c.Name.toStdString() << " kind " << code(c.ControlType) << " data \"" << c.Data.toStdString()
        << "\" desc \"" << c.DataDesc.toStdString() << "\" " << c.Width << "x" << c.Height << " at " << c.RelLeft
        << "," << c.RelTop << " font " << c.FontName.toStdString() << "}";
}
} // namespace tavrell::reports

using namespace tavrell;
using namespace tavrell::reports;

namespace {

ReportSection section(const QString& name, const QString& data, const QString& desc = {}, int height = 360)
{
    return test::fullSection(name, data, desc, height, {.top = 100, .backColor = 0xF0F0F0});
}

// One control of every kind, each with the values its row keeps.
QList<ReportControl> everyKind()
{
    const auto text = [](ReportControlKind kind, const QString& data, const QString& desc) {
        ReportControl c = test::fullControl(kind, data, desc,
                                            {.section = 2,
                                             .fontName = QStringLiteral("Arial"),
                                             .fontSize = 10,
                                             .alignment = 2,
                                             .fontColor = 0x0000FF});
        c.Name = QStringLiteral("ctl%1").arg(code(kind));
        return c;
    };
    QList<ReportControl> controls;
    controls << text(ReportControlKind::Label, QStringLiteral("Line one\r\nLine two"), QStringLiteral("Line one\r\nLine two"));
    controls << text(ReportControlKind::Picture, QStringLiteral("/pics/logo.png"), QStringLiteral("/pics/logo.png"));
    controls << text(ReportControlKind::DataField, QStringLiteral("clients.Surname"), QStringLiteral("Last Name"));
    controls << text(ReportControlKind::Summary, QStringLiteral("SUM({trans.amount},{clients.Surname})"), QStringLiteral("Total"));
    controls << text(ReportControlKind::ReportField, QStringLiteral("PageNumber"), QStringLiteral("Page Number"));
    controls << text(ReportControlKind::Line, {}, {});
    controls << text(ReportControlKind::MathResult, QStringLiteral("(a.x) / (a.y)* 100"), QStringLiteral("(a.x) / (a.y)* 100"));
    ReportControl chart = test::pieChart(4);
    chart.Name = QStringLiteral("chart");
    // Counting from 0, the chart lands between the summary and the report field: label, picture,
    // data field, summary, chart, report field, line, math result. The property and series tests
    // address controls by these positions, so a new kind belongs at the end or their numbers must
    // follow.
    controls.insert(4, chart);
    return controls;
}

// Gives a test two connections to one database: db() for this workstation and second() for the
// other. The helpers build a definition in memory, store it, read it back, or write raw header and
// control rows that bypass Save().
class ReportDefTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        db().setCurrentUserId(3);
    }

    // A definition as the designer makes a new one: five sections, one group, sort levels.
    void fill(ReportDef& def, const QString& name)
    {
        def.setName(name);
        def.setUserID(QStringLiteral("3"));
        def.setReportType(ReportKind{3});
        def.setReportGroup(ReportGroupKind::Portfolio);
        def.Description = QStringLiteral("Open positions by contact");
        def.Comments = QStringLiteral("Made for the tests");
        def.Author = QStringLiteral("Tess");
        // The four margins differ, so a value read into the wrong one shows. CurrentPriceFont is
        // not set here, which lets the round trip check that an unset font comes back as the
        // default.
        def.TopMargin = 0.5;
        def.BottomMargin = 0.75;
        def.LeftMargin = 1;
        def.RightMargin = 1.25;
        def.Orientation = 2;
        def.PaperSize = 5;
        def.PortfolioDisplay = PortfolioDisplayKind::TaxLots;
        def.WhatIfFont = {.name = QStringLiteral("Arial"), .size = 10.5, .bold = true, .underline = true};
        def.WhatIfColor = 255;
        def.NonStreetFont = {.name = QStringLiteral("Courier New"), .size = 9, .italic = true, .strikethrough = true};
        def.NonStreetColor = 0x00FF00;
        int at = -1;
        // Seven sections, whose data counts up from Section 1 except at the group header, where it
        // names the field grouped by.
        for (const ReportSection& s : {section(QStringLiteral("ReportHeader"), QStringLiteral("Section 1")),
                                       section(QStringLiteral("PageHeader"), QStringLiteral("Section 2")),
                                       section(QStringLiteral("GroupHeader1"), QStringLiteral("clients.Surname"), QStringLiteral("Last Name")),
                                       section(QStringLiteral("Detail"), QStringLiteral("Section 4")),
                                       section(QStringLiteral("GroupFooter1"), QStringLiteral("Section 5")),
                                       section(QStringLiteral("ReportFooter"), QStringLiteral("Section 6")),
                                       section(QStringLiteral("PageFooter"), QStringLiteral("Section 7"))}) {
            // -1 asks for the end of the list. AddSection() writes the resulting position back
            // into at, so without this line the second section would be inserted at 0, before the
            // first.
            at = -1;
            def.AddSection(s, at);
        }
        // A sort level is its place in the list plus one. Level 2 is empty here: Save() stores
        // rows for levels 1 and 3 alone, and the empty entry has to return on reading.
        def.SortFields = {{.SortField = QStringLiteral("clients.Surname"), .SortType = 0, .SortDirection = true},
                          {},
                          {.SortField = QStringLiteral("trans.amount"), .SortType = 2, .SortDirection = false}};
    }

    // A report of every row kind saved as new, for two workstations to meet on.
    qint32 savedShared()
    {
        ReportDef stored(db());
        fill(stored, QStringLiteral("Shared"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // be used in a function that returns one.
        EXPECT_TRUE(stored.Save(true, everyKind()));
        return stored.id();
    }

    std::unique_ptr<ReportDef> load(DBase& on, qint32 id)
    {
        auto def = std::make_unique<ReportDef>(on);
        // Reads the header row alone; the rows in rptcntls follow with StartLoad(). Between the
        // two another workstation may change or delete the report, and two of the tests use just
        // that gap.
        auto header = on.OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        EXPECT_FALSE(header->eof());
        def->Load(*header);
        return def;
    }

    QList<ReportControl> readControls(ReportDef& def)
    {
        QList<ReportControl> controls;
        // StartLoad() returns the number of controls, not of stored rows: section and sort rows
        // are taken into the definition by it and not counted. GetControl() copies the current
        // control and NextControl() moves on, so swapping them would skip the first.
        const int count = def.StartLoad();
        for (int i = 0; i < count; ++i) {
            ReportControl c;
            def.GetControl(c);
            controls.append(c);
            def.NextControl();
        }
        def.LoadDone();
        return controls;
    }

    int storedRows(qint32 id)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {id}).toInt();
    }

    qint32 addHeader(const QString& name, int sections)
    {
        // The section count is whatever the test passes and need not agree with the rows added
        // later, which is how broken reports are made.
        return qint32(db().insertReturningKey(
            QStringLiteral("INSERT INTO reports (Name, NumSections, RptType, RptGroup) VALUES (?, ?, 3, 6)"),
            {name, sections}));
    }

    void addRow(qint32 id, int kind, int sectionId, int alignment, const QString& text = {})
    {
        // Kind 3 is a section and 8 a sort level. Columns change meaning with the kind: SectionID
        // is the place of a section counted from 0, and Alignment holds the level of a sort row,
        // counted from 1, or the type of a chart.
        db().Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ctltype, SectionID, Alignment, text) VALUES (?, ?, ?, ?, ?)"),
                     {id, kind, sectionId, alignment, text});
    }
};

TEST_P(ReportDefTest, EveryRowKindRoundTrips)
{
    test::ScriptedMessages messages;
    ReportDef def(db());
    fill(def, QStringLiteral("Positions"));
    // Set up after fill(), whose setters and added sections raise Change themselves.
    QSignalSpy changes(&def, &ReportDef::Change);
    ASSERT_TRUE(def.Save(true, everyKind()));
    EXPECT_GT(def.id(), 0);
    EXPECT_EQ(changes.count(), 0) << "the id read back raises no Change";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Seven sections, the two sort levels that are set, and eight controls: 17 rows. The empty
    // sort level has none.
    EXPECT_EQ(storedRows(def.id()), 7 + 2 + 8);

    auto loaded = load(db(), def.id());
    EXPECT_EQ(loaded->Name(), QStringLiteral("Positions"));
    EXPECT_EQ(loaded->UserID(), QStringLiteral("3"));
    EXPECT_EQ(code(loaded->ReportType()), 3);
    EXPECT_EQ(code(loaded->ReportGroup()), code(ReportGroupKind::Portfolio));
    EXPECT_EQ(loaded->Description, def.Description);
    EXPECT_EQ(loaded->Comments, def.Comments);
    EXPECT_EQ(loaded->Author, def.Author);
    EXPECT_EQ(loaded->TopMargin, 0.5);
    EXPECT_EQ(loaded->BottomMargin, 0.75);
    EXPECT_EQ(loaded->LeftMargin, 1.0);
    EXPECT_EQ(loaded->RightMargin, 1.25);
    EXPECT_EQ(loaded->Orientation, 2);
    EXPECT_EQ(loaded->PaperSize, 5);
    EXPECT_EQ(code(loaded->PortfolioDisplay), code(PortfolioDisplayKind::TaxLots));
    EXPECT_EQ(loaded->WhatIfFont, def.WhatIfFont);
    EXPECT_EQ(loaded->WhatIfColor, 255);
    EXPECT_EQ(loaded->NonStreetFont, def.NonStreetFont);
    EXPECT_EQ(loaded->NonStreetColor, 0x00FF00);
    EXPECT_EQ(loaded->CurrentPriceFont, ReportFont());
    // This comes from the header, before StartLoad() has read a row. The sections and sort levels
    // are compared further down, after readControls(), because its StartLoad() fills them.
    EXPECT_EQ(loaded->NumSections(), 7);

    const QList<ReportControl> controls = readControls(*loaded);
    QList<ReportControl> expected = everyKind();
    ASSERT_EQ(controls.size(), expected.size());
    for (int i = 0; i < controls.size(); ++i) {
        expected[i].Name.clear();  // the designer names its controls itself; the stored name is not read back
        EXPECT_EQ(controls[i], expected[i]) << "control " << i;
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(loaded->Sections(i), def.Sections(i)) << "section " << i;
    // Two stored rows give three entries, as level 3 needs its place and level 2 is filled with an
    // empty one.
    ASSERT_EQ(loaded->SortFields.size(), 3);
    EXPECT_EQ(loaded->SortFields[0].SortField, QStringLiteral("clients.Surname"));
    EXPECT_TRUE(loaded->SortFields[0].SortDirection);
    EXPECT_TRUE(loaded->SortFields[1].SortField.isEmpty());
    EXPECT_EQ(loaded->SortFields[2].SortField, QStringLiteral("trans.amount"));
    EXPECT_EQ(loaded->SortFields[2].SortType, 2);
    EXPECT_FALSE(loaded->SortFields[2].SortDirection);
}

TEST_P(ReportDefTest, PropertiesOfTheCurrentRowByName)
{
    test::ScriptedMessages messages;
    ReportDef def(db());
    fill(def, QStringLiteral("Props"));
    ASSERT_TRUE(def.Save(true, everyKind()));
    auto loaded = load(db(), def.id());
    ASSERT_EQ(loaded->StartLoad(), 8);

    struct Case {
        const char* name;
        int control;  // position among the controls
        const char* property;
        QVariant value;
    };
    // Text means something different by kind: the field for a data field, the description for a
    // summary, whose formula is under Data, and the name with "reportfields." before it for a
    // report field. The 40000 is past 32767, the end of a signed 16-bit number.
    const Case cases[] = {
        {"label text keeps CR LF", 0, "text", QStringLiteral("Line one\r\nLine two")},
        {"label description", 0, "DataDesc", QStringLiteral("Line one\r\nLine two")},
        {"kind in any case", 0, "CtlType", 0},
        {"column in any case", 0, "fontname", QStringLiteral("Arial")},
        {"width beyond 16 bits", 0, "Left", 40000},
        {"picture text", 1, "Text", QStringLiteral("/pics/logo.png")},
        {"data field text", 2, "Text", QStringLiteral("clients.Surname")},
        {"data field description", 2, "DataDesc", QStringLiteral("Last Name")},
        {"summary text", 3, "Text", QStringLiteral("Total")},
        {"summary data column", 3, "Data", QStringLiteral("SUM({trans.amount},{clients.Surname})")},
        {"chart data", 4, "Data", QStringLiteral("SUM({trans.amount})")},
        {"chart text", 4, "Text", QStringLiteral("SUM({trans.amount})")},
        {"chart description", 4, "DataDesc", QStringLiteral("Amounts by contact")},
        {"chart group", 4, "ChartGroup", QStringLiteral("clients.Surname")},
        {"chart type", 4, "ChartType", 5},
        {"chart 3D", 4, "ThreeD", true},
        {"chart legend", 4, "ShowLegend", false},
        {"chart titles", 4, "ShowDescriptions", true},
        {"chart companion", 4, "CompanionSection", 3},
        {"report field", 5, "Text", QStringLiteral("reportfields.PageNumber")},
        {"line text", 6, "Text", QString()},
        {"math text", 7, "Text", QStringLiteral("(a.x) / (a.y)* 100")},
    };
    int at = 0;
    for (const Case& c : cases) {
        // The read position moves forward only, so a case for an earlier control starts over with
        // StartLoad(). As the cases stand their positions never fall, and this branch serves a
        // later case put out of order.
        if (c.control < at) {
            ASSERT_EQ(loaded->StartLoad(), 8);
            at = 0;
        }
        for (; at < c.control; ++at)
            loaded->NextControl();
        EXPECT_EQ(loaded->GetControlProperty(QString::fromLatin1(c.property)), c.value) << c.name;
    }
    EXPECT_THROW(loaded->GetControlProperty(QStringLiteral("NoSuchColumn")), ReportError);
}

TEST_P(ReportDefTest, AChartOfSeveralSeriesInThousandsRoundTripsAndOlderChartsReadAsOneSeriesInUnits)
{
    test::ScriptedMessages messages;
    ReportDef def(db());
    fill(def, QStringLiteral("Returns"));
    QList<ReportControl> controls = everyKind();
    // A reference into the list: the lines below change the control in place, and clearing its
    // name later makes it the expected value. Adding or removing controls in between could leave
    // it dangling.
    ReportControl& chart = controls[4];
    ASSERT_EQ(chart.ControlType, ReportControlKind::Chart);
    chart.ChartDivisor = 1000;
    chart.SeriesLabel = QStringLiteral("Cumulative TWR");
    // The label with a colon and the formula with a comma check that such characters inside a
    // series come back unchanged.
    chart.ChartSeries = {{QStringLiteral("perf.index_twr"), QStringLiteral("Index: TWR")},
                         {QStringLiteral("SUM({perf.profit},{clients.Surname})"), QStringLiteral("Profit")}};
    ASSERT_TRUE(def.Save(true, controls));
    auto loaded = load(db(), def.id());
    QList<ReportControl> back = readControls(*loaded);
    ASSERT_EQ(back.size(), controls.size());
    chart.Name.clear();
    EXPECT_EQ(back[4], chart);
    // The label field reads as it always has.
    loaded->StartLoad();
    // Four steps from the first control lead to the chart at position 4. Its ChartGroup must be
    // the label field by itself, although the row now carries a series label and two series as
    // well.
    for (int i = 0; i < 4; ++i)
        loaded->NextControl();
    EXPECT_EQ(loaded->GetControlProperty(QStringLiteral("ChartGroup")).toString(), QStringLiteral("clients.Surname"));
    EXPECT_EQ(loaded->GetControlProperty(QStringLiteral("ChartDivisor")).toInt(), 1000);
    loaded->LoadDone();

    // A chart row stored before charts had series or a divisor: its label
    // field alone in its text, nothing in BottomBorderstyle.
    const qint32 id = addHeader(QStringLiteral("Older chart"), 5);
    // The one section row lies within the count of 5. The chart row then gives just a type and a
    // label field, and reading has to supply a divisor of 1 and no series.
    addRow(id, 3, 0, 0, QStringLiteral("Section 1:"));
    addRow(id, code(ReportControlKind::Chart), 0, code(ReportChartKind::Line), QStringLiteral("perf.end_date"));
    auto older = load(db(), id);
    const QList<ReportControl> read = readControls(*older);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].ChartGroup, QStringLiteral("perf.end_date"));
    EXPECT_EQ(read[0].ChartDivisor, 1);
    EXPECT_TRUE(read[0].SeriesLabel.isEmpty());
    EXPECT_TRUE(read[0].ChartSeries.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(ReportDefTest, LoneCarriageReturnsOfLabelsBecomePairs)
{
    test::ScriptedMessages messages;
    const qint32 id = addHeader(QStringLiteral("Label"), 0);
    // The lone CR after a gains an LF, while the pair after b stays as it is; replacing each CR
    // blindly would make it CR LF LF.
    addRow(id, 0, 0, 0, QStringLiteral("a\rb\r\nc"));
    auto def = load(db(), id);
    ASSERT_EQ(def->StartLoad(), 1);
    EXPECT_EQ(def->GetControlProperty(QStringLiteral("Text")), QStringLiteral("a\r\nb\r\nc"));
}

TEST_P(ReportDefTest, SortLevelsWithGaps)
{
    test::ScriptedMessages messages;
    struct Case {
        const char* name;
        QList<catalog::SortDescriptor> levels;
        int storedSortRows;
        QStringList readBack;
    };
    const catalog::SortDescriptor a{.SortField = QStringLiteral("a.x")}, b{.SortField = QStringLiteral("b.y")};
    // Levels map to rows by position, and empty ones are not stored. Reading fills gaps up to the
    // highest stored level and no further: level 2 alone gives two entries, not three, and no
    // level gives an empty list.
    const Case cases[] = {
        {"levels 1 and 3", {a, {}, b}, 2, {QStringLiteral("a.x"), QString(), QStringLiteral("b.y")}},
        {"only level 2", {{}, a, {}}, 1, {QString(), QStringLiteral("a.x")}},
        {"none", {{}, {}, {}}, 0, {}},
    };
    for (const Case& c : cases) {
        ReportDef def(db());
        fill(def, QString::fromLatin1(c.name));
        def.SortFields = c.levels;
        ASSERT_TRUE(def.Save(true, {})) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype = 8"), {def.id()}).toInt(),
                  c.storedSortRows)
            << c.name;
        auto loaded = load(db(), def.id());
        // No controls, so the count is 0, but this call still has to come first because it reads
        // the sort levels.
        EXPECT_EQ(loaded->StartLoad(), 0) << c.name;
        QStringList fields;
        for (const catalog::SortDescriptor& s : loaded->SortFields)
            fields << s.SortField;
        EXPECT_EQ(fields, c.readBack) << c.name;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << "a report without controls saves without a message";

    ReportDef tooMany(db());
    fill(tooMany, QStringLiteral("Four levels"));
    // A fourth level on top of the three from fill(). Save() must refuse it with a message and
    // leave no header behind.
    tooMany.SortFields.append(a);
    EXPECT_FALSE(tooMany.Save(true, {}));
    EXPECT_EQ(messages.titles().value(0), QStringLiteral("Error Saving"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = ?"), {QStringLiteral("Four levels")}).toInt(), 0);
}

TEST_P(ReportDefTest, ReportWithoutRowsKeepsItsSections)
{
    const qint32 id = addHeader(QStringLiteral("Bare"), 2);
    auto def = load(db(), id);
    int at = -1;
    def->AddSection(section(QStringLiteral("Detail"), QStringLiteral("Section 1")), at);
    def->SortFields = {{.SortField = QStringLiteral("a.x")}};
    // The header counts two sections but has no rows, and then StartLoad() leaves the section in
    // memory alone while it still clears the sort levels.
    EXPECT_EQ(def->StartLoad(), 0);
    EXPECT_TRUE(def->SortFields.isEmpty());
    EXPECT_EQ(def->Sections(0).Name, QStringLiteral("Detail"));
}

TEST_P(ReportDefTest, AReportDeletedAtAnotherWorkstationIsToldAsDeletedWhenRead)
{
    // Listed here, deleted there before this workstation read its rows: run
    // or designed, it was read as a report without sections.
    test::ScriptedMessages messages;
    const qint32 id = savedShared();
    auto listed = load(db(), id);
    // Deleted through the other connection, after the header was listed here. The name in the
    // message must therefore come from what listed still holds.
    load(second(), id)->Delete();
    try {
        listed->StartLoad();
        ADD_FAILURE() << "read as a report";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The report \"Shared\" has been deleted by another user."));
    }
}

TEST_P(ReportDefTest, AReportChangedAtAnotherWorkstationIsReadAsStoredThere)
{
    // Listed here, given a section of its own and a new name there before
    // this workstation read its rows: the rows of the added section were
    // refused under the count of sections listed here.
    test::ScriptedMessages messages;
    const qint32 id = savedShared();
    auto listed = load(db(), id);
    auto there = load(second(), id);
    const QList<ReportControl> controls = readControls(*there);
    int at = -1;
    there->AddSection(section(QStringLiteral("GroupFooter2"), QStringLiteral("Section 8")), at);
    there->setName(QStringLiteral("Renamed"));
    ASSERT_TRUE(there->Save(false, controls));

    // StartLoad() has to take the header anew as well as the rows: the name and the count of 8
    // come from the save at the other workstation, not from what load() saw.
    EXPECT_EQ(readControls(*listed).size(), controls.size());
    EXPECT_EQ(listed->Name(), QStringLiteral("Renamed"));
    ASSERT_EQ(listed->NumSections(), 8);
    EXPECT_EQ(listed->Sections(7).Name, QStringLiteral("GroupFooter2"));
    EXPECT_TRUE(messages.titles().isEmpty()) << messages.titles().join(u',').toStdString();

    // Saved here, it is the version read now that it replaces, without a
    // question of changes made elsewhere.
    listed->Description = QStringLiteral("Saved here");
    EXPECT_TRUE(listed->Save(false, controls));
    EXPECT_TRUE(messages.titles().isEmpty()) << messages.titles().join(u',').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NumSections FROM reports WHERE id = ?"), {id}).toInt(), 8);
}

TEST_P(ReportDefTest, BadStoredRowsAreRefusedNamingTheReport)
{
    struct Case {
        const char* name;
        int kind, sectionId, alignment;
        const char* message;
    };
    // Each header counts 5 sections, so valid places run from 0 to 4, and sort levels from 1 to 3.
    // The cases sit just outside: place 5 or -1, level 0 or 4. A good section row goes in first,
    // so the failure comes from the second row.
    const Case cases[] = {
        {"sort level before 1", 8, 0, 0, "sort level 0"},
        {"sort level after 3", 8, 0, 4, "sort level 4"},
        {"section number after the count", 3, 5, 0, "section numbered 5"},
        {"section number before 0", 3, -1, 0, "section numbered -1"},
    };
    for (const Case& c : cases) {
        const qint32 id = addHeader(QStringLiteral("Broken %1").arg(QString::fromLatin1(c.name)), 5);
        addRow(id, 3, 0, 0, QStringLiteral("Section 1:"));
        addRow(id, c.kind, c.sectionId, c.alignment, QStringLiteral("x.y"));
        auto def = load(db(), id);
        try {
            def->StartLoad();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(def->Name())) << c.name << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.message))) << c.name << ": " << e.text().toStdString();
        }
        // A refused read must not leave sort levels half taken in.
        EXPECT_TRUE(def->SortFields.isEmpty()) << c.name;
    }
    // A count of sections past what a report has made a blank section for
    // each; one of two billion ran the memory out.
    for (const int count : {-1, 12, 2000000000}) {
        const qint32 id = addHeader(QStringLiteral("Counted %1").arg(count), count);
        addRow(id, 3, 0, 0, QStringLiteral("Section 1:"));
        auto def = load(db(), id);
        try {
            def->StartLoad();
            ADD_FAILURE() << count << ": no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(def->Name())) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("it says it has %1 sections; a report has at most 11.").arg(count)))
                << e.text().toStdString();
        }
    }
    {
        const qint32 id = addHeader(QStringLiteral("Eleven"), 11);
        // Place 10 is the last of eleven, and the other ten having no rows is no error. The text
        // is split at its colon, so Data comes back without it.
        addRow(id, 3, 10, 0, QStringLiteral("Section 11:"));
        auto def = load(db(), id);
        EXPECT_EQ(def->StartLoad(), 0);
        EXPECT_EQ(def->Sections(10).Data, QStringLiteral("Section 11"));
    }
    // Level 3 and section 4 are the last that read.
    const qint32 id = addHeader(QStringLiteral("Edges"), 5);
    addRow(id, 3, 4, 0, QStringLiteral("Section 5:"));
    addRow(id, 8, 0, 3, QStringLiteral("x.y"));
    auto def = load(db(), id);
    EXPECT_EQ(def->StartLoad(), 0);
    EXPECT_EQ(def->SortFields.size(), 3);
    EXPECT_EQ(def->Sections(4).Data, QStringLiteral("Section 5"));
}

TEST_P(ReportDefTest, FontTexts)
{
    test::ScriptedMessages messages;
    const qint32 id = addHeader(QStringLiteral("Fonts"), 0);
    // The text holds name, size, style and colour. Style 9 is 8 + 1 and sets bold and underline;
    // the 6 further down is 4 + 2 for italic and strikethrough. An empty text and a NULL both give
    // the default font.
    db().Execute(QStringLiteral("UPDATE reports SET WhatIfFont = ?, CurrentPriceFont = ?, NonStreetFont = NULL WHERE id = ?"),
                 {QStringLiteral("Arial,10.5,9,255"), QString(), id});
    auto def = load(db(), id);
    EXPECT_EQ(def->WhatIfFont, (ReportFont{.name = QStringLiteral("Arial"), .size = 10.5, .bold = true, .underline = true}));
    EXPECT_EQ(def->WhatIfColor, 255);
    EXPECT_EQ(def->CurrentPriceFont, ReportFont());
    EXPECT_EQ(def->NonStreetFont.name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(def->NonStreetFont.size, 8);
    EXPECT_EQ(def->NonStreetColor, 0);

    // Written with a period whatever the locale; fonts never set are the default.
    const QLocale before;
    // German writes 7.25 with a comma, which would split the size in two in a text whose fields
    // are parted by commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ReportDef fresh(db());
    fresh.setName(QStringLiteral("Fresh"));
    fresh.CurrentPriceFont = {.name = QStringLiteral("Verdana"), .size = 7.25, .italic = true, .strikethrough = true};
    fresh.CurrentPriceColor = 0x102030;
    const bool saved = fresh.Save(true, {});
    // Put back before the ASSERT, which leaves the test on failure and would carry the German
    // locale into later ones.
    QLocale::setDefault(before);
    ASSERT_TRUE(saved);
    auto row = db().OpenRecordset(QStringLiteral("SELECT WhatIfFont, CurrentPriceFont, NonStreetFont FROM reports WHERE id = ?"),
                                  {fresh.id()});
    EXPECT_EQ(row->Cols(QStringLiteral("WhatIfFont")), QStringLiteral("Times New Roman,8,0,0"));
    // The colour is written in decimal: 0x102030 is 16 * 65536 + 32 * 256 + 48 = 1056816.
    EXPECT_EQ(row->Cols(QStringLiteral("CurrentPriceFont")), QStringLiteral("Verdana,7.25,6,1056816"));
    EXPECT_EQ(row->Cols(QStringLiteral("NonStreetFont")), QStringLiteral("Times New Roman,8,0,0"));

    db().Execute(QStringLiteral("UPDATE reports SET WhatIfFont = ? WHERE id = ?"), {QStringLiteral("Arial,ten,0,0"), id});
    try {
        // Fonts belong to the header, so the error comes from Load() and not from StartLoad().
        load(db(), id);
        ADD_FAILURE() << "an unreadable font text was taken";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Fonts"))) << e.text().toStdString();
    }
}

TEST_P(ReportDefTest, SaveReplacesEveryStoredRowOfTheReport)
{
    test::ScriptedMessages messages;
    ReportDef def(db());
    fill(def, QStringLiteral("Replace"));
    ASSERT_TRUE(def.Save(true, everyKind()));
    auto loaded = load(db(), def.id());
    QList<ReportControl> controls = readControls(*loaded);
    // A row written after this definition read its rows, e.g. by another program.
    addRow(def.id(), 0, 0, 0, QStringLiteral("stray"));
    controls.removeLast();
    ASSERT_TRUE(loaded->Save(false, controls));
    // One control fewer than before, 16 rows in all. The stray row would have made it 17, so the
    // save has to clear the report's rows in the table, not just those it has read.
    EXPECT_EQ(storedRows(def.id()), 7 + 2 + 7);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE text = ?"), {QStringLiteral("stray")}).toInt(), 0);
    // The next StartLoad reads the rows afresh.
    EXPECT_EQ(loaded->StartLoad(), 7);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(ReportDefTest, TwoWorkstationsLeaveOneConsistentReport)
{
    struct Case {
        const char* name;
        int answer;
        bool secondSaved;
        const char* storedName;
        int storedControls;
    };
    // The second workstation saves three controls. If it declines, the first one's name and eight
    // controls stand; if it agrees, its own name and three replace them, with no mixture of the
    // two.
    const Case cases[] = {
        {"second declines", vbNo, false, "First", 8},
        {"second overwrites", vbYes, true, "Second", 3},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        ReportDef original(db());
        fill(original, QStringLiteral("Shared"));
        ASSERT_TRUE(original.Save(true, everyKind()));
        const qint32 id = original.id();

        // Both read before either saves, so the second still holds the old version when the first
        // has written its own.
        auto first = load(db(), id);
        auto second = load(this->second(), id);
        const QList<ReportControl> firstControls = readControls(*first);
        QList<ReportControl> secondControls = readControls(*second);
        secondControls = secondControls.mid(0, 3);

        first->setName(QStringLiteral("First"));
        ASSERT_TRUE(first->Save(false, firstControls)) << c.name;
        // Queued beforehand, because Save() asks its question and needs the answer before it
        // returns.
        messages.answer(c.answer);
        second->setName(QStringLiteral("Second"));
        EXPECT_EQ(second->Save(false, secondControls), c.secondSaved) << c.name;
        EXPECT_EQ(messages.titles().value(0), QStringLiteral("Changes Detected")) << c.name;

        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM reports WHERE id = ?"), {id}).toString(),
                  QString::fromLatin1(c.storedName))
            << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype <> 3 AND ctltype <> 8"), {id})
                      .toInt(),
                  c.storedControls)
            << c.name;
        // Each version has seven sections; 14 would mean that rows of both were kept.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype = 3"), {id}).toInt(), 7)
            << c.name;
    }
}

TEST_P(ReportDefTest, ASaveThatFailsHalfWayWritesNothing)
{
    // The database refuses control rows of kind 99, after the sections went in.
    if (GetParam() == Engine::SQLite) {
        // SQLite can raise the error inside the trigger, while PostgreSQL needs a function for the
        // trigger to call. Both let the other kinds pass, so the first save below succeeds.
        db().run(QStringLiteral("CREATE TRIGGER refuse_rows BEFORE INSERT ON rptcntls WHEN NEW.ctltype = 99 "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 {}, true);
    } else {
        db().run(QStringLiteral("CREATE FUNCTION refuse_rows() RETURNS trigger AS $$ BEGIN "
                                "IF NEW.ctltype = 99 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                "LANGUAGE plpgsql"),
                 {}, true);
        db().run(QStringLiteral("CREATE TRIGGER refuse_rows BEFORE INSERT ON rptcntls FOR EACH ROW EXECUTE FUNCTION refuse_rows()"),
                 {}, true);
    }
    test::ScriptedMessages messages;
    ReportDef def(db());
    fill(def, QStringLiteral("Intact"));
    ASSERT_TRUE(def.Save(true, everyKind()));
    const qint32 id = def.id();

    QList<ReportControl> controls = everyKind();
    ReportControl refused;
    refused.ControlType = ReportControlKind{99};
    // Put last, so that eight good controls come before the one that fails and a save without a
    // rollback would leave them behind.
    controls.append(refused);

    def.setName(QStringLiteral("Half"));
    EXPECT_FALSE(def.Save(false, controls));
    ASSERT_EQ(messages.titles().size(), 1);
    EXPECT_EQ(messages.titles()[0], QStringLiteral("Error Saving"));
    // The old name and the 17 old rows show that both the header update and the replaced rows were
    // undone.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM reports WHERE id = ?"), {id}).toString(), QStringLiteral("Intact"));
    EXPECT_EQ(storedRows(id), 7 + 2 + 8);

    const int reports = db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports")).toInt();
    ReportDef fresh(db());
    fill(fresh, QStringLiteral("Never"));
    EXPECT_FALSE(fresh.Save(true, controls));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports")).toInt(), reports);
    // The id must not keep a number from the undone insert; with 0 the definition still counts as
    // unsaved.
    EXPECT_EQ(fresh.id(), 0);
}

TEST_P(ReportDefTest, DeleteRemovesHeaderAndRows)
{
    test::ScriptedMessages messages;
    ReportDef keep(db()), gone(db());
    fill(keep, QStringLiteral("Keep"));
    fill(gone, QStringLiteral("Gone"));
    ASSERT_TRUE(keep.Save(true, everyKind()));
    ASSERT_TRUE(gone.Save(true, everyKind()));
    gone.Delete();
    EXPECT_EQ(storedRows(gone.id()), 0);
    // scalar() gives an invalid variant when no row matches, and gone still knows its id after
    // Delete().
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT id FROM reports WHERE id = ?"), {gone.id()}).isValid());
    EXPECT_EQ(storedRows(keep.id()), 17);
}

TEST_P(ReportDefTest, SectionsAddDeleteAndChange)
{
    ReportDef def(db());
    QSignalSpy changes(&def, &ReportDef::Change);
    int at = -1;
    def.AddSection(section(QStringLiteral("A"), QStringLiteral("a")), at);
    EXPECT_EQ(at, 0);
    at = -1;
    def.AddSection(section(QStringLiteral("C"), QStringLiteral("c")), at);
    EXPECT_EQ(at, 1);
    // A position within the list inserts before the section there, so B comes between A and C.
    // Numbers follow the order after both inserting and deleting.
    at = 1;
    def.AddSection(section(QStringLiteral("B"), QStringLiteral("b")), at);
    EXPECT_EQ(changes.count(), 3);
    ASSERT_EQ(def.NumSections(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(def.Sections(i).Number, i);
        EXPECT_EQ(def.Sections(i).Name, QString(QChar(u'A' + i)));
    }
    def.DeleteSection(0);
    EXPECT_EQ(changes.count(), 3) << "DeleteSection raises no Change";
    ASSERT_EQ(def.NumSections(), 2);
    EXPECT_EQ(def.Sections(0).Name, QStringLiteral("B"));
    EXPECT_EQ(def.Sections(0).Number, 0);
    EXPECT_EQ(def.Sections(1).Number, 1);
    EXPECT_THROW(def.Sections(2), ReportError);
    // Two sections are left, so 5 is out of range. The refused call raises no Change: the count of
    // 8 further down is three sections added and five setters.
    at = 5;
    EXPECT_THROW(def.AddSection(section(QStringLiteral("X"), {}), at), ReportError);

    def.setName(QStringLiteral("n"));
    def.setId(4);
    def.setUserID(QStringLiteral("7"));
    def.setReportType(ReportKind{2});
    def.setReportGroup(ReportGroupKind::Contact);
    def.Description = QStringLiteral("public data raises nothing");
    EXPECT_EQ(changes.count(), 8);
    // The user id is kept as text but has to read as a number.
    EXPECT_THROW(def.setUserID(QStringLiteral("seven")), ReportError);
}

TEST_P(ReportDefTest, CopyForSaveAs)
{
    test::ScriptedMessages messages;
    ReportDef source(db());
    fill(source, QStringLiteral("Source"));
    // This flag must not reach the copy, while the sort field itself does.
    source.SortFields[0].HasCustomSort = true;
    source.IsNew = true;
    ASSERT_TRUE(source.Save(true, everyKind()));

    ReportDef copy(db());
    QSignalSpy changes(&copy, &ReportDef::Change);
    copy.Copy(source);
    EXPECT_EQ(changes.count(), 7) << "one Change per section appended, none for the header";
    // With id 0 the copy is a new report, and saving it must give it an id other than the
    // source's. Copy() brings the sections and sort levels; the controls are handed to Save()
    // again.
    EXPECT_EQ(copy.id(), 0);
    EXPECT_EQ(copy.Name(), QStringLiteral("Source"));
    EXPECT_EQ(copy.UserID(), QStringLiteral("3"));
    EXPECT_EQ(code(copy.ReportGroup()), code(ReportGroupKind::Portfolio));
    EXPECT_EQ(code(copy.ReportType()), 3);
    EXPECT_EQ(code(copy.PortfolioDisplay), code(PortfolioDisplayKind::TaxLots));
    EXPECT_EQ(copy.WhatIfFont, source.WhatIfFont);
    EXPECT_EQ(copy.NonStreetColor, source.NonStreetColor);
    EXPECT_EQ(copy.RightMargin, 1.25);
    EXPECT_TRUE(copy.IsNew);
    ASSERT_EQ(copy.SortFields.size(), 3);
    EXPECT_FALSE(copy.SortFields[0].HasCustomSort);
    EXPECT_EQ(copy.SortFields[0].SortField, source.SortFields[0].SortField);
    ASSERT_EQ(copy.NumSections(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(copy.Sections(i), source.Sections(i)) << i;

    copy.setName(QStringLiteral("Copy"));
    ASSERT_TRUE(copy.Save(true, everyKind()));
    EXPECT_NE(copy.id(), source.id());
    EXPECT_EQ(storedRows(copy.id()), storedRows(source.id()));
}

TAVRELL_BOTH_ENGINES(ReportDefTest);

TEST(ReportFontText, ReadsAndRefuses)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        ReportFont font;
        qint32 colour;
    };
    // The text must split into exactly four fields at its commas, so a comma in the name or as
    // decimal sign makes five and is refused. An empty text is accepted and gives the default font
    // and colour 0. Style 15 sets all four bits, 8 + 4 + 2 + 1.
    const Case cases[] = {
        {"empty", "", true, {}, 0},
        {"all bits", "Arial,12,15,16777215", true,
         {.name = QStringLiteral("Arial"), .size = 12, .bold = true, .italic = true, .underline = true, .strikethrough = true},
         16777215},
        {"name up to the first comma", "Arial, Bold,9,0,0", false, {}, 0},
        {"negative colour", "Arial,9,0,-2147483643", true, {.name = QStringLiteral("Arial"), .size = 9}, -2147483643},
        {"three fields", "Arial,9,0", false, {}, 0},
        {"comma decimal", "Arial,10,5,0,0", false, {}, 0},
    };
    for (const Case& c : cases) {
        // Starting values that no case expects, so a refused text can be seen to leave both
        // untouched, while an accepted one must overwrite them.
        ReportFont font{.name = QStringLiteral("untouched")};
        qint32 colour = 42;
        EXPECT_EQ(ReportFont::fromText(QString::fromLatin1(c.text), font, colour), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(font, c.font) << c.name;
            EXPECT_EQ(colour, c.colour) << c.name;
        } else {
            EXPECT_EQ(font.name, QStringLiteral("untouched")) << c.name;
            EXPECT_EQ(colour, 42) << c.name;
        }
    }
}

} // namespace
