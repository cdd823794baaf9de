#pragma once

#include "analysis/BlockTrading.h"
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
    BlockTradeAsk blockTrade;
    CrossReferenceAsk crossReference;
    HoldingsCriteriaAsk holdings;
};

/// The report kinds of the managerial selections this subsystem serves.
inline constexpr int BlockTradingKind = 101;
inline constexpr int CrossReferenceKind = 106;
inline constexpr int HoldingsAcquiredKind = 107;
inline constexpr int MasterTransactionKind = 108;

/// The block trading report: the light set-up, the criteria (cancelled: no
/// rows and the report stops), the positions in the base, each account's
/// cash at the end, one row per account the show filter keeps, and the
/// run's start cleared.
bool gatherBlockTrading(reports::ReportGathering& gathering, const BlockTradeAsk& ask);
/// The cross reference screening's report: the light set-up, the criteria
/// (cancelled: no rows and the report stops), the screening (a failure
/// part-way shown once, with no rows), then its rows, aggregated when the
/// report's display is "Aggregates by Product".
bool gatherCrossReference(reports::ReportGathering& gathering, const CrossReferenceAsk& ask);
/// The holdings acquired report: the light set-up, the selection (its
/// criteria cancelled: no rows and the report stops), one row per selected
/// lot saying the cut-off, and the run's start cleared.
bool gatherHoldingsAcquired(reports::ReportGathering& gathering, const HoldingsCriteriaAsk& ask);

/// The master transaction summary: the light set-up, every trade of the
/// period (a failure shown once, with no rows), one row per trade, and the
/// run's start cleared.
bool gatherMasterTransactions(reports::ReportGathering& gathering);
/// The expiration alerts (109 and 110): the light set-up, the holdings of
/// the products that mature, expire or can be called, one aggregated row per
/// holding with its date's distance from the end.
bool gatherExpirationAlerts(reports::ReportGathering& gathering, int kind);

/// Serves the block trading (101), the cross reference screening (106), the holdings acquired (107),
/// the master transaction summary (108) and the expiration alerts (109,
/// 110) in `gatherers`, asking through `asks`.
void addManagerialGatherers(reports::ReportGatherers& gatherers, ManagerialAsks asks);

} // namespace tavrell::analysis
