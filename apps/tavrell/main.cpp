#include "ProgramInstall.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "shell/LogonSession.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/Startup.h"
#include "shell/ui/frmMain.h"

int main(int argc, char** argv)
{
    // An error nothing caught is told in words; the program goes on.
    tavrell::shell::ProgramStart start(argc, argv, QStringLiteral(TAVRELL_VERSION));
    tavrell::DBase& db = tavrell::DBase::Current();
    tavrell::Session& session = tavrell::currentSession();
    tavrell::shell::LogonSession shellSession(session);
    tavrell::shell::frmMain main(db, tavrell::sessionOptions());
    tavrell::shell::ProgramContext program(db, main);
    tavrell::installProgram(program);

    // The options hold no copy of the command line once the start is over,
    // so that its password is wiped where it lies.
    const bool started = tavrell::shell::StartTavrell(main, db, session, shellSession,
                                                      tavrell::shell::StartupOptions{.commandLine = start.commandLine()});
    return start.run(started);
}
