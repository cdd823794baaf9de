/*
 * Drives the payment dialog with simulated typing, clicks and Alt keys, once as a payment or
 * adjustment and once as a retainer transaction, and checks what it shows and what reaches the
 * database. The usual path is to insert bills straight into the invoice table, open the dialog on
 * an account, enter an amount, apply it to bills and press OK. The outcome is then read from the
 * captured messages, the caption with the remaining amount, bCanceled, saved.id and the stored
 * rows. The fixture owns one dialog at a time, and bills must be in the table before the dialog is
 * opened, because it lists them while loading.
 */
#include "BillingWindowTestSupport.h"
#include "billing/BillingBalances.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/frmPayment.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/ui/FlexGrid.h"
#include "support/WidgetFixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <future>
#include <thread>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

class PaymentDialogTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before account() uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both rights are granted up front, so a test of a refusal takes one away before it opens
        // the dialog.
        access.rights << rightIndex(Right::ModifyInvoicesAndTransactions) << rightIndex(Right::ModifyRetainerTransactions);
        acc = account();
    }
    void TearDown() override
    {
        // The dialog was built on db(), so it is destroyed before the base class tears its part
        // down. Left to the fixture's destructor, it would go after that.
        dialog.reset();
        BillingWindowTest::TearDown();
    }
    // Shows a new dialog and loads an entry into it. An id of 0 means a new entry, and an account
    // of 0 means none chosen yet. The returned reference lasts until the next openDialog call or
    // TearDown, since the dialog it replaces is destroyed.
    frmPayment& openDialog(bool retainer, int id = 0, int account = 0)
    {
        dialog = std::make_unique<frmPayment>(db(), access, nullptr);
        PaymentEntry e;
        e.retainer = retainer;
        e.id = id;
        e.accountId = account;
        e.type = retainer ? int(FundsType::Deposit) : int(InvoiceType::Payment);
        e.date = QDateTime(QDate(2026, 3, 10), QTime());
        e.memo = retainer ? QString() : QStringLiteral("Thank You");
        dialog->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference.
        EXPECT_TRUE(dialog->load(e));
        return *dialog;
    }
    // Inserts an unpaid bill on acc and returns its key. Total is the sum of the two parts and
    // interest is zero, so bill("80", "30", ...) owes 110. The row is written directly, not
    // through the dialog's save, so tests that check files.balance do not count on the bill being
    // in it.
    int bill(const char* services, const char* expenses, const QDate& date)
    {
        const Currency s = money(services), x = money(expenses);
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, INumber, Total, services, expenses, interest, date, "
                           "Tiein) VALUES (?, ?, 'A', ?, ?, ?, ?, ?, 0)"),
            {acc, int(InvoiceType::Invoice), bound(s + x), bound(s), bound(x), bound(Currency()), date}));
    }
    void clickBill(int index)
    {
        FlexGrid& g = *dialog->Invoice1->grid();
        // Row 0 of the grid holds the captions, so the bill at index 0 is in row 1. The item's
        // rectangle is in viewport coordinates, which is why the click goes to the viewport and
        // not to the grid.
        const QRect r = g.visualItemRect(g.item(index + 1, 2));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
    }
    QString caption() const { return dialog->frameDisbursement->title(); }
    // Builds the expected caption with the same amountText formatting as the grid checks, so tests
    // can write plain figures such as "29.99". The argument must parse, as the result is
    // dereferenced unchecked.
    static QString remainingCaption(const char* a)
    {
        return QStringLiteral("Apply to Invoice(s) - ") + amountText(*Currency::parse(QString::fromLatin1(a))) +
               QStringLiteral(" Remaining.");
    }

    int acc = 0;
    std::unique_ptr<frmPayment> dialog;
};
TAVRELL_BOTH_ENGINES(PaymentDialogTest);

TEST_P(PaymentDialogTest, TheTypeSetsTheMemoPaidWithAndThePanel)
{
    frmPayment& d = openDialog(false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Payment/Adjustment"));
    EXPECT_EQ(d.txtMemo->toPlainText(), QStringLiteral("Thank You"));
    EXPECT_TRUE(d.frameDisbursement->isVisible());
    struct Case { const char* type; const char* memo; bool paidWith; bool panel; };
    // The order matters, as each type is chosen on top of what the previous one left. Refund has
    // to clear "Thank You", Payment has to bring it back, and Payment from Retainer has to replace
    // the memo that Opening Balance set.
    const Case cases[] = {
        {"Refund", "", true, false},
        {"Payment", "Thank You", true, true},
        {"Opening Balance", "Opening Balance", true, false},
        {"Payment from Retainer", "Thank You", false, true},
        {"Adjustment - Debit", "", true, false},
    };
    for (const Case& c : cases) {
        choose(d.cmbType, QString::fromLatin1(c.type));
        EXPECT_EQ(d.txtMemo->toPlainText(), QString::fromLatin1(c.memo)) << c.type;
        EXPECT_EQ(d.txtPaidWith->isEnabled(), c.paidWith) << c.type;
        EXPECT_EQ(d.frameDisbursement->isVisible(), c.panel) << c.type;
    }

    // This call destroys the first dialog, so d must not be used from here on.
    frmPayment& r = openDialog(true);
    EXPECT_EQ(r.windowTitle(), QStringLiteral("New Retainer Transaction"));
    EXPECT_FALSE(r.txtPaidWith->isVisible()) << "retainer mode has no Paid With";
    EXPECT_FALSE(r.frameDisbursement->isVisible());
    choose(r.cmbType, QStringLiteral("Payment to Receivables"));
    EXPECT_TRUE(r.frameDisbursement->isVisible());
}

// Switches from a type with the panel to one without it and compares sizes taken in the same run,
// so the limits hold for whatever font and style are in use.
TEST_P(PaymentDialogTest, ATypeWithoutThePanelShrinksTheDialogAndKeepsTheAccountBoxOneLineHigh)
{
    bill("1,250.00", "75.50", QDate(2026, 2, 1));
    struct Case { bool retainer; const char* panelType; const char* plainType; };
    const Case cases[] = {
        {false, "Payment", "Adjustment - Credit"},
        {true, "Payment to Receivables", "Deposit"},
    };
    for (const Case& c : cases) {
        frmPayment& d = openDialog(c.retainer, 0, acc);
        ASSERT_TRUE(showActive(&d));
        // The amount field is one line high and serves as the unit for the limits below. With a
        // height of 24, the account box may reach 36 and the gap between memo and OK button 48.
        const int lineHeight = d.txtAmount->height();
        choose(d.cmbType, QString::fromLatin1(c.panelType));
        // Showing or hiding the panel posts layout events. Without running them here, the heights
        // read next would still be the old ones.
        QApplication::processEvents();
        ASSERT_TRUE(d.frameDisbursement->isVisible()) << c.panelType;
        const int withPanel = d.height();
        choose(d.cmbType, QString::fromLatin1(c.plainType));
        QApplication::processEvents();
        ASSERT_FALSE(d.frameDisbursement->isVisible()) << c.plainType;
        EXPECT_LE(d.txtAccount1->height(), lineHeight * 3 / 2) << c.plainType << ": the box took the panel's room";
        EXPECT_LT(d.height(), withPanel) << c.plainType;
        EXPECT_LE(d.btnOkay->geometry().top() - d.txtMemo->geometry().bottom(), lineHeight * 2) << c.plainType;
    }
}

TEST_P(PaymentDialogTest, EveryCaptionOfTheBillsShowsWholeAtTheDefaultSize)
{
    bill("1,250.00", "75.50", QDate(2026, 2, 1));
    frmPayment& d = openDialog(false, 0, acc);
    ASSERT_TRUE(showActive(&d));
    FlexGrid& g = *d.Invoice1->grid();
    // Row 0 holds the captions and columns count from 0, so this pins the rightmost caption before
    // the widths are judged.
    ASSERT_EQ(g.TextMatrix(0, g.Cols() - 1), QStringLiteral("Interest Bal."));
    EXPECT_EQ(expectCaptionsWhole(g), 5);
}

// The payment is stored with a memo other than the "Thank You" that openDialog passes in, so
// seeing "check 101" shows that load took the stored row over the entry it was given.
TEST_P(PaymentDialogTest, AnOpenedPaymentShowsItsStoredMemo)
{
    PaymentEntry e;
    e.accountId = acc;
    e.date = QDateTime(QDate(2026, 3, 1), QTime());
    e.amount = money("25");
    e.memo = QStringLiteral("check 101");
    e.paidWith = QStringLiteral("Check");
    const int id = SavePayment(db(), access, e).id;
    // Just the id is passed, with no account. The balance check at the end shows that the edit
    // still reached the account stored with the payment.
    frmPayment& d = openDialog(false, id);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Payment/Adjustment"));
    EXPECT_EQ(d.txtMemo->toPlainText(), QStringLiteral("check 101"));
    EXPECT_EQ(d.txtPaidWith->text(), QStringLiteral("Check"));
    EXPECT_FALSE(d.cmbType->isEnabled());
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("40"));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    // The edit replaces the effect of the first save and does not add to it: 25 and then 40 leaves
    // -40, not -65.
    EXPECT_EQ(BillingTest::column("files", "balance", acc), money("-40"));
}

// The dialog starts with neither date nor account once the date is emptied. Comparing the whole
// message list shows that one press of OK reports the date alone, and the account comes up after
// the date is filled in.
TEST_P(PaymentDialogTest, TheDateIsCheckedBeforeTheAccount)
{
    frmPayment& d = openDialog(false);
    type(d.txtDate->findChild<QLineEdit*>(), QString());
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must enter a date.")});
    messages->clear();
    type(d.txtDate->findChild<QLineEdit*>(), QStringLiteral("3/10/2026"));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must select an account.")});
    // bCanceled is still true although Cancel was not pressed: it turns false when a save
    // succeeds, so a refused OK leaves it as it was.
    EXPECT_TRUE(d.bCanceled);
    EXPECT_EQ(count("invoice"), 0);
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(count("invoice"), 0) << "a cancelled new row leaves nothing";
}

TEST_P(PaymentDialogTest, ADateThatDoesNotReadIsRefusedAsTyped)
{
    frmPayment& d = openDialog(false);
    // The date box reacts to losing focus, and focus changes need an active window.
    ASSERT_TRUE(showActive(&d)) << "the box is left as a user leaves it";
    QLineEdit* box = d.txtDate->findChild<QLineEdit*>();
    type(box, QStringLiteral("31/31/2026"));
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(d.txtDate->displayText(), QString()) << "emptied when left";
    // The first refusal puts the typed text back into the box. The second press checks that this
    // restored text is refused again, and is not taken for a date or lost.
    for (const char* attempt : {"first OK", "OK again"}) {
        messages->clear();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must enter a date.")}) << attempt;
        EXPECT_EQ(d.txtDate->displayText(), QStringLiteral("31/31/2026")) << attempt;
    }
    EXPECT_TRUE(d.bCanceled);
    EXPECT_EQ(count("invoice"), 0);
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
}

// Spreads 100 over bill A (80 services, 30 expenses) and the later bill B (50 services). The older
// bill is served first, and services before expenses, so A gets 80 and 20 and B gets nothing.
TEST_P(PaymentDialogTest, AutoApplyAndSaveWritesTheApplication)
{
    const int billA = bill("80", "30", QDate(2026, 1, 5));
    bill("50", "0", QDate(2026, 2, 5));
    frmPayment& d = openDialog(false, 0, acc);
    ASSERT_EQ(d.Invoice1->nNum(), 2);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100"));
    EXPECT_EQ(caption(), remainingCaption("100"));
    QTest::mouseClick(d.cmdDisburseAll, Qt::LeftButton);
    EXPECT_EQ(caption(), remainingCaption("0"));
    // Row 2 is bill A, though it is the older one: after 80 and 20 it owes 0 in services and 10 in
    // expenses, while B would still show 50. The grid thus lists the newest bill first, the
    // opposite of the order in which money is applied.
    EXPECT_EQ(d.Invoice1->grid()->TextMatrix(2, 5), amountText(Currency()));
    EXPECT_EQ(d.Invoice1->grid()->TextMatrix(2, 6), amountText(money("10")));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    // Bill B received nothing and must have no entry, not one with zeros.
    EXPECT_EQ(ReadApplication(db(), d.saved.id),
              (QList<BillApplication>{{billA, money("80"), money("20"), {}}}));
}

// Amounts count as the fields show them, to the cent, also when the user
// saves or applies without leaving the field: a fraction of a cent typed
// was stored as the payment and moved the balance by it.
TEST_P(PaymentDialogTest, AmountsTypedPastTheCentCountAsShown)
{
    struct Case {
        const char* name;
        bool retainer;
        const char* typed;
        const char* stored;
    };
    // Halves go up. Rounding halves to the even cent would give 10.00 and 2.12 for the first and
    // last case, so these figures tell the two ways apart.
    const Case cases[] = {
        {"a payment's half cent goes up", false, "10.005", "10.01"},
        {"a payment's less than half a cent goes", false, "10.004", "10"},
        {"a deposit's half cent goes up", true, "2.125", "2.13"},
    };
    for (const Case& c : cases) {
        // Each round saves for the same account, so the balances are set back first. Otherwise the
        // second case would find -20.01 where it expects -10.
        db().Execute(QStringLiteral("UPDATE files SET balance = 0, fundsbal = 0 WHERE id = ?"), {acc});
        frmPayment& d = openDialog(c.retainer, 0, acc);
        type(d.txtAmount->findChild<QLineEdit*>(), QString::fromLatin1(c.typed));
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        ASSERT_FALSE(d.bCanceled) << c.name << ": " << messages->texts().join(u'|').toStdString();
        const Currency stored = c.retainer ? BillingTest::column("funds", "amount", d.saved.id)
                                           : BillingTest::column("invoice", "Total", d.saved.id);
        EXPECT_EQ(stored, money(c.stored)) << c.name;
        const Currency balance = BillingTest::column("files", c.retainer ? "fundsbal" : "balance", acc);
        // A payment lowers what the account owes, so balance goes negative, while a deposit raises
        // fundsbal.
        EXPECT_EQ(balance, c.retainer ? money(c.stored) : Currency() - money(c.stored)) << c.name;
    }

    const int billA = bill("80", "30", QDate(2026, 1, 5));
    frmPayment& d = openDialog(false, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("50"));
    clickBill(0);
    type(d.txtApply[0]->findChild<QLineEdit*>(), QStringLiteral("20.005"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    // The applied 20.005 counts as 20.01, so 50 leaves 29.99. Subtracting the unrounded figure
    // would leave 29.995.
    EXPECT_EQ(caption(), remainingCaption("29.99"));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(ReadApplication(db(), d.saved.id), (QList<BillApplication>{{billA, money("20.01"), {}, {}}}));
}

// A keyboard user reaches every labelled field by its key, composite fields
// included, and Alt+A presses "Auto Apply Full Amount": the date and the
// amount did not take their keys, and the account's label shared A with it.
TEST_P(PaymentDialogTest, EveryAltKeyReachesOneControl)
{
    // Alt+A at the end needs a bill to apply to: this one owes 110, enough to take the full 100.
    bill("80", "30", QDate(2026, 1, 5));
    frmPayment& d = openDialog(false, 0, acc);
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const struct {
        const char* name;
        Qt::Key key;
        // For a composite field this is the inner widget, since that is what holds the focus.
        QWidget* reached;
    } cases[] = {
        {"Alt+D Date", Qt::Key_D, d.txtDate->field()},
        {"Alt+M Amount", Qt::Key_M, d.txtAmount->field()},
        {"Alt+W Paid With", Qt::Key_W, d.txtPaidWith},
        {"Alt+B Billing Account", Qt::Key_B, d.txtAccount1->txtField()},
        {"Alt+E Memo", Qt::Key_E, d.txtMemo},
    };
    for (const auto& c : cases) {
        // Focus returns to the type box before each key, so a key that does nothing fails its case
        // and cannot pass on the focus left by the one before.
        d.cmbType->setFocus();
        QTest::keyClick(&d, c.key, Qt::AltModifier);
        EXPECT_EQ(d.focusWidget(), c.reached) << c.name;
    }

    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100"));
    QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
    // A shortcut presses a button through an animated click that fires a moment later, so the
    // caption is polled for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return caption() == remainingCaption("0"); }, 2000))
        << "Alt+A applied the amount: " << caption().toStdString();
}

TEST_P(PaymentDialogTest, ThePaidWithTypedIsStored)
{
    frmPayment& d = openDialog(false, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("25"));
    type(d.txtPaidWith, QStringLiteral("Wire 4471"));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    // Read from the howpaid column itself, so the check does not depend on the dialog showing its
    // own text back.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT howpaid FROM invoice WHERE id = ?"), {d.saved.id}).toString(),
              QStringLiteral("Wire 4471"));
}

TEST_P(PaymentDialogTest, AmountsThatCannotBeHeldAreRefusedByName)
{
    struct Case {
        const char* name;
        const char* amount;
        const char* message;
    };
    // The first amount is 10 to the 15th, above the limit of about 9.22 times 10 to the 14th. The
    // limit is what a signed 64-bit count of ten-thousandths holds, cut to the cent.
    const Case cases[] = {
        {"past the largest amount", "1000000000000000",
         "\"Amount\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
        {"no number", "forty", "\"Amount\" must be a number."},
    };
    for (const Case& c : cases) {
        frmPayment& d = openDialog(false, 0, acc);
        type(d.txtAmount->findChild<QLineEdit*>(), QString::fromLatin1(c.amount));
        messages->clear();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{QString::fromLatin1(c.message)}) << c.name;
        EXPECT_TRUE(d.bCanceled) << c.name;
        EXPECT_EQ(count("invoice"), 0) << c.name;
        EXPECT_EQ(BillingTest::column("files", "balance", acc), Currency()) << c.name;
    }

    // The bill is added after the loop because the loop expects an empty invoice table.
    bill("80", "30", QDate(2026, 1, 5));
    frmPayment& d = openDialog(false, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("50"));
    clickBill(0);
    // Index 1 is the expenses box and index 0 the services box, and the message has to name the
    // one that was typed in.
    type(d.txtApply[1]->findChild<QLineEdit*>(), QStringLiteral("1000000000000000"));
    messages->clear();
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("\"Expenses\" is larger than the office can hold: the largest amount is "
                                         "922,337,203,685,477.58.")});
    EXPECT_EQ(caption(), remainingCaption("50")) << "nothing was applied";
}

// Takes one bill of 80 and 30 and a payment of 50 through both limits. 90 is more than the
// services owed. 40 and 20 each fit the bill, but their sum of 60 is more than the payment. 40 and
// 10 come to exactly 50 and are accepted.
TEST_P(PaymentDialogTest, TypedApplicationsAreChecked)
{
    bill("80", "30", QDate(2026, 1, 5));
    frmPayment& d = openDialog(false, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("50"));
    clickBill(0);
    ASSERT_TRUE(d.cmdApply->isEnabled());
    type(d.txtApply[0]->findChild<QLineEdit*>(), QStringLiteral("90"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    EXPECT_EQ(messages->texts().last(), QStringLiteral("Services amount exceeds balance."));
    type(d.txtApply[0]->findChild<QLineEdit*>(), QStringLiteral("40"));
    type(d.txtApply[1]->findChild<QLineEdit*>(), QStringLiteral("20"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    EXPECT_EQ(messages->texts().last(), QStringLiteral("Amounts exceeds remaining balance."));
    // Neither refused attempt may have been applied in part, so the full 50 is still there.
    EXPECT_EQ(caption(), remainingCaption("50"));
    type(d.txtApply[1]->findChild<QLineEdit*>(), QStringLiteral("10"));
    QTest::mouseClick(d.cmdApply, Qt::LeftButton);
    EXPECT_EQ(caption(), remainingCaption("0"));
}

TEST_P(PaymentDialogTest, TheAmountMayNotFallBelowWhatIsApplied)
{
    bill("80", "30", QDate(2026, 1, 5));
    frmPayment& d = openDialog(false, 0, acc);
    QApplication::setActiveWindow(&d); // so that leaving the field is a focus change
    QLineEdit* amount = d.txtAmount->findChild<QLineEdit*>();
    type(amount, QStringLiteral("60"));
    QTest::mouseClick(d.cmdDisburseAll, Qt::LeftButton);
    type(amount, QStringLiteral("50"));
    // The check runs when the amount field loses focus, so the focus is moved on without pressing
    // OK. All 60 was applied to the bill, and an amount of 50 would leave 10 more applied than
    // paid.
    d.txtMemo->setFocus();
    ASSERT_FALSE(messages->texts().isEmpty());
    EXPECT_EQ(messages->texts().last(), QStringLiteral("Amount entered is less than amount already applied.  "
                                                       "Decrease applied amounts and then change the amount of "
                                                       "payment."));
    // The refused 50 is replaced by the last accepted amount, which keeps amount and applications
    // in agreement.
    EXPECT_EQ(Currency::parse(d.txtAmount->text().toString()), money("60"));
}

// The stored payment covers the bill in full, 80 and 30 out of 110, so the bill owes nothing any
// more. It still has to be listed when that payment is edited, or its application could not be
// seen or kept.
TEST_P(PaymentDialogTest, AnEditedPaymentListsItsBillsWithTheirEarlierApplication)
{
    const int billA = bill("80", "30", QDate(2026, 1, 5));
    PaymentEntry e;
    e.accountId = acc;
    e.date = QDateTime(QDate(2026, 3, 1), QTime());
    e.amount = money("110");
    e.application = {{billA, money("80"), money("30"), {}}};
    const int id = SavePayment(db(), access, e).id;

    frmPayment& d = openDialog(false, id);
    ASSERT_EQ(d.Invoice1->nNum(), 1) << "the paid-up bill is listed for its own payment";
    EXPECT_EQ(caption(), remainingCaption("0"));
    clickBill(0);
    EXPECT_EQ(Currency::parse(d.txtApply[0]->text().toString()), money("80"));
    EXPECT_EQ(Currency::parse(d.txtApply[1]->text().toString()), money("30"));
    // Saving again must not count the payment's own earlier application against the bill. If it
    // did, the bill would have nothing left to pay and the unchanged entry would be refused.
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(ReadApplication(db(), id), e.application) << "saved unchanged, the same rows again";
}

TEST_P(PaymentDialogTest, AnotherAccountClearsTheApplication)
{
    bill("80", "30", QDate(2026, 1, 5));
    const int other = account(5, QStringLiteral("B-2"));
    frmPayment& d = openDialog(false, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100"));
    QTest::mouseClick(d.cmdDisburseAll, Qt::LeftButton);
    ASSERT_EQ(caption(), remainingCaption("0"));
    // The id is set before the signal is sent, so a handler finds the new account both in the box
    // and in the argument.
    d.txtAccount1->setId(other);
    emit d.txtAccount1->Changed(other);
    // The other account has no bills. The amount typed stays, so the whole 100 is open to apply
    // again.
    EXPECT_EQ(d.Invoice1->nNum(), 0);
    EXPECT_EQ(caption(), remainingCaption("100"));
}

TEST_P(PaymentDialogTest, AnEntryThatWouldTakeABalancePastTheLargestAmountIsRefused)
{
    // Each amount fits; the balance it moves would not.
    struct Case {
        const char* name;
        bool retainer;
        const char* type;
        const char* retainerBefore;
    };
    // The amount typed is 0.58 below the limit, so a balance has little room left. Added to 2,500
    // in the retainer or to a balance of 1,000 it goes past the top, and taken from -2,500 it goes
    // past the bottom.
    const Case cases[] = {
        {"a retainer deposit", true, "Deposit", "2,500.00"},
        {"a debit adjustment", false, "Adjustment - Debit", "2,500.00"},
        {"a withdrawal from an overdrawn retainer", true, "Withdrawal", "-2,500.00"},
    };
    for (const Case& c : cases) {
        db().Execute(QStringLiteral("UPDATE files SET balance = ?, fundsbal = ? WHERE id = ?"),
                     {bound(money("1,000.00")), bound(money(c.retainerBefore)), acc});
        frmPayment& d = openDialog(c.retainer, 0, acc);
        choose(d.cmbType, QString::fromLatin1(c.type));
        type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("922,337,203,685,477.00"));
        messages->clear();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        EXPECT_EQ(messages->texts(),
                  QStringList{QStringLiteral("An amount of this entry would be larger than the office can hold: the "
                                             "largest amount is 922,337,203,685,477.58.")})
            << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_TRUE(d.bCanceled) << c.name;
        // Both tables are counted because the cases differ in which one they would write to.
        EXPECT_EQ(count("funds") + count("invoice"), 0) << c.name << ": nothing is stored";
        EXPECT_EQ(BillingTest::column("files", "balance", acc), money("1,000.00")) << c.name;
        EXPECT_EQ(BillingTest::column("files", "fundsbal", acc), money(c.retainerBefore)) << c.name;
    }
}

// The dues the dialog listed are checked again at the save: a bill deleted
// or paid at another workstation meanwhile refuses the save in words, and the
// bills are listed again as they stand, so that the payment can be applied
// anew rather than refused at every further save.
TEST_P(PaymentDialogTest, APaymentOnABillChangedMeanwhileIsRefusedAndTheBillsAreListedAfresh)
{
    struct Case {
        const char* name;
        const char* change;  ///< another workstation's, of bill A
        const char* message;
    };
    // The raw figures in the insert are ten-thousandths: 800000 is 80 and 300000 is 30, which pays
    // bill A in full. Either change therefore leaves bill A with nothing to pay.
    const Case cases[] = {
        {"deleted", "DELETE FROM invoice WHERE id = ?",
         "A bill this payment is applied to has been deleted by another user.  The transaction was not saved."},
        {"paid", "INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) VALUES (999999, ?, 800000, "
                 "300000, 0)",
         "Amounts exceeds remaining balance."},
    };
    for (const Case& c : cases) {
        // Clears what the previous round saved. Its bills and its payment would otherwise upset
        // the counts of listed bills and stored payments below.
        db().Execute(QStringLiteral("DELETE FROM disburse"));
        db().Execute(QStringLiteral("DELETE FROM invoice"));
        const int billA = bill("80", "30", QDate(2026, 1, 5));
        const int billB = bill("50", "0", QDate(2026, 2, 5));
        frmPayment& d = openDialog(false, 0, acc);
        type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100"));
        // The 100 goes entirely to the older bill A, as 80 and 20, so the change made to A next
        // hits everything this payment is applied to.
        QTest::mouseClick(d.cmdDisburseAll, Qt::LeftButton);
        ASSERT_EQ(caption(), remainingCaption("0")) << c.name;
        db().Execute(QString::fromLatin1(c.change), {billA});
        messages->clear();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        EXPECT_EQ(messages->texts(),
                  QStringList{QString::fromLatin1(c.message) +
                              QStringLiteral("  The bills are listed again with what they owe now.")})
            << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(count("invoice", "type = ?", {int(InvoiceType::Payment)}), 0) << c.name;
        EXPECT_EQ(d.Invoice1->nNum(), 1) << c.name << ": only bill B owes";
        EXPECT_EQ(caption(), remainingCaption("100")) << c.name << ": nothing is applied to the old dues";
        // Applying afresh puts 50 on bill B, which is all it owes. The other 50 stays unapplied,
        // and the payment is saved all the same.
        QTest::mouseClick(d.cmdDisburseAll, Qt::LeftButton);
        messages->clear();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        ASSERT_FALSE(d.bCanceled) << c.name << ": " << messages->texts().join(u'|').toStdString();
        EXPECT_EQ(ReadApplication(db(), d.saved.id), (QList<BillApplication>{{billB, money("50"), {}, {}}})) << c.name;
    }
}

TEST_P(PaymentDialogTest, ARefusedSaveShowsWhyAndKeepsTheEntries)
{
    // The right to modify invoices stays in place, so the refusal shows that a retainer entry is
    // judged by its own right.
    access.rights.remove(rightIndex(Right::ModifyRetainerTransactions));
    frmPayment& d = openDialog(true, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100"));
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    // ASSERT, as the next check indexes the first message.
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_EQ(messages->texts()[0],
              QStringLiteral("You do not have the proper access for requested operation (Modify Retainer Transactions)."));
    EXPECT_TRUE(d.bCanceled);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Currency::parse(d.txtAmount->text().toString()), money("100"));
    EXPECT_EQ(count("funds"), 0);
}

} // namespace

// Another workstation deletes the account while this one saves a deposit on
// it: the save waits for that delete and is refused as gone, with nothing
// stored. (SQLite writes one at a time: there the save starts after the
// delete and finds the account unavailable before it writes anything.)
TEST_P(PaymentDialogTest, ADepositOnAnAccountDeletedMeanwhileSaysTheAccountIsGone)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "a race of two writers at once";
    // Opened before the other thread starts, so the dialog loads while the account still exists
    // and it is the save that meets the delete.
    frmPayment& d = openDialog(true, 0, acc);
    type(d.txtAmount->findChild<QLineEdit*>(), QStringLiteral("100.00"));
    std::promise<void> deleting;
    std::thread other([&] {
        // The second writer needs a connection of its own, since the dialog is using db().
        DBase conn;
        if (!conn.DBInit(settings())) {
            // Releases the waiting test when the connection fails. Without it, wait() below would
            // block for good.
            deleting.set_value();
            return;
        }
        DBase::Transaction tx(conn);
        conn.Execute(QStringLiteral("DELETE FROM files WHERE id = ?"), {acc});
        // Signalled after the DELETE and before the commit, while the open transaction still locks
        // the account's row. The pause that follows keeps the lock long enough for the click on OK
        // to run into it.
        deleting.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
    });
    deleting.get_future().wait();
    messages->clear();
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    // Joined before any check, because destroying a thread that is still joinable ends the
    // program, and the lambda uses locals of this test by reference.
    other.join();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("This billing account no longer exists.")});
    EXPECT_TRUE(d.isVisible()) << "the dialog keeps the entry";
    EXPECT_EQ(count("funds"), 0) << "nothing is stored";
}
