/*
 * Keeps time as a banked sum of finished stretches plus the stretch now running. start() opens a
 * stretch and pause() banks it, while elapsed() adds the two up without changing either, so the
 * minute figures built on it can be read while the clock runs.
 */
#include "activities/SessionClock.h"

namespace tavrell::activities {

namespace {

qint64 roundedMinutes(qint64 seconds)
{
    const qint64 whole = seconds / 60;
    const qint64 rest = seconds % 60;
    if (rest > 30 || (rest == 30 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

} // namespace

SessionClock::SessionClock(Clock clock) : m_clock(std::move(clock)) {}

QDateTime SessionClock::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

qint64 SessionClock::elapsed() const
{
    if (!m_running)
        return m_banked;
    // A system clock set back during the stretch gives a negative span; it counts as zero, so the
    // banked time is never reduced.
    return m_banked + std::max<qint64>(0, m_stretchStart.secsTo(now()));
}

void SessionClock::start()
{
    const QDateTime at = now();
    // Must be tested before the lines below touch the stretch: zero elapsed means a new session,
    // while resuming with time on the clock keeps the session start.
    if (elapsed() == 0) {
        m_sessionStart = at;
        m_pausedOnce = false;
    }
    // A press while running keeps what the running stretch counted so far.
    if (m_running)
        m_banked += std::max<qint64>(0, m_stretchStart.secsTo(at));
    m_stretchStart = at;
    m_running = true;
}

void SessionClock::pause()
{
    const QDateTime at = now();
    m_endTime = m_pausedOnce ? QDateTime() : at;
    if (m_running)
        m_banked += std::max<qint64>(0, m_stretchStart.secsTo(at));
    m_running = false;
    m_pausedOnce = true;
}

void SessionClock::reset()
{
    m_banked = 0;
    m_sessionStart = {};
    m_stretchStart = now();
    m_pausedOnce = false;
}

int SessionClock::historyMinutes() const
{
    return int(roundedMinutes(elapsed()));
}

int SessionClock::chargeMinutes() const
{
    const qint64 seconds = elapsed();
    // Rounding alone would give 0 for 1 to 30 seconds; zero seconds still charge nothing.
    if (seconds > 0 && seconds < 60)
        return 1;
    return int(roundedMinutes(seconds));
}

QString SessionClock::BuildTime(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace tavrell::activities
