/*
 * Checks list mode from the database up: which members of a stored list are loaded, how the
 * contact view steps through them, and how the navigator window, the Back and Forward history and
 * the toolbar stay on the same member. One fixture calls the loading and status functions
 * directly; the other drives a real view with toolbar and mouse clicks, key presses and direct
 * calls, then reads the outcome from widgets and SQL. Contacts and lists are inserted before the
 * member rows, which carry their ids. Message answers and picker results are scripted, so they
 * have to be set before the command that asks for them.
 */
#include "ContactsViewFixture.h"
#include "recordview/ListMode.h"
#include "recordview/ui/frmLoadedList.h"
#include "foundation/SqlDialect.h"

#include <QAbstractItemModelTester>
#include <QCloseEvent>
#include <QComboBox>
#include <QListView>
#include <QPushButton>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::recordview;
using namespace tavrell::contacts::test;

namespace {

// Inserts a list owned by user 5 and returns its new key. Neither lastcall nor Total is given
// here, so the tests can tell from those columns whether loading stamped the list or a removal
// counted it.
int addList(DBase& db, const QString& name, int listType)
{
    return int(db.insertReturningKey(QStringLiteral("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, ?, 5)"),
                                     {name, listType}));
}

// memberId is a contact's id in a list of type 0 and a file's id in a list of type 1. The status
// is a QVariant so that a row can be stored with a null status, which is not the same as status 0.
void addMember(DBase& db, int listId, int memberId, const QVariant& status)
{
    db.Execute(QStringLiteral("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, ?)"),
               {listId, memberId, status});
}

// Puts the names and member ids into one string, in the order loaded, such as "Ann Adams/12,Bob
// Brown/13". The id is that of the list member, so in a file list two entries of one owner still
// differ.
QString membersText(const QList<ListModeMember>& members)
{
    QStringList out;
    for (const ListModeMember& m : members)
        out << QStringLiteral("%1/%2").arg(m.name).arg(m.listMemberId);
    return out.join(u',');
}

// Reads the column through SqlDialect, since the raw value's form depends on the engine. A list
// that was never stamped gives an invalid date, which the test for refused lists relies on.
QDate lastCall(DBase& db, int listId)
{
    return SqlDialect::dateFromStorage(db.scalar(QStringLiteral("SELECT lastcall FROM lists WHERE id = ?"), {listId}))
        .date();
}

class ListModeMembersTest : public tavrell::test::DbTest {};
TAVRELL_BOTH_ENGINES(ListModeMembersTest);

TEST_P(ListModeMembersTest, MembersByStatusOwnerAndSurname)
{
    const int cy = addContact(db(), "Cy Young", 5);
    const int ann = addContact(db(), "Ann Adams", 6);
    const int bob = addContact(db(), "Bob Brown", 5);
    const int hidden = addContact(db(), "Hal Hidden", 9);
    const int nobody = addContact(db(), "Nell Nobody", 0);
    const int contacts = addList(db(), "Contacts", 0);
    addMember(db(), contacts, cy, 1);
    // A typed null: Ann stands in the list but has no status. She is loaded with mask 0 and left
    // out with mask -1, although that mask has all its bits set.
    addMember(db(), contacts, ann, QVariant(QMetaType::fromType<int>()));
    addMember(db(), contacts, bob, 5);
    addMember(db(), contacts, hidden, 1);
    addMember(db(), contacts, nobody, 1);
    // A project list: Bob owns two member projects, so he stands twice.
    const int p1 = addFile(db(), 1, "P-1", bob);
    const int p2 = addFile(db(), 1, "P-2", bob);
    const int p3 = addFile(db(), 1, "P-3", ann);
    const int projects = addList(db(), "Projects", 1);
    // The files are added out of order on purpose. The expected order P-3, P-1, P-2 (Adams, then
    // Brown twice) can therefore not come from the order of insertion.
    for (int file : {p2, p3, p1})
        addMember(db(), projects, file, 0);

    // In the mask, bit n stands for status n, and 0 means no filter at all. Bob has status 5, so 1
    // << 5 finds him and leaves out Cy with status 1. The last two cases load the same project
    // list under types 4 and 6: its member ids do match files, so the empty result comes from the
    // type alone.
    struct Case {
        const char* name;
        int list;
        int type;
        int mask;
        QString expected;
    } cases[] = {
        {"every member", contacts, 0, 0, QStringLiteral("Ann Adams/%1,Bob Brown/%2,Cy Young/%3").arg(ann).arg(bob).arg(cy)},
        {"every defined status leaves out a member without one", contacts, 0, -1,
         QStringLiteral("Bob Brown/%1,Cy Young/%2").arg(bob).arg(cy)},
        {"call back only", contacts, 0, 1 << 5, QStringLiteral("Bob Brown/%1").arg(bob)},
        {"a file list shows each file's owner, once per file", projects, 1, 0,
         QStringLiteral("Ann Adams/%1,Bob Brown/%2,Bob Brown/%3").arg(p3).arg(p1).arg(p2)},
        // Product ids are no file ids: a product list has no contacts.
        {"a product list", projects, 4, 0, QString()},
        {"a library list", projects, 6, 0, QString()},
    };
    // Only owners 5 and 6 are visible here, so the members of owner 9 and of no owner are missing
    // from each expected text, even where the mask lets their status through.
    for (const Case& c : cases)
        EXPECT_EQ(membersText(LoadListModeMembers(db(), c.list, c.type, c.mask, Visibility::owners({5, 6}))), c.expected)
            << c.name;

    // Whoever may see every owner gets the members of owner 9 and of no owner too.
    EXPECT_EQ(LoadListModeMembers(db(), contacts, 0, 0, Visibility::everyone()).size(), 5);
}

TEST_P(ListModeMembersTest, StatusAndLastCallAreWrittenWithBoundValues)
{
    const int ann = addContact(db(), "Ann Adams");
    const int list = addList(db(), "O'Brien's list", 0);
    addMember(db(), list, ann, 0);
    EXPECT_TRUE(SetListMemberStatus(db(), list, ann, 4));
    EXPECT_EQ(ListMemberStatusOf(db(), list, ann), 4);
    // No row matches this member id, and the false result is how a caller learns that the member
    // is no longer in the list. The navigator test with a member removed elsewhere depends on the
    // same answer.
    EXPECT_FALSE(SetListMemberStatus(db(), list, ann + 100, 4));
    // Writes a number past SetListMemberStatus that is no known status. Reading it back gives 0,
    // so a caller can use the result as an index into the dispositions without a range check of
    // its own.
    db().Execute("UPDATE listmmbr SET Status = 42 WHERE ListID = ?", {list});
    EXPECT_EQ(ListMemberStatusOf(db(), list, ann), 0);
    StampListCall(db(), list, QDate(2026, 12, 17));
    EXPECT_EQ(lastCall(db(), list), QDate(2026, 12, 17));
}

// Adds a toolbar, a menu and a scripted list picker to the contacts view. The view fills the
// toolbar and the menu itself, so the tests look at the same actions a user would click.
class ListModeViewTest : public ContactsViewFixture {
protected:
    void SetUp() override
    {
        // The hook has to be set before the base SetUp runs, because the view is built with the
        // adjusted services there. Set afterwards, it would not reach that view.
        adjustServices = [this](ContactsServices& services) {
            // Takes the place of the list picker. A pickedList with id 0 acts as a cancelled
            // dialog: the caller's list is left as it was and false is returned. Any other id is
            // handed over as the choice.
            services.commands.pickList = [this](ListToLoad& list, QWidget*) {
                ++listPicks;
                if (pickedList.id == 0)
                    return false;
                list = pickedList;
                return true;
            };
        };
        ContactsViewFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so this one
        // would go on and use a view that may not have been made.
        if (IsSkipped() || HasFatalFailure())
            return;
        view->GoTB(&tb);
        menus = shell::ActionMenus::make(&host);
        view->GoMenu(menus);
    }
    // Finds an action by the key in its data, not by its text. Callers use the result at once, so
    // the key has to be on the toolbar at that moment.
    QAction* button(const QString& key) const
    {
        for (QAction* a : tb.actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    /// Whether Find, New, List Membership and Load List are offered, on the toolbar and the menu.
    QString loadCommands() const
    {
        QStringList out;
        for (const char* key : {"Find", "New", "Lists", "LoadList"})
            out << QString::fromLatin1(key) + (button(QString::fromLatin1(key))->isEnabled() ? "+" : "-");
        // These slots follow the order of the keys above, so an expected text names the four
        // commands twice, first by key and then by menu text. The menu text keeps its ampersand,
        // as in "L&oad List...".
        for (int slot : {0, 1, 11, 12})
            out << menus.mnMenu[slot]->text() + (menus.mnMenu[slot]->isEnabled() ? "+" : "-");
        return out.join(u' ');
    }
    /// The rows the navigator shows lit.
    static QList<int> litRows(frmLoadedList* nav)
    {
        // Reads the selection, not the current index. A list view keeps the two apart, and after a
        // refused move one could be put back and the other forgotten, so the tests check both.
        QList<int> out;
        for (const QModelIndex& i : nav->lstMembers->selectionModel()->selectedIndexes())
            out << i.row();
        return out;
    }
    // Sends a real click to the viewport, whose coordinates visualRect uses. The row has to be
    // scrolled into sight for the click to land on it; the test with 33000 members calls selectRow
    // instead.
    void clickRow(frmLoadedList* nav, int row)
    {
        const QRect at = nav->lstMembers->visualRect(nav->model()->index(row, 0));
        QTest::mouseClick(nav->lstMembers->viewport(), Qt::LeftButton, {}, at.center());
    }

    QToolBar tb;
    QWidget host;
    shell::ActionMenus menus;
    ListToLoad pickedList;
    int listPicks = 0;
};
TAVRELL_BOTH_ENGINES(ListModeViewTest);

TEST_P(ListModeViewTest, LoadListStepsThroughTheMembers)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown", 6);
    const int cy = addContact(db(), "Cy Young");
    const int list = addList(db(), "Spring Mailing", 0);
    // Added as Cy, Ann, Bob, while the rows are expected as Ann, Bob, Cy. The next line shows Cy
    // first, so that the jump to Ann after loading can be seen.
    for (int id : {cy, ann, bob})
        addMember(db(), list, id, 0);
    view->Find(cy, false, std::nullopt, false, 0);
    EXPECT_EQ(loadCommands(), "Find+ New+ Lists+ LoadList+ &Find...+ &New+ &List Membership...+ L&oad List...+");

    pickedList = {.id = list, .listType = 0, .name = QStringLiteral("Spring Mailing")};
    // The click runs the scripted picker, which hands over pickedList, so that has to be filled
    // before this line.
    view->tbClick("LoadList");

    ASSERT_TRUE(view->commands()->isListMode());
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // Checks the model's structure whenever it signals a change. Warning mode only logs a
    // violation; the test that removes rows uses Fatal mode.
    QAbstractItemModelTester tester(nav->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->windowTitle(), "Spring Mailing (1 of 3)");
    EXPECT_EQ(view->client().ID, ann);
    EXPECT_EQ(view->caption(), "List - Spring Mailing: Contact - Ann Adams");
    EXPECT_EQ(lastCall(db(), list), QDate::currentDate());
    EXPECT_EQ(loadCommands(), "Find- New- Lists- LoadList- &Find...- &New- &List Membership...- L&oad List...-");
    // The history now holds the list's three members and nothing else: Cy, shown before the load,
    // adds no entry of its own. The view stands at position 0, hence Back is off and Forward is
    // on.
    EXPECT_EQ(view->commands()->history().count(), 3);
    EXPECT_FALSE(button("Prev")->isEnabled());
    EXPECT_TRUE(button("Next")->isEnabled());

    // Forward is the next member, and the navigator follows.
    view->tbClick("Next");
    EXPECT_EQ(view->client().ID, bob);
    EXPECT_EQ(nav->windowTitle(), "Spring Mailing (2 of 3)");
    // Rows and history positions count from 0 and the title counts from 1, so row 1 goes with "2
    // of 3".
    EXPECT_EQ(nav->selectedRow(), 1);
    // A row chosen in the navigator is shown, and Back and Forward follow it.
    clickRow(nav, 2);
    EXPECT_EQ(view->client().ID, cy);
    EXPECT_EQ(view->commands()->history().position(), 2);
    EXPECT_FALSE(button("Next")->isEnabled());
    EXPECT_EQ(view->caption(), "List - Spring Mailing: Contact - Cy Young");

    // The navigator belongs to the window only while it is the active one.
    view->tbDeActivate();
    EXPECT_FALSE(nav->isVisible());
    // The toolbar is emptied before the view fills it again. Otherwise a key could stand there
    // twice, and button() returns the first match, which would be the old action.
    tb.clear();
    view->GoTB(&tb);
    view->tbActivate();
    EXPECT_TRUE(nav->isVisible());
    // The actions are new after GoTB, so their state has to be set again from list mode; otherwise
    // they would come up enabled while the list is still loaded.
    EXPECT_EQ(loadCommands(), "Find- New- Lists- LoadList- &Find...- &New- &List Membership...- L&oad List...-");

    // "Close List" leaves list mode with the contact still shown.
    QTest::mouseClick(nav->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(view->commands()->isListMode());
    EXPECT_EQ(view->commands()->navigator(), nullptr);
    EXPECT_EQ(view->client().ID, cy);
    EXPECT_EQ(view->caption(), "Contact - Cy Young");
    // Closing the list drops its history and does not bring back what was there before, so Back
    // and Forward are both off even though Cy was the last of three.
    EXPECT_EQ(view->commands()->history().count(), 0);
    EXPECT_FALSE(button("Prev")->isEnabled());
    EXPECT_FALSE(button("Next")->isEnabled());
    EXPECT_EQ(loadCommands(), "Find+ New+ Lists+ LoadList+ &Find...+ &New+ &List Membership...+ L&oad List...+");
}

TEST_P(ListModeViewTest, AListWithoutMembersTheUserMaySeeIsNotLoaded)
{
    struct Case {
        const char* name;
        int owner;
        bool seesAll;
        bool loads;
    } cases[] = {
        {"an owner the user may not see", 9, false, false},
        {"no owner", 0, false, false},
        {"an owner the user may not see, for a user who sees everyone", 9, true, true},
    };
    for (const Case& c : cases) {
        messages.clear();
        picks = 0;
        // Leaves list mode before the next case, so that no question about cancelling it gets in
        // the way. Only the last case loads its list today; the guard keeps the cases free to
        // change order.
        if (view->commands()->isListMode())
            view->StopListMode();
        const int member = addContact(db(), QStringLiteral("Member %1").arg(c.name), c.owner);
        const int list = addList(db(), QString::fromLatin1(c.name), 0);
        addMember(db(), list, member, 0);
        // The list of visible owners is changed on the living view, so LoadList has to look at it
        // when it is called. Owner 0 stands for contacts without an owner and must be listed like
        // any other.
        access.visible = c.seesAll ? QList<int>{0, 5, 6, 9} : QList<int>{5, 6};
        view->LoadList(list, 0, 0, QString::fromLatin1(c.name), 0);
        EXPECT_EQ(view->commands()->isListMode(), c.loads) << c.name;
        EXPECT_EQ(messages.texts().contains("List has no members."), !c.loads) << c.name;
        EXPECT_EQ(picks, c.loads ? 0 : 1) << c.name << ": the Find dialog opens instead";
        // A refused list must not look as if it had been called: lastcall stays empty unless the
        // members were really loaded.
        EXPECT_EQ(lastCall(db(), list).isValid(), c.loads) << c.name;
    }
}

TEST_P(ListModeViewTest, AContactOwningTwoMemberProjectsStandsTwice)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int p1 = addFile(db(), 1, "P-1", bob);
    const int p2 = addFile(db(), 1, "P-2", bob);
    const int p3 = addFile(db(), 1, "P-3", ann);
    const int list = addList(db(), "Projects", 1);
    for (int file : {p1, p2, p3})
        addMember(db(), list, file, 0);
    view->LoadList(list, 1, 0, "Projects", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // The rows are Ann with P-3, Bob with P-1 and Bob with P-2, so row 2 is Bob's second project.
    clickRow(nav, 2);
    EXPECT_EQ(view->client().ID, bob);
    EXPECT_EQ(view->commands()->history().position(), 2);
    // The contact's id alone could not tell rows 1 and 2 apart, as both are Bob. The history entry
    // carries the list member's id too, and that decides which row is lit and which status is
    // written.
    EXPECT_EQ(view->commands()->history().current().listMemberId, p2);
    EXPECT_EQ(nav->windowTitle(), "Projects (3 of 3)");

    // The disposition is the chosen member's own: the second project of Bob.
    nav->cmbDisposition->setFocus();
    // setCurrentIndex alone does not emit activated, which Qt sends only for a choice by the user,
    // so the signal is sent by hand. Index 5 is status 5, shown as "Call Back".
    nav->cmbDisposition->setCurrentIndex(5);
    emit nav->cmbDisposition->activated(5);
    EXPECT_EQ(ListMemberStatusOf(db(), list, p2), 5);
    EXPECT_EQ(ListMemberStatusOf(db(), list, p1), 0);
    clickRow(nav, 1);
    EXPECT_EQ(nav->cmbDisposition->currentText(), "None");
    clickRow(nav, 2);
    EXPECT_EQ(nav->cmbDisposition->currentText(), "Call Back");
}

TEST_P(ListModeViewTest, NoToLeavingListModeKeepsItAndASecondListReplacesTheNavigator)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int first = addList(db(), "First", 0);
    const int second = addList(db(), "Second", 0);
    addMember(db(), first, ann, 0);
    addMember(db(), first, bob, 0);
    addMember(db(), second, bob, 0);
    view->LoadList(first, 0, 0, "First", 0);
    // A QPointer turns null when the navigator is deleted. That makes the later check possible,
    // where a plain pointer would be left dangling.
    QPointer<frmLoadedList> firstNav = view->commands()->navigator();

    struct Case {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"Find", [this] { view->Find(0, false, std::nullopt, false, 0); }},
        {"Delete", [this] { view->tbDelete(); }},
    };
    for (const Case& c : cases) {
        messages.clear();
        // The No is queued before the command runs, because the question is asked inside it. Each
        // command has to stop there: list, navigator and contact stay, and the Find dialog is not
        // opened.
        messages.answer(vbNo);
        c.command();
        EXPECT_EQ(messages.texts().value(0), "Cancel list mode and continue?") << c.name;
        EXPECT_TRUE(view->commands()->isListMode()) << c.name;
        EXPECT_EQ(view->commands()->navigator(), firstNav.data()) << c.name;
        EXPECT_EQ(view->client().ID, ann) << c.name;
        EXPECT_EQ(picks, 0) << c.name;
    }

    // A list opened into the view over the first one closes its navigator.
    view->LoadList(second, 0, 0, "Second", 0);
    // Objects given to deleteLater go only when their DeferredDelete event is handled. No event
    // loop is running here, so the event is sent by hand; without this line the old navigator
    // could still exist at the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstNav.isNull());
    ASSERT_NE(view->commands()->navigator(), nullptr);
    EXPECT_EQ(view->commands()->navigator()->windowTitle(), "Second (1 of 1)");
    EXPECT_EQ(view->client().ID, bob);
    // A list name with percent signs in it is shown as it was named.
    view->LoadList(second, 0, 0, "Fees 10%1 %3", 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(view->commands()->navigator(), nullptr);
    EXPECT_EQ(view->commands()->navigator()->windowTitle(), "Fees 10%1 %3 (1 of 1)");

    // The navigator's close box ends list mode like "Close List".
    QCloseEvent closeBox;
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(view->commands()->navigator(), &closeBox);
    EXPECT_FALSE(view->commands()->isListMode());
    EXPECT_EQ(view->commands()->navigator(), nullptr);
    // The close box has just ended list mode, so a list is loaded again to give the Yes below
    // something to leave.
    view->LoadList(second, 0, 0, "Second", 0);

    // Yes leaves list mode and finds as asked.
    messages.answer(vbYes);
    // Find with id 0 asks the contact picker, and these two values make it return Ann. Bob is
    // shown at this point, so the change of contact proves that the search went on after the Yes.
    pickId = ann;
    pickResult = 1;
    view->Find(0, false, std::nullopt, false, 0);
    EXPECT_FALSE(view->commands()->isListMode());
    EXPECT_EQ(view->client().ID, ann);
    EXPECT_EQ(view->caption(), "Contact - Ann Adams");
}

TEST_P(ListModeViewTest, CancelInSaveKeepsTheNavigatorOnItsRow)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int list = addList(db(), "Calls", 0);
    addMember(db(), list, ann, 0);
    addMember(db(), list, bob, 0);
    view->LoadList(list, 0, 0, "Calls", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // An unsaved change makes the view ask before it leaves the contact, and the answer for that
    // question is queued next. Without the typing the click would simply move on to Bob.
    typeInto(view->txtField[0], "Acme");
    messages.answer(vbCancel);
    clickRow(nav, 1);
    EXPECT_EQ(view->client().ID, ann);
    // The click has already moved the list's own selection by the time Cancel is answered. The
    // selected row, the current index and the lit rows therefore all have to be put back to row 0.
    EXPECT_EQ(nav->selectedRow(), 0);
    EXPECT_EQ(nav->lstMembers->currentIndex().row(), 0);
    EXPECT_EQ(litRows(nav), QList<int>{0}) << "the clicked row is not left lit over the contact shown";
    // A double click is refused alike (each of its presses asks).
    for (int i = 0; i < 3; ++i)
        messages.answer(vbCancel);
    QTest::mouseDClick(nav->lstMembers->viewport(), Qt::LeftButton, {},
                       nav->lstMembers->visualRect(nav->model()->index(1, 0)).center());
    EXPECT_EQ(view->client().ID, ann);
    EXPECT_EQ(litRows(nav), QList<int>{0});
    EXPECT_EQ(nav->windowTitle(), "Calls (1 of 2)");
    // Cancel neither saves nor drops the typed text, so the contact still counts as changed.
    EXPECT_TRUE(view->clientChanged());
}

TEST_P(ListModeViewTest, ARelationIsEditedAloneAndACancelWritesNothing)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int cy = addContact(db(), "Cy Young");
    const int mine = relateToContact(db(), ann, bob, 1, "friend");
    // A relation of Cy's to the same Bob. It differs from Ann's only in whose it is, which is just
    // what the last part of the test turns on.
    const int others = relateToContact(db(), cy, bob, 1, "not Ann's");
    view->Find(ann, false, std::nullopt, false, 0);

    QList<QVariant> edited;
    int calls = 0;
    access.rights.insert(rightIndex(Right::Contacts));
    // Services are handed over when a view is built, so the old view is dropped and makeView
    // builds another one after the hook is set. This hook replaces the one from SetUp.
    view.reset();
    adjustServices = [&](ContactsServices& services) {
        services.editContactRelation = [&](RecSet& row, bool isNew, QWidget*) {
            ++calls;
            edited << row.Cols(QStringLiteral("id")) << isNew;
            // relationTo 0 plays a cancelled dialog: it returns before the row is touched, so an
            // added relation leaves nothing behind.
            if (relationTo == 0)
                return false;
            // An existing row has to be opened with Edit before its columns are set; a new row is
            // used as it arrives. Update then writes it.
            if (!isNew)
                row.Edit();
            row.setCols(QStringLiteral("relationid"), relationTo);
            row.setCols(QStringLiteral("reltype"), QStringLiteral("contact"));
            row.Update();
            return true;
        };
    };
    makeView();
    view->Find(ann, false, std::nullopt, false, 0);
    const auto relations = [this] { return db().scalar("SELECT COUNT(*) FROM relpple").toInt(); };

    // Adding, cancelled: no row.
    relationTo = 0;
    view->EditRelatedContact(true, 0);
    EXPECT_EQ(relations(), 2);
    // Editing Ann's own relation loads that row only and writes it.
    relationTo = cy;
    view->EditRelatedContact(false, mine);
    // The cancelled add put the first two values into the list, so mid(2) leaves the id and the
    // isNew flag of the second call.
    EXPECT_EQ(edited.mid(2), (QList<QVariant>{mine, false}));
    EXPECT_EQ(db().scalar("SELECT relationid FROM relpple WHERE id = ?", {mine}).toInt(), cy);
    EXPECT_EQ(relations(), 2);
    // Another contact's relation is not Ann's to edit.
    view->EditRelatedContact(false, others);
    // The count stays at 2 because the dialog is not even opened for a relation of another
    // contact. relationTo still holds Cy, so a wrong write would show in the next check.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(db().scalar("SELECT relationid FROM relpple WHERE id = ?", {others}).toInt(), bob);
}

TEST_P(ListModeViewTest, AListLongerThan32767MembersIsSteppedThroughToItsEnd)
{
    // Just above 32767, the largest signed 16-bit number, so a row or a position kept in 16 bits
    // would overflow before the end of the list.
    constexpr int Members = 33000;
    QList<QVariantList> contacts;
    // The numbers are padded to five digits so that sorting by text equals sorting by number:
    // "M00010" comes after "M00002". Row i is then Member i, which the checks on rows 32999 and
    // 32998 need.
    for (int i = 0; i < Members; ++i)
        contacts.append({QStringLiteral("Member %1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')), 5});
    const int list = addList(db(), "Long", 0);
    {
        DBase::Transaction tx(db());
        db().bulkInsert(QStringLiteral("clients"), {QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("userid")},
                        contacts);
        // Takes all contacts in the table as members, so no other contact may be added before this
        // line, or the count of 33000 would be off.
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) SELECT ?, id, 0 FROM clients", {list});
        tx.commit();
    }
    view->LoadList(list, 0, 0, "Long", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(view->commands()->history().count(), Members);
    nav->selectRow(Members - 1);
    EXPECT_EQ(nav->windowTitle(), "Long (33000 of 33000)");
    EXPECT_EQ(view->txtName->text(), "Member 32999");
    EXPECT_EQ(view->commands()->history().position(), Members - 1);
    view->tbClick("Prev");
    EXPECT_EQ(view->txtName->text(), "Member 32998");
    EXPECT_EQ(nav->windowTitle(), "Long (32999 of 33000)");
}

TEST_P(ListModeViewTest, APhoneTextGoesToTheSlotOfTheExactLabel)
{
    view->Find(addContact(db(), "Ann Adams"), false, std::nullopt, false, 0);
    struct Case {
        const char* label;
        int slot;  // -1: no slot
    } cases[] = {{"Cellular 2", 14}, {"Home", 0}, {"Other 2", 21}, {"cellular", -1}, {"", -1}};
    for (const Case& c : cases) {
        // A copy, not a reference, because the cases build on one another: a slot filled by an
        // earlier case keeps its number and is compared with this state. The match is exact and
        // minds upper and lower case, so "cellular" and an empty label change no slot.
        const ClientRec before = view->client();
        view->SetPhoneByType(QString::fromLatin1(c.label), QStringLiteral("555-0101"));
        for (int slot = 0; slot < PhoneKindCount; ++slot)
            EXPECT_EQ(view->client().Phones[size_t(slot)],
                      slot == c.slot ? QStringLiteral("555-0101") : before.Phones[size_t(slot)])
                << c.label << " slot " << slot;
    }
}

} // namespace

namespace {

// Reads the navigator's own model and not the database, so the rows on screen and the stored rows
// are checked apart from each other.
QString memberNames(const frmLoadedList* nav)
{
    QStringList out;
    for (const ListModeMember& m : nav->model()->members())
        out << m.name;
    return out.join(u',');
}

} // namespace

TEST_P(ListModeViewTest, ShiftDeleteTakesTheMemberOffAndMovesToTheRowInItsPlace)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int cy = addContact(db(), "Cy Young");
    const int dee = addContact(db(), "Dee Dunn");
    struct Case {
        const char* name;
        int row;                    // the row removed
        Qt::KeyboardModifiers keys;
        int key;
        const char* left;           // the members left
        const char* shown;          // the contact shown after
        const char* caption;
    };
    // The rows go by surname: Adams, Brown, Dunn, Young. Taking off row 1 (Bob) moves Dee up into
    // row 1, shown as "2 of 3". Taking off row 3 (Cy) leaves no row 3, so the view falls back to
    // row 2, Dee, as "3 of 3".
    const QList<Case> cases = {
        {"Delete without Shift does nothing", 1, Qt::NoModifier, Qt::Key_Delete, "Ann Adams,Bob Brown,Dee Dunn,Cy Young",
         "Bob Brown", "Mailing (2 of 4)"},
        {"the first row: the new first", 0, Qt::ShiftModifier, Qt::Key_Delete, "Bob Brown,Dee Dunn,Cy Young", "Bob Brown",
         "Mailing (1 of 3)"},
        {"the last row: the new last", 3, Qt::ShiftModifier, Qt::Key_Backspace, "Ann Adams,Bob Brown,Dee Dunn",
         "Dee Dunn", "Mailing (3 of 3)"},
        {"a middle row: the one now in its place", 1, Qt::ShiftModifier, Qt::Key_Delete, "Ann Adams,Dee Dunn,Cy Young",
         "Dee Dunn", "Mailing (2 of 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM listmmbr");
        const int list = addList(db(), "Mailing", 0);
        for (int id : {ann, bob, cy, dee})
            addMember(db(), list, id, 0);
        view->LoadList(list, 0, 0, "Mailing", 0);
        frmLoadedList* nav = view->commands()->navigator();
        ASSERT_NE(nav, nullptr);
        QAbstractItemModelTester tester(nav->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        clickRow(nav, c.row);
        // Noted before the key press, since the row may be gone afterwards. In a list of contacts
        // this id is also the LstMemID of the stored row.
        const int removed = nav->model()->members()[c.row].id;
        QTest::keyClick(nav->lstMembers, Qt::Key(c.key), c.keys);
        EXPECT_EQ(memberNames(nav), c.left);
        EXPECT_EQ(view->client().Name, c.shown);
        EXPECT_EQ(nav->windowTitle(), c.caption);
        const bool gone = c.keys != Qt::NoModifier;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND LstMemID = ?", {list, removed}).toInt(),
                  gone ? 0 : 1);
        if (gone) {
            // Four members less one. addList gave no Total, so the 3 was written by the removal.
            EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(), 3) << "the Total counted";
        }
        EXPECT_EQ(view->commands()->history().count(), 4) << "Back and Forward keep the removed member";
        view->StopListMode();
    }
}

TEST_P(ListModeViewTest, AfterTheLastMemberOnlyCloseListIsLeft)
{
    const int ann = addContact(db(), "Ann Adams");
    const int list = addList(db(), "Single", 0);
    addMember(db(), list, ann, 3);
    view->LoadList(list, 0, 0, "Single", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // There is no neighbour to move to, so the navigator changes to its empty state instead of
    // closing. List mode stays on until Close List is clicked.
    QTest::keyClick(nav->lstMembers, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(nav->showsEmpty());
    EXPECT_FALSE(nav->lstMembers->isVisible());
    EXPECT_FALSE(nav->cmbDisposition->isVisible());
    EXPECT_TRUE(nav->lblEmpty->isVisible());
    EXPECT_EQ(nav->windowTitle(), "Single (no members)");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(), 0);
    EXPECT_EQ(view->client().ID, ann) << "the contact stays shown";
    QTest::mouseClick(nav->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(view->commands()->isListMode());
}

TEST_P(ListModeViewTest, AStatusForAMemberAnotherWorkstationRemovedIsToldAndItsRowGoes)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int list = addList(db(), "Calls", 0);
    addMember(db(), list, ann, 0);
    addMember(db(), list, bob, 0);
    view->LoadList(list, 0, 0, "Calls", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // Showing a member's status writes nothing.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND Status <> 0", {list}).toInt(), 0);
    // Removes the row behind the view's back, as another workstation would. The navigator still
    // shows Ann and learns of it only when it tries to write her status.
    db().Execute("DELETE FROM listmmbr WHERE LstMemID = ?", {ann});
    messages.clear();
    // Status 2 is chosen for Ann, but no row is left to take it. The user is told, her row goes
    // and the view moves to Bob, whose status has to stay 0: the choice must not pass to the
    // member now shown.
    nav->cmbDisposition->setCurrentIndex(2);
    emit nav->cmbDisposition->activated(2);
    EXPECT_EQ(messages.texts(), QStringList{frmLoadedList::memberGoneText()});
    EXPECT_EQ(memberNames(nav), "Bob Brown");
    EXPECT_EQ(view->client().ID, bob);
    EXPECT_EQ(nav->windowTitle(), "Calls (1 of 1)");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(), 1);
    EXPECT_EQ(ListMemberStatusOf(db(), list, bob), 0) << "nothing written for the other member";
}

TEST_P(ListModeViewTest, ARefusedMoveAfterForwardReturnsToTheRowShown)
{
    const int ann = addContact(db(), "Ann Adams");
    const int bob = addContact(db(), "Bob Brown");
    const int cy = addContact(db(), "Cy Young");
    const int list = addList(db(), "Calls", 0);
    for (int id : {ann, bob, cy})
        addMember(db(), list, id, 0);
    view->LoadList(list, 0, 0, "Calls", 0);
    frmLoadedList* nav = view->commands()->navigator();
    ASSERT_NE(nav, nullptr);
    // Forward moves the view without a click in the navigator. The refused click below must then
    // go back to row 1, the one shown, and not to row 0, where the list was loaded.
    view->tbClick("Next");
    ASSERT_EQ(view->client().ID, bob);
    typeInto(view->txtField[0], "Acme");
    messages.answer(vbCancel);
    clickRow(nav, 2);
    EXPECT_EQ(view->client().ID, bob);
    EXPECT_EQ(nav->selectedRow(), 1);
    EXPECT_EQ(nav->lstMembers->currentIndex().row(), 1);
    EXPECT_EQ(litRows(nav), QList<int>{1});
    EXPECT_EQ(nav->windowTitle(), "Calls (2 of 3)");
}
