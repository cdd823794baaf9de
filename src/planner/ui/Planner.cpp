#include "planner/ui/Planner.h"

#include "activities/ActivityActions.h"
#include "activities/ActivityQuery.h"
#include "activities/DaySchedule.h"
#include "activities/MailTask.h"
#include "activities/ScheduleMoves.h"
#include "activities/ui/ActivityDrops.h"
#include "activities/ui/ActivityPickers.h"
#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/frmReminder.h"
#include "activities/ui/ScheduleModel.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/model/ReportKinds.h"
#include "shell/Reported.h"
#include "shell/ShellRights.h"
#include "shell/ui/RecordViewParts.h"

#include <QAction>

#include <algorithm>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTextCharFormat>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrell::planner {

using activities::ActivityContext;

Planner::Planner(PlannerServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Planner"));
    tabPlanner = new QTabWidget(this);
    auto* daily = new QWidget(tabPlanner);
    daily->setObjectName(QStringLiteral("tabDaily"));
    m_daily = daily;
    tabPlanner->addTab(daily, QStringLiteral(" &Daily  Schedule"));

    cmbEmployee = new QComboBox(daily);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    auto* employeeLabel = new QLabel(QStringLiteral("Schedule For"), daily);
    employeeLabel->setBuddy(cmbEmployee);
    Calendar1 = new QCalendarWidget(daily);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(false);
    Calendar1->setFixedWidth(Calendar1->sizeHint().width());

    activities::ScheduleServices scheduleServices = m_services.schedule;
    Schedule1 = new activities::Schedule(std::move(scheduleServices), daily);
    Schedule1->setObjectName(QStringLiteral("Schedule1"));
    Schedule1->setHelpContextIDKelv(DailyHelpContext);
    activities::TasksServices taskServices = m_services.tasks;
    Tasks1 = new activities::Tasks(std::move(taskServices), daily);
    Tasks1->setObjectName(QStringLiteral("Tasks1"));
    Tasks1->setListType(1);
    Tasks1->setHelpContextIDKelv(DailyHelpContext);

    // The calendar on the left, its further months under it (the multiple
    // month and single list styles); the day's list moves by the style.
    m_dailyLeft = new QVBoxLayout;
    m_dailyLeft->addWidget(Calendar1);
    m_dailyMonthBox = new QVBoxLayout;
    m_dailyLeft->addLayout(m_dailyMonthBox);
    m_dailyLeft->addStretch(0);
    m_dailyRight = new QVBoxLayout;
    m_dailyRight->addWidget(Schedule1, 3);
    auto* row = new QHBoxLayout(daily);
    row->addLayout(m_dailyLeft);
    row->addLayout(m_dailyRight, 1);
    daily->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every tab shows the schedule of the one employee chosen here.
    auto* employeeRow = new QHBoxLayout;
    employeeRow->addWidget(employeeLabel);
    employeeRow->addWidget(cmbEmployee);
    employeeRow->addStretch(1);
    layout->addLayout(employeeRow);
    layout->addWidget(tabPlanner);

    // The weekly tab: its five columns are made the first time it is shown.
    tabWeekly = new QWidget(tabPlanner);
    tabWeekly->setObjectName(QStringLiteral("tabWeekly"));
    tabPlanner->addTab(tabWeekly, QStringLiteral(" &Weekly"));
    const auto weekButton = [this](const char* name, const char* text, const char* tip, int days) {
        auto* button = new QPushButton(QString::fromLatin1(text), tabWeekly);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        connect(button, &QPushButton::clicked, this, [this, days] { setWeekStart(m_weekStart.addDays(days)); });
        return button;
    };
    cmdBackWeek = weekButton("cmdBackWeek", "&<< Previous Week", "Previous Week", -7);
    cmdBackDay = weekButton("cmdBackDay", "< Prev&ious Day", "Previous Day", -1);
    cmdForwardDay = weekButton("cmdForwardDay", "&Next Day >", "Next Day", 1);
    cmdForwardWeek = weekButton("cmdForwardWeek", "Next Week&>>", "Next Week", 7);
    auto* weekButtons = new QHBoxLayout;
    weekButtons->addWidget(cmdBackWeek);
    weekButtons->addWidget(cmdBackDay);
    weekButtons->addStretch(1);
    weekButtons->addWidget(cmdForwardDay);
    weekButtons->addWidget(cmdForwardWeek);
    auto* weekLayout = new QVBoxLayout(tabWeekly);
    weekLayout->addLayout(weekButtons);
    weekLayout->addLayout(new QGridLayout);

    // The multi-month tab: a grid of month calendars, busy days bold.
    tabMonthly = new QWidget(tabPlanner);
    tabMonthly->setObjectName(QStringLiteral("tabMonthly"));
    tabPlanner->addTab(tabMonthly, QStringLiteral(" &Monthly"));
    m_monthGrid = new QGridLayout(tabMonthly);
    tabMonthly->installEventFilter(this);

    // The to-do tab: one list under the filters.
    tabToDo = new QWidget(tabPlanner);
    tabToDo->setObjectName(QStringLiteral("tabToDo"));
    tabPlanner->addTab(tabToDo, QStringLiteral(" \"&To Do\""));
    activities::TasksServices todoServices = m_services.tasks;
    TasksToDo = new activities::Tasks(std::move(todoServices), tabToDo);
    TasksToDo->setObjectName(QStringLiteral("TasksToDo"));
    TasksToDo->setBatchSize(35);
    TasksToDo->setShowDate(true);
    TasksToDo->settings().isTodo = true;
    TasksToDo->settings().displayOldTasks = true;
    TasksToDo->settings().displayOldTimed = true;
    TasksToDo->setHelpContextIDKelv(DailyHelpContext);
    const auto combo = [this](const char* name, const QStringList& entries) {
        auto* box = new QComboBox(tabToDo);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(entries);
        return box;
    };
    cmbPeriod = combo("cmbPeriod", ToDoPeriods());
    cmbType = combo("cmbType", {});
    activities::LoadTypeImageCombo(*cmbType, true);
    cmbPriority = combo("cmbPriority", {});
    activities::LoadPriorityCombo(*cmbPriority, true);
    cmbWhich = combo("cmbWhich", WhichEntries());
    cmbTagged = combo("cmbTagged", TaggedEntries());
    cmbTagged->setItemText(2, m_services.schedule.projectTerm + QLatin1Char('s'));
    cmbTagged->setItemText(5, QStringLiteral("w/o ") + m_services.schedule.projectTerm + QLatin1Char('s'));
    chkMultiLine = new QCheckBox(QStringLiteral("Multiple Line"), tabToDo);
    chkMultiLine->setObjectName(QStringLiteral("chkMultiLine"));
    chkMultiLine->setChecked(true);
    auto* filters = new QGroupBox(QStringLiteral("Filters"), tabToDo);
    auto* filterGrid = new QGridLayout(filters);
    const std::pair<const char*, QComboBox*> labelled[] = {{"Through", cmbPeriod}, {"Type", cmbType},
                                                           {"Priority", cmbPriority}, {"Timed/Untimed", cmbWhich},
                                                           {"Tagged to", cmbTagged}};
    int place = 0;
    for (const auto& [text, box] : labelled) {
        auto* label = new QLabel(QString::fromLatin1(text), filters);
        label->setBuddy(box);
        filterGrid->addWidget(label, place / 3, (place % 3) * 2);
        filterGrid->addWidget(box, place / 3, (place % 3) * 2 + 1);
        ++place;
    }
    filterGrid->addWidget(chkMultiLine, 1, 4, 1, 2);
    // The progress summary of the listed items.
    cmdProgress = new QPushButton(QStringLiteral("Progress"), tabToDo);
    cmdProgress->setObjectName(QStringLiteral("cmdProgress"));
    cmdProgress->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    cmdProgress->setToolTip(QStringLiteral("Progress Summary"));
    connect(cmdProgress, &QPushButton::clicked, this, [this] { TasksToDo->tbProgress(); });
    auto* todoLayout = new QVBoxLayout(tabToDo);
    todoLayout->addWidget(filters);
    todoLayout->addWidget(TasksToDo, 1);
    todoLayout->addWidget(cmdProgress, 0, Qt::AlignLeft);
    for (QComboBox* box : {cmbPeriod, cmbType, cmbPriority, cmbWhich, cmbTagged})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            applyFilters();
            refillToDo();
        });
    connect(chkMultiLine, &QCheckBox::toggled, this, [this](bool on) { TasksToDo->setFullView(on); });
    applyFilters();
    TasksToDo->setFullView(true);
    connect(TasksToDo, &activities::Tasks::Changed, this, [this] { refillAll(); });
    connect(tabPlanner, &QTabWidget::currentChanged, this, &Planner::tabChanged);
    setMonthSpan(PlannerMonthSpan::Six);

    // The employees whose schedules the user may see, the user first.
    for (const VisibleUser& user : m_services.schedule.session.VisibleUsers)
        cmbEmployee->addItem(user.Name, user.ID);

    connect(cmbEmployee, &QComboBox::currentIndexChanged, this, &Planner::employeeChanged);
    // A day picked on the calendar refills only while the view is active;
    // the view's own steps (setDay) refill whether it is or not.
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] {
        if (!m_active || currentTab() != PlannerTab::Daily || day() == m_lastCalendarDay)
            return;
        m_lastCalendarDay = day();
        showMonth1();
    });
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this] {
        updateDailyMonths();
        boldBusyDays();
    });
    connect(Schedule1, &activities::Schedule::Valid, this,
            [this](bool selected, int person, int project, bool attached) {
                gridValid(Schedule1, selected, person, project, attached);
            });
    connect(Tasks1, &activities::Tasks::Valid, this, [this](bool, bool selected, int person, int project, bool attached) {
        gridValid(Tasks1, selected, person, project, attached);
    });
    connect(TasksToDo, &activities::Tasks::Valid, this,
            [this](bool, bool selected, int person, int project, bool attached) {
                gridValid(TasksToDo, selected, person, project, attached);
            });
    connect(Schedule1, &activities::Schedule::Changed, this, [this] {
        userAction([this] { Tasks1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    connect(Tasks1, &activities::Tasks::Changed, this, [this] {
        if (m_dailyStyle != PlannerDailyStyle::SingleList)
            userAction([this] { Schedule1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    // The multi-month calendar's pop-up: the number of months.
    mnMonthly = new QMenu(QStringLiteral("&Monthly"), this);
    mnMonthly->setObjectName(QStringLiteral("mnMonthly"));
    const std::pair<const char*, const char*> spans[] = {
        {"&1 Month", "1Month"}, {"&3 Month", "3Month"}, {"&6 Month", "6Month"}, {"12 &Month", "12Month"}};
    for (const auto& [text, key] : spans) {
        QAction* item = mnMonthly->addAction(QString::fromLatin1(text));
        item->setData(QString::fromLatin1(key));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key = QString::fromLatin1(key)] { tbClick(key); });
    }
    tickStyles();
    // The cycle button's drop-down: each item's tag is its command key.
    m_cycleMenu = new QMenu(this);
    for (const activities::CycleEntry& cycle : activities::CycleEntries()) {
        QAction* item = m_cycleMenu->addAction(QString::fromLatin1(cycle.buttonText));
        item->setData(QString::fromLatin1(cycle.key));
        item->setProperty("tag", QString::fromLatin1(cycle.key));
    }
    Schedule1->GetGrid()->installEventFilter(this);
    Tasks1->GetGrid()->installEventFilter(this);
    TasksToDo->GetGrid()->installEventFilter(this);
    arrangeDaily();
    if (QTableView* days = activities::CalendarDayGrid(*Calendar1)) {
        days->setAcceptDrops(true);
        days->viewport()->setAcceptDrops(true);
        days->viewport()->installEventFilter(this);
    }
}

Planner::~Planner() = default;

int Planner::employee() const
{
    return cmbEmployee->currentData().toInt();
}

void Planner::setEmployee(int userId)
{
    const int index = cmbEmployee->findData(userId);
    if (index >= 0)
        cmbEmployee->setCurrentIndex(index);
}

QDate Planner::day() const
{
    return Calendar1->selectedDate();
}

void Planner::setDay(const QDate& day)
{
    if (!day.isValid())
        return;
    // A day the column of months already shows keeps the months in place.
    const QDate firstShown(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    const bool shown = day >= firstShown && day < firstShown.addMonths(1 + int(m_dailyMonths.size()));
    m_lastCalendarDay = day;
    Calendar1->setSelectedDate(day);
    if (shown && QDate(Calendar1->yearShown(), Calendar1->monthShown(), 1) != firstShown)
        Calendar1->setCurrentPage(firstShown.year(), firstShown.month());
    showMonth1();
}

QList<QCalendarWidget*> Planner::dailyCalendars() const
{
    return QList<QCalendarWidget*>{Calendar1} + m_dailyMonths;
}

void Planner::userAction(const std::function<void()>& action)
{
    shell::RunReported(action, vbOKOnly);
}

void Planner::tbLoad(int, const QVariant&, const QVariant&)
{
    m_loading = true;
    const QDate today = m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
    Calendar1->setSelectedDate(today);
    m_lastCalendarDay = today;
    m_weekStart = today;
    m_monthDay = today;
    m_monthPicked = today;
    m_scheduleStamp = scheduleStamp();
    // The day's list keeps the day's finished items in view.
    Tasks1->settings().showCompleted = 1;
    readPastDueOptions();
    if (m_services.options) {
        std::map<int, QString> stored;
        for (int value : {1, 2, 3, 4, 5, 6, 7, 8, 10})
            stored[value] = m_services.options->GetOption(value, QStringLiteral("Planner")).toString();
        applySettings(PlannerSettings::fromStored(stored, cmbType->count() - 1));
    }
    m_loading = false;
    employeeChanged();
}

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

PlannerSettings Planner::settings() const
{
    PlannerSettings s;
    s.tab = currentTab();
    s.period = cmbPeriod->currentIndex();
    s.which = cmbWhich->currentIndex();
    s.priority = cmbPriority->currentIndex();
    s.tagged = cmbTagged->currentIndex();
    s.type = cmbType->currentIndex();
    s.monthSpan = m_monthSpan;
    s.dailyStyle = m_dailyStyle;
    s.multiLine = chkMultiLine->isChecked();
    return s;
}

void Planner::applySettings(const PlannerSettings& s)
{
    cmbPeriod->setCurrentIndex(s.period);
    cmbWhich->setCurrentIndex(s.which);
    cmbPriority->setCurrentIndex(s.priority);
    cmbTagged->setCurrentIndex(s.tagged);
    cmbType->setCurrentIndex(s.type < cmbType->count() ? s.type : 0);
    chkMultiLine->setChecked(s.multiLine);
    applyFilters();
    setMonthSpan(s.monthSpan);
    m_dailyStyle = s.dailyStyle;
    arrangeDaily();
    // The weekly tab reopens at today's week (tabChanged while loading).
    showTab(s.tab);
}

void Planner::employeeChanged()
{
    const int userId = employee();
    Schedule1->setUserID(userId);
    Tasks1->settings().userId = userId;
    TasksToDo->settings().userId = userId;
    for (activities::Schedule* column : std::as_const(WeeklyDay))
        column->setUserID(userId);
    if (m_loading)
        return;
    m_tabFilled.fill(false);
    LoadLists();
}

void Planner::showMonth1()
{
    if (m_loading)
        return;
    boldBusyDays();
    const QDate shown = day();
    Tasks1->settings().startday = shown;
    Tasks1->settings().endday = shown;
    Tasks1->settings().priorityFilter = -1;
    Tasks1->setListType(m_dailyStyle == PlannerDailyStyle::SingleList ? 0 : 1);
    userAction([this] { Tasks1->ReFill(true); });
    if (m_dailyStyle != PlannerDailyStyle::SingleList) {
        Schedule1->setDay(shown);
        userAction([this] { Schedule1->ReFill(true); });
    }
    Schedule1->ClearSelected();
    Tasks1->ClearSelected();
    m_tabFilled[int(PlannerTab::Daily)] = true;
    if (currentTab() == PlannerTab::Daily)
        setCaption(QStringLiteral("Planner - Schedule for ") + QLocale().toString(shown, QLocale::ShortFormat));
}

void Planner::boldBusyDays()
{
    if (m_loading)
        return;
    markBusyDays(dailyCalendars());
}

void Planner::markBusyDays(const QList<QCalendarWidget*>& calendars)
{
    if (calendars.isEmpty())
        return;
    QDate first;
    QDate last;
    for (QCalendarWidget* calendar : calendars) {
        const auto window = activities::MonthViewWindow::of(calendar->yearShown(), calendar->monthShown(),
                                                            calendar->firstDayOfWeek());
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
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
    }
    // After a failed read no day is bold: a partial set would read as "free".
    for (QCalendarWidget* calendar : calendars) {
        const auto window = activities::MonthViewWindow::of(calendar->yearShown(), calendar->monthShown(),
                                                            calendar->firstDayOfWeek());
        for (QDate day = window.first; day <= window.last; day = day.addDays(1)) {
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

void Planner::readPastDueOptions()
{
    // The user's choice of showing past-due untimed and timed items in the day's list.
    if (!m_services.options)
        return;
    const QString section = QStringLiteral("Options");
    Tasks1->settings().displayOldTasks = m_services.options->GetOption(2, section, false).toBool();
    Tasks1->settings().displayOldTimed = m_services.options->GetOption(25, section, false).toBool();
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

void Planner::markOtherTabsStale()
{
    for (int tab = 0; tab < int(m_tabFilled.size()); ++tab)
        if (tab != int(currentTab()))
            m_tabFilled[tab] = false;
    // The view's own change: the next activation need not refill for it.
    m_scheduleStamp = scheduleStamp();
}

void Planner::refillAll()
{
    m_tabFilled.fill(false);
    LoadLists();
    m_scheduleStamp = scheduleStamp();
}

void Planner::tabChanged(int index)
{
    const PlannerTab previous = PlannerTab(m_tab);
    m_tab = index;
    if (PlannerTab(index) == PlannerTab::Weekly) {
        buildWeek();
        QDate base = m_weekStart;
        if (m_loading || !base.isValid())
            base = m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
        else if (previous == PlannerTab::Daily)
            base = day();
        else if (previous == PlannerTab::MultiMonth)
            base = monthDay();
        const QDate start = previous == PlannerTab::ToDo && !m_loading ? m_weekStart : WeekStartFor(base);
        if (start != m_weekStart) {
            m_weekStart = start;
            m_tabFilled[int(PlannerTab::Weekly)] = false;
        }
    }
    AdjustTools();
    LoadLists();
}

void Planner::LoadLists()
{
    if (m_loading)
        return;
    const WaitCursor wait;
    switch (currentTab()) {
    case PlannerTab::Daily:
        if (!m_tabFilled[0])
            showMonth1();
        userAction([this] {
            if (m_tasksLast || m_dailyStyle == PlannerDailyStyle::SingleList)
                Tasks1->CheckStatus();
            else
                Schedule1->CheckStatus();
        });
        setCaption(QStringLiteral("Planner - Schedule for ") + QLocale().toString(day(), QLocale::ShortFormat));
        break;
    case PlannerTab::Weekly:
        if (!m_tabFilled[1]) {
            m_tabFilled[1] = true;
            fillWeekly();
        }
        setCaption(QStringLiteral("Planner - Week of ") + QLocale().toString(m_weekStart, QLocale::LongFormat));
        break;
    case PlannerTab::MultiMonth:
        if (!m_tabFilled[2]) {
            m_tabFilled[2] = true;
            markMonths();
        }
        setCaption(QStringLiteral("Planner - Month of %1/%2").arg(monthDay().month()).arg(monthDay().year()));
        break;
    case PlannerTab::ToDo:
        if (!m_tabFilled[3]) {
            m_tabFilled[3] = true;
            userAction([this] { TasksToDo->ReFill(true); });
        }
        userAction([this] { TasksToDo->CheckStatus(); });
        setCaption(ToDoCaption(cmbPeriod->currentIndex(), TasksToDo->NumItems()));
        break;
    }
}

// ---- the weekly tab ------------------------------------------------------------------------------

void Planner::buildWeek()
{
    if (!WeeklyDay.isEmpty())
        return;
    auto* grid = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(tabWeekly->layout())->itemAt(1)->layout());
    grid->setHorizontalSpacing(2);
    for (int i = 0; i < WeekDays; ++i) {
        auto* header = new QPushButton(tabWeekly);
        header->setObjectName(QStringLiteral("lblWeekday%1").arg(i));
        header->setCursor(Qt::PointingHandCursor);
        header->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background-color: grey; border: none; padding: 2px; }"));
        connect(header, &QPushButton::clicked, this, [this, i] {
            setDay(m_weekStart.addDays(i));
            showTab(PlannerTab::Daily);
        });
        activities::ScheduleServices services = m_services.schedule;
        auto* column = new activities::Schedule(std::move(services), tabWeekly);
        column->setObjectName(QStringLiteral("WeeklyDay%1").arg(i));
        column->setPartofWeekly(true);
        column->setUserID(employee());
        column->setHelpContextIDKelv(DailyHelpContext);
        connect(column, &activities::Schedule::RefillWeekly, this, [this] { fillWeekly(); });
        connect(column, &activities::Schedule::Changed, this, [this] { refillAll(); });
        connect(column, &activities::Schedule::Valid, this,
                [this, column](bool selected, int person, int project, bool attached) {
                    gridValid(column, selected, person, project, attached);
                });
        column->GetGrid()->installEventFilter(this);
        grid->addWidget(header, 0, i);
        grid->addWidget(column, 1, i);
        grid->setColumnStretch(i, 1);
        lblWeekday.append(header);
        WeeklyDay.append(column);
    }
}

void Planner::setWeekStart(const QDate& first)
{
    m_weekStart = first;
    m_tabFilled[int(PlannerTab::Weekly)] = false;
    if (currentTab() == PlannerTab::Weekly)
        LoadLists();
}

void Planner::fillWeekly()
{
    if (WeeklyDay.isEmpty() || !m_weekStart.isValid())
        return;
    const QDate today = m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
    // One read for the five days; each column takes its day out of it.
    QList<activities::ReminderRec> week;
    bool read = false;
    userAction([&] {
        week = activities::ReadActivityRows(m_services.schedule.db, m_services.schedule.session,
                                            activities::WeekScheduleFilter(m_weekStart, employee()),
                                            activities::ScheduleOptions(), today);
        read = true;
    });
    const QLocale locale;
    for (int i = 0; i < WeeklyDay.size(); ++i) {
        const QDate shown = m_weekStart.addDays(i);
        WeeklyDay[i]->setDay(shown);
        WeeklyDay[i]->RefillForWeekly(read ? week : QList<activities::ReminderRec>{});
        lblWeekday[i]->setText(locale.toString(shown, QStringLiteral("ddd")) + QLatin1Char(' ')
                               + locale.toString(shown, QLocale::ShortFormat));
        QFont font = lblWeekday[i]->font();
        font.setBold(shown == today);
        lblWeekday[i]->setFont(font);
    }
}

// ---- the multi-month tab -------------------------------------------------------------------------

void Planner::setMonthSpan(PlannerMonthSpan span)
{
    m_monthSpan = span;
    const QDate first = monthDay();
    buildMonths();
    setMonthDay(first);
    tickStyles();
}

void Planner::buildMonths()
{
    const MonthGrid grid = MonthGridFor(m_monthSpan);
    while (MonthView2.size() > grid.months)
        delete MonthView2.takeLast();
    while (MonthView2.size() < grid.months) {
        auto* calendar = new QCalendarWidget(tabMonthly);
        calendar->setObjectName(QStringLiteral("MonthView2_%1").arg(MonthView2.size()));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setNavigationBarVisible(false);
        if (QTableView* days = activities::CalendarDayGrid(*calendar)) {
            days->setAcceptDrops(true);
            days->viewport()->setAcceptDrops(true);
            days->viewport()->installEventFilter(this);
        }
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this, calendar] {
            if (!m_active || currentTab() != PlannerTab::MultiMonth)
                return;
            m_monthPicked = calendar->selectedDate();
            setCaption(QStringLiteral("Planner - Month of %1/%2").arg(m_monthPicked.month()).arg(m_monthPicked.year()));
        });
        connect(calendar, &QCalendarWidget::activated, this, [this](const QDate& picked) {
            setDay(picked);
            showTab(PlannerTab::Daily);
        });
        MonthView2.append(calendar);
    }
    while (m_monthTitles.size() > grid.months)
        delete m_monthTitles.takeLast();
    while (m_monthTitles.size() < grid.months) {
        auto* title = new QLabel(tabMonthly);
        title->setAlignment(Qt::AlignCenter);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        m_monthTitles.append(title);
    }
    for (int i = 0; i < MonthView2.size(); ++i) {
        m_monthGrid->removeWidget(m_monthTitles[i]);
        m_monthGrid->removeWidget(MonthView2[i]);
        m_monthGrid->addWidget(m_monthTitles[i], (i / grid.columns) * 2, i % grid.columns, Qt::AlignBottom);
        m_monthGrid->addWidget(MonthView2[i], (i / grid.columns) * 2 + 1, i % grid.columns, Qt::AlignCenter);
    }
    fitMonthFont();
}

QDate Planner::monthDay() const
{
    if (m_monthDay.isValid())
        return m_monthDay;
    return m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
}

void Planner::setMonthDay(const QDate& shown)
{
    m_monthDay = shown;
    m_monthPicked = shown;
    // The grid starts at the month of the chosen day.
    const QDate first(shown.year(), shown.month(), 1);
    for (int i = 0; i < MonthView2.size(); ++i) {
        const QDate month = first.addMonths(i);
        MonthView2[i]->setSelectedDate(shown);
        MonthView2[i]->setCurrentPage(month.year(), month.month());
        if (i < m_monthTitles.size())
            m_monthTitles[i]->setText(QLocale().toString(month, QStringLiteral("MMMM yyyy")));
    }
    m_tabFilled[int(PlannerTab::MultiMonth)] = false;
    if (currentTab() == PlannerTab::MultiMonth)
        LoadLists();
}

void Planner::markMonths()
{
    markBusyDays(MonthView2);
}

void Planner::fitMonthFont()
{
    if (MonthView2.isEmpty() || !tabMonthly->isVisible())
        return;
    const MonthGrid grid = MonthGridFor(m_monthSpan);
    const int spacing = std::max(0, m_monthGrid->spacing());
    QCalendarWidget* first = MonthView2.first();
    const auto sizeAt = [&](int points) {
        QFont font = this->font();
        font.setPointSize(points);
        first->setFont(font);
        first->setMinimumSize(0, 0);
        first->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QSize one = first->sizeHint();
        const int title = m_monthTitles.isEmpty() ? 0 : m_monthTitles.first()->sizeHint().height() + spacing;
        return QSize(one.width() * grid.columns + spacing * (grid.columns - 1),
                     (one.height() + title) * grid.rows + spacing * (grid.rows - 1));
    };
    // 120 twips, the free room kept on the left and at the top, in pixels.
    const int margin = qRound(120.0 * logicalDpiX() / 1440.0);
    const QMargins m = m_monthGrid->contentsMargins();
    const QSize frame = tabMonthly->size().shrunkBy(m);
    const int points = FitCalendarFont(frame, qRound(grid.startFont), sizeAt, margin);
    QFont font = this->font();
    font.setPointSize(points);
    for (QCalendarWidget* calendar : std::as_const(MonthView2)) {
        calendar->setFont(font);
        calendar->setMinimumSize(0, 0);
        calendar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        calendar->setFixedSize(calendar->sizeHint());
    }
}

// ---- the to-do tab -------------------------------------------------------------------------------

void Planner::applyFilters()
{
    activities::TaskListSettings& s = TasksToDo->settings();
    const QDate today = m_services.tasks.today.isValid() ? m_services.tasks.today : QDate::currentDate();
    const int period = cmbPeriod->currentIndex();
    s.startday = period == AllDatesPeriod ? QDate() : today;
    s.endday = ToDoPeriodEnd(period, today);
    s.typeFilter = FilterFromPosition(cmbType->currentIndex());
    s.priorityFilter = FilterFromPosition(cmbPriority->currentIndex());
    s.listType = cmbWhich->currentIndex();
    s.tagFilter = cmbTagged->currentIndex() == 0 ? -1 : cmbTagged->currentIndex();
}

void Planner::refillToDo()
{
    m_tabFilled[int(PlannerTab::ToDo)] = false;
    if (currentTab() == PlannerTab::ToDo)
        LoadLists();
}

// ---- date navigation -----------------------------------------------------------------------------

void Planner::tbToday()
{
    const QDate today = m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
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
    case PlannerTab::Daily: setDay(StepMonths(day(), 1)); break;
    case PlannerTab::Weekly: setWeekStart(StepMonths(m_weekStart, 1)); break;
    default: setMonthDay(StepMonths(monthDay(), 1)); break;
    }
}

void Planner::tbPreviousMonth()
{
    switch (currentTab()) {
    case PlannerTab::Daily: setDay(StepMonths(day(), -1)); break;
    case PlannerTab::Weekly: setWeekStart(StepMonths(m_weekStart, -1)); break;
    default: setMonthDay(StepMonths(monthDay(), -1)); break;
    }
}

ActivityContext Planner::activityContext() const
{
    return activities::ActivityContextOf(m_services.schedule);
}

bool Planner::dropOnCalendar(const QString& text, const QDate& target)
{
    const Session& session = m_services.schedule.session;
    if (!target.isValid() || !session.Rights(shell::ShellRights::Planner))
        return false;
    const std::optional<QList<int>> ids = activities::ParseActivityDragText(text);
    if (!ids)
        return false;
    const ActivityContext ctx = activityContext();
    activities::MoveOutcome outcome;
    userAction([&] { outcome = activities::MoveActivities(ctx, {.ids = *ids, .day = target}); });
    boldBusyDays();
    if (outcome.moved == 0)
        return false;
    showMonth1();
    markOtherTabsStale();
    if (currentTab() != PlannerTab::Daily)
        LoadLists();
    return true;
}

// ---- the daily tab's styles ----------------------------------------------------------------------

void Planner::setDailyStyle(PlannerDailyStyle style)
{
    m_dailyStyle = style;
    arrangeDaily();
    m_tabFilled[int(PlannerTab::Daily)] = false;
    LoadLists();
}

void Planner::arrangeDaily()
{
    tickStyles();
    m_dailyLeft->removeWidget(Tasks1);
    m_dailyRight->removeWidget(Tasks1);
    switch (m_dailyStyle) {
    case PlannerDailyStyle::OneMonth:
        // The day's list under the calendar, the schedule beside them.
        Schedule1->show();
        m_dailyLeft->insertWidget(2, Tasks1, 1);
        m_dailyRight->setStretch(0, 1);
        break;
    case PlannerDailyStyle::MultipleMonth:
        // The day's list under the schedule.
        Schedule1->show();
        m_dailyRight->addWidget(Tasks1, 2);
        m_dailyRight->setStretch(0, 3);
        break;
    case PlannerDailyStyle::SingleList:
        // The day's list in the schedule's place, timed items with the untimed.
        Schedule1->hide();
        m_dailyRight->addWidget(Tasks1, 1);
        break;
    }
    Tasks1->setFixedWidth(m_dailyStyle == PlannerDailyStyle::OneMonth ? Calendar1->width() + 2 : QWIDGETSIZE_MAX);
    if (m_dailyStyle != PlannerDailyStyle::OneMonth)
        Tasks1->setMinimumWidth(0);
    Tasks1->setListType(m_dailyStyle == PlannerDailyStyle::SingleList ? 0 : 1);
    updateDailyMonths();
}

void Planner::updateDailyMonths()
{
    int months = 1;
    if (m_dailyStyle != PlannerDailyStyle::OneMonth) {
        // One month per 2260 twips of the tab's height, as many as fit.
        const int twips = int(qint64(m_daily->height()) * 1440 / std::max(1, logicalDpiY()));
        const int high = std::max(1, Calendar1->minimumSizeHint().height() + fontMetrics().height());
        months = std::max(1, std::min(DailyMonthRows(twips), m_daily->height() / high));
    }
    bool changed = false;
    while (m_dailyMonths.size() > months - 1) {
        delete m_dailyMonths.takeLast();
        delete m_dailyMonthTitles.takeLast();
        changed = true;
    }
    while (m_dailyMonths.size() < months - 1) {
        auto* calendar = new QCalendarWidget(m_daily);
        calendar->setObjectName(QStringLiteral("Calendar1_%1").arg(m_dailyMonths.size() + 1));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setNavigationBarVisible(false);
        calendar->setGridVisible(false);
        calendar->setFixedWidth(Calendar1->width());
        if (QTableView* days = activities::CalendarDayGrid(*calendar)) {
            days->setAcceptDrops(true);
            days->viewport()->setAcceptDrops(true);
            days->viewport()->installEventFilter(this);
        }
        connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate& picked) { setDay(picked); });
        // Without a navigation bar the month is named above it.
        auto* title = new QLabel(m_daily);
        title->setAlignment(Qt::AlignCenter);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        m_dailyMonthBox->addWidget(title);
        m_dailyMonthTitles.append(title);
        m_dailyMonthBox->addWidget(calendar);
        m_dailyMonths.append(calendar);
        changed = true;
    }
    const QDate first(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    for (int i = 0; i < m_dailyMonths.size(); ++i) {
        const QDate month = first.addMonths(i + 1);
        const QSignalBlocker block(m_dailyMonths[i]);
        m_dailyMonths[i]->setSelectedDate(day());
        m_dailyMonths[i]->setCurrentPage(month.year(), month.month());
        m_dailyMonthTitles[i]->setText(QLocale().toString(month, QStringLiteral("MMMM yyyy")));
    }
    if (changed)
        boldBusyDays();
}

void Planner::tickStyles()
{
    const auto tick = [](const QList<QAction*>& items, int index) {
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setCheckable(true);
            items[i]->setChecked(i == index);
        }
    };
    tick(m_menus.mnSubMenuB1, int(m_dailyStyle));
    tick(m_menus.mnSubMenuB2, int(m_monthSpan));
    if (mnMonthly)
        tick(mnMonthly->actions(), int(m_monthSpan));
}

// ---- commands ------------------------------------------------------------------------------------

int PlannerPrintGroup(PlannerTab tab)
{
    return int(tab == PlannerTab::ToDo ? reports::ReportGroupKind::ToDo : reports::ReportGroupKind::Daily);
}

void Planner::GoMenu(shell::ActionMenus& menus)
{
    m_menus = menus;
    using shell::SetMenuItem;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(QStringLiteral("Pla&nner"));
        menus.mnActions1->menuAction()->setVisible(true);
        const QList<QAction*>& m = menus.mnMenu;
        SetMenuItem(m, 0, QStringLiteral("&New Commitment..."), QStringLiteral("New"));
        SetMenuItem(m, 1, QStringLiteral("&Edit..."), QStringLiteral("Edit"));
        SetMenuItem(m, 2, QStringLiteral("Comp&lete/Uncomplete"), QStringLiteral("Completed"));
        SetMenuItem(m, 3, QStringLiteral("&Delete"), QStringLiteral("Delete"));
        SetMenuItem(m, 4, QStringLiteral("Change to Histo&ry"), QStringLiteral("ChangetoCorrespondence"));
        SetMenuItem(m, 5, m_services.schedule.menu.billTime ? QStringLiteral("&Bill Time...") : QString(),
                    QStringLiteral("BillTime"));
        SetMenuItem(m, 6, QStringLiteral("-"), QString());
        SetMenuItem(m, 7, QStringLiteral("&View Contact's Business Card..."), QStringLiteral("BusinessCard"));
        SetMenuItem(m, 8, QStringLiteral("&Go To"), QString());
        SetMenuItem(menus.mnSubMenu, 0, QStringLiteral("&Go To Contact"), QStringLiteral("Goto"));
        SetMenuItem(menus.mnSubMenu, 1, QStringLiteral("Go &To ") + m_services.schedule.projectTerm,
                    QStringLiteral("GotoProject"));
        SetMenuItem(menus.mnSubMenu, 2, QString(), QString());
        SetMenuItem(menus.mnSubMenu, 3, QString(), QString());
        SetMenuItem(m, 9, QStringLiteral("-"), QString());
        SetMenuItem(m, 10, QStringLiteral("&Cycle"), QString());
        int slot = 0;
        for (const activities::CycleEntry& cycle : activities::CycleEntries())
            SetMenuItem(menus.mnSubMenu2, slot++, QString::fromLatin1(cycle.menuText), QString::fromLatin1(cycle.key));
        SetMenuItem(m, 11, QStringLiteral("&Attachment"), QStringLiteral("Attach"));
        SetMenuItem(m, 12, QStringLiteral("-"), QString());
        SetMenuItem(m, 13, QStringLiteral("&Print..."), QStringLiteral("Print"));
        SetMenuItem(m, 14, QString(), QString());
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QStringLiteral("&View"));
        menus.mnActions2->menuAction()->setVisible(true);
        const QList<QAction*>& m = menus.mnMenu2;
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
    m_buttons.clear();
    if (!tb)
        return;
    const auto add = [this, tb](const char* key, const char* text, const QString& tip) {
        QAction* a = tb->addAction(QString::fromLatin1(text));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(tip);
        m_buttons.insert(QString::fromLatin1(key), a);
        return a;
    };
    tb->addSeparator();
    add("New", "New", QStringLiteral("Schedule Commitment..."));
    add("Edit", "Edit", QStringLiteral("Edit"));
    add("Completed", "Complete", QStringLiteral("Toggle Completion"));
    add("Delete", "Delete", QStringLiteral("Delete"));
    tb->addSeparator();
    add("BillTime", "Bill", QStringLiteral("Bill Time..."))->setVisible(m_services.schedule.menu.billTime);
    tb->addSeparator();
    add("CycleOneDay", "Cycle", QStringLiteral("Cycle Forward One Day"))->setMenu(m_cycleMenu);
    tb->addSeparator();
    add("BusinessCard", "Card", QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    add("Goto", "Contact", QStringLiteral("Go to Contact Associated with Commitment"));
    add("GotoProject", "Project",
        QStringLiteral("Go to ") + m_services.schedule.projectTerm + QStringLiteral(" Associated with Commitment"));
    tb->addSeparator();
    add("Print", "Print", QStringLiteral("Print"));
    tb->addSeparator();
}

void Planner::EnableEm(bool bValid, int lPerson, int lProject, bool bHasAttachment)
{
    ltheperson = lPerson;
    if (!m_activated)
        return;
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
    for (int item : {1, 2, 3, 5, 10})
        enable(m_menus.mnMenu.value(item), bValid);
    enable(m_menus.mnMenu.value(11), bValid && bHasAttachment);
    for (int item : {4, 7})
        enable(m_menus.mnMenu.value(item), contact);
    enable(m_menus.mnSubMenu.value(0), contact);
    enable(m_menus.mnSubMenu.value(1), project);
}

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
    for (int item : {0, 5, 6})
        enable(m_menus.mnMenu2.value(item), tab != PlannerTab::ToDo);
    for (int item : {2, 3, 9})
        enable(m_menus.mnMenu2.value(item), tab == PlannerTab::Daily);
    enable(m_menus.mnMenu2.value(10), tab == PlannerTab::MultiMonth);
}

void Planner::gridValid(activities::ActivityItemCommands* grid, bool selected, int person, int project, bool attached)
{
    m_validity.insert(grid, {selected, person, project, attached});
    if (grid == target())
        EnableEm(selected, person, project, attached);
}

void Planner::gridFocused(activities::ActivityItemCommands* grid)
{
    const Validity v = m_validity.value(grid);
    EnableEm(v.selected, v.person, v.project, v.attached);
}

activities::ActivityItemCommands* Planner::target()
{
    switch (currentTab()) {
    case PlannerTab::Daily:
        if (m_tasksLast)
            return Tasks1;
        return Schedule1;
    case PlannerTab::Weekly: return WeeklyDay.value(m_weekdayFocus, nullptr);
    case PlannerTab::MultiMonth: return nullptr;
    case PlannerTab::ToDo: return TasksToDo;
    }
    return nullptr;
}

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
    if (const auto it = view.find(sKey); it != view.end()) {
        userAction([&] { it.value()(this); });
        return;
    }
    if (sKey == QLatin1String("New") && currentTab() == PlannerTab::MultiMonth) {
        userAction([this] { addOnMonthTab(); });
        return;
    }
    itemCommand(sKey);
}

void Planner::itemCommand(const QString& key)
{
    activities::ActivityItemCommands* grid = target();
    if (!grid)
        return;
    using Command = void (activities::ActivityItemCommands::*)();
    static const QHash<QString, Command> commands = {
        {QStringLiteral("New"), &activities::ActivityItemCommands::Add},
        {QStringLiteral("Edit"), &activities::ActivityItemCommands::Edit},
        {QStringLiteral("Completed"), &activities::ActivityItemCommands::Completed},
        {QStringLiteral("Delete"), &activities::ActivityItemCommands::Delete},
        {QStringLiteral("Goto"), &activities::ActivityItemCommands::tbGoToContact},
        {QStringLiteral("Attach"), &activities::ActivityItemCommands::Attachment},
        {QStringLiteral("GotoProject"), &activities::ActivityItemCommands::tbGoToproject},
        {QStringLiteral("BusinessCard"), &activities::ActivityItemCommands::tbBusinessCard},
        {QStringLiteral("BillTime"), &activities::ActivityItemCommands::Bill},
        {QStringLiteral("ChangetoCorrespondence"), &activities::ActivityItemCommands::ChangeToCorrespondence},
    };
    if (const auto it = commands.find(key); it != commands.end()) {
        if (key == QLatin1String("BillTime") && !m_services.schedule.menu.billTime)
            return;
        userAction([&] { (grid->*it.value())(); });
        return;
    }
    if (!key.startsWith(QLatin1String("Cycle")))
        return;
    userAction([&] { grid->CycleCommand(key); });
}

void Planner::addOnMonthTab()
{
    const Session& session = m_services.schedule.session;
    if (!session.Rights(shell::ShellRights::Planner))
        return;
    // A commitment made here is the logged-on user's, whoever's planner is shown.
    activities::NewActivity request;
    request.day = QDateTime(m_monthPicked.isValid() ? m_monthPicked : monthDay(), QTime(0, 0));
    request.userId = session.userId();
    const ActivityContext ctx = activityContext();
    std::unique_ptr<activities::ActivityEditor> editor =
        m_services.schedule.makeEditor ? m_services.schedule.makeEditor(ctx, this)
                                       : std::make_unique<activities::frmReminder>(ctx, this);
    if (!activities::AddActivity(ctx, *editor, request))
        return;
    m_tabFilled.fill(false);
    LoadLists();
}

void Planner::tbButtonMenuClick(int, const QString& sKey, const QString& sTag)
{
    tbClick(sTag.isEmpty() ? sKey : sTag);
}

void Planner::tbActivate()
{
    m_active = true;
    m_activated = true;
    if (m_runner)
        m_runner->setActive(true);
    HourglassOff();
    AdjustTools();
    const bool wasLoading = m_loading;
    m_loading = true;
    if (activities::ActivityItemCommands* grid = target())
        if (auto* detail = dynamic_cast<controls::DetailGrid*>(grid))
            userAction([detail] { detail->CheckStatus(); });
    m_loading = wasLoading;
    // What others changed since the last fill: every tab is stale.
    const QVariant stamp = scheduleStamp();
    if (stamp != m_scheduleStamp) {
        readPastDueOptions();
        refillAll();
    }
}

void Planner::tbDeActivate()
{
    m_active = false;
    if (m_runner)
        m_runner->setActive(false);
}

// ---- printing ------------------------------------------------------------------------------------

reports::ScheduleReportParams Planner::printParameters() const
{
    reports::ScheduleReportParams p;
    const activities::TaskListSettings& daily = Tasks1->settings();
    const PlannerTab tab = currentTab();
    if (tab == PlannerTab::Daily || tab == PlannerTab::ToDo) {
        const activities::TaskListSettings& s = tab == PlannerTab::Daily ? daily : TasksToDo->settings();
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
    p.oldTodos = daily.displayOldTasks;
    p.oldTimed = daily.displayOldTimed;
    p.userId = employee();
    if (tab == PlannerTab::Weekly) {
        p.first = m_weekStart;
        p.last = m_weekStart.addDays(WeekDays - 1);
    } else if (!MonthView2.isEmpty()) {
        // Every day the months show, those of the neighbouring months included.
        const QCalendarWidget* first = MonthView2.first();
        const QCalendarWidget* last = MonthView2.last();
        p.first = activities::MonthViewWindow::of(first->yearShown(), first->monthShown(), first->firstDayOfWeek()).first;
        p.last = activities::MonthViewWindow::of(last->yearShown(), last->monthShown(), last->firstDayOfWeek()).last;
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
    m_reportNames = printParameters().toItems();
    m_reportIds = QList<int>(m_reportNames.size(), 0);
    const int group = PlannerPrintGroup(currentTab());
    if (m_services.printDefaults && m_services.printDefaults(group, m_reportNames, m_reportIds) > 0)
        return;
    if (m_services.selectReports)
        m_services.selectReports(group, this);
}

int Planner::GetReportIDs(QStringList& asNames, QList<int>& alIDs)
{
    asNames = m_reportNames;
    alIDs = m_reportIds;
    return int(alIDs.size());
}

bool Planner::eventFilter(QObject* watched, QEvent* event)
{
    // The months' font follows the tab's size (and the span, when built).
    if (watched == tabMonthly && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitMonthFont();
    if (watched == m_daily && event->type() == QEvent::Resize)
        updateDailyMonths();
    if (event->type() == QEvent::FocusIn) {
        if (watched == Schedule1->GetGrid()) {
            m_tasksLast = false;
            gridFocused(Schedule1);
            userAction([this] { Schedule1->CheckStatus(); });
        } else if (watched == Tasks1->GetGrid()) {
            m_tasksLast = true;
            gridFocused(Tasks1);
            userAction([this] { Tasks1->CheckStatus(); });
        } else if (watched == TasksToDo->GetGrid()) {
            gridFocused(TasksToDo);
        }
        for (int i = 0; i < WeeklyDay.size(); ++i)
            if (watched == WeeklyDay[i]->GetGrid()) {
                m_weekdayFocus = i;
                gridFocused(WeeklyDay[i]);
            }
    }
    QCalendarWidget* calendar = nullptr;
    for (QCalendarWidget* candidate : dailyCalendars() + MonthView2) {
        QTableView* grid = activities::CalendarDayGrid(*candidate);
        if (grid && watched == grid->viewport())
            calendar = candidate;
    }
    if (calendar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::RightButton && MonthView2.contains(calendar)) {
                mnMonthly->popup(press->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool ok = activities::ParseActivityDragText(activities::DroppedText(*drag))
                            && activities::CalendarDateAt(*calendar, drag->position().toPoint()).isValid();
            return activities::AnswerActivityDrop(*drag, ok);
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QDate target = activities::CalendarDateAt(*calendar, drop->position().toPoint());
            return activities::AnswerActivityDrop(*drop, dropOnCalendar(activities::DroppedText(*drop), target));
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::planner
