#pragma once

#include "foundation/Currency.h"
#include "trading/ModelTargets.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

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
namespace tavrell::reports {
class ReportGatherers;
struct ReportGathering;
}

namespace tavrell::analysis {

/// The report kinds that set holdings against a model portfolio, and the
/// level of the model each compares.
inline constexpr int ModelByAssetClassKind = 76;
inline constexpr int ModelByProductTypeKind = 77;
inline constexpr int ModelBySecurityKind = 78;
/// Offered by no report type; compares industry sectors as 77 compares product types.
inline constexpr int ModelByIndustrySectorKind = 79;

/// The model level a comparison kind works on; nullopt for any other kind.
std::optional<trading::ModelLevel> modelLevelOf(int reportKind);

/// What one comparison writes.
struct ModelComparisonRequest {
    int reportKind = ModelByAssetClassKind;
    /// Adds the rows of the engine's cash and debt positions; they count in
    /// the total either way.
    bool includeCash = true;
    /// One row per aggregated position, else one per selected tax lot.
    bool aggregate = true;
    /// Written into `model.inv_obj` of every row.
    QString objectiveName;
    /// The industry sector code of each product id (kind 79 only).
    QHash<qint32, qint32> sectorOfProduct;
};

/// How a comparison ended: on failure the rows are gone and `message` says why.
struct ModelComparisonResult {
    bool ok = true;
    QString message;
};

/// A target of `percent` percent (exact to four decimals) of `total`,
/// rounded once to cents, half away from zero. Throws AmountOutOfRange
/// when the result cannot be held.
Currency targetAmount(Currency percent, Currency total);

/// A model's target in percent, exact to four decimals.
Currency targetPercent(double target);

/// Loads into the engine the products of `model`'s product level that none
/// of its accounts hold, after those loaded, so that the positions keep
/// their own products. Call before the record columns are read. Throws DbError.
void loadModelProducts(positions::GetPortData& engine, const trading::ModelTargets& model);

/// Writes into `rc` the engine's selected positions (after nFirstAppraisal)
/// set against `model`: every selected position of every account is one
/// portfolio, with one total and one held value per model entry; then on
/// request the cash and debt rows; then a row for each entry of the level
/// with a target above 0 that no row matched. `model.target` is the
/// entry's target and `model.cash_needed` the money to add (positive) or
/// take out (negative) to reach it. Without a selected position the table
/// is left as it is and only the unheld entries' rows are added. A failure
/// clears the table: no partial comparison is ever shown.
ModelComparisonResult AssignModelData(positions::GetPortData& engine, catalog::RptContainer& rc,
                                      positions::ReportRecordColumns& records, const trading::ModelTargets& model,
                                      const ModelComparisonRequest& request);

/// What the model reports need of the program: whose model they compare
/// (the logged-on user), and the code lists the model's levels come from.
struct ModelServices {
    std::function<qint32()> userId;
    ChoiceCache* choices = nullptr;
};

/// The model report of the gathering's kind: the objective (cancelled: no
/// data and the report stops), the full set-up over the run's accounts and
/// period, the open positions at the end date, the logged-on user's model
/// of the objective and the comparison; a failure shows "Modelling Error: "
/// with its reason and the report shows no rows. The report is dated by
/// its end date alone.
bool gatherModelComparison(reports::ReportGathering& gathering, const ModelServices& services);

/// Serves the model kinds 76 to 79 in `gatherers`.
void addModelGatherers(reports::ReportGatherers& gatherers, ModelServices services);

} // namespace tavrell::analysis
