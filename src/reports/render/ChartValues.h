#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class FieldCollection;
class ReportChartData;
class ReportFieldSource;

/// One series as drawn: its name in the series legend and one value per point.
struct ChartSeriesValues {
    QString label;
    QList<double> values;
};

/// What a chart draws: the point labels (shared by every series), the series,
/// and the upper end of the value axis (nullopt: the axis follows the values).
struct ChartValues {
    QStringList labels;
    std::vector<ChartSeriesValues> series;
    std::optional<double> axisMax;

    int pointCount() const { return series.empty() ? 0 : int(series.front().values.size()); }
};

/// One item of a report's rows: a run of consecutive container rows of the
/// same account, billing account or product. Rows are 0-based, inclusive.
struct ChartItemRange {
    int firstRow = 0;
    int lastRow = -1;
    QVariant key;  ///< the item's id; Null for a kind without a key column
    QString name;  ///< what the item is called in the list the user picks from
};

/// Names the items whose key columns hold `keys` (account numbers, product
/// symbols), one name per key in their order, all in one call.
/// `chartItemNames` reads them from the office.
using ChartItemNamer = std::function<QStringList(ReportItemKind kind, const QVariantList& keys)>;

/// The column that tells items of `kind` apart: "accounts.id", "billing.id",
/// "products.id"; "" for kinds without one (their rows form one item).
QString chartItemKeyColumn(ReportItemKind kind);

/// Splits the container's rows into items, in row order. Items are told
/// apart by their key column, so two neighbouring accounts that share a
/// number stay two items; the name only labels the item in the list. Leaves
/// the container on its first row. At least one item, for no rows too (then
/// empty, lastRow -1). The namer is asked once for all items; without one
/// (or for a key it leaves unnamed) the name is the key as text. Throws CatalogError when the key column is not
/// in the container.
std::vector<ChartItemRange> GetItemRanges(catalog::RptContainer& data, ReportItemKind kind,
                                          const ChartItemNamer& namer);

/// The points of one item, a row each: the row's `dataField` value and its
/// `labelField` text (a code of a code table or value list as its display
/// text; without `fields` the value as it stands). Leaves the container after the item's last row. Throws
/// CatalogError for a column the container does not have and ReportError
/// for a value that is no number.
ChartValues rowChartValues(catalog::RptContainer& data, const ChartItemRange& item, const QString& dataField,
                           const QString& labelField, const ReportFieldSource* fields);

/// The points of a summary expression: for a group, the stored amounts and
/// group labels of the last summary of that field and group (a PERCENT
/// expression draws the amounts of its SUM); for a grand total one point
/// "Grand Total". No matching summary: no series.
ChartValues summaryChartValues(const FieldCollection* summaries, const QString& dataField);

/// What a chart placed on a report draws when its section prints: with
/// `point` -1 every point, after which the list is emptied; with `point` 0
/// or more the point at that index alone (the last one when beyond the
/// list), the list kept. nullopt when the chart has no points. The value
/// axis ends at the largest value the chart has received.
std::optional<ChartValues> reportChartValues(ReportChartData& chart, int point);

/// The colour of series or slice `index` (RGB, red in the low byte): a fixed
/// palette, the same on every drawing; index 0 is `primary`. No colour of
/// the palette is white or near it, so nothing is drawn white on white.
qint32 chartPaletteColor(int index, qint32 primary);

/// The primary colour of a new chart: pure green.
inline constexpr qint32 DefaultPrimaryColor = 0x00FF00;

} // namespace tavrell::reports
