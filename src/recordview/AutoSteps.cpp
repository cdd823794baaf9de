#include "recordview/AutoSteps.h"

#include "controls/FieldEntry.h"
#include "foundation/DateMath.h"

#include <QDateTime>
#include <algorithm>

namespace tavrell::recordview {

QDate heldCommitmentDay(const QDate& day)
{
    // Counted from a base date near either end, a day past them would show
    // with a five-digit year (or none) in the editor, whose date box holds
    // neither; the commitment takes the last (first) day it holds.
    return day.isValid() ? std::clamp(day, controls::FirstFieldDay(), controls::LastFieldDay()) : day;
}

QDate commitmentDay(const QDate& baseDate, int days, int countWeekend, int toMonday)
{
    return heldCommitmentDay(
        AddDateInterval(QDateTime(baseDate, QTime(0, 0)), 0, days, countWeekend == 1, toMonday == 1).date());
}

QString finishedText(const QString& title)
{
    return QStringLiteral("You have finished \"") + title
           + QStringLiteral("\".  Would you like to repeat the automation or are you finished?");
}

} // namespace tavrell::recordview
