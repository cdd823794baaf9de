/*
 * Runs the planner view: four tab pages that show one employee's schedule, with the menus,
 * toolbar, printing and drops that act on them. Each page has a flag in m_tabFilled; changes clear
 * flags, and LoadLists fills only the tab in front, leaving the others until they are shown.
 * m_loading holds fills back while several things are set at once. Commands arrive as keys in
 * tbClick and go to the view itself or to the grid that target() names, which eventFilter keeps in
 * step with the focus. tbActivate compares m_scheduleStamp to notice changes made elsewhere.
 */
#include "planner/ui/Planner.h"

#include "activities/ActivityActions.h"
#include "activities/ActivityQuery.h"
#include "activities/DaySchedule.h"
#include "activities/MailTask.h"
#include "activities/ScheduleMoves.h"
#include "activities/ui/ActivityDrops.h"
#include "activities/ui/ActivityToolbar.h"
#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/frmReminder.h"
#include "activities/ui/ScheduleModel.h"
#include "controls/FieldEntry.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/model/ReportKinds.h"
#include "shell/Reported.h"
#include "foundation/Rights.h"
#include "shell/ui/EmployeeBoxes.h"
#include "shell/ui/RecordViewParts.h"

#include <QAction>

#include <algorithm>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLocale>
#include <QTextCharFormat>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrell::planner {

using activities::ActivityContext;
namespace ActivityKeys = activities::ActivityKeys;

Planner::Planner(PlannerServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Planner"));
    // One today for the view, its pages and their grids; a day the services
    // name stays (the clock is held at it).
    DayClock::Clock now = m_services.now;
    // A clock given in the services wins; a fixed day only takes effect without one, and then
    // stands at noon.
    if (!now && m_services.schedule.today.isValid())
        now = [day = m_services.schedule.today] { return QDateTime(day, QTime(12, 0)); };
    m_clock = new DayClock(std::move(now), this);
    // Set before the pages are made from these services, so that they start out with the clock's
    // day.
    m_services.schedule.today = m_clock->today();
    m_services.tasks.today = m_clock->today();
    connect(m_clock, &DayClock::dayTurned, this, &Planner::dayTurned);
    tabPlanner = new QTabWidget(this);
    // The pages watch through this view; it looks at their events once all four are made.
    daily = new PlannerDailyPage(m_services.schedule, m_services.tasks, *m_clock, this, tabPlanner);
    weekly = new PlannerWeekPage(m_services.schedule, *m_clock, this, tabPlanner);
    monthly = new PlannerMonthsPage(*m_clock, this, tabPlanner);
    todo = new PlannerToDoPage(m_services.tasks, m_services.schedule.projectTerm, *m_clock, this, tabPlanner);
    // The tabs must go in by the order of PlannerTab: currentTab and showTab turn index into enum
    // and back by a plain cast, and m_tabFilled is indexed the same way.
    tabPlanner->addTab(daily, QStringLiteral(" &Daily  Schedule"));
    tabPlanner->addTab(weekly, QStringLiteral(" &Weekly"));
    tabPlanner->addTab(monthly, QStringLiteral(" &Monthly"));
    tabPlanner->addTab(todo, QStringLiteral(" \"&To Do\""));

    cmbEmployee = new QComboBox(this);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    auto* employeeLabel = new QLabel(QStringLiteral("Schedule For"), this);
    employeeLabel->setBuddy(cmbEmployee);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every tab shows the schedule of the one employee chosen here.
    auto* employeeRow = new QHBoxLayout;
    employeeRow->addWidget(employeeLabel);
    employeeRow->addWidget(cmbEmployee);
    employeeRow->addStretch(1);
    layout->addLayout(employeeRow);
    layout->addWidget(tabPlanner);

    connect(weekly, &PlannerWeekPage::stepped, this, [this](int days) { setWeekStart(weekly->start().addDays(days)); });
    // The day is set before the tab changes. setDay fills the daily page and raises its flag, so
    // the tab change that follows finds it filled and does not read it a second time.
    connect(weekly, &PlannerWeekPage::dayChosen, this, [this](const QDate& chosen) {
        setDay(chosen);
        showTab(PlannerTab::Daily);
    });
    connect(weekly, &PlannerWeekPage::refillWanted, this, [this] { weekly->fill(employee()); });
    connect(weekly, &PlannerWeekPage::changed, this, [this] { refillAll(); });
    connect(weekly, &PlannerWeekPage::valid, this, [this](activities::Schedule* column, bool selected, int person, int project, bool attached) {
        gridValid(column, selected, person, project, attached);
    });
    // A pick counts only while the view is active and this tab is in front; otherwise the picked
    // day and the caption are left alone.
    connect(monthly, &PlannerMonthsPage::daySelected, this, [this](const QDate& picked) {
        if (!m_active || currentTab() != PlannerTab::MultiMonth)
            return;
        monthly->setPicked(picked);
        setCaption(QStringLiteral("Planner - Month of %1/%2").arg(picked.month()).arg(picked.year()));
    });
    connect(monthly, &PlannerMonthsPage::dayOpened, this, [this](const QDate& picked) {
        setDay(picked);
        showTab(PlannerTab::Daily);
    });
    connect(monthly, &PlannerMonthsPage::command, this, &Planner::tbClick);
    connect(todo, &PlannerToDoPage::filtersChanged, this, &Planner::refillToDo);
    connect(todo->TasksToDo, &activities::Tasks::Changed, this, [this] { refillAll(); });
    // Connected after the four tabs are in, so adding them does not call tabChanged on a view that
    // is still being built.
    connect(tabPlanner, &QTabWidget::currentChanged, this, &Planner::tabChanged);
    // Nothing is read here: monthsMoved loads only when the monthly tab is in front, and the daily
    // tab, added first, is the current one.
    setMonthSpan(PlannerMonthSpan::Six);

    // The employees whose schedules the user may see, the user first.
    for (const VisibleUser& user : m_services.schedule.session.VisibleUsers)
        cmbEmployee->addItem(user.Name, user.ID);

    // Connected after the box is filled, because the first item added to an empty box becomes
    // current and would signal a change of employee.
    connect(cmbEmployee, &QComboBox::currentIndexChanged, this, &Planner::employeeChanged);
    activities::Schedule* schedule = daily->Schedule1;
    activities::Tasks* tasks = daily->Tasks1;
    // A day picked on the calendar refills only while the view is active;
    // the view's own steps (setDay) refill whether it is or not.
    connect(daily->Calendar1, &QCalendarWidget::selectionChanged, this, [this] {
        // m_lastCalendarDay is the day already shown. setDay and dayTurned set it before they move
        // the calendar, so the signal they cause stops here and the page is not filled twice.
        if (!m_active || currentTab() != PlannerTab::Daily || day() == m_lastCalendarDay)
            return;
        m_lastCalendarDay = day();
        showMonth1();
    });
    // Another month on the calendar brings days that have not been marked yet.
    connect(daily->Calendar1, &QCalendarWidget::currentPageChanged, this, [this] { boldBusyDays(); });
    connect(daily, &PlannerDailyPage::monthsChanged, this, [this] { boldBusyDays(); });
    connect(daily, &PlannerDailyPage::dayClicked, this, [this](const QDate& picked) { setDay(picked); });
    connect(schedule, &activities::Schedule::Valid, this,
            [this, schedule](bool selected, int person, int project, bool attached) {
                gridValid(schedule, selected, person, project, attached);
            });
    connect(tasks, &activities::Tasks::Valid, this, [this, tasks](bool, bool selected, int person, int project, bool attached) {
        gridValid(tasks, selected, person, project, attached);
    });
    connect(todo->TasksToDo, &activities::Tasks::Valid, this,
            [this](bool, bool selected, int person, int project, bool attached) {
                gridValid(todo->TasksToDo, selected, person, project, attached);
            });
    // The day's two grids show related items, so a change in one refills the other; the one that
    // changed is not refilled from here. The bold days and the other tabs follow.
    connect(schedule, &activities::Schedule::Changed, this, [this] {
        userAction([this] { daily->Tasks1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    // Unlike Changed, this leaves the task list beside the schedule as it is.
    connect(schedule, &activities::Schedule::CompletionChanged, this, [this] {
        boldBusyDays();
        markOtherTabsStale();
    });
    // The counterpart of the schedule's Changed. In the single-list style the schedule grid is not
    // refilled.
    connect(tasks, &activities::Tasks::Changed, this, [this] {
        if (daily->style() != PlannerDailyStyle::SingleList)
            userAction([this] { daily->Schedule1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    tickStyles();
    m_cycleMenu = activities::makeCycleMenu(this);
    // arrangeDaily and not setDailyStyle, which would also call LoadLists; the first fill belongs
    // to tbLoad, once days and employee are set.
    arrangeDaily(PlannerDailyStyle::OneMonth);
}

Planner::~Planner() = default;

// Gives 0 when the box is empty, since there is no current data to convert.
int Planner::employee() const
{
    return cmbEmployee->currentData().toInt();
}

// An id that is not in the box is ignored and the present employee stays. A new choice reaches the
// pages through the box's signal and employeeChanged; choosing the current employee again signals
// nothing.
void Planner::setEmployee(int userId)
{
    const int index = cmbEmployee->findData(userId);
    if (index >= 0)
        cmbEmployee->setCurrentIndex(index);
}

QDate Planner::day() const
{
    return daily->day();
}

void Planner::setDay(const QDate& day)
{
    if (!day.isValid())
        return;
    // The steps stop at the days a date field stores.
    const QDate shown = std::clamp(day, controls::FirstFieldDay(), controls::LastFieldDay());
    // Recorded before the calendar moves, so that its selection signal finds the day unchanged and
    // showMonth1 below does the only fill.
    m_lastCalendarDay = shown;
    daily->showDay(shown);
    showMonth1();
}

PlannerDailyStyle Planner::dailyStyle() const
{
    return daily->style();
}

QDate Planner::weekStart() const
{
    return weekly->start();
}

PlannerMonthSpan Planner::monthSpan() const
{
    return monthly->span();
}

QList<QCalendarWidget*> Planner::dailyCalendars() const
{
    return daily->calendars();
}

// The common way for the view to run grid actions and commands: whatever RunReported has to tell
// the user comes with an OK button only.
void Planner::userAction(const std::function<void()>& action)
{
    shell::RunReported(action, vbOKOnly);
}

void Planner::tbLoad(int, const QVariant&, const QVariant&)
{
    shell::keepEmployeesNow(m_services.schedule.db, *cmbEmployee);
    // From here until the flag drops, the steps below only set state: showMonth1, boldBusyDays and
    // LoadLists return at once. Without it each restored setting could start a fill of its own.
    m_loading = true;
    const QDate today = this->today();
    daily->Calendar1->setSelectedDate(today);
    m_lastCalendarDay = today;
    weekly->setStart(today);
    monthly->showMonthDay(today);
    // Taken before any list is read, so a change made elsewhere during the first fill still shows
    // up as a new stamp at the next activation.
    m_scheduleStamp = scheduleStamp();
    // The day's list keeps the day's finished items in view.
    daily->Tasks1->settings().showCompleted = 1;
    readPastDueOptions();
    if (m_services.options) {
        std::map<int, QString> stored;
        // These must be the numbers that PlannerSettings::toStored writes; 9 is not one of them.
        for (int value : {1, 2, 3, 4, 5, 6, 7, 8, 10})
            stored[value] = m_services.options->GetOption(value, QStringLiteral("Planner")).toString();
        // The first entry of the type box is not counted: with 8 entries the positions 0 to 7 are
        // accepted.
        applySettings(PlannerSettings::fromStored(stored, todo->cmbType->count() - 1));
    }
    m_loading = false;
    m_loaded = true;
    // The first real fill. The flag is down by now, so this passes the employee to the pages,
    // clears all fill flags and loads the tab in front.
    employeeChanged();
}

QDate Planner::today() const
{
    return m_clock->today();
}

// Moves the view from yesterday to today. Before tbLoad only the services' day is updated, because
// tbLoad sets the pages from the clock anyway.
void Planner::dayTurned(const QDate& previous, const QDate& today)
{
    m_services.schedule.today = today;
    m_services.tasks.today = today;
    if (!m_loaded)
        return;
    // Only what is today-relative follows: a day, week or months the user
    // went to stay where they are.
    const bool wasLoading = m_loading;
    // The pages are moved with fills held back and then refilled once at the end. The earlier
    // value is restored, not simply cleared, since the day may turn while a caller holds the flag
    // itself.
    m_loading = true;
    if (day() == previous) {
        m_lastCalendarDay = today;
        daily->showDay(today);
    }
    // Compares week starts, not days. From Tuesday to Wednesday both give the same Monday and the
    // week stays; from Sunday to Monday it moves from Sunday's start to Monday's.
    if (weekly->start() == WeekStartFor(previous))
        weekly->setStart(WeekStartFor(today));
    if (monthly->monthDay() == previous)
        monthly->showMonthDay(today);
    todo->applyFilters();
    m_loading = wasLoading;
    readPastDueOptions();
    // All tabs are refilled, including those whose dates did not move, since the day that counts
    // as today has changed for each of them.
    refillAll();
}

// Saves the view's settings under the same numbers tbLoad reads. Without an options service
// nothing is saved.
int Planner::StopUnload()
{
    if (m_services.options) {
        QList<std::pair<int, QVariant>> values;
        for (const auto& [value, text] : settings().toStored())
            values.append({value, text});
        m_services.options->SaveOptions(QStringLiteral("Planner"), values);
    }
    return 0;
}

// The to-do page supplies its own filters; the tab, month span and daily style are read from what
// is on screen, so there is no second copy to keep in step.
PlannerSettings Planner::settings() const
{
    PlannerSettings s;
    s.tab = currentTab();
    todo->readSettings(s);
    s.monthSpan = monthly->span();
    s.dailyStyle = daily->style();
    return s;
}

// The tab comes last, so that tabChanged already meets the restored filters, span and style. If
// the stored tab is the one in front, no signal follows and employeeChanged in tbLoad does the
// loading alone.
void Planner::applySettings(const PlannerSettings& s)
{
    todo->applySettings(s);
    setMonthSpan(s.monthSpan);
    arrangeDaily(s.dailyStyle);
    // The weekly tab reopens at today's week (tabChanged while loading).
    showTab(s.tab);
}

void Planner::employeeChanged()
{
    const int userId = employee();
    // The pages get the new id even while loading; only the fill waits. Returning earlier would
    // leave them on the employee they had before.
    daily->Schedule1->setUserID(userId);
    daily->Tasks1->settings().userId = userId;
    todo->TasksToDo->settings().userId = userId;
    weekly->setEmployee(userId);
    if (m_loading)
        return;
    m_tabFilled.fill(false);
    LoadLists();
}

// Fills the daily page for its current day whether or not it is in front, and raises its flag. The
// caption is touched only when the daily tab is shown, as another tab has its own.
void Planner::showMonth1()
{
    if (m_loading)
        return;
    boldBusyDays();
    daily->fill();
    m_tabFilled[int(PlannerTab::Daily)] = true;
    if (currentTab() == PlannerTab::Daily)
        setCaption(QStringLiteral("Planner - Schedule for ") + QLocale().toString(day(), QLocale::ShortFormat));
}

void Planner::boldBusyDays()
{
    if (m_loading)
        return;
    markBusyDays(dailyCalendars());
}

// Makes days with activities bold on all the given calendars with a single query over the span
// from the earliest to the latest day they show. Reading calendar by calendar would cost a query
// for each month, up to 12.
void Planner::markBusyDays(const QList<QCalendarWidget*>& calendars)
{
    if (calendars.isEmpty())
        return;
    QDate first;
    QDate last;
    for (QCalendarWidget* calendar : calendars) {
        const auto window = activities::MonthViewWindow::of(calendar->yearShown(), calendar->monthShown(),
                                                            calendar->firstDayOfWeek());
        // The invalid dates at the start stand for "none yet", so the first calendar sets both
        // ends and later ones can only widen them.
        if (!first.isValid() || window.first < first)
            first = window.first;
        if (!last.isValid() || window.last > last)
            last = window.last;
    }
    QSet<QDate> busy;
    bool failed = false;
    try {
        busy = activities::BusyDays(m_services.schedule.db, m_services.schedule.session, employee(), first, last);
    } catch (const DbError& e) {
        failed = true;
        // The wait cursor may be on from LoadLists and has to go before the message box asks for a
        // click.
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
    }
    // After a failed read no day is bold: a partial set would read as "free".
    for (QCalendarWidget* calendar : calendars) {
        const auto window = activities::MonthViewWindow::of(calendar->yearShown(), calendar->monthShown(),
                                                            calendar->firstDayOfWeek());
        for (QDate day = window.first; day <= window.last; day = day.addDays(1)) {
            // The existing format is changed, not replaced, so other formatting of the day
            // survives. Normal is set as explicitly as bold; otherwise days that were busy for the
            // previous employee would stay bold.
            QTextCharFormat format = calendar->dateTextFormat(day);
            format.setFontWeight(!failed && busy.contains(day) ? QFont::Bold : QFont::Normal);
            calendar->setDateTextFormat(day, format);
        }
    }
}

PlannerTab Planner::currentTab() const
{
    return PlannerTab(tabPlanner->currentIndex());
}

void Planner::showTab(PlannerTab tab)
{
    tabPlanner->setCurrentIndex(int(tab));
}

void Planner::setCaption(const QString& caption)
{
    m_caption = caption;
    shell::SetViewCaption(this, caption);
}

// Called at load, when the day turns and when tbActivate finds a new stamp, and in each case
// before the fill that uses the two flags.
void Planner::readPastDueOptions()
{
    // The user's choice of showing past-due untimed and timed items in the day's list.
    if (!m_services.options)
        return;
    const QString section = QStringLiteral("Options");
    daily->Tasks1->settings().displayOldTasks = m_services.options->GetOption(2, section, false).toBool();
    daily->Tasks1->settings().displayOldTimed = m_services.options->GetOption(25, section, false).toBool();
}

QVariant Planner::scheduleStamp() const
{
    try {
        return m_services.schedule.stamps.GetDataChanged(ChangeKind::Schedule);
    } catch (const DbError&) {
        // Unreadable now: taken as unchanged; the grids' own reads tell the failure.
        return m_scheduleStamp;
    }
}

// For changes made in the tab in front, which already shows them and keeps its flag. The others
// are read again when they are next opened.
void Planner::markOtherTabsStale()
{
    for (int tab = 0; tab < int(m_tabFilled.size()); ++tab)
        if (tab != int(currentTab()))
            m_tabFilled[tab] = false;
    // The view's own change: the next activation need not refill for it.
    m_scheduleStamp = scheduleStamp();
}

// Reads only the tab in front now; the cleared flags make the other three fill when shown. The
// stamp is read last, so that the change behind this refill does not cause another at the next
// activation.
void Planner::refillAll()
{
    m_tabFilled.fill(false);
    LoadLists();
    m_scheduleStamp = scheduleStamp();
}

void Planner::tabChanged(int index)
{
    // m_tab still holds the tab being left, which decides below where the new one opens.
    const PlannerTab previous = PlannerTab(m_tab);
    m_tab = index;
    if (PlannerTab(index) == PlannerTab::Weekly) {
        weekly->build(employee());
        QDate base = weekly->start();
        // While loading, or with no week set yet, the week comes from today. Otherwise it follows
        // the tab left behind: from Daily on a Thursday it opens at that week's Monday, from
        // Monthly at the week of calendarDay(), and from To Do it stays where it was.
        if (m_loading || !base.isValid())
            base = today();
        else if (previous == PlannerTab::Daily)
            base = day();
        else if (previous == PlannerTab::MultiMonth)
            base = calendarDay();
        const QDate start = previous == PlannerTab::ToDo && !m_loading ? weekly->start() : WeekStartFor(base);
        // An unchanged week keeps its fill flag, so switching back and forth within one week does
        // not read it again.
        if (start != weekly->start()) {
            weekly->setStart(start);
            m_tabFilled[int(PlannerTab::Weekly)] = false;
        }
    } else if (PlannerTab(index) == PlannerTab::MultiMonth && !m_loading && !m_tabFilled[int(PlannerTab::MultiMonth)]) {
        // Its months open at the day the daily tab went to, as the weekly
        // tab does from there; they stayed at today's month.
        monthly->showMonthDay(day());
    }
    // The new tab has another target grid, or none, so buttons and menu items have to be set
    // again.
    AdjustTools();
    LoadLists();
}

// Brings the tab in front up to date: fills it if its flag is down, then sets the caption. For
// Weekly, Monthly and To Do the flag goes up before the fill, so a fill that fails is not tried
// again until something marks the tab stale.
void Planner::LoadLists()
{
    if (m_loading)
        return;
    const WaitCursor wait;
    switch (currentTab()) {
    case PlannerTab::Daily:
        if (!m_tabFilled[0])
            showMonth1();
        // A filled tab still lets the grid in use check its status. In the single-list style that
        // is the task list, whichever grid had the focus last.
        userAction([this] {
            if (m_tasksLast || daily->style() == PlannerDailyStyle::SingleList)
                daily->Tasks1->CheckStatus();
            else
                daily->Schedule1->CheckStatus();
        });
        // Needed although showMonth1 sets the same text: a tab that was already filled does not
        // pass through there.
        setCaption(QStringLiteral("Planner - Schedule for ") + QLocale().toString(day(), QLocale::ShortFormat));
        break;
    case PlannerTab::Weekly:
        if (!m_tabFilled[1]) {
            m_tabFilled[1] = true;
            weekly->fill(employee());
        }
        setCaption(QStringLiteral("Planner - Week of ") + QLocale().toString(weekly->start(), QLocale::LongFormat));
        break;
    case PlannerTab::MultiMonth:
        if (!m_tabFilled[2]) {
            m_tabFilled[2] = true;
            markMonths();
        }
        setCaption(QStringLiteral("Planner - Month of %1/%2").arg(calendarDay().month()).arg(calendarDay().year()));
        break;
    case PlannerTab::ToDo:
        if (!m_tabFilled[3]) {
            m_tabFilled[3] = true;
            userAction([this] { todo->TasksToDo->ReFill(true); });
        }
        userAction([this] { todo->TasksToDo->CheckStatus(); });
        setCaption(todo->caption());
        break;
    }
}

// ---- the tabs' steps -----------------------------------------------------------------------------

void Planner::setWeekStart(const QDate& first)
{
    // The week is stored and marked stale in any case; it is read now only if it is on screen, and
    // otherwise when the weekly tab is next shown.
    weekly->setStart(first);
    m_tabFilled[int(PlannerTab::Weekly)] = false;
    if (currentTab() == PlannerTab::Weekly)
        LoadLists();
}

// A new span shows other months, so the bold days are marked afresh through monthsMoved, and the
// ticks in the menus follow.
void Planner::setMonthSpan(PlannerMonthSpan span)
{
    monthly->setSpan(span);
    monthsMoved();
    tickStyles();
}

QDate Planner::monthDay() const
{
    return monthly->monthDay();
}

// The day that stands for the monthly tab in captions and when moving on to a week: the one the
// user picked, else the day the months were opened at.
QDate Planner::calendarDay() const
{
    return monthly->picked().isValid() ? monthly->picked() : monthDay();
}

void Planner::setMonthDay(const QDate& shown)
{
    monthly->showMonthDay(shown);
    monthsMoved();
}

// Shared by the changes of span and of month. The marks are redone now if the tab is in front and
// otherwise when it is next shown.
void Planner::monthsMoved()
{
    m_tabFilled[int(PlannerTab::MultiMonth)] = false;
    if (currentTab() == PlannerTab::MultiMonth)
        LoadLists();
}

void Planner::markMonths()
{
    markBusyDays(monthly->MonthView2);
}

// The filters announce each change here. While tbLoad restores them LoadLists does nothing, and
// only the flag is cleared.
void Planner::refillToDo()
{
    m_tabFilled[int(PlannerTab::ToDo)] = false;
    if (currentTab() == PlannerTab::ToDo)
        LoadLists();
}

// ---- date navigation -----------------------------------------------------------------------------

void Planner::tbToday()
{
    const QDate today = this->today();
    switch (currentTab()) {
    case PlannerTab::Daily: setDay(today); break;
    case PlannerTab::Weekly: setWeekStart(today); break;
    case PlannerTab::MultiMonth: setMonthDay(today); break;
    case PlannerTab::ToDo: break;
    }
}

void Planner::tbNextDay()
{
    setDay(day().addDays(1));
}

void Planner::tbPreviousDay()
{
    setDay(day().addDays(-1));
}

void Planner::tbNextMonth()
{
    switch (currentTab()) {
    // A day missing in the next month falls back and is not remembered: January 31 goes to the
    // last day of February, and the next step keeps that day in March.
    case PlannerTab::Daily: setDay(StepMonths(day(), 1)); break;
    case PlannerTab::Weekly: setWeekStart(StepMonths(weekly->start(), 1)); break;
    default: setMonthDay(StepMonths(monthDay(), 1)); break;
    }
}

void Planner::tbPreviousMonth()
{
    switch (currentTab()) {
    case PlannerTab::Daily: setDay(StepMonths(day(), -1)); break;
    case PlannerTab::Weekly: setWeekStart(StepMonths(weekly->start(), -1)); break;
    default: setMonthDay(StepMonths(monthDay(), -1)); break;
    }
}

ActivityContext Planner::activityContext() const
{
    return activities::ActivityContextOf(m_services.schedule);
}

// Moves the dropped activities to `target` and answers whether any moved. An invalid day, a
// missing planner right or a text that is not an activity drag is refused before anything is
// written.
bool Planner::dropOnCalendar(const QString& text, const QDate& target)
{
    const Session& session = m_services.schedule.session;
    if (!target.isValid() || !session.Rights(Right::PlannerAndScheduling))
        return false;
    const std::optional<QList<int>> ids = activities::ParseActivityDragText(text);
    if (!ids)
        return false;
    const ActivityContext ctx = activityContext();
    // Declared outside the action so that its count can be read afterwards, also when the action
    // ended early.
    activities::MoveOutcome outcome;
    userAction([&] { outcome = activities::MoveActivities(ctx, {.ids = *ids, .day = target}); });
    boldBusyDays();
    if (outcome.moved == 0)
        return false;
    // Refills the daily page even when another tab is in front, because the moved items may have
    // left or entered its day.
    showMonth1();
    markOtherTabsStale();
    if (currentTab() != PlannerTab::Daily)
        LoadLists();
    return true;
}

// ---- the daily tab's styles ----------------------------------------------------------------------

void Planner::setDailyStyle(PlannerDailyStyle style)
{
    // The flag is lowered after arranging, so that LoadLists fills the page in its new form if the
    // daily tab is in front.
    arrangeDaily(style);
    m_tabFilled[int(PlannerTab::Daily)] = false;
    LoadLists();
}

void Planner::arrangeDaily(PlannerDailyStyle style)
{
    daily->arrange(style);
    tickStyles();
}

// Ticks the item whose position equals the enum value, so the order of the menu items must stay
// that of PlannerDailyStyle and PlannerMonthSpan. Before GoMenu has handed over the menus, the
// first two lists simply have nothing to tick.
void Planner::tickStyles()
{
    const auto tick = [](const QList<QAction*>& items, int index) {
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setCheckable(true);
            items[i]->setChecked(i == index);
        }
    };
    tick(m_menus.mnSubMenuB1, int(daily->style()));
    tick(m_menus.mnSubMenuB2, int(monthly->span()));
    tick(monthly->mnMonthly->actions(), int(monthly->span()));
}

// ---- commands ------------------------------------------------------------------------------------

int PlannerPrintGroup(PlannerTab tab)
{
    // The daily, weekly and monthly tabs share one report group; their different ranges come from
    // printParameters.
    return int(tab == PlannerTab::ToDo ? reports::ReportGroupKind::ToDo : reports::ReportGroupKind::Daily);
}

void Planner::GoMenu(shell::ActionMenus& menus)
{
    // Kept because EnableEm, AdjustTools and tickStyles reach the items later by their position in
    // these lists.
    m_menus = menus;
    using shell::SetMenuItem;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(QStringLiteral("Pla&nner"));
        menus.mnActions1->menuAction()->setVisible(true);
        // Labels the shared activity items first; the calls below then set the planner's own
        // entries on top, so the order matters where both touch the same position.
        activities::setActivityMenuItems(menus, m_services.schedule.projectTerm, m_services.schedule.menu.billTime);
        const QList<QAction*>& m = menus.mnMenu;
        SetMenuItem(menus.mnSubMenu, 2, QString(), QString());
        SetMenuItem(menus.mnSubMenu, 3, QString(), QString());
        SetMenuItem(m, 12, QStringLiteral("-"), QString());
        SetMenuItem(m, 13, QStringLiteral("&Print..."), QStringLiteral("Print"));
        SetMenuItem(m, 14, QString(), QString());
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QStringLiteral("&View"));
        menus.mnActions2->menuAction()->setVisible(true);
        const QList<QAction*>& m = menus.mnMenu2;
        // The last argument is the key that tbClick looks up. The positions matter as well:
        // AdjustTools enables and disables these items by number.
        SetMenuItem(m, 0, QStringLiteral("&Today"), QStringLiteral("Today"));
        SetMenuItem(m, 1, QStringLiteral("-"), QString());
        SetMenuItem(m, 2, QStringLiteral("&Next Day"), QStringLiteral("NextDay"));
        SetMenuItem(m, 3, QStringLiteral("&Previous Day"), QStringLiteral("PrevDay"));
        SetMenuItem(m, 4, QStringLiteral("-"), QString());
        SetMenuItem(m, 5, QStringLiteral("N&ext Month"), QStringLiteral("NextMonth"));
        SetMenuItem(m, 6, QStringLiteral("P&revious Month"), QStringLiteral("PreviousMonth"));
        SetMenuItem(m, 7, QStringLiteral("-"), QString());
        SetMenuItem(m, 8, QString(), QString());
        SetMenuItem(m, 9, QStringLiteral("&Daily View"), QString());
        // The key differs from "1Month" of the monthly submenu below, although both items carry
        // the same label; tbClick would otherwise be unable to tell them apart.
        SetMenuItem(menus.mnSubMenuB1, 0, QStringLiteral("&1 Month"), QStringLiteral("1MonthDaily"));
        SetMenuItem(menus.mnSubMenuB1, 1, QStringLiteral("&Multiple Month"), QStringLiteral("MultipleMonth"));
        SetMenuItem(menus.mnSubMenuB1, 2, QStringLiteral("&Single List"), QStringLiteral("SingleList"));
        SetMenuItem(m, 10, QStringLiteral("&Monthly View"), QString());
        SetMenuItem(menus.mnSubMenuB2, 0, QStringLiteral("&1 Month"), QStringLiteral("1Month"));
        SetMenuItem(menus.mnSubMenuB2, 1, QStringLiteral("&3 Month"), QStringLiteral("3Month"));
        SetMenuItem(menus.mnSubMenuB2, 2, QStringLiteral("&6 Month"), QStringLiteral("6Month"));
        SetMenuItem(menus.mnSubMenuB2, 3, QStringLiteral("12 &Month"), QStringLiteral("12Month"));
        SetMenuItem(m, 11, QString(), QString());
        SetMenuItem(m, 12, QString(), QString());
    }
    tickStyles();
}

void Planner::GoReportsMenu(shell::ReportMenus& menus)
{
    // The planner prints through its own Print command: no Reports menu.
    if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void Planner::GoTB(QToolBar* tb)
{
    // The old entries point to actions of an earlier toolbar and must not be used again. Without a
    // toolbar the map stays empty and EnableEm finds no buttons to set.
    m_buttons.clear();
    if (!tb)
        return;
    const activities::ActivityButtons b =
        activities::addActivityButtons(*tb, {.newTip = QStringLiteral("Schedule Commitment..."),
                                             .projectTerm = m_services.schedule.projectTerm,
                                             .billTime = m_services.schedule.menu.billTime,
                                             .cycleMenu = m_cycleMenu});
    // Filed under the key each action carries as its data, which is how EnableEm looks the buttons
    // up.
    for (QAction* button : {b.add, b.edit, b.complete, b.remove, b.billTime, b.cycle, b.card, b.contact, b.project})
        m_buttons.insert(button->data().toString(), button);
    tb->addSeparator();
    QAction* print = tb->addAction(QStringLiteral("Print"));
    print->setData(QStringLiteral("Print"));
    print->setToolTip(QStringLiteral("Print"));
    m_buttons.insert(QStringLiteral("Print"), print);
    tb->addSeparator();
}

// Sets the item commands by the selection: most need only a selected row, the contact ones also a
// person, and the project ones also a project. An id of 0 means there is none.
void Planner::EnableEm(bool bValid, int lPerson, int lProject, bool bHasAttachment)
{
    // Stored even before the first activation; only the buttons and menus wait for it.
    ltheperson = lPerson;
    if (!m_activated)
        return;
    // A lookup that finds nothing gives null, as when there is no toolbar or a menu is shorter,
    // and is passed over.
    const auto enable = [](QAction* item, bool on) {
        if (item)
            item->setEnabled(on);
    };
    const bool contact = bValid && ltheperson != 0;
    const bool project = bValid && lProject != 0;
    for (const char* key : {"Edit", "Completed", "Delete", "CycleOneDay", "BillTime"})
        enable(m_buttons.value(QString::fromLatin1(key)), bValid);
    for (const char* key : {"Goto", "BusinessCard"})
        enable(m_buttons.value(QString::fromLatin1(key)), contact);
    enable(m_buttons.value(QStringLiteral("GotoProject")), project);
    // Positions in mnMenu as labelled in GoMenu; moving an item there means changing the numbers
    // here and below.
    for (int item : {1, 2, 3, 5, 10})
        enable(m_menus.mnMenu.value(item), bValid);
    // Position 11 also needs an attachment on the selected row.
    enable(m_menus.mnMenu.value(11), bValid && bHasAttachment);
    for (int item : {4, 7})
        enable(m_menus.mnMenu.value(item), contact);
    enable(m_menus.mnSubMenu.value(0), contact);
    enable(m_menus.mnSubMenu.value(1), project);
}

// Sets buttons and menus for the tab in front, using what its target grid last reported. Called on
// a change of tab and on activation, when no grid need send a new signal.
void Planner::AdjustTools()
{
    if (!m_activated)
        return;
    const PlannerTab tab = currentTab();
    if (tab == PlannerTab::MultiMonth) {
        // The calendar has no selection to act on.
        EnableEm(false, 0, 0, false);
    } else if (activities::ActivityItemCommands* grid = target()) {
        const Validity v = m_validity.value(grid);
        EnableEm(v.selected, v.person, v.project, v.attached);
    }
    const auto enable = [](QAction* item, bool on) {
        if (item)
            item->setEnabled(on);
    };
    // Today and the two month steps do nothing useful without a date, so they are off on the to-do
    // tab. The day steps and the daily styles belong to the daily tab, and the span at position 10
    // to the monthly one.
    for (int item : {0, 5, 6})
        enable(m_menus.mnMenu2.value(item), tab != PlannerTab::ToDo);
    for (int item : {2, 3, 9})
        enable(m_menus.mnMenu2.value(item), tab == PlannerTab::Daily);
    enable(m_menus.mnMenu2.value(10), tab == PlannerTab::MultiMonth);
}

// Every grid's report is remembered, but only the target's reaches the buttons. A grid in the
// background that refills would otherwise switch off commands for the row selected in front.
void Planner::gridValid(activities::ActivityItemCommands* grid, bool selected, int person, int project, bool attached)
{
    m_validity.insert(grid, {selected, person, project, attached});
    if (grid == target())
        EnableEm(selected, person, project, attached);
}

// Applies the remembered report, since a grid that merely gains the focus need not announce its
// selection again. One that has never reported gets a default entry.
void Planner::gridFocused(activities::ActivityItemCommands* grid)
{
    const Validity v = m_validity.value(grid);
    EnableEm(v.selected, v.person, v.project, v.attached);
}

// The grid that item commands act on. It is null on the monthly tab and on the weekly one while
// there is no column at the focused position, so callers must check it.
activities::ActivityItemCommands* Planner::target()
{
    switch (currentTab()) {
    case PlannerTab::Daily:
        // Set by eventFilter when one of the two grids gains the focus; moving to a button or menu
        // does not change it.
        if (m_tasksLast)
            return daily->Tasks1;
        return daily->Schedule1;
    case PlannerTab::Weekly: return weekly->WeeklyDay.value(m_weekdayFocus, nullptr);
    case PlannerTab::MultiMonth: return nullptr;
    case PlannerTab::ToDo: return todo->TasksToDo;
    }
    return nullptr;
}

// Every command from menus and toolbar comes in here as a key. The view's own keys are tried
// first, then New on the monthly tab, which has no grid to add to; the rest go to the target grid.
void Planner::tbClick(const QString& sKey)
{
    // Keys compare case-sensitively: an image name such as "new" is no key.
    static const QHash<QString, std::function<void(Planner*)>> view = {
        {QStringLiteral("Today"), &Planner::tbToday},
        {QStringLiteral("NextDay"), &Planner::tbNextDay},
        {QStringLiteral("PrevDay"), &Planner::tbPreviousDay},
        {QStringLiteral("NextMonth"), &Planner::tbNextMonth},
        {QStringLiteral("PreviousMonth"), &Planner::tbPreviousMonth},
        {QStringLiteral("1Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::One); }},
        {QStringLiteral("3Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Three); }},
        {QStringLiteral("6Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Six); }},
        {QStringLiteral("12Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Twelve); }},
        {QStringLiteral("1MonthDaily"), [](Planner* p) { p->setDailyStyle(PlannerDailyStyle::OneMonth); }},
        {QStringLiteral("MultipleMonth"), [](Planner* p) { p->setDailyStyle(PlannerDailyStyle::MultipleMonth); }},
        {QStringLiteral("SingleList"), [](Planner* p) { p->setDailyStyle(PlannerDailyStyle::SingleList); }},
        {QStringLiteral("Print"), &Planner::tbPrint},
    };
    // The table is static and shared, so its entries take the planner as an argument and do not
    // capture one.
    if (const auto it = view.find(sKey); it != view.end()) {
        userAction([&] { it.value()(this); });
        return;
    }
    if (sKey == ActivityKeys::New && currentTab() == PlannerTab::MultiMonth) {
        userAction([this] { addOnMonthTab(); });
        return;
    }
    itemCommand(sKey);
}

// Looks the key up in a table of member pointers and calls it on the target grid, so a new grid
// command needs an entry here and not another branch. Keys that are unknown or have no target are
// ignored.
void Planner::itemCommand(const QString& key)
{
    activities::ActivityItemCommands* grid = target();
    if (!grid)
        return;
    using Command = void (activities::ActivityItemCommands::*)();
    static const QHash<QString, Command> commands = {
        {ActivityKeys::New, &activities::ActivityItemCommands::Add},
        {ActivityKeys::Edit, &activities::ActivityItemCommands::Edit},
        {ActivityKeys::Completed, &activities::ActivityItemCommands::Completed},
        {ActivityKeys::Delete, &activities::ActivityItemCommands::Delete},
        {ActivityKeys::GoToContact, &activities::ActivityItemCommands::tbGoToContact},
        {ActivityKeys::Attachment, &activities::ActivityItemCommands::Attachment},
        {ActivityKeys::GoToProject, &activities::ActivityItemCommands::tbGoToproject},
        {ActivityKeys::BusinessCard, &activities::ActivityItemCommands::tbBusinessCard},
        {ActivityKeys::BillTime, &activities::ActivityItemCommands::Bill},
        {ActivityKeys::ChangeToHistory, &activities::ActivityItemCommands::ChangeToCorrespondence},
    };
    if (const auto it = commands.find(key); it != commands.end()) {
        // Bill Time is refused here as well as left to the menu, because the key may arrive by
        // another way.
        if (key == ActivityKeys::BillTime && !m_services.schedule.menu.billTime)
            return;
        userAction([&] { (grid->*it.value())(); });
        return;
    }
    // The remaining keys are the steps of the cycle menu. They share the prefix and are passed on
    // whole, so that the grid reads the step from the key.
    if (!key.startsWith(QLatin1String("Cycle")))
        return;
    userAction([&] { grid->CycleCommand(key); });
}

void Planner::addOnMonthTab()
{
    const Session& session = m_services.schedule.session;
    if (!session.Rights(Right::PlannerAndScheduling))
        return;
    // A commitment made here is the logged-on user's, whoever's planner is shown.
    activities::NewActivity request;
    // The picked day, or the day the months were opened at if none is picked, with the time at
    // 0:00.
    request.day = QDateTime(monthly->picked().isValid() ? monthly->picked() : monthDay(), QTime(0, 0));
    request.userId = session.userId();
    const ActivityContext ctx = activityContext();
    // The services may supply an editor of their own; otherwise the reminder dialog is used.
    // Either is owned here and goes when the function returns.
    std::unique_ptr<activities::ActivityEditor> editor =
        m_services.schedule.makeEditor ? m_services.schedule.makeEditor(ctx, this)
                                       : std::make_unique<activities::frmReminder>(ctx, this);
    // Nothing was added, so the tabs stay filled.
    if (!activities::AddActivity(ctx, *editor, request))
        return;
    // The new item may fall on any tab, so all are marked stale; the monthly one, in front now,
    // marks its days again at once.
    m_tabFilled.fill(false);
    LoadLists();
}

// A menu entry's tag, if it has one, is the more specific key and wins over that of its button.
void Planner::tbButtonMenuClick(int, const QString& sKey, const QString& sTag)
{
    tbClick(sTag.isEmpty() ? sKey : sTag);
}

void Planner::tbActivate()
{
    // m_active falls again in tbDeActivate, while m_activated stays up: it only tells EnableEm and
    // AdjustTools that the view has been activated once. Both must be set before AdjustTools
    // below, which otherwise returns at once.
    m_active = true;
    m_activated = true;
    // The list of users was read at logon; the view may stay open for days.
    shell::keepEmployeesNow(m_services.schedule.db, *cmbEmployee);
    setScriptsActive(true);
    HourglassOff();
    AdjustTools();
    // A day that turned while the machine slept is noticed here at once.
    m_clock->check();
    // Fills are held back while the grid checks its status, so that its signals do not start a
    // reload; whether one is needed is decided by the stamp below. The monthly tab has no grid to
    // check.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (activities::ActivityItemCommands* grid = target())
        if (auto* detail = dynamic_cast<controls::DetailGrid*>(grid))
            userAction([detail] { detail->CheckStatus(); });
    m_loading = wasLoading;
    // What others changed since the last fill: every tab is stale.
    const QVariant stamp = scheduleStamp();
    // Equal stamps mean that nothing has changed since the view's last fill, so coming back to it
    // costs no reading of lists.
    if (stamp != m_scheduleStamp) {
        readPastDueOptions();
        refillAll();
    }
}

// Calendar picks are ignored from now on. The fill flags and the stamp stay, and the next
// activation compares against them.
void Planner::tbDeActivate()
{
    m_active = false;
    setScriptsActive(false);
}

// ---- printing ------------------------------------------------------------------------------------

reports::ScheduleReportParams Planner::printParameters() const
{
    reports::ScheduleReportParams p;
    const activities::TaskListSettings& day = daily->Tasks1->settings();
    const PlannerTab tab = currentTab();
    // These two tabs print what their task list shows, so its settings are copied one by one. On
    // the daily tab the list type is 0 and dayView -1, on the to-do tab the list's own type and 0.
    if (tab == PlannerTab::Daily || tab == PlannerTab::ToDo) {
        const activities::TaskListSettings& s = tab == PlannerTab::Daily ? day : todo->TasksToDo->settings();
        p.whereFrom = int(s.whereFrom);
        p.oldTodos = s.displayOldTasks;
        p.oldTimed = s.displayOldTimed;
        p.listType = tab == PlannerTab::Daily ? 0 : s.listType;
        p.type = s.typeFilter;
        p.dayView = tab == PlannerTab::Daily ? -1 : 0;
        p.priority = s.priorityFilter;
        p.first = s.startday;
        p.last = s.endday;
        p.contactId = s.person;
        p.userId = s.userId;
        p.projectId = s.project;
        p.listId = s.list;
        p.tagFilter = s.tagFilter;
        return p;
    }
    // The weekly and monthly tabs have no task list of their own, so they borrow the past-due
    // choices of the day's list and set only the employee and the range; the other parameters keep
    // their defaults.
    p.oldTodos = day.displayOldTasks;
    p.oldTimed = day.displayOldTimed;
    p.userId = employee();
    if (tab == PlannerTab::Weekly) {
        p.first = weekly->start();
        // Both ends count: a week that starts on Monday runs four days on, to Friday.
        p.last = weekly->start().addDays(WeekDays - 1);
    } else if (!monthly->MonthView2.isEmpty()) {
        // Every day the months show, those of the neighbouring months
        // included, but none a date field cannot hold: the last months'
        // window reaches into the year 10000, whose day would go as empty.
        std::tie(p.first, p.last) = monthly->shownDays();
        p.first = std::max(p.first, controls::FirstFieldDay());
        p.last = std::min(p.last, controls::LastFieldDay());
    }
    return p;
}

void Planner::tbPrint()
{
    if (currentTab() == PlannerTab::MultiMonth
        && AppMsgBox(QStringLiteral("Printing a monthly schedule will print a schedule for each day of the selected "
                                    "months.  This can take a long time, do you wish to continue?"),
                     vbYesNo)
               != vbYes)
        return;
    // Prepared before either service is called, because GetReportIDs hands out these lists. There
    // is one 0 in the ids for each name, as the two lists are read in parallel.
    m_reportNames = printParameters().toItems();
    m_reportIds = QList<int>(m_reportNames.size(), 0);
    const int group = PlannerPrintGroup(currentTab());
    // An answer above 0 means the defaults took care of the printing; otherwise the user chooses
    // the reports.
    if (m_services.printDefaults && m_services.printDefaults(group, m_reportNames, m_reportIds) > 0)
        return;
    if (m_services.selectReports)
        m_services.selectReports(group, this);
}

// Answers with the lists tbPrint prepared last. Before the first print they are still as the view
// was made with.
int Planner::GetReportIDs(QStringList& asNames, QList<int>& alIDs)
{
    asNames = m_reportNames;
    alIDs = m_reportIds;
    return int(alIDs.size());
}

// Watches the pages' grids and calendars for three things: the focus, which decides where commands
// go, the right button on a month, and activities dragged onto a day. Events it does not answer
// itself go on to the base class.
bool Planner::eventFilter(QObject* watched, QEvent* event)
{
    // The to-do page is the last one made; events that arrive earlier must not reach the pages
    // used below.
    if (!todo)
        return QWidget::eventFilter(watched, event);
    // The pages' grids: the commands go to the one focused last.
    if (event->type() == QEvent::FocusIn) {
        // The side is recorded before gridFocused, so that target() and the buttons already agree
        // when the status check makes the grid report again.
        if (watched == daily->Schedule1->GetGrid()) {
            m_tasksLast = false;
            gridFocused(daily->Schedule1);
            userAction([this] { daily->Schedule1->CheckStatus(); });
        } else if (watched == daily->Tasks1->GetGrid()) {
            m_tasksLast = true;
            gridFocused(daily->Tasks1);
            userAction([this] { daily->Tasks1->CheckStatus(); });
        } else if (watched == todo->TasksToDo->GetGrid()) {
            gridFocused(todo->TasksToDo);
        }
        // The weekly columns are looked through separately; the position found is the one target()
        // uses to choose a column.
        for (int i = 0; i < weekly->WeeklyDay.size(); ++i)
            if (watched == weekly->WeeklyDay[i]->GetGrid()) {
                m_weekdayFocus = i;
                gridFocused(weekly->WeeklyDay[i]);
            }
    }
    // The pages' calendars: activities dropped on a day move there.
    QCalendarWidget* calendar = nullptr;
    // Mouse and drag events of a calendar arrive at the viewport of its inner day grid, so that is
    // what is compared, not the calendar itself.
    for (QCalendarWidget* candidate : dailyCalendars() + monthly->MonthView2) {
        QTableView* grid = activities::CalendarDayGrid(*candidate);
        if (grid && watched == grid->viewport())
            calendar = candidate;
    }
    if (calendar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            // Only the calendars of the monthly tab have the span menu. Returning true keeps the
            // press from also selecting a day.
            if (press->button() == Qt::RightButton && monthly->MonthView2.contains(calendar)) {
                monthly->mnMonthly->popup(press->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast holds for both events, as QDragEnterEvent derives from QDragMoveEvent. A
            // drag is accepted only if its text holds activities and the pointer is over a day on
            // offer, so the cursor shows beforehand whether a drop will count.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool ok = activities::ParseActivityDragText(activities::DroppedText(*drag))
                            && offeredDayAt(*calendar, drag->position().toPoint()).isValid();
            return activities::AnswerActivityDrop(*drag, ok);
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The day is worked out again from the drop's own position. If there is none, the date
            // is invalid and dropOnCalendar refuses it.
            const QDate target = offeredDayAt(*calendar, drop->position().toPoint());
            return activities::AnswerActivityDrop(*drop, dropOnCalendar(activities::DroppedText(*drop), target));
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::planner
