/*
 * Pins down the pure code tables and rules of the portfolio module, which need no database. Most
 * tests run a table of named cases through one function, picking codes at the edges of a group and
 * values outside the valid range. The numbers are written out where the code itself matters, so a
 * reordered enum would show up as a failure. The last test fills a real combo box and compares it
 * with the same name table that the others check.
 */
#include "trading/PortfolioCodes.h"
#include "trading/ui/PortfolioCombos.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace tavrell::trading;

namespace {

// The sign is 1 for cash coming in, -1 for cash going out and 0 for no effect. Codes outside the
// list, such as -1 and 1000, have to give 0 as well.
TEST(PortfolioCodesTest, CashSignOfTheEdgeCodes)
{
    struct Case { const char* name; int code; int expected; };
    const Case cases[] = {
        {"purchase", 0, -1},        {"short sale", 2, 1},         {"deliver out", 9, -1},
        {"dividend income", 25, 1}, {"dividend short", 26, -1},   {"margin interest", 37, -1},
        {"negative", -1, 0},        {"far above", 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCashSign(TransType(c.code)), c.expected) << c.name;
    // Codes 38 to 46 lie above those offered for posting, which end at 37, and move no cash by
    // this function.
    for (int code = 38; code <= 46; ++code)
        EXPECT_EQ(GetCashSign(TransType(code)), 0) << "program's own type " << code;
}

TEST(PortfolioCodesTest, LotRolesAndOfferedTypes)
{
    // The three answers are independent: a delivery in to street neither opens nor closes a lot
    // here but can be posted, while a reinvestment is not offered at all.
    struct Case { const char* name; TransType type; bool opening, closing, offered; };
    const Case cases[] = {
        {"purchase", TransType::Purchase, true, false, true},
        {"option write", TransType::OptionWrite, true, false, true},
        {"deliver in to street", TransType::DeliverInToStreet, false, false, true},
        {"sale", TransType::Sale, false, true, true},
        {"option expire", TransType::OptionExpire, false, true, true},
        {"capital return", TransType::CapitalReturn, false, false, true},
        {"reinvestment", TransType::Reinvestment, false, false, false},
        {"negative", TransType(-1), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpeningTrans(c.type), c.opening) << c.name;
        EXPECT_EQ(IsClosingTrans(c.type), c.closing) << c.name;
        EXPECT_EQ(isOfferedForPosting(c.type), c.offered) << c.name;
    }
}

// Types without a class, the empty type 0 and a code above the list share the answer None.
TEST(PortfolioCodesTest, SecurityClassOfTheEdgeTypes)
{
    struct Case { const char* name; int type; SecurityClass expected; };
    const Case cases[] = {
        {"common stock", 1, SecurityClass::Stock},     {"treasury", 7, SecurityClass::FixedIncome},
        {"option", 5, SecurityClass::Option},          {"mixed fund", 21, SecurityClass::MutualFund},
        {"mortgage", 9, SecurityClass::MortgageBacked}, {"UIT", 10, SecurityClass::None},
        {"none", 0, SecurityClass::None},              {"above the list", 25, SecurityClass::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSecyClass(SecurityType(c.type)), c.expected) << c.name;
}

TEST(PortfolioCodesTest, FlagsTextJoinsModDistAndReinvest)
{
    // 196 is 128 + 64 + 4 and gives all three words; 192 lacks the 4 and loses "Mod". Bits without
    // a word add neither text nor a stray slash.
    struct Case { const char* name; qint32 flags; const char* expected; };
    const Case cases[] = {
        {"all three", 196, "Mod/Dist/Reinvest"}, {"dist and reinvest", 192, "Dist/Reinvest"},
        {"mod", 4, "Mod"},                       {"bit 1", 1, ""},
        {"bit 2", 2, ""},                        {"bit 8", 8, ""},
        {"bit 16", 16, ""},                      {"bit 32", 32, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTransFlagsText(c.flags), QString::fromLatin1(c.expected)) << c.name;
}

TEST(PortfolioCodesTest, YearFractionTakesTheLeapYearFromTheSecondDate)
{
    // The order of the dates does not change the sign, but the second one sets the divisor. From
    // March 1, 2023 to March 1, 2024 is 366 days: over 365 when the second date is in 2023, over
    // 366 when it is in 2024. Inclusive counting adds a day, so a single day gives 1 / 365.
    struct Case { const char* name; QDate date1, date2; bool inclusive; double expected; };
    const Case cases[] = {
        {"later first, 2023 second", {2024, 3, 1}, {2023, 3, 1}, false, 366.0 / 365.0},
        {"inclusive, 2024 second", {2023, 3, 1}, {2024, 3, 1}, true, 367.0 / 366.0},
        {"same day inclusive", {2023, 5, 2}, {2023, 5, 2}, true, 1.0 / 365.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(YearFraction(c.date1, c.date2, c.inclusive), c.expected) << c.name;
}

TEST(PortfolioCodesTest, NameTablesHoldEveryCode)
{
    EXPECT_EQ(transTypeNames().size(), TransTypeCount);
    EXPECT_EQ(transTypeName(TransType::DeliverInToStreet), "Deliver in To Street");
    EXPECT_EQ(transTypeName(TransType::LoanPrincipal), "Loan Principal");
    // A code past the end of the table yields an empty name rather than an error.
    EXPECT_EQ(transTypeName(TransType(47)), "");
    EXPECT_EQ(securityTypeNames().size(), SecurityTypeCount);
    // Security types count from 1 in this table, so the name of a type sits at its code minus 1.
    EXPECT_EQ(securityTypeNames().at(int(SecurityType::IndexDelta) - 1), "Index Delta");
    EXPECT_EQ(assetClassNames(), QStringList({"Equity", "Fixed", "Cash", "Direct", "Other"}));
    EXPECT_EQ(riskCategoryLetters().join(""), "ABCDEFGH");
}

TEST(PortfolioCodesTest, PostingComboOffersEachPostableTypeOnceInPostingOrder)
{
    QComboBox combo;
    // An entry put in beforehand must survive the filling and stay the current one, which is why
    // the loop below starts at 1.
    combo.addItem("kept");
    FillTransTypeCombo(&combo);
    ASSERT_EQ(combo.count(), 1 + 38);
    EXPECT_EQ(combo.currentIndex(), 0);
    QList<int> codes;
    for (int i = 1; i < combo.count(); ++i) {
        codes << combo.itemData(i).toInt();
        EXPECT_EQ(combo.itemText(i), transTypeName(TransType(codes.last()))) << "item " << i;
    }
    EXPECT_EQ(codes.mid(0, 9), QList<int>({0, 1, 2, 3, 8, 9, 10, 11, 18}));
    EXPECT_EQ(codes.last(), 23);
    // The posting order was checked above. Once sorted, the 38 codes must equal their own
    // positions 0 to 37, which rules out both a gap and a duplicate.
    std::sort(codes.begin(), codes.end());
    for (int code = 0; code <= 37; ++code)
        EXPECT_EQ(codes.value(code), code);
}

} // namespace
