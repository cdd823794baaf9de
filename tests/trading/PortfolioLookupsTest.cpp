/*
 * Checks the lookups that turn stored codes into types, names, risk categories and cash funds.
 * SetUp fills the choices table with a few product types, sectors and ratings. Code list lookups
 * work on copies held by a ChoiceCache, which must be loaded first, while product and cash fund
 * lookups query the database. The cases concentrate on what comes back for zero, unknown or unset
 * values. The last test needs no database and checks the names handed to the data dictionary.
 */
#include "catalog/DataDictionary.h"
#include "foundation/CodeLists.h"
#include "support/DbFixture.h"
#include "trading/PortfolioLookups.h"
#include "trading/PortfolioNames.h"

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class PortfolioLookupsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        addChoice("prodtypes", "Stocks", 3, int(SecurityType::CommonStock));
        addChoice("prodtypes", "Bonds", 5, int(SecurityType::CorporateBond));
        addChoice("indsecs", "Energy", 2, 10000);
        addChoice("indsecs", "Oil", 4, 10300);
        addChoice("rating1", "AAA", 6, 1);
        addChoice("rating1", "BB", 7, 4);
    }
    // The idx is the code that other records store, and map is the meaning behind it: product type
    // 5 maps to the corporate bond type, and sector 4 to industry code 10300.
    void addChoice(const QString& tag, const QString& text, int idx, int map)
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)", {tag, text, idx, map});
    }
    qint32 addProduct(const QString& symbol, int productType = 0, int sector = 0, int assetClass = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, ind_cat, prod_cat_asset) VALUES (?, ?, ?, ?)",
            {symbol, productType, sector, assetClass}));
    }
    // A cashFund of 0 stands for an account without a fund of its own.
    qint32 addAccount(qint32 cashFund)
    {
        return qint32(db().insertReturningKey("INSERT INTO files (intype, title, cash_fund) VALUES (2, ?, ?)",
                                              {QStringLiteral("Account"), cashFund}));
    }
};
TAVRELL_BOTH_ENGINES(PortfolioLookupsTest);

TEST_P(PortfolioLookupsTest, CodeListLookupsReadThePublishedCopies)
{
    ChoiceCache choices(db());
    // An unloaded list gives 0, the same answer as an unknown rating, and is not fetched on
    // demand.
    EXPECT_EQ(GetRatingRiskCat(7, choices), 0) << "before rating1 is loaded";
    LoadProductTypes(choices);
    LoadIndustrySectors(choices);
    choices.LoadChoices("rating1");
    // Taken after the three lists are loaded, so the comparison at the end counts reads made by
    // the lookups alone.
    const int reads = choices.databaseReads();

    struct Case { const char* name; int code; SecurityType base; const char* typeName; };
    // Code 0 and a code missing from the list both have the base type None, but their names
    // differ: "Unspecified" against "Non Assigned".
    const Case cases[] = {
        {"unspecified", 0, SecurityType::None, "Unspecified"},
        {"bonds", 5, SecurityType::CorporateBond, "Bonds"},
        {"missing", 99, SecurityType::None, "Non Assigned"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetBaseSecyType(c.code, choices), c.base) << c.name;
        EXPECT_EQ(GetProductTypeName(c.code, choices), QString::fromLatin1(c.typeName)) << c.name;
    }
    EXPECT_EQ(GetRatingRiskCat(7, choices), 4);
    // An unknown rating falls back to 0. An unknown sector below gives five zeros, keeping the
    // width of a real industry code.
    EXPECT_EQ(GetRatingRiskCat(8, choices), 0);
    EXPECT_EQ(GetIndustryCode(4, choices), "10300");
    EXPECT_EQ(GetIndustryCode(9, choices), "00000");
    EXPECT_EQ(choices.databaseReads(), reads) << "lookups never read table choices";
}

TEST_P(PortfolioLookupsTest, ProductInfoByBoundId)
{
    const qint32 id = addProduct("ACME", 3, 4, int(AssetClass::Fixed));
    const auto info = GetProductInfo(db(), id);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->symbol, "ACME");
    EXPECT_EQ(info->productType, 3);
    EXPECT_EQ(info->industrySector, 4);
    EXPECT_EQ(info->assetClass, int(AssetClass::Fixed));
    // Neither id 0 nor an id with no product is an error: the result is simply empty.
    EXPECT_FALSE(GetProductInfo(db(), 0).has_value());
    EXPECT_FALSE(GetProductInfo(db(), id + 100).has_value());
}

TEST_P(PortfolioLookupsTest, CashFundOfAnAccount)
{
    const qint32 fund = addProduct("MMFUND");
    const qint32 withFund = addAccount(fund);
    const qint32 withoutFund = addAccount(0);

    struct Case { const char* name; qint32 account; bool cashProduct; qint32 expected; };
    // Run before any cash product exists, so there is nothing to fall back on and 0 is the answer
    // for an account without a fund.
    const Case before[] = {
        {"own fund", withFund, false, fund},
        {"no fund and no cash product", withoutFund, false, 0},
        {"account 0 and no cash product", 0, false, 0},
    };
    for (const Case& c : before)
        EXPECT_EQ(GetCashFundId(db(), c.account), c.expected) << c.name;

    // The fallback is found by this symbol: adding the product changes the answer for the account
    // without a fund and for account 0, while an account's own fund still takes precedence.
    const qint32 cash = addProduct("***CASH***");
    const Case after[] = {
        {"own fund wins", withFund, true, fund},
        {"no fund: the cash product", withoutFund, true, cash},
        {"account 0: the cash product", 0, true, cash},
    };
    for (const Case& c : after)
        EXPECT_EQ(GetCashFundId(db(), c.account), c.expected) << c.name;
}

TEST(PortfolioNamesTest, TheDictionaryGetsTheTransactionTypeAndAssetClassNames)
{
    catalog::DictionarySources sources;
    addPortfolioNames(sources);
    EXPECT_EQ(sources.transTypeNames.size(), TransTypeCount);
    // The names are indexed from 0 in the order Equity, Fixed, Cash, so position 2 is the third
    // one.
    EXPECT_EQ(sources.assetClassNames.value(2), "Cash");
}

} // namespace
