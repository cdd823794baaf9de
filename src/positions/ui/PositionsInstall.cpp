/*
 * Registers the missing price check with the shell at start: its help pages and the Tools command
 * that runs it.
 */
#include "positions/ui/PositionsInstall.h"
#include "positions/ui/PositionsWindowsHelp.h"

#include "positions/ui/MissingPricesCommand.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/HelpTopics.h"
#include "positions/ui/frmMIA_Prices.h"

#include <QWidget>

namespace tavrell::positions {

void installPositions(shell::ProgramContext& program)
{
    addPositionsWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Missing Month End Prices"), QUrl(QStringLiteral("qrc:/help/missing-prices.html")), {MissingPricesHelpContext}});
    DBase& db = program.db();
    // The command holds db by reference, so the database must outlive it; visibility is asked anew
    // at each run, not fixed at installation.
    program.toolsCommands().add(QStringLiteral("MissingPrices"), [&db](QObject* mainWindow) {
        checkMonthEndPrices(db, shell::recordAccess().visibility(), qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::positions
