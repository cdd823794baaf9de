#include "planner/PlannerLayout.h"

#include <algorithm>

namespace tavrell::planner {

QDate WeekStartFor(const QDate& base)
{
    const int weekday = base.dayOfWeek(); // 1 Monday .. 7 Sunday
    // Thursday is 4, so 1 - 4 moves it back three days to Monday. An invalid date has weekday 0
    // and is returned as it came.
    if (weekday >= Qt::Tuesday && weekday <= Qt::Friday)
        return base.addDays(Qt::Monday - weekday);
    return base;
}

QDate StepMonths(const QDate& day, int months)
{
    // QDate::addMonths already falls back to the month's last day.
    return day.addMonths(months);
}

MonthGrid MonthGridFor(PlannerMonthSpan span)
{
    switch (span) {
    case PlannerMonthSpan::One: return {1, 1, 1, 18};
    case PlannerMonthSpan::Three: return {3, 1, 3, 9.75};
    case PlannerMonthSpan::Six: return {6, 2, 3, 7};
    case PlannerMonthSpan::Twelve: return {12, 3, 4, 6};
    }
    return {6, 2, 3, 7};
}

QList<WeekColumn> WeeklyColumns(std::int32_t frameWidth, int firstLeft, int days, int gap)
{
    QList<WeekColumn> columns;
    if (days <= 0)
        return columns;
    // For 10000 twips, 5 days and a gap of 20, each column is 2000 - 20 = 1980 wide, the next
    // starts 2000 further on and the header is 2020. A frame too narrow for the gaps gives width
    // 0, not a negative one.
    const std::int32_t width = std::max<std::int32_t>(0, frameWidth / days - gap);
    std::int32_t left = firstLeft;
    for (int i = 0; i < days; ++i) {
        columns.append({int(left), int(width), int(width + 2 * gap)});
        left += width + gap;
    }
    return columns;
}

int DailyMonthRows(std::int32_t frameHeight)
{
    // A height of 7000 gives 6880 / 2260 = 3 rows; 1000 gives 0, raised to 1.
    return std::max(1, int((frameHeight - 120) / 2260));
}

int FitCalendarFont(const QSize& frame, int startFont, const std::function<QSize(int)>& sizeAt, int margin)
{
    // Whole-number division: in a frame 1000 wide with margin 120 a calendar of 758 fits (121
    // free), one of 759 does not (120).
    const auto fits = [&](int font) {
        const QSize size = sizeAt(font);
        return (frame.width() - size.width()) / 2 > margin && (frame.height() - size.height()) / 2 > margin;
    };
    // Climbs while the next size still fits, or falls until one does, which assumes that the
    // calendar grows with its font. The smallest font is returned even if it does not fit.
    int font = std::clamp(startFont, SmallestCalendarFont, 60);
    if (fits(font)) {
        while (font < 60 && fits(font + 1))
            ++font;
    } else {
        while (font > SmallestCalendarFont && !fits(font))
            --font;
    }
    return font;
}

QStringList ToDoPeriods()
{
    return {QStringLiteral("Today"),  QStringLiteral("Tomorrow"), QStringLiteral("1 Week"),
            QStringLiteral("1 Month"), QStringLiteral("1 Year"),  QStringLiteral("All Dates")};
}

QDate ToDoPeriodEnd(int period, const QDate& today)
{
    switch (period) {
    case 0: return today;
    case 1: return today.addDays(1);
    case 2: return today.addDays(7);
    case 3: return StepMonths(today, 1);
    case 4: return today.addYears(1);
    default: return {};
    }
}

QString ToDoCaption(int period, std::int32_t items)
{
    const QStringList periods = ToDoPeriods();
    // A position outside the list is captioned like "All Dates", which also keeps periods.at in
    // range.
    if (period < 0 || period >= AllDatesPeriod)
        return QStringLiteral("Planner - To Do List for All, %1 Item(s)").arg(items);
    return QStringLiteral("Planner - To Do List through %1, %2 Item(s)").arg(periods.at(period)).arg(items);
}

QStringList WhichEntries()
{
    return {QStringLiteral("Both"), QStringLiteral("Untimed"), QStringLiteral("Timed")};
}

QStringList TaggedEntries()
{
    return {QStringLiteral("Any"),   QStringLiteral("Contacts"),     QStringLiteral("Projects"),
            QStringLiteral("Lists"), QStringLiteral("w/o Contacts"), QStringLiteral("w/o Projects"),
            QStringLiteral("w/o Lists")};
}

QStringList PriorityEntries()
{
    return {QStringLiteral("All"), QStringLiteral("Top"), QStringLiteral("High"),
            QStringLiteral("Normal"), QStringLiteral("Low"), QStringLiteral("Someday")};
}

int FilterFromPosition(int position)
{
    return position <= 0 ? -1 : position;
}

namespace {

/// A stored whole number inside [low, high], else `fallback`.
int storedIn(const std::map<int, QString>& stored, int value, int low, int high, int fallback)
{
    const auto it = stored.find(value);
    if (it == stored.end())
        return fallback;
    bool ok = false;
    // Blanks around the number are accepted; an empty or non-numeric text fails the conversion and
    // takes the fallback.
    const int number = it->second.trimmed().toInt(&ok);
    return ok && number >= low && number <= high ? number : fallback;
}

} // namespace

PlannerSettings PlannerSettings::fromStored(const std::map<int, QString>& stored, int typeCount)
{
    PlannerSettings s;
    s.tab = PlannerTab(storedIn(stored, 1, 0, 3, 0));
    s.period = storedIn(stored, 2, 0, AllDatesPeriod, 0);
    s.which = storedIn(stored, 3, 0, 2, 0);
    s.priority = storedIn(stored, 4, 0, 5, 0);
    s.tagged = storedIn(stored, 5, 0, 6, 0);
    // The upper limit depends on how many types exist now, so a stored position beyond a shortened
    // list goes back to 0.
    s.type = storedIn(stored, 6, 0, std::max(0, typeCount), 0);
    s.monthSpan = PlannerMonthSpan(storedIn(stored, 7, 0, 3, 2));
    s.dailyStyle = PlannerDailyStyle(storedIn(stored, 8, 0, 2, 0));
    s.multiLine = storedIn(stored, 10, 0, 1, 1) == 1;
    return s;
}

std::map<int, QString> PlannerSettings::toStored() const
{
    return {{1, QString::number(int(tab))},      {10, QString::number(multiLine ? 1 : 0)},
            {2, QString::number(period)},        {3, QString::number(which)},
            {4, QString::number(priority)},      {5, QString::number(tagged)},
            {6, QString::number(type)},          {7, QString::number(int(monthSpan))},
            {8, QString::number(int(dailyStyle))}};
}

} // namespace tavrell::planner
