// The planner view's part in automation runs; the run itself is the shared one.
#include "activities/ActivityEdit.h"
#include "activities/ui/frmReminder.h"
#include "planner/ui/Planner.h"

namespace tavrell::planner {

// The hooks capture this view, so a run that holds them must not outlive it. Both Change Folder
// and steps with no case of their own end in Wait, even when no tab was switched.
recordview::AutoRun::Hooks Planner::scriptHooks()
{
    recordview::AutoRun::Hooks hooks;
    hooks.script = recordview::sourcedScript;
    hooks.show = plannerStepShow;
    hooks.runStep = [this](const shell::AutoStep& step) {
        switch (shell::AutoStepCode(step.activity)) {
        case shell::AutoStepCode::ScheduleCommitment:
            scheduleCommitment(step);
            return recordview::StepOutcome::Next;
        case shell::AutoStepCode::ChangeFolder:
            // The tab number comes from the script, so it is checked before the cast: with four
            // tabs 3 is shown, while 4 or -1 leaves the current tab.
            if (step.intfld[1] >= 0 && step.intfld[1] < tabPlanner->count())
                showTab(PlannerTab(step.intfld[1]));
            return recordview::StepOutcome::Wait;
        default:
            return recordview::StepOutcome::Wait;
        }
    };
    return hooks;
}

void Planner::scheduleCommitment(const shell::AutoStep& step)
{
    const activities::ScheduleServices& s = m_services.schedule;
    const activities::ActivityContext ctx = activityContext();
    // Without a makeEditor service the editor is a frmReminder. The unique_ptr deletes it on
    // return, before its parent could.
    std::unique_ptr<activities::ActivityEditor> editor =
        s.makeEditor ? s.makeEditor(ctx, this) : std::make_unique<activities::frmReminder>(ctx, this);
    const std::optional<activities::ReminderRec> saved = activities::AddActivity(
        ctx, *editor, {.day = commitmentDay(runner().script().baseDate, step), .type = step.intfld[1], .text = step.strfld[0]});
    // An empty result leaves the tabs as they were.
    if (saved)
        refillAll();
}

} // namespace tavrell::planner
