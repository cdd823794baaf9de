#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "home/TodayModel.h"
#include "home/ui/AddressBookPanel.h"
#include "home/ui/Home.h"
#include "home/ui/WebBrowser.h"

#include "HomeTestOffice.h"
#include "LocalWebServer.h"
#include "support/EventualChecks.h"
#include "support/TextAsRead.h"
#include "activities/ScriptedEditor.h"
#include "activities/ui/ActivityCharges.h"
#include "foundation/DocumentOpener.h"
#include "shell/MultipleWindowMain.h"
#include "shell/ui/ViewRegistry.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

class HomeTest : public HomeDbTest {
protected:
    void TearDown() override
    {
        m_tester.reset();
        m_menus = {};
        m_toolbar.reset();
        m_window.reset();
        HomeDbTest::TearDown();
    }

    Home* open(int newsDelay = 5)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(980, 560);
        HomeServices services = makeServices(newsDelay);
        if (m_adjustServices)
            m_adjustServices(services);
        auto* home = new Home(std::move(services), m_window.get());
        home->setGeometry(0, 0, 980, 560);
        m_tester = std::make_unique<QAbstractItemModelTester>(home->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_menus = shell::ActionMenus::make(m_window.get());
        home->GoMenu(m_menus);
        home->tbLoad(0, {}, {});
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_toolbar = std::make_unique<QToolBar>();
        home->GoTB(m_toolbar.get());
        home->tbActivate();
        m_home = home;
        return home;
    }
    /// The page opened on the clock `now` late today, with a call tomorrow
    /// that today's list does not show.
    Home* openLateToday(const QDateTime& now)
    {
        m_adjustServices = [&now](HomeServices& services) {
            services.tasks.today = QDate();
            services.now = [&now] { return now; };
        };
        add({.day = Today.addDays(1), .text = "tomorrow's call"});
        Home* home = open();
        EXPECT_EQ(home->lblDate->text(), "Activities for " + FormatLongDate(Today));
        EXPECT_FALSE(texts().contains("tomorrow's call"));
        return home;
    }
    HomeServices makeServices(int newsDelay = 5)
    {
        TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        tasks.makeEditor = [this](const ActivityContext&, QWidget*) { return std::make_unique<ForwardingEditor>(m_editor); };
        HomeServices services{tasks, *m_options};
        services.newsDelay = newsDelay;
        services.news = &m_news;
        services.homeActive = [] { return true; };
        services.openWindow = [this](const shell::OpenRequest& request) { m_opened << request; };
        services.canOpen = [](ViewKind kind) { return kind != ViewKind::WebBrowser; };
        services.showMessage = [this](const shell::ReceivedMessage& message, QWidget*) {
            m_shownMessages << message.text;
            return m_messageOutcome;
        };
        services.pickRecord = [this](RecordKind kind, QWidget*) {
            m_picked << kind;
            return m_pickAnswer;
        };
        services.businessCard = [this](int contactId, QWidget*) { m_cards << contactId; };
        services.runReport = [this](qint32 reportId, const QStringList& names, const QList<int>& ids) {
            m_reports << QString("run %1 for %2 %3").arg(reportId).arg(names.join(",")).arg(ids.value(0));
        };
        services.selectReports = [this](const QStringList& names, const QList<int>& ids, QWidget*) {
            m_reports << QString("select for %1 %2").arg(names.join(",")).arg(ids.value(0));
        };
        services.addHistory = [this](int contactId, const QString& text, QWidget*) {
            m_histories << QString::number(contactId) + ": " + text;
            return m_historySaved;
        };
        return services;
    }
    QAction* button(const QString& key) const
    {
        for (QAction* a : m_toolbar->actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    QAction* menuItem(const QString& key) const
    {
        for (const QList<QAction*>* items : {&m_menus.mnMenu, &m_menus.mnSubMenu, &m_menus.mnMenu2})
            for (QAction* a : *items)
                if (a->data().toString() == key && a->isVisible())
                    return a;
        return nullptr;
    }
    int rowOf(const QString& text) const
    {
        const QList<TodayRow>& rows = m_home->model()->rows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].text == text)
                return r;
        return -1;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const TodayRow& row : m_home->model()->rows())
            if (!row.hidden)
                out << row.text;
        return out;
    }
    QPoint centreOf(int row) const
    {
        return m_home->gridToday->visualRect(m_home->model()->index(row, TodayModel::Text)).center();
    }
    void click(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(m_home->gridToday->viewport(), button, {}, centreOf(row));
    }
    void key(int keyCode)
    {
        m_home->gridToday->setFocus();
        QTest::keyClick(m_home->gridToday, Qt::Key(keyCode));
    }
    int currentRow() const { return m_home->gridToday->currentIndex().row(); }
    /// What the address book lists, in order.
    QStringList addressEntries() const
    {
        const QAbstractItemModel* model = m_home->addressBook->gridAddrBook->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 1).data().toString();
        return out;
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QToolBar> m_toolbar;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    shell::ActionMenus m_menus;
    Home* m_home = nullptr;
    ScriptedEditor m_editor;
    QList<shell::OpenRequest> m_opened;
    QStringList m_shownMessages;
    shell::MessageOutcome m_messageOutcome = shell::MessageOutcome::Read;
    QList<RecordKind> m_picked;
    int m_pickAnswer = 0;
    QList<int> m_cards;
    QStringList m_reports;
    QStringList m_histories;
    bool m_historySaved = true;
    /// Changes what `open` hands the view.
    std::function<void(HomeServices&)> m_adjustServices;
};

} // namespace

// The Home window of multiple-window mode, with room in the workspace,
// opens wide enough to show its date heading whole.
TEST_P(HomeTest, TheHomeWindowOfMultipleWindowModeShowsItsHeadingWhole)
{
    struct Case {
        const char* name;
        bool planner;
    };
    const Case cases[] = {{"with the planner right", true}, {"without it", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.planner)
            m_session.rights.setLevelRights(QString(245, u'1'));
        else
            withoutRight(4);
        shell::ViewRegistry::instance().add(ViewKind::Home,
                                            [this](QWidget* parent) { return new Home(makeServices(), parent); });
        const auto unregister = qScopeGuard([] { shell::ViewRegistry::instance().remove(ViewKind::Home); });
        MultipleWindowMain main(db(), *m_options);
        ASSERT_TRUE(main.multiple());
        shell::frmChild* child = main.open(ViewKind::Home);
        QApplication::processEvents();
        ASSERT_NE(child, nullptr);
        auto* home = dynamic_cast<Home*>(child->u);
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(home->lblDate->text(), (c.planner ? "Activities for " : "") + FormatLongDate(Today));
        EXPECT_TRUE(main.main.mdiArea()->viewport()->rect().contains(child->geometry()))
            << "the window stays inside the workspace";
        const int text = home->lblDate->fontMetrics().horizontalAdvance(home->lblDate->text());
        EXPECT_GE(home->lblDate->contentsRect().width(), text)
            << "heading " << home->lblDate->width() << " for a text of " << text << " in a window of "
            << child->width();
        EXPECT_GE(home->lblDate->geometry().left(), 0);
        child->resize(300, 300);
        EXPECT_EQ(child->width(), 300) << "a hint for the opening, never a fixed minimum";
    }
}

// A page narrower than its heading (a small main window, windows tiled
// side by side) sets the heading smaller, so it still reads whole; it was
// cut at its start ("ties for Monday, ...").
TEST_P(HomeTest, ANarrowPageShowsItsDateHeadingWhole)
{
    Home* home = open();
    const QString heading = "Activities for " + FormatLongDate(Today);
    ASSERT_EQ(home->lblDate->text(), heading);
    const QFont designed = home->lblDate->font();
    const int hint = home->minimumSizeHint().width();
    ASSERT_LT(400, hint) << "the heading needs more than the narrow widths below";
    for (const int width : {hint - 60, 500, 400}) {
        SCOPED_TRACE(width);
        home->resize(width, 400);
        EXPECT_EQ(home->lblDate->text(), heading);
        const int text = home->lblDate->fontMetrics().horizontalAdvance(heading);
        EXPECT_LE(text, home->lblDate->contentsRect().width()) << "in a heading of " << home->lblDate->width();
        EXPECT_GE(home->lblDate->geometry().left(), 0);
        EXPECT_LT(home->lblDate->font().pointSizeF(), designed.pointSizeF());
        EXPECT_EQ(home->minimumSizeHint().width(), hint) << "the window's need stays the designed heading's";
    }
    home->resize(980, 560);
    EXPECT_EQ(home->lblDate->font().pointSizeF(), designed.pointSizeF()) << "wide again, the heading is as designed";
}

TEST_P(HomeTest, TheHeadingAndTheNotebookFollowThePlannerRight)
{
    struct Case {
        const char* name;
        bool planner;
        QString heading;
        int sevenths;
        QString menuTitle;
        int buttons;
    };
    const QString date = FormatLongDate(Today);
    const Case cases[] = {
        {"with the planner right", true, "Activities for " + date, 4, "Today's &Activities", 14},
        {"without it", false, date, 3, "&Business Development", 0},
    };
    for (const Case& c : cases) {
        if (c.planner)
            m_session.rights.setLevelRights(QString(245, u'1'));
        else
            withoutRight(4);
        Home* home = open();
        EXPECT_EQ(home->lblDate->text(), c.heading) << c.name;
        EXPECT_EQ(home->picDate->width(), 980 * c.sevenths / 7) << c.name;
        EXPECT_EQ(m_menus.mnActions1->title(), c.menuTitle) << c.name;
        EXPECT_EQ(m_menus.mnActions1->menuAction()->isVisible(), c.planner) << c.name << ": without news feeds nothing to offer";
        EXPECT_EQ(m_toolbar->actions().size(), c.buttons) << c.name;
        EXPECT_EQ(m_menus.mnActions2->title(), "&Lookup") << c.name;
        EXPECT_TRUE(home->lblFiles->text() == " Files") << c.name;
        EXPECT_LT(home->gridToday->geometry().right(), home->picDate->width()) << c.name;
    }
}

TEST_P(HomeTest, FindChangesNothingStopUnloadNeverRefusesAndEachActivationRebuilds)
{
    Home* home = open();
    const QStringList before = texts();
    home->Find(12, true, true, true, 3);
    EXPECT_EQ(texts(), before);
    add({.text = "new item"});
    home->tbActivate();
    EXPECT_GE(rowOf("new item"), 0) << "activation reads the list again";
    db().Execute("DELETE FROM reminder");
    home->tbActivate();
    EXPECT_EQ(rowOf("new item"), -1) << "every activation, not only the first";
    EXPECT_EQ(home->StopUnload(), 0);
    EXPECT_EQ(m_shownMessages, QStringList{}) << "loading shows no message";
}

TEST_P(HomeTest, TheCommandsFollowTheSelectedRow)
{
    m_options->SaveOption(21, "Options", 0);
    message("About nobody");
    message("About Smith", 7, 1, 5);
    // Deleting a contact leaves the messages about it.
    message("About a contact deleted since", 999, 1, 3);
    const int project = add({.start = at(9), .text = "for a project"});
    db().Execute("INSERT INTO files (id, accnum, title, intype) VALUES (40, 'P-1', 'Plan', 1)");
    db().Execute("UPDATE reminder SET accid = 40 WHERE id = ?", {project});
    // Deleting a contact leaves its activities too.
    add({.start = at(10), .text = "about a contact deleted since", .client = 999});
    const int attached = add({.start = at(11), .text = "with a file", .client = 7});
    db().Execute("UPDATE reminder SET attachment = '/tmp/x.pdf' WHERE id = ?", {attached});
    m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Headline", "https://n.example/1"}}}};
    // Bill Time is offered only with a charge editor to open.
    activities::setChargeEntry([](const activities::TimedCharge&, QWidget*) { return false; });
    const auto noChargeEntry = qScopeGuard([] { activities::setChargeEntry(nullptr); });
    open();

    struct Case {
        const char* name;
        QString text;
        QStringList on;
    };
    const QStringList all{"Edit", "Completed", "Delete", "CycleOneDay", "BillTime", "Goto", "GotoProject", "BusinessCard",
                          "ChangetoCorrespondence", "Attach", "emailtext", "emailattach"};
    const Case cases[] = {
        {"a heading", "Messages", {}},
        {"a message without a contact", "About nobody", {"Edit", "Completed"}},
        {"a message about a contact", "Smith - About Smith",
         {"Edit", "Completed", "Goto", "BusinessCard", "ChangetoCorrespondence"}},
        // Its contact gone, a message reads and acts as one about nobody: the
        // row began " - ", and Go To, Card and Change to History only said the
        // contact could not be found (the history editor after it was filled in).
        {"a message about a deleted contact", "About a contact deleted since", {"Edit", "Completed"}},
        {"an activity with a project, no contact", "09:00 AM : (P) P-1 - for a project",
         {"Edit", "Completed", "Delete", "CycleOneDay", "BillTime", "GotoProject", "emailtext"}},
        // Its contact gone, an activity reads and acts as one about nobody:
        // the row read "10:00 AM :  - about ...", with the contact commands.
        {"an activity of a deleted contact", "10:00 AM : about a contact deleted since",
         {"Edit", "Completed", "Delete", "CycleOneDay", "BillTime", "emailtext"}},
        {"an attachment while mail goes through links", "11:00 AM : Smith - with a file",
         {"Edit", "Completed", "Delete", "CycleOneDay", "BillTime", "Goto", "BusinessCard", "ChangetoCorrespondence",
          "Attach", "emailtext"}},
        // A headline is opened, nothing else: there is no activity to complete, delete, cycle, bill or mail.
        {"a news headline", "Headline", {"Edit"}},
    };
    for (const Case& c : cases) {
        const int row = rowOf(c.text);
        ASSERT_GE(row, 0) << c.name << ": " << texts().join(" | ").toStdString();
        click(row);
        ASSERT_EQ(currentRow(), row) << c.name;
        for (const QString& k : all) {
            const bool expected = c.on.contains(k);
            if (QAction* b = button(k)) {
                EXPECT_EQ(b->isEnabled(), expected) << c.name << ": button " << k.toStdString();
            }
            if (QAction* m = menuItem(k)) {
                EXPECT_EQ(m->isEnabled(), expected) << c.name << ": menu " << k.toStdString();
            }
        }
    }
    ASSERT_TRUE(button("Edit") && button("BillTime") && menuItem("emailattach") && menuItem("GotoProject"))
        << "every command is there to enable";
}

TEST_P(HomeTest, DeleteNeverRemovesAMessageAndHidesOneCommitment)
{
    message("Keep me");
    const int id = add({.text = "drop me"});
    Home* home = open();
    const int messageRow = rowOf("Keep me");
    click(messageRow);
    key(Qt::Key_Delete);
    EXPECT_EQ(m_messages.texts(), QStringList{}) << "no question for a message";
    EXPECT_EQ(texts(), (QStringList{"", "Messages", "Keep me", "", "Today's Appointments", "", "Due Today", "drop me"}));

    click(rowOf("drop me"));
    m_messages.answer(vbNo);
    key(Qt::Key_Delete);
    EXPECT_EQ(m_messages.titles(), QStringList{"Delete Commitment(s)?"});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 1) << "No keeps it";

    m_messages.answer(vbYes);
    key(Qt::Key_Delete);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 0);
    EXPECT_FALSE(texts().contains("drop me")) << "the row is hidden in place";
    EXPECT_TRUE(home->gridToday->isRowHidden(rowOf("drop me")));
    EXPECT_EQ(m_stamps->GetDataChanged(ChangeKind::Schedule).isValid(), true);
}

// Activities of one day and time are listed in the order they were
// entered, on a server office too, and keep their places when one of them
// is changed: the server hands rows of equal keys back in any order (a
// changed row last), and the list shuffled at each refresh.
TEST_P(HomeTest, ActivitiesOfOneDayAndTimeKeepTheOrderTheyWereEnteredIn)
{
    QStringList calls;
    QStringList tasks;
    QList<int> changed;
    for (int i = 1; i <= 12; ++i) {
        calls << QString("10:00 AM : call %1").arg(i);
        tasks << QString("task %1").arg(i);
        const int call = add({.start = at(10), .end = at(11), .text = QString("call %1").arg(i)});
        const int task = add({.text = tasks.last()});
        if (i % 4 == 1)
            changed << call << task;
    }
    const auto change = [&](int priority) {
        for (int id : changed)
            db().Execute("UPDATE reminder SET Priority = ? WHERE id = ?", {priority, id});
    };
    change(1);
    open();
    const QStringList expected =
        QStringList{"", "Today's Appointments"} + calls + QStringList{"", "Due Today"} + tasks;
    EXPECT_EQ(texts(), expected);
    change(2);
    key(Qt::Key_F5);
    EXPECT_EQ(texts(), expected) << "a refresh after a change keeps the order";
}

TEST_P(HomeTest, F5RebuildsAndHomeAndEndGoToTheFirstAndLastItem)
{
    message("First");
    add({.text = "middle"});
    Home* home = open();
    add({.text = "zz added"});
    key(Qt::Key_F5);
    EXPECT_GE(rowOf("zz added"), 0);
    key(Qt::Key_Home);
    EXPECT_EQ(currentRow(), rowOf("First"));
    key(Qt::Key_End);
    EXPECT_EQ(currentRow(), rowOf("zz added"));
    (void)home;
}

// Shift+End and Shift+Home extend the selection, so the keyboard alone can
// take every item from one to the end (to delete or complete them at once);
// they selected the last or the first item alone, and Delete then asked
// about the selection and deleted that one.
TEST_P(HomeTest, ShiftWithHomeOrEndExtendsTheSelection)
{
    message("First");
    for (int i = 0; i < 5; ++i)
        add({.start = QDateTime(Today, QTime(8 + i, 0)), .text = QString("call %1").arg(i)});
    Home* home = open();
    const auto selected = [home] {
        QStringList out;
        for (const QModelIndex& index : home->gridToday->selectionModel()->selectedRows())
            out << index.siblingAtColumn(TodayModel::Text).data().toString();
        out.sort();
        return out;
    };
    const QString from = "09:00 AM : call 1";
    click(rowOf(from));
    home->gridToday->setFocus();
    QTest::keyClick(home->gridToday, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QStringList{from, "10:00 AM : call 2", "11:00 AM : call 3", "12:00 PM : call 4"}));
    click(rowOf(from));
    // A quick hand lets Shift go before the key comes up.
    QTest::keyPress(home->gridToday, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyRelease(home->gridToday, Qt::Key_Home);
    const QStringList upward = selected();
    EXPECT_TRUE(upward.contains("First") && upward.contains("08:00 AM : call 0") && upward.contains(from))
        << upward.join(" | ").toStdString();
    EXPECT_FALSE(upward.contains("10:00 AM : call 2"));
    key(Qt::Key_End);
    EXPECT_EQ(selected(), QStringList{"12:00 PM : call 4"}) << "End alone still goes to the last item";
}

// A selection widened up onto a message (Shift+Home, a shift-click upward)
// has the message as its current row: Delete, key and button, stayed off
// and did nothing, though the selection held activities. It deletes them, as
// it does when the current row is one of them, and keeps the message.
TEST_P(HomeTest, DeleteTakesTheActivitiesOfASelectionEndingOnAMessage)
{
    struct Case {
        const char* name;
        bool byMouse;
        bool byButton;
    };
    const Case cases[] = {
        {"Shift+Home, the Delete key", false, false},
        {"Shift+Home, the Delete button", false, true},
        {"a shift-click upward, the Delete key", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM reminder");
        db().Execute("DELETE FROM message");
        message("Keep me");
        const int early = add({.start = QDateTime(Today, QTime(8, 0)), .text = "early"});
        const int late = add({.start = QDateTime(Today, QTime(9, 0)), .text = "late"});
        Home* home = open();
        click(rowOf("09:00 AM : late"));
        home->gridToday->setFocus();
        if (c.byMouse) {
            QTest::mouseClick(home->gridToday->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(rowOf("Keep me")));
        } else {
            QTest::keyClick(home->gridToday, Qt::Key_Home, Qt::ShiftModifier);
        }
        ASSERT_EQ(home->model()->rowAt(currentRow())->itemType(), TodayType::Message) << "the current row is the message";
        ASSERT_TRUE(button("Delete") && menuItem("Delete"));
        EXPECT_TRUE(button("Delete")->isEnabled());
        EXPECT_TRUE(menuItem("Delete")->isEnabled());
        EXPECT_FALSE(button("BillTime")->isEnabled()) << "the commands on one activity still follow the current row";
        m_messages.answer(vbYes);
        if (c.byButton) {
            // The host runs an enabled button's key.
            home->tbClick("Delete");
        } else {
            key(Qt::Key_Delete);
        }
        EXPECT_EQ(m_messages.titles(), QStringList{"Delete Commitment(s)?"});
        for (int id : {early, late})
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 0) << id;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 1) << "the message stays";
        EXPECT_TRUE(texts().contains("Keep me"));
        EXPECT_FALSE(texts().contains("08:00 AM : early") || texts().contains("09:00 AM : late"))
            << texts().join(" | ").toStdString();
        m_messages.clear();
    }
}

// Home over a list longer than the page shows its top, the first heading
// with the first item: it scrolled the item to the top edge, so the
// "Messages" heading above it stayed out of sight.
TEST_P(HomeTest, HomeOverALongListShowsItsTopWithTheFirstHeading)
{
    message("First");
    for (int i = 0; i < 200; ++i)
        add({.start = QDateTime(Today, QTime(8, 0)), .text = QString("call %1").arg(i)});
    Home* home = open();
    key(Qt::Key_End);
    ASSERT_GT(home->gridToday->verticalScrollBar()->value(), 0) << "the list is longer than the page";
    key(Qt::Key_Home);
    EXPECT_EQ(currentRow(), rowOf("First"));
    QTableView* grid = home->gridToday;
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(home->model()->index(rowOf("Messages"), TodayModel::Text))))
        << "the heading is in sight";
}

TEST_P(HomeTest, TheLetterTRebuildsTheTodayListFromEitherGrid)
{
    add({.text = "middle"});
    Home* home = open();
    add({.text = "zz first added"});
    home->gridToday->setFocus();
    QTest::keyClicks(home->gridToday, "t");
    EXPECT_GE(rowOf("zz first added"), 0) << "from the today list";

    add({.text = "zz second added"});
    home->addressBook->gridAddrBook->setFocus();
    QTest::keyClicks(home->addressBook->gridAddrBook, "t");
    EXPECT_GE(rowOf("zz second added"), 0) << "from the address book";
}

// Tab goes on to the next control from either list, as from any other box,
// and leaves the row the user chose selected.
TEST_P(HomeTest, TabLeavesEitherListWithItsRowKept)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1), "
                 "(21, 'Ann Avery', 'Avery', 'Ann', 1)");
    add({.text = "first"});
    add({.text = "second"});
    Home* home = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    click(rowOf("first"));
    home->gridToday->setFocus();
    QTest::keyClick(home->gridToday, Qt::Key_Tab);
    EXPECT_EQ(currentRow(), rowOf("first")) << "the row stays";
    EXPECT_NE(QApplication::focusWidget(), home->gridToday) << "the focus leaves the today list";

    QTableView* book = home->addressBook->gridAddrBook;
    ASSERT_EQ(book->model()->rowCount(), 2);
    book->setFocus();
    book->setCurrentIndex(book->model()->index(0, 1));
    QTest::keyClick(book, Qt::Key_Tab);
    EXPECT_EQ(book->currentIndex().row(), 0) << "the entry stays";
    EXPECT_NE(QApplication::focusWidget(), book) << "the focus leaves the address book";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), book) << "Shift+Tab comes back";
    EXPECT_EQ(book->currentIndex().row(), 0);
}

TEST_P(HomeTest, DoubleClickAndEnterOpenTheItem)
{
    m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Headline", "https://n.example/1"}}}};
    const int id = add({.text = "edit me"});
    message("Read me");
    Home* home = open();

    click(rowOf("edit me"));
    QTest::mouseDClick(home->gridToday->viewport(), Qt::LeftButton, {}, centreOf(rowOf("edit me")));
    ASSERT_EQ(m_editor.shown.size(), 1) << "the double-click edits the commitment";
    EXPECT_EQ(m_editor.shown.first().id, id);

    click(rowOf("Read me"));
    key(Qt::Key_Return);
    EXPECT_EQ(m_shownMessages, QStringList{"Read me"}) << "Enter opens the message";
    EXPECT_EQ(db().scalar("SELECT viewed FROM message").toBool(), true) << "closed: kept as read";

    m_messageOutcome = shell::MessageOutcome::Completed;
    key(Qt::Key_Return);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 0) << "completed: removed";
    EXPECT_FALSE(texts().contains("Read me"));
    EXPECT_EQ(currentRow(), rowOf("edit me")) << "the selection moves on to the next item";
    EXPECT_TRUE(home->commands().item) << "and the commands follow it";

    click(rowOf("Headline"));
    key(Qt::Key_Return);
    ASSERT_EQ(m_opened.size(), 0) << "no browser view in this program: the desktop's browser";
}

// A headline whose link is no web page (a feed naming a file or a command) is
// refused before any window is made for it: the browser window was opened
// and stayed empty behind the refusal. The desktop's browser is not handed
// it either, and says so now instead of nothing.
TEST_P(HomeTest, ANewsLinkThatIsNoWebPageIsRefusedWithoutABrowserWindow)
{
    struct Case {
        const char* name;
        QString link;
        bool ownBrowser;
        QString message;
    };
    const Case cases[] = {
        {"a file, the program's browser", "file:///etc/passwd", true, "Links of the kind \"file:\" are not opened."},
        {"a command, the program's browser", "javascript:alert(1)", true,
         "Links of the kind \"javascript:\" are not opened."},
        {"a file, the desktop's browser", "file:///etc/passwd", false, "Links of the kind \"file:\" are not opened."},
        // Read again behind "http://", this went to the host "https" of the
        // local network, unencrypted; a link that reads as no address is not
        // opened, without a word.
        {"no address, the program's browser", "https://two words/1", true, ""},
        {"no address, the desktop's browser", "https://two words/1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        m_opened.clear();
        struct Desktop : UrlOpener {
            QStringList handed;
            bool openUrl(const QUrl& url) override
            {
                handed << url.toString();
                return true;
            }
        } desktop;
        setUrlOpener(&desktop);
        const auto noOpener = qScopeGuard([] { setUrlOpener(nullptr); });
        const QStringList& handed = desktop.handed;
        m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Headline", c.link}}}};
        m_adjustServices = [&c](HomeServices& services) {
            services.canOpen = [&c](ViewKind kind) { return kind != ViewKind::WebBrowser || c.ownBrowser; };
        };
        open();
        click(rowOf("Headline"));
        key(Qt::Key_Return);
        EXPECT_TRUE(m_opened.isEmpty()) << "no browser window";
        EXPECT_TRUE(handed.isEmpty()) << handed.join(u'|').toStdString();
        EXPECT_EQ(m_messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    // A web page still opens in the program's browser.
    m_messages.clear();
    m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Headline", "https://n.example/1"}}}};
    m_adjustServices = [](HomeServices& services) { services.canOpen = [](ViewKind) { return true; }; };
    open();
    click(rowOf("Headline"));
    key(Qt::Key_Return);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first().kind, ViewKind::WebBrowser);
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

// The keyboard alone reaches the action menu: the menu key
// over the list opens it beside the selected row, as the right button does;
// the list let the request go and nothing opened.
TEST_P(HomeTest, TheMenuKeyOpensTheActionMenuAtTheSelectedRow)
{
    add({.text = "one"});
    add({.text = "two"});
    Home* home = open();
    const int row = rowOf("two");
    click(row);
    home->gridToday->setFocus();
    // What the window hands the focused list for the menu key.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), home->gridToday->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(home->gridToday, &menuKey);
    ASSERT_TRUE(m_menus.mnActions1->isVisible());
    const QRect cell(home->gridToday->viewport()->mapToGlobal(home->gridToday->visualRect(home->model()->index(row, TodayModel::Text)).topLeft()),
                     home->gridToday->visualRect(home->model()->index(row, TodayModel::Text)).size());
    EXPECT_LE(std::abs(m_menus.mnActions1->geometry().top() - cell.bottom()), cell.height()) << "beside the row";
    m_menus.mnActions1->hide();
    EXPECT_EQ(currentRow(), row);
    EXPECT_TRUE(home->gridToday->hasFocus() || QApplication::focusWidget() == home->gridToday);
}

// Each item of the action menu keeps its access letter to itself: the
// wizard's item at the menu's end took the "D" of "&Delete", and a letter
// two items share only moves between them, so D in the menu deleted nothing.
TEST_P(HomeTest, TheAccessLettersOfDeleteAndOfTheWizardEachRunTheirItem)
{
    BusDevSettings busDev;
    m_adjustServices = [&busDev](HomeServices& services) { services.busDev = &busDev; };
    add({.text = "call"});
    open();
    click(rowOf("call"));
    QMenu* menu = m_menus.mnActions1;
    for (const auto& [letter, key] : {std::pair{Qt::Key_D, "Delete"}, std::pair{Qt::Key_S, "BusDev"}}) {
        SCOPED_TRACE(key);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toString() == QLatin1String(key))
                item = a;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        QSignalSpy triggered(item, &QAction::triggered);
        menu->popup(m_window->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, letter);
        EXPECT_EQ(triggered.count(), 1);
        menu->close();
    }
}

TEST_P(HomeTest, TheRightButtonSelectsTheRowAndOpensTheActionMenu)
{
    add({.text = "one"});
    add({.text = "two"});
    Home* home = open();
    const int row = rowOf("two");
    QTest::mousePress(home->gridToday->viewport(), Qt::RightButton, {}, centreOf(row));
    EXPECT_EQ(currentRow(), row);
    QTest::mouseRelease(home->gridToday->viewport(), Qt::RightButton, {}, centreOf(row));
    EXPECT_TRUE(m_menus.mnActions1->isVisible());
    m_menus.mnActions1->hide();
    EXPECT_EQ(home->model()->index(row, TodayModel::Text).data(Qt::ToolTipRole).toString(), "two");

    // The right button on the view beside the list selects the row at that height.
    const int one = rowOf("one");
    const QPoint beside(home->lblBackGround->geometry().left() + 2,
                        home->gridToday->viewport()->mapTo(home, centreOf(one)).y());
    QTest::mousePress(home, Qt::RightButton, {}, beside);
    EXPECT_EQ(currentRow(), one);
}

// A colleague's activity whose text reads as HTML: the pointer over it shows
// the text as it was typed, neither a heading nor a picture read from a file
// of this computer.
TEST_P(HomeTest, TheToolTipShowsAnActivityTextThatLooksLikeHtmlAsTyped)
{
    const QString typed = "<h1>Urgent</h1><img src=\"/etc/hostname\">call <b>now</b>";
    add({.text = typed});
    add({.text = "plain call"});
    open();
    EXPECT_EQ(restPointer(m_home->gridToday->viewport(), centreOf(rowOf(typed))), typed);
    EXPECT_EQ(restPointer(m_home->gridToday->viewport(), centreOf(rowOf("plain call"))), "plain call");
    QToolTip::hideText();
}

TEST_P(HomeTest, AFailingRefreshLeavesTheListDrawnAndTellsOnce)
{
    message("Hi");
    add({.text = "call"});
    m_news.fail = true;
    Home* home = open();
    EXPECT_TRUE(home->gridToday->updatesEnabled());
    EXPECT_FALSE(home->isLoading());
    EXPECT_EQ(m_messages.texts(), QStringList{"The news feeds cannot be read."});
    EXPECT_EQ(texts(), (QStringList{"", "Messages", "Hi", "", "Today's Appointments", "", "Due Today", "call"}))
        << "what was read before the failure is shown";
    home->tbActivate();
    EXPECT_EQ(m_messages.texts().size(), 1) << "told once";
    m_news.fail = false;
    home->tbActivate();
    m_news.fail = true;
    home->tbActivate();
    EXPECT_EQ(m_messages.texts().size(), 2) << "a new failure after a good refresh is told again";
    EXPECT_TRUE(home->gridToday->updatesEnabled());
}

TEST_P(HomeTest, TheNewsTimerRefreshesInPlaceEveryDelay)
{
    struct Case {
        const char* name;
        int delay;
        int ticks;
        int refreshes;
    };
    const Case cases[] = {
        {"delay 3: minutes 1 and 4", 3, 5, 2},
        {"delay 0 counts as one minute", 0, 3, 3},
    };
    message("Hi");
    for (const Case& c : cases) {
        m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Old", "o"}}}};
        Home* home = open(c.delay);
        const int reads = m_news.reads;
        const int newsRow = home->todayList().newsRow();
        m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"New", "n"}}}};
        for (int i = 0; i < c.ticks; ++i)
            home->newsTick();
        EXPECT_EQ(m_news.reads - reads, c.refreshes) << c.name;
        EXPECT_EQ(texts().mid(newsRow), (QStringList{"", "News", "New"})) << c.name;
        EXPECT_EQ(home->Timer1->interval(), 60000) << c.name;
    }
}

// A feed that cannot be reached says so in a message box at each read: a
// refresh falling due while such a box (or any dialog) is up waits until it
// is closed, so a page left open never piles one box on another.
TEST_P(HomeTest, TheNewsTimerWaitsWhileAMessageBoxIsUp)
{
    message("Hi");
    m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"Old", "o"}}}};
    Home* home = open(1);
    const int reads = m_news.reads;
    const int newsRow = home->todayList().newsRow();
    m_news.feeds = {{.title = "News", .numberToShow = 1, .items = {{"New", "n"}}}};
    QMessageBox box(QMessageBox::Critical, "Tavrell", "Connection refused", QMessageBox::Ok, m_window.get());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    for (int i = 0; i < 3; ++i)
        home->newsTick();
    EXPECT_EQ(m_news.reads, reads) << "no feed read behind the box";
    EXPECT_EQ(texts().mid(newsRow), (QStringList{"", "News", "Old"}));
    QTest::keyClick(&box, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    home->newsTick();
    EXPECT_EQ(m_news.reads, reads + 1) << "the first minute after the box closed reads again";
    EXPECT_EQ(texts().mid(newsRow), (QStringList{"", "News", "New"}));
}

TEST_P(HomeTest, KeysAreComparedExactly)
{
    Home* home = open();
    home->tbClick("new");
    EXPECT_TRUE(m_editor.shown.isEmpty()) << "\"new\" is not \"New\"";
    home->tbClick("New");
    EXPECT_EQ(m_editor.shown.size(), 1);
    EXPECT_EQ(m_editor.shown.first().StartD, Today);
    EXPECT_FALSE(m_editor.shown.first().StartT.isValid()) << "a new commitment starts untimed, today";
}

TEST_P(HomeTest, LookupAndNewRecordKeys)
{
    struct Case {
        const char* key;
        int answer;
        QList<RecordKind> picked;
        int opened;
        ViewKind kind;
        int id;
        bool forceNew;
    };
    const Case cases[] = {
        {"LookupAccount", 12, {RecordKind::Account}, 1, ViewKind::Accounts, 12, false},
        {"LookupContact", 0, {RecordKind::Contact}, 0, ViewKind::None, 0, false},
        {"NewBilling", 0, {}, 1, ViewKind::Billing, 0, true},
        {"NewProject", 0, {}, 1, ViewKind::Projects, 0, true},
    };
    Home* home = open();
    for (const Case& c : cases) {
        m_opened.clear();
        m_picked.clear();
        m_pickAnswer = c.answer;
        home->tbClick(c.key);
        EXPECT_EQ(m_picked, c.picked) << c.key;
        ASSERT_EQ(m_opened.size(), c.opened) << c.key;
        if (c.opened) {
            EXPECT_EQ(m_opened.first().kind, c.kind) << c.key;
            EXPECT_EQ(m_opened.first().goToId, c.id) << c.key;
            EXPECT_EQ(m_opened.first().forceNew, c.forceNew) << c.key;
        }
    }
    EXPECT_TRUE(menuItem("LookupProject") && menuItem("LookupProject")->text() == "A &Project...");
    EXPECT_TRUE(menuItem("NewProject") && menuItem("NewProject")->text() == "Create Ne&w Project");
}



TEST_P(HomeTest, ARebuildSelectsTheFirstItemOrKeepsTheSelectedOne)
{
    message("First");
    add({.text = "second"});
    Home* home = open();
    EXPECT_EQ(currentRow(), rowOf("First")) << "the list opens on its first item";
    click(rowOf("second"));
    home->tbActivate();
    EXPECT_EQ(currentRow(), rowOf("second")) << "a rebuild keeps the selected item";
    EXPECT_TRUE(home->commands().item);
}

TEST_P(HomeTest, ALevelGrantingNoKindOfRecordOffersNoLookupMenu)
{
    struct Case {
        const char* name;
        QList<int> withheld;
        bool offered;
    } const cases[] = {
        {"contacts alone", {1, 2, 3, 6}, true},
        {"no kind", {0, 1, 2, 3, 6}, false},
    };
    for (const Case& c : cases) {
        QString rights(245, u'1');
        for (int right : c.withheld)
            rights[right] = u'0';
        m_session.rights.setLevelRights(rights);
        Home* home = open();
        EXPECT_EQ(m_menus.mnActions2->menuAction()->isVisible(), c.offered) << c.name;
        EXPECT_EQ(home->imgLookup->isEnabled(), c.offered) << c.name;
        QTest::mouseClick(home->imgLookup, Qt::LeftButton);
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(shown != nullptr, c.offered) << c.name << ": the button over the panel opens the menu";
        if (shown) {
            QStringList items;
            for (const QAction* a : shown->actions())
                if (a->isVisible() && !a->isSeparator())
                    items << a->text();
            EXPECT_EQ(items, (QStringList{"A &Contact...", "Create &New Contact"})) << c.name;
            shown->close();
        }
    }
}

// A contact without a first name (an imported household, a company) stands
// before the others of its surname, as in an office file; a server put it
// after them.
TEST_P(HomeTest, TheAddressBookListsAContactWithoutAFirstNameFirstOfItsSurname)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Anna Smith', 'Smith', 'Anna', 1), "
                 "(21, 'Smith Family', 'Smith', NULL, 1), (22, 'Bo Smith', 'Smith', 'Bo', 1)");
    Home* home = open();
    QTest::mouseClick(home->addressBook->tbAddrBook->findChild<QToolButton*>("tab_s"), Qt::LeftButton);
    EXPECT_EQ(addressEntries(), (QStringList{"Smith Family", "Smith, Anna", "Smith, Bo"}));
}

TEST_P(HomeTest, TheAddressBookListsByKindAndLetter)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1), "
                 "(21, 'Mo Moss', 'Moss', 'Mo', 1)");
    db().Execute("INSERT INTO products (id, symbol, secname) VALUES (30, 'MSFT', 'Microsoft'), (31, 'AAPL', 'Apple')");
    withoutRight(3);
    Home* home = open();
    QStringList kinds;
    for (int i = 0; i < home->addressBook->cmbAddrBook->count(); ++i)
        kinds << home->addressBook->cmbAddrBook->itemText(i);
    EXPECT_EQ(kinds, (QStringList{"Address Book", "Accounts", "Billing Accounts", "Products"})) << "by rights, in order";
    const auto listed = [home] {
        QStringList out;
        for (int r = 0; r < home->addressBook->gridAddrBook->model()->rowCount(); ++r)
            out << home->addressBook->gridAddrBook->model()->index(r, 1).data().toString();
        return out;
    };
    EXPECT_EQ(listed(), QStringList{"Able, Al"}) << "option 14 opens on tab a";
    EXPECT_TRUE(home->addressBook->tbAddrBook->isVisible());
    EXPECT_EQ(home->addressBook->gridAddrBook->model()->headerData(1, Qt::Horizontal).toString(), "Name");

    QTest::mouseClick(home->addressBook->tbAddrBook->findChild<QToolButton*>("tab_m"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{"Moss, Mo"});
    home->addressBook->gridAddrBook->setFocus();
    QTest::keyClick(home->addressBook->gridAddrBook, Qt::Key_End);
    QTest::keyClick(home->addressBook->gridAddrBook, Qt::Key_Return);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first().kind, ViewKind::Contacts);
    EXPECT_EQ(m_opened.first().goToId, 21);
    const QPoint moss = home->addressBook->gridAddrBook->visualRect(home->addressBook->gridAddrBook->model()->index(0, 1)).center();
    QTest::mouseClick(home->addressBook->gridAddrBook->viewport(), Qt::RightButton, {}, moss);
    EXPECT_EQ(m_cards, QList<int>{21}) << "a right click on a contact shows the card";

    home->addressBook->cmbAddrBook->setCurrentIndex(3);
    EXPECT_EQ(listed(), QStringList{"MSFT (Microsoft)"}) << "the same tab, now products";
    EXPECT_EQ(home->addressBook->gridAddrBook->model()->headerData(1, Qt::Horizontal).toString(), "Product Symbol (Title)");
    QAction* card = home->addressBook->tbGoto->actions().first();
    EXPECT_FALSE(card->isEnabled()) << "the card is for contacts";
    QTest::mouseClick(home->addressBook->gridAddrBook->viewport(), Qt::RightButton, {}, moss);
    EXPECT_EQ(m_cards.size(), 1) << "a right click on a product only selects it";
    QTest::mouseClick(home->addressBook->gridAddrBook->viewport(), Qt::LeftButton, {}, moss);
    QTest::mouseDClick(home->addressBook->gridAddrBook->viewport(), Qt::LeftButton, {}, moss);
    ASSERT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened.last().kind, ViewKind::Products);
    EXPECT_EQ(m_opened.last().goToId, 30);
}

// The keyboard alone reaches a contact's business card from the address
// book: the menu key over the selected row does what the right button does.
// It did nothing, and the panel's Card button takes no focus.
TEST_P(HomeTest, TheMenuKeyOverTheAddressBookShowsTheContactsCard)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1)");
    db().Execute("INSERT INTO products (id, symbol, secname) VALUES (30, 'AAPL', 'Apple')");
    Home* home = open();
    QTableView* grid = home->addressBook->gridAddrBook;
    const auto menuKey = [grid] {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Home);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), grid->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(grid, &event);
    };
    ASSERT_EQ(addressEntries(), QStringList{"Able, Al"});
    menuKey();
    EXPECT_EQ(m_cards, QList<int>{20});
    home->addressBook->cmbAddrBook->setCurrentIndex(home->addressBook->cmbAddrBook->findText("Products"));
    ASSERT_EQ(addressEntries(), QStringList{"AAPL (Apple)"});
    menuKey();
    EXPECT_EQ(m_cards, QList<int>{20}) << "a product has no card";
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_P(HomeTest, ReadAgainTheAddressBookShowsWhatChangedUnderThePage)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Mo Moss', 'Moss', 'Mo', 1)");
    Home* home = open();
    QTest::mouseClick(home->addressBook->tbAddrBook->findChild<QToolButton*>("tab_m"), Qt::LeftButton);
    const auto listed = [home] {
        QStringList out;
        for (int r = 0; r < home->addressBook->gridAddrBook->model()->rowCount(); ++r)
            out << home->addressBook->gridAddrBook->model()->index(r, 1).data().toString();
        return out;
    };
    ASSERT_EQ(listed(), QStringList{"Moss, Mo"});
    // What an exchange with the master writes into the office under the page.
    db().Execute("UPDATE clients SET Name = 'Mo Marsh', Surname = 'Marsh' WHERE id = 20");
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (21, 'Ann Mills', 'Mills', 'Ann', 1)");
    home->refreshRecord();
    EXPECT_EQ(listed(), (QStringList{"Marsh, Mo", "Mills, Ann"}));
    EXPECT_TRUE(home->addressBook->tbAddrBook->findChild<QToolButton*>("tab_m")->isChecked());
}

// A contact added, renamed or deleted in the contact view shows when the
// home page is activated again, the selected entry kept.
TEST_P(HomeTest, TheAddressBookFollowsRecordsChangedElsewhere)
{
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1), "
                 "(21, 'Ann Avery', 'Avery', 'Ann', 1)");
    Home* home = open();
    QTableView* grid = home->addressBook->gridAddrBook;
    const auto listed = [this] { return addressEntries(); };
    ASSERT_EQ(listed(), (QStringList{"Able, Al", "Avery, Ann"}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());

    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (22, 'Aaron Abbot', 'Abbot', 'Aaron', 1)");
    db().Execute("UPDATE clients SET Name = 'Al Ames', Surname = 'Ames' WHERE id = 20");
    home->tbActivate();
    EXPECT_EQ(listed(), (QStringList{"Able, Al", "Avery, Ann"})) << "nothing was stamped: the list is not read again";

    m_stamps->SetDataChanged(ChangeKind::Contacts);
    home->tbActivate();
    EXPECT_EQ(listed(), (QStringList{"Abbot, Aaron", "Ames, Al", "Avery, Ann"}));
    EXPECT_EQ(grid->currentIndex().data().toString(), "Avery, Ann");

    db().Execute("DELETE FROM clients WHERE id = 22");
    m_stamps->SetDataChanged(ChangeKind::Contacts);
    home->tbActivate();
    EXPECT_EQ(listed(), (QStringList{"Ames, Al", "Avery, Ann"}));
}

// A record deleted at another workstation, or given there to an owner this
// user does not see, while the address book lists it: opening it lets the
// area say why it cannot show it, and the list lets the entry go, the one
// after it selected; it stayed, to be opened in vain again and again.
TEST_P(HomeTest, TheAddressBookLetsGoARecordGoneAtAnotherWorkstation)
{
    struct Case {
        const char* name;
        const char* change;
        std::function<void(Home&)> open;
    };
    const auto goTo = [](Home& home) {
        QToolBar* bar = home.addressBook->tbGoto;
        for (QAction* a : bar->actions())
            if (a->data().toString() == "Person")
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
    };
    const auto enter = [](Home& home) {
        home.addressBook->gridAddrBook->setFocus();
        QTest::keyClick(home.addressBook->gridAddrBook, Qt::Key_Return);
    };
    const Case cases[] = {{"deleted, Go To", "DELETE FROM clients WHERE id = 21", goTo},
                          {"out of sight, Enter", "UPDATE clients SET userid = 99 WHERE id = 21", enter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM clients WHERE id IN (20, 21, 22)");
        db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1), "
                     "(21, 'Ann Avery', 'Avery', 'Ann', 1), (22, 'Amy Axel', 'Axel', 'Amy', 1)");
        m_opened.clear();
        // Ann sees her own records and Bob's, not everyone's.
        withoutRight(int(Right::AccessAllClientsAndNonClients));
        Home* home = open();
        QTableView* grid = home->addressBook->gridAddrBook;
        const auto listed = [this] { return addressEntries(); };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
        db().Execute(c.change);
        c.open(*home);
        ASSERT_EQ(m_opened.size(), 1) << "the area is asked, and says why it cannot show it";
        EXPECT_EQ(m_opened.first().goToId, 21);
        EXPECT_EQ(listed(), (QStringList{"Able, Al", "Axel, Amy"}));
        EXPECT_EQ(grid->currentIndex().data().toString(), "Axel, Amy");

        c.open(*home);
        EXPECT_EQ(m_opened.size(), 2);
        EXPECT_EQ(m_opened.last().goToId, 22) << "a record still there opens, the list as it was";
        EXPECT_EQ(listed(), (QStringList{"Able, Al", "Axel, Amy"}));
    }
}

TEST_P(HomeTest, WithoutOption14TheAddressBookWaitsForATab)
{
    m_options->SaveOption(14, "Options", 0);
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1)");
    Home* home = open();
    EXPECT_EQ(home->addressBook->gridAddrBook->model()->rowCount(), 0);
    EXPECT_EQ(home->addressBook->gridAddrBook->model()->headerData(1, Qt::Horizontal).toString(), "Name");
}

// A level whose rights the administrator emptied grants no kind of record:
// the address book offers nothing, heads no column and opens nothing.
TEST_P(HomeTest, ALevelWithoutAnyRecordKindShowsAnEmptyAddressBook)
{
    QString rights(245, u'1');
    rights[0] = u'0'; // Contacts, and with it Accounts, Billing Accounts and Projects
    rights[6] = u'0'; // Products
    m_session.rights.setLevelRights(rights);
    db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (20, 'Al Able', 'Able', 'Al', 1)");
    Home* home = open();
    AddressBookPanel* book = home->addressBook;
    EXPECT_EQ(book->cmbAddrBook->count(), 0);
    EXPECT_EQ(book->gridAddrBook->model()->rowCount(), 0);
    EXPECT_EQ(book->gridAddrBook->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString())
        << "no number for a heading";
    QToolButton* goTo = nullptr;
    for (QToolButton* button : book->findChildren<QToolButton*>())
        if (button->text() == "Go To")
            goTo = button;
    ASSERT_NE(goTo, nullptr);
    EXPECT_FALSE(goTo->isEnabled());
}

TEST_P(HomeTest, CompletingRestylesOneItemAndRebuildsForAWholeSeries)
{
    const int single = add({.text = "single", .alarm = QDateTime(Today, QTime(8, 0))});
    const int series = weekly(Today.addDays(-7), 8, "standup");
    Home* home = open();
    const int rows = home->model()->rowCount();

    click(rowOf("single"));
    home->tbClick("Completed");
    EXPECT_EQ(value(single, "status").toInt(), 100);
    EXPECT_TRUE(value(single, "AlarmT").isNull());
    EXPECT_FALSE(value(single, "CompletedOn").isNull());
    EXPECT_EQ(value(single, "CompletedBy").toInt(), 1);
    EXPECT_TRUE(home->model()->rowAt(rowOf("single"))->struck);
    EXPECT_EQ(home->model()->rowCount(), rows) << "restyled in place";
    EXPECT_EQ(m_messages.texts(), QStringList{}) << "no question for a single item";

    click(rowOf("08:00 AM : standup"));
    m_messages.answer(vbNo);
    home->tbClick("Completed");
    EXPECT_EQ(m_messages.titles(), QStringList{"Complete Recurring series?"});
    EXPECT_LT(value(series, "status").toInt(), 100);
    EXPECT_TRUE(value(series, "RCompleted").toString().contains(Today.toString(Qt::ISODate)));
    EXPECT_TRUE(home->model()->rowAt(rowOf("08:00 AM : standup"))->struck) << "only this occurrence, in place";

    m_messages.clear();
    m_messages.answer(vbYes);
    home->tbClick("Completed");
    EXPECT_EQ(m_messages.titles(), QStringList{"Uncomplete Recurring series?"});
    m_messages.clear();
    m_messages.answer(vbYes);
    home->tbClick("Completed");
    EXPECT_EQ(value(series, "status").toInt(), 100) << "the whole series";
}

// Deleted at another workstation while the series question was up: the
// occurrence is not shown done, the user is told and its rows go.
TEST_P(HomeTest, CompletingASeriesDeletedWhileAskedSaysSoAndDropsItsRows)
{
    add({.text = "stays"});
    const int series = weekly(Today.addDays(-7), 8, "standup");
    Home* home = open();
    click(rowOf("08:00 AM : standup"));
    m_messages.whileShown = [&] {
        if (m_messages.titles().last() == "Complete Recurring series?")
            db().Execute("DELETE FROM reminder WHERE id = ?", {series});
    };
    m_messages.answer(vbNo);
    home->tbClick("Completed");
    m_messages.whileShown = nullptr;
    EXPECT_EQ(m_messages.texts().last(), "The commitment was deleted by another user.");
    EXPECT_LT(rowOf("08:00 AM : standup"), 0);
    EXPECT_GE(rowOf("stays"), 0);
}

// Completed at another workstation after this list was read: Complete on
// the stale row leaves it done, says so and reads the list again.
TEST_P(HomeTest, CompletingWhatAnotherWorkstationCompletedKeepsItDone)
{
    const int single = add({.text = "single"});
    Home* home = open();
    ASSERT_GE(rowOf("single"), 0);
    ASSERT_FALSE(home->model()->rowAt(rowOf("single"))->struck);
    db().Execute("UPDATE reminder SET status = 100 WHERE id = ?", {single});

    click(rowOf("single"));
    home->tbClick("Completed");
    EXPECT_EQ(m_messages.texts(), QStringList{"This commitment has been completed meanwhile."});
    EXPECT_EQ(value(single, "status").toInt(), 100) << "not reopened";
    const int row = rowOf("single");
    EXPECT_TRUE(row < 0 || home->model()->rowAt(row)->struck) << "the list read again shows it done, or not at all";
}

// An activity deleted at another workstation while the page shows it: a
// command that finds it gone takes its row off the list, as Edit does, where
// the row stayed and each press did nothing to be seen.
TEST_P(HomeTest, ACommandOnAnActivityDeletedElsewhereTakesItsRowOff)
{
    activities::setChargeEntry([](const activities::TimedCharge&, QWidget*) { return true; });
    const auto noChargeEntry = qScopeGuard([] { activities::setChargeEntry(nullptr); });
    for (const char* command : {"Completed", "ChangetoCorrespondence", "BillTime", "emailtext", "emailattach"}) {
        SCOPED_TRACE(command);
        m_messages.clear();
        db().Execute("DELETE FROM reminder");
        const int gone = add({.text = "statement call", .client = 7});
        add({.text = "kept call", .client = 7});
        Home* home = open();
        click(rowOf("Smith - statement call"));
        db().Execute("DELETE FROM reminder WHERE id = ?", {gone});
        home->tbClick(command);
        EXPECT_FALSE(texts().contains("Smith - statement call"));
        EXPECT_TRUE(texts().contains("Smith - kept call"));
        ASSERT_GE(currentRow(), 0);
        EXPECT_EQ(home->model()->rowAt(currentRow())->text, "Smith - kept call") << "the selection on what is left";
        // Told it is gone (where the command says so), nothing asked about it.
        EXPECT_LE(m_messages.texts().size(), 1);
        for (const QString& text : m_messages.texts())
            EXPECT_EQ(text, "The commitment was deleted by another user.");
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0);
    }
}

// The contact deleted at another workstation took its activities along:
// Cycle, Change to History and Bill Time on the row still listed say so and
// the row goes; Change to History left it listed, Bill Time said nothing.
TEST_P(HomeTest, ACommandOnAnActivityDeletedMeanwhileSaysSoAndDropsTheRow)
{
    QList<activities::TimedCharge> charges;
    activities::setChargeEntry([&charges](const activities::TimedCharge& charge, QWidget*) {
        charges << charge;
        return true;
    });
    const auto noChargeEntry = qScopeGuard([] { activities::setChargeEntry(nullptr); });
    for (const char* key : {"CycleOneWeek", "ChangetoCorrespondence", "BillTime"}) {
        db().Execute("DELETE FROM reminder");
        add({.text = "stays"});
        const int gone = add({.text = "deleted elsewhere", .client = 7});
        Home* home = open();
        const QString shown = "Smith - deleted elsewhere";
        ASSERT_GE(rowOf(shown), 0) << key;
        db().Execute("DELETE FROM reminder WHERE id = ?", {gone});
        click(rowOf(shown));
        m_messages.clear();
        home->tbClick(key);
        EXPECT_EQ(m_messages.texts(), QStringList{"The commitment was deleted by another user."}) << key;
        EXPECT_FALSE(texts().contains(shown)) << key;
        EXPECT_TRUE(texts().contains("stays")) << key;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0) << key;
        EXPECT_TRUE(charges.isEmpty()) << key;
    }
}

TEST_P(HomeTest, ChangingAMessageToHistoryCompletesIt)
{
    message("Call Smith back", 7);
    Home* home = open();
    click(rowOf("Smith - Call Smith back"));
    m_historySaved = false;
    home->tbClick("ChangetoCorrespondence");
    EXPECT_EQ(m_histories, QStringList{"7: Call Smith back"});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 1) << "a cancelled entry keeps the message";
    m_historySaved = true;
    home->tbClick("ChangetoCorrespondence");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 0);
    EXPECT_FALSE(texts().contains("Smith - Call Smith back"));
}

// A message's contact deleted at another workstation since the list was
// read: its history entry would belong to no contact and be seen by nobody.
TEST_P(HomeTest, ChangingToHistoryAMessageWhoseContactWasDeletedMeanwhileWritesNothing)
{
    message("Call Smith back", 7);
    Home* home = open();
    click(rowOf("Smith - Call Smith back"));
    db().Execute("DELETE FROM clients WHERE id = ?", {7});
    m_historySaved = true;
    m_messages.clear();
    home->tbClick("ChangetoCorrespondence");
    EXPECT_TRUE(m_histories.isEmpty()) << "no entry is offered for a contact that is gone";
    EXPECT_EQ(m_messages.texts(), QStringList{"Either this contact has been deleted or you do not have access to his/her information."});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 1) << "the message is kept";
    EXPECT_TRUE(texts().contains("Call Smith back")) << "it stands again as a message about nobody";
    EXPECT_FALSE(texts().contains("Smith - Call Smith back"));
}

// Likewise an activity: changed to history, it went, and its entry was on
// no one's history.
TEST_P(HomeTest, ChangingToHistoryAnActivityWhoseContactWasDeletedMeanwhileKeepsIt)
{
    const int id = add({.text = "call back", .client = 7});
    Home* home = open();
    click(rowOf("Smith - call back"));
    db().Execute("DELETE FROM clients WHERE id = ?", {7});
    m_messages.clear();
    home->tbClick("ChangetoCorrespondence");
    EXPECT_EQ(m_messages.texts(), QStringList{"Either this contact has been deleted or you do not have access to his/her information."});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 1) << "the activity is kept";
    EXPECT_TRUE(texts().contains("call back")) << "it stands again about nobody";
    EXPECT_FALSE(texts().contains("Smith - call back"));
}

// A message completed at another workstation (the same user logged on
// twice) since the list was read: opened, it was shown as new and marked
// read on nothing; changed to history, it stood in the contact's history a
// second time.
TEST_P(HomeTest, AMessageCompletedMeanwhileIsNeitherShownNorChangedToHistory)
{
    Home* home = open();
    for (const char* command : {"Edit", "ChangetoCorrespondence"}) {
        SCOPED_TRACE(command);
        message("Call Smith back", 7);
        home->DoToday();
        click(rowOf("Smith - Call Smith back"));
        db().Execute("DELETE FROM message");
        m_historySaved = true;
        m_messages.clear();
        m_shownMessages.clear();
        if (QString(command) == "Edit")
            key(Qt::Key_Return);
        else
            home->tbClick(command);
        EXPECT_TRUE(m_shownMessages.isEmpty()) << "no message that is gone is shown";
        EXPECT_TRUE(m_histories.isEmpty()) << "no entry is offered for a message that is gone";
        EXPECT_TRUE(m_messages.texts().isEmpty());
        EXPECT_FALSE(texts().contains("Smith - Call Smith back")) << "the page shows what is stored";
    }
}

// The message poll shows a message over whatever dialog is up and then
// refreshes the active window: over a command of the page (a question of
// Complete, a received message, the history entry of one) that rebuild
// waits for the command, which acts on the rows it read by their places.
// A message sent before the others moved those rows, and the command
// struck through or hid the row that then stood in its own row's place.
TEST_P(HomeTest, ARefreshWhileACommandsDialogIsUpWaitsForTheCommand)
{
    const auto arrivesMeanwhile = [this](const QString& text) {
        message(text, 0, 1, 120);
        m_home->tbActivate();
    };
    m_adjustServices = [&arrivesMeanwhile](HomeServices& services) {
        services.showMessage = [&arrivesMeanwhile](const shell::ReceivedMessage&, QWidget*) {
            arrivesMeanwhile("sent earlier");
            return shell::MessageOutcome::Completed;
        };
        services.addHistory = [&arrivesMeanwhile](int, const QString&, QWidget*) {
            arrivesMeanwhile("sent earlier");
            return true;
        };
    };
    for (const char* key : {"Edit", "ChangetoCorrespondence"}) {
        SCOPED_TRACE(key);
        db().Execute("DELETE FROM message");
        message("Call Smith back", 7);
        Home* home = open();
        click(rowOf("Smith - Call Smith back"));
        home->tbClick(key);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM message").toInt(), 1);
        EXPECT_EQ(db().scalar("SELECT message FROM message").toString(), "sent earlier");
        EXPECT_FALSE(texts().contains("Smith - Call Smith back"));
        EXPECT_TRUE(texts().contains("sent earlier")) << "the message that came meanwhile is listed, not hidden";
    }

    db().Execute("DELETE FROM message");
    const int series = weekly(Today.addDays(-7), 8, "standup");
    add({.text = "single"});
    Home* home = open();
    click(rowOf("08:00 AM : standup"));
    m_messages.answer(vbNo);
    m_messages.whileShown = [&arrivesMeanwhile] { arrivesMeanwhile("sent meanwhile"); };
    home->tbClick("Completed");
    m_messages.whileShown = nullptr;
    EXPECT_EQ(m_messages.titles(), QStringList{"Complete Recurring series?"});
    EXPECT_TRUE(value(series, "RCompleted").toString().contains(Today.toString(Qt::ISODate)));
    ASSERT_GE(rowOf("sent meanwhile"), 0) << "listed once the command ended";
    const int done = rowOf("08:00 AM : standup");
    EXPECT_TRUE(done < 0 || home->model()->rowAt(done)->struck) << "the list read again shows it done, or not at all";
    for (const TodayRow& row : home->model()->rows())
        EXPECT_TRUE(row.text == "08:00 AM : standup" || !row.struck) << row.text.toStdString() << " struck through";
}

TEST_P(HomeTest, CyclingKeepsTheEndOfTheMonth)
{
    struct Case {
        const char* key;
        QDate expected;
    };
    const Case cases[] = {{"CycleOneMonth", QDate(2026, 2, 28)}, {"CycleSixMonths", QDate(2026, 7, 31)}};
    m_options->SaveOption(2, "Options", 1);
    for (const Case& c : cases) {
        db().Execute("DELETE FROM reminder");
        const int id = add({.day = QDate(2026, 1, 31), .text = "month end"});
        Home* home = open();
        click(rowOf("(1/31) month end"));
        home->tbClick(c.key);
        EXPECT_EQ(dayOf(id), c.expected) << c.key;
    }
}

TEST_P(HomeTest, ACycleEntryOfTheToolbarsDropDownCyclesOnce)
{
    m_options->SaveOption(2, "Options", 1);
    const int id = add({.day = QDate(2026, 1, 31), .text = "weekly"});
    Home* home = open();
    click(rowOf("(1/31) weekly"));
    QAction* cycle = button("CycleOneDay");
    ASSERT_TRUE(cycle && cycle->menu());
    QMenu* menu = cycle->menu();
    // The main window hands a drop-down's entry to the view as it hands every view's.
    QObject::connect(menu, &QMenu::triggered, home, [home, menu](QAction* item) {
        home->tbButtonMenuClick(int(menu->actions().indexOf(item)), item->data().toString(), item->property("tag").toString());
    });
    QAction* week = menu->actions().value(1);
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->property("tag").toString(), "CycleOneWeek");
    week->trigger();
    EXPECT_EQ(dayOf(id), QDate(2026, 2, 7)) << "one week, not one for each way the entry reached the view";
}

TEST_P(HomeTest, AnAttachmentIsTheActivitysOwn)
{
    const int with = add({.text = "with"});
    add({.text = "without"});
    db().Execute("UPDATE reminder SET attachment = ? WHERE id = ?", {"/nonexistent/plan.pdf", with});
    Home* home = open();
    click(rowOf("without"));
    home->tbClick("Attach");
    EXPECT_EQ(m_messages.texts(), QStringList{"There is nothing attached to this commitment"});
    m_messages.clear();
    click(rowOf("with"));
    home->tbClick("Attach");
    EXPECT_NE(m_messages.texts(), QStringList{"There is nothing attached to this commitment"})
        << "a due item's attachment is found though its row does not carry it";
}

TEST_P(HomeTest, ASelectionWithALockedRowDeletesNothing)
{
    const int first = add({.text = "first"});
    const int locked = add({.text = "second"});
    const int third = add({.text = "third"});
    Home* home = open();
    // The refusals come when the wait for the held row runs out, once for
    // the delete and once for each of the completion's attempts: the row is
    // held all that time, so a fifth of a second runs out as surely as the
    // fixture's two seconds (as long as a SQLite file waits).
    if (GetParam() == Engine::PostgreSQL)
        db().Execute("SET lock_timeout = 200");
    const QStringList before = texts();
    click(rowOf("first"));
    QTest::mouseClick(home->gridToday->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(rowOf("third")));
    {
        DBase::Transaction hold(second());
        second().Execute("UPDATE reminder SET theText = theText WHERE id = ?", {locked});
        m_messages.answer(vbYes);
        key(Qt::Key_Delete);
    }
    for (int id : {first, locked, third})
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE id = ?", {id}).toInt(), 1) << id;
    EXPECT_EQ(m_messages.texts().size(), 2) << "the question and the refusal: " << m_messages.texts().join(" | ").toStdString();
    EXPECT_EQ(texts(), before) << "the list as it was";

    m_messages.clear();
    ASSERT_EQ(home->gridToday->selectionModel()->selectedRows().size(), 3);
    {
        DBase::Transaction hold(second());
        second().Execute("UPDATE reminder SET theText = theText WHERE id = ?", {locked});
        home->tbClick("Completed");
    }
    for (int id : {first, locked, third})
        EXPECT_EQ(value(id, "status").toInt(), 0) << id << ": completing the selection is all or nothing";
    EXPECT_EQ(m_messages.texts().size(), 1) << "the refusal";
    EXPECT_FALSE(home->model()->rowAt(rowOf("first"))->struck) << "the list as it was";

    m_messages.clear();
    home->tbClick("Completed");
    for (int id : {first, locked, third})
        EXPECT_EQ(value(id, "status").toInt(), 100) << id << ": once the lock is gone, all of them";
    EXPECT_EQ(m_messages.texts(), QStringList{});
}


TEST_P(HomeTest, ReportsRunForTheLoggedOnUser)
{
    Home* home = open();
    QStringList names;
    QList<int> ids;
    home->tbReport("");
    EXPECT_EQ(home->GetReportIDs(names, ids), 1);
    EXPECT_EQ(names, QStringList{"Ann"});
    EXPECT_EQ(ids, QList<int>{1});
    home->tbReport("12");
    home->tbReport("not a report");
    EXPECT_EQ(m_reports, (QStringList{"select for Ann 1", "run 12 for Ann 1"}));
}

// Every row of the list that has a picture shows one, also where the
// desktop has no icon theme: the business-development alerts as the rest.
TEST_P(HomeTest, EveryPicturedRowShowsItsPicture)
{
    BusDevSettings busDev;
    busDev.loaded = true;
    busDev.opened = true;
    m_adjustServices = [&busDev](HomeServices& services) { services.busDev = &busDev; };
    message("Hi");
    add({.text = "call"});
    Home* home = open();
    int alerts = 0;
    const QList<TodayRow>& rows = home->model()->rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].hidden || rows[r].picture == TodayPicture::None)
            continue;
        alerts += rows[r].picture == TodayPicture::BusDev ? 1 : 0;
        const QIcon icon = home->model()->index(r, TodayModel::Picture).data(Qt::DecorationRole).value<QIcon>();
        EXPECT_FALSE(icon.isNull()) << rows[r].text.toStdString();
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << rows[r].text.toStdString();
    }
    EXPECT_GT(alerts, 0) << "an office without growth trips the alerts";
}

// Left open over midnight, the page shows the new day at its next activation:
// the heading with the list, never yesterday's date over today's items.
TEST_P(HomeTest, ADayChangeShowsTheNewDayOverItsItems)
{
    QDateTime now(Today, QTime(23, 59));
    Home* home = openLateToday(now);

    now = QDateTime(Today.addDays(1), QTime(0, 1));
    home->tbActivate();
    EXPECT_EQ(home->lblDate->text(), "Activities for " + FormatLongDate(Today.addDays(1)));
    EXPECT_TRUE(texts().contains("tomorrow's call")) << texts().join("|").toStdString();
    const int text = home->lblDate->fontMetrics().horizontalAdvance(home->lblDate->text());
    EXPECT_GE(home->minimumSizeHint().width(), text) << "the window's hint follows the new heading";
}

// Left open over midnight without a touch, the page follows the day by
// itself: its timer to the next midnight reads the clock, and the heading and
// the list show the new day.
TEST_P(HomeTest, AnOpenPageFollowsTheDayWhenItTurns)
{
    QDateTime now(Today, QTime(23, 59, 59, 800));
    Home* home = openLateToday(now);

    now = QDateTime(Today.addDays(1), QTime(0, 0, 0, 50));
    const QString heading = "Activities for " + FormatLongDate(Today.addDays(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->lblDate->text() == heading; }, 5000))
        << home->lblDate->text().toStdString();
    EXPECT_TRUE(texts().contains("tomorrow's call")) << texts().join("|").toStdString();
}

// A headline opened from the home page makes the browser window, which is
// handed the link at its first load and asked to find it right after: the
// page is fetched once, and a link that is no web page is refused once.
TEST_P(HomeTest, ANewsLinkOpensInTheBrowserWindowOnce)
{
    LocalWebServer server;
    ASSERT_TRUE(server.isListening());
    server.page("/story.html", {.body = "<html><head><title>Story</title></head><body>Rates</body></html>",
                                .contentType = "text/html"});
    QNetworkAccessManager network;
    shell::ViewRegistry::instance().add(ViewKind::WebBrowser, [&network](QWidget* parent) {
        return new WebBrowser({.network = network, .settings = {}, .limits = {}, .addFeed = {}}, parent);
    });
    const auto unregister = qScopeGuard([] { shell::ViewRegistry::instance().remove(ViewKind::WebBrowser); });
    struct Case {
        const char* name;
        QString link;
        QStringList messages;
    };
    const Case cases[] = {
        {"a web page", server.url("/story.html"), {}},
        {"a local file named by a feed", "file:///etc/passwd", {"Links of the kind \"file:\" are not opened."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        MultipleWindowMain main(db(), *m_options);
        main.main.dispatcher().OpenWindow({.kind = ViewKind::WebBrowser, .goToId = 1, .param = c.link});
        auto* child = qobject_cast<shell::frmChild*>(main.main.mdiArea()->currentSubWindow());
        ASSERT_NE(child, nullptr);
        auto* browser = dynamic_cast<WebBrowser*>(child->u);
        ASSERT_NE(browser, nullptr);
        if (c.messages.isEmpty()) {
            TAVRELL_EXPECT_EVENTUALLY_EQ(browser->caption(), QString("Web Browser - Story"));
            QTest::qWait(100);
            EXPECT_EQ(server.requests("/story.html"), 1) << "fetched once";
            EXPECT_FALSE(browser->canGoBack()) << "one page in the history";
        }
        EXPECT_EQ(m_messages.texts(), c.messages);
    }
}

TAVRELL_BOTH_ENGINES(HomeTest);
