#include "planner/ui/PlannerInstall.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "foundation/Options.h"
#include "planner/ui/AutoInstall.h"
#include "planner/ui/Planner.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"

namespace tavrell::planner {

void installPlanner(shell::ProgramContext& program)
{
    shell::HelpTopics::instance().add({QStringLiteral("Planner"), QUrl(QStringLiteral("qrc:/help/planner.html")), {shell::viewKindInfo(ViewKind::Planner).helpContext, Planner::DailyHelpContext}});
    DBase& db = program.db();
    program.views().add(ViewKind::Planner, [&db](QWidget* parent) -> shell::ChildView* {
        activities::Alarms& alarms = activities::sessionAlarms();
        return new Planner({activities::sessionScheduleServices(db, alarms), activities::sessionTaskServices(db, alarms),
                            &sessionOptions()},
                           parent);
    });
    installAutomation(program);
}

} // namespace tavrell::planner
