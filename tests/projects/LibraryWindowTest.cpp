// The library window driven offscreen: the tree, the document buttons after
// each command, check-out and check-in through the window, and the history.

#include "ProjectsTestSupport.h"
#include "projects/LibraryStore.h"
#include "projects/ui/frmRefLib.h"
#include "support/ModalDialogs.h"

#include <QFile>
#include <QTableWidget>
#include <QTreeWidget>

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

class LibraryWindowTest : public LibraryTest {
protected:
    std::unique_ptr<frmRefLib> open(const shell::RecordAccess& access)
    {
        LibraryServices services;
        services.store = std::make_shared<LibraryStore>(db(), access, DocPermission::Default, QStringLiteral("DESK-A"));
        services.askSaveFileName = [this](const QString& proposed, QWidget*) {
            asked << proposed;
            return saveTo;
        };
        services.browseForFile = [this](QWidget*) { return browsed; };
        services.copyOpens = [] { return 1; };
        services.openDocument = [this](const QString& path) { opened << path; };
        auto window = std::make_unique<frmRefLib>(services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return window;
    }
    QPushButton* button(frmRefLib& w, const QString& caption)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    QTreeWidgetItem* node(frmRefLib& w, const QString& title)
    {
        const auto found = w.tree()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    /// An item with a stored document, owned by user 5.
    int documentItem(const QByteArray& bytes)
    {
        LibraryAccess carla(5);
        LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
        const int id = store.addEntry(false, 0);
        db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {id});
        EXPECT_TRUE(store.addDocument(id, writeFile("plan.txt", bytes)).ok());
        return id;
    }

    ScriptedMessages messages;
    QString saveTo;
    QString browsed;
    QStringList asked;
    QStringList opened;
};
TAVRELL_BOTH_ENGINES(LibraryWindowTest);

TEST_P(LibraryWindowTest, AnEmptyLibraryShowsTheRootWithTheDocumentButtonsDisabled)
{
    LibraryAccess carla(5);
    auto w = open(carla);
    EXPECT_EQ(w->windowTitle(), "Document/Reference Library");
    EXPECT_EQ(w->tree()->currentItem()->text(0), "Library");
    EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Library");
    for (const char* caption : {"&Add Doc", "Check &Out", "Check &In", "&Release", "&History", "&Delete"})
        EXPECT_FALSE(button(*w, caption)->isEnabled()) << caption;
}

TEST_P(LibraryWindowTest, CheckOutAndCheckInThroughTheWindowMoveTheButtons)
{
    documentItem("first");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    EXPECT_EQ(w->findChild<QLineEdit*>("txtDocumentName")->text(), "plan.txt");
    QPushButton* out = button(*w, "Check &Out");
    QPushButton* in = button(*w, "Check &In");
    ASSERT_TRUE(out->isEnabled());
    EXPECT_FALSE(in->isEnabled());

    saveTo = tempPath("working.txt");
    QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{"plan.txt"});
    EXPECT_FALSE(out->isEnabled());
    EXPECT_TRUE(in->isEnabled());
    EXPECT_TRUE(button(*w, "&Release")->isEnabled());
    QFile edit(saveTo);
    ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
    edit.write("second");
    edit.close();

    whenModal<frmCheckIn>([](frmCheckIn* dialog) {
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("txtComments"), "edited it");
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "&OK")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(in, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_TRUE(out->isEnabled());
    EXPECT_FALSE(in->isEnabled());
    EXPECT_FALSE(QFile::exists(saveTo));
    EXPECT_EQ(db().scalar("SELECT document FROM RefDocuments").toByteArray(), "second");

    whenModal<frmDocumentHistory>([](frmDocumentHistory* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("gridHistory");
        QStringList seen;
        for (int r = 0; r < grid->rowCount(); ++r)
            seen << grid->item(r, 1)->text() + "/" + grid->item(r, 5)->text();
        EXPECT_EQ(seen, (QStringList{"Created/", "Check Out/", "Check In/edited it"}));
        EXPECT_EQ(dialog->windowTitle(), "History for plan.txt");
        dialog->accept();
    });
    QTest::mouseClick(button(*w, "&History"), Qt::LeftButton);
}

TEST_P(LibraryWindowTest, ButtonsFollowThePermissionBitsOfAnotherUser)
{
    const int entry = documentItem("doc");
    const struct {
        const char* name;
        int bits;
        bool copy, checkOut, history;
    } cases[] = {
        {"view only", DocPermission::View, true, false, false},
        {"check out without view", DocPermission::CheckOut, false, true, false},
        {"history only", DocPermission::ViewHistory, false, false, true},
    };
    for (const auto& c : cases) {
        db().Execute("DELETE FROM DocumentPermissions");
        db().Execute("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES "
                     "((SELECT DocID FROM reflib WHERE id = ?), 6, ?)",
                     {entry, c.bits});
        LibraryAccess otto(6);
        auto w = open(otto);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        EXPECT_EQ(button(*w, "&Get Copy")->isEnabled(), c.copy) << c.name;
        EXPECT_EQ(button(*w, "Check &Out")->isEnabled(), c.checkOut) << c.name;
        EXPECT_EQ(button(*w, "&History")->isEnabled(), c.history) << c.name;
    }
}

TEST_P(LibraryWindowTest, GetCopyWritesTheCopyAndOpensIt)
{
    documentItem("copy me");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    saveTo = tempPath("copy.txt");
    QTest::mouseClick(button(*w, "&Get Copy"), Qt::LeftButton);
    QFile copy(saveTo);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "copy me");
    EXPECT_EQ(opened, QStringList{saveTo});
}

} // namespace
