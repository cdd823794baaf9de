/*
 * Exchanges changes between a master office and its replicas and then compares what the databases
 * hold. The fixture copies a ready pair of offices for each test; the test edits one or both
 * sides, runs ReplicaExchange::bringChanges one way or both, and checks the rows, the returned
 * number of conflicts and the tables that log them. Losing versions are logged in the replica, so
 * tests with several rounds empty those tables in between. A second fixture runs the exchange
 * through SyncWithMaster and reads the log it writes. Some tests act from the progress callback,
 * whose count tells when reading ends and writing begins.
 */
#include "billing/BillingBalances.h"
#include "catalog/ListMembership.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Session.h"
#include "setup/ChangeTracking.h"
#include "setup/RemoteSync.h"
#include "setup/ReplicaExchange.h"
#include "trading/LotReplay.h"
#include "support/DbFixture.h"
#include "support/FullDisk.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

namespace tavrell::setup {
namespace {

using namespace ChangeTracking;

/// A new office switched on as a master and a new SQLite replica made from
/// it, made once per process and engine for the suites here: each test gets
/// a copy of the pair (the files copied, a server master as a database made
/// from it as its template), a small fraction of tracking an office and
/// making a replica. The server's databases go after the process's last
/// test: each dropped database forces a checkpoint of the whole server, one
/// after another at the end cost little, one per test cost a flush of what
/// every other test running wrote.
struct TrackedPair {
    // Owns the files of the pair: QTemporaryDir deletes its directory when it is destroyed, so the
    // paths below can be copied from only while this object lives.
    QTemporaryDir dir;
    // Where the copies of the master come from: a file inside dir, or a database on the test
    // server.
    ConnectionSettings master;
    // A file inside dir on both engines, since the replica is SQLite even when the master is on a
    // server.
    QString replicaPath;
};

// Keyed by engine, so one process can hold a pair for each. A std::map keeps references to its
// values valid while others are added, which trackedPair relies on: it looks up its slot first and
// fills it at the end.
std::map<Engine, std::unique_ptr<TrackedPair>>& trackedPairs()
{
    static std::map<Engine, std::unique_ptr<TrackedPair>> pairs;
    return pairs;
}

/// The connection to the test server's own database that copies and drops
/// the server masters.
std::unique_ptr<DBase>& serverAdmin()
{
    // Held by pointer so that the callback dropping the template database can close the
    // connection; serverAdminConnection puts a new one in its place if it is asked again.
    static std::unique_ptr<DBase> admin;
    return admin;
}

// Opens the connection on first use, and again when it was closed or lost. Callers ask for it at
// each statement instead of keeping the reference, because a reconnect replaces the object behind
// it. Throws DbError when there is no test server or the connection cannot be opened.
DBase& serverAdminConnection()
{
    std::unique_ptr<DBase>& admin = serverAdmin();
    if (!admin || !admin->isOpen() || admin->connectionLost()) {
        const auto server = test::postgresSettings();
        if (!server)
            throw DbError(DbError::Kind::Other, QStringLiteral("no PostgreSQL test server"));
        // A failed open leaves a closed DBase in the slot. That does no harm: the next call sees
        // that it is not open and starts over.
        admin = std::make_unique<DBase>();
        QString error;
        if (!admin->openAsIs(*server, &error))
            throw DbError(DbError::Kind::Other, error);
    }
    return *admin;
}

// Joins the prefix and a random 64-bit number in hexadecimal, for instance "rm_" and up to 16
// digits. Test processes running at once on one server thus need not agree on names, and the
// letters are lower case, so the name means the same unquoted in the SQL that creates and drops
// it.
QString newDatabaseName(const char* prefix)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->generate64(), 0, 16);
}

// Called from the clean-up after the last test, when no test is left to fail, so an error becomes
// a warning and the drops that follow still run.
void dropServerDatabase(const ConnectionSettings& office)
{
    try {
        // FORCE ends sessions still connected to the database, which would otherwise make
        // PostgreSQL refuse the drop. IF EXISTS makes a second drop harmless.
        serverAdminConnection().Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(office.database));
    } catch (const DbError& e) {
        // The throw-away server goes with it.
        qWarning("The test database %s could not be dropped: %s", qPrintable(office.database), qPrintable(e.text()));
    }
}

/// A master on the engine under test and a new SQLite replica made from it.
class ReplicationTest : public test::DbTest {
protected:
    // Copies the process's pair for one test and opens both copies: the master's becomes db()
    // through useOffice, the replica's is held in m_replica. Edits therefore stay within the test,
    // and the pair itself is not written to again.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base class returns from its SetUp alone, so both have
        // to be asked about before the offices are made.
        if (IsSkipped() || HasFatalFailure())
            return;
        const TrackedPair* pair = trackedPair();
        ASSERT_TRUE(pair);
        ConnectionSettings master = settings();
        if (GetParam() == Engine::SQLite) {
            master.path = tempPath(QStringLiteral("master.db"));
            ASSERT_TRUE(test::copyOfficeFile(pair->master.path, master.path));
        } else {
            master.database = newDatabaseName("rm");
            master.schema.clear();
            // PostgreSQL copies a template only while no other session is connected to it.
            // trackedPair closes its master before returning for this reason; a connection left
            // open there would make this statement fail.
            serverAdminConnection().Execute(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(master.database, pair->master.database));
            // The settings are captured by value, because the drop runs after the last test, when
            // this fixture object is gone.
            test::dropAfterLastTest([master] { dropServerDatabase(master); });
        }
        useOffice(master);
        const QString replicaPath = tempPath(QStringLiteral("replica.db"));
        // The replica is copied as a file on both engines. It still belongs to the master's copy,
        // because that copy carries the same office id and the same change marks as the original.
        ASSERT_TRUE(test::copyOfficeFile(pair->replicaPath, replicaPath));
        m_replica = std::make_unique<DBase>();
        QString error;
        ASSERT_TRUE(m_replica->openAsIs(ConnectionSettings::sqlite(replicaPath), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // Closes the replica before the base class tears down, the reverse of the order in which
        // SetUp opened the two offices.
        m_replica.reset();
        DbTest::TearDown();
    }
    DBase& master() { return db(); }
    DBase& replica() { return *m_replica; }

    // Returns the key the office gave the row. The first name is the same for each contact made
    // here, so tests tell contacts apart by surname; the conflict report's heading, however, shows
    // this "Ann".
    qint64 addContact(DBase& office, const QString& surname)
    {
        return office.insertReturningKey(QStringLiteral("INSERT INTO clients (Surname, Name) VALUES (?, ?)"),
                                         {surname, QStringLiteral("Ann")});
    }
    // Sorted by surname rather than by key, so the lists of two offices can be compared whatever
    // order their rows arrived in.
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
        // The import is a statement of its own because C++ fixes no order between two calls inside
        // one sum, and the order matters here: the replica takes the master's changes first and
        // then sends its own. The third argument is the office that logs the conflicts. The result
        // is the conflicts of both directions together.
        const int imported = ReplicaExchange::bringChanges(master(), replica(), replica());
        return imported + ReplicaExchange::bringChanges(replica(), master(), replica());
    }
    /// Runs `test` once for every order of the directions, handing it the
    /// exchange: as the replica's dialog runs them, as the master's window
    /// runs them, and each direction alone.
    void forEveryOrderOfDirections(const std::function<void(const std::function<void()>& exchange)>& test)
    {
        // By index: 0 is import then export, 1 export then import, 2 import alone and 3 export
        // alone. The four rounds share the same two offices, so the test body has to create its
        // own rows in each round and clear the conflicts it caused.
        const std::function<void()> orders[] = {
            [&] { fullSync(); },
            [&] {
                ReplicaExchange::bringChanges(replica(), master(), replica());
                ReplicaExchange::bringChanges(master(), replica(), replica());
            },
            [&] { ReplicaExchange::bringChanges(master(), replica(), replica()); },
            [&] { ReplicaExchange::bringChanges(replica(), master(), replica()); },
        };
        // A fatal assertion in the body leaves that call only; the remaining orders still run, and
        // the trace tells which index failed.
        for (int order = 0; order < int(std::size(orders)); ++order) {
            SCOPED_TRACE(order);
            test(orders[order]);
        }
    }
    /// Brings the changes of `from` into `to`, another workstation of
    /// `office` running `sql` once the exchange has read what to send.
    /// Returns the refusal's text, empty when the direction went through.
    QString bringWhileAnotherWrites(DBase& from, DBase& to, DBase& office, const QString& sql, const QVariantList& params)
    {
        DBase workstation;
        QString error;
        // Not an ASSERT, since googletest allows those only in functions returning void and this
        // one returns the refusal.
        EXPECT_TRUE(workstation.openReader(office, &error)) << error.toStdString();
        const int tables = int(replicatedTables().size());
        QString refused;
        try {
            ReplicaExchange::bringChanges(from, to, replica(), [&](int done, int) {
                // The callback receives the number of steps done. When it equals the number of
                // replicated tables, the changes have been read but not yet written, so the other
                // workstation's statement falls into the gap between the two. The test runs it on
                // the exchange's own thread, so it must not need a lock that the exchange will
                // release later.
                if (done == tables)
                    workstation.Execute(sql, params);
            });
        } catch (const DbError& e) {
            refused = e.text();
        }
        workstation.CloseDB();
        return refused;
    }
    // Counts the losing versions logged for one table in the given office, whether or not the
    // other office has any.
    int conflictRows(DBase& office, const QString& table)
    {
        return office.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(conflictTable(table))).toInt();
    }

private:
    /// The pair of this process on the engine under test, made on first use
    /// exactly as each test made its own: a new office switched on as the
    /// master, a new file office made its replica. Both closed, so that
    /// their files (or the server master's database) can be copied.
    const TrackedPair* trackedPair()
    {
        // A reference to the slot, which stays empty until the pair is complete. A null return or
        // an exception on the way leaves it empty, so the next test builds the pair anew instead
        // of copying half of one.
        std::unique_ptr<TrackedPair>& pair = trackedPairs()[GetParam()];
        if (pair)
            return pair.get();
        auto made = std::make_unique<TrackedPair>();
        if (!made->dir.isValid())
            return nullptr;
        made->master = settings();
        DBase master;
        if (GetParam() == Engine::SQLite) {
            made->master.path = made->dir.filePath(QStringLiteral("master.db"));
            test::createFileOffice(master, made->master.path);
        } else {
            made->master.database = newDatabaseName("rm_template");
            made->master.schema.clear();
            serverAdminConnection().Execute(QStringLiteral("CREATE DATABASE %1").arg(made->master.database));
            // Registered as soon as the database exists, so it is dropped even if one of the later
            // steps throws. The connection is closed after the drop; serverAdminConnection opens
            // another if a later drop needs it.
            test::dropAfterLastTest([template_ = made->master] {
                dropServerDatabase(template_);
                serverAdmin().reset();
            });
            master.createDatabase(made->master);
        }
        // The master has to be tracked before the replica is made from it, because the replica
        // takes over the master's office id as its master_id.
        switchOn(master, Role::Master);
        made->replicaPath = made->dir.filePath(QStringLiteral("replica.db"));
        {
            // A scope of its own, so that the replica's connection is closed by the time the file
            // is looked at and copied.
            DBase replica;
            test::createFileOffice(replica, made->replicaPath);
            makeReplicaOf(master, replica);
        }
        master.CloseDB();
        // SQLite keeps recent commits in the "-wal" file until they are moved into the database,
        // and removes it when the last connection closes properly. One left here means that the
        // main file may lack rows, so a copy of it alone would be incomplete. The path check
        // passes over a master that has no file.
        for (const QString& path : {made->master.path, made->replicaPath}) {
            if (!path.isEmpty() && QFile::exists(path + QStringLiteral("-wal")))
                return nullptr;
        }
        // Stored last, which marks the pair as finished for the tests that follow.
        pair = std::move(made);
        return pair.get();
    }

    std::unique_ptr<DBase> m_replica;
};

// Checks the starting point the other tests build on: both offices are tracked, only the replica
// carries the mark, and it names its master by office id. The exchange at the end must neither
// count a conflict nor add a second copy of the employees.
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

// Changes different rows on the two sides: one renamed and one added on the master, one deleted
// and one added on the replica. As no row was touched twice, no conflict may be counted.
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

// The conflict is counted once although both directions run: the import settles it in the master's
// favour, and the export that follows finds nothing left to dispute. The discarded version goes to
// the replica's conflict table and not to the master's.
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

// Merging works field by field. Both sides change Suffix, so the master's 'Sr.' wins and 'Jr.' is
// logged; Dear was changed by the replica alone, so 'Jess' reaches both. The row becomes Base,
// Jess, Sr. with one conflict, whichever direction ran first.
TEST_P(ReplicationTest, ARowChangedOnBothSidesKeepsTheReplicasChangesToFieldsTheMasterLeft)
{
    // Import before export, as a full synchronisation runs them, and export
    // alone before an import.
    const std::function<int()> orders[] = {
        [&] { return fullSync(); },
        [&] {
            const int exported = ReplicaExchange::bringChanges(replica(), master(), replica());
            return exported + ReplicaExchange::bringChanges(master(), replica(), replica());
        }};
    for (const auto& exchange : orders) {
        const qint64 id = master().insertReturningKey(
            QStringLiteral("INSERT INTO clients (Surname, Name, Dear, Suffix) VALUES ('Base', 'Jessica Base', 'Ms. Base', 'II')"), {});
        fullSync();
        const auto fields = [&](DBase& office) {
            QStringList values;
            office.readRows(QStringLiteral("SELECT Surname, Dear, Suffix FROM clients WHERE id = ?"), {id}, [&](QSqlQuery& q) {
                while (q.next())
                    values << q.value(0).toString() << q.value(1).toString() << q.value(2).toString();
            });
            return values;
        };
        master().Execute(QStringLiteral("UPDATE clients SET Suffix = 'Sr.' WHERE id = ?"), {id});
        replica().Execute(QStringLiteral("UPDATE clients SET Suffix = 'Jr.' WHERE id = ?"), {id});
        replica().Execute(QStringLiteral("UPDATE clients SET Dear = 'Jess' WHERE id = ?"), {id});
        EXPECT_EQ(exchange(), 1);
        const QStringList merged{QStringLiteral("Base"), QStringLiteral("Jess"), QStringLiteral("Sr.")};
        EXPECT_EQ(fields(master()), merged);
        EXPECT_EQ(fields(replica()), merged);
        EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Suffix FROM clients_conflict")).toString(), QStringLiteral("Jr."));
        // Emptied for the next order of directions, whose check reads the first row of this table
        // and would otherwise find the 'Jr.' of this round.
        replica().Execute(QStringLiteral("DELETE FROM clients_conflict"));

        // Changes to different fields are no conflict at all, also the next
        // time round.
        master().Execute(QStringLiteral("UPDATE clients SET Surname = 'Renamed' WHERE id = ?"), {id});
        replica().Execute(QStringLiteral("UPDATE clients SET Suffix = 'III' WHERE id = ?"), {id});
        EXPECT_EQ(exchange(), 0);
        const QStringList both{QStringLiteral("Renamed"), QStringLiteral("Jess"), QStringLiteral("III")};
        EXPECT_EQ(fields(master()), both);
        EXPECT_EQ(fields(replica()), both);
        EXPECT_EQ(fullSync(), 0);
        EXPECT_EQ(fields(master()), both);
        EXPECT_EQ(fields(replica()), both);
    }
}

// Checks a stored total against the rows it sums up. Keeping one side's figure, the normal outcome
// of a conflict, would be wrong here, since each office then holds rows the figure does not count.
// After each exchange the stored figures must equal the sums over the office's own rows.
TEST_P(ReplicationTest, StoredBalancesEqualTheirRowsOnBothSidesAfterBothSidesMovedThem)
{
    // A bill or a retainer entry is written with a move of the stored figure
    // by its amount; two offices that each wrote one conflict on the
    // account's row, and whichever figure is kept counts one side's rows.
    // A bill (into the receivable) or a retainer entry, of whole units.
    enum class Ledger { Bills, Retainer };
    // Writes the entry and moves the stored figure in one transaction, so the two agree before the
    // exchange begins. Raw amounts count ten-thousandths: 462 units are stored as 4620000, which
    // the readers below divide by 10000 again.
    const auto write = [&](DBase& office, qint64 account, Ledger ledger, int type, qint64 units) {
        const Currency amount = Currency::fromRaw(units * 10000);
        DBase::Transaction tx(office);
        if (ledger == Ledger::Bills) {
            office.Execute(QStringLiteral("INSERT INTO invoice (accid, type, Total) VALUES (?, ?, ?)"),
                           {account, type, QVariant::fromValue(amount)});
            billing::addToReceivable(office, int(account), billing::receivableChange(billing::InvoiceType(type), amount));
        } else {
            office.Execute(QStringLiteral("INSERT INTO funds (accid, type, amount) VALUES (?, ?, ?)"),
                           {account, type, QVariant::fromValue(amount)});
            billing::addToRetainer(office, int(account), billing::retainerChange(billing::FundsType(type), amount));
        }
        tx.commit();
    };
    const auto bill = [&](DBase& office, qint64 account, int type, qint64 total) {
        write(office, account, Ledger::Bills, type, total);
    };
    const auto entry = [&](DBase& office, qint64 account, int type, qint64 amount) {
        write(office, account, Ledger::Retainer, type, amount);
    };
    // Returns the receivable and the retainer as whole units, in the order summed uses, so the two
    // lists can be compared directly. An account that is missing gives an empty list and so fails
    // the comparison.
    const auto stored = [](DBase& office, qint64 account) {
        QStringList figures;
        office.readRows(QStringLiteral("SELECT balance, fundsbal FROM files WHERE id = ?"), {account}, [&](QSqlQuery& q) {
            while (q.next())
                figures << QString::number(q.value(0).toLongLong() / 10000) << QString::number(q.value(1).toLongLong() / 10000);
        });
        return figures;
    };
    // Works the figures out from the rows, independently of the billing functions that moved them.
    // Invoice types outside both lists count as 0, while a funds type outside its list is
    // subtracted. COALESCE turns the null sum of an account without rows into 0.
    const auto summed = [&](DBase& office, qint64 account) {
        const auto sumOf = [&](const char* sql) {
            return QString::number(office.scalar(QLatin1String(sql), {account}).toLongLong() / 10000);
        };
        return QStringList{
            sumOf("SELECT COALESCE(sum(CASE WHEN type IN (0, 6, 9, 10) THEN Total WHEN type IN (1, 2, 5, 8) THEN -Total "
                  "ELSE 0 END), 0) FROM invoice WHERE accid = ?"),
            sumOf("SELECT COALESCE(sum(CASE WHEN type IN (0, 3, 5) THEN amount ELSE -amount END), 0) FROM funds WHERE accid = ?")};
    };
    forEveryOrderOfDirections([&](const std::function<void()>& exchange) {
        // A new account in each round, as the earlier ones already hold the entries of the orders
        // before.
        const qint64 account = master().insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, title, balance, fundsbal) VALUES (3, 'BA-0009', 'Held', 0, 0)"), {});
        bill(master(), account, 0, 462);
        entry(master(), account, 0, 100);
        fullSync();
        ASSERT_EQ(stored(replica(), account), (QStringList{QStringLiteral("462"), QStringLiteral("100")}));
        // Clears the table before the offices part ways, so the single conflict expected below can
        // come only from the exchange under test.
        replica().Execute(QStringLiteral("DELETE FROM files_conflict"));

        // Both sides start from 462 and 100. The master goes to 462 - 50 = 412 and 100 + 20 = 120,
        // the replica to 462 - 30 = 432 and 100 - 5 = 95.
        bill(master(), account, 1, 50);   // a payment
        entry(master(), account, 0, 20);  // a deposit
        bill(replica(), account, 1, 30);
        entry(replica(), account, 2, 5);  // a withdrawal
        exchange();
        // Each office is held against its own rows, not against the other office. After an import
        // alone, for instance, the master still knows just its own entries and must stay at 412
        // and 120, while the replica has them all and must show 382 and 115.
        EXPECT_EQ(stored(master(), account), summed(master(), account));
        EXPECT_EQ(stored(replica(), account), summed(replica(), account));
        // The figures kept are one side's: still a conflict to report.
        EXPECT_EQ(conflictRows(replica(), QStringLiteral("files")), 1);
        replica().Execute(QStringLiteral("DELETE FROM files_conflict"));

        // Once every row has met, both hold the same figures, and they stay.
        fullSync();
        fullSync();
        const QStringList both{QStringLiteral("382"), QStringLiteral("115")};
        EXPECT_EQ(stored(master(), account), both);
        EXPECT_EQ(stored(replica(), account), both);
        EXPECT_EQ(conflictRows(replica(), QStringLiteral("files")), 0);
    });
}

// The same rule for two figures that are derived in other ways: a lot's quantity on hand, which
// follows from its closing sales, and a list's total, which is a count of members.
TEST_P(ReplicationTest, AQuantityOnHandAndAListsTotalEqualTheirRowsOnBothSidesAfterBothSidesMovedThem)
{
    // A sale from a lot on each side, and a member added to a list on each
    // side, each stored with its figure as the program stores it: the lot
    // replayed through its closes, the list counted.
    const QDateTime bought(QDate(2026, 3, 2), QTime(10, 0));
    // Adds a sale that closes part of the lot and points back to it through buyid, copying
    // account, product and prices from the purchase. The date, seven days after the purchase,
    // keeps the replay in order. Sale and new quantity are committed together.
    const auto sell = [&](DBase& office, qint64 lot, double quantity) {
        DBase::Transaction tx(office);
        office.Execute(QStringLiteral("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, "
                                      "unitprice, carryprice, origmortfactor, currmortfactor, flags) "
                                      "SELECT acc_id, prod_id, 8, ?, ?, 0, id, unitprice, carryprice, 1, 1, 0 FROM trans WHERE id = ?"),
                       {bought.addDays(7), quantity, lot});
        trading::RecalcQuantityOnHandOfLots(office, {qint32(lot)});
        tx.commit();
    };
    // Adds the member and recounts the list in one transaction, so an exchange cannot read the one
    // without the other.
    const auto join = [&](DBase& office, qint64 list, qint64 member) {
        DBase::Transaction tx(office);
        office.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)"), {list, member});
        catalog::CountListTotals(office, {qint32(list)});
        tx.commit();
    };
    // Returns two pairs, a stored figure followed by the same figure worked out from the rows:
    // quantity on hand at 0 and 1, list total at 2 and 3.
    const auto figures = [](DBase& office, qint64 lot, qint64 list) {
        return QStringList{
            office.scalar(QStringLiteral("SELECT qonhand FROM trans WHERE id = ?"), {lot}).toString(),
            office.scalar(QStringLiteral("SELECT bsquant - (SELECT COALESCE(sum(c.bsquant), 0) FROM trans AS c WHERE c.buyid = ?) "
                                         "FROM trans WHERE id = ?"),
                          {lot, lot})
                .toString(),
            office.scalar(QStringLiteral("SELECT Total FROM lists WHERE id = ?"), {list}).toString(),
            office.scalar(QStringLiteral("SELECT count(*) FROM listmmbr WHERE ListID = ?"), {list}).toString()};
    };
    forEveryOrderOfDirections([&](const std::function<void()>& exchange) {
        const qint64 lot = master().insertReturningKey(
            QStringLiteral("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, "
                           "carryprice, origmortfactor, currmortfactor, flags) VALUES (7, 3, 0, ?, 100, 100, 0, 10, 10, 1, 1, 0)"),
            {bought});
        const qint64 list = master().insertReturningKey(
            QStringLiteral("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES ('Held', 0, 7, 0, 0)"), {});
        join(master(), list, addContact(master(), QStringLiteral("First")));
        fullSync();
        sell(master(), lot, 10);
        join(master(), list, addContact(master(), QStringLiteral("Office")));
        sell(replica(), lot, 30);
        join(replica(), list, addContact(replica(), QStringLiteral("Remote")));
        exchange();
        // Compares within one office, because the two may still differ. After an import alone the
        // master has 100 - 10 = 90 on hand and 2 members, and the replica, which knows both sales,
        // 100 - 10 - 30 = 60 and 3 members.
        for (DBase* office : {&master(), &replica()}) {
            const QStringList stored = figures(*office, lot, list);
            // Compared as numbers, so that a different way of writing the same quantity as text
            // does not count as a difference.
            EXPECT_EQ(stored[0].toDouble(), stored[1].toDouble()) << "quantity on hand";
            EXPECT_EQ(stored[2], stored[3]) << "list total";
        }
        // As with the balances, the first run completes what one direction left undone and the
        // second must change nothing: 60 on hand and three members, First, Office and Remote, in
        // both offices.
        fullSync();
        fullSync();
        for (DBase* office : {&master(), &replica()})
            EXPECT_EQ(figures(*office, lot, list), (QStringList{QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("3"),
                                                                QStringLiteral("3")}));
        replica().Execute(QStringLiteral("DELETE FROM trans_conflict"));
        replica().Execute(QStringLiteral("DELETE FROM lists_conflict"));
    });
}

// An export also writes to the sender when a row is in conflict: the master keeps its version, and
// the replica is given it in the same run, with its own logged. The replica thus does not need an
// import to learn that its change was discarded.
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

// Without a conflict a direction leaves its source as it was. After the import alone the master
// must still lack "Remote", which arrives with the export.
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

// Deletes a contact on one side while the other side edits it, once each way. The edited version
// must survive in both offices, so the side that deleted the row gets it back, changed first name
// included. Neither side has precedence here, unlike when both edit one field.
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

// Employees, their links and the names and rights of the access levels belong to the master. The
// replica's holder can write to the file directly, so the test does that, and expects the exchange
// to keep such changes out of the master and undo them in the replica.
TEST_P(ReplicationTest, AReplicaCannotChangeTheEmployeesRightsOrLinks)
{
    const qint64 bob = master().insertReturningKey(
        QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) VALUES (?, ?, ?, 1, 0, 0)"),
        {QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("$argon2id$bob")});
    const qint64 gone = master().insertReturningKey(
        QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) VALUES (?, ?, ?, 1, 0, 0)"),
        {QStringLiteral("Cleo"), QStringLiteral("cleo"), QStringLiteral("$argon2id$cleo")});
    const qint64 dee = master().insertReturningKey(
        QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) VALUES (?, ?, ?, 1, 0, 0)"),
        {QStringLiteral("Dee"), QStringLiteral("dee"), QStringLiteral("$argon2id$dee")});
    master().Execute(QStringLiteral("INSERT INTO extaccess (userid, extid) VALUES (?, 1)"), {bob});
    fullSync();
    // Puts employees and links into one list of lines, "id|Name|Logon|Password|accLevel" and then
    // "userid>extid", so that a single comparison covers both tables and shows a failing row in
    // full.
    const auto userRows = [](DBase& office) {
        QStringList rows;
        office.readRows(QStringLiteral("SELECT id, Name, Logon, Password, accLevel FROM users ORDER BY id"), {},
                        [&](QSqlQuery& q) {
                            while (q.next())
                                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                    q.value(3).toString(), q.value(4).toString()}
                                            .join(u'|');
                        });
        office.readRows(QStringLiteral("SELECT userid, extid FROM extaccess ORDER BY userid, extid"), {}, [&](QSqlQuery& q) {
            while (q.next())
                rows << q.value(0).toString() + u'>' + q.value(1).toString();
        });
        return rows;
    };
    const QStringList before = userRows(master());
    ASSERT_EQ(userRows(replica()), before);
    const QString levelName = master().scalar(QStringLiteral("SELECT level1name FROM sysinfo")).toString();

    // Everything a replica's holder could do to the people and their rights.
    replica().Execute(QStringLiteral("UPDATE users SET accLevel = 10 WHERE Logon = 'bob'"));
    replica().Execute(QStringLiteral("UPDATE users SET Password = 'x' WHERE id = 1"));
    replica().Execute(QStringLiteral("DELETE FROM users WHERE id = ?"), {gone});
    replica().Execute(QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) "
                                     "VALUES ('Mallory', 'mallory', 'x', 10, 0, 0)"));
    replica().Execute(QStringLiteral("INSERT INTO extaccess (userid, extid) VALUES (?, 2)"), {bob});
    replica().Execute(QStringLiteral("UPDATE sysinfo SET level1name = 'Everything'"));
    // A schedule stamp is the replica's own business, and no conflict.
    replica().Execute(QStringLiteral("UPDATE users SET ScheduleChanged = ? WHERE id = ?"),
                      {QDateTime(QDate(2026, 3, 2), QTime(9, 0)), dee});

    // Refused both ways of running it: the master's rows stay, and the
    // replica gets them back.
    EXPECT_EQ(fullSync(), 5);
    EXPECT_EQ(userRows(master()), before);
    EXPECT_EQ(userRows(replica()), before);
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT level1name FROM sysinfo")).toString(), levelName);
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT level1name FROM sysinfo")).toString(), levelName);
    EXPECT_EQ(conflictRows(replica(), QStringLiteral("users")), 4);
    EXPECT_EQ(conflictRows(replica(), QStringLiteral("extaccess")), 1);
    // The losing versions keep no password, hashed or not.
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM users_conflict WHERE Password IS NOT NULL")).toInt(), 0);
    // The refused deletion must leave no trace of itself either. A tombstone still there would
    // tell later exchanges that Cleo had been deleted.
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM sync_tombstones WHERE s_table = 'users'")).toInt(), 0);
    // And nothing of it comes back at the next exchange.
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(userRows(master()), before);
    EXPECT_EQ(userRows(replica()), before);
}

// Within one row some fields are open to the replica and others are not. The description 'Hobby'
// must reach the master while the class stays 0 in both, and the refused class 2 is logged as one
// conflict.
TEST_P(ReplicationTest, AReplicaCannotChangeTheClassOfAUserField)
{
    const qint64 slot = master().scalar(QStringLiteral("SELECT MIN(id) FROM udfs WHERE userid = 0")).toLongLong();
    ASSERT_GT(slot, 0);
    master().Execute(QStringLiteral("UPDATE udfs SET Class = 0 WHERE id = ?"), {slot});
    fullSync();
    // The field's description is anybody's with the right; its class is the administrator's.
    replica().Execute(QStringLiteral("UPDATE udfs SET Class = 2, Descrpn = 'Hobby' WHERE id = ?"), {slot});
    EXPECT_EQ(fullSync(), 1);
    for (DBase* office : {&master(), &replica()}) {
        EXPECT_EQ(office->scalar(QStringLiteral("SELECT Class FROM udfs WHERE id = ?"), {slot}).toInt(), 0);
        EXPECT_EQ(office->scalar(QStringLiteral("SELECT Descrpn FROM udfs WHERE id = ?"), {slot}).toString(),
                  QStringLiteral("Hobby"));
    }
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Class FROM udfs_conflict")).toInt(), 2);
    EXPECT_EQ(fullSync(), 0);
}

// The access levels in sysinfo travel with an exchange into the replica, although the rest of that
// row is each office's own. The invoice number changed on the master serves as the counter-check
// and must not come along.
TEST_P(ReplicationTest, TheMastersAccessLevelsReachTheReplicaWithEveryExchangeIntoIt)
{
    // Joins the name and the rights of level 5, the two columns the test changes, into one text,
    // so one comparison covers both.
    const auto levels = [](DBase& office) {
        return office.scalar(QStringLiteral("SELECT level5name || '|' || level5 FROM sysinfo ORDER BY id LIMIT 1"))
            .toString();
    };
    const QString kept = levels(replica());
    const QString invoice = replica().scalar(QStringLiteral("SELECT invnum FROM sysinfo")).toString();
    // The administrator renames level 5 and takes its first right away.
    master().Execute(QStringLiteral("UPDATE sysinfo SET level5name = 'Assistants', level5 = '0' || substr(level5, 2)"));
    const QString taken = levels(master());
    // Guards the checks below: if the update had changed nothing, they would pass without showing
    // anything.
    ASSERT_NE(taken, kept);
    master().Execute(QStringLiteral("UPDATE sysinfo SET invnum = '900'"));

    struct Case {
        const char* name;
        bool intoReplica;
        QString expected;
    } const cases[] = {
        {"export only", false, kept},
        {"import", true, taken},
    };
    // The order of the cases matters, as they share the two offices. The export runs first, while
    // the replica still has the old levels and must keep them; after the import it has the new
    // ones for good.
    for (const Case& c : cases) {
        if (c.intoReplica)
            ReplicaExchange::bringChanges(master(), replica(), replica());
        else
            ReplicaExchange::bringChanges(replica(), master(), replica());
        EXPECT_EQ(levels(replica()), c.expected) << c.name;
        EXPECT_EQ(levels(master()), taken) << c.name;
    }
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT invnum FROM sysinfo")).toString(), invoice)
        << "the rest of the row is the replica's own";

    // A level changed in the replica alone is the master's again after the next exchange.
    replica().Execute(QStringLiteral("UPDATE sysinfo SET level5 = '1' || substr(level5, 2)"));
    // Setting the level back counts as no conflict, in contrast to a refused change to an
    // employee.
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(levels(replica()), taken);
    EXPECT_EQ(levels(master()), taken);
}

// The company data, access levels and invoice number are taken over once, when the replica is
// made, even though later exchanges leave the invoice number alone. The sysinfo row is filled in
// place: there must still be one, and it must keep the schema version of its own file.
TEST_P(ReplicationTest, AReplicaFilledFromTheMasterStartsWithItsCompanyAndAccessLevels)
{
    // As a replica made from a copy of the master's file does (a server
    // master fills a new office file instead).
    master().Execute(QStringLiteral("UPDATE sysinfo SET CompanyName = 'Small Advisory', companyphone = '555-0100', "
                                    "level5name = 'Assistants', level5 = '0' || substr(level5, 2), invnum = '42'"));
    // Built once and used for both offices, so the two texts hold the same columns in the same
    // order. In SQL a null in one of them would make the whole text null.
    const QString wanted = QStringLiteral("CompanyName || '|' || companyphone || '|' || level5name || '|' || level5 || "
                                          "'|' || invnum");
    const QString expected = master().scalar(QStringLiteral("SELECT %1 FROM sysinfo").arg(wanted)).toString();
    const QString path = tempPath(QStringLiteral("filled.db"));
    DBase filled;
    test::createFileOffice(filled, path);
    const QString version = filled.scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString();
    makeReplicaOf(master(), filled);
    EXPECT_EQ(filled.scalar(QStringLiteral("SELECT %1 FROM sysinfo").arg(wanted)).toString(), expected);
    EXPECT_EQ(filled.scalar(QStringLiteral("SELECT count(*) FROM sysinfo")).toInt(), 1);
    EXPECT_EQ(filled.scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), version);
}

// The opposite way to the refusals above: the master's own edit of an employee goes to the replica
// as an ordinary change and is no conflict.
TEST_P(ReplicationTest, TheMastersChangesToTheEmployeesReachTheReplica)
{
    master().Execute(QStringLiteral("UPDATE users SET Name = 'Ada', Logon = 'ada' WHERE id = 1"));
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Logon FROM users WHERE id = 1")).toString(), QStringLiteral("ada"));
}

// A direction is one unit. "Office" could be written, "Refused" is not, and the replica must end
// up with neither. An exception has to reach the caller, so that a partial run is not taken for
// one without conflicts.
TEST_P(ReplicationTest, AFailedDirectionLeavesTheReceiverAsItWas)
{
    addContact(master(), QStringLiteral("Office"));
    // A row the replica refuses stops the whole direction.
    addContact(master(), QStringLiteral("Refused"));
    // The trigger uses SQLite's RAISE, which works for both engines under test because the replica
    // here is a file in either case.
    replica().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clients WHEN NEW.Surname = 'Refused' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused here'); END"));
    EXPECT_THROW(ReplicaExchange::bringChanges(master(), replica(), replica()), DbError);
    EXPECT_TRUE(surnames(replica()).isEmpty());
    // The flag that an exchange is being applied must be down again after the failure, as it was
    // before the direction began.
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT applying FROM sync_replica")).toInt(), 0);
}

// Codes are the same entry when tag and idx agree, even if both offices added them on their own
// and they have different identities. One of the two rows has to give way, or both offices would
// end up with a double entry; the master's text stays.
TEST_P(ReplicationTest, TheSameCodeAddedOnBothSidesBecomesOneEntryWithTheMastersText)
{
    // An entry that does not exist gives an empty text, which the check for an entry not yet
    // exported makes use of.
    const auto code = [](DBase& office, int idx) {
        return office.scalar(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = ? AND idx = ?"), {QStringLiteral("ctype"), idx})
            .toString();
    };
    const auto add = [](DBase& office, int idx, const QString& text) {
        office.Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES (?, ?, ?)"),
                       {QStringLiteral("ctype"), idx, text});
    };
    struct Case {
        const char* name;
        bool import;
        bool exportToMaster;
    };
    int round = 0;
    for (const Case& c : {Case{"both ways", true, true}, Case{"import only", true, false}, Case{"export only", false, true}}) {
        SCOPED_TRACE(c.name);
        // Two indexes for each round, 70 and 71, then 72 and 73, then 74 and 75, so that no round
        // meets the codes of another. The first is added on both sides, the second on the replica
        // alone.
        const int idx = 70 + 2 * round++;
        add(master(), idx, QStringLiteral("Office"));
        add(replica(), idx, QStringLiteral("Remote"));
        add(replica(), idx + 1, QStringLiteral("Only remote"));
        int conflicts = 0;
        if (c.import)
            conflicts += ReplicaExchange::bringChanges(master(), replica(), replica());
        if (c.exportToMaster)
            conflicts += ReplicaExchange::bringChanges(replica(), master(), replica());
        // One conflict in each case, also when both directions run: the first settles the entry
        // and the second finds the offices agreed.
        EXPECT_EQ(conflicts, 1);
        EXPECT_EQ(code(replica(), idx), QStringLiteral("Office"));
        EXPECT_EQ(code(master(), idx), QStringLiteral("Office"));
        EXPECT_EQ(code(master(), idx + 1), c.exportToMaster ? QStringLiteral("Only remote") : QString());
        // The replica's entry is logged against the entry kept.
        EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Descrpn FROM choices_conflict")).toString(), QStringLiteral("Remote"));
        // The logged version carries the identity of the entry that was kept, not the one the
        // replica gave its own. The report needs this to find the two rows that belong together.
        EXPECT_EQ(replica().scalar(QStringLiteral("SELECT s_guid FROM choices_conflict")).toString(),
                  replica().scalar(QStringLiteral("SELECT s_guid FROM choices WHERE tag = ? AND idx = ?"),
                                   {QStringLiteral("ctype"), idx}));
        // Emptied because the next round reads the first logged row.
        replica().Execute(QStringLiteral("DELETE FROM choices_conflict"));
        // Nothing is left to exchange but the entry the import-only run kept back.
        EXPECT_EQ(fullSync(), 0);
        EXPECT_EQ(code(master(), idx + 1), QStringLiteral("Only remote"));
        EXPECT_EQ(master().scalar(QStringLiteral("SELECT count(*) FROM choices")).toInt(),
                  replica().scalar(QStringLiteral("SELECT count(*) FROM choices")).toInt());
    }
}

// Covers the gap between reading and writing on the receiving side. What was read is out of date
// once another workstation has changed the same row, so the direction must be refused and the
// newer edit left standing.
TEST_P(ReplicationTest, AnEditByAnotherWorkstationDuringTheExchangeIsNotLost)
{
    const qint64 id = addContact(master(), QStringLiteral("Base"));
    fullSync();
    replica().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Remote"), id});
    // Once the exchange has read what to send, another workstation edits the row.
    const QString refused = bringWhileAnotherWrites(replica(), master(), master(),
                                                    QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"),
                                                    {QStringLiteral("Workstation"), id});
    EXPECT_TRUE(refused.contains(QStringLiteral("Please synchronize again"))) << refused.toStdString();
    EXPECT_EQ(surnames(master()), QStringList{QStringLiteral("Workstation")});
    // The next exchange sees a conflict: the master's version stays, the replica's is logged.
    EXPECT_EQ(fullSync(), 1);
    EXPECT_EQ(surnames(replica()), QStringList{QStringLiteral("Workstation")});
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT Surname FROM clients_conflict")).toString(), QStringLiteral("Remote"));
}

// The same gap seen from the sending side. The row leaves with the text that was read, "Office",
// while "Workstation" is saved right after it. Were the row marked as sent with that later edit in
// it, the replica would never hear of "Workstation".
TEST_P(ReplicationTest, AnEditOfARowBeingSentIsNotLostButGoesWithTheNextExchange)
{
    const qint64 id = addContact(master(), QStringLiteral("Base"));
    fullSync();
    master().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Office"), id});
    const bool server = master().engine() == Engine::PostgreSQL;
    DBase watcher;
    QString error;
    // A separate connection looks at the server's activity, since the master's own connection is
    // busy with the exchange while the callback runs.
    ASSERT_TRUE(watcher.openReader(master(), &error)) << error.toStdString();
    const int tables = int(replicatedTables().size());
    // Shared between the two threads, hence atomic. A pid of 0 means that the workstation has not
    // yet reported its server process.
    std::atomic<qint64> pid{0};
    std::atomic<bool> edited{false};
    // Declared outside the callback so that it can be joined after the exchange. The edit cannot
    // finish while the exchange holds its lock, so a join inside the callback would wait for
    // itself.
    std::thread workstation;
    // Once the master's changes are read and the replica is being written,
    // another workstation of the master edits the row being sent.
    ReplicaExchange::bringChanges(master(), replica(), replica(), [&](int done, int) {
        // One step after the last table has been read, writing has begun. The second condition
        // lets the callback start the thread a single time.
        if (done != tables + 1 || workstation.joinable())
            return;
        workstation = std::thread([&] {
            DBase conn;
            QString failed;
            // Patient enough to outwait the direction (a test office's own
            // wait for a lock is kept short).
            ConnectionSettings patient = master().settings();
            patient.busyTimeoutMs = 10000;
            // An exception that leaves a thread's function ends the whole process, so it is turned
            // into text here and reported as a test failure.
            try {
                if (conn.openOffice(patient, &failed)) {
                    if (server)
                        pid = conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                    conn.Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"),
                                 {QStringLiteral("Workstation"), id});
                    // Set after the statement has returned, so it stands for an edit that was
                    // carried out and not for one still waiting.
                    edited = true;
                }
            } catch (const DbError& e) {
                failed = e.text();
            }
            if (!edited)
                ADD_FAILURE() << "the workstation's edit failed: " << failed.toStdString();
        });
        // The edit waits until the direction is done: a server holds the row,
        // a file being sent from is held by the receiver's transaction.
        QElapsedTimer bound;
        bound.start();
        // Holds the exchange back until the edit has really reached the lock. On a server this can
        // be seen in pg_stat_activity, so the loop ends once the process waits for a lock, with 30
        // seconds as the outer limit. A file offers no such view, so the edit simply gets half a
        // second to arrive.
        while (!edited && bound.elapsed() < (server ? 30000 : 500)) {
            if (server && pid != 0
                && watcher.scalar(QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?"), {pid.load()})
                        .toString()
                    == u"Lock")
                break;
            QThread::msleep(5);
        }
    });
    // If the callback never reached its step there is no thread, and joining one that was not
    // started would throw.
    ASSERT_TRUE(workstation.joinable());
    workstation.join();
    watcher.CloseDB();
    EXPECT_TRUE(edited.load());
    EXPECT_EQ(surnames(master()), QStringList{QStringLiteral("Workstation")});
    EXPECT_EQ(surnames(replica()), QStringList{QStringLiteral("Office")});
    // The edit was made after the row was read: it is still the master's change.
    ReplicaExchange::bringChanges(replica(), master(), replica());
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(surnames(replica()), QStringList{QStringLiteral("Workstation")});
}

// Stamping gives new rows an identity and the number of the current generation. A server answers
// over the network, so the cost is measured in round trips: one per replicated table would grow
// with the schema, while the bound of 5 holds for them all together.
TEST_P(ReplicationTest, AServerOfficeStampsEveryTableInOneRoundTrip)
{
    for (int i = 0; i < 3; ++i)
        addContact(master(), QStringLiteral("New%1").arg(i));
    master().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('ctype', 80, 'Office')"));
    const qint64 trips = master().roundTrips();
    const int gen = ReplicaExchange::stamp(master());
    // The begin, the generation, the stamp of every table and the commit.
    if (master().engine() == Engine::PostgreSQL) {
        EXPECT_LE(master().roundTrips() - trips, 5);
    }
    for (const QString& table : {QStringLiteral("clients"), QStringLiteral("choices")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(master().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE s_gen IS NULL OR s_guid IS NULL").arg(table)).toInt(), 0);
    }
    // The three contacts added here belong to the new generation and no other contact does, so the
    // stamp has not touched rows it had already dealt with.
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT count(*) FROM clients WHERE s_gen = ?"), {gen}).toInt(), 3);
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT gen FROM sync_replica")).toInt(), gen);
}

// Offices that cannot see each other must not give out the same key. The master's keys end at
// MasterKeyEnd and the replica's begin right above it, so rows added on both sides meet in the
// exchange without a clash. Three rounds also show that an exchange does not move an office's next
// key into the other's range.
TEST_P(ReplicationTest, NewRowsOfBothSidesGetDistinctKeys)
{
    for (int round = 0; round < 3; ++round) {
        const qint64 office = addContact(master(), QStringLiteral("Office%1").arg(round));
        const qint64 remote = addContact(replica(), QStringLiteral("Remote%1").arg(round));
        EXPECT_NE(office, remote);
        EXPECT_LE(office, MasterKeyEnd);
        EXPECT_GE(remote, MasterKeyEnd + 1);
        EXPECT_EQ(fullSync(), 0);
    }
    EXPECT_EQ(surnames(master()), surnames(replica()));
    EXPECT_EQ(surnames(master()).size(), 6);
}

// Puts a row with a high, foreign key into both offices first. A generator that continued after
// the highest key in the table would then leave its range, so the counters have to look at the
// office's own range alone.
TEST_P(ReplicationTest, EveryWayOfAddingRowsTakesKeysOfTheOfficesOwnRange)
{
    // A second replica's rows, from a range above the first's, reach both.
    DBase second;
    second.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("second.db"))));
    makeReplicaOf(master(), second);
    const qint64 foreign = addContact(second, QStringLiteral("Second"));
    ReplicaExchange::bringChanges(second, master(), second);
    fullSync();
    ASSERT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM clients WHERE id = ?"), {foreign}).toInt(), 1);
    master().syncKeyGenerator(QStringLiteral("clients"));

    const QString surname = QStringLiteral("Added");
    // Finds the rows by the surname that the statements below share, in key order, so that the
    // last one is the highest key given to a row.
    const auto added = [&](DBase& office) {
        QList<qint64> ids;
        office.readRows(QStringLiteral("SELECT id FROM clients WHERE Surname = ? ORDER BY id"), {surname}, [&](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toLongLong();
        });
        return ids;
    };
    for (DBase* office : {&master(), &replica()}) {
        SCOPED_TRACE(office == &master() ? "master" : "replica");
        const auto range = keyRangeUse(*office);
        ASSERT_TRUE(range);
        DBase::Transaction tx(*office);
        // The ways of adding rows, with the rows each one makes: returning a key 1, a plain insert
        // 1, two value lists 2, a copy of the rows so far 4, and a bulk insert 2, which comes to
        // 10. The second puts a quote and parentheses inside its text, so that the form of the
        // statement varies too.
        office->insertReturningKey(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {surname});
        office->Execute(QStringLiteral("INSERT INTO clients (Surname, Name) VALUES (?, 'it''s (one)')"), {surname});
        office->Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?), (?)"), {surname, surname});
        office->Execute(QStringLiteral("INSERT INTO clients (Surname, Name) SELECT Surname, Name FROM clients WHERE "
                                       "Surname = ? ORDER BY id"),
                        {surname});
        office->bulkInsert(QStringLiteral("clients"), {QStringLiteral("Surname")}, {{surname}, {surname}});
        // Reserving takes two keys without adding rows. They count as used from then on, so they
        // must lie above the ten given out before and below the next one.
        const QList<qint64> reserved = office->reserveKeys(QStringLiteral("clients"), 2);
        tx.commit();
        const QList<qint64> ids = added(*office);
        ASSERT_EQ(ids.size(), 10);
        EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 10);
        for (qint64 id : ids + reserved) {
            EXPECT_GE(id, range->start);
            EXPECT_LE(id, range->end);
        }
        EXPECT_GT(reserved.front(), ids.back());
        // A deleted row's key is never given again, nor a reserved one.
        office->Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {ids.back()});
        const qint64 next = office->insertReturningKey(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"),
                                                       {QStringLiteral("Later")});
        EXPECT_GT(next, reserved.back());
        EXPECT_LE(next, range->end);
    }
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(surnames(master()), surnames(replica()));
}

// Removes what counts the keys, the triggers and the sync_keys table, and expects the logon to put
// it back. The tables have to exist again before the first new row, which must then fall into the
// replica's range.
TEST_P(ReplicationTest, AnOfficeTrackedBeforeItsKeysWereCountedGetsItsCountersAtLogon)
{
    // As an office made by an earlier version: no counters, no key triggers.
    for (const QString& name : replicatedTables())
        replica().Execute(QStringLiteral("DROP TRIGGER IF EXISTS trk_%1_key").arg(name.toLower()));
    replica().Execute(QStringLiteral("DROP TABLE sync_keys"));
    // The connection keeps the key range it has read. Without reading it again it would still know
    // the old one, and the test would not start from an office without counters.
    replica().reloadKeyRange();
    ASSERT_FALSE(replica().keyRange());
    Session session;
    LoadReplicaMark(replica(), session);
    EXPECT_TRUE(session.IsReplicaDatabase);
    ASSERT_TRUE(replica().keyRange());
    EXPECT_GE(addContact(replica(), QStringLiteral("Remote")), MasterKeyEnd + 1);
}

// Uses the range up in one step by adding a row with its last key. Another row must then be
// refused with a message a user can understand, and not be given a key that belongs to the next
// office.
TEST_P(ReplicationTest, AnOfficeWhoseRangeIsUsedUpRefusesNewRowsClearly)
{
    const auto range = keyRangeUse(replica());
    ASSERT_TRUE(range);
    replica().Execute(QStringLiteral("INSERT INTO clients (id, Surname) VALUES (?, ?)"), {range->end, QStringLiteral("Last")});
    // Single and bulk inserts are tried separately, because they get their keys in different ways
    // and each has to notice the end of the range.
    for (const auto& [name, write] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"one row", [&] { addContact(replica(), QStringLiteral("Over")); }},
             {"a bulk insert",
              [&] { replica().bulkInsert(QStringLiteral("clients"), {QStringLiteral("Surname")}, {{QStringLiteral("Over")}}); }},
         }) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "the row was added";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("no record numbers left"))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM clients WHERE Surname = ?"), {QStringLiteral("Over")}).toInt(), 0);
}

// A new replica gives no warning. The range runs from MasterKeyEnd + 1 and is ReplicaKeys long.
TEST_P(ReplicationTest, TheKeyRangeWarnsBeforeItRunsOut)
{
    EXPECT_TRUE(keyRangeWarning(replica()).isEmpty());
    const auto use = keyRangeUse(replica());
    ASSERT_TRUE(use);
    EXPECT_EQ(use->start, MasterKeyEnd + 1);
    EXPECT_EQ(use->end, MasterKeyEnd + ReplicaKeys);
    // Leaves a twentieth of the range: with the last key at end - ReplicaKeys / 20, the keys still
    // free are ReplicaKeys / 20, the 500000 that the warning names. It also has to name the table
    // concerned.
    replica().Execute(QStringLiteral("INSERT INTO clients (id, Surname) VALUES (?, ?)"),
                      {use->end - ReplicaKeys / 20, QStringLiteral("Late")});
    const QString warning = keyRangeWarning(replica());
    EXPECT_TRUE(warning.contains(QStringLiteral("500000 new record numbers"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("clients"))) << warning.toStdString();
}

/// The offices of a killed exchange, handed to the process that runs it.
QProcessEnvironment killedExchangeEnvironment(const ConnectionSettings& master, const QString& replica)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs its one test, whichever shard of the suite starts it.
    for (const char* shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shard));
    // Eight fields, one to a line: engine, path, host, port, database, user, schema and the
    // replica's path. Those an engine does not use are sent empty, so that the child finds the
    // others at fixed places; a field added here has to be added there as well.
    env.insert(QStringLiteral("TAVRELL_KILLED_EXCHANGE"),
               QStringList{master.engine == Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                           master.path, master.host, QString::number(master.port), master.database, master.user,
                           master.schema, replica}
                   .join(u'\n'));
    return env;
}

// Run by the test below in a process of its own: the replica's changes go to
// the master, and the process is killed halfway through writing them.
TEST(KilledExchange, Child)
{
    // Without the variable the split gives one empty field, so in an ordinary run of the suite the
    // size check skips this test.
    const QStringList given = qEnvironmentVariable("TAVRELL_KILLED_EXCHANGE").split(u'\n');
    if (given.size() != 8)
        GTEST_SKIP() << "run by ReplicationTest.AKilledExchangeLeavesBothOfficesAsBefore";
    ConnectionSettings master = ConnectionSettings::sqlite(given[1]);
    if (given[0] == u"pg") {
        master.engine = Engine::PostgreSQL;
        master.host = given[2];
        master.port = given[3].toInt();
        master.database = given[4];
        master.user = given[5];
        master.schema = given[6];
    }
    DBase office;
    DBase replica;
    ASSERT_TRUE(office.openOffice(master, nullptr));
    ASSERT_TRUE(replica.openOffice(ConnectionSettings::sqlite(given[7]), nullptr));
    const int tables = int(replicatedTables().size());
    ReplicaExchange::bringChanges(replica, office, replica, [&](int done, int) {
        // Four steps past the reading of the last table, the master's rows are being written.
        // SIGKILL cannot be caught: no destructor runs and no rollback is sent, so the database
        // itself has to undo what was begun.
        if (done == tables + 4)
            std::raise(SIGKILL);
    });
    // Reached when the exchange ends before the step at which it should be killed. The child then
    // exits normally, which the parent's check for a crash reports.
    FAIL() << "the exchange was not killed";
}

// Starts the test program again as a child that runs the exchange and dies in the middle of it, on
// the same offices this test holds open. Neither may show any of the 50 new contacts as half sent.
TEST_P(ReplicationTest, AKilledExchangeLeavesBothOfficesAsBefore)
{
    addContact(master(), QStringLiteral("Office"));
    fullSync();
    for (int i = 0; i < 50; ++i)
        addContact(replica(), QStringLiteral("Remote%1").arg(i));
    const QStringList masterBefore = surnames(master());
    const QStringList replicaBefore = surnames(replica());
    const QString replicaPath = replica().settings().path;

    QProcess child;
    child.setProcessEnvironment(killedExchangeEnvironment(settings(), replicaPath));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KilledExchange.Child")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A child ended by a signal counts as crashed. A skipped or failed child exits normally, so
    // this check also rules out that the offices are unchanged merely because nothing was run.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

    EXPECT_EQ(surnames(master()), masterBefore);
    EXPECT_EQ(surnames(replica()), replicaBefore);
    // The mark that an exchange is being applied must not outlive the killed process.
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT applying FROM sync_replica")).toInt(), 0);
    // The next exchange brings everything over.
    fullSync();
    // The one contact of the master and the 50 of the replica.
    EXPECT_EQ(surnames(master()).size(), 51);
    EXPECT_EQ(surnames(master()), surnames(replica()));
}

/// Every replicated table of an office as text, row by row in key order,
/// without what each office keeps for itself (the generation, the audit
/// stamps and the schedule stamp).
QStringList officeRows(DBase& office)
{
    QStringList out;
    for (const QString& name : replicatedTables()) {
        const TableDef& t = *trackedSchema().table(name);
        // The condition is true for each row, so the whole table is read through the same function
        // the exchange uses, and the columns compared are the ones it sends.
        const ReplicaExchange::Rows rows = ReplicaExchange::readRows(office, t, QStringLiteral("1 = 1"), {});
        for (const QVariantList& row : rows.rows) {
            QStringList values{t.name};
            for (int c = 0; c < rows.columns.size(); ++c) {
                static const QStringList own{Generation, QStringLiteral("addedon"), QStringLiteral("addedby"),
                                             QStringLiteral("lastedit"), QStringLiteral("lastmodby"),
                                             QStringLiteral("ScheduleChanged")};
                // Column names are compared without regard to case, since they may be spelt
                // differently in the schema and in this list. A null is written out, so that it
                // does not pass for an empty text.
                if (!own.contains(rows.columns[c], Qt::CaseInsensitive))
                    values << (row[c].isNull() ? QStringLiteral("<null>") : row[c].toString());
            }
            out << values.join(u'|');
        }
    }
    return out;
}

// Runs the rules of the tests above side by side in one exchange of thousands of rows, so that
// handling rows in batches is covered too. Each band of contacts stands for one rule, and what
// they should hold afterwards is worked out below without the help of the exchange.
TEST_P(ReplicationTest, ALargeExchangeKeepsEveryRuleAndLeavesBothOfficesAlike)
{
    constexpr int Shared = 3000;
    constexpr int Added = 1000;
    {
        QList<QVariantList> rows;
        for (int i = 0; i < Shared; ++i)
            rows << QVariantList{QStringLiteral("S%1").arg(i), QStringLiteral("Ann"), QStringLiteral("D%1").arg(i),
                                 QStringLiteral("X")};
        master().bulkInsert(QStringLiteral("clients"),
                            {QStringLiteral("Surname"), QStringLiteral("Name"), QStringLiteral("Dear"), QStringLiteral("Suffix")},
                            rows);
    }
    ASSERT_EQ(fullSync(), 0);
    // The bands count from the lowest key: contact i is the row with the key first + i, because
    // the bulk insert above gave the contacts consecutive keys.
    const qint64 first = master().scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong();
    // Changes one column of the contacts from `from` up to but not including `to`, putting the
    // contact's number after the prefix. With the prefix "M", contact 5 becomes "M5".
    const auto edit = [&](DBase& office, const QString& column, const QString& prefix, int from, int to) {
        DBase::Transaction tx(office);
        for (int i = from; i < to; ++i)
            office.Execute(QStringLiteral("UPDATE clients SET %1 = ? WHERE id = ?").arg(column),
                           {prefix + QString::number(i), first + i});
        tx.commit();
    };
    // BETWEEN includes both ends, hence the - 1: drop(master(), 2400, 2450) deletes the 50
    // contacts 2400 to 2449.
    const auto drop = [&](DBase& office, int from, int to) {
        office.Execute(QStringLiteral("DELETE FROM clients WHERE id BETWEEN ? AND ?"), {first + from, first + to - 1});
    };
    const auto add = [&](DBase& office, const QString& prefix) {
        DBase::Transaction tx(office);
        for (int i = 0; i < Added; ++i)
            office.Execute(QStringLiteral("INSERT INTO clients (Surname, Name, Dear, Suffix) VALUES (?, ?, ?, ?)"),
                           {prefix + QString::number(i), QStringLiteral("Bo"), QString(), QStringLiteral("Y")});
        tx.commit();
    };
    edit(master(), QStringLiteral("Surname"), QStringLiteral("M"), 0, 1000);      // the master's alone
    edit(replica(), QStringLiteral("Dear"), QStringLiteral("R"), 1000, 2000);     // the replica's alone
    edit(master(), QStringLiteral("Surname"), QStringLiteral("MB"), 2000, 2300);  // both, other fields
    edit(replica(), QStringLiteral("Dear"), QStringLiteral("RB"), 2000, 2300);
    edit(master(), QStringLiteral("Suffix"), QStringLiteral("MS"), 2300, 2400);   // both, one field
    edit(replica(), QStringLiteral("Suffix"), QStringLiteral("RS"), 2300, 2400);
    drop(master(), 2400, 2450);
    drop(replica(), 2450, 2500);
    drop(master(), 2500, 2550);                                                    // a change beats a delete
    edit(replica(), QStringLiteral("Dear"), QStringLiteral("RD"), 2500, 2550);
    edit(master(), QStringLiteral("Surname"), QStringLiteral("ME"), 2550, 2600);  // either way
    drop(replica(), 2550, 2600);
    add(master(), QStringLiteral("MN"));
    add(replica(), QStringLiteral("RN"));
    // The same code added on both sides: one entry, the master's.
    for (int idx = 80; idx < 90; ++idx) {
        master().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('ctype', ?, 'Office')"), {idx});
        replica().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('ctype', ?, 'Remote')"), {idx});
    }

    // The 100 contacts 2300 to 2399, whose Suffix both sides changed, and the 10 codes added
    // twice. The bands with changes to different fields, and those where a change meets a delete,
    // count nothing.
    EXPECT_EQ(fullSync(), 100 + 10);

    // What each contact holds now, by the rules.
    QHash<QString, QString> expected;
    // Starts each contact as it was filled in and applies the outcome of its band. Contacts 2400
    // to 2499 were deleted by one side and left alone by the other, so they are expected nowhere;
    // contacts from 2600 on are unchanged.
    for (int i = 0; i < Shared; ++i) {
        QString surname = QStringLiteral("S%1").arg(i);
        QString dear = QStringLiteral("D%1").arg(i);
        QString suffix = QStringLiteral("X");
        if (i < 1000)
            surname = QStringLiteral("M%1").arg(i);
        else if (i < 2000)
            dear = QStringLiteral("R%1").arg(i);
        else if (i < 2300)
            surname = QStringLiteral("MB%1").arg(i), dear = QStringLiteral("RB%1").arg(i);
        else if (i < 2400)
            suffix = QStringLiteral("MS%1").arg(i);
        else if (i < 2500)
            continue;
        else if (i < 2550)
            dear = QStringLiteral("RD%1").arg(i);
        else if (i < 2600)
            surname = QStringLiteral("ME%1").arg(i);
        expected.insert(QString::number(first + i), surname + u'|' + dear + u'|' + suffix);
    }
    // The added contacts are looked up by surname, as their keys are not known here.
    for (const char* prefix : {"MN", "RN"})
        for (int i = 0; i < Added; ++i)
            expected.insert(QLatin1String(prefix) + QString::number(i),
                            QLatin1String(prefix) + QString::number(i) + QStringLiteral("||Y"));
    for (DBase* office : {&master(), &replica()}) {
        QHash<QString, QString> held;
        office->readRows(QStringLiteral("SELECT id, Surname, Dear, Suffix FROM clients"), {}, [&](QSqlQuery& q) {
            while (q.next()) {
                const QString surname = q.value(1).toString();
                // The prefixes MN and RN occur in added contacts only: the shared ones begin with
                // S, M and a digit, MB or ME. Thus each row is found under the same kind of key as
                // in `expected`.
                const bool added = surname.startsWith(QStringLiteral("MN")) || surname.startsWith(QStringLiteral("RN"));
                held.insert(added ? surname : q.value(0).toString(),
                            surname + u'|' + q.value(2).toString() + u'|' + q.value(3).toString());
            }
        });
        EXPECT_EQ(held, expected);
    }
    // The replica's versions of the conflicts are logged in the replica alone.
    EXPECT_EQ(conflictRows(replica(), QStringLiteral("clients")), 100);
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM clients_conflict WHERE Suffix LIKE 'RS%'")).toInt(), 100);
    EXPECT_EQ(conflictRows(replica(), QStringLiteral("choices")), 10);
    EXPECT_EQ(conflictRows(master(), QStringLiteral("clients")), 0);
    // The replica keeps base copies of rows to tell which fields it has changed. Once the master
    // holds its versions they have served their purpose, and leftovers would spoil the next
    // comparison.
    EXPECT_EQ(replica().scalar(QStringLiteral("SELECT count(*) FROM clients_base")).toInt(), 0);

    // Every table alike in both, and a second exchange changes nothing.
    const QStringList masterRows = officeRows(master());
    EXPECT_EQ(masterRows, officeRows(replica()));
    EXPECT_EQ(fullSync(), 0);
    EXPECT_EQ(officeRows(master()), masterRows);
    EXPECT_EQ(officeRows(replica()), masterRows);
}

/// Every table of an SQLite office file, every column, as sorted lines.
QStringList everyStoredRow(DBase& office)
{
    QStringList tables;
    office.readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), {},
                    [&](QSqlQuery& q) {
                        while (q.next())
                            tables << q.value(0).toString();
                    });
    QStringList out;
    for (const QString& table : tables)
        office.readRows(QStringLiteral("SELECT * FROM \"%1\"").arg(table), {}, [&](QSqlQuery& q) {
            while (q.next()) {
                QStringList values{table};
                for (int c = 0; c < q.record().count(); ++c)
                    values << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
                out << values.join(u'|');
            }
        });
    out.sort();
    return out;
}

/// The lines of `a` missing from `b` and those of `b` missing from `a`.
QStringList rowsApart(const QStringList& a, const QStringList& b)
{
    const QSet<QString> inA(a.begin(), a.end());
    const QSet<QString> inB(b.begin(), b.end());
    QStringList apart;
    for (const QString& line : a)
        if (!inB.contains(line))
            apart << QStringLiteral("only by file: ") + line;
    for (const QString& line : b)
        if (!inA.contains(line))
            apart << QStringLiteral("only row by row: ") + line;
    return apart;
}

// Between two files the exchange can attach one to the other and work on whole sets of rows;
// otherwise it goes row by row. Both ways have to store the same, so the test makes the same
// changes, runs each way on its own pair of files and compares every table.
TEST_P(ReplicationTest, AnExchangeBetweenTwoFilesStoresWhatTheExchangeRowByRowStores)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "two office files";
    constexpr int Shared = 600;
    {
        QList<QVariantList> rows;
        for (int i = 0; i < Shared; ++i)
            rows << QVariantList{QStringLiteral("S%1").arg(i), QStringLiteral("Ann"), QStringLiteral("D%1").arg(i)};
        master().bulkInsert(QStringLiteral("clients"), {QStringLiteral("Surname"), QStringLiteral("Name"), QStringLiteral("Dear")},
                            rows);
    }
    // Contacts of the replica's own key range, which the master changes below.
    for (int i = 0; i < 20; ++i)
        addContact(replica(), QStringLiteral("RO%1").arg(i));
    ASSERT_EQ(fullSync(), 0);
    master().Execute(QStringLiteral("UPDATE clients SET Dear = 'MO' WHERE Surname LIKE 'RO%'"));
    // The lowest key belongs to the contacts added on the master, since the replica's own range
    // lies above the master's. The twenty "RO" contacts are therefore outside the bands below.
    const qint64 first = master().scalar(QStringLiteral("SELECT MIN(id) FROM clients")).toLongLong();
    // What each side does to the contacts from `first` + from to `first` + to.
    struct Change {
        bool onMaster;
        const char* sql;
        int from;
        int to;
    };
    // Each band stands for one rule of the exchange, up to contact 309; the remaining shared
    // contacts stay as they are, so both ways also have rows to leave alone.
    const Change changes[] = {
        {true, "UPDATE clients SET Surname = 'M' || id WHERE id BETWEEN ? AND ?", 0, 100},   // the master's alone
        {false, "UPDATE clients SET Dear = 'R' || id WHERE id BETWEEN ? AND ?", 100, 200},   // the replica's alone
        {true, "UPDATE clients SET Surname = 'MB' || id WHERE id BETWEEN ? AND ?", 200, 250}, // both, other fields
        {false, "UPDATE clients SET Dear = 'RB' || id WHERE id BETWEEN ? AND ?", 200, 250},
        {true, "UPDATE clients SET Suffix = 'MS' WHERE id BETWEEN ? AND ?", 250, 270},        // both, one field
        {false, "UPDATE clients SET Suffix = 'RS' WHERE id BETWEEN ? AND ?", 250, 270},
        {true, "DELETE FROM clients WHERE id BETWEEN ? AND ?", 270, 280},
        {false, "DELETE FROM clients WHERE id BETWEEN ? AND ?", 280, 290},
        {true, "DELETE FROM clients WHERE id BETWEEN ? AND ?", 290, 300},                     // a change beats a delete
        {false, "UPDATE clients SET Dear = 'RD' WHERE id BETWEEN ? AND ?", 290, 300},
        {true, "UPDATE clients SET Surname = 'ME' WHERE id BETWEEN ? AND ?", 300, 310},       // either way
        {false, "DELETE FROM clients WHERE id BETWEEN ? AND ?", 300, 310},
    };
    for (const Change& c : changes)
        (c.onMaster ? master() : replica()).Execute(QString::fromLatin1(c.sql), {first + c.from, first + c.to - 1});
    for (int i = 0; i < 50; ++i) {
        addContact(master(), QStringLiteral("MN%1").arg(i));
        addContact(replica(), QStringLiteral("RN%1").arg(i));
    }
    for (int idx = 80; idx < 83; ++idx) {
        master().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('ctype', ?, 'Office')"), {idx});
        replica().Execute(QStringLiteral("INSERT INTO choices (tag, idx, Descrpn) VALUES ('ctype', ?, 'Remote')"), {idx});
    }
    replica().Execute(QStringLiteral("UPDATE users SET accLevel = 10 WHERE id = 1"));
    // The new rows get their identities now, so that both pairs hold the same.
    ReplicaExchange::stamp(master());
    ReplicaExchange::stamp(replica());

    // The same two offices again, exchanged row by row: inside a
    // transaction of the receiver no file is attached to it.
    const auto copyOf = [&](DBase& office, const QString& name) {
        // VACUUM INTO writes a complete copy of an open database into a new file, including what
        // is still in its write-ahead log, so the office need not be closed for it.
        office.Execute(QStringLiteral("VACUUM INTO ?"), {tempPath(name)});
        auto copy = std::make_unique<DBase>();
        QString error;
        EXPECT_TRUE(copy->openOffice(ConnectionSettings::sqlite(tempPath(name)), &error)) << error.toStdString();
        return copy;
    };
    const std::unique_ptr<DBase> master2 = copyOf(master(), QStringLiteral("master2.db"));
    const std::unique_ptr<DBase> replica2 = copyOf(replica(), QStringLiteral("replica2.db"));
    // Makes sure the two pairs start alike, since a difference now would later look like one
    // between the two ways.
    ASSERT_EQ(rowsApart(everyStoredRow(master()), everyStoredRow(*master2)), QStringList());
    const auto withinTransaction = [](DBase& from, DBase& to, DBase& reported) {
        // The open transaction on the receiver is what forces the way row by row: SQLite does not
        // attach a file within a transaction.
        DBase::Transaction tx(to);
        const int conflicts = ReplicaExchange::bringChanges(from, to, reported);
        tx.commit();
        return conflicts;
    };
    const int rowByRow =
        withinTransaction(*master2, *replica2, *replica2) + withinTransaction(*replica2, *master2, *replica2);

    EXPECT_EQ(fullSync(), rowByRow);
    // Shows that the changes above did cause conflicts, so the equal counts are not merely two
    // zeros.
    EXPECT_GT(rowByRow, 0);
    EXPECT_EQ(rowsApart(everyStoredRow(master()), everyStoredRow(*master2)), QStringList());
    EXPECT_EQ(rowsApart(everyStoredRow(replica()), everyStoredRow(*replica2)), QStringList());
    // Catches lines that occur a different number of times, which rowsApart does not see.
    EXPECT_EQ(everyStoredRow(master()).size(), everyStoredRow(*master2).size());
}

// The sender loses a row between reading and writing. Depending on the engine and the moment, the
// direction may succeed or be refused, so the test fixes neither; what it demands is that the row
// does not vanish without a record of its deletion.
TEST_P(ReplicationTest, ARowTheSenderDeletesWhileTheExchangeReadsIsNeverGoneUnseen)
{
    const qint64 id = addContact(replica(), QStringLiteral("Remote"));
    fullSync();
    replica().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Changed"), id});
    const QString guid = replica().scalar(QStringLiteral("SELECT s_guid FROM clients WHERE id = ?"), {id}).toString();
    // Once the exchange has read what to send, another workstation of the
    // sending office deletes the row: the direction goes through or stops.
    const QString refused = bringWhileAnotherWrites(replica(), master(), replica(),
                                                    QStringLiteral("DELETE FROM clients WHERE id = ?"), {id});
    EXPECT_TRUE(refused.isEmpty() || refused.contains(QStringLiteral("Please synchronize again"))) << refused.toStdString();
    // The master holds the row still, or knows of its delete: the set's other
    // members learn of it either way.
    const int held = master().scalar(QStringLiteral("SELECT count(*) FROM clients WHERE id = ?"), {id}).toInt();
    const int known =
        master().scalar(QStringLiteral("SELECT count(*) FROM sync_tombstones WHERE s_guid = ?"), {guid}).toInt();
    // Exactly one of the two: the row itself, or a tombstone with its identity. With neither,
    // other replicas would keep the contact for good; with both, the master would hold a row it
    // also reports as deleted.
    EXPECT_EQ(held + known, 1);
    EXPECT_EQ(fullSync(), 0);
    for (DBase* office : {&master(), &replica()})
        EXPECT_EQ(office->scalar(QStringLiteral("SELECT count(*) FROM clients WHERE id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT count(*) FROM sync_tombstones WHERE s_guid = ?"), {guid}).toInt(), 1);
}

TAVRELL_BOTH_ENGINES(ReplicationTest);

/// A replica on the engine under test, of an SQLite master.
using ReplicaOnEngineTest = test::DbTest;

TEST_P(ReplicaOnEngineTest, KeepsItsChangesToFieldsTheMasterLeft)
{
    DBase master;
    master.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("master.db"))));
    switchOn(master, Role::Master);
    makeReplicaOf(master, db());
    const qint64 id = master.insertReturningKey(
        QStringLiteral("INSERT INTO clients (Surname, Name, Dear, Suffix) VALUES ('Base', 'Jessica Base', 'Ms. Base', 'II')"), {});
    const auto fullSync = [&] {
        return ReplicaExchange::bringChanges(master, db(), db()) + ReplicaExchange::bringChanges(db(), master, db());
    };
    fullSync();
    master.Execute(QStringLiteral("UPDATE clients SET Suffix = 'Sr.' WHERE id = ?"), {id});
    // Both changed Suffix, so the master's 'Sr.' wins with one conflict. Dear was changed here
    // alone and must reach the master.
    db().Execute(QStringLiteral("UPDATE clients SET Suffix = 'Jr.', Dear = 'Jess' WHERE id = ?"), {id});
    EXPECT_EQ(fullSync(), 1);
    for (DBase* office : {&master, &db()}) {
        EXPECT_EQ(office->scalar(QStringLiteral("SELECT Dear FROM clients WHERE id = ?"), {id}).toString(), QStringLiteral("Jess"));
        EXPECT_EQ(office->scalar(QStringLiteral("SELECT Suffix FROM clients WHERE id = ?"), {id}).toString(), QStringLiteral("Sr."));
    }
    // Its base copies are gone once the master holds its version.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM clients_base")).toInt(), 0);
}

TAVRELL_BOTH_ENGINES(ReplicaOnEngineTest);

/// The synchronisation as the replica's dialog runs it, with its log.
class RemoteSyncTest : public ReplicationTest {
protected:
    void SetUp() override
    {
        ReplicationTest::SetUp();
        ASSERT_TRUE(log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr));
        log.preamble();
    }
    // Runs the exchange from the replica, with the master given by its settings and named "MASTER"
    // in the log. The exchange is 1 for export, 2 for import and 4 for both directions.
    SyncOutcome sync(int exchange, const Visibility& visible = Visibility::everyone())
    {
        return SyncWithMaster(replica(), settings(), QStringLiteral("MASTER"), exchange, log, {}, {}, visible);
    }
    QStringList logLines()
    {
        // Closing writes out what is still buffered, so the file is complete when it is read. The
        // log is not open afterwards, and a test that goes on synchronizing has to open it again.
        log.close();
        QFile file(tempPath(QStringLiteral("logs/synclog.txt")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The text ends with a line break, so the split leaves an empty last entry that is no line
        // of the log.
        lines.removeLast();
        return lines;
    }
    /// A contact exchanged, then given another surname on each side: the
    /// next full synchronisation meets one conflict ("Office" kept, "Remote"
    /// discarded). Returns the contact's id.
    qint64 conflictingSurnames()
    {
        const qint64 id = addContact(master(), QStringLiteral("Base"));
        // Brings the contact to the replica first. Without this exchange the replica would have no
        // row to change, and the two surnames would not be in conflict.
        EXPECT_TRUE(sync(4).ok);
        master().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Office"), id});
        // Sets lastedit to a date that occurs nowhere else, so that a test can look for it in the
        // log and show that this column is left out.
        replica().Execute(QStringLiteral("UPDATE clients SET Surname = ?, lastedit = ? WHERE id = ?"),
                          {QStringLiteral("Remote"), QDateTime(QDate(2026, 5, 1), QTime(9, 0)), id});
        return id;
    }
    /// A full synchronisation into a log of its own that meets one conflict, and the log's lines.
    QStringList loggedSyncOfOneConflict()
    {
        // Opened afresh, because conflictingSurnames has already logged a synchronization of its
        // own, and the tests look for lines at fixed places from the start of the file.
        log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
        log.preamble();
        const SyncOutcome outcome = sync(4);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.conflicts, 1);
        return logLines();
    }
    /// The lines after the preamble.
    QStringList blockLines() { return logLines().mid(4); }
    QString replicaName() { return replica().settings().describe(); }

    test::ScriptedMessages messages;
    SyncLog log;
};

// The log's lines wait in the file's buffer until it is closed: a disk that
// filled meanwhile took none of them, and the conflicts to update by hand
// were lost without a word.
TEST_P(RemoteSyncTest, ALogTheDiskCannotHoldIsToldWithTheSystemsReason)
{
    conflictingSurnames();
    const QString path = tempPath(QStringLiteral("logs/synclog.txt"));
    ASSERT_TRUE(log.open(path, nullptr));
    log.preamble();
    ASSERT_EQ(sync(4).conflicts, 1);
    QString error;
    bool closed = true;
    {
        // The limit stands for a full disk and applies within this block alone, so the
        // synchronization before it and the checks after it can write as usual. A hundred bytes
        // are fewer than the log needs, so the close fails.
        test::FileSizeLimit disk(100);
        closed = log.close(&error);
    }
    EXPECT_FALSE(closed);
    // The message must give the system's own reason, here EFBIG, the error for a file that would
    // grow beyond its limit.
    EXPECT_EQ(error, QStringLiteral("The log %1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(EFBIG))));
}

// The conflict tables are emptied once the report is in the log: emptied
// while the report still waited in the log's buffer, a disk that could not
// take it (or a program ended then) lost the conflicts for good.
TEST_P(RemoteSyncTest, ConflictsTheLogCouldNotTakeAreReportedAtTheNextSynchronization)
{
    conflictingSurnames();
    // A device that takes nothing: every write to it fails as on a full disk.
    if (!log.open(QStringLiteral("/dev/full"), nullptr))
        GTEST_SKIP() << "no /dev/full";
    log.preamble();
    const SyncOutcome full = sync(4);
    log.close();
    EXPECT_FALSE(full.ok);
    // The offices have exchanged their rows by now; what failed is the report. The message
    // therefore says that the conflicts are kept, and the result is not ok although the data went
    // through.
    EXPECT_EQ(full.failure, QStringLiteral("The log /dev/full could not be written: %1  The conflicts are kept and "
                                           "reported again at the next synchronization.")
                                .arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(messages.texts().value(0), full.failure);

    ASSERT_TRUE(log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr));
    log.preamble();
    // Nothing was changed since, so the one conflict reported here can only be the one kept from
    // the failed run.
    const SyncOutcome next = sync(4);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.conflicts, 1);
    EXPECT_TRUE(logLines().contains(QStringLiteral("CONFLICT\tOffice\tRemote\tSurname")));
    // Reported, they are gone from the conflict tables.
    ASSERT_TRUE(log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr));
    EXPECT_EQ(sync(4).conflicts, 0);
}

// Checks the wording and the order of the lines, the empty ones included, as users read this file
// to mend records by hand. Values stand as kept record, discarded record and field, separated by
// tabs.
TEST_P(RemoteSyncTest, AConflictIsLoggedAsTheReportLaysItOut)
{
    const qint64 id = conflictingSurnames();
    const QStringList lines = loggedSyncOfOneConflict();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("This file reports conflicts that were found "),
                                            QStringLiteral("while synchronizing.  Any records listed "),
                                            QStringLiteral("here will have to be manually updated in your databases."),
                                            QString()}));
    EXPECT_EQ(lines.mid(4, 10),
              (QStringList{QStringLiteral("Synchronization Log for Remote Sync between "),
                           replicaName() + QStringLiteral(" and MASTER"), QString(),
                           QStringLiteral("Start Conflict Report."), QString(), QStringLiteral("Contact:  Ann"), QString(),
                           QStringLiteral("Field Status\tKept Record\tDiscarded Record\tField"), QString(),
                           QStringLiteral("Match OK\t%1\t%1\tid").arg(id)}));
    // Each line names its field.
    EXPECT_TRUE(lines.contains(QStringLiteral("CONFLICT\tOffice\tRemote\tSurname")));
    EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("2026-05-01")));  // lastedit is never listed
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{QStringLiteral("End Conflict Report."), QString(), QString()}));
    // Both offices' conflict tables are empty again.
    EXPECT_EQ(conflictRows(replica(), QStringLiteral("clients")), 0);
    EXPECT_EQ(conflictRows(master(), QStringLiteral("clients")), 0);
}

// The version discarded from the replica still had the old title 'Mrs.', which differs from the
// 'Dr.' now stored. Listing that as a conflict would send the user to mend a field that is already
// right, so just Dear, changed on both sides, may be marked.
TEST_P(RemoteSyncTest, ARowPutTogetherFieldByFieldLogsAsConflictsOnlyTheFieldsBothChanged)
{
    const qint64 id = master().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Surname, Salute, Dear, Suffix) VALUES ('Base', 'Mrs.', 'Ann', 'II')"), {});
    ASSERT_TRUE(sync(4).ok);
    master().Execute(QStringLiteral("UPDATE clients SET Salute = 'Dr.', Dear = 'Office' WHERE id = ?"), {id});
    replica().Execute(QStringLiteral("UPDATE clients SET Suffix = 'Jr.', Dear = 'Remote' WHERE id = ?"), {id});
    const QStringList lines = loggedSyncOfOneConflict();
    // Both offices hold the master's title and the replica's suffix: neither is to be mended by hand.
    EXPECT_TRUE(lines.contains(QStringLiteral("CONFLICT\tOffice\tRemote\tDear")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Match OK\tDr.\tDr.\tSalute"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Match OK\tJr.\tJr.\tSuffix"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("CONFLICT\t")).size(), 1) << lines.join(u'\n').toStdString();
}

// The replica changes a password and an access level of the same employee. Both are refused, but
// the log names only the level, as 10 kept and 9 discarded, because a log file is no place for a
// password even in hashed form.
TEST_P(RemoteSyncTest, TheLogListsNoPasswordOfAConflictingEmployee)
{
    const QString hash = QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g");
    master().Execute(QStringLiteral("UPDATE users SET Name = 'Ada', Logon = 'ada', Password = ? WHERE id = 1"), {hash});
    ASSERT_TRUE(sync(4).ok);
    replica().Execute(QStringLiteral("UPDATE users SET Password = ?, accLevel = 9 WHERE id = 1"),
                      {QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$bWluZW1pbmU$cmVwbGljYQ")});
    log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
    log.preamble();
    const SyncOutcome outcome = sync(4);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.conflicts, 1);
    const QString text = logLines().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Employee:  Ada")));
    EXPECT_TRUE(text.contains(QStringLiteral("CONFLICT\t10\t9")));
    EXPECT_FALSE(text.contains(QStringLiteral("argon2id")));
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT Password FROM users WHERE id = 1")).toString(), hash);
}

// The synchronization is run by someone who may see the records of user 7 alone. Conflicts in
// other records are still counted and mentioned, so the user knows of them, but by number and
// without names, account numbers or values.
TEST_P(RemoteSyncTest, TheLogNamesRecordsTheUserMayNotSeeByIdOnly)
{
    const qint64 mine = master().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Surname, Name, userid) VALUES ('Mine', 'Ann Mine', 7)"), {});
    const qint64 theirs = master().insertReturningKey(
        QStringLiteral("INSERT INTO clients (Surname, Name, userid) VALUES ('Theirs', 'Bo Theirs', 8)"), {});
    // The account carries no user of its own here; it belongs to the contact of user 8 through
    // ownerid and has to be hidden along with that contact.
    const qint64 account = master().insertReturningKey(
        QStringLiteral("INSERT INTO files (intype, accnum, ownerid, title) VALUES (2, '244-2044', ?, 'Their IRA')"),
        {theirs});
    ASSERT_TRUE(sync(4).ok);
    for (DBase* office : {&master(), &replica()}) {
        const QString side = office == &master() ? QStringLiteral("Office") : QStringLiteral("Remote");
        office->Execute(QStringLiteral("UPDATE clients SET Dear = ? WHERE id IN (?, ?)"), {side + QStringLiteral(" Ltd"), mine, theirs});
        office->Execute(QStringLiteral("UPDATE files SET title = ? WHERE id = ?"), {side + QStringLiteral(" IRA"), account});
    }
    log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
    log.preamble();
    const SyncOutcome outcome = sync(4, Visibility::owners({7}));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.conflicts, 3);  // every conflict counts
    const QStringList lines = logLines();
    const QString text = lines.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Contact:  Ann Mine")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Contact:  record %1, which you may not see").arg(theirs)));
    EXPECT_TRUE(lines.contains(QStringLiteral("Portfolio Account:  record %1, which you may not see").arg(account)));
    // Looks for the contact's name, the account number and a word of the account's title, which
    // would appear if a heading or a compared field slipped through.
    for (const char* hidden : {"Theirs", "244-2044", "IRA"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
    // The visible contact's lines, and no others.
    EXPECT_EQ(lines.filter(QStringLiteral("Kept Record")).size(), 1);
}

// The first two lines tell the direction: from the replica to the master, from the master to the
// replica, or between the two. The rest is the same for each, with the end of the report right
// after its start when there was no conflict.
TEST_P(RemoteSyncTest, EachExchangeKindHeadsItsBlock)
{
    struct Case {
        int exchange;
        const char* first;
        QString second;
    };
    const QString name = replicaName();
    for (const Case& c : {Case{1, "Synchronization Log for Remote Export from ", name + QStringLiteral(" to MASTER")},
                          Case{2, "Synchronization Log for Remote Import from ", QStringLiteral("MASTER to ") + name},
                          Case{4, "Synchronization Log for Remote Sync between ", name + QStringLiteral(" and MASTER")}}) {
        log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
        log.preamble();
        ASSERT_TRUE(sync(c.exchange).ok) << c.exchange;
        // A run without conflicts goes from the start of the report to its end.
        EXPECT_EQ(blockLines(), (QStringList{QString::fromLatin1(c.first), c.second, QString(),
                                             QStringLiteral("Start Conflict Report."),
                                             QStringLiteral("End Conflict Report."), QString(), QString()}))
            << c.exchange;
    }
}

// Calls the report directly on rows written by hand, without an exchange. The kept and the
// discarded version are matched by their s_guid, "g7". There is no account 99, so the heading
// falls back to "Unknown".
TEST_P(RemoteSyncTest, ReportedColumnsKeepDividendsPaidAndTwoNullsMatch)
{
    // A balance row whose account is gone, and the version it won against.
    replica().Execute(QStringLiteral("INSERT INTO balance (id, accid, dividends_paid, s_guid, s_gen) VALUES (?, ?, ?, ?, ?)"),
                      {7, 99, QVariant::fromValue(Currency::fromRaw(120000)), QStringLiteral("g7"), 1});
    replica().Execute(QStringLiteral("INSERT INTO balance_conflict (id, accid, dividends_paid, s_guid) VALUES (?, ?, ?, ?)"),
                      {7, 99, QVariant::fromValue(Currency::fromRaw(150000)), QStringLiteral("g7")});
    const int count = ReportConflicts(QStringLiteral("balance"), QStringLiteral("Portfolio Account Balance Record"),
                                      QStringLiteral("accnum"), {}, QStringLiteral("files"), QStringLiteral("accid"),
                                      QStringLiteral("id"), log, replica());
    EXPECT_EQ(count, 1);
    const QStringList lines = blockLines();
    EXPECT_EQ(lines.value(1), QStringLiteral("Portfolio Account Balance Record:  Unknown"));
    // Raw amounts count ten-thousandths, so 120000 is shown as 12.0000 and 150000 as 15.0000.
    EXPECT_TRUE(lines.contains(QStringLiteral("CONFLICT\t12.0000\t15.0000\tdividends_paid"))) << lines.join(u'|').toStdString();
    // end_date is Null in both.
    EXPECT_TRUE(lines.contains(QStringLiteral("Match OK\t\t\tend_date"))) << lines.join(u'|').toStdString();
    // In SQL two nulls do not compare as equal. A comparison left to the database would therefore
    // list empty fields on both sides as conflicts, which this check rules out.
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^CONFLICT\t\t\t"))).isEmpty());
}

// Logs three conflicts in one table, of which only "f40" still has its kept row. The report must
// find the accounts of the wanted type alone, and must cope with a row that has been deleted
// since.
TEST_P(RemoteSyncTest, EdgeCasesOfTheReport)
{
    replica().Execute(QStringLiteral("INSERT INTO files (id, intype, accnum, s_guid, s_gen) VALUES (?, ?, ?, ?, ?)"),
                      {40, 2, QStringLiteral("PA-1"), QStringLiteral("f40"), 1});
    for (const auto& [guid, intype, accnum] : {std::tuple{"f40", 2, "PA-1"}, std::tuple{"f41", 1, "PR-1"},
                                               std::tuple{"f42", 3, "BA-1"}})
        replica().Execute(QStringLiteral("INSERT INTO files_conflict (intype, accnum, s_guid) VALUES (?, ?, ?)"),
                          {intype, QString::fromLatin1(accnum), QString::fromLatin1(guid)});
    struct Case {
        const char* name;
        int intype;
        QString heading;
        bool columns;
    };
    for (const Case& c : {Case{"a project whose row is gone", 1, QStringLiteral("Project/Matter:  PR-1"), false},
                          Case{"a portfolio account", 2, QStringLiteral("Portfolio Account:  PA-1"), true},
                          Case{"a billing account whose row is gone", 3, QStringLiteral("Billing Account:  BA-1"), false}}) {
        log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
        log.preamble();
        const QString heading = c.heading.section(u':', 0, 0);
        EXPECT_EQ(ReportConflicts(QStringLiteral("files"), heading, QStringLiteral("accnum"), {}, {}, {}, {}, log, replica(),
                                  c.intype),
                  1)
            << c.name;
        const QStringList lines = blockLines();
        EXPECT_EQ(lines.value(1), c.heading) << c.name;
        // Without a kept row there is nothing to compare with, so the block has the heading and no
        // list of fields. More than five lines mean that the fields were listed.
        EXPECT_EQ(lines.size() > 5, c.columns) << c.name << ": " << lines.join(u'|').toStdString();
    }
    // A table without conflicts adds nothing and counts 0.
    log.open(tempPath(QStringLiteral("logs/synclog.txt")), nullptr);
    log.preamble();
    EXPECT_EQ(ReportConflicts(QStringLiteral("clients"), QStringLiteral("Contact"), QStringLiteral("name"), {}, {}, {}, {},
                              log, replica()),
              0);
    EXPECT_TRUE(blockLines().isEmpty());
}

// Offices with different schema versions may not have the same columns, so the exchange is refused
// before it starts. The user is shown the same text that the log and the result carry, and the
// replica's contact must not have reached the master.
TEST_P(RemoteSyncTest, DifferingSchemaVersionsExchangeNothing)
{
    addContact(replica(), QStringLiteral("Remote"));
    master().Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("6.4")});
    const SyncOutcome outcome = sync(4);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("version 6.5"))) << outcome.failure.toStdString();
    EXPECT_EQ(messages.texts(), QStringList{outcome.failure});
    EXPECT_TRUE(surnames(master()).isEmpty());
    // Nothing was exchanged: the block says only why.
    EXPECT_EQ(blockLines(), (QStringList{QStringLiteral("Synchronization with MASTER failed: ") + outcome.failure,
                                         QString(), QString()}));
}

// Both a failure and a run without conflicts give a count of 0, so callers have to look at ok. The
// overload used here takes the master as a path, and the folder in it does not exist.
TEST_P(RemoteSyncTest, AFailureIsToldApartFromNoConflicts)
{
    const SyncOutcome outcome =
        SyncWithMaster(replica(), tempPath(QStringLiteral("nowhere/master.db")), 4, log);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.conflicts, 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("does not exist")));
}

// The log holds the data of clients, so group and others may neither read nor write it. The mask
// picks out just these four permissions and leaves the owner's alone.
TEST_P(RemoteSyncTest, TheLogIsReadableByItsOwnerOnly)
{
    ASSERT_TRUE(sync(4).ok);
    log.close();
    EXPECT_EQ(QFile::permissions(tempPath(QStringLiteral("logs/synclog.txt")))
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// Being tracked is not enough, since the master is tracked as well and an office never switched on
// has no mark at all. The last check clears the mark in a real replica, which then no longer
// counts as one.
TEST_P(RemoteSyncTest, OnlyAMarkedMemberIsAReplica)
{
    EXPECT_TRUE(IsReplica(replica()));
    EXPECT_FALSE(IsReplica(master()));
    DBase plain;
    plain.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("plain.db"))));
    EXPECT_FALSE(IsReplica(plain));
    replica().Execute(QStringLiteral("UPDATE sync_replica SET TSIsReplica = ?"), {false});
    EXPECT_FALSE(IsReplica(replica()));
}

// The engine follows from the form of the text: user@host, with or without a port, and a database
// name mean a server, while a path or a web address is taken as the name of a file.
TEST_P(RemoteSyncTest, AMasterIsNamedAsAFileOrAServer)
{
    struct Case {
        const char* text;
        Engine engine;
        QString where;
    };
    for (const Case& c : {Case{"/home/ann/office/master.db", Engine::SQLite, QStringLiteral("/home/ann/office/master.db")},
                          Case{"http://example.com/master.db", Engine::SQLite, QStringLiteral("http://example.com/master.db")},
                          Case{"ann@office.example:5433/tavrell", Engine::PostgreSQL, QStringLiteral("office.example")},
                          Case{"ann@office/tavrell", Engine::PostgreSQL, QStringLiteral("office")}}) {
        const auto settings = syncTargetSettings(QString::fromLatin1(c.text));
        ASSERT_TRUE(settings) << c.text;
        EXPECT_EQ(settings->engine, c.engine) << c.text;
        EXPECT_EQ(c.engine == Engine::SQLite ? settings->path : settings->host, c.where) << c.text;
    }
    EXPECT_EQ(syncTargetSettings(QStringLiteral("ann@office.example:5433/tavrell"))->port, 5433);
    // An empty text gives no settings at all, so the caller can tell that no master has been
    // named.
    EXPECT_FALSE(syncTargetSettings(QString()));
}

TAVRELL_BOTH_ENGINES(RemoteSyncTest);

} // namespace
} // namespace tavrell::setup
