#include "recordview/AutoSteps.h"

#include "foundation/DateMath.h"

#include <QDateTime>

namespace tavrell::recordview {

QDate commitmentDay(const QDate& baseDate, int days, int countWeekend, int toMonday)
{
    return AddDateInterval(QDateTime(baseDate, QTime(0, 0)), 0, days, countWeekend == 1, toMonday == 1).date();
}

QString finishedText(const QString& title)
{
    return QStringLiteral("You have finished \"") + title
           + QStringLiteral("\".  Would you like to repeat the automation or are you finished?");
}

} // namespace tavrell::recordview
