#pragma once

#include "activities/ActivityCharge.h"
#include "activities/SessionClock.h"

#include <QDate>
#include <QVariant>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;

namespace tavrell::activities {

/// The history entry the session timer asks for: the contact is picked
/// first, the dialog then opens on a new row with these values.
struct TimedHistory {
    int contactId = 0;
    int minutes = 0;
    QVariant startTime;   ///< the session start; Null when there is none (the dialog takes now)
    QDate day;
};

/// What the session timer works with, so tests can hand it their own.
struct TimerServices {
    SessionClock::Clock clock;   ///< empty: the system clock
    /// Lets the user pick one contact; 0 when he picked none.
    std::function<int(QWidget* owner)> pickContact;
    /// Opens the history dialog on a new entry; true when it was saved.
    std::function<bool(const TimedHistory& entry, QWidget* owner)> createHistory;
    /// Opens the charge editor on a new charge; empty: no Charge button
    /// (no charge editor, or a user without "Modify Charges/WIP").
    std::function<bool(const TimedCharge& charge, QWidget* owner)> createCharge;
};

/// The session timer: a small stopwatch window for timing work with a
/// client (Start, Pause, Reset and the clock), whose "Charge..." turns the
/// timed span into a new charge and "Create History..." into a
/// contact-history entry. It ticks every second while the clock runs.
class frmTimer : public QWidget {
    Q_OBJECT
public:
    explicit frmTimer(TimerServices services, QWidget* parent = nullptr);

    /// The clock text of `seconds` (see SessionClock::BuildTime).
    static QString BuildTime(qint64 seconds) { return SessionClock::BuildTime(seconds); }

    const SessionClock& clock() const { return m_clock; }
    /// Brings the clock text up to date, as each tick does.
    void tick();
    /// Places the window near the bottom right corner of `owner`.
    void placeNear(const QWidget* owner);

    QToolButton* cmdStartTimer = nullptr;
    QToolButton* cmdStopTimer = nullptr;
    QToolButton* cmdReset = nullptr;
    QLabel* lblTimer = nullptr;
    QToolButton* cmdCharge = nullptr;
    QToolButton* cmdAddHistory = nullptr;
    QTimer* TimerTimer = nullptr;

private:
    void startTimer();
    void pauseTimer();
    void resetTimer();
    void addHistory();
    void addCharge();
    void showState();

    TimerServices m_services;
    SessionClock m_clock;
};

} // namespace tavrell::activities
