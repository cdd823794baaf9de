#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::analysis {

/// What the master transaction summary selected.
struct MasterTransactionRun {
    qint32 selected = 0;
    /// "An error has occurred in nFirstMasterTransaction." with the reason,
    /// for the caller to show; nothing is selected then.
    QString message;
};

/// Selects on `engine` (set up with the light set-up) every trade of the
/// loaded accounts dated in its period (by trade date; from the start's
/// first of its month, or everything up to the end without a start), in
/// account and date order, each with its quantity in `fDispQuant` and its
/// net amount at the carry price, fees included, in `fBasisCost` (0 for the
/// program's own types above 37). The products become those the trades
/// name, at their own prices. The rows are the engine's tax-lot rows.
MasterTransactionRun nFirstMasterTransaction(positions::GetPortData& engine, DBase& db);

} // namespace tavrell::analysis
