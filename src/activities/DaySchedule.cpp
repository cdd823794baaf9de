/*
 * Turns the activities of a day into the rows of a schedule, filling the gaps with open slots and
 * flagging appointments that overlap. The filters and options at the end decide what is loaded;
 * BuildDaySchedule then adds the slots, marks conflicts, and makes and sorts the rows. Times are
 * compared as whole minutes of the day throughout. For a week, the rows are loaded once and
 * WeekDayRecords expands them day by day without another query.
 */
#include "activities/DaySchedule.h"

#include <QLocale>

#include "foundation/DateText.h"
#include "foundation/GridRows.h"
#include "foundation/Options.h"

#include <algorithm>

namespace tavrell::activities {

namespace {

// Drops the date and the seconds, so 9:00:30 and 9:00:00 count as the same start. An invalid value
// gives an invalid time, which callers use to recognise a missing end.
QTime minuteOf(const QDateTime& value)
{
    return value.isValid() ? QTime(value.time().hour(), value.time().minute()) : QTime();
}

// Needs a valid time: an invalid QTime reports -1 for both hour and minute, which would give -61.
int minutesOf(const QTime& t)
{
    return t.hour() * 60 + t.minute();
}

// Open slots pass this test too, so callers that want real appointments check IsOpenSlot as well.
bool isTimed(const ReminderRec& rec)
{
    return !rec.IsRecurring && !IsUntimedItem(rec);
}

// The fallback covers a missing option, a blank one and text that does not read as a time.
QTime optionTime(const OptionsStore& options, int tag, const QTime& fallback)
{
    const QVariant value = options.GetOption(tag, QStringLiteral("Options"), QVariant());
    if (!value.isValid() || value.toString().trimmed().isEmpty())
        return fallback;
    const std::optional<QTime> time = ReadTimeText(value.toString().trimmed());
    return time && time->isValid() ? *time : fallback;
}

} // namespace

ScheduleSettings ScheduleSettings::read(const OptionsStore& options)
{
    // The defaults of a fresh ScheduleSettings serve as fallbacks for the two day limits.
    ScheduleSettings s;
    s.dayStart = optionTime(options, 11, s.dayStart);
    s.dayEnd = optionTime(options, 12, s.dayEnd);
    s.slotMinutes = options.GetOption(13, QStringLiteral("Options"), 30).toInt();
    return s;
}

bool IsUntimedItem(const ReminderRec& rec)
{
    // A task is untimed even when it carries a start time.
    return rec.IsTask || !rec.StartT.isValid();
}

// A slot is left out only when its own start minute is taken. With 30-minute slots and an
// appointment from 9:15 to 10:00, the slot at 9:00 stays because nothing has begun yet, 9:30 is
// covered, and 10:00 is open again because the end minute is free.
void AddOpenTimeSlots(QList<ReminderRec>& records, const QDate& day, const ScheduleSettings& settings)
{
    struct Span {
        int start;
        int end; // -1: no end time
    };
    // The spans are collected before any slot is appended, so the new slots never count as taken
    // time.
    QList<Span> spans;
    for (const ReminderRec& rec : std::as_const(records))
        if (isTimed(rec) && !rec.IsOpenSlot && rec.StartD == day)
            spans.append({minutesOf(minuteOf(rec.StartT)), rec.EndT.isValid() ? minutesOf(minuteOf(rec.EndT)) : -1});
    if (!settings.dayStart.isValid() || !settings.dayEnd.isValid())
        return;
    // In 64 bits: the slot length the options store runs to the largest
    // number of minutes, and the next slot's minute past what an int holds
    // came back before the day's start.
    const qint64 step = settings.slotLength();
    // The last slot may start at the day end itself.
    const int last = minutesOf(settings.dayEnd);
    // The limit of 24 * 60 keeps every slot within the day and the narrowing to int exact. The
    // loop ends only if the step is positive.
    for (qint64 next = minutesOf(settings.dayStart); next <= last && next < 24 * 60; next += step) {
        const int t = int(next);
        // With an end of -1 the second test cannot hold, so an appointment without an end covers
        // just the slot at its own start.
        const bool covered = std::any_of(spans.cbegin(), spans.cend(), [t](const Span& s) {
            return s.start == t || (s.start < t && s.end > t);
        });
        if (covered)
            continue;
        ReminderRec slot;
        slot.StartD = day;
        // Only the time of day matters here; ZeroDate merely completes the QDateTime, and the real
        // day is in StartD.
        slot.StartT = QDateTime(ZeroDate(), QTime(t / 60, t % 60));
        slot.IsOpenSlot = true;
        records.append(slot);
    }
}

// Days are not compared, so the list must hold the records of a single day. Each pair is met in
// both orders and only the second record is flagged, which in the end marks both sides of an
// overlap.
void MarkScheduleConflicts(QList<ReminderRec>& records)
{
    const int n = int(records.size());
    for (int i = 0; i < n; ++i) {
        const ReminderRec& a = records[i];
        if (!isTimed(a) || a.IsOpenSlot)
            continue;
        const QTime as = minuteOf(a.StartT);
        const QTime ae = minuteOf(a.EndT);
        for (int j = 0; j < n; ++j) {
            ReminderRec& b = records[j];
            if (i == j || b.HasConflict || !isTimed(b) || b.IsOpenSlot)
                continue;
            const QTime bs = minuteOf(b.StartT);
            const QTime be = minuteOf(b.EndT);
            // The comparisons with an end are strict: 9:00 to 10:00 and 10:00 to 11:00 do not
            // conflict, while 9:30 to 10:30 conflicts with either. Equal starts always conflict,
            // even when neither has an end.
            if (bs == as || (ae.isValid() && as < bs && ae > bs) || (be.isValid() && bs < as && be > as))
                b.HasConflict = true;
        }
    }
}

// Builds the prefix piece by piece; a contact's name replaces the percentage instead of following
// it. With the term "Project", a project "Roof", a list "Leads" and the text "Call back", the
// result is "(P) Roof (L) Leads - Call back".
QString ScheduleDescription(const ReminderRec& rec, const QString& projectTerm)
{
    QString prefix;
    if (rec.status > 0 && rec.status < 100)
        prefix = QString::number(rec.status) + QStringLiteral("% Complete ");
    if (rec.client_id != 0)
        prefix = rec.ClientName;
    if (rec.accid != 0)
        prefix += (prefix.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (")) + projectTerm.left(1)
                  + QStringLiteral(") ") + rec.ProjectName;
    if (rec.listid != 0)
        prefix += (prefix.isEmpty() ? QStringLiteral("(L) ") : QStringLiteral(" (L) ")) + rec.ListName;
    return prefix.isEmpty() ? rec.theText : prefix + QStringLiteral(" - ") + rec.theText;
}

QString ScheduleTimeText(const QTime& time)
{
    // The user's own short time: cutting the 12-hour text before its AM/PM
    // showed 1 pm as "01:00", the same as 1 am.
    return FormatShortTime(time);
}

QList<ScheduleRow> BuildDaySchedule(QList<ReminderRec> records, const QDate& day, const ScheduleSettings& settings,
                                    bool weekly, const QString& projectTerm)
{
    // The list is taken by value because it is trimmed, extended and finally moved from. Recurring
    // records survive this step and are dropped in the loop below.
    if (!weekly)
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [](const ReminderRec& r) { return !r.IsRecurring && IsUntimedItem(r); }),
                      records.end());
    AddOpenTimeSlots(records, day, settings);
    MarkScheduleConflicts(records);

    QList<ScheduleRow> rows;
    rows.reserve(records.size());
    for (ReminderRec& rec : records) {
        if (rec.IsRecurring)
            continue;
        ScheduleRow row;
        if (!IsUntimedItem(rec)) {
            row.time = minuteOf(rec.StartT);
            row.timeText = ScheduleTimeText(row.time);
            if (rec.EndT.isValid() && !rec.IsOpenSlot)
                row.slotCount = TimeSlotCount(row.time, minuteOf(rec.EndT), settings.slotLength());
        }
        if (rec.displayKey() != 0)
            row.description = ScheduleDescription(rec, projectTerm);
        // The record is moved last, since the time, slot count and description above are still
        // read from it.
        row.rec = std::move(rec);
        rows.append(std::move(row));
    }
    // Untimed items first, then by time of day; equal times keep the order
    // they were loaded in, so a refill reads the same.
    std::stable_sort(rows.begin(), rows.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
        if (a.isUntimed() != b.isUntimed())
            return a.isUntimed();
        return a.time < b.time;
    });
    return rows;
}

// Used both for the day's load and for expanding a loaded week, so finished items are treated
// alike in the two views.
ActivityOptions ScheduleOptions()
{
    ActivityOptions options;
    options.hideCompletedTodos = false;
    options.showCompletedOfContact = true;
    return options;
}

ActivityFilter DayScheduleFilter(const QDate& day, int userId)
{
    ActivityFilter f;
    f.mode = ListMode::Plain;
    f.taskKind = TaskKind::TimedOnly;
    f.showCompleted = true;
    f.from = day;
    f.to = day;
    f.userId = userId;
    return f;
}

ActivityFilter WeekScheduleFilter(const QDate& firstDay, int userId)
{
    ActivityFilter f = DayScheduleFilter(firstDay, userId);
    f.taskKind = TaskKind::Both;
    // Both ends are included, so four days on from a Monday is the Friday: five days in all.
    f.to = firstDay.addDays(4);
    return f;
}

QList<ReminderRec> LoadDaySchedule(DBase& db, const Session& session, const QDate& day, int userId,
                                   const QDate& today, Alarms* alarms)
{
    return LoadActivities(db, session, DayScheduleFilter(day, userId), ScheduleOptions(), today, alarms);
}

// Expects the rows of a week load, where the user was already chosen; the user id passed here is
// therefore 0. Tasks are let in again because DayScheduleFilter alone admits timed items only.
QList<ReminderRec> WeekDayRecords(const QList<ReminderRec>& weekRows, const QDate& day, const QDate& today)
{
    ActivityFilter f = DayScheduleFilter(day, 0);
    f.taskKind = TaskKind::Both;
    f.dayOnly = true;
    return ExpandActivities(weekRows, f, ScheduleOptions(), today);
}

} // namespace tavrell::activities
