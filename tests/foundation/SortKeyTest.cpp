/*
 * Tables of cases drive ToSortKey, FromSortKey, CheckWildcardValue and TimePatternKey, which turn
 * field values and search patterns into text keys, turn keys back into shown text, and check
 * patterns. The type code picks the key layout: 1 and 2 give padded numbers, 3 a date with the
 * year first, 4 a 24-hour time, while the rows for 0, 6, 7 and 8 keep their text. Input that fits
 * its layout in no way comes back as typed instead of failing. The expected texts rely on the US
 * order of month, day and year and on AM/PM times, hence the locale fixture.
 */
#include "foundation/SortKey.h"
#include "support/UsLocale.h"

#include <QDateTime>

using namespace tavrell;

namespace {

class SortKey : public test::UsLocaleTest {};

// The value is a QVariant so that a row can pass typed text as well as a real number, date or date
// with time; both must end in the same key form.
struct KeyCase {
    const char* name;
    QVariant value;
    FieldTypeCode type;
    QString key;
};

} // namespace

// Number keys hold at least 20 whole digits and 12 decimals, with a minus in front of the padding.
// Leading zeros are dropped before padding, so 25 typed digits starting with five zeros fit the 20
// places, while a true 21-digit number is kept whole and makes a longer key.
TEST_F(SortKey, WritesTheStoredKeyForm)
{
    const KeyCase cases[] = {
        {"number", 12.5, 1, "00000000000000000012.500000000000"},
        {"negative number", -5, 1, "-00000000000000000005.000000000000"},
        {"twelve decimals rounded", 1.23456789012345, 1, "00000000000000000001.234567890123"},
        {"amount exact", "12345678.91", 2, "00000000000012345678.910000000000"},
        {"amount typed with symbol", "$1,234.50", 2, "00000000000000001234.500000000000"},
        {"number pattern unchanged", "1*", 1, "1*"},
        {"number not a number", "abc", 1, "abc"},
        {"digits", "12", 1, "00000000000000000012.000000000000"},
        {"digits with leading zeros", "007", 1, "00000000000000000007.000000000000"},
        {"zero", "0", 1, "00000000000000000000.000000000000"},
        {"twenty digits", "12345678901234567890", 1, "12345678901234567890.000000000000"},
        {"twenty-one digits", "123456789012345678901", 1, "123456789012345678901.000000000000"},
        {"leading zeros past twenty digits", "0000012345678901234567890", 1, "12345678901234567890.000000000000"},
        {"digits with blanks around", " 42 ", 1, "00000000000000000042.000000000000"},
        {"amount digits", "1500", 2, "00000000000000001500.000000000000"},
        {"date", "12/31/2006", 3, "2006/12/31"},
        {"date value", QDate(2006, 7, 5), 3, "2006/07/05"},
        {"date value of an early year", QDate(999, 1, 2), 3, "0999/01/02"},
        {"date value at the end of a year", QDate(2024, 12, 31), 3, "2024/12/31"},
        {"date and time value", QDateTime(QDate(2006, 7, 5), QTime(14, 30)), 3, "2006/07/05"},
        {"date pattern month", "7/*/2006", 3, "2006/07/*"},
        {"date pattern two-digit year", "*/5/06", 3, "2006/*/05"},
        {"date pattern all wild", "*/*/*", 3, "*/*/*"},
        {"date pattern without a key form", "*/15", 3, "*/15"},
        {"date not a date", "someday", 3, "someday"},
        {"time", "10:05 PM", 4, "22:05:00"},
        {"time afternoon", "2:30 PM", 4, "14:30:00"},
        {"time pattern unchanged", "1?:*", 4, "1?:*"},
        {"time not a time", "noonish", 4, "noonish"},
        {"text", "Smith", 0, "Smith"},
        {"choice", "Red, Blue", 6, "Red, Blue"},
        {"yes/no", "Yes", 7, "Yes"},
        {"file", "/home/a.txt", 8, "/home/a.txt"},
        {"null", QVariant(), 3, ""},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(ToSortKey(c.value, c.type), c.key) << c.name;
}

// Typed text would sort three of these pairs the wrong way round: "9" comes after "10",
// "12/31/2005" after "1/1/2006" and "9:00 PM" after "10:00 PM". Padding, year-first dates and
// 24-hour times put them right.
TEST_F(SortKey, KeysCompareInValueOrder)
{
    EXPECT_LT(ToSortKey(9, 1), ToSortKey(10, 1));
    EXPECT_LT(ToSortKey(0.5, 1), ToSortKey(1, 1));
    EXPECT_LT(ToSortKey("12/31/2005", 3), ToSortKey("1/1/2006", 3));
    EXPECT_LT(ToSortKey("9:00 PM", 4), ToSortKey("10:00 PM", 4));
}

// Dates and times are turned back, numbers are not: they keep their padding. A full date loses its
// leading zeros (07/05 shows as 7/5), but a pattern only has its parts put back in order, so 05
// stays 05.
TEST_F(SortKey, ReadsKeysBackForDisplay)
{
    struct Case { const char* name; QString key; FieldTypeCode type; QString shown; };
    const Case cases[] = {
        {"date", "2006/07/05", 3, "7/5/2006"},
        {"ISO date of newer rows", "2006-07-05", 3, "7/5/2006"},
        {"date pattern back in typed order", "2006/*/05", 3, "*/05/2006"},
        {"time", "14:30:00", 4, "02:30 PM"},
        {"time pattern", "1?:*", 4, "1?:*"},
        {"number stays padded", "00000000000000000012.500000000000", 1, "00000000000000000012.500000000000"},
        {"text", "Smith", 0, "Smith"},
        {"unreadable date", "someday", 3, "someday"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromSortKey(c.key, c.type).toString(), c.shown) << c.name;
    // The table's key is a QString and cannot carry an invalid QVariant, so Null is checked apart.
    EXPECT_EQ(FromSortKey(QVariant(), 3).toString(), "");
}

TEST_F(SortKey, TypedExamplesRoundTrip)
{
    struct Case { QString typed; FieldTypeCode type; QString shown; };
    const Case cases[] = {
        {"7/5/2006", 3, "7/5/2006"},
        {"12/31/2006", 3, "12/31/2006"},
        {"10:05 PM", 4, "10:05 PM"},
        {"7/*/2006", 3, "07/*/2006"},
        {"*/5/06", 3, "*/05/2006"},
        {"Smith", 0, "Smith"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromSortKey(ToSortKey(c.typed, c.type), c.type).toString(), c.shown) << c.typed.toStdString();
}

TEST_F(SortKey, ChecksWildcardCriteria)
{
    struct Case { const char* name; QString value; FieldTypeCode type; bool ok; QString after; };
    const Case cases[] = {
        {"date pattern", "1?/*/2006", 3, true, "11/1/2006"},
        {"date pattern without year", "*/1", 3, true, "1/1"},
        {"date pattern not a date", "a*", 3, false, "a1"},
        {"time pattern", "1?:*", 4, true, "11:1"},
        {"number", "**", 1, true, "11"},
        {"number not a number", "x*", 1, false, "x1"},
        {"amount rewritten plain", "$1,234.50", 2, true, "1234.5"},
        {"amount with wildcards", "1*.5?", 2, true, "11.51"},
        {"amount not a number", "ab*", 2, false, "ab1"},
        {"text is never a pattern type", "Sm*", 0, false, "Sm1"},
        {"price date only replaces", "12/*/2007", 54, false, "12/1/2007"},
    };
    for (const Case& c : cases) {
        QString value = c.value;
        EXPECT_EQ(CheckWildcardValue(value, c.type), c.ok) << c.name;
        EXPECT_EQ(value, c.after) << c.name;
    }
}

// A marker moves a plain hour to the 24-hour clock (12 AM gives 00), and a pattern that stops
// before the seconds gets a closing wildcard unless it already ends in one: 1:3? p.m. becomes
// 13:3?:*. With a marker, a wild hour or 13 has no single 24-hour form, so there is no key.
TEST_F(SortKey, TimePatternsTypedAsTimesAreShownMatchTheKeyLayout)
{
    // Patterns were compared as typed with the HH:mm:ss key: "1:* PM" and "9:*" matched no time.
    struct Case { const char* typed; std::optional<QString> key; };
    const Case cases[] = {
        {"1:* PM", "13:*"},
        {"1:30:* pm", "13:30:*"},
        {"1:3? p.m.", "13:3?:*"},
        {"12:* AM", "00:*"},
        {"12:0? PM", "12:0?:*"},
        {"9:* a", "09:*"},
        {"9:0?", "09:0?:*"},
        {"13:*", "13:*"},
        {"1?:30:*", "1?:30:*"},
        {"*", "*"},
        {"1?", "1?:*"},
        {"1?:* PM", std::nullopt},
        {"*:30 AM", std::nullopt},
        {"13:* PM", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimePatternKey(QString::fromLatin1(c.typed)), c.key) << c.typed;
}
