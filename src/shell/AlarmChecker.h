#pragma once

namespace tavrell::shell {

/// What the main window asks of the alarms: a check on every second tick of
/// its alarm timer, and at its first activation whether an alarm's "Go To"
/// already opened a contact (then it opens no start view). The alarms are
/// loaded and first checked by session-start steps of their own.
class AlarmChecker {
public:
    virtual ~AlarmChecker() = default;
    virtual void checkAlarms() = 0;
    /// The contact an alarm's "Go To" opened before the main window was
    /// first activated; 0 for none.
    virtual int contactOpenedFromAlarm() const { return 0; }
};

/// Installs the program's alarm checker (not owned); nullptr for none, and
/// then the timer only shows the time.
void setAlarmChecker(AlarmChecker* checker);
AlarmChecker* alarmChecker();

} // namespace tavrell::shell
