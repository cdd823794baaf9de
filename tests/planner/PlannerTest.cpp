/*
 * Drives a complete planner widget in a window against a test database and looks at both ends:
 * what the tabs, calendars, menus and toolbar show, and what the reminder table holds afterwards.
 * The fixture's open() builds the planner, puts recorders in place of the editor and the report
 * run, lets a test supply the clock, and returns a pointer that is good until the next open() or
 * the tear-down. An activity added behind an open planner shows once a step refills the view. The
 * day taken as today is Monday 2026-03-16.
 */
#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/ScheduleModel.h"
#include "activities/ui/TaskListModel.h"
#include "controls/RecordResolver.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Options.h"
#include "planner/ui/Planner.h"

#include "activities/ScheduleTestOffice.h"
#include "activities/ScriptedEditor.h"
#include "shell/HistoryItems.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmProperties.h"
#include "support/ModalDialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCharFormat>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::planner;
using namespace tavrell::test;

namespace {

// The fixture records what the planner asks of its surroundings: prints, report selections and
// edited records. The records are kept across a second open() in the same test, so a test that
// counts them clears them first or reckons with the earlier entries.
class PlannerTest : public ScheduleDbTest {
protected:
    // The order matters: the testers watch models that belong to the planner, the planner is a
    // child of the window, and it uses the database of the base fixture, which is torn down last.
    void TearDown() override
    {
        m_testers.clear();
        m_window.reset();
        ScheduleDbTest::TearDown();
    }

    // Builds a new planner and drops the one before, so earlier pointers to it dangle. Without an
    // options store the services keep the settings they start with. With activate false the
    // planner stays as it is before its first activation, which is a state of its own for the
    // enabling of the commands.
    Planner* open(OptionsStore* options = nullptr, bool activate = true)
    {
        m_testers.clear();
        m_toolbar.reset();
        // Every editor made for the schedule or the task lists forwards to the one m_editor, so a
        // test finds all edited records in one list, whichever grid opened them.
        auto editor = [this](const ActivityContext&, QWidget*) {
            return std::make_unique<ForwardingEditor>(m_editor);
        };
        ScheduleServices schedule{db(), m_session, *m_stamps};
        schedule.today = Today;
        schedule.makeEditor = editor;
        schedule.menu.billTime = m_billTime;
        TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        tasks.makeEditor = editor;
        if (options) {
            // As the program's grids read the session's options at each query.
            schedule.readSettings = [options] { return ScheduleSettings::read(*options); };
            schedule.settings = schedule.readSettings();
            tasks.readOptions = [options] { return ActivityOptions::read(*options); };
            tasks.options = tasks.readOptions();
        }
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 650);
        PlannerServices services{schedule, tasks, options};
        services.printDefaults = [this](int group, const QStringList& names, const QList<int>& ids) {
            m_prints.push_back({group, names, ids});
            return m_defaultReports;
        };
        services.selectReports = [this](int group, QObject* view) {
            m_selections.push_back({group, view});
            return true;
        };
        services.now = m_now;
        auto* planner = new Planner(std::move(services), m_window.get());
        planner->setGeometry(0, 0, 1100, 650);
        // With Fatal the tester aborts the run at the first broken model rule, so each refill or
        // change in the tests also checks the signals and indexes of the two daily models.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->daily->Schedule1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->daily->Tasks1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // As the child window drives its view.
        m_menus = shell::ActionMenus::make(m_window.get());
        planner->GoMenu(m_menus);
        // The menus are handed over before tbLoad and the toolbar after it. The toolbar is in
        // place before the activation, so a first look at button() already finds the enabling the
        // activation has set.
        planner->tbLoad(0, {}, {});
        m_toolbar = std::make_unique<QToolBar>();
        planner->GoTB(m_toolbar.get());
        if (activate)
            planner->tbActivate();
        return planner;
    }
    // Finds a toolbar action by the key it sends and not by its caption. A key that is not there
    // gives null, which a caller has to rule out before using the result.
    QAction* button(const QString& key)
    {
        for (QAction* a : m_toolbar->actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    static bool bold(const Planner& p, const QDate& day)
    {
        return p.daily->Calendar1->dateTextFormat(day).fontWeight() == QFont::Bold;
    }
    // Probes the centre of each cell of the day grid until CalendarDateAt names the wanted day.
    // The point is in viewport coordinates, as the mouse and drop events need it; (-1, -1) means
    // the month shown has no cell for that day.
    static QPoint cellOf(const Planner& p, const QDate& day)
    {
        QTableView* grid = CalendarDayGrid(*p.daily->Calendar1);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QPoint centre = grid->visualRect(grid->model()->index(row, column)).center();
                if (CalendarDateAt(*p.daily->Calendar1, centre) == day)
                    return centre;
            }
        return {-1, -1};
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QToolBar> m_toolbar;
    shell::ActionMenus m_menus;
    bool m_billTime = true;
    struct PrintRun {
        int group;
        QStringList names;
        QList<int> ids;
    };
    std::vector<PrintRun> m_prints;
    // What printDefaults answers. With 1 the planner takes the print as done, with 0 it goes on to
    // selectReports.
    int m_defaultReports = 1;
    std::vector<std::pair<int, QObject*>> m_selections;
    /// The descriptions a task list shows, row by row.
    static QStringList descriptions(const Tasks& list)
    {
        QStringList texts;
        const TaskListModel& model = *list.model();
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, int(TaskColumn::Description)).data().toString();
        return texts;
    }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    ScriptedEditor m_editor;
    /// The clock the planner reads; unset: held at `Today`.
    std::function<QDateTime()> m_now;
};

} // namespace

// The planner stays open while Bob is deleted in the administration program:
// when the view is next activated its choice of users, read at logon, no
// longer offers him, and the planner that showed his day turns to the user's.
TEST_P(PlannerTest, TheUserChoiceOffersNoUserDeletedSinceTheLogon)
{
    // The source is global to the process, so the guard takes it away again even when an ASSERT
    // leaves the test early; later tests would otherwise ask it too.
    controls::setUsersNowSource(&shell::EmployeesNow);
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    Planner* p = open();
    p->setEmployee(3);
    ASSERT_EQ(p->cmbEmployee->currentText(), "Bob");
    // The row is deleted directly in the table, without a word to the planner, and it is the
    // activation that makes it ask for the users again. As the employee shown is gone, it falls
    // back to user 1, who is logged on.
    db().Execute("DELETE FROM users WHERE id = ?", {3});
    p->tbDeActivate();
    p->tbActivate();
    QStringList employees;
    for (int i = 0; i < p->cmbEmployee->count(); ++i)
        employees << p->cmbEmployee->itemText(i);
    EXPECT_EQ(employees, (QStringList{"Ann", "Desk"}));
    EXPECT_EQ(p->cmbEmployee->currentText(), "Ann");
    EXPECT_EQ(p->employee(), 1);
}

// The day is split in two: a start time puts an activity in the schedule, and one without goes to
// the untimed list, even if it is flagged as timed. The schedule belongs to the employee chosen,
// so a change of employee swaps Ann's rows for Bob's.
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
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(timed), 0);
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(bobs), -1);
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(noStart), -1);
    const TaskListModel& untimed = *p->daily->Tasks1->model();
    QList<int> untimedIds;
    for (int row = 0; row < untimed.rowsLoaded(); ++row)
        untimedIds << untimed.taskRow(row).rec.id;
    EXPECT_TRUE(untimedIds.contains(todo));
    EXPECT_TRUE(untimedIds.contains(noStart)) << "a timed activity without a start time is listed with the untimed";
    EXPECT_FALSE(untimedIds.contains(timed));
    EXPECT_TRUE(p->daily->Tasks1->GetGrid()->isColumnHidden(int(TaskColumn::When))) << "the day is the calendar's";

    p->setEmployee(3);
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(bobs), 0);
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(timed), -1);

    p->setEmployee(1);
    p->setDay(Today.addDays(1));
    EXPECT_EQ(p->daily->Schedule1->Day(), Today.addDays(1));
    // A day without activities gives -1 here, although its empty slots still make rows.
    EXPECT_EQ(p->daily->Schedule1->model()->firstActivityRow(), -1);
}

TEST_P(PlannerTest, BusyDaysAreBold)
{
    // March 2026: an open activity on the 5th, a finished one on the 6th,
    // a weekly series from the 2nd (Mondays) with the 16th done.
    add({.day = QDate(2026, 3, 5), .start = at(9)});
    add({.day = QDate(2026, 3, 6), .start = at(9), .status = 100});
    // The series falls on 2, 9, 16, 23 and 30 March. The day done is kept in RCompleted of the one
    // series row, so the 16th goes plain while the Mondays around it stay bold.
    const int series = weekly(QDate(2026, 3, 2), 7);
    db().Execute("UPDATE reminder SET RCompleted = ? WHERE id = ?", {"2026-03-16", series});
    // The grid of March begins in February, and the days shown from there are marked like those of
    // the month itself.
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
    QTableView* grid = CalendarDayGrid(*p->daily->Calendar1);
    ASSERT_NE(grid, nullptr);
    int days = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QModelIndex index = grid->model()->index(row, column);
            const QDate day = CalendarDateAt(*p->daily->Calendar1, grid->visualRect(index).center());
            // The grid's model also has cells that are no days, such as the weekday names; they
            // give an invalid date and are left out of the count of six weeks of seven days.
            if (!day.isValid())
                continue;
            ++days;
            EXPECT_EQ(grid->model()->data(index).toString(), QString::number(day.day()))
                << row << "," << column << " " << day.toString(Qt::ISODate).toStdString();
        }
    EXPECT_EQ(days, 42);
}

// A drag carries the activity's id as plain text. Enter and drop are sent straight to the
// viewport, because a real drag would run an event loop of its own. The day changes and the start
// time stays, the schedule loses the row, and the target day is marked without a further step.
TEST_P(PlannerTest, DroppingOnTheCalendarMovesTheDay)
{
    const int id = add({.start = at(9), .end = at(10)});
    Planner* p = open();
    const QDate target(2026, 3, 19);
    const QPoint at = cellOf(*p, target);
    QWidget* viewport = CalendarDayGrid(*p->daily->Calendar1)->viewport();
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
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(id), -1) << "gone from the day shown";
    EXPECT_TRUE(bold(*p, target));

    // Text that is no list of ids is refused at the enter event already, before a drop comes up.
    QMimeData foreign;
    foreign.setText("Lunch with Smith");
    QDragEnterEvent refused(at, Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A mixed drag, its ids joined by a comma: the single activity moves, the series keeps its day and
// gives one message, and the drop still counts as accepted. Index 2 of the three months is May, as
// the first is the month of today, March.
TEST_P(PlannerTest, DroppingOnAMonthOfTheMultiMonthTabMovesTheDay)
{
    const int id = add({.start = at(9), .end = at(10)});
    const int series = weekly(Today.addDays(1));
    Planner* p = open();
    ScriptedMessages messages;
    p->tbClick("3Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->monthly->MonthView2.size(), 3);
    QCalendarWidget* may = p->monthly->MonthView2[2];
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

// The toolbar has no target of its own: a command goes to the grid that had the focus last. Both
// grids hold an activity here, so a command that went to the wrong one would delete or edit the
// other row.
TEST_P(PlannerTest, ToolbarCommandsGoToTheGridLastFocused)
{
    const int timed = add({.start = at(9), .text = "meeting"});
    const int todo = add({.text = "call"});
    Planner* p = open();
    ASSERT_NE(button("New"), nullptr);
    EXPECT_FALSE(button("Edit")->isEnabled());

    // The untimed list first.
    p->daily->Tasks1->GetGrid()->setFocus();
    QApplication::processEvents();
    const QRect todoCell = p->daily->Tasks1->GetGrid()->visualRect(p->daily->Tasks1->model()->index(0, 0));
    QTest::mouseClick(p->daily->Tasks1->GetGrid()->viewport(), Qt::LeftButton, {}, todoCell.center());
    EXPECT_TRUE(button("Edit")->isEnabled());
    p->tbClick("Delete");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {todo}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {timed}).toInt(), 1);

    // Then the schedule.
    const int row = p->daily->Schedule1->model()->rowOfId(timed);
    const QRect cell = p->daily->Schedule1->GetGrid()->visualRect(p->daily->Schedule1->model()->index(row, 2));
    QTest::mouseClick(p->daily->Schedule1->GetGrid()->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    p->tbClick("Edit");
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.first().id, timed);
    EXPECT_TRUE(button("CycleOneDay")->isEnabled());
    EXPECT_FALSE(button("Goto")->isEnabled()) << "the meeting names no contact";

    // The cycle button's drop-down sends its item's tag.
    QAction* week = button("CycleOneDay")->menu()->actions().at(1);
    EXPECT_EQ(week->text(), "Cycle Forward One Week");
    // The entry of the drop-down passes its key and its tag along, and the tag tells how far to
    // cycle. One week moves the activity from 16 to 23 March, and so off the day shown.
    p->tbButtonMenuClick(1, week->data().toString(), week->property("tag").toString());
    EXPECT_EQ(dayOf(timed), Today.addDays(7));
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(timed), -1) << "gone from the day shown";
}

TEST_P(PlannerTest, AnUntimedItemDraggedOntoTheScheduleGetsItsTime)
{
    const int todo = add({.text = "call", .duration = 30});
    Planner* p = open();
    ASSERT_EQ(p->daily->Tasks1->model()->rowsLoaded(), 1);
    // The text a drag of row 0 would carry is dropped below without a mouse event: dragText and
    // dropActivities are the two ends of one format. The drop gives the start, and the duration of
    // 30 minutes gives the end, 13:30.
    const QString text = p->daily->Tasks1->dragText(0);
    EXPECT_EQ(text, QString::number(todo));

    // The row of 13:00 is looked up by its time, since its number depends on when the working day
    // starts.
    int slot = -1;
    for (int row = 0; row < p->daily->Schedule1->model()->rowCount(); ++row)
        if (p->daily->Schedule1->model()->scheduleRow(row).time == QTime(13, 0))
            slot = row;
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(p->daily->Schedule1->dropActivities(text, slot));
    EXPECT_EQ(timeOf(todo, "StartT"), QTime(13, 0));
    EXPECT_EQ(timeOf(todo, "EndT"), QTime(13, 30));
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(todo), 0) << "now on the schedule";
    EXPECT_EQ(p->daily->Tasks1->model()->rowsLoaded(), 0) << "and off the untimed list";
}

// The weekly tab takes its start from the day of the daily tab when it is shown, so each case goes
// back to the daily tab first. Wednesday the 18th opens the week of the 16th, but Saturday the
// 21st opens the 21st to the 25th, where the activity of the 18th is in no column.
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
        ASSERT_EQ(p->weekly->WeeklyDay.size(), 5) << c.name;
        EXPECT_EQ(p->weekStart(), c.first) << c.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(p->weekly->WeeklyDay[i]->Day(), c.first.addDays(i)) << c.name << " column " << i;
            // Only the header of today is bold; in the weeks opened from Saturday or Sunday no
            // header is.
            EXPECT_EQ(p->weekly->lblWeekday[i]->font().bold(), c.first.addDays(i) == Today) << c.name << " header " << i;
            EXPECT_TRUE(p->weekly->lblWeekday[i]->text().endsWith(QLocale().toString(c.first.addDays(i), QLocale::ShortFormat)))
                << c.name << " " << p->weekly->lblWeekday[i]->text().toStdString();
            const bool there = p->weekly->WeeklyDay[i]->model()->rowOfId(wednesdays) >= 0;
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
    ASSERT_EQ(p->monthly->MonthView2.size(), 12);
    const auto points = [p] { return p->monthly->MonthView2[0]->font().pointSize(); };
    // True if every month lies wholly inside the tab, which catches a font whose calendars need
    // more room than the tab has.
    const auto fits = [p] {
        for (QCalendarWidget* c : p->monthly->MonthView2) {
            const QRect r = c->geometry();
            if (r.left() < 0 || r.top() < 0 || r.right() > p->monthly->width() || r.bottom() > p->monthly->height())
                return false;
        }
        return true;
    };
    const int middle = points();
    EXPECT_GE(middle, 3);
    EXPECT_LE(middle, 60);
    // The months are fitted again once the events of a resize are handled, so processEvents comes
    // before each reading. The font is bounded by 3 and 60 points, and the step down to 500 by 300
    // is there to press on the lower bound with twelve months in view.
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
    EXPECT_EQ(p->monthly->MonthView2.size(), 1);
}

TEST_P(PlannerTest, AWeeklyHeaderOpensItsDayOnTheDailyTab)
{
    Planner* p = open();
    p->showTab(PlannerTab::Weekly);
    ASSERT_EQ(p->weekly->lblWeekday.size(), 5);
    // Header 2 belongs to the third column, Wednesday 18 March, and the click changes both the tab
    // and the daily day.
    QTest::mouseClick(p->weekly->lblWeekday[2], Qt::LeftButton);
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily);
    EXPECT_EQ(p->day(), Today.addDays(2));
    EXPECT_EQ(p->daily->Schedule1->Day(), Today.addDays(2));
    EXPECT_TRUE(p->caption().startsWith("Planner - Schedule for ")) << p->caption().toStdString();

    p->showTab(PlannerTab::Weekly);
    // Steps on the weekly tab do not align to Monday: from the 16th a week forward is the 23rd and
    // a day back the 22nd, a Sunday, and the columns start there.
    QTest::mouseClick(p->weekly->cmdForwardWeek, Qt::LeftButton);
    QTest::mouseClick(p->weekly->cmdBackDay, Qt::LeftButton);
    EXPECT_EQ(p->weekStart(), Today.addDays(6));
    EXPECT_EQ(p->weekly->WeeklyDay[0]->Day(), Today.addDays(6));
}

TEST_P(PlannerTest, DateStepsFollowTheCurrentTab)
{
    Planner* p = open();
    // The date keys step what the current tab shows, so the starting date is set through setDay or
    // setWeekStart and read back from the same side. A month step keeps the day where it can, so
    // 31 March back gives 28 February. On the weekly tab the result is not moved to a Monday: 18
    // March forward gives Saturday 18 April.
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
            EXPECT_EQ(p->weekly->WeeklyDay[0]->Day(), c.to) << c.name;
        }
    }

    // The multi-month tab steps its own day by calendar months.
    p->showTab(PlannerTab::MultiMonth);
    p->tbClick("Today");
    EXPECT_EQ(p->monthly->MonthView2[0]->monthShown(), 3);
    p->tbClick("NextMonth");
    EXPECT_EQ(p->monthly->MonthView2[0]->monthShown(), 4);
    EXPECT_EQ(p->caption(), "Planner - Month of 4/2026");
    // Four months back from April 2026 reach December 2025, so the year has to step as well.
    for (int i = 0; i < 4; ++i)
        p->tbClick("PreviousMonth");
    EXPECT_EQ(p->monthly->MonthView2[0]->monthShown(), 12);
    EXPECT_EQ(p->monthly->MonthView2[0]->yearShown(), 2025);
}

// Twelve months from March 2026 put May at index 2, June at 3, December at 9 and February 2027 at
// 11. A finished activity leaves its day plain, as on the daily tab's calendar.
TEST_P(PlannerTest, TheMultiMonthTabBoldsBusyDaysAndOpensADay)
{
    add({.day = QDate(2026, 5, 7), .start = at(9), .text = "in May"});
    add({.day = QDate(2026, 12, 1), .text = "in December"});
    add({.day = QDate(2026, 6, 3), .start = at(9), .status = 100});
    Planner* p = open();
    p->tbClick("12Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->monthly->MonthView2.size(), 12);
    EXPECT_EQ(p->monthly->MonthView2[0]->monthShown(), 3);
    EXPECT_EQ(p->monthly->MonthView2[11]->monthShown(), 2);
    EXPECT_EQ(p->monthly->MonthView2[11]->yearShown(), 2027);
    const auto boldIn = [](QCalendarWidget* c, const QDate& d) {
        return c->dateTextFormat(d).fontWeight() == QFont::Bold;
    };
    EXPECT_TRUE(boldIn(p->monthly->MonthView2[2], QDate(2026, 5, 7)));
    EXPECT_TRUE(boldIn(p->monthly->MonthView2[9], QDate(2026, 12, 1)));
    EXPECT_FALSE(boldIn(p->monthly->MonthView2[3], QDate(2026, 6, 3))) << "finished";
    EXPECT_FALSE(boldIn(p->monthly->MonthView2[2], QDate(2026, 5, 8)));
    EXPECT_EQ(p->caption(), "Planner - Month of 3/2026");

    p->tbClick("3Month");
    EXPECT_EQ(p->monthly->MonthView2.size(), 3);

    // A double click on a day opens it on the daily tab.
    QCalendarWidget* may = p->monthly->MonthView2[2];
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

// Four rows are stored, but Bob's does not count for Ann, which leaves three. Through Today gives
// one, through Tomorrow two and All three, and of these three two have priority 1.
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
        p->todo->cmbPriority->setCurrentIndex(c.priority);
        p->todo->cmbPeriod->setCurrentIndex(c.period);
        EXPECT_EQ(p->caption(), QString::fromLatin1(c.caption)) << c.name;
        // Position 0 of the priority box is All and reaches the list as -1; the other positions
        // are the stored priorities themselves.
        EXPECT_EQ(p->todo->TasksToDo->settings().priorityFilter, c.priority == 0 ? -1 : c.priority) << c.name;
    }
}

// The filter shows the type whose name was chosen: "Phone" listed the mail.
TEST_P(PlannerTest, TheToDoTypeFilterShowsTheTypeChosen)
{
    const int mail = add({.day = Today, .text = "letter"});
    add({.day = Today, .text = "call"});
    // The type is written straight into the row; the other activity keeps the type it was added
    // with, which the filter lists under Phone.
    db().Execute("UPDATE reminder SET Type = 2 WHERE id = ?", {mail});
    Planner* p = open();
    p->showTab(PlannerTab::ToDo);
    const struct {
        const char* type;
        QStringList shown;
    } cases[] = {{"Phone", {"call"}}, {"Mail", {"letter"}}, {"Other", {}}};
    for (const auto& c : cases) {
        QComboBox* types = p->todo->cmbType;
        types->setCurrentIndex(types->findText(QString::fromLatin1(c.type)));
        QStringList shown = descriptions(*p->todo->TasksToDo);
        // Rows without a description drop out, so only activities are compared.
        shown.removeAll(QString());
        EXPECT_EQ(shown, c.shown) << c.type << ": " << shown.join("|").toStdString();
    }
}

// Left open over midnight, the planner shows the new day untouched: its
// timer to the next midnight reads the clock, and what showed today follows
// while a week or month the user went to stays. A clock that jumped (the
// machine woke after days) is read again when the view is activated.
TEST_P(PlannerTest, AnOpenPlannerFollowsTheDayWhenItTurns)
{
    add({.day = Today, .text = "today's call"});
    add({.day = Today.addDays(1), .text = "tomorrow's call"});
    add({.day = Today.addDays(3), .text = "Thursday's call"});
    const int meeting = add({.day = Today.addDays(1), .start = at(9), .text = "tomorrow's meeting"});
    // This is 200 milliseconds before midnight, so the planner's timer has only that long to run.
    // The clock is a variable read by reference and turns only when the test sets it.
    QDateTime now(Today, QTime(23, 59, 59, 800));
    m_now = [&now] { return now; };
    Planner* p = open();
    p->showTab(PlannerTab::MultiMonth);
    // A step away from the current month, and from the current week below, makes both the user's
    // own choice; they must not follow the new day, unlike the daily tab left on today.
    p->tbClick("NextMonth");
    const QDate monthShown = p->monthly->monthDay();
    p->showTab(PlannerTab::Weekly);
    p->tbClick("NextMonth");
    const QDate weekShown = p->weekStart();
    p->showTab(PlannerTab::ToDo);
    ASSERT_EQ(p->todo->cmbPeriod->currentText(), "Today");
    ASSERT_EQ(descriptions(*p->todo->TasksToDo).filter("call").size(), 1);
    ASSERT_EQ(p->day(), Today);

    now = QDateTime(Today.addDays(1), QTime(0, 0, 0, 50));
    // The list changes without a click or an activation, so the test can only wait for it, for up
    // to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return descriptions(*p->todo->TasksToDo).join("|").contains("tomorrow's call"); }, 5000))
        << descriptions(*p->todo->TasksToDo).join("|").toStdString();
    EXPECT_TRUE(descriptions(*p->todo->TasksToDo).join("|").contains("today's call")) << "now past due";
    EXPECT_FALSE(descriptions(*p->todo->TasksToDo).join("|").contains("Thursday's call"));
    EXPECT_TRUE(p->caption().startsWith("Planner - To Do List through Today, ")) << p->caption().toStdString();
    EXPECT_EQ(p->day(), Today.addDays(1)) << "the daily tab showed today";
    EXPECT_EQ(p->weekStart(), weekShown) << "a week the user went to stays";
    EXPECT_EQ(p->monthly->monthDay(), monthShown) << "so do the months";
    p->showTab(PlannerTab::Daily);
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(meeting), 0);
    EXPECT_EQ(p->caption(), "Planner - Schedule for " + QLocale().toString(Today.addDays(1), QLocale::ShortFormat));

    // Two days asleep: the timer counted no time meanwhile; the activation reads the clock.
    p->showTab(PlannerTab::ToDo);
    // The clock is moved while the view is inactive. The daily tab showed the planner's own today,
    // the 17th, and goes on with it to the 19th, which brings Thursday's call under the period
    // through Today.
    p->tbDeActivate();
    now = QDateTime(Today.addDays(3), QTime(8, 30));
    p->tbActivate();
    EXPECT_TRUE(descriptions(*p->todo->TasksToDo).join("|").contains("Thursday's call"))
        << descriptions(*p->todo->TasksToDo).join("|").toStdString();
    EXPECT_EQ(p->day(), Today.addDays(3));
}

TEST_P(PlannerTest, AFailedBusyDayReadLeavesNoDayBold)
{
    add({.day = Today, .start = at(9)});
    Planner* p = open();
    ASSERT_TRUE(bold(*p, Today));
    ScriptedMessages messages;
    // With the table renamed the read fails, and stepping a month forward and back makes the
    // calendar read again. The name is put back before the checks, so a check that fails does not
    // leave the table away for the steps that follow.
    db().Execute("ALTER TABLE reminder RENAME TO reminder_away");
    p->tbClick("NextMonth");
    p->tbClick("PreviousMonth");
    db().Execute("ALTER TABLE reminder_away RENAME TO reminder");
    EXPECT_FALSE(bold(*p, Today)) << "no partial set of busy days";
    EXPECT_FALSE(messages.texts().isEmpty());
    // With the table back, one Today has to restore the marks without a message; a failed read
    // must not stick.
    messages.clear();
    p->tbClick("Today");
    EXPECT_TRUE(bold(*p, Today));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
}

TEST_P(PlannerTest, ViewSettingsAreStoredPerUser)
{
    OptionsStore options(db());
    // The planner takes its view from these options, loaded for user 1, and StopUnload writes it
    // back. Tab, months, period and multi-line survive the reopening, while the day does not: it
    // was set nine days on, and the second planner opens at the week of today.
    options.LoadOptions(1);
    const auto openWith = [&] { return open(&options); };
    Planner* p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily) << "the defaults";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Six);
    EXPECT_TRUE(p->todo->chkMultiLine->isChecked());
    EXPECT_EQ(p->todo->cmbPeriod->currentIndex(), 0);

    p->setDay(Today.addDays(9));
    p->showTab(PlannerTab::Weekly);
    p->tbClick("12Month");
    p->todo->cmbPeriod->setCurrentIndex(2);
    p->todo->chkMultiLine->setChecked(false);
    p->StopUnload();

    p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Weekly);
    EXPECT_EQ(p->weekStart(), Today) << "reopens at today's week";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Twelve);
    EXPECT_EQ(p->todo->cmbPeriod->currentIndex(), 2);
    EXPECT_FALSE(p->todo->chkMultiLine->isChecked());

    // Values no list holds are saved over the good ones: 9 is no tab and 7 no span, and each falls
    // back to its default when the next planner reads it.
    options.SaveOption(1, "Planner", "9");
    options.SaveOption(7, "Planner", "7");
    p = openWith();
    EXPECT_EQ(p->currentTab(), PlannerTab::Daily) << "outside its list";
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Six);
}


namespace {

// Works like the fixture's cellOf but for a calendar of the caller's choice, so it also serves the
// further months of a column or grid.
QPoint dayCell(QCalendarWidget& calendar, const QDate& day)
{
    QTableView* grid = CalendarDayGrid(calendar);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QPoint centre = grid->visualRect(grid->model()->index(row, column)).center();
            if (CalendarDateAt(calendar, centre) == day)
                return centre;
        }
    return {-1, -1};
}

QList<int> listedIds(const TaskListModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowsLoaded(); ++row)
        ids << model.taskRow(row).rec.id;
    return ids;
}

// The focus comes first, with its events handled, because the planner takes the grid last focused
// as the target of its commands; the click then selects the row. The second round of events lets
// the enabling of the commands follow before the test looks.
void clickRow(QTableView* grid, int row, int column = 0)
{
    grid->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
    QApplication::processEvents();
}

} // namespace

TEST_P(PlannerTest, AMonthKeepsItsPlaceWhenADayOfTheNextIsClicked)
{
    Planner* p = open();
    p->tbClick("3Month");
    p->showTab(PlannerTab::MultiMonth);
    ASSERT_EQ(p->monthly->MonthView2.size(), 3);
    QCalendarWidget* march = p->monthly->MonthView2[0];
    // The first days of April stand greyed at the foot of March.
    const QDate april(2026, 4, 2);
    // April's first days have cells in March's grid too. A QCalendarWidget turns to the next month
    // when such a day is clicked, which would leave two Aprils side by side, so the view has to
    // keep March and take over only the day.
    const QPoint cell = dayCell(*march, april);
    ASSERT_NE(cell, QPoint(-1, -1));
    QTest::mouseClick(CalendarDayGrid(*march)->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(march->monthShown(), 3) << "March stays under its title";
    EXPECT_EQ(march->yearShown(), 2026);
    EXPECT_EQ(p->monthly->MonthView2[1]->monthShown(), 4);
    EXPECT_EQ(p->monthly->picked(), april) << "the day clicked is the one New schedules on";

    // Stepping the months afterwards still starts the grid at the chosen month.
    p->monthly->showMonthDay(QDate(2026, 5, 10));
    EXPECT_EQ(march->monthShown(), 5);
    EXPECT_EQ(p->monthly->MonthView2[2]->monthShown(), 7);
}

TEST_P(PlannerTest, AWeeklyColumnShowsItsTimesWholeOnceLeft)
{
    const int id = add({.day = Today.addDays(1), .start = at(9), .text = "a meeting with a long description to read"});
    Planner* p = open();
    // Narrow columns, as in a small planner window.
    p->setGeometry(0, 0, 560, 650);
    p->showTab(PlannerTab::Weekly);
    ASSERT_EQ(p->weekly->WeeklyDay.size(), 5);
    QTableView* monday = p->weekly->WeeklyDay[1]->GetGrid();
    // Focused, the column has its scroll bars: the user scrolls it sideways to read on.
    const int row = p->weekly->WeeklyDay[1]->model()->rowOfId(id);
    ASSERT_GE(row, 0);
    // The focus from this click gives the column its scroll bars; ten clicks near the right end of
    // the sideways one then move the times out of view.
    clickRow(monday, row, int(ScheduleColumn::WhoWhat));
    QScrollBar* sideways = monday->horizontalScrollBar();
    ASSERT_TRUE(sideways->isVisible()) << "the column is narrower than its cells";
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(sideways, Qt::LeftButton, {}, QPoint(sideways->width() - 4, sideways->height() / 2));
    ASSERT_GT(sideways->value(), 0);

    // Moving the focus to another column takes the bars away, and with them the means to scroll
    // back, so the column has to return to its left edge by itself.
    p->weekly->WeeklyDay[2]->GetGrid()->setFocus();
    QApplication::processEvents();
    // Without the focus it has no scroll bars: the times stand at its left edge.
    EXPECT_FALSE(sideways->isVisible());
    EXPECT_EQ(monday->columnViewportPosition(int(ScheduleColumn::Time)), 0);
}

TEST_P(PlannerTest, TheDailyStylesArrangeTheTab)
{
    const int timed = add({.start = at(9), .text = "meeting"});
    const int todo = add({.text = "call"});
    Planner* p = open();
    // How many months the column holds depends on its height, so the window is made tall enough
    // for more than one.
    m_window->resize(1100, 1000);
    p->setGeometry(0, 0, 1100, 1000);
    QApplication::processEvents();
    // The single list hides the schedule and so has to list the timed items with the others, while
    // the two other styles leave them to the schedule. The menu ticks exactly one of its three
    // items, the one at the index of the style.
    const struct {
        const char* key;
        PlannerDailyStyle style;
        bool schedule;
        bool timedListed;
        bool severalMonths;
    } cases[] = {
        {"MultipleMonth", PlannerDailyStyle::MultipleMonth, true, false, true},
        {"SingleList", PlannerDailyStyle::SingleList, false, true, true},
        {"1MonthDaily", PlannerDailyStyle::OneMonth, true, false, false},
    };
    for (const auto& c : cases) {
        p->tbClick(c.key);
        QApplication::processEvents();
        EXPECT_EQ(p->dailyStyle(), c.style) << c.key;
        EXPECT_EQ(p->daily->Schedule1->isVisible(), c.schedule) << c.key;
        const QList<int> ids = listedIds(*p->daily->Tasks1->model());
        EXPECT_TRUE(ids.contains(todo)) << c.key;
        EXPECT_EQ(ids.contains(timed), c.timedListed) << c.key << ": timed items in the day's list";
        EXPECT_EQ(p->dailyCalendars().size() > 1, c.severalMonths) << c.key << " " << p->dailyCalendars().size();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_menus.mnSubMenuB1[i]->isChecked(), i == int(c.style)) << c.key << " item " << i;
    }

    // A day of a further month of the column opens that day, the months stay.
    p->tbClick("MultipleMonth");
    QApplication::processEvents();
    ASSERT_GT(p->dailyCalendars().size(), 1);
    QCalendarWidget* april = p->dailyCalendars()[1];
    EXPECT_EQ(april->monthShown(), 4);
    const QList<QLabel*> titles = p->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == QLocale().toString(QDate(2026, 4, 1), "MMMM yyyy");
    })) << "the month is named above it";
    const QDate target(2026, 4, 8);
    // Stored before the click, so the refill that follows the click finds it.
    const int inApril = add({.day = target, .start = at(11), .text = "april"});
    QTest::mouseClick(CalendarDayGrid(*april)->viewport(), Qt::LeftButton, {}, dayCell(*april, target));
    EXPECT_EQ(p->day(), target);
    EXPECT_EQ(p->daily->Calendar1->monthShown(), 3) << "the first month stays";
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(inApril), 0);
    EXPECT_TRUE(april->dateTextFormat(target).fontWeight() == QFont::Bold);
}

TEST_P(PlannerTest, TheColumnOfMonthsMarksOnlyTheDayShown)
{
    Planner* p = open();
    m_window->resize(1100, 1000);
    p->setGeometry(0, 0, 1100, 1000);
    p->tbClick("MultipleMonth");
    QApplication::processEvents();
    ASSERT_GT(p->dailyCalendars().size(), 1);
    QCalendarWidget* march = p->daily->Calendar1;
    QCalendarWidget* april = p->dailyCalendars()[1];
    const QDate inApril(2026, 4, 8);
    QTest::mouseClick(CalendarDayGrid(*april)->viewport(), Qt::LeftButton, {}, dayCell(*april, inApril));
    ASSERT_EQ(p->day(), inApril);

    // Back to a day of the first month: April no longer shows the 8th chosen.
    const QDate inMarch(2026, 3, 20);
    QTest::mouseClick(CalendarDayGrid(*march)->viewport(), Qt::LeftButton, {}, dayCell(*march, inMarch));
    EXPECT_EQ(p->day(), inMarch);
    EXPECT_EQ(p->daily->Schedule1->Day(), inMarch);
    // Each calendar has a selected date of its own. Choosing a day in March must therefore also
    // take the 8th away from April's calendar.
    EXPECT_NE(april->selectedDate(), inApril) << "two days marked as the one shown";
    EXPECT_EQ(april->monthShown(), 4) << "the months stay";
    EXPECT_EQ(march->monthShown(), 3);
}

TEST_P(PlannerTest, AnInactiveViewRefillsOnlyOnItsOwnSteps)
{
    const int tomorrows = add({.day = Today.addDays(1), .start = at(9)});
    Planner* p = open();
    p->tbDeActivate();
    QWidget* viewport = CalendarDayGrid(*p->daily->Calendar1)->viewport();
    // A pick in the calendar counts only while the view is active; setDay is the view's own step
    // and refills even when it is not.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, dayCell(*p->daily->Calendar1, Today.addDays(1)));
    EXPECT_EQ(p->daily->Schedule1->Day(), Today) << "a pick while inactive refills nothing";
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(tomorrows), -1);

    p->tbActivate();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, dayCell(*p->daily->Calendar1, Today.addDays(2)));
    EXPECT_EQ(p->daily->Schedule1->Day(), Today.addDays(2));

    p->tbDeActivate();
    p->setDay(Today.addDays(1));
    EXPECT_EQ(p->daily->Schedule1->Day(), Today.addDays(1)) << "the view's own step refills";
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(tomorrows), 0);
}

TEST_P(PlannerTest, ActivationRefillsWhatOthersChanged)
{
    Planner* p = open();
    EXPECT_EQ(p->daily->Schedule1->model()->firstActivityRow(), -1);
    p->tbDeActivate();
    // Added straight to the table, with no stamp: the activation goes by the change stamp and not
    // by the table, so the row stays unseen until SetDataChanged has moved the stamp.
    const int added = add({.start = at(9), .text = "from another window"});
    p->tbActivate();
    EXPECT_EQ(p->daily->Schedule1->model()->rowOfId(added), -1) << "the stamp did not move";
    p->tbDeActivate();
    m_stamps->SetDataChanged(ChangeKind::Schedule);
    p->tbActivate();
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(added), 0);
}

TEST_P(PlannerTest, TheMenusOfferTheViewsCommands)
{
    // Set before open(), which copies it into the services. Without it the Bill Time item is
    // hidden, and not only disabled, in the menu and on the toolbar alike.
    m_billTime = false;
    Planner* p = open();
    EXPECT_EQ(m_menus.mnActions1->title(), "Pla&nner");
    EXPECT_EQ(m_menus.mnActions2->title(), "&View");
    // A sample from the menus: position, caption and key have to agree, because the items are
    // found by index here while a click sends the key.
    const struct {
        const QList<QAction*>* items;
        int index;
        const char* caption;
        const char* key;
    } items[] = {
        {&m_menus.mnMenu, 0, "&New Commitment...", "New"},
        {&m_menus.mnMenu, 4, "Change to Histo&ry", "ChangetoCorrespondence"},
        {&m_menus.mnMenu, 13, "&Print...", "Print"},
        {&m_menus.mnSubMenu, 1, "Go &To Project", "GotoProject"},
        {&m_menus.mnSubMenu2, 5, "One &Year", "CycleOneYear"},
        {&m_menus.mnMenu2, 3, "&Previous Day", "PrevDay"},
        {&m_menus.mnSubMenuB1, 1, "&Multiple Month", "MultipleMonth"},
        {&m_menus.mnSubMenuB2, 3, "12 &Month", "12Month"},
    };
    for (const auto& c : items) {
        QAction* item = c.items->at(c.index);
        EXPECT_EQ(item->text(), c.caption) << c.key;
        EXPECT_EQ(item->data().toString(), c.key) << c.caption;
        EXPECT_TRUE(item->isVisible()) << c.caption;
    }
    EXPECT_FALSE(m_menus.mnMenu[5]->isVisible()) << "Bill Time without the right";
    EXPECT_FALSE(button("BillTime")->isVisible());
    EXPECT_FALSE(m_menus.mnMenu[14]->isVisible());
    EXPECT_TRUE(m_menus.mnSubMenuB2[2]->isChecked()) << "six months";

    // The View menu by the tab.
    const struct {
        PlannerTab tab;
        bool today, days, dailyView, monthlyView;
    } tabs[] = {{PlannerTab::Daily, true, true, true, false},
                {PlannerTab::Weekly, true, false, false, false},
                {PlannerTab::MultiMonth, true, false, false, true},
                {PlannerTab::ToDo, false, false, false, false}};
    // Each of the two view submenus is enabled only on its own tab, and the to-do tab, which shows
    // no calendar, has the date entries off as well. New and Print stay enabled throughout.
    for (const auto& c : tabs) {
        p->showTab(c.tab);
        EXPECT_EQ(m_menus.mnMenu2[0]->isEnabled(), c.today) << int(c.tab);
        EXPECT_EQ(m_menus.mnMenu2[5]->isEnabled(), c.today) << int(c.tab);
        EXPECT_EQ(m_menus.mnMenu2[2]->isEnabled(), c.days) << int(c.tab);
        EXPECT_EQ(m_menus.mnMenu2[9]->isEnabled(), c.dailyView) << int(c.tab);
        EXPECT_EQ(m_menus.mnMenu2[10]->isEnabled(), c.monthlyView) << int(c.tab);
        EXPECT_TRUE(button("New")->isEnabled() && button("Print")->isEnabled()) << int(c.tab);
    }

    // The pop-up of the months ticks the span and sets it.
    p->showTab(PlannerTab::MultiMonth);
    // The pop-up, the planner and the View menu share one span: choosing twelve in the pop-up has
    // to move the tick there and in the menu bar too.
    p->monthly->mnMonthly->actions().at(3)->trigger();
    EXPECT_EQ(p->monthSpan(), PlannerMonthSpan::Twelve);
    EXPECT_TRUE(p->monthly->mnMonthly->actions().at(3)->isChecked());
    EXPECT_FALSE(p->monthly->mnMonthly->actions().at(2)->isChecked());
    EXPECT_TRUE(m_menus.mnSubMenuB2[3]->isChecked());
}

TEST_P(PlannerTest, EnablingFollowsTheSelectedCommitment)
{
    const int plain = add({.start = at(9), .text = "no contact"});
    const int withContact = add({.start = at(11), .text = "Smith", .client = 7});
    // The planner is not activated yet, so the call to EnableEm stands as given, with contact 7.
    // The activation then goes by the selection, and as no row is chosen it turns Edit off again.
    Planner* p = open(nullptr, false);
    p->EnableEm(true, 7, 0, false);
    EXPECT_EQ(p->ltheperson, 7);
    EXPECT_TRUE(button("Goto")->isEnabled()) << "before the first activation nothing changes";
    EXPECT_TRUE(button("Edit")->isEnabled());
    p->tbActivate();
    EXPECT_FALSE(button("Edit")->isEnabled()) << "no row chosen";

    const struct {
        const char* name;
        int id;
        bool contact;
    } cases[] = {{"noContact", plain, false}, {"contact", withContact, true}};
    // The row without a contact comes first; at the second row the contact's commands have to come
    // on and ltheperson go from 0 to 7. Neither activity has a project or an attachment, so those
    // commands stay off even while the others are on.
    for (const auto& c : cases) {
        clickRow(p->daily->Schedule1->GetGrid(), p->daily->Schedule1->model()->rowOfId(c.id), 2);
        for (const char* key : {"Edit", "Delete", "Completed", "CycleOneDay", "BillTime"})
            EXPECT_TRUE(button(key)->isEnabled()) << c.name << " " << key;
        EXPECT_EQ(button("Goto")->isEnabled(), c.contact) << c.name;
        EXPECT_EQ(button("BusinessCard")->isEnabled(), c.contact) << c.name;
        EXPECT_EQ(m_menus.mnMenu[4]->isEnabled(), c.contact) << c.name << ": Change to History";
        EXPECT_EQ(m_menus.mnSubMenu[0]->isEnabled(), c.contact) << c.name;
        EXPECT_FALSE(button("GotoProject")->isEnabled()) << c.name << ": no project";
        EXPECT_FALSE(m_menus.mnMenu[11]->isEnabled()) << c.name << ": no attachment";
        EXPECT_EQ(p->ltheperson, c.contact ? 7 : 0) << c.name;
    }
    p->showTab(PlannerTab::MultiMonth);
    EXPECT_FALSE(button("Edit")->isEnabled()) << "the calendar has no selection";
    EXPECT_TRUE(button("New")->isEnabled());
}

// Completing in the day schedule the one occurrence a series has on a day
// (its last open activity) leaves the day plain in the month calendars, the
// multi-month tab's filled before included; it stayed bold.
TEST_P(PlannerTest, CompletingADaysLastOccurrenceInTheScheduleClearsItsBoldMark)
{
    const int series = weekly(Today, 9, "only once");
    // The series ends on the day it starts, which leaves a single occurrence. The boolean goes
    // through the dialect because the test runs on more than one engine.
    db().Execute("UPDATE reminder SET RHasEnd = ?, REndDate = ? WHERE id = ?",
                 {db().dialect().bindable(true), QDateTime(Today, QTime(0, 0)), series});
    Planner* p = open();
    // Showing the months once fills and marks their calendars. They are then out of sight while
    // the occurrence is completed, so their mark has to be cleared without the tab being in view.
    p->showTab(PlannerTab::MultiMonth);
    p->showTab(PlannerTab::Daily);
    ASSERT_TRUE(bold(*p, Today));
    const int row = p->daily->Schedule1->model()->rowOfId(series);
    ASSERT_GE(row, 0);
    clickRow(p->daily->Schedule1->GetGrid(), row, 2);
    // The planner asks how much of the series is meant; No completes the one day, which goes into
    // RCompleted as an ISO date.
    m_messages.answer(vbNo);  // only this occurrence
    p->tbClick("Completed");
    ASSERT_EQ(value(series, "RCompleted").toString(), Today.toString(Qt::ISODate)) << "the occurrence is done";
    EXPECT_FALSE(bold(*p, Today)) << "the daily tab's calendar";
    p->showTab(PlannerTab::MultiMonth);
    QCalendarWidget* month = nullptr;
    for (QCalendarWidget* c : p->monthly->MonthView2)
        if (c->monthShown() == Today.month() && c->yearShown() == Today.year())
            month = c;
    ASSERT_NE(month, nullptr);
    EXPECT_NE(month->dateTextFormat(Today).fontWeight(), QFont::Bold) << "the multi-month tab";
}

// Enter (or a double click) on a row opens its editor; the grid is greyed
// meanwhile. Greying it sent the keyboard to the grid beside it, and the
// toolbar's commands went there: where the main window was not given the
// keyboard back, Complete then completed the day list's selected item
// instead of the schedule's row the user had edited.
TEST_P(PlannerTest, TheCommandsStayWithTheGridWhoseRowIsEdited)
{
    const int meeting = add({.start = at(9), .text = "meeting", .client = 7});
    const int call = add({.text = "call"});
    Planner* p = open();
    QTableView* schedule = p->daily->Schedule1->GetGrid();
    QTableView* list = p->daily->Tasks1->GetGrid();
    struct C { const char* name; QTableView* grid; QTableView* beside; int other; };
    const C cases[] = {
        {"the schedule", schedule, list, call},
        {"the day's list", list, schedule, meeting},
    };
    const auto clickActivity = [&](QTableView* grid, int id) {
        if (grid == schedule)
            clickRow(grid, p->daily->Schedule1->model()->rowOfId(id), 2);
        else
            clickRow(grid, 0);
    };
    for (const C& c : cases) {
        // Each grid has an activity selected; the edited one is clicked last.
        clickActivity(c.beside, c.other);
        clickActivity(c.grid, c.other == call ? meeting : call);
        ASSERT_EQ(QApplication::focusWidget(), c.grid) << c.name;
        QWidget* focusedWhileEditing = nullptr;
        // Runs while the editor is open. It notes where the focus is and then takes the active
        // window away, so after the editor has closed the planner has to know its grid without
        // help from the focus.
        m_editor.steps.append([&](ReminderRec&) {
            focusedWhileEditing = QApplication::focusWidget();
            // The editor's window took the keyboard, and the main window is
            // not given it back.
            QApplication::setActiveWindow(nullptr);
            return false;
        });
        QTest::keyClick(c.grid, Qt::Key_Return);
        EXPECT_NE(focusedWhileEditing, c.beside) << c.name;
        p->tbClick("Completed");
        // Completed has to reach the grid of the edited row; a status above 0 on the other item
        // would show that the target had moved during the editing.
        EXPECT_EQ(value(c.other, "status").toInt(), 0) << c.name << ": the other grid's item stays open";
        QApplication::setActiveWindow(m_window.get());
        QApplication::processEvents();
        // Both activities are opened again and both grids refilled, so the second case starts as
        // the first did, with the roles of the grids swapped.
        db().Execute("UPDATE reminder SET status = 0");
        p->daily->Schedule1->ReFill(true);
        p->daily->Tasks1->ReFill(true);
    }
}

// The editor's list of shown records only grows here, so its size after a command tells whether an
// editor was opened at all, and its last entry tells for which record.
TEST_P(PlannerTest, CommandsReachTheGridOfTheTab)
{
    const int todo = add({.text = "call"});
    const int tuesdays = add({.day = Today.addDays(1), .start = at(9), .text = "tuesday"});
    Planner* p = open();

    // The daily tab: the to-do item after a click into the day's list.
    clickRow(p->daily->Tasks1->GetGrid(), 0);
    p->tbClick("Edit");
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.last().id, todo);

    // Weekly: column 0 before any had the focus, then the one focused last.
    p->showTab(PlannerTab::Weekly);
    ASSERT_EQ(p->weekly->WeeklyDay.size(), 5);
    p->tbClick("New");
    ASSERT_EQ(m_editor.shown.size(), 2);
    EXPECT_EQ(m_editor.shown.last().StartD, Today) << "column 0's day";
    clickRow(p->weekly->WeeklyDay[1]->GetGrid(), p->weekly->WeeklyDay[1]->model()->rowOfId(tuesdays), 2);
    p->tbClick("Edit");
    ASSERT_EQ(m_editor.shown.size(), 3);
    EXPECT_EQ(m_editor.shown.last().id, tuesdays);

    // Keys are compared case-sensitively.
    p->tbClick("edit");
    p->tbClick("new");
    EXPECT_EQ(m_editor.shown.size(), 3);

    // Multi-month: New is the logged-on user's on the picked day; the rest do nothing.
    p->setEmployee(3);
    p->showTab(PlannerTab::MultiMonth);
    p->tbClick("3Month");
    const QDate picked(2026, 4, 21);
    QCalendarWidget* april = p->monthly->MonthView2[1];
    QTest::mouseClick(CalendarDayGrid(*april)->viewport(), Qt::LeftButton, {}, dayCell(*april, picked));
    // Returning true saves the record, so the row can be counted in the table afterwards; with the
    // two activities added at the start that makes three.
    m_editor.steps.append([](ReminderRec& rec) {
        rec.theText = "made on the months";
        return true;
    });
    p->tbClick("New");
    ASSERT_EQ(m_editor.shown.size(), 4);
    EXPECT_EQ(m_editor.shown.last().StartD, picked);
    EXPECT_EQ(m_editor.shown.last().userid, 1) << "the logged-on user, not Bob";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE userid = 1 AND theText = 'made on the months'").toInt(), 1);
    for (const char* key : {"Edit", "Delete", "Completed", "CycleOneDay", "Goto", "GotoProject", "BillTime"})
        p->tbClick(key);
    EXPECT_EQ(m_editor.shown.size(), 4);
    EXPECT_EQ(dayOf(tuesdays), Today.addDays(1));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder").toInt(), 3);
}

// The order of the fourteen items is the contract with the reports, which take them as a list.
// Items 7 and 8, counted from 0, are the first and last day: 4 March alone for the daily tab, its
// Monday to Friday for the weekly one, whole calendar rows for the months, and today to seven days
// on for the to-do list with its period of one week.
TEST_P(PlannerTest, PrintHandsTheReportsTheTabsFourteenItems)
{
    add({.start = at(9)});
    Planner* p = open();
    // The to-do filters are set away from their first entries beforehand. They reach the items of
    // the to-do tab only; the other tabs carry 0 or -1 in those places.
    p->todo->cmbPeriod->setCurrentIndex(2);
    p->todo->cmbPriority->setCurrentIndex(1);
    p->todo->cmbWhich->setCurrentIndex(1);
    p->todo->cmbTagged->setCurrentIndex(4);
    p->tbClick("12Month");
    p->setDay(QDate(2026, 3, 4));
    const struct {
        const char* name;
        PlannerTab tab;
        int group;
        QStringList items;
    } cases[] = {
        {"daily", PlannerTab::Daily, 9,
         {"0", "False", "False", "0", "-1", "-1", "-1", "2026-03-04", "2026-03-04", "0", "1", "0", "0", "-1"}},
        {"weekly", PlannerTab::Weekly, 9,
         {"0", "False", "False", "0", "-1", "0", "-1", "2026-03-02", "2026-03-06", "0", "1", "0", "0", "-1"}},
        {"multiMonth", PlannerTab::MultiMonth, 9,
         {"0", "False", "False", "0", "-1", "0", "-1", "2026-02-23", "2027-03-07", "0", "1", "0", "0", "-1"}},
        {"toDo", PlannerTab::ToDo, 8,
         {"0", "True", "True", "1", "-1", "0", "1", "2026-03-16", "2026-03-23", "0", "1", "0", "0", "4"}},
    };
    for (const auto& c : cases) {
        p->showTab(c.tab);
        m_prints.clear();
        m_messages.answer(vbYes);
        p->tbClick("Print");
        ASSERT_EQ(m_prints.size(), 1u) << c.name;
        EXPECT_EQ(m_prints[0].group, c.group) << c.name;
        EXPECT_EQ(m_prints[0].names, c.items) << c.name << ": " << m_prints[0].names.join("|").toStdString();
        EXPECT_EQ(m_prints[0].ids, QList<int>(14, 0)) << c.name;
        QStringList names;
        QList<int> ids;
        // The selection of reports asks the planner for its items through GetReportIDs, so both
        // ways are held to the same list; the result is the number of items.
        EXPECT_EQ(p->GetReportIDs(names, ids), 14) << c.name;
        EXPECT_EQ(names, c.items) << c.name;
    }
    EXPECT_TRUE(m_selections.empty()) << "the default reports ran";
}

// The months' window at December 9999 ends in January 10000, a day no date
// field holds: the print's last day went to the reports empty.
TEST_P(PlannerTest, PrintOfTheLastMonthsEndsOnTheLastDayADateHolds)
{
    Planner* p = open();
    p->setDay(QDate(9999, 12, 15));
    p->showTab(PlannerTab::MultiMonth);
    m_prints.clear();
    m_messages.answer(vbYes);
    p->tbClick("Print");
    ASSERT_EQ(m_prints.size(), 1u);
    ASSERT_EQ(m_prints[0].names.size(), 14);
    EXPECT_EQ(m_prints[0].names[8], "9999-12-31");
    // The dates are compared as text, which works for ISO dates of equal length. The first day
    // lies before December because several months are shown. An empty text would sort lower as
    // well, so it is ruled out next.
    EXPECT_LT(m_prints[0].names[7], "9999-12-01");
    EXPECT_FALSE(m_prints[0].names[7].isEmpty());
}

TEST_P(PlannerTest, PrintAsksBeforeTheMonthsAndOffersTheSelectionWithoutDefaults)
{
    Planner* p = open();
    p->showTab(PlannerTab::MultiMonth);
    m_messages.clear();
    // The one question asked is answered No, and neither a print nor a selection may follow.
    m_messages.answer(vbNo);
    p->tbClick("Print");
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts()[0], "Printing a monthly schedule will print a schedule for each day of the selected "
                                     "months.  This can take a long time, do you wish to continue?");
    EXPECT_TRUE(m_prints.empty()) << "No ends the print";
    EXPECT_TRUE(m_selections.empty());

    p->showTab(PlannerTab::ToDo);
    // With no default report the planner passes itself to the selection, together with group 8 of
    // the to-do list. The count of messages stays at one, the question asked for the months
    // before.
    m_defaultReports = 0;
    p->tbClick("Print");
    ASSERT_EQ(m_selections.size(), 1u);
    EXPECT_EQ(m_selections[0].first, 8);
    EXPECT_EQ(m_selections[0].second, p) << "the selection asks the planner for its items";
    EXPECT_EQ(m_messages.texts().size(), 1) << "no question off the months";
}

TEST_P(PlannerTest, PrintItemsReadBackInADayFirstLocale)
{
    const QLocale previous;
    // In text that follows the locale, 4 March could be read back as 3 April, so a day-first
    // locale is set during the print. It is put back before the first check, as an ASSERT that
    // fails would leave it set for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Planner* p = open();
    p->setDay(QDate(2026, 3, 4));
    p->tbClick("Print");
    QLocale::setDefault(previous);
    ASSERT_EQ(m_prints.size(), 1u);
    const reports::ScheduleReportParams back = reports::ScheduleReportParams::fromItems(m_prints[0].names);
    EXPECT_EQ(back.first, QDate(2026, 3, 4)) << m_prints[0].names.value(7).toStdString();
    EXPECT_EQ(back.last, QDate(2026, 3, 4));
    EXPECT_EQ(back.userId, 1);
    EXPECT_EQ(back.dayView, -1);
}

TEST_P(PlannerTest, TheProgressButtonAndThePropertiesOfACommitment)
{
    const int timed = add({.start = at(9), .text = "meeting"});
    add({.text = "call", .status = 50, .duration = 60});
    shell::SessionRecordAccess access(m_session);
    shell::setRecordAccess(&access);
    // Used as a scope guard: the deleter ignores the pointer and takes the record access out
    // again. It is declared after access and so runs while that object still exists.
    const std::unique_ptr<void, void (*)(void*)> restore(&access, [](void*) { shell::setRecordAccess(nullptr); });
    Planner* p = open();
    p->showTab(PlannerTab::ToDo);
    p->todo->cmbPeriod->setCurrentIndex(5);
    QString total;
    // The properties open as a modal form that blocks the click, so the reading is arranged
    // beforehand and has to close the form itself.
    whenModal<shell::frmProperties>([&](shell::frmProperties* form) {
        total = form->lblCommitments[0]->text();
        form->close();
    });
    QTest::mouseClick(p->todo->cmdProgress, Qt::LeftButton);
    EXPECT_EQ(total, "2");

    p->showTab(PlannerTab::Daily);
    clickRow(p->daily->Schedule1->GetGrid(), p->daily->Schedule1->model()->rowOfId(timed), 2);
    QString kind;
    whenModal<shell::frmProperties>([&](shell::frmProperties* form) {
        kind = form->lblProp[5]->text();
        form->close();
    });
    p->daily->Schedule1->ShowProperties();
    EXPECT_EQ(kind, "Commitment");
    // The item menu's Properties of the to-do list runs the same command.
    p->showTab(PlannerTab::ToDo);
    clickRow(p->todo->TasksToDo->GetGrid(), 0);
    // Emptied so that the text of the first form cannot pass for that of the second.
    kind.clear();
    whenModal<shell::frmProperties>([&](shell::frmProperties* form) {
        kind = form->lblProp[5]->text();
        form->close();
    });
    p->todo->TasksToDo->ShowProperties();
    EXPECT_EQ(kind, "Commitment");
}

TEST_P(PlannerTest, TheDaysListFollowsThePastDueOptions)
{
    const int overdue = add({.day = Today.addDays(-3), .text = "overdue call"});
    const int done = add({.text = "done today", .status = 100});
    OptionsStore options(db());
    options.LoadOptions(1);
    const struct {
        const char* name;
        const char* pastDue;
        bool listed;
        const char* printed;
    } cases[] = {{"shown", "1", true, "True"}, {"hidden", "0", false, "False"}};
    for (const auto& c : cases) {
        // Saved before open(), so the planner already finds it at its first fill. The same option
        // decides whether the three-day-old item is listed and what item 1 of the print says, so
        // paper and screen agree.
        options.SaveOption(2, "Options", c.pastDue);
        Planner* p = open(&options);
        const QList<int> ids = listedIds(*p->daily->Tasks1->model());
        EXPECT_EQ(ids.contains(overdue), c.listed) << c.name;
        EXPECT_TRUE(ids.contains(done)) << c.name << ": the day's finished items stay in view";
        m_prints.clear();
        p->tbClick("Print");
        ASSERT_EQ(m_prints.size(), 1u) << c.name;
        EXPECT_EQ(m_prints[0].names.value(1), c.printed) << c.name;
    }
}

// The options dialog stamps a schedule change and has the active view
// reload: an open planner kept the working day and the to-do list's
// completed items as they were when it opened.
TEST_P(PlannerTest, AnOpenPlannerTakesTheScheduleOptionsChangedMeanwhile)
{
    const int done = add({.text = "filed the report", .status = 100});
    OptionsStore options(db());
    options.LoadOptions(1);
    // Gives the first valid time in the schedule, which is the start of the working day; rows
    // without a time are passed over.
    const auto firstSlot = [](const Planner& p) {
        const ScheduleModel& model = *p.daily->Schedule1->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.scheduleRow(row).time.isValid())
                return model.scheduleRow(row).time;
        return QTime();
    };
    Planner* p = open(&options);
    EXPECT_EQ(firstSlot(*p), QTime(8, 0));
    p->showTab(PlannerTab::ToDo);
    EXPECT_FALSE(listedIds(*p->todo->TasksToDo->model()).contains(done));
    p->showTab(PlannerTab::Daily);

    p->tbDeActivate();
    // The options are saved and the change is stamped while the view is inactive. The stamp is
    // what makes the activation refill; the first slot then moves from 8:00 to 7:00, and the
    // finished item appears in the to-do list.
    options.SaveOptions("Options", {{11, "7:00 AM"}, {3, 0}});
    m_stamps->SetDataChanged(ChangeKind::Schedule);
    p->tbActivate();
    EXPECT_EQ(firstSlot(*p), QTime(7, 0));
    p->showTab(PlannerTab::ToDo);
    EXPECT_TRUE(listedIds(*p->todo->TasksToDo->model()).contains(done));
}

TEST_P(PlannerTest, WithoutThePlannerRightTheCommandsWriteNothing)
{
    const int bobs = add({.start = at(10), .text = "Bob's", .userid = 3});
    // The string has one digit for each right, and all are granted but the planner's, whose
    // position rightIndex gives.
    QString levels(245, u'1');
    levels[rightIndex(Right::PlannerAndScheduling)] = u'0';
    m_session.rights.setLevelRights(levels);
    ASSERT_FALSE(m_session.Rights(Right::PlannerAndScheduling));
    Planner* p = open();
    p->setEmployee(3);
    const int row = p->daily->Schedule1->model()->rowOfId(bobs);
    // Without the right Bob's day may not be shown at all; if it is, the row is selected, so that
    // the commands have something to act on.
    if (row >= 0)
        clickRow(p->daily->Schedule1->GetGrid(), row, 2);
    // Yes is queued for a question that may come: the table has to stay as it is because of the
    // right, and not for want of a confirmation.
    m_messages.answer(vbYes);
    for (const char* key : {"Edit", "Delete", "Completed", "CycleOneDay", "New"})
        p->tbClick(key);
    p->showTab(PlannerTab::MultiMonth);
    p->tbClick("New");
    EXPECT_TRUE(m_editor.shown.isEmpty());
    EXPECT_EQ(dayOf(bobs), Today);
    EXPECT_EQ(value(bobs, "status").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder").toInt(), 1);
}

// The last day a date field stores holds activities like any other: on
// SQLite the day after it, bound as the end of the day's read, sorted before
// it as text, and the day showed none of its activities and was never bold.
TEST_P(PlannerTest, TheLastDayADateFieldStoresShowsItsActivities)
{
    const QDate last(9999, 12, 31);
    // One timed and one untimed activity, so that the schedule and the list beside it are both
    // checked on the last day.
    const int meeting = add({.day = last, .start = at(9), .end = at(10), .text = "last meeting"});
    const int todo = add({.day = last, .text = "last to-do"});
    Planner* p = open();
    p->setDay(last);
    EXPECT_GE(p->daily->Schedule1->model()->rowOfId(meeting), 0);
    EXPECT_TRUE(descriptions(*p->daily->Tasks1).contains("last to-do")) << descriptions(*p->daily->Tasks1).join("|").toStdString();
    EXPECT_TRUE(bold(*p, last));
    EXPECT_NE(todo, 0);
}

TEST_P(PlannerTest, TheStepsStopAtTheLastDayADateFieldStores)
{
    const int id = add({.start = at(9), .end = at(10)});
    Planner* p = open();
    m_window->resize(1100, 1000);
    p->setGeometry(0, 0, 1100, 1000);
    const QDate last(9999, 12, 31);

    // The daily tab: a day, a month or a click on the calendar's arrow stays in December 9999.
    p->setDay(last.addDays(-1));
    // From the 30th the first NextDay reaches the 31st; the second one and the month step have
    // nowhere to go and must leave the day there.
    for (const char* key : {"NextDay", "NextDay", "NextMonth"}) {
        p->tbClick(key);
        EXPECT_EQ(p->day(), last) << key;
    }
    QCalendarWidget* calendar = p->daily->Calendar1;
    // Qt gives the calendar's own arrow this object name. A click on it does not go through the
    // planner's commands, so the limit has to hold inside the calendar too.
    auto* forward = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    ASSERT_NE(forward, nullptr);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(calendar->yearShown(), 9999);
    EXPECT_EQ(calendar->monthShown(), 12);

    // A day of January 10000, greyed at the calendar's foot, takes no drop.
    const QPoint past = cellOf(*p, QDate(10000, 1, 1));
    ASSERT_NE(past, QPoint(-1, -1));
    QWidget* viewport = CalendarDayGrid(*calendar)->viewport();
    QMimeData data;
    data.setText(QString::number(id));
    // The drop is sent although the enter was refused, which shows that the drop checks the day on
    // its own.
    QDragEnterEvent enter(past, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(past), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dayOf(id), Today);

    // The column of months ends with December 9999.
    p->tbClick("MultipleMonth");
    QApplication::processEvents();
    ASSERT_GT(p->dailyCalendars().size(), 2);
    // With November in the first calendar the column below has room for more, yet only December
    // 9999 may follow; the other calendars are hidden.
    p->setDay(QDate(9999, 11, 10));
    QApplication::processEvents();
    QStringList shown;
    for (QLabel* title : p->findChildren<QLabel*>())
        if (title->isVisible() && title->text().contains(QLatin1String("999")))
            shown << title->text();
    EXPECT_EQ(shown, QStringList{QLocale().toString(QDate(9999, 12, 1), "MMMM yyyy")});
    for (QCalendarWidget* month : p->dailyCalendars().mid(1)) {
        if (month->isVisible()) {
            EXPECT_EQ(month->yearShown(), 9999);
            EXPECT_EQ(month->monthShown(), 12);
        }
    }

    // The weekly tab: its five days end on 31 December 9999.
    p->showTab(PlannerTab::Weekly);
    p->setWeekStart(QDate(9999, 12, 20));
    // 20 December 9999 is a Monday. A week forward gives the 27th, whose fifth column is the 31st;
    // the two steps after it would go past the end, so every click leaves the start at the 27th.
    for (QPushButton* step : {p->weekly->cmdForwardWeek, p->weekly->cmdForwardDay, p->weekly->cmdForwardWeek}) {
        QTest::mouseClick(step, Qt::LeftButton);
        EXPECT_EQ(p->weekStart(), last.addDays(-4)) << step->text().toStdString();
        EXPECT_EQ(p->weekly->WeeklyDay[4]->Day(), last);
    }
    p->tbClick("NextMonth");
    EXPECT_EQ(p->weekStart(), last.addDays(-4));
    EXPECT_FALSE(p->weekly->lblWeekday[4]->text().contains(QLatin1String("10000")))
        << p->weekly->lblWeekday[4]->text().toStdString();

    // The months tab: its last month is December 9999.
    p->showTab(PlannerTab::MultiMonth);
    p->tbClick("12Month");
    // Twelve months from December 9998 end in November 9999. The first step brings December 9999
    // to the last place and January 9999 to the first; the second one has to change nothing.
    p->monthly->showMonthDay(QDate(9998, 12, 15));
    p->tbClick("NextMonth");
    p->tbClick("NextMonth");
    const QCalendarWidget* lastMonth = p->monthly->MonthView2.last();
    EXPECT_EQ(lastMonth->yearShown(), 9999);
    EXPECT_EQ(lastMonth->monthShown(), 12);
    EXPECT_EQ(p->monthly->MonthView2.first()->monthShown(), 1);
}

// Chosen with a click, the months tab opens at the day the daily tab shows,
// and the weekly tab chosen from there aligns on the months' day: they came
// back at today's month and week, as far from the day gone to as December
// 2026 from December 9999.
TEST_P(PlannerTest, TheMonthsTabChosenShowsTheDailyDayAndTheWeekFollowsIt)
{
    Planner* p = open();
    p->tbClick("1Month");
    const QDate last(9999, 12, 31);
    p->setDay(last);
    QTabBar* bar = p->tabPlanner->tabBar();
    // Goes through the tab bar itself, where the tabs stand in the order of PlannerTab, so the
    // enum value is the index of the tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(PlannerTab::MultiMonth)).center());
    ASSERT_EQ(p->currentTab(), PlannerTab::MultiMonth);
    EXPECT_EQ(p->monthly->MonthView2[0]->yearShown(), 9999);
    EXPECT_EQ(p->monthly->MonthView2[0]->monthShown(), 12);
    EXPECT_EQ(p->caption(), "Planner - Month of 12/9999");

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(PlannerTab::Weekly)).center());
    ASSERT_EQ(p->currentTab(), PlannerTab::Weekly);
    EXPECT_EQ(p->weekStart(), QDate(9999, 12, 27)) << "the Monday of the week of December 31";
    EXPECT_EQ(p->weekly->WeeklyDay[4]->Day(), last);

    // Six months end with December 9999, the grid starting in July: the
    // calendar's day is still December 31, and the week is still its week.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(PlannerTab::Daily)).center());
    p->tbClick("6Month");
    p->setDay(last.addDays(-1));
    p->setDay(last);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(PlannerTab::MultiMonth)).center());
    ASSERT_EQ(p->monthly->MonthView2.size(), 6);
    // Six months starting in December would run past 9999, so the grid is pushed back to July; the
    // caption and the selected day still go by December.
    EXPECT_EQ(p->monthly->MonthView2.first()->monthShown(), 7);
    EXPECT_EQ(p->monthly->MonthView2.last()->monthShown(), 12);
    EXPECT_EQ(p->monthly->MonthView2.last()->selectedDate(), last);
    EXPECT_EQ(p->caption(), "Planner - Month of 12/9999");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(PlannerTab::Weekly)).center());
    EXPECT_EQ(p->weekStart(), QDate(9999, 12, 27));
}

// Near the last months a date field stores the column of months is shorter,
// and the calendars still shown keep their size: the first one stretched to
// fill the column, its days as tall as two or three months.
TEST_P(PlannerTest, TheCalendarsKeepTheirSizeWhenTheColumnOfMonthsEndsAt9999)
{
    Planner* p = open();
    m_window->resize(1100, 1000);
    p->setGeometry(0, 0, 1100, 1000);
    p->tbClick("MultipleMonth");
    p->setDay(QDate(2026, 3, 10));
    QApplication::processEvents();
    // The calendars are measured with a full column first and the list is kept, so the same
    // widgets are compared later. Near the end some of them are hidden, and those are left out.
    const QList<QCalendarWidget*> calendars = p->dailyCalendars();
    ASSERT_GT(calendars.size(), 2);
    const QSize first = calendars.first()->size();
    const QSize further = calendars.at(1)->size();
    // November leaves one further month and December none, so the column is cut short by different
    // amounts.
    for (const QDate day : {QDate(9999, 11, 10), QDate(9999, 12, 10)}) {
        p->setDay(day);
        QApplication::processEvents();
        EXPECT_EQ(calendars.first()->size(), first) << day.toString(Qt::ISODate).toStdString();
        for (QCalendarWidget* month : calendars.mid(1)) {
            if (month->isVisible()) {
                EXPECT_EQ(month->size(), further) << day.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

// Instantiates the parameterised tests of the fixture. googletest pairs tests and instantiations
// when the program starts, so the TEST_P that follows takes part as well.
TAVRELL_BOTH_ENGINES(PlannerTest);

// Laid out in a window, as in multiple-window mode, the planner follows the
// window back to a smaller size after its months were fitted to a large one:
// the months' font must not pin the window at the large size.
TEST_P(PlannerTest, TheMonthsFittedLargeLetTheWindowShrinkAgain)
{
    Planner* p = open();
    // From here the layout sets the planner's size and passes its minimum size on to the window,
    // which setGeometry in open() does not; a minimum raised by a large font would hold the window
    // open.
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(p);
    p->tbClick("6Month");
    p->showTab(PlannerTab::MultiMonth);
    QApplication::processEvents();
    const int middle = p->monthly->MonthView2[0]->font().pointSize();
    m_window->resize(2400, 1600);
    QApplication::processEvents();
    ASSERT_GT(p->monthly->MonthView2[0]->font().pointSize(), middle);
    m_window->resize(1100, 650);
    QApplication::processEvents();
    // The window is checked first, as it is what a minimum grown too large would keep from
    // shrinking. The font and the place of each month then show that the months were fitted again.
    EXPECT_EQ(m_window->size(), QSize(1100, 650));
    EXPECT_LE(p->width(), 1100);
    EXPECT_LE(p->height(), 650);
    EXPECT_LE(p->monthly->MonthView2[0]->font().pointSize(), middle) << "the months fitted to the smaller tab again";
    for (QCalendarWidget* c : p->monthly->MonthView2)
        EXPECT_TRUE(p->monthly->rect().contains(c->geometry())) << c->objectName().toStdString();
}
