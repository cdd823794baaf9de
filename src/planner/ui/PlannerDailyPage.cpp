/*
 * Builds the daily tab from a month calendar, the day's schedule and the day's task list, and
 * keeps further months under the calendar in step with it. Calendar1 holds the day for the whole
 * page: fill() reads it from there, and updateMonths() copies it to the months below. arrange()
 * moves the task list between the two columns and sets the style that fill() and updateMonths() go
 * by, so it comes before a fill for a new style. Month widgets are made and deleted as the style
 * and height change, and monthsChanged tells listeners when their number did.
 */
#include "planner/ui/PlannerPages.h"

#include "activities/ui/BusyDaysCalendar.h"
#include "controls/FieldEntry.h"
#include "shell/Reported.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrell::planner {

// Limits a calendar to the days a date field can hold, so that no day outside that range can be
// picked.
void keepToFieldDays(QCalendarWidget& calendar)
{
    calendar.setDateRange(controls::FirstFieldDay(), controls::LastFieldDay());
}

// Gives a null date both where there is no day under the point and where the day lies outside the
// calendar's range; callers need only test isValid().
QDate offeredDayAt(const QCalendarWidget& calendar, const QPoint& pos)
{
    const QDate day = activities::CalendarDateAt(calendar, pos);
    return day.isValid() && day >= calendar.minimumDate() && day <= calendar.maximumDate() ? day : QDate();
}

// Drag and drop events arrive at the viewport of the calendar's inner day grid, so the filter goes
// there and not on the calendar itself. A calendar without such a grid is left as it is.
void acceptActivityDrops(QCalendarWidget& calendar, QObject* watcher)
{
    if (QTableView* days = activities::CalendarDayGrid(calendar)) {
        days->setAcceptDrops(true);
        days->viewport()->setAcceptDrops(true);
        days->viewport()->installEventFilter(watcher);
    }
}

// The watcher is kept as well as used here, because months made later by updateMonths() need the
// same drop handling.
PlannerDailyPage::PlannerDailyPage(const activities::ScheduleServices& schedule, const activities::TasksServices& tasks,
                                   const DayClock& clock, QObject* watcher, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_watcher(watcher)
{
    setObjectName(QStringLiteral("tabDaily"));
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(false);
    // This width is the measure for the left column: the further months copy it, and so does the
    // task list in the one month style, plus 2 pixels.
    Calendar1->setFixedWidth(Calendar1->sizeHint().width());
    keepToFieldDays(*Calendar1);

    activities::ScheduleServices scheduleServices = schedule;
    Schedule1 = new activities::Schedule(std::move(scheduleServices), this);
    Schedule1->setObjectName(QStringLiteral("Schedule1"));
    Schedule1->setHelpContextIDKelv(PlannerHelpContext);
    activities::TasksServices taskServices = tasks;
    Tasks1 = new activities::Tasks(std::move(taskServices), this);
    Tasks1->setObjectName(QStringLiteral("Tasks1"));
    Tasks1->setListType(1);
    Tasks1->setHelpContextIDKelv(PlannerHelpContext);

    // The calendar on the left, its further months under it (the multiple
    // month and single list styles); the day's list moves by the style.
    m_left = new QVBoxLayout;
    m_left->addWidget(Calendar1);
    m_monthBox = new QVBoxLayout;
    m_left->addLayout(m_monthBox);
    m_left->addStretch(0);
    m_right = new QVBoxLayout;
    m_right->addWidget(Schedule1, 3);
    auto* row = new QHBoxLayout(this);
    row->addLayout(m_left);
    row->addLayout(m_right, 1);

    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this] { updateMonths(); });
    // The months under it mark the day shown too; a day picked on one of
    // them stayed marked there when another was picked on the first.
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] { updateMonths(); });
    Schedule1->GetGrid()->installEventFilter(m_watcher);
    Tasks1->GetGrid()->installEventFilter(m_watcher);
    acceptActivityDrops(*Calendar1, m_watcher);
}

QDate PlannerDailyPage::day() const
{
    return Calendar1->selectedDate();
}

// Keeps the months in place when the day is already on one of them. With March, April and May
// shown, choosing 10 April would turn Calendar1 to April, so its page is put back to March. 1 June
// lies past the range, and the calendar is left to turn to June.
void PlannerDailyPage::showDay(const QDate& day)
{
    const QDate firstShown(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    const bool shown = day >= firstShown && day < firstShown.addMonths(1 + int(m_months.size()));
    Calendar1->setSelectedDate(day);
    if (shown && QDate(Calendar1->yearShown(), Calendar1->monthShown(), 1) != firstShown)
        Calendar1->setCurrentPage(firstShown.year(), firstShown.month());
}

// Calendar1 comes first, then the months in the order they stand under it.
QList<QCalendarWidget*> PlannerDailyPage::calendars() const
{
    return QList<QCalendarWidget*>{Calendar1} + m_months;
}

// Fills both lists for the calendar's day and clears their selections afterwards, so no row stays
// selected from the previous fill.
void PlannerDailyPage::fill()
{
    const QDate shown = day();
    Schedule1->setToday(m_clock.today());
    Tasks1->setToday(m_clock.today());
    // The same day as start and end limits the list to one day.
    Tasks1->settings().startday = shown;
    Tasks1->settings().endday = shown;
    Tasks1->settings().priorityFilter = -1;
    Tasks1->setListType(m_style == PlannerDailyStyle::SingleList ? 0 : 1);
    shell::RunReported([this] { Tasks1->ReFill(true); }, vbOKOnly);
    // The hidden schedule keeps its old day and rows in the single list style. After a change back
    // to another style the page has to be filled again before the schedule is right.
    if (m_style != PlannerDailyStyle::SingleList) {
        Schedule1->setDay(shown);
        shell::RunReported([this] { Schedule1->ReFill(true); }, vbOKOnly);
    }
    Schedule1->ClearSelected();
    Tasks1->ClearSelected();
}

// The task list may be in either column from the style before, so it is taken out of both;
// removing it from a layout that does not hold it does nothing.
void PlannerDailyPage::arrange(PlannerDailyStyle style)
{
    m_style = style;
    m_left->removeWidget(Tasks1);
    m_right->removeWidget(Tasks1);
    switch (m_style) {
    case PlannerDailyStyle::OneMonth:
        // The day's list under the calendar, the schedule beside them.
        Schedule1->show();
        // Place 2 is after Calendar1 and the box of further months and before the closing stretch.
        // That stretch has factor 0, so the list with factor 1 takes the free height.
        m_left->insertWidget(2, Tasks1, 1);
        m_right->setStretch(0, 1);
        break;
    case PlannerDailyStyle::MultipleMonth:
        // The day's list under the schedule.
        Schedule1->show();
        m_right->addWidget(Tasks1, 2);
        // The one month style set this factor to 1; setting 3 again restores the 3 to 2 split
        // between schedule and list.
        m_right->setStretch(0, 3);
        break;
    case PlannerDailyStyle::SingleList:
        // The day's list in the schedule's place, timed items with the untimed.
        Schedule1->hide();
        m_right->addWidget(Tasks1, 1);
        break;
    }
    // setFixedWidth sets the least and the greatest width alike. For the other styles the maximum
    // lifts the upper limit, but the least width must then go back to 0, or the list would demand
    // that maximum as its width.
    Tasks1->setFixedWidth(m_style == PlannerDailyStyle::OneMonth ? Calendar1->width() + 2 : QWIDGETSIZE_MAX);
    if (m_style != PlannerDailyStyle::OneMonth)
        Tasks1->setMinimumWidth(0);
    Tasks1->setListType(m_style == PlannerDailyStyle::SingleList ? 0 : 1);
    updateMonths();
}

void PlannerDailyPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMonths();
}

// Brings the number of months, their pages and their titles up to date. It runs on each resize,
// page turn and change of day, so existing widgets are reused and only the difference is made or
// deleted. m_months and m_monthTitles grow and shrink together and share their indexes.
void PlannerDailyPage::updateMonths()
{
    int months = 1;
    if (m_style != PlannerDailyStyle::OneMonth) {
        // One month per 2260 twips of the tab's height, as many as fit.
        const int twips = int(qint64(height()) * 1440 / std::max(1, logicalDpiY()));
        // The pixels one month needs: the calendar's least height and a line of text for its
        // title. If that is 200, a tab 600 pixels high gets three months at most, whatever the
        // twips allow.
        const int high = std::max(1, Calendar1->minimumSizeHint().height() + fontMetrics().height());
        months = std::max(1, std::min(DailyMonthRows(twips), height() / high));
    }
    bool changed = false;
    // The count includes Calendar1, so three months mean two entries in the list.
    while (m_months.size() > months - 1) {
        delete m_months.takeLast();
        delete m_monthTitles.takeLast();
        changed = true;
    }
    while (m_months.size() < months - 1) {
        auto* calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("Calendar1_%1").arg(m_months.size() + 1));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setNavigationBarVisible(false);
        calendar->setGridVisible(false);
        calendar->setFixedWidth(Calendar1->width());
        keepToFieldDays(*calendar);
        acceptActivityDrops(*calendar, m_watcher);
        connect(calendar, &QCalendarWidget::clicked, this, &PlannerDailyPage::dayClicked);
        // Without a navigation bar the month is named above it.
        auto* title = new QLabel(this);
        title->setAlignment(Qt::AlignCenter);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // A month past December 9999 is hidden but keeps its place: the
        // calendars left would otherwise share its room and stretch.
        for (QWidget* part : {static_cast<QWidget*>(calendar), static_cast<QWidget*>(title)}) {
            QSizePolicy policy = part->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            part->setSizePolicy(policy);
        }
        m_monthBox->addWidget(title);
        m_monthTitles.append(title);
        m_monthBox->addWidget(calendar);
        m_months.append(calendar);
        changed = true;
    }
    // The first month below follows Calendar1's page, not its selected day: with December shown,
    // entry 0 is January of the next year.
    const QDate first(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    for (int i = 0; i < m_months.size(); ++i) {
        const QDate month = first.addMonths(i + 1);
        // There is no month after December 9999 to show.
        const bool offered = month <= controls::LastFieldDay();
        m_months[i]->setVisible(offered);
        m_monthTitles[i]->setVisible(offered);
        if (!offered)
            continue;
        // Setting the day and page here is no choice of the user, so the calendar's own signals
        // are held back meanwhile.
        const QSignalBlocker block(m_months[i]);
        m_months[i]->setSelectedDate(day());
        // The page is set after the day because selecting a day turns the calendar to that day's
        // month. In the other order each calendar here could end on the month of the selected day.
        m_months[i]->setCurrentPage(month.year(), month.month());
        m_monthTitles[i]->setText(QLocale().toString(month, QStringLiteral("MMMM yyyy")));
    }
    // Sent last, when new calendars already show their months, and not for a mere page turn.
    if (changed)
        emit monthsChanged();
}

} // namespace tavrell::planner
