/*
 * Drives the bill editor dialog with simulated keys and clicks against a test database, then
 * checks both what the dialog shows and what ends up in the tables. Charges and bills are inserted
 * with plain SQL first, because the dialog fills its list while loading; openNew() or openStored()
 * then prepares the bill's recordset and open() shows and loads the dialog. The outcome of the
 * load is kept in a shared flag that tests assert before they touch a widget. The first fixture
 * deals mainly with display, arithmetic and read-only states; the one derived from it adds helpers
 * for saving, and its tests cover refused saves, paid bills and clashes with a second connection.
 */
#include "BillingWindowTestSupport.h"
#include "billing/BillingRefusal.h"
#include "billing/BillSetup.h"
#include "billing/FactoryContent.h"
#include "billing/BillingLookups.h"
#include "billing/PaymentStore.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/frmBillingCodes.h"
#include "billing/ui/frmBudget.h"
#include "billing/ui/frmInvoice.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/FieldFormat.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/ui/FlexGrid.h"
#include "support/UsersNowProbe.h"
#include "support/WidgetFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTabBar>
#include <QTreeWidget>
#include <QTabWidget>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

// Holds one dialog at a time together with the objects it was loaded from. The helpers work on
// these members, so a test that calls openNew() or openStored() again replaces the dialog that an
// earlier reference pointed to.
class BillEditorTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        // A skip or a fatal failure inside the base SetUp() returns from that function alone, so
        // it has to be asked for here. Without this return the lines below would go on to use a
        // database that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These rights apply to the whole fixture. A test that opens other windows adds its own to
        // the same list before it builds them, as the deleted-employee test does for billing codes
        // and budgets.
        access.rights << rightIndex(Right::ModifyChargesWIP) << rightIndex(Right::ModifyInvoicesAndTransactions)
                      << rightIndex(Right::PlannerAndScheduling);
        acc = account();
        options = std::make_unique<OptionsStore>(db());
        // User 5 is the working user throughout: the options are loaded for 5, pending() books
        // charges to 5 by default, and new and stored bills carry 5 as their UserID.
        options->LoadOptions(5);
    }
    void TearDown() override
    {
        // The dialog was loaded from the bill, the last invoice and the setup cursor, and its
        // context points to the options, so it is destroyed before them. The base TearDown() comes
        // last because these objects were opened on its database.
        dialog.reset();
        bill.reset();
        last.reset();
        setup = {};
        options.reset();
        BillingWindowTest::TearDown();
    }
    // Passes the options as a plain pointer; the fixture keeps ownership. The context is therefore
    // good only between SetUp() and TearDown().
    ChargeEditorContext context() { return {.db = db(), .access = access, .options = options.get()}; }

    // Inserts a charge directly and returns its key. An `invoice` of 0 leaves the charge pending,
    // while a bill's id puts it on that bill. The row gets a total but no quantity or rate, which
    // is why tests that edit such a charge type both before saving it.
    int pending(const char* total, const QDate& date, ChargeType type = ChargeType::Hour,
                ChargeTaxType tax = ChargeTaxType::NoTax, BillableStatus billable = BillableStatus::Billable,
                int invoice = 0, int user = 5, const QString& code = {})
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO charges (accid, Type, total, date, billable, iid, userid, ctype, code, descrip) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {acc, int(type), bound(money(total)), date, int(billable), invoice, user, int(tax), code,
             QStringLiteral("work")}));
    }
    // Inserts a bill with fixed surroundings: number B-1001, dated 10 March 2026, 1.50 of interest
    // and a balance at the bill 40.00 above `total`. The interest is not added to `total`: a test
    // whose stored total should agree with 150.00 of charges passes "151.50", or sets the interest
    // to zero afterwards.
    int storedBill(InvoiceType type, const char* total, bool mailed = false)
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, INumber, date, dueDate, Total, interest, balatinv, "
                           "SalesTax, servTax, allochow, mailed, UserID, Tiein) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 5, 0)"),
            {acc, int(type), QStringLiteral("B-1001"), QDate(2026, 3, 10), QDate(2026, 4, 10), bound(money(total)),
             bound(money("1.5")), bound(money(total) + money("40")), bound(Currency()), bound(Currency()), mailed}));
    }
    /// A new bill as the bills grid starts one: dated, an Invoice, its rates given.
    frmInvoice& openNew(const QDate& date = QDate(2026, 3, 31), const char* salesTax = "0",
                        const char* balance = "0")
    {
        // The id -1 is there to match no row: the recordset is wanted for its columns, so that
        // AddNew() can start an empty record. The record stays in memory until a save; tests that
        // cancel or are refused find the invoice table still empty.
        bill = db().OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {-1});
        bill->AddNew();
        bill->setCols(QStringLiteral("Date"), date);
        bill->setCols(QStringLiteral("AccId"), acc);
        bill->setCols(QStringLiteral("UserID"), 5);
        bill->setCols(QStringLiteral("type"), 0);
        bill->setCols(QStringLiteral("Total"), QVariant::fromValue(Currency()));
        bill->setCols(QStringLiteral("SalesTax"), QVariant::fromValue(money(salesTax)));
        bill->setCols(QStringLiteral("servTax"), QVariant::fromValue(Currency()));
        bill->setCols(QStringLiteral("dueDate"), date.addDays(30));
        // Allocation mode 1 is the one that shows as the automatic option, with the percentages
        // worked out from the charges. Employee 5 takes the first of the three allocation rows.
        bill->setCols(QStringLiteral("allochow"), 1);
        bill->setCols(QStringLiteral("alloc1"), 5);
        return open(true, money(balance));
    }
    // Opens a bill that is already in the table. The account balance is passed as zero because the
    // dialog derives the previous balance of a stored bill from the bill's own figures, not from
    // this argument.
    frmInvoice& openStored(int id)
    {
        bill = db().OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {id});
        return open(false, Currency());
    }
    // Common end of openNew() and openStored(), which must have set `bill` before. Setup and
    // previous invoice are read at this moment, so a test changes those tables before it opens the
    // dialog. A new bill has no id yet and passes 0 for it.
    frmInvoice& open(bool isNew, Currency balance)
    {
        setup = OpenBillSetup(db(), acc, BillSetupOf::InForce);
        last = OpenPrevInvoice(db(), acc, isNew ? 0 : bill->Cols(QStringLiteral("id")).toInt(),
                               bill->Cols(QStringLiteral("Date")).toDate());
        dialog = std::make_unique<frmInvoice>(context());
        // The window is shown before it is loaded because the tests rely on real focus and on
        // isVisible(), which is false for a child of a hidden window. An ASSERT cannot be used
        // here, since it needs a function returning void.
        EXPECT_TRUE(showActive(dialog.get()));
        // Kept in a member instead of being checked here, as the function has to return the dialog
        // in either case. Callers assert `loaded` before they read any widget.
        loaded = dialog->load(
            {.rs = *bill, .isNew = isNew, .setup = setup.cursor.get(), .last = last.get(), .accountBalance = balance});
        return *dialog;
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < dialog->lstCharges->count(); ++i)
            out << dialog->lstCharges->item(i)->text();
        return out;
    }
    // The charge's database id travels in the item's user role. Tests look up a row with
    // listedIds().indexOf(id), which keeps them independent of the list's sorting.
    QList<int> listedIds() const
    {
        QList<int> out;
        for (int i = 0; i < dialog->lstCharges->count(); ++i)
            out << dialog->lstCharges->item(i)->data(Qt::UserRole).toInt();
        return out;
    }
    QList<bool> ticks() const
    {
        QList<bool> out;
        for (int i = 0; i < dialog->lstCharges->count(); ++i)
            out << (dialog->lstCharges->item(i)->checkState() == Qt::Checked);
        return out;
    }
    /// Ticks or clears the charge at `row` with the space bar, as a user does.
    void toggle(int row)
    {
        // The list must be on the current tab before it can take the focus, and the space bar acts
        // on the current row. Calling setCheckState() instead would bypass the way in which a
        // user's tick reaches the dialog.
        dialog->SSTab1->setCurrentIndex(frmInvoice::ChargesTab);
        dialog->lstCharges->setFocus();
        dialog->lstCharges->setCurrentRow(row);
        QTest::keyClick(dialog->lstCharges, Qt::Key_Space);
    }
    /// Chooses the bill type with the keyboard.
    void chooseType(InvoiceType type)
    {
        // Steps downwards only. If the wanted type lies above the current one, or is not in the
        // list (findData() gives -1), no key is sent and the type stays as it was. New bills start
        // as an Invoice, and the types chosen by these tests come after it.
        const int target = dialog->cmbType->findData(int(type));
        dialog->cmbType->setFocus();
        while (dialog->cmbType->currentIndex() < target)
            QTest::keyClick(dialog->cmbType, Qt::Key_Down);
    }
    // Gives the text the dialog should show for an amount, so that expectations follow the
    // office's own format. The parsed result is used without a check: pass only literals that read
    // as an amount.
    static QString amount(const char* text) { return amountText(*Currency::parse(QString::fromLatin1(text))); }
    /// 1,000.00 due on 31 January 2003, 400.00 paid on 15 February, 18 % late
    /// interest: the new bill of 3 March charges interest over two periods.
    frmInvoice& openWithLateInterest()
    {
        const int previous = int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, date, dueDate, Total, interest, Tiein) "
                           "VALUES (?, 0, ?, ?, ?, 0, 0)"),
            {acc, QDate(2003, 1, 1), QDate(2003, 1, 31), bound(money("1000"))}));
        // The payment of 400.00 splits the time into two periods. From 1 January to 15 February
        // 1,000.00 is owed for 45 days; from then to 3 March 600.00 is owed for 16 days.
        db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, datepaid, servpaid, exppaid, intpaid) "
                                    "VALUES (900, ?, ?, ?, 0, 0)"),
                     {previous, QDate(2003, 2, 15), bound(money("400"))});
        OpenBillSetup(db(), acc, BillSetupOf::InForce);
        // The statement has no WHERE and so reaches whatever rows the table holds. It has to run
        // before openNew(), because open() reads the setup anew. With compounding off, the second
        // period charges interest on 600.00 and not on 600.00 plus the interest of the first.
        db().Execute(QStringLiteral("UPDATE billsetup SET latefees = ?, Apr = ?, grace = 10, compound = ?"),
                     {true, bound(money("18")), false});
        // The balance handed over is what is left of the earlier bill: 1,000.00 less the 400.00
        // paid.
        return openNew(QDate(2003, 3, 3), "0", "600");
    }

    // Key of the account that the helpers write charges and bills for. Its number is B-1, as the
    // test that types another account shows.
    int acc = 0;
    // Result of the latest load(), written by open().
    bool loaded = false;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<RecSet> bill;
    std::unique_ptr<RecSet> last;
    BillSetupRow setup;
    // Declared last, so that it is destroyed first even if TearDown() did not reset it; it was
    // loaded from the members above.
    std::unique_ptr<frmInvoice> dialog;
};
TAVRELL_BOTH_ENGINES(BillEditorTest);

// Of five charges three are offered. The one marked "Do Not Bill" and the one booked to user 77
// are left out, and their striking totals of 999.00 and 888.00 would show at once if they reached
// a sum.
TEST_P(BillEditorTest, ANewBillListsThePendingChargesLatestFirstAllTicked)
{
    const int older = pending("100", QDate(2026, 3, 2), ChargeType::Hour, ChargeTaxType::NoTax,
                              BillableStatus::Billable, 0, 5, QStringLiteral("CONSULT"));
    const int later = pending("20", QDate(2026, 3, 20), ChargeType::Expense);
    const int noCharge = pending("30", QDate(2026, 3, 10), ChargeType::Hour, ChargeTaxType::NoTax,
                                 BillableStatus::NoCharge);
    pending("999", QDate(2026, 3, 11), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::DoNotBill);
    pending("888", QDate(2026, 3, 12), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 77);

    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Create New Invoice"));
    EXPECT_EQ(listedIds(), (QList<int>{later, noCharge, older}));
    EXPECT_EQ(ticks(), (QList<bool>{true, true, true}));
    // The last row is the oldest charge, which was given a code so that the full text can be
    // checked: date, amount, code and description, joined by dashes.
    EXPECT_EQ(listed().last(), FormatFieldValue(QVariant(QDate(2026, 3, 2).startOfDay()), FieldType::Date)
                                   + QStringLiteral(" - ") + amount("100") + QStringLiteral(" - CONSULT - work"));
    EXPECT_FALSE(d.chkBilled->isVisible());
    EXPECT_EQ(d.lblLastBill->text(), QStringLiteral("1st Invoice"));
    // The no-charge hours count apart, not in the bill.
    EXPECT_EQ(d.lblServices->text(), amount("100"));
    EXPECT_EQ(d.lblExpenses->text(), amount("20"));
    EXPECT_EQ(d.lblNoChargeServices->text(), amount("30"));
    EXPECT_EQ(d.lblTotal->text(), amount("120"));

    // Clearing and ticking again moves the sums.
    toggle(1);
    toggle(2);
    EXPECT_EQ(ticks(), (QList<bool>{true, false, false}));
    EXPECT_EQ(d.lblNoChargeServices->text(), amount("0"));
    EXPECT_EQ(d.lblTotal->text(), amount("20"));
    toggle(2);
    EXPECT_EQ(d.lblTotal->text(), amount("120"));
    // Only the plain save: showing or printing the bill is offered when the
    // caller can run the bill's reports (not asked for here).
    QStringList saves;
    for (QPushButton* button : d.findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Save")) && button->isVisible())
            saves << button->text();
    EXPECT_EQ(saves, QStringList{QStringLiteral("&Save")});
}

// Pending charges are offered beside the bill's own but start unticked, so that opening and saving
// a stored bill does not pull new work onto it. The bill's type is locked once it is stored.
TEST_P(BillEditorTest, AStoredBillTicksItsOwnChargesBesideThePendingOnes)
{
    const int id = storedBill(InvoiceType::Invoice, "150");
    const int own = pending("150", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax,
                            BillableStatus::Billable, id);
    const int waiting = pending("45", QDate(2026, 3, 15));
    const int waitingNoCharge = pending("5", QDate(2026, 3, 16), ChargeType::Hour, ChargeTaxType::NoTax,
                                        BillableStatus::NoCharge);
    // A "Do Not Bill" charge is never offered, pending or the bill's own.
    pending("70", QDate(2026, 3, 17), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::DoNotBill);
    pending("71", QDate(2026, 3, 4), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::DoNotBill, id);

    frmInvoice& d = openStored(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Existing Invoice"));
    EXPECT_EQ(listedIds(), (QList<int>{waitingNoCharge, waiting, own}));
    EXPECT_EQ(ticks(), (QList<bool>{false, false, true}));
    EXPECT_FALSE(d.cmbType->isEnabled());
    EXPECT_EQ(d.txtINumber->text(), QStringLiteral("B-1001"));
    // The stored interest stays; the previous balance is the balance at the bill less its total.
    EXPECT_EQ(d.lblInterest->text(), amount("1.50"));
    // Worked out from the stored row: the balance at the bill is 190.00 and its total 150.00,
    // which leaves 40.00. The total shown adds the stored interest, 150.00 + 1.50 = 151.50, and
    // the new balance is 40.00 + 151.50 = 191.50.
    EXPECT_EQ(d.lblCurBal->text(), amount("40"));
    EXPECT_EQ(d.lblTotal->text(), amount("151.50"));
    EXPECT_EQ(d.lblNewBal->text(), amount("191.50"));
    // The list explains interest that was calculated. A stored bill takes its interest as a saved
    // figure, so there are no periods to show.
    EXPECT_EQ(d.lstInterest->topLevelItemCount(), 0);
}

// 8.25 % of 123.45 is 10.184625, which becomes 10.18 and gives a total of 133.63. The second rate
// tests the half cent: 10 % is 12.345, which rounds up to 12.35, for a total of 135.80.
TEST_P(BillEditorTest, TaxesAreWorkedOutAndRoundedToTheCent)
{
    pending("123.45", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::SalesTax);
    frmInvoice& d = openNew(QDate(2026, 3, 31), "8.25");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.lblSalesTax->text(), amount("10.18"));
    EXPECT_EQ(d.lblTaxes->text(), amount("10.18"));
    EXPECT_EQ(d.lblTotal->text(), amount("133.63"));
    EXPECT_EQ(d.lblNewSales->text(), amount("123.45"));
    EXPECT_EQ(d.figures().total, money("133.63"));

    // A changed rate recalculates at once.
    type(d.txtSalesTax->field(), QStringLiteral("10"));
    // Tab leaves the field, which is what hands the typed rate over to the calculation.
    QTest::keyClick(d.txtSalesTax->field(), Qt::Key_Tab);
    EXPECT_EQ(d.lblSalesTax->text(), amount("12.35"));
    EXPECT_EQ(d.lblTotal->text(), amount("135.80"));
}

// Each charge fits below the limit by itself, but 500 trillion twice makes 1,000 trillion, past
// the 922 trillion that an amount can hold. The sum has to be refused before it overflows, both
// while the list is first ticked and when a user ticks by hand.
TEST_P(BillEditorTest, ChargesTooLargeTogetherAreRefusedAndTheBillNeverWraps)
{
    const int first = pending("500000000000000", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::SalesTax);
    const int second = pending("500000000000000", QDate(2026, 3, 6), ChargeType::Hour, ChargeTaxType::SalesTax);
    const QString tooLarge =
        QStringLiteral("\"Total\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58.");
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    // The second tick of the new bill is refused: the bill keeps the first only.
    EXPECT_EQ(messages->texts(), QStringList{tooLarge});
    EXPECT_EQ(ticks(), (QList<bool>{false, true})) << "latest first: the charge of the 6th stays off";
    EXPECT_EQ(d.figures().total, money("500000000000000"));

    messages->clear();
    toggle(0);
    EXPECT_EQ(messages->texts(), QStringList{tooLarge}) << "ticking it by hand is refused alike";
    EXPECT_EQ(ticks(), (QList<bool>{false, true}));

    // A tax rate that makes the total too large: the labels show no wrapped amount and saving is refused.
    messages->clear();
    // A rate of 100,000 % multiplies the remaining 500 trillion by 1,000. The figures then give a
    // total of zero in place of an overflowed one, so the refusal at saving cannot depend on that
    // total looking too large.
    type(d.txtSalesTax->field(), QStringLiteral("100000"));
    QTest::keyClick(d.txtSalesTax->field(), Qt::Key_Tab);
    EXPECT_EQ(d.figures().total, Currency());
    QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{tooLarge});
    EXPECT_TRUE(d.isVisible());
    // A refused save must leave neither a bill nor a charge attached to one.
    EXPECT_EQ(count("invoice"), 0);
    EXPECT_EQ(count("charges", "iid <> 0"), 0);
    (void)first;
    (void)second;
}

// Starts as an Invoice with a previous balance of 500.00, giving 500.00 + 200.00 = 700.00, and
// then changes the type. The estimate drops the balance from the figures as well as from the
// display: its new balance equals its own total.
TEST_P(BillEditorTest, AnEstimateHidesTheBalancesAndCarriesNoPreviousBalance)
{
    pending("200", QDate(2026, 3, 5));
    frmInvoice& d = openNew(QDate(2026, 3, 31), "0", "500");
    ASSERT_TRUE(loaded);
    // The reminder box is on the Advanced tab, which must be current for the click to reach it.
    // The test then returns to the Charges tab, since isVisible() is false for widgets on a tab
    // that is not shown.
    d.SSTab1->setCurrentIndex(frmInvoice::AdvancedTab);
    QTest::mouseClick(d.chkRemind, Qt::LeftButton);
    ASSERT_TRUE(d.chkRemind->isChecked());
    EXPECT_TRUE(d.cmbRemind->isEnabled());
    d.SSTab1->setCurrentIndex(frmInvoice::ChargesTab);
    EXPECT_EQ(d.lblNewBal->text(), amount("700"));
    EXPECT_TRUE(d.frameNewBalance->isVisible());

    chooseType(InvoiceType::Estimate);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Create New Estimate"));
    EXPECT_EQ(d.lblNumber->text(), QStringLiteral("Estimate #"));
    // Changing to an Estimate clears the reminder as well as disabling it; otherwise a tick set
    // while the bill was an Invoice would remain behind a box that can no longer be changed.
    EXPECT_FALSE(d.chkRemind->isChecked());
    EXPECT_FALSE(d.chkRemind->isEnabled());
    EXPECT_FALSE(d.txtDuedate->isVisible());
    EXPECT_FALSE(d.lblInterest->isVisible());
    EXPECT_FALSE(d.frameNewBalance->isVisible());
    EXPECT_FALSE(d.frameLastInvoice->isVisible());
    EXPECT_FALSE(d.SSTab1->isTabVisible(frmInvoice::AllocationTab));
    EXPECT_EQ(d.figures().newBalance, d.figures().total);
    EXPECT_EQ(d.figures().currentBalance, Currency());
}

// Shares come from services only. Employee 5 has 300.00 and employee 6 has 100.00 of the 400.00,
// hence 75 % and 25 %; the 50.00 expense of employee 6 does not count. If one employee fills two
// rows, both show the full share and the column adds up to more than 100.
TEST_P(BillEditorTest, TheIncomeIsSharedByTheEmployeesCharges)
{
    pending("300", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 0, 5);
    pending("100", QDate(2026, 3, 6), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, 0, 6);
    pending("50", QDate(2026, 3, 7), ChargeType::Expense, ChargeTaxType::NoTax, BillableStatus::Billable, 0, 6);
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(d.optAuto->isChecked());
    EXPECT_FALSE(d.txtPercentage[0]->Enabled());
    d.txtEmployee[1]->setId(6);
    d.txtEmployee[2]->setId(5);
    EXPECT_EQ(d.txtPercentage[0]->displayText(), QStringLiteral("75.00"));
    EXPECT_EQ(d.txtPercentage[1]->displayText(), QStringLiteral("25.00"));
    EXPECT_EQ(d.txtPercentage[2]->displayText(), QStringLiteral("75.00")) << "one employee in two rows";

    // Without billable products and services every share is 0.
    toggle(1);
    toggle(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.txtPercentage[i]->displayText(), QStringLiteral("0.00")) << i;

    // Specified percentages are the bill's own, and typed.
    d.SSTab1->setCurrentIndex(frmInvoice::AllocationTab);
    QTest::mouseClick(d.optManual, Qt::LeftButton);
    EXPECT_TRUE(d.txtPercentage[0]->Enabled());
}

// Both periods use simple interest at 18 % over a year of 365 days: 1,000.00 for 45 days gives
// 22.1918 and 600.00 for 16 days gives 4.7342. The total is rounded after adding, 26.9260 to
// 26.93, although the two rows, rounded singly, show 22.19 and 4.73 and would add up to 26.92.
TEST_P(BillEditorTest, TheLastInvoiceAndItsLateInterestAreShown)
{
    frmInvoice& d = openWithLateInterest();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.lblLastBill->text(), FormatFieldValue(QVariant(QDate(2003, 1, 1).startOfDay()), FieldType::Date));
    EXPECT_EQ(d.lblInterest->text(), amount("26.93"));
    EXPECT_EQ(d.lblTotal->text(), amount("26.93"));
    EXPECT_EQ(d.lblNewBal->text(), amount("626.93"));
    ASSERT_EQ(d.lstInterest->topLevelItemCount(), 2);
    EXPECT_EQ(d.lstInterest->topLevelItem(0)->text(1), amount("1000"));
    EXPECT_EQ(d.lstInterest->topLevelItem(0)->text(2), QStringLiteral("45"));
    EXPECT_EQ(d.lstInterest->topLevelItem(0)->text(3), amount("22.19"));
    EXPECT_EQ(d.lstInterest->topLevelItem(1)->text(3), amount("4.73"));

    // A Time Sheet charges no interest.
    chooseType(InvoiceType::TimeSheet);
    // Choosing the type again recalculates: the interest goes to zero and the rows that explained
    // it are removed with it.
    EXPECT_EQ(d.figures().interest, Currency());
    EXPECT_EQ(d.lstInterest->topLevelItemCount(), 0);
}

// Checks that the interest list can be read without scrolling or dragging a column: each of the
// four columns is at least as wide as its caption needs, lies inside the visible width, and has
// room for the text of both rows.
TEST_P(BillEditorTest, TheInterestRowsShowTheirFourColumnsWhole)
{
    frmInvoice& d = openWithLateInterest();
    ASSERT_TRUE(loaded);
    QTabBar* tabs = d.SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmInvoice::WorksheetTab).center());
    ASSERT_EQ(d.SSTab1->currentIndex(), int(frmInvoice::WorksheetTab));
    // Showing the tab for the first time lays out its contents through posted events. The widths
    // measured below are not final until those have been handled.
    QApplication::processEvents();
    ASSERT_EQ(d.lstInterest->topLevelItemCount(), 2);
    const QHeaderView* header = d.lstInterest->header();
    const QFontMetrics metrics = d.lstInterest->fontMetrics();
    for (int c = 0; c < 4; ++c) {
        const std::string caption = d.lstInterest->headerItem()->text(c).toStdString();
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption;
        EXPECT_GE(header->sectionViewportPosition(c), 0) << caption;
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), header->viewport()->width()) << caption;
        for (int r = 0; r < 2; ++r)
            EXPECT_LE(metrics.horizontalAdvance(d.lstInterest->topLevelItem(r)->text(c)), header->sectionSize(c))
                << caption << " row " << r;
    }
}

// The charge editor writes its charge at once, independently of the bill. Cancelling the bill
// therefore keeps the new charge, pending with iid 0 next to the first one, while no bill is
// stored.
TEST_P(BillEditorTest, AChargeAddedFromTheBillStaysPendingWhenTheBillIsCancelled)
{
    pending("100", QDate(2026, 3, 25));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    bool saveOffered = true;
    // The handler has to be registered before the click that opens the charge editor: that click
    // does not return until the modal dialog is closed, so the handler is what fills it in and
    // closes it.
    whenModal<frmEditCost>([&](frmEditCost* e) {
        saveOffered = e->cmdSave->isVisible();
        EXPECT_FALSE(e->txtAccount->Enabled());
        // Two units at 40.00 make 80.00, which with the 100.00 already ticked gives the 180.00
        // expected below.
        type(e->txtQuantity->field(), QStringLiteral("2"));
        type(e->txtRate->field(), QStringLiteral("40"));
        type(e->txtDate->field(), FormatFieldValue(QVariant(QDate(2026, 3, 1).startOfDay()), FieldType::Date));
        QTest::mouseClick(e->cmdSaveandClose, Qt::LeftButton);
    });
    QTest::mouseClick(d.cmdChargeAdd, Qt::LeftButton);
    // Inside a bill the editor offers just the button that saves and closes, not the one that
    // saves and stays open.
    EXPECT_FALSE(saveOffered);
    ASSERT_EQ(d.lstCharges->count(), 2);
    // Added at the bottom although it is the older, ticked and selected.
    EXPECT_EQ(ticks(), (QList<bool>{true, true}));
    EXPECT_EQ(d.lstCharges->currentRow(), 1);
    EXPECT_EQ(d.lblTotal->text(), amount("180"));

    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(d.bCanceled);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count("charges", QStringLiteral("iid = 0 AND accid = ?"), {acc}), 2);
    EXPECT_EQ(count("invoice"), 0);
}

// The mailed flag of the stored row appears as the Billed box and locks the fields. The box itself
// stays enabled, since clearing it is the way back to editing. Unlocking must not enable
// everything blindly: fields with a rule of their own, such as the type of a stored bill, stay
// locked.
TEST_P(BillEditorTest, ABilledBillIsReadOnlyUntilTheBoxIsCleared)
{
    const int id = storedBill(InvoiceType::Invoice, "150", true);
    pending("150", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);
    frmInvoice& d = openStored(id);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(d.chkBilled->isChecked());
    const QList<QWidget*> locked{d.optAuto,       d.optManual,        d.txtINumber,      d.txtPertains,
                                 d.lstCharges,    d.cmdChargeAdd,     d.cmdEditCharge,   d.txtDate->field(),
                                 d.txtDuedate->field(), d.txtSalesTax->field(), d.txtServiceTax->field(),
                                 d.chkRemind,     d.cmbRemind,        d.cmbType};
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Close"));
    for (QWidget* w : locked)
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(d.txtEmployee[i]->Enabled()) << i;
        EXPECT_FALSE(d.txtPercentage[i]->Enabled()) << i;
    }
    EXPECT_TRUE(d.chkBilled->isEnabled());
    EXPECT_TRUE(d.txtAccount->Enabled());

    QTest::mouseClick(d.chkBilled, Qt::LeftButton);
    EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Cancel"));
    for (QWidget* w : {static_cast<QWidget*>(d.lstCharges), static_cast<QWidget*>(d.cmdChargeAdd),
                       static_cast<QWidget*>(d.txtDate->field()), static_cast<QWidget*>(d.optManual)})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(d.cmbType->isEnabled()) << "a stored bill keeps its type";
    EXPECT_FALSE(d.cmbRemind->isEnabled()) << "the interval list follows its box";
}

TEST_P(BillEditorTest, TheBillsGridOpensABillInTheEditor)
{
    const int id = storedBill(InvoiceType::Estimate, "80");
    invoiceRow(acc, InvoiceType::Payment, money("10"), QDate(2026, 3, 20));
    Invoice grid(db(), access, nullptr);
    grid.setAccountId(acc);
    grid.resize(600, 300);
    grid.show();
    grid.ReFill(true, true);
    ASSERT_EQ(grid.nNum(), 2);

    QString title;
    // Registered ahead of the double click, whose handling runs the modal editor. Escape closes it
    // again, so that the click can return and the title noted here can be compared.
    whenModal<frmInvoice>([&](frmInvoice* d) {
        title = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // The estimate, listed first (grid row 2), on its date: a press and
    // release, then the double click, as the window system delivers them.
    FlexGrid* g = grid.grid();
    const QPoint date{g->columnViewportPosition(1) + 5, g->rowViewportPosition(1) + g->rowHeight(1) / 2};
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, date);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, date);
    EXPECT_EQ(title, QStringLiteral("Edit Existing Estimate"));
    EXPECT_EQ(grid.rows()[0].id, id);
}

} // namespace

namespace {

// Two cases give the same answer: a bill of an account kept from this user, and an id that no row
// has. The shared wording does not tell the user that a hidden bill exists.
TEST_P(BillEditorTest, ABillThatIsGoneOrHiddenIsNotOpened)
{
    const int hiddenAccount = account(7, QStringLiteral("B-hidden"));
    const int hidden = invoiceRow(hiddenAccount, InvoiceType::Invoice, money("10"));
    for (const int id : {hidden, hidden + 100}) {
        messages->clear();
        EditBill(context(), id, nullptr);
        EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("This bill no longer exists.")}) << id;
    }
}

} // namespace

namespace {

// Adds what the saving tests need. Tests declared with TEST_P belong to the fixture they name, so
// the tests of the base fixture are not run again through this class, and it needs its own line
// for the engines below.
class BillEditorSaveTest : public BillEditorTest {
protected:
    // Sets the number that the next new bill will propose. The settings table may still be empty,
    // in which case the update touches no row and the row is inserted. Call it before openNew(),
    // as the dialog takes the proposal while loading.
    void propose(const QString& number)
    {
        if (db().Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {number}) == 0)
            db().Execute(QStringLiteral("INSERT INTO sysinfo (invnum) VALUES (?)"), {number});
    }
    // Tells which bill a charge is on; 0 means that it is still pending.
    int iidOf(int chargeId)
    {
        return db().scalar(QStringLiteral("SELECT iid FROM charges WHERE id = ?"), {chargeId}).toInt();
    }
    // A successful save hides the dialog but does not destroy it, so `bCanceled` and `saved` can
    // be read afterwards.
    void clickSave() { QTest::mouseClick(dialog->btnOkay, Qt::LeftButton); }
};
TAVRELL_BOTH_ENGINES(BillEditorSaveTest);

// One of two ticked charges is cleared before the save: the other gets the new bill's id, the
// cleared one stays pending, and the total is 100.00.
TEST_P(BillEditorSaveTest, SaveStoresANewBillWithItsChargesAndProposesTheNextNumber)
{
    propose(QStringLiteral("ABC-0099"));
    const int kept = pending("100", QDate(2026, 3, 2));
    const int left = pending("20", QDate(2026, 3, 20));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.txtINumber->text(), QStringLiteral("ABC-0099")) << "the proposal";
    toggle(int(listedIds().indexOf(left)));
    clickSave();

    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    EXPECT_FALSE(d.isVisible());
    ASSERT_NE(d.saved.id, 0);
    EXPECT_EQ(count("invoice", "INumber = ?", {QStringLiteral("ABC-0099")}), 1);
    EXPECT_EQ(BillingTest::column("invoice", "Total", d.saved.id), money("100"));
    EXPECT_EQ(iidOf(kept), d.saved.id);
    EXPECT_EQ(iidOf(left), 0);
    // The counter is taken from the digits at the end of the number and raised by one, without
    // padding: 0099 becomes 100 and not 0100, while the prefix is kept.
    EXPECT_EQ(ProposedBillNumber(db()), QStringLiteral("ABC-100"));
}

// The number on screen is a proposal, not a reservation. Here 1317 is stored through a second
// connection after the dialog has read it, so the save has to look again, take 1318, tell the
// user, and leave 1319 as the next proposal.
TEST_P(BillEditorSaveTest, ANumberTakenMeanwhileByAnotherWorkstationIsToldWhenTheBillIsSaved)
{
    propose(QStringLiteral("1317"));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.txtINumber->text(), QStringLiteral("1317"));
    // Another workstation saves its bill with the number shown here.
    second().Execute(QStringLiteral("INSERT INTO invoice (type, INumber, accid) VALUES (?, ?, ?)"),
                     {int(InvoiceType::Invoice), QStringLiteral("1317"), acc});
    second().Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {QStringLiteral("1318")});
    clickSave();
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("The bill number 1317 was taken by another workstation "
                                                            "meanwhile.  This bill was saved with the number 1318.")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT INumber FROM invoice WHERE id = ?"), {d.saved.id}).toString(),
              QStringLiteral("1318"));
    EXPECT_EQ(ProposedBillNumber(db()), QStringLiteral("1319"));
}

// The first bill of a new office must save without a message, which shows that the number written
// at installation is free and has a successor.
TEST_P(BillEditorSaveTest, ANewOfficeOffersItsFirstNumberAndTheNextAfterIt)
{
    // What the install step writes into a new office, which holds no proposal before.
    ASSERT_TRUE(ProposedBillNumber(db()).isEmpty());
    writeFactoryContent(db());
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.txtINumber->text(), firstBillNumber());
    clickSave();
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(u'|').toStdString();
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(count("invoice", "INumber = ?", {firstBillNumber()}), 1);
    EXPECT_EQ(ProposedBillNumber(db()), QStringLiteral("1002"));
}

TEST_P(BillEditorSaveTest, AFailedCheckKeepsTheDialogOpenAndStoresNothing)
{
    propose(QString());
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    clickSave();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must enter an invoice number.")});
    EXPECT_TRUE(d.isVisible());
    // A refused save leaves `bCanceled` true, so a caller that reads it does not take the bill as
    // stored.
    EXPECT_TRUE(d.bCanceled);
    EXPECT_EQ(count("invoice"), 0);
}

TEST_P(BillEditorSaveTest, ADateThatDoesNotReadIsRefusedAsTyped)
{
    propose(QStringLiteral("ABC-0099"));
    // The box is a pointer to a member and not to a widget, because each round opens a new dialog
    // and has to find the field in that one.
    struct Case { const char* name; controls::vText* frmInvoice::*box; QString typed; QString message; };
    const Case cases[] = {
        {"date", &frmInvoice::txtDate, "31/31/2026", "You must enter a date."},
        {"due date", &frmInvoice::txtDuedate, "abc", "You must enter a due date."},
    };
    for (const Case& c : cases) {
        frmInvoice& d = openNew();
        ASSERT_TRUE(loaded);
        controls::vText* box = d.*c.box;
        type(box->field(), c.typed);
        QTest::keyClick(box->field(), Qt::Key_Tab);
        // Saving twice shows that the first refusal did not replace the unreadable text with some
        // valid date: the second attempt must meet the same text and give the same message.
        for (const char* attempt : {"first save", "saved again"}) {
            messages->clear();
            clickSave();
            EXPECT_EQ(messages->texts(), QStringList{c.message}) << c.name << ", " << attempt;
            EXPECT_EQ(box->displayText(), c.typed) << c.name << ", " << attempt;
        }
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(count("invoice"), 0) << c.name;
    }
}

// The due date may equal the bill date but not precede it: 20 December against 21 December is
// refused, and changing it to the 21st lets the same dialog save.
TEST_P(BillEditorSaveTest, ADueDateBeforeTheBillDateIsRefusedWithTheEditsKept)
{
    propose(QStringLiteral("ABC-0099"));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    type(d.txtDate->field(), QStringLiteral("12/21/2026"));
    QTest::keyClick(d.txtDate->field(), Qt::Key_Tab);
    type(d.txtDuedate->field(), QStringLiteral("12/20/2026"));
    QTest::keyClick(d.txtDuedate->field(), Qt::Key_Tab);
    clickSave();
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("The due date cannot be before the bill date.")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.txtDate->displayText(), QStringLiteral("12/21/2026"));
    EXPECT_EQ(d.txtDuedate->displayText(), QStringLiteral("12/20/2026"));
    EXPECT_EQ(d.txtINumber->text(), QStringLiteral("ABC-0099"));
    EXPECT_EQ(count("invoice"), 0);
    // Due on the day it is dated is a bill paid on receipt.
    messages->clear();
    type(d.txtDuedate->field(), QStringLiteral("12/21/2026"));
    QTest::keyClick(d.txtDuedate->field(), Qt::Key_Tab);
    clickSave();
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(count("invoice", "INumber = ?", {QStringLiteral("ABC-0099")}), 1);
}

// The bill is written for the account it was started for, with that account's
// charges and balance; another account typed into the Account box was shown
// and then not taken: the bill went to the first account without a word.
TEST_P(BillEditorSaveTest, AnotherAccountChosenInTheBoxIsRefusedWithTheEditsKept)
{
    propose(QStringLiteral("ABC-0099"));
    account(5, QStringLiteral("B-2"));
    const int kept = pending("100", QDate(2026, 3, 2));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    type(d.txtAccount->txtField(), QStringLiteral("B-2"));
    QTest::keyClick(d.txtAccount->txtField(), Qt::Key_Tab);
    ASSERT_EQ(d.txtAccount->txtField()->text(), QStringLiteral("B-2"));
    clickSave();
    EXPECT_EQ(messages->texts(), QStringList{anotherAccountChosenText()});
    EXPECT_TRUE(d.isVisible());
    // The refusal puts the focus in the Account box, where the user has to correct the entry.
    EXPECT_TRUE(d.txtAccount->txtField()->hasFocus());
    EXPECT_EQ(d.txtINumber->text(), QStringLiteral("ABC-0099"));
    EXPECT_EQ(count("invoice"), 0);
    EXPECT_EQ(iidOf(kept), 0);
    // Its own account again, the same Save stores it there.
    messages->clear();
    type(d.txtAccount->txtField(), QStringLiteral("B-1"));
    QTest::keyClick(d.txtAccount->txtField(), Qt::Key_Tab);
    clickSave();
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    ASSERT_NE(d.saved.id, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AccId FROM invoice WHERE id = ?"), {d.saved.id}).toInt(), acc);
    EXPECT_EQ(iidOf(kept), d.saved.id);
}

// Bob is chosen in a box filled at logon and deleted in the administration
// program before the save: a billing code, an employee budget and a bill
// prepared by him would name no one. Each save is refused by his name, the
// dialog kept open with what was typed, nothing written.
TEST_P(BillEditorSaveTest, SavesNamingAnEmployeeDeletedSinceTheBoxWasFilledAreRefused)
{
    // The check and the write are one transaction.
    UsersNowProbe users;
    access.rights << rightIndex(Right::ModifyBillingCodes) << rightIndex(Right::ModifyBudgets);
    writeUsers();
    // These two windows are built once and used in one round each, whereas the bill's dialog is
    // created by its own case through openNew().
    frmBillingCodes code(db(), access);
    frmBudget budget(db(), access);
    struct Case {
        const char* name;
        std::function<QWidget*()> open;        // the dialog, shown, the text typed; gives the dialog
        std::function<controls::LUText*()> box; // the employee box
        std::function<QPushButton*()> save;
        std::function<bool()> typedKept;
        const char* table;
    };
    const QList<Case> cases{
        {"a billing code's employee",
         [&]() -> QWidget* {
             code.load(BillingCode{});
             code.show();
             code.txtCode->setText(QStringLiteral("REVIEW"));
             return &code;
         },
         [&] { return code.txtEmployee; }, [&] { return code.cmdOK; },
         [&] { return code.txtCode->text().toString() == QStringLiteral("REVIEW"); }, "billcode"},
        {"a budget's employee",
         [&]() -> QWidget* {
             Budget b;
             b.kind = BudgetKind::Employee;
             b.parentId = 5;
             budget.load(b);
             budget.show();
             budget.txtStartdate->setText(QDate(2026, 1, 1));
             return &budget;
         },
         [&] { return budget.txtLookup; }, [&] { return budget.cmdOK; },
         [&] { return budget.txtStartdate->text().toDate() == QDate(2026, 1, 1); }, "budgets"},
        {"a bill's Prepared By",
         [&]() -> QWidget* {
             propose(QStringLiteral("7"));
             pending("100", QDate(2026, 3, 2));
             frmInvoice& d = openNew();
             d.txtPertains->setText(QStringLiteral("March work"));
             // The lambdas below read the `dialog` member when they are called, not when the list
             // is built. They must therefore run after this one has opened the dialog.
             return &d;
         },
         [&] { return dialog->txtRecordedBY; }, [&] { return dialog->btnOkay; },
         [&] { return dialog->txtPertains->text() == QStringLiteral("March work"); }, "invoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts Bob back, as the previous round deleted him, and does so before the window is
        // opened, so that he can be chosen there.
        writeUsers();
        messages->clear();
        QWidget* window = c.open();
        ASSERT_NO_FATAL_FAILURE(choose(c.box()->cmbField(), QStringLiteral("Bob Broker"))) << c.name;
        // Deletes user 6, Bob, after he was chosen and before the save, so that the box still
        // names someone the table no longer has.
        db().Execute("DELETE FROM users WHERE id = 6");
        QTest::mouseClick(c.save(), Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{"Bob Broker is no longer an employee. Choose another."}) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name << ": the dialog stays open";
        EXPECT_TRUE(c.typedKept()) << c.name << ": the entries are kept";
        EXPECT_EQ(c.box()->cmbField()->findText(QStringLiteral("Bob Broker")), -1) << c.name << ": no longer offered";
        EXPECT_EQ(count(c.table), 0) << c.name << ": nothing written";
        // A depth above zero means that a transaction was open when the employee was looked up. A
        // check made before the transaction would leave a gap in which he could still be deleted
        // ahead of the write.
        EXPECT_GT(users.depthAtLastRead, 0) << c.name << ": checked in the save's transaction";
        // The code and budget windows live until the end of the test, so each is hidden before the
        // next round opens another.
        window->hide();
    }
}

// The charge is given to a bill with the id 4242 after the dialog has listed it. The save must
// notice this and undo everything together: no bill is stored and the proposed number 7 is not
// used up.
TEST_P(BillEditorSaveTest, ARefusedSaveIsToldAndKeepsTheEntries)
{
    propose(QStringLiteral("7"));
    const int taken = pending("100", QDate(2026, 3, 2));
    frmInvoice& d = openNew();
    ASSERT_TRUE(loaded);
    d.txtPertains->setText(QStringLiteral("March work"));
    // Another workstation bills the charge while this bill is open.
    db().Execute(QStringLiteral("UPDATE charges SET iid = 4242 WHERE id = ?"), {taken});
    clickSave();
    ASSERT_FALSE(messages->texts().isEmpty());
    EXPECT_TRUE(messages->texts().last().startsWith(QStringLiteral("Another bill has taken these charges")));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.bCanceled);
    EXPECT_EQ(d.txtPertains->text(), QStringLiteral("March work"));
    EXPECT_EQ(count("invoice"), 0);
    EXPECT_EQ(ProposedBillNumber(db()), QStringLiteral("7"));
}

// A payment's application is checked against what each part of the bill
// owes whenever the payment is saved: a paid bill edited to owe less than
// was paid on it is refused, naming the payments, so that the payment can
// still be saved as it stands.
TEST_P(BillEditorSaveTest, APaidBillCannotBeChangedToOweLessThanWasPaidOnIt)
{
    struct Case {
        const char* name;
        const char* paid;
        bool refused;
    };
    const Case cases[] = {
        {"paid in full", "150", true},
        {"paid as much as it keeps", "100", false},
    };
    for (const Case& c : cases) {
        const int id = storedBill(InvoiceType::Invoice, "150");
        // storedBill() adds 1.50 of interest, which would blur the comparison. Here the bill owes
        // exactly 150.00, all of it for services, to match how the payment is applied.
        db().Execute(QStringLiteral("UPDATE invoice SET services = ?, interest = ? WHERE id = ?"),
                     {bound(money("150")), bound(Currency()), id});
        pending("100", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);
        const int dropped =
            pending("50", QDate(2026, 3, 6), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);
        const int payment = invoiceRow(acc, InvoiceType::Payment, money(c.paid));
        db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {payment, id, bound(money(c.paid)), bound(Currency()), bound(Currency())});

        frmInvoice& d = openStored(id);
        ASSERT_TRUE(loaded) << c.name;
        // Clearing the 50.00 charge brings the bill down to 100.00. With 150.00 paid that is too
        // little and is refused; with 100.00 paid it is just enough, so the limit itself is
        // allowed.
        toggle(int(listedIds().indexOf(dropped)));
        ASSERT_EQ(d.lblTotal->text(), amount("100")) << c.name;
        messages->clear();
        clickSave();
        if (c.refused) {
            EXPECT_EQ(messages->texts(),
                      QStringList{QStringLiteral("Payments of %1 are applied to this bill (products and services %1, "
                                                 "expenses %2, interest %2). A paid bill cannot be changed to owe "
                                                 "less than was paid on it, nor into another type: change the "
                                                 "application of its payments first.")
                                      .arg(amount("150"), amount("0"))})
                << c.name;
            EXPECT_TRUE(d.isVisible()) << c.name;
            EXPECT_EQ(BillingTest::column("invoice", "Total", id), money("150")) << c.name << ": as stored";
            EXPECT_EQ(iidOf(dropped), id) << c.name;
        } else {
            EXPECT_TRUE(messages->texts().isEmpty()) << c.name << ": " << messages->texts().join(u'|').toStdString();
            EXPECT_FALSE(d.isVisible()) << c.name;
            EXPECT_EQ(BillingTest::column("invoice", "Total", id), money("100")) << c.name;
        }
        // The payment saves again as it stands.
        PaymentEntry e;
        e.id = payment;
        e.accountId = acc;
        e.type = int(InvoiceType::Payment);
        e.amount = money(c.paid);
        e.date = QDateTime(QDate(2026, 3, 20), QTime());
        // The application repeats what the disburse row holds: the whole amount on services and
        // zero for the other two parts. SavePayment() would throw if the bill now owed less than
        // this.
        e.application = {{id, money(c.paid), {}, {}}};
        EXPECT_NO_THROW((void)SavePayment(db(), access, e)) << c.name;
        // Clears the tables for the next round, which inserts a bill with the same number and
        // expects to be alone with its own charges and payment.
        db().Execute(QStringLiteral("DELETE FROM disburse"));
        db().Execute(QStringLiteral("DELETE FROM charges"));
        db().Execute(QStringLiteral("DELETE FROM invoice"));
    }
}

// A bill keeps the figures it was saved with: a later change of the invoice
// before it reaches it only when it is saved again, which takes the previous
// balance afresh from that invoice.
TEST_P(BillEditorSaveTest, ASavedBillTakesItsPreviousBalanceAfreshFromTheInvoiceBeforeIt)
{
    // Dated a month before the bill under test, so it is the invoice whose balance that bill
    // carries forward.
    const int before = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO invoice (accid, type, INumber, date, dueDate, Total, balatinv, Tiein) "
                       "VALUES (?, 0, ?, ?, ?, ?, ?, 0)"),
        {acc, QStringLiteral("B-1000"), QDate(2026, 2, 10), QDate(2026, 3, 10), bound(money("100")),
         bound(money("100"))}));
    const int id = storedBill(InvoiceType::Invoice, "151.50");
    db().Execute(QStringLiteral("UPDATE invoice SET prevbal = ? WHERE id = ?"), {bound(money("100")), id});
    pending("150", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);
    // The earlier invoice is edited to a balance of 250.00: the later one keeps its own.
    db().Execute(QStringLiteral("UPDATE invoice SET Total = ?, balatinv = ? WHERE id = ?"),
                 {bound(money("250")), bound(money("250")), before});
    EXPECT_EQ(BillingTest::column("invoice", "prevbal", id), money("100"));

    // Nothing is edited before saving; the save by itself replaces the stored previous balance of
    // 100.00 with the 250.00 that the earlier invoice now shows.
    frmInvoice& d = openStored(id);
    ASSERT_TRUE(loaded);
    clickSave();
    EXPECT_FALSE(d.isVisible()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(BillingTest::column("invoice", "prevbal", id), money("250"));
}

// A charge cleared from a stored bill returns to pending: past the largest
// amount with the pending ones it is refused, as a pending charge saved alone
// is, and the bill stays as stored; one the same save takes off the pending
// charges makes room for it.
TEST_P(BillEditorSaveTest, AClearedChargeThatWouldTakeThePendingSumPastTheLargestAmountIsRefused)
{
    struct Case {
        const char* name;
        bool tickPending;  // the pending charge is taken onto the bill by the same save
        bool refused;
    };
    const Case cases[] = {
        {"beside the pending charge", false, true},
        {"the pending charge taken instead", true, false},
    };
    for (const Case& c : cases) {
        const int id = storedBill(InvoiceType::Invoice, "400,000,000,000,001.50");
        // Together with the 400 trillion on the bill this makes 1,000 trillion, past the largest
        // amount of about 922 trillion. Returning the large charge to pending is therefore refused
        // as long as this one is pending too.
        const int waiting = pending("600,000,000,000,000", QDate(2026, 3, 1), ChargeType::FlatRate);
        const int large = pending("400,000,000,000,000", QDate(2026, 3, 5), ChargeType::FlatRate,
                                  ChargeTaxType::NoTax, BillableStatus::Billable, id);
        pending("1", QDate(2026, 3, 6), ChargeType::FlatRate, ChargeTaxType::NoTax, BillableStatus::Billable, id);

        frmInvoice& d = openStored(id);
        ASSERT_TRUE(loaded) << c.name;
        // The large charge is cleared before the pending one is ticked. The other way round the
        // bill would hold both for a moment, and the second tick would be refused.
        toggle(int(listedIds().indexOf(large)));
        if (c.tickPending)
            toggle(int(listedIds().indexOf(waiting)));
        messages->clear();
        clickSave();
        EXPECT_EQ(messages->texts(), c.refused ? QStringList{tooLargeAnAmountText()} : QStringList{}) << c.name;
        EXPECT_EQ(d.isVisible(), c.refused) << c.name;
        EXPECT_EQ(iidOf(large), c.refused ? id : 0) << c.name;
        EXPECT_EQ(iidOf(waiting), c.tickPending && !c.refused ? id : 0) << c.name;
        // After the exchange the bill holds 600 trillion, the 1.00 charge and the stored interest
        // of 1.50.
        EXPECT_EQ(BillingTest::column("invoice", "Total", id),
                  money(c.refused ? "400,000,000,000,001.50" : "600,000,000,000,002.50"))
            << c.name;
        dialog.reset();
        db().Execute(QStringLiteral("DELETE FROM charges"));
        db().Execute(QStringLiteral("DELETE FROM invoice"));
    }
}

// A charge edited inside a stored bill is written at once: the bill is
// brought to its charges with it, so that Cancel leaves no total apart from
// them, and a later Save takes that as no other user's change.
TEST_P(BillEditorSaveTest, AChargeEditedInsideAStoredBillBringsTheBillToItsCharges)
{
    for (const bool cancel : {true, false}) {
        const char* name = cancel ? "cancelled" : "saved";
        const int id = storedBill(InvoiceType::Invoice, "151.50");  // 150.00 and 1.50 of interest
        db().Execute(QStringLiteral("UPDATE invoice SET services = ? WHERE id = ?"), {bound(money("150")), id});
        // Sets the account's receivable to the bill's balance, 151.50 + 40.00 = 191.50, so that a
        // change to the bill can be followed into both figures.
        db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(money("191.50")), acc});
        const int own =
            pending("150", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);

        frmInvoice& d = openStored(id);
        ASSERT_TRUE(loaded) << name;
        // Replaces 150.00 by one unit at 200.00, which is 50.00 more. The total goes from 151.50
        // to 201.50, and the balance at the bill and the account's balance both go from 191.50 to
        // 241.50.
        whenModal<frmEditCost>([&](frmEditCost* e) {
            choose(e->cmbTimeType, QStringLiteral("Flat Rate"));
            type(e->txtQuantity->field(), QStringLiteral("1"));
            type(e->txtRate->field(), QStringLiteral("200"));
            QTest::mouseClick(e->cmdSaveandClose, Qt::LeftButton);
        });
        d.lstCharges->setCurrentRow(int(listedIds().indexOf(own)));
        QTest::mouseClick(d.cmdEditCharge, Qt::LeftButton);
        EXPECT_EQ(d.lblTotal->text(), amount("201.50")) << name;
        messages->clear();
        if (cancel) {
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            EXPECT_TRUE(d.bCanceled) << name;
        } else {
            clickSave();
            EXPECT_FALSE(d.bCanceled) << name;
        }
        // No message may appear in either round. In the saved one this shows that the dialog does
        // not mistake the update made by its own charge edit for a change by another user.
        EXPECT_TRUE(messages->texts().isEmpty()) << name << ": " << messages->texts().join(u'|').toStdString();
        EXPECT_FALSE(d.isVisible()) << name;
        EXPECT_EQ(BillingTest::column("charges", "total", own), money("200")) << name;
        EXPECT_EQ(BillingTest::column("invoice", "Total", id), money("201.50")) << name;
        EXPECT_EQ(BillingTest::column("invoice", "services", id), money("200")) << name;
        EXPECT_EQ(BillingTest::column("invoice", "balatinv", id), money("241.50")) << name;
        EXPECT_EQ(BillingTest::column("files", "balance", acc), money("241.50")) << name << ": the receivable";
        db().Execute(QStringLiteral("DELETE FROM charges"));
        db().Execute(QStringLiteral("DELETE FROM invoice"));
    }
}

TEST_P(BillEditorSaveTest, AChargeOfAPaidBillCannotTakeItBelowWhatWasPaid)
{
    const int id = storedBill(InvoiceType::Invoice, "150");
    db().Execute(QStringLiteral("UPDATE invoice SET services = ?, interest = ? WHERE id = ?"),
                 {bound(money("150")), bound(Currency()), id});
    const int own =
        pending("150", QDate(2026, 3, 5), ChargeType::Hour, ChargeTaxType::NoTax, BillableStatus::Billable, id);
    const int payment = invoiceRow(acc, InvoiceType::Payment, money("150"));
    db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {payment, id, bound(money("150")), bound(Currency()), bound(Currency())});

    frmInvoice& d = openStored(id);
    ASSERT_TRUE(loaded);
    QStringList told;
    bool editorOpen = false;
    whenModal<frmEditCost>([&](frmEditCost* e) {
        choose(e->cmbTimeType, QStringLiteral("Flat Rate"));
        type(e->txtQuantity->field(), QStringLiteral("1"));
        type(e->txtRate->field(), QStringLiteral("100"));
        QTest::mouseClick(e->cmdSaveandClose, Qt::LeftButton);
        // Message and visibility are noted while the editor is still open, since they can no
        // longer be seen after the Cancel that follows. That Cancel is needed because the refused
        // save leaves the editor open and the outer click would not return.
        told = messages->texts();
        editorOpen = e->isVisible();
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
    d.lstCharges->setCurrentRow(int(listedIds().indexOf(own)));
    messages->clear();
    QTest::mouseClick(d.cmdEditCharge, Qt::LeftButton);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("Payments of %1 are applied to this bill").arg(amount("150"))))
        << told.first().toStdString();
    EXPECT_TRUE(editorOpen) << "the charge editor keeps the entry";
    EXPECT_EQ(BillingTest::column("charges", "total", own), money("150")) << "the charge as stored";
    EXPECT_EQ(BillingTest::column("invoice", "Total", id), money("150"));
    EXPECT_EQ(d.lblTotal->text(), amount("150"));
}

// The bill is changed through the second connection after it was opened, so the save asks whether
// to overwrite. Answering No closes the dialog and keeps the other user's text, and `bCanceled`
// must be true although Save was pressed.
TEST_P(BillEditorSaveTest, ADeclinedOverwriteReturnsAsCancelled)
{
    const int id = storedBill(InvoiceType::Invoice, "80");
    frmInvoice& d = openStored(id);
    ASSERT_TRUE(loaded);
    d.txtPertains->setText(QStringLiteral("mine"));
    second().Execute(QStringLiteral("UPDATE invoice SET Pertains = ? WHERE id = ?"), {QStringLiteral("theirs"), id});
    // The answer is set in advance because the question is asked while clickSave() is still
    // running.
    messages->answer(vbNo);
    clickSave();
    EXPECT_TRUE(d.bCanceled) << "the caller must not go on as after a save";
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Pertains FROM invoice WHERE id = ?"), {id}).toString(),
              QStringLiteral("theirs"));
}

} // namespace
