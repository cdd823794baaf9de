#include "analysis/ui/AnalysisInstall.h"

#include "analysis/ManagerialReports.h"
#include "analysis/PortfolioHoldingsScreen.h"
#include "analysis/ui/frmCalculators.h"
#include "catalog/ListStore.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "performance/ui/frmQVH.h"
#include "reports/render/ReportGatherers.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"

#include <QApplication>
#include <QWidget>

namespace tavrell::analysis {

void installAnalysis(shell::ProgramContext& program)
{
    program.toolsCommands().add(QStringLiteral("FinancialCalculators"), [](QObject* mainWindow) {
        showFinancialCalculators(sessionOptions(), qobject_cast<QWidget*>(mainWindow));
    });

    // The managerial reports ask their criteria over the window that runs them.
    DBase& db = program.db();
    addManagerialGatherers(reports::programReportGatherers(),
                           {.blockTrade =
                                [&db] {
                                    return performance::askBlockTradeCriteria(db, sessionChoices(),
                                                                              QApplication::activeWindow());
                                },
                            .crossReference =
                                [&db] {
                                    return performance::askCrossReferenceCriteria(db, sessionChoices(),
                                                                                  QApplication::activeWindow());
                                },
                            .holdings =
                                [&db] {
                                    return performance::askHoldingsCriteria(db, sessionChoices(),
                                                                            QApplication::activeWindow());
                                }});

    // Lists with holdings conditions run through the position engine.
    catalog::ListStore::setHoldingsScreen(std::make_shared<PortfolioHoldingsScreen>(
        db, [] { return shell::recordAccess().visibility(); }, &sessionChoices()));
}

} // namespace tavrell::analysis
