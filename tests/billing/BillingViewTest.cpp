#include "billing/BillSave.h"
#include "billing/BillSetup.h"
#include "billing/BillingAccountStore.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "billing/ui/Billing.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/Ledger.h"
#include "billing/ui/frmEditCost.h"
#include "controls/ui/GridEditors.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/ui/FlexGrid.h"
#include "shell/ChangeCheck.h"
#include "shell/FindSearch.h"
#include "shell/HistoryItems.h"
#include "shell/RecentLists.h"
#include "foundation/Rights.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/AccessKeys.h"
#include "support/CodeListEditing.h"
#include "support/GuardedClick.h"
#include "support/ReachesDown.h"
#include "support/WidgetFixture.h"

#include "BillingViewFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <utility>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

class BillingViewTest : public BillingViewFixture {};
TAVRELL_BOTH_ENGINES(BillingViewTest);

TEST_P(BillingViewTest, TheBillToClientBoxShowsTheClientsNameFromItsStartAtTheSmallestSize)
{
    const int acc = account(5, "B-100");
    const QString name = QStringLiteral("Karen Whitfield");
    db().Execute("UPDATE clients SET Name = ? WHERE id = ?", {name, contactOf(acc)});
    view->resize(view->minimumSizeHint());
    open(acc);
    QCoreApplication::processEvents();
    QLineEdit* box = view->txtContact->txtField();
    ASSERT_EQ(box->text(), name);
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(name)) << "the name is cut";
}

// The allocation boxes were filled at logon. Bob is deleted in the
// administration program while the view is open: the account that shares
// its income with him is not saved (the share would go to no one), and the
// boxes of the next account shown no longer offer him.
TEST_P(BillingViewTest, IncomeIsNotAllocatedToAnEmployeeDeletedSinceTheLogon)
{
    controls::setUsersNowSource(&shell::EmployeesNow);
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    writeUsers();
    const int shared = account(5, "B-100");
    const int other = account(5, "B-200");
    db().Execute("UPDATE files SET allochow = 0, percent1 = ?, percent2 = ?, alloc1 = 5, alloc2 = 6 WHERE id = ?",
                 {bound(money("60")), bound(money("40")), shared});
    open(shared);
    ASSERT_EQ(view->txtEmployee[1]->cmbField()->currentText(), "Bob Broker");
    db().Execute("DELETE FROM users WHERE id = ?", {6});
    type(view->txtTitle, "Retainer work");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages->texts().value(0), "Bob Broker is no longer an employee. Choose another.");
    EXPECT_EQ(stored("alloc2", shared).toInt(), 6) << "nothing written";
    EXPECT_NE(stored("title", shared).toString(), "Retainer work");

    messages->clear();
    view->Find(other, false, std::nullopt, false, 0);
    for (controls::LUText* box : view->txtEmployee)
        EXPECT_EQ(box->cmbField()->findText("Bob Broker"), -1);
}

// The row holds a longer title than the box lets a user type (an import
// writes it whole): showing such an account, changing its comments and
// saving must keep the title as stored, and show it from its start.
TEST_P(BillingViewTest, AStoredTitleLongerThanTheBoxTakesSurvivesAnotherEdit)
{
    const int acc = account(5, "B-100");
    const QString title = QStringLiteral("Quarterly retainer for the Whitfield family trust and its two sub-trusts, ")
                              .repeated(2);
    ASSERT_GT(title.size(), 128);
    db().Execute("UPDATE files SET title = ? WHERE id = ?", {title, acc});
    open(acc);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->txtTitle->text(), title) << "the title is cut";
    EXPECT_EQ(view->txtTitle->cursorPosition(), 0) << "the title shows its end";
    EXPECT_FALSE(view->changed());

    type(view->txtComments, "Call first");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("notes", acc).toString(), "Call first");
    EXPECT_EQ(stored("title", acc).toString(), title);
}

TEST_P(BillingViewTest, AnAccountLoadsIntoTheHeaderAndTheSetupPage)
{
    const int acc = account(5, "B-100");
    db().Execute("UPDATE files SET title = 'Retainer work', notes = 'Call first', type = 7, allochow = 0, "
                 "percent1 = ?, percent2 = ?, alloc1 = 5, alloc2 = 6, balance = ?, fundsbal = ? WHERE id = ?",
                 {bound(money("60")), bound(money("33.3333")), bound(money("125.5")), bound(money("40")), acc});
    open(acc);
    EXPECT_EQ(view->txtNumber->text(), "B-100");
    EXPECT_EQ(view->txtTitle->text(), "Retainer work");
    EXPECT_EQ(view->txtComments->toPlainText(), "Call first");
    EXPECT_EQ(view->txtContact->id(), contactOf(acc));
    EXPECT_EQ(view->cmbBook->currentText(), "Trust Book");
    EXPECT_TRUE(view->optManual->isChecked());
    EXPECT_EQ(view->txtPercentage[0]->text().toString(), "60.0000");
    EXPECT_EQ(view->txtPercentage[1]->text().toString(), "33.3333");
    EXPECT_EQ(view->txtEmployee[1]->id(), 6);
    EXPECT_EQ(view->lblBalance->text(), amountText(money("125.5")));
    EXPECT_EQ(view->lblFundsBal->text(), amountText(money("40")));
    EXPECT_TRUE(view->optDefault->isChecked());
    EXPECT_EQ(view->caption(), "Billing Account - B-100");
    EXPECT_FALSE(view->changed());
    ASSERT_NE(view->rsBilling(), nullptr);
    ASSERT_NE(view->rsSetup(), nullptr);
    EXPECT_EQ(view->rsSetup()->Cols("accid").toInt(), 0);

    // Saving what was loaded, unchanged, writes nothing and keeps the percentages exact.
    type(view->txtTitle, "Retainer work 2");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("title", acc).toString(), "Retainer work 2");
    EXPECT_EQ(storedMoney("percent2", acc), money("33.3333"));
    EXPECT_EQ(stored("type", acc).toInt(), 7);
}

TEST_P(BillingViewTest, TheAllocationTotalIsExactAndAppliesWhicheverWayIsChosen)
{
    const struct {
        const char* name;
        QStringList percents;
        bool automatic;
        bool saved;
    } cases[] = {
        {"50 30 20", {"50", "30", "20"}, false, true},
        {"50 30 20.5", {"50", "30", "20.5"}, false, false},
        {"automatic 50 30 20.5", {"50", "30", "20.5"}, true, false},
        {"automatic 50 30 20", {"50", "30", "20"}, true, true},
        {"100 alone", {"100", "", ""}, false, true},
        {"33.3334 twice and 33.3333", {"33.3334", "33.3334", "33.3333"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int acc = account(5, QString::fromLatin1(c.name).left(20));
        open(acc);
        messages->clear();
        setPercents(c.percents);
        if (c.automatic)
            clickOption(view->optAuto);
        EXPECT_EQ(view->txtPercentage[0]->isVisible(), !c.automatic);
        EXPECT_EQ(view->tbSave(false), c.saved);
        if (c.saved) {
            EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
            EXPECT_EQ(stored("allochow", acc).toInt(), c.automatic ? 1 : 0);
        } else {
            EXPECT_EQ(messages->texts(), QStringList{"Income allocation percentage total cannot exceed 100%."});
            EXPECT_TRUE(view->changed());
            EXPECT_EQ(storedMoney("percent1", acc), Currency());
        }
        // Leave the account without asking.
        if (view->changed())
            messages->answer(vbNo);
    }
}

// A percentage past what the office can hold read as 0: the allocation
// passed its test of 100 and was stored as 0. It is refused by its name.
TEST_P(BillingViewTest, APercentageTooLargeToHoldIsRefusedByItsName)
{
    const int acc = account(5, "Huge percent");
    open(acc);
    messages->clear();
    setPercents({"10", "99999999999999999", ""});
    QTest::keyClick(view->txtPercentage[1]->findChild<QLineEdit*>(), Qt::Key_Tab);
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages->texts(), QStringList{"\"Employee 2 %\" is larger than the office can hold: the largest amount is "
                                             "922,337,203,685,477.58."});
    EXPECT_TRUE(view->changed());
    EXPECT_EQ(storedMoney("percent1", acc), Currency()) << "nothing stored";
    messages->answer(vbNo);
}

TEST_P(BillingViewTest, ANewAccountIsStoredOnceItHasANumberAndAContact)
{
    const int other = account(5, "Other");
    const int contact = contactOf(other);
    view->tbNew();
    EXPECT_EQ(view->caption(), "Billing Account - New");
    EXPECT_EQ(view->txtPercentage[0]->text().toString(), "100.0000");
    EXPECT_EQ(view->txtEmployee[0]->id(), 5);
    EXPECT_FALSE(view->tabBilling->isTabEnabled(tabIndex(BillingTab::Bills)));

    type(view->txtNumber, "N-1");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages->texts(), QStringList{"You must select a 'Bill To Client' contact before saving."});
    // In the contact's box, where the next keys type a name.
    EXPECT_EQ(view->focusWidget(), view->txtContact->txtField());
    EXPECT_EQ(count("files", "accnum = 'N-1'"), 0);

    // Choosing the contact stores the account at once, without a question.
    pickContact(contact);
    ASSERT_NE(view->AccountId, 0);
    EXPECT_EQ(messages->texts().size(), 1);
    EXPECT_EQ(stored("accnum", view->AccountId).toString(), "N-1");
    EXPECT_EQ(stored("intype", view->AccountId).toInt(), 3);
    EXPECT_EQ(stored("ownerid", view->AccountId).toInt(), contact);
    EXPECT_EQ(stored("alloc1", view->AccountId).toInt(), 5);
    EXPECT_EQ(storedMoney("percent1", view->AccountId), money("100"));
    EXPECT_EQ(storedMoney("balance", view->AccountId), Currency());
    EXPECT_TRUE(view->tabBilling->isTabEnabled(tabIndex(BillingTab::Bills)));
    EXPECT_EQ(view->caption(), "Billing Account - N-1");
    EXPECT_FALSE(view->changed());
}

// A Bill To contact typed into the field and then deleted at another
// workstation: no account is written for nobody. The name typed over it is
// looked up before the save on leaving the field, and the account is stored
// under it.
TEST_P(BillingViewTest, AContactTypedOverOneDeletedMeanwhileIsLookedUpBeforeTheSaveOnLeaving)
{
    const auto contact = [this](const QString& name) {
        return int(db().insertReturningKey("INSERT INTO clients (Name, Surname, userid) VALUES (?, ?, 5)", {name, name}));
    };
    const int gone = contact("Gina Goner");
    const int buyer = contact("Bea Buyer");
    view->tbNew();
    type(view->txtContact->txtField(), "Gina Goner");
    view->txtTitle->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(view->txtContact->id(), gone);
    db().Execute("DELETE FROM clients WHERE id = ?", {gone});
    type(view->txtNumber, "N-7");
    view->txtTitle->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(messages->texts(), QStringList{contactGoneText()});
    EXPECT_EQ(view->AccountId, 0);
    EXPECT_EQ(count("files", "accnum = 'N-7'"), 0);

    messages->clear();
    type(view->txtContact->txtField(), "Bea Buyer");
    view->txtTitle->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    ASSERT_NE(view->AccountId, 0);
    EXPECT_EQ(stored("ownerid", view->AccountId).toInt(), buyer);
    EXPECT_EQ(count("files", "accnum = 'N-7'"), 1);
}

TEST_P(BillingViewTest, FindForcingNewShowsTheOwnerAndStoresWhenTheNumberIsLeft)
{
    const int contact = contactOf(account(5, "Owner"));
    view->Find(0, true, std::nullopt, true, contact);
    EXPECT_EQ(view->AccountId, 0);
    EXPECT_EQ(view->txtContact->id(), contact);
    EXPECT_EQ(count("files", "intype = 3"), 1);

    type(view->txtNumber, "F-1");
    EXPECT_EQ(count("files", "intype = 3"), 1);
    QTest::keyClick(view->txtNumber, Qt::Key_Tab);
    ASSERT_NE(view->AccountId, 0);
    EXPECT_EQ(stored("ownerid", view->AccountId).toInt(), contact);
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
}

TEST_P(BillingViewTest, ACancelledFindShowsANewAccountOnlyWhileLoading)
{
    const int acc = account(5, "Kept");
    pickResult = -1;
    EXPECT_EQ(view->FindAccount(0, true, true, false, 0), shell::FindOutcome::Cancelled);
    EXPECT_EQ(view->caption(), "Billing Account - New");
    EXPECT_EQ(view->AccountId, 0);

    open(acc);
    EXPECT_EQ(view->FindAccount(0, false, true, false, 0), shell::FindOutcome::Cancelled);
    EXPECT_EQ(view->AccountId, acc);
    EXPECT_EQ(view->txtNumber->text(), "Kept");

    // A pick loads the chosen account; New starts one.
    const int picked = account(5, "Picked");
    pickResult = 1;
    pickId = picked;
    EXPECT_EQ(view->FindAccount(0, false, true, false, 0), shell::FindOutcome::Shown);
    EXPECT_EQ(view->AccountId, picked);
    pickResult = 0;
    EXPECT_EQ(view->FindAccount(0, false, true, false, 0), shell::FindOutcome::New);
    EXPECT_EQ(view->AccountId, 0);
}

TEST_P(BillingViewTest, OnlyABillingAccountTheUserMaySeeIsLoaded)
{
    const int shown = account(5, "Shown");
    const int hidden = account(9, "Hidden");
    const int investment = int(db().insertReturningKey(
        "INSERT INTO files (intype, accnum, ownerid) VALUES (2, 'Inv', ?)", {contactOf(shown)}));
    open(shown);
    for (const auto& [name, id] : {std::pair{"an investment account", investment}, std::pair{"a hidden one", hidden},
                                   std::pair{"no account", 999999}}) {
        SCOPED_TRACE(name);
        messages->clear();
        view->Find(id, false, std::nullopt, false, 0);
        EXPECT_EQ(messages->texts(), QStringList{shell::FindSearch::recordUnavailableMessage()});
        EXPECT_EQ(view->AccountId, shown);
        EXPECT_EQ(view->txtNumber->text(), "Shown");
    }
    EXPECT_FALSE(LoadBillingAccount(db(), access, hidden).has_value());
    EXPECT_FALSE(LoadBillingAccount(db(), access, investment).has_value());
}

TEST_P(BillingViewTest, TheBookListReturnsToTheChosenBookAfterTheSeparatorOrAnEdit)
{
    const int acc = account(5, "Books");
    open(acc);
    clickTab(BillingTab::Setup);
    choose(view->cmbBook, "Trust Book");
    const int separator = view->cmbBook->findData(ChoiceCache::SeparatorData);
    ASSERT_GE(separator, 0);
    view->cmbBook->setCurrentIndex(separator);
    emit view->cmbBook->activated(separator);
    EXPECT_EQ(view->cmbBook->currentText(), "Trust Book");

    // "Edit Choices..." in which the chosen book is deleted: back to "Unspecified".
    editChoices = [this] { db().Execute("DELETE FROM choices WHERE tag = 'fundsbooks' AND idx = 7"); };
    const int edit = view->cmbBook->findData(ChoiceCache::EditChoicesData);
    ASSERT_GE(edit, 0);
    view->cmbBook->setCurrentIndex(edit);
    emit view->cmbBook->activated(edit);
    EXPECT_EQ(edited, QStringList{"fundsbooks"});
    EXPECT_EQ(view->cmbBook->currentText(), "Unspecified");
    EXPECT_EQ(view->cmbBook->findText("Trust Book"), -1);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("type", acc).toInt(), 0);
}

TEST_P(BillingViewTest, TheArrangementChoiceIsKeptOrDroppedOnSave)
{
    const int plain = account(5, "Plain");
    open(plain);
    clickTab(BillingTab::Setup);
    // Custom without "Arrangement...": no row is made, the next load shows the default.
    clickOption(view->optOverride);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(ownArrangements(plain), 0);
    open(plain);
    EXPECT_TRUE(view->optDefault->isChecked());

    const int custom = account(5, "Custom");
    OpenBillSetup(db(), custom, BillSetupOf::AccountsOwn);
    ASSERT_EQ(ownArrangements(custom), 1);
    open(custom);
    EXPECT_TRUE(view->optOverride->isChecked());
    EXPECT_EQ(view->rsSetup()->Cols("accid").toInt(), custom);

    // Back to the default, No at "Save?": the account keeps its row.
    clickOption(view->optDefault);
    EXPECT_EQ(view->rsSetup()->Cols("accid").toInt(), 0);
    messages->answer(vbNo);
    open(plain);
    EXPECT_EQ(messages->titles(), QStringList{"Save?"});
    EXPECT_EQ(ownArrangements(custom), 1);

    // Back to the default and saved: the row goes.
    open(custom);
    clickOption(view->optDefault);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(ownArrangements(custom), 0);
    open(plain);
    open(custom);
    EXPECT_TRUE(view->optDefault->isChecked());
}

TEST_P(BillingViewTest, TheBalancesShownAreThoseOfTheAccountsRows)
{
    const int acc = account(5, "Owed");
    // A bill stored without moving the stored balance, as after a change
    // another workstation made: showing the bills sets the balance from the rows.
    invoiceRow(acc, InvoiceType::Invoice, money("150"));
    invoiceRow(acc, InvoiceType::Payment, money("40"));
    open(acc);
    EXPECT_EQ(view->lblBalance->text(), amountText(Currency()));
    clickTab(BillingTab::Bills);
    ASSERT_NE(view->Invoice1, nullptr);
    EXPECT_EQ(view->lblBalance->text(), amountText(money("110")));
    EXPECT_EQ(storedMoney("balance", acc), money("110"));

    fundsRow(acc, FundsType::Deposit, money("75"));
    clickTab(BillingTab::Ledger);
    ASSERT_NE(view->Ledger1, nullptr);
    EXPECT_EQ(view->lblFundsBal->text(), amountText(money("75")));
    EXPECT_EQ(storedMoney("fundsbal", acc), money("75"));

    // A bill saved through the bill save moves the receivable; the bills tab,
    // shown again on activation, shows the stored figure.
    clickTab(BillingTab::Bills);
    BillEntry bill;
    bill.accountId = bill.shownAccountId = acc;
    bill.number = "INV-7";
    bill.date = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
    bill.dueDate = bill.date.addDays(30);
    bill.figures.total = money("200");
    bill.figures.newBalance = money("310");
    (void)SaveBill(db(), access, bill);
    stamps->SetDataChanged(ChangeKind::Billing);
    view->tbActivate();
    EXPECT_EQ(view->lblBalance->text(), amountText(money("310")));
    EXPECT_EQ(storedMoney("balance", acc), money("310"));

    // The recomputed balances are no change of another user to the account's own fields.
    type(view->txtTitle, "After the bills");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
    EXPECT_EQ(stored("title", acc).toString(), "After the bills");
}

// The balances are added up exactly when another window's change brings them
// back to the rows: rows whose running sum passes the largest amount on the
// way show the sum they come to, and rows that come to more than the office
// can hold are refused by the account's number, the figures left as they were.
TEST_P(BillingViewTest, TheBalancesAddTheRowsUpExactlyAndRefuseASumTooLargeToHold)
{
    const Currency large = money("600,000,000,000,000");
    struct Case {
        const char* number;
        bool bills;        // else the retainer
        QList<int> signs;  // the rows in the order stored: +1 an Invoice or deposit, -1 a payment or withdrawal
        const char* shown; // nullptr: refused
    };
    const Case cases[] = {
        {"Past on the way", true, {1, 1, -1}, "600,000,000,000,000"},
        {"Too much owed", true, {1, 1}, nullptr},
        {"Retainer past on the way", false, {1, 1, -1}, "600,000,000,000,000"},
        {"Too much kept", false, {1, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const int acc = account(5, c.number);
        open(acc);
        clickTab(BillingTab::Setup);
        // Another window of the account stores the rows.
        for (int sign : c.signs) {
            if (c.bills)
                invoiceRow(acc, sign > 0 ? InvoiceType::Invoice : InvoiceType::Payment, large);
            else
                fundsRow(acc, sign > 0 ? FundsType::Deposit : FundsType::Withdrawal, large);
        }
        messages->clear();
        stamps->SetDataChanged(ChangeKind::Billing);
        view->tbActivate();
        QLabel* const shown = c.bills ? view->lblBalance : view->lblFundsBal;
        if (c.shown) {
            EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
            EXPECT_EQ(shown->text(), amountText(money(c.shown)));
            EXPECT_EQ(storedMoney(c.bills ? "balance" : "fundsbal", acc), money(c.shown));
        } else {
            EXPECT_EQ(messages->texts(),
                      QStringList{QStringLiteral("The %1 of account %2 add up to more than the office can hold: the "
                                                 "largest amount is 922,337,203,685,477.58.")
                                      .arg(c.bills ? "bills and transactions" : "retainer entries", c.number)});
            EXPECT_EQ(shown->text(), amountText(Currency()));
            EXPECT_EQ(storedMoney(c.bills ? "balance" : "fundsbal", acc), Currency());
        }
    }
}

TEST_P(BillingViewTest, TheBalancesFollowAChangeElsewhereOnActivationWhicheverTabIsShown)
{
    for (const BillingTab tab : {BillingTab::Charges, BillingTab::Setup}) {
        SCOPED_TRACE(int(tab));
        const int acc = account(5, QStringLiteral("Shown on tab %1").arg(int(tab)));
        open(acc);
        clickTab(tab);
        ASSERT_EQ(view->lblBalance->text(), amountText(Currency()));
        ASSERT_EQ(view->lblFundsBal->text(), amountText(Currency()));
        // Another window of the same account bills it and takes a retainer deposit.
        invoiceRow(acc, InvoiceType::Invoice, money("150"));
        fundsRow(acc, FundsType::Deposit, money("75"));
        stamps->SetDataChanged(ChangeKind::Billing);
        view->tbActivate();
        EXPECT_EQ(view->lblBalance->text(), amountText(money("150")));
        EXPECT_EQ(view->lblFundsBal->text(), amountText(money("75")));
    }
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
}

TEST_P(BillingViewTest, TheBillsAndTheLedgerShowTheirCaptionsWhole)
{
    const int acc = account(5, "Owed");
    invoiceRow(acc, InvoiceType::Invoice, money("150"));
    fundsRow(acc, FundsType::Deposit, money("75"));
    open(acc);
    clickTab(BillingTab::Bills);
    ASSERT_NE(view->Invoice1, nullptr);
    QApplication::processEvents(); // the tab's page laid out, as it is before the user looks at it
    EXPECT_EQ(expectCaptionsWhole(*view->Invoice1->grid()), 5);
    clickTab(BillingTab::Ledger);
    ASSERT_NE(view->Ledger1, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(expectCaptionsWhole(*view->Ledger1->grid()), 6);
}

TEST_P(BillingViewTest, TheListsReachDownToTheButtonsBelowTheTabs)
{
    open(account(5, "B-100"));
    const struct {
        BillingTab tab;
        std::function<QWidget*()> table;
    } cases[] = {{BillingTab::Charges, [this] { return view->WorkinProgress1->view(); }},
                 {BillingTab::Bills, [this] { return view->Invoice1->grid(); }},
                 {BillingTab::Ledger, [this] { return view->Ledger1->grid(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tab));
        clickTab(c.tab);
        QApplication::processEvents();
        EXPECT_TRUE(reachesDownTo(*c.table(), *view->cmd1, *view));
    }
}

TEST_P(BillingViewTest, EachTabsButtonsTakeAccessKeysNothingElseOfTheViewHolds)
{
    open(account(5, "B-100"));
    for (const BillingTab tab : {BillingTab::Charges, BillingTab::Bills, BillingTab::Ledger, BillingTab::Setup}) {
        SCOPED_TRACE(int(tab));
        clickTab(tab);
        QApplication::processEvents();
        // The view's own menu is titled above it.
        EXPECT_TRUE(eachAccessKeyOnce(*view, {QStringLiteral("&Billing Account")}));
    }
}

TEST_P(BillingViewTest, PendingChargesAreListedAndTotalledInTheHeader)
{
    const int acc = account(5, "Work");
    charge(acc, ChargeType::Hour, money("120"), QDate(2026, 3, 2));
    charge(acc, ChargeType::Expense, money("30.5"), QDate(2026, 3, 3));
    const int billed = invoiceRow(acc, InvoiceType::Invoice, money("10"));
    charge(acc, ChargeType::Hour, money("10"), QDate(2026, 3, 1), BillableStatus::Billable, billed);
    open(acc);
    ASSERT_NE(view->WorkinProgress1, nullptr);
    QAbstractItemModelTester tester(view->WorkinProgress1->view()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 2);
    EXPECT_EQ(view->lblPending->text(), amountText(money("150.5")));
    EXPECT_TRUE(view->cmd1->isEnabled());

    view->tbNew();
    EXPECT_EQ(view->lblPending->text(), amountText(Currency()));
    EXPECT_EQ(view->WorkinProgress1->model()->rowCount(), 0);
}

// A pending charge another workstation has put on a bill since the list was
// filled stays with that bill when the user deletes it here: the bill's total
// and the receivable remain the sum of its charges. One still pending goes.
TEST_P(BillingViewTest, DeletingAPendingChargeBilledElsewhereMeanwhileKeepsItOnItsBill)
{
    controls::registerGridEditor(QStringLiteral("charges"), [this]() -> std::unique_ptr<controls::GridRowEditor> {
        return std::make_unique<ChargeGridEditor>([this] { return ChargeEditorContext{db(), access}; });
    });
    const auto unregister = qScopeGuard([] { controls::registerGridEditor(QStringLiteral("charges"), {}); });
    const int acc = account(5, "Work");
    const int billedMeanwhile = charge(acc, ChargeType::Hour, money("120"), QDate(2026, 3, 2));
    const int stillPending = charge(acc, ChargeType::Hour, money("30"), QDate(2026, 3, 3));
    open(acc);
    ASSERT_NE(view->WorkinProgress1, nullptr);
    ASSERT_EQ(view->WorkinProgress1->nNumFound(), 2);
    const int bill = invoiceRow(acc, InvoiceType::Invoice, money("120"));
    db().Execute("UPDATE charges SET iid = ? WHERE id = ?", {bill, billedMeanwhile});

    view->WorkinProgress1->view()->setFocus();
    view->WorkinProgress1->view()->selectRow(0);  // the charge of 2 March
    messages->answer(vbYes);
    QTest::mouseClick(view->cmd3, Qt::LeftButton);
    EXPECT_EQ(count("charges", "id = ? AND iid = ?", {billedMeanwhile, bill}), 1) << "kept on its bill";
    ASSERT_EQ(messages->texts().size(), 2) << messages->texts().join(" | ").toStdString();
    EXPECT_TRUE(messages->texts().last().endsWith(chargeOnABillText())) << messages->texts().last().toStdString();
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 1) << "the list shows what is pending now";

    messages->clear();
    view->WorkinProgress1->view()->setFocus();
    view->WorkinProgress1->view()->selectRow(0);
    messages->answer(vbYes);
    QTest::mouseClick(view->cmd3, Qt::LeftButton);
    EXPECT_EQ(count("charges", "id = ?", {stillPending}), 0);
    EXPECT_EQ(messages->texts().size(), 1) << "the question alone";
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 0);
}

// Charges stored before their account's pending sum was checked (or by
// another program) are added up exactly: a sum passing the largest amount on
// the way, whichever way the rows come, is shown; one past it shows no
// figure and names the account, its charges still listed to be put right.
TEST_P(BillingViewTest, PendingChargesPastTheLargestAmountOnTheWayOrInAllAreToldAsSuch)
{
    const Currency most = Currency::largest();
    const Currency least = Currency::fromRaw(-most.raw());
    const int onTheWay = account(5, "B-WAY");
    charge(onTheWay, ChargeType::Hour, most, QDate(2026, 3, 1));
    charge(onTheWay, ChargeType::Hour, most, QDate(2026, 3, 2));
    charge(onTheWay, ChargeType::Hour, least, QDate(2026, 3, 3));
    charge(onTheWay, ChargeType::Hour, least, QDate(2026, 3, 4));
    charge(onTheWay, ChargeType::Expense, money("100"), QDate(2026, 3, 5));
    const int more = account(5, "B-MORE");
    charge(more, ChargeType::Hour, most, QDate(2026, 3, 1));
    charge(more, ChargeType::Hour, most, QDate(2026, 3, 2));

    open(onTheWay);
    ASSERT_NE(view->WorkinProgress1, nullptr);
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 5);
    EXPECT_EQ(view->lblPending->text(), amountText(money("100")));
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();

    open(more);
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 2);
    EXPECT_EQ(view->lblPending->text(), QString());
    EXPECT_EQ(messages->texts(), QStringList({"The pending charges of account B-MORE add up to more than the office "
                                              "can hold: the largest amount is 922,337,203,685,477.58."}));
}

TEST_P(BillingViewTest, ThePendingChargesCaptionsShowWholeBeforeAnAccountIsFound)
{
    // The view as it opens, no account found yet: the grid has never been filled.
    QApplication::processEvents();
    ASSERT_NE(view->WorkinProgress1, nullptr);
    const QTableView& grid = *view->WorkinProgress1->view();
    const QHeaderView* header = grid.horizontalHeader();
    const QAbstractItemModel* model = grid.model();
    int shown = 0;
    for (int c = 0; c + 1 < model->columnCount(); ++c) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0 || caption.isEmpty())
            continue;
        ++shown;
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
    }
    EXPECT_EQ(shown, 7);
}

TEST_P(BillingViewTest, ThePendingChargesShownAreThoseOfTheAccountFoundWhicheverTabIsShown)
{
    const int first = account(5, "First");
    charge(first, ChargeType::Hour, money("160"), QDate(2026, 3, 2));
    const int second = account(5, "Second");
    charge(second, ChargeType::Hour, money("150"), QDate(2026, 3, 2));
    charge(second, ChargeType::Expense, money("0.25"), QDate(2026, 3, 3));
    const int none = account(5, "Nothing pending");
    open(first);
    EXPECT_EQ(view->lblPending->text(), amountText(money("160")));
    for (const BillingTab tab : {BillingTab::Bills, BillingTab::Ledger, BillingTab::Setup}) {
        SCOPED_TRACE(int(tab));
        clickTab(tab);
        open(second);
        EXPECT_EQ(view->lblPending->text(), amountText(money("150.25")));
        open(none);
        EXPECT_EQ(view->lblPending->text(), amountText(Currency()));
        open(first);
        EXPECT_EQ(view->lblPending->text(), amountText(money("160")));
    }
    // The charges tab, chosen again, lists the account found.
    clickTab(BillingTab::Charges);
    EXPECT_EQ(view->WorkinProgress1->nNumFound(), 1);
    EXPECT_EQ(view->lblPending->text(), amountText(money("160")));
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
}

TEST_P(BillingViewTest, TheLedgerOffersEditAndDeleteOnlyForTheEntryChosen)
{
    const int first = account(5, "First");
    charge(first, ChargeType::Hour, money("160"), QDate(2026, 3, 2));
    fundsRow(first, FundsType::Deposit, money("75"));
    const int second = account(5, "Second");
    fundsRow(second, FundsType::Deposit, money("40"));
    open(first);
    // The charges tab opens on its first charge, which may be edited.
    ASSERT_TRUE(view->cmd2->isEnabled());
    // The ledger, shown the first time, has no entry chosen: its Edit and
    // Delete are not those of the charge chosen on the other tab.
    clickTab(BillingTab::Ledger);
    ASSERT_NE(view->Ledger1, nullptr);
    EXPECT_EQ(view->cmd2->text(), QStringLiteral("&Edit"));
    EXPECT_FALSE(view->cmd2->isEnabled());
    EXPECT_FALSE(view->cmd3->isEnabled());
    EXPECT_TRUE(view->cmd1->isEnabled());

    // The deposit's row, clicked on its date (the grid's first row is its caption's).
    FlexGrid& grid = *view->Ledger1->grid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      {grid.columnViewportPosition(1) + 5, grid.rowViewportPosition(1) + grid.rowHeight(1) / 2});
    ASSERT_TRUE(view->cmd2->isEnabled());
    EXPECT_TRUE(view->cmd3->isEnabled());

    // Another account found while the ledger is shown: nothing of it is chosen yet.
    open(second);
    EXPECT_FALSE(view->cmd2->isEnabled());
    EXPECT_FALSE(view->cmd3->isEnabled());
    EXPECT_TRUE(view->cmd1->isEnabled());
}

TEST_P(BillingViewTest, ASaveOverAnotherUsersChangeAsksAndNoKeepsTheirs)
{
    const int acc = account(5, "Shared");
    open(acc);
    type(view->txtTitle, "Mine");
    db().Execute("UPDATE files SET title = 'Theirs', lastmodby = 6 WHERE id = ?", {acc});
    messages->answer(vbNo);
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages->titles(), QStringList{shell::changesDetectedTitle()});
    EXPECT_EQ(stored("title", acc).toString(), "Theirs");
    EXPECT_EQ(view->txtTitle->text(), "Theirs");

    // Yes overwrites.
    type(view->txtTitle, "Mine");
    db().Execute("UPDATE files SET title = 'Theirs again' WHERE id = ?", {acc});
    messages->answer(vbYes);
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("title", acc).toString(), "Mine");
}

TEST_P(BillingViewTest, TheSaveChecksTheRightsWhateverTheFieldsAllowed)
{
    const struct {
        const char* name;
        int withoutRight;
        bool number;
    } cases[] = {
        {"a title without the general right", rightIndex(Right::ModifyGeneralBillingAccountInformation), false},
        {"a number without the number right", rightIndex(Right::ModifyBillingAccountNameNumber), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        access.rights = QSet<int>(ViewRights.begin(), ViewRights.end());
        access.rights.remove(c.withoutRight);
        makeView();
        const int acc = account(5, QStringLiteral("R-%1").arg(c.withoutRight));
        open(acc);
        EXPECT_TRUE((c.number ? view->txtNumber : view->txtTitle)->isReadOnly());
        messages->clear();
        // Past the locked field, as a script or a stale window could.
        (c.number ? view->txtNumber : view->txtTitle)->setText("Changed");
        EXPECT_FALSE(view->tbSave(false));
        ASSERT_EQ(messages->texts().size(), 1);
        EXPECT_TRUE(messages->texts()[0].startsWith("You do not have the proper access for requested operation"));
        EXPECT_TRUE(view->changed());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(stored(c.number ? "accnum" : "title", acc).toString(), "Changed");
        messages->answer(vbNo);
        view.reset();
    }
}

// The bills tab prints the selected bill where the program has bill
// reports, and offers nothing to print where it has none.
TEST_P(BillingViewTest, TheBillsTabPrintsTheSelectedBill)
{
    const int acc = account(5, "Printed");
    const int invoice = invoiceRow(acc, InvoiceType::Invoice, money("150"));
    open(acc);
    clickTab(BillingTab::Bills);
    EXPECT_FALSE(view->cmdPrint->isVisible());
    EXPECT_FALSE(view->cmdSelectReports->isVisible());

    QStringList runs;
    billReports = [&](int group, const QString& name, int id, bool select, bool printOnly) {
        runs << QStringLiteral("%1|%2|%3|%4|%5").arg(group).arg(name).arg(id).arg(select).arg(printOnly);
    };
    makeView();
    open(acc);
    clickTab(BillingTab::Bills);
    ASSERT_TRUE(view->cmdPrint->isVisible());
    // Nothing is offered before a bill is chosen.
    EXPECT_FALSE(view->cmdPrint->isEnabled());
    QTest::mouseClick(view->cmdPrint, Qt::LeftButton);
    EXPECT_TRUE(runs.isEmpty());
    // The bill's row, clicked on its date.
    ASSERT_NE(view->Invoice1, nullptr);
    FlexGrid& grid = *view->Invoice1->grid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      {grid.columnViewportPosition(1) + 5, grid.rowViewportPosition(1) + grid.rowHeight(1) / 2});
    ASSERT_EQ(view->Invoice1->currentIndex(), 0);
    EXPECT_EQ(view->cmdPrint->text(), QStringLiteral("View Invoice"));
    ASSERT_TRUE(view->cmdPrint->isEnabled());
    QTest::mouseClick(view->cmdPrint, Qt::LeftButton);
    QTest::mouseClick(view->cmdSelectReports, Qt::LeftButton);
    const QString item = QStringLiteral("10|Bill # %1|%1").arg(invoice);
    EXPECT_EQ(runs, (QStringList{item + QStringLiteral("|0|0"), item + QStringLiteral("|1|0")}));
}

TEST_P(BillingViewTest, ABillsTabButtonRunsAgainAfterItsCommandStoppedWithAnError)
{
    const int acc = account(5, "Printed");
    const int invoice = invoiceRow(acc, InvoiceType::Invoice, money("150"));
    QStringList runs;
    bool fail = true;
    billReports = [&](int, const QString&, int id, bool, bool) {
        if (std::exchange(fail, false))
            (void)(Currency::largest() + Currency::fromUnits(1));
        runs << QString::number(id);
    };
    makeView();
    open(acc);
    clickTab(BillingTab::Bills);
    FlexGrid& grid = *view->Invoice1->grid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      {grid.columnViewportPosition(1) + 5, grid.rowViewportPosition(1) + grid.rowHeight(1) / 2});
    ASSERT_TRUE(view->cmdPrint->isEnabled());

    guardedClick(*view->cmdPrint);
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_TRUE(messages->texts()[0].startsWith("The command was stopped before it finished."))
        << messages->texts()[0].toStdString();
    EXPECT_TRUE(runs.isEmpty());

    guardedClick(*view->cmdPrint);
    EXPECT_EQ(runs, QStringList{QString::number(invoice)});
    EXPECT_EQ(messages->texts().size(), 1);
}

TEST_P(BillingViewTest, NewAndDeleteNeedTheirRight)
{
    const int acc = account(5, "Guarded");
    access.rights.remove(rightIndex(Right::CreateDeleteBillingAccounts));
    makeView();
    open(acc);
    EXPECT_EQ(view->newAccount(), recordview::NewOutcome::NoRight);
    EXPECT_EQ(refused, QList<int>{rightIndex(Right::CreateDeleteBillingAccounts)});
    EXPECT_EQ(view->AccountId, acc);
    // A new account asked for a contact is refused alike: the account shown keeps its Bill To.
    const int owner = view->txtContact->id();
    EXPECT_EQ(view->FindAccount(0, false, true, true, owner + 1), shell::FindOutcome::Kept);
    EXPECT_EQ(view->txtContact->id(), owner);
    EXPECT_FALSE(view->changed());
    refused.removeLast();
    view->tbDelete();
    EXPECT_EQ(refused.size(), 2);
    EXPECT_EQ(count("files", "id = ?", {acc}), 1);
    EXPECT_THROW(DeleteBillingAccountChecked(db(), access, *stamps, recent, acc), BillingRefusal);

    access.rights << rightIndex(Right::CreateDeleteBillingAccounts);
    messages->answer(vbYes);
    pickResult = -1;
    view->tbDelete();
    EXPECT_EQ(messages->titles().value(0), "Delete?");
    EXPECT_EQ(count("files", "id = ?", {acc}), 0);
    EXPECT_EQ(view->AccountId, 0);
}

// The account's contact given to an employee this user may not see, at
// another workstation after the account was shown: it is not deleted (it
// was, with its bills and charges); the user is told, and it leaves the view.
TEST_P(BillingViewTest, AnAccountWhoseContactWasMadePrivateMeanwhileIsNotDeleted)
{
    const int acc = account(5, "Private");
    charge(acc, billing::ChargeType::Hour, money("100"), QDate(2026, 3, 2));
    makeView();
    open(acc);
    db().Execute("UPDATE clients SET userid = 9 WHERE id = ?", {contactOf(acc)});
    messages->answer(vbYes);
    pickResult = -1;
    view->tbDelete();
    EXPECT_EQ(messages->titles().value(0), "Delete?");
    EXPECT_EQ(messages->texts().value(1), shell::FindSearch::recordUnavailableMessage());
    EXPECT_EQ(count("files", "id = ?", {acc}), 1);
    EXPECT_EQ(count("charges", "accid = ?", {acc}), 1);
    EXPECT_EQ(view->AccountId, 0);
}

TEST_P(BillingViewTest, GoToClientOpensTheBillToContact)
{
    const int acc = account(5, "Client");
    open(acc);
    QTest::mouseClick(view->cmdPerson, Qt::LeftButton);
    EXPECT_EQ(opened, QList<int>{contactOf(acc)});
}

// The store without the view: what it refuses, and the one transaction of
// the row and the dropped arrangement.
TEST_P(BillingViewTest, TheStoreRefusesWithoutTheRightsAndWritesTheRowWithTheArrangement)
{
    const int acc = account(5, "Store");
    OpenBillSetup(db(), acc, BillSetupOf::AccountsOwn);
    auto loaded = LoadBillingAccount(db(), access, acc);
    ASSERT_TRUE(loaded);
    BillingAccountFields fields = loaded->fields;
    fields.notes = "New notes";

    access.rights.remove(rightIndex(Right::ModifyGeneralBillingAccountInformation));
    EXPECT_THROW(SaveBillingAccount(db(), access, *loaded, fields), BillingRefusal);
    EXPECT_THROW(SaveBillingAccount(db(), access, *loaded, loaded->fields, ArrangementOnSave::DropOwn), BillingRefusal);
    EXPECT_EQ(ownArrangements(acc), 1);
    access.rights << rightIndex(Right::ModifyGeneralBillingAccountInformation);

    EXPECT_EQ(SaveBillingAccount(db(), access, *loaded, fields, ArrangementOnSave::DropOwn), shell::CheckedSave::Saved);
    EXPECT_EQ(stored("notes", acc).toString(), "New notes");
    EXPECT_EQ(ownArrangements(acc), 0);

    fields.notes.clear();
    EXPECT_EQ(SaveBillingAccount(db(), access, *loaded, fields), shell::CheckedSave::Saved);
    EXPECT_TRUE(stored("notes", acc).isNull());

    LoadedBillingAccount fresh;
    access.rights.remove(rightIndex(Right::CreateDeleteBillingAccounts));
    EXPECT_THROW(SaveBillingAccount(db(), access, fresh, fields), BillingRefusal);
    EXPECT_EQ(fresh.id, 0);
}

TEST_P(BillingViewTest, ABookDeletedInItsEditChoicesOrTheSetupIsNoOtherUsersChange)
{
    // The code-list delete resets the book of every account carrying it, the
    // one shown too: the user's own change, so the next save of another
    // field neither reports another user nor writes the deleted book back.
    // The editor asks the user's rights of the program's record access.
    shell::setRecordAccess(&access);
    const auto restore = qScopeGuard([] { shell::setRecordAccess(nullptr); });
    editChoices = [this] {
        shell::frmChoices editor(db(), *choices, view.get());
        editor.ShowForm(QStringLiteral("Retainer Books"), QStringLiteral("fundsbooks"));
    };
    const CodeDelete cases[] = {{"own editor", false, 7, "Trust Book"}, {"set-up", true, 4, "Main Book"}};
    for (const CodeDelete& c : cases) {
        SCOPED_TRACE(c.name);
        const int acc = account(5, QStringLiteral("B-%1").arg(c.code));
        db().Execute("UPDATE files SET type = ? WHERE id = ?", {c.code, acc});
        open(acc);
        ASSERT_EQ(view->cmbBook->currentText(), c.entry);
        messages->clear();
        EXPECT_TRUE(deleteCodeEntry(c, view->cmbBook, QStringLiteral("fundsbooks"), db(), *choices, *stamps, *messages,
                                    [this] { view->tbActivate(); }));
        EXPECT_EQ(view->cmbBook->currentText(), "Unspecified");
        EXPECT_FALSE(view->changed());

        type(view->txtTitle, "Touched");
        messages->clear();
        ASSERT_TRUE(view->tbSave(false));
        EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
        EXPECT_EQ(stored("title", acc).toString(), "Touched");
        EXPECT_EQ(stored("type", acc).toInt(), 0);
    }
}

} // namespace
