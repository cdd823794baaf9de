/*
 * Checks the saving of accounts' month-end values to the balance table, six rows per account and
 * month by bal_type, and the valuing of one account on a day within a month. The fixture inserts
 * accounts, trades and prices straight into the tables, save() runs DoBalanceSave, and small
 * readers turn the stored rows into text or dates to compare. Some tests check worked amounts;
 * others save the same month in two ways and require equal rows, or compare the table before and
 * after a refused save. Trades are written as posting would leave them, so the quantity on hand is
 * given by the test and not worked out here.
 */
#include "performance/BalanceSave.h"

#include "foundation/BusyRetry.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "performance/NonEndsBalance.h"
#include "positions/GetPortData.h"
#include "PerformanceOffice.h"
#include "trading/Transaction.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::trading::TransType;

namespace {

// The text must be a valid amount, because the parsed result is dereferenced without a check.
Currency saveMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Midnight is the form in which the save writes month ends. A time is passed where a test needs a
// row or trade stored with a time of day.
QDateTime saveDay(const QDate& day, QTime time = QTime(0, 0))
{
    return QDateTime(day, time);
}

QDate monthEndOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

/// A small office: one employee's contact with investment accounts, a
/// stock with month-end prices and a funds product.
class BalanceSaveTest : public test::PerformanceOfficeTest {
protected:
    qint32 stock = 0;
    qint32 funds = 0;

    void SetUp() override
    {
        PerformanceOfficeTest::SetUp();
        // The base SetUp returns here even after it has skipped or failed, so products may be
        // added only once this check has passed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The second argument is the asset class, which decides the series a holding is saved in:
        // 0 puts the stock in equity, and 2 is the cash class.
        stock = addProduct("STOCK", 0);
        funds = addProduct("***FUNDS***", 2);
    }

    // Inserts an investment account (intype 2), owned by the fixture's contact unless another
    // owner is given, with missing dates stored as NULL. The cash of 700 and debt of 200 are
    // today's balances and do not follow from any trades, so a value wrongly taken from them shows
    // up. The four targets are copied to the saved rows, where a test looks for 10 and 40.
    qint32 addAccount(const QString& number, const QDate& open = {}, const QDate& close = {},
                      qint64 owner = 0)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, DateOpen, DateClose, cashbal, debtbal, asset_class_target1, "
            "asset_class_target2, asset_class_target3, asset_class_target4) VALUES (2, ?, ?, ?, ?, ?, ?, 10, 20, 30, 40)",
            {owner ? owner : contact, number, open.isValid() ? QVariant(saveDay(open)) : QVariant(),
             close.isValid() ? QVariant(saveDay(close)) : QVariant(), QVariant::fromValue(saveMoney("700")),
             QVariant::fromValue(saveMoney("200"))}));
    }
    /// A trade as posting leaves it: `onHand` the lot's quantity still held
    /// (-1: all of it), `lot` the lot a close names.
    qint32 addTrade(qint32 account, TransType type, qint32 product, const QDate& day, double quantity,
                    const char* price, const char* fees = "0", double onHand = -1, qint32 lot = 0)
    {
        const QVariant unit = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        // Inserting a close does not reduce the lot it names. The test has to give the lot the
        // quantity that remains after its closes, and create the lot first, since the close needs
        // its id.
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
            "unitprice, carryprice, otherexp, origmortfactor, currmortfactor, buyid) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)",
            {account, product, int(type), saveDay(day), saveDay(day), quantity, onHand < 0 ? quantity : onHand,
             unit, unit, QVariant::fromValue(saveMoney(fees)), lot}));
    }
    /// Every value column of an account's rows of a month end, by type.
    QStringList monthValues(qint32 account, const QDate& monthEnd)
    {
        // Compares end_date with midnight exactly, so a row stored with a time of day is not
        // found. In each text field 0 is the type, field 1 the cash and field 2 the market value,
        // and callers pick them by those positions.
        QStringList rows;
        db().readRows("SELECT bal_type, cash_balance, market_val, contributions, withdrawals, cap_base_correction, "
                      "fees, interest_paid, dividends_paid, accrued_int, accrued_div, capital_gains, capital_returns "
                      "FROM balance WHERE accid = ? AND end_date = ? ORDER BY bal_type",
                      {account, saveDay(monthEnd)}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              QStringList values{q.value(0).toString()};
                              for (int c = 1; c <= 12; ++c)
                                  values << SqlDialect::fromStorage(q.value(c), ColumnType::Currency)
                                                .value<Currency>()
                                                .toString(2);
                              rows << values.join(u' ');
                          }
                      });
        return rows;
    }
    /// A stored row, as an older save or another build may have left it.
    qint32 addRow(qint32 account, const QDateTime& end, int type, const char* marketValue)
    {
        // The fixed added stamps, 5 May 2020 by user 7, let a test tell a row rewritten in place
        // from one deleted and inserted again.
        return qint32(db().insertReturningKey(
            "INSERT INTO balance (accid, end_date, bal_type, market_val, addedon, addedby) VALUES (?, ?, ?, ?, ?, 7)",
            {account, end, type, QVariant::fromValue(saveMoney(marketValue)), saveDay(QDate(2020, 5, 5))}));
    }
    // The unique index would refuse a second row with the same account, month end and type.
    // Nothing here puts it back, so the cases that follow in the same test also run without it.
    void dropUniqueKey()
    {
        db().Execute("DROP INDEX ix_balance_accid_end_date_bal_type");
    }

    // Account 0 stands for every investment account. Null start and end dates leave it to the save
    // to find each account's own months from its opening, closing and first trade.
    BalanceSaveResult save(qint32 account, const QDate& start, const QDate& end,
                           Visibility visibility = Visibility::everyone(), const BalanceSaveProgress& progress = {})
    {
        BalanceSaveRequest r;
        r.accountId = account;
        r.start = start;
        r.end = end;
        r.visibility = std::move(visibility);
        return DoBalanceSave(db(), *choices, r, progress);
    }

    /// Every row of an account as "date/type id market_val", by date, type and id.
    QStringList rowsOf(qint32 account)
    {
        // The id and the time of day are part of the text, so a row that was deleted and written
        // anew differs from the old one even when its values are equal.
        QStringList rows;
        db().readRows("SELECT end_date, bal_type, id, market_val FROM balance WHERE accid = ? "
                      "ORDER BY end_date, bal_type, id",
                      {account}, [&](QSqlQuery& q) {
                          while (q.next())
                              rows << QStringLiteral("%1/%2 #%3 %4")
                                          .arg(SqlDialect::dateFromStorage(q.value(0)).toString(Qt::ISODate))
                                          .arg(q.value(1).toInt())
                                          .arg(q.value(2).toInt())
                                          .arg(SqlDialect::fromStorage(q.value(3), ColumnType::Currency)
                                                   .value<Currency>()
                                                   .toString(2));
                      });
        return rows;
    }
    /// The distinct month ends saved for an account.
    QList<QDate> monthsOf(qint32 account)
    {
        // Also checks that each month end found has its six rows, so every test that calls this
        // fails on a month saved in part.
        QList<QDate> months;
        db().readRows("SELECT end_date, count(*) FROM balance WHERE accid = ? GROUP BY end_date ORDER BY end_date",
                      {account}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              EXPECT_EQ(q.value(1).toInt(), 6) << "six rows a month";
                              months << SqlDialect::dateFromStorage(q.value(0)).date();
                          }
                      });
        return months;
    }
    qint64 rowCount() { return db().scalar("SELECT count(*) FROM balance").toLongLong(); }
};
// Gives the tests their database engine through GetParam(). Some of them need it because locks and
// triggers are written differently for PostgreSQL and SQLite.
TAVRELL_BOTH_ENGINES(BalanceSaveTest);

const QDate SavedJanuary(2024, 1, 1);
const QDate SavedJanuaryEnd(2024, 1, 31);

TEST_P(BalanceSaveTest, AMonthsSixRowsCarryTheAccountValues)
{
    const qint32 account = addAccount("A-1");
    // The row of the month end before is what January opens from. Its cash is raised to 5000 by
    // the next statement, as addRow sets a market value alone.
    addRow(account, saveDay(QDate(2023, 12, 31)), 0, "0");
    db().Execute("UPDATE balance SET cash_balance = ? WHERE accid = ?", {QVariant::fromValue(saveMoney("5000")), account});
    addTrade(account, TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10", "5");
    addPrice(stock, SavedJanuaryEnd, "11");

    const BalanceSaveResult result = save(account, SavedJanuary, SavedJanuaryEnd);
    ASSERT_EQ(result.status, BalanceSaveStatus::Done) << result.message.toStdString();
    EXPECT_EQ(result.rowsAdded, 6);
    EXPECT_EQ(result.monthsSaved, 1);

    struct Expected { int type; const char* cash; const char* market; const char* contributions; const char* withdrawals; };
    // Type 0 is the whole account, 1 equity and 5 cash. The purchase costs 100 x 10 + 5 = 1005, so
    // cash falls from 5000 to 3995 and the shares are worth 100 x 11 = 1100. Within the account
    // the 1005 is a withdrawal from cash and a contribution to equity; for the whole account it is
    // neither, as no money came in or went out.
    const Expected rows[] = {
        {0, "3995.00", "1100.00", "0.00", "0.00"},    {1, "0.00", "1100.00", "1005.00", "0.00"},
        {2, "0.00", "0.00", "0.00", "0.00"},          {3, "0.00", "0.00", "0.00", "0.00"},
        {4, "0.00", "0.00", "0.00", "0.00"},          {5, "3995.00", "0.00", "0.00", "1005.00"},
    };
    for (const Expected& e : rows) {
        // The date condition keeps December's row out, which is also of type 0 and could otherwise
        // be the one read.
        QSqlQuery q = db().run("SELECT cash_balance, market_val, contributions, withdrawals, asset_class_target1, "
                               "asset_class_target4, end_date FROM balance WHERE accid = ? AND bal_type = ? "
                               "AND end_date > ?",
                               {account, e.type, saveDay(QDate(2024, 1, 1))}, true);
        ASSERT_TRUE(q.next()) << "type " << e.type;
        const auto money = [&](int c) {
            return SqlDialect::fromStorage(q.value(c), ColumnType::Currency).value<Currency>().toString(2).toStdString();
        };
        EXPECT_EQ(money(0), e.cash) << "type " << e.type;
        EXPECT_EQ(money(1), e.market) << "type " << e.type;
        EXPECT_EQ(money(2), e.contributions) << "type " << e.type;
        EXPECT_EQ(money(3), e.withdrawals) << "type " << e.type;
        // The targets belong to the account and not to a series, so all six rows carry the same
        // ones.
        EXPECT_EQ(q.value(4).toDouble(), 10) << "type " << e.type;
        EXPECT_EQ(q.value(5).toDouble(), 40) << "type " << e.type;
        EXPECT_EQ(SqlDialect::dateFromStorage(q.value(6)), saveDay(SavedJanuaryEnd)) << "type " << e.type;
    }
}

// January is saved twice, first together with December from all the trades and then alone from
// December's saved rows. Both ways have to give the same twelve amounts in each of the six rows,
// although the second reads far fewer trades.
TEST_P(BalanceSaveTest, AMonthFromItsOpeningRowMatchesTheMonthFromTheWholeHistory)
{
    const qint32 bond = addProduct("BOND", 1);
    const qint32 splitStock = addProduct("SPLIT", 0, true);
    // Each price is the same at both month ends, so differences between December and January come
    // from the trades alone.
    for (const QDate& day : {QDate(2023, 12, 31), SavedJanuaryEnd}) {
        addPrice(stock, day, "14");
        addPrice(bond, day, "53");
        addPrice(splitStock, day, "7");
    }
    // Doubles the shares on 3 July 2023, between the sales of May and September in the second
    // case.
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                 "VALUES (?, ?, 2, 1, ?, 0)",
                 {splitStock, saveDay(QDate(2023, 7, 3)), false});

    // Each case an account whose lots open at January's start were partly
    // closed before it: from December's row the month reads those closes
    // for what they took of each lot only.
    struct Case {
        const char* name;
        std::function<void(qint32)> trades;
        const char* cashAndMarket; // of the whole account at January's end; empty: not checked
    };
    const Case cases[] = {
        {"sold before, partly sold before, closed in the month", [&](qint32 a) {
             // Cash: 20000 - 1000 + 1200 for the lot closed before, - 5000 + 2080 for the bonds, -
             // 550 + 650 for the lot closed in January, and - 392 for the last purchase with its
             // fee, which gives 16988. Still held are 60 bonds at 53 and 30 shares at 14, 3180 +
             // 420 = 3600.
             addTrade(a, TransType::FundsIn, funds, QDate(2022, 12, 1), 20000, "1");
             const qint32 closedBefore = addTrade(a, TransType::Purchase, stock, QDate(2023, 1, 5), 100, "10", "0", 0);
             addTrade(a, TransType::Sale, stock, QDate(2023, 3, 7), 100, "12", "0", 0, closedBefore);
             const qint32 partly = addTrade(a, TransType::Purchase, bond, QDate(2023, 2, 6), 100, "50", "0", 60);
             addTrade(a, TransType::Sale, bond, QDate(2023, 6, 8), 40, "52", "0", 0, partly);
             const qint32 closedInMonth = addTrade(a, TransType::Purchase, stock, QDate(2023, 5, 9), 50, "11", "0", 0);
             addTrade(a, TransType::Sale, stock, QDate(2024, 1, 15), 50, "13", "0", 0, closedInMonth);
             addTrade(a, TransType::Purchase, stock, QDate(2024, 1, 20), 30, "13", "2");
         }, "16988.00 3600.00"},
        {"closes on either side of a split, and in the month", [&](qint32 a) {
             addTrade(a, TransType::FundsIn, funds, QDate(2023, 1, 2), 5000, "1");
             // The 80 on hand is in shares after the split: 100 - 30 sold in May leaves 70, the
             // split makes them 140, and the sales of 40 and 20 leave 80.
             const qint32 lot = addTrade(a, TransType::Purchase, splitStock, QDate(2023, 3, 1), 100, "20", "1", 80);
             addTrade(a, TransType::Sale, splitStock, QDate(2023, 5, 2), 30, "22", "0", 0, lot);
             addTrade(a, TransType::Sale, splitStock, QDate(2023, 9, 4), 40, "12", "0", 0, lot);
             addTrade(a, TransType::Sale, splitStock, QDate(2024, 1, 10), 20, "13", "0", 0, lot);
         }, ""},
        {"a short partly covered before and in the month", [&](qint32 a) {
             const qint32 open = addTrade(a, TransType::ShortSale, stock, QDate(2023, 4, 4), -300, "12", "2", -150);
             addTrade(a, TransType::ShortCover, stock, QDate(2023, 6, 5), 100, "11", "1", 0, open);
             addTrade(a, TransType::ShortCover, stock, QDate(2024, 1, 22), 50, "13", "0", 0, open);
         }, ""},
        {"held by the client, part delivered out before", [&](qint32 a) {
             const qint32 lot = addTrade(a, TransType::DeliverInToClient, bond, QDate(2023, 3, 1), 100, "50", "0", 70);
             addTrade(a, TransType::DeliverOutFromClient, bond, QDate(2023, 8, 1), 30, "51", "0", 0, lot);
         }, ""},
        {"a capital return before the month", [&](qint32 a) {
             // The 150 on hand is what the sale of October leaves. The capital return comes before
             // that sale and is therefore for all 200 shares.
             const qint32 lot = addTrade(a, TransType::Purchase, stock, QDate(2023, 2, 1), 200, "10", "0", 150);
             addTrade(a, TransType::CapitalReturn, stock, QDate(2023, 6, 1), 200, "0.5");
             addTrade(a, TransType::Sale, stock, QDate(2023, 10, 2), 50, "12", "0", 0, lot);
         }, ""},
    };
    for (const Case& c : cases) {
        const qint32 account = addAccount(QString::fromLatin1(c.name));
        c.trades(account);
        // December and January from the whole history (no row before them).
        ASSERT_EQ(save(account, QDate(2023, 12, 1), SavedJanuaryEnd).status, BalanceSaveStatus::Done) << c.name;
        // Kept before the next save overwrites these rows. The save just made also left December's
        // rows, without which the second one would read the whole history again and prove nothing.
        const QStringList whole = monthValues(account, SavedJanuaryEnd);
        ASSERT_EQ(whole.size(), 6) << c.name;
        // Fields 1 and 2 of the type 0 row are the cash and the market value of the whole account.
        if (*c.cashAndMarket) {
            EXPECT_EQ(whole[0].section(u' ', 1, 2), QString::fromLatin1(c.cashAndMarket)) << whole.join(u'|').toStdString();
        }
        // January again from December's row: only the lots open at its start are read.
        ASSERT_EQ(save(account, SavedJanuary, SavedJanuaryEnd).status, BalanceSaveStatus::Done) << c.name;
        EXPECT_EQ(monthValues(account, SavedJanuaryEnd), whole) << c.name;
    }
}

TEST_P(BalanceSaveTest, ASplitDatedOnTheMonthEndCountsInThatMonth)
{
    // The month end's price is the one after the split, and a sale of that
    // day is in the new shares: the month values the lot split.
    const qint32 splitStock = addProduct("SPLIT", 0, true);
    // The price halves as the shares double, so a lot valued without the split would come to half
    // its worth.
    addPrice(splitStock, QDate(2023, 12, 31), "14");
    addPrice(splitStock, SavedJanuaryEnd, "7");
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                 "VALUES (?, ?, 2, 1, ?, 0)",
                 {splitStock, saveDay(SavedJanuaryEnd), false});
    struct Case {
        const char* name;
        double soldOnTheDay; // post-split shares sold on the split day
        const char* market;  // of the whole account at January's end
    };
    // The 100 shares bought in June are 200 after the split, at 7 each: 200 are worth 1400, the 50
    // left after selling 150 are worth 350, and after selling 200 nothing is left.
    const Case cases[] = {
        {"held through the split", 0, "1400.00"},
        {"part sold on the split day", 150, "350.00"},
        {"all sold on the split day", 200, "0.00"},
    };
    for (const Case& c : cases) {
        const qint32 account = addAccount(QString::fromLatin1(c.name));
        const qint32 lot = addTrade(account, TransType::Purchase, splitStock, QDate(2023, 6, 1), 100, "10");
        if (c.soldOnTheDay > 0)
            addTrade(account, TransType::Sale, splitStock, SavedJanuaryEnd, c.soldOnTheDay, "7", "0", 0, lot);
        const BalanceSaveResult result = save(account, SavedJanuary, SavedJanuaryEnd);
        ASSERT_EQ(result.status, BalanceSaveStatus::Done) << c.name << ": " << result.message.toStdString();
        const QStringList rows = monthValues(account, SavedJanuaryEnd);
        ASSERT_EQ(rows.size(), 6) << c.name;
        EXPECT_EQ(rows[0].section(u' ', 2, 2), QString::fromLatin1(c.market)) << c.name << ": " << rows[0].toStdString();
    }
}

TEST_P(BalanceSaveTest, StoredRowsAreReplacedByAccountMonthEndAndType)
{
    struct Case {
        const char* name;
        bool olderOffice;             // rows of one key let in by an older build
        QList<QTime> storedTimes;     // one row of every type per time, in this order
        QDate end;
        qint32 added;
        qint32 replaced;
    };
    // Each of the first three saves replaces the six rows and adds none. The last period ends on
    // 30 January and so holds no month end, which leaves the stored rows alone and still counts as
    // Done.
    const Case cases[] = {
        {"six rows in place", false, {QTime(0, 0)}, SavedJanuaryEnd, 0, 6},
        {"two rows of one key: the first rewritten", true, {QTime(0, 0), QTime(0, 0)}, SavedJanuaryEnd, 0, 6},
        {"a stored time of day still matches", false, {QTime(10, 30)}, SavedJanuaryEnd, 0, 6},
        {"a day that is not a month end writes nothing", false, {QTime(0, 0)}, QDate(2024, 1, 30), 0, 0},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM balance");
        // Works for a single case of this kind in the table: a second one would find the index
        // already gone and the DROP INDEX would fail.
        if (c.olderOffice)
            dropUniqueKey();
        // The account has no trades, so its saved values are zero. That is how a rewritten row is
        // told from an untouched one, which still has a market value of 99.
        const qint32 account = addAccount(QString::fromLatin1(c.name));
        QList<qint32> ids;
        // The ids are gathered in the order of insertion, six types for one time and then six for
        // the next. The check below relies on it: row n has the stored time n / 6, and the first
        // six rows are the ones to be rewritten.
        for (const QTime& time : c.storedTimes)
            for (int type = 0; type < 6; ++type)
                ids << addRow(account, saveDay(SavedJanuaryEnd, time), type, "99");

        const BalanceSaveResult result = save(account, SavedJanuary, c.end);
        ASSERT_EQ(result.status, BalanceSaveStatus::Done) << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(result.rowsAdded, c.added) << c.name;
        EXPECT_EQ(result.rowsReplaced, c.replaced) << c.name;
        EXPECT_EQ(rowCount(), qint64(ids.size())) << c.name << ": no row is added";

        // The first row of each key is rewritten in place (its id and added
        // stamps kept, the month end at midnight); any other stays as it was.
        const bool written = c.replaced > 0;
        QSqlQuery q = db().run("SELECT id, market_val, addedon, addedby, end_date FROM balance ORDER BY id", {}, true);
        for (int n = 0; q.next(); ++n) {
            // With two rows for one key the one with the lower id is rewritten; the second set, n
            // from 6 to 11, has to keep its 99.
            const bool first = n < 6;
            EXPECT_EQ(q.value(0).toInt(), ids[n]) << c.name;
            const Currency market = SqlDialect::fromStorage(q.value(1), ColumnType::Currency).value<Currency>();
            EXPECT_EQ(market, written && first ? Currency() : saveMoney("99")) << c.name << " row " << n;
            EXPECT_EQ(SqlDialect::dateFromStorage(q.value(2)), saveDay(QDate(2020, 5, 5))) << c.name;
            EXPECT_EQ(q.value(3).toInt(), 7) << c.name;
            EXPECT_EQ(SqlDialect::dateFromStorage(q.value(4)),
                      saveDay(SavedJanuaryEnd, written && first ? QTime(0, 0) : c.storedTimes[n / 6]))
                << c.name << " row " << n;
        }
    }
}

// Two connections save the same month at once. The order is forced with two flags: the other one
// writes its rows and holds its transaction open, this one starts and has to wait, then the other
// commits. The waiting save must then find the committed rows and replace them, not add six more.
TEST_P(BalanceSaveTest, AMonthSavedOnAnotherWorkstationMeanwhileIsReplaced)
{
    const qint32 account = addAccount("A-1");
    addTrade(account, TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10");
    addPrice(stock, SavedJanuaryEnd, "11");
    // Taken before the thread starts, since it identifies this connection's server process, which
    // the other side watches. On SQLite there is no such process and 0 selects the plain pause.
    const qint64 ownPid = GetParam() == Engine::PostgreSQL ? db().scalar("SELECT pg_backend_pid()").toLongLong() : 0;

    // The other workstation saves the same month and commits only once this
    // one's save has begun and waits for it.
    std::atomic<bool> otherSaved{false};
    std::atomic<bool> ownStarted{false};
    // Needs no atomic: the thread writes it and this side reads it after join(). Starting from
    // Failed makes the test fail if the thread never gets as far as saving.
    BalanceSaveStatus otherStatus = BalanceSaveStatus::Failed;
    std::thread other([&] {
        // The thread opens a connection of its own, because a Qt database connection may be used
        // only in the thread that created it.
        DBase conn;
        if (!conn.DBInit(settings())) {
            // Set on failure too, or the main thread would wait for the flag for ever.
            otherSaved = true;
            return;
        }
        ChoiceCache otherChoices(conn);
        // The outer transaction keeps the rows that DoBalanceSave writes uncommitted until
        // CommitTrans below, which is what makes the other save wait.
        conn.BeginTrans();
        BalanceSaveRequest r;
        r.accountId = account;
        r.start = SavedJanuary;
        r.end = SavedJanuaryEnd;
        r.visibility = Visibility::everyone();
        otherStatus = DoBalanceSave(conn, otherChoices, r).status;
        otherSaved = true;
        while (!ownStarted)
            QThread::msleep(5);
        QElapsedTimer waited;
        waited.start();
        // Waits until the server reports the main connection's process as blocked on a lock, so
        // that the commit falls in the middle of its wait. After 15 seconds it commits anyway, so
        // a save that never blocks cannot hang the test.
        if (ownPid != 0) {
            while (conn.scalar("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?", {ownPid}).toString()
                       != u"Lock"
                   && waited.elapsed() < 15000)
                QThread::msleep(10);
        } else {
            // SQLite has no view of waiting connections, so a short pause gives the other save
            // time to run into the write lock.
            QThread::msleep(50);
        }
        conn.CommitTrans();
    });
    while (!otherSaved)
        QThread::msleep(5);
    // Has to be set before the save, because this thread is then blocked until the other one
    // commits, and the other one commits only after seeing the flag.
    ownStarted = true;
    const BalanceSaveResult result = save(account, SavedJanuary, SavedJanuaryEnd);
    other.join();

    ASSERT_EQ(otherStatus, BalanceSaveStatus::Done);
    ASSERT_EQ(result.status, BalanceSaveStatus::Done) << result.message.toStdString();
    // Six replaced and none added shows that the save looked for stored rows after its wait and
    // not before.
    EXPECT_EQ(result.rowsReplaced, 6);
    EXPECT_EQ(result.rowsAdded, 0);
    EXPECT_EQ(monthsOf(account), QList<QDate>{SavedJanuaryEnd});
    EXPECT_EQ(rowsOf(account).size(), 6);
}

TEST_P(BalanceSaveTest, ASaveUnderWayOnAnotherWorkstationIsToldInWords)
{
    const qint32 account = addAccount("A-1");
    addTrade(account, TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10");
    DBase other;
    ASSERT_TRUE(other.DBInit(settings()));
    // Where another save is writing: its lock on the values (PostgreSQL), the
    // file's write lock (SQLite).
    other.BeginTrans();
    // The lock mode conflicts with itself and with ordinary writes to the table. On SQLite a
    // DELETE that matches no row is enough to take the write lock of the whole file.
    if (GetParam() == Engine::PostgreSQL)
        other.Execute("LOCK TABLE balance IN SHARE ROW EXCLUSIVE MODE");
    else
        other.Execute("DELETE FROM balance WHERE id = 0");

    // Both connections are used from this one thread and the lock is released only afterwards, so
    // the save has to give up waiting by itself; without a limit on the wait the test would never
    // end.
    const BalanceSaveResult result = save(account, SavedJanuary, SavedJanuaryEnd);
    other.Rollback();
    EXPECT_EQ(result.status, BalanceSaveStatus::Failed);
    EXPECT_EQ(result.message, QStringLiteral("Error while trying to save Account Value History. \n(%1)")
                                  .arg(busyRefusalText()));
    EXPECT_TRUE(monthsOf(account).isEmpty());
}

TEST_P(BalanceSaveTest, LifeModeSavesEachAccountsOwnCompleteMonths)
{
    const QDate today = QDate::currentDate();
    // The first of the month is the base for the cases around today, because adding months to a
    // day such as the 31st would be cut to the length of the shorter month.
    const QDate thisMonth(today.year(), today.month(), 1);
    // Another account's older trade must not move anyone's start.
    const qint32 elder = addAccount("ELDER", {}, QDate(2019, 12, 31));
    addTrade(elder, TransType::FundsIn, funds, QDate(2019, 6, 3), 10, "1");

    struct Case {
        const char* name;
        QDate open;
        QDate close;
        QDate firstTrade; // null: none
        QList<QDate> months;
    };
    // An account's months run from the one it was opened in, even if that was mid-month, to the
    // last one that was complete before today or its closing. Opened on 10 January and closed on
    // 15 March 2024 gives January and February. Without an opening date the first trade decides: 5
    // February with a closing on 10 April gives February and March.
    const Case cases[] = {
        {"open account: never the current month", thisMonth.addMonths(-3).addDays(9), {}, {},
         {monthEndOf(thisMonth.addMonths(-3)), monthEndOf(thisMonth.addMonths(-2)),
          monthEndOf(thisMonth.addMonths(-1))}},
        {"closed mid-month: not the closing month", QDate(2024, 1, 10), QDate(2024, 3, 15), {},
         {QDate(2024, 1, 31), QDate(2024, 2, 29)}},
        {"no opening date: its own first trade", {}, QDate(2024, 4, 10), QDate(2024, 2, 5),
         {QDate(2024, 2, 29), QDate(2024, 3, 31)}},
        {"no opening date and no trade", {}, {}, {}, {}},
        {"opened this month", thisMonth, {}, {}, {}},
        {"closed within its opening month", QDate(2024, 5, 2), QDate(2024, 5, 20), {}, {}},
    };
    for (const Case& c : cases) {
        const qint32 account = addAccount(QString::fromLatin1(c.name), c.open, c.close);
        if (c.firstTrade.isValid())
            addTrade(account, TransType::FundsIn, funds, c.firstTrade, 100, "1");
        // No dates are given, which is what makes the save work out the months from the account.
        const BalanceSaveResult result = save(account, {}, {});
        ASSERT_EQ(result.status, BalanceSaveStatus::Done) << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(monthsOf(account), c.months) << c.name;
        // An account with no complete month is not an error: the save is Done and counts it apart.
        EXPECT_EQ(result.accountsWithoutMonths, c.months.isEmpty() ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(monthsOf(elder).isEmpty());
}

TEST_P(BalanceSaveTest, NoInvestmentAccountIsSaidAndNothingWritten)
{
    // An account of intype 3 is not an investment account, and the id 100 higher does not exist.
    // Both have to give the same status and message.
    const qint64 billing = db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (3, ?)", {contact});
    for (qint32 id : {qint32(billing), qint32(billing + 100)}) {
        const BalanceSaveResult result = save(id, SavedJanuary, SavedJanuaryEnd);
        EXPECT_EQ(result.status, BalanceSaveStatus::NoAccount) << id;
        EXPECT_EQ(result.message, QStringLiteral("No account(s) meeting selected criteria were accessible."));
    }
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(BalanceSaveTest, CancelKeepsTheMonthBeingValuedAndStops)
{
    const qint32 first = addAccount("FIRST");
    const qint32 second = addAccount("SECOND");
    bool cancel = false;
    QList<QDate> shown;
    BalanceSaveProgress progress;
    // Called once a month has been saved. The request set here is seen only when the save next
    // asks, so the month's rows stay while the later ones are not begun.
    progress.monthSaved = [&](const QDate& day) {
        shown << day;
        cancel = true; // clicked while the month was valued
    };
    progress.cancelRequested = [&] { return cancel; };
    // Account 0 and a period of six months: the cancel leaves FIRST with one month of six and
    // SECOND with none.
    const BalanceSaveResult result = save(0, SavedJanuary, QDate(2024, 6, 30), Visibility::everyone(), progress);
    EXPECT_EQ(result.status, BalanceSaveStatus::Cancelled);
    EXPECT_EQ(shown, QList<QDate>{SavedJanuaryEnd});
    EXPECT_EQ(monthsOf(first), QList<QDate>{SavedJanuaryEnd}) << "the month's six rows are kept";
    EXPECT_TRUE(monthsOf(second).isEmpty());
    // One month of six: saved in part, not saved.
    EXPECT_EQ(result.accountsSaved, 0);
    EXPECT_EQ(result.accountsSavedInPart, 1);

    // Cancelled as the second account starts: the first is saved whole, the
    // second not at all.
    db().Execute("DELETE FROM balance");
    // The flag and the rows must be reset before the second run, since progress still holds the
    // cancelRequested that reads this same flag.
    cancel = false;
    progress.monthSaved = {};
    // Assigns the comparison, so the flag is false while FIRST starts and turns true as SECOND
    // does. The six months of FIRST are therefore complete and it counts as saved, not as saved in
    // part.
    progress.accountStarted = [&](const QString& number, qint32) { cancel = number == QStringLiteral("SECOND"); };
    const BalanceSaveResult atSecond = save(0, SavedJanuary, QDate(2024, 6, 30), Visibility::everyone(), progress);
    EXPECT_EQ(atSecond.status, BalanceSaveStatus::Cancelled);
    EXPECT_EQ(monthsOf(first).size(), 6);
    EXPECT_TRUE(monthsOf(second).isEmpty());
    EXPECT_EQ(atSecond.accountsSaved, 1);
    EXPECT_EQ(atSecond.accountsSavedInPart, 0);
}

TEST_P(BalanceSaveTest, AnAccountTheUserMayNotSeeIsSkippedUntouched)
{
    const qint64 otherContact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {9});
    // The owner is a contact of employee 9, while the save below may see what belongs to employee
    // 5.
    const qint32 hidden = addAccount("HIDDEN", {}, {}, otherContact);
    const qint32 shown = addAccount("SHOWN");
    addRow(hidden, saveDay(SavedJanuaryEnd), 0, "123");
    const QStringList before = rowsOf(hidden);
    int accountsDone = 0;
    BalanceSaveProgress progress;
    progress.accountDone = [&] { ++accountsDone; };
    // Asks for all accounts, so the hidden one is passed over and counted as not loaded, and the
    // save itself still ends as Done. Naming that account is not needed to meet the case.
    const BalanceSaveResult result = save(0, SavedJanuary, SavedJanuaryEnd, Visibility::owners({5}), progress);
    ASSERT_EQ(result.status, BalanceSaveStatus::Done) << result.message.toStdString();
    EXPECT_EQ(result.accountsNotLoaded, 1);
    EXPECT_EQ(result.accountsSaved, 1);
    EXPECT_EQ(accountsDone, 2) << "a skipped account counts in the progress";
    EXPECT_EQ(rowsOf(hidden), before);
    EXPECT_EQ(monthsOf(shown), QList<QDate>{SavedJanuaryEnd});
}

TEST_P(BalanceSaveTest, AnErrorLeavesTheTableAsItWas)
{
    // A server writes a batch of rows while the accounts after are valued:
    // a refusal of rows sent early still fails the whole save.
    struct Case {
        const char* name;
        const char* write; ///< the statement refused
        int refused;       ///< the account whose rows are refused
        QDate end;
    };
    // Index 4 is the last account, so its refusal comes when the others are already written. Index
    // 0 with an end in December 2028 makes 60 months, 360 rows for each account, so that rows of
    // the first are sent while later accounts are still to be valued.
    const Case cases[] = {
        {"rows added, at the end", "INSERT", 4, QDate(2024, 3, 31)},
        {"rows replaced, at the end", "UPDATE", 4, QDate(2024, 3, 31)},
        {"rows added, sent before the accounts after are valued", "INSERT", 0, QDate(2028, 12, 31)},
        {"rows replaced, sent before the accounts after are valued", "UPDATE", 0, QDate(2028, 12, 31)},
    };
    int run = 0;
    for (const Case& c : cases) {
        ++run;
        QList<qint32> accounts;
        for (int n = 1; n <= 5; ++n)
            accounts << addAccount(QStringLiteral("ACC-%1-%2").arg(run).arg(n));
        // One stored row gives the refused save something it could damage; in the cases that
        // refuse an UPDATE the save below then fills in the rest.
        addRow(accounts[0], saveDay(SavedJanuaryEnd), 0, "55");
        // Has to run before the trigger exists and before the trades are added: the stored rows
        // then hold values without any trades, and a later write that stayed would change them.
        if (QLatin1String(c.write) == QLatin1String("UPDATE")) {
            // Every month of the save already stored, so that each is replaced.
            DoBalanceSave(db(), *choices, [&] {
                BalanceSaveRequest r;
                r.start = SavedJanuary;
                r.end = c.end;
                r.visibility = Visibility::everyone();
                return r;
            }());
        }
        const QString trigger = QStringLiteral("refuse_%1").arg(run);
        // PostgreSQL needs a function for the trigger to call, while SQLite raises the error
        // within the trigger itself. In both the condition limits the refusal to the rows of one
        // account.
        if (GetParam() == Engine::PostgreSQL) {
            db().Execute("CREATE OR REPLACE FUNCTION refuse_balance() RETURNS trigger AS $$ BEGIN "
                         "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
            db().Execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON balance FOR EACH ROW "
                                        "WHEN (NEW.accid = %3) EXECUTE FUNCTION refuse_balance()")
                             .arg(trigger, QLatin1String(c.write))
                             .arg(accounts[c.refused]));
        } else {
            db().Execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON balance WHEN NEW.accid = %3 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(trigger, QLatin1String(c.write))
                             .arg(accounts[c.refused]));
        }
        // Rows the refused save would change, had any of its writes stayed.
        for (qint32 account : accounts)
            addTrade(account, TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10", "5");
        // Keeps ids and times from rowsOf as well as the twelve amounts of January, so rewritten,
        // added and removed rows would all be noticed.
        QList<QStringList> before;
        for (qint32 account : accounts)
            before << rowsOf(account) + monthValues(account, SavedJanuaryEnd);
        const qint64 rows = rowCount();
        const BalanceSaveResult result = save(0, SavedJanuary, c.end);
        EXPECT_EQ(result.status, BalanceSaveStatus::Failed) << c.name;
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("Error while trying to save Account Value History. \n(")))
            << c.name << ": " << result.message.toStdString();
        for (qsizetype i = 0; i < accounts.size(); ++i)
            EXPECT_EQ(rowsOf(accounts[i]) + monthValues(accounts[i], SavedJanuaryEnd), before[i])
                << c.name << ", account " << i;
        EXPECT_EQ(rowCount(), rows) << c.name;
        // A transaction left open by the failed save would take in the clean-up below and the next
        // case.
        EXPECT_EQ(db().transactionDepth(), 0) << c.name;
        // PostgreSQL wants the table named when a trigger is dropped; SQLite takes the name of the
        // trigger alone.
        db().Execute(QStringLiteral("DROP TRIGGER %1%2").arg(trigger, GetParam() == Engine::PostgreSQL
                                                                          ? QStringLiteral(" ON balance")
                                                                          : QString()));
        db().Execute("DELETE FROM balance");
        // The next case again saves account 0, meaning all investment accounts. Moving these five
        // to another intype leaves it with just its own.
        db().Execute("UPDATE files SET intype = 9 WHERE intype = 2");
    }
}

// --- Accounts set up together, against one set-up per account ------------

TEST_P(BalanceSaveTest, SavingAccountsTogetherMatchesSavingThemOneByOne)
{
    const qint32 splitStock = addProduct("SPLIT", 0, true);
    const qint32 bond = addProduct("BOND", 1);
    const QDate december(2023, 12, 31);
    // The stock is at 11, and at 12 in February. The split stock goes from 40 to 21 at the
    // February month end, after its second split on the 12th.
    for (const QDate& day : {QDate(2023, 11, 30), december, SavedJanuaryEnd, QDate(2024, 2, 29), QDate(2024, 3, 31)}) {
        addPrice(stock, day, day.month() == 2 ? "12" : "11");
        addPrice(splitStock, day, day < QDate(2024, 2, 1) ? "40" : "21");
        if (day != QDate(2024, 2, 29)) // a month without the bond's price values it at 0
            addPrice(bond, day, "98");
    }
    const auto split = [&](const QDate& day, double ratio) {
        db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                     "VALUES (?, ?, ?, 1, ?, 0)",
                     {splitStock, saveDay(day), ratio, false});
    };
    // One split lies before the first month saved and one within the run, so the lots have to be
    // adjusted both at the opening and on the way.
    split(QDate(2023, 10, 2), 2);
    split(QDate(2024, 2, 12), 2);

    // Each case an account of its own; all of them saved in one run.
    struct Case {
        const char* name;
        std::function<void(qint32)> trades;
        bool previousRow; // December's rows saved before the run
    };
    const Case cases[] = {
        {"splits before and within the run", [&](qint32 a) {
             addTrade(a, TransType::FundsIn, funds, QDate(2023, 6, 1), 20000, "1");
             addTrade(a, TransType::Purchase, splitStock, QDate(2023, 7, 3), 100, "80", "5");
             const qint32 lot = addTrade(a, TransType::Purchase, splitStock, QDate(2023, 8, 3), 50, "82", "0", 0);
             addTrade(a, TransType::Sale, splitStock, QDate(2024, 3, 5), 100, "22", "3", 0, lot);
         }, true},
        {"capital returns before and within the run", [&](qint32 a) {
             addTrade(a, TransType::Purchase, stock, QDate(2023, 5, 3), 200, "10");
             addTrade(a, TransType::CapitalReturn, stock, QDate(2023, 11, 6), 200, "0.5");
             addTrade(a, TransType::CapitalReturn, stock, QDate(2024, 2, 6), 200, "0.25");
             addTrade(a, TransType::DividendIncome, stock, QDate(2024, 1, 9), 0, "40");
         }, true},
        {"shorts open, covered and closed before", [&](qint32 a) {
             const qint32 open = addTrade(a, TransType::ShortSale, stock, QDate(2023, 9, 4), -300, "12", "2", -100);
             addTrade(a, TransType::ShortCover, stock, QDate(2024, 1, 22), 200, "11", "1", 0, open);
             const qint32 closed = addTrade(a, TransType::ShortSale, stock, QDate(2023, 4, 4), -50, "9", "0", 0);
             addTrade(a, TransType::ShortCover, stock, QDate(2023, 6, 5), 50, "8", "0", 0, closed);
         }, true},
        {"bonds bought and partly sold", [&](qint32 a) {
             const qint32 lot = addTrade(a, TransType::Purchase, bond, QDate(2023, 3, 1), 100, "97", "0", 40);
             addTrade(a, TransType::Sale, bond, QDate(2023, 8, 1), 30, "99", "0", 0, lot);
             addTrade(a, TransType::Sale, bond, QDate(2024, 2, 1), 30, "99", "0", 0, lot);
             addTrade(a, TransType::FundsOut, funds, QDate(2024, 3, 15), 500, "1");
         }, true},
        {"no month-end row before the run", [&](qint32 a) {
             // With no saved month end to open from, this account's lots come from its whole
             // history, while the others in the same run open from December's rows.
             addTrade(a, TransType::FundsIn, funds, QDate(2023, 2, 1), 5000, "1");
             addTrade(a, TransType::Purchase, stock, QDate(2023, 2, 3), 100, "10", "5");
             addTrade(a, TransType::Purchase, stock, QDate(2024, 1, 3), 10, "11");
         }, false},
        {"trades only after the run", [&](qint32 a) {
             addTrade(a, TransType::FundsIn, funds, QDate(2024, 5, 1), 5000, "1");
             addTrade(a, TransType::Purchase, stock, QDate(2024, 5, 3), 100, "10");
         }, true},
        {"times of day on either side of a month's edge", [&](qint32 a) {
             addTrade(a, TransType::FundsIn, funds, QDate(2023, 12, 31), 3000, "1");
             addTrade(a, TransType::Purchase, stock, SavedJanuaryEnd, 100, "10", "1");
             addTrade(a, TransType::Purchase, stock, QDate(2024, 2, 1), 20, "10");
             // Moves the trades of 31 December to 23:30 and those of 31 January to 16:45. They are
             // then later than the midnight a month end stands for, and both ways of saving have
             // to place them alike. The purchase of 1 February stays at midnight.
             db().Execute("UPDATE trans SET transdate = ? WHERE acc_id = ? AND transdate = ?",
                          {saveDay(december, QTime(23, 30)), a, saveDay(december)});
             db().Execute("UPDATE trans SET transdate = ? WHERE acc_id = ? AND transdate = ?",
                          {saveDay(SavedJanuaryEnd, QTime(16, 45)), a, saveDay(SavedJanuaryEnd)});
         }, true},
    };
    QHash<qint32, QString> names;
    QList<qint32> withPrevious;
    // The order matters further down: withPrevious.last() is the case with times of day, and
    // withPrevious[2], used for the run of a single account, is the one with the shorts. A new
    // case placed before them has to keep these in line.
    for (const Case& c : cases) {
        const qint32 account = addAccount(QString::fromLatin1(c.name));
        names.insert(account, QString::fromLatin1(c.name));
        c.trades(account);
        if (c.previousRow)
            withPrevious << account;
    }
    // Gives these accounts an opening row before the comparison starts. The months deleted between
    // runs are later ones, so these rows stay the same for every save.
    for (qint32 account : withPrevious)
        ASSERT_EQ(save(account, QDate(2023, 12, 1), december).status, BalanceSaveStatus::Done);
    // December's row of the last case stored with a time of day, as an older build left it.
    db().Execute("UPDATE balance SET end_date = ? WHERE accid = ?", {saveDay(december, QTime(10, 30)), withPrevious.last()});

    // Every value column of the run's rows, by account, month end and type.
    const auto runRows = [&] {
        // The limit is 23:59 on 31 December and not midnight, because one of December's rows is
        // stored at 10:30 and would otherwise be taken for a row of the run.
        QStringList rows;
        db().readRows("SELECT accid, end_date, bal_type, cash_balance, market_val, contributions, withdrawals, "
                      "cap_base_correction, fees, interest_paid, dividends_paid, accrued_int, accrued_div, "
                      "capital_gains, capital_returns, asset_class_target1, asset_class_target4 FROM balance "
                      "WHERE end_date > ? ORDER BY accid, end_date, bal_type",
                      {saveDay(december, QTime(23, 59))}, [&](QSqlQuery& q) {
                          while (q.next()) {
                              QStringList values{names.value(q.value(0).toInt()),
                                                 SqlDialect::dateFromStorage(q.value(1)).date().toString(Qt::ISODate),
                                                 q.value(2).toString()};
                              for (int c = 3; c <= 14; ++c)
                                  values << SqlDialect::fromStorage(q.value(c), ColumnType::Currency)
                                                .value<Currency>()
                                                .toString(2);
                              values << q.value(15).toString() << q.value(16).toString();
                              rows << values.join(u' ');
                          }
                      });
        return rows;
    };
    // The status and six counters as one text, so that a single comparison covers them and a
    // failure prints them together.
    const auto counts = [](const BalanceSaveResult& r) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(int(r.status))
            .arg(r.accountsSaved)
            .arg(r.accountsNotLoaded)
            .arg(r.accountsWithoutMonths)
            .arg(r.monthsSaved)
            .arg(r.rowsAdded)
            .arg(r.rowsReplaced);
    };

    struct Run {
        const char* name;
        qint32 account;
        QDate start;
        QDate end;
        bool readCash;
    };
    const Run runs[] = {
        {"three months of every account", 0, SavedJanuary, QDate(2024, 3, 31), false},
        {"one month of every account", 0, QDate(2024, 2, 1), QDate(2024, 2, 29), false},
        {"three months with the cash read", 0, SavedJanuary, QDate(2024, 3, 31), true},
        {"one account", withPrevious[2], SavedJanuary, QDate(2024, 3, 31), false},
    };
    for (const Run& run : runs) {
        BalanceSaveRequest request;
        request.accountId = run.account;
        request.start = run.start;
        request.end = run.end;
        request.readCash = run.readCash;
        request.visibility = Visibility::everyone();
        // Setting up account by account is the reference; the combined set-up is then measured
        // against its rows and counts.
        request.setUp = BalanceSaveSetUp::AccountByAccount;
        const BalanceSaveResult oneByOne = DoBalanceSave(db(), *choices, request);
        ASSERT_EQ(oneByOne.status, BalanceSaveStatus::Done) << run.name << ": " << oneByOne.message.toStdString();
        const QStringList expected = runRows();
        // Two empty lists would compare as equal, so there must be rows to compare.
        ASSERT_FALSE(expected.isEmpty()) << run.name;
        // The next save has to start from the same table. Rows left behind would be replaced and
        // not added, and the counts would differ.
        db().Execute("DELETE FROM balance WHERE end_date > ?", {saveDay(december, QTime(23, 59))});

        // The lots read one account at a time, a few together (accounts
        // with and without an opening row in one read) and all at once, on
        // the save's own connection and ahead on others.
        struct Reads {
            qint32 perRead;
            int readers;
        };
        // The first number is the accounts per read, the second the extra readers, where 0 leaves
        // the reading to the save's own connection. There are seven accounts, so 3 splits them
        // into several reads and 100 takes them in one.
        for (const Reads reads : {Reads{1, 0}, Reads{1, 3}, Reads{3, 2}, Reads{100, 0}, Reads{100, 1}}) {
            request.setUp = BalanceSaveSetUp::Together;
            request.accountsPerRead = reads.perRead;
            request.lotReaders = reads.readers;
            const std::string how = std::string(run.name) + ", " + std::to_string(reads.perRead) + " per read, "
                                  + std::to_string(reads.readers) + " readers";
            const BalanceSaveResult together = DoBalanceSave(db(), *choices, request);
            EXPECT_EQ(counts(together), counts(oneByOne)) << how << ": " << together.message.toStdString();
            const QStringList rows = runRows();
            EXPECT_EQ(rows.size(), expected.size()) << how;
            // Goes up to the shorter length, so that a missing row is reported by the size check
            // above and does not lead to reading past the end.
            for (qsizetype n = 0; n < std::min(rows.size(), expected.size()); ++n)
                EXPECT_EQ(rows[n], expected[n]) << how;
            db().Execute("DELETE FROM balance WHERE end_date > ?", {saveDay(december, QTime(23, 59))});
        }
    }
}

// --- Values on a day that is not a month end ------------------------------

TEST_P(BalanceSaveTest, ValuesOnADayThatIsNotAMonthEnd)
{
    const qint32 account = addAccount("DAY");
    const qint32 bond = addProduct("BOND", 1);
    // On 17 May the 100 shares at 12 are worth 1200 and the 20 bonds at 51 are worth 1020. The
    // purchase of 18 May and the price of 99 at the month end both lie after the day and must not
    // count.
    addTrade(account, TransType::FundsIn, funds, QDate(2004, 3, 1), 5000, "1");
    addTrade(account, TransType::Purchase, stock, QDate(2004, 4, 5), 100, "10");
    addTrade(account, TransType::Purchase, bond, QDate(2004, 5, 10), 20, "50");
    addTrade(account, TransType::Purchase, stock, QDate(2004, 5, 18), 100, "10"); // after the day
    addPrice(stock, QDate(2004, 5, 17), "12");
    addPrice(bond, QDate(2004, 5, 17), "51");
    addPrice(stock, QDate(2004, 5, 31), "99");

    positions::GetPortData engine(db(), *choices);
    trading::Transaction data;
    // A marker in the entry after the five that are filled, to show that the call leaves it alone.
    data.afIncome[5] = saveMoney("1");
    const QString error = DoNonEndsBalance(engine, account, QDate(2004, 5, 17), data, Visibility::everyone());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The period set up runs from the first of the month to the day asked for.
    EXPECT_EQ(engine.start(), QDate(2004, 5, 1));
    EXPECT_EQ(engine.end(), QDate(2004, 5, 17));
    EXPECT_EQ(data.afIncome[0], saveMoney("1200")) << "the stock at its price of the day";
    EXPECT_EQ(data.afIncome[1], saveMoney("1020"));
    // The day's cash from the transactions (5000 - 1000 - 1000), not the
    // account row's 700 less 200 of today.
    EXPECT_EQ(data.afIncome[2], saveMoney("3000"));
    EXPECT_EQ(data.afIncome[3], Currency());
    EXPECT_EQ(data.afIncome[4], Currency());
    EXPECT_EQ(data.afIncome[5], saveMoney("1")) << "nothing else is touched";
    // The engine keeps its dates but is emptied of accounts, products and lots, so a caller has to
    // set it up again before using it further.
    EXPECT_TRUE(engine.accounts().empty());
    EXPECT_FALSE(engine.productsLoaded());
    EXPECT_EQ(engine.lotCount(), 0);
}

TEST_P(BalanceSaveTest, AFailureIsReportedAndTheEngineTornDown)
{
    const qint64 otherContact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {9});
    const qint32 hidden = addAccount("HIDDEN", {}, {}, otherContact);
    addTrade(hidden, TransType::Purchase, stock, QDate(2004, 4, 5), 100, "10");
    const qint32 shown = addAccount("SHOWN");
    addTrade(shown, TransType::Purchase, stock, QDate(2004, 4, 5), 100, "10");

    positions::GetPortData engine(db(), *choices);
    // Loads another account first, so that the engine is not empty. Without lots at this point the
    // checks for an empty engine at the end would hold even if nothing had been torn down.
    positions::SetupRequest earlier;
    earlier.accounts = {shown};
    earlier.start = QDate(2004, 5, 1);
    earlier.end = QDate(2004, 5, 31);
    earlier.visibility = Visibility::everyone();
    engine.GetPortData2(earlier, false);
    ASSERT_GT(engine.lotCount(), 0);

    trading::Transaction data;
    // The account belongs to a contact of employee 9 and cannot be loaded for employee 5. The
    // failure comes back as text, not as an exception, and an empty text means success.
    const QString error = DoNonEndsBalance(engine, hidden, QDate(2004, 5, 17), data, Visibility::owners({5}));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error while trying to Calculate Account Value History. \n(")))
        << error.toStdString();
    // After a failure no amount may have been filled in, or a caller could take part of a
    // valuation for a result.
    for (const Currency& v : data.afIncome)
        EXPECT_TRUE(v.isZero());
    EXPECT_TRUE(engine.accounts().empty());
    EXPECT_FALSE(engine.productsLoaded());
    EXPECT_EQ(engine.lotCount(), 0);
    EXPECT_EQ(engine.missingPrices().GetCount(), 0);
}

} // namespace
