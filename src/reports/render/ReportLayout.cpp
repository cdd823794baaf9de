/*
 * Turns a stored report definition into a running report: engine sections, placed controls, their
 * descriptors, and the columns the data container has to carry. BuildReportLayout opens the
 * definition, chooses the container, adds the key columns and then drives one LayoutBuilder
 * through sections, first pass, second pass and page setup. The first pass reads the control rows
 * through the definition's cursor and places all but charts and math results. Those wait for the
 * second, because a math result looks up its operands among the controls already placed. A row
 * that cannot be used is left out and the build goes on.
 */
#include "reports/render/ReportLayout.h"

#include "catalog/RptContainer.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportText.h"
#include "reports/render/ActiveReport1.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace tavrell::reports {

namespace {

// A background of this value (0xFFFFFF) makes a control not opaque in ApplyTextProperties.
constexpr qint32 White = 16777215;
// The designer takes no length beyond 100 inches; a stored row past it was
// not drawn there, and a control a billion twips down puts every row on
// tens of thousands of empty pages.
constexpr qint32 MostTwips = 100 * 1440;

// The index is the row's position in the whole definition, so row 7 gives "dbField7" whatever its
// section. Summaries and data fields share the prefix "dbField", and the index alone keeps their
// names apart; FieldCollection throws on a repeated name.
QString controlName(const char* prefix, int index)
{
    return QLatin1String(prefix) + QString::number(index);
}

// The identifying columns each report group's rows carry, before any control's.
QStringList keyColumns(ReportGroupKind group, ReportKind type)
{
    switch (group) {
    case ReportGroupKind::Contact:
        return {QStringLiteral("clients.id")};
    case ReportGroupKind::Project:
        return {QStringLiteral("clients.id"), QStringLiteral("projects.id")};
    case ReportGroupKind::Billing:
        return {QStringLiteral("clients.id"), QStringLiteral("billing.id")};
    case ReportGroupKind::Account:
        return {QStringLiteral("clients.id"), QStringLiteral("accounts.id")};
    case ReportGroupKind::Portfolio: {
        QStringList columns = {QStringLiteral("IsWhatIf"), QStringLiteral("IsMarketPrice"),
                               QStringLiteral("IsNonStreet"), QStringLiteral("accounts.id"),
                               QStringLiteral("products.id")};
        // BuildReportLayout tests the same two types to sort by this column, so the two conditions
        // have to change together.
        if (code(type) == 67 || code(type) == 54)
            columns << QStringLiteral("sTitleForSort");
        if (code(type) == 107)
            columns << QStringLiteral("heldbefore.whenheld");
        return columns;
    }
    case ReportGroupKind::Product:
        return {QStringLiteral("products.id")};
    default:
        return {};
    }
}

// Pictures come from local files only: a URL of any other scheme is not
// fetched, and nothing is started to open the file.
QImage loadLocalPicture(const QString& path, QString& why)
{
    QString local = path.trimmed();
    const QUrl url(local);
    // Text without a scheme, or that is no valid URL, is used as a plain path. A file URL is
    // turned into its path below, and other schemes of two letters or more are refused.
    if (url.isValid() && url.scheme().size() > 1) {  // one letter is a drive ("C:/...")
        if (!url.isLocalFile()) {
            why = QStringLiteral("it is not a local file");
            return {};
        }
        local = url.toLocalFile();
    }
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile()) {
        why = QStringLiteral("there is no such file");
        return {};
    }
    // A failed read gives a null image, which is what the caller tests; `why` is filled only on
    // failure.
    QImageReader reader(local);
    const QImage image = reader.read();
    if (image.isNull())
        why = reader.errorString();
    return image;
}

// Serves one build. It keeps references to the definition, the report and the container, so all
// three must outlive it, and its steps are run in the order they are declared: later ones use the
// sections and rows that earlier ones made.
class LayoutBuilder {
public:
    LayoutBuilder(ReportDef& definition, ActiveReport1& report, catalog::RptContainer& data)
        : m_def(definition), m_report(report), m_data(data), m_fields(report.fieldSource())
    {
    }

    void sections();
    void firstPass(int count);
    void secondPass(const ReportLayoutRequest& request);
    void page();

private:
    struct Row {
        int index = 0;
        ReportControl control;
        QString text;       // the row's text property, as the builder reads it
        QString section;    // the engine section, empty when the row names none
    };

    bool knownField(const QString& reference) const;
    QString engineSection(int definitionSection) const;
    // Not const because it notes the reason on the report. Chart and math rows are tested only in
    // the second pass, so a row that fails is noted once.
    bool placeable(const Row& row);
    void finish(EngineControl& control, const ReportControl& row) const;
    EngineControl& place(const Row& row, EngineControl control);
    void chart(const Row& row, const ReportLayoutRequest& request);
    void math(const Row& row);

    ReportDef& m_def;
    ActiveReport1& m_report;
    catalog::RptContainer& m_data;
    const ReportFieldSource& m_fields;
    QList<Row> m_rows;
    QList<ReportControl> m_controls;  // every control row, for the math operands
    // Set by the first pass when at least one chart or math row was read.
    bool m_secondPass = false;
};

bool LayoutBuilder::knownField(const QString& reference) const
{
    QString field;
    QString alias;
    SplitTableField(reference, field, alias);
    return m_fields.field(alias, field).has_value();
}

// Empty for an index outside the definition and for a section name the engine does not know.
// Callers take the empty name as "no section", so both cases end alike: placeable() refuses the
// row, and a chart gets no companion section.
QString LayoutBuilder::engineSection(int index) const
{
    if (index < 0 || index >= m_def.NumSections())
        return {};
    const QString name = m_def.Sections(index).Name;
    return sectionIndex(name) < 0 ? QString() : name;
}

void LayoutBuilder::sections()
{
    for (int i = 0; i < m_def.NumSections(); ++i) {
        const ReportSection& s = m_def.Sections(i);
        // The section has to be added before its height is set and before it is looked up.
        m_report.AddSection(s.Name);
        m_report.SetSectionHeight(s.Name, s.Height);
        EngineSection* sect = m_report.section(s.Name);
        if (!sect)
            continue;
        sect->BackColor = s.BackColor;
        sect->Visible = true;
        sect->OnlyWithData = s.OnlyWithData;
        if (!s.DataDesc.isEmpty() && s.Name.contains(QStringLiteral("Header"))) {
            sect->GrpKeepTogether = s.KeepTogether ? 2 : 1;
            sect->NewPage = s.NewPage;
            // No control shows the grouping column itself, so its descriptor takes the section's
            // own name as its key and is marked as not displayed.
            m_report.AddControl({.section = s.Name, .control = s.Name, .field = s.Data, .displayed = false,
                                 .groupField = true});
            sect->CanShrink = s.CanShrink;
        }
    }
}

// A control goes where its definition section says, when that section
// collects descriptors: a group footer whose header the definition lacks
// has none, and its controls are left out.
bool LayoutBuilder::placeable(const Row& row)
{
    // The checks run from the section to the control. place() and chart() use the engine section
    // without a null test, so they may be called only after this method has returned true.
    if (row.section.isEmpty()) {
        m_report.note(QStringLiteral("Control %1 is in a section the report does not have; it is left out.")
                          .arg(row.index));
        return false;
    }
    if (!m_report.controls(row.section)) {
        // Only the note needs this name: "GroupFooter1" becomes "GroupHeader1", the section the
        // definition lacks.
        QString header = row.section;
        header.replace(QStringLiteral("Footer"), QStringLiteral("Header"));
        m_report.note(QStringLiteral("The section %1 has no %2; its controls are left out.").arg(row.section, header));
        return false;
    }
    const ReportControl& c = row.control;
    // The four lengths are tested one by one and both ends are allowed: 144000 twips passes,
    // 144001 does not. Offsets may be negative, down to -144000.
    const auto within = [](qint32 length) { return length >= -MostTwips && length <= MostTwips; };
    if (!within(c.RelLeft) || !within(c.RelTop) || !within(c.Width) || !within(c.Height)) {
        m_report.note(QStringLiteral("Control %1 lies beyond 100 inches of its section; it is left out.").arg(row.index));
        return false;
    }
    return true;
}

void LayoutBuilder::finish(EngineControl& control, const ReportControl& row) const
{
    control.Shadow = row.Shadow;
    control.BorderColor = row.BorderColor;
    // The order is bottom, top, left, right.
    control.BorderStyle = {row.BottomBorder, row.TopBorder, row.LeftBorder, row.RightBorder};
    control.box = QRect(row.RelLeft, row.RelTop, row.Width, row.Height);
}

EngineControl& LayoutBuilder::place(const Row& row, EngineControl control)
{
    // A line brings its own box of height 0 and its colour. finish() would put the row's height
    // back and give it borders and a shadow.
    if (control.kind != EngineControlKind::Line)
        finish(control, row.control);
    // The reference returned is to the control held by the section, so what math() writes to it
    // after placing still reaches the report.
    return m_report.section(row.section)->addControl(control);
}

void LayoutBuilder::firstPass(int count)
{
    // The cursor moves in the loop header. Each break below leaves only the switch, so a row that
    // is left out still advances the definition and the index stays in step with it.
    for (int index = 0; index < count; ++index, m_def.NextControl()) {
        Row row;
        row.index = index;
        m_def.GetControl(row.control);
        row.text = m_def.GetControlProperty(QStringLiteral("Text")).toString();
        row.section = engineSection(row.control.ContainerIndex);
        // Both lists take the row before it is judged, including rows that are later left out. A
        // math result can therefore resolve an operand to a row that has no control, which is why
        // math() checks again that the operand was placed.
        m_rows.append(row);
        m_controls.append(row.control);
        const ReportControl& c = row.control;

        switch (c.ControlType) {
        case ReportControlKind::Chart:
        case ReportControlKind::MathResult:
            m_secondPass = true;
            break;
        case ReportControlKind::Line: {
            if (!placeable(row))
                break;
            EngineControl line;
            line.kind = EngineControlKind::Line;
            line.Name = controlName("lnField", index);
            line.ForeColor = c.BorderColor;
            // A line has no border or height of its own: it runs along its top.
            line.box = QRect(c.RelLeft, c.RelTop, c.Width, 0);
            place(row, line);
            break;
        }
        case ReportControlKind::Label: {
            if (!placeable(row))
                break;
            EngineControl label;
            label.kind = EngineControlKind::Label;
            label.Name = controlName("txtField", index);
            ApplyTextProperties(label, c, TextPropertyKind::Label, row.text);
            place(row, label);
            break;
        }
        case ReportControlKind::Picture: {
            if (!placeable(row))
                break;
            EngineControl picture;
            picture.kind = EngineControlKind::Picture;
            picture.Name = controlName("imgField", index);
            QString why;
            picture.Picture = loadLocalPicture(row.text, why);
            if (picture.Picture.isNull())
                m_report.note(QStringLiteral("The picture %1 cannot be loaded (%2); its place is left empty.")
                                  .arg(row.text, why));
            // Placed even when the picture did not load, so the row keeps its box and borders.
            place(row, picture);
            break;
        }
        case ReportControlKind::Summary: {
            if (!placeable(row))
                break;
            QString column;
            QString group;
            ParseSummaryExpr(c.Data, column, group);
            // Only the summarized column is checked here; the group is split off but not used in
            // this case.
            if (!knownField(column)) {
                m_report.note(QStringLiteral("The summary %1 adds up %2, which the report tables do not have; it is left out.")
                                  .arg(c.Data, column));
                break;
            }
            EngineControl field;
            field.Name = controlName("dbField", index);
            ApplyTextProperties(field, c, TextPropertyKind::Summary, c.Data);
            // The control is placed first because AddSummaryControl works with the placed one. The
            // name it returns then serves as both the descriptor's field and the container's
            // column, so the two have to stay the same string.
            EngineControl& placed = place(row, field);
            const QString summed = m_report.AddSummaryControl(row.section, placed.DataField, placed, true, 0);
            m_report.AddControl({.section = row.section, .control = placed.Name, .field = summed, .calculated = true});
            m_data.AddField(summed, false, true);
            break;
        }
        case ReportControlKind::ReportField: {
            if (!placeable(row))
                break;
            if (!knownField(row.text)) {
                m_report.note(QStringLiteral("The report field %1 is not known; it is left out.").arg(row.text));
                break;
            }
            EngineControl field;
            field.Name = controlName("rptsysField", index);
            ApplyTextProperties(field, c, TextPropertyKind::DataField, row.text);
            // The page counters are recognised by their name anywhere in the field text. Both get
            // SummaryType 4, while only the page number also gets SummaryRunning 2. This has to
            // come before place(), which hands the control over. They still get a descriptor and a
            // column like other report fields.
            if (row.text.contains(QStringLiteral("PageNumber"))) {
                field.SummaryRunning = 2;
                field.SummaryType = 4;
                field.counter = PageCounter::PageNumber;
            } else if (row.text.contains(QStringLiteral("PageCount"))) {
                field.SummaryType = 4;
                field.counter = PageCounter::PageCount;
            }
            place(row, field);
            m_report.AddControl({.section = row.section, .control = field.Name, .field = row.text, .reportField = true});
            m_data.AddField(row.text, false, true);
            break;
        }
        default: {  // a data field, and any kind not listed
            // A field the report tables do not know leaves no control, no column and no place.
            if (!knownField(row.text) || !placeable(row))
                break;
            QString fieldName;
            QString alias;
            SplitTableField(row.text, fieldName, alias);
            EngineControl field;
            field.Name = controlName("dbField", index);
            // The result can be dereferenced without a test because knownField() has just found
            // the same alias and field. An icon code is shown as a picture, so it gets its field
            // but none of the text properties.
            if (m_fields.field(alias, fieldName)->type == FieldType::IconCode) {
                field.kind = EngineControlKind::Picture;
                field.DataField = row.text;
            } else {
                ApplyTextProperties(field, c, TextPropertyKind::DataField, row.text);
            }
            place(row, field);
            m_report.AddControl({.section = row.section, .control = field.Name, .field = row.text});
            m_data.AddField(row.text, false, true);
            break;
        }
        }
    }
}

// Places a hidden field that collects the chart's values, registers the chart's data with the
// report, and adds a visible control only when the drawing side supplied a painter. The hidden
// field and the data stay even when nothing is drawn.
void LayoutBuilder::chart(const Row& row, const ReportLayoutRequest& request)
{
    const ReportControl& c = row.control;
    QString category = c.ChartGroup;
    QString summed;
    QString group;
    // Without a chart group the category comes from the summary: its group, or the summarized
    // column when the summary covers no group. If the data is no summary either, the category
    // stays empty; the descriptor is still added, but no column for it.
    if (category.isEmpty() && IsSummaryExpr(c.Data)) {
        ParseSummaryExpr(c.Data, summed, group);
        category = group.isEmpty() ? summed : group;
    }
    EngineControl hidden;
    hidden.Name = controlName("chtField", row.index);
    hidden.Visible = false;
    // The two branches differ outside the group and report sections. In "Detail" a chart with a
    // group gets 3 and one without gets 1; in a section starting with "Group" both get 3, and in
    // one starting with "Report" both get 1.
    if (!c.ChartGroup.isEmpty()) {
        hidden.SummaryType = row.section.startsWith(QStringLiteral("Report")) ? 1 : 3;
        m_data.AddField(c.ChartGroup, false, true);
    } else {
        hidden.SummaryType = row.section == QStringLiteral("Detail") || !row.section.startsWith(QStringLiteral("Group"))
                               ? 1 : 3;
    }
    hidden.SummaryGroup = row.section;
    finish(hidden, c);
    m_report.section(row.section)->addControl(hidden);
    m_report.AddControl({.section = row.section, .control = hidden.Name, .field = category, .displayed = false,
                         .calculated = true});
    if (!category.isEmpty())
        m_data.AddField(category, false, true);

    auto data = std::make_shared<ReportChartData>();
    data->DataField = c.Data;
    data->LabelField = c.ChartGroup;
    data->SectionName = row.section;
    // A stored divisor of 0 or below becomes 1, so dividing by it is defined and leaves the values
    // as they are.
    data->Divisor = std::max(1, c.ChartDivisor);
    data->SeriesLabel = c.SeriesLabel;
    for (const ReportChartSeries& series : c.ChartSeries)
        data->MoreSeries.append({.DataField = series.Data, .Label = series.Label, .ReportControl = {}});
    // Registered before the test for a chart drawer, so the report knows the chart's data even
    // when it will not be drawn.
    m_report.AddChart(data, engineSection(c.CompanionSection));
    if (!request.charts) {
        m_report.note(QStringLiteral("Charts cannot be drawn yet; the chart of %1 is left out.")
                          .arg(c.DataDesc.isEmpty() ? c.Data : c.DataDesc));
        return;
    }
    request.charts->placeChart(m_report, c, data);
    // placeChart receives the same shared object and may set its painter. Without one no visible
    // control is made and ChartControl is not set here.
    if (!data->painter)
        return;
    // The drawn chart stands where the row places it; the hidden field above only collects its values.
    EngineControl shown;
    shown.Name = controlName("chtPicture", row.index);
    shown.kind = EngineControlKind::Chart;
    place(row, shown);
    data->ChartControl = shown.Name;
}

// Swaps the operands' descriptions for the stored data of their rows, checks that both are really
// on the report, and only then gives the result its expression and descriptor. The control is
// placed before these checks, so a result that fails keeps its place but has no descriptor.
void LayoutBuilder::math(const Row& row)
{
    const ReportControl& c = row.control;
    EngineControl field;
    field.Name = controlName("mathField", row.index);
    ApplyTextProperties(field, c, TextPropertyKind::DataField, row.text);
    bool percent = false;
    QStringList unresolved;
    // The list may already hold operands that matched no row. One such entry is enough to refuse
    // the result further down.
    const QString resolved = ResolveMathExpression(row.text, percent, m_controls, &unresolved);
    EngineControl& placed = place(row, field);
    // An operand's stored data is written in for its description; data with a
    // parenthesis of its own (a stored summary's "SUM({a.f}))") leaves a text
    // that no longer reads as a calculation.
    const auto parts = resolved.isEmpty() ? std::nullopt : ParseMathExpr(resolved);
    if (!parts) {
        m_report.note(QStringLiteral("The math result %1 cannot be read; its place is left empty.").arg(row.text));
        return;
    }
    // Each operand must name a control placed on the report.
    for (const QString& operand : {parts->first, parts->second}) {
        ReportField* found = nullptr;
        if (IsSummaryExpr(operand)) {
            SummaryExpr summary;
            // An expression ReadSummaryExpr cannot read, but ParseSummaryExpr can still split into
            // field and group, is taken as a PERCENT summary.
            if (const auto read = ReadSummaryExpr(operand))
                summary = *read;
            else if (ParseSummaryExpr(operand, summary.field, summary.group))
                summary.function = SummaryFunction::Percent;
            m_report.FindSummaryField(summary, found);
        } else {
            m_report.FindReportField(operand, found, false);
        }
        // A descriptor alone is not enough: the control it belongs to must be found as well.
        if (!found || !m_report.FindControl(*found))
            unresolved << operand;
    }
    if (!unresolved.isEmpty()) {
        m_report.note(QStringLiteral("The math result %1 names %2, which is no control of the report; its place is left empty.")
                          .arg(row.text, unresolved.front()));
        return;
    }
    // The rebuilt expression carries no percent mark, so the factor is appended here. With
    // operands A and B and the operator "/", a percentage becomes "(A) / (B)* 100" and a plain
    // result "(A) / (B)". Control and descriptor have to hold the same text.
    placed.DataField = resolved + (percent ? QStringLiteral("* 100") : QString());
    m_report.AddControl({.section = row.section, .control = placed.Name, .field = placed.DataField, .operation = true});
}

void LayoutBuilder::secondPass(const ReportLayoutRequest& request)
{
    if (!m_secondPass)
        return;
    // Runs over the rows kept by the first pass, in definition order, because the definition's
    // cursor has already gone past them.
    for (const Row& row : std::as_const(m_rows)) {
        if (row.control.ControlType == ReportControlKind::Chart) {
            if (placeable(row))
                chart(row, request);
        } else if (row.control.ControlType == ReportControlKind::MathResult) {
            if (placeable(row))
                math(row);
        }
    }
}

void LayoutBuilder::page()
{
    m_report.Caption = m_def.Name();
    m_report.paper = pageSetupOf(m_def);
    // The maturity schedule sets its width itself once it knows its years.
    if (code(m_def.ReportType()) != 52)
        m_report.PrintWidth = m_report.paper.printWidth();
}

} // namespace

std::shared_ptr<catalog::RptContainer> BuildReportLayout(ReportDef& definition, ActiveReport1& report,
                                                          const ReportLayoutRequest& request)
{
    const int count = definition.StartLoad();
    report.QMRParameters = request.parameters;

    std::shared_ptr<catalog::RptContainer> data;
    // A shared container is emptied and used again, so its earlier contents are gone after this
    // call. Portfolio reports get a new one even when a shared one is offered.
    if (request.sharedData && definition.ReportGroup() != ReportGroupKind::Portfolio) {
        data = request.sharedData;
        data->Reset();
    } else {
        data = std::make_shared<catalog::RptContainer>();
    }
    // The report holds only a plain pointer. The caller has to keep the returned shared pointer
    // for as long as the report uses its data.
    report.ReportData = data.get();

    for (const QString& column : keyColumns(definition.ReportGroup(), definition.ReportType()))
        data->AddField(column, false, true);
    if (definition.ReportGroup() == ReportGroupKind::Portfolio
        && (code(definition.ReportType()) == 67 || code(definition.ReportType()) == 54)) {
        // The order of these calls is the order of the sort keys: title, purchase, security name,
        // then date bought.
        data->AddSortField(QStringLiteral("sTitleForSort"), FieldType::Text, true, false);
        data->AddSortField(QStringLiteral("holdings.lPurchaseID"), FieldType::Number, true, false);
        data->AddSortField(QStringLiteral("products.secname"), FieldType::Text, false, false);
        data->AddSortField(QStringLiteral("holdings.sDateBought"), FieldType::Date, true, false);
    }

    LayoutBuilder builder(definition, report, *data);
    builder.sections();
    builder.firstPass(count);
    builder.secondPass(request);
    builder.page();
    // Closes what StartLoad opened, so it comes after the last step that reads the definition.
    definition.LoadDone();
    return data;
}

void ApplyTextProperties(EngineControl& control, const ReportControl& row, TextPropertyKind kind, const QString& text)
{
    control.ForeColor = row.FontColor;
    control.Alignment = row.Alignment;
    control.BackColor = row.BackColor;
    control.opaque = row.BackColor != White;
    // An empty font name or a size of 0 or below keeps the control's default.
    if (!row.FontName.isEmpty())
        control.Font.name = row.FontName;
    if (row.FontSize > 0)
        control.Font.size = row.FontSize;
    control.Font.bold = row.BOLD;
    control.Font.italic = row.Italics;
    control.Font.underline = row.Underline;
    control.Font.strikethrough = row.Strikethrough;
    // A label's text is its final value, so it returns here, bound to no field and with CanGrow
    // untouched. For the other kinds the text names what to show, and the value starts empty until
    // it is filled.
    if (kind == TextPropertyKind::Label) {
        control.DataValue = text;
        return;
    }
    control.CanGrow = true;
    control.DataField = text;
    control.DataValue.clear();
}

// Returns an empty string when the expression does not parse, and then leaves `percent` as it was.
// `unresolved` may be null; an operand that matches no row then simply stays as written.
QString ResolveMathExpression(const QString& expression, bool& percent, const QList<ReportControl>& rows,
                              QStringList* unresolved)
{
    const auto parts = ParseMathExpr(expression);
    if (!parts)
        return {};
    percent = parts->isPercent;
    // Only summary and data field rows are searched, so a math result cannot take another math
    // result as its operand. The first matching row wins, and case is ignored.
    auto resolve = [&rows, unresolved](const QString& operand) {
        if (IsSummaryExpr(operand)) {
            for (const ReportControl& row : rows)
                if (row.ControlType == ReportControlKind::Summary
                    && row.DataDesc.compare(operand, Qt::CaseInsensitive) == 0)
                    return row.Data;
        } else {
            // The colon makes the operand match whole parts of the description. For data "t.qty"
            // described as "Lots:Quantity" the text searched is "t.qty:Lots:Quantity": "Quantity"
            // and "Lots:Quantity" both match its end, "tity" does not.
            const QString suffix = u':' + operand;
            for (const ReportControl& row : rows)
                if (row.ControlType == ReportControlKind::DataField
                    && (row.Data + u':' + row.DataDesc).endsWith(suffix, Qt::CaseInsensitive))
                    return row.Data;
        }
        if (unresolved)
            unresolved->append(operand);
        return operand;
    };
    const QString a = resolve(parts->first);
    const QString b = resolve(parts->second);
    return u'(' + a + QStringLiteral(") ") + parts->op + QStringLiteral(" (") + b + u')';
}

} // namespace tavrell::reports
