#pragma once

namespace tavrell {
class ProgramContext;
}

namespace tavrell::trading {

/// Wires the portfolio code tables into the program: the session start loads
/// the product-type and industry-sector lists, and the trade grids name
/// their transaction types.
void installTrading(ProgramContext& program);

} // namespace tavrell::trading
