/*
 * Kills a separate posting process in the middle of its work and checks that what it left in the
 * database still adds up. The fixture turns its own connection settings into arguments for the
 * worker, counts the lines the worker prints, and kills it without warning. The accounts and the
 * seed lot must exist before the first run, because the worker is given their ids. Afterwards the
 * test reads the stored trades through its own connection and compares them with the cash, the
 * fund and the lots.
 */
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "trading/CashOfTrade.h"
#include "trading/LotReplay.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include "PostingTestSupport.h"

#include <QProcess>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class PostingCrashTest : public DbTest {
protected:
    // The arguments are positional: the engine name, then one value for SQLite or five for the
    // other engine, then four ids. Their order must match what the worker reads.
    QStringList workerArguments(qint32 freeCash, qint32 inFund, qint32 stock, qint32 fund)
    {
        const ConnectionSettings& s = settings();
        QStringList args = s.engine == Engine::SQLite
                               ? QStringList{"sqlite", s.path}
                               : QStringList{"postgres", s.host, QString::number(s.port), s.user, s.database, s.schema};
        return args << QString::number(freeCash) << QString::number(inFund) << QString::number(stock)
                    << QString::number(fund);
    }
    /// Runs the worker until it has posted `rounds` more rounds, then kills it.
    int runAndKill(const QStringList& args, int rounds)
    {
        QProcess worker;
        worker.start(QStringLiteral(TAVRELL_POSTING_WORKER), args);
        if (!worker.waitForStarted(10000))
            return -1;
        int seen = 0;
        // One read can bring several lines, so the count may pass `rounds`: 14 seen and 3 more
        // arriving gives 17. The state check ends the loop when the worker exits by itself.
        while (seen < rounds && worker.state() == QProcess::Running) {
            worker.waitForReadyRead(10000);
            seen += int(worker.readAllStandardOutput().count('\n'));
        }
        worker.kill(); // SIGKILL: no destructor, no rollback of its own
        worker.waitForFinished(10000);
        return seen;
    }
    std::vector<Transaction> tradesOf(qint32 acct)
    {
        std::vector<Transaction> trades;
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE acc_id = ? ORDER BY id", {acct});
        for (; !rs->eof(); rs->MoveNext()) {
            Transaction t;
            XferTransRecordToTransaction(*rs, t);
            trades.push_back(t);
        }
        return trades;
    }
};
TAVRELL_BOTH_ENGINES(PostingCrashTest);

TEST_P(PostingCrashTest, AKilledPostingIsWholeOrAbsent)
{
    PostingOffice office(db());
    const qint32 freeCash = office.account({});
    const qint32 inFund = office.account({.inFund = true});
    // A million units of the fund, so that purchases in this account have something to be paid
    // from.
    const qint32 seedLot = office.fundLot(inFund, 1000000, day(1, 1));
    const QStringList args = workerArguments(freeCash, inFund, office.stock, office.fund);

    int posted = 0;
    // Asks for 15, 22 and 29 rounds, so the kills fall after different amounts of work on the same
    // accounts.
    for (int run = 0; run < 3; ++run) {
        const int seen = runAndKill(args, 15 + 7 * run);
        ASSERT_GE(seen, 0) << "the worker did not start";
        posted += seen;
    }
    ASSERT_GT(posted, 0);

    // Free cash is the cash of the trades stored.
    Currency expected;
    for (const Transaction& t : tradesOf(freeCash))
        expected += CalcCashChange(t, /*reverse*/ false);
    EXPECT_EQ(office.cash(freeCash), expected) << expected.toString().toStdString();

    // The fund moved by the cash of the trades stored, no more and no less.
    Currency traded;
    Currency fundMoves;
    for (const Transaction& t : tradesOf(inFund)) {
        // The seed lot was put there by the test and answers to no trade, so it stays out of the
        // sum.
        if (t.lPurchaseID == seedLot)
            continue;
        if (t.lProdID == office.fund)
            fundMoves += Currency::fromDouble(t.nTypeOfTrans == int(TransType::Sale) ? -t.fBuySellQuant : t.fBuySellQuant);
        else
            traded += CalcCashChange(t, /*reverse*/ false);
    }
    // A purchase costing 500 counts -500 in `traded`, and the 500 fund units sold for it count
    // -500 in `fundMoves`.
    EXPECT_EQ(fundMoves, traded);
    EXPECT_EQ(office.cash(inFund), Currency());

    // Every close names a lot of its account and product; the lots hold what a replay gives.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans c WHERE c.typeoftrans = 8 AND NOT EXISTS (SELECT 1 FROM trans l"
                          " WHERE l.id = c.buyid AND l.acc_id = c.acc_id AND l.prod_id = c.prod_id AND l.typeoftrans = 0)")
                  .toInt(),
              0);
    EXPECT_EQ(RecalcQuantityOnHand(db(), 0, 0, PostingToday.endOfDay()).rewritten, 0);
}

} // namespace
