#pragma once

#include "activities/ActivityCompletion.h"
#include "activities/ActivityEdit.h"
#include "foundation/DateMath.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <span>

namespace tavrell::activities {

/// A cursor on the row of activity `id`, read into `rec`, when the user may
/// change it (`CheckActivityAccess`); null when the row is gone or the user
/// may not (he is told why: "The commitment was deleted by another user."
/// for a row gone); `gone`, when given, says which. Throws DbError when the
/// read fails.
std::unique_ptr<RecSet> OpenChangeableActivity(const ActivityContext& ctx, int id, ReminderRec& rec,
                                               bool* gone = nullptr);

/// Moves activity `id` forward by `count` units of `unit` (months and years
/// keep the day of the month, falling back to the last day of a shorter
/// month); its alarms move by as many days as its day, so they keep their
/// distance from it. A recurring series is refused with a message, as is an
/// activity the user may not change. Asks about double-booking first. Saved
/// when the row was moved; stale when it is gone (told). Throws DbError when
/// the read or the write fails; nothing is written then.
ActivityOutcome CycleActivity(const ActivityContext& ctx, int id, DateUnit unit, int count);

/// Adds the contact-history row made from `rec`, dated `day`, inside the
/// caller's transaction; stamps nothing. Throws DbError, and `ContactGone`
/// when the activity's contact is no longer there (the entry would belong
/// to nobody).
void WriteActivityHistory(DBase& db, const ReminderRec& rec, const QDate& day);

/// The planner's cycle commands ("CycleOneDay", "CycleOneWeek",
/// "CycleTwoWeeks", "CycleOneMonth", "CycleSixMonths", "CycleOneYear") as the
/// step each moves an activity by; nothing for any other key.
struct CycleStep {
    DateUnit unit = DateUnit::Days;
    int count = 1;
};
std::optional<CycleStep> CycleStepOfKey(const QString& key);

/// One cycle command as the views offer it: its key, its caption in the
/// drop-down of the toolbar's Cycle button and in the action menu's Cycle
/// sub-menu, and its step.
struct CycleEntry {
    const char* key;
    const char* buttonText;  ///< "Cycle Forward One Day"
    const char* menuText;    ///< "One &Day"
    CycleStep step;
};
/// The cycle commands, shortest step first.
std::span<const CycleEntry> CycleEntries();

/// Writes a contact-history entry made from activity `id` and, with
/// `remove`, takes the activity off the schedule: a single activity is
/// deleted; for a series with `occurrenceDay` the entry is dated on that
/// day and only that occurrence is marked done, the series kept; a series
/// without one goes as a whole. All of it in one transaction. Saved when
/// the entry was made; stale when the activity or its contact is gone,
/// neither when the user may not change it (told either way). Throws
/// DbError; nothing is written then.
ActivityOutcome ActivityToHistory(const ActivityContext& ctx, int id, bool remove, const QDate& occurrenceDay = {});

/// Asks whether the selected commitments are to be deleted and, when the
/// selection holds an occurrence of a recurring one (`occurrence`), whether
/// its whole series may go with it. True when the user said Yes to all.
bool ConfirmDeleteActivities(bool occurrence);

/// Deletes the activities `ids` (a grid's selection, in any order), asking
/// "Delete Phase?" for each phase and deleting a confirmed phase with every
/// item and sub-phase under it. Activities the user may not change are kept
/// and he is told once. Every row goes in one transaction and the alarms of
/// the deleted rows are disarmed after it. True when a phase was deleted
/// with its items. Throws DbError; nothing is deleted then.
bool DeleteActivities(const ActivityContext& ctx, const QList<int>& ids, WhereFrom whereFrom);

/// Deletes everything under phase `phaseId` (by projpar, or by listpar for a
/// marketing list's plan) in one transaction, depth first through
/// sub-phases; a chain of phases that loops back is followed once. Returns
/// the deleted ids. Throws DbError; nothing is deleted then.
QList<int> DeletePhaseChildren(const ActivityContext& ctx, int phaseId, WhereFrom whereFrom);

/// The ids under the phases `phaseIds`, every level down, each once.
QList<int> PhaseDescendants(DBase& db, const QList<int>& phaseIds, WhereFrom whereFrom);

} // namespace tavrell::activities
