/*
 * Copies the asset class and transaction type names into the sources of the data dictionary.
 */
#include "trading/PortfolioNames.h"

#include "catalog/DataDictionary.h"
#include "trading/PortfolioCodes.h"

namespace tavrell::trading {

void addPortfolioNames(catalog::DictionarySources& sources)
{
    sources.assetClassNames = assetClassNames();
    sources.transTypeNames = transTypeNames();
}

} // namespace tavrell::trading
