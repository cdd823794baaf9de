#include "exchange/ui/ExchangeInstall.h"

#include "exchange/ui/frmImportExport.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"

#include <QWidget>

namespace tavrell::exchange {

void installExchange(shell::ProgramContext& program)
{
    DBase& db = program.db();
    program.toolsCommands().add(QStringLiteral("ImportExport"), [&db](QObject* mainWindow) {
        ShowImportExport(db, qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::exchange
