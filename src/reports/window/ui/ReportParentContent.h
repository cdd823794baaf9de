#pragma once

#include "reports/model/ReportGroups.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/Reports.h"
#include "reports/window/ui/ReportParent.h"

#include <QList>
#include <QPointer>

namespace tavrell::reports {

/// One tab's content: a report control or a graph's chart control, with
/// what it was built on.
struct ReportParent::Content {
    QPointer<Reports> report;
    QPointer<ChartControl> chart;
    QString caption;             ///< the tab's caption as named; the tab strip shows it through plainMenuText
    int chartIndex = -1;         ///< the graph's index in GraphCharts; -1 for a report
    bool defaultChart = false;   ///< a default portfolio chart, drawn again as such
    bool started = false;        ///< built at least once
    bool stale = false;          ///< marked to be built again when next shown
    bool deleted = false;        ///< its report (a graph's source) was deleted since the run; the tab says so
    QList<qint32> builtOn;       ///< the engine's what-if entries when last built
    int builds = 0;
};

} // namespace tavrell::reports
