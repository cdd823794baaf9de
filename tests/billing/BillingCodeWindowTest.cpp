/*
 * Drives the billing code list and its editor through simulated clicks and key presses, then
 * compares what the widgets show with what the billcode table holds. A test writes its rows first
 * and then opens the list with a BillListRequest, because rows changed behind an open list show up
 * at its next refill. The editor is modal, so the steps and checks meant for it are handed to
 * inEditor, which arranges for them to run while the click that opens the editor is still in
 * progress. The fixture's database, access rights and recorded messages are shared by the steps of
 * a test, so messages are cleared before a step that expects an exact set of them.
 */
#include "BillingWindowTestSupport.h"
#include "billing/BillingCodeStore.h"
#include "billing/BudgetStore.h"
#include "billing/ui/frmBillingCodes.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "support/RefusedWrites.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

using Codes = BillListRequest::Codes;

// Adds to the window fixture a way to act inside the modal editor and a way to read a code back by
// its name.
class BillingCodeWindowTest : public BillingWindowTest {
protected:
    /// Clicks `button` of the list and runs `act` on the code editor it opens.
    void inEditor(QPushButton* button, std::function<void(frmBillingCodes*)> act)
    {
        // Set from inside the callback and checked after the click. Without it, an editor that
        // fails to open would skip every expectation in `act` and the test would still pass.
        bool ran = false;
        // Has to be arranged before the click, since a modal dialog keeps the click from returning
        // until it is closed.
        whenModal<frmBillingCodes>([&](frmBillingCodes* editor) {
            act(editor);
            ran = true;
            // An `act` that ended with a successful OK or with Cancel has closed the editor
            // already. One that just looked, or whose OK was refused, leaves it open, and
            // rejecting it lets the click return with nothing saved.
            if (editor->isVisible())
                editor->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran) << "the editor did not open";
    }
    // Looks up the id by name and then reads the whole record. An invalid QVariant means that no
    // row has the name and gives nullopt. Names must be unique within a test, or the row found is
    // not determined.
    std::optional<BillingCode> stored(const QString& code)
    {
        const QVariant id = db().scalar("SELECT id FROM billcode WHERE Code = ?", {code});
        return id.isValid() ? ReadBillingCode(db(), id.toInt()) : std::nullopt;
    }
};
TAVRELL_BOTH_ENGINES(BillingCodeWindowTest);

TEST_P(BillingCodeWindowTest, FiltersListTheCodesTheyName)
{
    // Employee 5 is Ann Adviser and 6 is Bob Broker. The five codes differ in account, employee
    // and type, so that each filter below has something to leave out.
    const int acc = account(5, "B-1");
    billingCode("ANY");
    billingCode("FOR-ACCOUNT", ChargeType::Hour, 0, acc);
    billingCode("ANNS", ChargeType::FlatRate, 5);
    billingCode("BOBS", ChargeType::Hour, 6);
    billingCode("MILEAGE", ChargeType::Expense);

    struct Case { const char* name; BillListRequest request; QStringList codes; bool lookupShown; };
    // ANY belongs to no account or employee and is missing as soon as one of them is chosen.
    // Account id 0 means none is chosen and lists the same four codes as Show All. MILEAGE appears
    // under the expense request alone, and the account passed with that request does not narrow
    // it.
    const Case cases[] = {
        {"show all", BillListRequest::codes(Codes::ShowAll, 0), {"ANNS", "ANY", "BOBS", "FOR-ACCOUNT"}, false},
        {"an account, without the codes for any account", BillListRequest::codes(Codes::BillingAccount, acc),
         {"FOR-ACCOUNT"}, true},
        {"no account in the lookup", BillListRequest::codes(Codes::BillingAccount, 0),
         {"ANNS", "ANY", "BOBS", "FOR-ACCOUNT"}, true},
        {"an employee, without the codes for any employee", BillListRequest::codes(Codes::Employee, 5), {"ANNS"},
         true},
        {"expense codes", BillListRequest::codes(Codes::Expenses, acc), {"MILEAGE"}, false},
    };
    for (const Case& c : cases) {
        frmBillList& l = open(c.request);
        EXPECT_EQ(column(0), c.codes) << c.name;
        EXPECT_EQ(l.txtAccount->isVisible(), c.lookupShown) << c.name;
        // The expense list has no second filter to offer, so the filter box is hidden there along
        // with the lookup.
        EXPECT_EQ(l.cmbFilter->isVisible(), c.request.filter != int(Codes::Expenses)) << c.name;
        EXPECT_EQ(l.windowTitle(), "Billing Codes");
    }
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
}

TEST_P(BillingCodeWindowTest, ListShowsRateAccountAndEmployee)
{
    const int acc = account(5, "B-1");
    const int id = billingCode("REVIEW", ChargeType::Hour, 5, acc);
    db().Execute("UPDATE billcode SET Rate = ? WHERE id = ?", {bound(money("1234.5")), id});
    billingCode("FREE");
    // A default Currency is zero, and it must show as $0.00 and not as a blank cell.
    db().Execute("UPDATE billcode SET Rate = ? WHERE Code = 'FREE'", {bound(Currency())});

    frmBillList& l = open(BillListRequest::codes(Codes::ShowAll, 0));
    EXPECT_EQ(l.lst->headerItem()->text(0), "Code");
    // FREE sorts before REVIEW, so the first entry of each column below belongs to FREE and the
    // second to REVIEW.
    EXPECT_EQ(column(0), (QStringList{"FREE", "REVIEW"}));
    EXPECT_EQ(column(1), (QStringList{"$0.00", "$1,234.50"})) << "a zero rate shows as an amount";
    EXPECT_EQ(column(2), (QStringList{"", "B-1"}));
    // FREE was made without an employee, which is stored as user 0 and shown as All Users; its
    // missing account stays blank.
    EXPECT_EQ(column(3), (QStringList{"All Users", "Ann Adviser"}));
}

TEST_P(BillingCodeWindowTest, CodeOfTheChargeEditorIsPreselectedWhenItMatchesExactly)
{
    const int acc = account();
    billingCode("ALPHA", ChargeType::Hour, 0, acc);
    billingCode("Beta", ChargeType::Hour, 0, acc);
    struct Case { const char* name; QString code; QString selected; };
    // "BETA" differs from the stored "Beta" in case alone and must select nothing, so a comparison
    // that ignores case would fail here.
    const Case cases[] = {
        {"exact", "Beta", "Beta"},
        {"other letter case", "BETA", ""},
        {"no such code", "GAMMA", ""},
        {"none given", "", ""},
    };
    for (const Case& c : cases) {
        frmBillList& l = open(BillListRequest::codes(Codes::BillingAccount, acc, c.code));
        // With nothing selected, a null QString is compared with an empty one; Qt treats the two
        // as equal.
        const QList<QTreeWidgetItem*> selected = l.lst->selectedItems();
        EXPECT_EQ(selected.isEmpty() ? QString() : selected.first()->text(0), c.selected) << c.name;
    }
}

TEST_P(BillingCodeWindowTest, ChoosingTypeAndFilterWithTheKeyboardRefills)
{
    billingCode("ANNS", ChargeType::Hour, 5);
    billingCode("BOBS", ChargeType::Hour, 6);
    billingCode("MILEAGE", ChargeType::Expense);
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    EXPECT_EQ(column(0), QStringList{"ANNS"});
    EXPECT_EQ(l.lblAccount->text(), "Employee");
    EXPECT_EQ(l.txtAccount->cmbField()->currentText(), "Ann Adviser");

    // Moves the lookup from id 5 to id 6, which also leaves an employee id in it for the filter
    // change further down.
    choose(l.txtAccount->cmbField(), "Bob Broker");
    EXPECT_EQ(column(0), QStringList{"BOBS"}) << "picking another employee refills";

    choose(l.cmbFilter, "Show All");
    EXPECT_FALSE(l.txtAccount->isVisible());
    EXPECT_EQ(column(0), (QStringList{"ANNS", "BOBS"}));

    choose(l.cmbFilter, "Billing Account");
    EXPECT_EQ(l.lblAccount->text(), "Account");
    // The lookup is shared by both filters. If Bob's 6 survived the switch, it would be read as an
    // account id; reset to 0, it means no account, and both hourly codes are listed.
    EXPECT_EQ(l.txtAccount->id(), 0) << "an employee's id is no account";
    EXPECT_EQ(column(0), (QStringList{"ANNS", "BOBS"}));

    // Changing the type hides the second filter and its lookup together, and the list then holds
    // expense codes whatever was chosen there before.
    choose(l.cmbTypeFilter, "Expense Codes");
    EXPECT_FALSE(l.cmbFilter->isVisible());
    EXPECT_FALSE(l.txtAccount->isVisible());
    EXPECT_EQ(column(0), QStringList{"MILEAGE"});
    EXPECT_EQ(l.nTypeFilter, 1);
}

TEST_P(BillingCodeWindowTest, NewCodeUnderShowAllIsTheUsersAndShownLast)
{
    billingCode("ALPHA");
    billingCode("ZETA");
    frmBillList& l = open(BillListRequest::codes(Codes::ShowAll, 0));
    // The first checks cover the values a new code starts with; the employee and the tax type are
    // left as they are and must reach the stored row unchanged.
    inEditor(l.cmdAdd, [&](frmBillingCodes* e) {
        EXPECT_EQ(e->windowTitle(), "New Billing Code");
        EXPECT_EQ(e->txtCode->displayText(), "New Code");
        EXPECT_EQ(e->cmbCType->currentText(), "No Tax") << "a new code carries no tax";
        EXPECT_EQ(e->txtEmployee->cmbField()->currentText(), "Ann Adviser") << "limited to the current user";
        EXPECT_EQ(e->cmbTimeType->currentText(), "Hour");
        type(e->txtCode->field(), "BETA");
        type(e->txtRate->field(), "150");
        QTest::keyClicks(e->txtDescription, "Planning meeting");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        // A successful save closes the editor by itself, so inEditor has nothing left to reject.
        EXPECT_FALSE(e->isVisible());
    });
    const auto beta = stored("BETA");
    ASSERT_TRUE(beta.has_value());
    EXPECT_EQ(beta->userId, 5);
    EXPECT_EQ(beta->accountId, 0);
    EXPECT_EQ(beta->rate, money("150"));
    EXPECT_EQ(beta->taxType, ChargeTaxType::NoTax);
    EXPECT_EQ(beta->type, ChargeType::Hour);
    EXPECT_EQ(beta->description, "Planning meeting");
    // The saved row is appended without sorting, so BETA stands after ZETA. FillList below reads
    // the codes again in order and moves it between ALPHA and ZETA.
    EXPECT_EQ(column(0), (QStringList{"ALPHA", "ZETA", "BETA"})) << "shown last until the next fill";
    EXPECT_EQ(column(3).last(), "Ann Adviser");
    // Edit is enabled without a click on any row, so the new row is left chosen and can be edited
    // at once.
    EXPECT_TRUE(l.cmdEdit->isEnabled());
    l.FillList();
    EXPECT_EQ(column(0), (QStringList{"ALPHA", "BETA", "ZETA"}));
}

TEST_P(BillingCodeWindowTest, NewCodeTakesTheFiltersAccountOrEmployee)
{
    const int acc = account(5, "B-7");
    struct Case { const char* name; BillListRequest request; int user; int account; ChargeType type; };
    // The employee case uses 6, not the current user 5, to show that the filter's employee
    // replaces the default one. The expense case passes an account and still expects 0 for both
    // user and account.
    const Case cases[] = {
        {"billing account", BillListRequest::codes(Codes::BillingAccount, acc), 0, acc, ChargeType::Hour},
        {"employee", BillListRequest::codes(Codes::Employee, 6), 6, 0, ChargeType::Hour},
        {"expense codes", BillListRequest::codes(Codes::Expenses, acc), 0, 0, ChargeType::Expense},
    };
    int n = 0;
    for (const Case& c : cases) {
        frmBillList& l = open(c.request);
        // Gives CODE1, CODE2 and CODE3, because stored() finds a row by name and the rows of
        // earlier cases remain in the table.
        const QString name = QStringLiteral("CODE%1").arg(++n);
        inEditor(l.cmdAdd, [&](frmBillingCodes* e) {
            type(e->txtCode->field(), name);
            QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        });
        const auto code = stored(name);
        // Must stop the test on a missing row, since the lines below dereference the optional.
        ASSERT_TRUE(code.has_value()) << c.name;
        EXPECT_EQ(code->userId, c.user) << c.name;
        EXPECT_EQ(code->accountId, c.account) << c.name;
        EXPECT_EQ(code->type, c.type) << c.name;
        EXPECT_EQ(column(0).last(), name) << c.name;
    }
    // The list open at this point is the one from the last case. It holds CODE3 alone, as the two
    // earlier codes are hourly, so the column is a single blank cell.
    EXPECT_EQ(column(2), QStringList{""}) << "expense codes have no account";
}

TEST_P(BillingCodeWindowTest, ExpenseCodeIsSavedForAnyEmployeeAndAccount)
{
    const int acc = account(5, "B-1");
    // Starts with both an employee and an account, so that the zeros expected after saving show
    // that both were cleared.
    billingCode("TRAVEL", ChargeType::Hour, 5, acc);
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    clickRow("TRAVEL");
    inEditor(l.cmdEdit, [&](frmBillingCodes* e) {
        EXPECT_EQ(e->windowTitle(), "Edit Billing Code");
        EXPECT_EQ(e->txtAccount->txtField()->text(), "B-1");
        // Choosing Expense hides the fields that do not apply to it. Their former values must not
        // be saved behind the user's back, which the stored ids confirm.
        choose(e->cmbType, "Expense");
        EXPECT_FALSE(e->txtEmployee->isVisible());
        EXPECT_FALSE(e->txtAccount->isVisible());
        EXPECT_FALSE(e->cmbTimeType->isVisible());
        EXPECT_EQ(e->lblRate->text(), "Price");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
    });
    const auto code = stored("TRAVEL");
    EXPECT_EQ(code->type, ChargeType::Expense);
    EXPECT_EQ(code->userId, 0);
    EXPECT_EQ(code->accountId, 0);
    // The list is still filtered on employee 5, and the code now has user 0 and the expense type,
    // so the refill after the save drops it.
    EXPECT_TRUE(column(0).isEmpty()) << "refilled: no longer Ann's code";
}

TEST_P(BillingCodeWindowTest, FormerExpenseCodeIsBilledByTheHour)
{
    billingCode("COPIES", ChargeType::Expense);
    frmBillList& l = open(BillListRequest::codes(Codes::Expenses, 0));
    clickRow("COPIES");
    inEditor(l.cmdEdit, [&](frmBillingCodes* e) {
        EXPECT_EQ(e->lblRate->text(), "Price");
        // An expense code has no time unit of its own. Changing it to a product or service has to
        // supply one, and the box that reappears stands at Hour, which is the type saved.
        choose(e->cmbType, "Product or Service");
        EXPECT_TRUE(e->cmbTimeType->isVisible());
        EXPECT_EQ(e->cmbTimeType->currentText(), "Hour");
        EXPECT_EQ(e->lblRate->text(), "Rate");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(stored("COPIES")->type, ChargeType::Hour);
}

TEST_P(BillingCodeWindowTest, ContingencyPresetsThePercentageAndKeepsAStoredOne)
{
    const int id = billingCode("ESTATE", ChargeType::Hour, 5);
    db().Execute("UPDATE billcode SET Rate = ? WHERE id = ?", {bound(money("120")), id});
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    clickRow("ESTATE");
    inEditor(l.cmdEdit, [&](frmBillingCodes* e) {
        EXPECT_EQ(e->lblRate->text(), "Rate");
        EXPECT_EQ(e->txtRate->displayText(), "$120.00");
        // Choosing Contingency changes the meaning of the rate field from an amount to a
        // percentage. The old $120.00 is replaced by 33.00, shown without a currency sign but
        // stored in the same Rate column.
        choose(e->cmbTimeType, "Contingency");
        EXPECT_EQ(e->lblRate->text(), "Percentage");
        EXPECT_EQ(e->txtRate->displayText(), "33.00");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(stored("ESTATE")->rate, money("33"));
    EXPECT_EQ(stored("ESTATE")->type, ChargeType::Contingency);

    // 27.5 differs from the preset 33, so an editor that applied the preset while loading would be
    // caught. The list is not refilled after this update, so the value seen below also shows that
    // the editor reads the stored row.
    db().Execute("UPDATE billcode SET Rate = ? WHERE id = ?", {bound(money("27.5")), id});
    clickRow("ESTATE");
    inEditor(l.cmdEdit, [&](frmBillingCodes* e) {
        EXPECT_EQ(e->cmbTimeType->currentText(), "Contingency");
        EXPECT_EQ(e->lblRate->text(), "Percentage");
        EXPECT_EQ(e->txtRate->displayText(), "27.50") << "the stored percentage, not the preset";
    });
    // The callback left the editor open, so inEditor rejected it and the row must hold what the
    // update wrote.
    EXPECT_EQ(stored("ESTATE")->rate, money("27.5")) << "cancelled: nothing written";
}

TEST_P(BillingCodeWindowTest, DeletingACodeLeavesItsCharges)
{
    const int acc = account();
    billingCode("HOUR", ChargeType::Hour, 5);
    billingCode("OTHER", ChargeType::Hour, 5);
    const int chargeId = charge(acc, ChargeType::Hour, money("50"), QDate(2026, 3, 1));
    // A charge keeps the code as text, so its HOUR outlives the billcode row of that name. The
    // update needs no condition, as there is one charge.
    db().Execute("UPDATE charges SET code = ?", {"HOUR"});
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    clickRow("HOUR");
    QTest::mouseClick(l.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(column(0), QStringList{"OTHER"});
    EXPECT_EQ(count("billcode"), 1);
    EXPECT_EQ(db().scalar("SELECT code FROM charges WHERE id = ?", {chargeId}).toString(), "HOUR");
    EXPECT_TRUE(messages->texts().isEmpty()) << "no question before deleting";
}

TEST_P(BillingCodeWindowTest, RowDeletedElsewhereIsToldAndNoOtherRowIsTouched)
{
    const int gone = billingCode("GONE", ChargeType::Hour, 5);
    billingCode("KEPT", ChargeType::Hour, 5);
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    // Deletes through a second connection, so the open list knows nothing of it and still offers
    // the row.
    second().Execute("DELETE FROM billcode WHERE id = ?", {gone});

    clickRow("GONE");
    // Edit has to notice the missing row before it opens an editor, tell the user and refill the
    // list.
    EXPECT_FALSE(opensADialog([&] { QTest::mouseClick(l.cmdEdit, Qt::LeftButton); }));
    EXPECT_EQ(messages->texts(), QStringList{"This billing code no longer exists."});
    EXPECT_EQ(column(0), QStringList{"KEPT"}) << "refilled";

    const int kept = db().scalar("SELECT id FROM billcode WHERE Code = 'KEPT'").toInt();
    // Added while KEPT still exists, so the two cannot share an id. It is also the one row left
    // once KEPT is gone, so a delete that hit the wrong row would empty the table.
    billingCode("AFTER", ChargeType::Hour, 5);
    second().Execute("DELETE FROM billcode WHERE id = ?", {kept});
    messages->clear();
    clickRow("KEPT");
    QTest::mouseClick(l.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{"This billing code no longer exists."});
    EXPECT_EQ(column(0), QStringList{"AFTER"});
    EXPECT_EQ(count("billcode", "Code = 'AFTER'"), 1) << "the delete acted on no other row";
}

TEST_P(BillingCodeWindowTest, EditAndDeleteWaitForARowToBeChosen)
{
    // Both lists open with no row chosen: Edit and Delete did nothing then.
    billingCode("ANNS", ChargeType::Hour, 5);
    const int acc = account(5, "B-1");
    Budget budget;
    budget.kind = BudgetKind::BillingAccount;
    budget.parentId = acc;
    SaveBudget(db(), access, budget);
    // The same window lists billing codes and budgets, so the rule for the buttons is checked for
    // both kinds. The budget's row is found by the name of its account.
    const std::pair<BillListRequest, QString> lists[] = {
        {BillListRequest::codes(Codes::Employee, 5), "ANNS"},
        {BillListRequest::budgets(BudgetFilter::Show::AccountBudgets, acc), "B-1"},
    };
    for (const auto& [request, row] : lists) {
        SCOPED_TRACE(row.toStdString());
        frmBillList& l = open(request);
        // The later checks count on a single row: once it is deleted, no other row can be chosen
        // and the buttons must go back to disabled.
        ASSERT_EQ(l.lst->topLevelItemCount(), 1);
        EXPECT_TRUE(l.cmdAdd->isEnabled());
        EXPECT_FALSE(l.cmdEdit->isEnabled());
        EXPECT_FALSE(l.cmdDelete->isEnabled());
        clickRow(row);
        EXPECT_TRUE(l.cmdEdit->isEnabled());
        EXPECT_TRUE(l.cmdDelete->isEnabled());
        QTest::mouseClick(l.cmdDelete, Qt::LeftButton);
        EXPECT_EQ(l.lst->topLevelItemCount(), 0);
        EXPECT_FALSE(l.cmdEdit->isEnabled());
        EXPECT_FALSE(l.cmdDelete->isEnabled());
    }
    EXPECT_EQ(count("billcode"), 0);
    EXPECT_EQ(count("budgets"), 0);
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(" | ").toStdString();
}

TEST_P(BillingCodeWindowTest, WithoutTheRightTheListIsReadOnlyAndTheOperationsRefuse)
{
    billingCode("ANNS", ChargeType::Hour, 5);
    // Taken away before the list is opened, so the buttons are expected to be disabled from the
    // start.
    access.rights.remove(rightIndex(Right::ModifyBillingCodes));
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    EXPECT_EQ(column(0), QStringList{"ANNS"}) << "the codes are shown";
    EXPECT_FALSE(l.cmdAdd->isEnabled());
    EXPECT_FALSE(l.cmdEdit->isEnabled());
    EXPECT_FALSE(l.cmdDelete->isEnabled());

    const QString refused = "You do not have the proper access for requested operation (Modify Billing Codes).";
    clickRow("ANNS");
    // Called directly, because a disabled button ignores clicks. The operation must check the
    // right itself and not rely on the button's state.
    l.deleteSelected();
    EXPECT_EQ(messages->texts(), QStringList{refused});
    EXPECT_EQ(count("billcode"), 1);
    messages->clear();
    // Chosen again so that editSelected has a row to work on, and its refusal comes from the
    // missing right and not from an empty choice.
    clickRow("ANNS");
    l.editSelected();
    l.addNew();
    // One refusal comes from editSelected and one from addNew.
    EXPECT_EQ(messages->texts(), (QStringList{refused, refused})) << "no editor opens";

    // An editor opened by another road stores nothing either.
    frmBillingCodes editor(db(), access);
    BillingCode code = newBillingCode(false);
    editor.load(code);
    editor.show();
    messages->clear();
    EXPECT_FALSE(editor.ok());
    EXPECT_EQ(messages->texts(), QStringList{refused});
    // A refused ok() leaves the editor marked as cancelled, so a caller that looks at bCanceled
    // does not take the code as saved.
    EXPECT_TRUE(editor.bCanceled);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(count("billcode"), 1);
}

TEST_P(BillingCodeWindowTest, ACodeWithoutItsNameIsRefusedAndTheEditorStaysOpen)
{
    // A nameless code was stored and offered as a blank entry to every charge.
    const int alpha = billingCode("ALPHA", ChargeType::Hour, 5);
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    // Blanks alone count as no name, just like an empty field. With the two buttons this makes
    // four passes, covering both a new code and an existing one.
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(std::string("typed \"") + typed + "\"");
        for (QPushButton* button : {l.cmdAdd, l.cmdEdit}) {
            messages->clear();
            // Edit needs a chosen row; for Add the choice makes no difference.
            clickRow("ALPHA");
            inEditor(button, [&](frmBillingCodes* e) {
                type(e->txtCode->field(), QString::fromLatin1(typed));
                type(e->txtRate->field(), "80");
                QTest::mouseClick(e->cmdOK, Qt::LeftButton);
                EXPECT_EQ(messages->texts(), QStringList{"You must enter a billing code."});
                EXPECT_TRUE(e->isVisible()) << "the editor stays open";
                // The rate typed before the refusal must still be in the field, so the user has
                // just the name to correct.
                EXPECT_EQ(Currency::parse(e->txtRate->text().toString()), money("80"));
            });
        }
    }
    EXPECT_EQ(count("billcode"), 1);
    ASSERT_TRUE(ReadBillingCode(db(), alpha).has_value());
    // An Edit pass that saved anyway would have blanked this name without changing the row count,
    // so the name is checked as well.
    EXPECT_EQ(ReadBillingCode(db(), alpha)->code, "ALPHA");
    EXPECT_EQ(column(0), QStringList{"ALPHA"});
}

// A rate past what the office can hold is refused by its name, as typed or
// left and shown; it was stored as a rate of 0 and the editor closed.
TEST_P(BillingCodeWindowTest, ARateTooLargeToHoldIsRefusedByItsName)
{
    const int alpha = billingCode("ALPHA", ChargeType::Hour, 5);
    // Remembered before any editing, so the last check does not depend on the rate that
    // billingCode gives a new row.
    const Currency rate = ReadBillingCode(db(), alpha).value().rate;
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    // In the first pass OK is clicked straight after typing. In the second, Tab leaves the field
    // first, so its text has been through the field's own handling before OK reads it. Both must
    // end in the same refusal.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left and shown" : "as typed");
        messages->clear();
        clickRow("ALPHA");
        inEditor(l.cmdEdit, [&](frmBillingCodes* e) {
            // About a hundred times the largest amount named in the message below.
            type(e->txtRate->field(), "99999999999999999");
            if (leave)
                QTest::keyClick(e->txtRate->field(), Qt::Key_Tab);
            QTest::mouseClick(e->cmdOK, Qt::LeftButton);
            EXPECT_EQ(messages->texts(), QStringList{"\"Rate\" is larger than the office can hold: the largest amount is "
                                                     "922,337,203,685,477.58."});
            EXPECT_TRUE(e->isVisible()) << "the editor stays open";
            // The focus has to be in the rate field again, even in the pass where Tab had moved it
            // away.
            EXPECT_EQ(e->focusWidget(), e->txtRate->field());
        });
    }
    EXPECT_EQ(ReadBillingCode(db(), alpha).value().rate, rate) << "the stored rate stays";
}

TEST_P(BillingCodeWindowTest, RefusedWriteKeepsTheEditorOpenWithItsValues)
{
    billingCode("ALPHA", ChargeType::Hour, 5);
    // Set up after ALPHA is stored and limited to the name REFUSED, so that just the write made by
    // the editor fails.
    refuseWrites(db(), "billcode", "NEW.Code = 'REFUSED'");
    frmBillList& l = open(BillListRequest::codes(Codes::Employee, 5));
    inEditor(l.cmdAdd, [&](frmBillingCodes* e) {
        type(e->txtCode->field(), "REFUSED");
        type(e->txtRate->field(), "80");
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        // The failed write must be reported once; its wording is not checked.
        EXPECT_EQ(messages->texts().size(), 1);
        EXPECT_TRUE(e->isVisible()) << "the editor stays open";
        EXPECT_EQ(e->txtCode->displayText(), "REFUSED");
        EXPECT_EQ(Currency::parse(e->txtRate->text().toString()), money("80"));
        // Cancel closes the editor here, so the test also covers leaving it by its own button
        // after a failed write.
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count("billcode"), 1);
    // The list appends a new code after a successful save; a refused one must leave no row behind.
    EXPECT_EQ(column(0), QStringList{"ALPHA"});
}

} // namespace
