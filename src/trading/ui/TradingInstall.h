#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell::controls {
struct GridServices;
}
namespace tavrell {
class ChoiceCache;
}

namespace tavrell::trading {

/// Wires the portfolio code tables into the program: the session start loads
/// the product-type and industry-sector lists, and the trade grids name
/// their transaction types.
void installTrading(shell::ProgramContext& program);

/// Gives the record grids of trades their transaction type names, net
/// values and quantities (options in contracts, by the product types of
/// `choices`, which must outlive the services; the session's when null).
void installTradeCells(controls::GridServices& services, const ChoiceCache* choices = nullptr);

} // namespace tavrell::trading
