#pragma once

#include "performance/ManagerialCriteria.h"
#include "trading/Transaction.h"

#include <QList>
#include <QString>
#include <vector>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::positions {
class GetPortData;
class ReportRecordColumns;
}

namespace tavrell::analysis {

/// What a cross reference screening looks for: the products (by a list of
/// ids, or by categories, which then win over the list) and how the
/// accounts must hold them.
struct CrossReferenceRequest {
    /// Product ids; used only when no category is given.
    QList<qint32> products;
    /// An industry code ("indsecs"): the products from it up to, not
    /// including, it plus 10000; -1 for none.
    int industrySector = -1;
    int assetClass = -1;  ///< an AssetClass code; -1 for none
    int productType = -1; ///< a "prodtypes" code; -1 for none
    performance::HowHeld howHeld = performance::HowHeld::CurrentlyHolds;
    /// One summary per group of an account's lots (a list's holdings
    /// condition); without it each opening lot is its own row and the
    /// report aggregates when it writes.
    bool aggregate = false;
    /// The products priced at the end date (unless it is today); without,
    /// at their products rows' own prices.
    bool endDatePrices = true;

    bool byCategory() const { return industrySector != -1 || assetClass != -1 || productType != -1; }
    /// The request the criteria dialog's page gives: its tab chooses
    /// between the products and the categories.
    static CrossReferenceRequest fromCriteria(const performance::CrossReferenceCriteria& criteria);
};

/// What a screening leaves beside the engine's lots and selection.
struct CrossReferenceScreening {
    performance::HowHeld howHeld = performance::HowHeld::CurrentlyHolds;
    /// "Does Not Hold": one lot per product and loaded account without any
    /// trade of it up to the end (purchase id 0, when-held mark 2), product
    /// by product in the engine's order, accounts in the engine's order.
    std::vector<trading::Transaction> neverHeld;
    /// No product met the criteria.
    bool noProducts = false;
    /// Why the gathering stopped part-way ("Error ..." of the step reached,
    /// a line feed and the reason), for the caller to show once; nothing is
    /// selected then and there are no never-held lots.
    QString message;
    /// The aggregates of the selection once the rows were written with
    /// aggregation, written again while the selection stays as it is.
    std::vector<trading::Transaction> aggregated;
};

/// Screens the loaded accounts of `engine` (set up with the light or the
/// full set-up) for the products of `request` as of the engine's end: the
/// engine's products become those products (their prices of the end date
/// when it is not today, their splits), its lots their trades of types 0
/// to 17 carried up to the end, and its selection the lots that carry the
/// summary of each group that meets the condition (see docs/analysis.md).
/// Failures of the product query and of loading the products, prices and
/// splits are thrown (DbError); a failure while the trades are read or
/// walked is trapped: the selection is emptied and `message` says which
/// step failed and why.
CrossReferenceScreening nFirstCrossReference(positions::GetPortData& engine, DBase& db,
                                             const CrossReferenceRequest& request);

/// Writes the screening into `rc` (rows emptied first, columns kept):
/// under "Does Not Hold" the never-held lots first, then the selected lots
/// in lot order, or with `aggregate` one row per run of selected lots of an
/// account and product (the engine's aggregates, made once per selection).
/// Each row gets the contact, account and product columns from `records`
/// and the lot's own columns; `xref.whenheld` is 0 held, 1 formerly held, 2
/// never held. Throws what `records` and the container throw.
bool AssignCrossRefData(CrossReferenceScreening& screening, positions::GetPortData& engine,
                        catalog::RptContainer& rc, positions::ReportRecordColumns& records, bool aggregate);

/// The ids of the accounts that meet the screened condition, each once, in
/// the order of their first row: the never-held lots' accounts under "Does
/// Not Hold", then those of the selected lots.
QList<qint32> AssignCrossRefAccounts(const CrossReferenceScreening& screening, const positions::GetPortData& engine);

} // namespace tavrell::analysis
