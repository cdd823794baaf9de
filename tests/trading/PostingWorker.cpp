// Posts trades in a loop until it is killed, for the test that kills a
// posting process part-way and checks that every posting is whole or absent.
// Arguments: sqlite <path> | postgres <host> <port> <user> <database> <schema>,
// then <free-cash account> <fund account> <stock> (and the fund, unused). Prints one line per
// round posted.

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include "PostingTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace tavrell;
using namespace tavrell::trading;
using tavrell::test::PostingOffice;


// Parses the connection, then posts rounds for ever. Exit codes tell the caller what went wrong: 2
// for bad arguments, 1 when the database does not open, 3 when a posting ends in something other
// than Done.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ConnectionSettings settings;
    // Six arguments are the engine, the path and the four ids; the other form has four connection
    // values more. The slices below leave the ids at the front in both cases.
    if (args.value(0) == u"sqlite" && args.size() >= 6) {
        settings = ConnectionSettings::sqlite(args.value(1));
        args = args.mid(2);
    } else if (args.value(0) == u"postgres" && args.size() >= 10) {
        settings.engine = Engine::PostgreSQL;
        settings.host = args.value(1);
        settings.port = args.value(2).toInt();
        settings.user = args.value(3);
        settings.database = args.value(4);
        settings.schema = args.value(5);
        args = args.mid(6);
    } else {
        std::fprintf(stderr, "usage: posting_worker sqlite PATH | postgres HOST PORT USER DB SCHEMA, "
                             "then FREE_CASH_ACCOUNT FUND_ACCOUNT STOCK FUND\n");
        return 2;
    }
    settings.busyTimeoutMs = 20000;
    const qint32 freeCash = args.value(0).toInt();
    const qint32 inFund = args.value(1).toInt();
    const qint32 stock = args.value(2).toInt();

    DBase db;
    if (!db.DBInit(settings))
        return 1;
    CashDebtIds ids;
    const QDateTime start(QDate(2024, 1, 2), QTime(0, 0));
    for (int round = 0;; ++round) {
        // Wraps after 300 rounds, so the dates run from January 2 to October 27, 2024 and stay
        // before the December 31 passed as today.
        const QDateTime date = start.addDays(round % 300);
        // A quantity of 0 marks a trade that is left out this round. Sales stay below purchases:
        // the free-cash account buys 30 in three rounds and sells 25, the fund account buys 10 in
        // two and sells 5.
        const Transaction trades[] = {
            PostingOffice::trade(freeCash, stock, TransType::Purchase, 10, "10", date),
            PostingOffice::trade(freeCash, stock, TransType::Sale, round % 3 == 2 ? 25 : 0, "11", date),
            PostingOffice::trade(inFund, stock, TransType::Purchase, 5, "10", date),
            PostingOffice::trade(inFund, stock, TransType::Sale, round % 2 == 1 ? 5 : 0, "12", date),
            PostingOffice::trade(inFund, stock, TransType::FundsIn, round % 4 == 3 ? 100 : 0, "1", date),
            PostingOffice::trade(freeCash, stock, TransType::DividendIncome, round % 5 == 4 ? 7 : 0, "1", date),
        };
        for (const Transaction& t : trades) {
            if (t.fBuySellQuant == 0)
                continue;
            auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = 0"));
            EXPECT_TRUE(nXferContainerToTransRecSet(*rs, t, /*addNew*/ true));
            const PostingResult r = PostTheTrade(db, *rs, QDate(2024, 12, 31), ids);
            if (r != PostingResult::Done) {
                std::fprintf(stderr, "result %d\n", int(r));
                return 3;
            }
        }
        std::printf("%d\n", round);
        // Flushed at once, since output to a pipe is buffered and a kill would lose rounds already
        // posted.
        std::fflush(stdout);
    }
}
