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
constexpr double BodySize = 9;
constexpr qint32 LineHeight = 240;    ///< a line of 9-point text
constexpr qint32 ColumnGap = 120;     ///< between two columns
constexpr qint32 HeadingCharWidth = 105;  ///< a generous 9-point bold character
constexpr qint32 PercentWidth = 900;
constexpr qint32 DragBar = 30;        ///< between two bands of the designer's stack
constexpr qint32 White = 0xFFFFFF;

/// A column's natural width by the type of its field.
qint32 widthByType(int type, bool memo)
{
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
        return IsNumericFieldType(type) ? 1400 : 1800;
    }
}

/// Text-like columns take the room left on the line.
bool stretches(int type)
{
    return type == FieldType::Text || type == FieldType::ContactName || type == FieldType::AddressLine
        || type == FieldType::CityStateZip || type == FieldType::EmployeeName || type == FieldType::ChargeDescription;
}

struct Field {
    QString reference;    ///< "alias.field"
    QString description;
    int type = 0;
    bool memo = false;
};

struct Column {
    LayoutColumn request;
    Field field;
    QString heading;
    qint32 left = 0;
    qint32 width = 0;
    qint32 percentLeft = 0;
    bool numeric = false;
};

Field lookUp(const QString& reference, const LayoutRequest& request, const ReportFieldMaps& maps)
{
    const int dot = reference.indexOf(u'.');
    const QString alias = dot < 0 ? QString() : reference.left(dot);
    const QString name = dot < 0 ? QString() : reference.mid(dot + 1);
    const QStringList offered = ReportTypeMapKeys(request.type);
    const bool ofType = std::any_of(offered.cbegin(), offered.cend(),
                                    [&](const QString& key) { return key.compare(alias, Qt::CaseInsensitive) == 0; });
    catalog::FieldMap* map = ofType ? maps.map(alias) : nullptr;
    const std::shared_ptr<catalog::DataField> field = map && !name.isEmpty() ? map->GetField(name) : nullptr;
    if (!field)
        throw ReportError(QStringLiteral("The report \"%1\" names the field %2, which no table of its type offers.")
                              .arg(request.title, reference));
    return {map->TableAlias() + u'.' + field->FieldName, field->FieldDesc, field->DataType(), field->IsMemo};
}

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
    if (kind != Kind::Line && kind != Kind::Chart) {
        c.FontName = FontFace;
        c.FontSize = BodySize;
    }
    c.Data = data;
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

QString inches(qint32 twips)
{
    return QString::number(twips / 1440.0, 'f', 2);
}

} // namespace

ReportDefinition GenerateReportLayout(const LayoutRequest& request, const ReportFieldMaps& maps)
{
    if (request.groupFields.size() > 3)
        throw ReportError(QStringLiteral("The report \"%1\" groups by more than three fields.").arg(request.title));
    if (request.sortFields.size() > 3)
        throw ReportError(QStringLiteral("The report \"%1\" sorts by more than three fields.").arg(request.title));
    if (request.columns.isEmpty())
        throw ReportError(QStringLiteral("The report \"%1\" has no columns.").arg(request.title));

    if (request.textSize < 6 || request.textSize > 14)
        throw ReportError(QStringLiteral("The report \"%1\" asks for %2-point text; a list report prints 6 to 14 points.")
                              .arg(request.title)
                              .arg(request.textSize));
    // The detail line and the headings grow with their type, to whole tens of twips.
    const double scale = request.textSize / BodySize;
    const qint32 line = scale <= 1 ? LineHeight : qint32(std::lround(LineHeight * scale / 10.0)) * 10;
    const qint32 headingCharWidth = scale <= 1 ? HeadingCharWidth : qint32(std::lround(HeadingCharWidth * scale));

    // Columns at their natural widths, then the orientation that holds them.
    QList<Column> columns;
    qint32 needed = 0;
    for (const LayoutColumn& requested : request.columns) {
        Column c;
        c.request = requested;
        c.field = lookUp(requested.field, request, maps);
        c.heading = requested.heading.isEmpty() ? c.field.description : requested.heading;
        c.numeric = IsNumericFieldType(c.field.type);
        c.width = requested.width > 0
                      ? requested.width
                      : std::max(widthByType(c.field.type, c.field.memo), qint32(c.heading.size()) * headingCharWidth);
        if ((requested.total || requested.percent) && !c.numeric)
            throw ReportError(QStringLiteral("The report \"%1\" totals the column \"%2\", which holds no amounts.")
                                  .arg(request.title, c.heading));
        if (requested.percentOfGroup && (!requested.percent || !requested.percentOf.isEmpty() || request.groupFields.isEmpty()))
            throw ReportError(QStringLiteral("The report \"%1\" takes the share of \"%2\" in its group, which needs a "
                                             "percent column and a group.")
                                  .arg(request.title, c.heading));
        needed += (columns.isEmpty() ? 0 : ColumnGap) + c.width + (requested.percent ? ColumnGap + PercentWidth : 0);
        columns << c;
    }
    const bool landscape = request.orientation == LayoutOrientation::Landscape
                           || (request.orientation == LayoutOrientation::Fitted && needed > GeneratedPage::PortraitWidth);
    const qint32 width = landscape ? GeneratedPage::LandscapeWidth : GeneratedPage::PortraitWidth;
    if (needed > width) {
        qint32 right = 0;
        for (const Column& c : columns) {
            right += (right == 0 ? 0 : ColumnGap) + c.width + (c.request.percent ? ColumnGap + PercentWidth : 0);
            if (right > width)
                throw ReportError(QStringLiteral("The column \"%1\" of the report \"%2\" does not fit across the page: "
                                                 "the columns up to it need %3 inches, and a %4 page prints %5 inches.")
                                      .arg(c.heading, request.title, inches(right),
                                           landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                                           inches(width)));
        }
    }
    // The room left goes to the text columns whose width was not given.
    qint32 stretchable = 0;
    for (const Column& c : columns)
        if (c.request.width == 0 && stretches(c.field.type))
            stretchable += c.width;
    if (stretchable > 0) {
        const qint32 room = width - needed;
        qint32 given = 0;
        int last = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].request.width == 0 && stretches(columns[i].field.type)) {
                const qint32 extra = qint32(qint64(room) * columns[i].width / stretchable);
                columns[i].width += extra;
                given += extra;
                last = i;
            }
        columns[last].width += room - given;
    }
    qint32 x = 0;
    for (Column& c : columns) {
        c.left = x;
        x += c.width + ColumnGap;
        if (c.request.percent) {
            c.percentLeft = x;
            x += PercentWidth + ColumnGap;
        }
    }

    QList<Field> groups;
    for (const QString& g : request.groupFields)
        groups << lookUp(g, request, maps);
    // A share of a field of the innermost group's header: the header shows it
    // under a description of its own, which the share's operand names.
    const auto sharesOf = [&](const Field& f) {
        return std::any_of(columns.cbegin(), columns.cend(), [&](const Column& c) {
            return c.request.percent && c.request.percentOf.compare(f.reference, Qt::CaseInsensitive) == 0;
        });
    };
    const auto shareBase = [](const Field& f, const Field& group) {
        return f.description + QStringLiteral(" of ") + group.description;
    };
    // The group whose header shows a share's base: the innermost that does.
    QList<int> shareLevels;
    for (const Column& c : columns) {
        shareLevels << -1;
        if (!c.request.percent || c.request.percentOf.isEmpty())
            continue;
        const Field base = lookUp(c.request.percentOf, request, maps);
        for (int level = int(groups.size()) - 1; level >= 0 && shareLevels.back() < 0; --level) {
            const QStringList shown = request.groupShows.value(level);
            if (std::any_of(shown.cbegin(), shown.cend(),
                            [&](const QString& f) { return f.compare(base.reference, Qt::CaseInsensitive) == 0; }))
                shareLevels.back() = level;
        }
        if (shareLevels.back() < 0)
            throw ReportError(QStringLiteral("The report \"%1\" takes the share of \"%2\" of %3, which the header of "
                                             "none of its groups shows.")
                                  .arg(request.title, c.heading, base.description));
    }

    ReportDefinition d;
    d.Name = request.title;
    d.Description = request.description;
    d.RptGroup = request.group;
    d.RptType = request.type;
    d.TopMargin = d.BottomMargin = d.LeftMargin = d.RightMargin = GeneratedPage::Margin;
    d.PageOrientation = landscape ? 2 : 1;
    d.isDefault = request.isDefault;
    d.PortfolioParams = request.display;
    for (const QString& s : request.sortFields) {
        const Field f = lookUp(s, request, maps);
        d.sortLevels.append({.SortField = f.reference, .SortType = f.type, .SortDirection = true});
    }

    // Sections in the designer's order: headers outer to inner, footers inner to outer.
    const int groupCount = int(groups.size());
    const int detail = 2 + groupCount;
    const int reportFooter = detail + groupCount + 1;
    const int pageFooter = reportFooter + 1;
    const auto footerOf = [&](int level) { return detail + groupCount - level; };  // level 0 outermost
    const bool anyTotal = std::any_of(columns.cbegin(), columns.cend(),
                                      [](const Column& c) { return c.request.total || c.request.count; });
    const bool anyPercent = std::any_of(columns.cbegin(), columns.cend(), [](const Column& c) { return c.request.percent; });

    QList<ReportControl>& out = d.controls;
    // Report header: company, title, period.
    const int align = 2;
    out << text(Kind::ReportField, 0, QRect(0, 0, width, 280), QStringLiteral("CompanyName"), QStringLiteral("Company Name"),
                align, true, 11);
    out << text(Kind::ReportField, 0, QRect(0, 320, width, 400), QStringLiteral("ReportTitle"), QStringLiteral("Report Title"),
                align, true, 14);
    qint32 headerHeight = 840;
    if (request.showPeriod) {
        out << text(Kind::ReportField, 0, QRect(0, 760, width, LineHeight), QStringLiteral("ReportingDate"),
                    QStringLiteral("Reporting Period"), align);
        headerHeight = 1100;
    }
    // Page header: the date, the headings, a rule.
    out << text(Kind::ReportField, 1, QRect(width - 2000, 0, 2000, LineHeight), QStringLiteral("PrintDate"),
                QStringLiteral("Date"), 1);
    for (const Column& c : columns) {
        out << text(Kind::Label, 1, QRect(c.left, 300, c.width, line), c.heading, {}, c.numeric ? 1 : 0, true,
                    request.textSize);
        if (c.request.percent)
            out << text(Kind::Label, 1, QRect(c.percentLeft, 300, PercentWidth, line),
                        c.request.percentHeading.isEmpty() ? QStringLiteral("Percent") : c.request.percentHeading, {}, 1,
                        true, request.textSize);
    }
    out << control(Kind::Line, 1, QRect(0, 580, width, 0));
    // Group headers.
    for (int level = 0; level < groupCount; ++level) {
        const QStringList shows = request.groupShows.value(level);
        if (shows.isEmpty()) {
            out << text(Kind::DataField, 2 + level, QRect(0, 60, std::min(width, 6000), 260), groups[level].reference,
                        groups[level].description, 0, true, 10);
            continue;
        }
        qint32 left = 0;
        for (const QString& shown : shows) {
            Field f = lookUp(shown, request, maps);
            if (sharesOf(f))
                f.description = shareBase(f, groups[level]);
            const qint32 w = widthByType(f.type, false) + (stretches(f.type) ? 1800 : 0);
            if (left + w > width)
                throw ReportError(QStringLiteral("The header of the report \"%1\" cannot show %2 beside the fields before it.")
                                      .arg(request.title, f.description));
            out << text(Kind::DataField, 2 + level, QRect(left, 60, w, 260), f.reference, f.description,
                        IsNumericFieldType(f.type) ? 1 : 0, true, 10);
            left += w + ColumnGap;
        }
    }
    // The detail line.
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        out << text(Kind::DataField, detail, QRect(c.left, 10, c.width, line), c.field.reference,
                    c.field.description, c.numeric ? 1 : 0, false, request.textSize);
        if (c.request.percent && !c.request.percentOf.isEmpty()) {
            const Field base = lookUp(c.request.percentOf, request, maps);
            out << text(Kind::MathResult, detail, QRect(c.percentLeft, 10, PercentWidth, line),
                        QStringLiteral("(%1) / (%2) * 100").arg(c.field.description, shareBase(base, groups[shareLevels[i]])),
                        {}, 1, false, request.textSize);
        } else if (c.request.percent && c.request.percentOfGroup) {
            out << text(Kind::Summary, detail, QRect(c.percentLeft, 10, PercentWidth, line),
                        QStringLiteral("SHARE({%1},{%2})").arg(c.field.reference, groups.back().reference),
                        QStringLiteral("Percent of %1 Within %2").arg(c.field.description, groups.back().description), 1,
                        false, request.textSize);
        } else if (c.request.percent) {
            out << text(Kind::Summary, detail, QRect(c.percentLeft, 10, PercentWidth, line),
                        QStringLiteral("PERCENT({%1})").arg(c.field.reference),
                        QStringLiteral("Percent of ") + c.field.description, 1, false, request.textSize);
        }
    }
    // Totals: a caption where the line has room before the first total, a
    // rule over each total, the sums under their columns.
    const qint32 firstTotal = [&] {
        for (const Column& c : columns)
            if (c.request.total || c.request.count || c.request.percent)
                return c.request.total || c.request.count ? c.left : c.percentLeft;
        return width;
    }();
    const auto totals = [&](int sectionIndex, const QString& caption, int level) {
        const Field* group = level >= 0 ? &groups[level] : nullptr;
        if (firstTotal - ColumnGap >= 900)
            out << text(Kind::Label, sectionIndex, QRect(0, 60, firstTotal - ColumnGap, LineHeight), caption, {}, 0, true);
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const QString by = group ? QStringLiteral(",{%1}").arg(group->reference) : QString();
            const QString byText = group ? QStringLiteral(" By ") + group->description : QString();
            if (c.request.total && (group || !c.request.groupsOnly)) {
                out << control(Kind::Line, sectionIndex, QRect(c.left, 20, c.width, 0));
                out << text(Kind::Summary, sectionIndex, QRect(c.left, 60, c.width, LineHeight),
                            QStringLiteral("SUM({%1}%2)").arg(c.field.reference, by),
                            QStringLiteral("Sum of ") + c.field.description + byText, 1, true);
                // A group inside the one whose header shows the base: its total's share of the base.
                if (shareLevels[i] >= 0 && level > shareLevels[i]) {
                    const Field base = lookUp(c.request.percentOf, request, maps);
                    out << text(Kind::MathResult, sectionIndex, QRect(c.percentLeft, 60, PercentWidth, LineHeight),
                                QStringLiteral("(Sum of %1%2) / (%3) * 100")
                                    .arg(c.field.description, byText, shareBase(base, groups[shareLevels[i]])),
                                {}, 1, true);
                }
            }
            if (c.request.count)
                out << text(Kind::Summary, sectionIndex, QRect(c.left, 60, c.width, LineHeight),
                            QStringLiteral("COUNT({%1}%2)").arg(c.field.reference, by),
                            QStringLiteral("Count of ") + c.field.description + byText, c.numeric ? 1 : 0, true);
            if (c.request.percent && c.request.percentOf.isEmpty() && !c.request.percentOfGroup && group)
                out << text(Kind::Summary, sectionIndex, QRect(c.percentLeft, 60, PercentWidth, LineHeight),
                            QStringLiteral("PERCENT({%1}%2)").arg(c.field.reference, by),
                            QStringLiteral("Percent of ") + c.field.description + byText, 1, true);
        }
    };
    const bool footers = anyTotal || anyPercent;
    for (int level = groupCount - 1; level >= 0; --level)
        if (footers)
            totals(footerOf(level),
                   !request.totalCaptions.value(level).isEmpty() ? request.totalCaptions.value(level)
                   : groupCount > 1 ? QStringLiteral("Total ") + groups[level].description
                                    : QStringLiteral("Total"),
                   level);
    qint32 footerHeight = 0;
    if (anyTotal) {
        totals(reportFooter, QStringLiteral("Grand Total"), -1);
        footerHeight = 400;
    }
    qint32 chartFooterHeight = 0;
    int chartFooter = -1;
    if (request.chart) {
        const bool perLine = !request.chart->label.isEmpty();
        const bool sideBySide = !request.chart->columns.isEmpty();
        const auto totalOf = [&](const QString& field) {
            return std::find_if(columns.cbegin(), columns.cend(), [&](const Column& c) {
                return c.request.field.compare(field, Qt::CaseInsensitive) == 0 && (perLine || c.request.total);
            });
        };
        const QStringList chartedFields = sideBySide ? request.chart->columns : QStringList{request.chart->field};
        for (const QString& field : chartedFields)
            if (totalOf(field) == columns.cend() || (groups.isEmpty() && !perLine))
                throw ReportError(QStringLiteral("The chart of the report \"%1\" needs a %2column of %3%4.")
                                      .arg(request.title, perLine ? QString() : QStringLiteral("total "), field,
                                           perLine ? QString() : QStringLiteral(" and a group")));
        if (!request.chart->series.isEmpty() && !perLine)
            throw ReportError(QStringLiteral("The chart of the report \"%1\" draws further series, which only a chart "
                                             "of each line can.")
                                  .arg(request.title));
        for (const QString& field : request.chart->series)
            if (totalOf(field) == columns.cend())
                throw ReportError(QStringLiteral("The chart of the report \"%1\" needs a column of %2.")
                                      .arg(request.title, field));
        if (request.chart->divisor < 1)
            throw ReportError(QStringLiteral("The chart of the report \"%1\" divides its values by %2.")
                                  .arg(request.title).arg(request.chart->divisor));
        if (request.chart->withinGroup && groups.size() < 2)
            throw ReportError(QStringLiteral("The chart of the report \"%1\" charts the totals of a group within "
                                             "another, and the report has one group.")
                                  .arg(request.title));
        const auto charted = totalOf(chartedFields.first());
        const qint32 chartWidth = std::min(width, request.chart->width > 0 ? request.chart->width : 7200);
        const qint32 chartHeight = request.chart->height > 0 ? request.chart->height : 3600;
        ReportControl chart;
        // Drawn in a group's footer, under its totals.
        const auto inFooter = [&](int level, const QString& data, const QString& description) {
            chartFooter = footerOf(level);
            chartFooterHeight = (footers ? 420 : 120) + chartHeight + 200;
            return control(Kind::Chart, chartFooter,
                           QRect((width - chartWidth) / 2, chartFooterHeight - chartHeight - 100, chartWidth, chartHeight),
                           data, description);
        };
        if (perLine && groups.isEmpty()) {
            // A report without groups charts all its lines under the grand totals.
            const Field label = lookUp(request.chart->label, request, maps);
            chart = control(Kind::Chart, reportFooter, QRect((width - chartWidth) / 2, footerHeight + 100, chartWidth, chartHeight),
                            charted->field.reference, QStringLiteral("Graph of ") + charted->field.description);
            chart.ChartGroup = label.reference;
            chart.CompanionSection = detail;
            footerHeight += chartHeight + 200;
        } else if (sideBySide) {
            QStringList sums;
            for (const QString& field : chartedFields)
                sums << QStringLiteral("SUM({%1},{%2})").arg(totalOf(field)->field.reference, groups.back().reference);
            chart = inFooter(groupCount - 1, sums.join(u';'),
                             QStringLiteral("Graph of Sum of %1 to %2 By %3")
                                 .arg(charted->field.description, totalOf(chartedFields.last())->field.description,
                                      groups.back().description));
            chart.CompanionSection = chartFooter;
        } else if (request.chart->withinGroup && !perLine) {
            chart = inFooter(groupCount - 2,
                             QStringLiteral("SUM({%1},{%2})").arg(charted->field.reference, groups.back().reference),
                             QStringLiteral("Graph of Sum of %1 By %2").arg(charted->field.description,
                                                                            groups.back().description));
            chart.CompanionSection = footerOf(groupCount - 1);
        } else if (perLine) {
            const Field label = lookUp(request.chart->label, request, maps);
            chart = inFooter(groupCount - 1, charted->field.reference, QStringLiteral("Graph of ") + charted->field.description);
            chart.ChartGroup = label.reference;
            chart.CompanionSection = detail;
        } else {
            chart = control(Kind::Chart, reportFooter, QRect((width - chartWidth) / 2, footerHeight + 100, chartWidth, chartHeight),
                            QStringLiteral("SUM({%1},{%2})").arg(charted->field.reference, groups[0].reference),
                            QStringLiteral("Graph of Sum of %1 By %2").arg(charted->field.description, groups[0].description));
            chart.CompanionSection = footerOf(0);
            footerHeight += chartHeight + 200;
        }
        if (!request.chart->series.isEmpty()) {
            chart.SeriesLabel = charted->field.description;
            QStringList names = {charted->field.description};
            for (const QString& field : request.chart->series) {
                const Field& further = totalOf(field)->field;
                chart.ChartSeries.append({further.reference, further.description});
                names << further.description;
            }
            chart.DataDesc = QStringLiteral("Graph of ") + names.join(QStringLiteral(" and "));
            chart.ShowLegend = true;
        }
        chart.ChartDivisor = request.chart->divisor;
        chart.ChartType = request.chart->kind;
        chart.ShowDescriptions = true;
        chart.HGrid = true;
        out << chart;
    }
    // Page footer: "Page n of m" in the middle, the numbers in boxes that
    // hold four digits.
    const qint32 pageStart = (width - 1580) / 2;
    out << text(Kind::Label, pageFooter, QRect(pageStart, 100, 450, LineHeight), QStringLiteral("Page"), {}, 1);
    out << text(Kind::ReportField, pageFooter, QRect(pageStart + 490, 100, 400, LineHeight), QStringLiteral("PageNumber"),
                QStringLiteral("Page Number"), 2);
    out << text(Kind::Label, pageFooter, QRect(pageStart + 930, 100, 250, LineHeight), QStringLiteral("of"), {}, 2);
    out << text(Kind::ReportField, pageFooter, QRect(pageStart + 1220, 100, 360, LineHeight), QStringLiteral("PageCount"),
                QStringLiteral("Page Count"), 0);

    QList<qint32> heights = {headerHeight, 640};
    for (int level = 0; level < groupCount; ++level)
        heights << 360;
    heights << line + 20;
    for (int level = groupCount - 1; level >= 0; --level)
        heights << (footerOf(level) == chartFooter ? chartFooterHeight : (footers ? 420 : 120));
    heights << std::max(footerHeight, qint32(10)) << 400;
    qint32 top = 0;
    for (int i = 0; i < heights.size(); ++i) {
        QString name;
        if (i == 0) name = QStringLiteral("ReportHeader");
        else if (i == 1) name = QStringLiteral("PageHeader");
        else if (i < detail) name = QStringLiteral("GroupHeader%1").arg(i - 1);
        else if (i == detail) name = QStringLiteral("Detail");
        else if (i < reportFooter) name = QStringLiteral("GroupFooter%1").arg(reportFooter - i);
        else if (i == reportFooter) name = QStringLiteral("ReportFooter");
        else name = QStringLiteral("PageFooter");
        const bool groupHeader = i >= 2 && i < detail;
        d.sections << section(name, i, heights[i], groupHeader ? groups[i - 2].reference : QString(),
                              groupHeader ? groups[i - 2].description : QString());
        d.sections.back().Top = top;
        top += heights[i] + DragBar;
    }
    return d;
}

} // namespace tavrell::reports
