// The planner view's part in automation runs; the run itself is PlannerRunner's.
#include "activities/ActivityEdit.h"
#include "activities/ui/frmReminder.h"
#include "planner/ui/Planner.h"

namespace tavrell::planner {

PlannerRunner& Planner::runner()
{
    if (!m_runner) {
        PlannerRunner::Hooks hooks;
        // The source is asked when a script runs, so the order of the installs does not matter.
        hooks.script = [](int id) -> std::optional<shell::AutoScript> {
            const shell::AutoScriptSource* source = shell::autoScriptSource();
            return source ? source->script(id) : std::nullopt;
        };
        hooks.scheduleCommitment = [this](const QDate& day, int type, const QString& text) {
            const activities::ScheduleServices& s = m_services.schedule;
            const activities::ActivityContext ctx{.db = s.db,
                                                  .session = s.session,
                                                  .stamps = s.stamps,
                                                  .alarms = s.alarms,
                                                  .defaultType = s.defaultType,
                                                  .today = s.today};
            std::unique_ptr<activities::ActivityEditor> editor =
                s.makeEditor ? s.makeEditor(ctx, this) : std::make_unique<activities::frmReminder>(ctx, this);
            const std::optional<activities::ReminderRec> saved =
                activities::AddActivity(ctx, *editor, {.day = day, .type = type, .text = text});
            if (saved)
                refillAll();
            return saved.has_value();
        };
        hooks.showTab = [this](int tab) {
            if (tab >= 0 && tab < tabPlanner->count())
                showTab(PlannerTab(tab));
        };
        m_runner = std::make_unique<PlannerRunner>(this, std::move(hooks));
    }
    return *m_runner;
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

void Planner::tbDeActivate()
{
    if (m_runner)
        m_runner->setActive(false);
}

} // namespace tavrell::planner
