/*
 * Checks two exact number types: Currency, a 64-bit count of ten-thousandths, and Price, a 64-bit
 * count of hundred-millionths. Values enter as text, doubles, whole units or raw counts; the tests
 * compare the raw count and the printed text, so a parsing error shows apart from a printing
 * error. A Price becomes a Currency through times() or toCurrency(), where the places beyond the
 * fourth are rounded away. A result that does not fit the count must throw AmountOutOfRange.
 */
#include "foundation/Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using tavrell::Currency;

TEST(Currency, ParsesAndPrintsExactly)
{
    struct Case { const char* name; QString text; std::int64_t raw; QString printed; };
    // 1,234.5 is held as 12345000 and printed with four places and no grouping. Zeros past the
    // fourth place lose nothing and are accepted, unlike the fifth digit of 1.23456 in the next
    // test. The large count is odd and above 2^53, so it would not survive a trip through a
    // double.
    const Case cases[] = {
        {"plain", "12345678.91", 123456789100, "12345678.9100"},
        {"grouped", "1,234.5", 12345000, "1234.5000"},
        {"negative", "-0.0001", -1, "-0.0001"},
        {"parentheses are negative", "(12.00)", -120000, "-12.0000"},
        {"dollar sign", "$5", 50000, "5.0000"},
        {"trailing zeros beyond four places", "1.230000", 12300, "1.2300"},
        {"large", "922337203685.4775", 9223372036854775LL, "922337203685.4775"},
    };
    for (const Case& c : cases) {
        const auto parsed = Currency::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed->raw(), c.raw) << c.name;
        EXPECT_EQ(parsed->toString(), c.printed) << c.name;
    }
}

TEST(Currency, RefusesWhatIsNotAnAmount)
{
    // A sign inside parentheses read as a second negative: "(-5)" was 5.
    for (const QString text : {"", "abc", "1.23456", "1.2.3", "--1", "12a", "(-5)", "($-5)", "(5-)", "(+5)"})
        EXPECT_FALSE(Currency::parse(text).has_value()) << text.toStdString();
}

TEST(Currency, RoundsHalfAwayFromZero)
{
    struct Case { std::int64_t raw; int decimals; std::int64_t expected; };
    // The result is still counted in ten-thousandths. At two decimals the step is 100: 12350
    // leaves 50, exactly half, and goes up to 12400, while 12345 leaves 45 and drops to 12300.
    const Case cases[] = {
        {12345, 2, 12300},    // 1.2345 -> 1.23
        {12350, 2, 12400},    // 1.235 -> 1.24
        {-12350, 2, -12400},  // -1.235 -> -1.24
        {5000, 0, 10000},     // 0.5 -> 1
        {-5000, 0, -10000},
        {4999, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).rounded(c.decimals).raw(), c.expected) << c.raw << " to " << c.decimals;
    // toString rounds the same way when asked for fewer places than are held.
    EXPECT_EQ(Currency::fromRaw(12350).toString(2), "1.24");
}

TEST(Currency, RoundsHalfToEvenWhenAsked)
{
    struct Case { const char* name; const char* amount; int decimals; const char* expected; };
    // 0.125 lies midway between 0.12 and 0.13 and goes to the even digit 2; 0.375 goes up to 0.38
    // by the same rule. 0.1251 and 0.1249 are no ties and go to the nearer cent.
    const Case cases[] = {
        {"half, even digit below", "0.125", 2, "0.12"},
        {"half, odd digit below", "0.375", 2, "0.38"},
        {"negative half, even digit below", "-0.125", 2, "-0.12"},
        {"negative half, odd digit below", "-0.375", 2, "-0.38"},
        {"just over half", "0.1251", 2, "0.13"},
        {"just under half", "0.1249", 2, "0.12"},
        {"exact cents untouched", "12.34", 2, "12.34"},
        {"whole units, 2.5", "2.5", 0, "2.00"},
        {"whole units, 3.5", "3.5", 0, "4.00"},
    };
    for (const Case& c : cases) {
        const auto amount = Currency::parse(QString::fromLatin1(c.amount));
        ASSERT_TRUE(amount.has_value()) << c.name;
        const Currency got = amount->roundedHalfEven(c.decimals);
        EXPECT_EQ(got.toString(2), QString::fromLatin1(c.expected)) << c.name << ": got " << got.toString().toStdString();
    }
    EXPECT_EQ(Currency::fromRaw(1250).rounded(2).toString(2), "0.13") << "the everyday rounding stays half away from zero";
}

TEST(Currency, FromDoubleKeepsDecimalIntent)
{
    // As a double the sum is 0.30000000000000004; rounding to the nearest ten-thousandth removes
    // the excess.
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Currency::fromDouble(1.00005).raw(), 10001);
    EXPECT_EQ(Currency::fromDouble(-2.5).raw(), -25000);
    EXPECT_EQ(Currency::fromDouble(2.675).raw(), 26750) << "the double just below 2.675 reads as 2.675";
    EXPECT_EQ(Currency::fromDouble(-0.000001).raw(), 0) << "too small to keep";
    // A float would show 12,345,679.00 for this amount; we keep every cent.
    EXPECT_EQ(Currency::fromDouble(12345678.91).toString(2), "12345678.91");
}

TEST(Currency, ArithmeticIsExact)
{
    Currency total;
    for (int i = 0; i < 1000; ++i)
        total += *Currency::parse("0.01");
    EXPECT_EQ(total.toString(2), "10.00");
    // 1.0 / 3.0 is a little below a third, so the product has to be rounded: cutting it off could
    // give 0.9999.
    EXPECT_EQ(Currency::fromUnits(3).times(1.0 / 3.0).toString(), "1.0000");
    EXPECT_LT(*Currency::parse("-1"), Currency());
}

TEST(Price, KeepsEightDecimalsExactly)
{
    using tavrell::Price;
    struct Case { const char* name; QString text; std::int64_t raw; QString printed; QString plain; };
    // toString prints the eight places in full; toPlain drops the zeros at the end, and the point
    // when nothing follows it, so 101.00000000 becomes 101.
    const Case cases[] = {
        {"a bond per unit of par", "0.98515625", 98515625, "0.98515625", "0.98515625"},
        {"whole", "101", 10100000000LL, "101.00000000", "101"},
        {"negative", "-0.00000001", -1, "-0.00000001", "-0.00000001"},
        {"trailing zeros beyond eight places", "1.2300000000", 123000000, "1.23000000", "1.23"},
    };
    for (const Case& c : cases) {
        const auto parsed = Price::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed->raw(), c.raw) << c.name;
        EXPECT_EQ(parsed->toString(), c.printed) << c.name;
        EXPECT_EQ(parsed->toPlain(), c.plain) << c.name;
    }
    EXPECT_FALSE(Price::parse("0.123456789").has_value()) << "nine decimals";
    EXPECT_EQ(Price::fromDouble(0.98515625).raw(), 98515625);
    EXPECT_EQ(Price::fromDouble(0.1 + 0.2).raw(), 30000000) << "noise beyond the eighth place";
    // 1.2345 is 12345 ten-thousandths or 123450000 hundred-millionths, so the raw count grows by a
    // factor of 10,000.
    EXPECT_EQ(Price::fromCurrency(Currency::fromRaw(12345)).raw(), 123450000);
}

TEST(Price, AnAmountIsRoundedOnceToMoney)
{
    using tavrell::Price;
    struct Case { const char* name; QString price; double quantity; std::int64_t amount; };
    // The product is rounded, not the price before it: 12.12345678 times 2.5 is 30.30864195, or
    // 303086 ten-thousandths, whereas 12.1235 times 2.5 would give 303088.
    const Case cases[] = {
        {"par of a bond", "0.98515625", 10000, 98515625},           // 9851.5625
        {"half a ten-thousandth rounds away", "0.00005", 1, 1},
        {"negative half rounds away", "-0.00005", 1, -1},
        {"fractional quantity", "12.12345678", 2.5, 303086},        // 30.30864195
    };
    for (const Case& c : cases)
        EXPECT_EQ(Price::parse(c.price)->times(c.quantity).raw(), c.amount) << c.name;
    EXPECT_EQ(Price::parse("1.23456789")->toCurrency().raw(), 12346);
}

TEST(Currency, ArithmeticOutOfRangeIsAnErrorNeverAWrap)
{
    using tavrell::AmountOutOfRange;
    using tavrell::Price;
    const Currency most = Currency::largest();
    const Currency least = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
    // A raw count of 5 * 10^18 fits, but twice that is past the limit of about 9.22 * 10^18.
    const Currency half = Currency::fromUnits(500'000'000'000'000);
    // The operation is held as a function so that it runs, and throws, inside the try block and
    // not while the table is built.
    struct Case { const char* name; std::function<Currency()> op; };
    // A wrapped result could pass for an amount: half * 19 is a raw 9.5 * 10^19, which modulo 2^64
    // is a positive 2.77 * 10^18. The least value has no positive counterpart, and the largest
    // ends in .5807, so rounding it to whole units would step past the top.
    const Case cases[] = {
        {"sum past the top", [&] { return most + Currency::fromRaw(1); }},
        {"two charges of 500,000,000,000,000", [&] { return half + half; }},
        {"sum added in place", [&] { Currency c = most; c += Currency::fromRaw(1); return c; }},
        {"difference past the bottom", [&] { return least - Currency::fromRaw(1); }},
        {"difference taken in place", [&] { Currency c = least; c -= Currency::fromRaw(1); return c; }},
        {"negated least", [&] { return -least; }},
        {"product with a whole number", [&] { return half * 19; }},
        {"whole units past the top", [&] { return Currency::fromUnits(1'000'000'000'000'000); }},
        {"times a quantity", [&] { return Currency::fromUnits(1'000'000'000).times(1e12); }},
        {"times not a number", [&] { return Currency::fromUnits(1).times(std::nan("")); }},
        {"rounded up past the top", [&] { return most.rounded(0); }},
        {"rounded half even past the top", [&] { return most.roundedHalfEven(0); }},
        {"100,000 units at 92,233,720,368", [&] { return Price::fromDouble(92233720368).times(100000); }},
        {"1e21 units at 50", [&] { return Price::fromDouble(50).times(1e21); }},
        {"an amount as a price", [&] { return Price::fromCurrency(half).toCurrency(); }},
        {"from a double past the top", [&] { return Currency::fromDouble(1e19); }},
        {"rounded past the top", [&] { return Currency::fromRaw(tavrell::roundedRaw(9.3e18L)); }},
        {"a wide product narrowed", [&] { return Currency::fromRaw(tavrell::narrowedRaw(__int128(1) << 64)); }},
    };
    for (const Case& c : cases) {
        try {
            const Currency got = c.op();
            ADD_FAILURE() << c.name << ": no error, got " << got.toString().toStdString();
        } catch (const AmountOutOfRange&) {
        }
    }
}

TEST(Currency, ArithmeticAtTheEdgesOfTheRange)
{
    using tavrell::Price;
    const Currency most = Currency::largest();
    struct Case { const char* name; Currency got; std::int64_t raw; };
    // These must succeed, so they may run while the table is built. The largest price,
    // 92233720368.54775807, is 922337203685477.5807 ten-thousandths and rounds up to
    // 922337203685478; the largest amount ends in 5807 and drops to 5800 at cents.
    const Case cases[] = {
        {"largest less one plus one", Currency::fromRaw(most.raw() - 1) + Currency::fromRaw(1), most.raw()},
        {"largest minus itself", most - most, 0},
        {"negated largest", -most, -most.raw()},
        {"largest times one", most * 1, most.raw()},
        {"largest rounded to four places", most.rounded(4), most.raw()},
        {"largest price as money", Price::largest().toCurrency(), 922337203685478LL},
        {"largest rounded down to cents", most.rounded(2), 9223372036854775800LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.raw(), c.raw) << c.name << ": got " << c.got.toString().toStdString();
    EXPECT_EQ(most.toString(2), "922337203685477.58") << "the largest amount still prints";
    // The least value cannot be negated in 64 bits, so printing it cannot rest on simply turning
    // the sign.
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<std::int64_t>::min()).toString(2), "-922337203685477.58");
    EXPECT_EQ(tavrell::largestAmountText(), "922,337,203,685,477.58");
    EXPECT_EQ(tavrell::largestPriceText(), "92,233,720,368.54775807");
}
