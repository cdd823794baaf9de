#include "ProgramInstall.h"
#include "foundation/DBase.h"
#include "foundation/Logon.h"
#include "foundation/Options.h"
#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "foundation/ui/GuardedApplication.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "shell/LogonSession.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/Startup.h"
#include "shell/ui/frmMain.h"

#include <utility>

int main(int argc, char** argv)
{
    // An error nothing caught is told in words; the program goes on.
    tavrell::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrell"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELL_VERSION));
    QStringList commandLine = QApplication::arguments().mid(1);
    // Read: from now on other users of the computer see no password in the
    // process list.
    tavrell::HidePasswordArgument(argc, argv);

    tavrell::WidgetMessagePresenter presenter;
    tavrell::setMessagePresenter(&presenter);

    tavrell::DBase& db = tavrell::DBase::Current();
    tavrell::Session& session = tavrell::currentSession();
    tavrell::shell::LogonSession shellSession(session);
    int result = 0;
    {
        tavrell::shell::frmMain main(db, tavrell::sessionOptions());
        tavrell::shell::ProgramContext program(db, main);
        tavrell::installProgram(program);

        tavrell::shell::StartupOptions options;
        options.commandLine = std::exchange(commandLine, {});
        // The dialogs of the start close while no other window is shown yet:
        // only the main window's closing ends the program.
        QApplication::setQuitOnLastWindowClosed(false);
        const bool started = tavrell::shell::StartTavrell(main, db, session, shellSession, options);
        for (QString& argument : options.commandLine)
            tavrell::PasswordHash::wipe(argument);
        if (started) {
            QApplication::setQuitOnLastWindowClosed(true);
            result = QApplication::exec();
        } else {
            // A logon that was refused or cancelled is no normal end.
            result = 1;
        }
    }
    tavrell::setMessagePresenter(nullptr);
    return result;
}
