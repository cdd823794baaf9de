#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tavrell::reports {

/// A further series of a chart, drawn beside the charted field: what it
/// charts (a field shown in the chart's companion section, or a summary) and
/// its name in the legend.
struct ReportChartSeries {
    QString Data;
    QString Label;
    friend bool operator==(const ReportChartSeries&, const ReportChartSeries&) = default;
};

/// One control placed on a report, as a definition reads and writes it: the
/// designer's canvas keeps one per control it shows and hands them to
/// `ReportDef::Save` in its order; `ReportDef::GetControl` fills one from a
/// stored row. Lengths are whole twips relative to the top-left corner of
/// the section `ContainerIndex`; colours are RGB with red in the low byte.
///
/// What `Data` and `DataDesc` hold depends on the kind: the label text (0,
/// 9), the picture path (1), the field reference and its description (2, 3,
/// 6), the charted field and the chart's description (4), the summary
/// expression and its description (5); a line (7) has neither.
struct ReportControl {
    QString Name;
    qint32 Width = 0;
    qint32 Height = 0;
    qint32 RelTop = 0;
    qint32 RelLeft = 0;
    ReportControlKind ControlType = ReportControlKind::Label;
    qint32 ContainerIndex = 0;
    qint32 BackColor = 0xFFFFFF;
    qint32 BorderColor = 0;
    QString FontName;
    double FontSize = 0;  ///< points, exactly as chosen (9.75 stays 9.75)
    bool BOLD = false;
    bool Italics = false;
    bool Underline = false;
    bool Strikethrough = false;
    qint32 Alignment = 0;  ///< 0 left, 1 right, 2 centre
    qint32 FontColor = 0;
    // Line styles of the four border lines, kept as the designer gives them.
    qint32 TopBorder = 0;
    qint32 BottomBorder = 0;
    qint32 LeftBorder = 0;
    qint32 RightBorder = 0;
    QString Data;
    QString DataDesc;
    bool Shadow = false;

    // A chart's own settings.
    ReportChartKind ChartType = ReportChartKind::Columns;
    bool ThreeD = false;
    bool ShowLegend = false;
    bool ShowDescriptions = false;  ///< the chart shows its titles
    bool VGrid = false;
    bool HGrid = false;
    QString ChartGroup;             ///< the label field, "alias.field"
    qint32 CompanionSection = 0;    ///< the section with which the chart collects its values
    qint32 ChartDivisor = 1;        ///< the values are drawn divided by it (1000: in thousands); at least 1
    QString SeriesLabel;            ///< the legend's name of the charted field beside further series
    QList<ReportChartSeries> ChartSeries;  ///< further series, drawn with the same point labels

    friend bool operator==(const ReportControl&, const ReportControl&) = default;
};

/// A chart's series as lines of text, one "data: label" a series (a
/// chart's data holds no colon); line breaks in a label become blanks.
QString chartSeriesLines(const QList<ReportChartSeries>& series);
/// Reads what `chartSeriesLines` wrote; empty lines are skipped.
QList<ReportChartSeries> readChartSeriesLines(const QString& text);

/// What a chart's value axis says its values are in: "" for 1,
/// "Thousands", "Millions", else "Units of N".
QString chartDivisorTitle(qint32 divisor);

/// What a chart row keeps in its text column: the label field, followed,
/// for a chart of several series, by a line with `SeriesLabel` and a line
/// a further series. A chart of one series stores its label field alone,
/// as charts always have, so older rows read unchanged.
QString storedChartGroup(const ReportControl& chart);
/// Reads a chart row's text column back into `chart`.
void readStoredChartGroup(const QString& text, ReportControl& chart);

} // namespace tavrell::reports
