#include "controls/ui/ControlServices.h"
#include "controls/ui/LookupBoxes.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "controls/UDFMaster.h"
#include "shell/LogonSession.h"
#include "shell/RecordLookups.h"
#include "shell/ShellServices.h"
#include "shell/ui/frmMessage.h"
#include "shell/ui/Startup.h"
#include "shell/ui/frmMain.h"
#include "trading/TradingInstall.h"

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
    tavrell::shellServices().loadAllUDFs = [] { tavrell::UDFMaster1().LoadAllUDFs(); };
    tavrell::trading::installTrading();
    int result = 0;
    {
        tavrell::frmMain main(db, tavrell::sessionOptions());
        tavrell::InstallControlServices();
        tavrell::installIntraOfficeMessages(
            {tavrell::luTextLookupBoxes(db), [&db](int id) { return tavrell::GetContactName(db, id); }, {}});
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
