/*
 * Checks decodeOldValue, which turns one field of text from an old office file, together with its
 * column type, into an optional QVariant. Three outcomes are kept apart: an empty optional when
 * the text is refused, an invalid QVariant for a null, and a typed value otherwise. described()
 * flattens them into one string, so the case table can state type and value together and the table
 * test compares strings. The further tests cover nulls in the column types, a large binary and a
 * changed default locale, which has to be put back afterwards because it belongs to the whole
 * process.
 */
#include "support/QtPrinters.h"
#include "vornick/OldValueDecoding.h"

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace tavrell;
using namespace tavrell::vornick;

namespace {

/// A decoded value as "type value", so that a table of cases can name what
/// it expects and a failure shows what came.
std::string described(const std::optional<QVariant>& value)
{
    // The refusal has to be tested first, since the lines below dereference the optional.
    if (!value)
        return "refused";
    const QVariant& v = *value;
    // An invalid QVariant is a database null, which must not read like a refusal, an empty text or
    // a zero.
    if (!v.isValid())
        return "Null";
    switch (v.typeId()) {
    case QMetaType::Bool: return std::string("bool ") + (v.toBool() ? "true" : "false");
    case QMetaType::Int: return "int " + std::to_string(v.toInt());
    // Nine significant digits are enough to tell two different floats apart, so the rounding
    // shows: 0.000123 read as a float comes out as 0.000123000005.
    case QMetaType::Float: return "float " + QString::number(v.toFloat(), 'g', 9).toStdString();
    // Seventeen significant digits identify a double, which is why the case 1e+300 expects
    // 1.0000000000000001e+300.
    case QMetaType::Double: return "double " + QString::number(v.toDouble(), 'g', 17).toStdString();
    case QMetaType::QString: return "text \"" + v.toString().toStdString() + '"';
    case QMetaType::QByteArray: return "bytes " + v.toByteArray().toHex().toStdString();
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // The printed format has no zone in it, so the time spec is appended. The cases expect
        // UTC; a value built in local time would end in "(local)" and fail even with the same
        // digits.
        return "datetime " + d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()
               + (d.timeSpec() == Qt::UTC ? " (no zone)" : " (local)");
    }
    default: break;
    }
    // Currency and DecimalNumber have no constant in QMetaType, so they cannot be cases of the
    // switch and are compared by metatype. raw() counts ten-thousandths: 42 shows as 420000.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return "currency " + std::to_string(v.value<Currency>().raw());
    if (v.metaType() == QMetaType::fromType<DecimalNumber>())
        return "decimal " + v.value<DecimalNumber>().toPlain().toStdString();
    // A type not foreseen here still gives a string with its name, so the comparison fails and
    // says which type came.
    return std::string("other ") + v.typeName();
}

// The bytes run up to the first zero byte, so text("") gives a field that is empty but not null.
OldField text(const char* t) { return OldField{QByteArray(t), false}; }
// Its bytes are as empty as those of text(""); the flag alone makes it a null.
const OldField kNull{QByteArray(), true};

// One row of the table: decodeOldValue(type, field), passed through described(), must equal
// `expected`.
struct Case {
    const char* name;
    OldColumnType type;
    OldField field;
    std::string expected;
};

// The 64-bit limits counted in ten-thousandths: 9223372036854775807 is the amount
// 922337203685477.5807, and one step of 0.0001 more no longer fits. Both strings must stay above
// kCases, which copies them while it is initialised, in order of definition.
const std::string kLargest = "currency " + std::to_string(std::numeric_limits<std::int64_t>::max());
const std::string kSmallest = "currency " + std::to_string(std::numeric_limits<std::int64_t>::min());

const Case kCases[] = {
    {"long, largest", OldColumnType::Long, text("2147483647"), "int 2147483647"},
    {"long, smallest", OldColumnType::Long, text("-2147483648"), "int -2147483648"},
    {"long, beyond", OldColumnType::Long, text("2147483648"), "refused"},
    {"long, zero", OldColumnType::Long, text("0"), "int 0"},
    {"long, not a number", OldColumnType::Long, text("12a"), "refused"},
    {"long, blank inside", OldColumnType::Long, text(" 12"), "refused"},
    {"integer, largest", OldColumnType::Integer, text("32767"), "int 32767"},
    {"integer, smallest", OldColumnType::Integer, text("-32768"), "int -32768"},
    {"integer, beyond", OldColumnType::Integer, text("32768"), "refused"},
    {"byte, largest", OldColumnType::Byte, text("255"), "int 255"},
    {"byte, beyond", OldColumnType::Byte, text("256"), "refused"},
    {"byte, negative", OldColumnType::Byte, text("-1"), "refused"},
    {"single", OldColumnType::Single, text("1.5"), "float 1.5"},
    {"single, small", OldColumnType::Single, text("0.000123"), "float 0.000123000005"},
    {"double", OldColumnType::Double, text("-0.25"), "double -0.25"},
    {"double, exponent", OldColumnType::Double, text("1e+300"), "double 1.0000000000000001e+300"},
    {"double, decimal comma", OldColumnType::Double, text("0,5"), "refused"},
    {"currency, eight digits and four places", OldColumnType::Currency, text("12345678.9012"), "currency 123456789012"},
    {"currency, smallest step below zero", OldColumnType::Currency, text("-0.0001"), "currency -1"},
    {"currency, largest", OldColumnType::Currency, text("922337203685477.5807"), kLargest},
    {"currency, one step beyond the largest", OldColumnType::Currency, text("922337203685477.5808"), "refused"},
    {"currency, smallest", OldColumnType::Currency, text("-922337203685477.5808"), kSmallest},
    {"currency, far beyond", OldColumnType::Currency, text("99999999999999999999999"), "refused"},
    {"currency, whole", OldColumnType::Currency, text("42"), "currency 420000"},
    {"currency, further zeros", OldColumnType::Currency, text("1.234500"), "currency 12345"},
    {"currency, a fifth place", OldColumnType::Currency, text("1.23451"), "refused"},
    {"currency, grouping", OldColumnType::Currency, text("1,234.50"), "refused"},
    {"numeric, beyond a double's digits", OldColumnType::Numeric, text("-12345678901234567890.1234"),
     "decimal -12345678901234567890.1234"},
    {"numeric, zero", OldColumnType::Numeric, text("0"), "decimal 0"},
    {"numeric, exponent", OldColumnType::Numeric, text("1e5"), "refused"},
    {"datetime, before 1900", OldColumnType::DateTime, text("1850-02-28 13:45:10"),
     "datetime 1850-02-28 13:45:10 (no zone)"},
    {"datetime, the old engine's day zero", OldColumnType::DateTime, text("1899-12-30 00:00:00"),
     "datetime 1899-12-30 00:00:00 (no zone)"},
    {"datetime, on 29 February of a leap year", OldColumnType::DateTime, text("2000-02-29 23:59:59"),
     "datetime 2000-02-29 23:59:59 (no zone)"},
    {"datetime, 29 February of 1900, no leap year", OldColumnType::DateTime, text("1900-02-29 00:00:00"),
     "refused"},
    {"datetime, 29 February of 2023", OldColumnType::DateTime, text("2023-02-29 00:00:00"), "refused"},
    {"datetime, a year of three digits", OldColumnType::DateTime, text("100-01-01 00:00:00"),
     "datetime 0100-01-01 00:00:00 (no zone)"},
    {"datetime, a regional form", OldColumnType::DateTime, text("01/25/89 00:00:00"), "refused"},
    {"datetime, no such hour", OldColumnType::DateTime, text("2020-01-01 24:00:00"), "refused"},
    {"boolean, true", OldColumnType::Boolean, text("1"), "bool true"},
    {"boolean, false", OldColumnType::Boolean, text("0"), "bool false"},
    {"boolean, as a word", OldColumnType::Boolean, text("TRUE"), "bool true"},
    {"boolean, other", OldColumnType::Boolean, text("2"), "refused"},
    {"text, empty", OldColumnType::Text, text(""), "text \"\""},
    {"text, another script", OldColumnType::Text, text("张三"), "text \"张三\""},
    {"text, invalid UTF-8", OldColumnType::Text, OldField{QByteArray("\xc3\x28"), false}, "refused"},
    {"memo, CR LF line breaks and other scripts", OldColumnType::Memo,
     text("Zeile eins\r\nВторая строка\r\n第三行"), "text \"Zeile eins\r\nВторая строка\r\n第三行\""},
    {"replication id", OldColumnType::ReplicationId, text("{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
     "text \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\""},
    {"replication id, its text in hexadecimal", OldColumnType::ReplicationId,
     OldField{QByteArray("{6B29FC40-CA47-1067-B31D-00DD010662DA}").toHex().toUpper(), false},
     "text \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\""},
    {"replication id, no GUID", OldColumnType::ReplicationId, text("{6B29FC40}"), "refused"},
    {"binary", OldColumnType::Binary, text("5C53"), "bytes 5c53"},
    {"binary, odd digits", OldColumnType::Binary, text("5C5"), "refused"},
    {"binary, not hexadecimal", OldColumnType::OLE, text("5G"), "refused"},
    {"OLE, empty", OldColumnType::OLE, text(""), "bytes "},
};

} // namespace

// EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows by name.
TEST(OldValueDecodingTest, EachTypeReadsItsOwnFormAndRefusesOthers)
{
    for (const Case& c : kCases)
        EXPECT_EQ(described(decodeOldValue(c.type, c.field)), c.expected) << c.name;
}

// The null flag outranks the type: even Unknown gives a null here and not a refusal.
TEST(OldValueDecodingTest, ANullIsNullInEveryTypeApartFromEmptyTextAndZero)
{
    const OldColumnType types[] = {
        OldColumnType::Boolean, OldColumnType::Byte,    OldColumnType::Integer,  OldColumnType::Long,
        OldColumnType::Currency, OldColumnType::Single, OldColumnType::Double,   OldColumnType::DateTime,
        OldColumnType::Binary,  OldColumnType::Text,    OldColumnType::OLE,      OldColumnType::Memo,
        OldColumnType::ReplicationId, OldColumnType::Numeric, OldColumnType::Unknown,
    };
    for (const OldColumnType type : types) {
        const std::optional<QVariant> value = decodeOldValue(type, kNull);
        // This must be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(value.has_value()) << oldColumnTypeName(type).toStdString();
        EXPECT_FALSE(value->isValid()) << oldColumnTypeName(type).toStdString();
    }
    EXPECT_TRUE(decodeOldValue(OldColumnType::Text, text(""))->isValid());
    EXPECT_TRUE(decodeOldValue(OldColumnType::Memo, text(""))->isValid());
    EXPECT_EQ(decodeOldValue(OldColumnType::Long, text("0"))->toInt(), 0);
    // Needed beside the comparison above, since toInt() gives 0 for an invalid QVariant too.
    EXPECT_TRUE(decodeOldValue(OldColumnType::Long, text("0"))->isValid());
    EXPECT_EQ(decodeOldValue(OldColumnType::Currency, text("0"))->value<Currency>(), Currency());
}

TEST(OldValueDecodingTest, ABinaryOfSeventyThousandBytesComesBackByteForByte)
{
    QByteArray bytes(70000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(152);
    for (char& b : bytes)
        b = char(random.bounded(256));
    // Both ends are set by hand, so a zero byte and a 0xff are present whatever the generator
    // gave. Code that took the decoded bytes for a zero-terminated string would lose them all at
    // the first one.
    bytes[0] = '\0';
    bytes[69999] = '\xff';
    const std::optional<QVariant> value =
        decodeOldValue(OldColumnType::OLE, OldField{bytes.toHex().toUpper(), false});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->typeId(), QMetaType::QByteArray);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both arrays of 70000 bytes.
    EXPECT_TRUE(value->toByteArray() == bytes);
}

TEST(OldValueDecodingTest, NumbersAndDatesReadAlikeWhateverThisMachinesLocale)
{
    // A default-constructed QLocale copies the current default, which the last line of the test
    // puts back for the tests that follow.
    const QLocale before;
    // German uses a comma for decimals and a point for grouping, so a reader that followed the
    // locale would refuse 1234.5 or take it for another number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(described(decodeOldValue(OldColumnType::Double, text("1234.5"))), "double 1234.5");
    EXPECT_EQ(described(decodeOldValue(OldColumnType::Numeric, text("1234.5"))), "decimal 1234.5");
    EXPECT_EQ(described(decodeOldValue(OldColumnType::Currency, text("1234.5"))), "currency 12345000");
    EXPECT_EQ(described(decodeOldValue(OldColumnType::DateTime, text("1989-01-25 00:00:00"))),
              "datetime 1989-01-25 00:00:00 (no zone)");
    QLocale::setDefault(before);
}
