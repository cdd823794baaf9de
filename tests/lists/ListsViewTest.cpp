/*
 * Exercises the view of an employee's lists as a user would: rows are put into the database, the
 * view is opened, and its trees, grid, tabs and commands are clicked and read back. The tests
 * share the fixture's three lists of Pat, with Alpha and its 100 members chosen on opening and
 * Beta and Gamma at 0. Rows, options and rights that the opening itself must see are written
 * before open(). Expected counts follow from the member ids: a member's status is its id modulo 8,
 * and its surname is S followed by 300 minus its id.
 */
#include "ListsViewFixture.h"

#include "catalog/ui/ListMemberGrid.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "lists/ui/Lists.h"
#include "lists/ui/frmListEdit.h"
#include "controls/ui/vText.h"
#include "support/AccessKeys.h"
#include "support/ModalDialogs.h"
#include "shell/RecentLists.h"
#include "shell/RecordDeletes.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/ScriptedMessages.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace {

using test::ListsViewTest;

// The names and totals are read from the view and the total once more from the table, so a
// correction made on the screen alone would fail here.
TEST_P(ListsViewTest, LoadShowsTheUsersListsAndCorrectsAStaleTotal)
{
    open();
    EXPECT_EQ(m_view->txtEmployee->id(), Pat);
    EXPECT_EQ(listNames(), (QStringList{"Alpha=100", "Beta=0", "Gamma=0"})) << "Alpha's Total is corrected when chosen";
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {alpha}).toInt(), 100);
    EXPECT_FALSE(m_view->lvwLists->topLevelItem(0)->text(2).isEmpty()) << "the correction stamps the list as modified";
    EXPECT_EQ(m_view->loadedKey(), QStringLiteral("ID%1").arg(alpha));
    // Slots 0 to 7 hold the count of each status and slot 8 the sum of them all.
    EXPECT_EQ(m_view->statusCounts()[8], 100);
    EXPECT_EQ(m_view->lvwStatus->topLevelItem(0)->text(1), "12") << "ids 8, 16, .. 96 have status None";
}

// The status counts reach the view's right edge under the employee's box,
// however wide the view: at a fixed width they left an empty strip beside
// them, the width the employee's box takes beyond them.
TEST_P(ListsViewTest, TheStatusCountsFillTheirColumnUnderTheEmployeesBox)
{
    open();
    for (const int width : {900, 1300}) {
        SCOPED_TRACE(width);
        m_view->resize(width, 600);
        // The resize reaches the child widgets through the event loop, so geometry read before
        // this could still be that of the previous width.
        QApplication::processEvents();
        const QRect status = m_view->lvwStatus->geometry();
        const QRect employee = m_view->txtEmployee->geometry();
        EXPECT_EQ(status.right(), employee.right()) << "a strip beside the counts";
        // The integer division gives 177 pixels, the least width the counts may shrink to.
        EXPECT_GE(status.width(), 2655 / 15);
        EXPECT_LE(status.left(), employee.left());
    }
}

// The three lists are chosen so that a text sort and a sort by value differ in both columns.
// Ascending by value the totals run 5, 20, 100, where texts would give 100, 20, 5.
TEST_P(ListsViewTest, AHeadingClickSortsTheListsByTheirTotalsAndDatesNotByTheirTexts)
{
    // Sorted as texts, totals stood 100, 20, 5 and "1/5/27" before "12/20/26".
    db().Execute("DELETE FROM lists");
    struct Made {
        const char* name;
        int members;
        QDateTime edited;
    };
    const Made made[] = {{"A list", 100, QDateTime(QDate(2026, 12, 20), QTime(9, 0))},
                         {"B list", 20, QDateTime(QDate(2027, 1, 5), QTime(9, 0))},
                         {"C list", 5, QDateTime(QDate(2026, 2, 3), QTime(9, 0))}};
    for (const Made& m : made) {
        // The same member count goes to the list and to addMembers, so choosing a list on opening
        // finds no stale total to correct. A correction would stamp the list as modified and spoil
        // the dates set below.
        const qint32 id = addList(m.name, 0, Pat, {}, m.members);
        addMembers(id, 1, m.members);
        // The date is written straight to the row after the members are in, so that it is the last
        // word on when the list was edited.
        db().Execute("UPDATE lists SET lastedit = ? WHERE id = ?", {m.edited, id});
    }
    open();
    const auto names = [this] {
        QStringList out;
        for (int i = 0; i < m_view->lvwLists->topLevelItemCount(); ++i)
            out << m_view->lvwLists->topLevelItem(i)->text(0);
        return out;
    };
    const auto clickHeading = [this](int column) {
        QHeaderView* h = m_view->lvwLists->header();
        // The click goes to the header's viewport, the widget that receives mouse events in an
        // item view, at the middle of the section and so away from its resize handles.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    ASSERT_EQ(names(), (QStringList{"A list", "B list", "C list"}));
    clickHeading(1);
    EXPECT_EQ(names(), (QStringList{"C list", "B list", "A list"})) << "5, 20, 100";
    clickHeading(1);
    EXPECT_EQ(names(), (QStringList{"A list", "B list", "C list"})) << "100, 20, 5";
    clickHeading(2);
    // The heading keeps the order the last one had.
    QStringList byDate{"C list", "A list", "B list"};  // February, December, January of the next year
    // The direction of the first click on a new column is taken from the header and not assumed,
    // so the test pins the order by value and leaves the direction open.
    if (m_view->lvwLists->header()->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(byDate.begin(), byDate.end());
    EXPECT_EQ(names(), byDate);
    // A refill keeps the order, and the list chosen stays chosen.
    clickList("A list");
    // A list is clicked first because a refill builds the tree anew: both the sort and the current
    // item have to be carried over by the view.
    m_view->FillListsView(true, false, true);
    EXPECT_EQ(names(), byDate);
    EXPECT_EQ(m_view->lvwLists->currentItem()->text(0), "A list");
}

// The list of lists orders its names without regard to case, accented
// letters as well, as the lists are read on either engine: sorted as the
// names stand, "adam" came after "Zed" and "\u00E9a" after "\u00C9bert" was
// where a capital put it.
TEST_P(ListsViewTest, ListNamesComeWithoutRegardToCase)
{
    // The five names separate the possible orders. By plain character codes both capitals would
    // precede "adam", and U+00C9 would precede U+00E9. With case ignored the two accented names
    // begin alike, so their second letters decide and "a" goes before "b"; both still follow
    // "Zed".
    db().Execute("DELETE FROM lists");
    for (const QString& name : {QStringLiteral("\u00E9a"), QStringLiteral("Zed"), QStringLiteral("\u00C9bert"), QStringLiteral("adam"),
                                QStringLiteral("Eve")})
        addList(name, 0, Pat);
    open();
    QStringList names;
    for (int i = 0; i < m_view->lvwLists->topLevelItemCount(); ++i)
        names << m_view->lvwLists->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"adam", "Eve", "Zed", QStringLiteral("\u00E9a"), QStringLiteral("\u00C9bert")}));
}

// Scrolling pulls in the rest of a long list: 40 rows, then 80, then the remaining 20 for 100. The
// last scroll shows that a fully read list neither grows nor repeats rows.
TEST_P(ListsViewTest, MembersComeInBatchesOf40WhileEveryStatusShows)
{
    open();
    ASSERT_EQ(rows(), 40);
    EXPECT_TRUE(m_view->flxResultsList->isEnabled());
    EXPECT_EQ(m_view->flxResultsList->view()->model()->headerData(2, Qt::Horizontal).toString(), "Last Name");
    scrollDown();
    EXPECT_EQ(rows(), 80) << "the top row came within 40 of the last";
    scrollDown();
    EXPECT_EQ(rows(), 100);
    scrollDown();
    EXPECT_EQ(rows(), 100);
}

// Sorting just the 40 rows loaded at first would put member 40, S260, on top. S200 can be first
// only when all 100 members were read before the sort.
TEST_P(ListsViewTest, AHeadingClickLoadsEveryMemberThenSorts)
{
    open();
    ASSERT_EQ(rows(), 40);
    QHeaderView* header = m_view->flxResultsList->view()->horizontalHeader();
    const QPoint surname(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
    ASSERT_EQ(rows(), 100) << "the members not read yet are read before the sort";
    EXPECT_EQ(m_view->flxResultsList->model()->cellText(0, 2), "S200") << "ascending: member 100 first";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
    EXPECT_EQ(m_view->flxResultsList->model()->cellText(0, 2), "S299") << "a second click reverses the order";
}

TEST_P(ListsViewTest, AStatusFilterShowsEveryMatchingMemberAtOnce)
{
    open();
    // Each status has one bit in the mask, so clearing status 0 takes it from 255 to 254.
    uncheckStatus(0);
    EXPECT_EQ(m_view->GetStatusMask(), 254);
    // Of the 100 members 12 have status 0, which leaves 88. That is more than two batches, so the
    // count also shows that a filtered list is not cut at 40.
    EXPECT_EQ(rows(), 88) << "all 88 members whose status is not None";
    EXPECT_FALSE(m_view->flxResultsList->model()->canFetchMore({}));
    for (int r = 0; r < rows(); ++r)
        ASSERT_NE(m_view->flxResultsList->model()->memberRow(r).status, 0) << "row " << r;
}

TEST_P(ListsViewTest, CommandsFollowTheChosenListsKind)
{
    open();
    struct Case {
        const char* list;
        bool loadList, callList, goTo;
    };
    // One list of each kind is tried in turn on the same open view, so a command left enabled by
    // the list before would show up as well.
    const Case cases[] = {{"Alpha", false, true, true}, {"Beta", true, true, true}, {"Gamma", false, false, false}};
    for (const Case& c : cases) {
        clickList(c.list);
        const QSet<QString>& on = m_view->enabledCommands();
        EXPECT_EQ(on.contains("LoadList"), c.loadList) << c.list;
        EXPECT_EQ(on.contains("CallList"), c.callList) << c.list;
        EXPECT_EQ(on.contains("GoTo"), c.goTo) << c.list;
        EXPECT_TRUE(on.contains("Delete")) << c.list;
    }
}

TEST_P(ListsViewTest, AnEmployeeWithoutListsLeavesOnlyTheHeadings)
{
    open();
    // Sam's lists go after the view has opened for Pat, so the switch of employee has to clear a
    // tree and a grid that were filled.
    db().Execute("DELETE FROM lists WHERE UserID = ?", {Sam});
    m_view->txtEmployee->setId(Sam);
    QCoreApplication::processEvents();
    EXPECT_TRUE(listNames().isEmpty());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(m_view->flxResultsList->isEnabled());
    EXPECT_GT(m_view->flxResultsList->model()->columnCount(), 1) << "the headings stay";
    // The whole set is compared, so a command that needs a chosen list and stays enabled fails the
    // test.
    EXPECT_EQ(m_view->enabledCommands(), (QSet<QString>{"GoTo", "New"})) << "a new list can always be made";
    EXPECT_FALSE(m_view->cmdAdd->isEnabled());
}

TEST_P(ListsViewTest, ARefillWithoutReloadRebuildsTheGridOfTheListThatStaysChosen)
{
    open();
    ASSERT_EQ(rows(), 40);
    // The loaded key does not change here, so code that skips the grid because "the same list is
    // already loaded" would leave it empty after the clearing.
    m_view->FillListsView(false, true, true);  // as a change of employee whose first list is the loaded one
    EXPECT_EQ(m_view->loadedKey(), QStringLiteral("ID%1").arg(alpha));
    EXPECT_EQ(rows(), 40) << "the grid is filled again, not left empty";
    EXPECT_EQ(m_view->flxResultsList->view()->model()->headerData(1, Qt::Horizontal).toString(), "Status");
    EXPECT_TRUE(m_view->flxResultsList->isEnabled());
}

TEST_P(ListsViewTest, ActivationReloadsOnlyWhenTheListsStampMoved)
{
    open();
    // The row goes straight into the table and moves no stamp, which is why the first activation
    // still shows three lists.
    addList("Aardvark", ltContacts, Pat);
    m_view->tbActivate();
    EXPECT_EQ(listNames().size(), 3) << "no stamp moved: nothing is read again";
    m_stamps->SetDataChanged(ChangeKind::Lists);  // as another view of the session saving a list
    m_view->tbActivate();
    EXPECT_EQ(listNames().first(), "Aardvark=0");
    // Aardvark now sorts first, so a reload that simply chose the top list would load the wrong
    // members.
    EXPECT_EQ(m_view->loadedKey(), QStringLiteral("ID%1").arg(alpha)) << "the chosen list stays chosen";
    EXPECT_EQ(rows(), 40);
}

TEST_P(ListsViewTest, ARecordDeletedElsewhereLeavesItsListWithItsTotal)
{
    // Deleting a product (or a project or account) took it off its lists
    // but moved neither the lists' stamp nor their totals: the view kept the
    // list's old total, and its members until the program was started again.
    QList<qint32> products;
    for (const char* symbol : {"AAA", "BBB", "CCC"})
        products << qint32(db().insertReturningKey("INSERT INTO products (symbol, secname) VALUES (?, ?)", {symbol, symbol}));
    for (qint32 product : products)
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {beta, product});
    // The total is set by hand to match the three rows inserted above, so Beta starts out
    // consistent.
    db().Execute("UPDATE lists SET Total = 3 WHERE id = ?", {beta});
    open();
    clickList("Beta");
    ASSERT_EQ(rows(), 3);
    // Choosing a list corrects its total, so Beta must not be the chosen one when the view is
    // activated. Its 2 then has to come from the deletion and the reload, not from that
    // correction.
    clickList("Alpha");
    ASSERT_TRUE(listNames().contains("Beta=3")) << listNames().join(", ").toStdString();

    shell::RecentLists recent;
    shell::RecordDeletes deletes(db(), *m_stamps, recent);
    ASSERT_EQ(deletes.DeleteProductRecord(products.at(1)), shell::ProductDelete::Deleted);
    m_view->tbActivate();  // the user comes back from the products
    EXPECT_TRUE(listNames().contains("Beta=2")) << listNames().join(", ").toStdString();
    clickList("Beta");
    EXPECT_EQ(rows(), 2);
}

TEST_P(ListsViewTest, TheStatusComboSetsAMembersStatus)
{
    open();
    QTableView* grid = m_view->flxResultsList->view();
    const QRect cell = grid->visualRect(grid->model()->index(2, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(m_view->cmbStatus->isVisible());
    // The id is read before the change, since it gives the expected old status and is the key for
    // the check in the table.
    const qint32 member = m_view->flxResultsList->model()->memberRow(2).id;
    EXPECT_EQ(m_view->cmbStatus->currentIndex(), member % 8);
    m_view->cmbStatus->setCurrentIndex(7);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test emits it
    // to stand for the user picking the entry.
    emit m_view->cmbStatus->activated(7);
    EXPECT_EQ(db().scalar("SELECT Status FROM listmmbr WHERE ListID = ? AND LstMemID = ?", {alpha, member}).toInt(), 7);
    EXPECT_EQ(m_view->flxResultsList->model()->memberRow(2).status, 7);
    // Ids 7, 15, .. 95 make 12 members of status 7, and the changed one makes 13 unless it already
    // was one of them.
    EXPECT_EQ(m_view->lvwStatus->topLevelItem(7)->text(1), member % 8 == 7 ? "12" : "13");
}

TEST_P(ListsViewTest, HomeAndEndInAnEmptyGridDoNothingAndGoToOpensTheMember)
{
    open();
    clickList("Beta");
    QTableView* grid = m_view->flxResultsList->view();
    ASSERT_EQ(rows(), 0);
    // With no rows there is no first or last index to go to, and the selection must stay at -1.
    QTest::keyClick(grid, Qt::Key_Home);
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(m_view->flxResultsList->selectedRow(), -1);
    clickList("Alpha");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End);
    // End stops at row 39, the last of the first batch, and does not read the remaining members.
    EXPECT_EQ(m_view->flxResultsList->selectedRow(), Lists::BatchSize - 1) << "the last row loaded";
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(m_view->flxResultsList->selectedRow(), 0);
    const QPoint first = grid->visualRect(grid->model()->index(0, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first);
    // The list holds exactly one id, so the single click before the double click opened nothing.
    EXPECT_EQ(opened, (QList<int>{m_view->flxResultsList->model()->memberRow(0).id}));
}

TEST_P(ListsViewTest, ADroppedColumnIsNotedNotAnError)
{
    // One output column that exists and one that does not: the grid still fills with the good one,
    // and the missing one is named in the note without any message box.
    addOutput(alpha, 1, "clients", "Surname");
    addOutput(alpha, 2, "clients", "Retired");
    open();
    EXPECT_EQ(rows(), 40);
    EXPECT_TRUE(m_view->lblNote->isVisible());
    EXPECT_TRUE(m_view->lblNote->text().contains("clients.Retired")) << m_view->lblNote->text().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(ListsViewTest, StoredSettingsApplyWithoutReloadingThePlanAndAreKept)
{
    // The option is stored before opening because the check box takes its first state from it.
    m_options->SaveOption(18, "Options", 0);
    open(Lists::PlanTab);
    EXPECT_FALSE(m_view->chkShowPhases->isChecked());
    EXPECT_EQ(m_view->Tasks1->settings().whereFrom, activities::WhereFrom::Ordinary);
    EXPECT_EQ(m_view->Tasks1->List(), alpha);
    m_view->chkMultiLine->setChecked(true);
    m_view->chkShowPhases->setChecked(true);
    // Ticking the box must change the plan's source at once, while the plan stays on the same view
    // and list.
    EXPECT_EQ(m_view->Tasks1->settings().whereFrom, activities::WhereFrom::MarketingList);
    // A return of 0 lets the view close; the two options are read afterwards, so they must have
    // been written by then.
    EXPECT_EQ(m_view->StopUnload(), 0);
    EXPECT_EQ(m_options->GetOption(18, "Options").toInt(), 1);
    EXPECT_EQ(m_options->GetOption(12, "Planner").toInt(), 1);
}

TEST_P(ListsViewTest, ASecondClickOnATabButtonWhileItsDialogIsOpenDoesNothing)
{
    open(Lists::PlanTab);
    ASSERT_TRUE(m_view->cmdAdd->isEnabled());
    // The editor is modal, so this call returns after it has closed, and the count then covers the
    // whole time it was open.
    QTest::mouseClick(m_view->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(editorsShown, 1) << "the click made while the editor was open was ignored";
    QTest::mouseClick(m_view->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(editorsShown, 2) << "once closed, the button works again";
}

TEST_P(ListsViewTest, OnlyACutCellTextHasATooltip)
{
    // Member 1 gets the long name because row 0 shows it, so one row offers both a cut cell and
    // one that fits.
    db().Execute("UPDATE clients SET Name = ? WHERE id = 1",
                 {QString("A contact whose name is far too long for its column in the grid")});
    open();
    QTableView* grid = m_view->flxResultsList->view();
    const QAbstractItemModel* model = grid->model();
    ASSERT_EQ(m_view->flxResultsList->model()->memberRow(0).id, 1) << "without a stored order the members come by id";
    EXPECT_EQ(m_view->flxResultsList->cutText(model->index(0, 3)),
              "A contact whose name is far too long for its column in the grid");
    EXPECT_EQ(m_view->flxResultsList->cutText(model->index(0, 2)), "") << "S299 fits its column";
}

TEST_P(ListsViewTest, EachTabsButtonsTakeAccessKeysNoTabOrMenuOfTheViewHolds)
{
    open();
    // The tabs are checked one at a time because the buttons of a tab only compete for access keys
    // while that tab is shown.
    for (int tab = 0; tab < m_view->tabList->count(); ++tab) {
        SCOPED_TRACE(tab);
        QTabBar* bar = m_view->tabList->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(m_view->tabList->currentIndex(), tab);
        QApplication::processEvents();
        // The view's two menus are titled above it.
        EXPECT_TRUE(test::eachAccessKeyOnce(*m_view, {QStringLiteral("&List"), QStringLiteral("&Members")}));
    }
}

TEST_P(ListsViewTest, NewAndEditOpenTheListWizard)
{
    open();
    ASSERT_TRUE(m_view->enabledCommands().contains("New"));
    // New starts on the name page; Cancel changes nothing.
    int pageShown = -1;
    // The answer has to be arranged before the command, since tbClick does not return until the
    // modal wizard is closed.
    test::whenModal<frmListEdit>([&](frmListEdit* wizard) {
        pageShown = wizard->page();
        wizard->btnCancel->click();
    });
    m_view->tbClick("New");
    EXPECT_EQ(pageShown, int(frmListEdit::NamePage));
    EXPECT_EQ(listNames(), (QStringList{"Alpha=100", "Beta=0", "Gamma=0"}));

    // Edit opens the chosen list on its results; a new name is saved and shown.
    QString caption;
    test::whenModal<frmListEdit>([&](frmListEdit* wizard) {
        pageShown = wizard->page();
        // The title is taken before the name is changed, so it shows the name the list was opened
        // with.
        caption = wizard->windowTitle();
        wizard->txtName->setText("Alpha Renamed");
        wizard->btnOkay->click();
    });
    m_view->tbClick("Edit");
    EXPECT_EQ(pageShown, int(frmListEdit::ResultsPage));
    EXPECT_EQ(caption, "List: Alpha");
    EXPECT_EQ(listNames(), (QStringList{"Alpha Renamed=100", "Beta=0", "Gamma=0"})) << "its members stay";
}

TEST_P(ListsViewTest, NewNeedsTheRightToCreateLists)
{
    QString rights(245, u'1');
    // Every right is granted except the one at index 63, so the refusal can be due to that one
    // alone.
    rights[63] = u'0';
    m_session.rights.setLevelRights(rights);
    open();
    // Anything shown while opening is dropped, so the comparison below covers the command's own
    // message.
    messages.clear();
    m_view->tbClick("New");
    EXPECT_EQ(messages.texts(),
              QStringList{"You do not have the proper access for requested operation (Create/Delete Lists)."});
}

TAVRELL_BOTH_ENGINES(ListsViewTest);

} // namespace
