#include "GridTestSupport.h"

#include "controls/GridServices.h"
#include "controls/ui/GridEditors.h"
#include "foundation/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHelpEvent>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

class genGridTest : public GridTest {
protected:
    QAction* item(const char* name) const { return grid->popupMenu()->findChild<QAction*>(name); }

    void clickHeader(int column)
    {
        QHeaderView* header = grid->view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, 5);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
    }

    void selectKey(const QString& key)
    {
        const int row = grid->model()->rowOfKey(key);
        ASSERT_GE(row, 0) << key.toStdString();
        grid->view()->selectRow(row);
    }

    // The filler rows, all of them after the data rows.
    void expectFillersLast()
    {
        const QStringList k = keys();
        const int data = grid->model()->dataRowCount();
        EXPECT_GT(grid->model()->fillerRowCount(), 0);
        for (int r = 0; r < k.size(); ++r)
            EXPECT_EQ(k[r] == "0", r >= data) << "row " << r << " key " << k[r].toStdString();
    }
};
TAVRELL_BOTH_ENGINES(genGridTest);

// Writes the row it is given and confirms, as an editing dialog does.
class WritingEditor : public controls::GridRowEditor {
public:
    explicit WritingEditor(std::function<void(RecSet&)> write, bool confirm = true, int* calls = nullptr)
        : m_write(std::move(write)), m_confirm(confirm), m_calls(calls)
    {
    }
    bool ShowForm(const controls::GridEditRequest& r) override
    {
        if (m_calls)
            ++*m_calls;
        if (!r.isNew)
            r.rs.Edit();
        m_write(r.rs);
        if (!m_confirm)
            return false;
        r.rs.Update();
        return true;
    }

private:
    std::function<void(RecSet&)> m_write;
    bool m_confirm;
    int* m_calls;
};

struct EditorRegistration {
    EditorRegistration(const QString& table, controls::GridEditorFactory f) : m_table(table) { controls::registerGridEditor(table, f); }
    ~EditorRegistration() { controls::registerGridEditor(m_table, {}); }
    QString m_table;
};

TEST_P(genGridTest, ModelStaysConsistentThroughLoadsBatchesAndSorts)
{
    configureHistory(5);
    addHistoryRows(12);
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->SetOwnerid(42);
    grid->model()->fetchMore({});
    grid->model()->sortRows(2, true);
    grid->ReFill(true, true);
    grid->SetOwnerid(0);
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_P(genGridTest, ABatchSizeOrFewerRowsLoadAtOnce)
{
    configureHistory(5);
    addHistoryRows(5);
    grid->SetOwnerid(42);
    EXPECT_EQ(grid->model()->loadedCount(), 5);
    EXPECT_EQ(grid->nNumFound(), 5);
    EXPECT_FALSE(grid->model()->canFetchMore({}));
    expectFillersLast();
}

TEST_P(genGridTest, OneRowMoreThanABatchLoadsTheLastRowOnScrolling)
{
    configureHistory(5);
    const QList<int> ids = addHistoryRows(6);
    grid->SetOwnerid(42);
    EXPECT_EQ(grid->model()->loadedCount(), 5) << "the first scroll to the top loaded nothing";
    EXPECT_EQ(grid->nNumFound(), 6);
    // Presorted: the latest day first.
    EXPECT_EQ(cell(0, 0), QString::number(ids[0]));
    expectFillersLast();

    QCoreApplication::processEvents(); // lays the view out
    ASSERT_GT(grid->view()->verticalScrollBar()->maximum(), 0);
    grid->view()->verticalScrollBar()->setValue(1);
    EXPECT_EQ(grid->model()->loadedCount(), 6);
    EXPECT_EQ(cell(5, 0), QString::number(ids[5]));
    expectFillersLast();
}

// Page Down through a long history (a contact with 1,000 entries, loaded 25
// at a time) moves the row chosen a page at a time and keeps it chosen. The
// second key stayed on the row at the foot of the view (the current cell was
// the hidden key column, which has no place on the screen), and a key that
// reached the filler rows below the batch loaded lost the row chosen.
TEST_P(genGridTest, PageDownWalksThroughTheBatchesWithTheRowChosen)
{
    configureHistory(25);
    const QList<int> ids = addHistoryRows(200);
    grid->SetOwnerid(42);
    QCoreApplication::processEvents();
    QSignalSpy valid(grid.get(), &controls::genGrid::Valid);
    QTableView* view = grid->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(grid->model()->index(0, 5)).center());
    ASSERT_EQ(grid->selectedRow(), 0);
    int last = 0;
    for (int page = 1; page <= 10; ++page) {
        SCOPED_TRACE(page);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        const int row = grid->selectedRow();
        EXPECT_GT(row, last) << "a page further";
        ASSERT_TRUE(grid->model()->isDataRow(row));
        EXPECT_EQ(cell(row, 0), QString::number(ids[row]));
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(grid->model()->index(row, 5))))
            << "the row chosen is in sight";
        ASSERT_FALSE(valid.isEmpty());
        EXPECT_TRUE(valid.last().at(1).toBool()) << "Edit and Delete act on it";
        last = row;
    }
    EXPECT_GT(last, 100);
}

// A day of many entries (calls logged one after another, a merge's letters)
// is paged through with each entry shown once, newest first. Each batch
// reads again with a larger limit, and a server returns rows of one day and
// time in another order for each limit: entries came twice and others never.
TEST_P(genGridTest, PagingThroughEntriesOfOneDayShowsEachOnce)
{
    configureHistory(25);
    QStringList entered;
    for (int i = 0; i < 120; ++i)
        entered.prepend(QString::number(addHistory(42, QStringLiteral("Call %1").arg(i), QDate(2026, 6, 30))));
    grid->SetOwnerid(42);
    QCoreApplication::processEvents();
    QTableView* view = grid->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(grid->model()->index(0, 5)).center());
    ASSERT_EQ(grid->selectedRow(), 0);
    for (int last = -1; grid->selectedRow() > last;) {
        last = grid->selectedRow();
        QTest::keyClick(view, Qt::Key_PageDown);
        QCoreApplication::processEvents();
    }
    QStringList shown;
    for (int r = 0; grid->model()->isDataRow(r); ++r)
        shown << cell(r, 0);
    EXPECT_EQ(shown, entered) << "every entry once, the last entered first";
}

// Another workstation writes while the user scrolls: an entry added above
// those shown, or one of them deleted, moves the rows of the next batch by
// one. The batch read again went on by position, so the last entry shown
// came twice, or the first one after it never came.
TEST_P(genGridTest, ABatchAfterAWriteElsewhereGoesOnAfterTheLastEntryShown)
{
    struct Case {
        const char* name;
        bool addAbove;
        bool readTheRest; // Ctrl+End: the rest in one go
    };
    for (const Case c : {Case{"an entry added above", true, false}, Case{"an entry shown deleted", false, false},
                         Case{"an entry added above, the rest at once", true, true},
                         Case{"an entry shown deleted, the rest at once", false, true}}) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM history");
        configureHistory(5);
        const QList<int> ids = addHistoryRows(12);
        grid->SetOwnerid(42);
        ASSERT_EQ(grid->model()->loadedCount(), 5);
        if (c.addAbove)
            addHistory(42, QStringLiteral("Entered elsewhere"), QDate(2026, 7, 1));
        else
            db().Execute("DELETE FROM history WHERE id = ?", {ids[1]});
        if (c.readTheRest)
            grid->FillGrid(false, grid->model()->loadedCount(), true);
        for (int i = 0; i < 10 && grid->model()->canFetchMore({}); ++i)
            grid->model()->fetchMore({});
        QStringList shown;
        for (int r = 0; grid->model()->isDataRow(r); ++r)
            shown << cell(r, 0);
        QStringList expected;
        for (int id : ids)
            expected << QString::number(id);
        EXPECT_EQ(shown, expected) << "every entry listed at the start once, in order";
    }
}

TEST_P(genGridTest, AHeaderClickLoadsEveryRowSortsAndKeepsTheSelection)
{
    configureHistory(5);
    const QList<int> ids = addHistoryRows(8);
    grid->SetOwnerid(42);
    ASSERT_EQ(grid->model()->loadedCount(), 5);
    selectKey(QString::number(ids[3]));

    clickHeader(2); // "When", sorted by date; the direction flips from descending
    EXPECT_EQ(grid->model()->loadedCount(), 8);
    EXPECT_EQ(grid->sortColumn(), 2);
    EXPECT_TRUE(grid->sortAscending());
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[3]));
    // Dates sort latest first while the direction flag is set.
    EXPECT_EQ(cell(0, 0), QString::number(ids[0]));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "When");
    expectFillersLast();

    clickHeader(5); // another column sorts in the opposite direction
    EXPECT_FALSE(grid->sortAscending());
    EXPECT_EQ(cell(0, 5), "Note 7") << "text descending";
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[3]));
    expectFillersLast();
}

// The query orders a presorted grid by its own column, in batches: a reload
// after a change elsewhere keeps the order the user chose by a header instead,
// over every row, a row added since among them.
TEST_P(genGridTest, AReloadKeepsTheOrderAHeaderClickChose)
{
    configureHistory(5);
    const QList<int> ids = addHistoryRows(8);
    grid->SetOwnerid(42);
    clickHeader(5);
    clickHeader(5); // the notes from the last: the query's order reversed
    ASSERT_EQ(cell(0, 5), "Note 7");
    selectKey(QString::number(ids[3]));

    addHistory(42, QStringLiteral("Note 8"), QDate(2026, 7, 1));
    stamps->SetDataChanged(ChangeKind::ContactHistory);
    grid->CheckStatus();
    EXPECT_EQ(grid->model()->loadedCount(), 9);
    QStringList notes;
    for (int r = 0; r < grid->model()->dataRowCount(); ++r)
        notes << cell(r, 5);
    EXPECT_EQ(notes, (QStringList{"Note 8", "Note 7", "Note 6", "Note 5", "Note 4", "Note 3", "Note 2", "Note 1", "Note 0"}));
    EXPECT_EQ(grid->sortColumn(), 5);
    EXPECT_FALSE(grid->sortAscending());
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[3]));
    expectFillersLast();
}

TEST_P(genGridTest, TheFirstLoadSelectsTheFirstRowAndAReloadKeepsTheSelectedRow)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    QSignalSpy valid(grid.get(), &controls::genGrid::Valid);
    grid->SetOwnerid(42);
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[0]));
    ASSERT_FALSE(valid.isEmpty());
    EXPECT_EQ(valid.last(), (QVariantList{true, true, false})) << "history without an attachment has no extra";
    EXPECT_FALSE(item("mnExtra")->isEnabled());

    selectKey(QString::number(ids[2]));
    grid->ReFill(true);
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[2]));
}

TEST_P(genGridTest, AReloadAfterTheSelectedRowWasDeletedSelectsTheFirstRow)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[1]));
    second().Execute("DELETE FROM history WHERE id = ?", {ids[1]});

    // Nothing stamped: CheckStatus does not reload, but reports the state again.
    QSignalSpy valid(grid.get(), &controls::genGrid::Valid);
    grid->CheckStatus();
    EXPECT_EQ(grid->model()->dataRowCount(), 3);
    EXPECT_EQ(valid.size(), 1);

    stamps->SetDataChanged(ChangeKind::ContactHistory);
    grid->CheckStatus();
    EXPECT_EQ(grid->model()->dataRowCount(), 2);
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[0]));
}

TEST_P(genGridTest, DeleteAsksRemovesTheRowAndStampsOnlyOnSuccess)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[1]));
    QSignalSpy changed(grid.get(), &controls::genGrid::Changed);
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactHistory);

    ASSERT_TRUE(item("mnDelete")->isEnabled());
    ASSERT_EQ(grid->selectedKey(), QString::number(ids[1]));
    {
        ScriptedMessages messages;
        messages.answer(vbNo);
        grid->Delete();
        EXPECT_EQ(messages.texts(), QStringList{"Are you sure you want to delete the selected entry?"});
        EXPECT_EQ(grid->model()->dataRowCount(), 3);
    }
    {
        ScriptedMessages messages;
        messages.answer(vbYes);
        QTest::keyClick(grid->view(), Qt::Key_Delete);
        EXPECT_EQ(messages.texts().size(), 1);
    }
    EXPECT_EQ(grid->model()->dataRowCount(), 2);
    EXPECT_EQ(grid->model()->rowOfKey(QString::number(ids[1])), -1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(grid->bDeleteSuccess);
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::ContactHistory), before);
}

TEST_P(genGridTest, AFailedDeleteIsReportedAndNotStamped)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(2);
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[0]));
    QSignalSpy changed(grid.get(), &controls::genGrid::Changed);
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactHistory);
    db().Execute("DROP TABLE history");

    ScriptedMessages messages;
    messages.answer(vbYes);
    grid->Delete();
    ASSERT_GE(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith("The entry could not be deleted.")) << messages.texts()[1].toStdString();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(grid->bDeleteSuccess);
    EXPECT_EQ(stamps->GetDataChanged(ChangeKind::ContactHistory), before);
}

TEST_P(genGridTest, NewSelectsTheRowTheInsertMadeWhereverItSorts)
{
    configureHistory(0);
    addHistoryRows(5);
    EditorRegistration reg("history", [] {
        return std::make_unique<WritingEditor>([](RecSet& rs) {
            rs.setCols("thetext", "Inserted");
            rs.setCols("theday", QDateTime(QDate(2026, 6, 28), QTime(0, 0)));
        });
    });
    grid->SetOwnerid(42);
    QSignalSpy changed(grid.get(), &controls::genGrid::Changed);
    grid->Add();
    const int newId = db().scalar("SELECT id FROM history WHERE thetext = ?", {"Inserted"}).toInt();
    ASSERT_GT(newId, 0);
    EXPECT_EQ(db().scalar("SELECT client_id FROM history WHERE id = ?", {newId}).toInt(), 42);
    EXPECT_EQ(grid->selectedKey(), QString::number(newId));
    EXPECT_NE(grid->selectedRow(), grid->model()->dataRowCount() - 1) << "sorted into the middle";
    EXPECT_EQ(changed.size(), 1);
}

// A long history loaded in batches: a row added that sorts past the first
// batch (a price of long ago), or an old row edited after scrolling to it,
// is the row chosen and in sight after the reload. The reload read the first
// batch only and chose its first row, so that the next Edit or Delete acted
// on another row than the one just written.
TEST_P(genGridTest, NewAndEditKeepTheirRowChosenPastTheFirstBatch)
{
    configureHistory(5);
    const QList<int> ids = addHistoryRows(12);
    EditorRegistration reg("history", [] {
        return std::make_unique<WritingEditor>([](RecSet& rs) {
            rs.setCols("thetext", "Long ago");
            if (rs.Cols("theday").isNull() || rs.Cols("theday").toDate() > QDate(2000, 1, 1))
                rs.setCols("theday", QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
        });
    });
    grid->SetOwnerid(42);
    QCoreApplication::processEvents();
    QTableView* view = grid->view();
    const auto expectChosenInSight = [&](int id) {
        EXPECT_EQ(grid->selectedKey(), QString::number(id));
        const int row = grid->selectedRow();
        ASSERT_TRUE(grid->model()->isDataRow(row));
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(grid->model()->index(row, 5))))
            << "the row chosen is in sight";
    };

    grid->Add();
    const int newId = db().scalar("SELECT id FROM history WHERE theday < ?", {QDate(2000, 1, 1)}).toInt();
    ASSERT_GT(newId, 0);
    expectChosenInSight(newId);

    grid->ReFill(true, false);
    grid->model()->fetchMore({});
    selectKey(QString::number(ids[9]));
    grid->Edit();
    EXPECT_EQ(db().scalar("SELECT thetext FROM history WHERE id = ?", {ids[9]}).toString(), "Long ago");
    expectChosenInSight(ids[9]);

    // A row deleted is looked for nowhere: the first row is chosen and the
    // batches not needed stay unread.
    ScriptedMessages messages;
    messages.answer(vbYes);
    grid->Delete();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE id = ?", {ids[9]}).toInt(), 0);
    EXPECT_EQ(grid->selectedRow(), 0);
    EXPECT_LT(grid->model()->loadedCount(), grid->nNumFound());
}

TEST_P(genGridTest, ACancelledNewWritesNothingAndStampsNothing)
{
    configureHistory(0);
    addHistoryRows(2);
    EditorRegistration reg("history", [] {
        return std::make_unique<WritingEditor>([](RecSet& rs) { rs.setCols("thetext", "Never"); }, false);
    });
    grid->SetOwnerid(42);
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactHistory);
    QSignalSpy changed(grid.get(), &controls::genGrid::Changed);
    grid->Add();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 2);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(stamps->GetDataChanged(ChangeKind::ContactHistory), before);
}

TEST_P(genGridTest, EditOnAFillerRowOpensNewAndEditKeepsTheRowSelected)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(2);
    int calls = 0;
    EditorRegistration reg("history", [&calls] {
        return std::make_unique<WritingEditor>([](RecSet& rs) { rs.setCols("thetext", "Edited"); }, true, &calls);
    });
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[1]));
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(db().scalar("SELECT thetext FROM history WHERE id = ?", {ids[1]}).toString(), "Edited");
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[1]));

    grid->view()->selectRow(grid->model()->dataRowCount()); // the first filler row
    grid->Edit();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 3) << "a new row";
}

TEST_P(genGridTest, WithoutAccessNoCommandChangesAnything)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(2);
    int calls = 0;
    EditorRegistration reg("history", [&calls] {
        return std::make_unique<WritingEditor>([](RecSet&) {}, true, &calls);
    });
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[0]));
    QSignalSpy valid(grid.get(), &controls::genGrid::Valid);
    grid->setHasAccess(false);
    EXPECT_EQ(valid.last(), (QVariantList{false, false, false}));
    EXPECT_FALSE(item("mnDelete")->isEnabled());

    ScriptedMessages messages;
    messages.answer(vbYes);
    grid->Add();
    grid->Edit();
    grid->Delete();
    grid->tbProperties();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 2);
}

TEST_P(genGridTest, ARowWithAnAttachmentOffersTheExtraCommand)
{
    configureHistory(0);
    const int id = addHistory(42, "Letter", QDate(2026, 1, 5), "C:\\Letters\\smith.doc");
    QString opened;
    controls::gridServices().openDocument = [&](const QString& path) { opened = path; };
    grid->SetOwnerid(42);
    EXPECT_EQ(grid->selectedKey(), QString::number(id));
    EXPECT_EQ(cell(0, 4), "smith.doc");
    EXPECT_TRUE(item("mnExtra")->isEnabled());
    EXPECT_EQ(item("mnExtra")->text(), "&Open Attachment");
    grid->Extra();
    controls::gridServices().openDocument = nullptr;
    EXPECT_EQ(opened, "C:\\Letters\\smith.doc");
}

TEST_P(genGridTest, HomeAndEndSelectTheFirstAndLastRows)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    grid->SetOwnerid(42);
    QTest::keyClick(grid->view(), Qt::Key_End);
    EXPECT_EQ(grid->selectedRow(), grid->model()->rowCount() - 1);
    EXPECT_EQ(grid->selectedKey(), "0") << "the last row is a filler row";
    QTest::keyClick(grid->view(), Qt::Key_Home);
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[0]));
}

// A grid without entries (a contact without history or commitments) shows
// no row chosen: its first filler row was drawn chosen, as if it were an
// entry, on the first load and after a contact with entries.
TEST_P(genGridTest, AGridWithoutEntriesShowsNoRowChosen)
{
    configureHistory(25);
    addHistoryRows(3);
    QTableView* view = grid->view();
    for (const int owner : {7, 42, 8}) {
        SCOPED_TRACE(owner);
        QSignalSpy valid(grid.get(), &controls::genGrid::Valid);
        grid->SetOwnerid(owner);
        QCoreApplication::processEvents();
        if (owner == 42) {
            EXPECT_EQ(grid->selectedRow(), 0) << "the first entry is chosen";
            continue;
        }
        ASSERT_EQ(grid->model()->dataRowCount(), 0);
        ASSERT_GT(grid->model()->fillerRowCount(), 0);
        EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
        EXPECT_EQ(grid->selectedRow(), -1);
        const QRect first = view->visualRect(grid->model()->index(0, 2));
        const QColor shown = view->viewport()->grab().toImage().pixelColor(first.center());
        ASSERT_TRUE(shown.isValid());
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_NE(shown.rgb(), view->palette().color(group, QPalette::Highlight).rgb()) << "the first filler row is drawn chosen";
        ASSERT_FALSE(valid.isEmpty());
        EXPECT_FALSE(valid.last().at(1).toBool()) << "Edit and Delete are offered";
        EXPECT_FALSE(item("mnEdit")->isEnabled());
        EXPECT_FALSE(item("mnDelete")->isEnabled());
    }
}

// Ctrl+End in a long history loaded in batches goes to the last entry of
// all, not the last one loaded before the key (whose scrolling brought a
// batch or two in under it), and Ctrl+Home back to the first; in a short
// list it stops on the last entry, above the filler rows.
TEST_P(genGridTest, CtrlEndGoesToTheLastEntryAndCtrlHomeToTheFirst)
{
    configureHistory(25);
    for (const int count : {200, 3}) {
        SCOPED_TRACE(count);
        db().Execute("DELETE FROM history");
        const QList<int> ids = addHistoryRows(count);
        grid->SetOwnerid(42);
        QCoreApplication::processEvents();
        QTableView* view = grid->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(grid->model()->index(0, 5)).center());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->model()->loadedCount(), count);
        EXPECT_EQ(grid->selectedKey(), QString::number(ids.last()));
        const int row = grid->selectedRow();
        EXPECT_EQ(cell(row, 5), QStringLiteral("Note %1").arg(count - 1));
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(grid->model()->index(row, 5))))
            << "the last entry is in sight";
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->selectedKey(), QString::number(ids.first()));
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(grid->model()->index(0, 5))))
            << "the first entry is in sight";
        // Ctrl let go of before End still goes to the last entry.
        QTest::keyPress(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyRelease(view, Qt::Key_End);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->selectedKey(), QString::number(ids.last()));
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    }
}

TEST_P(genGridTest, NoOwnerLeavesAnEmptyGridWithCaptions)
{
    configureHistory(0);
    addHistoryRows(2);
    grid->SetOwnerid(42);
    QSignalSpy total(grid.get(), &controls::genGrid::Total);
    grid->SetOwnerid(0);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_EQ(total.size(), 1);
    EXPECT_EQ(total[0][0].value<Currency>(), Currency());
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "When");
}

TEST_P(genGridTest, CondensedHidesTheAttachmentAndRestoresItsWidth)
{
    configureHistory(0);
    addHistoryRows(2);
    grid->SetOwnerid(42);
    const int width = grid->view()->columnWidth(4);
    grid->setCondensed(true);
    EXPECT_TRUE(grid->view()->isColumnHidden(4));
    EXPECT_FALSE(grid->view()->horizontalHeader()->isVisible());
    grid->setCondensed(false);
    EXPECT_FALSE(grid->view()->isColumnHidden(4));
    EXPECT_EQ(grid->view()->columnWidth(4), width);
    EXPECT_TRUE(grid->Condensed() == false);
}

TEST_P(genGridTest, TheTextOfExpandedRowsTakesTheWidthTheGridHasWhenShownAgain)
{
    // A grid moved to a larger place while hidden (a panel moved from its
    // snapshot window to its folder tab) shows its texts in the whole width
    // it has there, not in the width it had before.
    configureHistory(0);
    addHistory(42, "Discussed retirement goals and the college savings of both children", QDate(2026, 1, 2));
    grid->setCondensed(false); // the folder presentation: captions, every column, rows as high as their text
    grid->resize(420, 300);
    grid->show();
    grid->SetOwnerid(42);
    ASSERT_EQ(grid->model()->dataRowCount(), 1);
    grid->hide();
    grid->resize(1200, 300);
    grid->show();
    QApplication::processEvents();
    QTableView* view = grid->view();
    const int right = view->columnViewportPosition(5) + view->columnWidth(5);
    EXPECT_GE(right, view->viewport()->width() - 2) << "the text column ends at " << right << " in a viewport of "
                                                    << view->viewport()->width();
    EXPECT_LE(right, view->viewport()->width());
}

// The price grid of a product with narrow widths from its host: a column of
// amounts, one of dates, and a header longer than its column.
class genGridWidthTest : public genGridTest {
protected:
    void configurePrices(int dateWidth, int priceWidth, const char* priceHeader = "Closing Price of the Day",
                         GridSortKind priceSort = GridSortKind::Text)
    {
        grid->InitGrid({.stamps = ChangeKind::Products, .table = "price", .ownerColumn = "prod_id", .sortColumn = 1});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        grid->AddCol({.header = "Date", .column = "price_date", .width = dateWidth, .type = GridColumnType::Date,
                      .sort = GridSortKind::Date});
        grid->AddCol({.header = priceHeader, .column = "price", .width = priceWidth, .type = GridColumnType::Currency,
                      .alignment = GridAlignment::Right, .sort = priceSort, .decimals = 2});
    }
    /// A click on a column's caption, as a user sorts by it.
    void clickHeader(int column)
    {
        QHeaderView* header = grid->view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, 5);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
    }
    void addPrice(const QDate& day, double price)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price) VALUES (?, ?, ?)",
                     {7, QDateTime(day, QTime(0, 0)), price});
    }
    int textWidth(const QString& text) const { return grid->view()->fontMetrics().horizontalAdvance(text); }
    int headerTextWidth(int column) const
    {
        QHeaderView* header = grid->view()->horizontalHeader();
        return header->fontMetrics().horizontalAdvance(grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
};
TAVRELL_BOTH_ENGINES(genGridWidthTest);

TEST_P(genGridWidthTest, ValueColumnsShowTheirWidestValueAndHeader)
{
    struct Case {
        const char* name;
        int dateWidth;   // twips
        int priceWidth;  // twips
        double price;
    };
    const Case cases[] = {
        {"narrow host widths, a large amount", 300, 500, 985000000.0},
        {"narrow host widths, a small amount", 300, 500, 1.5},
        {"wide host widths", 3000, 4500, 98.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid = std::make_unique<controls::genGrid>(db(), *stamps);
        grid->model()->setVisibility(Visibility::everyone());
        grid->resize(900, 300);
        grid->show();
        db().Execute("DELETE FROM price", {});
        configurePrices(c.dateWidth, c.priceWidth);
        addPrice(QDate(2026, 12, 31), c.price);
        addPrice(QDate(2026, 11, 30), 2.0);
        grid->SetOwnerid(7);
        ASSERT_EQ(grid->model()->dataRowCount(), 2);
        QTableView* view = grid->view();
        for (int column : {1, 2}) {
            int widest = headerTextWidth(column);
            for (int row = 0; row < 2; ++row)
                widest = std::max(widest, textWidth(cell(row, column)));
            const int host = (column == 1 ? c.dateWidth : c.priceWidth) / 15;
            EXPECT_GT(view->columnWidth(column), widest)
                << "column " << column << " cuts its values: width " << view->columnWidth(column) << ", widest text "
                << widest << " (" << cell(0, column).toStdString() << ")";
            EXPECT_GE(view->columnWidth(column), host) << "column " << column << " is narrower than its host asked";
        }
    }
}

TEST_P(genGridWidthTest, ATextColumnWidensOnlyAsFarAsTheGridHasRoom)
{
    configureHistory(0);
    addHistory(42, "Long", QDate(2026, 1, 2), "C:\\Docs\\" + QString(60, u'x') + ".doc");
    grid->SetOwnerid(42);
    ASSERT_EQ(grid->model()->dataRowCount(), 1);
    const QString shown = cell(0, 4);  // the file's name, as the cell shows it
    struct Case {
        const char* name;
        int gridWidth;
        bool whole;  // the whole name fits beside the other columns
    };
    const Case cases[] = {{"a wide grid", 1400, true}, {"a narrow grid", 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->resize(c.gridWidth, 400);
        grid->ReFill(true);
        QTableView* view = grid->view();
        int used = 0;
        for (int column = 0; column < 5; ++column)
            used += view->isColumnHidden(column) ? 0 : view->columnWidth(column);
        EXPECT_LE(used, view->viewport()->width()) << "the columns before the text take more than the grid's width";
        EXPECT_GE(view->columnWidth(4), 2500 / 15);
        EXPECT_EQ(view->columnWidth(4) > textWidth(shown), c.whole)
            << "attachment column " << view->columnWidth(4) << " for a name of " << textWidth(shown)
            << " in a viewport of " << view->viewport()->width();
    }
}

TEST_P(genGridWidthTest, TheDayAndEmployeeOfAHistoryRowShowWholeAlsoCondensed)
{
    // The contact's history in its snapshot window (condensed, no captions)
    // and on its folder tab: the day and the employee's name are short and
    // read as another day or person when cut.
    struct Users {
        QList<VisibleUser> before = currentSession().VisibleUsers;
        ~Users() { currentSession().VisibleUsers = before; }
    } users;
    currentSession().VisibleUsers = {{"Karen Walker-Richardson", 7, 0, false}};
    configureHistory(0);
    addHistory(42, "Discussed retirement goals", QDate(2026, 12, 28));
    db().Execute("UPDATE history SET userid = 7", {});
    for (bool condensed : {true, false}) {
        SCOPED_TRACE(condensed ? "condensed" : "with captions");
        grid->resize(500, 200);
        grid->setCondensed(condensed);
        grid->SetOwnerid(42);
        ASSERT_EQ(grid->model()->dataRowCount(), 1);
        QTableView* view = grid->view();
        for (int column : {2, 3}) {
            const QString shown = cell(0, column);
            ASSERT_FALSE(shown.isEmpty());
            // The cell's text sits inside the delegate's margins.
            EXPECT_GT(view->columnWidth(column), textWidth(shown) + 4)
                << "column " << column << " cuts \"" << shown.toStdString() << "\": width " << view->columnWidth(column)
                << ", text " << textWidth(shown);
        }
    }
}

TEST_P(genGridWidthTest, AColumnTheUserSizedKeepsItsWidthOnRefill)
{
    configurePrices(300, 500);
    addPrice(QDate(2026, 12, 31), 985000000.0);
    grid->SetOwnerid(7);
    QCoreApplication::processEvents();
    QHeaderView* header = grid->view()->horizontalHeader();
    const int before = header->sectionSize(2);
    const int border = header->sectionViewportPosition(2) + before - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    QTest::mouseMove(header->viewport(), QPoint(border + 40, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, 5));
    const int sized = header->sectionSize(2);
    ASSERT_NE(sized, before) << "the drag did not size the column";
    grid->ReFill(true);
    EXPECT_EQ(header->sectionSize(2), sized);
}

} // namespace

namespace {

class genGridPointerTest : public genGridTest {};
TAVRELL_BOTH_ENGINES(genGridPointerTest);

TEST_P(genGridPointerTest, ToolTipsShowOnlyCutOffTexts)
{
    configureHistory(0);
    grid->TextTipColumn = -2;
    grid->TipOnTruncatedOnly = true;
    const int longName = addHistory(42, "Long", QDate(2026, 1, 2),
                                    "C:\\Docs\\a-file-name-far-too-long-for-its-column-in-the-grid.doc");
    const int shortName = addHistory(42, "Short", QDate(2026, 1, 1), "C:\\a.doc");
    // A grid with no room to widen the attachment column: the long name stays cut off.
    grid->resize(360, 400);
    grid->SetOwnerid(42);
    QCoreApplication::processEvents();
    auto tipAt = [&](int id) {
        const QModelIndex at = grid->model()->index(grid->model()->rowOfKey(QString::number(id)), 4);
        const QPoint pos = grid->view()->visualRect(at).center();
        QHelpEvent help(QEvent::ToolTip, pos, grid->view()->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(grid->view()->viewport(), &help);
        return grid->view()->toolTip();
    };
    EXPECT_EQ(tipAt(longName), "a-file-name-far-too-long-for-its-column-in-the-grid.doc");
    EXPECT_EQ(tipAt(shortName), "");
}

// A history text that reads as HTML is shown by the row's tool tip as it is
// stored: neither a heading nor a picture the tool tip would read from a file.
TEST_P(genGridPointerTest, AToolTipShowsAStoredTextThatLooksLikeHtmlAsStored)
{
    configureHistory(0);
    const QString stored = "<h1>Call now</h1><img src=\"/etc/hostname\"> about the <b>transfer</b>";
    const int id = addHistory(42, stored, QDate(2026, 1, 2));
    grid->SetOwnerid(42);
    QCoreApplication::processEvents();
    const QModelIndex at = grid->model()->index(grid->model()->rowOfKey(QString::number(id)), 5);
    ASSERT_TRUE(at.isValid());
    ASSERT_EQ(grid->model()->cellText(at.row(), 5), stored);
    EXPECT_EQ(restPointer(grid->view()->viewport(), grid->view()->visualRect(at).topLeft() + QPoint(20, 4)), stored);
    QToolTip::hideText();
}

// The text column is far wider than the grid. Choosing a row by its text, and
// choosing it again after the rows are read anew, leaves the columns where
// they were; the scroll bar reaches the end of the text.
TEST_P(genGridPointerTest, ClickingAWideCellKeepsTheColumnsInPlace)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    grid->SetOwnerid(42);
    QTableView* table = grid->view();
    QCoreApplication::processEvents();
    const QRect text = table->visualRect(grid->model()->index(1, 5));
    ASSERT_GT(text.width(), table->viewport()->width()) << "the text column runs past the grid";
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(text.left() + 20, text.center().y()));
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[1]));
    EXPECT_EQ(table->horizontalHeader()->sectionViewportPosition(1), 0) << "the Type column is still at the left";
    EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft,
              Qt::AlignLeft)
        << "the text column's caption is in sight at its left edge";

    grid->ReFill(true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[1]));
    EXPECT_EQ(table->horizontalHeader()->sectionViewportPosition(1), 0);
    EXPECT_EQ(table->horizontalScrollBar()->value(), -table->horizontalHeader()->sectionViewportPosition(1))
        << "the scroll bar and the columns agree";

    QHeaderView* header = table->horizontalHeader();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    EXPECT_LE(header->sectionViewportPosition(5) + header->sectionSize(5), table->viewport()->width())
        << "the end of a long text can be scrolled into sight";
    EXPECT_LT(header->sectionViewportPosition(5), 0);
}

TEST_P(genGridPointerTest, RightClickingTheHeaderKeepsTheSelectionAndShowsTheMenu)
{
    configureHistory(0);
    const QList<int> ids = addHistoryRows(3);
    grid->SetOwnerid(42);
    selectKey(QString::number(ids[1]));
    QWidget* header = grid->view()->horizontalHeader()->viewport();
    QTest::mousePress(header, Qt::RightButton, {}, QPoint(40, 5));
    QTest::mouseRelease(header, Qt::RightButton, {}, QPoint(40, 5));
    EXPECT_TRUE(grid->popupMenu()->isVisible());
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[1]));
    EXPECT_TRUE(item("mnEdit")->isEnabled());
    grid->popupMenu()->close();

    // A right click on a row selects it first.
    const QModelIndex third = grid->model()->index(grid->model()->rowOfKey(QString::number(ids[2])), 2);
    const QPoint at = grid->view()->visualRect(third).center();
    QTest::mousePress(grid->view()->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->view()->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(grid->selectedKey(), QString::number(ids[2]));
    EXPECT_TRUE(grid->popupMenu()->isVisible());
    grid->popupMenu()->close();
}

} // namespace

namespace {

// A record grid filled before its window had its size (a billing account
// opened at the program's start, a view opened while the main window was
// small) counts its filler rows again as its height changes: they reach the
// grid's foot, as a fill at that height lays them down.
TEST_P(genGridTest, FillerRowsFollowTheGridsHeight)
{
    configureHistory(25);
    addHistoryRows(3);
    grid->resize(640, 160);
    grid->SetOwnerid(42);
    QApplication::processEvents();
    ASSERT_EQ(grid->model()->dataRowCount(), 3);
    QTableView* view = grid->view();
    for (const int height : {600, 900, 300}) {
        SCOPED_TRACE(height);
        grid->resize(640, height);
        QApplication::processEvents();
        const int last = grid->model()->rowCount() - 1;
        EXPECT_GE(view->rowViewportPosition(last) + view->rowHeight(last), view->viewport()->height())
            << "an empty band below the filler rows";
        const int rows = grid->model()->rowCount();
        grid->ReFill(true, false);
        QApplication::processEvents();
        EXPECT_EQ(grid->model()->rowCount(), rows) << "a fill at this height lays down another count";
        expectFillersLast();
    }
}

} // namespace

// A sort brings rows into view that the load did not measure (the view
// measures those it shows and a thousand near them): the widest of them
// shows whole too.
TEST_P(genGridWidthTest, AHeaderSortShowsTheValuesItBringsIntoViewWhole)
{
    grid->resize(900, 300);
    grid->show();
    configurePrices(300, 300, "Price", GridSortKind::PaddedNumber);
    {
        DBase::Transaction tx(db());
        const QDate first(2020, 1, 1);
        for (int day = 0; day < 1200; ++day)
            addPrice(first.addDays(day), 2.0);
        tx.commit();
    }
    addPrice(QDate(2026, 12, 31), 985000000.0);
    grid->SetOwnerid(7);
    ASSERT_EQ(grid->model()->dataRowCount(), 1201);
    QString wide;
    for (int row = 0; row < 1201; ++row)
        if (cell(row, 2).size() > wide.size())
            wide = cell(row, 2);
    ASSERT_NE(cell(0, 2), wide) << "the wide amount is far from the first rows";
    for (int click = 0; click < 2 && cell(0, 2) != wide; ++click)
        clickHeader(2);
    ASSERT_EQ(cell(0, 2), wide);
    EXPECT_GT(grid->view()->columnWidth(2), textWidth(wide))
        << "width " << grid->view()->columnWidth(2) << " cuts " << wide.toStdString();
}

TEST_P(genGridWidthTest, AHeaderSortKeepsACaptionWiderThanItsValuesWhole)
{
    // While pressed, the caption reads "Sort": measured then, a column whose
    // values are narrower than its own caption came out cutting the caption.
    grid->resize(900, 300);
    grid->show();
    configurePrices(300, 300, "Closing Quantity", GridSortKind::PaddedNumber);
    addPrice(QDate(2026, 1, 2), 2.0);
    grid->SetOwnerid(7);
    clickHeader(2);
    QHeaderView* header = grid->view()->horizontalHeader();
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Closing Quantity"));
    EXPECT_GE(grid->view()->columnWidth(2), header->sectionSizeHint(2))
        << "width " << grid->view()->columnWidth(2) << " cuts the caption";
}
