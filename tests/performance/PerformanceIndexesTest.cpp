/*
 * Checks how index returns are worked out from the price rows found on a run's period ends. Each
 * test stores index products and prices, lets indexRun() build a PerfValues with the period dates,
 * the product of each slot and the blend targets, and then calls nProcessPerformanceIndexes, which
 * fills in the returns. Results are read by slot for the current period, so the period has to be
 * selected before a value is read. The last slot is used for a blend of the first three.
 */
#include "performance/PerfValues.h"

#include "foundation/DBase.h"
#include "support/DbFixture.h"

#include <cmath>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

using C = PerfValueCode;
using V = AccountHistoryValue;

// The first day is only the base to grow from, so returns exist for periods 1 and 2. The span from
// first to last is 31 + 29 = 60 days.
const std::vector<QDate> IndexPeriodDays{QDate(2023, 12, 31), QDate(2024, 1, 31), QDate(2024, 2, 29)};

class PerformanceIndexesTest : public test::DbTest {
protected:
    qint32 addIndex(const QString& symbol)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES (?)", {symbol}));
    }
    // A plain insert: a second call for the same day adds another row and replaces nothing. The
    // text must be one that Price::parse accepts, because its result is dereferenced directly.
    void addIndexPrice(qint32 product, const QDate& day, const char* price)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, QDateTime(day, QTime(0, 0)),
                      QVariant::fromValue(*Price::parse(QString::fromLatin1(price)))});
    }
    /// Prices on the three period days.
    void addIndexPrices(qint32 product, const char* first, const char* second, const char* third)
    {
        addIndexPrice(product, IndexPeriodDays[0], first);
        addIndexPrice(product, IndexPeriodDays[1], second);
        addIndexPrice(product, IndexPeriodDays[2], third);
    }
    /// A run over the three period days naming `indexIds` (0 = none).
    static PerfValues indexRun(const std::array<qint32, 4>& indexIds, const std::array<double, 3>& targets = {})
    {
        PerfValues pv;
        // The periods have to exist before they can be selected and dated in the loop below.
        pv.vInitializePerformance(qint32(IndexPeriodDays.size()), {});
        for (size_t p = 0; p < IndexPeriodDays.size(); ++p) {
            pv.vSetMember(qint32(p));
            pv.vSetDate(QDateTime(IndexPeriodDays[p], QTime(0, 0)));
        }
        for (qint32 s = 0; s < IndexSlotCount; ++s)
            pv.vSetIndexProductId(s, indexIds[size_t(s)]);
        // Targets are fractions here, 0.6 for 60 %, and need not add up to 1.
        pv.ahv.vSetTarget(targets[0], V::AssetClassTarget1, 0);
        pv.ahv.vSetTarget(targets[1], V::AssetClassTarget2, 0);
        pv.ahv.vSetTarget(targets[2], V::AssetClassTarget3, 0);
        return pv;
    }
    // Leaves the run on the given period, so reads that follow a call refer to that period too.
    static double periodReturn(PerfValues& pv, qint32 slot, qint32 period)
    {
        pv.vSetMember(period);
        return pv.dGetRatio(C::IndexPeriodReturn, slot);
    }
};
TAVRELL_BOTH_ENGINES(PerformanceIndexesTest);

TEST_P(PerformanceIndexesTest, NoIndexesQueryNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    PerfValues pv = indexRun({0, 0, 0, 0});
    // Starts away from period 0, so that the return to it is visible below even though there is
    // nothing to compute.
    pv.vSetMember(2);
    const IndexRunResult run = pv.nProcessPerformanceIndexes(db());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(pv.member(), 0);
    EXPECT_EQ(pv.ahv.member(), 0);
    for (qint32 s = 0; s < IndexSlotCount; ++s)
        EXPECT_FALSE(pv.indexComputed(s)) << "slot " << s;
}

// Growing from 100 to 110 to 121 is 10 % in each month, 21 % in total and a growth factor of 1.21.
// Taken as a period price, the 105 of mid-January would turn that month's return into 5 %.
TEST_P(PerformanceIndexesTest, ReturnsGrowthAndCumulativeReturns)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 spx = addIndex(QStringLiteral("SPX"));
    addIndexPrices(spx, "100", "110", "121");
    // A price between two period ends and a second row of a day (the later
    // one wins) are not more period prices.
    addIndexPrice(spx, QDate(2024, 1, 15), "105");
    addIndexPrice(spx, IndexPeriodDays[2], "121");
    // One product in two indexIds is priced in both.
    PerfValues pv = indexRun({spx, 0, spx, 0});
    pv.vSetMember(2);
    const IndexRunResult run = pv.nProcessPerformanceIndexes(db());
    ASSERT_EQ(run.result, 0) << run.message.toStdString();
    EXPECT_EQ(pv.member(), 0);
    EXPECT_EQ(pv.ahv.member(), 0);
    for (qint32 slot : {0, 2}) {
        EXPECT_TRUE(pv.indexComputed(slot)) << "slot " << slot;
        EXPECT_EQ(pv.sGetIndexSymbol(slot), QStringLiteral("SPX")) << "slot " << slot;
        EXPECT_NEAR(periodReturn(pv, slot, 1), 0.10, 1e-12) << "slot " << slot;
        // Period returns are fractions (0.10) but cumulative returns are percentages (10). This
        // reads period 1, which the call above selected; the checks after the next periodReturn
        // read period 2.
        EXPECT_NEAR(pv.dGetRatio(C::IndexCumulativeReturn, slot), 10, 1e-9) << "slot " << slot;
        EXPECT_NEAR(periodReturn(pv, slot, 2), 0.10, 1e-12) << "slot " << slot;
        EXPECT_NEAR(pv.dGetRatio(C::IndexCumulativeReturn, slot), 21, 1e-9) << "slot " << slot;
        EXPECT_EQ(pv.indexPrice(slot), *Price::parse(QStringLiteral("121"))) << "slot " << slot;
        EXPECT_NEAR(pv.dGetRatio(C::IndexGrowthFactor, slot), 1.21, 1e-12) << "slot " << slot;
        // Two months of 2024 (60 days of a leap year) annualized.
        EXPECT_NEAR(pv.dGetRatio(C::IndexAnnualizedReturn, slot), (std::pow(1.21, 366.0 / 60.0) - 1) * 100, 1e-6);
    }
    EXPECT_FALSE(pv.indexComputed(1));
}

// In period 1 the three indexes return 10 %, -5 % and 2 %. The blend product has no price rows, so
// its return can only come from the other slots and their targets.
TEST_P(PerformanceIndexesTest, BlendsOfTheFirstThreeIndexes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 a = addIndex(QStringLiteral("EQ"));
    const qint32 b = addIndex(QStringLiteral("BOND"));
    const qint32 c = addIndex(QStringLiteral("TBILL"));
    const qint32 blend = addIndex(QStringLiteral("MY BLEND"));
    addIndexPrices(a, "100", "110", "121");
    addIndexPrices(b, "100", "95", "95");
    addIndexPrices(c, "50", "51", "51");
    struct Case {
        const char* name;
        std::array<qint32, 4> indexIds;
        std::array<double, 3> targets;
        double firstReturn; ///< the blend's return of period 1
    };
    // The first case gives 0.06 - 0.02 = 0.04. Without targets the blend is still computed, with a
    // return of 0. In the last case slot 1 is empty, so its target of 0.5 drops out and 0.3 and
    // 0.1 are taken relative to 0.4, as 0.75 and 0.25: 0.075 + 0.005 = 0.08.
    const std::vector<Case> cases{
        {"60 % and 40 %", {a, b, 0, blend}, {0.6, 0.4, 0}, 0.6 * 0.10 + 0.4 * -0.05},
        {"no targets", {a, b, 0, blend}, {0, 0, 0}, 0},
        {"the third slot counts", {a, b, c, blend}, {0.5, 0.25, 0.25}, 0.5 * 0.10 + 0.25 * -0.05 + 0.25 * 0.02},
        {"weights taken relative to their total", {a, 0, c, blend}, {0.3, 0.5, 0.1}, 0.75 * 0.10 + 0.25 * 0.02},
    };
    for (const Case& k : cases) {
        PerfValues pv = indexRun(k.indexIds, k.targets);
        const IndexRunResult run = pv.nProcessPerformanceIndexes(db());
        ASSERT_EQ(run.result, 0) << k.name << ": " << run.message.toStdString();
        EXPECT_TRUE(pv.indexComputed(3)) << k.name;
        EXPECT_NEAR(periodReturn(pv, 3, 1), k.firstReturn, 1e-12) << k.name;
        // Being part of a blend must not replace the third index's own figures: 50 to 51 is 2 %.
        if (k.indexIds[2] != 0) {
            EXPECT_NEAR(periodReturn(pv, 2, 1), 0.02, 1e-12) << k.name << ": the third index has its own returns";
        }
    }
}

TEST_P(PerformanceIndexesTest, MissingProductsAndPrices)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 full = addIndex(QStringLiteral("FULL"));
    const qint32 gap = addIndex(QStringLiteral("GAP"));
    const qint32 zero = addIndex(QStringLiteral("ZERO"));
    addIndexPrices(full, "100", "110", "121");
    addIndexPrice(gap, IndexPeriodDays[0], "10");
    addIndexPrice(gap, IndexPeriodDays[2], "12");
    // The opening price of 0 cannot be divided by, so period 1 has no usable growth, while period
    // 2 can grow normally from 10 to 11.
    addIndexPrices(zero, "0", "10", "11");

    {
        // A product that lacks a price on a period end is not computed, and
        // says so; the complete ones are.
        PerfValues pv = indexRun({full, gap, 0, 0});
        const IndexRunResult run = pv.nProcessPerformanceIndexes(db());
        // The result is 1 as soon as one index is incomplete, but that does not discard the
        // others: slot 0 keeps its full growth of 1.21.
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(pv.indexComputed(0));
        EXPECT_FALSE(pv.indexComputed(1));
        EXPECT_EQ(pv.sGetIndexSymbol(1), QStringLiteral("GAP"));
        EXPECT_NEAR(pv.dGetRatio(C::IndexGrowthFactor, 0), 1.21, 1e-12);
        // The price it lacked is named, for the run to list.
        const QList<positions::MissingPrice> lacked{{gap, QStringLiteral("GAP"), IndexPeriodDays[1]}};
        EXPECT_EQ(run.missingPrices, lacked);
    }
    {
        // A price of 0 to grow from gives that period no return, not an error.
        PerfValues pv = indexRun({zero, 0, 0, 0});
        ASSERT_EQ(pv.nProcessPerformanceIndexes(db()).result, 0);
        EXPECT_EQ(periodReturn(pv, 0, 1), 0);
        EXPECT_NEAR(periodReturn(pv, 0, 2), 0.1, 1e-12);
    }
    {
        // No product has this key, which is reported like a missing price: result 1 and the slot
        // not computed.
        PerfValues pv = indexRun({9999, 0, 0, 0});
        EXPECT_EQ(pv.nProcessPerformanceIndexes(db()).result, 1) << "an index product that does not exist";
        EXPECT_FALSE(pv.indexComputed(0));
    }
}

} // namespace
