#include "ControlsInstall.h"
#include "activities/ui/ActivitiesInstall.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "shell/LogonSession.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ShellInstall.h"
#include "shell/ui/Startup.h"
#include "shell/ui/frmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrell"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELL_VERSION));

    tavrell::WidgetMessagePresenter presenter;
    tavrell::setMessagePresenter(&presenter);

    tavrell::DBase& db = tavrell::DBase::Current();
    tavrell::Session& session = tavrell::currentSession();
    tavrell::LogonSession shellSession(session);
    int result = 0;
    {
        tavrell::frmMain main(db, tavrell::sessionOptions());
        tavrell::ProgramContext program(db, main);
        // Each subsystem wires itself in: its views, grid editors, Tools
        // commands and steps of the session start.
        tavrell::installControls(program);
        tavrell::installShell(program);
        tavrell::activities::installActivities(program);

        tavrell::StartupOptions options;
        options.commandLine = QApplication::arguments().mid(1);
        // The dialogs of the start close while no other window is shown yet:
        // only the main window's closing ends the program.
        QApplication::setQuitOnLastWindowClosed(false);
        if (tavrell::StartTavrell(main, db, session, shellSession, options)) {
            QApplication::setQuitOnLastWindowClosed(true);
            result = QApplication::exec();
        }
    }
    tavrell::setMessagePresenter(nullptr);
    return result;
}
