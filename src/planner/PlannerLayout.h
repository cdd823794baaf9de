#pragma once

#include <QDate>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace tavrell::planner {

/// The planner's tabs, in the order of its tab control; stored as value 1
/// of the user's "Planner" settings and set by automation's change of tab.
enum class PlannerTab { Daily = 0, Weekly = 1, MultiMonth = 2, ToDo = 3 };

/// How the daily tab is arranged.
enum class PlannerDailyStyle { OneMonth = 0, MultipleMonth = 1, SingleList = 2 };

/// The size of the multi-month calendar.
enum class PlannerMonthSpan { One = 0, Three = 1, Six = 2, Twelve = 3 };

/// The number of day columns of the weekly tab.
constexpr int WeekDays = 5;

/// The first day the weekly tab shows for `base`: Saturday, Sunday and
/// Monday start at themselves, Tuesday to Friday at that week's Monday.
QDate WeekStartFor(const QDate& base);

/// `day` moved by whole calendar months; a day of the month that does not
/// exist in the target month falls back to that month's last day.
QDate StepMonths(const QDate& day, int months);

/// The arrangement of the multi-month calendar for a span.
struct MonthGrid {
    int months = 1;
    int rows = 1;
    int columns = 1;
    double startFont = 18; ///< points
};
MonthGrid MonthGridFor(PlannerMonthSpan span);

/// One column of the weekly tab, in twips: its schedule and its header.
struct WeekColumn {
    int left = 0;
    int width = 0;
    int headerWidth = 0;
};
/// The columns in a frame `frameWidth` twips wide: `days` columns of equal
/// width, `gap` twips apart; each header twice the gap wider than its column.
QList<WeekColumn> WeeklyColumns(std::int32_t frameWidth, int firstLeft, int days = WeekDays, int gap = 20);

/// The months of the daily calendar in the multiple-month and single-list
/// styles: one per 2260 twips of frame height (less 120), at least one.
int DailyMonthRows(std::int32_t frameHeight);

/// The smallest font of the fitted calendars, in points.
constexpr int SmallestCalendarFont = 3;

/// The font size, in whole points between 3 and 60, at which a calendar
/// centred in `frame` leaves more than `margin` free on the left and at the
/// top. `sizeAt` answers the calendar's size at a font size.
int FitCalendarFont(const QSize& frame, int startFont, const std::function<QSize(int)>& sizeAt, int margin = 120);

/// The periods of the to-do list, "Today" to "All Dates".
QStringList ToDoPeriods();
constexpr int AllDatesPeriod = 5;
/// The last day the to-do list covers for a period; invalid for "All Dates".
QDate ToDoPeriodEnd(int period, const QDate& today);
/// The caption of the hosting window while the to-do tab is shown.
QString ToDoCaption(int period, std::int32_t items);

/// The entries of the to-do list's "Timed/Untimed" filter.
QStringList WhichEntries();
/// The entries of its "Tagged to" filter.
QStringList TaggedEntries();
/// The entries of its priority filter, "All" first.
QStringList PriorityEntries();
/// The filter value of a type or priority entry: -1 for "All" at position
/// 0, otherwise the position (a type's code, a priority 1 "Top" to 5).
int FilterFromPosition(int position);

/// The view settings of a user, section "Planner" values 1-8 and 10.
struct PlannerSettings {
    PlannerTab tab = PlannerTab::Daily;
    int period = 0;
    int which = 0;
    int priority = 0;
    int tagged = 0;
    int type = 0;
    PlannerMonthSpan monthSpan = PlannerMonthSpan::Six;
    PlannerDailyStyle dailyStyle = PlannerDailyStyle::OneMonth;
    bool multiLine = true;

    /// Reads the stored values by number; a missing, empty or non-numeric
    /// value, or one outside its list, takes the default.
    static PlannerSettings fromStored(const std::map<int, QString>& stored, int typeCount);
    /// The values to store, by number.
    std::map<int, QString> toStored() const;

    friend bool operator==(const PlannerSettings&, const PlannerSettings&) = default;
};

} // namespace tavrell::planner
