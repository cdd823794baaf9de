#include "foundation/DateMath.h"

#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"

#include <QAtomicInt>
#include <algorithm>
#include <cmath>

namespace tavrell {

namespace {

constexpr int DefaultSlotMinutes = 30;
constexpr int MinimumSlotMinutes = 5;
QAtomicInt g_slotMinutes(DefaultSlotMinutes);

// `dt`'s time of day on another day. A day's start stays a day's start: a
// midnight that the local zone skips gives that day's first moment, not an
// invalid date-time, and the first moment of such a day (stored as its
// midnight) gives the other day's midnight, not its one o'clock.
QDateTime onDay(const QDateTime& dt, const QDate& day)
{
    if (dt.timeSpec() == Qt::LocalTime) {
        const QDateTime moment = LocalDateTime(day, IsDayStart(dt) ? QTime(0, 0) : dt.time());
        // A time the clocks skip that day (01:30 where they go from 01:00 to
        // 02:00) is no moment at all: it is the time as long after the day's
        // start, which the clocks then show as 02:30. The day stays the day.
        if (!moment.isValid() && day.isValid() && dt.time().isValid())
            return day.startOfDay().addMSecs(dt.time().msecsSinceStartOfDay());
        return moment;
    }
    return QDateTime(day, dt.time(), dt.timeSpec());
}

QDateTime addDays(const QDateTime& dt, qint64 days)
{
    return onDay(dt, dt.date().addDays(days));
}

} // namespace

int WeekdayNumber(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
}

QDateTime AddDateInterval(const QDateTime& start, int unit, int count, bool countWeekend, bool toWeekday)
{
    QDateTime result;
    switch (static_cast<DateUnit>(unit)) {
    case DateUnit::Days:
        result = countWeekend ? addDays(start, count) : AddWorkdays(start, count);
        break;
    case DateUnit::Weeks:
        result = addDays(start, 7LL * count);
        break;
    case DateUnit::Months:
        // QDate::addMonths and addYears clamp to the end of the target month.
        result = onDay(start, start.date().addMonths(count));
        break;
    case DateUnit::Years:
        result = onDay(start, start.date().addYears(count));
        break;
    default:
        return {};
    }
    if (toWeekday) {
        const int wd = WeekdayNumber(result.date());
        if (wd == 1)
            result = addDays(result, 1);
        else if (wd == 7)
            result = addDays(result, 2);
    }
    return result;
}

QDateTime AddWorkdays(const QDateTime& start, double count)
{
    if (!start.isValid() || !std::isfinite(count))
        return start;
    const qint64 n = static_cast<qint64>(std::floor(std::fabs(count)));
    if (count == 0)
        return start;
    QDateTime d = start;
    const qint64 weeks = n / 5;
    const qint64 rest = n - 5 * weeks;
    if (count > 0) {
        const int wd = WeekdayNumber(d.date());
        if (wd == 1)
            d = addDays(d, -2);
        else if (wd == 7)
            d = addDays(d, -1);
        d = addDays(d, 7 * weeks);
        d = addDays(d, WeekdayNumber(d.date()) + rest > 6 ? rest + 2 : rest);
    } else {
        const int wd = WeekdayNumber(d.date());
        if (wd == 1)
            d = addDays(d, 1);
        else if (wd == 7)
            d = addDays(d, 2);
        d = addDays(d, -7 * weeks);
        d = addDays(d, WeekdayNumber(d.date()) - rest < 2 ? -(rest + 2) : -rest);
    }
    return d;
}

QVariant AddWorkdays(const QVariant& start, const QVariant& count)
{
    const int type = start.typeId();
    if (start.isNull() || (type != QMetaType::QDate && type != QMetaType::QDateTime))
        return start;
    const auto n = DecimalNumber::fromVariant(count);
    if (!n)
        return start;
    const QDateTime from = type == QMetaType::QDate ? LocalDateTime(start.toDate(), QTime(0, 0)) : start.toDateTime();
    const QDateTime result = AddWorkdays(from, n->toDouble());
    if (type == QMetaType::QDate)
        return result.date();
    return result;
}

QDateTime AlignToWeekday(const QDateTime& date, int weekday, int weeks)
{
    const QDateTime base = addDays(date, 7LL * weeks);
    const int diff = WeekdayNumber(date.date()) - weekday;
    if (weeks < 0)
        return addDays(base, -(diff >= 0 ? diff : diff + 7));
    if (weeks == 0)
        return addDays(base, -diff);
    return addDays(base, diff > 0 ? 7 - diff : -diff);
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsBlankValue(const QVariant& value)
{
    if (const auto dt = ReadDateTime(value))
        return dt->date() == ZeroDate();
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

int SlotMinutes()
{
    return g_slotMinutes.loadRelaxed();
}

void SetSlotMinutes(int minutes)
{
    if (minutes <= 0)
        minutes = DefaultSlotMinutes;
    g_slotMinutes.storeRelaxed(std::max(minutes, MinimumSlotMinutes));
}

} // namespace tavrell
