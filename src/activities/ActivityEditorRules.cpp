/*
 * Turns what an activity editor shows and takes into stored values and back, and judges whether
 * those values may be saved. Durations pass between text and minutes; alarms pass between a
 * preset, a moment and the custom text, measured from the base that AlarmBase takes from the
 * record's start. A series is checked in two stages: its pattern first, then whether the pattern
 * falls on a day before its end. The remaining functions answer what the choice of phase, owner or
 * list needs. Refusals come back as values or texts, and nothing here shows a message or writes to
 * the database.
 */
#include "activities/ActivityEditorRules.h"

#include "activities/ActivityAccess.h"
#include "activities/CompletedOccurrences.h"
#include "activities/Recurrence.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "shell/HistoryItems.h"

#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace tavrell::activities {

namespace {

/// A whole number as users type it (blanks around it allowed); nothing else.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    // Fails on blank text, on "90.4" and on digits too many for a qint64 alike, so ParseDuration
    // reports such an overlong number as a format error and not as a range error.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

/// A number as the duration box took it before it was shown: "90", "90.4".
std::optional<double> anyNumber(const QString& text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

// CustomAlarmText writes this prefix and CheckForCustomAlarm cuts its length off again, so both
// must go on using the same constant.
const QString customPrefix = QStringLiteral("Custom - ");

} // namespace

// Minutes are not padded: 65 gives "1 : 5" and 135 gives "2 : 15". The largest value shown is
// 31999, as "533 : 19"; anything outside the range shows as zero.
QString ShowDuration(qint64 minutes)
{
    if (minutes < 0 || minutes >= 32000)
        return QStringLiteral("0 : 0");
    return QStringLiteral("%1 : %2").arg(minutes / 60).arg(minutes % 60);
}

// A plain number counts as minutes and loses its fraction, so "90.4" becomes "1 : 30". Text with a
// colon keeps its two parts as typed, without carrying: "1:75" shows as "1 : 75", which
// ParseDuration reads as 135 minutes.
QString ShowDuration(const QString& typed)
{
    if (const auto n = anyNumber(typed))
        return ShowDuration(qint64(*n));
    const qsizetype colon = typed.indexOf(u':');
    if (colon >= 0) {
        const auto h = anyNumber(typed.left(colon));
        const auto m = anyNumber(typed.mid(colon + 1));
        if (h && m)
            return QStringLiteral("%1 : %2").arg(qint64(*h)).arg(qint64(*m));
    }
    return QStringLiteral("0 : 0");
}

// Accepts plain minutes or hours and minutes around a colon. Each part is trimmed, so the "1 : 30"
// that ShowDuration writes reads back as 90. Blank text is no error and returns the result as it
// was constructed.
ParsedDuration ParseDuration(const QString& text)
{
    ParsedDuration result;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return result;
    qint64 minutes = 0;
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0) {
        const auto h = wholeNumber(t.left(colon));
        const auto m = wholeNumber(t.mid(colon + 1));
        if (!h || !m) {
            result.error = DurationError::Format;
            return result;
        }
        // Hours beyond what the minutes can hold are refused before they overflow.
        if (*h < 0 || *m < 0 || *h > std::numeric_limits<int>::max() / 60) {
            result.error = DurationError::Range;
            return result;
        }
        minutes = *h * 60 + *m;
    } else {
        const auto n = wholeNumber(t);
        if (!n) {
            result.error = DurationError::Format;
            return result;
        }
        minutes = *n;
    }
    // The hour limit alone does not settle the range: 35791394 hours make 2147483640 minutes, so 7
    // more minutes still fit an int and 8 do not.
    if (minutes < 0 || minutes > std::numeric_limits<int>::max()) {
        result.error = DurationError::Range;
        return result;
    }
    result.minutes = int(minutes);
    return result;
}

const QStringList& alarmPresetTexts()
{
    // From the second text to "2 Weeks Prior" the order matches presetMinutes entry by entry. A
    // text added or moved here needs the same change there and in the AlarmPreset codes that
    // AlarmAt counts with.
    static const QStringList texts = {
        QStringLiteral("Turned Off"),      QStringLiteral("At Time of Event"), QStringLiteral("5 Minutes Prior"),
        QStringLiteral("15 Minutes Prior"), QStringLiteral("30 Minutes Prior"), QStringLiteral("1 Hour Prior"),
        QStringLiteral("2 Hours Prior"),    QStringLiteral("4 Hours Prior"),    QStringLiteral("1 Day Prior"),
        QStringLiteral("2 Days Prior"),     QStringLiteral("3 Days Prior"),     QStringLiteral("4 Days Prior"),
        QStringLiteral("5 Days Prior"),     QStringLiteral("6 Days Prior"),     QStringLiteral("1 Week Prior"),
        QStringLiteral("2 Weeks Prior"),    QStringLiteral("1 Month Prior"),    QStringLiteral("Custom..."),
    };
    return texts;
}

namespace {
// Minutes before the base of the presets At Time of Event to 2 Weeks Prior.
constexpr qint64 presetMinutes[] = {0, 5, 15, 30, 60, 120, 240, 1440, 2880, 4320, 5760, 7200, 8640, 10080, 20160};

// The presets are clock distances: "1 Day Prior" rings at the start's clock
// time on the day before, also when summer time begins or ends in between.
QDateTime clockTime(const QDateTime& value) { return QDateTime(value.date(), value.time(), Qt::UTC); }

// A start the zone skips is held as an invalid local value that still knows
// its day and clock time, and alarms are measured from that clock.
bool hasClock(const QDateTime& value) { return value.date().isValid() && value.time().isValid(); }
} // namespace

// Where clocks jump from 02:00 to 03:00, a time of 02:30 on that day does not exist; going forward
// one day from 02:30 the day before lands on 03:30. With an invalid day or time the result stays
// invalid.
QDateTime AlarmMoment(const QDate& day, const QTime& time)
{
    const QDateTime moment(day, time);
    if (moment.isValid() || !day.isValid() || !time.isValid())
        return moment;
    // Read on the clock of the day before, which the change has not reached.
    return QDateTime(day.addDays(-1), time).addDays(1);
}

// A task counts from one minute past midnight whatever its StartT says, an untimed activity from
// midnight, and a timed one from its start without the seconds. The result can be invalid and
// still carry a day and clock time when the zone skips that start, so callers should test it as
// hasClock does and not by isValid alone.
QDateTime AlarmBase(const ReminderRec& rec)
{
    if (!rec.StartD.isValid())
        return {};
    if (rec.IsTask)
        return QDateTime(rec.StartD, QTime(0, 1));
    const QTime t = rec.StartT.isValid() ? rec.StartT.time() : QTime(0, 0);
    return QDateTime(rec.StartD, QTime(t.hour(), t.minute()));
}

// The search starts with today itself and takes the first returned day that is not done. When
// every day within reach is done, or there is none, the record's own start serves as the base.
QDateTime NextAlarmBase(const ReminderRec& rec, const QDate& today)
{
    if (!rec.IsRecurring || !today.isValid() || !rec.StartD.isValid())
        return AlarmBase(rec);
    // Done days come back with a status of 100.
    const QList<ReminderRec> days =
        ExpandRecurrence(rec, {.from = today, .to = NextOccurrenceReach(rec, today), .today = today});
    for (const ReminderRec& day : days)
        if (day.status != 100)
            return AlarmBase(day);
    return AlarmBase(rec);
}

// Finds which day of a series an alarm belongs to and gives that day's base, with the series' own
// time of day. An empty result means there is no separate occurrence to measure from: no series,
// no alarm, no matching day, or the day the record itself stands on.
QDateTime OccurrenceAlarmBase(const ReminderRec& rec, const QDateTime& alarm)
{
    if (!rec.IsRecurring || !alarm.isValid())
        return {};
    const QDate day = OccurrenceOfAlarm(rec, alarm.date());
    if (!day.isValid() || day == rec.StartD)
        return {};
    ReminderRec occurrence = rec;
    occurrence.StartD = day;
    return AlarmBase(occurrence);
}

QDateTime AlarmAt(const QDateTime& base, AlarmPreset preset)
{
    // The range test also protects the table lookup below: only codes from AtTime to Months1 pass,
    // and Months1 returns before the table is read.
    const int code = int(preset);
    if (!hasClock(base) || code < int(AlarmPreset::AtTime) || code > int(AlarmPreset::Months1))
        return {};
    // A month has no fixed number of minutes, so it is counted on the calendar. QDateTime shortens
    // the day where needed: a start on 31 March gives the last day of February.
    if (preset == AlarmPreset::Months1) {
        const QDateTime alarm = clockTime(base).addMonths(-1);
        return AlarmMoment(alarm.date(), alarm.time());
    }
    // The index is right only while the preset codes run without gaps in the order of
    // presetMinutes. The subtraction is done in UTC, which has no clock changes, so 1440 minutes
    // before 09:00 is 09:00 the day before.
    const qint64 seconds = presetMinutes[code - int(AlarmPreset::AtTime)] * 60;
    const QDateTime alarm = clockTime(base).addSecs(-seconds);
    // With clocks jumping from 02:00 to 03:00, a start at 03:10 less 30 minutes gives 02:40, which
    // does not exist; real elapsed time from the base then gives 01:40.
    const QDateTime moment(alarm.date(), alarm.time());
    if (moment.isValid())
        return moment;
    // The clock skips the time that distance gives: before a start that
    // exists the alarm rings that long before it; before a skipped start,
    // as far past the change as the start.
    return base.isValid() ? base.addSecs(-seconds) : AlarmMoment(alarm.date(), alarm.time());
}

// Works by computing each table preset's alarm with AlarmAt and comparing moments, not by dividing
// the distance, so an alarm shifted by a clock change is still recognised as its preset.
AlarmPreset AlarmPresetOf(const QDateTime& base, const QDateTime& alarm)
{
    if (!alarm.isValid())
        return AlarmPreset::Off;
    if (!hasClock(base))
        return AlarmPreset::Custom;
    // The preset whose alarm this is: an alarm after the start is none, or
    // saving it again would move it before the start.
    for (int i = 0; i < int(std::size(presetMinutes)); ++i) {
        const auto preset = AlarmPreset(int(AlarmPreset::AtTime) + i);
        if (AlarmAt(base, preset) == alarm)
            return preset;
    }
    return AlarmPreset::Custom;
}

QString CustomAlarmText(const QDateTime& alarm)
{
    return customPrefix + FormatShortDate(alarm.date()) + u' ' + FormatMediumTime(alarm.time());
}

// Reads back what CustomAlarmText wrote. date and time are set only when the result is true, so on
// failure the caller keeps its former values.
bool CheckForCustomAlarm(const QString& text, QDate& date, QTime& time)
{
    if (text.size() <= 10)
        return false;
    const QString rest = text.mid(customPrefix.size());
    // The date ends at the first blank after which both parts read; a short
    // date with blanks of its own ("17 Dec 2026") is read whole.
    for (qsizetype blank = rest.indexOf(u' '); blank >= 0; blank = rest.indexOf(u' ', blank + 1)) {
        const auto d = ReadDateTimeText(rest.left(blank).trimmed());
        const auto t = ReadDateTimeText(rest.mid(blank + 1).trimmed());
        // QDate 1899-12-30 is the day that stands for "no date" in OLE date values, so a first
        // part that reads as a time only is not taken for the date.
        if (!d || !t || !d->date().isValid() || d->date() == QDate(1899, 12, 30))
            continue;
        date = d->date();
        time = t->time();
        return true;
    }
    return false;
}

// A record that does not recur gives the default pattern, so values left in its recurrence fields
// do not count as a difference. The values are listed by position and must follow the order of the
// struct's members.
RecurrencePattern RecurrencePattern::of(const ReminderRec& rec)
{
    if (!rec.IsRecurring)
        return {};
    return {true,           rec.RecurrenceType, rec.Interval, rec.Instance, rec.DayOfMonth,
            rec.MonthOfYear, rec.DayOfWeekMask, rec.RHasEnd,  rec.REndDate};
}

void KeepCompletedDays(ReminderRec& rec, const RecurrencePattern& loaded)
{
    const RecurrencePattern now = RecurrencePattern::of(rec);
    // The end of the series is left out of the comparison on purpose: moving it keeps the
    // completed days, while any change to which days the pattern falls on, or switching recurrence
    // on or off, clears them.
    const bool sameDays = now.IsRecurring == loaded.IsRecurring && now.RecurrenceType == loaded.RecurrenceType
                          && now.Interval == loaded.Interval && now.Instance == loaded.Instance
                          && now.DayOfMonth == loaded.DayOfMonth && now.MonthOfYear == loaded.MonthOfYear
                          && now.DayOfWeekMask == loaded.DayOfWeekMask;
    if (!sameDays)
        rec.RCompleted.clear();
}

// Returns the first fault found, so a weekly series with interval 0 and no weekday reports the
// interval. Day 31 is accepted here even though some months lack it.
PatternFault RecurrencePatternFault(const ReminderRec& rec)
{
    if (!rec.IsRecurring)
        return PatternFault::None;
    const auto type = activities::RecurrenceType(rec.RecurrenceType);
    const bool daily = type == activities::RecurrenceType::Daily;
    // "Every weekday" repeats by its mask and keeps whatever interval it had.
    if (!(daily && rec.DayOfWeekMask != 0) && type != activities::RecurrenceType::YearlyByWeekday && rec.Interval < 1)
        return PatternFault::Interval;
    if ((type == activities::RecurrenceType::MonthlyByDay || type == activities::RecurrenceType::YearlyByDate)
        && (rec.DayOfMonth < 1 || rec.DayOfMonth > 31))
        return PatternFault::DayOfMonth;
    // Only the lowest seven bits stand for weekdays; a mask with nothing but higher bits set
    // counts as empty.
    if (type == activities::RecurrenceType::Weekly && (rec.DayOfWeekMask & 127) == 0)
        return PatternFault::Weekdays;
    return PatternFault::None;
}

QString RecurrenceRefusal(const ReminderRec& rec)
{
    switch (RecurrencePatternFault(rec)) {
    case PatternFault::None: return {};
    case PatternFault::Interval:
        return QStringLiteral("The series must repeat every 1 or more days, weeks, months or years.");
    case PatternFault::DayOfMonth: return QStringLiteral("The day of the month must be from 1 to 31.");
    case PatternFault::Weekdays: return QStringLiteral("Choose at least one day of the week for a weekly series.");
    }
    return {};
}

// An end on the start day itself passes the first test. The second needs a sound pattern, because
// a faulty one has its own text from RecurrenceRefusal. Example: a weekly series on Mondays that
// starts on a Tuesday and ends that Friday is refused, since no Monday lies between.
QString SeriesEndRefusal(const ReminderRec& rec)
{
    if (rec.IsRecurring && rec.RHasEnd && rec.REndDate.isValid() && rec.SeriesStart.isValid()
        && rec.REndDate < rec.SeriesStart)
        return QStringLiteral("The series cannot end before its start date.");
    if (rec.IsRecurring && rec.RHasEnd && rec.REndDate.isValid() && rec.SeriesStart.isValid()
        && RecurrenceRefusal(rec).isEmpty()) {
        // Every pattern falls on a day within one of its intervals after its
        // start, so the search need not go further, however far the end lies.
        ExpandRequest request;
        request.from = rec.SeriesStart;
        request.to = std::min(rec.REndDate, NextOccurrenceReach(rec, rec.SeriesStart));
        request.today = rec.SeriesStart;
        // The question is whether the pattern has any day at all, so it is asked of a copy with
        // its completion cleared, and days already done cannot affect the answer.
        ReminderRec open = rec;
        open.status = 0;
        open.RCompleted.clear();
        if (ExpandRecurrence(open, request).isEmpty())
            return QStringLiteral("The series falls on no day from its start date to its end date.");
    }
    return {};
}

const QStringList& weekdayNames()
{
    // Sunday comes first, whereas QDate::dayOfWeek() counts Monday as 1 and Sunday as 7, so its
    // value is not an index into this list.
    static const QStringList names = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                      QStringLiteral("Friday"),   QStringLiteral("Saturday")};
    return names;
}

const QStringList& instanceNames()
{
    static const QStringList names = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                      QStringLiteral("fourth"), QStringLiteral("last")};
    return names;
}

const QStringList& monthNames()
{
    static const QStringList names = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),     QStringLiteral("April"),
        QStringLiteral("May"),     QStringLiteral("June"),     QStringLiteral("July"),      QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return names;
}

// A phase counts as within itself. With phase 5 under 3 and 3 under 1, isWithin(5, 1) visits 5, 3
// and 1 and is true, while isWithin(1, 5) ends at the top and is false.
bool PhasePlan::isWithin(int candidate, int phase) const
{
    if (candidate == 0 || phase == 0)
        return false;
    QHash<int, int> parentOf;
    parentOf.reserve(phases.size());
    for (const Phase& p : phases)
        parentOf.insert(p.id, p.parent);
    // Walk up from the candidate; a chain that loops already is cut off by
    // the step count.
    int at = candidate;
    for (qsizetype steps = 0; at != 0 && steps <= phases.size(); ++steps) {
        if (at == phase)
            return true;
        // A parent that is not in the plan is followed once and then yields 0, which ends the walk
        // like a top phase.
        at = parentOf.value(at, 0);
    }
    return false;
}

PhasePlan LoadPhasePlan(DBase& db, WhereFrom kind, int ownerId)
{
    PhasePlan plan;
    if (ownerId == 0)
        return plan;
    // Every kind other than MarketingList is read as a project. Both queries return id, text and
    // parent in the same order, because the rows are read by position below.
    const bool list = kind == WhereFrom::MarketingList;
    const QString sql = list ? QStringLiteral("SELECT id, theText, listpar FROM reminder "
                                              "WHERE isphase > 0 AND listid = ? ORDER BY StartD, id")
                             : QStringLiteral("SELECT id, theText, projpar FROM reminder "
                                              "WHERE isphase > 0 AND accid = ? ORDER BY StartD, id");
    QSqlQuery q = db.run(sql, {ownerId}, true);
    while (q.next())
        plan.phases.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return plan;
}

// Returns the right the user lacks, or nothing when the reassignment is allowed. User 0 means the
// activity belongs to no one and needs the global right; owners that are neither a workgroup nor
// equipment need no right here.
std::optional<Right> ReassignmentRefusal(const Session& session, int userId)
{
    if (userId == 0)
        return session.Rights(Right::ModifyGlobalCommitments) ? std::nullopt
                                                               : std::optional(Right::ModifyGlobalCommitments);
    const int kind = shell::GetUserType(session, userId);
    if (kind == int(UserKind::Workgroup) && !session.Rights(Right::ModifyWorkgroupCommitments))
        return Right::ModifyWorkgroupCommitments;
    if (kind == int(UserKind::Equipment) && !session.Rights(Right::ModifyEquipmentCommitments))
        return Right::ModifyEquipmentCommitments;
    return std::nullopt;
}

QString GetListName(DBase& db, const Session& session, int id)
{
    if (id == 0)
        return {};
    QString sql = QStringLiteral("SELECT ListName FROM lists WHERE id = ?");
    QVariantList params{id};
    // The restriction extends both the statement and its parameters, so it has to come after the
    // id is in the list and before the query runs.
    Visibility::restrict(sql, params, Visibility::of(session).condition(u"UserID"));
    try {
        QSqlQuery q = db.run(sql, params, true);
        // A list that is gone and one the user may not see both give an empty name, as does a
        // failed read, so callers cannot tell these cases apart.
        return q.next() ? q.value(0).toString() : QString();
    } catch (const DbError&) {
        return {};
    }
}

} // namespace tavrell::activities
