/*
 * Turns a request for a list report into a complete report definition: page, sort levels, sections
 * and placed controls, measured in twips. The request is checked first, then a builder used for
 * this one request runs its phases in a fixed order, because each reads what earlier ones left in
 * the members. Column widths decide the orientation and the page width, the groups decide the
 * section numbers, and the totals and the chart decide the footer heights. Controls collect in one
 * list and name their section by number, while the sections themselves are made last, when their
 * heights are known. Whatever cannot be laid out ends in a ReportError, so no partial definition
 * is returned.
 */
#include "reports/model/ReportLayoutGenerator.h"

#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "foundation/FieldFormat.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportTypeMaps.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace tavrell::reports {

namespace {

using Kind = ReportControlKind;

const QString FontFace = QStringLiteral("Arial");
// The size the other measures are based on: the constructor scales LineHeight and HeadingCharWidth
// by the requested size divided by this one.
constexpr double BodySize = 9;
// A twip is 1/1440 inch or 1/20 point, so 240 twips are 12 points, which leaves 9-point text some
// space between lines.
constexpr qint32 LineHeight = 240;    ///< a line of 9-point text
constexpr qint32 ColumnGap = 120;     ///< between two columns
constexpr qint32 HeadingCharWidth = 105;  ///< a generous 9-point bold character
constexpr qint32 PercentWidth = 900;
constexpr qint32 DragBar = 30;        ///< between two bands of the designer's stack
constexpr qint32 White = 0xFFFFFF;

/// A column's natural width by the type of its field.
qint32 widthByType(int type, bool memo)
{
    // Tested before the type, so a memo field gets the wide column whatever its type code is.
    if (memo)
        return 3600;
    switch (type) {
    case FieldType::Date:
    case FieldType::PriceDate:
        return 1100;
    case FieldType::Time:
        return 900;
    case FieldType::LongDate:
    case FieldType::LongDateReport:
        return 2200;
    case FieldType::YesNo:
    case FieldType::ReportYesNo:
        return 600;
    case FieldType::IconCode:
        return 400;
    case FieldType::Number:
        return 900;
    case FieldType::Rate:
        return 1000;
    case FieldType::ContactName:
    case FieldType::EmployeeName:
    case FieldType::EmployeeOrNone:
    case FieldType::BudgetEmployee:
    case FieldType::MultipleChoice:
        return 2000;
    case FieldType::AddressLine:
        return 2600;
    case FieldType::CityStateZip:
        return 2400;
    case FieldType::ListCode:
    case FieldType::FixedListCode:
    case FieldType::SingleChoice:
        return 1400;
    default:
        // Number and Rate have narrower widths of their own above, so this numeric width is for
        // the remaining numeric types.
        return IsNumericFieldType(type) ? 1400 : 1800;
    }
}

/// Text-like columns take the room left on the line.
bool stretches(int type)
{
    // The memo flag is not asked here: a memo column grows only if its type is one of these. Group
    // headers use the same test to widen their fields.
    return type == FieldType::Text || type == FieldType::ContactName || type == FieldType::AddressLine
        || type == FieldType::CityStateZip || type == FieldType::EmployeeName || type == FieldType::ChargeDescription;
}

// A field name from the request after lookUp has resolved it. The reference has the spelling of
// the field map, not that of the request, and the description is what math expressions use to name
// the field.
struct Field {
    QString reference;    ///< "alias.field"
    QString description;
    int type = 0;
    bool memo = false;
};

// A requested column with its resolved field and its place on the page. measureColumns fills the
// field, heading and natural width; placeColumns then widens some columns and sets the left edges.
// percentLeft stays 0 for a column without a percent.
struct Column {
    LayoutColumn request;
    Field field;
    QString heading;
    qint32 left = 0;
    qint32 width = 0;
    qint32 percentLeft = 0;
    bool numeric = false;
};

// Resolves "alias.field" against the tables that the report's type offers. An alias known to the
// maps but not offered for this type is refused like an unknown one, so a layout cannot name a
// field its report has no data for.
Field lookUp(const QString& reference, const LayoutRequest& request, const ReportFieldMaps& maps)
{
    // Splits at the first dot. Without a dot both parts stay empty, and the empty name leads to
    // the error below.
    const int dot = reference.indexOf(u'.');
    const QString alias = dot < 0 ? QString() : reference.left(dot);
    const QString name = dot < 0 ? QString() : reference.mid(dot + 1);
    const QStringList offered = ReportTypeMapKeys(request.type);
    const bool ofType = std::any_of(offered.cbegin(), offered.cend(),
                                    [&](const QString& key) { return key.compare(alias, Qt::CaseInsensitive) == 0; });
    catalog::FieldMap* map = ofType ? maps.map(alias) : nullptr;
    const std::shared_ptr<catalog::DataField> field = map && !name.isEmpty() ? map->GetField(name) : nullptr;
    // The title and the reference go into one arg call, which replaces both places in a single
    // pass. With two chained calls, a title containing "%2" would be filled in by mistake.
    if (!field)
        throw ReportError(QStringLiteral("The report \"%1\" names the field %2, which no table of its type offers.")
                              .arg(request.title, reference));
    return {map->TableAlias() + u'.' + field->FieldName, field->FieldDesc, field->DataType(), field->IsMemo};
}

// Makes a control with the defaults shared by the whole layout. The box is relative to the top
// left corner of its section, and the section is given by its index in the designer's order,
// before the section itself exists.
ReportControl control(Kind kind, int section, const QRect& box, const QString& data = {}, const QString& desc = {})
{
    ReportControl c;
    c.ControlType = kind;
    c.ContainerIndex = section;
    c.RelLeft = box.left();
    c.RelTop = box.top();
    c.Width = box.width();
    c.Height = box.height();
    c.BackColor = White;
    // Lines and charts are left without a font, while the other kinds start with the body font,
    // whose size text() may replace.
    if (kind != Kind::Line && kind != Kind::Chart) {
        c.FontName = FontFace;
        c.FontSize = BodySize;
    }
    c.Data = data;
    // Labels and math results have no separate description: what they print or compute is copied
    // into it, and a description passed for them is ignored.
    c.DataDesc = kind == Kind::Label || kind == Kind::MathResult ? data : desc;
    return c;
}

ReportControl text(Kind kind, int section, const QRect& box, const QString& data, const QString& desc, int alignment,
                   bool bold = false, double size = BodySize)
{
    ReportControl c = control(kind, section, box, data, desc);
    c.Alignment = alignment;
    c.BOLD = bold;
    c.FontSize = size;
    return c;
}

// Numbers count from 0, but the default text counts from 1: section 4 without data of its own gets
// "Section 5". Group headers pass their field reference instead.
ReportSection section(const QString& name, int number, qint32 height, const QString& data = {}, const QString& desc = {})
{
    ReportSection s;
    s.Name = name;
    s.Number = number;
    s.Height = height;
    s.Data = data.isEmpty() ? QStringLiteral("Section %1").arg(number + 1) : data;
    s.DataDesc = desc;
    s.BackColor = White;
    return s;
}

/// The description a field of a group's header shows under when a column's
/// share is taken of it.
QString shareBase(const Field& f, const Field& group)
{
    return f.description + QStringLiteral(" of ") + group.description;
}

// For error messages: 10800 twips become "7.50".
QString inches(qint32 twips)
{
    return QString::number(twips / 1440.0, 'f', 2);
}

/// The limits a request must keep before anything is laid out.
void checkRequest(const LayoutRequest& request)
{
    // The builder relies on these limits without testing them again. With innermostTotalsOnly, for
    // example, it takes the last group as the one that shows totals.
    if (request.groupFields.size() > 3)
        throw ReportError(QStringLiteral("The report \"%1\" groups by more than three fields.").arg(request.title));
    if (request.sortFields.size() > 3)
        throw ReportError(QStringLiteral("The report \"%1\" sorts by more than three fields.").arg(request.title));
    if (request.columns.isEmpty())
        throw ReportError(QStringLiteral("The report \"%1\" has no columns.").arg(request.title));
    if (request.innermostTotalsOnly && request.groupFields.isEmpty())
        throw ReportError(QStringLiteral("The report \"%1\" totals its innermost group alone and has no group.")
                              .arg(request.title));

    if (request.textSize < 6 || request.textSize > 14)
        throw ReportError(QStringLiteral("The report \"%1\" asks for %2-point text; a list report prints 6 to 14 points.")
                              .arg(request.title, QString::number(request.textSize)));
}

/// Makes a list report's definition one phase at a time: the columns across
/// the page, the groups and the groups whose headers show the bases of
/// shares, then the controls of each section from the top of the page down,
/// and last the sections themselves, whose heights the controls decided.
/// Each phase throws ReportError for what it finds wrong, in that order.
class LayoutBuilder {
public:
    // Keeps references to both arguments, so they must outlive the builder. GenerateReportLayout
    // ensures this by building and finishing within one expression.
    LayoutBuilder(const LayoutRequest& request, const ReportFieldMaps& maps);

    // Can be called once per builder: it moves the definition and the controls out, and the phases
    // add to members that are never reset.
    ReportDefinition build();

private:
    Field fieldOf(const QString& reference) const { return lookUp(reference, m_request, m_maps); }
    /// Sections in the designer's order: headers outer to inner, footers inner to outer.
    int groupCount() const { return int(m_groups.size()); }
    // Section numbers follow from the number of groups. With two groups the headers are 2 and 3,
    // the detail is 4, the footers are 5 (inner) and 6 (outer), the report footer is 7 and the
    // page footer 8. They are valid only after findGroups has filled m_groups.
    int detail() const { return 2 + groupCount(); }
    int reportFooter() const { return detail() + groupCount() + 1; }
    int pageFooter() const { return reportFooter() + 1; }
    int footerOf(int level) const { return detail() + groupCount() - level; }  // level 0 outermost
    /// Whether the footer of group `level` shows totals or shares.
    bool totalsAt(int level) const
    {
        // With innermostTotalsOnly, only the last level, the innermost group, passes.
        return m_footers && (!m_request.innermostTotalsOnly || level == groupCount() - 1);
    }
    /// The caption, rules and sums of one footer; `level` -1 for the grand totals.
    void addTotals(int sectionIndex, const QString& caption, int level);
    /// The column a chart draws, by its field; the end when the report has none that serves.
    QList<Column>::const_iterator chartColumn(const QString& field) const;

    void measureColumns();
    void placeColumns();
    void findGroups();
    void startDefinition();
    void addReportHeader();
    void addPageHeader();
    void addGroupHeaders();
    void addDetailLine();
    void addFooters();
    void checkChart();
    void addChart();
    void addPageFooter();
    void addSections();

    const LayoutRequest& m_request;
    const ReportFieldMaps& m_maps;
    /// The detail line and the headings grow with their type, to whole tens of twips.
    qint32 m_line = LineHeight;
    qint32 m_headingCharWidth = HeadingCharWidth;
    // In the order of the request. m_shareLevels runs parallel to this list, so the same index
    // must mean the same column in both.
    QList<Column> m_columns;
    qint32 m_needed = 0;      ///< the columns' natural widths with their gaps
    bool m_landscape = false;
    qint32 m_width = GeneratedPage::PortraitWidth;
    QList<Field> m_groups;
    /// By column: the group whose header shows the base of its share; -1 for none.
    QList<int> m_shareLevels;
    bool m_anyTotal = false;
    bool m_footers = false;   ///< the group footers show totals or shares
    // Room for the company name and the title; addReportHeader raises it when the period is shown.
    qint32 m_headerHeight = 840;
    // Grows downwards: addFooters sets it for the grand totals, and addChart then places a chart
    // below that height and adds to it.
    qint32 m_footerHeight = 0;
    // The section index of the group footer that holds the chart, or -1 when there is none.
    // addSections gives that footer m_chartFooterHeight instead of the usual height.
    int m_chartFooter = -1;
    qint32 m_chartFooterHeight = 0;
    ReportDefinition m_definition;
    QList<ReportControl> m_out;   ///< the controls, top of the page down
};

LayoutBuilder::LayoutBuilder(const LayoutRequest& request, const ReportFieldMaps& maps) : m_request(request), m_maps(maps)
{
    const double scale = request.textSize / BodySize;
    // Type of 9 points or less keeps the base measures, so small text does not shrink its lines.
    // At 14 points, 240 * 14 / 9 = 373.3 gives a line of 370, and 105 * 14 / 9 = 163.3 gives 163
    // for a heading character.
    if (scale > 1) {
        m_line = qint32(std::lround(LineHeight * scale / 10.0)) * 10;
        m_headingCharWidth = qint32(std::lround(HeadingCharWidth * scale));
    }
}

ReportDefinition LayoutBuilder::build()
{
    // The order matters. Placing needs the page width from measuring, section numbers need the
    // groups, the chart needs the footer height that the totals set, and the sections need the
    // heights from the phases before them.
    measureColumns();
    placeColumns();
    findGroups();
    startDefinition();
    addReportHeader();
    addPageHeader();
    addGroupHeaders();
    addDetailLine();
    addFooters();
    if (m_request.chart) {
        checkChart();
        addChart();
    }
    addPageFooter();
    addSections();
    // Done last because each phase from the report header to the page footer adds to this list.
    m_definition.controls = std::move(m_out);
    // A member is not moved by a plain return, so without the move the whole definition would be
    // copied.
    return std::move(m_definition);
}

/// Columns at their natural widths, then the orientation that holds them.
void LayoutBuilder::measureColumns()
{
    for (const LayoutColumn& requested : m_request.columns) {
        Column c;
        c.request = requested;
        c.field = fieldOf(requested.field);
        c.heading = requested.heading.isEmpty() ? c.field.description : requested.heading;
        c.numeric = IsNumericFieldType(c.field.type);
        // A given width is taken as it is, even if the heading is longer. Otherwise the wider of
        // type and heading wins: a numeric column of 1400 headed "Unrealized Gain" gets 15 * 105 =
        // 1575 twips at body size.
        c.width = requested.width > 0
                      ? requested.width
                      : std::max(widthByType(c.field.type, c.field.memo), qint32(c.heading.size()) * m_headingCharWidth);
        // A count is left out of this test because rows can be counted on a column of any type.
        if ((requested.total || requested.percent) && !c.numeric)
            throw ReportError(QStringLiteral("The report \"%1\" totals the column \"%2\", which holds no amounts.")
                                  .arg(m_request.title, c.heading));
        // addDetailLine later takes the last group for such a share without asking whether there
        // is one, so the missing group has to be found here.
        if (requested.percentOfGroup
            && (!requested.percent || !requested.percentOf.isEmpty() || m_request.groupFields.isEmpty()))
            throw ReportError(QStringLiteral("The report \"%1\" takes the share of \"%2\" in its group, which needs a "
                                             "percent column and a group.")
                                  .arg(m_request.title, c.heading));
        // The gap stands before a column, so the first has none; this must be worked out before
        // the column is appended. Columns of 1800 and 1400, the second with a percent, need 1800 +
        // 120 + 1400 + 120 + 900 = 4340.
        m_needed += (m_columns.isEmpty() ? 0 : ColumnGap) + c.width + (requested.percent ? ColumnGap + PercentWidth : 0);
        m_columns << c;
    }
    // Fitted turns the page only when the natural widths exceed the portrait width. A request for
    // portrait stays portrait, and placeColumns then reports columns that are too wide.
    m_landscape = m_request.orientation == LayoutOrientation::Landscape
                  || (m_request.orientation == LayoutOrientation::Fitted && m_needed > GeneratedPage::PortraitWidth);
    m_width = m_landscape ? GeneratedPage::LandscapeWidth : GeneratedPage::PortraitWidth;
}

/// The columns across the page: the first that does not fit is named, the
/// room left goes to the text columns whose width was not given.
void LayoutBuilder::placeColumns()
{
    // The loop repeats the sum behind m_needed, so it passes the page width at the last column if
    // not before, and the throw is certain. Below this block the room left is therefore never
    // negative.
    if (m_needed > m_width) {
        qint32 right = 0;
        for (const Column& c : m_columns) {
            right += (right == 0 ? 0 : ColumnGap) + c.width + (c.request.percent ? ColumnGap + PercentWidth : 0);
            if (right > m_width)
                throw ReportError(QStringLiteral("The column \"%1\" of the report \"%2\" does not fit across the page: "
                                                 "the columns up to it need %3 inches, and a %4 page prints %5 inches.")
                                      .arg(c.heading, m_request.title, inches(right),
                                           m_landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                                           inches(m_width)));
        }
    }
    // The natural widths of the columns that may grow, used as their weights. A column with a
    // width given in the request is not touched.
    qint32 stretchable = 0;
    for (const Column& c : m_columns)
        if (c.request.width == 0 && stretches(c.field.type))
            stretchable += c.width;
    // Without a column to stretch, the room stays empty on the right. The test also guards the
    // division and the index `last` below.
    if (stretchable > 0) {
        const qint32 room = m_width - m_needed;
        qint32 given = 0;
        int last = -1;
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].request.width == 0 && stretches(m_columns[i].field.type)) {
                // Room is shared in proportion to natural width, in 64 bits so that the product
                // cannot overflow. With 1000 twips for columns of 1800 and 2000, the shares are
                // 473 and 526 after rounding down.
                const qint32 extra = qint32(qint64(room) * m_columns[i].width / stretchable);
                m_columns[i].width += extra;
                given += extra;
                last = i;
            }
        // Rounding down can leave a few twips, 1 in that example. The last stretched column takes
        // them, so the columns end exactly at the page width.
        m_columns[last].width += room - given;
    }
    // Runs after the stretching because the edges depend on the final widths. A first column of
    // 1800 with a percent has its percent at 1920, and the next column starts at 2940.
    qint32 x = 0;
    for (Column& c : m_columns) {
        c.left = x;
        x += c.width + ColumnGap;
        if (c.request.percent) {
            c.percentLeft = x;
            x += PercentWidth + ColumnGap;
        }
    }
    // Percents are left out here on purpose of the two flags: a report with percents but no totals
    // or counts gets filled group footers, yet no grand totals.
    m_anyTotal = std::any_of(m_columns.cbegin(), m_columns.cend(),
                             [](const Column& c) { return c.request.total || c.request.count; });
    m_footers = m_anyTotal
                || std::any_of(m_columns.cbegin(), m_columns.cend(), [](const Column& c) { return c.request.percent; });
}

/// The group fields, and for each share of a field of a group's header the
/// group whose header shows it: the innermost that does.
void LayoutBuilder::findGroups()
{
    // The groups come first, since the search below counts its levels from them.
    for (const QString& g : m_request.groupFields)
        m_groups << fieldOf(g);
    for (const Column& c : m_columns) {
        // Added before the column can be skipped, which keeps this list in step with m_columns.
        m_shareLevels << -1;
        if (!c.request.percent || c.request.percentOf.isEmpty())
            continue;
        const Field base = fieldOf(c.request.percentOf);
        // Goes from the innermost group outwards and stops at the first header that shows the
        // field. If the headers of levels 0 and 1 both show it, the share is taken of level 1.
        for (int level = groupCount() - 1; level >= 0 && m_shareLevels.back() < 0; --level) {
            const QStringList shown = m_request.groupShows.value(level);
            if (std::any_of(shown.cbegin(), shown.cend(),
                            [&](const QString& f) { return f.compare(base.reference, Qt::CaseInsensitive) == 0; }))
                m_shareLevels.back() = level;
        }
        // Without a header that shows the base, the math expression in the detail line would have
        // no operand to name.
        if (m_shareLevels.back() < 0)
            throw ReportError(QStringLiteral("The report \"%1\" takes the share of \"%2\" of %3, which the header of "
                                             "none of its groups shows.")
                                  .arg(m_request.title, c.heading, base.description));
    }
}

/// What the definition says of itself: names, page, sorting.
void LayoutBuilder::startDefinition()
{
    ReportDefinition& d = m_definition;
    d.Name = m_request.title;
    d.Description = m_request.description;
    d.RptGroup = m_request.group;
    d.RptType = m_request.type;
    d.TopMargin = d.BottomMargin = d.LeftMargin = d.RightMargin = GeneratedPage::Margin;
    // Orientation code 2 is landscape and 1 portrait, from the choice made in measureColumns.
    d.PageOrientation = m_landscape ? 2 : 1;
    d.isDefault = m_request.isDefault;
    d.PortfolioParams = m_request.display;
    // The group fields are not entered here; they reach the definition as the data of the group
    // header sections. The sort fields are resolved like columns, so an unknown one throws.
    for (const QString& s : m_request.sortFields) {
        const Field f = fieldOf(s);
        d.sortLevels.append({.SortField = f.reference, .SortType = f.type, .SortDirection = true});
    }
}

/// Report header: company, title, period.
void LayoutBuilder::addReportHeader()
{
    const int align = 2;
    m_out << text(Kind::ReportField, 0, QRect(0, 0, m_width, 280), QStringLiteral("CompanyName"),
                  QStringLiteral("Company Name"), align, true, 11);
    m_out << text(Kind::ReportField, 0, QRect(0, 320, m_width, 400), QStringLiteral("ReportTitle"),
                  QStringLiteral("Report Title"), align, true, 14);
    if (m_request.showPeriod) {
        m_out << text(Kind::ReportField, 0, QRect(0, 760, m_width, LineHeight), QStringLiteral("ReportingDate"),
                      QStringLiteral("Reporting Period"), align);
        // The period's box runs from 760 to 1000, past the default height of 840, so the section
        // has to grow with it.
        m_headerHeight = 1100;
    }
}

/// Page header: the date, the headings, a rule.
void LayoutBuilder::addPageHeader()
{
    // The box ends at the right edge of the page, whatever the orientation.
    m_out << text(Kind::ReportField, 1, QRect(m_width - 2000, 0, 2000, LineHeight), QStringLiteral("PrintDate"),
                  QStringLiteral("Date"), 1);
    // Headings take the left edge, width, alignment and text size of their column in the detail
    // line, so they stand exactly above the values.
    for (const Column& c : m_columns) {
        m_out << text(Kind::Label, 1, QRect(c.left, 300, c.width, m_line), c.heading, {}, c.numeric ? 1 : 0, true,
                      m_request.textSize);
        if (c.request.percent)
            m_out << text(Kind::Label, 1, QRect(c.percentLeft, 300, PercentWidth, m_line),
                          c.request.percentHeading.isEmpty() ? QStringLiteral("Percent") : c.request.percentHeading, {},
                          1, true, m_request.textSize);
    }
    m_out << control(Kind::Line, 1, QRect(0, 580, m_width, 0));
}

/// Group headers: the group field, or the fields the request names beside
/// each other. A share of a field of the innermost group's header: the
/// header shows it under a description of its own, which the share's
/// operand names.
void LayoutBuilder::addGroupHeaders()
{
    // Compares with the resolved reference and ignores case, so the request may spell the base
    // field in its own way.
    const auto sharesOf = [&](const Field& f) {
        return std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const Column& c) {
            return c.request.percent && c.request.percentOf.compare(f.reference, Qt::CaseInsensitive) == 0;
        });
    };
    for (int level = 0; level < groupCount(); ++level) {
        const QStringList shows = m_request.groupShows.value(level);
        // A group without a list of fields shows its group field alone, in a box of up to 6000
        // twips.
        if (shows.isEmpty()) {
            m_out << text(Kind::DataField, 2 + level, QRect(0, 60, std::min(m_width, 6000), 260),
                          m_groups[level].reference, m_groups[level].description, 0, true, 10);
            continue;
        }
        qint32 left = 0;
        for (const QString& shown : shows) {
            Field f = fieldOf(shown);
            // Renamed with the group's description so that the text matches the operand
            // addDetailLine and addTotals build with the same function. If the two differed, the
            // share would name a field that no header shows.
            if (sharesOf(f))
                f.description = shareBase(f, m_groups[level]);
            // Headers have no stretching step, so text-like fields get 1800 twips more at once: a
            // contact name takes 2000 + 1800 = 3800, and the next field starts at 3920. The memo
            // width is not used here.
            const qint32 w = widthByType(f.type, false) + (stretches(f.type) ? 1800 : 0);
            if (left + w > m_width)
                throw ReportError(QStringLiteral("The header of the report \"%1\" cannot show %2 beside the fields before it.")
                                      .arg(m_request.title, f.description));
            m_out << text(Kind::DataField, 2 + level, QRect(left, 60, w, 260), f.reference, f.description,
                          IsNumericFieldType(f.type) ? 1 : 0, true, 10);
            left += w + ColumnGap;
        }
    }
}

/// The detail line: each column's field, and its share where it has one.
void LayoutBuilder::addDetailLine()
{
    // The boxes start at 10 and are m_line high, and addSections makes the section m_line + 20,
    // which leaves 10 twips above and below.
    const int section = detail();
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        m_out << text(Kind::DataField, section, QRect(c.left, 10, c.width, m_line), c.field.reference,
                      c.field.description, c.numeric ? 1 : 0, false, m_request.textSize);
        // A share comes in three forms: of a field in a group's header, as a math expression on
        // descriptions; within the innermost group, as SHARE; and of the whole report, as PERCENT.
        // The last two name their fields by reference in braces.
        if (c.request.percent && !c.request.percentOf.isEmpty()) {
            const Field base = fieldOf(c.request.percentOf);
            m_out << text(Kind::MathResult, section, QRect(c.percentLeft, 10, PercentWidth, m_line),
                          QStringLiteral("(%1) / (%2) * 100")
                              .arg(c.field.description, shareBase(base, m_groups[m_shareLevels[i]])),
                          {}, 1, false, m_request.textSize);
        } else if (c.request.percent && c.request.percentOfGroup) {
            m_out << text(Kind::Summary, section, QRect(c.percentLeft, 10, PercentWidth, m_line),
                          QStringLiteral("SHARE({%1},{%2})").arg(c.field.reference, m_groups.back().reference),
                          QStringLiteral("Percent of %1 Within %2").arg(c.field.description, m_groups.back().description),
                          1, false, m_request.textSize);
        } else if (c.request.percent) {
            m_out << text(Kind::Summary, section, QRect(c.percentLeft, 10, PercentWidth, m_line),
                          QStringLiteral("PERCENT({%1})").arg(c.field.reference),
                          QStringLiteral("Percent of ") + c.field.description, 1, false, m_request.textSize);
        }
    }
}

// Totals: a caption where the line has room before the first total, a
// rule over each total, the sums under their columns.
void LayoutBuilder::addTotals(int sectionIndex, const QString& caption, int level)
{
    // Finds the left edge of the first figure in the totals line, which may be a percent without a
    // total beside it. It depends on the columns alone, so captions get the same width at every
    // level.
    const qint32 firstTotal = [&] {
        for (const Column& c : m_columns)
            if (c.request.total || c.request.count || c.request.percent)
                return c.request.total || c.request.count ? c.left : c.percentLeft;
        return m_width;
    }();
    const Field* group = level >= 0 ? &m_groups[level] : nullptr;
    // Smaller type than the body's is asked for to fit more columns: the
    // totals under them, bold, take it too, or they outgrow their columns.
    const double size = std::min(BodySize, m_request.textSize);
    // A caption needs 900 twips after the gap, so the first figure must start at 1020 or further
    // right. A total in the first column therefore prints without a caption.
    if (firstTotal - ColumnGap >= 900)
        m_out << text(Kind::Label, sectionIndex, QRect(0, 60, firstTotal - ColumnGap, LineHeight), caption, {}, 0, true, size);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        // In a group footer this makes SUM({field},{group}), and for the grand totals it stays
        // empty and leaves SUM({field}). byText does the same for the description.
        const QString by = group ? QStringLiteral(",{%1}").arg(group->reference) : QString();
        const QString byText = group ? QStringLiteral(" By ") + group->description : QString();
        // groupsOnly keeps a total out of the grand totals, where `group` is null, but not out of
        // the group footers.
        if (c.request.total && (group || !c.request.groupsOnly)) {
            m_out << control(Kind::Line, sectionIndex, QRect(c.left, 20, c.width, 0));
            m_out << text(Kind::Summary, sectionIndex, QRect(c.left, 60, c.width, LineHeight),
                          QStringLiteral("SUM({%1}%2)").arg(c.field.reference, by),
                          QStringLiteral("Sum of ") + c.field.description + byText, 1, true, size);
            // A group inside the one whose header shows the base: its total's share of the base.
            if (m_shareLevels[i] >= 0 && level > m_shareLevels[i]) {
                const Field base = fieldOf(c.request.percentOf);
                // The first operand repeats the description given to the sum just above, word for
                // word, because the expression finds its values by description. A change to one
                // text must be made to the other.
                m_out << text(Kind::MathResult, sectionIndex, QRect(c.percentLeft, 60, PercentWidth, LineHeight),
                              QStringLiteral("(Sum of %1%2) / (%3) * 100")
                                  .arg(c.field.description, byText, shareBase(base, m_groups[m_shareLevels[i]])),
                              {}, 1, true, size);
            }
        }
        if (c.request.count)
            m_out << text(Kind::Summary, sectionIndex, QRect(c.left, 60, c.width, LineHeight),
                          QStringLiteral("COUNT({%1}%2)").arg(c.field.reference, by),
                          QStringLiteral("Count of ") + c.field.description + byText, c.numeric ? 1 : 0, true, size);
        // This applies to shares of the whole report. The grand totals leave them out, and shares
        // within a group or of a header field have no PERCENT figure in the footers.
        if (c.request.percent && c.request.percentOf.isEmpty() && !c.request.percentOfGroup && group)
            m_out << text(Kind::Summary, sectionIndex, QRect(c.percentLeft, 60, PercentWidth, LineHeight),
                          QStringLiteral("PERCENT({%1}%2)").arg(c.field.reference, by),
                          QStringLiteral("Percent of ") + c.field.description + byText, 1, true, size);
    }
}

/// The group footers inner to outer, then the grand totals.
void LayoutBuilder::addFooters()
{
    // Runs inner to outer as the footer sections do, which keeps the list of controls in order
    // down the page.
    for (int level = groupCount() - 1; level >= 0; --level)
        if (totalsAt(level))
            addTotals(footerOf(level),
                      !m_request.totalCaptions.value(level).isEmpty() ? m_request.totalCaptions.value(level)
                      : groupCount() > 1 ? QStringLiteral("Total ") + m_groups[level].description
                                         : QStringLiteral("Total"),
                      level);
    // innermostTotalsOnly also drops the grand totals. The footer height then stays 0, and a chart
    // placed in the report footer starts near its top.
    if (m_anyTotal && !m_request.innermostTotalsOnly) {
        addTotals(reportFooter(), QStringLiteral("Grand Total"), -1);
        m_footerHeight = 400;
    }
}

// Must be called only when the request has a chart, which build() tests before both callers. A
// chart of totals accepts only a column that prints a total, while a chart of each line accepts
// any column of that field. If several columns qualify, the first is taken.
QList<Column>::const_iterator LayoutBuilder::chartColumn(const QString& field) const
{
    const bool perLine = !m_request.chart->label.isEmpty();
    return std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const Column& c) {
        return c.request.field.compare(field, Qt::CaseInsensitive) == 0 && (perLine || c.request.total);
    });
}

/// What a chart draws must be there: its columns (totals, unless it draws
/// each line), a group, a divisor.
void LayoutBuilder::checkChart()
{
    const LayoutChart& chart = *m_request.chart;
    const bool perLine = !chart.label.isEmpty();
    // A list of columns replaces the single field; addChart makes the same choice, so the fields
    // checked are the ones drawn.
    const QStringList chartedFields = chart.columns.isEmpty() ? QStringList{chart.field} : chart.columns;
    // addChart uses the columns it finds without testing them, so every charted field has to be
    // matched here. A chart of totals also needs a group, since it draws one value per group.
    for (const QString& field : chartedFields)
        if (chartColumn(field) == m_columns.cend() || (m_groups.isEmpty() && !perLine))
            throw ReportError(QStringLiteral("The chart of the report \"%1\" needs a %2column of %3%4.")
                                  .arg(m_request.title, perLine ? QString() : QStringLiteral("total "), field,
                                       perLine ? QString() : QStringLiteral(" and a group")));
    if (!chart.series.isEmpty() && !perLine)
        throw ReportError(QStringLiteral("The chart of the report \"%1\" draws further series, which only a chart "
                                         "of each line can.")
                              .arg(m_request.title));
    for (const QString& field : chart.series)
        if (chartColumn(field) == m_columns.cend())
            throw ReportError(QStringLiteral("The chart of the report \"%1\" needs a column of %2.")
                                  .arg(m_request.title, field));
    if (chart.divisor < 1)
        throw ReportError(QStringLiteral("The chart of the report \"%1\" divides its values by %2.")
                              .arg(m_request.title, QString::number(chart.divisor)));
    // Such a chart goes into the footer at level groupCount() - 2, which exists only from two
    // groups on.
    if (chart.withinGroup && m_groups.size() < 2)
        throw ReportError(QStringLiteral("The chart of the report \"%1\" charts the totals of a group within "
                                         "another, and the report has one group.")
                              .arg(m_request.title));
}

/// The chart: under the grand totals, or in the footer of the group whose
/// totals or lines it draws.
void LayoutBuilder::addChart()
{
    const LayoutChart& request = *m_request.chart;
    const bool perLine = !request.label.isEmpty();
    const bool sideBySide = !request.columns.isEmpty();
    const QStringList chartedFields = sideBySide ? request.columns : QStringList{request.field};
    const auto charted = chartColumn(chartedFields.first());
    // Without a size in the request the chart is 7200 by 3600 twips, or 5 by 2.5 inches. The width
    // is cut to the page, the height is not.
    const qint32 chartWidth = std::min(m_width, request.width > 0 ? request.width : 7200);
    const qint32 chartHeight = request.height > 0 ? request.height : 3600;
    ReportControl chart;
    // Drawn in a group's footer, under its totals.
    const auto inFooter = [&](int level, const QString& data, const QString& description) {
        // Leaves the section and its height for addSections. With footers that show totals and a
        // chart of 3600, the section is 420 + 3600 + 200 = 4220 high and the chart runs from 520
        // to 4120, with 100 free below it.
        m_chartFooter = footerOf(level);
        m_chartFooterHeight = (m_footers ? 420 : 120) + chartHeight + 200;
        return control(Kind::Chart, m_chartFooter,
                       QRect((m_width - chartWidth) / 2, m_chartFooterHeight - chartHeight - 100, chartWidth, chartHeight),
                       data, description);
    };
    // Worked out before the branches raise m_footerHeight. Below grand totals of 400, a chart of
    // 3600 starts at 500 and ends at 4100, and the footer grows to 4200.
    const QRect underTotals((m_width - chartWidth) / 2, m_footerHeight + 100, chartWidth, chartHeight);
    if (perLine && m_groups.isEmpty()) {
        // A report without groups charts all its lines under the grand totals.
        const Field label = fieldOf(request.label);
        chart = control(Kind::Chart, reportFooter(), underTotals, charted->field.reference,
                        QStringLiteral("Graph of ") + charted->field.description);
        chart.ChartGroup = label.reference;
        // CompanionSection points to the section that holds the charted values: the detail for a
        // chart of each line, and a group footer for a chart of totals.
        chart.CompanionSection = detail();
        m_footerHeight += chartHeight + 200;
    } else if (sideBySide) {
        // Several totals of the innermost group are drawn together, so Data holds one SUM per
        // column, separated by semicolons. This branch comes before the per-line one and wins when
        // the request has both columns and a label.
        QStringList sums;
        for (const QString& field : chartedFields)
            sums << QStringLiteral("SUM({%1},{%2})").arg(chartColumn(field)->field.reference, m_groups.back().reference);
        chart = inFooter(groupCount() - 1, sums.join(u';'),
                         QStringLiteral("Graph of Sum of %1 to %2 By %3")
                             .arg(charted->field.description, chartColumn(chartedFields.last())->field.description,
                                  m_groups.back().description));
        chart.CompanionSection = m_chartFooter;
    } else if (request.withinGroup && !perLine) {
        // The chart stands in the footer one level further out and draws the totals of the
        // innermost group, so each outer group gets a chart of its own inner groups.
        chart = inFooter(groupCount() - 2,
                         QStringLiteral("SUM({%1},{%2})").arg(charted->field.reference, m_groups.back().reference),
                         QStringLiteral("Graph of Sum of %1 By %2")
                             .arg(charted->field.description, m_groups.back().description));
        chart.CompanionSection = footerOf(groupCount() - 1);
    } else if (perLine) {
        const Field label = fieldOf(request.label);
        chart = inFooter(groupCount() - 1, charted->field.reference, QStringLiteral("Graph of ") + charted->field.description);
        chart.ChartGroup = label.reference;
        chart.CompanionSection = detail();
    } else {
        // The remaining case charts the totals of the outermost group for the whole report, hence
        // level 0 both in the sum and in CompanionSection.
        chart = control(Kind::Chart, reportFooter(), underTotals,
                        QStringLiteral("SUM({%1},{%2})").arg(charted->field.reference, m_groups[0].reference),
                        QStringLiteral("Graph of Sum of %1 By %2").arg(charted->field.description, m_groups[0].description));
        chart.CompanionSection = footerOf(0);
        m_footerHeight += chartHeight + 200;
    }
    // checkChart lets further series through only for a chart of each line. The charted column is
    // the first series, and its description serves as the series label.
    if (!request.series.isEmpty()) {
        chart.SeriesLabel = charted->field.description;
        QStringList names = {charted->field.description};
        for (const QString& field : request.series) {
            const Field& further = chartColumn(field)->field;
            chart.ChartSeries.append({further.reference, further.description});
            names << further.description;
        }
        // Replaces the description set by the branch above, so that it names every series, as in
        // "Graph of A and B".
        chart.DataDesc = QStringLiteral("Graph of ") + names.join(QStringLiteral(" and "));
        chart.ShowLegend = true;
    }
    // Set after the branches because each of them assigns a new control to `chart`, which would
    // discard anything set earlier.
    chart.ChartDivisor = request.divisor;
    chart.ChartType = request.kind;
    chart.ShowDescriptions = true;
    chart.HGrid = true;
    m_out << chart;
}

/// Page footer: "Page n of m" in the middle, the numbers in boxes that hold
/// four digits.
void LayoutBuilder::addPageFooter()
{
    const int section = pageFooter();
    // 1580 is the width of the whole line: boxes of 450, 400, 250 and 360 with three gaps of 40.
    // Changing a box means changing this sum and the offsets after it, or the line is no longer
    // centred.
    const qint32 pageStart = (m_width - 1580) / 2;
    m_out << text(Kind::Label, section, QRect(pageStart, 100, 450, LineHeight), QStringLiteral("Page"), {}, 1);
    m_out << text(Kind::ReportField, section, QRect(pageStart + 490, 100, 400, LineHeight), QStringLiteral("PageNumber"),
                  QStringLiteral("Page Number"), 2);
    m_out << text(Kind::Label, section, QRect(pageStart + 930, 100, 250, LineHeight), QStringLiteral("of"), {}, 2);
    m_out << text(Kind::ReportField, section, QRect(pageStart + 1220, 100, 360, LineHeight), QStringLiteral("PageCount"),
                  QStringLiteral("Page Count"), 0);
}

/// The sections, each as high as its controls need, stacked as the designer
/// shows them with a drag bar between two.
void LayoutBuilder::addSections()
{
    // The heights must be listed in the order of the section numbers, since the position in this
    // list becomes the number that the controls already carry.
    QList<qint32> heights = {m_headerHeight, 640};
    for (int level = 0; level < groupCount(); ++level)
        heights << 360;
    heights << m_line + 20;
    // The chart's footer is tested first because its height already includes the totals line.
    // Other footers get 420 with totals and 120 without.
    for (int level = groupCount() - 1; level >= 0; --level)
        heights << (footerOf(level) == m_chartFooter ? m_chartFooterHeight : (totalsAt(level) ? 420 : 120));
    // A report footer without totals or chart has height 0 so far and is kept at 10 twips.
    heights << std::max(m_footerHeight, qint32(10)) << 400;
    qint32 top = 0;
    for (int i = 0; i < heights.size(); ++i) {
        // Group names count from 1 at the outermost group for headers and footers alike. With two
        // groups, section 5 is GroupFooter2 and section 6 is GroupFooter1, matching headers 3 and
        // 2.
        QString name;
        if (i == 0) name = QStringLiteral("ReportHeader");
        else if (i == 1) name = QStringLiteral("PageHeader");
        else if (i < detail()) name = QStringLiteral("GroupHeader%1").arg(i - 1);
        else if (i == detail()) name = QStringLiteral("Detail");
        else if (i < reportFooter()) name = QStringLiteral("GroupFooter%1").arg(reportFooter() - i);
        else if (i == reportFooter()) name = QStringLiteral("ReportFooter");
        else name = QStringLiteral("PageFooter");
        const bool groupHeader = i >= 2 && i < detail();
        m_definition.sections << section(name, i, heights[i], groupHeader ? m_groups[i - 2].reference : QString(),
                                         groupHeader ? m_groups[i - 2].description : QString());
        // Top is the place in the designer's stack: after a report header of 840 the page header
        // starts at 870, and the next section at 870 + 640 + 30 = 1540.
        m_definition.sections.back().Top = top;
        top += heights[i] + DragBar;
    }
}

} // namespace

// The checks come first because the builder's constructor already computes with the text size. The
// result holds no reference to the request or the maps' lifetime through the builder, which ends
// with this call.
ReportDefinition GenerateReportLayout(const LayoutRequest& request, const ReportFieldMaps& maps)
{
    checkRequest(request);
    return LayoutBuilder(request, maps).build();
}

} // namespace tavrell::reports
