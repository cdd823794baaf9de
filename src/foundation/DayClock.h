#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tavrell {

/// The one "today" of a view that stays open across days: the day it read
/// last, and `dayTurned` once the local date has moved on. A timer is set to
/// the next local midnight (the start of the next day, which a change to
/// summer time may put after midnight); since a timer counts elapsed time,
/// not the wall clock, it never waits longer than `LongestWait`, so a clock
/// set forward or a machine woken from sleep is noticed within that.
/// `check` reads the clock at once (a view does on its activation).
///
/// The clock is injected (`Clock`), so tests set the time.
class DayClock : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    /// The longest the timer waits between two readings of the clock.
    static constexpr qint64 LongestWait = 60 * 1000;

    /// `now` gives the current time (the system clock when empty).
    explicit DayClock(Clock now = {}, QObject* parent = nullptr);

    /// The day last read.
    QDate today() const { return m_today; }
    QDateTime now() const;
    /// Reads the clock; raises `dayTurned` when its date is not the day last read.
    void check();
    /// Milliseconds from `now` until the next day starts in `now`'s zone.
    static qint64 msecsToNextDay(const QDateTime& now);

signals:
    void dayTurned(const QDate& previous, const QDate& today);

private:
    void arm();

    Clock m_now;
    QDate m_today;
    QTimer m_timer;
};

} // namespace tavrell
