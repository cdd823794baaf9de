/*
 * Checks a table of account values laid out by period and series, with a date for each period and
 * a cursor that picks the period which reads and writes go to. vInitializeAccountHistory has to
 * size the table first; its second argument gives the number of series, and 0 gives BalTypeCount
 * of them. Writes outside the table are dropped, and reads there give zero or the empty date.
 */
#include "performance/AcctHistValues.h"

#include "trading/PortfolioCodes.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

using V = AccountHistoryValue;

Currency histMoney(std::int64_t units)
{
    return Currency::fromUnits(units);
}

TEST(AcctHistValuesTest, CursorOfOnePeriod)
{
    AcctHistValues ahv;
    ahv.vInitializeAccountHistory(1, 0);
    EXPECT_FALSE(ahv.bNextMember());
    EXPECT_FALSE(ahv.bPrevMember());
    struct Case { qint32 asked; qint32 expected; };
    // With one period, -1 asks for the last one, which is period 0, while 1 and -2 are refused and
    // leave the cursor at 0.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 0}, Case{-2, 0}}) {
        ahv.vSetMember(c.asked);
        EXPECT_EQ(ahv.member(), c.expected) << "vSetMember(" << c.asked << ")";
    }
}

TEST(AcctHistValuesTest, CursorMovesOverThreePeriods)
{
    AcctHistValues ahv;
    ahv.vInitializeAccountHistory(3, 0);
    // -1 is the last period, 3 - 1 = 2, so there is no next one and a step back reaches 1.
    ahv.vSetMember(-1);
    EXPECT_EQ(ahv.member(), 2);
    EXPECT_FALSE(ahv.bNextMember());
    EXPECT_TRUE(ahv.bPrevMember());
    EXPECT_EQ(ahv.member(), 1);
    ahv.vSetMember(3);
    EXPECT_EQ(ahv.member(), 1) << "a period outside the table leaves the cursor";

    // Each period keeps its own values and date.
    ahv.vSetValue(histMoney(7), V::MarketValue, 2);
    // The cursor is still on period 1, so amount and date land there and period 0 stays empty.
    ahv.vSetDate(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    ahv.vSetMember(0);
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 2), Currency());
    EXPECT_EQ(ahv.sGetDate(), AcctHistValues::zeroDate());
    ahv.vSetMember(1);
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 2), histMoney(7));
    EXPECT_EQ(ahv.sGetDate().date(), QDate(2024, 2, 29));
}

TEST(AcctHistValuesTest, ValuesTargetsAndClearing)
{
    AcctHistValues ahv;
    ahv.vInitializeAccountHistory(2, 0);
    ASSERT_EQ(ahv.seriesCount(), BalTypeCount);
    ahv.vAddValue(histMoney(5), V::Contributions, 0);
    ahv.vAddValue(histMoney(5), V::Contributions, 0);
    EXPECT_EQ(ahv.dGetValue(V::Contributions, 0), histMoney(10));
    ahv.vSetTarget(30, V::AssetClassTarget1, 0);
    ahv.vSetValue(histMoney(7), V(12), 0);
    EXPECT_EQ(ahv.dGetValue(V(12), 0), Currency()) << "code 12 is not kept";
    // Targets and amounts are kept apart: an amount written under a target's code must not be read
    // back as a target.
    ahv.vSetValue(histMoney(7), V::AssetClassTarget2, 0);
    EXPECT_EQ(ahv.dGetTarget(V::AssetClassTarget2, 0), 0) << "a target is not an amount";
    ahv.vSetValue(histMoney(9), V::Fees, 6);
    EXPECT_EQ(ahv.dGetValue(V::Fees, 6), Currency()) << "series 6 is outside six series";
    ahv.vSetDate(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    // Leaves period 0, so that the check after vClearAll shows the cursor going back.
    ahv.bNextMember();

    ahv.vClearAll();
    EXPECT_EQ(ahv.member(), 0);
    EXPECT_EQ(ahv.dGetValue(V::Contributions, 0), Currency());
    EXPECT_EQ(ahv.sGetDate(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    struct Case { qint32 series; double expected; };
    // The target set through series 0 also reads 30 from series 3, so it is not kept per series,
    // and it outlives vClearAll. Series 6 and -1 lie outside and give 0.
    for (const Case c : {Case{0, 30}, Case{3, 30}, Case{6, 0}, Case{-1, 0}})
        EXPECT_EQ(ahv.dGetTarget(V::AssetClassTarget1, c.series), c.expected) << "series " << c.series;
}

TEST(AcctHistValuesTest, SizedForSecurities)
{
    AcctHistValues ahv;
    ahv.vInitializeAccountHistory(3, 40);
    EXPECT_EQ(ahv.seriesCount(), 40);
    EXPECT_EQ(ahv.periodCount(), 3);
    ahv.vSetValue(histMoney(1), V::MarketValue, 39);
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 39), histMoney(1));
    // Series run from 0 to 39 here, so 40 is the first one outside, and each amount code has to
    // refuse it.
    for (int code = 0; code < AmountCodeCount; ++code) {
        ahv.vSetValue(histMoney(3), V(code), 40);
        EXPECT_EQ(ahv.dGetValue(V(code), 40), Currency()) << "code " << code;
    }
}

TEST(AcctHistValuesTest, ANewTableIgnoresWrites)
{
    AcctHistValues ahv;
    ahv.vAddValue(histMoney(5), V::Contributions, 0);
    EXPECT_EQ(ahv.dGetValue(V::Contributions, 0), Currency());
    EXPECT_FALSE(ahv.bNextMember());
    EXPECT_EQ(ahv.sGetDate(), AcctHistValues::zeroDate());
}

TEST(AcctHistValuesTest, AssetClassSeries)
{
    struct Case { qint32 assetClass; BalType series; };
    // Classes 0 to 3 have a series of their own; 4 and unknown numbers such as 5 and -1 fall to
    // Other.
    const Case cases[] = {{0, BalType::Equity}, {1, BalType::Fixed}, {2, BalType::Cash}, {3, BalType::Direct},
                          {4, BalType::Other}, {5, BalType::Other}, {-1, BalType::Other}};
    for (const Case& c : cases)
        EXPECT_EQ(AssetClassToValueType(c.assetClass), c.series) << "asset class " << c.assetClass;
}

} // namespace
