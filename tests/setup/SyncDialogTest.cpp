/*
 * Drives the synchronisation dialog of an SQLite replica with simulated keys and clicks, then
 * checks what it shows, logs and changes in both databases. The fixture makes a master, derives a
 * replica from it and opens the dialog on the replica; a test types the master's path, presses a
 * button and reads the messages, the info label and the tables. Message boxes get scripted answers
 * and opened URLs are recorded, so no user is needed. The URL opener and the code list handler are
 * global, so they are cleared before the objects they refer to go away.
 */
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DocumentOpener.h"
#include "foundation/IniFile.h"
#include "setup/ChangeTracking.h"
#include "setup/CodeListCatalogue.h"
#include "shell/CodeListEdits.h"
#include "shell/ui/frmChoices.h"
#include "setup/ui/frmSelectDB.h"
#include "support/DbFixture.h"
#include "support/Installation.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace tavrell::setup {
namespace {

using namespace ChangeTracking;

// Keeps the URL instead of starting a program, and answers true so that the caller takes the
// opening as done.
struct RecordedUrls : UrlOpener {
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

/// The dialog of an SQLite replica whose master is an office file (a master
/// on a server is the exchange's own test: the dialog only passes its name on).
class SyncDialogTest : public test::DbTest {
protected:
    // The order counts: tracking is switched on in the master, the replica is made from it, and
    // the dialog is built last, on a finished replica. The log goes to the temporary folder, where
    // the tests read it back.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that function alone, so it
        // has to be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        installation = std::make_unique<test::Installation>(tempPath(QStringLiteral("install")));
        switchOn(db(), Role::Master);
        replica.createDatabase(ConnectionSettings::sqlite(tempPath(QStringLiteral("replica.db"))));
        makeReplicaOf(db(), replica);
        dialog = std::make_unique<frmSelectDB>(replica);
        dialog->setLogPath(tempPath(QStringLiteral("data/synclog.txt")));
        dialog->show();
        // Focus and mouse events need a window that is really on screen. If this fails, the test
        // body does not run, but TearDown still does.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        setUrlOpener(&urls);
    }
    // Also runs after a skipped SetUp, where resetting the empty pointers does nothing. The opener
    // is cleared first because it points at a member, and the dialog goes before the base class
    // closes its database.
    void TearDown() override
    {
        setUrlOpener(nullptr);
        dialog.reset();
        installation.reset();
        DbTest::TearDown();
    }
    // Key clicks insert at the cursor and do not replace what is there, so a test that types a
    // second path must clear the field first.
    void typeMaster(const QString& text)
    {
        dialog->txtFile()->setFocus();
        QTest::keyClicks(dialog->txtFile(), text);
    }
    QString masterPath() const { return settings().path; }
    // Leaves count rows changed on both sides since their last common state. With 3, the rows
    // Base0, Base1 and Base2 go to the replica in a first exchange, and then each becomes "Office"
    // in the master and "Remote" in the replica. The path stays typed, so the caller just queues
    // its answer and clicks.
    void makeConflicts(int count)
    {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << db().insertReturningKey(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"),
                                           {QStringLiteral("Base%1").arg(i)});
        typeMaster(masterPath());
        QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
        // Drops the message of the preparing exchange, so that the test counts its own messages
        // from zero.
        messages.clear();
        for (qint64 id : ids) {
            // The same id is used on both sides, which works because the exchange keeps a row's
            // key.
            db().Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Office"), id});
            replica.Execute(QStringLiteral("UPDATE clients SET Surname = ? WHERE id = ?"), {QStringLiteral("Remote"), id});
        }
    }

    std::unique_ptr<test::Installation> installation;
    // Declared before the dialog, which was built on it: members are destroyed in reverse order,
    // so the replica outlives the dialog.
    DBase replica;
    std::unique_ptr<frmSelectDB> dialog;
    test::ScriptedMessages messages;
    RecordedUrls urls;
};

TEST_P(SyncDialogTest, OpensEmptyWithItsCaptions)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Database "));
    EXPECT_TRUE(dialog->txtFile()->text().isEmpty());
    EXPECT_TRUE(dialog->lblInfo()->text().isEmpty());
    EXPECT_EQ(dialog->cmdSync(0)->text(), QStringLiteral("Full Sync (Recommended)"));
    EXPECT_EQ(dialog->cmdSync(1)->text(), QStringLiteral("Import Changes from Master"));
    EXPECT_EQ(dialog->cmdSync(2)->text(), QStringLiteral("Export Changes to Master"));
    EXPECT_EQ(dialog->cmdViewLog()->text(), QStringLiteral("View Log File..."));
    EXPECT_EQ(dialog->cmdCancel()->text(), QStringLiteral("Close"));
    // The default button is what makes Enter in the text field start a full synchronisation.
    EXPECT_TRUE(dialog->cmdSync(0)->isDefault());
}

// The refusal has to come before the log is opened for writing, or the record of the last run
// would be lost with nothing to replace it.
TEST_P(SyncDialogTest, AnEmptyMasterIsRefusedAndTheLastLogStays)
{
    QFile::remove(tempPath(QStringLiteral("data/synclog.txt")));
    QDir().mkpath(tempPath(QStringLiteral("data")));
    QFile last(tempPath(QStringLiteral("data/synclog.txt")));
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    last.write("last run\r\n");
    last.close();
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Please specify a valid master database.")});
    EXPECT_TRUE(dialog->txtFile()->hasFocus());
    // The file is read without text translation, so the line end is compared byte for byte.
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), QByteArray("last run\r\n"));
}

TEST_P(SyncDialogTest, EnterRunsAFullSynchronisation)
{
    // Each side gets one row the other lacks. A count of 2 on both sides afterwards shows that the
    // exchange ran in both directions.
    db().Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("Office")});
    replica.Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("Remote")});
    typeMaster(masterPath());
    // Return is sent to the text field, not to a button, and reaches cmdSync(0) as the dialog's
    // default button. It must not close the dialog as well.
    QTest::keyClick(dialog->txtFile(), Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  No conflicts occurred.")});
    EXPECT_EQ(dialog->lblInfo()->text(), QStringLiteral("Done."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM clients")).toInt(), 2);
    EXPECT_EQ(replica.scalar(QStringLiteral("SELECT count(*) FROM clients")).toInt(), 2);
    EXPECT_TRUE(dialog->isVisible());
    // The buttons, still during the exchange, take clicks again.
    EXPECT_TRUE(dialog->cmdSync(0)->isEnabled());
    EXPECT_TRUE(dialog->cmdCancel()->isEnabled());
}

TEST_P(SyncDialogTest, ConflictsAreCountedAndNoLeavesTheDialogOpen)
{
    makeConflicts(3);
    // The question comes up inside the click below, so the answer has to be queued beforehand.
    messages.answer(vbNo);
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Synchronization finished.  3 conflict(s) occurred.  Would "
                                                           "you like to view the conflict log file now?")});
    EXPECT_EQ(dialog->lblInfo()->text(), QStringLiteral("Done."));
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(SyncDialogTest, YesOpensTheLog)
{
    makeConflicts(1);
    messages.answer(vbYes);
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].toLocalFile(), tempPath(QStringLiteral("data/synclog.txt")));
}

TEST_P(SyncDialogTest, AMissingMasterIsAFailureNotASuccess)
{
    // The folder "gone" is never made, so the path cannot be opened. One message and the info
    // label must both give the reason, and the progress bar must be hidden again.
    typeMaster(tempPath(QStringLiteral("gone/master.db")));
    QTest::mouseClick(dialog->cmdSync(1), Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(dialog->lblInfo()->text().startsWith(QStringLiteral("The synchronization failed: ")));
    EXPECT_TRUE(dialog->lblInfo()->text().contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(dialog->progress()->isVisible());
}

TEST_P(SyncDialogTest, WhatWentWrongIsShownInTheDialogAndInTheLog)
{
    // A master whose rows this replica refuses: the direction stops.
    db().Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES ('Refused')"));
    // RAISE(ABORT) undoes the insert and passes its text on as the SQLite error. That text is then
    // looked for in the message, the info label and the log, which shows that the cause is not
    // lost on the way.
    replica.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clients WHEN NEW.Surname = 'Refused' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused here'); END"));
    typeMaster(masterPath());
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("refused here")));
    EXPECT_TRUE(dialog->lblInfo()->text().contains(QStringLiteral("refused here"))) << dialog->lblInfo()->text().toStdString();
    // The error passes through more than one place that could put this prefix before it, so it is
    // counted, not just searched for.
    EXPECT_EQ(dialog->lblInfo()->text().count(QStringLiteral("The synchronization failed: ")), 1)
        << "said once: " << dialog->lblInfo()->text().toStdString();
    QFile log(tempPath(QStringLiteral("data/synclog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Synchronization with %1 failed: ").arg(masterPath())));
    EXPECT_TRUE(text.contains(QStringLiteral("refused here")));
    // A master that failed is not remembered.
    EXPECT_TRUE(ReadIniValue(frmSelectDB::masterKey(), programSection()).isEmpty());
}

TEST_P(SyncDialogTest, TheMasterOfTheLastExchangeIsOfferedNextTime)
{
    typeMaster(masterPath());
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    // Fatal, since a failed exchange leaves no master behind and the check below would then say
    // nothing.
    ASSERT_EQ(dialog->lblInfo()->text(), QStringLiteral("Done."));
    // A second dialog, never shown, already has the path, so it is read from the stored setting
    // during construction.
    frmSelectDB again(replica);
    EXPECT_EQ(again.txtFile()->text(), masterPath());
}

TEST_P(SyncDialogTest, TheOpenWindowsAreReadAgainAfterAnExchange)
{
    int reread = 0;
    // The callback runs after an exchange that brought something and returns the titles of windows
    // the user should hear about.
    dialog->setAfterSync([&] {
        ++reread;
        return QStringList{QStringLiteral("Contact - Ann Base")};
    });
    typeMaster(tempPath(QStringLiteral("gone/master.db")));
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    EXPECT_EQ(reread, 0);  // nothing came
    messages.clear();
    // Without this the good path would be typed onto the end of the bad one.
    dialog->txtFile()->clear();
    typeMaster(masterPath());
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    EXPECT_EQ(reread, 1);
    // The first message is the result of the exchange, the second names the window. value(1) gives
    // an empty string if there is no second one, so the next check fails instead of crashing.
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().value(1).contains(QStringLiteral("Contact - Ann Base")));
}

TEST_P(SyncDialogTest, AReplicaThatCanNeverAgreeAgainSaysSoYetShowsWhatCame)
{
    int reread = 0;
    dialog->setAfterSync([&] {
        ++reread;
        return QStringList();
    });
    // Gives the master a change of this replica to take, which the replica is later made to know
    // nothing of.
    replica.Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("Sent")});
    typeMaster(masterPath());
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    ASSERT_EQ(dialog->lblInfo()->text(), QStringLiteral("Done."));
    // As a restore from a backup older than that exchange leaves it: the
    // replica holds its own changes up to none of what the master took.
    replica.Execute(QStringLiteral("INSERT INTO sync_partners (partner_id, received_gen) VALUES (?, 0)"),
                    {officeId(replica)});
    db().Execute(QStringLiteral("INSERT INTO clients (Surname) VALUES (?)"), {QStringLiteral("FromMaster")});
    messages.clear();
    // The first exchange succeeded and called the callback too, so counting starts again here.
    reread = 0;
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    EXPECT_TRUE(dialog->lblInfo()->text().startsWith(QStringLiteral("The synchronization failed: ")))
        << dialog->lblInfo()->text().toStdString();
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("was restored from a backup older than its last "
                                                                  "synchronization")))
        << messages.texts().first().toStdString();
    EXPECT_FALSE(messages.texts().contains(QStringLiteral("Synchronization finished.  No conflicts occurred.")));
    // The master's change came all the same, and the windows show it.
    EXPECT_EQ(replica.scalar(QStringLiteral("SELECT count(*) FROM clients WHERE Surname = ?"),
                             {QStringLiteral("FromMaster")})
                  .toInt(),
              1);
    EXPECT_EQ(reread, 1);
}

// The code lists the session holds follow what the exchange brought: the
// editor and the views' boxes show the master's entry, not the one that
// lost to it, and the program hears of each list.
TEST_P(SyncDialogTest, TheCodeListsShowWhatTheExchangeBrought)
{
    ChoiceCache cache(replica);
    dialog->setCodeLists(&cache);
    QStringList told;
    // The handler is global and refers to a local list, which is why it is cleared again before
    // the checks.
    shell::setCodeListChangedHandler([&](const QString& tag) { told << tag; });
    // This entry and the master's "Solo 401k" share the tag and the idx 50, so they compete for
    // one place in the list.
    replica.Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('acctypes', 'SEP IRA', 50, 0)"));
    // Fills the cache with the old entry before the exchange. Without it the editor would load the
    // list fresh and the test would pass even if the cache were never renewed.
    cache.LoadChoices(QStringLiteral("acctypes"));
    db().Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('acctypes', 'Solo 401k', 50, 0)"));
    const QVariant stamp = GetDataChanged(ChangeKind::Setup);
    typeMaster(masterPath());
    QTest::mouseClick(dialog->cmdSync(0), Qt::LeftButton);
    ASSERT_EQ(dialog->lblInfo()->text(), QStringLiteral("Done.")) << messages.texts().join(" | ").toStdString();
    QStringList shown;
    {
        shell::frmChoices editor(replica, cache);
        // Registered before ShowForm, which does not return until the editor closes. The callback
        // reads the list while it is open, and reject() ends the wait.
        whenModal<shell::frmChoices>([&](shell::frmChoices* open) {
            for (int r = 0; r < open->lstCodes->count(); ++r)
                shown << open->lstCodes->item(r)->text();
            open->reject();
        });
        editor.ShowForm(codeListCaption(QStringLiteral("acctypes")), QStringLiteral("acctypes"), false);
    }
    shell::setCodeListChangedHandler({});
    EXPECT_TRUE(shown.contains(QStringLiteral("Solo 401k"))) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("SEP IRA"))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("acctypes")));
    EXPECT_NE(GetDataChanged(ChangeKind::Setup), stamp) << "the views refill their lists when next shown";
}

TEST_P(SyncDialogTest, BrowsingStartsInATypedFolderAndACancelEmptiesIt)
{
    const QString folder = tempPath(QStringLiteral("masters"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder is a starting place for browsing, not a master, so a cancel empties the field,
    // while a typed file name further down survives one.
    typeMaster(folder);
    QString shownFolder;
    test::whenModal<QFileDialog>([&](QFileDialog* files) {
        shownFolder = files->directory().absolutePath();
        files->reject();
    });
    QTest::mouseClick(dialog->cmdBrowse(), Qt::LeftButton);
    EXPECT_EQ(shownFolder, folder);
    EXPECT_TRUE(dialog->txtFile()->text().isEmpty());
    // A file name typed stays after a cancel.
    typeMaster(masterPath());
    // The first cancel left the field empty, so the path typed just above stands there alone.
    test::cancelNextFileDialog();
    QTest::mouseClick(dialog->cmdBrowse(), Qt::LeftButton);
    EXPECT_EQ(dialog->txtFile()->text(), masterPath());
}

TEST_P(SyncDialogTest, EscCloses)
{
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

// SQLite alone, because these tests type the master as a file path.
INSTANTIATE_TEST_SUITE_P(Engines, SyncDialogTest, ::testing::Values(Engine::SQLite), test::engineName);

} // namespace
} // namespace tavrell::setup
