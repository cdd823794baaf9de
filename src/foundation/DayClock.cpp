#include "foundation/DayClock.h"

#include <QTimeZone>

#include <algorithm>

namespace tavrell {

DayClock::DayClock(Clock now, QObject* parent) : QObject(parent), m_now(std::move(now))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DayClock::check);
    m_today = this->now().date();
    arm();
}

QDateTime DayClock::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

qint64 DayClock::msecsToNextDay(const QDateTime& now)
{
    const QDate next = now.date().addDays(1);
    // Only a fixed offset is passed on: Qt logs one given with local time.
    const QDateTime start = now.timeSpec() == Qt::TimeZone       ? next.startOfDay(now.timeZone())
                            : now.timeSpec() == Qt::OffsetFromUTC ? next.startOfDay(Qt::OffsetFromUTC, now.offsetFromUtc())
                                                                  : next.startOfDay(now.timeSpec());
    return now.msecsTo(start);
}

void DayClock::check()
{
    const QDate day = now().date();
    if (day.isValid() && day != m_today) {
        const QDate previous = m_today;
        m_today = day;
        emit dayTurned(previous, day);
    }
    arm();
}

void DayClock::arm()
{
    // A little past the turn, so that a clock read at the very moment is in the new day.
    const qint64 wait = msecsToNextDay(now()) + 1;
    m_timer.start(int(std::clamp<qint64>(wait, 1, LongestWait)));
}

} // namespace tavrell
