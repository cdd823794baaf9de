#pragma once

#include "performance/ManagerialCriteria.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::analysis {

/// Asks the holdings page's criteria; nullopt when the user cancels.
using HoldingsCriteriaAsk = std::function<std::optional<performance::HoldingsCriteria>()>;

/// What a holdings-acquired selection answers.
struct HoldingsAcquiredRun {
    /// The number of selected lots; 0 when the accounts traded no product
    /// up to the end (nothing was asked) or no lot qualifies; -1 when the
    /// criteria were cancelled.
    qint32 selected = 0;
    /// The cut-off asked for: the lots were acquired strictly before it.
    QDateTime cutOff;
};

/// Selects on `engine` (set up with the light set-up) the opening lots
/// still held at its end (more than 0.00001) that were carried strictly
/// before the cut-off `ask` gives, each positioned through the end by the
/// closes, deliveries and capital returns carried up to the end and by its
/// product's splits, valued at the products' own prices. The products
/// become those the accounts traded up to the end; without any, nothing is
/// asked. Throws DbError when a read fails, and std::invalid_argument when
/// the cut-off is not a date.
HoldingsAcquiredRun nFirstSecuritiesHeld(positions::GetPortData& engine, const HoldingsCriteriaAsk& ask);

} // namespace tavrell::analysis
