/*
 * Checks how a damaged office database is repaired, first by calling OfficeRepair directly and
 * then through the window's compress button. Each test fills a table with numbered marker rows,
 * flushes them into the main database file, overwrites a single page on disk and compares what
 * comes back with what was put in. The helpers depend on that order, because they look for the
 * page in the raw bytes of the file. Where a test needs to show that the damaged file survives
 * unchanged, it takes a copy of the bytes before the repair runs.
 */
#include "VornickWindowFixture.h"
#include "support/QtPrinters.h"
#include "foundation/RecSet.h"
#include "setup/ChangeTracking.h"
#include "setup/RemoteSync.h"
#include "vornick/OfficeMaintenance.h"
#include "vornick/OfficeRepair.h"

#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

// The markers alone take 3000 * 93 = 279000 bytes, about 68 pages of 4096, so one damaged page
// costs a small share of the rows and leaves readable rows on both sides of it.
constexpr int kRows = 3000;

// The number is zero-padded to five digits and closed by a dash, so no marker is the beginning of
// another and a byte search finds the intended row: marker(15) starts with "marker-00015-". The 80
// letters bring each marker to 93 bytes, which limits how many rows fit on a page.
QString marker(int i)
{
    return QStringLiteral("marker-%1-").arg(i, 5, 10, QLatin1Char('0')) + QString(80, u'x');
}

/// An office of kRows test rows, checkpointed into its file.
void makeLargeOffice(const QString& path)
{
    makeOffice(path, 0);
    DBase db;
    ASSERT_TRUE(db.DBInit(path));
    QList<QVariantList> rows;
    // idx counts from 1 while the marker counts from 0, so damaging the page of marker(1500) loses
    // the row with idx 1501. The tests rely on this shift.
    for (int i = 0; i < kRows; ++i)
        rows << QVariantList{QStringLiteral("vornicktest"), marker(i), i + 1, 0};
    db.bulkInsert(QStringLiteral("choices"), {"tag", "Descrpn", "idx", "Map"}, rows);
    // Moves the rows out of the write-ahead log into the main file. Without it damagePageOf might
    // not find the marker, or SQLite could read a good copy of the page from the log and the
    // damage would have no effect.
    db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.CloseDB();
}

/// Overwrites the page of the file that holds the row of `marker(row)`;
/// false when it is not found.
bool damagePageOf(const QString& path, int row)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker(row).toUtf8());
    if (at < 0)
        return false;
    // Integer division rounds down to the start of the page: a marker at byte 10000 gives 10000 /
    // 4096 = 2, so writing starts at 8192. This holds for a page size of 4096.
    file.seek((at / 4096) * 4096);
    // The fill covers the page's header as well as its rows, so the page as a whole becomes
    // unreadable. The file is flushed and closed when `file` goes out of scope on return.
    file.write(QByteArray(4096, '\x5a'));
    return true;
}

/// The test rows of the office at `path` by their idx, -1 when it does not open.
QList<int> entries(const QString& path)
{
    // The sentinel -1 keeps an office that does not open apart from one that opens with no test
    // rows, which gives an empty list. No real idx is negative, since they start at 1.
    DBase db;
    if (!db.DBInit(path))
        return {-1};
    QList<int> found;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT idx FROM choices WHERE tag = ? ORDER BY idx"),
                               {QStringLiteral("vornicktest")});
    for (; !rs->eof(); rs->MoveNext())
        found << rs->Cols(QStringLiteral("idx")).toInt();
    db.CloseDB();
    return found;
}

// Counts the users, with -1 for an office that does not open.
int users(const QString& path)
{
    DBase db;
    if (!db.DBInit(path))
        return -1;
    const int n = db.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt();
    db.CloseDB();
    return n;
}

// Gives each test a fresh large office in its own temporary folder. The users are counted here,
// while the office is still sound, so that a test can compare the count after the repair.
class OfficeRepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        office = dir.filePath(QStringLiteral("office.db"));
        makeLargeOffice(office);
        usersBefore = users(office);
    }
    QTemporaryDir dir;
    QString office;
    int usersBefore = 0;
};

} // namespace

TEST_F(OfficeRepairTest, EveryReadableRowGoesIntoANewOfficeAndTheLossIsSaid)
{
    ASSERT_TRUE(damagePageOf(office, 1500));
    const QByteArray damaged = fileBytes(office);
    // Shows that the damage is really noticed. The bytes were copied before this call, so the
    // comparison after the repair also proves that the refused compaction changed nothing.
    EXPECT_THROW(OfficeMaintenance::compact(office), OfficeDamaged);

    const RepairOutcome outcome = OfficeRepair::repair(office);
    // The damaged office is as it was; the repaired one lies beside it.
    EXPECT_EQ(fileBytes(office), damaged);
    EXPECT_EQ(outcome.repairedFile, office + QStringLiteral(".repaired"));
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db.repaired"}), QStringList());

    const QList<int> kept = entries(outcome.repairedFile);
    // The rows of the one damaged page are lost, every other row is there.
    EXPECT_FALSE(kept.contains(1501));
    // A 4096-byte page holds at most 44 whole markers of 93 bytes, so one lost page stays well
    // under the 60 rows allowed here. The next check demands that at least one row was lost.
    EXPECT_GT(kept.size(), kRows - 60);
    EXPECT_LT(kept.size(), kRows);
    EXPECT_EQ(kept.first(), 1);
    // The last row lies beyond the damaged page, so finding it shows that the recovery went on
    // past the gap instead of stopping there.
    EXPECT_EQ(kept.last(), kRows);
    EXPECT_EQ(users(outcome.repairedFile), usersBefore);

    const TableRecovery* choices = nullptr;
    // Damage to one page of choices must not cost any other table a row. The pointer stays valid
    // because `outcome` outlives it.
    for (const TableRecovery& t : outcome.tables) {
        if (t.table == QLatin1String("choices"))
            choices = &t;
        else
            EXPECT_FALSE(t.lostSomething()) << t.table.toStdString();
    }
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->gaps.size(), 1);
    const QString report = outcome.report();
    EXPECT_TRUE(report.contains(QStringLiteral("- choices: the rows after id "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("could not be read"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("%1 rows were recovered").arg(choices->recovered))) << report.toStdString();
}

TEST_F(OfficeRepairTest, TheRepairedOfficeTakesTheOfficesPlaceWithTheDamagedFileKeptBeside)
{
    ASSERT_TRUE(damagePageOf(office, 10));
    const QByteArray damaged = fileBytes(office);
    const RepairOutcome outcome = OfficeRepair::repair(office);
    // Read before the swap, because the repaired file no longer exists under this name afterwards:
    // the list of permitted files below leaves it out.
    const QList<int> repaired = entries(outcome.repairedFile);
    const QString kept = OfficeRepair::useRepaired(office, outcome.repairedFile);
    EXPECT_EQ(kept, office + QStringLiteral(".damaged"));
    EXPECT_EQ(fileBytes(kept), damaged);
    EXPECT_EQ(entries(office), repaired);
    EXPECT_EQ(strayFiles(dir.path(), {"office.db", "office.db.damaged", "office.db-wal", "office.db-shm"}),
              QStringList());
    // A sound office now: it compacts.
    EXPECT_NO_THROW(OfficeMaintenance::compact(office));
    // New rows get keys past every key the damaged office had handed out.
    DBase db;
    ASSERT_TRUE(db.DBInit(office));
    const qint64 maxBefore = db.scalar(QStringLiteral("SELECT max(id) FROM choices")).toLongLong();
    // The insert names no id, so the database assigns one, which must be greater than the highest
    // id among the recovered rows.
    db.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('new', 'new', 1, 0)"));
    EXPECT_GT(db.scalar(QStringLiteral("SELECT id FROM choices WHERE tag = 'new'")).toLongLong(), maxBefore);
    db.CloseDB();
}

TEST_F(OfficeRepairTest, DamageOnlyInAnIndexLosesNothing)
{
    // The tag index's pages hold the tag text, the table's pages the markers.
    {
        QFile file(office);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // The last page that holds the tag but no marker is an index page.
        qsizetype page = -1;
        // Pages are counted from 0, so a file of 100 pages starts at p = 99. The scan runs
        // backwards, ends at the first match through `page < 0`, and never examines pages 0 and 1.
        for (qsizetype p = bytes.size() / 4096 - 1; p > 1 && page < 0; --p) {
            const QByteArray chunk = bytes.mid(p * 4096, 4096);
            if (chunk.contains("vornicktest") && !chunk.contains("marker-"))
                page = p;
        }
        // Without a match `page` is still -1 and the seek below would get a negative offset. The
        // enclosing block closes the file, so the damage is on disk before the repair opens it.
        ASSERT_GT(page, 1);
        file.seek(page * 4096);
        file.write(QByteArray(4096, '\x5a'));
    }
    const RepairOutcome outcome = OfficeRepair::repair(office);
    EXPECT_EQ(entries(outcome.repairedFile).size(), kRows);
    EXPECT_TRUE(outcome.report().contains(QStringLiteral("Nothing was lost"))) << outcome.report().toStdString();
}

// A lot whose closing trades lie partly on a damaged page: the repaired
// office holds the quantity the recovered closes leave, not the one the lost
// closes had made. A member of a replica set keeps its lots as they were (the
// other members may hold the lost trades), and says so.
TEST(OfficeRepairLotsTest, TheLotsAreRecomputedFromTheRecoveredTradesOutsideAReplicaSet)
{
    // `member` is empty for an office outside any replica set, and `said` is the text the report
    // must contain for that case.
    struct Case {
        const char* name;
        std::optional<setup::ChangeTracking::Role> member;
        QString said;
    };
    for (const Case& c : {Case{"office", std::nullopt, QStringLiteral("The quantities on hand of 1 lot of the investment "
                                                                      "accounts were recomputed")},
                          Case{"master", setup::ChangeTracking::Role::Master,
                               QStringLiteral("The office is a member of a replica set")}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString office = dir.filePath(QStringLiteral("office.db"));
        makeOffice(office, 0);
        {
            DBase db;
            ASSERT_TRUE(db.DBInit(office));
            if (c.member)
                setup::ChangeTracking::switchOn(db, *c.member, QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90"));
            db.Execute(QStringLiteral("INSERT INTO files (id, intype) VALUES (1, 2)"));
            const QDate day(2020, 3, 2);
            QList<QVariantList> rows;
            // The lot, sold out by kRows sales of one share each.
            rows << QVariantList{1, 1, 1, 0, QVariant(), day, double(kRows), 0.0, 0.0, 10.0, 0.0, 0.0, 0.0, 10.0,
                                 QString()};
            // Each sale points to the lot through buyid 1 and takes one share, so 3000 sales bring
            // the lot of 3000 to the qonhand of 0 stored above. The marker goes into risk_cat to
            // let damagePageOf find a page of sales. Ten sales share a date, as i / 10 grows by
            // one every ten rows.
            for (int i = 0; i < kRows; ++i)
                rows << QVariantList{i + 2, 1, 1, 8, 1, day.addDays(1 + i / 10), 1.0, 0.0, 0.0, 12.0, 0.0, 0.0, 0.0, 0.0,
                                     marker(i)};
            db.bulkInsert(QStringLiteral("trans"),
                          {"id", "acc_id", "prod_id", "typeoftrans", "buyid", "transdate", "bsquant", "qonhand",
                           "qathome", "unitprice", "otherexp", "miscfees", "secfees", "carryprice", "risk_cat"},
                          rows);
            db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            db.CloseDB();
        }
        ASSERT_TRUE(damagePageOf(office, 1500)) << c.name;

        const RepairOutcome outcome = OfficeRepair::repair(office);
        DBase db;
        ASSERT_TRUE(db.DBInit(outcome.repairedFile)) << c.name;
        const qint64 sales = db.scalar(QStringLiteral("SELECT count(*) FROM trans WHERE typeoftrans = 8")).toLongLong();
        // Some sales must be lost and some kept. With none lost the recomputed quantity would be
        // 3000 - 3000 = 0, the same as the stored one, and the check below could not tell a
        // recomputation from none.
        ASSERT_GT(sales, 0) << c.name;
        ASSERT_LT(sales, kRows) << c.name;
        // If 30 sales are lost, 2970 remain and the lot outside a replica set must show 30 on
        // hand. The member keeps its stored 0, and its lotsRecomputed is -1 instead of a count.
        EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT qonhand FROM trans WHERE id = 1")).toDouble(),
                         c.member ? 0.0 : double(kRows - sales))
            << c.name;
        db.CloseDB();
        EXPECT_EQ(outcome.lotsRecomputed, c.member ? -1 : 1) << c.name;
        EXPECT_TRUE(outcome.report().contains(c.said)) << c.name << outcome.report().toStdString();
    }
}

// The window: Compress/Repair on a damaged office repairs it and asks.
namespace {
class frmVornickRepairTest : public VornickWindowFixture {
protected:
    // The base fixture's office is replaced by the large one before the window opens, and its path
    // is entered for compress() to work on.
    void SetUp() override
    {
        VornickWindowFixture::SetUp();
        QFile::remove(office);
        makeLargeOffice(office);
        open();
        window->findChild<QTabWidget*>()->setCurrentIndex(1);
        window->txtDB(1)->setText(office);
    }
    void compress()
    {
        // The spy is connected before the click so that it is listening when the operation ends.
        // wait() runs the event loop, which lets the work proceed, and gives up after 60 seconds.
        QSignalSpy finished(window.get(), &vornick::frmVornick::operationFinished);
        QTest::mouseClick(find<QPushButton>("cmdCompress"), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(60000));
    }
};
} // namespace

TEST_F(frmVornickRepairTest, ADamagedOfficeIsRepairedAndTheRepairedOfficeOffered)
{
    ASSERT_TRUE(damagePageOf(office, 2000));
    struct Case {
        const char* name;
        int answer;
        bool used;
    };
    // The order of the cases matters. "No" leaves the damaged office in place for the second
    // round, whereas "Yes" puts a sound one there, after which there would be no damage left to
    // repair.
    for (const Case& c : {Case{"No", vbNo, false}, Case{"Yes", vbYes, true}}) {
        messages.clear();
        // The answer is set in advance because the question comes up while compress() is still
        // waiting for the operation to finish.
        messages.answer(c.answer);
        const QByteArray damaged = fileBytes(office);
        compress();
        ASSERT_EQ(messages.texts().size(), 2) << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("The database is damaged"))) << c.name;
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("- choices: the rows after id "))) << c.name;
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Do you want to use it in place of the damaged "
                                                                "database?")))
            << c.name;
        if (c.used) {
            EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("The repaired database is now"))) << c.name;
            EXPECT_EQ(fileBytes(office + QStringLiteral(".damaged")), damaged) << c.name;
            const QList<int> now = entries(office);
            EXPECT_GT(now.size(), kRows - 60) << c.name;
            EXPECT_FALSE(now.contains(2001)) << c.name;
        } else {
            EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("The damaged database"))) << c.name;
            EXPECT_EQ(fileBytes(office), damaged) << c.name;
            EXPECT_TRUE(QFileInfo::exists(office + QStringLiteral(".repaired"))) << c.name;
        }
    }
}

TEST_F(frmVornickRepairTest, ARepairedMemberOfAReplicaSetStaysTheSameMember)
{
    struct Case {
        const char* name;
        setup::ChangeTracking::Role role;
    };
    for (const Case& c : {Case{"replica", setup::ChangeTracking::Role::Replica},
                          Case{"master", setup::ChangeTracking::Role::Master}}) {
        // The previous round left a repaired office and a .damaged file, so both go before a new
        // office is built. In the first round there is no .damaged file, and remove() just returns
        // false.
        QFile::remove(office);
        QFile::remove(office + QStringLiteral(".damaged"));
        makeLargeOffice(office);
        QString identity;
        {
            DBase db;
            ASSERT_TRUE(db.DBInit(office)) << c.name;
            setup::ChangeTracking::switchOn(db, c.role, QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90"));
            identity = setup::ChangeTracking::officeId(db);
            // The rows an exchange has stamped carry their identity in every member.
            db.Execute(QStringLiteral("UPDATE choices SET s_guid = 'row' || id, s_gen = 1 WHERE tag = ?"),
                       {QStringLiteral("vornicktest")});
            db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            db.CloseDB();
        }
        ASSERT_TRUE(damagePageOf(office, 2000)) << c.name;
        messages.clear();
        messages.answer(vbYes);
        compress();
        ASSERT_EQ(messages.texts().size(), 2) << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("The repaired database is now"))) << c.name;

        DBase db;
        ASSERT_TRUE(db.DBInit(office)) << c.name;
        // Each role must be recognised by its own check and denied by the other: a replica answers
        // true to IsReplica and false to isReplicable, a master the reverse.
        EXPECT_EQ(setup::IsReplica(db), c.role == setup::ChangeTracking::Role::Replica) << c.name;
        EXPECT_EQ(setup::ChangeTracking::isReplicable(db), c.role == setup::ChangeTracking::Role::Master) << c.name;
        EXPECT_EQ(setup::ChangeTracking::officeId(db), identity) << c.name;
        // Both sides are read after the repair, so a row whose id had been renumbered, or whose
        // stamp had been dropped, would no longer match. The row with idx 1 lies far from the
        // damaged page.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT s_guid FROM choices WHERE tag = ? AND idx = 1"),
                            {QStringLiteral("vornicktest")})
                      .toString(),
                  db.scalar(QStringLiteral("SELECT 'row' || id FROM choices WHERE tag = ? AND idx = 1"),
                            {QStringLiteral("vornicktest")})
                      .toString())
            << c.name;
        db.CloseDB();
    }
}
