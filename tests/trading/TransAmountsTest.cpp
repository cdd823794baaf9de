/*
 * Pins down the arithmetic of CalcTransAmount in its three directions: a net value from price and
 * quantity, and a price or a quantity from a given net value. Each table row starts from a trade
 * built by trade() and runs on a copy, so the test can compare what the call wrote with what went
 * in. The last test takes the same sums through GetTransDisplayValue, which starts from a stored
 * trans row and therefore needs a database and the product types loaded beforehand.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include "TradeTestValues.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid amount; a typing error
// here is undefined behaviour, not a failed expectation.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

/// A trade of `quantity` at `unit` with commissions, misc and SEC fees and factors of 1.
Transaction trade(TransType type, double quantity, const char* unit, const char* commissions = "0",
                  const char* misc = "0", const char* sec = "0")
{
    Transaction t;
    t.nTypeOfTrans = int(type);
    t.fBuySellQuant = quantity;
    t.fUnitPrice = price(unit);
    // The carry price starts equal to the unit price, so a case that has to show which price was
    // used must overwrite one of them afterwards.
    t.fCarryPrice = price(unit);
    t.fCommissions = money(commissions);
    t.fMiscFees = money(misc);
    t.fSecFees = money(sec);
    // An original factor of 0 makes a solved quantity come out as 0 (see noFactor below), so
    // ordinary trades need the 1 set here.
    t.fOrigMortFactor = 1.0;
    t.fCurrMortFactor = 1.0;
    return t;
}

struct NetCase {
    const char* name;
    Transaction trans;
    AmountOptions options;
    SecurityType base;
    const char* expected;
};

TEST(TransAmounts, NetValues)
{
    // The factor of 0.5 must not enter the sum: 100 x 2.00 less the commission of 5 is 195, where
    // a factored amount would give 95.
    Transaction capReturn = trade(TransType::CapitalReturn, 100, "2.00", "5");
    capReturn.fOrigMortFactor = 0.5;
    capReturn.fCurrMortFactor = 0.5;
    // The two factors differ so that the result names the one used: 1000 x 1.0 x 0.6 is 600, while
    // the original factor would give 800.
    Transaction mortgage = trade(TransType::Purchase, 1000, "1.0");
    mortgage.fOrigMortFactor = 0.8;
    mortgage.fCurrMortFactor = 0.6;
    // The fees of 6.5 belong to all 100 bought, or 0.065 a unit. The 40 on hand therefore cost 400
    // + 2.6 = 402.6, and the whole lot 1000 + 6.5 = 1006.5.
    Transaction lot = trade(TransType::Purchase, 100, "10.00", "5", "1", "0.5");
    lot.fQuanOnHand = 40;
    lot.fAdjPerShareFees = price("6.5"); // a replayed lot carries its fees whole
    // Three different prices make the source visible in the result: with the fee of 1, the unit
    // price would give 101, the carry price gives 121 and the current price 151.
    Transaction carried = trade(TransType::Purchase, 10, "10.00", "1");
    carried.fCarryPrice = price("12.00");
    carried.fCurrPrice = price("15.00");
    // Run with the same listing options as the carried purchase, yet the sale gives 10 x 10.00 - 1
    // = 99; the carry price would have given 119.
    Transaction carriedSale = trade(TransType::Sale, 10, "10.00", "1");
    carriedSale.fCarryPrice = price("12.00");
    // 3 x 0.33333333 is 0.99999999, plus the fee 1.00009999: one rounding gives 1.0001.
    Transaction thirds = trade(TransType::Purchase, 3, "0.33333333", "0.0001");

    const AmountOptions net = AmountOptions::posting(AmountSolve::NetValue);
    // Fees add to a purchase and come off a sale: 1000 + 6.5 against 1000 - 6.5. An option counts
    // 100 shares a contract, so 2 x 1.50 x 100 + 10 is 310, while the basis without multiplier
    // gives 3 + 10 = 13. That same basis under the cost formula reads the quantity on hand, which
    // trade() leaves at 0, hence 0. With no quantity traded the fee of 5 remains as the net value.
    const NetCase cases[] = {
        {"purchase with three fees", trade(TransType::Purchase, 100, "10.00", "5", "1", "0.5"), net,
         SecurityType::CommonStock, "1006.5"},
        {"sale with three fees", trade(TransType::Sale, 100, "10.00", "5", "1", "0.5"), net, SecurityType::CommonStock,
         "993.5"},
        {"option of 2 contracts, basis 0", trade(TransType::Purchase, 2, "1.50", "10"), net, SecurityType::Option,
         "310"},
        {"option of 2 contracts, basis -1", trade(TransType::Purchase, 2, "1.50", "10"), AmountOptions::cashOfTrade(),
         SecurityType::Option, "13"},
        {"option, -1 with the basis formula is on hand", trade(TransType::Purchase, 2, "1.50", "10"),
         AmountOptions::costBasis(QuantityBasis::TradedNoMultiplier), SecurityType::Option, "0"},
        {"capital return with a factor of 0.5", capReturn, net, SecurityType::CommonStock, "195"},
        {"expense ignores fees", trade(TransType::Expense, 1, "250.00", "5", "1", "0.5"), net, SecurityType::None,
         "250"},
        {"mortgage basis formula", mortgage, AmountOptions::costBasis(QuantityBasis::Bought), SecurityType::Mortgage,
         "600"},
        {"lot on hand takes the fees per unit", lot, AmountOptions::costBasis(QuantityBasis::OnHand),
         SecurityType::CommonStock, "402.6"},
        {"lot bought prorates the fees", lot, AmountOptions::costBasis(QuantityBasis::Bought), SecurityType::CommonStock,
         "1006.5"},
        {"carry price", carried, AmountOptions::listing(), SecurityType::CommonStock, "121"},
        {"current price", carried, {AmountSolve::NetValue, QuantityBasis::Traded, AmountFormula::Trade, AmountPrice::Current},
         SecurityType::CommonStock, "151"},
        {"a sale keeps its unit price", carriedSale, AmountOptions::listing(), SecurityType::CommonStock, "99"},
        {"price of eight decimals", thirds, net, SecurityType::CommonStock, "1.0001"},
        {"zero quantity", trade(TransType::Purchase, 0, "10.00", "5"), net, SecurityType::CommonStock, "5"},
    };
    for (const NetCase& c : cases) {
        // CalcTransAmount may write a solved price or quantity into the trade it is given, so it
        // gets a copy and the case stays intact for the comparison below.
        Transaction t = c.trans;
        const TransAmountResult r = CalcTransAmount(t, c.options, c.base);
        EXPECT_EQ(r.solved, AmountSolve::NetValue) << c.name;
        EXPECT_EQ(r.netValue, money(c.expected)) << c.name << ": got " << r.netValue.toString().toStdString();
        EXPECT_EQ(t, c.trans) << c.name << ": a net value writes nothing";
    }
}

// Works back from a net amount by undoing the fees first. For the purchase, 1006.5 - 6.5 = 1000
// and 1000 / 100 gives a price of 10; for the sale, 993.5 + 6.5 = 1000 leads to the same price.
TEST(TransAmounts, SolvingPriceAndQuantity)
{
    struct Case {
        const char* name;
        Transaction trans;
        AmountSolve solve;
        SecurityType base;
        const char* given;
        const char* unitPrice; // expected fUnitPrice
        // A solved quantity lands in fQuanOnHand for a purchase or an expense, but in
        // fBuySellQuant for a sale. Both are checked in each case, so a result written to the
        // wrong field shows up.
        double onHand;         // expected fQuanOnHand
        double traded;         // expected fBuySellQuant
    };
    Transaction purchase = trade(TransType::Purchase, 100, "0", "5", "1", "0.5");
    Transaction sale = trade(TransType::Sale, 100, "10.00", "5", "1", "0.5");
    Transaction zeroPrice = trade(TransType::Purchase, 100, "0", "5");
    // Starts at 3.00 so that the expected 0 proves the price was overwritten; the given 500 has no
    // influence on it.
    Transaction exercise = trade(TransType::OptionExercise, 2, "3.00");
    Transaction noFactor = trade(TransType::Purchase, 100, "10.00");
    noFactor.fOrigMortFactor = 0;
    // The option cases undo the multiplier too: 310 - 10 = 300, divided by 1.50 x 100 gives 2
    // contracts, and divided by 2 x 100 gives 1.50 a share. An expense disregards its fee of 5, so
    // 200 / 50 is 4. A zero divisor, whether price, quantity or factor, yields 0 instead of an
    // infinity.
    const Case cases[] = {
        {"purchase price", purchase, AmountSolve::UnitPrice, SecurityType::CommonStock, "1006.5", "10", 0, 100},
        {"purchase quantity", trade(TransType::Purchase, 0, "10.00", "5", "1", "0.5"), AmountSolve::Quantity,
         SecurityType::CommonStock, "1006.5", "10", 100, 0},
        {"sale quantity", trade(TransType::Sale, 0, "10.00", "5", "1", "0.5"), AmountSolve::Quantity,
         SecurityType::CommonStock, "993.5", "10", 0, 100},
        {"sale price", sale, AmountSolve::UnitPrice, SecurityType::CommonStock, "993.5", "10", 0, 100},
        {"option quantity in contracts", trade(TransType::Purchase, 0, "1.50", "10"), AmountSolve::Quantity,
         SecurityType::Option, "310", "1.5", 2, 0},
        {"option price per share", trade(TransType::Purchase, 2, "0", "10"), AmountSolve::UnitPrice, SecurityType::Option,
         "310", "1.5", 0, 2},
        {"option exercise price is 0", exercise, AmountSolve::UnitPrice, SecurityType::Option, "500", "0", 0, 2},
        {"zero quantity gives price 0", trade(TransType::Purchase, 0, "7.00"), AmountSolve::UnitPrice,
         SecurityType::CommonStock, "100", "0", 0, 0},
        {"zero price gives quantity 0", zeroPrice, AmountSolve::Quantity, SecurityType::CommonStock, "100", "0", 0, 100},
        {"zero factor gives quantity 0", noFactor, AmountSolve::Quantity, SecurityType::CommonStock, "100", "10", 0, 100},
        {"price to eight decimals", trade(TransType::Purchase, 3, "0"), AmountSolve::UnitPrice, SecurityType::CommonStock,
         "1", "0.33333333", 0, 3},
        {"expense quantity", trade(TransType::Expense, 0, "50.00", "5"), AmountSolve::Quantity, SecurityType::None, "200",
         "50", 4, 0},
    };
    for (const Case& c : cases) {
        Transaction t = c.trans;
        const TransAmountResult r = CalcTransAmount(t, AmountOptions::posting(c.solve), c.base, money(c.given));
        EXPECT_EQ(r.solved, c.solve) << c.name;
        EXPECT_EQ(t.fUnitPrice, price(c.unitPrice)) << c.name << ": got " << t.fUnitPrice.toPlain().toStdString();
        EXPECT_DOUBLE_EQ(t.fQuanOnHand, c.onHand) << c.name;
        EXPECT_DOUBLE_EQ(t.fBuySellQuant, c.traded) << c.name;
        // The price in the result is compared only when a price was asked for; for a solved
        // quantity this test expects nothing of it.
        if (c.solve == AmountSolve::UnitPrice) {
            EXPECT_EQ(r.unitPrice, t.fUnitPrice) << c.name;
        }
    }
}

TEST(TransAmounts, WhatComputesNothingOrOnlyANetValue)
{
    // These types have no amount to solve, even with a net value of 500 supplied: the result stays
    // empty and the trade unchanged. The last two are codes cast from plain numbers, as a row
    // might hold them.
    for (TransType type : {TransType::Split, TransType::LoanInterest, TransType(47), TransType(-1)}) {
        const Transaction before = trade(type, 100, "10.00", "5");
        Transaction t = before;
        const TransAmountResult r = CalcTransAmount(t, AmountOptions::posting(AmountSolve::UnitPrice),
                                                    SecurityType::CommonStock, money("500"));
        EXPECT_FALSE(r.solved.has_value()) << "type " << int(type);
        EXPECT_EQ(t, before) << "type " << int(type);
    }

    Transaction t = trade(TransType::Purchase, 100, "10.00", "5");
    const TransAmountResult unknown = CalcTransAmount(t, {AmountSolve(3)}, SecurityType::CommonStock, money("1"));
    EXPECT_FALSE(unknown.solved.has_value()) << "selector 3";

    // A lot's quantity only ever gives its net value: basis 2 with selector 1.
    const Transaction before = t;
    // The request for a price is answered with the net value, 100 x 10.00 + 5 = 1005. The given
    // amount of 1 plays no part and the price stays 10.00.
    const TransAmountResult basis2 = CalcTransAmount(
        t, {AmountSolve::UnitPrice, QuantityBasis::Bought, AmountFormula::Trade, AmountPrice::Unit},
        SecurityType::CommonStock, money("1"));
    EXPECT_EQ(basis2.solved, AmountSolve::NetValue);
    EXPECT_EQ(basis2.netValue, money("1005"));
    EXPECT_EQ(t, before);
}

class TransDisplayValueTest : public test::DbTest {};
TAVRELL_BOTH_ENGINES(TransDisplayValueTest);

TEST_P(TransDisplayValueTest, NetAndQuantityOfARow)
{
    // A trade row stores the idx of its product type, not the SecurityType; Map translates between
    // them. The cases below therefore say 7 for an option and 3 for a stock. The rows go in before
    // the cache is built and loaded.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Options', 7, ?)", {int(SecurityType::Option)});
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Stocks', 3, ?)", {int(SecurityType::CommonStock)});
    ChoiceCache choices(db());
    LoadProductTypes(choices);

    struct Case { const char* name; int productType; int type; double quantity; const char* price; const char* fees; QVariant shown; Currency net; };
    // Rows hold option quantities in shares: 500 is shown as 5 contracts, and the net value is 5 x
    // 1.5 x 100 + 10 = 760, the same as for 500 shares of stock. A split has no net value but
    // still shows its quantity.
    const Case cases[] = {
        {"option of 500", 7, int(TransType::Purchase), 500, "1.5", "10", 5.0, money("760")},
        {"stock of 500", 3, int(TransType::Purchase), 500, "1.5", "10", 500.0, money("760")},
        {"stock sale", 3, int(TransType::Sale), 500, "1.5", "10", 500.0, money("740")},
        {"split computes nothing", 3, int(TransType::Split), 500, "1.5", "10", 500.0, Currency()},
    };
    for (const Case& c : cases) {
        // Each case needs the table to itself, because the recordset below selects every row and
        // the test reads the one it opens on.
        db().Execute("DELETE FROM trans");
        db().Execute("INSERT INTO trans (typeoftrans, sectype, bsquant, unitprice, otherexp, origmortfactor, currmortfactor)"
                     " VALUES (?, ?, ?, ?, ?, 1, 1)",
                     {c.type, c.productType, c.quantity, QVariant::fromValue(price(c.price)), QVariant::fromValue(money(c.fees))});
        auto rs = db().OpenRecordset("SELECT * FROM trans");
        // The second argument chooses the value: true for the net amount, false for the quantity.
        const QVariant net = GetTransDisplayValue(*rs, true, choices);
        EXPECT_EQ(net.value<Currency>(), c.net) << c.name << ": got " << net.value<Currency>().toString().toStdString();
        EXPECT_EQ(GetTransDisplayValue(*rs, false, choices).toDouble(), c.shown.toDouble()) << c.name;
    }
}

} // namespace
