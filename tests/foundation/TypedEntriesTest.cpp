/*
 * Reads typed box texts as amounts, prices and plain numbers through TypedEntries and checks which
 * are refused and in what words. A reader does not fail on bad input: it returns 0 and the object
 * remembers the refusal, so a caller can read several boxes in a row and look at refusal() once at
 * the end. Only the first refusal is kept.
 */
#include "foundation/TypedEntries.h"

#include <gtest/gtest.h>

using tavrell::Currency;
using tavrell::Price;
using tavrell::TypedEntries;

namespace {

enum class Kind { Amount, Price, Number };

struct TypedCase {
    const char* name;
    Kind kind;
    QString typed;
    bool refused;
    QString value;      ///< the value read, as plain text, when not refused
    QString wordsHave;  ///< a part of the refusal's text, when refused
};

// Brings the three result types to text so that one table can compare them. Seventeen significant
// digits are enough to tell any two doubles apart, and they keep 100000 from being printed as
// 1e+05.
QString readAs(TypedEntries& typed, Kind kind, const QString& text)
{
    switch (kind) {
    case Kind::Amount: return typed.amount(QStringLiteral("Net Value"), text).toString();
    case Kind::Price: return typed.price(QStringLiteral("Net Value"), text).toPlain();
    case Kind::Number: return QString::number(typed.number(QStringLiteral("Net Value"), text), 'g', 17);
    }
    // Each of the three kinds returns above; this only gives the function a value on its remaining
    // path.
    return {};
}

} // namespace

// Amounts hold 4 decimals and prices 8. Both upper limits have the same digits, those of the
// largest signed 64-bit integer, with the point set 4 or 8 places from the right; that is why a
// price runs out at about 92 billion, far sooner than an amount. Too many decimals are refused,
// not rounded.
TEST(TypedEntries, RefusesWhatCannotBeHeldInWordsNamingTheField)
{
    const TypedCase cases[] = {
        {"empty amount reads 0", Kind::Amount, "", false, "0.0000", {}},
        {"plain amount", Kind::Amount, "1234.5", false, "1234.5000", {}},
        {"grouped amount", Kind::Amount, "1,234.56", false, "1234.5600", {}},
        {"largest amount", Kind::Amount, "922337203685477.5807", false, "922337203685477.5807", {}},
        {"amount one past the largest", Kind::Amount, "922337203685477.5808", true, {}, "922,337,203,685,477.58"},
        {"amount of 1e21", Kind::Amount, "1000000000000000000000", true, {}, "largest amount"},
        {"amount with five decimals", Kind::Amount, "1.23456", true, {}, "at most 4 decimals"},
        {"amount that is no number", Kind::Amount, "12a", true, {}, "must be a number"},
        {"price with eight decimals", Kind::Price, "0.98515625", false, "0.98515625", {}},
        {"largest price", Kind::Price, "92233720368.54775807", false, "92233720368.54775807", {}},
        {"price of 1e12", Kind::Price, "1000000000000", true, {}, "92,233,720,368.54775807"},
        {"price with nine decimals", Kind::Price, "0.123456789", true, {}, "at most 8 decimals"},
        {"price that is no number", Kind::Price, "abc", true, {}, "must be a number"},
        {"quantity", Kind::Number, "100000", false, "100000", {}},
        {"quantity of 1e21", Kind::Number, "1000000000000000000000", true, {}, "largest"},
        {"quantity that is no number", Kind::Number, "1.2.3", true, {}, "must be a number"},
    };
    for (const TypedCase& c : cases) {
        // A fresh object for each case, since a refusal stays in it and would hide the result of
        // the next one.
        TypedEntries typed;
        const QString got = readAs(typed, c.kind, c.typed);
        EXPECT_EQ(typed.refusal().has_value(), c.refused) << c.name << ": read " << got.toStdString();
        if (typed.refusal()) {
            EXPECT_EQ(typed.refusal()->field, "Net Value") << c.name;
            EXPECT_TRUE(typed.refusal()->text.startsWith(u"\"Net Value\"")) << c.name << ": " << typed.refusal()->text.toStdString();
            EXPECT_TRUE(typed.refusal()->text.contains(c.wordsHave)) << c.name << ": " << typed.refusal()->text.toStdString();
            // An amount prints its zero with four decimals, a price or number as a bare 0.
            EXPECT_TRUE(got == "0.0000" || got == "0" ) << c.name << ": a refused box reads 0, got " << got.toStdString();
        } else {
            EXPECT_EQ(got, c.value) << c.name;
        }
    }
}

// The first entry is good and leaves no refusal, the second is refused, and the third is just as
// bad but must not replace it. The user is thus pointed to the first wrong box.
TEST(TypedEntries, KeepsTheFirstRefusal)
{
    TypedEntries typed;
    typed.amount(QStringLiteral("Commission"), QStringLiteral("5"));
    typed.price(QStringLiteral("Price"), QStringLiteral("1e99x"));
    typed.amount(QStringLiteral("Fees"), QStringLiteral("x"));
    // An assertion that ends the test, because the next line reads through the optional.
    ASSERT_TRUE(typed.refusal().has_value());
    EXPECT_EQ(typed.refusal()->field, "Price");
}

// The message groups the digits and shows two decimals, so the limit ending in .5807 appears as
// .58.
TEST(TypedEntries, TooLargeAFigureNamesItAndTheLargestAmount)
{
    EXPECT_EQ(tavrell::amountTooLargeText(QStringLiteral("Total")),
              "\"Total\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58.");
}
