#include "foundation/IniFile.h"
#include "foundation/ui/FileDialogs.h"
#include "support/ModalDialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;

using tavrell::test::cancelNextFileDialog;

TEST(FileDialogsTest, ACancelReturnsThePresetNameOrNothing)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    cancelNextFileDialog();
    EXPECT_EQ(BrowseForFile("letter.rtf", "All Files (*.*)|*.*", true), "letter.rtf");
    cancelNextFileDialog();
    EXPECT_EQ(BrowseForFile("", "All Files (*.*)|*.*", true), "");
    cancelNextFileDialog();
    EXPECT_EQ(AskSaveFileName("report.pdf"), "");
    setProgramFolder({});
}

TEST(FileDialogsTest, AFolderWithAPointInItsPathIsAFolderNotAFileName)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    const QString folder = dir.filePath("j.smith/offices");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case { const char* name; QString start; QString shownFolder; QString afterCancel; };
    const Case cases[] = {
        {"an existing folder below a point", folder, folder, QString()},
        {"a file in it", folder + "/office.db", QString(), folder + "/office.db"},
    };
    for (const Case& c : cases) {
        QString shown;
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
    EXPECT_EQ(dialogFilter("All Files (*.*)|*.*"), "All Files (*.*) (*.*)");
    EXPECT_EQ(dialogFilter("Database|*.db;*.sqlite|Text|*.txt"), "Database (*.db *.sqlite);;Text (*.txt)");
}
