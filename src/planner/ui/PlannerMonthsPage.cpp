/*
 * Shows a grid of month calendars for a span chosen by the user and sizes their font to the tab.
 * setSpan() leads the work: build() makes the calendars and titles, then showMonthDay() gives them
 * their months. The page keeps two days, the one that fixes the first month of the grid and the
 * one picked, and they differ only near the end of the date range. Calendars are held to their
 * places in the grid, so a month always follows from the first month and the index.
 */
#include "planner/ui/PlannerPages.h"

#include "activities/MailTask.h"
#include "activities/ui/BusyDaysCalendar.h"
#include "controls/FieldEntry.h"

#include <QAction>
#include <algorithm>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>

namespace tavrell::planner {

// Only the menu is made here; there are no calendars until setSpan() has run. The menu items just
// emit their key as a command and do not change the span themselves.
PlannerMonthsPage::PlannerMonthsPage(const DayClock& clock, QObject* watcher, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_watcher(watcher)
{
    setObjectName(QStringLiteral("tabMonthly"));
    m_grid = new QGridLayout(this);
    mnMonthly = new QMenu(QStringLiteral("&Monthly"), this);
    mnMonthly->setObjectName(QStringLiteral("mnMonthly"));
    const std::pair<const char*, const char*> spans[] = {
        {"&1 Month", "1Month"}, {"&3 Month", "3Month"}, {"&6 Month", "6Month"}, {"12 &Month", "12Month"}};
    for (const auto& [text, key] : spans) {
        QAction* item = mnMonthly->addAction(QString::fromLatin1(text));
        item->setData(QString::fromLatin1(key));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key = QString::fromLatin1(key)] { emit command(key); });
    }
}

// New calendars open on a month of their own, so the pages must be set after build(). The day is
// read first and handed back, which keeps the grid's first month where the new span allows it.
void PlannerMonthsPage::setSpan(PlannerMonthSpan span)
{
    m_span = span;
    const QDate first = monthDay();
    build();
    showMonthDay(first);
}

// Adds or removes calendars at the end only, so those that remain keep their index and object
// name.
void PlannerMonthsPage::build()
{
    const MonthGrid grid = MonthGridFor(m_span);
    while (MonthView2.size() > grid.months)
        delete MonthView2.takeLast();
    while (MonthView2.size() < grid.months) {
        auto* calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("MonthView2_%1").arg(MonthView2.size()));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setNavigationBarVisible(false);
        keepToFieldDays(*calendar);
        acceptActivityDrops(*calendar, m_watcher);
        // This also fires when showMonthDay() selects a day in code, once for each calendar whose
        // day changes, so a receiver cannot take it for a click.
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this, calendar] { emit daySelected(calendar->selectedDate()); });
        connect(calendar, &QCalendarWidget::activated, this, &PlannerMonthsPage::dayOpened);
        // A click on a day of the neighbouring month, greyed at the edge,
        // turns a calendar's page; each keeps its place in the grid, so
        // that its title and its busy days stay those of its own month.
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this, calendar] { keepMonth(*calendar); });
        MonthView2.append(calendar);
    }
    while (m_titles.size() > grid.months)
        delete m_titles.takeLast();
    while (m_titles.size() < grid.months) {
        auto* title = new QLabel(this);
        title->setAlignment(Qt::AlignCenter);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        m_titles.append(title);
    }
    for (int i = 0; i < MonthView2.size(); ++i) {
        // The cell depends on the number of columns, so every widget is placed anew. Each row of
        // months takes two grid rows: with three columns, index 4 has its title in row 2 and its
        // calendar in row 3, both in column 1.
        m_grid->removeWidget(m_titles[i]);
        m_grid->removeWidget(MonthView2[i]);
        m_grid->addWidget(m_titles[i], (i / grid.columns) * 2, i % grid.columns, Qt::AlignBottom);
        m_grid->addWidget(MonthView2[i], (i / grid.columns) * 2 + 1, i % grid.columns, Qt::AlignCenter);
    }
    fitFont();
}

// Until a day has been shown, the grid starts at the clock's current month.
QDate PlannerMonthsPage::monthDay() const
{
    if (m_day.isValid())
        return m_day;
    return m_clock.today();
}

void PlannerMonthsPage::showMonthDay(const QDate& day)
{
    // The grid's last month is December 9999 at the latest: a step past it
    // would show months no date field stores.
    // The day itself stays the calendar's day, which the caption and the
    // weekly tab follow; only the grid starts that many months earlier.
    const QDate chosen = std::clamp(day, controls::FirstFieldDay(), controls::LastFieldDay());
    QDate shown = chosen;
    // The latest month the grid may start at: January 9999 for twelve calendars, December 9999 for
    // one. The max covers a call before any calendar is built.
    const QDate lastFirstMonth = QDate(9999, 12, 1).addMonths(1 - std::max(1, int(MonthView2.size())));
    if (QDate(shown.year(), shown.month(), 1) > lastFirstMonth)
        shown = StepMonths(shown, (lastFirstMonth.year() - shown.year()) * 12 + lastFirstMonth.month() - shown.month());
    // Both days are stored before the loop, because the calendars' signals call keepMonth(), which
    // works out its month from m_day.
    m_day = shown;
    m_picked = chosen;
    // The grid starts at the month of the chosen day.
    for (int i = 0; i < MonthView2.size(); ++i) {
        const QDate month = monthOf(i);
        // Each calendar gets the chosen day, which turns it to that day's month; the next call
        // puts it back on its own.
        MonthView2[i]->setSelectedDate(chosen);
        MonthView2[i]->setCurrentPage(month.year(), month.month());
        if (i < m_titles.size())
            m_titles[i]->setText(QLocale().toString(month, QStringLiteral("MMMM yyyy")));
    }
}

// Counts from the first of the month: with 31 November impossible to meet that way, a grid
// starting in November 2024 has January 2025 at place 2.
QDate PlannerMonthsPage::monthOf(int place) const
{
    const QDate shown = monthDay();
    return QDate(shown.year(), shown.month(), 1).addMonths(place);
}

// Setting the page raises the signal that calls this again; the comparison ends that second call,
// since the month then matches. A calendar not in the list has no place to keep and is left alone.
void PlannerMonthsPage::keepMonth(QCalendarWidget& calendar)
{
    const int place = int(MonthView2.indexOf(&calendar));
    if (place < 0)
        return;
    const QDate month = monthOf(place);
    if (calendar.yearShown() != month.year() || calendar.monthShown() != month.month())
        calendar.setCurrentPage(month.year(), month.month());
}

// Runs from the first calendar's window to the end of the last one's, with the first day of the
// week taken into account. Both dates are null while there are no calendars.
std::pair<QDate, QDate> PlannerMonthsPage::shownDays() const
{
    if (MonthView2.isEmpty())
        return {};
    const QCalendarWidget* first = MonthView2.first();
    const QCalendarWidget* last = MonthView2.last();
    return {activities::MonthViewWindow::of(first->yearShown(), first->monthShown(), first->firstDayOfWeek()).first,
            activities::MonthViewWindow::of(last->yearShown(), last->monthShown(), last->firstDayOfWeek()).last};
}

QSize PlannerMonthsPage::minimumSizeHint() const
{
    return m_leastSize.isValid() ? m_leastSize : QWidget::minimumSizeHint();
}

// The months' font follows the tab's size (and the span, when built).
void PlannerMonthsPage::resizeEvent(QResizeEvent* event)
{
    fitFont();
    QWidget::resizeEvent(event);
}

void PlannerMonthsPage::showEvent(QShowEvent* event)
{
    fitFont();
    QWidget::showEvent(event);
}

// Does nothing while the tab is hidden; showEvent() makes up for it.
void PlannerMonthsPage::fitFont()
{
    if (MonthView2.isEmpty() || !isVisible())
        return;
    const MonthGrid grid = MonthGridFor(m_span);
    const int spacing = std::max(0, m_grid->spacing());
    QCalendarWidget* first = MonthView2.first();
    // The trial is made on the real first calendar, which stands for all of them, so its font is
    // changed by each call. The loop at the end has to run afterwards to give it the final one.
    // Three columns of 200 pixels with a spacing of 6 come to 612.
    const auto sizeAt = [&](int points) {
        QFont font = this->font();
        font.setPointSize(points);
        first->setFont(font);
        first->setMinimumSize(0, 0);
        first->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QSize one = first->sizeHint();
        const int title = m_titles.isEmpty() ? 0 : m_titles.first()->sizeHint().height() + spacing;
        return QSize(one.width() * grid.columns + spacing * (grid.columns - 1),
                     (one.height() + title) * grid.rows + spacing * (grid.rows - 1));
    };
    // 120 twips, the free room kept on the left and at the top, in pixels.
    const int margin = qRound(120.0 * logicalDpiX() / 1440.0);
    const QMargins m = m_grid->contentsMargins();
    const QSize frame = size().shrunkBy(m);
    const QSize least = sizeAt(SmallestCalendarFont).grownBy(m) + QSize(margin, margin);
    // The layout is told only of a real change; otherwise each resize would ask for another layout
    // pass.
    if (least != m_leastSize) {
        m_leastSize = least;
        updateGeometry();
    }
    const int points = FitCalendarFont(frame, qRound(grid.startFont), sizeAt, margin);
    QFont font = this->font();
    font.setPointSize(points);
    for (QCalendarWidget* calendar : std::as_const(MonthView2)) {
        calendar->setFont(font);
        calendar->setMinimumSize(0, 0);
        calendar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The size hint depends on the font, so it is read after the font is set, and the calendar
        // is then held to it.
        calendar->setFixedSize(calendar->sizeHint());
    }
}

} // namespace tavrell::planner
