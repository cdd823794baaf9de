#pragma once

#include "analysis/HoldingsAcquired.h"
#include "performance/ManagerialCriteria.h"

#include <functional>
#include <optional>

namespace tavrell::reports {
class ReportGatherers;
struct ReportGathering;
}

namespace tavrell::analysis {

/// Asks the cross reference page's criteria; nullopt when the user cancels.
using CrossReferenceAsk = std::function<std::optional<performance::CrossReferenceCriteria>()>;

/// How the managerial reports ask their criteria. An ask that is not set
/// cannot be answered: its report stops as if cancelled.
struct ManagerialAsks {
    CrossReferenceAsk crossReference;
    HoldingsCriteriaAsk holdings;
};

/// The report kinds of the managerial selections this subsystem serves.
inline constexpr int CrossReferenceKind = 106;
inline constexpr int HoldingsAcquiredKind = 107;

/// The cross reference screening's report: the light set-up, the criteria
/// (cancelled: no rows and the report stops), the screening (a failure
/// part-way shown once, with no rows), then its rows, aggregated when the
/// report's display is "Aggregates by Product".
bool gatherCrossReference(reports::ReportGathering& gathering, const CrossReferenceAsk& ask);
/// The holdings acquired report: the light set-up, the selection (its
/// criteria cancelled: no rows and the report stops), one row per selected
/// lot saying the cut-off, and the run's start cleared.
bool gatherHoldingsAcquired(reports::ReportGathering& gathering, const HoldingsCriteriaAsk& ask);

/// Serves the cross reference screening (106) and the holdings acquired
/// (107) in `gatherers`, asking through `asks`.
void addManagerialGatherers(reports::ReportGatherers& gatherers, ManagerialAsks asks);

} // namespace tavrell::analysis
