/*
 * Pins the numeric invoice and funds type codes to what depends on them: their names and list
 * texts, their places in the type combo, and the sign with which a row of each type enters the
 * receivable or the retainer balance. The functions are called directly, without a database or a
 * view, and only the combo test needs a widget. Unknown codes are part of the contract: they give
 * an empty name, position 0 or sign 0 instead of a failure.
 */
#include "billing/BillingBalances.h"
#include "billing/BillingCodes.h"
#include "billing/ui/BillingCombos.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::billing;

namespace {

TEST(BillingCodes, NamesOfCodesOutsideTheListsAreEmpty)
{
    EXPECT_EQ(FundsTypeName(7), "");
    EXPECT_EQ(InvoiceTypeName(11), "");
    EXPECT_EQ(InvoiceTypeName(-1), "");
    EXPECT_EQ(FundsTypeName(1), "Payment to Recv.");
    EXPECT_EQ(InvoiceTypeName(5), "Adj-Credit");
    EXPECT_EQ(InvoiceTypeListText(5), "Adjustment - Credit");
    EXPECT_EQ(InvoiceTypeName(7), "Sale");
    EXPECT_EQ(InvoiceTypeListText(7), "Sale/Immediate Pay");
    EXPECT_EQ(fundsTypeTexts().value(4), "Service Charge");
}

TEST(BillingCodes, MapInvoiceTypeGivesTheListPosition)
{
    struct Case { const char* name; InvoiceType type; bool bills; int expected; };
    // A position is not a code: Sale has code 7 but stands at 2 among the bills. A type missing
    // from the list also gives 0, the position of Invoice, so 0 does not prove membership.
    const Case cases[] = {
        {"invoice among bills", InvoiceType::Invoice, true, 0},
        {"estimate among bills", InvoiceType::Estimate, true, 3},
        {"sale among bills", InvoiceType::Sale, true, 2},
        {"refund among transactions", InvoiceType::Refund, false, 4},
        {"opening balance among transactions", InvoiceType::OpeningBalance, false, 6},
        {"a transaction among bills", InvoiceType::Payment, true, 0},
        {"outside every list", InvoiceType(11), false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapInvoiceType(int(c.type), c.bills), c.expected) << c.name;
}

TEST(BillingCodes, SignsOfTheRowsInTheTwoBalances)
{
    struct Case { InvoiceType type; int sign; };
    const Case receivable[] = {
        {InvoiceType::Invoice, 1}, {InvoiceType::Payment, -1}, {InvoiceType::PaymentFromRetainer, -1},
        {InvoiceType::Estimate, 0}, {InvoiceType::TimeSheet, 0}, {InvoiceType::AdjustmentCredit, -1},
        {InvoiceType::AdjustmentDebit, 1}, {InvoiceType::Sale, 0}, {InvoiceType::Refund, -1},
        {InvoiceType::FinanceCharge, 1}, {InvoiceType::OpeningBalance, 1}, {InvoiceType(12), 0},
    };
    for (const Case& c : receivable)
        EXPECT_EQ(receivableSign(c.type), c.sign) << InvoiceTypeName(int(c.type)).toStdString() << " " << int(c.type);
    // Indexed by funds type code. Code 1, "Payment to Recv.", is -1 because it takes money out of
    // the retainer.
    const int retainer[] = {1, -1, -1, 1, -1, 1};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(retainerSign(FundsType(code)), retainer[code]) << FundsTypeName(code).toStdString();
    EXPECT_EQ(retainerSign(FundsType(9)), 0);
    EXPECT_EQ(receivableChange(InvoiceType::Refund, Currency::fromUnits(40)), Currency::fromUnits(-40));
}

TEST(BillingCodes, InvoiceTypeComboListsBillsOrTransactionsWithTheirCodes)
{
    QComboBox combo;
    // Shows that filling replaces the old items; otherwise five would be counted below.
    combo.addItem(QStringLiteral("left over"));
    FillInvoiceTypeCombo(&combo, true);
    QStringList texts;
    QList<int> codes;
    for (int i = 0; i < combo.count(); ++i) {
        texts << combo.itemText(i);
        codes << combo.itemData(i).toInt();
    }
    EXPECT_EQ(texts, (QStringList{"Invoice", "Time Sheet", "Sale/Immediate Pay", "Estimate"}));
    // Same order as the texts, not ascending: Estimate comes last with code 3.
    EXPECT_EQ(codes, (QList<int>{0, 4, 7, 3}));
    EXPECT_EQ(combo.currentIndex(), 0);

    FillInvoiceTypeCombo(&combo, false);
    ASSERT_EQ(combo.count(), 7);
    EXPECT_EQ(combo.itemText(1), "Payment from Retainer");
    // Row 1 carries code 2, so the type has to be read from the item data, not from the row index.
    EXPECT_EQ(combo.itemData(1).toInt(), 2);
    EXPECT_EQ(combo.itemText(6), "Opening Balance");
    EXPECT_EQ(combo.itemData(6).toInt(), 10);
}

} // namespace
