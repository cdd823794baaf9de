#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell::records {

/// Wires the account and product records into the program: the editor of
/// the price and split grids and the product view (`ViewKind::Products`).
void installRecords(shell::ProgramContext& program);

} // namespace tavrell::records
