/*
 * Makes the planner available to the program by registering its help topics, a factory for its
 * view and its automation. The factory runs for each view opened, so each planner gets service
 * objects built at that moment from the session's alarms, options and database.
 */
#include "planner/ui/PlannerInstall.h"
#include "planner/ui/PlannerWindowsHelp.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "foundation/Options.h"
#include "planner/ui/AutoInstall.h"
#include "planner/ui/Planner.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"

namespace tavrell::planner {

void installPlanner(shell::ProgramContext& program)
{
    addPlannerWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Planner"), QUrl(QStringLiteral("qrc:/help/planner.html")), {shell::viewKindInfo(ViewKind::Planner).helpContext, Planner::DailyHelpContext}});
    DBase& db = program.db();
    // The factory keeps a reference to the database, which must therefore live as long as views
    // can be opened. The caller's parent is passed on to the new view. The clock service stays
    // unset here, so the planner uses its fallback for the current day.
    program.views().add(ViewKind::Planner, [&db](QWidget* parent) -> shell::ChildView* {
        activities::Alarms& alarms = activities::sessionAlarms();
        PlannerServices services{activities::sessionScheduleServices(db, alarms),
                                 activities::sessionTaskServices(db, alarms), &sessionOptions()};
        services.printDefaults = [](int group, const QStringList& names, const QList<int>& ids) {
            return reports::ReportRuns().PrintDefaultReports(reports::ReportGroupKind{group}, names, ids, false);
        };
        services.selectReports = [](int group, QObject* view) { return shell::SelectReportsFor(group, view); };
        return new Planner(std::move(services), parent);
    });
    installAutomation(program);
}

} // namespace tavrell::planner
