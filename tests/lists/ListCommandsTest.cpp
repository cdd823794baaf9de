/*
 * Runs the commands of the list view (toolbar keys, menus, drag and drop, splitting, merging)
 * against a database and checks the outcome in both the view and the tables. The base fixture
 * supplies the data, the view and the recorders for messages, printing and outreach; the fixture
 * here adds one more contact list and a scripted record picker. A test changes rows or rights
 * first, opens the view, fires a command by its key and then reads the member rows, the stored
 * totals and the tree apart from each other. Commands that open a dialog block until it closes, so
 * the code that answers the dialog is set up before the command is fired.
 */
#include "ListsViewFixture.h"
#include "foundation/RecSet.h"

#include "catalog/ListStore.h"
#include "catalog/ui/SelectListDialog.h"
#include "controls/RecordPicker.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "lists/ui/frmListEdit.h"
#include "lists/ui/frmSplitList.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/frmProperties.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace {

/// The Find dialog as the tests answer it: the ids it hands back, or a cancel.
struct ScriptedPicker : controls::RecordPicker {
    // A test fills `picked` before it fires the command. An empty `picked` gives -1, the cancel;
    // otherwise the ids are handed over with 1.
    int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList&) override
    {
        // Saved before the outcome is decided, so the request can be checked after a cancelled
        // pick too.
        asked = request;
        ids = picked;
        return picked.isEmpty() ? -1 : 1;
    }
    // Answers 0 and leaves the text argument untouched.
    int QuickEntry(RecordKind, const QString&, QString&) override { return 0; }
    QList<int> picked;
    // Holds the last request only; each further pick overwrites it.
    controls::PickRequest asked;
};

/// Pat's lists as in the view's tests, and "Delta" (contacts 90 to 110, Pat's).
class ListCommandsTest : public test::ListsViewTest {
protected:
    void SetUp() override
    {
        ListsViewTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so
        // this one would go on and use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The 21 is the stored total. It has to agree with the member rows added next, ids 90 to
        // 110 with both ends counted, because tests read the Total column and the rows separately.
        delta = addList("Delta", ltContacts, Pat, {}, 21);
        addMembers(delta, 90, 110);
        // Registers the address of a fixture member, so TearDown has to take it back before the
        // fixture is destroyed.
        controls::setRecordPicker(&picker);
    }
    void TearDown() override
    {
        // Withdrawn first, since the registered pointer would otherwise outlive the picker it
        // points to.
        controls::setRecordPicker(nullptr);
        ListsViewTest::TearDown();
    }
    /// "Found": the contacts whose surname holds "S29" (ids 1 to 10), stored with its condition.
    qint32 addSurnameList()
    {
        ListStore store(db(), t.dd, Visibility::owners({Pat, Sam}));
        ListDefinition def;
        def.tableFlags = qtClients | qtClntUdf | qtClntUdf2;
        def.conditions = {t.condition("clients", "Surname", "ANY", "S29")};
        // The definition is run before it is saved because the save takes the query the run
        // produced. The id returned is the one the tests use as the list's key.
        const ListRun run = store.RunListQuery(def);
        return store.SaveListDefinition(0, "Found", def, Pat, &run.query);
    }
    /// Every right but `right` (and seeing every contact).
    void denyRight(int right)
    {
        // One character stands for each right, '1' granted and '0' denied, and positions count
        // from 0: denyRight(63) clears the 64th character.
        QString rights(245, u'1');
        rights[right] = u'0';
        // A string of ones would also let the user see the contacts of every owner, so this right
        // is cleared whichever right the test is about.
        rights[rightIndex(Right::AccessAllClientsAndNonClients)] = u'0';
        m_session.rights.setLevelRights(rights);
    }
    // An empty string means that no list is chosen.
    QString chosen() const { return m_view->chosenList() ? m_view->chosenList()->name : QString(); }
    // Counts the member rows themselves. `storedTotal` reads the Total column instead, and a test
    // that checks both shows that a command kept the two in step.
    int memberCount(qint32 list) { return db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(); }
    int storedTotal(qint32 list) { return db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(); }
    // An empty or null result also converts to 0, so a status of 0 proves a member is there only
    // together with a member count.
    int statusOf(qint32 list, qint32 member)
    {
        return db().scalar("SELECT Status FROM listmmbr WHERE ListID = ? AND LstMemID = ?", {list, member}).toInt();
    }
    // Compares the whole text of the first column and gives the first match, or null when the view
    // shows no list of that name.
    QTreeWidgetItem* item(const QString& name) const
    {
        for (int i = 0; i < m_view->lvwLists->topLevelItemCount(); ++i)
            if (m_view->lvwLists->topLevelItem(i)->text(0) == name)
                return m_view->lvwLists->topLevelItem(i);
        return nullptr;
    }
    /// Selects grid rows `first` to `last` as a user's Shift+click would.
    void selectRows(int first, int last)
    {
        QTableView* grid = m_view->flxResultsList->view();
        // The current row is set first because that call can change the selection as well; the
        // range selected next replaces it. The current row stays at `first`, which matters for
        // commands that act on the current row and not on the selection.
        grid->setCurrentIndex(grid->model()->index(first, 2));
        grid->selectionModel()->select(QItemSelection(grid->model()->index(first, 0), grid->model()->index(last, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    /// Drags the selected member rows over the list `name` and drops them there.
    void dropOn(const QString& name, Qt::KeyboardModifiers modifiers)
    {
        // A scroll area receives its drag events through the viewport, and the item rectangles
        // below are in viewport coordinates too, so the events go there and not to the tree
        // itself.
        QWidget* viewport = m_view->lvwLists->viewport();
        QTreeWidgetItem* target = item(name);
        // A name that is not in the tree, such as "", gives a point near the bottom left corner, 3
        // pixels above the edge. That is empty space as long as the lists do not fill the
        // viewport.
        const QPoint at = target ? m_view->lvwLists->visualItemRect(target).center() : QPoint(5, viewport->height() - 3);
        QMimeData data;
        // Only the format matters to the drop here: the payload is the same "1" for any selection,
        // and the members that travel are the rows selected in the grid.
        data.setData(Lists::memberDragType(), QByteArray("1"));
        // Enter, move and drop follow each other as in a real drag. Both actions are offered each
        // time, so the modifier alone tells a copy (none) from a move (Shift).
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &drop);
    }
    // Writes the toolbar as text, in order: "|" for a separator and "key=tooltip" for a button, so
    // one comparison covers keys, tooltips, grouping and order.
    QStringList toolbar() const
    {
        QStringList out;
        for (QAction* a : m_toolbar->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->data().toString() + u'=' + a->toolTip());
        return out;
    }

    ScriptedPicker picker;
    // The id of "Delta", given anew in each SetUp.
    qint32 delta = 0;
};

TEST_P(ListCommandsTest, TheToolbarAndMenusCarryThePartsKeys)
{
    open();
    EXPECT_EQ(toolbar(), (QStringList{"|", "New=New List", "Edit=Edit List", "Delete=Delete List", "Print=Print List", "|",
                                      "RefreshList=Update List With New Members", "RepopulateList=Repopulate List", "|",
                                      "DocMerge=Merge List with a Document", "|", "AddMember=Add Member to List",
                                      "DeleteMember=Remove Member from List", "|", "CallList=Call Contact List",
                                      "LoadList=Load List", "|"}));
    QAction* merge = nullptr;
    for (QAction* a : m_toolbar->actions())
        if (a->data() == "DocMerge")
            merge = a;
    // Stops the test here if the button or its menu is missing, since the menu is dereferenced
    // below.
    ASSERT_TRUE(merge && merge->menu());
    QStringList items;
    // Each item carries two strings: its own key as data and, in the "tag" property, the merge it
    // stands for. The click handler is given both.
    for (QAction* a : merge->menu()->actions())
        items << a->data().toString() + u':' + a->text() + u':' + a->property("tag").toString();
    EXPECT_EQ(items, (QStringList{"Merge1:Merge List with a Document:DocMerge", "Merge2:Make envelopes for this List:EnvMerge",
                                  "Merge3:Make labels for this List:LabelMerge"}));

    // The envelope item runs the envelope merge, not the button's document merge.
    QAction* envelopes = merge->menu()->actions().at(1);
    m_view->tbButtonMenuClick(1, envelopes->data().toString(), envelopes->property("tag").toString());
    m_view->tbClick("DocMerge");
    // The recorder keeps the order of the runs, and both name Alpha, the list chosen when the view
    // opens.
    EXPECT_EQ(outreach.runs, (QStringList{"EnvMerge:Alpha", "DocMerge:Alpha"}));

    shell::ActionMenus menus = shell::ActionMenus::make(m_view.get());
    m_view->GoMenu(menus);
    QStringList list;
    // Hidden items are written as "hidden", so an item that vanishes fails the comparison. A bare
    // "=" is an entry with neither text nor key, and "Merge=" and "&Tools=" have a text but no
    // key.
    for (QAction* a : menus.mnMenu)
        list << (a->isVisible() ? a->text() + u'=' + a->data().toString() : QStringLiteral("hidden"));
    EXPECT_EQ(menus.mnActions1->title(), "&List");
    EXPECT_EQ(list, (QStringList{"&New List...=New", "&Edit List...=Edit", "&Delete List=Delete", "&Print List=Print", "=",
                                 "&Repopulate List=RepopulateList", "&Update with New Members=RefreshList", "=", "Merge=",
                                 "&Call Contact List=CallList", "&Tools=", "Load List=LoadList", "E-&Mail List=Email", "=",
                                 "&Properties...=Properties"}));
    EXPECT_EQ(menus.mnSubMenu2.at(0)->text(), "&Merge Lists");
    EXPECT_EQ(menus.mnSubMenu2.at(1)->data(), "ListSplit");
    EXPECT_EQ(menus.mnActions2->title(), "&Members");
    EXPECT_EQ(menus.mnMenu2.at(0)->data(), "AddMember");
    EXPECT_EQ(menus.mnMenu2.at(3)->text(), "Go To");
    EXPECT_FALSE(menus.mnMenu2.at(4)->isVisible());
    shell::ReportMenus reports = shell::ReportMenus::make(m_view.get());
    m_view->GoReportsMenu(reports);
    EXPECT_FALSE(reports.mnReports->menuAction()->isVisible());

    // An unknown key, or the empty tag of a hidden item, does nothing.
    messages.clear();
    m_view->tbClick("");
    // Keys are matched by case: "Delete" would ask a question here, while "delete" is unknown.
    m_view->tbClick("delete");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(memberCount(alpha), 100);
}

TEST_P(ListCommandsTest, WithoutTheProgramsOutreachNoMergeOrCallIsOffered)
{
    open();
    // A view made without outreach, print or Go To offers none of them.
    activities::TasksServices tasks{db(), m_session, *m_stamps};
    // The braces end after `tasks`, so the services that follow in the struct keep their defaults.
    Lists bare(ListsServices{db(), m_session, *m_stamps, t.dd, *m_master, *m_options, tasks});
    bare.tbLoad(0, {}, {});
    QToolBar tb;
    bare.GoTB(&tb);
    QStringList keys;
    for (QAction* a : tb.actions())
        if (!a->isSeparator())
            keys << a->data().toString();
    // Against the full toolbar, Print, DocMerge, CallList and LoadList are gone, while the
    // commands that need only the database and the picker remain.
    EXPECT_EQ(keys, (QStringList{"New", "Edit", "Delete", "RefreshList", "RepopulateList", "AddMember", "DeleteMember"}));
    EXPECT_FALSE(bare.enabledCommands().contains("GoTo"));
}

TEST_P(ListCommandsTest, ANewListBelongsToTheChosenEmployeeOrTheUser)
{
    struct Case {
        const char* name;
        int employee;  ///< 0: none chosen in the picker
        int owner;
    };
    const Case cases[] = {{"nobody chosen: the user", 0, Pat}, {"Sam chosen", Sam, Sam}};
    for (const Case& c : cases) {
        // Each case starts from a newly opened view, so the employee chosen in one case does not
        // reach the next.
        open();
        m_view->txtEmployee->setId(c.employee);
        // Lets events caused by the new employee id be handled before the command reads it.
        QCoreApplication::processEvents();
        // No case expects -1, so a wizard that never opens fails the check below.
        int owner = -1;
        // The handler has to be set before the click: "New" does not return until the wizard is
        // closed, and the handler is what closes it. The owner is read while the wizard still
        // exists.
        test::whenModal<frmListEdit>([&](frmListEdit* wizard) {
            owner = wizard->wizard().ownerId();
            wizard->btnCancel->click();
        });
        m_view->tbClick("New");
        EXPECT_EQ(owner, c.owner) << c.name;
    }
}

// Counting from 0, deleting Delta at 2 chooses Beta at 1, and deleting Gamma at 3 chooses Delta at
// 2. Alpha at 0 has nothing before it, so Beta, which moves up to 0, is chosen.
TEST_P(ListCommandsTest, DeleteAsksThenChoosesTheListBefore)
{
    struct Case {
        const char* name;
        const char* deleted;
        const char* chosenAfter;
    };
    // The lists stand Alpha, Beta, Delta, Gamma.
    const Case cases[] = {{"the first: the new first", "Alpha", "Beta"},
                          {"another: the one before", "Delta", "Beta"},
                          {"the last: the one before", "Gamma", "Delta"}};
    for (const Case& c : cases) {
        open();
        clickList(c.deleted);
        messages.clear();
        // Serves one question only. The second "Delete" below gets the default answer, which
        // consents.
        messages.answer(vbNo);
        m_view->tbClick("Delete");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure you want to delete list %1?").arg(c.deleted)})
            << c.name;
        EXPECT_EQ(messages.titles(), QStringList{"Confirm Delete?"}) << c.name;
        EXPECT_TRUE(item(c.deleted)) << c.name << ": No deletes nothing";
        m_view->tbClick("Delete");
        EXPECT_FALSE(item(c.deleted)) << c.name;
        EXPECT_EQ(chosen(), c.chosenAfter) << c.name;
        EXPECT_EQ(m_view->lvwLists->currentItem()->text(0), c.chosenAfter) << c.name;
        // Put the list back for the next case.
        const qint32 again = addList(c.deleted, QString(c.deleted) == "Alpha" || QString(c.deleted) == "Delta" ? 0 : 6, Pat);
        // The list put back is a new row, so `alpha` has to follow it to the new id.
        if (QString(c.deleted) == "Alpha")
            alpha = again;
    }
}

TEST_P(ListCommandsTest, DeletingAListDeletesItsMarketingPlanAndTellsTheSchedules)
{
    // A deleted list's plan activities stayed in the planner and on the start
    // page as "(L)" items of a list that no longer existed.
    for (qint32 list : {alpha, delta})
        for (const char* text : {"Call the list", "Mail the list"})
            db().Execute("INSERT INTO reminder (userid, listid, theText, StartD) VALUES (?, ?, ?, ?)",
                         {Pat, list, text, QDate(2026, 12, 21)});
    // A control row that belongs to no list. The doubled quote is how SQL writes one quote inside
    // a string.
    db().Execute("INSERT INTO reminder (userid, theText) VALUES (?, 'Nobody''s list')", {Pat});
    open();
    clickList("Alpha");
    // Read after the view is open and just before the command, so that a different stamp
    // afterwards comes from the deletion.
    const QVariant schedule = m_stamps->GetDataChanged(ChangeKind::Schedule);
    messages.answer(vbYes);
    m_view->tbClick("Delete");
    EXPECT_FALSE(item("Alpha"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE listid = ?", {alpha}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE listid = ?", {delta}).toInt(), 2) << "Delta keeps its plan";
    // The row without a list is counted whether the column holds 0 or null. It would be lost if
    // the deletion also matched rows that have no list.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE listid = 0 OR listid IS NULL").toInt(), 1);
    EXPECT_NE(m_stamps->GetDataChanged(ChangeKind::Schedule), schedule) << "the planner and the start page reload";
}

TEST_P(ListCommandsTest, DeletingTheOnlyListLeavesNothingChosen)
{
    // Leaves Alpha as the sole row, so there is neither a list before it nor a new first one to
    // choose.
    db().Execute("DELETE FROM lists WHERE id <> ?", {alpha});
    open();
    // No answer is set, so the question gets the default consent.
    m_view->tbClick("Delete");
    EXPECT_EQ(m_view->lvwLists->topLevelItemCount(), 0);
    EXPECT_EQ(m_view->chosenList(), nullptr);
    // The member rows have to go with the list; rows left behind would belong to an id that no
    // longer exists.
    EXPECT_EQ(memberCount(alpha), 0);
}

TEST_P(ListCommandsTest, ListMaintenanceNeedsTheRightToCreateAndDeleteLists)
{
    denyRight(63);
    open();
    // The message list has to equal the refusal exactly, so a command that asked its question or
    // opened its dialog before checking the right would fail too.
    for (const char* key : {"Delete", "RepopulateList", "RefreshList", "ListSplit", "ListMerge"}) {
        messages.clear();
        m_view->tbClick(key);
        EXPECT_EQ(messages.texts(),
                  QStringList{"You do not have the proper access for requested operation (Create/Delete Lists)."})
            << key;
    }
    EXPECT_EQ(memberCount(alpha), 100);
    // One more than the four lists the view shows: the tables also hold a list that is not among
    // them.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), 5);
}

TEST_P(ListCommandsTest, RepopulateAsksFirstNamingTheMembersItResets)
{
    open();
    messages.clear();
    messages.answer(vbNo);
    m_view->tbClick("RepopulateList");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(),
              "List \"Alpha\" has no conditions: repopulating removes all of its 100 members.  Repopulate it?");
    EXPECT_EQ(memberCount(alpha), 100) << "No changes nothing";
    // The vbNo was used up by the first question, so this one is answered with the default
    // consent.
    m_view->tbClick("RepopulateList");
    EXPECT_EQ(memberCount(alpha), 0) << "Yes empties a list without conditions";
    EXPECT_EQ(storedTotal(alpha), 0);
    // The second column of the tree shows the number of members and has to follow the stored
    // total.
    EXPECT_EQ(item("Alpha")->text(1), "0");

    // A list with conditions names the members whose statuses go.
    const qint32 found = addSurnameList();
    // Of the ten matches, three now have a status. With contact 200, added next at status 5, that
    // makes the 4 members the question names.
    db().Execute("UPDATE listmmbr SET Status = 3 WHERE ListID = ? AND LstMemID IN (1, 2, 3)", {found});
    // Contact 200 does not meet the surname condition, so repopulating has to drop it: 11 rows
    // before, 10 after.
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, 200, 5)", {found});
    // The list was written straight to the tables after the view had opened, so the view has to
    // read its lists again before "Found" can be clicked.
    m_view->FillListsView(true, false, true);
    clickList("Found");
    messages.clear();
    m_view->tbClick("RepopulateList");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("the statuses of 4 members are reset to \"None\""))
        << messages.texts().first().toStdString();
    EXPECT_EQ(statusOf(found, 1), 0);
    EXPECT_EQ(memberCount(found), 10) << "the member that no longer meets the conditions left";
    EXPECT_EQ(storedTotal(found), 10);
    // Repopulating also records the user as the one who last changed the list.
    EXPECT_EQ(db().scalar("SELECT lastmodby FROM lists WHERE id = ?", {found}).toInt(), Pat);
}

TEST_P(ListCommandsTest, UpdateKeepsTheMembersAndTheirStatusesAndAddsNewMatches)
{
    const qint32 found = addSurnameList();
    db().Execute("UPDATE listmmbr SET Status = 3 WHERE ListID = ? AND LstMemID = 1", {found});
    // Makes contact 150 an eleventh match, since "S2999" holds "S29". The list was stored before
    // this change, so its rows do not include 150 until the update.
    db().Execute("UPDATE clients SET Surname = 'S2999' WHERE id = 150");
    open();
    clickList("Found");
    messages.clear();
    m_view->tbClick("RefreshList");
    EXPECT_TRUE(messages.texts().isEmpty()) << "no question";
    EXPECT_EQ(memberCount(found), 11);
    EXPECT_EQ(statusOf(found, 1), 3) << "an existing member keeps its status";
    // Only the contact that was added starts at 0; together with the count of 11 this shows that
    // it was added and not that it is missing.
    EXPECT_EQ(statusOf(found, 150), 0);
    EXPECT_EQ(item("Found")->text(1), "11");
}

TEST_P(ListCommandsTest, UpdateOfAListWithoutConditionsWritesNothingButStamps)
{
    open();
    // Taken after opening, so the difference found at the end is due to the command. Where
    // repopulating would empty a list without conditions, updating leaves its 100 members alone.
    const QVariant before = m_stamps->GetDataChanged(ChangeKind::Lists);
    messages.clear();
    m_view->tbClick("RefreshList");
    EXPECT_TRUE(messages.texts().isEmpty()) << "no question";
    EXPECT_EQ(memberCount(alpha), 100);
    EXPECT_EQ(statusOf(alpha, 5), 5) << "statuses stay";
    EXPECT_NE(m_stamps->GetDataChanged(ChangeKind::Lists), before);
}

TEST_P(ListCommandsTest, DropsCopyOrMoveToAnotherListOfTheKind)
{
    struct Case {
        const char* name;
        const char* target;
        Qt::KeyboardModifiers modifiers;
        int alphaAfter, deltaAfter;
    };
    // Rows 85 to 90 of Alpha are members 86 to 91, of which Delta has 90 and 91.
    const Case cases[] = {
        {"on itself", "Alpha", Qt::NoModifier, 100, 21},
        {"on another kind", "Beta", Qt::ShiftModifier, 100, 21},
        {"on empty space", "", Qt::ShiftModifier, 100, 21},
        {"copy", "Delta", Qt::NoModifier, 100, 25},
    };
    open();
    // The grid loads 40 rows at a time, so rows 85 to 90 do not exist in the model until
    // everything is fetched.
    m_view->flxResultsList->model()->fetchAll();
    // The cases share one view and one database, so the only case that changes anything stands
    // last. It adds four of the six dragged members, 86 to 89, which takes Delta from 21 to 25.
    for (const Case& c : cases) {
        // Selected again for each case, because the drop before may have changed the grid.
        selectRows(85, 90);
        dropOn(c.target, c.modifiers);
        EXPECT_EQ(memberCount(alpha), c.alphaAfter) << c.name;
        EXPECT_EQ(memberCount(delta), c.deltaAfter) << c.name;
        EXPECT_TRUE(m_view->dropTarget().isEmpty()) << c.name << ": the drop highlight goes";
    }
    EXPECT_EQ(statusOf(delta, 86), 0) << "a copied member starts at None";
    // 86 % 8 is 6, so the status in the source differs from the 0 of the copy.
    EXPECT_EQ(statusOf(alpha, 86), 86 % 8) << "and keeps its status in the source";
    EXPECT_EQ(storedTotal(delta), 25);
}

TEST_P(ListCommandsTest, AShiftDropMovesOnlyWhatTheTargetLacked)
{
    open();
    // Rows 85 to 90 lie beyond the first page of 40 and can be selected only once they are loaded.
    m_view->flxResultsList->model()->fetchAll();
    selectRows(85, 90);  // members 86 to 91; Delta has 90 and 91
    dropOn("Delta", Qt::ShiftModifier);
    EXPECT_EQ(memberCount(delta), 25);
    EXPECT_EQ(storedTotal(delta), 25);
    // Four of the six dragged members move, 100 - 4 = 96. Members 90 and 91 are in Delta already,
    // so they are neither added there nor taken from Alpha.
    EXPECT_EQ(memberCount(alpha), 96);
    EXPECT_EQ(storedTotal(alpha), 96);
    EXPECT_EQ(statusOf(alpha, 90), 90 % 8) << "a member the target had stays in the source";
    EXPECT_EQ(statusOf(delta, 86), 0) << "a moved member starts again at None";
    EXPECT_EQ(item("Delta")->text(1), "25");
    EXPECT_EQ(chosen(), "Alpha") << "the source stays chosen";
}

TEST_P(ListCommandsTest, APressInsideSeveralChosenRowsKeepsThemForTheDrag)
{
    open();
    selectRows(2, 5);
    QTableView* grid = m_view->flxResultsList->view();
    // Row 3 lies inside the selected rows 2 to 5. The rectangle is in viewport coordinates, which
    // is why the mouse events go to the viewport.
    const QPoint inside = grid->visualRect(grid->model()->index(3, 2)).center();
    // An ordinary press would reduce the selection to one row at once, and a drag begun there
    // would carry one member in place of four. The choice has to wait for the release.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 4) << "the rows stay chosen for a drag";
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1) << "a click without a drag chooses its row alone";
    EXPECT_EQ(m_view->flxResultsList->selectedRow(), 3);
}

TEST_P(ListCommandsTest, ADropRefusedHalfWayLeavesBothListsAsBefore)
{
    open();
    m_view->flxResultsList->model()->fetchAll();
    // 96 is Alpha's total after four members have left (100 - 4). Delta's new total is 25 and
    // passes, so the refusal hits the source's side of the move alone, and the work on both lists
    // has to be undone.
    test::refuseWrites(db(), "lists", "NEW.Total = 96");
    selectRows(85, 90);
    messages.clear();
    dropOn("Delta", Qt::ShiftModifier);
    EXPECT_EQ(messages.texts().size(), 1) << "the refusal is told";
    EXPECT_EQ(memberCount(alpha), 100);
    EXPECT_EQ(memberCount(delta), 21);
    EXPECT_EQ(statusOf(alpha, 86), 86 % 8);
}

TEST_P(ListCommandsTest, ADropOnAListDeletedMeanwhileIsToldAndTheListGoes)
{
    open();
    m_view->flxResultsList->model()->fetchAll();
    // Another workstation deletes Delta while Alpha's members are shown.
    db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {delta});
    // Goes past the view, so "Delta" is still in the tree and can still be dropped on.
    db().Execute("DELETE FROM lists WHERE id = ?", {delta});
    selectRows(2, 5);
    messages.clear();
    dropOn("Delta", Qt::NoModifier);
    EXPECT_EQ(messages.texts(), QStringList{"The list no longer exists."});
    EXPECT_EQ(item("Delta"), nullptr) << "the deleted list goes from the view";
    // Guards against member rows written for an id whose list is gone.
    EXPECT_EQ(memberCount(delta), 0);
    EXPECT_EQ(memberCount(alpha), 100);
    EXPECT_EQ(chosen(), "Alpha");
}

TEST_P(ListCommandsTest, MembershipChangesNeedTheListsRight)
{
    denyRight(5);
    open();
    m_view->flxResultsList->model()->fetchAll();
    selectRows(85, 90);
    messages.clear();
    dropOn("Delta", Qt::NoModifier);
    // A pick that would add a member: 250 is not in Alpha, so an add that went ahead would show in
    // the count.
    picker.picked = {250};
    m_view->tbClick("AddMember");
    m_view->tbClick("DeleteMember");
    // One refusal each for the drop, the add and the removal. A removal that asked its question
    // instead would get the default consent and leave 99 members.
    EXPECT_EQ(messages.texts().size(), 3);
    EXPECT_EQ(memberCount(alpha), 100);
    EXPECT_EQ(memberCount(delta), 21);
}

TEST_P(ListCommandsTest, AddMemberTakesVisibleNewRecordsOnly)
{
    open();
    // An empty pick is the scripted cancel, but the request is still recorded and is checked
    // below.
    picker.picked = {};
    m_view->tbClick("AddMember");
    EXPECT_EQ(memberCount(alpha), 100) << "a cancelled Find adds nothing";
    EXPECT_EQ(picker.asked.kind, RecordKind::Contact);
    EXPECT_TRUE(picker.asked.multiSelect);
    EXPECT_FALSE(picker.asked.showNew);
    // 5 is a member already, 301 belongs to Lee, whom the user may not see.
    picker.picked = {150, 5, 301, 151};
    m_view->tbClick("AddMember");
    // Of the four ids only 150 and 151 count: 5 is there already and 301 is not visible to the
    // user, so 100 becomes 102.
    EXPECT_EQ(memberCount(alpha), 102);
    EXPECT_EQ(statusOf(alpha, 150), 0);
    EXPECT_EQ(statusOf(alpha, 5), 5) << "an existing member keeps its status";
    EXPECT_EQ(storedTotal(alpha), 102);
    EXPECT_EQ(item("Alpha")->text(1), "102");
}

TEST_P(ListCommandsTest, RemoveMemberAsksAndTakesTheCurrentRowsMemberOnly)
{
    open();
    // Three rows are selected but row 2 is the current one, and the removal has to go by that.
    selectRows(2, 4);
    // Kept as an id, because the rows below move up once the member has gone.
    const qint32 current = m_view->flxResultsList->model()->memberRow(2).id;
    messages.clear();
    messages.answer(vbNo);
    m_view->tbClick("DeleteMember");
    EXPECT_EQ(messages.texts(), QStringList{"Are you sure you want to remove the selected list member from the list?"});
    EXPECT_EQ(messages.titles(), QStringList{"Remove List Member"});
    EXPECT_EQ(memberCount(alpha), 100);
    // The Delete key has to lead to the same command. The vbNo is spent, so the question is
    // answered with the default consent.
    QTest::keyClick(m_view->flxResultsList->view(), Qt::Key_Delete);
    EXPECT_EQ(memberCount(alpha), 99);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND LstMemID = ?", {alpha, current}).toInt(), 0);
    EXPECT_EQ(storedTotal(alpha), 99);
    // An empty grid asks nothing.
    clickList("Beta");
    messages.clear();
    // Called directly and not through the toolbar key, so the method itself has to cope with a
    // grid that has no current member.
    m_view->tbRemoveContact();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListCommandsTest, ARemovedMemberLeavesTheGridOnTheNextMemberWithTheFocus)
{
    // After a removal the grid stood on its first row and had lost the focus:
    // Delete again, or Down, did nothing, and the user had to find the place again.
    open();
    QTableView* grid = m_view->flxResultsList->view();
    // A widget can hold the keyboard focus only in the active window, and gaining it may take a
    // few events, hence the wait below.
    QApplication::setActiveWindow(m_view.get());
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    struct Case {
        const char* name;
        int row;
    };
    // Row 60 lies past the first page of 40: the pages before it are read again.
    const Case cases[] = {{"in the first page", 30}, {"past the first page", 60}, {"the last row", 97}};
    for (const Case& c : cases) {
        // Needed for each case, since a removal may leave only part of the rows loaded.
        m_view->flxResultsList->model()->fetchAll();
        selectRows(c.row, c.row);
        const int last = m_view->flxResultsList->model()->rowCount() - 1;
        // The member expected after the removal: the one below or, for the last row, the one
        // above. Two removals leave 98 rows, so in the third case row 97 is the last and the
        // member of row 96 is expected.
        const qint32 next = m_view->flxResultsList->model()->memberRow(c.row < last ? c.row + 1 : c.row - 1).id;
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_TRUE(grid->hasFocus()) << c.name;
        const int shown = m_view->flxResultsList->selectedRow();
        // Stops before a row of -1 is used to look up a member.
        ASSERT_GE(shown, 0) << c.name;
        EXPECT_EQ(m_view->flxResultsList->model()->memberRow(shown).id, next) << c.name;
        // Shows that the current row moved with the selection: Up has to lead to the row above,
        // not to the top of the grid.
        QTest::keyClick(grid, Qt::Key_Up);
        EXPECT_EQ(m_view->flxResultsList->selectedRow(), shown - 1) << c.name << ": the keys move on from there";
    }
    EXPECT_EQ(memberCount(alpha), 97);
}

TEST_P(ListCommandsTest, AStatusOfAMemberRemovedMeanwhileIsToldNotLost)
{
    open();
    selectRows(0, 0);
    const qint32 member = m_view->flxResultsList->model()->memberRow(0).id;
    const QVariant stamp = db().scalar("SELECT lastedit FROM lists WHERE id = ?", {alpha});
    // Alpha's members have the status id % 8, so this sets the value the member already has. The
    // unchanged lastedit shows that nothing was written.
    m_view->setMemberStatus(member % 8);
    EXPECT_EQ(db().scalar("SELECT lastedit FROM lists WHERE id = ?", {alpha}), stamp) << "the same status writes nothing";
    // Removes the row behind the view's back, so the grid still shows a member that the next write
    // cannot find.
    db().Execute("DELETE FROM listmmbr WHERE ListID = ? AND LstMemID = ?", {alpha, member});
    messages.clear();
    m_view->setMemberStatus(6);
    EXPECT_EQ(messages.texts(), QStringList{"The member is no longer on the list."});
    // The grid was read again from the start: one page of 40 out of the 99 members left.
    EXPECT_EQ(rows(), 40);
    EXPECT_NE(m_view->flxResultsList->model()->memberRow(0).id, member);
}

TEST_P(ListCommandsTest, GoToAndPrintWorkOnTheChosenListsMembers)
{
    open();
    m_view->tbClick("Print");
    EXPECT_EQ(printed, 100) << "every member, not only the 40 loaded";
    EXPECT_EQ(printedWidths.size(), m_view->flxResultsList->model()->columnCount());
    clickList("Beta");
    m_view->tbClick("GoTo");
    EXPECT_TRUE(opened.isEmpty()) << "an empty grid opens nothing";
    // Gives Gamma a member, so the grid is not empty and it is the kind of the list that keeps Go
    // To from opening anything. The row is inserted before the click that loads the members.
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, 1, 0)", {gamma});
    clickList("Gamma");
    m_view->tbGoto();
    EXPECT_TRUE(opened.isEmpty()) << "library documents have no record view";
}

TEST_P(ListCommandsTest, PropertiesShowTheListsRow)
{
    open();
    QString title;
    test::whenModal<shell::frmProperties>([&](shell::frmProperties* dialog) {
        // Read inside the handler, while the dialog is open.
        title = dialog->windowTitle();
        dialog->close();
    });
    m_view->tbClick("Properties");
    EXPECT_EQ(title, "Properties");
}

// ---- splitting and merging ---------------------------------------------------------------------

TEST_P(ListCommandsTest, TheSplitDialogCountsTheNewLists)
{
    struct Case {
        const char* name;
        int size;
        const char* typed;  ///< nullptr keeps the proposed size
        const char* proposed;
        const char* lists;
        QList<int> made;    ///< members of each new list
    };
    // The proposed size is half the list, and sizes are rounded with halves going to the even
    // number: 3.5 becomes 4 and splits 7 into 4 and 3, while 2.5 becomes 2 and gives 2, 2, 2 and
    // 1. The last list takes the remainder, as in 3, 3, 3 and 1, and a size above the member count
    // makes a single list.
    const Case cases[] = {
        {"10 by the half", 10, nullptr, "5", "2", {5, 5}},
        {"10 by 3", 10, "3", "5", "4", {3, 3, 3, 1}},
        {"7 by 3.5: 4", 7, nullptr, "3.5", "2", {4, 3}},
        {"7 by 2.5: 2", 7, "2.5", "3.5", "4", {2, 2, 2, 1}},
        {"above 32767", 10, "40000", "5", "1", {10}},
    };
    for (const Case& c : cases) {
        // Delta is refilled for each case and earlier results are deleted, because the new lists
        // are looked up by name below.
        db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {delta});
        db().Execute("DELETE FROM lists WHERE ListName LIKE 'Split%'");
        addMembers(delta, 1, c.size);
        // The rows are written directly, so the stored total is set by hand to match them.
        db().Execute("UPDATE lists SET Total = ? WHERE id = ?", {c.size, delta});
        open();
        clickList("Delta");
        QString proposed, lists, caption;
        test::whenModal<frmSplitList>([&](frmSplitList* dialog) {
            caption = dialog->windowTitle();
            // Read before anything is typed; the label with the number of lists is read after
            // typing and before OK.
            proposed = dialog->txtMaxNumber->text();
            dialog->optQuantity->setChecked(true);
            if (c.typed)
                dialog->txtMaxNumber->setText(c.typed);
            lists = dialog->lblNumLists->text();
            dialog->cmdOK->click();
        });
        m_view->tbClick("ListSplit");
        EXPECT_EQ(caption, "Split List: Delta") << c.name;
        EXPECT_EQ(proposed, c.proposed) << c.name;
        EXPECT_EQ(lists, c.lists) << c.name;
        QList<int> made;
        // New lists are numbered from 1. One that was not made reads as 0 and fails the
        // comparison.
        for (int k = 1; k <= c.made.size(); ++k)
            made << db().scalar("SELECT Total FROM lists WHERE ListName = ?", {QStringLiteral("Split %1: Delta").arg(k)}).toInt();
        EXPECT_EQ(made, c.made) << c.name << messages.texts().join('|').toStdString();
        EXPECT_TRUE(item(QStringLiteral("Split 1: Delta"))) << c.name << ": the list of lists shows them";
        EXPECT_EQ(memberCount(delta), c.size) << c.name << ": the source keeps its members";
    }
}

TEST_P(ListCommandsTest, TheSplitDialogsChoicesEnableTheirOwnFrames)
{
    auto row = db().OpenRecordset("SELECT * FROM lists WHERE id = ?", {delta});
    frmSplitList dialog(db(), t.dd);
    // The dialog gets a plain pointer while `row` keeps the recordset. `row` is declared first and
    // so outlives the dialog.
    dialog.setLists(row.get());
    dialog.show();
    EXPECT_TRUE(dialog.optStatus->isChecked());
    EXPECT_TRUE(dialog.lstStatus->isEnabled());
    EXPECT_FALSE(dialog.txtMaxNumber->isEnabled());
    EXPECT_FALSE(dialog.chkAll->isChecked());
    EXPECT_EQ(dialog.lblListSize->text(), "21");
    EXPECT_EQ(dialog.txtMaxNumber->text(), "10.5");
    // The label follows the rounded size: lists of 10, 10 and 1.
    EXPECT_EQ(dialog.lblNumLists->text(), "3") << "10.5 is 10: 21 members make three lists";
    dialog.chkAll->setChecked(true);
    EXPECT_FALSE(dialog.lstStatus->isEnabled());
    EXPECT_EQ(dialog.lstStatus->item(7)->checkState(), Qt::Checked) << "All ticks every status";
    // With All on the mask is 0, which means no choice by status, although all the boxes are
    // ticked.
    EXPECT_EQ(dialog.statusMask(), 0);
    dialog.chkAll->setChecked(false);
    EXPECT_TRUE(dialog.lstStatus->isEnabled());
    // Eight ticked statuses, items 0 to 7, set eight bits: 2^8 - 1 = 255.
    EXPECT_EQ(dialog.statusMask(), 255) << "the ticks stay";
    dialog.optQuantity->setChecked(true);
    EXPECT_FALSE(dialog.lstStatus->isEnabled());
    EXPECT_FALSE(dialog.chkAll->isEnabled());
    EXPECT_TRUE(dialog.txtMaxNumber->isEnabled());
    dialog.cmdCancel->click();
    EXPECT_TRUE(dialog.Cancel());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists WHERE ListName LIKE 'Split%'").toInt(), 0);
}

TEST_P(ListCommandsTest, AnEmptyListIsNotSplitByQuantity)
{
    const qint32 empty = addList("Empty", ltContacts, Pat, {}, 0);
    auto row = db().OpenRecordset("SELECT * FROM lists WHERE id = ?", {empty});
    frmSplitList dialog(db(), t.dd);
    dialog.setLists(row.get());
    EXPECT_EQ(dialog.txtMaxNumber->text(), "") << "no size is proposed, and nothing is told yet";
    EXPECT_TRUE(messages.texts().isEmpty());
    dialog.optQuantity->setChecked(true);
    // A valid size, so the message at OK is about the missing members and not about the number.
    dialog.txtMaxNumber->setText("5");
    dialog.cmdOK->click();
    EXPECT_EQ(messages.texts(), QStringList{"The list has no members to split."});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists WHERE ListName LIKE 'Split%'").toInt(), 0);
}

TEST_P(ListCommandsTest, AWrongSizeIsToldAtOkAndKeepsTheDialog)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    // 0.3 is a positive number but rounds to 0, so it gets the same message as 0 and -2. Text that
    // is no number has its own message.
    const Case cases[] = {{"0", "Max List Size must be a positive, whole number!"},
                          {"-2", "Max List Size must be a positive, whole number!"},
                          {"0.3", "Max List Size must be a positive, whole number!"},
                          {"abc", "Specified Max List Size is not a valid number!"}};
    open();
    clickList("Delta");
    for (const Case& c : cases) {
        messages.clear();
        bool stayed = false;
        test::whenModal<frmSplitList>([&](frmSplitList* dialog) {
            dialog->optQuantity->setChecked(true);
            dialog->txtMaxNumber->setText(c.typed);
            // A size that cannot be used leaves the number of lists blank while typing; the single
            // message checked below comes from OK.
            EXPECT_EQ(dialog->lblNumLists->text(), "") << c.typed;
            dialog->cmdOK->click();
            // Has to be read before Cancel closes the dialog. The Cancel is needed as well, or the
            // command would never return.
            stayed = dialog->isVisible();
            dialog->cmdCancel->click();
        });
        m_view->tbClick("ListSplit");
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
    }
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists WHERE ListName LIKE 'Split%'").toInt(), 0);
}

TEST_P(ListCommandsTest, AListWithTheLongestNameSplitsIntoListsNamedWithinTheNamesRoom)
{
    // "Split 1: " before a name of 255 characters did not fit: the split was
    // refused with "The field ListName is too small ...".
    const QString name = QStringLiteral("Delta ") + QString(249, u'x');
    // "Delta " and 249 more characters fill the 255 exactly, so any prefix goes beyond the limit.
    db().Execute("UPDATE lists SET ListName = ? WHERE id = ?", {name, delta});
    struct Case {
        const char* name;
        bool byQuantity;
        QStringList made;
    };
    // 21 members by 10 make lists of 10, 10 and 1, hence three names; a split by status makes one
    // list without a number.
    const Case cases[] = {{"by quantity", true, {"Split 1: ", "Split 2: ", "Split 3: "}},
                          {"by status", false, {"Split: "}}};
    for (const Case& c : cases) {
        db().Execute("DELETE FROM lists WHERE ListName LIKE 'Split%'");
        messages.clear();
        open();
        clickList(name);
        test::whenModal<frmSplitList>([&](frmSplitList* dialog) {
            if (c.byQuantity) {
                dialog->optQuantity->setChecked(true);
                dialog->txtMaxNumber->setText("10");
            } else {
                dialog->chkAll->setChecked(true);
            }
            dialog->cmdOK->click();
        });
        m_view->tbClick("ListSplit");
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
        for (const QString& prefix : c.made) {
            // The prefix stays whole and the end of the name is cut: "Split 1: " takes 9
            // characters, so the last 9 of the 255 are lost.
            const QString madeName = (prefix + name).left(255);
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists WHERE ListName = ?", {madeName}).toInt(), 1)
                << c.name << ": " << prefix.toStdString();
            EXPECT_TRUE(item(madeName)) << c.name << ": the list of lists shows it";
        }
        EXPECT_EQ(memberCount(delta), 21) << c.name;
    }
}

TEST_P(ListCommandsTest, ASplitByStatusKeepsTheStatuses)
{
    struct Case {
        const char* name;
        bool all;
        QList<int> ticked;
        int members;
    };
    // Alpha's members 1 to 100 have the status id % 8: 12 or 13 of each.
    const Case cases[] = {{"All", true, {}, 100}, {"none ticked", false, {}, 100}, {"Call Back and Busy", false, {5, 7}, 24}};
    // From 1 to 100, status 5 falls on 5, 13 and so on to 93, and status 7 on 7 to 95, twelve
    // members each and 24 together. With nothing ticked, every status is taken, just as with All.
    for (const Case& c : cases) {
        db().Execute("DELETE FROM lists WHERE ListName LIKE 'Split%'");
        open();
        test::whenModal<frmSplitList>([&](frmSplitList* dialog) {
            EXPECT_TRUE(dialog->optStatus->isChecked());
            EXPECT_FALSE(dialog->txtMaxNumber->isEnabled());
            if (c.all)
                dialog->chkAll->setChecked(true);
            for (int status : c.ticked)
                dialog->lstStatus->item(status)->setCheckState(Qt::Checked);
            dialog->cmdOK->click();
        });
        m_view->tbClick("ListSplit");
        const qint32 made = db().scalar("SELECT id FROM lists WHERE ListName = 'Split: Alpha'").toInt();
        // A list that was not made gives the id 0; the checks below would then look at no rows.
        ASSERT_NE(made, 0) << c.name;
        EXPECT_EQ(memberCount(made), c.members) << c.name;
        // Pairs each member of the new list with its own row in Alpha and counts the pairs whose
        // statuses differ.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr a JOIN listmmbr b ON b.LstMemID = a.LstMemID "
                              "WHERE a.ListID = ? AND b.ListID = ? AND a.Status <> b.Status",
                              {made, alpha})
                      .toInt(),
                  0)
            << c.name << ": each member keeps its status";
        EXPECT_EQ(memberCount(alpha), 100) << c.name;
    }
}

// The merged list is the union: 100 + 21 - 11 = 110. Merged with itself, Alpha gives its own 100
// members once each.
TEST_P(ListCommandsTest, MergeMakesANewListOfBothWithStatusesReset)
{
    struct Case {
        const char* name;
        const char* other;
        const char* newName;  ///< nullptr cancels the name prompt
        int members;
    };
    // Alpha holds 1 to 100, Delta 90 to 110: 11 shared.
    const Case cases[] = {{"two lists", "Delta", "Both", 110}, {"with itself", "Alpha", "Copy", 100},
                          {"name cancelled", "Delta", nullptr, 0}};
    for (const Case& c : cases) {
        open();
        // Counted for each case, since the lists made by the earlier cases stay in the database.
        const int listsBefore = db().scalar("SELECT COUNT(*) FROM lists").toInt();
        QString pickerTitle;
        test::whenModal<SelectListDialog>([&](SelectListDialog* dialog) {
            pickerTitle = dialog->windowTitle();
            // The entry is found by its text, so the test does not depend on the order in which
            // the dialog shows the lists.
            for (int i = 0; i < dialog->lstQueries[0]->count(); ++i)
                if (dialog->lstQueries[0]->item(i)->text() == c.other)
                    dialog->lstQueries[0]->setCurrentRow(i);
            // Set up inside the first handler and before its OK, because accepting the picked list
            // is what brings up the name prompt.
            test::whenModal<controls::frmSelect>([&](controls::frmSelect* prompt) {
                EXPECT_EQ(prompt->windowTitle(), "Enter new merged list name");
                EXPECT_EQ(prompt->Label1[0]->text(), "List Name:  ");
                if (!c.newName) {
                    // Ends the prompt without a name; the merge then has to leave the number of
                    // lists unchanged.
                    prompt->cmdCancel->click();
                    return;
                }
                messages.clear();
                prompt->cmdOK->click();
                EXPECT_EQ(messages.texts(), QStringList{"Invalid name."}) << "an empty name is refused";
                // Blanks alone made a list with no name.
                messages.clear();
                QTest::keyClicks(prompt->txtStartDate->field(), "   ");
                prompt->cmdOK->click();
                EXPECT_EQ(messages.texts(), QStringList{"Invalid name."}) << "a name of blanks is refused";
                EXPECT_TRUE(prompt->isVisible()) << "and the prompt stays open";
                // Replaces the blanks typed above, so the name carries no leading spaces.
                prompt->txtStartDate->setText(c.newName);
                prompt->cmdOK->click();
            });
            dialog->btnOkay->click();
        });
        m_view->tbClick("ListMerge");
        EXPECT_EQ(pickerTitle, "Select list to merge with Alpha") << c.name;
        if (!c.newName) {
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), listsBefore) << c.name;
            continue;
        }
        const qint32 made = db().scalar("SELECT id FROM lists WHERE ListName = ?", {QString(c.newName)}).toInt();
        ASSERT_NE(made, 0) << c.name;
        EXPECT_EQ(memberCount(made), c.members) << c.name;
        EXPECT_EQ(storedTotal(made), c.members) << c.name;
        // Most of Alpha's members have a status other than 0, so a merge that copied the statuses
        // would be caught here.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND Status <> 0", {made}).toInt(), 0) << c.name;
        EXPECT_EQ(chosen(), c.newName) << c.name << ": the new list is chosen";
        EXPECT_EQ(memberCount(alpha), 100) << c.name;
        EXPECT_EQ(statusOf(alpha, 5), 5) << c.name;
    }
}

TEST_P(ListCommandsTest, MergeWithAListDeletedMeanwhileMakesNothingAndDropsIt)
{
    open();
    // Counted while Delta still exists; its deletion below accounts for the difference of one at
    // the end.
    const int listsBefore = db().scalar("SELECT COUNT(*) FROM lists").toInt();
    test::whenModal<SelectListDialog>([&](SelectListDialog* dialog) {
        for (int i = 0; i < dialog->lstQueries[0]->count(); ++i)
            if (dialog->lstQueries[0]->item(i)->text() == "Delta")
                dialog->lstQueries[0]->setCurrentRow(i);
        // The handler runs when Delta has been picked but the merge has not been written, so the
        // merge has to check the list again after the prompt.
        test::whenModal<controls::frmSelect>([&](controls::frmSelect* prompt) {
            // Another workstation deletes the picked list while the name is typed.
            db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {delta});
            db().Execute("DELETE FROM lists WHERE id = ?", {delta});
            prompt->txtStartDate->setText("Alpha and Delta");
            prompt->cmdOK->click();
        });
        dialog->btnOkay->click();
    });
    messages.clear();
    // Both handlers run within this call, so the messages cleared just before hold only what the
    // merge tells.
    m_view->tbClick("ListMerge");
    EXPECT_EQ(messages.texts(), QStringList{"The list no longer exists."});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), listsBefore - 1) << "no copy of Alpha is made";
    EXPECT_EQ(item("Delta"), nullptr) << "the deleted list goes from the view";
    EXPECT_EQ(chosen(), "Alpha");
}

// TEST_P bodies run only for a suite that is instantiated with parameters, so this line has to
// stay with the fixture.
TAVRELL_BOTH_ENGINES(ListCommandsTest);

} // namespace
