/*
 * Tests the rules behind a trade posting form. Most of them turn on the layout that postingLayout
 * derives from a security type and a transaction type: it says which fields apply, and both the
 * amount calculation and the entry checks take it as an argument. The amount tests feed entries
 * through calcPostingAmount, which writes its results back into the entry and the trade. The check
 * tests start from a valid entry, spoil one thing and compare the refusal that comes back. The
 * remaining tests cover how a change of type or product alters the entry, and the message text for
 * each engine result.
 */
#include "foundation/AppMsgBox.h"
#include "trading/PostingEntry.h"
#include "trading/TransactionRows.h"

#include <functional>

#include "TradeTestValues.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// The parse result is dereferenced unchecked, so the text must be a well-formed amount.
Currency entryAmount(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// A fixed day handed to the checks as today, so the date cases give the same result whenever the
// tests run.
const QDate EntryToday(2024, 6, 14);

/// A complete entry of a stock purchase that passes every check.
PostingEntries validEntry()
{
    PostingEntries e;
    e.type = TransType::Purchase;
    // The time of day is deliberate: the entry lies on the last day still allowed, and after
    // midnight, so a check comparing against the start of today would wrongly refuse it.
    e.date = DateEntry::of(QDateTime(EntryToday, QTime(9, 30)));
    e.accountId = 7;
    e.productId = 9;
    e.productType = SecurityType::CommonStock;
    e.quantity = 100;
    e.price = price("10");
    return e;
}

// Pins which fields belong to which pair of security and transaction type. The same answers steer
// the calculation and the checks, so a changed flag here also changes what gets computed or
// demanded there.
TEST(PostingLayoutTest, FieldsBySecurityAndTransactionType)
{
    struct Case {
        const char* name;
        SecurityType security;
        TransType type;
        // In order, these stand for the layout's mortgageFactor, yields, carry, product and
        // lotChoice; the initialisers below are positional, so a new flag must be added in the
        // same place in each row.
        bool mortgage, yields, carry, product, lots;
    };
    // Yields follow the security: bond, muni, treasury, CD and mortgage have them, stock and
    // option do not. Carry and lot choice follow the transaction instead: Deliver In To Street
    // differs from the other Deliver In types by asking for lots and not for carry data. Funds In
    // has no product even though a stock type is passed, so the transaction type decides that
    // flag.
    const Case cases[] = {
        {"stock purchase", SecurityType::CommonStock, TransType::Purchase, false, false, false, true, false},
        {"bond purchase", SecurityType::CorporateBond, TransType::Purchase, false, true, false, true, false},
        {"muni", SecurityType::MuniBond, TransType::Purchase, false, true, false, true, false},
        {"treasury", SecurityType::Treasury, TransType::Sale, false, true, false, true, true},
        {"cd", SecurityType::CD, TransType::Purchase, false, true, false, true, false},
        {"mortgage", SecurityType::Mortgage, TransType::Purchase, true, true, false, true, false},
        {"option", SecurityType::Option, TransType::Purchase, false, false, false, true, false},
        {"Deliver In", SecurityType::CommonStock, TransType::DeliverIn, false, false, true, true, false},
        {"Deliver In (Short)", SecurityType::CommonStock, TransType::DeliverInShort, false, false, true, true, false},
        {"Deliver In To Client", SecurityType::CommonStock, TransType::DeliverInToClient, false, false, true, true, false},
        {"Deliver In To Street", SecurityType::CommonStock, TransType::DeliverInToStreet, false, false, false, true, true},
        {"Sale", SecurityType::CommonStock, TransType::Sale, false, false, false, true, true},
        {"Option Expire", SecurityType::Option, TransType::OptionExpire, false, false, false, true, true},
        {"Capital Return", SecurityType::CommonStock, TransType::CapitalReturn, false, false, false, true, false},
        {"Funds In", SecurityType::CommonStock, TransType::FundsIn, false, false, false, false, false},
        {"Tax Local", SecurityType::None, TransType::TaxLocal, false, false, false, false, false},
        {"Cap Gains Dist", SecurityType::CommonStock, TransType::CapGainsDist, false, false, false, true, false},
        {"Interest Short", SecurityType::CommonStock, TransType::InterestShort, false, false, false, true, false},
        {"Expense", SecurityType::CommonStock, TransType::Expense, false, false, false, false, false},
        {"Margin Interest Paid", SecurityType::CommonStock, TransType::MarginInterestPaid, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const PostingLayout l = postingLayout(c.security, c.type);
        EXPECT_EQ(l.mortgageFactor, c.mortgage) << c.name;
        EXPECT_EQ(l.yields, c.yields) << c.name;
        EXPECT_EQ(l.carry, c.carry) << c.name;
        EXPECT_EQ(l.product, c.product) << c.name;
        EXPECT_EQ(l.lotChoice, c.lots) << c.name;
    }
    // Choosing a type can overwrite the price. Zero agrees with the calculation, which also clears
    // the price of an Option Exercise. With One, a quantity of 250 amounts to 250, which suits
    // pure money movements. Keep leaves the price already entered.
    EXPECT_EQ(priceOnTypeChange(TransType::OptionExercise), PriceOnTypeChange::Zero);
    EXPECT_EQ(priceOnTypeChange(TransType::FundsOut), PriceOnTypeChange::One);
    EXPECT_EQ(priceOnTypeChange(TransType::FeeAdvisory), PriceOnTypeChange::One);
    EXPECT_EQ(priceOnTypeChange(TransType::Sale), PriceOnTypeChange::Keep);
    EXPECT_EQ(priceOnTypeChange(TransType::DividendIncome), PriceOnTypeChange::Keep);
}

// When the product changes, a type that does not fit it is replaced and a fitting one is left
// alone.
TEST(PostingLayoutTest, ProductChangeTurnsTheType)
{
    struct Case {
        const char* name;
        SecurityType product;
        TransType before;
        TransType after;
    };
    // The short types pair up in both directions: Short Sale turns into Option Write for an option
    // and back again for a stock. Others do not return: Option Expire becomes Sale on a stock, and
    // that Sale stays Sale when the product goes back to an option.
    const Case cases[] = {
        {"option: Short Sale becomes Option Write", SecurityType::Option, TransType::ShortSale, TransType::OptionWrite},
        {"option: Short Cover becomes Option Cover", SecurityType::Option, TransType::ShortCover, TransType::OptionCover},
        {"option: Deliver In becomes Purchase", SecurityType::Option, TransType::DeliverIn, TransType::Purchase},
        {"option: Funds In becomes Purchase", SecurityType::Option, TransType::FundsIn, TransType::Purchase},
        {"option: Sale stays", SecurityType::Option, TransType::Sale, TransType::Sale},
        {"option: Option Expire stays", SecurityType::Option, TransType::OptionExpire, TransType::OptionExpire},
        {"option: Option Write stays", SecurityType::Option, TransType::OptionWrite, TransType::OptionWrite},
        {"stock: Option Expire becomes Sale", SecurityType::CommonStock, TransType::OptionExpire, TransType::Sale},
        {"stock: Option Exercise becomes Sale", SecurityType::CommonStock, TransType::OptionExercise, TransType::Sale},
        {"stock: Option Write becomes Short Sale", SecurityType::CommonStock, TransType::OptionWrite, TransType::ShortSale},
        {"stock: Option Cover becomes Short Cover", SecurityType::CommonStock, TransType::OptionCover, TransType::ShortCover},
        {"stock: Sale stays", SecurityType::CommonStock, TransType::Sale, TransType::Sale},
        {"stock: Deliver In stays", SecurityType::CommonStock, TransType::DeliverIn, TransType::DeliverIn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeForProduct(c.product, c.before), c.after) << c.name;
}

// The entry's solve member picks which of quantity, price and net value is computed from the other
// two.
TEST(PostingAmountTest, SolvesTheChosenFigure)
{
    struct Case {
        const char* name;
        SecurityType product;
        TransType type;
        AmountSolve solve;
        double quantity;
        // Prices and amounts are kept as text and parsed, so that values such as 0.98515625 are
        // compared exactly and not through a double.
        const char* price;
        const char* net;
        const char* fees;
        const char* secFees;
        double wantQuantity;
        const char* wantPrice;
        const char* wantNet;
    };
    // Options count 100 units a contract: 2 x 1.5 x 100 = 300, plus 10 fees gives 310. Fees add to
    // a purchase but reduce a sale: 100 x 10 - 5 = 995, and SEC fees work alike, 1000 - 0.25 =
    // 999.75. Solving backwards, 1000 / 20 = 50 units and 1970.3125 / 2000 = 0.98515625. An Option
    // Exercise ignores what was typed: price 2.5 and net 750 both end as 0.
    const Case cases[] = {
        {"2 contracts at 1.50 with 10.00 fees", SecurityType::Option, TransType::Purchase, AmountSolve::NetValue, 2, "1.5",
         "0", "10", "0", 2, "1.5", "310"},
        {"stock sale takes the fees off", SecurityType::CommonStock, TransType::Sale, AmountSolve::NetValue, 100, "10", "0",
         "5", "0", 100, "10", "995"},
        {"SEC fees are read from their box", SecurityType::CommonStock, TransType::Sale, AmountSolve::NetValue, 100, "10",
         "0", "0", "0.25", 100, "10", "999.75"},
        {"quantity from net and price", SecurityType::CommonStock, TransType::Purchase, AmountSolve::Quantity, 0, "20",
         "1000", "0", "0", 50, "20", "1000"},
        {"price from net and quantity, eight places", SecurityType::CorporateBond, TransType::Purchase,
         AmountSolve::UnitPrice, 2000, "0", "1970.3125", "0", "0", 2000, "0.98515625", "1970.3125"},
        {"Option Exercise has no price and no net", SecurityType::Option, TransType::OptionExercise,
         AmountSolve::NetValue, 3, "2.5", "750", "0", "0", 3, "0", "0"},
    };
    for (const Case& c : cases) {
        PostingEntries e;
        e.type = c.type;
        e.productType = c.product;
        e.solve = c.solve;
        e.quantity = c.quantity;
        e.price = price(c.price);
        // An input when quantity or price is solved for; when the net value is the figure sought,
        // whatever stands here is replaced.
        e.netValue = entryAmount(c.net);
        e.fees = entryAmount(c.fees);
        e.secFees = entryAmount(c.secFees);
        Transaction trade;
        trade.fOrigMortFactor = 1;
        // Both the trade and the entry are changed by this call, which is why each row builds new
        // ones.
        calcPostingAmount(trade, e, postingLayout(c.product, c.type));
        // All three figures are compared, not just the solved one, so a calculation that disturbs
        // its inputs fails too.
        EXPECT_DOUBLE_EQ(e.quantity, c.wantQuantity) << c.name;
        EXPECT_EQ(e.price, price(c.wantPrice)) << c.name << ": got " << e.price.toPlain().toStdString();
        EXPECT_EQ(e.netValue, entryAmount(c.wantNet)) << c.name << ": got " << e.netValue.toString().toStdString();
        // The SEC fees must also reach the trade record, not only enter the net value.
        EXPECT_EQ(trade.fSecFees, e.secFees) << c.name;
    }
}

// Runs one entry through two layouts. As a mortgage it yields 1000 x 1 x 0.5 = 500; as a stock the
// factor has no field, so the 0.5 left in the entry must be ignored and the net is 1000.
TEST(PostingAmountTest, MortgageFactorCountsOnlyWhenShown)
{
    PostingEntries e;
    e.type = TransType::Purchase;
    e.quantity = 1000;
    e.price = price("1");
    e.mortgageFactor = 0.5;
    Transaction trade;
    trade.fOrigMortFactor = 1;
    e.productType = SecurityType::Mortgage;
    calcPostingAmount(trade, e, postingLayout(SecurityType::Mortgage, TransType::Purchase));
    EXPECT_EQ(e.netValue, entryAmount("500"));
    e.productType = SecurityType::CommonStock;
    // Set again because the first call may write to the trade; the second must start from the same
    // factor.
    trade.fOrigMortFactor = 1;
    calcPostingAmount(trade, e, postingLayout(SecurityType::CommonStock, TransType::Purchase));
    EXPECT_EQ(e.netValue, entryAmount("1000"));
}

// Each row spoils a complete entry in one respect, so the message and the focused field can be
// traced to a single rule.
TEST(PostingCheckTest, TheNineChecksInOrder)
{
    // Midnight at the start of the day. Adding 23 hours stays on the same date and must pass,
    // while adding one day must be refused: the future check works on dates, not on times.
    const QDateTime today(EntryToday, QTime(0, 0));
    struct Case {
        const char* name;
        SecurityType product;
        TransType type;
        // Applied after the row's type and product are set, so it has the last word on the entry.
        std::function<void(PostingEntries&)> change;
        const char* message; ///< nullptr: passes
        // The field to return the user to. It is None for a pass, and also for the positive-values
        // message, which covers several fields and points to no single one.
        PostingField focus;
    };
    // The limits matter here. A mortgage factor of 1.0 passes while 0 and 1.01 do not, and it is
    // judged only where the layout shows it. Quantity 0 is refused, yet price 0 passes for an
    // Option Expire. Commission and SEC fees may not be negative, but plain fees may. A missing
    // product is accepted for Funds In, whose layout has no product.
    const Case cases[] = {
        {"a complete purchase", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries&) {}, nullptr, PostingField::None},
        {"no date", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.date = {}; },
         "You must enter a date.", PostingField::Date},
        {"not a date", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.date = DateEntry::notADate(); },
         "You must enter a VALID date.", PostingField::Date},
        {"tomorrow", SecurityType::CommonStock, TransType::Purchase,
         [&](PostingEntries& e) { e.date = DateEntry::of(today.addDays(1)); },
         "Trades canNOT be posted with a date into the future.", PostingField::Date},
        {"today late in the day", SecurityType::CommonStock, TransType::Purchase,
         [&](PostingEntries& e) { e.date = DateEntry::of(today.addSecs(23 * 3600)); }, nullptr, PostingField::None},
        {"no account", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.accountId = 0; },
         "You must enter an account.", PostingField::Account},
        {"no product", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.productId = 0; },
         "You must enter a product.", PostingField::Product},
        {"no product for Funds In", SecurityType::CommonStock, TransType::FundsIn, [](PostingEntries& e) { e.productId = 0; },
         nullptr, PostingField::None},
        {"mortgage factor 1.0", SecurityType::Mortgage, TransType::Purchase, [](PostingEntries& e) { e.mortgageFactor = 1.0; },
         nullptr, PostingField::None},
        {"mortgage factor 0", SecurityType::Mortgage, TransType::Purchase, [](PostingEntries& e) { e.mortgageFactor = 0; },
         "Only values greater than 0.0 and less than or equal to 1.0 are acceptable", PostingField::MortgageFactor},
        {"mortgage factor 1.01", SecurityType::Mortgage, TransType::Purchase,
         [](PostingEntries& e) { e.mortgageFactor = 1.01; },
         "Only values greater than 0.0 and less than or equal to 1.0 are acceptable", PostingField::MortgageFactor},
        {"mortgage factor of a stock is not asked", SecurityType::CommonStock, TransType::Purchase,
         [](PostingEntries& e) { e.mortgageFactor = 0; }, nullptr, PostingField::None},
        {"quantity 0", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.quantity = 0; },
         "Transactions can only be posted with positive values.", PostingField::None},
        {"price 0", SecurityType::Option, TransType::OptionExpire, [](PostingEntries& e) { e.price = Price(); }, nullptr,
         PostingField::None},
        {"negative commission", SecurityType::CommonStock, TransType::Purchase,
         [](PostingEntries& e) { e.commission = entryAmount("-1"); }, "Transactions can only be posted with positive values.",
         PostingField::None},
        {"negative SEC fees", SecurityType::CommonStock, TransType::Purchase,
         [](PostingEntries& e) { e.secFees = entryAmount("-0.01"); }, "Transactions can only be posted with positive values.",
         PostingField::None},
        {"negative fees pass", SecurityType::CommonStock, TransType::Purchase, [](PostingEntries& e) { e.fees = entryAmount("-5"); },
         nullptr, PostingField::None},
        {"negative carry price", SecurityType::CommonStock, TransType::DeliverIn,
         [&](PostingEntries& e) {
             e.carryPrice = -price("1");
             // A valid carry date, so that the negative price is the only thing left to refuse.
             e.carryDate = e.date;
         },
         "Transactions can only be posted with positive values.", PostingField::None},
        {"carry date missing", SecurityType::CommonStock, TransType::DeliverIn, [](PostingEntries& e) { e.carryDate = {}; },
         "You must enter a VALID carry date.", PostingField::CarryDate},
        {"carry date on the trade date", SecurityType::CommonStock, TransType::DeliverIn,
         [&](PostingEntries& e) { e.carryDate = DateEntry::of(today); }, nullptr, PostingField::None},
        {"carry date a day after", SecurityType::CommonStock, TransType::DeliverIn,
         [&](PostingEntries& e) {
             // Trade on 11 June, carry on 12 June: both lie before today, so the future check
             // stays quiet and only their order is wrong.
             e.date = DateEntry::of(today.addDays(-3));
             e.carryDate = DateEntry::of(today.addDays(-2));
         },
         "The carry date must be 'before' or 'the same as' the transaction date.", PostingField::CarryDate},
    };
    for (const Case& c : cases) {
        PostingEntries e = validEntry();
        e.type = c.type;
        e.productType = c.product;
        c.change(e);
        // The fourth-from-last kind of detail matters: the layout comes from the same row as the
        // entry's type and product, and true asks for the account to be checked. The result is
        // empty when the entry passes.
        const auto refusal = checkPostingEntries(e, postingLayout(c.product, c.type), true, EntryToday);
        // Passing rows leave the loop body here, since there is neither a refusal to dereference
        // nor an expected text to convert.
        if (!c.message) {
            EXPECT_FALSE(refusal) << c.name << ": got " << (refusal ? refusal->text.toStdString() : "");
            continue;
        }
        // An assertion, not an expectation, because the next lines dereference the refusal; a
        // failure here ends the test and later rows do not run.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->text, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(refusal->focus, c.focus) << c.name;
    }
    // Only the mortgage factor's message has a title and no icon.
    PostingEntries e = validEntry();
    // The entry still says common stock; the factor is checked because the layout passed in is
    // that of a mortgage.
    e.mortgageFactor = 0;
    const auto mortgage = checkPostingEntries(e, postingLayout(SecurityType::Mortgage, TransType::Purchase), true, EntryToday);
    ASSERT_TRUE(mortgage);
    EXPECT_EQ(mortgage->title, QStringLiteral("Mortgage Factor"));
    EXPECT_EQ(mortgage->style, vbOKOnly);
    e = validEntry();
    e.date = {};
    EXPECT_EQ(checkPostingEntries(e, postingLayout(SecurityType::CommonStock, TransType::Purchase), true, EntryToday)->style,
              vbOKOnly | vbExclamation);
    // A what-if account list always names an account.
    e = validEntry();
    // Zero means no account chosen. The same entry is refused when the account flag is true, as
    // the table above shows; with false it passes.
    e.accountId = 0;
    EXPECT_FALSE(checkPostingEntries(e, postingLayout(SecurityType::CommonStock, TransType::Purchase), false, EntryToday));
}

// Checks the wording for each result, with the account and product names filled in where the text
// mentions them.
TEST(PostingResultTest, MessagesOfTheEngineResults)
{
    struct Case {
        PostingResult result;
        const char* message;
    };
    // A lot that is too small and a sale beyond all open lots share one text. The missing-account
    // and missing-product messages each use one of the two names passed in, and the message for no
    // open lots uses both.
    const Case cases[] = {
        {PostingResult::LotTooSmall, "The quantity to sell exceeds the amount held."},
        {PostingResult::ExceedsOpenLots, "The quantity to sell exceeds the amount held."},
        {PostingResult::LotMissing, "Unable to access specific transaction record.  The transaction appears not to exist."},
        {PostingResult::NoOpenLots, "Account A-1 does not own any of IBM."},
        {PostingResult::AccountMissing, "Unable to access account A-1's record.  Account appears not to exist."},
        {PostingResult::ProductMissing, "Unable to access product IBM's record.  Product appears not to exist."},
        {PostingResult::EditNotSupported,
         "Editing this Transaction type is not supported at this time.  Delete original and Re-post."},
        {PostingResult::EditLeavesClosesShort,
         "This change is invalid since there is not enough quantity to support the already posted closes."},
        {PostingResult::Done, ""},
        {PostingResult::CashOnlyNotPosted, ""},
        {PostingResult::StoreFailed, ""},
        {PostingResult::CashFundTooSmall, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postingResultMessage(c.result, QStringLiteral("A-1"), QStringLiteral("IBM")), QString::fromLatin1(c.message))
            << int(c.result);
}

} // namespace
