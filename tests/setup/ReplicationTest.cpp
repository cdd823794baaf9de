#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "setup/ChangeTracking.h"
#include "setup/ReplicaExchange.h"
#include "support/DbFixture.h"

#include <QSqlQuery>

namespace tavrell::setup {
namespace {

using namespace ChangeTracking;

/// A master on the engine under test and a new SQLite replica made from it.
class ReplicationTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        switchOn(db(), Role::Master);
        m_replica = std::make_unique<DBase>();
        m_replica->createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("replica.db"))));
        makeReplicaOf(db(), *m_replica);
    }
    void TearDown() override
    {
        m_replica.reset();
        DbTest::TearDown();
    }
    DBase& master() { return db(); }
    DBase& replica() { return *m_replica; }

    qint64 addContact(DBase& office, const QString& surname)
    {
        return office.insertReturningKey(QStringLiteral("INSERT INTO clients (Surname, Name) VALUES (?, ?)"),
                                         {surname, QStringLiteral("Ann")});
    }
    QStringList surnames(DBase& office)
    {
        QStringList names;
        office.readRows(QStringLiteral("SELECT Surname FROM clients ORDER BY Surname"), {}, [&](QSqlQuery& q) {
            while (q.next())
                names << q.value(0).toString();
        });
        return names;
    }
    /// Both directions, as a full synchronisation from the replica runs them.
    int fullSync()
    {
        const int imported = ReplicaExchange::bringChanges(master(), replica(), replica());
        return imported + ReplicaExchange::bringChanges(replica(), master(), replica());
    }
    int conflictRows(DBase& office, const QString& table)
    {
        return office.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(conflictTable(table))).toInt();
    }

private:
    std::unique_ptr<DBase> m_replica;
};

TEST_P(ReplicationTest, AReplicaStartsWithTheMastersRowsAndMark)
{
    EXPECT_TRUE(isTracked(master()));
    EXPECT_TRUE(isTracked(replica()));
    EXPECT_FALSE(ReplicaExchange::carriesReplicaMark(master()));
    EXPECT_TRUE(ReplicaExchange::carriesReplicaMark(replica()));
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT master_id FROM sync_replica")).toString(), officeId(master()));
    const int masterUsers = master().scalar(QStringLiteral("SELECT count(*) FROM users")).toInt();
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), masterUsers);
    // Nothing has changed yet on either side: an exchange moves nothing.
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), masterUsers);
}

TEST_P(ReplicationTest, AddedChangedAndDeletedRowsOfBothSidesConverge)
{
    const qint64 kept = addContact(master(), QStringLiteral("Kept"));
    const qint64 dropped = addContact(master(), QStringLiteral("Dropped"));
    fullSync();
    ASSERT_EQ(surnames(replica()), (QStringList{QStringLiteral("Dropped"), QStringLiteral("Kept")}));

    master().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Renamed"), kept});
    replica().Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {dropped});
    addContact(replica(), QStringLiteral("Remote"));
    addContact(master(), QStringLiteral("Office"));
    EXPECT_EQ(fullSync(), 0);

    const QStringList expected{QStringLiteral("Office"), QStringLiteral("Remote"), QStringLiteral("Renamed")};
    EXPECT_EQ(surnames(master()), expected);
    EXPECT_EQ(surnames(replica()), expected);
    // A second exchange finds nothing more to do, and sends nothing back.
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(surnames(master()), expected);
    EXPECT_EQ(surnames(replica()), expected);
}

TEST_P(ReplicationTest, ARowChangedOnBothSidesKeepsTheMastersVersionAndLogsTheReplicas)
{
    const qint64 id = addContact(master(), QStringLiteral("Base"));
    fullSync();
    master().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Office"), id});
    replica().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Remote"), id});
    EXPECT_EQ(fullSync(), 1);
    EXPECT_EQ(surnames(master()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(surnames(replica()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Surname FROM clients_conflict")).toString(), QStringLiteral("Remote"));
    EXPECT_EQ(conflictRows(master(), QStringLiteral("clients")), 0);
}

TEST_P(ReplicationTest, ExportOnlyKeepsTheMastersVersionInBoth)
{
    const qint64 id = addContact(master(), QStringLiteral("Base"));
    fullSync();
    master().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Office"), id});
    replica().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Remote"), id});
    EXPECT_EQ(ReplicaExchange::bringChanges(replica(), master(), replica()), 1);
    EXPECT_EQ(surnames(master()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(surnames(replica()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Surname FROM clients_conflict")).toString(), QStringLiteral("Remote"));
}

TEST_P(ReplicationTest, ImportAndExportEachMoveOneWayOnly)
{
    addContact(master(), QStringLiteral("Office"));
    addContact(replica(), QStringLiteral("Remote"));
    ReplicaExchange::bringChanges(master(), replica(), replica());
    EXPECT_EQ(surnames(master()), QStringList{QStringLiteral("Office")});
    EXPECT_EQ(surnames(replica()), (QStringList{QStringLiteral("Office"), QStringLiteral("Remote")}));
    ReplicaExchange::bringChanges(replica(), master(), replica());
    EXPECT_EQ(surnames(master()), (QStringList{QStringLiteral("Office"), QStringLiteral("Remote")}));
}

TEST_P(ReplicationTest, AChangeBeatsADeleteEitherWay)
{
    const qint64 first = addContact(master(), QStringLiteral("First"));
    const qint64 second = addContact(master(), QStringLiteral("Second"));
    fullSync();
    master().Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {first});
    replica().Execute(QStringLiteral("UPDATE clients SET Name = ? WHERE id = ?"), {QStringLiteral("Bo"), first});
    replica().Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {second});
    master().Execute(QStringLiteral("UPDATE clients SET Name = ? WHERE id = ?"), {QStringLiteral("Cy"), second});
    fullSync();
    const QStringList both{QStringLiteral("First"), QStringLiteral("Second")};
    EXPECT_EQ(surnames(master()), both);
    EXPECT_EQ(surnames(replica()), both);
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT Name FROM clients WHERE id = ?"), {first}).toString(), QStringLiteral("Bo"));
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Name FROM clients WHERE id = ?"), {second}).toString(), QStringLiteral("Cy"));
}

TEST_P(ReplicationTest, AFailedDirectionLeavesTheReceiverAsItWas)
{
    addContact(master(), QStringLiteral("Office"));
    // A row the replica cannot take (its code list entry already taken
    // under the same code) stops the whole direction.
    master().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES (?, ?, ?)"),
                     {QStringLiteral("ctype"), 77, QStringLiteral("Office")});
    replica().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES (?, ?, ?)"),
                      {QStringLiteral("ctype"), 77, QStringLiteral("Remote")});
    EXPECT_THROW(ReplicaExchange::bringChanges(master(), replica(), replica()), DbError);
    EXPECT_TRUE(surnames(replica()).isEmpty());
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT applying FROM sync_replica")).toInt(), 0);
}

TEST_P(ReplicationTest, NewRowsOfBothSidesGetDistinctKeys)
{
    if (GetParam() == Engine::SQLite)
        GTEST_SKIP() << "an SQLite office gives a new row the key after the highest it holds, also one from "
                        "another member's range";
    for (int round = 0; round < 3; ++round) {
        const qint64 office = addContact(master(), QStringLiteral("Office%1").arg(round));
        const qint64 remote = addContact(replica(), QStringLiteral("Remote%1").arg(round));
        EXPECT_NE(office, remote);
        EXPECT_GE(remote, MasterKeyEnd + 1);
        EXPECT_EQ(fullSync(), 0);
    }
    EXPECT_EQ(surnames(master()), surnames(replica()));
    EXPECT_EQ(surnames(master()).size(), 6);
}

TEST_P(ReplicationTest, TheKeyRangeWarnsBeforeItRunsOut)
{
    EXPECT_TRUE(keyRangeWarning(replica()).isEmpty());
    const auto use = keyRangeUse(replica());
    ASSERT_TRUE(use);
    EXPECT_EQ(use->start, MasterKeyEnd + 1);
    EXPECT_EQ(use->end, MasterKeyEnd + ReplicaKeys);
    replica().Execute(QStringLiteral("INSERT INTO clients (id, Surname) VALUES (?, ?)"),
                      {use->end - ReplicaKeys / 20, QStringLiteral("Late")});
    const QString warning = keyRangeWarning(replica());
    EXPECT_TRUE(warning.contains(QStringLiteral("500000 new record numbers"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("clients"))) << warning.toStdString();
}

TAVRELL_BOTH_ENGINES(ReplicationTest);

} // namespace
} // namespace tavrell::setup
