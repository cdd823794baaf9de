/*
 * Drives the database management window as a user would, with clicks and typed keys, and checks
 * the messages, the fields and the files it leaves behind. The set-up writes the settings before
 * the window opens, since the window fills its fields from them. Answers are queued in `messages`
 * before the click that raises the questions, and a question without a queued answer is taken as
 * agreed to. Long operations go on after the click returns, so the helpers wait for
 * `operationFinished` before anything is checked. Results are read through separate connections,
 * which must be closed again where the next operation needs the office to itself.
 */
#include "VornickWindowFixture.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ProgramContext.h"
#include "support/HelpPagesCheck.h"
#include "vornick/ui/VornickInstall.h"
#include "vornick/ui/frmSQLStatement.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
#include "foundation/OfficeLocation.h"
#include "support/Installation.h"
#include "support/ModalDialogs.h"
#include "support/OldOfficeFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "foundation/DBase.h"
#include "vornick/OfficeArchive.h"
#include "vornick/OfficeFile.h"
#include "vornick/ui/frmConvert.h"
#include "vornick/ui/frmVornick.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// The window over an installation whose ini file names an office with
/// 20 test rows and an archive path.
class frmVornickTest : public VornickWindowFixture {
protected:
    void SetUp() override
    {
        VornickWindowFixture::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone; without this check
        // the window would be opened over a half-made installation.
        if (HasFatalFailure())
            return;
        archive = dir.filePath(QStringLiteral("backup.zip"));
        ASSERT_TRUE(WriteIniValue(QStringLiteral("ZipFile"), programSection(), archive));
        // Spanning is switched on here, although the box is hidden, so the tests can see that the
        // choice survives opening and closing.
        ASSERT_TRUE(WriteIniValue(QStringLiteral("SpanDisks"), programSection(), QStringLiteral("1")));
        open();
    }
    /// Shows a tab as a click on it would, laid out.
    void showTab(int index)
    {
        // Widgets on a tab not yet shown may have no final size; the events handled next lay them
        // out, so that clicks by position land on them.
        find<QTabWidget>("SSTab1")->setCurrentIndex(index);
        QApplication::processEvents();
    }
    /// Clicks a button where a user would: a check or option button on its
    /// indicator, any other in its middle.
    void click(const char* name)
    {
        auto* button = find<QAbstractButton>(name);
        // A check or option button can be much wider than its text, and a click in the middle of
        // the empty part may not count. Eight pixels from the left edge, at half the height, lies
        // on the indicator.
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Clicks the action button and waits until the operation it starts has
    /// ended (at once when it asks and stops before).
    void runAction()
    {
        // The spy has to exist before the click, so that a finish signal sent early is recorded.
        QSignalSpy finished(window.get(), &frmVornick::operationFinished);
        click("cmdBackup");
        // When a question or a refusal ended the action, no operation is running and waiting for
        // the signal would last the full two minutes (120000 ms) and then fail.
        if (window->busy()) {
            ASSERT_TRUE(finished.wait(120000));
        }
        EXPECT_FALSE(window->busy());
        EXPECT_TRUE(find<QPushButton>("cmdBackup")->isEnabled());
    }

    /// Answers Yes to the first question of the Upgrade button, and waits
    /// until the upgrade it starts has ended.
    void runUpgrade()
    {
        QSignalSpy finished(window.get(), &frmVornick::operationFinished);
        // Just the first question is answered here. A test that needs a particular answer to a
        // later question queues its answers itself and clicks the button directly.
        messages.answer(vbYes);
        click("cmdUpgrade");
        if (window->busy()) {
            ASSERT_TRUE(finished.wait(120000));
        }
        EXPECT_EQ(progressWindow(), nullptr);
        EXPECT_TRUE(find<QPushButton>("cmdUpgrade")->isEnabled());
    }

    // The path stands in the ini file from the start, but there is no file at it until a test
    // makes a backup or writes one.
    QString archive;
};

} // namespace

TEST_F(frmVornickTest, OpensOnTheOperationsTabWithTheRememberedSettings)
{
    EXPECT_EQ(window->windowTitle(), "Database Management");
    auto* tabs = find<QTabWidget>("SSTab1");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Backup/Restore");
    EXPECT_EQ(tabs->tabText(1), "&Database Operations");
    EXPECT_EQ(tabs->tabText(2), "Upgrade");
    EXPECT_EQ(tabs->tabText(3), "Remote Database Manager");
    EXPECT_EQ(tabs->currentIndex(), 1);
    // These three fields all start from the one Database setting; the upgrade's fields 2 and 3 do
    // not, as the next checks show.
    for (const int index : {0, 1, 5})
        EXPECT_EQ(window->txtDB(index)->text(), office) << index;
    EXPECT_EQ(window->txtDB(2)->text(), "");
    EXPECT_EQ(window->txtDB(3)->text(), QFileInfo(defaultDatabasePath()).dir().filePath("torvik.db"))
        << "the user's data folder, never the program's";
    EXPECT_EQ(find<QLineEdit>("txtZipPath")->text(), archive);
    // Diskettes are gone: the choice is kept, not offered.
    EXPECT_TRUE(find<QCheckBox>("chkSpan")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("chkSpan")->isVisible());
    EXPECT_TRUE(find<QPushButton>("cmdUpgrade")->isEnabled());
    for (const char* remote : {"cmdSync", "cmdViewLog", "cmdNewRemote", "cmdRemoveRemote", "cmdAddRemote"})
        EXPECT_TRUE(find<QPushButton>(remote)->isEnabled()) << remote;
}

// The operations tab's path is typed differently from the backup tab's to show which of the two is
// kept: field 0 goes to the ini file and field 1 is dropped. The window opened afterwards then
// shows the backup tab's path in all three fields.
TEST_F(frmVornickTest, ClosingWritesTheBackupTabsPathsAndKeepsSpanning)
{
    window->txtDB(0)->setText(QStringLiteral("/srv/new/office.db"));
    window->txtDB(1)->setText(QStringLiteral("/typed/on/operations.db"));
    find<QLineEdit>("txtZipPath")->setText(QStringLiteral("/srv/new/backup.zip"));
    click("cmdClose");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ReadIniValue(QStringLiteral("Database"), programSection()), "/srv/new/office.db");
    EXPECT_EQ(ReadIniValue(QStringLiteral("ZipFile"), programSection()), "/srv/new/backup.zip");
    EXPECT_EQ(ReadIniValue(QStringLiteral("SpanDisks"), programSection()), "1");
    EXPECT_EQ(messages.texts(), QStringList());
    // Makes a new window, which reads the ini file again; the closed one would still hold the
    // typed texts.
    open();
    for (const int index : {0, 1, 5})
        EXPECT_EQ(window->txtDB(index)->text(), "/srv/new/office.db") << index;
}

TEST_F(frmVornickTest, ASettingsFileThatCannotBeWrittenIsSaidAtClose)
{
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changed after the window has opened, so reading the settings worked and just the writing at
    // close fails: the new path leads through "blocked", which is a file and cannot contain
    // another.
    setIniFilePath(dir.filePath(QStringLiteral("blocked/ostavo.ini")));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Three keys fail but the user gets one message naming them all, and the window closes in
    // spite of it.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Database, ZipFile, SpanDisks could not be saved"))
        << messages.texts().first().toStdString();
}

TEST_F(frmVornickTest, TheModesShowTheirDatabaseField)
{
    showTab(0);
    click("optRestore");
    EXPECT_EQ(find<QPushButton>("cmdBackup")->text(), "Restore");
    EXPECT_EQ(find<QLabel>("Label1")->text(), "Database (Path)");
    EXPECT_FALSE(window->txtDB(0)->isVisible());
    EXPECT_TRUE(window->txtDB(4)->isVisible());
    // Restoring asks for a folder, so field 4 shows the folder of the remembered office, with its
    // ending slash, while field 0 holds the file.
    EXPECT_EQ(window->txtDB(4)->text(), dir.path() + "/");
    click("optBackup");
    EXPECT_EQ(find<QPushButton>("cmdBackup")->text(), "Backup");
    EXPECT_EQ(find<QLabel>("Label1")->text(), "Database");
    EXPECT_TRUE(window->txtDB(0)->isVisible());
    EXPECT_FALSE(window->txtDB(4)->isVisible());
}

TEST_F(frmVornickTest, ACancelledBrowseKeepsTheField)
{
    showTab(0);
    struct Case {
        const char* name;
        const char* button;
        QLineEdit* field;
        QString text;
    };
    // Each field is tried holding a folder and holding a file, since the text in it may decide
    // where the dialog starts; neither may be rewritten when the dialog is cancelled.
    const Case cases[] = {
        {"archive, a folder", "cmdBrowse", find<QLineEdit>("txtZipPath"), dir.path()},
        {"archive, a file", "cmdBrowse", find<QLineEdit>("txtZipPath"), archive},
        {"database, a folder", "cmdDatabase0", window->txtDB(0), dir.path()},
        {"database, a file", "cmdDatabase0", window->txtDB(0), office},
    };
    for (const Case& c : cases) {
        c.field->setText(c.text);
        // Has to be arranged before the click: the dialog is modal, so the click does not return
        // until it has been closed.
        cancelNextFileDialog();
        click(c.button);
        EXPECT_EQ(c.field->text(), c.text) << c.name;
    }
}

TEST_F(frmVornickTest, TheUpgradeOfAServerOfficeAsksForItsAddress)
{
    showTab(2);
    EXPECT_EQ(find<QCheckBox>("chkSqlServerUpgrade")->text(), "The original office is on a PostgreSQL server");
    EXPECT_TRUE(find<QLabel>("lblNoSqlServer")->isVisible());
    EXPECT_TRUE(find<QLabel>("lblNoSqlServer")->text().contains("SQL Server database is not read"));
    click("chkSqlServerUpgrade");
    EXPECT_EQ(find<QLabel>("Label5")->text(), "Enter the address of the office's server (user@host:port/database):");
    // With the box ticked, field 2 takes the server's address and stays open for typing, while the
    // path of a new database file and the button beside field 2's group are locked. Unticking it
    // brings the file wording and field 3 back.
    EXPECT_FALSE(window->txtDB(3)->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdDatabase2")->isEnabled());
    EXPECT_TRUE(window->txtDB(2)->isEnabled());
    click("chkSqlServerUpgrade");
    EXPECT_EQ(find<QLabel>("Label5")->text(), "Enter the path and name of the database from the old version:");
    EXPECT_TRUE(window->txtDB(3)->isEnabled());
}

TEST_F(frmVornickTest, BackupAsksBeforeOverwritingAnArchive)
{
    showTab(0);
    runAction();
    EXPECT_EQ(messages.texts(), QStringList({"Backup completed successfully"}));
    EXPECT_EQ(find<QProgressBar>("lblFlood")->value(), 100);
    const QByteArray first = fileBytes(archive);
    ASSERT_FALSE(first.isEmpty());

    struct Case {
        const char* name;
        int answer;
        bool replaced;
    };
    // The archive starts with 20 rows. In the No pass row 1 is deleted, leaving 19, and the
    // archive must stay as it was; in the Yes pass row 2 goes too, so the new archive holds 18.
    // The deletions also make the two backups differ, without which comparing bytes would prove
    // nothing.
    for (const Case& c : {Case{"No", vbNo, false}, Case{"Yes", vbYes, true}}) {
        messages.clear();
        {
            DBase db;
            ASSERT_TRUE(db.DBInit(office));
            db.Execute(QStringLiteral("DELETE FROM choices WHERE tag = ? AND idx = ?"),
                       {QStringLiteral("vornicktest"), c.replaced ? 2 : 1});
            db.CloseDB();
        }
        messages.answer(c.answer);
        runAction();
        ASSERT_GE(messages.texts().size(), 1) << c.name;
        EXPECT_EQ(messages.texts().first(), "The specified file already exists.  Do you wish to overwrite it?") << c.name;
        EXPECT_EQ(messages.titles().first(), "Overwrite?") << c.name;
        EXPECT_EQ(fileBytes(archive) != first, c.replaced) << c.name;
        // No leaves the question alone in the list; Yes adds the message of the completed backup.
        EXPECT_EQ(messages.texts().size(), c.replaced ? 2 : 1) << c.name;
    }
    // What the archive holds now is the office as it was at the last backup.
    OfficeArchive::restore(archive, dir.filePath(QStringLiteral("check.db")));
    EXPECT_EQ(countEntries(dir.filePath(QStringLiteral("check.db"))), 18);
}

TEST_F(frmVornickTest, ABackupWithNoArchiveSaysSoWithTheFocusInTheArchiveField)
{
    showTab(0);
    // The focus is put in another field first, so that finding it in the archive field afterwards
    // shows that the window moved it there.
    window->txtDB(0)->setFocus();
    find<QLineEdit>("txtZipPath")->clear();
    runAction();
    EXPECT_EQ(messages.texts(), QStringList({"Please enter the path and filename of the archive file (filename.zip)"}));
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("txtZipPath"));
    EXPECT_FALSE(QFileInfo::exists(archive));
}

// Enter (the main keys' and the keypad's) presses the button that has the
// focus, as Space does; in a path field it starts nothing.
TEST_F(frmVornickTest, EnterPressesTheFocusedButtonAndStartsNothingFromAField)
{
    showTab(0);
    auto* zipPath = find<QLineEdit>("txtZipPath");
    zipPath->clear();
    zipPath->setFocus();
    // The field is empty, so if Enter did start a backup, the request for an archive name would
    // appear in the list.
    QTest::keyClick(zipPath, Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList()) << "Enter in a field presses no button";

    auto* action = find<QPushButton>("cmdBackup");
    action->setFocus();
    QTest::keyClick(action, Qt::Key_Return);
    ASSERT_EQ(messages.texts(), QStringList({"Please enter the path and filename of the archive file (filename.zip)"}));
    EXPECT_EQ(QApplication::focusWidget(), zipPath);

    click("optRestore");
    ASSERT_EQ(action->text(), "Restore");
    action->setFocus();
    // The keypad's Enter is a different key code from Return, and it comes with the keypad
    // modifier, so it is tried separately.
    QTest::keyClick(action, Qt::Key_Enter, Qt::KeypadModifier);
    // The list is not cleared in between: the first text is from the backup, then come the
    // restore's question, which goes through as agreed, and the missing archive.
    ASSERT_EQ(messages.texts().size(), 3) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("Restoring the archived copy")) << messages.texts()[1].toStdString();
    EXPECT_EQ(messages.texts()[2], "The specified file does not exist.  Please specify a valid archive file.");
    EXPECT_EQ(action->text(), "Restore");

    showTab(1);
    window->txtDB(1)->setText(office);
    auto* compress = find<QPushButton>("cmdCompress");
    const QString caption = compress->text();
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    compress->setFocus();
    QTest::keyClick(compress, Qt::Key_Return);
    // Checked straight after the key press, before any waiting: this is the moment that tells
    // whether Enter started the operation at all.
    ASSERT_TRUE(window->busy()) << "Enter started Compress/Repair";
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(messages.texts().last(), "Compression complete.");
    EXPECT_EQ(compress->text(), caption);
}

TEST_F(frmVornickTest, ABackupOntoTheOfficeItselfIsRefusedWithoutTheOverwriteQuestion)
{
    showTab(0);
    type("txtZipPath", office);
    const QByteArray before = fileBytes(office);
    // A Yes is ready in case the overwrite question appears, so that a window which asked it would
    // go on and ruin the office. The single message below shows that the refusal came first.
    messages.answer(vbYes);
    runAction();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("would destroy the office")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(fileBytes(office), before);
    EXPECT_EQ(countEntries(office), 20);
}

// A database that cannot be backed up is said before the overwrite question:
// answering that question would otherwise lead nowhere.
TEST_F(frmVornickTest, ABackupOfNoDatabaseSaysSoBeforeAskingToOverwriteTheArchive)
{
    struct Case {
        const char* name;
        QString database;
        bool emptyFile;
        QString expected;
    };
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const Case cases[] = {
        {"missing", missing, false,
         QStringLiteral("The database %1 does not exist.").arg(QDir::toNativeSeparators(missing))},
        {"empty", empty, true,
         QStringLiteral("The database %1 is an empty file: it holds no office, so there is nothing to back up. "
                        "Nothing was written.")
             .arg(QDir::toNativeSeparators(empty))},
    };
    {
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older archive");
    }
    showTab(0);
    for (const Case& c : cases) {
        // Opening for writing and closing again, with nothing written, leaves a file of zero
        // bytes, which exists but holds no office.
        if (c.emptyFile) {
            QFile f(c.database);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        messages.clear();
        messages.answer(vbYes);
        window->txtDB(0)->clear();
        // The path is typed key by key, as a user would enter it, instead of being set at once.
        QTest::keyClicks(window->txtDB(0), c.database);
        runAction();
        EXPECT_EQ(messages.texts(), QStringList({c.expected})) << c.name;
        // The older archive must come through both refusals byte for byte, even though a Yes was
        // waiting for the overwrite question.
        EXPECT_EQ(fileBytes(archive), QByteArray("an older archive")) << c.name;
        EXPECT_TRUE(find<QPushButton>("cmdBackup")->isEnabled()) << c.name;
    }
}

TEST_F(frmVornickTest, RestoreAsksAndPutsTheBackupInPlace)
{
    showTab(0);
    runAction();
    // Emptying the test rows tells the two states apart: 0 rows means the office was left alone,
    // 20 means the backup is in place.
    ASSERT_TRUE(deleteEntries(office));
    click("optRestore");
    messages.clear();

    // Answered No: nothing happens.
    messages.answer(vbNo);
    runAction();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(),
              "Restoring the archived copy of the database will replace the current database in the path ("
                  + dir.path()
                  + "/) with the backup, losing any changes since the last backup.  Are you sure you wish to continue?");
    EXPECT_EQ(countEntries(office), 0);

    messages.clear();
    // Nothing is queued after the clear, so the restore's question is agreed to and the operation
    // runs to its end.
    runAction();
    EXPECT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(messages.titles().last(), "Success");
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmVornickTest, ARestoreTypedTheOfficeFileGoesToItsFolder)
{
    showTab(0);
    runAction();
    ASSERT_TRUE(deleteEntries(office));
    click("optRestore");
    // The office file itself, where the field asks for its folder.
    window->txtDB(4)->clear();
    QTest::keyClicks(window->txtDB(4), office);
    messages.clear();
    messages.answer(vbYes);
    runAction();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    // The question names the folder and not the typed file, so the user sees where the restore
    // really goes before agreeing.
    EXPECT_EQ(messages.texts().first(),
              "Restoring the archived copy of the database will replace the current database in the path ("
                  + dir.path()
                  + "/) with the backup, losing any changes since the last backup.  Are you sure you wish to continue?");
    EXPECT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(countEntries(office), 20);
    // Had the typed text been taken as a folder, the restored file would have ended up below a
    // folder bearing the office's own name.
    EXPECT_FALSE(QFileInfo::exists(office + QStringLiteral("/office.db")));
}

TEST_F(frmVornickTest, ARestoreOfALostOfficeWhoseLogWasLeftGivesTheBackup)
{
    showTab(0);
    runAction();
    // The office file is lost while its program had it open: its log and
    // shared index are left at its path.
    {
        // The connection must still be open while the journals are copied: when the last
        // connection closes, SQLite moves the log into the database file and deletes both
        // journals. The copies therefore wait under the names "kept-wal" and "kept-shm" until the
        // office file is gone.
        DBase writing;
        ASSERT_TRUE(writing.DBInit(office));
        writing.Execute(QStringLiteral("UPDATE choices SET Descrpn = Descrpn || ' changed'"));
        for (const char* journal : {"-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(office + QLatin1String(journal), dir.filePath(QLatin1String("kept") + journal)));
    }
    ASSERT_TRUE(QFile::remove(office));
    for (const char* journal : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::rename(dir.filePath(QLatin1String("kept") + journal), office + QLatin1String(journal)));
    click("optRestore");
    messages.clear();
    runAction();
    EXPECT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(countEntries(office), 20);
    DBase restored;
    ASSERT_TRUE(restored.DBInit(office));
    // A log left beside a database file can be replayed into it when it is opened. The check
    // covers damaged pages, and the next one covers texts changed by the old log; a correct
    // restore has neither.
    EXPECT_EQ(restored.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(restored.scalar(QStringLiteral("SELECT count(*) FROM choices WHERE Descrpn LIKE '%changed'")).toInt(), 0);
}

TEST_F(frmVornickTest, RestoreOfAMissingOrEmptyArchiveSaysFileNotFound)
{
    showTab(0);
    click("optRestore");
    const QByteArray before = fileBytes(office);
    // The first pass has no archive at all, the second a file of zero bytes; both must end with
    // the same words and leave the office untouched.
    for (const bool empty : {false, true}) {
        QFile::remove(archive);
        if (empty) {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        messages.clear();
        runAction();
        ASSERT_EQ(messages.texts().size(), 2) << empty;
        EXPECT_EQ(messages.texts().last(), "The specified file does not exist.  Please specify a valid archive file.");
        EXPECT_EQ(messages.titles().last(), "File Not Found");
        // A style is a sum of flags for icon, buttons and default button, so the one of interest
        // is masked out before it is compared.
        EXPECT_EQ(messages.styles().last() & vbCritical, vbCritical);
        EXPECT_EQ(fileBytes(office), before) << empty;
    }
    // A backup right after works.
    click("optBackup");
    messages.clear();
    runAction();
    EXPECT_EQ(messages.texts(), QStringList({"Backup completed successfully"}));
}

TEST_F(frmVornickTest, ARestoreWhileSessionsAreOpenAsksFirst)
{
    showTab(0);
    runAction();
    // Besides deleting the test rows this writes one session row, which is what makes the window
    // ask its second question.
    ASSERT_TRUE(deleteEntries(office, 1));
    click("optRestore");

    // The sessions' question answered No.
    messages.clear();
    // The answers are used in order: Yes to replacing the office, then No to going on in spite of
    // the open session.
    messages.answer(vbYes);
    messages.answer(vbNo);
    runAction();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().last().startsWith("A session is open of the office database")) << messages.texts().last().toStdString();
    // The second button is the default, so a hasty Enter does not restore over an office in use.
    EXPECT_EQ(messages.styles().last() & vbDefaultButton2, vbDefaultButton2);
    EXPECT_EQ(countEntries(office), 0);

    // Answered Yes while the office is still open on a workstation: refused.
    DBase other;
    ASSERT_TRUE(other.DBInit(office));
    messages.clear();
    runAction();
    // Both questions are agreed to here, and the third text is the refusal: agreeing about session
    // rows does not override a connection that is really open.
    ASSERT_EQ(messages.texts().size(), 3);
    EXPECT_TRUE(messages.texts().last().contains("is open in another program")) << messages.texts().last().toStdString();
    EXPECT_EQ(messages.titles().last(), "Error");
    // The connection has to go before the last attempt. The session row is still in the table
    // then, so the success below shows that a row by itself does not block a restore.
    other.CloseDB();
    EXPECT_EQ(countEntries(office), 0);

    // A session row left behind by a program that ended: restored.
    messages.clear();
    runAction();
    EXPECT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmVornickTest, ARestoreOfAnOfficeNoProgramOpensIsRefusedAndTheBarGoesBack)
{
    showTab(0);
    runAction();
    const QByteArray goodArchive = fileBytes(archive);
    // A backup whose office is stamped with a version that neither program
    // opens nor the upgrade brings on: once in place, the office would be lost.
    const QString older = dir.filePath(QStringLiteral("older.db"));
    // The stamp is changed in a copy, since the office itself must still be readable as a proper
    // one and is compared byte for byte later.
    ASSERT_TRUE(QFile::copy(office, older));
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(older));
        db.Execute(QStringLiteral("UPDATE sysinfo SET dbversion = ?"), {QStringLiteral("6")});
        db.CloseDB();
    }
    // The archive is put together by hand around the changed copy, under the name "office.db" that
    // the refusal then quotes.
    ASSERT_TRUE(writeZip(archive, {{QStringLiteral("office.db"), fileBytes(older)}}));
    ASSERT_TRUE(QFile::remove(older));
    ASSERT_TRUE(deleteEntries(office));
    // Taken after the rows were deleted, so the comparison is with the office exactly as the
    // refused restore met it.
    const QByteArray before = fileBytes(office);
    click("optRestore");
    messages.clear();
    runAction();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().last(), "Error restoring the database.\n\nThe database \"office.db\" in the archive is "
                                       "of version 6, which this program can neither open nor bring to version 6.5. "
                                       "Nothing was changed.");
    EXPECT_EQ(fileBytes(office), before);
    // The bar is where a restore starts, not where this one stopped.
    EXPECT_EQ(find<QProgressBar>("lblFlood")->value(), 0);

    // The next restore, of a good backup, goes through.
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The saved bytes of the good backup are put back; the block then closes the file, so that
        // the restore reads it complete.
        ASSERT_EQ(f.write(goodArchive), goodArchive.size());
    }
    messages.clear();
    runAction();
    EXPECT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(find<QProgressBar>("lblFlood")->value(), 100);
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmVornickTest, ABackupTakenWhileEmployeesWorkedRestoresWithoutTheirSessions)
{
    // Two employees are logged on while the backup is taken; they log off.
    ASSERT_TRUE(openSessions(office, 2));
    showTab(0);
    runAction();
    // The rows are removed from the office but remain in the archive taken before. If the restore
    // carried them along, the compaction at the end would meet two sessions.
    ASSERT_TRUE(endSessions(office));
    click("optRestore");
    messages.clear();
    runAction();
    ASSERT_EQ(messages.texts().last(), "Restoration completed successfully");
    EXPECT_EQ(countEntries(office), 20);

    // Nobody works in the restored office: it compacts.
    showTab(1);
    messages.clear();
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    click("cmdCompress");
    if (window->busy()) {
        ASSERT_TRUE(finished.wait(120000));
    }
    // The completion message alone is expected: a question or a refusal about sessions would show
    // up here as a further text.
    EXPECT_EQ(messages.texts(), QStringList({"Compression complete."}));
}

TEST_F(frmVornickTest, AServerOfficeIsNotArchivedHere)
{
    showTab(0);
    window->txtDB(0)->setText(QStringLiteral("postgresql://adviser@db.example.com:5432/office"));
    runAction();
    ASSERT_EQ(messages.texts().size(), 1);
    // The address is recognised for what it is and refused with a reason; it is not treated as the
    // name of a missing file.
    EXPECT_TRUE(messages.texts().first().contains("on a database server")) << messages.texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(frmVornickTest, AFileNamedWhileTheOfficeIsOnAServerIsAskedAboutFirstNoTheDefault)
{
    // The server copy pointed the installation at the server; the file it
    // copied is still the one named here.
    ConnectionSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = QStringLiteral("db.office.example");
    server.database = QStringLiteral("advisers");
    server.user = QStringLiteral("anna");
    // The window is already open by now, so just the remembered office changes. The field is then
    // set to the file, which gives the mismatch the question is about.
    rememberOffice(programSection(), server);
    showTab(0);
    window->txtDB(0)->setText(office);
    const QString question =
        QStringLiteral("This installation opens its office from the database advisers on the server "
                       "db.office.example, not from the file %1: what is done here to the file does not reach the "
                       "office on the server.  Do you wish to go on with the file?")
            .arg(QDir::toNativeSeparators(office));
    messages.answer(vbNo);
    runAction();
    EXPECT_EQ(messages.texts(), QStringList{question});
    // No is the default button, since going on would work on a file that the installation no
    // longer opens.
    EXPECT_TRUE(messages.styles().first() & vbDefaultButton2);
    EXPECT_FALSE(QFileInfo::exists(archive));

    messages.clear();
    messages.answer(vbYes);
    runAction();
    // The question comes again in the second run: the earlier answer is not remembered.
    EXPECT_EQ(messages.texts(), QStringList({question, QStringLiteral("Backup completed successfully")}));
    EXPECT_TRUE(QFileInfo(archive).size() > 0);
}

TEST_F(frmVornickTest, CompressRepairCompactsTheOperationsTabsDatabase)
{
    // An empty field does nothing.
    window->txtDB(1)->clear();
    click("cmdCompress");
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(messages.texts(), QStringList());

    window->txtDB(1)->setText(office);
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    click("cmdCompress");
    // The click has returned while the work is still going on, which is what lets the test look at
    // the window in the middle of it.
    ASSERT_TRUE(window->busy());
    EXPECT_FALSE(find<QPushButton>("cmdCompress")->isEnabled());
    // The progress window tells what is done; the window stays usable.
    ASSERT_NE(progressWindow(), nullptr);
    EXPECT_TRUE(progressWindow()->isVisible());
    EXPECT_TRUE(find<QPushButton>("cmdClose")->isEnabled());
    ASSERT_TRUE(finished.wait(120000));
    // The progress window must be gone by the time the finish signal arrives, so that it does not
    // stand beside the closing message.
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(messages.texts(), QStringList({"Compression complete."}));
    EXPECT_TRUE(find<QPushButton>("cmdCompress")->isEnabled());
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmVornickTest, EmptyDatabaseAsksWithCancelTheDefaultThenKeepsTheCodeLists)
{
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // One row in a table that is to be emptied; the code list `choices` with its 20 test rows
        // is the counterpart that has to survive.
        db.Execute(QStringLiteral("INSERT INTO flags (UserID, ContactID) VALUES (?, ?)"), {1, 2});
        db.CloseDB();
    }
    // Opens and closes a connection of its own on each call, so that none is held while the window
    // needs the office for emptying.
    const auto flags = [&] {
        DBase db;
        EXPECT_TRUE(db.DBInit(office));
        const int n = db.scalar(QStringLiteral("SELECT count(*) FROM flags")).toInt();
        db.CloseDB();
        return n;
    };
    const QString question = "Emptying the database will DELETE all data from the database.  This action cannot be "
                             "undone.  Do you wish to continue?";
    for (const int answer : {int(vbCancel), int(vbNo)}) {
        messages.clear();
        messages.answer(answer);
        click("cmdEmpty");
        EXPECT_FALSE(window->busy());
        EXPECT_EQ(messages.texts(), QStringList({question}));
        // Of the three buttons Yes, No and Cancel the third is the default, so pressing Enter
        // without reading deletes nothing.
        EXPECT_EQ(messages.styles().first() & vbDefaultButton3, vbDefaultButton3);
        EXPECT_EQ(flags(), 1) << answer;
    }

    messages.clear();
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    click("cmdEmpty");
    ASSERT_TRUE(window->busy());
    EXPECT_NE(progressWindow(), nullptr);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(messages.texts(), QStringList({question, "Finished.  Database is empty."}));
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(countEntries(office), 20);
}

// The trigger makes SQLite count to 30,000,000 before it deletes the row in `flags`, which keeps
// the operation running long enough for the close to come in the middle. `reminder` has no trigger
// and empties quickly, so it shows whether work already done is taken back.
TEST_F(frmVornickTest, ClosingTheWindowStopsAnEmptyingUnderWayAndDeletesNothing)
{
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        db.Execute(QStringLiteral("INSERT INTO reminder (userid) VALUES (?)"), {1});
        db.Execute(QStringLiteral("INSERT INTO flags (UserID, ContactID) VALUES (?, ?)"), {1, 2});
        // A delete that takes seconds, as the trades of a large office do.
        db.Execute(QStringLiteral("CREATE TRIGGER slow_delete BEFORE DELETE ON flags BEGIN SELECT count(*) FROM "
                                  "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30000000) "
                                  "SELECT x FROM c); END"));
        db.CloseDB();
    }
    click("cmdEmpty");
    ASSERT_TRUE(window->busy());
    window->close();
    // No event loop turn lies between the close and this check: closing does not return until the
    // operation has stopped, so the database can be opened right after.
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(progressWindow(), nullptr);
    DBase db;
    ASSERT_TRUE(db.DBInit(office));
    // The table emptied before the stop is undone with the rest.
    for (const char* table : {"reminder", "flags"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1) << table;
    db.CloseDB();
}

TEST_F(frmVornickTest, EmptyDatabaseRefusesADatabaseThatIsNoOffice)
{
    const QString other = dir.filePath(QStringLiteral("other.db"));
    {
        // A plain SQLite connection builds the file, so that it holds the table `notes` and none
        // of an office's tables. The block closes it before the window opens the same file.
        SqliteConnection file;
        ASSERT_EQ(file.open(fileUri(other, QStringLiteral("mode=rwc")), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
                  QString());
        file.exec("CREATE TABLE notes (x INTEGER)");
        file.exec("INSERT INTO notes VALUES (1)");
    }
    window->txtDB(1)->setText(other);
    QSignalSpy finished(window.get(), &frmVornick::operationFinished);
    messages.answer(vbYes);
    click("cmdEmpty");
    // The refusal may come at once or after the operation has started; both ways are accepted, as
    // the message and the kept row are what count.
    if (window->busy()) {
        ASSERT_TRUE(finished.wait(120000));
    }
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().last(),
              QDir::toNativeSeparators(other) + " is not an office database. Nothing was changed.");
    SqliteConnection file;
    ASSERT_EQ(file.open(fileUri(other, QStringLiteral("mode=ro")), SQLITE_OPEN_READONLY), QString());
    // Read back through a connection that cannot write, so the check itself leaves the file as the
    // refused operation did.
    EXPECT_EQ(file.firstValue("SELECT count(*) FROM notes", QString()), std::optional<QString>("1"));
}

TEST_F(frmVornickTest, UpgradeBringsAnOfficeOfThisProgramUpToDateInPlace)
{
    showTab(2);
    // The file named as the old database is already an office of this program, so it is brought up
    // to date where it lies. Field 3 still holds its default path, and the question names `office`
    // and not that path.
    window->txtDB(2)->setText(office);
    runUpgrade();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.texts()[0], "Vornick will upgrade the database (" + office + ") it to version 6.5.  Do you "
                                   "wish to continue?");
    EXPECT_EQ(messages.texts()[1], "Data Conversion to 6.5 Successful.");
    EXPECT_EQ(messages.titles()[1], "Nembra Upgrade");
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmVornickTest, UpgradeBringsAnOldOfficeOfEveryVersionToTheCurrentOne)
{
    showTab(2);
    // Both dates are counted back from today, which puts the purchase 20 days before the sale
    // whenever the test is run.
    const QDateTime bought(QDate::currentDate().addDays(-30), QTime(0, 0));
    const QDateTime sold(QDate::currentDate().addDays(-10), QTime(0, 0));
    for (OldVersion version : {OldVersion::V40, OldVersion::V41, OldVersion::V42, OldVersion::V5, OldVersion::V6}) {
        const QString name = oldVersionText(version);
        const QString generated = dir.filePath(QStringLiteral("generated-%1.db").arg(name));
        {
            OldOfficeFixture old(generated, version);
            old.insert(QStringLiteral("files"), {{QStringLiteral("id"), 3}, {QStringLiteral("intype"), 2}});
            // A purchase and a sale of part of it, in the codes of the version.
            const bool early = version <= OldVersion::V42;
            // The table was renamed between 4.1 and 4.2; the upgraded office has it as `trans`
            // whichever name it started with.
            const QString trans = version <= OldVersion::V41 ? QStringLiteral("transaction") : QStringLiteral("trans");
            old.insert(trans, {{QStringLiteral("id"), 1}, {QStringLiteral("acc_id"), 3}, {QStringLiteral("typeoftrans"), 0},
                               {QStringLiteral("transdate"), bought}, {QStringLiteral("bsquant"), 100.0},
                               {QStringLiteral("qonhand"), 100.0}});
            old.insert(trans, {{QStringLiteral("id"), 2}, {QStringLiteral("acc_id"), 3},
                               {QStringLiteral("typeoftrans"), early ? 4 : 8}, {QStringLiteral("transdate"), sold},
                               {QStringLiteral("bsquant"), 40.0}, {QStringLiteral("buyid"), 1}});
            // Up to 4.2 the purchase still shows its full 100 on hand after the sale, and the
            // upgrade has to work out 100 - 40 = 60. From version 5 the office holds the reduced
            // number itself, so 60 is written here and must not be lowered a second time.
            if (!early)
                old.db().Execute(QStringLiteral("UPDATE trans SET qonhand = 60 WHERE id = 1"));
        }
        // The file the tab names; its rows are the generated office's.
        const QString oldFile = dir.filePath(QStringLiteral("old-%1.mdb").arg(name));
        {
            // The content does not matter, because the reader set below ignores the path it is
            // given and reads the generated office. The file is there so that the name in the
            // field leads to something.
            QFile file(oldFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("an old office");
        }
        // `generated` is captured by value: the window keeps the function, while the string
        // belongs to one pass of the loop.
        window->setOldOfficeReader([generated](const QString&) { return std::make_unique<OldOfficeFixtureReader>(generated); });
        const QString target = dir.filePath(QStringLiteral("upgraded-%1.db").arg(name));
        window->txtDB(2)->setText(oldFile);
        window->txtDB(3)->setText(target);
        messages.clear();
        runUpgrade();
        // Each version has a target of its own, so no overwrite question comes between the first
        // question and the result.
        ASSERT_EQ(messages.texts().size(), 2) << name.toStdString() << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(messages.texts()[1], "Data Conversion to 6.5 Successful.") << name.toStdString();
        // A finished upgrade makes the new database the office of the other tabs.
        EXPECT_EQ(window->txtDB(0)->text(), target) << name.toStdString();
        EXPECT_EQ(window->txtDB(1)->text(), target) << name.toStdString();
        DBase db;
        QString error;
        ASSERT_TRUE(db.openOffice(ConnectionSettings::sqlite(target), &error)) << error.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeoftrans FROM trans WHERE id = 2")).toInt(), 8) << name.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT qonhand FROM trans WHERE id = 1")).toDouble(), 60.0) << name.toStdString();
        db.CloseDB();
    }
}

TEST_F(frmVornickTest, AnUpgradeThatFailsSaysWhyAndWritesNoNewOffice)
{
    showTab(2);
    // Not an old office file: the reader refuses it.
    const QString old = dir.filePath(QStringLiteral("old.mdb"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an office");
    }
    const QString target = dir.filePath(QStringLiteral("upgraded.db"));
    window->txtDB(2)->setText(old);
    window->txtDB(3)->setText(target);
    // No reader was set in this test, so the window's own one meets the unreadable content, and
    // the failure comes out of a real attempt to read.
    runUpgrade();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.texts()[0], "Vornick will create a new database (" + target + ") and upgrade it to version "
                                   "6.5.  Do you wish to continue?");
    EXPECT_TRUE(messages.texts()[1].startsWith("The upgrade stopped at \"Copying database...\"")) << messages.texts()[1].toStdString();
    EXPECT_TRUE(messages.texts()[1].contains("No new database was written")) << messages.texts()[1].toStdString();
    EXPECT_EQ(messages.titles()[1], "Nembra Upgrade");
    // A failure in the copying step must not leave a half-written file under the name the user
    // chose.
    EXPECT_FALSE(QFileInfo::exists(target));
    // The office the programs open stays the one they had: the other tabs
    // keep it, and so does the installation's ini file after the close.
    EXPECT_EQ(window->txtDB(0)->text(), office);
    EXPECT_EQ(window->txtDB(1)->text(), office);
    click("cmdClose");
    // The close writes field 0 to the ini file, so a field wrongly switched to the failed target
    // would have made the programs look for an office that does not exist.
    EXPECT_EQ(ReadIniValue(QStringLiteral("Database"), programSection()), office);
}

TEST_F(frmVornickTest, AnUpgradeWithNoOldDatabaseSaysSo)
{
    showTab(2);
    const QString target = dir.filePath(QStringLiteral("upgraded.db"));
    // Two blanks count as no name at all, so the message asks for one instead of reporting a
    // missing file.
    window->txtDB(2)->setText(QStringLiteral("  "));
    window->txtDB(3)->setText(target);
    runUpgrade();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[1].contains(
        "No old database was named: enter the path and name of the database from the old version."))
        << messages.texts()[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(window->txtDB(0)->text(), office);
}

TEST_F(frmVornickTest, NoToTheOverwriteQuestionLeavesTheFileAsItWas)
{
    showTab(2);
    const QString target = dir.filePath(QStringLiteral("existing.db"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // The old file is not created: the overwrite question is asked before the old database is
    // read, and No ends the matter there.
    window->txtDB(2)->setText(dir.filePath(QStringLiteral("old.mdb")));
    window->txtDB(3)->setText(target);
    // Yes to going on with the upgrade, then No to overwriting; `runUpgrade()` would queue just
    // the first.
    messages.answer(vbYes);
    messages.answer(vbNo);
    click("cmdUpgrade");
    EXPECT_FALSE(window->busy());
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1], "The new database " + target + " already exists.  Would you like to overwrite it?");
    EXPECT_EQ(messages.titles()[1], "Nembra Upgrade");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
}

// The new database named as the old file itself, by any spelling, or one of
// the two a journal of the other, is refused in words before the overwrite
// question: Yes there replaced the old office with its upgrade, which the
// upgrade promises never to write (a failure midway would lose it).
TEST_F(frmVornickTest, AnUpgradeIntoTheOldFileItselfIsRefusedBeforeAnythingIsWritten)
{
    showTab(2);
    const QString generated = dir.filePath(QStringLiteral("generated.db"));
    {
        OldOfficeFixture old(generated, OldVersion::V6);
    }
    // The reader would deliver a sound version 6 office, so an upgrade that was not refused would
    // go through and really replace the old file. The failure would then show in the bytes
    // compared below.
    window->setOldOfficeReader([generated](const QString&) { return std::make_unique<OldOfficeFixtureReader>(generated); });
    // The folder has to exist, because the system resolves "sub/../old.mdb" by way of it.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    const QString old = dir.filePath(QStringLiteral("old.mdb"));
    // The link is made before its target exists, which is allowed for a symbolic link; the loop
    // writes old.mdb before the window looks at it.
    ASSERT_TRUE(QFile::link(old, dir.filePath(QStringLiteral("link.mdb"))));
    const QString sameFile = QStringLiteral(" is the old database %1 itself");
    const QString journal = QStringLiteral(" and the old database %1 are a database and its journal");
    // `typed` goes into the field and `shown` is the path expected in the message. They differ in
    // one case: "sub/../old.mdb" is shown tidied as old.mdb, while the link keeps its own name
    // although it leads to the same file.
    const struct {
        const char* what;
        QString oldFile;
        QString typed;
        QString shown;
        QString said;
    } cases[] = {
        {"the same path", old, old, old, sameFile},
        {"another spelling", old, dir.filePath(QStringLiteral("sub/../old.mdb")), old, sameFile},
        {"a link to it", old, dir.filePath(QStringLiteral("link.mdb")), dir.filePath(QStringLiteral("link.mdb")), sameFile},
        {"its -wal", old, old + QStringLiteral("-wal"), old + QStringLiteral("-wal"), journal},
        {"the office whose -journal it is", dir.filePath(QStringLiteral("new.db-journal")),
         dir.filePath(QStringLiteral("new.db")), dir.filePath(QStringLiteral("new.db")), journal},
    };
    for (const auto& c : cases) {
        {
            QFile file(c.oldFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("an old office");
        }
        window->txtDB(2)->setText(c.oldFile);
        window->txtDB(3)->setText(c.typed);
        messages.clear();
        // Yes to every question: to continue, and to an overwrite question.
        messages.answer(vbYes);
        messages.answer(vbYes);
        QSignalSpy finished(window.get(), &frmVornick::operationFinished);
        click("cmdUpgrade");
        if (window->busy()) {
            ASSERT_TRUE(finished.wait(120000)) << c.what;
        }
        // The question whether to continue and the refusal: a third text would mean that the
        // overwrite question had been asked.
        ASSERT_EQ(messages.texts().size(), 2) << c.what << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(messages.texts()[1], QStringLiteral("The new database ") + c.shown + c.said.arg(c.oldFile)
                                           + QStringLiteral(": the upgrade never writes the office it reads. Please "
                                                            "enter another path and name for the new database. "
                                                            "Nothing was changed."))
            << c.what;
        EXPECT_EQ(messages.titles()[1], "Nembra Upgrade") << c.what;
        QFile file(c.oldFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(file.readAll(), "an old office") << c.what;
        // In the journal cases the typed name is a different file, which must not have come into
        // being. In the others it leads to the old file, which is there by design.
        if (c.said == journal) {
            EXPECT_FALSE(QFileInfo::exists(c.typed)) << c.what;
        }
        EXPECT_EQ(window->txtDB(0)->text(), office) << c.what;
    }
}

// F1 anywhere in the database management program opens the help at the
// window's own page: the tabs' page, and the SQL window's section.
TEST_F(frmVornickTest, F1OpensTheHelpPageOfTheWindow)
{
    open();
    shell::ProgramContext program(*window);
    // Connects the program's windows with their help pages, so it has to run before the first F1.
    installVornick(program);
    expectEveryWindowHasItsOwnPage();

    QTest::keyClick(find<QLineEdit>("txtDB0"), Qt::Key_F1);
    shell::HelpWindow* help = shell::HelpWindow::current();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->txtHelp->source().toString(), "qrc:/help/database-management.html#window");
    EXPECT_EQ(help->windowTitle(), "Tavrell Help - Database Management");
    // The page tells of what the window offers, and of nothing it does not.
    EXPECT_FALSE(find<QCheckBox>("chkSpan")->isVisible());
    // The page must not explain the spanning box, as the window keeps it hidden.
    EXPECT_FALSE(help->txtHelp->toPlainText().contains("Span Multiple Disks"));

    frmSQLStatement statement(office, window.get());
    ASSERT_TRUE(showActive(&statement));
    QTest::keyClick(&statement, Qt::Key_F1);
    ASSERT_TRUE(shell::HelpWindow::current());
    // `current()` is asked again instead of using `help`, since the second F1 may have changed
    // which window is the current one.
    EXPECT_EQ(shell::HelpWindow::current()->txtHelp->source().toString(),
              "qrc:/help/database-management.html#sql-statement");
    // The help window is not owned by this test's fixture and would otherwise stay open after the
    // test.
    delete shell::HelpWindow::current();
}
