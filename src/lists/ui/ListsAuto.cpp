// The lists view's part in automation runs; the run itself is the shared one.
#include "recordview/AutoSteps.h"
#include "recordview/ui/AutoRun.h"
#include "foundation/AppMsgBox.h"
#include "lists/ui/Lists.h"
#include "shell/AutoScripts.h"

#include <QTabWidget>
#include <QTreeWidget>

namespace tavrell::lists {

using shell::AutoStepCode;

recordview::AutoRun::Hooks Lists::scriptHooks()
{
    recordview::AutoRun::Hooks hooks;
    hooks.script = recordview::sourcedScript;
    // Schedule Commitment is done at once: the step window offers nothing meanwhile.
    hooks.show = recordview::commitmentViewStepShow;
    // The handler captures this view, so the hooks must not be run once the view is gone.
    hooks.runStep = [this](const shell::AutoStep& step) {
        switch (AutoStepCode(step.activity)) {
        case AutoStepCode::ScheduleCommitment:
            return scheduleCommitment(step) ? recordview::StepOutcome::Next : recordview::StepOutcome::Stopped;
        case AutoStepCode::ChangeFolder:
            // The tab index comes from the script, so it is checked against the tabs there are.
            // With three tabs, 0 to 2 switch and 3 or -1 leaves the tab as it stands; the run
            // waits either way.
            if (step.intfld[1] >= 0 && step.intfld[1] < tabList->count())
                tabList->setCurrentIndex(step.intfld[1]);
            return recordview::StepOutcome::Wait;
        default:
            return recordview::StepOutcome::Wait;
        }
    };
    return hooks;
}

bool Lists::scheduleCommitment(const shell::AutoStep& step)
{
    const ListEntry* entry = chosenList();
    if (m_entries.isEmpty() || lvwLists->topLevelItemCount() == 0 || !entry) {
        AppMsgBox(QStringLiteral("No list selected.  Automation canceled."), vbOKOnly | vbInformation);
        return false;
    }
    // The id is taken before the tab changes, so nothing after that reads through the entry
    // pointer.
    const qint32 listId = entry->id;
    tabList->setCurrentIndex(PlanTab);
    // The Lists area's steps are always in day mode.
    const QDate day = recordview::commitmentDay(runner().script().baseDate, step.intfld[0], step.intfld[2], step.intfld[3]);
    // One step fills the whole activity: intfld 0, 2 and 3 were used up for the day, intfld 1 is
    // the type and strfld 0 the text.
    Tasks1->addActivity({.whereFrom = activities::WhereFrom::MarketingList,
                         .day = day,
                         .listId = listId,
                         .type = step.intfld[1],
                         .text = step.strfld[0]});
    return true;
}

void Lists::tbDeActivate()
{
    setScriptsActive(false);
}

} // namespace tavrell::lists
