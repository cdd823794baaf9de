#include "contacts/HistoryRows.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace tavrell::contacts {

QVariant historyDay(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    const QDateTime at = value.toDateTime();
    if (at.isValid())
        return QDateTime(at.date(), QTime(0, 0));
    const QDate day = value.toDate();
    return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
}

QVariant historyTime(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    QTime time = value.toDateTime().time();
    if (!value.toDateTime().isValid())
        time = value.toTime();
    if (!time.isValid())
        return {};
    return QDateTime(QDate(1899, 12, 30), QTime(time.hour(), time.minute(), time.second()));
}

int durationMinutes(const QVariant& value)
{
    bool ok = false;
    const double minutes = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(minutes) || minutes <= 0)
        return 0;
    if (minutes >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::floor(minutes));
}

} // namespace tavrell::contacts
