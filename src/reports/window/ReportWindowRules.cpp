/*
 * Works out answers for the report window from plain arguments: what a command key exports, how
 * tabs are keyed, which commands a tab allows, how reports spread over the perspective submenus
 * and which what-if lots an engine holds. The functions keep no changing state and can be called
 * in any order.
 */
#include "reports/window/ReportWindowRules.h"

#include "positions/GetPortData.h"
#include "reports/model/ReportKindRules.h"

#include <algorithm>

namespace tavrell::reports {

int ExportFormatOfKey(const QString& key)
{
    static const QStringList keys = {QString::fromLatin1(ReportWindowKey::TextExport),
                                     QString::fromLatin1(ReportWindowKey::RtfExport),
                                     QString::fromLatin1(ReportWindowKey::PdfExport),
                                     QString::fromLatin1(ReportWindowKey::HtmlExport),
                                     QString::fromLatin1(ReportWindowKey::ExcelExport)};
    // The position in `keys` is the format number, so the order of that list matters: "PDFExport"
    // is at 2, while "pdfexport" is not found and gives -1.
    return int(keys.indexOf(key));
}

// The closing letter keeps the two kinds of tab apart: report 3 is "3R", chart 3 is "3G".
QString ReportTabKey(qint32 reportId)
{
    return QString::number(reportId) + QLatin1Char('R');
}

QString GraphTabKey(int chartIndex)
{
    return QString::number(chartIndex) + QLatin1Char('G');
}

bool HasDefaultChart(ReportKind type)
{
    // Listings of closed lots, distributions, income and holdings have no
    // single value to chart.
    static constexpr int without[] = {4, 49, 50, 51, 54, 67, 68, 69, 73};
    return std::find(std::begin(without), std::end(without), code(type)) == std::end(without);
}

ReportItemStates ReportItemsFor(bool enabled, bool reportTab, bool allowsCharts)
{
    // Either flag being false gives the graph tab's states, and `allowsCharts` is then ignored.
    if (!enabled || !reportTab)
        return {.whatIf = false, .newGraph = false, .bars = true, .exports = false};
    return {.whatIf = allowsCharts, .newGraph = allowsCharts, .bars = false, .exports = true};
}

PerspectiveMenus SortIntoPerspectives(const QStringList& names, const QList<qint32>& ids,
                                      const QList<ReportKind>& types)
{
    PerspectiveMenus menus;
    // Entries without a partner in all three lists are dropped: 5 names, 5 ids and 4 types give 4
    // entries.
    const qsizetype n = std::min({names.size(), ids.size(), types.size()});
    for (qsizetype i = 0; i < n; ++i) {
        int submenu = 2;
        switch (GetPerspectiveCategory(types[i])) {
        case PerspectiveCategory::OpenClosed: submenu = 0; break;
        case PerspectiveCategory::Activity: submenu = 1; break;
        default: break;
        }
        menus[size_t(submenu)].append({names[i], ids[i]});
    }
    return menus;
}

QList<qint32> WhatIfState(const positions::GetPortData* engine)
{
    QList<qint32> ids;
    if (!engine)
        return ids;
    // Repeated ids stay and the order is the engine's, so comparing two results with == also
    // notices a changed order.
    for (const trading::Transaction& lot : engine->whatIfLots())
        ids << lot.lPurchaseID;
    return ids;
}

} // namespace tavrell::reports
