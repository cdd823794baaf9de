#pragma once

#include "activities/ReminderRec.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
class SqlDialect;
} // namespace tavrell

namespace tavrell::activities {

class Alarms;

/// How a list of activities is shaped.
enum class ListMode {
    Plain,      ///< an ordinary list: no phase rows, the caller's ordering
    Plan,       ///< a project's or list's plan: phase and completed rows included, by day, time and id
    WithPhases, ///< phase rows included, the caller's ordering
};

/// Which activities a list shows by their kind.
enum class TaskKind { Both, TodosOnly, TimedOnly };

/// A condition on the tags, used when the filter names no contact, project or list.
enum class TagFilter {
    Any = -1,
    HasContact = 1,
    HasProject = 2,
    HasList = 3,
    NoContact = 4,
    NoProject = 5,
    NoList = 6,
};

/// The orderings callers ask for.
enum class ActivityOrder { None, DayAndTime };

/// The two options that decide whether completed activities are listed.
struct ActivityOptions {
    bool hideCompletedTodos = true;     ///< "Options" 3: hide completed items in lists not tied to a contact
    bool showCompletedOfContact = false;///< "Options2" 1: show completed items in a contact's list

    /// The user's settings, with their defaults when the store is not loaded.
    static ActivityOptions read(const OptionsStore& options);
};

/// What one list asks for: whose schedule, which window of days, which kinds.
struct ActivityFilter {
    ListMode mode = ListMode::Plain;
    bool oldTasks = false;   ///< also past-due untimed to-dos
    bool oldTimed = false;   ///< also past-due timed appointments
    TaskKind taskKind = TaskKind::Both;
    int type = -1;           ///< an activity type, -1 for all
    bool showCompleted = false;
    int priority = -1;       ///< a priority, -1 for all
    QDate from;              ///< first day of the window; invalid: no window
    QDate to;                ///< last day; invalid with a valid `from`: the window holds no day
    int contactId = 0;       ///< only activities of this contact (0 any)
    int userId = 0;          ///< whose schedule: an employee, a workgroup or equipment
    int fileId = 0;          ///< only activities of this project or account (0 any)
    int listId = 0;          ///< only activities of this marketing list (0 any)
    TagFilter tagFilter = TagFilter::Any;
    ActivityOrder order = ActivityOrder::None;
    bool carryOverdue = false; ///< the to-do form of the past-due part (only with a past-due flag)
    bool dayOnly = false;      ///< of single activities keep only those on the day `from`

    bool tagged() const { return contactId != 0 || fileId != 0 || listId != 0; }
};

/// A condition of a query on `reminder` with its bound values, and the ordering.
struct ReminderCondition {
    QString where;        ///< the condition, without "WHERE"
    QVariantList params;  ///< one value per "?" of `where`, in order
    QString orderBy;      ///< " ORDER BY ..." or empty
};

/// The bound a read of whole days up to `lastDay` compares StartD with
/// ("StartD < ?"): the next day's midnight, or on the last day a date field
/// stores the last second of it, since the day after has no stored form that
/// sorts after it (SQLite compares the stored text).
QVariant AfterDaysBound(const QDate& lastDay);
/// The schedule owners whose rows a list or check of `ownerId`'s schedule
/// reads, as a condition on `column` (the owner column, qualified as needed):
/// equipment its own rows; a workgroup its rows and the unassigned ones; the
/// logged-on user his rows, the unassigned ones and those of his workgroups;
/// another employee his rows, the unassigned ones and those of the workgroups
/// and equipment linked to him in `extaccess`. With `acrossVisible` (a
/// contact's, project's or list's activities) the logged-on user's own set
/// together with every visible employee.
ReminderCondition ScheduleOwnerCondition(const Session& session, int ownerId, bool acrossVisible,
                                         const QString& column = QStringLiteral("userid"));

/// The condition of a list of activities on table `reminder` (columns
/// qualified with `alias` when given): the window, kinds, completion, the
/// past-due part, phases, type, priority, tag and the schedule owners, all
/// values bound. `today` dates the past-due part.
ReminderCondition BuildReminderWhere(const Session& session, const SqlDialect& dialect, const ActivityFilter& filter,
                                     const ActivityOptions& options, const QDate& today,
                                     const QString& alias = {});

/// The rows of a list as stored (series not expanded), each with its
/// contact's, project's and list's names, read by one query. Throws DbError.
QList<ReminderRec> ReadActivityRows(DBase& db, const Session& session, const ActivityFilter& filter,
                                    const ActivityOptions& options, const QDate& today);

/// What a list shows of `rows` read for `filter`: the single activities
/// taken (all, or with `dayOnly` those on the day `from`), and every series
/// row followed by its occurrences in the window (and in past mode before
/// today), completed occurrences only where the options keep them. Series
/// rows stay in the result; lists skip them (see CountRecurring).
QList<ReminderRec> ExpandActivities(const QList<ReminderRec>& rows, const ActivityFilter& filter,
                                    const ActivityOptions& options, const QDate& today);

/// Reads and expands one list, then rebuilds `alarms` (when given) so the
/// alarm list follows what was just loaded. Throws DbError when the read fails.
QList<ReminderRec> LoadActivities(DBase& db, const Session& session, const ActivityFilter& filter,
                                  const ActivityOptions& options, const QDate& today, Alarms* alarms);

} // namespace tavrell::activities
