/*
 * Exercises two ways of handling old offices: copying an old .mdb file into a private staging
 * database, and bringing an existing office up to the schema's version in place. The first two
 * tests unpack a sample file into a temporary folder, then compare the staging copy with what the
 * reader yields, or expect the whole upgrade to be refused. The parameterized tests change the
 * fixture's database, call migrateOffice on it and read the rows back. The stored
 * sysinfo.dbversion ties these together: it selects the steps to run and shows whether a run took
 * effect.
 */
#include "OldOfficeFiles.h"
#include "support/DbFixture.h"
#include "support/QtPrinters.h"
#include "vornick/MdbToolsReader.h"
#include "vornick/OfficeFile.h"
#include "foundation/PasswordHash.h"
#include "vornick/OfficeMigration.h"
#include "vornick/StagingOffice.h"
#include "vornick/UpgradeDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

// Mask for every permission bit outside the owner's. ANDed with a file's permissions it must give
// 0: owner read and write passes, while an added group read leaves ReadGroup and fails.
const QFileDevice::Permissions OthersAndGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

TEST(StagingOffice, ARealOldFileIsCarriedIntoTheWorkingCopyTableForTable)
{
    QTemporaryDir dir;
    for (const OldOfficeFile* file : {&kUsersMdb, &kStatesMdb, &kFruitMdb}) {
        const QString mdb = unpackOldOfficeFile(*file, QDir(dir.path()));
        ASSERT_FALSE(mdb.isEmpty());
        // Taken before the reader opens the file, so the comparison at the end of the loop covers
        // everything done to it in between.
        const QByteArray before = [&] {
            QFile f(mdb);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        MdbToolsReader reader(mdb);
        StagingOffice staging;
        // Private: the folder is the owner's only, and so is the file.
        EXPECT_EQ(QFile::permissions(QFileInfo(staging.path()).absolutePath()) & OthersAndGroup, 0);
        // Checked before copyFrom, so the restriction has to hold from creation on, not just once
        // the data is in.
        EXPECT_EQ(QFile::permissions(staging.path()) & OthersAndGroup, 0);
        EXPECT_TRUE(QFileInfo(staging.path()).absolutePath().startsWith(QDir::tempPath()));
        staging.copyFrom(reader);
        ASSERT_EQ(staging.schema().tables().size(), reader.tables().size()) << file->file;
        for (const OldTable& table : reader.tables()) {
            const TableDef* copied = staging.table(table.name);
            ASSERT_NE(copied, nullptr) << table.name.toStdString();
            // Fatal on a mismatch, because the loops below use one index for the row, the copied
            // columns and the old table's columns.
            ASSERT_EQ(copied->columns.size(), table.columns.size()) << table.name.toStdString();
            // Naming the columns in the order of copied->columns makes q.value(c) belong to
            // columns[c].
            QStringList names;
            for (const ColumnDef& c : copied->columns)
                names << SqlDialect::identifier(c.name);
            // Row for row, value for value, in the file's order.
            const auto stream = reader.rows(table.name);
            // SQL promises no order without ORDER BY; rowid gives the order of insertion, which
            // has to match the order of the reader's stream.
            QSqlQuery q = staging.db().run(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                               .arg(names.join(QStringLiteral(", ")), SqlDialect::identifier(copied->name)),
                                           {}, true);
            QVariantList row;
            int rows = 0;
            // Both cursors advance together. A staging copy that runs short stops the test at the
            // first missing row, named by its zero-based number.
            while (stream->next(&row)) {
                ASSERT_TRUE(q.next()) << table.name.toStdString() << " row " << rows;
                for (qsizetype c = 0; c < row.size(); ++c) {
                    // SQLite has no date type of its own, so the stored value is turned back by
                    // the column's declared type before it is compared.
                    const QVariant got = SqlDialect::fromStorage(q.value(int(c)), copied->columns[c].type);
                    if (row[c].typeId() == QMetaType::QDateTime)
                        // The file's wall-clock time.
                        EXPECT_EQ(got.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  row[c].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            << table.name.toStdString() << "." << table.columns[c].name.toStdString();
                    else
                        EXPECT_EQ(got.toString(), row[c].toString())
                            << table.name.toStdString() << "." << table.columns[c].name.toStdString();
                }
                ++rows;
            }
            // The stream is exhausted here, so one more staging row would be a surplus one.
            EXPECT_FALSE(q.next()) << table.name.toStdString();
            EXPECT_EQ(staging.rowCount(table.name), rows);
        }
        // The old file is only read.
        QFile after(mdb);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << file->file;
    }
}

TEST(StagingOffice, AnOldFileThatIsNoOfficeIsRefusedAndLeavesNoNewOffice)
{
    QTemporaryDir dir;
    UpgradeRequest request;
    request.oldFile = unpackOldOfficeFile(kUsersMdb, QDir(dir.path()));
    // Nothing exists at this path beforehand, so the final check shows that the refusal left no
    // file behind.
    request.newOffice = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("new.db")));
    try {
        UpgradeDatabase(request);
        FAIL() << "not refused";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Checking database configuration...\"")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("has no table sysinfo")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("was not changed")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(request.newOffice.path));
}

namespace {

/// The migration of an office of this program in place, on both engines.
class OfficeMigrationTest : public DbTest {
protected:
    // Queried afresh at each call, so it shows what the database holds after a migration or its
    // rollback.
    QString version() { return db().scalar(QStringLiteral("SELECT dbversion FROM sysinfo")).toString(); }
    /// A step to a version after the current one, as a later program brings.
    static MigrationStep nextStep(bool fails)
    {
        // The title and the expected messages spell out 6.5 and 6.6, while the starting version
        // comes from Schema::version(). When that moves on, these literals have to move with it.
        return {Schema::version(), QStringLiteral("6.6"), QStringLiteral("Converting 6.5 to 6.6..."),
                [fails](DBase& office) {
                    // Succeeds even when the step is to fail, which gives the rollback a change to
                    // undo.
                    office.Execute(QStringLiteral("UPDATE sysinfo SET CompanyName = ?"), {QStringLiteral("migrated")});
                    if (fails)
                        office.Execute(QStringLiteral("UPDATE sysinfo SET nosuchcolumn = 1"));
                }};
    }
};

} // namespace

TEST_P(OfficeMigrationTest, TheStepsRunInOrderEachStampingItsVersion)
{
    const MigrationOutcome outcome = migrateOffice(db(), {nextStep(false)}, QStringLiteral("6.6"));
    EXPECT_EQ(outcome.oldVersion, Schema::version());
    EXPECT_EQ(outcome.newVersion, "6.6");
    EXPECT_EQ(outcome.stepsRun, 1);
    // The step's own function doesn't touch dbversion, so the new value was written by
    // migrateOffice.
    EXPECT_EQ(version(), "6.6");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CompanyName FROM sysinfo")).toString(), "migrated");
}

TEST_P(OfficeMigrationTest, AFailingStepIsUndoneWholeAndNamed)
{
    try {
        migrateOffice(db(), {nextStep(true)}, QStringLiteral("6.6"));
        FAIL() << "the step went through";
    } catch (const OfficeFileError& e) {
        // The message quotes the second UPDATE, the one that failed, not the first.
        EXPECT_TRUE(e.text().startsWith("The upgrade stopped at \"Converting 6.5 to 6.6...\", in the statement\n\n"
                                        "UPDATE sysinfo SET nosuchcolumn = 1"))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("the database is at version 6.5")) << e.text().toStdString();
    }
    // PostgreSQL refuses further queries in a failed transaction, so this read also needs the
    // rollback to have ended it.
    EXPECT_EQ(version(), Schema::version());
    EXPECT_NE(db().scalar(QStringLiteral("SELECT CompanyName FROM sysinfo")).toString(), "migrated");
}

TEST_P(OfficeMigrationTest, AVersionWithoutARoadIsRefusedUnchanged)
{
    // One version below the current one and one above it, neither with a step leading on from it.
    for (const char* stored : {"6", "9.1"}) {
        db().Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QString::fromLatin1(stored)});
        try {
            migrateOffice(db());
            // Doesn't leave the test as FAIL would, so the other version is still tried.
            ADD_FAILURE() << stored << ": not refused";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("is of version %1, which this program cannot bring to version 6.5")
                                              .arg(QString::fromLatin1(stored))))
                << e.text().toStdString();
        }
        EXPECT_EQ(version(), QString::fromLatin1(stored));
    }
}

TEST_P(OfficeMigrationTest, AnOfficeOfTheCurrentVersionGetsWhatTheSchemaGainedWithinIt)
{
    // An earlier build's office, without an index the schema has now.
    db().Execute(QStringLiteral("DROP INDEX ix_trans_transdate"));
    // The version is already current, so the index has to come back without any version step.
    migrateOffice(db());
    // Each engine lists its indexes in its own catalog. pg_indexes spans all schemas of the
    // database, hence the limit to the current one.
    const QString sql = GetParam() == Engine::PostgreSQL
                            ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                             "AND indexname = 'ix_trans_transdate'")
                            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ix_trans_transdate'");
    EXPECT_EQ(db().scalar(sql).toInt(), 1);
    EXPECT_EQ(version(), Schema::version());
}

TEST_P(OfficeMigrationTest, AnEmployeesPasswordKeptAsTypedIsReplacedByItsHash)
{
    // Returns the new row's key, by which its password is read back after the migration.
    const auto add = [this](const char* logon, const QVariant& password, int type) {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO users (Name, Logon, Password, accLevel, type, Num) VALUES (?, ?, ?, 1, ?, 0)"),
            {QString::fromLatin1(logon), QString::fromLatin1(logon), password, type}));
    };
    // Kept so that the stored text can be compared exactly; hashing it a second time would change
    // it.
    const QString kept = PasswordHash::hash(QStringLiteral("Hashed-1"));
    const int plain = add("plain", QStringLiteral("Typed-1"), 0);
    const int hashed = add("hashed", kept, 0);
    const int desk = add("desk", QStringLiteral("na"), 1);
    // A null QVariant that still carries the string type binds as SQL NULL, not as an empty
    // password.
    const int none = add("none", QVariant(QMetaType(QMetaType::QString)), 0);
    migrateOffice(db());
    const auto stored = [this](int id) { return db().scalar(QStringLiteral("SELECT Password FROM users WHERE id = ?"), {id}); };
    EXPECT_TRUE(PasswordHash::verify(stored(plain).toString(), QStringLiteral("Typed-1"))) << stored(plain).toString().toStdString();
    EXPECT_EQ(stored(hashed).toString(), kept);
    EXPECT_EQ(stored(desk).toString(), "na") << "a workgroup never logs on";
    EXPECT_TRUE(stored(none).isNull());
}

// TEST_P only defines the tests; this instantiation supplies the engine GetParam() returns and
// makes them run.
TAVRELL_BOTH_ENGINES(OfficeMigrationTest);
