/*
 * Checks QuickSortRows, CompareGridRows and a few grid text and count helpers on plain data in
 * memory. VectorHolder lets the sort work through the RowHolder calls alone: a row is put into
 * temp, other rows are compared with temp or moved, and temp is written back. Grid serves fixed
 * cell texts to CompareGridRows, and GridCompare sorts row numbers with it, so expected orders are
 * written as lists of ids. The sort and the comparison are tested apart.
 */
#include "foundation/GridRows.h"
#include "foundation/QuickSortRows.h"
#include "support/UsLocale.h"

#include <QMap>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace tavrell;

namespace {

// Rows of (key, serial) that count the holder calls made on them.
class VectorHolder : public RowHolder {
public:
    // serial is the row's starting position, set by makeRows, and tells rows with equal keys
    // apart.
    struct Row { int key; int serial; };
    explicit VectorHolder(std::vector<Row> rows) : rows(std::move(rows)) {}

    void AssignRowToTemp(int i) override { temp = rows.at(i); ++moves; }
    void AssignRowByIndex(int dest, int src) override { rows.at(dest) = rows.at(src); ++moves; }
    void AssignRowFromTemp(int dest) override { rows.at(dest) = temp; ++moves; }
    // Compares row i with temp, not with a second row, so the sort must have filled temp first. A
    // negative result puts row i before temp.
    int CompareItem(int i, int key) override
    {
        ++compares;
        EXPECT_EQ(key, 1);
        return rows.at(i).key < temp.key ? -1 : (rows.at(i).key > temp.key ? 1 : 0);
    }

    std::vector<Row> rows;
    Row temp{};
    long long moves = 0;
    long long compares = 0;
};

std::vector<VectorHolder::Row> makeRows(const std::vector<int>& keys)
{
    std::vector<VectorHolder::Row> rows;
    for (size_t i = 0; i < keys.size(); ++i)
        rows.push_back({keys[i], static_cast<int>(i)});
    return rows;
}

// Checks the order only from low to high, both inclusive, but the serials of the whole vector. A
// row overwritten by another would show, as serials 0, 0, 2 differ from 0, 1, 2. The order among
// equal keys is left open.
bool sameRowsSorted(const VectorHolder& h, const std::vector<VectorHolder::Row>& original, int low, int high)
{
    for (int i = low; i < high; ++i)
        if (h.rows[i].key > h.rows[i + 1].key)
            return false;
    std::vector<int> a, b;
    for (const auto& r : h.rows) a.push_back(r.serial);
    for (const auto& r : original) b.push_back(r.serial);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b; // every row is still there exactly once
}

} // namespace

TEST(QuickSortRows, SortsEveryShapeOfInput)
{
    std::mt19937 random(7);
    std::vector<int> shuffled(500);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<int> fewKeys(500);
    for (int& k : fewKeys) k = static_cast<int>(random() % 3);
    std::vector<int> ascending(300), descending(300);
    std::iota(ascending.begin(), ascending.end(), 0);
    // Filling through reverse iterators puts 0 in the last element and 299 in the first.
    std::iota(descending.rbegin(), descending.rend(), 0);

    struct Case { const char* name; std::vector<int> keys; };
    const Case cases[] = {
        {"one row", {5}},
        {"two rows reversed", {2, 1}},
        {"shuffled", shuffled},
        {"three keys", fewKeys},
        {"ascending", ascending},
        {"descending", descending},
        {"all equal", std::vector<int>(200, 4)},
    };
    for (const Case& c : cases) {
        const auto original = makeRows(c.keys);
        VectorHolder h(original);
        QuickSortRows(h, 0, static_cast<int>(c.keys.size()) - 1);
        EXPECT_TRUE(sameRowsSorted(h, original, 0, static_cast<int>(c.keys.size()) - 1)) << c.name;
    }
}

TEST(QuickSortRows, SortsOnlyTheGivenRange)
{
    const auto original = makeRows({9, 8, 7, 3, 2, 1, 0});
    VectorHolder h(original);
    // Positions 2 to 5 hold 7, 3, 2, 1 and become 1, 2, 3, 7. The 0 at position 6 stays there
    // although it is the smallest key.
    QuickSortRows(h, 2, 5);
    std::vector<int> keys;
    for (const auto& r : h.rows) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<int>{9, 8, 1, 2, 3, 7, 0}));
}

TEST(QuickSortRows, LowEqualToHighDoesNothing)
{
    VectorHolder h(makeRows({3, 1}));
    QuickSortRows(h, 1, 1);
    EXPECT_EQ(h.moves, 0);
    EXPECT_EQ(h.compares, 0);
}

TEST(QuickSortRows, ManyEqualKeysStayLinear)
{
    // All rows equal: one partition pass gathers every row with the pivot.
    const int n = 200000;
    VectorHolder h(makeRows(std::vector<int>(n, 1)));
    QuickSortRows(h, 0, n - 1);
    // Splitting off one equal row per pass would take about n * n / 2, or 20 billion, compares.
    // The limit lets each row meet the pivot once.
    EXPECT_LE(h.compares, n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(h.rows[i].key, 1);
}

TEST(QuickSortRows, LargeInputDoesNotRecurseDeeply)
{
    // A million rows of few keys, sorted on a thread with a small stack: a
    // recursion that followed the larger part would overflow it.
    std::mt19937 random(11);
    std::vector<int> keys(1000000);
    for (int& k : keys) k = static_cast<int>(random() % 50);
    VectorHolder h(makeRows(keys));
    std::unique_ptr<QThread> worker(QThread::create([&] { QuickSortRows(h, 0, static_cast<int>(keys.size()) - 1); }));
    // Set before start(), because the stack is created with the thread. Recursing only into the
    // smaller part at least halves the range each time, so a million rows need about 20 levels.
    worker->setStackSize(128 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    EXPECT_TRUE(std::is_sorted(h.rows.begin(), h.rows.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
}

namespace {

class Grid : public GridCells {
public:
    // rows[r] = {id, cell}; row 0 is the header.
    explicit Grid(std::vector<QStringList> rows) : m_rows(std::move(rows)) {}
    // A column the row lacks reads as an empty string, while a missing row makes at() throw.
    QString cellText(int row, int column) const override { return m_rows.at(row).value(column); }
    bool isHiddenRow(int row) const override { return hidden.contains(row); }
    qint64 rowData(int row) const override { return data.value(row); }

    QList<int> hidden;
    QMap<int, qint64> data;

private:
    std::vector<QStringList> m_rows;
};

class GridCompare : public test::UsLocaleTest {
protected:
    // Sorts rows 1.. of `grid` by `column` and returns the ids in their new order.
    static QStringList sortedIds(const Grid& grid, int rows, int kind, bool ascending)
    {
        std::vector<int> order(rows);
        std::iota(order.begin(), order.end(), 1);
        // Sorts row numbers and leaves the grid as it is. The direction goes into CompareGridRows
        // instead of reversing the result, which would bring the fillers to the front. Rows that
        // compare equal stay in grid order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareGridRows(grid, a, b, kind, 1, ascending, false) < 0;
        });
        QStringList ids;
        for (int r : order)
            ids << grid.cellText(r, 0);
        return ids;
    }
};

} // namespace

TEST_F(GridCompare, TextIgnoresCaseAndKeepsFillersLast)
{
    const Grid grid({{"id", "Name"}, {"1", "beta"}, {"0", ""}, {"2", "Alpha"}, {"3", "GAMMA"}, {"0", ""}});
    EXPECT_EQ(sortedIds(grid, 5, 0, true), (QStringList{"2", "1", "3", "0", "0"}));
    EXPECT_EQ(sortedIds(grid, 5, 0, false), (QStringList{"3", "1", "2", "0", "0"}));
}

TEST_F(GridCompare, DatesRunLatestFirstWithTheFlagSet)
{
    // The order depends on reading the month first: day first, 3/1/2006 would be 3 January and
    // fall before 1/2/2006. The unreadable n/a counts as earlier than the dates, so it comes last
    // with the flag set and first without it.
    const Grid grid({{"id", "When"}, {"4", "1/2/2006"}, {"5", "n/a"}, {"9", "3/1/2006"}, {"10", "3/1/2006"},
                     {"6", "12/31/2005"}});
    // Rows of one day go by their ids as texts, in which 10 comes before 9.
    EXPECT_EQ(sortedIds(grid, 5, 1, true), (QStringList{"9", "10", "4", "6", "5"}));
    EXPECT_EQ(sortedIds(grid, 5, 1, false), (QStringList{"5", "6", "4", "10", "9"}));
}

TEST_F(GridCompare, NumbersReadBlanksAsZero)
{
    const Grid grid({{"id", "Amt"}, {"1", "10"}, {"2", ""}, {"3", "-2"}, {"4", "1,000.5"}, {"5", "x"}});
    // The blank and the x both count as 0 and fall between -2 and 10.
    EXPECT_EQ(sortedIds(grid, 5, 2, true), (QStringList{"3", "2", "5", "1", "4"}));
    const Grid padded({{"id", "Amt"}, {"1", "  10 "}, {"2", " 9"}});
    // 9 before 10 shows that kind 4 compares numbers despite the blanks, since as texts 10 would
    // come first.
    EXPECT_EQ(sortedIds(padded, 2, 4, true), (QStringList{"2", "1"}));
}

TEST_F(GridCompare, TimesRowDataAndHiddenRows)
{
    Grid grid({{"id", "Start"}, {"1", "09:00 AM"}, {"2", ""}, {"3", "02:30 PM"}});
    EXPECT_EQ(sortedIds(grid, 3, 5, true), (QStringList{"3", "1", "2"}));
    grid.data = {{1, 5}, {2, 7}, {3, 1}};
    // data is keyed by row number. With the flag clear, kind 3 puts the values 1, 5 and 7 in
    // rising order.
    EXPECT_EQ(sortedIds(grid, 3, 3, false), (QStringList{"3", "1", "2"}));
    grid.hidden = {2};
    // Row 2 has the largest value, 7, yet comes first once it is hidden, so hiding outranks the
    // data.
    EXPECT_EQ(sortedIds(grid, 3, 3, false).first(), "2");
    EXPECT_EQ(CompareGridRows(grid, 1, 3, 9, 1, true, false, 42), 42) << "unknown kind keeps the passed result";
}

TEST_F(GridCompare, SkipsTheFillerTestWhenAsked)
{
    const Grid grid({{"id", "Name"}, {"0", "a"}, {"7", "b"}});
    // Id 0 marks row 1 as a filler, so it goes after row 2 although a comes before b. With the
    // filler test skipped, the texts decide.
    EXPECT_EQ(CompareGridRows(grid, 1, 2, 0, 1, true, false), 1);
    EXPECT_EQ(CompareGridRows(grid, 1, 2, 0, 1, true, true), -1);
}

TEST(GridText, FirstLineAndFillerCounts)
{
    EXPECT_EQ(FirstLineMore("Call back\r\nabout the bond"), "Call back (more...)");
    EXPECT_EQ(FirstLineMore("one line"), "one line");
    EXPECT_EQ(FillerRowCount(3000, 900, 300), 12);
    EXPECT_EQ(FillerRowCount(900, 3000, 300), 6);
    // A part of a slot counts as a whole one: 45 minutes in slots of 30 make 2.
    EXPECT_EQ(TimeSlotCount(QTime(9, 0), QTime(9, 45), 30), 2);
    EXPECT_EQ(TimeSlotCount(QTime(9, 0), QTime(9, 0), 30), 1);
    EXPECT_EQ(TimeSlotCount(QTime(10, 0), QTime(9, 0), 30), 1) << "an end before the start takes one slot";
    // The span is 480 minutes. Rounding up by adding the slot length less one would overflow an
    // int here.
    EXPECT_EQ(TimeSlotCount(QTime(9, 0), QTime(17, 0), std::numeric_limits<int>::max()), 1)
        << "a slot longer than the day";
}
