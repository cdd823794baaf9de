#pragma once

#include "positions/MissingPriceList.h"

namespace tavrell {
class DBase;
class Visibility;
}

namespace tavrell::positions {

/// The products a report of `day` would price and that have no price row
/// on that very day: every product, except the pseudo products, traded on
/// or before the day in an investment account the user may see, priced by
/// the engine as a report of that end date prices it. Lines come in product
/// id order. A day that is today lists nothing (today's positions take the
/// products' own prices). Throws DbError.
MissingPriceList missingPricesOn(DBase& db, const Visibility& visibility, const QDate& day);

/// The investment accounts whose holdings a check looks at.
struct MissingPriceScope {
    qint32 account = 0;  ///< one account; 0 every one the user may see
    /// Only accounts open on the day: opened on or before it (an account
    /// without an opening date counts as open) and, with `untilClosed`, not
    /// closed before it.
    bool openOnly = false;
    bool untilClosed = false;
};
/// The same for the products those accounts traded on or before the day.
MissingPriceList missingPricesOn(DBase& db, const Visibility& visibility, const QDate& day,
                                 const MissingPriceScope& scope);

} // namespace tavrell::positions
