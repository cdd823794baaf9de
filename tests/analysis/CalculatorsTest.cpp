/*
 * Checks the financial calculators against results worked out by hand, mostly through tables of
 * named cases that run in one loop. Input checks return an optional finding with the message to
 * show, and some also name the field to go to; arithmetic without a usable result throws
 * CalculationError. The solvers are plain functions from inputs to a number, and their percentages
 * are written as whole figures, 10 for 10 %. The ledger is the part with state: each entry changes
 * a running balance, and deleting the last one must restore it exactly.
 */
#include "analysis/BondCalculator.h"
#include "analysis/BuySellLedger.h"
#include "analysis/CalculationError.h"
#include "analysis/CompoundGrowth.h"
#include "analysis/MarginRate.h"
#include "analysis/NetPresentValue.h"
#include "analysis/RateOfReturn.h"
#include "analysis/ResultText.h"
#include "analysis/TaxFreeYield.h"
#include "foundation/DateText.h"
#include "support/QtPrinters.h"
#include "support/UsLocale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrell;
using namespace tavrell::analysis;

namespace {

using positions::BondType;

// These three helpers dereference the parse result unchecked, so they take only text that parses.
// Text keeps values such as 1.23456 exact, which a double literal would not.
Price price(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
Currency amount(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
DecimalNumber number(const char* text) { return *DecimalNumber::parse(QString::fromLatin1(text)); }

// --- compound growth -----------------------------------------------------------

GrowthInputs growth(double pv, double pmt, double yield, double life, double fv, bool beginning = true,
                    int perYear = 1)
{
    // The struct takes the periods per year before the flag for payments at the beginning, the
    // reverse of this helper's order. Keep the two apart when adding a field, since int and bool
    // convert silently into each other.
    return {pv, pmt, yield, life, fv, perYear, beginning};
}

// The term to be solved is passed as 0 in every case. The future value is the current value grown
// over the periods plus the grown payments, each payment earning one period more when made at the
// beginning: 100 at 10 % for a year gives 110 instead of 100.
TEST(CompoundGrowth, SolvesEachTerm)
{
    struct Case { const char* name; GrowthInputs in; GrowthTerm solve; double expected; };
    // The yearly yield is nominal, divided evenly over the periods: 12 % with 12 periods is 1 % a
    // month, hence 1.01 to the power of 12. Without a yield the growth formula would divide by 0,
    // so plain addition applies: 500 + 3 x 100 = 800.
    const Case cases[] = {
        {"future value of 1000 at 10 % for 2 years", growth(1000, 0, 10, 2, 0), GrowthTerm::FutureValue, 1210},
        {"current value of 1210 in 2 years at 10 %", growth(0, 0, 10, 2, 1210), GrowthTerm::CurrentValue, 1000},
        {"payment at the beginning", growth(0, 100, 10, 1, 0, true), GrowthTerm::FutureValue, 110},
        {"payment at the end", growth(0, 100, 10, 1, 0, false), GrowthTerm::FutureValue, 100},
        {"yield from 1000 to 1210 in 2 years", growth(1000, 0, 0, 2, 1210), GrowthTerm::AnnualYield, 10},
        {"life from 1000 to 1210 at 10 %", growth(1000, 0, 10, 0, 1210), GrowthTerm::Life, 2},
        {"payment that grows to 110", growth(0, 0, 10, 1, 110, true), GrowthTerm::Payment, 100},
        {"no yield: payments add up", growth(500, 100, 0, 3, 0), GrowthTerm::FutureValue, 800},
        {"no yield: current value", growth(0, 100, 0, 3, 800), GrowthTerm::CurrentValue, 500},
        {"no yield: payment", growth(500, 0, 0, 3, 800), GrowthTerm::Payment, 100},
        {"no yield: life", growth(500, 100, 0, 0, 800), GrowthTerm::Life, 3},
        {"monthly periods, yearly yield", growth(1000, 0, 12, 1, 0, true, 12), GrowthTerm::FutureValue,
         1000 * std::pow(1.01, 12)},
        {"monthly yield is nominal", growth(1000, 0, 0, 1, 1000 * std::pow(1.01, 12), true, 12),
         GrowthTerm::AnnualYield, 12},
        {"yield with payments", growth(1000, 100, 0, 5, 1000 * std::pow(1.06, 5) + 100 * 1.06 * (std::pow(1.06, 5) - 1) / 0.06),
         GrowthTerm::AnnualYield, 6},
        // Many periods: the iteration still settles within its 20 steps.
        {"doubling in 30 years, monthly", growth(1000, 0, 0, 30, 2000, true, 12), GrowthTerm::AnnualYield,
         (std::pow(2, 1.0 / 360) - 1) * 1200},
        {"30 years of monthly payments", growth(0, 100, 0, 30, 100 * 1.005 * (std::pow(1.005, 360) - 1) / 0.005, true, 12),
         GrowthTerm::AnnualYield, 6},
        {"doubling in 10 years, weekly", growth(1000, 0, 0, 10, 2000, true, 52), GrowthTerm::AnnualYield,
         (std::pow(2, 1.0 / 520) - 1) * 5200},
        {"5 % in a year, daily", growth(1000, 0, 0, 1, 1050, true, 365), GrowthTerm::AnnualYield,
         (std::pow(1.05, 1.0 / 365) - 1) * 36500},
    };
    for (const Case& c : cases) {
        double got = 0;
        ASSERT_NO_THROW(got = SolveCompoundGrowth(c.in, c.solve)) << c.name;
        // The expected yields of the long cases come from closed formulas, while the solver
        // iterates, so the tolerance is the accuracy asked of that iteration.
        EXPECT_NEAR(got, c.expected, 1e-6) << c.name;
    }
}

// The checks depend on the term solved: a negative life passes when life is the unknown, and a
// current value above the future value is refused for yield and life but not for payment. When
// several rules are broken, the first check decides the message.
TEST(CompoundGrowth, ChecksInTheirOrder)
{
    const QString life = "Please specify the life in years.";
    const QString exceed = "Current value cannot exceed future value.";
    const QString zero = "Both Current Value and Payment cannot be zero..";
    struct Case { const char* name; GrowthInputs in; GrowthTerm solve; QString message; GrowthTerm focus; };
    // Limits are tried just below, on and just above: 1209.99 and 1210 pass against a future value
    // of 1210, 1210.01 does not.
    const Case cases[] = {
        {"life before 0", growth(1000, 0, 10, -0.01, 0), GrowthTerm::FutureValue, life, GrowthTerm::Life},
        {"life on 0", growth(1000, 0, 10, 0, 0), GrowthTerm::FutureValue, {}, {}},
        {"life after 0", growth(1000, 0, 10, 0.01, 0), GrowthTerm::FutureValue, {}, {}},
        {"negative life while solving it", growth(1000, 0, 10, -1, 1210), GrowthTerm::Life, {}, {}},
        {"current value before the future value", growth(1209.99, 0, 0, 2, 1210), GrowthTerm::AnnualYield, {}, {}},
        {"current value on the future value", growth(1210, 0, 0, 2, 1210), GrowthTerm::AnnualYield, {}, {}},
        {"current value after the future value", growth(1210.01, 0, 0, 2, 1210), GrowthTerm::AnnualYield, exceed,
         GrowthTerm::CurrentValue},
        {"above the future value, solving life", growth(1210.01, 0, 10, 0, 1210), GrowthTerm::Life, exceed,
         GrowthTerm::CurrentValue},
        {"above the future value, solving payment", growth(1210.01, 0, 10, 2, 1210), GrowthTerm::Payment, {}, {}},
        {"both zero solving the future value", growth(0, 0, 10, 2, 0), GrowthTerm::FutureValue, zero,
         GrowthTerm::CurrentValue},
        {"both zero solving the yield", growth(0, 0, 0, 2, 1210), GrowthTerm::AnnualYield, zero,
         GrowthTerm::CurrentValue},
        {"both zero solving the current value", growth(0, 0, 10, 2, 1210), GrowthTerm::CurrentValue, {}, {}},
        {"payment after 0", growth(0, 0.01, 10, 2, 0), GrowthTerm::FutureValue, {}, {}},
        {"the life check comes first", growth(0, 0, 10, -1, 0), GrowthTerm::FutureValue, life, GrowthTerm::Life},
    };
    for (const Case& c : cases) {
        const auto got = CheckCompoundGrowth(c.in, c.solve);
        // No finding is compared as an empty text, so an empty message in the table means the
        // inputs are accepted.
        EXPECT_EQ(got ? got->message : QString(), c.message) << c.name;
        // Accepted cases carry a placeholder focus, which must not be compared.
        if (got && !c.message.isEmpty()) {
            EXPECT_EQ(int(got->focus), int(c.focus)) << c.name;
        }
    }
}

TEST(CompoundGrowth, ArithmeticFailuresThrow)
{
    struct Case { const char* name; GrowthInputs in; GrowthTerm solve; };
    // Each case has no finite answer. An empty life has no periods to spread a payment over; 1000
    // without yield or payment stays 1000 and does not reach 1210; two years from -100 to 100
    // would need a growth factor whose square is -1; and 11 to the power of 1000 overflows a
    // double.
    const Case cases[] = {
        {"payment over an empty life", growth(1000, 0, 10, 0, 1210), GrowthTerm::Payment},
        {"payment over an empty life, no yield", growth(1000, 0, 0, 0, 1210), GrowthTerm::Payment},
        {"life without yield or payment", growth(1000, 0, 0, 0, 1210), GrowthTerm::Life},
        {"no rate grows -100 into 100", growth(-100, 0, 0, 2, 100), GrowthTerm::AnnualYield},
        {"beyond a double", growth(1e300, 0, 1000, 1000, 0), GrowthTerm::FutureValue},
    };
    for (const Case& c : cases)
        EXPECT_THROW(SolveCompoundGrowth(c.in, c.solve), CalculationError) << c.name;
}

// --- rate of return and margin ---------------------------------------------------

TEST(RateOfReturn, ComputesAndShowsTwoWholeDigits)
{
    // Bought at 10, sold at 12 after 2 years with 0.5 of income a year: the gain of 3 over 10 x 2
    // is 15 % a year. The last figure is the percentage of own money.
    const RorInputs in{10, 100, 0.5, 2, 12, 50};
    EXPECT_DOUBLE_EQ(RateOfReturn(in), 15);
    EXPECT_EQ(percentText(RateOfReturn(in), 4, 2), "15.0000 %");
    EXPECT_EQ(percentText(5, 4, 2), "05.0000 %");
    // The two whole digits are padded behind the minus sign, which does not count as one of them.
    EXPECT_EQ(percentText(-5, 4, 2), "-05.0000 %");
    // 100 shares at 10 cost 1,000, and half of that is borrowed.
    EXPECT_DOUBLE_EQ(MarginDebt(in), 500);
    // (100 x 3 - 0.5 x 10 x 11 x 2) / (10 x 2 x 0.5)
    EXPECT_DOUBLE_EQ(RateOfReturnOnMargin(in, 11), 19);
    EXPECT_DOUBLE_EQ(RateOfReturnOnMargin({10, 100, 0.5, 2, 12, 100}, 11), 15) << "all own money pays no interest";
    // With no own money the divisor 10 x 2 x 0 is zero, so there is no return to give.
    EXPECT_THROW(RateOfReturnOnMargin({10, 100, 0.5, 2, 12, 0}, 11), CalculationError);
}

// Years and price are both divisors in the return, so 0 is refused along with negative values,
// while 0.01 is enough to pass.
TEST(RateOfReturn, Checks)
{
    const QString years = "Number of years must be greater than 0.";
    const QString purchase = "Purchase price must be greater than 0.";
    struct Case { const char* name; RorInputs in; QString message; };
    const Case cases[] = {
        {"years before 0", {10, 1, 0, -0.01, 12, 50}, years},
        {"years on 0", {10, 1, 0, 0, 12, 50}, years},
        {"years after 0", {10, 1, 0, 0.01, 12, 50}, {}},
        {"price before 0", {-0.01, 1, 0, 1, 12, 50}, purchase},
        {"price on 0", {0, 1, 0, 1, 12, 50}, purchase},
        {"price after 0", {0.01, 1, 0, 1, 12, 50}, {}},
        {"years are checked first", {0, 1, 0, 0, 12, 50}, years},
    };
    for (const Case& c : cases) {
        const auto got = CheckRateOfReturn(c.in);
        EXPECT_EQ(got ? got->message : QString(), c.message) << c.name;
    }
}

TEST(MarginRate, TiersOfTheDefaults)
{
    const positions::IncomeRates defaults;
    struct Case { const char* name; double debt; double rate; };
    // A debt exactly on a bound already gets the next tier's rate: 9,999.99 pays 11, 10,000 pays
    // 10.75. Without any debt the first tier's rate is returned, not 0.
    const Case cases[] = {
        {"before bound 1", 9999.99, 11},      {"on bound 1", 10000, 10.75},
        {"after bound 1", 10000.01, 10.75},   {"before bound 5", 249999.99, 9.75},
        {"on bound 5", 250000, 9.6},          {"no debt", 0, 11},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(dMarginInterest(defaults, c.debt), c.rate) << c.name;
    // A debt this large is refused rather than given the rate of the last tier.
    EXPECT_THROW(dMarginInterest(defaults, 1e300), CalculationError);
}

// --- tax free ----------------------------------------------------------------------

TEST(TaxFreeYield, ThreeEquivalents)
{
    // A yield of 5 with brackets of 28 federal and 5 state. Federal alone is 5 / 0.72 = 6.94; both
    // added, 5 / 0.67 = 7.46; with state tax deducted from the federal, 5 / (0.72 x 0.95) = 7.31.
    const TaxFreeInputs in{5, 28, 5};
    EXPECT_EQ(percentText(TaxableYieldFederal(in), 2), "6.94 %");
    EXPECT_EQ(percentText(*TaxableYieldFederalAndState(in), 2), "7.46 %");
    EXPECT_EQ(percentText(*TaxableYieldStateDeducted(in), 2), "7.31 %");
}

TEST(TaxFreeYield, BracketsAddingUpTo100)
{
    struct Case { const char* name; TaxFreeInputs in; bool both; bool deducted; };
    // Brackets that add up to 100 leave a divisor of 0, so there is no value; above 100 the
    // divisor is negative and a value is still returned. 28.3 and 71.7 have no exact binary form,
    // yet their sum must count as 100. The deducted form multiplies what each tax leaves, so here
    // it loses its value only at a state bracket of 100.
    const Case cases[] = {
        {"before 100", {5, 95, 4.99}, true, true},
        {"on 100", {5, 95, 5}, false, true},
        {"on 100 in tenths", {5, 28.3, 71.7}, false, true},
        {"after 100", {5, 95, 5.01}, true, true},
        {"state bracket 100", {5, 0, 100}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaxableYieldFederalAndState(c.in).has_value(), c.both) << c.name;
        EXPECT_EQ(TaxableYieldStateDeducted(c.in).has_value(), c.deducted) << c.name;
    }
    // A federal bracket of 100 throws instead of returning an empty value, because this function
    // returns a plain number.
    EXPECT_THROW(TaxableYieldFederal({5, 100, 0}), CalculationError);
}

// --- net present value -----------------------------------------------------------

TEST(NetPresentValue, YearlyDiscounting)
{
    struct Case { const char* name; NpvInputs in; double expected; };
    // The inputs are initial amount, payment, yearly rate, years, payments a year and the
    // beginning flag. Payments within a year are lumped together, 12 x 10 = 120, and discounted
    // once a year. A life of 0.5 rounds to 0 years, which leaves just the initial -1000.
    const Case cases[] = {
        {"2 years at the end", {0, 100, 10, 2, 1, false}, 100 * (1 - std::pow(1.1, -2)) / 0.1},
        {"2 years at the beginning", {0, 100, 10, 2, 1, true}, 110 * (1 - std::pow(1.1, -2)) / 0.1},
        {"2.5 years is 2", {0, 100, 10, 2.5, 1, false}, 100 * (1 - std::pow(1.1, -2)) / 0.1},
        {"3.5 years is 4", {0, 100, 10, 3.5, 1, false}, 100 * (1 - std::pow(1.1, -4)) / 0.1},
        {"monthly payments made yearly", {-1000, 10, 10, 2, 12, false}, -1000 + 120 * (1 - std::pow(1.1, -2)) / 0.1},
        {"no discount", {-1000, 100, 0, 3, 1, false}, -700},
        {"life before half a year", {-1000, 100, 10, 0.49, 1, false}, -1000},
        {"life on half a year", {-1000, 100, 10, 0.5, 1, false}, -1000},
        {"life after half a year", {-1000, 100, 10, 0.51, 1, false}, -1000 + 100 / 1.1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NetPresentValue(c.in), c.expected, 1e-9) << c.name;
    // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Ordinary rounding
    // would make the first 3 and add a year of payments.
    EXPECT_EQ(wholeYears(2.5), 2);
    EXPECT_EQ(wholeYears(3.5), 4);
    EXPECT_EQ(wholeYears(-2.5), -2);
}

// --- ledger ------------------------------------------------------------------------

class LedgerTest : public test::UsLocaleTest {};

TEST_F(LedgerTest, DeletingReversesTheExactAmount)
{
    BuySellLedger ledger;
    ledger.add("ABC", LedgerSide::Sell, number("7"), price("1.23456"));
    // The exact product is 8.64192; the amount keeps four decimals. A sale raises the balance.
    EXPECT_EQ(ledger.balance(), amount("8.6419")) << "7 x 1.23456 rounded once";
    // The reference points into the ledger, so the entry must be read before deleteLast removes
    // it.
    const LedgerEntry& buy = ledger.add("XYZ", LedgerSide::Buy, number("1"), price("1.005"));
    EXPECT_EQ(buy.amount, amount("1.005"));
    EXPECT_EQ(ledgerRowTexts(buy),
              (QStringList{"XYZ", "B", "1.00", "$1.01", "", "$1.01", "$7.64"}))
        << "the row shows the amount rounded";
    ASSERT_TRUE(ledger.deleteLast());
    // The purchase took 1.005 off and 1.005 comes back. Adding back the displayed 1.01 would leave
    // 8.6469.
    EXPECT_EQ(ledger.balance(), amount("8.6419")) << "not the shown $1.01 added back";
    ASSERT_TRUE(ledger.deleteLast());
    EXPECT_EQ(ledger.balance(), Currency());
    // On an empty ledger the call reports false instead of failing.
    EXPECT_FALSE(ledger.deleteLast());
}

TEST_F(LedgerTest, RowsAndBounds)
{
    BuySellLedger ledger;
    const LedgerEntry& sale = ledger.add(QString(), LedgerSide::Sell, number("2.5"), price("10"));
    // The amount goes into the credit column for a sale and into the debit column for a purchase;
    // the other one stays blank. An empty product name is accepted.
    EXPECT_EQ(ledgerRowTexts(sale), (QStringList{"", "S", "2.50", "$10.00", "$25.00", "", "$25.00"}));
    // An amount that rounds to 0 is still an entry, which is why two are counted below and the
    // balance remains 25.
    EXPECT_EQ(ledger.add("Q", LedgerSide::Buy, number("0.00001"), price("1")).amount, Currency()) << "rounded away";
    // The product, 1e18, is beyond what an amount can hold, so the throw must come before entry
    // list or balance is touched.
    EXPECT_THROW(ledger.add("BIG", LedgerSide::Buy, number("1e15"), price("1000")), CalculationError);
    EXPECT_EQ(ledger.entries().size(), 2) << "a refused entry changes nothing";
    EXPECT_EQ(ledger.balance(), amount("25"));
    EXPECT_EQ(ledgerColumnCaptions(),
              (QStringList{"Prod.", "?", "Quantity", "Unit Price", "Credit", "Debit", "Balance"}));
}

// --- bond calculator --------------------------------------------------------------

TEST(BondCalculator, ListAndInputsOfEachType)
{
    const QList<BondProductType>& types = bondProductTypes();
    ASSERT_EQ(types.size(), 16);
    // The names are compared with their odd spacing as they stand, so tidying one of them breaks
    // this test.
    EXPECT_EQ(types.first().name, "Banker 's Acceptance");
    EXPECT_EQ(types.at(3).name, "CD , Periodic");
    EXPECT_EQ(types.at(DefaultBondProductIndex).name, "Municipal Bond");
    EXPECT_EQ(types.last().name, "U. S. Zero Coupon");
    EXPECT_EQ(bondFrequencyNames().at(DefaultBondFrequencyIndex), "Semi-Annual");

    // These flags tell which inputs a bond type uses; those not named in the initialiser are
    // false.
    const BondInputs none{};
    const BondInputs atMaturity{.issueDate = true, .interestRate = true};
    const BondInputs coupon{.callDate = true, .callPrice = true, .interestRate = true, .frequency = true};
    const BondInputs zero{.frequency = true};
    struct Case { const char* name; int code; BondInputs expected; };
    // A code outside the list, on either side, switches on all five inputs instead of none.
    const Case cases[] = {
        {"treasury bill", int(BondType::TreasuryBill), none},
        {"municipal note", int(BondType::MunicipalNote), atMaturity},
        {"corporate bond", int(BondType::CorporateBond), coupon},
        {"municipal zero", int(BondType::MunicipalZero), zero},
        {"banker's acceptance", int(BondType::BankersAcceptance), none},
        {"comm paper at maturity", int(BondType::CommPaperAtMaturity), atMaturity},
        {"code after the list", 16, {true, true, true, true, true}},
        {"code before the list", -1, {true, true, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(bondInputsFor(c.code) == c.expected) << c.name;

    // Payments a year by position in the frequency list. The last entry has no such count and
    // gives 0.
    const int expectedFrequencies[] = {1, 2, 4, 12, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bondFrequency(i), expectedFrequencies[i]) << bondFrequencyNames().at(i).toStdString();
}

TEST(BondCalculator, ChecksAndRecord)
{
    BondCalculatorInputs note;
    note.code = int(BondType::MunicipalNote);
    note.settlementDate = QDate(2024, 3, 1);
    note.maturityDate = QDate(2025, 3, 1);
    ASSERT_TRUE(CheckBondInputs(note));
    EXPECT_EQ(CheckBondInputs(note)->message, "You must specify an issue date.");
    EXPECT_EQ(CheckBondInputs(note)->focus, BondField::IssueDate);

    // The copy keeps the dates of the note, so just the code and the issue date differ from the
    // case above.
    BondCalculatorInputs bond = note;
    bond.code = int(BondType::CorporateBond);
    bond.issueDate = QDate(2020, 1, 1);
    EXPECT_FALSE(CheckBondInputs(bond)) << "a bond needs no issue date";
    // The record takes only the dates its type uses. A corporate bond drops the issue date of 2020
    // entered here, and an unset date becomes the zero date.
    const positions::BondYieldRecord record = MakeBondRecord(bond);
    EXPECT_EQ(record.dtIssue, ZeroDate()) << "an issue date the type does not use is not passed";
    EXPECT_EQ(record.dtCall, ZeroDate()) << "no call date is the zero date";
    EXPECT_EQ(record.dtSettlement, QDate(2024, 3, 1));

    bond.settlementDate.reset();
    ASSERT_TRUE(CheckBondInputs(bond));
    EXPECT_EQ(CheckBondInputs(bond)->message, "Settlement Date must be a valid date.");

    bond.settlementDate = QDate(2024, 3, 1);
    bond.maturityDate.reset();
    // Building the record without a maturity date throws by itself, even when CheckBondInputs was
    // not called first.
    EXPECT_THROW(MakeBondRecord(bond), CalculationError);
    // Accrued interest is shown with eight decimals, padded with zeros and without a currency
    // sign.
    EXPECT_EQ(accruedInterestText(price("0.0175")), "0.01750000");
}

} // namespace
