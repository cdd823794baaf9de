/*
 * Drives the list wizard through its real widgets, by clicks, keys and menu actions, and checks
 * the result in three places: the wizard's widgets, the messages it raised and the rows in the
 * database. The fixture holds what a test shares: the store, the wizard itself and the window it
 * opens over, and its helpers act on whichever wizard was opened last, so a test has to open one
 * before using them. A test that expects a question queues the answer in ScriptedMessages before
 * the click that raises it. Expected counts are worked out from the fixture's numbered contacts.
 */
#include "ListsFixture.h"

#include "catalog/ui/ListMemberGrid.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "catalog/ListHoldings.h"
#include "lists/ui/frmListEdit.h"
#include "shell/HistoryItems.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QScopeGuard>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QRadioButton>
#include <QScreen>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace {

/// The wizard driven as a user drives it, offscreen, on an office of 300
/// visible contacts (and Lee's three, which the user may not see).
class ListEditTest : public test::ListsOffice {
protected:
    void SetUp() override
    {
        // QLocale() is a copy of the present default, so it has to be taken before setDefault
        // replaces it; TearDown puts it back for the tests that follow in the same process.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ListsOffice::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so this
        // one has to stop by itself before it uses a database that may not be there. TearDown
        // still runs, and its resets do nothing on empty pointers.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The source is global to the program and not part of the fixture, so TearDown has to
        // clear it. It names the same two owners as the store below, so that the lookups and the
        // lists agree on what the user may see.
        controls::setLookupScopeSource([] {
            return controls::LookupScope{{{"Pat", Pat, 0}, {"Sam", Sam, 0}}, Visibility::owners({Pat, Sam})};
        });
        // Needs the database the base SetUp has opened, so it cannot be made any earlier.
        m_store = std::make_unique<ListStore>(db(), t.dd, Visibility::owners({Pat, Sam}));
    }
    // Takes things down in the reverse order of their use: the model tester before the model it
    // watches, the wizard before the window and the store it was given. A Qt parent deletes its
    // child widgets, so with the window gone first m_form could delete the wizard a second time.
    void TearDown() override
    {
        m_tester.reset();
        m_form.reset();
        m_owner.reset();
        m_store.reset();
        controls::setLookupScopeSource(nullptr);
        ListsOffice::TearDown();
        QLocale::setDefault(m_locale);
    }
    // Opens the wizard for a user who has every right, on the dictionary's own field maps;
    // expectReady is the answer Init must give.
    frmListEdit* open(bool isNew, qint32 listId = 0, bool expectReady = true)
    {
        return openWith(MapsByAlias(t.dd), [](Right) { return true; }, isNew, listId, expectReady);
    }
    // Builds the services, the wizard and its model tester, then runs Init and shows the window.
    // The wizard is built on m_openedFrom when a test has set that, otherwise on m_owner, which
    // may be null. A new call replaces the wizard of an earlier one.
    frmListEdit* openWith(const FieldMapsByAlias& maps, RightCheck rights, bool isNew, qint32 listId = 0,
                          bool expectReady = true, controls::UDFMaster* master = nullptr)
    {
        ListEditServices services{db(), *m_store, t.dd, maps, std::move(rights)};
        services.currentUser = Pat;
        services.udfMaster = master;
        m_form = std::make_unique<frmListEdit>(std::move(services), isNew, m_openedFrom ? m_openedFrom.data() : m_owner.get());
        // Attached before Init, so that the changes Init makes to the model are checked too. In
        // Fatal mode an inconsistent model ends the whole test program instead of failing one
        // expectation.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_form->flxResultsList->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        // An expectation and not an assertion: a wizard whose Init answers otherwise is still
        // shown and returned, and the test goes on.
        EXPECT_EQ(m_form->Init(isNew, Pat, listId), expectReady);
        m_form->show();
        // Clicks, key strokes and isVisible() mean something only once the window is really up.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        return m_form.get();
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    /// Picks a field from the Fields menu, as a click on its item does.
    void pickField(const QString& group, const QString& field)
    {
        // The titles are compared trimmed because the subordinate groups are indented with two
        // spaces, as in "  Personal User Fields". The item's own text must match exactly, so a
        // field name with an ampersand is passed as the menu holds it, with "&&".
        for (QAction* g : m_form->mnFields->actions()) {
            if (!g->menu() || g->menu()->title().trimmed() != group)
                continue;
            EXPECT_TRUE(g->isVisible()) << group.toStdString() << " is shown";
            for (QAction* item : g->menu()->actions())
                if (item->text() == field) {
                    // Triggering the action has the effect of a click without opening the menu.
                    // The first match ends the search, so falling out of the loops means the field
                    // was not found.
                    item->trigger();
                    return;
                }
        }
        ADD_FAILURE() << "no field " << field.toStdString() << " in " << group.toStdString();
    }
    void chooseOperator(const QString& text)
    {
        QComboBox* ops = m_form->cmbOperators;
        const int at = ops->findText(text);
        // The assertion leaves this helper only; the calling test runs on with the operator it had
        // before.
        ASSERT_GE(at, 0) << text.toStdString();
        ops->setCurrentIndex(at);
    }
    void typeValue(const QString& text)
    {
        QLineEdit* field = m_form->txtValue->field();
        field->setFocus();
        field->selectAll();
        // Emptied by a key of its own, because keyClicks with an empty text types nothing:
        // typeValue("") has to leave an empty box and not the former value.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Adds a condition on a field of the contacts group in the order the wizard needs: field,
    // operator, value, Add. Fields of other groups go through pickField directly.
    void addCondition(const QString& field, const QString& op, const QString& value)
    {
        pickField("Contacts Information", field);
        chooseOperator(op);
        // A coded field such as Person Type shows a drop-down in place of the text box. The value
        // passed is then ignored and the entry the drop-down stands on is used.
        if (m_form->txtValue->isVisible())
            typeValue(value);
        click(m_form->btnAdd);
    }
    // The conditions as the wizard lists them, each line being the binding, the field padded with
    // spaces, the operator and the quoted value, parted by tabs. The first line has no binding, so
    // it starts with the tab.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < m_form->lstNewCriteria->count(); ++i)
            out << m_form->lstNewCriteria->item(i)->text();
        return out;
    }
    // Counts the rows the grid has loaded so far, which for a long result is fewer than the
    // matches; the full number stands in the window title.
    int gridRows() const { return m_form->flxResultsList->model()->rowCount(); }
    /// Sort level `level` by `field` of `group`, through its Sort Fields menu.
    void chooseSort(int level, const QString& group, const QString& field)
    {
        // One menu serves all the sort levels, so the button of the level is clicked first to say
        // which one the choice is for. The menu it pops up is hidden again, since the item is
        // triggered directly.
        m_form->btnSortFields[size_t(level)]->click();
        m_form->mnSortFields->hide();
        // Unlike in the Fields menu, the group titles here carry no indent and are compared as
        // they are.
        for (QAction* g : m_form->mnSortFields->actions())
            if (g->menu() && g->menu()->title() == group)
                for (QAction* item : g->menu()->actions())
                    if (item->text() == field) {
                        item->trigger();
                        return;
                    }
        ADD_FAILURE() << "no sort field " << field.toStdString();
    }
    /// Name page to conditions page with the first kind, "Contacts".
    void namePage(const QString& name)
    {
        QLineEdit* field = m_form->txtName->field();
        field->setFocus();
        field->selectAll();
        // The old text is selected, so the first key replaces it. An empty name types nothing and
        // would leave the default name standing.
        QTest::keyClicks(field, name);
        // The same button serves all three pages: here it goes on to the conditions, there it runs
        // the search, and on the results page it saves and closes. A click too many therefore
        // saves the list.
        click(m_form->btnOkay);

    }

    QLocale m_locale;
    // Handed to the wizard, and also to the ListWizard objects some tests build without a window
    // to prepare a stored list.
    std::unique_ptr<ListStore> m_store;
    /// The window the wizard is opened over, as the program opens it over its
    /// main window; none unless a test sets it.
    std::unique_ptr<QWidget> m_owner;
    /// The widget the wizard is opened from, within m_owner; m_owner unless set.
    QPointer<QWidget> m_openedFrom;
    // Declared after the store and the owner window, so that plain member destruction, which runs
    // backwards, takes it before them as well.
    std::unique_ptr<frmListEdit> m_form;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// The plain way through the wizard, checked page by page and then in the database.
TEST_P(ListEditTest, ANewListGoesThroughItsThreePagesAndIsSavedWithItsMembers)
{
    test::ScriptedMessages messages;
    open(true);
    EXPECT_EQ(m_form->windowTitle(), "New List/Search Wizard");
    EXPECT_EQ(m_form->page(), frmListEdit::NamePage);
    EXPECT_EQ(m_form->lstListType->currentItem()->text(), "Contacts");
    EXPECT_EQ(m_form->lstListType->count(), 8);
    EXPECT_EQ(m_form->cmbOperators->count(), 8) << "the eight initial operators";

    namePage("Smiths");
    EXPECT_EQ(m_form->page(), frmListEdit::ConditionsPage);
    QStringList shownGroups;
    for (QAction* g : m_form->mnFields->actions())
        if (g->menu() && g->isVisible())
            shownGroups << g->menu()->title();
    EXPECT_EQ(shownGroups, (QStringList{"Contacts Information", "  Personal User Fields", "  Financial User Fields"}))
        << "a contacts search offers the contact tables";
    EXPECT_TRUE(m_form->tabPrimary->isVisible());
    EXPECT_FALSE(m_form->lstListType->isVisible());

    addCondition("Last Name", "equal to", "S1*");
    addCondition("Home Phone", "equal to", "555-1*");
    // The second condition takes its "And" from the binding box. That box is of use only once
    // there is a condition to bind to, which is why it is found enabled afterwards.
    EXPECT_EQ(lines(), (QStringList{"\tLast Name                     \tequal to\t'S1*'",
                                    "And\tHome Phone                    \tequal to\t'555-1*'"}));
    EXPECT_TRUE(m_form->lblSelectedField->text().isEmpty()) << "an added condition empties the entry";
    EXPECT_TRUE(m_form->cmbAndOr->isEnabled());

    click(m_form->btnOkay);
    EXPECT_EQ(m_form->page(), frmListEdit::ResultsPage);
    // S100..S199 are ids 101..200; of them 555-1.. are ids 101..200 too.
    EXPECT_EQ(m_form->windowTitle(), "100 matches found.");
    // Not compared with 100, because the grid loads its rows in batches.
    EXPECT_GT(gridRows(), 0);
    // A single "&" marks the access key and "&&" is a plain ampersand, so the button reads "Save &
    // Close".
    EXPECT_EQ(m_form->btnOkay->text(), "&Save && Close");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();

    click(m_form->btnOkay);
    // Cancel() tells whether the wizard was left without saving, so false here means that the list
    // was stored.
    EXPECT_FALSE(m_form->Cancel());
    EXPECT_FALSE(m_form->isVisible());
    const qint32 id = m_form->listId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_form->QueryName(), "Smiths");
    EXPECT_EQ(db().scalar("SELECT ListName FROM lists WHERE id = ?", {id}).toString(), "Smiths");
    // Total is stored beside the member rows and has to agree with their number.
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt(), 100);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {id}).toInt(), 100);
    EXPECT_EQ(db().scalar("SELECT UserID FROM lists WHERE id = ?", {id}).toInt(), Pat);
}

// One wizard goes through all the cases, so each starts from what the one before left: a refused
// condition stays in the entry, an accepted one leaves it empty.
TEST_P(ListEditTest, RefusedConditionsSayWhyAndKeepTheEntry)
{
    test::ScriptedMessages messages;
    open(true);
    namePage("Checks");
    struct Case {
        const char* name;
        const char* field;  ///< "" for none picked
        const char* op;
        const char* value;
        QString message;  ///< empty: accepted
    };
    // The case without a field has to come first, since after any refusal a field stays picked.
    // "31/31/2026" reads as no date whichever number is taken for the month, and 1e400 is beyond
    // the largest double, which is about 1.8e308.
    const Case cases[] = {
        {"no field", "", "equal to", "Smith", "A Field must be selected for all query criteria"},
        {"an empty date", "Added On", "equal to", "", "A Value must be specified for all query criteria"},
        // Emptied by the box when left, and refused as typed, not as left empty.
        {"a date that does not read", "Added On", "equal to", "31/31/2026",
         "A Value must be specified for all query criteria"},
        {"wildcards past the first operator", "Added On", "greater than", "1/*/2003",
         "Wildcards are not valid for this query operation!"},
        // The box empties a pattern when it is left; it is shown again and refused as a pattern.
        {"wildcards on a number", "Internal ID #", "equal to", "1*", "Wildcards are not valid for this query operation!"},
        {"wildcards on a number past the first operator", "Internal ID #", "greater than", "1?",
         "Wildcards are not valid for this query operation!"},
        // Past what a number holds it was taken as infinity: a line with no value, a search for nothing.
        {"a number too large to be one", "Internal ID #", "greater than", "1e400", "The Value entered must be a number."},
        {"O'Neil", "Last Name", "equal to", "O'Neil", {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one message below is this case's own.
        messages.clear();
        const int before = m_form->lstNewCriteria->count();
        // With no field named the picking is left out, but a value is still typed, so the missing
        // field is the one thing left to refuse.
        if (*c.field) {
            pickField("Contacts Information", c.field);
            chooseOperator(c.op);
        }
        typeValue(c.value);
        click(m_form->btnAdd);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
            EXPECT_EQ(m_form->lstNewCriteria->count(), before + 1) << c.name;
            continue;
        }
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_EQ(messages.texts().first(), c.message) << c.name;
        EXPECT_EQ(messages.titles().first(), "Error! Cannot build criteria!") << c.name;
        EXPECT_EQ(m_form->lstNewCriteria->count(), before) << c.name;
        // For the case without a field the label is expected to be empty, as its field is "".
        EXPECT_EQ(m_form->lblSelectedField->text(), QString::fromLatin1(c.field)) << c.name << ": the entry stays";
        // Only dates and patterns are compared as typed.
        if (QString::fromLatin1(c.field) == "Added On" || QString::fromLatin1(c.value).contains(QRegularExpression("[*?]"))) {
            EXPECT_EQ(m_form->txtValue->displayText(), QString::fromLatin1(c.value)) << c.name << ": as typed";
        }
    }
    // The list shows the apostrophe as it was typed, between the quotes of the line; it is not
    // doubled in this display text.
    EXPECT_TRUE(lines().last().endsWith("\t'O'Neil'"));
}

// Removing takes the condition out of the list and fills the entry with its field, operator and
// value, so that it can be changed and added again.
TEST_P(ListEditTest, RemoveLoadsTheConditionBackAndADoubleClickRemovesToo)
{
    open(true);
    namePage("Removals");
    addCondition("Last Name", "equal to", "S1*");
    addCondition("Person Type", "equal to", "");
    ASSERT_EQ(m_form->lstNewCriteria->count(), 2);
    EXPECT_TRUE(lines().at(1).endsWith("\t'Unspecified'")) << "a coded field offers its entries; the first is chosen";
    EXPECT_TRUE(m_form->cmbDropDown->isVisible());

    // Row 0 is the one without a binding. Once it is gone the Person Type line moves up and has to
    // lose its "And", while Last Name, added again at the end, gains one.
    m_form->lstNewCriteria->setCurrentRow(0);
    click(m_form->btnRemove);
    EXPECT_EQ(m_form->lstNewCriteria->count(), 1);
    EXPECT_TRUE(lines().first().startsWith("\tPerson Type")) << "the new first line has no binding";
    EXPECT_EQ(m_form->lblSelectedField->text(), "Last Name");
    EXPECT_EQ(m_form->cmbOperators->currentText(), "equal to");
    EXPECT_EQ(m_form->txtValue->displayText(), "S1*");
    click(m_form->btnAdd);
    EXPECT_EQ(lines().last(), "And\tLast Name                     \tequal to\t'S1*'") << "added again at the end";

    const QListWidget* list = m_form->lstNewCriteria;
    // The rectangle is in the coordinates of the list's viewport, which is also the widget that
    // takes the mouse events, so both clicks are sent there and not to the list itself.
    const QRect first = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(m_form->lstNewCriteria->count(), 1);
    EXPECT_EQ(m_form->lblSelectedField->text(), "Person Type");
}

// Changing the conditions of a stored list makes its members out of date. Save then asks, with
// three ways out: Cancel stays, Yes populates before saving and No saves the old members; the last
// is tried with the contacts-only list further down.
TEST_P(ListEditTest, AStoredListOpensOnItsResultsAndAsksBeforeSavingUnpopulatedConditions)
{
    test::ScriptedMessages messages;
    // The list is stored as SQL alone, with no rows in listflds, so the wizard has to read its
    // condition back from the text: clients.Surname LIKE 'S2*' becomes Last Name equal to S2*.
    const qint32 alpha = addList("Alpha", ltContacts, Pat,
                                 "SELECT clients.id as clientsid FROM clients WHERE ((clients.Surname LIKE 'S2*'))");
    addMembers(alpha, 1, 5);
    open(false, alpha);
    EXPECT_EQ(m_form->page(), frmListEdit::ResultsPage);
    EXPECT_EQ(m_form->windowTitle(), "List: Alpha");
    EXPECT_EQ(lines(), QStringList{"\tLast Name                     \tequal to\t'S2*'"});
    EXPECT_EQ(gridRows(), 0) << "matches show only after Repopulate";

    addCondition("Home Phone", "equal to", "555-9*");
    // The answer has to wait before the click, since the question is asked and answered while the
    // click is still being handled.
    messages.answer(vbCancel);
    click(m_form->btnOkay);
    ASSERT_EQ(messages.titles().size(), 1);
    EXPECT_EQ(messages.titles().first(), "List Changed");
    EXPECT_TRUE(m_form->isVisible()) << "Cancel keeps the wizard open";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds").toInt(), 0) << "and writes nothing";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {alpha}).toInt(), 5);

    // Yes populates first: S2.. are ids 1..100, 555-9.. ids 10 and 91..100.
    messages.clear();
    messages.answer(vbYes);
    click(m_form->btnOkay);
    EXPECT_FALSE(m_form->Cancel());
    // One contact and ten more make 11. The five members stored before are replaced and not added
    // to.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {alpha}).toInt(), 11);
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {alpha}).toInt(), 11);
}

TEST_P(ListEditTest, AListDeletedMeanwhileIsNotSavedAgain)
{
    // Deleted in another window while the wizard was open, the list came
    // back on Save & Close under its old definition, without a word.
    test::ScriptedMessages messages;
    const qint32 alpha = addList("Alpha", ltContacts, Pat,
                                 "SELECT clients.id as clientsid FROM clients WHERE ((clients.Surname LIKE 'S2*'))");
    addMembers(alpha, 1, 5);
    open(false, alpha);
    // The name is changed so that there is something to save when the list has gone.
    QLineEdit* name = m_form->txtName->field();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Alpha renamed");
    // A store of its own deletes the list, so the wizard's store and form hear nothing of it
    // before the save.
    ListStore(db(), t.dd, Visibility::owners({Pat, Sam})).DeleteList(alpha);
    // Counted after the deletion, so that a list made again by the save would show as one more.
    const int listsLeft = db().scalar("SELECT COUNT(*) FROM lists").toInt();

    click(m_form->btnOkay);
    EXPECT_EQ(messages.texts(), QStringList{"The list no longer exists."});
    EXPECT_TRUE(m_form->isVisible()) << "the wizard stays open";
    // True, because nothing was saved: the wizard is still open and is left here without storing.
    EXPECT_TRUE(m_form->Cancel());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), listsLeft) << "no list is made again";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds WHERE ListId = ?", {alpha}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {alpha}).toInt(), 0);
}

// The owner box was filled from the users seen at logon: Sam, chosen as the
// list's owner, is deleted in the administration program before Save & Close.
// The list would be no one's: it is refused and the wizard stays open.
TEST_P(ListEditTest, AListIsNotGivenToAUserDeletedSinceTheBoxWasFilled)
{
    test::ScriptedMessages messages;
    // This source is global too, and gives the users as the database has them now, not as they
    // were when the box was filled.
    controls::setUsersNowSource(&shell::EmployeesNow);
    // A guard and not a last line, because a failed ASSERT returns from the test at once and would
    // leave the source set for the next one.
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    for (const auto& [id, name] : {std::pair{Pat, "Pat"}, std::pair{Sam, "Sam"}}) {
        // Deleted first, so that the insert does not meet a row with the same id. Both users need
        // a row, or the check at saving would miss Pat as well.
        db().Execute("DELETE FROM users WHERE id = ?", {id});
        db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {id, QString::fromLatin1(name)});
    }
    const qint32 alpha = addList("Alpha", ltContacts, Pat,
                                 "SELECT clients.id as clientsid FROM clients WHERE ((clients.Surname LIKE 'S2*'))");
    addMembers(alpha, 1, 5);
    open(false, alpha);
    QComboBox* owner = m_form->txtEmployee->cmbField();
    owner->setFocus();
    // End goes to the last entry of the box, which the assertion below makes sure is Sam.
    QTest::keyClick(owner, Qt::Key_End);
    ASSERT_EQ(owner->currentText(), "Sam");
    // Done after the choice, so the box still offers a user the table no longer has.
    db().Execute("DELETE FROM users WHERE id = ?", {Sam});

    click(m_form->btnOkay);
    EXPECT_EQ(messages.texts(), QStringList{"Sam is no longer an employee. Choose another."});
    EXPECT_TRUE(m_form->isVisible());
    // The refusal also takes the deleted user out of the box, so the same choice cannot be made
    // again.
    EXPECT_EQ(owner->findText("Sam"), -1);
    EXPECT_EQ(db().scalar("SELECT UserID FROM lists WHERE id = ?", {alpha}).toInt(), Pat);
}

// Clicks the headers as a user does. S29* takes the surnames S290 to S299, ten rows, few enough to
// be loaded at once, so column() reads the whole result.
TEST_P(ListEditTest, TheResultGridSortsByItsColumnsButNotByStatus)
{
    open(true);
    namePage("Sorted");
    addCondition("Last Name", "equal to", "S29*");
    click(m_form->btnOkay);
    ASSERT_EQ(m_form->windowTitle(), "10 matches found.");
    QTableView* grid = m_form->flxResultsList->view();
    QHeaderView* header = grid->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // The middle of the section, away from the borders where a press would start resizing the
        // column. sectionViewportPosition already allows for scrolling, which suits a click on the
        // header's viewport.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < gridRows(); ++r)
            out << m_form->flxResultsList->model()->cellText(r, c);
        return out;
    };
    // Taken before the click on Status, to show that the order of the rows did not move; -1 below
    // stands for no sort column.
    const QStringList before = column(2);
    clickHeader(1);
    EXPECT_EQ(m_form->flxResultsList->sortColumn(), -1) << "Status does not sort";
    EXPECT_EQ(m_form->flxResultsList->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    EXPECT_EQ(column(2), before);
    const int surname = 3;  // Name, then the condition's Last Name
    ASSERT_EQ(m_form->flxResultsList->model()->headerData(surname, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Last Name");
    clickHeader(surname);
    QStringList up = column(surname);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << up.join(",").toStdString();
    clickHeader(surname);
    QStringList down = column(surname);
    // Read from the back, a descending column is an ascending one, so the same check serves for
    // both directions.
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << down.join(",").toStdString();
}

// Another connection holds the list's row in a transaction that is not finished, so the wizard
// cannot get hold of the list and Init answers false.
TEST_P(ListEditTest, ALockedListIsRefusedOnceWithItsOwnMessage)
{
    test::ScriptedMessages messages;
    const qint32 alpha = addList("Alpha", ltContacts, Pat);
    DBase& other = second();
    other.BeginTrans();
    other.Execute("UPDATE lists SET Total = 3 WHERE id = ?", {alpha});
    open(false, alpha, /*expectReady*/ false);
    // Ends the other connection's hold on the row, which would otherwise last into the teardown.
    other.Rollback();
    // The whole list of messages is compared, so a second message about the same lock would fail
    // the test.
    EXPECT_EQ(messages.texts(), QStringList{"The list is currently in use by another user!  Please try again."});
    EXPECT_EQ(messages.titles(), QStringList{"List is locked"});
}

TEST_P(ListEditTest, CancelWritesNothingAndTheWizardKeepsItsMinimumSize)
{
    test::ScriptedMessages messages;
    open(true);
    namePage("Dropped");
    addCondition("Last Name", "equal to", "S1*");
    // Far below the minimum on purpose. The division is in whole numbers and gives 482 by 255
    // pixels, which the window must keep.
    m_form->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(m_form->width(), 7230 / 15);
    EXPECT_GE(m_form->height(), 3825 / 15);
    click(m_form->btnCancel);
    EXPECT_TRUE(m_form->Cancel());
    // The name typed on the first page is not taken over when the wizard is cancelled; QueryName
    // still answers with its starting value.
    EXPECT_EQ(m_form->QueryName(), "New Query");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), 0);
}

// Both shortfalls are mended and not refused: the empty name is filled in, and the missing
// conditions are allowed after a question.
TEST_P(ListEditTest, AnEmptyNameBecomesListAndNoConditionsMakeAnEmptyList)
{
    test::ScriptedMessages messages;
    open(true);
    QLineEdit* name = m_form->txtName->field();
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    // The default name is put in when the name box loses the focus, so the focus is moved before
    // the text is read.
    m_form->lstListType->setFocus();
    EXPECT_EQ(m_form->txtName->displayText(), "List");
    click(m_form->btnOkay);
    // Queued between the two clicks, as the first only turns to the conditions page and the second
    // is the one that asks.
    messages.answer(vbYes);
    click(m_form->btnOkay);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("You have not specified any search criteria."));
    EXPECT_EQ(m_form->windowTitle(), "0 matches found.");
    click(m_form->btnOkay);
    // Still the one message from before: a list that is empty because it has no conditions is
    // saved without further questions.
    EXPECT_EQ(messages.texts().size(), 1) << "no note of missing matches, no question";
    const qint32 id = m_form->listId();
    EXPECT_EQ(db().scalar("SELECT ListName FROM lists WHERE id = ?", {id}).toString(), "List");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds WHERE ListID = ? AND lstfdtyp = 1", {id}).toInt(), 1)
        << "the default column of a contacts list";
}

TEST_P(ListEditTest, TheNameTakesNoMoreThanTheListNameHoldsAndTheListIsSaved)
{
    // Typed on past 255 characters, the name was refused only at Save & Close,
    // with "Insert failed: The field ListName is too small ...".
    test::ScriptedMessages messages;
    open(true);
    // Types 300 letters, of which the box takes the first 255, the length the list name holds; the
    // other 45 strokes have no effect.
    namePage(QString(300, u'N'));
    messages.answer(vbYes);
    click(m_form->btnOkay);
    EXPECT_EQ(m_form->txtName->displayText(), QString(255, u'N'));
    click(m_form->btnOkay);
    // The one message is the question about missing conditions, answered Yes above. A refused save
    // would add a second.
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
    EXPECT_FALSE(m_form->isVisible()) << "the wizard closed on its save";
    EXPECT_EQ(db().scalar("SELECT ListName FROM lists WHERE id = ?", {m_form->listId()}).toString(), QString(255, u'N'));
}

TEST_P(ListEditTest, AFieldGroupWithoutFieldsIsShownGreyedInTheFieldsAndSortMenus)
{
    // A group of no fields (an office without financial user fields) opened nothing when pointed at.
    t.dd.FinancialUdfFieldMap().Clear();
    open(true);
    namePage("Grouped");
    // Counted apart so that the loop cannot pass by finding nothing: at least two groups have to
    // be shown, and exactly one of them empty.
    int empty = 0, shown = 0;
    for (QAction* g : m_form->mnFields->actions()) {
        if (!g->menu() || !g->isVisible())
            continue;
        ++shown;
        const bool hasFields = !g->menu()->actions().isEmpty();
        empty += hasFields ? 0 : 1;
        EXPECT_EQ(g->isEnabled(), hasFields) << g->menu()->title().toStdString();
    }
    EXPECT_GE(shown, 2);
    EXPECT_EQ(empty, 1) << "the financial user fields";
    test::ScriptedMessages messages;
    // Without conditions the wizard asks before it goes on. Yes leads to the results page, which
    // has the sort menu and the field tree.
    messages.answer(vbYes);
    click(m_form->btnOkay);
    int emptySort = 0;
    for (QAction* g : m_form->mnSortFields->actions())
        if (g->menu()) {
            const bool hasFields = !g->menu()->actions().isEmpty();
            emptySort += hasFields ? 0 : 1;
            EXPECT_EQ(g->isEnabled(), hasFields) << g->menu()->title().toStdString();
        }
    EXPECT_EQ(emptySort, 1);
    // The Results Display tree greys it as well: it has nothing to add.
    int emptyTree = 0;
    for (int i = 0; i < m_form->tvwFields->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = m_form->tvwFields->topLevelItem(i);
        const bool hasFields = group->childCount() > 0;
        emptyTree += hasFields ? 0 : 1;
        EXPECT_EQ(group->isDisabled(), !hasFields) << group->text(0).toStdString();
    }
    EXPECT_EQ(emptyTree, 1);
}

// The title, the grid and the saved members all have to follow the latest search, also when that
// one finds nothing.
TEST_P(ListEditTest, ARepopulateThatFindsNothingLeavesNoRowsOfTheEarlierResult)
{
    test::ScriptedMessages messages;
    open(true);
    namePage("Emptied");
    addCondition("Last Name", "equal to", "S1*");
    click(m_form->btnOkay);
    ASSERT_EQ(m_form->windowTitle(), "100 matches found.");
    ASSERT_GT(gridRows(), 0);

    // Joined by And to S1*, this leaves no contact, since no home phone of the fixture begins with
    // 999.
    addCondition("Home Phone", "equal to", "999*");
    click(m_form->cmdSearch);
    EXPECT_EQ(m_form->windowTitle(), "0 matches found.");
    EXPECT_EQ(messages.texts(), QStringList{"No matches were found for the specified conditions."});
    EXPECT_EQ(gridRows(), 0) << "the grid shows no contact that would not be saved";

    // Without conditions, too, no earlier result shows.
    for (int i = 0; i < 2; ++i) {
        // Row 0 both times: after the first removal the other condition has moved up to take its
        // place.
        m_form->lstNewCriteria->setCurrentRow(0);
        click(m_form->btnRemove);
    }
    ASSERT_EQ(m_form->lstNewCriteria->count(), 0);
    messages.clear();
    click(m_form->cmdSearch);
    EXPECT_EQ(m_form->windowTitle(), "0 matches found.");
    EXPECT_EQ(gridRows(), 0);

    click(m_form->btnOkay);
    const qint32 id = m_form->listId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {id}).toInt(), 0);
}

// A last name typed in small letters finds the contact whose name begins
// with an accented capital, on an office file as on a server.
TEST_P(ListEditTest, ALastNameTypedInSmallAccentedLettersFindsItsContact)
{
    // The names are written with escapes, so the test does not depend on the encoding of the
    // source file.
    db().bulkInsert(QStringLiteral("clients"), {"Surname", "Name", "userid"},
                    {{QStringLiteral("\u00C9bert"), QStringLiteral("Mile \u00C9bert"), Pat},
                     {QStringLiteral("Ebeling"), QStringLiteral("Anna Ebeling"), Pat}});
    open(true);
    namePage("Accents");
    pickField("Contacts Information", "Last Name");
    chooseOperator("equal to");
    typeValue("bert");
    QLineEdit* value = m_form->txtValue->field();
    QTest::keyClick(value, Qt::Key_Home);
    // The accented letter goes in as a key event with its own text, and Home has put the cursor
    // before "bert". The assertion after it makes sure the letter arrived, so that a failed search
    // is not a failure of typing.
    QTest::sendKeyEvent(QTest::KeyAction::Click, value, Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
    ASSERT_EQ(value->text(), QStringLiteral("\u00E9bert"));
    click(m_form->btnAdd);
    click(m_form->btnOkay);
    EXPECT_EQ(m_form->windowTitle(), "1 matches found.");
    ASSERT_EQ(gridRows(), 1);
    EXPECT_EQ(m_form->flxResultsList->model()->cellText(0, 2), QStringLiteral("Mile \u00C9bert"));
}

// Each sort level is opened by a choice in the one before it. The levels steer the search and are
// saved with the list, with their directions.
TEST_P(ListEditTest, SortLevelsOpenInTurnAndAreKeptWithTheList)
{
    test::ScriptedMessages messages;
    open(true);
    namePage("Sorted");
    addCondition("Last Name", "equal to", "S29*");
    click(m_form->btnOkay);
    m_form->tabPrimary->setCurrentIndex(2);
    EXPECT_TRUE(m_form->btnSortFields[0]->isEnabled());
    EXPECT_FALSE(m_form->btnSortFields[1]->isEnabled());
    // The direction is chosen before the field, so the choice of a field must not set it back to
    // ascending.
    m_form->optDescend[0]->click();
    chooseSort(0, "Contacts Information", "Home Phone");
    EXPECT_EQ(m_form->lblSortField[0]->text(), "Home Phone");
    EXPECT_TRUE(m_form->btnSortFields[1]->isEnabled()) << "a primary level opens the secondary";
    EXPECT_FALSE(m_form->btnSortFields[2]->isEnabled());
    chooseSort(1, "Contacts Information", "Last Name");
    EXPECT_TRUE(m_form->btnSortFields[2]->isEnabled());

    // A sort level takes effect with the next search, so the list is populated again before the
    // first row is read.
    click(m_form->cmdSearch);
    ASSERT_GT(gridRows(), 1);
    // Home phones 555-0 .. 555-9 of ids 1..10, descending: id 10 first.
    EXPECT_EQ(m_form->flxResultsList->model()->memberRow(0).cells.value(2), "N9");
    click(m_form->btnOkay);
    const qint32 id = m_form->listId();
    ASSERT_GT(id, 0);
    // The id is read first, since the wizard that knows it is destroyed here. Opening afresh then
    // shows what was stored and not what the first form remembered.
    m_form.reset();
    open(false, id);
    EXPECT_EQ(m_form->lblSortField[0]->text(), "Home Phone");
    EXPECT_TRUE(m_form->optDescend[0]->isChecked());
    EXPECT_EQ(m_form->lblSortField[1]->text(), "Last Name");
    EXPECT_TRUE(m_form->optAscend[1]->isChecked());
}

// Compares the order of the whole result, so that a row repeated or lost where one batch meets the
// next shows up as well.
TEST_P(ListEditTest, ALongResultShowsItsFirstRowsAndTheRestInOrderAsTheUserScrolls)
{
    // 120 surnames that differ only in case, or tie: the order is the
    // surname's without regard to case, ties by record, and no row comes
    // twice or goes missing from one page to the next.
    db().Execute("UPDATE clients SET Surname = CASE WHEN id % 3 = 0 THEN 'smith' WHEN id % 3 = 1 THEN 'Smith' "
                 "ELSE 'SMYTHE' END WHERE id <= 120");
    test::ScriptedMessages messages;
    open(true);
    namePage("Smiths");
    addCondition("Last Name", "equal to", "sm*");
    click(m_form->btnOkay);
    m_form->tabPrimary->setCurrentIndex(2);
    chooseSort(0, "Contacts Information", "Last Name");
    click(m_form->cmdSearch);
    EXPECT_EQ(m_form->windowTitle(), "120 matches found.");
    EXPECT_EQ(gridRows(), ListMemberGrid::BatchSize) << "only the rows in view are read";

    QTableView* grid = m_form->flxResultsList->view();
    // Back to the first tab, because the grid takes keys only while it is shown.
    m_form->tabPrimary->setCurrentIndex(0);
    grid->setFocus();
    // Ctrl+End goes to the last row loaded, and getting there makes the grid read the next batch.
    // The limit of ten rounds keeps a grid that stops loading from hanging the test.
    for (int i = 0; i < 10 && gridRows() < 120; ++i) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }
    ASSERT_EQ(gridRows(), 120);
    // The expected order is built in two passes: first the ids of both spellings of Smith, 1, 3,
    // 4, 6 and so on, then those of Smythe, 2, 5, 8 and so on. A contact's id is read from its
    // name, so N0 is id 1.
    QList<int> shown, expected;
    for (int r = 0; r < gridRows(); ++r)
        shown << m_form->flxResultsList->model()->memberRow(r).cells.value(2).mid(1).toInt() + 1;  // Name "N<id - 1>"
    for (int tie : {0, 1})
        for (int id = 1; id <= 120; ++id)
            if ((id % 3 == 2) == (tie == 1))
                expected << id;
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// Moves output columns in and out of the list on the second tab. The grid takes its shape from
// that list, so its number of columns is followed along.
TEST_P(ListEditTest, OutputColumnsComeFromTheFieldTreeAndReshapeTheResultGrid)
{
    test::ScriptedMessages messages;
    open(true);
    namePage("Columns");
    addCondition("Last Name", "equal to", "S29*");
    click(m_form->btnOkay);
    m_form->tabPrimary->setCurrentIndex(1);
    const auto outputs = [&] {
        QStringList out;
        for (int i = 0; i < m_form->lstOutput->count(); ++i)
            out << m_form->lstOutput->item(i)->text();
        return out;
    };
    // The first column is the default one, and the second came by itself with the condition on
    // Last Name.
    EXPECT_EQ(outputs(), (QStringList{"Contact's Full Name[Contacts Information]", "Last Name[Contacts Information]"}))
        << "each column names its table";
    const int columnsBefore = m_form->flxResultsList->model()->columnCount();

    // Add with nothing chosen in the tree does nothing.
    m_form->tvwFields->setCurrentItem(nullptr);
    click(m_form->btnright);
    EXPECT_EQ(outputs().size(), 2);
    QTreeWidgetItem* contacts = m_form->tvwFields->topLevelItem(0);
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->text(0), "Contacts Information");
    QTreeWidgetItem* phone = nullptr;
    for (int i = 0; i < contacts->childCount(); ++i)
        if (contacts->child(i)->text(0) == "Home Phone")
            phone = contacts->child(i);
    ASSERT_TRUE(phone);
    m_form->tvwFields->setCurrentItem(phone);
    click(m_form->btnright);
    click(m_form->btnright);
    EXPECT_EQ(outputs(), (QStringList{"Contact's Full Name[Contacts Information]", "Last Name[Contacts Information]",
                                      "Home Phone[Contacts Information]"}))
        << "added once";
    EXPECT_EQ(m_form->flxResultsList->model()->columnCount(), columnsBefore + 1);
    EXPECT_EQ(gridRows(), 10) << "the grid is populated again";

    // Home Phone is at row 2, so one step up changes places with Last Name and leaves the full
    // name first.
    m_form->lstOutput->setCurrentRow(2);
    click(m_form->btnUp);
    EXPECT_EQ(outputs(), (QStringList{"Contact's Full Name[Contacts Information]", "Home Phone[Contacts Information]",
                                      "Last Name[Contacts Information]"}));
    click(m_form->btnDefault);
    EXPECT_EQ(outputs(), (QStringList{"Contact's Full Name[Contacts Information]", "Last Name[Contacts Information]"}))
        << "Reset: the defaults of a contacts list";
    EXPECT_EQ(m_form->flxResultsList->model()->columnCount(), columnsBefore);
    // Three removals are tried on two columns. The first leaves one, and the other two must not
    // take it away.
    for (int i = 0; i < 3; ++i) {
        m_form->lstOutput->setCurrentRow(0);
        click(m_form->btnLeft);
    }
    EXPECT_EQ(outputs().size(), 1) << "the last column stays";
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

TEST_P(ListEditTest, AUserWithOnlyTheLibraryRightSearchesLibraryDocuments)
{
    test::ScriptedMessages messages;
    // The same check goes to the map collection and to the wizard, so the field groups and the
    // kinds of list are limited by the same right. Of the eight kinds three are left.
    const RightCheck libraryOnly = [](Right right) { return right == Right::Library; };
    openWith(ListMapCollection(t.dd, libraryOnly), libraryOnly, true);
    QStringList kinds;
    for (int i = 0; i < m_form->lstListType->count(); ++i)
        kinds << m_form->lstListType->item(i)->text();
    EXPECT_EQ(kinds, (QStringList{"Contacts", "Contacts by History Log", "Library Documents"}));
    m_form->lstListType->setCurrentRow(2);
    namePage("Documents");
    QStringList shownGroups;
    for (QAction* g : m_form->mnFields->actions())
        if (g->menu() && g->isVisible())
            shownGroups << g->menu()->title();
    EXPECT_EQ(shownGroups, QStringList{"Library Information"});
    // No condition is entered, so the way to the results page goes through the question about
    // missing criteria.
    messages.answer(vbYes);
    click(m_form->btnOkay);
    ASSERT_EQ(m_form->page(), frmListEdit::ResultsPage);
    ASSERT_EQ(m_form->tvwFields->topLevelItemCount(), 1);
    EXPECT_EQ(m_form->tvwFields->topLevelItem(0)->text(0), "Library Information");
    EXPECT_FALSE(m_form->btnSortFields[0]->isEnabled()) << "one map gives no sort groups";
}

TEST_P(ListEditTest, HoldingsLeadsTheAccountsGroupAndTheDictionaryKeepsItsMaps)
{
    FieldMapsByAlias maps = MapsByAlias(t.dd);
    // Holdings is added to a copy of the accounts map, and the copy takes the place of the
    // dictionary's map in this collection alone. The collection holds pointers, so the copy has to
    // live as long as it is used through them.
    const FieldMap accounts = AccountMapWithHoldings(*maps.value("accounts"));
    maps.insert("accounts", &accounts);
    openWith(maps, [](Right) { return true; }, true);
    QAction* group = nullptr;
    for (QAction* g : m_form->mnFields->actions())
        if (g->menu() && g->menu()->title() == "Account Information")
            group = g;
    ASSERT_TRUE(group);
    ASSERT_FALSE(group->menu()->actions().isEmpty());
    EXPECT_EQ(group->menu()->actions().first()->text(), "Holdings");
    // With the wizard gone, the dictionary's own map is checked for having no holdings field:
    // offering it changed only the copy.
    m_form.reset();
    EXPECT_EQ(t.dd.AccountFieldMap().GetField("holdings"), nullptr);
}

TEST_P(ListEditTest, AContactsOnlyListReopensTickedAndAsksBeforeSavingUnpopulated)
{
    test::ScriptedMessages messages;
    // The wizard's logic without its window, which is a shorter way to a stored list than typing
    // it in.
    ListWizard built(db(), *m_store, MapsByAlias(t.dd), [](Right) { return true; });
    built.startNew(Pat);
    built.setName("Account holders");
    // The condition on an account field is what makes the contacts-only choice possible, so it is
    // added before the choice is made.
    ASSERT_TRUE(built.addCondition({"Account Information", "Account Number", 0, true, "A*", 0}, "And").added());
    EXPECT_TRUE(built.contactsOnlyAllowed());
    built.setContactsOnly(true);
    QString error;
    ASSERT_TRUE(built.save(&error)) << error.toStdString();
    // The list is stored with the type of a contacts list although its condition is on accounts,
    // and the reopened wizard has to show the box ticked all the same.
    EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {built.listId()}).toInt(), 0);

    open(false, built.listId());
    EXPECT_TRUE(m_form->chkContactsOnly->isChecked());
    EXPECT_TRUE(m_form->chkContactsOnly->isEnabled());
    for (int i = 0; i < m_form->tvwFields->topLevelItemCount(); ++i)
        EXPECT_NE(m_form->tvwFields->topLevelItem(i)->text(0), "Account Information") << "contacts only";
    // No to the question means saving without populating first, so Cancel() must answer false as
    // after any other save.
    messages.answer(vbNo);
    click(m_form->btnOkay);
    EXPECT_EQ(messages.titles(), QStringList{"List Changed"});
    EXPECT_FALSE(m_form->Cancel()) << "No saves without populating";
}

TEST_P(ListEditTest, AChoiceUserFieldOffersItsChoicesAndACodedFieldItsEntries)
{
    db().Execute("DELETE FROM udfs");
    // The third choice is given no value. The wizard has to skip it and still offer the fourth,
    // not stop at the gap.
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid, Choice1, Choice2, Choice4) "
                 "VALUES ('clntudf', 'udf2', 'Hobby', 5, 0, 1, 0, 'Golf', 'Chess', 'Sailing')");
    OptionsStore options(db());
    options.LoadOptions(Pat);
    controls::UDFMaster master(db(), options, [] { return int(Pat); });
    master.LoadAllUDFs();
    openWith(MapsByAlias(t.dd), [](Right) { return true; }, true, 0, true, &master);
    namePage("Hobbies");
    // A field with choices keeps the text box and gives it selections, whereas a coded field
    // changes to the drop-down.
    pickField("Personal User Fields", "Hobby");
    EXPECT_EQ(m_form->txtValue->selections(), (QStringList{"Golf", "Chess", "Sailing"})) << "the empty choice is left out";
    EXPECT_TRUE(m_form->txtValue->isVisible());
    pickField("Contacts Information", "Person Type");
    EXPECT_TRUE(m_form->cmbDropDown->isVisible());
    EXPECT_FALSE(m_form->txtValue->isVisible());
    QStringList entries;
    for (int i = 0; i < m_form->cmbDropDown->count(); ++i)
        entries << m_form->cmbDropDown->itemText(i);
    EXPECT_EQ(entries, (QStringList{"Unspecified", "Client", "Prospect"}));
    // Entry 2 is Prospect. The condition must hold that text and not the number 2, or it would
    // never match what the field stores.
    m_form->cmbDropDown->setCurrentIndex(2);
    click(m_form->btnAdd);
    EXPECT_TRUE(lines().last().endsWith("\t'Prospect'"));
    EXPECT_EQ(m_form->wizard().conditions().last().value, QVariant(QStringLiteral("Prospect")))
        << "Person Type stores the entry's text, and so does its condition";
}

TEST_P(ListEditTest, AListWhoseUserFieldWasDeletedOpensWithoutItsConditionAndSaysSo)
{
    // Deleting the user field a condition named left the list refused by the
    // wizard for good ("... is no longer in the field catalogue."), so that
    // it could never be put right.
    test::ScriptedMessages messages;
    ListWizard built(db(), *m_store, MapsByAlias(t.dd), [](Right) { return true; });
    built.startNew(Pat);
    built.setName("Smiths called Bo");
    // The condition that will be lost is added first, so that the one left has to move up and give
    // up its "And".
    ASSERT_TRUE(built.addCondition({"Personal User Fields", "Nickname", 0, true, "Bo*", 0}, "And").added());
    ASSERT_TRUE(built.addCondition({"Contacts Information", "Last Name", 0, true, "S1*", 0}, "And").added());
    QString error;
    ASSERT_TRUE(built.save(&error)) << error.toStdString();
    const qint32 list = built.listId();
    // Put in directly with a status of their own, so the last check can tell members that were
    // kept from members written anew by a search.
    for (int member = 101; member <= 103; ++member)
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 2)", {list, member});
    db().Execute("UPDATE lists SET Total = 3 WHERE id = ?", {list});

    t.userFields.contact.removeLast();  // Nickname, udf4
    // The dictionary is rebuilt after the list was saved and before it is opened, so the stored
    // definition names a field the maps no longer have.
    t.dd.RebuildUserFieldMap("clntudf", t.sources);
    ASSERT_EQ(t.dd.ContactUdfFieldMap().GetField("udf4"), nullptr) << "the user field is gone from the catalogue";

    open(false, list);
    EXPECT_EQ(messages.texts(), QStringList{"This list's condition on \"Nickname\" is left out: the field no longer exists. "
                                            "Save the list to store it without the condition."});
    EXPECT_EQ(lines(), QStringList{"\tLast Name                     \tequal to\t'S1*'"})
        << "the condition left stands first, without its binding";

    messages.clear();
    // No answer is queued: dropping the lost condition must not bring up the question about
    // unpopulated changes.
    click(m_form->btnOkay);
    EXPECT_FALSE(m_form->Cancel()) << messages.texts().join(" | ").toStdString();
    const QString sql = db().scalar("SELECT sql FROM lists WHERE id = ?", {list}).toString();
    EXPECT_FALSE(sql.contains("udf4", Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_TRUE(sql.contains("S1", Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND Status = 2", {list}).toInt(), 3)
        << "the members stay as they were";
}

TEST_P(ListEditTest, ChangingContactsOnlyOverAResultAsksFirst)
{
    test::ScriptedMessages messages;
    // One account each for contacts 1 to 10, numbered A1 to A10. These are the contacts whose
    // surnames begin with S29, so the two conditions together find ten.
    for (int id = 1; id <= 10; ++id)
        db().Execute("INSERT INTO files (intype, accnum, ownerid) VALUES (2, ?, ?)", {QString("A%1").arg(id), id});
    open(true);
    m_form->lstListType->setCurrentRow(1);  // Accounts/Contacts including Holdings
    namePage("Owners");
    ASSERT_EQ(m_form->lstListType->item(1)->text(), "Accounts/Contacts including Holdings");
    addCondition("Last Name", "equal to", "S29*");
    pickField("Account Information", "Account Number");
    chooseOperator("equal to");
    typeValue("A*");
    click(m_form->btnAdd);
    ASSERT_EQ(m_form->lstNewCriteria->count(), 2);
    EXPECT_TRUE(m_form->chkContactsOnly->isEnabled()) << "an account condition allows it";
    click(m_form->btnOkay);
    ASSERT_EQ(m_form->windowTitle(), "10 matches found.") << messages.texts().join(" | ").toStdString();
    messages.clear();

    // The question comes during the click on the box. With No, both the box and the wizard behind
    // it have to be back at unticked, or what is shown and what is saved would differ.
    messages.answer(vbNo);
    m_form->chkContactsOnly->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(),
              "Changing the 'Contacts Only' check requires the list to be repopulated.  Do you wish to continue?");
    EXPECT_FALSE(m_form->chkContactsOnly->isChecked()) << "No puts the box back";
    EXPECT_FALSE(m_form->wizard().contactsOnly());

    messages.answer(vbYes);
    m_form->chkContactsOnly->click();
    EXPECT_TRUE(m_form->chkContactsOnly->isChecked());
    EXPECT_TRUE(m_form->wizard().contactsOnly());
    EXPECT_EQ(m_form->windowTitle(), "10 matches found.") << "populated again, each contact once";
    // Starts at column 2, since the first two columns are the grid's own and do not come from the
    // output list.
    QStringList headers;
    for (int c = 2; c < m_form->flxResultsList->model()->columnCount(); ++c)
        headers << m_form->flxResultsList->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Contact's Full Name", "Last Name"})) << "no account columns";
}

TEST_P(ListEditTest, ASearchThatCannotRunSaysWhyAndKeepsTheStoredMembers)
{
    // A holdings condition needs the portfolio engine, which this store lacks:
    // Repopulate said so and then "No matches were found", titled the wizard
    // "0 matches found." and Save & Close emptied the list.
    test::ScriptedMessages messages;
    FieldMapsByAlias maps = MapsByAlias(t.dd);
    const FieldMap accounts = AccountMapWithHoldings(*maps.value("accounts"));
    maps.insert("accounts", &accounts);
    // The condition carries the key of the product beside its symbol, so the product needs a row
    // before the condition is built.
    const qint32 product = qint32(db().insertReturningKey("INSERT INTO products (symbol, secname) VALUES (?, ?)",
                                                          {"CED0", "Cedar Industries"}));
    ListWizard built(db(), *m_store, maps, [](Right) { return true; });
    built.startNew(Pat);
    built.setName("Cedar holders");
    ASSERT_TRUE(built.addCondition({"Account Information", "Holdings", 0, true, "CED0", product}, "And").added());
    QString error;
    ASSERT_TRUE(built.save(&error)) << error.toStdString();
    const qint32 list = built.listId();
    // The members are written by hand because a search for them cannot run here; Total is set to
    // match them.
    for (int member = 1; member <= 3; ++member)
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 1)", {list, member});
    db().Execute("UPDATE lists SET Total = 3 WHERE id = ?", {list});

    openWith(maps, [](Right) { return true; }, false, list);
    // Kept to show that a search that fails leaves the title alone and does not report a number of
    // matches.
    const QString title = m_form->windowTitle();
    click(m_form->cmdSearch);
    EXPECT_EQ(messages.texts(), QStringList{holdingsUnavailableMessage()}) << "the reason, and no claim of no matches";
    EXPECT_EQ(m_form->windowTitle(), title);
    // Asked again after the error, the search says the same.
    messages.clear();
    click(m_form->cmdSearch);
    EXPECT_EQ(messages.texts(), QStringList{holdingsUnavailableMessage()});

    messages.clear();
    // After a search that failed the save must leave the members as they are and not store an
    // empty result.
    click(m_form->btnOkay);
    EXPECT_FALSE(m_form->Cancel()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(), 3);
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(), 3);
}

TEST_P(ListEditTest, HistoryTimesAndDaysTypedWithWildcardsFindTheirContacts)
{
    // A time of day found nobody (the stored time was compared with no time
    // at all), and neither did a date column's day typed with wildcards.
    test::ScriptedMessages messages;
    struct Entry { int contact; QDate day; QTime time; };
    // Contacts 1 to 4 are named N0 to N3. The first time has 27 seconds on purpose: a time typed
    // without seconds means the whole minute, so 13:30:27 is equal to 1:30 PM and neither less nor
    // greater.
    for (const Entry& e : {Entry{1, {2026, 9, 30}, {13, 30, 27}}, Entry{2, {2026, 9, 30}, {9, 0}},
                           Entry{3, {2025, 9, 2}, {13, 30}}, Entry{4, {2026, 10, 1}, {13, 31}}})
        db().Execute("INSERT INTO history (client_id, theDay, theTime, Type, userid) VALUES (?, ?, ?, 1, ?)",
                     {e.contact, QDateTime(e.day, QTime(0, 0)), QDateTime(ZeroDate(), e.time), Pat});
    open(true);
    // Found by its text, so that the test does not hang on its place in the list of kinds.
    const auto kinds = m_form->lstListType->findItems("Contacts by History Log", Qt::MatchExactly);
    ASSERT_EQ(kinds.size(), 1);
    m_form->lstListType->setCurrentItem(kinds.first());
    namePage("Calls");
    ASSERT_EQ(m_form->page(), frmListEdit::ConditionsPage);

    struct Case { const char* field; const char* op; const char* value; QStringList names; };
    // The names are listed in sorted order, as the result is sorted before it is compared. For a
    // worked case, "1:* PM" is the hour 13 and finds 13:30:27, 13:30 and 13:31, which are N0, N2
    // and N3, while 9:00 is left out.
    const QList<Case> cases{
        {"Time", "equal to", "1:30 PM", {"N0", "N2"}},
        {"Time", "less than", "1:30 PM", {"N1"}},
        {"Time", "greater than", "1:30 PM", {"N3"}},
        {"Date", "equal to", "9/*/2026", {"N0", "N1"}},
        {"Date", "equal to", "*/*/2025", {"N2"}},
        {"Date", "equal to", "10/01/*", {"N3"}},
        // A time typed with wildcards matched no time at all.
        {"Time", "equal to", "1?:30:*", {"N0", "N2"}},
        {"Time", "equal to", "09:*", {"N1"}},
        // Typed as the program shows times, 12-hour with AM or PM, a pattern found nobody.
        {"Time", "equal to", "1:* PM", {"N0", "N2", "N3"}},
        {"Time", "equal to", "01:30:* pm", {"N0", "N2"}},
        {"Time", "equal to", "1:3? p.m.", {"N0", "N2", "N3"}},
        {"Time", "equal to", "9:* AM", {"N1"}},
        {"Time", "equal to", "9:0?", {"N1"}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.op + " " + c.value);
        pickField("History Information", c.field);
        chooseOperator(c.op);
        typeValue(c.value);
        click(m_form->btnAdd);
        ASSERT_EQ(m_form->lstNewCriteria->count(), 1) << messages.texts().join(" | ").toStdString();
        // The first search is started by the button that leaves the conditions page. On the
        // results page that button would save and close, so the later ones use Repopulate.
        click(first ? m_form->btnOkay : m_form->cmdSearch);
        first = false;
        ASSERT_EQ(m_form->page(), frmListEdit::ResultsPage);
        EXPECT_EQ(m_form->windowTitle(), QStringLiteral("%1 matches found.").arg(c.names.size()));
        QStringList names;
        // The name column is looked up by its heading, because its place is not fixed in this
        // test.
        const QAbstractItemModel* model = m_form->flxResultsList->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int col = 0; col < model->columnCount(); ++col)
                if (model->headerData(col, Qt::Horizontal).toString() == "Contact's Full Name")
                    names << model->index(r, col).data().toString();
        names.sort();
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
        messages.clear();
        // Each case needs the list of conditions empty, or its pattern would be joined to the one
        // before.
        m_form->lstNewCriteria->setCurrentRow(0);
        click(m_form->btnRemove);
    }
    // As on a day, a pattern of times is one only "equal to" takes.
    pickField("History Information", "Time");
    chooseOperator("greater than");
    typeValue("1?:*");
    click(m_form->btnAdd);
    EXPECT_EQ(messages.texts(), QStringList{"Wildcards are not valid for this query operation!"});
    EXPECT_EQ(m_form->lstNewCriteria->count(), 0);
    // An hour that is a wildcard beside AM or PM names hours no pattern of the 24-hour clock does.
    for (const char* pattern : {"1?:* PM", "?:30 am"}) {
        messages.clear();
        // Needed because the refusal before this left "greater than" in the entry; the field,
        // Time, stays picked for the same reason.
        chooseOperator("equal to");
        // Take 1? beside PM: it can mean 10, 11 or 12, which are 22, 23 and 12 on the 24-hour
        // clock, and no one pattern names just these.
        typeValue(pattern);
        click(m_form->btnAdd);
        EXPECT_EQ(messages.texts(), QStringList{"Type the hour of a time with wildcards and AM or PM in digits, as in 1:* PM, "
                                                "or type the time on the 24-hour clock, as in 1?:*."})
            << pattern;
        EXPECT_EQ(m_form->lstNewCriteria->count(), 0) << pattern;
        EXPECT_EQ(m_form->txtValue->displayText(), QString::fromLatin1(pattern)) << "the pattern stays as typed";
    }
}

TEST_P(ListEditTest, AnEmptiedDateUserFieldCountsAsEmpty)
{
    // A user field the user emptied holds an empty text: "that are empty"
    // left such contacts out and "that are not empty" took them in.
    test::ScriptedMessages messages;
    // Three contacts with an empty text, a date and a null. The first and the third have to count
    // alike as empty, which leaves contact 2 as the one that is not.
    db().bulkInsert(QStringLiteral("clntudf"), {"id", "udf1"}, {{1, QString("")}, {2, QString("1950/05/01")}, {3, QVariant()}});
    open(true);
    namePage("Birthdays");
    struct Case { const char* op; int matches; };
    bool first = true;
    for (const Case& c : {Case{"is empty", Contacts - 1}, Case{"is not empty", 1}}) {
        SCOPED_TRACE(c.op);
        // No value is typed, as these two operators take none.
        pickField("Personal User Fields", "Birthday");
        chooseOperator(c.op);
        click(m_form->btnAdd);
        ASSERT_EQ(m_form->lstNewCriteria->count(), 1) << messages.texts().join(" | ").toStdString();
        click(first ? m_form->btnOkay : m_form->cmdSearch);
        first = false;
        EXPECT_EQ(m_form->windowTitle(), QStringLiteral("%1 matches found.").arg(c.matches));
        m_form->lstNewCriteria->setCurrentRow(0);
        click(m_form->btnRemove);
    }
}

TEST_P(ListEditTest, ADateConditionOnTheLastDayACalendarHoldsComparesThatDay)
{
    // The day after 12/31/9999 has a five-digit year, which a stored date
    // text sorts before every other: "greater than" it found every contact
    // and "equal to" it none.
    test::ScriptedMessages messages;
    // The times of day matter: a condition on a day has to cover all of it, so 15:30 on 3/4/2026
    // is not greater than 3/4/2026, and 10:00 on the last day is equal to 12/31/9999.
    db().Execute("UPDATE clients SET AddedOn = ? WHERE id IN (1, 2, 3)", {QDateTime(QDate(2026, 3, 4), QTime(15, 30))});
    db().Execute("UPDATE clients SET AddedOn = ? WHERE id = 4", {QDateTime(QDate(9999, 12, 31), QTime(10, 0))});
    open(true);
    namePage("Far ahead");
    struct Case { const char* op; const char* value; int matches; };
    bool first = true;
    // Four contacts are dated here, three in 2026 and one on the last day. The counts add up to
    // these four alone, so contacts without a date meet none of the conditions, not even "not
    // equal to".
    for (const Case& c : {Case{"equal to", "12/31/9999", 1}, Case{"less than or equal to", "12/31/9999", 4},
                          Case{"greater than", "12/31/9999", 0}, Case{"not equal to", "12/31/9999", 3},
                          Case{"greater than", "3/4/2026", 1}}) {
        SCOPED_TRACE(std::string(c.op) + " " + c.value);
        addCondition("Added On", c.op, c.value);
        ASSERT_EQ(m_form->lstNewCriteria->count(), 1) << messages.texts().join(" | ").toStdString();
        click(first ? m_form->btnOkay : m_form->cmdSearch);
        first = false;
        EXPECT_EQ(m_form->windowTitle(), QStringLiteral("%1 matches found.").arg(c.matches));
        messages.clear();
        m_form->lstNewCriteria->setCurrentRow(0);
        click(m_form->btnRemove);
    }
}

// Tests written with TEST_P run only when their suite is instantiated. This covers those defined
// further down as well, since GoogleTest puts them together when the program starts.
TAVRELL_BOTH_ENGINES(ListEditTest);

} // namespace

namespace {

// The wizard grows from its name page to the conditions page and again to the
// results page. The conditions page stands centred on the wizard's owner as
// the name page opened, the results page centred on the screen, and each
// wholly on the screen, also over an owner at the screen's edge.
TEST_P(ListEditTest, TheWizardGrowingByPagesStaysCentredAndOnTheScreen)
{
    // Declared outside the loop, so that the check at the end covers both positions of the owner.
    test::ScriptedMessages messages;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto rectText = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    for (const bool atTheEdge : {false, true}) {
        SCOPED_TRACE(atTheEdge ? "the owner at the screen's right edge" : "the owner in the middle");
        // On the second round the old wizard has to go before its owner is replaced, for the same
        // reason as in TearDown.
        m_form.reset();
        m_owner = std::make_unique<QWidget>();
        QRect owner(0, 0, 500, 400);
        owner.moveCenter(area.center());
        if (atTheEdge)
            owner.moveRight(area.right());
        m_owner->setGeometry(owner);
        m_owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_owner.get()));
        open(true);
        // Taken as the name page stands open, which is the position the conditions page has to
        // keep to. The frame is included, as it is in the wizard's own rectangle.
        const QPoint ownerCentre = m_owner->frameGeometry().center();

        namePage("Grown");
        ASSERT_EQ(m_form->page(), frmListEdit::ConditionsPage);
        const QRect conditions = m_form->frameGeometry();
        EXPECT_TRUE(area.contains(conditions)) << rectText(conditions) << " past the screen " << rectText(area);
        // At the edge the page is pushed in to stay on the screen and cannot be centred on the
        // owner as well, so there only the first check applies.
        if (!atTheEdge) {
            EXPECT_LE((conditions.center() - ownerCentre).manhattanLength(), 2)
                << rectText(conditions) << " is not centred on its owner " << rectText(m_owner->frameGeometry());
        }

        addCondition("Last Name", "equal to", "S1*");
        click(m_form->btnOkay);
        ASSERT_EQ(m_form->page(), frmListEdit::ResultsPage);
        const QRect results = m_form->frameGeometry();
        // If the window did not grow, the position checks after it would prove little.
        EXPECT_GT(results.width() * results.height(), conditions.width() * conditions.height()) << "the fixture grows";
        EXPECT_TRUE(area.contains(results)) << rectText(results) << " past the screen " << rectText(area);
        // Holds for both owners, because the results page goes by the screen. The two pixels allow
        // for the rounding of centres of odd and even sizes.
        EXPECT_LE((results.center() - area.center()).manhattanLength(), 2) << rectText(results);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// In multiple-window mode the wizard is opened from a window within the main
// window's workspace, away from the main window's centre: it opens centred on
// that window and stands so again on growing to the conditions page.
TEST_P(ListEditTest, TheWizardOpenedFromAWindowOfTheWorkspaceStandsOverThatWindow)
{
    test::ScriptedMessages messages;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    m_owner = std::make_unique<QWidget>();
    // Almost as large as the screen, so its centre is far from the small window placed in the
    // workspace's top left corner.
    m_owner->setGeometry(area.adjusted(10, 10, -10, -10));
    auto* workspace = new QMdiArea(m_owner.get());
    workspace->setGeometry(m_owner->rect());
    auto* view = new QWidget;
    // The workspace takes over the view and the window around it, so both go when m_owner goes,
    // and m_openedFrom then becomes null by itself.
    QMdiSubWindow* marketing = workspace->addSubWindow(view);
    marketing->setGeometry(0, 0, 420, 320);
    m_owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_owner.get()));
    marketing->show();
    // The wizard is opened from the view inside the window, not from the window itself, and has to
    // find the window it stands in.
    m_openedFrom = view;
    // Global coordinates are right only when the windows are in place, so this comes after both
    // have been shown.
    const QPoint marketingCentre = marketing->mapToGlobal(marketing->rect().center());
    ASSERT_GT((marketingCentre - m_owner->frameGeometry().center()).manhattanLength(), 200) << "the fixture is off-centre";

    // Centred on the marketing window, kept wholly on the screen where it is
    // larger than the room above or left of that window.
    const auto expectOverMarketing = [&](const char* page) {
        const QRect shown = m_form->frameGeometry();
        EXPECT_TRUE(area.contains(shown)) << page;
        // Works out where the page should stand: centred first, then moved in at the left and top.
        // A page 482 pixels wide needs 241 to the left of its centre, and the window's centre is
        // only about 220 from the screen's edge, so such a page is moved to the edge.
        QRect expected(QPoint(0, 0), shown.size());
        expected.moveCenter(marketingCentre);
        expected.moveLeft(std::max(expected.left(), area.left()));
        expected.moveTop(std::max(expected.top(), area.top()));
        EXPECT_LE((shown.topLeft() - expected.topLeft()).manhattanLength(), 2)
            << page << " stands at " << shown.x() << "," << shown.y() << ", not " << expected.x() << ","
            << expected.y();
    };
    open(true);
    expectOverMarketing("the name page");
    namePage("Over the marketing window");
    ASSERT_EQ(m_form->page(), frmListEdit::ConditionsPage);
    expectOverMarketing("the conditions page");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

} // namespace

TEST_P(ListEditTest, AUserFieldNamedWithAmpersandAndMarkupReadsAsTypedInTheMenusAndSortLabel)
{
    // Named at another workstation: the menus took "&" for an access key
    // ("Fees  Charges", C underlined) and the sort label drew the markup.
    const QString name = QStringLiteral("<b>Fees</b> & Charges");
    // Added and the map rebuilt before the wizard opens, so that its menus are filled with the new
    // field.
    t.userFields.contact.append({"udf5", name, FieldType::Text});
    t.dd.RebuildUserFieldMap("clntudf", t.sources);
    open(true);
    namePage("Fees");
    // Collects the matching items from every group of a menu and returns their texts as the menu
    // holds them, so the escaping can be seen.
    const auto itemsNamed = [&](QMenu* menu) {
        QStringList out;
        for (QAction* g : menu->actions())
            if (g->menu())
                for (QAction* item : g->menu()->actions())
                    if (item->text().contains(u"Fees"))
                        out << item->text();
        return out;
    };
    // The ampersand is doubled for the menu alone; the label of the picked field shows the name as
    // it was typed.
    EXPECT_EQ(itemsNamed(m_form->mnFields), QStringList{"<b>Fees</b> && Charges"});
    pickField("Personal User Fields", "<b>Fees</b> && Charges");
    EXPECT_EQ(m_form->lblSelectedField->text(), name);
    test::ScriptedMessages messages;
    messages.answer(vbYes);
    click(m_form->btnOkay);
    EXPECT_EQ(itemsNamed(m_form->mnSortFields), QStringList{"<b>Fees</b> && Charges"});
    chooseSort(0, "Personal User Fields", "<b>Fees</b> && Charges");
    EXPECT_EQ(m_form->lblSortField[0]->text(), name);
    EXPECT_EQ(m_form->lblSortField[0]->textFormat(), Qt::PlainText) << "the markup is shown, not drawn";
}
