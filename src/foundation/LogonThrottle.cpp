/*
 * Keeps, in memory only, how often each logon has failed in a row and when it last did, and turns
 * that into a wait that doubles up to a cap. A caller asks `secondsToWait` before a try and
 * reports the outcome with `failed` or `succeeded`. All of them reduce the logon to the same key,
 * so blanks around it or another case share one count.
 */
#include "foundation/LogonThrottle.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tavrell {

namespace {

qint64 steadyMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

LogonThrottle& LogonThrottle::shared()
{
    static LogonThrottle throttle;
    return throttle;
}

LogonThrottle::LogonThrottle(Clock clock)
{
    setClock(std::move(clock));
}

void LogonThrottle::setClock(Clock clock)
{
    // An empty function selects the steady clock, so `m_clock` can be called without a test.
    m_clock = clock ? std::move(clock) : Clock(steadyMs);
}

int LogonThrottle::waitAfter(int failures)
{
    if (failures < FreeFailures)
        return 0;
    // 1, 2, 4 ... seconds; the shift stays far below the cap's bits.
    const int doublings = std::min(failures - FreeFailures, 16);
    // Three failures give 1 second, eight give 32; nine would give 64 and are cut to 60.
    return std::min(1 << doublings, MaxWaitSeconds);
}

QString LogonThrottle::key(const QString& logon)
{
    return logon.trimmed().toCaseFolded();
}

int LogonThrottle::secondsToWait(const QString& logon) const
{
    const auto found = m_failures.constFind(key(logon));
    if (found == m_failures.constEnd())
        return 0;
    const qint64 waitMs = qint64(waitAfter(found->count)) * 1000;
    // Counted from the latest failure: after four failures the wait is 2000 ms, so 500 ms later
    // 1500 are left, which rounds up to 2 seconds.
    const qint64 left = found->lastAt + waitMs - m_clock();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

void LogonThrottle::failed(const QString& logon)
{
    Failures& f = m_failures[key(logon)];
    ++f.count;
    f.lastAt = m_clock();
}

void LogonThrottle::succeeded(const QString& logon)
{
    m_failures.remove(key(logon));
}

void LogonThrottle::clear()
{
    m_failures.clear();
}

QString LogonThrottle::waitText(int seconds)
{
    return QStringLiteral("This logon has failed several times in a row.  Please wait %1 before you try again.")
        .arg(seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds));
}

} // namespace tavrell
