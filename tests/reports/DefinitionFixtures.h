#pragma once

// The rows of report definitions that the definition tests store and read
// back: every value each row keeps set to one that is not its default, so
// that a value lost or read from the wrong column shows.

#include "reports/model/ReportControl.h"
#include "reports/model/ReportSection.h"

#include <QString>

namespace tavrell::test {

/// Where a fixture's sections stand and their colour: each fixture its own,
/// so that one read from another's rows shows.
struct SectionPlace {
    qint32 top = 0;
    qint32 backColor = 0;
};

/// A section with every value its row keeps; one with a description is a
/// group's, kept together and never shrunk.
inline reports::ReportSection fullSection(const QString& name, const QString& data, const QString& desc, qint32 height,
                                 const SectionPlace& place)
{
    reports::ReportSection s;
    s.Name = name;
    s.Data = data;
    s.DataDesc = desc;
    s.Height = height;
    s.Top = place.top;
    s.BackColor = place.backColor;
    s.CanShrink = desc.isEmpty();
    s.KeepTogether = !desc.isEmpty();
    return s;
}

/// What a fixture's text controls differ in from another fixture's.
struct ControlLook {
    qint32 section = 0;
    QString fontName;
    double fontSize = 0;
    qint32 alignment = 0;
    qint32 fontColor = 0;
};

/// A control of `kind` with every value a text control's row keeps: its
/// size and top follow its kind, its left lies beyond 16 bits, its fonts
/// and borders are all set.
inline reports::ReportControl fullControl(reports::ReportControlKind kind, const QString& data, const QString& desc,
                                 const ControlLook& look)
{
    reports::ReportControl c;
    c.ControlType = kind;
    c.ContainerIndex = look.section;
    c.RelLeft = 40000;  // beyond 16 bits
    c.RelTop = 10 * code(kind);
    c.Width = 1440 + code(kind);
    c.Height = 240;
    c.BackColor = 0x00FFEE;
    c.BorderColor = 0x112233;
    c.FontName = look.fontName;
    c.FontSize = look.fontSize;
    c.BOLD = true;
    c.Underline = true;
    c.Alignment = look.alignment;
    c.FontColor = look.fontColor;
    c.TopBorder = 1;
    c.BottomBorder = 2;
    c.LeftBorder = 3;
    c.RightBorder = 4;
    c.Shadow = true;
    c.Data = data;
    c.DataDesc = desc;
    return c;
}

/// A three-dimensional pie chart of the amounts by contact in `section`,
/// collecting with section 3, its titles and horizontal grid shown.
inline reports::ReportControl pieChart(qint32 section)
{
    reports::ReportControl chart;
    chart.ControlType = reports::ReportControlKind::Chart;
    chart.ContainerIndex = section;
    chart.RelLeft = 6;
    chart.RelTop = 5;
    chart.Width = 5000;
    chart.Height = 3000;
    chart.BackColor = 0x202020;
    chart.BorderColor = 0x00AA00;
    chart.ChartType = reports::ReportChartKind::Pie;
    chart.ThreeD = true;
    chart.ShowDescriptions = true;
    chart.HGrid = true;
    chart.ChartGroup = QStringLiteral("clients.Surname");
    chart.Data = QStringLiteral("SUM({trans.amount})");
    chart.DataDesc = QStringLiteral("Amounts by contact");
    chart.CompanionSection = 3;
    return chart;
}

} // namespace tavrell::test
