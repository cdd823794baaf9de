#include "admin/ui/AdministrationInstall.h"
#include "admin/ui/frmAdmin.h"
#include "foundation/DBase.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "foundation/ui/GuardedApplication.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "shell/ui/ProgramContext.h"

#include <QApplication>

#include <utility>

int main(int argc, char** argv)
{
    tavrell::GuardedApplication app(argc, argv);
    // The same name as the main program: the same data folder and settings.
    QApplication::setApplicationName(QStringLiteral("Tavrell"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELL_VERSION));
    QStringList commandLine = QApplication::arguments().mid(1);
    tavrell::HidePasswordArgument(argc, argv);

    tavrell::WidgetMessagePresenter presenter;
    tavrell::setMessagePresenter(&presenter);

    tavrell::DBase& db = tavrell::DBase::Current();
    int result = 0;
    {
        tavrell::admin::frmAdmin window(db, tavrell::currentSession());
        tavrell::shell::ProgramContext program(db, window);
        tavrell::admin::installAdministration(program);

        QApplication::setQuitOnLastWindowClosed(false);
        const bool started = window.StartSession(std::exchange(commandLine, {}));
        for (QString& argument : commandLine)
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
