#include "analysis/ui/AnalysisInstall.h"

#include "analysis/ui/frmCalculators.h"
#include "foundation/Options.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"

#include <QWidget>

namespace tavrell::analysis {

void installAnalysis(shell::ProgramContext& program)
{
    program.toolsCommands().add(QStringLiteral("FinancialCalculators"), [](QObject* mainWindow) {
        showFinancialCalculators(sessionOptions(), qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::analysis
