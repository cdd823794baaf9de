/*
 * Feeds a banded report engine: it fills each section's controls from the data rows, detects group
 * changes, keeps the sums and supplies the charts. Sections, controls, summaries and charts are
 * registered first, in that order. `ReportStart` then computes whole-report totals, `Format`,
 * `BeforePrint` and `AfterPrint` run per section, and `ReportEnd` lets go of the data. The steps
 * share one row cursor in `ReportData`; the detail and group header 3 advance it, while footers
 * step back for a moment to read the last row of what they close.
 */
#include "reports/render/ActiveReport1.h"

#include "reports/model/PaperSizes.h"

#include "catalog/CatalogError.h"
#include "foundation/AppMsgBox.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportText.h"
#include "reports/render/ChartValues.h"

#include <algorithm>
#include <cmath>

namespace tavrell::reports {

namespace {

constexpr FieldTypeCode PageCounterType = 29;  // "PageNumber" and "PageCount": the engine fills them

// The report kinds whose detail leaves zero numbers and zero dates blank.
bool hidesZerosInDetail(ReportKind kind)
{
    // This is consulted for the detail section only, so headers and footers of these kinds still
    // print their zeros.
    switch (code(kind)) {
    case 52: case 54: case 57: case 62: case 67: case 104: case 106:
        return true;
    default:
        return false;
    }
}

// The date that stands for "no date" in older data: day 0, which reads "12:00:00 AM".
bool isZeroDate(const QVariant& value)
{
    const QDate zero(1899, 12, 30);
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate() == zero;
    // A date with a time counts as empty at midnight only: 09:30 on day 0 is a real time and stays
    // visible.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date() == zero && value.toDateTime().time() == QTime(0, 0);
    return false;
}

bool isCodeType(FieldTypeCode type)
{
    return type == FieldType::ListCode || type == FieldType::FixedListCode || type == FieldType::IconCode;
}

// An empty value is a group of its own beside any other value, and one
// group however it came to be empty: a Null (a value never set) and the
// empty text (a value emptied, or a joined table's columns blanked for a row
// without its record) print alike and sort together, so rows of the two
// that alternate make one group, not one each with the total split.
bool isEmptyGroupValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool sameGroupValue(const QVariant& a, const QVariant& b)
{
    const bool aEmpty = isEmptyGroupValue(a);
    const bool bEmpty = isEmptyGroupValue(b);
    // If one side is empty, the two match only when the other is empty too. Null and "" are one
    // group, while "" and 0 are two, because 0 is neither null nor text.
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a == b;
}

QString reportName(const ReportDef* definition)
{
    return definition ? definition->Name() : QString();
}

} // namespace

ActiveReport1::ActiveReport1(const ReportFieldSource& fields)
    : m_fields(fields), m_reportFieldData(std::make_unique<catalog::RptContainer>())
{
    // Sections are found by index in some places and by name in others, so the names have to
    // follow the order of the section constants.
    const auto& names = sectionNames();
    for (int i = 0; i < SectionCount; ++i)
        m_sections[size_t(i)].Name = names[size_t(i)];
}

ActiveReport1::~ActiveReport1() = default;

void ActiveReport1::widenPage(qint32 width)
{
    // Take a paper edge of 10000 and a width of 13000: the page grows by 3000, and a page number
    // at left 8500 with width 1500 ends on the edge, so it moves to 11500. The move is measured
    // from the paper each time, so a second call would shift the same controls again.
    const qint32 edge = paper.printWidth();
    PrintWidth = std::max(edge, width);
    const qint32 by = PrintWidth - edge;
    if (by <= 0)
        return;
    // What spans the paper from its left edge (a title, a rule) stays as designed.
    for (const int s : {Section::ReportHeader, Section::PageHeader})
        for (EngineControl& c : section(s).controls())
            if (c.box.left() > 0 && c.box.left() + c.box.width() >= edge)
                c.box.translate(by, 0);
}

EngineSection* ActiveReport1::section(const QString& name)
{
    const int i = sectionIndex(name);
    return i < 0 ? nullptr : &m_sections[size_t(i)];
}

// The height is only remembered here; `ReportStart` copies it to the section as its last step. A
// name that is no section is ignored.
void ActiveReport1::SetSectionHeight(const QString& name, qint32 height)
{
    const int i = sectionIndex(name);
    if (i >= 0)
        m_heights[size_t(i)] = height;
}

qint32 ActiveReport1::sectionHeightSetting(const QString& name) const
{
    const int i = sectionIndex(name);
    return i < 0 ? 0 : m_heights[size_t(i)];
}

// Headers and footers come in pairs: naming the header creates a field collection for both, and
// naming a footer does nothing. Creating a collection replaces the one before it along with its
// fields, so a section has to be added before its controls, and once.
void ActiveReport1::AddSection(const QString& name)
{
    auto create = [this](int index) { m_collections[size_t(index)] = std::make_unique<FieldCollection>(); };
    const int i = sectionIndex(name);
    switch (i) {
    case Section::ReportHeader:
        create(Section::ReportHeader);
        create(Section::ReportFooter);
        break;
    case Section::PageHeader:
        create(Section::PageHeader);
        create(Section::PageFooter);
        break;
    case Section::GroupHeader1:
    case Section::GroupHeader2:
    case Section::GroupHeader3: {
        const int level = i - Section::GroupHeader1 + 1;
        create(i);
        create(Section::footer(level));
        // This flag is what switches the level on. Without it `Format` hides the level's header
        // and footer, and the group checks pass over it.
        m_useGroup[size_t(level - 1)] = true;
        break;
    }
    case Section::Detail:
        create(Section::Detail);
        break;
    default:
        break;
    }
}

// The result stays owned by this object. Null means either an unknown name or a section that was
// never added.
FieldCollection* ActiveReport1::controls(const QString& sectionName) const
{
    const int i = sectionIndex(sectionName);
    return i < 0 ? nullptr : m_collections[size_t(i)].get();
}

FieldCollection* ActiveReport1::headerCollection(int level) const
{
    return m_collections[size_t(Section::header(level))].get();
}

ReportFieldInfo ActiveReport1::fieldInfo(const QString& reference) const
{
    QString field;
    QString alias;
    SplitTableField(reference, field, alias);
    const auto info = m_fields.field(alias, field);
    if (!info)
        throw ReportError(QStringLiteral("The report tables have no field %1.").arg(reference));
    return *info;
}

// Registers how one control is to be filled. The control itself must already be in the engine
// section if it is displayed, because its colour and font are copied here as the baseline that
// `RestoreFieldStyles` returns to.
void ActiveReport1::AddControl(const ControlEntry& entry)
{
    FieldCollection* collection = controls(entry.section);
    if (!collection)
        throw ReportError(QStringLiteral("The report has no section %1 for the control %2.").arg(entry.section, entry.control));
    auto d = std::make_unique<ReportField>();
    d->SectionName = entry.section;
    d->ControlName = entry.control;
    d->FieldName = entry.field;
    d->IsSet = entry.isSet;
    if (entry.displayed) {
        if (entry.operation) {
            // A math result has no column of its own, so no type can be looked up; `mathResult`
            // derives it from the operands on each filling.
            d->FieldType = 0;
        } else {
            d->FieldType = fieldInfo(entry.field).type;
            // A page counter gets no entry at all: an entry would make `fillOne` write over what
            // the engine puts there.
            if (d->FieldType == PageCounterType)
                return;
        }
    }
    d->IsCalculated = entry.calculated;
    d->IsGrouping = entry.groupField;
    d->IsReportField = entry.reportField;
    d->IsDisplayed = entry.displayed;
    d->IsOperation = entry.operation;
    if (entry.displayed) {
        const EngineControl* control = section(entry.section)->control(entry.control);
        if (!control)
            throw ReportError(QStringLiteral("The section %1 has no control %2.").arg(entry.section, entry.control));
        d->ForeColor = control->ForeColor;
        // Having a font at all marks the entry as restorable; entries that are not displayed keep
        // none and are skipped when styles are restored.
        d->Font = ReportFont{};
        if (control->kind == EngineControlKind::Field)
            d->Font = control->Font;
    }
    collection->add(std::move(d));
}

QString ActiveReport1::AddSummaryControl(const QString& sectionName, const QString& formula, EngineControl& control,
                                         bool displayed, FieldTypeCode type)
{
    // Summaries live in one list for the whole report, apart from the section collections. A
    // control showing a sum has an entry in both, joined by the control name, and the running
    // amounts are kept in this one.
    if (!m_summaries)
        m_summaries = std::make_unique<FieldCollection>();
    auto d = std::make_unique<ReportField>();
    QString column;
    QString group;
    if (const std::optional<SummaryExpr> summary = ReadSummaryExpr(formula)) {
        d->Function = summary->function;
        column = summary->field;
        group = summary->group;
    } else {
        d->Function = ParseSummaryExpr(formula, column, group) ? SummaryFunction::Percent : SummaryFunction::Sum;
    }
    d->IsPercentage = d->Function == SummaryFunction::Percent;
    // In a summary entry this holds the group's column, not a section name. Empty means the
    // summary runs over the whole report; otherwise `CloseGroupSummaries` compares it with the
    // grouping field's column to know which sums end with a group.
    d->SectionName = group;
    if (!group.isEmpty()) {
        control.SummaryType = 3;
        control.SummaryGroup = sectionName;
        if (sectionName.contains(QStringLiteral("GroupHeader"))) {
            // The level is the last digit of the name, so "GroupHeader2" gives 2. The flag delays
            // closing the group until its header has been printed; the footer then leaves the sums
            // alone.
            const int level = sectionName.right(1).toInt();
            if (level >= 1 && level <= 3)
                m_summaryInHeader[size_t(level - 1)] = true;
        }
    } else if (sectionName == QStringLiteral("PageHeader") || sectionName == QStringLiteral("PageFooter")) {
        control.SummaryType = 1;
    }
    // With -1 the entry keeps the type it was created with.
    if (type != -1)
        d->FieldType = type;
    d->ControlName = control.Name;
    d->FieldName = column;
    d->IsCalculated = true;
    d->IsGrouping = false;
    d->IsDisplayed = displayed;
    m_summaries->add(std::move(d));
    return column;
}

// Returns the first match in section order and skips group levels that are switched off. A column
// can be shown both as it is and as a sum, and `findSummary` decides which of the two entries is
// meant. `found` is left untouched when nothing matches.
bool ActiveReport1::FindReportField(const QString& field, ReportField*& found, bool findSummary) const
{
    for (int i = 0; i < SectionCount; ++i) {
        if (i >= Section::GroupHeader1 && i <= Section::GroupHeader3 && !usesGroup(i - Section::GroupHeader1 + 1))
            continue;
        // Footers are numbered inside out, from 3 to 1, so the level counts backwards from
        // `GroupFooter1`.
        if (i >= Section::GroupFooter3 && i <= Section::GroupFooter1 && !usesGroup(Section::GroupFooter1 - i + 1))
            continue;
        const FieldCollection* collection = m_collections[size_t(i)].get();
        if (!collection)
            continue;
        for (const auto& d : *collection) {
            if (d->FieldName == field && d->IsCalculated == findSummary) {
                found = d.get();
                return true;
            }
        }
    }
    return false;
}

bool ActiveReport1::FindSummaryField(const QString& field, const QString& group, bool isPercent,
                                     ReportField*& found) const
{
    // This form can only ask for a sum or a percentage; counts and shares need the overload that
    // takes a whole summary expression.
    return FindSummaryField({isPercent ? SummaryFunction::Percent : SummaryFunction::Sum, field, group}, found);
}

bool ActiveReport1::FindSummaryField(const SummaryExpr& summary, ReportField*& found) const
{
    if (!m_summaries)
        return false;
    for (const auto& s : *m_summaries) {
        // Column, group and function must all match: the same column summed per client and over
        // the whole report makes two entries with separate amounts.
        if (s->FieldName == summary.field && s->SectionName == summary.group && s->Function == summary.function) {
            found = s.get();
            return true;
        }
    }
    return false;
}

// The search covers every section and stops at the first control of that name, so a name used
// twice in a report would always lead to the earlier section's control.
EngineControl* ActiveReport1::FindControl(const ReportField& field)
{
    for (EngineSection& sect : m_sections) {
        for (EngineControl& control : sect.controls())
            if (control.Name == field.ControlName)
                return &control;
    }
    return nullptr;
}

void ActiveReport1::CopyControlProperties(const EngineControl& source, EngineControl& destination)
{
    // Copies look, size, vertical place and data field. The left edge, the name and the value are
    // not touched, so the destination keeps its own column position and identity.
    destination.ForeColor = source.ForeColor;
    destination.BackColor = source.BackColor;
    destination.opaque = source.opaque;
    destination.box.setWidth(source.box.width());
    destination.box.setHeight(source.box.height());
    destination.box.moveTop(source.box.top());
    destination.Font = source.Font;
    destination.Alignment = source.Alignment;
    destination.CanGrow = source.CanGrow;
    destination.lineWidth = source.lineWidth;
    destination.BorderColor = source.BorderColor;
    destination.BorderStyle = source.BorderStyle;
    destination.Shadow = source.Shadow;
    destination.DataField = source.DataField;
}

// ---- events -------------------------------------------------------------

void ActiveReport1::ReportStart()
{
    // The data has to be attached before the engine starts, because the first steps below already
    // move through it.
    if (!ReportData)
        throw ReportError(QStringLiteral("The report %1 was started without data.").arg(reportName(SourceReport)));
    HourglassOn();
    // The cached positions belong to the data of an earlier run; keeping them could read the wrong
    // columns from a container laid out differently.
    m_columnCache.clear();

    catalog::RptContainer& values = *m_reportFieldData;
    const QList<ReportFieldColumn> fields = m_fields.reportFields();
    // The report's own fields get a one-row container of their own, so that titles and dates are
    // read by column name as data is. Page counters are left out here and again when the values
    // are written.
    for (const ReportFieldColumn& f : fields)
        if (f.type != PageCounterType)
            values.AddField(f.column, false, true);
    values.AddNew();

    const QDate today = runInfo.now.date();
    QString reportingDate;
    const bool daily = SourceReport && SourceReport->ReportGroup() == ReportGroupKind::Daily;
    // Without a start date the text is "For" plus the end date for a daily report, "All Dates"
    // when the end is missing too, and "As of" plus the end date otherwise. With a start date it
    // reads "From" one date "To" the other.
    if (!runInfo.startDate.isValid()) {
        if (daily)
            reportingDate = QStringLiteral("For ") + FormatFieldValue(runInfo.endDate, FieldType::Date, -1, true);
        else if (!runInfo.endDate.isValid())
            reportingDate = QStringLiteral("All Dates");
        else
            reportingDate = QStringLiteral("As of ") + FormatFieldValue(runInfo.endDate, FieldType::LongDate, -1, true);
    } else {
        reportingDate = QStringLiteral("From ") + FormatFieldValue(runInfo.startDate, FieldType::LongDate, -1, true)
                      + QStringLiteral(" To ") + FormatFieldValue(runInfo.endDate, FieldType::LongDate, -1, true);
    }
    // A Null disclaimer becomes empty text, so the field prints blank.
    const QVariant disclaimer = runInfo.disclaimer.isNull() ? QVariant(QString()) : runInfo.disclaimer;
    const QList<std::pair<QString, QVariant>> written = {
        {QStringLiteral("ReportTitle"), SourceReport ? SourceReport->Name() : QString()},
        {QStringLiteral("ReportAuthor"), SourceReport ? SourceReport->Author : QString()},
        {QStringLiteral("ReportComments"), SourceReport ? SourceReport->Comments : QString()},
        {QStringLiteral("ReportDescription"), SourceReport ? SourceReport->Description : QString()},
        {QStringLiteral("ReportingDate"), reportingDate},
        {QStringLiteral("PrintDate"), FormatFieldValue(today, FieldType::Date, -1, true)},
        {QStringLiteral("LongPrintDate"), FormatFieldValue(today, FieldType::LongDateReport, -1, true)},
        {QStringLiteral("PrintTime"), FormatFieldValue(runInfo.now, FieldType::Time, -1, true)},
        {QStringLiteral("Signature"), runInfo.employeeName},
        {QStringLiteral("Disclaimer"), disclaimer},
        {QStringLiteral("CompanyName"), runInfo.companyName},
        {QStringLiteral("Address"), runInfo.address},
        {QStringLiteral("PhoneNumber"), runInfo.phoneNumber},
        {QStringLiteral("FaxNumber"), runInfo.faxNumber},
        {QStringLiteral("EMail"), runInfo.email},
        {QStringLiteral("WebAddress"), runInfo.webAddress},
    };
    for (const ReportFieldColumn& f : fields) {
        // Keeps what follows the first dot. A column without a dot gives -1 + 1 = 0 and is taken
        // whole. Several columns with the same last part all receive the value.
        const QString name = f.column.mid(f.column.indexOf(u'.') + 1);
        for (const auto& [field, value] : written)
            if (field == name && f.type != PageCounterType)
                values.setCols(f.column, value);
    }
    values.MoveFirst();
    ReportData->MoveFirst();

    // With no rows there is nothing to total and no group value to take, so the cursor is just
    // moved beyond the end and the sections check the row count themselves.
    if (ReportData->RecordCount() == 0) {
        ReportData->MoveLast();
        ReportData->MoveNext();
    } else {
        ComputeGrandTotals();
        // Forcing stores the first row's values in the group headers. Otherwise the first detail
        // line would look like a change of group and its row would not be added there.
        CheckGroupBreak(true);
        m_firstG3Format = true;
        // Showing totals only keeps the hidden detail in the run, because its formatting still
        // moves the cursor and adds up the rows.
        if (SourceReport && SourceReport->PortfolioDisplay == PortfolioDisplayKind::TotalsOnly) {
            for (int level = 1; level <= 3; ++level)
                section(Section::header(level)).totals = 0;
            section(Section::Detail).Visible = false;
        }
        // Puts every detail field on its registered style before the first row, as `AfterPrint`
        // does between rows.
        RestoreFieldStyles(m_collections[Section::Detail].get(), Section::Detail);
    }
    for (int i = 0; i < SectionCount; ++i)
        m_sections[size_t(i)].Height = m_heights[size_t(i)];
}

// Together with `stepForward` this reads the row before the cursor. `moved` records whether a step
// was taken: from position 5 it goes to 4 and back to 5, while at 0 it stays and the way back must
// not move either. Each call needs its partner with the same flag.
void ActiveReport1::stepBack(bool& moved)
{
    moved = ReportData->AbsolutePosition() > 0;
    if (moved)
        ReportData->MovePrevious();
}

void ActiveReport1::stepForward(bool moved)
{
    if (moved)
        ReportData->MoveNext();
}

// Fills a section for the cursor's row and, in two places, moves the cursor on. Take rows A1, A2,
// B1: the detail adds A1 and A2 and moves past each, then fills B1, sees the group change and
// stays. The footers step back to A2, and group header 3 finally adds B1 and moves on. Each row is
// thus added once, and B1 not before the sums of A have been closed.
void ActiveReport1::Format(int index)
{
    EngineSection& sect = section(index);
    const bool hasRows = ReportData->RecordCount() > 0;
    bool moved = false;
    switch (index) {
    case Section::ReportHeader:
        sect.KeepTogether = true;
        ApplySectionCanShrink(index);
        FillReportControls(m_collections[size_t(index)].get(), index, false);
        // The header may show values of a row, but the detail must still begin with the first one,
        // so the cursor returns to the start here.
        ReportData->MoveFirst();
        if (!hasRows)
            ReportData->MoveNext();
        break;
    case Section::PageHeader:
        FillReportControls(m_collections[size_t(index)].get(), index, false);
        break;
    case Section::GroupHeader1:
    case Section::GroupHeader2:
    case Section::GroupHeader3: {
        const int level = index - Section::GroupHeader1 + 1;
        if (!hasRows) {
            sect.Visible = false;
            break;
        }
        if (usesGroup(level)) {
            sect.KeepTogether = true;
            ApplySectionCanShrink(index);
            FillReportControls(m_collections[size_t(index)].get(), index, false);
        } else {
            sect.Visible = false;
            // Only an unused level 1 also loses its height; levels 2 and 3 are just hidden.
            if (level == 1)
                sect.Height = 0;
        }
        // Level 3 is the innermost header, so it moves the cursor even when the report does not
        // use that level. Its first formatting is skipped because no detail line has yet held back
        // a row for it.
        if (level == 3) {
            if (m_firstG3Format) {
                m_firstG3Format = false;
            } else {
                AccumulateSummaries();
                ReportData->MoveNext();
            }
        }
        break;
    }
    case Section::Detail:
        if (!hasRows) {
            // The section may be formatted more than once, so the label is looked for first and
            // added a single time.
            if (!sect.control(QStringLiteral("nodatafield"))) {
                EngineControl label;
                label.Name = QStringLiteral("nodatafield");
                label.kind = EngineControlKind::Label;
                label.box = QRect(0, 0, 5000, 300);
                label.Font.size = 10;
                label.Font.italic = true;
                label.DataValue = QStringLiteral("No information to display");
                sect.addControl(label);
                sect.Height = std::max(sect.Height, label.box.height());
            }
            break;
        }
        if (ReportData->eof())
            break;
        FillReportControls(m_collections[Section::Detail].get(), index, false);
        sect.NextRow();
        // The check also stores the new group values in the headers, so it must run once per row
        // and after the row has been filled.
        if (!CheckGroupBreak(false)) {
            AccumulateSummaries();
            ReportData->MoveNext();
        }
        break;
    case Section::GroupFooter3:
    case Section::GroupFooter2:
    case Section::GroupFooter1: {
        const int level = Section::GroupFooter1 - index + 1;
        if (!hasRows || !usesGroup(level)) {
            sect.Visible = false;
            break;
        }
        sect.KeepTogether = true;
        ApplySectionCanShrink(index);
        // By now the cursor is on the first row of the next group or past the end; the footer has
        // to show the row before it.
        stepBack(moved);
        FillReportControls(m_collections[size_t(index)].get(), index, false);
        stepForward(moved);
        // Levels 1 and 2 close as soon as the footer holds its values. Level 3 waits for
        // `AfterPrint`, and sums shown in a header wait for that header's printing.
        if (level < 3 && !summaryInHeader(level))
            CloseGroupSummaries(level);
        break;
    }
    case Section::PageFooter:
        // The page's last printed row lies one before the cursor, so a field in the page footer
        // describes that row.
        stepBack(moved);
        FillReportControls(m_collections[size_t(index)].get(), index, false);
        stepForward(moved);
        break;
    case Section::ReportFooter:
        if (!hasRows) {
            sect.Visible = false;
            break;
        }
        sect.KeepTogether = false;
        ApplySectionCanShrink(index);
        stepBack(moved);
        FillReportControls(m_collections[size_t(index)].get(), index, false);
        stepForward(moved);
        break;
    default:
        break;
    }
}

void ActiveReport1::BeforePrint(int index)
{
    if (index >= Section::GroupHeader1 && index <= Section::GroupHeader3) {
        if (ReportData->RecordCount() == 0) {
            section(index).Visible = false;
            return;
        }
        bool moved = false;
        stepBack(moved);
        // Only the calculated fields are filled again: the sums may have grown since the header
        // was formatted, while its plain fields are already right.
        FillReportControls(m_collections[size_t(index)].get(), index, true);
        stepForward(moved);
    } else if (index == Section::Detail) {
        section(index).KeepTogether = true;
        // Counted before the charts are drawn, since `ShowSectionCharts` takes this count less 1
        // as the zero-based number of the line.
        ++m_detailCount;
    }
    ShowSectionCharts(index);
}

void ActiveReport1::ShowSectionCharts(int index)
{
    // The report header prints before any row: its charts show the whole
    // report's values, drawn when the run has given them all.
    if (index == Section::ReportHeader)
        return;
    EngineSection& sect = section(index);
    for (const auto& chart : m_charts) {
        // A chart without a painter, or one belonging to another section, has nothing to draw
        // here.
        if (!chart->painter || chart->SectionName != sect.Name)
            continue;
        EngineControl* shown = sect.control(chart->ChartControl);
        if (!shown)
            continue;
        std::optional<ChartValues> values;
        // A chart in the detail shows the values of its own line. In other sections it shows all
        // points gathered so far, except that a chart with a label field holds back the newest
        // ones while rows remain.
        if (index == Section::Detail) {
            values = reportChartValues(*chart, m_detailCount - 1);
        } else if (!chart->LabelField.isEmpty() && ReportData && !ReportData->eof()) {
            // The last point already belongs to the next group: it waits for that group's drawing.
            const QList<ReportChartData::Point> held = chart->TakeLastPoints();
            // The held points are put back right after the values are taken, with label and series
            // unchanged, so the next drawing finds them.
            values = reportChartValues(*chart, -1);
            for (const ReportChartData::Point& p : held)
                chart->AddPoint(p.value, p.label, p.series);
        } else {
            values = reportChartValues(*chart, -1);
        }
        // Without values the control keeps the picture it has.
        if (values)
            shown->ChartPicture = chart->painter->picture(*chart, *values, shown->box.size());
    }
}

// Call this when the run is over and before the charts' points are dropped. The pictures are
// returned under their control names and not stored in the section, so the caller has to place
// them on the header.
QHash<QString, QPicture> ActiveReport1::drawReportHeaderCharts()
{
    QHash<QString, QPicture> drawn;
    EngineSection& header = section(Section::ReportHeader);
    for (const auto& chart : m_charts) {
        if (!chart->painter || chart->SectionName != header.Name)
            continue;
        const EngineControl* shown = header.control(chart->ChartControl);
        if (!shown)
            continue;
        if (const std::optional<ChartValues> values = reportChartValues(*chart, -1))
            drawn.insert(shown->Name, chart->painter->picture(*chart, *values, shown->box.size()));
    }
    return drawn;
}

void ActiveReport1::AfterPrint(int index)
{
    if (index >= Section::GroupHeader1 && index <= Section::GroupHeader3) {
        const int level = index - Section::GroupHeader1 + 1;
        // Closing sets the sums back to zero, so it must come after `BeforePrint` has filled them
        // into the header.
        if (summaryInHeader(level))
            CloseGroupSummaries(level);
    } else if (index == Section::Detail) {
        // `applySpecialLines` may have recoloured the row just printed; without this the next
        // ordinary row would keep that colour and font.
        RestoreFieldStyles(m_collections[Section::Detail].get(), Section::Detail);
    } else if (index == Section::GroupFooter3) {
        if (!summaryInHeader(3))
            CloseGroupSummaries(3);
    }
}

void ActiveReport1::ReportEnd()
{
    // After this the object can no longer format: the data and the definition are let go, and the
    // hourglass set in `ReportStart` ends.
    m_reportFieldData.reset();
    ReportData = nullptr;
    SourceReport = nullptr;
    HourglassOff();
}

// ---- group changes and summaries -----------------------------------------

ReportField* ActiveReport1::FindGroupingField(const FieldCollection* collection) const
{
    // The first entry marked as grouping decides the level; later marked ones are not looked at.
    if (collection)
        for (const auto& d : *collection)
            if (d->IsGrouping)
                return d.get();
    return nullptr;
}

// Compares the current row with the values stored in the group headers, stores what differs and
// says whether anything did. The loop does not stop at the first change, as an outer and an inner
// level may change on the same row and both headers need their new value. Asking again on the same
// row gives false.
bool ActiveReport1::CheckGroupBreak(bool force)
{
    bool changed = false;
    for (int level = 1; level <= 3; ++level) {
        const FieldCollection* collection = headerCollection(level);
        if (!usesGroup(level) || !collection || collection->isEmpty())
            continue;
        const ReportField* g = FindGroupingField(collection);
        if (!g)
            throw ReportError(QStringLiteral("Group header %1 of the report %2 has no grouping field.")
                                  .arg(level).arg(reportName(SourceReport)));
        const QVariant v = cell(g->FieldName);
        EngineSection& header = section(Section::header(level));
        if (force || !sameGroupValue(v, header.groupValue())) {
            header.setGroupValue(v);
            changed = true;
        }
    }
    return changed;
}

QVariant ActiveReport1::cell(const QString& column) const
{
    // Finding a column by name is done once per column and run; later rows use the position. A
    // missing column is not cached and raises its error each time.
    auto it = m_columnCache.constFind(column);
    if (it == m_columnCache.constEnd()) {
        const int index = ReportData->columnIndex(column);
        if (index < 0)
            return ReportData->Cols(column);  // throws the container's error naming the column
        it = m_columnCache.insert(column, index);
    }
    return ReportData->Cols(*it);
}

bool ActiveReport1::onRow() const
{
    return !ReportData->eof();
}

ReportNumber ActiveReport1::summedValue(const ReportField& s) const
{
    if (s.FieldType == FieldType::QuantityAmount) {
        // The row's amount itself, not the text it shows: amounts add exactly in any locale.
        const QVariant amount = maturityYearAmount(*ReportData, s.ControlName);
        if (const auto n = ReportNumber::fromCell(amount))
            return *n;
        throw ReportError(QStringLiteral("The maturity value %1 of %2 is not a number.").arg(VariantText(amount), s.ControlName));
    }
    const QVariant v = cell(s.FieldName);
    // Counting never reads the value as a number, so text columns can be counted: null and "" add
    // 0, and anything else adds 1, the number 0 included.
    if (s.Function == SummaryFunction::Count) {
        // A row counts when it has something in the column: a client without projects has none to count.
        const bool empty = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        return ReportNumber::fromCell(empty ? 0 : 1).value_or(ReportNumber{});
    }
    if (const auto n = ReportNumber::fromCell(v))
        return *n;
    // Positions start at 0, so 1 is added to name the row as a person counts it.
    throw ReportError(QStringLiteral("The column %1 holds \"%2\" in row %3, which cannot be summed.")
                          .arg(s.FieldName, VariantText(v), QString::number(ReportData->AbsolutePosition() + 1)));
}

// Fills the totals that must be known before the first line prints. The pass runs from the cursor
// to the end, so the cursor has to be on the first row when it is called.
void ActiveReport1::ComputeGrandTotals()
{
    if (!m_summaries)
        return;
    std::vector<ReportField*> totals;
    std::vector<ReportField*> shares;
    for (const auto& s : *m_summaries) {
        // Shares need a total per group and go their own way. A plain group sum is left out here,
        // as it grows row by row; a group's percentage is included, because it is divided by the
        // whole report's total.
        if (s->Function == SummaryFunction::Share) {
            shares.push_back(s.get());
        } else if (s->SectionName.isEmpty() || s->IsPercentage) {
            s->GrandTotal = {};
            totals.push_back(s.get());
        }
    }
    ComputeShareTotals(shares);
    if (totals.empty())
        return;
    // One pass serves every total; each sums the same rows as a pass of its own would.
    const int first = ReportData->AbsolutePosition();
    for (; !ReportData->eof(); ReportData->MoveNext())
        for (ReportField* s : totals)
            s->GrandTotal += summedValue(*s);
    // Returns the cursor to where it was, so that the group check in `ReportStart` still sees the
    // first row.
    ReportData->Move(first, 0);
}

QString ActiveReport1::groupingColumn(int level) const
{
    if (!usesGroup(level))
        return {};
    const ReportField* g = FindGroupingField(headerCollection(level));
    return g ? g->FieldName : QString();
}

int ActiveReport1::groupLevelOf(const QString& column) const
{
    // Gives 0 when the column groups no level that is in use, which `ComputeShareTotals` treats as
    // a group by that column alone.
    for (int level = 1; level <= 3; ++level)
        if (groupingColumn(level).compare(column, Qt::CaseInsensitive) == 0)
            return level;
    return 0;
}

// Works out, for every row, the total of each group the row lies in. Slot 0 holds the total a
// share is divided by, and slots 1 to 3 hold the totals of the three group levels, which the group
// footers use as the part. All of it is read in a single pass.
void ActiveReport1::ComputeShareTotals(const std::vector<ReportField*>& shares)
{
    m_shareTotals.clear();
    if (shares.empty())
        return;
    // One run of rows per group: each row learns the total of the group it belongs to, so a line can
    // show its share before the group has been printed.
    struct Run {
        ShareTotals* totals = nullptr;
        const ReportField* share = nullptr;
        int slot = 0;
        QStringList keys;
        QVariantList previous;
        int start = 0;
        ReportNumber sum;
    };
    const int rows = ReportData->RecordCount();
    // Every entry first: the runs keep their addresses, which a later insertion could move.
    for (ReportField* s : shares)
        m_shareTotals.insert(s->ControlName, ShareTotals{});
    std::vector<Run> runs;
    for (ReportField* s : shares) {
        ShareTotals& t = *m_shareTotals.find(s->ControlName);
        t.level = groupLevelOf(s->SectionName);
        for (int slot = 0; slot <= 3; ++slot) {
            QStringList keys;
            // The key takes in the outer levels as well: an account type that ends one client and
            // begins the next has equal values in its own column, yet the client column differs
            // and a new run starts.
            const int deepest = slot == 0 ? t.level : slot;
            for (int level = 1; level <= deepest; ++level)
                if (const QString column = groupingColumn(level); !column.isEmpty())
                    keys << column;
            // The share's group is no group of the report here, so the column itself separates the
            // runs.
            if (slot == 0 && t.level == 0)
                keys << s->SectionName;
            if (slot > 0 && groupingColumn(slot).isEmpty())
                continue;
            // One place per row is made ready for the slots in use. A level the report lacks keeps
            // an empty list, which `shareTotal` reads as "no total".
            t.byRow[size_t(slot)].assign(size_t(rows), ReportNumber{});
            runs.push_back({&t, s, slot, keys, {}, 0, {}});
        }
    }
    // Writes the finished sum to the rows from `start` up to but not including `end`, then begins
    // the next run at `end` with an empty sum.
    const auto close = [](Run& run, int end) {
        std::vector<ReportNumber>& out = run.totals->byRow[size_t(run.slot)];
        for (int r = run.start; r < end; ++r)
            out[size_t(r)] = run.sum;
        run.start = end;
        run.sum = {};
    };
    const int first = ReportData->AbsolutePosition();
    ReportData->MoveFirst();
    for (int r = 0; r < rows && !ReportData->eof(); ++r, ReportData->MoveNext()) {
        for (Run& run : runs) {
            QVariantList key;
            for (const QString& column : run.keys)
                key << cell(column);
            bool same = r > 0 && key.size() == run.previous.size();
            for (qsizetype i = 0; same && i < key.size(); ++i)
                same = sameGroupValue(key[i], run.previous[i]);
            // Amounts 10, 30 and 60 with keys A, A, B: at row 2 the key differs, so 40 is written
            // to rows 0 and 1. The closing step after the loop writes 60 to row 2. The first
            // line's share is then 10 / 40, or 25 percent.
            if (r > 0 && !same)
                close(run, r);
            run.previous = key;
            run.sum += summedValue(*run.share);
        }
    }
    // No later row ends the last run of each list, so it is closed here.
    for (Run& run : runs)
        close(run, rows);
    ReportData->Move(first, 0);
}

std::optional<ReportNumber> ActiveReport1::shareTotal(const ReportField& share, int slot) const
{
    const auto it = m_shareTotals.constFind(share.ControlName);
    // Past the last row, or for a share that was never computed, there is no total; the caller
    // then shows an empty field instead of 0.
    if (it == m_shareTotals.cend() || !ReportData || ReportData->eof())
        return std::nullopt;
    const std::vector<ReportNumber>& totals = it->byRow[size_t(slot)];
    const int row = ReportData->AbsolutePosition();
    if (row < 0 || size_t(row) >= totals.size())
        return std::nullopt;
    return totals[size_t(row)];
}

void ActiveReport1::AccumulateSummaries()
{
    // Adds the current row to the running sums. It runs where the cursor is about to move on, in
    // the detail or in group header 3, so that no row is added twice.
    if (!m_summaries || !onRow())
        return;
    for (const auto& s : *m_summaries)
        if (s->IsDisplayed)
            s->CalcValue += summedValue(*s);
}


// Ends the sums that belong to one group level: each is stored together with the group's label and
// then starts again at zero for the next group.
void ActiveReport1::CloseGroupSummaries(int level)
{
    const FieldCollection* collection = headerCollection(level);
    if (!usesGroup(level) || !collection || collection->isEmpty())
        return;
    const ReportField* g = FindGroupingField(collection);
    if (!g || !m_summaries)
        return;
    for (const auto& s : *m_summaries) {
        if (s->SectionName != g->FieldName)
            continue;
        // The cursor already stands on the next group, so the label has to be read from the row
        // before it.
        bool moved = false;
        stepBack(moved);
        const QString label = ReportData->RecordCount() > 0 && onRow() ? pointLabel(g->FieldName) : QString();
        stepForward(moved);
        s->StoreValue(s->CalcValue.toDouble(), label);
        s->CalcValue = {};
    }
}

void ActiveReport1::ApplySectionCanShrink(int index)
{
    if (!SourceReport)
        return;
    const QString& name = sectionNames()[size_t(index)];
    // Sections are matched by name; one the definition does not list keeps the setting it has.
    for (int i = 0; i < SourceReport->NumSections(); ++i)
        if (SourceReport->Sections(i).Name == name)
            section(index).CanShrink = SourceReport->Sections(i).CanShrink;
}

void ActiveReport1::RestoreFieldStyles(const FieldCollection* collection, int index)
{
    if (!collection)
        return;
    EngineSection& sect = section(index);
    for (const auto& d : *collection) {
        EngineControl* control = sect.control(d->ControlName);
        // Only data fields with a registered font were ever candidates for restyling, so labels
        // and entries that are not displayed are passed over.
        if (!control || control->kind != EngineControlKind::Field || !d->Font)
            continue;
        control->ForeColor = d->ForeColor;
        control->Font.bold = d->Font->bold;
        control->Font.italic = d->Font->italic;
        control->Font.underline = d->Font->underline;
        control->Font.name = d->Font->name;
        control->Font.size = d->Font->size;
    }
}

// ---- filling ------------------------------------------------------------

void ActiveReport1::FillReportControls(const FieldCollection* collection, int index, bool summariesOnly)
{
    if (!collection)
        return;
    EngineSection& sect = section(index);
    // Blank zeros are a matter of the detail only: a total of 0 in a footer still prints.
    const bool showZero = !(index == Section::Detail && SourceReport && hidesZerosInDetail(SourceReport->ReportType()));
    for (const auto& d : *collection) {
        // The order matters: a chart reads the value its control holds, so the control is filled
        // first.
        fillOne(*d, sect, index, summariesOnly, showZero);
        feedCharts(*d, sect);
    }
}

// Works out a section's math results again from what the operand controls hold now. Use it when
// operands have changed since the section was filled. It reads no row and adds no chart points.
void ActiveReport1::RecomputeMathResults(int index)
{
    const FieldCollection* collection = m_collections[size_t(index)].get();
    if (!collection)
        return;
    EngineSection& sect = section(index);
    const bool showZero = !(index == Section::Detail && SourceReport && hidesZerosInDetail(SourceReport->ReportType()));
    for (const auto& d : *collection) {
        if (!d->IsOperation || !d->IsDisplayed || d->IsSet)
            continue;
        if (EngineControl* control = sect.control(d->ControlName))
            mathResult(*d, *control, showZero);
    }
}

// Ties a chart to the controls whose values become its points. Summaries and the companion
// section's fields must be registered before, as they are looked up here once. A chart entry that
// finds no control does not stop the report; one of several totals or a further series leaves a
// note.
void ActiveReport1::AddChart(std::shared_ptr<ReportChartData> chart, const QString& companionSection)
{
    // The data field may name several totals separated by semicolons. A single one goes to
    // `ReportControl`, while two or more go to `BoundControls`, each with its own label.
    const QStringList sums = chart->DataField.split(u';', Qt::SkipEmptyParts);
    if (sums.size() > 1) {
        // Several totals side by side: each point is labelled by its column's description.
        for (const QString& sum : sums) {
            QString column;
            QString group;
            ParseSummaryExpr(sum.trimmed(), column, group);
            ReportField* found = nullptr;
            if (!FindSummaryField(column, group, false, found)) {
                note(QStringLiteral("The chart of %1 charts %2, which the report does not total; the chart leaves it out.")
                         .arg(chart->SectionName, sum.trimmed()));
                continue;
            }
            QString field;
            QString alias;
            SplitTableField(column, field, alias);
            chart->BoundControls.append({found->ControlName, m_fields.description(alias, field)});
        }
    } else {
        chart->ReportControl = chartControlOf(chart->DataField, companionSection);
    }
    for (ReportChartData::Series& series : chart->MoreSeries) {
        series.ReportControl = chartControlOf(series.DataField, companionSection);
        if (series.ReportControl.isEmpty())
            note(QStringLiteral("The chart of %1 charts %2, which its section does not show; the chart leaves it out.")
                     .arg(chart->SectionName, series.DataField));
    }
    m_charts.push_back(std::move(chart));
}

QString ActiveReport1::chartControlOf(const QString& dataField, const QString& companionSection)
{
    // A text starting with SUM is looked for among the summaries; any other text is taken as a
    // column shown in the companion section. An empty result means the chart has no control to
    // read.
    if (dataField.left(3) == QStringLiteral("SUM")) {
        QString column;
        QString group;
        ParseSummaryExpr(dataField, column, group);
        ReportField* found = nullptr;
        return FindSummaryField(column, group, false, found) ? found->ControlName : QString();
    }
    if (const FieldCollection* collection = controls(companionSection))
        for (const auto& d : *collection)
            if (d->FieldName == dataField)
                return d->ControlName;
    return {};
}

QString ActiveReport1::pointLabel(const QString& column) const
{
    // A label needs a row to read from; past the end the point gets none.
    if (column.isEmpty() || !onRow())
        return {};
    const QVariant v = cell(column);
    QString field;
    QString alias;
    SplitTableField(column, field, alias);
    const auto info = m_fields.field(alias, field);
    // For a code the reader needs the text it stands for, so the lookup replaces the stored value.
    if (info && isCodeType(info->type))
        return m_fields.codeText(alias, field, v);
    // Labelled as the report shows the field: an id or a count of whole
    // things has no decimals on the chart either.
    return info ? shownFieldText(v, *info, true) : VariantText(v);
}

void ActiveReport1::feedCharts(const ReportField& d, EngineSection& sect)
{
    for (const auto& chart : m_charts) {
        // A control can feed a chart as its main value, as one of several totals or as a further
        // series. A control that is none of these is skipped.
        const auto bound = std::find_if(chart->BoundControls.cbegin(), chart->BoundControls.cend(),
                                        [&](const auto& b) { return b.first == d.ControlName; });
        const auto further = std::find_if(chart->MoreSeries.cbegin(), chart->MoreSeries.cend(),
                                          [&](const auto& s) { return s.ReportControl == d.ControlName; });
        // Series 0 is the chart's main one, so the further series are numbered from 1: the second
        // entry of `MoreSeries` gets 2.
        const int series = further == chart->MoreSeries.cend() ? 0 : int(further - chart->MoreSeries.cbegin()) + 1;
        if (chart->ReportControl != d.ControlName && bound == chart->BoundControls.cend() && series == 0)
            continue;
        const EngineControl* control = sect.control(d.ControlName);
        if (!control)
            continue;
        // The point is the value the control holds; a zero it does not show is still 0.
        const auto value = ReportNumber::fromCell(control->Value);
        if (!value)
            throw ReportError(QStringLiteral("The chart of %1 is bound to %2, which shows \"%3\": not a number.")
                                  .arg(chart->DataField, d.ControlName, control->DataValue));
        QString label;
        const ReportField* s = d.IsCalculated && m_summaries ? m_summaries->find(d.ControlName) : nullptr;
        // The label of a bound total comes first, since it names the column. Then a summary takes
        // its group's value or "Grand Total", and a plain field takes the chart's label field from
        // the current row.
        if (bound != chart->BoundControls.cend())
            label = bound->second;
        else if (s)
            label = s->SectionName.isEmpty() ? QStringLiteral("Grand Total") : pointLabel(s->SectionName);
        else
            label = pointLabel(chart->LabelField);
        chart->AddPoint(value->toDouble(), label, series);
    }
}

void ActiveReport1::applySpecialLines(EngineControl& control)
{
    struct Line { const char* column; qint32 color; const ReportFont* font; };
    const Line lines[] = {
        {"IsWhatIf", SourceReport->WhatIfColor, &SourceReport->WhatIfFont},
        {"IsMarketPrice", SourceReport->CurrentPriceColor, &SourceReport->CurrentPriceFont},
        {"IsNonStreet", SourceReport->NonStreetColor, &SourceReport->NonStreetFont},
    };
    // The lines are tried in turn and a later match wins: a row flagged both `IsWhatIf` and
    // `IsNonStreet` ends in the non-street colour and font. A flag the data does not have counts
    // as not set.
    for (const Line& line : lines) {
        const QString column = QString::fromLatin1(line.column);
        if (ReportData->columnIndex(column) < 0 || !cell(column).toBool())
            continue;
        control.ForeColor = line.color;
        control.Font = *line.font;
    }
}

// Gives one control its value. The kinds are tried in a fixed order: calculated, report field,
// math result, then a column of the current row. Only the last kind always needs a row, so the
// others can also be filled when the data has ended.
void ActiveReport1::fillOne(const ReportField& d, EngineSection& sect, int index, bool summariesOnly, bool showZero)
{
    EngineControl* control = sect.control(d.ControlName);
    // The restyling needs the report definition and a current row, and these tests guarantee both
    // for `applySpecialLines`.
    if (index == Section::Detail && SourceReport && SourceReport->ReportGroup() == ReportGroupKind::Portfolio
        && control && control->kind == EngineControlKind::Field && onRow())
        applySpecialLines(*control);
    if (!d.IsDisplayed || d.IsSet)
        return;
    if (!control)
        throw ReportError(QStringLiteral("The section %1 has no control %2.").arg(sect.Name, d.ControlName));
    // Stores the printed text and the value behind it side by side. Charts and math results read
    // the value, so both have to be set together.
    auto show = [control](const QString& text, const QVariant& value, FieldTypeCode type = FieldType::Text,
                          qint32 decimals = -1) {
        control->DataValue = text;
        control->Value = value;
        control->ValueType = type;
        control->ValueDecimals = decimals;
    };

    if (d.IsCalculated) {
        const ReportField* s = m_summaries ? m_summaries->find(d.ControlName) : nullptr;
        if (!s)
            throw ReportError(QStringLiteral("The summary %1 is not registered.").arg(d.ControlName));
        // Shares come first, since their totals are kept per row and not in the running sums that
        // the cases below use.
        if (s->Function == SummaryFunction::Share) {
            // A line's share of its group, or an inner group's share of it; elsewhere it has nothing to show.
            const auto found = m_shareTotals.constFind(s->ControlName);
            const int level = found == m_shareTotals.cend() ? 0 : found->level;
            std::optional<ReportNumber> part;
            if (index == Section::Detail && onRow()) {
                const QVariant v = cell(d.FieldName);
                part = ReportNumber::fromCell(v);
                if (!part)
                    throw ReportError(QStringLiteral("The column %1 holds \"%2\", which is not a number.")
                                          .arg(d.FieldName, VariantText(v)));
            } else if (index >= Section::GroupFooter3 && index <= Section::GroupFooter1) {
                // A footer shows a share only at the share's own level or further in. For a share
                // of group 1, footer 2 with a sum of 40 in a group of 160 shows 25, and footer 1
                // shows its own sum over itself.
                const int footerLevel = Section::GroupFooter1 - index + 1;
                if (level > 0 && footerLevel >= level)
                    part = shareTotal(*s, footerLevel);
            }
            const std::optional<ReportNumber> whole = shareTotal(*s, 0);
            if (!part || !whole) {
                show(QString(), QVariant());
                return;
            }
            // A group total of zero cannot be divided by; the quotient then falls back to 0.
            const ReportNumber value = part->dividedBy(*whole).value_or(ReportNumber{}).times(100);
            show(FormatFieldValue(value.toVariant(), FieldType::Number, 2, showZero), value.toVariant(),
                 FieldType::Number, 2);
            return;
        }
        if (s->Function == SummaryFunction::Count) {
            // Without a group the count of the whole report is shown, which is known from the
            // start; with one, the count gathered so far in the current group.
            const ReportNumber& value = s->SectionName.isEmpty() ? s->GrandTotal : s->CalcValue;
            show(FormatFieldValue(value.toVariant(), FieldType::Number, 0, showZero), value.toVariant(),
                 FieldType::Number, 0);
            return;
        }
        if (s->IsPercentage) {
            double value = 0;
            if (!s->GrandTotal.isZero()) {
                // Without a group the single row is compared with the report's total: 25 of 200
                // shows 12.50. With a group, the group's running sum takes the row's place. A
                // total of zero leaves the value at 0.
                if (s->SectionName.isEmpty()) {
                    if (!onRow())
                        return;
                    const QVariant v = cell(d.FieldName);
                    const auto n = ReportNumber::fromCell(v);
                    if (!n)
                        throw ReportError(QStringLiteral("The column %1 holds \"%2\", which is not a number.")
                                              .arg(d.FieldName, VariantText(v)));
                    value = n->toDouble() / s->GrandTotal.toDouble() * 100;
                } else {
                    value = s->CalcValue.toDouble() / s->GrandTotal.toDouble() * 100;
                }
            }
            const QVariant shown = ReportNumber::fromDouble(value).toVariant();
            show(FormatFieldValue(shown, FieldType::Number, 2, showZero), shown, FieldType::Number, 2);
        } else {
            const ReportNumber& value = s->SectionName.isEmpty() ? s->GrandTotal : s->CalcValue;
            // The number of decimals comes from the summed column; -1 is passed on when the source
            // does not know the field.
            QString field;
            QString alias;
            SplitTableField(d.FieldName, field, alias);
            const auto info = m_fields.field(alias, field);
            show(FormatFieldValue(value.toVariant(), d.FieldType, info ? info->decimals : -1, showZero),
                 value.toVariant(), d.FieldType, info ? info->decimals : -1);
        }
        return;
    }
    // All calculated kinds have returned by now, so in `BeforePrint` everything else keeps what
    // `Format` gave it.
    if (summariesOnly)
        return;
    if (d.IsReportField) {
        const QVariant v = m_reportFieldData->Cols(d.FieldName);
        // `ReportStart` has already turned the long print date into text, so that text is shown as
        // it is; formatting it again would treat it as a date.
        show(d.FieldType == FieldType::LongDateReport ? v.toString() : FormatFieldValue(v, d.FieldType, -1, showZero), v,
             d.FieldType);
        return;
    }
    if (d.IsOperation) {
        // The operands are read from their controls as they are at this moment. An operand filled
        // later in the same pass still holds its earlier value here.
        mathResult(d, *control, showZero);
        return;
    }
    // Past the last row a data field keeps its present content.
    if (!onRow())
        return;
    QString field;
    QString alias;
    SplitTableField(d.FieldName, field, alias);
    switch (d.FieldType) {
    case FieldType::ListCode:
    case FieldType::FixedListCode: {
        const QString text = m_fields.codeText(alias, field, cell(d.FieldName));
        // The text also becomes the control's value, so the stored code is not available from the
        // control.
        show(text, text);
        return;
    }
    case FieldType::YesNo: {
        // A yes/no column may name its codes (a charge's "Billable", "Do Not Bill", "No Charge"):
        // a bare number would tell the reader nothing.
        const QString text = m_fields.codeText(alias, field, cell(d.FieldName));
        // Without a text for the code the case falls out of the switch and is formatted as an
        // ordinary yes/no value.
        if (!text.isEmpty()) {
            show(text, text);
            return;
        }
        break;
    }
    case FieldType::IconCode: {
        const QVariant v = cell(d.FieldName);
        // An empty cell leaves the picture alone. The lookup is asked for the code plus 1, so a
        // stored 0 asks for picture 1.
        if (v.isValid() && !v.isNull() && !v.toString().isEmpty())
            control->Picture = m_fields.codeImage(alias, field, v.toInt() + 1);
        return;
    }
    case FieldType::QuantityAmount: {
        const QVariant amount = maturityYearAmount(*ReportData, d.ControlName);
        show(GetMaturityYearValue(*ReportData, d.ControlName).toString(), amount, d.FieldType);
        return;
    }
    default:
        break;
    }
    const QVariant v = cell(d.FieldName);
    // Only where zeros are hidden does day 0 print blank; the control still holds the date itself.
    if (!showZero && d.FieldType == FieldType::Date && isZeroDate(v)) {
        show(QString(), v);
        return;
    }
    const auto info = m_fields.field(alias, field);
    // An id is recorded with 0 decimals, unlike other numbers, which take the column's own
    // setting.
    if (info && info->isIdentifier)
        show(shownFieldText(v, *info, showZero), v, d.FieldType, 0);
    else
        show(FormatFieldValue(v, d.FieldType, info ? info->decimals : -1, showZero), v, d.FieldType,
             info ? info->decimals : -1);
    // A row without its table's id column has nothing to open: no link rather than a stopped run.
    const QString idColumn = alias + QStringLiteral(".id");
    // The link is the record type and the id joined by a colon: type 2 and id 15 give "2:15".
    if (info && info->isLink && ReportData->columnIndex(idColumn) >= 0)
        control->Hyperlink = QString::number(info->recordType) + u':' + VariantText(cell(idColumn));
}

// Computes a result from two other controls of the report. Each operand is named by its
// expression, matched to its entry and then to its control, and the value is taken from there.
void ActiveReport1::mathResult(const ReportField& d, EngineControl& target, bool showZero)
{
    const auto expr = ParseMathExpr(d.FieldName);
    if (!expr)
        throw ReportError(QStringLiteral("The math result %1 cannot be read: %2").arg(d.ControlName, d.FieldName));
    struct Operand { ReportNumber value; FieldTypeCode type = 0; bool found = false; };
    // Operands are read from the values their controls hold, never from the
    // text they show (currency symbols, grouping, the locale's decimal mark).
    auto operand = [this](const QString& text) {
        Operand result;
        ReportField* desc = nullptr;
        // A summary operand is read in the same two steps as in `AddSummaryControl`, so that both
        // reach the same function and the lookup finds the registered entry.
        if (IsSummaryExpr(text)) {
            SummaryExpr summary;
            if (const auto read = ReadSummaryExpr(text))
                summary = *read;
            else if (ParseSummaryExpr(text, summary.field, summary.group))
                summary.function = SummaryFunction::Percent;
            FindSummaryField(summary, desc);
            // A sum has the type of its column, so a sum of money stays money. Counts, percentages
            // and shares are plain numbers whatever the column holds.
            if (desc)
                result.type = summary.function == SummaryFunction::Sum ? fieldInfo(summary.field).type : FieldType::Number;
        } else if (FindReportField(text, desc, false)) {
            result.type = desc->FieldType;
        }
        const EngineControl* control = desc ? FindControl(*desc) : nullptr;
        if (!control)
            return result;
        result.found = true;
        // A control that exists but holds no number stops the report, unlike an operand without a
        // control, which is noted below.
        const auto n = ReportNumber::fromCell(control->Value);
        if (!n)
            throw ReportError(QStringLiteral("The math operand %1 shows \"%2\", which is not a number.")
                                  .arg(text, control->DataValue));
        result.value = *n;
        return result;
    };
    const Operand a = operand(expr->first);
    const Operand b = operand(expr->second);
    if (!a.found || !b.found) {
        note(QStringLiteral("The math result %1 names %2, which is no control of the report; it is left empty.")
                 .arg(d.ControlName, !a.found ? expr->first : expr->second));
        // Text and value are cleared together, or the result of an earlier filling would stay on
        // the page or go into a chart.
        target.DataValue.clear();
        target.Value = QVariant();
        return;
    }
    // One money operand is enough to make the result money; a percentage is always a plain number.
    const FieldTypeCode type = expr->isPercent ? FieldType::Number
                             : (a.type == FieldType::Currency || b.type == FieldType::Currency) ? FieldType::Currency
                                                                                                : FieldType::Number;
    // The factor turns a quotient into a percentage: 12 and 48 give 0.25, and 25 when the
    // expression asks for percent.
    const int m = expr->isPercent ? 100 : 1;
    ReportNumber value;
    switch (expr->op.unicode()) {
    case u'+':
        value = a.value + b.value.times(m);
        break;
    case u'-':
        value = a.value - b.value.times(m);
        break;
    case u'*':
        value = (a.value * b.value).times(m);
        break;
    default:
        // A division by zero shows 0, as a percentage of a zero total does.
        value = a.value.dividedBy(b.value).value_or(ReportNumber{}).times(m);
        break;
    }
    target.Value = value.toVariant();
    target.ValueType = type;
    target.ValueDecimals = 2;
    target.DataValue = FormatFieldValue(target.Value, type, 2, showZero);
}

void ActiveReport1::note(const QString& text)
{
    // The same problem comes up on every row, so each text is kept once.
    if (!m_notes.contains(text))
        m_notes.append(text);
}

// The year is part of the control's name: "YearValue2031" takes the amount of a row whose maturity
// year is 2031 and gives empty text for other years. A name without that beginning gives an
// invalid value, so a caller can tell "not this year" from "not such a control".
QVariant ActiveReport1::maturityYearAmount(const catalog::RptContainer& container, const QString& controlName)
{
    if (controlName.left(9) != QStringLiteral("YearValue"))
        return {};
    const int year = controlName.right(4).toInt();
    if (container.Cols(QStringLiteral("maturitypos.nMaturityYear")).toInt() == year)
        return container.Cols(QStringLiteral("maturitypos.fDispQuant"));
    return QString();
}

QVariant ActiveReport1::GetMaturityYearValue(const catalog::RptContainer& container, const QString& controlName)
{
    const QVariant amount = maturityYearAmount(container, controlName);
    // Both results without an amount pass through unformatted; only a real amount becomes currency
    // text.
    if (!amount.isValid() || amount.typeId() == QMetaType::QString)
        return amount;
    return FormatFieldValue(amount, FieldType::Currency, -1, true);
}

PageSetup pageSetupOf(const ReportDef& definition)
{
    PageSetup paper;
    // The printer's own paper (0) and codes no printer knows are laid out on Letter.
    if (const std::optional<PaperTwips> size = paperTwips(definition.PaperSize)) {
        paper.width = size->width;
        paper.height = size->height;
    }
    // Sizes are stored upright, so orientation 2 swaps them, including the default size: 12240 by
    // 15840 becomes 15840 by 12240. The margins are not turned along with the paper.
    if (definition.Orientation == 2)
        std::swap(paper.width, paper.height);
    // A twip is 1/1440 inch, so a margin of 0.5 inch becomes 720.
    paper.leftMargin = InchesToTwips(definition.LeftMargin);
    paper.rightMargin = InchesToTwips(definition.RightMargin);
    paper.topMargin = InchesToTwips(definition.TopMargin);
    paper.bottomMargin = InchesToTwips(definition.BottomMargin);
    return paper;
}

} // namespace tavrell::reports
