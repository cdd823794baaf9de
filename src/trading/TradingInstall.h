#pragma once

namespace tavrell {
struct DictionarySources;
}

namespace tavrell::trading {

/// Wires the portfolio code tables into the program: the session start loads
/// the product-type and industry-sector lists, and the trade grids name
/// their transaction types. Called once by the program before the logon.
void installTrading();

/// The asset class and transaction type names the data dictionary offers as
/// value lists; whoever builds the session's dictionary calls this on its sources.
void addPortfolioNames(DictionarySources& sources);

} // namespace tavrell::trading
