#pragma once

#include "activities/ActivityQuery.h"
#include "activities/PhaseOrder.h"
#include "activities/ReminderRec.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace tavrell::activities {

class Alarms;

/// What a task list shows: whose activities, which window of days, which
/// kinds, and how the rows read. The filters take effect at the next fill.
struct TaskListSettings {
    WhereFrom whereFrom = WhereFrom::Ordinary; ///< a plain list, or a project's or list's plan (a phase tree)
    bool isTodo = false;          ///< the planner's single list: past-due items of the kind shown carried in
    int userId = 0;               ///< whose schedule when no contact, project or list is set
    bool displayOldTasks = false; ///< carry open past-due untimed items in; marks them with their date
    bool displayOldTimed = false; ///< carry open past-due timed items in
    int showCompleted = 0;        ///< non-zero keeps completed activities whatever the options say
    QDate startday;               ///< first day of the window; invalid: all dates
    QDate endday;
    int person = 0;               ///< only this contact's activities (0 any)
    int project = 0;              ///< only this project's (0 any); wins over `person`
    int list = 0;                 ///< only this marketing list's (0 any)
    int listType = -1;            ///< 1 untimed to-dos only, 2 timed only, any other value both
    bool showDate = false;        ///< whether a list of to-dos only shows its date
    int typeFilter = -1;          ///< an activity type, -1 all
    int priorityFilter = -1;      ///< a priority, -1 all
    int tagFilter = -1;           ///< a TagFilter code when no contact, project or list is set
    bool fullView = false;        ///< rows grow to show the whole description
    bool condensed = false;       ///< compact rows for a narrow host

    bool tagged() const { return person != 0 || project != 0 || list != 0; }
    bool phaseTree() const { return whereFrom != WhereFrom::Ordinary; }
    /// Whether the When column shows the date (a list of to-dos only shows it on request).
    bool dateShown() const { return condensed || tagged() || listType != 1 || showDate; }
    /// The query's request for these settings.
    ActivityFilter filter() const;
};

/// The progress of the loaded activities that are not phases. Counts are
/// 32-bit; minutes are summed in 64 bits, as one to-do alone may take up to
/// the largest 32-bit number of minutes.
struct TaskProgress {
    int numItems = 0;
    int completed = 0;            ///< status 100
    int partial = 0;              ///< any other non-zero status
    qint64 totalMinutes = 0;
    qint64 completedMinutes = 0;
    qint64 partialMinutes = 0;    ///< the part already done of the partially complete ones

    int incomplete() const { return numItems - completed - partial; }
    /// The time not yet done, the undone part of partially complete items included.
    qint64 incompleteMinutes() const { return totalMinutes - completedMinutes - partialMinutes; }
};

/// Counts `items` (series rows and phases left out). The done part of a
/// partially complete item is added to the running total and the sum is
/// rounded to whole minutes, halves to even, at each step.
TaskProgress CountTaskProgress(const QList<ReminderRec>& items);

/// "2 Hr(s)  15 Min(s)": whole hours rounded down (toward minus infinity) and
/// the minutes left.
QString MinutestoHours(qint64 minutes);

/// The code of a priority name: 0 "Top", 1 "High", 2 "Normal", 3 "Low", 0 for
/// anything else (exact comparison). Not the stored priority (1 to 5).
int GetPri(const QString& name);

/// The date order of a list: series rows first (they are never shown), then
/// by day (a record without a day last), within a day untimed records first
/// and the others by start time, then by the display key and id as numbers.
/// A total order, so a list reads the same from fill to fill.
bool TaskDateLess(const ReminderRec& a, const ReminderRec& b);
void OrderTasksByDate(QList<ReminderRec>& items);

/// The columns a task list shows.
enum class TaskColumn { Type = 0, When = 1, AssignedTo = 2, Description = 3 };
inline constexpr int TaskColumnCount = 4;

/// How one activity row of a task list reads. A row is worded (its texts
/// and marks made) only when it is first shown, so a long list costs the
/// words of the rows in view.
struct TaskRow {
    ReminderRec rec;
    int level = 0;           ///< depth in a phase tree
    bool worded = false;     ///< the fields below are filled
    bool phase = false;
    bool pastDue = false;    ///< red
    bool dueToday = false;   ///< bold
    bool finished = false;   ///< struck through
    QString when;
    QString assignedTo;      ///< empty unless a contact, project or list is set
    QString description;
};

/// What the row texts need besides the settings.
struct TaskRowContext {
    QDate today;
    QString projectTerm = QStringLiteral("Project");
    std::function<QString(int userId)> employeeName;
};

/// The texts and marks of `rec` at depth `level` in a list with `settings`.
TaskRow MakeTaskRow(const ReminderRec& rec, int level, const TaskListSettings& settings, const TaskRowContext& context);
/// Fills the texts and marks of `row` (once).
void WordTaskRow(TaskRow& row, const TaskListSettings& settings, const TaskRowContext& context);

/// Compares two rows for a header sort on `column`: with `direction` true
/// text columns run A to Z (without regard to case) while When and Type run
/// latest and highest first; false reverses all three. Rows that tie run by
/// their display key and id as numbers, in the direction of the dates.
/// Negative, zero or positive.
int CompareTaskRows(const TaskRow& a, const TaskRow& b, TaskColumn column, bool direction);

/// The rows of one fill: the records as loaded, ordered by date for a plain
/// list or as a phase tree for a plan; series rows left out; the progress of
/// all of them.
struct TaskFill {
    QList<TaskRow> rows;        ///< in order, not worded yet
    TaskProgress progress;
    TaskListSettings settings;  ///< what the rows are worded by
    TaskRowContext context;

    /// Words rows `from` to `to` - 1 that are not worded yet.
    void word(qsizetype from, qsizetype to);
};

/// Orders and counts `items` (as `ExpandActivities` gives them).
TaskFill BuildTaskFill(QList<ReminderRec> items, const TaskListSettings& settings, const TaskRowContext& context);

/// Reads one task list set-wise through `LoadActivities` (one query, series
/// expanded in memory, `alarms` rebuilt when given) and builds its rows.
/// Throws DbError when the read fails.
TaskFill LoadTaskFill(DBase& db, const Session& session, const TaskListSettings& settings,
                      const ActivityOptions& options, const TaskRowContext& context, Alarms* alarms);

} // namespace tavrell::activities
