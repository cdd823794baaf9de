// The projects view's library tab: the documents filed under the project,
// Get Copy through the grid services, mailing a copy and checking out, each
// only where the user's permission bits allow it.

#include "ProjectsTestSupport.h"

#include "controls/GridServices.h"
#include "projects/LibraryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tavrell;
using namespace tavrell::projects;
using namespace tavrell::test;

namespace {

// Gives the view a document library and replaces the save dialog, the mail folder and the grid's
// Get Copy by members of the fixture. A test sets the answers beforehand and reads afterwards what
// was asked for or copied.
class ProjectsLibraryTabTest : public ProjectsViewFixture {
protected:
    void prepare() override
    {
        access.rights << rightIndex(Right::Library);
        // Stored here and run when it is handed the services. The library service is what brings
        // the library tab: ProjectsTabsTest, on the same base without this step, finds five tabs
        // and no library among them.
        adjustServices = [this](ProjectsServices& services) {
            services.library = std::make_shared<LibraryStore>(db(), access, DocPermission::Default,
                                                              QStringLiteral("DESK-A"));
            // Stands in for the save dialog: it notes the proposed name and answers with saveTo.
            // As long as a test leaves saveTo unset, the dialog counts as cancelled, so a
            // check-out that should succeed needs it set first.
            services.askSaveFileName = [this](const QString& proposed, QWidget*) {
                asked << proposed;
                return saveTo;
            };
            // A temporary folder of the fixture's own, so copies of different tests cannot collide
            // and they vanish with the fixture.
            services.mailFolder = [this] { return mailFolder.path(); };
        };
        // Records a request as document id and title: document 12 asked for as Will.txt becomes
        // "12/Will.txt".
        controls::gridServices().getDocCopy = [this](int docId, const QString& title) {
            copies << QStringLiteral("%1/%2").arg(docId).arg(title);
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture but is kept by the process-wide grid services, so it is
        // cleared before the fixture is gone.
        controls::gridServices().getDocCopy = nullptr;
        ProjectsViewFixture::TearDown();
    }
    /// A library item of `owner` filed under `projectId`, with a stored document.
    int libraryItem(int projectId, const QString& title, int owner = 5)
    {
        const QString path = tempPath(title + ".txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content of " + title.toUtf8());
        f.close();
        // The content goes in first because the library entry needs its key as DocID. The two keys
        // are not interchangeable: this helper returns the entry's, while history and permission
        // rows are kept under the document's.
        const int docId = int(db().insertReturningKey("INSERT INTO RefDocuments (Document) VALUES (?)",
                                                      {QByteArray("content of ") + title.toUtf8()}));
        // The stored document name is the title with ".txt" added, so "Will" is proposed, copied
        // and mailed as "Will.txt" unless a test changes doctitle afterwards.
        return int(db().insertReturningKey(
            "INSERT INTO reflib (IsBook, ParentID, title, script, userid, FileID, DocID, doctitle, CheckedOutPath, "
            "CheckedOutComputerName) VALUES (?, 0, ?, '', ?, ?, ?, ?, '', '')",
            {false, title, owner, projectId, docId, title + ".txt"}));
    }
    // Leads from the entry id that libraryItem() returns to the id that Get Copy, DocumentHistory
    // and DocumentPermissions use.
    int docOf(int entry) { return db().scalar("SELECT DocID FROM reflib WHERE id = ?", {entry}).toInt(); }
    // Reads the titles from column 1 in the order shown. Rows whose key is empty or "-1" are
    // passed over and blank titles dropped, so an empty list means that no document is shown. The
    // grid's view and its own model are asked with the same row number.
    QStringList shownTitles()
    {
        QStringList titles;
        auto* model = view->RelLibrary->view()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (!view->RelLibrary->model()->key(r).isEmpty() && view->RelLibrary->model()->key(r) != "-1")
                titles << model->index(r, 1).data().toString();
        titles.removeAll(QString());
        return titles;
    }
    // Clicks the middle of the title cell, so the selection and the button states change the way
    // they do for a user. The library tab has to be shown first, since its grid does not exist
    // before that.
    void selectRow(int row)
    {
        QTableView* table = view->RelLibrary->view();
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QString saveTo;
    QStringList asked;
    QStringList copies;
    QTemporaryDir mailFolder;
};
TAVRELL_BOTH_ENGINES(ProjectsLibraryTabTest);

TEST_P(ProjectsLibraryTabTest, TheTabListsTheProjectsDocumentsOfVisibleOwnersWithoutRowCommands)
{
    const int id = project("P-1", client);
    const int other = project("P-2", client);
    libraryItem(id, "Will");
    libraryItem(id, "Deed", 6);
    libraryItem(id, "Hidden", 9);   // an owner the user does not see
    libraryItem(other, "Elsewhere");
    open(id);
    EXPECT_EQ(view->tabProjects->tabText(int(ProjectTab::Library)), " &Library");
    clickTab(ProjectTab::Library);
    ASSERT_NE(view->RelLibrary, nullptr);
    // Ordered by title, not by insertion: Will was stored first and yet follows Deed. Owner 6 is
    // visible to user 5, so Deed is listed although it is another user's.
    EXPECT_EQ(shownTitles(), (QStringList{"Deed", "Will"}));
    for (QPushButton* b : {view->tabButtons.cmdNew, view->tabButtons.cmdEdit, view->tabButtons.cmdDelete})
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
    EXPECT_TRUE(view->tabButtons.cmdAttach->isVisible());
    // Get Copy follows the selected row (the grid selects its first).
    EXPECT_EQ(view->tabButtons.cmdAttach->isEnabled(), view->RelLibrary->selectedRow() >= 0);
}

TEST_P(ProjectsLibraryTabTest, GetCopyGoesThroughTheGridServicesOnlyWithTheViewBit)
{
    const int id = project("P-1", client);
    const int mine = libraryItem(id, "Will");
    const int theirs = libraryItem(id, "Deed", 6);
    // User 5 does get a permission row for the other owner's document, but with the history bit
    // alone. Having some permission must not be enough for Get Copy.
    db().Execute("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES (?, 5, ?)",
                 {docOf(theirs), DocPermission::ViewHistory});
    open(id);
    clickTab(ProjectTab::Library);
    // The rows stand in title order, so row 0 is Deed of owner 6 and row 1 is the user's Will. The
    // offered case has to stay last, because the click after the loop acts on the row it leaves
    // selected.
    const struct {
        const char* name;
        int row;
        bool offered;
    } cases[] = {{"another's document without View", 0, false}, {"the user's own document", 1, true}};
    for (const auto& c : cases) {
        selectRow(c.row);
        EXPECT_EQ(view->tabButtons.cmdAttach->isEnabled(), c.offered) << c.name;
        EXPECT_TRUE(view->tabButtons.cmdAttach2->isEnabled()) << c.name;   // Properties for any row
    }
    QTest::mouseClick(view->tabButtons.cmdAttach, Qt::LeftButton);
    EXPECT_EQ(copies, QStringList{QStringLiteral("%1/Will.txt").arg(docOf(mine))});
}

TEST_P(ProjectsLibraryTabTest, TheSecondButtonSaysWhatItDoesOnEachTabWhateverTabCameBefore)
{
    const int id = project("P-1", client);
    open(id);
    // The contacts come twice because the second visit shows whether a caption stayed behind from
    // the library. Going from contacts to library shows the same for the tool tip, which has to
    // become empty again.
    for (const ProjectTab tab : {ProjectTab::RelatedContacts, ProjectTab::Library, ProjectTab::RelatedContacts}) {
        SCOPED_TRACE(projectTabCaption(tab).toStdString());
        clickTab(tab);
        const bool contacts = tab == ProjectTab::RelatedContacts;
        EXPECT_EQ(view->tabButtons.cmdAttach2->text(), contacts ? "Business Card" : "Properties");
        EXPECT_EQ(view->tabButtons.cmdAttach2->toolTip(), contacts ? "View Contact's Business Card" : "");
    }
}

TEST_P(ProjectsLibraryTabTest, CheckOutFromTheTabProposesOnlyTheNameOfAStoredNameWithAFolder)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Will");
    // The stored name brings a folder along. Just its last part may reach the dialog, so that the
    // stored folder does not decide where the file lands: "/etc/xdg/autostart/Will.desktop" is
    // proposed as "Will.desktop".
    db().Execute("UPDATE reflib SET doctitle = '/etc/xdg/autostart/Will.desktop' WHERE id = ?", {entry});
    open(id);
    clickTab(ProjectTab::Library);
    selectRow(0);
    view->RelLibrary->runExtra3();   // the dialog cancelled: nothing is taken
    EXPECT_EQ(asked, QStringList{"Will.desktop"});
    // CheckedOutBy may be null for an entry nobody holds, and COALESCE turns that into 0, so null
    // and 0 both count as not taken.
    EXPECT_EQ(db().scalar("SELECT COALESCE(CheckedOutBy, 0) FROM reflib WHERE id = ?", {entry}).toInt(), 0);
}

TEST_P(ProjectsLibraryTabTest, CheckOutFromTheTabTakesTheDocumentOnceAndLogsIt)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Will");
    open(id);
    clickTab(ProjectTab::Library);
    selectRow(0);
    // With an answer ready for the dialog, the same command that takes nothing when cancelled goes
    // on to write the file here.
    saveTo = tempPath("working.txt");
    view->RelLibrary->runExtra3();
    EXPECT_EQ(asked, QStringList{"Will.txt"});
    EXPECT_EQ(db().scalar("SELECT CheckedOutBy FROM reflib WHERE id = ?", {entry}).toInt(), 5);
    EXPECT_EQ(db().scalar("SELECT CheckedOutPath FROM reflib WHERE id = ?", {entry}).toString(), saveTo);
    // The workstation name is the one given to LibraryStore in prepare(), not the name of the
    // machine that runs the test.
    EXPECT_EQ(db().scalar("SELECT CheckedOutComputerName FROM reflib WHERE id = ?", {entry}).toString(), "DESK-A");
    EXPECT_EQ(count("DocumentHistory", "Action = 'Check Out' AND DocID = ?", {docOf(entry)}), 1);
    QFile file(saveTo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "content of Will");

    // Taken: the command is no longer offered, and run anyway it is refused.
    QStringList before = messages.texts();
    // Calling the command directly goes past its disabled menu item, so the command has to refuse
    // by itself. The history keeps its one row and the user gets a further message, whose wording
    // is left open here.
    view->RelLibrary->runExtra3();
    EXPECT_EQ(count("DocumentHistory", "Action = 'Check Out'"), 1);
    EXPECT_GT(messages.texts().size(), before.size());
}

TEST_P(ProjectsLibraryTabTest, ADocumentCheckedInElsewhereIsOfferedForCheckOutAgainAtTheNextActivation)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Will");
    // Held by the same user at the same workstation, and check-out is still not on offer: the
    // command depends on the document being free, not on who holds it.
    db().Execute("UPDATE reflib SET CheckedOutBy = 5, CheckedOutPath = ?, CheckedOutComputerName = 'DESK-A' "
                 "WHERE id = ?",
                 {tempPath("held.txt"), entry});
    open(id);
    clickTab(ProjectTab::Library);
    selectRow(0);
    // Fetched once and asked again after the reload, so the menu has to keep this action and
    // update it. A menu built anew would leave the pointer dangling.
    QAction* checkOut = view->RelLibrary->popupMenu()->findChild<QAction*>("mnExtra3");
    ASSERT_TRUE(checkOut);
    EXPECT_FALSE(checkOut->isEnabled());
    // The library window checks it in and stamps the projects.
    db().Execute("UPDATE reflib SET CheckedOutBy = NULL, CheckedOutPath = '', CheckedOutComputerName = '' "
                 "WHERE id = ?",
                 {entry});
    // The UPDATE goes past the library store, so the stamp is set by hand. The activation then
    // sees that it moved and reads the list again.
    stamps->SetDataChanged(ChangeKind::Projects);
    view->tbActivate();
    EXPECT_TRUE(checkOut->isEnabled());
}

// A document whose entry was deleted at another workstation after the tab
// was filled: mailing it or checking it out did nothing at all, without a word.
TEST_P(ProjectsLibraryTabTest, MailingOrCheckingOutAnEntryDeletedElsewhereSaysSoAndTheRowGoes)
{
    const int id = project("P-1", client);
    const struct {
        const char* name;
        bool mail;
    } cases[] = {{"mailed", true}, {"checked out", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass files a new entry under the same project. That "Will" is then the single title
        // shown also proves that the deleted entry of the pass before does not come back.
        const int entry = libraryItem(id, "Will");
        open(id);
        clickTab(ProjectTab::Library);
        selectRow(0);
        ASSERT_EQ(shownTitles(), QStringList{"Will"});
        // Deleted after the grid was filled and the row selected, so the command starts from a row
        // whose entry no longer exists.
        db().Execute("DELETE FROM reflib WHERE id = ?", {entry});
        // The three records are emptied just before the command, so what they hold afterwards
        // comes from it alone.
        messages.clear();
        mailed.clear();
        asked.clear();
        if (c.mail)
            view->RelLibrary->runExtra2();
        else
            view->RelLibrary->runExtra3();
        EXPECT_EQ(messages.texts(), QStringList{"This library entry no longer exists."});
        EXPECT_TRUE(mailed.isEmpty());
        EXPECT_TRUE(asked.isEmpty()) << "no save dialog for it";
        // The row may go after the command has returned. The wait runs the event loop in steps of
        // 10 ms, at most 100 of them, so a row that stays fails the test after about a second.
        for (int i = 0; i < 100 && !shownTitles().isEmpty(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(shownTitles().isEmpty());
    }
}

TEST_P(ProjectsLibraryTabTest, MailingADocumentSendsAPrivateCopyAndLogsIt)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Will");
    open(id);
    clickTab(ProjectTab::Library);
    selectRow(0);
    view->RelLibrary->runExtra2();
    const QString copy = QDir(mailFolder.path()).filePath("Will.txt");
    // A mailing is recorded as the title, a bar and the path of the copy. The history row below
    // has to name that same path.
    EXPECT_EQ(mailed, QStringList{QStringLiteral("Will|") + copy});
    EXPECT_EQ(count("DocumentHistory", "Action = 'Emailed Copy' AND DocID = ? AND Path = ?", {docOf(entry), copy}), 1);
    // The mask picks out the read bits of the group and of others, and both have to be off. The
    // owner's own bits are not judged.
    EXPECT_EQ(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST_P(ProjectsLibraryTabTest, TwoDocumentsOfOneNameAreMailedEachWithItsOwnCopy)
{
    const int id = project("P-1", client);
    const int will = libraryItem(id, "Will");
    const int other = libraryItem(id, "Will of the spouse");
    // The file names now collide while the titles still differ, which keeps the rows in a known
    // order: "Will" is row 0 and "Will of the spouse" is row 1.
    db().Execute("UPDATE reflib SET doctitle = 'Will.txt' WHERE id = ?", {other});
    open(id);
    clickTab(ProjectTab::Library);
    // The mail program reads the first copy when it sends, after the second was made.
    for (int row : {0, 1}) {
        selectRow(row);
        view->RelLibrary->runExtra2();
    }
    ASSERT_EQ(mailed.size(), 2);
    // Takes everything after the first bar, which is the path of the copy.
    const QString first = mailed[0].section(u'|', 1);
    const QString second = mailed[1].section(u'|', 1);
    EXPECT_NE(first, second);
    // The first copy holds "Will.txt", so the second gets a number before the extension, which
    // keeps the file's type.
    EXPECT_EQ(QFileInfo(second).fileName(), "Will (2).txt");
    // Each file is compared with its own stored document. The contents differ, "content of Will"
    // against "content of Will of the spouse", so a first copy overwritten by the second would
    // show here.
    for (const auto& [path, entry] : {std::pair{first, will}, std::pair{second, other}}) {
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(copy.readAll(), db().scalar("SELECT document FROM RefDocuments WHERE id = ?", {docOf(entry)}).toByteArray());
        EXPECT_EQ(count("DocumentHistory", "Action = 'Emailed Copy' AND DocID = ? AND Path = ?", {docOf(entry), path}), 1);
    }
}

// The mail program answers whether it took the message: a copy that never
// left is not in the document's history, and the command works again.
TEST_P(ProjectsLibraryTabTest, EmailedCopyIsLoggedOnlyWhenTheMailProgramTookIt)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Will");
    open(id);
    clickTab(ProjectTab::Library);
    selectRow(0);
    QAction* mail = nullptr;
    for (QAction* a : view->RelLibrary->popupMenu()->actions())
        if (a->text() == QLatin1String("Ema&il Document"))
            mail = a;
    ASSERT_NE(mail, nullptr);
    ASSERT_TRUE(mail->isEnabled());
    struct Case {
        bool starts;
        int logged;
    } cases[] = {{false, 0}, {false, 0}, {true, 1}};
    // Two refused starts in a row leave the history without a row, and the third, taken one adds
    // exactly one. An attempt is recorded in mailed in either case, and since trigger() does
    // nothing on a disabled action, this also shows that a failure leaves the command enabled.
    for (const Case& c : cases) {
        mailStarts = c.starts;
        mailed.clear();
        mail->trigger();
        EXPECT_EQ(mailed.size(), 1);
        EXPECT_EQ(count("DocumentHistory", "Action = 'Emailed Copy' AND DocID = ?", {docOf(entry)}), c.logged);
    }
}

TEST_P(ProjectsLibraryTabTest, ALongDocumentNameLeavesTheDescriptionInSight)
{
    const int id = project("P-1", client);
    const int entry = libraryItem(id, "Engagement letter");
    // A column sized to fit this name would push the description out of sight, which is what the
    // widths below rule out.
    db().Execute("UPDATE reflib SET doctitle = ?, script = ? WHERE id = ?",
                 {QStringLiteral("Engagement letter for the family trust, signed by both trustees, %1.docx")
                      .arg(QString(40, u'x')),
                  QStringLiteral("Signed copy"), entry});
    open(id);
    clickTab(ProjectTab::Library);
    QTableView* table = view->RelLibrary->view();
    const QFontMetrics metrics = table->horizontalHeader()->fontMetrics();
    // The opening size of the test's view, then narrower and wider.
    for (int width : {0, 800, 1500}) {
        SCOPED_TRACE(width);
        if (width > 0)
            view->resize(width, 650);
        // A resize reaches the layout and the columns through events, so the positions are read
        // after those have run.
        QCoreApplication::processEvents();
        const int room = table->viewport()->width();
        const int description = table->columnViewportPosition(3);
        // The description's heading has to fit whole behind the start of column 3. With a heading
        // 150 pixels wide and a viewport of 700, the column may start at 550 at the latest.
        EXPECT_LE(description + metrics.horizontalAdvance("Description/Comments"), room)
            << "the description starts at " << description << " in a viewport of " << room;
        // 3000 / 15 is 200, so the name's column gives way to the description but not below 200
        // pixels.
        EXPECT_GE(table->columnWidth(2), 3000 / 15) << "the document name is cut below its width";
        // A negative position would mean that the grid had scrolled sideways and hidden the name
        // to bring the description into view.
        EXPECT_GE(table->columnViewportPosition(2), 0);
    }
}

} // namespace

namespace {

TEST_P(ProjectsLibraryTabTest, ADocumentFiledUnderTheProjectElsewhereShowsAtTheNextActivation)
{
    const int id = project("P-1", client);
    libraryItem(id, "Will");
    // Stored under project 0, so the opened project does not list it until the update below files
    // it there.
    const int later = libraryItem(0, "Deed");
    open(id);
    clickTab(ProjectTab::Library);
    EXPECT_EQ(shownTitles(), QStringList{"Will"});
    // The library window files the entry under the project and stamps the projects.
    db().Execute("UPDATE reflib SET FileID = ? WHERE id = ?", {id, later});
    stamps->SetDataChanged(ChangeKind::Projects);
    // The tab stays shown throughout, so the longer list can come only from a reload during this
    // activation.
    view->tbActivate();
    EXPECT_EQ(shownTitles(), (QStringList{"Deed", "Will"}));
}

TEST_P(ProjectsLibraryTabTest, TheDescriptionShowsAsItsTextNotItsMarkup)
{
    const int id = project("P-1", client);
    // toHtml() returns a complete HTML document with its head and styles, much more than the
    // fragment set here. None of that may reach the cell.
    QTextDocument written;
    written.setHtml(QStringLiteral("<p>Signed <b>copy</b> &amp; kept</p><p>Second line</p>"));
    // The three descriptions need different readings: HTML, RTF and plain text. The last one
    // guards the others, as "a <b> c" has to stay whole and simply dropping whatever stands in
    // angle brackets would damage it.
    const struct {
        const char* name;
        QString script;
        QString shown;
    } cases[] = {
        {"the library window's rich text", written.toHtml(), QStringLiteral("Signed copy & kept\nSecond line")},
        {"RTF of an old office", QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Old \\b note\\b0}"),
         QStringLiteral("Old note")},
        {"plain text with a tag-like part", QStringLiteral("a <b> c"), QStringLiteral("a <b> c")},
    };
    // The name of the case serves as the entry's title. The shown text is found again by it,
    // because the rows do not follow the order of the cases.
    for (const auto& c : cases)
        db().Execute("UPDATE reflib SET script = ? WHERE id = ?", {c.script, libraryItem(id, QString::fromLatin1(c.name))});
    open(id);
    clickTab(ProjectTab::Library);
    auto* model = view->RelLibrary->view()->model();
    QHash<QString, QString> shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown.insert(model->index(r, 1).data().toString(), view->RelLibrary->model()->cellText(r, 3));
    // Trimming takes blanks and line ends from the two ends only, so the line break between the
    // two paragraphs still has to be there.
    for (const auto& c : cases)
        EXPECT_EQ(shown.value(QString::fromLatin1(c.name)).trimmed(), c.shown) << c.name;
}

} // namespace
