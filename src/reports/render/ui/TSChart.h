#pragma once

#include "reports/model/ReportKinds.h"
#include "reports/render/ChartValues.h"
#include "reports/render/ReportChartData.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::reports {

class ChartControl;
class FieldCollection;
class ReportFieldSource;

/// The one wrapper of a chart control, used for the charts placed on
/// reports, the report window's on-the-fly graphs and the default charts of
/// portfolio reports. It alone knows Qt Charts: a `ReportChartKind` becomes
/// series only here.
///
/// Attach a control (`setChart`) before anything else; set the type first
/// (it replaces the whole type value, the legend flag included), then the
/// flags, colours and the public variables, then draw with `ShowChart` or
/// `ShowPortfolioChart`. Three-dimensional drawing is kept and read back but
/// drawn flat. Colours are RGB with red in the low byte, as the report
/// definitions keep them.
///
/// `ShowChart` and the point operations report nothing themselves: a column
/// the rows lack throws CatalogError, a value that is no number ReportError,
/// to the caller. `ShowPortfolioChart` shows a reading failure in a message
/// box and draws what was read.
class TSChart : public QObject {
    Q_OBJECT
public:
    explicit TSChart(QObject* parent = nullptr);
    ~TSChart() override;

    // The control.
    /// Keeps the control (not owned), marks the type as drawing several
    /// series and shows its tool bar.
    void setChart(ChartControl* control);
    ChartControl* Chart() const { return m_control; }

    // Properties.
    ReportChartKind ChartType() const;
    void setChartType(ReportChartKind kind);
    quint32 typeValue() const { return m_type; }
    bool ShowLegend() const;
    void setShowLegend(bool on);
    bool VertGrid() const { return m_grid & 2; }
    void setVertGrid(bool on);
    bool HorzGrid() const { return m_grid & 1; }
    void setHorzGrid(bool on);
    bool ThreeD() const { return m_threeD; }
    void setThreeD(bool on) { m_threeD = on; }
    bool ToolBar() const { return m_toolBarShown; }
    void setToolBar(bool on);
    bool PaletteBar() const { return m_paletteBarShown; }
    void setPaletteBar(bool on);
    bool PatternBar() const { return m_patternBarShown; }
    void setPatternBar(bool on);
    qint32 ChartBackColor() const { return m_plotBack; }
    void setChartBackColor(qint32 color);
    /// The control's first colour (which a pie leaves alone when the primary colour is set).
    qint32 PrimaryColor() const { return m_colors[0]; }
    void setPrimaryColor(qint32 color);
    /// The colour and the fill pattern of series (or pie slice) `index`.
    qint32 seriesColor(int index) const;
    void setSeriesColor(int index, qint32 color);
    Qt::BrushStyle seriesPattern(int index) const;
    void setSeriesPattern(int index, Qt::BrushStyle pattern);

    // Where the values come from.
    catalog::RptContainer* ReportData = nullptr;         ///< the report's rows; not owned
    const FieldCollection* SummaryData = nullptr;        ///< the report's summary descriptors; not owned
    const ReportFieldSource* FieldSource = nullptr;      ///< code texts and descriptions; not owned
    QString DataField;
    QString ReportControl;
    QString LabelField;
    QString TopTitle;
    QString BottomTitle;
    QString LeftTitle;
    QString RightTitle;
    QString SectionName;
    QString FieldDesc;
    QString GroupField;
    bool ShowTitles = false;
    ReportGroupKind ReportGroup = ReportGroupKind::Internal;
    ReportKind ReportSubType{};
    qint32 ReportID = 0;
    int NumberSeries = 0;
    /// Names the items of an on-the-fly graph (account numbers, product
    /// symbols), as `chartItemNames` reads them; unset: the keys themselves.
    ChartItemNamer itemNamer;
    /// Asks which item to chart; returns its index, nullopt for Cancel.
    /// Unset: the "Select Item" dialog, modal over the control.
    std::function<std::optional<int>(ReportItemKind, const QStringList&)> chooseItem;

    // The point list of a chart placed on a report.
    void AddPoint(double value, const QString& label, int series = 0) { m_points->AddPoint(value, label, series); }
    bool RemoveLastPoint(double& value, QString& label) { return m_points->RemoveLastPoint(value, label); }
    int GetPoints(QList<double>& values, QStringList& labels) const { return m_points->GetPoints(values, labels); }
    /// Shares the point list of a report's chart data.
    void setPoints(std::shared_ptr<ReportChartData> points) { m_points = std::move(points); }
    double MaxValue() const { return m_points->MaxValue(); }

    /// Draws the chart. On the fly (a graph tab): over the rows of one item
    /// with a label field (asking which item when the report covers several
    /// accounts, billing accounts or products), else over the summaries of
    /// the data field. A report chart: every point with `point` -1 (the list
    /// is emptied), else point `point` alone (the last when beyond the list).
    /// False only when the user cancels the choice of item; nothing is drawn then.
    bool ShowChart(bool onTheFly, int point = -1);
    /// Draws the default chart of the portfolio report kind `ReportSubType`.
    bool ShowPortfolioChart();

    // What is drawn, for the report window and the tests.
    const ChartValues& drawnValues() const { return m_values; }
    /// The control's title: 0 left, 1 right, 2 top, 3 bottom.
    QString title(int entry) const { return m_titles[size_t(entry)]; }
    /// The upper end of the value axis drawn; nullopt when it follows the values.
    std::optional<double> axisMax() const { return m_values.axisMax; }
    qint32 backgroundColor() const { return m_background; }

    /// Draws `values` with the current settings and titles on a background
    /// of `background`, as a report chart does with the points it was handed.
    void ShowValues(const ChartValues& values, qint32 background);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void applyTitles();
    void applyBars();
    void buildBars();
    int selectedSeries() const;
    void refreshSeriesPicker(bool slices);
    std::optional<int> askForItem(ReportItemKind kind, const QStringList& names);

    QPointer<ChartControl> m_control;
    std::shared_ptr<ReportChartData> m_points;
    quint32 m_type = 0;
    int m_grid = 0;
    bool m_threeD = false;
    bool m_toolBarShown = false;
    bool m_paletteBarShown = false;
    bool m_patternBarShown = false;
    qint32 m_primary = DefaultPrimaryColor;
    QList<qint32> m_colors;
    QList<Qt::BrushStyle> m_patterns;
    qint32 m_plotBack = 0xFFFFFF;
    qint32 m_background = 0xFFFFFF;
    std::array<QString, 4> m_titles;
    ChartValues m_values;
    double m_portfolioMax = 0;
    QPointer<QComboBox> m_seriesPicker;
    // The points' labels as last laid out, and the control's size then.
    QStringList m_axisLabels;
    bool m_axisHorizontal = false;
    QSize m_axisSize;
};

} // namespace tavrell::reports
