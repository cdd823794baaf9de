#include "planner/ui/PlannerRunner.h"

#include "foundation/DateMath.h"

namespace tavrell::planner {


recordview::AutoStepShow plannerStepShow(const shell::AutoStep& step)
{
    return recordview::commitmentViewStepShow(step);
}

QDate commitmentDay(const QDate& baseDate, const shell::AutoStep& step)
{
    const QDateTime base(baseDate, QTime(0, 0));
    const QDateTime day = step.intfld[4] != 0
        ? AlignToWeekday(base, step.intfld[4], step.intfld[0])
        : AddDateInterval(base, int(DateUnit::Days), step.intfld[0], step.intfld[2] == 1, step.intfld[3] == 1);
    return day.date();
}

} // namespace tavrell::planner
