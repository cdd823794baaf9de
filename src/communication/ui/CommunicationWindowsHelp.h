#pragma once

namespace tavrell::communication {

/// Adds the help pages of this subsystem's windows and registers each
/// window with its help context, so that F1 in it opens its own page.
void addCommunicationWindowsHelp();

} // namespace tavrell::communication
