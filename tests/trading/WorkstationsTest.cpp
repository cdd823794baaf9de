// Several workstations writing the same accounts at once: the lock order
// (accounts before their trades) and the rerun of an operation the database
// refused as busy.

#include "foundation/BusyRetry.h"
#include "foundation/RecSet.h"
#include "shell/ChangeCheck.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/LotReplay.h"
#include "trading/TradeEditing.h"

#include "PostingTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

const QDateTime LotDay(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime SaleDay(QDate(2024, 6, 3), QTime(0, 0));

/// Puts back the random pause between attempts when the test ends.
struct PauseHook {
    explicit PauseHook(std::function<void(int)> pause) { setBusyRetryPause(std::move(pause)); }
    ~PauseHook() { setBusyRetryPause({}); }
};

class WorkstationsTest : public PostingDbTest {
protected:
    /// Another workstation's connection, waiting `timeoutMs` for a lock before it is refused.
    std::unique_ptr<DBase> workstation(int timeoutMs)
    {
        ConnectionSettings s = settings();
        s.busyTimeoutMs = timeoutMs;
        auto conn = std::make_unique<DBase>();
        EXPECT_TRUE(conn->DBInit(s));
        return conn;
    }

    /// Holds what a posting to `acct` needs first, as a workstation inside
    /// its own posting does: the account row (PostgreSQL), the write lock (SQLite).
    void holdAccount(DBase& conn, qint32 acct)
    {
        conn.BeginTrans();
        lockAccounts(conn, {acct});
    }

    qint32 lot(qint32 acct)
    {
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 100, "10", LotDay)),
                  PostingResult::Done);
        return db().scalar("SELECT MAX(id) FROM trans WHERE acc_id = ?", {acct}).toInt();
    }

    /// PostgreSQL: waits until the session `pid` waits for a lock.
    void waitUntilWaiting(qint64 pid)
    {
        QElapsedTimer timer;
        timer.start();
        while (db().scalar("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?", {pid}).toString() != u"Lock") {
            ASSERT_LT(timer.elapsed(), 15000) << "session " << pid << " never waited for the account";
            QThread::msleep(10);
        }
    }
};
TAVRELL_BOTH_ENGINES(WorkstationsTest);

TEST_P(WorkstationsTest, AnEditAndAFifoSaleOfOneLotBothPost)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lotId = lot(acct);
    const bool pg = GetParam() == Engine::PostgreSQL;

    // A third workstation holds the account, so that the edit and the sale
    // both stand at their first lock when it lets go.
    std::unique_ptr<DBase> holder = workstation(20000);
    holdAccount(*holder, acct);

    std::atomic<qint64> editPid{0}, salePid{0};
    std::atomic<int> editResult{-1}, saleResult{-1};
    std::atomic<bool> declined{false};
    std::thread edit([&] {
        std::unique_ptr<DBase> conn = workstation(20000);
        if (pg)
            editPid = conn->scalar("SELECT pg_backend_pid()").toLongLong();
        auto rs = conn->OpenRecordset("SELECT * FROM trans WHERE id = ?", {lotId});
        Transaction before;
        XferTransRecordToTransaction(*rs, before);
        shell::RecordSnapshot snapshot;
        shell::SnapshotRecord(snapshot, *rs);
        rs->Edit();
        rs->setCols("unitprice", QVariant::fromValue(price("11")));
        rs->setCols("carryprice", QVariant::fromValue(price("11")));
        const CheckedEdit done = EditTheTradeChecked(*conn, *rs, before, snapshot, PostingToday, office->ids);
        declined = done.declined;
        editResult = int(done.result);
    });
    if (pg) {
        while (editPid == 0)
            QThread::msleep(5);
        waitUntilWaiting(editPid);
        // The edit waits for the account holding nothing of its trades: a
        // sale of the lot, which takes the account first, cannot end up
        // waiting for the edit while the edit waits for it.
        DBase::Transaction probe(db());
        EXPECT_NO_THROW(db().scalar("SELECT id FROM trans WHERE id = ? FOR UPDATE NOWAIT", {lotId}))
            << "the edit locked the lot before its account";
    } else {
        QThread::msleep(200);
    }
    std::thread sale([&] {
        std::unique_ptr<DBase> conn = workstation(20000);
        if (pg)
            salePid = conn->scalar("SELECT pg_backend_pid()").toLongLong();
        saleResult = int(office->post(PostingOffice::trade(acct, office->stock, TransType::Sale, 30, "12", SaleDay),
                                      conn.get()));
    });
    if (pg) {
        while (salePid == 0)
            QThread::msleep(5);
        waitUntilWaiting(salePid);
    } else {
        QThread::msleep(200);
    }
    holder->CommitTrans();
    edit.join();
    sale.join();
    holder.reset();

    EXPECT_EQ(editResult.load(), int(PostingResult::Done));
    EXPECT_FALSE(declined.load());
    EXPECT_EQ(saleResult.load(), int(PostingResult::Done));
    // SQLite lets either go first; a sale first moves the lot's quantity, which
    // the edit's change check may ask about (answered Yes). Nothing else is said.
    QStringList told = messages.texts();
    // The question names who changed what after the prompt.
    told.removeIf([](const QString& text) { return text.startsWith(shell::changesDetectedPrompt()); });
    EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
    EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lotId}).toDouble(), 70);
    EXPECT_EQ(db().OpenRecordset("SELECT unitprice FROM trans WHERE id = ?", {lotId})->Cols("unitprice").value<Price>(),
              price("11"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE buyid = ? AND bsquant = 30", {lotId}).toInt(), 1);
    // Bought at 11 after the edit, 30 sold at 12.
    EXPECT_EQ(office->cash(acct), money("-740"));
    // The lot replays to what is stored.
    EXPECT_EQ(RecalcQuantityOnHand(db(), office->stock, acct).rewritten, 0);
}

TEST_P(WorkstationsTest, APostingRefusedAsBusyOnceIsRunAgain)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    std::unique_ptr<DBase> holder = workstation(20000);
    std::unique_ptr<DBase> conn = workstation(200);
    holdAccount(*holder, acct);
    QList<int> pauses;
    // The other workstation lets go while this one pauses before its second attempt.
    const PauseHook hook([&](int attempt) {
        pauses << attempt;
        if (holder->transactionDepth() > 0)
            holder->CommitTrans();
    });
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", LotDay), conn.get()),
              PostingResult::Done);
    EXPECT_EQ(pauses, QList<int>{1});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(office->rows(acct, office->stock), 1) << "posted once, not once per attempt";
    EXPECT_EQ(office->cash(acct), money("-100"));
}

TEST_P(WorkstationsTest, APostingStillBusyAfterItsRetriesIsToldInWords)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    std::unique_ptr<DBase> holder = workstation(20000);
    std::unique_ptr<DBase> conn = workstation(100);
    holdAccount(*holder, acct);
    int pauses = 0;
    const PauseHook hook([&](int) { ++pauses; });
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", LotDay), conn.get()),
              PostingResult::AccountFailed);
    holder->CommitTrans();
    EXPECT_EQ(pauses, BusyRetryPolicy{}.attempts - 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), busyRefusalText());
    EXPECT_EQ(office->rows(acct, office->stock), 0);
    EXPECT_EQ(office->cash(acct), money("0"));
    // The workstation goes on working once the other one is done.
    EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 10, "10", LotDay), conn.get()),
              PostingResult::Done);
}

TEST_P(WorkstationsTest, ADeleteRefusedAsBusyOnceIsRunAgain)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lotId = lot(acct);
    std::unique_ptr<DBase> holder = workstation(20000);
    std::unique_ptr<DBase> conn = workstation(200);
    holdAccount(*holder, acct);
    int pauses = 0;
    const PauseHook hook([&](int) {
        ++pauses;
        if (holder->transactionDepth() > 0)
            holder->CommitTrans();
    });
    auto rs = conn->OpenRecordset("SELECT * FROM trans WHERE id = ?", {lotId});
    EXPECT_TRUE(DeleteTheTrade(*conn, *rs, PostingToday, office->ids));
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(office->rows(acct, office->stock), 0);
    EXPECT_EQ(office->cash(acct), money("0"));
}

TEST_P(WorkstationsTest, AnEditOverAnotherWorkstationsEditTakesBackTheCashStoredNow)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lotId = lot(acct); // 100 at 10: cash -1000
    std::unique_ptr<DBase> other = workstation(5000);
    struct Open {
        std::unique_ptr<RecSet> rs;
        Transaction before;
        shell::RecordSnapshot snapshot;
    };
    // Both workstations open the edit of the lot before either saves.
    auto open = [&](DBase& conn) {
        Open o{conn.OpenRecordset("SELECT * FROM trans WHERE id = ?", {lotId}), {}, {}};
        XferTransRecordToTransaction(*o.rs, o.before);
        shell::SnapshotRecord(o.snapshot, *o.rs);
        return o;
    };
    Open first = open(*other);
    Open second = open(db());
    auto save = [&](DBase& conn, Open& o, const char* unit) {
        o.rs->Edit();
        o.rs->setCols("unitprice", QVariant::fromValue(price(unit)));
        o.rs->setCols("carryprice", QVariant::fromValue(price(unit)));
        return EditTheTradeChecked(conn, *o.rs, o.before, o.snapshot, PostingToday, office->ids);
    };
    EXPECT_EQ(save(*other, first, "12").result, PostingResult::Done);
    EXPECT_EQ(office->cash(acct), money("-1200"));
    messages.answer(vbYes); // overwrite the other workstation's change
    const CheckedEdit edit = save(db(), second, "11");
    EXPECT_FALSE(edit.declined);
    EXPECT_EQ(edit.result, PostingResult::Done);
    EXPECT_EQ(messages.titles(), QStringList{shell::changesDetectedTitle()});
    // The 12 stored meanwhile is taken back, not the 10 the edit began with.
    EXPECT_EQ(office->cash(acct), money("-1100"));
}

TEST_P(WorkstationsTest, ATradeDeletedOnTwoWorkstationsGivesItsCashBackOnce)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    const qint32 lotId = lot(acct); // cash -1000
    std::unique_ptr<DBase> other = workstation(5000);
    auto mine = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {lotId});
    auto theirs = other->OpenRecordset("SELECT * FROM trans WHERE id = ?", {lotId});
    EXPECT_TRUE(DeleteTheTrade(*other, *theirs, PostingToday, office->ids));
    EXPECT_FALSE(DeleteTheTrade(db(), *mine, PostingToday, office->ids)) << "already gone";
    EXPECT_EQ(office->cash(acct), money("0"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

/// The mechanism alone: what is rerun, what is not, and what the caller sees.
TEST_P(WorkstationsTest, OnlyBusyRefusalsOfTheOutermostOperationAreRunAgain)
{
    const PauseHook hook([](int) {});
    struct Case {
        const char* name;
        DbError::Kind kind;
        int failures;        ///< attempts that throw before one succeeds
        bool nested;         ///< run inside a caller's transaction
        int expectedRuns;
        bool expectThrow;
    };
    const int attempts = BusyRetryPolicy{}.attempts;
    const Case cases[] = {
        {"busy once", DbError::Kind::Busy, 1, false, 2, false},
        {"busy on every attempt", DbError::Kind::Busy, 99, false, attempts, true},
        {"constraint", DbError::Kind::Constraint, 1, false, 1, true},
        {"busy inside a transaction", DbError::Kind::Busy, 1, true, 1, true},
    };
    for (const Case& c : cases) {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        rs->AddNew();
        rs->setCols("acc_id", 7);
        int runs = 0;
        bool threw = false;
        QString text;
        if (c.nested)
            db().BeginTrans();
        try {
            runRetryingBusy(
                db(),
                [&] {
                    ++runs;
                    DBase::Transaction tx(db());
                    rs->setCols("typeoftrans", 25);
                    rs->Update();
                    if (runs <= c.failures)
                        throw DbError(c.kind, QStringLiteral("raw driver text"));
                    tx.commit();
                },
                {rs.get()});
        } catch (const DbError& e) {
            threw = true;
            text = e.text();
        }
        if (c.nested)
            db().Rollback();
        EXPECT_EQ(runs, c.expectedRuns) << c.name;
        EXPECT_EQ(threw, c.expectThrow) << c.name;
        if (c.kind == DbError::Kind::Busy && c.expectThrow && !c.nested) {
            EXPECT_EQ(text, busyRefusalText()) << c.name;
        }
        if (c.expectThrow && c.kind == DbError::Kind::Busy && !c.nested) {
            // The cursor is back where it was: its begun row pending, not written.
            EXPECT_TRUE(rs->editPending()) << c.name;
        }
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = 7").toInt(), c.expectThrow ? 0 : 1) << c.name;
        db().Execute("DELETE FROM trans WHERE acc_id = 7");
    }
}

} // namespace
