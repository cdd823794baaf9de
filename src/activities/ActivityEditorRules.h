#pragma once

#include "activities/PhaseOrder.h"
#include "activities/ReminderRec.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include "foundation/Rights.h"

#include <optional>

namespace tavrell {
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::activities {

// What the activity editor decides, apart from its widgets: the duration
// box, the alarm presets, the recurrence save rule, the phase pickers and the
// reassignment rights. The editor window only wires its controls to these.

/// The duration box's text for a number of minutes: whole hours, " : " and
/// the remaining minutes (90 gives "1 : 30"); 32000 or more, or below 0, "0 : 0".
QString ShowDuration(qint64 minutes);
/// The duration box's text after the user leaves it: a number is taken as
/// minutes; "h:m" with two numbers is shown as typed ("1:90" gives
/// "1 : 90"); anything else "0 : 0".
QString ShowDuration(const QString& typed);

/// Why a duration text was refused.
enum class DurationError { None, Format, Range };
/// The minutes of a duration text: empty is 0; "h : m" is h * 60 + m with
/// both parts whole numbers; a lone number is minutes. The result must fit
/// the stored 32-bit minutes and not be negative.
struct ParsedDuration {
    int minutes = 0;
    DurationError error = DurationError::None;
};
ParsedDuration ParseDuration(const QString& text);

/// The entries of an alarm picker, by position.
enum class AlarmPreset : int {
    Off = 0,
    AtTime = 1,
    Minutes5, Minutes15, Minutes30, Hours1, Hours2, Hours4,
    Days1, Days2, Days3, Days4, Days5, Days6, Weeks1, Weeks2,
    Months1 = 16,
    Custom = 17,
};
inline constexpr int AlarmPresetCount = 18;
/// "Turned Off", "At Time of Event", "5 Minutes Prior", ... "Custom...".
const QStringList& alarmPresetTexts();

/// The moment an activity's alarms are measured from: the day at 12:01 AM
/// for an untimed activity, else the day at its start time. Invalid without a
/// day; on a clock time the zone skips, invalid too but holding the day and time.
QDateTime AlarmBase(const ReminderRec& rec);
/// The moment a series' alarm set now is measured from: its first occurrence
/// on or after `today` that is not done, so that "15 Minutes Prior" rings
/// before the next meeting, not at once for a first day long past. Not a
/// series, or none left to do: `AlarmBase`.
QDateTime NextAlarmBase(const ReminderRec& rec, const QDate& today);
/// The moment a stored alarm of a series reads back from: the occurrence it
/// rings for. Invalid when that is the series' own day or there is none, and
/// for an activity that is no series: `AlarmBase` then.
QDateTime OccurrenceAlarmBase(const ReminderRec& rec, const QDateTime& alarm);
/// An alarm's local moment on a day and clock time. A time the zone skips as
/// summer time begins is read on the clock before the change: 2:30 AM where
/// 2:00 becomes 3:00 is 3:30 AM, so the alarm rings rather than being lost.
QDateTime AlarmMoment(const QDate& day, const QTime& time);
/// The alarm of a preset (AtTime to Months1) before `base`; invalid for Off and Custom.
QDateTime AlarmAt(const QDateTime& base, AlarmPreset preset);
/// The preset that reproduces `alarm` from `base`: Off for no alarm, the
/// fixed distances at or before the base, and Custom for anything else
/// (an alarm after the base, a month, an odd distance).
AlarmPreset AlarmPresetOf(const QDateTime& base, const QDateTime& alarm);
/// "Custom - " followed by the alarm's short date and its time.
QString CustomAlarmText(const QDateTime& alarm);
/// Reads a custom entry's text back: "Custom - ", a date, a blank and a
/// time; either may hold blanks of its own. False when it does not read.
bool CheckForCustomAlarm(const QString& text, QDate& date, QTime& time);

/// The recurrence fields of a record as the editor loaded them.
struct RecurrencePattern {
    bool IsRecurring = false;
    int RecurrenceType = 0;
    int Interval = 0;
    int Instance = 0;
    int DayOfMonth = 0;
    int MonthOfYear = 0;
    int DayOfWeekMask = 0;
    bool RHasEnd = false;
    QDate REndDate;

    /// The pattern of `rec`; a record that is not recurring gives the empty pattern.
    static RecurrencePattern of(const ReminderRec& rec);
};
/// Empties the done days of `rec` when the days its series falls on have
/// changed since `loaded`. Moving the start or the end of a series keeps
/// them: the days already done are still the days of the series.
void KeepCompletedDays(ReminderRec& rec, const RecurrencePattern& loaded);

/// What makes a recurrence pattern unsavable, in the order it is checked.
enum class PatternFault { None, Interval, DayOfMonth, Weekdays };

/// The first fault of the pattern of `rec`; None when it can be saved (or
/// the activity does not recur).
PatternFault RecurrencePatternFault(const ReminderRec& rec);

/// Why a recurrence pattern cannot be saved; empty when it can.
QString RecurrenceRefusal(const ReminderRec& rec);

/// Why a series' end date cannot be saved; empty when it can. A series that
/// ends before its start, or whose pattern falls on no day from its start to
/// its end, has no day at all and would vanish from every view.
QString SeriesEndRefusal(const ReminderRec& rec);

/// The weekday names of the recurrence panel, Sunday first.
const QStringList& weekdayNames();
/// "first" to "last".
const QStringList& instanceNames();
/// "January" to "December".
const QStringList& monthNames();

/// The phases of one plan (a project's or a marketing list's), in the order
/// of their start days, with each phase's parent.
struct PhasePlan {
    struct Phase {
        int id = 0;
        QString text;
        int parent = 0;
    };
    QList<Phase> phases;

    /// True when `candidate` is `phase` itself or lies below it, so that
    /// putting `phase` under `candidate` would make a loop.
    bool isWithin(int candidate, int phase) const;
};
/// Reads the phases of project `ownerId` (kind Project) or marketing list
/// `ownerId` (kind MarketingList) in one query. Throws DbError.
PhasePlan LoadPhasePlan(DBase& db, WhereFrom kind, int ownerId);

/// The right the user lacks to give an activity to `userId`: the global
/// commitments for user 0, the workgroup or equipment commitments for theirs;
/// none when nothing is missing.
std::optional<Right> ReassignmentRefusal(const Session& session, int userId);

/// The name of marketing list `id`; empty for 0, for a list that is missing
/// or that the session may not see, and when it cannot be read.
QString GetListName(DBase& db, const Session& session, int id);

} // namespace tavrell::activities
