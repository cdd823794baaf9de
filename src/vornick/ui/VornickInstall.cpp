/*
 * Registers the help pages of the program's windows, then sets the title of its message boxes and
 * installs the help key.
 */
#include "vornick/ui/VornickInstall.h"
#include "vornick/ui/VornickWindowsHelp.h"

#include "foundation/AppMsgBox.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell::vornick {

void installVornick(shell::ProgramContext& program)
{
    addVornickWindowsHelp();
    (void)program;
    setAppTitle(QStringLiteral("Vornick"));
    shell::installHelpKey();
}

} // namespace tavrell::vornick
