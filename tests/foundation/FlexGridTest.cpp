/*
 * Drives a FlexGrid and the helpers that sort, pad, select, scroll and write in it, then reads the
 * outcome back from the grid. The fixture's fill() gives the grid a header and rows 20 high, so
 * that heights and mouse positions in the tests can be computed; padding, hiding and resizing
 * therefore come after it. Grid rows count the header as row 0, while the Qt view's own calls
 * count without it, hence the row - 1 in the scrolling tests. One test types into a line edit
 * instead.
 */
#include "foundation/DateMath.h"
#include "foundation/ui/AutoCapitalize.h"
#include "foundation/ui/FlexGrid.h"
#include "support/UsLocale.h"

#include <QLineEdit>
#include <functional>
#include <QTest>
#include <QToolTip>

using namespace tavrell;

namespace {

// Holds one grid for the whole test. A test that calls fill() twice starts its second part on the
// same grid, cut or grown to the new number of rows.
class Grids : public test::UsLocaleTest {
protected:
    // A grid with the captions "id", "Name", "When" and one row per entry.
    void fill(const QList<QStringList>& rows)
    {
        // The number of rows includes the header: two entries make three rows, numbered 0 to 2.
        grid.setCols(3);
        grid.setRows(static_cast<int>(rows.size()) + 1);
        grid.setTextMatrix(0, 0, "id");
        grid.setTextMatrix(0, 1, "Name");
        grid.setTextMatrix(0, 2, "When");
        // An entry shorter than three texts writes only the cells it has.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid.setTextMatrix(r + 1, c, rows[r][c]);
        // The tests count on this height: two rows take 40, so the second one covers the 20 to 40
        // below the header.
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setRowHeight(r, 20);
    }

    // Reads from below the header down to the last row, filler rows included, so callers cut the
    // list with mid() to look at either part.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, c);
        return out;
    }

    // Plays the two halves of a header click: HeaderSortColumn finds the column under the mouse
    // and marks it, then ToggleSortOrder sorts by it. The caller's direction is passed on by
    // reference, so a second click with the same variable sorts the other way.
    void headerClick(int column, bool& direction, int kind)
    {
        bool pending = false;
        int sortColumn = -1;
        // Adds up the widths of the columns to the left of the wanted one. For column 1 with
        // column 0 leftmost, x is the width of column 0, and x + 5 lies just inside column 1.
        int x = 0;
        for (int c = grid.LeftCol(); c < column; ++c)
            x += grid.ColWidth(c);
        HeaderSortColumn(pending, x + 5, 5, grid, sortColumn);
        ASSERT_TRUE(pending);
        ASSERT_EQ(sortColumn, column);
        EXPECT_EQ(grid.TextMatrix(0, column), "Sort");
        // Row and RowSel span everything below the header, so the filler rows are within the range
        // too.
        grid.setRow(1);
        grid.setRowSel(grid.Rows() - 1);
        ToggleSortOrder(sortColumn, direction, grid, true, kind);
        // Takes the word "Sort" away again; otherwise the next click on this column would find it
        // already there and the check above would prove nothing.
        grid.setTextMatrix(0, column, "Name");
    }

    FlexGrid grid;
};

} // namespace

TEST_F(Grids, HeaderClicksSortBothWaysWithFillersLast)
{
    // The mixed case matters: compared by character code, "GAMMA" would come before "beta", but
    // the expected order ignores case.
    fill({{"1", "beta"}, {"2", "Alpha"}, {"3", "GAMMA"}});
    // Marks the row of "Alpha", which the first sort moves from row 2 to row 1.
    grid.setRowData(2, 77);
    grid.resize(300, 100);
    PadGridRows(grid, 1);
    const int rows = grid.Rows();
    bool direction = false;
    headerClick(1, direction, 0);
    EXPECT_TRUE(direction);
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{"Alpha", "beta", "GAMMA"}));
    EXPECT_EQ(grid.RowData(1), 77) << "row data moves with its row";
    headerClick(1, direction, 0);
    EXPECT_FALSE(direction);
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{"GAMMA", "beta", "Alpha"}));
    // The header and the three named rows make four; the rest are fillers with the id "0", still
    // at the end after a descending sort.
    EXPECT_EQ(column(0).mid(3), QStringList(rows - 4, "0"));
}

TEST_F(Grids, DateColumnKeepsTheHiddenRowOnTop)
{
    // The click puts the latest date first and the text that is no date last. Rows 9 and 10 share
    // a day: compared as texts "9" is greater than "10", so 9 comes first in the descending order,
    // where numbers would give 10.
    fill({{"", ""}, {"4", "", "1/2/2006"}, {"9", "", "3/1/2006"}, {"10", "", "3/1/2006"}, {"5", "", "n/a"}});
    grid.setRowHeight(1, 0);
    bool direction = false;
    headerClick(2, direction, 1);
    EXPECT_EQ(column(0), (QStringList{"", "9", "10", "4", "5"})) << "one day's rows by their ids as texts";
}

TEST_F(Grids, FillerRowsFillTheGrid)
{
    fill({{"1", "a"}, {"2", "b"}});
    // Header plus two rows of 20, so the resize leaves 140 free below the listed rows.
    const int used = grid.RowHeight(0) + 40;
    grid.resize(300, used + 140);
    PadGridRows(grid, 2);
    // Fifteen rows end at index 14. With 2 as the last argument the second column of a filler
    // holds "0" as well; with 1, as further down, it stays empty.
    EXPECT_EQ(grid.Rows(), 3 + 12);
    EXPECT_EQ(grid.TextMatrix(14, 0), "0");
    EXPECT_EQ(grid.TextMatrix(14, 1), "0");

    fill({{"1", "a"}, {"2", "b"}});
    grid.resize(300, 10);
    PadGridRows(grid, 1);
    EXPECT_EQ(grid.Rows(), 3 + 6) << "an overfull grid gets six";
    EXPECT_EQ(grid.TextMatrix(8, 1), "");
}

TEST_F(Grids, SelectsRowsByIdAndPosition)
{
    fill({{"7", "a"}, {"8", "b"}, {"0", ""}, {"0", ""}});
    // The fallback is the row to go back to when the id is not found: 3 leads to the row before
    // it, 2, while 9 is past the end and leads to the last row, 4. With 0 the first row is taken.
    struct Case { const char* name; QString id; QString key; int fallback; int row; };
    const Case cases[] = {
        {"found", "8", "", 0, 2},
        {"second key must match", "8", "x", 0, 1},
        {"second key matches", "8", "b", 0, 2},
        {"zero never finds a filler", "0", "", 0, 1},
        {"minus one", "-1", "", 0, 1},
        {"empty id", "", "", 0, 1},
        {"fallback inside the grid", "99", "", 3, 2},
        {"fallback past the end", "99", "", 9, 4},
    };
    for (const Case& c : cases) {
        SelectRowByID(grid, c.id, c.key, c.fallback);
        EXPECT_EQ(grid.Row(), c.row) << c.name;
        EXPECT_EQ(grid.RowSel(), c.row) << c.name;
        EXPECT_EQ(grid.ColSel(), grid.Cols() - 1) << c.name;
    }
    grid.setRowHeight(1, 0);
    SelectRowByID(grid, "99", "", 0);
    EXPECT_EQ(grid.Row(), 2) << "a hidden first row is passed over";

    // Rows() is one past the last row, as the header is counted, so the position is brought back
    // to 4.
    SelectGridRow(grid, grid.Rows());
    EXPECT_EQ(grid.Row(), grid.Rows() - 1);
    SelectLastRow(grid, 2);
    EXPECT_EQ(grid.Row(), 4);
    SelectRowAtTop(grid, 2);
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(Grids, SelectsTheRowUnderTheMouse)
{
    fill({{"7", "a"}, {"8", "b"}});
    // Positions are measured from the grid's top edge: header + 25 falls into the second row,
    // header + 5 into the first. A y of 5 lies in the header, and with the third argument true
    // that selects row 0.
    const int header = grid.RowHeight(0);
    SelectRowAtY(header + 25, grid, false, false);
    EXPECT_EQ(grid.Row(), 2);
    SelectRowAtY(5, grid, true, false);
    EXPECT_EQ(grid.Row(), 0);
    SelectRowAtY(header + 5, grid, false, false);
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(Grids, WritesCellTexts)
{
    fill({{"7", "a", ""}});
    grid.setRow(1);
    grid.setCol(2);
    SetDateRangeText(QDate(2006, 7, 5), QTime(14, 30), grid);
    EXPECT_EQ(grid.Text(), "7/5/2006  02:30 PM");
    // A value that is no date empties the cell rather than leaving the earlier text.
    SetDateRangeText("later", QVariant(), grid);
    EXPECT_EQ(grid.Text(), "");

    // An end after the start raises the row from 20 to 40; an end equal to it brings the height
    // back to 20.
    SetTimeRangeText(QTime(9, 0), QTime(9, 45), grid, 1);
    EXPECT_EQ(grid.Text(), "09:00");
    EXPECT_EQ(grid.RowHeight(1), 40);
    SetTimeRangeText(QTime(9, 0), QTime(9, 0), grid, 1);
    EXPECT_EQ(grid.RowHeight(1), 20);

    QString path = "C:\\Plans\\Smith.doc";
    // The path is changed in place as well as written to the cell. Both kinds of separator are cut
    // at, whatever system the test runs on.
    SetFileNameText(path, grid);
    EXPECT_EQ(path, "Smith.doc");
    EXPECT_EQ(grid.Text(), "Smith.doc");
    path = "/home/adviser/plan.pdf";
    SetFileNameText(path, grid);
    EXPECT_EQ(path, "plan.pdf");

    ShadeGridRows(grid, 1, true);
    EXPECT_EQ(grid.cellBackColor(1, 1), QToolTip::palette().color(QPalette::ToolTipBase));
}

TEST_F(Grids, NameBoxCapitalises)
{
    QLineEdit box;
    // The helper runs on each change of the text, hence after every key. A letter put in before an
    // existing word, as the x below, stays as typed.
    QObject::connect(&box, &QLineEdit::textChanged, [&] { AutoCapitalize(box); });
    QTest::keyClicks(&box, "john smith");
    EXPECT_EQ(box.text(), "John Smith");
    box.setCursorPosition(5);
    QTest::keyClicks(&box, "x");
    EXPECT_EQ(box.text(), "John xSmith");
}

namespace {

// The row asked for stands at the top, whole, past a hidden row above it (a
// billing grid's row 1) and right after rows were added to the grid.
TEST_F(Grids, TheTopRowAskedForStandsAtTheTop)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
    fill(rows);
    grid.setRowHeight(1, 0);
    // Leaves a viewport of exactly nine rows of 20, so a row boundary can meet the top edge.
    grid.resize(300, grid.RowHeight(0) + 2 * grid.frameWidth() + 9 * 20);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (int row : {2, 3, 12}) {
        grid.setTopRow(row);
        EXPECT_EQ(grid.rowViewportPosition(row - 1), 0) << "row " << row;
    }
    // Added just now, the rows are not yet in the scroll range.
    grid.setRows(41);
    // With 30 rows and nine in view, row 22 is the lowest that can stand at the top. Row 25 gets
    // there only if the ten new rows already count in the scroll range.
    for (int r = 31; r <= 40; ++r)
        grid.setRowHeight(r, 20);
    grid.setTopRow(25);
    EXPECT_EQ(grid.rowViewportPosition(24), 0) << "a row added just now";
}

// Scrolled to a row near the end (a billing list's balance line, the filler
// rows below it), the grid keeps its top row whole although the rows do not
// fit its height; scrolled to the very last row, that row is shown whole.
TEST_F(Grids, ScrollingToARowNearTheEndKeepsTheTopRowWhole)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
    fill(rows);
    // Listed rows and filler rows differ in height, so that no viewport
    // height fits them all.
    for (int r = 1; r <= 24; ++r)
        grid.setRowHeight(r, 17);
    // The viewport is 160 high. At the end of the list the six rows of 20 take 120, and the 40
    // left hold two rows of 17 with 6 over, so scrolling simply to the end would cut the top row.
    grid.resize(300, grid.RowHeight(0) + 2 * grid.frameWidth() + 9 * 17 + 7);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto shownWhole = [&](int row) {
        const int top = grid.rowViewportPosition(row - 1);
        return top >= 0 && top + grid.rowHeight(row - 1) <= grid.viewport()->height();
    };
    const struct {
        const char* name;
        std::function<void()> scroll;
        int row;
    } cases[] = {
        {"a row with five below it", [&] { SelectRowByID(grid, "24", "", 0); }, 24},
        {"a row at the top", [&] { SelectRowAtTop(grid, 25); }, 25},
        {"the last row", [&] { SelectLastRow(grid, 0); }, 30},
    };
    for (const auto& c : cases) {
        // Each case starts from the top of the list, so that it has to scroll by itself.
        grid.setTopRow(1);
        c.scroll();
        EXPECT_EQ(grid.Row(), c.row) << c.name;
        EXPECT_TRUE(shownWhole(c.row)) << c.name;
        // The last row must be whole at the bottom, which may cut the top row, so it is exempt
        // here.
        if (c.row != 30) {
            EXPECT_EQ(grid.rowViewportPosition(grid.TopRow() - 1), 0) << c.name << ": the top row is cut";
        }
    }
}

} // namespace
