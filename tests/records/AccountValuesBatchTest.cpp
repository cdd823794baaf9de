#include "foundation/RecSet.h"
#include "performance/RowRewrites.h"
#include "records/AccountValues.h"
#include "records/AccountValuesBatch.h"

#include "AccountValuesFixture.h"

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

class AccountValuesBatchTest : public AccountValuesDbTest {
protected:
    /// Gives account `id` stored values of 999 and a debt of 55.5, so that
    /// what the batch writes, and what it leaves, shows.
    void storeOldValues(int id)
    {
        const QVariant old = QVariant::fromValue(*Currency::parse("999"));
        performance::rewriteRowsById(db(), "files",
                                     {"market_val", "LongMarketVal", "ShortMarketVal", "cashbal1", "cashbal", "debtbal",
                                      "ValSaveDate"},
                                     {{id, old, old, old, old, old, QVariant::fromValue(*Currency::parse("55.5")),
                                       QDateTime(QDate(2020, 1, 31), QTime(0, 0))}},
                                     QDateTime::currentDateTime());
    }
    int account(const QString& number, int owner)
    {
        const int id = rows().file(2, number, owner);
        storeOldValues(id);
        return id;
    }
    /// The stored values of an account: market, long, short, money fund, cash, debt.
    QStringList stored(int id)
    {
        QStringList values;
        for (const char* c : {"market_val", "LongMarketVal", "ShortMarketVal", "cashbal1", "cashbal", "debtbal"})
            values << rows().amount(c, id);
        return values;
    }
    QDate savedOn(int id)
    {
        return db().OpenRecordset("SELECT ValSaveDate FROM files WHERE id = ?", {id})->Cols("ValSaveDate").toDate();
    }
    AccountValuesBatchResult run(AccountValuesProgress progress = {}, int accountsPerSetUp = 100)
    {
        return RecalculateAccountValues(db(), *choices,
                                        {.today = today,
                                         .visibility = Visibility::owners({5, 6}),
                                         .progress = std::move(progress),
                                         .accountsPerSetUp = accountsPerSetUp});
    }

    const QDate today = QDate::currentDate();
};
TAVRELL_BOTH_ENGINES(AccountValuesBatchTest);

TEST_P(AccountValuesBatchTest, WithoutInvestmentAccountsNothingIsAskedOrWritten)
{
    const int project = rows().file(1, "P-1", client);
    storeOldValues(project);
    int asked = 0;
    const AccountValuesBatchResult r = run([&](int, int, const QString&) { return ++asked, true; });
    EXPECT_EQ(r.accounts, 0);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(stored(project).first(), "999.0000") << "only investment accounts are recalculated";
}

TEST_P(AccountValuesBatchTest, EachAccountGetsItsOwnValuesAsCalculateGivesThem)
{
    const int bought = account("B-1", client);
    rows().purchase(bought, stock, QDate(2023, 6, 1), 100, "10");
    const int empty = account("B-2", client);
    const int shorted = account("B-3", client);
    rows().shortSale(shorted, stock, QDate(2023, 7, 1), 10, "20");
    const int openedLater = account("B-4", client);
    db().Execute("UPDATE files SET DateOpen = ? WHERE id = ?", {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), openedLater});
    rows().purchase(openedLater, stock, QDate(2023, 3, 1), 50, "8");
    const int hidden = account("B-5", stranger);
    rows().purchase(hidden, stock, QDate(2023, 3, 1), 50, "8");

    // One set-up for all five, and set-ups of two accounts (a group boundary
    // between the short and the later-opened account): the same values.
    for (const int perSetUp : {100, 2}) {
        SCOPED_TRACE(perSetUp);
        for (const int id : {bought, empty, shorted, openedLater, hidden})
            storeOldValues(id);
        QStringList captions;
        const AccountValuesBatchResult r = run([&](int done, int total, const QString& caption) {
            EXPECT_EQ(total, 5);
            EXPECT_EQ(done, captions.size());
            captions << caption;
            return true;
        }, perSetUp);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(captions, QStringList({"B-1 - B-1 title", "B-2 - B-2 title", "B-3 - B-3 title", "B-4 - B-4 title",
                                         "B-5 - B-5 title"}));
        EXPECT_EQ(r.accounts, 5);
        EXPECT_EQ(r.stored, 4);
        EXPECT_EQ(r.notLoaded, 1);
        EXPECT_EQ(r.notStored, 0);
        EXPECT_FALSE(r.cancelled);

        const struct {
            const char* name;
            int id;
            QStringList values; // market, long, short, money fund, cash, debt
        } cases[] = {
            {"100 shares priced 12, a Null opening date", bought,
             {"1200.0000", "1200.0000", "0.0000", "0.0000", "-1000.0000", "55.5000"}},
            {"no trades, between two with trades: nothing carried over", empty,
             {"0.0000", "0.0000", "0.0000", "0.0000", "0.0000", "55.5000"}},
            {"a short position is stored positive", shorted,
             {"-120.0000", "0.0000", "120.0000", "0.0000", "200.0000", "55.5000"}},
            {"a trade before the opening date counts", openedLater,
             {"600.0000", "600.0000", "0.0000", "0.0000", "-400.0000", "55.5000"}},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(stored(c.id), c.values) << c.name;
            EXPECT_EQ(savedOn(c.id), today) << c.name;
            // The account view's "Calculate" gives the very same values.
            const AccountValuesResult one =
                CalculateAccountValues(db(), *choices, Visibility::owners({5, 6}), c.id, today, Currency());
            ASSERT_EQ(one.outcome, AccountValuesOutcome::Calculated) << c.name;
            EXPECT_EQ(QStringList({one.values.marketValue.toString(), one.values.longValue.toString(),
                                   one.values.shortValue.toString(), one.values.moneyFundValue.toString(),
                                   one.values.cash.toString(), "55.5000"}),
                      c.values)
                << c.name;
        }
        EXPECT_EQ(stored(hidden), QStringList({"999.0000", "999.0000", "999.0000", "999.0000", "999.0000", "55.5000"}))
            << "an account of a contact the user may not see keeps its values";
        EXPECT_EQ(savedOn(hidden), QDate(2020, 1, 31));
    }
}

TEST_P(AccountValuesBatchTest, CancelKeepsWhatWasDoneAndLeavesTheRest)
{
    const int first = account("C-1", client);
    rows().purchase(first, stock, QDate(2023, 6, 1), 100, "10");
    const int second = account("C-2", client);
    rows().purchase(second, stock, QDate(2023, 6, 1), 10, "10");

    const struct {
        const char* name;
        int goOnUntil; // the progress answers false from this account on
        int stored;
        bool cancelled;
        const char* secondMarket;
    } cases[] = {
        {"cancelled before the second account", 1, 1, true, "999.0000"},
        {"not cancelled", 2, 2, false, "120.0000"},
    };
    for (const auto& c : cases) {
        storeOldValues(first);
        storeOldValues(second);
        const AccountValuesBatchResult r = run([&](int done, int, const QString&) { return done < c.goOnUntil; });
        EXPECT_EQ(r.stored, c.stored) << c.name;
        EXPECT_EQ(r.cancelled, c.cancelled) << c.name;
        EXPECT_EQ(stored(first).first(), "1200.0000") << c.name << ": the account in work finishes and is kept";
        EXPECT_EQ(stored(second).first(), c.secondMarket) << c.name;
    }
}

// The progress lets window events run, and another window may post a trade
// then. A trade posted to an account of the group while the run asks about
// the group's next account counts: the values of the group were worked out
// before that question, and the stored cash left out the trade's cash, which
// the posting had just added to the row.
TEST_P(AccountValuesBatchTest, ATradePostedWhileTheRunLetsEventsRunIsCounted)
{
    const int first = account("D-1", client);
    rows().purchase(first, stock, QDate(2023, 6, 1), 100, "10");
    const int second = account("D-2", client);
    const AccountValuesBatchResult r = run([&](int done, int, const QString&) {
        if (done == 1)
            rows().purchase(first, stock, QDate(2023, 7, 1), 10, "10");
        return true;
    });
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(stored(first), QStringList({"1320.0000", "1320.0000", "0.0000", "0.0000", "-1100.0000", "55.5000"}));
    EXPECT_EQ(stored(second).first(), "0.0000");
}

TEST_P(AccountValuesBatchTest, AnAccountDeletedWhileTheRunLetsEventsRunIsNotCountedAsHidden)
{
    const int first = account("G-1", client);
    const int second = account("G-2", client);
    const int hidden = rows().file(2, "G-3", stranger);
    const AccountValuesBatchResult r = run([&](int done, int, const QString&) {
        // Deleted in another window while the run asks about the first.
        if (done == 0)
            db().Execute("DELETE FROM files WHERE id = ?", {second});
        return true;
    });
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.notLoaded, 1) << "only the account whose client the user may not see";
    EXPECT_EQ(savedOn(first), today);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files WHERE id = ?", {second}).toInt(), 0);
    EXPECT_EQ(savedOn(hidden), QDate()) << "not written";
}

// An account the engine cannot value (its shares are worth more than the
// office can hold) is left with its values and counted, and the run goes on:
// it stopped there, leaving the other accounts of its group and every
// account after it unvalued.
TEST_P(AccountValuesBatchTest, AnAccountTheEngineCannotValueIsSkippedAndTheRunGoesOn)
{
    const int before = account("F-1", client);
    rows().purchase(before, stock, QDate(2023, 6, 1), 100, "10");
    const int huge = account("F-2", client);
    rows().purchase(huge, stock, QDate(2023, 6, 1), 1e14, "0.01");
    const int after = account("F-3", client);
    rows().purchase(after, stock, QDate(2023, 6, 1), 10, "10");
    for (const int perSetUp : {100, 1}) {
        SCOPED_TRACE(perSetUp);
        for (const int id : {before, huge, after})
            storeOldValues(id);
        const AccountValuesBatchResult r = run({}, perSetUp);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.stored, 2);
        EXPECT_EQ(r.notCalculated, 1);
        EXPECT_EQ(r.notLoaded, 0);
        EXPECT_FALSE(r.engineMessages.isEmpty()) << "the engine says why";
        EXPECT_EQ(stored(before).first(), "1200.0000");
        EXPECT_EQ(stored(huge).first(), "999.0000") << "kept";
        EXPECT_EQ(stored(after).first(), "120.0000");
    }
}

// Another workstation holds an account's row: PostgreSQL skips that row
// alone after the lock wait and stores the rest; on SQLite the writer holds
// the whole file, so the run cannot write and says so, changing nothing.
// Either way the run ends.
TEST_P(AccountValuesBatchTest, ARowHeldElsewhereIsSkippedAndCounted)
{
    const int free1 = account("H-1", client);
    const int held = account("H-2", client);
    const int free2 = account("H-3", client);
    rows().purchase(free1, stock, QDate(2023, 6, 1), 100, "10");
    rows().purchase(held, stock, QDate(2023, 6, 1), 100, "10");
    rows().purchase(free2, stock, QDate(2023, 6, 1), 10, "10");

    second().BeginTrans();
    second().Execute("UPDATE files SET title = ? WHERE id = ?", {"held", held});
    const AccountValuesBatchResult r = run();
    second().Rollback();

    EXPECT_EQ(stored(held).first(), "999.0000");
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.stored, 2);
        EXPECT_EQ(r.notStored, 1);
        EXPECT_EQ(stored(free1).first(), "1200.0000");
        EXPECT_EQ(stored(free2).first(), "120.0000");
    } else {
        EXPECT_TRUE(r.error.startsWith("The account values could not be stored; no account was changed."))
            << r.error.toStdString();
        EXPECT_EQ(r.stored, 0);
        EXPECT_EQ(stored(free1).first(), "999.0000");
    }
}

} // namespace
