/*
 * Checks how GetPortData prepares a report period: which accounts and products it loads, where
 * cash, debt, rates and prices come from, and which SetupResult it answers. A test writes its rows
 * through the fixture's helpers, builds an engine, hands it a SetupRequest and then reads the
 * engine's state. An account has to exist before its trades and month ends can be stored, and a
 * full SetUp also needs a traded product. The end date decides the source of money: an end of
 * today takes the accounts' own cash and debt, a past end takes the month-end rows.
 */
#include "positions/GetPortData.h"

#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;

namespace {

// A month end in the past, so balance and price rows dated on it match the period's end exactly
// and the path for an end of today is not taken.
const QDate SetupEnd(2024, 3, 31);

// The parse result is dereferenced unchecked, so the text must be a valid amount.
Currency setupMoney(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Midnight of the day, the form in which the helpers below store their dates.
QDateTime setupDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

class EngineSetupTest : public DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Reached only when the base set-up neither skipped nor failed, as db() is needed from
        // here on.
        choices = std::make_unique<ChoiceCache>(db());
    }
    // Builds a new engine per call, so loaded accounts and price state do not carry over from one
    // case to the next.
    std::unique_ptr<GetPortData> newEngine() { return std::make_unique<GetPortData>(db(), *choices); }
    /// An account of `kind` (2 investment) of a contact owned by `owner`, with today's cash and debt.
    qint32 addAccount(int owner, const char* cash = "0", const char* debt = "0", int kind = 2, double cashTarget = 0)
    {
        // A new contact per call: two accounts with the same owner still belong to different
        // contacts, and the owner is what the visibility cases below select by.
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {owner});
        return qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, cashbal, debtbal, asset_class_target3) VALUES (?, ?, ?, ?, ?)",
            {kind, contact, QVariant::fromValue(setupMoney(cash)), QVariant::fromValue(setupMoney(debt)),
             cashTarget}));
    }
    qint32 addProduct(const QString& symbol)
    {
        // The product's own price is 10, so a test can tell it from a price read for the end date,
        // such as 12.5, or from an empty one.
        return qint32(db().insertReturningKey("INSERT INTO products (symbol, price, factor) VALUES (?, ?, 1)",
                                              {symbol, QVariant::fromValue(*Price::parse("10"))}));
    }
    void addTrade(qint32 account, qint32 product, const QDate& day)
    {
        // Stored with type 0 and no quantity: the product becomes part of what the account traded,
        // yet adds nothing to its market value. The totals below are therefore cash less debt
        // alone.
        db().Execute("INSERT INTO trans (acc_id, prod_id, transdate, carrydate, typeoftrans) VALUES (?, ?, ?, ?, 0)",
                     {account, product, setupDay(day), setupDay(day)});
    }
    void addMonthEnd(qint32 account, const QDate& day, const char* cash, int balType = 0)
    {
        // Type 0 is the whole-account row that SetUp reads; another value stores a row it has to
        // pass over.
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance) VALUES (?, ?, ?, ?)",
                     {account, setupDay(day), balType, QVariant::fromValue(setupMoney(cash))});
    }
    SetupRequest request(QList<qint32> accounts, const QDate& end, Visibility visibility = Visibility::everyone())
    {
        SetupRequest r;
        r.accounts = std::move(accounts);
        // A day inside the month, which the engine moves back to 1 January.
        r.start = QDate(2024, 1, 15);
        r.end = end;
        r.visibility = visibility;
        return r;
    }
    // Keeps the engine's order, so a comparison with this list checks the order as well as the
    // ids.
    QList<qint32> loadedAccounts(const GetPortData& engine)
    {
        QList<qint32> ids;
        for (const Account& a : engine.accounts())
            ids << a.id;
        return ids;
    }
};
TAVRELL_BOTH_ENGINES(EngineSetupTest);

// The totals add up over both accounts: cash is 1000 + 500.25 = 1500.25 and debt is 250 + 0. The
// first account's market value is its cash less its debt, 1000 - 250 = 750. The trade is needed
// because SetUp answers NoProduct when the accounts traded nothing.
TEST_P(EngineSetupTest, EndTodayTakesCashAndDebtFromTheAccounts)
{
    const qint32 first = addAccount(5, "1000", "250", 2, 12);
    const qint32 second = addAccount(5, "500.25", "0", 2, 30);
    const qint32 stock = addProduct("STOCK");
    addTrade(first, stock, QDate::currentDate().addYears(-1));
    auto engine = newEngine();
    ASSERT_EQ(engine->SetUp(request({first, second}, QDate::currentDate())), SetupResult::SetUp);
    EXPECT_TRUE(engine->endIsToday());
    EXPECT_EQ(engine->cashTotal(), setupMoney("1500.25"));
    EXPECT_EQ(engine->debtTotal(), setupMoney("250"));
    EXPECT_EQ(engine->account(first)->market_val, setupMoney("750"));
    // Position 0 is cash and position 1 is debt. Debt carries a minus sign here, although
    // debtTotal() gives the same amount as a positive 250.
    EXPECT_EQ(engine->cashDebt()[0].fMarketVal, setupMoney("1500.25"));
    EXPECT_EQ(engine->cashDebt()[1].fMarketVal, setupMoney("-250"));
    // Both positions carry the first account's cash target.
    EXPECT_EQ(engine->cashDebt()[0].fAssetTarget, 12);
    // The second account's target of 30 is neither added nor averaged in.
    EXPECT_EQ(engine->cashDebt()[1].fAssetTarget, 12);
    ASSERT_TRUE(engine->savedCashDebt().has_value());
    EXPECT_EQ((*engine->savedCashDebt())[0].fMarketVal, setupMoney("1500.25"));
    EXPECT_EQ(engine->priceState(), PriceState::Own) << "no price rows are read for today";
}

// The accounts' own 1000 and 700 must not show up for a past end. The first account gets the 400
// saved on the day; the second gets nothing, because its row is dated one day early and an earlier
// month end does not stand in. The total is 400 + 0.
TEST_P(EngineSetupTest, PastEndTakesTheMonthEndCash)
{
    const qint32 withRow = addAccount(5, "1000", "250");
    const qint32 withoutRow = addAccount(5, "700", "0");
    const qint32 stock = addProduct("STOCK");
    const qint32 later = addProduct("LATER");
    addTrade(withRow, stock, QDate(2024, 2, 1));
    // Traded on the first day after the period, so this product has to stay out of the loaded
    // list.
    addTrade(withRow, later, SetupEnd.addDays(1));
    // An office from before the month-end key was unique may hold two rows of one key.
    db().Execute("DROP INDEX ix_balance_accid_end_date_bal_type");
    // The order of these two inserts matters: 400 goes in first and is the expected cash, not 999
    // and not the sum of 1399.
    addMonthEnd(withRow, SetupEnd, "400");
    addMonthEnd(withRow, SetupEnd, "999");         // a second row: the first read counts
    addMonthEnd(withRow, SetupEnd, "123", 1);      // not the whole-account row
    addMonthEnd(withoutRow, SetupEnd.addDays(-1), "55");
    auto engine = newEngine();
    ASSERT_EQ(engine->SetUp(request({withRow, withoutRow}, SetupEnd)), SetupResult::SetUp);
    EXPECT_EQ(engine->start(), QDate(2024, 1, 1));
    EXPECT_EQ(engine->cashTotal(), setupMoney("400"));
    EXPECT_EQ(engine->debtTotal(), Currency()) << "no debt before today";
    EXPECT_EQ(engine->account(withRow)->market_val, setupMoney("400"));
    EXPECT_EQ(engine->account(withoutRow)->market_val, Currency());
    EXPECT_EQ(engine->cashDebt()[1].fMarketVal, Currency());
    EXPECT_EQ(engine->priceState(), PriceState::EndDate);
    ASSERT_EQ(engine->products().size(), 1u) << "products traded after the end are not loaded";
    EXPECT_EQ(engine->products().front().id, stock);
    // SetUp has already turned to the end date's prices, so the product's own 10 is gone and an
    // empty price stands in its place.
    EXPECT_EQ(engine->products().front().price, Price()) << "no price row on the end date";
}

/// A past end's cash is the month end saved on the day: the positions that
/// list it say beside the missing prices how many accounts had none saved.
TEST_P(EngineSetupTest, PastPositionsSayWhichCashNoMonthEndGave)
{
    const qint32 withRow = addAccount(5, "1000");
    const qint32 withoutRow = addAccount(5, "700");
    const qint32 stock = addProduct("STOCK");
    addTrade(withRow, stock, QDate(2024, 2, 1));
    addTrade(withoutRow, stock, QDate(2024, 2, 1));
    addMonthEnd(withRow, SetupEnd, "400");
    // Dated a day before the end, this row does not count as saved for it, which leaves one of the
    // two accounts without cash for the past day.
    addMonthEnd(withoutRow, SetupEnd.addDays(-1), "55");
    struct Case {
        const char* name;
        QDate end;
        AppraisalType type;
        int unsaved;
    };
    const Case cases[] = {
        {"the positions of a past day", SetupEnd, AppraisalType::AllOpening, 1},
        {"the bonds alone, which list no cash", SetupEnd, AppraisalType::Bonds, 0},
        {"today's positions, the accounts' own cash", QDate::currentDate(), AppraisalType::AllOpening, 0},
    };
    for (const Case& c : cases) {
        auto engine = newEngine();
        ASSERT_EQ(engine->SetUp(request({withRow, withoutRow}, c.end)), SetupResult::SetUp) << c.name;
        // The count is taken after the appraisal, since what it lists decides the answer: the same
        // accounts and the same past day give 1 for all positions but 0 for bonds.
        engine->nFirstAppraisal(c.type, false, false);
        EXPECT_EQ(engine->missingPrices().unsavedCashAccounts(), c.unsaved) << c.name;
        // Empty means that both parts are empty: one account without saved cash is enough to make
        // the list non-empty, even when no price is missing.
        EXPECT_EQ(engine->missingPrices().isEmpty(), c.unsaved == 0 && engine->missingPrices().GetCount() == 0)
            << c.name;
        if (c.unsaved > 0) {
            EXPECT_EQ(engine->missingPrices().unsavedCashDay(), SetupEnd) << c.name;
        }
    }
}

TEST_P(EngineSetupTest, WhichAccountsAreLoaded)
{
    const qint32 mine = addAccount(5);
    const qint32 mineToo = addAccount(5);
    const qint32 billing = addAccount(5, "0", "0", 3);
    const qint32 theirs = addAccount(6);
    const qint32 stock = addProduct("STOCK");
    // Gives each account a traded product, so a result other than SetUp comes from the choice of
    // accounts and not from NoProduct.
    for (qint32 a : {mine, mineToo, billing, theirs})
        addTrade(a, stock, QDate(2024, 1, 2));

    // A userId of 0 leaves the employee filter off, and an empty list of asked ids means whatever
    // kind and visibility let through. Two of the expectations are easy to misread: ids asked for
    // as theirs, mine come back in the order the accounts were created, and a list of which
    // nothing is visible ends in NoAccount, not in an empty success.
    struct Case { const char* name; QList<qint32> asked; qint32 userId; Visibility visibility; QList<qint32> expected; SetupResult result; };
    const Case cases[] = {
        {"listed, all visible", {theirs, mine}, 0, Visibility::everyone(), {mine, theirs}, SetupResult::SetUp},
        {"another kind is skipped", {mine, billing}, 0, Visibility::everyone(), {mine}, SetupResult::SetUp},
        {"an invisible contact's is skipped", {mine, theirs}, 0, Visibility::owners({5}), {mine}, SetupResult::SetUp},
        {"no id list", {}, 0, Visibility::owners({5}), {mine, mineToo}, SetupResult::SetUp},
        {"one employee's", {}, 6, Visibility::everyone(), {theirs}, SetupResult::SetUp},
        {"nothing visible", {theirs}, 0, Visibility::owners({5}), {}, SetupResult::NoAccount},
    };
    for (const Case& c : cases) {
        auto engine = newEngine();
        SetupRequest r = request(c.asked, SetupEnd, c.visibility);
        r.userId = c.userId;
        EXPECT_EQ(engine->SetUp(r), c.result) << c.name;
        EXPECT_EQ(loadedAccounts(*engine), c.expected) << c.name;
        EXPECT_EQ(engine->accountsLoaded(), c.result == SetupResult::SetUp) << c.name;
    }
}

TEST_P(EngineSetupTest, ResultCodes)
{
    // This account has no trade yet, hence NoProduct. The blank end date below is asked of the
    // same account and still answers BlankDate, so the date takes precedence over the missing
    // product.
    const qint32 account = addAccount(5);
    auto noProduct = newEngine();
    EXPECT_EQ(noProduct->SetUp(request({account}, SetupEnd)), SetupResult::NoProduct);
    EXPECT_FALSE(noProduct->hasCashDebtPositions());

    auto noAccount = newEngine();
    EXPECT_EQ(noAccount->SetUp(request({9999}, SetupEnd)), SetupResult::NoAccount);
    EXPECT_FALSE(noAccount->hasCashDebtPositions());
    EXPECT_FALSE(noAccount->savedCashDebt().has_value());

    auto blank = newEngine();
    EXPECT_EQ(blank->SetUp(request({account}, QDate())), SetupResult::BlankDate);

    // The light set-up folds a blank date and an unknown account into one code. It succeeds for
    // the account without trades, as it loads no products, and the same engine can be used again
    // after its two failures.
    auto light = newEngine();
    EXPECT_EQ(light->GetPortDataQVH(request({account}, QDate())), SetupResult::LightSetupFailed);
    EXPECT_EQ(light->GetPortDataQVH(request({9999}, SetupEnd)), SetupResult::LightSetupFailed);
    EXPECT_EQ(light->GetPortDataQVH(request({account}, SetupEnd)), SetupResult::SetUp);
    EXPECT_FALSE(light->productsLoaded());

    // A failing read is reported once and answered with -1.
    const qint32 stock = addProduct("STOCK");
    // With a trade in place NoProduct is ruled out, so the dropped table decides the result.
    addTrade(account, stock, QDate(2024, 1, 2));
    db().Execute("DROP TABLE balance");
    // Has to exist before the failing call so that the message is collected here.
    ScriptedMessages messages;
    auto failing = newEngine();
    EXPECT_EQ(failing->SetUp(request({account}, SetupEnd)), SetupResult::Error);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(
        QStringLiteral("An error has occurred while preparing to create the report.\n(")))
        << messages.texts().front().toStdString();
}

// A report's cash and debt income takes the office's rates as stored when
// its calculation starts: another workstation stored others after this
// session read its options at logon, and again between two reports.
TEST_P(EngineSetupTest, EachSetUpTakesTheRatesAnotherWorkstationStored)
{
    const qint32 account = addAccount(5, "12000", "30000");
    addTrade(account, addProduct("STOCK"), QDate::currentDate().addYears(-1));
    // Loaded once and not reloaded by the test, so the changed figures in the later rows can come
    // only from what SetUp finds stored.
    OptionsStore session(db());
    session.LoadOptions(5);
    // Works on a second connection and for another user, as another workstation would.
    OptionsStore other(second());
    other.LoadOptions(6);
    // The rows build on each other, so their order matters. Cash of 12000 earns 480 at 4%, 600 at
    // 5% and 300 at 2.5%. Debt of 30000 costs 3150 at 10.5%, which is 9 plus a spread of 1.5; with
    // the call rate at 8 it costs 2850 at 9.5%; with the spread then cut to 0.5 and the 8 still
    // stored it costs 2550 at 8.5%.
    const struct {
        const char* name;
        QList<std::pair<int, QVariant>> stored;  // by the other workstation, before the report
        const char* cashIncome;                   // a year's: 12000 at the money-fund rate
        const char* debtIncome;                   // 30000 (tier 3) at the call money rate plus its spread
    } reports[] = {
        {"as read at logon", {}, "480", "-3150"},
        {"stored after this logon", {{3, QStringLiteral("5")}, {4, QStringLiteral("8")}}, "600", "-2850"},
        {"stored again since the last report", {{3, QStringLiteral("2.5")}, {12, QStringLiteral("0.5")}}, "300",
         "-2550"},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        // The first row stores nothing and so shows the rates as they were at logon.
        if (!r.stored.isEmpty()) {
            ASSERT_TRUE(other.SaveOptions(globalSetupSection(), r.stored, /*shared*/ true));
        }
        SetupRequest report = request({account}, QDate::currentDate());
        report.options = &session;
        auto engine = newEngine();
        ASSERT_EQ(engine->SetUp(report), SetupResult::SetUp);
        EXPECT_EQ(engine->cashDebt()[0].afIncome[12], setupMoney(r.cashIncome));
        EXPECT_EQ(engine->cashDebt()[1].afIncome[12], setupMoney(r.debtIncome));
    }
}

TEST_P(EngineSetupTest, ProductsReloadAfterANewProduct)
{
    const qint32 account = addAccount(5);
    const qint32 held = addProduct("HELD");
    // Not traded by the account, so SetUp leaves it out; it comes in through the explicit list
    // given to LoadProducts.
    const qint32 whatIf = addProduct("WHATIF");
    addTrade(account, held, QDate(2024, 1, 2));
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {held, setupDay(SetupEnd), QVariant::fromValue(*Price::parse("12.5"))});
    auto engine = newEngine();
    ASSERT_EQ(engine->SetUp(request({account}, SetupEnd)), SetupResult::SetUp);
    // Takes back the state that says the end date's prices are in place. The reload is then seen
    // to read them again: the held product has 12.5 from its price row, not its own 10, and the
    // state returns to EndDate.
    engine->setPriceState(PriceState::Own);
    ASSERT_TRUE(engine->LoadProducts(true, {whatIf}));
    ASSERT_EQ(engine->products().size(), 2u);
    EXPECT_EQ(engine->product(held)->price, *Price::parse("12.5"));
    EXPECT_EQ(engine->product(whatIf)->price, Price()) << "no price row on the end date";
    EXPECT_EQ(engine->priceState(), PriceState::EndDate);
}

// Shows how the opening cash decides which older trades are loaded. When it is given or found in a
// month end, a trade from before the period counts only if its lot is still open; when it is
// unknown, the whole history through the end date is loaded.
TEST_P(EngineSetupTest, HistorySetUpOfOneAccount)
{
    const qint32 account = addAccount(5);
    const qint32 stock = addProduct("STOCK");
    // An onHand of 0 marks a lot that is closed, so of the trades before the period only the one
    // with 10 on hand is open.
    const auto add = [&](trading::TransType type, const QDate& day, double onHand = 0) {
        return qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, transdate, carrydate, typeoftrans, qonhand) VALUES (?, ?, ?, ?, ?, ?)",
            {account, stock, setupDay(day), setupDay(day), int(type), onHand}));
    };
    const qint32 closedBefore = add(trading::TransType::Purchase, QDate(2023, 5, 1));
    const qint32 bought = add(trading::TransType::Purchase, QDate(2023, 6, 1), 10);
    const qint32 oldIncome = add(trading::TransType::DividendIncome, QDate(2023, 7, 1));
    const qint32 inPeriod = add(trading::TransType::Sale, QDate(2024, 2, 1));
    // One day after the end, so it belongs in none of the lists below; its id is not kept.
    add(trading::TransType::Purchase, SetupEnd.addDays(1));
    const auto lotIds = [](const GetPortData& engine) {
        QList<qint32> ids;
        for (const trading::Transaction& t : engine.lots())
            ids << t.lPurchaseID;
        return ids;
    };

    auto given = newEngine();
    ASSERT_EQ(given->GetPortData2(request({account}, SetupEnd), true), SetupResult::SetUp);
    EXPECT_TRUE(given->openingCashKnown());
    EXPECT_EQ(given->openingCash(), Currency());
    EXPECT_EQ(lotIds(*given), (QList<qint32>{bought, inPeriod}))
        << "before the period only the trades 0 to 16 of lots open at its start";

    // No opening cash is given and no month end is stored yet, so the closed purchase and the old
    // dividend appear as well.
    auto unknown = newEngine();
    ASSERT_EQ(unknown->GetPortData2(request({account}, SetupEnd), false), SetupResult::SetUp);
    EXPECT_FALSE(unknown->openingCashKnown());
    EXPECT_EQ(lotIds(*unknown), (QList<qint32>{closedBefore, bought, oldIncome, inPeriod}));

    // The period starts on 1 January, so 31 December is the day whose closing cash opens it. This
    // row alone turns the same request from unknown to known and shortens the list of lots again.
    addMonthEnd(account, QDate(2023, 12, 31), "321.5");
    auto fromHistory = newEngine();
    ASSERT_EQ(fromHistory->GetPortData2(request({account}, SetupEnd), false), SetupResult::SetUp);
    EXPECT_TRUE(fromHistory->openingCashKnown());
    EXPECT_EQ(fromHistory->openingCash(), setupMoney("321.5"));
    EXPECT_EQ(lotIds(*fromHistory), (QList<qint32>{bought, inPeriod}));

    auto blankStart = newEngine();
    // Here the start is blank and the end is valid, the reverse of the blank-date case of SetUp.
    SetupRequest noStart = request({account}, SetupEnd);
    noStart.start = QDate();
    EXPECT_EQ(blankStart->GetPortData2(noStart, false), SetupResult::BlankDate);
}

} // namespace
