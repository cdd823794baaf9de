/*
 * Checks how office databases and the settings file are created on disk: with owner-only
 * permissions, and without damage or leftovers when a write fails. Each test works in its own
 * temporary folder under a umask of 022. Failures are provoked either by a file size limit held
 * for one block or by a small full disk mounted on a subfolder. The last test needs no files and
 * checks how SQL errors are sorted into kinds.
 */
#include "foundation/DBase.h"
#include "foundation/IniFile.h"
#include "support/FullDisk.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// The permission bits of a file, as `ls -l` shows them in octal.
int modeOf(const QString& path)
{
    // A file that cannot be examined gives -1, which equals no real mode, so a missing file fails
    // the comparison.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits: 0100600 for a regular file becomes 0600.
    return int(st.st_mode & 07777);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one, so callers comparing contents
    // must first make sure they read something.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The usual umask of a desktop session while the test runs.
class UsualUmask {
public:
    // With 022 a file created as 0666 ends up 0644, so a result of 0600 has to come from the code
    // under test. The umask belongs to the whole process, hence the restore in the destructor.
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }
private:
    mode_t m_old;
};

class OfficeFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The settings path outlives the fixture, so it is cleared before the temporary folder goes
    // away.
    void TearDown() override { setIniFilePath({}); }
    QTemporaryDir dir;
    UsualUmask umask;
};

} // namespace

TEST_F(OfficeFilesTest, ANewOfficeAndItsJournalsAreTheOwnersOnly)
{
    const QString path = dir.filePath("office.db");
    DBase db;
    db.createDatabase(ConnectionSettings::sqlite(path));
    db.Execute("INSERT INTO options (userid, section, value1) VALUES (1, 'Options', 'x')");
    // Checked while the database is still open, since SQLite normally removes the -wal and -shm
    // files when the last connection closes.
    for (const QString& file : {path, path + "-wal", path + "-shm"}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    }
    db.CloseDB();
}

TEST_F(OfficeFilesTest, ANewSettingsFileIsTheOwnersOnly)
{
    // The config folder does not exist yet, so the first write has to create it as well.
    setIniFilePath(dir.filePath("config/ostavo.ini"));
    ASSERT_TRUE(WriteIniValue("Database", "/opt/tavrell/", "/data/office.db"));
    EXPECT_EQ(modeOf(iniFilePath()), 0600);
    // Writes to a file that already exists, where the mode must stay 0600 too.
    ASSERT_TRUE(WriteIniValue("LG", "/opt/tavrell/", "ann"));
    EXPECT_EQ(modeOf(iniFilePath()), 0600);
}

TEST_F(OfficeFilesTest, ASettingsWriteThatCannotLandKeepsTheOldFile)
{
    setIniFilePath(dir.filePath("ostavo.ini"));
    ASSERT_TRUE(WriteIniValue("Database", "/opt/tavrell/", "/data/office.db"));
    ASSERT_TRUE(WriteIniValue("LG", "/opt/tavrell/", "ann"));
    const QByteArray before = readFile(iniFilePath());
    ASSERT_FALSE(before.isEmpty());
    bool written = true;
    {
        // The limit is exactly the old file's size. The 200 extra characters push the new contents
        // past it, so the write fails partway and not at the start.
        FileSizeLimit full(rlim_t(before.size()));
        written = WriteIniValue("Server", "/opt/tavrell/", QString(200, u's'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(iniFilePath()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ostavo.ini"}) << "no temporary file left";
}

TEST_F(OfficeFilesTest, ANewOfficeThatCannotBeWrittenLeavesNoFile)
{
    const QString path = dir.filePath("office.db");
    DBase db;
    {
        // Less than one SQLite page at the default size of 4096 bytes, so creation fails early.
        FileSizeLimit full(1000);
        EXPECT_THROW(db.createDatabase(ConnectionSettings::sqlite(path)), DbError);
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
    // The path is free for the next try.
    db.createDatabase(ConnectionSettings::sqlite(path));
    EXPECT_TRUE(db.isOpen());
    db.CloseDB();
}

TEST_F(OfficeFilesTest, ANewOfficeOnAFullDiskSaysTheDiskIsFull)
{
    const QString folder = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    FullDisk disk(folder);
    // Mounting needs rights that an ordinary user often lacks, so the test is skipped then and not
    // failed.
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk can be mounted only with the right to mount";
    const QString path = folder + "/office.db";
    DBase db;
    try {
        db.createDatabase(ConnectionSettings::sqlite(path));
        ADD_FAILURE() << "created on a full disk";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::DiskFull) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("disk is full")) << e.text().toStdString();
    }
    // A failed creation must also clear away the database and its journals, or the remains would
    // block the next try at this path.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
}

TEST(DbErrorTest, AFullDiskIsToldApart)
{
    struct Case { const char* name; QString code; QString text; DbError::Kind kind; };
    const Case cases[] = {
        {"SQLite full", "13", "database or disk is full", DbError::Kind::DiskFull},
        {"PostgreSQL disk full", "53100", "could not extend file: No space left on device", DbError::Kind::DiskFull},
        {"SQLite busy", "5", "database is locked", DbError::Kind::Busy},
        {"SQLite I/O error", "778", "disk I/O error", DbError::Kind::Other},
    };
    for (const Case& c : cases) {
        // The driver text stays empty: the message goes in as the database text and the code as
        // the native error code, a string even for SQLite's numbers. A general I/O error must not
        // count as a full disk.
        const QSqlError error(QString(), c.text, QSqlError::StatementError, c.code);
        EXPECT_EQ(DbError::fromSql(error).kind(), c.kind) << c.name;
    }
}
