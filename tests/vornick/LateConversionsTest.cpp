/*
 * Runs the later upgrade steps and the recomputation of investment lots on generated old
 * databases, and checks the values and schema they leave. A test calls office() for a database of
 * the wanted version, inserts rows, runs a conversion or CalcAccountQuantities on staging(), and
 * reads the result with column() or value(). The lot test is driven by a table of LotCase entries:
 * each becomes a lot with a product of its own, later transactions and splits, and the stored
 * figures are compared with the expected ones. Another test makes the recomputation fail and
 * checks that nothing was written. Dates are set relative to today, because splits in the future
 * must not count.
 */
#include "support/OldOfficeFixture.h"
#include "support/QtPrinters.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "vornick/CalcQuanOnHand.h"
#include "vornick/UpgradeConversions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// The conversions 4.2 to 5, 5 to 6 and 6 to 6.5 and the recomputation of
/// the lots, on generated old offices.
class LateConversionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Each call makes a file of its own, old-1.db, old-2.db and so on, so a test can build several
    // offices in turn. The former office is destroyed with each call, and references to it must
    // not be used afterwards.
    OldOfficeFixture& office(OldVersion version)
    {
        old = std::make_unique<OldOfficeFixture>(dir.filePath(QStringLiteral("old-%1.db").arg(++made)), version);
        return *old;
    }
    StagingOffice& staging() { return old->staging(); }
    QVariantList column(const QString& sql) { return old->column(sql); }
    // Returns the first value of the first column. Without a row it returns an invalid variant,
    // for which isNull() is also true and toInt() gives 0.
    QVariant value(const QString& sql) { return column(sql).value(0); }

    // Must stay in front of old, so that the office is released before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<OldOfficeFixture> old;
    int made = 0;
};

// Midnight of the day that lies the given number of days back. A negative number gives a day to
// come: -5 is five days from now.
QDateTime daysAgo(int days)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0));
}

} // namespace

TEST(MapOldTransType, RenumbersTheCodesOf42)
{
    struct Case {
        qint16 old;
        qint16 renumbered;
    };
    // The forty codes that move and the seven kept ones make up 0 to 46. Codes outside that range
    // pass through unchanged. The mapping must be applied just once: 3 becomes 18, and a second
    // pass would turn that 18 into 38.
    const Case cases[] = {
        {3, 18},  {4, 8},   {5, 9},   {6, 10},  {7, 19},  {8, 3},   {9, 25},  {10, 26}, {11, 27}, {12, 11},
        {13, 17}, {17, 29}, {18, 38}, {19, 39}, {20, 40}, {21, 41}, {22, 42}, {23, 24}, {24, 43}, {25, 44},
        {26, 45}, {27, 46}, {29, 4},  {30, 6},  {31, 7},  {32, 12}, {33, 5},  {34, 13}, {35, 20}, {36, 21},
        {37, 22}, {38, 23}, {39, 30}, {40, 31}, {41, 32}, {42, 33}, {43, 34}, {44, 35}, {45, 36}, {46, 37},
        // Kept.
        {0, 0}, {1, 1}, {2, 2}, {14, 14}, {15, 15}, {16, 16}, {28, 28}, {-1, -1}, {47, 47}, {32767, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapOldTransType(c.old), c.renumbered) << c.old;
    // The renumbering is a permutation of 0 to 46.
    QSet<qint16> seen;
    // If two old codes shared a new one, the set would hold fewer than 47 values, and their
    // transactions could no longer be told apart.
    for (qint16 code = 0; code <= 46; ++code)
        seen << MapOldTransType(code);
    EXPECT_EQ(seen.size(), 47);
}

TEST_F(LateConversionsTest, Convert42To5)
{
    OldOfficeFixture& o = office(OldVersion::V42);
    // What makes a product a mutual fund is an entry with the tag prodtypes and Map 6, here the
    // one with idx 7. The entry with idx 8 fails by its Map, and idx 9 by its tag.
    o.insert(QStringLiteral("choices"), {{QStringLiteral("tag"), QStringLiteral("prodtypes")}, {QStringLiteral("idx"), 7},
                                         {QStringLiteral("Map"), 6}, {QStringLiteral("Descrpn"), QStringLiteral("Fund")}});
    o.insert(QStringLiteral("choices"), {{QStringLiteral("tag"), QStringLiteral("prodtypes")}, {QStringLiteral("idx"), 8},
                                         {QStringLiteral("Map"), 1}, {QStringLiteral("Descrpn"), QStringLiteral("Stock")}});
    // Another list's entry with the same code and Map 6 is no product type.
    o.insert(QStringLiteral("choices"), {{QStringLiteral("tag"), QStringLiteral("indsecs")}, {QStringLiteral("idx"), 9},
                                         {QStringLiteral("Map"), 6}, {QStringLiteral("Descrpn"), QStringLiteral("Sector")}});
    // The products get the types 7, 8 and 9, so they point to the fund, the stock and the sector
    // entry in turn. All three carry fund values in their mut_ columns, but only product 1 may
    // take them over.
    for (int id : {1, 2, 3})
        o.insert(QStringLiteral("products"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("prod_cat_sectype"), 6 + id},
                  {QStringLiteral("tax_free_state"), QStringLiteral("own")}, {QStringLiteral("mut_tax_free_state"), QStringLiteral("fund")},
                  {QStringLiteral("mut_tax_status_fed"), true}});
    // A sample of moved and kept codes, with -1 and 47 just outside the range. The ids count up,
    // so the query ordered by id returns them in this order.
    const QList<int> codes = {0, 1, 2, 3, 4, 13, 14, 15, 16, 28, 29, 33, 46, -1, 47};
    int id = 0;
    for (int code : codes)
        o.insert(QStringLiteral("trans"), {{QStringLiteral("id"), ++id}, {QStringLiteral("typeoftrans"), code}});
    // Level 1 full, 2 empty, 3 Null, 4 of 84 characters.
    o.db().Execute(QStringLiteral("UPDATE sysinfo SET level1 = ?, level2 = ?, level3 = NULL, level4 = ?"),
                   {QString(245, u'0'), QStringLiteral(""), QString(84, u'0')});

    Convert42To5(staging(), {});
    staging().refresh();

    // The expected codes are written out by hand and line up with the list above: 3 gives 18, 13
    // gives 17, 29 gives 4, 33 gives 5 and 46 gives 37.
    QVariantList renumbered;
    for (int code : {0, 1, 2, 18, 8, 17, 14, 15, 16, 28, 4, 5, 37, -1, 47})
        renumbered << qlonglong(code);
    EXPECT_EQ(column(QStringLiteral("SELECT typeoftrans FROM trans ORDER BY id")), renumbered);

    for (const char* c : {"SolicitedTrade", "SourceDest", "QAtHome", "UnitPriceAdj", "CarryPriceAdj", "AllFeesPerShareAdj"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("trans"), QString::fromLatin1(c))) << c;
    for (const char* c : {"ShortMarketVal", "LongMarketVal", "AsOfDate", "ValSaveDate"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("files"), QString::fromLatin1(c))) << c;
    for (const char* c : {"IsRecurring", "RecurrenceType", "Interval", "Instance", "DayOfMonth", "MonthOfYear",
                          "DayOfWeekMask", "RHasEnd", "REndDate", "RCompleted", "Attachment", "CompletedOn", "CompletedBy"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("reminder"), QString::fromLatin1(c))) << c;
    EXPECT_TRUE(staging().hasColumn(QStringLiteral("history"), QStringLiteral("Userid")));
    EXPECT_TRUE(staging().hasColumn(QStringLiteral("message"), QStringLiteral("Viewed")));
    for (const char* c : {"CheckedOutBy", "CheckedOutOn", "DocTitle", "DocID", "CheckedOutPath", "FileID",
                          "CheckedOutComputerName", "ParentID", "IsBook"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("reflib"), QString::fromLatin1(c))) << c;
    // Expects exactly one index whose name ends this way, so a second one under another prefix
    // would fail the check.
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%fileidx'")),
              QVariantList({QStringLiteral("reflib_fileidx")}));
    // The index of the file link lets many documents name one file.
    o.insert(QStringLiteral("reflib"), {{QStringLiteral("FileID"), 4}});
    o.insert(QStringLiteral("reflib"), {{QStringLiteral("FileID"), 4}});

    // Only the mutual fund got the fund's values; the mut_ columns are gone.
    EXPECT_EQ(column(QStringLiteral("SELECT tax_free_state FROM products ORDER BY id")),
              QVariantList({QStringLiteral("fund"), QStringLiteral("own"), QStringLiteral("own")}));
    // The flag of product 1 moves along with its state text. Product 2 had the same flag in its
    // mut_ column but is no fund, so its own column stays Null.
    EXPECT_EQ(value(QStringLiteral("SELECT tax_status_fed FROM products WHERE id = 1")).toBool(), true);
    EXPECT_TRUE(value(QStringLiteral("SELECT tax_status_fed FROM products WHERE id = 2")).isNull());
    for (const char* c : {"mut_tax_free_locality", "mut_tax_free_state", "mut_tax_free_local", "mut_tax_status_state",
                          "mut_tax_status_fed"})
        EXPECT_FALSE(staging().hasColumn(QStringLiteral("products"), QString::fromLatin1(c))) << c;

    for (const char* t : {"RefDocuments", "DocumentHistory", "DocumentPermissions"})
        EXPECT_TRUE(staging().hasTable(QString::fromLatin1(t))) << t;
    for (const char* c : {"id", "DocID", "userid", "action", "when", "path", "comment", "computername"})
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("DocumentHistory"), QString::fromLatin1(c))) << c;
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%docidx' ORDER BY name")),
              QVariantList({QStringLiteral("documenthistory_docidx"), QStringLiteral("documentpermissions_docidx")}));

    // The conversion sets the characters 83 to 85 to 1 and keeps the rest: 82 + 3 + 160 = 245. A
    // shorter text is not lengthened, so the one of 84 characters gets only two of the three. An
    // empty text stays empty and a Null stays Null, while level5 comes out as 245 ones.
    const QString full = QString(82, u'0') + QStringLiteral("111") + QString(160, u'0');
    EXPECT_EQ(value(QStringLiteral("SELECT level1 FROM sysinfo")).toString(), full);
    EXPECT_EQ(value(QStringLiteral("SELECT level2 FROM sysinfo")).toString(), QString());
    EXPECT_TRUE(value(QStringLiteral("SELECT level3 FROM sysinfo")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT level4 FROM sysinfo")).toString(), QString(82, u'0') + QStringLiteral("11"));
    EXPECT_EQ(value(QStringLiteral("SELECT level5 FROM sysinfo")).toString(), QString(245, u'1'));

    // A second run (an office an earlier run left converted) changes nothing more.
    Convert42To5(staging(), {});
    EXPECT_EQ(column(QStringLiteral("SELECT typeoftrans FROM trans ORDER BY id")), renumbered);
    EXPECT_EQ(value(QStringLiteral("SELECT level1 FROM sysinfo")).toString(), full);
}

TEST_F(LateConversionsTest, TheTypesOfAnOfficeWithLotColumnsAreNotRenumberedAgain)
{
    OldOfficeFixture& o = office(OldVersion::V42);
    // The old program renumbered before it added the first lot column.
    staging().addColumn(QStringLiteral("trans"), {QStringLiteral("SolicitedTrade"), ColumnType::Boolean});
    // 18 is a code after renumbering, as well as one that the mapping would turn into 38. The
    // number alone does not tell which, so the conversion has to go by the column.
    o.insert(QStringLiteral("trans"), {{QStringLiteral("id"), 1}, {QStringLiteral("typeoftrans"), 18}});
    Convert42To5(staging(), {});
    EXPECT_EQ(value(QStringLiteral("SELECT typeoftrans FROM trans")).toInt(), 18);
    // The guard holds back only the renumbering. The lot columns that are still missing must be
    // added all the same.
    EXPECT_TRUE(staging().hasColumn(QStringLiteral("trans"), QStringLiteral("AllFeesPerShareAdj")));
}

namespace {

/// One lot of the recomputation and what it ends with.
struct LotCase {
    // Printed with a failed check, since all the cases run in one test.
    const char* name;
    int type = 0;                       ///< the lot's type
    double quantity = 100;
    QVariant unitPrice = 20.0;
    // A later transaction of the same account that names the lot in its buyid. Its quantity is
    // given as a positive number, and its type decides whether it lowers the lot.
    struct Row {
        int type;
        int daysAgo;
        double quantity;
    };
    QList<Row> closes;                  ///< after the lot, which is 100 days old
    // factor multiplies the quantity. The price is multiplied by basis and divided by factor. With
    // rounding set, the new quantity is cut to the given number of decimals.
    struct Split {
        int daysAgo;
        double factor;
        double basis = 1;
        bool rounding = false;
        int decimals = 0;
    };
    QList<Split> splits;
    // The expected figures follow. A Null in one of them means that the column must be Null, not
    // 0.
    QVariant onHand;
    QVariant atHome;
    QVariant unitPriceAdj;
    // The 4 and 6 units inserted as miscfees and otherexp make the 10. A split changes the figure
    // by the same ratio as the unit price.
    QVariant fees = 10.0;               ///< the lot's whole fees, as posting keeps them
};

} // namespace

TEST_F(LateConversionsTest, TheLotsOfEveryInvestmentAccountAreReplayed)
{
    using R = LotCase::Row;
    using S = LotCase::Split;
    // In the split and sale case 100 doubles to 200, the sale of 50 leaves 150, and 20.0 becomes
    // 10.0. A split on the day of the sale comes first; the other order would leave 100. Splits on
    // the purchase day or after today do not count. Cutting goes downwards: 10.5 becomes 10, but
    // -10.5 becomes -11, and the price is still divided by the full 1.05. A factor of 0 empties
    // the lot and is left out of the division, so 20.0 times 3 gives 60.0. A basis of 0 makes
    // price and fees 0.
    const QList<LotCase> cases = {
        {"purchase alone", 0, 100, 20.0, {}, {}, 100.0, 0.0, 20.0},
        {"to the client and back", 4, 100, 20.0, {R{6, 50, 40}, R{12, 40, 60}}, {}, 40.0, 0.0, 20.0},
        {"from the street", 0, 100, 20.0, {R{7, 50, 30}}, {}, 100.0, 30.0, 20.0},
        {"split, then sale", 0, 100, 20.0, {R{8, 10, 50}}, {S{50, 2}}, 150.0, 0.0, 10.0, 5.0},
        {"split on the sale's day", 0, 100, 20.0, {R{8, 10, 50}}, {S{10, 2}}, 150.0, 0.0, 10.0, 5.0},
        {"split on the purchase day", 0, 100, 20.0, {}, {S{100, 2}}, 100.0, 0.0, 20.0},
        {"split after today", 0, 100, 20.0, {}, {S{-5, 2}}, 100.0, 0.0, 20.0},
        {"split cut down", 0, 10, 20.0, {}, {S{50, 1.05, 1, true, 0}}, 10.0, 0.0, 20.0 / 1.05, 10.0 / 1.05},
        {"split cut down below zero", 2, -10, 20.0, {}, {S{50, 1.05, 1, true, 0}}, -11.0, 0.0, 20.0 / 1.05, 10.0 / 1.05},
        {"ratio 0", 0, 100, 20.0, {}, {S{50, 0, 3}}, 0.0, 0.0, 60.0, 30.0},
        {"basis 0", 0, 100, 20.0, {}, {S{50, 2, 0}}, 200.0, 0.0, 0.0, 0.0},
        {"sale and capital return naming the lot", 0, 100, 20.0, {R{8, 30, 10}, R{17, 20, 5}}, {}, 85.0, 0.0, 20.0},
        {"no unit price", 0, 100, QVariant(), {}, {}, 100.0, 0.0, QVariant()},
        {"no quantity traded", 0, 0, 20.0, {}, {}, 0.0, 0.0, 20.0},
    };
    OldOfficeFixture& o = office(OldVersion::V5);
    o.insert(QStringLiteral("files"), {{QStringLiteral("id"), 1}, {QStringLiteral("intype"), 2},
                                       {QStringLiteral("accnum"), QStringLiteral("A-1")}});
    o.insert(QStringLiteral("files"), {{QStringLiteral("id"), 2}, {QStringLiteral("intype"), 2}});
    // A project's rows are no lots.
    o.insert(QStringLiteral("files"), {{QStringLiteral("id"), 3}, {QStringLiteral("intype"), 1}});
    // Its quantity on hand of 1.0 is a mark: a recomputation would put another figure there, and
    // the check near the end expects the 1.0 unchanged.
    o.insert(QStringLiteral("trans"), {{QStringLiteral("id"), 9000}, {QStringLiteral("acc_id"), 3},
                                       {QStringLiteral("typeoftrans"), 0}, {QStringLiteral("bsquant"), 5.0},
                                       {QStringLiteral("qonhand"), 1.0}});
    int id = 0;
    QList<int> lots;
    // Each case gets a product of its own, because splits are stored by product and would
    // otherwise reach the lots of other cases. The lot ids are kept in a list, since the closing
    // rows take numbers in between.
    for (int i = 0; i < cases.size(); ++i) {
        const LotCase& c = cases[i];
        const int product = i + 1;
        const int lot = ++id;
        lots << lot;
        // The quantity on hand starts at 1.0, which none of the cases expects, so a lot that was
        // passed over would show.
        o.insert(QStringLiteral("trans"),
                 {{QStringLiteral("id"), lot}, {QStringLiteral("acc_id"), 1}, {QStringLiteral("prod_id"), product},
                  {QStringLiteral("typeoftrans"), c.type}, {QStringLiteral("transdate"), daysAgo(100)},
                  {QStringLiteral("bsquant"), c.quantity}, {QStringLiteral("qonhand"), 1.0},
                  {QStringLiteral("unitprice"), c.unitPrice}, {QStringLiteral("carryprice"), 30.0},
                  {QStringLiteral("miscfees"), QVariant::fromValue(Currency::fromUnits(4))},
                  {QStringLiteral("otherexp"), QVariant::fromValue(Currency::fromUnits(6))}});
        // The closing rows share the account and product of the lot and name it in buyid. They
        // have no quantity on hand of their own.
        for (const LotCase::Row& r : c.closes)
            o.insert(QStringLiteral("trans"),
                     {{QStringLiteral("id"), ++id}, {QStringLiteral("acc_id"), 1}, {QStringLiteral("prod_id"), product},
                      {QStringLiteral("typeoftrans"), r.type}, {QStringLiteral("transdate"), daysAgo(r.daysAgo)},
                      {QStringLiteral("bsquant"), r.quantity}, {QStringLiteral("buyid"), lot}});
        // A row of another account naming the lot is not its close.
        o.insert(QStringLiteral("trans"),
                 {{QStringLiteral("id"), ++id}, {QStringLiteral("acc_id"), 2}, {QStringLiteral("prod_id"), product},
                  {QStringLiteral("typeoftrans"), 8}, {QStringLiteral("transdate"), daysAgo(5)},
                  {QStringLiteral("bsquant"), 3.0}, {QStringLiteral("buyid"), lot}});
        for (const LotCase::Split& s : c.splits)
            o.insert(QStringLiteral("split"),
                     {{QStringLiteral("prod_id"), product}, {QStringLiteral("split_date"), daysAgo(s.daysAgo)},
                      {QStringLiteral("quantfactor"), s.factor}, {QStringLiteral("basisfactor"), s.basis},
                      {QStringLiteral("rounding"), s.rounding}, {QStringLiteral("decimals"), s.decimals}});
    }
    // Without an account number every investment account is worked through. The result counts the
    // lots only: closing rows, the rows of account 2 and the project's row add nothing, so 14
    // cases give 14.
    EXPECT_EQ(CalcAccountQuantities(staging()), qint32(cases.size()));
    const auto near = [](const QVariant& got, const QVariant& expected) {
        if (expected.isNull() || got.isNull())
            return expected.isNull() == got.isNull();
        return std::fabs(got.toDouble() - expected.toDouble()) < 1e-7;
    };
    for (int i = 0; i < cases.size(); ++i) {
        const LotCase& c = cases[i];
        // The shared tail of the four queries that read one lot's figures.
        const QString row = QStringLiteral(" FROM trans WHERE id = %1").arg(lots[i]);
        const QVariant onHand = value(QStringLiteral("SELECT qonhand") + row);
        EXPECT_TRUE(near(onHand, c.onHand)) << c.name << ": on hand " << onHand.toString().toStdString();
        const QVariant atHome = value(QStringLiteral("SELECT qathome") + row);
        EXPECT_TRUE(near(atHome, c.atHome)) << c.name << ": at home " << atHome.toString().toStdString();
        const QVariant unit = value(QStringLiteral("SELECT UnitPriceAdj") + row);
        EXPECT_TRUE(near(unit, c.unitPriceAdj)) << c.name << ": unit price " << unit.toString().toStdString();
        const QVariant fees = value(QStringLiteral("SELECT AllFeesPerShareAdj") + row);
        EXPECT_TRUE(near(fees, c.fees)) << c.name << ": fees " << fees.toString().toStdString();
    }
    // The carrying price follows the splits as the unit price does.
    EXPECT_NEAR(value(QStringLiteral("SELECT CarryPriceAdj FROM trans WHERE id = %1").arg(lots[3])).toDouble(), 15.0, 1e-9);
    // Account 2 has no lots: nothing of it changed; nor of the project.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM trans WHERE acc_id = 2 AND qonhand IS NOT NULL")).toInt(), 0);
    // The project's mark is still there. Asked for account 2 alone, the recomputation finds no lot
    // and returns 0.
    EXPECT_EQ(value(QStringLiteral("SELECT qonhand FROM trans WHERE id = 9000")).toDouble(), 1.0);
    EXPECT_EQ(CalcAccountQuantities(staging(), 2), 0);

    // Run again, the lots come out the same.
    EXPECT_EQ(CalcAccountQuantities(staging(), 1), qint32(cases.size()));
    EXPECT_NEAR(value(QStringLiteral("SELECT qonhand FROM trans WHERE id = %1").arg(lots[3])).toDouble(), 150.0, 1e-9);
}

TEST_F(LateConversionsTest, AnAccountThatCannotBeRecomputedStopsTheRecomputationNamingIt)
{
    OldOfficeFixture& o = office(OldVersion::V5);
    for (int account : {1, 2})
        o.insert(QStringLiteral("files"), {{QStringLiteral("id"), account}, {QStringLiteral("intype"), 2},
                                           {QStringLiteral("accnum"), QStringLiteral("A-%1").arg(account)}});
    // The lot of account 1 is in order and would come out at 100. The 7.0 shows afterwards whether
    // it was written before account 2 failed.
    o.insert(QStringLiteral("trans"), {{QStringLiteral("id"), 1}, {QStringLiteral("acc_id"), 1},
                                       {QStringLiteral("typeoftrans"), 0}, {QStringLiteral("bsquant"), 100.0},
                                       {QStringLiteral("qonhand"), 7.0}});
    o.insert(QStringLiteral("trans"), {{QStringLiteral("id"), 2}, {QStringLiteral("acc_id"), 2},
                                       {QStringLiteral("typeoftrans"), 0}, {QStringLiteral("bsquant"), 100.0},
                                       {QStringLiteral("qonhand"), 7.0}});
    // A quantity the old program kept as text.
    o.db().Execute(QStringLiteral("INSERT INTO trans (id, acc_id, typeoftrans, buyid, bsquant) VALUES (3, 2, 8, 2, 'many')"));
    // The unreadable quantity is in transaction 3, a sale that closes lot 2, not in the lot
    // itself. FAIL is reached only if the call returns without throwing.
    try {
        CalcAccountQuantities(staging());
        FAIL() << "the recomputation went on";
    } catch (const DbError& e) {
        // The message must lead a user to the row: it gives the account's number and id, the
        // column, the transaction and the text found there.
        EXPECT_EQ(e.text(), "The lots of the investment account A-2 (id 2) could not be recomputed: the column bsquant "
                            "of the transaction 3 holds \"many\", which is no number.");
    }
    // Nothing was written, not even the lot of the first account.
    EXPECT_EQ(column(QStringLiteral("SELECT qonhand FROM trans WHERE id IN (1, 2) ORDER BY id")), QVariantList({7.0, 7.0}));
    // No table of this name may stay behind in the copy after a failure.
    EXPECT_FALSE(staging().hasTable(QStringLiteral("trans__lots")));

    // A split that takes the quantity beyond any number.
    o.db().Execute(QStringLiteral("DELETE FROM trans WHERE id = 3"));
    // The lot gets a product and a date before the splits below. Without the product none of them
    // would belong to it.
    o.db().Execute(QStringLiteral("UPDATE trans SET prod_id = 5, transdate = ? WHERE id = 2"), {daysAgo(10)});
    // The splits lie five, four and three days back, all after the purchase. The first takes 100
    // to 1e202, and the second would reach 1e402, beyond the largest double of about 1.8e308.
    for (int i = 0; i < 3; ++i)
        o.insert(QStringLiteral("split"), {{QStringLiteral("prod_id"), 5}, {QStringLiteral("split_date"), daysAgo(5 - i)},
                                           {QStringLiteral("quantfactor"), 1e200}, {QStringLiteral("basisfactor"), 1.0}});
    try {
        CalcAccountQuantities(staging());
        FAIL() << "the recomputation went on";
    } catch (const DbError& e) {
        // Only the start of the message is fixed: the account and the kind of failure. What
        // follows may vary.
        EXPECT_TRUE(e.text().startsWith("The lots of the investment account A-2 (id 2) could not be recomputed: a "
                                        "figure is out of range"))
            << e.text().toStdString();
    }
    // The second failure, which comes from the arithmetic and not from reading, must leave both
    // lots untouched as well.
    EXPECT_EQ(column(QStringLiteral("SELECT qonhand FROM trans WHERE id IN (1, 2) ORDER BY id")), QVariantList({7.0, 7.0}));
}

TEST_F(LateConversionsTest, Convert5To6)
{
    // Each case builds a new office. The flags say whether sysinfo already has the column
    // NewsDelay, and whether it has any row.
    struct Case {
        const char* name;
        bool newsDelayThere;
        bool sysinfoRow;
    };
    const Case cases[] = {{"plain", false, true}, {"news delay there", true, true}, {"no system row", false, false}};
    for (const Case& c : cases) {
        OldOfficeFixture& o = office(OldVersion::V5);
        // A delay of 9 is already set here. The check below expects 1 in this case too, so the
        // conversion overwrites a value it finds.
        if (c.newsDelayThere) {
            staging().addColumn(QStringLiteral("sysinfo"), {QStringLiteral("NewsDelay"), ColumnType::Integer});
            o.db().Execute(QStringLiteral("UPDATE sysinfo SET NewsDelay = 9"));
        }
        // Either sysinfo is emptied, or it gets a second row. With two rows the check can tell
        // whether only the first one is given the delay.
        if (!c.sysinfoRow)
            o.db().Execute(QStringLiteral("DELETE FROM sysinfo"));
        else
            o.insert(QStringLiteral("sysinfo"), {{QStringLiteral("level1name"), QStringLiteral("second row")}});
        // Longer than the 50 characters of 5, and longer than the new 255.
        const QString email = QString(120, u'e') + QStringLiteral("@example.com");
        // The 300 characters exceed even the new size of 255. They must come back whole, as SQLite
        // does not enforce the declared length.
        const QString email2 = QString(300, u'f');
        o.insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("Email"), email},
                                             {QStringLiteral("Email2"), email2}});
        Convert5To6(staging(), {});
        Convert5To6(staging(), {}); // an earlier run's copy completes unchanged
        staging().refresh();
        // Only the first row gets the 1, and the second stays Null. With an empty table the
        // conversion must not insert a row just to hold the delay.
        if (c.sysinfoRow)
            EXPECT_EQ(column(QStringLiteral("SELECT NewsDelay FROM sysinfo ORDER BY rowid")), QVariantList({qlonglong(1), QVariant()}))
                << c.name;
        else
            EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sysinfo")).toInt(), 0) << c.name;
        EXPECT_TRUE(staging().hasColumn(QStringLiteral("users"), QStringLiteral("ScheduleChanged"))) << c.name;
        for (const char* p : {"PHome2", "PHome3", "POffice2", "POffice3", "POffice4", "PFax2", "PCell2", "PCar", "PCar2",
                              "PAssist", "PCompany", "PVacation", "PTemp", "POther2"}) {
            const ColumnDef* phone = staging().table(QStringLiteral("clients"))->column(QString::fromLatin1(p));
            // ASSERT, because the next line reads through the pointer and a missing column would
            // crash the whole run instead of failing this test.
            ASSERT_NE(phone, nullptr) << p;
            EXPECT_EQ(phone->size, 30) << p;
        }
        for (const char* e : {"Email", "Email2"})
            EXPECT_EQ(staging().table(QStringLiteral("clients"))->column(QString::fromLatin1(e))->size, 255) << e;
        EXPECT_EQ(value(QStringLiteral("SELECT Email FROM clients")).toString(), email) << c.name;
        EXPECT_EQ(value(QStringLiteral("SELECT Email2 FROM clients")).toString(), email2) << c.name << ": nothing is cut";
        // These are the columns the table of feeds must have once the conversion is done.
        for (const char* f : {"id", "Title", "URL", "NumberToShow", "userid", "theOrder"})
            EXPECT_TRUE(staging().hasColumn(QStringLiteral("RSSFeeds"), QString::fromLatin1(f))) << f;
    }
}

TEST_F(LateConversionsTest, Convert6To65GivesContactsAPicture)
{
    OldOfficeFixture& o = office(OldVersion::V6);
    o.insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("Name"), QStringLiteral("Before")}});
    Convert6To65(staging(), {});
    EXPECT_TRUE(staging().hasColumn(QStringLiteral("clients"), QStringLiteral("Image")));
    EXPECT_EQ(staging().table(QStringLiteral("clients"))->column(QStringLiteral("Image"))->type, ColumnType::Binary);
    // Inserted after the conversion and without HasImage. The 0 read back must therefore come from
    // a default of the column, since the conversion could fill only the rows that were there.
    o.db().Execute(QStringLiteral("INSERT INTO clients (id, Name) VALUES (2, 'After')"));
    EXPECT_EQ(value(QStringLiteral("SELECT HasImage FROM clients WHERE id = 2")).toInt(), 0);
    // The contact from before the conversion keeps its name.
    EXPECT_EQ(value(QStringLiteral("SELECT Name FROM clients WHERE id = 1")).toString(), "Before");
}
