// Marketing lists with holdings conditions, run end to end: the list
// engine's query, its candidates, the position engine's screening of each
// condition and the members stored.
#include "ScreeningFixture.h"

#include "analysis/PortfolioHoldingsScreen.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::catalog;
using namespace tavrell::test;

namespace {

// Runs list definitions through ListStore with a PortfolioHoldingsScreen behind it, and checks
// both the query that comes back and the members stored from it.
class HoldingsListTest : public ScreeningFixture {
protected:
    // The operator selects the kind of holding: "=" is currently holds, "<" is formerly held and
    // "<>" is does not hold. The binding ties a condition to those before it, so on the first
    // condition it makes no difference.
    static ListCondition holds(const char* op, qint32 product, const char* binding)
    {
        ListCondition c;
        c.field = MakeHoldingsField();
        c.op = QString::fromLatin1(op);
        c.valueId = product;
        c.binding = QString::fromLatin1(binding);
        return c;
    }
    // Reads the member table directly instead of asking the store, so it shows what was really
    // written. The ids come in ascending order, and expected lists must name the accounts in the
    // order they were created.
    QList<qint32> members(qint32 list)
    {
        QList<qint32> out;
        QSqlQuery q = db().run("SELECT LstMemID FROM listmmbr WHERE ListID = ? ORDER BY LstMemID", {list}, true);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};
TAVRELL_BOTH_ENGINES(HoldingsListTest);

TEST_P(HoldingsListTest, CurrentlyHoldsAndFormerlyHeldConditionsRunEndToEnd)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 bond = newProduct("BND");
    const qint32 holdsBoth = newAccount("BOTH");  // holds ACME, sold its bond
    buy(holdsBoth, product, QDate(2024, 2, 1), 3);
    const qint32 soldBond = buy(holdsBoth, bond, QDate(2024, 2, 1), 5);
    sell(holdsBoth, bond, soldBond, QDate(2024, 4, 1), 5);
    const qint32 stillBond = newAccount("KEEP");  // holds ACME and still the bond
    buy(stillBond, product, QDate(2024, 2, 1), 3);
    buy(stillBond, bond, QDate(2024, 2, 1), 5);
    const qint32 soldAll = newAccount("GONE");  // sold ACME too
    const qint32 acme = buy(soldAll, product, QDate(2024, 2, 1), 3);
    sell(soldAll, product, acme, QDate(2024, 3, 1), 3);
    const qint32 bondLot = buy(soldAll, bond, QDate(2024, 2, 1), 5);
    sell(soldAll, bond, bondLot, QDate(2024, 4, 1), 5);

    struct Case {
        const char* name;
        const char* binding;
        QList<qint32> expected;
    };
    // With And, only BOTH passes: KEEP still has its bond and GONE no longer has ACME. With Or,
    // one condition is enough, which adds those two as well as Pat and Sam, who hold ACME from the
    // fixture.
    const QList<Case> cases{
        {"Currently Holds ACME And Formerly Held BND", "And", {holdsBoth}},
        {"Currently Holds ACME Or Formerly Held BND", "Or", {accountPat, accountSam, holdsBoth, stillBond, soldAll}},
    };
    // The store is given a plain pointer to the screen, so the screen is declared first and
    // outlives it.
    PortfolioHoldingsScreen screen(db(), [] { return Visibility::everyone(); }, choices.get());
    ListStore store(db(), office.dd, Visibility::everyone(), &screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListDefinition def;
        def.tableFlags = 0x361;
        def.conditions = {holds("=", product, "And"), holds("<", bond, c.binding)};
        const qint32 list = store.SaveListDefinition(0, QString::fromLatin1(c.name), def, 5, nullptr);
        // Saving under id 0 creates a new list and returns its id. The rest of the case needs that
        // id, so the test stops here if it is still 0.
        ASSERT_NE(list, 0);
        const ListRun run = store.OpenListMembers(list);
        // The query is counted before anything is stored, which tells a wrong screening apart from
        // a wrong write of the members.
        EXPECT_EQ(CountListQuery(db(), run.query), c.expected.size());
        store.StoreListMembers(list, run.query, true);
        EXPECT_EQ(members(list), c.expected);
    }
}

TEST_P(HoldingsListTest, TheProgramsScreenServesListEnginesWithoutOne)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 unsold = newProduct("NONE");
    ListDefinition def;
    def.tableFlags = 0x361;
    def.conditions = {holds("<>", unsold, "And")};
    {
        // Built while no program-wide screen is set and given none of its own, so running a
        // holdings condition throws ListError instead of ignoring the condition.
        ListStore refusing(db(), office.dd, Visibility::everyone());
        EXPECT_THROW(refusing.RunListQuery(def), ListError) << "without a screen a list with holdings is refused";
    }
    // This setting is static and serves stores built without a screen. The screen sees owner 5
    // only, while the store below sees everyone, so a result of one account shows that the
    // screen's visibility applies.
    ListStore::setHoldingsScreen(
        std::make_shared<PortfolioHoldingsScreen>(db(), [] { return Visibility::owners({5}); }, choices.get()));
    ListStore store(db(), office.dd, Visibility::everyone());
    const ListRun run = store.RunListQuery(def);
    // Removed before the checks, so that a failed assertion cannot leave later tests a screen tied
    // to this test's database. The query still gives its result afterwards, as the screening was
    // done in RunListQuery.
    ListStore::setHoldingsScreen(nullptr);
    // Does Not Hold: every account the screen's user may see never traded it.
    EXPECT_EQ(CountListQuery(db(), run.query), 1);
    auto rs = db().OpenRecordset(run.query.sql, run.query.params);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols(run.query.keyColumn).toInt(), accountPat);
}

} // namespace
