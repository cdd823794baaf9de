#pragma once

#include "foundation/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell::performance {

/// The managerial reports that ask their criteria before they select.
enum class ManagerialKind : int {
    BlockTrading = 101,
    CrossReference = 106,
    HoldingsAcquired = 107,
    GroupComposite = 111,
};

/// What the block trading report trades: one product at a price, in lots,
/// to a target percentage of a basis.
struct BlockTradeCriteria {
    qint32 productId = 0;
    Price price;
    Price commission;  ///< per unit
    double lotSize = 0;
    bool roundShares = false;
    double percentage = 0;
    /// 0 product type, 1 asset class, 2 industry category, 3 total portfolio.
    int percentageBasis = 3;
    /// The name of the basis for bases 0 to 2 (the product's type, class or sector); empty for 3.
    QString basisName;
    /// 0 sales only, 1 buys only, 2 buys and sales.
    int show = 2;
};

/// How the accounts of a cross reference hold what they are screened by.
/// HeldBetweenDates is a list condition's alone: the dialog never offers it.
enum class HowHeld : int { CurrentlyHolds = 0, DoesNotHold = 1, FormerlyHeld = 2, EverHeld = 3, HeldBetweenDates = 4 };

/// The cross reference screening: by a list of products (tab 0) or by
/// product categories (tab 1, each -1 when not chosen).
struct CrossReferenceCriteria {
    int tab = 0;
    QList<qint32> products;
    int industrySector = -1;
    int assetClass = -1;
    int productType = -1;
    HowHeld howHeld = HowHeld::CurrentlyHolds;
};

/// The holdings report: lots acquired before the cut-off.
struct HoldingsCriteria {
    QDateTime acquiredBefore;
};

} // namespace tavrell::performance
