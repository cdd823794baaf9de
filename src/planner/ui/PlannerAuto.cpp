// The planner view's part in automation runs; the run itself is the shared one.
#include "activities/ActivityEdit.h"
#include "activities/ui/frmReminder.h"
#include "planner/ui/Planner.h"

namespace tavrell::planner {

recordview::AutoRun& Planner::runner()
{
    if (!m_runner) {
        recordview::AutoRun::Hooks hooks;
        hooks.script = recordview::sourcedScript;
        hooks.show = plannerStepShow;
        hooks.runStep = [this](const shell::AutoStep& step) {
            switch (shell::AutoStepCode(step.activity)) {
            case shell::AutoStepCode::ScheduleCommitment:
                scheduleCommitment(step);
                return recordview::StepOutcome::Next;
            case shell::AutoStepCode::ChangeFolder:
                if (step.intfld[1] >= 0 && step.intfld[1] < tabPlanner->count())
                    showTab(PlannerTab(step.intfld[1]));
                return recordview::StepOutcome::Wait;
            default:
                return recordview::StepOutcome::Wait;
            }
        };
        m_runner = std::make_unique<recordview::AutoRun>(this, std::move(hooks));
    }
    return *m_runner;
}

void Planner::scheduleCommitment(const shell::AutoStep& step)
{
    const activities::ScheduleServices& s = m_services.schedule;
    const activities::ActivityContext ctx = activityContext();
    std::unique_ptr<activities::ActivityEditor> editor =
        s.makeEditor ? s.makeEditor(ctx, this) : std::make_unique<activities::frmReminder>(ctx, this);
    const std::optional<activities::ReminderRec> saved = activities::AddActivity(
        ctx, *editor, {.day = commitmentDay(runner().script().baseDate, step), .type = step.intfld[1], .text = step.strfld[0]});
    if (saved)
        refillAll();
}

bool Planner::hasAutomation() const
{
    return shell::autoScriptSource() != nullptr;
}

void Planner::RunAuto(int nIndex, bool bReset)
{
    runner().RunAuto(nIndex, bReset);
}

void Planner::StopAuto()
{
    if (m_runner)
        m_runner->StopAuto();
}

void Planner::RepeatAuto(int nIndex, bool bReset)
{
    runner().RepeatAuto(nIndex, bReset);
}

} // namespace tavrell::planner
