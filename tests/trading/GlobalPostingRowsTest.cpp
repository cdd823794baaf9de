/*
 * Drives GlobalPostingRows against a database through PostingDbTest and checks the trans rows it
 * leaves, then checks the helper functions that turn user input and dates into posting terms. The
 * database tests share one pattern: open a new account, note the highest trans id, call one
 * posting method, and read back only rows with a higher id, so cases in one table cannot see each
 * other's rows. Where a holder has both sides, the long row is expected before the short one, and
 * the short row carries 16 in its flags. The helper tests at the end are plain tables and need no
 * database.
 */
#include "support/ScriptedMessages.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/GlobalPostingRows.h"

#include "GlobalPostingTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

class GlobalPostingRowsTest : public PostingDbTest {
protected:
    // Sets only the id and symbol; a test that depends on the security type or factor sets it on
    // its own copy before building the rows.
    PostingProduct stockProduct() const
    {
        PostingProduct p;
        p.id = office->stock;
        p.symbol = QStringLiteral("STK");
        return p;
    }
    // The result refers to the caller's product, so pass a named object that lives as long as the
    // rows; a temporary would leave them with a dangling reference. The holder is taken by
    // non-const reference because a posting can write back to it, as AddDistributionLots does with
    // longRemainder.
    GlobalPostingRows rowsFor(const PostingProduct& product, HolderPosition& holder)
    {
        return GlobalPostingRows(db(), product, holder, PostingToday.addDays(-1), office->ids);
    }
    // Posts an opening trade at 10 and returns its row id, which is the highest id in trans once
    // the post succeeds. The check is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value.
    qint32 lot(qint32 acct, TransType type, double quantity)
    {
        EXPECT_EQ(office->post(PostingOffice::trade(acct, office->stock, type, quantity, "10", day(2, 1))),
                  PostingResult::Done);
        return lastTransId(db());
    }
};
TAVRELL_BOTH_ENGINES(GlobalPostingRowsTest);

TEST_P(GlobalPostingRowsTest, IncomeRowsPerSide)
{
    ScriptedMessages messages;
    struct Expected {
        TransType type;
        qint32 flags;
        double quantity;
        const char* unitPrice;
    };
    struct Case {
        const char* name;
        double longQty;
        double shortQty;
        TransType longType;
        TransType shortType;
        SecurityType security;
        double factor;
        std::vector<Expected> rows;
    };
    const Case cases[] = {
        {"both sides", 150, 30, TransType::DividendIncome, TransType::DividendShort, SecurityType::CommonStock, 1,
         {{TransType::DividendIncome, 0, 150, "0.25"}, {TransType::DividendShort, 16, 30, "0.25"}}},
        {"long only", 150, 0, TransType::InterestIncome, TransType::InterestShort, SecurityType::CommonStock, 1,
         {{TransType::InterestIncome, 0, 150, "0.25"}}},
        {"short capital return negated", 0, 30, TransType::CapitalReturn, TransType::CapitalReturn,
         SecurityType::CommonStock, 1, {{TransType::CapitalReturn, 16, 30, "-0.25"}}},
        {"short of another type stays positive", 0, 30, TransType::CapGainsDist, TransType::CapGainsDist,
         SecurityType::CommonStock, 1, {{TransType::CapGainsDist, 16, 30, "0.25"}}},
        {"mortgage at its factor", 1000, 0, TransType::InterestIncome, TransType::InterestShort,
         SecurityType::Mortgage, 0.5, {{TransType::InterestIncome, 0, 500, "0.25"}}},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        // The table's cases run in one database, so this id marks where the current case's rows
        // begin.
        const qint32 before = lastTransId(db());
        PostingProduct product = stockProduct();
        product.securityType = c.security;
        product.factor = c.factor;
        HolderPosition holder{.acctId = acct, .longQty = c.longQty, .shortQty = c.shortQty};
        auto rows = rowsFor(product, holder);
        EXPECT_EQ(rows.PostIncomeTrans(day(3, 1).date(), price("0.25"), c.longType, c.shortType), PostingResult::Done)
            << c.name;
        const std::vector<StoredRow> got = storedRows(db(), office->stock, before);
        // The count has to stop the test when it is wrong, since the loop below uses one index for
        // both the stored and the expected rows.
        ASSERT_EQ(got.size(), c.rows.size()) << c.name << describeRows(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].acct, acct) << c.name;
            EXPECT_EQ(got[i].type, int(c.rows[i].type)) << c.name << " row " << i;
            EXPECT_EQ(got[i].flags, c.rows[i].flags) << c.name << " row " << i;
            EXPECT_DOUBLE_EQ(got[i].quantity, c.rows[i].quantity) << c.name << " row " << i;
            EXPECT_EQ(got[i].onHand, 0.0) << c.name << " row " << i;
            EXPECT_EQ(got[i].unitPrice, price(c.rows[i].unitPrice)) << c.name << " row " << i;
            // The carry price follows the unit price, including its sign for the negated capital
            // return.
            EXPECT_EQ(got[i].carryPrice, got[i].unitPrice) << c.name << " row " << i;
        }
    }
}

// 150 x 0.3333 is 49.995 and 30 x 0.3333 is 9.999, so the balance must be 39.996. Rounding either
// amount to cents before adding it would give a different result.
TEST_P(GlobalPostingRowsTest, IncomeMovesTheCashExactly)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    HolderPosition holder{.acctId = acct, .longQty = 150, .shortQty = 30};
    const PostingProduct product = stockProduct();  // the rows keep a reference to it
    auto rows = rowsFor(product, holder);
    ASSERT_EQ(rows.PostIncomeTrans(day(3, 1).date(), price("0.3333"), TransType::DividendIncome,
                                   TransType::DividendShort),
              PostingResult::Done);
    // 150 x 0.3333 received, 30 x 0.3333 paid.
    EXPECT_EQ(office->cash(acct), money("39.996"));
}

// Shares are quantity x amount / unit price, cut to the allowed decimals: 10987 x 0.1 / 100 is
// 10.987, which becomes 10.98 at two decimals. When the unit price is 0, or the cut leaves 0
// shares, no row is written and the result is still Done.
TEST_P(GlobalPostingRowsTest, ReinvestmentBuysWhatTheIncomePays)
{
    ScriptedMessages messages;
    struct Case {
        const char* name;
        double longQty;
        double shortQty;
        const char* amount;
        const char* unitPrice;
        RoundDown roundDown;
        std::vector<double> shares; ///< long row first
    };
    const Case cases[] = {
        {"both sides", 100, 40, "0.5", "10", std::nullopt, {5, 2}},
        {"unit price 0", 100, 40, "0.5", "0", std::nullopt, {}},
        {"12.34 at 100 rounded to nothing", 1234, 0, "0.01", "100", 0, {}},
        {"10.987 cut to 10.98", 10987, 0, "0.1", "100", 2, {10.98}},
        {"300,000 shares at 4 decimals", 700001, 0, "1", "3", 4, {233333.6666}},
        {"no rounding keeps every decimal", 3, 0, "1", "4", std::nullopt, {0.75}},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({.closedCash = false});
        const qint32 before = lastTransId(db());
        HolderPosition holder{.acctId = acct, .longQty = c.longQty, .shortQty = c.shortQty};
        PostingProduct product = stockProduct();
        // The factor must be stored on the row without scaling the shares of this product: 100 x
        // 0.5 / 10 stays 5, not 3.75.
        product.factor = 0.75;
        auto rows = rowsFor(product, holder);
        const ReinvestTerms terms{price(c.unitPrice), day(3, 2).date(), c.roundDown};
        EXPECT_EQ(rows.PostReinvestTrans(terms, price(c.amount)), PostingResult::Done) << c.name;
        const std::vector<StoredRow> got = storedRows(db(), office->stock, before);
        ASSERT_EQ(got.size(), c.shares.size()) << c.name << describeRows(got);
        for (size_t i = 0; i < got.size(); ++i) {
            // With both sides held, the short row is the second one; with nothing long, it would
            // be the first.
            const bool isShort = c.longQty == 0 || i == 1;
            EXPECT_EQ(got[i].type, int(isShort ? TransType::ShortSale : TransType::Purchase)) << c.name;
            // A reinvestment row carries 128, and the short side adds its 16 to make 144.
            EXPECT_EQ(got[i].flags, isShort ? 144 : 128) << c.name;
            EXPECT_DOUBLE_EQ(got[i].quantity, c.shares[i]) << c.name;
            EXPECT_DOUBLE_EQ(got[i].onHand, c.shares[i]) << c.name;
            EXPECT_EQ(got[i].unitPrice, price(c.unitPrice)) << c.name;
        }
        if (!got.empty()) {
            // This reads the first new row and counts on its id following directly after `before`.
            EXPECT_EQ(db().scalar("SELECT currmortfactor FROM trans WHERE id = ?", {before + 1}).toDouble(), 0.75)
                << c.name;
        }
    }
}

// The closing type depends on both the lot and the price. A short sale is covered even at 0,
// whereas a purchase expires at 0 and is sold at any of the other prices tried. The flag 16
// follows the side of the lot, so an expired option write has it and an expired purchase does not.
TEST_P(GlobalPostingRowsTest, ClosingTypesAndFlags)
{
    ScriptedMessages messages;
    struct Case {
        const char* name;
        TransType lotType;
        const char* price;
        TransType closeType;
        qint32 flags;
    };
    const Case cases[] = {
        {"short sale at 0", TransType::ShortSale, "0", TransType::ShortCover, 16},
        {"short sale at a price", TransType::ShortSale, "5", TransType::ShortCover, 16},
        {"option write at 0", TransType::OptionWrite, "0", TransType::OptionExpire, 16},
        {"purchase at 0", TransType::Purchase, "0", TransType::OptionExpire, 0},
        {"purchase at a price", TransType::Purchase, "1", TransType::Sale, 0},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 lotId = lot(acct, c.lotType, 20);
        // The open lot is described by hand: lPurchaseID names the row to close and fQuanOnHand
        // says how much of it, here the full 20.
        Transaction open;
        open.lAcctID = acct;
        open.lProdID = office->stock;
        open.lPurchaseID = lotId;
        open.nTypeOfTrans = int(c.lotType);
        open.fQuanOnHand = 20;
        HolderPosition holder{.acctId = acct};
        const PostingProduct product = stockProduct();  // the rows keep a reference to it
        auto rows = rowsFor(product, holder);
        EXPECT_EQ(rows.PostClosingTrans(open, day(4, 1).date(), price(c.price)), PostingResult::Done) << c.name;
        // Reading from after lotId leaves out the opening trade, so the closing row is the only
        // one expected.
        const std::vector<StoredRow> got = storedRows(db(), office->stock, lotId);
        ASSERT_EQ(got.size(), 1u) << c.name << describeRows(got);
        EXPECT_EQ(got[0].type, int(c.closeType)) << c.name;
        EXPECT_EQ(got[0].flags, c.flags) << c.name;
        // The closing row points back to its lot through buyId, and the lot's own on-hand quantity
        // must drop to 0 in the same posting.
        EXPECT_EQ(got[0].buyId, lotId) << c.name;
        EXPECT_EQ(got[0].quantity, 20) << c.name;
        EXPECT_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lotId}).toDouble(), 0.0)
            << c.name << ": the lot is closed";
    }
}

TEST_P(GlobalPostingRowsTest, ClosingALotThatIsGoneIsRefused)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({});
    Transaction gone;
    gone.lAcctID = acct;
    gone.lProdID = office->stock;
    // No trans row has this id, so there is no lot to reduce. Any result other than Done is
    // accepted.
    gone.lPurchaseID = 99999;
    gone.fQuanOnHand = 5;
    HolderPosition holder{.acctId = acct};
    const PostingProduct product = stockProduct();  // the rows keep a reference to it
    auto rows = rowsFor(product, holder);
    EXPECT_NE(rows.PostClosingTrans(gone, day(4, 1).date(), price("1")), PostingResult::Done);
}

// The unit price is the side's basis divided by the new shares before they are cut: 1000 / (150 x
// 0.333) = 20.02002002. Cutting 49.95 to 49 leaves that price alone and hands 0.95 x 20.02002002 =
// 19.019 to longRemainder. With both sides, 1000 / 200 and 100 / 20 both give 5. When there are no
// new shares, no lot is written and the remainder is 0, not the full basis.
TEST_P(GlobalPostingRowsTest, DistributionLotsKeepTheBasisOfWhatIsCut)
{
    const qint32 newProduct = office->product("NEW");
    struct Case {
        const char* name;
        double longQty;
        double shortQty;
        double sharesPerShare;
        RoundDown roundDown;
        std::vector<double> shares;
        const char* unitPrice;
        const char* longRemainder;
    };
    const Case cases[] = {
        // 49.95 new shares carry the 1,000 of basis; the 0.95 cut off keeps its 19.019.
        {"150 at 0.333 cut to 49", 150, 0, 0.333, 0, {49}, "20.02002002", "19.019"},
        {"no rounding", 150, 0, 0.333, std::nullopt, {49.95}, "20.02002002", "0"},
        {"no new shares", 150, 0, 0, 0, {}, "0", "0"},
        {"both sides", 100, 10, 2, std::nullopt, {200, 20}, "5", "0"},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({});
        const qint32 before = lastTransId(db());
        HolderPosition holder{.acctId = acct, .longQty = c.longQty, .shortQty = c.shortQty,
                              .longBasis = money("1000"), .shortBasis = money("100")};
        const PostingProduct product = stockProduct();  // the rows keep a reference to it
        auto rows = rowsFor(product, holder);
        rows.AddDistributionLots({newProduct, c.sharesPerShare, 100}, c.roundDown, day(5, 1).date(), day(1, 10));
        // The new lots belong to the distributed product, so the rows are looked up under
        // newProduct rather than the stock.
        const std::vector<StoredRow> got = storedRows(db(), newProduct, before);
        ASSERT_EQ(got.size(), c.shares.size()) << c.name << describeRows(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, i == 0 ? 1 : 3) << c.name;
            // The short lot's 80 is the 64 of a distribution lot plus the 16 of the short side.
            EXPECT_EQ(got[i].flags, i == 0 ? 64 : 80) << c.name;
            EXPECT_DOUBLE_EQ(got[i].quantity, c.shares[i]) << c.name;
            EXPECT_DOUBLE_EQ(got[i].onHand, c.shares[i]) << c.name;
            EXPECT_EQ(got[i].unitPrice, price(c.unitPrice)) << c.name;
        }
        EXPECT_EQ(holder.longRemainder, money(c.longRemainder)) << c.name << ": got " << holder.longRemainder.toString().toStdString();
    }
}

// Binary fractions make a plain multiply and truncate wrong: 0.29 x 100 comes out just under 29
// and would be cut to 0.28. At four decimals 300000.123456 scales to about 3,000,001,234, which is
// more than a 32-bit integer holds. Negative shares move toward zero, so -1.55 becomes -1.5 and
// not -1.6.
TEST(GlobalPostingInputs, RoundDownCutsTowardZeroAtAnySize)
{
    struct Case {
        const char* name;
        double shares;
        RoundDown roundDown;
        double expected;
    };
    const Case cases[] = {
        {"10.987 to 2", 10.987, 2, 10.98},
        {"0.29 to 2 stays", 0.29, 2, 0.29},
        {"0.1234 to 0", 0.1234, 0, 0},
        {"300,000 at 4", 300000.123456, 4, 300000.1234},
        {"negative toward zero", -1.55, 1, -1.5},
        {"no rounding", 1.23456, std::nullopt, 1.23456},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundDownShares(c.shares, c.roundDown), c.expected) << c.name;
}

// The month is the next-to-last letter, or the only letter of a one-letter symbol, and counts from
// 0. A to L and M to X both run from January to December, so A and M match 0 and L and X match 11.
// Y and Z need a range check, because taking their position modulo 12 would make Y look like
// January.
TEST(GlobalPostingInputs, OptionMonthCodes)
{
    struct Case {
        const char* symbol;
        int month;
        bool expected;
    };
    const Case cases[] = {
        {"XYZAC", 0, true},  {"XYZMC", 0, true},  {"XYZYC", 0, false}, {"XYZZC", 0, false},
        {"XYZLC", 11, true}, {"XYZXC", 11, true}, {"XYZAC", 1, false}, {"A", 0, true},
        {"xyzac", 0, false}, {"", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOptionMonth(QString::fromLatin1(c.symbol), c.month), c.expected) << c.symbol << " " << c.month;
}

// This is not always the third Saturday: June 2024 begins on a Saturday, so its third Friday is
// the 21st and the expiration is the 22nd, a week after the third Saturday. Months here count from
// 1. A month later than today's belongs to the previous year, and a number outside the calendar
// gives a null date.
TEST(GlobalPostingInputs, OptionExpirationIsTheSaturdayAfterTheThirdFriday)
{
    struct Case {
        const char* name;
        int month;
        QDate today;
        QDate expected;
    };
    const Case cases[] = {
        {"first day a Saturday", 6, QDate(2024, 12, 31), QDate(2024, 6, 22)},
        {"first day a Friday", 3, QDate(2024, 12, 31), QDate(2024, 3, 16)},
        {"first day a Sunday", 9, QDate(2024, 12, 31), QDate(2024, 9, 21)},
        {"first day a Monday", 7, QDate(2024, 12, 31), QDate(2024, 7, 20)},
        {"this month", 5, QDate(2024, 5, 25), QDate(2024, 5, 18)},
        {"December seen in January is last year's", 12, QDate(2025, 1, 5), QDate(2024, 12, 21)},
        {"a later month is last year's", 11, QDate(2025, 2, 10), QDate(2024, 11, 16)},
        {"no month", 13, QDate(2024, 12, 31), QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionExpirationDate(c.month, c.today), c.expected)
            << c.name << ": got " << OptionExpirationDate(c.month, c.today).toString(Qt::ISODate).toStdString();
}

// The month changes by the third Friday, one day before the Saturday expiration: 17 May 2024 is
// that Friday and gives 5, while 17 September 2024 is a Tuesday before it and gives 8. Early
// January wraps to 12. The result counts from 1, unlike the month IsOptionMonth takes.
TEST(GlobalPostingInputs, DefaultMonthIsTheLastExpired)
{
    struct Case {
        const char* name;
        QDate today;
        int expected;
    };
    const Case cases[] = {
        {"the 10th", QDate(2024, 5, 10), 4},
        {"the 25th", QDate(2024, 5, 25), 5},
        {"Friday the 17th", QDate(2024, 5, 17), 5},
        {"Saturday the 18th", QDate(2024, 5, 18), 5},
        {"Tuesday the 17th", QDate(2024, 9, 17), 8},
        {"the 14th", QDate(2024, 6, 14), 5},
        {"the 21st", QDate(2024, 9, 21), 9},
        {"5 January", QDate(2025, 1, 5), 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultExpirationMonth(c.today), c.expected) << c.name;
}

// Both ends of the range are accepted. Empty or non-numeric text gives no value rather than 0, so
// it cannot be mistaken for a real factor of 0.
TEST(GlobalPostingInputs, NewFactorFromZeroToOne)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1.5", std::nullopt}, {"-0.2", std::nullopt}, {"text", std::nullopt}, {"", std::nullopt},
        {"0", 0.0},            {"1.0", 1.0},           {"0.75", 0.75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNewFactor(QString::fromLatin1(c.text)), c.expected) << "'" << c.text << "'";
}

// Quantities appear without thousands separators or trailing zeros. A single short side is marked
// after the symbol, while two sides are each labelled after their own quantity.
TEST(GlobalPostingInputs, ConfirmQuestionNamesTheSides)
{
    struct Case {
        const char* name;
        double longQty;
        double shortQty;
        const char* expected;
    };
    const Case cases[] = {
        {"long", 1500, 0, "Account A-7 holds 1500 units of STK.\nDo you want to post to this account?"},
        {"short", 0, 2.5, "Account A-7 holds 2.5 units of STK SHORT.\nDo you want to post to this account?"},
        {"both", 150, 30, "Account A-7 holds 150 units LONG and 30 units SHORT of STK.\nDo you want to post to this account?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(confirmAccountQuestion("A-7", c.longQty, c.shortQty, "STK").toStdString(), c.expected) << c.name;
}

} // namespace
