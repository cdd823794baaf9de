/*
 * Runs the logon, and only when it succeeds sets up the session under the hourglass.
 */
#include "foundation/ui/StartUp.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "foundation/ui/LogonDialog.h"

#include <QCoreApplication>

namespace tavrell {

bool StartApplication(DBase& db, Session& session, const QStringList& arguments)
{
    {
        // The inner block destroys the dialog before the set-up begins.
        LogonDialog dialog(db, session);
        if (!dialog.ShowMe(arguments))
            return false;
    }
    HourglassOn();
    InitConfig(session);
    QCoreApplication::processEvents();
    HourglassOff();
    return true;
}

} // namespace tavrell
