#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::home {

/// Registers the home page for the area `ViewKind::Home`: the File menu,
/// the home button and the left toolbar offer it, and it is the start view
/// when the options say so.
void installHome(shell::ProgramContext& program);

} // namespace tavrell::home
