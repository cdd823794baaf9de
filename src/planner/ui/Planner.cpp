#include "planner/ui/Planner.h"

#include "activities/ActivityQuery.h"
#include "activities/DaySchedule.h"
#include "activities/MailTask.h"
#include "activities/ScheduleMoves.h"
#include "activities/ui/ActivityPickers.h"
#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/ScheduleModel.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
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
#include <QTextCharFormat>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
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

    auto* left = new QVBoxLayout;
    left->addWidget(Calendar1);
    left->addStretch(1);
    auto* row = new QHBoxLayout(daily);
    row->addLayout(left);
    row->addWidget(Schedule1, 3);
    row->addWidget(Tasks1, 2);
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
    auto* todoLayout = new QVBoxLayout(tabToDo);
    todoLayout->addWidget(filters);
    todoLayout->addWidget(TasksToDo, 1);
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
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, &Planner::dayChanged);
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this] { boldBusyDays(); });
    connect(Schedule1, &activities::Schedule::Valid, this, &Planner::scheduleValid);
    connect(Tasks1, &activities::Tasks::Valid, this, &Planner::tasksValid);
    connect(Schedule1, &activities::Schedule::Changed, this, [this] {
        userAction([this] { Tasks1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    connect(Tasks1, &activities::Tasks::Changed, this, [this] {
        userAction([this] { Schedule1->ReFill(true); });
        boldBusyDays();
        markOtherTabsStale();
    });
    // The cycle button's drop-down: each item's tag is its command key.
    m_cycleMenu = new QMenu(this);
    const std::pair<const char*, const char*> cycles[] = {
        {"Cycle Forward One Day", "CycleOneDay"},       {"Cycle Forward One Week", "CycleOneWeek"},
        {"Cycle Forward Two Weeks", "CycleTwoWeeks"},   {"Cycle Forward One Month", "CycleOneMonth"},
        {"Cycle Forward Six Months", "CycleSixMonths"}, {"Cycle Forward One Year", "CycleOneYear"}};
    for (const auto& [text, key] : cycles) {
        QAction* item = m_cycleMenu->addAction(QString::fromLatin1(text));
        item->setData(QString::fromLatin1(key));
        item->setProperty("tag", QString::fromLatin1(key));
    }
    Schedule1->GetGrid()->installEventFilter(this);
    Tasks1->GetGrid()->installEventFilter(this);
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
    Calendar1->setSelectedDate(day);
}

void Planner::userAction(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
    }
}

void Planner::tbLoad(int, const QVariant&, const QVariant&)
{
    m_loading = true;
    const QDate today = m_services.schedule.today.isValid() ? m_services.schedule.today : QDate::currentDate();
    Calendar1->setSelectedDate(today);
    m_weekStart = today;
    m_monthDay = today;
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
    m_tabFilled.fill(false);
    m_tabFilled[int(PlannerTab::Daily)] = true;
    dayChanged();
    boldBusyDays();
    if (currentTab() != PlannerTab::Daily)
        LoadLists();
}

void Planner::dayChanged()
{
    if (m_loading)
        return;
    const QDate shown = day();
    Schedule1->setDay(shown);
    Tasks1->settings().startday = shown;
    Tasks1->settings().endday = shown;
    refillLists();
    Schedule1->ClearSelected();
    if (currentTab() == PlannerTab::Daily)
        setCaption(QStringLiteral("Planner - Schedule for ") + QLocale().toString(shown, QLocale::ShortFormat));
}

void Planner::refillLists()
{
    userAction([this] { Schedule1->ReFill(true); });
    userAction([this] { Tasks1->ReFill(true); });
}

void Planner::boldBusyDays()
{
    if (m_loading)
        return;
    markBusyDays({Calendar1});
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

void Planner::markOtherTabsStale()
{
    for (int tab = 0; tab < int(m_tabFilled.size()); ++tab)
        if (tab != int(currentTab()))
            m_tabFilled[tab] = false;
}

void Planner::refillAll()
{
    m_tabFilled.fill(false);
    LoadLists();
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
    LoadLists();
}

void Planner::LoadLists()
{
    if (m_loading)
        return;
    const WaitCursor wait;
    switch (currentTab()) {
    case PlannerTab::Daily:
        if (!m_tabFilled[0]) {
            m_tabFilled[0] = true;
            dayChanged();
            boldBusyDays();
        }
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
    case PlannerTab::Daily:
        if (day() == today) {
            // The same day: still a refill, as any step to a day is.
            dayChanged();
            boldBusyDays();
        } else {
            setDay(today);
        }
        break;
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

bool Planner::dropOnCalendar(const QString& text, const QDate& target)
{
    const Session& session = m_services.schedule.session;
    if (!target.isValid() || !session.Rights(shell::ShellRights::Planner))
        return false;
    const std::optional<QList<int>> ids = activities::ParseActivityDragText(text);
    if (!ids)
        return false;
    const ActivityContext ctx{.db = m_services.schedule.db,
                              .session = session,
                              .stamps = m_services.schedule.stamps,
                              .alarms = m_services.schedule.alarms,
                              .defaultType = m_services.schedule.defaultType,
                              .today = m_services.schedule.today};
    activities::MoveOutcome outcome;
    userAction([&] { outcome = activities::MoveActivities(ctx, {.ids = *ids, .day = target}); });
    boldBusyDays();
    if (outcome.moved == 0)
        return false;
    refillLists();
    markOtherTabsStale();
    if (currentTab() != PlannerTab::Daily)
        LoadLists();
    return true;
}

// ---- toolbar -------------------------------------------------------------------------------------

void Planner::GoMenu(shell::ActionMenus&) {}

void Planner::GoReportsMenu(shell::ReportMenus& menus)
{
    // The planner's reports come with the report selection.
    if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void Planner::GoTB(QToolBar* tb)
{
    if (!tb)
        return;
    const auto add = [tb](const char* key, const char* text, const QString& tip) {
        QAction* a = tb->addAction(QString::fromLatin1(text));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(tip);
        return a;
    };
    m_commandActions.clear();
    tb->addSeparator();
    add("New", "New", QStringLiteral("Schedule Commitment..."));
    QAction* edit = add("Edit", "Edit", QStringLiteral("Edit"));
    QAction* completed = add("Completed", "Complete", QStringLiteral("Toggle Completion"));
    QAction* remove = add("Delete", "Delete", QStringLiteral("Delete"));
    tb->addSeparator();
    QAction* cycle = add("CycleOneDay", "Cycle", QStringLiteral("Cycle Forward One Day"));
    cycle->setMenu(m_cycleMenu);
    tb->addSeparator();
    QAction* card = add("BusinessCard", "Card", QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    QAction* person = add("Goto", "Contact", QStringLiteral("Go to Contact Associated with Commitment"));
    QAction* project = add("GotoProject", "Project",
                           QStringLiteral("Go to ") + m_services.schedule.projectTerm
                               + QStringLiteral(" Associated with Commitment"));
    QAction* history = add("ChangetoCorrespondence", "History", QStringLiteral("Change to History"));
    tb->addSeparator();
    add("PreviousMonth", "<< Month", QStringLiteral("Previous Month"));
    add("Today", "Today", QStringLiteral("Today"));
    add("NextMonth", "Month >>", QStringLiteral("Next Month"));
    QAction* months = add("6Month", "Months", QStringLiteral("Monthly View"));
    auto* monthly = new QMenu(QStringLiteral("&Monthly"), this);
    const std::pair<const char*, const char*> spans[] = {
        {"&1 Month", "1Month"}, {"&3 Month", "3Month"}, {"&6 Month", "6Month"}, {"12 &Month", "12Month"}};
    for (const auto& [text, key] : spans) {
        QAction* item = monthly->addAction(QString::fromLatin1(text));
        item->setData(QString::fromLatin1(key));
        item->setProperty("tag", QString::fromLatin1(key));
    }
    months->setMenu(monthly);
    tb->addSeparator();
    m_commandActions = {{edit, Needs::Activity},  {completed, Needs::Activity}, {remove, Needs::Activity},
                        {cycle, Needs::Activity}, {card, Needs::Contact},       {person, Needs::Contact},
                        {project, Needs::Project}, {history, Needs::Contact}};
    const Validity& v = m_tasksLast ? m_tasksValid : m_scheduleValid;
    enableCommands(v);
}

void Planner::enableCommands(const Validity& v)
{
    for (const auto& [action, needs] : std::as_const(m_commandActions)) {
        if (!action)
            continue;
        const bool on = needs == Needs::Activity ? v.selected
                        : needs == Needs::Contact ? v.selected && v.person != 0
                                                  : v.selected && v.project != 0;
        action->setEnabled(on);
    }
}

void Planner::scheduleValid(bool selected, int person, int project, bool)
{
    m_scheduleValid = {selected, person, project};
    if (!m_tasksLast)
        enableCommands(m_scheduleValid);
}

void Planner::tasksValid(bool, bool selected, int person, int project, bool)
{
    m_tasksValid = {selected, person, project};
    if (m_tasksLast)
        enableCommands(m_tasksValid);
}

activities::ActivityItemCommands& Planner::target()
{
    if (m_tasksLast)
        return *Tasks1;
    return *Schedule1;
}

void Planner::tbClick(const QString& sKey)
{
    static const QHash<QString, std::function<void(Planner*)>> navigation = {
        {QStringLiteral("Today"), &Planner::tbToday},
        {QStringLiteral("NextDay"), &Planner::tbNextDay},
        {QStringLiteral("PrevDay"), &Planner::tbPreviousDay},
        {QStringLiteral("NextMonth"), &Planner::tbNextMonth},
        {QStringLiteral("PreviousMonth"), &Planner::tbPreviousMonth},
        {QStringLiteral("1Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::One); }},
        {QStringLiteral("3Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Three); }},
        {QStringLiteral("6Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Six); }},
        {QStringLiteral("12Month"), [](Planner* p) { p->setMonthSpan(PlannerMonthSpan::Twelve); }},
    };
    if (const auto it = navigation.find(sKey); it != navigation.end()) {
        userAction([&] { it.value()(this); });
        return;
    }
    activities::ActivityItemCommands& grid = target();
    if (sKey == QLatin1String("New"))
        userAction([&] { grid.Add(); });
    else if (sKey == QLatin1String("Edit"))
        userAction([&] { grid.Edit(); });
    else if (sKey == QLatin1String("Delete"))
        userAction([&] { grid.Delete(); });
    else if (sKey == QLatin1String("Completed"))
        userAction([&] { grid.Completed(); });
    else if (sKey == QLatin1String("ChangetoCorrespondence"))
        userAction([&] { grid.ChangeToCorrespondence(); });
    else if (sKey == QLatin1String("BusinessCard"))
        userAction([&] { grid.tbBusinessCard(); });
    else if (sKey == QLatin1String("Goto"))
        userAction([&] { grid.tbGoToContact(); });
    else if (sKey == QLatin1String("GotoProject"))
        userAction([&] { grid.tbGoToproject(); });
    else if (sKey == QLatin1String("Attach"))
        userAction([&] { grid.Attachment(); });
    else if (m_tasksLast)
        userAction([&] { Tasks1->CycleCommand(sKey); });
    else
        userAction([&] { Schedule1->CycleCommand(sKey); });
}

void Planner::tbButtonMenuClick(int, const QString& sKey, const QString& sTag)
{
    tbClick(sTag.isEmpty() ? sKey : sTag);
}

void Planner::tbActivate()
{
    if (m_runner)
        m_runner->setActive(true);
    userAction([this] { Schedule1->CheckStatus(); });
    userAction([this] { Tasks1->CheckStatus(); });
    boldBusyDays();
}

bool Planner::eventFilter(QObject* watched, QEvent* event)
{
    // The months' font follows the tab's size (and the span, when built).
    if (watched == tabMonthly && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitMonthFont();
    if (event->type() == QEvent::FocusIn) {
        if (watched == Schedule1->GetGrid()) {
            m_tasksLast = false;
            enableCommands(m_scheduleValid);
            userAction([this] { Schedule1->CheckStatus(); });
        } else if (watched == Tasks1->GetGrid()) {
            m_tasksLast = true;
            enableCommands(m_tasksValid);
        }
    }
    QCalendarWidget* calendar = nullptr;
    for (QCalendarWidget* candidate : QList<QCalendarWidget*>{Calendar1} + MonthView2) {
        QTableView* grid = activities::CalendarDayGrid(*candidate);
        if (grid && watched == grid->viewport())
            calendar = candidate;
    }
    if (calendar) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool ok = drag->mimeData()->hasText()
                            && activities::ParseActivityDragText(drag->mimeData()->text())
                            && activities::CalendarDateAt(*calendar, drag->position().toPoint()).isValid();
            if (ok) {
                drag->setDropAction(Qt::MoveAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QDate target = activities::CalendarDateAt(*calendar, drop->position().toPoint());
            const QString text = drop->mimeData()->hasText() ? drop->mimeData()->text() : QString();
            if (dropOnCalendar(text, target)) {
                drop->setDropAction(Qt::MoveAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::planner
