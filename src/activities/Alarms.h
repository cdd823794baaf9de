#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
} // namespace tavrell

namespace tavrell::activities {

/// One armed alarm: a slot (0 to 3, the columns AlarmT to AlarmT4) of one activity.
struct AlarmEntry {
    QDateTime alarmTime;   ///< when it is due: the stored time, moved by a snooze
    bool fired = false;    ///< dealt with (turned off or disarmed); never shown again
    int reminderId = 0;
    int slot = 0;
    QDateTime storedTime;  ///< the column value the entry was made from
};

/// What the alarm window shows of one activity.
struct AlarmNotice {
    int reminderId = 0;
    int slot = 0;
    QDate day;
    QDateTime startTime;   ///< invalid when untimed
    QDateTime endTime;
    int type = 0;
    QString text;
    int clientId = 0;      ///< 0 when the activity names no contact
    QString clientName;
};

/// The user's answer to one alarm.
struct AlarmAnswer {
    bool turnOff = true;   ///< "Turn Alarm Off"; otherwise "Snooze"
    int snoozeChoice = 0;  ///< 0 to 5, see SnoozeMinutes
};

/// The audit stamps "Turn Alarm Off" left in an activity's row, as stored.
struct AlarmWrite {
    QVariant lastEdit;
    QVariant lastModBy;
};

/// Shows an alarm and waits for the user: the alarm window in the program,
/// a script in tests.
class AlarmPresenter {
public:
    virtual ~AlarmPresenter() = default;
    virtual AlarmAnswer presentAlarm(const AlarmNotice& notice) = 0;
};

/// The armed alarms of the logged-on user, kept from logon to exit, and the
/// check that shows the due ones.
///
/// `LoadAlarms` rebuilds the list from the table at logon and after every
/// load of activities; an entry whose stored time did not change keeps its
/// snoozed time and fired flag across the rebuild. `UpdateAlarms` brings one
/// activity's entries up to date after a save, delete or completion.
/// `CheckAlarms` shows each due entry through the presenter and records the
/// answer on that entry. While an alarm is being shown no second check runs,
/// and rebuilds asked for meanwhile wait until the window has closed, so the
/// list never changes under the entry shown.
class Alarms {
public:
    using Clock = std::function<QDateTime()>;

    /// `options` (may be null) gives the slot length refreshed by each load;
    /// `clock` the current time (the system clock when empty).
    Alarms(DBase& db, const Session& session, const OptionsStore* options = nullptr, Clock clock = {});

    void setPresenter(AlarmPresenter* presenter) { m_presenter = presenter; }

    /// Rebuilds the list from the alarms of the user's own activities, the
    /// unassigned ones and those of the user's workgroups. A database error
    /// ends the load quietly with the entries read so far.
    void LoadAlarms();
    /// Shows every armed entry whose time lies before the current second, in
    /// list order. Without a presenter nothing is shown. Throws DbError when
    /// an activity cannot be read or an alarm cannot be turned off; that entry
    /// stays armed and the check stops.
    void CheckAlarms();
    /// Shows one entry and records the answer on it: "Turn Alarm Off" clears
    /// the slot's column and fires the entry (true), "Snooze" moves its time
    /// (false). An activity that no longer exists fires without a window;
    /// without a presenter nothing happens (false).
    /// Throws DbError as CheckAlarms.
    bool ShowAlarm(AlarmEntry& entry);
    /// Arms, re-arms or disarms (an invalid value) the four slots of one
    /// activity; an armed entry given its own stored time again keeps its snooze.
    void UpdateAlarms(int reminderId, const std::array<QDateTime, 4>& values);
    /// The index of the entry of that activity and slot; -1 when there is none.
    int FindAlarm(int reminderId, int slot) const;
    /// Minutes of snooze choice 0 to 5: 5, 10, 15, 30, 60, 120; 5 outside that range.
    static int SnoozeMinutes(int choice);
    /// The texts of the six snooze choices.
    static QStringList snoozeTexts();

    const QList<AlarmEntry>& entries() const { return m_entries; }

    /// Counts the rows "Turn Alarm Off" has written in this run. An editor
    /// notes it when it loads a row, so that at its save it can tell the
    /// user's own alarm write from another workstation's change.
    quint64 writeCount() const { return m_writeCount; }
    /// What the last "Turn Alarm Off" on that activity stamped, when it came
    /// after `since` (a `writeCount()` noted earlier).
    std::optional<AlarmWrite> writtenSince(int reminderId, quint64 since) const;
    bool isShowing() const { return m_showing; }

    /// The contact an alarm's "Go To" opened (0 for none): while it is set the
    /// main window's first activation leaves its start view closed.
    int contactOpenedFromAlarm() const { return m_goToContact; }
    void setContactOpenedFromAlarm(int contactId) { m_goToContact = contactId; }

private:
    QDateTime now() const;
    void runDeferred();

    DBase& m_db;
    const Session& m_session;
    const OptionsStore* m_options;
    Clock m_clock;
    AlarmPresenter* m_presenter = nullptr;
    QList<AlarmEntry> m_entries;
    bool m_showing = false;
    QList<std::function<void()>> m_deferred;
    int m_goToContact = 0;
    quint64 m_writeCount = 0;
    struct NotedWrite {
        quint64 count = 0;
        AlarmWrite stamps;
    };
    QHash<int, NotedWrite> m_written;
};

/// Whether the alarms of an activity of `ownerId` ring for the logged-on
/// user: his own, the unassigned ones and those of his workgroups (the rows
/// `LoadAlarms` reads).
bool AlarmsRingFor(const Session& session, int ownerId);

/// The alarms of this program run, on the session's database, user and options.
Alarms& sessionAlarms();

} // namespace tavrell::activities
