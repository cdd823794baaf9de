#include "positions/GetPortData.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/PortfolioCodes.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::trading::TransType;

namespace {

const QDate LotsEnd(2024, 3, 31);
const QDate LotsStart(2024, 3, 1);

class LotLoadingTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;
    qint32 stock = 0;
    qint32 bond = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {});
        account = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
        stock = addProduct("STOCK", int('C'));
        bond = addProduct("BOND", 0);
    }
    qint32 addProduct(const QString& symbol, int riskCat)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol, risk_cat, prod_cat_sectype) VALUES (?, ?, 7)",
                                              {symbol, riskCat}));
    }
    /// A trade of `type` on `day` (trade and carry date), `onHand` units still held.
    qint32 trade(qint32 product, TransType type, const QDate& day, double onHand = 0, qint32 buyId = 0,
                 QDate carry = {})
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "currmortfactor) VALUES (?, ?, ?, ?, ?, 100, ?, ?, 0.5)",
            {account, product, int(type), QDateTime(day, QTime(0, 0)),
             QDateTime(carry.isValid() ? carry : day, QTime(0, 0)), onHand, buyId}));
    }
    void setUpEngine(const QDate& end = LotsEnd)
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.start = LotsStart;
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    QList<qint32> ids() const
    {
        QList<qint32> out;
        for (const trading::Transaction& t : engine->lots())
            out << t.lPurchaseID;
        return out;
    }
};
TAVRELL_BOTH_ENGINES(LotLoadingTest);

TEST_P(LotLoadingTest, PositionsInOrderWithTheirProducts)
{
    const qint32 sale = trade(stock, TransType::Sale, QDate(2024, 2, 1));
    const qint32 buy = trade(stock, TransType::Purchase, QDate(2024, 2, 1), 50);
    const qint32 older = trade(bond, TransType::Purchase, QDate(2023, 5, 1), 100);
    const qint32 income = trade(stock, TransType::DividendIncome, QDate(2024, 3, 5));
    trade(stock, TransType::Purchase, LotsEnd.addDays(1), 10); // after the end
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 0.25)",
                 {stock, QDateTime(LotsEnd, QTime(0, 0)), QVariant::fromValue(*Price::parse("12.5"))});
    setUpEngine();
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    EXPECT_EQ(ids(), (QList<qint32>{buy, sale, older})) << "by account, product, date and type";
    EXPECT_EQ(engine->lotSet(), LotSet::Positions);
    EXPECT_TRUE(engine->capReturnsLoaded());
    const trading::Transaction& lot = engine->lots()[0];
    EXPECT_EQ(lot.nProdIndex, engine->productIndex(stock));
    EXPECT_EQ(lot.nAcctIndex, 0);
    EXPECT_EQ(lot.nRiskCat, 2) << "risk category \"C\", stored as its letter's code";
    EXPECT_EQ(engine->lots()[2].nRiskCat, -1) << "no risk category";
    EXPECT_EQ(lot.fCurrPrice, *Price::parse("12.5"));
    EXPECT_EQ(lot.fCurrMortFactor, 0.25);
    EXPECT_EQ(engine->lots()[2].fCurrMortFactor, 0.5) << "no price on the end date: the row's factor stays";
    EXPECT_EQ(engine->lots()[2].fCurrPrice, Price());

    // Two loads in a row: the income rows follow, once.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::IncomeExpense, LotsStart, true));
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::IncomeExpense, LotsStart, true));
    EXPECT_EQ(ids(), (QList<qint32>{buy, sale, older, income}));
}

TEST_P(LotLoadingTest, DecisionsOfTheHeldSet)
{
    const qint32 buy = trade(stock, TransType::Purchase, QDate(2024, 1, 10), 100);
    const qint32 inPeriod = trade(stock, TransType::Purchase, QDate(2024, 3, 10), 0);
    const qint32 income = trade(stock, TransType::InterestIncome, QDate(2024, 3, 12));
    setUpEngine();

    // An empty query is still recorded.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::CapitalGains, LotsStart, true));
    EXPECT_TRUE(engine->lots().empty());
    EXPECT_TRUE(engine->capGainsLoaded());

    // Every row up to the end, without a start date, serves the positions.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::AllTransactions, {}, false));
    EXPECT_EQ(ids(), (QList<qint32>{buy, inPeriod, income}));
    trade(stock, TransType::Purchase, QDate(2024, 2, 10), 5); // not seen until the set is read again
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    EXPECT_EQ(engine->lotSet(), LotSet::AllTransactions);
    EXPECT_EQ(engine->lotSetKind(), LotSet::Positions);
    EXPECT_EQ(engine->lotCount(), 3);
    // Income already held is not read twice.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::IncomeExpense, {}, true));
    EXPECT_EQ(engine->lotCount(), 3);

    // Open lots (end today) read only opening trades with something on hand.
    setUpEngine(QDate::currentDate());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::OpenLots, {}, true));
    EXPECT_EQ(engine->lotSet(), LotSet::OpenLots);
    QList<qint32> open = ids();
    EXPECT_EQ(open.size(), 2);
    EXPECT_TRUE(open.contains(buy));
    EXPECT_FALSE(open.contains(inPeriod));
}

TEST_P(LotLoadingTest, PositionsAfterAPeriodOnlyLoadReadEverything)
{
    const qint32 early = trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100);
    const qint32 late = trade(stock, TransType::Purchase, QDate(2024, 3, 20), 100);
    const qint32 earlyReturn = trade(stock, TransType::CapitalReturn, QDate(2023, 9, 1));
    const qint32 lateReturn = trade(stock, TransType::CapitalReturn, QDate(2024, 3, 21));
    setUpEngine();
    // The capital returns of the period only: they do not stand for all of them.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::CapitalReturns, LotsStart, true));
    EXPECT_EQ(ids(), (QList<qint32>{lateReturn}));
    // The period's trades only (a capital transactions listing), after the return held.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, LotsStart, false));
    EXPECT_EQ(ids(), (QList<qint32>{lateReturn, late}));
    // Positions need every trade up to the end: read again, with every capital return.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::HoldingPositions, {}, true));
    EXPECT_EQ(ids(), (QList<qint32>{early, earlyReturn, late, lateReturn}));
    EXPECT_EQ(engine->lotSet(), LotSet::HoldingPositions);
    // The same rows serve the positions request, restored as loaded.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    EXPECT_EQ(engine->lotSet(), LotSet::Positions);
    EXPECT_EQ(engine->lotCount(), 4);
}

TEST_P(LotLoadingTest, ClosedLotsTakeTheLotsTheyClose)
{
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2022, 1, 5), 0);
    const qint32 close = trade(stock, TransType::Sale, QDate(2024, 3, 10), 0, lot);
    trade(stock, TransType::Purchase, QDate(2023, 1, 5), 100); // closed by nothing
    setUpEngine();
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::ClosedLots, LotsStart, true));
    EXPECT_EQ(ids(), (QList<qint32>{lot, close}));
    EXPECT_EQ(engine->lotSet(), LotSet::ClosedLots);
}

TEST_P(LotLoadingTest, ARowOfAnUnloadedProductFailsTheRequest)
{
    trade(stock, TransType::Purchase, QDate(2024, 1, 10), 100);
    // Traded before the end but carried after it: its product is not loaded.
    trade(bond, TransType::Purchase, QDate(2024, 3, 30), 100, 0, QDate(2024, 4, 2));
    setUpEngine();
    ASSERT_EQ(engine->product(bond), nullptr);
    trading::Transaction whatIf;
    whatIf.lPurchaseID = 2147483000;
    engine->addWhatIfLot(whatIf);
    ScriptedMessages shown;
    EXPECT_FALSE(engine->LoadTransactions(LotRequest::AllTransactions, {}, false));
    EXPECT_TRUE(shown.texts().isEmpty()) << "the caller shows it";
    ASSERT_EQ(engine->messages().size(), 1);
    EXPECT_TRUE(engine->messages().front().text.startsWith(QStringLiteral("Setting Transaction values\n(")))
        << engine->messages().front().text.toStdString();
    // Nothing is held (no lot at another product's position), the what-if trade stays.
    EXPECT_EQ(engine->lotSet(), LotSet::None);
    EXPECT_EQ(ids(), (QList<qint32>{2147483000}));
    // A later request reads again rather than finding a half-loaded set.
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::Positions, {}, true));
    EXPECT_EQ(engine->lotCount(), 2);
}

TEST_P(LotLoadingTest, TheStoredValuesComeBackAsStored)
{
    // PostgreSQL's rows are read from the server's text, SQLite's from the
    // engine's values: a time of day, a blank date, small and negative
    // doubles and amounts beyond 32 bits come back the same on both.
    const QDateTime traded(QDate(2024, 2, 29), QTime(10, 30, 15));
    const qint32 id = qint32(db().insertReturningKey(
        "INSERT INTO trans (acc_id, prod_id, typeoftrans, transsubcat, transdate, carrydate, bsquant, qonhand, "
        "unitprice, otherexp, ytm, flags) VALUES (?, ?, 0, 2, ?, ?, -12.5, 0.00001, ?, ?, 1e-300, 144)",
        {account, stock, traded, traded, QVariant::fromValue(*Price::parse("123456.78901234")),
         QVariant::fromValue(*Currency::parse("-987654321.1234"))}));
    setUpEngine();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(engine->LoadTransactions(LotRequest::AllTransactions, {}, false));
    ASSERT_EQ(engine->lotCount(), 1);
    const trading::Transaction& lot = engine->lots().front();
    EXPECT_EQ(lot.lPurchaseID, id);
    EXPECT_EQ(lot.nSubTypeOfTrans, 2);
    EXPECT_EQ(lot.TransDate, traded);
    EXPECT_EQ(lot.sCarryDate, traded);
    EXPECT_EQ(lot.sOrigFactorDate, trading::transZeroDate()); // stored blank
    EXPECT_EQ(lot.fBuySellQuant, -12.5);
    EXPECT_EQ(lot.fQuanOnHand, 0.00001);
    EXPECT_EQ(lot.fYTM, 1e-300);
    EXPECT_EQ(lot.fUnitPrice, *Price::parse("123456.78901234"));
    EXPECT_EQ(lot.fCommissions, *Currency::parse("-987654321.1234"));
    EXPECT_TRUE(lot.bIsShortFlag);
    EXPECT_TRUE(lot.bReinvestFlag);
}

TEST_P(LotLoadingTest, TheProductsAreThoseTheAccountsCarriedUpToTheEnd)
{
    // Each product's trades of the account as (trade day, carry day); a
    // product is loaded when any of its trades is carried up to the end,
    // whichever of them that is, and never for another account's trades.
    const qint32 stranger = qint32(db().insertReturningKey(
        "INSERT INTO files (intype, ownerid) VALUES (2, (SELECT ownerid FROM files WHERE id = ?))", {account}));
    struct Case {
        const char* name;
        QList<std::pair<QDate, QDate>> trades;
        bool loaded;
    };
    const QList<Case> cases = {
        {"one trade carried before the end", {{QDate(2024, 1, 5), QDate(2024, 1, 5)}}, true},
        {"carried on the end's day", {{LotsEnd, LotsEnd}}, true},
        {"only carried after the end", {{QDate(2024, 3, 30), QDate(2024, 4, 2)}}, false},
        {"traded after the end, carried before it", {{QDate(2024, 4, 9), QDate(2024, 2, 1)}}, true},
        {"the first carried after, a later one before",
         {{QDate(2023, 1, 5), QDate(2024, 5, 1)}, {QDate(2023, 6, 5), QDate(2023, 6, 5)}},
         true},
        {"every trade carried after the end",
         {{QDate(2023, 1, 5), QDate(2024, 5, 1)}, {QDate(2024, 4, 5), QDate(2024, 4, 5)}},
         false},
    };
    QList<qint32> products;
    for (const Case& c : cases) {
        const qint32 product = addProduct(QString::fromLatin1(c.name).left(10), 0);
        products << product;
        for (const auto& [day, carry] : c.trades)
            trade(product, TransType::Purchase, day, 100, 0, carry);
    }
    // Another account's trade carried before the end loads nothing here.
    const qint32 elsewhere = addProduct(QStringLiteral("ELSEWHERE"), 0);
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant) VALUES (?, ?, 0, ?, ?, 5)",
                 {stranger, elsewhere, QDateTime(QDate(2024, 1, 2), QTime(0, 0)),
                  QDateTime(QDate(2024, 1, 2), QTime(0, 0))});
    setUpEngine();
    ASSERT_FALSE(HasFatalFailure());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(engine->product(products[i]) != nullptr, cases[i].loaded) << cases[i].name;
    EXPECT_EQ(engine->product(elsewhere), nullptr);

    // Ended today, every product the account traded is loaded, whatever its dates.
    setUpEngine(QDate::currentDate());
    ASSERT_FALSE(HasFatalFailure());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_NE(engine->product(products[i]), nullptr) << cases[i].name;
    EXPECT_EQ(engine->product(elsewhere), nullptr);
}

} // namespace
