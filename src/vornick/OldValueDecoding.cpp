/*
 * Turns the exported text of one field into a typed value. decodeOldValue answers a Null at once
 * and otherwise picks a reading by the column's type, mostly through the helpers above it, which
 * check form and range before they convert. A text that does not fit gives nullopt, and the exact
 * kinds refuse a value they cannot hold instead of rounding it. Nothing is kept between calls, so
 * fields can be decoded in any order.
 */
#include "vornick/OldValueDecoding.h"

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QUuid>

#include <cstdint>
#include <limits>

namespace tavrell::vornick {

namespace {

bool isOldDigit(char c) { return c >= '0' && c <= '9'; }

/// A whole number of "-"? digits, within [low, high].
std::optional<int> boundedWholeNumber(QByteArrayView text, int low, int high)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative)
        ++i;
    // Both an empty text and a lone minus end here.
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isOldDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stops the value long before 64 bits could overflow, however many digits follow. The
        // limit lies beyond the range of int, so it refuses nothing that the bounds below would
        // accept.
        if (value > 1'000'000'000'000)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Checked after the sign is applied, because the ranges are not symmetric: for an Integer
    // column -32768 passes and 32768 does not.
    if (value < low || value > high)
        return std::nullopt;
    return int(value);
}

/// "-"? digits ("." digits)?: the only form of an exact number the tools write.
bool isPlainDecimal(QByteArrayView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    qsizetype digits = 0;
    for (; i < text.size() && isOldDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isOldDigit(text[i]); ++i)
            ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass, while ".",
    // "-" and an empty text do not.
    return i == text.size() && digits > 0;
}

/// The exact count of ten-thousandths of a plain decimal text.
std::optional<Currency> exactOldCurrency(QByteArrayView text)
{
    if (!isPlainDecimal(text))
        return std::nullopt;
    // Reading the first character relies on the check above, which has already refused an empty
    // text.
    const bool negative = text[0] == '-';
    // Beyond this the count can no longer come back within 64 bits.
    constexpr WideInt ceiling = WideInt(std::numeric_limits<std::int64_t>::max()) + 1;
    // Counts ten-thousandths as the digits arrive. "-12.5" gives 125 with one place, the padding
    // loop adds three zeros to make 125000, and the sign comes last.
    WideInt count = 0;
    int places = 0;
    bool fraction = false;
    for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        // From the fifth decimal on only zeros may follow: "1.50000" passes, "1.00005" is refused
        // because rounding would change the amount.
        if (fraction && places == 4) {
            if (c != '0')
                return std::nullopt;
            continue;
        }
        count = count * 10 + (c - '0');
        if (fraction)
            ++places;
        // The ceiling is one above the 64-bit maximum, so that the lowest amount,
        // -922337203685477.5808, gets through unsigned. The range check after the sign refuses the
        // same digits without a minus.
        if (count > ceiling)
            return std::nullopt;
    }
    for (; places < 4; ++places) {
        count *= 10;
        if (count > ceiling)
            return std::nullopt;
    }
    if (negative)
        count = -count;
    if (count > std::numeric_limits<std::int64_t>::max() || count < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(count));
}

std::optional<QDateTime> wallClockDateTime(QByteArrayView text)
{
    // Y-MM-DD HH:MM:SS, the year of one to four digits.
    const qsizetype dash = text.indexOf('-');
    // Fourteen characters follow the first dash, as in "03-04 05:06:07", so the whole size is dash
    // + 15. With the size fixed, the indexes used below all lie within the text. A missing dash
    // gives -1 and is refused too.
    if (dash < 1 || dash > 4 || text.size() != dash + 15)
        return std::nullopt;
    // Answers -1 for a character that is not a digit, which no real part can be. With four digits
    // at most, the int cannot overflow.
    const auto number = [&](qsizetype from, qsizetype count) -> int {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (!isOldDigit(text[i]))
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int year = number(0, dash);
    const qsizetype m = dash + 1;
    if (text[m + 2] != '-' || text[m + 5] != ' ' || text[m + 8] != ':' || text[m + 11] != ':')
        return std::nullopt;
    const int month = number(m, 2), day = number(m + 3, 2);
    const int hour = number(m + 6, 2), minute = number(m + 9, 2), second = number(m + 12, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    // UTC keeps the clock reading as written; in local time, an hour skipped by a daylight saving
    // change could not be held.
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

std::optional<QByteArray> hexDigitBytes(QByteArrayView text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (const char c : text)
        if (!isOldDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    // fromHex passes over characters that are not hexadecimal, so without the two checks above a
    // damaged text would come back as shorter bytes. An empty text gives an empty array, not a
    // failure.
    return QByteArray::fromHex(text.toByteArray());
}

std::optional<QString> strictUtf8Text(const QByteArray& text)
{
    // Stateless makes a character cut off at the end of the text count as an error, where the
    // decoder would otherwise wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result becomes a QString, so hasError means something only after
    // this line.
    QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    if (decoded.isNull())
        decoded = QStringLiteral("");
    return decoded;
}

/// A GUID in braces, as mdbtools writes a replication id: as text or, in
/// its binary export, as the hexadecimal digits of that text.
std::optional<QString> bracedGuid(const QByteArray& text)
{
    QByteArray braced = text;
    // Without a leading brace the text must be hexadecimal digits, two for each character, so a
    // whole GUID takes 76 of them.
    if (!text.startsWith('{')) {
        const std::optional<QByteArray> bytes = hexDigitBytes(text);
        if (!bytes)
            return std::nullopt;
        braced = *bytes;
    }
    const QString guid = QString::fromLatin1(braced);
    const bool zero = guid == QLatin1String("{00000000-0000-0000-0000-000000000000}");
    // The 38 characters are 32 digits, four hyphens and the two braces.
    if (guid.size() != 38 || (QUuid::fromString(guid).isNull() && !zero))
        return std::nullopt;
    return guid;
}

} // namespace

std::optional<QVariant> decodeOldValue(OldColumnType type, const OldField& field)
{
    // An invalid QVariant inside the optional is a Null that was read well; an empty optional is a
    // failure. Callers must test the optional first to tell them apart.
    if (field.null)
        return QVariant();
    const QByteArrayView text(field.text);
    switch (type) {
    case OldColumnType::Boolean:
        if (text == "1" || text == "TRUE")
            return QVariant(true);
        if (text == "0" || text == "FALSE")
            return QVariant(false);
        return std::nullopt;
    case OldColumnType::Byte:
        if (const auto v = boundedWholeNumber(text, 0, 255))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::Integer:
        if (const auto v = boundedWholeNumber(text, std::numeric_limits<std::int16_t>::min(),
                                       std::numeric_limits<std::int16_t>::max()))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::Long:
        if (const auto v = boundedWholeNumber(text, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::Currency:
        if (const auto v = exactOldCurrency(text))
            return QVariant::fromValue(*v);
        return std::nullopt;
    case OldColumnType::Numeric:
        // The form is checked first because the parse also takes looser ones, such as grouping
        // commas.
        if (isPlainDecimal(text))
            if (const auto v = DecimalNumber::parse(QString::fromLatin1(text), QLocale::c()))
                return QVariant::fromValue(*v);
        return std::nullopt;
    case OldColumnType::Single: {
        bool ok = false;
        // QByteArray converts by the C locale, so the point is the decimal mark on any machine; a
        // number too large for a float clears ok.
        const float v = field.text.toFloat(&ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case OldColumnType::Double: {
        bool ok = false;
        const double v = field.text.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case OldColumnType::DateTime:
        if (const auto v = wallClockDateTime(text))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::Binary:
    case OldColumnType::OLE:
        if (const auto v = hexDigitBytes(text))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::ReplicationId:
        if (const auto v = bracedGuid(field.text))
            return QVariant(*v);
        return std::nullopt;
    case OldColumnType::Text:
    case OldColumnType::Memo:
    // A column of unknown type passes as text, but still only if it is valid UTF-8.
    case OldColumnType::Unknown:
        if (const auto v = strictUtf8Text(field.text))
            return QVariant(*v);
        return std::nullopt;
    }
    // Each case above returns, so only a value outside the enumeration gets here.
    return std::nullopt;
}

} // namespace tavrell::vornick
