#pragma once

#include "activities/ActivityQuery.h"
#include "activities/ReminderRec.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace tavrell {
class DBase;
class OptionsStore;
class Session;
} // namespace tavrell

namespace tavrell::activities {

class Alarms;

/// The working day of a schedule: where its open slots begin and end and how
/// long a slot is.
struct ScheduleSettings {
    QTime dayStart{8, 0};   ///< "Options" 11
    QTime dayEnd{17, 0};    ///< "Options" 12
    int slotMinutes = 30;   ///< "Options" 13

    /// The slot step: a stored length below 5 minutes counts as 5, so the
    /// slot loop always ends.
    int slotLength() const { return slotMinutes < 5 ? 5 : slotMinutes; }
    /// The user's settings; a time that does not read keeps its default.
    static ScheduleSettings read(const OptionsStore& options);
};

/// One line of the day schedule: an activity, an occurrence of a series, an
/// untimed item (weekly columns only) or an open slot. The time is held as a
/// value; the text shown is made from it, never read back.
struct ScheduleRow {
    ReminderRec rec;
    QTime time;          ///< the start or the slot's time; invalid for an untimed item
    int slotCount = 1;      ///< the slots the activity covers, at least one: the row's height
    QString timeText;    ///< "09:30"; empty for an untimed item
    QString description; ///< the "Who/What" text

    bool isActivity() const { return rec.displayKey() != 0; }
    bool isUntimed() const { return !time.isValid(); }
};

/// Whether `rec` is shown with the untimed items: an untimed to-do, or a
/// timed activity whose start time is missing.
bool IsUntimedItem(const ReminderRec& rec);

/// Appends an open-slot record (id 0, `IsOpenSlot`) for every slot of the
/// working day on `day` that no timed record of that day covers: one starts
/// at it, or starts before and ends after it. A day start after the day end
/// gives no slots.
void AddOpenTimeSlots(QList<ReminderRec>& records, const QDate& day, const ScheduleSettings& settings);

/// Sets `HasConflict` on both members of every pair of timed activities
/// whose times overlap (as times of day); touching ones do not conflict.
/// Series rows, untimed items and open slots take no part.
void MarkScheduleConflicts(QList<ReminderRec>& records);

/// The "Who/What" text: the percentage or the contact's name, the project
/// "(P)" and list "(L)" tags, then " - " and the activity's text.
QString ScheduleDescription(const ReminderRec& rec, const QString& projectTerm);

/// The time column's text: the time in the user's short time format
/// ("1:00 PM" or "13:00"), so afternoon hours never read as morning ones.
QString ScheduleTimeText(const QTime& time);

/// The rows of one day from what was loaded for it (series rows are left
/// out, their occurrences shown): open slots added, conflicts marked, rows
/// sized by slots and ordered by time, untimed items first. In daily mode
/// untimed items are left to the day's untimed list; in weekly mode they
/// stand at the top.
QList<ScheduleRow> BuildDaySchedule(QList<ReminderRec> records, const QDate& day, const ScheduleSettings& settings,
                                    bool weekly, const QString& projectTerm = QStringLiteral("Project"));

/// The completion options of a schedule: completed activities and
/// occurrences are always shown (struck through).
ActivityOptions ScheduleOptions();

/// The query of one user's day (timed activities), or of a week of five
/// days from `day` (timed and untimed).
ActivityFilter DayScheduleFilter(const QDate& day, int userId);
ActivityFilter WeekScheduleFilter(const QDate& firstDay, int userId);

/// Reads one user's day, series expanded; rebuilds `alarms` when given.
/// Throws DbError.
QList<ReminderRec> LoadDaySchedule(DBase& db, const Session& session, const QDate& day, int userId,
                                   const QDate& today, Alarms* alarms);

/// The records of `day` out of a week's stored rows (read once with
/// `WeekScheduleFilter`): the single activities of that day and the
/// occurrences of the series on it.
QList<ReminderRec> WeekDayRecords(const QList<ReminderRec>& weekRows, const QDate& day, const QDate& today);

} // namespace tavrell::activities
