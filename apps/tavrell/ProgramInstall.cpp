/*
 * Passes one ProgramContext through the install function of each subsystem, so that all of them
 * add their parts to the same program. The controls come first and the data dictionary last.
 * Nothing is returned or checked between the calls.
 */
#include "ProgramInstall.h"

#include "ControlsInstall.h"
#include "DictionaryInstall.h"
#include "activities/ui/ActivitiesInstall.h"
#include "analysis/ui/AnalysisInstall.h"
#include "billing/ui/BillingInstall.h"
#include "contacts/ui/ContactsInstall.h"
#include "exchange/ui/ExchangeInstall.h"
#include "home/ui/HomeInstall.h"
#include "lists/ui/ListsInstall.h"
#include "performance/ui/PerformanceInstall.h"
#include "planner/ui/PlannerInstall.h"
#include "positions/ui/PositionsInstall.h"
#include "projects/ui/ProjectsInstall.h"
#include "records/ui/RecordsInstall.h"
#include "reports/designer/ui/ReportDesignerInstall.h"
#include "reports/model/ui/FactoryReportsInstall.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "reports/window/ui/SelectReportsInstall.h"
#include "setup/ui/SetupInstall.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ShellInstall.h"
#include "trading/ui/TradingInstall.h"

namespace tavrell {

void installProgram(shell::ProgramContext& program)
{
    // Sets the field pickers before the subsystems below install their views.
    installControls(program);
    shell::installShell(program);
    contacts::installContacts(program);
    activities::installActivities(program);
    trading::installTrading(program);
    positions::installPositions(program);
    performance::installPerformance(program);
    records::installRecords(program);
    billing::installBilling(program);
    projects::installProjects(program);
    planner::installPlanner(program);
    home::installHome(program);
    analysis::installAnalysis(program);
    reports::installFactoryReports(program);
    reports::installReportWindow(program);
    reports::installReportSelection(program);
    reports::installReportDesigner(program);
    exchange::installExchange(program);
    lists::installLists(program);
    setup::installSetup(program);
    // Kept last: it wraps whatever UDFChange handler is set by then and runs it before its own
    // rebuild. Code that simply assigned that handler afterwards would drop the rebuild of the
    // field maps.
    installDataDictionary(program);
}

} // namespace tavrell
