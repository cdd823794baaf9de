#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::setup {

/// Wires set-up into the program: the entry rules of the code lists that
/// carry a type, category or code; the data dictionary following a list the
/// code-list editor changed; the code-list picker as the report run's
/// "Select Investment Objective"; the help page of the code lists.
void installSetup(shell::ProgramContext& program);

} // namespace tavrell::setup
