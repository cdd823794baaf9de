/*
 * Drives the record commands of the account view and the product view through their menus, toolbar
 * buttons, shortcuts and direct calls, and checks captions, history, list mode, scripts, rights
 * and reports. The fixtures supply the view, a database and recorded message boxes; a CommandHost
 * carries the view's menus and toolbar so that their enabled state can be read. Calls that leave
 * the view land in the fakes or in fixture lists, which the tests read back. Answers, picks and
 * scripts have to be set before the click or call that uses them, because the question is asked
 * and answered inside that call. A last fixture installs a document link before it makes its view,
 * so that the merge commands can be followed to the link.
 */
#include "recordview/ui/frmLoadedList.h"
#include "recordview/ui/frmWalk.h"
#include "controls/ui/LUText.h"
#include "shell/AutoScripts.h"
#include "shell/DocumentLink.h"

#include "AccountsViewFixture.h"
#include "ProductsViewFixture.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using namespace tavrell;
using namespace tavrell::test;
using recordview::RecordCommands;

namespace {

// ---- the investment account view -----------------------------------------------------------------

class AccountCommandsTest : public AccountsViewFixture {
protected:
    // Stores an account list: 2 is the list type that LoadList is given for accounts in these
    // tests, while the product lists use 4.
    int list(const QString& name, const QList<int>& members) { return insertList(db(), name, 2, members); }
    // Edits by keystrokes into the focused box, as a user would, so the view counts as changed and
    // the next move away from the record raises the save question.
    void typeTitle(const QString& text)
    {
        view->txtTitle2->setFocus();
        QTest::keyClicks(view->txtTitle2, text);
    }
    RecordCommands& commands() { return *view->commands(); }
};
TAVRELL_BOTH_ENGINES(AccountCommandsTest);

TEST_P(AccountCommandsTest, TheMenuAndToolbarCarryTheAccountCommands)
{
    CommandHost host(*view);
    // Each entry is slot, text and command key. Merge has no key of its own because its commands
    // sit in the submenu. Slot 9 is left out here and checked below as hidden.
    expectMenuItems(host, {{0, "&Find...", "Find"}, {1, "&New", "New"}, {2, "&Save", "Save"},
                           {3, "&Delete", "Delete"}, {5, "&Back", "Prev"}, {6, "&Forward", "Next"},
                           {8, "Merge", ""}, {11, "&List Membership...", "Lists"},
                           {12, "L&oad List...", "LoadList"}, {14, "P&roperties...", "Properties"}});
    EXPECT_EQ(host.menus.mnActions1->title(), "&Account");
    EXPECT_FALSE(host.item(9)->isVisible());
    EXPECT_FALSE(host.menus.mnActions2->menuAction()->isVisible());
    EXPECT_EQ(host.menus.mnSubMenu[3]->text(), "Flag...");
    EXPECT_FALSE(host.menus.mnSubMenu[0]->isVisible()) << "no merge is offered without a document program";
    EXPECT_EQ(host.button("Find")->toolTip(), "Find Account");
    EXPECT_EQ(host.button("New")->toolTip(), "Create New Account");
    EXPECT_EQ(host.button("Flagged")->toolTip(), "Flag this Account for Merging");
    EXPECT_EQ(host.button("DocMerge"), nullptr);
    // No account yet: what needs one is off.
    for (int slot : {3, 8, 11, 14})
        EXPECT_FALSE(host.item(slot)->isEnabled()) << "slot " << slot;
    EXPECT_FALSE(host.button("Flagged")->isEnabled());
    EXPECT_FALSE(host.button("Lists")->isEnabled());
    open(account("M-1", client));
    // These are Delete, Merge, List Membership and Properties. The host was built before the
    // account was opened, so opening a record has to refresh the menu already in place.
    for (int slot : {3, 8, 11, 14})
        EXPECT_TRUE(host.item(slot)->isEnabled()) << "slot " << slot;
    EXPECT_TRUE(host.button("Flagged")->isEnabled());
    EXPECT_TRUE(host.button("Lists")->isEnabled());
    // The key goes through the view to the listMembership hook, which the fake answers by noting
    // the id and the name; the name handed over is the account's number.
    view->tbClick("Lists");
    ASSERT_EQ(fakes.membershipShown.size(), 1);
    EXPECT_EQ(fakes.membershipShown[0].second, "M-1");
}

TEST_P(AccountCommandsTest, TheHistoryListsShowSixteenEntriesNearestFirst)
{
    // The ids stand in creation order, so ids[n] is the account titled H-n and a history position
    // can be used directly as an index.
    QList<int> ids;
    for (int i = 0; i < 20; ++i)
        ids << account(QStringLiteral("H-%1").arg(i, 2, 10, QLatin1Char('0')), client);
    CommandHost host(*view);
    // The expected tags are history positions, nearest first and cut at sixteen. At position 19
    // the back list runs from 18 down to 3, leaving out 2, 1 and 0; at position 0 the forward list
    // runs from 1 to 16, leaving out 17 to 19.
    const struct {
        const char* name;
        int entries;
        int position;
        QStringList back;
        QStringList forward;
    } cases[] = {
        {"one entry", 1, 0, {}, {}},
        {"twenty at 19", 20, 19,
         {"18", "17", "16", "15", "14", "13", "12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}, {}},
        {"twenty at 0", 20, 0, {},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view lives on through the loop, so without this the entries of one case would be
        // counted in the next.
        commands().clearHistory();
        for (int i = 0; i < c.entries; ++i)
            commands().AddToScroll(ids[i], QStringLiteral("H-%1").arg(i, 2, 10, QLatin1Char('0')));
        // Adding leaves the position on the last entry, so only a case that wants another one has
        // to jump. The jump passes the target position as the menu entry's tag: "0" goes straight
        // from 19 to the first entry.
        if (c.position != c.entries - 1)
            view->tbButtonMenuClick(0, QStringLiteral("Prev%1").arg(c.position), QString::number(c.position));
        EXPECT_EQ(commands().history().position(), c.position);
        // The account shown is compared only after a jump, which loads the record. The other cases
        // merely add entries to the history.
        if (c.position != c.entries - 1) {
            EXPECT_EQ(view->AccountId, ids[c.position]);
        }
        EXPECT_EQ(menuTags(commands().backMenu()), c.back);
        EXPECT_EQ(menuTags(commands().forwardMenu()), c.forward);
        EXPECT_EQ(host.button("Prev")->isEnabled(), !c.back.isEmpty());
        EXPECT_EQ(host.button("Next")->isEnabled(), !c.forward.isEmpty());
        EXPECT_EQ(host.item(5)->isEnabled(), !c.back.isEmpty());
        EXPECT_EQ(host.item(6)->isEnabled(), !c.forward.isEmpty());
    }
    // Relies on the last case having left the position at 0, so the nearest forward entry is
    // position 1, titled H-01.
    EXPECT_EQ(menuTexts(commands().forwardMenu()).first(), "H-01");
}

TEST_P(AccountCommandsTest, AnAccountFoundTwiceStandsTwiceAndANewFindGoesAtTheEnd)
{
    const int a = account("T-A", client), b = account("T-B", client);
    CommandHost host(*view);
    // Opening the same account again is not folded into one entry: the history holds a, a with the
    // position at 1.
    open(a);
    open(a);
    EXPECT_EQ(commands().history().count(), 2);
    host.click("Prev");
    EXPECT_EQ(commands().history().position(), 0);
    // With the position back at 0 and one entry still ahead, the new find neither cuts off nor
    // overwrites what is ahead. It is appended, giving a, a, b at position 2, so nothing is left
    // for Next and both T-A entries are behind.
    open(b);
    EXPECT_EQ(commands().history().count(), 3);
    EXPECT_EQ(commands().history().position(), 2);
    EXPECT_FALSE(host.button("Next")->isEnabled());
    EXPECT_EQ(menuTexts(commands().backMenu()), QStringList({"T-A", "T-A"}));
}

TEST_P(AccountCommandsTest, CancelInTheSaveQuestionOnBackMovesNothing)
{
    const int a = account("C-A", client), b = account("C-B", client);
    CommandHost host(*view);
    open(a);
    open(b);
    typeTitle("edited");
    // Queued before the click because the question comes up while Back is being handled. Cancel
    // must keep the record, the history position and the unsaved edit together; moving any one
    // alone would lose the edit or put the history out of step.
    messages.answer(vbCancel);
    host.click("Prev");
    EXPECT_EQ(messages.titles().value(0), "Save?");
    EXPECT_EQ(view->AccountId, b);
    EXPECT_EQ(commands().history().position(), 1);
    EXPECT_TRUE(view->changed());
}

TEST_P(AccountCommandsTest, AListOfHiddenClientsHasNoMembers)
{
    const int hidden = rows().contact("Hank Hidden", 9, QStringLiteral("Client"));
    // The list has two stored members, but both belong to the hidden client, so the emptiness is
    // decided by what may be shown and not by the stored rows.
    const int id = list("Hidden", {account("X-1", hidden), account("X-2", hidden)});
    const int shown = account("S-1", client);
    open(shown);
    CommandHost host(*view);
    view->LoadList(id, 2, 0, "Hidden", 0);
    EXPECT_EQ(messages.texts(), QStringList{"List has no members."});
    // A refused list must leave the view as it was: no list mode, no navigator, the same account
    // and caption, and Find still enabled.
    EXPECT_FALSE(commands().isListMode());
    EXPECT_EQ(commands().navigator(), nullptr);
    EXPECT_EQ(view->AccountId, shown);
    EXPECT_EQ(view->caption(), "Account - S-1");
    EXPECT_TRUE(host.button("Find")->isEnabled());
}

TEST_P(AccountCommandsTest, AListStepsThroughItsMembersByNumberUntilClosed)
{
    const int hidden = rows().contact("Hank Hidden", 9, QStringLiteral("Client"));
    // L-2 is created first and also listed first, so L-1 can only come up first if the members are
    // sorted by number.
    const int second = account("L-2", client), first = account("L-1", prospect);
    const int other = account("O-1", client);
    const int id = list("Calls", {second, first, account("L-0", hidden)});
    CommandHost host(*view);
    loadListThroughToolbar(host, fakes, id, "Calls");
    ASSERT_TRUE(commands().isListMode());
    EXPECT_EQ(view->AccountId, first) << "the first member by number; the hidden client's account is left out";
    EXPECT_EQ(view->caption(), "List - Calls: Account - L-1");
    ASSERT_NE(commands().navigator(), nullptr);
    EXPECT_EQ(commands().navigator()->model()->rowCount(), 2);
    EXPECT_TRUE(host.item(2)->isEnabled()) << "Save stays";
    // In list mode Next walks the members, and the navigator's selected row has to follow the
    // view, here from row 0 to row 1.
    view->tbClick("Next");
    EXPECT_EQ(view->AccountId, second);
    EXPECT_EQ(commands().navigator()->selectedRow(), 1);

    // An account outside the history is shown; the position stays.
    EXPECT_FALSE(commands().GotoRecordinScroll(other));
    EXPECT_EQ(view->AccountId, other);
    EXPECT_EQ(commands().history().position(), 1);

    // Closing the navigator ends list mode and empties the history, but the account on screen
    // stays. That is why the caption names O-1, the account shown last, and not a list member.
    QTest::mouseClick(commands().navigator()->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(commands().isListMode());
    EXPECT_EQ(view->caption(), "Account - O-1");
    EXPECT_EQ(commands().history().count(), 0);
    for (const char* key : {"Find", "New", "LoadList", "Lists"})
        EXPECT_TRUE(host.button(key)->isEnabled()) << key;
    for (int slot : {0, 1, 11, 12})
        EXPECT_TRUE(host.item(slot)->isEnabled()) << "slot " << slot;
}

TEST_P(AccountCommandsTest, AStepTheViewDoesNotRunEndsTheScript)
{
    open(account("A-1", client));
    // Step 110 shows its message and waits for Next, so the run can be seen standing at index 0
    // before it reaches 102, which this view does not run.
    fakes.scripts = {RecordCommandFakes::script({110, 102})};
    // The first argument is the script's index in fakes.scripts. The fake's hook yields no script
    // for an index out of range, so the list has to be filled first.
    view->RunAuto(0, true);
    ASSERT_NE(commands().stepWindow(), nullptr);
    EXPECT_EQ(commands().autoIndex(), 0);
    QTest::mouseClick(commands().stepWindow()->cmdNext, Qt::LeftButton);
    // An unknown step stops the whole run: the step window goes and the index returns to -1, the
    // value for no script running.
    EXPECT_EQ(messages.texts(), QStringList{"Unknown automation command."});
    EXPECT_EQ(commands().stepWindow(), nullptr);
    EXPECT_EQ(commands().autoIndex(), -1);
}

TEST_P(AccountCommandsTest, TwoMessagesWaitForNextAndThenOfferRepeat)
{
    const int id = account("A-2", client);
    open(id);
    fakes.scripts = {RecordCommandFakes::script({110, 110})};
    view->RunAuto(0, true);
    recordview::frmWalk* walk = commands().stepWindow();
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->cmdNext->text(), "Next");
    EXPECT_EQ(walk->cmdCancel->text(), "Cancel");
    // The first Next only moves on to the second message. The finish state with Repeat and
    // Finished appears once the last step has been confirmed.
    QTest::mouseClick(walk->cmdNext, Qt::LeftButton);
    EXPECT_FALSE(walk->showsFinish());
    QTest::mouseClick(walk->cmdNext, Qt::LeftButton);
    ASSERT_TRUE(walk->showsFinish());
    EXPECT_EQ(walk->cmdNext->text(), "&Repeat");
    EXPECT_EQ(walk->cmdCancel->text(), "&Finished");
    // The repeat saves with asking first, and starts from the first step.
    typeTitle("x");
    // Repeat asks to save the typed edit first. No discards it without stopping the repeat; the
    // answer has to be queued before the click.
    messages.answer(vbNo);
    QTest::mouseClick(walk->cmdNext, Qt::LeftButton);
    EXPECT_EQ(messages.titles().value(0), "Save?");
    // The window is fetched again instead of using walk, since the repeat starts a new run and the
    // old pointer may no longer be the current window.
    ASSERT_NE(commands().stepWindow(), nullptr);
    EXPECT_FALSE(commands().stepWindow()->showsFinish());
    EXPECT_EQ(commands().stepWindow()->cmdNext->text(), "Next");
    view->StopAuto();
    EXPECT_EQ(commands().stepWindow(), nullptr);
}

TEST_P(AccountCommandsTest, AddRelatedPersonOpensTheDialogOnTheAccount)
{
    const int id = account("A-3", client);
    open(id);
    // Step 108 takes the relation from its first text field and does not wait. The 110 after it
    // gives the run a place to stop, so an open step window shows that the run got past the
    // dialog.
    auto script = RecordCommandFakes::script({108, 110});
    script.steps[0].strfld[0] = "Trustee";
    fakes.scripts = {script};
    view->RunAuto(0, true);
    ASSERT_EQ(relatedPersonAsked.size(), 1);
    EXPECT_EQ(relatedPersonAsked[0], std::make_pair(id, QStringLiteral("Trustee")));
    EXPECT_EQ(view->currentTab(), records::AccountTab::RelatedContacts);
    ASSERT_NE(commands().stepWindow(), nullptr) << "the Message step waits";
}

TEST_P(AccountCommandsTest, LookupAndChangeFolderSteps)
{
    const int id = account("A-4", client);
    // The view is kept from case to case: the third case does no lookup and still expects the
    // account that the second one found, so the order of the rows matters.
    const struct {
        const char* name;
        int code;
        int pick;     ///< the Find dialog's answer
        bool runs;    ///< the step window is still there afterwards
        qint16 folder;  ///< the folder number the step stores
        records::AccountTab tab;
    } cases[] = {
        {"lookup cancelled", 100, -1, false, 0, records::AccountTab::Account},
        {"lookup found, then the message waits", 100, 1, true, 0, records::AccountTab::Account},
        {"change folder to the related contacts", 106, 1, true, 1, records::AccountTab::RelatedContacts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the view back on its first tab, so that a tab change seen below comes from the step
        // of this case.
        view->tabAccounts->setCurrentIndex(0);
        pickId = id;
        pickResult = c.pick;
        auto script = RecordCommandFakes::script({c.code, 110});
        // The second number field of the step holds the folder: 1 opens the related contacts. The
        // lookup rows carry 0 there and stay on the first tab.
        script.steps[0].intfld[1] = c.folder;
        fakes.scripts = {script};
        view->RunAuto(0, true);
        EXPECT_EQ(commands().stepWindow() != nullptr, c.runs);
        EXPECT_EQ(view->currentTab(), c.tab);
        if (c.runs) {
            EXPECT_EQ(view->AccountId, id);
        }
        // Ends a run that still waits at its message, so the next case starts without a step
        // window.
        view->StopAuto();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << "a cancelled lookup ends the run without a word";
}

TEST_P(AccountCommandsTest, FlagAndBusinessCardNeedAClient)
{
    view->tbClick("Flagged");
    // Calls the handler itself, because a mouse click on a disabled button would be dropped by Qt.
    // This way the handler's own check for a client is what is tested.
    view->cmdBusinessCard_Click();
    EXPECT_TRUE(flagged.isEmpty());
    EXPECT_TRUE(cards.isEmpty());
    open(account("F-1", client));
    view->tbClick("Flagged");
    QTest::mouseClick(view->cmdBusinessCard, Qt::LeftButton);
    ASSERT_EQ(flagged.size(), 1);
    EXPECT_EQ(flagged[0].first, client);
    EXPECT_EQ(flagged[0].second, view->txtContact->theName());
    EXPECT_EQ(cards, QList<int>{client});
}

TEST_P(AccountCommandsTest, ReportsAreOfferedOnlyWithAReportWindow)
{
    const int id = account("R-1", client);
    // The host is built while the fake reports no report window, so the menu stays hidden and the
    // fill hook is never called.
    CommandHost host(*view);
    EXPECT_FALSE(host.reportMenus.mnReports->menuAction()->isVisible());
    EXPECT_EQ(fakes.reportMenuFills, 0);
    // The report window arrives; the next child window's menu lists the reports.
    fakes.reportWindow = true;
    // Fills the same menus again now that reports are available. The text "Report of group 5" is
    // made by the fake from the group number the view passes, so it proves which group the account
    // view uses.
    view->GoReportsMenu(host.reportMenus);
    EXPECT_TRUE(host.reportMenus.mnReports->menuAction()->isVisible());
    EXPECT_EQ(host.reportMenus.mnShowReports[0]->text(), "Report of group 5");
    EXPECT_FALSE(host.reportMenus.mnReports->isEnabled()) << "no account yet";
    open(id);
    EXPECT_TRUE(host.reportMenus.mnReports->isEnabled());
    // Without a report key the request goes to the report selection, which the fake records with
    // report id 0. The later call with "12", the key the fake gave its menu entry, runs report 12
    // directly.
    view->tbReport(QString());
    ASSERT_EQ(fakes.reportCalls.size(), 1);
    EXPECT_EQ(fakes.reportCalls[0].group, 5);
    EXPECT_EQ(fakes.reportCalls[0].names, QStringList{"R-1"});
    EXPECT_EQ(fakes.reportCalls[0].ids, QList<int>{id});
    QStringList names;
    QList<int> ids;
    // Returns the number of records and fills both lists in step: one name and one id for the
    // account shown.
    EXPECT_EQ(view->GetReportIDs(names, ids), 1);
    EXPECT_EQ(names, QStringList{"R-1"});
    EXPECT_EQ(ids, QList<int>{id});
    view->tbReport("12");
    ASSERT_EQ(fakes.reportCalls.size(), 2);
    EXPECT_EQ(fakes.reportCalls[1].reportId, 12);
}

// ---- the product view ----------------------------------------------------------------------------

class ProductCommandsTest : public ProductsViewFixture {
protected:
    RecordCommands& commands() { return *view->commands(); }
};
TAVRELL_BOTH_ENGINES(ProductCommandsTest);

TEST_P(ProductCommandsTest, CtrlNIsNewAndCtrlEIsSave)
{
    const int id = addProduct("KEYS");
    open(id);
    CommandHost host(*view);
    EXPECT_EQ(host.menus.mnActions1->title(), "&Product");
    // The product menu has its own slot order, New at 0, Save at 1 and Find at 2, so slot numbers
    // from the account tests do not carry over.
    EXPECT_EQ(host.item(2)->text(), "&Find...");
    EXPECT_EQ(host.button("Find")->toolTip(), "Find Product");
    EXPECT_EQ(host.button("Flagged"), nullptr);
    // Shortcuts only fire in an active window; without this the key presses below would reach no
    // command.
    ASSERT_TRUE(showActive(&host.host));
    view->txtTitle2->setText("Second line");
    EXPECT_TRUE(view->changed());
    QTest::keyClick(&host.host, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(view->changed());
    EXPECT_EQ(db().scalar("SELECT secname2 FROM products WHERE id = ?", {id}).toString(), "Second line");
    // Comes after the save on purpose: with no pending edit, New asks nothing. A new product is
    // shown with id 0 until it is saved.
    QTest::keyClick(&host.host, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view->ProductID, 0);
    EXPECT_EQ(view->caption(), "Products - New");
}

// The back list showed "AT&T" as "ATT", its "&" taken for an access key.
TEST_P(ProductCommandsTest, TheHistoryListsShowANameWithAnAmpersandAsItStands)
{
    const int att = addProduct("AT&T"), other = addProduct("XYZ");
    open(att);
    open(other);
    CommandHost host(*view);
    // Qt drops a single "&" as an access-key mark and turns a doubled one into a plain "&", so the
    // entry has to be escaped for the name to come out whole.
    QStringList shown;
    for (const QAction* a : commands().backMenu()->actions())
        shown << a->iconText(); // the text without its access-key marks, as the menu draws it
    EXPECT_EQ(shown, QStringList{"AT&T"});
}

TEST_P(ProductCommandsTest, TheSaveChecksTheSymbolAndGeneralRights)
{
    const int id = addProduct("RGT");
    // Right 67 covers the symbol and 68 the other fields, and each case removes just one. For both
    // columns the refused case stands before the saved one: once an "X" has been stored, a later
    // refusal could not be told from a save.
    const struct {
        const char* name;
        int withoutRight;
        bool symbol;  ///< the edit: the symbol, else the first title
        bool saved;
    } cases[] = {
        {"symbol without 67", 67, true, false},
        {"title without 68", 68, false, false},
        {"title without 67", 67, false, true},
        {"symbol without 68", 68, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rights = {66, 67, 68, 69, 70, 71};
        // Opened while all rights are held. The right is taken away afterwards, and refused is
        // cleared then, so only the refusals of the save are counted.
        open(id);
        rights.remove(c.withoutRight);
        refused.clear();
        // The controls would lock the box; the save decides all the same.
        const QString before = db().scalar("SELECT symbol FROM products WHERE id = ?", {id}).toString();
        (c.symbol ? view->txtSymbol : view->txtTitle)->setText(before + "X");
        EXPECT_EQ(view->tbSave(false), c.saved);
        EXPECT_EQ(refused, c.saved ? QList<int>{} : QList<int>{c.withoutRight});
        // A column name cannot be bound as a query parameter, so it is joined into the text from
        // one of two fixed names.
        const QString column = c.symbol ? "symbol" : "secname";
        EXPECT_EQ(db().scalar("SELECT " + column + " FROM products WHERE id = ?", {id}).toString().endsWith("X"),
                  c.saved);
        if (!c.saved) {
            // A refused save leaves the edit in the box. Loading the product again raises the save
            // question, and the queued No drops the edit so that it does not leak into the next
            // case.
            messages.answer(vbNo);
            view->Find(id, false, false, false, 0);
        }
    }
}

TEST_P(ProductCommandsTest, HandleAccessLocksTheFieldsByRight)
{
    rights.remove(67);
    view->HandleAccess();
    EXPECT_TRUE(view->txtSymbol->isReadOnly());
    EXPECT_FALSE(view->txtTitle->isReadOnly());
    EXPECT_TRUE(view->chkAutomatic->isEnabled());
    // Gives 67 back before taking 68, so each half shows the effect of one missing right.
    // HandleAccess has to be called after every change, since the controls do not follow the set
    // by themselves.
    rights.insert(67);
    rights.remove(68);
    view->HandleAccess();
    EXPECT_FALSE(view->txtSymbol->isReadOnly());
    EXPECT_TRUE(view->txtTitle->isReadOnly());
    EXPECT_FALSE(view->chkAutomatic->isEnabled());
    EXPECT_FALSE(view->cmbType->isEnabled());
}

TEST_P(ProductCommandsTest, MergeAndFlagKeysDoNothing)
{
    const int id = addProduct("MRG");
    open(id);
    // The last key is "find" in lower case: keys are compared with their case, so it must not run
    // Find. An unchanged history count shows that nothing was loaded again.
    for (const char* key : {"DocMerge", "Flagged", "LabelMerge", "EnvMerge", "find"})
        view->tbClick(QString::fromLatin1(key));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(view->ProductID, id);
    EXPECT_EQ(commands().history().count(), 1);
}

TEST_P(ProductCommandsTest, AListOfProductsRunsBySymbolAndClosesToTheProductCaption)
{
    // BBB is created and listed before AAA, so AAA can only come up first through the sort by
    // symbol.
    const int b = addProduct("BBB"), a = addProduct("AAA");
    const int list = int(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES ('Watch', 4, 5, 2, 0)", {}));
    for (int m : {b, a})
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {list, m});
    CommandHost host(*view);
    view->LoadList(list, 4, 0, "Watch", 0);
    ASSERT_TRUE(commands().isListMode());
    EXPECT_EQ(view->ProductID, a);
    EXPECT_EQ(view->caption(), "List - Watch: Product - AAA - AAA Corp");
    EXPECT_FALSE(host.item(0)->isEnabled()) << "New";
    EXPECT_FALSE(host.item(2)->isEnabled()) << "Find";
    EXPECT_TRUE(host.item(1)->isEnabled()) << "Save stays";
    // Ends list mode from the code instead of the navigator's close button. The product stays on
    // screen, the caption loses its list prefix and New is enabled again.
    commands().StopListMode();
    EXPECT_EQ(view->caption(), "Product - AAA - AAA Corp");
    EXPECT_TRUE(host.item(0)->isEnabled());
}

TEST_P(ProductCommandsTest, TheNavigatorOfAProductListHasNoDispositionAndTakesMembersOff)
{
    const int c = addProduct("CCC"), b = addProduct("BBB"), a = addProduct("AAA");
    const int list = int(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES ('Watch', 4, 5, 3, 0)", {}));
    for (int m : {c, b, a})
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 2)", {list, m});
    CommandHost host(*view);
    view->LoadList(list, 4, 0, "Watch", 0);
    recordview::frmLoadedList* nav = commands().navigator();
    ASSERT_NE(nav, nullptr);
    // A child of a hidden window never counts as visible, so without showing the navigator the two
    // checks below would pass whatever the list type.
    nav->show();
    EXPECT_FALSE(nav->cmbDisposition->isVisible());
    EXPECT_FALSE(nav->lblDisposition->isVisible());
    EXPECT_EQ(nav->windowTitle(), "Watch (1 of 3)");
    // The view's own move marks the row by the record's id.
    view->tbClick("Next");
    EXPECT_EQ(view->ProductID, b);
    EXPECT_EQ(nav->windowTitle(), "Watch (2 of 3)");
    nav->SetSelbyID(-5);
    EXPECT_EQ(nav->selectedRow(), 1) << "an id no row has changes nothing";
    // Shift+Delete takes the selected member off. From AAA, BBB, CCC with row 1 selected, BBB goes
    // and CCC moves up into row 1, so the title turns from "2 of 3" into "2 of 2" and the view
    // loads CCC.
    QTest::keyClick(nav->lstMembers, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(view->ProductID, c) << "the member now in its place is shown";
    EXPECT_EQ(nav->windowTitle(), "Watch (2 of 2)");
    // The removal has to reach both tables: the member row is deleted and the stored Total goes
    // from 3 to 2, so that the count kept with the list agrees with its rows.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(), 2);
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(), 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE LstMemID = ?", {b}).toInt(), 0);
    commands().StopListMode();
}

TEST_P(ProductCommandsTest, StepsOfTheAccountViewAreUnknownHere)
{
    open(addProduct("STP"));
    for (int code : {108, 109}) {
        SCOPED_TRACE(code);
        // Both codes give the same message, so the texts of the first pass have to go before the
        // second is compared.
        messages.clear();
        fakes.scripts = {RecordCommandFakes::script({code})};
        view->RunAuto(0, true);
        EXPECT_EQ(messages.texts(), QStringList{"Unknown automation command."});
        EXPECT_EQ(commands().stepWindow(), nullptr);
    }
}

// A stored script names its folder by number (the automation editor's list:
// 0 Product, 1 Type Specific, 2 Target Fields, 3 Price History, 4 Split
// History); each number still opens the tab of that name, and one naming the
// type's tab where the product's type has none leaves the tab shown.
TEST_P(ProductCommandsTest, AStoredChangeFolderStepOpensTheTabOfItsNumber)
{
    using records::ProductTab;
    const int stock = addProduct("FLD");
    // A product of this type has no tab of its own type, which is the case where folder number 1
    // has nothing to open.
    const int other = addProduct("OTH", RecordsCodes::Other);
    const struct {
        int product;
        ProductTab from;  ///< the tab shown before the step
        qint16 stored;
        ProductTab tab;   ///< the tab shown after it
        const char* caption;
    } cases[] = {
        {stock, ProductTab::Product, 4, ProductTab::SplitHistory, "   Sp&lit History"},
        {stock, ProductTab::Product, 3, ProductTab::PriceHistory, " Price &History"},
        {stock, ProductTab::Product, 2, ProductTab::UserFields, "User &Fields"},
        {stock, ProductTab::Product, 1, ProductTab::TypeSpecific, nullptr},
        {stock, ProductTab::PriceHistory, 0, ProductTab::Product, "  Pro&duct"},
        {other, ProductTab::PriceHistory, 1, ProductTab::PriceHistory, " Price &History"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        open(c.product);
        clickTab(c.from);
        // Makes sure the starting tab was really reached; otherwise a step that did nothing could
        // pass in the row that goes back to the first tab.
        ASSERT_EQ(view->currentTab(), c.from);
        auto script = RecordCommandFakes::script({106, 110});
        script.steps[0].intfld[1] = c.stored;
        fakes.scripts = {script};
        view->RunAuto(0, true);
        ASSERT_NE(commands().stepWindow(), nullptr) << "the step waits for Next";
        // The type's tab is captioned with the product's type.
        const QString caption = c.caption ? QString::fromLatin1(c.caption) : view->cmbType->currentText().trimmed();
        EXPECT_EQ(view->tabProducts->tabText(view->tabProducts->currentIndex()), caption);
        EXPECT_EQ(view->currentTab(), c.tab);
        view->StopAuto();
    }
}

TEST_P(ProductCommandsTest, ANewProductStepWaitsForTheSave)
{
    fakes.scripts = {RecordCommandFakes::script({101, 110})};
    view->RunAuto(0, true);
    recordview::frmWalk* walk = commands().stepWindow();
    ASSERT_NE(walk, nullptr);
    // A new-record step cannot be confirmed by Next: the button is hidden and only a finished save
    // lets the run go on.
    EXPECT_TRUE(walk->waiting());
    EXPECT_FALSE(walk->cmdNext->isVisible());
    view->txtSymbol->setText("NEWP");
    view->txtTitle->setText("New product");
    ASSERT_TRUE(view->tbSave(false));
    // The run goes on once the save has returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(walk->cmdNext->text(), "Next");
    EXPECT_NE(view->ProductID, 0);
}

} // namespace

namespace {

// ---- the merges through the program's document link ---------------------------------------------

class AccountMergesTest : public AccountsViewFixture {
protected:
    void SetUp() override
    {
        AccountsViewFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the view is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Replaces the program-wide document link with one that only notes the calls. It is set
        // before makeView, so the view is built with a document program present and offers its
        // merge items.
        shell::documentLink().runWPCommand = [this](const QString& command, qint32 id, int kind, const QString&,
                                                    const QString&) {
            // Kept as command, record id and kind with single spaces, for example
            // "WordContactMerge 7 2" for account 7.
            calls << QStringLiteral("%1 %2 %3").arg(command).arg(id).arg(kind);
            return QString();
        };
        makeView();
    }
    void TearDown() override
    {
        // The link outlives the test while its function holds this fixture's pointer. It is
        // emptied before the fixture goes, which also leaves later tests without a document
        // program.
        shell::documentLink() = {};
        AccountsViewFixture::TearDown();
    }
    QStringList calls;
};
TAVRELL_BOTH_ENGINES(AccountMergesTest);

TEST_P(AccountMergesTest, TheMergeItemsRunTheLinksCommandsForTheAccountShown)
{
    CommandHost host(*view);
    // Only visible entries are gathered, as text=key, so an unexpected extra item fails the
    // comparison just as a missing one does.
    QStringList items;
    for (QAction* a : host.menus.mnSubMenu)
        if (a->isVisible())
            items << a->text() + u'=' + a->data().toString();
    EXPECT_EQ(items, (QStringList{"With a Document=DocMerge", "Make an Envelope=EnvMerge", "Make a Label=LabelMerge",
                                  "Flag...=Flagged"}));
    ASSERT_NE(host.button("DocMerge"), nullptr);
    EXPECT_EQ(host.button("DocMerge")->toolTip(), "Merge Info with a Document");
    EXPECT_FALSE(host.button("DocMerge")->isEnabled());
    const int id = account("M-7", client);
    open(id);
    EXPECT_TRUE(host.button("DocMerge")->isEnabled());
    QStringList drop;
    for (QAction* a : host.button("DocMerge")->menu()->actions())
        drop << a->text();
    EXPECT_EQ(drop, (QStringList{"Merge Info with a Document", "Make an envelope for this Account",
                                 "Make a label for this Account"}));
    view->tbClick("DocMerge");
    view->tbButtonMenuClick(2, "Merge2", "EnvMerge");
    view->tbButtonMenuClick(3, "Merge3", "LabelMerge");
    EXPECT_EQ(calls, (QStringList{QStringLiteral("WordContactMerge %1 2").arg(id),
                                  QStringLiteral("WordContactLabelMerge %1 2").arg(id),
                                  QStringLiteral("WordContactEnvelopeMerge %1 2").arg(id)}));
}

} // namespace
