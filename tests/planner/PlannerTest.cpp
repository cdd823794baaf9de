#include "activities/ui/BusyDaysCalendar.h"
#include "activities/ui/ScheduleModel.h"
#include "activities/ui/TaskListModel.h"
#include "foundation/AppMsgBox.h"
#include "planner/ui/Planner.h"

#include "activities/ScheduleTestOffice.h"
#include "activities/ScriptedEditor.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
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

    Planner* open()
    {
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
        auto* planner = new Planner({schedule, tasks}, m_window.get());
        planner->setGeometry(0, 0, 1100, 650);
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->Schedule1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            planner->Tasks1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        planner->tbLoad(0, {}, {});
        m_toolbar = std::make_unique<QToolBar>();
        planner->GoTB(m_toolbar.get());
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

TAVRELL_BOTH_ENGINES(PlannerTest);
