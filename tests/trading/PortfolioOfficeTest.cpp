#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "trading/CashOfTrade.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include "PortfolioOffice.h"

#include <map>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class PortfolioOfficeTest : public DbTest {};
TAVRELL_BOTH_ENGINES(PortfolioOfficeTest);

// The benchmark office, in small, is what posting would have left.
TEST_P(PortfolioOfficeTest, TheGeneratedOfficeIsWhatPostingWouldLeave)
{
    const bench::PortfolioShape shape{.employees = 3, .accounts = 20, .products = 40, .splits = 6, .trades = 4000,
                                      .years = 3};
    const bench::PortfolioCounts counts = bench::PortfolioOfficeData(7).fill(db(), shape);
    EXPECT_EQ(counts.accounts, 20);
    EXPECT_EQ(counts.products, 43);
    EXPECT_EQ(counts.prices, 43 * 36);
    EXPECT_GE(counts.trades, 4000);

    // Lots, closes and splits agree: a recalculation finds nothing to change.
    const QuantityRecalc recalc = RecalcQuantityOnHand(db(), 0, 0, shape.lastDay.endOfDay());
    EXPECT_GT(recalc.lots, 0);
    EXPECT_EQ(recalc.rewritten, 0);
    EXPECT_GT(db().scalar("SELECT COUNT(*) FROM trans WHERE buyid <> 0 AND transsubcat = -1").toInt(), 0) << "LIFO closes";

    // Every close names a lot of its account and product, dated no later.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans c WHERE c.buyid <> 0 AND NOT EXISTS (SELECT 1 FROM trans l"
                          " WHERE l.id = c.buyid AND l.acc_id = c.acc_id AND l.prod_id = c.prod_id"
                          " AND l.typeoftrans BETWEEN 0 AND 5 AND l.transdate <= c.transdate)")
                  .toInt(),
              0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans BETWEEN 0 AND 5 AND qonhand < 0").toInt(), 0);

    // A product is flagged as split exactly when it has splits, as posting a
    // split leaves it: the valuations read the splits of flagged products only.
    EXPECT_GT(db().scalar("SELECT COUNT(*) FROM products WHERE beensplit = ?", {true}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products p WHERE (COALESCE(p.beensplit, ?) = ?) <> EXISTS (SELECT 1 "
                          "FROM split s WHERE s.prod_id = p.id)",
                          {false, true})
                  .toInt(),
              0);

    // Free cash is the cash of the account's trades; a fund account's fund moved by it.
    std::map<qint32, Currency> cashOf, fundOf;
    const qint32 fund = shape.products + 1;
    auto rs = db().OpenRecordset("SELECT * FROM trans ORDER BY acc_id, id");
    for (; !rs->eof(); rs->MoveNext()) {
        Transaction t;
        XferTransRecordToTransaction(*rs, t);
        if (t.lProdID == fund)
            fundOf[t.lAcctID] += Currency::fromDouble(t.nTypeOfTrans == int(TransType::Sale) ? -t.fBuySellQuant
                                                                                              : t.fBuySellQuant);
        else
            cashOf[t.lAcctID] += CalcCashChange(t, /*reverse*/ false);
    }
    auto accounts = db().OpenRecordset("SELECT id, cash_fund, cashbal FROM files WHERE intype = 2");
    int fundAccounts = 0;
    for (; !accounts->eof(); accounts->MoveNext()) {
        const qint32 id = accounts->Cols("id").toInt();
        if (accounts->Cols("cash_fund").toInt() == fund) {
            ++fundAccounts;
            EXPECT_EQ(fundOf[id], cashOf[id]) << "account " << id;
        } else {
            EXPECT_EQ(accounts->Cols("cashbal").value<Currency>(), cashOf[id]) << "account " << id;
        }
    }
    EXPECT_EQ(fundAccounts, 2);
}

} // namespace
