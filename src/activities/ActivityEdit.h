#pragma once

#include "activities/PhaseOrder.h"
#include "activities/ReminderRec.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavrell {
class ChangeStamps;
class DBase;
class RecSet;
class Session;
} // namespace tavrell

namespace tavrell::activities {

class Alarms;

/// What the activity commands work with: the database, the logged-on
/// session, the change stamps and the user's alarm list (null: none kept).
struct ActivityContext {
    DBase& db;
    const Session& session;
    ChangeStamps& stamps;
    Alarms* alarms = nullptr;
    int defaultType = 1;  ///< the default activity type of new activities ("Defaults" 11)
    QDate today;          ///< invalid: the system's date

    QDate currentDay() const { return today.isValid() ? today : QDate::currentDate(); }
};

/// The context made from the activity services a host hands its grids
/// (`TasksServices`, `ScheduleServices`), which name these members alike.
template <class Services>
ActivityContext ActivityContextOf(const Services& services)
{
    return {.db = services.db,
            .session = services.session,
            .stamps = services.stamps,
            .alarms = services.alarms,
            .defaultType = services.defaultType,
            .today = services.today};
}

/// The activity editor as the commands use it; the editor's window
/// implements it. It shows `rec`, lets the user change it (nothing when
/// `readOnly`) and writes the changes into `rec`; false when the user
/// cancelled or closed a read-only editor.
class ActivityEditor {
public:
    virtual ~ActivityEditor() = default;
    virtual bool editActivity(ReminderRec& rec, WhereFrom whereFrom, bool readOnly) = 0;
};

/// The defaults of a new activity.
struct NewActivity {
    WhereFrom whereFrom = WhereFrom::Ordinary;
    QVariant day;        ///< its date part becomes StartD; anything else leaves it undated
    QVariant start;      ///< time of day, or nothing for untimed
    QVariant end;
    int contactId = 0;
    int userId = 0;      ///< 0: the logged-on user
    int projectId = 0;
    int listId = 0;
    int type = -1;       ///< below 0: the default type
    QString text;
};

/// Opens the editor on a new activity and adds the row the user confirms.
/// The row and the owner's schedule stamp (for another user's activity) are
/// written in one transaction; the schedule change stamp and the alarm list
/// (for the user's own activity) follow a successful write only. A write
/// that fails, or an owner the user may not give activities to, shows its
/// text and opens the editor again on what the user entered. Returns the
/// saved record with the new row's id, or nothing when the user cancelled.
std::optional<ReminderRec> AddActivity(const ActivityContext& ctx, ActivityEditor& editor, const NewActivity& request);

enum class EditOutcome {
    Unchanged, ///< no access, cancelled, or opened read-only
    Saved,
    Reload,    ///< another user changed the row and the user kept that version
};

/// Opens the editor on the row `items` stands on and saves the user's
/// changes through the change check. An owner the user may not see is
/// refused with "Restricted Access"; an activity the user's rights do not
/// let him change opens read-only. A failed write shows its own text and
/// opens the editor again on what the user entered.
EditOutcome EditActivity(const ActivityContext& ctx, ActivityEditor& editor, RecSet& items, WhereFrom whereFrom);

/// Warns when the timed activity `rec` overlaps another activity of its
/// owner's schedule on its day, occurrences of series on that day included;
/// times compare as times of day. True when a conflict was found and the
/// user declined to book anyway. Activities in `movingWith` (moved together
/// with `rec`) are not held against it. Throws DbError when the read fails.
bool CheckScheduleConflict(const ActivityContext& ctx, const ReminderRec& rec, const QList<int>& movingWith = {});

/// The first activity of the owner's schedule that `rec` overlaps, or
/// nothing; what CheckScheduleConflict asks about. Throws DbError.
std::optional<ReminderRec> FindScheduleConflict(const ActivityContext& ctx, const ReminderRec& rec,
                                                const QList<int>& movingWith = {});

} // namespace tavrell::activities
