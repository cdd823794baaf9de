#pragma once

#include "activities/ui/Schedule.h"
#include "activities/ui/Tasks.h"
#include "shell/ui/ChildView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QComboBox;
class QMenu;
class QTabWidget;

namespace tavrell::planner {

/// What the planner works with; its grids get their own services from it.
struct PlannerServices {
    activities::ScheduleServices schedule;
    activities::TasksServices tasks;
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
    explicit Planner(PlannerServices services, QWidget* parent = nullptr);
    ~Planner() override;

    QWidget* widget() override { return this; }
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override;
    void tbDeActivate() override {}
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    void Find(int, bool, std::optional<bool>, bool, int) override {}
    int StopUnload() override { return 0; }

    /// The employee whose schedule is shown.
    int employee() const;
    void setEmployee(int userId);
    /// Shows `day` (the calendar follows).
    void setDay(const QDate& day);
    QDate day() const;
    /// Drops `text` on the calendar's `day`: the activities move to that
    /// day. False when nothing moved.
    bool dropOnCalendar(const QString& text, const QDate& day);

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
    void userAction(const std::function<void()>& action);

    /// What a toolbar button needs of the current row.
    enum class Needs { Activity, Contact, Project };

    PlannerServices m_services;
    bool m_tasksLast = false;
    bool m_loading = false;
    Validity m_scheduleValid;
    Validity m_tasksValid;
    QList<std::pair<QPointer<QAction>, Needs>> m_commandActions;
    QMenu* m_cycleMenu = nullptr;
};

} // namespace tavrell::planner
