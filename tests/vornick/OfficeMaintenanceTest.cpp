/*
 * Runs OfficeMaintenance::compact on a real database file in a temporary folder and checks the
 * file itself afterwards. SetUp leaves an office with free room and no open connection; each test
 * then compacts it, stops it, or puts it into a state that must be refused. Where compaction must
 * not happen, the file's bytes are compared from before to after, and strayFiles shows that no
 * working copy stays in the folder.
 */
#include "VornickTestOffice.h"
#include "support/QtPrinters.h"
#include "vornick/OfficeMaintenance.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// An office of 2,000 test rows, most of them deleted again: room to gain.
class OfficeMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        office = dir.filePath(QStringLiteral("office.db"));
        makeOffice(office, 2000);
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // Leaves 10 of the 2,000 entries. SQLite normally keeps the pages of deleted rows in the
        // file, so the size falls only when the file is compacted.
        db.Execute(QStringLiteral("DELETE FROM choices WHERE tag = ? AND idx > ?"), {QStringLiteral("vornicktest"), 10});
        // The connection has to be closed here: compact refuses an office that is open elsewhere.
        db.CloseDB();
    }

    // Gives the text of the refusal, or an empty string if the office was compacted. Exceptions of
    // other kinds pass through and fail the test.
    QString compactError()
    {
        try {
            OfficeMaintenance::compact(office);
        } catch (const OfficeFileError& e) {
            return e.text();
        }
        return {};
    }

    QTemporaryDir dir;
    QString office;
};

} // namespace

TEST_F(OfficeMaintenanceTest, ACompactionShrinksTheOfficeAndKeepsItsRows)
{
    const qint64 before = QFileInfo(office).size();
    QStringList stages;
    OfficeMaintenance::compact(office, [&](const QString& text) { stages << text; });
    EXPECT_LT(QFileInfo(office).size(), before);
    EXPECT_EQ(countEntries(office), 10);
    EXPECT_EQ(stages, QStringList({"Checking the database...", "Compressing the database...",
                                   "Checking the compressed database..."}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(office).constData(), &st), 0);
    // The mask leaves just the permission bits. The compacted office must be readable and writable
    // by its owner alone, whatever the process would give a new file by default.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db-wal", "office.db-shm"}), QStringList());
}

TEST_F(OfficeMaintenanceTest, ACompactionStoppedAnywhereLeavesTheOfficeAsItWas)
{
    {
        // Enough rows for the engine to ask as it checks and compacts.
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // Adds 100,000 rows with 200 digits each, about 20 MB of text. Their tag is "bulk", so the
        // count of 10 entries at the end does not include them.
        db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                                  "ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT 'bulk', printf('%.200d', x), x, 0 "
                                  "FROM c"));
        db.CloseDB();
    }
    // How often a whole compaction asks whether to go on.
    int asked = 0;
    const QByteArray before = fileBytes(office);
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(QFile::copy(office, copy));
    // The callback always says yes and only counts. It runs on a copy, so that the office keeps
    // the bytes it is compared with and later rounds ask about as often.
    OfficeMaintenance::compact(copy, {}, [&asked] { return ++asked > 0; });
    ASSERT_GT(asked, 6);
    ASSERT_TRUE(QFile::remove(copy));
    // Stopped in the check, in the compaction, and just before the swap.
    for (const int stopAt : {1, asked / 2, asked}) {
        int calls = 0;
        try {
            OfficeMaintenance::compact(office, {}, [&calls, stopAt] { return ++calls < stopAt; });
            ADD_FAILURE() << stopAt << ": compacted";
        } catch (const OfficeDamaged& e) {
            ADD_FAILURE() << stopAt << ": taken as damaged: " << e.text().toStdString();
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String("was stopped; nothing was changed"))) << e.text().toStdString();
        }
        // Asked once more after the no, at most: nothing runs on meanwhile.
        EXPECT_TRUE(calls == stopAt || calls == stopAt + 1) << stopAt << ": " << calls;
        EXPECT_EQ(fileBytes(office), before) << stopAt;
        EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db-wal", "office.db-shm"}), QStringList()) << stopAt;
    }
    EXPECT_EQ(countEntries(office), 10);
}

TEST_F(OfficeMaintenanceTest, AnOfficeInUseIsNotCompacted)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<DBase>& other)> prepare;
        const char* said;
    };
    const Case cases[] = {
        {"a session is open",
         [&](std::unique_ptr<DBase>&) { ASSERT_TRUE(deleteEntries(office, 1)); }, "A session is open of the database"},
        {"another program has it open",
         [&](std::unique_ptr<DBase>& other) {
             other = std::make_unique<DBase>();
             ASSERT_TRUE(other->DBInit(office));
         },
         "is open in another program"},
    };
    for (const Case& c : cases) {
        // Holds the second connection open while compact runs. The first case leaves it null,
        // which is why closing it is conditional.
        std::unique_ptr<DBase> other;
        c.prepare(other);
        const QByteArray before = fileBytes(office);
        const QString error = compactError();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.said))) << c.name << ": " << error.toStdString();
        if (other)
            other->CloseDB();
        EXPECT_EQ(fileBytes(office), before) << c.name;
        EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db-wal", "office.db-shm"}), QStringList()) << c.name;
        // Nothing of the case stays for the next.
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // Without this the session of the first case would still be there, and the second would be
        // refused for the wrong reason.
        db.Execute(QStringLiteral("DELETE FROM rts"));
        db.CloseDB();
    }
}

TEST_F(OfficeMaintenanceTest, ADamagedOfficeIsReportedAndLeftUntouched)
{
    // Checkpointed into the file, then a page in its middle overwritten.
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // Moves all changes from the write-ahead log into the file and empties the log, so that no
        // intact copy of the page can be read from there.
        db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.CloseDB();
    }
    QFile file(office);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / 4096;
    ASSERT_GT(pages, 8);
    // With 9 pages this is offset 4 * 4096 = 16384. The first page, with the database header,
    // stays whole, so the file still looks like a database.
    file.seek((pages / 2) * 4096);
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    const QByteArray damaged = fileBytes(office);

    const QString error = compactError();
    EXPECT_TRUE(error.contains("is damaged")) << error.toStdString();
    EXPECT_TRUE(error.contains("restore its last backup")) << error.toStdString();
    EXPECT_EQ(fileBytes(office), damaged);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db-wal", "office.db-shm"}), QStringList());
}

TEST_F(OfficeMaintenanceTest, AMissingOfficeIsSaid)
{
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    try {
        OfficeMaintenance::compact(missing);
        ADD_FAILURE() << "compacted a missing office";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains("does not exist")) << e.text().toStdString();
    }
    // SQLite can create a missing file when it opens one, so the refusal must not leave an empty
    // office behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
}
