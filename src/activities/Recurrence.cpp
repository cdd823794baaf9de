/*
 * Turns the stored pattern of a series into dated occurrences. ExpandRecurrence rejects patterns
 * that cannot be expanded, builds an Expansion from the request and hands it to the scan function
 * for the pattern's type. The scan walks days, weeks, months or years and offers candidate days;
 * Expansion::offer alone decides whether a day is listed and whether it is done. When offer
 * returns true and the request has no window, the scan stops. The checks in `expandable` must come
 * first, because the scans divide by Interval and build dates from the month and day fields.
 */
#include "activities/Recurrence.h"

#include "activities/ReminderRec.h"

#include <algorithm>
#include <vector>

namespace tavrell::activities {

namespace {

// Seven bits, one a weekday: bit 0 is Sunday, bit 6 Saturday.
constexpr int AllWeekdays = 0x7F;

// The far past of every list: a list without a window begins here, and a
// list of past-due days stops here. A start typed one key off ("1026" for
// 2026) would otherwise list every day of ten centuries.
const QDate FarPast(1900, 1, 1);

// 1 Sunday to 7 Saturday; a day's bit in DayOfWeekMask is this less one.
int weekdayNumber(const QDate& day) { return day.dayOfWeek() % 7 + 1; }

// Qt numbers Sunday 7, so the remainder makes it 0 and a Sunday is its own week's start; a
// Wednesday (3) goes back three days.
QDate sundayOf(const QDate& day) { return day.addDays(-(day.dayOfWeek() % 7)); }

QDate dayInMonth(int year, int month, int day)
{
    // The day is cut to the month's length, as QDate would be invalid otherwise: day 31 in April
    // gives 30 April.
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(day, last));
}

// The weekday of a single-bit mask, 1 Sunday to 7 Saturday; 0 when the mask
// does not hold exactly one weekday.
int singleWeekday(int mask)
{
    // mask & (mask - 1) clears the lowest set bit, so anything left over means more than one
    // weekday. Mask 8 passes and is shifted three times below, giving 4, Wednesday.
    if (mask <= 0 || mask > AllWeekdays || (mask & (mask - 1)) != 0)
        return 0;
    int k = 1;
    while (!(mask & 1)) {
        mask >>= 1;
        ++k;
    }
    return k;
}

// The Instance-th weekday k of the month beginning at `monthStart`; the
// last (4) is the fifth when the month has one, else the fourth.
QDate nthWeekday(const QDate& monthStart, int k, int instance)
{
    const int w = weekdayNumber(monthStart);
    // `day` is the first weekday k of the month. In a month that begins on a Wednesday (w = 4),
    // the first Monday (k = 2) is 8 + (2 - 4) = 6; Instance 1 then gives the 13th. For the last
    // one, 6 + 28 = 34 is past any month's end, so 21 is added and the 27th results.
    int day = k >= w ? 1 + (k - w) : 8 + (k - w);
    if (instance <= 3)
        day += 7 * instance;
    else
        day += day + 28 <= monthStart.daysInMonth() ? 28 : 21;
    return monthStart.addDays(day - 1);
}

// Each type is checked only for the fields its scan uses, so a leftover value in another field
// does not rule a series out. The interval is not checked for weekday-daily and yearly-by-weekday
// series, whose scans do not read it.
bool expandable(const ReminderRec& rec)
{
    const bool intervalOk = rec.Interval >= 1;
    const bool monthOk = rec.MonthOfYear >= 0 && rec.MonthOfYear <= 11;
    const bool dayOk = rec.DayOfMonth >= 1 && rec.DayOfMonth <= 31;
    const bool instanceOk = rec.Instance >= 0 && rec.Instance <= 4;
    switch (static_cast<RecurrenceType>(rec.RecurrenceType)) {
    case RecurrenceType::Daily: return rec.DayOfWeekMask != 0 || intervalOk;
    case RecurrenceType::Weekly: return intervalOk && (rec.DayOfWeekMask & AllWeekdays) != 0;
    case RecurrenceType::MonthlyByWeekday: return intervalOk && instanceOk && singleWeekday(rec.DayOfWeekMask) != 0;
    case RecurrenceType::MonthlyByDay: return intervalOk && dayOk;
    case RecurrenceType::YearlyByDate: return intervalOk && dayOk && monthOk;
    case RecurrenceType::YearlyByWeekday: return instanceOk && monthOk && singleWeekday(rec.DayOfWeekMask) != 0;
    }
    return false;
}

// One expansion: offers candidate days and collects the occurrences.
class Expansion {
public:
    Expansion(const ReminderRec& rec, const ExpandRequest& request) : m_rec(rec)
    {
        m_today = request.today;
        m_noWindow = !request.from.isValid() && !request.to.isValid();
        if (m_noWindow) {
            m_from = FarPast;
            m_to = m_today.addYears(3);
        } else {
            m_from = request.from.isValid() ? request.from : FarPast;
            // With only a first day given, the window runs to 1 January of next year.
            m_to = request.to.isValid() ? request.to : QDate(m_today.year() + 1, 1, 1);
        }
        m_pastMode = request.tagged || (request.oldTasks && rec.IsTask) || (request.oldTimed && !rec.IsTask);
        // The scan never begins before the series does. In past mode it begins at the far past
        // instead of the window's first day, so that overdue days before the window are met.
        m_first = std::max(rec.SeriesStart, m_pastMode ? std::min(FarPast, m_from) : m_from);
        m_hasEnd = rec.RHasEnd && rec.REndDate.isValid();
        m_last = m_hasEnd && rec.REndDate < m_to ? rec.REndDate : m_to;
        // A timed series listed among to-dos only keeps its past day out of a one-day window.
        m_oneDayTimedAmongTasks = !rec.IsTask && m_pastMode && request.tasksOnly && m_from == m_last;
        // With status 100 the whole series counts as done and the single days are not needed.
        // Otherwise they are sorted, which the binary search in `offer` relies on.
        if (rec.status != 100) {
            m_done.reserve(rec.RCompleted.size());
            for (const QDate& day : rec.RCompleted)
                m_done.push_back(day.toJulianDay());
            std::sort(m_done.begin(), m_done.end());
        }
        // One template serves all occurrences: `offer` changes only its day and status before
        // appending a copy. The completed days are not carried over, so the copies stay small.
        CopyReminderRec(rec, m_occurrence, true);
    }

    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    // In past mode the scan continues up to yesterday even when the window closes earlier, since
    // overdue days may lie between the two.
    bool noWindow() const { return m_noWindow; }

    /// Whether the scan goes on into the period that begins on `start`.
    bool scans(const QDate& start) const { return start <= m_last || (m_pastMode && start < m_today); }

    /// Offers one day; true when it appended an occurrence still to be done
    /// that lies today or later (or past mode is off).
    bool offer(const QDate& day)
    {
        const bool done = m_rec.status == 100 || std::binary_search(m_done.begin(), m_done.end(), day.toJulianDay());
        // A day is listed as overdue or as part of the window. A done day outside the window is
        // therefore dropped, while one inside it is kept with status 100.
        const bool pastDue = m_pastMode && FarPast <= day && day < m_today && !done;
        const bool inWindow = m_from <= day && day <= m_last && !(m_oneDayTimedAmongTasks && day == m_from);
        if (!(pastDue || inWindow) || (m_hasEnd && day > m_rec.REndDate))
            return false;
        m_occurrence.StartD = day;
        m_occurrence.status = done ? 100 : 0;
        m_out.append(m_occurrence);
        // In past mode an overdue day is listed but does not end a scan without a window; the
        // first open day from today on does.
        return !done && (!m_pastMode || day >= m_today);
    }

    QList<ReminderRec> take() { return std::move(m_out); }

private:
    const ReminderRec& m_rec;
    // m_from and m_to are the window asked for; m_first and m_last are the scan's bounds once the
    // series' own start and end are applied.
    QDate m_today, m_from, m_to, m_first, m_last;
    bool m_noWindow = false;
    bool m_pastMode = false;
    bool m_hasEnd = false;
    bool m_oneDayTimedAmongTasks = false;
    std::vector<qint64> m_done;
    ReminderRec m_occurrence;
    QList<ReminderRec> m_out;
};

void scanDaily(const ReminderRec& rec, Expansion& x)
{
    const int interval = rec.Interval;
    // Steps back to the last day that is in rhythm with the series start. With a start on the 1st,
    // an interval of 3 and a scan from the 9th, 8 % 3 = 2 leads to the 7th; `offer` refuses it and
    // the 10th follows.
    QDate day = x.first().addDays(-(rec.SeriesStart.daysTo(x.first()) % interval));
    for (; x.scans(day); day = day.addDays(interval))
        if (x.offer(day) && x.noWindow())
            return;
}

void scanWeekdays(Expansion& x)
{
    for (QDate day = x.first(); x.scans(day); day = day.addDays(1)) {
        const int w = weekdayNumber(day);
        if (w >= 2 && w <= 6 && x.offer(day) && x.noWindow())
            return;
    }
}

void scanWeekly(const ReminderRec& rec, Expansion& x)
{
    const QDate seriesWeek = sundayOf(rec.SeriesStart);
    for (QDate day = x.first(); x.scans(day);) {
        const QDate week = sundayOf(day);
        // Weeks are counted from Sunday to Sunday, not from the start day. With an interval of 2
        // and a start on a Wednesday, the next Sunday already opens week 1, which is skipped
        // whole.
        const qint64 weeks = seriesWeek.daysTo(week) / 7;
        if (weeks % rec.Interval != 0) {
            day = week.addDays(7);
            continue;
        }
        if ((rec.DayOfWeekMask >> (weekdayNumber(day) - 1)) & 1)
            if (x.offer(day) && x.noWindow())
                return;
        day = day.addDays(1);
    }
}

void scanMonthly(const ReminderRec& rec, Expansion& x, bool byWeekday)
{
    const int weekday = singleWeekday(rec.DayOfWeekMask);
    // Months are numbered in one run across years, so December 2024 (24299) and January 2025
    // (24300) are one apart.
    const int seriesMonth = rec.SeriesStart.year() * 12 + rec.SeriesStart.month() - 1;
    for (QDate month(x.first().year(), x.first().month(), 1); x.scans(month); month = month.addMonths(1)) {
        if ((month.year() * 12 + month.month() - 1 - seriesMonth) % rec.Interval != 0)
            continue;
        const QDate day = byWeekday ? nthWeekday(month, weekday, rec.Instance)
                                    : dayInMonth(month.year(), month.month(), rec.DayOfMonth);
        // The scan starts on the 1st of the month, so the first candidate may lie before the
        // series or the scan begins and must be held back.
        if (day >= x.first() && x.offer(day) && x.noWindow())
            return;
    }
}

void scanYearly(const ReminderRec& rec, Expansion& x, bool byWeekday)
{
    const int weekday = singleWeekday(rec.DayOfWeekMask);
    const int month = rec.MonthOfYear + 1;
    for (int year = x.first().year(); x.scans(QDate(year, 1, 1)); ++year) {
        // This form comes round every year; Interval plays no part in it.
        if (byWeekday) {
            const QDate day = nthWeekday(QDate(year, month, 1), weekday, rec.Instance);
            if (day >= x.first() && x.offer(day) && x.noWindow())
                return;
            continue;
        }
        if ((year - rec.SeriesStart.year()) % rec.Interval != 0)
            continue;
        const QDate day = dayInMonth(year, month, rec.DayOfMonth);
        if (day >= x.first() && day <= x.last() && x.offer(day) && x.noWindow())
            return;
    }
}

} // namespace

QList<ReminderRec> ExpandRecurrence(const ReminderRec& rec, const ExpandRequest& request)
{
    // `today` is required even with a full window, since Expansion derives its default bounds and
    // the past days from it.
    if (!rec.SeriesStart.isValid() || !request.today.isValid() || !expandable(rec))
        return {};
    Expansion x(rec, request);
    switch (static_cast<RecurrenceType>(rec.RecurrenceType)) {
    case RecurrenceType::Daily:
        if (rec.DayOfWeekMask == 0)
            scanDaily(rec, x);
        else
            scanWeekdays(x);
        break;
    case RecurrenceType::Weekly: scanWeekly(rec, x); break;
    case RecurrenceType::MonthlyByWeekday: scanMonthly(rec, x, true); break;
    case RecurrenceType::MonthlyByDay: scanMonthly(rec, x, false); break;
    case RecurrenceType::YearlyByDate: scanYearly(rec, x, false); break;
    case RecurrenceType::YearlyByWeekday: scanYearly(rec, x, true); break;
    }
    return x.take();
}

QDate NextOccurrenceReach(const ReminderRec& rec, const QDate& from)
{
    // A stored interval of 0 or less counts as 1, so the reach does not fall back behind `from`.
    const qint64 interval = std::clamp(rec.Interval, 1, MaxRecurrenceInterval);
    // Two years more: days done in a row are passed over on the way.
    switch (static_cast<RecurrenceType>(rec.RecurrenceType)) {
    case RecurrenceType::Daily: return (rec.DayOfWeekMask != 0 ? from : from.addDays(interval)).addYears(2);
    case RecurrenceType::Weekly: return from.addDays(7 * interval).addYears(2);
    case RecurrenceType::MonthlyByWeekday:
    case RecurrenceType::MonthlyByDay: return from.addMonths(int(interval)).addYears(2);
    case RecurrenceType::YearlyByDate: return from.addYears(int(interval) + 1);
    case RecurrenceType::YearlyByWeekday: return from.addYears(2);
    }
    return from.addYears(2);
}

int WeekOfMonth(const QDate& day)
{
    // Days 22 to 28 give 3 and the 29th gives 28 / 7 = 4, which nthWeekday takes as the last such
    // weekday, so a series made from a 29th also has a day in shorter months. An invalid day gives
    // 0.
    return day.isValid() ? std::min((day.day() - 1) / 7, 4) : 0;
}

} // namespace tavrell::activities
