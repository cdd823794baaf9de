/*
 * Checks that an old office is turned into a current one with its rows, keys and indexes intact,
 * or that the upgrade stops with a telling message and leaves no new office. A parameterised test
 * generates an old office, adds the rows it needs and passes the staging office to
 * convertStagingOffice through upgrade(). It then reopens the target with openNew(), or asks
 * noNewOffice() whether something was written. These helpers share the target that SetUp chooses
 * and the progress texts gathered in said. The plain tests near the end build their own requests,
 * mostly for questions about files on disk.
 */
#include "support/DbFixture.h"
#include "support/OldOfficeFixture.h"
#include "support/QtPrinters.h"
#include "VornickTestOffice.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "positions/GetPortData.h"
#include "reports/model/FactoryReports.h"
#include "vornick/OfficeFile.h"
#include "vornick/UpgradeDriver.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// An upgrade of generated old offices into a new office on each engine: a
/// file, or an empty schema of the test server made for the test.
class UpgradeDriverTest : public ::testing::TestWithParam<Engine> {
protected:
    // Chooses the target for the engine under test. For SQLite it is a path where no file exists
    // yet; for PostgreSQL it is a fresh schema, so tests sharing one server do not see each
    // other's tables. Without a server the test is skipped while target.schema is still empty,
    // which TearDown relies on.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (GetParam() == Engine::SQLite) {
            target = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("upgraded.db")));
            return;
        }
        const auto server = postgresSettings();
        if (!server)
            GTEST_SKIP() << "no PostgreSQL test server";
        target = *server;
        // The random number in base 16 gives a name such as u_3fa9. It starts with a letter and
        // has only lower case letters, digits and an underscore, so it can stand unquoted in the
        // CREATE and DROP statements.
        target.schema = QStringLiteral("u_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        DBase admin;
        QString error;
        // Connects with the server's own settings and not with target, because the schema that
        // target names does not exist until the next statement.
        ASSERT_TRUE(admin.openAsIs(*server, &error)) << error.toStdString();
        admin.Execute(QStringLiteral("CREATE SCHEMA %1").arg(target.schema));
    }
    void TearDown() override
    {
        // An empty schema name means that SetUp never got as far as naming one. Returning here
        // also keeps the dereference of postgresSettings() below from meeting an empty value when
        // there is no server.
        if (GetParam() != Engine::PostgreSQL || target.schema.isEmpty())
            return;
        // A second connection does the clean-up, so it works the same whether the test passed or
        // stopped halfway. CASCADE is needed because the schema still holds the tables of the new
        // office.
        DBase admin;
        QString error;
        if (admin.openAsIs(*postgresSettings(), &error))
            admin.Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(target.schema));
    }

    /// An old office of `version` in the test's folder.
    std::unique_ptr<OldOfficeFixture> oldOffice(OldVersion version)
    {
        // The random part of the name lets one test make several old offices in the same folder,
        // as the tests that loop over versions do.
        return std::make_unique<OldOfficeFixture>(
            dir.filePath(QStringLiteral("old-%1.db").arg(QRandomGenerator::global()->generate(), 0, 16)), version);
    }

    // Runs the conversion on the staging office directly, without an old file or a reader. Tests
    // that pass no steps expect the program's own chain to run; the others pass a list to replace
    // it. An OfficeFileError is let through to the caller.
    UpgradeOutcome upgrade(OldOfficeFixture& old, QList<ConversionStep> steps = {})
    {
        UpgradeRequest request;
        request.newOffice = target;
        request.steps = std::move(steps);
        // The texts are appended and never cleared, so after several upgrades in one test said
        // holds the messages of all of them in order.
        request.progress = [this](const QString& text, qint64, qint64) {
            said << text;
            return true;
        };
        return convertStagingOffice(old.staging(), request);
    }

    /// The new office, opened as the program opens it.
    std::unique_ptr<DBase> openNew()
    {
        // EXPECT is used because ASSERT can only return from a void function. A failed open is
        // therefore reported, but the object is still returned and the caller's queries go on.
        auto db = std::make_unique<DBase>();
        QString error;
        EXPECT_TRUE(db->openOffice(target, &error)) << error.toStdString();
        return db;
    }

    /// Whether the target holds no office: no file, or no table on the server.
    bool noNewOffice()
    {
        // For a file, mere existence counts, so even an empty file left behind makes this false.
        // On the server the schema exists from SetUp on, so its tables are counted instead.
        if (GetParam() == Engine::SQLite)
            return !QFileInfo::exists(target.path);
        DBase db;
        QString error;
        EXPECT_TRUE(db.openAsIs(target, &error)) << error.toStdString();
        return db.scalar(db.dialect().countTablesSql()).toInt() == 0;
    }

    // Removes itself with its contents when the test object is destroyed, which takes the
    // generated old offices and the SQLite targets with it.
    QTemporaryDir dir;
    ConnectionSettings target;
    // The progress texts in the order the driver reported them, for tests that ask whether a
    // certain stage was announced.
    QStringList said;
};

ConversionStep failingStep()
{
    return {QStringLiteral("Convert6To65"), QStringLiteral("Converting 6 to 6.5..."),
            [](StagingOffice& staging, const UpgradeProgress&) {
                // This statement succeeds and changes the staging office, so the failure comes in
                // the middle of a step. The error must then name the second statement and not the
                // first.
                staging.db().Execute(QStringLiteral("UPDATE clients SET Name = ?"), {QStringLiteral("changed")});
                staging.db().Execute(QStringLiteral("UPDATE clients SET nosuchcolumn = 1"));
            },
            {}};
}

} // namespace

// The chain of version 6.5 is empty, so whatever differs between the old and new office here comes
// from the copy alone.
TEST_P(UpgradeDriverTest, AnOfficeOf65IsCopiedOnly)
{
    auto old = oldOffice(OldVersion::V65);
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 7}, {QStringLiteral("Name"), QStringLiteral("Avery, Jo")},
                                           {QStringLiteral("Surname"), QStringLiteral("Avery")}});
    // The price uses six decimals and the date is a leap day, values that rounding or a faulty
    // date conversion would change. The price is later compared as a Price and not as a double, so
    // the comparison is exact.
    old->insert(QStringLiteral("trans"), {{QStringLiteral("id"), 3}, {QStringLiteral("acc_id"), 2},
                                         {QStringLiteral("unitprice"), 12.345678},
                                         {QStringLiteral("transdate"), QDateTime(QDate(2004, 2, 29), QTime(0, 0))}});
    const UpgradeOutcome outcome = upgrade(*old);
    EXPECT_EQ(outcome.oldVersion, "6.5");
    EXPECT_EQ(outcome.stepsRun, QStringList());
    auto db = openNew();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), "6.5");
    // A count of one shows that the copied version row did not end up beside a second one; the
    // scalar query before it would not notice that.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM sysinfo")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Name FROM clients WHERE id = 7")).toString(), "Avery, Jo");
    auto trade = db->OpenRecordset(QStringLiteral("SELECT unitprice, transdate FROM trans WHERE id = 3"));
    ASSERT_FALSE(trade->eof());
    EXPECT_EQ(trade->Cols(QStringLiteral("unitprice")).value<Price>(), *Price::parse(QStringLiteral("12.345678")));
    EXPECT_EQ(trade->Cols(QStringLiteral("transdate")).toDateTime().date(), QDate(2004, 2, 29));
    // The old office's one user took the place of the new office's first one.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Logon FROM users")).toString(), "admin");
}

// Covers a password the old office held as plain text and one it did not hold at all. The hash is
// checked with verify() against the expected password and not compared with a fixed text.
TEST_P(UpgradeDriverTest, EveryPasswordIsStoredAsItsHash)
{
    auto old = oldOffice(OldVersion::V65);
    // Password is left out, so the column is Null in the old office. The row comes after the
    // fixture's own user, and ORDER BY id below keeps admin first and blank second.
    old->insert(QStringLiteral("users"), {{QStringLiteral("Logon"), QStringLiteral("blank")}, {QStringLiteral("type"), 0}});
    upgrade(*old);
    auto db = openNew();
    auto users = db->OpenRecordset(QStringLiteral("SELECT Logon, Password FROM users ORDER BY id"));
    // RecordCount counts the rows reached so far: 1 just after opening, 2 once MoveLast has gone
    // through them. MoveFirst must follow before the fields of the first user are read.
    ASSERT_EQ(users->RecordCount(), 1);
    users->MoveLast();
    ASSERT_EQ(users->RecordCount(), 2);
    users->MoveFirst();
    const QString admin = users->Cols(QStringLiteral("Password")).toString();
    EXPECT_TRUE(PasswordHash::isHash(admin)) << admin.toStdString();
    EXPECT_TRUE(PasswordHash::verify(admin, QStringLiteral("secret")));
    users->MoveNext();
    // The old program read a Null password as an empty one.
    const QString blank = users->Cols(QStringLiteral("Password")).toString();
    EXPECT_TRUE(PasswordHash::isHash(blank));
    EXPECT_TRUE(PasswordHash::verify(blank, QString()));
}

// Rows copied with their own ids do not advance a PostgreSQL sequence, so unless it is set
// afterwards the next insert would get a low number that may already be taken. With 500 as the
// highest old id, the next key has to be 501 on both engines.
TEST_P(UpgradeDriverTest, NewKeysComeAfterTheHighestOldOne)
{
    auto old = oldOffice(OldVersion::V65);
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 500}, {QStringLiteral("Name"), QStringLiteral("Old")}});
    upgrade(*old);
    auto db = openNew();
    EXPECT_EQ(db->insertReturningKey(QStringLiteral("INSERT INTO clients (Name) VALUES (?)"), {QStringLiteral("New")}), 501);
}

// Compares the index set the program declares with what the database catalog reports after an
// upgrade. Primary entries are checked against the table's key, the others against the index that
// Schema::servingIndex picks for them. Names are lowered on both sides because the engines differ
// in the case they keep.
TEST_P(UpgradeDriverTest, TheNewOfficeHasTheIndexSet)
{
    auto old = oldOffice(OldVersion::V65);
    upgrade(*old);
    auto db = openNew();
    const bool pg = GetParam() == Engine::PostgreSQL;
    int primaries = 0;
    int secondaries = 0;
    for (const SetIndex& entry : Schema::indexSet()) {
        const TableDef* table = Schema::office().table(entry.table);
        ASSERT_NE(table, nullptr) << entry.table.toStdString();
        if (entry.primary) {
            ++primaries;
            EXPECT_EQ(table->key.toLower(), entry.columns.value(0).toLower()) << entry.table.toStdString();
            // The cast to regclass finds the table through the search path of the connection, so
            // it is the one in the test's schema. In SQLite, pk = 1 marks the first column of the
            // primary key.
            const QString pk = pg ? db->scalar(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a "
                                                              "ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                                              "WHERE i.indisprimary AND i.indrelid = ?::regclass"),
                                               {entry.table.toLower()})
                                        .toString()
                                  : db->scalar(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"),
                                               {entry.table})
                                        .toString();
            EXPECT_EQ(pk.toLower(), entry.columns.value(0).toLower()) << entry.table.toStdString();
            continue;
        }
        ++secondaries;
        // The index found may have another name than the entry and more columns, so the catalog is
        // asked by index->name and not by entry.name.
        const IndexDef* index = Schema::servingIndex(*table, entry);
        ASSERT_NE(index, nullptr) << entry.table.toStdString() << "." << entry.name.toStdString();
        // The order of columns matters, so both queries sort by position in the index. An entry on
        // a, b is served by an index on a, b, c, whose first two columns match, but not by one on
        // b, a.
        QStringList columns;
        // In PostgreSQL, WITH ORDINALITY numbers the column list before the join, which would
        // otherwise lose its order. The condition on current_schema() is needed because other
        // schemas of the server may have indexes of the same name.
        QSqlQuery q = db->run(pg ? QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                                  "JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n) ON true "
                                                  "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                                                  "WHERE c.relname = ? AND c.relnamespace = "
                                                  "(SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
                                                  "ORDER BY k.n")
                                 : QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                              {index->name.toLower()}, true);
        while (q.next())
            columns << q.value(0).toString().toLower();
        QStringList expected;
        for (const QString& c : entry.columns)
            expected << c.toLower();
        // An index that leads with the entry's columns serves it.
        EXPECT_EQ(columns.mid(0, expected.size()), expected) << entry.table.toStdString() << "." << entry.name.toStdString();
    }
    // The two counts pin the size of the set, 51 entries together, and prove that the loop ran at
    // all. Adding or removing an entry of the set means changing the number here.
    EXPECT_EQ(primaries, 33);
    EXPECT_EQ(secondaries, 18);
}

// An error inside a step must reach the user with the step's message and the SQL that failed, and
// must leave the target untouched.
TEST_P(UpgradeDriverTest, AFailingStepStopsTheUpgradeNamingStepAndStatement)
{
    auto old = oldOffice(OldVersion::V6);
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("Name"), QStringLiteral("Kept")}});
    try {
        upgrade(*old, {failingStep()});
        // FAIL returns from the test at once, so the check on the target below is made only when
        // the upgrade threw. An exception of another type is not caught here and fails the test as
        // well.
        FAIL() << "the upgrade went on";
    } catch (const OfficeFileError& e) {
        // Only the start of the text is compared. What follows the statement is left open, apart
        // from the sentence checked next.
        EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Converting 6 to 6.5...\", in the statement\n\n"
                                        "UPDATE clients SET nosuchcolumn = 1"))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("No new database was written")) << e.text().toStdString();
    }
    EXPECT_TRUE(noNewOffice());
}

TEST_P(UpgradeDriverTest, AFileAtTheTargetStaysAsItWasWhenTheUpgradeFails)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "a file target";
    {
        // The file closes at the end of this block, so its text is on disk before the upgrade
        // starts.
        QFile file(target.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the office before");
    }
    auto old = oldOffice(OldVersion::V6);
    // The failing step is the first and only one for version 6, so the upgrade breaks off before a
    // new office could be complete. The old bytes must still be there afterwards, not an empty or
    // half-written file.
    EXPECT_THROW(upgrade(*old, {failingStep()}), OfficeFileError);
    QFile file(target.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the office before");
    // No work folder is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".tavrell"),
              QStringList());
}

// The stored version is still 6, so the step from 6 to 6.5 runs again over a table that already
// has one of its two columns. It has to skip HasImage and add Image.
TEST_P(UpgradeDriverTest, ThePartlyConvertedOfficeOfAnEarlierRunCompletes)
{
    auto old = oldOffice(OldVersion::V6);
    // An earlier run added the first of the two columns of 6 to 6.5.
    old->staging().addColumn(QStringLiteral("clients"), {QStringLiteral("HasImage"), ColumnType::Boolean});
    // The value true is what would be lost if the step dropped the column and made it anew; the
    // last check of the test looks for it in the new office.
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("HasImage"), true}});
    const UpgradeOutcome outcome = upgrade(*old);
    EXPECT_EQ(outcome.stepsRun, QStringList({"Convert6To65"}));
    // Checked in the staging office, because that is where the steps make their changes before the
    // copy.
    EXPECT_TRUE(old->staging().hasColumn(QStringLiteral("clients"), QStringLiteral("Image")));
    EXPECT_TRUE(said.contains("Converting 6 to 6.5...")) << said.join(u'|').toStdString();
    auto db = openNew();
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT HasImage FROM clients WHERE id = 1")).toBool());
}

// Refusal depends on the stored version alone: the office has the tables of 6.5 in each case, and
// only sysinfo.dbversion is altered. One value is too high, one falls between two known versions,
// one is no number and one is Null.
TEST_P(UpgradeDriverTest, VersionsTheUpgradeDoesNotKnowAreRefused)
{
    struct Case {
        const char* name;
        QVariant stored;
        const char* said;
    };
    const Case cases[] = {
        {"later", QStringLiteral("7"), "The old database is of version 7, which the upgrade does not know"},
        {"between", QStringLiteral("4.3"), "The old database is of version 4.3, which the upgrade does not know"},
        {"no number", QStringLiteral("six"), "The version of the old database (sysinfo.dbversion) is \"six\", not a number."},
        {"null", QVariant(), "The version of the old database (sysinfo.dbversion) is empty, not a number."},
    };
    // All cases share one target. That works because a refused upgrade leaves nothing there, which
    // the last check of each round confirms before the next begins.
    for (const Case& c : cases) {
        auto old = oldOffice(OldVersion::V65);
        old->setStoredVersion(c.stored);
        try {
            upgrade(*old);
            // ADD_FAILURE records the failure and goes on, so the remaining cases are still tried;
            // FAIL would leave the test at the first one.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.said))) << c.name << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Checking database configuration...\""))
                << c.name << ": " << e.text().toStdString();
        }
        EXPECT_TRUE(noNewOffice()) << c.name;
    }
}

// An office of version 5 needs Convert5To6 and then Convert6To65. The second is still in the list,
// so the message has to name the missing link and not just the first or last step of the chain.
TEST_P(UpgradeDriverTest, AVersionWhoseStepsAreNotBuiltYetIsRefusedBeforeAnythingIsWritten)
{
    auto old = oldOffice(OldVersion::V5);
    // A program whose chain lacks the step 5 to 6.
    QList<ConversionStep> steps = builtConversionSteps();
    steps.removeIf([](const ConversionStep& s) { return s.name == QStringLiteral("Convert5To6"); });
    try {
        upgrade(*old, steps);
        FAIL() << "not refused";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains("An office of version 5 needs the conversion step Convert5To6, which this "
                                      "version of the program does not have yet."))
            << e.text().toStdString();
    }
    EXPECT_TRUE(noNewOffice());
}

// Checks the choice and order of steps apart from what they do. Each step only notes its name, and
// the notes are compared with the chain expected for the version.
TEST_P(UpgradeDriverTest, TheChainOfEachVersionRunsInItsOrder)
{
    QStringList ran;
    QList<ConversionStep> steps;
    // All six steps are given for each version, so a driver that simply ran the whole list would
    // fail for 4.1 and later. The lambda copies name, which changes with each round of the loop,
    // but refers to ran, which outlives the steps.
    for (const char* name : {"Convert40To41", "Convert41To42", "CopyDefaultReports", "Convert42To5", "Convert5To6",
                             "Convert6To65"})
        steps.append({QString::fromLatin1(name), QString::fromLatin1(name),
                      [&ran, name](StagingOffice&, const UpgradeProgress&) { ran << QString::fromLatin1(name); }, {}});
    struct Case {
        OldVersion version;
        QStringList steps;
    };
    // Each version enters the full chain at its own place and runs it to the end: 4.2 starts at
    // Convert42To5 and so skips CopyDefaultReports, while 6.5 has nothing to run.
    const Case cases[] = {
        {OldVersion::V40, {"Convert40To41", "Convert41To42", "CopyDefaultReports", "Convert42To5", "Convert5To6", "Convert6To65"}},
        {OldVersion::V41, {"Convert41To42", "CopyDefaultReports", "Convert42To5", "Convert5To6", "Convert6To65"}},
        {OldVersion::V42, {"Convert42To5", "Convert5To6", "Convert6To65"}},
        {OldVersion::V5, {"Convert5To6", "Convert6To65"}},
        {OldVersion::V6, {"Convert6To65"}},
        {OldVersion::V65, {}},
    };
    for (const Case& c : cases) {
        ran.clear();
        auto old = oldOffice(c.version);
        EXPECT_EQ(upgradeChain(oldVersionText(c.version)), std::optional<QStringList>(c.steps));
        // Only the chain: the write of an unconverted office is not the point here.
        UpgradeRequest request;
        request.steps = steps;
        // A SQLite file is used here whichever engine the test runs for, with the version in its
        // name so that the rounds do not share a target.
        request.newOffice = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("chain-%1.db").arg(int(c.version))));
        // These steps convert nothing, so the tables may lack what the copy needs and the upgrade
        // may throw. By then the steps have run, and ran holds what is compared below.
        try {
            convertStagingOffice(old->staging(), request);
        } catch (const OfficeFileError&) {
        }
        EXPECT_EQ(ran, c.steps) << oldVersionText(c.version).toStdString();
    }
}

// The two rows agree in account, end date and type of balance and differ only in id. An index on
// those three columns that was made unique would reject the second row and lose it or stop the
// copy.
TEST_P(UpgradeDriverTest, RowsAUniqueIndexWouldRefuseAreKept)
{
    auto old = oldOffice(OldVersion::V65);
    const QDateTime monthEnd(QDate(2005, 3, 31), QTime(0, 0));
    for (int id : {1, 2})
        old->insert(QStringLiteral("balance"), {{QStringLiteral("id"), id}, {QStringLiteral("accid"), 4},
                                               {QStringLiteral("end_date"), monthEnd}, {QStringLiteral("bal_type"), 0}});
    upgrade(*old);
    auto db = openNew();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM balance WHERE accid = 4")).toInt(), 2);
}

// Version 6.5 has no steps, so the value is met while rows are copied. It must stop the upgrade,
// because turning Smith into Null or 0 would lose data without a word.
TEST_P(UpgradeDriverTest, AValueThatIsNoValueOfItsNewColumnStopsTheUpgradeNamingIt)
{
    auto old = oldOffice(OldVersion::V65);
    // The old program kept the owner of a contact as text here.
    QList<ColumnDef> columns = old->staging().table(QStringLiteral("clients"))->columns;
    for (ColumnDef& c : columns)
        if (c.name == QStringLiteral("userid"))
            c.type = ColumnType::Memo;
    // The table has to be rebuilt with userid as a text column before the row is inserted, so that
    // the old office can hold a name there.
    old->staging().rebuildTable(QStringLiteral("clients"), columns);
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 12}, {QStringLiteral("userid"), QStringLiteral("Smith")}});
    try {
        upgrade(*old);
        FAIL() << "the value was lost";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains("The value \"Smith\" of the column userid of the table clients (row 12)"))
            << e.text().toStdString();
    }
    EXPECT_TRUE(noNewOffice());
}

// Two tables are treated differently: reportsdef, with the factory reports, is filled anew from
// the program, while reports, with the office's own, is carried over.
TEST_P(UpgradeDriverTest, AnOfficeOf41GetsTheProgramsFactoryReports)
{
    auto old = oldOffice(OldVersion::V41);
    old->insert(QStringLiteral("reportsdef"), {{QStringLiteral("id"), 1}, {QStringLiteral("Name"), QStringLiteral("Old factory")}});
    old->insert(QStringLiteral("reports"), {{QStringLiteral("id"), 40}, {QStringLiteral("Name"), QStringLiteral("Our own")}});
    const UpgradeOutcome outcome = upgrade(*old);
    EXPECT_EQ(outcome.stepsRun, QStringList({"Convert41To42", "CopyDefaultReports", "Convert42To5", "Convert5To6",
                                             "Convert6To65"}));
    auto db = openNew();
    // This count and the next belong together. The old entry must be gone, and the total must
    // equal the program's set, so neither leftovers nor duplicates pass.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM reportsdef WHERE Name = ?"), {QStringLiteral("Old factory")}).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM reportsdef")).toInt(),
              int(reports::factoryReportSet().reports.size()));
    EXPECT_GT(db->scalar(QStringLiteral("SELECT count(*) FROM rptcntlsdef")).toInt(), 0);
    // The office's own reports stay.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Name FROM reports WHERE id = 40")).toString(), "Our own");
}


// Follows values of several kinds from 4.0 to the current version. A user field that cannot be
// read as its declared type does not stop the upgrade: it keeps its text and is listed in
// unreadValues.
TEST_P(UpgradeDriverTest, AnOfficeOf40KeepsItsValuesAndListsThoseThatDoNotRead)
{
    auto old = oldOffice(OldVersion::V40);
    old->insert(QStringLiteral("udfs"), {{QStringLiteral("Parent"), QStringLiteral("clntudf")},
                                         {QStringLiteral("Col"), QStringLiteral("udf1")}, {QStringLiteral("Type"), 3}});
    // The readable value is taken month first: 3/4/2001 becomes 2001/03/04, the fourth of March.
    // The other row holds words that give no date, so its text must come through unchanged.
    old->insert(QStringLiteral("clntudf"), {{QStringLiteral("id"), 1}, {QStringLiteral("udf1"), QStringLiteral("3/4/2001")}});
    old->insert(QStringLiteral("clntudf"), {{QStringLiteral("id"), 2}, {QStringLiteral("udf1"), QStringLiteral("4th of March")}});
    // A name of 120 characters shows whether a conversion shortens the column on the way; the full
    // text is compared at the end.
    const QString name(120, u'n');
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("Name"), name}});
    // cash_fund here and buyid below are stored as floating-point numbers in the old office and
    // have to arrive as the whole numbers 12 and 5.
    old->insert(QStringLiteral("files"), {{QStringLiteral("id"), 3}, {QStringLiteral("cash_fund"), 12.0}});
    // This row has no buyid, so the conversion meets a Null there as well as a number. The table
    // is called transaction in 4.0 and trans in the new office.
    old->insert(QStringLiteral("transaction"), {{QStringLiteral("id"), 5}, {QStringLiteral("acc_id"), 3}});
    old->insert(QStringLiteral("transaction"), {{QStringLiteral("id"), 6}, {QStringLiteral("acc_id"), 3},
                                                {QStringLiteral("buyid"), 5.0}});
    const UpgradeOutcome outcome = upgrade(*old);
    EXPECT_EQ(outcome.unreadValues, QStringList({QStringLiteral("clntudf, row 2, column udf1: \"4th of March\"")}));
    EXPECT_TRUE(said.contains(QStringLiteral("Converting 4.0 to 4.1: user fields, clntudf...")));
    auto db = openNew();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT udf1 FROM clntudf WHERE id = 1")).toString(), "2001/03/04");
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT udf1 FROM clntudf WHERE id = 2")).toString(), "4th of March");
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Name FROM clients WHERE id = 1")).toString(), name);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT cash_fund FROM files WHERE id = 3")).toInt(), 12);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT buyid FROM trans WHERE id = 6")).toInt(), 5);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = 'persontypes' AND idx = 1")).toString(),
              "Client");
}

// Unlike a value that does not read, a user field whose column does not exist stops the upgrade.
// It is found in the first step of the chain, and the message gives both the column and its table.
TEST_P(UpgradeDriverTest, AUserFieldOfNoColumnStopsTheUpgradeOfAnOfficeOf40)
{
    auto old = oldOffice(OldVersion::V40);
    old->insert(QStringLiteral("udfs"), {{QStringLiteral("Parent"), QStringLiteral("projudf")},
                                         {QStringLiteral("Col"), QStringLiteral("nosuchslot")}, {QStringLiteral("Type"), 1}});
    try {
        upgrade(*old);
        FAIL() << "the upgrade went on";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Converting 4.0 to 4.1...\""))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("The user field nosuchslot of the table projudf")) << e.text().toStdString();
    }
    EXPECT_TRUE(noNewOffice());
}

// Takes an office through all six steps and then loads its positions with the portfolio engine.
// This shows that the converted codes, links and quantities fit together, which comparing single
// columns would not.
TEST_P(UpgradeDriverTest, AnOfficeOf40ComesToTheCurrentVersionWithItsPositions)
{
    // Dates are counted back from today because the engine is later asked for positions up to the
    // current date. The distances between purchase, split and sale stay the same whenever the test
    // runs.
    const auto day = [](int daysAgo) { return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(0, 0)); };
    auto old = oldOffice(OldVersion::V40);
    old->insert(QStringLiteral("choices"), {{QStringLiteral("tag"), QStringLiteral("prodtypes")}, {QStringLiteral("Index"), 1},
                                            {QStringLiteral("Map"), 1.0}, {QStringLiteral("Descrpn"), QStringLiteral("Stock")}});
    old->insert(QStringLiteral("clients"), {{QStringLiteral("id"), 1}, {QStringLiteral("Name"), QStringLiteral("Owner")},
                                            {QStringLiteral("userid"), 1}});
    old->insert(QStringLiteral("products"), {{QStringLiteral("id"), 1}, {QStringLiteral("symbol"), QStringLiteral("OLD")},
                                             {QStringLiteral("prod_cat_sectype"), 1}, {QStringLiteral("price"), 12.0},
                                             {QStringLiteral("beensplit"), true}});
    old->insert(QStringLiteral("files"), {{QStringLiteral("id"), 3}, {QStringLiteral("intype"), 2},
                                          {QStringLiteral("ownerid"), 1}, {QStringLiteral("accnum"), QStringLiteral("A-3")}});
    // The split, 150 days ago, lies between the purchase of lot 10 at 200 days and lot 12 at 90
    // days. It must therefore change the first lot and leave the second alone.
    old->insert(QStringLiteral("split"), {{QStringLiteral("id"), 1}, {QStringLiteral("prod_id"), 1},
                                          {QStringLiteral("split_date"), day(150)}, {QStringLiteral("quantfactor"), 2.0},
                                          {QStringLiteral("basisfactor"), 1.0}});
    // The codes of 4.0: 0 purchase, 4 sale, 29 to the client, 30 to the street, 9 a dividend.
    struct Row {
        int id, type, daysAgo;
        double quantity;
        int buyId;
    };
    // Row 11 takes 30 from lot 10 and row 13 takes 20 from lot 12, linked by buyId. Each row is
    // stored with its own full quantity as qonhand, so the right figures below appear only if the
    // upgrade works them out again.
    for (const Row& r : {Row{10, 0, 200, 100, 0}, Row{11, 4, 100, 30, 10}, Row{12, 29, 90, 50, 0}, Row{13, 30, 80, 20, 12},
                         Row{14, 9, 70, 0, 0}})
        old->insert(QStringLiteral("transaction"),
                    {{QStringLiteral("id"), r.id}, {QStringLiteral("acc_id"), 3}, {QStringLiteral("prod_id"), 1},
                     {QStringLiteral("typeoftrans"), r.type}, {QStringLiteral("transdate"), day(r.daysAgo)},
                     {QStringLiteral("carrydate"), day(r.daysAgo)}, {QStringLiteral("bsquant"), r.quantity},
                     {QStringLiteral("qonhand"), r.quantity}, {QStringLiteral("buyid"), double(r.buyId)},
                     {QStringLiteral("unitprice"), 20.0}, {QStringLiteral("carryprice"), 20.0},
                     {QStringLiteral("origmortfactor"), 1.0}, {QStringLiteral("currmortfactor"), 1.0}});
    const UpgradeOutcome outcome = upgrade(*old);
    EXPECT_EQ(outcome.stepsRun, QStringList({"Convert40To41", "Convert41To42", "CopyDefaultReports", "Convert42To5",
                                             "Convert5To6", "Convert6To65"}));
    EXPECT_TRUE(said.contains(QStringLiteral("Converting 4.2 to 5: quantities on hand..."))) << said.join(u'|').toStdString();
    auto db = openNew();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), Schema::version());
    QList<int> types;
    QSqlQuery q = db->run(QStringLiteral("SELECT typeoftrans FROM trans ORDER BY id"), {}, true);
    while (q.next())
        types << q.value(0).toInt();
    // In order of id, the old codes 0, 4, 29, 30 and 9 become 0, 8, 4, 6 and 25. Code 4 is both an
    // old and a new value, so each row must be translated once from its old code: changing 29 to 4
    // first and then 4 to 8 would turn row 12 into a sale.
    EXPECT_EQ(types, QList<int>({0, 8, 4, 6, 25}));

    // The portfolio engine opens the lots as the upgrade left them.
    ChoiceCache choices(*db);
    choices.LoadChoices(QStringLiteral("prodtypes"));
    positions::GetPortData engine(*db, choices);
    positions::SetupRequest setup;
    setup.accounts = {3};
    setup.end = QDate::currentDate();
    setup.visibility = Visibility::everyone();
    // SetUp must succeed before LoadTransactions, and lots() is read only after both, hence ASSERT
    // in the two places.
    ASSERT_EQ(engine.SetUp(setup), positions::SetupResult::SetUp);
    ASSERT_TRUE(engine.LoadTransactions(positions::LotRequest::OpenLots, {}, true));
    QStringList lots;
    for (const trading::Transaction& lot : engine.lots())
        lots << QStringLiteral("%1: %2 on hand, %3 at home, %4").arg(lot.lPurchaseID).arg(lot.fQuanOnHand).arg(lot.fHeldAtHome)
                    .arg(lot.fAdjUnitPrice.toString(2));
    // Lot 10: 100 bought, doubled to 200 by the split, less the 30 sold gives 170, and the price
    // of 20.00 is halved to 10.00. Lot 12 came after the split: 50 at 20.00, of which 20 went to
    // the street, so 30 are still at home.
    EXPECT_EQ(lots, QStringList({"10: 170 on hand, 0 at home, 10.00", "12: 50 on hand, 30 at home, 20.00"}));
}

// The step from 4.2 to 5 recomputes the lots of investment accounts. If a figure it needs is
// unusable, it must stop instead of writing wrong holdings, and say which account, transaction and
// column to look at.
TEST_P(UpgradeDriverTest, AnAccountWhoseLotsCannotBeRecomputedStopsTheUpgrade)
{
    auto old = oldOffice(OldVersion::V42);
    old->insert(QStringLiteral("files"), {{QStringLiteral("id"), 3}, {QStringLiteral("intype"), 2},
                                          {QStringLiteral("accnum"), QStringLiteral("A-3")}});
    old->insert(QStringLiteral("trans"), {{QStringLiteral("id"), 1}, {QStringLiteral("acc_id"), 3},
                                          {QStringLiteral("typeoftrans"), 0}, {QStringLiteral("bsquant"), 100.0}});
    // Plain SQL puts a word into the price column, which the database of the old office accepts.
    // The conversion therefore cannot rely on the column's type and has to check the value it
    // reads.
    old->db().Execute(QStringLiteral("UPDATE trans SET unitprice = 'twenty' WHERE id = 1"));
    try {
        upgrade(*old);
        FAIL() << "the upgrade went on";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Converting 4.2 to 5...\""))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("The lots of the investment account A-3 (id 3) could not be recomputed: the "
                                      "column unitprice of the transaction 1 holds \"twenty\", which is no number."))
            << e.text().toStdString();
    }
    EXPECT_TRUE(noNewOffice());
}

// A TEST_P body runs only when its class is instantiated with parameters, which happens here. The
// tests below are plain ones without the fixture, so each makes its own folder and request.
TAVRELL_BOTH_ENGINES(UpgradeDriverTest);

TEST(UpgradeDriver, TheNewOfficeFileIsTheOwnersOnly)
{
    QTemporaryDir dir;
    OldOfficeFixture old(dir.filePath(QStringLiteral("old.db")), OldVersion::V65);
    UpgradeRequest request;
    request.newOffice = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("new.db")));
    convertStagingOffice(old.staging(), request);
    // Qt names the owner twice, as owner and as the user running the test.
    EXPECT_EQ(QFile::permissions(request.newOffice.path),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(UpgradeDriver, AFileAtTheTargetIsReplacedOnlyOnceTheNewOfficeIsComplete)
{
    QTemporaryDir dir;
    OldOfficeFixture old(dir.filePath(QStringLiteral("old.db")), OldVersion::V65);
    UpgradeRequest request;
    request.newOffice = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("new.db")));
    {
        QFile file(request.newOffice.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the file the user agreed to overwrite");
    }
    // The check runs at each progress call, while the upgrade is under way. EXPECT is needed since
    // the lambda returns a value, and capturing request by reference is fine because it outlives
    // the call.
    request.progress = [&](const QString&, qint64, qint64) {
        // Meanwhile the file is still there, as it was.
        QFile file(request.newOffice.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the file the user agreed to overwrite");
        return true;
    };
    convertStagingOffice(old.staging(), request);
    // Opening the target as an office shows that the placeholder text has now been replaced by a
    // complete database.
    DBase db;
    QString error;
    ASSERT_TRUE(db.openOffice(request.newOffice, &error)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), "6.5");
}

// The old file is only read: a new office asked for in its place is refused
// before the copy starts, and the file keeps what it held.
TEST(UpgradeDriver, ANewOfficeInThePlaceOfTheOldFileIsRefused)
{
    QTemporaryDir dir;
    const QString generated = dir.filePath(QStringLiteral("generated.db"));
    {
        // The fixture is destroyed at the end of this block, before the reader opens the file it
        // generated.
        OldOfficeFixture old(generated, OldVersion::V65);
    }
    UpgradeRequest request;
    request.oldFile = dir.filePath(QStringLiteral("old.mdb"));
    {
        QFile file(request.oldFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an old office");
    }
    // The reader ignores the path it is given and reads the generated office instead. The old file
    // can thus hold mere text, and the refusal has to come from comparing the two paths, not from
    // failing to read the file.
    request.openReader = [generated](const QString&) { return std::make_unique<OldOfficeFixtureReader>(generated); };
    request.newOffice = ConnectionSettings::sqlite(request.oldFile);
    try {
        // Goes through UpgradeDatabase and not convertStagingOffice, because this request names an
        // old file and a reader instead of bringing a staging office.
        UpgradeDatabase(request);
        ADD_FAILURE() << "the upgrade wrote over the old file";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains("is the old database " + request.oldFile + " itself")) << e.text().toStdString();
    }
    QFile file(request.oldFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an old office");
}

// SQLite finds a log by the name of the database beside it, so one left by a lost office could be
// played into a new file of the same name. Each kind of left log is tried in a folder of its own.
TEST(UpgradeDriver, ANewOfficeWhereALostOfficeLeftItsLogHoldsTheUpgradedRows)
{
    for (const test::LeftLog& c : test::leftLogs) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        OldOfficeFixture old(dir.filePath(QStringLiteral("old.db")), OldVersion::V65);
        const QString lost = dir.filePath(QStringLiteral("lost.db"));
        test::makeOffice(lost, 0);
        UpgradeRequest request;
        request.newOffice = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("new.db")));
        // The row Lost exists only through this statement. If it turns up in the new office, the
        // old log was applied to it.
        ASSERT_TRUE(test::leaveLog(lost, QStringLiteral("INSERT INTO clients (Surname) VALUES ('Lost')"),
                                   request.newOffice.path, c.fileKept));
        convertStagingOffice(old.staging(), request);
        DBase db;
        QString error;
        ASSERT_TRUE(db.openOffice(request.newOffice, &error)) << error.toStdString();
        // quick_check looks for damage to the structure of the file, which a foreign log could
        // cause even where no foreign row shows. The count of Lost then covers the rows
        // themselves.
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(), "6.5");
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM clients WHERE Surname = ?"), {QStringLiteral("Lost")}).toInt(), 0);
    }
}

// The version may be stored as a number or as text, and all spellings of one version must give the
// same short text, since the chain is looked up by it.
TEST(UpgradeDriver, TheVersionIsReadAsADecimal)
{
    struct Case {
        const char* name;
        QVariant stored;
        std::optional<QString> version;
    };
    // As a single, 4.1 is really about 4.0999999, so widening it to a double and printing all
    // digits would give an unknown version. Zeros at the end are dropped, 6.50 becoming 6.5 and
    // 4.0 becoming 4, a comma counts as the decimal point, and what holds no number gives nullopt
    // and not 0.
    const Case cases[] = {
        {"single 4.1", QVariant(4.1f), QStringLiteral("4.1")},
        {"double 4.1", QVariant(4.1), QStringLiteral("4.1")},
        {"single 4.0", QVariant(4.0f), QStringLiteral("4")},
        {"text 6.5", QStringLiteral("6.5"), QStringLiteral("6.5")},
        {"text 6.50", QStringLiteral("6.50"), QStringLiteral("6.5")},
        {"decimal comma", QStringLiteral("6,5"), QStringLiteral("6.5")},
        {"whole", 5, QStringLiteral("5")},
        {"empty", QString(), std::nullopt},
        {"null", QVariant(), std::nullopt},
        {"words", QStringLiteral("five"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimalVersion(c.stored), c.version) << c.name;
}
