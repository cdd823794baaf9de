/*
 * Keeps the list of done days of a recurring series in one text column and works out which
 * occurrence an alarm belongs to. Both writers follow the same path: lock the row, parse the
 * column with ReadCompletedDays, change the list, and store it again through CompletedDaysText.
 * Parsing drops duplicates and unreadable entries, so each write also tidies the stored text. The
 * alarm functions touch no database; they expand a copy of the series and look at which days come
 * out.
 */
#include "activities/CompletedOccurrences.h"

#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/RecSet.h"
#include "foundation/SqlDialect.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace tavrell::activities {

namespace {

// Tries the fixed form yyyy-mm-dd first and hands everything else, including ten-character text
// that fails as a date, to ReadDateTimeText. An invalid date means the entry is to be skipped.
QDate readEntry(QStringView entry)
{
    entry = entry.trimmed();
    if (entry.isEmpty())
        return {};
    // The form written now reads without the locale's help.
    if (entry.size() == 10 && entry[4] == u'-' && entry[7] == u'-') {
        bool okY = false, okM = false, okD = false;
        const int y = entry.first(4).toInt(&okY);
        const int m = entry.sliced(5, 2).toInt(&okM);
        const int d = entry.sliced(8, 2).toInt(&okD);
        if (okY && okM && okD && QDate::isValid(y, m, d))
            return QDate(y, m, d);
    }
    // ZeroDate is the day that stands under bare times, as in AddOpenTimeSlots, so an entry
    // reading as that day names no real day.
    const std::optional<QDateTime> read = ReadDateTimeText(entry.toString());
    if (!read || read->date() == ZeroDate())
        return {};
    return read->date();
}

} // namespace

QList<QDate> ReadCompletedDays(const QVariant& stored)
{
    QList<QDate> days;
    if (stored.isNull())
        return days;
    const QString text = stored.toString();
    // The first mention of a day keeps its place, so the list stays in the order the days were
    // marked.
    QSet<qint64> seen;
    for (QStringView entry : QStringView(text).split(u',')) {
        const QDate day = readEntry(entry);
        if (day.isValid() && !seen.contains(day.toJulianDay())) {
            seen.insert(day.toJulianDay());
            days.append(day);
        }
    }
    return days;
}

QVariant CompletedDaysText(const QList<QDate>& days)
{
    if (days.isEmpty())
        return QVariant();
    QStringList texts;
    texts.reserve(days.size());
    for (const QDate& day : days)
        texts.append(day.toString(Qt::ISODate));
    return texts.join(u',');
}

int IsOccurrenceCompleted(const ReminderRec& rec, const QDate& day)
{
    // A series done as a whole counts as done on every day, whatever its list holds.
    if (rec.status == 100)
        return 100;
    return rec.RCompleted.contains(day) ? 100 : 0;
}

bool MarkOccurrenceComplete(DBase& db, int seriesId, const QDate& day)
{
    // The transaction has to open before the row is locked and read, so that no other mark slips
    // in between reading and writing. The early returns leave without a commit, having written
    // nothing.
    DBase::Transaction tx(db);
    auto rs = LockedReminderRow(db, seriesId);
    if (!rs)
        return false;
    QList<QDate> days = ReadCompletedDays(rs->ColsWithNull(QStringLiteral("RCompleted")));
    if (days.contains(day))
        return true;
    days.append(day);
    rs->Edit();
    rs->setCols(QStringLiteral("RCompleted"), CompletedDaysText(days));
    rs->Update();
    tx.commit();
    return true;
}

bool UnmarkOccurrenceComplete(DBase& db, int seriesId, const QDate& day)
{
    DBase::Transaction tx(db);
    auto rs = LockedReminderRow(db, seriesId);
    if (!rs)
        return false;
    QList<QDate> days = ReadCompletedDays(rs->ColsWithNull(QStringLiteral("RCompleted")));
    days.removeAll(day);
    rs->Edit();
    rs->setCols(QStringLiteral("RCompleted"), CompletedDaysText(days));
    // While status is 100, IsOccurrenceCompleted reports every day as done, so removing the day
    // alone would not reopen it.
    rs->setCols(QStringLiteral("status"), 0);
    rs->setCols(QStringLiteral("CompletedOn"), QVariant());
    rs->setCols(QStringLiteral("CompletedBy"), QVariant());
    rs->Update();
    tx.commit();
    return true;
}

bool IsOccurrenceMarked(DBase& db, int seriesId, const QDate& day)
{
    try {
        const QVariant stored =
            db.scalar(QStringLiteral("SELECT RCompleted FROM reminder WHERE id = ?"), {seriesId});
        return ReadCompletedDays(stored).contains(day);
    } catch (const DbError&) {
        // A failed read looks the same to the caller as a day that is not marked.
        return false;
    }
}

QString SeriesPatternColumns()
{
    // ReadSeriesPattern picks these columns by position, 0 to 9, so a change of order here needs
    // the same change there.
    return QStringLiteral("StartD, RecurrenceType, Interval, Instance, DayOfMonth, MonthOfYear, DayOfWeekMask, "
                          "RHasEnd, REndDate, RCompleted");
}

ReminderRec ReadSeriesPattern(const QSqlQuery& q, int first)
{
    const auto day = [&](int column) {
        return SqlDialect::fromStorage(q.value(first + column), ColumnType::Date).toDateTime().date();
    };
    ReminderRec series;
    series.IsRecurring = true;
    series.SeriesStart = day(0);
    series.StartD = series.SeriesStart;
    series.RecurrenceType = q.value(first + 1).toInt();
    series.Interval = q.value(first + 2).toInt();
    series.Instance = q.value(first + 3).toInt();
    series.DayOfMonth = q.value(first + 4).toInt();
    series.MonthOfYear = q.value(first + 5).toInt();
    series.DayOfWeekMask = q.value(first + 6).toInt();
    series.RHasEnd = SqlDialect::fromStorage(q.value(first + 7), ColumnType::Boolean).toBool();
    if (series.RHasEnd)
        series.REndDate = day(8);
    series.RCompleted = ReadCompletedDays(q.value(first + 9));
    return series;
}

bool AlarmIsForOccurrence(const ReminderRec& series, const QDate& alarmDay, const QDate& day)
{
    // Whether the series really falls on the given day is not tested; the caller has to pass an
    // occurrence.
    if (!alarmDay.isValid() || !day.isValid() || alarmDay > day)
        return false;
    if (alarmDay == day)
        return true;
    // Another occurrence between the alarm and the day takes the alarm;
    // done or not, each is one.
    ReminderRec pattern = series;
    pattern.status = 0;
    pattern.RCompleted.clear();
    // The range ends the day before, so the asked day does not count against itself. For an alarm
    // on Monday 2026-03-16 and the day 2026-03-18, the 16th and 17th are searched: a series on
    // Wednesdays gives nothing and the answer is true, a daily one gives the 16th and the answer
    // is false.
    return ExpandRecurrence(pattern, {.from = alarmDay, .to = day.addDays(-1), .today = alarmDay}).isEmpty();
}

QDate OccurrenceOfAlarm(const ReminderRec& series, const QDate& alarmDay)
{
    if (!alarmDay.isValid())
        return {};
    ReminderRec pattern = series;
    // Done marks are cleared on the copy only, so that a finished occurrence still claims its
    // alarm.
    pattern.status = 0;
    pattern.RCompleted.clear();
    // Taking the first result relies on the expansion returning its days in ascending order.
    const QList<ReminderRec> days =
        ExpandRecurrence(pattern, {.from = alarmDay, .to = NextOccurrenceReach(series, alarmDay), .today = alarmDay});
    return days.isEmpty() ? QDate() : days.first().StartD;
}

} // namespace tavrell::activities
