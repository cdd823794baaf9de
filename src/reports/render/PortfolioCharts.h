#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class FieldCollection;
class ReportFieldSource;

/// The titles, type and number of series of a portfolio report's default chart.
struct PortfolioChartSetup {
    QString leftTitle;
    QString topTitle;
    QString bottomTitle;
    ReportChartKind type = ReportChartKind::Columns;
    int seriesCount = 1;
    /// The value axis starts at 100 (the percentage kinds).
    bool percentAxis = false;
};

/// The default chart of a portfolio report kind; nullopt for kinds without
/// one (they draw an empty chart with the titles it already had).
std::optional<PortfolioChartSetup> SetupPortfolioChart(ReportKind kind);

/// What the default chart of a portfolio report reads: the report's summary
/// descriptors (with their stored group amounts and grand totals), its rows,
/// and the field texts of the report tables.
struct PortfolioChartInput {
    const FieldCollection* summaries = nullptr;  ///< may be null: no summaries
    catalog::RptContainer* data = nullptr;       ///< may be null: no rows
    const ReportFieldSource* fields = nullptr;   ///< code texts and field descriptions
};

/// One series of a default chart. The chart passes the same value and label
/// lists for every series of one drawing: a series fills or overwrites the
/// entries the series before left (a target series keeps the percentage of
/// a label no row names).
struct PortfolioValues {
    QList<double> values;
    QStringList labels;        ///< drawn from series 0 only
    int divisor = 1;           ///< 1000 for charts in thousands
    QString seriesLabel;       ///< the series' name in the legend
    /// Set when the values change the chart: an Open Positions report with
    /// annual income becomes a current-yield column chart.
    std::optional<PortfolioChartSetup> retitle;
    /// A failure while reading (a column the rows lack, a value that is no
    /// number): the points known by then stay and the chart is drawn with them.
    QString error;
};

/// Fills `out` for series `series` (from 0) of the default chart of `kind`
/// and returns the number of points. A summary the kind needs that the
/// report lacks ends the reading quietly with the points known by then; any
/// other failure does the same and leaves its text in `out.error`. Kinds
/// without a default chart: 0, nothing filled. Never throws.
int GetPortfolioValues(const PortfolioChartInput& input, ReportKind kind, int series, PortfolioValues& out);

} // namespace tavrell::reports
