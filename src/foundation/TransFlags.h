#pragma once

#include <QString>

namespace tavrell {

/// The bits of a trade's `flags` column (trans.flags) that users are shown.
/// Posting, the record grid of trades and the report data all read them, so
/// they live here where every layer can name them.
namespace TransFlag {
inline constexpr qint32 Modified = 4;       ///< "Mod": edited after it was posted
inline constexpr qint32 Distribution = 64;  ///< "Dist": written by a distribution
inline constexpr qint32 Reinvested = 128;   ///< "Reinvest": a reinvested income
} // namespace TransFlag

/// "Mod", "Dist" and "Reinvest" for the set bits of a trade's flags, in that
/// order, joined by "/"; an empty text when none of the three is set.
QString GetTransFlagsText(qint32 flags);

} // namespace tavrell
