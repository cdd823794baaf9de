/*
 * Converts text to and from Windows-1252, with one table for 0x80 to 0x9F serving both directions:
 * decode indexes it by byte, and encode searches its reverse, built once on first use.
 */
#include "exchange/CodePage.h"

#include <QHash>

namespace tavrell::exchange {

namespace {

constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char>& highBytes()
{
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> out;
        for (int i = 0; i < 32; ++i)
            out.insert(cp1252High[i], char(0x80 + i));
        return out;
    }();
    return bytes;
}

} // namespace

char16_t CodePage1252::character(unsigned char byte)
{
    // Byte 0x93 reads entry 19, the opening double quote U+201C; 0xE9 lies outside the table and
    // stays U+00E9.
    return byte >= 0x80 && byte <= 0x9F ? cp1252High[byte - 0x80] : char16_t(byte);
}

QString CodePage1252::decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out += QChar(character(static_cast<unsigned char>(b)));
    return out;
}

QByteArray CodePage1252::encode(const QString& text, int& replaced)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // U+0080 to U+009F must go through the lookup, because only the five the table maps to
        // themselves have a byte; U+0080 becomes "?".
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        const auto it = highBytes().constFind(c);
        if (it != highBytes().constEnd()) {
            out += *it;
            continue;
        }
        // A character outside the code page, a surrogate pair counting once.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out += '?';
        // Added to and not reset here, so a caller can total several texts.
        ++replaced;
    }
    return out;
}

} // namespace tavrell::exchange
