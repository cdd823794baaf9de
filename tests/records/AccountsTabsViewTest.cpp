/*
 * Drives the tabs of the account window by clicks and keys and checks the grids, the buttons, the
 * questions asked and the rows stored. The fixture replaces the process-wide grid services with
 * simple recorders and registers TradeWriter as the "trans" editor, so a click on New or Edit ends
 * in its ShowForm, which writes the trade and moves the account's cash. The view takes that over
 * and asks about recalculating when the user leaves the tab, the account or the window. Changes
 * made elsewhere are written straight to the database and noticed on activation, on showing a tab
 * again or on refresh. TearDown puts the services back.
 */
#include "support/ReachesDown.h"
#include "foundation/ui/FlexGrid.h"
#include "controls/GridServices.h"
#include "controls/UDFMaster.h"
#include "controls/ui/FrozenColumns.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/RecSet.h"
#include "shell/ui/RecordViewParts.h"
#include "records/AccountTabs.h"
#include "records/ui/AccountGrids.h"
#include "trading/TradeEditing.h"

#include "AccountsViewFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// The posting dialog as the trades grid opens it: writes a purchase (or
// changes the quantity of the trade it edits) and confirms, or cancels.
class TradeWriter : public controls::GridRowEditor {
public:
    // Keeps a reference to the database and a pointer to the caller's counter and owns neither, so
    // both must outlive the writer.
    TradeWriter(DBase& db, int product, int* calls, bool confirm)
        : m_db(db), m_product(product), m_calls(calls), m_confirm(confirm)
    {
    }
    // Counts each opening, cancelled ones included. A cancel returns false before the row is
    // touched. A new trade is 100 shares at 10; an edit sets the quantities to 50. Only the edit
    // path calls Edit(), so a new row must arrive ready to be filled.
    bool ShowForm(const controls::GridEditRequest& request) override
    {
        ++*m_calls;
        if (!m_confirm)
            return false;
        RecSet& rs = request.rs;
        const QVariant price = QVariant::fromValue(*Price::parse("10"));
        if (request.isNew) {
            const QDateTime day(QDate(2024, 4, 2), QTime(0, 0));
            rs.setCols(QStringLiteral("prod_id"), m_product);
            rs.setCols(QStringLiteral("typeoftrans"), int(trading::TransType::Purchase));
            rs.setCols(QStringLiteral("transdate"), day);
            rs.setCols(QStringLiteral("carrydate"), day);
            rs.setCols(QStringLiteral("bsquant"), 100.0);
            rs.setCols(QStringLiteral("qonhand"), 100.0);
            rs.setCols(QStringLiteral("buyid"), 0);
            for (const char* column : {"unitprice", "carryprice", "UnitPriceAdj", "CarryPriceAdj"})
                rs.setCols(QString::fromLatin1(column), price);
            rs.setCols(QStringLiteral("origmortfactor"), 1.0);
            rs.setCols(QStringLiteral("currmortfactor"), 1.0);
        } else {
            rs.Edit();
            rs.setCols(QStringLiteral("bsquant"), 50.0);
            rs.setCols(QStringLiteral("qonhand"), 50.0);
        }
        // The writer never sets acc_id: a new row must come with it already filled in. The cash
        // update below uses it to find the account.
        const QVariant account = rs.Cols(QStringLiteral("acc_id"));
        rs.Update();
        // As posting does: the trade's cash and day on the account's row.
        m_db.Execute("UPDATE files SET cashbal = cashbal - ?, last_trade = ?, lastedit = ? WHERE id = ?",
                                 {QVariant::fromValue(*Currency::parse("1000")),
                                  QDateTime(QDate(2024, 4, 2), QTime(0, 0)), QDateTime::currentDateTime(),
                                  account});
        return true;
    }

private:
    DBase& m_db;
    int m_product;
    int* m_calls;
    bool m_confirm;
};

class AccountsTabsViewTest : public AccountsViewFixture {
protected:
    // Adds to the rights the base fixture gave instead of replacing them. The services are copied
    // before the first one is overwritten, because TearDown restores that copy.
    void prepare() override
    {
        access.rights.insert(rightIndex(Right::AccessToPostingOfTransactions));
        access.rights.insert(44);
        access.rights.insert(45);
        savedServices = controls::gridServices();
        // Deletes without checking a right or asking, so a test about who may delete has to
        // install the real rule itself.
        controls::gridServices().deleteTheTrade = [](RecSet& rs) {
            rs.Delete();
            return true;
        };
        // Records the request instead of opening a window, so tests can compare which kind and id
        // the grid asked for.
        controls::gridServices().openWindow = [this](ViewKind kind, int id) { gridOpened << std::pair{kind, id}; };
        controls::gridServices().showBusinessCard = [this](int id) { cards << id; };
        product = rows().product(QStringLiteral("STK"), RecordsCodes::Stock, "12");
        setTradeDialog(true);
    }
    void TearDown() override
    {
        // For a skipped test the saved copy may never have been filled, and writing it back would
        // wipe the services.
        if (!IsSkipped()) {
            // The view goes first, while the editor and the services its grids use are still in
            // place. Both capture this fixture, so neither may stay registered after it.
            view.reset();
            controls::registerGridEditor(QStringLiteral("trans"), {});
            controls::gridServices() = savedServices;
        }
        AccountsViewFixture::TearDown();
    }
    // Replaces the registered "trans" editor, so a test can switch between confirming and
    // cancelling while the grid is already on screen. Each opening gets a fresh TradeWriter, and
    // all of them share dialogCalls.
    void setTradeDialog(bool confirm)
    {
        controls::registerGridEditor(QStringLiteral("trans"), [this, confirm] {
            return std::make_unique<TradeWriter>(db(), product, &dialogCalls, confirm);
        });
    }
    /// Clicks the tab as a user does; `stays` when the view keeps it shown.
    void showTab(AccountTab tab, bool stays = true)
    {
        // The click goes to the tab bar inside the tab widget, so the view reacts as it does to a
        // user. The enum value serves as tab index, so AccountTab must keep the order of the tabs.
        QTabBar* bar = view->tabAccounts->findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
        // Pass false for a tab the view refuses to stay on. A failed ASSERT leaves only this
        // helper; the test calling it goes on.
        if (stays) {
            ASSERT_EQ(view->currentTab(), tab);
        }
    }
    void selectFirstRow(controls::genGrid* grid)
    {
        grid->view()->setFocus();
        grid->view()->selectRow(0);
    }
    int trades(int id) { return db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {id}).toInt(); }
    // Finds the item by object name, not by its caption. The result is null for an unknown name,
    // and callers use it unchecked.
    QAction* gridItem(controls::genGrid* grid, const char* name)
    {
        return grid->popupMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }

    // The services as they were before prepare() replaced them.
    controls::GridServices savedServices;
    int product = 0;
    int dialogCalls = 0;
    QList<std::pair<ViewKind, int>> gridOpened;
    QList<int> cards;
};
TAVRELL_BOTH_ENGINES(AccountsTabsViewTest);

// Grids are created on demand: their pointers stay null after the view is built and even after an
// account is opened, until their own tab is shown. Code that uses one before that must expect
// null.
TEST_P(AccountsTabsViewTest, TheTabsAndTheGridsMadeWhenFirstShown)
{
    ASSERT_EQ(view->tabAccounts->count(), AccountTabCount);
    for (int t = 0; t < AccountTabCount; ++t)
        EXPECT_EQ(view->tabAccounts->tabText(t), accountTabCaption(AccountTab(t))) << t;
    EXPECT_EQ(view->RelPeople1, nullptr);
    EXPECT_EQ(view->AuditTrail1, nullptr);
    open(account("A-1", client));
    EXPECT_EQ(view->tabAccounts->tabText(int(AccountTab::Activity)), " Trade H&istory");
    EXPECT_EQ(view->AuditTrail1, nullptr) << "nothing made before its tab is shown";
    showTab(AccountTab::Activity);
    ASSERT_NE(view->AuditTrail1, nullptr);
    EXPECT_TRUE(view->AuditTrail1->isVisible());
    EXPECT_EQ(view->AuditTrail1->theID, view->AccountId);
    EXPECT_EQ(view->AuditTrail1->HelpContextIDKelv(), AccountsHelpContext);
    showTab(AccountTab::Positions);
    // Showing one tab does not create the grid of another: Related Contacts has not been visited
    // and still has none.
    EXPECT_EQ(view->RelPeople1, nullptr) << "the empty page makes nothing";
}

TEST_P(AccountsTabsViewTest, WithoutThePostingRightNoActivityOrBalance)
{
    for (const bool posting : {true, false}) {
        if (!posting)
            access.rights.remove(rightIndex(Right::AccessToPostingOfTransactions));
        // The view is built anew after the right is taken away, so the tabs are judged by the
        // rights as they stand at that moment.
        makeView();
        for (AccountTab tab : {AccountTab::Activity, AccountTab::Balance})
            EXPECT_EQ(view->tabAccounts->isTabVisible(int(tab)), posting) << int(tab) << " posting " << posting;
        // The control case: a tab that does not depend on the posting right stays visible in both
        // passes.
        EXPECT_TRUE(view->tabAccounts->isTabVisible(int(AccountTab::RelatedContacts)));
    }
}

TEST_P(AccountsTabsViewTest, TheButtonsFollowTheTab)
{
    open(account("A-1", client));
    // One row for each tab: whether New, Edit and Delete show, whether the attach and the card
    // button show, and the caption of the Edit button.
    struct Case {
        AccountTab tab;
        bool rows;
        bool attach;
        bool card;
        const char* edit;
    };
    // Documents comes after User Fields on purpose of the check: the caption "Properties" has to
    // turn back into "Edit" when a tab with ordinary rows follows.
    const Case cases[] = {
        {AccountTab::RelatedContacts, true, true, true, "Edit"},
        {AccountTab::Activity, true, false, false, "Edit"},
        {AccountTab::Balance, false, false, false, "Edit"},
        {AccountTab::UserFields, true, false, false, "Properties"},
        {AccountTab::Documents, true, true, false, "Edit"},
        {AccountTab::Positions, false, false, false, "Edit"},
        {AccountTab::Management, false, false, false, "Edit"},
        {AccountTab::Account, false, false, false, "Edit"},
    };
    for (const Case& c : cases) {
        showTab(c.tab);
        for (QPushButton* b : {view->tabButtons.cmdNew, view->tabButtons.cmdEdit, view->tabButtons.cmdDelete})
            EXPECT_EQ(b->isVisible(), c.rows) << int(c.tab) << " " << b->text().toStdString();
        EXPECT_EQ(view->tabButtons.cmdAttach->isVisible(), c.attach) << int(c.tab);
        EXPECT_EQ(view->tabButtons.cmdAttach2->isVisible(), c.card) << int(c.tab);
        EXPECT_EQ(view->tabButtons.cmdEdit->text(), c.edit) << int(c.tab);
    }
}

TEST_P(AccountsTabsViewTest, TheGridsReachDownToTheButtons)
{
    const int id = account("A-1", client);
    view->resize(900, 600);
    open(id);
    for (AccountTab tab : {AccountTab::Activity, AccountTab::RelatedContacts, AccountTab::Documents}) {
        showTab(tab);
        // Lets the pending layout work finish; the geometry measured below could otherwise be that
        // from before the tab was shown.
        QApplication::processEvents();
        controls::genGrid* grid = view->tabGrid(tab);
        ASSERT_NE(grid, nullptr) << int(tab);
        EXPECT_TRUE(reachesDownTo(*grid->view(), *view->tabButtons.cmdNew, *view)) << int(tab);
    }
}

TEST_P(AccountsTabsViewTest, UserFieldsNeedAContact)
{
    // A new account without a client yet.
    showTab(AccountTab::UserFields, false);
    // The view answers the click with a message and goes back to the Account tab, which is why
    // showTab is told not to expect the tab to stay.
    EXPECT_EQ(messages.texts(), QStringList{NoContactForUserFields});
    EXPECT_EQ(view->currentTab(), AccountTab::Account);
    messages.clear();

    open(account("A-1", client));
    showTab(AccountTab::UserFields);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_NE(view->UDF1, nullptr);
    EXPECT_EQ(view->UDF1->id(), view->AccountId);
    EXPECT_EQ(view->UDF1->CurrentUserId(), 5) << "the user of the account's client";
    EXPECT_EQ(view->UDF1->ParentTable(), "acctudf");

    // Emitted by hand, to check that the view passes the signal on exactly once.
    emit view->UDF1->Changed();
    EXPECT_EQ(userFieldRebuilds, 1);
}

// Multiple Window View Mode: two windows of one account. A user-field value
// written in one shows in the other when it is next activated, as a
// contact's does.
TEST_P(AccountsTabsViewTest, AUserFieldValueEditedInOneWindowShowsInTheAccountsOtherWindow)
{
    // The field definition is written first and then loaded by LoadAllUDFs. The windows are made
    // after that, so that both know the field.
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) "
                 "VALUES ('acctudf', 'udf1', 'Risk', 0, 0, 1, 0)");
    master->LoadAllUDFs();
    const int id = account("A-1", client);
    makeView();
    // makeView() fills the view member, so the first window is moved out before the second is
    // made. Otherwise there would be only one.
    auto other = std::move(view);
    makeView();
    for (records::Accounts* window : {other.get(), view.get()}) {
        ASSERT_TRUE(showActive(window));
        window->Find(id, false, false, false, 0);
        QTabBar* bar = window->tabAccounts->findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(AccountTab::UserFields)).center());
        ASSERT_NE(window->UDF1, nullptr);
        // Row 1 of the user field grid holds the field just defined, with its name in column 2 and
        // its value in column 3.
        ASSERT_EQ(window->UDF1->gridUDF()->TextMatrix(1, 2), "Risk");
    }
    typeFirstUserFieldValue(*view->UDF1, "Low");
    ASSERT_EQ(db().scalar("SELECT udf1 FROM acctudf WHERE id = ?", {id}).toString(), "Low");
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "") << "not yet: the other window is not active";

    ASSERT_TRUE(showActive(other.get()));
    // Called directly, as the window being active does not by itself stand for the program's
    // activation step. This is where the value written in the first window is read again.
    other->tbActivate();
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "Low");
    other.reset();
}

// A trade leaves a pending change that is asked about once, on leaving the tab; the answer settles
// it, whether Yes or No. After No, going back and leaving again without a trade stays silent.
TEST_P(AccountsTabsViewTest, LeavingTheActivityTabAsksOncePerChange)
{
    const QString posted = recalculationQuestion({.added = true});
    open(account("A-1", prospect));
    showTab(AccountTab::Activity);
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    ASSERT_EQ(trades(view->AccountId), 1);
    const QString before = view->txtMarketVal->displayText();

    messages.answer(vbNo);
    showTab(AccountTab::Account);
    EXPECT_EQ(messages.texts(), QStringList{posted});
    EXPECT_EQ(messages.titles(), QStringList{RecalculationTitle});
    EXPECT_EQ(view->txtMarketVal->displayText(), before) << "No leaves the values";
    EXPECT_FALSE(view->changed());

    messages.clear();
    showTab(AccountTab::Activity);
    showTab(AccountTab::Balance);
    EXPECT_TRUE(messages.texts().isEmpty()) << "not again without a change";

    // A posting, then a dialog cancelled: the posting is still asked about.
    showTab(AccountTab::Activity);
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    // The grid is already made, so only the editor changes. A cancelled dialog must not clear the
    // change left pending by the posting before it.
    setTradeDialog(false);
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    messages.answer(vbYes);
    showTab(AccountTab::Account);
    EXPECT_EQ(messages.texts(), QStringList{posted});
    // Two trades were confirmed and the third was cancelled: 2 * 100 shares at 12 make 2,400. The
    // value is only on screen until the account is saved, hence changed() is true.
    EXPECT_EQ(view->txtMarketVal->displayText(), "2,400.00") << "Yes calculates";
    EXPECT_TRUE(view->changed()) << "the values are stored by the next save";
}

// The trade writes cash and lastedit on the row of an account that is open in the view. The view
// has to take both over, or the next save would write the old cash back or report a conflict with
// another user.
TEST_P(AccountsTabsViewTest, TheNextSaveKeepsTheCashATradeMoved)
{
    const int id = account("A-1", prospect);
    open(id);
    showTab(AccountTab::Activity);
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    ASSERT_EQ(trades(id), 1);
    // The trade took 1000 and left -997, so the account was opened with 3.
    EXPECT_EQ(view->txtFreeCash->displayText(), "-997.00") << "the cash the trade left";
    EXPECT_FALSE(view->changed()) << "a trade is no edit of the account";
    // Gives the save something to store, as the trade alone does not mark the account as changed.
    view->txtTitle2->setText(QStringLiteral("Joint"));
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << "no other user changed the account: "
                                            << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rows().amount("cashbal", id), "-997.0000") << "the save did not put the old cash back";
}

TEST_P(AccountsTabsViewTest, ATradePostedFromToolsIsNoOtherUsersChange)
{
    const int id = account("A-1", prospect);
    open(id);
    // An unsaved edit is pending when the cash moves underneath it. The view has to pick up the
    // cash and still save the title.
    view->txtTitle2->setText(QStringLiteral("Joint"));
    // Tools, Post: the posting moves the account's cash and day and says so
    // in the stamps; the view learns of it when it is active again.
    db().Execute("UPDATE files SET cashbal = ?, last_trade = ?, lastedit = ? WHERE id = ?",
                 {QVariant::fromValue(*Currency::parse("-500")), QDateTime(QDate(2024, 4, 2), QTime(0, 0)),
                  QDateTime::currentDateTime().addSecs(5), id});
    stamps->SetDataChanged(ChangeKind::Accounts);
    // The stamp only says that some account has changed; the view looks at it here, on activation,
    // and then reads the cash again.
    view->tbActivate();
    EXPECT_EQ(view->txtFreeCash->displayText(), "-500.00");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << "the user's own trade: " << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rows().amount("cashbal", id), "-500.0000") << "the save did not put the old cash back";
}

TEST_P(AccountsTabsViewTest, ACashTypedIsKeptWhenNoTradeMovedIt)
{
    // Any account saved or traded elsewhere moves the stamp the view looks
    // at when it is active again: the cash the user typed was replaced by the
    // stored one without a word, and the next save stored that.
    const int id = account("A-1", prospect);
    const int other = account("B-2", prospect);
    open(id);
    QLineEdit* cash = view->txtFreeCash->field();
    // The typed text replaces the old content, and Tab leaves the field so that the entry is taken
    // over: 1234.5 is then shown as 1,234.50.
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, "1234.5");
    QTest::keyClick(cash, Qt::Key_Tab);
    // Moves the cash of a different account. The stamp does not say which account changed, so the
    // view must find that its own row's cash is as it was and keep what was typed.
    db().Execute("UPDATE files SET cashbal = ?, lastedit = ? WHERE id = ?",
                 {QVariant::fromValue(*Currency::parse("-80")), QDateTime::currentDateTime().addSecs(5), other});
    stamps->SetDataChanged(ChangeKind::Accounts);
    view->tbActivate();
    EXPECT_EQ(view->txtFreeCash->displayText(), "1,234.50");
    EXPECT_TRUE(view->changed());
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rows().amount("cashbal", id), "1234.5000");
}

// An edit and a deletion on one visit to the tab lead to a single question that covers both, and
// the edit is named first whatever the order of the work.
TEST_P(AccountsTabsViewTest, EditsAreNamedBeforeDeletions)
{
    const int id = account("A-1", prospect);
    rows().purchase(id, product, QDate(2024, 1, 5), 10, "10");
    rows().purchase(id, product, QDate(2024, 1, 6), 20, "10");
    open(id);
    showTab(AccountTab::Activity);
    selectFirstRow(view->AuditTrail1);
    QTest::mouseClick(view->tabButtons.cmdEdit, Qt::LeftButton);
    EXPECT_EQ(dialogCalls, 1);
    selectFirstRow(view->AuditTrail1);
    messages.answer(vbYes);  // delete the selected entry
    QTest::mouseClick(view->tabButtons.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(trades(id), 1);
    // Drops the deletion's own question from the record, so that the list compared below holds
    // nothing but the recalculation question.
    messages.clear();
    messages.answer(vbNo);
    showTab(AccountTab::Documents);
    EXPECT_EQ(messages.texts(), QStringList{recalculationQuestion({.edited = true, .deleted = true})});
    EXPECT_TRUE(messages.texts().value(0).startsWith("Trades were Edited."));
}

TEST_P(AccountsTabsViewTest, MovingToAnotherAccountOrClosingAsksToo)
{
    const int first = account("A-1", prospect);
    const int second = account("A-2", prospect);
    // The recalculation question comes before the save question. No leaves the account unchanged,
    // so no save question follows; Yes changes its values, and the second Yes stores them.
    struct Case {
        const char* name;
        QList<int> answers;  // the recalculation, then the save question
        const char* stored;
    };
    const Case cases[] = {
        {"No: the stored values stay", {vbNo}, "0.0000"},
        {"Yes, then saved with the account", {vbYes, vbYes}, "1200.0000"},
    };
    for (const Case& c : cases) {
        // Starts each pass without trades. Otherwise the second pass would hold 200 shares and
        // store 2400 instead of 100 * 12 = 1200.
        db().Execute("DELETE FROM trans");
        db().Execute("UPDATE files SET market_val = 0");
        open(first);
        showTab(AccountTab::Activity);
        QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
        messages.clear();
        for (int a : c.answers)
            messages.answer(a);
        view->Find(second, false, false, false, 0);
        // An ASSERT, because first() on an empty list is not allowed.
        ASSERT_FALSE(messages.texts().isEmpty()) << c.name;
        EXPECT_EQ(messages.texts().first(), recalculationQuestion({.added = true})) << c.name;
        EXPECT_EQ(view->AccountId, second) << c.name;
        EXPECT_EQ(rows().amount("market_val", first), c.stored) << c.name;
    }
    // Closing the window after a posting.
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    messages.clear();
    messages.answer(vbNo);
    // The result 0 lets the window close. With No to the recalculation nothing is left to save, so
    // one question is all the user sees.
    EXPECT_EQ(view->StopUnload(), 0);
    EXPECT_EQ(messages.texts(), QStringList{recalculationQuestion({.added = true})});
}

TEST_P(AccountsTabsViewTest, WithoutTheTradesRightTheTradesAreOnlyShown)
{
    // Taken away before the account is opened, since the grid's access is set for the account it
    // shows.
    access.rights.remove(34);
    // Even a grid that were offered to the user deletes nothing: the trade's
    // own deletion checks the right.
    controls::gridServices().deleteTheTrade = [this](RecSet& rs) { return trading::DeleteTheTradeAllowed(db(), access, rs); };
    const int id = account("P-1", prospect);
    rows().purchase(id, product, QDate(2024, 1, 5), 10, "10");
    rows().purchase(id, product, QDate(2024, 1, 6), 20, "10");
    open(id);
    showTab(AccountTab::Activity);
    controls::genGrid* grid = view->AuditTrail1;
    EXPECT_EQ(grid->model()->dataRowCount(), 2) << "the trades are shown";
    EXPECT_FALSE(grid->HasAccess());
    selectFirstRow(grid);
    EXPECT_FALSE(view->tabButtons.cmdNew->isEnabled());
    EXPECT_FALSE(view->tabButtons.cmdEdit->isEnabled());
    EXPECT_FALSE(view->tabButtons.cmdDelete->isEnabled());
    for (const char* item : {"mnAdd", "mnEdit", "mnDelete"})
        EXPECT_FALSE(gridItem(grid, item)->isEnabled()) << item;
    // Yes is ready in case a key brings up the deletion question after all. A deletion let through
    // would then really happen and show in the count, instead of being stopped by the answer.
    messages.answer(vbYes);
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Return)})
        QTest::keyClick(grid->view(), Qt::Key(key));
    EXPECT_EQ(dialogCalls, 0);
    EXPECT_EQ(trades(id), 2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // Lifts the grid's own bar, so that the Delete key reaches the deletion and its check of the
    // right. The Yes scripted above has not been used, as no message has come up so far. The trade
    // stays and the user is told.
    grid->setHasAccess(true);
    selectFirstRow(grid);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(trades(id), 2) << "the deletion refuses the user";
    EXPECT_FALSE(messages.texts().isEmpty());

    // A client's account of the same user: right 27 lets them post.
    messages.clear();
    open(account("C-1", client));
    EXPECT_TRUE(view->AuditTrail1->HasAccess());
    EXPECT_TRUE(view->tabButtons.cmdNew->isEnabled());
}

// Both buttons act on the person in the selected row. The recorders must receive the heir's id,
// not that of the account or of the account's client.
TEST_P(AccountsTabsViewTest, RelatedContactsGoToThePersonAndTheCard)
{
    const int id = account("A-1", client);
    const int heir = rows().contact("Ann Heir");
    db().Execute("INSERT INTO relpple (accid, clientid, relation, thetext) VALUES (?, ?, 0, 'heir')", {id, heir});
    open(id);
    showTab(AccountTab::RelatedContacts);
    selectFirstRow(view->RelPeople1);
    ASSERT_TRUE(view->tabButtons.cmdAttach->isEnabled());
    ASSERT_TRUE(view->tabButtons.cmdAttach2->isEnabled());
    QTest::mouseClick(view->tabButtons.cmdAttach, Qt::LeftButton);
    QTest::mouseClick(view->tabButtons.cmdAttach2, Qt::LeftButton);
    EXPECT_EQ(gridOpened, (QList<std::pair<ViewKind, int>>{{ViewKind::Contacts, heir}}));
    EXPECT_EQ(cards, QList<int>{heir});
}

TEST_P(AccountsTabsViewTest, MailingAnAttachmentIsOfferedWhereItCanBeSent)
{
    const int id = account("A-1", client);
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, '/office/plan.pdf', 'the plan')", {id});
    for (const bool canMail : {true, false}) {
        // Set before the view is made, so each pass builds a new view for its setting. The menu
        // item stays in place with its caption and is only disabled where mail cannot be sent.
        mailAttachments = canMail;
        makeView();
        open(id);
        showTab(AccountTab::Documents);
        selectFirstRow(view->RelDocs1);
        EXPECT_TRUE(view->tabButtons.cmdAttach->isEnabled()) << "Open Attachment, mail or not";
        QAction* mail = gridItem(view->RelDocs1, "mnExtra2");
        EXPECT_EQ(mail->text(), "Ema&il Attachment");
        EXPECT_EQ(mail->isEnabled(), canMail) << canMail;
    }
}

// With Management in front, the Documents grid is hidden and keeps its one row; with Documents in
// front it is emptied at once. Activation changes neither. In both cases the page is disabled, so
// rows left over from the old account cannot be worked on.
TEST_P(AccountsTabsViewTest, ANewAccountClearsOnlyTheGridShown)
{
    const int id = account("A-1", client);
    db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, '/office/plan.pdf', 'the plan')", {id});
    for (const AccountTab tab : {AccountTab::Management, AccountTab::Documents}) {
        open(id);
        showTab(AccountTab::Documents);
        ASSERT_EQ(view->RelDocs1->model()->dataRowCount(), 1);
        showTab(tab);
        ASSERT_EQ(view->newAccount(), recordview::NewOutcome::Started);
        EXPECT_EQ(view->RelDocs1->model()->dataRowCount(), tab == AccountTab::Documents ? 0 : 1) << int(tab);
        // The window active again (as when the save question closes) shows no rows of the account left.
        view->tbActivate();
        EXPECT_EQ(view->RelDocs1->model()->dataRowCount(), tab == AccountTab::Documents ? 0 : 1)
            << "after activation " << int(tab);
        EXPECT_FALSE(view->tabAccounts->widget(int(AccountTab::Documents))->isEnabled())
            << "no rows are added to an account not saved";
        EXPECT_FALSE(view->tabButtons.cmdNew->isEnabled());
    }
}

// Starting a new account first saves the one shown, whose grid still has a trade. Neither that
// save, nor a later fetch, nor activation may bring the old rows back into the new account.
TEST_P(AccountsTabsViewTest, ANewAccountAfterSavingTheOneShownShowsNoneOfItsTrades)
{
    open(account("A-1", prospect));
    showTab(AccountTab::Activity);
    QTest::mouseClick(view->tabButtons.cmdNew, Qt::LeftButton);
    ASSERT_EQ(view->AuditTrail1->model()->dataRowCount(), 1);
    // The answers are used in the order they are scripted: No for the recalculation after the
    // trade, then Yes for the save.
    messages.answer(vbNo); // the values after the trade stay as they are
    view->txtTitle2->setFocus();
    QTest::keyClicks(view->txtTitle2, "Joint");
    messages.answer(vbYes); // the save question of New
    ASSERT_EQ(view->newAccount(), recordview::NewOutcome::Started);
    EXPECT_EQ(view->AuditTrail1->model()->dataRowCount(), 0);
    // The table asks its model for more rows as it paints.
    view->AuditTrail1->model()->fetchMore({});
    EXPECT_EQ(view->AuditTrail1->model()->dataRowCount(), 0) << "rows fetched for the table";
    view->tbActivate();
    EXPECT_EQ(view->AuditTrail1->model()->dataRowCount(), 0) << "the window active again";
}

TEST_P(AccountsTabsViewTest, TheMonthAndTypeStayInSightWhileTheAmountsScroll)
{
    const int id = account("A-1", client);
    // One row for each month's last day: m = 1 gives 1 January plus a month less a day, 31 January
    // 2022. The 24 rows are enough to scroll down, and the amounts differ from month to month.
    for (int m = 1; m <= 24; ++m)
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, 0, ?, ?)",
                     {id, QDateTime(QDate(2022, 1, 1).addMonths(m).addDays(-1), QTime(0, 0)),
                      QVariant::fromValue(Currency::fromUnits(m)), QVariant::fromValue(Currency::fromUnits(m * 100))});
    // Made narrow before the account is opened, so that the columns do not fit and the table has
    // something to scroll sideways.
    view->resize(600, 500);
    open(id);
    showTab(AccountTab::Balance);
    QTableView* table = view->BalHist1->view();
    // The frozen columns are a second table laid over the first as its child. It shows the same
    // rows but keeps its own sideways position.
    auto* frozen = table->findChild<QTableView*>(QStringLiteral("frozenColumns"));
    ASSERT_NE(frozen, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_TRUE(frozen->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the grid's rows";

    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    table->verticalScrollBar()->setValue(5);
    QApplication::processEvents();
    ASSERT_GT(table->horizontalScrollBar()->value(), 0) << "the grid is narrower than its columns";
    EXPECT_LT(table->columnViewportPosition(1), 0) << "the table's own date column went left";
    EXPECT_EQ(frozen->columnViewportPosition(1), 0) << "the frozen date stays at the left edge";
    // The overlay is exactly as wide as columns 1 and 2, the month and the type, taken from the
    // table's current widths. All columns from 3 on are hidden in it, so it does not cover the
    // amounts.
    EXPECT_EQ(frozen->geometry().width(), table->columnWidth(1) + table->columnWidth(2));
    for (int c = 3; c < table->model()->columnCount(); ++c)
        EXPECT_TRUE(frozen->isColumnHidden(c)) << c;
    // The scroll bar was set to 5 and row 5 is now at the top, so it counts rows, not pixels. The
    // overlay must have the same top row, or its dates would stand beside the wrong amounts.
    const int top = table->rowAt(0);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(frozen->rowAt(0), top) << "the frozen rows follow the table's";
    // A point just inside the overlay's corner falls on the top row's date, which has to read the
    // same as in the grid's own model.
    const QModelIndex date = frozen->indexAt(QPoint(2, 2));
    EXPECT_EQ(date.row(), top);
    EXPECT_EQ(date.column(), 1);
    EXPECT_EQ(date.data().toString(), view->BalHist1->model()->cellText(top, 1));
    EXPECT_EQ(frozen->model()->headerData(1, Qt::Horizontal).toString(), "Date");
}

} // namespace

// The trades are added through second(), without touching this window's change stamps, so the new
// rows can only come from the view reading again. That happens when a tab is shown again and on
// refresh.
TEST_P(AccountsTabsViewTest, ATabShownAgainAndRefreshReadWhatAnotherWorkstationPosted)
{
    const int id = account("W-1", client);
    rows().purchase(id, product, QDate(2024, 1, 5), 10, "10");
    open(id);
    showTab(AccountTab::Activity);
    controls::genGrid* grid = view->AuditTrail1;
    ASSERT_EQ(grid->model()->dataRowCount(), 1);

    // Another workstation posts a trade: the tab shown again shows it.
    AccountRows{second()}.purchase(id, product, QDate(2024, 1, 6), 20, "10");
    // The user posted nothing here, so leaving the tab asks no question. The message list checked
    // at the end must be empty.
    showTab(AccountTab::Account);
    showTab(AccountTab::Activity);
    EXPECT_EQ(grid->model()->dataRowCount(), 2) << "the grid was read again";

    // ... and F5 reads the record shown and the tab's grid again.
    AccountRows{second()}.purchase(id, product, QDate(2024, 1, 7), 30, "10");
    second().Execute("UPDATE files SET title = 'Renamed elsewhere' WHERE id = ?", {id});
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    QAction* refresh = shell::findRefreshItem(menus.mnActions1);
    ASSERT_TRUE(refresh) << "Refresh is in the account's menu";
    EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(refresh->text(), "&Refresh");
    // The menu item carries the command key in its data, and tbClick takes that key, so the
    // command runs without the menu being opened.
    view->tbClick(refresh->data().toString());
    EXPECT_EQ(view->txtTitle1->text(), "Renamed elsewhere");
    EXPECT_EQ(view->currentTab(), AccountTab::Activity);
    // One trade at the start and two from the other workstation make three.
    EXPECT_EQ(view->AuditTrail1->model()->dataRowCount(), 3);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
}
