/*
 * Drives the charge editor as a user would and checks the portfolio fee it shows and saves. A test
 * stores a fee arrangement and investment accounts with month-end values, calls openFee() to load
 * the editor on a new charge and choose the fee kind, and then reads the list through rows() and
 * the labels beside it. Some tests go on to toggle accounts, type another day, change the billing
 * account or save and read the charges table. The values are stored for the day computed in SetUp,
 * which must match the one the dialog finds for a monthly cycle.
 */
#include "BillingWindowTestSupport.h"
#include "billing/PortfolioFee.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/frmEditCost.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/RecSet.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

/// The fee tab of the charge editor over a billing account whose client holds
/// investment accounts with month-end values of the as-of day of today.
class PortfolioFeeDialogTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        access.rights << rightIndex(Right::ModifyChargesWIP);
        // The day depends on the current date, as the dialog's does, so no expected date is fixed
        // here. Dereferencing is fine because the monthly cycle yields a day.
        day = *FeeAsOfDate(int(BillingCycle::Monthly), QDate::currentDate());
    }
    void TearDown() override
    {
        // Released in reverse order of use: the tester watches the model of the dialog's list, the
        // dialog works on the record set, and the record set came from the connection that the
        // base class looks after.
        listTester.reset();
        dialog.reset();
        rs.reset();
        BillingWindowTest::TearDown();
    }
    /// The arrangement of `billing`: the three tiers, monthly unless told.
    void arrangement(int billing, bool household, const char* discount = "0", int cycle = 3)
    {
        // percent7 applies beyond the last bound in use: 600,000 is charged 0.50 %. The bounds and
        // percents between the third and the seventh are left out of the insert.
        db().Execute("INSERT INTO billsetup (accid, range1, range2, range3, percent1, percent2, percent3, percent7, "
                     "discount, Cycle, household) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {billing, bound(money("100000")), bound(money("250000")), bound(money("500000")),
                      bound(money("1.25")), bound(money("1")), bound(money("0.75")), bound(money("0.5")),
                      bound(money(discount)), cycle, household});
    }
    /// An investment account of the billing account's client, with a month-end
    /// value of the as-of day unless `value` is null.
    int investment(int billing, const QString& number, const char* value)
    {
        const int id = int(db().insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (2, ?, ?)"), {number, contactOf(billing)}));
        // A null value leaves the account without a balance row, which the dialog reports as a
        // missing month end. A value of "0" would store a row.
        if (value)
            db().Execute(
                QStringLiteral("INSERT INTO balance (accid, end_date, bal_type, market_val) VALUES (?, ?, 0, ?)"),
                {id, QDateTime(day, QTime(0, 0)), bound(money(value))});
        return id;
    }
    /// The editor on a new charge of `billing`, the fee kind chosen with a click.
    frmEditCost& openFee(int billing)
    {
        // A test may open the editor twice, so the previous set is released first, in the same
        // order as in TearDown.
        listTester.reset();
        dialog.reset();
        // No charge has the id -1, so the record set opens empty with the columns of the table,
        // ready for AddNew.
        rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1});
        rs->AddNew();
        // The billing account goes into the new record before load(), which has no other argument
        // to learn it from.
        rs->setCols(QStringLiteral("AccId"), billing);
        dialog = std::make_unique<frmEditCost>(ChargeEditorContext{.db = db(), .access = access});
        // Checks the list's model for consistency while the dialog fills and changes it. In
        // Warning mode a violation is logged and does not abort the run.
        listTester = std::make_unique<QAbstractItemModelTester>(
            dialog->lstAccountValues->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // EXPECT and not ASSERT, since the ASSERT macros need a function that returns void.
        EXPECT_TRUE(showActive(dialog.get()));
        EXPECT_TRUE(dialog->load({.rs = *rs, .isNew = true}));
        clickIndicator(dialog->optChargeType[frmEditCost::PortfolioFee]);
        return *dialog;
    }
    /// The rows of the list as shown: check mark, then the four columns.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog->lstAccountValues->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = dialog->lstAccountValues->topLevelItem(i);
            QStringList cells{item->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")};
            // The columns are account number, value, fee and fee after discount, in the order in
            // which row() builds its expected text.
            for (int c = 0; c < 4; ++c)
                cells << item->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString row(bool checked, const char* number, const char* value, const char* fee = nullptr,
                       const char* afterDiscount = nullptr)
    {
        // Without a fee the last two cells are empty, as the list shows an unchecked account.
        // Amounts pass through amountText so that the expected text has the dialog's format.
        return QStringList{checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"), QString::fromLatin1(number),
                           amountText(money(value)), fee ? amountText(money(fee)) : QString(),
                           afterDiscount ? amountText(money(afterDiscount)) : QString()}
            .join(QLatin1Char('|'));
    }
    /// Toggles the check mark of row `i` with the space bar, as a user does.
    void toggle(int i)
    {
        QTreeWidget* list = dialog->lstAccountValues;
        list->setFocus();
        // The space bar acts on the current item, so the row has to be made current first.
        list->setCurrentItem(list->topLevelItem(i));
        QTest::keyClick(list, Qt::Key_Space);
    }
    QString asOfText() const { return dialog->txtAsOf->displayText(); }

    QDate day;
    std::unique_ptr<RecSet> rs;
    std::unique_ptr<frmEditCost> dialog;
    std::unique_ptr<QAbstractItemModelTester> listTester;
};
TAVRELL_BOTH_ENGINES(PortfolioFeeDialogTest);

// A tier's percent of more than two decimals is the rate the fee is charged
// at and the rate stored with it: the charge said 1.13 % of 250,000.00 while
// its total was 1.125 % of it.
TEST_P(PortfolioFeeDialogTest, ATierPercentPastTwoDecimalsIsStoredAsCharged)
{
    const int billing = account();
    arrangement(billing, false);
    // 250,000 lies exactly on the second bound and so falls in the third tier. At 1.125 % it costs
    // 2,812.50; a rate rounded to 1.13 would give 2,825.00.
    db().Execute("UPDATE billsetup SET percent3 = ? WHERE accid = ?", {bound(money("1.125")), billing});
    investment(billing, QStringLiteral("T-1"), "250000");

    frmEditCost& d = openFee(billing);
    EXPECT_EQ(d.lblTotalCharge->text(), amountText(money("2812.50")));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    // A failed save leaves the dialog cancelled; the messages it showed are printed to tell why.
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(QLatin1Char('\n')).toStdString();
    const int id = db().scalar(QStringLiteral("SELECT id FROM charges")).toInt();
    EXPECT_EQ(BillingTest::column("charges", "cost", id), money("1.125"));
    EXPECT_EQ(BillingTest::column("charges", "Total", id), money("2812.50"));
}

TEST_P(PortfolioFeeDialogTest, AHouseholdIsChargedTogetherAndSavedAsOneContingencyCharge)
{
    const int billing = account();
    // The household's 250,000 decides the tier, so 0.75 % applies to both accounts, although
    // either alone would be charged 1.00 %. The fees of 1,125 and 750 make 1,875, and 10 % off
    // leaves 1,687.50.
    arrangement(billing, true, "10");
    investment(billing, QStringLiteral("H-1"), "150000");
    investment(billing, QStringLiteral("H-2"), "100000");

    frmEditCost& d = openFee(billing);
    // Choosing the fee kind swaps the tabs and hides or disables the controls that do not serve a
    // fee.
    EXPECT_TRUE(d.SSTab1->isTabVisible(1));
    EXPECT_FALSE(d.SSTab1->isTabVisible(0));
    EXPECT_EQ(d.SSTab1->currentIndex(), 1);
    EXPECT_FALSE(d.cmdSave->isVisible());
    EXPECT_FALSE(d.cmdEditRates->isVisible());
    EXPECT_FALSE(d.cmbCType->isEnabled());
    EXPECT_EQ(d.txtAsOf->text().toDateTime().date(), day);
    EXPECT_EQ(rows(), (QStringList{row(true, "H-1", "150000", "1125", "1012.50"),
                                   row(true, "H-2", "100000", "750", "675")}));
    EXPECT_EQ(d.lblTotalCharge->text(), amountText(money("1687.50")));
    EXPECT_EQ(d.lblFeeRate->text(), QStringLiteral("0.75 % Fee Applied"));
    EXPECT_EQ(d.lblDiscount->text(), QStringLiteral("Discount of 10.00 % Applied"));
    EXPECT_EQ(d.txtFeeDescription->toPlainText(), QStringLiteral("Account(s) H-1, H-2 valued as of ") + asOfText() +
                                                      QStringLiteral(".  Discounted at 10.00 %."));
    EXPECT_EQ(messages->texts(), QStringList{});

    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    ASSERT_FALSE(d.bCanceled) << messages->texts().join(QLatin1Char('\n')).toStdString();
    // Must hold before the queries below, which read the table without a condition and rely on
    // there being one row.
    ASSERT_EQ(count("charges"), 1);
    const int id = db().scalar(QStringLiteral("SELECT id FROM charges")).toInt();
    // The charge keeps the rate as cost and the value as Quantity, while Total is the fee after
    // discount. Total is therefore not their product: 0.75 % of 250,000 is 1,875.00.
    EXPECT_EQ(BillingTest::column("charges", "cost", id), money("0.75"));
    EXPECT_EQ(Currency::fromDouble(db().scalar(QStringLiteral("SELECT Quantity FROM charges")).toDouble()),
              money("250000"));
    EXPECT_EQ(BillingTest::column("charges", "Total", id), money("1687.50"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Code FROM charges")).toString(), QLatin1String(PortfolioFeeCode));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Type FROM charges")).toInt(), int(ChargeType::Contingency));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ctype FROM charges")).toInt(), int(ChargeTaxType::NoTax));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descrip FROM charges")).toString(), d.txtFeeDescription->toPlainText());
}

TEST_P(PortfolioFeeDialogTest, WithoutHouseholdOneAccountIsChargedAtATime)
{
    const int billing = account();
    arrangement(billing, false);
    investment(billing, QStringLiteral("A-1"), "99999.99");
    investment(billing, QStringLiteral("B-2"), "600000");

    frmEditCost& d = openFee(billing);
    // With two accounts and no household nothing is checked at the start; the choice is left to
    // the user.
    EXPECT_EQ(rows(), (QStringList{row(false, "A-1", "99999.99"), row(false, "B-2", "600000")}));
    EXPECT_EQ(d.lblTotalCharge->text(), amountText(Currency()));

    struct Step { const char* name; int toggled; QStringList rows; const char* total; const char* rate; };
    // The steps build on each other. 99,999.99 at 1.25 % rounds to 1,250.00. Checking the second
    // account unchecks the first, and 600,000 at 0.50 % is 3,000. With nothing checked the rate
    // shown is that of the first tier again.
    const Step steps[] = {
        {"the first checked", 0, {row(true, "A-1", "99999.99", "1250", "1250"), row(false, "B-2", "600000")},
         "1250", "1.25"},
        {"the second takes its place", 1, {row(false, "A-1", "99999.99"), row(true, "B-2", "600000", "3000", "3000")},
         "3000", "0.50"},
        {"unchecked: no fee", 1, {row(false, "A-1", "99999.99"), row(false, "B-2", "600000")}, "0", "1.25"},
    };
    for (const Step& s : steps) {
        toggle(s.toggled);
        EXPECT_EQ(rows(), s.rows) << s.name;
        EXPECT_EQ(d.lblTotalCharge->text(), amountText(money(s.total))) << s.name;
        EXPECT_EQ(d.lblFeeRate->text(), QString::fromLatin1(s.rate) + QStringLiteral(" % Fee Applied")) << s.name;
    }
    EXPECT_EQ(d.txtFeeDescription->toPlainText(), QString()) << "nothing charged, no description";
}

TEST_P(PortfolioFeeDialogTest, ASingleAccountIsCheckedAtOnceAndMissingMonthEndsAreToldOnce)
{
    const int single = account(5, "Single");
    arrangement(single, false);
    investment(single, QStringLiteral("S-1"), "100000");
    openFee(single);
    // A single account leaves nothing to choose, so it is checked without a household too. Its
    // 100,000 is exactly the first bound and is charged 1.00 %.
    EXPECT_EQ(rows(), QStringList{row(true, "S-1", "100000", "1000", "1000")});
    EXPECT_EQ(messages->texts(), QStringList{});

    const int household = account(5, "Household");
    arrangement(household, true);
    investment(household, QStringLiteral("M-1"), nullptr);
    investment(household, QStringLiteral("M-2"), nullptr);
    investment(household, QStringLiteral("V-3"), "250000");
    openFee(household);
    // The whole list of messages is compared, so one message must name both accounts. The first
    // editor above added none.
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("No month end balance found for accounts M-1, M-2.  Run the Month End "
                                         "balance saves utility from the Tools menu.")});
    // Accounts without a month end stay checked and count as 0, so the tier comes from V-3 alone:
    // 0.75 % of 250,000 is 1,875.
    EXPECT_EQ(rows(), (QStringList{row(true, "M-1", "0", "0", "0"), row(true, "M-2", "0", "0", "0"),
                                   row(true, "V-3", "250000", "1875", "1875")}));
}

TEST_P(PortfolioFeeDialogTest, ACycleOutsideTheListSetsNoDayUntilOneIsTyped)
{
    const int billing = account();
    // For cycle 7 FeeAsOfDate gives no day, so the field stays empty and there is nothing to list.
    arrangement(billing, true, "0", 7);
    investment(billing, QStringLiteral("A-1"), "100000");
    frmEditCost& d = openFee(billing);
    EXPECT_EQ(asOfText(), QString());
    EXPECT_EQ(rows(), QStringList{});

    type(d.txtAsOf->field(), day.toString(QStringLiteral("MM/dd/yyyy")));
    // Leaving the field with Tab is what makes the dialog take the typed day and read the
    // accounts.
    QTest::keyClick(d.txtAsOf->field(), Qt::Key_Tab);
    EXPECT_EQ(rows(), QStringList{row(true, "A-1", "100000", "1000", "1000")});
}

TEST_P(PortfolioFeeDialogTest, AnotherBillingAccountBringsItsOwnArrangementAndDay)
{
    const int first = account(5, "First");
    arrangement(first, true, "10");
    investment(first, QStringLiteral("F-1"), "250000");
    const int second = account(5, "Second");
    arrangement(second, true, "0");
    investment(second, QStringLiteral("S-1"), "100000");

    frmEditCost& d = openFee(first);
    EXPECT_EQ(d.lblTotalCharge->text(), amountText(money("1687.50")));
    // A day typed by hand stays while the account does.
    type(d.txtAsOf->field(), day.addDays(-1).toString(QStringLiteral("MM/dd/yyyy")));
    QTest::keyClick(d.txtAsOf->field(), Qt::Key_Tab);
    EXPECT_EQ(d.txtAsOf->text().toDateTime().date(), day.addDays(-1));
    // The accounts have no value on the day before, so the messages are cleared here and the texts
    // that may follow from that day do not carry over.
    messages->clear();

    // The account changes while a product or service is being entered.
    clickIndicator(d.optChargeType[frmEditCost::ProductOrService]);
    type(d.txtAccount->txtField(), QStringLiteral("Second"));
    QTest::keyClick(d.txtAccount->txtField(), Qt::Key_Tab);
    // Without the second account in place the checks below would be read against the first one.
    ASSERT_EQ(d.txtAccount->id(), second);
    clickIndicator(d.optChargeType[frmEditCost::PortfolioFee]);
    // The typed day belonged to the first account. Coming back to the fee with another account
    // computes the day from that account's own cycle and reads its discount and its investment
    // accounts.
    EXPECT_EQ(d.txtAsOf->text().toDateTime().date(), day) << "the day set again";
    EXPECT_EQ(d.lblDiscount->text(), QStringLiteral("Discount of 0.00 % Applied"));
    EXPECT_EQ(rows(), QStringList{row(true, "S-1", "100000", "1000", "1000")});
    EXPECT_EQ(d.lblTotalCharge->text(), amountText(money("1000")));
}

} // namespace
