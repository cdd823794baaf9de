#pragma once

#include "reports/model/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::reports {

class ReportFieldMaps;

/// One column of a generated list report.
struct LayoutColumn {
    QString field;        ///< "alias.field" of one of the report type's maps
    qint32 width = 0;     ///< twips; 0 by the field's type, widened to fill the line
    bool total = false;   ///< summed in every group footer and at the end
    bool groupsOnly = false; ///< with `total`: summed per group, not at the end (quantities of unlike things)
    bool percent = false; ///< followed by a column of each line's share of the total
    QString heading;      ///< empty: the field's description
    /// With `percent`: each line's share of this field's value in a group's
    /// header (which must show it) rather than of the grand total; the
    /// share's column is headed `percentHeading`. The totals of the groups
    /// inside that group show their share of it too (each asset class's
    /// share of its account).
    QString percentOf;
    QString percentHeading; ///< empty: "Percent"
    /// With `percent`: each line's share of its innermost group's total
    /// (an account's share of its contact's accounts) rather than of the
    /// grand total; the group footers then show no share.
    bool percentOfGroup = false;
    /// The lines with a value in this column counted in every group footer
    /// and at the end (projects per client), under the column itself.
    bool count = false;
};

/// A chart of the report. Without a label: the grand totals of a total
/// column by the outermost group, in the report footer, or with
/// `withinGroup` the totals of the innermost group in the footer of the
/// group around it. With a label field: each line's value of a column
/// labelled by that field, drawn per group of the innermost group field in
/// its footer, or, in a report without groups, every line's under the grand
/// totals. With `columns`: the totals of those columns in the innermost
/// group's footer, one point each, labelled by their fields' descriptions.
struct LayoutChart {
    ReportChartKind kind = ReportChartKind::Columns;
    QString field;        ///< a column's field (a total column's without a label)
    QString label;        ///< "alias.field" labelling each line's point; empty: the totals by group
    qint32 width = 0;     ///< twips; 0: the printable width, at most 7,200
    qint32 height = 0;    ///< twips; 0: 3,600
    bool withinGroup = false; ///< without a label: per group around the innermost (each account's classes)
    QStringList columns;  ///< total columns charted side by side (the months of a year); `field` unused
    /// Columns' fields drawn as further series beside `field`, each named by
    /// its description (with `label` only: one point a line in each series).
    QStringList series;
    qint32 divisor = 1;   ///< the values are drawn divided by it (1000: in thousands)
};

/// Which way a generated report lies on the paper.
enum class LayoutOrientation { Fitted, Portrait, Landscape };

/// The short description of a list report the generator makes a whole
/// definition of.
struct LayoutRequest {
    ReportGroupKind group = ReportGroupKind::Internal;
    ReportKind type{};
    QString title;
    QString description;
    QStringList groupFields;     ///< outermost first, at most three
    /// What each group's header shows, by level: fields left to right; none
    /// (or a level beyond the list) shows the group field itself.
    QList<QStringList> groupShows;
    QStringList sortFields;      ///< ascending, after the groups, at most three
    /// The caption of each group's totals, by level; none (or a level beyond
    /// the list) reads "Total", or "Total" and the group field's description
    /// when there are several groups.
    QStringList totalCaptions;
    /// Totals in the innermost group's footer alone: the lines of the
    /// groups around it, and of the report as a whole, are parts of one
    /// another (an account's whole and its asset classes), which no total
    /// may add up.
    bool innermostTotalsOnly = false;
    QList<LayoutColumn> columns;
    std::optional<LayoutChart> chart;
    LayoutOrientation orientation = LayoutOrientation::Fitted;
    bool showPeriod = true;      ///< the reporting period under the title
    /// Points of the column headings and the detail line; larger type
    /// makes taller lines (a schedule read on paper beside a desk), smaller
    /// type sets the totals too (columns that fill the page).
    double textSize = 9;
    bool isDefault = false;
    /// How a portfolio report shows its positions.
    PortfolioDisplayKind display = PortfolioDisplayKind::AggregatesByProduct;
};

/// The paper a generated report fits: the printable part of the smaller of
/// A4 and US Letter with half-inch margins, so it prints whole on both.
namespace GeneratedPage {
inline constexpr double Margin = 0.5;                 ///< inches, every side
inline constexpr qint32 PortraitWidth = 11906 - 1440;  ///< A4 is the narrower
inline constexpr qint32 LandscapeWidth = 15840 - 1440; ///< Letter is the shorter
} // namespace GeneratedPage

/// Makes the definition of a list report: the company name, the title and
/// (unless left out) the reporting period at the top; the date and the
/// column headings on every page; a header and a footer with the subtotals
/// per group field; the detail line; the grand totals; "Page n of m" at the
/// foot of every page; the chart under the grand totals.
///
/// Column widths come from the field types (amounts and numbers right-
/// aligned) and are widened to fill the printable width of the smaller of A4
/// and Letter; a report too wide for it lies landscape (unless it must be
/// portrait). Throws ReportError naming the column for a column that does
/// not fit across the page, and naming the field for a field that none of
/// the type's maps has, a chart of the totals of a column without a total or
/// of a report without groups, a share of the group's total without a group,
/// more than three groups or sort fields.
ReportDefinition GenerateReportLayout(const LayoutRequest& request, const ReportFieldMaps& maps);

} // namespace tavrell::reports
