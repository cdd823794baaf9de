#include "shell/ui/Startup.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/FirstRun.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/StartUp.h"
#include "shell/Reported.h"
#include "shell/ui/frmMain.h"

#include <QDir>
#include <QFileInfo>

namespace tavrell {

void CreateOffice(DBase& db, const QString& path, const FirstRunAnswers& answers)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DbError(DbError::Kind::Other, QStringLiteral("The folder of %1 cannot be created.").arg(QDir::toNativeSeparators(path)));
    try {
        db.createDatabase(ConnectionSettings::sqlite(path));
        FirstRunSetup::apply(db, answers);
    } catch (...) {
        db.CloseDB();
        throw;
    }
    db.CloseDB();
    const QString section = programSection();
    WriteIniValue(QStringLiteral("Database"), section, path);
    WriteIniValue(QStringLiteral("LG"), section, answers.Logon);
}

namespace {
/// The first start on a computer: offers a new office when no database is
/// named and none stands at the usual place.
void offerNewOffice(frmMain& main, DBase& db, const StartupOptions& options)
{
    const QString path = defaultDatabasePath();
    if (!ReadIniValue(QStringLiteral("Database"), programSection()).isEmpty() || QFileInfo::exists(path))
        return;
    HourglassOff();
    const int answer = AppMsgBox(QStringLiteral("No office database has been set up on this computer yet.\n\n"
                                                "Do you want to create a new office database?"),
                                 vbYesNo | vbQuestion, QStringLiteral("New Office"));
    if (answer != vbYes)
        return;
    const auto answers = options.askFirstRun ? options.askFirstRun(main) : FirstRunDialog::ask(&main);
    if (!answers)
        return;
    HourglassOn();
    CreateOffice(db, path, *answers);
    HourglassOff();
    AppMsgBox(QStringLiteral("The new office database is ready. Log on as %1.").arg(answers->Logon), vbInformation,
              QStringLiteral("New Office"));
}
} // namespace

bool StartTavrell(frmMain& main, DBase& db, Session& session, ShellSession& shellSession,
                  const StartupOptions& options)
{
    bool started = false;
    RunReported([&] {
        if (options.commandLine.isEmpty())
            offerNewOffice(main, db, options);
        if (!StartApplication(db, session, options.commandLine))
            return;
        HourglassOn();
        main.MainStartSession(shellSession);
        main.show();
        HourglassOff();
        started = true;
    }, vbOKOnly);
    return started;
}

} // namespace tavrell
