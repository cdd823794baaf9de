#pragma once

#include "activities/ActivityEdit.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace tavrell::activities {

/// The drag text of activities: their ids as decimal numbers joined by ",".
QString ActivityDragText(const QList<int>& ids);

/// The ids of a drag text, read strictly: positive decimal numbers that fit
/// in 32 bits, joined by "," without blanks; nothing for any other text
/// (text dragged from another program).
std::optional<QList<int>> ParseActivityDragText(const QString& text);

/// Where dropped activities go.
struct MoveRequest {
    QList<int> ids;           ///< in drag order: the first that is not a series leads
    QDate day;                ///< the target day
    std::optional<QTime> time;///< the target time; none: the day only (the month calendar)
};

/// What a drop did.
struct MoveOutcome {
    int moved = 0;               ///< rows written
    bool recurringSkipped = false; ///< a series was left where it is (and the user told once)
    bool refused = false;        ///< the user may not change a dropped activity; nothing moved
    bool declined = false;       ///< the user declined a double-booking; nothing moved
    bool pastMidnight = false;   ///< a dropped activity would leave the target day (and the user was told); nothing moved
};

/// Whether dropped activities keep their distances: the lead and every
/// other row are timed and (series aside) on the lead's day. `delta` is the
/// minutes from the target time back to the lead's start.
struct BlockMove {
    bool block = false;
    int deltaMinutes = 0;
    QDate leadDay;
};
BlockMove MoveAsBlock(const QList<ReminderRec>& rows, int leadId, const QTime& target);

/// Moves the dropped activities `request.ids`. With a time, each goes to the
/// target day at the target time, or, when they move as a block, by the same
/// distance as the lead; without one (the month calendar) only their day
/// changes. The end time and the alarms move with the start, so durations
/// and alarm distances are kept; an untimed item dropped on a time becomes
/// timed. A recurring series is not moved ("Recurring reminders cannot be
/// moved ...", told once). Every activity must pass the user's right
/// (`CheckActivityAccess`) and the double-booking question before anything
/// is written; then all rows go in one transaction, with the owners'
/// ScheduleChanged, and the schedule stamp and the user's alarms follow.
/// A drop that would carry any activity's start or end out of the target
/// day moves nothing ("An activity cannot be moved past midnight.").
/// A drop onto the lead's own place changes nothing. Throws DbError;
/// nothing is written then.
MoveOutcome MoveActivities(const ActivityContext& ctx, const MoveRequest& request);

} // namespace tavrell::activities
