#pragma once

#include "activities/ui/Schedule.h"
#include "activities/ui/Tasks.h"
#include "planner/PlannerLayout.h"
#include "reports/render/ScheduleLoaders.h"
#include "planner/ui/PlannerPages.h"
#include "planner/ui/PlannerRunner.h"
#include "recordview/ui/AutoRun.h"
#include "shell/ui/ChildView.h"

#include <array>
#include <functional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QComboBox;
class QMenu;
class QTabWidget;

namespace tavrell {
class OptionsStore;
}

namespace tavrell::planner {

/// What the planner works with; its grids get their own services from it.
struct PlannerServices {
    activities::ScheduleServices schedule;
    activities::TasksServices tasks;
    /// The user's view settings (section "Planner"); none: the defaults, nothing saved.
    OptionsStore* options = nullptr;
    /// Runs the default reports of a report group for the print's items and
    /// answers how many it opened (0: the group has none). Unset: none.
    std::function<int(int group, const QStringList& names, const QList<int>& ids)> printDefaults;
    /// Opens the report selection on a group; the selection asks the view
    /// for its items (`GetReportIDs`). False when it is not available.
    std::function<bool(int group, QObject* view)> selectReports;
    /// The clock the planner's today follows while it is open, as the home
    /// page's; unset: the system clock, or the day `schedule.today` names.
    std::function<QDateTime()> now;
};

/// The report group the planner prints with on a tab: the daily schedules
/// on the calendar tabs, the to-do lists on the to-do tab.
int PlannerPrintGroup(PlannerTab tab);

/// The planner view of the area `ViewKind::Planner`. Its daily tab shows,
/// for the employee chosen in its employee field (the users whose schedules
/// the user may see), a month calendar with the busy days in bold, the day
/// schedule of the chosen day and, beside it, the day's untimed items.
/// The toolbar's New, Edit, Delete and item commands go to whichever of the
/// two grids last had the focus. Activities dropped on a day of the
/// calendar move to that day.
class Planner : public QWidget, public recordview::ScriptedView {
    Q_OBJECT
public:
    /// The help page of the planner's tabs.
    static constexpr int DailyHelpContext = PlannerHelpContext;

    explicit Planner(PlannerServices services, QWidget* parent = nullptr);
    ~Planner() override;

    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;
    void tbDeActivate() override;
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    void Find(int, bool, std::optional<bool>, bool, int) override {}
    int StopUnload() override;
    /// The fourteen items of the last print (empty before the first).
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) override;

    /// Prints the tab: its default reports, else the report selection.
    void tbPrint();
    /// What a print of the current tab hands the schedule reports.
    reports::ScheduleReportParams printParameters() const;
    /// The enabling of the item commands by the target grid's row.
    void EnableEm(bool bValid, int lPerson, int lProject, bool bHasAttachment);
    /// The enabling of the View menu by the tab.
    void AdjustTools();
    /// The contact of the selected commitment as last reported; 0 for none.
    int ltheperson = 0;
    bool isActive() const { return m_active; }
    PlannerDailyStyle dailyStyle() const;
    /// Arranges the daily tab for a style and fills it again.
    void setDailyStyle(PlannerDailyStyle style);
    /// The calendars of the daily tab: `Calendar1` and the months under it.
    QList<QCalendarWidget*> dailyCalendars() const;
    /// The view settings the controls show now.
    PlannerSettings settings() const;
    void applySettings(const PlannerSettings& settings);

    /// The current day of every tab (the planner's `DayClock`).
    QDate today() const;
    DayClock& clock() { return *m_clock; }

    /// The employee whose schedule is shown.
    int employee() const;
    void setEmployee(int userId);
    /// Shows `day` (the calendar follows).
    void setDay(const QDate& day);
    QDate day() const;
    /// Drops `text` on the calendar's `day`: the activities move to that
    /// day. False when nothing moved.
    bool dropOnCalendar(const QString& text, const QDate& day);

    PlannerTab currentTab() const;
    /// Makes `tab` current; the tab is filled when it is stale.
    void showTab(PlannerTab tab);
    /// The first of the weekly tab's five days.
    QDate weekStart() const;
    /// The weekly tab shows five days from `first` (not aligned).
    void setWeekStart(const QDate& first);
    /// The caption of the hosting window.
    QString caption() const { return m_caption; }
    /// Date navigation as the current tab applies it.
    void tbToday();
    void tbNextDay();
    void tbPreviousDay();
    void tbNextMonth();
    void tbPreviousMonth();
    PlannerMonthSpan monthSpan() const;
    void setMonthSpan(PlannerMonthSpan span);
    /// Fills the current tab when it is stale and sets the caption.
    void LoadLists();
    /// Marks every tab stale and refills the current one.
    void refillAll();

    // Automation runs (PlannerAuto.cpp).
    /// A Schedule Commitment step: the activity editor on a new commitment.
    void scheduleCommitment(const shell::AutoStep& step);

    // The tabs, one page each.
    PlannerDailyPage* daily = nullptr;
    PlannerWeekPage* weekly = nullptr;
    PlannerMonthsPage* monthly = nullptr;
    PlannerToDoPage* todo = nullptr;

    QTabWidget* tabPlanner = nullptr;
    QComboBox* cmbEmployee = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The planner's steps: Schedule Commitment adds the commitment at once,
    /// Change Folder shows one of its tabs; any other step waits for Next.
    recordview::AutoRun::Hooks scriptHooks() override;
    /// The grid the item commands go to: the to-do list, the weekly column
    /// or the daily grid that last had the focus; none on the multi-month tab.
    activities::ActivityItemCommands* target();
    /// Runs an item command on the target grid.
    void itemCommand(const QString& key);
    void addOnMonthTab();
    activities::ActivityContext activityContext() const;
    void arrangeDaily(PlannerDailyStyle style);
    void showMonth1();
    void tickStyles();
    void gridFocused(activities::ActivityItemCommands* grid);
    void gridValid(activities::ActivityItemCommands* grid, bool selected, int person, int project, bool attached);
    void employeeChanged();
    void boldBusyDays();
    /// What a grid's current row offers the commands.
    struct Validity {
        bool selected = false;
        int person = 0;
        int project = 0;
        bool attached = false;
    };
    void tabChanged(int index);
    QDate monthDay() const;
    /// The multi-month calendar's day: the one picked there, else the one shown.
    QDate calendarDay() const;
    void setMonthDay(const QDate& day);
    /// The multi-month tab shows other months: stale, refilled when current.
    void monthsMoved();
    void markMonths();
    /// Marks the busy days of `calendars` with one read over their days;
    /// a failed read leaves no day bold and shows its message once.
    void markBusyDays(const QList<QCalendarWidget*>& calendars);
    void refillToDo();
    void markOtherTabsStale();
    /// The schedule's change stamp as the view compares it.
    QVariant scheduleStamp() const;
    void readPastDueOptions();
    void setCaption(const QString& caption);
    void userAction(const std::function<void()>& action);
    /// The day turned while the planner is open: what showed the day that
    /// ended follows to the new one, and every tab fills again.
    void dayTurned(const QDate& previous, const QDate& today);

    PlannerServices m_services;
    DayClock* m_clock = nullptr;
    bool m_loaded = false;
    bool m_tasksLast = false;
    bool m_loading = false;
    bool m_active = false;
    bool m_activated = false;
    int m_weekdayFocus = 0;
    QVariant m_scheduleStamp;
    QDate m_lastCalendarDay;
    QHash<activities::ActivityItemCommands*, Validity> m_validity;
    shell::ActionMenus m_menus;
    QHash<QString, QPointer<QAction>> m_buttons;
    QMenu* m_cycleMenu = nullptr;
    QStringList m_reportNames;
    QList<int> m_reportIds;
    QString m_caption;
    std::array<bool, 4> m_tabFilled{};
    int m_tab = 0;
};

} // namespace tavrell::planner
