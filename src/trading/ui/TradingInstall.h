#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {
}

namespace tavrell::trading {

/// Wires the portfolio code tables into the program: the session start loads
/// the product-type and industry-sector lists, and the trade grids name
/// their transaction types.
void installTrading(shell::ProgramContext& program);

} // namespace tavrell::trading
