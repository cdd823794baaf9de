#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::analysis {

/// The two expiration alert reports.
enum class ExpirationAlertKind : int {
    /// Preferreds, munis, corporates, Treasuries and CDs by their call date, else their expiration date.
    PutCallDates = 109,
    /// Every product with an expiration date, by that date.
    Expirations = 110,
};

/// What the alert selection left for the caller.
struct ExpirationAlertRun {
    /// "An error has occurred in nFirstExpirationAlert." with the reason, for
    /// the caller to show; nothing is selected then.
    QString message;
};

/// Selects on `engine` (the light set-up) the holdings at its end of the
/// products of `kind` that its loaded accounts ever traded, one selected lot
/// per run of open lots of an account carrying their summed quantity, cost
/// and value (the cross reference screening's "Currently Holds" with
/// aggregation, at the products' own prices), each with the date that
/// counts in `dtExpirationDate`. The engine's aggregated tax-lot rows of the
/// kind write them, classed by their distance from the end.
ExpirationAlertRun nFirstExpirationAlert(positions::GetPortData& engine, DBase& db, ExpirationAlertKind kind);

} // namespace tavrell::analysis
