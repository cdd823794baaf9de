/*
 * Checks how stored values become display text and how typed text is read back into numbers. Most
 * tests walk a table: each row goes through FormatFieldValue or DecimalNumber::parse, and its name
 * is printed when the result differs. Both functions follow the process-wide default QLocale, so a
 * test for other regional settings switches it before formatting. The later tests join the two
 * directions, parsing what was just shown and expecting the same number.
 */
#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "support/UsLocale.h"

#include <QDateTime>

using namespace tavrell;

namespace {

// Expected texts such as "$1,234.50" and "02:30 PM" are US forms, so tests that set no locale of
// their own depend on this base for US settings.
class FieldFormat : public test::UsLocaleTest {};

// One row of the formatting table. The middle fields are the arguments of FormatFieldValue in
// order, so a row reads like a call.
struct FormatCase {
    const char* name;
    QVariant value;
    FieldTypeCode type;
    // -1 asks for the regional default: 3.14159 shows as "3.14". Some types fix the count
    // themselves: type 20 shows six decimals although its row passes 2, and type 56 shows none
    // although its row passes 4.
    int decimals;
    // Affects real zeros: 0 gives "0.00" when true and "" when false. Null and unreadable values
    // stay empty even when true, and so does a zero year (type 58).
    bool showZero;
    QString expected;
};

} // namespace

TEST_F(FieldFormat, FormatsEveryTypeByItsRule)
{
    // Holds both a date and a time, so the rows for types 3 and 4 can show that each takes its own
    // half of the same value.
    const QDateTime afternoon(QDate(2006, 7, 5), QTime(14, 30));
    const FormatCase cases[] = {
        {"zero hidden", 0, 1, 2, false, ""},
        {"zero shown", 0, 1, 2, true, "0.00"},
        {"tiny counts as non-zero", "0.0000001", 1, 2, false, "0.00"},
        {"number grouping", 1234.5, 1, 2, false, "1,234.50"},
        {"number negative", -1234.5, 1, 1, false, "-1,234.5"},
        {"number regional default decimals", 3.14159, 1, -1, false, "3.14"},
        {"number from grouped text", "1,234.567", 1, 2, false, "1,234.57"},
        {"large amount exact (single precision would show 12,345,679.00)", 12345678.91, 1, 2, false,
         "12,345,678.91"},
        {"currency exact", "12345678.91", 2, 2, false, "$12,345,678.91"},
        {"currency value", QVariant::fromValue(Currency::fromRaw(123450000)), 2, 2, false, "$12,345.00"},
        {"currency half rounds away", "2.345", 2, 2, false, "$2.35"},
        {"not a number", "abc", 1, 2, true, ""},
        {"not an amount", "abc", 2, 2, true, ""},
        {"null number", QVariant(), 1, 2, true, ""},
        {"null text", QVariant(), 0, 2, true, ""},
        {"market value as currency", 1234.5, 57, 2, false, "$1,234.50"},
        {"billing total as currency", 1234.5, 42, 0, false, "$1,235"},
        {"six decimals", 1.5, 20, 2, false, "1.500000"},
        {"quantity with two decimals", 3, 64, -1, false, "3.00"},
        {"mortgage factor no decimals", 0.98765, 56, 4, false, "1"},
        {"date", afternoon, 3, 0, false, "7/5/2006"},
        {"price date from text", "7/5/2006", 54, 0, false, "7/5/2006"},
        {"date from sort key", "2006/07/05", 3, 0, false, "7/5/2006"},
        {"date not a date", "soon", 3, 0, false, ""},
        {"time", afternoon, 4, 0, false, "02:30 PM"},
        {"time from text", "9:05 am", 4, 0, false, "09:05 AM"},
        {"time not a time", "later", 4, 0, false, ""},
        {"long date", QDate(2006, 7, 5), 66, 0, false, "Wednesday, July 5, 2006"},
        {"report long date", QDate(2006, 7, 5), 33, 0, false, "Wednesday, July 5, 2006"},
        {"year", 1999, 58, 2, false, "1999"},
        {"year rounds", 1234.5, 58, 2, false, "1235"},
        {"year zero shows nothing", 0, 58, 2, true, ""},
        {"year text stays", "n/a", 58, 2, false, "n/a"},
        {"report yes from Boolean", true, 62, 0, false, "Yes"},
        {"report yes upper case", "TRUE", 62, 0, false, "Yes"},
        {"report yes lower case is no", "true", 62, 0, false, "No"},
        {"report no", false, 62, 0, false, "No"},
        {"report yes stored as 1", 1, 62, 0, false, "Yes"},
        {"report yes stored as -1", -1, 62, 0, false, "Yes"},
        {"report no stored as 0", 0, 62, 0, false, "No"},
        {"user Yes/No shown as stored", "yes", 7, 0, false, "yes"},
        {"text unchanged", "Smith & Co", 0, 0, false, "Smith & Co"},
        {"list code unchanged", 12, 9, 2, false, "12"},
        {"rich text", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Growth\\par Income\\par}", 72, 0, false,
         "Growth\nIncome"},
        {"rich text escapes", "{\\rtf1 caf\\'e9 \\{x\\} \\u8364?}", 72, 0, false, "caf\u00e9 {x} \u20ac"},
        {"rich text quotes and dashes by name", "{\\rtf1\\ansi Don\\rquote t \\lquote x\\rquote  \\ldblquote y\\rdblquote }",
         72, 0, false, "Don\u2019t \u2018x\u2019 \u201cy\u201d"},
        {"rich text bytes of the Windows code page",
         "{\\rtf1\\ansi\\ansicpg1252 \\'93Fee\\'94 \\'80 5 \\'96 client\\'92s}", 72, 0, false,
         "\u201cFee\u201d \u20ac 5 \u2013 client\u2019s"},
        {"plain text in a rich-text field", "just words", 72, 0, false, "just words"},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatFieldValue(c.value, c.type, c.decimals, c.showZero), c.expected) << c.name;
}

TEST_F(FieldFormat, ReportAmountCodesFormatAsCurrency)
{
    // Compared with the output for type 2 rather than with a fixed text, so these codes must
    // follow any change to the currency form.
    for (FieldTypeCode code : {19, 41, 43, 46, 51, 52, 55, 57, 59})
        EXPECT_EQ(FormatFieldValue(-1234.5, code, 2, false), FormatFieldValue(-1234.5, 2, 2, false)) << code;
    // Hiding zeros has to work for a report code too, not just for the plain currency type.
    EXPECT_EQ(FormatFieldValue(0, 57, 2, false), "");
}

TEST_F(FieldFormat, FollowsTheRegionalNumberForm)
{
    // Swaps the roles of the two marks: the point now groups and the comma starts the decimals,
    // for output and for input.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFieldValue(1234.5, 1, 2, false), "1.234,50");
    // Read by US rules this text would be no valid number. Here it is 1234.5, and the second
    // decimal is filled in.
    EXPECT_EQ(FormatFieldValue("1.234,5", 1, 2, false), "1.234,50");
    // Day and month are padded to two digits and the year keeps all four.
    EXPECT_EQ(FormatFieldValue(QDate(2006, 7, 5), 3, 0, false), "05.07.2006");
}

TEST_F(FieldFormat, AutoCapitalizeStartsEachWord)
{
    struct Case { const char* name; QString typed; QString expected; };
    const Case cases[] = {
        {"name", "john smith", "John Smith"},
        {"dash", "anne-marie", "Anne-Marie"},
        {"apostrophe does not start a word", "o'brien", "O'brien"},
    };
    // Plays the typing of each text one character at a time, because capitals are set as a letter
    // arrives at the end.
    for (const Case& c : cases) {
        QString text;
        // Both arguments are built from the text before this key: with "J" typed and "o" arriving,
        // the call gets "Jo" and cursor position 2, just after the new letter.
        for (QChar ch : c.typed)
            text = AutoCapitalizeText(text + ch, text.size() + 1);
        EXPECT_EQ(text, c.expected) << c.name;
    }
    // Position 5 lies inside the ten characters, so the text must come back untouched, even its
    // first letter.
    EXPECT_EQ(AutoCapitalizeText("john smith", 5), "john smith") << "typing inside the text";
    EXPECT_EQ(AutoCapitalizeText("", 0), "");
}

TEST_F(FieldFormat, ReadsNumbersAsUsersTypeThem)
{
    // The plain form has no grouping, no symbol, no needless zeros and a point for decimals:
    // "(12.00)" becomes "-12".
    struct Case { const char* name; QString text; QString plain; };
    const Case cases[] = {
        {"plain", "1234.5", "1234.5"},
        {"grouped", "1,234.50", "1234.5"},
        {"currency symbol", "$1,234.50", "1234.5"},
        {"parentheses", "(12.00)", "-12"},
        {"sign after symbol", "$-5", "-5"},
        {"trailing minus", "5-", "-5"},
        {"exponent", "1.5e3", "1500"},
        {"negative exponent", "25e-3", "0.025"},
        {"blanks around", "  7 ", "7"},
        {"leading zeros", "00012", "12"},
        {"groups of thousands", "1,234,567.5", "1234567.5"},
        {"groups of hundreds before the thousands", "12,34,567", "1234567"},
    };
    // The ASSERT protects the dereference below it, since parse returns an empty optional for text
    // it cannot read.
    for (const Case& c : cases) {
        const auto d = DecimalNumber::parse(c.text);
        ASSERT_TRUE(d.has_value()) << c.name;
        EXPECT_EQ(d->toPlain(), c.plain) << c.name;
    }
    // The whole text must be a number; a readable start such as the "12" of "12a45" is not enough.
    // The last group before the decimals needs three digits, so "1,234,56.5" fails while
    // "12,34,567" above is accepted.
    for (const char* text : {"", "abc", "--1", "1.2.3", "12a45", "1*", "$", "1e", "1e99999", "7/5/2006",
                             // A decimal comma under a decimal point is no group of thousands.
                             "250,75", "12,5", "1,2345", "1,234,56.5", "1,,234", "1,234,"})
        EXPECT_FALSE(DecimalNumber::parse(text).has_value()) << text;
}

// A number user field is stored as a key with a decimal point; under settings
// with a decimal comma it is shown as the number it holds.
TEST_F(FieldFormat, AStoredNumberKeyShowsUnderADecimalComma)
{
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The point groups under German settings, yet in a stored key it must still be the decimal
    // point. The leading zeros go and the decimals are cut to two.
    EXPECT_EQ(FormatFieldValue(QStringLiteral("00000000000000001234.500000000000"), FieldType::Number, 2, true),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatFieldValue(QStringLiteral("1.234,5"), FieldType::Number, 2, true), QStringLiteral("1.234,50"))
        << "a number as the settings write it";
    QLocale::setDefault(previous);
}

TEST_F(FieldFormat, NumbersAreGroupedAsTheSettingsGroupThem)
{
    // Indian settings group the thousands and then every two digits
    // ("12,34,567.50"); they were shown in threes.
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::Hindi, QLocale::India), QLocale(QLocale::English, QLocale::India),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        // These values are exact in binary and need at most two decimals, so the comparison after
        // reading back can demand equality.
        for (const double value : {1234567.5, -12345678901.25, 123456.0}) {
            const QString shown = FormatFieldValue(value, FieldType::Number, 2, true);
            // Qt's own output for the locale is the reference, which saves listing the grouping of
            // each country here.
            EXPECT_EQ(shown, locale.toString(value, 'f', 2)) << locale.name().toStdString();
            // A failed parse falls back to a default DecimalNumber, so it shows up as a wrong
            // value instead of dereferencing an empty optional.
            EXPECT_EQ(DecimalNumber::parse(shown).value_or(DecimalNumber()).toDouble(), value)
                << locale.name().toStdString() << " " << shown.toStdString();
        }
    }
    QLocale::setDefault(previous);
}

TEST_F(FieldFormat, AnAmountShownUnderPersianOrArabicSettingsReadsBack)
{
    // These settings write direction marks around amounts and in their signs
    // and symbols ("\u200e(ریال 1٬234٬567٫50)"): an amount box formats what it
    // shows again when it is left, and read as no number it was emptied.
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Arabic, QLocale::SaudiArabia)}) {
        QLocale::setDefault(locale);
        // Kept as text because the last amount has 17 significant digits, more than a double is
        // sure to hold.
        for (const char* value : {"-1234567.5", "0.25", "922337203685477.58"}) {
            for (const FieldTypeCode type : {FieldType::Number, FieldType::Currency}) {
                const QString shown = FormatFieldValue(QString::fromLatin1(value), type, 2, true);
                // Without this check an empty result could pass the next comparison, as empty text
                // formatted again may stay empty.
                ASSERT_FALSE(shown.isEmpty());
                EXPECT_EQ(FormatFieldValue(shown, type, 2, true), shown)
                    << locale.name().toStdString() << " " << value << ": " << shown.toStdString();
                // The source value is written with a plain point, so it is read under the C
                // locale, not the Persian or Arabic default. It is rounded to two decimals because
                // that is all the shown text carries.
                EXPECT_EQ(DecimalNumber::parse(shown).value_or(DecimalNumber()).toPlain(),
                          DecimalNumber::parse(QString::fromLatin1(value), QLocale::c())->rounded(2).toPlain())
                    << locale.name().toStdString() << " " << shown.toStdString();
            }
        }
    }
    QLocale::setDefault(previous);
}

TEST_F(FieldFormat, AProductKeepsEveryDigit)
{
    struct Case { const char* name; QVariant a; QVariant b; QString plain; QString shown; };
    const Case cases[] = {
        // In floating point 1.0005 x 0.001 is 0.0010004999..., which shows as 0.001000.
        {"half at the seventh decimal", QVariant::fromValue(*Currency::parse("1.0005")), 0.001, "0.0010005", "0.001001"},
        {"another one floating point rounds down", QVariant::fromValue(*Currency::parse("1.2345")), 0.003,
         "0.0037035", "0.003704"},
        {"a large price", QVariant::fromValue(*Currency::parse("922337203685.4775")), 3, "2767011611056.4325",
         "2,767,011,611,056.432500"},
        {"negative times negative", -2.5, -0.5, "1.25", "1.250000"},
        {"negative factor", 12.5, -0.5, "-6.25", "-6.250000"},
        {"zero", 0, 0.5, "0", "0.000000"},
        {"whole numbers", 120, 25, "3000", "3,000.000000"},
    };
    for (const Case& c : cases) {
        // The dereferences need every operand in the table to be readable as a number.
        const DecimalNumber product = DecimalNumber::fromVariant(c.a)->times(*DecimalNumber::fromVariant(c.b));
        // Checks the exact product before any rounding, so a failure tells multiplication apart
        // from display.
        EXPECT_EQ(product.toPlain(), c.plain) << c.name;
        // Six decimals force the rounding: 0.0010005 has its half at the seventh place and must go
        // up to 0.001001.
        EXPECT_EQ(FormatFieldValue(QVariant::fromValue(product), FieldType::Number, 6, true), c.shown) << c.name;
    }
}
