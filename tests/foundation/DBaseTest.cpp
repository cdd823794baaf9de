#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QTemporaryDir>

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
