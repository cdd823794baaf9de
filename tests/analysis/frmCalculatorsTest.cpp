/*
 * Drives the financial calculators dialog with real key strokes and mouse clicks and checks what
 * its fields, labels, buttons and messages then show. The fixture builds a fresh dialog for each
 * test over default options, and small helpers type into a field, tick an option, change the tab
 * or press Calculate. Messages are caught by a scripted receiver, so a test can compare their
 * texts instead of being stopped by a box. A second fixture works on a database, where margin
 * rates follow options stored while the dialog is open. Results are compared as displayed text, so
 * the expected strings hold both the arithmetic and the formatting.
 */
#include "analysis/ui/frmCalculators.h"

#include "controls/ui/vText.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"
#include "support/WidgetFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::test;

namespace {

using controls::vText;

/// The dialog shown and active, as a user meets it, over an options store
/// with nothing loaded (every setting at its default).
class CalculatorsDialogTest : public UsLocaleTest {
protected:
    // The base set-up runs first, so the dialog is already built under the locale the expected
    // texts are written for. A failed assertion here makes GoogleTest skip the test body, so no
    // test goes on with a dialog that is not active.
    void SetUp() override
    {
        UsLocaleTest::SetUp();
        dialog = std::make_unique<frmCalculators>(options);
        ASSERT_TRUE(showActive(dialog.get()));
    }
    // Takes down in the reverse order of SetUp: the dialog goes while the base fixture's set-up
    // still stands.
    void TearDown() override
    {
        dialog.reset();
        UsLocaleTest::TearDown();
    }

    /// Replaces what a field holds by typing, as a user does.
    static void type(vText* box, const QString& text)
    {
        // Focus, select all and Delete empty the field first, so an empty text leaves it empty.
        // Going through key events rather than setText lets the dialog react to each change, which
        // the checks on blanked results depend on.
        box->field()->setFocus();
        box->field()->selectAll();
        QTest::keyClick(box->field(), Qt::Key_Delete);
        QTest::keyClicks(box->field(), text);
    }
    // The button is hidden while the ledger tab is in front, so a test brings another tab forward
    // before calling this.
    void calculate() { QTest::mouseClick(dialog->cmdCalculate, Qt::LeftButton); }
    /// Types the five rate-of-return inputs, the part on margin left as it is.
    void typeRateOfReturn(const char* price, const char* shares, const char* dividend, const char* years,
                          const char* sale)
    {
        type(dialog->txtRORPurchasePrice, QString::fromLatin1(price));
        type(dialog->txtRORShares, QString::fromLatin1(shares));
        type(dialog->txtRORDividend, QString::fromLatin1(dividend));
        type(dialog->txtRORYearsHeld, QString::fromLatin1(years));
        type(dialog->txtRORSalePrice, QString::fromLatin1(sale));
    }
    /// Clicks an option button or check box on its mark, which a user aims at
    /// (its middle may lie beyond its caption in a wide column).
    static void tick(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    /// Brings a tab to the front and lets it lay itself out, so clicks land on its controls.
    static void showTab(frmCalculators* d, int tab)
    {
        d->tabCalculate->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }
    // The cell texts of one ledger line, from left to right. QTreeWidget gives a null item for an
    // index out of range and it is not checked here, so callers assert the number of lines first.
    QStringList row(int index) const
    {
        QStringList texts;
        const QTreeWidgetItem* item = dialog->lstBS->topLevelItem(index);
        for (int column = 0; column < dialog->lstBS->columnCount(); ++column)
            texts << item->text(column);
        return texts;
    }
    // Adds one line to the ledger. The product is typed without clearing its box, which works
    // because the box is empty on opening and after each Add; quantity and price hold a value
    // already and are replaced through type().
    void addEntry(const char* product, const char* quantity, const char* price, bool sell)
    {
        QTest::keyClicks(dialog->txtBSProduct, QString::fromLatin1(product));
        type(dialog->txtBSQuantity, QString::fromLatin1(quantity));
        type(dialog->txtBSPrice, QString::fromLatin1(price));
        tick(dialog->optBSBuySell[sell ? 1 : 0]);
        QTest::mouseClick(dialog->cmdBSAdd, Qt::LeftButton);
    }

    // The dialog reads this store while it lives, so the store is declared first: members are
    // destroyed in reverse order, and the dialog goes before it.
    OptionsStore options{DBase::Current()};
    ScriptedMessages messages;
    std::unique_ptr<frmCalculators> dialog;
};

TEST_F(CalculatorsDialogTest, OpensOnTheLedger)
{
    EXPECT_EQ(dialog->windowTitle(), "Financial Calculations");
    ASSERT_EQ(dialog->tabCalculate->count(), 6);
    // The captions are compared in full, with the "&" that marks the shortcut letter and the
    // leading space of the second one.
    const char* const captions[] = {"&Buy/Sell", " &Compound Growth", "&ROR", "Bond &Yield", "&Tax Free", "&NPV"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->tabCalculate->tabText(i), QString::fromLatin1(captions[i]));
    EXPECT_EQ(dialog->tabCalculate->currentIndex(), 0);
    // The ledger has its own default button, Add, so Calculate is hidden here; on the calculating
    // tabs Calculate is shown and takes over as default, as the end of this test checks.
    EXPECT_FALSE(dialog->cmdCalculate->isVisible());
    EXPECT_TRUE(dialog->cmdBSAdd->isDefault());
    EXPECT_FALSE(dialog->cmdBSDelete->isEnabled());
    EXPECT_TRUE(dialog->optBSBuySell[0]->isChecked());
    EXPECT_EQ(dialog->cmbBYProductType->currentText(), "Municipal Bond");
    EXPECT_EQ(dialog->cmbBYFrequency->currentText(), "Semi-Annual");
    EXPECT_EQ(dialog->cmbCGPeriod->currentText(), "Annual");
    EXPECT_EQ(dialog->cmbNPVPeriod->currentText(), "Annual");
    EXPECT_EQ(dialog->txtRORPercentOnMargin->displayText(), "50");
    EXPECT_TRUE(dialog->chkCGBeginning->isChecked());
    EXPECT_FALSE(dialog->chkNPVPaymentatBeginning->isChecked());
    // What is typed at once goes into the product of the ledger.
    ASSERT_EQ(QApplication::focusWidget(), dialog->txtBSProduct);
    // The keys go to whichever widget has the focus, not to the product box by name, so this also
    // proves that the opening focus is usable.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("IBM"));
    EXPECT_EQ(dialog->txtBSProduct->text(), "IBM");

    showTab(dialog.get(), frmCalculators::NpvTab);
    EXPECT_TRUE(dialog->cmdCalculate->isVisible());
    EXPECT_TRUE(dialog->cmdCalculate->isDefault());
}

// Shows that the ledger displays rounded amounts but keeps exact ones, and that Esc takes back the
// last line only while the ledger tab is in front.
TEST_F(CalculatorsDialogTest, LedgerDeletesExactlyWithEsc)
{
    // 7 x 1.23456 = 8.64192, kept as 8.6419 and shown as $8.64.
    addEntry("ABC", "7", "1.23456", true);
    addEntry("XYZ", "1", "1.005", false);
    ASSERT_EQ(dialog->lstBS->topLevelItemCount(), 2);
    EXPECT_EQ(row(0), (QStringList{"ABC", "S", "7.00", "$1.23", "$8.64", "", "$8.64"}));
    // The balance comes from the exact amounts: 8.6419 - 1.005 = 7.6369, shown as $7.64.
    // Subtracting the displayed $1.01 from $8.64 would give $7.63 instead.
    EXPECT_EQ(row(1), (QStringList{"XYZ", "B", "1.00", "$1.01", "", "$1.01", "$7.64"}));
    EXPECT_TRUE(dialog->txtBSProduct->hasFocus());
    EXPECT_TRUE(dialog->txtBSProduct->text().isEmpty());
    EXPECT_EQ(dialog->txtBSQuantity->displayText(), "0");
    EXPECT_TRUE(dialog->cmdBSDelete->isEnabled());

    // Esc on another tab leaves the ledger alone.
    showTab(dialog.get(), frmCalculators::NpvTab);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->ledger().entries().size(), 2);
    showTab(dialog.get(), frmCalculators::BuySellTab);

    QTest::keyClick(dialog->txtBSProduct, Qt::Key_Escape);
    ASSERT_EQ(dialog->lstBS->topLevelItemCount(), 1);
    // Esc removed the purchase, the last line added, and gave back its 1.005: 7.6369 + 1.005 =
    // 8.6419. A reversal by the displayed amount would miss this by half a cent.
    EXPECT_EQ(dialog->ledger().balance(), *Currency::parse("8.6419")) << "the exact amount reversed";
    QTest::keyClick(dialog->txtBSProduct, Qt::Key_Escape);
    EXPECT_EQ(dialog->lstBS->topLevelItemCount(), 0);
    EXPECT_EQ(dialog->ledger().balance(), Currency());
    EXPECT_FALSE(dialog->cmdBSDelete->isEnabled());
    // The ledger is empty by now, so there is nothing to delete. A plain QDialog closes on Esc, so
    // the key has to be taken up by the dialog even then.
    QTest::keyClick(dialog->txtBSProduct, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Esc does not close the dialog";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Solves one set of figures in both directions. The option button picks the field to be solved,
// which is locked while the others take input.
TEST_F(CalculatorsDialogTest, CompoundGrowthSolvesTheChosenField)
{
    showTab(dialog.get(), frmCalculators::GrowthTab);
    tick(dialog->optCG[0]);
    EXPECT_TRUE(dialog->txtCG[0]->Locked());
    EXPECT_FALSE(dialog->txtCG[4]->Locked());
    type(dialog->txtCG[2], "10");
    type(dialog->txtCG[3], "2");
    type(dialog->txtCG[4], "1210");
    // Solves the current value: 1210 / 1.1 / 1.1 = 1000 for 10 % over 2 years, with the payment
    // left as the dialog opened.
    calculate();
    EXPECT_EQ(dialog->txtCG[0]->displayText(), "1,000.00");

    // Choosing another field unlocks the former one, which keeps its 1,000.00 as an input, and
    // blanks the new one until it is calculated.
    tick(dialog->optCG[4]);
    EXPECT_FALSE(dialog->txtCG[0]->Locked());
    EXPECT_TRUE(dialog->txtCG[4]->displayText().isEmpty());
    // Return in a text field presses the default button, here Calculate: 1000 x 1.1 x 1.1 = 1210.
    QTest::keyClick(dialog->txtCG[0]->field(), Qt::Key_Return);
    EXPECT_EQ(dialog->txtCG[4]->displayText(), "1,210.00") << "Enter calculates";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

/// One check of a tab: what is typed, the message the user reads, and the
/// field that then has the focus (none when the focus does not move).
struct MessageCase {
    const char* name;
    int tab;
    // Works on a dialog passed in, because the table is built before the dialog of its case
    // exists; the same goes for the focus function.
    std::function<void(frmCalculators*)> fill;
    QString message;
    std::function<QWidget*(frmCalculators*)> focus;
};

// Runs a table of inputs, each on a new dialog, and expects exactly one message from each
// calculation.
TEST_F(CalculatorsDialogTest, ChecksSayTheirMessagesAndFocus)
{
    // The general message for figures that pass the field checks but break the formula, such as 0
    // % on margin, which leaves no own money to divide by. The cases that expect it name no field
    // for the focus.
    const QString calcError = "Calculation error.  Values may have exceeded valid ranges.";
    // Takes a pointer to member and looks the field up later, in whichever dialog the loop has
    // built by then.
    const auto field = [](vText* frmCalculators::*member) {
        return [member](frmCalculators* d) -> QWidget* { return (d->*member)->field(); };
    };
    const auto growthField = [](int i) { return [i](frmCalculators* d) -> QWidget* { return d->txtCG[size_t(i)]->field(); }; };
    // The arguments follow the order of the fields, 0 to 4: current value, payment, rate (fixed at
    // 10), life, future value. The option is ticked first, and the solved field is skipped because
    // it is locked.
    const auto growth = [](const char* pv, const char* pmt, const char* life, const char* fv, int solve) {
        return [=](frmCalculators* d) {
            tick(d->optCG[size_t(solve)]);
            const char* values[] = {pv, pmt, "10", life, fv};
            for (int i = 0; i < 5; ++i)
                if (i != solve)
                    type(d->txtCG[size_t(i)], QString::fromLatin1(values[i]));
        };
    };
    // Shares and sale price are fixed at good values and the other inputs stay as opened, so only
    // the purchase price or the years can cause a message.
    const auto ror = [](const char* price, const char* years) {
        return [=](frmCalculators* d) {
            type(d->txtRORPurchasePrice, QString::fromLatin1(price));
            type(d->txtRORShares, "100");
            type(d->txtRORYearsHeld, QString::fromLatin1(years));
            type(d->txtRORSalePrice, "12");
        };
    };
    const auto bond = [](int listIndex, const char* issue, const char* settlement, const char* maturity) {
        return [=](frmCalculators* d) {
            d->cmbBYProductType->setCurrentIndex(listIndex);
            // Setting the index from code does not emit activated, which Qt keeps for a choice by
            // the user, so the signal is sent by hand. It makes the dialog enable the inputs of
            // the chosen type, which the Enabled() tests below rely on.
            emit d->cmbBYProductType->activated(listIndex);
            if (d->txtBYIssueDate->Enabled())
                type(d->txtBYIssueDate, QString::fromLatin1(issue));
            type(d->txtBYSettlementDate, QString::fromLatin1(settlement));
            type(d->txtBYMaturityDate, QString::fromLatin1(maturity));
            type(d->txtBYPrice, "0.98");
            if (d->txtBYInterestRate->Enabled())
                type(d->txtBYInterestRate, "5");
        };
    };
    // With 95 and 5 the brackets add up to 100 and get their own message. With 100 and 0 they do
    // so too, but the federal yield alone already divides by 1 - 1 = 0, and the calculation error
    // is the one message expected.
    const auto taxFree = [](const char* federal, const char* state) {
        return [=](frmCalculators* d) {
            type(d->txtTFYield, "5");
            type(d->txtTFFed, QString::fromLatin1(federal));
            type(d->txtTFState, QString::fromLatin1(state));
        };
    };
    const int note = 11;      // "Municipal Note"
    const int corporate = 6;  // "Corporate Bond"
    const MessageCase cases[] = {
        {"life before 0", frmCalculators::GrowthTab, growth("1000", "0", "-1", "", 4),
         "Please specify the life in years.", growthField(3)},
        {"life on 0, solving the payment", frmCalculators::GrowthTab, growth("1000", "", "", "1210", 1), calcError, {}},
        {"current value after the future value", frmCalculators::GrowthTab, growth("1210.01", "0", "2", "1210", 2),
         "Current value cannot exceed future value.", growthField(0)},
        {"both zero", frmCalculators::GrowthTab, growth("0", "0", "2", "", 4),
         "Both Current Value and Payment cannot be zero..", growthField(0)},
        {"years held on 0", frmCalculators::RorTab, ror("10", "0"), "Number of years must be greater than 0.",
         field(&frmCalculators::txtRORYearsHeld)},
        {"purchase price on 0", frmCalculators::RorTab, ror("0", "2"), "Purchase price must be greater than 0.",
         field(&frmCalculators::txtRORPurchasePrice)},
        {"nothing on margin", frmCalculators::RorTab,
         [&](frmCalculators* d) { ror("10", "2")(d); type(d->txtRORPercentOnMargin, "0"); }, calcError, {}},
        {"brackets on 100", frmCalculators::TaxFreeTab, taxFree("95", "5"),
         "The Federal plus the state tax bracket cannot = 100 %.", {}},
        {"federal bracket 100", frmCalculators::TaxFreeTab, taxFree("100", "0"), calcError, {}},
        {"note without issue date", frmCalculators::BondTab, bond(note, "", "3/1/2024", "3/1/2025"),
         "You must specify an issue date.", field(&frmCalculators::txtBYIssueDate)},
        {"no settlement date", frmCalculators::BondTab, bond(corporate, "", "", "3/1/2025"),
         "Settlement Date must be a valid date.", field(&frmCalculators::txtBYSettlementDate)},
        {"no maturity date", frmCalculators::BondTab, bond(corporate, "", "3/1/2024", ""), calcError, {}},
        // A bond that had matured before it settled was given a yield.
        {"maturity before settlement", frmCalculators::BondTab, bond(corporate, "", "3/1/2025", "3/1/2024"),
         "The Maturity Date must be after the Settlement Date.", field(&frmCalculators::txtBYMaturityDate)},
        {"maturity on the settlement", frmCalculators::BondTab, bond(corporate, "", "3/1/2025", "3/1/2025"),
         "The Maturity Date must be after the Settlement Date.", field(&frmCalculators::txtBYMaturityDate)},
        // A call date that does not read gave no yield to call, as if none was typed.
        {"a call date that does not read", frmCalculators::BondTab,
         [&](frmCalculators* d) {
             // Starts from a bond with good dates, so the call date typed next is the only input
             // left to refuse. 31/31 is no date whichever part is taken as the month.
             bond(corporate, "", "3/1/2024", "3/1/2030")(d);
             type(d->txtBYCallDate, "31/31/2026");
         },
         "\"Call Date\" is not a date. Enter it as, for example, " + FormatShortDate(QDate::currentDate())
             + ", or leave it empty.",
         field(&frmCalculators::txtBYCallDate)},
    };
    for (const MessageCase& c : cases) {
        // A new dialog per case keeps inputs and locked fields of one case out of the next.
        dialog = std::make_unique<frmCalculators>(options);
        ASSERT_TRUE(showActive(dialog.get())) << c.name;
        showTab(dialog.get(), c.tab);
        c.fill(dialog.get());
        // Moves the focus away from the field typed last. The call date case, for example, ends by
        // typing in the very field it expects to be focused, so without this it would pass even if
        // the check moved nothing.
        dialog->cmdClose->setFocus();
        // The receiver is shared by all cases, so it is emptied just before the calculation and
        // holds only what that one says.
        messages.clear();
        calculate();
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        // An empty function marks a case without an expected field, and the focus is then not
        // checked.
        if (c.focus) {
            const QWidget* focused = QApplication::focusWidget();
            // The focus sits on the inner edit field of a vText, so a failure prints the name of
            // its parent, which tells the boxes apart.
            EXPECT_EQ(focused, c.focus(dialog.get()))
                << c.name << ": focus on " << (focused ? focused->parent()->objectName().toStdString() : "nothing");
        }
    }
}

// Checks the displayed results of three tabs and which changed inputs blank them, so that no
// result stays beside figures it was not calculated from.
TEST_F(CalculatorsDialogTest, ResultsAsShownAndBlankedByTheirInputs)
{
    showTab(dialog.get(), frmCalculators::RorTab);
    typeRateOfReturn("10", "100", "0.5", "2", "12");
    calculate();
    // A cost of 1000 gains 200 over 2 years, 100 a year, plus 50 a year in dividends: 150 / 1000 =
    // 15 %.
    EXPECT_EQ(dialog->lblROR->text(), "15.0000 %");
    // Half the cost is borrowed, so 55 of interest comes off the yearly 150 and the rest is set
    // against the 500 of own money: 95 / 500 = 19 %.
    EXPECT_EQ(dialog->lblROROnMargin->text(), "19.0000 %") << "a debt of 500 pays 11 %";
    type(dialog->txtRORPercentOnMargin, "60");
    EXPECT_EQ(dialog->lblROR->text(), "15.0000 %") << "the part on margin blanks nothing";
    type(dialog->txtRORDividend, "0.25");
    EXPECT_TRUE(dialog->lblROR->text().isEmpty());
    EXPECT_TRUE(dialog->lblROROnMargin->text().isEmpty());

    showTab(dialog.get(), frmCalculators::TaxFreeTab);
    type(dialog->txtTFYield, "5");
    type(dialog->txtTFFed, "28");
    type(dialog->txtTFState, "5");
    calculate();
    // The federal bracket alone: 5 / (1 - 0.28) = 6.94.
    EXPECT_EQ(dialog->lblTFFedYield->text(), "6.94 %");
    // Both brackets added: 5 / (1 - 0.33) = 7.46.
    EXPECT_EQ(dialog->lblTFStateYield->text(), "7.46 %");
    // State tax deducted from the federal one: the joint rate is 0.28 + 0.05 x 0.72 = 0.316, and 5
    // / 0.684 = 7.31.
    EXPECT_EQ(dialog->lblTFDeducted->text(), "7.31 %");
    // 28 + 72 = 100 leaves nothing to divide by for the state yield, while the federal yield does
    // not depend on the state bracket and is still shown.
    type(dialog->txtTFState, "72");
    calculate();
    EXPECT_EQ(dialog->lblTFStateYield->text(), "") << "left as it was: blanked by the change";
    EXPECT_EQ(dialog->lblTFFedYield->text(), "6.94 %");

    showTab(dialog.get(), frmCalculators::NpvTab);
    type(dialog->txtNPVInitialAmount, "-1000");
    type(dialog->txtNPVPayment, "100");
    type(dialog->txtNPVAnnualDiscount, "0");
    type(dialog->txtNPVLife, "3");
    calculate();
    // At a discount of 0 % the payments count in full: -1000 + 3 x 100 = -700, shown in brackets
    // as a negative amount.
    EXPECT_EQ(dialog->lblNPV->text(), "($700.00)");
    tick(dialog->chkNPVPaymentatBeginning);
    EXPECT_TRUE(dialog->lblNPV->text().isEmpty());
    // The receiver was never cleared in this test, so this also proves that the rate of return and
    // the present value raised no message.
    EXPECT_EQ(messages.texts(), QStringList{"The Federal plus the state tax bracket cannot = 100 %."});
}

TEST_F(CalculatorsDialogTest, BondYieldTab)
{
    showTab(dialog.get(), frmCalculators::BondTab);
    // The corporate bond of the engine's worked example, without a call.
    dialog->cmbBYProductType->setCurrentIndex(6);
    emit dialog->cmbBYProductType->activated(6);
    type(dialog->txtBYSettlementDate, "3/1/1999");
    type(dialog->txtBYMaturityDate, "9/15/2009");
    type(dialog->txtBYPrice, "0.98");
    type(dialog->txtBYInterestRate, "7");
    calculate();
    // With no call date typed, the yield to call shows as zero rather than blank, and no message
    // is raised.
    EXPECT_EQ(dialog->lblBYYieldToCall->text(), "0.0000 %");
    EXPECT_TRUE(dialog->lblBYYieldToMaturity->text().endsWith(" %"));
    EXPECT_NE(dialog->lblBYYieldToMaturity->text(), "0.0000 %");
    // Semi-annual coupons counted back from 9/15/2009 put the last one at 9/15/1998. From there to
    // 3/1/1999 are 5 months of 30 days and 16 days, 166 in all, and 0.07 x 166 / 360 = 0.03227778.
    EXPECT_EQ(dialog->lblBYAccruedInterest->text(), "0.03227778") << "166 days of 7 % on 30/360";

    type(dialog->txtBYMaturityDate, "9/15/2010");
    EXPECT_TRUE(dialog->lblBYYieldToMaturity->text().isEmpty()) << "a changed maturity blanks the results";
    EXPECT_TRUE(dialog->lblBYYieldToCall->text().isEmpty());
    EXPECT_TRUE(dialog->lblBYAccruedInterest->text().isEmpty());

    // The price is entered as a fraction, 0.98, so 98 is far out of range: the user gets one
    // notice and the results read zero. The single title also shows that the first calculation
    // raised none.
    type(dialog->txtBYPrice, "98");
    calculate();
    EXPECT_EQ(messages.titles(), QStringList{"Notice"}) << messages.texts().join('|').toStdString();
    EXPECT_EQ(dialog->lblBYYieldToMaturity->text(), "0.0000 %");
    EXPECT_EQ(dialog->lblBYAccruedInterest->text(), "0.00000000");

    // A Treasury bill uses the settlement, the maturity and the price alone.
    const int bill = 13;
    dialog->cmbBYProductType->setCurrentIndex(bill);
    emit dialog->cmbBYProductType->activated(bill);
    EXPECT_TRUE(dialog->lblBYYieldToMaturity->text().isEmpty());
    // The four inputs a bill does not use are disabled, and so are the frequency and the yield to
    // call further down.
    for (vText* box : {dialog->txtBYIssueDate, dialog->txtBYCallDate, dialog->txtBYCallPrice, dialog->txtBYInterestRate})
        EXPECT_FALSE(box->Enabled()) << box->objectName().toStdString();
    for (vText* box : {dialog->txtBYSettlementDate, dialog->txtBYMaturityDate, dialog->txtBYPrice})
        EXPECT_TRUE(box->Enabled()) << box->objectName().toStdString();
    EXPECT_FALSE(dialog->cmbBYFrequency->isEnabled());
    EXPECT_FALSE(dialog->lblBYYieldToCall->isEnabled());
}

// An unreadable date matters only while its input is enabled. The text stays in the disabled box
// and counts again once the type uses it.
TEST_F(CalculatorsDialogTest, ADateThatDoesNotReadInAnInputTheTypeDoesNotUseStopsNothing)
{
    showTab(dialog.get(), frmCalculators::BondTab);
    // Typed for a corporate bond, then the kind changed to a Treasury bill,
    // which has no call date and no issue date to correct.
    const int corporate = 6;
    dialog->cmbBYProductType->setCurrentIndex(corporate);
    emit dialog->cmbBYProductType->activated(corporate);
    type(dialog->txtBYCallDate, "13/45/2004");
    // Tab leaves the field as a user would, so the unreadable text also goes through whatever
    // happens when the focus moves on.
    QTest::keyClick(dialog->txtBYCallDate->field(), Qt::Key_Tab);
    const int bill = 13;
    dialog->cmbBYProductType->setCurrentIndex(bill);
    emit dialog->cmbBYProductType->activated(bill);
    ASSERT_FALSE(dialog->txtBYCallDate->Enabled());
    type(dialog->txtBYSettlementDate, "1/4/2000");
    type(dialog->txtBYMaturityDate, "4/4/2000");
    type(dialog->txtBYPrice, "0.985");
    calculate();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // The discount is 1 - 0.985 = 0.015, and 0.015 / 0.985 x 360 / 91 = 6.0244 %. The 91 days from
    // 1/4 to 4/4 include February 29, 2000.
    EXPECT_EQ(dialog->lblBYYieldToMaturity->text(), "6.0244 %") << "1.5 % of 0.985 over 91 days of 360";

    // Back on the corporate bond the call date is read again, and refused as typed.
    dialog->cmbBYProductType->setCurrentIndex(corporate);
    emit dialog->cmbBYProductType->activated(corporate);
    calculate();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("\"Call Date\" is not a date.")) << messages.texts().first().toStdString();
    // The refused text is left as typed, for the user to correct.
    EXPECT_EQ(dialog->txtBYCallDate->displayText(), "13/45/2004");
}

/// The margin tiers are read from the stored options on every lookup, as
/// the office holds them then.
class CalculatorsMarginTest : public DbTest {};
TAVRELL_BOTH_ENGINES(CalculatorsMarginTest);

// Follows the rate through three states of the stored options: defaults, tiers saved by the same
// store, and tiers saved by another store, without rebuilding the dialog or loading its options
// again.
TEST_P(CalculatorsMarginTest, ReadsTheStoredTiersOnEveryLookup)
{
    OptionsStore options(db());
    options.LoadOptions(1);
    ScriptedMessages messages;
    frmCalculators dialog(options);
    EXPECT_DOUBLE_EQ(dialog.dMarginInterest(9999.99), 11) << "the defaults";
    ASSERT_TRUE(options.SaveOptions(QStringLiteral("GlobalSetup"), {{4, "5"}, {5, "5000"}, {11, "1.25"}}, true));
    // Just under the stored limit of 5000 the first tier still applies. The limit itself belongs
    // to the next tier, where the rate is 5 + 1.25 = 6.25.
    EXPECT_DOUBLE_EQ(dialog.dMarginInterest(4999.99), 7);
    EXPECT_DOUBLE_EQ(dialog.dMarginInterest(5000), 6.25);

    // Another workstation's set-up stores other tiers while the dialog is open.
    OptionsStore other(second());
    other.LoadOptions(2);
    ASSERT_TRUE(other.SaveOptions(QStringLiteral("GlobalSetup"), {{4, "6"}, {11, "0.5"}}, true));
    // 6 + 0.5 = 6.5, from values this dialog's own store never saved. The limit of 5000 from the
    // earlier save still holds.
    EXPECT_DOUBLE_EQ(dialog.dMarginInterest(5000), 6.5);

    // Stores a text that is not a number, to see what a calculation does with a rate it cannot
    // read.
    ASSERT_TRUE(options.SaveOption(10, QStringLiteral("GlobalSetup"), "two", true));
    dialog.tabCalculate->setCurrentIndex(frmCalculators::RorTab);
    dialog.txtRORPurchasePrice->setText(10);
    dialog.txtRORShares->setText(100);
    dialog.txtRORYearsHeld->setText(2);
    dialog.txtRORSalePrice->setText(12);
    // Called directly, as this dialog is never shown and its button could not be clicked. The gain
    // is 200 on 1000 over 2 years, 10 % a year; the margin result needs the unreadable rate, so it
    // stays blank and the message quotes the stored text.
    dialog.CalculateROR();
    EXPECT_EQ(dialog.lblROR->text(), "10.0000 %") << "the first result stays";
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("\"two\"")) << messages.texts().first().toStdString();
    EXPECT_TRUE(dialog.lblROROnMargin->text().isEmpty());
}

} // namespace

// A result of a hundred digits and more (a sale price typed as "1e150") keeps
// the dialog the size of its fields: it stretched to 1,452 pixels, Close and
// Calculate beyond a 1024 pixel screen. The result is kept whole and shows
// whole in its tool tip.
TEST_F(CalculatorsDialogTest, AResultOfAHundredDigitsKeepsTheDialogOnTheScreen)
{
    showTab(dialog.get(), frmCalculators::RorTab);
    const int before = dialog->width();
    // One share bought at 0.01 and sold at 1e150 a year later returns about 1e152 times its cost,
    // or 1e154 %, a text of over 150 characters.
    typeRateOfReturn("0.01", "1", "0", "1", "1e150");
    calculate();
    // Each layout asks the one around it to lay out again, one posted request
    // a level, up to the dialog's, which gives it its size.
    for (int level = 0; level < 6; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString whole = dialog->lblROR->text();
    // Makes sure the result really is that long; with a short one the width checks below would
    // prove nothing.
    ASSERT_GT(whole.size(), 100) << whole.toStdString();
    EXPECT_EQ(dialog->width(), before);
    EXPECT_LE(dialog->width(), 1024);
    // Maps the right edge of Close into the dialog's coordinates, since the button's own position
    // is relative to its parent widget.
    EXPECT_LE(dialog->cmdClose->mapTo(dialog.get(), QPoint(dialog->cmdClose->width(), 0)).x(), dialog->width());
    // The help event is sent straight to the label, so the test does not have to wait for the
    // hover delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), dialog->lblROR->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(dialog->lblROR, &help);
    EXPECT_EQ(QToolTip::text(), whole);
    // The tool tip belongs to the whole application, not to this dialog, so it is hidden before
    // the next test.
    QToolTip::hideText();
}
