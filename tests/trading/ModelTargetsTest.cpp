/*
 * Checks how LoadModel turns rows of the modeling table into one item list per level, and how
 * GetModelTarget reads a target back by key. The fixture writes the choices rows and builds the
 * cache and lookups from them, then each database test adds its targets and calls load(), so rows
 * added after that call are not in the model under test. Every level starts with an "Unspecified"
 * item keyed -1 that holds what is left of 100. The last test builds its model by hand and needs
 * no database.
 */
#include "foundation/CodeLists.h"
#include "support/DbFixture.h"
#include "trading/ModelTargets.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

constexpr qint32 Me = 7;
constexpr int Growth = 4;

std::string describe(const ModelItem& item)
{
    return QStringLiteral("\"%1\" key %2 at %3").arg(item.name, item.key.toString()).arg(item.target).toStdString();
}

QStringList names(const ModelTargets& model, ModelLevel level)
{
    QStringList out;
    for (const ModelItem& item : model.level(level))
        out << item.name;
    return out;
}

class ModelTargetsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the inserts below would still run.
        if (IsSkipped())
            return;
        addChoice("prodtypes", "Stocks", 3, int(SecurityType::CommonStock));
        addChoice("prodtypes", "Bonds", 7, int(SecurityType::CorporateBond));
        // A Map of 0 keeps a choice out of the lists: the first test expects neither this row nor
        // "No outline" below.
        addChoice("prodtypes", "Untyped", 9, 0);
        addChoice("indsecs", "Energy", 1, 10000);
        addChoice("indsecs", "Oil", 2, 12000);
        addChoice("indsecs", "Drilling", 3, 12300);
        addChoice("indsecs", "Pipelines", 4, 10300);
        addChoice("indsecs", "Valves", 5, 12345);
        addChoice("indsecs", "No outline", 6, 0);
        // Built after the inserts, so the rows exist whenever the cache reads them.
        choices = std::make_unique<ChoiceCache>(db());
        LoadProductTypes(*choices);
        LoadIndustrySectors(*choices);
    }
    void addChoice(const QString& tag, const QString& text, int idx, int map)
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)", {tag, text, idx, map});
    }
    // The key is stored as text whatever type the caller passes, so 7 is saved as "7" and must
    // still match the integer code when loaded.
    void addTarget(ModelLevel level, const QVariant& field, double value, qint32 user = Me, int objective = Growth)
    {
        db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, \"value\") VALUES (?, ?, ?, ?, ?)",
                     {user, QString::number(objective), field.toString(), int(level), value});
    }
    ModelTargets load(bool includeZero = true)
    {
        return LoadModel(db(), {.userId = Me, .objective = Growth, .includeZero = includeZero}, *choices);
    }

    std::unique_ptr<ChoiceCache> choices;
};
TAVRELL_BOTH_ENGINES(ModelTargetsTest);

TEST_P(ModelTargetsTest, WithoutRowsEveryItemIsListedAtZero)
{
    const ModelTargets model = load();
    EXPECT_EQ(names(model, ModelLevel::AssetClass),
              QStringList({"Unspecified", "Equity", "Fixed", "Cash", "Direct", "Other"}));
    // Sorted by name: Bonds has the higher code and was inserted later, yet comes first.
    EXPECT_EQ(names(model, ModelLevel::ProductType), QStringList({"Unspecified", "Bonds", "Stocks"}));
    // "Unspecified" plus the five sectors with a nonzero Map.
    EXPECT_EQ(model.count(ModelLevel::IndustrySector), 6);
    EXPECT_EQ(names(model, ModelLevel::Product), QStringList({"Unspecified"}));
    for (int l = 0; l < ModelLevelCount; ++l) {
        const QList<ModelItem>& items = model.level(ModelLevel(l));
        EXPECT_EQ(items.first().target, 100) << "level " << l;
        EXPECT_EQ(items.first().key, QVariant(-1)) << "level " << l;
        for (qsizetype i = 1; i < items.size(); ++i)
            EXPECT_EQ(items[i].target, 0) << "level " << l << ": " << describe(items[i]);
    }
}

// The indent is three spaces for each digit position after the first, up to the last nonzero
// digit. 12000 ends at the second digit and gets 3 spaces, 12345 at the fifth and gets 12. A zero
// in between still counts, so 10300 gets 6, just like 12300.
TEST_P(ModelTargetsTest, SectorsAreIndentedByOutlineDepth)
{
    struct Case { const char* name; int code; const char* shown; };
    const Case cases[] = {
        {"10000", 1, "Energy"},           {"12000", 2, "   Oil"},
        {"12300", 3, "      Drilling"},   {"10300", 4, "      Pipelines"},
        {"12345", 5, "            Valves"},
    };
    const ModelTargets model = load();
    for (const Case& c : cases) {
        // Without this flag, a sector absent from the list would pass unnoticed.
        bool found = false;
        for (const ModelItem& item : model.level(ModelLevel::IndustrySector))
            if (item.key == QVariant(c.code)) {
                found = true;
                EXPECT_EQ(item.name, QString::fromLatin1(c.shown)) << c.name;
            }
        EXPECT_TRUE(found) << c.name;
    }
}

// Asset classes are keyed by name and product types by code. The asset row saved under 1 matches
// no item and is not subtracted either, so 100 - 40 leaves 60, not 30. The remainder is not
// clamped: 100 - 60 - 50 gives -10.
TEST_P(ModelTargetsTest, TargetsOfTheUsersObjectiveOnlyAndKeysAsText)
{
    addTarget(ModelLevel::AssetClass, "Fixed", 40);
    addTarget(ModelLevel::AssetClass, 1, 30);                           // a code, not a name: matches nothing
    addTarget(ModelLevel::AssetClass, "Equity", 25, Me + 1);            // another user
    addTarget(ModelLevel::AssetClass, "Cash", 25, Me, Growth + 1);      // another objective
    addTarget(ModelLevel::ProductType, 7, 60);                          // saved as text "7"
    addTarget(ModelLevel::ProductType, 3, 50);

    const ModelTargets model = load();
    struct Case { const char* name; ModelLevel level; QVariant key; double expected; };
    const Case cases[] = {
        {"fixed by name", ModelLevel::AssetClass, "Fixed", 40},
        {"equity of another user", ModelLevel::AssetClass, "Equity", 0},
        {"cash of another objective", ModelLevel::AssetClass, "Cash", 0},
        {"asset classes left", ModelLevel::AssetClass, -1, 60},
        {"bonds, code 7", ModelLevel::ProductType, 7, 60},
        {"60 and 50 exceed 100", ModelLevel::ProductType, -1, -10},
        {"sectors without targets", ModelLevel::IndustrySector, -1, 100},
    };
    // Exact comparison of doubles holds here because all values are small whole numbers.
    for (const Case& c : cases)
        EXPECT_EQ(GetModelTarget(model, c.level, c.key), c.expected) << c.name;

    // Leaving out zero items drops the classes without a target but keeps "Unspecified", which
    // holds 60 here.
    const ModelTargets targetsOnly = load(false);
    EXPECT_EQ(names(targetsOnly, ModelLevel::AssetClass), QStringList({"Unspecified", "Fixed"}));
}

// Unlike an unmatched asset class, a target for an unknown product still lowers the remainder: 100
// - 30 - 20 = 50, though only ACME is listed.
TEST_P(ModelTargetsTest, ProductsAreListedBySymbolAndAMissingOneStillCounts)
{
    const qint64 acme = db().insertReturningKey("INSERT INTO products (symbol) VALUES (?)", {QStringLiteral("ACME")});
    addTarget(ModelLevel::Product, acme, 30);
    addTarget(ModelLevel::Product, acme + 50, 20);   // no such product
    const ModelTargets model = load();
    // Must be an ASSERT, since the next line indexes the second item.
    ASSERT_EQ(names(model, ModelLevel::Product), QStringList({"Unspecified", "ACME"}));
    EXPECT_EQ(model.level(ModelLevel::Product)[1].target, 30);
    EXPECT_EQ(model.level(ModelLevel::Product)[0].target, 50);
}

TEST(ModelTargetTest, LookupInAnEmptyLevelIsZeroAndTheFirstMatchWins)
{
    ModelTargets model;
    EXPECT_EQ(GetModelTarget(model, ModelLevel::Product, 12), 0);
    // The text "12" and the integer 12 count as the same key, so both items match and the earlier
    // one's 5 is returned. Adding does not merge duplicates, hence the count of 2.
    AddModelItem(model, ModelLevel::Product, "A", QString("12"), 5);
    AddModelItem(model, ModelLevel::Product, "B", 12, 9);
    EXPECT_EQ(GetModelTarget(model, ModelLevel::Product, 12), 5);
    EXPECT_EQ(model.count(ModelLevel::Product), 2);
}

} // namespace
