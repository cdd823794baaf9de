#pragma once

#include "trading/PortfolioCodes.h"

#include <QString>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::trading {

/// Loads the code lists the portfolio lookups read ("prodtypes" and
/// "indsecs") into the cache, so that their published copies exist; a list
/// already cached is not read again. Database errors reach the caller.
void LoadProductTypes(ChoiceCache& choices = sessionChoices());
void LoadIndustrySectors(ChoiceCache& choices = sessionChoices());

// The lookups below read the copies the cache publishes and never table
// `choices`; each takes the first entry with the code.

/// The base security type of a product type code; None when no product type has the code.
SecurityType GetBaseSecyType(int productType, const ChoiceCache& choices = sessionChoices());
/// The name of a product type code; "Non Assigned" when no product type has it.
QString GetProductTypeName(int productType, const ChoiceCache& choices = sessionChoices());
/// The risk category (1 = "A") of a first-scale rating code; 0 when no rating
/// has it, also before "rating1" was loaded.
int GetRatingRiskCat(int rating, const ChoiceCache& choices = sessionChoices());
/// The outline code of an industry sector, five digits; "00000" when no sector has the code.
QString GetIndustryCode(int sector, const ChoiceCache& choices = sessionChoices());

/// What the trade grids, lookups and models need of a product.
struct ProductInfo {
    QString symbol;
    int productType = 0;    ///< products.prod_cat_sectype, a "prodtypes" code
    int industrySector = 0; ///< products.ind_cat, an "indsecs" code
    int assetClass = 0;     ///< products.prod_cat_asset, an AssetClass code
};

/// The symbol and codes of a product; nullopt for id 0 and for a product that
/// does not exist. Throws DbError when it cannot be read: a product that could
/// not be read is not a product without a type.
std::optional<ProductInfo> GetProductInfo(DBase& db, qint32 productId);

/// The cash fund of an investment account: the product named in the
/// account's cash_fund, else (and for account 0) the product of symbol
/// "***CASH***"; 0 when there is neither. Throws DbError when a read fails.
qint32 GetCashFundId(DBase& db, qint32 accountId);

} // namespace tavrell::trading
