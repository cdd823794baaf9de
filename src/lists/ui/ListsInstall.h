#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::lists {

/// Registers the marketing-lists view for the area `ViewKind::Lists`.
void installLists(shell::ProgramContext& program);

} // namespace tavrell::lists
