#pragma once

namespace tavrell::catalog {
struct DictionarySources;
}
namespace tavrell {
}

namespace tavrell::trading {

/// The asset class and transaction type names the data dictionary offers as
/// value lists; whoever builds the session's dictionary calls this on its sources.
void addPortfolioNames(catalog::DictionarySources& sources);

} // namespace tavrell::trading
