/*
 * Tells the planner how to show a script's step and works out the day a commitment step falls on.
 */
#include "planner/ui/PlannerRunner.h"

#include "foundation/DateMath.h"
#include "recordview/AutoSteps.h"

namespace tavrell::planner {


recordview::AutoStepShow plannerStepShow(const shell::AutoStep& step)
{
    return recordview::commitmentViewStepShow(step);
}

QDate commitmentDay(const QDate& baseDate, const shell::AutoStep& step)
{
    // Zero means no weekday is asked for, so days are counted instead.
    if (step.intfld[4] == 0)
        return recordview::commitmentDay(baseDate, step.intfld[0], step.intfld[2], step.intfld[3]);
    return recordview::heldCommitmentDay(
        AlignToWeekday(QDateTime(baseDate, QTime(0, 0)), step.intfld[4], step.intfld[0]).date());
}

} // namespace tavrell::planner
