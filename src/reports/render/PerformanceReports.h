#pragma once

#include <optional>

namespace tavrell::reports {

/// How a report kind of the account performance family is run.
struct PerformanceKind {
    bool netOfFees = false;  ///< returns net of fees
    bool withAssets = false; ///< the Equity, Fixed and Cash series besides the whole account
    bool summary = false;    ///< one summary row; otherwise one row per month
};

/// The performance kinds: 6 "Performance - Monthly IRR" (monthly rows, gross
/// of fees), 58 and 59 net and gross of fees, 71 and 72 by asset class net
/// and gross of fees. Nothing for any other kind.
std::optional<PerformanceKind> performanceKind(int kind);

/// Whether `kind` is one of the performance by security kinds: 74 "Asset
/// Reconciliation" (with the asset classes) and 75 "Performance by Security".
bool isSecurityPerformanceKind(int kind);

} // namespace tavrell::reports
