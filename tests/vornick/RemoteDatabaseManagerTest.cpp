/*
 * Exercises the making, registering and synchronizing of replica databases, partly through the
 * window's buttons and menu and partly by calling CreateRemoteDB and syncReplicas directly. A
 * master office is turned into replicas, which are registered in an ini file, listed by
 * FillSyncList and exchanged with the master; the tests then read the databases, the ini file and
 * the log to see what arrived. Scripted messages take the place of the user, so an answer has to
 * be queued before the click or trigger that raises its question. The later tests put a member
 * back to an earlier state and check whether the members can still agree. A second fixture repeats
 * a basic exchange on each engine.
 */
#include "VornickWindowFixture.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Session.h"
#include "setup/ChangeTracking.h"
#include "setup/RemoteSync.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ModalDialogs.h"
#include "vornick/OfficeArchive.h"
#include "vornick/RemoteDatabases.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace tavrell::vornick {
namespace {

using test::ScriptedMessages;

// Makes itself the URL opener for as long as it lives, so a log that is opened lands in `opened`
// and starts no program. The destructor sets nullptr and not an earlier opener, so two of these
// must not overlap.
class RecordedUrls : public UrlOpener {
public:
    RecordedUrls() { setUrlOpener(this); }
    ~RecordedUrls() override { setUrlOpener(nullptr); }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// Gives the surnames in order, with duplicates kept, so a row imported twice shows. If the office
// cannot be opened, the list holds the error text as its one entry, and a comparison with the
// expected names fails with the reason in view.
QStringList surnames(const QString& path)
{
    DBase office;
    QString error;
    if (!office.openOffice(ConnectionSettings::sqlite(path), &error))
        return {error};
    QStringList names;
    office.readRows(QStringLiteral("SELECT Surname FROM clients ORDER BY Surname"), {}, [&](QSqlQuery& q) {
        while (q.next())
            names << q.value(0).toString();
    });
    return names;
}

// The id is left to the database, so a new contact gets a key the way the member itself hands it
// out. A failed ASSERT_TRUE leaves this helper alone: the calling test is marked as failed but
// carries on.
void addContact(const ConnectionSettings& settings, const QString& surname)
{
    DBase office;
    QString error;
    ASSERT_TRUE(office.openOffice(settings, &error)) << error.toStdString();
    office.Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {surname});
}

// A file that cannot be read gives an empty string, the same as an empty file.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The remote database manager's tab over the window's own installation,
/// whose office (an SQLite file) is the master.
class RemoteDatabaseManagerTest : public test::VornickWindowFixture {
protected:
    void SetUp() override
    {
        VornickWindowFixture::SetUp();
        open();
        // The page must be in front before its buttons are clicked. restoreOnTheFirstTab() leaves
        // page 0 in front, so a test that goes on to synchronize by click has to come back to page
        // 3.
        window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(3);
        // The log goes to the test's own folder, where the tests read it back.
        window->setSyncLogPath(dir.filePath(QStringLiteral("data/synclog.txt")));
    }
    QString replicaPath(int n) const { return dir.filePath(QStringLiteral("remote%1.db").arg(n)); }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Column 0 holds the path of the replica. statuses() reads column 1 of the same rows in the
    // same order, so the two lists can be held side by side.
    QStringList listed() const
    {
        QStringList rows;
        for (int i = 0; i < window->lstRemoteDBs()->topLevelItemCount(); ++i)
            rows << window->lstRemoteDBs()->topLevelItem(i)->text(0);
        return rows;
    }
    QStringList statuses() const
    {
        QStringList rows;
        for (int i = 0; i < window->lstRemoteDBs()->topLevelItemCount(); ++i)
            rows << window->lstRemoteDBs()->topLevelItem(i)->text(1);
        return rows;
    }
    void selectAll() { window->lstRemoteDBs()->selectAll(); }
    /// The file the next dialog of a replica file chooses, and what it was asked.
    void chooseNext(const QString& path)
    {
        // Takes the place of the file dialog: it returns `path` and notes the request in `asked`,
        // for example "save " followed by the suggested path. An empty `asked` therefore means
        // that this function was not reached.
        window->chooseReplicaFile = [this, path](bool save, const QString& start) {
            asked << QStringLiteral("%1 %2").arg(save ? "save" : "open", start);
            return path;
        };
    }
    /// Restores `office` from `archive` on the Backup/Restore tab, answering Yes.
    void restoreOnTheFirstTab(const QString& office, const QString& archive)
    {
        window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(0);
        // The click goes near the left edge, at (8, 8), because the default is the centre of the
        // widget, which in a wide radio button may lie outside the part that reacts.
        QTest::mouseClick(find<QRadioButton>("optBackup"), Qt::LeftButton, {}, QPoint(8, 8));
        type("txtDB0", office);
        QTest::mouseClick(find<QRadioButton>("optRestore"), Qt::LeftButton, {}, QPoint(8, 8));
        type("txtZipPath", archive);
        // Clearing comes before the click, so that afterwards the message list belongs to this
        // restore and callers can check its last entry.
        messages.clear();
        messages.answer(vbYes);
        // The spy has to exist before the click, or a signal sent during the click would be
        // missed.
        QSignalSpy finished(window.get(), &frmVornick::operationFinished);
        click("cmdBackup");
        // The work may be over by the time the click returns. Waiting then would run into the
        // limit of 60 seconds for a signal that has already come, so the wait depends on busy().
        // The ASSERT leaves this function alone, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        if (window->busy()) {
            ASSERT_TRUE(finished.wait(60000));
        }
    }
    QStringList asked;
};

TEST_F(RemoteDatabaseManagerTest, ANewReplicaIsMadeMarkedRegisteredAndRecognisedAtLogon)
{
    chooseNext(replicaPath(1));
    click("cmdNewRemote");
    EXPECT_EQ(asked, QStringList{QStringLiteral("save ") + dir.filePath(QStringLiteral("remote.db"))});
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Remote database created.")});
    EXPECT_EQ(listed(), QStringList{replicaPath(1)});
    // In QFileDevice::Permissions the mask 0x0077 covers the bits for group and others. An empty
    // result means that neither has access to the replica, and the next line asks the same of the
    // ini file.
    EXPECT_EQ(QFile::permissions(replicaPath(1)) & 0x0077, QFileDevice::Permissions{});
    EXPECT_EQ(QFile::permissions(RemoteDatabases::iniPath()) & 0x0077, QFileDevice::Permissions{});
    EXPECT_EQ(IniFile(RemoteDatabases::iniPath()).read(QStringLiteral("RemoteDB1"), RemoteDatabases::Section),
              replicaPath(1));
    // The main program's logon finds a replica, with the master's rows and a key range of its own.
    DBase replica;
    QString error;
    ASSERT_TRUE(replica.openOffice(ConnectionSettings::sqlite(replicaPath(1)), &error)) << error.toStdString();
    Session session;
    setup::LoadReplicaMark(replica, session);
    EXPECT_TRUE(session.IsReplicaDatabase);
    EXPECT_EQ(replica.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE tag = ?"), {QStringLiteral("vornicktest")}).toInt(), 20);
    ASSERT_TRUE(replica.keyRange());
    // The replica's keys begin past the end of the master's range, so rows added on both sides
    // between two exchanges cannot get the same id.
    EXPECT_GT(replica.keyRange()->start, setup::ChangeTracking::MasterKeyEnd);
    DBase master;
    ASSERT_TRUE(master.openOffice(ConnectionSettings::sqlite(office), &error));
    // Making a replica leaves the master ready for replication but without the replica mark; with
    // that mark it would be refused as a master.
    EXPECT_TRUE(setup::ChangeTracking::isReplicable(master));
    EXPECT_FALSE(setup::IsReplica(master));
}

TEST_F(RemoteDatabaseManagerTest, ANewReplicaNamedWithoutAnExtensionIsADatabaseFile)
{
    // The save dialog itself, as the user types into it.
    test::whenModal<QFileDialog>([this](QFileDialog* files) {
        files->setDirectory(dir.path());
        // Typed once the dialog has read its folder, as a user types.
        QTimer::singleShot(200, files, [&, files] {
            // fileNameEdit is the object name of the input line in Qt's own file dialog, so the
            // search depends on that dialog and not a native one being shown.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("x"));
            QTest::keyClick(name, Qt::Key_Return);
            // A dialog that did not take the name is closed, never left waiting.
            QTimer::singleShot(3000, files, [files] {
                // The timer is bound to the dialog and is dropped if the dialog is destroyed
                // first. If it is still visible, rejecting it lets the blocked click return, so
                // the test fails where it would otherwise hang.
                if (files->isVisible()) {
                    ADD_FAILURE() << "the save dialog did not take the name typed";
                    files->reject();
                }
            });
        });
    });
    // The click does not return while the modal dialog is open, so the typing had to be arranged
    // above it.
    click("cmdNewRemote");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Remote database created.")});
    // The typed name x is completed to x.db, and no file under the bare name may be left beside
    // it.
    const QString made = dir.filePath(QStringLiteral("x.db"));
    EXPECT_EQ(listed(), QStringList{made});
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
}

TEST_F(RemoteDatabaseManagerTest, AMissingMasterIsToldBeforeTheReplicaFileIsAskedFor)
{
    const QString missing = dir.filePath(QStringLiteral("gone/office.db"));
    type("txtDB5", missing);
    chooseNext(replicaPath(1));
    click("cmdNewRemote");
    // The replacement for the dialog would have added an entry, so an empty list shows that the
    // master was checked first.
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The master database could not be opened: The database %1 does not exist.  "
                                         "Remote database not created.")
                              .arg(QDir::toNativeSeparators(missing))});
    // The focus goes to the field that holds the wrong path, ready to be corrected.
    EXPECT_TRUE(find<QLineEdit>("txtDB5")->hasFocus());
    EXPECT_FALSE(QFileInfo::exists(replicaPath(1)));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(RemoteDatabaseManagerTest, APathThatIsTheMasterOrAnOpenOfficeIsRefusedAndNothingDeleted)
{
    const QString inUse = dir.filePath(QStringLiteral("inuse.db"));
    test::makeOffice(inUse, 3);
    ASSERT_TRUE(test::deleteEntries(inUse, 1));
    struct Case {
        const char* name;
        QString path;
        const char* says;
    } cases[] = {
        {"the master", office, "cannot be the master database itself"},
        {"the master by another spelling", dir.filePath(QStringLiteral("./office.db")), "cannot be the master database itself"},
        // The master's next opening would take the replica for its log.
        {"the master's write-ahead log", office + QStringLiteral("-wal"), "a journal of the office database"},
        {"the master's rollback journal", office + QStringLiteral("-journal"), "a journal of the office database"},
        {"an office in use", inUse, "is open in the program"},
    };
    // Each path must be refused with the message that fits it. The spelling with ./ names the same
    // file as the master, so a mere comparison of path strings would let it through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the attempt, so that a refusal coming after the target was already
        // truncated or replaced would show in the comparison below.
        const QByteArray before = test::fileBytes(c.path);
        try {
            CreateRemoteDB(ConnectionSettings::sqlite(office), c.path);
            // Reached when no exception came, which means the path was accepted.
            ADD_FAILURE() << "made";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(test::fileBytes(c.path), before);
    }
    // The master still has its 20 rows, and none of the refused paths was registered.
    EXPECT_EQ(test::countEntries(office), 20);
    EXPECT_TRUE(RemoteDatabases::registered().isEmpty());
}

TEST_F(RemoteDatabaseManagerTest, AFailureBeforeTheRenameLeavesNoFileNoRegistrationAndTheOldFile)
{
    QFile old(replicaPath(2));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the file the user chose to replace");
    old.close();
    // Hidden entries are listed too, so a working file left under a name with a leading dot would
    // show.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // remote1.db is a free path and remote2.db holds the file written above, so the two rounds
    // check that nothing is left behind and that an existing file survives.
    for (const QString& path : {replicaPath(1), replicaPath(2)}) {
        SCOPED_TRACE(path.toStdString());
        // The progress function stops the work by returning false: 94 percent still goes on, 95
        // does not. CreateRemoteDB reports the stop as an OfficeFileError.
        EXPECT_THROW(CreateRemoteDB(ConnectionSettings::sqlite(office), path, {}, [](int percent) { return percent < 95; }),
                     OfficeFileError);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_EQ(test::fileBytes(replicaPath(2)), QByteArray("the file the user chose to replace"));
    EXPECT_TRUE(RemoteDatabases::registered().isEmpty());
}

TEST_F(RemoteDatabaseManagerTest, AReplicaMadeWhereAnOldOneLeftItsLogHoldsTheMastersRows)
{
    // An older replica at the chosen path, its log not yet in the file (its
    // program stopped while it had it open): then deleted, or still there.
    const QString older = dir.filePath(QStringLiteral("older.db"));
    // Three entries here against 20 in the master: the count taken later tells which database the
    // new replica was filled from.
    test::makeOffice(older, 3);
    for (const test::LeftLog& c : test::leftLogs) {
        SCOPED_TRACE(c.name);
        // A path whose old file is kept and one whose file is gone are different, so what one kind
        // leaves behind cannot disturb the other.
        const QString path = replicaPath(c.fileKept ? 2 : 1);
        // The update marks each description of the older database, so rows brought back from the
        // log left at `path` can be recognised by the ending "changed".
        ASSERT_TRUE(test::leaveLog(older, QStringLiteral("UPDATE choices SET Descrpn = Descrpn || ' changed'"), path,
                                   c.fileKept));
        messages.clear();
        chooseNext(path);
        click("cmdNewRemote");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Remote database created.")});
        EXPECT_EQ(test::countEntries(path), 20);
        DBase replica;
        ASSERT_TRUE(replica.DBInit(path));
        // SQLite replaying a log that belongs to another database can damage pages as well as
        // bring back rows, so the structure is checked as well as the content.
        EXPECT_EQ(replica.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(replica.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE Descrpn LIKE '%changed'")).toInt(), 0);
        Session session;
        setup::LoadReplicaMark(replica, session);
        EXPECT_TRUE(session.IsReplicaDatabase);
    }
}

TEST_F(RemoteDatabaseManagerTest, AddRemoteTakesAReplicaOnlyAndRemoveKeepsTheFiles)
{
    CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
    // CreateRemoteDB registered the replica by itself, but the list shows it once FillSyncList has
    // read the registrations again.
    window->FillSyncList();
    struct Case {
        const char* name;
        QString path;
        QStringList messages;
        QStringList rows;
    } cases[] = {
        {"an ordinary office", office, {QStringLiteral("The database you selected is not a remote database.")},
         {replicaPath(1)}},
        {"a replica again", replicaPath(1), {}, {replicaPath(1), replicaPath(1)}},
    };
    // The rows build on each other: the refused office leaves the one entry as it was, and adding
    // the registered replica again gives it a second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        chooseNext(c.path);
        click("cmdAddRemote");
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_EQ(listed(), c.rows);
    }
    selectAll();
    click("cmdRemoveRemote");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(replicaPath(1)));
    // The entry is blanked and its line stays in the ini file. Such a number counts as free again,
    // and the database file itself is not touched.
    EXPECT_TRUE(fileText(RemoteDatabases::iniPath()).contains(QStringLiteral("RemoteDB1=\n")));
}

TEST_F(RemoteDatabaseManagerTest, RegistrationsTakeTheLowestFreeNumberAndShowUpTo300)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(RemoteDatabases::add(replicaPath(n)));
    // Written straight into the ini file, because add() takes the lowest free number and would
    // give 4 here. The entry lies past 300, so the list below must not show it.
    ASSERT_TRUE(IniFile(RemoteDatabases::iniPath()).write(QStringLiteral("RemoteDB301"), RemoteDatabases::Section,
                                                           QStringLiteral("/far/away.db")));
    EXPECT_EQ(RemoteDatabases::GetNextIndex(), 4);
    ASSERT_TRUE(RemoteDatabases::remove(2));
    // With 1 and 3 still taken, the gap at 2 comes before 4.
    EXPECT_EQ(RemoteDatabases::GetNextIndex(), 2);
    window->FillSyncList();
    EXPECT_EQ(listed(), (QStringList{replicaPath(1), replicaPath(3)}));
    // Row and number differ after a removal: row 1 shows RemoteDB3, so the number has to come from
    // the item's data and not from its position.
    EXPECT_EQ(window->lstRemoteDBs()->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 3);
    // A long path reads back whole.
    const QString longPath = dir.filePath(QString(150, u'x') + QStringLiteral(".db"));
    ASSERT_TRUE(RemoteDatabases::add(longPath));
    // The long path took the free number 2 and so stands at index 1, between RemoteDB1 and
    // RemoteDB3.
    EXPECT_EQ(RemoteDatabases::registered()[1].path, longPath);
}

// The first pass brings the changes of each replica into the master, the second sends the
// collected result out. That is how Remote3, taken in last, still reaches the first replica; a
// single pass with both directions per replica would leave the first one behind.
TEST_F(RemoteDatabaseManagerTest, AFullRunOverThreeReplicasConvergesAfterTwoPasses)
{
    for (int n = 1; n <= 3; ++n)
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(n));
    window->FillSyncList();
    for (int n = 1; n <= 3; ++n)
        addContact(ConnectionSettings::sqlite(replicaPath(n)), QStringLiteral("Remote%1").arg(n));
    addContact(ConnectionSettings::sqlite(office), QStringLiteral("Office"));
    selectAll();
    // The pop-up menu offers the full run as its default.
    click("cmdSync");
    ASSERT_TRUE(window->mnSyncPopup()->isVisible());
    EXPECT_EQ(window->mnSyncPopup()->defaultAction()->text(), QStringLiteral("&Synchronize Selected Database(s)"));
    window->mnSyncPopup()->defaultAction()->trigger();
    // trigger() runs the action but does not close the menu, so it is hidden by hand.
    window->mnSyncPopup()->hide();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")});
    EXPECT_EQ(statuses(), (QStringList(3, QStringLiteral("Done."))));
    const QStringList all{QStringLiteral("Office"), QStringLiteral("Remote1"), QStringLiteral("Remote2"), QStringLiteral("Remote3")};
    EXPECT_EQ(surnames(office), all);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(surnames(replicaPath(n)), all) << n;
    // Four blocks a replica: in, then out, for each.
    const QString log = fileText(dir.filePath(QStringLiteral("data/synclog.txt")));
    EXPECT_EQ(log.count(QStringLiteral("Synchronization Log for Remote Import from ")), 3);
    EXPECT_EQ(log.count(QStringLiteral("Synchronization Log for Remote Export from ")), 3);
    // The import of the last replica must be logged before the first export, which shows that the
    // second pass starts after the first is complete.
    EXPECT_LT(log.indexOf(replicaPath(3) + QStringLiteral(" to ")), log.indexOf(QStringLiteral("Remote Export")));
}

TEST_F(RemoteDatabaseManagerTest, StatusesOfTheTwoPassesAndAVanishedReplicaLoggedWhileTheOthersGoOn)
{
    for (int n = 1; n <= 3; ++n)
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(n));
    addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("Remote1"));
    addContact(ConnectionSettings::sqlite(replicaPath(3)), QStringLiteral("Remote3"));
    // The file goes after the replica was made, so its path is still handed to the run but leads
    // nowhere.
    ASSERT_TRUE(QFile::remove(replicaPath(2)));
    DBase master;
    QString error;
    ASSERT_TRUE(master.openOffice(ConnectionSettings::sqlite(office), &error));
    setup::SyncLog log;
    ASSERT_TRUE(log.open(dir.filePath(QStringLiteral("data/synclog.txt")), &error));
    QStringList told;
    const SyncRun run = syncReplicas(master, {replicaPath(1), replicaPath(2), replicaPath(3)}, SyncKind::Full, log,
                                     [&](int row, const QString& status) { told << QStringLiteral("%1 %2").arg(row).arg(status); });
    log.close();
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.conflicts, 0);
    // Row 1 drops out after its failure, with no waiting and no second pass, while rows 0 and 2 go
    // through both passes in order.
    EXPECT_EQ(told, (QStringList{"0 Syncing to Master...", "0 Waiting...", "1 Syncing to Master...", "1 Failed.",
                                 "2 Syncing to Master...", "2 Waiting...", "0 Syncing to Remote...", "0 Done.",
                                 "2 Syncing to Remote...", "2 Done."}));
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("does not exist"))) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(fileText(log.path()).contains(QStringLiteral("Synchronization with %1 failed: ").arg(replicaPath(2))));
    const QStringList both{QStringLiteral("Remote1"), QStringLiteral("Remote3")};
    EXPECT_EQ(surnames(replicaPath(1)), both);
    EXPECT_EQ(surnames(replicaPath(3)), both);
    // The run's end says the failure and offers the log.
    messages.clear();
    // Has to live before the question is answered with Yes, because that answer opens the log.
    RecordedUrls urls;
    messages.answer(vbYes);
    // Five exchanges ran: three imports, one of them failed, and two exports. The sixth, to the
    // missing replica, never began and is not counted.
    EXPECT_TRUE(setup::askToViewSyncLog(run.conflicts, run.failed, 5));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  1 of 5 synchronization(s) failed.  "
                                                           "Would you like to view the log file now?")});
}

TEST_F(RemoteDatabaseManagerTest, TheClosingMessageCountsTheExchangesThatRan)
{
    // A replica that fails on its way in gets nothing back: its export never
    // runs, and the closing message counts what did.
    for (int n = 1; n <= 3; ++n)
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(n));
    window->FillSyncList();
    ASSERT_TRUE(QFile::remove(replicaPath(2)));
    selectAll();
    messages.answer(vbOK);  // the missing replica
    // The second message is the offer to show the log; it is declined, so nothing is opened.
    messages.answer(vbNo);
    click("cmdSync");
    window->mnSyncPopup()->defaultAction()->trigger();
    window->mnSyncPopup()->hide();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Synchronization finished.  1 of 5 synchronization(s) failed.  "
                                                      "Would you like to view the log file now?"));
    EXPECT_EQ(statuses(), (QStringList{"Done.", "Failed.", "Done."}));
}

TEST_F(RemoteDatabaseManagerTest, ClosingMessagesAndARemoteMasterRefused)
{
    CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
    window->FillSyncList();
    RecordedUrls urls;
    // No row selected: the preamble alone, no conflicts.
    window->mnSync(0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")});
    const QString logPath = dir.filePath(QStringLiteral("data/synclog.txt"));
    EXPECT_FALSE(fileText(logPath).contains(QStringLiteral("Synchronization Log for")));

    // One replica, fully: a conflict, the question, the log opened on Yes.
    {
        // Both databases are opened inside this block and their objects are gone before the run
        // starts, so the test does not hold them while the window synchronizes.
        DBase master;
        QString error;
        ASSERT_TRUE(master.openOffice(ConnectionSettings::sqlite(office), &error));
        // Master and replica change the same column of the same row to different values with no
        // exchange between, which makes exactly one conflict.
        master.Execute(QStringLiteral("UPDATE choices SET Descrpn = ? WHERE tag = ? AND idx = 1"),
                       {QStringLiteral("Office"), QStringLiteral("vornicktest")});
        DBase replica;
        ASSERT_TRUE(replica.openOffice(ConnectionSettings::sqlite(replicaPath(1)), &error));
        replica.Execute(QStringLiteral("UPDATE choices SET Descrpn = ? WHERE tag = ? AND idx = 1"),
                        {QStringLiteral("Remote"), QStringLiteral("vornicktest")});
    }
    messages.clear();
    messages.answer(vbYes);
    window->lstRemoteDBs()->topLevelItem(0)->setSelected(true);
    window->mnSync(0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  1 conflict(s) occurred.  Would you "
                                                           "like to view the conflict log file now?")});
    EXPECT_EQ(statuses(), QStringList{QStringLiteral("Done.")});
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].toLocalFile(), logPath);
    // A single replica is logged as one "Remote Sync between" exchange, where the run over three
    // replicas writes separate import and export blocks.
    EXPECT_TRUE(fileText(logPath).contains(QStringLiteral("Synchronization Log for Remote Sync between ")));

    // A replica named as the master.
    messages.clear();
    // Field 5 names the master. With a replica's path in it, the run ends with one refusal and no
    // closing summary.
    window->txtDB(5)->setText(replicaPath(1));
    window->mnSync(1);
    EXPECT_EQ(messages.texts(), QStringList{remoteMasterText()});
}

TEST_F(RemoteDatabaseManagerTest, AMemberRestoredFromItsBackupStillSendsItsNewWorkToTheOther)
{
    struct Case {
        const char* name;
        bool restoreReplica;
    };
    // The same story for either member: `restored` is the one put back to its backup, `other` the
    // one that went on.
    for (const Case& c : {Case{"master", false}, Case{"replica", true}}) {
        // Each round starts with a new office and a new replica, so what the first restore left in
        // the files has no part in the second.
        QFile::remove(replicaPath(1));
        QFile::remove(office);
        test::makeOffice(office, 0);
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
        window->FillSyncList();
        const QString restored = c.restoreReplica ? replicaPath(1) : office;
        const QString other = c.restoreReplica ? office : replicaPath(1);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        QFile::remove(archive);
        // The backup comes before BeforeRestore is added. The restored member thus lacks a row
        // that it has already sent, the state the messages below must report.
        OfficeArchive::backup(restored, archive);
        const auto syncAll = [this] {
            // Needed for the second and third run, since the restore in between leaves page 0 in
            // front.
            window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(3);
            selectAll();
            click("cmdSync");
            window->mnSyncPopup()->defaultAction()->trigger();
            window->mnSyncPopup()->hide();
        };
        // Work after the backup reaches the other member.
        addContact(ConnectionSettings::sqlite(restored), QStringLiteral("BeforeRestore"));
        syncAll();
        ASSERT_TRUE(surnames(other).contains(QStringLiteral("BeforeRestore"))) << c.name;

        // The member is restored from its backup on the Backup/Restore tab.
        ASSERT_NO_FATAL_FAILURE(restoreOnTheFirstTab(restored, archive)) << c.name;
        ASSERT_EQ(messages.texts().last(), QStringLiteral("Restoration completed successfully")) << c.name;

        // What is done in the restored member reaches the other too.
        addContact(ConnectionSettings::sqlite(restored), QStringLiteral("AfterRestore"));
        messages.clear();
        syncAll();
        // What the member sent after its backup never comes back to it: no
        // success, but the way out, at this and every later exchange.
        ASSERT_FALSE(messages.texts().isEmpty()) << c.name;
        EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("was restored from a backup older than its "
                                                                      "last synchronization")))
            << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("Create a new remote database from the master")))
            << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_FALSE(messages.texts().contains(QStringLiteral("Synchronization finished.  No conflicts occurred.")))
            << c.name;
        EXPECT_FALSE(surnames(restored).contains(QStringLiteral("BeforeRestore"))) << "the fault itself";
        EXPECT_TRUE(surnames(other).contains(QStringLiteral("BeforeRestore"))) << c.name;
        EXPECT_TRUE(statuses().contains(QStringLiteral("Failed.")) && !statuses().contains(QStringLiteral("Done.")))
            << c.name << ": " << statuses().join(u'|').toStdString();
        messages.clear();
        // A second run must not report success either, so the warning is not given just once.
        // AfterRestore has to be in the other member all the same: new work is taken over although
        // the exchange counts as failed.
        syncAll();
        EXPECT_FALSE(messages.texts().contains(QStringLiteral("Synchronization finished.  No conflicts occurred.")))
            << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(surnames(other).contains(QStringLiteral("AfterRestore")))
            << c.name << ": " << surnames(other).join(u',').toStdString();
    }
}

TEST_F(RemoteDatabaseManagerTest, AReplicaRestoredFromABackupOfAnOlderBuildKeepsItsKeysPastThoseItHandedOut)
{
    // An office tracked by a build before the key counters: its backup has
    // no sync_keys, which the logon gives such an office.
    QFile::remove(replicaPath(1));
    QFile::remove(office);
    test::makeOffice(office, 0);
    CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
    const QString older = dir.filePath(QStringLiteral("older.db"));
    QFile::remove(older);
    // The copy is the one that is changed into the older form; the replica itself keeps its
    // counters and goes on handing out keys.
    ASSERT_TRUE(QFile::copy(replicaPath(1), older));
    {
        DBase copy;
        QString error;
        ASSERT_TRUE(copy.openOffice(ConnectionSettings::sqlite(older), &error)) << error.toStdString();
        QStringList triggers;
        // An underscore in LIKE matches any one character, so it is escaped here: the pattern
        // takes names that begin with trk_ and end with _key.
        copy.readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trk\\_%\\_key' "
                                     "ESCAPE '\\'"),
                      {}, [&](QSqlQuery& q) {
                          while (q.next())
                              triggers << q.value(0).toString();
                      });
        // Without a trigger to drop, the copy would not differ from the present form as intended,
        // and the rest would prove little.
        ASSERT_FALSE(triggers.isEmpty());
        // The names were collected first, because changing the schema while a query on
        // sqlite_master is still being read can fail in SQLite.
        for (const QString& name : std::as_const(triggers))
            copy.Execute(QStringLiteral("DROP TRIGGER %1").arg(name));
        copy.Execute(QStringLiteral("DROP TABLE sync_keys"));
    }
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    QFile::remove(archive);
    OfficeArchive::backup(older, archive);
    // The replica hands out a key after its backup (which a partner may
    // hold by now) and deletes the row: only its counter knows the key.
    addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("AfterBackup"));
    const auto keyOf = [](const QString& path, const QString& surname) {
        DBase db;
        QString error;
        db.openOffice(ConnectionSettings::sqlite(path), &error);
        return db.scalar(QStringLiteral("SELECT id FROM clients WHERE Surname = ?"), {surname}).toLongLong();
    };
    const qint64 handedOut = keyOf(replicaPath(1), QStringLiteral("AfterBackup"));
    // Makes sure that the key comes from the replica's own range, so the comparison at the end is
    // between two keys of that range.
    ASSERT_GT(handedOut, setup::ChangeTracking::MasterKeyEnd);
    {
        DBase replica;
        QString error;
        ASSERT_TRUE(replica.openOffice(ConnectionSettings::sqlite(replicaPath(1)), &error)) << error.toStdString();
        // With its row gone, the highest id left in the table no longer shows that this key was
        // used.
        replica.Execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {handedOut});
    }

    ASSERT_NO_FATAL_FAILURE(restoreOnTheFirstTab(replicaPath(1), archive));
    ASSERT_FALSE(messages.texts().isEmpty());
    ASSERT_EQ(messages.texts().last(), QStringLiteral("Restoration completed successfully"))
        << messages.texts().join(u'|').toStdString();

    // The restored replica's next contact takes no key its master's row has.
    {
        DBase replica;
        QString error;
        ASSERT_TRUE(replica.openOffice(ConnectionSettings::sqlite(replicaPath(1)), &error)) << error.toStdString();
        Session session;
        // The mark is loaded before the insert, as at a logon, since the archive was made from a
        // database without sync_keys.
        setup::LoadReplicaMark(replica, session);
        replica.Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("AfterRestore")});
    }
    // The restored file knows nothing of the deleted row, so a counter built from its content
    // alone could hand out the same key again. Strictly greater rules out both an equal and an
    // earlier key.
    EXPECT_GT(keyOf(replicaPath(1), QStringLiteral("AfterRestore")), handedOut);
}

TEST_F(RemoteDatabaseManagerTest, AReplicaRestoredOrCopiedBackSaysWhetherItCanAgreeWithItsMasterAgain)
{
    struct Case {
        const char* name;
        bool importOnly;   // after the backup the replica only took the master's changes
        bool copiedBack;   // put back by a plain copy of its file, not by the restore
        bool agrees;
    };
    // The first replica loses rows it had merely received, which the master can send again. The
    // second loses FromReplica, a row of its own that the master already holds, so the two
    // histories no longer fit.
    const Case cases[] = {
        {"restored, having only taken the master's changes since", true, false, true},
        {"copied back by hand after sending its changes", false, true, false},
    };
    for (const Case& c : cases) {
        QFile::remove(replicaPath(1));
        QFile::remove(office);
        test::makeOffice(office, 0);
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
        window->FillSyncList();
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        // Taken at the same point as the archive, so both ways back lead to the same earlier
        // state.
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QFile::remove(archive);
        QFile::remove(copy);
        OfficeArchive::backup(replicaPath(1), archive);
        ASSERT_TRUE(QFile::copy(replicaPath(1), copy)) << c.name;
        const auto sync = [this](QAction* kind) {
            window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(3);
            selectAll();
            kind->trigger();
        };
        QAction* full = window->mnSyncPopup()->defaultAction();
        // mnSync3 sends the master's changes out and takes none in, so the replica has sent
        // nothing when it is put back.
        QAction* exportOnly = window->findChild<QAction*>(QStringLiteral("mnSync3"));
        ASSERT_NE(exportOnly, nullptr);
        addContact(ConnectionSettings::sqlite(office), QStringLiteral("FromMaster"));
        if (!c.importOnly)
            addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("FromReplica"));
        sync(c.importOnly ? exportOnly : full);
        ASSERT_TRUE(surnames(replicaPath(1)).contains(QStringLiteral("FromMaster"))) << c.name;

        if (c.copiedBack) {
            ASSERT_TRUE(QFile::remove(replicaPath(1)));
            ASSERT_TRUE(QFile::copy(copy, replicaPath(1))) << c.name;
        } else {
            OfficeArchive::restore(archive, replicaPath(1));
        }
        addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("AfterwardsInReplica"));
        // The second round shows that the outcome lasts: agreement does not break at the next
        // exchange, and a refusal does not turn into success.
        for (int round = 0; round < 2; ++round) {
            messages.clear();
            sync(full);
            // The whole list is compared, so an additional message counts as no success.
            const bool succeeded =
                messages.texts() == QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")};
            EXPECT_EQ(succeeded, c.agrees) << c.name << ", exchange " << round << ": "
                                           << messages.texts().join(u'|').toStdString();
        }
        if (c.agrees) {
            EXPECT_EQ(surnames(replicaPath(1)), surnames(office)) << c.name;
        } else {
            ASSERT_FALSE(messages.texts().isEmpty()) << c.name;
            // Unlike a member put back by the restore, whose new work is still taken over, a
            // replica copied back by hand exchanges nothing. AfterwardsInReplica therefore stays
            // out of the master.
            EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("nothing was exchanged")))
                << messages.texts().join(u'|').toStdString();
            EXPECT_FALSE(surnames(office).contains(QStringLiteral("AfterwardsInReplica"))) << c.name;
        }
    }
}

TEST_F(RemoteDatabaseManagerTest, AMasterRestoredBehindWhatNoReplicaTookAgreesWithItsReplicas)
{
    CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(1));
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    OfficeArchive::backup(office, archive);
    // The master's work after the backup is stamped by an import, never sent.
    addContact(ConnectionSettings::sqlite(office), QStringLiteral("LostWithTheRestore"));
    addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("FromReplica"));
    window->FillSyncList();
    selectAll();
    QAction* importOnly = window->findChild<QAction*>(QStringLiteral("mnSync2"));
    ASSERT_NE(importOnly, nullptr);
    // mnSync2 takes changes in and sends none out: FromReplica reaches the master, while
    // LostWithTheRestore stays in the master alone. The restore then takes back nothing that a
    // replica has seen.
    importOnly->trigger();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")});
    ASSERT_FALSE(surnames(replicaPath(1)).contains(QStringLiteral("LostWithTheRestore")));

    OfficeArchive::restore(archive, office);
    // A replica made after the restore holds nothing the master lost either.
    CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(2));
    addContact(ConnectionSettings::sqlite(office), QStringLiteral("AfterRestore"));
    window->FillSyncList();
    // In the first round the master has to recover what it lost; the second shows that the members
    // also agree afterwards.
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        selectAll();
        window->mnSyncPopup()->defaultAction()->trigger();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")})
            << round;
        EXPECT_EQ(statuses(), (QStringList(2, QStringLiteral("Done.")))) << round;
    }
    // FromReplica was imported after the backup, so the restore removed it from the master and the
    // replica had to send it again. LostWithTheRestore is gone everywhere, which is agreement too.
    const QStringList all{QStringLiteral("AfterRestore"), QStringLiteral("FromReplica")};
    EXPECT_EQ(surnames(office), all);
    EXPECT_EQ(surnames(replicaPath(1)), all);
    EXPECT_EQ(surnames(replicaPath(2)), all);
}

TEST_F(RemoteDatabaseManagerTest, AFullRunOverARestoredReplicaAndHealthyOnesSyncsTheHealthyOnesFully)
{
    for (int n = 1; n <= 3; ++n)
        CreateRemoteDB(ConnectionSettings::sqlite(office), replicaPath(n));
    window->FillSyncList();
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    // Made before LostWithTheRestore is added and sent, so the restore leaves the second replica
    // without a row that the others hold.
    OfficeArchive::backup(replicaPath(2), archive);
    addContact(ConnectionSettings::sqlite(replicaPath(2)), QStringLiteral("LostWithTheRestore"));
    selectAll();
    window->mnSyncPopup()->defaultAction()->trigger();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")});
    OfficeArchive::restore(archive, replicaPath(2));

    addContact(ConnectionSettings::sqlite(replicaPath(1)), QStringLiteral("Remote1"));
    addContact(ConnectionSettings::sqlite(replicaPath(2)), QStringLiteral("Remote2"));
    addContact(ConnectionSettings::sqlite(replicaPath(3)), QStringLiteral("Remote3"));
    addContact(ConnectionSettings::sqlite(office), QStringLiteral("Office"));
    messages.clear();
    // Answers are queued in the order of the messages: first the report on the restored replica,
    // then the question about the log.
    messages.answer(vbOK);  // the failure
    messages.answer(vbNo);  // the log
    selectAll();
    window->mnSyncPopup()->defaultAction()->trigger();
    // The restored one is said and marked; the others take everything, its
    // new work included.
    EXPECT_EQ(statuses(), (QStringList{QStringLiteral("Done."), QStringLiteral("Failed."), QStringLiteral("Done.")}));
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(replicaPath(2) + QStringLiteral(" was restored from a backup")))
        << messages.texts()[0].toStdString();
    // The text is compared up to the total, so the number of failures is fixed here and the number
    // of exchanges is not.
    EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("Synchronization finished.  1 of ")))
        << messages.texts()[1].toStdString();
    const QStringList all{QStringLiteral("LostWithTheRestore"), QStringLiteral("Office"), QStringLiteral("Remote1"),
                          QStringLiteral("Remote2"), QStringLiteral("Remote3")};
    EXPECT_EQ(surnames(office), all);
    EXPECT_EQ(surnames(replicaPath(1)), all);
    EXPECT_EQ(surnames(replicaPath(3)), all);
    // The lost row is not sent back to the replica that had made it, although the master and the
    // other two hold it.
    EXPECT_FALSE(surnames(replicaPath(2)).contains(QStringLiteral("LostWithTheRestore")));
}

/// A master on the engine under test: a server master's replica is filled
/// row by row, a file master's copied whole.
class RemoteDatabaseEngineTest : public test::DbTest {};

TEST_P(RemoteDatabaseEngineTest, AReplicaOfTheMasterExchangesBothWays)
{
    test::Installation installation(tempPath(QStringLiteral("installation")));
    QDir().mkpath(tempPath(QStringLiteral("installation")));
    const QString replica = tempPath(QStringLiteral("remote.db"));
    // Inserted ahead of CreateRemoteDB, so it shows the first filling of the replica. Office and
    // Remote are added later and can cross over only by the exchange.
    db().Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("Before")});
    CreateRemoteDB(settings(), replica);
    ASSERT_EQ(RemoteDatabases::registered().size(), 1);
    EXPECT_EQ(surnames(replica), QStringList{QStringLiteral("Before")});
    addContact(settings(), QStringLiteral("Office"));
    // The replica is an SQLite file whichever engine the master runs on.
    addContact(ConnectionSettings::sqlite(replica), QStringLiteral("Remote"));

    DBase master;
    QString error;
    ASSERT_TRUE(master.openOffice(settings(), &error)) << error.toStdString();
    setup::SyncLog log;
    ASSERT_TRUE(log.open(tempPath(QStringLiteral("synclog.txt")), &error));
    // Collects messages raised during the run, so that a failure is printed with its text by the
    // check below.
    ScriptedMessages messages;
    const SyncRun run = syncReplicas(master, {replica}, SyncKind::Full, log);
    EXPECT_EQ(run.failed, 0) << messages.texts().join(" / ").toStdString();
    const QStringList all{QStringLiteral("Before"), QStringLiteral("Office"), QStringLiteral("Remote")};
    EXPECT_EQ(surnames(replica), all);
    QStringList names;
    // surnames() opens an SQLite path, and this master may be on a server, so it is read through
    // the connection already open.
    master.readRows(QStringLiteral("SELECT Surname FROM clients ORDER BY Surname"), {}, [&](QSqlQuery& q) {
        while (q.next())
            names << q.value(0).toString();
    });
    EXPECT_EQ(names, all);
}
// A TEST_P runs only for the parameters it is instantiated with, so this line is what makes the
// test above run.
TAVRELL_BOTH_ENGINES(RemoteDatabaseEngineTest);

} // namespace
} // namespace tavrell::vornick
