/*
 * Drives the billing account view through its commands: menus and toolbar, history, list mode,
 * automation scripts, rights and reports. The base fixture supplies the view and the database,
 * while the fakes stand behind the command hooks, giving the answers a test has set and recording
 * the calls made. A test therefore sets up rows and answers first, triggers a command, and then
 * looks at the view and its command object. History, list mode and the script's step window all
 * belong to that one object, so several tests check that a refused or ended action in one leaves
 * the others as they should be.
 */
#include "billing/BillingLists.h"
#include "recordview/ui/frmLoadedList.h"
#include "recordview/ui/frmWalk.h"
#include "controls/ui/GridEditors.h"
#include "shell/AutoScripts.h"
#include "support/ModalDialogs.h"
#include "support/RecordCommandFakes.h"

#include "BillingViewFixture.h"

#include <QDialog>
#include <QMenu>
#include <QToolBar>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;
using recordview::RecordCommands;

namespace {

class BillingCommandsTest : public BillingViewFixture {
protected:
    // The tests use the view without building it, so the base SetUp creates it and the hook has to
    // be in place before that call. The list loader reads access.seen when it is called, so it
    // follows later changes to who may be seen.
    void SetUp() override
    {
        adjustServices = [this](BillingServices& services) {
            services.commands = fakes.hooks(db(), *stamps, [this](int listId) {
                return LoadBillingListMembers(db(), listId, access.seen);
            });
            services.setPrintFlag = [this](int id, const QString& name, QWidget*) { flagged.append({id, name}); };
        };
        BillingViewFixture::SetUp();
    }
    void TearDown() override
    {
        // The registry lies outside the fixture, and one test registers an editor factory that
        // refers to a local variable. Putting an empty one in its place keeps that factory from
        // being called after its test has ended.
        controls::registerGridEditor(QStringLiteral("charges"), {});
        BillingViewFixture::TearDown();
    }
    RecordCommands& commands() { return *view->commands(); }
    // Type 3 is the value that the navigator later reports as nListType.
    int list(const QString& name, const QList<int>& members) { return insertList(db(), name, 3, members); }
    // Writes the stored balance directly, with no invoice row behind it, so an account that owes
    // through this helper is on a receivable list because of that column alone.
    void owes(int account, const char* amount)
    {
        db().Execute("UPDATE files SET balance = ? WHERE id = ?", {bound(money(amount)), account});
    }
    // Makes an unsaved change through the widgets, as a user would. It leaves Setup as the current
    // tab.
    void editTitle(const QString& text)
    {
        clickTab(BillingTab::Setup);
        type(view->txtTitle, text);
    }
    // Keeps the order of the members, so comparing the result checks the sorting as well as the
    // membership.
    static QStringList names(const QList<recordview::ListModeMember>& members)
    {
        QStringList out;
        for (const auto& m : members)
            out << m.name;
        return out;
    }

    RecordCommandFakes fakes;
    // Calls of the print flag service in order, as contact id and name.
    QList<std::pair<int, QString>> flagged;
};
TAVRELL_BOTH_ENGINES(BillingCommandsTest);

TEST_P(BillingCommandsTest, TheMenuAndToolbarCarryTheBillingCommands)
{
    CommandHost host(*view);
    EXPECT_EQ(host.menus.mnActions1->title(), "&Billing Account");
    // Each row is slot, text and command key. The slot numbers return in the enabled checks below:
    // 3 is Delete, 8 Merge, 11 List Membership and 14 Properties.
    expectMenuItems(host, {{0, "&Find...", "Find"}, {1, "&New", "New"}, {2, "&Save", "Save"},
                           {3, "&Delete", "Delete"}, {5, "&Back", "Prev"}, {6, "&Forward", "Next"},
                           {8, "Merge", ""}, {10, "Load List", ""}, {11, "&List Membership...", "Lists"},
                           {14, "P&roperties...", "Properties"}});
    EXPECT_FALSE(host.item(9)->isVisible());
    EXPECT_FALSE(host.item(12)->isVisible());
    QStringList loadList;
    // Text and key are joined, so that a caption paired with the wrong command shows up as a
    // difference.
    for (int i = 0; i < 4; ++i)
        loadList << host.menus.mnSubMenu2[i]->text() + u'=' + host.menus.mnSubMenu2[i]->data().toString();
    EXPECT_EQ(loadList, QStringList({"&Custom List...=LoadList", "Accounts with &Pending Charges=ContactswithWIP",
                                     "&Accounts Receivable=ContactswithRB",
                                     "Accounts with Pending Charges or A/R=ContactswithWIPorRB"}));
    EXPECT_EQ(host.menus.mnSubMenu[3]->text(), "Flag...");
    EXPECT_FALSE(host.menus.mnSubMenu[0]->isVisible()) << "no merge is offered without a document program";
    EXPECT_EQ(host.button("DocMerge"), nullptr);
    EXPECT_EQ(host.button("Find")->toolTip(), "Find Account");
    EXPECT_EQ(host.button("Flagged")->toolTip(), "Flag this Account for Merging");
    ASSERT_NE(host.button("LoadList")->menu(), nullptr);
    // The drop-down offers the same four choices in the same order as the submenu, but with its
    // own wording; other tests pick from it by index.
    EXPECT_EQ(menuTexts(host.button("LoadList")->menu()),
              QStringList({"Load Custom List...", "Load Accounts with Pending Charges", "Load Accounts Receivable",
                           "Load Accounts with Pending Charges or A/R"}));

    // A new account: what needs a saved one is off.
    for (int slot : {3, 8, 11, 14})
        EXPECT_FALSE(host.item(slot)->isEnabled()) << "slot " << slot;
    EXPECT_FALSE(host.button("Flagged")->isEnabled());
    EXPECT_FALSE(host.button("Lists")->isEnabled());
    EXPECT_FALSE(view->tabBilling->isTabEnabled(tabIndex(BillingTab::Bills)));
    // The same host is checked again after the account is opened, so the existing menu items and
    // buttons must be updated in place.
    open(account(5, "M-1"));
    for (int slot : {3, 8, 11, 14})
        EXPECT_TRUE(host.item(slot)->isEnabled()) << "slot " << slot;
    EXPECT_TRUE(host.button("Flagged")->isEnabled());
    EXPECT_TRUE(view->tabBilling->isTabEnabled(tabIndex(BillingTab::Bills)));
    host.click("Lists");
    ASSERT_EQ(fakes.membershipShown.size(), 1);
    EXPECT_EQ(fakes.membershipShown[0], std::make_pair(view->AccountId, QStringLiteral("M-1")));
}

TEST_P(BillingCommandsTest, FlaggedMarksTheBillToContactOnly)
{
    // Nothing has been opened yet, so the view holds a new account and the command has to do
    // nothing.
    view->tbClick("Flagged");
    EXPECT_TRUE(flagged.isEmpty()) << "a new account has no Bill To contact";
    const int acc = account(5, "F-1");
    open(acc);
    CommandHost host(*view);
    // Goes through the menu this time; the first call used the toolbar key directly. What gets
    // flagged is the contact, so the recorded id is the contact's, not the account's.
    host.menus.mnSubMenu[3]->trigger();
    ASSERT_EQ(flagged.size(), 1);
    EXPECT_EQ(flagged[0].first, contactOf(acc));
    EXPECT_EQ(flagged[0].second, view->txtContact->theName());
    view->tbClick("flagged");
    EXPECT_EQ(flagged.size(), 1) << "keys are compared exactly";
}

TEST_P(BillingCommandsTest, BackAndForwardFollowTheAccountsFound)
{
    const int a = account(5, "T-A"), b = account(5, "T-B"), c = account(5, "T-C");
    CommandHost host(*view);
    // One account found twice stands twice; Back from the second lands on the first.
    open(a);
    // Opening the account already shown still adds an entry: the history is now A, A at position
    // 1.
    open(a);
    EXPECT_EQ(commands().history().count(), 2);
    host.click("Prev");
    EXPECT_EQ(commands().history().position(), 0);
    EXPECT_EQ(view->AccountId, a);
    // Back two and find another: it goes at the end, the entries ahead stay.
    open(b);
    // The history is now A, A, B, C at position 3, so two steps back reach the second A at
    // position 1.
    open(c);
    host.click("Prev");
    host.click("Prev");
    EXPECT_EQ(view->AccountId, a);
    // Added as the fifth entry although B and C are still ahead: A, A, B, C, B at position 4.
    // Being at the end, it leaves nothing for Next.
    open(b);
    EXPECT_EQ(commands().history().count(), 5);
    EXPECT_EQ(commands().history().position(), 4);
    EXPECT_FALSE(host.button("Next")->isEnabled());
    // The nearest entry comes first. Action 1 is therefore the B at position 2, not the one just
    // opened at position 4.
    EXPECT_EQ(menuTexts(commands().backMenu()), QStringList({"T-C", "T-B", "T-A", "T-A"}));
    // A pick in the Back drop-down goes straight to its entry.
    commands().backMenu()->actions().at(1)->trigger();
    EXPECT_EQ(view->AccountId, b);
    EXPECT_EQ(commands().history().position(), 2);
    // Also nearest first: from position 2 the entries ahead are C at 3 and B at 4.
    EXPECT_EQ(menuTexts(commands().forwardMenu()), QStringList({"T-C", "T-B"}));

    // Cancel in the save question moves nothing.
    editTitle("edited");
    // The answer has to be set before the click, because the question comes up while the click is
    // being handled.
    messages->answer(vbCancel);
    host.click("Next");
    EXPECT_EQ(view->AccountId, b);
    EXPECT_EQ(commands().history().position(), 2);
    EXPECT_TRUE(view->changed());
}

TEST_P(BillingCommandsTest, TheBackListShowsTheSixteenEntriesBeforeTheCurrentOne)
{
    QList<int> ids;
    for (int i = 0; i < 20; ++i)
        ids << account(5, QStringLiteral("H-%1").arg(i, 2, 10, QLatin1Char('0')));
    CommandHost host(*view);
    for (int id : ids)
        open(id);
    // The tags are history positions. After 20 accounts the current one is 19, so sixteen entries
    // run from 18 down to 3, and positions 0 to 2 do not appear.
    EXPECT_EQ(menuTags(commands().backMenu()),
              QStringList({"18", "17", "16", "15", "14", "13", "12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
    EXPECT_TRUE(menuTags(commands().forwardMenu()).isEmpty());
    // Slot 6 is Forward and slot 5 is Back: at the last entry only Back has somewhere to go.
    EXPECT_FALSE(host.item(6)->isEnabled());
    EXPECT_TRUE(host.item(5)->isEnabled());
}

TEST_P(BillingCommandsTest, TheBuiltInListsTakeVisibleAccountsInNumberOrder)
{
    // R-2 is created before R-1, so a list in order of creation would not pass.
    const int owing = account(5, "R-2"), charged = account(6, "R-1"), both = account(5, "R-3");
    // Owner 9 is outside what the test user may see; owners 5 and 6 are inside.
    const int hidden = account(9, "R-0"), settled = account(5, "R-4");
    owes(owing, "120.50");
    owes(both, "10");
    owes(hidden, "99");
    charge(charged, ChargeType::Hour, money("75"), QDate(2026, 3, 2));
    // A no-charge item still counts as pending: this row alone puts R-3 on the pending list.
    charge(both, ChargeType::Expense, money("5"), QDate(2026, 3, 2), BillableStatus::NoCharge);
    charge(hidden, ChargeType::Hour, money("30"), QDate(2026, 3, 2));
    // A charge already on a bill is no pending charge.
    charge(settled, ChargeType::Hour, money("40"), QDate(2026, 3, 2), BillableStatus::Billable,
           invoiceRow(settled, InvoiceType::Invoice, money("40")));
    const struct {
        BillingBuiltInList list;
        QStringList members;
    } cases[] = {
        {BillingBuiltInList::PendingCharges, {"R-1", "R-3"}},
        {BillingBuiltInList::Receivable, {"R-2", "R-3"}},
        {BillingBuiltInList::PendingOrReceivable, {"R-1", "R-2", "R-3"}},
    };
    // R-3 has both a balance and a pending charge, yet the combined list must name it only once.
    for (const auto& c : cases) {
        SCOPED_TRACE(BillingBuiltInListName(c.list).toStdString());
        EXPECT_EQ(names(LoadBuiltInBillingList(db(), c.list, access.seen)), c.members)
            << "a user who may not see the owner of R-0 does not get it";
        // R-0 has a balance and a pending charge, so it qualifies for each of the three lists and
        // only visibility keeps it out above.
        EXPECT_TRUE(names(LoadBuiltInBillingList(db(), c.list, Visibility::everyone())).contains("R-0"));
    }
}

// The pending charges are added up exactly: charges of an office from before
// the pending sum was bounded, whose running sum passes the largest amount on
// the way or whose sum is too large to hold, still tell whether an account
// is on the lists.
TEST_P(BillingCommandsTest, PendingChargesPastTheLargestAmountStillTellWhetherAnAccountIsOnTheList)
{
    const Currency large = money("600,000,000,000,000");
    const int onTheWay = account(5, "P-1"), tooLarge = account(5, "P-2"), below = account(5, "P-3");
    // The running sum goes 600, 1,200, 600 trillion: only the middle value is too large, and the
    // total is an ordinary positive amount.
    for (const Currency total : {large, large, -large})
        charge(onTheWay, ChargeType::FlatRate, total, QDate(2026, 3, 2));
    // Here the total itself, 1,200 trillion, is too large to hold, but it is still above zero and
    // so P-2 belongs on the list.
    for (const Currency total : {large, large})
        charge(tooLarge, ChargeType::FlatRate, total, QDate(2026, 3, 2));
    // Rises to 1,200 trillion and ends at -1. A total below zero is not pending, so P-3 must stay
    // off the first list.
    for (const Currency total : {large, large, -large, -large, money("-1")})
        charge(below, ChargeType::FlatRate, total, QDate(2026, 3, 2));
    EXPECT_EQ(names(LoadBuiltInBillingList(db(), BillingBuiltInList::PendingCharges, Visibility::everyone())),
              QStringList({"P-1", "P-2"}));
    // The balance of 1 and the pending -1 add up to 0, yet P-3 is now on the combined list: each
    // amount is tested by itself, and they are not netted against each other.
    owes(below, "1");
    EXPECT_EQ(names(LoadBuiltInBillingList(db(), BillingBuiltInList::PendingOrReceivable, Visibility::everyone())),
              QStringList({"P-1", "P-2", "P-3"}));
    EXPECT_EQ(names(LoadBuiltInBillingList(db(), BillingBuiltInList::Receivable, Visibility::everyone())),
              QStringList({"P-3"}));
}

TEST_P(BillingCommandsTest, ABuiltInListStepsThroughItsAccountsUntilClosed)
{
    const int second = account(5, "W-2"), first = account(6, "W-1");
    const int other = account(5, "O-1");
    owes(second, "1");
    owes(first, "2");
    CommandHost host(*view);
    open(other);
    // Action 2 is Load Accounts Receivable.
    host.button("LoadList")->menu()->actions().at(2)->trigger();
    ASSERT_TRUE(commands().isListMode());
    // W-1 comes first by number although it was created after W-2. O-1, which was open before,
    // owes nothing and is not among the two rows.
    EXPECT_EQ(view->AccountId, first);
    EXPECT_EQ(view->caption(), "List - Accounts Receivable: Billing Account - W-1");
    ASSERT_NE(commands().navigator(), nullptr);
    EXPECT_EQ(commands().navigator()->model()->rowCount(), 2);
    for (const char* key : {"Find", "New", "LoadList", "Lists"})
        EXPECT_FALSE(host.button(key)->isEnabled()) << key;
    // The menu slots of the same four commands: Find, New, Load List and List Membership.
    for (int slot : {0, 1, 10, 11})
        EXPECT_FALSE(host.item(slot)->isEnabled()) << "slot " << slot;
    // In list mode Next moves to the next member, and the navigator's selected row moves with it.
    host.click("Next");
    EXPECT_EQ(view->AccountId, second);
    EXPECT_EQ(commands().navigator()->selectedRow(), 1);

    QTest::mouseClick(commands().navigator()->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(commands().isListMode());
    EXPECT_EQ(view->caption(), "Billing Account - W-2");
    // Closing the list keeps its last account on screen but leaves the history empty; the entry
    // for O-1 from before the list is gone too.
    EXPECT_EQ(commands().history().count(), 0);
    for (const char* key : {"Find", "New", "LoadList", "Lists"})
        EXPECT_TRUE(host.button(key)->isEnabled()) << key;
}

TEST_P(BillingCommandsTest, AListWithoutMembersTheUserMaySeeLeavesTheViewAsItWas)
{
    const int shown = account(5, "S-1");
    // This list does have two members, but both belong to the hidden owner, so nothing is left for
    // this user. The built-in list is empty for another reason: no charge exists.
    const int marketing = list("Hidden", {account(9, "X-1"), account(9, "X-2")});
    open(shown);
    // The second open gives the history two entries, so a failed load that cleared or extended it
    // would be noticed.
    open(shown);
    CommandHost host(*view);
    const struct {
        const char* name;
        std::function<void()> load;
    } cases[] = {
        {"a built-in list without a match", [&] { host.menus.mnSubMenu2[1]->trigger(); }},
        {"a marketing list of hidden owners", [&] { view->LoadList(marketing, 3, 0, "Hidden", 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one view and one message log, so the log is emptied to let each expect
        // exactly one message.
        messages->clear();
        c.load();
        EXPECT_EQ(messages->texts(), QStringList{"List has no members."});
        EXPECT_FALSE(commands().isListMode());
        EXPECT_EQ(commands().navigator(), nullptr);
        EXPECT_EQ(view->AccountId, shown);
        EXPECT_EQ(commands().history().count(), 2);
        EXPECT_EQ(view->caption(), "Billing Account - S-1");
        EXPECT_TRUE(host.button("Find")->isEnabled());
    }
}

TEST_P(BillingCommandsTest, AMarketingListRunsByAccountNumber)
{
    const int b = account(5, "L-2"), a = account(6, "L-1");
    const int marketing = list("Calls", {b, a, account(9, "L-0")});
    // The answer that the fake gives when Load List asks which list to load.
    fakes.listToPick = marketing;
    fakes.listNameToPick = "Calls";
    CommandHost host(*view);
    host.click("LoadList");
    ASSERT_TRUE(commands().isListMode());
    // The list was built with L-2 first, so starting at L-1 shows that members are sorted by
    // account number.
    EXPECT_EQ(view->AccountId, a);
    EXPECT_EQ(view->caption(), "List - Calls: Billing Account - L-1");
    EXPECT_EQ(commands().navigator()->model()->rowCount(), 2) << "the hidden owner's account is no member";
    EXPECT_EQ(commands().navigator()->nListType, 3);

    // A script started in list mode asks first; No leaves both as they were.
    fakes.scripts = {RecordCommandFakes::script({110})};
    messages->answer(vbNo);
    view->RunAuto(0, true);
    EXPECT_EQ(messages->texts(), QStringList{"Cancel list mode and continue?"});
    EXPECT_TRUE(commands().isListMode());
    // The message step would have opened a step window, so its absence shows that the script never
    // started.
    EXPECT_EQ(commands().stepWindow(), nullptr);
}

TEST_P(BillingCommandsTest, ScriptStepsRunOnTheAccount)
{
    const int acc = account(5, "A-1");
    open(acc);
    // An unknown code ends the run when it is reached, after the steps before it.
    fakes.scripts = {RecordCommandFakes::script({102, 103, 110, 107})};
    view->RunAuto(0, true);
    ASSERT_NE(commands().stepWindow(), nullptr);
    EXPECT_TRUE(messages->texts().isEmpty());
    // Another code follows, so the button reads Next; that the code is unknown does not matter
    // until it is reached.
    EXPECT_EQ(commands().stepWindow()->cmdNext->text(), "Next");
    QTest::mouseClick(commands().stepWindow()->cmdNext, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{"Unknown automation command."});
    EXPECT_EQ(commands().stepWindow(), nullptr);
    // With no script running the index is -1.
    EXPECT_EQ(commands().autoIndex(), -1);

    // A cancelled Lookup ends the run; one that finds an account goes on.
    for (int pick : {-1, 1}) {
        SCOPED_TRACE(pick);
        pickId = acc;
        pickResult = pick;
        fakes.scripts = {RecordCommandFakes::script({100, 110})};
        view->RunAuto(0, true);
        // The window belongs to the message step after Lookup, so it exists only if the run got
        // past the Lookup: with pick 1, not with -1.
        EXPECT_EQ(commands().stepWindow() != nullptr, pick == 1);
        view->StopAuto();
    }

    // Change Folder shows the step's tab and waits for Next.
    auto folder = RecordCommandFakes::script({106});
    // The step keeps its tab number in intfld[1]. It has to be set before the script is put into
    // the fakes, which receive a copy.
    folder.steps[0].intfld[1] = qint16(BillingTab::Ledger);
    fakes.scripts = {folder};
    view->RunAuto(0, true);
    EXPECT_EQ(view->currentTab(), BillingTab::Ledger);
    ASSERT_NE(commands().stepWindow(), nullptr);
    // The step offers Next even though it is the only one in the script.
    EXPECT_FALSE(commands().stepWindow()->showsFinish());
    view->StopAuto();
}

// A stored script names its folder by number (the automation editor's list:
// 0 Pending Charges, 1 Billing & Transactions, 2 Retainer Ledger, 3 Setup &
// Notes); each number still opens the tab of that name.
TEST_P(BillingCommandsTest, AStoredChangeFolderStepOpensTheTabOfItsNumber)
{
    open(account(5, "F-1"));
    const struct {
        qint16 stored;
        BillingTab tab;
        const char* caption;
    } cases[] = {
        {3, BillingTab::Setup, "&Setup && Notes"},
        {0, BillingTab::Charges, " &Pending Charges"},
        {1, BillingTab::Bills, " Bi&lling / Accounts Receivable"},
        {2, BillingTab::Ledger, " &Retainer Ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Starts from a different tab in each case; a step that did nothing would otherwise pass
        // when its tab was already showing.
        clickTab(c.tab == BillingTab::Charges ? BillingTab::Bills : BillingTab::Charges);
        auto folder = RecordCommandFakes::script({106, 110});
        folder.steps[0].intfld[1] = c.stored;
        fakes.scripts = {folder};
        view->RunAuto(0, true);
        ASSERT_NE(commands().stepWindow(), nullptr) << "the step waits for Next";
        // The caption is compared as well as the enum value, because stored scripts hold bare
        // numbers: rearranging the enum together with the tabs would still change what those
        // scripts open.
        EXPECT_EQ(view->tabBilling->tabText(view->tabBilling->currentIndex()), QString::fromLatin1(c.caption));
        EXPECT_EQ(view->currentTab(), c.tab);
        view->StopAuto();
    }
}

TEST_P(BillingCommandsTest, ANewAccountStepWaitsUntilTheAccountIsSaved)
{
    const int contact = contactOf(account(5, "Owner"));
    fakes.scripts = {RecordCommandFakes::script({101, 110})};
    view->RunAuto(0, true);
    recordview::frmWalk* walk = commands().stepWindow();
    ASSERT_NE(walk, nullptr);
    // Id 0 marks an account that has not been saved.
    EXPECT_EQ(view->AccountId, 0);
    EXPECT_TRUE(walk->waiting());
    EXPECT_EQ(walk->cmdCancel->text(), "Cancel");
    // Never saved: the window keeps waiting.
    QApplication::processEvents();
    EXPECT_TRUE(walk->waiting());

    type(view->txtNumber, "N-9");
    // With the number already typed, picking the contact is enough to save: the account has an id
    // right after it, without a Save command.
    pickContact(contact);
    ASSERT_NE(view->AccountId, 0);
    // The window is fetched again instead of using walk, so the check does not depend on the run
    // keeping the same window from step to step.
    ASSERT_NE(commands().stepWindow(), nullptr);
    EXPECT_FALSE(commands().stepWindow()->waiting()) << "the save lets the run go on to the message";
    view->StopAuto();

    // Without the right to create accounts the New step ends the run.
    access.rights.remove(rightIndex(Right::CreateDeleteBillingAccounts));
    // Runs the same script on the same view, so the right has to be looked up after the view was
    // built, not remembered from then.
    view->RunAuto(0, true);
    EXPECT_EQ(commands().stepWindow(), nullptr);
}

TEST_P(BillingCommandsTest, ChargeBillAndPaymentStepsPressTheirTabsButtons)
{
    open(account(5, "P-1"));
    int chargeEdits = 0;
    controls::registerGridEditor(QStringLiteral("charges"), [&chargeEdits]() -> std::unique_ptr<controls::GridRowEditor> {
        struct Recording : controls::GridRowEditor {
            // A reference to the test's counter, so the count survives however many editors the
            // factory makes.
            int& calls;
            explicit Recording(int& c) : calls(c) {}
            // Returns false, as an edit that was not completed; the run must go on to the message
            // all the same.
            bool ShowForm(const controls::GridEditRequest&) override { ++calls; return false; }
        };
        return std::make_unique<Recording>(chargeEdits);
    });
    const struct {
        int code;
        BillingTab tab;
        const char* dialog;  ///< the dialog the tab's button opens; null for the charge editor
    } cases[] = {
        {104, BillingTab::Charges, nullptr},
        {105, BillingTab::Bills, "tavrell::billing::frmInvoice"},
        {111, BillingTab::Bills, "tavrell::billing::frmPayment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Setup is not the target of any case, so the tab found afterwards was chosen by the step.
        clickTab(BillingTab::Setup);
        QString opened;
        // Has to be arranged before RunAuto, since the modal dialog opens inside that call and
        // would block it. The handler notes the class name and then cancels the dialog.
        if (c.dialog)
            whenModal<QDialog>([&opened](QDialog* d) {
                opened = QString::fromLatin1(d->metaObject()->className());
                d->reject();
            });
        fakes.scripts = {RecordCommandFakes::script({c.code, 110})};
        view->RunAuto(0, true);
        EXPECT_EQ(view->currentTab(), c.tab);
        if (c.dialog) {
            EXPECT_EQ(opened, QString::fromLatin1(c.dialog));
        }
        ASSERT_NE(commands().stepWindow(), nullptr) << "the run goes on to the message";
        view->StopAuto();
    }
    // One call over all three cases: the charge step opens the editor once, and the bill and
    // payment steps do not touch it.
    EXPECT_EQ(chargeEdits, 1);
}

TEST_P(BillingCommandsTest, TheRightsLockTheirFieldsOnASavedAccount)
{
    const int acc = account(5, "K-1");
    const struct {
        const char* name;
        int withoutRight;
        bool numberLocked;
        bool generalLocked;
    } cases[] = {
        {"all rights", 0, false, false},
        {"without 37", rightIndex(Right::ModifyBillingAccountNameNumber), true, false},
        {"without 38", rightIndex(Right::ModifyGeneralBillingAccountInformation), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the full set in each pass, so that the right removed in the last case
        // is back.
        access.rights = QSet<int>(ViewRights.begin(), ViewRights.end());
        access.rights.remove(c.withoutRight);
        // A new view for each case, built after the rights are set, so that nothing carries over
        // from the previous one.
        makeView();
        open(acc);
        EXPECT_EQ(view->txtNumber->isReadOnly(), c.numberLocked);
        EXPECT_EQ(view->txtTitle->isReadOnly(), c.generalLocked);
        EXPECT_EQ(view->txtComments->isReadOnly(), c.generalLocked);
        const struct { const char* name; QWidget* widget; } general[] = {
            {"optDefault", view->optDefault}, {"optOverride", view->optOverride}, {"optManual", view->optManual},
            {"optAuto", view->optAuto}, {"cmbBook", view->cmbBook}};
        // These controls are locked by disabling them, while the text fields above are made
        // read-only and stay enabled for reading.
        for (const auto& g : general)
            EXPECT_EQ(g.widget->isEnabled(), !c.generalLocked) << g.name;
        for (const controls::LUText* employee : view->txtEmployee)
            EXPECT_EQ(employee->Enabled(), !c.generalLocked);
        // Off in all three cases, including the one with every right, so this button says nothing
        // about the general right.
        EXPECT_EQ(view->cmdArrangement->isEnabled(), false) << "the account follows the default arrangement";
    }
}

TEST_P(BillingCommandsTest, ReportsOfTheBillingGroupNeedAReportWindow)
{
    open(account(5, "Q-1"));
    CommandHost host(*view);
    EXPECT_FALSE(host.reportMenus.mnReports->menuAction()->isVisible());
    fakes.reportWindow = true;
    // The report menu is filled again on request; the host was built while no report window was
    // available, so its menu was hidden until this call.
    view->GoReportsMenu(host.reportMenus);
    EXPECT_TRUE(host.reportMenus.mnReports->menuAction()->isVisible());
    EXPECT_EQ(host.reportMenus.mnShowReports[0]->text(), "Report of group 3");
    view->tbReport("12");
    // A call without a report id is passed on too, with the same group, names and ids as the
    // numbered one.
    view->tbReport(QString());
    ASSERT_EQ(fakes.reportCalls.size(), 2);
    EXPECT_EQ(fakes.reportCalls[0].reportId, 12);
    for (const auto& call : fakes.reportCalls) {
        EXPECT_EQ(call.group, 3);
        EXPECT_EQ(call.names, QStringList{"Q-1"});
        EXPECT_EQ(call.ids, QList<int>{view->AccountId});
    }
    QStringList names;
    QList<int> ids;
    // Gives the open account as the only record, the same name that the report calls carried.
    EXPECT_EQ(view->GetReportIDs(names, ids), 1);
    EXPECT_EQ(names, QStringList{"Q-1"});
}

} // namespace
