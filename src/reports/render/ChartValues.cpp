/*
 * Prepares the numbers, labels and axis maximum of a chart from one of three sources: rows of a
 * report's container, a stored summary, or the points a chart gathered during a run. For charts
 * drawn from rows, the container is first cut into one range per item, and each range is then read
 * on its own. Both steps move the container's cursor, so a caller cannot count on its position
 * being kept.
 */
#include "reports/render/ChartValues.h"

#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportText.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ReportField.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportNumber.h"

#include <array>

namespace tavrell::reports {

namespace {

// Invalid and null keys count as the same, so neighbouring rows without a key form one item, while
// a null key never equals a real one.
bool sameItemKey(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a == b;
}

// A cell that yields no number ends the chart with an error naming the column, rather than being
// drawn as zero.
double chartCellValue(const QVariant& cell, const QString& column)
{
    const auto number = ReportNumber::fromCell(cell);
    if (!number)
        throw ReportError(QStringLiteral("The column %1 holds \"%2\", which cannot be charted: not a number.")
                              .arg(column, VariantText(cell)));
    return number->toDouble();
}

// Without a field source, or for a column it does not know, the label is the value's plain text.
// List codes are shown as their text, everything else as the report prints it, zeros included.
QString chartRowLabel(const QVariant& value, const QString& column, const ReportFieldSource* fields)
{
    QString field;
    QString alias;
    SplitTableField(column, field, alias);
    const auto info = fields ? fields->field(alias, field) : std::nullopt;
    if (!info)
        return VariantText(value);
    if (info->type == FieldType::ListCode || info->type == FieldType::FixedListCode)
        return fields->codeText(alias, field, value);
    // As the report shows the value: an account's id is "168", never "168.00".
    return shownFieldText(value, *info, true);
}

} // namespace

QString chartItemKeyColumn(ReportItemKind kind)
{
    switch (kind) {
    case ReportItemKind::InvestmentAccounts:
        return QStringLiteral("accounts.id");
    case ReportItemKind::BillingAccounts:
        return QStringLiteral("billing.id");
    case ReportItemKind::Products:
        return QStringLiteral("products.id");
    default:
        return {};
    }
}

// Compares each row's key with the one before it, so the rows must already be grouped by item: a
// key that returns later opens a second range. Keys 7, 7, 9 give rows 0 to 1 and row 2.
std::vector<ChartItemRange> GetItemRanges(catalog::RptContainer& data, ReportItemKind kind,
                                          const ChartItemNamer& namer)
{
    const QString keyColumn = chartItemKeyColumn(kind);
    const int rows = data.RecordCount();
    std::vector<ChartItemRange> items;
    if (keyColumn.isEmpty() || rows == 0) {
        // With no rows the range runs from 0 to -1, which rowChartValues takes as empty. A kind
        // without a key column gets one range over all rows.
        items.push_back({0, rows - 1, {}, {}});
        data.MoveFirst();
        return items;
    }
    data.MoveFirst();
    QVariant key = data.Cols(keyColumn);
    items.push_back({0, 0, key, {}});
    for (int row = 1; row < rows; ++row) {
        data.MoveNext();
        const QVariant next = data.Cols(keyColumn);
        if (sameItemKey(next, key))
            continue;
        items.back().lastRow = row - 1;
        key = next;
        items.push_back({row, row, key, {}});
    }
    // No change of key follows the last item, so its range is closed here.
    items.back().lastRow = rows - 1;
    data.MoveFirst();
    QVariantList keys;
    for (const ChartItemRange& item : items)
        keys.append(item.key);
    // The namer is called once for all ranges, so that it can read the names together.
    const QStringList names = namer ? namer(kind, keys) : QStringList();
    for (size_t i = 0; i < items.size(); ++i) {
        // A missing or empty name, also when there is no namer, falls back to the key's own text.
        const QString name = names.value(qsizetype(i));
        items[i].name = name.isEmpty() ? VariantText(items[i].key) : name;
    }
    return items;
}

ChartValues rowChartValues(catalog::RptContainer& data, const ChartItemRange& item, const QString& dataField,
                           const QString& labelField, const ReportFieldSource* fields)
{
    ChartValues result;
    ChartSeriesValues series;
    // Starting from zero means that a range of purely negative values reports an axis maximum of
    // 0.
    double max = 0;
    if (item.lastRow >= item.firstRow) {
        data.Move(item.firstRow, 0);
        for (int row = item.firstRow; row <= item.lastRow; ++row) {
            const double value = chartCellValue(data.Cols(dataField), dataField);
            max = std::max(max, value);
            series.values.append(value);
            result.labels.append(chartRowLabel(data.Cols(labelField), labelField, fields));
            data.MoveNext();
        }
    }
    result.series.push_back(std::move(series));
    result.axisMax = max;
    return result;
}

// Returns no series at all when no Sum or Percent summary matches the field and group. An empty
// group gives a single value, the grand total; otherwise the summary fills in its stored values
// and labels.
ChartValues summaryChartValues(const FieldCollection* summaries, const QString& dataField)
{
    ChartValues result;
    QString field;
    QString group;
    ParseSummaryExpr(dataField, field, group);
    if (!summaries)
        return result;
    const ReportField* last = nullptr;
    // The search runs on after a match, so the last matching summary is the one charted.
    for (const auto& d : *summaries)
        if (d->FieldName == field && d->SectionName == group
            && (d->Function == SummaryFunction::Sum || d->Function == SummaryFunction::Percent))
            last = d.get();
    if (!last)
        return result;
    ChartSeriesValues series;
    if (group.isEmpty()) {
        series.values.append(last->GrandTotal.toDouble());
        result.labels.append(QStringLiteral("Grand Total"));
    } else {
        last->GetStoredValues(series.values, result.labels);
    }
    double max = 0;
    for (double v : series.values)
        max = std::max(max, v);
    result.series.push_back(std::move(series));
    result.axisMax = max;
    return result;
}

// A negative `point` draws all the points gathered so far and clears them from the chart; zero or
// more picks a single point and leaves them in place. Without points there is nothing to draw and
// no value is returned.
std::optional<ChartValues> reportChartValues(ReportChartData& chart, int point)
{
    if (chart.points().isEmpty())
        return std::nullopt;
    // A divisor of zero or less counts as 1. With a divisor of 1000, a value of 5000 is drawn as
    // 5.
    const double divisor = chart.Divisor > 0 ? chart.Divisor : 1;
    ChartValues result;
    // The first series, then each further one that is bound (one the report
    // does not show was left out when the chart was bound).
    QList<qsizetype> drawnAs = {0};
    result.series.push_back({chart.SeriesLabel, {}});
    for (const ReportChartData::Series& s : chart.MoreSeries) {
        // The size is read before the series is added, so it is the index the series is about to
        // get. If the first further series is unbound and the second bound, the list becomes 0,
        // -1, 1.
        drawnAs.append(s.ReportControl.isEmpty() ? -1 : qsizetype(result.series.size()));
        if (!s.ReportControl.isEmpty())
            result.series.push_back({s.Label, {}});
    }
    // The labels are the first series'; each further series has one value a
    // point, in the order its points came.
    QList<QList<double>> values(qsizetype(result.series.size()));
    QStringList labels;
    for (const ReportChartData::Point& p : chart.points()) {
        // Points of an unbound series, or with a series number out of range, are skipped.
        const qsizetype at = p.series >= 0 && p.series < drawnAs.size() ? drawnAs[p.series] : -1;
        if (at < 0)
            continue;
        values[at].append(p.value / divisor);
        if (at == 0)
            labels.append(p.label);
    }
    if (point < 0) {
        chart.clearPoints();
        result.labels = labels;
        for (size_t s = 0; s < result.series.size(); ++s)
            result.series[s].values = values[qsizetype(s)];
    } else {
        // A point past the end picks the last one: with three values, point 5 gives index 2. The
        // count must not be zero, hence the checks for empty lists below.
        const auto at = [point](qsizetype count) { return point < count ? qsizetype(point) : count - 1; };
        if (!labels.isEmpty())
            result.labels.append(labels[at(labels.size())]);
        for (size_t s = 0; s < result.series.size(); ++s)
            if (!values[qsizetype(s)].isEmpty())
                result.series[s].values.append(values[qsizetype(s)][at(values[qsizetype(s)].size())]);
    }
    // A further series with fewer points than the first is drawn with 0 for those it lacks.
    const qsizetype points = result.series[0].values.size();
    for (ChartSeriesValues& s : result.series)
        while (s.values.size() < points)
            s.values.append(0);
    // Scaled by the same divisor as the values, so that axis and points agree.
    result.axisMax = chart.MaxValue() / divisor;
    return result;
}

qint32 chartPaletteColor(int index, qint32 primary)
{
    // Strong, distinct colours (red in the low byte); none is white or near it.
    static constexpr std::array<qint32, 12> palette = {
        0x00FF00, 0xC07000, 0x0000C0, 0x00A0E0, 0x800080, 0x808000,
        0x0060FF, 0x404040, 0x8080FF, 0x008000, 0xFF00C0, 0x004080,
    };
    if (index == 0)
        return primary;
    // Indexes above the palette's size start over: 13 gives the same colour as 1, and 12 the first
    // entry, which index 0 leaves to the primary colour.
    return palette[size_t(index) % palette.size()];
}

} // namespace tavrell::reports
