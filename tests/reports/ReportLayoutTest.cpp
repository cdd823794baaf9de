// Reports built from stored definitions: what the layout builder places and
// registers, and what the filled controls show.
#include "RecordingCharts.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportLayout.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "support/DbFixture.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPdfWriter>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// A default-constructed QVariant is invalid, and the rows use it for a cell without a value. That
// differs from a zero amount: in an ordinary detail a zero prints as $0.00, while an empty cell
// prints no text.
const QVariant NullCell;
using Kind = ReportControlKind;

/// Table "a" of every type the cases show, the maturity schedule's
/// per-year columns, and the report-field map under its own name.
class LayoutFields : public ReportFieldSource {
public:
    // Keys are the alias and the column name joined by a dot, the form field() puts together again
    // when it looks one up. A column missing here counts as unknown to the layout builder, so a
    // new case over a new column needs its entry here first.
    LayoutFields()
    {
        m_fields.insert(QStringLiteral("a.g"), {FieldType::Text});
        // The text column with the two further values. In the filled cases its text is followed by
        // a link area: with 1 in a.id the page holds "x" and then "link 0:1". Cases that place
        // a.name must therefore expect two entries for each line.
        m_fields.insert(QStringLiteral("a.name"), {FieldType::Text, -1, true, 0});
        m_fields.insert(QStringLiteral("a.id"), {FieldType::Number, 0});
        m_fields.insert(QStringLiteral("a.amount"), {FieldType::Currency, 2});
        m_fields.insert(QStringLiteral("a.other"), {FieldType::Currency, 2});
        m_fields.insert(QStringLiteral("a.qty"), {FieldType::Number, 4});
        m_fields.insert(QStringLiteral("a.when"), {FieldType::Date});
        m_fields.insert(QStringLiteral("a.longwhen"), {FieldType::LongDate});
        m_fields.insert(QStringLiteral("a.code"), {FieldType::ListCode});
        m_fields.insert(QStringLiteral("a.icon"), {FieldType::IconCode});
        m_fields.insert(QStringLiteral("maturitypos.nMaturityYear"), {FieldType::Number, 0});
        m_fields.insert(QStringLiteral("maturitypos.fDispQuant"), {FieldType::QuantityAmount, 2});
        // The report fields join the same map, so that field() knows reportfields.PageNumber as it
        // knows a.name. The call is virtual, but inside this constructor it runs this class's own
        // version.
        for (const ReportFieldColumn& f : reportFields())
            m_fields.insert(f.column, {f.type});
    }
    // Both parts have to match: "a.nothing" fails on the column and "zz.name" on the alias. The
    // empty optional is what the builder case with a gap in the control names depends on.
    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override
    {
        const auto it = m_fields.constFind(alias + u'.' + name);
        return it == m_fields.constEnd() ? std::nullopt : std::optional<ReportFieldInfo>(*it);
    }
    QList<ReportFieldColumn> reportFields() const override
    {
        return {{QStringLiteral("reportfields.ReportTitle"), 0},
                {QStringLiteral("reportfields.PageNumber"), 29},
                {QStringLiteral("reportfields.PageCount"), 29},
                {QStringLiteral("reportfields.PrintDate"), 3}};
    }
    // Alias and column are ignored, so every list has the same three codes. 3 gives "code 3"; 9
    // gives an empty text, and so does an empty cell, since toInt() turns it into 0. The filled
    // cases expect no page text at all for code 9.
    QString codeText(const QString&, const QString&, const QVariant& code) const override
    {
        const int value = code.toInt();
        return value >= 1 && value <= 3 ? QStringLiteral("code %1").arg(value) : QString();
    }
    // The position is written as the raw pixel value, so it lands in the blue channel and can be
    // read back from the page: position 1 gives qRgb(0, 0, 1), position 3 gives qRgb(0, 0, 3). A
    // test can thus tell which picture was asked for without any image files.
    QImage codeImage(const QString&, const QString&, int position) const override
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(position);
        return image;
    }

private:
    QHash<QString, ReportFieldInfo> m_fields;
};

// Makes a section row with a white background. The place of the section in the definition's list
// matters more than its name here, because controls point to their section by that index.
ReportSection sect(const char* name, qint32 height = 250, const QString& data = {}, const QString& desc = {})
{
    ReportSection s;
    s.Name = QString::fromLatin1(name);
    s.Height = height;
    // A section without a grouping column stores a word instead of nothing. Group headers are told
    // apart by this value: one over "a.g" is registered as grouping, one that holds "Section 4" is
    // not.
    s.Data = data.isEmpty() ? QStringLiteral("Section") : data;
    s.DataDesc = desc;
    s.BackColor = 16777215;
    return s;
}

// Makes a control row. The section is an index into the definition's list, so the same number
// means different sections in different lists: 2 is the detail in a plain list of three and the
// first group header in groupedSections(). The box is in twips, 1440 to the inch, and relative to
// the section.
ReportControl ctl(Kind kind, int section, const QString& data, const QString& desc = {},
                  const QRect& box = QRect(0, 0, 2000, 250))
{
    ReportControl c;
    // Every row has the same stored name. The names the tests look for, such as dbField1 or
    // mathField3, are made by the builder from the kind of control and the row's position in the
    // list, so inserting a row shifts the names of those after it.
    c.Name = QStringLiteral("c");
    c.ControlType = kind;
    c.ContainerIndex = section;
    c.Data = data;
    c.DataDesc = desc;
    c.RelLeft = box.left();
    c.RelTop = box.top();
    // QRect keeps negative sizes as given, so the case with a width of -2000000000 reaches the
    // stored row unchanged.
    c.Width = box.width();
    c.Height = box.height();
    // White, the colour that leaves a control's background at its default. Tests that want an
    // opaque control set another colour afterwards.
    c.BackColor = 16777215;
    c.FontName = QStringLiteral("Arial");
    c.FontSize = 9;
    return c;
}

/// A definition as the designer would store it.
struct Definition {
    ReportGroupKind group = ReportGroupKind::Contact;
    int type = 1;
    // The order is part of the data: each control's ContainerIndex is a position in this list, so
    // inserting a section means renumbering the controls behind it.
    QList<ReportSection> sections;
    QList<ReportControl> controls;
};

// Sections of the filled cases: 0 report header, 1 page header, 2 group
// header over a.g, 3 detail, 4 group footer, 5 report footer, 6 page footer.
QList<ReportSection> groupedSections()
{
    // The page header, group header and page footer have height 0. A control put into such a
    // section can still print: the filled cases place a.g in section 2 and expect its text at the
    // start of each group. A test that needs room in a section sets the height itself.
    return {sect("ReportHeader"), sect("PageHeader", 0), sect("GroupHeader1", 0, QStringLiteral("a.g"), QStringLiteral("Group")),
            sect("Detail"), sect("GroupFooter1"), sect("ReportFooter"), sect("PageFooter", 0)};
}

/// The text a drawn picture (a chart of the pages) writes, read back from a
/// PDF it is played into as it stands (the pages' own PDF holds a chart as an image).
QString pictureText(QPicture picture)
{
    // The directory and the file in it are removed when the function returns, so the text has to
    // be read before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("picture.pdf"));
    {
        // The inner block ends the painter first and then the writer. The PDF is complete once
        // both are gone; reading it inside the block would meet an unfinished file.
        QPdfWriter writer(pdf);
        // The charts are recorded at 96 units to the inch (a box of 4500 twips gives a picture 300
        // wide), so at this resolution the picture plays at its own size without scaling.
        writer.setResolution(96);
        QPainter painter(&writer);
        picture.play(&painter);
    }
    return test::pdfText(pdf);
}

QString kindName(EngineControlKind kind)
{
    switch (kind) {
    case EngineControlKind::Field: return QStringLiteral("field");
    case EngineControlKind::Label: return QStringLiteral("label");
    case EngineControlKind::Line: return QStringLiteral("line");
    case EngineControlKind::Picture: return QStringLiteral("picture");
    case EngineControlKind::Chart: return QStringLiteral("chart");
    }
    // Reached for a value without a case above. The line in describe() then has an empty place for
    // the kind and matches no expected line.
    return {};
}

/// What a build left: one line per control, descriptor, summary, column,
/// sort key, section setting and note, so that a case lists what it expects.
QStringList describe(ActiveReport1& report, const catalog::RptContainer& data)
{
    QStringList lines;
    // Sections come in the engine's own order, not in the order of the definition. Cases compare
    // whole lines by containment, so they don't depend on it.
    for (int i = 0; i < SectionCount; ++i) {
        const EngineSection& s = report.section(i);
        // A line appears just for settings that differ from the default, which lets a case assert
        // with "section GroupHeader2" as an absent start that the header was left alone.
        if (s.GrpKeepTogether != 0 || s.CanShrink)
            lines << QStringLiteral("section %1 keep %2 shrink %3").arg(s.Name).arg(s.GrpKeepTogether).arg(s.CanShrink);
        for (const EngineControl& c : s.controls()) {
            // Names go in through one arg() call with several strings, which fills their places in
            // a single pass, so a percent sign inside a name isn't taken for a later place. The
            // numbers follow one at a time.
            QString line = QStringLiteral("%1 %2 %3 %4,%5 %6x%7")
                               .arg(s.Name, c.Name, kindName(c.kind))
                               .arg(c.box.left()).arg(c.box.top()).arg(c.box.width()).arg(c.box.height());
            // The parts from here on are added when they apply and in a fixed order: field, label
            // text, opaque, hidden, summary. An expected line must list them in the same order, as
            // in "Detail chtField5 field 0,0 2000x250 hidden summary 1/0".
            if (!c.DataField.isEmpty())
                line += u' ' + c.DataField;
            if (c.kind == EngineControlKind::Label)
                line += QStringLiteral(" \"%1\"").arg(c.DataValue);
            if (c.opaque)
                line += QStringLiteral(" opaque");
            if (!c.Visible)
                line += QStringLiteral(" hidden");
            if (c.SummaryType != 0)
                line += QStringLiteral(" summary %1/%2").arg(c.SummaryType).arg(c.SummaryRunning);
            lines << line;
        }
        // A section may have no collection at all, hence the pointer test. Being placed and being
        // registered are separate facts: page counters are placed as controls yet must have no
        // line here.
        if (const FieldCollection* collection = report.controls(s.Name))
            for (const auto& d : *collection)
                lines << QStringLiteral("registered %1 %2 %3%4%5%6").arg(s.Name, d->ControlName, d->FieldName,
                                                                      d->IsGrouping ? QStringLiteral(" grouping") : QString(),
                                                                      d->IsCalculated ? QStringLiteral(" calculated") : QString(),
                                                                      d->IsOperation ? QStringLiteral(" operation") : QString());
    }
    // Null when the report made no summary. A total over the whole report has an empty section
    // name, so its line ends in "by " with the trailing space, and the expected text must keep
    // that space.
    if (const FieldCollection* summaries = report.SummaryControls())
        for (const auto& s : *summaries)
            lines << QStringLiteral("summary %1 %2 by %3").arg(s->ControlName, s->FieldName, s->SectionName);
    for (int i = 0; i < data.FieldCount(); ++i)
        lines << QStringLiteral("column ") + data.fields(i);
    // Sort fields count from 1, unlike the columns above. Both calls need a container that isn't
    // const; the cast is defined because the caller hands over one that was created without const.
    for (int i = 1; i <= const_cast<catalog::RptContainer&>(data).SortFieldCount(); ++i)
        lines << QStringLiteral("sort %1 %2").arg(i).arg(const_cast<catalog::RptContainer&>(data).SortField(i).SortField);
    lines << QStringLiteral("print width %1").arg(report.PrintWidth);
    for (const QString& note : report.notes())
        lines << QStringLiteral("note ") + note;
    return lines;
}

// Base of the tests that store definitions. Each runs against a database of the chosen engine,
// goes through stored() to get a definition that has been written and read back, and then either
// examines the built layout with describe() or lets run() print it and compares the texts of the
// pages.
class ReportLayoutTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // GoogleTest lets SetUp go on after the base class has skipped or failed, so this return
        // keeps the lines below from using a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The same user as the definitions made by stored() are saved under.
        db().setCurrentUserId(3);
        // The default locale belongs to the whole process, so it is kept for TearDown. The
        // expected texts, such as "$1,234,567.89" and "3/2/2026", hold just under the United
        // States settings.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // Also right when SetUp returned early: m_locale was constructed from the default in force
        // at that time, so restoring it changes nothing.
        QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }

    /// Stores the definition and reads it back as a run reads it.
    std::unique_ptr<ReportDef> stored(const Definition& d)
    {
        ReportDef def(db());
        // The counter gives each definition of a test its own name. It starts at 0 with every
        // test, so the first is "Layout 1", which is the title the PDF test looks for.
        def.setName(QStringLiteral("Layout %1").arg(++m_saved));
        def.setUserID(QStringLiteral("3"));
        def.setReportGroup(d.group);
        def.setReportType(ReportKind{d.type});
        def.Orientation = 1;
        // The side margins take 1.5 inches together. The cases expect a print width of 10080
        // twips, which is 7 inches at 1440 each, or what is left of a page 8.5 inches wide.
        def.LeftMargin = 1;
        def.RightMargin = 0.5;
        def.TopMargin = 0.5;
        def.BottomMargin = 0.5;
        // Sections are added in list order, which keeps the indices stored in the controls
        // pointing at the right ones.
        for (const ReportSection& s : d.sections) {
            int at = -1;
            def.AddSection(s, at);
        }
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be
        // used in a function that returns one. A failed save is reported here, and the test goes
        // on.
        EXPECT_TRUE(def.Save(true, d.controls));
        auto loaded = std::make_unique<ReportDef>(db());
        // Reads the header row by the id of the saved definition. What the tests build from is
        // this second object, so a setting lost between saving and loading shows up as a wrong
        // layout.
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {def.id()});
        loaded->Load(*header);
        return loaded;
    }

    // The outcome of a run, free of the report, container and paginator that made it; those are
    // gone when run() returns.
    struct Run {
        QStringList texts;   // every text of the pages, in drawing order, and link areas as "link kind:id"
        QStringList notes;
        QString error;
        std::vector<ReportPage> pages;
    };

    /// Builds the definition, fills the container with `rows` over `columns` and runs it to the end.
    Run run(const Definition& d, const QStringList& columns, const QList<QVariantList>& rows,
            const ReportChartPlacer* charts = nullptr)
    {
        test::ScriptedMessages messages;
        // Declared before the report, so it is destroyed after it. The report holds a plain
        // pointer to this definition.
        auto def = stored(d);
        ActiveReport1 report(m_fields);
        report.SourceReport = def.get();
        // A fixed date and time, so that nothing printed depends on the day the test runs.
        report.runInfo.now = QDateTime(QDate(2026, 3, 2), QTime(14, 5));
        // The layout comes before the data: it creates the container with the columns its controls
        // need, and the rows are filled into that same container afterwards. A null charts pointer
        // means charts are left out with a note.
        auto data = BuildReportLayout(*def, report, {.charts = charts});
        for (const QString& column : columns)  // a loader writes the columns its rows have
            data->AddField(column, false, true);
        for (const QVariantList& values : rows) {
            data->AddNew();
            // Writes as many cells as the row has. {"A", "x", 1, money(0)} over eight columns sets
            // the first four and leaves a.other, a.qty, a.when and a.code empty.
            for (int i = 0; i < values.size(); ++i)
                data->setCols(columns[i], values[i]);
        }
        data->MoveFirst();
        ReportPaginator paginator(report);
        // No message is shown for an error or a note. Both are read from the paginator and the
        // report below, and the caller checks the error text.
        paginator.setShowErrors(false);
        Run result;
        paginator.runToEnd();
        result.error = paginator.errorText();
        result.notes = report.notes();
        // Takes the pages out of the paginator, so they outlive it in the result.
        result.pages = paginator.takePages();
        // Flattens the pages into one list in drawing order. Lines, pictures and charts are passed
        // over here; tests that need them go through the pages themselves.
        for (const ReportPage& page : result.pages)
            for (const PageItem& item : page.items) {
                if (item.kind == PageItemKind::Text)
                    result.texts << item.text;
                else if (item.kind == PageItemKind::Link)
                    result.texts << QStringLiteral("link ") + item.text;
            }
        return result;
    }

    // One field source for all reports of a test. It is a member, so it outlives every report made
    // from it inside the test body.
    LayoutFields m_fields;
    QLocale m_locale;
    // Counts the definitions stored so far in this test, for their names.
    int m_saved = 0;
};

// Builds each definition without any rows and compares the description of the result. Nothing is
// paginated, so these cases cover placing, registering, columns, sort keys and notes.
TEST_P(ReportLayoutTest, WhatTheBuilderPlaces)
{
    const QString missingPicture = tempPath(QStringLiteral("no-such-logo.png"));
    const QString logo = tempPath(QStringLiteral("logo.png"));
    // The picture has to exist on disk before the build, since the builder notes a file it can't
    // find. The other path is never written.
    QImage(8, 8, QImage::Format_RGB32).save(logo);
    // The short list: 0 report header, 1 page header, 2 detail.
    const QList<ReportSection> plain = {sect("ReportHeader"), sect("PageHeader"), sect("Detail")};

    struct Case {
        const char* name;
        Definition definition;
        // Lines that must appear whole and unchanged in the description, in any order.
        QStringList present;
        // Beginnings that no line may have. A bare "note" therefore forbids every note, and
        // "Detail dbField1" forbids that control whatever its box is.
        QStringList absent;
    };
    // A name's number is the row's position, counted over all kinds, and a row left out still uses
    // up its number: with two unknown fields first, the third row is dbField2. Without a chart
    // placer, a chart leaves a hidden field and a note. The distance limit is 100 inches, or
    // 144000 twips: a left edge at 144000 stays, while a height of 144001 or a top of -144001
    // drops the control. A line stored 40 high is placed with height 0.
    const Case cases[] = {
        {"kinds 0, 2, 7 and a chart at row 5",
         {ReportGroupKind::Contact, 1, plain,
          {ctl(Kind::Label, 2, "Name"), ctl(Kind::DataField, 2, "a.name", "Name", QRect(2000, 0, 1500, 250)),
           ctl(Kind::Line, 2, {}, {}, QRect(50, 100, 2000, 40)), ctl(Kind::Label, 0, "Title"),
           ctl(Kind::Label, 1, "Head"), ctl(Kind::Chart, 2, "SUM({a.amount})", "Amounts")}},
         {"Detail txtField0 label 0,0 2000x250 \"Name\"", "Detail dbField1 field 2000,0 1500x250 a.name",
          "Detail lnField2 line 50,100 2000x0", "ReportHeader txtField3 label 0,0 2000x250 \"Title\"",
          "PageHeader txtField4 label 0,0 2000x250 \"Head\"", "Detail chtField5 field 0,0 2000x250 hidden summary 1/0",
          "registered Detail dbField1 a.name", "registered Detail chtField5 a.amount calculated",
          "column clients.id", "column a.name", "column a.amount",
          "note Charts cannot be drawn yet; the chart of Amounts is left out.", "print width 10080"},
         {}},
        {"a field the maps do not know leaves a gap in the names",
         {ReportGroupKind::Internal, 1, plain,
          {ctl(Kind::DataField, 2, "a.nothing", "Nothing"), ctl(Kind::DataField, 2, "zz.name", "Unknown table"),
           ctl(Kind::DataField, 2, "a.name", "Name", QRect(40000, 0, 2000, 250))}},
         {"Detail dbField2 field 40000,0 2000x250 a.name"},
         {"column a.nothing", "column zz.name", "Detail dbField0", "Detail dbField1"}},
        {"white keeps the default background, any other colour is opaque",
         {ReportGroupKind::Internal, 1, plain,
          [] {
              ReportControl white = ctl(Kind::Label, 2, "White");
              ReportControl grey = ctl(Kind::Label, 2, "Grey");
              // Different from white, so this label must come out opaque while the one beside it
              // doesn't.
              grey.BackColor = 0xEEEEEE;
              return QList<ReportControl>{white, grey};
          }()},
         {"Detail txtField0 label 0,0 2000x250 \"White\"", "Detail txtField1 label 0,0 2000x250 \"Grey\" opaque"},
         {}},
        {"page counters: settings of their own, no descriptor, still a column",
         {ReportGroupKind::Internal, 1, {sect("ReportHeader"), sect("PageHeader"), sect("Detail"), sect("PageFooter")},
          {ctl(Kind::ReportField, 3, "PageNumber", "Page Number"), ctl(Kind::ReportField, 3, "PageCount", "Page Count"),
           ctl(Kind::ReportField, 0, "ReportTitle", "Title")}},
         {"PageFooter rptsysField0 field 0,0 2000x250 reportfields.PageNumber summary 4/2",
          "PageFooter rptsysField1 field 0,0 2000x250 reportfields.PageCount summary 4/0",
          "registered ReportHeader rptsysField2 reportfields.ReportTitle", "column reportfields.PageNumber",
          "column reportfields.PageCount"},
         {"registered PageFooter rptsysField0 reportfields.PageNumber"}},
        {"group headers: with a grouping field, without one, and the footer",
         {ReportGroupKind::Internal, 1,
          [] {
              // A header with a grouping column and both settings on. The builder is expected to
              // turn them into "keep 2 shrink 1" and to register the header itself as a grouping
              // field.
              ReportSection kept = sect("GroupHeader1", 300, QStringLiteral("a.g"), QStringLiteral("Group"));
              kept.KeepTogether = true;
              kept.CanShrink = true;
              // Two opposites: GroupHeader2 has no grouping column and must not be registered, and
              // GroupFooter1 names a column but, being a footer, must not be registered either.
              return QList<ReportSection>{sect("ReportHeader"), sect("PageHeader"), kept,
                                          sect("GroupHeader2", 300, QStringLiteral("Section 4")), sect("Detail"),
                                          sect("GroupFooter2"), sect("GroupFooter1", 300, QStringLiteral("a.name"), QStringLiteral("Name"))};
          }(),
          {}},
         {"section GroupHeader1 keep 2 shrink 1", "registered GroupHeader1 GroupHeader1 a.g grouping"},
         {"registered GroupHeader2 GroupHeader2", "registered GroupFooter1 GroupFooter1", "section GroupHeader2"}},
        {"summaries, and math results over their descriptions and a data field's",
         {ReportGroupKind::Internal, 1, groupedSections(),
          {ctl(Kind::DataField, 3, "a.amount", "Amount"),
           ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Sum of amounts"),
           ctl(Kind::Summary, 5, "PERCENT({a.amount})", "PERCENT of amount"),
           ctl(Kind::MathResult, 3, "(PERCENT of amount) / (amount)* 100"),
           ctl(Kind::MathResult, 3, "(Sum of amounts) - (Amount)")}},
         {"GroupFooter1 dbField1 field 0,0 2000x250 SUM({a.amount},{a.g}) summary 3/0",
          "summary dbField1 a.amount by a.g", "summary dbField2 a.amount by ",
          "registered GroupFooter1 dbField1 a.amount calculated",
          "Detail mathField3 field 0,0 2000x250 (PERCENT({a.amount})) / (a.amount)* 100",
          "registered Detail mathField3 (PERCENT({a.amount})) / (a.amount)* 100 operation",
          "Detail mathField4 field 0,0 2000x250 (SUM({a.amount},{a.g})) - (a.amount)"},
         {"note"}},
        {"math operands that name no control are left empty with a note",
         {ReportGroupKind::Internal, 1, groupedSections(),
          {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "SUM({a.amount},{a.g})"),
           ctl(Kind::MathResult, 3, "(SUM({a.amount},{a.g})) + (Amount)"), ctl(Kind::MathResult, 3, "(Amount) + (Nothing)"),
           ctl(Kind::MathResult, 3, "Amount + 1")}},
         {"registered Detail mathField2 (SUM({a.amount},{a.g})) + (a.amount) operation",
          "note The math result (Amount) + (Nothing) names Nothing, which is no control of the report; its place is left empty.",
          "note The math result Amount + 1 cannot be read; its place is left empty.",
          "Detail mathField3 field 0,0 2000x250 (Amount) + (Nothing)"},
         {"registered Detail mathField3", "registered Detail mathField4"}},
        {"a math result over a summary stored with an unbalanced parenthesis is left empty with a note",
         {ReportGroupKind::Internal, 1, groupedSections(),
          {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount}))", "Sum of odd"),
           ctl(Kind::MathResult, 4, "(Sum of odd) + (Amount)")}},
         {"note The math result (Sum of odd) + (Amount) cannot be read; its place is left empty."},
         {"registered GroupFooter1 mathField2"}},
        {"a group footer without its header",
         {ReportGroupKind::Internal, 1, {sect("ReportHeader"), sect("PageHeader"), sect("Detail"), sect("GroupFooter2")},
          {ctl(Kind::DataField, 3, "a.name", "Name"), ctl(Kind::Label, 3, "Total"), ctl(Kind::DataField, 2, "a.name", "Name")}},
         {"note The section GroupFooter2 has no GroupHeader2; its controls are left out.",
          "Detail dbField2 field 0,0 2000x250 a.name"},
         {"GroupFooter2 dbField0", "GroupFooter2 txtField1"}},
        {"controls stored beyond 100 inches of their section are left out with a note",
         {ReportGroupKind::Internal, 1, plain,
          {ctl(Kind::Label, 2, "Far down", {}, QRect(0, 2000000000, 2000, 250)),
           ctl(Kind::DataField, 2, "a.name", "Name", QRect(144000, 0, 1500, 250)),
           ctl(Kind::Line, 2, {}, {}, QRect(0, 100, -2000000000, 40)),
           ctl(Kind::DataField, 2, "a.name", "Name", QRect(0, 0, 1500, 144001)),
           ctl(Kind::Label, 2, "Far up", {}, QRect(0, -144001, 2000, 250))}},
         {"Detail dbField1 field 144000,0 1500x250 a.name",
          "note Control 0 lies beyond 100 inches of its section; it is left out.",
          "note Control 2 lies beyond 100 inches of its section; it is left out.",
          "note Control 3 lies beyond 100 inches of its section; it is left out.",
          "note Control 4 lies beyond 100 inches of its section; it is left out."},
         {"Detail txtField0", "Detail lnField2", "Detail dbField3", "Detail txtField4"}},
        {"pictures from local files only",
         {ReportGroupKind::Internal, 1, plain,
          {ctl(Kind::Picture, 0, logo), ctl(Kind::Picture, 0, missingPicture),
           ctl(Kind::Picture, 0, "https://example.com/logo.png")}},
         {"ReportHeader imgField0 picture 0,0 2000x250", "ReportHeader imgField1 picture 0,0 2000x250",
          QStringLiteral("note The picture %1 cannot be loaded (there is no such file); its place is left empty.").arg(missingPicture),
          "note The picture https://example.com/logo.png cannot be loaded (it is not a local file); its place is left empty."},
         {QStringLiteral("note The picture %1").arg(logo)}},
        {"portfolio holdings: key columns and sort keys first",
         {ReportGroupKind::Portfolio, 54, plain, {ctl(Kind::DataField, 2, "a.name", "Name")}},
         {"column IsWhatIf", "column IsMarketPrice", "column IsNonStreet", "column accounts.id", "column products.id",
          "column sTitleForSort", "sort 1 sTitleForSort", "sort 2 holdings.lPurchaseID", "sort 3 products.secname",
          "sort 4 holdings.sDateBought"},
         {}},
        {"the maturity schedule keeps its print width",
         {ReportGroupKind::Portfolio, 52, plain, {}},
         {"print width 0", "column accounts.id"},
         {"column sTitleForSort"}},
        {"a chart over a summary without titles still registers its category",
         {ReportGroupKind::Internal, 1, groupedSections(),
          {ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Total"), ctl(Kind::Chart, 4, "SUM({a.amount},{a.g})", "")}},
         {"GroupFooter1 chtField1 field 0,0 2000x250 hidden summary 3/0", "registered GroupFooter1 chtField1 a.g calculated",
          "column a.g"},
         {}},
        {"no control rows: the sections only",
         {ReportGroupKind::Contact, 1, groupedSections(), {}},
         {"registered GroupHeader1 GroupHeader1 a.g grouping", "column clients.id", "print width 10080"},
         {"note"}},
    };
    for (const Case& c : cases) {
        auto def = stored(c.definition);
        ActiveReport1 report(m_fields);
        report.SourceReport = def.get();
        auto data = BuildReportLayout(*def, report);
        // The report points to the container it was given but doesn't keep it alive, so the
        // returned pointer must be held as long as the report is used. The test stops here if they
        // differ, because everything after it reads this container.
        ASSERT_EQ(report.ReportData, data.get()) << c.name;
        const QStringList got = describe(report, *data);
        // The whole description goes into the failure message, which shows what was built in place
        // of the missing line.
        const QString all = got.join(u'\n');
        for (const QString& line : c.present)
            EXPECT_TRUE(got.contains(line)) << c.name << ": missing \"" << line.toStdString() << "\" in\n" << all.toStdString();
        // Each forbidden beginning is tried against every line, so the failure names the exact
        // line that shouldn't be there.
        for (const QString& start : c.absent)
            for (const QString& line : got)
                EXPECT_FALSE(line.startsWith(start)) << c.name << ": unexpected \"" << line.toStdString() << "\"";
    }
}

// The key columns depend on the report's group and, within the portfolio group, also on its type.
// One data field is placed in each case, so the expected list is the key columns followed by
// a.name.
TEST_P(ReportLayoutTest, KeyColumnsAndSortKeysByGroup)
{
    // These five lead every portfolio report here, whatever its type.
    const QStringList portfolio = {"IsWhatIf", "IsMarketPrice", "IsNonStreet", "accounts.id", "products.id"};
    const QStringList holdingsSort = {"sTitleForSort", "holdings.lPurchaseID", "products.secname", "holdings.sDateBought"};
    struct Case {
        ReportGroupKind group;
        int type;
        QStringList columns;
        QStringList sortKeys;
    };
    // Types 54 and 67 add sTitleForSort together with the four sort keys. Type 107 adds a column
    // of its own but no sort keys, so an extra column doesn't imply a sort.
    const Case cases[] = {
        {ReportGroupKind::Internal, 1, {}, {}},
        {ReportGroupKind::Contact, 1, {"clients.id"}, {}},
        {ReportGroupKind::Project, 1, {"clients.id", "projects.id"}, {}},
        {ReportGroupKind::Billing, 1, {"clients.id", "billing.id"}, {}},
        {ReportGroupKind::Other, 1, {}, {}},
        {ReportGroupKind::Account, 1, {"clients.id", "accounts.id"}, {}},
        {ReportGroupKind::Portfolio, 1, portfolio, {}},
        {ReportGroupKind::Portfolio, 54, portfolio + QStringList{"sTitleForSort"}, holdingsSort},
        {ReportGroupKind::Portfolio, 67, portfolio + QStringList{"sTitleForSort"}, holdingsSort},
        {ReportGroupKind::Portfolio, 107, portfolio + QStringList{"heldbefore.whenheld"}, {}},
        {ReportGroupKind::Product, 1, {"products.id"}, {}},
        {ReportGroupKind::Daily, 1, {}, {}},
        {ReportGroupKind::TradeBlotter, 1, {}, {}},
    };
    for (const Case& c : cases) {
        auto def = stored({c.group, c.type, {sect("Detail")}, {ctl(Kind::DataField, 0, "a.name", "Name")}});
        ActiveReport1 report(m_fields);
        report.SourceReport = def.get();
        auto data = BuildReportLayout(*def, report);
        QStringList columns;
        for (int i = 0; i < data->FieldCount(); ++i)
            columns << data->fields(i);
        QStringList sortKeys;
        // Counts from 1 up to and including the count, while the columns above count from 0.
        for (int i = 1; i <= data->SortFieldCount(); ++i)
            sortKeys << data->SortField(i).SortField;
        const QString name = QStringLiteral("group %1 type %2").arg(code(c.group)).arg(c.type);
        // A comparison of the full lists: a missing key column, an extra one or a changed order
        // all fail.
        EXPECT_EQ(columns, c.columns + QStringList{"a.name"}) << name.toStdString();
        EXPECT_EQ(sortKeys, c.sortKeys) << name.toStdString();
    }
}

// A container handed over from an earlier report must carry nothing into the next one. The contact
// report uses the same object again after emptying it; the portfolio report gets another object.
TEST_P(ReportLayoutTest, AnEarlierReportsContainerIsEmptiedAndReused)
{
    struct Case { const char* name; ReportGroupKind group; bool reused; };
    const Case cases[] = {{"contact report", ReportGroupKind::Contact, true},
                          {"portfolio report", ReportGroupKind::Portfolio, false}};
    for (const Case& c : cases) {
        auto earlier = std::make_shared<catalog::RptContainer>();
        // Leaves one of each kind of remnant: a column, a row and a sort key.
        earlier->AddField(QStringLiteral("old.column"));
        earlier->AddNew();
        earlier->AddSortField(QStringLiteral("old.column"), FieldType::Text);
        auto def = stored({c.group, 1, {sect("Detail")}, {ctl(Kind::DataField, 0, "a.name", "Name")}});
        ActiveReport1 report(m_fields);
        report.SourceReport = def.get();
        // The options get their own share of the container, so the local pointer stays valid for
        // the comparison below in both cases.
        auto data = BuildReportLayout(*def, report, {.sharedData = earlier});
        // Compares the pointers, not the contents.
        EXPECT_EQ(data == earlier, c.reused) << c.name;
        EXPECT_EQ(data->RecordCount(), 0) << c.name;
        // columnIndex() answers -1 for a name it doesn't have, so the first check proves the old
        // column gone and the next one the new column present.
        EXPECT_EQ(data->columnIndex(QStringLiteral("old.column")), -1) << c.name;
        EXPECT_GE(data->columnIndex(QStringLiteral("a.name")), 0) << c.name;
        EXPECT_EQ(data->SortFieldCount(), 0) << c.name;
    }
}

// Needs no database, so it is a plain test outside the fixture and runs once rather than once for
// each engine.
TEST(ReportLayoutMath, ResolvingMathExpressions)
{
    // Operands are looked up by description and replaced by the data of the row found. "Amount:
    // net" and "Net" check that a description with a colon is taken whole and that "(Net)" finds
    // the row named just that.
    const QList<ReportControl> rows = {ctl(Kind::Summary, 0, "SUM({a.amount},{a.g})", "Sum of group"),
                                       ctl(Kind::DataField, 0, "a.amount", "Amount: net"),
                                       ctl(Kind::DataField, 0, "a.other", "Net")};
    struct Case {
        const char* name;
        QString expression;
        QString expected;
        bool percent;
    };
    // A trailing "* 100" is cut from the result and reported through the flag, so "(Amount: net) *
    // (Net)* 100" gives "(a.amount) * (a.other)" and true. An operand that matches nothing keeps
    // its text, whereas input without two bracketed operands gives an empty string.
    const Case cases[] = {
        {"summary by description, any case", "(SUM OF GROUP) / (NET)", "(SUM({a.amount},{a.g})) / (a.other)", false},
        {"percent suffix is left off", "(Amount: net) * (Net)* 100", "(a.amount) * (a.other)", true},
        {"no match stays", "(Gross) + (Net)", "(Gross) + (a.other)", false},
        {"not an expression", "Net + 1", "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check below passes just when the
        // function has set the flag itself.
        bool percent = !c.percent;
        EXPECT_EQ(ResolveMathExpression(c.expression, percent, rows), c.expected) << c.name;
        // With an empty result there is no expression for the flag to describe, so it isn't
        // checked.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(percent, c.percent) << c.name;
        }
    }
}

// Runs each definition over a few rows and compares every text and link of the pages in drawing
// order. Text that must not be shown is tested by its absence from the list.
TEST_P(ReportLayoutTest, WhatTheFilledControlsShow)
{
    // The order of the cells in every row below.
    const QStringList columns = {"a.g", "a.name", "a.id", "a.amount", "a.other", "a.qty", "a.when", "a.code"};
    // Amounts in cents, made without reading text in any locale.
    const auto money = [](qint64 cents) { return QVariant::fromValue(Currency::fromRaw(cents * 100)); };
    // Puts a.name first in the detail, so each line of such a case begins with the name and its
    // link. "x" with id 1 therefore yields "x", "link 0:1" before the value under test.
    const auto detail = [](const QList<ReportControl>& extra) {
        QList<ReportControl> controls = {ctl(Kind::DataField, 3, "a.name", "Name")};
        controls += extra;
        return controls;
    };
    // Day zero of OLE automation dates. An ordinary detail prints it as 12/30/1899; in the
    // maturity schedule's detail nothing is printed for it.
    const QDateTime zeroDate(QDate(1899, 12, 30), QTime(0, 0));
    struct Case {
        const char* name;
        int type;
        ReportGroupKind group;
        QList<ReportControl> controls;
        QList<QVariantList> rows;  // g, name, id, amount, other, qty, when, code
        // Texts and links over all pages, with the group value first because the loop below adds
        // it to the group header.
        QStringList expected;
    };
    // PERCENT divides by the total of the whole report, also when it is taken by group: group A
    // holds 10 + 15 of 100 and shows 25.00. Amounts of 5 and -5 add up to 0, and then every share
    // is 0.00. The "* 100" of a math result binds to the second operand: 1 + 2 * 100 is 201.00,
    // not 300.00. In the Holdings detail a zero amount prints nothing, so the one "$0.00" expected
    // there is the group's total.
    const Case cases[] = {
        {"a zero amount in an ordinary detail", 1, ReportGroupKind::Contact,
         detail({ctl(Kind::DataField, 3, "a.amount", "Amount")}),
         {{"A", "x", 1, money(0)}}, {"A", "x", "link 0:1", "$0.00"}},
        {"a zero amount in a Holdings detail, its group total shown", 54, ReportGroupKind::Portfolio,
         detail({ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Total")}),
         {{"A", "x", 1, money(0)}}, {"A", "x", "link 0:1", "$0.00"}},
        {"the zero date in an ordinary detail", 1, ReportGroupKind::Contact,
         detail({ctl(Kind::DataField, 3, "a.when", "When")}),
         {{"A", "x", 1, NullCell, NullCell, NullCell, zeroDate}}, {"A", "x", "link 0:1", "12/30/1899"}},
        {"the zero date in a Maturity Schedule detail", 52, ReportGroupKind::Portfolio,
         detail({ctl(Kind::DataField, 3, "a.when", "When")}),
         {{"A", "x", 1, NullCell, NullCell, NullCell, zeroDate}}, {"A", "x", "link 0:1"}},
        {"dates and NullCell cells", 1, ReportGroupKind::Contact,
         detail({ctl(Kind::DataField, 3, "a.when", "When"), ctl(Kind::DataField, 3, "a.amount", "Amount"),
                 ctl(Kind::DataField, 3, "a.qty", "Qty")}),
         {{"A", "x", 1, NullCell, NullCell, NullCell, QDate(2026, 3, 2)}, {"A", "y", 2, money(150), NullCell, 2.25, NullCell}},
         {"A", "x", "link 0:1", "3/2/2026", "y", "link 0:2", "$1.50", "2.2500"}},
        {"PERCENT in the detail: 10, 30, 60", 1, ReportGroupKind::Contact,
         detail({ctl(Kind::Summary, 3, "PERCENT({a.amount})", "Share")}),
         {{"A", "x", 1, 10}, {"A", "y", 2, 30}, {"A", "z", 3, 60}},
         {"A", "x", "link 0:1", "10.00", "y", "link 0:2", "30.00", "z", "link 0:3", "60.00"}},
        {"PERCENT by group in the footers: 25 and 75", 1, ReportGroupKind::Contact,
         {ctl(Kind::Summary, 4, "PERCENT({a.amount},{a.g})", "Share")},
         {{"A", "x", 1, 10}, {"A", "y", 2, 15}, {"B", "z", 3, 75}}, {"A", "25.00", "B", "75.00"}},
        {"SUM by group starts each group from 0", 1, ReportGroupKind::Contact,
         {ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Total")},
         {{"A", "x", 1, 1}, {"A", "y", 2, 2}, {"B", "z", 3, 3}}, {"A", "$3.00", "B", "$3.00"}},
        {"a column whose total is 0: every percentage 0.00", 1, ReportGroupKind::Contact,
         detail({ctl(Kind::Summary, 3, "PERCENT({a.amount})", "Share")}),
         {{"A", "x", 1, 5}, {"A", "y", 2, -5}}, {"A", "x", "link 0:1", "0.00", "y", "link 0:2", "0.00"}},
        {"math: (a) + (b) * 100 with 1 and 2", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.qty", "A"), ctl(Kind::DataField, 3, "a.other", "B"),
          ctl(Kind::MathResult, 3, "(A) + (B)* 100")},
         {{"A", "x", 1, NullCell, 2, 1}}, {"A", "1.0000", "$2.00", "201.00"}},
        {"math: (a) - (b), a an amount", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.amount", "A"), ctl(Kind::DataField, 3, "a.qty", "B"), ctl(Kind::MathResult, 3, "(A) - (B)")},
         {{"A", "x", 1, money(500), NullCell, 7}}, {"A", "$5.00", "7.0000", "($2.00)"}},
        {"math: divided by zero shows 0.00", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.qty", "A"), ctl(Kind::DataField, 3, "a.other", "B"), ctl(Kind::MathResult, 3, "(A) / (B)")},
         {{"A", "x", 1, NullCell, money(0), 4}}, {"A", "4.0000", "$0.00", "$0.00"}},
        {"math: an operand that shows nothing counts 0", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.qty", "A"), ctl(Kind::DataField, 3, "a.other", "B"), ctl(Kind::MathResult, 3, "(A) * (B)")},
         {{"A", "x", 1, NullCell, NullCell, 4}}, {"A", "4.0000", "$0.00"}},
        {"math: the product is exact", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.qty", "A"), ctl(Kind::DataField, 3, "a.amount", "B"), ctl(Kind::MathResult, 3, "(A) * (B)")},
         {{"A", "x", 1, money(123456789), NullCell, 3}}, {"A", "3.0000", "$1,234,567.89", "$3,703,703.67"}},
        {"codes of a list: in it, and not", 1, ReportGroupKind::Contact,
         {ctl(Kind::DataField, 3, "a.code", "Code")},
         {{"A", "x", 1, NullCell, NullCell, NullCell, NullCell, 3}, {"A", "y", 2, NullCell, NullCell, NullCell, NullCell, 9}}, {"A", "code 3"}},
        {"a NullCell group value and NullCell amounts", 1, ReportGroupKind::Contact,
         {ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Total"), ctl(Kind::Summary, 5, "SUM({a.amount})", "All")},
         {{NullCell, "x", 1, NullCell}, {NullCell, "y", 2, money(200)}, {"B", "z", 3, money(100)}},
         {"$2.00", "B", "$1.00", "$3.00"}},
    };
    for (const Case& c : cases) {
        Definition d{c.group, c.type, groupedSections(), c.controls};
        // The group control goes to the front, which moves the others up one place in the list and
        // so changes their built names. These cases compare printed texts, so that doesn't matter
        // to them.
        d.controls.prepend(ctl(Kind::DataField, 2, "a.g", "Group"));
        const Run r = run(d, columns, c.rows);
        EXPECT_TRUE(r.error.isEmpty()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.texts, c.expected) << c.name << ": got " << r.texts.join(u'|').toStdString();
    }
}

// Marks on a row choose the font and colour of its whole line, and a code chooses its picture. The
// rows are arranged so that each answer differs from what the other rule would give.
TEST_P(ReportLayoutTest, PortfolioLinesAndIcons)
{
    Definition d{ReportGroupKind::Portfolio, 1, {sect("ReportHeader"), sect("PageHeader", 0), sect("Detail")},
                 {ctl(Kind::DataField, 2, "a.g", "Line"), ctl(Kind::DataField, 2, "a.icon", "Icon", QRect(3000, 0, 200, 200))}};
    // The colour an unmarked line must keep.
    d.controls[0].FontColor = 0x000001;
    auto def = stored(d);
    // The fonts and colours are set on the definition after loading and before the build, so this
    // test doesn't depend on how they are stored.
    def->WhatIfColor = 0x0000FF;
    def->WhatIfFont = {.name = QStringLiteral("Arial"), .size = 10, .bold = true};
    def->NonStreetColor = 0x00FF00;
    def->NonStreetFont = {.name = QStringLiteral("Courier New"), .size = 9, .italic = true};
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report);
    struct Row { const char* line; bool whatIf; bool nonStreet; QVariant icon; };
    // The first row carries both marks and must come out in the non-street style, which takes
    // precedence. The icon codes 0 and 2 ask for positions 1 and 3. The last row has no code and
    // keeps the picture of the row before it.
    const Row rows[] = {{"both marks", true, true, 0}, {"unmarked", false, false, 2}, {"what-if", true, false, NullCell}};
    for (const Row& row : rows) {
        data->AddNew();
        data->setCols(QStringLiteral("a.g"), QString::fromLatin1(row.line));
        // Both mark columns exist without any control on them: they are among the key columns the
        // builder adds for the portfolio group.
        data->setCols(QStringLiteral("IsWhatIf"), row.whatIf);
        data->setCols(QStringLiteral("IsNonStreet"), row.nonStreet);
        data->setCols(QStringLiteral("a.icon"), row.icon);
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    struct Expected { QString text; qint32 color; QString font; QRgb picture; };
    const QList<Expected> expected = {{"both marks", 0x00FF00, "Courier New", qRgb(0, 0, 1)},
                                      {"unmarked", 0x000001, "Arial", qRgb(0, 0, 3)},
                                      {"what-if", 0x0000FF, "Arial", qRgb(0, 0, 3)}};
    // Pairs each picture with the text drawn just before it, which works because the text control
    // comes before the icon in the definition.
    QList<Expected> got;
    // Three short lines fit on the first page, so the others aren't searched.
    for (const PageItem& item : paginator.pages().front().items) {
        // The picture starts as 0, a value no position gives, so a line whose picture is missing
        // fails below.
        if (item.kind == PageItemKind::Text)
            got.append({item.text, item.color, item.font.name, 0});
        else if (item.kind == PageItemKind::Picture && !got.isEmpty())
            got.back().picture = item.picture.pixel(0, 0);
    }
    // Stops the test on a different count, as the loop below indexes both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].color, expected[i].color) << expected[i].text.toStdString();
        EXPECT_EQ(got[i].font, expected[i].font) << expected[i].text.toStdString();
        EXPECT_EQ(got[i].picture, expected[i].picture)
            << expected[i].text.toStdString() << ": code 0 is the first picture, an empty code keeps the last";
    }
}

// Follows charts from binding to points. A chart finds its source by matching its data against the
// controls of its companion section, and each time that section prints, the source adds one point.
TEST_P(ReportLayoutTest, ChartsReceiveTheirPoints)
{
    // Notes what it was called with and draws nothing. As nothing is drawn, the points are still
    // there after the run and can be compared.
    struct Placer : ReportChartPlacer {
        void placeChart(ActiveReport1&, const ReportControl& row, const std::shared_ptr<ReportChartData>& chart) const override
        {
            placed << row.DataDesc + QStringLiteral(" in ") + chart->SectionName + QStringLiteral(" bound to ") + chart->ReportControl;
        }
        // Mutable because placeChart() is const, yet the call has to be recorded.
        mutable QStringList placed;
    } placer;
    const auto chart = [](int section, const char* data, const char* label, int companion, const char* desc) {
        ReportControl c = ctl(Kind::Chart, section, QString::fromLatin1(data), QString::fromLatin1(desc));
        c.ChartGroup = QString::fromLatin1(label);
        // The section the points come from, given as an index; it may differ from the section
        // where the chart stands.
        c.CompanionSection = companion;
        return c;
    };
    // Rows 0 to 3 are the possible sources, dbField0 to dbField3. "By name" stands in the report
    // footer but takes its points from the detail, section 3. The last chart asks for a percentage
    // of the whole column, while the report makes just the one by group, so it stays bound to
    // nothing.
    Definition d{ReportGroupKind::Contact, 1, groupedSections(),
                 {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Group"),
                  ctl(Kind::Summary, 4, "PERCENT({a.amount},{a.g})", "Share"), ctl(Kind::Summary, 5, "SUM({a.amount})", "All"),
                  chart(4, "SUM({a.amount},{a.g})", "", 4, "By group"), chart(5, "SUM({a.amount})", "", 5, "Overall"),
                  chart(5, "a.amount", "a.name", 3, "By name"), chart(5, "PERCENT({a.amount})", "", 5, "Unbound")}};
    auto def = stored(d);
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report, {.charts = &placer});
    // One call for each chart in row order, the unbound one included, whose control name is empty.
    EXPECT_EQ(placer.placed, QStringList({"By group in GroupFooter1 bound to dbField1", "Overall in ReportFooter bound to dbField3",
                                          "By name in ReportFooter bound to dbField0", "Unbound in ReportFooter bound to "}));
    // A chart of a single source that finds none leaves no note, unlike a further series that is
    // missing.
    EXPECT_TRUE(report.notes().isEmpty()) << report.notes().join(u'\n').toStdString();
    const QList<QVariantList> rows = {{"A", "x", 1}, {"A", "y", 2}, {"B", "z", 3}};
    for (const QVariantList& row : rows) {
        data->AddNew();
        data->setCols(QStringLiteral("a.g"), row[0]);
        data->setCols(QStringLiteral("a.name"), row[1]);
        data->setCols(QStringLiteral("a.amount"), QVariant::fromValue(Currency::fromUnits(row[2].toInt())));
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();

    using Point = ReportChartData::Point;
    // Group A adds 1 + 2 and group B has 3, each labelled with its group value. The overall total
    // is one point of 6 under "Grand Total". The chart over the detail gets one point for each
    // line, labelled from a.name, and the unbound chart gets none.
    const QList<QList<Point>> expected = {
        {{3, "A"}, {3, "B"}},
        {{6, "Grand Total"}},
        {{1, "x"}, {2, "y"}, {3, "z"}},
        {},
    };
    // The charts are counted first, since the loop indexes them by the expected list.
    ASSERT_EQ(report.Charts().size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        QStringList got;
        for (const Point& p : report.Charts()[size_t(i)]->points())
            got << QStringLiteral("%1 %2").arg(p.value).arg(p.label);
        EXPECT_EQ(report.Charts()[size_t(i)]->points(), expected[i]) << "chart " << i << ": " << got.join(u',').toStdString();
    }
}

// A chart of each line with a further series: both get a point from each
// line, the group's drawing holds its own lines of both, and a series its
// section does not show is left out, and said.
TEST_P(ReportLayoutTest, AFurtherSeriesTakesItsPointFromTheSameLine)
{
    test::RecordingCharts charts;
    ReportControl chart = ctl(Kind::Chart, 4, "a.amount", "Lines");
    chart.ChartGroup = QStringLiteral("a.name");
    // The label of each point, taken from the same line as its value.
    chart.CompanionSection = 3;
    chart.SeriesLabel = QStringLiteral("Amount");
    // a.other has a control in the detail and a.qty has none. The second series is therefore the
    // one to be left out, with a single note that names it.
    chart.ChartSeries = {{QStringLiteral("a.other"), QStringLiteral("Other")}, {QStringLiteral("a.qty"), QStringLiteral("Quantity")}};
    // Every drawn value is divided by this: an amount of 10 becomes 1 and 300 becomes 30.
    chart.ChartDivisor = 10;
    Definition d{ReportGroupKind::Contact, 1, groupedSections(),
                 {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::DataField, 3, "a.other", "Other"),
                  ctl(Kind::DataField, 2, "a.g", "Group"), chart}};
    auto def = stored(d);
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report, {.charts = &charts});
    ASSERT_EQ(report.notes().size(), 1) << report.notes().join(u'\n').toStdString();
    EXPECT_TRUE(report.notes().front().contains(QStringLiteral("a.qty"))) << report.notes().front().toStdString();
    const QList<QVariantList> rows = {{"A", "x", 10, 100}, {"A", "y", 20, 200}, {"B", "z", 30, 300}};
    for (const QVariantList& row : rows) {
        data->AddNew();
        data->setCols(QStringLiteral("a.g"), row[0]);
        data->setCols(QStringLiteral("a.name"), row[1]);
        data->setCols(QStringLiteral("a.amount"), QVariant::fromValue(Currency::fromUnits(row[2].toInt())));
        data->setCols(QStringLiteral("a.other"), QVariant::fromValue(Currency::fromUnits(row[3].toInt())));
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    // The chart stands in the group footer, so it is drawn once for group A and once for group B.
    // The second drawing must hold the line "z" alone, which shows that the points of A were
    // cleared after its footer.
    ASSERT_EQ(charts.drawn->size(), 2);
    // References into the recorded list; nothing is drawn after this point, so they stay valid.
    const ChartValues& a = charts.drawn->at(0);
    const ChartValues& b = charts.drawn->at(1);
    EXPECT_EQ(a.labels, QStringList({"x", "y"}));
    ASSERT_EQ(a.series.size(), 2u) << "the series left out is not drawn";
    EXPECT_EQ(a.series[0].label, QStringLiteral("Amount"));
    EXPECT_EQ(a.series[1].label, QStringLiteral("Other"));
    // 10 and 20 divided by 10. The second series has 100 and 200 from the same two lines, and both
    // lists follow the order of the labels.
    EXPECT_EQ(a.series[0].values, QList<double>({1, 2}));
    EXPECT_EQ(a.series[1].values, QList<double>({10, 20}));
    EXPECT_EQ(b.labels, QStringList({"z"}));
    ASSERT_EQ(b.series.size(), 2u);
    EXPECT_EQ(b.series[0].values, QList<double>({3}));
    EXPECT_EQ(b.series[1].values, QList<double>({30}));
}

// A chart of several totals of a group gets one point from each each time
// the group closes; a total the report does not make is left out, and said.
TEST_P(ReportLayoutTest, AChartOfSeveralTotalsTakesOnePointOfEach)
{
    // Does nothing, but its presence stops the builder from leaving the chart out for want of a
    // painter.
    struct Placer : ReportChartPlacer {
        void placeChart(ActiveReport1&, const ReportControl&, const std::shared_ptr<ReportChartData>&) const override {}
    } placer;
    // Several totals are given in one data text, separated by semicolons. The third has no summary
    // control in the report, so it must be left out with a note that quotes it.
    ReportControl chart = ctl(Kind::Chart, 4, "SUM({a.amount},{a.g});SUM({a.other},{a.g});SUM({a.qty},{a.g})", "Both");
    // The chart's own section: the points are taken as the group footer closes.
    chart.CompanionSection = 4;
    Definition d{ReportGroupKind::Contact, 1, groupedSections(),
                 {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Amounts"),
                  ctl(Kind::Summary, 4, "SUM({a.other},{a.g})", "Others"), chart}};
    auto def = stored(d);
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report, {.charts = &placer});
    ASSERT_EQ(report.notes().size(), 1) << report.notes().join(u'\n').toStdString();
    EXPECT_TRUE(report.notes().front().contains(QStringLiteral("SUM({a.qty},{a.g})"))) << report.notes().front().toStdString();
    const QList<QVariantList> rows = {{"A", 1, 10}, {"A", 2, 20}, {"B", 3, 30}};
    for (const QVariantList& row : rows) {
        data->AddNew();
        data->setCols(QStringLiteral("a.g"), row[0]);
        data->setCols(QStringLiteral("a.amount"), QVariant::fromValue(Currency::fromUnits(row[1].toInt())));
        data->setCols(QStringLiteral("a.other"), QVariant::fromValue(Currency::fromUnits(row[2].toInt())));
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    // Without a painter the points stay: group A's two totals, then group B's.
    using Point = ReportChartData::Point;
    ASSERT_EQ(report.Charts().size(), 1u);
    // The totals alternate in the order of the data text. Group A gives 1 + 2 = 3 and 10 + 20 =
    // 30, then group B gives 3 and 30. The labels are empty, whereas a chart of one group total is
    // labelled with the group value.
    EXPECT_EQ(report.Charts().front()->points(), QList<Point>({{3, ""}, {30, ""}, {3, ""}, {30, ""}}));
}

// With a drawer the chart row gets a chart control of its own size, and the
// section's points are drawn into the page when the section prints.
TEST_P(ReportLayoutTest, ChartsAreDrawnWhereTheirRowsStand)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportChartDrawer drawer;
    // The chart stands in the report footer, section 5, but collects from the group footer,
    // section 4, so both groups have added their points before it is drawn.
    ReportControl chartRow = ctl(Kind::Chart, 5, QStringLiteral("SUM({a.amount},{a.g})"), QStringLiteral("By group"),
                                 QRect(500, 100, 4500, 2400));
    chartRow.CompanionSection = 4;
    chartRow.ShowDescriptions = true;
    chartRow.ChartType = ReportChartKind::Pie;
    QList<ReportSection> sections = groupedSections();
    // Room for the chart: it begins at 100 and is 2400 high, so it ends at 2500.
    sections[5].Height = 2600;
    Definition d{ReportGroupKind::Contact, 1, sections,
                 {ctl(Kind::DataField, 3, "a.amount", "Amount"), ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Group"),
                  chartRow}};
    auto def = stored(d);
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report, {.charts = &drawer});
    // With a drawer the row gets a control of its own named chtPicture and the row number, here 2
    // for the third row.
    const EngineControl* shown = report.section(QStringLiteral("ReportFooter"))->control(QStringLiteral("chtPicture2"));
    ASSERT_TRUE(shown) << "the chart control stands in the chart's section";
    EXPECT_EQ(shown->kind, EngineControlKind::Chart);
    EXPECT_EQ(shown->box, QRect(500, 100, 4500, 2400));
    const QList<QVariantList> rows = {{"A", 1}, {"A", 2}, {"B", 3}};
    for (const QVariantList& row : rows) {
        data->AddNew();
        data->setCols(QStringLiteral("a.g"), row[0]);
        data->setCols(QStringLiteral("a.amount"), QVariant::fromValue(Currency::fromUnits(row[1].toInt())));
    }
    data->MoveFirst();
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    ASSERT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    int charts = 0;
    for (const ReportPage& page : paginator.pages())
        for (const PageItem& item : page.items)
            if (item.kind == PageItemKind::Chart) {
                ++charts;
                // The page item keeps the box in twips, while the picture in it is measured in
                // pixels at 96 to the inch: 4500 / 1440 * 96 is 300 and 2400 / 1440 * 96 is 160.
                EXPECT_EQ(item.box.size(), QSize(4500, 2400));
                EXPECT_EQ(item.chart.boundingRect(), QRect(0, 0, 300, 160)) << "drawn at the box's size in pixels";
            }
    EXPECT_EQ(charts, 1);
    // Drawing uses up the points, so a section that prints again starts from an empty chart. The
    // largest value is kept, and it is 3 here because group A's 1 + 2 equals group B's 3.
    EXPECT_TRUE(report.Charts().front()->points().isEmpty()) << "the report footer drew its points";
    EXPECT_EQ(report.Charts().front()->MaxValue(), 3);
}

// A legend ticked over a chart of one series names what the chart measures,
// whichever kind of chart it is; it was a coloured square without a word.
TEST_P(ReportLayoutTest, ALegendOfOneSeriesNamesWhatTheChartMeasures)
{
    if (!test::havePdfText())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    for (const ReportChartKind kind : {ReportChartKind::Columns, ReportChartKind::HorizontalBar, ReportChartKind::Line}) {
        // Adds the kind to every failure message of this pass, as the checks are the same for all
        // three.
        SCOPED_TRACE(int(kind));
        // The description begins with "Graph of"; the legend is expected to show what comes after
        // those words.
        ReportControl chartRow = ctl(Kind::Chart, 5, QStringLiteral("SUM({a.amount},{a.g})"),
                                     QStringLiteral("Graph of Fees of each group"), QRect(500, 100, 6000, 3000));
        chartRow.CompanionSection = 4;
        chartRow.ChartType = kind;
        chartRow.ShowLegend = true;
        QList<ReportSection> sections = groupedSections();
        // The chart ends at 100 + 3000, so the footer has to be at least 3100 high.
        sections[5].Height = 3200;
        const Definition d{ReportGroupKind::Contact, 1, sections,
                           {ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Group"), chartRow}};
        // Lives in the loop body, so it outlives the call to run() that is given its address.
        ReportChartDrawer drawer;
        const Run r = run(d, {"a.g", "a.amount"},
                          {{"East", QVariant::fromValue(Currency::fromUnits(1))},
                           {"West", QVariant::fromValue(Currency::fromUnits(3))}},
                          &drawer);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // Collects the text of every chart on every page, so the checks don't depend on the page
        // the report footer falls on.
        QString text;
        for (const ReportPage& page : r.pages)
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Chart)
                    text += pictureText(item.chart);
        // Comes before the check for absent words because that one would also pass on an empty
        // picture.
        EXPECT_TRUE(text.contains(QStringLiteral("West"))) << "the chart is drawn:\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Fees of each group"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Graph of"))) << "named as the first of several series is\n"
                                                                << text.toStdString();
    }
}

// Amounts stay exact on their way through math results, zero tests and the
// maturity schedule's yearly sums, whatever the regional settings.
TEST_P(ReportLayoutTest, AmountsStayExactInEveryLocale)
{
    const QStringList columns = {"a.g", "a.name", "a.id", "a.amount", "a.other", "a.qty"};
    // Amounts in cents, made without reading text in any locale.
    const auto money = [](qint64 cents) { return QVariant::fromValue(Currency::fromRaw(cents * 100)); };
    // A locale with the texts expected under it. The amounts themselves are built from whole
    // cents, so any difference between two cases comes from the formatting or from a text read
    // back along the way.
    struct Case {
        const char* name;
        QLocale locale;
        QStringList sum;         // 12,345,678.91 + 0.01
        QStringList tiny;        // 0.00004 and 0 in a four-decimal column of a Holdings detail
    };
    // The German texts have a no-break space before the euro sign. An ordinary space there would
    // look the same in a failure message and still not match.
    const Case cases[] = {
        {"United States", QLocale(QLocale::English, QLocale::UnitedStates),
         {"$12,345,678.91", "$0.01", "$12,345,678.92"}, {"0.0000"}},
        {"Germany (comma decimal mark)", QLocale(QLocale::German, QLocale::Germany),
         {"12.345.678,91\u00a0€", "0,01\u00a0€", "12.345.678,92\u00a0€"}, {"0,0000"}},
    };
    for (const Case& c : cases) {
        // Set before the build and the run, so both work under this locale. TearDown puts back the
        // one from before the test.
        QLocale::setDefault(c.locale);
        Definition sum{ReportGroupKind::Contact, 1, {sect("ReportHeader"), sect("PageHeader", 0), sect("Detail")},
                       {ctl(Kind::DataField, 2, "a.amount", "A"), ctl(Kind::DataField, 2, "a.other", "B"),
                        ctl(Kind::MathResult, 2, "(A) + (B)")}};
        // 1,234,567,891 cents and 1 cent. The sum of 12,345,678.92 has ten digits, and a float or
        // a text misread under the German marks would change it.
        const Run added = run(sum, columns, {{NullCell, "x", 1, money(1234567891), money(1)}});
        EXPECT_EQ(added.texts, c.sum) << c.name << ": got " << added.texts.join(u'|').toStdString();

        // Report type 54 leaves zeros out of its detail. 0.00004 rounds to 0.0000 at four decimals
        // but isn't zero, so it must be printed, while the true 0 of the second row must not. One
        // text is therefore expected from two rows.
        Definition tiny{ReportGroupKind::Portfolio, 54, {sect("ReportHeader"), sect("PageHeader", 0), sect("Detail")},
                        {ctl(Kind::DataField, 2, "a.qty", "Q")}};
        // The text is parsed with the C locale, so the point is a decimal mark in both cases.
        const Run shown = run(tiny, columns, {{NullCell, "x", 1, NullCell, NullCell, QVariant::fromValue(*DecimalNumber::parse("0.00004", QLocale::c()))},
                                              {NullCell, "y", 2, NullCell, NullCell, 0}});
        EXPECT_EQ(shown.texts, c.tiny) << c.name << ": got " << shown.texts.join(u'|').toStdString();
    }

    // The yearly sums of the maturity schedule add the rows' amounts.
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        // This part builds its report by hand, without the layout builder or a stored definition,
        // so it can name its control as the maturity schedule's yearly totals are named.
        catalog::RptContainer data;
        data.AddField(QStringLiteral("maturitypos.nMaturityYear"));
        data.AddField(QStringLiteral("maturitypos.fDispQuant"));
        // Year and amount go together by position. The year 2010 has the first, second and fourth
        // rows: 123456789 + 1 + 0 is 123456790 cents. The row of 2011 must stay out of the sum.
        const QVariantList years = {2010, 2010, 2011, 2010};
        const QVariantList amounts = {money(123456789), money(1), money(500), money(0)};
        for (int i = 0; i < years.size(); ++i) {
            data.AddNew();
            // Columns are addressed by number here, in the order they were added above.
            data.setCols(0, years[i]);
            data.setCols(1, amounts[i]);
        }
        ActiveReport1 report(m_fields);
        // A plain pointer to the local container, which is declared before the report and so
        // outlives it.
        report.ReportData = &data;
        report.AddSection(QStringLiteral("ReportHeader"));
        report.AddSection(QStringLiteral("Detail"));
        EngineControl total;
        // The name carries the meaning: the year to add up is read from its last digits.
        total.Name = QStringLiteral("YearValueSum2010");
        total.box = QRect(0, 0, 2000, 250);
        // addControl() returns the control held by the section. The summary below has to be given
        // that one, not the local object it was made from.
        EngineControl& placed = report.section(Section::ReportFooter).addControl(total);
        // Returns the column the summary works on, which the registration on the next line needs;
        // the two calls can't change places.
        const QString column = report.AddSummaryControl(QStringLiteral("ReportFooter"), QStringLiteral("SUM({maturitypos.fDispQuant})"),
                                                        placed, true, FieldType::QuantityAmount);
        report.AddControl({.section = QStringLiteral("ReportFooter"), .control = total.Name, .field = column, .calculated = true});
        report.SetSectionHeight(QStringLiteral("ReportFooter"), 250);
        ReportPaginator paginator(report);
        paginator.setShowErrors(false);
        ASSERT_TRUE(paginator.runToEnd()) << c.name << ": " << paginator.errorText().toStdString();
        // Read after the run from the control itself and not from a page. The expected text is
        // formatted by the same function from the exact sum, so the comparison holds in both
        // locales.
        EXPECT_EQ(report.section(Section::ReportFooter).control(total.Name)->DataValue,
                  FormatFieldValue(money(123456790), FieldType::Currency, 2, true))
            << c.name << ": the rows of 2010 added, not their texts";
        // From here on the function is asked directly. It answers for the row the container stands
        // on, so each check moves there first.
        data.MoveFirst();
        EXPECT_EQ(ActiveReport1::GetMaturityYearValue(data, QStringLiteral("YearValue2010")).toString(),
                  FormatFieldValue(amounts[0], FieldType::Currency, -1, true)) << c.name;
        // The last row belongs to 2010 and holds 0. The answer must be a zero formatted as money,
        // not an empty text.
        data.MoveLast();
        EXPECT_EQ(ActiveReport1::GetMaturityYearValue(data, QStringLiteral("YearValueSum2010")).toString(),
                  FormatFieldValue(QVariant::fromValue(Currency()), FieldType::Currency, -1, true))
            << c.name << ": a zero in the matching year is a currency zero";
        // Two steps on from the first row lead to the one of 2011. Asked for 2010, it gives an
        // empty text.
        data.MoveFirst();
        data.MoveNext();
        data.MoveNext();
        EXPECT_EQ(ActiveReport1::GetMaturityYearValue(data, QStringLiteral("YearValueSum2010")).toString(), QString()) << c.name;
        // A name without a year isn't one of the schedule's fields, and the answer is an invalid
        // value rather than an empty text.
        EXPECT_FALSE(ActiveReport1::GetMaturityYearValue(data, QStringLiteral("Total")).isValid()) << c.name;
    }
}

TEST_P(ReportLayoutTest, TheRunGoesOnAndSaysOnceWhatItLeftOut)
{
    // Receives the messages the run would show, so the test can count them.
    test::ScriptedMessages messages;
    // Two separate reasons for a note: a picture file that doesn't exist, and a group footer
    // without its header. The footer has two labels, which checks that the section is named once
    // and not once for each control left out.
    Definition d{ReportGroupKind::Contact, 1, {sect("ReportHeader"), sect("PageHeader", 0), sect("Detail"), sect("GroupFooter3")},
                 {ctl(Kind::Picture, 0, tempPath(QStringLiteral("missing.png"))), ctl(Kind::DataField, 2, "a.name", "Name"),
                  ctl(Kind::Label, 3, "Orphan"), ctl(Kind::Label, 3, "Orphan too")}};
    auto def = stored(d);
    ActiveReport1 report(m_fields);
    report.SourceReport = def.get();
    auto data = BuildReportLayout(*def, report);
    for (const char* name : {"Ames", "Bell"}) {
        data->AddNew();
        data->setCols(QStringLiteral("a.name"), QString::fromLatin1(name));
    }
    data->MoveFirst();
    // Errors stay switched on here, unlike in the other tests, because the message itself is under
    // test.
    ReportPaginator paginator(report);
    EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
    // Both notes arrive together in one message, however many rows and pages follow.
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'\n').toStdString();
    const QString message = messages.texts().front();
    EXPECT_TRUE(message.contains(QStringLiteral("missing.png"))) << message.toStdString();
    EXPECT_EQ(message.count(QStringLiteral("GroupFooter3")), 1) << message.toStdString();
    // The same text can be read from the paginator afterwards, which serves callers that show no
    // messages.
    EXPECT_EQ(paginator.notesText(), message);
}

// Takes one report with most kinds of control through storing, building, paginating and writing,
// and then reads the text of the finished PDF.
TEST_P(ReportLayoutTest, AWholeReportPrintsToPdf)
{
    if (!test::havePdfText())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    ReportControl title = ctl(Kind::ReportField, 0, "ReportTitle", "Title", QRect(0, 0, 6000, 400));
    title.FontSize = 14;
    title.BOLD = true;
    ReportControl band = ctl(Kind::Label, 1, "Client", {}, QRect(0, 0, 3000, 250));
    // A colour other than white, so the heading has an opaque band behind it.
    band.BackColor = 0xDDDDDD;
    band.BottomBorder = 1;
    Definition d{ReportGroupKind::Contact, 1, groupedSections(),
                 {title, band, ctl(Kind::Label, 1, "Fee", {}, QRect(4000, 0, 1500, 250)),
                  ctl(Kind::DataField, 2, "a.g", "Group"), ctl(Kind::DataField, 3, "a.name", "Name", QRect(200, 0, 3000, 250)),
                  ctl(Kind::DataField, 3, "a.amount", "Fee", QRect(4000, 0, 1500, 250)),
                  ctl(Kind::Summary, 3, "PERCENT({a.amount})", "Share", QRect(6000, 0, 1000, 250)),
                  ctl(Kind::Summary, 4, "SUM({a.amount},{a.g})", "Group fee", QRect(4000, 0, 1500, 250)),
                  ctl(Kind::Line, 4, {}, {}, QRect(4000, 0, 1500, 0)),
                  ctl(Kind::Summary, 5, "SUM({a.amount})", "Sum of all fees", QRect(4000, 0, 1500, 250)),
                  ctl(Kind::MathResult, 5, "(Sum of all fees) / (Sum of all fees)* 100", {}, QRect(6000, 0, 1000, 250)),
                  ctl(Kind::ReportField, 6, "PageNumber", "Page", QRect(0, 0, 1000, 250))}};
    // The page footer has height 0 in the shared list and needs room for the page number.
    d.sections[6].Height = 250;
    QList<QVariantList> rows;
    // 60 clients in each group at 10 each: $600.00 for each group and $1,200.00 in all. One
    // client's share is 10 / 1200, shown as 0.83, and the total divided by itself times 100 is
    // 100.00. The numbers are padded to three digits, so the first is "Client 000" and the last
    // "Client 119".
    for (int i = 0; i < 120; ++i)
        rows.append({i < 60 ? "East" : "West", QStringLiteral("Client %1").arg(i, 3, 10, QChar(u'0')), i,
                     QVariant::fromValue(Currency::fromUnits(10))});
    const Run r = run(d, {"a.g", "a.name", "a.id", "a.amount"}, rows);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // 120 detail lines of 250 twips take 30000. A page 11 inches high with half an inch off at top
    // and bottom has 14400, so two pages can't hold them.
    ASSERT_GE(r.pages.size(), 3u);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(PagePainter::writePdf(r.pages, pdf, QStringLiteral("Layout"), &error)) << error.toStdString();
    const QString extracted = test::pdfText(pdf);
    // One text from each part of the report: title, heading, both groups, the first and last
    // client, the group and report totals, the math result and a single share.
    for (const char* expected : {"Layout 1", "Client", "East", "Client 000", "$600.00", "West", "Client 119",
                                 "$1,200.00", "100.00", "0.83"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(expected))) << expected << " not in\n" << extracted.toStdString();
    // The extracted text has a form feed at the end of each page, so their number is the number of
    // pages in the file.
    EXPECT_EQ(extracted.count(u'\f'), int(r.pages.size()));
}

// Supplies the parameter for the TEST_P cases above, which run once for each database engine.
// Without it GoogleTest has no instances of them to run.
TAVRELL_BOTH_ENGINES(ReportLayoutTest);

} // namespace
