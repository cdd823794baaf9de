#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"

#include <functional>

using namespace tavrell;
using namespace tavrell::test;

class QueuedWritesTest : public DbTest {
protected:
    const QString insert = QStringLiteral("INSERT INTO options (userid, section, value1) VALUES (?, ?, ?)");
    int count() { return db().scalar("SELECT count(*) FROM options").toInt(); }
    void queueRows(int from, int to)
    {
        for (int i = from; i < to; ++i)
            db().executeQueued(insert, {1, QStringLiteral("s%1").arg(i), QStringLiteral("v%1").arg(i)});
    }
};
TAVRELL_BOTH_ENGINES(QueuedWritesTest);

TEST_P(QueuedWritesTest, AFailedWriteIsThrownNamingItAndNothingOfTheTransactionIsStored)
{
    db().Execute(insert, {1, "kept", "before"});
    struct Case {
        const char* name;
        std::function<void(DBase::Transaction&)> next; ///< what meets the failure, if the queue has not yet
    };
    const Case cases[] = {
        {"more writes", [&](DBase::Transaction&) { queueRows(1000, 1200); }},
        {"a read", [&](DBase::Transaction&) { count(); }},
        {"a cursor", [&](DBase::Transaction&) { db().OpenRecordset("SELECT * FROM options"); }},
        {"rows touched", [&](DBase::Transaction&) { db().Execute("UPDATE options SET value2 = ?", {"x"}); }},
        {"a savepoint", [&](DBase::Transaction&) { DBase::Transaction inner(db()); }},
        {"the commit", [&](DBase::Transaction& tx) { tx.commit(); }},
    };
    for (const Case& c : cases) {
        {
            DBase::Transaction tx(db());
            bool thrown = false;
            try {
                queueRows(0, 300);
                db().executeQueued(insert, {1, "KEPT", "a second row of one key"});
                queueRows(300, 600);
                c.next(tx);
                tx.commit();
            } catch (const DbError& e) {
                thrown = true;
                EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << c.name << ": " << e.text().toStdString();
                EXPECT_EQ(e.sql(), insert) << c.name << ": the error names the statement that failed";
            }
            EXPECT_TRUE(thrown) << c.name << ": the failure reached the caller";
            // A caller that carries on regardless cannot store the rest.
            EXPECT_THROW(tx.commit(), DbError) << c.name;
        }
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        EXPECT_EQ(count(), 1) << c.name << ": nothing of the transaction was stored";
    }
    // The connection works on: a later transaction stores its rows.
    DBase::Transaction tx(db());
    queueRows(0, 10);
    tx.commit();
    EXPECT_EQ(count(), 11);
}

TEST_P(QueuedWritesTest, AFailureInsideASavepointIsUndoneWithItAndTheRestCommits)
{
    DBase::Transaction outer(db());
    queueRows(0, 20);
    try {
        DBase::Transaction inner(db());
        queueRows(20, 40);
        db().executeQueued(insert, {1, "S3", "taken"});
        inner.commit();
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.text().toStdString();
    }
    queueRows(40, 50);
    outer.commit();
    EXPECT_EQ(count(), 30) << "the outer rows, not the inner ones";
}

TEST_P(QueuedWritesTest, AWriteWhoseOutcomeIsRefusedFailsTheTransaction)
{
    db().Execute(insert, {1, "there", ""});
    const auto expectRow = [](int touched, const QVariant&) {
        if (touched == 0)
            throw DbError(DbError::Kind::Other, QStringLiteral("The record was deleted by another user."));
    };
    {
        DBase::Transaction tx(db());
        EXPECT_THROW(
            {
                db().executeQueued("UPDATE options SET value1 = ? WHERE section = ?", {"changed", "there"}, expectRow);
                db().executeQueued("UPDATE options SET value1 = ? WHERE section = ?", {"changed", "gone"}, expectRow);
                tx.commit();
            },
            DbError);
        EXPECT_THROW(tx.commit(), DbError) << "not on a second try either";
    }
    EXPECT_EQ(db().scalar("SELECT value1 FROM options").toString(), "");
}

TEST_P(QueuedWritesTest, ReadsInsideTheTransactionSeeEveryEarlierWrite)
{
    DBase::Transaction tx(db());
    queueRows(0, 500);
    EXPECT_EQ(count(), 500);
    db().executeQueued("UPDATE options SET value1 = ? WHERE section = ?", {"changed", "s7"});
    auto rs = db().OpenRecordset("SELECT value1 FROM options WHERE section = ?", {"s7"});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("value1").toString(), "changed");
    qint64 key = 0;
    db().executeQueued("INSERT INTO options (userid, section) VALUES (?, ?) RETURNING id", {2, "keyed"},
                       [&](int touched, const QVariant& returned) {
                           EXPECT_EQ(touched, 1);
                           key = returned.toLongLong();
                       });
    const qint64 stored = db().scalar("SELECT id FROM options WHERE section = ?", {"keyed"}).toLongLong();
    EXPECT_EQ(stored, key) << "the key returned reached the caller by the read";
    EXPECT_GT(key, 0);
    tx.commit();
    EXPECT_EQ(count(), 501);
}

TEST_P(QueuedWritesTest, ManyWritesInATransactionWaitForTheServerOnce)
{
    const qint64 statementsBefore = db().statementsRun();
    const qint64 tripsBefore = db().roundTrips();
    {
        DBase::Transaction tx(db());
        queueRows(0, 2000);
        tx.commit();
    }
    if (db().engine() == Engine::PostgreSQL) {
        EXPECT_EQ(db().roundTrips() - tripsBefore, 1) << "the begin and the queue with the commit";
        // The rows of one insert go out as statements of many rows.
        EXPECT_LE(db().statementsRun() - statementsBefore, 8);
    } else {
        EXPECT_GE(db().statementsRun() - statementsBefore, 2002);
    }
    EXPECT_EQ(count(), 2000);
    // Outside a transaction nothing waits to be told: each write runs at once.
    db().executeQueued(insert, {1, "alone", ""});
    EXPECT_THROW(db().executeQueued(insert, {1, "ALONE", ""}), DbError) << "the refusal comes at once";
}

TEST_P(QueuedWritesTest, CursorWritesLandInOrderAndNewKeysAreReadBack)
{
    db().Execute(insert, {1, "first", "old"});
    auto rs = db().OpenRecordset("SELECT * FROM options ORDER BY id");
    ASSERT_FALSE(rs->eof());
    const qint64 tripsBefore = db().roundTrips();
    DBase::Transaction tx(db());
    rs->Edit();
    rs->setCols("value1", "new");
    rs->updateQueued();
    for (int i = 0; i < 300; ++i) {
        rs->AddNew();
        rs->setCols("userid", 2);
        rs->setCols("section", QStringLiteral("n%1").arg(i));
        rs->updateQueued();
    }
    if (db().engine() == Engine::PostgreSQL) {
        EXPECT_LE(db().roundTrips() - tripsBefore, 2) << "the begin, and the first wait for the queue";
    }
    const qint64 last = rs->newKey(); // waits for the inserts
    rs->MoveLast();
    EXPECT_EQ(rs->Cols("id").toLongLong(), last);
    EXPECT_EQ(rs->Cols("section").toString(), "n299");
    rs->Edit(); // the key of a row just added, written to again
    rs->setCols("value1", "edited");
    rs->updateQueued();
    tx.commit();
    EXPECT_EQ(db().scalar("SELECT max(id) FROM options").toLongLong(), last);
    EXPECT_EQ(db().scalar("SELECT value1 FROM options WHERE section = ?", {"first"}).toString(), "new");
    EXPECT_EQ(db().scalar("SELECT value1 FROM options WHERE id = ?", {last}).toString(), "edited");
    EXPECT_EQ(count(), 301);
}

TEST_P(QueuedWritesTest, NewRowsWhoseKeysNobodyWaitsForGoOutWithTheCommit)
{
    auto rs = db().OpenRecordset("SELECT * FROM options WHERE id = 0");
    // Each transaction reads first, as a posting reads its account, then
    // adds rows and commits; the keys are read after the commit.
    for (int round = 0; round < 3; ++round) {
        const qint64 tripsBefore = db().roundTrips();
        {
            DBase::Transaction tx(db());
            EXPECT_EQ(count(), round * 2);
            for (int i = 0; i < 2; ++i) {
                rs->AddNew();
                rs->setCols("userid", 3);
                rs->setCols("section", QStringLiteral("r%1-%2").arg(round).arg(i));
                rs->updateQueued();
            }
            tx.commit();
        }
        if (db().engine() == Engine::PostgreSQL && round > 0) { // the read's text prepared in the first
            EXPECT_EQ(db().roundTrips() - tripsBefore, 2) << "the begin with the read, the rows with the commit";
        }
        const qint64 trips = db().roundTrips();
        const qint64 key = rs->newKey();
        EXPECT_EQ(db().roundTrips(), trips) << "the key came with the commit";
        EXPECT_EQ(key, db().scalar("SELECT max(id) FROM options").toLongLong()) << round;
    }
    EXPECT_EQ(count(), 6);

    // A refused row refuses the commit, which stores nothing.
    {
        DBase::Transaction tx(db());
        rs->AddNew();
        rs->setCols("userid", 3);
        rs->setCols("section", "R0-0"); // the same as "r0-0" to the unique key
        EXPECT_THROW(
            {
                rs->updateQueued(); // refused here on SQLite, at the commit on PostgreSQL
                tx.commit();
            },
            DbError);
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(count(), 6);
}

TEST_P(QueuedWritesTest, ACursorRowGoneMeanwhileFailsTheTransaction)
{
    db().Execute(insert, {1, "first", "old"});
    db().Execute(insert, {1, "second", "old"});
    auto rs = db().OpenRecordset("SELECT * FROM options ORDER BY id");
    {
        DBase::Transaction tx(db());
        EXPECT_THROW(
            {
                db().Execute("DELETE FROM options WHERE section = ?", {"second"});
                for (; !rs->eof(); rs->MoveNext()) {
                    rs->Edit();
                    rs->setCols("value1", "new");
                    rs->updateQueued();
                }
                rs->AddNew();
                rs->setCols("userid", 2);
                rs->setCols("section", "added");
                rs->updateQueued();
                tx.commit();
            },
            DbError);
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options WHERE value1 = ?", {"old"}).toInt(), 2);
}

TEST_P(QueuedWritesTest, AReadThatGoesOutWithTheQueueGivesTheValuesOfAReadAlone)
{
    db().Execute(insert, {7, "typed", "a value"});
    // Every kind of column the office stores, Null and unusual values
    // included, read alone and then behind a transaction's pending writes.
    const bool pg = db().engine() == Engine::PostgreSQL;
    const QString typed = pg
        ? QStringLiteral("SELECT CAST(? AS integer), CAST(? AS bigint), CAST(? AS bigint), CAST(? AS smallint),"
                         " CAST(? AS double precision), CAST(? AS numeric), CAST('Infinity' AS double precision),"
                         " CAST(? AS boolean), CAST(? AS boolean), CAST(? AS timestamp), CAST(? AS timestamp),"
                         " CAST(? AS date), CAST(? AS text), decode('00017a6970', 'hex'), CAST(NULL AS bigint),"
                         " CAST(NULL AS timestamp), CAST(NULL AS text), CAST(NULL AS boolean), CAST(NULL AS double precision),"
                         " CAST('2024-03-16 10:11:12+02' AS timestamptz), CAST(? AS citext)")
        : QStringLiteral("SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), ?, ?,"
                         " 1e999, ?, ?, ?, ?, ?, ?, x'00017a6970', NULL, NULL, NULL, NULL, NULL, 0, ?");
    const QVariantList values{42, qlonglong(12345678901), qlonglong(-5), 3, 1.25, "2.50", true, false,
                              QDateTime(QDate(2024, 3, 16), QTime(10, 11, 12, 500)), QDateTime(QDate(1999, 12, 31), QTime()),
                              QDate(2024, 2, 29), QStringLiteral("Ünïcode"), "MiXed"};
    const auto readAll = [&](const QString& sql, const QVariantList& params) {
        std::vector<QVariantList> rows;
        QStringList names;
        db().readRows(sql, params, [&](QSqlQuery& q) {
            for (int i = 0; i < q.record().count(); ++i)
                names << q.record().fieldName(i);
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i) << q.isNull(i);
                rows.push_back(row);
            }
        });
        return std::pair(rows, names);
    };
    const QString options = QStringLiteral("SELECT * FROM options WHERE userid = ?");
    const auto alone = readAll(typed, values);
    const auto optionsAlone = readAll(options, {7});
    ASSERT_EQ(alone.first.size(), 1u);
    ASSERT_EQ(optionsAlone.first.size(), 1u);

    DBase::Transaction tx(db());
    queueRows(0, 3);
    const qint64 trips = db().roundTrips();
    const auto queued = readAll(typed, values);
    if (pg) {
        EXPECT_EQ(db().roundTrips() - trips, 1) << "the begin, the writes and the read in one";
    }
    db().executeQueued("UPDATE options SET section = section WHERE userid = ?", {1});
    const auto optionsQueued = readAll(options, {7});
    tx.commit();
    for (const auto& [a, b] : {std::pair(alone, queued), std::pair(optionsAlone, optionsQueued)}) {
        EXPECT_EQ(a.second, b.second) << "the columns' names";
        ASSERT_EQ(b.first.size(), 1u);
        const QVariantList& was = a.first.front();
        const QVariantList& got = b.first.front();
        ASSERT_EQ(was.size(), got.size());
        for (qsizetype i = 0; i < was.size(); ++i) {
            EXPECT_EQ(was[i].metaType(), got[i].metaType()) << i << ": " << got[i].typeName();
            EXPECT_EQ(was[i].isNull(), got[i].isNull()) << i;
            EXPECT_EQ(was[i].toString(), got[i].toString()) << i;
            if (was[i].typeId() == QMetaType::QDateTime) {
                EXPECT_EQ(was[i].toDateTime(), got[i].toDateTime()) << i;
                EXPECT_EQ(was[i].toDateTime().timeSpec(), got[i].toDateTime().timeSpec()) << i;
            }
        }
    }
}

TEST_P(QueuedWritesTest, ReadsToldAheadGoOutTogetherAndNeverMissAWriteBetween)
{
    queueRows(0, 5);
    const QString one = QStringLiteral("SELECT value1 FROM options WHERE section = ?");
    const auto valueOf = [&](const char* section) {
        QString value;
        db().readRows(one, {QString::fromLatin1(section)}, [&](QSqlQuery& q) {
            if (q.next())
                value = q.value(0).toString();
        });
        return value;
    };
    const auto planned = [&](std::initializer_list<const char*> sections) {
        QList<DBase::PlannedRead> reads;
        for (const char* s : sections)
            reads.append({one, {QString::fromLatin1(s)}});
        return reads;
    };
    const bool pg = db().engine() == Engine::PostgreSQL;
    DBase::Transaction tx(db());
    db().readAhead(planned({"s1", "s2", "s3"}) << DBase::PlannedRead{"SELECT count(*) FROM options", {}});
    qint64 trips = db().roundTrips();
    EXPECT_EQ(valueOf("s1"), "v1");
    EXPECT_EQ(valueOf("s2"), "v2");
    EXPECT_EQ(valueOf("s3"), "v3");
    EXPECT_EQ(count(), 5);
    if (pg) {
        EXPECT_EQ(db().roundTrips() - trips, 1) << "the begin and the four reads together";
    }

    // A write between two reads: the second reads after it.
    db().readAhead(planned({"s1", "s2"}));
    EXPECT_EQ(valueOf("s1"), "v1");
    db().executeQueued("UPDATE options SET value1 = ? WHERE section = ?", {"changed", "s2"});
    EXPECT_EQ(valueOf("s2"), "changed");
    db().readAhead(planned({"s2", "s3"}));
    EXPECT_EQ(valueOf("s2"), "changed");
    db().Execute("UPDATE options SET value1 = ? WHERE section = ?", {"again", "s3"});
    EXPECT_EQ(valueOf("s3"), "again");

    // Out of their order, or not made at all: each read gets its own rows.
    db().readAhead(planned({"s1", "s2", "s4"}));
    EXPECT_EQ(valueOf("s1"), "v1");
    EXPECT_EQ(valueOf("s4"), "v4");
    EXPECT_EQ(valueOf("s2"), "changed");
    db().readAhead(planned({"s0", "s3"}));
    EXPECT_EQ(valueOf("s0"), "v0");
    tx.commit();
    EXPECT_EQ(valueOf("s3"), "again");

    // A read that fails fails as it would alone, and the transaction with it.
    DBase::Transaction failing(db());
    db().readAhead({{QStringLiteral("SELECT nosuchcolumn FROM options"), {}}, {one, {QStringLiteral("s1")}}});
    EXPECT_THROW(db().readRows("SELECT nosuchcolumn FROM options", {}, [](QSqlQuery&) {}), DbError);
    if (pg) {
        EXPECT_THROW(valueOf("s1"), DbError) << "the server refuses the rest of the transaction";
    }
}

// A run of postings may keep its plans for reuse; the typed searches after it
// are planned for their values again, whether the run committed or not.
TEST_P(QueuedWritesTest, PlansKeptForReuseOnlyUntilTheTransactionEnds)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "plans are the server's";
    const auto mode = [&] { return db().scalar("SELECT current_setting('plan_cache_mode')").toString(); };
    ASSERT_EQ(mode(), "force_custom_plan");
    db().reusePlansInTransaction();
    EXPECT_EQ(mode(), "force_custom_plan") << "outside a transaction nothing changes";
    for (const bool commit : {true, false}) {
        {
            DBase::Transaction tx(db());
            db().reusePlansInTransaction();
            queueRows(commit ? 0 : 10, commit ? 10 : 20);
            EXPECT_EQ(mode(), "auto");
            if (commit)
                tx.commit();
        }
        EXPECT_EQ(mode(), "force_custom_plan") << (commit ? "after the commit" : "after the rollback");
    }
    EXPECT_EQ(count(), 10);
}
