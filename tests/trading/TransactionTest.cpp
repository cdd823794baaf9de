/*
 * Exercises the Transaction object in memory: its initial values, Copy, and CopyToRc, which fills
 * the current row of a report table. The report tests first build an RptContainer with chosen
 * columns and one empty row through prepare(), because CopyToRc writes only to columns already
 * there. Some columns take a field as it is, others are worked out from several fields and the
 * report's end date.
 */
#include "catalog/RptContainer.h"
#include "trading/Transaction.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using tavrell::catalog::RptContainer;

namespace {

/// A result table with one empty row and the given columns.
void prepare(RptContainer& rc, const QStringList& columns)
{
    for (const QString& c : columns)
        rc.AddField(c);
    rc.AddNew();
}

std::string text(const QVariant& v)
{
    // The type name is printed too, since two variants can look alike as text and still differ. An
    // invalid variant may have no name, and a null pointer must not be added to a string.
    return v.toString().toStdString() + " (" + (v.metaType().name() ? v.metaType().name() : "invalid") + ")";
}

TEST(Transaction, ANewObjectHoldsZerosAndTheZeroDate)
{
    const Transaction t;
    EXPECT_EQ(t.TransDate.date(), QDate(1899, 12, 30));
    EXPECT_EQ(t.dtClosed.date(), QDate(1899, 12, 30));
    EXPECT_TRUE(t.fUnitPrice.isZero());
    // Entry 12 is the income that the yield columns below are computed from.
    EXPECT_TRUE(t.afIncome[12].isZero());
    EXPECT_FALSE(t.bHeldAtHomeFlag);
}

TEST(Transaction, CopyTakesEveryFieldTheClosingDateIncluded)
{
    Transaction source;
    source.lAcctID = 7;
    source.nRiskCat = -1;
    source.fUnitPrice = *Price::parse("0.98515625");
    source.fCommissions = Currency::fromRaw(123456);
    source.fQuanOnHand = 1.0 / 3.0;
    source.afIncome[11] = Currency::fromRaw(99);
    source.bReinvestFlag = true;
    source.sDateBought = QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15));
    source.dtClosed = QDateTime(QDate(2025, 6, 30), QTime(0, 0));
    Transaction target;
    // Gives the target a value the source lacks, so equality also proves that Copy resets fields
    // and does not merely add to them.
    target.dtExpirationDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    target.Copy(source);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.dtClosed, source.dtClosed);
    EXPECT_EQ(target.fQuanOnHand, source.fQuanOnHand) << "every bit of a double";
}

TEST(Transaction, CopyToRcMatchesTheFieldNameAfterTheAlias)
{
    RptContainer rc;
    // Matching ignores case and anything up to the dot, so the first three columns all receive
    // fMarketVal. The name market_val differs from the field name and is left alone.
    prepare(rc, {"trans.fMarketVal", "positions.FMARKETVAL", "fmarketval", "accounts.market_val", "lAcctID"});
    rc.setCols("accounts.market_val", QStringLiteral("kept"));
    rc.setCols("lAcctID", QStringLiteral("kept"));
    Transaction t;
    t.fMarketVal = Currency::fromUnits(2500);
    t.lAcctID = 9;
    t.CopyToRc(rc, QDate(2025, 12, 31), QDate(2025, 6, 1));
    for (const char* column : {"trans.fMarketVal", "positions.FMARKETVAL", "fmarketval"})
        EXPECT_EQ(rc.Cols(column).value<Currency>(), Currency::fromUnits(2500)) << column << ": " << text(rc.Cols(column));
    EXPECT_EQ(rc.Cols("accounts.market_val").toString(), "kept");
    EXPECT_EQ(rc.Cols("lAcctID").toString(), "kept") << "the account comes from the account row";
}

TEST(Transaction, CopyToRcFillsTheDerivedColumns)
{
    // The end lies after today, which lets the expired case tell them apart: 29 June is past the
    // end of 30 June but still ahead of 1 June, and period 0 shows that the end counts.
    const QDate end(2025, 6, 30);
    const QDate today(2025, 6, 1);
    struct Case {
        const char* name;
        void (*fill)(Transaction&);
        const char* column;
        QVariant expected; // invalid: the column keeps its value
    };
    // Risk category 2 becomes 67, the character code of C (65 + 2), and no category becomes 100.
    // Yields are percentages of entry 12: 50 / 1000 gives 5 and 50 / 500 gives 10, while a zero
    // divisor gives 0 and even replaces the 9 set beforehand. Accrued interest is per unit, so 1.5
    // x 200 on hand is 300. An expiration left at the zero date gives period -1, not 0 for
    // expired.
    const Case cases[] = {
        {"risk C", [](Transaction& t) { t.nRiskCat = 2; }, "risk_cat", qint32(67)},
        {"no risk", [](Transaction& t) { t.nRiskCat = -1; }, "risk_cat", qint32(100)},
        {"original yield without basis", [](Transaction& t) { t.afIncome[12] = Currency::fromUnits(50); },
         "original_yield", 0.0},
        {"original yield", [](Transaction& t) { t.afIncome[12] = Currency::fromUnits(50); t.fBasisCost = Currency::fromUnits(1000); },
         "original_yield", 5.0},
        {"current yield without market value", [](Transaction& t) { t.afIncome[12] = Currency::fromUnits(50); t.current_yield = 9; },
         "current_yield", 0.0},
        {"current yield", [](Transaction& t) { t.afIncome[12] = Currency::fromUnits(50); t.fMarketVal = Currency::fromUnits(500); },
         "current_yield", 10.0},
        {"accrued interest of the lot", [](Transaction& t) { t.fAccruedInterest = *Price::parse("1.5"); t.fQuanOnHand = 200; },
         "fAccruedInterest", QVariant::fromValue(Currency::fromUnits(300))},
        {"expires in a month", [](Transaction& t) { t.dtExpirationDate = QDateTime(QDate(2025, 7, 31), QTime(0, 0)); },
         "expperiod", qint32(1)},
        {"expires in eight years", [](Transaction& t) { t.dtExpirationDate = QDateTime(QDate(2033, 6, 1), QTime(0, 0)); },
         "expperiod", qint32(5)},
        {"no expiration: no valid date", [](Transaction&) {}, "expperiod", qint32(-1)},
        {"expired before the end", [](Transaction& t) { t.dtExpirationDate = QDateTime(QDate(2025, 6, 29), QTime(0, 0)); },
         "expperiod", qint32(0)},
        {"held quantity under whenheld", [](Transaction& t) { t.nShortTerm = 7; }, "whenheld", qint32(7)},
        {"held at home", [](Transaction& t) { t.bHeldAtHomeFlag = true; }, "IsNonStreet", true},
        {"a price of eight places", [](Transaction& t) { t.fUnitPrice = *Price::parse("0.98515625"); },
         "fUnitPrice", QVariant::fromValue(*Price::parse("0.98515625"))},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        // One aliased column per case, so it can be read back by position 0 whatever its name.
        prepare(rc, {QStringLiteral("pos.") + QString::fromLatin1(c.column)});
        Transaction t;
        c.fill(t);
        t.CopyToRc(rc, end, today);
        const QVariant got = rc.Cols(0);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << text(got);
    }
}

} // namespace
