#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::vornick {

/// Wires the database management utility into its program: the title its
/// messages show. The program holds no session database
/// (`ProgramContext::hasDatabase()` is false).
void installVornick(shell::ProgramContext& program);

} // namespace tavrell::vornick
