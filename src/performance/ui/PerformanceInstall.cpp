/*
 * Makes the month-end save reachable: registers its help, then the Tools command that opens the
 * dialog.
 */
#include "performance/ui/PerformanceInstall.h"
#include "performance/ui/PerformanceWindowsHelp.h"

#include "performance/ui/frmMonthlySave.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/HelpTopics.h"

#include <QWidget>

namespace tavrell::performance {

void installPerformance(shell::ProgramContext& program)
{
    addPerformanceWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Month End Save"), QUrl(QStringLiteral("qrc:/help/month-end-save.html")), {MonthEndSaveHelpContext}});
    DBase& db = program.db();
    // The handler keeps a reference to the database, so the database must outlive the command. A
    // sender that is no widget gives a null parent.
    program.toolsCommands().add(QStringLiteral("MonthSave"), [&db](QObject* mainWindow) {
        ShowMonthlySave(db, shell::recordAccess(), qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::performance
