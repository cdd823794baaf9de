#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::setup {

/// Wires set-up into the program: the entry rules of the code lists that
/// carry a type, category or code; the data dictionary following a list the
/// code-list editor changed; the code-list picker as the report run's
/// "Select Investment Objective"; the help page of the code lists; the
/// Tools commands "Setup", "Options" and, in a replica, "RemoteSync", and
/// the session-start step that reads the replica mark.
void installSetup(shell::ProgramContext& program);

/// Where the session start reads the replica mark: before message polling
/// (the shell's first step of its own), so the Tools menu is right at once.
inline constexpr int ReplicaMarkRank = 150;

} // namespace tavrell::setup
