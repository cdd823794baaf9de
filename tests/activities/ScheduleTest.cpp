/*
 * Drives the Schedule widget as a user would, with clicks, keys, drops and menus, and checks the
 * grid, the database and the signals it sends. The fixture's open builds the widget in a window of
 * its own with a fixed day, settings the test can change and a scripted editor in place of the
 * real one. Most tests first add rows, then open and fill the schedule, since later changes to the
 * table show only after another refill. A weekly column is different: it asks its host for rows
 * and shows the ones it is given. Signals are kept as simple counters and a last value, so a test
 * can tell a change that was announced from one that was merely drawn.
 */
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/Schedule.h"
#include "activities/ui/ScheduleModel.h"
#include "foundation/AppMsgBox.h"

#include "PullDrag.h"
#include "ScheduleTestOffice.h"
#include "ScriptedEditor.h"

#include <QFontMetrics>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

class ScheduleTest : public ScheduleDbTest {
protected:
    // The order matters: the tester watches a model that belongs to the schedule, so it goes
    // first, and the window takes the schedule with it while the database and stamps it refers to
    // still exist.
    void TearDown() override
    {
        m_tester.reset();
        m_window.reset();
        ScheduleDbTest::TearDown();
    }

    // Each call replaces the window and destroys the schedule of the call before, so a pointer
    // from an earlier call must not be used again. The counters and the scripted editor belong to
    // the fixture and carry on. With weekly set, the widget is a column of the week view that
    // leaves filling to its host.
    Schedule* open(bool weekly = false)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 700);
        ScheduleServices services{db(), m_session, *m_stamps};
        services.today = Today;
        // The settings are fetched through this callback, so a test can change m_settings and see
        // the effect at the next refill without opening a new schedule.
        services.readSettings = [this] { return m_settings; };
        // The schedule owns the editor it gets, so it is handed a thin wrapper; the script and the
        // list of shown records stay in m_editor and can be read after the wrapper is gone.
        services.makeEditor = [this](const ActivityContext&, QWidget*) {
            return std::make_unique<ForwardingEditor>(m_editor);
        };
        auto* schedule = new Schedule(std::move(services), m_window.get());
        schedule->setGeometry(0, 0, 420, 700);
        if (weekly)
            schedule->setPartofWeekly(true);
        schedule->setUserID(1);
        schedule->setDay(Today);
        // The signals are connected only after the user and the day are set, so anything sent
        // during the setup is not counted.
        QObject::connect(schedule, &Schedule::Valid,
                         [this](bool selected, int person, int, bool) { m_valid = {selected, person}; });
        QObject::connect(schedule, &Schedule::Changed, [this] { ++m_changed; });
        QObject::connect(schedule, &Schedule::RefillWeekly, [this] { ++m_refillWeekly; });
        // The tester checks the model after every change it announces, and a broken rule ends the
        // run at once instead of turning up later as a wrong row.
        m_tester = std::make_unique<QAbstractItemModelTester>(schedule->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The window must be shown, since the clicks and drops below are aimed at cell positions
        // of a laid-out grid.
        m_window->show();
        return schedule;
    }
    static QString text(const Schedule& s, int row, ScheduleColumn column, int role = Qt::DisplayRole)
    {
        return s.model()->data(s.model()->index(row, int(column)), role).toString();
    }
    // Finds the first row that starts at this time, be it an activity or an open slot. The result
    // is -1 when no row starts then, for instance at 8:30 while an activity covers 8:00 to 9:00.
    static int rowOfTime(const Schedule& s, QTime time)
    {
        for (int row = 0; row < s.model()->rowCount(); ++row)
            if (s.model()->scheduleRow(row).time == time)
                return row;
        return -1;
    }
    // The click goes to the viewport because visualRect gives positions within it. The row must
    // exist: -1 has no cell to aim at.
    static void clickRow(Schedule& s, int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QRect cell = s.gridTasks->visualRect(s.model()->index(row, int(ScheduleColumn::WhoWhat)));
        QTest::mouseClick(s.gridTasks->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    /// Drops `text` on row `row` as a drag from anywhere would.
    static bool dropText(Schedule& s, int row, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        const QPoint at = s.gridTasks->visualRect(s.model()->index(row, int(ScheduleColumn::WhoWhat))).center();
        // The enter event comes first, as in a real drag, and a target that refuses it never gets
        // the drop. True therefore means that both were accepted; false does not say which of them
        // was refused.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(s.gridTasks->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(s.gridTasks->viewport(), &drop);
        return drop.isAccepted();
    }

    // Holds the last Valid signal only, reduced to whether an activity is selected and which
    // person it belongs to.
    struct ValidEvent {
        bool selected = false;
        int person = 0;
    };
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    ScriptedEditor m_editor;
    ScheduleSettings m_settings;
    ValidEvent m_valid;
    int m_changed = 0;
    int m_refillWeekly = 0;
};

} // namespace

TEST_P(ScheduleTest, AnEmptyDayShowsTheNineteenOpenSlots)
{
    Schedule* s = open();
    s->ReFill(true);
    // Half hours from 8:00 to 17:00 make 9 times 2 steps plus the first row, so 19 rows, and the
    // last one, 17:00, has index 18.
    EXPECT_EQ(s->model()->rowCount(), 19);
    EXPECT_EQ(s->model()->headerData(0, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(s->model()->headerData(1, Qt::Horizontal).toString(), "Type");
    EXPECT_EQ(s->model()->headerData(2, Qt::Horizontal).toString(), "Who/What");
    EXPECT_TRUE(s->gridTasks->horizontalHeader()->isVisible());
    EXPECT_EQ(text(*s, 0, ScheduleColumn::Time), ScheduleTimeText(QTime(8, 0)));
    EXPECT_EQ(text(*s, 18, ScheduleColumn::Time), ScheduleTimeText(QTime(17, 0)));
}

// Each slot's time shows whole in its font (bold in the daily view, smaller
// in a weekly column), in a 12-hour, a 24-hour and the C locale alike,
// never cut to "08:..." or "0...", and never with seconds.
TEST_P(ScheduleTest, TheTimeColumnShowsEachTimeWhole)
{
    // A QLocale made without arguments is a copy of the current default, kept here so that it can
    // be put back for the tests that follow.
    const QLocale before;
    for (const bool weekly : {false, true}) {
        for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), QLocale::c()}) {
            // The locale is set before the schedule is opened, because both the time texts and the
            // width of their column depend on it.
            QLocale::setDefault(locale);
            Schedule* s = open(weekly);
            if (weekly) {
                s->setDay(Today);
                // A weekly column does not read the database, so the test plays the host and reads
                // the week's rows for it.
                s->RefillForWeekly(
                    ReadActivityRows(db(), m_session, WeekScheduleFilter(Today, 1), ScheduleOptions(), Today));
            } else {
                s->ReFill(true);
            }
            const int width = s->gridTasks->horizontalHeader()->sectionSize(int(ScheduleColumn::Time));
            const std::string name = locale.name().toStdString() + (weekly ? " weekly" : " daily");
            ASSERT_GT(s->model()->rowCount(), 0) << name;
            for (int row = 0; row < s->model()->rowCount(); ++row) {
                const QModelIndex cell = s->model()->index(row, int(ScheduleColumn::Time));
                // The width is measured in the font the model gives for this very cell, since the
                // weekly font is smaller than the bold daily one.
                const QFontMetrics metrics(s->model()->data(cell, Qt::FontRole).value<QFont>());
                const QString shown = text(*s, row, ScheduleColumn::Time);
                EXPECT_GT(width, metrics.horizontalAdvance(shown)) << name << " row " << row << ": " << shown.toStdString();
                // A time with seconds would have two colons. A row without a time shows nothing at
                // all, so it must have none.
                EXPECT_EQ(shown.count(u':'), shown.isEmpty() ? 0 : 1) << name << ": " << shown.toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

// The day's captions read whole at their first widths: the icons' column
// of 30 pixels cut "Type" at both edges.
TEST_P(ScheduleTest, TheDaysCaptionsShowWhole)
{
    Schedule* s = open();
    s->ReFill(true);
    // The window has only just been shown; its pending layout events must run before the widths of
    // the header mean anything.
    QApplication::processEvents();
    QHeaderView* header = s->gridTasks->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    for (const ScheduleColumn column : {ScheduleColumn::Time, ScheduleColumn::Type}) {
        const int section = int(column);
        SCOPED_TRACE(s->model()->headerData(section, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section)) << "the caption is cut";
    }
}

TEST_P(ScheduleTest, RowsShowWhatTheUserNeedsToSee)
{
    // The three rows differ in what drives their look: length, contact, priority and status. The
    // first lasts an hour, the other two share one start time, and only the last is done, with
    // status 100.
    const int hour = add({.start = at(8), .end = at(9), .text = "hour", .client = 7, .priority = 4});
    const int a = add({.start = at(10), .text = "first at ten", .priority = 1});
    const int b = add({.start = at(10), .text = "second at ten", .status = 100, .priority = 0});
    Schedule* s = open();
    s->ReFill(true);
    const ScheduleModel& m = *s->model();
    const int hourRow = m.rowOfId(hour);
    ASSERT_GE(hourRow, 0);
    EXPECT_EQ(rowOfTime(*s, QTime(8, 30)), -1) << "the hour covers the 8:30 slot";
    // The missing 8:30 row and the double height belong together: an activity takes the place of
    // each slot it covers, so the day keeps its overall height.
    EXPECT_EQ(s->gridTasks->rowHeight(hourRow), 2 * Schedule::SlotHeight) << "two slots high";
    EXPECT_EQ(text(*s, hourRow, ScheduleColumn::WhoWhat), "Smith - hour");
    EXPECT_EQ(text(*s, hourRow, ScheduleColumn::Time, Qt::ToolTipRole), "Smith - hour") << "the row's tooltip";
    // The colour of the priority is the background of column 1, the type: grey for 4, red for 1
    // and none for 0. The red of a double-booked time is the foreground of column 0, so the two
    // can stand in one row without being mixed up.
    EXPECT_EQ(m.data(m.index(hourRow, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 192, 192));
    EXPECT_EQ(m.data(m.index(m.rowOfId(a), 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_FALSE(m.data(m.index(m.rowOfId(b), 1), Qt::BackgroundRole).isValid()) << "priority 0 leaves it uncoloured";
    for (int id : {a, b})
        EXPECT_EQ(m.data(m.index(m.rowOfId(id), 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0))
            << "two activities at 10:00 both show their time in red";
    EXPECT_NE(m.data(m.index(hourRow, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_TRUE(m.data(m.index(m.rowOfId(b), 2), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(m.data(m.index(m.rowOfId(a), 2), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(m.data(m.index(m.rowOfId(a), 0), ScheduleModel::TimeRole).toTime(), QTime(10, 0));
}

TEST_P(ScheduleTest, ASeriesOccurrenceIsOneRowOfItsSeries)
{
    const int series = weekly(Today.addDays(-7), 11);
    Schedule* s = open();
    s->ReFill(true);
    const int row = s->model()->rowOfId(series);
    ASSERT_GE(row, 0);
    // The series began a week ago, yet the row must carry the day that is shown, while its id is
    // that of the series.
    EXPECT_EQ(s->model()->data(s->model()->index(row, 0), ScheduleModel::DayRole).toDate(), Today);
    int rows = 0;
    // Open slots are rows too, so only those that hold an activity are counted.
    for (int r = 0; r < s->model()->rowCount(); ++r)
        rows += s->model()->scheduleRow(r).isActivity() ? 1 : 0;
    EXPECT_EQ(rows, 1);

    // Double-clicking the occurrence edits the series.
    clickRow(*s, row);
    const QRect cell = s->gridTasks->visualRect(s->model()->index(row, 2));
    QTest::mouseDClick(s->gridTasks->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.first().id, series);
}

TEST_P(ScheduleTest, NewOverSelectedSlotsProposesTheirTimes)
{
    Schedule* s = open();
    struct Case {
        const char* name;
        QList<QTime> chosen;
        QTime start, end;
        int slotMinutes = 30;
    };
    // The options take any slot length of 5 minutes or more: one slot that
    // would end past midnight ends at the day's last minute.
    const Case cases[] = {
        {"three slots", {{9, 0}, {9, 30}, {10, 0}}, {9, 0}, {10, 30}},
        {"one slot", {{9, 0}}, {9, 0}, {9, 30}},
        {"the last three rows", {{16, 0}, {16, 30}, {17, 0}}, {16, 0}, {17, 0}},
        {"a slot of ten hours", {{8, 0}}, {8, 0}, {18, 0}, 600},
        {"a slot up to midnight", {{8, 0}}, {8, 0}, {23, 59}, 16 * 60},
        {"a slot of a whole day", {{8, 0}}, {8, 0}, {23, 59}, 24 * 60},
        {"a slot of a day and an hour", {{8, 0}}, {8, 0}, {23, 59}, 25 * 60},
        {"a slot of more seconds than an int holds", {{8, 0}}, {8, 0}, {23, 59}, 35'792'000},
        {"a slot of the largest number", {{8, 0}}, {8, 0}, {23, 59}, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        m_settings.slotMinutes = c.slotMinutes;
        // The refill is what makes the new slot length count, since the rows are laid out again
        // from the settings. The list of shown records is cleared so that each case finds only its
        // own.
        s->ReFill(true);
        m_editor.shown.clear();
        clickRow(*s, rowOfTime(*s, c.chosen.first()));
        // Shift extends the selection from the first row clicked, so the chosen slots are always
        // neighbours.
        for (const QTime& t : c.chosen.mid(1))
            clickRow(*s, rowOfTime(*s, t), Qt::ShiftModifier);
        s->Add();
        ASSERT_EQ(m_editor.shown.size(), 1) << c.name;
        EXPECT_EQ(m_editor.shown.first().StartT.time(), c.start) << c.name;
        EXPECT_EQ(m_editor.shown.first().EndT.time(), c.end) << c.name;
        EXPECT_EQ(m_editor.shown.first().StartD, Today) << c.name;
    }

    // Nothing chosen yet: New still schedules an activity of the day, without
    // times; Edit has nothing to edit.
    m_editor.shown.clear();
    s->ClearSelected();
    s->Edit();
    EXPECT_TRUE(m_editor.shown.isEmpty()) << "nothing chosen: Edit does nothing";
    s->Add();
    ASSERT_EQ(m_editor.shown.size(), 1) << "nothing chosen: New opens the editor";
    EXPECT_EQ(m_editor.shown.first().StartD, Today);
    // An empty start may reach the editor as an invalid value or as midnight; the check takes
    // either one as no time.
    EXPECT_FALSE(m_editor.shown.first().StartT.isValid() && m_editor.shown.first().StartT.time() != QTime(0, 0))
        << "no time of its own";
}

TEST_P(ScheduleTest, ASavedNewActivityIsShownAndAnnounced)
{
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, rowOfTime(*s, QTime(9, 0)));
    // The scripted step stands for the user: it fills in the text and returns true, as if the
    // editor had been closed by saving.
    m_editor.steps.append([](ReminderRec& rec) {
        rec.theText = "planning";
        return true;
    });
    s->Add();
    EXPECT_EQ(m_changed, 1);
    // The id comes from the selection, which shows that the refill after saving found the new row
    // and moved the selection from the empty 9:00 slot to it.
    const int id = s->selectedId();
    ASSERT_NE(id, 0) << "the new activity is selected";
    EXPECT_EQ(text(*s, s->model()->rowOfId(id), ScheduleColumn::WhoWhat), "planning");
}

TEST_P(ScheduleTest, DeletingAnOccurrenceAsksBeforeTheSeriesGoes)
{
    const int series = weekly(Today.addDays(-7), 11);
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(series));

    m_messages.answer(vbYes);
    // The two answers are used in the order of the questions: Yes to deleting, then No to losing
    // the whole series. The row on screen is one day, but the stored row is the series itself, so
    // the second No must keep it.
    m_messages.answer(vbNo);
    QTest::keyClick(s->gridTasks, Qt::Key_Delete);
    ASSERT_EQ(m_messages.texts().size(), 2);
    EXPECT_EQ(m_messages.titles().first(), "Delete Commitment(s)?");
    EXPECT_TRUE(m_messages.texts()[1].contains("whole series"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {series}).toInt(), 1);
    EXPECT_EQ(m_changed, 0);

    m_messages.clear();
    // No answers are queued this time, so the recorder's default replies decide, and with them the
    // series is deleted and the change announced once.
    QTest::keyClick(s->gridTasks, Qt::Key_Delete);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {series}).toInt(), 0);
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(s->model()->rowOfId(series), -1);
}

TEST_P(ScheduleTest, WithoutThePlannerRightNoCommandRuns)
{
    const int id = add({.start = at(9), .client = 7});
    QString rights(245, u'1');
    // One character is taken away, at index 4, and all other rights stay, so it alone blocks the
    // commands below.
    rights[4] = u'0';
    m_session.rights.setLevelRights(rights);
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(id));
    EXPECT_FALSE(m_valid.selected);
    QTest::keyClick(s->gridTasks, Qt::Key_Delete);
    s->Edit();
    s->Add();
    // The commands stay silent: there is neither a message nor an editor. The single row left at
    // the end shows that nothing was deleted and nothing added.
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_TRUE(m_editor.shown.isEmpty());
    EXPECT_FALSE(dropText(*s, rowOfTime(*s, QTime(14, 0)), QString::number(id)));
    EXPECT_EQ(timeOf(id, "StartT"), QTime(9, 0));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder").toInt(), 1);
}

TEST_P(ScheduleTest, PullingAnActivityAwayDragsItsIdAsAMove)
{
    const int id = add({.start = at(9), .end = at(10)});
    Schedule* s = open();
    s->ReFill(true);
    const QDrag* drag = pullAway(
        s->gridTasks,
        s->gridTasks->visualRect(s->model()->index(s->model()->rowOfId(id), int(ScheduleColumn::WhoWhat))).center());
    ASSERT_NE(drag, nullptr) << "the pull starts a drag";
    // The drag carries just the id as text, the form in which a drop reads it back, so a drag
    // works between any two lists that agree on it.
    EXPECT_EQ(drag->mimeData()->text(), QString::number(id));
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction) << "the one action the places that take activities answer";
}

TEST_P(ScheduleTest, DroppingMovesActivitiesAndOtherTextIsRefused)
{
    const int id = add({.start = at(9), .end = at(10)});
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(id));
    EXPECT_EQ(s->dragText(s->model()->rowOfId(id)), QString::number(id));

    EXPECT_FALSE(dropText(*s, rowOfTime(*s, QTime(14, 0)), "Meeting at two"));
    // Text made of numbers is not enough: this one is not in the form that a drag from a schedule
    // has, so it is refused like any other text.
    EXPECT_FALSE(dropText(*s, rowOfTime(*s, QTime(14, 0)), "12, 13"));
    EXPECT_EQ(m_changed, 0);

    EXPECT_TRUE(dropText(*s, rowOfTime(*s, QTime(14, 0)), QString::number(id)));
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(timeOf(id, "StartT"), QTime(14, 0));
    EXPECT_EQ(timeOf(id, "EndT"), QTime(15, 0));
    const int row = s->model()->rowOfId(id);
    // The row is looked up again because the drop refills the grid; row numbers from before it may
    // now mean something else.
    EXPECT_EQ(s->model()->data(s->model()->index(row, 0), ScheduleModel::TimeRole).toTime(), QTime(14, 0));
    EXPECT_EQ(rowOfTime(*s, QTime(9, 0)) >= 0, true) << "the 9:00 slot is open again";
}

TEST_P(ScheduleTest, TheDroppedActivityTakesTheFocusAndTheSelection)
{
    const int dropped = add({.text = "dragged from the other list", .client = 7});
    Schedule* s = open();
    s->ReFill(true);
    // The list the drag starts from holds the focus.
    auto* source = new QLineEdit(m_window.get());
    source->setGeometry(0, 0, 10, 10);
    source->show();
    m_window->activateWindow();
    // A widget can hold the focus only in an active window, and activation takes the window system
    // some time, so the test waits for it before giving the focus to the source.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    source->setFocus();
    ASSERT_TRUE(source->hasFocus());

    // The dropped activity was not timed and not selected before, so the selection and the person
    // 7 reported below can only come from the drop.
    ASSERT_TRUE(dropText(*s, rowOfTime(*s, QTime(14, 0)), QString::number(dropped)));
    EXPECT_TRUE(s->gridTasks->hasFocus()) << "the commands must come to the grid that shows the moved activity";
    EXPECT_EQ(s->selectedId(), dropped);
    EXPECT_TRUE(m_valid.selected);
    EXPECT_EQ(m_valid.person, 7);
}

TEST_P(ScheduleTest, CheckStatusSeesChangesOfOtherWorkstations)
{
    Schedule* s = open();
    s->ReFill(true);
    EXPECT_EQ(s->model()->firstActivityRow(), -1);
    add({.start = at(9), .text = "from elsewhere"});
    // Adding the row does not touch the stamp, and CheckStatus goes by the stamp, so the test sets
    // it as the other workstation would. The row is saved first, so that the refill finds it.
    m_stamps->SetScheduleChanged(1);
    s->CheckStatus();
    EXPECT_GE(s->model()->firstActivityRow(), 0);
}

TEST_P(ScheduleTest, WeeklyColumnsAreFilledByTheirHost)
{
    const int todo = add({.day = Today.addDays(1), .text = "todo"});
    const int timed = add({.day = Today.addDays(1), .start = at(9)});
    add({.day = Today.addDays(2), .start = at(9), .text = "another day"});
    Schedule* s = open(true);
    EXPECT_FALSE(s->gridTasks->horizontalHeader()->isVisible());
    EXPECT_EQ(s->gridTasks->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "no scroll bars without the focus";
    // In weekly mode a refill is only a request: the signal goes to the host, which reads the week
    // once for all its columns, and the grid stays empty until the rows arrive.
    s->ReFill(true);
    EXPECT_EQ(m_refillWeekly, 1);
    EXPECT_EQ(s->model()->rowCount(), 0) << "weekly mode does not fill itself";

    const QList<ReminderRec> week = ReadActivityRows(db(), m_session, WeekScheduleFilter(Today, 1), ScheduleOptions(), Today);
    // The day is set before the rows come in, because the column picks its own day out of the
    // whole week's list.
    s->setDay(Today.addDays(1));
    s->RefillForWeekly(week);
    ASSERT_GT(s->model()->rowCount(), 2);
    EXPECT_EQ(s->model()->scheduleRow(0).rec.id, todo) << "untimed items stand at the top";
    EXPECT_TRUE(text(*s, 0, ScheduleColumn::Time).isEmpty());
    EXPECT_GE(s->model()->rowOfId(timed), 0);
    // The untimed item gets a row of its own above the 19 slots, while the activity at 9:00 takes
    // the place of its slot, which makes 20. The third activity is in the list but belongs to the
    // day after.
    EXPECT_EQ(s->model()->rowCount(), 19 + 1) << "the timed item covers its slot; the other day's is not here";
}

TEST_P(ScheduleTest, TheMenuIsEnabledByTheRowUnderThePointer)
{
    const int withContact = add({.start = at(9), .client = 7});
    const int plain = add({.start = at(11)});
    // The attachment is set directly on the second activity, which has no contact, so the entries
    // that need a contact and those that need an attachment can be told apart.
    db().Execute("UPDATE reminder SET Attachment = ? WHERE id = ?", {"/tmp/notes.txt", plain});
    Schedule* s = open();
    s->ReFill(true);
    // Collects the names in the order of the menu, so the comparison below also fails when entries
    // change places.
    const auto enabledItems = [s] {
        QStringList names;
        for (QAction* action : s->itemMenu()->mnPopup->actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                names << action->objectName();
        return names;
    };
    struct Case {
        const char* name;
        int row;
        QStringList enabled;
    };
    const Case cases[] = {
        {"an activity with a contact", s->model()->rowOfId(withContact),
         {"mnAdd", "mnEdit", "mnCompleted", "mnDelete", "mnCorrespondence", "mnBusinessCard", "mnPerson",
          "mnEmailText", "mnProperties"}},
        {"an attachment without a contact", s->model()->rowOfId(plain),
         {"mnAdd", "mnEdit", "mnCompleted", "mnDelete", "mnAttachment", "mnEmailText", "mnEmailAttachment",
          "mnProperties"}},
        {"an open slot", rowOfTime(*s, QTime(8, 0)), {"mnAdd", "mnEmailText"}},
    };
    for (const Case& c : cases) {
        const QPoint at = s->gridTasks->visualRect(s->model()->index(c.row, 2)).center();
        // No left click comes before: the right press itself must select the row, since the
        // entries are enabled for the selected one.
        QTest::mousePress(s->gridTasks->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(s->gridTasks->viewport(), Qt::RightButton, {}, at);
        EXPECT_TRUE(s->itemMenu()->mnPopup->isVisible()) << c.name;
        EXPECT_EQ(s->gridTasks->currentIndex().row(), c.row) << c.name << ": the press selects the row";
        EXPECT_EQ(enabledItems(), c.enabled) << c.name << ": " << enabledItems().join(' ').toStdString();
        // Closed after each case, so that the next check for a visible menu speaks for its own
        // click.
        s->itemMenu()->mnPopup->hide();
    }
}

TEST_P(ScheduleTest, TheMenuKeyOpensTheItemMenuOfTheSelectedRow)
{
    const int id = add({.start = at(9), .client = 7});
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(id));
    // A request from the keyboard has no useful position; 0,0 would point to the first row. The
    // entry for the contact is enabled only if the selected row is used instead.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(s->gridTasks, &request);
    ASSERT_TRUE(s->itemMenu()->mnPopup->isVisible());
    EXPECT_TRUE(s->itemMenu()->mnPerson->isEnabled()) << "enabled for the activity with a contact";
    s->itemMenu()->mnPopup->hide();
}

TEST_P(ScheduleTest, CompletingRedrawsTheRowWithoutAnnouncingIt)
{
    const int id = add({.start = at(9), .text = "call"});
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(id));
    s->Completed();
    EXPECT_EQ(value(id, "status").toInt(), 100);
    const int row = s->model()->rowOfId(id);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(s->model()->data(s->model()->index(row, 2), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(s->selectedId(), id);
    // Completing is shown on the spot by striking the text through, and the Changed signal is left
    // out; deleting and dropping, in contrast, do send it.
    EXPECT_EQ(m_changed, 0);
}

// Completed at another workstation after this day was read: Complete on
// the stale row keeps it done, says so and shows it struck through.
TEST_P(ScheduleTest, CompletingWhatAnotherWorkstationCompletedKeepsItDone)
{
    const int id = add({.start = at(9), .text = "call"});
    Schedule* s = open();
    s->ReFill(true);
    // Written straight to the table and without a new stamp, so the grid goes on showing the
    // activity as open when the command starts.
    db().Execute("UPDATE reminder SET status = 100 WHERE id = ?", {id});
    clickRow(*s, s->model()->rowOfId(id));
    s->Completed();
    EXPECT_EQ(m_messages.texts(), QStringList{"This commitment has been completed meanwhile."});
    EXPECT_EQ(value(id, "status").toInt(), 100) << "not reopened";
    const int row = s->model()->rowOfId(id);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(s->model()->data(s->model()->index(row, 2), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(s->selectedId(), id);
}

// The contact deleted at another workstation took its activities along:
// Cycle, Change to History and Bill Time on the row still shown say so and
// the day lets it go; it stayed listed until the next refill (Bill Time said
// nothing at all).
TEST_P(ScheduleTest, ACommandOnAnActivityDeletedMeanwhileSaysSoAndDropsTheRow)
{
    QList<TimedCharge> charges;
    // The charge entry is set for the whole program, not for one schedule. This one just collects
    // what it is given, so an empty list proves that billing never got that far.
    setChargeEntry([&charges](const TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    // The collector refers to the local list, so it must be removed however the test ends, a
    // failed ASSERT included. The guard is declared after the list and therefore runs before the
    // list is destroyed.
    const auto noChargeEntry = qScopeGuard([] { setChargeEntry(nullptr); });
    const std::pair<const char*, std::function<void(Schedule&)>> commands[] = {
        {"Cycle", [](Schedule& s) { s.Cycle({DateUnit::Weeks, 1}); }},
        {"Change to History", [](Schedule& s) { s.ChangeToCorrespondence(); }},
        {"Bill Time", [](Schedule& s) { s.Bill(); }},
        // A double click on the row opened nothing and left it listed.
        {"Edit", [](Schedule& s) { s.Edit(); }},
    };
    for (const auto& [name, command] : commands) {
        // Each round starts from an empty table and adds the contact again, because the round
        // before deleted it.
        db().Execute("DELETE FROM reminder");
        db().Execute("INSERT INTO clients (id, Name) VALUES (8, 'Jones')");
        add({.start = at(9), .text = "stays", .client = 7});
        const int gone = add({.start = at(11), .text = "for a contact deleted elsewhere", .client = 8});
        Schedule* s = open();
        s->ReFill(true);
        ASSERT_GE(s->model()->rowOfId(gone), 0) << name;
        // The activities go first and the contact after them, all behind the back of the schedule,
        // which still shows the row that is clicked next.
        db().Execute("DELETE FROM reminder WHERE client_id = 8");
        db().Execute("DELETE FROM clients WHERE id = 8");
        clickRow(*s, s->model()->rowOfId(gone));
        m_messages.clear();
        command(*s);
        EXPECT_EQ(m_messages.texts(), QStringList{"The commitment was deleted by another user."}) << name;
        EXPECT_EQ(s->model()->rowOfId(gone), -1) << name;
        // The time is free again and shows as an empty open slot, so the day was laid out anew and
        // the row was not just blanked.
        EXPECT_EQ(text(*s, rowOfTime(*s, QTime(11, 0)), ScheduleColumn::WhoWhat), QString()) << name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0) << name;
        EXPECT_TRUE(charges.isEmpty()) << name;
    }
}

TEST_P(ScheduleTest, HomeAndEndGoToTheFirstAndLastRows)
{
    const int id = add({.start = at(9)});
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(id));
    QTest::keyClick(s->gridTasks, Qt::Key_End);
    EXPECT_EQ(s->gridTasks->currentIndex().row(), s->model()->rowCount() - 1);
    QTest::keyClick(s->gridTasks, Qt::Key_Home);
    EXPECT_EQ(s->gridTasks->currentIndex().row(), 0);
    // Moving with the keys must send Valid as a click does, or the commands would still believe
    // that the activity at 9:00 was selected.
    EXPECT_FALSE(m_valid.selected) << "the 8:00 slot holds no activity";
}

// Instantiating a suite covers its TEST_P cases wherever they stand in the file, so those below
// this line run as well.
TAVRELL_BOTH_ENGINES(ScheduleTest);

TEST_P(ScheduleTest, BillTimeHandsTheSelectedActivitysTimeToTheChargeEditor)
{
    QList<TimedCharge> charges;
    setChargeEntry([&charges](const TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    // Billing needs an account: this one belongs to contact 7, the contact of the activity, and
    // its id must turn up in the charge.
    const int account =
        int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid) VALUES (3, 'B', 7)", {}));
    // A second activity of the same contact with other values, so a charge taken from the first
    // row instead of the selected one would show 60 minutes and the wrong text.
    add({.start = at(9), .end = at(10), .text = "Other", .client = 7, .duration = 60});
    const int billed = add({.start = at(11), .end = at(11, 45), .text = "Review", .client = 7, .duration = 45});
    Schedule* s = open();
    s->ReFill(true);
    clickRow(*s, s->model()->rowOfId(billed));
    s->Bill();
    clickRow(*s, rowOfTime(*s, QTime(8, 0)));
    s->Bill(); // an open slot bills nothing
    // Taken back before the checks, since a failed ASSERT leaves the test at once and the
    // collector refers to a local list.
    setChargeEntry(nullptr);
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges[0].accountId, account);
    EXPECT_EQ(charges[0].minutes, 45);
    EXPECT_EQ(charges[0].description, "Review");
    EXPECT_EQ(charges[0].startTime.time(), QTime(11, 0));
}

// A row as high as one slot shows its text on one line, cut with "...": the
// top of a wrapped second line must not show under the first. A row of two
// slots still wraps its text onto its second line.
TEST_P(ScheduleTest, ARowOfOneSlotShowsItsTextOnOneLine)
{
    const QString longText = "Recommendations for the annual review: step one of the plan";
    const int half = add({.start = at(9), .end = at(9, 30), .text = longText});
    const int hour = add({.start = at(10), .end = at(11), .text = longText});
    Schedule* s = open();
    s->ReFill(true);
    // A selected row is painted with its highlight, which could pass for dark text in the count
    // below.
    s->ClearSelected();
    const QFontMetrics metrics(s->gridTasks->font());
    // The dark pixels of a cell between the bottom of its first line and its grid line.
    const auto inkBelowFirstLine = [&](int id) {
        const QRect cell = s->gridTasks->visualRect(s->model()->index(s->model()->rowOfId(id), int(ScheduleColumn::WhoWhat)));
        const QImage shown = s->gridTasks->viewport()->grab(cell).toImage();
        int dark = 0;
        // The count starts two pixels under the first line, to miss its descenders, and stops two
        // pixels short of the bottom, to miss the grid line. A pixel counts as ink when its grey
        // value is under 128, the darker half of the range.
        for (int y = metrics.lineSpacing() + 2; y < shown.height() - 2; ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    // Both conditions keep the test meaningful: a text that fits the column would never wrap, and
    // a slot too low for a line would cut even the first one.
    ASSERT_GT(metrics.horizontalAdvance(longText), s->gridTasks->columnWidth(int(ScheduleColumn::WhoWhat)))
        << "the text must be too long for the column";
    ASSERT_GE(Schedule::SlotHeight, metrics.lineSpacing() + 4) << "a slot holds one line";
    EXPECT_EQ(inkBelowFirstLine(half), 0) << "one slot: one line";
    // The row of two slots is the counterpart: it proves that the count does find ink when a
    // second line is there, so the 0 above is no accident of the measuring.
    EXPECT_GT(inkBelowFirstLine(hour), 0) << "two slots: the text goes on on the second line";
}
