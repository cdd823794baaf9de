/*
 * Checks the cash and debt positions of the engine and the income projected on them, from the
 * margin tiers up to the monthly figures. Slot 0 is cash and slot 1 is debt, both in the positions
 * and in their products. Rates are loaded and the positions set up first, then the totals are
 * given, then the income is projected. Debt is passed in as a positive total but held as a
 * negative amount, so its interest shows up as negative income.
 */
#include "positions/GetPortData.h"
#include "positions/IncomeRates.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;

namespace {

Currency cashMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// The whole debt is charged at the rate of the one tier it falls in, and the result is a month's
// interest: the yearly percentage divided by 1200. For 30,000 at 10.5 that is -262.5.
TEST(IncomeRates, MarginTiersAtTheirBounds)
{
    const IncomeRates rates;
    struct Case { const char* name; const char* debt; double rate; };
    // Debts are negative, so the tiers go by size, and each bound belongs to the tier above it. In
    // the last case zero times the rate is zero, so it checks the amount and not the tier.
    const Case cases[] = {
        {"tier 1 just below 10000", "-9999.99", 11},
        {"10000 belongs to tier 2", "-10000", 10.75},
        {"tier 3", "-30000", 10.5},
        {"just below 250000", "-249999.99", 9.75},
        {"250000 and over", "-250000", 9.6},
        {"no debt", "0", 11},
    };
    for (const Case& c : cases) {
        const Currency debt = cashMoney(c.debt);
        const Currency got = CalcMarginInterest(rates, debt);
        EXPECT_EQ(got, debt.times(c.rate / 1200)) << c.name << ": got " << got.toString().toStdString();
    }
    // A literal amount, so the result is also checked without going through times() as the loop
    // does.
    EXPECT_EQ(CalcMarginInterest(rates, cashMoney("-30000")), cashMoney("-262.5"));
}

class CashDebtTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    void SetUp() override
    {
        DbTest::SetUp();
        // Skips and fatal failures in the base SetUp() do not stop this function by themselves,
        // and the engine needs a working database.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        engine = std::make_unique<GetPortData>(db(), *choices);
        // The end of this period is the date the cash and debt positions carry. No accounts are
        // set up, as these tests give the totals directly.
        engine->ResetPeriod(QDate(2024, 1, 1), QDate(2024, 3, 31));
    }
    // Must run before SetCashDebtPositions(), which looks for these rows. The suitability of 3
    // lets a test see that the product came from the table and is not the built-in one.
    qint32 addPseudo(const QString& symbol, const char* price, int productType)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, price, factor, prod_cat_sectype, suitability) VALUES (?, ?, 1, ?, 3)",
            {symbol, QVariant::fromValue(*Price::parse(QString::fromLatin1(price))), productType}));
    }
};
TAVRELL_BOTH_ENGINES(CashDebtTest);

TEST_P(CashDebtTest, FallbackProductsWithoutPseudoRows)
{
    engine->SetCashDebtPositions();
    ASSERT_TRUE(engine->hasCashDebtPositions());
    // The index i picks both the product and its position, and nProdIndex must hold the same
    // number.
    struct Case { const char* name; size_t i; qint32 id; const char* symbol; const char* secname; };
    const Case cases[] = {
        {"cash", 0, 2000000000, "Cash", "Cash Balance"},
        {"debt", 1, 2000000001, "Debt", "Debt Balance"},
    };
    for (const Case& c : cases) {
        const Product& p = engine->cashDebtProducts()[c.i];
        const trading::Transaction& t = engine->cashDebt()[c.i];
        EXPECT_EQ(p.id, c.id) << c.name;
        // A raw value equal to Scale is a price of exactly 1, so units and amounts are the same
        // number.
        EXPECT_EQ(p.price, Price::fromRaw(Price::Scale)) << c.name;
        EXPECT_EQ(p.prod_cat_sectype, 20) << c.name;
        EXPECT_EQ(p.prod_cat_asset, int(trading::AssetClass::Cash)) << c.name;
        EXPECT_EQ(p.symbol, QString::fromLatin1(c.symbol)) << c.name;
        EXPECT_EQ(p.secname, QString::fromLatin1(c.secname)) << c.name;
        EXPECT_EQ(t.lProdID, c.id) << c.name;
        EXPECT_EQ(t.nProdIndex, qint32(c.i)) << c.name;
        EXPECT_EQ(t.nTypeOfTrans, int(trading::TransType::FundsIn)) << c.name;
        EXPECT_EQ(t.TransDate.date(), QDate(2024, 3, 31)) << c.name;
        EXPECT_EQ(t.fMarketVal, Currency()) << c.name;
        EXPECT_EQ(t.fQuanOnHand, 0) << c.name;
        EXPECT_EQ(t.nTaxable, 0) << c.name;
        EXPECT_EQ(t.current_yield, 0) << c.name;
    }
}

TEST_P(CashDebtTest, WorkedExampleOfCashAndMarginIncome)
{
    addPseudo("***CASH***", "1", 11);
    addPseudo("***debt***", "1", 11); // another case: not the debt product
    OptionsStore defaults(db());
    defaults.LoadOptions(4);
    // No rates were saved, so the defaults apply: 4 percent on cash, as 12,000 x 4 / 1200 = 40 a
    // month, and 10.5 percent on a debt of 30,000.
    engine->LoadRates(defaults);
    engine->SetCashDebtPositions();
    EXPECT_EQ(engine->cashDebtProducts()[0].prod_cat_sectype, 11);
    EXPECT_EQ(engine->cashDebtProducts()[0].suitability, 3);
    // Symbols are matched with their case, so the lower-case row is passed over and debt keeps its
    // built-in product.
    EXPECT_EQ(engine->cashDebtProducts()[1].id, 2000000001);
    engine->SetCashDebtTotals(cashMoney("12000"), cashMoney("30000"));
    engine->ProjectCashDebtIncome();
    const auto& positions = engine->cashDebt();
    EXPECT_EQ(positions[0].fMarketVal, cashMoney("12000"));
    EXPECT_EQ(positions[1].fMarketVal, cashMoney("-30000"));
    EXPECT_EQ(positions[1].fBasisCost, cashMoney("-30000"));
    EXPECT_DOUBLE_EQ(positions[1].fDispQuant, -30000);
    // Priced 1, their units are their amounts, as the Quantity column shows them.
    EXPECT_DOUBLE_EQ(positions[0].fQuanOnHand, 12000);
    EXPECT_DOUBLE_EQ(positions[1].fQuanOnHand, -30000);
    for (size_t m = 0; m < 12; ++m) {
        EXPECT_EQ(positions[0].afIncome[m], cashMoney("40")) << "month " << m;
        EXPECT_EQ(positions[1].afIncome[m], cashMoney("-262.5")) << "month " << m;
    }
    // Entries 0 to 11 are the months and entry 12 is the year: 12 x 40 = 480, and 12 x -262.5 =
    // -3,150.
    EXPECT_EQ(positions[0].afIncome[12], cashMoney("480"));
    EXPECT_EQ(positions[1].afIncome[12], cashMoney("-3150"));

    EXPECT_FALSE(engine->savedCashDebt().has_value());
    engine->SaveCashDebtPositions();
    ASSERT_TRUE(engine->savedCashDebt().has_value());
    EXPECT_EQ((*engine->savedCashDebt())[1], positions[1]);
}

// At a price of 0 the units cannot be found by dividing the amount by the price, so the displayed
// quantity has to be the amount itself.
TEST_P(CashDebtTest, CashProductPricedZero)
{
    addPseudo("***CASH***", "0", 11);
    engine->SetCashDebtPositions();
    engine->SetCashDebtTotals(cashMoney("2500.5"), Currency());
    EXPECT_DOUBLE_EQ(engine->cashDebt()[0].fDispQuant, 2500.5);
    EXPECT_EQ(engine->cashDebt()[1].fMarketVal, Currency());
    engine->ProjectCashDebtIncome();
    EXPECT_EQ(engine->cashDebt()[1].afIncome[12], Currency()) << "no debt costs nothing";
}

TEST_P(CashDebtTest, RatesFromTheSharedSettings)
{
    OptionsStore options(db());
    options.LoadOptions(4);
    ASSERT_TRUE(options.SaveOptions(globalSetupSection(), {{3, "5"}, {4, "8"}, {5, "20000"}, {10, "3"}, {15, ""}},
                                    /*shared*/ true));
    // The user's own row of the section is not the office's.
    ASSERT_TRUE(options.SaveOption(3, globalSetupSection(), "99"));
    engine->LoadRates(options);
    EXPECT_EQ(engine->rates().moneyFundRate, 5);
    EXPECT_EQ(engine->rates().callMoneyRate, 8);
    EXPECT_EQ(engine->rates().marginBounds[0], cashMoney("20000"));
    // This bound was not saved, so it keeps its default while the first one changes.
    EXPECT_EQ(engine->rates().marginBounds[1], cashMoney("25000"));
    EXPECT_EQ(engine->rates().marginSpreads[0], 3);
    EXPECT_EQ(engine->rates().marginSpreads[5], 0.6);
    // With the first bound raised to 20,000 this debt falls in tier 1, at 8 + 3 = 11 percent:
    // 12,000 x 11 / 1200 = 110. The default bound of 10,000 would have put it in tier 2.
    EXPECT_EQ(engine->CalcMarginInterest(cashMoney("-12000")), cashMoney("-110"));

    // Overwrites the shared call money rate with text that is not a number, which LoadRates() must
    // refuse by throwing.
    ASSERT_TRUE(options.SaveOption(4, globalSetupSection(), "nine", true));
    EXPECT_THROW(engine->LoadRates(options), RateSettingError);
    EXPECT_EQ(engine->rates().callMoneyRate, 8) << "a refused setting changes nothing";
}

} // namespace
