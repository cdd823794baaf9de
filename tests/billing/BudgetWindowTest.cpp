/*
 * Drives the budget list and the budget editor it opens with simulated clicks and keys, then
 * checks the widgets, the message texts and the rows of the budgets table. A test stores its
 * budgets directly, opens the list on a request, selects a row where it needs one, and works on
 * the editor inside a callback. That callback has to be registered before the click, because the
 * click opens a modal dialog and comes back after it has closed. The list, the messages and the
 * access rights belong to the shared window fixture, so texts add up within a test until they are
 * cleared.
 */
#include "BillingWindowTestSupport.h"
#include "billing/BudgetStore.h"
#include "billing/ui/frmBudget.h"
#include "foundation/DateText.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "support/RefusedWrites.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

using Show = BudgetFilter::Show;

class BudgetWindowTest : public BillingWindowTest {
protected:
    // The return in the base class leaves only its own SetUp, so a skipped or failed start has to
    // be asked for again here. Without that, the accounts would be created on a database that is
    // not ready.
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both accounts belong to user 5, the one logged on, so what a test finds in the list
        // depends on its request and on the access it sets.
        acc = account(5, "B-1");
        other = account(5, "B-2");
    }
    // Stores a budget without going through the editor and returns its id. A date left out stays a
    // null QDate, which stands for no limit on that side, and the targets keep the default zero
    // that later tests compare with.
    int budget(BudgetKind kind, int parent, const QDate& start = {}, const QDate& end = {})
    {
        Budget b;
        b.kind = kind;
        b.parentId = parent;
        b.start = start;
        b.end = end;
        return SaveBudget(db(), access, b);
    }
    /// Clicks `button` of the list and runs `act` on the budget editor it opens.
    void inEditor(QPushButton* button, std::function<void(frmBudget*)> act)
    {
        // Set from inside the callback by reference. An editor that does not open would otherwise
        // let the test pass, as none of the checks in `act` would have run.
        bool ran = false;
        whenModal<frmBudget>([&](frmBudget* editor) {
            act(editor);
            ran = true;
            // An editor that `act` left open is closed here, since the click below does not return
            // while the modal dialog runs. After OK or Cancel has closed it there is nothing to
            // reject.
            if (editor->isVisible())
                editor->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran) << "the editor did not open";
    }
    // The twelve figures in the order of the labels: three groups of four, each group Total,
    // Billable, Non-Billable, Billed. The groups are all charges, time, and expenses, so index 3
    // is everything billed and index 11 is the expenses billed.
    static QStringList actuals(const frmBudget* e)
    {
        QStringList out;
        for (const QLabel* l : e->lblActual)
            out << l->text();
        return out;
    }
    // Ids of the accounts B-1 and B-2, 0 until SetUp has created them.
    int acc = 0;
    int other = 0;
};
TAVRELL_BOTH_ENGINES(BudgetWindowTest);

TEST_P(BudgetWindowTest, ListsTheBudgetsOfAnAccountOrTheUser)
{
    // User 9 is not among the owners seen, so the budget of this account must be missing even when
    // the list shows all.
    const int hidden = account(9, "HIDDEN");
    budget(BudgetKind::BillingAccount, acc, QDate(2026, 1, 1), QDate(2026, 12, 31));
    budget(BudgetKind::BillingAccount, other);
    budget(BudgetKind::Employee, 5);
    budget(BudgetKind::Employee, 6, QDate(2026, 7, 1));
    budget(BudgetKind::BillingAccount, hidden);
    // Five budgets are stored, and from here user 5 alone is visible. Bob's budget and the hidden
    // account's drop out, which leaves three for the last case: B-1, B-2 and Ann.
    access.seen = Visibility::owners({5});
    access.names.remove(6);

    struct Case { const char* name; BillListRequest request; QStringList types; QStringList whom; QStringList starts; };
    // Account 0 means none was given: the list then stays empty and does not fall back to the
    // budgets of every account.
    const Case cases[] = {
        {"from a billing account", BillListRequest::budgets(Show::AccountBudgets, acc), {"Billing Account"}, {"B-1"},
         {"1/1/2026"}},
        {"from the Tools menu", BillListRequest::budgets(Show::EmployeeBudgets, 5), {"Employee"}, {"Ann Adviser"}, {""}},
        {"account budgets without an account", BillListRequest::budgets(Show::AccountBudgets, 0), {}, {}, {}},
        {"all, of what the user may see", BillListRequest::budgets(Show::All, 0),
         {"Billing Account", "Billing Account", "Employee"}, {"B-1", "B-2", "Ann Adviser"}, {"1/1/2026", "", ""}},
    };
    for (const Case& c : cases) {
        frmBillList& l = open(c.request);
        EXPECT_EQ(l.windowTitle(), "Budgets");
        EXPECT_FALSE(l.cmbFilter->isVisible()) << c.name;
        EXPECT_EQ(l.lst->headerItem()->text(1), "For");
        EXPECT_EQ(column(0), c.types) << c.name;
        EXPECT_EQ(column(1), c.whom) << c.name;
        EXPECT_EQ(column(2), c.starts) << c.name;
    }
    // The list is still the one of the last case, which shows all three budgets, so the end dates
    // are checked against its rows.
    EXPECT_EQ(column(3), (QStringList{"12/31/2026", "", ""}));
}

TEST_P(BudgetWindowTest, NewBudgetIsForTheListsChoice)
{
    // A non-empty `thenShow` is chosen in the type filter after opening. The account box is hidden
    // then, yet a new budget must still be for the account the list was opened on.
    struct Case { const char* name; BillListRequest request; QString thenShow; BudgetKind kind; int parent; QString whom; };
    const Case cases[] = {
        {"account budgets", BillListRequest::budgets(Show::AccountBudgets, acc), {}, BudgetKind::BillingAccount, acc,
         "B-1"},
        {"all, after an account", BillListRequest::budgets(Show::AccountBudgets, other), "All",
         BudgetKind::BillingAccount, other, "B-2"},
        {"employee budgets", BillListRequest::budgets(Show::EmployeeBudgets, 6), {}, BudgetKind::Employee, 6,
         "Bob Broker"},
    };
    for (const Case& c : cases) {
        // Leaves the table empty for each case, so the single row read back below is the one the
        // editor wrote.
        db().Execute("DELETE FROM budgets");
        frmBillList& l = open(c.request);
        if (!c.thenShow.isEmpty()) {
            choose(l.cmbTypeFilter, c.thenShow);
            EXPECT_FALSE(l.txtAccount->isVisible()) << c.name;
        }
        inEditor(l.cmdAdd, [&](frmBudget* e) {
            EXPECT_EQ(e->windowTitle(), "New Budget");
            // The combo's entries stand in the order of the BudgetKind values, so the kind can be
            // compared with the index directly.
            EXPECT_EQ(e->cmbType->currentIndex(), int(c.kind)) << c.name;
            EXPECT_EQ(e->txtLookup->id(), c.parent) << c.name;
            type(e->txtTarget[0]->field(), "1000");
            QTest::mouseClick(e->cmdOK, Qt::LeftButton);
            // When OK is refused the editor stays open, and the message texts are printed to tell
            // the reason.
            EXPECT_FALSE(e->isVisible()) << c.name << ": " << messages->texts().join(" | ").toStdString();
        });
        // Reads as someone who may see everything, so a budget stored for the wrong owner would
        // turn up here and not be filtered away.
        const QList<Budget> rows = ReadBudgets(db(), Visibility::everyone(), {});
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].kind, c.kind) << c.name;
        EXPECT_EQ(rows[0].parentId, c.parent) << c.name;
        EXPECT_EQ(rows[0].targets[0], money("1000")) << c.name;
        // No date was typed, and an empty box is stored as no date.
        EXPECT_FALSE(rows[0].start.isValid()) << c.name;
        // Stops here if the list was not refilled after OK, since last() on an empty list is
        // undefined.
        ASSERT_FALSE(column(1).isEmpty()) << c.name;
        EXPECT_EQ(column(1).last(), c.whom) << c.name;
    }
}

// Under All a new budget starts as one for a billing account. The 6 the list was opened with is a
// user id, and carried over it could point at whichever account has the same number.
TEST_P(BudgetWindowTest, NewBudgetUnderAllAfterAnEmployeeHasNoAccountYet)
{
    frmBillList& l = open(BillListRequest::budgets(Show::EmployeeBudgets, 6));
    choose(l.cmbTypeFilter, "All");
    inEditor(l.cmdAdd, [&](frmBudget* e) {
        EXPECT_EQ(e->cmbType->currentText(), "Billing Account");
        EXPECT_EQ(e->txtLookup->id(), 0) << "the employee's id is no account";
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{"You must select an account."});
    });
    EXPECT_EQ(count("budgets"), 0);
}

// An account and an employee are looked up by different ids, so a change of type empties the
// lookup. Going back to the first type does not bring B-1 back; the user has to choose again.
TEST_P(BudgetWindowTest, ChangingTheTypeClearsTheAccount)
{
    budget(BudgetKind::BillingAccount, acc);
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");
    inEditor(l.cmdEdit, [&](frmBudget* e) {
        EXPECT_EQ(e->windowTitle(), "Edit Budget");
        EXPECT_EQ(e->lblWhom->text(), "Account");
        EXPECT_EQ(e->txtLookup->txtField()->text(), "B-1");
        choose(e->cmbType, "Employee");
        EXPECT_EQ(e->lblWhom->text(), "Employee");
        choose(e->cmbType, "Billing Account");
        EXPECT_EQ(e->txtLookup->id(), 0);
        EXPECT_EQ(e->txtLookup->txtField()->text(), "");
    });
}

TEST_P(BudgetWindowTest, CalculatePastTheLargestAmountNamesTheAccountAndDays)
{
    // A billed and a pending charge whose sum no amount of the office holds.
    const int bill = invoiceRow(acc, InvoiceType::Invoice, money("50"));
    // One such charge fits below the limit of 922,337,203,685,477.58, but two make
    // 1,200,000,000,000,000 and do not.
    const Currency huge = money("600000000000000");
    charge(acc, ChargeType::Hour, huge, QDate(2026, 2, 10), BillableStatus::Billable, bill);
    // This one is on no bill and a day later than the billed one, so an end date of 2/10/2026 can
    // part the two.
    charge(acc, ChargeType::Hour, huge, QDate(2026, 2, 11));
    budget(BudgetKind::BillingAccount, acc);
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");

    // `refused` is the whole message: the days are named when a range is typed and left out when
    // both boxes are empty.
    struct Case { const char* name; QString start; QString end; QString refused; };
    const Case cases[] = {
        {"every day", "", "", "The charges of account B-1 add up to more than the office can hold: the largest amount is "
                              "922,337,203,685,477.58."},
        {"a range", "2/1/2026", "2/28/2026",
         "The charges of account B-1 from 2/1/2026 to 2/28/2026 add up to more than the office can hold: the largest "
         "amount is 922,337,203,685,477.58."},
    };
    inEditor(l.cmdEdit, [&](frmBudget* e) {
        for (const Case& c : cases) {
            messages->clear();
            type(e->txtStartdate->field(), c.start);
            type(e->txtEndDate->field(), c.end);
            QTest::mouseClick(e->cmdCalculate, Qt::LeftButton);
            EXPECT_EQ(messages->texts(), QStringList{c.refused}) << c.name;
            // A refused calculation leaves all twelve labels empty, so no partial sum can be taken
            // for a result.
            EXPECT_EQ(actuals(e), QStringList(12, "")) << c.name << ": no figure shown";
            EXPECT_TRUE(e->isVisible()) << c.name;
        }
        // One charge less, and the billed one alone fits.
        messages->clear();
        // Up to 2/10/2026 only the billed charge counts. It shows in Total and in Billed at its
        // own amount, as the two figures overlap and are not added to each other.
        type(e->txtStartdate->field(), "");
        type(e->txtEndDate->field(), "2/10/2026");
        QTest::mouseClick(e->cmdCalculate, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{});
        EXPECT_EQ(actuals(e)[0], "$600,000,000,000,000.00");
        EXPECT_EQ(actuals(e)[3], "$600,000,000,000,000.00") << "billed";
    });
    EXPECT_EQ(count("charges"), 2) << "nothing written";
}

TEST_P(BudgetWindowTest, CalculateShowsTheActualValuesBesideTheTargets)
{
    // The charge of 50 is marked Do Not Bill and also sits on this bill, so it counts under
    // Non-Billable and under Billed. The 999 on the other account must not appear in any figure.
    const int bill = invoiceRow(acc, InvoiceType::Invoice, money("50"));
    charge(acc, ChargeType::Hour, money("100"), QDate(2026, 1, 10));
    charge(acc, ChargeType::Hour, money("50"), QDate(2026, 2, 10), BillableStatus::DoNotBill, bill);
    charge(acc, ChargeType::Expense, money("30.25"), QDate(2026, 3, 10));
    charge(other, ChargeType::Hour, money("999"), QDate(2026, 2, 10));
    budget(BudgetKind::BillingAccount, acc);
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");

    struct Case { const char* name; QString start; QString end; QStringList expected; };
    // All charges: 100 + 50 + 30.25 = 180.25, of which 130.25 is billable. From 2/10 on, 50 +
    // 30.25 = 80.25 remain; up to and including 2/10 it is 100 + 50 = 150. Both end days count.
    const Case cases[] = {
        {"no dates: every charge of the account", "", "",
         // Total, Billable, Non-Billable, Billed: billed overlaps the other two.
         {"$180.25", "$130.25", "$50.00", "$50.00", "$150.00", "$100.00", "$50.00", "$50.00", "$30.25", "$30.25",
          "$0.00", "$0.00"}},
        {"a start only: from that day on", "2/10/2026", "",
         {"$80.25", "$30.25", "$50.00", "$50.00", "$50.00", "$0.00", "$50.00", "$50.00", "$30.25", "$30.25", "$0.00",
          "$0.00"}},
        {"up to the end day, whole", "", "2/10/2026",
         {"$150.00", "$100.00", "$50.00", "$50.00", "$150.00", "$100.00", "$50.00", "$50.00", "$0.00", "$0.00",
          "$0.00", "$0.00"}},
        {"start after end: nothing", "3/1/2026", "2/1/2026", QStringList(12, "$0.00")},
    };
    // One editor serves all the cases, so each calculation has to replace the figures of the one
    // before it.
    inEditor(l.cmdEdit, [&](frmBudget* e) {
        EXPECT_EQ(actuals(e), QStringList(12, "")) << "empty until Calculate";
        for (const Case& c : cases) {
            type(e->txtStartdate->field(), c.start);
            type(e->txtEndDate->field(), c.end);
            QTest::mouseClick(e->cmdCalculate, Qt::LeftButton);
            EXPECT_EQ(actuals(e), c.expected) << c.name;
        }
        // The range whose start lies after its end is not stored.
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        // Calculate answers a reversed range with zeros, while OK refuses to store it. The boxes
        // still hold the last case, 3/1/2026 to 2/1/2026.
        EXPECT_TRUE(e->isVisible());
        // The messages were not cleared on the way, so this single text also shows that the four
        // calculations told the user nothing.
        EXPECT_EQ(messages->texts(), QStringList{"The start of the date range must not lie after its end."});
    });
    const Budget stored = ReadBudgets(db(), Visibility::everyone(), {}).value(0);
    EXPECT_FALSE(stored.start.isValid()) << "cancelled after the refusal: stored as it was";
}

TEST_P(BudgetWindowTest, NoAccountIsToldAndCancelWritesNothing)
{
    // Opened for account 0, so the new budget has nobody to be for, and both Calculate and OK have
    // to ask for an account in words of their own.
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, 0));
    inEditor(l.cmdAdd, [&](frmBudget* e) {
        QTest::mouseClick(e->cmdCalculate, Qt::LeftButton);
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), (QStringList{"You must select an account before calculating.",
                                                  "You must select an account."}));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->focusWidget(), e->txtLookup->txtField()) << "the focus is in the lookup";
        EXPECT_EQ(actuals(e), QStringList(12, "")) << "nothing computed";
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count("budgets"), 0);
    // The list is refilled or left alone, but it gains no row for the cancelled budget.
    EXPECT_TRUE(column(0).isEmpty());
}

// The range is optional: a date of it that does not read is refused by its
// name, as typed, by Calculate and by OK, never taken for no limit.
TEST_P(BudgetWindowTest, ARangeDateThatDoesNotReadIsRefusedAsTyped)
{
    budget(BudgetKind::BillingAccount, acc);
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");
    // The message quotes the current day in the short format as its example, so the expected text
    // is built with the same function.
    const QString today = FormatShortDate(QDate::currentDate());
    inEditor(l.cmdEdit, [&](frmBudget* e) {
        // The boxes exist once the editor is open, which is why the cases are set up inside the
        // callback. 2/30/2026 has the form of a date but names no day; "abc" does not even have
        // the form.
        struct Case { const char* name; controls::vText* box; QString typed; QString message; };
        const Case cases[] = {
            {"start", e->txtStartdate, "2/30/2026",
             "\"Start\" is not a date. Enter it as, for example, " + today + ", or leave it empty."},
            {"end", e->txtEndDate, "abc",
             "\"End\" is not a date. Enter it as, for example, " + today + ", or leave it empty."},
        };
        for (const Case& c : cases) {
            type(c.box->field(), c.typed);
            // Leaving the box is the moment at which a field takes over or reformats its text. The
            // unreadable date has to survive that.
            QTest::keyClick(c.box->field(), Qt::Key_Tab);
            messages->clear();
            QTest::mouseClick(e->cmdCalculate, Qt::LeftButton);
            QTest::mouseClick(e->cmdOK, Qt::LeftButton);
            // The same message twice: once from Calculate and once from OK, so neither of them
            // lets the date pass as empty.
            EXPECT_EQ(messages->texts(), (QStringList{c.message, c.message})) << c.name;
            EXPECT_EQ(c.box->displayText(), c.typed) << c.name;
            EXPECT_EQ(actuals(e), QStringList(12, "")) << c.name << ": nothing computed";
            EXPECT_TRUE(e->isVisible()) << c.name;
            // Emptied so that the next case has one bad date in the editor, and the message it
            // gets can only be about its own box.
            type(c.box->field(), QString());
        }
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
}

// A range whose start lies after its end is refused with the focus on the
// start, where the user mends it; the focus stayed on OK.
TEST_P(BudgetWindowTest, AStartAfterTheEndIsRefusedWithTheFocusOnTheStart)
{
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    inEditor(l.cmdAdd, [&](frmBudget* e) {
        // The start lies a single day after the end, the smallest gap that has to be refused.
        e->txtStartdate->setText(QDate(2027, 6, 1).startOfDay());
        e->txtEndDate->setText(QDate(2027, 5, 31).startOfDay());
        // Puts the focus somewhere other than the expected place, so the check below proves that
        // the refusal moved it.
        e->cmdOK->setFocus();
        messages->clear();
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{"The start of the date range must not lie after its end."});
        EXPECT_TRUE(e->isVisible());
        // The editor's own focus widget: the application's is none while a
        // loaded machine has not made the editor the active window yet.
        EXPECT_EQ(e->focusWidget(), e->txtStartdate->field());
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count("budgets"), 0);
}

// A target past what the office can hold is refused by its name, left as
// typed, or left and shown; it was stored as 0 and the editor closed.
TEST_P(BudgetWindowTest, ATargetTooLargeToHoldIsRefusedByItsName)
{
    const int id = budget(BudgetKind::BillingAccount, acc);
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");
    // Names the last of the twelve targets, index 11, which is the box the oversized value is
    // typed into.
    const QString tooLarge = "\"Expenses Billed\" is larger than the office can hold: the largest amount is "
                             "922,337,203,685,477.58.";
    // With `leave` the box is left by Tab before OK, so the value has already been taken over and
    // shown; without it OK meets the text just as it was typed.
    struct Case { const char* name; bool leave; };
    const Case cases[] = {{"as typed", false}, {"left and shown", true}};
    // The row clicked above stays selected when the editor is cancelled, so the second case opens
    // the same budget without another click.
    for (const Case& c : cases) {
        inEditor(l.cmdEdit, [&](frmBudget* e) {
            // A good value in the first target. It must not reach the table either when another
            // target is refused.
            type(e->txtTarget[0]->field(), "1000");
            type(e->txtTarget[11]->field(), "99999999999999999");
            if (c.leave)
                QTest::keyClick(e->txtTarget[11]->field(), Qt::Key_Tab);
            messages->clear();
            QTest::mouseClick(e->cmdOK, Qt::LeftButton);
            EXPECT_EQ(messages->texts(), QStringList{tooLarge}) << c.name;
            EXPECT_TRUE(e->isVisible()) << c.name;
            EXPECT_EQ(e->focusWidget(), e->txtTarget[11]->field()) << c.name;
            QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
        });
        // Read by id and past the list, so the check sees what is stored and not what the window
        // shows.
        const std::optional<Budget> stored = ReadBudget(db(), id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->targets[0], Currency()) << c.name << ": nothing written";
    }
}

TEST_P(BudgetWindowTest, RefusedWriteThenCancelLeavesTheStoredBudget)
{
    const int id = budget(BudgetKind::BillingAccount, acc);
    // Refuses a write to budgets once `bldexp` is not zero. Of the two values typed below, 75 in
    // the last target sets this off; the 500 alone would be written.
    refuseWrites(db(), "budgets", "NEW.bldexp <> 0");
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("B-1");
    inEditor(l.cmdEdit, [&](frmBudget* e) {
        type(e->txtTarget[0]->field(), "500");
        type(e->txtTarget[11]->field(), "75");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages->texts().size(), 1);
        EXPECT_TRUE(e->isVisible()) << "the editor stays open with its values";
        // The field may show the amount in its own format, so the text is read back as an amount
        // before it is compared.
        EXPECT_EQ(Currency::parse(e->txtTarget[11]->text().toString()), money("75"));
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
    // The 500 was acceptable by itself, so a zero here shows that the budget is written as a whole
    // or not at all.
    EXPECT_EQ(ReadBudget(db(), id)->targets[0], Currency()) << "stored as it was";
}

TEST_P(BudgetWindowTest, DeleteRemovesOneBudgetAndAGoneOneIsTold)
{
    const int first = budget(BudgetKind::BillingAccount, acc, QDate(2026, 1, 1));
    // The underscore keeps the local apart from the method second(), which is called below and
    // would be hidden by a variable of the same name.
    const int second_ = budget(BudgetKind::BillingAccount, acc, QDate(2026, 2, 1));
    budget(BudgetKind::BillingAccount, acc, QDate(2026, 3, 1));
    frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
    clickRow("1/1/2026");
    QTest::mouseClick(l.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(count("budgets"), 2);
    EXPECT_FALSE(ReadBudget(db(), first).has_value());
    EXPECT_EQ(column(2), (QStringList{"2/1/2026", "3/1/2026"}));

    // Deleted behind the window's back: the list still shows the row of 2/1/2026, so it can be
    // selected although its budget is gone.
    second().Execute("DELETE FROM budgets WHERE id = ?", {second_});
    clickRow("2/1/2026");
    // Edit has to notice the missing row before it opens an editor on it.
    EXPECT_FALSE(opensADialog([&] { QTest::mouseClick(l.cmdEdit, Qt::LeftButton); }));
    EXPECT_EQ(messages->texts(), QStringList{"This budget no longer exists."});
    EXPECT_EQ(column(2), QStringList{"3/1/2026"}) << "refilled";
    EXPECT_EQ(count("budgets"), 1);

    // A budget the open list does not show. It is the one row left when Delete is pressed on a
    // stale row, so a delete that hit the wrong record would remove it.
    const int third = budget(BudgetKind::BillingAccount, other);
    second().Execute("DELETE FROM budgets WHERE id <> ?", {third});
    messages->clear();
    clickRow("3/1/2026");
    QTest::mouseClick(l.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{"This budget no longer exists."});
    EXPECT_TRUE(column(2).isEmpty()) << "refilled";
    EXPECT_TRUE(ReadBudget(db(), third).has_value()) << "the delete acted on no other row";
}

// A keyboard user Tabs to the list and presses Enter on a budget: it opens,
// and the list stays. Enter went on to the default button Close, so the
// window went away, and the row the list opens on was never chosen.
TEST_P(BudgetWindowTest, EnterOnARowOfTheListOpensItAndTheListStays)
{
    budget(BudgetKind::BillingAccount, acc, QDate(2026, 1, 1));
    budget(BudgetKind::BillingAccount, acc, QDate(2026, 2, 1));
    // `downs` is how often Down is pressed before Enter. With 0 the key goes to the row the list
    // stands on when it gets the focus, without the user having chosen it.
    struct Case { const char* name; int downs; QDate start; };
    const Case cases[] = {{"the row the list opens on", 0, QDate(2026, 1, 1)}, {"the row below it", 1, QDate(2026, 2, 1)}};
    for (const Case& c : cases) {
        frmBillList& l = open(BillListRequest::budgets(Show::AccountBudgets, acc));
        // Keys and focus need an active window, so without one the test stops here and reports no
        // wrong row.
        ASSERT_TRUE(showActive(&l));
        l.lst->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(l.lst, Qt::Key_Down);
        // Starts invalid in each round, so an editor that does not open fails the comparison with
        // the expected start.
        QDate opened;
        whenModal<frmBudget>([&](frmBudget* e) {
            opened = e->txtStartdate->text().toDate();
            e->reject();
        });
        QTest::keyClick(l.lst, Qt::Key_Return);
        EXPECT_EQ(opened, c.start) << c.name;
        EXPECT_TRUE(l.isVisible()) << c.name << ": the list went away";
    }
}

TEST_P(BudgetWindowTest, WithoutTheRightBudgetsAreReadOnly)
{
    budget(BudgetKind::Employee, 5);
    // Taken away after the budget is stored and before the list opens, as the list sets its
    // buttons by the rights it is given.
    access.rights.remove(rightIndex(Right::ModifyBudgets));
    frmBillList& l = open(BillListRequest::budgets(Show::EmployeeBudgets, 5));
    EXPECT_EQ(column(1), QStringList{"Ann Adviser"});
    EXPECT_FALSE(l.cmdAdd->isEnabled());
    EXPECT_FALSE(l.cmdEdit->isEnabled());
    EXPECT_FALSE(l.cmdDelete->isEnabled());
    clickRow("Ann Adviser");
    EXPECT_FALSE(opensADialog([&] {
        QTest::mouseDClick(l.lst->viewport(), Qt::LeftButton, {}, l.lst->visualItemRect(l.lst->topLevelItem(0)).center());
    })) << "a double-click does nothing";
    // Called directly, past the disabled button: the method checks the right itself, so another
    // way to it deletes nothing either.
    l.deleteSelected();
    // One message in total, so the click and the double-click before it were silent.
    EXPECT_EQ(messages->texts(), QStringList{"You do not have the proper access for requested operation (Modify Budgets)."});
    EXPECT_EQ(count("budgets"), 1);
}

} // namespace
