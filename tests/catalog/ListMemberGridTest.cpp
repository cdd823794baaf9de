/*
 * Drives the member grid as a user would, with real clicks, keys and scrolling over rows read from
 * a test database. SetUp creates a list one member longer than a batch, so a first fill leaves one
 * row to fetch, and scrolling, sorting and Ctrl+End can be seen to load it. Tests lay out columns
 * with SetupMemberGrid, then pass a result or a page reader to FillListMembers and read back the
 * model's cells. List id 0 stands for a result not saved as a list.
 */
#include "ListFixture.h"

#include "catalog/ListStore.h"
#include "catalog/ui/ListMemberGrid.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

// One more than a batch is the smallest size that leaves a row unloaded after the first fill.
constexpr int Members = ListMemberGrid::BatchSize + 1;

/// A contact list of BatchSize + 1 members "C000".. in surname order; member
/// i has status 1 when i is odd, 3 when even, and the last one status 5.
class ListMemberGridTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        db().setCurrentUserId(7);
        list = qint32(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, 0, 7, ?, 0)",
                                              {"Members", Members}));
        // Member 0 gets the highest surname and the last member gets C000. Sorted by surname, the
        // rows therefore run against the order of ids.
        for (int i = 0; i < Members; ++i) {
            // Surnames in one order, ids in the other, so a sort shows which it used.
            const qint32 id = qint32(db().insertReturningKey("INSERT INTO clients (Surname, Name, userid, PHome) VALUES (?, ?, 7, ?)",
                                                             {QStringLiteral("C%1").arg(Members - 1 - i, 3, 10, QChar('0')),
                                                              "N", QStringLiteral("555-%1").arg(i)}));
            ids << id;
            // The last member alone has status 5, so a mask for that status must leave exactly one
            // row.
            const int status = i == Members - 1 ? 5 : (i % 2 ? 1 : 3);
            statuses.insert(id, status);
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, ?)", {list, id, status});
        }
        AddDefaultContactColumns(out);
        // The model puts the member id in column 0 and the status in column 1, so output field n
        // is column n + 1. This fourth field is column 5, the number column that the sort tests
        // click.
        out.AddField("id", "Internal ID #", FieldType::Number, {.table = "clients"});
        grid = std::make_unique<ListMemberGrid>(db(), t.dd);
        grid->resize(600, 300);
        grid->SetupMemberGrid(out);
        grid->show();
        // Clicks and cell positions need a window that is shown and laid out. A failed assertion
        // here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override
    {
        // The grid was built on the database, so it is destroyed before the base class tears its
        // part down. After a skip the pointer is null and the reset does nothing.
        grid.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<RecSet> result()
    {
        // Each column is named by table and field run together, such as clientsSurname, the same
        // form that a field map's select list produces. The order by surname puts the member
        // inserted last in row 0.
        return db().OpenRecordset("SELECT clients.id AS clientsid, clients.Surname AS clientsSurname, clients.Name AS "
                                  "clientsName, clients.PHome AS clientsPHome FROM clients ORDER BY Surname");
    }
    QString cell(int row, int column) const
    {
        return grid->view()->model()->index(row, column).data().toString();
    }
    QString header(int column) const
    {
        return grid->view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    // Counts the rows loaded so far, which is less than the size of the result until the rest is
    // fetched.
    int rows() const { return grid->view()->model()->rowCount(); }
    QPoint headerPoint(int column) const
    {
        QHeaderView* h = grid->view()->horizontalHeader();
        // The middle of the section, in viewport coordinates so that sideways scrolling is allowed
        // for. A click near an edge could take hold of the resize handle instead of pressing the
        // header.
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
    }
    void clickHeader(int column)
    {
        // A header is a scroll area, which receives its mouse events through its viewport, so the
        // click is sent there.
        QTest::mouseClick(grid->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(column));
    }
    void scrollToEnd()
    {
        // What the user does: End, then drag the scroll bar to its foot.
        grid->view()->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(grid->view(), Qt::Key_End);
        QCoreApplication::processEvents();
        QScrollBar* bar = grid->view()->verticalScrollBar();
        // The maximum is read only after events have run, because rows fetched by the End key make
        // the scroll range longer.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }

    test::ListDictionary t;
    test::ScriptedMessages messages;
    FieldMap out;
    qint32 list = 0;
    // In order of insertion, so ids.first() has the highest surname and ids.last() is C000.
    QList<qint32> ids;
    QHash<qint32, int> statuses;
    // Declared last and so destroyed first, before the dictionary and the fields it was set up
    // with.
    std::unique_ptr<ListMemberGrid> grid;
};

TEST_P(ListMemberGridTest, ColumnsFollowTheOutputFields)
{
    // The two extra columns are the hidden member id and the status.
    EXPECT_EQ(grid->view()->model()->columnCount(), 2 + out.ItemCount());
    EXPECT_TRUE(grid->view()->isColumnHidden(0)) << "the member id is kept, not shown";
    const QStringList expected{"Status", "Last Name", "Contact's Full Name", "Home Phone", "Internal ID #"};
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ(header(c), expected[c - 1]) << "column " << c;
    // Widths are given in twips, 15 to a pixel, so 1500 gives 100 pixels.
    EXPECT_EQ(grid->view()->columnWidth(1), 1500 / 15);
    // A number column is narrow, yet never narrower than its caption.
    QHeaderView* h = grid->view()->horizontalHeader();
    // In whole numbers 850 / 15 is 56 pixels, and the header's size hint takes over when the
    // caption needs more.
    EXPECT_EQ(grid->view()->columnWidth(5), std::max(850 / 15, h->sectionSizeHint(5))) << "numbers are narrow";
    EXPECT_LT(grid->view()->columnWidth(5), grid->view()->columnWidth(3));
}

TEST_P(ListMemberGridTest, EveryShownCaptionFitsItsColumn)
{
    // "Contact's Full Name" in a text column of 1500 twips showed as "ontact's Full Nam".
    QHeaderView* h = grid->view()->horizontalHeader();
    for (int c = 1; c < h->count(); ++c) {
        const QString caption = header(c);
        EXPECT_GT(h->sectionSize(c), h->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
    }
    // Laid out again for other columns, the captions still fit.
    FieldMap other;
    other.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
    other.AddField("PHome", "Home Phone Number (Evenings)", FieldType::Text, {.table = "clients"});
    grid->SetupMemberGrid(other);
    for (int c = 1; c < h->count(); ++c) {
        // Qt reports a size of 0 for a hidden section, which would fail the comparison without
        // saying anything about captions.
        if (!grid->view()->isColumnHidden(c)) {
            EXPECT_GT(h->sectionSize(c), h->fontMetrics().horizontalAdvance(header(c))) << header(c).toStdString();
        }
    }
}

TEST_P(ListMemberGridTest, DatesWithNamedMonthsShowWholeOnOneLine)
{
    // Where the short date names its month ("21 Sep 2024"), the date column's
    // 850 twips broke every date onto two lines.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // One member for each month, so that every month name is measured, not only a short one.
    for (int month = 1; month <= 12; ++month)
        db().Execute("UPDATE clients SET addedon = ? WHERE id = ?",
                     {QDateTime(QDate(2024, month, 21), QTime(9, 0)), ids.at(month - 1)});
    FieldMap dated;
    dated.AddField("Name", "Contact's Full Name", FieldType::Text, {.table = "clients"});
    dated.AddField("AddedOn", "Added On", FieldType::Date, {.table = "clients"});
    grid->SetupMemberGrid(dated);
    // Ordered by id, the twelve dated members come first, with January in row 0 and December in
    // row 11.
    grid->FillListMembers(db().OpenRecordset("SELECT clients.id AS clientsid, clients.Name AS clientsName, "
                                             "clients.AddedOn AS clientsAddedOn FROM clients ORDER BY id"),
                          list, ltContacts, true, 0);
    // Put back before the assertions: an ASSERT that fails returns at once and would leave the
    // changed locale to later tests.
    QLocale::setDefault(before);
    ASSERT_GE(rows(), 12);
    const QFontMetrics metrics = grid->view()->fontMetrics();
    for (int row = 0; row < 12; ++row) {
        const QString shown = cell(row, 3);
        ASSERT_FALSE(shown.isEmpty()) << "row " << row;
        EXPECT_FALSE(shown.contains(u'/')) << "the month is named: " << shown.toStdString();
        // The cell's text, its margins aside, within the column.
        EXPECT_LE(metrics.horizontalAdvance(shown) + 6, grid->view()->columnWidth(3)) << shown.toStdString();
        EXPECT_EQ(grid->view()->rowHeight(row), grid->view()->rowHeight(0));
    }
}

// A yes/no column shows as a yes/no reads, never set as No: an office file
// showed 1 and 0 where a server showed True and False, and one never set
// showed nothing.
TEST_P(ListMemberGridTest, AYesNoColumnShowsTrueOrFalseOnEitherEngine)
{
    // True, false and never set are stored in this order, and the query reads them back by id, so
    // rows 0 to 2 match the three values.
    for (const QVariant& taxFree : {QVariant(true), QVariant(false), QVariant()})
        db().Execute("INSERT INTO products (secname, tax_status_fed) VALUES ('p', ?)", {taxFree});
    FieldMap flags;
    flags.AddField("tax_status_fed", "Federal Tax Free", FieldType::YesNo, {.table = "products"});
    grid->SetupMemberGrid(flags);
    grid->FillListMembers(db().OpenRecordset("SELECT products.id AS productsid, products.tax_status_fed AS "
                                             "productstax_status_fed FROM products ORDER BY products.id"),
                          0, ltProducts, true, 0);
    // Column 2 is the only output field here, after the hidden id and the status.
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, 2), "True");
    EXPECT_EQ(cell(1, 2), "False");
    EXPECT_EQ(cell(2, 2), "False");
}

// An amount user field shows in the members the decimals of its own cell:
// two where none were chosen (stored 0), else its own.
TEST_P(ListMemberGridTest, AnAmountUserFieldShowsTheDecimalsOfItsCell)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The last number is the stored count of decimals: 0 where none was chosen, and 3.
    t.userFields.contact << catalog::UserFieldDefinition{"udf5", "Fee", FieldType::Currency, 0}
                         << catalog::UserFieldDefinition{"udf6", "Rate", FieldType::Currency, 3};
    // The map has to be rebuilt before the look-ups below, which use the result of GetField
    // without a check for null.
    t.dd.RebuildUserFieldMap("clntudf", t.sources);
    const FieldMap& fields = t.dd.ContactUdfFieldMap();
    db().Execute("INSERT INTO clntudf (id, udf5, udf6) VALUES (?, '00000000000000000007.000000000000', "
                 "'00000000000000000002.500000000000')",
                 {ids.first()});
    // The output fields as a list holds them: copies made by name.
    FieldMap amounts;
    amounts.AddField("Name", "Contact's Full Name", FieldType::Text, {.table = "clients"});
    for (const char* name : {"udf5", "udf6"})
        amounts.AddField(name, fields.GetField(name)->FieldDesc, FieldType::Currency, {.table = "clntudf"});
    grid->SetupMemberGrid(amounts);
    // The WHERE clause leaves only the member whose amounts were stored, which makes row 0
    // certain.
    grid->FillListMembers(db().OpenRecordset("SELECT clients.id AS clientsid, clients.Name AS clientsName, "
                                             "clntudf.udf5 AS clntudfudf5, clntudf.udf6 AS clntudfudf6 FROM clients "
                                             "JOIN clntudf ON clntudf.id = clients.id WHERE clients.id = ?",
                                             {ids.first()}),
                          list, ltContacts, true, 0);
    QLocale::setDefault(before);
    ASSERT_EQ(rows(), 1);
    // The stored text has leading zeros and twelve decimals. A 7 with no chosen decimals shows
    // two, and 2.5 with three chosen shows 2.500.
    EXPECT_EQ(cell(0, 3), "$7.00");
    EXPECT_EQ(cell(0, 4), "$2.500");
}

// A name another workstation stored with markup in it reads under the pointer
// as it was typed: the tool tip of a cut cell took it as HTML (a picture
// read from this computer, a heading in place of the name).
TEST_P(ListMemberGridTest, ACutCellsToolTipReadsAStoredNameAsTyped)
{
    // The text still starts with C000, so the member stays first in surname order and its cell is
    // in row 0.
    const QString surname = QStringLiteral("C000 <img src=\"missing.png\"><h1>Heading</h1> & a name too long for its column");
    db().Execute("UPDATE clients SET Surname = ? WHERE id = ?", {surname, ids.last()});
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    ASSERT_EQ(cell(0, 2), surname);
    // Pending layout has to finish first, or the rectangle could miss the cell where the pointer
    // is to rest.
    QCoreApplication::processEvents();
    const QRect shown = grid->view()->visualRect(grid->view()->model()->index(0, 2));
    EXPECT_EQ(test::restPointer(grid->view()->viewport(), shown.center()), surname);
    // A tool tip belongs to the application, not to the grid, so it is closed here instead of
    // being left for the next test.
    QToolTip::hideText();
}

TEST_P(ListMemberGridTest, ModelStaysConsistentThroughBatchesMasksSortsAndRefills)
{
    // The tester listens to the model's signals and aborts on the first inconsistency. The steps
    // below therefore need few checks of their own: each changes the rows in another way, by
    // fetching, masking, sorting or refilling.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    // Loads the one row left after the first batch.
    grid->model()->fetchMore({});
    grid->setStatusMask(1 << 1);
    grid->setStatusMask(0);
    clickHeader(5);
    clickHeader(2);
    grid->FillListMembers(result(), 0, ltContacts, true, 0);
    // No id is below 0, so this refill has to remove all the rows of the one before.
    grid->FillListMembers(db().OpenRecordset("SELECT clients.id AS clientsid FROM clients WHERE id < 0"), list,
                          ltContacts, true, 0);
    EXPECT_EQ(rows(), 0);
}

TEST_P(ListMemberGridTest, LoadsABatchThenTheRestWhenScrolledToTheEnd)
{
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    ASSERT_EQ(rows(), ListMemberGrid::BatchSize);
    EXPECT_EQ(grid->selectedRow(), 0);
    EXPECT_EQ(cell(0, 2), "C000");
    EXPECT_EQ(cell(0, 1), "Call Back") << "C000 is the last member, status 5";
    // The id column is hidden from the user but still filled. It must agree with the visible
    // Internal ID # column, checked next.
    EXPECT_EQ(cell(0, 0), QString::number(ids.last()));
    EXPECT_EQ(cell(0, 5), QString::number(ids.last()));

    scrollToEnd();
    ASSERT_EQ(rows(), Members);
    EXPECT_EQ(cell(Members - 1, 2), QStringLiteral("C%1").arg(Members - 1, 3, 10, QChar('0')));
    // The highest surname belongs to member 0, whose even index gave it status 3.
    EXPECT_EQ(cell(Members - 1, 1), "Inquired");
    EXPECT_FALSE(grid->view()->model()->canFetchMore({}));
}

TEST_P(ListMemberGridTest, CtrlEndGoesToTheLastRowOfTheWholeResult)
{
    // The fixture's result is longer than a batch: a row clicked, Ctrl+End
    // chooses the last member of all, in sight, and Ctrl+Home the first.
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    ASSERT_EQ(rows(), ListMemberGrid::BatchSize);
    QTableView* view = grid->view();
    // Clicking row 2 moves the selection away from row 0, so the jumps in both directions start
    // from a known place.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 2)).center());
    ASSERT_EQ(grid->selectedRow(), 2);

    // The last member is not loaded yet. Moving only within the loaded rows would stop at
    // BatchSize - 1, so the rest has to be fetched first.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows(), Members);
    EXPECT_EQ(grid->selectedRow(), Members - 1);
    EXPECT_EQ(cell(grid->selectedRow(), 2), QStringLiteral("C%1").arg(Members - 1, 3, 10, QChar('0')));
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(Members - 1, 2))))
        << "the last row is scrolled into sight";

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRow(), 0);
    EXPECT_EQ(cell(0, 2), "C000");
}

// The list view reads its members, and the wizard a search's result, a page
// at a time. Another workstation adds a member above those shown, or deletes
// one of them, before the user scrolls on: the next page by its offset showed
// the last member again, or never the first one after it.
TEST_P(ListMemberGridTest, APageAfterAWriteElsewhereGoesOnAfterTheLastMemberShown)
{
    struct Case {
        const char* name;
        bool addAbove;
        bool unsaved; // a search's result, not yet saved as the list
    };
    for (const Case c : {Case{"a member added above", true, false}, Case{"a member shown deleted", false, false},
                         Case{"a record added above a result", true, true},
                         Case{"a record shown leaves a result", false, true}}) {
        SCOPED_TRACE(c.name);
        // The id settles the order of equal surnames. It is needed because two of the cases each
        // add a member "A" to the same list, and pages are only reliable over a fixed order.
        const QString sql = QStringLiteral("SELECT clients.id AS clientsid, clients.Surname AS clientsSurname FROM clients "
                                           "INNER JOIN listmmbr lm ON lm.LstMemID = clients.id AND lm.ListID = ? "
                                           "ORDER BY Surname, clients.id LIMIT ? OFFSET ?");
        MemberPages pages = [this, sql](int offset, int count) {
            // A count of 0 or less asks for all remaining rows, so the limit becomes the largest
            // qint32.
            return db().OpenRecordset(sql, {list, count > 0 ? count : std::numeric_limits<qint32>::max(), offset});
        };
        QStringList expected;
        QList<qint32> expectedIds;
        // The expected order is read before the grid is filled and before the write. The list
        // grows and shrinks from case to case, so each case takes its own first Members rows.
        for (auto r = db().OpenRecordset(sql, {list, Members, 0}); !r->eof(); r->MoveNext()) {
            expected << r->Cols("clientsSurname").toString();
            expectedIds << r->Cols("clientsid").toInt();
        }
        grid->FillListMembers(pages, Members, c.unsaved ? 0 : list, ltContacts, true, 0);
        ASSERT_EQ(rows(), ListMemberGrid::BatchSize);
        // With B for BatchSize, rows 0 to B - 1 are shown. An insert above pushes row B - 1 to B,
        // where the same offset would read it twice. A deletion pulls row B up to B - 1, where
        // that offset would miss it.
        if (c.addAbove) {
            const qint64 added = db().insertReturningKey("INSERT INTO clients (Surname, Name, userid) VALUES ('A', 'N', 7)", {});
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 1)", {list, added});
        } else {
            // Index 1 lies in the batch already shown, so every member after it moves up by one.
            db().Execute("DELETE FROM listmmbr WHERE LstMemID = ?", {expectedIds[1]});
        }
        grid->model()->fetchMore({});
        QStringList shown;
        for (int r = 0; r < rows(); ++r)
            shown << cell(r, 2);
        // The deleted member stays on show too, because rows already loaded are not read again.
        EXPECT_EQ(shown, expected) << "every member listed at the start once, in order";
    }
}

TEST_P(ListMemberGridTest, HeaderClickLoadsEverythingAndSorts)
{
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    ASSERT_EQ(rows(), ListMemberGrid::BatchSize);
    // The member's id is kept instead of its row, since the sort moves it to another row.
    const qint32 selected = grid->model()->memberRow(grid->selectedRow()).id;

    QHeaderView* h = grid->view()->horizontalHeader();
    // Press and release are sent apart because the "Sort" mark is only there between them.
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, headerPoint(5));
    EXPECT_EQ(header(5), "Sort") << "the pressed header is marked";
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, headerPoint(5));
    EXPECT_EQ(header(5), "Internal ID #") << "the headers are laid out again after the sort";
    ASSERT_EQ(rows(), Members) << "a sort covers every member, not only the first batch";
    // Ids were collected in ascending order, so row r must hold ids[r]. Sorted as text, 10 would
    // come before 9.
    for (int r = 0; r < Members; ++r)
        EXPECT_EQ(cell(r, 5), QString::number(ids[r])) << "row " << r << ": ids sort as numbers, ascending";
    EXPECT_EQ(grid->model()->memberRow(grid->selectedRow()).id, selected) << "the selected member stays selected";

    clickHeader(5);
    EXPECT_EQ(cell(0, 5), QString::number(ids.last())) << "a second click reverses the order";

    clickHeader(2);
    EXPECT_EQ(cell(0, 2), "C000") << "another column starts ascending";
    EXPECT_EQ(cell(Members - 1, 2), QStringLiteral("C%1").arg(Members - 1, 3, 10, QChar('0')));
}

TEST_P(ListMemberGridTest, StatusMaskKeepsOnlyItsStatuses)
{
    // Bit n of the mask lets status n through, and 0 means no filter. Statuses 1 and 3 together
    // give 2 + 8 = 10, and status 5 alone gives 32.
    struct Case {
        const char* name;
        int mask;
        QList<int> shown;
    };
    const QList<Case> cases{
        {"all", 0, {1, 3, 5}},
        {"Successful", 1 << 1, {1}},
        {"Successful and Inquired", (1 << 1) | (1 << 3), {1, 3}},
        {"Call Back: only the last member, past the first batch", 1 << 5, {5}},
        {"Busy: nobody", 1 << 7, {}},
    };
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    for (const Case& c : cases) {
        grid->setStatusMask(c.mask);
        // The count below covers all matching members, so everything has to be loaded before the
        // rows are counted.
        scrollToEnd();
        scrollToEnd();
        int expected = 0;
        // The expected count comes from the statuses stored in SetUp, not from the grid.
        for (qint32 id : ids)
            expected += c.shown.contains(statuses.value(id)) ? 1 : 0;
        EXPECT_EQ(rows(), expected) << c.name;
        for (int r = 0; r < rows(); ++r) {
            const MemberRow& row = grid->model()->memberRow(r);
            EXPECT_TRUE(c.shown.contains(row.status)) << c.name << ": row " << r;
            // The status number is the index into the status texts, and the cell must show the
            // text for the status this member was stored with.
            EXPECT_EQ(cell(r, 1), InitListStatuses().value(statuses.value(row.id))) << c.name;
        }
        EXPECT_EQ(grid->statusMask(), c.mask) << c.name;
    }
}

TEST_P(ListMemberGridTest, AnUnsavedResultShowsEveryRowAsNone)
{
    // List id 0 marks an unsaved result, whose rows have no status to filter by. The mask of
    // status 1 is given up and 0 comes back. All rows are there at once, without a fetch.
    EXPECT_EQ(grid->FillListMembers(result(), 0, ltContacts, true, 1 << 1, 0), 0) << "the mask does not apply";
    ASSERT_EQ(rows(), Members);
    for (int r = 0; r < rows(); ++r) {
        EXPECT_EQ(cell(r, 1), "None");
        EXPECT_EQ(cell(r, 0), "");
        // A row of an unsaved result carries -1 as its member id, and its id cell is empty.
        EXPECT_EQ(grid->model()->memberRow(r).id, -1);
    }
}

TEST_P(ListMemberGridTest, AnEmptyResultLeavesNoRows)
{
    // Filled first, so that the empty result has old rows and a selection to clear.
    grid->FillListMembers(result(), list, ltContacts, true, 0);
    grid->FillListMembers(db().OpenRecordset("SELECT clients.id AS clientsid FROM clients WHERE id < 0"), list,
                          ltContacts, true, 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(grid->selectedRow(), -1);
    // A sort must also cope with having no rows and no selected member to find again.
    clickHeader(2);
    EXPECT_EQ(rows(), 0);
}

// TEST_P bodies run only once their suite is instantiated, and here that is done for both engines.
TAVRELL_BOTH_ENGINES(ListMemberGridTest);

} // namespace
