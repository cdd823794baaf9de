#pragma once

#include "activities/ui/Schedule.h"
#include "activities/ui/Tasks.h"
#include "planner/PlannerLayout.h"
#include "planner/ui/PlannerRunner.h"
#include "shell/ui/ChildView.h"

#include <array>

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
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
};

/// The planner view of the area `ViewKind::Planner`. Its daily tab shows,
/// for the employee chosen in its employee field (the users whose schedules
/// the user may see), a month calendar with the busy days in bold, the day
/// schedule of the chosen day and, beside it, the day's untimed items.
/// The toolbar's New, Edit, Delete and item commands go to whichever of the
/// two grids last had the focus. Activities dropped on a day of the
/// calendar move to that day.
class Planner : public QWidget, public shell::ChildView {
    Q_OBJECT
public:
    /// The help page of the planner's tabs.
    static constexpr int DailyHelpContext = 162;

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
    /// The view settings the controls show now.
    PlannerSettings settings() const;
    void applySettings(const PlannerSettings& settings);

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
    QDate weekStart() const { return m_weekStart; }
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
    PlannerMonthSpan monthSpan() const { return m_monthSpan; }
    void setMonthSpan(PlannerMonthSpan span);
    /// Fills the current tab when it is stale and sets the caption.
    void LoadLists();
    /// Marks every tab stale and refills the current one.
    void refillAll();

    // Automation runs (PlannerAuto.cpp).
    bool hasAutomation() const override;
    void RunAuto(int nIndex, bool bReset) override;
    void StopAuto() override;
    void RepeatAuto(int nIndex, bool bReset) override;
    contacts::AutoRun& runner();
    /// A Schedule Commitment step: the activity editor on a new commitment.
    void scheduleCommitment(const shell::AutoStep& step);

    // the weekly tab
    QWidget* tabWeekly = nullptr;
    QPushButton* cmdBackWeek = nullptr;
    QPushButton* cmdBackDay = nullptr;
    QPushButton* cmdForwardDay = nullptr;
    QPushButton* cmdForwardWeek = nullptr;
    QList<QPushButton*> lblWeekday;
    QList<activities::Schedule*> WeeklyDay;
    // the multi-month tab: one calendar per month
    QWidget* tabMonthly = nullptr;
    QList<QCalendarWidget*> MonthView2;
    // the to-do tab
    QWidget* tabToDo = nullptr;
    activities::Tasks* TasksToDo = nullptr;
    QComboBox* cmbPeriod = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbPriority = nullptr;
    QComboBox* cmbWhich = nullptr;
    QComboBox* cmbTagged = nullptr;
    QCheckBox* chkMultiLine = nullptr;

    QTabWidget* tabPlanner = nullptr;
    QComboBox* cmbEmployee = nullptr;
    QCalendarWidget* Calendar1 = nullptr;
    activities::Schedule* Schedule1 = nullptr;
    activities::Tasks* Tasks1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The grid the toolbar's commands go to: the one that last had the focus.
    activities::ActivityItemCommands& target();
    void employeeChanged();
    void dayChanged();
    void refillLists();
    void boldBusyDays();
    void scheduleValid(bool selected, int person, int project, bool attached);
    void tasksValid(bool access, bool selected, int person, int project, bool attached);
    /// What the focused grid's current row offers the toolbar.
    struct Validity {
        bool selected = false;
        int person = 0;
        int project = 0;
    };
    void enableCommands(const Validity& validity);
    void tabChanged(int index);
    void buildWeek();
    void fillWeekly();
    void buildMonths();
    QDate monthDay() const;
    void setMonthDay(const QDate& day);
    void markMonths();
    /// The largest font at which the months fit the tab with room on the left and at the top.
    void fitMonthFont();
    /// Marks the busy days of `calendars` with one read over their days;
    /// a failed read leaves no day bold and shows its message once.
    void markBusyDays(const QList<QCalendarWidget*>& calendars);
    void applyFilters();
    void refillToDo();
    void markOtherTabsStale();
    void setCaption(const QString& caption);
    void userAction(const std::function<void()>& action);

    /// What a toolbar button needs of the current row.
    enum class Needs { Activity, Contact, Project };

    PlannerServices m_services;
    std::unique_ptr<contacts::AutoRun> m_runner;
    bool m_tasksLast = false;
    bool m_loading = false;
    Validity m_scheduleValid;
    Validity m_tasksValid;
    QList<std::pair<QPointer<QAction>, Needs>> m_commandActions;
    QMenu* m_cycleMenu = nullptr;
    QString m_caption;
    std::array<bool, 4> m_tabFilled{};
    int m_tab = 0;
    QDate m_weekStart;
    QDate m_monthDay;
    PlannerMonthSpan m_monthSpan = PlannerMonthSpan::Six;
    /// Kept as stored: the daily tab has one arrangement so far.
    PlannerDailyStyle m_dailyStyle = PlannerDailyStyle::OneMonth;
    QGridLayout* m_monthGrid = nullptr;
    QList<QLabel*> m_monthTitles;
};

} // namespace tavrell::planner
