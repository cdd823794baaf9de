/*
 * Drives the charge editor with simulated input, checking what it shows, which messages it raises
 * and what it stores in charges and history. The fixture opens a recordset with either a new row
 * or a stored charge and passes it to the dialog by reference; the dialog edits and writes through
 * that recordset. Dialog, recordset and options therefore have to live together and be taken down
 * in that order. Opening another charge replaces the dialog, so a reference to the previous one
 * must not be used afterwards. Later tests reach the same editor through an activity, the timer
 * and the grid of pending charges.
 */
#include "BillingWindowTestSupport.h"
#include "controls/RecordResolver.h"
#include "shell/HistoryItems.h"
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/frmTimer.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/frmEditCost.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/DecimalNumber.h"
#include "support/RefusedWrites.h"
#include "support/WidgetFixture.h"

#include <QScopeGuard>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "foundation/DateText.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

/// What a caller passes with a new row.
struct ChargePrefill {
    // Set for a charge entered from a bill: the account box is locked then.
    bool forceAccount = false;
    // Worked time to start from. The dialog rounds it to its step, so 22 minutes become 0.40 hours
    // with six-minute steps rounded up. 0 passes no time.
    int minutes = 0;
    QString description;
};

// Holds one open editor together with all it refers to. `loaded` keeps the answer of the last
// load(), which is false for a charge that may not be edited.
class ChargeEditorTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The right that entering a charge asks for. The test of the refusal takes it away again.
        access.rights << rightIndex(Right::ModifyChargesWIP);
        acc = account();
        options = std::make_unique<OptionsStore>(db());
        // Loads the options of user 5, the one logged on. The editor keeps the last code and
        // rounding there, so a test can see them again in the next charge.
        options->LoadOptions(5);
    }
    // Goes from the user to the used: the dialog refers to the recordset and the options, and both
    // must outlive it. The database goes last, with the base class.
    void TearDown() override
    {
        dialog.reset();
        rs.reset();
        options.reset();
        // One test installs a callback that captures this fixture. Left in place it would point at
        // a destroyed object once the next test runs.
        activities::setChargeEntry(nullptr);
        BillingWindowTest::TearDown();
    }
    // Built anew at each call, with a pointer to the fixture's options, so it is good for as long
    // as the fixture holds them.
    ChargeEditorContext context() { return {.db = db(), .access = access, .options = options.get()}; }
    /// A new row on `account`, as NewCharge starts one, and the dialog shown on it.
    frmEditCost& openNew(int account, const ChargePrefill& prefill = {})
    {
        // No charge has the id -1, so the recordset comes back with its columns and without rows,
        // and AddNew has an empty start.
        rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {-1});
        rs->AddNew();
        rs->setCols(QStringLiteral("AccId"), account);
        return open({.rs = *rs,
                     .isNew = true,
                     .forceAccount = prefill.forceAccount,
                     .minutes = prefill.minutes,
                     .description = prefill.description});
    }
    // The counterpart for a charge already in the table: the recordset stands on its row, and no
    // new row is started.
    frmEditCost& openStored(int id)
    {
        rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {id});
        return open({.rs = *rs, .isNew = false});
    }
    frmEditCost& open(const ChargeRequest& request)
    {
        // make_unique builds the new dialog before the assignment drops the old one, so without
        // this line two editors would exist for a moment.
        dialog.reset();
        dialog = std::make_unique<frmEditCost>(context());
        // Shown and active before it loads, so that the focus load() sets can be observed by the
        // tests.
        EXPECT_TRUE(showActive(dialog.get()));
        loaded = dialog->load(request);
        return *dialog;
    }
    static QString shown(const controls::vText* field) { return field->displayText(); }
    /// The number a field shows, whatever its format.
    static Currency valueOf(const controls::vText* field)
    {
        // The text may carry separators or more decimals than an amount, so it is read as a plain
        // number first. Text that does not read gives -999 units, a value the tests do not expect,
        // so the comparison fails without touching an empty optional.
        const auto number = DecimalNumber::parse(field->displayText());
        return number ? Currency::parse(number->toPlain()).value_or(Currency::fromUnits(-999)) : Currency::fromUnits(-999);
    }
    // The amount in the format of the total label, so that the expected values can be written
    // plainly. The literal has to be a readable amount, as the result of parse is dereferenced
    // unchecked.
    static QString total(const char* amount) { return amountText(*Currency::parse(QString::fromLatin1(amount))); }
    // Types a time and leaves the box with Tab, because the editor takes a time over when its
    // field is left.
    void typeTime(controls::vText* field, const QString& text)
    {
        type(field->field(), text);
        QTest::keyClick(field->field(), Qt::Key_Tab);
    }
    /// Picks a code from the list with the keyboard, as a user does.
    static void pick(QComboBox* combo, const QString& code)
    {
        // Starts with no entry chosen, so the entry at index 0 takes one Down and the one at
        // `target` takes target + 1. That way even the first code arrives as a change, which a
        // start on entry 0 would not give.
        const int target = combo->findText(code);
        ASSERT_GE(target, 0) << "no code " << code.toStdString();
        combo->setFocus();
        combo->setCurrentIndex(-1);
        for (int i = 0; i <= target; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), code);
    }
    // Stores a billing code that belongs to no user and no account, both ids being 0. It is
    // offered among the general codes and is missing from the account's own rates.
    int codeWith(const QString& code, ChargeType type, const char* rate, const QString& description,
                 BillableStatus billable = BillableStatus::Billable)
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO billcode (Code, Type, Rate, ctype, Descrpn, BILLABLE, UserID, AccId) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
            {code, int(type), bound(money(rate)), int(ChargeTaxType::SalesTax), description, int(billable)}));
    }
    // Writes a pending charge of user 5 straight into the table, on no bill. Its times run from
    // 9:00 to 10:14, which is 74 minutes or 1.23 hours; other quantities may be passed that do not
    // match them. Times are stored on 12/30/1899, the day zero of such date values.
    int storedCharge(const char* quantity, const char* rate, const char* totalAmount, const QString& code = {})
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO charges (accid, Type, Quantity, cost, total, date, billable, iid, userid, code, "
                           "StartT, EndT, ctype, descrip) VALUES (?, 0, ?, ?, ?, ?, 0, 0, 5, ?, ?, ?, 2, 'Stored')"),
            {acc, money(quantity).toDouble(), bound(money(rate)), bound(money(totalAmount)), QDate(2026, 3, 1), code,
             QDateTime(QDate(1899, 12, 30), QTime(9, 0)), QDateTime(QDate(1899, 12, 30), QTime(10, 14))}));
    }

    int acc = 0;
    bool loaded = false;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<RecSet> rs;
    // Declared after the recordset and the options it works on, so it is destroyed before them
    // even without TearDown.
    std::unique_ptr<frmEditCost> dialog;
};
TAVRELL_BOTH_ENGINES(ChargeEditorTest);

TEST_P(ChargeEditorTest, TheHeadersBoxesStayALineHighBesideTheKindsOfCharge)
{
    // Account 0 opens the charge without a billing account.
    frmEditCost& d = openNew(0);
    // Lets the pending layout run, since the heights measured below are settled by it.
    QApplication::processEvents();
    // The frame of kinds spans the three rows and is taller than they are.
    ASSERT_GT(d.frameChargeType->height(), 3 * d.txtDate->field()->height());
    const int line = d.txtDate->field()->height();
    EXPECT_EQ(d.txtAccount->txtField()->height(), line);
    // Less than one and a half lines: the label may differ a little from a box, but must not take
    // a share of the height the taller frame brings in.
    EXPECT_LT(d.lblTotalCharge->height(), 3 * line / 2);
}

TEST_P(ChargeEditorTest, TypedTimesAreRoundedToTheChosenStep)
{
    // `hours` is the quantity after rounding, and `total` is that quantity times the rate of 100.
    // Twenty minutes show 0.33 and cost 33.00, not 33.33, because the rounded hours are what gets
    // multiplied.
    struct Case { const char* name; const char* step; bool up; const char* start; const char* end; const char* hours; const char* total; };
    // Without "always up" the nearest step counts and a half goes up: 10 of 20 minutes become 20,
    // while 9 become 0. With it any started step counts: 31 minutes at 15 become 45, yet 30 stay
    // 30. An end 20 minutes before the start gives -15 minutes, or -0.25 hours.
    const Case cases[] = {
        {"20 minutes at 20", "20 Minutes", false, "1:00 PM", "1:20 PM", "0.33", "33.00"},
        {"10 minutes at 20: half, up", "20 Minutes", false, "1:00 PM", "1:10 PM", "0.33", "33.00"},
        {"9 minutes at 20: down", "20 Minutes", false, "1:00 PM", "1:09 PM", "0.00", "0.00"},
        {"30 minutes at 15 always up", "15 Minutes", true, "1:00 PM", "1:30 PM", "0.50", "50.00"},
        {"31 minutes at 15 always up", "15 Minutes", true, "1:00 PM", "1:31 PM", "0.75", "75.00"},
        {"end before start at 15", "15 Minutes", false, "10:20 AM", "10:00 AM", "-0.25", "-25.00"},
        {"22 minutes at 15 from the half", "15 Minutes", false, "2:00 PM", "2:22 PM", "0.25", "25.00"},
        {"22 minutes at 15 always up", "15 Minutes", true, "2:00 PM", "2:22 PM", "0.50", "50.00"},
        {"20 minutes by the minute", "Minute", true, "1:00 PM", "1:20 PM", "0.33", "33.00"},
    };
    for (const Case& c : cases) {
        frmEditCost& d = openNew(acc);
        type(d.txtRate->field(), QStringLiteral("100"));
        choose(d.cmbRound, QString::fromLatin1(c.step));
        // A click toggles the box, so it is clicked only when its state differs from the one the
        // case needs.
        if (d.chkRoundUp->isChecked() != c.up)
            QTest::mouseClick(d.chkRoundUp, Qt::LeftButton);
        typeTime(d.txtStartT, QString::fromLatin1(c.start));
        typeTime(d.txtEndT, QString::fromLatin1(c.end));
        EXPECT_EQ(shown(d.txtQuantity), QString::fromLatin1(c.hours)) << c.name;
        EXPECT_EQ(d.lblTotalCharge->text(), total(c.total)) << c.name;
    }
}

TEST_P(ChargeEditorTest, PassedMinutesAreRoundedAndTypedHoursStayWhenTheRoundingChanges)
{
    // 22 minutes in six-minute steps rounded up are 24, or 0.40 hours. The minutes themselves are
    // kept: changing to 15-minute steps gives 30 minutes from the 22, and without rounding up it
    // gives 15.
    frmEditCost& d = openNew(acc, {.minutes = 22});
    ASSERT_TRUE(loaded);
    // The defaults: six-minute steps, always up.
    EXPECT_EQ(d.cmbRound->currentText(), QStringLiteral("6 Minutes"));
    EXPECT_TRUE(d.chkRoundUp->isChecked());
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("0.40"));
    choose(d.cmbRound, QStringLiteral("15 Minutes"));
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("0.50"));
    QTest::mouseClick(d.chkRoundUp, Qt::LeftButton);
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("0.25"));

    // Replaces the dialog above, so `d` is not used from here on. This charge has neither times
    // nor passed minutes, so there is nothing to round again, and 1.3 hours must not turn into 1
    // or 2.
    frmEditCost& typed = openNew(acc);
    type(typed.txtQuantity->field(), QStringLiteral("1.3"));
    choose(typed.cmbRound, QStringLiteral("Hour"));
    QTest::mouseClick(typed.chkRoundUp, Qt::LeftButton);
    EXPECT_EQ(valueOf(typed.txtQuantity), money("1.3")) << "hours typed without times stay";
}

TEST_P(ChargeEditorTest, AStoredChargeKeepsItsHoursUntilATimeChanges)
{
    // The stored 1.23 hours are no multiple of the usual step, so any rounding on load would show
    // at once.
    const int id = storedCharge("1.23", "100", "123");
    frmEditCost& d = openStored(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Charge"));
    // Save goes on to the next new charge, which has no sense for a stored one, so Save && Close
    // alone is offered.
    EXPECT_FALSE(d.cmdSave->isVisible());
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("1.23"));
    EXPECT_EQ(d.lblTotalCharge->text(), total("123"));
    // Another step by itself changes nothing on a stored charge; it takes effect with the next
    // change of a time.
    choose(d.cmbRound, QStringLiteral("Hour"));
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("1.23"));
    // From 9:00 to 10:30 are 90 minutes, which make 2.00 hours in steps of an hour, and 200 at the
    // rate of 100.
    typeTime(d.txtEndT, QStringLiteral("10:30 AM"));
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("2.00"));
    EXPECT_EQ(d.lblTotalCharge->text(), total("200"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    // Named with its class because the window fixture has a column() of its own for the list,
    // which hides the one that reads a table.
    EXPECT_EQ(BillingTest::column("charges", "Total", id), money("200"));
    EXPECT_EQ(count("charges"), 1);
}

TEST_P(ChargeEditorTest, AContingencyIsAPercentageOfTheSettlement)
{
    frmEditCost& d = openNew(acc);
    // This choice gives the boxes another meaning: the quantity holds the settlement and the rate
    // a percentage. The times and their rounding disappear, as no hours are counted.
    choose(d.cmbTimeType, QStringLiteral("Contingency"));
    EXPECT_EQ(d.lblRate->text(), QStringLiteral("Percentage"));
    EXPECT_EQ(d.lblAmount->text(), QStringLiteral("Settlement"));
    EXPECT_FALSE(d.txtStartT->isVisible());
    EXPECT_FALSE(d.cmbRound->isVisible());
    type(d.txtQuantity->field(), QStringLiteral("10,000.00"));
    type(d.txtRate->field(), QStringLiteral("33.33"));
    // 10,000.00 at 33.33 percent is 3,333.00. Multiplied like hours and a rate it would be
    // 333,300.
    EXPECT_EQ(d.lblTotalCharge->text(), total("3333"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{});
    auto r = db().OpenRecordset(QStringLiteral("SELECT * FROM charges"), {});
    ASSERT_FALSE(r->eof());
    // The row keeps the terms as typed, the percentage in `cost` and the settlement in `Quantity`.
    // Whoever computes the total again needs `Type` to know that it has to be divided by 100.
    EXPECT_EQ(r->Cols("Total").value<Currency>(), money("3333"));
    EXPECT_EQ(r->Cols("cost").value<Currency>(), money("33.33"));
    EXPECT_EQ(Currency::fromDouble(r->Cols("Quantity").toDouble()), money("10000"));
    EXPECT_EQ(r->Cols("Type").toInt(), int(ChargeType::Contingency));
}

TEST_P(ChargeEditorTest, ARateQuantityOrTotalThatCannotBeHeldIsRefusedAndNothingIsStored)
{
    struct Case {
        const char* name;
        const char* billBy;
        const char* quantity;
        const char* rate;
        const char* message;
    };
    // In the first case both factors fit and the product, 1,000,000,000,000,000, does not, so the
    // total is named. In the last one 10 percent of the settlement would fit, but the settlement
    // itself does not, so that box is named.
    const Case cases[] = {
        {"1,000,000 hours at 1,000,000,000", "Hour", "1000000", "1000000000",
         "\"Total Charge\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
        {"a rate past the largest amount", "Flat Rate", "1", "1000000000000000",
         "\"Rate\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
        {"a settlement past the largest amount", "Contingency", "1000000000000000", "10",
         "\"Settlement\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
    };
    for (const Case& c : cases) {
        frmEditCost& d = openNew(acc);
        // Chosen before the numbers, since it decides which name the quantity has in the message:
        // Settlement here, Quantity or Total Hours otherwise.
        choose(d.cmbTimeType, QString::fromLatin1(c.billBy));
        type(d.txtQuantity->field(), QString::fromLatin1(c.quantity));
        type(d.txtRate->field(), QString::fromLatin1(c.rate));
        messages->clear();
        QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), QStringList{QString::fromLatin1(c.message)}) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        // Still true after a refused save, so a caller does not take the charge for stored.
        EXPECT_TRUE(d.bCanceled) << c.name;
        EXPECT_EQ(count("charges"), 0) << c.name;
    }
}

// The account's pending charges are summed in its grid and ticked together
// onto a new bill: a charge that would take that sum past the largest amount
// is refused where it is saved, with nothing stored.
TEST_P(ChargeEditorTest, AChargeThatWouldTakeThePendingSumPastTheLargestAmountIsRefused)
{
    const QString tooLarge = QStringLiteral(
        "An amount of this entry would be larger than the office can hold: the largest amount is "
        "922,337,203,685,477.58.");
    struct Case {
        const char* name;
        bool billed;  ///< the charge there is on a bill, not pending
        bool refused;
    };
    // 600 and 400 trillion make 1,000 trillion, past the limit of about 922. Beside a billed
    // charge the new one is the only pending amount and passes.
    const Case cases[] = {
        {"beside a pending charge", false, true},
        {"beside a billed charge", true, false},
    };
    for (const Case& c : cases) {
        // Each case starts with exactly one charge, so the counts below are 1 after a refusal and
        // 2 after a save.
        db().Execute(QStringLiteral("DELETE FROM charges"));
        const int bill = c.billed ? invoiceRow(acc, InvoiceType::Invoice, money("600,000,000,000,000")) : 0;
        charge(acc, ChargeType::FlatRate, money("600,000,000,000,000"), QDate(2026, 3, 1), BillableStatus::Billable,
               bill);
        frmEditCost& d = openNew(acc);
        choose(d.cmbTimeType, QStringLiteral("Flat Rate"));
        type(d.txtQuantity->field(), QStringLiteral("1"));
        type(d.txtRate->field(), QStringLiteral("400000000000000"));
        messages->clear();
        QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
        EXPECT_EQ(messages->texts(), c.refused ? QStringList{tooLarge} : QStringList{}) << c.name;
        EXPECT_EQ(d.isVisible(), c.refused) << c.name;
        EXPECT_EQ(count("charges"), c.refused ? 1 : 2) << c.name;
    }

    // A pending charge edited up to near the largest amount counts once.
    db().Execute(QStringLiteral("DELETE FROM charges"));
    // The edited charge is the pending one itself. Its new 900 trillion replace the stored 600 in
    // the sum; counted beside them they would make 1,500 and be refused.
    const int alone = storedCharge("1", "600000000000000", "600000000000000");
    frmEditCost& e = openStored(alone);
    choose(e.cmbTimeType, QStringLiteral("Flat Rate"));
    type(e.txtRate->field(), QStringLiteral("900000000000000"));
    messages->clear();
    QTest::mouseClick(e.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{});
    EXPECT_EQ(BillingTest::column("charges", "total", alone), money("900,000,000,000,000"));
}

TEST_P(ChargeEditorTest, TheChecksRefuseOrAskInOrder)
{
    // Without an account the first check stops the save, so the questions about quantity and rate
    // are not reached.
    frmEditCost& d = openNew(0);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Charge"));
    EXPECT_EQ(QApplication::focusWidget(), d.txtAccount->txtField()) << "a charge without account starts there";
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You must select a billing account.")});
    EXPECT_TRUE(d.isVisible());

    // Yes to both questions saves a charge of 0.00.
    frmEditCost& e = openNew(acc);
    messages->clear();
    // The answers are queued before the click, as the questions come up while it is handled. They
    // are used in order, the first for the quantity and the second for the rate.
    messages->answer(vbYes);
    messages->answer(vbYes);
    QTest::mouseClick(e.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), (QStringList{QStringLiteral("You have not entered a quantity.  Do you wish to save anyway?"),
                                              QStringLiteral("You have not specified a rate.  Do you wish to save anyway?")}));
    EXPECT_FALSE(e.bCanceled);
    ASSERT_EQ(count("charges"), 1);
    EXPECT_EQ(count("charges", "total = ?", {bound(Currency())}), 1);

    // No to the rate keeps the dialog and its row.
    frmEditCost& f = openNew(acc);
    messages->clear();
    // With a quantity typed that question falls away, and the one answer below goes to the rate.
    type(f.txtQuantity->field(), QStringLiteral("2"));
    messages->answer(vbNo);
    QTest::mouseClick(f.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You have not specified a rate.  Do you wish to save anyway?")});
    EXPECT_TRUE(f.bCanceled);
    // After No the focus is in the box the question was about, so the user can type the rate at
    // once.
    EXPECT_EQ(QApplication::focusWidget(), f.txtRate->field());
    // Still the one charge saved from the dialog before.
    EXPECT_EQ(count("charges"), 1);
}

// A date or time that does not read is emptied when its box is left; the
// save refuses it as typed, never stores the charge without it.
TEST_P(ChargeEditorTest, ADateOrTimeThatDoesNotReadIsRefusedAsTyped)
{
    // The half past two that the message gives as its example, written by the same function, so
    // the test does not fix the format.
    const QString example = FormatMediumTime(QTime(14, 30));
    // The box is held as a pointer to a member, since each case has a dialog of its own and the
    // field can be named before the dialog exists.
    struct Case { const char* name; controls::vText* frmEditCost::*box; QString typed; QString message; };
    // The date is required, so an unreadable one gets the message for a missing date. A time may
    // be left empty, and its message says so.
    const Case cases[] = {
        {"date", &frmEditCost::txtDate, "31/31/2026", "You must enter a date."},
        {"start time", &frmEditCost::txtStartT, "25:99",
         "\"Start Time\" is not a time. Enter it as, for example, " + example + ", or leave it empty."},
        {"end time", &frmEditCost::txtEndT, "abc",
         "\"End Time\" is not a time. Enter it as, for example, " + example + ", or leave it empty."},
    };
    for (const Case& c : cases) {
        frmEditCost& d = openNew(acc);
        type(d.txtQuantity->field(), QStringLiteral("2"));
        type(d.txtRate->field(), QStringLiteral("100"));
        controls::vText* box = d.*c.box;
        typeTime(box, c.typed);
        // Saved twice on purpose: the first refusal must not leave the box empty in a way that
        // lets the second attempt store the charge without the value.
        for (const char* attempt : {"first save", "saved again"}) {
            messages->clear();
            QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
            EXPECT_EQ(messages->texts(), QStringList{c.message}) << c.name << ", " << attempt;
            EXPECT_EQ(box->displayText(), c.typed) << c.name << ", " << attempt;
            EXPECT_TRUE(d.isVisible()) << c.name;
        }
        EXPECT_EQ(count("charges"), 0) << c.name;
    }
}

TEST_P(ChargeEditorTest, FromABillDoNotBillIsRefusedAndNoChargeAccepted)
{
    frmEditCost& d = openNew(acc, {.forceAccount = true});
    EXPECT_FALSE(d.txtAccount->txtField()->isEnabled()) << "the bill's account is fixed";
    type(d.txtQuantity->field(), QStringLiteral("1"));
    type(d.txtRate->field(), QStringLiteral("80"));
    // A charge that is not to be billed has no place on the bill it is entered from. No Charge is
    // different and is accepted below in the same dialog.
    choose(d.cmbBillable, QStringLiteral("Do Not Bill"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("You cannot create a non-billable charge directly for an "
                                                            "invoice.  Set Status to Billable or No Charge.")});
    EXPECT_EQ(count("charges"), 0);
    choose(d.cmbBillable, QStringLiteral("No Charge"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    EXPECT_EQ(count("charges", "billable = ?", {int(BillableStatus::NoCharge)}), 1);
}

TEST_P(ChargeEditorTest, APortfolioFeeIsNotOpenedForEditing)
{
    // The code marks the charge as a portfolio fee, and the code alone leads to the refusal.
    const int id = storedCharge("100000", "1", "1000", QString::fromLatin1(PortfolioFeeCode));
    frmEditCost& d = openStored(id);
    EXPECT_FALSE(loaded);
    // load() refuses and the dialog counts as cancelled, so a caller that looks at either one does
    // not go on with it.
    EXPECT_TRUE(d.bCanceled);
    EXPECT_EQ(messages->texts(),
              QStringList{QStringLiteral("Charges for Portfolio Mgt. Fees cannot be edited.  If you need to make "
                                         "changes, delete the record and enter a new one.")});
}

TEST_P(ChargeEditorTest, SaveStartsTheNextChargeAndCloseLeavesItUnwritten)
{
    frmEditCost& d = openNew(acc);
    type(d.txtQuantity->field(), QStringLiteral("2"));
    type(d.txtRate->field(), QStringLiteral("50"));
    d.txtDescription->setFocus();
    QTest::keyClicks(d.txtDescription, QStringLiteral("First call"));
    // Writes the row and starts the next one in the same recordset, with the dialog still open.
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    EXPECT_EQ(count("charges"), 1);
    // The quantity alone is checked as reset; it belongs to the charge just saved, and kept it
    // would bill the same time twice.
    EXPECT_EQ(shown(d.txtQuantity), QStringLiteral("0.00"));
    EXPECT_EQ(d.txtDescription->toPlainText(), QStringLiteral("First call")) << "the rest stays for the next";
    // The next row is already waiting in the recordset. It is the one that Close has to leave
    // unwritten.
    EXPECT_TRUE(rs->editPending());
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // A charge was stored before the dialog closed, so it does not count as cancelled although
    // Close was pressed, and the caller knows it has something new to show.
    EXPECT_FALSE(d.bCanceled);
    EXPECT_EQ(count("charges"), 1) << "the second, untouched row is never written";
    // The highest id is the one saved charge, 2 hours at 50.
    EXPECT_EQ(BillingTest::column("charges", "Total", db().scalar("SELECT MAX(id) FROM charges").toInt()), money("100"));
}

// The employee box is filled from the users seen at logon: Bob, deleted in
// the administration program since, is offered no more at the next opening,
// and time given to him while the dialog was open is refused at the save
// (it would be billed to no one).
TEST_P(ChargeEditorTest, TimeIsNotBilledToAnEmployeeDeletedSinceTheLogon)
{
    // From here the dialog can ask who is an employee at this moment, beside the list of those
    // seen at logon.
    controls::setUsersNowSource(&shell::EmployeesNow);
    // The source is global and not reset by TearDown. The guard also clears it when an ASSERT
    // leaves the test early.
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    // The current users are read from the table, so both have to be there before one of them is
    // deleted.
    writeUsers();
    frmEditCost& d = openNew(acc);
    type(d.txtQuantity->field(), QStringLiteral("2"));
    type(d.txtRate->field(), QStringLiteral("50"));
    d.txtDescription->setFocus();
    QTest::keyClicks(d.txtDescription, QStringLiteral("Review"));
    // Chosen while Bob still exists. The delete that follows leaves the choice standing in the
    // box, which is the state the save has to catch.
    d.txtEmployee->setId(6);
    ASSERT_EQ(d.txtEmployee->cmbField()->currentText(), QStringLiteral("Bob Broker"));
    db().Execute("DELETE FROM users WHERE id = ?", {6});
    QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral("Bob Broker is no longer an employee. Choose another.")});
    EXPECT_EQ(count("charges"), 0);
    EXPECT_TRUE(d.isVisible());
    // The refusal also takes the name out of the box, so it cannot be chosen a second time.
    EXPECT_EQ(d.txtEmployee->cmbField()->findText(QStringLiteral("Bob Broker")), -1);

    // A new dialog is filled without Bob and starts on Ann, the user logged on.
    frmEditCost& again = openNew(acc);
    EXPECT_EQ(again.txtEmployee->cmbField()->findText(QStringLiteral("Bob Broker")), -1);
    EXPECT_EQ(again.txtEmployee->cmbField()->currentText(), QStringLiteral("Ann Adviser"));
}

TEST_P(ChargeEditorTest, APickedCodeFillsTheChargeButKeepsAPassedDescription)
{
    // Every value differs from what a new charge starts with or is set on purpose, so the checks
    // below show that the code brought it: flat rate, No Charge, sales tax, 120 and the text.
    codeWith(QStringLiteral("Advice"), ChargeType::FlatRate, "120", QStringLiteral("Advice given"),
             BillableStatus::NoCharge);
    frmEditCost& d = openNew(acc);
    pick(d.cmbCode, QStringLiteral("Advice"));
    EXPECT_EQ(d.txtDescription->toPlainText(), QStringLiteral("Advice given"));
    EXPECT_EQ(d.cmbTimeType->currentText(), QStringLiteral("Flat Rate"));
    EXPECT_EQ(d.cmbBillable->currentText(), QStringLiteral("No Charge"));
    EXPECT_EQ(d.cmbCType->currentText(), QStringLiteral("Sales Tax"));
    EXPECT_EQ(valueOf(d.txtRate), money("120"));

    // A description handed in by the caller comes from the work done, so picking a code fills the
    // rest and leaves this text alone.
    frmEditCost& kept = openNew(acc, {.description = QStringLiteral("Call")});
    pick(kept.cmbCode, QStringLiteral("Advice"));
    EXPECT_EQ(kept.txtDescription->toPlainText(), QStringLiteral("Call"));
    type(kept.txtQuantity->field(), QStringLiteral("2"));
    QTest::mouseClick(kept.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(kept.bCanceled);

    // The code and the rounding are remembered for the next new charge.
    EXPECT_EQ(options->GetOption(24, QStringLiteral("Options")).toString(), QStringLiteral("Advice"));
    EXPECT_EQ(options->GetOption(22, QStringLiteral("Options")).toInt(), 1);
    frmEditCost& next = openNew(acc);
    EXPECT_EQ(next.cmbCode->currentText(), QStringLiteral("Advice"));
    // The remembered code is applied like a picked one: with no description passed in, its text
    // fills the empty box.
    EXPECT_EQ(next.txtDescription->toPlainText(), QStringLiteral("Advice given"));
}

TEST_P(ChargeEditorTest, AFailedWriteIsToldAndKeepsTheDialogWithoutHistory)
{
    // Refuses the write by its description, so the same dialog can fail first and succeed once the
    // text is changed.
    refuseWrites(db(), QStringLiteral("charges"), QStringLiteral("NEW.descrip = 'Refused'"));
    frmEditCost& d = openNew(acc);
    type(d.txtQuantity->field(), QStringLiteral("1"));
    type(d.txtRate->field(), QStringLiteral("10"));
    d.txtDescription->setPlainText(QStringLiteral("Refused"));
    // Asks for an entry in the history along with the charge, which makes two rows that have to be
    // stored together.
    QTest::mouseClick(d.chkCorrespondence, Qt::LeftButton);
    EXPECT_TRUE(d.cmbCorrespondence->isEnabled());
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_TRUE(messages->texts().first().contains(QStringLiteral("write refused by the test")))
        << messages->texts().first().toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.bCanceled);
    // The refused charge must not leave a history entry behind that speaks of it.
    EXPECT_EQ(count("history"), 0);
    EXPECT_EQ(count("charges"), 0);
    d.txtDescription->setPlainText(QStringLiteral("Accepted"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    // The second save writes exactly one entry, so the failed attempt left nothing pending that
    // would be written along with it.
    EXPECT_EQ(count("history", "theText = ?", {QStringLiteral("Charge: Accepted")}), 1);
    EXPECT_EQ(count("charges"), 1);
}

TEST_P(ChargeEditorTest, NewChargeWithoutTheRightIsRefused)
{
    access.rights.remove(rightIndex(Right::ModifyChargesWIP));
    // No callback waits for a dialog here: the right is checked before an editor opens, and an
    // opened one would hold up the test.
    EXPECT_FALSE(NewCharge(context(), {}, nullptr));
    EXPECT_EQ(messages->texts(), QStringList{QStringLiteral(
                                     "You do not have the proper access for requested operation (Modify Charges/WIP).")});
    EXPECT_EQ(count("charges"), 0);
}

TEST_P(ChargeEditorTest, BillTimeAndTheTimersChargeOpenTheEditorOnTheTime)
{
    // The activities code does not know the charge editor and reaches it through this hook, which
    // passes the timed work on as the prefill of a new charge.
    activities::setChargeEntry([this](const activities::TimedCharge& c, QWidget* owner) {
        return NewCharge(context(),
                         {.accountId = c.accountId,
                          .minutes = c.minutes,
                          .startTime = c.startTime,
                          .endTime = c.endTime,
                          .date = c.date,
                          .description = c.description},
                         owner);
    });
    // The activity has no account of its own, `accid` being 0, but belongs to the contact of
    // `acc`. The editor is expected to open on that account all the same.
    const int activity = int(db().insertReturningKey(
        QStringLiteral("INSERT INTO reminder (client_id, theText, StartD, StartT, EndT, duration, userid, accid) "
                       "VALUES (?, ?, ?, ?, ?, 45, 5, 0)"),
        {contactOf(acc), QStringLiteral("Plan review"), QDate(2026, 3, 12), QDateTime(QDate(1899, 12, 30), QTime(9, 0)),
         QDateTime(QDate(1899, 12, 30), QTime(9, 45))}));
    QString seenAccount, seenHours;
    // Noted inside the callback and compared after it, because the dialog is gone by then.
    whenModal<frmEditCost>([&](frmEditCost* d) {
        seenAccount = QString::number(d->txtAccount->id());
        seenHours = d->txtQuantity->displayText();
        type(d->txtRate->field(), QStringLiteral("100"));
        QTest::mouseClick(d->cmdSaveandClose, Qt::LeftButton);
    });
    EXPECT_TRUE(activities::BillActivityTime(db(), access.seen, activity, nullptr).saved);
    EXPECT_EQ(seenAccount, QString::number(acc));
    // 45 minutes take eight steps of six minutes, 48 in all, which is 0.80 hours and 80 at the
    // rate of 100.
    EXPECT_EQ(seenHours, QStringLiteral("0.80")) << "45 minutes in six-minute steps, up";
    auto r = db().OpenRecordset(QStringLiteral("SELECT * FROM charges"), {});
    ASSERT_FALSE(r->eof());
    EXPECT_EQ(r->Cols("descrip").toString(), QStringLiteral("Plan review"));
    EXPECT_EQ(r->Cols("Date").toDateTime().date(), QDate(2026, 3, 12));
    EXPECT_EQ(r->Cols("Total").value<Currency>(), money("80"));

    // The timer: 20 minutes timed, the account chosen in the editor.
    QDateTime now(QDate(2026, 3, 12), QTime(14, 0));
    activities::TimerServices services;
    // The timer reads this variable in place of the system clock, so 20 minutes pass by moving it
    // on. It is declared before the timer, which refers to it.
    services.clock = [&now] { return now; };
    services.createCharge = [](const activities::TimedCharge& c, QWidget* owner) {
        return activities::EnterCharge(c, owner);
    };
    activities::frmTimer timer(std::move(services));
    timer.show();
    ASSERT_TRUE(timer.cmdCharge->isVisible());
    QTest::mouseClick(timer.cmdStartTimer, Qt::LeftButton);
    now = now.addSecs(20 * 60);
    whenModal<frmEditCost>([&](frmEditCost* d) {
        seenAccount = QString::number(d->txtAccount->id());
        seenHours = d->txtQuantity->displayText();
        // The timer knows no account and opens the editor on 0, so one has to be chosen before the
        // save can pass.
        d->txtAccount->setId(acc);
        type(d->txtRate->field(), QStringLiteral("90"));
        QTest::mouseClick(d->cmdSaveandClose, Qt::LeftButton);
    });
    QTest::mouseClick(timer.cmdCharge, Qt::LeftButton);
    EXPECT_EQ(seenAccount, QStringLiteral("0"));
    EXPECT_EQ(seenHours, QStringLiteral("0.40")) << "20 minutes in six-minute steps, up";
    EXPECT_EQ(count("charges"), 2);
    // 20 minutes become 24, or 0.40 hours, and at 90 that is 36.
    EXPECT_EQ(count("charges", "total = ?", {bound(money("36"))}), 1);
}

TEST_P(ChargeEditorTest, TheKindAndBillBySetTheLabelsAndTheCodesOffered)
{
    // One code for time and one for expenses, so the list of codes shows whether it follows the
    // chosen kind.
    codeWith(QStringLiteral("Advice"), ChargeType::Hour, "120", QStringLiteral("Advice given"));
    codeWith(QStringLiteral("Postage"), ChargeType::Expense, "2.5", QStringLiteral("Stamps"));
    frmEditCost& d = openNew(acc);
    EXPECT_TRUE(d.optChargeType[frmEditCost::ProductOrService]->isChecked());
    EXPECT_TRUE(d.optChargeType[frmEditCost::PortfolioFee]->isVisible()) << "the fee is offered";
    struct Case { const char* name; const char* billBy; const char* rate; const char* quantity; bool times; };
    const Case cases[] = {
        {"hour", "Hour", "Rate", "Total Hours", true},
        {"flat rate", "Flat Rate", "Rate", "Quantity", false},
        {"contingency", "Contingency", "Percentage", "Settlement", false},
    };
    for (const Case& c : cases) {
        choose(d.cmbTimeType, QString::fromLatin1(c.billBy));
        EXPECT_EQ(d.lblRate->text(), QString::fromLatin1(c.rate)) << c.name;
        EXPECT_EQ(d.lblAmount->text(), QString::fromLatin1(c.quantity)) << c.name;
        EXPECT_EQ(d.txtStartT->isVisible(), c.times) << c.name;
        // The box lies on a tab that is not shown, where isVisible() is false in any case.
        // isHidden() tells whether it was hidden itself.
        EXPECT_EQ(!d.chkRoundUp->isHidden(), c.times) << c.name << ": on the Advanced tab";
    }
    QStringList codes;
    for (int i = 0; i < d.cmbCode->count(); ++i)
        codes << d.cmbCode->itemText(i);
    EXPECT_EQ(codes, QStringList{QStringLiteral("Advice")});
    // Both codes were stored with account 0, so the list of the account's own rates is empty.
    choose(d.cmbWhichCodes, QStringLiteral("Account Rates"));
    EXPECT_EQ(d.cmbCode->count(), 0) << "no code is the account's own";

    clickIndicator(d.optChargeType[frmEditCost::Expense]);
    // An expense has a single list of codes and no way of billing by the hour, so the choice
    // shrinks to one entry and the box for it goes.
    EXPECT_EQ(d.cmbWhichCodes->count(), 1);
    EXPECT_EQ(d.cmbWhichCodes->currentText(), QStringLiteral("Expense Codes"));
    EXPECT_FALSE(d.cmbTimeType->isVisible());
    EXPECT_EQ(d.lblRate->text(), QStringLiteral("Price"));
    EXPECT_EQ(d.lblAmount->text(), QStringLiteral("Quantity"));
    pick(d.cmbCode, QStringLiteral("Postage"));
    type(d.txtQuantity->field(), QStringLiteral("3"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    // Three at the code's price of 2.50 make 7.50.
    EXPECT_EQ(count("charges", "Type = ? AND total = ? AND Code = ?",
                    {int(ChargeType::Expense), bound(money("7.5")), QStringLiteral("Postage")}),
              1);
}

TEST_P(ChargeEditorTest, AnotherKindDropsTheCodeItsRateAndTheDescriptionItGave)
{
    // The rate of 120 belongs to an hour of work. Kept after the change to an expense, it would
    // price the item at an hour's rate.
    codeWith(QStringLiteral("Advice"), ChargeType::Hour, "120", QStringLiteral("Advice given"));
    codeWith(QStringLiteral("Postage"), ChargeType::Expense, "2.5", QStringLiteral("Stamps"));
    struct Case {
        const char* name;
        const char* written; ///< typed over the code's description; empty: left as the code gave it
        const char* shownAfter;
    };
    const Case cases[] = {
        {"the code's description", "", ""},
        {"a description the user wrote", "Lunch with the client", "Lunch with the client"},
    };
    for (const Case& c : cases) {
        frmEditCost& d = openNew(acc);
        pick(d.cmbCode, QStringLiteral("Advice"));
        // Tests the first character: an empty string leaves the text of the code in the box.
        if (*c.written)
            type(d.txtDescription, QString::fromLatin1(c.written));
        type(d.txtQuantity->field(), QStringLiteral("2"));
        QTest::keyClick(d.txtQuantity->field(), Qt::Key_Tab);
        // Two hours at 120. It has to hold before the change, as the zero below would otherwise
        // prove nothing.
        ASSERT_EQ(d.lblTotalCharge->text(), total("240")) << c.name;

        clickIndicator(d.optChargeType[frmEditCost::Expense]);
        EXPECT_EQ(d.cmbCode->currentText(), QString()) << c.name;
        EXPECT_EQ(valueOf(d.txtRate), Currency()) << c.name;
        // The text goes if it came from the code and stays if the user wrote it over, so the
        // editor has to tell the two apart.
        EXPECT_EQ(d.txtDescription->toPlainText(), QString::fromLatin1(c.shownAfter)) << c.name;
        EXPECT_EQ(d.lblTotalCharge->text(), total("0")) << c.name;
    }

    // Saved as it stands, the expense carries no fee's code: the rate is asked
    // for, and a picked expense code is stored at its own price.
    frmEditCost& d = *dialog;
    messages->clear();
    messages->answer(vbNo);
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_EQ(messages->texts(), QStringList{ QStringLiteral("You have not specified a rate.  Do you wish to save anyway?")});
    EXPECT_TRUE(d.bCanceled);
    pick(d.cmbCode, QStringLiteral("Postage"));
    QTest::mouseClick(d.cmdSaveandClose, Qt::LeftButton);
    EXPECT_FALSE(d.bCanceled);
    // The quantity typed before the change of kind is still there, so two at 2.50 make 5.
    EXPECT_EQ(count("charges", "Type = ? AND Code = ? AND cost = ? AND total = ?",
                    {int(ChargeType::Expense), QStringLiteral("Postage"), bound(money("2.5")), bound(money("5"))}),
              1);
    EXPECT_EQ(count("charges", "Code = ?", {QStringLiteral("Advice")}), 0);

    // Back to a product or service, the expense code goes the same way; the
    // fee kind, on a tab of its own, leaves the entry as it is.
    frmEditCost& e = openNew(acc);
    clickIndicator(e.optChargeType[frmEditCost::Expense]);
    pick(e.cmbCode, QStringLiteral("Postage"));
    // Passing through the fee kind and back must not clear the code. Only a change between product
    // or service and expense drops it.
    clickIndicator(e.optChargeType[frmEditCost::PortfolioFee]);
    clickIndicator(e.optChargeType[frmEditCost::Expense]);
    EXPECT_EQ(e.cmbCode->currentText(), QStringLiteral("Postage"));
    EXPECT_EQ(valueOf(e.txtRate), money("2.5"));
    clickIndicator(e.optChargeType[frmEditCost::ProductOrService]);
    EXPECT_EQ(e.cmbCode->currentText(), QString());
    EXPECT_EQ(valueOf(e.txtRate), Currency());
    EXPECT_EQ(e.txtDescription->toPlainText(), QString());
}

TEST_P(ChargeEditorTest, ThePendingChargesGridEditsAChargeAndDropsAnUnsavedRow)
{
    const int id = storedCharge("1", "40", "40");
    // The test holds the recordset itself here, as the grid would, and does not open a dialog on
    // its own.
    rs = db().OpenRecordset(QStringLiteral("SELECT * FROM charges WHERE id = ?"), {id});
    // Takes a function that returns the context, so the editor gets a fresh one each time it opens
    // a charge.
    ChargeGridEditor editor([this] { return context(); });
    whenModal<frmEditCost>([&](frmEditCost* d) {
        type(d->txtQuantity->field(), QStringLiteral("3"));
        QTest::mouseClick(d->cmdSaveandClose, Qt::LeftButton);
    });
    EXPECT_TRUE(editor.ShowForm({*rs, false, 0, nullptr}));
    // The stored rate of 40 times the new quantity of 3.
    EXPECT_EQ(BillingTest::column("charges", "Total", id), money("120"));

    // The grid starts the new row before it calls the editor, so the editor finds it pending in
    // the recordset.
    rs->AddNew();
    rs->setCols(QStringLiteral("AccId"), acc);
    whenModal<frmEditCost>([&](frmEditCost* d) {
        type(d->txtQuantity->field(), QStringLiteral("1"));
        type(d->txtRate->field(), QStringLiteral("10"));
        // Save stores this row and starts another; Close then leaves that one unsaved. ShowForm
        // still has to report success and clear it away, or the grid would be left with an
        // unfinished row.
        QTest::mouseClick(d->cmdSave, Qt::LeftButton);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(editor.ShowForm({*rs, true, 0, nullptr})) << "one charge was saved";
    EXPECT_FALSE(rs->editPending()) << "the row Save started is dropped";
    EXPECT_EQ(count("charges"), 2);
}

} // namespace

namespace {

// Presses each Alt key in a dialog of its own and checks the one control it should reach. A key
// shared by two controls would merely move the focus between them, so a click or a checked button
// shows that the key is unique among the controls present.
TEST_P(ChargeEditorTest, EveryAltKeyReachesOneControl)
{
    // Each key from a fresh dialog, after the steps that show its control.
    enum Step { None, ToAdvanced, ToExpense, ToFee };
    struct Case {
        const char* name;
        Qt::Key key;
        Step before;
        int button; ///< 0 Save, 1 Save && Close, 2 Close; -1 none
        int kind;   ///< the kind chosen; -1 none
        int tab;    ///< the tab shown; -1 none
    } const cases[] = {
        {"Alt+V Save", Qt::Key_V, None, 0, -1, -1},
        {"Alt+S Save && Close", Qt::Key_S, None, 1, -1, -1},
        {"Alt+C Close", Qt::Key_C, None, 2, -1, -1},
        {"Alt+P Product or Service", Qt::Key_P, ToExpense, -1, 0, 0},
        {"Alt+E Expense", Qt::Key_E, None, -1, 1, 0},
        {"Alt+F Portfolio Account(s) Fee", Qt::Key_F, None, -1, 2, 1},
        {"Alt+A Advanced", Qt::Key_A, None, -1, -1, 2},
        {"Alt+H Charge Entry", Qt::Key_H, ToAdvanced, -1, -1, 0},
        {"Alt+L Fee Calculation", Qt::Key_L, ToFee, -1, -1, 1},
    };
    for (const Case& c : cases) {
        frmEditCost& d = openNew(acc);
        if (c.before == ToExpense || c.before == ToFee) {
            // The index is that of the kind, 1 for the expense and 2 for the fee, the same as in
            // `kind` of the cases.
            QRadioButton* kind = d.optChargeType[c.before == ToExpense ? 1 : 2];
            // Near the left edge, where the indicator is; a click in the middle of a wide button
            // can miss it.
            QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(5, kind->height() / 2));
        }
        // Moves off the tab the key should lead to. For the fee this comes after its kind is
        // chosen, as that choice shows the fee's tab and the key would have nothing left to do.
        if (c.before == ToAdvanced || c.before == ToFee)
            d.SSTab1->setCurrentIndex(2);
        QPushButton* const buttons[] = {d.cmdSave, d.cmdSaveandClose, d.cmdCancel};
        // Made for the cases that expect a click. It has to exist before the key is sent, or the
        // click would go uncounted.
        std::optional<QSignalSpy> clicked;
        if (c.button >= 0)
            clicked.emplace(buttons[c.button], &QPushButton::clicked);
        // Goes to the widget with the focus, as a real key would, and to the dialog itself when
        // none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, c.key, Qt::AltModifier);
        if (c.button >= 0) {
            // A key of one control clicks it as a mouse would, a moment later;
            // a shared one only moves the focus.
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked->count() == 1; }, 2000)) << c.name;
        }
        if (c.kind >= 0) {
            EXPECT_EQ(QApplication::focusWidget(), d.optChargeType[c.kind]) << c.name;
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.optChargeType[c.kind]->isChecked(); }, 2000)) << c.name;
        }
        if (c.tab >= 0) {
            // The change of tab gets a moment to happen. Waiting for the expected index instead
            // would miss a tab that moves on afterwards.
            QTest::qWait(50);
            EXPECT_EQ(d.SSTab1->currentIndex(), c.tab) << c.name;
        }
        // Saving the empty charge raises messages of its own, which are of no interest here and
        // must not pile up over the cases.
        messages->clear();
    }
}

} // namespace
