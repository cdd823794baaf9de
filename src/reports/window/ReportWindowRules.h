#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::reports {

/// The command keys of the report window's menus and toolbar, compared
/// exactly and case-sensitively.
namespace ReportWindowKey {
inline constexpr char ChangeReport[] = "New";
inline constexpr char Print[] = "print";
inline constexpr char PrintSetup[] = "printsetup";
inline constexpr char Save[] = "Save";
inline constexpr char TextExport[] = "TextExport";
inline constexpr char RtfExport[] = "RTFExport";
inline constexpr char PdfExport[] = "PDFExport";
inline constexpr char HtmlExport[] = "HTMLExport";
inline constexpr char ExcelExport[] = "ExcelExport";
inline constexpr char Graph[] = "Graph";
inline constexpr char NewGraph[] = "NewGraph";
inline constexpr char PatternBar[] = "PatternBar";
inline constexpr char PaletteBar[] = "PaletteBar";
inline constexpr char Format[] = "format";
inline constexpr char Market[] = "market";
inline constexpr char WhatIf[] = "whatif";
inline constexpr char NoWhatIf[] = "nowhatif";
/// The tag of a perspective submenu's head, which reports a click when it opens.
inline constexpr char PerspectiveHead[] = "PortHasSubMenu0";
} // namespace ReportWindowKey

/// The export format of an export key (0 text, 1 rich text, 2 PDF, 3 HTML,
/// 4 spreadsheet); -1 for any other key.
int ExportFormatOfKey(const QString& key);

/// The key of a report's tab ("57R") and of a graph's tab ("3G").
QString ReportTabKey(qint32 reportId);
QString GraphTabKey(int chartIndex);

/// Whether a portfolio report type has a default chart drawn without asking.
bool HasDefaultChart(ReportKind type);

/// The commands that follow the kind of the selected tab.
struct ReportItemStates {
    bool whatIf = false;      ///< the what-if buttons of a Portfolio window
    bool newGraph = false;    ///< "NewGraph" button and the Graph menu's "&New"
    bool bars = false;        ///< "&Pattern Bar" and "&Pa&lette Bar"
    bool exports = false;     ///< the export button and the "&Export" item
    bool operator==(const ReportItemStates&) const = default;
};
/// The states for a report tab (`reportTab`) whose report may or may not
/// hold charts, or a graph tab; `enabled` false is a graph tab's states.
ReportItemStates ReportItemsFor(bool enabled, bool reportTab, bool allowsCharts);

/// One report of the Perspectives menu.
struct PerspectiveEntry {
    QString name;
    qint32 id = 0;
    bool operator==(const PerspectiveEntry&) const = default;
};
/// The three perspective submenus: "Open/Closed", "Activity", "Other", in
/// the order the reports were given; a type outside the first two goes
/// under "Other".
using PerspectiveMenus = std::array<QList<PerspectiveEntry>, 3>;
PerspectiveMenus SortIntoPerspectives(const QStringList& names, const QList<qint32>& ids,
                                      const QList<ReportKind>& types);

/// What an engine's what-if positions are: the ids of its what-if entries
/// in the order added (empty for no engine). A report built on one state
/// is out of date once the engine's differs.
QList<qint32> WhatIfState(const positions::GetPortData* engine);

/// The most report tabs one window shows.
inline constexpr int MaxReportTabs = 10;

} // namespace tavrell::reports
