/*
 * Hooks portfolio code lists into the shell and grid services as callbacks, so nothing loads when
 * they are installed, and fills a dictionary's sources with the asset class and transaction type
 * names.
 */
#include "trading/TradingInstall.h"

#include "catalog/DataDictionary.h"
#include "controls/GridServices.h"
#include "shell/ShellServices.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"

namespace tavrell::trading {

void installTrading()
{
    shellServices().loadPortfolioCodeTables = [] {
        LoadProductTypes();
        LoadIndustrySectors();
    };
    gridServices().transTypeName = [](int code) { return transTypeName(TransType(code)); };
}

void addPortfolioNames(DictionarySources& sources)
{
    sources.assetClassNames = assetClassNames();
    sources.transTypeNames = transTypeNames();
}

} // namespace tavrell::trading
