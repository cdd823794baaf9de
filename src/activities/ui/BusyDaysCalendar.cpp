/*
 * Bolds the calendar days that have open activities and finds the date under a pointer position,
 * both from the same MonthViewWindow of the shown year, month and first weekday.
 */
#include "activities/ui/BusyDaysCalendar.h"

#include "activities/MailTask.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QTextCharFormat>

namespace tavrell::activities {

void BoldBusyDays(QCalendarWidget& calendar, DBase& db, const Session& session, int employeeId)
{
    const MonthViewWindow window =
        MonthViewWindow::of(calendar.yearShown(), calendar.monthShown(), calendar.firstDayOfWeek());
    const QSet<QDate> busy = BusyDays(db, session, employeeId, window.first, window.last);
    for (QDate day = window.first; day <= window.last; day = day.addDays(1)) {
        // Starting from the day's present format changes the weight alone and keeps any colours
        // set on that day.
        QTextCharFormat format = calendar.dateTextFormat(day);
        format.setFontWeight(busy.contains(day) ? QFont::Bold : QFont::Normal);
        calendar.setDateTextFormat(day, format);
    }
}

QTableView* CalendarDayGrid(const QCalendarWidget& calendar)
{
    // Qt's own object name for the view inside the calendar; where no such child is found this
    // gives null, which CalendarDateAt checks.
    return calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

QDate CalendarDateAt(const QCalendarWidget& calendar, const QPoint& pos)
{
    QTableView* grid = CalendarDayGrid(calendar);
    if (!grid)
        return {};
    const QModelIndex index = grid->indexAt(pos);
    if (!index.isValid())
        return {};
    // The view's cells include the day-name row and the week-number column, so these come off
    // first. With both shown, cell (2, 3) becomes day cell (1, 2), which is 1 * 7 + 2 = 9 days
    // after the window's first.
    const int row = index.row() - (calendar.horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1);
    const int column =
        index.column() - (calendar.verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers ? 1 : 0);
    if (row < 0 || column < 0 || row >= 6 || column >= 7)
        return {};
    const MonthViewWindow window =
        MonthViewWindow::of(calendar.yearShown(), calendar.monthShown(), calendar.firstDayOfWeek());
    return window.first.addDays(row * 7 + column);
}

} // namespace tavrell::activities
