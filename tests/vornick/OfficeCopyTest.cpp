/*
 * Copies a whole office between an SQLite file and a PostgreSQL schema, in either direction, and
 * checks values, keys, indexes, versions and refusals. In OfficeCopyTest the source is db() on the
 * engine under test, while target() opens the other engine on first use; fill() writes awkward
 * values, copy() runs the copy and differences() compares the two sides table by table in a form
 * both engines share. Progress callbacks also serve to cancel a copy or cut its server session at
 * a chosen moment. ServerDatabaseTest covers what comes before a copy to a server: finding or
 * creating the database.
 */
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/LocalTimeZone.h"
#include "support/QtPrinters.h"
#include "vornick/OfficeCopy.h"
#include "vornick/OfficeFile.h"
#include "vornick/ServerDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ctime>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

// The random 64-bit number, in lower-case hex, keeps runs that share a server from meeting each
// other's schemas, roles and databases. With a short prefix the name stays far below PostgreSQL's
// limit of 63 bytes: copy_ and at most 16 digits make 21.
QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->generate64(), 0, 16);
}

/// The 3 MB document of the tests: bytes of every value, seeded.
QByteArray largeDocument()
{
    // 3,145,745 bytes: the 17 extra keep the size off a round block boundary, so a lost last piece
    // would show. The bytes may start uninitialised because the loop writes every one.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator random(150);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

/// Every value of a table in one engine-blind form, rows in key order: the
/// copy must give the same list on the other engine.
QStringList tableValues(DBase& db, const TableDef& table)
{
    // Columns are named in schema order rather than fetched with a star, so position c in a result
    // row is table.columns[c] whatever order the engine stores them in.
    QStringList names;
    for (const ColumnDef& c : table.columns)
        names << SqlDialect::identifier(c.name);
    QStringList rows;
    db.readRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(names.join(u','), table.name, table.key), {},
                [&](QSqlQuery& q) {
                    while (q.next()) {
                        QStringList row;
                        for (int c = 0; c < table.columns.size(); ++c) {
                            const ColumnType type = table.columns[c].type;
                            const QVariant v = SqlDialect::fromStorage(q.value(c), type);
                            // A null gets a mark of its own, so that a null turned into an empty
                            // text by the copy shows as a difference.
                            if (!v.isValid() || v.isNull()) {
                                row << QStringLiteral("<null>");
                                continue;
                            }
                            switch (type) {
                            case ColumnType::Date: row << v.toDateTime().toString(Qt::ISODate); break;
                            case ColumnType::Currency: row << QString::number(v.value<Currency>().raw()); break;
                            case ColumnType::Price: row << QString::number(v.value<Price>().raw()); break;
                            case ColumnType::Boolean: row << (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")); break;
                            // 17 significant digits are enough to tell any two doubles apart;
                            // fewer could hide a change in the last bits.
                            case ColumnType::Double: row << QString::number(v.toDouble(), 'g', 17); break;
                            case ColumnType::Binary: {
                                const QByteArray bytes = v.toByteArray();
                                row << QStringLiteral("%1 bytes %2").arg(bytes.size()).arg(QString::fromLatin1(
                                           QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
                                break;
                            }
                            default: row << v.toString(); break;
                            }
                        }
                        rows << row.join(QStringLiteral(" | "));
                    }
                });
    return rows;
}

/// The copy between the test's engine and the other one: from an office
/// file to a schema of its own on the PostgreSQL test server, and from the
/// PostgreSQL office to a new office file.
class OfficeCopyTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base call only returns from that call, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam() == Engine::SQLite) {
            const auto pg = postgresSettings();
            if (!pg)
                GTEST_SKIP() << "no PostgreSQL test server (set TAVRELL_TEST_PG)";
            m_target = *pg;
            // m_schema is set only on this path and stays empty when the target is a file, which
            // tells TearDown whether there is a schema to drop. It is kept apart from m_target
            // because a test may point m_target elsewhere.
            m_target.schema = m_schema = uniqueName("copy");
            DBase admin;
            ASSERT_TRUE(admin.DBInit(*pg));
            admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(m_target.schema));
        } else {
            m_target = ConnectionSettings::sqlite(tempPath(QStringLiteral("copy.db")));
            createOwnerOnlyFile(m_target.path);
        }
    }
    void TearDown() override
    {
        // The target's connection goes first: a transaction still open on it would hold locks that
        // DROP SCHEMA waits for.
        m_to.reset();
        if (!m_schema.isEmpty()) {
            DBase db;
            if (db.DBInit(*postgresSettings()))
                db.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
        }
        DbTest::TearDown();
    }

    // Opens the target on first use and keeps the connection. After m_to.reset() the next call
    // opens a new one to whatever m_target then names; tests use this to look through a fresh
    // session or at another file. The open is checked by EXPECT because GoogleTest's ASSERT needs
    // a function returning void.
    DBase& target()
    {
        if (!m_to) {
            m_to = std::make_unique<DBase>();
            QString error;
            EXPECT_TRUE(m_to->openAsIs(m_target, &error)) << error.toStdString();
        }
        return *m_to;
    }

    /// Rows of every kind of value the office keeps.
    void fill()
    {
        DBase::Transaction tx(db());
        const QStringList texts = {QStringLiteral("O'Brien \"the elder\" \\ 100% _done_"),
                                   QStringLiteral("Ελληνικά, Русский, 日本語, עברית 😀"),
                                   QStringLiteral("tab\there\nnew line\r\nand back"), QString()};
        for (int i = 0; i < texts.size(); ++i)
            db().Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("copytest"), texts[i].isNull() ? QVariant() : QVariant(texts[i]), i + 1, 0});
        // Three situations: a time one second before the year 2000 with a negative amount; a leap
        // day at midnight with a raw price of 1 and the largest amount; and a row with its first
        // three columns filled and all else null.
        const QList<QVariantList> trades = {
            {1, 2, 1, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), 100.5,
             QVariant::fromValue(Price::fromRaw(123456789012LL)), QVariant::fromValue(Currency::fromRaw(-12345)),
             true, QStringLiteral("A")},
            {1, 3, 2, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), 0.1,
             QVariant::fromValue(Price::fromRaw(1)), QVariant::fromValue(Currency::largest()), false, QString()},
            {2, 3, 17, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        };
        // More than a batch, so that a copy is also stopped inside a table.
        QList<QVariantList> rows;
        // 2000 rounds of three rows make the 6000 that later tests count, so Trades has to stay
        // divisible by three.
        for (int n = 0; n < Trades / 3; ++n)
            rows << trades;
        db().bulkInsert(QStringLiteral("trans"),
                        {QStringLiteral("acc_id"), QStringLiteral("prod_id"), QStringLiteral("typeoftrans"),
                         QStringLiteral("transdate"), QStringLiteral("bsquant"), QStringLiteral("unitprice"),
                         QStringLiteral("otherexp"), QStringLiteral("SolicitedTrade"), QStringLiteral("risk_cat")},
                        rows);
        // The length 14 is given because the text has a zero byte inside, 5 letters before it and
        // 8 after; without it the array would end at the zero byte.
        for (const QVariant& document : {QVariant(largeDocument()), QVariant(QByteArray("small\0document", 14)), QVariant()})
            db().Execute(QStringLiteral("INSERT INTO RefDocuments (addedon, addedby, document) VALUES (?, ?, ?)"),
                         {QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)), 3, document});
        db().Execute(QStringLiteral("INSERT INTO RSSFeeds DEFAULT VALUES"));
        tx.commit();
    }

    CopiedOffice copy(bool replace = false, const CopyProgress& progress = {})
    {
        return OfficeCopy::copy(db(), target(), replace, progress);
    }

    /// What differs between the office and its copy, table by table.
    QStringList differences()
    {
        QStringList found;
        for (const TableDef& t : Schema::office().tables()) {
            const QStringList office = tableValues(db(), t);
            const QStringList copied = tableValues(target(), t);
            // Both row texts are put in by one arg call: with chained calls, a percent sign and
            // digit in the first would be taken for a place marker.
            if (office != copied)
                found << QStringLiteral("%1: %2 rows in the office, %3 in the copy, first differing: %4 / %5")
                             .arg(t.name)
                             .arg(office.size())
                             .arg(copied.size())
                             .arg(office.value(0), copied.value(0));
        }
        return found;
    }

    static constexpr int Trades = 6000;
    ConnectionSettings m_target;
    QString m_schema;  ///< the target's schema on the server, dropped after
    std::unique_ptr<DBase> m_to;
};

TEST_P(OfficeCopyTest, CopiesEveryTableValueByValueWithItsIndexes)
{
    fill();
    QStringList texts;
    qint64 lastDone = -1;
    qint64 total = 0;
    const CopiedOffice copied = copy(false, [&](const QString& text, qint64 done, qint64 all) {
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
        EXPECT_GE(done, lastDone);
        lastDone = done;
        total = all;
        return true;
    });
    EXPECT_EQ(differences(), QStringList());
    EXPECT_EQ(copied.tables, Schema::office().tables().size());
    EXPECT_EQ(copied.documents, 1);
    EXPECT_EQ(copied.missing, QStringList());
    EXPECT_EQ(lastDone, total);
    // Progress is measured in rows: the total announced to the callback equals the rows reported
    // as copied, and the last call reached it.
    EXPECT_EQ(copied.rows, total);

    // Every table of the schema, RSSFeeds and the later ones included, in its order.
    QStringList expected{QStringLiteral("Opening database...")};
    for (const TableDef& t : Schema::office().tables())
        expected << QStringLiteral("Creating '%1' Table...").arg(t.name);
    expected << QStringLiteral("Finishing...");
    EXPECT_EQ(texts, expected);

    // The copy is an office of this version, made from the schema.
    EXPECT_EQ(OfficeCopy::inspect(target()).holds, CopyTarget::Holds::Office);
    EXPECT_EQ(target().scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), Schema::version());
    EXPECT_EQ(target().scalar(QStringLiteral("SELECT count(*) FROM choices WHERE Descrpn = ?"),
                              {QStringLiteral("o'BRIEN \"THE ELDER\" \\ 100% _DONE_")})
                  .toInt(),
              1)
        << "text compares without regard to case";
    // Collects the indexes the target's dialect has a statement for; an empty statement leaves
    // that index out. Names are lowered on both sides because PostgreSQL folds unquoted names to
    // lower case.
    QStringList indexes;
    for (const TableDef& t : Schema::office().tables())
        for (const IndexDef& i : t.indexes)
            if (!target().dialect().createIndexSql(t, i).isEmpty())
                indexes << i.name.toLower();
    QStringList stored;
    target().readRows(target().engine() == Engine::PostgreSQL
                          ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                          : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
                      {}, [&](QSqlQuery& q) {
                          while (q.next())
                              stored << q.value(0).toString().toLower();
                      });
    // Checked in one direction only, as an engine also has indexes of its own, such as those
    // PostgreSQL makes for primary keys.
    for (const QString& index : std::as_const(indexes))
        EXPECT_TRUE(stored.contains(index)) << index.toStdString();
}

// In Berlin the clock jumps from 02:00 to 03:00 on 2024-03-31, so 02:30 does not exist that day,
// and on 2024-10-27 it comes twice. A copy that went through local time could move the first by an
// hour. The values therefore enter as text and are read back as text, with no date type on the
// test's side to shift them.
TEST_P(OfficeCopyTest, ATimeTheChangeToSummerTimeSkipsIsCopiedAsStored)
{
    const LocalTimeZone berlin("Europe/Berlin");
    const QStringList stored = {QStringLiteral("2024-03-31 02:30:00"), QStringLiteral("2024-10-27 02:30:00"),
                                QStringLiteral("1999-12-31 23:59:59")};
    for (const QString& when : stored)
        db().Execute(QStringLiteral("INSERT INTO trans (acc_id, transdate) VALUES (?, ?)"), {1, when});
    copy();
    const QString asText = target().engine() == Engine::PostgreSQL
        ? QStringLiteral("SELECT to_char(transdate, 'YYYY-MM-DD HH24:MI:SS') FROM trans ORDER BY id")
        : QStringLiteral("SELECT transdate FROM trans ORDER BY id");
    QStringList copied;
    target().readRows(asText, {}, [&](QSqlQuery& q) {
        while (q.next())
            copied << q.value(0).toString();
    });
    EXPECT_EQ(copied, stored);
}

// The deleted row had the highest key the office gave, but is no longer in the table. If kept is 5
// and deleted 6, a counter set from MAX(id) would give 6 again in the copy; the test wants more
// than 6, so that an old key never comes to mean a new row.
TEST_P(OfficeCopyTest, KeysGivenInTheCopyFollowEveryKeyTheOfficeGave)
{
    fill();
    const qint64 kept = db().insertReturningKey(QStringLiteral("INSERT INTO choices (tag, idx) VALUES (?, ?)"),
                                                {QStringLiteral("copytest"), 10});
    const qint64 deleted = db().insertReturningKey(QStringLiteral("INSERT INTO choices (tag, idx) VALUES (?, ?)"),
                                                   {QStringLiteral("copytest"), 11});
    db().Execute(QStringLiteral("DELETE FROM choices WHERE id = ?"), {deleted});
    copy();
    const qint64 next = target().insertReturningKey(QStringLiteral("INSERT INTO choices (tag, idx) VALUES (?, ?)"),
                                                    {QStringLiteral("copytest"), 12});
    EXPECT_GT(next, deleted) << "kept " << kept;
    const qint64 trade = target().insertReturningKey(QStringLiteral("INSERT INTO trans (acc_id) VALUES (?)"), {9});
    EXPECT_EQ(trade, db().scalar(QStringLiteral("SELECT MAX(id) FROM trans")).toLongLong() + 1);
}

TEST_P(OfficeCopyTest, AnOfficeWhoseEmployeesShareALogonIsCopiedWholeAsItIs)
{
    // An older office: two employees of one logon, and so no index keeping logons unique.
    db().Execute(QStringLiteral("DROP INDEX ix_users_employee_logon"));
    // bob and BOB are one logon where text compares without regard to case, so a unique index
    // could not be built over these rows; the copy must still bring both.
    for (const auto& [name, logon] : {std::pair{"Bob Brown", "bob"}, std::pair{"Bobby Black", "BOB"}})
        db().Execute(QStringLiteral("INSERT INTO users (Name, Logon, accLevel, type, Num) VALUES (?, ?, 1, 0, 0)"),
                     {QString::fromLatin1(name), QString::fromLatin1(logon)});
    copy();
    EXPECT_EQ(target().scalar(QStringLiteral("SELECT count(*) FROM users WHERE Logon = ?"), {QStringLiteral("bob")}).toInt(), 2);
    EXPECT_TRUE(differences().isEmpty()) << differences().join(u'\n').toStdString();
}

TEST_P(OfficeCopyTest, ASecondCopyIsRefusedAndReplacesOnlyWhenAgreed)
{
    fill();
    copy();
    // This row tells the old copy from the new: still absent from the target after the refusal,
    // and there once the copy is replaced.
    db().Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("copytest"), QStringLiteral("added since"), 99, 0});
    try {
        copy();
        ADD_FAILURE() << "a second copy was not refused";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("already holds an office"))) << e.text().toStdString();
    }
    EXPECT_EQ(target().scalar(QStringLiteral("SELECT count(*) FROM choices WHERE Descrpn = ?"),
                              {QStringLiteral("added since")})
                  .toInt(),
              0);
    copy(true);
    EXPECT_EQ(differences(), QStringList());
}

TEST_P(OfficeCopyTest, AnOfficeOfAnotherVersionIsNeitherCopiedNorReplaced)
{
    fill();
    copy();
    target().Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("6")});
    EXPECT_EQ(OfficeCopy::inspect(target()).holds, CopyTarget::Holds::OtherVersion);
    try {
        copy(true);
        ADD_FAILURE() << "an office of version 6 was replaced";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("schema version 6"))) << e.text().toStdString();
    }
    EXPECT_EQ(target().scalar(QStringLiteral("SELECT count(*) FROM trans")).toInt(), Trades);

    // Nor is an office of another version the source of a copy.
    db().Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("4.2")});
    // The target still says 6, yet the message must name 4.2: the source's version has to be
    // checked before the target's.
    try {
        copy(true);
        ADD_FAILURE() << "an office of version 4.2 was copied";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("schema version 4.2"))) << e.text().toStdString();
    }
}

TEST_P(OfficeCopyTest, AnOfficeIsNotCopiedIntoItself)
{
    fill();
    // Replacing is agreed to here, so the refusal has to come from recognising the office as its
    // own target, before any of the rows about to be read are cleared.
    EXPECT_THROW(OfficeCopy::copy(db(), second(), true), OfficeFileError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM trans")).toInt(), Trades);
}

TEST_P(OfficeCopyTest, ADatabaseOfOtherTablesIsNotWrittenInto)
{
    target().Execute(QStringLiteral("CREATE TABLE ledger_of_another_program (x integer)"));
    EXPECT_EQ(OfficeCopy::inspect(target()).holds, CopyTarget::Holds::OtherTables);
    EXPECT_THROW(copy(true), OfficeFileError);
    EXPECT_EQ(OfficeCopy::inspect(target()).tables, QStringList{QStringLiteral("ledger_of_another_program")});
}

TEST_P(OfficeCopyTest, CancelLeavesTheTargetAsItWas)
{
    fill();
    // Between two tables, and inside one, its first batch written.
    for (const bool inside : {false, true}) {
        bool asked = false;
        qint64 before = -1;
        EXPECT_THROW(copy(false,
                          [&](const QString& text, qint64 done, qint64) {
                              if (text != QStringLiteral("Creating 'trans' Table..."))
                                  return true;
                              if (before < 0)
                                  before = done;
                              // Suppose 40 rows are done when trans begins. Between tables, the
                              // first call stores 40 and stops at once. Inside, 40 > 40 is false
                              // and the copy goes on, until a call with, say, 540 stops it after
                              // rows of trans were written.
                              asked = asked || !inside || done > before;
                              return !asked;
                          }),
                     OfficeCopyCancelled)
            << inside;
        EXPECT_TRUE(asked) << inside;
        // The second round copies without permission to replace, so it also depends on the first
        // having left nothing.
        EXPECT_EQ(OfficeCopy::inspect(target()).holds, CopyTarget::Holds::Nothing) << inside;
    }
    // And the source is free again for its workstations.
    db().Execute(QStringLiteral("INSERT INTO RSSFeeds DEFAULT VALUES"));
}

TEST_P(OfficeCopyTest, AServerSessionKilledHalfWayLeavesTheTargetEmpty)
{
    fill();
    // The server's side of the copy: the target on the way to a server, the
    // source on the way back to a file.
    DBase& server = GetParam() == Engine::SQLite ? target() : db();
    const int process = server.serverProcessId();
    ASSERT_GT(process, 0);
    ConnectionSettings adminSettings = *postgresSettings();
    DBase admin;
    ASSERT_TRUE(admin.DBInit(adminSettings));
    bool killed = false;
    // The callback keeps returning true, so the failure comes from the lost session and not from a
    // cancel. The test leaves open which exception that gives.
    EXPECT_ANY_THROW(copy(false, [&](const QString& text, qint64, qint64) {
        if (!killed && text == QStringLiteral("Creating 'trans' Table...")) {
            killed = admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {process}).toBool();
        }
        return true;
    }));
    EXPECT_TRUE(killed);
    // On the way to a server this connection is the dead one; dropping it makes target() open a
    // new one to look with.
    m_to.reset();
    EXPECT_EQ(OfficeCopy::inspect(target()).holds, CopyTarget::Holds::Nothing);
}

TEST_P(OfficeCopyTest, ACopyToANewFileIsTheOwnersAloneAndGoesWhenItFails)
{
    fill();
    const QString file = tempPath(QStringLiteral("backup.db"));
    OfficeCopy::copyToNewFile(settings(), file);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    m_to.reset();
    m_target = ConnectionSettings::sqlite(file);
    EXPECT_EQ(differences(), QStringList());

    EXPECT_THROW(OfficeCopy::copyToNewFile(settings(), file), OfficeFileError) << "a file already there";
    const QString cancelled = tempPath(QStringLiteral("cancelled.db"));
    // The callback agrees while no row is done and stops at the first report of rows, so the copy
    // is cancelled after it has begun, and its file must be gone.
    EXPECT_THROW(OfficeCopy::copyToNewFile(settings(), cancelled, [](const QString&, qint64 done, qint64) {
                     return done == 0;
                 }),
                 OfficeCopyCancelled);
    EXPECT_FALSE(QFileInfo::exists(cancelled));
}

TEST_P(OfficeCopyTest, TheServerHasStatisticsOfTheCopiedTables)
{
    if (m_target.engine != Engine::PostgreSQL)
        GTEST_SKIP() << "statistics are the server's";
    fill();
    copy();
    // pg_stats has rows for a table only once it was analysed. The question comes right after the
    // copy, too soon to count on the server's background analysis. The names are in lower case, as
    // the server stores unquoted ones.
    for (const char* table : {"choices", "trans", "refdocuments"})
        EXPECT_GT(target().scalar(QStringLiteral("SELECT count(*) FROM pg_stats WHERE schemaname = current_schema() "
                                                 "AND tablename = ?"),
                                  {QString::fromLatin1(table)})
                      .toInt(),
                  0)
            << table;
}

TAVRELL_BOTH_ENGINES(OfficeCopyTest);

/// The server database itself: found missing, created under its very name
/// when the account may, and otherwise the administrator told what to make.
class ServerDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto pg = postgresNetworkSettings();
        if (!pg)
            GTEST_SKIP() << "no PostgreSQL test server (set TAVRELL_TEST_PG)";
        m_server = *pg;
        ASSERT_TRUE(m_admin.DBInit(*pg));
    }
    void TearDown() override
    {
        // IF EXISTS, because a name is noted even when its database was never made. Databases go
        // before roles, as PostgreSQL refuses to drop a role that still owns one.
        for (const QString& name : std::as_const(m_databases))
            m_admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
        for (const QString& role : std::as_const(m_roles))
            m_admin.Execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        m_admin.CloseDB();
    }
    ConnectionSettings database(const QString& name)
    {
        m_databases << name;
        ConnectionSettings s = m_server;
        s.database = name;
        return s;
    }

    ConnectionSettings m_server;
    DBase m_admin;
    QStringList m_databases;
    QStringList m_roles;
};

TEST_F(ServerDatabaseTest, AMissingDatabaseIsCreatedUnderItsVeryName)
{
    // Capitals, spaces and characters outside ASCII need the name quoted in the statement, or it
    // would be folded or rejected. The lookup in pg_database by exact name shows that it came
    // through unchanged.
    const ConnectionSettings office = database(uniqueName("Copy Ω") + QStringLiteral(" Office"));
    const ServerDatabaseState missing = ServerDatabase::inspect(office);
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.mayCreate);
    EXPECT_EQ(missing.problem, QString());
    ServerDatabase::create(office);
    EXPECT_TRUE(m_admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {office.database}).isValid());
    const ServerDatabaseState made = ServerDatabase::inspect(office);
    EXPECT_TRUE(made.exists);
    EXPECT_EQ(made.content.holds, CopyTarget::Holds::Nothing);
    EXPECT_EQ(made.problem, QString());
}

TEST_F(ServerDatabaseTest, AnAccountThatMayNotCreateDatabasesIsToldWhatTheAdministratorMakes)
{
    const QString role = uniqueName("clerk");
    m_roles << role;
    m_admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN NOCREATEDB").arg(role));
    ConnectionSettings office = database(uniqueName("office"));
    office.user = role;
    const ServerDatabaseState missing = ServerDatabase::inspect(office);
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.mayCreate);
    // The text must contain the command to run, with this account as owner and this database's
    // name, and not just a refusal.
    EXPECT_TRUE(missing.problem.contains(QStringLiteral("createdb --owner=%1 --encoding=UTF8 %2").arg(role, office.database)))
        << missing.problem.toStdString();
    EXPECT_THROW(ServerDatabase::create(office), OfficeFileError);
}

TEST_F(ServerDatabaseTest, ANameTheServerWouldShortenIsRefused)
{
    // PostgreSQL cuts identifiers to 63 bytes, so 64 letters would end up as a database of another
    // name than the one asked for. The LIKE below would also find the shortened one.
    const ConnectionSettings office = database(QString(64, u'a'));
    EXPECT_THROW(ServerDatabase::inspect(office), OfficeFileError);
    EXPECT_THROW(ServerDatabase::create(office), OfficeFileError);
    EXPECT_FALSE(m_admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname LIKE 'aaaaaaaa%'")).isValid());
}

} // namespace
