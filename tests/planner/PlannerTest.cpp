#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/ScheduleModel.h"
#include "activities/ui/TaskListModel.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Options.h"
#include "planner/ui/Planner.h"

#include "activities/ScheduleTestOffice.h"
#include "activities/ScriptedEditor.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::planner;
using namespace tavrell::test;

namespace {

class PlannerTest : public ScheduleDbTest {
protected:
    void TearDown() override
    {
        m_testers.clear();
        m_window.reset();
        ScheduleDbTest::TearDown();
    }

    Planner* open(OptionsStore* options = nullptr)
    {
        m_testers.clear();
        m_toolbar.reset();
        auto editor = [this](const ActivityContext&, QWidget*) {
            return std::make_unique<ForwardingEditor>(m_editor);
        };
        ScheduleServices schedule{db(), m_session, *m_stamps};
        schedule.today = Today;
        schedule.makeEditor = editor;
        TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        tasks.makeEditor = editor;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 650);
        auto* planner = new Planner({schedule, tasks, options}, m_window.get());
        planner->setGeometry(0, 0, 1100, 650);
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->Schedule1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->Tasks1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // As the child window drives its view.
        m_menus = shell::ActionMenus::make(m_window.get());
        planner->GoMenu(m_menus);
        planner->tbLoad(0, {}, {});
        m_toolbar = std::make_unique<QToolBar>();
        planner->GoTB(m_toolbar.get());
        planner->tbActivate();
        return planner;
    }
    QAction* button(const QString& key)
    {
        for (QAction* a : m_toolbar->actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    static bool bold(const Planner& p, const QDate& day)
    {
        return p.Calendar1->dateTextFormat(day).fontWeight() == QFont::Bold;
    }
    static QPoint cellOf(const Planner& p, const QDate& day)
    {
        QTableView* grid = CalendarDayGrid(*p.Calendar1);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QPoint centre = grid->visualRect(grid->model()->index(row, column)).center();
                if (CalendarDateAt(*p.Calendar1, centre) == day)
                    return centre;
            }
        return {-1, -1};
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QToolBar> m_toolbar;
    shell::ActionMenus m_menus;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    ScriptedEditor m_editor;
};

} // namespace

TEST_P(PlannerTest, TheDailyTabShowsTheChosenEmployeesDay)
{
    const int timed = add({.start = at(9), .text = "meeting"});
    const int todo = add({.text = "call"});
    const int noStart = add({.text = "no start", .timed = true});
    const int bobs = add({.start = at(10), .text = "Bob's", .userid = 3});
    Planner* p = open();

    QStringList employees;
    for (int i = 0; i < p->cmbEmployee->count(); ++i)
        employees << p->cmbEmployee->itemText(i);
    EXPECT_EQ(employees, (QStringList{"Ann", "Bob", "Desk"})) << "the users whose schedules she may see";
    EXPECT_EQ(p->day(), Today);
    EXPECT_GE(p->Schedule1->model()->rowOfId(timed), 0);
    EXPECT_EQ(p->Schedule1->model()->rowOfId(bobs), -1);
    EXPECT_EQ(p->Schedule1->model()->rowOfId(noStart), -1);
    const TaskListModel& untimed = *p->Tasks1->model();
    QList<int> untimedIds;
    for (int row = 0; row < untimed.rowsLoaded(); ++row)
        untimedIds << untimed.taskRow(row).rec.id;
    EXPECT_TRUE(untimedIds.contains(todo));
    EXPECT_TRUE(untimedIds.contains(noStart)) << "a timed activity without a start time is listed with the untimed";
    EXPECT_FALSE(untimedIds.contains(timed));
    EXPECT_TRUE(p->Tasks1->GetGrid()->isColumnHidden(int(TaskColumn::When))) << "the day is the calendar's";

    p->setEmployee(3);
    EXPECT_GE(p->Schedule1->model()->rowOfId(bobs), 0);
    EXPECT_EQ(p->Schedule1->model()->rowOfId(timed), -1);

    p->setEmployee(1);
    p->setDay(Today.addDays(1));
    EXPECT_EQ(p->Schedule1->Day(), Today.addDays(1));
    EXPECT_EQ(p->Schedule1->model()->firstActivityRow(), -1);
}

TEST_P(PlannerTest, BusyDaysAreBold)
{
    // March 2026: an open activity on the 5th, a finished one on the 6th,
    // a weekly series from the 2nd (Mondays) with the 16th done.
    add({.day = QDate(2026, 3, 5), .start = at(9)});
    add({.day = QDate(2026, 3, 6), .start = at(9), .status = 100});
    const int series = weekly(QDate(2026, 3, 2), 7);
    db().Execute("UPDATE reminder SET RCompleted = ? WHERE id = ?", {"2026-03-16", series});
    add({.day = QDate(2026, 2, 25), .text = "shown from February"});
    Planner* p = open();

    const struct {
        QDate day;
        bool bold;
    } cases[] = {{{2026, 3, 5}, true},  {{2026, 3, 6}, false}, {{2026, 3, 2}, true},  {{2026, 3, 9}, true},
                 {{2026, 3, 16}, false}, {{2026, 3, 23}, true}, {{2026, 3, 30}, true},
                 {{2026, 2, 25}, true},  {{2026, 3, 4}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(bold(*p, c.day), c.bold) << c.day.toString(Qt::ISODate).toStdString();
}

TEST_P(PlannerTest, CalendarCellsAreTheDaysTheyShow)
{
    Planner* p = open();
    QTableView* grid = CalendarDayGrid(*p->Calendar1);
    ASSERT_NE(grid, nullptr);
    int days = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QModelIndex index = grid->model()->index(row, column);
            const QDate day = CalendarDateAt(*p->Calendar1, grid->visualRect(index).center());
            if (!day.isValid())
                continue;
            ++days;
            EXPECT_EQ(grid->model()->data(index).toString(), QString::number(day.day()))
                << row << "," << column << " " << day.toString(Qt::ISODate).toStdString();
        }
    EXPECT_EQ(days, 42);
}

TEST_P(PlannerTest, DroppingOnTheCalendarMovesTheDay)
{
    const int id = add({.start = at(9), .end = at(10)});
    Planner* p = open();
    const QDate target(2026, 3, 19);
    const QPoint at = cellOf(*p, target);
    QWidget* viewport = CalendarDayGrid(*p->Calendar1)->viewport();
    QMimeData data;
    data.setText(QString::number(id));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dayOf(id), target);
    EXPECT_EQ(timeOf(id, "StartT"), QTime(9, 0));
    EXPECT_EQ(p->Schedule1->model()->rowOfId(id), -1) << "gone from the day shown";
    EXPECT_TRUE(bold(*p, target));

    QMimeData foreign;
    foreign.setText("Lunch with Smith");
    QDragEnterEvent refused(at, Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_P(PlannerTest, DroppingOnAMonthOfTheMultiMonthTabMovesTheDay)
{
    const int id = add({.start = at(9), .end = at(10)});
    const int series = weekly(Today.addDays(1));
    Planner* p = open();
    ScriptedMessages messages;
    p->tbClick("3Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->MonthView2.size(), 3);
    QCalendarWidget* may = p->MonthView2[2];
    const QDate target(2026, 5, 12);
    QTableView* grid = CalendarDayGrid(*may);
    QPoint cell(-1, -1);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QPoint centre = grid->visualRect(grid->model()->index(row, column)).center();
            if (CalendarDateAt(*may, centre) == target)
                cell = centre;
        }
    ASSERT_NE(cell, QPoint(-1, -1));
    QMimeData data;
    data.setText(QString::number(id) + "," + QString::number(series));
    QDragEnterEvent enter(cell, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(cell), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dayOf(id), target);
    EXPECT_EQ(dayOf(series), Today.addDays(1)) << "a series stays";
    EXPECT_EQ(messages.texts().count("Recurring reminders cannot be moved to a different day via drag and drop."), 1)
        << messages.texts().join("; ").toStdString();
    EXPECT_EQ(may->dateTextFormat(target).fontWeight(), QFont::Bold) << "the months marked again";
}

TEST_P(PlannerTest, ToolbarCommandsGoToTheGridLastFocused)
{
    const int timed = add({.start = at(9), .text = "meeting"});
    const int todo = add({.text = "call"});
    Planner* p = open();
    ASSERT_NE(button("New"), nullptr);
    EXPECT_FALSE(button("Edit")->isEnabled());

    // The untimed list first.
    p->Tasks1->GetGrid()->setFocus();
    QApplication::processEvents();
    const QRect todoCell = p->Tasks1->GetGrid()->visualRect(p->Tasks1->model()->index(0, 0));
    QTest::mouseClick(p->Tasks1->GetGrid()->viewport(), Qt::LeftButton, {}, todoCell.center());
    EXPECT_TRUE(button("Edit")->isEnabled());
    p->tbClick("Delete");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {todo}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {timed}).toInt(), 1);

    // Then the schedule.
    const int row = p->Schedule1->model()->rowOfId(timed);
    const QRect cell = p->Schedule1->GetGrid()->visualRect(p->Schedule1->model()->index(row, 2));
    QTest::mouseClick(p->Schedule1->GetGrid()->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    p->tbClick("Edit");
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.first().id, timed);
    EXPECT_TRUE(button("CycleOneDay")->isEnabled());
    EXPECT_FALSE(button("Goto")->isEnabled()) << "the meeting names no contact";

    // The cycle button's drop-down sends its item's tag.
    QAction* week = button("CycleOneDay")->menu()->actions().at(1);
    EXPECT_EQ(week->text(), "Cycle Forward One Week");
    p->tbButtonMenuClick(1, week->data().toString(), week->property("tag").toString());
    EXPECT_EQ(dayOf(timed), Today.addDays(7));
    EXPECT_EQ(p->Schedule1->model()->rowOfId(timed), -1) << "gone from the day shown";
}

TEST_P(PlannerTest, AnUntimedItemDraggedOntoTheScheduleGetsItsTime)
{
    const int todo = add({.text = "call", .duration = 30});
    Planner* p = open();
    ASSERT_EQ(p->Tasks1->model()->rowsLoaded(), 1);
    const QString text = p->Tasks1->dragText(0);
    EXPECT_EQ(text, QString::number(todo));

    int slot = -1;
    for (int row = 0; row < p->Schedule1->model()->rowCount(); ++row)
        if (p->Schedule1->model()->scheduleRow(row).time == QTime(13, 0))
            slot = row;
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(p->Schedule1->dropActivities(text, slot));
    EXPECT_EQ(timeOf(todo, "StartT"), QTime(13, 0));
    EXPECT_EQ(timeOf(todo, "EndT"), QTime(13, 30));
    EXPECT_GE(p->Schedule1->model()->rowOfId(todo), 0) << "now on the schedule";
    EXPECT_EQ(p->Tasks1->model()->rowsLoaded(), 0) << "and off the untimed list";
}

TEST_P(PlannerTest, TheWeeklyTabAlignsItsFiveDaysByTheDailyDay)
{
    // Today is Monday 2026-03-16.
    const int wednesdays = add({.day = Today.addDays(2), .start = at(9), .text = "wednesday"});
    Planner* p = open();
    const struct {
        const char* name;
        QDate shown;
        QDate first;
    } cases[] = {{"Wednesday", Today.addDays(2), Today},
                 {"Saturday", Today.addDays(5), Today.addDays(5)},
                 {"Sunday", Today.addDays(6), Today.addDays(6)},
                 {"Monday", Today, Today},
                 {"Friday", Today.addDays(4), Today}};
    for (const auto& c : cases) {
        p->showTab(PlannerTab::Daily);
        p->setDay(c.shown);
        p->showTab(PlannerTab::Weekly);
        ASSERT_EQ(p->WeeklyDay.size(), 5) << c.name;
        EXPECT_EQ(p->weekStart(), c.first) << c.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(p->WeeklyDay[i]->Day(), c.first.addDays(i)) << c.name << " column " << i;
            EXPECT_EQ(p->lblWeekday[i]->font().bold(), c.first.addDays(i) == Today) << c.name << " header " << i;
            EXPECT_TRUE(p->lblWeekday[i]->text().endsWith(QLocale().toString(c.first.addDays(i), QLocale::ShortFormat)))
                << c.name << " " << p->lblWeekday[i]->text().toStdString();
            const bool there = p->WeeklyDay[i]->model()->rowOfId(wednesdays) >= 0;
            EXPECT_EQ(there, c.first.addDays(i) == Today.addDays(2)) << c.name << " column " << i;
        }
        EXPECT_EQ(p->caption(), "Planner - Week of " + QLocale().toString(c.first, QLocale::LongFormat)) << c.name;
    }
}

TEST_P(PlannerTest, TheMonthsFontFollowsTheTabsSize)
{
    Planner* p = open();
    p->tbClick("12Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->MonthView2.size(), 12);
    const auto points = [p] { return p->MonthView2[0]->font().pointSize(); };
    const auto fits = [p] {
        for (QCalendarWidget* c : p->MonthView2) {
            const QRect r = c->geometry();
            if (r.left() < 0 || r.top() < 0 || r.right() > p->tabMonthly->width() || r.bottom() > p->tabMonthly->height())
                return false;
        }
        return true;
    };
    const int middle = points();
    EXPECT_GE(middle, 3);
    EXPECT_LE(middle, 60);
    p->resize(2400, 1600);
    QApplication::processEvents();
    const int large = points();
    EXPECT_GT(large, middle) << "a larger window, a larger font";
    EXPECT_LE(large, 60);
    EXPECT_TRUE(fits());
    p->resize(500, 300);
    QApplication::processEvents();
    EXPECT_LT(points(), middle);
    EXPECT_GE(points(), 3) << "never below 3 points";
    p->tbClick("1Month");
    QApplication::processEvents();
    EXPECT_EQ(p->MonthView2.size(), 1);
}

TEST_P(PlannerTest, AWeeklyHeaderOpensItsDayOnTheDailyTab)
{
    Planner* p = open();
    p->showTab(PlannerTab::Weekly);
    ASSERT_EQ(p->lblWeekday.size(), 5);
    QTest::mouseClick(p->lblWeekday[2], Qt::LeftButton);
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily);
    EXPECT_EQ(p->day(), Today.addDays(2));
    EXPECT_EQ(p->Schedule1->Day(), Today.addDays(2));
    EXPECT_TRUE(p->caption().startsWith("Planner - Schedule for ")) << p->caption().toStdString();

    p->showTab(PlannerTab::Weekly);
    QTest::mouseClick(p->cmdForwardWeek, Qt::LeftButton);
    QTest::mouseClick(p->cmdBackDay, Qt::LeftButton);
    EXPECT_EQ(p->weekStart(), Today.addDays(6));
    EXPECT_EQ(p->WeeklyDay[0]->Day(), Today.addDays(6));
}

TEST_P(PlannerTest, DateStepsFollowTheCurrentTab)
{
    Planner* p = open();
    const struct {
        const char* name;
        PlannerTab tab;
        QDate from;
        const char* key;
        QDate to;
    } cases[] = {
        {"dailyNextMonthFromJanuary31", PlannerTab::Daily, {2027, 1, 31}, "NextMonth", {2027, 2, 28}},
        {"dailyPreviousMonth", PlannerTab::Daily, {2027, 3, 31}, "PreviousMonth", {2027, 2, 28}},
        {"dailyNextDay", PlannerTab::Daily, {2026, 12, 31}, "NextDay", {2027, 1, 1}},
        {"dailyToday", PlannerTab::Daily, {2027, 5, 5}, "Today", Today},
        {"weeklyTodayNotAligned", PlannerTab::Weekly, {2026, 3, 4}, "Today", Today},
        {"weeklyNextMonthNotAligned", PlannerTab::Weekly, {2026, 3, 18}, "NextMonth", {2026, 4, 18}},
        {"weeklyPreviousMonth", PlannerTab::Weekly, {2026, 3, 31}, "PreviousMonth", {2026, 2, 28}},
    };
    for (const auto& c : cases) {
        p->showTab(c.tab);
        if (c.tab == PlannerTab::Weekly)
            p->setWeekStart(c.from);
        else
            p->setDay(c.from);
        p->tbClick(c.key);
        const QDate got = c.tab == PlannerTab::Weekly ? p->weekStart() : p->day();
        EXPECT_EQ(got, c.to) << c.name << ": " << got.toString(Qt::ISODate).toStdString();
        if (c.tab == PlannerTab::Weekly) {
            EXPECT_EQ(p->WeeklyDay[0]->Day(), c.to) << c.name;
        }
    }

    // The multi-month tab steps its own day by calendar months.
    p->showTab(PlannerTab::MultiMonth);
    p->tbClick("Today");
    EXPECT_EQ(p->MonthView2[0]->monthShown(), 3);
    p->tbClick("NextMonth");
    EXPECT_EQ(p->MonthView2[0]->monthShown(), 4);
    EXPECT_EQ(p->caption(), "Planner - Month of 4/2026");
    for (int i = 0; i < 4; ++i)
        p->tbClick("PreviousMonth");
    EXPECT_EQ(p->MonthView2[0]->monthShown(), 12);
    EXPECT_EQ(p->MonthView2[0]->yearShown(), 2025);
}

TEST_P(PlannerTest, TheMultiMonthTabBoldsBusyDaysAndOpensADay)
{
    add({.day = QDate(2026, 5, 7), .start = at(9), .text = "in May"});
    add({.day = QDate(2026, 12, 1), .text = "in December"});
    add({.day = QDate(2026, 6, 3), .start = at(9), .status = 100});
    Planner* p = open();
    p->tbClick("12Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->MonthView2.size(), 12);
    EXPECT_EQ(p->MonthView2[0]->monthShown(), 3);
    EXPECT_EQ(p->MonthView2[11]->monthShown(), 2);
    EXPECT_EQ(p->MonthView2[11]->yearShown(), 2027);
    const auto boldIn = [](QCalendarWidget* c, const QDate& d) {
        return c->dateTextFormat(d).fontWeight() == QFont::Bold;
    };
    EXPECT_TRUE(boldIn(p->MonthView2[2], QDate(2026, 5, 7)));
    EXPECT_TRUE(boldIn(p->MonthView2[9], QDate(2026, 12, 1)));
    EXPECT_FALSE(boldIn(p->MonthView2[3], QDate(2026, 6, 3))) << "finished";
    EXPECT_FALSE(boldIn(p->MonthView2[2], QDate(2026, 5, 8)));
    EXPECT_EQ(p->caption(), "Planner - Month of 3/2026");

    p->tbClick("3Month");
    EXPECT_EQ(p->MonthView2.size(), 3);

    // A double click on a day opens it on the daily tab.
    QCalendarWidget* may = p->MonthView2[2];
    const QDate target(2026, 5, 7);
    QTableView* grid = CalendarDayGrid(*may);
    QPoint centre(-1, -1);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
            if (CalendarDateAt(*may, at) == target)
                centre = at;
        }
    ASSERT_NE(centre, QPoint(-1, -1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily);
    EXPECT_EQ(p->day(), target);
}

TEST_P(PlannerTest, TheToDoTabFollowsItsFilters)
{
    add({.day = Today, .text = "today", .priority = 1});
    add({.day = Today.addDays(1), .text = "tomorrow", .priority = 3});
    add({.day = Today.addDays(20), .text = "later", .priority = 1});
    add({.day = Today, .text = "Bob's", .userid = 3});
    Planner* p = open();
    p->showTab(PlannerTab::ToDo);
    const struct {
        const char* name;
        int period;
        int priority;
        const char* caption;
    } cases[] = {
        {"today", 0, 0, "Planner - To Do List through Today, 1 Item(s)"},
        {"tomorrow", 1, 0, "Planner - To Do List through Tomorrow, 2 Item(s)"},
        {"allDates", 5, 0, "Planner - To Do List for All, 3 Item(s)"},
        {"allDatesTop", 5, 1, "Planner - To Do List for All, 2 Item(s)"},
        {"someday", 5, 5, "Planner - To Do List for All, 0 Item(s)"},
    };
    for (const auto& c : cases) {
        p->cmbPriority->setCurrentIndex(c.priority);
        p->cmbPeriod->setCurrentIndex(c.period);
        EXPECT_EQ(p->caption(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(p->TasksToDo->settings().priorityFilter, c.priority == 0 ? -1 : c.priority) << c.name;
    }
}

TEST_P(PlannerTest, AFailedBusyDayReadLeavesNoDayBold)
{
    add({.day = Today, .start = at(9)});
    Planner* p = open();
    ASSERT_TRUE(bold(*p, Today));
    ScriptedMessages messages;
    db().Execute("ALTER TABLE reminder RENAME TO reminder_away");
    p->tbClick("NextMonth");
    p->tbClick("PreviousMonth");
    db().Execute("ALTER TABLE reminder_away RENAME TO reminder");
    EXPECT_FALSE(bold(*p, Today)) << "no partial set of busy days";
    EXPECT_FALSE(messages.texts().isEmpty());
    messages.clear();
    p->tbClick("Today");
    EXPECT_TRUE(bold(*p, Today));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
}

TEST_P(PlannerTest, ViewSettingsAreStoredPerUser)
{
    OptionsStore options(db());
    options.LoadOptions(1);
    const auto openWith = [&] { return open(&options); };
    Planner* p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily) << "the defaults";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Six);
    EXPECT_TRUE(p->chkMultiLine->isChecked());
    EXPECT_EQ(p->cmbPeriod->currentIndex(), 0);

    p->setDay(Today.addDays(9));
    p->showTab(PlannerTab::Weekly);
    p->tbClick("12Month");
    p->cmbPeriod->setCurrentIndex(2);
    p->chkMultiLine->setChecked(false);
    p->StopUnload();

    p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Weekly);
    EXPECT_EQ(p->weekStart(), Today) << "reopens at today's week";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Twelve);
    EXPECT_EQ(p->cmbPeriod->currentIndex(), 2);
    EXPECT_FALSE(p->chkMultiLine->isChecked());

    options.SaveOption(1, "Planner", "9");
    options.SaveOption(7, "Planner", "7");
    p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily) << "outside its list";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Six);
}

TAVRELL_BOTH_ENGINES(PlannerTest);
