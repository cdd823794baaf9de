/*
 * Drives the task list widget with real mouse and key events over a test database. A test inserts
 * reminder rows with add() or weekly(), builds the list with open() or contactList(), fills it,
 * and then checks the model, the grid and the stored rows. Questions and editor dialogs are
 * answered from scripts, which have to be queued before the event that triggers them, because the
 * event runs to its end before the test continues. Settings are made before ReFill, which is what
 * brings them into the rows. Each test runs once per parameter supplied by the macro at the end.
 */
#include "activities/ActivityEdit.h"
#include "activities/ui/ContactTasks.h"
#include "activities/ui/TaskListModel.h"
#include "activities/ui/Tasks.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "shell/ui/frmProperties.h"
#include "PullDrag.h"
#include "ScriptedEditor.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include "ActivityTestDates.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {



// Holds the first four values of the latest Valid signal; the fifth is dropped. Until a signal
// arrives it reads as no access and nothing selected.
struct ValidEvent {
    bool access = false;
    bool selected = false;
    int person = 0;
    int project = 0;
};

// Provides the database rows, services and scripted dialogs that the lists need. The current user
// is 1 and the one stored contact is 7, which are also the defaults of Row, so a plain add() is
// visible to a plain open().
class TasksTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp. Without this
        // check the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session.VisibleUsers = {{"Ann", 1, 0, false}, {"Bob", 3, 0, false}};
        m_session.rights.setLevelRights(QString(245, u'1'));
        // The users are replaced by ids 1 and 3, matching VisibleUsers above. Rows inserted with
        // given ids do not move the key generator, so it is synchronised afterwards to keep later
        // generated keys from colliding.
        db().Execute("DELETE FROM users");
        for (int id : {1, 3})
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {id, QString("U%1").arg(id)});
        db().syncKeyGenerator("users");
        db().setCurrentUserId(1);
        db().Execute("INSERT INTO clients (id, Name) VALUES (7, 'Smith')");
        m_stamps = std::make_unique<ChangeStamps>(db());
    }
    void TearDown() override
    {
        // The list is a child of the window and works on db(), so it has to be gone before the
        // base takes the database down.
        m_window.reset();
        DbTest::TearDown();
    }

    // Defaults describe an open, untimed, 30-minute item today for contact 7 and user 1. A test
    // names only the fields it is about; leaving start invalid makes the activity untimed.
    struct Row {
        QDate day = Today;
        QVariant start;
        int status = 0;
        int duration = 30;
        QString text = "item";
        int client = 7;
        int userid = 1;
    };
    int add(const Row& r)
    {
        // IsTask is derived from the start: without a time the row is stored as a task. The zeros
        // keep the row out of any project, list or phase. The new key is returned so that tests
        // can find the row again.
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, StartD, StartT, EndT, IsTask, status, duration, theText, client_id, accid, "
            "listid, isphase, projpar, listpar, IsRecurring, RHasEnd, Type, Priority) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?, 1, 3)",
            {r.userid, QDateTime(r.day, QTime(0, 0)), r.start, QVariant(), !r.start.isValid(), r.status, r.duration,
             r.text, r.client, false, false}));
    }
    // Adds a normal activity at 8:00 and then turns that row into a weekly series without an end.
    // The database keeps a single row; the occurrences appear only when a list is filled for a
    // window of days.
    int weekly(const QDate& first, const QString& text)
    {
        const int id = add({.day = first, .start = at(8), .text = text});
        // Qt numbers Monday 1 to Sunday 7, and the remainder by 7 moves Sunday to bit 0. A first
        // day on Wednesday gives 1 << 3 = 8, on Sunday 1 << 0 = 1.
        db().Execute("UPDATE reminder SET IsRecurring = ?, RecurrenceType = 1, Interval = 1, DayOfWeekMask = ? "
                     "WHERE id = ?",
                     {true, 1 << (first.dayOfWeek() % 7), id});
        return id;
    }
    /// 31 single activities and a weekly series with 9 occurrences in the window: 40 rows.
    int fillForty()
    {
        // The singles fall on Today to Today + 30, one a day, with starts cycling through 9, 10
        // and 11 o'clock.
        for (int i = 0; i < 31; ++i)
            add({.day = Today.addDays(i), .start = at(9 + i % 3), .text = QString("single %1").arg(i)});
        // From day 3 in steps of 7 the last occurrence inside open()'s window, which ends at day
        // 62, is day 59: (59 - 3) / 7 + 1 = 9. Changing that window changes the 40 rows the tests
        // count on.
        return weekly(Today.addDays(3), "weekly");
    }

    /// The contact view's commitments list, laid out and shown on `page` as
    /// the view's panel holds it.
    std::unique_ptr<contacts::ContactCommitments> contactList(QWidget& page)
    {
        // Unlike open(), this sets neither batch size nor window of days: those come from
        // makeContactTasks, and the tests check what it chose.
        TasksServices services{db(), m_session, *m_stamps};
        services.today = Today;
        std::unique_ptr<contacts::ContactCommitments> list = makeContactTasks(std::move(services), &page);
        page.resize(640, 300);
        list->widget()->setGeometry(0, 0, 640, 300);
        page.show();
        return list;
    }

    // Builds a list in a fresh window and returns a pointer that the window owns. Calling it again
    // destroys the previous window and its list, so a pointer from an earlier call must not be
    // used any more. The list is still empty on return; the caller finishes the settings and calls
    // ReFill.
    Tasks* open(int batch = 0)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 300);
        TasksServices services{db(), m_session, *m_stamps};
        services.today = Today;
        // A new editor is made for each request, but all of them forward to m_editor. That way the
        // scripted steps and the records shown outlive the single editor and can be checked
        // afterwards.
        services.makeEditor = [this](const ActivityContext&, QWidget*) {
            return std::make_unique<ForwardingEditor>(m_editor);
        };
        auto* tasks = new Tasks(std::move(services), m_window.get());
        tasks->setGeometry(0, 0, 640, 300);
        tasks->setBatchSize(batch);
        // The 93 days from 30 back to 62 ahead decide how many occurrences a series shows; see
        // fillForty().
        tasks->settings().startday = Today.addDays(-30);
        tasks->settings().endday = Today.addDays(62);
        tasks->settings().userId = 1;
        QObject::connect(tasks, &Tasks::Valid, [this](bool a, bool s, int p, int j, bool) { m_valid = {a, s, p, j}; });
        // Watches the model from here on and aborts the run at the first breach of the item model
        // contract, such as wrong row signals while a batch is added. It has to be attached before
        // the first fill to see it.
        m_tester = std::make_unique<QAbstractItemModelTester>(tasks->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_window->show();
        return tasks;
    }

    /// The rows shown, as display key and day.
    static QStringList shownRows(const Tasks& tasks)
    {
        // All occurrences of a series share one display key, so the day is added to tell them
        // apart. Stopping at rowsLoaded() leaves out the padding rows.
        QStringList out;
        const TaskListModel& m = *tasks.model();
        for (int row = 0; row < m.rowsLoaded(); ++row)
            out << QString("%1@%2").arg(m.taskRow(row).rec.displayKey()).arg(m.taskRow(row).rec.StartD.toString(Qt::ISODate));
        return out;
    }
    static void clickHeader(Tasks& tasks, TaskColumn column)
    {
        // Mouse events go to the header's viewport, and the section position is asked in viewport
        // coordinates, so the click also lands right when the list is scrolled sideways.
        QHeaderView* header = tasks.gridTasks->horizontalHeader();
        const QPoint pos(header->sectionViewportPosition(int(column)) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    }
    static void clickRow(Tasks& tasks, int row)
    {
        QTableView* grid = tasks.gridTasks;
        const QRect cell = grid->visualRect(tasks.model()->index(row, int(TaskColumn::Description)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    int count(const QString& where = "1 = 1")
    {
        // The condition is pasted into the SQL text as it stands. Rows are counted as stored, so a
        // series counts once however many occurrences a list shows.
        return db().scalar(QString("SELECT COUNT(*) FROM reminder WHERE %1").arg(where)).toInt();
    }

    Session m_session;
    // Created in SetUp, since it needs the open database. The lists hold a reference to it, so it
    // must outlive m_window.
    std::unique_ptr<ChangeStamps> m_stamps;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    ScriptedMessages m_messages;
    // Shared by every editor a list asks for. Tests queue one step per expected dialog; a step
    // changes the record and returns true to accept it.
    ScriptedEditor m_editor;
    ValidEvent m_valid;
};

TEST_P(TasksTest, BatchesOfFifteenShowEachActivityOnce)
{
    const int series = fillForty();
    Tasks* tasks = open(15);
    tasks->setPerson(7);
    tasks->ReFill(true);
    EXPECT_EQ(tasks->model()->rowsLoaded(), 15);
    EXPECT_EQ(tasks->NumItems(), 40) << "the totals count every loaded activity from the first batch on";
    EXPECT_GT(tasks->model()->rowCount(), 15) << "padding rows follow the activities";
    // The row right after the 15 activities is padding, which has no activity and answers 0 for
    // its id.
    EXPECT_EQ(tasks->model()->data(tasks->model()->index(15, 0), TaskListModel::IdRole).toInt(), 0);

    QList<int> steps;
    QTableView* grid = tasks->gridTasks;
    grid->setFocus();
    // Only presses that load something are noted, because a page may be shorter than a batch. The
    // limit of 40 presses ends the loop if loading stops working.
    for (int press = 0; press < 40 && tasks->model()->rowsLoaded() < 40; ++press) {
        const int before = tasks->model()->rowsLoaded();
        QTest::keyClick(grid, Qt::Key_PageDown);
        if (tasks->model()->rowsLoaded() != before)
            steps << tasks->model()->rowsLoaded();
        EXPECT_EQ(tasks->NumItems(), 40);
    }
    // The second batch is full, 15 + 15 = 30, and the last brings the remaining 10.
    EXPECT_EQ(steps, (QList<int>{30, 40}));
    // Forty different key and day pairs in 40 rows mean that no activity was repeated or lost
    // where two batches meet.
    const QStringList rows = shownRows(*tasks);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), 40) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(QString("%1@").arg(series)).size(), 9) << "one row per occurrence, none for the series";
}

TEST_P(TasksTest, FillIsOrderedByDayThenUntimedThenTime)
{
    // Inserted in neither day nor time order, so the expected sequence cannot come from the ids.
    // Filling three times checks that the order does not drift between fills.
    const int ten = add({.start = at(10), .text = "ten"});
    const int nine = add({.start = at(9), .text = "nine"});
    const int untimed = add({.text = "untimed"});
    const int yesterday = add({.day = Today.addDays(-1), .start = at(15), .text = "yesterday"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    for (int fill = 0; fill < 3; ++fill) {
        tasks->ReFill(true);
        QList<int> keys;
        for (int row = 0; row < tasks->model()->rowsLoaded(); ++row)
            keys << tasks->model()->taskRow(row).rec.displayKey();
        EXPECT_EQ(keys, (QList<int>{yesterday, untimed, nine, ten})) << "fill " << fill;
    }
}

TEST_P(TasksTest, WhatTheUserSeesOfARow)
{
    add({.day = Today.addDays(-1), .text = "late"});
    add({.day = Today, .text = "now"});
    add({.day = Today.addDays(1), .status = 100, .text = "done"});
    db().Execute("UPDATE reminder SET status = 100 WHERE theText = 'done'");
    Tasks* tasks = open();
    // Needed for the finished row to be among the three listed.
    tasks->settings().showCompleted = 1;
    tasks->ReFill(true);
    TaskListModel* m = tasks->model();
    ASSERT_EQ(m->rowsLoaded(), 3);
    const QModelIndex late = m->index(0, int(TaskColumn::Description));
    const QModelIndex now = m->index(1, int(TaskColumn::Description));
    const QModelIndex done = m->index(2, int(TaskColumn::Description));
    EXPECT_EQ(late.data().toString(), "Smith - late");
    EXPECT_EQ(late.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_TRUE(now.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(done.data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(done.data(Qt::ForegroundRole).isValid()) << "a finished item is not red";
    EXPECT_EQ(m->headerData(int(TaskColumn::Description), Qt::Horizontal).toString(), "Who/What");
    // With no person set, rows begin with the contact's name and the heading is "Who/What".
    // Setting the person changes the heading at once, without another fill.
    tasks->setPerson(7);
    EXPECT_EQ(m->headerData(int(TaskColumn::Description), Qt::Horizontal).toString(), "What");
}

// Deleting a contact leaves its activities: one of a contact deleted since
// reads and acts as about nobody. The row read " - gone", and clicked it
// offered the contact commands, which could only say the contact is not found.
TEST_P(TasksTest, AnActivityOfAContactDeletedSinceIsAboutNobody)
{
    add({.start = at(9), .text = "kept"});
    // No clients row has the id 999, which is the state a deleted contact leaves behind.
    add({.start = at(10), .text = "gone", .client = 999});
    Tasks* tasks = open();
    tasks->ReFill(true);
    TaskListModel* m = tasks->model();
    ASSERT_EQ(m->rowsLoaded(), 2);
    QStringList seen;
    QList<int> contacts;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex text = m->index(row, int(TaskColumn::Description));
        seen << text.data().toString();
        // Each click must report its own row through Valid: contact 7 for the first, 0 for the one
        // whose contact no longer exists.
        QTest::mouseClick(tasks->gridTasks->viewport(), Qt::LeftButton, {},
                          tasks->gridTasks->visualRect(text).center());
        ASSERT_TRUE(m_valid.selected) << row;
        contacts << m_valid.person;
    }
    EXPECT_EQ(seen, QStringList({"Smith - kept", "gone"}));
    EXPECT_EQ(contacts, QList<int>({7, 0}));
}

TEST_P(TasksTest, HeaderClickLoadsEverythingThenSorts)
{
    fillForty();
    Tasks* tasks = open(15);
    tasks->setPerson(7);
    tasks->ReFill(true);
    ASSERT_EQ(tasks->model()->rowsLoaded(), 15);
    // Sorting only the 15 loaded rows would put the latest of those on top, not the latest of all
    // 40. Hence the click has to load the rest before it sorts.
    clickHeader(*tasks, TaskColumn::When);
    ASSERT_EQ(tasks->model()->rowsLoaded(), 40) << "every remaining row is loaded before the sort";
    const QDate first = tasks->model()->taskRow(0).rec.StartD;
    const QDate last = tasks->model()->taskRow(39).rec.StartD;
    EXPECT_GT(first, last) << "the first click shows the latest first";
    clickHeader(*tasks, TaskColumn::When);
    EXPECT_LT(tasks->model()->taskRow(0).rec.StartD, tasks->model()->taskRow(39).rec.StartD)
        << "the second click shows the earliest first";
    EXPECT_EQ(tasks->model()->data(tasks->model()->index(40, 0), TaskListModel::IdRole).toInt(), 0)
        << "padding stays last";
}

TEST_P(TasksTest, SameDayTiesRunByIdAsNumber)
{
    // Ten rows on one day, untimed, so the ids decide: 9 must come before 10.
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        ids << add({.text = "same"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    clickHeader(*tasks, TaskColumn::When); // true: falling
    clickHeader(*tasks, TaskColumn::When); // false: rising
    QList<int> keys;
    for (int row = 0; row < tasks->model()->rowsLoaded(); ++row)
        keys << tasks->model()->taskRow(row).rec.displayKey();
    // Keys are handed out in rising order, so the insertion order is the expected order. Sorted as
    // text, 10 would come before 9.
    EXPECT_EQ(keys, ids);
}

TEST_P(TasksTest, NoSortInAPlanOrCondensed)
{
    add({.day = Today.addDays(2), .text = "b"});
    add({.day = Today, .text = "a"});
    Tasks* plan = open();
    plan->settings().whereFrom = WhereFrom::Project;
    plan->ReFill(true);
    // The fill puts "a", due today, on top. A working sort would show the latest first and bring
    // up "b", so an unchanged first key proves that the click did nothing.
    const int firstKey = plan->model()->taskRow(0).rec.displayKey();
    clickHeader(*plan, TaskColumn::When);
    EXPECT_EQ(plan->model()->taskRow(0).rec.displayKey(), firstKey);

    // Opening the second list destroys the first one; plan is not used from here on.
    Tasks* condensed = open();
    condensed->setCondensed(true);
    condensed->ReFill(true);
    const int condensedFirst = condensed->model()->taskRow(0).rec.displayKey();
    EXPECT_FALSE(condensed->gridTasks->horizontalHeader()->isVisible());
    clickHeader(*condensed, TaskColumn::When);
    EXPECT_EQ(condensed->model()->taskRow(0).rec.displayKey(), condensedFirst);
}

TEST_P(TasksTest, ACondensedListKeepsItsDaysInSightWhenItsTextIsClicked)
{
    // The contact's commitments in their snapshot window: narrower than the
    // columns, with no scroll bar to bring the day back once the view slid
    // sideways to show the clicked text whole.
    add({.day = Today.addDays(12), .text = "Prepare the proposal for the annual review of the portfolio"});
    add({.day = Today.addDays(14), .text = "Call back"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->setCondensed(true);
    tasks->ReFill(true);
    // At 260 pixels the list is narrower than its columns, which is what would make the view slide
    // sideways on a click.
    tasks->setGeometry(0, 0, 260, 150);
    QApplication::processEvents();
    QTableView* grid = tasks->gridTasks;
    ASSERT_GT(tasks->model()->rowsLoaded(), 1);
    const int when = int(TaskColumn::When);
    ASSERT_FALSE(grid->isColumnHidden(when));
    // Row 1 goes first so that the later click on row 0 also has to move the current row.
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        const QRect text = grid->visualRect(tasks->model()->index(row, int(TaskColumn::Description)));
        // The text column may run past the right edge, which puts its centre outside the visible
        // area. The click is then held 5 pixels inside the viewport.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(std::min(text.center().x(), grid->viewport()->width() - 5), text.center().y()));
        // The view brings the clicked cell into sight once no double click can follow.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        EXPECT_EQ(grid->currentIndex().row(), row);
        // A negative position would mean that the view scrolled right and the day is partly or
        // wholly out of sight.
        EXPECT_GE(grid->columnViewportPosition(when), 0) << "the day slid out on the left";
        const QString day = tasks->model()->data(tasks->model()->index(row, when)).toString();
        EXPECT_GT(grid->columnWidth(when), grid->fontMetrics().horizontalAdvance(day)) << day.toStdString();
    }
}

TEST_P(TasksTest, ANarrowCondensedListShowsTheTextWholeBesideTheDayAndName)
{
    // The contact's commitments in a snapshot window of a child window: the
    // name column kept its full width and the text read "Rebal...".
    add({.day = Today.addDays(12), .text = "Rebalance portfolio"});
    // User 3 is Bob in VisibleUsers, so the name column has two different names to fit, not one
    // repeated.
    add({.day = Today.addDays(14), .text = "Call back", .userid = 3});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->setCondensed(true);
    tasks->setGeometry(0, 0, 300, 150);
    tasks->ReFill(true);
    QTableView* grid = tasks->gridTasks;
    ASSERT_EQ(tasks->model()->rowsLoaded(), 2);
    const QFontMetrics metrics = grid->fontMetrics();
    // Filled narrow, then the window made wider and narrow again, the way
    // the view moves its panels: hidden, resized, shown again.
    for (const int width : {300, 640, 300}) {
        SCOPED_TRACE(width);
        m_window->hide();
        tasks->setGeometry(0, 0, width, 150);
        m_window->show();
        QApplication::processEvents();
        for (const TaskColumn column : {TaskColumn::When, TaskColumn::AssignedTo, TaskColumn::Description}) {
            ASSERT_FALSE(grid->isColumnHidden(int(column)));
            for (int row = 0; row < 2; ++row) {
                const QString text = tasks->model()->data(tasks->model()->index(row, int(column))).toString();
                SCOPED_TRACE(text.toStdString());
                const QRect cell = grid->visualRect(tasks->model()->index(row, int(column)));
                // Both edges must lie inside the viewport, and the cell must be wider than its
                // text. Checking the edges alone would accept a column squeezed so far that its
                // text is cut.
                EXPECT_GE(cell.left(), 0);
                EXPECT_LE(cell.right(), grid->viewport()->width()) << "cut at the list's edge";
                EXPECT_GT(cell.width(), metrics.horizontalAdvance(text)) << "cut in its column";
            }
        }
    }
}

// Every caption of a list with captions reads whole at the columns' first
// widths: the icons' column of 30 pixels cut "Type" at both edges in a
// project's plan, a list's plan and the planner's To Do list.
TEST_P(TasksTest, EveryColumnCaptionShowsWholeAtItsFirstWidth)
{
    add({.day = Today.addDays(2), .text = "Annual review"});
    struct Case {
        const char* name;
        int person;
        int project;
    };
    // The three cases set a person, a project or neither. Which columns are shown can differ
    // between them, so each gets its own list.
    for (const Case& c : {Case{"a person's list", 7, 0}, Case{"a project's plan", 0, 4}, Case{"the To Do list", 0, 0}}) {
        SCOPED_TRACE(c.name);
        Tasks* tasks = open();
        tasks->settings().project = c.project;
        tasks->setPerson(c.person);
        tasks->setCondensed(false);
        tasks->AddCaptions();
        tasks->ReFill(true);
        QApplication::processEvents();
        QHeaderView* header = tasks->gridTasks->horizontalHeader();
        ASSERT_TRUE(header->isVisible());
        for (const TaskColumn column : {TaskColumn::Type, TaskColumn::When, TaskColumn::AssignedTo}) {
            const int section = int(column);
            // A hidden section has size 0 and would fail the comparison without any caption being
            // cut.
            if (tasks->gridTasks->isColumnHidden(section))
                continue;
            const QString caption = tasks->model()->headerData(section, Qt::Horizontal).toString();
            SCOPED_TRACE(caption.toStdString());
            EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section)) << "the caption is cut";
        }
    }
}

TEST_P(TasksTest, ProgressSummaryShowsCountsAndTimes)
{
    add({.status = 100, .duration = 60, .text = "done"});
    add({.status = 50, .duration = 60, .text = "half"});
    add({.duration = 60, .text = "open 1"});
    add({.duration = 60, .text = "open 2"});
    Tasks* tasks = open();
    tasks->settings().showCompleted = 1;
    tasks->ReFill(true);
    QStringList counts;
    QStringList times;
    QString caption;
    // tbProgress() opens a modal form and returns only once it is closed, so the checks are queued
    // beforehand and run inside the form's event loop. The texts are copied out because they are
    // compared after the form has closed.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<shell::frmProperties*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        // The four lines are total, partial, completed and incomplete, in that order.
        for (size_t i = 0; i < 4; ++i) {
            counts << form->lblCommitments[i]->text();
            times << form->lblTime[i]->text();
        }
        EXPECT_FALSE(form->frameProps->isVisible());
        QTest::mouseClick(form->cmdClose, Qt::LeftButton);
    });
    tasks->tbProgress();
    EXPECT_EQ(caption, "Progress Summary");
    EXPECT_EQ(counts, (QStringList{"4", "1", "1", "2"}));
    EXPECT_EQ(times, (QStringList{"4 Hr(s)  0 Min(s)", "0 Hr(s)  30 Min(s)", "1 Hr(s)  0 Min(s)", "2 Hr(s)  30 Min(s)"}));
}

TEST_P(TasksTest, PullingAnActivityAwayDragsItsIdAsAMove)
{
    const int id = add({.start = at(9), .text = "pulled"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    // The press starts on the text cell of the only activity. The drag carries the id as plain
    // decimal text, so it can be compared with the stored key directly.
    const QDrag* drag =
        pullAway(tasks->gridTasks, tasks->gridTasks->visualRect(tasks->model()->index(0, int(TaskColumn::Description))).center());
    ASSERT_NE(drag, nullptr) << "the pull starts a drag";
    EXPECT_EQ(drag->mimeData()->text(), QString::number(id));
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction) << "the one action the places that take activities answer";
}

TEST_P(TasksTest, WithoutAccessNothingChanges)
{
    add({.text = "keep"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    // Access is taken away after the fill, so the row is there to be clicked. Each way to act on
    // it is then tried in turn: selecting, the Delete key, a double-click and the command itself.
    tasks->setHasAccess(false);
    clickRow(*tasks, 0);
    EXPECT_TRUE(m_valid.access == false && m_valid.selected == false) << "no selection is reported without access";
    QTest::keyClick(tasks->gridTasks, Qt::Key_Delete);
    // The refusal has to come before the question: asking first and then ignoring a Yes would
    // mislead the user.
    EXPECT_TRUE(m_messages.texts().isEmpty()) << "the Delete key asks nothing without access";
    EXPECT_EQ(count(), 1);
    const QRect cell = tasks->gridTasks->visualRect(tasks->model()->index(0, int(TaskColumn::Description)));
    QTest::mouseClick(tasks->gridTasks->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(tasks->gridTasks->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(m_editor.shown.isEmpty()) << "a double-click opens nothing";
    // Calling the command directly bypasses the key handling, so only a check inside Delete() can
    // keep the row.
    tasks->Delete();
    EXPECT_EQ(count(), 1) << "the command itself checks the access";
}

TEST_P(TasksTest, DeleteKeyAsksAndDeletes)
{
    add({.start = at(9), .text = "first"});
    const int second = add({.start = at(10), .text = "second"});
    add({.start = at(11), .text = "third"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    clickRow(*tasks, 1);
    EXPECT_TRUE(m_valid.selected);
    EXPECT_EQ(m_valid.person, 7);
    // The answer is queued before the key press, because the question appears and is answered
    // while the key event is handled. Each question uses up one answer.
    m_messages.answer(vbNo);
    QTest::keyClick(tasks->gridTasks, Qt::Key_Delete);
    EXPECT_EQ(count(), 3) << "No keeps it";
    m_messages.answer(vbYes);
    int changed = 0;
    // Connected only after the declined deletion, so the count of 1 belongs to the confirmed one.
    QObject::connect(tasks, &Tasks::Changed, [&] { ++changed; });
    QTest::keyClick(tasks->gridTasks, Qt::Key_Delete);
    EXPECT_EQ(count(QString("id = %1").arg(second)), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(changed, 1);
    // Index 1 now holds "third", which moved up into the place of the deleted row, so the user can
    // go on from the same spot.
    EXPECT_EQ(tasks->gridTasks->currentIndex().row(), 1) << "the same row index stays current";
    EXPECT_EQ(m_messages.titles().first(), "Delete Commitment(s)?");
}

TEST_P(TasksTest, DeletingAnOccurrenceAsksBeforeTheSeriesGoes)
{
    const int series = weekly(Today.addDays(1), "weekly");
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    ASSERT_GT(tasks->model()->rowsLoaded(), 1);
    // Row 1 is the second occurrence; the series itself has no row to click.
    clickRow(*tasks, 1);
    // The first answer is for the usual delete question, the second for the one about the whole
    // series. Yes and then No must leave everything in place.
    m_messages.answer(vbYes);
    m_messages.answer(vbNo);
    QTest::keyClick(tasks->gridTasks, Qt::Key_Delete);
    ASSERT_EQ(m_messages.texts().size(), 2);
    EXPECT_TRUE(m_messages.texts()[1].contains("whole series"));
    EXPECT_EQ(count(QString("id = %1").arg(series)), 1) << "No keeps the series";
    m_messages.answer(vbYes);
    m_messages.answer(vbYes);
    QTest::keyClick(tasks->gridTasks, Qt::Key_Delete);
    EXPECT_EQ(count(QString("id = %1").arg(series)), 0);
    // The occurrences exist only through the stored series row, so deleting that one row empties
    // the list.
    EXPECT_EQ(tasks->model()->rowsLoaded(), 0);
}

TEST_P(TasksTest, DoubleClickOnPaddingProposesTheWindowsFirstDay)
{
    add({.text = "one"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    // Set before the fill and different from the day of the existing activity, so the proposed day
    // can only come from the window.
    tasks->settings().startday = QDate(2026, 3, 3);
    tasks->ReFill(true);
    m_editor.steps << [](ReminderRec& r) {
        r.theText = "added";
        return true;
    };
    // One activity takes row 0, so row 2 is certainly padding.
    const QRect pad = tasks->gridTasks->visualRect(tasks->model()->index(2, int(TaskColumn::Description)));
    // A user's double-click: the first click, then the second.
    QTest::mouseClick(tasks->gridTasks->viewport(), Qt::LeftButton, {}, pad.center());
    QTest::mouseDClick(tasks->gridTasks->viewport(), Qt::LeftButton, {}, pad.center());
    ASSERT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown[0].StartD, QDate(2026, 3, 3));
    EXPECT_EQ(m_editor.shown[0].client_id, 7);
    EXPECT_EQ(count("theText = 'added'"), 1);
    // The new row's position depends on its day, so it is found through the current index rather
    // than a fixed number.
    EXPECT_EQ(tasks->model()->taskRow(tasks->gridTasks->currentIndex().row()).rec.theText, "added")
        << "the new activity is selected";
}

TEST_P(TasksTest, EnterEditsTheSelectedActivity)
{
    const int id = add({.text = "before"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    clickRow(*tasks, 0);
    m_editor.steps << [](ReminderRec& r) {
        r.theText = "after";
        return true;
    };
    QTest::keyClick(tasks->gridTasks, Qt::Key_Return);
    // The database and the model are checked separately: the edit must be saved, and the list must
    // show it without the test filling it again.
    EXPECT_EQ(db().scalar("SELECT theText FROM reminder WHERE id = ?", {id}).toString(), "after");
    EXPECT_EQ(tasks->model()->taskRow(0).rec.theText, "after");
}

// Keyboard only: the menu key reaches the commands the right button offers.
TEST_P(TasksTest, TheMenuKeyOpensTheItemMenuBesideTheSelectedRow)
{
    add({.text = "first"});
    add({.day = Today.addDays(1), .text = "second"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    tasks->gridTasks->setFocus();
    // The fill leaves row 0 current, so one Down reaches row 1. A row other than the first shows
    // that the menu follows the selection.
    QTest::keyClick(tasks->gridTasks, Qt::Key_Down);
    ASSERT_EQ(tasks->gridTasks->currentIndex().row(), 1);
    // The position in a keyboard request says nothing about the row. It is set to 0,0 so that a
    // menu placed by it would miss the expected spot under the cell.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(tasks->gridTasks, &request);
    QMenu* menu = tasks->itemMenu()->mnPopup;
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(tasks->itemMenu()->mnCompleted->isEnabled()) << "the menu is enabled for the activity row";
    const QRect cell = tasks->gridTasks->visualRect(tasks->model()->index(1, int(TaskColumn::Description)));
    EXPECT_EQ(menu->pos(), tasks->gridTasks->viewport()->mapToGlobal(cell.bottomLeft()));
    // The menu is shown without blocking, so it is still open here and has to be closed before the
    // window goes.
    menu->hide();
}

TEST_P(TasksTest, EditingAnOccurrenceKeepsThatOccurrenceChosen)
{
    const int series = weekly(Today.addDays(3), "weekly");
    Tasks* tasks = open();
    tasks->ReFill(true);
    const QStringList before = shownRows(*tasks);
    // The series starts on day 3, so its third occurrence is on day 17. All occurrences share one
    // key; choosing the row again by key alone would land on the first.
    const int third = int(before.indexOf(QString("%1@%2").arg(series).arg(Today.addDays(17).toString(Qt::ISODate))));
    // Rules out -1 for a day not found, and makes sure that earlier occurrences with the same key
    // stand above this one.
    ASSERT_GE(third, 2);
    clickRow(*tasks, third);
    m_editor.steps << [](ReminderRec& r) {
        r.theText = "weekly, reworded";
        return true;
    };
    QTest::keyClick(tasks->gridTasks, Qt::Key_Return);
    ASSERT_EQ(tasks->model()->taskRow(third).rec.theText, "weekly, reworded");
    EXPECT_EQ(tasks->gridTasks->currentIndex().row(), third);
    EXPECT_EQ(tasks->model()->taskRow(tasks->gridTasks->currentIndex().row()).rec.StartD, Today.addDays(17));
}

TEST_P(TasksTest, CheckStatusFollowsTheScheduleStamp)
{
    add({.text = "one"});
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    // No stamp has changed since the fill, so this call must leave the list as it is.
    tasks->CheckStatus();
    EXPECT_EQ(tasks->model()->rowsLoaded(), 1);
    // Another workstation adds an activity to this user's schedule.
    add({.text = "two"});
    // A second connection plays the other workstation. The insert above sets no stamp itself; the
    // stamp for user 1 is what tells the open list to load again.
    ChangeStamps elsewhere(second());
    elsewhere.SetScheduleChanged(1);
    tasks->CheckStatus();
    EXPECT_EQ(tasks->model()->rowsLoaded(), 2);
}

// End in a list that still has batches to load: the batch that the jump to
// the bottom brings takes the place of the blank rows there, and the row
// the user jumped to is one of its activities, selected and acted on.
TEST_P(TasksTest, EndInABatchedListStopsOnAnActivity)
{
    fillForty();
    // In a plain QTableView only Ctrl+End goes to the last row, while End alone stays in its row.
    // This list has to jump for both, so each is tried on a fresh list of 15.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        Tasks* tasks = open(15);
        tasks->setPerson(7);
        tasks->ReFill(true);
        ASSERT_EQ(tasks->model()->rowsLoaded(), 15);
        QTableView* grid = tasks->gridTasks;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, modifiers);
        EXPECT_GT(tasks->model()->rowsLoaded(), 15) << "the next batch came with the jump";
        const QModelIndex current = grid->currentIndex();
        ASSERT_TRUE(current.isValid());
        // The jump aims at a padding row that the arriving batch replaces or pushes down. Ending
        // on padding would leave the user on a blank row with no commands.
        EXPECT_TRUE(tasks->model()->isActivityRow(current.row())) << "row " << current.row() << " of "
                                                                   << tasks->model()->rowsLoaded() << " activities";
        // Current and selected are separate states in Qt: a row can be current without being drawn
        // selected, so both are checked.
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(current.row(), {})) << "drawn selected";
        EXPECT_FALSE(tasks->model()->data(current, Qt::DisplayRole).toString().isEmpty());
        EXPECT_TRUE(m_valid.selected) << "the item commands are offered";
        EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(current))) << "and in view";
    }
}

// A multiple-line list shows every line of a text, also in the rows of a
// batch the view fetched itself (End jumps to the bottom, as does dragging
// the scroll bar there), not only in those the fill or a scroll brought.
TEST_P(TasksTest, MultipleLineRowsOfAFetchedBatchShowTheirWholeText)
{
    // One activity a day, each with three lines, makes two batches of 15.
    for (int i = 0; i < 30; ++i)
        add({.day = Today.addDays(i), .start = at(9), .text = QString("agenda %1\nsecond line\nthird line").arg(i)});
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        Tasks* tasks = open(15);
        tasks->settings().fullView = true;
        tasks->setPerson(7);
        tasks->ReFill(true);
        ASSERT_EQ(tasks->model()->rowsLoaded(), 15);
        QTableView* grid = tasks->gridTasks;
        // The height is taken from the grid's own font, so the test does not depend on the
        // platform's font size.
        const int threeLines = 3 * grid->fontMetrics().lineSpacing();
        ASSERT_GE(grid->rowHeight(0), threeLines) << "the first batch shows its three lines";
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, modifiers);
        ASSERT_GT(tasks->model()->rowsLoaded(), 15) << "the next batch came with the jump";
        // Starts at 15 because the first batch was sized by the fill; only the rows that came with
        // the jump are in question.
        for (int row = 15; row < tasks->model()->rowsLoaded(); ++row)
            EXPECT_GE(grid->rowHeight(row), threeLines)
                << "row " << row << " of the fetched batch, " << grid->rowHeight(row) << " pixels high";
    }
}

TEST_P(TasksTest, TheContactViewsListShowsTheContactInBatchesOfFifteen)
{
    fillForty();
    // Belongs to contact 8 and must not appear among the rows of contact 7.
    add({.text = "another contact's", .client = 8});
    QWidget page;
    std::unique_ptr<contacts::ContactCommitments> list = contactList(page);
    auto* tasks = qobject_cast<Tasks*>(list->widget());
    ASSERT_NE(tasks, nullptr);
    QAbstractItemModelTester tester(tasks->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->showContact(7);
    EXPECT_EQ(tasks->model()->rowsLoaded(), 15);
    EXPECT_EQ(tasks->model()->headerData(int(TaskColumn::Description), Qt::Horizontal).toString(), "What");
    // At least the 31 single activities must count. The number of occurrences on top depends on
    // the list's own window of days, which this test does not set.
    EXPECT_GE(tasks->NumItems(), 31) << "every activity of the contact, series occurrences included";
    // -1 stands for no contact and must empty the list rather than show everybody's activities.
    list->showContact(-1);
    EXPECT_EQ(tasks->NumItems(), 0) << "no contact lists nothing";
}

// The contact view's commitments of a contact without any show no row
// chosen: the first empty row was drawn chosen, as if it were an activity.
TEST_P(TasksTest, AContactWithoutCommitmentsShowsNoRowChosen)
{
    fillForty();
    QWidget page;
    std::unique_ptr<contacts::ContactCommitments> list = contactList(page);
    auto* tasks = qobject_cast<Tasks*>(list->widget());
    ASSERT_NE(tasks, nullptr);
    QTableView* grid = tasks->gridTasks;
    // Contact 9 has no activities. It is shown on a fresh list and again after contact 7, so a
    // selection left over from 7 would be noticed.
    for (const int contact : {9, 7, 9}) {
        SCOPED_TRACE(contact);
        list->showContact(contact);
        QCoreApplication::processEvents();
        const bool any = contact == 7;
        EXPECT_EQ(grid->selectionModel()->selectedRows().isEmpty(), !any);
        if (any)
            continue;
        ASSERT_GT(tasks->model()->rowCount(), 0) << "the empty rows to the list's foot";
        const QRect first = grid->visualRect(tasks->model()->index(0, int(TaskColumn::Description)));
        // Reads one pixel of the drawn first row, 20 pixels in and at half height. The row is
        // empty, so no text can cover the background there. This catches a row painted as chosen
        // although the selection model is empty.
        const QColor shown = grid->viewport()->grab().toImage().pixelColor(first.topLeft() + QPoint(20, first.height() / 2));
        ASSERT_TRUE(shown.isValid());
        // The highlight colour can differ with the window's focus, which a test run does not
        // control, so both are ruled out.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_NE(shown.rgb(), grid->palette().color(group, QPalette::Highlight).rgb()) << "the first row is drawn chosen";
    }
}

// TEST_P bodies run only for parameters that an instantiation supplies, so the tests above depend
// on this line.
TAVRELL_BOTH_ENGINES(TasksTest);

} // namespace
