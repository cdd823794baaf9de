/*
 * Brings loosely typed input into the form a history row stores: a day without a time, a time
 * without a day, and whole minutes. The three functions share no state, and unusable input gives
 * Null or 0.
 */
#include "contacts/HistoryRows.h"

#include "foundation/DecimalNumber.h"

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
    // Text holding only a time is no valid date and time, so the plain time conversion gets a
    // second try.
    if (!value.toDateTime().isValid())
        time = value.toTime();
    if (!time.isValid())
        return {};
    // Milliseconds are dropped: 14:05:09.750 is stored as 14:05:09.
    return QDateTime(QDate(1899, 12, 30), QTime(time.hour(), time.minute(), time.second()));
}

int durationMinutes(const QVariant& value)
{
    // Read as the user types numbers: the duration field shows them grouped
    // ("1,500"), which a plain conversion refuses.
    const auto number = DecimalNumber::parse(value.toString().trimmed());
    if (!number)
        return 0;
    const double minutes = number->toDouble();
    if (!std::isfinite(minutes) || minutes <= 0)
        return 0;
    // Capped before the cast, as converting a double outside the range of int is undefined.
    // Fractions round down below: 90.7 gives 90.
    if (minutes >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::floor(minutes));
}

} // namespace tavrell::contacts
