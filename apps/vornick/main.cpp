#include "shell/ui/ProgramContext.h"
#include "shell/ui/ProgramStart.h"
#include "vornick/ui/VornickInstall.h"
#include "vornick/ui/frmVornick.h"

int main(int argc, char** argv)
{
    tavrell::shell::ProgramStart start(argc, argv, QStringLiteral(TAVRELL_VERSION));
    // No logon and no office held open: each operation opens what its tab names.
    tavrell::vornick::frmVornick window;
    tavrell::shell::ProgramContext program(window);
    tavrell::vornick::installVornick(program);
    window.show();
    window.settleInterruptedWork();
    return start.run(true);
}
