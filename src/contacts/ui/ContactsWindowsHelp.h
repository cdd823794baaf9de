#pragma once

namespace tavrell::contacts {

/// Adds the help pages of this subsystem's windows and registers each
/// window with its help context, so that F1 in it opens its own page.
void addContactsWindowsHelp();

} // namespace tavrell::contacts
