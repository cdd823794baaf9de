// The cross reference screening on the position engine: the products a
// request chooses, the never-held lots, the walk over each account's lots
// and the summaries its groups leave, and the account ids of a list.
#include "ScreeningFixture.h"

#include "analysis/CrossReference.h"
#include "catalog/RptContainer.h"
#include "reports/render/EngineRecordColumns.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::test;
using performance::HowHeld;

namespace {

// Fixture for screening tests that run nFirstCrossReference on a fresh light engine. The screening
// leaves its result in two places: selected lots in the engine's reportRows, and accounts without
// trades in the returned neverHeld list. AssignCrossRefAccounts and AssignCrossRefData then need
// both the screening and the same engine, so a test keeps the pair together.
class CrossReferenceTest : public ScreeningFixture {
protected:
    // Account id to account number, handed to selectedLots so that expected strings can read like
    // "TWO|40|0". Accounts made through newAccount directly are not entered here, so tests that
    // compare selectedLots create theirs with named.
    QHash<qint32, QString> names;

    qint32 named(const char* number)
    {
        const qint32 id = newAccount(number);
        names.insert(id, QString::fromLatin1(number));
        return id;
    }
    // The category fields productType and industrySector keep their defaults here, so the product
    // list decides what is screened. Aggregation is on unless a test turns it off; the report
    // tests do so because AssignCrossRefData can aggregate later.
    static CrossReferenceRequest holdsOf(const QList<qint32>& products, HowHeld code, bool aggregate = true)
    {
        CrossReferenceRequest r;
        r.products = products;
        r.howHeld = code;
        r.aggregate = aggregate;
        return r;
    }
    /// A new account that bought 10 of `product` at 10 on 2 January 2024 and
    /// sold them in two parts: 4 at 15 on `first`, 6 at 16 on `second`.
    qint32 soldInParts(const char* number, qint32 product, const QDate& first, const QDate& second)
    {
        const qint32 account = named(number);
        const qint32 lot = buy(account, product, QDate(2024, 1, 2), 10, "10");
        // Both sales name the same purchase, so the lot is open until `second`, which is its
        // closing date. The figures are a cost of 10 x 10 = 100, proceeds of 4 x 15 + 6 x 16 = 156
        // and a gain of 56.
        sell(account, product, lot, first, 4, "15");
        sell(account, product, lot, second, 6, "16");
        return account;
    }
    /// The symbols of the products of the selected lots, in lot order.
    static QStringList selectedSymbols(const positions::GetPortData& engine)
    {
        // reportRows holds purchase ids, not positions in lots(), so the lots are matched by
        // lPurchaseID. The result follows the order of the engine's lots, whatever order the ids
        // were selected in.
        const QSet<qint32> selected(engine.reportRows().begin(), engine.reportRows().end());
        QStringList out;
        for (const trading::Transaction& lot : engine.lots())
            if (selected.contains(lot.lPurchaseID))
                out << engine.products().at(size_t(lot.nProdIndex)).symbol;
        return out;
    }
    /// The selected lot of `account` (the first one).
    static const trading::Transaction* selectedOf(const positions::GetPortData& engine, qint32 account)
    {
        // The result points at the engine's own lot, so it may be used only while that engine
        // lives and its lots stay unchanged. It is null when the account has no selected lot,
        // which is why callers assert it before reading fields.
        const QSet<qint32> selected(engine.reportRows().begin(), engine.reportRows().end());
        for (const trading::Transaction& lot : engine.lots())
            if (lot.lAcctID == account && selected.contains(lot.lPurchaseID))
                return &lot;
        return nullptr;
    }
};
TAVRELL_BOTH_ENGINES(CrossReferenceTest);

TEST_P(CrossReferenceTest, NothingIsGatheredWithoutAProduct)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        CrossReferenceRequest request;
    };
    // DoesNotHold is the code that lists accounts without trades, so it is the strict choice here:
    // a category or product that matches nothing must not turn every account into one that never
    // held it.
    CrossReferenceRequest noType = holdsOf({}, HowHeld::DoesNotHold);
    noType.productType = 99;
    const Case cases[] = {
        {"a category no product has", noType},
        {"a product that does not exist", holdsOf({999999}, HowHeld::DoesNotHold)},
        {"no product named", holdsOf({}, HowHeld::CurrentlyHolds)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case, because the selection is kept in the engine and would otherwise
        // carry over into the next case.
        auto engine = lightEngine({accountPat, accountSam});
        const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), c.request);
        // Finding no product is reported through noProducts and is not an error, so the message
        // stays empty. Callers have to look at the flag, as an empty selection alone can also mean
        // that nobody matched.
        EXPECT_TRUE(s.noProducts);
        EXPECT_TRUE(s.message.isEmpty()) << s.message.toStdString();
        EXPECT_TRUE(s.neverHeld.empty());
        EXPECT_TRUE(engine->reportRows().isEmpty());
        EXPECT_TRUE(AssignCrossRefAccounts(s, *engine).isEmpty());
    }
}

TEST_P(CrossReferenceTest, WhoHasNoTradeOfAProductNeverHeldIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Left without a single trade, so that for this product all three accounts count as never
    // having held it.
    const qint32 unsold = newProduct("NONE");
    const qint32 income = newProduct("INC");
    const qint32 earner = named("EARN");
    // Dividends only: the account has rows of the product, but no lot.
    post(earner, income, TransType::DividendIncome, QDate(2024, 2, 1), 0, "3");
    struct Case {
        const char* name;
        qint32 product;
        HowHeld code;
        QList<qint32> neverHeld;
        QList<qint32> accounts;
    };
    // The dividend separates two questions. EARN has a row for INC, so it is missing from the
    // never-held accounts, yet it has no lot, so EverHeld does not select it either. An account
    // with income alone therefore appears under neither code.
    const Case cases[] = {
        {"no trade: every account never held it", unsold, HowHeld::DoesNotHold, {accountPat, accountSam, earner},
         {accountPat, accountSam, earner}},
        {"no trade, currently holds: nobody", unsold, HowHeld::CurrentlyHolds, {}, {}},
        {"income rows are rows: not never held", income, HowHeld::DoesNotHold, {accountPat, accountSam},
         {accountPat, accountSam}},
        {"income rows are no lot", income, HowHeld::EverHeld, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({accountPat, accountSam, earner});
        const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({c.product}, c.code));
        QList<qint32> never;
        // A never-held entry stands for an account and product without a purchase: its purchase id
        // is 0, its quantity is 0, and nShortTerm is 2, the value the report shows as
        // xref.whenheld for such rows.
        for (const trading::Transaction& lot : s.neverHeld) {
            never << lot.lAcctID;
            EXPECT_EQ(lot.lPurchaseID, 0);
            EXPECT_EQ(lot.nShortTerm, 2);
            EXPECT_EQ(lot.fDispQuant, 0);
            EXPECT_EQ(lot.fCurrPrice, *Price::parse(QStringLiteral("20"))) << "the product's price, dated";
        }
        EXPECT_EQ(never, c.neverHeld);
        // Never-held entries stay out of the engine's selection, as they have no purchase id to
        // select by. The account list on the next line has to draw on the screening as well as the
        // engine.
        EXPECT_TRUE(engine->reportRows().isEmpty());
        EXPECT_EQ(AssignCrossRefAccounts(s, *engine), c.accounts);
    }
}

TEST_P(CrossReferenceTest, AnIndustryCodeTakesTheTenThousandCodesFromIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The codes lie on and just outside the edges of the two ranges tested. From 20000 the range
    // runs to 29999, so 19999 and 30000 fall out; from 20100 it runs to 30099, so 20000 and 30100
    // fall out. Each product takes its code as its symbol, and Pat buys one share so that
    // CurrentlyHolds can select it.
    for (int industry : {19999, 20000, 25000, 29999, 30000, 30099, 30100}) {
        const qint32 p = newProduct(QByteArray::number(industry).constData(), "20", 1, 0, industry);
        buy(accountPat, p, QDate(2024, 2, 1), 1);
    }
    // Has an industry code inside both ranges but a different product type, so it shows whether
    // the type condition narrows the industry condition. A type of -1 leaves types unrestricted,
    // and TYPE2 then appears with the others.
    const qint32 other = newProduct("TYPE2", "20", 2, 0, 25000);
    buy(accountPat, other, QDate(2024, 2, 1), 1);
    struct Case {
        const char* name;
        int industry;
        int type;
        QStringList symbols;
    };
    const Case cases[] = {
        {"20000", 20000, -1, {"20000", "25000", "29999", "TYPE2"}},
        {"20100", 20100, -1, {"25000", "29999", "30000", "30099", "TYPE2"}},
        {"20000 of type 2: the categories and each other", 20000, 2, {"TYPE2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({accountPat});
        // ACME is put in the product list on purpose. Pat holds it, so it would show up among the
        // symbols if the list were added to the categories.
        CrossReferenceRequest r = holdsOf({product}, HowHeld::CurrentlyHolds);
        r.industrySector = c.industry;
        r.productType = c.type;
        const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), r);
        EXPECT_FALSE(s.noProducts);
        QStringList got = selectedSymbols(*engine);
        // The symbols arrive in lot order, so they are sorted to compare with the expected lists,
        // where digits come before letters and TYPE2 is last.
        got.sort();
        EXPECT_EQ(got, c.symbols) << "the product list (ACME) is ignored beside categories: "
                                  << got.join(u',').toStdString();
    }
}

TEST_P(CrossReferenceTest, CurrentHoldingsGroupRunsOfOpenLots)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    // Two open purchases with nothing between them form one run of 40. The cost is 30 x 10 + 10 x
    // 20 = 500, or 12.5 a share; at the price of 25 the value is 1000, the gain 500 and the
    // percentage 500 / 500 = 100.
    const qint32 two = named("TWO");
    buy(two, p, QDate(2024, 1, 2), 30, "10");
    buy(two, p, QDate(2024, 1, 3), 10, "20");
    // The first 5 shares are sold on 3 January, between the purchases of 2 and 4 January that stay
    // open. That close splits the open lots into two runs, so even aggregated the account gives
    // summaries of 30 and 10 instead of one of 40.
    const qint32 split = named("SPLIT");
    const qint32 early = buy(split, p, QDate(2024, 1, 1), 5, "10");
    buy(split, p, QDate(2024, 1, 2), 30, "10");
    sell(split, p, early, QDate(2024, 1, 3), 5);
    buy(split, p, QDate(2024, 1, 4), 10, "20");
    struct Case {
        const char* name;
        bool aggregate;
        QStringList selected;
    };
    const Case cases[] = {
        {"aggregated: one summary per run", true, {"TWO|40|0", "SPLIT|30|0", "SPLIT|10|0"}},
        {"each open lot by itself", false, {"TWO|30|0", "TWO|10|0", "SPLIT|30|0", "SPLIT|10|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({two, split});
        const CrossReferenceScreening s =
            nFirstCrossReference(*engine, db(), holdsOf({p}, HowHeld::CurrentlyHolds, c.aggregate));
        EXPECT_EQ(selectedLots(*engine, names), c.selected);
        // SPLIT has two selected lots in both cases, yet its id is returned once.
        EXPECT_EQ(AssignCrossRefAccounts(s, *engine), (QList<qint32>{two, split}));
        // The figures below belong to the summary of a run. Without aggregation the first selected
        // lot of TWO is the plain purchase of 30, to which they do not apply.
        if (!c.aggregate)
            continue;
        const trading::Transaction* summary = selectedOf(*engine, two);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->fOrigPrice, *Price::parse(QStringLiteral("12.5"))) << "weighted by quantity";
        EXPECT_EQ(summary->fBasisCost, Currency::fromUnits(500));
        EXPECT_EQ(summary->fMarketVal, Currency::fromUnits(1000));
        EXPECT_EQ(summary->fGainLoss, Currency::fromUnits(500));
        EXPECT_DOUBLE_EQ(summary->fPercentGL, 100);
    }
}

TEST_P(CrossReferenceTest, EverHeldSelectsEachAccountOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    // Two positions opened and closed one after the other. They are expected as one summary: costs
    // of 100 + 50 = 150, proceeds of 150 + 60 = 210, a gain of 60 and 60 / 150 = 40 percent.
    const qint32 sold = named("SOLD");
    const qint32 first = buy(sold, p, QDate(2024, 1, 1), 10, "10");
    sell(sold, p, first, QDate(2024, 1, 2), 10, "15");
    const qint32 second = buy(sold, p, QDate(2024, 1, 3), 5, "10");
    sell(sold, p, second, QDate(2024, 1, 4), 5, "12");
    // AFTER sold before buying what it holds, and BEFORE sold after. Between them they check that
    // an open holding stands for the account whichever side of it the closed lot lies on.
    const qint32 after = named("AFTER");
    const qint32 gone = buy(after, p, QDate(2024, 1, 1), 10);
    sell(after, p, gone, QDate(2024, 1, 2), 10);
    buy(after, p, QDate(2024, 1, 3), 7);
    const qint32 before = named("BEFORE");
    buy(before, p, QDate(2024, 1, 1), 7);
    const qint32 later = buy(before, p, QDate(2024, 1, 2), 10);
    sell(before, p, later, QDate(2024, 1, 3), 10);

    auto engine = lightEngine({sold, after, before});
    const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({p}, HowHeld::EverHeld));
    // The last figure is 0 for an open holding and 1 for a closed one. SOLD holds nothing, so its
    // 10 + 5 shares make one closed summary; the other two show the 7 they still hold and leave
    // the sold 10 out of the quantity.
    EXPECT_EQ(selectedLots(*engine, names), (QStringList{"SOLD|15|1", "AFTER|7|0", "BEFORE|7|0"}));
    const trading::Transaction* former = selectedOf(*engine, sold);
    ASSERT_TRUE(former);
    EXPECT_EQ(former->fBasisCost, Currency::fromUnits(150)) << "both purchases";
    // In a closed summary fSoldQuant carries the money received, not a number of shares, and so it
    // is compared as a currency amount.
    EXPECT_EQ(Currency::fromDouble(former->fSoldQuant), Currency::fromUnits(210)) << "both sales";
    EXPECT_EQ(former->fGainLoss, Currency::fromUnits(60));
    EXPECT_DOUBLE_EQ(former->fPercentGL, 40);
    // With nothing left to value, the market value is zero although the product has a price of 25.
    EXPECT_EQ(former->fMarketVal, Currency());
    EXPECT_EQ(AssignCrossRefAccounts(s, *engine), (QList<qint32>{sold, after, before}));
}

TEST_P(CrossReferenceTest, HeldBetweenDatesCountsWhatClosedFromTheStart)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    const qint32 closedBefore = named("MARCH");
    const qint32 a = buy(closedBefore, p, QDate(2024, 1, 2), 10);
    sell(closedBefore, p, a, QDate(2024, 3, 1), 10);
    const qint32 closedAfter = named("JULY");
    const qint32 b = buy(closedAfter, p, QDate(2024, 1, 2), 10);
    sell(closedAfter, p, b, QDate(2024, 7, 1), 10);
    // Bought before the period and never sold, so it has no closing date to compare with the
    // start. An open lot counts as held in the period.
    const qint32 holding = named("HOLDS");
    buy(holding, p, QDate(2024, 1, 2), 3);

    // The set-up moves the start to the first of its month.
    auto engine = lightEngine({closedBefore, closedAfter, holding}, QDate::currentDate(), QDate(2024, 6, 15));
    const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({p}, HowHeld::HeldBetweenDates));
    // The effective start is 1 June. MARCH closed on 1 March and drops out, while JULY closed on 1
    // July and is selected as a closed position, although both bought on the same day before the
    // period.
    EXPECT_EQ(selectedLots(*engine, names), (QStringList{"JULY|10|1", "HOLDS|3|0"}));
    EXPECT_EQ(AssignCrossRefAccounts(s, *engine), (QList<qint32>{closedAfter, holding}));
}

TEST_P(CrossReferenceTest, HeldBetweenDatesCountsALotSoldInPartsByItsLastClose)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    // Sold in two parts, both from the start on.
    const qint32 parts = soldInParts("PARTS", p, QDate(2024, 7, 1), QDate(2024, 8, 1));
    // Two lots, each sold on its own, the first before the start.
    const qint32 lots = named("LOTS");
    const qint32 b = buy(lots, p, QDate(2024, 1, 2), 5);
    const qint32 c = buy(lots, p, QDate(2024, 1, 3), 5);
    sell(lots, p, b, QDate(2024, 3, 1), 5);
    // This second sale, on 1 July, closes the whole position after the start of 1 June. The
    // summary is then judged by that date and takes in the lot sold in March too, so LOTS is
    // expected with 5 + 5 = 10 shares and not 5.
    sell(lots, p, c, QDate(2024, 7, 1), 5);
    // Sold in two parts before the start: not held in the period.
    const qint32 early = soldInParts("EARLY", p, QDate(2024, 2, 1), QDate(2024, 3, 1));

    auto engine = lightEngine({parts, lots, early}, QDate::currentDate(), QDate(2024, 6, 15));
    const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({p}, HowHeld::HeldBetweenDates));
    // PARTS closed on 1 August, so both parts count and the quantity is the full 10. EARLY closed
    // on 1 March, before the start, and is absent from the lots and from the account ids.
    EXPECT_EQ(selectedLots(*engine, names), (QStringList{"PARTS|10|1", "LOTS|10|1"}));
    EXPECT_EQ(AssignCrossRefAccounts(s, *engine), (QList<qint32>{parts, lots}));
}

TEST_P(CrossReferenceTest, ASummaryMovedOnToACloseShowsWhatThePositionCost)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    const qint32 parts = soldInParts("PARTS", p, QDate(2024, 7, 1), QDate(2024, 8, 1));
    struct Case {
        const char* name;
        HowHeld code;
        bool aggregate;
    };
    // The lot was sold in two parts but was one purchase, so both cases expect the same single
    // summary of 10 shares, with or without aggregation.
    const Case cases[] = {
        {"ever held, aggregated", HowHeld::EverHeld, true},
        {"ever held, a row a lot", HowHeld::EverHeld, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({parts});
        nFirstCrossReference(*engine, db(), holdsOf({p}, c.code, c.aggregate));
        const trading::Transaction* summary = selectedOf(*engine, parts);
        ASSERT_TRUE(summary);
        // The unit cost is the purchase's, never the last sale's 16.
        EXPECT_EQ(summary->fOrigPrice.toString(2), QStringLiteral("10.00"));
        EXPECT_EQ(summary->fDispQuant, 10);
        EXPECT_EQ(summary->fBasisCost.toString(2), QStringLiteral("100.00"));
        // Gain over both sales: 4 x 15 + 6 x 16 = 156 received, less the cost of 100. Counting the
        // last sale alone would give a different figure.
        EXPECT_EQ(summary->fGainLoss.toString(2), QStringLiteral("56.00"));
    }
}

TEST_P(CrossReferenceTest, FormerlyHeldSummariesAndTheClosedLimit)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    const qint32 free = named("FREE");
    // Bought at a price of 0, so the gain of 50 cannot be divided by a cost. The percentage is
    // fixed at 100 for that case.
    const qint32 gift = buy(free, p, QDate(2024, 1, 2), 10, "0");
    sell(free, p, gift, QDate(2024, 2, 1), 10, "5");
    const qint32 tiny = named("TINY");
    // This lot is never sold, but its quantity is exactly at the limit below which a position
    // counts as closed. The limit itself belongs to the closed side, so TINY is formerly held with
    // the mark 1.
    buy(tiny, p, QDate(2024, 1, 2), 0.00001);
    const qint32 small = named("SMALL");
    // Just above the limit, so it is a current holding. Together with TINY it pins the comparison
    // from both sides: 0.00001 is closed and 0.00002 is open.
    buy(small, p, QDate(2024, 1, 2), 0.00002);
    struct Case {
        const char* name;
        HowHeld code;
        QStringList selected;
    };
    const Case cases[] = {
        {"formerly held: no cost gives 100 percent", HowHeld::FormerlyHeld, {"FREE|10|1", "TINY|1e-05|1"}},
        {"currently holds: 0.00001 is nothing", HowHeld::CurrentlyHolds, {"SMALL|2e-05|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({free, tiny, small});
        nFirstCrossReference(*engine, db(), holdsOf({p}, c.code));
        EXPECT_EQ(selectedLots(*engine, names), c.selected);
        if (c.code != HowHeld::FormerlyHeld)
            continue;
        const trading::Transaction* former = selectedOf(*engine, free);
        ASSERT_TRUE(former);
        EXPECT_EQ(former->fGainLoss, Currency::fromUnits(50));
        EXPECT_DOUBLE_EQ(former->fPercentGL, 100);
    }
}

TEST_P(CrossReferenceTest, AnAccountNeverHoldingTwoProductsIsListedOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 one = newProduct("ONE");
    const qint32 two = newProduct("TWO");
    auto engine = lightEngine({accountPat});
    const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({one, two}, HowHeld::DoesNotHold));
    // One entry per account and product, so Pat has two. AssignCrossRefAccounts has to drop the
    // repeat, since a list wants account ids and not pairs.
    EXPECT_EQ(s.neverHeld.size(), 2u);
    EXPECT_EQ(AssignCrossRefAccounts(s, *engine), QList<qint32>{accountPat});
}

TEST_P(CrossReferenceTest, RowsComeNeverHeldFirstAndAggregatesAreMadeOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 unsold = newProduct("NONE", "7");
    auto engine = lightEngine({accountPat, accountSam});
    // The request leaves aggregation off, so the selection stays in single lots and the last
    // argument of AssignCrossRefData alone decides how rows are written. ACME has trades for both
    // accounts, so it adds no never-held entry.
    CrossReferenceScreening s =
        nFirstCrossReference(*engine, db(), holdsOf({product, unsold}, HowHeld::DoesNotHold, false));
    catalog::RptContainer rc;
    for (const char* column : {"accounts.accnum", "products.symbol", "xref.whenheld", "xref.fDispQuant", "xref.fCurrPrice"})
        rc.AddField(QString::fromLatin1(column));
    reports::EngineRecordColumns records(db(), *engine, maps);
    const QStringList columns{"accounts.accnum", "products.symbol", "xref.whenheld", "xref.fDispQuant"};
    // Neither Pat nor Sam sold ACME: nothing formerly held, only the never-held rows.
    for (bool aggregate : {false, true}) {
        SCOPED_TRACE(aggregate ? "aggregated" : "tax lots");
        EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, aggregate));
        EXPECT_EQ(rowsOf(rc, columns), (QStringList{"P-1|NONE|2|0", "S-1|NONE|2|0"}));
    }
    // Cols reads the current row, so the container is put back on its first row before the price
    // of NONE is read from it.
    rc.MoveFirst();
    EXPECT_EQ(rc.Cols(QStringLiteral("xref.fCurrPrice")).value<Price>(), *Price::parse(QStringLiteral("7")));

    // Currently holds: the selection, aggregated once and written again alike.
    s = nFirstCrossReference(*engine, db(), holdsOf({product}, HowHeld::CurrentlyHolds, false));
    // Pat's ACME lots of 10 and 1 become one row of 11; Sam's single lot of 5 stays as it is.
    EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, true));
    const QStringList first = rowsOf(rc, columns);
    EXPECT_EQ(first, (QStringList{"P-1|ACME|0|11", "S-1|ACME|0|5"}));
    EXPECT_TRUE(engine->aggregatedCurrent());
    // A copy, because the next call receives the same screening and could change it. Writing
    // aggregated rows a second time must reuse the summaries; adding the lots in again would make
    // Pat's 11 grow.
    const std::vector<trading::Transaction> made = s.aggregated;
    EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, true));
    EXPECT_EQ(rowsOf(rc, columns), first);
    EXPECT_EQ(s.aggregated, made);
    // Going back to tax lots after aggregating still gives 10 and 1 for Pat, so making the
    // summaries must leave the figures of the lots themselves untouched.
    EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, false));
    EXPECT_EQ(rowsOf(rc, columns), (QStringList{"P-1|ACME|0|10", "P-1|ACME|0|1", "S-1|ACME|0|5"}));

    // A table without screening columns still gets a row per selected lot.
    catalog::RptContainer plain;
    plain.AddField(QStringLiteral("accounts.accnum"));
    EXPECT_TRUE(AssignCrossRefData(s, *engine, plain, records, false));
    EXPECT_EQ(rowsOf(plain, {"accounts.accnum"}), (QStringList{"P-1", "P-1", "S-1"}));

    // No selection and no never-held lots: no row, and true.
    s = nFirstCrossReference(*engine, db(), holdsOf({product}, HowHeld::FormerlyHeld, false));
    EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, true));
    // The container still held rows from the earlier calls, so a count of 0 also shows that
    // AssignCrossRefData clears it before writing.
    EXPECT_EQ(rc.RecordCount(), 0);
}

TEST_P(CrossReferenceTest, TheReportShowsEachFormerlyHeldPositionOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    const qint32 none = named("NONE");
    const qint32 one = named("ONE");
    // The inner buy returns the purchase id that the sale closes. Cost 40, proceeds 50, gain 10.
    sell(one, p, buy(one, p, QDate(2024, 1, 2), 10, "4"), QDate(2024, 2, 1), 10, "5");
    const qint32 two = named("TWO");
    sell(two, p, buy(two, p, QDate(2024, 1, 2), 10, "4"), QDate(2024, 2, 1), 10, "5");
    // A second position closed after the first: cost 10, proceeds 15, gain 5. Aggregated with the
    // earlier one it gives 15 shares, cost 50, proceeds 65 and gain 15, the sums of the two tax
    // lot rows.
    sell(two, p, buy(two, p, QDate(2024, 3, 1), 5, "2"), QDate(2024, 4, 1), 5, "3");
    const qint32 part = named("PART");
    // Sells 4 of 10 and keeps 6. Such an account is neither a former holder nor one that never
    // held the product, so no expected row mentions it.
    sell(part, p, buy(part, p, QDate(2024, 1, 2), 10, "4"), QDate(2024, 2, 1), 4, "5");

    catalog::RptContainer rc;
    const QStringList columns{"accounts.accnum", "xref.whenheld", "xref.fDispQuant", "xref.fBasisCost",
                              "xref.fSoldQuant", "xref.fGainLoss"};
    for (const QString& c : columns)
        rc.AddField(c);
    // Each sold lot once with its own figures, so that the rows add up to
    // the position; aggregated, one row per position.
    const QStringList soldLots{"ONE|1|10|40.00|50|10.00", "TWO|1|10|40.00|50|10.00", "TWO|1|5|10.00|15|5.00"};
    const QStringList positions{"ONE|1|10|40.00|50|10.00", "TWO|1|15|50.00|65|15.00"};
    const QString neverHeld = QStringLiteral("NONE|2|0|0.00|0|0.00");
    struct Case {
        const char* name;
        HowHeld code;
        bool aggregate;
        QStringList rows;
    };
    const Case cases[] = {
        {"formerly held, tax lots", HowHeld::FormerlyHeld, false, soldLots},
        {"formerly held, aggregated", HowHeld::FormerlyHeld, true, positions},
        {"does not hold, tax lots", HowHeld::DoesNotHold, false, QStringList{neverHeld} + soldLots},
        {"does not hold, aggregated", HowHeld::DoesNotHold, true, QStringList{neverHeld} + positions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = lightEngine({none, one, two, part});
        reports::EngineRecordColumns records(db(), *engine, maps);
        // The screening is asked for single lots in all four cases; c.aggregate goes to
        // AssignCrossRefData alone. If the screening had already summed the lots, the tax lot rows
        // could no longer show each sale with its own figures.
        CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({p}, c.code, false));
        EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, c.aggregate));
        EXPECT_EQ(rowsAsRead(rc, columns), c.rows);
        // TWO sold two lots but is listed once. For DoesNotHold the never-held account comes ahead
        // of the former holders, the same order as the rows.
        const QList<qint32> formerly{one, two};
        EXPECT_EQ(AssignCrossRefAccounts(s, *engine),
                  c.code == HowHeld::DoesNotHold ? QList<qint32>{none} + formerly : formerly);
    }
}

TEST_P(CrossReferenceTest, AFailedReadSelectsNothingAndSaysWhere)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Built before the column is renamed, so that the failure comes from the screening's read of
    // the trades and not from setting up the engine.
    auto engine = lightEngine({accountPat, accountSam});
    // The trades cannot be read once their table lacks a column the lots need.
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice TO carryprice_gone");
    const CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({product}, HowHeld::CurrentlyHolds));
    // The checks from here on are EXPECTs, which do not leave the test when they fail, so the
    // rename that restores the table below is still reached.
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("Error accessing the transaction records.\n"))) << s.message.toStdString();
    EXPECT_TRUE(engine->reportRows().isEmpty());
    EXPECT_TRUE(AssignCrossRefAccounts(s, *engine).isEmpty());
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice_gone TO carryprice");
}

} // namespace

// Each account holds 7 shares, and what differs is where the closed lots lie around that purchase.
// The holding must keep its own figures: cost 7 x 10 = 70, value 7 x 25 = 175 and gain 105.
TEST_P(CrossReferenceTest, TheEverHeldReportShowsEachHoldingAsHeldApartFromWhatWasSold)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 p = newProduct("XYZ", "25");
    // Holds 7 bought at 10, and sold 10 bought later at 10 for 15 each.
    const qint32 before = named("BEFORE");
    buy(before, p, QDate(2024, 1, 1), 7);
    const qint32 later = buy(before, p, QDate(2024, 1, 2), 10);
    sell(before, p, later, QDate(2024, 1, 3), 10);
    // Sold 10 first, then bought the 7 it holds.
    const qint32 after = named("AFTER");
    sell(after, p, buy(after, p, QDate(2024, 1, 1), 10), QDate(2024, 1, 2), 10);
    buy(after, p, QDate(2024, 1, 3), 7);
    // Sold 10, bought 5, bought the 7 it holds, then sold the 5: the
    // holding is its own row, not the 5 sold since, nor an empty summary.
    const qint32 between = named("BETWEEN");
    sell(between, p, buy(between, p, QDate(2024, 1, 1), 10, "4"), QDate(2024, 1, 2), 10, "5");
    const qint32 five = buy(between, p, QDate(2024, 1, 3), 5, "2");
    buy(between, p, QDate(2024, 1, 4), 7);
    sell(between, p, five, QDate(2024, 1, 5), 5, "3");

    catalog::RptContainer rc;
    const QStringList columns{"accounts.accnum", "xref.whenheld", "xref.fDispQuant", "xref.fBasisCost",
                              "xref.fMarketVal", "xref.fSoldQuant", "xref.fGainLoss"};
    for (const QString& c : columns)
        rc.AddField(c);
    // Aggregated as in tax lots: the 7 held with their value, the 10 sold
    // with their proceeds, never one "held" row of 17 shares.
    const QStringList rows{"BEFORE|0|7|70.00|175.00|0|105.00", "BEFORE|1|10|100.00|0.00|150|50.00",
                           "AFTER|0|7|70.00|175.00|0|105.00", "BETWEEN|0|7|70.00|175.00|0|105.00"};
    // One set of expected rows serves both ways of writing. Aggregating may not join BEFORE's open
    // 7 with its sold 10, whose row has a cost of 100, proceeds of 150 and a gain of 50.
    for (bool aggregate : {false, true}) {
        SCOPED_TRACE(aggregate ? "aggregated" : "tax lots");
        auto engine = lightEngine({before, after, between});
        reports::EngineRecordColumns records(db(), *engine, maps);
        CrossReferenceScreening s = nFirstCrossReference(*engine, db(), holdsOf({p}, HowHeld::EverHeld, false));
        EXPECT_TRUE(AssignCrossRefData(s, *engine, rc, records, aggregate));
        EXPECT_EQ(rowsAsRead(rc, columns), rows);
    }
}
