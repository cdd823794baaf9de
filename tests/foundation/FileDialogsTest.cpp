#include "foundation/IniFile.h"
#include "foundation/ui/FileDialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

/// Cancels the modal dialog that the next call puts up.
void cancelNextDialog()
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                d->reject();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace

TEST(FileDialogsTest, ACancelReturnsThePresetNameOrNothing)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    cancelNextDialog();
    EXPECT_EQ(BrowseForFile("letter.rtf", "All Files (*.*)|*.*", true), "letter.rtf");
    cancelNextDialog();
    EXPECT_EQ(BrowseForFile("", "All Files (*.*)|*.*", true), "");
    cancelNextDialog();
    EXPECT_EQ(AskSaveFileName("report.pdf"), "");
    setProgramFolder({});
}

TEST(FileDialogsTest, FiltersAreTurnedIntoTheDialogsForm)
{
    EXPECT_EQ(dialogFilter("All Files (*.*)|*.*"), "All Files (*.*) (*.*)");
    EXPECT_EQ(dialogFilter("Database|*.db;*.sqlite|Text|*.txt"), "Database (*.db *.sqlite);;Text (*.txt)");
}
