#include "reports/render/ui/TSChart.h"

#include "foundation/AppMsgBox.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/ChartKinds.h"
#include "reports/render/PortfolioCharts.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/frmSelectItem.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QPolarChart>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QStackedBarSeries>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrell::reports {

namespace {

constexpr qint32 lightGrey = 0xC0C0C0;
constexpr qint32 chartWhite = 0xFFFFFF;
constexpr int paletteSize = 12;
constexpr int manyPoints = 12;

QColor chartColor(qint32 rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Qt's category axes keep each category once; points may share a label (or
// have none), so repeated labels are told apart by invisible marks.
QStringList distinctCategories(const QStringList& labels)
{
    QStringList result;
    for (const QString& label : labels) {
        // The axis drops an empty category, which would move every later
        // label onto the point before: an empty label is an invisible one.
        QString shown = label.isEmpty() ? QString(QChar(0x200B)) : label;
        while (result.contains(shown))
            shown += QChar(0x200B);
        result.append(shown);
    }
    return result;
}

const std::array<Qt::BrushStyle, 8> patternChoices = {Qt::SolidPattern, Qt::Dense4Pattern, Qt::HorPattern,
                                                      Qt::VerPattern, Qt::CrossPattern, Qt::BDiagPattern,
                                                      Qt::FDiagPattern, Qt::DiagCrossPattern};

struct ValueRange {
    double low = 0;
    double high = 0;
};

/// The mark of a line chart's only point, in pixels.
constexpr int LonePointMarker = 10;

/// The share of the axis left beyond the longest bar (or the lowest point
/// below 0): a bar that reached the axis's end merged into the plot's frame.
constexpr double headRoom = 0.05;

ValueRange rangeOf(const ChartValues& values, const std::optional<double>& axisMax)
{
    ValueRange data;
    for (const ChartSeriesValues& s : values.series)
        for (double v : s.values) {
            data.low = std::min(data.low, v);
            data.high = std::max(data.high, v);
        }
    ValueRange r = data;
    if (axisMax && *axisMax > r.low)
        r.high = *axisMax;
    if (r.high <= r.low)
        r.high = r.low + 1;
    // The axis runs to the largest value received (a later drawing of the
    // same chart no lower), then on by the room a bar needs to end inside
    // the plot; an axis that already leaves that room stays as it is.
    const double span = r.high - r.low;
    r.high = std::max(r.high, data.high + span * headRoom);
    if (data.low < 0)
        r.low = data.low - span * headRoom;
    return r;
}

/// Whether the labels fit side by side, with a little room each, across
/// most of a chart `width` pixels wide (the rest is the value axis). The
/// axis gives every label the same room, and cuts the longer ones
/// ("Septe...") when only all of them together would fit.
bool labelsFitAcross(const QStringList& labels, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return (widest + metrics.averageCharWidth() * 2) * int(labels.size()) <= width * 4 / 5;
}

/// Month names ("January", as the income projection names its points) by
/// their short names ("Jan"); the labels as they are when one is no month.
QStringList shortMonthNames(const QStringList& labels)
{
    for (const QLocale& locale : {QLocale(), QLocale::c()}) {
        QStringList shortNames;
        for (const QString& label : labels) {
            int month = 1;
            while (month <= 12 && label.compare(locale.monthName(month, QLocale::LongFormat), Qt::CaseInsensitive) != 0)
                ++month;
            if (month > 12)
                break;
            shortNames << locale.monthName(month, QLocale::ShortFormat);
        }
        if (!labels.isEmpty() && shortNames.size() == labels.size())
            return shortNames;
    }
    return labels;
}

/// How the points' labels stand on a chart of `size` pixels: the texts, upright
/// or across, and every how many points one is labelled.
struct LabelLayout {
    QStringList labels;
    bool upright = false;
    int step = 1;
    bool operator==(const LabelLayout&) const = default;
};

LabelLayout labelLayout(const QStringList& labels, bool horizontal, const QSize& size, const QFont& font)
{
    LabelLayout layout{labels};
    const int points = int(labels.size());
    // Upright, whole month names need more height than a chart the width of
    // a page leaves its axis, which cut them to "Jan...": months whose names
    // cannot lie across are named by their short names.
    if (!horizontal && !labelsFitAcross(layout.labels, font, size.width()))
        layout.labels = shortMonthNames(layout.labels);
    // Many points, or labels too long to stand side by side across the
    // chart (the month ends of a year): labels stand upright.
    layout.upright = (points > manyPoints || !labelsFitAcross(layout.labels, font, size.width())) && !horizontal;
    // The axis gives each label the room of its point along it, and cuts a
    // label with less room than a line of text to "...": past that, every
    // n-th point is labelled, each label under its own point with the room
    // of n points (45 billing accounts on a report's chart).
    const QFontMetrics metrics(font);
    const int along = (horizontal ? size.height() : size.width()) * 4 / 5;
    const int needed = metrics.height() + 2 * metrics.averageCharWidth();
    if (points == 0 || along / points >= needed)
        return layout;
    layout.step = 2;
    while (layout.step < points && along / ((points + layout.step - 1) / layout.step + 1) < needed)
        ++layout.step;
    return layout;
}

/// The font of the points' labels, as a new axis has it.
QFont labelFont()
{
    return QBarCategoryAxis().labelsFont();
}

/// The axis of the points' labels laid out as `layout` says.
QAbstractAxis* labelAxis(const LabelLayout& layout)
{
    const int points = int(layout.labels.size());
    if (layout.step == 1) {
        auto* axis = new QBarCategoryAxis;
        axis->append(layout.labels);
        if (layout.upright)
            axis->setLabelsAngle(-90);
        return axis;
    }
    auto* thinned = new QCategoryAxis;
    if (layout.upright)
        thinned->setLabelsAngle(-90);
    thinned->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    thinned->setRange(-0.5, points - 0.5);
    thinned->setStartValue(-0.5);
    for (int p = 0; p < points; p += layout.step)
        thinned->append(layout.labels[p], p);
    return thinned;
}

/// Where a pie of `pie` draws the labels of its slices (Qt's outside
/// labels: at the end of an arm 0.15 of the radius long out of the slice's
/// middle, written rightwards of it on the right half and leftwards on the
/// left, above a line as long as the text), the larger slices first: a
/// slice of nothing, one whose label would cover a larger slice's, and one
/// whose label would stand above the plot (the chart cuts such a text away
/// and leaves its arm without a word) is named by no label of its own (the
/// legend names it, where it is shown).
void placePieLabels(QPieSeries& pie, QSizeF plot)
{
    const double radius = pie.pieSize() * std::min(plot.width(), plot.height()) / 2;
    QList<QPieSlice*> slices = pie.slices();
    std::stable_sort(slices.begin(), slices.end(),
                     [](const QPieSlice* a, const QPieSlice* b) { return a->value() > b->value(); });
    QList<QRectF> taken;
    for (QPieSlice* slice : std::as_const(slices)) {
        if (!slice->isLabelVisible())
            continue;
        if (slice->value() <= 0) {
            slice->setLabelVisible(false);
            continue;
        }
        const QFontMetricsF metrics(slice->labelFont());
        const double angle = (slice->startAngle() + slice->angleSpan() / 2) * M_PI / 180;
        const double reach = radius * (1 + slice->labelArmLengthFactor());
        const QPointF armEnd(reach * std::sin(angle), -reach * std::cos(angle));
        const double width = metrics.horizontalAdvance(slice->label());
        const bool rightHalf = std::fmod(slice->startAngle() + slice->angleSpan() / 2, 360.0) < 180;
        const QRectF text(QPointF(rightHalf ? armEnd.x() : armEnd.x() - width, armEnd.y() - metrics.height()),
                          QSizeF(width, metrics.height()));
        const bool covers = std::any_of(taken.cbegin(), taken.cend(),
                                        [&](const QRectF& other) { return other.intersects(text); });
        if (covers || text.top() < -plot.height() / 2)
            slice->setLabelVisible(false);
        else
            taken << text;
    }
}

double roundStep(double raw)
{
    if (raw <= 0)
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 2.5 ? 2.5 : n <= 5 ? 5 : 10) * magnitude;
}

} // namespace

TSChart::TSChart(QObject* parent) : QObject(parent), m_points(std::make_shared<ReportChartData>())
{
    for (int i = 0; i < paletteSize; ++i)
        m_colors.append(chartPaletteColor(i, DefaultPrimaryColor));
    m_type = chartTypeValue(ReportChartKind::Columns);
}

TSChart::~TSChart() = default;

void TSChart::setChart(ChartControl* control)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    if (m_control)
        m_control->installEventFilter(this);
    NumberSeries = 1;
    m_type |= ChartTypeFlag::SeveralSeries;
    buildBars();
    setToolBar(true);
    redraw();
}

bool TSChart::eventFilter(QObject* watched, QEvent* event)
{
    // A graph is drawn when its tab is made, before the window lays it out:
    // its labels are laid out again for the size it is shown at, once they
    // would stand otherwise there.
    if (watched == m_control && event->type() == QEvent::Resize && !m_axisLabels.isEmpty()) {
        const QFont font = labelFont();
        if (labelLayout(m_axisLabels, m_axisHorizontal, m_axisSize, font)
            != labelLayout(m_axisLabels, m_axisHorizontal, m_control->size(), font))
            redraw();
    }
    return QObject::eventFilter(watched, event);
}

ReportChartKind TSChart::ChartType() const
{
    return chartKindOf(m_type);
}

void TSChart::setChartType(ReportChartKind kind)
{
    m_type = chartTypeValue(kind);
    redraw();
}

bool TSChart::ShowLegend() const
{
    return m_type & ChartTypeFlag::Legend;
}

void TSChart::setShowLegend(bool on)
{
    m_type = on ? m_type | ChartTypeFlag::Legend : m_type & ~ChartTypeFlag::Legend;
    redraw();
}

void TSChart::setVertGrid(bool on)
{
    m_grid = on ? m_grid | 2 : m_grid & ~2;
    redraw();
}

void TSChart::setHorzGrid(bool on)
{
    m_grid = on ? m_grid | 1 : m_grid & ~1;
    redraw();
}

void TSChart::setToolBar(bool on)
{
    m_toolBarShown = on;
    applyBars();
}

void TSChart::setPaletteBar(bool on)
{
    m_paletteBarShown = on;
    applyBars();
}

void TSChart::setPatternBar(bool on)
{
    m_patternBarShown = on;
    applyBars();
}

void TSChart::setChartBackColor(qint32 color)
{
    m_plotBack = color;
    redraw();
}

void TSChart::setPrimaryColor(qint32 color)
{
    m_primary = color;
    if (ChartType() == ReportChartKind::Pie)
        return;
    m_colors[0] = color;
    redraw();
}

qint32 TSChart::seriesColor(int index) const
{
    return index >= 0 && index < m_colors.size() ? m_colors[index] : chartPaletteColor(index, m_primary);
}

void TSChart::setSeriesColor(int index, qint32 color)
{
    if (index < 0)
        return;
    while (m_colors.size() <= index)
        m_colors.append(chartPaletteColor(int(m_colors.size()), m_primary));
    m_colors[index] = color;
    redraw();
}

Qt::BrushStyle TSChart::seriesPattern(int index) const
{
    return index >= 0 && index < m_patterns.size() ? m_patterns[index] : Qt::SolidPattern;
}

void TSChart::setSeriesPattern(int index, Qt::BrushStyle pattern)
{
    if (index < 0)
        return;
    while (m_patterns.size() <= index)
        m_patterns.append(Qt::SolidPattern);
    m_patterns[index] = pattern;
    redraw();
}

// ---- drawing --------------------------------------------------------------

bool TSChart::ShowChart(bool onTheFly, int point)
{
    if (!onTheFly) {
        if (const std::optional<ChartValues> values = reportChartValues(*m_points, point))
            ShowValues(*values, chartWhite);
        return true;
    }
    m_background = lightGrey;
    ChartValues values;
    if (!LabelField.isEmpty() && ReportData) {
        ReportSelection selection;
        GetReportSelectionType(ReportGroup, ReportSubType, selection);
        const std::vector<ChartItemRange> items = GetItemRanges(*ReportData, selection.itemKind, itemNamer);
        size_t chosen = 0;
        if (items.size() > 1) {
            QStringList names;
            for (const ChartItemRange& item : items)
                names.append(item.name);
            const std::optional<int> picked = askForItem(selection.itemKind, names);
            if (!picked)
                return false;
            chosen = size_t(std::clamp(*picked, 0, int(items.size()) - 1));
        }
        values = rowChartValues(*ReportData, items[chosen], DataField, LabelField, FieldSource);
    } else if (!DataField.isEmpty()) {
        values = summaryChartValues(SummaryData, DataField);
    }
    if (!values.axisMax)
        values.axisMax = 0.0;
    // The one series is the charted field: its legend entry says so.
    if (values.series.size() == 1 && values.series.front().label.isEmpty())
        values.series.front().label = LeftTitle;
    m_values = std::move(values);
    applyTitles();
    redraw();
    return true;
}

bool TSChart::ShowPortfolioChart()
{
    const std::optional<PortfolioChartSetup> setup = SetupPortfolioChart(ReportSubType);
    const int seriesCount = setup ? setup->seriesCount : 0;
    if (setup) {
        LeftTitle = setup->leftTitle;
        RightTitle.clear();
        TopTitle = setup->topTitle;
        BottomTitle = setup->bottomTitle;
        m_type = chartTypeValue(setup->type);
    }
    FieldDesc = TopTitle;
    if (seriesCount > 1)
        m_type |= ChartTypeFlag::SeveralSeries;
    m_grid = 3;
    m_type |= ChartTypeFlag::Legend;
    m_threeD = true;
    m_primary = DefaultPrimaryColor;
    if (ChartType() != ReportChartKind::Pie)
        m_colors[0] = DefaultPrimaryColor;
    m_toolBarShown = true;
    m_paletteBarShown = false;
    m_patternBarShown = false;
    applyBars();
    ShowTitles = true;
    m_background = lightGrey;

    const PortfolioChartInput input{.summaries = SummaryData, .data = ReportData, .fields = FieldSource};
    PortfolioValues read;
    const auto readSeries = [&](int series) {
        const int n = GetPortfolioValues(input, ReportSubType, series, read);
        if (read.retitle) {
            LeftTitle = read.retitle->leftTitle;
            RightTitle.clear();
            BottomTitle = read.retitle->bottomTitle;
            TopTitle = read.retitle->topTitle;
            m_type = chartTypeValue(read.retitle->type);
        }
        if (!read.error.isEmpty())
            AppMsgBox(read.error, vbOKOnly);
        return n;
    };
    ChartValues values;
    const int count = seriesCount > 0 ? readSeries(0) : 0;
    if (setup && setup->percentAxis)
        m_portfolioMax = 100;
    for (int s = 0; s < seriesCount; ++s) {
        if (s > 0)
            readSeries(s);
        ChartSeriesValues series;
        series.label = read.seriesLabel;
        for (int p = 0; p < count; ++p) {
            if (s == 0)
                values.labels.append(read.labels.value(p));
            const double value = read.values.value(p) / read.divisor;
            series.values.append(value);
            // Every series raises the axis, so no bar is cut off at the top.
            m_portfolioMax = std::max(m_portfolioMax, value);
        }
        values.series.push_back(std::move(series));
    }
    values.axisMax = m_portfolioMax + 5;
    m_values = std::move(values);
    // Fixed colours: the same on every drawing, none white.
    for (int i = 0; i < m_colors.size(); ++i)
        m_colors[i] = chartPaletteColor(i, DefaultPrimaryColor);
    for (size_t t = 0; t < m_titles.size(); ++t) {
        const QString& text = t == 0 ? LeftTitle : t == 1 ? RightTitle : t == 2 ? TopTitle : BottomTitle;
        if (!text.isEmpty())
            m_titles[t] = text;
    }
    redraw();
    return true;
}

void TSChart::ShowValues(const ChartValues& values, qint32 background)
{
    m_background = background;
    m_values = values;
    applyTitles();
    redraw();
}

void TSChart::applyTitles()
{
    const std::array<const QString*, 4> texts = {&LeftTitle, &RightTitle, &TopTitle, &BottomTitle};
    for (size_t t = 0; t < texts.size(); ++t) {
        if (!ShowTitles)
            m_titles[t].clear();
        else if (!texts[t]->isEmpty())
            m_titles[t] = *texts[t];
    }
}

std::optional<int> TSChart::askForItem(ReportItemKind kind, const QStringList& names)
{
    if (chooseItem)
        return chooseItem(kind, names);
    frmSelectItem dialog(m_control);
    dialog.setRecordType(kind);
    dialog.SetItems(names);
    dialog.exec();
    if (dialog.Cancel())
        return std::nullopt;
    return dialog.SelectItem();
}


void TSChart::redraw()
{
    if (!m_control)
        return;
    const ReportChartKind kind = ChartType();
    const ChartDrawing drawing = chartDrawing(kind);
    m_control->usePolar(drawing == ChartDrawing::Polar);
    QChart* chart = m_control->chart();
    chart->removeAllSeries();
    m_axisLabels.clear();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setBackgroundBrush(chartColor(m_background));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(chartColor(m_plotBack));
    chart->setTitle(m_titles[2]);
    chart->legend()->setVisible(ShowLegend());

    const int points = m_values.pointCount();
    refreshSeriesPicker(drawing == ChartDrawing::Pie || drawing == ChartDrawing::Doughnut);
    if (m_values.series.empty())
        return;  // nothing to draw: an empty chart with its titles
    const QStringList categories = distinctCategories(m_values.labels.mid(0, points));
    const auto brushOf = [&](int index) { return QBrush(chartColor(seriesColor(index)), seriesPattern(index)); };

    if (drawing == ChartDrawing::Pie || drawing == ChartDrawing::Doughnut) {
        auto* pie = new QPieSeries;
        if (drawing == ChartDrawing::Doughnut)
            pie->setHoleSize(0.35);
        if (!m_values.series.empty()) {
            const ChartSeriesValues& s = m_values.series.front();
            for (int p = 0; p < points; ++p) {
                QPieSlice* slice = pie->append(m_values.labels.value(p), std::max(0.0, s.values[p]));
                slice->setBrush(brushOf(p));
                // Without a legend the slices name themselves.
                slice->setLabelVisible(!ShowLegend());
            }
        }
        chart->addSeries(pie);
        // The chart's own margins and its title take from the control's
        // size what the pie and its labels do not have.
        const QMargins margins = chart->margins();
        const double title = chart->title().isEmpty() ? 0 : QFontMetricsF(chart->titleFont()).height();
        placePieLabels(*pie, QSizeF(m_control->width() - margins.left() - margins.right(),
                                    m_control->height() - margins.top() - margins.bottom() - title));
        return;
    }

    ValueRange range = rangeOf(m_values, m_values.axisMax);
    // A line needs two points: a run of one month (Last Month's monthly
    // returns) would chart nothing but its axes. Its one point is marked
    // instead, inside the plot rather than cut in half by its edge.
    const bool lonePoint = points == 1
                        && (drawing == ChartDrawing::Line || drawing == ChartDrawing::Spline
                            || drawing == ChartDrawing::Area);
    if (lonePoint) {
        const double room = (range.high - range.low) / 10;
        range.low -= room;
        range.high += room;
    }
    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(range.low, range.high);
    // Round steps from 0, whatever the axis end: 0, 25, 50, 75, 100 on an axis to 105.
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    valueAxis->setTickAnchor(0);
    valueAxis->setTickInterval(roundStep((range.high - range.low) / 5));
    valueAxis->setLabelFormat(QStringLiteral("%.10g"));
    const bool horizontal = drawing == ChartDrawing::HorizontalBar;

    if (drawing == ChartDrawing::Polar) {
        auto* angular = new QCategoryAxis;
        angular->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        angular->setRange(0, std::max(points, 1));
        for (int p = 0; p < points; ++p)
            angular->append(categories[p], p);
        angular->setGridLineVisible(m_grid & 2);
        valueAxis->setGridLineVisible(m_grid & 1);
        valueAxis->setTitleText(m_titles[0]);
        auto* polar = static_cast<QPolarChart*>(chart);
        polar->addAxis(angular, QPolarChart::PolarOrientationAngular);
        polar->addAxis(valueAxis, QPolarChart::PolarOrientationRadial);
        for (size_t s = 0; s < m_values.series.size(); ++s) {
            auto* line = new QLineSeries;
            line->setName(m_values.series[s].label);
            for (int p = 0; p < points; ++p)
                line->append(p, m_values.series[s].values[p]);
            if (points > 0)
                line->append(points, m_values.series[s].values[0]);
            line->setColor(chartColor(seriesColor(int(s))));
            chart->addSeries(line);
            line->attachAxis(angular);
            line->attachAxis(valueAxis);
        }
        return;
    }

    // A Pareto chart stands its points largest first.
    std::vector<int> order(static_cast<size_t>(points));
    std::iota(order.begin(), order.end(), 0);
    const QList<double> first = m_values.series.empty() ? QList<double>() : m_values.series.front().values;
    if (drawing == ChartDrawing::Pareto)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return first[a] > first[b]; });
    QStringList axisLabels;
    for (int p : order)
        axisLabels.append(categories[p]);
    m_axisLabels = axisLabels;
    m_axisHorizontal = horizontal;
    m_axisSize = m_control->size();
    QAbstractAxis* categoryAxis = labelAxis(labelLayout(axisLabels, horizontal, m_axisSize, labelFont()));
    categoryAxis->setTitleText(m_titles[3]);
    valueAxis->setTitleText(m_titles[0]);
    categoryAxis->setGridLineVisible(horizontal ? m_grid & 1 : m_grid & 2);
    valueAxis->setGridLineVisible(horizontal ? m_grid & 2 : m_grid & 1);
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    QValueAxis* rightAxis = nullptr;
    if (!m_titles[1].isEmpty() || drawing == ChartDrawing::Pareto) {
        rightAxis = new QValueAxis;
        rightAxis->setTitleText(m_titles[1]);
        rightAxis->setGridLineVisible(false);
        if (drawing == ChartDrawing::Pareto) {
            rightAxis->setRange(0, 100);
        } else {
            rightAxis->setLabelsVisible(false);
            rightAxis->setLineVisible(false);
        }
        chart->addAxis(rightAxis, Qt::AlignRight);
    }
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(categoryAxis);
        series->attachAxis(valueAxis);
    };

    switch (drawing) {
    case ChartDrawing::Columns:
    case ChartDrawing::HorizontalBar: {
        QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                              : static_cast<QAbstractBarSeries*>(new QBarSeries);
        for (size_t s = 0; s < m_values.series.size(); ++s) {
            auto* set = new QBarSet(m_values.series[s].label);
            for (int p = 0; p < points; ++p)
                set->append(m_values.series[s].values[p]);
            set->setBrush(brushOf(int(s)));
            bars->append(set);
        }
        attach(bars);
        break;
    }
    case ChartDrawing::Pareto: {
        // Largest first, with the running share of the whole as a line on the right axis.
        auto* bars = new QBarSeries;
        auto* set = new QBarSet(m_values.series.empty() ? QString() : m_values.series.front().label);
        double total = 0;
        for (int p : order) {
            set->append(first[p]);
            total += first[p];
        }
        set->setBrush(brushOf(0));
        bars->append(set);
        attach(bars);
        auto* cumulative = new QLineSeries;
        cumulative->setName(QStringLiteral("Cumulative %"));
        double running = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            running += first[order[i]];
            cumulative->append(double(i), total == 0 ? 0 : 100 * running / total);
        }
        cumulative->setColor(chartColor(seriesColor(1)));
        chart->addSeries(cumulative);
        cumulative->attachAxis(categoryAxis);
        cumulative->attachAxis(rightAxis);
        break;
    }
    case ChartDrawing::HiLow: {
        // Each point is a bar from its lowest to its highest series value (from 0 with one series).
        auto* bars = new QStackedBarSeries;
        auto* low = new QBarSet(QString());
        auto* span = new QBarSet(m_values.series.empty() ? QString() : m_values.series.front().label);
        for (int p = 0; p < points; ++p) {
            double lo = m_values.series.size() > 1 ? m_values.series[0].values[p] : 0.0;
            double hi = lo;
            for (const ChartSeriesValues& s : m_values.series) {
                lo = std::min(lo, s.values[p]);
                hi = std::max(hi, s.values[p]);
            }
            low->append(lo);
            span->append(hi - lo);
        }
        low->setBrush(Qt::NoBrush);
        low->setPen(Qt::NoPen);
        span->setBrush(brushOf(0));
        bars->append(low);
        bars->append(span);
        attach(bars);
        break;
    }
    default: {
        for (size_t s = 0; s < m_values.series.size(); ++s) {
            QXYSeries* xy = nullptr;
            if (drawing == ChartDrawing::Spline)
                xy = new QSplineSeries;
            else if (drawing == ChartDrawing::Scatter)
                xy = new QScatterSeries;
            else
                xy = new QLineSeries;
            for (int p = 0; p < points; ++p)
                xy->append(p, m_values.series[s].values[p]);
            xy->setName(m_values.series[s].label);
            xy->setColor(chartColor(seriesColor(int(s))));
            if (lonePoint) {
                xy->setPointsVisible(true);
                xy->setMarkerSize(LonePointMarker);
            }
            if (drawing == ChartDrawing::Area) {
                auto* area = new QAreaSeries(static_cast<QLineSeries*>(xy));
                xy->setParent(area);
                area->setName(m_values.series[s].label);
                area->setBrush(brushOf(int(s)));
                if (lonePoint) {
                    area->setPointsVisible(true);
                    area->setPen(QPen(chartColor(seriesColor(int(s))), 2));
                }
                attach(area);
            } else {
                attach(xy);
            }
        }
        break;
    }
    }
}

// ---- the bars ----------------------------------------------------------------

void TSChart::buildBars()
{
    if (!m_control)
        return;
    QToolBar* tools = m_control->toolBar();
    tools->clear();
    tools->addAction(tr("Legend"), this, [this] { setShowLegend(!ShowLegend()); });
    tools->addAction(tr("Vertical Grid"), this, [this] { setVertGrid(!VertGrid()); });
    tools->addAction(tr("Horizontal Grid"), this, [this] { setHorzGrid(!HorzGrid()); });
    tools->addAction(tr("Copy"), this, [this] {
        if (m_control)
            QApplication::clipboard()->setImage(m_control->image());
    });

    QToolBar* palette = m_control->paletteBar();
    palette->clear();
    m_seriesPicker = new QComboBox(palette);
    m_seriesPicker->setObjectName(QStringLiteral("chartSeriesPicker"));
    palette->addWidget(m_seriesPicker);
    for (int i = 0; i < paletteSize; ++i) {
        const qint32 rgb = chartPaletteColor(i, DefaultPrimaryColor);
        QPixmap swatch(14, 14);
        swatch.fill(chartColor(rgb));
        QAction* action = palette->addAction(QIcon(swatch), QString());
        action->setObjectName(QStringLiteral("chartColor%1").arg(i));
        connect(action, &QAction::triggered, this, [this, rgb] { setSeriesColor(selectedSeries(), rgb); });
    }
    palette->setToolButtonStyle(Qt::ToolButtonIconOnly);

    QToolBar* patterns = m_control->patternBar();
    patterns->clear();
    patterns->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (size_t i = 0; i < patternChoices.size(); ++i) {
        const Qt::BrushStyle style = patternChoices[i];
        QPixmap swatch(14, 14);
        swatch.fill(Qt::white);
        {
            QPainter painter(&swatch);
            painter.fillRect(swatch.rect(), QBrush(Qt::black, style));
        }
        QAction* action = patterns->addAction(QIcon(swatch), QString());
        action->setObjectName(QStringLiteral("chartPattern%1").arg(i));
        connect(action, &QAction::triggered, this, [this, style] { setSeriesPattern(selectedSeries(), style); });
    }
}

void TSChart::applyBars()
{
    if (!m_control)
        return;
    m_control->toolBar()->setVisible(m_toolBarShown);
    m_control->paletteBar()->setVisible(m_paletteBarShown);
    m_control->patternBar()->setVisible(m_patternBarShown);
}

void TSChart::refreshSeriesPicker(bool slices)
{
    if (!m_seriesPicker)
        return;
    QStringList names;
    if (slices) {
        names = m_values.labels.mid(0, m_values.pointCount());
    } else {
        for (size_t s = 0; s < m_values.series.size(); ++s)
            names.append(m_values.series[s].label.isEmpty() ? tr("Series %1").arg(s + 1) : m_values.series[s].label);
    }
    const int current = m_seriesPicker->currentIndex();
    m_seriesPicker->clear();
    m_seriesPicker->addItems(names);
    m_seriesPicker->setCurrentIndex(names.isEmpty() ? -1 : std::clamp(current, 0, int(names.size()) - 1));
}

int TSChart::selectedSeries() const
{
    return m_seriesPicker ? std::max(0, m_seriesPicker->currentIndex()) : 0;
}

} // namespace tavrell::reports
