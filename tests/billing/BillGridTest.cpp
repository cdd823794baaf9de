/*
 * Drives the bills grid and the retainer ledger with simulated mouse and key events against a
 * database, and checks what they show, which dialogs they open and what stays stored. A test seeds
 * its rows, opens a grid through openBills or openLedger, acts on it, then compares cells,
 * signals, scripted message boxes and table contents. The two helpers share one balance spy and
 * one model tester, which follow the grid opened last. Rows are numbered as the grid counts them:
 * 0 the captions, 1 a hidden row, 2 the first listed row. Calls of the underlying Qt view take
 * that number less one, because the captions are its header.
 */
#include "BillingWindowTestSupport.h"
#include "billing/BillingBalances.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRows.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingGrid.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/Ledger.h"
#include "billing/ui/frmInvoice.h"
#include "billing/ui/frmPayment.h"
#include "billing/BillSave.h"
#include "billing/BillSetup.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/RecSet.h"
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include "foundation/FieldFormat.h"
#include "foundation/ui/FlexGrid.h"
#include "foundation/ui/WidgetMessagePresenter.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"

#include <QMenu>
#include <QScrollBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

// Where a user clicks a grid row (rows counted as the grid counts them: 2 is
// the first listed row): on its date.
QPoint rowPoint(const FlexGrid& grid, int row)
{
    // The view's row is the grid's row less one, so row 2 gives the middle of view row 1. The x
    // lies 5 pixels inside column 1, because column 0 holds the id and is hidden. The point holds
    // for the present scroll position and has to be worked out again after scrolling.
    return {grid.columnViewportPosition(1) + 5, grid.rowViewportPosition(row - 1) + grid.rowHeight(row - 1) / 2};
}

// The row has to be in view already: nothing here scrolls to it, and the point of a row out of
// view lies outside the viewport.
void clickGridRow(FlexGrid& grid, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(grid.viewport(), button, {}, rowPoint(grid, row));
}

// A press and release, then the double click, as the window system delivers them.
void doubleClickGridRow(FlexGrid& grid, int row)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowPoint(grid, row));
    // The point is worked out a second time because the first click makes the row current, which
    // can scroll the grid.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, rowPoint(grid, row));
}

// The date the balance line is expected to show. It goes through the program's own field
// formatting, so the expectation is not tied to one written date pattern.
QString today()
{
    return FormatFieldValue(QVariant(QDate::currentDate()), FieldType::Date);
}

// Holds one bills grid and one ledger at most. Opening one kind leaves the other open, so a test
// can use both in turn, but the model tester and lastBalance() then belong to the later one.
class BillGridTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        // GoogleTest carries on in the caller after the base's SetUp has skipped or failed, so
        // without this check the rest would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both rights are granted from the start, one for bills and one for the retainer. A test
        // about a missing right takes away that one before it opens its grid.
        access.rights << rightIndex(Right::ModifyInvoicesAndTransactions) << rightIndex(Right::ModifyRetainerTransactions);
    }
    void TearDown() override
    {
        // The tester goes before the model it watches, and both widgets go before the base's
        // TearDown, since they were built on its database connection.
        modelTester.reset();
        bills.reset();
        ledger.reset();
        BillingWindowTest::TearDown();
    }
    // Builds a new bills grid, shows it and fills it. The grid of an earlier call is destroyed, so
    // a reference kept from that call must not be used afterwards. With disbursement set, the grid
    // lists what is owed per bill; payment then names the payment whose own bills are listed even
    // when they are paid up.
    Invoice& openBills(int acc, bool disbursement = false, int payment = 0)
    {
        bills = std::make_unique<Invoice>(db(), access, nullptr);
        // In this mode a model that breaks Qt's rules is reported as a logged warning. The QtTest
        // mode reports through QTest's own logging, and these are GoogleTest cases.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            bills->grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // The fixed size keeps scroll positions repeatable. ARefillScrollsTheLatestRowsIntoView
        // counts on this height for the top rows it expects.
        bills->resize(700, 220);
        bills->setIsDisbursement(disbursement);
        bills->setAccountId(acc);
        bills->setPaymentId(payment);
        bills->show();
        // The spy has to exist before the fill below, because that fill sends the first balance;
        // AnAccountWithoutRowsShowsTheBalanceLineAndBlankRows expects exactly one signal after
        // opening.
        balances = std::make_unique<QSignalSpy>(bills.get(), &Invoice::Balance);
        bills->ReFill(true, true);
        return *bills;
    }
    // The retainer's counterpart of openBills, with the same order of steps: the account first,
    // then the spy, then the fill. It takes over the shared spy and model tester, so lastBalance()
    // speaks of the ledger from here on.
    Ledger& openLedger(int acc)
    {
        ledger = std::make_unique<Ledger>(db(), access, nullptr);
        modelTester = std::make_unique<QAbstractItemModelTester>(
            ledger->grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        ledger->resize(700, 220);
        ledger->setAccountId(acc);
        ledger->show();
        balances = std::make_unique<QSignalSpy>(ledger.get(), &Ledger::Balance);
        ledger->ReFill(true, true);
        return *ledger;
    }
    // Stores an invoice whose total is split into services, expenses and interest, the three parts
    // that disbursement mode lists apart, and returns its id. The total is added up here so that
    // it agrees with its parts: 100, 20 and 5 store 125. The number comes from the day of the
    // month, so January 10 gives "1010" and two bills of the same day share one.
    int bill(int acc, const char* services, const char* expenses, const char* interest, const QDate& date)
    {
        const Currency s = money(services), e = money(expenses), i = money(interest);
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO invoice (accid, type, INumber, Total, services, expenses, interest, date, "
                           "Tiein) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {acc, int(InvoiceType::Invoice), QStringLiteral("10%1").arg(date.day()), bound(s + e + i), bound(s),
             bound(e), bound(i), date}));
    }
    // Inserts the funds row by itself and returns its id. A test that compares the balance stored
    // in files calls RecomputeBalances after it, and one that needs a retainer payment tied to a
    // billing row uses AddRetainerPayment instead.
    int entry(int acc, FundsType type, const char* amount, const QDate& date)
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO funds (accid, type, amount, theDate, tiein, theText) VALUES (?, ?, ?, ?, 0, ?)"),
            {acc, int(type), bound(money(amount)), date, QStringLiteral("memo")}));
    }
    /// Gives the grid a report runner that notes each run it is asked for
    /// in `runs`: "group name id select printOnly".
    void recordReports(Invoice& g)
    {
        // The flags are written as 0 or 1, so a run of group 10 for bill 7 with neither flag set
        // reads "10 Bill # 7 7 0 0". The places are filled one after another, so a name holding a
        // percent sign and a number would be filled in by a later argument; the bill names used
        // here hold none.
        g.setReportRunner([this](int group, const QString& name, int id, bool select, bool printOnly) {
            runs << QStringLiteral("%1 %2 %3 %4 %5").arg(group).arg(name).arg(id).arg(select).arg(printOnly);
        });
    }
    static QString cell(const FlexGrid& g, int row, int col) { return g.TextMatrix(row, col); }
    // Formats the expected figure with the program's own amountText, so a test states the value
    // and not its punctuation. The text has to parse, because the result is dereferenced
    // unchecked.
    static QString amount(const char* a) { return amountText(*Currency::parse(QString::fromLatin1(a))); }
    // Reads the latest Balance signal of the grid opened last. At least one signal must have
    // arrived, which the fill in the open helpers sees to.
    Currency lastBalance() const { return balances->last().at(0).value<Currency>(); }

    std::unique_ptr<Invoice> bills;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QSignalSpy> balances;
    QStringList runs;
};
TAVRELL_BOTH_ENGINES(BillGridTest);

// ---- the bills grid ----

TEST_P(BillGridTest, AnAccountWithoutRowsShowsTheBalanceLineAndBlankRows)
{
    Invoice& g = openBills(account());
    const FlexGrid& grid = *g.grid();
    EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("Date"));
    EXPECT_EQ(cell(grid, 0, 6), QStringLiteral("Amount"));
    // Row 1 exists but has no height, which is why the listing starts at row 2.
    EXPECT_EQ(grid.RowHeight(1), 0);
    // Column 0 tells the kinds of row apart: -1 marks the balance line, 0 a blank row, and a
    // listed row carries its stored id there.
    EXPECT_EQ(cell(grid, 2, 0), QStringLiteral("-1"));
    EXPECT_EQ(cell(grid, 2, 2), today());
    EXPECT_EQ(cell(grid, 2, 4), QStringLiteral("Current Balance"));
    EXPECT_EQ(cell(grid, 2, 6), amount("0"));
    EXPECT_GT(grid.Rows(), 4);
    EXPECT_EQ(cell(grid, 3, 0), QStringLiteral("0"));
    // The index counts listed rows from 0, so -1 says that no listed row is current.
    EXPECT_EQ(g.currentIndex(), -1);
    ASSERT_EQ(balances->size(), 1);
    EXPECT_EQ(lastBalance(), Currency());
}

TEST_P(BillGridTest, EstimatesAndSalesAreGreyAndLeaveTheBalanceAlone)
{
    const int acc = account();
    invoiceRow(acc, InvoiceType::Estimate, money("100"), QDate(2026, 3, 1));
    invoiceRow(acc, InvoiceType::Sale, money("100"), QDate(2026, 3, 2));
    invoiceRow(acc, InvoiceType::Refund, money("100"), QDate(2026, 3, 3));
    Invoice& g = openBills(acc);
    const FlexGrid& grid = *g.grid();
    struct Case { const char* name; int row; const char* shown; bool grey; };
    // The three rows are given the same amount of 100, and the sign shown follows the type. Grey
    // marks the rows that are listed without being counted, so the refund alone sets the balance
    // of -100.
    const Case cases[] = {{"estimate", 2, "-100", true}, {"sale", 3, "100", true}, {"refund", 4, "-100", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(cell(grid, c.row, 6), amount(c.shown)) << c.name;
        // item() takes the view's row, hence the 1 taken off; TextMatrix, behind cell(), takes the
        // grid's own row.
        EXPECT_EQ(grid.item(c.row - 1, 6)->foreground().color() == QColor(192, 192, 192), c.grey) << c.name;
    }
    EXPECT_EQ(cell(grid, 5, 4), QStringLiteral("Current Balance"));
    EXPECT_EQ(cell(grid, 5, 6), amount("-100"));
    EXPECT_EQ(lastBalance(), money("-100"));
}

TEST_P(BillGridTest, AMailedInvoiceShowsTheMailPicture)
{
    const int acc = account();
    const int mailed = invoiceRow(acc, InvoiceType::Invoice, money("10"));
    invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 3, 2));
    db().Execute(QStringLiteral("UPDATE invoice SET mailed = ? WHERE id = ?"), {true, mailed});
    Invoice& g = openBills(acc);
    // View row 1 is grid row 2, the mailed bill. The second bill is there to show that the picture
    // is not simply put on every row.
    EXPECT_FALSE(g.grid()->item(1, 5)->icon().isNull());
    EXPECT_TRUE(g.grid()->item(2, 5)->icon().isNull());
}

TEST_P(BillGridTest, ARefillScrollsTheLatestRowsIntoView)
{
    struct Case { const char* name; int rows; int topRow; };
    // With eight bills the listing takes rows 2 to 9 and the balance line row 10; with three it
    // takes rows 2 to 4 and row 5. Row 5 and row 3 are the expected top rows at the height
    // openBills sets, so another height could call for other numbers.
    const Case cases[] = {{"eight rows", 8, 5}, {"three rows", 3, 3}};
    for (const Case& c : cases) {
        const int acc = account(5, QString::fromLatin1(c.name));
        for (int i = 0; i < c.rows; ++i)
            invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
        Invoice& g = openBills(acc);
        EXPECT_EQ(g.grid()->TopRow(), c.topRow) << c.name;
        EXPECT_EQ(g.currentIndex(), -1) << c.name;
    }
}

TEST_P(BillGridTest, ARefillWithAListedRowCurrentMakesTheFirstRowCurrent)
{
    const int acc = account();
    for (int i = 0; i < 3; ++i)
        invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
    Invoice& g = openBills(acc);
    QSignalSpy valid(&g, &Invoice::Valid);
    // Grid row 4 is the third listed bill, so its index is 4 - 2 = 2.
    clickGridRow(*g.grid(), 4);
    ASSERT_EQ(g.currentIndex(), 2);
    ASSERT_FALSE(valid.isEmpty());
    // The second argument of Valid tells whether the current row may be changed, and the fourth is
    // its index. WithoutTheRightNoRowMayBeChanged expects the second to be false.
    EXPECT_EQ(valid.last().at(1).toBool(), true);
    EXPECT_EQ(valid.last().at(2).toString(), QStringLiteral("0"));
    EXPECT_EQ(valid.last().at(3).toInt(), 2);
    // openBills fills with no listed row current and leaves the index at -1. With one current, a
    // refill goes to the first row, so the index becomes 0 and does not stay at 2; the signal has
    // to report the same.
    g.ReFill(false, false);
    EXPECT_EQ(g.currentIndex(), 0);
    EXPECT_EQ(valid.last().at(3).toInt(), 0);
}

// Printing a bill: the report group by its type, the default reports or
// the report selection, and the bill the selection is offered.
TEST_P(BillGridTest, PrintingABillRunsTheReportsOfItsTypeForIt)
{
    const int acc = account();
    const int invoice = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1));
    const int estimate = invoiceRow(acc, InvoiceType::Estimate, money("10"), QDate(2026, 1, 2));
    invoiceRow(acc, InvoiceType::Payment, money("10"), QDate(2026, 1, 3));
    const int sale = invoiceRow(acc, InvoiceType::Sale, money("10"), QDate(2026, 1, 4));
    Invoice& g = openBills(acc);
    recordReports(g);
    const QString bill = QStringLiteral("Bill # %1");
    struct Case {
        const char* name;
        int row;          ///< the row clicked first; 0 clicks none
        int invid, type;  ///< handed to tbPrint
        bool select;      ///< tbSelectPrint instead of tbPrint
        bool printIt;
        QString expected; ///< the run asked for; empty for none
    };
    // By date the invoice is in row 2, the estimate in 3, the payment in 4 and the sale in 5; row
    // 6 is the balance line and row 8 is blank. The type picks the group: 10 for the invoice, 11
    // for the estimate, 13 for the sale, and 12 for the type 4 handed over with bill 9999. A
    // payment has no group, so nothing runs.
    const Case cases[] = {
        {"an invoice's defaults", 2, 0, 0, false, false, QStringLiteral("10 %1 %2 0 0").arg(bill.arg(invoice)).arg(invoice)},
        {"an estimate's selection", 3, 0, 0, true, false, QStringLiteral("11 %1 %2 1 0").arg(bill.arg(estimate)).arg(estimate)},
        {"a sale's receipt, printed", 5, 0, 0, false, true, QStringLiteral("13 %1 %2 0 1").arg(bill.arg(sale)).arg(sale)},
        {"a payment has no reports", 4, 0, 0, false, false, QString()},
        {"the balance line", 6, 0, 0, false, false, QString()},
        {"a blank row", 8, 0, 0, true, false, QString()},
        // A bill just saved is printed by its id, whatever the current row.
        {"a bill handed over", 2, 9999, 4, false, true, QStringLiteral("12 %1 9999 0 1").arg(bill.arg(9999))},
    };
    for (const Case& c : cases) {
        // Runs pile up in the list, so it is emptied before each case; otherwise a case that
        // expects no run would see those of the case before.
        runs.clear();
        clickGridRow(*g.grid(), c.row);
        if (c.select)
            g.tbSelectPrint();
        else
            g.tbPrint(c.invid, c.type, c.printIt);
        EXPECT_EQ(runs, c.expected.isEmpty() ? QStringList() : QStringList{c.expected}) << c.name;
    }
    // The pop-up menu's Print, on a bill with reports and on a payment.
    QAction* print = nullptr;
    // The entry is looked up by its caption, not its place, so entries added around it do not
    // matter. One pointer serves for the rest of the test, since clicking a row changes the
    // entry's state and not the entry.
    for (QAction* a : g.findChild<QMenu*>()->actions())
        if (a->text() == QStringLiteral("&Print..."))
            print = a;
    ASSERT_NE(print, nullptr);
    clickGridRow(*g.grid(), 2);
    EXPECT_TRUE(print->isVisible());
    EXPECT_TRUE(print->isEnabled());
    clickGridRow(*g.grid(), 4);
    EXPECT_FALSE(print->isEnabled());
    runs.clear();
    clickGridRow(*g.grid(), 2);
    print->trigger();
    EXPECT_EQ(runs, QStringList{QStringLiteral("10 %1 %2 0 0").arg(bill.arg(invoice)).arg(invoice)});

    // The invoice in row 2 is still current, yet the report selection is then offered bill 9999:
    // the bill handed to tbPrint goes before the current row.
    g.tbPrint(9999, 4, true);
    QStringList names;
    QList<int> ids;
    EXPECT_EQ(g.GetReportIDs(names, ids), 1);
    EXPECT_EQ(names, QStringList{bill.arg(9999)});
    EXPECT_EQ(ids, QList<int>{9999});
}

TEST_P(BillGridTest, WithoutTheRightNoRowMayBeChanged)
{
    // The fixture's SetUp granted this right. The click further down is on an ordinary invoice
    // that could be changed otherwise, so the false flags come from the missing right.
    access.rights.remove(rightIndex(Right::ModifyInvoicesAndTransactions));
    const int acc = account();
    invoiceRow(acc, InvoiceType::Invoice, money("10"));
    Invoice& g = openBills(acc);
    QSignalSpy valid(&g, &Invoice::Valid);
    clickGridRow(*g.grid(), 2);
    ASSERT_FALSE(valid.isEmpty());
    EXPECT_FALSE(valid.last().at(0).toBool());
    EXPECT_FALSE(valid.last().at(1).toBool());
}

TEST_P(BillGridTest, AFailingQueryIsShownAndTheRowsStay)
{
    const int acc = account();
    invoiceRow(acc, InvoiceType::Invoice, money("10"));
    Invoice& g = openBills(acc);
    // Renaming the table makes the refill's own query fail. It is renamed back at the end, and the
    // checks in between are EXPECTs because a failing ASSERT would return with the table still
    // renamed.
    db().Execute(QStringLiteral("ALTER TABLE invoice RENAME TO invoice_away"));
    g.ReFill(false, true);
    EXPECT_EQ(messages->texts().size(), 1);
    // The count and the cell come from the fill before the failure: the grid keeps its old rows
    // and is not left empty or half filled.
    EXPECT_EQ(g.nNum(), 1);
    EXPECT_EQ(cell(*g.grid(), 2, 6), amount("10"));
    db().Execute(QStringLiteral("ALTER TABLE invoice_away RENAME TO invoice"));
}

TEST_P(BillGridTest, DisbursementModeListsWhatIsOwedPerBill)
{
    const int acc = account();
    const int open = bill(acc, "100", "20", "5", QDate(2026, 1, 10));
    const int paidUp = bill(acc, "50", "0", "0", QDate(2026, 1, 5));
    const int payment = invoiceRow(acc, InvoiceType::Payment, money("50"));
    // Pays the second bill's services in full, 50 of 50, so nothing is owed on it and plain
    // disbursement mode leaves it out.
    db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                "VALUES (?, ?, ?, 0, 0)"),
                 {payment, paidUp, bound(money("50"))});

    Invoice& g = openBills(acc, true);
    ASSERT_EQ(g.nNum(), 1) << "the paid-up bill is left out";
    EXPECT_EQ(g.GetID(0), open);
    EXPECT_EQ(cell(*g.grid(), 0, 5), QStringLiteral("Services Balance"));
    // Columns 5, 6 and 7 hold what is still owed of services, expenses and interest. They match
    // parts 0, 1 and 2 of GetAmountDue.
    EXPECT_EQ(cell(*g.grid(), 2, 5), amount("100"));
    EXPECT_EQ(cell(*g.grid(), 2, 6), amount("20"));
    EXPECT_EQ(cell(*g.grid(), 2, 7), amount("5"));
    EXPECT_EQ(g.currentIndex(), 0) << "the first bill is current";
    EXPECT_TRUE(g.grid()->isColumnHidden(3));

    // Opened for the payment that settled it, the paid-up bill is listed too, with 0 owed. It is
    // dated January 5, before the open bill of January 10, so it comes first. The grid behind g is
    // gone after this call.
    Invoice& own = openBills(acc, true, payment);
    ASSERT_EQ(own.nNum(), 2) << "listed for its own payment";
    EXPECT_EQ(own.FindIndexByID(paidUp), 0);
    EXPECT_EQ(own.GetAmountDue(0, 0), Currency());
    EXPECT_EQ(own.FindIndexByID(payment), -1) << "not listed";
    // The parts are 0 to 2 and the rows 0 to 1 here; a part or row outside them answers zero.
    EXPECT_EQ(own.GetAmountDue(1, 3), Currency()) << "no such part";
    EXPECT_EQ(own.GetAmountDue(7, 0), Currency()) << "no such row";
}

TEST_P(BillGridTest, AmountsDueRoundHalvesToTheEvenCent)
{
    const int acc = account();
    // Two of the three halves tell this rule from rounding up: 0.125 goes to 0.12 and 10.005 to
    // 10.00, where rounding up would give 0.13 and 10.01. The third, 0.375, becomes 0.38 either
    // way, because 8 is the even digit.
    bill(acc, "0.125", "0.375", "10.005", QDate(2026, 1, 10));
    Invoice& g = openBills(acc, true);
    ASSERT_EQ(g.nNum(), 1);
    EXPECT_EQ(g.GetAmountDue(0, 0), money("0.12"));
    EXPECT_EQ(g.GetAmountDue(0, 1), money("0.38"));
    EXPECT_EQ(g.GetAmountDue(0, 2), money("10"));
}

TEST_P(BillGridTest, ShowingAmountsDueLeavesThemAndUpdatingLeavesTheDisplay)
{
    const int acc = account();
    bill(acc, "100", "20", "5", QDate(2026, 1, 10));
    Invoice& g = openBills(acc, true);
    // The cells show what is owed less the amounts handed over: 100 - 100, 20 - 20 and 5 - 5 are
    // shown as 0. The amounts the grid keeps stay as they were, so GetAmountDue still answers 100.
    g.ShowAmountsDue(0, money("100"), money("20"), money("5"));
    for (int c : {5, 6, 7})
        EXPECT_EQ(cell(*g.grid(), 2, c), amount("0")) << "column " << c;
    EXPECT_EQ(g.GetAmountDue(0, 0), money("100"));
    // The other way round: the changes are added to the kept amounts, 100 - 40 = 60 and 5 + 1 = 6,
    // while the cells go on showing the 0 from before. Whoever wants both has to call both.
    g.UpdateAmountsDue(0, money("-40"), money("0"), money("1"));
    EXPECT_EQ(g.GetAmountDue(0, 0), money("60"));
    EXPECT_EQ(g.GetAmountDue(0, 2), money("6"));
    EXPECT_EQ(cell(*g.grid(), 2, 5), amount("0")) << "the display is not touched";
}

// ---- the retainer ledger ----

TEST_P(BillGridTest, AnEmptyLedgerShowsAZeroBalanceLine)
{
    Ledger& l = openLedger(account());
    const FlexGrid& grid = *l.grid();
    EXPECT_EQ(cell(grid, 0, 4), QStringLiteral("Debit"));
    EXPECT_EQ(cell(grid, 2, 0), QStringLiteral("-1"));
    // The ledger's columns are not those of the bills grid: the date is in column 1 and the
    // caption of the balance line in column 3, against 2 and 4 there. The balance stands in column
    // 6 in both.
    EXPECT_EQ(cell(grid, 2, 1), today());
    EXPECT_EQ(cell(grid, 2, 3), QStringLiteral("Current Balance"));
    EXPECT_EQ(cell(grid, 2, 6), amount("0"));
    ASSERT_EQ(balances->size(), 1);
    EXPECT_EQ(lastBalance(), Currency());
}

TEST_P(BillGridTest, TheLedgerRunsItsBalance)
{
    const int acc = account();
    entry(acc, FundsType::Deposit, "100", QDate(2026, 3, 1));
    entry(acc, FundsType::Deposit, "50", QDate(2026, 3, 2));
    entry(acc, FundsType::Withdrawal, "30", QDate(2026, 3, 3));
    Ledger& l = openLedger(acc);
    const FlexGrid& grid = *l.grid();
    // The balance runs down the rows: 100, then 100 + 50 = 150, then 150 - 30 = 120. The
    // withdrawal is stored as a plain 30, and its type decides that it is taken off.
    EXPECT_EQ((QStringList{cell(grid, 2, 6), cell(grid, 3, 6), cell(grid, 4, 6)}),
              (QStringList{amount("100"), amount("150"), amount("120")}));
    EXPECT_EQ(cell(grid, 4, 4), amount("30")) << "a withdrawal is a debit";
    // A row fills one of the two amount columns: a withdrawal goes in column 4 and leaves 5 empty,
    // a deposit goes in column 5.
    EXPECT_EQ(cell(grid, 4, 5), QString());
    EXPECT_EQ(cell(grid, 2, 5), amount("100"));
    // The balance line repeats the figure of the last entry, and the Balance signal carries the
    // same amount.
    EXPECT_EQ(cell(grid, 5, 6), amount("120"));
    EXPECT_EQ(lastBalance(), money("120"));
}

// The running retainer is added up exactly: a deposit dated before a
// withdrawal entered after it takes the running figure past the largest
// amount on the way; that row shows no amount, the others and the balance
// theirs. Entries adding up to more than the office can hold are told by the
// account and leave the grid as it was.
TEST_P(BillGridTest, TheLedgerRunsItsBalanceExactly)
{
    // Entered as deposit, withdrawal, deposit, but listed by date as deposit, deposit, withdrawal.
    // The running figure goes from 600 trillion to 1,200 trillion, past the limit of about 922
    // trillion, and back to 600 trillion. Adding in order of entry would not pass the limit at
    // all.
    const int acc = account(5, "L-1");
    entry(acc, FundsType::Deposit, "600,000,000,000,000", QDate(2026, 3, 1));
    entry(acc, FundsType::Withdrawal, "600,000,000,000,000", QDate(2026, 3, 3));
    const int late = entry(acc, FundsType::Deposit, "600,000,000,000,000", QDate(2026, 3, 2));
    Ledger& l = openLedger(acc);
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    const FlexGrid& grid = *l.grid();
    EXPECT_EQ((QStringList{cell(grid, 2, 6), cell(grid, 3, 6), cell(grid, 4, 6), cell(grid, 5, 6)}),
              (QStringList{amount("600000000000000"), QString(), amount("600000000000000"),
                           amount("600000000000000")}));
    EXPECT_EQ(cell(grid, 3, 5), amount("600000000000000")) << "the late deposit listed in its date's place";
    EXPECT_EQ(lastBalance(), money("600,000,000,000,000"));

    // Another workstation's entries past what the office can hold (stored by hand).
    db().Execute(QStringLiteral("UPDATE funds SET type = ? WHERE accid = ?"), {int(FundsType::Deposit), acc});
    // With the withdrawal turned into a deposit, the three entries come to 1,800 trillion. Now the
    // final sum is past the limit, not just a step on the way, so the refill has to tell the user.
    messages->clear();
    l.ReFill(false, true);
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("The retainer entries of account L-1 add up to more than the office can "
                                         "hold: the largest amount is 922,337,203,685,477.58.")});
    // Row 5 is still the balance line with its former figure, and row 3 still holds the late
    // deposit: the refill gave up before it changed the grid.
    EXPECT_EQ(cell(*l.grid(), 5, 6), amount("600000000000000")) << "the grid as it was";
    EXPECT_EQ(cell(*l.grid(), 3, 0), QString::number(late));
}

TEST_P(BillGridTest, TypesAndAmountsAreShownWhole)
{
    // A retainer of a few thousand, or "Payment to Receivables", already
    // outgrew the columns' first widths.
    const int acc = account();
    entry(acc, FundsType::Deposit, "2500", QDate(2026, 3, 1));
    entry(acc, FundsType::PaymentToReceivable, "1234567.89", QDate(2026, 3, 2));
    entry(acc, FundsType::Withdrawal, "987654.32", QDate(2026, 3, 3));
    invoiceRow(acc, InvoiceType::PaymentFromRetainer, money("-300"), QDate(2026, 3, 2));
    invoiceRow(acc, InvoiceType::AdjustmentCredit, money("-12.5"), QDate(2026, 3, 3));
    // A cell's text needs its own width plus a margin at either side, which Qt's item delegates
    // take as the style's focus frame margin plus one. The rows checked start at 2, past the
    // captions and the hidden row, and include the balance line and the blank rows.
    const auto shownWhole = [](const FlexGrid& grid, const QList<int>& columns) {
        const QFontMetrics metrics(grid.font());
        const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        for (int row = 2; row < grid.Rows(); ++row)
            for (int column : columns) {
                const QString shown = cell(grid, row, column);
                EXPECT_GE(grid.columnWidth(column), metrics.horizontalAdvance(shown) + margins)
                    << shown.toStdString() << " in column " << column;
            }
    };
    // The grid belongs to the widget kept in the fixture, so the reference is still good after
    // openLedger has returned.
    shownWhole(*openLedger(acc).grid(), {2, 4, 5});
    EXPECT_EQ(cell(*ledger->grid(), 3, 2), FundsTypeName(int(FundsType::PaymentToReceivable)));
    EXPECT_EQ(cell(*ledger->grid(), 3, 4), amount("1234567.89"));
    shownWhole(*openBills(acc).grid(), {3});
    EXPECT_EQ(cell(*bills->grid(), 2, 3), InvoiceTypeName(int(InvoiceType::PaymentFromRetainer)));
}

TEST_P(BillGridTest, LedgerRowsOfOneDateFollowTheirIds)
{
    const int acc = account();
    // Both entries bear the same date, so the date cannot order them. Their ids, read from column
    // 0, have to.
    const int a = entry(acc, FundsType::Deposit, "1", QDate(2026, 3, 1));
    const int b = entry(acc, FundsType::Deposit, "2", QDate(2026, 3, 1));
    Ledger& l = openLedger(acc);
    EXPECT_EQ(cell(*l.grid(), 2, 0), QString::number(a));
    EXPECT_EQ(cell(*l.grid(), 3, 0), QString::number(b));
}

TEST_P(BillGridTest, ReceiptsAreOfferedForDepositsOnly)
{
    const int acc = account();
    entry(acc, FundsType::Withdrawal, "30", QDate(2026, 3, 1));
    entry(acc, FundsType::Deposit, "100", QDate(2026, 3, 2));
    Ledger& l = openLedger(acc);
    QList<int> printed;
    // Takes the place of the receipt dialog and notes the id it is asked to print, so the loop
    // below can call tbPrint on whichever row is current.
    l.setReceiptPrinter([&](int id, bool) { printed << id; });
    QSignalSpy valid(&l, &Ledger::Valid);
    struct Case { const char* name; int row; bool enable; bool receipt; };
    // The two entries are in rows 2 and 3, so the summary line is row 4 and the first filler row
    // is 5. The withdrawal may be edited but has no receipt; the last two rows offer neither.
    const Case cases[] = {{"withdrawal", 2, true, false},
                          {"deposit", 3, true, true},
                          {"summary line", 4, false, false},
                          {"filler row", 5, false, false}};
    for (const Case& c : cases) {
        clickGridRow(*l.grid(), c.row);
        ASSERT_FALSE(valid.isEmpty()) << c.name;
        EXPECT_TRUE(valid.last().at(0).toBool()) << c.name;
        EXPECT_EQ(valid.last().at(1).toBool(), c.enable) << c.name;
        EXPECT_EQ(valid.last().at(2).toBool(), c.receipt) << c.name;
        l.tbPrint();
    }
    // tbPrint ran four times, once per row, and just the deposit, the second listed entry, reached
    // the printer.
    EXPECT_EQ(printed, QList<int>{l.rows()[1].id}) << "the summary line prints nothing";
}

TEST_P(BillGridTest, ADoubleClickOnAFillerRowStartsANewEntry)
{
    const int acc = account();
    entry(acc, FundsType::Deposit, "100", QDate(2026, 3, 1));
    Ledger& l = openLedger(acc);
    QList<int> asked;
    int added = 0;
    // The editor stands in for the entry dialog. It is handed id 0 for a new entry and returns the
    // id it stored, which the ledger selects after filling itself again.
    l.setEntryEditor([&](QWidget*, int account, int fundsId) {
        asked << fundsId;
        added = entry(account, FundsType::Deposit, "5", QDate(2026, 3, 9));
        return added;
    });
    // The one entry is in row 2 and the summary line in row 3, so row 5 is a filler row.
    doubleClickGridRow(*l.grid(), 5);
    EXPECT_EQ(asked, QList<int>{0});
    EXPECT_EQ(l.selectedId(), added) << "the new entry is selected";
    EXPECT_EQ(lastBalance(), money("105"));

    const int first = l.rows()[0].id;
    clickGridRow(*l.grid(), 2);
    // Moves the entry from March 1 to April 1, past the new one of March 9, so it goes from row 2
    // to row 3. A selection kept by row number would end up on the wrong entry; it has to follow
    // the id.
    l.setEntryEditor([&](QWidget*, int, int fundsId) {
        asked << fundsId;
        db().Execute(QStringLiteral("UPDATE funds SET theDate = ? WHERE id = ?"), {QDate(2026, 4, 1), fundsId});
        return fundsId;
    });
    l.Edit();
    EXPECT_EQ(asked.last(), first);
    EXPECT_EQ(l.selectedId(), first) << "the edited entry stays selected where it moved";
    EXPECT_EQ(cell(*l.grid(), 3, 0), QString::number(first));
}

TEST_P(BillGridTest, WithoutTheRightTheLedgerChangesNothing)
{
    access.rights.remove(rightIndex(Right::ModifyRetainerTransactions));
    const int acc = account();
    const int deposit = entry(acc, FundsType::Deposit, "100", QDate(2026, 3, 1));
    Ledger& l = openLedger(acc);
    int asked = 0;
    // Returns a number above zero, so an editor opened in spite of the missing right would count
    // as a save and show in the counter.
    l.setEntryEditor([&](QWidget*, int, int) { return ++asked; });
    clickGridRow(*l.grid(), 2);
    const QList<QAction*> items = l.popup()->actions();
    EXPECT_FALSE(items[0]->isEnabled()) << "New";
    EXPECT_FALSE(items[1]->isEnabled()) << "Edit";
    EXPECT_FALSE(items[2]->isEnabled()) << "Delete";
    EXPECT_TRUE(items[4]->isEnabled()) << "Properties";
    doubleClickGridRow(*l.grid(), 2);
    EXPECT_EQ(asked, 0);
    // Yes is made ready although no question is expected: if the key did start a delete, it would
    // go through and the deposit would be gone.
    messages->answer(vbYes);
    QTest::keyClick(l.grid(), Qt::Key_Delete);
    EXPECT_EQ(count("funds", "id = ?", {deposit}), 1);
    EXPECT_TRUE(messages->texts().isEmpty()) << "not even asked";
}

TEST_P(BillGridTest, DeletingAPaymentToReceivablesFromTheLedger)
{
    const int acc = account();
    const int invoice = bill(acc, "100", "0", "0", QDate(2026, 1, 10));
    // One call stores two tied rows, the retainer withdrawal in funds and the payment in invoice;
    // the result holds both ids.
    const TiedPayment paid = AddRetainerPayment(db(), acc, QDate(2026, 3, 1), money("80"), QStringLiteral("to bill"));
    db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                "VALUES (?, ?, ?, 0, 0)"),
                 {paid.invoiceId, invoice, bound(money("80"))});
    // Both balances are read before the delete, so the checks below compare the change and do not
    // depend on the figures the helper stored.
    const Currency receivable = BillingTest::column("files", "balance", acc);
    const Currency retainer = BillingTest::column("files", "fundsbal", acc);
    Ledger& l = openLedger(acc);
    clickGridRow(*l.grid(), 2);
    messages->answer(vbYes);
    QTest::keyClick(l.grid(), Qt::Key_Delete);
    ASSERT_EQ(messages->texts(), QStringList{QStringLiteral("Are you sure you want to delete this retainer transaction?")});
    EXPECT_EQ(messages->titles().first(), QStringLiteral("Delete?"));
    // Deleting the ledger entry takes its tied payment and that payment's disbursement along. With
    // the payment of 80 gone, the account owes 80 more and the retainer holds 80 more, so both
    // balances rise by 80.
    EXPECT_EQ(count("funds"), 0);
    EXPECT_EQ(count("invoice", "id = ?", {paid.invoiceId}), 0);
    EXPECT_EQ(count("disburse"), 0);
    EXPECT_EQ(BillingTest::column("files", "balance", acc), receivable + money("80"));
    EXPECT_EQ(BillingTest::column("files", "fundsbal", acc), retainer + money("80"));
    // No entries are left, so the balance line has moved up into row 2.
    EXPECT_EQ(cell(*l.grid(), 2, 3), QStringLiteral("Current Balance"));
}

TEST_P(BillGridTest, DeletingADepositFromTheLedgerAndAnsweringNo)
{
    const int acc = account();
    entry(acc, FundsType::Deposit, "100", QDate(2026, 3, 1));
    // The entry was inserted directly, so the stored balances are brought in line first; the
    // delete then starts from a retainer of 100 and has to bring it to zero.
    RecomputeBalances(db(), acc);
    Ledger& l = openLedger(acc);
    clickGridRow(*l.grid(), 2);
    messages->answer(vbNo);
    l.Delete();
    EXPECT_EQ(count("funds"), 1) << "No keeps it";
    // The entry is still current after the No, so the second delete needs no new click.
    messages->answer(vbYes);
    l.Delete();
    EXPECT_EQ(count("funds"), 0);
    EXPECT_EQ(BillingTest::column("files", "fundsbal", acc), Currency());
    EXPECT_EQ(BillingTest::column("files", "balance", acc), Currency());
    EXPECT_EQ(lastBalance(), Currency());
}

TEST_P(BillGridTest, AFailedLedgerDeleteSaysSoAndKeepsTheRows)
{
    const int acc = account();
    const TiedPayment paid = AddRetainerPayment(db(), acc, QDate(2026, 3, 1), money("80"), QString());
    Ledger& l = openLedger(acc);
    // Set up after the payment is stored, so the write it turns down is the delete's own update of
    // the account's balance.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.balance > -800000"));
    clickGridRow(*l.grid(), 2);
    messages->answer(vbYes);
    l.Delete();
    // The first message is the question, the second reports the failure. The funds row and its
    // tied payment are both still there, so what the delete had done before the failure was undone
    // with it.
    ASSERT_EQ(messages->texts().size(), 2);
    EXPECT_TRUE(messages->texts()[1].contains(QStringLiteral("write refused by the test")))
        << messages->texts()[1].toStdString();
    EXPECT_EQ(count("funds", "id = ?", {paid.fundsId}), 1);
    EXPECT_EQ(count("invoice", "id = ?", {paid.invoiceId}), 1);
    EXPECT_EQ(l.rows().size(), 1);
}

} // namespace

namespace {

TEST_P(BillGridTest, DeleteRemovesTheCurrentRowWithWhatHangsOnIt)
{
    // One kind of row to delete, with the answers given on the way and what has to be left.
    // balanceMove is added to a stored balance of 500.
    struct Case {
        const char* name;
        InvoiceType type;
        const char* total;
        QList<int> answers;     // "Delete?", then "Charges?" for a bill
        const char* balanceMove;
        bool chargeKept;        // a bill's charge: back to pending (true) or deleted
    };
    // Deleting a row takes back what it did to the balance: an invoice of 100 leaves 400, a
    // payment of 30 leaves 530 and a debit of 20 leaves 480. An estimate was not counted, so the
    // balance stays at 500. The estimate is asked about its charges like an invoice; the payment
    // and the debit are not.
    const Case cases[] = {
        {"invoice, charges to pending", InvoiceType::Invoice, "100", {vbYes, vbYes}, "-100", true},
        {"invoice, charges deleted", InvoiceType::Invoice, "100", {vbYes, vbNo}, "-100", false},
        {"estimate", InvoiceType::Estimate, "40", {vbYes, vbYes}, "0", true},
        {"payment", InvoiceType::Payment, "30", {vbYes}, "30", true},
        {"debit", InvoiceType::AdjustmentDebit, "20", {vbYes}, "-20", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int acc = account(5, QStringLiteral("B-%1").arg(++n));
        const int row = invoiceRow(acc, c.type, money(c.total));
        // The charge hangs on the row if that is a bill. Otherwise it is pending from the start
        // with iid 0, and deleting a payment or a debit has to leave it so.
        const int work = charge(acc, ChargeType::Hour, money("10"), QDate(2026, 2, 1), BillableStatus::Billable,
                                isBillType(c.type) ? row : 0);
        // The row stands on both sides of the disbursement, so the link has to go whether the
        // deleted row is a bill or a payment.
        db().Execute(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) "
                                    "VALUES (?, ?, 0, 0, 0)"),
                     {row, row});
        db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(money("500")), acc});
        Invoice& g = openBills(acc);
        clickGridRow(*g.grid(), 2);
        // Empties the messages of the case before, so that the texts compared below are those of
        // this delete.
        messages->clear();
        for (int answer : c.answers)
            messages->answer(answer);
        QTest::keyClick(g.grid(), Qt::Key_Delete);
        QStringList asked{QStringLiteral("Are you sure you want to delete this billing transaction?")};
        if (isBillType(c.type))
            asked << QStringLiteral("Do you want to move the charges for this record to Pending Charges?  "
                                    "If you press No, they will be deleted.");
        EXPECT_EQ(messages->texts(), asked) << c.name;
        EXPECT_EQ(count("invoice", "id = ?", {row}), 0) << c.name;
        EXPECT_EQ(count("disburse", "invoiceid = ?", {row}), 0) << c.name;
        EXPECT_EQ(BillingTest::column("files", "balance", acc), money("500") + money(c.balanceMove)) << c.name;
        // A charge moved back to pending is found with iid 0. A deleted one is not found, and
        // neither is one still pointing at the bill that is gone.
        EXPECT_EQ(count("charges", "id = ? AND iid = 0", {work}), c.chargeKept ? 1 : 0) << c.name;
        EXPECT_EQ(cell(*g.grid(), 2, 4), QStringLiteral("Current Balance")) << c.name;
    }
}

// The rows are added up exactly: a bill dated before a payment entered after
// it takes the running sum past the largest amount on the way, and the grid
// shows the balance they come to; rows adding up to more than the office can
// hold are told by the account and leave the grid as it was.
TEST_P(BillGridTest, TheCurrentBalanceIsTheExactSumOfTheRows)
{
    // Three rows of 600 trillion: by date the sum runs from 600 to 1,200 trillion, past the limit
    // of about 922 trillion, and back to 600 trillion with the payment. Unlike the ledger, this
    // grid shows the sum on its last line alone, so the step past the limit leaves no gap in the
    // rows.
    const Currency large = money("600,000,000,000,000");
    const int acc = account(5, "G-1");
    invoiceRow(acc, InvoiceType::Invoice, large, QDate(2026, 1, 1));
    invoiceRow(acc, InvoiceType::Payment, large, QDate(2026, 1, 20));
    const int late = invoiceRow(acc, InvoiceType::Invoice, large, QDate(2026, 1, 10));
    Invoice& g = openBills(acc);
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(cell(*g.grid(), 3, 3), QStringLiteral("Invoice")) << "the late bill in its date's place";
    EXPECT_EQ(cell(*g.grid(), 5, 4), QStringLiteral("Current Balance"));
    EXPECT_EQ(cell(*g.grid(), 5, 6), amountText(large));
    EXPECT_EQ(lastBalance(), large);

    // Another workstation's rows past what the office can hold (stored by hand).
    db().Execute(QStringLiteral("UPDATE invoice SET type = ? WHERE accid = ? AND type = ?"),
                 {int(InvoiceType::Invoice), acc, int(InvoiceType::Payment)});
    // The payment now counts as a third invoice, so the rows come to 1,800 trillion and the final
    // sum itself is past the limit.
    messages->clear();
    g.ReFill(false, true);
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("The bills and transactions of account G-1 add up to more than the office "
                                         "can hold: the largest amount is 922,337,203,685,477.58.")});
    EXPECT_EQ(cell(*g.grid(), 5, 6), amountText(large)) << "the grid as it was";
    EXPECT_EQ(cell(*g.grid(), 3, 0), QString::number(late));
}

// A bill's charges going back to pending are summed with the pending ones, as
// a pending charge saved alone is: past the largest amount the delete is
// refused with nothing changed, and the pending charges still sum.
TEST_P(BillGridTest, ADeleteWhoseChargesWouldTakeThePendingSumPastTheLargestAmountIsRefused)
{
    struct Case {
        const char* name;
        int charges;  // the answer to "Charges?"
        bool refused;
    };
    // The account has 600 trillion pending and the bill carries a charge of 400 trillion. Sent
    // back, they would come to 1,000 trillion, above the limit of about 922 trillion, so the
    // delete is refused. Deleted with the bill, the charge adds nothing and the pending sum stays
    // at 600 trillion.
    const Case cases[] = {
        {"back to pending", vbYes, true},
        {"deleted with the bill", vbNo, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int acc = account(5, QStringLiteral("L-%1").arg(++n));
        charge(acc, ChargeType::FlatRate, money("600,000,000,000,000"), QDate(2026, 2, 1));
        const int row = invoiceRow(acc, InvoiceType::Invoice, money("400,000,000,000,000"));
        const int work = charge(acc, ChargeType::FlatRate, money("400,000,000,000,000"), QDate(2026, 2, 2),
                                BillableStatus::Billable, row);
        db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"),
                     {bound(money("400,000,000,000,000")), acc});
        Invoice& g = openBills(acc);
        clickGridRow(*g.grid(), 2);
        messages->clear();
        messages->answer(vbYes);
        messages->answer(c.charges);
        QTest::keyClick(g.grid(), Qt::Key_Delete);
        const QStringList asked{QStringLiteral("Are you sure you want to delete this billing transaction?"),
                                QStringLiteral("Do you want to move the charges for this record to Pending Charges?  "
                                               "If you press No, they will be deleted.")};
        // The refusal comes after both questions, as a third message, because the answer to the
        // second decides whether there is a sum to check.
        EXPECT_EQ(messages->texts(), c.refused ? asked + QStringList{tooLargeAnAmountText()} : asked) << c.name;
        EXPECT_EQ(count("invoice", "id = ?", {row}), c.refused ? 1 : 0) << c.name;
        EXPECT_EQ(count("charges", "id = ? AND iid = ?", {work, row}), c.refused ? 1 : 0) << c.name;
        // Refused, the balance, the bill and its charge are as before. Otherwise 400 trillion less
        // the bill's 400 trillion leaves zero.
        EXPECT_EQ(BillingTest::column("files", "balance", acc),
                  c.refused ? money("400,000,000,000,000") : Currency()) << c.name;
        // Column 3 holds the type of a listed row. It is empty once the bill is gone and the
        // balance line has moved up into row 2.
        EXPECT_EQ(cell(*g.grid(), 2, 3), c.refused ? QStringLiteral("Invoice") : QString()) << c.name;
    }
}

TEST_P(BillGridTest, DeleteOnTheBalanceLineOrWithNoAnswerYesChangesNothing)
{
    const int acc = account();
    const int row = invoiceRow(acc, InvoiceType::Invoice, money("100"));
    Invoice& g = openBills(acc);
    clickGridRow(*g.grid(), 3);  // "Current Balance"
    QTest::keyClick(g.grid(), Qt::Key_Delete);
    // The balance line is no stored row, so the key is ignored without a question and no answer
    // needs to be ready.
    EXPECT_TRUE(messages->texts().isEmpty());
    clickGridRow(*g.grid(), 2);
    messages->answer(vbNo);
    QTest::keyClick(g.grid(), Qt::Key_Delete);
    EXPECT_EQ(count("invoice", "id = ?", {row}), 1);
}

TEST_P(BillGridTest, EscapeAtTheChargesQuestionKeepsTheBillAndItsCharges)
{
    const int acc = account();
    const int row = invoiceRow(acc, InvoiceType::Invoice, money("100"));
    const int work = charge(acc, ChargeType::Hour, money("10"), QDate(2026, 2, 1), BillableStatus::Billable, row);
    db().Execute(QStringLiteral("UPDATE files SET balance = ? WHERE id = ?"), {bound(money("100")), acc});
    Invoice& g = openBills(acc);
    clickGridRow(*g.grid(), 2);
    // The boxes as the user meets them: Yes to "Delete?", Escape to "Charges?".
    WidgetMessagePresenter boxes;
    // The scripted presenter takes its answers from the test, so Escape can be tried only on real
    // boxes. It is kept here to be put back, since the replacement is a local that ends with this
    // test.
    MessagePresenter* scripted = messagePresenter();
    setMessagePresenter(&boxes);
    QStringList shown;
    // The watchers have to be in place before the key press that opens a box, because that call
    // does not return until the delete is over. The second is set inside the first, before the
    // first box is closed, so that it is waiting when the charges question appears.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        shown << box->text();
        whenModal<QMessageBox>([&](QMessageBox* next) {
            shown << next->text();
            QTest::keyClick(next, Qt::Key_Escape);
        });
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(g.grid(), Qt::Key_Delete);
    // Put back before the first ASSERT, which would leave the test on failure and keep the
    // presenter pointing at a local that no longer exists.
    setMessagePresenter(scripted);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("Do you want to move the charges for this record to Pending Charges?  "
                                       "If you press No, they will be deleted."));
    // Escape at the second question calls off the whole delete. It does not count as No, which
    // would delete the charge, nor does the Yes given before it remove the bill.
    EXPECT_EQ(count("invoice", "id = ?", {row}), 1);
    EXPECT_EQ(count("charges", "id = ? AND iid = ?", {work, row}), 1) << "the charge stays on its bill";
    EXPECT_EQ(BillingTest::column("files", "balance", acc), money("100"));
    EXPECT_EQ(cell(*g.grid(), 2, 3), QStringLiteral("Invoice")) << "the bill is still listed";
}

TEST_P(BillGridTest, ADeleteThatFailsHalfWayChangesNothing)
{
    const int acc = account();
    const int row = invoiceRow(acc, InvoiceType::Invoice, money("100"));
    const int work = charge(acc, ChargeType::Hour, money("10"), QDate(2026, 2, 1), BillableStatus::Billable, row);
    Invoice& g = openBills(acc);
    // The bill row and its charges go first; the balance is refused.
    refuseWrites(db(), QStringLiteral("files"), QStringLiteral("NEW.id = %1").arg(acc));
    clickGridRow(*g.grid(), 2);
    messages->answer(vbYes);
    messages->answer(vbYes);
    QTest::keyClick(g.grid(), Qt::Key_Delete);
    // Two questions, then the report of the failure. The bill and its charge are both back
    // afterwards, so the steps done before the refused balance were undone with it.
    EXPECT_EQ(messages->texts().size(), 3) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(count("invoice", "id = ?", {row}), 1);
    EXPECT_EQ(count("charges", "id = ? AND iid = ?", {work, row}), 1);
}

TEST_P(BillGridTest, DeleteNeedsTheRight)
{
    access.rights.remove(rightIndex(Right::ModifyInvoicesAndTransactions));
    const int acc = account();
    const int row = invoiceRow(acc, InvoiceType::Invoice, money("100"));
    Invoice& g = openBills(acc);
    clickGridRow(*g.grid(), 2);
    // Yes is made ready so that a delete started in spite of the missing right would go through
    // and show in the count.
    messages->answer(vbYes);
    QTest::keyClick(g.grid(), Qt::Key_Delete);
    EXPECT_EQ(count("invoice", "id = ?", {row}), 1);
    // And the operation checks it itself, whatever the window offered.
    EXPECT_THROW(DeleteBillingEntry(db(), access, row, BillCharges::ReturnToPending), BillingRefusal);
}

} // namespace

namespace {

TEST_P(BillGridTest, TheRightButtonOpensTheRowsMenu)
{
    const int acc = account();
    bill(acc, "100", "0", "0", QDate(2026, 3, 1));
    // What the menu has to offer on a row. The case without the right comes last, because the loop
    // takes the right away and does not give it back.
    const struct {
        const char* name;
        int row;
        bool right;
        std::array<bool, 5> enabled; // New Bill, New Transaction, Edit, Remove, Properties
    } cases[] = {
        {"a bill", 2, true, {true, true, true, true, true}},
        {"the balance line", 3, true, {true, true, false, false, false}},
        {"a bill without the right", 2, false, {false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.right)
            access.rights.remove(rightIndex(Right::ModifyInvoicesAndTransactions));
        // Opened after the right has been settled for this case, so the grid is built and filled
        // with the rights the case is about.
        Invoice& g = openBills(acc);
        clickGridRow(*g.grid(), c.row, Qt::RightButton);
        ASSERT_TRUE(g.popup()->isVisible());
        QList<QAction*> items;
        // What the user sees: Print is not offered without the bills' reports.
        for (QAction* a : g.popup()->actions())
            if (!a->isSeparator() && a->isVisible())
                items << a;
        // Checked with ASSERT because the loop below reads five entries by index.
        ASSERT_EQ(items.size(), 5);
        const QStringList captions{"&New Bill...", "&New Transaction...", "&Edit...", "&Remove", "&Properties"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(items[i]->text(), captions[i]);
            EXPECT_EQ(items[i]->isEnabled(), c.enabled[i]) << captions[i].toStdString();
        }
        g.popup()->close();
    }
    // Properties shows the row's own dialog.
    access.rights << rightIndex(Right::ModifyInvoicesAndTransactions);
    Invoice& g = openBills(acc);
    clickGridRow(*g.grid(), 2);
    EXPECT_TRUE(opensADialog([&] { g.showProperties(); }));
}

TEST_P(BillGridTest, ANewBillTakesTheAccountsAllocationAndTheArrangementsTerms)
{
    const int acc = account();
    // Gives the account one share: 60 percent for employee 6. The dialog is expected to start with
    // both, and with the manual choice marked.
    db().Execute(QStringLiteral("UPDATE files SET allochow = 0, alloc1 = 6, percent1 = ? WHERE id = ?"),
                 {bound(money("60")), acc});
    // An UPDATE changes just the rows that exist, so the account's arrangement is opened before
    // its terms are set.
    OpenBillSetup(db(), acc, BillSetupOf::InForce);
    db().Execute(QStringLiteral("UPDATE billsetup SET due = 30, SalesTax = ?"), {bound(money("8.25"))});
    Invoice& g = openBills(acc);
    struct Seen { QString title; QDate date, due; int employee = 0; QString percent, salesTax; bool manual = false; };
    Seen seen;
    // Notes what the dialog starts with before it changes anything, then enters the number a save
    // asks for and saves. The watcher is set before the Insert key, because that call returns once
    // the dialog has closed.
    whenModal<frmInvoice>([&](frmInvoice* d) {
        seen = {d->windowTitle(), d->txtDate->text().toDateTime().date(), d->txtDuedate->text().toDateTime().date(),
                d->txtEmployee[0]->id(), d->txtPercentage[0]->text().toString(), d->txtSalesTax->text().toString(),
                d->optManual->isChecked()};
        d->txtINumber->setText(QStringLiteral("N-1"));
        QTest::mouseClick(d->btnOkay, Qt::LeftButton);
    });
    g.grid()->setFocus();
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(seen.title, QStringLiteral("Create New Invoice"));
    EXPECT_EQ(seen.date, today);
    EXPECT_EQ(seen.due, today.addDays(30));
    EXPECT_EQ(seen.employee, 6);
    EXPECT_TRUE(seen.manual);
    EXPECT_EQ(*Currency::parse(seen.percent), money("60"));
    EXPECT_EQ(*Currency::parse(seen.salesTax), money("8.25"));
    // The account had no rows, so the one now listed is the bill just saved, at index 0 and in
    // grid row 2.
    ASSERT_EQ(g.nNum(), 1) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(g.currentIndex(), 0) << "the new bill is selected";
    EXPECT_EQ(cell(*g.grid(), 2, 4), QStringLiteral("N-1"));
}

// A new bill starts from the account's balance as it stands when the bill is
// begun: a payment another workstation entered since the grid was filled
// would otherwise be left out of the bill's previous balance, and so out of
// the balance the bill stores and prints.
TEST_P(BillGridTest, ANewBillStartsFromTheBalanceWithWhatAnotherWorkstationEnteredMeanwhile)
{
    const int acc = account();
    invoiceRow(acc, InvoiceType::Invoice, money("100"), QDate(2026, 1, 1));
    invoiceRow(acc, InvoiceType::Payment, money("30"), QDate(2026, 1, 20));
    Invoice& g = openBills(acc);
    ASSERT_EQ(lastBalance(), money("70"));
    // Stored after the grid was filled, so the grid still holds 100 - 30 = 70. The dialog has to
    // start from 70 - 50 = 20, which a balance taken from the grid would miss.
    invoiceRow(acc, InvoiceType::Payment, money("50"), QDate(2026, 2, 3));
    QString previous, balance;
    whenModal<frmInvoice>([&](frmInvoice* d) {
        previous = d->lblCurBal->text();
        balance = d->lblNewBal->text();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    g.grid()->setFocus();
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    EXPECT_EQ(previous, amount("20"));
    EXPECT_EQ(balance, amount("20")) << "a bill without charges";
    // The dialog was cancelled, and still the grid lists three rows and a balance of 20: beginning
    // a bill brings the listing up to date even when nothing is saved.
    EXPECT_EQ(g.nNum(), 3) << "the grid lists the other workstation's payment";
    EXPECT_EQ(lastBalance(), money("20"));
}

TEST_P(BillGridTest, EditOpensEachRowInItsDialogAndABlankRowStartsABill)
{
    const int acc = account();
    invoiceRow(acc, InvoiceType::Payment, money("30"));
    Invoice& g = openBills(acc);
    QString payment, blank;
    // The watcher waits for a payment dialog; a bill dialog for this row would leave the title
    // empty and the check below would fail.
    whenModal<frmPayment>([&](frmPayment* d) {
        payment = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    doubleClickGridRow(*g.grid(), 2);
    EXPECT_EQ(payment, QStringLiteral("Edit Payment/Adjustment"));
    whenModal<frmInvoice>([&](frmInvoice* d) {
        blank = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    doubleClickGridRow(*g.grid(), 4);  // below "Current Balance"
    EXPECT_EQ(blank, QStringLiteral("Create New Invoice"));
    EXPECT_EQ(count("invoice"), 1) << "cancelled: nothing stored";
}

} // namespace

namespace {

// "Save and Print" and "Save and View" of the bill editor: the bill is
// stored, then the reports of its type run for it by its id, printed at
// once or shown, whatever row of the grid was current.
TEST_P(BillGridTest, SaveAndPrintOrViewRunsTheReportsOfTheSavedBill)
{
    const int acc = account();
    const int other = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1));
    const int stored = invoiceRow(acc, InvoiceType::Estimate, money("20"), QDate(2026, 1, 2));
    Invoice& g = openBills(acc);
    recordReports(g);
    enum Button { Print, View };
    struct Case {
        const char* name;
        bool isNew;
        const char* type;  ///< chosen for a new bill
        Button button;
        int group;
        bool printOnly;
    };
    // The last two columns are what the run has to carry: the report group of the bill's type, and
    // 1 for printed at once or 0 for shown.
    const Case cases[] = {
        {"a new invoice printed", true, "Invoice", Print, 10, true},
        {"a new time sheet viewed", true, "Time Sheet", View, 12, false},
        {"a new sale printed", true, "Sale/Immediate Pay", Print, 13, true},
        {"a stored estimate viewed", false, nullptr, View, 11, false},
        {"a stored estimate printed", false, nullptr, Print, 11, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs.clear();
        messages->clear();
        whenModal<frmInvoice>([&](frmInvoice* d) {
            if (c.isNew) {
                choose(d->cmbType, QString::fromLatin1(c.type));
                // A bill is not saved without a number, and the counter gives each new one its
                // own.
                type(d->txtINumber, QStringLiteral("N-%1").arg(++n));
            }
            QTest::mouseClick(c.button == Print ? d->cmdSaveandPrint : d->cmdSaveandView, Qt::LeftButton);
        });
        int id = stored;
        if (c.isNew) {
            // The other invoice is current: the new bill is not listed yet.
            clickGridRow(*g.grid(), 2);
            ASSERT_EQ(g.rows()[g.currentIndex()].id, other);
            QTest::keyClick(g.grid(), Qt::Key_Insert);
            // The newest bill has the highest id. If the save had failed, this would find the
            // stored estimate instead, which the next check catches.
            id = db().scalar(QStringLiteral("SELECT MAX(id) FROM invoice")).toInt();
            ASSERT_NE(id, stored) << messages->texts().join(u'|').toStdString();
        } else {
            // The stored estimate stays in row 3 through the cases: the new bills bear today's
            // date and are listed after it.
            doubleClickGridRow(*g.grid(), 3);
        }
        // The id fills both places marked with the same number, so bill 7 as a printed invoice
        // reads "10 Bill # 7 7 0 1".
        EXPECT_EQ(runs, QStringList{QStringLiteral("%1 Bill # %2 %2 0 %3").arg(c.group).arg(id).arg(int(c.printOnly))});
        ASSERT_GE(g.currentIndex(), 0);
        EXPECT_EQ(g.rows()[g.currentIndex()].id, id) << "the saved bill is selected";
    }
    // A plain "&Save" shows nothing.
    runs.clear();
    // The stored estimate is saved with the plain button; the report runner is still set, so a run
    // would be noted.
    whenModal<frmInvoice>([&](frmInvoice* d) { QTest::mouseClick(d->btnOkay, Qt::LeftButton); });
    doubleClickGridRow(*g.grid(), 3);
    EXPECT_TRUE(runs.isEmpty());
}

TEST_P(BillGridTest, SaveAndPrintAndViewAreOfferedOnlyWithTheBillsReports)
{
    const int acc = account();
    const int billed = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1));
    // Marked as mailed, the bill counts as billed and its dialog offers no saving.
    db().Execute(QStringLiteral("UPDATE invoice SET mailed = ? WHERE id = ?"), {true, billed});
    Invoice& g = openBills(acc);
    struct Seen { bool save = false, print = false, view = false; };
    // Opens a bill dialog through the call it is given, notes which buttons are visible and closes
    // it with Escape. The opening call returns when the dialog has closed, so the result is filled
    // in by then.
    auto seenOn = [&](const std::function<void()>& open) {
        Seen seen;
        whenModal<frmInvoice>([&](frmInvoice* d) {
            seen = {d->btnOkay->isVisible(), d->cmdSaveandPrint->isVisible(), d->cmdSaveandView->isVisible()};
            QTest::keyClick(d, Qt::Key_Escape);
        });
        open();
        return seen;
    };
    auto addBill = [&] { QTest::keyClick(g.grid(), Qt::Key_Insert); };
    auto editBilled = [&] { doubleClickGridRow(*g.grid(), 2); };

    Seen seen = seenOn(addBill);
    EXPECT_TRUE(seen.save);
    EXPECT_FALSE(seen.print) << "no reports of bills";
    EXPECT_FALSE(seen.view) << "no reports of bills";
    seen = seenOn(editBilled);
    EXPECT_FALSE(seen.print);
    EXPECT_FALSE(seen.view);

    // The runner does nothing: having one at all is what makes the grid offer the two buttons.
    g.setReportRunner([](int, const QString&, int, bool, bool) {});
    seen = seenOn(addBill);
    EXPECT_TRUE(seen.save);
    EXPECT_TRUE(seen.print);
    EXPECT_TRUE(seen.view);
    // A billed bill is only looked at.
    seen = seenOn(editBilled);
    EXPECT_FALSE(seen.save);
    EXPECT_FALSE(seen.print);
    EXPECT_TRUE(seen.view);
    EXPECT_EQ(count("invoice"), 1) << "cancelled: nothing stored";
}

// A save that does not store the bill prints nothing: a failed check, a
// declined overwrite of another user's change, a write the database refuses.
TEST_P(BillGridTest, ABillNotSavedRunsNoReports)
{
    const int acc = account();
    const int stored = invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1));
    // The stored bill needs a number for the later save, which would otherwise stop at the missing
    // number before it reached the question of the other user's change.
    db().Execute(QStringLiteral("UPDATE invoice SET INumber = ?, dueDate = ? WHERE id = ?"),
                 {QStringLiteral("OLD-1"), QDate(2026, 1, 31), stored});
    Invoice& g = openBills(acc);
    recordReports(g);

    // A missing number: told, the dialog stays, then cancelled.
    bool stayed = false, reportAsked = false, printAsked = true;
    whenModal<frmInvoice>([&](frmInvoice* d) {
        d->txtINumber->clear();
        QTest::mouseClick(d->cmdSaveandPrint, Qt::LeftButton);
        stayed = d->isVisible();
        // The failed check leaves the request for a report standing and withdraws the printing
        // alone. The next dialog shows the effect: its plain save still runs the report, with 0
        // for printing.
        reportAsked = d->ReportInvoice;
        printAsked = d->AndPrint;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must enter an invoice number.")});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(reportAsked);
    EXPECT_FALSE(printAsked) << "the check withdraws the print request";
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(count("invoice"), 1);

    // After a failed "Save and Print", a plain "&Save" that stores the bill
    // still shows it, no longer printed.
    messages->clear();
    whenModal<frmInvoice>([&](frmInvoice* d) {
        d->txtINumber->clear();
        QTest::mouseClick(d->cmdSaveandPrint, Qt::LeftButton);
        type(d->txtINumber, QStringLiteral("N-9"));
        QTest::mouseClick(d->btnOkay, Qt::LeftButton);
    });
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    const int shown = db().scalar(QStringLiteral("SELECT id FROM invoice WHERE INumber = ?"), {QStringLiteral("N-9")}).toInt();
    ASSERT_NE(shown, 0);
    // The dialog was closed by the plain button, yet the report runs for the stored bill because
    // the first click had asked for it. The last 0 says it is shown, not printed.
    EXPECT_EQ(runs, QStringList{QStringLiteral("10 Bill # %1 %1 0 0").arg(shown)});

    // Another user changed the bill meanwhile and the user keeps that change.
    runs.clear();
    messages->clear();
    whenModal<frmInvoice>([&](frmInvoice* d) {
        d->txtPertains->setText(QStringLiteral("mine"));
        // Written over a second connection while the dialog is open, so the row no longer matches
        // what the dialog read. The save has to notice this and ask.
        second().Execute(QStringLiteral("UPDATE invoice SET Pertains = ? WHERE id = ?"), {QStringLiteral("theirs"), stored});
        messages->answer(vbNo);
        QTest::mouseClick(d->cmdSaveandView, Qt::LeftButton);
        stayed = d->isVisible();
        // The dialog is expected to have closed itself. If it has not, it must be closed here, or
        // the double click that opened it would not return.
        if (stayed)
            QTest::keyClick(d, Qt::Key_Escape);
    });
    doubleClickGridRow(*g.grid(), 2);
    EXPECT_FALSE(stayed) << messages->texts().join(u'|').toStdString();
    EXPECT_EQ(messages->texts().size(), 1) << "the question of the other user's change";
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Pertains FROM invoice WHERE id = ?"), {stored}).toString(),
              QStringLiteral("theirs"));

    // The database refuses the bill's row: told, the dialog stays, then cancelled.
    refuseWrites(db(), QStringLiteral("invoice"), QStringLiteral("NEW.accid = %1").arg(acc));
    messages->clear();
    stayed = false;
    whenModal<frmInvoice>([&](frmInvoice* d) {
        type(d->txtINumber, QStringLiteral("N-10"));
        QTest::mouseClick(d->cmdSaveandPrint, Qt::LeftButton);
        stayed = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(messages->texts().size(), 1) << messages->texts().join(u'|').toStdString();
    EXPECT_TRUE(runs.isEmpty());
    // The first stored bill and N-9. Neither the failed check nor the refused write left a row
    // behind.
    EXPECT_EQ(count("invoice"), 2);
}

} // namespace

namespace {

// A bill saved from the grid is selected where the user sees it: after the
// payment dialog had been opened from the grid too, the grid scrolled back
// to its first rows and left the new bill out of view.
TEST_P(BillGridTest, TheSavedBillIsInViewAfterThePaymentDialog)
{
    const int acc = account();
    // Far more rows than fit the grid, so a bill dated today ends up well below the first rows and
    // has to be scrolled to.
    for (int i = 0; i < 24; ++i)
        invoiceRow(acc, i % 2 ? InvoiceType::Payment : InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
    Invoice& g = openBills(acc);
    // The payment dialog is opened and cancelled first, because the scroll position went wrong
    // after it had been shown.
    whenModal<frmPayment>([&](frmPayment* d) { QTest::keyClick(d, Qt::Key_Escape); });
    g.AddPayment();
    whenModal<frmInvoice>([&](frmInvoice* d) {
        type(d->txtINumber, QStringLiteral("N-1"));
        QTest::mouseClick(d->btnOkay, Qt::LeftButton);
    });
    QTest::keyClick(g.grid(), Qt::Key_Insert);
    // Lets scrolling and layout that are still queued take place, so the positions below are the
    // ones a user would see.
    QCoreApplication::processEvents();
    const int id = db().scalar(QStringLiteral("SELECT MAX(id) FROM invoice")).toInt();
    ASSERT_GE(g.currentIndex(), 0) << messages->texts().join(u'|').toStdString();
    ASSERT_EQ(g.rows()[g.currentIndex()].id, id);
    const FlexGrid& grid = *g.grid();
    // Row() counts as the grid does, so the view's row is one less. The row is whole in view when
    // its top is not above 0 and its foot not below the viewport's height.
    const int top = grid.rowViewportPosition(grid.Row() - 1);
    EXPECT_GE(top, 0) << "the saved bill is above the rows shown";
    EXPECT_LE(top + grid.rowHeight(grid.Row() - 1), grid.viewport()->height()) << "the saved bill is below the rows shown";
}

} // namespace

namespace {

// A right click on the row shown in part at the foot of a full grid selects
// it where the user sees it whole, although the current cell is the hidden id
// column, which the view never scrolls to: the menu's Edit and Delete act on
// a row the user sees.
TEST_P(BillGridTest, ARightClickedRowIsShownWhole)
{
    const int acc = account();
    // Fills both tables alike, so the same check serves the bills grid and the ledger.
    for (int i = 0; i < 24; ++i) {
        invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
        entry(acc, FundsType::Deposit, "10", QDate(2026, 1, 1).addDays(i));
    }
    for (const bool ofBills : {true, false}) {
        SCOPED_TRACE(ofBills ? "bills" : "ledger");
        FlexGrid& grid = ofBills ? *openBills(acc).grid() : *openLedger(acc).grid();
        QMenu* menu = ofBills ? bills->popup() : ledger->popup();
        // Scrolled back to the first bills, as with the scroll bar.
        grid.verticalScrollBar()->setValue(0);
        // The row the viewport's last pixels show: cut off at the foot.
        const int row = grid.rowAt(grid.viewport()->height() - 2) + 1;
        // Less than 2 would mean that the point hit no row or the hidden one.
        ASSERT_GE(row, 2);
        ASSERT_GT(grid.rowViewportPosition(row - 1) + grid.rowHeight(row - 1), grid.viewport()->height())
            << "the fixture needs a row cut off at the foot";
        // Clicks 2 pixels above the foot and not through clickGridRow, whose point is the middle
        // of the row and can lie below the foot when the row is cut off.
        QTest::mouseClick(grid.viewport(), Qt::RightButton, {},
                          {grid.columnViewportPosition(1) + 5, grid.viewport()->height() - 2});
        menu->close();
        // The click must select the row it was made on, although the grid scrolls to show that row
        // whole.
        ASSERT_EQ(grid.Row(), row);
        const int top = grid.rowViewportPosition(row - 1);
        EXPECT_GE(top, 0) << "the clicked row is above the rows shown";
        EXPECT_LE(top + grid.rowHeight(row - 1), grid.viewport()->height()) << "the clicked row is cut off at the foot";
    }
}

} // namespace

namespace {

// A bills grid opened on more bills than it shows is scrolled to its last
// bills; its top row stays whole although the rows do not fit its height,
// also when it was filled before it had its height.
TEST_P(BillGridTest, OpenedOnManyBillsTheTopRowIsWhole)
{
    const int acc = account();
    for (int i = 0; i < 24; ++i)
        invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
    // Heights at which the bills and filler rows below the top row asked
    // for do and do not fill the grid.
    for (int height = 220; height <= 320; height += 5) {
        SCOPED_TRACE(height);
        Invoice& g = openBills(acc);
        g.resize(700, height);
        // openBills has filled the grid at its own height already; this fill is the one made at
        // the height under test.
        g.ReFill(true, false);
        const FlexGrid& grid = *g.grid();
        ASSERT_GT(grid.verticalScrollBar()->value(), 0) << "the fixture needs a scrolled grid";
        // rowAt(0) is the row at the upper edge. Its position is 0 when it starts there and below
        // 0 when its upper part is cut off.
        EXPECT_EQ(grid.rowViewportPosition(grid.rowAt(0)), 0) << "the top row is cut";
    }
    // Filled while its tab is hidden, a grid is still small and is scrolled
    // to its last bills there; shown at its height, it stood at the end of
    // its new scroll range, where the last row lines up with the foot and
    // the top row was cut in half.
    for (int height = 300; height <= 340; height += 5) {
        SCOPED_TRACE(::testing::Message() << "filled hidden, shown at " << height);
        // The old grid is about to go, so its tester goes first. The new one is built by hand,
        // because openBills shows a grid before filling it and the order here has to be the
        // opposite.
        modelTester.reset();
        bills = std::make_unique<Invoice>(db(), access, nullptr);
        bills->setAccountId(acc);
        bills->ReFill(true, true);
        bills->resize(700, height);
        bills->show();
        // Waits until the window is really shown; the events handled after it let the grid take
        // its height and settle its scroll position before it is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bills.get()));
        QApplication::processEvents();
        const FlexGrid& grid = *bills->grid();
        ASSERT_GT(grid.verticalScrollBar()->value(), 0) << "the fixture needs a scrolled grid";
        EXPECT_EQ(grid.rowViewportPosition(grid.rowAt(0)), 0) << "the top row is cut";
    }
}

// Home (also with Ctrl) makes the first listed row current and shows it at
// the top; End the last row, shown whole; PageUp and PageDown at the ends
// keep the current row in view. Row 1 is hidden and takes no scroll step.
TEST_P(BillGridTest, HomeEndAndPageKeysKeepTheCurrentRowInView)
{
    const int acc = account();
    for (int i = 0; i < 24; ++i) {
        invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1).addDays(i));
        entry(acc, FundsType::Deposit, "10", QDate(2026, 1, 1).addDays(i));
    }
    struct Key { Qt::Key key; Qt::KeyboardModifiers modifiers; };
    const struct {
        const char* name;
        QList<Key> keys;
        bool first;  // the first listed row is current, else the last row
    } cases[] = {
        {"Home", {{Qt::Key_Home, {}}}, true},
        {"Ctrl+Home", {{Qt::Key_Home, Qt::ControlModifier}}, true},
        {"End", {{Qt::Key_End, {}}}, false},
        {"PageUp at the top", {{Qt::Key_Home, {}}, {Qt::Key_PageUp, {}}}, true},
        {"PageDown at the foot", {{Qt::Key_End, {}}, {Qt::Key_PageDown, {}}}, false},
        {"Home after End", {{Qt::Key_End, {}}, {Qt::Key_Home, {}}}, true},
    };
    const auto check = [&](FlexGrid& grid, const char* view) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << view << ", " << c.name);
            grid.setFocus();
            // Starts from the middle of the listing, so that neither end is current or in view by
            // chance when the keys are sent.
            SelectGridRow(grid, 12);
            EnsureRowVisible(grid);
            for (const Key& k : c.keys)
                QTest::keyClick(&grid, k.key, k.modifiers);
            // Rows() counts the captions as row 0, so the last row is one less than the count.
            const int row = c.first ? FirstListedRow : grid.Rows() - 1;
            EXPECT_EQ(grid.Row(), row);
            const int top = grid.rowViewportPosition(row - 1);
            EXPECT_GE(top, 0) << "the current row is above the view";
            EXPECT_LE(top + grid.rowHeight(row - 1), grid.viewport()->height()) << "the current row is cut at the foot";
            if (c.first) {
                // Being in view is not enough for the first row: it has to stand exactly at the
                // upper edge, with the hidden row above it taking no space.
                EXPECT_EQ(top, 0) << "the first listed row is not at the top";
            }
        }
    };
    check(*openBills(acc).grid(), "bills");
    check(*openLedger(acc).grid(), "ledger");
}

} // namespace

namespace {

// Each row's cell backgrounds (the shaded amount or balance column, the grey
// balance line), "none" where a cell has none.
QStringList cellBackgrounds(const FlexGrid& grid)
{
    QStringList rows;
    // The view has one row less than the grid counts, since the captions are its header; with 10
    // rows counted, r runs from 0 to 8.
    for (int r = 0; r + 1 < grid.Rows(); ++r) {
        QString row;
        for (int c = 0; c < grid.Cols(); ++c) {
            const QTableWidgetItem* it = grid.item(r, c);
            // A cell that has no item at all counts the same as one with an item but no
            // background.
            const bool shaded = it && it->background().style() != Qt::NoBrush;
            row += (shaded ? it->background().color().name() : QStringLiteral("none")) + u' ';
        }
        rows << row;
    }
    return rows;
}

// The bills grid and the retainer ledger are filled as the billing view
// opens, before its window takes its final size (at the program's start the
// main window grows after the first view is shown): the filler rows follow
// the grid's height, reaching its foot and shaded as a fill at that height
// lays them down.
TEST_P(BillGridTest, FillerRowsFollowTheGridsFinalHeight)
{
    const int acc = account();
    invoiceRow(acc, InvoiceType::Invoice, money("10"), QDate(2026, 1, 1));
    entry(acc, FundsType::Deposit, "50", QDate(2026, 1, 2));
    for (const bool isLedger : {false, true}) {
        SCOPED_TRACE(isLedger ? "ledger" : "bills");
        // The two grids share no type the conditional could settle on by itself, so one side is
        // cast to QWidget. This line also opens the grid, so the next one can reach it through the
        // fixture.
        QWidget& view = isLedger ? static_cast<QWidget&>(openLedger(acc)) : openBills(acc);
        const FlexGrid& grid = isLedger ? *ledger->grid() : *bills->grid();
        const auto refill = [&] { isLedger ? ledger->ReFill(true, true) : bills->ReFill(true, true); };
        // Grows the view, then shrinks it twice, back to the height it was opened at: rows have to
        // be added and taken away again. The resize alone must do this, before the refill.
        for (const int height : {220, 600, 330, 220}) {
            SCOPED_TRACE(height);
            view.resize(700, height);
            // The captions are the view's header: grid row r is its row r - 1.
            const int last = grid.Rows() - 2;
            // The last row has to reach the foot or go past it; ending above it would leave an
            // empty band.
            EXPECT_GE(grid.rowViewportPosition(last) + grid.rowHeight(last), grid.viewport()->height())
                << "an empty band below the filler rows";
            // The count and shading the resize produced are noted before the refill. The refill at
            // the same height then serves as the model they are compared with.
            const int rows = grid.Rows();
            const QStringList shading = cellBackgrounds(grid);
            refill();
            EXPECT_EQ(grid.Rows(), rows) << "a fill at this height lays down another count";
            EXPECT_EQ(shading, cellBackgrounds(grid)) << "rows the height added are shaded otherwise";
        }
    }
}

} // namespace
