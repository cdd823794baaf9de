/*
 * Runs the administration program: the window opens on the current database and session, the
 * administration is installed into its context, and only then does StartSession read the command
 * line.
 */
#include "admin/ui/AdministrationInstall.h"
#include "admin/ui/frmAdmin.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ProgramStart.h"

int main(int argc, char** argv)
{
    tavrell::shell::ProgramStart start(argc, argv, QStringLiteral(TAVRELL_VERSION));
    tavrell::DBase& db = tavrell::DBase::Current();
    tavrell::admin::frmAdmin window(db, tavrell::currentSession());
    tavrell::shell::ProgramContext program(db, window);
    tavrell::admin::installAdministration(program);
    return start.run(window.StartSession(start.commandLine()));
}
