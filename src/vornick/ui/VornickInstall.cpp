#include "vornick/ui/VornickInstall.h"

#include "foundation/AppMsgBox.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell::vornick {

void installVornick(shell::ProgramContext& program)
{
    (void)program;
    setAppTitle(QStringLiteral("Vornick"));
}

} // namespace tavrell::vornick
