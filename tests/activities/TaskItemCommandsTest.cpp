/*
 * Runs the commands of the activity list against a test database and checks what they leave in the
 * tables, in the list and in the user's sight. Each test inserts rows into reminder, opens a list
 * on them, selects a row by a simulated right click and runs a command by menu, key or direct
 * call. Message boxes, the desktop's URL opener, the mail program and the charge editor are
 * replaced by recorders, so a test scripts its answers before the command and reads the recordings
 * after it. Some tests open a second list, on the same connection or on another one, to play a
 * second window or workstation.
 */
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/ActivityItemMenu.h"
#include "activities/ui/TaskListModel.h"
#include "activities/ui/Tasks.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DocumentOpener.h"
#include "foundation/EmailItem.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "ActivityTestDates.h"
#include "ActivityTestOffice.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

/// Keeps the URLs the item commands hand to the desktop.
class RecordingUrlOpener : public UrlOpener {
public:
    // Registers itself for as long as it lives. The destructor puts null back, so no pointer to a
    // destroyed recorder stays registered once the fixture is gone.
    RecordingUrlOpener() { setUrlOpener(this); }
    ~RecordingUrlOpener() override { setUrlOpener(nullptr); }
    bool openUrl(const QUrl& url) override
    {
        // Nothing is opened; returning true makes the command take the URL as delivered.
        urls << url;
        return true;
    }
    QList<QUrl> urls;
};

class TaskItemCommandsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base set-up ends that function and not this one, so it
        // has to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpActivityOffice(db(), m_session);
        m_stamps = std::make_unique<ChangeStamps>(db());
        setMailProgramLauncher([this](const QString& program, const QStringList& args) {
            // The program name goes first and its arguments after it, so entry 0 of a recorded
            // call is the program and entry 1 its first argument.
            m_mailPrograms << (QStringList{program} + args);
            return true;
        });
    }
    void TearDown() override
    {
        // The launcher captured this fixture, so it is taken away before the fixture goes. The
        // windows follow, and the base class comes last, because the lists in them work on its
        // database.
        setMailProgramLauncher({});
        m_otherWindow.reset();
        m_window.reset();
        DbTest::TearDown();
    }

    // The parts of an activity that tests vary; the rest is fixed in add(). A client or project of
    // 0 means none. Designated initialisers have to follow the order of declaration, so a new
    // field must be placed with the existing calls in mind.
    struct Item {
        QDate day = Today;
        int client = 7;
        int project = 0;
        QString attachment;
        QString text = "call back";
        int status = 0;
    };
    // Inserts an activity of user 1 that starts at 9:00 and lasts 30 minutes, and returns its key.
    // The billing tests count on exactly these two values. The ten bound values follow the order
    // of the question marks, with project going into accid.
    int add(const Item& i)
    {
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, StartD, StartT, IsTask, status, duration, theText, client_id, accid, listid, "
            "isphase, projpar, listpar, IsRecurring, RHasEnd, Type, Priority, attachment) "
            "VALUES (1, ?, ?, ?, ?, 30, ?, ?, ?, 0, 0, 0, 0, ?, ?, 1, 3, ?)",
            {QDateTime(i.day, QTime(0, 0)), at(9), false, i.status, i.text, i.client, i.project, false, false,
             i.attachment}));
    }
    // Turns a plain activity into a weekly series without an end, since add() stored RHasEnd as
    // false. Qt counts Monday as 1 to Sunday as 7, and the remainder by 7 makes Sunday bit 0: a
    // Wednesday gives 1 << 3 = 8, a Sunday 1 << 0 = 1.
    int weekly(const QDate& first)
    {
        const int id = add({.day = first, .text = "weekly"});
        db().Execute("UPDATE reminder SET IsRecurring = ?, RecurrenceType = 1, Interval = 1, DayOfWeekMask = ? "
                     "WHERE id = ?",
                     {true, 1 << (first.dayOfWeek() % 7), id});
        return id;
    }
    // Queries the table on each call, so a test compares what was really written and not what a
    // list's model holds.
    QVariant column(int id, const char* name)
    {
        return db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull(QString::fromLatin1(name));
    }

    // Opening again replaces m_window and destroys the list in it, so a Tasks pointer from an
    // earlier open() must not be used afterwards.
    Tasks* open(bool mailProgram = true) { return openIn(m_window, mailProgram); }
    /// A list in a window of its own, as a second window on the same records.
    Tasks* openIn(std::unique_ptr<QWidget>& window, bool mailProgram = true)
    {
        // Both windows of this workstation share the connection and m_stamps; what sets them apart
        // is the widget they live in.
        return openOn(window, db(), *m_stamps, mailProgram);
    }
    /// A list on a connection and stamps of its own: another workstation's.
    Tasks* openOn(std::unique_ptr<QWidget>& window, DBase& on, ChangeStamps& stamps, bool mailProgram = true)
    {
        // The window is the parent of the list and thereby owns it: resetting the pointer destroys
        // both. The connection and the stamps passed in have to outlive the window.
        window = std::make_unique<QWidget>();
        window->resize(640, 300);
        TasksServices services{on, m_session, stamps};
        services.today = Today;
        // Finished activities stay listed with these two options, which the tests need to find a
        // row again after completing it.
        services.options.showCompletedOfContact = true;
        services.options.hideCompletedTodos = false;
        services.offerHistory = m_offerHistory;
        services.menu.mailProgram = mailProgram;
        services.menu.billTime = m_billTime;
        auto* tasks = new Tasks(std::move(services), window.get());
        tasks->setGeometry(0, 0, 640, 300);
        // Set before the fill below, which uses them. The range runs from 30 days back to 62 days
        // ahead, so a weekly series from today shows several occurrences, among them the one on
        // day 7 that many tests pick.
        tasks->settings().startday = Today.addDays(-30);
        tasks->settings().endday = Today.addDays(62);
        tasks->settings().userId = 1;
        // The counters are shared by the lists a test opens and are not set back between them, so
        // a test that compares them with a fixed number counts the signals of all its lists
        // together.
        QObject::connect(tasks, &Tasks::Changed, [this] { ++m_changed; });
        QObject::connect(tasks, &Tasks::ChangedHistory, [this] { ++m_changedHistory; });
        // Attached before the first fill so that the fill is checked too; a model that breaks Qt's
        // rules aborts the run. There is one tester, so opening a second list moves the check to
        // that one.
        m_tester = std::make_unique<QAbstractItemModelTester>(tasks->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->show();
        tasks->ReFill(true);
        return tasks;
    }
    /// Right-clicks row `row` as a user does: the press selects it, the release pops the menu up.
    static QMenu* rightClick(Tasks& tasks, int row)
    {
        // The events go to the viewport, the widget that receives a table's mouse input. The row
        // may lie beyond the loaded ones, which is how tests reach a padding row. The menu is
        // still open on return: the caller hides it or presses a key in it.
        QTableView* grid = tasks.gridTasks;
        const QRect cell = grid->visualRect(tasks.model()->index(row, int(TaskColumn::Description)));
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, cell.center());
        return tasks.itemMenu()->mnPopup;
    }
    // Finds a row by key and day together, because the occurrences of a series share one key. For
    // a series from today, the same id matches on day 0, day 7, day 14 and so on. Padding rows are
    // not searched, and -1 means not listed.
    static int rowOf(const Tasks& tasks, int id, const QDate& day)
    {
        for (int row = 0; row < tasks.model()->rowsLoaded(); ++row)
            if (tasks.model()->taskRow(row).rec.displayKey() == id && tasks.model()->taskRow(row).rec.StartD == day)
                return row;
        return -1;
    }
    /// The enabled items of the menu, by name.
    static QStringList enabledItems(const ActivityItemMenu& menu)
    {
        // Names come in menu order, and comparing two QStringLists respects order, so an expected
        // list has to be written in that order as well.
        QStringList names;
        for (QAction* action : menu.mnPopup->actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                names << action->objectName();
        return names;
    }

    Session m_session;
    // Built in SetUp(), since it needs the open database.
    std::unique_ptr<ChangeStamps> m_stamps;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_otherWindow;
    // Checks the model of the list opened last.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Answers message boxes from a script and keeps their titles and texts for the tests to
    // compare.
    ScriptedMessages m_messages;
    RecordingUrlOpener m_urls;
    // One entry for each launch of the mail program.
    QList<QStringList> m_mailPrograms;
    bool m_offerHistory = false;
    bool m_billTime = false;
    int m_changed = 0;
    int m_changedHistory = 0;
};

TEST_P(TaskItemCommandsTest, TheMenuIsEnabledByTheRowUnderThePointer)
{
    const QString file = tempPath("notes.txt");
    // The temporary QFile creates an empty file and closes it again at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    const QStringList all{"mnAdd", "mnEdit", "mnCompleted", "mnDelete", "mnCorrespondence", "mnBusinessCard",
                          "mnPerson", "mnProject", "mnAttachment", "mnEmailText", "mnEmailAttachment", "mnProperties"};
    // Works on a copy of the full list, so the names that remain keep their menu order.
    auto without = [&all](const QStringList& gone) {
        QStringList rest = all;
        for (const QString& name : gone)
            rest.removeAll(name);
        return rest;
    };
    struct Case {
        const char* name;
        Item item;
        bool mailProgram;
        bool access;
        bool padding;           ///< click the padding row below the activity
        QStringList enabled;
    };
    // Each case differs from the first in one respect, and its expected list names what that
    // respect takes away. Without access the changing commands go, while looking, mailing and
    // Properties stay. On a padding row there is no activity to act on, which leaves New and
    // E-mail Text.
    const Case cases[] = {
        {"activity with contact, project and attachment", {.project = 4, .attachment = file}, true, true, false, all},
        {"no contact", {.client = 0, .project = 4, .attachment = file}, true, true, false,
         without({"mnCorrespondence", "mnBusinessCard", "mnPerson"})},
        {"no project", {.attachment = file}, true, true, false, without({"mnProject"})},
        {"no attachment", {.project = 4}, true, true, false, without({"mnAttachment", "mnEmailAttachment"})},
        {"mailto links only", {.project = 4, .attachment = file}, false, true, false, without({"mnEmailAttachment"})},
        {"no access", {.project = 4, .attachment = file}, true, false, false,
         without({"mnAdd", "mnEdit", "mnCompleted", "mnDelete", "mnCorrespondence"})},
        {"padding row", {.project = 4, .attachment = file}, true, true, true, {"mnAdd", "mnEmailText"}},
    };
    for (const Case& c : cases) {
        // The table is emptied so that row 0 is this case's activity and nothing else is loaded.
        db().Execute("DELETE FROM reminder");
        add(c.item);
        Tasks* tasks = open(c.mailProgram);
        tasks->setHasAccess(c.access);
        ASSERT_EQ(tasks->model()->rowsLoaded(), 1) << c.name;
        // With one row loaded, index 0 is the activity and index 2 lies in the padding below it.
        QMenu* menu = rightClick(*tasks, c.padding ? 2 : 0);
        EXPECT_TRUE(menu->isVisible()) << c.name << ": the release of the right button pops the menu up";
        EXPECT_EQ(tasks->gridTasks->currentIndex().row(), c.padding ? 2 : 0) << c.name << ": the press selects the row";
        EXPECT_EQ(enabledItems(*tasks->itemMenu()), c.enabled)
            << c.name << ": " << enabledItems(*tasks->itemMenu()).join(' ').toStdString();
        // Closed before the next case, whose open() destroys this list.
        menu->hide();
    }
}

TEST_P(TaskItemCommandsTest, CaptionsInOrderWithoutBillTime)
{
    add({});
    Tasks* tasks = open();
    QStringList captions;
    // Hidden actions are listed here too, so the missing Bill Time entry is shown to be absent
    // from the menu and not merely invisible. Separators are written as a dash to pin down the
    // grouping.
    for (QAction* action : tasks->itemMenu()->mnPopup->actions())
        captions << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"&New...", "&Edit...", "&Complete/Uncomplete", "&Delete", "Change to Histo&ry", "-",
                                     "&View Contact's Business Card...", "&Go To Contact", "G&o To Project",
                                     "&Attachment", "-", "E&mail Text", "Ema&il Attachment", "-", "&Properties"}));
    // Narrowing the list to one contact or one project hides the entries that would lead to where
    // the user already is.
    tasks->setPerson(7);
    EXPECT_FALSE(tasks->itemMenu()->mnPerson->isVisible()) << "a contact's own list does not go to the contact";
    EXPECT_FALSE(tasks->itemMenu()->mnBusinessCard->isVisible());
    tasks->setProject(4);
    EXPECT_FALSE(tasks->itemMenu()->mnProject->isVisible());
}

TEST_P(TaskItemCommandsTest, CompletingFromTheMenuWritesAndReloads)
{
    // Starts at 50 percent to show that completing goes to 100, and that reopening goes to 0 and
    // does not bring the 50 back.
    const int id = add({.status = 50});
    Tasks* tasks = open();
    QMenu* menu = rightClick(*tasks, 0);
    // C is the mnemonic of Complete/Uncomplete and no other entry uses it, so the key triggers
    // that command in the open menu.
    QTest::keyClick(menu, Qt::Key_C);
    EXPECT_EQ(column(id, "status").toInt(), 100);
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(m_changedHistory, 0);
    ASSERT_EQ(tasks->model()->rowsLoaded(), 1);
    EXPECT_TRUE(tasks->model()->data(tasks->model()->index(0, int(TaskColumn::Description)), Qt::FontRole)
                    .value<QFont>()
                    .strikeOut())
        << "a finished row is struck through";
    EXPECT_EQ(tasks->selectedId(), id) << "the row stays selected";
    // Called without a new click: it works on the selection, which has to have survived the
    // reload.
    tasks->Completed();
    EXPECT_EQ(column(id, "status").toInt(), 0) << "the second time reopens it, at 0 percent";
    EXPECT_EQ(m_changed, 2);
}

TEST_P(TaskItemCommandsTest, AnOccurrenceIsCompletedOnTheDayOfItsRow)
{
    const int series = weekly(Today);
    Tasks* tasks = open();
    const QDate nextWeek = Today.addDays(7);
    const int row = rowOf(*tasks, series, nextWeek);
    ASSERT_GE(row, 0);
    // The click is there to select the row; Completed() then acts on the selection, so the menu
    // can be closed at once.
    rightClick(*tasks, row)->hide();
    // Answers are scripted ahead because the command asks while it runs. No means this occurrence
    // alone: its day goes into RCompleted and the status of the series stays 0.
    m_messages.answer(vbNo);
    tasks->Completed();
    EXPECT_EQ(m_messages.titles(), QStringList{"Complete Recurring series?"});
    EXPECT_EQ(column(series, "RCompleted").toString(), nextWeek.toString(Qt::ISODate));
    EXPECT_EQ(column(series, "status").toInt(), 0);
    EXPECT_EQ(tasks->selectedId(), series);
    // The id is the same for each occurrence, so the day has to be compared as well to tell that
    // the selection did not slip to another week.
    EXPECT_EQ(tasks->model()->taskRow(tasks->gridTasks->currentIndex().row()).rec.StartD, nextWeek)
        << "the same occurrence is selected again";
    m_messages.answer(vbCancel);
    tasks->Completed();
    EXPECT_EQ(column(series, "RCompleted").toString(), nextWeek.toString(Qt::ISODate)) << "Cancel changes nothing";
}

TEST_P(TaskItemCommandsTest, CompletingWithTheHistoryOptionRaisesChangedHistory)
{
    // Set before open(), which copies it into the services of the list.
    m_offerHistory = true;
    const int id = add({});
    Tasks* tasks = open();
    rightClick(*tasks, 0)->hide();
    // Yes writes the history record in addition to completing; the activity itself stays in
    // reminder at 100 percent.
    m_messages.answer(vbYes);
    tasks->Completed();
    EXPECT_EQ(m_messages.titles(), QStringList{"Create History?"});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 1);
    EXPECT_EQ(column(id, "status").toInt(), 100);
    EXPECT_EQ(m_changedHistory, 1);

    m_messages.clear();
    // Access is withdrawn on the open list, and the finished row is still selected. Had the
    // command run, it would have reopened the row at 0.
    tasks->setHasAccess(false);
    tasks->Completed();
    EXPECT_TRUE(m_messages.titles().isEmpty()) << "without access nothing is asked";
    EXPECT_EQ(column(id, "status").toInt(), 100) << "and nothing is changed";
}

TEST_P(TaskItemCommandsTest, ChangeToHistoryRemovesTheActivity)
{
    const int id = add({});
    Tasks* tasks = open();
    QMenu* menu = rightClick(*tasks, 0);
    tasks->itemMenu()->mnCorrespondence->trigger();
    menu->hide();
    // Unlike completing with a history record, this command moves the activity: the reminder row
    // is gone, the contact has a history record, and both signals are raised once.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE client_id = 7").toInt(), 1);
    EXPECT_EQ(tasks->model()->rowsLoaded(), 0);
    EXPECT_EQ(m_changed, 1);
    EXPECT_EQ(m_changedHistory, 1);
}

TEST_P(TaskItemCommandsTest, CycleCommandsMoveTheSelectedActivity)
{
    struct Case {
        const char* key;
        QDate to;
    };
    // The targets are calendar steps from the start day, so the month cases use addMonths() and
    // not a number of days.
    const Case cases[] = {
        {"CycleOneDay", Today.addDays(1)},    {"CycleOneWeek", Today.addDays(7)},
        {"CycleTwoWeeks", Today.addDays(14)}, {"CycleOneMonth", Today.addMonths(1)},
        {"CycleSixMonths", Today.addMonths(6)}, {"CycleOneYear", Today.addYears(1)},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        // Each case starts from a fresh activity on Today; otherwise the steps would add up from
        // one case to the next.
        const int id = add({});
        Tasks* tasks = open();
        // Six months and a year lie beyond the 62 days set in openOn(), so the range is widened to
        // keep the moved activity within it.
        tasks->settings().endday = Today.addYears(2);
        rightClick(*tasks, 0)->hide();
        EXPECT_TRUE(tasks->CycleCommand(QString::fromLatin1(c.key))) << c.key;
        EXPECT_EQ(column(id, "StartD").toDateTime().date(), c.to) << c.key;
    }
    Tasks* tasks = open();
    EXPECT_FALSE(tasks->CycleCommand("CycleForever"));
}

// Two workstations on the same list: the second one's Complete on its stale
// row finds the activity (or occurrence) done already. It stays done, says
// so and shows it struck through; it was reopened, the first one's
// completion undone without a word (a series asked whether to uncomplete).
TEST_P(TaskItemCommandsTest, CompletingWhatAnotherWorkstationCompletedKeepsItDone)
{
    struct Case {
        const char* name;
        bool series;
    };
    const Case cases[] = {{"an activity", false}, {"an occurrence", true}};
    // The second connection acts as user 1, the owner of the activities add() inserts, so both
    // workstations show the same list.
    second().setCurrentUserId(1);
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        const QDate day = c.series ? Today.addDays(7) : Today;
        const int id = c.series ? weekly(Today) : add({});
        // Lives for one pass of the loop, which is why the window using it is reset at the end of
        // the pass.
        ChangeStamps elsewhere(second());
        // Opened before the first workstation completes anything, so its rows are filled from the
        // old state and become stale.
        Tasks* other = openOn(m_otherWindow, second(), elsewhere);
        Tasks* tasks = open();
        rightClick(*tasks, rowOf(*tasks, id, day))->hide();
        // Needed for the series, where No completes the one occurrence; a plain activity is
        // completed without a question.
        m_messages.answer(vbNo);
        tasks->Completed();
        ASSERT_EQ(c.series ? column(id, "RCompleted").toString() == day.toString(Qt::ISODate)
                           : column(id, "status").toInt() == 100,
                  true)
            << c.name;

        m_messages.clear();
        const int row = rowOf(*other, id, day);
        ASSERT_GE(row, 0) << c.name;
        rightClick(*other, row)->hide();
        other->Completed();
        // The notice has to be the one message: a question about the series would show up in this
        // list as well.
        EXPECT_EQ(m_messages.texts(), QStringList{"This commitment has been completed meanwhile."}) << c.name;
        EXPECT_EQ(column(id, "status").toInt(), c.series ? 0 : 100) << c.name;
        EXPECT_EQ(column(id, "RCompleted").toString(), c.series ? day.toString(Qt::ISODate) : QString()) << c.name;
        // Looked up again, since the reload may have put the row elsewhere.
        const int shown = rowOf(*other, id, day);
        ASSERT_GE(shown, 0) << c.name;
        EXPECT_TRUE(other->model()->data(other->model()->index(shown, int(TaskColumn::Description)), Qt::FontRole)
                        .value<QFont>()
                        .strikeOut())
            << c.name << ": the other list shows it done now";
        EXPECT_EQ(other->gridTasks->currentIndex().row(), shown) << c.name;

        // Now shown done, its Complete reopens it, as for any done row.
        m_messages.answer(vbNo);
        other->Completed();
        // Reopening clears the day of the occurrence, which reads as an empty string, or sets the
        // status of the plain activity back to 0.
        EXPECT_EQ(column(id, c.series ? "RCompleted" : "status").toString(), c.series ? QString() : QString("0"))
            << c.name;
        // Destroyed before elsewhere goes out of scope, because the list in this window was built
        // on those stamps.
        m_otherWindow.reset();
    }
}

// The contact deleted at another workstation took its activities along:
// Complete on the row still listed here says so and the row goes; it did
// nothing, and the row stayed as if it could still be done.
TEST_P(TaskItemCommandsTest, CompletingAnActivityDeletedMeanwhileSaysSoAndDropsTheRow)
{
    // Belongs to contact 7 and survives the deletions below, so the tests can tell one row leaving
    // from the list being emptied.
    add({.text = "stays"});
    db().Execute("INSERT INTO clients (id, Name) VALUES (8, 'Jones')");
    const int gone = add({.client = 8, .text = "for a contact deleted elsewhere"});
    Tasks* tasks = open();
    ASSERT_EQ(tasks->model()->rowsLoaded(), 2);
    // Deleted directly in the table, past the list, which therefore still shows the row when the
    // command runs.
    db().Execute("DELETE FROM reminder WHERE client_id = 8");
    rightClick(*tasks, rowOf(*tasks, gone, Today))->hide();
    tasks->Completed();
    EXPECT_EQ(m_messages.texts(), QStringList{"The commitment was deleted by another user."});
    EXPECT_EQ(tasks->model()->rowsLoaded(), 1);
    EXPECT_EQ(rowOf(*tasks, gone, Today), -1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0);

    // Cycle, Change to History and Bill Time on such a row say so too and
    // the row goes as well; they left it listed (Bill Time without a word).
    QList<TimedCharge> charges;
    setChargeEntry([&charges](const TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    // A failed ASSERT returns from the test at once, so a guard removes the entry function. It is
    // declared after charges and so runs before that list, which the function refers to, is
    // destroyed.
    const auto noChargeEntry = qScopeGuard([] { setChargeEntry(nullptr); });
    const std::pair<const char*, std::function<void(Tasks&)>> others[] = {
        {"Cycle", [](Tasks& list) { list.CycleCommand("CycleOneWeek"); }},
        {"Change to History", [](Tasks& list) { list.ChangeToCorrespondence(true); }},
        {"Bill Time", [](Tasks& list) { list.Bill(); }},
        // Edit refilled without a word, as if nothing had been asked.
        {"Edit", [](Tasks& list) { list.Edit(); }},
    };
    for (const auto& [name, command] : others) {
        // A new victim for each command: it is inserted, listed by the refill and then deleted
        // behind the list's back.
        const int another = add({.client = 8, .text = "gone too"});
        tasks->ReFill(true);
        ASSERT_EQ(tasks->model()->rowsLoaded(), 2) << name;
        db().Execute("DELETE FROM reminder WHERE client_id = 8");
        m_messages.clear();
        rightClick(*tasks, rowOf(*tasks, another, Today))->hide();
        command(*tasks);
        EXPECT_EQ(m_messages.texts(), QStringList{"The commitment was deleted by another user."}) << name;
        EXPECT_EQ(tasks->model()->rowsLoaded(), 1) << name;
        EXPECT_EQ(rowOf(*tasks, another, Today), -1) << name;
        EXPECT_TRUE(tasks->gridTasks->currentIndex().isValid()) << name << ": the row left stays selected";
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0) << name;
        // Bill Time has to stop before the charge editor is called, since the activity it would
        // bill no longer exists.
        EXPECT_TRUE(charges.isEmpty()) << name;
    }
}

// Two windows on the same contact, or the planner beside it: an activity
// cycled in one list shows on its new day in the other when that one looks
// at the change stamps (on activation), on this workstation and on another.
TEST_P(TaskItemCommandsTest, ACycledActivityShowsOnItsNewDayInTheOtherLists)
{
    const int id = add({});
    Tasks* other = openIn(m_otherWindow);
    other->setPerson(7);
    // Filled before the cycle below, so this list holds the old day until it looks at the stamps.
    other->ReFill(true);
    Tasks* tasks = open();
    tasks->setPerson(7);
    tasks->ReFill(true);
    // Reads the text shown in the first row, so the lists are compared by what the user sees as
    // well as by the stored day.
    const auto when = [](Tasks& list) {
        return list.model()->index(0, int(TaskColumn::When)).data().toString();
    };
    const QString before = when(*other);
    second().setCurrentUserId(1);
    ChangeStamps elsewhere(second());
    // Read before the change to have something to compare with. The test asks for a different
    // value afterwards and assumes nothing about its form.
    const QVariant elsewhereBefore = elsewhere.GetDataChanged(ChangeKind::Schedule);

    rightClick(*tasks, 0)->hide();
    ASSERT_TRUE(tasks->CycleCommand("CycleOneWeek"));
    ASSERT_EQ(column(id, "StartD").toDateTime().date(), Today.addDays(7));
    EXPECT_NE(when(*tasks), before);

    // Does by hand the look at the stamps that activating the window would bring.
    other->CheckStatus();
    EXPECT_EQ(other->model()->taskRow(0).rec.StartD, Today.addDays(7));
    EXPECT_EQ(when(*other), when(*tasks));
    EXPECT_NE(elsewhere.GetDataChanged(ChangeKind::Schedule), elsewhereBefore);
}

// Deleted, or changed into history and removed, an activity leaves the
// lists of the owner's other workstations when they look at the stamps.
TEST_P(TaskItemCommandsTest, AnActivityRemovedLeavesTheListsOfOtherWorkstations)
{
    struct Case {
        const char* name;
        std::function<void(Tasks&)> remove;
    };
    const Case cases[] = {
        {"the Delete key",
         [this](Tasks& tasks) {
             // The Delete key asks first, so a Yes is scripted; Change to History runs without a
             // question.
             m_messages.answer(vbYes);
             QTest::keyClick(tasks.gridTasks, Qt::Key_Delete);
         }},
        {"Change to History",
         [](Tasks& tasks) {
             QMenu* menu = rightClick(tasks, 0);
             tasks.itemMenu()->mnCorrespondence->trigger();
             menu->hide();
         }},
    };
    second().setCurrentUserId(1);
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        const int id = add({});
        ChangeStamps elsewhere(second());
        // Listed at the other workstation before the removal; an empty list afterwards then proves
        // that it noticed the change.
        Tasks* other = openOn(m_otherWindow, second(), elsewhere);
        other->setPerson(7);
        other->ReFill(true);
        ASSERT_EQ(other->model()->rowsLoaded(), 1) << c.name;
        Tasks* tasks = open();
        tasks->setPerson(7);
        tasks->ReFill(true);
        rightClick(*tasks, 0)->hide();

        c.remove(*tasks);
        // Makes sure the activity is really gone from the table, so that a failure below points to
        // the other list and not to the command.
        ASSERT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 0) << c.name;
        other->CheckStatus();
        EXPECT_EQ(other->model()->rowsLoaded(), 0) << c.name << ": the other workstation still lists it";
        // The window goes before the stamps it was built on, which end with this pass.
        m_otherWindow.reset();
    }
}

TEST_P(TaskItemCommandsTest, MailAndAttachmentCommands)
{
    // The blank and the ampersand in the name show that the path reaches the desktop and the mail
    // program whole.
    const QString file = tempPath("plan & notes.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // A file of the office's documents: opened and attached without a question.
    const QString documents = QFileInfo(file).absolutePath();
    addDocumentFolder(documents);
    // Takes the folder off the list again when the test ends, also when a failed ASSERT leaves it
    // early, so that later tests do not find it registered.
    const struct Forget {
        QString folder;
        ~Forget() { removeDocumentFolder(folder); }
    } forget{documents};
    // The blanks at both ends are expected to be trimmed. The ampersand and the percent sign have
    // a meaning in a URL and must be encoded.
    add({.attachment = file, .text = "  Call Bob & ask: 50% ok?  "});
    Tasks* tasks = open();

    QMenu* menu = rightClick(*tasks, 0);
    tasks->itemMenu()->mnEmailText->trigger();
    menu->hide();
    ASSERT_EQ(m_urls.urls.size(), 1);
    // Encoded, & becomes %26 and % becomes %25. A bare & would end the body and start another
    // mailto field.
    EXPECT_EQ(m_urls.urls[0].toEncoded().toStdString(), "mailto:?body=Call%20Bob%20%26%20ask%3A%2050%25%20ok%3F");

    tasks->itemMenu()->mnAttachment->trigger();
    ASSERT_EQ(m_urls.urls.size(), 2);
    EXPECT_EQ(m_urls.urls[1], QUrl::fromLocalFile(file));

    tasks->itemMenu()->mnEmailAttachment->trigger();
    ASSERT_EQ(m_mailPrograms.size(), 1);
    // The program and five arguments: --utf8, then --attach with the attachment, then --attach
    // with a second file.
    ASSERT_EQ(m_mailPrograms[0].size(), 6);
    EXPECT_EQ(m_mailPrograms[0].mid(0, 5),
              (QStringList{"xdg-email", "--utf8", "--attach", QFileInfo(file).absoluteFilePath(), "--attach"}));
    // The second attached file carries the trimmed text of the activity, unencoded, since it does
    // not travel in a URL here.
    QFile message(m_mailPrograms[0][5]);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_EQ(message.readAll(), "Call Bob & ask: 50% ok?");
    ASSERT_EQ(m_messages.texts().size(), 1);   // where the text went
    m_messages.clear();

    // On a padding row E-mail Text sends nothing.
    rightClick(*tasks, 2)->hide();
    tasks->itemMenu()->mnEmailText->trigger();
    EXPECT_EQ(m_urls.urls.size(), 2);
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('|').toStdString();
}

TEST_P(TaskItemCommandsTest, AnAttachmentOutsideTheDocumentFoldersIsOpenedOrMailedOnlyAfterAYes)
{
    const QString file = tempPath("id_rsa");
    // Its folder is not registered with addDocumentFolder(), which is what brings up the question.
    QFile(file).open(QIODevice::WriteOnly);
    add({.attachment = file, .text = "Keys"});
    Tasks* tasks = open();
    rightClick(*tasks, 0)->hide();
    m_messages.answer(vbNo);
    tasks->itemMenu()->mnAttachment->trigger();
    m_messages.answer(vbNo);
    tasks->itemMenu()->mnEmailAttachment->trigger();
    EXPECT_TRUE(m_urls.urls.isEmpty());
    EXPECT_TRUE(m_mailPrograms.isEmpty());
    ASSERT_EQ(m_messages.texts().size(), 2);
    // The question names the canonical path, with symbolic links resolved, so the user sees which
    // file is really meant.
    for (const QString& text : m_messages.texts())
        EXPECT_TRUE(text.contains(QFileInfo(file).canonicalFilePath())) << text.toStdString();
    tasks->itemMenu()->mnAttachment->trigger();   // Yes
    EXPECT_EQ(m_urls.urls.size(), 1);
}

// Tests written with TEST_P run for the parameters their suite is instantiated with. Googletest
// combines the two when the program starts, so the tests below this line are covered like those
// above.
TAVRELL_BOTH_ENGINES(TaskItemCommandsTest);

TEST_P(TaskItemCommandsTest, BillTimeHandsTheActivitysTimeToTheChargeEditor)
{
    QList<TimedCharge> charges;
    setChargeEntry([&charges](const TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    // Adds a billing account, intype 3, for the given owner and returns its key.
    const auto billingAccount = [this](int owner) {
        return int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid) VALUES (3, 'B', ?)", {owner}));
    };
    const int only = billingAccount(7);
    // A project of contact 7 whose billacc names the first billing account.
    const int project = int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid, billacc) "
                                                    "VALUES (1, 'P', 7, ?)",
                                                    {only}));
    struct Case { const char* name; int project; bool second; int expected; };
    // The order matters, because the second account added for the middle case stays for the last
    // one. One account: it is taken. Two accounts and a project: the project's billacc decides.
    // Two accounts and no project: the choice is open, so the charge carries account 0.
    const Case cases[] = {
        {"the contact's only billing account", 0, false, only},
        {"the project's billing account", project, true, only},
        {"a contact with two billing accounts", 0, true, 0},
    };
    m_billTime = true;
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        // The count keeps the last case from adding a third account.
        if (c.second && db().scalar("SELECT COUNT(*) FROM files WHERE intype = 3").toInt() == 1)
            billingAccount(7);
        add({.project = c.project, .text = QString::fromLatin1(c.name)});
        charges.clear();
        Tasks* tasks = open();
        QStringList captions;
        for (QAction* action : tasks->itemMenu()->mnPopup->actions())
            captions << action->text();
        // Compares positions, so Bill Time has to stand directly below Change to History.
        EXPECT_EQ(captions.indexOf("&Bill Time..."), captions.indexOf("Change to Histo&ry") + 1) << c.name;
        QMenu* menu = rightClick(*tasks, 0);
        QTest::keyClick(menu, Qt::Key_B);
        ASSERT_EQ(charges.size(), 1) << c.name;
        EXPECT_EQ(charges[0].accountId, c.expected) << c.name;
        // The 30 minutes and the 9:00 below are the duration and the start that add() gives each
        // activity.
        EXPECT_EQ(charges[0].minutes, 30) << c.name;
        EXPECT_EQ(charges[0].description, QString::fromLatin1(c.name));
        EXPECT_EQ(charges[0].date, Today) << c.name;
        EXPECT_EQ(charges[0].startTime.time(), QTime(9, 0)) << c.name;
    }
    setChargeEntry(nullptr);
}

// The time billed for an occurrence of a series was spent on its day: the
// charge was dated on the day the series began, weeks before, and fell into
// another bill's period.
TEST_P(TaskItemCommandsTest, BillTimeOfAnOccurrenceDatesTheChargeOnItsDay)
{
    QList<TimedCharge> charges;
    setChargeEntry([&charges](const TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    m_billTime = true;
    // Starts 21 days back, a whole number of weeks, so occurrences fall on days -21, -14, -7, 0
    // and 7. The one on day 7 is billed, four weeks after the first.
    const int series = weekly(Today.addDays(-21));
    Tasks* tasks = open();
    const QDate nextWeek = Today.addDays(7);
    const int row = rowOf(*tasks, series, nextWeek);
    ASSERT_GE(row, 0);
    QMenu* menu = rightClick(*tasks, row);
    QTest::keyClick(menu, Qt::Key_B);
    setChargeEntry(nullptr);
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges[0].date, nextWeek);
    EXPECT_EQ(charges[0].startTime.time(), QTime(9, 0));
}

} // namespace
