#pragma once

#include "activities/ui/Schedule.h"
#include "activities/ui/Tasks.h"
#include "foundation/DayClock.h"
#include "planner/PlannerLayout.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace tavrell::planner {

/// The help page of the planner's tabs.
inline constexpr int PlannerHelpContext = 162;

// The planner's four tabs, one page each. A page owns its controls and what
// it shows; the planner decides when a tab is stale, which grid the commands
// go to and what a drop on a calendar moves. So each page hands `watcher`
// (the planner) the grids it makes, for their focus, and its calendars' day
// grids, for drops. What is "today" to a page it reads from the planner's
// `DayClock`, the one source of the day for all of them.

/// A calendar's day grid takes activities dropped on it; `watcher` answers the drop.
void acceptActivityDrops(QCalendarWidget& calendar, QObject* watcher);

/// A calendar offers only the days a date field stores (to 31 December
/// 9999): its steps stop there, and a day past them takes no drop.
void keepToFieldDays(QCalendarWidget& calendar);
/// The day of the calendar's cell at `pos` that it offers; none outside its days.
QDate offeredDayAt(const QCalendarWidget& calendar, const QPoint& pos);

/// The daily tab: the month calendar `Calendar1` with the busy days bold, the
/// day schedule `Schedule1` and the day's items `Tasks1`, arranged by the
/// daily style (one month; a column of months; a single list in the
/// schedule's place).
class PlannerDailyPage : public QWidget {
    Q_OBJECT
public:
    PlannerDailyPage(const activities::ScheduleServices& schedule, const activities::TasksServices& tasks,
                     const DayClock& clock, QObject* watcher, QWidget* parent);

    /// The day chosen on the calendar.
    QDate day() const;
    /// Selects `day`; a day the column of months already shows keeps the months in place.
    void showDay(const QDate& day);
    /// `Calendar1` and the months under it.
    QList<QCalendarWidget*> calendars() const;
    PlannerDailyStyle style() const { return m_style; }
    /// Arranges the tab for `style` (not filled).
    void arrange(PlannerDailyStyle style);
    /// Fills the day's grids for the chosen day.
    void fill();

    QCalendarWidget* Calendar1 = nullptr;
    activities::Schedule* Schedule1 = nullptr;
    activities::Tasks* Tasks1 = nullptr;

signals:
    /// Months were added or taken away: their busy days want marking.
    void monthsChanged();
    /// A day was clicked on one of the months under the calendar.
    void dayClicked(const QDate& day);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMonths();

    const DayClock& m_clock;
    QObject* m_watcher;
    QVBoxLayout* m_left = nullptr;
    QVBoxLayout* m_right = nullptr;
    QVBoxLayout* m_monthBox = nullptr;
    QList<QCalendarWidget*> m_months;
    QList<QLabel*> m_monthTitles;
    PlannerDailyStyle m_style = PlannerDailyStyle::OneMonth;
};

/// The weekly tab: five `Schedule` columns in weekly mode under headers
/// "ddd <short date>" (today's bold), made the first time the tab is shown
/// and filled from one read of the five days; buttons step a day or a week.
class PlannerWeekPage : public QWidget {
    Q_OBJECT
public:
    PlannerWeekPage(const activities::ScheduleServices& schedule, const DayClock& clock, QObject* watcher, QWidget* parent);

    /// Makes the five columns, once, for `employee`'s schedule.
    void build(int employee);
    void setEmployee(int employee);
    /// The first of the five days.
    QDate start() const { return m_start; }
    /// The first of the five days; they end on 31 December 9999 at the latest.
    void setStart(const QDate& first);
    /// Fills the columns from one read of the five days of `employee`.
    void fill(int employee);

    QPushButton* cmdBackWeek = nullptr;
    QPushButton* cmdBackDay = nullptr;
    QPushButton* cmdForwardDay = nullptr;
    QPushButton* cmdForwardWeek = nullptr;
    QList<QPushButton*> lblWeekday;
    QList<activities::Schedule*> WeeklyDay;

signals:
    /// A button asks for the week to move by `days`.
    void stepped(int days);
    /// A column's header was clicked: its day wanted on the daily tab.
    void dayChosen(const QDate& day);
    /// A column asks for the whole week again.
    void refillWanted();
    /// A column changed an activity.
    void changed();
    /// What column `column`'s current row offers the commands.
    void valid(activities::Schedule* column, bool selected, int person, int project, bool attached);

private:
    activities::ScheduleServices m_schedule;
    const DayClock& m_clock;
    QObject* m_watcher;
    QGridLayout* m_columns = nullptr;
    QDate m_start;
};

/// The multi-month tab: a grid of 1, 3, 6 or 12 month calendars from the
/// month of the chosen day, the font fitted to the tab; a double click opens
/// the day on the daily tab, the right button the pop-up "&Monthly".
class PlannerMonthsPage : public QWidget {
    Q_OBJECT
public:
    PlannerMonthsPage(const DayClock& clock, QObject* watcher, QWidget* parent);

    PlannerMonthSpan span() const { return m_span; }
    /// Shows `span` months from the chosen day's month.
    void setSpan(PlannerMonthSpan span);
    /// The day the months start from (today before any).
    QDate monthDay() const;
    /// Starts the months at `day`'s month with `day` chosen.
    void showMonthDay(const QDate& day);
    /// The day last picked on one of the months (the day New makes a commitment on).
    QDate picked() const { return m_picked; }
    void setPicked(const QDate& day) { m_picked = day; }
    /// Every day the months show, those of the neighbouring months included.
    std::pair<QDate, QDate> shownDays() const;

    QList<QCalendarWidget*> MonthView2;
    /// The calendars' pop-up menu "&Monthly": the number of months.
    QMenu* mnMonthly = nullptr;

    /// The months at the smallest font: the font follows the tab, so the
    /// months fitted to a large tab never keep it from being made smaller.
    QSize minimumSizeHint() const override;

signals:
    /// A day was selected on one of the months.
    void daySelected(const QDate& day);
    /// A day was double-clicked: wanted on the daily tab.
    void dayOpened(const QDate& day);
    /// An item of the pop-up menu was chosen (its command key).
    void command(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    /// The first day of the month shown in the grid's place `place`.
    QDate monthOf(int place) const;
    /// Turns `calendar` back to its place's month.
    void keepMonth(QCalendarWidget& calendar);
    /// The largest font at which the months fit the tab with room on the left and at the top.
    void fitFont();

    const DayClock& m_clock;
    QObject* m_watcher;
    QGridLayout* m_grid = nullptr;
    QList<QLabel*> m_titles;
    QSize m_leastSize;
    PlannerMonthSpan m_span = PlannerMonthSpan::Six;
    QDate m_day;
    QDate m_picked;
};

/// The to-do tab: `TasksToDo` under the filters Through, Type, Priority,
/// Timed/Untimed, Tagged to and "Multiple Line"; the button under the list
/// shows its progress summary.
class PlannerToDoPage : public QWidget {
    Q_OBJECT
public:
    PlannerToDoPage(const activities::TasksServices& tasks, const QString& projectTerm, const DayClock& clock,
                    QObject* watcher, QWidget* parent);

    /// The filters' part of the view settings.
    void readSettings(PlannerSettings& settings) const;
    void applySettings(const PlannerSettings& settings);
    /// The hosting window's caption for the list as filled.
    QString caption() const;
    /// Sets the list's period from today and the filters shown (not filled).
    void applyFilters();

    activities::Tasks* TasksToDo = nullptr;
    QComboBox* cmbPeriod = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbPriority = nullptr;
    QComboBox* cmbWhich = nullptr;
    QComboBox* cmbTagged = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    QPushButton* cmdProgress = nullptr;

signals:
    /// A filter changed: the list wants filling again.
    void filtersChanged();

private:
    const DayClock& m_clock;
};

} // namespace tavrell::planner
