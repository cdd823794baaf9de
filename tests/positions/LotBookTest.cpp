// The lot positions and closed-lot figures of the position engine, on lots
// in memory: the closes, street deliveries, capital returns and splits a
// lot takes, and what a close of it gains.
#include "positions/LotBook.h"
#include "positions/PortfolioCalc.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::positions;
using tavrell::trading::SecurityType;
using tavrell::trading::SplitRow;
using tavrell::trading::Transaction;
using tavrell::trading::TransType;

namespace {

// Closes name the lot by this id in lBuyID, so it must differ from the ids given to the other
// rows, which start at 2.
constexpr qint32 LotId = 1;
constexpr qint32 StockId = 7;
// The carry date of the usual lot. Splits and capital returns count when dated after it, not on
// it.
const QDate Bought(2024, 1, 2);

// The parse result is dereferenced without a check, here and in lotBookMoney, so the text must be
// a valid number.
Price lotBookPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }
Currency lotBookMoney(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Builds a row as if loaded without any adjustment: the carry date and price equal the trade's,
// and both mortgage factors are 1. Account and product are the same for all rows, so a case has to
// change them to make a row foreign to the lot.
Transaction row(qint32 id, TransType type, const QDate& day, double quantity, const char* price = "30")
{
    Transaction t;
    t.lPurchaseID = id;
    t.lAcctID = 1;
    t.lProdID = StockId;
    t.nTypeOfTrans = int(type);
    t.TransDate = t.sCarryDate = QDateTime(day, QTime(0, 0));
    t.fBuySellQuant = quantity;
    t.fUnitPrice = t.fCarryPrice = lotBookPrice(price);
    t.fOrigMortFactor = t.fCurrMortFactor = 1;
    return t;
}

/// The lot of every case: 100 shares at 30, bought on 2 January 2024.
Transaction lotOf(TransType type = TransType::Purchase, double quantity = 100)
{
    return row(LotId, type, Bought, quantity);
}

// The price defaults to 31, one above the lot's 30, so a sale of 40 closes 1240 unless the case
// gives another price.
Transaction closeOf(qint32 id, TransType type, const QDate& day, double quantity, const char* price = "31")
{
    Transaction t = row(id, type, day, quantity, price);
    t.lBuyID = LotId;
    return t;
}

// The amount per share travels in the unit price and the quantity is 0. Account index and id are
// moved together: index 0 goes with id 1, the account of the lot, and index 1 with id 2.
Transaction returnOf(qint32 id, const QDate& day, const char* perShare, qint32 accountIndex = 0)
{
    Transaction t = row(id, TransType::CapitalReturn, day, 0, perShare);
    t.nAcctIndex = accountIndex;
    t.lAcctID = accountIndex + 1;
    return t;
}

// The flag alone does not make a row a what-if trade for a Book; the row must also stand last and
// be counted in whatIfCount.
Transaction whatIf(Transaction t)
{
    t.bWhatIfFlag = true;
    return t;
}

// The ratio multiplies the quantity and divides the price: 1.5 takes 100 shares at 30 to 150 at
// 20. With rounding set, the new quantity is cut to the given number of decimals.
SplitRow splitOn(const QDate& day, double ratio, bool rounding = false, int decimals = 0)
{
    SplitRow s;
    // Gives splits on different days of one year different ids.
    s.id = day.dayOfYear();
    s.prodId = StockId;
    s.splitDate = QDateTime(day, QTime(0, 0));
    s.quantFactor = ratio;
    s.basisFactor = 1;
    s.rounding = rounding;
    s.decimals = decimals;
    return s;
}

/// The lots as the engine keeps them when it reads them.
std::vector<LoadedLot> asLoaded(std::span<const Transaction> rows)
{
    std::vector<LoadedLot> loaded;
    for (const Transaction& t : rows)
        loaded.push_back(LoadedLot::of(t));
    return loaded;
}

/// A book of `rows` (the lot first) whose last `whatIfs` rows are what-if trades.
struct Book {
    // Holds all rows, what-if trades included. The members are initialised in the order they are
    // declared, and entered and whatIfs are both copied from this vector, so it must stay first.
    std::vector<Transaction> working;
    std::vector<LoadedLot> entered;
    std::vector<Transaction> whatIfs;
    std::vector<SplitRow> splits;
    // Must stay last, because it is built from the four vectors above.
    LotBook book;
    // The last whatIfCount rows go to whatIfs and the ones before them to entered. The count must
    // not exceed the number of rows, or the unsigned subtraction wraps around.
    Book(std::vector<Transaction> rows, std::vector<SplitRow> splitRows, size_t whatIfCount = 0)
        : working(std::move(rows))
        , entered(asLoaded(std::span<const Transaction>(working).first(working.size() - whatIfCount)))
        , whatIfs(working.end() - qsizetype(whatIfCount), working.end())
        , splits(std::move(splitRows))
        , book(working, entered, whatIfs, splits)
    {
    }
};

// One lot with the trades and splits that act on it, the date to position it through, and the
// state expected afterwards. The trailing members have defaults, so most cases can leave them out.
struct PositionCase {
    const char* name;
    std::vector<Transaction> rows; ///< the lot first
    std::vector<SplitRow> splits;
    // Trades and splits on this date still count: with a sale of 40 on 10 March, through 9 March
    // leaves 100 on hand and through 10 March leaves 60.
    QDate through;
    double onHand;
    // The part of the quantity on hand that the client holds. Deliveries between street and client
    // move it without changing the total: 50 out from the street and 20 back leave 30 at home and
    // 100 on hand.
    double atHome;
    const char* adjustedPrice;
    // The sum of quantity times price over the closes taken. It is negative for covers, where
    // money is paid: 100 covered at 20 give -2000. Street deliveries add nothing.
    const char* closedAmount;
    QDate closedOn; ///< null: dtClosed untouched
    // Expected on the lot afterwards, not an input: a what-if close must mark the lot it closes.
    bool whatIfLot = false;
    // SplitsOnly leaves out closes and capital returns: the lot of 100 at 30 ends at 200 and 15
    // despite a sale of 40 and a return of 2.
    LotPositionMode mode = LotPositionMode::Full;
    size_t whatIfs = 0;
    // Passed to positionLot. On a mortgage product a capital return does not lower the price, so
    // it stays 30 rather than going to 28.
    bool mortgage = false;
};

const QDate March10(2024, 3, 10);
const QDate March31(2024, 3, 31);

// A capital return lowers the adjusted price when it is dated after the lot, in the same account
// and on the same long or short side; the cases break these conditions one at a time. On a shared
// date a split goes before a close: 100 shares become 200, the sale of 150 leaves 50, and 150 x 31
// = 4650 is closed. A lot with trade quantity 0 takes no closes, yet the split still halves its
// price to 15.
std::vector<PositionCase> positionCases()
{
    using T = TransType;
    // A remainder below 0.00001 counts as closed: 99.999991 sold leaves 0 and sets the closing
    // date. Selling 120 of 100 gives 0, not -20, and ends the walk. The delivery behind it carries
    // the what-if flag, so an unmarked lot shows that it was not reached. Rounding a split cuts
    // the fraction: 101 x 1.5 = 151.5 becomes 151.
    return {
        {"trade quantity 0: only splits", {lotOf(T::Purchase, 0), closeOf(2, T::Sale, March10, 10)},
         {splitOn(QDate(2024, 2, 1), 2)}, March31, 0, 0, "15", "0", {}},
        {"close after the date", {lotOf(), closeOf(2, T::Sale, March10, 40)}, {}, March10.addDays(-1), 100, 0, "30",
         "0", {}},
        {"close on the date", {lotOf(), closeOf(2, T::Sale, March10, 40)}, {}, March10, 60, 0, "30", "1240", {}},
        {"split after the date", {lotOf()}, {splitOn(QDate(2024, 4, 1), 2)}, March31, 100, 0, "30", "0", {}},
        {"split on the lot's date", {lotOf()}, {splitOn(Bought, 2)}, March31, 100, 0, "30", "0", {}},
        {"split on a close's date comes first", {lotOf(), closeOf(2, T::Sale, March10, 150)}, {splitOn(March10, 2)},
         March31, 50, 0, "15", "4650", {}},
        {"closed to within 0.00001", {lotOf(), closeOf(2, T::Sale, March10, 99.999991, "10")}, {}, March31, 0, 0, "30",
         "999.9999", March10},
        {"over-closed, later trades unseen",
         {lotOf(), closeOf(2, T::Sale, March10, 120, "10"), whatIf(closeOf(3, T::DeliverOutFromStreet, March31, 5))},
         {}, March31, 0, 0, "30", "1200", March10},
        {"short lot and its cover", {lotOf(T::ShortSale), closeOf(2, T::ShortCover, March10, 100, "20")}, {}, March31,
         0, 0, "30", "-2000", March10},
        {"short lot partly covered", {lotOf(T::ShortSale), closeOf(2, T::ShortCover, March10, 40, "20")}, {}, March31,
         60, 0, "30", "-800", {}},
        {"valued short lot and its cover", {lotOf(T::ShortSale, -100), closeOf(2, T::ShortCover, March10, 100, "20")},
         {}, March31, 0, 0, "30", "-2000", March10},
        {"written option expires", {lotOf(T::OptionWrite), closeOf(2, T::OptionExpire, March10, 100, "0")}, {},
         March31, 0, 0, "30", "0", March10},
        {"bought option expires", {lotOf(), closeOf(2, T::OptionExpire, March10, 100, "0")}, {}, March31, 0, 0, "30",
         "0", March10},
        {"street deliveries", {lotOf(), closeOf(2, T::DeliverOutFromStreet, March10, 50), closeOf(3, T::DeliverInToStreet, March31, 20)},
         {}, March31, 100, 30, "30", "0", {}},
        {"delivered in to the client", {lotOf(T::DeliverInToClient)}, {}, March31, 100, 100, "30", "0", {}},
        {"delivery out from the client", {lotOf(T::DeliverInToClient), closeOf(2, T::DeliverOutFromClient, March10, 40)},
         {}, March31, 60, 60, "30", "1240", {}},
        {"capital return after the lot", {lotOf(), returnOf(2, March10, "2")}, {}, March31, 100, 0, "28", "0", {}},
        {"capital return on a mortgage product", {lotOf(), returnOf(2, March10, "2")}, {}, March31, 100, 0, "30", "0",
         {}, false, LotPositionMode::Full, 0, true},
        {"capital return on the other side",
         {lotOf(), [] { Transaction r = returnOf(2, March10, "2"); r.bIsShortFlag = true; return r; }()}, {}, March31,
         100, 0, "30", "0", {}},
        {"capital return of another account", {lotOf(), returnOf(2, March10, "2", 1)}, {}, March31, 100, 0, "30", "0",
         {}},
        {"capital return on the lot's date", {lotOf(), returnOf(2, Bought, "2")}, {}, March31, 100, 0, "30", "0", {}},
        {"what-if close marks the lot", {lotOf(), whatIf(closeOf(2, T::Sale, March10, 40))}, {}, March31, 60, 0, "30",
         "1240", {}, true, LotPositionMode::Full, 1},
        {"splits only", {lotOf(), closeOf(2, T::Sale, March10, 40), returnOf(3, March10, "2")},
         {splitOn(QDate(2024, 2, 1), 2)}, March31, 200, 0, "15", "0", {}, false, LotPositionMode::SplitsOnly},
        {"3 for 2 on 100 shares", {lotOf()}, {splitOn(QDate(2024, 2, 1), 1.5, true, 0)}, March31, 150, 0, "20", "0",
         {}},
        {"3 for 2 on 101 shares", {lotOf(TransType::Purchase, 101)}, {splitOn(QDate(2024, 2, 1), 1.5, true, 0)},
         March31, 151, 0, "20", "0", {}},
    };
}

// Runs positionLot on a copy of the first row and compares quantities, adjusted price, closed
// amount, closing date and what-if mark with the case.
TEST(LotBookPosition, EdgeCases)
{
    for (const PositionCase& c : positionCases()) {
        SCOPED_TRACE(c.name);
        Book b(c.rows, c.splits, c.whatIfs);
        Transaction lot = b.working.front();
        // An arbitrary value that shows whether the call resets the field: a full run must put -1
        // there, a run for splits only must leave the 3.
        lot.nBuyIdx = 3;
        const Currency closed = b.book.positionLot(lot, c.mode, c.through, c.mortgage);
        EXPECT_NEAR(lot.fQuanOnHand, c.onHand, 1e-9);
        EXPECT_NEAR(lot.fHeldAtHome, c.atHome, 1e-9);
        EXPECT_EQ(lot.fAdjUnitPrice.toPlain(), lotBookPrice(c.adjustedPrice).toPlain());
        EXPECT_EQ(closed.toString(), lotBookMoney(c.closedAmount).toString());
        // A lot that is not fully closed keeps the zero date, which is what a null closedOn stands
        // for.
        EXPECT_EQ(lot.dtClosed.date(), c.closedOn.isValid() ? c.closedOn : trading::transZeroDate().date());
        EXPECT_EQ(lot.bWhatIfFlag, c.whatIfLot);
        if (c.mode == LotPositionMode::Full) {
            EXPECT_EQ(lot.nBuyIdx, -1);
            // The trade prices follow the adjusted ones once they differ.
            EXPECT_EQ(lot.fUnitPrice.toPlain(), lot.fAdjUnitPrice.toPlain());
        } else {
            EXPECT_EQ(lot.nBuyIdx, 3);
            EXPECT_EQ(lot.fUnitPrice.toPlain(), "30");
        }
    }
}

// The same Transaction is positioned three times, through later and later dates. After the second
// run its unit price is already 13; a third run building on that would give 13 / 2 - 2 = 4.5. The
// result must therefore come from the lot as entered.
TEST(LotBookPosition, RepositioningThroughAnotherDateStartsAfresh)
{
    Book b({lotOf(), returnOf(2, QDate(2024, 2, 10), "2"), closeOf(3, TransType::Sale, March10, 40)},
           {splitOn(QDate(2024, 2, 1), 2)});
    Transaction lot = b.working.front();
    b.book.positionLot(lot, LotPositionMode::Full, QDate(2024, 1, 31), false);
    // The split on 1 February lies after this date, so the lot is still as bought.
    EXPECT_EQ(lot.fQuanOnHand, 100);
    b.book.positionLot(lot, LotPositionMode::Full, QDate(2024, 2, 29), false);
    EXPECT_EQ(lot.fQuanOnHand, 200);
    EXPECT_EQ(lot.fAdjUnitPrice.toPlain(), "13"); // 30 / 2 - 2
    // The split gives 200 shares and the sale takes 40 of them, leaving 160. The closed amount is
    // 40 x 31 = 1240; the price remains at 13, as a sale does not change it.
    const Currency closed = b.book.positionLot(lot, LotPositionMode::Full, March31, false);
    EXPECT_EQ(lot.fQuanOnHand, 160);
    EXPECT_EQ(lot.fAdjUnitPrice.toPlain(), "13");
    EXPECT_EQ(lot.fCarryPrice.toPlain(), "13");
    EXPECT_EQ(closed.toString(), lotBookMoney("1240").toString());
}

// The index holds positions in the book, loaded rows first and what-if rows after them, but sorts
// the closes of a lot by date.
TEST(LotBookPosition, ClosesAreIndexedByLotInDateOrder)
{
    // A what-if close behind every loaded row, and a capital return added after the positions.
    Book b({lotOf(), closeOf(2, TransType::Sale, QDate(2024, 3, 20), 10), row(3, TransType::Purchase, Bought, 5),
            returnOf(4, QDate(2024, 2, 1), "1"), whatIf(closeOf(5, TransType::Sale, QDate(2024, 3, 1), 10))},
           {}, 1);
    // The what-if close of 1 March is at position 4, behind the four loaded rows, yet it precedes
    // the loaded close of 20 March at position 1.
    const std::span<const qint32> closes = b.book.closesOf(LotId);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0], 4);
    EXPECT_EQ(closes[1], 1);
    ASSERT_EQ(b.book.capitalReturnsOf(0, 0).size(), 1u);
    // Row 3 is a purchase of its own that no close names, so its list is empty rather than an
    // error.
    EXPECT_TRUE(b.book.closesOf(3).empty());
    qint32 at = -1;
    // A what-if row is found by its id too, and its position counts on from the loaded rows.
    ASSERT_TRUE(b.book.enteredLot(5, &at).has_value());
    EXPECT_EQ(at, 4);
    EXPECT_EQ(b.book.enteredLot(LotId, &at), lotOf());
    EXPECT_EQ(at, 0);
    // An unknown id gives an empty optional. The position argument can be left out.
    EXPECT_FALSE(b.book.enteredLot(99).has_value());
}

// The engine keeps a loaded lot in a compact form and makes its working lots
// from it again and again: every field the loader sets must come back as read.
TEST(LoadedLotTest, EveryFieldTheLoaderSetsComesBack)
{
    // The fields of one type get different values, so that a field dropped or swapped with another
    // in the compact form makes the comparison fail. A field added to the loader needs a line here
    // as well.
    Transaction t;
    t.lPurchaseID = 11;
    t.lAcctID = 12;
    t.lProdID = 13;
    t.lBuyID = 14;
    t.nAcctIndex = 15;
    t.nProdIndex = 16;
    t.nTypeOfTrans = 17;
    t.nSubTypeOfTrans = 18;
    t.nCurrency = 19;
    t.nSecyType = 20;
    t.nAssetClass = 21;
    t.nRiskCat = 22;
    t.TransDate = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    // The entry time has hours, minutes and seconds, where the other dates are at midnight, so a
    // form that keeps just the day would be noticed.
    t.DateEntered = QDateTime(QDate(2024, 1, 3), QTime(9, 30, 15));
    t.sCarryDate = QDateTime(QDate(2024, 1, 4), QTime(0, 0));
    t.sOrigFactorDate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    t.sCurrFactorDate = QDateTime(QDate(2024, 1, 6), QTime(0, 0));
    t.fBuySellQuant = 1.5;
    t.fQuanOnHand = 2.5;
    t.fHeldAtHome = 3.5;
    t.fOrigMortFactor = 0.75;
    t.fCurrMortFactor = 0.625;
    t.fYTM = 4.25;
    t.fYTC = 5.125;
    // Eight decimals, so that a loss of precision in a stored price shows.
    t.fUnitPrice = lotBookPrice("30.12345678");
    t.fAdjUnitPrice = lotBookPrice("31.5");
    t.fAdjPerShareFees = lotBookPrice("0.01");
    t.fCarryPrice = lotBookPrice("32.25");
    t.fAdjCarryPrice = lotBookPrice("33");
    t.fCurrPrice = lotBookPrice("34.5");
    t.fCommissions = lotBookMoney("9.95");
    t.fMiscFees = lotBookMoney("1.10");
    t.fSecFees = lotBookMoney("0.02");
    // One flag is set at a time. With all of them set together, two flags exchanged in the compact
    // form would still compare equal.
    for (bool Transaction::*flag : {&Transaction::bWhatIfFlag, &Transaction::bExFromPerfFlag, &Transaction::bRecIsModFlag,
                                    &Transaction::bIsModelFlag, &Transaction::bIsShortFlag, &Transaction::bHeldAtHomeFlag,
                                    &Transaction::bFromDistFlag, &Transaction::bReinvestFlag}) {
        Transaction flagged = t;
        flagged.*flag = true;
        EXPECT_EQ(LoadedLot::of(flagged).toTransaction(), flagged);
    }
    EXPECT_EQ(LoadedLot::of(t).toTransaction(), t);
}

// Passed to closedLot, which takes the security type from it. Type 9 is mapped to mortgage for
// these tests; other values count as common stock.
SecurityType lotBookBaseType(const Transaction& t)
{
    return t.nSecyType == 9 ? SecurityType::Mortgage : SecurityType::CommonStock;
}

// A lot and the close to be valued, with the figures closedLot must write into the close. Gain and
// loss are both given as positive amounts, and at least one of them is 0.
struct ClosedCase {
    const char* name;
    std::vector<Transaction> rows; ///< the lot first, the close last
    std::vector<SplitRow> splits;
    // The figures are checked for this result as well, even when it is not Done.
    ClosedLotResult result;
    const char* proceeds;
    const char* cost;
    const char* gain;
    const char* loss;
    // Gain or loss divided by the size of the cost, scaled to a year of 365 days. It is 0 when the
    // close is on the purchase day or the cost is 0, where the division has no meaning.
    double appreciation;
    HoldingPeriod held;
};

Transaction withFees(Transaction t, const char* commission)
{
    t.fCommissions = lotBookMoney(commission);
    return t;
}

// Moves the carry date along with the trade date, since closedLot reports the lot's carry date as
// the date bought.
Transaction lotBoughtOn(const QDate& day, TransType type = TransType::Purchase)
{
    Transaction t = lotOf(type);
    t.TransDate = t.sCarryDate = QDateTime(day, QTime(0, 0));
    return t;
}

// Gain is proceeds less cost throughout. Both are negative on the short side, so one rule serves:
// covering at 25 what was sold at 30 gives -2500 - (-3000) = 500. Deliveries out report their own
// set of holding periods, apart from those of sales and covers.
std::vector<ClosedCase> closedCases()
{
    using T = TransType;
    const QDate sold(2024, 7, 1); // 181 days after 2 January 2024
    // Fees enter both sides: 40 x 40 - 5 = 1595 in proceeds against 40/100 of 3010 = 1204 in cost.
    // After a 2 for 1 split, 50 shares are a quarter of the lot and cost 750. A capital return of
    // 2 lowers the cost of 100 shares to 2800. A split of ratio 0 leaves no quantity to share the
    // cost over, so the cost is 0, all of the 3100 is gain and the result says so.
    return {
        {"sale of part of a lot", {withFees(lotOf(), "10"), withFees(closeOf(2, T::Sale, sold, 40, "40"), "5")}, {},
         ClosedLotResult::Done, "1595", "1204", "391", "0", 391.0 / 1204 * 365 / 181, HoldingPeriod::ShortTerm},
        {"sale at a loss", {lotOf(), closeOf(2, T::Sale, sold, 100, "20")}, {}, ClosedLotResult::Done, "2000", "3000",
         "0", "1000", -1000.0 / 3000 * 365 / 181, HoldingPeriod::ShortTerm},
        {"sale on the purchase day", {lotOf(), closeOf(2, T::Sale, Bought, 100, "31")}, {}, ClosedLotResult::Done,
         "3100", "3000", "100", "0", 0, HoldingPeriod::ShortTerm},
        {"sale after a split", {lotOf(), closeOf(2, T::Sale, sold, 50, "20")}, {splitOn(QDate(2024, 2, 1), 2)},
         ClosedLotResult::Done, "1000", "750", "250", "0", 250.0 / 750 * 365 / 181, HoldingPeriod::ShortTerm},
        {"capital return of the lot's account", {lotOf(), returnOf(3, QDate(2024, 3, 1), "2"), closeOf(2, T::Sale, sold, 100, "31")},
         {}, ClosedLotResult::Done, "3100", "2800", "300", "0", 300.0 / 2800 * 365 / 181, HoldingPeriod::ShortTerm},
        {"capital returns of another account and before the purchase",
         {returnOf(4, QDate(2023, 6, 1), "3"), lotOf(), returnOf(3, QDate(2024, 3, 1), "2", 1),
          closeOf(2, T::Sale, sold, 100, "31")},
         {}, ClosedLotResult::Done, "3100", "3000", "100", "0", 100.0 / 3000 * 365 / 181, HoldingPeriod::ShortTerm},
        {"split of ratio 0", {lotOf(), closeOf(2, T::Sale, sold, 100, "31")}, {splitOn(QDate(2024, 2, 1), 0)},
         ClosedLotResult::NoQuantityAfterSplits, "3100", "0", "3100", "0", 0, HoldingPeriod::ShortTerm},
        {"short lot covered below its price", {lotOf(T::ShortSale), closeOf(2, T::ShortCover, sold, 100, "25")}, {},
         ClosedLotResult::Done, "-2500", "-3000", "500", "0", 500.0 / 3000 * 365 / 181, HoldingPeriod::ShortTerm},
        {"short lot covered above its price", {lotOf(T::ShortSale), closeOf(2, T::ShortCover, sold, 50, "36")}, {},
         ClosedLotResult::Done, "-1800", "-1500", "0", "300", -300.0 / 1500 * 365 / 181, HoldingPeriod::ShortTerm},
        {"written option expires", {lotOf(T::OptionWrite), closeOf(2, T::OptionExpire, sold, 100, "0")}, {},
         ClosedLotResult::Done, "0", "-3000", "3000", "0", 3000.0 / 3000 * 365 / 181, HoldingPeriod::ShortTerm},
        {"delivery out, long term", {lotBoughtOn(QDate(2021, 1, 4)), closeOf(2, T::DeliverOut, sold, 100, "31")}, {},
         ClosedLotResult::Done, "3100", "3000", "100", "0", 100.0 / 3000 * 365 / QDate(2021, 1, 4).daysTo(sold),
         HoldingPeriod::DeliveredLongTerm},
        {"delivery out short above its price, medium term",
         {lotBoughtOn(QDate(1996, 9, 2), T::ShortSale), closeOf(2, T::DeliverOutShort, QDate(1997, 10, 1), 100, "31")},
         {}, ClosedLotResult::Done, "-3100", "-3000", "0", "100", -100.0 / 3000 * 365 / 394,
         HoldingPeriod::DeliveredMediumTerm},
        {"short lot delivered in, delivered out below its price",
         {lotOf(T::DeliverInShort), closeOf(2, T::DeliverOutShort, sold, 40, "25")}, {}, ClosedLotResult::Done,
         "-1000", "-1200", "200", "0", 200.0 / 1200 * 365 / 181, HoldingPeriod::DeliveredShortTerm},
        {"delivery out from the client, short term", {lotOf(), closeOf(2, T::DeliverOutFromClient, sold, 100, "31")},
         {}, ClosedLotResult::Done, "3100", "3000", "100", "0", 100.0 / 3000 * 365 / 181,
         HoldingPeriod::DeliveredShortTerm},
    };
}

// The close is valued on a copy, so the rows in the book stay as entered.
TEST(LotBookClosedLot, GainCostAndHoldingPeriod)
{
    for (const ClosedCase& c : closedCases()) {
        SCOPED_TRACE(c.name);
        Book b(c.rows, c.splits);
        Transaction close = b.working.back();
        // The second argument is the position of the close in the book; in these cases it is the
        // last row.
        EXPECT_EQ(b.book.closedLot(close, qint32(b.working.size() - 1), lotBookBaseType), c.result);
        EXPECT_EQ(close.fBasisCost.toString(), lotBookMoney(c.proceeds).toString());
        EXPECT_EQ(close.fPurchCost.toString(), lotBookMoney(c.cost).toString());
        EXPECT_EQ(close.fGain.toString(), lotBookMoney(c.gain).toString());
        EXPECT_EQ(close.fLoss.toString(), lotBookMoney(c.loss).toString());
        EXPECT_NEAR(close.fAnnSimpleApprec, c.appreciation, 1e-9);
        EXPECT_EQ(close.nShortTerm, int(c.held));
        // The lot is the first row except in the case that puts an early capital return before it,
        // where it is the second.
        EXPECT_EQ(close.sDateBought, b.working[c.rows.front().nTypeOfTrans == int(TransType::CapitalReturn) ? 1 : 0].sCarryDate);
    }
}

// The cost of a part closed is whole cents, so that a row's cost and gain
// add up to its proceeds, and the parts of a lot sold piece by piece add up
// to the lot's cost: 160 bought for 21,012.40 (131.19 and 22.00 commission).
TEST(LotBookClosedLot, EachPartCostsWholeCentsAndThePartsAddUpToTheLot)
{
    struct Case {
        const char* name;
        std::vector<SplitRow> splits;
        std::vector<double> sold;
        std::vector<const char*> costs;
    };
    // Without a split the parts are 45, 100 and 15 of 160. With the split after the first sale,
    // the 115 left become 230, sold as 100 and 130. The middle part is then 6566.375 before
    // rounding: taken as 6566.38, the three costs would come to 21,012.41, a cent too much.
    const Case cases[] = {
        {"three sales", {}, {45, 100, 15}, {"5909.74", "13132.75", "1969.91"}},
        {"a split between the sales", {splitOn(QDate(2024, 4, 1), 2)}, {45, 100, 130}, {"5909.74", "6566.37", "8536.29"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Transaction> rows{withFees(row(LotId, TransType::Purchase, Bought, 160, "131.19"), "22")};
        // The sales fall on 10 March, 10 May and 10 July, so the split of 1 April separates the
        // first from the others. Sale i gets id i + 2 and position i + 1, behind the lot.
        for (size_t i = 0; i < c.sold.size(); ++i)
            rows.push_back(closeOf(qint32(i + 2), TransType::Sale, QDate(2024, 3 + 2 * int(i), 10), c.sold[i], "130"));
        Book b(rows, c.splits);
        Currency costs;
        for (size_t i = 0; i < c.sold.size(); ++i) {
            Transaction close = b.working[i + 1];
            ASSERT_EQ(b.book.closedLot(close, qint32(i + 1), lotBookBaseType), ClosedLotResult::Done);
            EXPECT_EQ(close.fPurchCost.toString(), lotBookMoney(c.costs[i]).toString()) << i;
            // Must hold for every part, to the cent: a row's cost plus gain less loss equals its
            // proceeds.
            EXPECT_EQ((close.fPurchCost + close.fGain - close.fLoss).toString(), close.fBasisCost.toString()) << i;
            costs += close.fPurchCost;
        }
        EXPECT_EQ(costs.toString(), lotBookMoney("21012.40").toString());
    }
}

// A capital return of 2 per share would lower the cost to 2800 on a stock; on a mortgage it must
// stay 3000.
TEST(LotBookClosedLot, MortgageReturnsLeaveTheCost)
{
    Transaction lot = lotOf();
    lot.nSecyType = 9;
    Book b({lot, returnOf(3, QDate(2024, 3, 1), "2"), closeOf(2, TransType::Sale, QDate(2024, 7, 1), 100, "31")}, {});
    Transaction close = b.working.back();
    // The lot and the close both carry type 9, so they agree on being a mortgage.
    close.nSecyType = 9;
    ASSERT_EQ(b.book.closedLot(close, 2, lotBookBaseType), ClosedLotResult::Done);
    EXPECT_EQ(close.fPurchCost.toString(), lotBookMoney("3000").toString());
}

// The close stands ahead of its lot in the book. closedLot looks for the lot among the rows before
// the close, finds none and must leave the close untouched.
TEST(LotBookClosedLot, CloseNamingNoLotBeforeItKeepsItsValues)
{
    Book b({closeOf(2, TransType::Sale, March10, 10), lotOf()}, {});
    Transaction close = b.working.front();
    // Values other than the defaults, so that a reset to zero on the failing path would be seen.
    close.fBasisCost = lotBookMoney("12.5");
    close.nShortTerm = 1;
    const Transaction before = close;
    EXPECT_EQ(b.book.closedLot(close, 0, lotBookBaseType), ClosedLotResult::LotNotFound);
    EXPECT_EQ(close, before);
    Transaction unnamed = before;
    // This id occurs nowhere in the book, so the lookup fails whatever the order of the rows.
    unnamed.lBuyID = 99;
    EXPECT_EQ(b.book.closedLot(unnamed, -1, lotBookBaseType), ClosedLotResult::LotNotFound);
    EXPECT_EQ(unnamed.fBasisCost, before.fBasisCost);
}

} // namespace
