#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell {
class DBase;
}

namespace tavrell::activities {

class Alarms;
struct ScheduleServices;
struct TasksServices;

/// The services of a task list or a day schedule of the logged-on user's
/// session: its options, alarms, editor and item-menu settings.
TasksServices sessionTaskServices(DBase& db, Alarms& alarms);
ScheduleServices sessionScheduleServices(DBase& db, Alarms& alarms);

/// Wires the activities into the program: the alarm list is loaded at the
/// start of the session and checked by the main window's alarm timer, and
/// each due alarm is shown in `frmAlarm` over the main window; the Tools
/// command "Reminder" opens the activity editor on a new activity.
void installActivities(shell::ProgramContext& program);

} // namespace tavrell::activities
