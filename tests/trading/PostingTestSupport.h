/*
 * Gives the trading tests an office to post in: four products, accounts made to order, seeded fund
 * lots and a short way to post a trade and read the result. PostingDbTest builds a PostingOffice
 * on the fixture's database before each test and drops it before that database goes away.
 * PostingOffice::trade fills a Transaction and post copies it into a new trans recordset and hands
 * it to PostTheTrade with a fixed day as today, so results do not hang on the clock.
 */
#pragma once

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "trading/Posting.h"
#include "trading/TransactionRows.h"

#include "TradeTestValues.h"

#include <memory>

namespace tavrell::test {

/// The day the posting tests take as today.
inline const QDate PostingToday(2024, 12, 31);

/// How a test account keeps its cash and whether it records flows.
struct AccountSetup {
    // When false, a dividend on the account ends in CashOnlyNotPosted and stores no row.
    bool performance = true;
    // When false, trades are stored but leave the cash balance alone.
    bool closedCash = true;
    bool inFund = false;   ///< cash kept in the office's money-market fund
    QDateTime lastTrade;   ///< invalid: Null
};

/// A test office with a stock, a money-market fund and the "***CASH***"
/// product, and accounts made to order.
class PostingOffice {
public:
    // The products must exist before an account or trade refers to them. The ids of the cash and
    // debt products are kept together because PostTheTrade takes them as one argument.
    explicit PostingOffice(DBase& db) : m_db(db)
    {
        stock = product("STK");
        fund = product("MMF");
        ids.cashProductId = product("***CASH***");
        ids.debtProductId = product("***DEBT***");
    }

    qint32 product(const char* symbol)
    {
        return qint32(m_db.insertReturningKey("INSERT INTO products (symbol) VALUES (?)", {QString::fromLatin1(symbol)}));
    }

    qint32 account(const AccountSetup& a, const char* cash = "0")
    {
        // The account number counts up from A-1 within this office. A cash_fund of 0 means the
        // account keeps free cash. The cash text must read as an amount, because the parsed value
        // is dereferenced unchecked.
        return qint32(m_db.insertReturningKey(
            "INSERT INTO files (intype, accnum, performance, closedcash, cash_fund, cashbal, last_trade)"
            " VALUES (2, ?, ?, ?, ?, ?, ?)",
            {QStringLiteral("A-%1").arg(++m_accounts), a.performance, a.closedCash, a.inFund ? fund : 0,
             QVariant::fromValue(*Currency::parse(QString::fromLatin1(cash))),
             a.lastTrade.isValid() ? QVariant(a.lastTrade) : QVariant()}));
    }

    /// A lot of the fund already on hand in the account.
    qint32 fundLot(qint32 acct, double units, const QDateTime& date)
    {
        // At a price of 1 the units and the money are the same number: 1000 units pay for 1000.
        // The row is inserted directly, not posted, so the account's cash and date of last trade
        // do not move.
        const QVariant one = QVariant::fromValue(price("1"));
        return qint32(m_db.insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, qathome, unitprice, carryprice,"
            " UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor, flags, buyid) VALUES (?, ?, 0, ?, ?, ?, 0, ?, ?, ?, ?, 1, 1, 0, 0)",
            {acct, fund, date, units, units, one, one, one, one}));
    }

    /// A trade as the posting dialog fills it.
    static trading::Transaction trade(qint32 acct, qint32 prod, trading::TransType type, double quantity, const char* unit,
                                      const QDateTime& date)
    {
        // Carry price follows the unit price, both mortgage factors are 1 and the three dates
        // agree, so a test changes just the fields it is about after this returns.
        trading::Transaction t;
        t.lAcctID = acct;
        t.lProdID = prod;
        t.nTypeOfTrans = int(type);
        t.fBuySellQuant = quantity;
        t.fUnitPrice = price(unit);
        t.fCarryPrice = t.fUnitPrice;
        t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
        t.TransDate = date;
        t.sCarryDate = date;
        t.DateEntered = date;
        return t;
    }

    trading::PostingResult post(const trading::Transaction& t, DBase* on = nullptr)
    {
        // Threads with their own connection pass it in; the others post on the office's.
        DBase& db = on ? *on : m_db;
        // No trade has id 0, so this yields an empty recordset with the table's columns, ready for
        // one new row.
        auto rs = db.OpenRecordset("SELECT * FROM trans WHERE id = 0");
        EXPECT_TRUE(trading::nXferContainerToTransRecSet(*rs, t, /*addNew*/ true));
        return trading::PostTheTrade(db, *rs, PostingToday, ids);
    }

    Currency cash(qint32 acct)
    {
        return m_db.OpenRecordset("SELECT cashbal FROM files WHERE id = ?", {acct})->Cols("cashbal").value<Currency>();
    }
    QVariant lastTrade(qint32 acct)
    {
        // Reads with Null kept, so that an account without a trade gives an invalid date rather
        // than a made-up one.
        return m_db.OpenRecordset("SELECT last_trade FROM files WHERE id = ?", {acct})->ColsWithNull("last_trade");
    }
    int rows(qint32 acct, qint32 prod)
    {
        return m_db.scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, prod}).toInt();
    }
    int rows() { return m_db.scalar("SELECT COUNT(*) FROM trans").toInt(); }

    qint32 stock = 0;
    qint32 fund = 0;
    trading::CashDebtIds ids;

private:
    DBase& m_db;
    int m_accounts = 0;
};

/// A database test with a posting office on each engine.
class PostingDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base SetUp can skip or fail without ending this function, and then there is no
        // database to build an office on.
        if (IsSkipped() || HasFatalFailure())
            return;
        office = std::make_unique<PostingOffice>(db());
    }
    void TearDown() override
    {
        // The office holds a reference to the database, so it goes before the base class takes
        // that down.
        office.reset();
        DbTest::TearDown();
    }
    static Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

    std::unique_ptr<PostingOffice> office;
};

} // namespace tavrell::test
