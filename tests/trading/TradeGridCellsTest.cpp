#include "controls/GridServices.h"
#include "controls/GridTestSupport.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"
#include "trading/ui/TradingInstall.h"

#include <QAbstractItemModelTester>
#include <memory>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class TradeGridCellsTest : public GridTest {
protected:
    /// Product types 7 (options) and 3 (stocks), the trade cells installed,
    /// and a trades grid of account 5 with its id column, the rest to add.
    void installCells()
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Options', 7, ?)", {int(SecurityType::Option)});
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Stocks', 3, ?)", {int(SecurityType::CommonStock)});
        choices = std::make_unique<ChoiceCache>(db());
        LoadProductTypes(*choices);
        installTradeCells(controls::gridServices(), choices.get());
        grid->InitGrid({.stamps = ChangeKind::Accounts, .table = "trans", .ownerColumn = "acc_id", .canEdit = true, .canDelete = true});
        grid->AddCol({.column = "id", .width = 0, .type = GridColumnType::Number, .sort = GridSortKind::Number});
    }
    void TearDown() override
    {
        controls::gridServices().transTypeName = nullptr;
        controls::gridServices().transDisplayValue = nullptr;
        GridTest::TearDown();
    }
    std::unique_ptr<ChoiceCache> choices;
};
TAVRELL_BOTH_ENGINES(TradeGridCellsTest);

TEST_P(TradeGridCellsTest, NetValuesAndContractsInTheTradesGrid)
{
    installCells();
    grid->AddCol({.header = "Type", .column = "typeoftrans", .width = 1000,
                  .type = controls::GridColumnType::TransType});
    grid->AddCol({.header = "Quantity", .column = "bsquant", .width = 900, .type = controls::GridColumnType::Quantity,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    grid->AddCol({.header = "Net", .column = "unitprice", .width = 1100, .type = controls::GridColumnType::NetAmount,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    QAbstractItemModelTester tester(grid->model());
    const char* insert = "INSERT INTO trans (acc_id, typeoftrans, sectype, transdate, bsquant, unitprice, otherexp,"
                         " origmortfactor, currmortfactor) VALUES (5, ?, ?, ?, 500, ?, ?, 1, 1)";
    const auto price = QVariant::fromValue(*Price::parse(QStringLiteral("1.5")));
    const auto fee = QVariant::fromValue(Currency::fromUnits(10));
    db().Execute(insert, {int(TransType::Purchase), 7, QDateTime(QDate(2024, 3, 2), QTime()), price, fee});
    db().Execute(insert, {int(TransType::Sale), 3, QDateTime(QDate(2024, 3, 1), QTime()), price, fee});
    grid->SetOwnerid(5);
    ASSERT_EQ(grid->model()->dataRowCount(), 2);
    struct Case { int row; const char* type; const char* quantity; const char* net; };
    // Oldest first: the stock sale, then the option purchase of 500 shares, shown as 5 contracts.
    const Case cases[] = {{0, "Sale", "500", "$740.00"}, {1, "Purchase", "5", "$760.00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(cell(c.row, 1), QString::fromLatin1(c.type)) << c.row;
        EXPECT_EQ(cell(c.row, 2), QString::fromLatin1(c.quantity)) << c.row;
        EXPECT_EQ(cell(c.row, 3), QString::fromLatin1(c.net)) << c.row;
    }
}

// A product whose type changed after it was traded: the trades grid shows
// the quantity in the units of its type as it stands, as the posting
// dialog edits it, not by the type stored with the trade.
TEST_P(TradeGridCellsTest, QuantityFollowsTheProductsTypeAsItStands)
{
    // Product 1 was a stock when traded and is an option now; product 2 the other way round.
    db().Execute("INSERT INTO products (id, symbol, prod_cat_sectype) VALUES (1, 'NOWOPT', 7)");
    db().Execute("INSERT INTO products (id, symbol, prod_cat_sectype) VALUES (2, 'NOWSTK', 3)");
    installCells();
    grid->AddCol({.header = "Product", .column = "prod_id", .width = 1000, .type = controls::GridColumnType::Product});
    grid->AddCol({.header = "Quantity", .column = "bsquant", .width = 900, .type = controls::GridColumnType::Quantity,
                  .alignment = GridAlignment::Right, .sort = GridSortKind::Number});
    QAbstractItemModelTester tester(grid->model());
    const char* insert = "INSERT INTO trans (acc_id, prod_id, typeoftrans, sectype, transdate, bsquant, unitprice,"
                         " origmortfactor, currmortfactor) VALUES (5, ?, 0, ?, ?, 500, ?, 1, 1)";
    const auto price = QVariant::fromValue(*Price::parse(QStringLiteral("1.5")));
    db().Execute(insert, {1, 3, QDateTime(QDate(2024, 3, 1), QTime()), price});
    db().Execute(insert, {2, 7, QDateTime(QDate(2024, 3, 2), QTime()), price});
    grid->SetOwnerid(5);
    ASSERT_EQ(grid->model()->dataRowCount(), 2);
    QHash<QString, QString> quantityOf;
    for (int row = 0; row < 2; ++row)
        quantityOf.insert(cell(row, 1), cell(row, 2));
    EXPECT_EQ(quantityOf.value("NOWOPT"), QStringLiteral("5"));
    EXPECT_EQ(quantityOf.value("NOWSTK"), QStringLiteral("500"));
}

} // namespace
