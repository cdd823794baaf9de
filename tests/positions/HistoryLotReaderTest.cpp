/*
 * Checks that HistoryLotReader, which reads slices of lots ahead on connections of its own, hands
 * over the same rows as a plain read on the office's connection. The fixture stores accounts with
 * differing numbers of trades and makes one slice per account; a test takes the slices in
 * ascending order and compares them as text. An empty result from take() means that the taker has
 * to read that slice itself, while a failed statement comes back as a DbError. The last test ties
 * the readers' view of the data to the transaction that was open when they were created.
 */
#include "positions/HistoryLotReader.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "positions/GetPortData.h"
#include "support/DbFixture.h"
#include "trading/PortfolioCodes.h"

#include <QFile>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::trading::TransType;

namespace {

class HistoryLotReaderTest : public DbTest {
protected:
    QList<qint32> accounts;
    qint32 product = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {});
        product = qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES ('STOCK')", {}));
        // Account a gets a % 3 + 1 trades, so the seven slices hold 1, 2, 3, 1, 2, 3 and 1 lots.
        // Account 4, for example, has two: 10 on 9 January and 20 on 9 February. Neighbouring
        // slices differ in size, so a mix-up between them shows.
        for (int a = 0; a < 7; ++a) {
            accounts << qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
            for (int n = 0; n <= a % 3; ++n)
                addTrade(accounts.last(), QDate(2024, 1 + n, 5 + a), 10.0 * (n + 1));
        }
    }
    qint32 addTrade(qint32 account, const QDate& day, double quantity)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, unitprice) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {account, product, int(TransType::Purchase), QDateTime(day, QTime(0, 0)), quantity, quantity,
             QVariant::fromValue(*Price::parse(QStringLiteral("12.5")))}));
    }
    // Takes its columns from lotColumns(), the list the lots are read by, and orders by id so that
    // two reads of one account can be compared line by line.
    static LotStatement accountLots(qint32 account)
    {
        return {QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ? ORDER BY id").arg(GetPortData::lotColumns()),
                {account}};
    }
    /// One slice per account.
    std::vector<HistoryLotReader::Slice> slices() const
    {
        std::vector<HistoryLotReader::Slice> out;
        for (qint32 account : accounts)
            out.push_back({accountLots(account)});
        return out;
    }
    static QStringList described(const LoadedLots& lots)
    {
        QStringList out;
        for (const LoadedLot& t : lots)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(t.lPurchaseID)
                       .arg(t.lAcctID)
                       .arg(t.TransDate.toString(Qt::ISODate))
                       .arg(t.fBuySellQuant)
                       .arg(t.fUnitPrice.toString());
        return out;
    }
    // The expected side of the comparisons: runs the statements of the slice one after the other
    // on the test's own connection and gathers their rows in one list.
    QStringList readHere(const HistoryLotReader::Slice& slice)
    {
        LoadedLots lots;
        for (const LotStatement& s : slice)
            readLotRows(db(), s, lots);
        return described(lots);
    }
};
TAVRELL_BOTH_ENGINES(HistoryLotReaderTest);

TEST(OpenLotIndex, CarriesEveryColumnALotIsReadFrom)
{
    // Otherwise the month's read of the open lots visits every one of their rows.
    const TableDef* trans = Schema::office().table(QStringLiteral("trans"));
    ASSERT_NE(trans, nullptr);
    QStringList held;
    // Both the key columns and the carried ones count, as either can supply a value without a
    // visit to the table row. If no index has this name the list stays empty and the assertion
    // below stops the test.
    for (const IndexDef& index : trans->indexes)
        if (index.name == QStringLiteral("ix_trans_open_lot_rows"))
            held = index.columns + index.carried;
    ASSERT_FALSE(held.isEmpty());
    for (const QString& column : GetPortData::lotColumns().split(QStringLiteral(", ")))
        EXPECT_TRUE(held.contains(column, Qt::CaseInsensitive)) << column.toStdString();
}

TEST_P(HistoryLotReaderTest, ReadersBringEachSliceAsTheOfficeReadsIt)
{
    struct Case {
        int readers;
        int ahead;
    };
    // From one reader to more readers than there are slices, twelve for seven, so some have
    // nothing to do. The result must not depend on either number.
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{12, 5}}) {
        HistoryLotReader reader(db(), slices(), c.readers, c.ahead);
        ASSERT_EQ(reader.size(), size_t(accounts.size()));
        for (size_t i = 0; i < reader.size(); ++i) {
            const std::optional<LoadedLots> lots = reader.take(i);
            ASSERT_TRUE(lots) << c.readers << " readers, slice " << i;
            const QStringList expected = readHere(slices()[i]);
            EXPECT_EQ(described(*lots), expected) << c.readers << " readers, slice " << i;
            // Guards the comparison itself: two empty lists would be equal too, so the size is
            // checked against the fixture's pattern.
            EXPECT_EQ(expected.size(), int(i % 3) + 1);
        }
    }
}

TEST_P(HistoryLotReaderTest, AFailedReadIsTheTakersErrorAndTheReaderStops)
{
    std::vector<HistoryLotReader::Slice> s = slices();
    // The good statement comes first, so the slice fails after part of it was read; that part must
    // not be handed over as if it were the whole.
    s[1] = {accountLots(accounts[1]), {QStringLiteral("SELECT id FROM no_such_table WHERE id = ?"), {1}}};
    // One reader: what it does after the failure is certain.
    HistoryLotReader reader(db(), std::move(s), 1, 3);
    const std::optional<LoadedLots> first = reader.take(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(described(*first), readHere(slices()[0]));
    try {
        reader.take(1);
        ADD_FAILURE() << "the failed slice was handed over";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive)) << e.text().toStdString();
    }
    // Its connection is not trusted after the failure (a server has ended
    // its transaction): the rest is the taker's to read.
    for (size_t i = 2; i < reader.size(); ++i)
        EXPECT_FALSE(reader.take(i)) << "slice " << i;
}

// A reader that cannot connect is not an error: take() answers empty for each slice and the work
// falls back to the taker.
TEST_P(HistoryLotReaderTest, WithoutAConnectionTheTakerReadsEachSliceItself)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a server's refusal cannot be arranged from here";
    // The office file moved away: the open connection keeps it, a new one
    // cannot find it.
    const QString path = db().settings().path;
    const QString away = path + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(path, away));
    {
        // The inner block ends the reader before the file gets its name back, so no connection
        // attempt can come after the rename and find the office again.
        HistoryLotReader reader(db(), slices(), 3, 2);
        for (size_t i = 0; i < reader.size(); ++i)
            EXPECT_FALSE(reader.take(i)) << "slice " << i;
    }
    ASSERT_TRUE(QFile::rename(away, path));
}

TEST_P(HistoryLotReaderTest, TheReadersSeeTheOfficeAsTheSavesTransactionSawIt)
{
    DBase::Transaction tx(db());
    HistoryLotReader reader(db(), slices(), 1, 1);
    // Taking the first slice before anything is written makes sure that the reader has begun its
    // work by then, so the later slices are read by a reader that started earlier than the new
    // trades.
    ASSERT_TRUE(reader.take(0));
    // On a server another workstation's trade committed since; the save's
    // own writes in any case, as they are not committed.
    const QDate day(2024, 6, 3);
    if (GetParam() == Engine::PostgreSQL) {
        second().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand) "
                         "VALUES (?, ?, ?, ?, 5, 5)",
                         {accounts[1], product, int(TransType::Purchase), QDateTime(day, QTime(0, 0))});
        // Confirms that the trade really is committed and visible elsewhere: two from the fixture
        // and this one make three, while the reader must still bring two.
        EXPECT_EQ(second().scalar("SELECT count(*) FROM trans WHERE acc_id = ?", {accounts[1]}).toInt(), 3);
    }
    addTrade(accounts[2], day, 7);
    for (size_t i = 1; i < 3; ++i) {
        const std::optional<LoadedLots> lots = reader.take(i);
        ASSERT_TRUE(lots);
        // Slice 1 must have 2 lots and slice 2 must have 3, the fixture's own numbers, without the
        // trade of the other workstation or the uncommitted one.
        EXPECT_EQ(lots->size(), i + 1) << "slice " << i << ": nothing added after the start";
    }
    tx.commit();
}

} // namespace
