#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {
class DBase;
}
class QWidget;

namespace tavrell::activities {

class Alarms;
struct ScheduleServices;
struct TasksServices;

/// The services of a task list or a day schedule of the logged-on user's
/// session: its options, alarms, editor and item-menu settings.
TasksServices sessionTaskServices(DBase& db, Alarms& alarms);
ScheduleServices sessionScheduleServices(DBase& db, Alarms& alarms);

/// The contact the session timer's history entry is for, chosen in the Find
/// dialog of the installed record picker; 0 when none was chosen. A contact
/// gone or hidden since the dialog's search is refused there.
int pickTimerContact(QWidget* owner);

/// Wires the activities into the program: the alarm list is loaded at the
/// start of the session and checked by the main window's alarm timer, and
/// each due alarm is shown in `frmAlarm` over the main window; the Tools
/// command "Reminder" opens the activity editor on a new activity.
void installActivities(shell::ProgramContext& program);

} // namespace tavrell::activities
