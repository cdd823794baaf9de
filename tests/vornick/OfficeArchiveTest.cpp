/*
 * Backs up an office database into a zip archive, restores it, and checks the results on real
 * files in a temporary folder. The fixture first makes an office of 20 rows; the tests then change
 * or damage something, call restore or a second backup, and compare row counts, raw bytes,
 * permissions and the file names left over. Refusals are expected as OfficeFileError, often with a
 * fragment of its text, so a reworded message in the program fails here. Counting open sessions
 * and recognising schema versions are checked on their own.
 */
#include "VornickTestOffice.h"
#include "support/QtPrinters.h"
#include "vornick/OfficeArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// A folder with an office of 20 test rows, and its backup.
class OfficeArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        office = dir.filePath(QStringLiteral("office.db"));
        archive = dir.filePath(QStringLiteral("backup.zip"));
        makeOffice(office, 20);
    }

    /// The office's bytes, to tell afterwards that nothing touched it.
    QByteArray officeBytes() const { return fileBytes(office); }

    QTemporaryDir dir;
    QString office;
    QString archive;
};

// Gives the permission bits alone: the mask turns a regular file's 0100600 into 0600. A file that
// cannot be examined gives 0, so a missing one also fails a comparison with 0600.
mode_t fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

TEST_F(OfficeArchiveTest, ARoundTripGivesBackTheOfficeAsItWasAtTheBackup)
{
    OfficeArchive::backup(office, archive);
    // The rows go after the backup was made, so the 20 counted below can only have come out of the
    // archive.
    ASSERT_TRUE(deleteEntries(office));
    ASSERT_EQ(countEntries(office), 0);

    const RestoredOffice restored = OfficeArchive::restore(archive, office);
    EXPECT_EQ(restored.archivedName, "office.db");
    EXPECT_EQ(restored.schemaVersion, Schema::version());
    EXPECT_EQ(countEntries(office), 20);
    EXPECT_EQ(fileMode(office), 0600u);
    // Nothing is left beside the office: no set-aside copy, no work folder.
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "backup.zip", "office.db-wal", "office.db-shm"}),
              QStringList());
}

// A umask of 022 would leave a file created with 0666 at 0644, so the 0600 expected here has to be
// set by backup itself. The archive is then opened with libzip directly, which checks its contents
// without relying on restore.
TEST_F(OfficeArchiveTest, TheArchiveIsTheOwnersOnlyAndHoldsTheOneFileDeflated)
{
    ::umask(022);
    OfficeArchive::backup(office, archive);
    EXPECT_EQ(fileMode(archive), 0600u) << std::oct << fileMode(archive);

    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    zip_stat_t st;
    zip_stat_index(z, 0, 0, &st);
    EXPECT_STREQ(st.name, "office.db");
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(st.comp_size, st.size);
    zip_discard(z);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "backup.zip"}), QStringList());
}

// The fixture's 20 rows and the 30 committed through the second connection make the 50 counted
// throughout. A backup that copied only the database file could miss those 30.
TEST_F(OfficeArchiveTest, ABackupWhileAnotherConnectionWritesHoldsWhatTheLogStillHas)
{
    // Another workstation has the office open, with its last rows still in
    // the write-ahead log and not yet in the file.
    DBase other;
    ASSERT_TRUE(other.DBInit(office));
    {
        DBase::Transaction tx(other);
        for (int i = 0; i < 30; ++i)
            other.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("vornicktest"), QStringLiteral("late %1").arg(i), 100 + i, 0});
        tx.commit();
    }
    // Guards the premise: with an empty log the rows would already be in the file, and the test
    // would prove nothing about the log.
    ASSERT_GT(QFileInfo(office + QStringLiteral("-wal")).size(), 0);

    OfficeArchive::backup(office, archive);
    // The office keeps working meanwhile.
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE tag = ?"), {QStringLiteral("vornicktest")})
                  .toInt(),
              50);

    // A restore while the other connection has the office open is refused
    // and changes nothing.
    try {
        OfficeArchive::restore(archive, office);
        ADD_FAILURE() << "a restore over an office in use went ahead";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("is open in another program"))) << e.text().toStdString();
    }
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM choices")).toInt() >= 50, true);
    other.CloseDB();

    const QString elsewhere = dir.filePath(QStringLiteral("restored"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    OfficeArchive::restore(archive, elsewhere + QStringLiteral("/office.db"));
    EXPECT_EQ(countEntries(elsewhere + QStringLiteral("/office.db")), 50);
    EXPECT_EQ(countEntries(office), 50);
}

// The progress callback decides whether a backup goes on: 49 percent answers true, 50 answers
// false and ends it with OfficeFileError. Comparing the archive byte for byte after each failure
// shows that the old one was neither truncated nor rewritten.
TEST_F(OfficeArchiveTest, ABackupReplacesAnOldArchiveOnlyOnceItIsComplete)
{
    OfficeArchive::backup(office, archive);
    const QByteArray first = fileBytes(archive);
    // A backup of a database that is not there fails and keeps the old archive.
    EXPECT_THROW(OfficeArchive::backup(dir.filePath(QStringLiteral("missing.db")), archive), OfficeFileError);
    EXPECT_EQ(fileBytes(archive), first);
    // A backup stopped half way keeps it too.
    EXPECT_THROW(OfficeArchive::backup(office, archive, [](int percent) { return percent < 50; }), OfficeFileError);
    EXPECT_EQ(fileBytes(archive), first);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "backup.zip"}), QStringList());
}

TEST_F(OfficeArchiveTest, ABackupIntoAFolderThatCannotBeWrittenSaysSo)
{
    // A folder no one may write in (for the superuser, who may write in any
    // folder, a file system that holds no files).
    QString folder = dir.filePath(QStringLiteral("locked"));
    if (runningAsRoot()) {
        folder = QStringLiteral("/proc/self");
    } else {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    try {
        OfficeArchive::backup(office, folder + QStringLiteral("/backup.zip"));
        ADD_FAILURE() << "a backup into " << folder.toStdString() << " went ahead";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Nothing can be written in the folder"))) << e.text().toStdString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(OfficeArchiveTest, ARestoreIntoAFolderThatCannotBeWrittenLeavesTheOffice)
{
    if (runningAsRoot())
        GTEST_SKIP() << "the superuser writes in any folder";
    OfficeArchive::backup(office, archive);
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three rows against the archive's 20 tell the two offices apart: 3 at the end means the old
    // one stayed, 20 would mean it was replaced.
    makeOffice(folder + QStringLiteral("/office.db"), 3);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(OfficeArchive::restore(archive, folder + QStringLiteral("/office.db")), OfficeFileError);
    // Files can be deleted from a folder only while it is writable, so the permission must return
    // before the temporary folder is cleared.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(countEntries(folder + QStringLiteral("/office.db")), 3);
}

// Prepares the contents as byte arrays, then tries one bad archive after another on the same
// target. The target is not reset in between, so each refusal must leave it exactly as it was.
TEST_F(OfficeArchiveTest, ARestoreOfABadArchiveNeverTouchesTheOffice)
{
    OfficeArchive::backup(office, archive);
    const QByteArray goodArchive = fileBytes(archive);
    const QString goodCopy = dir.filePath(QStringLiteral("copy.db"));
    makeOffice(goodCopy, 5);
    // A sound office, for the cases where only the entry names or their number are wrong, so that
    // the contents cannot be the reason for the refusal.
    const QByteArray anOffice = fileBytes(goodCopy);
    QFile::remove(goodCopy);
    const QString bare = dir.filePath(QStringLiteral("bare.db"));
    {
        // An SQLite database, but no office: no sysinfo.
        DBase db;
        db.createDatabase(ConnectionSettings::sqlite(bare));
        db.Execute(QStringLiteral("DROP TABLE sysinfo"));
        // Closing comes before reading the bytes: when the last connection to a database with a
        // write-ahead log closes, SQLite moves the log's changes into the file, which might
        // otherwise lack them.
        db.CloseDB();
    }
    const QByteArray notAnOffice = fileBytes(bare);
    QFile::remove(bare);
    const QString future = dir.filePath(QStringLiteral("future.db"));
    makeOffice(future, 1);
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(future));
        db.Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("9.9")});
        db.CloseDB();
    }
    const QByteArray futureOffice = fileBytes(future);
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(future));
        db.Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("6")});
        db.CloseDB();
    }
    // A version the upgrade reads from an old file, but no office of this
    // program: nothing opens it or brings it on.
    const QByteArray olderOffice = fileBytes(future);
    QFile::remove(future);

    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        const char* said;
    };
    const Case cases[] = {
        {"two files", [&](const QString& p) { return writeZip(p, {{"office.db", anOffice}, {"notes.txt", "hello"}}); },
         "holds 2 files"},
        {"a parent folder in the name", [&](const QString& p) { return writeZip(p, {{"../x", anOffice}}); },
         "not a plain file name"},
        {"a folder in the name", [&](const QString& p) { return writeZip(p, {{"sub/office.db", anOffice}}); },
         "not a plain file name"},
        {"a file that is no database",
         [&](const QString& p) { return writeZip(p, {{"office.db", QByteArray("no database at all\n").repeated(200)}}); },
         "not an office database"},
        {"a database that is no office", [&](const QString& p) { return writeZip(p, {{"office.db", notAnOffice}}); },
         "not an office database"},
        {"an unknown schema version", [&](const QString& p) { return writeZip(p, {{"office.db", futureOffice}}); },
         "does not know"},
        {"a version no program opens", [&](const QString& p) { return writeZip(p, {{"office.db", olderOffice}}); },
         "can neither open nor bring to version 6.5"},
        {"truncated",
         [&](const QString& p) {
             // A zip keeps its central directory at the end, so the first half has file data but
             // no list of entries. The file is closed, and its buffer written out, as the lambda
             // returns.
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(goodArchive.left(goodArchive.size() / 2)) > 0;
         },
         "not a readable backup archive"},
    };
    // The office restored into is one folder down, so that the folder above
    // it is the test's own too: the shared temporary folder may hold an x
    // of anyone's.
    const QString folder = dir.filePath(QStringLiteral("restored"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/office.db");
    ASSERT_TRUE(QFile::copy(office, target));
    const QByteArray before = fileBytes(target);
    for (const Case& c : cases) {
        const QString bad = folder + QStringLiteral("/bad.zip");
        QFile::remove(bad);
        ASSERT_TRUE(c.make(bad)) << c.name;
        try {
            OfficeArchive::restore(bad, target);
            ADD_FAILURE() << c.name << ": restored";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.said))) << c.name << ": " << e.text().toStdString();
        }
        EXPECT_EQ(fileBytes(target), before) << c.name;
        // Unpacked beside the target, ../x would land in the test's own folder; unpacked in a work
        // folder one level deeper, it would land next to the target. Both places are looked at.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/x"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x")))) << c.name;
        EXPECT_EQ(strayFiles(folder, {"office.db", "bad.zip"}), QStringList()) << c.name;
        EXPECT_EQ(strayFiles(dir.path(), {"office.db", "backup.zip", "restored"}), QStringList()) << c.name;
    }
    EXPECT_EQ(countEntries(target), 20);
}

// An office of 7 rows is archived and restored over one of 20, so counting 7 shows that the
// contents were replaced, while the file keeps the name given as the target. The archived name is
// only reported.
TEST_F(OfficeArchiveTest, AnArchiveOfAnotherNameRestoresUnderTheOfficesName)
{
    const QString other = dir.filePath(QStringLiteral("branch.db"));
    makeOffice(other, 7);
    OfficeArchive::backup(other, archive);
    const RestoredOffice restored = OfficeArchive::restore(archive, office);
    EXPECT_EQ(restored.archivedName, "branch.db");
    EXPECT_EQ(countEntries(office), 7);
    EXPECT_EQ(countEntries(other), 7);
}

TEST_F(OfficeArchiveTest, SessionsAreCountedFromTheOfficesSessionRows)
{
    EXPECT_EQ(OfficeArchive::openSessions(office), 0);
    // A file that does not exist counts as no sessions and throws nothing.
    EXPECT_EQ(OfficeArchive::openSessions(dir.filePath(QStringLiteral("none.db"))), 0);
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        db.Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {QDateTime::currentDateTime(), 1});
        db.Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {QDateTime::currentDateTime(), 2});
        db.CloseDB();
    }
    EXPECT_EQ(OfficeArchive::openSessions(office), 2);
}

TEST(OfficeArchiveVersions, KnownSchemaVersions)
{
    struct Case {
        const char* version;
        bool known;
    };
    // Spaces around a version are tolerated. Refused are 6.6 and 3.5, beyond the accepted versions
    // on either side, and text that is empty or no number.
    const Case cases[] = {{"6.5", true}, {"6", true}, {"5", true}, {"4.2", true}, {"4.1", true}, {"4", true},
                          {" 6.5 ", true}, {"6.6", false}, {"3.5", false}, {"", false}, {"six", false}};
    for (const Case& c : cases)
        EXPECT_EQ(knownSchemaVersion(QString::fromLatin1(c.version)), c.known) << '"' << c.version << '"';
}

TEST_F(OfficeArchiveTest, ABackupOntoTheOfficeOrItsJournalsIsRefusedAndChangesNothing)
{
    const QString link = dir.filePath(QStringLiteral("link.zip"));
    ASSERT_TRUE(QFile::link(office, link));
    const QString hard = dir.filePath(QStringLiteral("hard.zip"));
    // A hard link is a second name for the same file, with nothing in the path to show it, so
    // comparing resolved paths would not be enough to catch this target.
    ASSERT_EQ(::link(QFile::encodeName(office).constData(), QFile::encodeName(hard).constData()), 0);
    // This path leads back to the office by way of sub, which must exist for the system to follow
    // it; that is why the folder is made next.
    const QString spelled = dir.path() + QStringLiteral("/./sub/../office.db");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    const QByteArray before = officeBytes();
    // The three journal names are refused as well as the office itself, because SQLite treats
    // files of those names as part of the database's state.
    for (const QString& target : {office, office + QStringLiteral("-wal"), office + QStringLiteral("-shm"),
                                  office + QStringLiteral("-journal"), link, hard, spelled}) {
        try {
            OfficeArchive::backup(office, target);
            ADD_FAILURE() << target.toStdString() << ": backed up";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("would destroy the office"))) << e.text().toStdString();
        }
        EXPECT_EQ(officeBytes(), before) << target.toStdString();
        EXPECT_EQ(countEntries(office), 20) << target.toStdString();
    }
    EXPECT_EQ(OfficeArchive::archivePathProblem(office, archive), QString());
}

TEST_F(OfficeArchiveTest, AnEmptyDatabaseFileIsRefusedAtBackupTime)
{
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    {
        // Opening for writing creates a file of 0 bytes, and the end of the block closes it before
        // the backup looks at it. SQLite itself accepts such a file as a database without tables,
        // so the refusal has to be made on purpose.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    try {
        OfficeArchive::backup(empty, archive);
        ADD_FAILURE() << "backed up";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("empty file"))) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(archive));
    // Still 0 bytes: the attempt must not have written a database header into it.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "empty.db", "office.db-wal", "office.db-shm"}), QStringList());
}
