#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/ScriptedMessages.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <thread>
#include <vector>

using namespace tavrell;
using namespace tavrell::test;

class DBaseTest : public DbTest {};
TAVRELL_BOTH_ENGINES(DBaseTest);

TEST_P(DBaseTest, NewDatabaseHoldsEveryTableAndTheSchemaVersion)
{
    for (const TableDef& t : db().schema().tables()) {
        EXPECT_NO_THROW(db().OpenRecordset(t.name)) << t.name.toStdString();
    }
    auto rs = db().OpenRecordset("sysinfo");
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("dbversion").toString(), "6.5");
}

TEST_P(DBaseTest, TextComparesWithoutRegardToCase)
{
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "Smith"});
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "adams"});
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "Baker"});
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options WHERE section = ?", {"SMITH"}).toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options WHERE " + SqlDialect::likeClause("section"),
                          {SqlDialect::likePattern("smi", SqlDialect::Match::BeginsWith)}).toInt(), 1);
    auto rs = db().OpenRecordset("SELECT section FROM options ORDER BY section");
    QStringList order;
    for (; !rs->eof(); rs->MoveNext())
        order << rs->Cols("section").toString();
    EXPECT_EQ(order, QStringList({"adams", "Baker", "Smith"}));
}

TEST_P(DBaseTest, LikeValuesStayLiteral)
{
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "100% sure"});
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "1000 sure"});
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "O'Neil"});
    auto count = [&](const QString& text) {
        return db().scalar("SELECT count(*) FROM options WHERE " + SqlDialect::likeClause("section"),
                           {SqlDialect::likePattern(text, SqlDialect::Match::BeginsWith)}).toInt();
    };
    EXPECT_EQ(count("100%"), 1);
    EXPECT_EQ(count("100"), 2);
    EXPECT_EQ(count("o'n"), 1);
}

TEST_P(DBaseTest, ExecuteReportsRowsAndErrorKinds)
{
    EXPECT_EQ(db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "A"}), 1);
    EXPECT_EQ(db().Execute("UPDATE options SET value1 = ? WHERE userid = ?", {"x", 1}), 1);
    try {
        db().Execute("SELECT nosuchcolumn FROM options");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::MissingObject) << e.text().toStdString();
    }
    try {
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "a"});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.text().toStdString();
    }
}

TEST_P(DBaseTest, TransactionsAreAllOrNothing)
{
    {
        DBase::Transaction tx(db());
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "kept"});
        tx.commit();
    }
    try {
        DBase::Transaction tx(db());
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "lost"});
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "KEPT"}); // duplicate: fails
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 1);
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(DBaseTest, AStatementSentIsDoneBeforeTheNextOneAndItsFailureThrownThere)
{
    const QString insert = QStringLiteral("INSERT INTO options (userid, section) VALUES (?, ?)");
    const auto count = [&] { return db().scalar("SELECT count(*) FROM options").toInt(); };
    if (db().engine() != Engine::PostgreSQL) {
        EXPECT_FALSE(db().sendStatement(insert, {1, "sent"}));
        EXPECT_EQ(count(), 0) << "nothing is sent to a file";
        return;
    }
    // Right after a read, whose result the driver has not yet let go of.
    db().Execute(insert, {1, "first"});
    db().readRows("SELECT section FROM options", {}, [](QSqlQuery& q) { q.next(); });
    ASSERT_TRUE(db().sendStatement(insert, {1, "sent"}));
    EXPECT_EQ(count(), 2) << "the next statement waits for the one sent";

    struct Case {
        const char* name;
        std::function<void(DBase::Transaction&)> next; ///< what meets the failure
    };
    const Case cases[] = {
        {"the next statement", [&](DBase::Transaction&) { count(); }},
        {"the wait for it", [&](DBase::Transaction&) { db().awaitSent(); }},
        {"a second statement sent", [&](DBase::Transaction&) { db().sendStatement(insert, {1, "other"}); }},
        {"the commit", [&](DBase::Transaction& tx) { tx.commit(); }},
    };
    for (const Case& c : cases) {
        {
            DBase::Transaction tx(db());
            ASSERT_TRUE(db().sendStatement(insert, {1, "SENT"})) << c.name; // the key is taken
            try {
                c.next(tx);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << c.name << ": " << e.text().toStdString();
            }
        }
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        EXPECT_EQ(count(), 2) << c.name << ": the connection works on and nothing else was written";
    }

    // A rollback undoes what was sent without waiting to hear of it.
    {
        DBase::Transaction tx(db());
        ASSERT_TRUE(db().sendStatement(insert, {1, "undone"}));
    }
    EXPECT_EQ(count(), 2);
}

TEST_P(DBaseTest, InnerRollbackUndoesOnlyItsPart)
{
    DBase::Transaction outer(db());
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "outer"});
    {
        DBase::Transaction inner(db());
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "inner"});
    } // not committed
    outer.commit();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT section FROM options").toString(), "outer");
}

TEST_P(DBaseTest, CommittedAndRolledBackSavepointsKeepExactlyTheirWork)
{
    const auto add = [&](const char* section) {
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, section});
    };
    const auto sections = [&] {
        QStringList kept;
        db().readRows("SELECT section FROM options ORDER BY section", {}, [&](QSqlQuery& q) {
            while (q.next())
                kept << q.value(0).toString();
        });
        return kept.join(u' ');
    };
    struct Case {
        const char* name;
        std::function<void()> work; ///< inside the outer transaction, which commits
        const char* kept;
    };
    const Case cases[] = {
        {"inner commits one after the other",
         [&] {
             for (const char* s : {"a", "b", "c"}) {
                 DBase::Transaction inner(db());
                 add(s);
                 inner.commit();
             }
         },
         "a b c"},
        {"a rollback after a commit",
         [&] {
             {
                 DBase::Transaction inner(db());
                 add("a");
                 inner.commit();
             }
             {
                 DBase::Transaction inner(db());
                 add("b");
             }
             add("c");
         },
         "a c"},
        {"a deeper commit undone by the rollback around it",
         [&] {
             {
                 DBase::Transaction middle(db());
                 add("a");
                 {
                     DBase::Transaction inner(db());
                     add("b");
                     inner.commit();
                 }
                 add("c");
             }
             {
                 DBase::Transaction middle(db());
                 add("d");
                 middle.commit();
             }
         },
         "d"},
        {"a rollback then a commit at the same depth",
         [&] {
             {
                 DBase::Transaction inner(db());
                 add("a");
             }
             {
                 DBase::Transaction inner(db());
                 add("b");
                 {
                     DBase::Transaction deeper(db());
                     add("c");
                     deeper.commit();
                 }
                 {
                     DBase::Transaction deeper(db());
                     add("d");
                 }
                 inner.commit();
             }
         },
         "b c"},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM options");
        {
            DBase::Transaction outer(db());
            c.work();
            outer.commit();
        }
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        EXPECT_EQ(sections().toStdString(), c.kept) << c.name;
        // Whatever was left of the savepoints went with the commit: a new
        // transaction begins and rolls back cleanly.
        {
            DBase::Transaction next(db());
            add("x");
        }
        EXPECT_EQ(sections().toStdString(), c.kept) << c.name;
    }
}

TEST_P(DBaseTest, InnerTransactionsOneAfterTheOtherCostOneStatementEach)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's savepoints make no round trip";
    const auto add = [&](int n) {
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, QString::number(n)});
    };
    DBase::Transaction outer(db());
    add(0); // prepared here, once
    const qint64 before = db().statementsRun();
    constexpr int Inner = 10;
    for (int n = 1; n <= Inner; ++n) {
        DBase::Transaction inner(db());
        add(n);
        inner.commit();
    }
    // Each inner transaction: its savepoint (with the release of the one
    // before) and its insert; the last release goes with the commit.
    EXPECT_EQ(db().statementsRun() - before, 2 * Inner);
    outer.commit();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), Inner + 1);
}

TEST_P(DBaseTest, ASavepointBegunAfterAFailedStatementReportsTheFailure)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "only PostgreSQL refuses the rest of a transaction after a failure";
    DBase::Transaction outer(db());
    {
        DBase::Transaction inner(db());
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "a"});
        inner.commit();
    }
    EXPECT_THROW(db().Execute("INSERT INTO no_such_table (x) VALUES (?)", {1}), DbError);
    // The committed savepoint's release goes with the next one: it is refused, and said.
    EXPECT_THROW(DBase::Transaction next(db()), DbError);
}

TEST_P(DBaseTest, SessionCheckRunsAfterEveryOpen)
{
    int checks = 0;
    db().setSessionCheck([&] { ++checks; });
    db().OpenRecordset("sysinfo")->CloseRS();
    db().OpenRecordset("SELECT * FROM options");
    EXPECT_EQ(checks, 2);
}

TEST_P(DBaseTest, CloseTwiceReportsNothing)
{
    ScriptedMessages messages;
    db().CloseDB();
    db().CloseDB();
    EXPECT_FALSE(db().isOpen());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_THROW(db().Execute("SELECT 1"), DbError);
}

TEST_P(DBaseTest, SecondConnectionSeesCommittedWork)
{
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "shared"});
    EXPECT_EQ(second().scalar("SELECT count(*) FROM options").toInt(), 1);
}

// ---- opening failures (SQLite files) ----------------------------------------------------------

TEST(DBaseOpen, MissingFileFailsWithOneMessageAndCreatesNothing)
{
    ScriptedMessages messages;
    QTemporaryDir dir;
    const QString path = dir.filePath("nothing-here.db");
    DBase db;
    EXPECT_FALSE(db.DBInit(path));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(DBase::databasePath(), path);
}

// Workstations on threads of their own open at the same moment as the
// program asks which office it last opened: none of them may tear the name
// another is writing (glibc aborted the whole program when such a thread ended).
TEST(DBaseOpen, ConnectionsOpenedOnSeveralThreadsAtOnceLeaveOneWholeOfficeName)
{
    QTemporaryDir dir;
    constexpr int stations = 4;
    constexpr int opensEach = 3000;
    QStringList paths;
    for (int s = 0; s < stations; ++s)
        paths << dir.filePath(QStringLiteral("station-%1.db").arg(s));
    std::atomic<int> running{stations}, opened{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&, path = paths.at(s)] {
            // Each refusal is the station's own to drop: no one sees it.
            HeldMessages held;
            DBase db;
            for (int i = 0; i < opensEach; ++i) {
                if (db.DBInit(path))
                    ++opened;
                held.truncate(0);
            }
            --running;
        });
    while (running.load() > 0)
        static_cast<void>(DBase::databasePath());
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(opened.load(), 0) << "no file is made where none was";
    EXPECT_TRUE(paths.contains(DBase::databasePath())) << DBase::databasePath().toStdString();
}

TEST(DBaseOpen, NonDatabaseFileFailsAndIsLeftUntouched)
{
    ScriptedMessages messages;
    QTemporaryDir dir;
    const QString path = dir.filePath("letter.db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray("Dear client, this is a letter and not a database.\n").repeated(200);
    f.write(content);
    f.close();
    DBase db;
    EXPECT_FALSE(db.DBInit(path));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("not a database")) << messages.texts().first().toStdString();
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), content);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
}

// A file picked by mistake at the logon: another program's SQLite database,
// or an empty file. Opening it as the office wrote the switch to write-ahead
// logging into it (an empty file became a database) and put journals beside
// it, and the logon then spoke of a table named users.
TEST(DBaseOpen, AnotherProgramsDatabaseOrAnEmptyFileIsRefusedAndLeftUntouched)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath("notes.sqlite");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another-program"));
        other.setDatabaseName(foreign);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO notes (body) VALUES ('keep me')"));
        q = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("another-program"));
    const QString empty = dir.filePath("empty.db");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString& path : {foreign, empty}) {
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();

        ScriptedMessages messages;
        DBase db;
        EXPECT_FALSE(db.DBInit(path)) << path.toStdString();
        ASSERT_EQ(messages.texts().size(), 1) << path.toStdString();
        EXPECT_EQ(messages.texts().first(),
                  QStringLiteral("The file '%1' is not an office database. Nothing was changed.").arg(path));
        db.CloseDB();
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), content) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path + "-wal")) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path + "-shm")) << path.toStdString();
    }
}

TEST(DBaseOpen, LockedDatabaseFailsWithOneMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("office.db");
    DBase owner;
    owner.createDatabase(ConnectionSettings::sqlite(path));
    owner.Execute("PRAGMA locking_mode = EXCLUSIVE");
    owner.BeginTrans();
    owner.Execute("INSERT INTO options (userid, section) VALUES (1, 'x')");
    owner.CommitTrans(); // the exclusive lock stays until the connection closes

    ScriptedMessages messages;
    ConnectionSettings s = ConnectionSettings::sqlite(path);
    s.busyTimeoutMs = 100;
    DBase other;
    EXPECT_FALSE(other.DBInit(s));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("locked")) << messages.texts().first().toStdString();
}

TEST(DBaseOpen, RefusedServerFailsWithOneMessage)
{
    ScriptedMessages messages;
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = "127.0.0.1";
    s.port = 1; // nothing listens here
    s.database = "office";
    s.user = "nobody";
    s.password = "secret-word";
    DBase db;
    EXPECT_FALSE(db.DBInit(s));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("refused")) << messages.texts().first().toStdString();
    EXPECT_FALSE(messages.texts().first().contains("secret-word"));
    EXPECT_FALSE(DBase::databasePath().contains("secret-word"));
}

TEST(DBaseOpen, NewDatabaseIsNeverWrittenOverAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("precious.db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    DBase db;
    EXPECT_THROW(db.createDatabase(ConnectionSettings::sqlite(path)), DbError);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "keep me");
}

TEST_P(DBaseTest, SubstrCutsLongTextOnBothEngines)
{
    // The portable way to cut a long text in a SELECT list (LEFT is a keyword of SQLite).
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (?, ?, ?)", {1, "a", QString("Zürich, Genève")});
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (?, ?, ?)", {2, "b", QVariant()});
    EXPECT_EQ(db().scalar("SELECT substr(value1, 1, 8) FROM options WHERE userid = 1").toString(), QString("Zürich, "));
    EXPECT_EQ(db().scalar("SELECT substr(value1, 1, 255) FROM options WHERE userid = 1").toString(), QString("Zürich, Genève"));
    EXPECT_TRUE(db().scalar("SELECT substr(value1, 1, 3) FROM options WHERE userid = 2").isNull());
}

// Where summer time begins at midnight, a day's midnight is no local time and
// is held invalid with its day: rows of such days, of no date and of others
// each keep their own when loaded in bulk.
TEST_P(DBaseTest, BulkInsertKeepsTheDayOfAMidnightTheZoneSkips)
{
    const LocalTimeZone santiago("America/Santiago");
    const QDate skipped(2024, 9, 8);
    const QDate skippedBefore(2023, 9, 3);
    const struct {
        const char* symbol;
        QVariant date;
        QString stored; // empty: Null
    } cases[] = {
        {"S1", QDateTime(skipped, QTime(0, 0)), "2024-09-08 00:00:00"},
        {"S2", QDateTime(), ""},
        {"S3", QDateTime(skippedBefore, QTime(0, 0)), "2023-09-03 00:00:00"},
        {"S4", skipped.startOfDay(), "2024-09-08 00:00:00"},
        {"S5", skipped, "2024-09-08 00:00:00"},
        {"S6", QDateTime(skipped, QTime(9, 30)), "2024-09-08 09:30:00"},
        {"S7", QDateTime(skipped.addDays(1), QTime(0, 0)), "2024-09-09 00:00:00"},
    };
    QList<QVariantList> rows;
    for (const auto& c : cases)
        rows.append({QLatin1String(c.symbol), c.date});
    ASSERT_EQ(db().bulkInsert("products", {"symbol", "price_date"}, rows), int(std::size(cases)));
    const QString asText = db().engine() == Engine::PostgreSQL ? "to_char(price_date, 'YYYY-MM-DD HH24:MI:SS')"
                                                               : "price_date";
    for (const auto& c : cases) {
        const QVariant stored = db().scalar("SELECT " + asText + " FROM products WHERE symbol = ?", {c.symbol});
        if (c.stored.isEmpty()) {
            EXPECT_TRUE(stored.isNull()) << c.symbol;
        } else {
            EXPECT_EQ(stored.toString(), c.stored) << c.symbol;
        }
    }
}

// Rows of one bulk insert that share a date share its stored form, and a
// row whose date differs (by a second, a day, its kind or a clock kept in
// UTC) keeps its own, as it would written alone.
TEST_P(DBaseTest, BulkInsertKeepsEachRowsOwnDate)
{
    const QDateTime moment(QDate(2026, 3, 31), QTime(23, 59, 58));
    const QDateTime utc(QDate(2026, 3, 31), QTime(23, 59, 58), Qt::UTC);
    const struct {
        const char* symbol;
        QVariant date;
        QString stored;   // empty: Null
    } cases[] = {
        {"A1", moment, "2026-03-31 23:59:58"},
        {"A2", moment, "2026-03-31 23:59:58"},
        {"A3", moment.addSecs(1), "2026-03-31 23:59:59"},
        {"A4", moment.addSecs(2), "2026-04-01 00:00:00"},
        {"A5", utc, "2026-03-31 23:59:58"},
        {"A6", utc.toLocalTime(), utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss")},
        {"A7", QDateTime(), ""},
        {"A8", moment, "2026-03-31 23:59:58"},
        {"A9", QDate(2026, 3, 31), "2026-03-31 00:00:00"},
        {"B1", QDate(2026, 3, 31), "2026-03-31 00:00:00"},
        {"B2", QDate(2026, 4, 1), "2026-04-01 00:00:00"},
        {"B3", QString("2026-04-02 08:00:00"), "2026-04-02 08:00:00"},
        {"B4", moment, "2026-03-31 23:59:58"},
    };
    // Nine rounds: more rows than one statement of the bulk path takes.
    constexpr int rounds = 9;
    QList<QVariantList> rows;
    for (int round = 0; round < rounds; ++round)
        for (const auto& c : cases)
            rows.append({QStringLiteral("%1-%2").arg(QLatin1String(c.symbol)).arg(round), c.date, round,
                         round % 3 == 0 ? QVariant(QString()) : round % 3 == 1 ? QVariant(QString("")) : QVariant(QString::fromUtf8("Zoë %1").arg(round))});
    ASSERT_EQ(db().bulkInsert("products", {"symbol", "price_date", "UserID", "secname"}, rows), int(std::size(cases)) * rounds);
    const QString asText = db().engine() == Engine::PostgreSQL ? "to_char(price_date, 'YYYY-MM-DD HH24:MI:SS')"
                                                               : "price_date";
    for (int round = 0; round < rounds; ++round)
        for (const auto& c : cases) {
            const QString symbol = QStringLiteral("%1-%2").arg(QLatin1String(c.symbol)).arg(round);
            const QVariant stored = db().scalar("SELECT " + asText + " FROM products WHERE symbol = ? AND UserID = ?",
                                                {symbol, round});
            if (c.stored.isEmpty())
                EXPECT_TRUE(stored.isNull()) << symbol.toStdString();
            else
                EXPECT_EQ(stored.toString(), c.stored) << symbol.toStdString();
        }
    EXPECT_EQ(db().scalar("SELECT count(*) FROM products").toInt(), int(std::size(cases)) * rounds);
    // The texts beside them: a null text Null, an empty one empty, each row
    // its own, on both engines.
    for (int round = 0; round < rounds; ++round) {
        const QVariant name = db().scalar("SELECT secname FROM products WHERE symbol = ?",
                                          {QStringLiteral("A1-%1").arg(round)});
        if (round % 3 == 0)
            EXPECT_TRUE(name.isNull()) << round;
        else if (round % 3 == 1)
            EXPECT_TRUE(!name.isNull() && name.toString().isEmpty()) << round;
        else
            EXPECT_EQ(name.toString(), QString::fromUtf8("Zoë %1").arg(round));
    }
}

// A bulk load stores each moment as a statement binding it does, whatever
// moment came before it: the same instant told in another kind of time or
// offset is another wall-clock time, and neighbouring rows of one moment
// share its text.
TEST_P(DBaseTest, BulkInsertStoresEachMomentAsAStatementDoes)
{
    const QDateTime utc(QDate(2026, 3, 31), QTime(23, 59, 58), Qt::UTC);
    const QVariant moments[] = {utc, utc, utc.toLocalTime(), utc.toOffsetFromUtc(3600), utc.toOffsetFromUtc(3600),
                                utc.toOffsetFromUtc(-7200), utc.toTimeZone(QTimeZone(7200)), utc.toTimeZone(QTimeZone(-3600)),
                                utc, QDateTime(), QDateTime(), utc.addSecs(1), utc.addSecs(1).toLocalTime(), utc.addSecs(1),
                                QVariant()};
    QList<QVariantList> rows;
    int n = 0;
    for (const QVariant& moment : moments) {
        const QVariant number = n % 3 == 0 ? QVariant() : n % 3 == 1 ? QVariant(qlonglong(-n) * 1000) : QVariant(n * 1000);
        rows.append({QStringLiteral("B%1").arg(n, 2, 10, QLatin1Char('0')), moment, n, number});
        db().Execute("INSERT INTO products (symbol, price_date, UserID, risk_cat) VALUES (?, ?, ?, ?)",
                     {QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0')), moment, n, number});
        ++n;
    }
    ASSERT_EQ(db().bulkInsert("products", {"symbol", "price_date", "UserID", "risk_cat"}, rows), n);
    const QString asText = db().engine() == Engine::PostgreSQL ? "to_char(price_date, 'YYYY-MM-DD HH24:MI:SS')"
                                                               : "price_date";
    const auto read = [&](const QString& prefix) {
        QStringList out;
        db().readRows("SELECT " + asText + ", UserID, risk_cat FROM products WHERE symbol LIKE ? ORDER BY symbol",
                      {prefix + "%"}, [&](QSqlQuery& q) {
                          while (q.next())
                              out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString()) + u'|'
                                         + q.value(1).toString() + u'|'
                                         + (q.value(2).isNull() ? QStringLiteral("<null>") : q.value(2).toString());
                      });
        return out;
    };
    const QStringList byStatement = read("S");
    ASSERT_EQ(byStatement.size(), n);
    EXPECT_EQ(read("B"), byStatement);
}

// Rows built in place store exactly what the same rows given as lists do,
// on both engines: dates shared by neighbouring rows or not, a date column
// given a text or nothing between them, texts null, empty and not, numbers
// and money.
TEST_P(DBaseTest, BulkRowsStoreWhatTheSameRowsAsListsStore)
{
    const QDateTime moment(QDate(2026, 3, 31), QTime(23, 59, 58));
    const QVariant dates[] = {moment, moment, QString("2026-04-02 08:00:00"), moment, QDateTime(), QDateTime(), moment,
                              QVariant(), moment, QDate(2026, 3, 31), QDate(2026, 3, 31), moment.addSecs(1),
                              QString("not a date"), moment.addSecs(1)};
    const QVariant texts[] = {QString(), QString(""), QString::fromUtf8("Zoë € 東京"), QVariant(), QString("a\tb")};
    const QStringList columns = {"symbol", "price_date", "secname", "UserID", "dividend"};
    constexpr int rounds = 30;   // more rows than one statement of the bulk path takes
    QList<QVariantList> lists;
    BulkRows built(int(columns.size()));
    int n = 0;
    for (int round = 0; round < rounds; ++round)
        for (const QVariant& date : dates) {
            const QVariant text = texts[n % std::size(texts)];
            const QVariant user = n % 4 == 0 ? QVariant() : QVariant(n);
            const QVariant money = n % 3 == 0 ? QVariant() : QVariant::fromValue(Currency::fromRaw(n * 101 - 7000));
            lists.append({QStringLiteral("L%1").arg(n, 4, 10, QLatin1Char('0')), date, text, user, money});
            QVariant* row = built.appendRow();
            const QVariantList values = {QStringLiteral("B%1").arg(n, 4, 10, QLatin1Char('0')), date, text, user, money};
            std::copy(values.begin(), values.end(), row);
            ++n;
        }
    ASSERT_EQ(db().bulkInsert("products", columns, lists), n);
    ASSERT_EQ(db().bulkInsert("products", columns, built), n);

    const QString asText = db().engine() == Engine::PostgreSQL ? "to_char(price_date, 'YYYY-MM-DD HH24:MI:SS')"
                                                               : "price_date";
    const auto read = [&](const QString& prefix) {
        QStringList out;
        db().readRows("SELECT symbol, " + asText + ", secname, UserID, dividend FROM products WHERE symbol LIKE ? "
                      "ORDER BY symbol",
                      {prefix + "%"}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              QStringList row;
                              for (int c = 1; c < 5; ++c)
                                  row << (q.value(c).isNull() ? QStringLiteral("<null>") : u'[' + q.value(c).toString() + u']');
                              out << row.join(u'|');
                          }
                      });
        return out;
    };
    const QStringList fromLists = read("L");
    ASSERT_EQ(fromLists.size(), n);
    EXPECT_EQ(read("B"), fromLists);
    // Rows filled over those of a larger batch after a rewind: only they
    // are written, each what it was given, Null over a text or a date.
    built.rewind();
    const int half = n / 2;
    for (int k = 0; k < half; ++k) {
        QVariant* row = built.appendRow();
        const QVariantList& values = lists[half - 1 - k];
        row[0].setValue(QStringLiteral("R%1").arg(half - 1 - k, 4, 10, QLatin1Char('0')));
        for (int c = 1; c < 5; ++c)
            row[c] = values[c];
    }
    EXPECT_EQ(built.size(), half);
    ASSERT_EQ(db().bulkInsert("products", columns, built), half);
    EXPECT_EQ(read("R"), fromLists.mid(0, half));
    // Each row its own date, whatever came before it.
    const char* const storedDates[] = {"2026-03-31 23:59:58", "2026-03-31 23:59:58", "2026-04-02 08:00:00",
                                       "2026-03-31 23:59:58", nullptr, nullptr, "2026-03-31 23:59:58", nullptr,
                                       "2026-03-31 23:59:58", "2026-03-31 00:00:00", "2026-03-31 00:00:00",
                                       "2026-03-31 23:59:59", nullptr, "2026-03-31 23:59:59"};
    static_assert(std::size(storedDates) == std::size(dates));
    for (int i = 0; i < n; ++i) {
        const char* const expected = storedDates[i % std::size(dates)];
        EXPECT_EQ(fromLists[i].section(u'|', 0, 0),
                  expected ? u'[' + QString::fromLatin1(expected) + u']' : QStringLiteral("<null>"))
            << i;
    }

    // A row of another width than the columns is refused, and nothing written.
    BulkRows narrow(2);
    QVariant* row = narrow.appendRow();
    row[0] = "NARROW";
    row[1] = moment;
    EXPECT_THROW(db().bulkInsert("products", columns, narrow), DbError);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM products WHERE symbol = 'NARROW'").toInt(), 0);
}

// The bulk path writes what a row-by-row insert would: every kind of value,
// including the characters that separate values and rows in a bulk stream.
TEST_P(DBaseTest, BulkInsertKeepsEveryKindOfValue)
{
    const QByteArray picture = QByteArray("\x00\x01\\\t\n\xff", 6).repeated(3);
    const QDateTime when(QDate(2026, 3, 31), QTime(23, 59, 58));
    const QStringList columns = {"symbol", "secname", "theText", "price", "factor", "dividend", "price_date",
                                 "autoprice", "UserID"};
    const QList<QVariantList> rows = {
        {"TAB", "a\tb", "line\nnext\r\nend", QVariant::fromValue(Price::fromRaw(123456789)), 0.1, 
         QVariant::fromValue(Currency::fromRaw(-12345)), when, true, 7},
        {"SLASH", "back\\slash \\N not null", QString::fromUtf8("Zoë € 東京"), QVariant(), -1.5e-9,
         QVariant::fromValue(Currency::fromRaw(0)), QVariant(), false, QVariant()},
        {"EMPTY", "", QVariant(), QVariant::fromValue(Price::fromRaw(1)), 1e300, QVariant(), when, QVariant(), -1},
    };
    ASSERT_EQ(db().bulkInsert("products", columns, rows), 3);

    auto rs = db().OpenRecordset("SELECT " + columns.join(", ") + " FROM products ORDER BY symbol");
    QList<QVariantList> read;
    for (; !rs->eof(); rs->MoveNext()) {
        QVariantList row;
        for (const QString& c : columns)
            row << rs->ColsWithNull(c);
        read << row;
    }
    ASSERT_EQ(read.size(), 3);
    const QVariantList& empty = read[0];
    const QVariantList& slash = read[1];
    const QVariantList& tab = read[2];
    EXPECT_EQ(tab[1].toString(), "a\tb");
    EXPECT_EQ(tab[2].toString(), "line\nnext\r\nend");
    EXPECT_EQ(tab[3].value<Price>(), Price::fromRaw(123456789));
    EXPECT_DOUBLE_EQ(tab[4].toDouble(), 0.1);
    EXPECT_EQ(tab[5].value<Currency>(), Currency::fromRaw(-12345));
    EXPECT_EQ(tab[6].toDateTime(), when);
    EXPECT_TRUE(tab[7].toBool());
    EXPECT_EQ(tab[8].toInt(), 7);
    EXPECT_EQ(slash[1].toString(), "back\\slash \\N not null") << "a written \\N is text, not Null";
    EXPECT_EQ(slash[2].toString(), QString::fromUtf8("Zoë € 東京"));
    EXPECT_TRUE(slash[3].isNull());
    EXPECT_DOUBLE_EQ(slash[4].toDouble(), -1.5e-9);
    EXPECT_TRUE(slash[6].isNull());
    EXPECT_FALSE(slash[7].toBool());
    EXPECT_TRUE(slash[8].isNull());
    EXPECT_EQ(empty[1].toString(), "");
    EXPECT_FALSE(empty[1].isNull()) << "an empty text stays empty, not Null";
    EXPECT_TRUE(empty[2].isNull());
    EXPECT_DOUBLE_EQ(empty[4].toDouble(), 1e300);
    EXPECT_EQ(empty[8].toInt(), -1);

    ASSERT_EQ(db().bulkInsert("clients", {"Surname", "HasImage", "Image"}, {{"Pictured", true, picture}}), 1);
    EXPECT_EQ(db().scalar("SELECT Image FROM clients WHERE Surname = ?", {"Pictured"}).toByteArray(), picture);
}

// A load larger than one piece of the bulk stream: the texts come back as
// they went, whichever character (an escaped one, the bytes of a character
// of several) falls where one piece ends and the next begins, and whether
// the rows came as lists or as BulkRows, plain texts among the others.
TEST_P(DBaseTest, ALargeBulkLoadKeepsEveryTextWhole)
{
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("\\"), QStringLiteral("\t"), QStringLiteral("\n"),
                              QStringLiteral("\r"), QStringLiteral("\\N"), QString::fromUtf8("\u20ac"),
                              QString::fromUtf8("\U0001F600"), QStringLiteral("bc")};
    QList<QVariantList> rows;
    for (int i = 0; i < 400; ++i) {
        // Lengths that move every boundary across the pieces and their bytes.
        QString memo = QString(i % 11, u'x');
        while (memo.size() < 3000 + i)
            memo += pieces[(memo.size() + i) % std::size(pieces)];
        const QString& piece = pieces[i % std::size(pieces)];
        const QVariant text = i % 5 == 0 ? QVariant(QString()) : i % 5 == 1 ? QVariant(QString("")) : QVariant(piece + QString::number(i) + piece);
        rows.append({QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), text, memo});
    }
    for (int i = 0; i < 400; ++i) {
        // Plain texts of every length beside ones to escape or encode.
        QString memo = i % 3 == 0 ? QString(2000 + i, QLatin1Char(char('a' + i % 26))) : rows[i][2].toString().left(1000 + i);
        if (memo.back().isHighSurrogate())
            memo.chop(1);   // a whole character
        const QVariant text = i % 4 == 0 ? rows[i][1] : QVariant(QStringLiteral("plain text %1").arg(i));
        rows.append({QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), text, memo});
    }
    const QStringList columns = {"symbol", "secname", "theText"};
    ASSERT_EQ(db().bulkInsert("products", columns, rows.mid(0, 400)), 400);
    BulkRows built(3);
    for (qsizetype r = 400; r < rows.size(); ++r)
        std::copy(rows[r].cbegin(), rows[r].cend(), built.appendRow());
    ASSERT_EQ(db().bulkInsert("products", columns, built), 400);
    int at = 0;
    for (auto rs = db().OpenRecordset("SELECT symbol, secname, theText FROM products ORDER BY symbol"); !rs->eof();
         rs->MoveNext(), ++at) {
        ASSERT_LT(at, rows.size());
        const QVariantList& row = rows[at];
        EXPECT_EQ(rs->ColsWithNull("symbol").toString(), row[0].toString());
        const QVariant secname = rs->ColsWithNull("secname");
        EXPECT_EQ(secname.isNull(), row[1].toString().isNull()) << at;
        EXPECT_EQ(secname.toString(), row[1].toString()) << at;
        EXPECT_EQ(rs->ColsWithNull("theText").toString(), row[2].toString()) << at;
    }
    EXPECT_EQ(at, rows.size());
}

// A refused row refuses the whole load, and the connection goes on working.
TEST_P(DBaseTest, ATableABulkLoadAtLeastDoublesIsAnalysedOnceTheLoadCommits)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite plans without gathered statistics";
    // What the planner's statistics count: -1 or 0 before any analysis.
    auto counted = [&] {
        return db().scalar("SELECT reltuples FROM pg_class WHERE oid = to_regclass('options')").toDouble();
    };
    int loaded = 0;
    auto load = [&](int n) {
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i)
            rows.append({1, QStringLiteral("Section %1").arg(loaded++)});
        db().bulkInsert("options", {"userid", "section"}, rows);
    };
    struct Case {
        const char* name;
        int rows;
        enum { Alone, Committed, RolledBack } how;
        double expected;  ///< 0: not analysed yet
    };
    const Case cases[] = {
        {"a small load", 500, Case::Alone, 0},
        {"a load rolled back", 3000, Case::RolledBack, 0},
        {"a load in a transaction, counted at its commit", 2000, Case::Committed, 2500},
        {"a load smaller than the table", 1500, Case::Alone, 2500},
        {"loads since reaching the table's count", 1000, Case::Alone, 5000},
    };
    for (const Case& c : cases) {
        if (c.how == Case::Alone) {
            load(c.rows);
        } else {
            DBase::Transaction tx(db());
            load(c.rows);
            EXPECT_LE(counted(), 0) << c.name << ": nothing is analysed inside the transaction";
            if (c.how == Case::Committed)
                tx.commit();
            else
                loaded -= c.rows;
        }
        if (c.expected == 0)
            EXPECT_LE(counted(), 0) << c.name;
        else
            EXPECT_EQ(counted(), c.expected) << c.name;
    }
}

namespace {

// A read of the server's catalogue views (pg_stats). They check
// the rights on, or describe, every table and index they pass, and one that
// another suite drops on the shared server meanwhile can fail the read
// ("could not open relation with OID"): it is asked again then.
QVariant readCatalogue(DBase& db, const QString& sql, const QVariantList& params = {})
{
    for (int attempt = 1;; ++attempt) {
        try {
            return db.scalar(sql, params);
        } catch (const DbError&) {
            if (attempt == 3)
                throw;
        }
    }
}

// The name of the search index of the office's contacts on a column. The
// index definitions are matched here, not in the query: a condition on
// pg_indexes' definition may be evaluated before the schema's, for the
// indexes of every schema, and the definition of one another suite drops
// meanwhile fails the whole read; selected, only this schema's are written out.
QString contactsSearchIndexOn(DBase& db, const QString& column)
{
    const QString expression = QStringLiteral("(lower((%1)::text)").arg(column);
    for (int attempt = 1;; ++attempt) {
        try {
            QString found;
            db.readRows(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                       "AND tablename = 'clients' ORDER BY indexname"),
                        {}, [&](QSqlQuery& q) {
                            while (q.next())
                                if (found.isEmpty() && q.value(1).toString().contains(expression))
                                    found = q.value(0).toString();
                        });
            return found;
        } catch (const DbError&) {
            if (attempt == 3)
                throw;
        }
    }
}

} // namespace

// The analysis after a load gathers what the Find's searches plan with (the
// searched columns and the expressions of the search indexes) on a sample the
// size of the load's statistics target, or of the server's own when smaller,
// and leaves the rows marked visible for index-only reads.
TEST_P(DBaseTest, ALoadedTableIsVacuumedAndAnalysedOnASample)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite plans without gathered statistics";
    int loaded = 0;
    auto load = [&](int n) {
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i, ++loaded)
            rows.append({QStringLiteral("Surname %1").arg(loaded), QStringLiteral("Name %1").arg(loaded), 1});
        db().bulkInsert("clients", {"Surname", "Name", "userid"}, rows);
    };
    // The bounds of a column's histogram (at most one more than its target),
    // -1 when the column has no statistics.
    auto bounds = [&](const QString& table, const QString& column) {
        const QVariant n =
            readCatalogue(db(), "SELECT COALESCE(array_length(histogram_bounds::text::text[], 1), 0) FROM pg_stats "
                                "WHERE schemaname = current_schema() AND tablename = ? AND attname = ?",
                          {table, column});
        return n.isValid() ? n.toInt() : -1;
    };
    const QString surnameSearch = contactsSearchIndexOn(db(), QStringLiteral("surname"));
    ASSERT_FALSE(surnameSearch.isEmpty());
    const QString serverOwn = db().scalar("SELECT current_setting('default_statistics_target')").toString();

    struct Case {
        const char* name;
        const char* serverTarget;  ///< the connection's default_statistics_target, or null for the server's
        int rows;
        int maxBounds;
    };
    // A histogram of at most 11 bounds: the sample of 3,000 rows that sorting
    // 50,000 contacts' case-insensitive texts affords after an import.
    const Case cases[] = {
        {"the server's default", nullptr, 3000, 11},
        {"a server that samples less", "5", 3000, 6},
    };
    for (const Case& c : cases) {
        if (c.serverTarget)
            db().Execute(QStringLiteral("SET default_statistics_target = %1").arg(QLatin1String(c.serverTarget)));
        // Counted, not read off the visibility map: on a server other
        // sessions share, an older snapshot of theirs keeps the vacuum from
        // marking the new rows visible to everyone.
        const QString vacuums = QStringLiteral("SELECT pg_stat_get_vacuum_count(to_regclass('clients'))");
        const qint64 vacuumedBefore = db().scalar(vacuums).toLongLong();
        load(c.rows);
        for (const auto& [table, column] : {std::pair{QStringLiteral("clients"), QStringLiteral("surname")},
                                            std::pair{QStringLiteral("clients"), QStringLiteral("name")},
                                            std::pair{surnameSearch, QStringLiteral("lower")}}) {
            const int n = bounds(table, column);
            EXPECT_GT(n, 1) << c.name << ": " << table.toStdString() << "." << column.toStdString() << " is analysed";
            EXPECT_LE(n, c.maxBounds) << c.name << ": " << table.toStdString() << "." << column.toStdString();
        }
        EXPECT_EQ(db().scalar("SELECT current_setting('default_statistics_target')").toString(),
                  c.serverTarget ? QString::fromLatin1(c.serverTarget) : serverOwn)
            << c.name << ": the connection's setting is its own again";
        EXPECT_GT(db().scalar(vacuums).toLongLong(), vacuumedBefore) << c.name << ": vacuumed";
    }
    db().Execute("RESET default_statistics_target");
}

// Every column of a loaded table has statistics after the load, not only the
// indexed ones: the Find plans its prefix searches with the statistics of the
// search indexes' expressions, which an analysis of named columns skips, and
// the list wizard's conditions and the growth alerts name columns no index
// holds (a city, a personal field, the moment added).
TEST_P(DBaseTest, ALoadedTableIsAnalysedOnEveryColumnItsSearchesRead)
{
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite plans without gathered statistics";
    const QDateTime added(QDate(2026, 3, 2), QTime(9, 30));
    QList<QVariantList> contacts;
    QList<QVariantList> personal;
    for (int i = 0; i < 3000; ++i) {
        contacts.append({i + 1, QStringLiteral("Surname %1").arg(i % 400), QStringLiteral("Name %1").arg(i),
                         QStringLiteral("Company %1").arg(i % 50), i % 3 ? QStringLiteral("Client") : QStringLiteral("Prospect"),
                         QStringLiteral("City %1").arg(i % 20), 1 + i % 4, added.addSecs(i)});
        personal.append({i + 1, i % 2 ? QStringLiteral("Golf") : QStringLiteral("Chess")});
    }
    {
        DBase::Transaction tx(db());
        db().bulkInsert("clients", {"id", "Surname", "Name", "Field1", "PersType", "HCity", "userid", "addedon"}, contacts);
        db().bulkInsert("clntudf", {"id", "udf2"}, personal);
        tx.commit();
    }
    QStringList missing;
    const auto expect = [&](const QString& table, const QString& column) {
        if (readCatalogue(db(), "SELECT count(*) FROM pg_stats WHERE schemaname = current_schema() AND tablename = ? "
                                "AND attname = ?",
                          {table, column})
                .toInt()
            == 0)
            missing << table + u'.' + column;
    };
    for (const char* column : {"surname", "name", "field1", "perstype", "hcity", "userid", "addedon"})
        expect(QStringLiteral("clients"), QString::fromLatin1(column));
    for (const char* searched : {"surname", "name", "field1"}) {
        const QString index = contactsSearchIndexOn(db(), QString::fromLatin1(searched));
        ASSERT_FALSE(index.isEmpty()) << searched;
        expect(index, QStringLiteral("lower"));
    }
    expect(QStringLiteral("clntudf"), QStringLiteral("udf2"));
    EXPECT_TRUE(missing.isEmpty()) << "without statistics: " << missing.join(QStringLiteral(", ")).toStdString();
}

TEST_P(DBaseTest, BulkInsertThatBreaksAKeyInsertsNothing)
{
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "Taken"});
    // The duplicate last, and among rows that go out in one statement with it.
    for (const int at : {2000, 1001}) {
        QList<QVariantList> rows;
        for (int i = 0; i < 2000; ++i)
            rows.append({1, QStringLiteral("Section %1").arg(i)});
        rows.insert(at, {1, "TAKEN"});
        try {
            db().bulkInsert("options", {"userid", "section"}, rows);
            ADD_FAILURE() << "the duplicate key at " << at << " was accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.text().toStdString();
        }
        EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 1) << at;
    }
    EXPECT_EQ(db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {2, "After"}), 1);

    DBase::Transaction tx(db());
    EXPECT_THROW(db().bulkInsert("options", {"userid", "section"}, {{2, "after"}}), DbError);
    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {3, "Inside"});
    tx.commit();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 3) << "the open transaction survives the refusal";
}

// Keys taken for a bulk insert are the table's own: written explicitly they
// fit, and a row inserted afterwards gets a key past them.
TEST_P(DBaseTest, ReservedKeysAreNotHandedOutAgain)
{
    const qint64 first = db().insertReturningKey("INSERT INTO invoice (accid, type) VALUES (?, ?)", {1, 0});
    db().Execute("DELETE FROM invoice WHERE id = ?", {first});
    EXPECT_THROW(db().reserveKeys("invoice", 3), DbError) << "outside a transaction";
    DBase::Transaction tx(db());
    const QList<qint64> keys = db().reserveKeys("invoice", 3);
    ASSERT_EQ(keys.size(), 3);
    EXPECT_GT(keys[0], first) << "a deleted row's key is not reused";
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_LT(keys[1], keys[2]);
    QList<QVariantList> rows;
    for (qint64 k : keys)
        rows.append({k, 1, 0});
    db().bulkInsert("invoice", {"id", "accid", "type"}, rows);
    const qint64 after = db().insertReturningKey("INSERT INTO invoice (accid, type) VALUES (?, ?)", {1, 0});
    EXPECT_GT(after, keys[2]);
    EXPECT_TRUE(db().reserveKeys("invoice", 0).isEmpty());
    EXPECT_THROW(db().reserveKeys("nosuchtable", 1), DbError);
    tx.commit();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM invoice").toInt(), 4);
}

TEST_P(DBaseTest, TheChangeMarkMovesWithEveryCommittedChangeAndOnlyThen)
{
    // On PostgreSQL the mark is the server's snapshot, which any session's
    // transaction moves (the suites share one server): there it is checked
    // only to move, which is what keeps a stale value from being returned.
    const bool ownFile = GetParam() == Engine::SQLite;
    const std::optional<QString> start = db().changeMark();
    ASSERT_TRUE(start.has_value());
    db().scalar("SELECT count(*) FROM options");
    if (ownFile) {
        EXPECT_EQ(db().changeMark(), start) << "a read changes nothing";
    }
    EXPECT_NE(second().changeMark(), start) << "another connection's mark is its own";

    db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {1, "mine"});
    const std::optional<QString> afterOwn = db().changeMark();
    EXPECT_NE(afterOwn, start) << "a change on this connection";

    second().Execute("UPDATE options SET section = ? WHERE userid = ?", {"theirs", 1});
    const std::optional<QString> afterOther = db().changeMark();
    EXPECT_NE(afterOther, afterOwn) << "a change committed on another connection";
    if (ownFile) {
        EXPECT_EQ(db().changeMark(), afterOther);
    }

    {
        DBase::Transaction tx(db());
        EXPECT_EQ(db().changeMark(), std::nullopt) << "nothing read inside a transaction may be kept";
    }
    EXPECT_TRUE(db().changeMark().has_value());
}

TEST_P(DBaseTest, EachRowOfARewriteIsBoundStraightToTheEngineOnSqliteAlone)
{
    for (int user = 1; user <= 3; ++user)
        db().Execute("INSERT INTO options (userid, section) VALUES (?, ?)", {user, "old"});
    const QString sql = QStringLiteral("UPDATE options SET section = ? WHERE userid = ?");
    qint64 changed = -1;
    const bool ran = db().executeEachRow(sql, {{"one", 1}, {"three", 3}, {"none", 9}}, &changed);
    ASSERT_EQ(ran, GetParam() == Engine::SQLite);
    auto rs = db().OpenRecordset("SELECT section FROM options ORDER BY userid");
    QStringList sections;
    for (; !rs->eof(); rs->MoveNext())
        sections << rs->Cols("section").toString();
    if (!ran) {
        EXPECT_EQ(sections, QStringList({"old", "old", "old"})) << "nothing is run where the engine cannot";
        return;
    }
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(sections, QStringList({"one", "old", "three"}));
    EXPECT_THROW(db().executeEachRow(sql, {{"one", 1, 2}}), DbError) << "a row of too many values";
    EXPECT_THROW(db().executeEachRow(sql, {{QString(QChar(0)), 1}}), DbError) << "a text that cannot be stored";
}
