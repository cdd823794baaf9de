#include "VornickWindowFixture.h"
#include "foundation/OfficeSwap.h"
#include "support/FullDisk.h"
#include "support/QtPrinters.h"
#include "vornick/OfficeArchive.h"
#include "vornick/OfficeMaintenance.h"
#include "vornick/StagingOffice.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

constexpr int kStopped = 0;
constexpr int kRanToTheEnd = 3;
constexpr int kFailed = 4;

/// Runs `work` in a child process that ends on the spot (no unwinding, no
/// clean-up: as a kill would) when `stopHere` says so at a step of the swap;
/// the child's exit code.
int runStopped(const std::function<void()>& work, const std::function<bool(OfficeSwapStep)>& stopHere)
{
    const pid_t child = ::fork();
    if (child == 0) {
        OfficeSwap::setStepHook([&](OfficeSwapStep step) {
            if (stopHere(step))
                ::_exit(kStopped);
        });
        try {
            work();
        } catch (...) {
            ::_exit(kFailed);
        }
        ::_exit(kRanToTheEnd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* stepName(OfficeSwapStep step)
{
    switch (step) {
    case OfficeSwapStep::Recorded: return "the record written";
    case OfficeSwapStep::OldKept: return "the office kept aside";
    case OfficeSwapStep::JournalsKept: return "its journals moved aside";
    case OfficeSwapStep::NewInPlace: return "the new file renamed over the office";
    case OfficeSwapStep::OldRemoved: return "the set-aside office removed";
    case OfficeSwapStep::Finished: return "the record removed";
    }
    return "?";
}

/// While it lives, the process's temporary folder is a folder of its own
/// (the start looks there for the upgrade's working copies).
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_dir.path())); }
    ~OwnTemporaryFolder()
    {
        if (m_old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

const OfficeSwapStep kSteps[] = {OfficeSwapStep::Recorded,   OfficeSwapStep::OldKept,    OfficeSwapStep::JournalsKept,
                                 OfficeSwapStep::NewInPlace, OfficeSwapStep::OldRemoved, OfficeSwapStep::Finished};

/// A folder with an office of 20 test rows and a backup of 7 rows, and a
/// temporary folder of the test's own (the upgrade's working copies go there).
class OfficeSwapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        office = dir.filePath(QStringLiteral("office.db"));
        archive = dir.filePath(QStringLiteral("backup.zip"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        makeOffice(other, 7);
        OfficeArchive::backup(other, archive);
        QFile::remove(other);
    }
    void TearDown() override { OfficeSwap::setStepHook({}); }
    /// What lies beside the office but the office, its journals and the archive.
    QStringList leftBeside() const
    {
        return strayFiles(dir.path(), {"office.db", "office.db-wal", "office.db-shm", "backup.zip"});
    }
    /// Mounts a disk of 24 MB of its own at the folder "small"; why not, when
    /// it cannot be.
    QString mountSmallDisk()
    {
        if (!runningAsRoot())
            return QStringLiteral("a small disk of its own needs the right to mount");
        if (!QDir().mkpath(small))
            return QStringLiteral("the folder %1 cannot be made").arg(small);
        smallDisk = std::make_unique<FullDisk>(small, "24m", false);
        return smallDisk->mounted() ? QString() : QStringLiteral("tmpfs cannot be mounted here");
    }

    QTemporaryDir dir;
    OwnTemporaryFolder temp;
    QString office;
    QString archive;
    QString small = dir.filePath(QStringLiteral("small"));
    std::unique_ptr<FullDisk> smallDisk;
};

} // namespace

// The bar of these faults: a stop after each step of a restore's and of a
// compaction's swap. The office's path must hold a whole office at every
// stop, before anything looks at it, and the next start must finish or undo
// the swap (as the step says), say so, and leave nothing behind.
TEST_F(OfficeSwapTest, AStopAfterAnyStepOfASwapLeavesAWholeOfficeThatTheNextStartSettles)
{
    struct Operation {
        const char* name;
        std::function<void(const QString& office)> run;
        int rowsAfter;
    };
    const Operation operations[] = {
        {"restore", [&](const QString& path) { OfficeArchive::restore(archive, path); }, 7},
        {"compression", [](const QString& path) { OfficeMaintenance::compact(path); }, 20},
    };
    int stops = 0;
    int whole = 0;
    for (const Operation& operation : operations) {
        for (const OfficeSwapStep step : kSteps) {
            const std::string what = std::string(operation.name) + " stopped after " + stepName(step);
            QFile::remove(office);
            makeOffice(office, 20);
            // Rows the compaction frees, so that its copy differs.
            ASSERT_TRUE(deleteEntries(office));
            makeOffice(dir.filePath(QStringLiteral("unused.db")), 0);
            QFile::remove(dir.filePath(QStringLiteral("unused.db")));
            {
                DBase db;
                ASSERT_TRUE(db.DBInit(office));
                for (int i = 0; i < 20; ++i)
                    db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("vornicktest"), QStringLiteral("entry %1").arg(i), i + 1, 0});
                db.CloseDB();
            }
            ASSERT_EQ(runStopped([&] { operation.run(office); }, [step](OfficeSwapStep s) { return s == step; }),
                      kStopped)
                << what;
            ++stops;
            // Before the next start looks: a whole office at the path.
            const int found = countEntries(office);
            EXPECT_TRUE(found == 20 || found == operation.rowsAfter) << what << ": " << found;
            if (found == 20 || found == operation.rowsAfter)
                ++whole;

            const QStringList told = OfficeSwap::recover(office);
            const bool newInPlace = step >= OfficeSwapStep::NewInPlace;
            const int expected = newInPlace ? operation.rowsAfter : 20;
            EXPECT_EQ(countEntries(office), expected) << what;
            if (step == OfficeSwapStep::Finished) {
                // Done but for the work folder, which the stop left.
                ASSERT_EQ(told.size(), 1) << what << ": " << told.join(u'|').toStdString();
                EXPECT_TRUE(told.first().contains(QStringLiteral("work folder"))) << what;
            } else {
                ASSERT_GE(told.size(), 1) << what;
                EXPECT_TRUE(told.first().contains(QString::fromLatin1(operation.name))) << what << ": " << told.first().toStdString();
                EXPECT_TRUE(told.first().contains(newInPlace ? QStringLiteral("has now been finished")
                                                             : QStringLiteral("as it was before")))
                    << what << ": " << told.first().toStdString();
            }
            EXPECT_EQ(leftBeside(), QStringList()) << what;
            // Settled once: the start after says nothing.
            EXPECT_EQ(OfficeSwap::recover(office), QStringList()) << what;
            // And the office takes the next operation.
            EXPECT_NO_THROW(OfficeMaintenance::compact(office)) << what;
            EXPECT_EQ(countEntries(office), expected) << what;
        }
    }
    EXPECT_EQ(stops, 12);
    EXPECT_EQ(whole, stops);
    std::printf("[ figures  ] %d stops after the steps of restore and compaction swaps; %d left a whole office\n", stops,
                whole);
}

TEST_F(OfficeSwapTest, ASwapThatRunsToTheEndLeavesOnlyTheNewOffice)
{
    makeOffice(office, 20);
    ASSERT_EQ(runStopped([&] { OfficeArchive::restore(archive, office); }, [](OfficeSwapStep) { return false; }),
              kRanToTheEnd);
    EXPECT_EQ(countEntries(office), 7);
    EXPECT_EQ(leftBeside(), QStringList());
    EXPECT_EQ(OfficeSwap::recover(office), QStringList());
}

TEST_F(OfficeSwapTest, AnOfficeAnEarlierProgramSetAsideIsPutBack)
{
    // What the earlier swap left when it stopped between its two renames.
    makeOffice(office + QStringLiteral(".before-restore"), 20);
    ASSERT_FALSE(QFileInfo::exists(office));
    const QStringList told = OfficeSwap::recover(office);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("put back"))) << told.first().toStdString();
    EXPECT_EQ(countEntries(office), 20);
    EXPECT_EQ(leftBeside(), QStringList());
}

TEST_F(OfficeSwapTest, WorkFoldersAStopLeftAreRemovedAtTheNextStartAndHeldOnesAreNot)
{
    makeOffice(office, 20);
    // Stopped in the middle of its work: the extraction and the compaction
    // have written their copy of the office into their work folder.
    const int restoreStop = runStopped(
        [&] {
            OfficeArchive::restore(archive, office, [](int percent) {
                if (percent > 0)
                    ::_exit(kStopped);
                return true;
            });
        },
        [](OfficeSwapStep) { return false; });
    ASSERT_EQ(restoreStop, kStopped);
    const int compactStop = runStopped(
        [&] {
            OfficeMaintenance::compact(office, [](const QString& stage) {
                if (stage.contains(QStringLiteral("compressed")))
                    ::_exit(kStopped);
            });
        },
        [](OfficeSwapStep) { return false; });
    ASSERT_EQ(compactStop, kStopped);
    // An upgrade's working copy in the temporary folder (the old office's
    // passwords in clear).
    ASSERT_EQ(runStopped(
                  [] {
                      StagingOffice staging;
                      ::_exit(kStopped);
                  },
                  [](OfficeSwapStep) { return false; }),
              kStopped);
    EXPECT_EQ(leftBeside().size(), 2) << leftBeside().join(u' ').toStdString();
    EXPECT_EQ(strayFiles(temp.path(), {}).size(), 1);

    // A work folder of an operation under way now is left alone.
    WorkFolder running(dir.filePath(WorkFolder::besidePrefix() + QStringLiteral("XXXXXX")));
    ASSERT_TRUE(running.isValid());
    const QStringList told = OfficeSwap::recover(office);
    ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("beside the database"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("temporary folder"))) << told[1].toStdString();
    EXPECT_EQ(leftBeside(), QStringList({QFileInfo(running.path()).fileName()}));
    EXPECT_EQ(strayFiles(temp.path(), {}), QStringList());
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(OfficeSwapTest, AFailedOperationRemovesItsWorkFolder)
{
    makeOffice(office, 20);
    // The stop is asked for by the window (it is closing): the operation
    // ends with an error and takes its folder with it.
    EXPECT_THROW(OfficeArchive::restore(archive, office, [](int percent) { return percent == 0; }), OfficeFileError);
    EXPECT_EQ(leftBeside(), QStringList());
    EXPECT_EQ(countEntries(office), 20);
}

// A zip bomb: an archive whose one file unpacks to far more than it holds.
namespace {

/// Writes an archive holding `name` of `size` zero bytes (a few kilobytes packed).
bool writeZeroArchive(const QString& path, const QString& name, qint64 size)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const QByteArray zeros(size, '\0');
    zip_source_t* source = zip_source_buffer(archive, zeros.constData(), zip_uint64_t(zeros.size()), 0);
    if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

/// An office of 20 test rows whose file also holds `megabytes` of random
/// data, kept (a large file that packs to about its size) or dropped again as
/// free pages of zeros (a large file that packs small).
void makeOfficeWithFiller(const QString& office, int megabytes, bool kept)
{
    makeOffice(office, 20);
    DBase db;
    ASSERT_TRUE(db.DBInit(office));
    db.Execute(QStringLiteral("CREATE TABLE filler (x BLOB)"));
    db.Execute(QStringLiteral("INSERT INTO filler VALUES (%1(%2 * 1024 * 1024))")
                   .arg(kept ? QStringLiteral("randomblob") : QStringLiteral("zeroblob"))
                   .arg(megabytes));
    if (!kept)
        db.Execute(QStringLiteral("DROP TABLE filler"));
    db.CloseDB();
}

void makeOfficeOfFreePages(const QString& office, int megabytes)
{
    makeOfficeWithFiller(office, megabytes, false);
}

void makeOfficeThatPacksPoorly(const QString& office, int megabytes)
{
    makeOfficeWithFiller(office, megabytes, true);
}

} // namespace

TEST_F(OfficeSwapTest, AnArchiveThatUnpacksToMoreThanTheDiskHoldsIsRefusedBeforeWriting)
{
    if (const QString why = mountSmallDisk(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString smallOffice = small + QStringLiteral("/office.db");
    makeOffice(smallOffice, 20);
    const QByteArray before = fileBytes(smallOffice);
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    // 40 MB of zeros in an archive of some 40 KB: within the packing of a
    // nearly empty office, but more than the disk's 24 MB.
    ASSERT_TRUE(writeZeroArchive(bomb, QStringLiteral("office.db"), qint64(40) << 20));
    try {
        OfficeArchive::restore(bomb, smallOffice);
        ADD_FAILURE() << "restored";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("the restore cannot go on"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("40.0 MB"))) << e.text().toStdString();
        // What is needed is the file and the kept margin, on the office's own
        // folder (not the private work folder the extraction uses).
        EXPECT_TRUE(e.text().contains(QStringLiteral("with the 16.0 MB the restore keeps free on the disk, it needs "
                                                     "56.0 MB, but the disk that holds %1 has only ")
                                          .arg(QDir::toNativeSeparators(small))))
            << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral(".tavrell-"))) << e.text().toStdString();
    }
    EXPECT_EQ(fileBytes(smallOffice), before);
    EXPECT_EQ(strayFiles(small, {"office.db", "office.db-wal", "office.db-shm"}), QStringList());
}

// The disk fills while the archive is unpacked, after its room was checked
// (another program wrote meanwhile): the refusal names the office's folder,
// as the check's does, never the private work folder the file is unpacked in.
TEST_F(OfficeSwapTest, ADiskThatFillsDuringTheUnpackingIsSaidByTheOfficesFolder)
{
    if (const QString why = mountSmallDisk(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString smallOffice = small + QStringLiteral("/office.db");
    makeOffice(smallOffice, 20);
    const QByteArray before = fileBytes(smallOffice);
    const QString unpacksToSix = dir.filePath(QStringLiteral("six.zip"));
    ASSERT_TRUE(writeZeroArchive(unpacksToSix, QStringLiteral("office.db"), qint64(6) << 20));
    bool filled = false;
    try {
        OfficeArchive::restore(unpacksToSix, smallOffice, [&](int percent) {
            if (percent > 0 && !filled) {
                smallDisk->fill();
                filled = true;
            }
            return true;
        });
        ADD_FAILURE() << "restored";
    } catch (const OfficeFileError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The disk that holds %1 is full: the restore cannot go on. Make room on that "
                                           "disk, then try again. Nothing was restored.")
                                .arg(QDir::toNativeSeparators(small)));
    }
    EXPECT_TRUE(filled);
    EXPECT_EQ(fileBytes(smallOffice), before);
    EXPECT_EQ(strayFiles(small, {"office.db", "office.db-wal", "office.db-shm", "filler"}), QStringList());
}

// The backup copies the office beside the archive and writes the archive
// beside that copy: a disk without room for both (and the room kept free) is
// refused before anything is written. The archive was not counted, so an
// office that packs poorly failed halfway with a write error.
TEST_F(OfficeSwapTest, ABackupWithoutRoomForTheOfficesCopyIsRefusedBeforeWriting)
{
    struct Case {
        const char* name;
        const char* disk;
        void (*make)(const QString&, int);
        int megabytes;
    };
    const Case cases[] = {
        // Not even the copy fits with the room kept free.
        {"a large office that packs small", "24m", makeOfficeOfFreePages, 20},
        // The copy fits, the archive beside it does not.
        {"an office that packs poorly", "64m", makeOfficeThatPacksPoorly, 36},
    };
    if (!runningAsRoot())
        GTEST_SKIP() << "a small disk of its own needs the right to mount";
    const auto mb = [](qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); };
    for (const Case& c : cases) {
        QFile::remove(office);
        c.make(office, c.megabytes);
        const qint64 size = QFileInfo(office).size();
        ASSERT_GT(size, qint64(c.megabytes) << 20) << c.name;
        ASSERT_TRUE(QDir().mkpath(small));
        FullDisk disk(small, c.disk, false);
        if (!disk.mounted())
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        const QString smallArchive = small + QStringLiteral("/backup.zip");
        ASSERT_TRUE(writeZeroArchive(smallArchive, QStringLiteral("office.db"), 1024));
        const QByteArray before = fileBytes(smallArchive);
        try {
            OfficeArchive::backup(office, smallArchive);
            ADD_FAILURE() << c.name << ": backed up";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("The database %1 is %2, and the backup copies it whole beside the archive before it "
                               "packs it into an archive of up to %2; with the 16.0 MB the backup keeps free on the "
                               "disk, it needs %3, but the disk that holds %4 has only ")
                    .arg(QDir::toNativeSeparators(office), mb(size), mb(2 * size + (qint64(16) << 20)),
                         QDir::toNativeSeparators(small))))
                << c.name << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QStringLiteral("free: the backup cannot go on. Make room on that disk, then "
                                                         "try again. Nothing was written.")))
                << c.name << ": " << e.text().toStdString();
        }
        EXPECT_EQ(fileBytes(smallArchive), before) << c.name;
        EXPECT_EQ(strayFiles(small, {"backup.zip"}), QStringList()) << c.name;
    }
}

TEST_F(OfficeSwapTest, AnArchiveThatUnpacksFarBeyondAnyOfficesPackingIsRefused)
{
    makeOffice(office, 20);
    const QByteArray before = fileBytes(office);
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    ASSERT_TRUE(writeZeroArchive(bomb, QStringLiteral("office.db"), qint64(160) << 20));
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
    try {
        OfficeArchive::restore(bomb, office);
        ADD_FAILURE() << "restored";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("far more than a backup of an office holds"))) << e.text().toStdString();
    }
    EXPECT_EQ(fileBytes(office), before);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "backup.zip", "bomb.zip"}), QStringList());
}

TEST_F(OfficeSwapTest, ARealBackupIsWithinTheBoundsOfTheRestore)
{
    // The bound on the packing is no bound on real offices: a large office
    // that is nearly all free pages of zeros (the best any office packs)
    // still restores.
    makeOfficeOfFreePages(office, 80);
    ASSERT_GT(QFileInfo(office).size(), qint64(64) << 20);
    OfficeArchive::backup(office, archive);
    EXPECT_NO_THROW(OfficeArchive::restore(archive, office));
    EXPECT_EQ(countEntries(office), 20);
}

// The window: what the start of the program settles is said.
using frmVornickStartTest = VornickWindowFixture;

TEST_F(frmVornickStartTest, TheStartPutsBackAnOfficeAStoppedRestoreLeftAsideAndSaysSo)
{
    const OwnTemporaryFolder temp;
    ASSERT_TRUE(QFile::rename(office, office + QStringLiteral(".before-restore")));
    open();
    window->settleInterruptedWork();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("put back"))) << messages.texts().first().toStdString();
    EXPECT_EQ(countEntries(office), 20);
    messages.clear();
    window->settleInterruptedWork();
    EXPECT_EQ(messages.texts(), QStringList());
}
