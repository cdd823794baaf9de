/*
 * Drives the real file dialogs and checks where they start, what they return and how names and
 * filters are rewritten. The dialog calls block until the dialog closes, so each test first
 * arranges what will happen in the next dialog and then makes the call. The program folder, the
 * current folder and the environment belong to the whole process, so tests that change them put
 * them back or clear them. The start-folder test also depends on order, as a chosen file changes
 * where later dialogs open.
 */
#include "foundation/IniFile.h"
#include "foundation/ui/FileDialogs.h"
#include "support/FileDialogTyping.h"
#include "support/ModalDialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <functional>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;

using tavrell::test::cancelNextFileDialog;

TEST(FileDialogsTest, ACancelReturnsThePresetNameOrNothing)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    // Has to come before the call it serves; each call here arranges the cancel of one dialog.
    cancelNextFileDialog();
    EXPECT_EQ(BrowseForFile("letter.rtf", "All Files (*.*)|*.*", true), "letter.rtf");
    cancelNextFileDialog();
    EXPECT_EQ(BrowseForFile("", "All Files (*.*)|*.*", true), "");
    cancelNextFileDialog();
    // Unlike the open dialog above, a cancelled save returns nothing even when a name was
    // proposed, so a caller can take an empty result as "do not save".
    EXPECT_EQ(AskSaveFileName("report.pdf"), "");
    setProgramFolder({});
}

TEST(FileDialogsTest, AFolderWithAPointInItsPathIsAFolderNotAFileName)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    // The point sits in a parent folder, so a check for a point anywhere in the path would take
    // "offices" for a file name.
    const QString folder = dir.filePath("j.smith/offices");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty shownFolder means the folder is not checked for that row. A cancelled folder start
    // returns nothing, while a file start returns the preset file.
    struct Case { const char* name; QString start; QString shownFolder; QString afterCancel; };
    const Case cases[] = {
        {"an existing folder below a point", folder, folder, QString()},
        {"a file in it", folder + "/office.db", QString(), folder + "/office.db"},
    };
    for (const Case& c : cases) {
        QString shown;
        // Runs while BrowseForFile is blocked: it notes the folder first, then rejects so that the
        // call can return.
        test::whenModal<QFileDialog>([&](QFileDialog* files) {
            shown = files->directory().absolutePath();
            files->reject();
        });
        EXPECT_EQ(BrowseForFile(c.start, "Office Databases (*.db)|*.db", true), c.afterCancel) << c.name;
        if (!c.shownFolder.isEmpty()) {
            EXPECT_EQ(shown, c.shownFolder) << c.name;
        }
    }
    setProgramFolder({});
}

TEST(FileDialogsTest, FiltersAreTurnedIntoTheDialogsForm)
{
    // The pattern appears twice because it is added after the description even when the
    // description already names it.
    EXPECT_EQ(dialogFilter("All Files (*.*)|*.*"), "All Files (*.*) (*.*)");
    // The parts between bars are read in pairs of description and pattern. Semicolons inside a
    // pattern become spaces, and pairs are joined by ";;".
    EXPECT_EQ(dialogFilter("Database|*.db;*.sqlite|Text|*.txt"), "Database (*.db *.sqlite);;Text (*.txt)");
}

namespace {

/// A home of its own with a documents folder, and the program started from
/// its own folder, as a program run from its build folder is.
class FileDialogStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The old values must be kept before the two qputenv calls below overwrite them.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", root.filePath("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath("home/.config").toUtf8());
        ASSERT_TRUE(QDir().mkpath(documents()));
        ASSERT_TRUE(QDir().mkpath(root.filePath("build")));
        setProgramFolder(root.filePath("build"));
        // Taken before the switch to the build folder, or TearDown would return to a folder that
        // is about to be deleted.
        cwd = QDir::currentPath();
        QDir::setCurrent(root.filePath("build"));
    }
    void TearDown() override
    {
        // Leaves the temporary tree before root, destroyed after TearDown, removes it.
        QDir::setCurrent(cwd);
        setProgramFolder({});
        for (const Saved& s : saved) {
            // A variable that did not exist is removed again, not left behind as an empty one.
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    QString documents() const { return root.filePath("home/Documents"); }
    /// The folder the next file dialog shows, then cancels it.
    static void noteShownFolder(QString& shown, QString& shownFile)
    {
        // The callback writes through both references later, so the caller's strings must live
        // until the dialog has closed.
        test::whenModal<QFileDialog>([&](QFileDialog* files) {
            shown = files->directory().absolutePath();
            // value(0) gives an empty string when nothing is selected, where indexing would fail.
            shownFile = files->selectedFiles().value(0);
            files->reject();
        });
    }

    // qgetenv returns an empty value both for an unset and for an empty variable; the flag keeps
    // the two apart.
    struct Saved { const char* name; QByteArray value; bool set; };
    QList<Saved> saved;
    QTemporaryDir root;
    QString cwd;
};

} // namespace

TEST_F(FileDialogStartTest, DialogsStartInTheDocumentsFolderThenInTheLastFolderUsedNeverTheProgramsFolder)
{
    // A callable per row lets one loop drive both the open and the save function, whose parameters
    // differ.
    struct Case { const char* name; std::function<void()> open; };
    const Case cases[] = {
        {"open, nothing proposed", [] { BrowseForFile(QString(), "All Files (*.*)|*.*", true); }},
        {"open, a bare file name", [] { BrowseForFile("torvik.db", "Database|*.db", false); }},
        {"save, a bare file name", [] { AskSaveFileName("remote.db"); }},
        {"save, nothing proposed", [] { AskSaveFileName(QString()); }},
    };
    for (const Case& c : cases) {
        QString shown, file;
        noteShownFolder(shown, file);
        c.open();
        // Holds for all four rows in turn, which also shows that a cancelled dialog does not
        // change the remembered folder.
        EXPECT_EQ(shown, documents()) << c.name;
        EXPECT_FALSE(file.startsWith(root.filePath("build"))) << c.name << ": " << file.toStdString();
    }
    // A bare name is placed in the start folder; the absolute path below is kept as it is, though
    // no such folder was made here.
    EXPECT_EQ(FileDialogStartPath("torvik.db"), QDir(documents()).filePath("torvik.db"));
    EXPECT_EQ(FileDialogStartPath("/srv/office/torvik.db"), "/srv/office/torvik.db");

    // A file chosen in another folder: the next dialog starts there.
    const QString imports = root.filePath("home/imports");
    ASSERT_TRUE(QDir().mkpath(imports));
    QFile data(imports + "/contacts.csv");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    // The dialog takes a file it was given a moment later, once it has read
    // the folder: accept then, and never leave the dialog open.
    test::whenModal<QFileDialog>([&](QFileDialog* files) {
        files->setDirectory(imports);
        // Typed, as a user does: the name box is read at once, where a
        // selection waits for the dialog's reading of the folder.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(data.fileName()).fileName());
        // Owned by the dialog, so the timer cannot fire after the dialog is gone.
        auto* poll = new QTimer(files);
        poll->setInterval(10);
        // The counter lives in the mutable lambda between ticks. At 10 ms a tick, 500 tries give
        // the dialog about five seconds.
        QObject::connect(poll, &QTimer::timeout, files, [files, poll, path = data.fileName(), tries = 0]() mutable {
            if (files->selectedFiles().value(0) == path) {
                poll->stop();
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
            } else if (++tries > 500) {
                poll->stop();
                ADD_FAILURE() << "the file dialog never took " << path.toStdString() << " but "
                              << files->selectedFiles().join(" | ").toStdString() << " in " << files->directory().absolutePath().toStdString();
                // Closes the dialog after the failure is recorded; otherwise the blocked call
                // below would never return.
                files->reject();
            }
        });
        poll->start();
    });
    EXPECT_EQ(BrowseForFile(QString(), "All Files (*.*)|*.*", true), data.fileName());
    // The same four rows as before, now expected in the folder of the chosen file.
    for (const Case& c : cases) {
        QString shown, file;
        noteShownFolder(shown, file);
        c.open();
        EXPECT_EQ(shown, imports) << c.name << ", after a file was chosen there";
    }
}

TEST(FileDialogsTest, ANameSavedWithoutAnExtensionGetsTheOneItsCallerAsksFor)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    // The extension is added to a name that has none: "x" becomes "x.db", but "x.bak" stays
    // although "db" was asked for.
    struct Case { const char* name; QString typed; QString extension; QString saved; };
    const Case cases[] = {
        {"its extension typed", "x.db", "db", "x.db"},
        {"a bare name", "x", "db", "x.db"},
        {"another extension typed", "x.bak", "db", "x.bak"},
        {"no extension asked for", "x", QString(), "x"},
    };
    for (const Case& c : cases) {
        test::typeInNextFileDialog(c.typed);
        EXPECT_EQ(AskSaveFileName(dir.filePath("proposed"), nullptr, "Database Files|*.db", c.extension), dir.filePath(c.saved)) << c.name;
    }
    setProgramFolder({});
}

TEST(FileDialogsTest, AProposedNameWithDoubleQuotesIsSavedWholeNotAsThePartInQuotes)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    QString shown;
    test::whenModal<QFileDialog>([&shown](QFileDialog* files) {
        // The pause lets the dialog open and fill its name box before the text is read and Return
        // is pressed.
        QTimer::singleShot(200, files, [&shown, files] {
            auto* box = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(box, nullptr);
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
    });
    // Qt's dialog treats double quotes as marks around separate file names, so they are turned
    // into single quotes beforehand. The ampersand and the apostrophe stay.
    EXPECT_EQ(AskSaveFileName(dir.filePath(QStringLiteral("Q4 \"Review\" & it's.txt"))),
              dir.filePath(QStringLiteral("Q4 'Review' & it's.txt")));
    EXPECT_EQ(shown, QStringLiteral("Q4 'Review' & it's.txt"));
    setProgramFolder({});
}
