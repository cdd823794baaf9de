#include "shell/ui/Startup.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/FirstRun.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "foundation/OfficeSwap.h"
#include "foundation/ui/FirstRunDialog.h"
#include "foundation/ui/StartUp.h"
#include "shell/Reported.h"
#include "shell/ui/frmMain.h"

#include <QDir>
#include <QFileInfo>

namespace tavrell::shell {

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
    rememberOffice(section, ConnectionSettings::sqlite(path));
    WriteIniValue(QStringLiteral("LG"), section, answers.Logon);
}

namespace {
/// The first start on a computer: offers a new office when no database is
/// named and none stands at the usual place.
void offerNewOffice(frmMain& main, DBase& db, const StartupOptions& options)
{
    const QString path = absoluteDatabasePath(defaultDatabasePath());
    const QString section = programSection();
    if (!ReadIniValue(QStringLiteral("Database"), section).isEmpty() || rememberedServer(section)
        || QFileInfo::exists(path))
        return;
    HourglassOff();
    // Said before anyone types the first employee's details in vain; the
    // logon dialog then lets the user choose another place or a server.
    if (const QString problem = newOfficeFolderProblem(path); !problem.isEmpty()) {
        AppMsgBox(QStringLiteral("No office database has been set up on this computer yet, and none can be "
                                 "created at the usual place.\n\n%1")
                      .arg(problem),
                  vbOKOnly | vbExclamation, QStringLiteral("New Office"));
        return;
    }
    const int answer = AppMsgBox(QStringLiteral("No office database has been set up on this computer yet.\n\n"
                                                "Do you want to create a new office database at\n%1?\n\n"
                                                "Answer No to use an office that already exists, or one on a "
                                                "database server: the logon dialog's Database part chooses it.")
                                     .arg(QDir::toNativeSeparators(path)),
                                 vbYesNo | vbQuestion, QStringLiteral("New Office"));
    if (answer != vbYes)
        return;
    const auto answers = options.askFirstRun ? options.askFirstRun(main) : FirstRunDialog::ask(&main);
    if (!answers)
        return;
    HourglassOn();
    CreateOffice(db, path, *answers);
    HourglassOff();
    AppMsgBox(QStringLiteral("The new office database\n%1\nis ready. Log on as %2.")
                  .arg(QDir::toNativeSeparators(path), answers->Logon),
              vbInformation, QStringLiteral("New Office"));
}
/// A restore or compaction that a stop interrupted is finished or undone
/// before anything opens the office (or offers a new one where the office
/// seemed gone), and the work folders it left are removed; said in words.
void settleInterruptedWork()
{
    const QString section = programSection();
    if (rememberedServer(section))
        return;
    QString path = ReadIniValue(QStringLiteral("Database"), section);
    path = absoluteDatabasePath(path.isEmpty() ? defaultDatabasePath() : path);
    if (const QStringList told = OfficeSwap::recover(path); !told.isEmpty()) {
        HourglassOff();
        AppMsgBox(told.join(QStringLiteral("\n\n")), vbOKOnly | vbInformation);
    }
}
} // namespace

bool StartTavrell(frmMain& main, DBase& db, Session& session, ShellSession& shellSession,
                  const StartupOptions& options)
{
    bool started = false;
    RunReported([&] {
        settleInterruptedWork();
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

} // namespace tavrell::shell
