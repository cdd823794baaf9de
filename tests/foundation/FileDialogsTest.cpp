#include "foundation/IniFile.h"
#include "foundation/ui/FileDialogs.h"
#include "support/ModalDialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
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

TEST(FileDialogsTest, FiltersAreTurnedIntoTheDialogsForm)
{
    EXPECT_EQ(dialogFilter("All Files (*.*)|*.*"), "All Files (*.*) (*.*)");
    EXPECT_EQ(dialogFilter("Database|*.db;*.sqlite|Text|*.txt"), "Database (*.db *.sqlite);;Text (*.txt)");
}
