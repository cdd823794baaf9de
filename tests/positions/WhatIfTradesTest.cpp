// What-if trades: hypothetical trades added to the position engine's
// working lots and cash, split closes, removal and reloads, on offices on
// both engines.
#include "positions/GetPortData.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "EngineLots.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransAmounts.h"

#include <QSet>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::trading::SecurityType;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// Falls between the two stock lots, so January's lot is already held when the report window opens
// and March's is bought inside it.
const QDate WhatIfStart(2024, 2, 15); // the set-up moves it to 1 February
// January's and March's days leave a gap in which a sale finds the first lot alone; the test that
// dates its sales 10 February depends on it.
const QDate WhatIfJanuary(2024, 1, 10);
const QDate WhatIfMarch(2024, 3, 10);

// The result of parse is dereferenced without a check, so the text has to be a valid amount; the
// same goes for whatIfPrice.
Currency whatIfMoney(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
Price whatIfPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
QDateTime whatIfDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Fixture with one account of two stock lots. SetUp writes the stored rows, a test may add more,
// and setUpEngine then loads them, so rows meant to be loaded with the positions must be written
// before that call. The helpers that read lots, cash, entries or messages go through engine and
// need it set up first.
class WhatIfTradesTest : public DbTest {
protected:
    // Declared before engine, which is constructed on it, so it is destroyed after it.
    std::unique_ptr<ChoiceCache> choices;
    // Null until setUpEngine runs; each call replaces it with a new engine.
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;
    qint32 stock = 0;
    qint32 january = 0; ///< 100 shares
    qint32 march = 0;   ///< 50 shares

    void SetUp() override
    {
        // A skip or a fatal failure in the base set-up returns to this body instead of ending it,
        // so the check below keeps the inserts from running without a usable database.
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Product type k is security type k.
        for (int type : {1, 5})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                         {QStringLiteral("type %1").arg(type), type, type});
        // Filled after the inserts above, so the product types are there to be read.
        choices = std::make_unique<ChoiceCache>(db());
        choices->LoadChoices(QStringLiteral("prodtypes"));
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {});
        // Cash starts at 1000 and debt at 200. Later totals build on this: funds of 500 make 1500,
        // and 700 deposits of 1 make 1700.
        account = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, cashbal, debtbal) VALUES (2, ?, ?, ?)",
            {contact, QVariant::fromValue(whatIfMoney("1000")), QVariant::fromValue(whatIfMoney("200"))}));
        stock = addProduct("STK", SecurityType::CommonStock);
        january = trade(stock, TransType::Purchase, WhatIfJanuary, 100);
        march = trade(stock, TransType::Purchase, WhatIfMarch, 50);
    }
    // Each product is priced at 12 as of today, while stored lots cost 10. A what-if trade at the
    // default price of 12 is therefore made at the market price, and fees alone account for its
    // gain or loss.
    qint32 addProduct(const QString& symbol, SecurityType type)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, price_date, factor) VALUES (?, ?, ?, ?, 1)",
            {symbol, int(type), QVariant::fromValue(whatIfPrice("12")), whatIfDay(QDate::currentDate())}));
    }
    // Writes a stored row directly, without touching other lots. The quantity on hand equals the
    // quantity traded whatever the type, so a test that stores a closing trade must set the link
    // to its lot and the quantities on hand itself.
    qint32 trade(qint32 product, TransType type, const QDate& day, double quantity)
    {
        const QVariant p = QVariant::fromValue(whatIfPrice("10"));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {account, product, int(type), whatIfDay(day), whatIfDay(day), quantity, quantity, p, p, p, p}));
    }
    /// The engine set up to `end` (today), holding the positions of the account.
    void setUpEngine(const QDate& end = QDate::currentDate())
    {
        // Starting from a new engine drops the what-if trades, messages and relieved quantities of
        // the previous case, while the database rows stay. This lets the table-driven tests run
        // their cases independently in a loop.
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.start = WhatIfStart;
        r.end = end;
        r.visibility = Visibility::everyone();
        // A failed ASSERT returns from this helper but not from the test that called it, which is
        // why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
        ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    }
    // Product 0 stands for the fixture's stock. The date, 3 June 2024, comes after the stored
    // purchases and before the 30 June end used by one test, so the default trade can close any of
    // those lots. No lot is named; a test that wants a particular one sets lBuyID.
    Transaction whatIf(TransType type, double quantity, const char* price = "12", qint32 product = 0) const
    {
        Transaction t;
        t.lAcctID = account;
        t.lProdID = product ? product : stock;
        t.nTypeOfTrans = int(type);
        t.TransDate = t.sCarryDate = whatIfDay(QDate(2024, 6, 3));
        t.fBuySellQuant = quantity;
        t.fUnitPrice = t.fCarryPrice = whatIfPrice(price);
        t.fOrigMortFactor = t.fCurrMortFactor = 1;
        return t;
    }
    const Transaction& lotOf(qint32 id) const { return workingLot(*engine, id); }
    // Entry 0 of cashDebt is the cash position and entry 1 the debt.
    Currency cash() const { return engine->cashDebt()[0].fMarketVal; }
    /// The what-if entries as "lot:quantity:commission", in the order added.
    QStringList entries() const
    {
        // Each piece of a split close is listed separately, under the lot it relieves, so one
        // trade can give several strings.
        QStringList out;
        for (const Transaction& t : engine->whatIfLots())
            out << QStringLiteral("%1:%2:%3").arg(name(t.lBuyID)).arg(t.fBuySellQuant).arg(t.fCommissions.toString());
        return out;
    }
    QString name(qint32 id) const
    {
        // Ids other than the two fixture lots are printed as numbers, so an unexpected lot shows
        // up in the failure text.
        return id == january ? QStringLiteral("jan") : id == march ? QStringLiteral("mar") : QString::number(id);
    }
    /// The engine's messages as "title|text".
    QStringList told() const
    {
        // Reads the messages without taking them, so a test can check them and still pass them on
        // with takeMessages.
        QStringList out;
        for (const EngineMessage& m : engine->messages())
            out << m.title + u'|' + m.text;
        return out;
    }
};

TEST_P(WhatIfTradesTest, SplitCloseTakesTheLotsInOrderAndSharesTheFees)
{
    struct Case {
        const char* name;
        int subtype; ///< 0 FIFO, 1 LIFO
        QStringList entries;
        double januaryLeft;
        double marchLeft;
    };
    // The sale is 120 shares with a commission of 12, or 0.10 a share. FIFO takes all 100 of
    // January for 10 and 20 of March for 2, leaving 0 and 30. LIFO takes all 50 of March for 5 and
    // 70 of January for 7, leaving 30 and 0.
    const Case cases[] = {
        {"FIFO", 0, {"jan:100:10.0000", "mar:20:2.0000"}, 0, 30},
        {"LIFO", 1, {"mar:50:5.0000", "jan:70:7.0000"}, 30, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine());
        const Currency before = cash();
        // Read before the add, because adding a split trade uses up one id for each piece.
        const qint32 firstId = engine->nextWhatIfId();
        // Captures whatever is shown to the user. It has to stay empty here: the engine records
        // its messages and leaves showing them to the caller.
        ScriptedMessages shown;
        Transaction sale = whatIf(TransType::Sale, 120);
        sale.nSubTypeOfTrans = c.subtype;
        sale.fCommissions = whatIfMoney("12");
        ASSERT_TRUE(engine->vAddWhatIf(sale)) << c.name << ": " << told().join(u';').toStdString();
        EXPECT_EQ(entries(), c.entries) << c.name;
        EXPECT_EQ(lotOf(january).fQuanOnHand, c.januaryLeft) << c.name;
        EXPECT_EQ(lotOf(march).fQuanOnHand, c.marchLeft) << c.name;
        EXPECT_TRUE(lotOf(january).bWhatIfFlag && lotOf(march).bWhatIfFlag) << c.name;
        // The trade keeps the first id and becomes the last piece; each piece is a what-if entry.
        EXPECT_EQ(sale.lPurchaseID, firstId) << c.name;
        EXPECT_EQ(engine->whatIfLots().back().lPurchaseID, firstId) << c.name;
        // The first piece gets the id after the trade's own, so ids within a split do not follow
        // the order in which the pieces were added.
        EXPECT_EQ(engine->whatIfLots().front().lPurchaseID, firstId + 1) << c.name;
        // vAddWhatIf writes into its argument: the caller's trade comes back as the last piece,
        // with 20 shares under FIFO and 70 under LIFO instead of 120.
        EXPECT_EQ(sale.fBuySellQuant, engine->whatIfLots().back().fBuySellQuant) << c.name;
        EXPECT_LT(firstId, 0) << "what-if ids never meet stored ids";
        // The proceeds of 120 at 12 less the commission of 12, whichever way it splits.
        EXPECT_EQ((cash() - before).toString(), whatIfMoney("1428").toString()) << c.name;
        EXPECT_TRUE(shown.texts().isEmpty()) << c.name;
        // The working lots end with the entries, in the order added.
        const auto& lots = engine->lots();
        // Guards the index below, which would wrap around with fewer than two lots.
        ASSERT_GE(lots.size(), 2u);
        EXPECT_EQ(lots[lots.size() - 2].lPurchaseID, firstId + 1) << c.name;
        EXPECT_EQ(lots.back().lPurchaseID, firstId) << c.name;
    }
}

TEST_P(WhatIfTradesTest, FeeSharesAreExactAndAddUpToTheTradesFees)
{
    // Stored before setUpEngine so that it is loaded with the others. Sales of 200 then need three
    // pieces: 100, 50 and 50.
    const qint32 third = trade(stock, TransType::Purchase, QDate(2024, 4, 10), 50);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    Transaction sale = whatIf(TransType::Sale, 200);
    sale.fCommissions = whatIfMoney("10");
    // Too small to divide: half of 0.0001 does not fit in the four decimals the amounts are
    // printed with. Rounding each share on its own could lose the fee or charge it twice, so the
    // last piece gets what the earlier ones left.
    sale.fMiscFees = whatIfMoney("0.0001");
    sale.fSecFees = whatIfMoney("1");
    ASSERT_TRUE(engine->vAddWhatIf(sale)) << told().join(u';').toStdString();
    ASSERT_EQ(engine->whatIfLots().size(), 3u);
    // Summed over the pieces and compared with the trade's fees, so a rounding loss in any of the
    // three shows up.
    Currency commissions, misc, sec;
    QStringList shares;
    for (const Transaction& t : engine->whatIfLots()) {
        commissions += t.fCommissions;
        misc += t.fMiscFees;
        sec += t.fSecFees;
        shares << t.fCommissions.toString();
    }
    // 100, 50 and 50 of 200: half, a quarter and the rest.
    EXPECT_EQ(shares, (QStringList{whatIfMoney("5").toString(), whatIfMoney("2.5").toString(),
                                   whatIfMoney("2.5").toString()}));
    EXPECT_EQ(commissions.toString(), whatIfMoney("10").toString());
    EXPECT_EQ(misc.toString(), whatIfMoney("0.0001").toString()) << "the last piece takes the remainder";
    EXPECT_EQ(sec.toString(), whatIfMoney("1").toString());
    // The piece with the remainder belongs to the newest lot, as FIFO reaches the April purchase
    // last.
    EXPECT_EQ(engine->whatIfLots().back().lBuyID, third);
}

TEST_P(WhatIfTradesTest, EdgeCases)
{
    const qint32 option = addProduct("OPT", SecurityType::Option);
    // Gives the option expiry and the option sale below two units to close.
    const qint32 optionLot = trade(option, TransType::Purchase, WhatIfJanuary, 2);
    const QString notEnough = QStringLiteral("What If|There is not enough on hand to close the position.");

    struct Case {
        const char* name;
        std::function<Transaction()> trade;
        // What vAddWhatIf returns. True does not imply an entry: the trade without a date is
        // accepted without a message, yet adds nothing and leaves the cash alone.
        bool added;
        QStringList told;
        int entries;           ///< what-if entries afterwards
        const char* cashMoves; ///< change of the cash position
    };
    // Moves both the trade date and the carry date, which whatIf sets to the same day.
    const auto dated = [&](TransType type, double quantity, const QDate& day) {
        Transaction t = whatIf(type, quantity);
        t.TransDate = t.sCarryDate = whatIfDay(day);
        return t;
    };
    // The fees come to 7, so a case whose cash moves by exactly -7 pays its fees and nothing for
    // the trade itself.
    const auto withFees = [&](TransType type, double quantity, const char* price, qint32 product = 0) {
        Transaction t = whatIf(type, quantity, price, product);
        t.fCommissions = whatIfMoney("5");
        t.fMiscFees = whatIfMoney("2");
        return t;
    };
    // Examples of the cash moves: 150 sold at 12 bring 1800; an option purchase of 2 at 3 costs 6
    // plus 7, so -13, and the sale brings 6 less 7, so -1; the short dividend pays 100 at 0.50
    // plus 7, so -57, while the short interest pays its fees alone. Selling 100.000005 relieves
    // January's 100 and drops the remainder, so it makes one entry and 1200, whereas 150.01 is
    // refused whole.
    const Case cases[] = {
        {"no date", [&] { Transaction t = whatIf(TransType::Purchase, 10); t.TransDate = QDateTime(); return t; },
         true, {}, 0, "0"},
        {"one day after the end", [&] { return dated(TransType::Purchase, 10, QDate::currentDate().addDays(1)); },
         false, {"What If|Date of 'What If' is outside report's time frame"}, 0, "0"},
        {"before the start", [&] { return dated(TransType::Purchase, 10, QDate(2023, 5, 2)); }, true, {}, 1, "-120"},
        {"no product", [&] { return whatIf(TransType::Purchase, 10, "12", 0x7fff0000); }, false,
         {"What If|Account or Product does NOT exist in the Database"}, 0, "0"},
        {"an account not loaded",
         [&] { Transaction t = whatIf(TransType::Purchase, 10); t.lAcctID = account + 1000; return t; }, false,
         {"What If|Account or Product does NOT exist in the Database"}, 0, "0"},
        {"all that is held", [&] { return whatIf(TransType::Sale, 150); }, true, {}, 2, "1800"},
        {"more than is held", [&] { return whatIf(TransType::Sale, 150.01); }, false, {notEnough}, 0, "0"},
        {"remainder below 0.00001", [&] { return whatIf(TransType::Sale, 100.000005); }, true, {}, 1, "1200"},
        {"funds in", [&] { return whatIf(TransType::FundsIn, 500, "1"); }, true, {}, 1, "500"},
        {"deliver in", [&] { return withFees(TransType::DeliverIn, 10, "12"); }, true, {}, 1, "-7"},
        {"option expire", [&] { return withFees(TransType::OptionExpire, 2, "0", option); }, true, {}, 1, "-7"},
        // As its posting would move it: the option's units at its price, without the contract multiplier.
        {"option bought", [&] { return withFees(TransType::Purchase, 2, "3", option); }, true, {}, 1, "-13"},
        {"option sold", [&] { return withFees(TransType::Sale, 2, "3", option); }, true, {}, 1, "-1"},
        {"dividend short", [&] { return withFees(TransType::DividendShort, 100, "0.5"); }, true, {}, 1, "-57"},
        {"interest short", [&] { return withFees(TransType::InterestShort, 100, "0.5"); }, true, {}, 1, "-7"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine());
        const Currency before = cash();
        // Taken from the fresh engine so that the check below proves no case moves the debt,
        // including the refused ones.
        const Currency debt = engine->cashDebt()[1].fMarketVal;
        Transaction t = c.trade();
        ScriptedMessages shown;
        EXPECT_EQ(engine->vAddWhatIf(t), c.added) << c.name;
        EXPECT_EQ(told(), c.told) << c.name;
        EXPECT_TRUE(shown.texts().isEmpty()) << c.name << ": the caller shows the messages";
        EXPECT_EQ(int(engine->whatIfLots().size()), c.entries) << c.name;
        EXPECT_EQ((cash() - before).toString(), whatIfMoney(c.cashMoves).toString()) << c.name;
        EXPECT_EQ(engine->cashDebt()[1].fMarketVal.toString(), debt.toString()) << c.name << ": the debt never moves";
        // The cash position carries its balance twice, as market value and as displayed quantity;
        // the two must move together.
        EXPECT_EQ(engine->cashDebt()[0].fDispQuant, cash().toDouble()) << c.name;
    }
    // The id itself is not needed, but its row is: without the lot the two closing option cases
    // would have nothing to relieve.
    Q_UNUSED(optionLot);
}

TEST_P(WhatIfTradesTest, FundsInRaisesTheCashAndItsMonthlyIncome)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    Transaction funds = whatIf(TransType::FundsIn, 500, "1");
    ASSERT_TRUE(engine->vAddWhatIf(funds));
    const Transaction& c = engine->cashDebt()[0];
    EXPECT_TRUE(c.bWhatIfFlag);
    EXPECT_EQ(c.fMarketVal.toString(), whatIfMoney("1500").toString());
    // The money fund rate is a yearly percentage, so dividing by 1200 gives the monthly fraction.
    // At a rate of 6, for example, 1500 would earn 7.50 a month.
    const Currency monthly = whatIfMoney("1500").times(engine->rates().moneyFundRate / 1200);
    // The first and last of the twelve months are compared, since the new balance has to reach the
    // whole year's income.
    EXPECT_EQ(c.afIncome[0].toString(), monthly.toString());
    EXPECT_EQ(c.afIncome[11].toString(), monthly.toString());
}

// A what-if purchase is valued as the same purchase posted: its basis is
// what it cost with its fees, not nothing.
TEST_P(WhatIfTradesTest, AWhatIfPurchaseHasTheBasisOfThePostedTrade)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    Transaction buy = whatIf(TransType::Purchase, 100, "12");
    buy.fCommissions = whatIfMoney("5");
    ASSERT_TRUE(engine->vAddWhatIf(buy)) << told().join(u';').toStdString();
    // A purchase relieves no lot, so the stored purchases stay unflagged and the search finds just
    // the trade added here.
    const Transaction* added = nullptr;
    for (const Transaction& t : engine->lots())
        if (t.bWhatIfFlag && TransType(t.nTypeOfTrans) == TransType::Purchase)
            added = &t;
    ASSERT_NE(added, nullptr);
    // Valued on a copy, so the engine's working lot is not changed by the check.
    Transaction valued = *added;
    engine->ValueLot(valued);
    // 100 at 12 plus the commission of 5 gives a basis of 1205. Against a market value of 1200 at
    // the product's price of 12, that is a loss of 5.
    EXPECT_EQ(valued.fBasisCost.toString(), whatIfMoney("1205").toString());
    EXPECT_EQ(valued.fGainLoss.toString(), whatIfMoney("-5").toString());
}

TEST_P(WhatIfTradesTest, AProductNoAccountHoldsIsLoadedAndEveryLotKeepsItsProduct)
{
    // Loaded between the held ones by id, so the reload moves the later one.
    const qint32 unheld = addProduct("NEW", SecurityType::CommonStock);
    const qint32 late = addProduct("LATE", SecurityType::CommonStock);
    trade(late, TransType::Purchase, WhatIfJanuary, 10);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    ASSERT_EQ(engine->product(unheld), nullptr);
    // Kept to prove that the reload really shifts this product's index; without a shift the checks
    // on the lots below would prove little.
    const qint32 lateWas = engine->productIndex(late);
    Transaction buy = whatIf(TransType::Purchase, 10, "12", unheld);
    ASSERT_TRUE(engine->vAddWhatIf(buy)) << told().join(u';').toStdString();
    ASSERT_NE(engine->product(unheld), nullptr);
    // The caller's trade is updated too, and its index must be the one valid after the products
    // were reloaded.
    EXPECT_EQ(buy.nProdIndex, engine->productIndex(unheld));
    EXPECT_NE(engine->productIndex(late), lateWas);
    // Lots refer to products by position in the list. When NEW goes in before LATE, a lot left
    // with its old index would be read with another product's data.
    for (const Transaction& t : engine->lots())
        EXPECT_EQ(engine->products().at(size_t(t.nProdIndex)).id, t.lProdID) << t.lPurchaseID;
    engine->RestoreLots(); // the lots as loaded were pointed at their products too
    for (const Transaction& t : engine->lots())
        EXPECT_EQ(engine->products().at(size_t(t.nProdIndex)).id, t.lProdID) << t.lPurchaseID;
    EXPECT_EQ(buy.fCurrPrice.toPlain(), QStringLiteral("12")) << "the product's price";
    // The caller gives no quantity on hand; adding the purchase fills it with the full quantity
    // bought.
    EXPECT_DOUBLE_EQ(buy.fQuanOnHand, 10);
}

TEST_P(WhatIfTradesTest, RemovalRestoresLotsCashAndDebtAndIdsGoOn)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    // Copies, not references, so they keep the state from before the trades while the engine's own
    // lots change.
    const std::vector<Transaction> loaded = engine->lots();
    const auto setUpCash = engine->cashDebt();
    Transaction sale = whatIf(TransType::Sale, 120);
    ASSERT_TRUE(engine->vAddWhatIf(sale));
    Transaction funds = whatIf(TransType::FundsIn, 500, "1");
    ASSERT_TRUE(engine->vAddWhatIf(funds));
    // The split sale uses two ids and the funds trade the one after them, so this is the highest
    // given out so far.
    const qint32 highest = funds.lPurchaseID;

    // Undoes more than the added entries: the lots relieved by the sale get back their quantities
    // and lose their what-if flags, and cash and debt return to their set-up values.
    engine->vRemoveWhatIfs();
    EXPECT_TRUE(engine->whatIfLots().empty());
    ASSERT_EQ(engine->lots().size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(engine->lots()[i].lPurchaseID, loaded[i].lPurchaseID);
        EXPECT_EQ(engine->lots()[i].fQuanOnHand, loaded[i].fQuanOnHand);
        EXPECT_EQ(engine->lots()[i].bWhatIfFlag, loaded[i].bWhatIfFlag);
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(engine->cashDebt()[i].fMarketVal.toString(), setUpCash[i].fMarketVal.toString()) << i;
        EXPECT_EQ(engine->cashDebt()[i].bWhatIfFlag, setUpCash[i].bWhatIfFlag) << i;
    }
    Transaction again = whatIf(TransType::Purchase, 1);
    ASSERT_TRUE(engine->vAddWhatIf(again));
    // Removal does not reset the id counter, so an id from before the removal is not given to a
    // later trade.
    EXPECT_GT(again.lPurchaseID, highest);
}

TEST_P(WhatIfTradesTest, ReloadsKeepTheEntriesInTheOrderAdded)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    QList<qint32> added;
    // None of these three types is split, so each trade makes one entry and the ids line up with
    // the last three lots.
    for (TransType type : {TransType::FundsIn, TransType::Purchase, TransType::FundsOut}) {
        Transaction t = whatIf(type, 5, "1");
        ASSERT_TRUE(engine->vAddWhatIf(t));
        added << t.lPurchaseID;
    }
    // Reads the last three working lots, where the entries belong after any load. It needs at
    // least three lots, which the entries themselves provide.
    const auto tail = [&] {
        QList<qint32> ids;
        const auto& lots = engine->lots();
        for (size_t i = lots.size() - 3; i < lots.size(); ++i)
            ids << lots[i].lPurchaseID;
        return ids;
    };
    // Run one after another on the same engine, so each reload starts from what the previous one
    // left, including a change of request type and back.
    const std::pair<const char*, std::function<bool()>> reloads[] = {
        {"all transactions", [&] { return engine->LoadTransactions(LotRequest::AllTransactions, {}, false); }},
        {"holdings", [&] { return engine->LoadTransactions(LotRequest::HoldingPositions, {}, true); }},
        {"positions again", [&] { return engine->LoadTransactions(LotRequest::Positions, {}, true); }},
        {"closed lots", [&] { return engine->LoadTransactions(LotRequest::ClosedLots, WhatIfStart, true); }},
        {"restored", [&] { engine->RestoreLots(); return true; }},
    };
    for (const auto& [name, reload] : reloads) {
        ASSERT_TRUE(reload()) << name;
        EXPECT_EQ(tail(), added) << name;
    }
}

TEST_P(WhatIfTradesTest, ACloseNamingItsLotIsCheckedAgainstWhatIsLeft)
{
    const QString chosen = QStringLiteral("What If|There is not enough on hand in your chosen lot to close the position.");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    Transaction first = whatIf(TransType::Sale, 100);
    // Naming the lot bypasses the FIFO or LIFO choice: the close has to fit in this lot alone,
    // even when others still hold shares.
    first.lBuyID = january;
    ASSERT_TRUE(engine->vAddWhatIf(first)) << told().join(u';').toStdString();
    EXPECT_EQ(lotOf(january).fQuanOnHand, 0);

    const Currency before = cash();
    // Ways in which the working lot can be recalculated or replaced after the first close.
    // January's stored quantity is still 100, so the check must keep counting what the first
    // what-if sale took, whichever state the lots are in.
    const std::pair<const char*, std::function<void()>> states[] = {
        {"as added", [] {}},
        {"positioned", [&] {
             // In place, as the appraisal of a past end positions the working lots.
             for (size_t i = 0; i < engine->lots().size(); ++i)
                 if (engine->lots()[i].lPurchaseID == january)
                     engine->CalcLotPosition(const_cast<Transaction&>(engine->lots()[i]), LotPositionMode::Full,
                                             engine->end());
         }},
        {"restored", [&] { engine->RestoreLots(); }},
    };
    for (const auto& [name, reach] : states) {
        reach();
        Transaction second = whatIf(TransType::Sale, 100);
        second.lBuyID = january;
        EXPECT_FALSE(engine->vAddWhatIf(second)) << name;
        // One message is expected although earlier refusals happened on the same engine, so each
        // attempt starts with the messages of the last one cleared.
        EXPECT_EQ(told(), QStringList{chosen}) << name;
        Transaction part = whatIf(TransType::Sale, 1);
        part.lBuyID = january;
        EXPECT_FALSE(engine->vAddWhatIf(part)) << name << ": nothing is left";
    }
    // Nor may a close name a lot it cannot relieve, whose proceeds would reach the cash.
    const qint32 otherStock = addProduct("OTHER", SecurityType::CommonStock);
    // Each trade is built on the spot by calling its lambda. OTHER was stored after the engine was
    // set up and no lot holds it, yet the expected message is about the lot: the product is found
    // first and the lot is refused afterwards.
    const std::pair<const char*, Transaction> strays[] = {
        {"no such lot", [&] { Transaction t = whatIf(TransType::Sale, 1); t.lBuyID = 0x7fff0000; return t; }()},
        {"another product's lot",
         [&] { Transaction t = whatIf(TransType::Sale, 1, "12", otherStock); t.lBuyID = march; return t; }()},
        {"a cover of a long lot", [&] { Transaction t = whatIf(TransType::ShortCover, 1); t.lBuyID = march; return t; }()},
    };
    // Bound by value because vAddWhatIf needs a trade it can modify, and the array is const.
    for (auto [name, t] : strays) {
        EXPECT_FALSE(engine->vAddWhatIf(t)) << name;
        EXPECT_EQ(told(), QStringList{chosen}) << name;
    }
    // The balance was taken after the first sale, so this covers all the refusals since: none of
    // them may leave proceeds in the cash.
    EXPECT_EQ(cash().toString(), before.toString());
    EXPECT_EQ(engine->whatIfLots().size(), 1u);
}

TEST_P(WhatIfTradesTest, ACloseRelievesOnlyLotsHeldOnItsDay)
{
    // January's lot of 100 and March's of 50: a sale dated in February finds
    // March's lot not yet bought, as a posted sale would.
    const QString notEnough = QStringLiteral("What If|There is not enough on hand to close the position.");
    const QString chosen = QStringLiteral("What If|There is not enough on hand in your chosen lot to close the position.");
    const QDate february(2024, 2, 10);
    struct Case {
        const char* name;
        double quantity;
        QDate day;
        int subtype;        ///< 0 FIFO, 1 LIFO
        // A pointer to the fixture's id, so that null can mean that no lot is named.
        const qint32* lot;  ///< the lot named, or none
        QStringList entries;
        QStringList told;
    };
    // In February 120 is refused although the lots total 150, since only January's 100 were held
    // then. LIFO also falls back to January's lot on that day. A lot counts as held from its own
    // purchase day, so sales dated 10 March may relieve March's lot, whether by LIFO or by name.
    const Case cases[] = {
        {"FIFO in February, more than January's lot", 120, february, 0, nullptr, {}, {notEnough}},
        {"FIFO in February, within January's lot", 80, february, 0, nullptr, {"jan:80:0.0000"}, {}},
        {"LIFO in February takes January's lot", 30, february, 1, nullptr, {"jan:30:0.0000"}, {}},
        {"LIFO on March's day takes March's lot", 30, WhatIfMarch, 1, nullptr, {"mar:30:0.0000"}, {}},
        {"naming March's lot in February", 10, february, 0, &march, {}, {chosen}},
        {"naming March's lot on its day", 10, WhatIfMarch, 0, &march, {"mar:10:0.0000"}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine());
        const Currency before = cash();
        Transaction sale = whatIf(TransType::Sale, c.quantity);
        sale.TransDate = sale.sCarryDate = whatIfDay(c.day);
        sale.nSubTypeOfTrans = c.subtype;
        if (c.lot)
            sale.lBuyID = *c.lot;
        // A case that expects no message expects the trade to be added, so the list of messages
        // also decides the result.
        EXPECT_EQ(engine->vAddWhatIf(sale), c.told.isEmpty()) << c.name;
        EXPECT_EQ(told(), c.told) << c.name;
        EXPECT_EQ(entries(), c.entries) << c.name;
        if (!c.told.isEmpty()) {
            EXPECT_EQ(cash().toString(), before.toString()) << c.name;
            EXPECT_EQ(lotOf(march).fQuanOnHand, 50) << c.name;
        }
    }
}

TEST_P(WhatIfTradesTest, AtAPastEndACloseFindsWhatTheLotsHeldThere)
{
    // January's lot was sold whole in September and March's split 2 for 1
    // in August, so the stored quantities on hand (0 and 100) are today's;
    // at the end of June the lots held 100 and 50.
    const QDate end(2024, 6, 30);
    db().Execute("UPDATE trans SET qonhand = 0 WHERE id = ?", {january});
    db().Execute("UPDATE trans SET qonhand = 100 WHERE id = ?", {march});
    const qint32 sold = trade(stock, TransType::Sale, QDate(2024, 9, 10), 100);
    // Completes the stored sale: it is linked to January's lot, and the quantity on hand that
    // trade() gave it is cleared.
    db().Execute("UPDATE trans SET buyid = ?, qonhand = 0 WHERE id = ?", {january, sold});
    // The product's split flag is set together with the split row below, so the stored data agree
    // that the stock was split.
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 1)",
                 {stock, whatIfDay(QDate(2024, 8, 1))});
    const QString notEnough = QStringLiteral("What If|There is not enough on hand to close the position.");
    const QString chosen = QStringLiteral("What If|There is not enough on hand in your chosen lot to close the position.");
    struct Case {
        const char* name;
        double quantity;
        const qint32* lot; ///< the lot named, or none
        QStringList entries;
        QStringList told;
    };
    // Today's stored quantities would give the opposite answers. They total 100, which would
    // refuse the 150, and show 0 for January's lot, which would refuse its 100. They also show 100
    // for March's lot, which would accept a close that the 50 held at the end of June cannot
    // cover.
    const Case cases[] = {
        {"everything held at the end", 150, nullptr, {"jan:100:0.0000", "mar:50:0.0000"}, {}},
        {"more than was held at the end", 151, nullptr, {}, {notEnough}},
        {"January's lot, sold only after the end", 100, &january, {"jan:100:0.0000"}, {}},
        {"March's lot, split only after the end", 100, &march, {}, {chosen}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine(end));
        // A window of the holdings alone: its report positions copies of the lots.
        engine->nFirstHoldings(false);
        // Taken after the holdings report has run, so the difference below is the what-if trade's
        // alone.
        const Currency before = cash();
        Transaction sale = whatIf(TransType::Sale, c.quantity);
        if (c.lot)
            sale.lBuyID = *c.lot;
        EXPECT_EQ(engine->vAddWhatIf(sale), c.told.isEmpty()) << c.name;
        EXPECT_EQ(told(), c.told) << c.name;
        EXPECT_EQ(entries(), c.entries) << c.name;
        // The whole quantity at 12 with no fees, so 150 shares bring 1800; a refused close must
        // move nothing.
        const Currency moved = c.told.isEmpty() ? whatIfMoney("12").times(c.quantity) : Currency();
        EXPECT_EQ((cash() - before).toString(), moved.toString()) << c.name;
    }
}

TEST_P(WhatIfTradesTest, AFailureBetweenTwoPiecesLeavesTheEngineAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    const std::vector<Transaction> lots = engine->lots();
    const Currency before = cash();
    const qint32 nextId = engine->nextWhatIfId();
    int checked = 0;
    // The check is called for each piece of the split. Throwing on the second call fails the trade
    // after the first piece has already passed, which is the point where a partial result could be
    // left behind.
    engine->setWhatIfEntryCheck([&](const Transaction&) {
        if (++checked == 2)
            throw std::runtime_error("disk full");
    });
    Transaction sale = whatIf(TransType::Sale, 120);
    // vAddWhatIf writes into its argument, so a copy is needed to show that a failed call puts the
    // caller's trade back.
    const Transaction asGiven = sale;
    ScriptedMessages shown;
    EXPECT_FALSE(engine->vAddWhatIf(sale));
    // The exception's text follows the fixed sentence after a line break and is recorded as a
    // message; the exception itself does not reach the caller.
    EXPECT_EQ(told(), QStringList{"What If|Error occurred while processing the posted 'What If' \ndisk full"});
    EXPECT_TRUE(shown.texts().isEmpty());
    EXPECT_TRUE(engine->whatIfLots().empty()) << "no piece is kept";
    ASSERT_EQ(engine->lots().size(), lots.size());
    for (size_t i = 0; i < lots.size(); ++i) {
        EXPECT_EQ(engine->lots()[i].fQuanOnHand, lots[i].fQuanOnHand) << i;
        EXPECT_EQ(engine->lots()[i].bWhatIfFlag, lots[i].bWhatIfFlag) << i;
    }
    EXPECT_EQ(cash().toString(), before.toString());
    // A failed trade gives back the ids it took, unlike vRemoveWhatIfs, after which the numbering
    // goes on.
    EXPECT_EQ(engine->nextWhatIfId(), nextId);
    EXPECT_EQ(sale.lPurchaseID, asGiven.lPurchaseID) << "the caller's trade is as it was";
    EXPECT_FALSE(sale.bWhatIfFlag);
    // The caller shows the message under its own title.
    showEngineMessages(engine->takeMessages());
    EXPECT_EQ(shown.titles(), QStringList{"What If"});
    EXPECT_EQ(shown.texts(), QStringList{"Error occurred while processing the posted 'What If' \ndisk full"});

    // With the check gone, the same trade object is added again and splits into its two pieces,
    // which shows that neither the engine nor the trade kept anything from the failure.
    engine->setWhatIfEntryCheck(nullptr);
    EXPECT_TRUE(engine->vAddWhatIf(sale));
    EXPECT_EQ(engine->whatIfLots().size(), 2u);
}

TEST_P(WhatIfTradesTest, MoreWhatIfTradesThanTheOldIdRangeHeld)
{
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    // A set, so an id given out twice would make the final count fall short of 700.
    QSet<qint32> ids;
    for (int i = 0; i < 700; ++i) {
        Transaction t = whatIf(TransType::FundsIn, 1, "1");
        ASSERT_TRUE(engine->vAddWhatIf(t)) << i << ": " << told().join(u';').toStdString();
        ids.insert(t.lPurchaseID);
        // The ids count upwards from a negative start, so a long run must not climb to zero, where
        // they could meet stored ids.
        ASSERT_LT(t.lPurchaseID, 0);
    }
    EXPECT_EQ(ids.size(), 700);
    // The opening 1000 plus 700 deposits of 1, which also shows that each deposit reached the cash
    // exactly once.
    EXPECT_EQ(cash().toString(), whatIfMoney("1700").toString());
}

// The TEST_P bodies above are patterns that run only once the suite is instantiated with its
// parameters, so this line has to stay for any of them to execute.
TAVRELL_BOTH_ENGINES(WhatIfTradesTest);

} // namespace
