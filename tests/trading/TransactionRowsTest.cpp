/*
 * Checks the transfer between trans rows and Transaction objects in both directions, on both
 * database engines. Loading is tested on rows inserted by plain SQL, writing by reading the stored
 * columns back, and the round trip joins the two. The writer only fills the cursor's row: the
 * caller has to call Update afterwards, and Edit beforehand when the row already exists. Failures
 * come back as a count of 0 or false along with a message, which ScriptedMessages captures.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class TransactionRowsTest : public DbTest {
protected:
    // The default arguments are invalid variants, which are bound as Null, so a bare addRow(type)
    // gives a row with neither flags nor a risk letter.
    qint32 addRow(TransType type, const QVariant& flags = {}, const QVariant& risk = {})
    {
        return qint32(db().insertReturningKey("INSERT INTO trans (acc_id, typeoftrans, flags, risk_cat) VALUES (?, ?, ?, ?)",
                                              {5, int(type), flags, risk}));
    }
    std::unique_ptr<RecSet> rows()
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans ORDER BY id");
        // Leaves the cursor on the last row, so that a position of 0 after a load proves the
        // loader moved it. The check keeps MoveLast away from an empty set.
        if (!rs->eof())
            rs->MoveLast();
        return rs;
    }
    Transaction load(qint32 id)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction t;
        XferTransRecordToTransaction(*rs, t);
        return t;
    }
    // Reads the column directly, so a mistake in the loader cannot hide one in the writer.
    qint32 storedFlags(qint32 id) { return db().scalar("SELECT flags FROM trans WHERE id = ?", {id}).toInt(); }
    /// Writes `t` into a new row through the cursor and returns its id.
    qint32 write(const Transaction& t)
    {
        // The query is meant to match no row; it supplies an empty set with the columns of trans
        // for the new row.
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        EXPECT_TRUE(nXferContainerToTransRecSet(*rs, t, /*addNew*/ true));
        rs->Update();
        // The key can be asked for only after Update has inserted the row.
        return qint32(rs->newKey());
    }
};
TAVRELL_BOTH_ENGINES(TransactionRowsTest);

TEST_P(TransactionRowsTest, NullsReadAsZeroDatesZerosAndNoFlags)
{
    const qint32 id = addRow(TransType::Purchase);
    const Transaction t = load(id);
    EXPECT_EQ(t.lPurchaseID, id);
    // Null dates become 30 December 1899, day zero of OLE Automation dates, rather than an invalid
    // QDateTime.
    EXPECT_EQ(t.TransDate.date(), QDate(1899, 12, 30));
    EXPECT_EQ(t.sCarryDate.date(), QDate(1899, 12, 30));
    EXPECT_EQ(t.fQuanOnHand, 0.0);
    EXPECT_TRUE(t.fUnitPrice.isZero());
    EXPECT_EQ(transFlagsOf(t, true, t.bHeldAtHomeFlag), 0);
}

TEST_P(TransactionRowsTest, FlagsAndRiskLetters)
{
    struct Case { const char* name; QVariant flags; QVariant risk; qint32 riskBefore; qint32 riskAfter; bool heldAtHome; };
    // Letters count from A as 0 regardless of case, so c gives 2 and H gives 7. A blank or Null
    // letter keeps whatever category the object already had.
    const Case cases[] = {
        {"held at home", 32, {}, 0, 0, true},
        {"letter c", 0, QStringLiteral("c"), 0, 2, false},
        {"letter H", 0, QStringLiteral("H"), 0, 7, false},
        {"blank letter leaves it", 0, QStringLiteral(" "), 5, 5, false},
        {"Null letter leaves it", 0, {}, -1, -1, false},
    };
    for (const Case& c : cases) {
        const qint32 id = addRow(TransType::Purchase, c.flags, c.risk);
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction t;
        // Set before the load, so that a category left alone can be told from one that was
        // written.
        t.nRiskCat = c.riskBefore;
        XferTransRecordToTransaction(*rs, t);
        EXPECT_EQ(t.nRiskCat, c.riskAfter) << c.name;
        EXPECT_EQ(t.bHeldAtHomeFlag, c.heldAtHome) << c.name;
    }
    // A result set without the column leaves the category as well.
    const qint32 id = addRow(TransType::Sale, 16);
    // Lists every column of the schema except risk_cat, to show that the loader accepts a result
    // set lacking it instead of failing.
    QStringList columns;
    for (const ColumnDef& c : db().schema().table("trans")->columns)
        if (c.name.compare("risk_cat", Qt::CaseInsensitive) != 0)
            columns << SqlDialect::identifier(c.name);
    auto rs = db().OpenRecordset(QStringLiteral("SELECT %1 FROM trans WHERE id = ?").arg(columns.join(", ")), {id});
    Transaction t;
    t.nRiskCat = 3;
    XferTransRecordToTransaction(*rs, t);
    EXPECT_EQ(t.nRiskCat, 3);
    EXPECT_TRUE(t.bIsShortFlag);
}

TEST_P(TransactionRowsTest, TheFlagsWrittenByTheRowWriter)
{
    struct Case { const char* name; double heldAtHome; bool heldFlag; bool whatIf; qint32 written; };
    // The held-at-home bit, 32, follows the quantity and not the flag: 0.5 at home sets it
    // although the flag is false, and the flag alone with a quantity of 0 does not.
    const Case cases[] = {
        {"held at home by quantity", 0.5, false, false, 32},
        {"flag without quantity", 0, true, false, 0},
        {"what-if written", 0, false, true, 1},
    };
    for (const Case& c : cases) {
        Transaction t;
        t.fHeldAtHome = c.heldAtHome;
        t.bHeldAtHomeFlag = c.heldFlag;
        t.bWhatIfFlag = c.whatIf;
        // Set in every case, so each stored value is the expected bits plus RecIsMod; the first
        // case stores 32 | RecIsMod.
        t.bRecIsModFlag = true;
        const qint32 id = write(t);
        EXPECT_EQ(storedFlags(id), c.written | TransFlags::RecIsMod) << c.name;
    }
}

TEST_P(TransactionRowsTest, SelectionsLoadTheirRowsAndLeaveTheCursorOnTheFirst)
{
    for (TransType type : {TransType::Purchase, TransType::Sale, TransType::ShortSale})
        addRow(type);
    struct Case { const char* name; TransSelection selection; int count; };
    // The purchase and the short sale open positions and the sale closes one, which splits the 3
    // rows into 2 and 1. An unlisted selection code loads everything, like All.
    const Case cases[] = {
        {"all", TransSelection::All, 3},
        {"openings", TransSelection::Openings, 2},
        {"closes", TransSelection::Closes, 1},
        {"a code not listed", static_cast<TransSelection>(7), 3},
    };
    for (const Case& c : cases) {
        auto rs = rows();
        std::vector<Transaction> trans;
        EXPECT_EQ(nXferTransRecSetToTransaction(*rs, trans, c.selection), c.count) << c.name;
        EXPECT_EQ(int(trans.size()), c.count) << c.name << ": the array holds what was loaded";
        EXPECT_EQ(rs->AbsolutePosition(), 0) << c.name;
        ClearTransArray(trans);
        EXPECT_TRUE(trans.empty()) << c.name;
    }
    auto rs = rows();
    // Moves to the second row, the sale, since Current must take the row the cursor stands on; on
    // the first row a rewind would go unnoticed.
    rs->MoveFirst();
    rs->MoveNext();
    std::vector<Transaction> trans;
    EXPECT_EQ(nXferTransRecSetToTransaction(*rs, trans, TransSelection::Current), 1);
    EXPECT_EQ(rs->AbsolutePosition(), 1) << "the current row only; the cursor stays";
    EXPECT_EQ(trans.at(0).nTypeOfTrans, int(TransType::Sale));
}

TEST_P(TransactionRowsTest, OnlyClosesFindNoOpenings)
{
    addRow(TransType::Sale);
    addRow(TransType::DeliverOut);
    auto rs = rows();
    std::vector<Transaction> trans;
    EXPECT_EQ(nXferTransRecSetToTransaction(*rs, trans, TransSelection::Openings), 0);
    EXPECT_TRUE(trans.empty());
    // Clearing an array that was never filled must work as well.
    std::vector<Transaction> never;
    ClearTransArray(never);
    EXPECT_TRUE(never.empty());
}

TEST_P(TransactionRowsTest, EveryMirroredColumnRoundTrips)
{
    // Values are picked to expose loss on the way: prices with eight decimals, amounts down to one
    // raw unit of 0.0001, a negative fee, a leap day and an entry time with seconds.
    Transaction t;
    t.lAcctID = 11;
    t.lProdID = 22;
    t.lBuyID = 33;
    t.nSecyType = 4;
    t.nAssetClass = 2;
    t.nTypeOfTrans = int(TransType::Sale);
    t.nSubTypeOfTrans = int(CloseMethod::Lifo);
    t.nCurrency = 3;
    t.TransDate = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
    t.DateEntered = QDateTime(QDate(2025, 3, 15), QTime(9, 30, 5));
    t.fBuySellQuant = 10000;
    t.fQuanOnHand = 2500.125;
    t.fUnitPrice = *Price::parse("0.98515625");
    t.fCommissions = Currency::fromRaw(123456);
    t.fMiscFees = Currency::fromRaw(7);
    t.fSecFees = Currency::fromRaw(-3);
    t.fAdjPerShareFees = *Price::parse("0.00123457");
    t.fCarryPrice = *Price::parse("101.12345678");
    t.sCarryDate = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    t.sOrigFactorDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    t.sCurrFactorDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    t.fOrigMortFactor = 1.0;
    t.fCurrMortFactor = 0.87654321;
    t.fYTM = 4.25;
    t.fYTC = 3.875;
    t.bSolicited = true;
    t.nSourceDest = 9;
    t.bExFromPerfFlag = true;
    t.bReinvestFlag = true;
    const qint32 id = write(t);

    Transaction back = load(id);
    Transaction expected = t;
    // The database assigns the key, so it is the one field in which the loaded object may differ
    // from the one written.
    expected.lPurchaseID = id;
    EXPECT_TRUE(back == expected);
    EXPECT_EQ(back.fUnitPrice.toString(), "0.98515625");
    EXPECT_EQ(back.fCarryPrice.toString(), "101.12345678");
    EXPECT_EQ(back.fCommissions.toString(), "12.3456");
    EXPECT_EQ(back.DateEntered, t.DateEntered);
    // The close method Lifo comes back as -1, so the column has to carry negative codes.
    EXPECT_EQ(back.nSubTypeOfTrans, -1);

    // The columns the writer leaves alone keep what they hold.
    db().Execute("UPDATE trans SET qathome = 4, UnitPriceAdj = ?, risk_cat = 'B' WHERE id = ?",
                 {QVariant::fromValue(*Price::parse("1.23456789")), id});
    auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
    // With addNew false the writer expects the edit to be under way already. The object holds no
    // values for these three columns, so writing them would replace the 4, the 1.23456789 and the
    // B.
    rs->Edit();
    EXPECT_TRUE(nXferContainerToTransRecSet(*rs, t, false));
    rs->Update();
    // Fetches the row again, so the checks see what was stored and not what the cursor held.
    rs->ReQuery();
    EXPECT_EQ(rs->Cols("qathome").toDouble(), 4.0);
    EXPECT_EQ(rs->Cols("UnitPriceAdj").value<Price>().toString(), "1.23456789");
    EXPECT_EQ(rs->Cols("risk_cat").toString(), "B");
}

TEST_P(TransactionRowsTest, ErrorsAreShownInTheirOwnWords)
{
    ScriptedMessages messages;
    db().Execute("INSERT INTO modeling (userid, FieldType) VALUES (1, 0)");
    // The alias supplies the type column under the name the loader looks for, but the other trans
    // columns are absent, so the transfer fails partway.
    auto other = db().OpenRecordset("SELECT id, FieldType AS typeoftrans FROM modeling");
    other->MoveLast();
    std::vector<Transaction> trans;
    EXPECT_EQ(nXferTransRecSetToTransaction(*other, trans, TransSelection::All), 0);
    // Has to be fatal: without a message, at(0) below would read past the end of the list.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith("Error Transferring Data. (")) << messages.texts().at(0).toStdString();
    EXPECT_EQ(messages.titles().at(0), "nXferTransRecSetToTransaction");

    messages.clear();
    // A computed column belongs to no table, so no new row can be begun here. Only the start of
    // each message is compared, as the detail in brackets depends on the underlying error.
    auto counted = db().OpenRecordset("SELECT 1 AS n");
    EXPECT_FALSE(nXferContainerToTransRecSet(*counted, Transaction(), true)) << "a row that could not be begun is reported";
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith("Cannot create a new transaction record. (")) << messages.texts().at(0).toStdString();
    EXPECT_EQ(messages.titles().at(0), "nXferContainerToTransRecSet");
}

} // namespace
