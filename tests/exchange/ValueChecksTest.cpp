/*
 * Checks how imported text is accepted, cut, replaced and warned about, and in what form a
 * user-field value is stored. Tables of cases feed texts to ValueChecks, or to userFieldValue
 * which is handed a ValueChecks, and compare the resulting value and the RecordWarnings filled on
 * the way. Validate and cutToSize change the string they are given, so the loops work on a copy
 * and start with empty warnings. Dates and numbers are read under regional settings; the last test
 * switches the default locale and has to put it back.
 */
#include "exchange/ValueChecks.h"

#include "exchange/ContactImport.h"

#include "support/UsLocale.h"

#include <gtest/gtest.h>

using namespace tavrell::exchange;
using tavrell::test::UsLocaleTest;
namespace FieldType = tavrell::FieldType;

class ValueChecksTest : public UsLocaleTest {};

TEST_F(ValueChecksTest, IsDateOKAndMakeVBDate)
{
    struct Case {
        const char* name;
        const char* text;
        QDate date;   // invalid: not a date
    };
    // Eight leading digits are read as month, day and year, with years from 1000 to 5000
    // inclusive. Of ten digits the last two are ignored, so 1231200399 is still 31 December 2003,
    // while seven digits are refused. The last row starts with a non-ASCII digit one: if that
    // counted as a digit, the first eight would read 12, 23, 1200, a date within the range, so the
    // refusal shows that only ASCII digits are taken.
    const Case cases[] = {
        {"digits", "12312003", QDate(2003, 12, 31)},
        {"month 13", "13312003", {}},
        {"day 32", "12322003", {}},
        {"year 999", "12310999", {}},
        {"year 1000", "01011000", QDate(1000, 1, 1)},
        {"year 5000", "12315000", QDate(5000, 12, 31)},
        {"year 5001", "12315001", {}},
        {"ten digits", "1231200399", QDate(2003, 12, 31)},
        {"seven digits", "1232003", {}},
        {"30 February", "02302004", {}},
        {"29 February leap", "02292004", QDate(2004, 2, 29)},
        {"29 February other", "02292003", {}},
        {"regional slashes", "12/31/2003", QDate(2003, 12, 31)},
        {"regional short year", "12/31/03", QDate(2003, 12, 31)},
        {"iso", "2003-12-31", QDate(2003, 12, 31)},
        {"letters", "soon", {}},
        {"digits of another script", "\u0661\u0662\u0663\u0661\u0662\u0660\u0660\u0663", {}},
        {"ascii digits after others", "\u0661\u00322312003", {}},
    };
    const ValueChecks checks;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // A default-constructed QDate is invalid, so the same empty entry stands for a refusal
        // here and for the null date that toDate gives below.
        EXPECT_EQ(checks.IsDateOK(text), c.date.isValid()) << c.name;
        const QVariant made = checks.MakeVBDate(text);
        EXPECT_EQ(made.toDate(), c.date) << c.name << ": got " << made.toString().toStdString();
    }
    EXPECT_TRUE(checks.IsDateOK(QStringLiteral("3:15 PM"))) << "a time of day passes the date test";
    EXPECT_TRUE(checks.isTimeOK(QStringLiteral("3:15 PM")));
    // The time part is kept: 3:15 PM comes back as 15:15. The comparison uses toDateTime because
    // toDate would hide a lost time.
    const QVariant both = checks.MakeVBDate(QStringLiteral("12/31/2003 3:15 PM"));
    EXPECT_EQ(both.toDateTime(), QDateTime(QDate(2003, 12, 31), QTime(15, 15)));
}

TEST_F(ValueChecksTest, Validate)
{
    struct Case {
        const char* name;
        tavrell::FieldTypeCode kind;
        int size;
        const char* value;
        const char* expected;
        const char* warning;
    };
    // A refused date or time becomes empty, a refused number becomes 0, and a text over its size
    // is cut; each of these adds a warning. Accepted values keep the spelling of the file, so
    // 1,234.5 retains its comma and 12312003 its bare digits. Size 0 sets no limit, and empty
    // input passes without a warning. Currency is not checked at this stage, so abc goes through.
    const Case cases[] = {
        {"text fits exactly", FieldType::Text, 5, "abcde", "abcde", ""},
        {"text one too long", FieldType::Text, 5, "abcdef", "abcde", " Warning: Truncated Field Label"},
        {"text size 0", FieldType::Text, 0, "abcdefghij", "abcdefghij", ""},
        {"bad date", FieldType::Date, 0, "31st", "", " Warning: Invalid Date Label"},
        {"empty date", FieldType::Date, 0, "", "", ""},
        {"good date", FieldType::Date, 0, "12312003", "12312003", ""},
        {"bad time", FieldType::Time, 0, "noon-ish", "", " Warning: Invalid Time Label"},
        {"good time", FieldType::Time, 0, "3:15 PM", "3:15 PM", ""},
        {"letters in a number", FieldType::Number, 0, "abc", "0", " Warning: Invalid Number Label"},
        {"number", FieldType::Number, 0, "1,234.5", "1,234.5", ""},
        {"empty number", FieldType::Number, 0, "", "", ""},
        {"currency unchecked", FieldType::Currency, 0, "abc", "abc", ""},
    };
    const ValueChecks checks;
    for (const Case& c : cases) {
        FieldMapEntry entry;
        entry.label = QStringLiteral("Label");
        entry.column = QStringLiteral("col");
        entry.kind = c.kind;
        QString value = QString::fromUtf8(c.value);
        RecordWarnings warnings;
        checks.Validate(entry, value, c.size, warnings);
        EXPECT_EQ(value, QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(warnings.text, QString::fromUtf8(c.warning)) << c.name;
        // The clean flag and the warning text must agree: the flag drops exactly when a text has
        // been added.
        EXPECT_EQ(warnings.clean, QString::fromUtf8(c.warning).isEmpty()) << c.name;
    }
}

TEST_F(ValueChecksTest, WarningsAccumulateAndCapitalizeTheLine)
{
    const ValueChecks checks;
    // The warning names the field by the third initializer, Opening Balance, and not by the two
    // shorter names before it.
    FieldMapEntry number{QStringLiteral("Bal"), QStringLiteral("OpenBal"), QStringLiteral("Opening Balance"), 3, FieldType::Number};
    FieldMapEntry date{QStringLiteral("D"), QStringLiteral("DateOpen"), QStringLiteral("Project Date Opened"), 1, FieldType::Date};
    RecordWarnings warnings;
    QString a = QStringLiteral("x");
    QString b = QStringLiteral("02302004");
    // Both calls share one RecordWarnings. Each appends a text that begins with a space, so the
    // warnings join up in call order without further separators.
    checks.Validate(number, a, 0, warnings);
    checks.Validate(date, b, 0, warnings);
    EXPECT_EQ(warnings.statusLine(7, QStringLiteral("Added Smith")),
              QStringLiteral("7.  ADDED SMITH WARNING: INVALID NUMBER OPENING BALANCE WARNING: INVALID DATE PROJECT DATE OPENED"));
    // Without warnings the line keeps its case; a single warning is enough to put the whole line
    // in capitals, the added text included.
    EXPECT_EQ(RecordWarnings{}.statusLine(8, QStringLiteral("Added Jones")), QStringLiteral("8.  Added Jones"));
}

TEST_F(ValueChecksTest, ACutEndsAtAWholeCharacter)
{
    // With 49 letters in front, a two-unit character occupies units 50 and 51, so size 50 falls in
    // its middle and size 51 just holds it.
    const QString letters = QString(49, u'a');
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");            // U+1F600: two UTF-16 units
    const QString accent = QStringLiteral("e\u0301");                       // e and a combining acute: one grapheme
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");   // two regional indicators
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA6");   // woman, joiner, boy
    struct Case {
        const char* name;
        QString value;
        int size;
        QString expected;
    };
    // Sizes count UTF-16 units, but a cut moves back to the nearest grapheme boundary. The flag
    // case has 2 letters and two indicators of 2 units each: size 4 falls between the indicators,
    // splitting no surrogate pair, yet the whole flag goes. In the family case size 4 falls just
    // after the joiner (1 + 2 + 1), so only x is left. If the first character does not fit, the
    // result is empty.
    const Case cases[] = {
        {"letters cut where they reach the size", QStringLiteral("abcdef"), 5, QStringLiteral("abcde")},
        {"an emoji that would be split goes whole", letters + smile, 50, letters},
        {"an emoji that fits stays", letters + smile, 51, letters + smile},
        {"an emoji at the start and size 1", smile + QStringLiteral("b"), 1, QString()},
        {"a letter keeps its accent or goes with it", letters + accent, 50, letters},
        {"a flag is not halved", QStringLiteral("ab") + flag, 4, QStringLiteral("ab")},
        {"a joined emoji is not split at its joiner", QStringLiteral("x") + family, 4, QStringLiteral("x")},
        {"no size: nothing cut", letters + smile, 0, letters + smile},
    };
    for (const Case& c : cases) {
        QString value = c.value;
        // The return value tells whether anything was cut, so it must be true exactly when the
        // expected text differs from the input.
        EXPECT_EQ(ValueChecks::cutToSize(value, c.size), c.value != c.expected) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
        // Looks for a broken surrogate pair independently of the expected strings. Shortening at
        // the end can leave a high surrogate without its partner, so that is the half searched
        // for.
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i).isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) << c.name << ": half a character left";
            }
        }
    }
}

// The stored form of a contact's user-field value, from what the file holds:
// the same key whichever form a good date takes, a bad value replaced and
// warned about with the field's label, a text as it stands.
TEST_F(ValueChecksTest, UserFieldValuesAsStored)
{
    struct Case {
        const char* name;
        tavrell::FieldTypeCode kind;
        QString value;
        QString stored;
        QString warning;
    };
    // A number key has 20 digits before the point and 12 after it, padded with zeros. Because the
    // width is fixed, comparing two such keys as text orders them like their numbers.
    const QString zeroKey = QStringLiteral("00000000000000000000.000000000000");
    const QString twelveKey = QStringLiteral("00000000000000000012.000000000000");
    // Dates are reduced to year/month/day, so a time of day and surrounding blanks disappear. The
    // largest whole number that fits is twenty nines; a 1 followed by twenty zeros has 21 digits
    // and is replaced by the zero key with a warning. Currency is checked here too, unlike in
    // Validate alone. An empty number stays empty and does not turn into the zero key, so "no
    // value" and "bad value" remain distinguishable.
    const Case cases[] = {
        {"date as eight digits", FieldType::Date, "12312003", "2003/12/31", ""},
        {"date in regional form", FieldType::Date, "12/31/2003", "2003/12/31", ""},
        {"date with a short year", FieldType::Date, "12/31/03", "2003/12/31", ""},
        {"iso date", FieldType::Date, "2003-12-31", "2003/12/31", ""},
        {"date with a time of day", FieldType::Date, "12/31/2003 3:15 PM", "2003/12/31", ""},
        {"date with blanks around it", FieldType::Date, " 12312003 ", "2003/12/31", ""},
        {"no such day", FieldType::Date, "02302004", "", " Warning: Invalid Date Label"},
        {"letters for a date", FieldType::Date, "soon", "", " Warning: Invalid Date Label"},
        {"empty date", FieldType::Date, "", "", ""},
        {"text", FieldType::Text, "Chess", "Chess", ""},
        {"text with a wildcard", FieldType::Text, "Ch*ss?", "Ch*ss?", ""},
        {"text cut to its column", FieldType::Text, QString(300, u'x'), QString(255, u'x'), " Warning: Truncated Field Label"},
        {"empty text", FieldType::Text, "", "", ""},
        {"digits for a number", FieldType::Number, "12", twelveKey, ""},
        {"digits with leading zeros", FieldType::Number, "0012", twelveKey, ""},
        {"digits for an amount", FieldType::Currency, "12", twelveKey, ""},
        {"the widest number a key holds", FieldType::Number, QString(20, u'9'), QString(20, u'9') + ".000000000000", ""},
        {"one digit more than a key holds", FieldType::Number, "1" + QString(20, u'0'), zeroKey,
         " Warning: Invalid Number Label"},
        {"an amount wider than a key holds", FieldType::Currency, "1" + QString(20, u'0'), zeroKey,
         " Warning: Invalid Number Label"},
        {"letters for a number", FieldType::Number, "abc", zeroKey, " Warning: Invalid Number Label"},
        {"empty number", FieldType::Number, "", "", ""},
    };
    const ValueChecks checks;
    for (const Case& c : cases) {
        // No size is set on the entry or passed in the call, so the limit of 255 for texts is
        // applied by userFieldValue itself.
        FieldMapEntry entry;
        entry.label = QStringLiteral("Label");
        entry.kind = c.kind;
        RecordWarnings warnings;
        const QString stored = userFieldValue(checks, entry, c.value, warnings);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(warnings.text, c.warning) << c.name;
        EXPECT_EQ(warnings.clean, c.warning.isEmpty()) << c.name;
    }
}

// A number user field keeps the number the file means, under the user's
// settings or with a decimal point, whichever mark the settings use.
TEST_F(ValueChecksTest, NumberUserFieldsUnderEitherDecimalMark)
{
    struct Case {
        const char* name;
        QLocale locale;
        QString value;
        QString stored;
        QString warning;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // In the US settings the comma groups thousands, and 75 is not a group of three, so 250,75 is
    // refused instead of being stored as 25075. In the German settings the point is the grouping
    // mark, yet 1234.50 is still accepted as 1234.5, because a plain decimal point is understood
    // as well.
    const Case cases[] = {
        {"grouped under a decimal point", us, "1,234.50", "00000000000000001234.500000000000", ""},
        {"a decimal comma under a decimal point", us, "250,75", "00000000000000000000.000000000000",
         " Warning: Invalid Number Label"},
        {"grouped under a decimal comma", german, "1.234,50", "00000000000000001234.500000000000", ""},
        {"a decimal point under a decimal comma", german, "1234.50", "00000000000000001234.500000000000", ""},
    };
    // A default-constructed QLocale is the current default, kept here for restoring after the
    // loop. The checks in the loop are EXPECTs, which do not leave the test early, so a failed
    // case cannot skip the restore.
    const QLocale previous;
    for (const Case& c : cases) {
        // The default locale is changed along with the one given to ValueChecks, so the result
        // does not hinge on which of the two a conversion consults.
        QLocale::setDefault(c.locale);
        const ValueChecks checks(c.locale);
        FieldMapEntry entry;
        entry.label = QStringLiteral("Label");
        entry.kind = FieldType::Number;
        RecordWarnings warnings;
        EXPECT_EQ(userFieldValue(checks, entry, c.value, warnings), c.stored) << c.name;
        EXPECT_EQ(warnings.text, c.warning) << c.name;
    }
    QLocale::setDefault(previous);
}
