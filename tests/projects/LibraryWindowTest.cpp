// The library window driven offscreen: the tree, the document buttons after
// each command, check-out and check-in through the window, and the history.

#include "ProjectsTestSupport.h"
#include "projects/LibraryStore.h"
#include "projects/ui/frmRefLib.h"
#include "support/FullDisk.h"
#include "support/ModalDialogs.h"

#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "shell/HistoryItems.h"
#include "support/TextAsRead.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// Drives the library window offscreen, on both database engines. Tests seed rows through
// LibraryStore or plain SQL, open the window as a chosen user, click its real buttons, then
// compare the window, the messages, the files and the rows. The window's outward calls are
// replaced by callbacks that answer from the fixture's members or record into them, so saveTo is
// set before a click and asked, opened or the counters are read after it. A modal dialog blocks
// the click that opens it, so its handler is registered before that click. Two plain tests at the
// end build the dialogs without a database.
class LibraryWindowTest : public LibraryTest {
protected:
    // The window gets a store of its own over the fixture's database, acting for `access`. Rows
    // changed before this call are what the tree is built from; rows changed after it play another
    // workstation working behind the window. The callbacks capture the fixture, so the window must
    // not outlive the test that holds it.
    std::unique_ptr<frmRefLib> open(const shell::RecordAccess& access)
    {
        LibraryServices services;
        services.store = std::make_shared<LibraryStore>(db(), access, DocPermission::Default, QStringLiteral("DESK-A"));
        // Stands in for the save dialog: it notes the name proposed and returns saveTo at once. An
        // empty saveTo is a cancelled dialog, so a test that never sets it can click a document
        // command without any file being written.
        services.askSaveFileName = [this](const QString& proposed, QWidget*) {
            asked << proposed;
            return saveTo;
        };
        services.browseForFile = [this](QWidget*) { return browsed; };
        services.copyOpens = [] { return 1; };
        services.openDocument = [this](const QString& path) { opened << path; };
        // Records the row as "id/holder", so entry 7 checked out by user 6 is noted as "7/6". An
        // empty list therefore means that the properties were not opened.
        services.properties = [this](RecSet& row, QWidget*) {
            propertiesOf << QStringLiteral("%1/%2").arg(row.Cols("id").toInt()).arg(row.Cols("CheckedOutBy").toInt());
        };
        services.projectsChanged = [this] { ++projectStamps; };
        services.listsChanged = [this] { ++listStamps; };
        auto window = std::make_unique<frmRefLib>(services);
        // The unique_ptr owns the window. If closing also deleted it, the tests that call close()
        // would destroy it a second time when the pointer goes out of scope.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return window;
    }
    // Compares the whole caption, so the "&" of the mnemonic has to be written where the button
    // has it: "Check &Out", "Per&missions". A caption that matches nothing is recorded as a test
    // failure and gives null.
    QPushButton* button(frmRefLib& w, const QString& caption)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    /// Drops `dragged` on `target` through the tree's own drop handler, with
    /// the tree's data of the item. Sent as an event it would reach no
    /// handler offscreen: the application hands a drop only to the widget
    /// that accepted the drag's entry, and the tree accepts only a drag it
    /// started itself.
    static void dropOn(QTreeWidget& tree, QTreeWidgetItem* target, QTreeWidgetItem* dragged)
    {
        // dropEvent is protected in QTreeWidget. Named through a derived class it may be taken as
        // a member pointer, whose type is still that of QTreeWidget, so it can be called on a tree
        // that is no Handler. The call stays virtual and reaches the override of the tree passed
        // in.
        struct Handler : QTreeWidget {
            static void drop(QTreeWidget& t, QDropEvent* e) { (t.*&Handler::dropEvent)(e); }
        };
        // mimeData() hands the object to its caller, and QDropEvent only points to it. It is
        // therefore held here until the handler has returned.
        std::unique_ptr<QMimeData> data(tree.model()->mimeData({tree.indexFromItem(dragged)}));
        // The centre of the target's rectangle is a drop on the item itself; a point near its
        // upper or lower edge could count as a drop between two items.
        QDropEvent drop(QPointF(tree.visualItemRect(target).center()), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        Handler::drop(tree, &drop);
    }
    // Searches the tree at every depth for the exact title and returns the first match, so a test
    // keeps its titles distinct. Null means that no node has this title, which is how tests check
    // that an entry left the tree. Nodes are looked up anew after a command, since the command may
    // have rebuilt or renamed them.
    QTreeWidgetItem* node(frmRefLib& w, const QString& title)
    {
        const auto found = w.tree()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    /// An item with a stored document, owned by user 5.
    int documentItem(const QByteArray& bytes)
    {
        // The entry is created as user 5 whatever user the window is opened for later. A test that
        // opens the window as user 6 thus sees somebody else's document, while one that opens it
        // as user 5 sees its own.
        LibraryAccess carla(5);
        LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
        const int id = store.addEntry(false, 0);
        db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {id});
        // An EXPECT and not an ASSERT: the ASSERT macros return without a value and do not compile
        // in a function that returns an int.
        EXPECT_TRUE(store.addDocument(id, writeFile("plan.txt", bytes)).ok());
        return id;
    }

    /// A book, or an item at the top, named `title` and owned by user 5.
    int namedEntry(bool isBook, const QString& title)
    {
        LibraryAccess carla(5);
        LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
        const int id = store.addEntry(isBook, 0);
        db().Execute("UPDATE reflib SET title = ? WHERE id = ?", {title, id});
        return id;
    }

    /// The window over a library holding "Plan" with `column` of its row set to `value`.
    std::unique_ptr<frmRefLib> openOnPlanWith(const shell::RecordAccess& access, const char* column, const QString& value)
    {
        const int entry = documentItem("doc");
        // A placeholder can bind a value but not a column name, so the column is put into the text
        // and only the value is bound. Callers pass literals such as "title", "doctitle" or
        // "script". With "title" the entry is no longer called "Plan", and the test has to look
        // for the new name.
        db().Execute(QStringLiteral("UPDATE reflib SET %1 = ? WHERE id = ?").arg(QLatin1String(column)), {value, entry});
        return open(access);
    }

    /// The window showing "Plan" ("first"), checked out through it to `file`.
    std::unique_ptr<frmRefLib> planCheckedOut(const shell::RecordAccess& access, const QString& file)
    {
        documentItem("first");
        auto w = open(access);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        // Set before the click, because the save dialog callback reads saveTo while the click is
        // still being handled.
        saveTo = tempPath(file);
        QTest::mouseClick(button(*w, "Check &Out"), Qt::LeftButton);
        return w;
    }

    // Takes the message boxes shown during a test and keeps their texts; answer() sets the button
    // to reply with. Tests clear it right before the step they examine, so that texts() holds the
    // messages of that step alone.
    ScriptedMessages messages;
    QString saveTo;
    QString browsed;
    QStringList asked;
    QStringList opened;
    QStringList propertiesOf;
    // Counts the notices by which the window asks the projects views to reload. A test that wants
    // the notices of a single step sets it back to 0 just before that step.
    int projectStamps = 0;
    int listStamps = 0;

    // Permission rows belong to the document and not to the entry, hence the lookup of DocID
    // through reflib. The result -1 means that the employee has no row, which is kept apart from a
    // row whose bits are 0.
    int permissionRow(int entry, int employee)
    {
        const QVariant bits = db().scalar("SELECT Permissions FROM DocumentPermissions WHERE userid = ? AND "
                                          "DocID = (SELECT DocID FROM reflib WHERE id = ?)",
                                          {employee, entry});
        return bits.isNull() || !bits.isValid() ? -1 : bits.toInt();
    }
    // Writes the four permission boxes as one string: "x" or "-" for ticked or not, followed by
    // "!" when the box is disabled. "x!x!x!x!" is four ticked boxes that cannot be changed, and
    // "xxx-" is three ticked and one clear, with each of them open to change.
    static QString boxes(frmCheckIn* dialog)
    {
        QString shown;
        for (int b = 0; b < 4; ++b)
            shown += QString(dialog->permissionBox(b)->isChecked() ? "x" : "-")
                     + (dialog->permissionBox(b)->isEnabled() ? "" : "!");
        return shown;
    }
    static void chooseEmployee(controls::LUText* field, int id)
    {
        // The id is set and the signal then emitted by hand, so that whatever listens to the field
        // reacts as it would to a user's pick.
        field->setId(id);
        emit field->Changed(id);
    }
    /// Clicks a box on its indicator, as a user does.
    static void tick(QCheckBox* box)
    {
        // A click in the middle of a wide box can land beside its indicator and label, where
        // QCheckBox ignores it. Six pixels from the left edge at half height hits the indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Static, so that handlers without a capture can call it. A caption the dialog does not have
    // presses nothing and leaves the dialog open.
    static void press(QDialog* dialog, const QString& caption)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == caption)
                QTest::mouseClick(b, Qt::LeftButton);
    }
};
// Runs the TEST_P cases once for each database engine. GetParam() tells them apart where the SQL
// has to differ, as for the trigger of the refused update.
TAVRELL_BOTH_ENGINES(LibraryWindowTest);

// The root is current as soon as the window opens, without any selection made by the test. It is a
// heading and not a stored entry, so there is no document for the buttons to act on.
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

// One full round: check out, edit the file, check in, read the history. Check Out and Check In are
// opposites throughout, and a check-in without "Keep Checked Out" brings the buttons back to where
// they began.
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
    // WriteOnly truncates the file, so its "first" is replaced and not appended to. That it opens
    // at all also shows that a checked-out file can be written by its holder.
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
    // The check-in takes the working file away once its bytes are stored. The row read next has to
    // hold "second", the bytes that were in that file.
    EXPECT_FALSE(QFile::exists(saveTo));
    EXPECT_EQ(db().scalar("SELECT document FROM RefDocuments").toByteArray(), "second");

    whenModal<frmDocumentHistory>([](frmDocumentHistory* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("gridHistory");
        QStringList seen;
        // Column 1 holds the action and column 5 the comment. The rows run from the oldest to the
        // newest: storing the document made "Created", and the comment typed in the dialog stands
        // beside "Check In" alone.
        for (int r = 0; r < grid->rowCount(); ++r)
            seen << grid->item(r, 1)->text() + "/" + grid->item(r, 5)->text();
        EXPECT_EQ(seen, (QStringList{"Created/", "Check Out/", "Check In/edited it"}));
        EXPECT_EQ(dialog->windowTitle(), "History for plan.txt");
        dialog->accept();
    });
    QTest::mouseClick(button(*w, "&History"), Qt::LeftButton);
}

// A copy written over the checked-out file would replace its unsaved edits with the stored bytes.
// The command is refused before it touches the file, and the check-in that follows proves that the
// edits survived.
TEST_P(LibraryWindowTest, AGetCopyOverTheCheckedOutFileIsRefusedAndItsEditsAreCheckedIn)
{
    LibraryAccess carla(5);
    auto w = planCheckedOut(carla, "plan.txt");
    ASSERT_TRUE(button(*w, "Check &In")->isEnabled());
    // Overwrites the working copy: this name leads to the same path as saveTo. Since saveTo is
    // left as it is, the Get Copy below is aimed at that very file.
    writeFile("plan.txt", "edited on disk");

    // The save dialog proposes the same name in the folder it used last.
    QTest::mouseClick(button(*w, "&Get Copy"), Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("checked-out file of the library document 'Plan'"))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    QFile kept(saveTo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "edited on disk");
    kept.close();
    // The refusal must leave the file's mode alone as well as its content; a file turned read-only
    // could no longer be saved by the person who has it checked out.
    EXPECT_TRUE(QFile::permissions(saveTo) & QFileDevice::WriteOwner);

    messages.clear();
    whenModal<frmCheckIn>([](frmCheckIn* dialog) { press(dialog, "&OK"); });
    QTest::mouseClick(button(*w, "Check &In"), Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(db().scalar("SELECT document FROM RefDocuments").toByteArray(), "edited on disk");
}

// A failed check-in must cost the user nothing: the document stays checked out, and the comment
// typed comes back in the next dialog. The comment is dropped again once a check-in has succeeded.
TEST_P(LibraryWindowTest, ACheckInThatFindsNoFileKeepsTheCommentTypedForTheNextTry)
{
    LibraryAccess carla(5);
    auto w = planCheckedOut(carla, "working.txt");
    writeFile("working.txt", "second");
    // Moving the file aside makes the check-in fail while reading, after the dialog was accepted
    // and the comment already typed. The path recorded by the check-out stays the same, so moving
    // the file back is enough for the next try.
    ASSERT_TRUE(QFile::rename(saveTo, tempPath("moved.txt")));

    whenModal<frmCheckIn>([](frmCheckIn* dialog) {
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("txtComments"), "raised the fee");
        press(dialog, "&OK");
    });
    QTest::mouseClick(button(*w, "Check &In"), Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("could not be read")) << messages.texts().first().toStdString();
    EXPECT_TRUE(button(*w, "Check &In")->isEnabled());

    // The file put back, the comment typed is there again.
    ASSERT_TRUE(QFile::rename(tempPath("moved.txt"), saveTo));
    messages.clear();
    QString shown;
    whenModal<frmCheckIn>([&shown](frmCheckIn* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>("txtComments")->toPlainText();
        press(dialog, "&OK");
    });
    QTest::mouseClick(button(*w, "Check &In"), Qt::LeftButton);
    EXPECT_EQ(shown, "raised the fee");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(db().scalar("SELECT document FROM RefDocuments").toByteArray(), "second");
    EXPECT_EQ(db().scalar("SELECT comment FROM DocumentHistory WHERE action = 'Check In'").toString(), "raised the fee");

    // Once checked in, the next check-in starts empty.
    saveTo = tempPath("again.txt");
    QTest::mouseClick(button(*w, "Check &Out"), Qt::LeftButton);
    whenModal<frmCheckIn>([&shown](frmCheckIn* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>("txtComments")->toPlainText();
        // Cancelling is enough here, since only the text the dialog opened with is of interest.
        press(dialog, "&Cancel");
    });
    QTest::mouseClick(button(*w, "Check &In"), Qt::LeftButton);
    EXPECT_EQ(shown, "");
}

// When the window becomes active again it must read the check-out state anew without reloading the
// rest of the pane. The buttons have to change, and the name typed but not yet stored has to stay.
TEST_P(LibraryWindowTest, ACheckOutBesideTheWindowShowsInItsButtonsWhenItIsActivatedAgain)
{
    const int entry = documentItem("first");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    // Typed and left unwritten on purpose. A refresh that reloaded the whole entry would bring
    // back "Plan" and lose the " 2027".
    QTest::keyClicks(w->findChild<QLineEdit*>("txtName"), " 2027");
    ASSERT_TRUE(button(*w, "Check &Out")->isEnabled());

    // The projects view beside it, the workspace's active window, checks the document out.
    QWidget view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // A second store with the same user and computer name as the window's, as another view of the
    // same program would have. The window hears nothing of its check-out until it is activated.
    LibraryStore tab(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    ASSERT_TRUE(tab.checkOut(entry, tempPath("from the tab.txt")).ok());

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_FALSE(button(*w, "Check &Out")->isEnabled());
    EXPECT_TRUE(button(*w, "Check &In")->isEnabled());
    EXPECT_TRUE(button(*w, "&Release")->isEnabled());
    EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Plan 2027");

    // The check-in stores the file the tab wrote, the name typed is written too.
    writeFile("from the tab.txt", "edited");
    whenModal<frmCheckIn>([](frmCheckIn* dialog) { press(dialog, "&OK"); });
    QTest::mouseClick(button(*w, "Check &In"), Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(db().scalar("SELECT document FROM RefDocuments").toByteArray(), "edited");
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan 2027");
}

// setText() leaves the cursor at the end of the text, and a QLineEdit scrolls to keep its cursor
// in sight, so a name longer than the box would show its tail. Cursor position 0 means that the
// beginning is what can be read.
TEST_P(LibraryWindowTest, ALongDocumentNameShowsFromItsStart)
{
    const QString name = QStringLiteral("Quarterly review of the retirement income plan for Carla Client, second draft.txt");
    LibraryAccess carla(5);
    auto w = openOnPlanWith(carla, "doctitle", name);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    QLineEdit* box = w->findChild<QLineEdit*>("txtDocumentName");
    EXPECT_EQ(box->text(), name);
    EXPECT_EQ(box->cursorPosition(), 0) << "the name shows its end";
}

// A stored description naming a picture of this computer: the description
// box shows the text but never reads the file (one naming a pipe stopped the
// program for good as the entry was shown).
TEST_P(LibraryWindowTest, ADescriptionNamingALocalPictureShowsWithoutIt)
{
    // A plain red square of 60 by 60 pixels: if the description box loaded it, red pixels would
    // turn up in the viewport, and the test counts them.
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = tempPath("red.png");
    ASSERT_TRUE(red.save(picture));
    LibraryAccess carla(5);
    auto w = openOnPlanWith(carla, "script",
                            QStringLiteral("<html><body><p>Intake form</p><img src=\"%1\"></body></html>").arg(picture));
    w->show();
    w->tree()->setCurrentItem(node(*w, "Plan"));
    auto* description = w->findChild<QTextEdit*>("rtfRefLib");
    ASSERT_NE(description, nullptr);
    // Only the first 11 characters, the length of "Intake form", are compared. The image still
    // takes a place in the document, so the plain text may go on after the words.
    EXPECT_EQ(description->toPlainText().left(11), "Intake form");
    EXPECT_EQ(test::pixelsOf(description->viewport(), Qt::red), 0) << "the picture was read from the disk";
}

// The tree is narrower than a long entry name, which it cuts: the whole
// name is in the entry's tool tip, and follows a rename in the Name box.
TEST_P(LibraryWindowTest, ALongEntryNameCutInTheTreeIsWholeInItsToolTip)
{
    const QString name = QStringLiteral("Investment Policy Statement for the Whitfield family trust, 2026 revision");
    LibraryAccess carla(5);
    auto w = openOnPlanWith(carla, "title", name);
    QTreeWidgetItem* item = node(*w, name);
    ASSERT_NE(item, nullptr);
    // Checks the ground the test stands on: the item's rectangle has to be narrower than the name
    // in the tree's font. If the whole name fitted, a correct tool tip would prove nothing about a
    // cut one.
    EXPECT_LT(w->tree()->visualItemRect(item).right(),
              w->tree()->visualItemRect(item).left() + w->tree()->fontMetrics().horizontalAdvance(name))
        << "the name fits: nothing to show";
    EXPECT_EQ(item->toolTip(0), name);

    w->tree()->setCurrentItem(item);
    auto* box = w->findChild<QLineEdit*>("txtName");
    box->setFocus();
    box->end(false);
    QTest::keyClicks(box, " (signed)");
    EXPECT_EQ(item->text(0), name + " (signed)");
    EXPECT_EQ(item->toolTip(0), name + " (signed)");
}

// Each of the three bits opens its own button and no other. Check Out without View leaves Get Copy
// disabled, so no bit may be taken to include another. User 6 is used because the owner is not
// held to these rows.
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
        // Clears the row of the previous case, so that user 6 has exactly one row for the
        // document, with the bits under test.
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

// Two results count: the file on disk holds the stored bytes, and the same path was handed on to
// be opened, once.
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

// The stored document is gone (removed from the office outside the program,
// a damaged restore) while the entry still names it: Get Copy and Check Out
// say so, where they blamed the chosen file, and write, take and log nothing.
TEST_P(LibraryWindowTest, GetCopyAndCheckOutOfAnEntryWhoseStoredDocumentIsGoneSaySo)
{
    const int entry = documentItem("gone");
    db().Execute("DELETE FROM RefDocuments");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    // Storing the document has already written history, so the count is compared with this
    // starting value and not with 0.
    const int historyBefore = count("DocumentHistory");
    for (const char* caption : {"&Get Copy", "Check &Out"}) {
        messages.clear();
        saveTo = tempPath("plan-copy.txt");
        QTest::mouseClick(button(*w, caption), Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{"The stored document no longer exists."}) << caption;
        EXPECT_FALSE(QFile::exists(saveTo)) << caption;
        // COALESCE turns a holder that was never set into 0, so an entry that nobody holds reads
        // the same whether its column is null or 0.
        EXPECT_EQ(db().scalar("SELECT COALESCE(CheckedOutBy, 0) FROM reflib WHERE id = ?", {entry}).toInt(), 0)
            << caption;
        EXPECT_TRUE(button(*w, "Check &Out")->isEnabled()) << caption;
        EXPECT_FALSE(button(*w, "Check &In")->isEnabled()) << caption;
    }
    EXPECT_EQ(count("DocumentHistory"), historyBefore);
    EXPECT_TRUE(opened.isEmpty());
}

// The new copy fails part of the way through, and the older file under the same name must still be
// whole. A copy written straight over it would have destroyed it before the failure was noticed.
TEST_P(LibraryWindowTest, AGetCopyOntoAFullDiskKeepsTheCopyTakenBeforeAndSaysTheSystemsReason)
{
    // 200000 bytes against the limit of 100000 set below: the write begins normally and cannot
    // finish.
    documentItem(QByteArray(200000, 'n'));
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    saveTo = tempPath("copy.txt");
    {
        // The inner block closes the file, and with that writes its buffer out, before the mode is
        // changed and the window reads the path.
        QFile before(saveTo);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("the copy taken last week");
    }
    // The copy taken before is read-only, so the path that replaces such a file is the one
    // exercised here.
    QFile::setPermissions(saveTo, QFileDevice::ReadOwner);
    {
        // The limit ends with this block. It must not last longer, or later writes of the test
        // process could run into it too.
        FileSizeLimit disk(100000);
        QTest::mouseClick(button(*w, "&Get Copy"), Qt::LeftButton);
    }
    ASSERT_EQ(messages.texts().size(), 1);
    // EFBIG is what the system reports for a write beyond the file size limit. Its text must
    // appear in the message, so that the user learns the system's reason and not a general one.
    EXPECT_TRUE(messages.texts().first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << messages.texts().first().toStdString();
    QFile copy(saveTo);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "the copy taken last week");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(LibraryWindowTest, AStoredNameWithAFolderProposesOnlyItsNameForTheCopyAndTheCheckOut)
{
    // The stored name steered the save dialog into the folder it named: a
    // name written into the office by other means than the program's own
    // Add Doc put the next copy where that name wanted it.
    const int entry = documentItem("payload");
    // The proposal is the last part of the stored name: "/etc/xdg/autostart/run.desktop" gives
    // "run.desktop". A name whose last part is ".." leaves nothing that could name a file, and
    // "document" is proposed instead.
    const struct {
        const char* name;
        const char* stored;
        const char* proposed;
    } cases[] = {
        {"a plain name", "plan.txt", "plan.txt"},
        {"a relative folder", "../../../.config/autostart/run.desktop", "run.desktop"},
        {"an absolute folder", "/etc/xdg/autostart/run.desktop", "run.desktop"},
        {"a folder alone", "/tmp/..", "document"},
    };
    LibraryAccess carla(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is changed before the window is opened, so the pane reads the name of this case.
        db().Execute("UPDATE reflib SET doctitle = ? WHERE id = ?", {QString::fromUtf8(c.stored), entry});
        auto w = open(carla);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        for (const char* command : {"&Get Copy", "Check &Out"}) {
            asked.clear();
            saveTo.clear();   // the dialog cancelled: nothing is written
            QTest::mouseClick(button(*w, command), Qt::LeftButton);
            EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.proposed)}) << command;
        }
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(db().scalar("SELECT COALESCE(CheckedOutBy, 0) FROM reflib WHERE id = ?", {entry}).toInt(), 0);
}

// Choosing another employee in the dialog stores the boxes of the one being left, and OK stores
// those of the one shown. The owner's boxes are ticked and locked. The second half shows that
// Cancel gives up only what has not been stored by a switch.
TEST_P(LibraryWindowTest, PermissionsShowTheOwnerFixedAndStoreEachEmployeeShown)
{
    const int entry = documentItem("doc");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    QPushButton* permissions = button(*w, "Per&missions");
    ASSERT_TRUE(permissions->isEnabled());
    QString ownerShown, otherShown;
    whenModal<frmCheckIn>([&](frmCheckIn* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Permissions");
        // The dialog opens on the owner of the entry, so the first set of boxes read is the
        // owner's.
        EXPECT_EQ(dialog->employee()->id(), 5);
        ownerShown = boxes(dialog);
        chooseEmployee(dialog->employee(), 6);
        otherShown = boxes(dialog);
        tick(dialog->permissionBox(1));   // no Check Out for user 6
        press(dialog, "&OK");
    });
    QTest::mouseClick(permissions, Qt::LeftButton);
    EXPECT_EQ(ownerShown, "x!x!x!x!");
    // User 6 has no row yet: the default bits, to be changed.
    EXPECT_EQ(otherShown, "xxx-");
    // User 6 started with the default "xxx-" and box 1 was cleared, which leaves "x-x-", the bits
    // View and ViewHistory.
    EXPECT_EQ(permissionRow(entry, 6), DocPermission::View | DocPermission::ViewHistory);
    // Leaving the owner stored the owner's boxes as shown.
    EXPECT_EQ(permissionRow(entry, 5), DocPermission::All);

    // Cancel keeps what switching stored, not the last employee's boxes.
    whenModal<frmCheckIn>([&](frmCheckIn* dialog) {
        chooseEmployee(dialog->employee(), 6);
        // Reads back what the first round stored, which shows that the boxes now come from the row
        // and no longer from the default.
        EXPECT_EQ(boxes(dialog), "x-x-");
        tick(dialog->permissionBox(0));
        press(dialog, "&Cancel");
    });
    QTest::mouseClick(permissions, Qt::LeftButton);
    EXPECT_EQ(permissionRow(entry, 6), DocPermission::View | DocPermission::ViewHistory);
}

// The dialog is built directly on the store, so that no disabled button of the window stands in
// the way and the refusal has to come from the operation itself. User 6 has the default bits,
// which do not include changing permissions.
TEST_P(LibraryWindowTest, PermissionsAreRefusedByTheOperationWithoutTheBit)
{
    const int entry = documentItem("doc");
    db().Execute("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES "
                 "((SELECT DocID FROM reflib WHERE id = ?), 6, ?)",
                 {entry, DocPermission::Default});
    LibraryAccess otto(6);
    LibraryStore store(db(), otto, DocPermission::Default, QStringLiteral("DESK-B"));
    const std::optional<LibraryEntry> e = store.entry(entry);
    ASSERT_TRUE(e);
    frmCheckIn dialog;
    dialog.LoadPermissions(store, *e);
    dialog.setFormType(frmCheckIn::Permissions);
    chooseEmployee(dialog.employee(), 6);
    tick(dialog.permissionBox(3));   // user 6 tries to give itself every bit
    press(&dialog, "&OK");
    // OK was pressed, yet the dialog reports itself as cancelled, since nothing could be stored.
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_EQ(permissionRow(entry, 6), DocPermission::Default);
    // The dialog opened on user 5 and was switched to user 6. That switch would normally store the
    // owner's boxes, so -1 shows that it was refused as well.
    EXPECT_EQ(permissionRow(entry, 5), -1);
    EXPECT_FALSE(messages.texts().isEmpty());
}

TEST_P(LibraryWindowTest, PropertiesShowTheEntrysRowWithItsHolder)
{
    const int entry = documentItem("doc");
    db().Execute("UPDATE reflib SET CheckedOutBy = 6 WHERE id = ?", {entry});
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    QTest::mouseClick(button(*w, "&Properties"), Qt::LeftButton);
    EXPECT_EQ(propertiesOf, QStringList{QStringLiteral("%1/6").arg(entry)});
}

// Changes made in the two lookup fields have to be in the row once another node is chosen. User 5
// may give the entry away because he owns it.
TEST_P(LibraryWindowTest, TheOwnerAndTheProjectOfTheLookupsAreWrittenBackWhenLeavingTheEntry)
{
    const int entry = documentItem("doc");
    const int client = contact("Carla Client");
    const int p1 = project("P-1", client);
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    EXPECT_EQ(w->employeeField()->id(), 5);
    EXPECT_TRUE(w->projectField()->Enabled());
    chooseEmployee(w->employeeField(), 6);
    w->projectField()->setId(p1);
    emit w->projectField()->Changed(p1);
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));   // the root
    EXPECT_EQ(db().scalar("SELECT userid FROM reflib WHERE id = ?", {entry}).toInt(), 6);
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {entry}).toInt(), p1);
    // The projects views reload their library tab.
    EXPECT_EQ(projectStamps, 1);
}

// The projects' library tabs list what is stored: a project picked for a
// document files it at once, the entry still shown, so the project's tab
// lists it when the user looks there next (the name typed before goes with it).
TEST_P(LibraryWindowTest, AProjectPickedForADocumentFilesItAtOnceForTheProjectsLibraryTab)
{
    const int entry = documentItem("doc");
    const int p1 = project("P-1", contact("Carla Client"));
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    QLineEdit* name = w->findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " v2");
    // Sets the count back after the typing, so that the next expectation counts the notice caused
    // by the pick.
    projectStamps = 0;
    w->projectField()->setId(p1);
    emit w->projectField()->Changed(p1);

    EXPECT_EQ(w->tree()->currentItem(), node(*w, "Plan v2"));
    EXPECT_EQ(name->text(), "Plan v2");
    EXPECT_EQ(projectStamps, 1);
    // A separate store reads the database, so what it lists was really written and is not just
    // held in the window.
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    const QList<LibraryEntry> listed = store.projectEntries(p1);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().title, "Plan v2");
    // Leaving the entry has nothing left to write.
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_EQ(projectStamps, 1);
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {entry}).toInt(), p1);
}

// A deleted project's documents stay in the library, filed under no
// project: the window shows the entry without one, keeps the document and
// its history, and another project's entry keeps its project.
TEST_P(LibraryWindowTest, DeletingAProjectLeavesItsDocumentsInTheLibraryUnderNoProject)
{
    const int client = contact("Carla Client");
    const int gone = project("P-1", client), kept = project("P-2", client);
    const int entry = documentItem("doc");
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    const int other = store.addEntry(false, 0);
    db().Execute("UPDATE reflib SET title = 'Other' WHERE id = ?", {other});
    ASSERT_TRUE(store.addDocument(other, writeFile("other.txt", "other")).ok());
    db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {gone, entry});
    db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {kept, other});
    const int history = db().scalar("SELECT COUNT(*) FROM DocumentHistory").toInt();

    // Deleting a project needs this right; without it the removal would not give Deleted and the
    // test would stop at the ASSERT.
    carla.rights << rightIndex(Right::CreateDeleteProjects);
    ChangeStamps stamps(db());
    shell::RecentLists recent;
    ASSERT_EQ(ProjectRecord::remove(db(), carla, stamps, recent, gone), ProjectDeleteOutcome::Deleted);

    // The project field turns an id into a name through this source, here with the records of
    // users 5 and 6 in sight. The source is global, so the guard on the next line removes it
    // however the test ends.
    controls::setLookupScopeSource([] { return controls::LookupScope{{}, Visibility::owners({5, 6})}; });
    const auto scope = qScopeGuard([] { controls::setLookupScopeSource(nullptr); });
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    EXPECT_EQ(w->projectField()->id(), 0);
    EXPECT_TRUE(w->projectField()->theName().isEmpty());
    w->tree()->setCurrentItem(node(*w, "Other"));
    EXPECT_EQ(w->projectField()->id(), kept);
    EXPECT_EQ(w->projectField()->theName(), "P-2");
    // Leaving the entry is the moment at which a pane writes back, so the rows are read only
    // afterwards.
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {entry}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {other}).toInt(), kept);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM RefDocuments").toInt(), 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM DocumentHistory").toInt(), history);
}

// The pane still holds the id of a project that was deleted while the entry was shown. Editing
// something else and leaving writes the entry back, and that write must not bring the dead id into
// the row again.
TEST_P(LibraryWindowTest, AnEntryShownWhileItsProjectIsDeletedElsewhereKeepsNoProjectWhenEdited)
{
    const int client = contact("Carla Client");
    const int gone = project("P-1", client);
    const int entry = documentItem("doc");
    db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {gone, entry});
    LibraryAccess carla(5);
    carla.rights << rightIndex(Right::CreateDeleteProjects);
    controls::setLookupScopeSource([] { return controls::LookupScope{{}, Visibility::owners({5, 6})}; });
    const auto scope = qScopeGuard([] { controls::setLookupScopeSource(nullptr); });
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    ASSERT_EQ(w->projectField()->id(), gone);

    // Another window of the program deletes the project meanwhile.
    ChangeStamps stamps(db());
    shell::RecentLists recent;
    ASSERT_EQ(ProjectRecord::remove(db(), carla, stamps, recent, gone), ProjectDeleteOutcome::Deleted);

    auto* description = w->findChild<QTextEdit*>("rtfRefLib");
    description->setFocus();
    // An edit of the description gives the pane a reason to write when the entry is left; without
    // one, the project column would not be put to the test.
    QTest::keyClicks(description, "reviewed");
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_TRUE(db().scalar("SELECT script FROM reflib WHERE id = ?", {entry}).toString().contains("reviewed"));
    EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {entry}).toInt(), 0)
        << "the entry names the deleted project again";
}

// The owner box was filled when the window opened; user 6, chosen in it, is
// deleted in the administration program before the entry is left. Given
// to him, the entry would be no one's: it is refused by his name, the entry
// stays shown with its edits, nothing written.
TEST_P(LibraryWindowTest, AnEntryGivenToAnEmployeeDeletedSinceTheBoxWasFilledIsRefused)
{
    controls::setUsersNowSource(&shell::EmployeesNow);
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    controls::setLookupScopeSource([] {
        controls::LookupScope scope{{}, Visibility::owners({5, 6})};
        scope.visibleUsers = {{QStringLiteral("User 5"), 5, 0}, {QStringLiteral("User 6"), 6, 0}};
        return scope;
    });
    const auto scope = qScopeGuard([] { controls::setLookupScopeSource(nullptr); });
    // Deleted first and then inserted, so that both users have known names whether or not their
    // rows were there before.
    for (int user : {5, 6}) {
        db().Execute("DELETE FROM users WHERE id = ?", {user});
        db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {user, QStringLiteral("User %1").arg(user)});
    }
    const int entry = documentItem("doc");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    QComboBox* owner = w->employeeField()->cmbField();
    ASSERT_TRUE(owner->isEnabled());
    const int other = owner->findData(6);
    ASSERT_GE(other, 0);
    owner->setFocus();
    // The employee is picked with the keyboard, so the box sends its own signals. Home goes to the
    // first row, and as many Down keys as the index of user 6 lead to that row.
    QTest::keyClick(owner, Qt::Key_Home);
    for (int i = 0; i < other; ++i)
        QTest::keyClick(owner, Qt::Key_Down);
    ASSERT_EQ(w->employeeField()->id(), 6);
    const QString name = owner->currentText();
    auto* title = w->findChild<QLineEdit*>("txtName");
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, " v2");
    db().Execute("DELETE FROM users WHERE id = 6");
    messages.clear();
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_EQ(messages.texts(), QStringList{name + " is no longer an employee. Choose another."});
    EXPECT_EQ(w->tree()->currentItem()->data(0, Qt::UserRole).toInt(), entry) << "the entry stays shown";
    EXPECT_EQ(title->text(), "Plan v2") << "its edits are kept";
    EXPECT_EQ(owner->findData(6), -1) << "no longer offered";
    EXPECT_EQ(db().scalar("SELECT userid FROM reflib WHERE id = ?", {entry}).toInt(), 5) << "nothing written";
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan");
}

// The pane was filled while user 5 was the owner. Renaming the entry must write the name and leave
// alone the owner, who was not touched here, or the transfer made elsewhere would be undone.
TEST_P(LibraryWindowTest, AnEntryGivenAwayElsewhereWhileShownKeepsItsNewOwnerWhenRenamed)
{
    const int entry = documentItem("doc");   // owned by user 5
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    ASSERT_EQ(w->employeeField()->id(), 5);

    // Another workstation gives the entry to user 6 meanwhile.
    db().Execute("UPDATE reflib SET userid = 6 WHERE id = ?", {entry});

    auto* name = w->findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " v2");
    // A document command writes the pane back and stays on the entry.
    QTest::mouseClick(button(*w, "Check &Out"), Qt::LeftButton);
    EXPECT_EQ(db().scalar("SELECT userid FROM reflib WHERE id = ?", {entry}).toInt(), 6);
    EXPECT_EQ(w->employeeField()->id(), 6);
    QTest::keyClicks(name, " again");
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan v2 again");
    EXPECT_EQ(db().scalar("SELECT userid FROM reflib WHERE id = ?", {entry}).toInt(), 6);
}

// The pane's edits were marked as written before the write: when the
// database refused it, the tree moved on and the edits were gone.
TEST_P(LibraryWindowTest, AnEditTheDatabaseRefusesStaysInThePaneForAnotherTry)
{
    const int entry = documentItem("doc");
    namedEntry(false, "Other");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    auto* name = w->findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " 2027");

    // The trigger makes the database itself reject each update of reflib. SQLite raises the error
    // inside the trigger, while PostgreSQL needs a function that the trigger calls; both use the
    // same text, which the message is searched for.
    if (GetParam() == Engine::SQLite) {
        db().Execute("CREATE TRIGGER keep_entry BEFORE UPDATE ON reflib BEGIN SELECT RAISE(ABORT, 'update refused'); END");
    } else {
        db().Execute("CREATE OR REPLACE FUNCTION keep_entry() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'update refused'; END $$");
        db().Execute("CREATE TRIGGER keep_entry BEFORE UPDATE ON reflib FOR EACH ROW EXECUTE FUNCTION keep_entry()");
    }
    messages.clear();
    w->tree()->setCurrentItem(node(*w, "Other"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("update refused")) << messages.texts().first().toStdString();
    // The tree returns to the entry whose write failed. Its node is looked up by the new name
    // because the tree follows the Name box while the user types.
    EXPECT_EQ(w->tree()->currentItem(), node(*w, "Plan 2027"));
    EXPECT_EQ(name->text(), "Plan 2027");
    // Closing asks the same write first and keeps the window.
    messages.clear();
    // close() returns false when the window refuses its close event. The refusal comes from the
    // same failed write, so one more message is expected.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(messages.texts().size(), 1);

    // PostgreSQL names a trigger together with its table, SQLite by its name alone. Once it is
    // gone, the same step succeeds with the edits that had stayed in the pane.
    db().Execute(GetParam() == Engine::SQLite ? "DROP TRIGGER keep_entry" : "DROP TRIGGER keep_entry ON reflib");
    messages.clear();
    w->tree()->setCurrentItem(node(*w, "Other"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan 2027");
    EXPECT_EQ(name->text(), "Other");
    EXPECT_TRUE(w->close());
}

TEST_P(LibraryWindowTest, ChangingOrDeletingAnEntryFiledUnderAProjectReloadsTheProjectsLibraryTabs)
{
    const auto checkOutThroughTheWindow = [this](frmRefLib& w) {
        saveTo = tempPath("stamped.txt");
        QTest::mouseClick(button(w, "Check &Out"), Qt::LeftButton);
    };
    // Each case does one thing to an entry filed under a project and must cause exactly one
    // notice. For edits the notice comes when the entry is left, which is why the first two cases
    // end by choosing the root.
    const struct {
        const char* name;
        std::function<void(frmRefLib&)> act;
    } cases[] = {
        {"a new title",
         [](frmRefLib& w) {
             QLineEdit* name = w.findChild<QLineEdit*>("txtName");
             name->setFocus();
             QTest::keyClick(name, Qt::Key_End);
             QTest::keyClicks(name, " v2");
             w.tree()->setCurrentItem(w.tree()->topLevelItem(0));
         }},
        {"a new description",
         [](frmRefLib& w) {
             QTextEdit* description = w.findChild<QTextEdit*>("rtfRefLib");
             description->setFocus();
             QTest::keyClick(description, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(description, " Revised.");
             w.tree()->setCurrentItem(w.tree()->topLevelItem(0));
         }},
        {"a delete", [this](frmRefLib& w) { QTest::mouseClick(button(w, "&Delete"), Qt::LeftButton); }},
        // The tabs offer Check Out by the stored check-out.
        {"a check-out", checkOutThroughTheWindow},
        {"a check-in",
         [&](frmRefLib& w) {
             checkOutThroughTheWindow(w);
             // The check-out that prepares this case sends a notice of its own. Resetting the
             // count here leaves the one of the check-in to be counted.
             projectStamps = 0;
             whenModal<frmCheckIn>([](frmCheckIn* dialog) { press(dialog, "&OK"); });
             QTest::mouseClick(button(w, "Check &In"), Qt::LeftButton);
         }},
        {"a release",
         [&](frmRefLib& w) {
             checkOutThroughTheWindow(w);
             projectStamps = 0;
             QTest::mouseClick(button(w, "&Release"), Qt::LeftButton);
         }},
    };
    const int client = contact("Carla Client");
    const int p1 = project("P-1", client);
    LibraryAccess carla(5);
    for (const auto& c : cases) {
        const int entry = documentItem("doc");
        db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {p1, entry});
        auto w = open(carla);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        projectStamps = 0;
        c.act(*w);
        EXPECT_EQ(projectStamps, 1) << c.name;
        // Removes the entry, so that the next case again has a single "Plan" for node() to find.
        // After the delete case there is no row left and the statement does nothing.
        db().Execute("DELETE FROM reflib WHERE id = ?", {entry});
    }
}

// A deleted entry leaves its library lists: the lists views are told, so
// that their totals are read again; a delete refused tells them nothing.
TEST_P(LibraryWindowTest, ADeleteTellsTheListsViewsOnlyWhenTheEntryWent)
{
    LibraryAccess carla(5);
    const int entry = documentItem("doc");
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    // The check-out by user 6 is written after the entry was shown, so the delete is tried from
    // the window and turned down because of the stored holder. The row must still be there and the
    // lists views must have heard nothing.
    db().Execute("UPDATE reflib SET CheckedOutBy = 6, CheckedOutPath = 'x' WHERE id = ?", {entry});
    QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
    ASSERT_EQ(count("reflib", "id = ?", {entry}), 1);
    EXPECT_EQ(listStamps, 0);

    db().Execute("UPDATE reflib SET CheckedOutBy = 0, CheckedOutPath = NULL WHERE id = ?", {entry});
    messages.clear();
    QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
    ASSERT_EQ(count("reflib", "id = ?", {entry}), 0);
    EXPECT_EQ(listStamps, 1);
}

// Project and permissions belong to a stored document. An entry that has only a title therefore
// shows an empty, disabled project field, and its Permissions and Properties buttons are disabled.
TEST_P(LibraryWindowTest, AnEntryWithoutADocumentHasNoProjectAndNoPermissions)
{
    LibraryAccess carla(5);
    namedEntry(false, "Empty");
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Empty"));
    EXPECT_FALSE(w->projectField()->Enabled());
    EXPECT_EQ(w->projectField()->id(), 0);
    EXPECT_FALSE(button(*w, "Per&missions")->isEnabled());
    EXPECT_FALSE(button(*w, "&Properties")->isEnabled());
}

// Only the owner field depends on who is looking. The Name box stays enabled in all three cases,
// so a user who may not give the entry away can still rename it.
TEST_P(LibraryWindowTest, TheOwnerFieldIsOfferedOnlyToTheOwnerAndToAHolderOfRight82)
{
    documentItem("doc");   // owned by user 5
    const struct {
        const char* name;
        int user;
        bool right82;
        bool offered;
    } cases[] = {
        {"the owner", 5, false, true},
        {"another user", 6, false, false},
        {"another user with right 82", 6, true, true},
    };
    for (const auto& c : cases) {
        LibraryAccess access(c.user);
        if (c.right82)
            access.rights << rightIndex(Right::AccessAllLibraryDocuments);
        auto w = open(access);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        EXPECT_EQ(w->employeeField()->Enabled(), c.offered) << c.name;
        EXPECT_TRUE(w->findChild<QLineEdit*>("txtName")->isEnabled()) << c.name;
    }
}

// The steps follow one another on the same tree. B goes and C, the next sibling, is shown; C was
// last, so A is shown; A was alone in the book, and the root is shown, not the book. Then Book
// gives way to "Loose", and "Loose" to the root.
TEST_P(LibraryWindowTest, DeleteShowsTheNextSiblingElseThePreviousElseTheRoot)
{
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    const int book = store.addEntry(true, 0);
    db().Execute("UPDATE reflib SET title = 'Book' WHERE id = ?", {book});
    for (const char* title : {"A", "B", "C"})
        db().Execute("UPDATE reflib SET title = ? WHERE id = ?", {QString::fromLatin1(title), store.addEntry(false, book)});
    db().Execute("UPDATE reflib SET title = 'Loose' WHERE id = ?", {store.addEntry(false, 0)});
    auto w = open(carla);
    const struct {
        const char* deleted;
        const char* shown;
    } steps[] = {{"B", "C"}, {"C", "A"}, {"A", "Library"}, {"Book", "Loose"}, {"Loose", "Library"}};
    for (const auto& step : steps) {
        w->tree()->setCurrentItem(node(*w, step.deleted));
        QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
        EXPECT_EQ(node(*w, step.deleted), nullptr) << step.deleted;
        ASSERT_TRUE(w->tree()->currentItem()) << step.deleted;
        EXPECT_EQ(w->tree()->currentItem()->text(0), step.shown) << "after deleting " << step.deleted;
        EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), step.shown) << "after deleting " << step.deleted;
    }
}

// A book shown empty, given an item at another workstation since the tree
// was read: Delete asked nothing and deleted the item and its document with
// the book.
TEST_P(LibraryWindowTest, ABookGivenAnEntryElsewhereSinceTheTreeWasReadAsksBeforeDeleting)
{
    LibraryAccess carla(5);
    const int book = namedEntry(true, "Book");
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Book"));
    ASSERT_EQ(node(*w, "Book")->childCount(), 0);
    // Made and moved into the book after the window read its tree, so the node still shows no
    // children. Delete has to ask the database what the book contains.
    const int item = documentItem("elsewhere");
    db().Execute("UPDATE reflib SET ParentID = ? WHERE id = ?", {book, item});
    const int doc = db().scalar("SELECT DocID FROM reflib WHERE id = ?", {item}).toInt();
    const QString question = "This Book contains Library items.  Click 'Yes' to delete the items also or click 'No' "
                             "to make them a member of the root Library Book";

    // Cancel first: the question is asked and both rows stay, so the same delete can be tried
    // again with another answer.
    messages.answer(vbCancel);
    QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reflib WHERE id IN (?, ?)", {book, item}).toInt(), 2);

    messages.clear();
    messages.answer(vbNo);
    QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reflib WHERE id = ?", {book}).toInt(), 0);
    // "No" moves the item to the top, which is stored as parent 0, and deletes the book alone. The
    // document row counted next shows that the item kept its content.
    EXPECT_EQ(db().scalar("SELECT ParentID FROM reflib WHERE id = ?", {item}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM RefDocuments WHERE id = ?", {doc}).toInt(), 1);
    EXPECT_TRUE(node(*w, "Plan")) << "the item moved to the top is in the tree";
}

// A document command on an entry deleted at another workstation since it was
// shown said so, but its node stayed in the tree and the pane went on naming it.
TEST_P(LibraryWindowTest, ADocumentCommandOnAnEntryDeletedElsewhereTakesItsNodeAway)
{
    LibraryAccess carla(5);
    for (const char* caption : {"&Get Copy", "Check &Out", "&History", "&Properties", "Per&missions"}) {
        SCOPED_TRACE(caption);
        propertiesOf.clear();
        const int entry = documentItem("gone");
        db().Execute("UPDATE reflib SET script = 'The fees' WHERE id = ?", {entry});
        // A new window for each caption, since the command before has already taken the node out
        // of the old one.
        auto w = open(carla);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        db().Execute("DELETE FROM reflib WHERE id = ?", {entry});
        messages.clear();
        saveTo = tempPath("gone.txt");
        QTest::mouseClick(button(*w, caption), Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{"This library entry no longer exists."});
        EXPECT_EQ(node(*w, "Plan"), nullptr);
        EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Library");
        EXPECT_EQ(w->findChild<QTextEdit*>("rtfRefLib")->toPlainText(), "");
        EXPECT_FALSE(QFile::exists(saveTo));
        // Nothing may be recorded here even for "&Properties": the check that the entry still
        // exists comes before the properties are opened.
        EXPECT_EQ(propertiesOf, QStringList{});
    }
}

// The root chosen after an entry named itself over the entry's description.
TEST_P(LibraryWindowTest, TheRootChosenAfterAnEntryShowsNoDescription)
{
    LibraryAccess carla(5);
    const int entry = documentItem("kept");
    db().Execute("UPDATE reflib SET script = 'The fees' WHERE id = ?", {entry});
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    ASSERT_EQ(w->findChild<QTextEdit*>("rtfRefLib")->toPlainText(), "The fees");
    // The first top-level item is the root. Choosing it has to empty the description box as well
    // as change the name, or the root would seem to carry the entry's text.
    w->tree()->setCurrentItem(w->tree()->topLevelItem(0));
    EXPECT_EQ(w->findChild<QLineEdit*>("txtName")->text(), "Library");
    EXPECT_EQ(w->findChild<QTextEdit*>("rtfRefLib")->toPlainText(), "");
}

// An entry deleted at another workstation after the tree was read: chosen,
// the pane went on naming the entry shown before under its node, without a
// word; deleted, it was said to be gone and its node stayed in the tree.
TEST_P(LibraryWindowTest, AnEntryDeletedAtAnotherWorkstationIsSaidAndLeavesTheTree)
{
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    db().Execute("UPDATE reflib SET title = 'Kept' WHERE id = ?", {store.addEntry(false, 0)});
    auto w = open(carla);
    auto* name = w->findChild<QLineEdit*>("txtName");
    // Two ways to meet the missing entry: choosing its node while "Kept" is shown, or deleting it
    // while it is shown itself. Both must give the same message and lose the node.
    for (const bool byDelete : {false, true}) {
        SCOPED_TRACE(byDelete ? "deleted" : "chosen");
        const int gone = store.addEntry(false, 0);
        db().Execute("UPDATE reflib SET title = 'Gone' WHERE id = ?", {gone});
        // "Gone" was added after the window opened, so the tree is read again to get its node
        // before the row is deleted behind it.
        w->reload();
        w->tree()->setCurrentItem(node(*w, byDelete ? "Gone" : "Kept"));
        db().Execute("DELETE FROM reflib WHERE id = ?", {gone});
        messages.clear();
        if (byDelete)
            QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
        else
            w->tree()->setCurrentItem(node(*w, "Gone"));
        EXPECT_EQ(messages.texts(), QStringList{"This library entry no longer exists."});
        if (!byDelete) {
            EXPECT_EQ(name->text(), "") << "the entry shown before is not named";
        }
        // The node may go a moment after the command returns, so the test lets events run for at
        // most 100 rounds of 10 ms, about one second, and stops as soon as the node is gone.
        for (int i = 0; i < 100 && node(*w, "Gone"); ++i)
            QTest::qWait(10);
        EXPECT_EQ(node(*w, "Gone"), nullptr);
        ASSERT_TRUE(node(*w, "Kept"));
        w->tree()->setCurrentItem(node(*w, "Kept"));
        EXPECT_EQ(name->text(), "Kept");
    }
}

// An item dragged onto a book the tree shows but another workstation has
// deleted since it was read: said to be gone, and its node left the tree
// only when the window was opened again.
TEST_P(LibraryWindowTest, ADropOnABookDeletedElsewhereIsSaidAndTheBookLeavesTheTree)
{
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    const int item = store.addEntry(false, 0);
    db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {item});
    struct Case {
        const char* name;
        bool deleted;
    };
    for (const Case& c : {Case{"kept", false}, Case{"deleted elsewhere", true}}) {
        SCOPED_TRACE(c.name);
        // Puts the item back at the top and removes the book of the case before, so that "Fees" is
        // a single node in the window opened next.
        db().Execute("UPDATE reflib SET ParentID = 0 WHERE id = ?", {item});
        db().Execute("DELETE FROM reflib WHERE IsBook = ?", {true});
        const int book = store.addEntry(true, 0);
        db().Execute("UPDATE reflib SET title = 'Fees' WHERE id = ?", {book});
        auto w = open(carla);
        if (c.deleted)
            db().Execute("DELETE FROM reflib WHERE id = ?", {book});
        QTreeWidgetItem* dragged = node(*w, "Plan");
        QTreeWidgetItem* target = node(*w, "Fees");
        ASSERT_TRUE(dragged && target);
        w->tree()->setCurrentItem(dragged);
        messages.clear();
        // The same drop is made in both cases; what differs is whether the book's row still
        // exists. For the kept book the item's parent changes in the row and in the tree, for the
        // deleted one in neither.
        dropOn(*w->tree(), target, dragged);
        if (!c.deleted) {
            EXPECT_TRUE(messages.texts().isEmpty());
            EXPECT_EQ(db().scalar("SELECT ParentID FROM reflib WHERE id = ?", {item}).toInt(), book);
            ASSERT_TRUE(node(*w, "Plan"));
            EXPECT_EQ(node(*w, "Plan")->parent(), node(*w, "Fees")) << "the item is shown in its book";
            continue;
        }
        EXPECT_EQ(messages.texts(), QStringList{"The library book no longer exists."});
        EXPECT_EQ(db().scalar("SELECT ParentID FROM reflib WHERE id = ?", {item}).toInt(), 0);
        EXPECT_EQ(node(*w, "Fees"), nullptr) << "the deleted book leaves the tree";
        ASSERT_TRUE(node(*w, "Plan"));
        EXPECT_EQ(node(*w, "Plan")->parent(), w->tree()->topLevelItem(0)) << "the item stays at the top";
    }
}

// A new item goes into the book of the selection (the book, or the book of
// the item chosen): one deleted at another workstation since the tree was
// read is said to be gone and takes no item, which no tree would show.
TEST_P(LibraryWindowTest, ANewItemInABookDeletedElsewhereIsSaidAndNothingIsAdded)
{
    LibraryAccess carla(5);
    struct Case {
        const char* name;
        const char* chosen;
        bool deleted;
    };
    for (const Case& c : {Case{"book chosen, kept", "Fees", false}, Case{"book chosen, deleted", "Fees", true},
                          Case{"item in it chosen, kept", "Plan", false},
                          Case{"item in it chosen, deleted", "Plan", true}}) {
        SCOPED_TRACE(c.name);
        // Empties the library, so that a "New Script" added by an earlier case cannot answer the
        // query below.
        db().Execute("DELETE FROM reflib");
        const int book = namedEntry(true, "Fees");
        const int item = namedEntry(false, "Plan");
        db().Execute("UPDATE reflib SET ParentID = ? WHERE id = ?", {book, item});
        auto w = open(carla);
        w->tree()->setCurrentItem(node(*w, c.chosen));
        if (c.deleted)
            db().Execute("DELETE FROM reflib WHERE id = ?", {book});
        messages.clear();
        {
            // New asks a question in a modal dialog when it goes ahead, and shows none when it is
            // refused. A repeating timer suits both: it presses OK on whatever dialog is open and
            // does nothing otherwise. Its block ends it before the checks begin.
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    press(modal, "&OK");
            });
            answer.start(50);
            QTest::mouseClick(button(*w, "&New"), Qt::LeftButton);
        }
        const QVariant added = db().scalar("SELECT ParentID FROM reflib WHERE title = 'New Script'");
        if (!c.deleted) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
            EXPECT_EQ(added.toInt(), book);
            ASSERT_TRUE(node(*w, "New Script"));
            EXPECT_EQ(node(*w, "New Script")->parent(), node(*w, "Fees"));
            continue;
        }
        EXPECT_EQ(messages.texts(), QStringList{"The library book no longer exists."});
        // A missing row can come back as an invalid value or as a null one, so a new entry counts
        // as found only when the value is neither.
        EXPECT_FALSE(added.isValid() && !added.isNull()) << "no item is added under the deleted book";
        EXPECT_EQ(node(*w, "Fees"), nullptr) << "the deleted book leaves the tree";
        EXPECT_EQ(node(*w, "New Script"), nullptr);
    }
}

// A delete that is refused must not throw the pane's edits away. The entry is checked out through
// the window to cause the refusal, the name is typed after that, and it is written when another
// entry is chosen.
TEST_P(LibraryWindowTest, ARefusedDeleteKeepsTheNameTypedAndWritesItBackWhenLeaving)
{
    const int entry = documentItem("doc");
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    db().Execute("UPDATE reflib SET title = 'Loose' WHERE id = ?", {store.addEntry(false, 0)});
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    saveTo = tempPath("held.txt");
    QTest::mouseClick(button(*w, "Check &Out"), Qt::LeftButton);
    auto* name = w->findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " v2");
    messages.clear();
    QTest::mouseClick(button(*w, "&Delete"), Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("checked out")) << messages.texts().first().toStdString();
    // The typed name is still in the tree after the refusal, though at this point it need not be
    // in the row yet.
    EXPECT_EQ(w->tree()->currentItem()->text(0), "Plan v2");

    w->tree()->setCurrentItem(node(*w, "Loose"));
    EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan v2");
    ASSERT_TRUE(node(*w, "Plan v2"));
}

TEST_P(LibraryWindowTest, AnEmptiedNameIsRefusedAndTheEntryStaysShownWithItsEdits)
{
    LibraryAccess carla(5);
    LibraryStore store(db(), carla, DocPermission::Default, QStringLiteral("DESK-A"));
    const int entry = store.addEntry(false, 0);
    db().Execute("UPDATE reflib SET title = 'Plan' WHERE id = ?", {entry});
    db().Execute("UPDATE reflib SET title = 'Loose' WHERE id = ?", {store.addEntry(false, 0)});
    const struct {
        const char* name;
        std::function<void(frmRefLib&)> leave;
    } ways[] = {
        {"another entry clicked", [this](frmRefLib& w) {
             QTreeWidgetItem* other = node(w, "Loose");
             // A real click on the other node and not a call of setCurrentItem(), so that focus
             // and selection move as they do for a user and both have to be brought back.
             QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {},
                               w.tree()->visualItemRect(other).center());
         }},
        {"New", [this](frmRefLib& w) { QTest::mouseClick(button(w, "&New"), Qt::LeftButton); }},
        {"the window closed", [](frmRefLib& w) { w.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto w = open(carla);
        w->tree()->setCurrentItem(node(*w, "Plan"));
        auto* name = w->findChild<QLineEdit*>("txtName");
        auto* description = w->findChild<QTextEdit*>("rtfRefLib");
        description->setFocus();
        QTest::keyClicks(description, "kept");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
        // Three spaces in place of the name: a name made of blanks must be refused just like an
        // empty one.
        QTest::keyClicks(name, "   ");
        messages.clear();
        {
            // A New that went on would wait in its question.
            QTimer dismiss;
            QObject::connect(&dismiss, &QTimer::timeout, [] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    modal->reject();
            });
            dismiss.start(50);
            way.leave(*w);
        }
        ASSERT_EQ(messages.texts(), QStringList{"You must enter a name."});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->tree()->currentItem()->data(0, Qt::UserRole).toInt(), entry);
        // The cursor is put back into the Name box, where the user has to act. The keys typed
        // further down go there as well.
        EXPECT_EQ(w->focusWidget(), name);
        EXPECT_TRUE(description->toPlainText().contains("kept"));
        EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan");

        // Named again, the entry is written with its description when left.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "Plan B");
        messages.clear();
        w->tree()->setCurrentItem(node(*w, "Loose"));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
        EXPECT_EQ(db().scalar("SELECT title FROM reflib WHERE id = ?", {entry}).toString(), "Plan B");
        EXPECT_TRUE(db().scalar("SELECT script FROM reflib WHERE id = ?", {entry}).toString().contains("kept"));
        // Restores the row for the next way of leaving, which looks for "Plan" again and must not
        // find "kept" in the description beforehand.
        db().Execute("UPDATE reflib SET title = 'Plan', script = '' WHERE id = ?", {entry});
        w->close();
    }
}

// A QTextEdit takes Tab as a character unless told otherwise, which would hold a keyboard user
// inside the description. The text must come out without a tab, and the focus must land on Get
// Copy.
TEST_P(LibraryWindowTest, TheKeyboardAloneLeavesTheDescriptionForTheDocumentButtons)
{
    documentItem("doc");
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    auto* description = w->findChild<QTextEdit*>("rtfRefLib");
    description->setFocus();
    QTest::keyClicks(description, "notes");
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_EQ(description->toPlainText(), "notes");
    EXPECT_EQ(w->focusWidget(), button(*w, "&Get Copy"));
}

// The project is picked right before each document command, and the command must neither show the
// old project again nor leave the new one unwritten. The steps cover a change while the document
// is in, one while it is out, and a pick equal to the stored project.
TEST_P(LibraryWindowTest, TheProjectJustPickedStaysThroughCheckOutCheckInAndRelease)
{
    const int entry = documentItem("doc");
    const int client = contact("Carla Client");
    const int p1 = project("P-1", client);
    const int p2 = project("P-2", client);
    const int p3 = project("P-3", client);
    LibraryAccess carla(5);
    auto w = open(carla);
    w->tree()->setCurrentItem(node(*w, "Plan"));
    const auto pick = [&](int projectId) {
        w->projectField()->setId(projectId);
        emit w->projectField()->Changed(projectId);
    };
    const struct {
        const char* command;
        int project;
    } steps[] = {{"Check &Out", p1}, {"Check &In", p2}, {"Check &Out", p2}, {"&Release", p3}};
    // One path serves both check-outs, as the check-in between them takes the working file away.
    saveTo = tempPath("out.txt");
    for (const auto& step : steps) {
        pick(step.project);
        if (QString::fromLatin1(step.command) == "Check &In")
            whenModal<frmCheckIn>([](frmCheckIn* dialog) { press(dialog, "&OK"); });
        ASSERT_TRUE(button(*w, step.command)->isEnabled()) << step.command;
        QTest::mouseClick(button(*w, step.command), Qt::LeftButton);
        EXPECT_EQ(w->projectField()->id(), step.project) << step.command;
        EXPECT_EQ(db().scalar("SELECT FileID FROM reflib WHERE id = ?", {entry}).toInt(), step.project) << step.command;
    }
}

TEST(DocumentHistoryWindowTest, TheCommentShowsBesideALongPath)
{
    // A copy checked out deep in the user's folders: the comment of the check-in
    // is what the history is read for.
    const QString path = QStringLiteral("/home/ann/Documents/Clients/Karen White/Planning 2026/Working copies/"
                                        "Investment_Policy_Statement_final_revised.txt");
    const QString comment = QStringLiteral("Added the fee schedule");
    const QList<DocHistoryRow> rows{{.id = 1,
                                     .userId = 5,
                                     .action = QStringLiteral("Check In"),
                                     .when = QDateTime(QDate(2026, 12, 20), QTime(10, 57)),
                                     .computerName = QStringLiteral("vm"),
                                     .path = path,
                                     .comment = comment}};
    // The dialog takes its rows ready-made and asks the function for the name of a user id, so no
    // database is needed here.
    frmDocumentHistory dialog(rows, QStringLiteral("plan.txt"), [](int) { return QStringLiteral("Ann Tester"); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* grid = dialog.findChild<QTableWidget*>("gridHistory");
    ASSERT_NE(grid, nullptr);
    const int commentColumn = 5;
    // The left edge of the comment column plus the width of the comment's text must lie within the
    // viewport, so that the comment is read whole without scrolling although the path beside it is
    // long.
    EXPECT_LE(grid->horizontalHeader()->sectionViewportPosition(commentColumn)
                  + grid->fontMetrics().horizontalAdvance(comment),
              grid->viewport()->width());
    // The path, shown shortened, is there whole under the pointer.
    EXPECT_EQ(grid->item(0, 4)->toolTip(), path);
}

// The check-in dialog worked without the mouse: Tab leaves the comment box, Space ticks "Keep
// Checked Out", and Return accepts the dialog from there.
TEST(CheckInDialogTest, TheKeyboardAloneLeavesTheCommentsAndChecksIn)
{
    frmCheckIn dialog;
    dialog.setFormType(frmCheckIn::CheckIn);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* comments = dialog.findChild<QPlainTextEdit*>("txtComments");
    ASSERT_NE(comments, nullptr);
    comments->setFocus();
    QTest::keyClicks(comments, "edited it");
    // Tab goes on to "Keep Checked Out", as from any other box of the dialog.
    QTest::keyClick(comments, Qt::Key_Tab);
    EXPECT_EQ(comments->toPlainText(), "edited it");
    auto* keep = dialog.findChild<QCheckBox*>();
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->hasFocus());
    QTest::keyClick(keep, Qt::Key_Space);
    // A check box does not use Return, so the key passes to the dialog, which presses its default
    // button. Cancelled being false shows that this button is the accepting one.
    QTest::keyClick(keep, Qt::Key_Return);
    EXPECT_FALSE(dialog.Cancelled);
    EXPECT_TRUE(dialog.KeepCheckedOut());
    EXPECT_EQ(dialog.Comments(), "edited it");
}

} // namespace
