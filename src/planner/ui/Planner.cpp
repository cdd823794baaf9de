#include "planner/ui/Planner.h"

#include "activities/ScheduleMoves.h"
#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/ScheduleModel.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "shell/ShellRights.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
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

namespace {

/// The help page of the planner's daily tab.
constexpr int DailyHelpContext = 162;

} // namespace

Planner::Planner(PlannerServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Planner"));
    tabPlanner = new QTabWidget(this);
    auto* daily = new QWidget(tabPlanner);
    daily->setObjectName(QStringLiteral("tabDaily"));
    tabPlanner->addTab(daily, QStringLiteral("&Daily"));

    cmbEmployee = new QComboBox(daily);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    auto* employeeLabel = new QLabel(QStringLiteral("&Employee"), daily);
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
    left->addWidget(employeeLabel);
    left->addWidget(cmbEmployee);
    left->addWidget(Calendar1);
    left->addStretch(1);
    auto* row = new QHBoxLayout(daily);
    row->addLayout(left);
    row->addWidget(Schedule1, 3);
    row->addWidget(Tasks1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabPlanner);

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
    });
    connect(Tasks1, &activities::Tasks::Changed, this, [this] {
        userAction([this] { Schedule1->ReFill(true); });
        boldBusyDays();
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
    m_loading = false;
    employeeChanged();
}

void Planner::employeeChanged()
{
    const int userId = employee();
    Schedule1->setUserID(userId);
    Tasks1->settings().userId = userId;
    dayChanged();
    boldBusyDays();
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
    userAction([this] {
        activities::BoldBusyDays(*Calendar1, m_services.schedule.db, m_services.schedule.session, employee());
    });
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
    userAction([this] { Schedule1->CheckStatus(); });
    userAction([this] { Tasks1->CheckStatus(); });
    boldBusyDays();
}

bool Planner::eventFilter(QObject* watched, QEvent* event)
{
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
    QTableView* days = activities::CalendarDayGrid(*Calendar1);
    if (days && watched == days->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool ok = drag->mimeData()->hasText()
                            && activities::ParseActivityDragText(drag->mimeData()->text())
                            && activities::CalendarDateAt(*Calendar1, drag->position().toPoint()).isValid();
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
            const QDate target = activities::CalendarDateAt(*Calendar1, drop->position().toPoint());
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
