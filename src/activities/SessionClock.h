#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavrell::activities {

/// The stopwatch of the session timer: started, paused, resumed and reset,
/// it times work with a client in whole seconds. The clock is injected, so
/// tests set the time.
///
/// The session start is the moment the clock was started from zero (empty
/// before that and after a reset); the end time marks the first pause of a
/// session and is emptied by any later pause. Starting while the clock runs
/// keeps the seconds counted so far.
class SessionClock {
public:
    using Clock = std::function<QDateTime()>;

    /// `clock` gives the current time (the system clock when empty).
    explicit SessionClock(Clock clock = {});

    void start();
    void pause();
    /// Back to zero; a running clock goes on counting from zero, with an
    /// empty session start.
    void reset();

    bool running() const { return m_running; }
    /// Seconds timed: the earlier stretches and the running one.
    qint64 elapsed() const;
    QDateTime sessionStart() const { return m_sessionStart; }
    QDateTime endTime() const { return m_endTime; }

    /// The minutes of a history entry: elapsed seconds over 60, an exact
    /// half going to the even minute (90 s give 2, 150 s give 2, 29 s give 0).
    int historyMinutes() const;
    /// The minutes of a charge: as `historyMinutes`, but a timed span below a
    /// minute counts as 1.
    int chargeMinutes() const;

    /// The clock text of `seconds`: "h:mm:ss", hours without a leading zero
    /// and without a limit (24 hours and more read as such).
    static QString BuildTime(qint64 seconds);

private:
    QDateTime now() const;

    Clock m_clock;
    bool m_running = false;
    qint64 m_banked = 0;
    QDateTime m_stretchStart;
    QDateTime m_sessionStart;
    QDateTime m_endTime;
    bool m_pausedOnce = false;
};

} // namespace tavrell::activities
