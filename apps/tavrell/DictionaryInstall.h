#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell {

/// Builds the session's data dictionary at logon, from the session's code
/// lists, user-field definitions, terms, visible users and the portfolio
/// code names, and rebuilds a user-field map whenever that table's field
/// definitions change. The dictionary sits in the catalogue layer, below the
/// subsystems that give it its sources; the program wires them together.
void installDataDictionary(shell::ProgramContext& program);

} // namespace tavrell
