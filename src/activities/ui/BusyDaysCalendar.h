#pragma once

#include <QDate>
#include <QPoint>

class QCalendarWidget;
class QTableView;

namespace tavrell {
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::activities {

/// Shows in bold the days of the month `calendar` shows (all 42, the
/// neighbouring months' days included) on which `employeeId` has open
/// activities (`BusyDays`), and plain every other day of the window.
/// Throws DbError when the read fails; the days stay as they were then.
void BoldBusyDays(QCalendarWidget& calendar, DBase& db, const Session& session, int employeeId);

/// The grid of days inside `calendar`, where drops land.
QTableView* CalendarDayGrid(const QCalendarWidget& calendar);
/// The day under `pos` (in the viewport of `CalendarDayGrid`); invalid over
/// the day names, the week numbers or outside the days.
QDate CalendarDateAt(const QCalendarWidget& calendar, const QPoint& pos);

} // namespace tavrell::activities
