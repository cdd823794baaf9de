/*
 * Checks the amounts that an account's history gives for single months. A test writes products,
 * prices, trades and opening cash to the database, loads them into a GetPortData engine through
 * setUp(), and has AccountHistory add up one period after another into an AcctHistValues. The
 * periods of one history run in date order, because the cash carries over from each to the next,
 * while the lots start each period as they were loaded. Amounts add to what the values already
 * hold, so they are cleared or made anew between months.
 */
#include "performance/AccountHistory.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "performance/AcctHistValues.h"
#include "positions/GetPortData.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::positions::GetPortData;
using tavrell::positions::SetupRequest;
using tavrell::trading::TransType;

namespace {

using V = AccountHistoryValue;

const QDate January(2024, 1, 1);
const QDate JanuaryEnd(2024, 1, 31);
const QDate FebruaryEnd(2024, 2, 29);

// The parse result is dereferenced without a check, so the text must be a valid amount.
Currency historyMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Dates are stored as midnight of their day, and expected dates are built the same way so that
// they compare equal.
QDateTime historyDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// Holds one account and the helpers that write its rows. The helpers take short arguments and fill
// the columns that the history needs, so each test states just the figures it is about. Rows go in
// before setUp() loads the engine.
class AccountHistoryTest : public test::DbTest {
protected:
    // Created in SetUp, since it needs the open database, and used again for every engine that a
    // test makes.
    std::unique_ptr<ChoiceCache> choices;
    qint32 account = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // When the base has skipped or failed, the database may not be usable, and returning from
        // DbTest::SetUp() does not by itself stop this method.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {5});
        // Cash of 700 less a debit of 200 gives the 500 expected when cash is read from the
        // account. The four targets differ so that a mixed-up target would show.
        account = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, cashbal, debtbal, asset_class_target1, asset_class_target2, "
            "asset_class_target3, asset_class_target4) VALUES (2, ?, ?, ?, 10, 20, 30, 40)",
            {contact, QVariant::fromValue(historyMoney("700")), QVariant::fromValue(historyMoney("200"))}));
    }

    // The price here is the product's own current one, dated 2020 by default. It values a holding
    // today; a past month end needs a row from addPrice().
    qint32 addProduct(const QString& symbol, int assetClass = 0, const char* price = "10",
                      const QDate& priceDate = QDate(2020, 1, 1))
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, price, factor, price_date, prod_cat_asset) VALUES (?, ?, 1, ?, ?)",
            {symbol, QVariant::fromValue(*Price::parse(QString::fromLatin1(price))), historyDay(priceDate),
             assetClass}));
    }
    void addPrice(qint32 product, const QDate& day, const char* price)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, historyDay(day), QVariant::fromValue(*Price::parse(QString::fromLatin1(price)))});
    }
    // The quantity is stored both as bought and as still on hand, and the price both as unit and
    // as carrying price, so a row is an untouched lot. Short sales are passed with a negative
    // quantity. A sale is a row of its own that names the purchase it closes through buyId.
    qint32 addTrade(TransType type, qint32 product, const QDate& day, double quantity, const char* price,
                    const char* fees = "0", qint32 buyId = 0)
    {
        const QVariant unit = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, unitprice, "
            "carryprice, otherexp, origmortfactor, currmortfactor, buyid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)",
            {account, product, int(type), historyDay(day), historyDay(day), quantity, quantity, unit, unit,
             QVariant::fromValue(historyMoney(fees)), buyId}));
    }
    // The history takes this as the cash at the end of the day before the first period, so a run
    // from 1 January needs a row dated 31 December.
    void addOpeningCash(const QDate& monthEnd, const char* cash)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance) VALUES (?, ?, 0, ?)",
                     {account, historyDay(monthEnd), QVariant::fromValue(historyMoney(cash))});
    }
    // Loads the account's data for the whole run, which may span several periods. The prices of a
    // month end are read later, during the period itself, which the failure test relies on.
    std::unique_ptr<GetPortData> setUp(const QDate& start, const QDate& end, bool readCash)
    {
        auto engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        engine->GetPortData2(r, readCash);
        return engine;
    }
    // Room for a single period starting from zero amounts; the tests reuse it after vClearAll() or
    // make another.
    static AcctHistValues onePeriod()
    {
        AcctHistValues ahv;
        ahv.vInitializeAccountHistory(1, 0);
        return ahv;
    }
};
TAVRELL_BOTH_ENGINES(AccountHistoryTest);

/// Every amount of the period that is not 0, as "series/code=value" texts.
QStringList periodAmounts(const AcctHistValues& ahv)
{
    // The texts come out ordered by series and then by code. Comparing the whole list therefore
    // also catches an amount that turns up in a series or code where none is expected.
    QStringList found;
    for (qint32 s = 0; s < ahv.seriesCount(); ++s)
        for (int code = 0; code < AmountCodeCount; ++code)
            if (const Currency v = ahv.dGetValue(V(code), s); !v.isZero())
                found << QStringLiteral("%1/%2=%3").arg(s).arg(code).arg(v.toString(4));
    return found;
}

TEST_P(AccountHistoryTest, NoLotsGiveTheCashDateAndTargets)
{
    struct Case { const char* name; bool readCash; bool openingRow; QStringList expected; };
    // The three cases cover where the cash can come from: the account gives 700 - 200 = 500, the
    // stored month end gives 5000, and with neither source no amount appears at all. The date and
    // the targets are filled in every case.
    const Case cases[] = {
        {"cash read from the account", true, false, {"0/0=500.0000", "5/0=500.0000"}},
        {"opening cash of the history", false, true, {"0/0=5000.0000", "5/0=5000.0000"}},
        {"no cash known", false, false, {}},
    };
    for (const Case& c : cases) {
        // The cases share one account, so an opening row left by the one before would make the
        // cash known.
        db().Execute("DELETE FROM balance");
        if (c.openingRow)
            addOpeningCash(QDate(2023, 12, 31), "5000");
        auto engine = setUp(January, JanuaryEnd, c.readCash);
        AccountHistory history(*engine, c.readCash);
        AcctHistValues ahv = onePeriod();
        const AccountHistoryResult result = history.nGetAccountHistory(ahv, January, JanuaryEnd);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error.toStdString();
        EXPECT_EQ(periodAmounts(ahv), c.expected) << c.name << ": " << periodAmounts(ahv).join(u' ').toStdString();
        EXPECT_EQ(ahv.sGetDate(), historyDay(JanuaryEnd)) << c.name;
        EXPECT_EQ(ahv.dGetTarget(V::AssetClassTarget1, 0), 10) << c.name;
        EXPECT_EQ(ahv.dGetTarget(V::AssetClassTarget4, 0), 40) << c.name;
        EXPECT_FALSE(result.showMissingPrices) << c.name;
    }
}

TEST_P(AccountHistoryTest, AMonthOfOnePurchase)
{
    addOpeningCash(QDate(2023, 12, 31), "5000");
    const qint32 stock = addProduct("STOCK");
    // The cost is 100 * 10 + 5 = 1005, which leaves 5000 - 1005 = 3995 in cash, and the holding is
    // worth 100 * 11 = 1100 at the end of January.
    addTrade(TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10", "5");
    addTrade(TransType::Purchase, stock, QDate(2024, 2, 1), 10, "10"); // the day after the month
    addPrice(stock, JanuaryEnd, "11");
    addPrice(stock, FebruaryEnd, "12");
    auto engine = setUp(January, FebruaryEnd, false);
    const auto lotsBefore = engine->lots();
    AccountHistory history(*engine, false);

    AcctHistValues ahv = onePeriod();
    ASSERT_TRUE(history.nGetAccountHistory(ahv, January, JanuaryEnd).ok());
    // Code 4 weights the purchase by the part of the month after it: 1005 * 20 / 31 = 648.3871 for
    // a trade on the 11th. Series 5 carries the same amount with the opposite sign, as the money
    // left cash.
    const QStringList january{"0/0=3995.0000", "0/1=1100.0000", "1/1=1100.0000", "1/2=1005.0000",
                              "1/4=648.3871", "5/0=3995.0000", "5/3=1005.0000", "5/4=-648.3871"};
    EXPECT_EQ(periodAmounts(ahv), january) << periodAmounts(ahv).join(u' ').toStdString();
    EXPECT_EQ(history.cashBalance(), historyMoney("3995"));
    EXPECT_EQ(engine->lots(), lotsBefore) << "the lots are as loaded after a period";

    // Without this the February amounts would be added on top of January's.
    ahv.vClearAll();
    ASSERT_TRUE(history.nGetAccountHistory(ahv, QDate(2024, 2, 1), FebruaryEnd).ok());
    // February starts from the 3995 carried over and pays 10 * 10 = 100. The 110 shares are worth
    // 110 * 12 = 1320, and the trade on the 1st of 29 days weighs 100 * 28 / 29 = 96.5517.
    EXPECT_EQ(periodAmounts(ahv),
              (QStringList{"0/0=3895.0000", "0/1=1320.0000", "1/1=1320.0000", "1/2=100.0000", "1/4=96.5517",
                           "5/0=3895.0000", "5/3=100.0000", "5/4=-96.5517"}))
        << periodAmounts(ahv).join(u' ').toStdString();

    // The same month again on another run gives the same values.
    auto again = setUp(January, FebruaryEnd, false);
    AccountHistory second(*again, false);
    AcctHistValues repeated = onePeriod();
    ASSERT_TRUE(second.nGetAccountHistory(repeated, January, JanuaryEnd).ok());
    ASSERT_TRUE(second.nGetAccountHistory(repeated, January, JanuaryEnd).ok());
    // The values are not cleared between the two calls, so 1100 + 1100 = 2200.
    EXPECT_EQ(repeated.dGetValue(V::MarketValue, 0), historyMoney("2200")) << "two calls add up on one period";
    EXPECT_EQ(engine->missingPrices().GetCount(), 0);
}

TEST_P(AccountHistoryTest, UnknownCashIsBuiltFromEveryEarlierTransaction)
{
    // No balance row is written and cash is not read from the account, so the opening cash has to
    // come from the transactions before the first period.
    const qint32 funds = addProduct("***FUNDS***", 2);
    addTrade(TransType::FundsIn, funds, QDate(2023, 10, 15), 1000, "1");
    addTrade(TransType::FundsIn, funds, QDate(2024, 2, 10), 200, "1");
    auto engine = setUp(January, FebruaryEnd, false);
    ASSERT_FALSE(engine->openingCashKnown());
    AccountHistory history(*engine, false);

    AcctHistValues ahv = onePeriod();
    ASSERT_TRUE(history.nGetAccountHistory(ahv, January, JanuaryEnd).ok());
    EXPECT_EQ(periodAmounts(ahv), (QStringList{"0/0=1000.0000", "5/0=1000.0000"}))
        << "the old deposit counts in the cash, not in the month's contributions";
    EXPECT_TRUE(history.cashKnown());

    ahv.vClearAll();
    ASSERT_TRUE(history.nGetAccountHistory(ahv, QDate(2024, 2, 1), FebruaryEnd).ok());
    // The 1000 was taken in when January was worked out; February adds its 200 to that and gives
    // 1200, where counting the old deposit again would give 2200.
    EXPECT_EQ(ahv.dGetValue(V::CashBalance, 0), historyMoney("1200")) << "the old deposit is not counted twice";
    EXPECT_EQ(ahv.dGetValue(V::Contributions, 0), historyMoney("200"));
}

TEST_P(AccountHistoryTest, ShortSoldOutAndUnpricedLots)
{
    addOpeningCash(QDate(2023, 12, 31), "0");
    const qint32 shorted = addProduct("SHORT");
    const qint32 sold = addProduct("SOLD");
    const qint32 unpriced = addProduct("NOPRICE", 1);
    addTrade(TransType::ShortSale, shorted, QDate(2024, 1, 5), -50, "20");
    // The id is kept because the sale below has to name the lot it closes. SOLD has a month-end
    // price, so a lot wrongly kept would add 1000 and hide the short position's -1000.
    const qint32 lot = addTrade(TransType::Purchase, sold, QDate(2024, 1, 2), 100, "10");
    addTrade(TransType::Sale, sold, QDate(2024, 1, 10), 100, "10", "0", lot);
    // Two lots of the same unpriced product show that the missing price is listed per product and
    // day, not per lot. The product's own price of 10 does not stand in for a past month end.
    addTrade(TransType::Purchase, unpriced, QDate(2024, 1, 3), 10, "10");
    addTrade(TransType::Purchase, unpriced, QDate(2024, 1, 4), 10, "10");
    addPrice(shorted, JanuaryEnd, "20");
    addPrice(sold, JanuaryEnd, "10");
    addPrice(shorted, FebruaryEnd, "20");
    addPrice(sold, FebruaryEnd, "10");
    auto engine = setUp(January, FebruaryEnd, false);
    const auto lotsBefore = engine->lots();
    AccountHistory history(*engine, false);

    AcctHistValues ahv = onePeriod();
    const AccountHistoryResult january = history.nGetAccountHistory(ahv, January, JanuaryEnd);
    ASSERT_TRUE(january.ok()) << january.error.toStdString();
    // The short lot is worth -50 * 20 = -1000, in the first series and again in series 1, where
    // the products of asset class 0 are counted.
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 0), historyMoney("-1000"));
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 1), historyMoney("-1000")) << "the sold lot adds nothing";
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 2), Currency()) << "an unpriced lot counts 0";
    ASSERT_EQ(engine->missingPrices().GetCount(), 1) << "listed once for the product and day";
    EXPECT_EQ(engine->missingPrices().lines().front().symbol, QStringLiteral("NOPRICE"));
    EXPECT_FALSE(january.showMissingPrices) << "only the run's last month shows the list";
    EXPECT_EQ(engine->lots(), lotsBefore) << "short quantities are signed on copies";

    ahv.vClearAll();
    const AccountHistoryResult february = history.nGetAccountHistory(ahv, QDate(2024, 2, 1), FebruaryEnd);
    EXPECT_TRUE(february.showMissingPrices);
    // The list is kept by the engine over the whole run: NOPRICE adds a line for the end of
    // January and another for the end of February.
    EXPECT_EQ(engine->missingPrices().GetCount(), 2);
    EXPECT_EQ(ahv.dGetValue(V::MarketValue, 0), historyMoney("-1000")) << "the lots start again as loaded";
}

TEST_P(AccountHistoryTest, ALotIsSplitThroughEachPeriodEnd)
{
    addOpeningCash(QDate(2023, 12, 31), "0");
    const qint32 stock = addProduct("SPLIT");
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    // The quantity doubles on 15 February, between the two period ends. January must still count
    // 100 * 11 = 1100, and February 200 * 6 = 1200; a split applied too early would give 2200, one
    // left out 600.
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                 "VALUES (?, ?, 2, 2, ?, 0)",
                 {stock, historyDay(QDate(2024, 2, 15)), false});
    addTrade(TransType::Purchase, stock, QDate(2024, 1, 11), 100, "10");
    addPrice(stock, JanuaryEnd, "11");
    addPrice(stock, FebruaryEnd, "6");
    auto engine = setUp(January, FebruaryEnd, false);
    AccountHistory history(*engine, false);

    struct Period { QDate start; QDate end; const char* value; };
    for (const Period& p : {Period{January, JanuaryEnd, "1100"}, Period{QDate(2024, 2, 1), FebruaryEnd, "1200"}}) {
        // New values for each period, while the one history goes on, so a split applied to the
        // loaded lots themselves would reach into the next period.
        AcctHistValues ahv = onePeriod();
        ASSERT_TRUE(history.nGetAccountHistory(ahv, p.start, p.end).ok());
        EXPECT_EQ(ahv.dGetValue(V::MarketValue, 1), historyMoney(p.value)) << p.end.toString(Qt::ISODate).toStdString();
    }
}

TEST_P(AccountHistoryTest, ThreeMonthsEndingToday)
{
    // The months are derived from the current date because a run that ends today is valued
    // differently. If today were 15 March 2024, the periods would be 1 to 31 January, 1 to 29
    // February and 1 to 15 March.
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate first = thisMonth.addMonths(-2);
    const QDate firstEnd = thisMonth.addMonths(-1).addDays(-1);
    const QDate secondEnd = thisMonth.addDays(-1);
    addOpeningCash(first.addDays(-1), "0");
    const qint32 stock = addProduct("STOCK", 0, "13", today);
    // The lot is bought before the first period, so the quantity stays 100 and the three values
    // differ by price alone.
    addTrade(TransType::Purchase, stock, first.addDays(-10), 100, "10");
    addPrice(stock, firstEnd, "11");
    addPrice(stock, secondEnd, "12");
    // If this row were used, the last period would come to 9900 and not 1300.
    addPrice(stock, today, "99"); // today is valued at the product's own price
    auto engine = setUp(first, today, false);
    ASSERT_TRUE(engine->endIsToday());
    AccountHistory history(*engine, false);

    struct Period { QDate start; QDate end; const char* value; };
    const Period periods[] = {{first, firstEnd, "1100"}, {firstEnd.addDays(1), secondEnd, "1200"},
                              {thisMonth, today, "1300"}};
    for (const Period& p : periods) {
        AcctHistValues ahv = onePeriod();
        ASSERT_TRUE(history.nGetAccountHistory(ahv, p.start, p.end).ok());
        EXPECT_EQ(ahv.dGetValue(V::MarketValue, 1), historyMoney(p.value)) << p.end.toString(Qt::ISODate).toStdString();
    }
    // Working out the two earlier months must not leave the engine set to an end that is not
    // today.
    EXPECT_TRUE(engine->endIsToday());
}

TEST_P(AccountHistoryTest, AFailureKeepsTheLotsAndTheCash)
{
    addOpeningCash(QDate(2023, 12, 31), "5000");
    const qint32 stock = addProduct("STOCK");
    // A short sale is used because its sign is changed during the work, and because it would bring
    // in cash, so either change would show if the failure left it half done.
    addTrade(TransType::ShortSale, stock, QDate(2024, 1, 11), -100, "10", "5");
    addPrice(stock, JanuaryEnd, "11");
    auto engine = setUp(January, FebruaryEnd, false);
    const auto lotsBefore = engine->lots();
    AccountHistory history(*engine, false);

    // The table goes after the engine is loaded, so the loading succeeds and the failure strikes
    // in the middle of the period.
    db().Execute("DROP TABLE price");
    test::ScriptedMessages messages;
    AcctHistValues ahv = onePeriod();
    const AccountHistoryResult result = history.nGetAccountHistory(ahv, January, JanuaryEnd);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(messages.texts().isEmpty()) << "the caller reports it";
    EXPECT_EQ(engine->lots(), lotsBefore);
    // The opening cash is still there, without the proceeds of the short sale.
    EXPECT_EQ(history.cashBalance(), historyMoney("5000")) << "a failed month moves no cash";
}

} // namespace
