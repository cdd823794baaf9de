#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>

class QSqlQuery;

namespace tavrell {
class DBase;
class RecSet;
}

namespace tavrell::activities {

/// How a series repeats; the fields of `ReminderRec` each kind uses are told
/// with `ExpandRecurrence`.
enum class RecurrenceType : int {
    Daily = 0,           ///< every Interval days, or every weekday when DayOfWeekMask is set
    Weekly = 1,          ///< every Interval weeks on the weekdays of DayOfWeekMask
    MonthlyByWeekday = 2,///< the Instance-th weekday of every Interval months
    MonthlyByDay = 3,    ///< day DayOfMonth of every Interval months
    YearlyByDate = 4,    ///< day DayOfMonth of month MonthOfYear every Interval years
    YearlyByWeekday = 5, ///< the Instance-th weekday of month MonthOfYear, every year
};

/// The four alarm columns of an activity, in slot order.
inline constexpr int AlarmSlots = 4;
/// The column of alarm slot 0 to 3: AlarmT, AlarmT2, AlarmT3, AlarmT4.
QString alarmColumn(int slot);

/// One activity (a row of table `reminder`) or one generated occurrence of a
/// recurring series. A Null date or time is an invalid QDate or QDateTime.
/// Times of day are held on the zero date, as `TimeOrNull` gives them.
///
/// A record's display key is `SeriesID` when that is not 0, else `id`: a click
/// on an occurrence reaches its series row.
struct ReminderRec {
    int client_id = 0;
    int accid = 0;            ///< the tagged project, investment or billing account
    int id = 0;               ///< 0 on a generated occurrence
    QDate StartD;             ///< the day; on an occurrence, its own day
    QDateTime StartT;         ///< as stored
    QDateTime EndT;           ///< a time of day to the minute
    int Type = 0;             ///< activity type 0 to 8
    int Priority = 0;         ///< 1 top to 5 someday
    int status = 0;           ///< percent complete; 100 is done
    std::array<QDateTime, AlarmSlots> Alarm; ///< absolute alarm times; invalid = off
    bool IsTask = false;      ///< an untimed to-do rather than a timed appointment
    QString theText;
    bool HasConflict = false; ///< the day schedule's overlap mark; never stored
    int userid = 0;           ///< whose schedule holds it: an employee, workgroup or equipment
    int listid = 0;
    int isphase = 0;          ///< 1 a project phase, 2 a list phase, 0 an item
    int projpar = 0;          ///< parent phase in a project plan
    int listpar = 0;          ///< parent phase in a list plan
    QString ClientName;       ///< looked up, never stored
    QString ProjectName;
    QString ListName;
    int duration = 0;         ///< minutes
    bool IsOpenSlot = false;  ///< an empty line of the day schedule; never stored
    bool ClearPalmId = false; ///< writing the record sets palmid to Null so a handheld gets it again
    bool IsRecurring = false; ///< a series row; always false on an occurrence
    int Instance = 0;         ///< 0 first to 3 fourth, 4 last
    int Interval = 0;
    int RecurrenceType = 0;   ///< see activities::RecurrenceType
    int DayOfMonth = 0;       ///< 1 to 31
    int MonthOfYear = 0;      ///< 0 January to 11 December
    int DayOfWeekMask = 0;    ///< bit 0 Sunday to bit 6 Saturday; 62 is Monday to Friday
    bool RHasEnd = false;
    QDate REndDate;
    QDate SeriesStart;
    int SeriesID = 0;         ///< on an occurrence, the id of its series
    QList<QDate> RCompleted;  ///< the done days of a series, in the order they were marked
    QString attachment;

    int displayKey() const { return SeriesID != 0 ? SeriesID : id; }
};

/// The day of a value with its time of day dropped; Null (an invalid
/// QVariant) for anything that is not a date. Date values are reduced by
/// arithmetic, never through the regional short date, so no century is lost
/// on the way; a text is read as users type dates (ReadDateTimeText).
QVariant DateOrNull(const QVariant& value);
/// The time of day of a value to the minute, on the zero date; Null for
/// anything that is not a date or time.
QVariant TimeOrNull(const QVariant& value);

/// Copies the current row of `items` (a cursor over `reminder` rows) into
/// `rec`; with `names`, a cursor standing on the same activity that gives
/// clientname, projectname and listname, also the three names. A row that is
/// not a series leaves the pattern fields of `rec` as they were (only
/// IsRecurring is cleared). Throws DbError when a column cannot be read.
void ReadReminderRec(ReminderRec& rec, const RecSet& items, const RecSet* names = nullptr);

/// Activity `id` read inside the caller's transaction and held until it
/// ends, so that a write from it loses no other workstation's change in
/// between (on a server the row is locked; SQLite's write transaction
/// holds the file); null when it is gone.
std::unique_ptr<RecSet> LockedReminderRow(DBase& db, int id);

/// The reminder columns `ReadReminderRows` needs, for a list's SELECT.
const QStringList& ReminderListColumns();
/// Reads every row of a forward-only `query` over `ReminderListColumns`
/// (and, `withNames`, clientname, projectname and listname) in its order:
/// the fast path of the activity lists, which read thousands of rows at a
/// time. Throws DbError when a column is missing from the query.
QList<ReminderRec> ReadReminderRows(QSqlQuery& query, bool withNames);

/// Writes `rec` into the current row of `items`; the caller has called Edit
/// or AddNew and calls Update afterwards. A series writes its pattern, start
/// and completed days (Null for none); REndDate only when it has an end. Any
/// other activity writes zeros into the pattern and leaves REndDate and
/// RCompleted alone. When a column cannot be written the pending edit is
/// cancelled and DbError is thrown, so a half-written row is never saved.
void WriteReminderRec(RecSet& items, const ReminderRec& rec);

/// Copies `src` into `dst` in full, or as an occurrence of the series `src`:
/// then `dst` is not recurring, its SeriesID is the series' id, and its id,
/// day, end date and series start are left for the caller. RCompleted is
/// never copied.
void CopyReminderRec(const ReminderRec& src, ReminderRec& dst, bool asOccurrence);

/// How many records are series rows (kept in lists, never shown).
int CountRecurring(const QList<ReminderRec>& items);

} // namespace tavrell::activities
