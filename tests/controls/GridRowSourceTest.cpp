/*
 * Checks how the grid's tables are read and how their values turn into cell texts. The first test
 * compares the SQL built from a configuration, with its owner condition, fixed conditions, order
 * and visibility. The others insert rows, load them through SetOwnerid and compare cells, where
 * the column type decides the format and may draw on other fields of the same row. The balance
 * tests go further and expand a loaded row into its parts. Amounts are stored as decimal types so
 * that the expected texts are exact.
 */
#include "GridTestSupport.h"

#include "controls/GridRowSource.h"
#include "controls/GridServices.h"
#include "foundation/Currency.h"
#include "foundation/Session.h"
#include "support/ScriptedMessages.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

QVariant money(const char* text)
{
    // The text has to be a valid amount, since the parse result is used unchecked. Going through
    // text avoids the rounding of a floating point literal.
    return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text)));
}

// A price per unit as the price history keeps it, with eight decimals.
QVariant unitPrice(const char* text)
{
    return QVariant::fromValue(*Price::parse(QString::fromLatin1(text)));
}

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

TEST(GridQueryTest, QueriesOfTheRowSources)
{
    DBase db; // the office schema; nothing is opened
    struct Case {
        const char* name;
        controls::GridConfig config;
        const char* sql;
    };
    // Builds a configuration with only the parts that shape the query; the extra sort columns are
    // empty unless given.
    auto config = [](const char* table, const char* owner, bool preSort, QList<controls::GridColumn> cols = {},
                     const char* more = "") {
        controls::GridConfig c;
        c.table = table;
        c.ownerColumn = owner;
        c.preSort = preSort;
        c.columns = cols;
        c.addedSortColumns = more;
        return c;
    };
    const QList<controls::GridColumn> history{{"", "id"}, {"Type", "type"}, {"When", "theday"}};
    const QList<controls::GridColumn> price{{"", "id"}, {"Date", "price_date"}};
    controls::GridConfig blotter = config("trans", "acc_id", false);
    // The host's own condition takes the place of the one on the owner column, and its values
    // travel separately as parameters.
    blotter.specialFilter = " WHERE acc_id = ?";
    blotter.specialFilterParams = {7};
    controls::GridConfig history2 = config("history", "client_id", true, history, "thetime");
    // Column 2 is theday, counted from the key at 0. The added thetime sorts entries of the same
    // day and gets the same direction.
    history2.sortColumn = 2;
    // Some tables have rules of their own. Charges are limited to iid 0 and get no order although
    // preSort is set, balance is limited to bal_type 0, and trans is ordered even without preSort,
    // then with the oldest date first. Where there is an order it ends with the id, so rows that
    // are otherwise equal keep a fixed sequence.
    const Case cases[] = {
        {"history presorted", history2,
         "SELECT * FROM history WHERE client_id = ? ORDER BY theday DESC,thetime DESC, id DESC"},
        {"price presorted", config("price", "prod_id", true, price),
         "SELECT * FROM price WHERE prod_id = ? ORDER BY price_date DESC, id DESC"},
        {"charges not invoiced", config("charges", "accid", true, price),
         "SELECT * FROM charges WHERE accid = ? AND iid = 0"},
        {"trans", config("trans", "acc_id", true), "SELECT * FROM trans WHERE acc_id = ? ORDER BY transdate DESC, prod_id, typeoftrans, id"},
        {"balance composites", config("balance", "accid", true),
         "SELECT * FROM balance WHERE accid = ? AND bal_type = 0 ORDER BY end_date DESC, id"},
        {"not presorted", config("reldocs", "accid", false), "SELECT * FROM reldocs WHERE accid = ?"},
        {"blotter", blotter, "SELECT * FROM trans WHERE acc_id = ? ORDER BY transdate, prod_id, typeoftrans, id"},
    };
    for (const Case& c : cases) {
        const controls::GridQuery q = controls::BuildGridQuery(c.config, 42, Visibility::everyone(), db);
        EXPECT_EQ(q.sql, QString::fromLatin1(c.sql)) << c.name;
    }
    const Visibility all = Visibility::everyone();
    // The owner id 1 must not turn up among the parameters, as the filter has a single placeholder
    // and brings its own 7.
    EXPECT_EQ(controls::BuildGridQuery(blotter, 1, all, db).params, QVariantList{7});
    // Column names become part of the SQL text and cannot be bound as parameters, so anything but
    // a plain name has to be refused.
    EXPECT_THROW(controls::BuildGridQuery(config("history", "client_id; DROP TABLE x", false), 1, all, db), DbError);
    // Even a harmless looking direction is refused, as the builder adds DESC itself.
    EXPECT_THROW(controls::BuildGridQuery(config("history", "client_id", true, history, "thetime desc"), 1, all, db), DbError);

    // A user who sees only employee 5: the owner condition is bound, after the host's own.
    const Visibility five = Visibility::owners({5});
    const controls::GridQuery restricted = controls::BuildGridQuery(blotter, 1, five, db);
    // The host's filter is put in brackets, so that an OR inside it could not get round the
    // visibility condition joined with AND.
    EXPECT_EQ(restricted.sql, "SELECT * FROM trans WHERE (acc_id = ?) AND acc_id IN (SELECT f.id FROM files f INNER JOIN "
                              "clients c ON c.id = f.ownerid WHERE c.userid IN (?)) ORDER BY transdate, prod_id, typeoftrans, id");
    // The values have to follow the order of the placeholders: first the host's 7, then employee
    // 5.
    EXPECT_EQ(restricted.params, (QVariantList{7, 5}));
    EXPECT_EQ(controls::BuildGridQuery(config("price", "prod_id", false), 1, five, db).sql, "SELECT * FROM price WHERE prod_id = ?")
        << "prices belong to the whole office";
}

class RowSourceTest : public GridTest {};
TAVRELL_BOTH_ENGINES(RowSourceTest);

// One row feeds four formats. The factored column is bound to price but multiplies it by the
// factor of the same row: 12.5 x 0.5 = 6.25.
TEST_P(RowSourceTest, PriceCellsAreFormattedByKind)
{
    grid->InitGrid({.stamps = ChangeKind::Products, .table = "price", .ownerColumn = "prod_id", .canNew = true, .canEdit = true, .canDelete = true, .preSort = true, .batches = true, .batchSize = 30});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Date", .column = "price_date", .width = 1250, .type = GridColumnType::Date,
                  .sort = GridSortKind::Date});
    grid->AddCol({.header = "Price", .column = "price", .width = 1350, .type = GridColumnType::Currency,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber, .decimals = 4});
    // A factor is shown even when it is zero, which the other number columns here do not ask for.
    grid->AddCol({.header = "Factor", .column = "factor", .width = 1250, .type = GridColumnType::Number,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number, .decimals = 6, .showZero = true});
    grid->AddCol({.header = "Factored", .column = "price", .width = 1350, .type = GridColumnType::PriceFactor,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, ?)",
                 {7, day(2026, 3, 31), unitPrice("12.5"), 0.5});
    grid->SetOwnerid(7);
    ASSERT_EQ(grid->model()->dataRowCount(), 1);
    EXPECT_EQ(cell(0, 1), "3/31/2026");
    EXPECT_EQ(cell(0, 2), "$12.5000");
    EXPECT_EQ(cell(0, 3), "0.500000");
    // The column sets no decimals; six are expected for a factored price all the same.
    EXPECT_EQ(cell(0, 4), "6.250000");
}

TEST_P(RowSourceTest, AFactoredPriceIsExact)
{
    grid->InitGrid({.stamps = ChangeKind::Products, .table = "price", .ownerColumn = "prod_id", .canNew = true, .canEdit = true, .canDelete = true, .preSort = true, .batches = true, .batchSize = 30});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Factored", .column = "price", .width = 1350, .type = GridColumnType::PriceFactor,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    // Multiplied in floating point, 1.0005 x 0.001 falls just short of the half and shows 0.001000.
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, ?)",
                 {7, day(2026, 3, 31), unitPrice("1.0005"), 0.001});
    grid->SetOwnerid(7);
    ASSERT_EQ(grid->model()->dataRowCount(), 1);
    // The exact product is 0.0010005, halfway between 0.001000 and 0.001001 at six decimals, and
    // the half goes up.
    EXPECT_EQ(cell(0, 1), "0.001001");
}

// The type of a charge changes how its other fields read. Quantity, rate and code each have a
// column type that looks at it, while the mark in the last column follows billable.
TEST_P(RowSourceTest, ChargeCellsFollowTheChargeType)
{
    grid->InitGrid({.stamps = ChangeKind::Billing, .table = "charges", .ownerColumn = "accid", .canNew = true, .canEdit = true, .canDelete = true});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Billing Code", .column = "code", .width = 1000, .type = GridColumnType::BillingCode});
    grid->AddCol({.header = "Quantity", .column = "quantity", .width = 800, .type = GridColumnType::Quantity,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number, .decimals = 2});
    grid->AddCol({.header = "Rate", .column = "cost", .width = 800, .type = GridColumnType::Rate,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber});
    grid->AddCol({.header = "Total", .column = "total", .width = 950, .type = GridColumnType::Currency,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber, .total = true});
    grid->AddCol({.header = "$", .column = "billable", .width = 200, .type = GridColumnType::BillableMark});
    const char* insert = "INSERT INTO charges (accid, iid, type, code, quantity, cost, total, billable)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // Type 2 is a contingency: its rate reads as a percentage and its quantity as money. Billable
    // 0 gives the green dollar sign.
    const int contingency = int(db().insertReturningKey(insert, {5, 0, 2, "CONT", 3.0, money("12.5"), money("10"), 0}));
    // Type 3 is an expense, which puts "(Exp.)" before the code. Billable 2 gives the X.
    const int expense = int(db().insertReturningKey(insert, {5, 0, 3, "COPY", 2.0, money("1"), money("2.25"), 2}));
    // Type 1 leaves the quantity a plain number with two decimals, and billable 1 leaves the mark
    // empty.
    const int other = int(db().insertReturningKey(insert, {5, 0, 1, "TIME", 1.5, money("100"), money("150"), 1}));
    db().Execute(insert, {5, 9, 1, "BILLED", 1.0, money("1"), money("1000"), 0}); // on an invoice: not shown
    // The spy has to be connected before the rows are loaded, because loading is what sends the
    // total.
    QSignalSpy total(grid.get(), &controls::genGrid::Total);
    grid->SetOwnerid(5);
    ASSERT_EQ(grid->model()->dataRowCount(), 3);
    // The query for charges has no order, so a row is looked up by its key instead of its
    // position.
    auto row = [&](int id) { return grid->model()->rowOfKey(QString::number(id)); };

    EXPECT_EQ(cell(row(contingency), 3), "12.50%");
    EXPECT_EQ(cell(row(contingency), 2), "$3.00") << "quantity of a contingency as currency";
    EXPECT_EQ(cell(row(contingency), 5), "$");
    EXPECT_EQ(grid->model()->data(grid->model()->index(row(contingency), 5), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 128, 0));
    EXPECT_EQ(cell(row(expense), 1), "(Exp.) COPY");
    EXPECT_EQ(cell(row(expense), 5), "X");
    EXPECT_EQ(cell(row(other), 5), "");
    EXPECT_EQ(cell(row(other), 2), "1.50");
    // Taking the last signal from an empty list would not be valid, so the test stops here if none
    // came. The last one counts, in case the total was sent more than once.
    ASSERT_FALSE(total.isEmpty());
    // 10 + 2.25 + 150 = 162.25. With the invoiced charge it would be 1162.25.
    EXPECT_EQ(total.last()[0].value<Currency>(), *Currency::parse("162.25")) << "exact, invoiced charge left out";
}

TEST_P(RowSourceTest, HistoryTextShowsWhatItPertainsToAndOneLine)
{
    configureHistory(0);
    const int plain = addHistory(42, "Called", QDate(2026, 1, 3));
    const int pertains = addHistory(42, "Sent the form", QDate(2026, 1, 2), {}, "Smith IRA");
    const int twoLines = addHistory(42, "First line\r\nSecond line", QDate(2026, 1, 1));
    grid->SetOwnerid(42);
    auto text = [&](int id) { return cell(grid->model()->rowOfKey(QString::number(id)), 5); };
    EXPECT_EQ(text(plain), "Called");
    // What the entry pertains to comes first, then a colon, then the text.
    EXPECT_EQ(text(pertains), "Smith IRA : Sent the form");
    // The text is cut at the line break, and the ending tells the user that there is more to read.
    EXPECT_EQ(text(twoLines), "First line (more...)");
    EXPECT_EQ(cell(0, 3), "All Users");
}

TEST_P(RowSourceTest, TheEmployeeColumnNamesOnlyVisibleUsers)
{
    Session& session = currentSession();
    // The session is shared with other tests, so its list of users is kept and put back below.
    // Nothing in between may leave the test early.
    const QList<VisibleUser> before = session.VisibleUsers;
    session.VisibleUsers = {{"Ann Adams", 1, 0, false}};
    configureHistory(0);
    const int mine = addHistory(42, "Mine", QDate(2026, 1, 2));
    const int hidden = addHistory(42, "Hidden", QDate(2026, 1, 1));
    db().Execute("UPDATE history SET userid = ? WHERE id = ?", {1, mine});
    // User 9 is not in the list of visible users. The entry itself must still be listed, only with
    // an empty name.
    db().Execute("UPDATE history SET userid = ? WHERE id = ?", {9, hidden});
    grid->SetOwnerid(42);
    // The old list returns before the cells are looked at, so the names have to be taken while the
    // rows are loaded.
    session.VisibleUsers = before;
    EXPECT_EQ(cell(grid->model()->rowOfKey(QString::number(mine)), 3), "Ann Adams");
    EXPECT_EQ(cell(grid->model()->rowOfKey(QString::number(hidden)), 3), "");
}

TEST_P(RowSourceTest, SplitsShowYesOrNo)
{
    grid->InitGrid({.stamps = ChangeKind::Products, .table = "split", .ownerColumn = "prod_id", .canNew = true, .canEdit = true, .canDelete = true, .preSort = true, .batches = true, .batchSize = 30});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Date", .column = "split_date", .width = 1250, .type = GridColumnType::Date,
                  .sort = GridSortKind::Date});
    grid->AddCol({.header = "Ratio", .column = "quantfactor", .width = 1250, .type = GridColumnType::Number,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number, .decimals = 4, .showZero = true});
    grid->AddCol({.header = "Rounded", .column = "rounding", .width = 1250, .type = GridColumnType::YesNo,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, rounding) VALUES (?, ?, ?, ?)",
                 {3, day(2025, 5, 1), 2.0, true});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, rounding) VALUES (?, ?, ?, ?)",
                 {3, day(2024, 5, 1), 0.5, false});
    // The grid is presorted with the newest date first, so row 0 is the split of 2025 and row 1
    // that of 2024.
    grid->SetOwnerid(3);
    EXPECT_EQ(cell(0, 2), "2.0000");
    EXPECT_EQ(cell(0, 3), "Yes");
    EXPECT_EQ(cell(1, 3), "No");
}

// The blotter has no owner column; which trades it shows depends on the special filter alone.
TEST_P(RowSourceTest, TheBlotterReadsItsOwnConditionAndAddsNoFillerRows)
{
    grid->InitGrid({.stamps = ChangeKind::Accounts, .table = "trans", .canEdit = true, .canDelete = true, .sortColumn = 7});
    grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Date", .column = "transdate", .width = 1000, .type = GridColumnType::Date,
                  .sort = GridSortKind::Date});
    grid->AddCol({.header = "Flags", .column = "flags", .width = 850, .type = GridColumnType::TransFlags});
    const char* insert = "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, flags) VALUES (?, ?, ?, ?, ?)";
    // Two flags are set together here, and their names are joined with a slash as "Mod/Reinvest".
    db().Execute(insert, {1, 1, 0, day(2026, 2, 1), 4 | 128});
    db().Execute(insert, {2, 1, 0, day(2026, 1, 1), 64});
    db().Execute(insert, {1, 1, 8, day(2026, 3, 1), 0});
    // A blank but not empty filter means no condition, so the trades of both accounts are read
    // although the owner is set to 1 next.
    grid->setSpecialFilter(" ");
    grid->SetOwnerid(1);
    EXPECT_EQ(grid->nNumFound(), 3);
    // Other grids may be padded with empty rows, as the balance tests show; the blotter must hold
    // nothing but trades.
    EXPECT_EQ(grid->model()->fillerRowCount(), 0);
    // With the oldest date first, row 0 is the trade of January, which was inserted second.
    EXPECT_EQ(cell(0, 2), "Dist");
    EXPECT_EQ(cell(1, 2), "Mod/Reinvest");

    grid->setSpecialFilter(" WHERE acc_id = ?", {1});
    // A new filter takes effect on the rows only when they are read again. Two of the three trades
    // belong to account 1.
    grid->ReFill(true);
    EXPECT_EQ(grid->nNumFound(), 2);
}

class BalanceTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // The grid is needed right below, so a base set-up that was skipped or failed must end
        // this one too.
        if (IsSkipped() || HasFatalFailure())
            return;
        grid->InitGrid({.stamps = ChangeKind::Accounts, .table = "balance", .ownerColumn = "accid", .useExtra = true, .extraCaption = "Expand/Contract", .preSort = true, .batches = true, .batchSize = 30});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
        grid->AddCol({.header = "Date", .column = "end_date", .width = 1000, .type = GridColumnType::Date,
                      .sort = GridSortKind::Date});
        grid->AddCol({.header = "Type", .column = "bal_type", .width = 850, .type = GridColumnType::BalanceType,
                      .sort = GridSortKind::Number});
        // Each name serves as both header and database column. They follow the key, date and type,
        // which puts market_val in column 4.
        for (const char* c : {"cash_balance", "market_val", "Contributions", "Withdrawals", "Fees", "interest_paid",
                              "dividends_paid", "accrued_int", "accrued_div", "capital_gains", "capital_returns",
                              "cap_base_correction"})
            grid->AddCol({.header = c, .column = c, .width = 1150, .type = GridColumnType::Currency,
                          .alignment = GridAlignment::Right, .sort = GridSortKind::PaddedNumber});
    }
    int addBalance(const QDateTime& end, int type, const char* marketValue)
    {
        // The rows all belong to account 8, so a test has to load that owner.
        return int(db().insertReturningKey(
            "INSERT INTO balance (accid, end_date, bal_type, market_val) VALUES (?, ?, ?, ?)",
            {8, end, type, money(marketValue)}));
    }
    QStringList types() const
    {
        QStringList t;
        // The count includes filler rows, which give empty texts at the end. The tests therefore
        // compare only the first few entries.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            t << cell(r, 2);
        return t;
    }
};
TAVRELL_BOTH_ENGINES(BalanceTest);

TEST_P(BalanceTest, ACompositeRowExpandsIntoItsAssetClassesAndBack)
{
    const int june = addBalance(day(2026, 6, 30), 0, "1000");
    addBalance(day(2026, 5, 31), 0, "900");
    // The asset classes are added in the order 5, 1, 2 but are expected as 1, 2, 5, that is
    // Equity, Fixed and Cash.
    addBalance(day(2026, 6, 30), 5, "100");
    addBalance(day(2026, 6, 30), 1, "600");
    addBalance(day(2026, 6, 30), 2, "300");
    // A part of May, which must not appear when June is expanded.
    addBalance(day(2026, 5, 31), 1, "900");
    grid->SetOwnerid(8);
    ASSERT_EQ(grid->model()->dataRowCount(), 2) << "composite rows only";
    ASSERT_EQ(grid->selectedKey(), QString::number(june));

    // The double click goes to the date cell of the June row and must do the same as the Extra
    // command.
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(grid->model()->index(0, 1)).center());
    // The blank after Fixed is part of the text shown. The second Composite is the row for May,
    // moved down by three.
    EXPECT_EQ(types().mid(0, 5), (QStringList{"Composite", "Equity", "Fixed ", "Cash", "Composite"}));
    EXPECT_EQ(cell(1, 4), "$600.00");
    // The date is left empty on a part, since the composite row above already shows it.
    EXPECT_EQ(cell(1, 1), "");

    // The June row is still selected, so the same command now folds its parts away again.
    grid->Extra();
    // The empty third text is a filler row: only the two composites are left.
    EXPECT_EQ(types().mid(0, 3), (QStringList{"Composite", "Composite", ""}));
}

TEST_P(BalanceTest, AMonthWithoutAssetClassesSaysSo)
{
    addBalance(day(2026, 6, 30), 0, "1000");
    grid->SetOwnerid(8);
    // Must exist before the command runs, so that the message is recorded instead of shown.
    ScriptedMessages messages;
    grid->Extra();
    EXPECT_EQ(messages.texts(), QStringList{"There are no Asset Class values for this date in the database."});
    // Nothing is added to the grid when there are no parts to show.
    EXPECT_EQ(grid->model()->dataRowCount(), 1);
}

} // namespace
