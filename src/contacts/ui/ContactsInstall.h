#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::contacts {

/// Wires the contacts into the program: registers the contact view for
/// `ViewKind::Contacts`, so that the File menu, the left toolbar, Find, the
/// recent lists and `OpenWindow` open it.
void installContacts(shell::ProgramContext& program);

} // namespace tavrell::contacts
