// The realised-results selectors (closed positions, actual income, capital
// gains distributions and capital returns), the transaction summaries and
// the account value summary, on offices on both engines.
#include "positions/GetPortData.h"

#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "positions/PortfolioCalc.h"
#include "EngineLots.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/PortfolioCodes.h"

#include <QSet>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;
using tavrell::trading::SecurityType;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

const QDate RealisedEnd(2024, 3, 31);
const QDate RealisedGivenStart(2024, 1, 15); // the set-up moves it to 1 January

Price realisedPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
QDateTime realisedDay(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

/// Writes the product symbol so the written rows can be told apart.
class RealisedColumns : public ReportRecordColumns {
public:
    explicit RealisedColumns(const GetPortData& engine) : m_engine(engine) {}
    void writeAccount(RptContainer&, qint32, Currency) override {}
    void writeProduct(RptContainer& rc, qint32 productIndex) override
    {
        rc.setCols(QStringLiteral("products.symbol"), m_engine.products().at(size_t(productIndex)).symbol);
    }
    QString productsAlias() const override { return QStringLiteral("products"); }

private:
    const GetPortData& m_engine;
};

class RealisedResultsTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<GetPortData> engine;
    qint32 account = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Product type k is security type k.
        for (int type : {1, 4, 5, 11})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                         {QStringLiteral("type %1").arg(type), type, type});
        choices = std::make_unique<ChoiceCache>(db());
        choices->LoadChoices(QStringLiteral("prodtypes"));
        const qint32 contact = qint32(db().insertReturningKey("INSERT INTO clients (userid) VALUES (5)", {}));
        account = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
    }
    qint32 addProduct(const QString& symbol, SecurityType type, const QDate& maturity = {}, const char* price = "10")
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, price_date, expiration_date) VALUES (?, ?, ?, ?, ?)",
            {symbol, int(type), QVariant::fromValue(realisedPrice(price)), realisedDay(QDate::currentDate()),
             maturity.isValid() ? QVariant(realisedDay(maturity)) : QVariant(QMetaType(QMetaType::QDateTime))}));
    }
    qint32 trade(qint32 product, TransType type, const QDate& day, double quantity, const char* price,
                 qint32 buyId = 0, const QDate& carryDay = {})
    {
        const QVariant p = QVariant::fromValue(realisedPrice(price));
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, buyid, "
            "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
            {account, product, int(type), realisedDay(day), realisedDay(carryDay.isValid() ? carryDay : day), quantity,
             trading::IsOpeningTrans(type) ? quantity : 0.0, buyId, p, p, p, p}));
    }
    void setUpEngine(const QDate& start = RealisedGivenStart, const QDate& end = RealisedEnd)
    {
        engine = std::make_unique<GetPortData>(db(), *choices);
        SetupRequest r;
        r.accounts = {account};
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->SetUp(r), SetupResult::SetUp);
    }
    const Transaction& lotOf(qint32 id) const { return workingLot(*engine, id); }
    QSet<qint32> selected() const
    {
        const QList<qint32>& rows = engine->reportRows();
        return QSet<qint32>(rows.begin(), rows.end());
    }
    /// The written rows: symbol and the amount column asked.
    QStringList written(const char* column, bool aggregate = false)
    {
        RptContainer rc;
        rc.AddField(QStringLiteral("products.symbol"));
        rc.AddField(QString::fromLatin1(column));
        RealisedColumns records(*engine);
        EXPECT_TRUE(engine->AssignTaxLotData(rc, records, {.aggregate = aggregate}));
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            rows << rc.Cols(QStringLiteral("products.symbol")).toString() + u'='
                        + rc.Cols(QString::fromLatin1(column)).value<Currency>().toString();
        return rows;
    }
};
TAVRELL_BOTH_ENGINES(RealisedResultsTest);

TEST_P(RealisedResultsTest, ClosedRecSelectsTheReportedClosesOfThePeriod)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    const qint32 option = addProduct("OPT", SecurityType::Option);
    const qint32 money = addProduct("MMF", SecurityType::MoneyMarket);
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2023, 6, 1), 1000, "10");
    const qint32 calls = trade(option, TransType::Purchase, QDate(2023, 9, 1), 400, "2");
    const qint32 fund = trade(money, TransType::Purchase, QDate(2023, 6, 1), 1000, "1");

    struct Case { const char* name; qint32 id; bool selected; };
    const Case cases[] = {
        {"sale the day before the start", trade(stock, TransType::Sale, QDate(2023, 12, 31), 10, "11", lot), false},
        {"sale on the start", trade(stock, TransType::Sale, QDate(2024, 1, 1), 10, "12", lot), true},
        {"sale before the given 15th", trade(stock, TransType::Sale, QDate(2024, 1, 10), 10, "12", lot), true},
        {"delivery out", trade(stock, TransType::DeliverOut, QDate(2024, 2, 1), 10, "12", lot), true},
        {"option exercise", trade(option, TransType::OptionExercise, QDate(2024, 2, 1), 100, "0", calls), false},
        {"option assignment", trade(option, TransType::OptionAssignment, QDate(2024, 2, 2), 100, "0", calls), false},
        {"option expiry", trade(option, TransType::OptionExpire, QDate(2024, 3, 15), 100, "0", calls), true},
        {"money-market sale", trade(money, TransType::Sale, QDate(2024, 2, 1), 100, "1", fund), false},
        {"sale after the end", trade(stock, TransType::Sale, QDate(2024, 4, 1), 10, "12", lot), false},
    };
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    EXPECT_EQ(engine->start(), QDate(2024, 1, 1));

    const qint32 count = engine->nFirstClosedRec(false);
    const QSet<qint32> got = selected();
    qint32 want = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(got.contains(c.id), c.selected) << c.name;
        want += c.selected;
    }
    EXPECT_EQ(count, want);
    EXPECT_FALSE(got.contains(lot)) << "the opening lot the set holds is not a close";

    // The sale on the start, valued against its lot.
    const Transaction& sale = lotOf(cases[1].id);
    EXPECT_EQ(sale.sDateBought.date(), QDate(2023, 6, 1));
    EXPECT_EQ(sale.fBasisCost.toString(), Currency::fromDouble(120).toString());
    EXPECT_EQ(sale.fPurchCost.toString(), Currency::fromDouble(100).toString());
    EXPECT_EQ(sale.fGain.toString(), Currency::fromDouble(20).toString());
    EXPECT_EQ(sale.fLoss.toString(), Currency().toString());
    EXPECT_EQ(sale.nShortTerm, int(HoldingPeriod::ShortTerm));
    EXPECT_EQ(lotOf(cases[3].id).nShortTerm, int(HoldingPeriod::DeliveredShortTerm));

    // A blank start selects every close up to the end.
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate()));
    engine->nFirstClosedRec(false);
    EXPECT_TRUE(selected().contains(cases[0].id));
    EXPECT_FALSE(selected().contains(cases[8].id));
}

// A close is valued at the cash it moved against what its lot cost: an
// option's units without the contract multiplier, as in its position and in
// the cash of its trades; a short lot delivered out at what it owed, as a
// cover is and as the holdings list shows the same close.
TEST_P(RealisedResultsTest, ACloseIsValuedAtTheCashItMoved)
{
    struct Case {
        const char* name;
        SecurityType security;
        TransType opening;
        double bought;
        const char* boughtAt;
        TransType closing;
        double sold;
        const char* soldAt;
        double proceeds;
        double cost;
        double gain;
    };
    const Case cases[] = {
        {"option sale", SecurityType::Option, TransType::Purchase, 400, "2", TransType::Sale, 100, "3", 300, 200, 100},
        {"short lot delivered out", SecurityType::CommonStock, TransType::ShortSale, 10, "0.80",
         TransType::DeliverOutShort, 10, "0.75", -7.5, -8, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 product = addProduct(QString::fromLatin1(c.name), c.security);
        const qint32 lot = trade(product, c.opening, QDate(2023, 9, 1), c.bought, c.boughtAt);
        const qint32 close = trade(product, c.closing, QDate(2024, 2, 1), c.sold, c.soldAt, lot);
        ASSERT_NO_FATAL_FAILURE(setUpEngine());
        engine->nFirstClosedRec(false);
        ASSERT_TRUE(selected().contains(close));
        const Transaction& closed = lotOf(close);
        EXPECT_EQ(closed.fBasisCost.toString(), Currency::fromDouble(c.proceeds).toString());
        EXPECT_EQ(closed.fPurchCost.toString(), Currency::fromDouble(c.cost).toString());
        EXPECT_EQ(closed.fGain.toString(), Currency::fromDouble(c.gain).toString());
        EXPECT_EQ(closed.fLoss.toString(), Currency().toString());
    }
}

TEST_P(RealisedResultsTest, AmortizedClosesGetDurationAndCostToPar)
{
    const QDate maturity(2030, 6, 30);
    const qint32 bond = addProduct("BOND", SecurityType::CorporateBond, maturity);
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    const qint32 bondLot = trade(bond, TransType::Purchase, QDate(2022, 1, 3), 10000, "1.05");
    const qint32 stockLot = trade(stock, TransType::Purchase, QDate(2022, 1, 3), 100, "10");
    const qint32 bondSale = trade(bond, TransType::Sale, QDate(2024, 2, 1), 5000, "1.04", bondLot);
    const qint32 stockSale = trade(stock, TransType::Sale, QDate(2024, 2, 1), 50, "12", stockLot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    ASSERT_EQ(engine->nFirstClosedRec(true), 2);
    const Transaction& b = lotOf(bondSale);
    const Price amortized = AmortizeToPar(realisedPrice("1.04"), QDate(2024, 2, 1), maturity, RealisedEnd);
    EXPECT_EQ(b.fAdjUnitCost.toPlain(), amortized.toPlain()) << "from the sale's carry price and date to the end";
    EXPECT_EQ(b.fAdjBasisCost.toString(), amortized.times(b.fQuanOnHand).toString());
    const Transaction& s = lotOf(stockSale);
    EXPECT_EQ(s.fDuration, 0) << "not a bond";
    EXPECT_EQ(s.fAdjUnitCost.toPlain(), realisedPrice("12").toPlain()) << "no maturity: the carry price";
    EXPECT_EQ(s.fAdjBasisCost.toString(), s.fPurchCost.toString());
    EXPECT_EQ(s.fPurchCost.toString(), Currency::fromDouble(500).toString());

    // Without amortising, the values a former run left stay as they are.
    const double duration = b.fDuration;
    const QString adjusted = b.fAdjUnitCost.toPlain();
    ASSERT_EQ(engine->nFirstClosedRec(false), 2);
    EXPECT_EQ(lotOf(bondSale).fDuration, duration);
    EXPECT_EQ(lotOf(bondSale).fAdjUnitCost.toPlain(), adjusted);
    EXPECT_EQ(lotOf(stockSale).fAdjBasisCost.toString(), Currency::fromDouble(500).toString());
}

TEST_P(RealisedResultsTest, ZeroSplitIsToldAndTheSaleStillListed)
{
    const qint32 stock = addProduct("ZERO", SecurityType::CommonStock);
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 0, 1)",
                 {stock, realisedDay(QDate(2023, 9, 1))});
    const qint32 sale = trade(stock, TransType::Sale, QDate(2024, 2, 1), 10, "12", lot);
    const qint32 other = addProduct("FINE", SecurityType::CommonStock);
    const qint32 fine = trade(other, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    const qint32 fineSale = trade(other, TransType::Sale, QDate(2024, 2, 2), 10, "12", fine);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    ScriptedMessages shown;
    EXPECT_EQ(engine->nFirstClosedRec(false), 2) << "one bad split row does not end the report";
    EXPECT_EQ(selected(), (QSet<qint32>{sale, fineSale}));
    EXPECT_EQ(lotOf(sale).fPurchCost.toString(), Currency().toString());
    EXPECT_EQ(lotOf(fineSale).fGain.toString(), Currency::fromDouble(20).toString());
    EXPECT_TRUE(shown.texts().isEmpty()) << shown.texts().join(u'|').toStdString();
    const EngineMessages& messages = engine->messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().text.startsWith(
        QStringLiteral("An error has occurred while creating the closed position type of report.\n\n")));
    EXPECT_TRUE(messages.front().text.endsWith(QStringLiteral("ZERO"))) << messages.front().text.toStdString();
    // The next selection starts without the last one's messages.
    engine->nFirstCapGainsRec();
    EXPECT_TRUE(engine->messages().isEmpty());
}

TEST_P(RealisedResultsTest, IncomeAndDistributionSelectorsTakeTheirTypesOfThePeriod)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    const qint32 dividend = trade(stock, TransType::DividendIncome, QDate(2024, 2, 15), 100, "2.5");
    const qint32 interest = trade(stock, TransType::InterestIncome, QDate(2024, 1, 1), 1, "12.34");
    const qint32 early = trade(stock, TransType::DividendIncome, QDate(2023, 12, 31), 100, "1");
    const qint32 shortDividend = trade(stock, TransType::DividendShort, QDate(2024, 2, 15), 100, "1");
    const qint32 expense = trade(stock, TransType::Expense, QDate(2024, 2, 15), 1, "5");
    const qint32 gains = trade(stock, TransType::CapGainsDist, QDate(2024, 3, 1), 100, "0.5");
    trade(stock, TransType::CapGainsDist, QDate(2023, 12, 1), 100, "0.5");
    const qint32 capReturn = trade(stock, TransType::CapitalReturn, QDate(2024, 3, 2), 100, "0.25");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    const auto row = [](const char* amount) {
        return QStringLiteral("STK=") + Currency::parse(QString::fromLatin1(amount))->toString();
    };
    struct Case {
        const char* name;
        std::function<qint32()> select;
        QSet<qint32> ids;
        QStringList rows; ///< symbol=fMarketVal
    };
    const Case cases[] = {
        {"actual income", [&] { return engine->nFirstIncomeExpense(); }, {dividend, interest},
         {row("12.34"), row("250")}},
        {"capital gains distributions", [&] { return engine->nFirstCapGainsRec(); }, {gains}, {row("0")}},
        {"capital returns", [&] { return engine->nFirstCapReturnRec(); }, {capReturn}, {row("0")}},
        {"actual income again, from the lots held", [&] { return engine->nFirstIncomeExpense(); },
         {dividend, interest}, {row("12.34"), row("250")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.select(), c.ids.size()) << c.name;
        EXPECT_EQ(selected(), c.ids) << c.name;
        QStringList rows = written("trans.fMarketVal");
        rows.sort();
        EXPECT_EQ(rows, c.rows) << c.name << ": " << rows.join(u' ').toStdString();
    }
    // What a distribution or a return of capital paid is the amount its report lists.
    const struct {
        const char* name;
        std::function<qint32()> select;
        QStringList rows; ///< symbol=fBasisCost
    } amounts[] = {
        {"capital gains distributions", [&] { return engine->nFirstCapGainsRec(); }, {row("50")}},
        {"capital returns", [&] { return engine->nFirstCapReturnRec(); }, {row("25")}},
    };
    for (const auto& a : amounts) {
        a.select();
        EXPECT_EQ(written("trans.fBasisCost"), a.rows) << a.name << ": " << written("trans.fBasisCost").join(u' ').toStdString();
    }
    // Loaded, but not actual income.
    for (qint32 id : {shortDividend, expense, early})
        EXPECT_FALSE(selected().contains(id)) << id;
    EXPECT_EQ(lotOf(shortDividend).lPurchaseID, shortDividend);
}

TEST_P(RealisedResultsTest, NothingInThePeriodWritesNothing)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    trade(stock, TransType::Sale, QDate(2023, 7, 1), 10, "12", lot);
    ASSERT_NO_FATAL_FAILURE(setUpEngine());
    EXPECT_EQ(engine->nFirstClosedRec(true), 0);
    EXPECT_EQ(engine->nFirstIncomeExpense(), 0);
    RptContainer rc;
    rc.AddField(QStringLiteral("products.symbol"));
    rc.AddNew();
    rc.setCols(QStringLiteral("products.symbol"), QStringLiteral("KEPT"));
    RealisedColumns records(*engine);
    EXPECT_TRUE(engine->AssignTaxLotData(rc, records, {}));
    EXPECT_EQ(rc.RecordCount(), 1);
}

TEST_P(RealisedResultsTest, FailureGoesToTheCallerAndSelectsNothing)
{
    const qint32 stock = addProduct("SPLIT", SecurityType::CommonStock);
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    trade(stock, TransType::Sale, QDate(2024, 2, 1), 10, "12", lot);
    trade(stock, TransType::DividendIncome, QDate(2024, 2, 2), 100, "0.5");

    struct Case {
        const char* name;
        const char* failingTable; ///< dropped after every engine is set up
        std::function<qint32(GetPortData&)> select;
        QString failure; ///< how the text the caller gets begins
    };
    const QString loading = QStringLiteral("Setting Transaction values\n(");
    const Case cases[] = {
        {"closed", "split", [](GetPortData& e) { return e.nFirstClosedRec(true); },
         QStringLiteral("An error has occurred while creating the closed position type of report.\n\n")},
        {"account value", "split", [](GetPortData& e) { return e.nFirstTransactions(TransactionSelection::AccountValue); },
         QStringLiteral("An error has occurred while creating a transaction report.\n\n")},
        {"appraisal", "split", [](GetPortData& e) { return e.nFirstAppraisal(AppraisalType::AllOpening, false, false); },
         QStringLiteral("An error has occurred while creating the open position type of report.\n")},
        {"income", "trans", [](GetPortData& e) { return e.nFirstIncomeExpense(); }, loading},
        {"gains", "trans", [](GetPortData& e) { return e.nFirstCapGainsRec(); }, loading},
        {"returns", "trans", [](GetPortData& e) { return e.nFirstCapReturnRec(); }, loading},
        {"summary", "trans", [](GetPortData& e) { return e.nFirstTransactions(TransactionSelection::Summary); }, loading},
    };
    std::vector<std::unique_ptr<GetPortData>> engines;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setUpEngine()) << c.name;
        engines.push_back(std::move(engine));
    }
    QSet<QString> dropped;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GetPortData& e = *engines[i];
        if (!dropped.contains(QLatin1String(c.failingTable))) {
            db().Execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(c.failingTable)));
            dropped.insert(QLatin1String(c.failingTable));
        }
        ScriptedMessages shown;
        EXPECT_EQ(c.select(e), 0) << c.name;
        EXPECT_EQ(e.reportRowCount(), 0) << c.name << ": an error empties the selection";
        EXPECT_TRUE(shown.texts().isEmpty()) << c.name << ": the engine showed " << shown.texts().join(u'|').toStdString();
        ASSERT_EQ(e.messages().size(), 1) << c.name;
        EXPECT_TRUE(e.messages().front().text.startsWith(c.failure)) << c.name << ": " << e.messages().front().text.toStdString();
        EXPECT_TRUE(e.messages().front().title.isEmpty()) << c.name;
        // The caller shows what it was handed, once.
        const EngineMessages handed = e.takeMessages();
        EXPECT_TRUE(e.messages().isEmpty()) << c.name;
        showEngineMessages(handed);
        EXPECT_EQ(shown.texts(), QStringList{handed.front().text}) << c.name;
    }
}

TEST_P(RealisedResultsTest, TransactionsOfThePeriodByTradeDate)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    const qint32 option = addProduct("OPT", SecurityType::Option);
    struct Case { const char* name; qint32 id; bool summary; bool capital; };
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2024, 1, 1), 100, "10");
    // Two contracts: an option's quantity is stored in units, 100 to a contract.
    const qint32 calls = trade(option, TransType::Purchase, QDate(2024, 1, 2), 200, "1.5");
    const Case cases[] = {
        {"purchase on the start", lot, true, true},
        {"option purchase", calls, true, true},
        {"traded the day before, carried into the period",
         trade(stock, TransType::Purchase, QDate(2023, 12, 31), 10, "10", 0, QDate(2024, 1, 5)), false, false},
        {"sale", trade(stock, TransType::Sale, QDate(2024, 2, 1), 50, "12", lot), true, true},
        {"deliver in", trade(stock, TransType::DeliverIn, QDate(2024, 2, 2), 5, "11"), true, false},
        {"option expiry", trade(option, TransType::OptionExpire, QDate(2024, 3, 15), 200, "0", calls), true, false},
        {"dividend", trade(stock, TransType::DividendIncome, QDate(2024, 3, 1), 50, "1"), true, false},
    };
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(2024, 1, 20)));

    for (TransactionSelection selection : {TransactionSelection::Summary, TransactionSelection::Capital}) {
        const bool summary = selection == TransactionSelection::Summary;
        const qint32 count = engine->nFirstTransactions(selection);
        qint32 want = 0;
        for (const Case& c : cases) {
            const bool expected = summary ? c.summary : c.capital;
            EXPECT_EQ(selected().contains(c.id), expected) << c.name << (summary ? " (summary)" : " (capital)");
            want += expected;
        }
        EXPECT_EQ(count, want) << int(selection);
        EXPECT_EQ(lotOf(lot).fBasisCost.toString(), Currency::fromDouble(1000).toString());
        EXPECT_EQ(lotOf(cases[3].id).fBasisCost.toString(), Currency::fromDouble(600).toString());
        EXPECT_EQ(lotOf(calls).fBasisCost.toString(), Currency::fromDouble(300).toString())
            << "2 contracts of 100 at 1.5";
    }

    // A blank start selects every trade up to the end.
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate()));
    EXPECT_EQ(engine->nFirstTransactions(TransactionSelection::Summary), qint32(std::size(cases)));
}

TEST_P(RealisedResultsTest, AccountValueSumsTheWholeHistory)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock, {}, "12");
    const qint32 shorted = addProduct("SHRT", SecurityType::CommonStock, {}, "15");
    const qint32 money = addProduct("MMF", SecurityType::MoneyMarket, {}, "1");
    trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    trade(shorted, TransType::ShortSale, QDate(2023, 7, 1), 10, "20");
    trade(money, TransType::Purchase, QDate(2023, 8, 1), 500, "1");
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(1920, 1, 1), QDate::currentDate()));

    EXPECT_EQ(engine->nFirstTransactions(TransactionSelection::AccountValue), 3);
    AccountValueSummary summary;
    summary.debt = Currency::fromDouble(77);
    ASSERT_TRUE(engine->AssignAccountRecordData(summary));
    const auto money2 = [](double v) { return Currency::fromDouble(v).toString(); };
    EXPECT_EQ(summary.longValue.toString(), money2(1200 + 500));
    EXPECT_EQ(summary.shortValue.toString(), money2(-150));
    EXPECT_EQ(summary.marketValue.toString(), money2(1200 + 500 - 150));
    EXPECT_EQ(summary.moneyFundValue.toString(), money2(500));
    EXPECT_EQ(summary.cash.toString(), money2(-1000 + 200 - 500));
    EXPECT_EQ(summary.debt.toString(), money2(77)) << "the debt comes back as given";
}

TEST_P(RealisedResultsTest, AccountValueWithoutTradesLeavesTheSummary)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(2024, 1, 1)));
    EXPECT_EQ(engine->nFirstTransactions(TransactionSelection::AccountValue), 0);
    AccountValueSummary summary{.marketValue = Currency::fromDouble(1), .longValue = Currency::fromDouble(2),
                                .shortValue = Currency::fromDouble(3), .moneyFundValue = Currency::fromDouble(4),
                                .cash = Currency::fromDouble(5), .debt = Currency::fromDouble(6)};
    const AccountValueSummary before = summary;
    EXPECT_TRUE(engine->AssignAccountRecordData(summary));
    EXPECT_EQ(summary.marketValue.toString(), before.marketValue.toString());
    EXPECT_EQ(summary.cash.toString(), before.cash.toString());
    EXPECT_EQ(summary.debt.toString(), before.debt.toString());
    EXPECT_EQ(engine->nFirstTransactions(TransactionSelection(7)), 0) << "an unknown selection selects nothing";
}

TEST_P(RealisedResultsTest, AccountValueCountsOnlyItsOwnSelection)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock, {}, "12");
    trade(stock, TransType::Purchase, QDate(2023, 6, 1), 100, "10");
    trade(stock, TransType::DividendIncome, QDate(2023, 9, 1), 100, "1");
    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(1920, 1, 1), QDate::currentDate()));

    // Another report's selection on the same engine is not an account value.
    ASSERT_EQ(engine->nFirstIncomeExpense(), 1);
    AccountValueSummary untouched{.marketValue = Currency::fromDouble(9)};
    EXPECT_TRUE(engine->AssignAccountRecordData(untouched));
    EXPECT_EQ(untouched.marketValue.toString(), Currency::fromDouble(9).toString());
    EXPECT_EQ(untouched.cash.toString(), Currency().toString());

    ASSERT_EQ(engine->nFirstTransactions(TransactionSelection::AccountValue), 2);
    AccountValueSummary summary;
    EXPECT_TRUE(engine->AssignAccountRecordData(summary));
    EXPECT_EQ(summary.marketValue.toString(), Currency::fromDouble(1200).toString());
    EXPECT_EQ(summary.cash.toString(), Currency::fromDouble(-1000 + 100).toString()) << "each trade once";
}

TEST_P(RealisedResultsTest, WithoutAccountsSelectorsReturnQuietly)
{
    GetPortData bare(db(), *choices);
    SetupRequest r;
    r.accounts = {account + 1000};
    r.end = RealisedEnd;
    r.visibility = Visibility::everyone();
    ScriptedMessages messages;
    EXPECT_NE(bare.SetUp(r), SetupResult::SetUp);
    messages.clear();
    const std::pair<const char*, std::function<qint32()>> selectors[] = {
        {"closed", [&] { return bare.nFirstClosedRec(true); }},
        {"income", [&] { return bare.nFirstIncomeExpense(); }},
        {"gains", [&] { return bare.nFirstCapGainsRec(); }},
        {"returns", [&] { return bare.nFirstCapReturnRec(); }},
        {"transactions", [&] { return bare.nFirstTransactions(TransactionSelection::AccountValue); }},
    };
    for (const auto& [name, select] : selectors) {
        EXPECT_EQ(select(), 0) << name;
        EXPECT_TRUE(bare.messages().isEmpty()) << name;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

/// One account over a year: what it is worth at the end is what came in and
/// went out, what it earned and paid, and what its holdings gained, sold or not.
TEST_P(RealisedResultsTest, YearReconcilesToTheCent)
{
    const QDate yearEnd(2024, 12, 31);
    const qint32 funds = addProduct("***FUNDS***", SecurityType::None, {}, "1");
    const qint32 stock = addProduct("STK", SecurityType::CommonStock, {}, "40");
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, stock});
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {stock, realisedDay(yearEnd), QVariant::fromValue(realisedPrice("40"))});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 1)",
                 {stock, realisedDay(QDate(2024, 3, 1))});
    trade(funds, TransType::FundsIn, QDate(2024, 1, 2), 10000, "1");
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2024, 1, 3), 100, "50");
    trade(stock, TransType::CapitalReturn, QDate(2024, 4, 1), 200, "2");
    trade(stock, TransType::Sale, QDate(2024, 6, 3), 50, "30", lot);
    trade(stock, TransType::DividendIncome, QDate(2024, 8, 1), 150, "1");
    trade(funds, TransType::FeeAdvisory, QDate(2024, 9, 2), 1, "20");
    trade(funds, TransType::FundsOut, QDate(2024, 11, 1), 1000, "1");
    const Currency fundsIn = Currency::fromDouble(10000);
    const Currency fundsOut = Currency::fromDouble(1000);
    const Currency fees = Currency::fromDouble(20);

    const auto sumSelected = [&](const std::function<Currency(const Transaction&)>& amount) {
        Currency sum;
        for (qint32 id : engine->reportRows())
            sum += amount(lotOf(id));
        return sum;
    };
    // Worth at the start: nothing was held or kept before the year.
    {
        GetPortData before(db(), *choices);
        SetupRequest r{.accounts = {account}, .end = QDate(2023, 12, 31), .visibility = Visibility::everyone()};
        EXPECT_EQ(before.SetUp(r), SetupResult::NoProduct) << "nothing traded before the year";
    }

    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(2024, 1, 1), yearEnd));
    ASSERT_EQ(engine->nFirstClosedRec(false), 1);
    const Currency realised = sumSelected([](const Transaction& t) { return t.fGain - t.fLoss; });
    ASSERT_EQ(engine->nFirstIncomeExpense(), 1);
    const Currency income = sumSelected([](const Transaction& t) { return t.fMarketVal; });
    ASSERT_EQ(engine->nFirstAppraisal(AppraisalType::AllOpening, false, false), 1);
    const Currency unrealised = sumSelected([](const Transaction& t) { return t.fGainLoss; });

    ASSERT_NO_FATAL_FAILURE(setUpEngine(QDate(1920, 1, 1), yearEnd));
    ASSERT_GT(engine->nFirstTransactions(TransactionSelection::AccountValue), 0);
    AccountValueSummary end;
    ASSERT_TRUE(engine->AssignAccountRecordData(end));

    EXPECT_EQ(end.marketValue.toString(), Currency::fromDouble(150 * 40).toString());
    // 50 of the 200 units after the split, at 25 less the return of 2 each.
    EXPECT_EQ(realised.toString(), Currency::fromDouble(50 * 30 - 50 * 23).toString());
    EXPECT_EQ(end.cash.toString(), Currency::fromDouble(10000 - 5000 + 400 + 1500 + 150 - 20 - 1000).toString())
        << "each trade's cash at its price as entered";
    EXPECT_EQ((end.marketValue + end.cash).toString(),
              (fundsIn - fundsOut + income - fees + realised + unrealised).toString())
        << "realised " << realised.toString().toStdString() << ", unrealised "
        << unrealised.toString().toStdString() << ", income " << income.toString().toStdString() << ", cash "
        << end.cash.toString().toStdString();
}

// Aggregated by product, a report folds the positions of a run; a sale, a
// dividend or a distribution is no position and keeps its own row, so the
// report lists every one and its totals are the period's.
TEST_P(RealisedResultsTest, AggregatedRowsKeepEveryTradeThatIsNoPosition)
{
    const qint32 stock = addProduct("STK", SecurityType::CommonStock);
    const qint32 lot = trade(stock, TransType::Purchase, QDate(2023, 1, 10), 100, "10");
    trade(stock, TransType::DividendIncome, QDate(2024, 1, 20), 100, "0.5");
    trade(stock, TransType::Sale, QDate(2024, 2, 1), 10, "12", lot);
    trade(stock, TransType::DividendIncome, QDate(2024, 2, 20), 100, "0.25");
    trade(stock, TransType::Purchase, QDate(2024, 2, 25), 20, "11");
    trade(stock, TransType::Sale, QDate(2024, 3, 1), 10, "13", lot);
    trade(stock, TransType::CapGainsDist, QDate(2024, 3, 5), 100, "0.1");
    trade(stock, TransType::CapGainsDist, QDate(2024, 3, 6), 100, "0.2");
    trade(stock, TransType::Purchase, QDate(2024, 3, 10), 30, "12");
    ASSERT_NO_FATAL_FAILURE(setUpEngine());

    struct Case {
        const char* name;
        std::function<qint32()> select;
        const char* column;
        QStringList rows;
    };
    const Case cases[] = {
        {"actual income", [&] { return engine->nFirstIncomeExpense(); }, "trans.fMarketVal",
         {"STK=50.0000", "STK=25.0000"}},
        {"closed positions with amortization", [&] { return engine->nFirstClosedRec(true); }, "trans.fBasisCost",
         {"STK=120.0000", "STK=130.0000"}},
        {"capital gains distributions", [&] { return engine->nFirstCapGainsRec(); }, "trans.fBasisCost",
         {"STK=10.0000", "STK=20.0000"}},
        // The two purchases of the period fold into one row at the first,
        // not into the sale before them.
        {"capital transactions", [&] { return engine->nFirstTransactions(TransactionSelection::Capital); },
         "trans.fBasisCost", {"STK=120.0000", "STK=580.0000", "STK=130.0000"}},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.select(), 0) << c.name;
        EXPECT_EQ(written(c.column, true), c.rows)
            << c.name << ": " << written(c.column, true).join(u' ').toStdString();
    }
}

} // namespace
