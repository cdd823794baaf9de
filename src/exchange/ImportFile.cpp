#include "exchange/ImportFile.h"

#include "exchange/CodePage.h"
#include "exchange/SpreadsheetText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrell::exchange {

namespace {

// A file that begins with a UTF-16 or UTF-32 byte-order mark, as spreadsheets
// save "Unicode text": never valid UTF-8, and read as Windows-1252 every
// second character would be a zero byte. The mark says how to read it.
std::optional<QStringConverter::Encoding> wideEncoding(QByteArrayView head)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(head);
    if (!marked || *marked == QStringConverter::Utf8)
        return std::nullopt;
    return marked;
}

// How much of a file's start is looked at for the zero bytes of a file
// that is no text.
constexpr qint64 binaryLook = 4096;

} // namespace

namespace detail {

struct RawRecord {
    // The values' characters one after the other, each followed by a zero
    // (only when the values are kept): a record's values come out as views
    // into one block of their own instead of a block for every value. The
    // buffer is kept from record to record.
    QString chars;
    struct Span {
        qsizetype start = 0;
        qsizetype size = 0;
    };
    std::vector<Span> spans;
    qsizetype fieldCount = 0;
    qsizetype expected = 0;   // the fields a record usually has, room made for them at once
    bool keepValues = true;   // false: a check of the file, which only counts the fields
    bool emptyIsNull = false; // an empty value is a null text (comma mode) rather than an empty one
    int line = 0;
    bool openQuote = false;
    bool empty = false;   // an empty physical line

    // Where the scan of a record that went on beyond the text read so far
    // stopped, to go on from there once more of the file is read: looked
    // through again from its start after every part, a long record took
    // time with the square of its length.
    struct Scan {
        bool active = false;
        qsizetype offset = 0;      // from the record's start
        int lines = 0;             // the line the scan stands on
        qsizetype fieldStart = 0;  // see takeCommaRecord
        bool fieldEmpty = true;
        bool fieldBlank = true;
        bool quoted = false;
        bool wasQuoted = false;
        qsizetype tabs = 0;        // counted so far on a tab line's bytes
    } scan;

    // Ready for the next record, the room of the last kept.
    void reset(int startLine)
    {
        chars.resize(0);
        spans.clear();
        fieldCount = 0;
        line = startLine;
        openQuote = false;
        empty = false;
        scan.active = false;
    }
    // Appends `n` characters. The buffer is the record's alone: once it has
    // the room (kept from record to record) they are copied in place,
    // without the text's own checks of every append.
    void append(const QChar* from, qsizetype n)
    {
        QString::DataPointer& d = chars.data_ptr();
        if (d.needsDetach() || d.freeSpaceAtEnd() < n + 1) {
            chars.append(from, n);
            return;
        }
        std::copy_n(from, n, reinterpret_cast<QChar*>(d.data() + d.size));
        d.size += n;
        d.data()[d.size] = 0;
    }
    // Closes the value begun at `start`.
    void endValue(qsizetype start)
    {
        spans.push_back({start, chars.size() - start});
        const QChar end(0);
        append(&end, 1);
    }
    // Value `i` as a text of its own.
    QString value(qsizetype i) const
    {
        const Span s = spans[size_t(i)];
        if (s.size == 0 && emptyIsNull)
            return QString();
        return QString(chars.constData() + s.start, s.size);
    }
    // The first `count` values, sharing one block: each a part of it that
    // ends at its zero, as every text's characters do.
    QStringList values(qsizetype count) const
    {
        // Made whole at once, every value a null text to begin with.
        QStringList list(count);
        QString* const out = list.data();
        const QString block(chars.constData(), chars.size());
        for (qsizetype i = 0; i < count; ++i) {
            const Span s = spans[size_t(i)];
            if (s.size == 0 && emptyIsNull)
                continue;
            QString::DataPointer part = block.data_ptr();
            part.ptr += s.start;
            part.size = s.size;
            out[i] = QString(std::move(part));
        }
        return list;
    }
};

} // namespace detail

namespace {

using detail::RawRecord;

// One physical line is one record; values taken as they stand. False when
// the line may go on beyond the text and more of it is needed.
bool takeTabLine(const QString& text, qsizetype& pos, bool atEnd, int& line, RawRecord& r)
{
    const qsizetype n = text.size();
    qsizetype end = r.scan.active ? pos + r.scan.offset : pos;
    while (end < n && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    if (!atEnd && (end >= n || (text[end] == u'\r' && end + 1 >= n))) {
        r.scan.active = true;
        r.scan.offset = end - pos;
        return false;
    }
    r.reset(line);
    r.emptyIsNull = false;
    const QStringView content = QStringView(text).mid(pos, end - pos);
    r.empty = content.isEmpty();
    if (r.keepValues) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = content.indexOf(u'\t', from);
            const QStringView part = content.mid(from, (tab < 0 ? content.size() : tab) - from);
            const qsizetype start = r.chars.size();
            r.append(part.data(), part.size());
            r.endValue(start);
            if (tab < 0)
                break;
            from = tab + 1;
        }
        r.fieldCount = qsizetype(r.spans.size());
    } else {
        r.fieldCount = content.count(u'\t') + 1;
    }
    if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
        ++end;
    pos = end + 1;
    ++line;
    return true;
}

// The check of a file before an import reads its bytes as they stand, not
// decoded into text: UTF-8 and Windows-1252 keep every character that ends
// a value or a record in one byte of its own (a byte below 0x80 is never
// part of another character), so the records and fields come out where the
// text's do. Only a value's first characters are decoded, to tell blanks
// before a quote.

// The bytes of the UTF-8 character that begins with `lead`.
int utf8Length(uchar lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// True when the characters from `from` to `to` hold nothing but blanks, as
// trimming them would leave them empty; stops at the first that is not one.
// A character is whole in the bytes.
bool blankOnly(const char16_t* s, qsizetype from, qsizetype to, bool)
{
    for (qsizetype i = from; i < to; ++i)
        if (!QChar::isSpace(char32_t(s[i])))
            return false;
    return true;
}
bool blankOnly(const uchar* s, qsizetype from, qsizetype to, bool utf8)
{
    for (qsizetype i = from; i < to;) {
        const uchar b = s[i];
        // The rest of a character a scan stopped inside of: its lead byte
        // was looked at with all of it.
        if (utf8 && (b & 0xC0) == 0x80) {
            ++i;
            continue;
        }
        char32_t c = b;
        int length = 1;
        if (b >= 0x80 && !utf8) {
            c = CodePage1252::character(b);
        } else if (b >= 0x80) {
            length = utf8Length(b);
            c = b & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!QChar::isSpace(c))
            return false;
        i += length;
    }
    return true;
}

// The bytes of a character the file ends inside of: the UTF-8 decoder keeps
// them back for a next part that never comes, so they are no character.
qsizetype unfinishedTail(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= qMin<qsizetype>(3, n); ++k) {
        const uchar b = uchar(bytes[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        return b >= 0xC0 && utf8Length(b) > k ? k : 0;
    }
    return 0;
}

// takeTabLine on bytes, the values not kept.
bool countTabLine(const uchar* s, qsizetype n, qsizetype& pos, bool atEnd, int& line, RawRecord& r)
{
    qsizetype end = r.scan.active ? pos + r.scan.offset : pos;
    qsizetype tabs = r.scan.active ? r.scan.tabs : 0;
    while (end < n && s[end] != '\n' && s[end] != '\r')
        tabs += s[end++] == '\t';
    if (!atEnd && (end >= n || (s[end] == '\r' && end + 1 >= n))) {
        r.scan.active = true;
        r.scan.offset = end - pos;
        r.scan.tabs = tabs;
        return false;
    }
    r.reset(line);
    r.empty = end == pos;
    r.fieldCount = tabs + 1;
    if (end < n && s[end] == '\r' && end + 1 < n && s[end + 1] == '\n')
        ++end;
    pos = end + 1;
    ++line;
    return true;
}

// The characters that end a run of plain ones, as bits by their codes (all
// are below 64): inside quotes, in a value without quotes, and after the
// closing quote of a value, where blanks are dropped.
constexpr quint64 charBit(char16_t c)
{
    return quint64(1) << c;
}
constexpr quint64 inQuotesStops = charBit(u'"') | charBit(u'\n') | charBit(u'\r');
constexpr quint64 plainStops = inQuotesStops | charBit(u',');
constexpr quint64 afterQuotesStops = plainStops | charBit(u' ');

#ifdef __SSE2__
// The first of the characters from `at` on, up to `last`, that may end a run,
// looked at a register's width at a time; `last` when there is none among
// the whole widths before it (the caller looks at the rest one by one).
qsizetype firstStop(const char16_t* s, qsizetype at, qsizetype last, bool commaStops, bool blankStops)
{
    const __m128i quote = _mm_set1_epi16(short(u'"'));
    const __m128i lineFeed = _mm_set1_epi16(short(u'\n'));
    const __m128i carriageReturn = _mm_set1_epi16(short(u'\r'));
    const __m128i comma = _mm_set1_epi16(short(u','));
    const __m128i blank = _mm_set1_epi16(short(u' '));
    for (; at + 8 <= last; at += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(c, quote), _mm_cmpeq_epi16(c, lineFeed)),
                                   _mm_cmpeq_epi16(c, carriageReturn));
        if (commaStops)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(c, comma));
        if (blankStops)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(c, blank));
        if (const int mask = _mm_movemask_epi8(hit))
            return at + qCountTrailingZeroBits(uint(mask)) / 2;
    }
    return at;
}
qsizetype firstStop(const uchar* s, qsizetype at, qsizetype last, bool commaStops, bool blankStops)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i blank = _mm_set1_epi8(' ');
    for (; at + 16 <= last; at += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, quote), _mm_cmpeq_epi8(c, lineFeed)),
                                   _mm_cmpeq_epi8(c, carriageReturn));
        if (commaStops)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, comma));
        if (blankStops)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, blank));
        if (const int mask = _mm_movemask_epi8(hit))
            return at + qCountTrailingZeroBits(uint(mask));
    }
    return at;
}

// From the start of a value on, the values up to the next quote or line
// end, sixteen bytes at a time: their commas counted into the record; the
// start of the value after the last of them, where that is not yet known
// to hold a quote.
qsizetype countPlainValues(const uchar* s, qsizetype at, qsizetype last, RawRecord& r)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    qsizetype valueStart = at;
    for (; at + 16 <= last; at += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        const uint stop = uint(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(c, quote), _mm_cmpeq_epi8(c, lineFeed)), _mm_cmpeq_epi8(c, carriageReturn))));
        uint commas = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(c, comma)));
        if (stop)
            commas &= (1u << qCountTrailingZeroBits(stop)) - 1;
        if (commas) {
            r.fieldCount += qPopulationCount(commas);
            valueStart = at + 32 - qCountLeadingZeroBits(commas);
        }
        if (stop)
            break;
    }
    return valueStart;
}
#endif

// RFC 4180 records: a quoted value may hold commas, doubled quotes and line
// breaks; a line break outside quotes ends the record. Blanks before an
// opening quote and after a closing one are dropped. False when the record
// may go on beyond the `n` characters and more of them are needed.
//
// The characters are a text's, or the bytes of a UTF-8 (`utf8`) or
// Windows-1252 file, whose values are never kept (see blankOnly). The
// values' characters go one after the other into the record's buffer (see
// RawRecord): most values are one run of plain characters between two
// commas, copied at once.
template <typename Char>
bool takeCommaRecord(const Char* s, qsizetype n, qsizetype& pos, bool atEnd, bool utf8, int& line, RawRecord& r)
{
    constexpr bool text = sizeof(Char) == 2;
    const bool keep = text && r.keepValues;
    // A record begun in the text read before goes on where its scan
    // stopped, with what it had taken.
    RawRecord::Scan& scan = r.scan;
    if (!scan.active) {
        r.reset(line);
        r.emptyIsNull = true;
        if (keep)
            r.spans.reserve(size_t(r.expected));
        scan = {};
        scan.lines = line;
    }
    qsizetype i = pos + scan.offset;
    int lines = scan.lines;
    qsizetype fieldStart = scan.fieldStart;  // where the field's characters begin in the record's
    bool fieldEmpty = scan.fieldEmpty;       // nothing taken into the field yet
    bool fieldBlank = scan.fieldBlank;       // nothing but blanks taken into it
    bool quoted = scan.quoted;               // inside quotes
    bool wasQuoted = scan.wasQuoted;         // the field had quotes (blanks after them dropped)
    bool ended = false;
    // More of the file is needed: the scan keeps its place.
    const auto needMore = [&] {
        scan = {true, i - pos, lines, fieldStart, fieldEmpty, fieldBlank, quoted, wasQuoted, 0};
        return false;
    };
    const auto append = [&](qsizetype from, qsizetype to) {
        if constexpr (text)
            r.append(reinterpret_cast<const QChar*>(s + from), to - from);
    };
    const auto takeChar = [&](qsizetype at) {
        if (fieldBlank)
            fieldBlank = QChar::isSpace(char32_t(s[at]));
        fieldEmpty = false;
        if (keep)
            append(at, at + 1);
    };
    const auto endField = [&] {
        if (keep) {
            r.endValue(fieldStart);
            fieldStart = r.chars.size();
        }
        ++r.fieldCount;
        fieldEmpty = fieldBlank = true;
    };
    // Every step may look at the next character, and a blank's test at the
    // bytes of a whole character: they must be there.
    const qsizetype last = atEnd ? n : n - (text ? 1 : 4);
    while (i < n && !ended) {
        if (!atEnd && i >= last)
            return needMore();
#ifdef __SSE2__
        // At a value's start, when only the fields are counted.
        if constexpr (!text)
            if (!wasQuoted && fieldEmpty)
                i = countPlainValues(s, i, last, r);
#endif
        // A run of characters that are only copied, taken at once. Every
        // character that ends a run is at most a comma: one comparison
        // passes the letters and digits, one bit test the rest.
        const quint64 stops = quoted ? inQuotesStops : wasQuoted ? afterQuotesStops : plainStops;
        qsizetype end = i;
#ifdef __SSE2__
        end = firstStop(s, end, last, !quoted, !quoted && wasQuoted);
#endif
        while (end < last) {
            const Char c = s[end];
            if (c <= u',' && (stops >> c) & 1)
                break;
            ++end;
        }
        if (end > i) {
            // Blanks matter only before a quote may open the value.
            if (fieldBlank && !wasQuoted)
                fieldBlank = blankOnly(s, i, end, utf8);
            if (keep)
                append(i, end);
            fieldEmpty = false;
            i = end;
            continue;
        }
        const Char c = s[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    takeChar(i);
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && s[i + 1] == u'\n')))
                    ++lines;
                takeChar(i);
            }
            ++i;
            continue;
        }
        if (c == u',') {
            endField();
            wasQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            ++lines;
            ended = true;
        } else if (c == u'"' && !wasQuoted && fieldBlank) {
            if (keep)
                r.chars.truncate(fieldStart);   // the blanks before the quote
            fieldEmpty = true;
            quoted = true;
            wasQuoted = true;
        } else if (!(wasQuoted && c == u' ')) {
            takeChar(i);
        }
        ++i;
    }
    if (!ended && !atEnd)
        return needMore();
    scan.active = false;
    r.openQuote = quoted;
    r.empty = r.fieldCount == 0 && fieldEmpty && !wasQuoted;
    endField();
    pos = i;
    line = lines;
    return true;
}

bool takeCommaRecord(const QString& text, qsizetype& pos, bool atEnd, int& line, RawRecord& r)
{
    return takeCommaRecord(reinterpret_cast<const char16_t*>(text.constData()), text.size(), pos, atEnd, true, line, r);
}

bool takeRecord(const QString& text, qsizetype& pos, bool atEnd, FieldSeparator separator, int& line, RawRecord& r)
{
    return separator == FieldSeparator::Tab ? takeTabLine(text, pos, atEnd, line, r)
                                            : takeCommaRecord(text, pos, atEnd, line, r);
}

QString headerName(QString name, bool stripQuotes)
{
    while (!name.isEmpty() && name.front() == u' ')
        name.remove(0, 1);
    if (stripQuotes && name.size() >= 2 && name.front() == u'"' && name.back() == u'"')
        name = name.mid(1, name.size() - 2);
    return name.isEmpty() ? QStringLiteral("BLANK") : name;
}

QStringList namesOf(const RawRecord& first, FieldSeparator separator)
{
    if (first.openQuote)
        return {};
    QStringList names;
    for (qsizetype i = 0; i < qsizetype(first.spans.size()); ++i)
        names.append(headerName(first.value(i), separator == FieldSeparator::Tab));
    return names;
}

// A data record, numbered: a good record appended to `records` (when its
// values were kept), a record that cannot be taken whole to `problems`; an
// empty line only uses up its number. True for a good record.
bool classify(RawRecord& r, int number, qsizetype width, FieldSeparator separator, QList<ImportRecord>& records,
              QList<ImportProblem>* problems)
{
    if (r.empty)
        return false;
    const auto problem = [&](const QString& text) {
        if (problems)
            problems->append({number, text});
    };
    if (r.openQuote) {
        problem(QStringLiteral("Record %1 (line %2): a quoted value is not closed before the end of the file.")
                    .arg(number).arg(r.line));
        return false;
    }
    if (r.fieldCount < width || (r.fieldCount > width && separator == FieldSeparator::Comma)) {
        problem(QStringLiteral("Record %1 (line %2) has %3 fields; the header names %4.")
                    .arg(number).arg(r.line).arg(r.fieldCount).arg(width));
        return false;
    }
    if (!r.keepValues)
        return true;
    QStringList values = r.values(width);
    // A comma-separated file is what spreadsheets and the contacts export
    // write: a value they marked as text comes back as it was typed.
    if (separator == FieldSeparator::Comma)
        for (QString& v : values)
            if (!v.isEmpty() && v.at(0) == u'\'')   // at(): front() would copy the shared value
                v = fromSpreadsheetText(v);
    records.append({number, r.line, std::move(values)});
    return true;
}

const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray withoutUtf8Mark(const QByteArray& bytes)
{
    return bytes.startsWith(utf8Mark) ? bytes.mid(utf8Mark.size()) : bytes;
}

QFile& openOrThrow(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Unable to open %1: %2").arg(file.fileName(), file.errorString()).toStdString());
    return file;
}

std::unique_ptr<QIODevice> openedFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    openOrThrow(*file);
    return file;
}

void throwOverlongRecord(const QString& name, int line)
{
    throw std::runtime_error(QStringLiteral("Unable to read %1: the record beginning on line %2 is longer than %3 "
                                            "characters.")
                                 .arg(name, QString::number(line), QString::number(ImportFileStream::mostRecordLength))
                                 .toStdString());
}

/// A read that failed gives nothing, yet the file is not at its end: read
/// on, the import waited for ever on a share that had dropped.
void throwUnlessRead(const QIODevice& device, const QByteArray& bytes, const QString& name)
{
    if (bytes.isEmpty() && !device.atEnd())
        throw std::runtime_error(QStringLiteral("Unable to read %1: %2").arg(name, device.errorString()).toStdString());
}

} // namespace

QString keptValue(const QString& value)
{
    if (value.isNull() || value.data_ptr().constAllocatedCapacity() <= 2 * value.size() + 8)
        return value;
    return QString(value.constData(), value.size());
}

QString ImportFileReader::decode(const QByteArray& bytes)
{
    if (const std::optional<QStringConverter::Encoding> wide = wideEncoding(bytes)) {
        QStringDecoder decoder(*wide);   // the mark itself is dropped
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return CodePage1252::decode(withoutUtf8Mark(bytes));
}

QStringList ImportFileReader::headerNames(const QString& line, FieldSeparator separator)
{
    qsizetype pos = 0;
    int lineNumber = 1;
    RawRecord first;
    if (line.isEmpty() || !takeRecord(line, pos, true, separator, lineNumber, first))
        return {QStringLiteral("BLANK")};
    return namesOf(first, separator);
}

ImportFileContent ImportFileReader::parse(const QString& text, FieldSeparator separator)
{
    ImportFileContent content;
    qsizetype pos = 0;
    int line = 1;
    RawRecord r;
    if (text.isEmpty() || !takeRecord(text, pos, true, separator, line, r))
        return content;
    content.header = namesOf(r, separator);
    if (content.header.isEmpty())
        return content;
    int number = 0;
    r.expected = content.header.size();
    while (pos < text.size() && takeRecord(text, pos, true, separator, line, r))
        classify(r, ++number, content.header.size(), separator, content.records, &content.problems);
    content.recordCount = number;
    return content;
}

ImportFileContent ImportFileReader::readFile(const QString& path, FieldSeparator separator)
{
    QFile file(path);
    const QByteArray bytes = openOrThrow(file).readAll();
    if (!file.atEnd())
        throwUnlessRead(file, {}, path);
    return parse(decode(bytes), separator);
}

QStringList ImportFileReader::readHeader(const QString& path, FieldSeparator separator)
{
    ImportFileStream stream(path, separator);
    return stream.header();
}

QString ImportFileReader::Pad(const QString& name)
{
    return name.size() < 15 ? name.leftJustified(16, u' ') : name;
}

ImportFileStream::ImportFileStream(const QString& path, FieldSeparator separator, qint64 chunk)
    : ImportFileStream(openedFile(path), path, separator, chunk)
{
}

ImportFileStream::ImportFileStream(std::unique_ptr<QIODevice> device, const QString& name, FieldSeparator separator,
                                   qint64 chunk)
    : m_device(std::move(device))
    , m_file(*m_device)
    , m_name(name)
    , m_separator(separator)
    , m_chunk(qMax<qint64>(1, chunk))
{
    if (const std::optional<QStringConverter::Encoding> wide = wideEncoding(m_file.peek(4))) {
        m_wide = true;
        m_decoder = QStringDecoder(*wide, QStringDecoder::Flag::ConvertInitialBom);
    } else {
        // No text of one byte a character holds a zero byte; a workbook, a
        // document or an archive chosen by mistake holds several at its start.
        if (m_file.peek(binaryLook).contains('\0'))
            throw std::runtime_error(
                QStringLiteral("%1 is not a text file.  A spreadsheet must first be saved as a CSV or text file.")
                    .arg(QFileInfo(name).fileName())
                    .toStdString());
        // The file is UTF-8 only when all of it is: one look through it first.
        // The text decoded for the look is not kept: one buffer takes every part.
        QStringDecoder check(QStringDecoder::Utf8);
        QByteArray bytes;
        QString scratch;
        while (!m_file.atEnd() && !check.hasError()) {
            bytes = readPart();
            scratch.resize(check.requiredSpace(bytes.size()));
            check.appendToBuffer(scratch.data(), bytes);
        }
        m_unicode = !check.hasError();
        m_file.seek(0);
        // The mark of a UTF-8 file with a byte of another code page further on
        // is still no text: read as Windows-1252 it was "ï»¿" before the first
        // field's name, which then matched no target.
        if (!m_unicode && m_file.peek(utf8Mark.size()) == utf8Mark)
            m_file.seek(utf8Mark.size());
        m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    }
    m_firstChunk = true;
    RawRecord first;
    if (takeNext(first))
        m_header = namesOf(first, separator);
}

QByteArray ImportFileStream::readPart()
{
    QByteArray bytes = m_file.read(m_chunk);
    throwUnlessRead(m_file, bytes, m_name);
    return bytes;
}

bool ImportFileStream::fill()
{
    if (m_file.atEnd())
        return false;
    const QByteArray bytes = readPart();
    // The part is decoded behind what is left of the last one, in the same
    // string, so that its memory is used again part after part.
    m_text.remove(0, m_pos);
    m_pos = 0;
    const qsizetype start = m_text.size();
    if (m_unicode) {
        m_text.resize(start + m_decoder.requiredSpace(bytes.size()));
        const QChar* end = m_decoder.appendToBuffer(m_text.data() + start, bytes);
        m_text.truncate(end - m_text.constData());
    } else {
        m_text.append(CodePage1252::decode(bytes));
    }
    // The byte-order mark is no part of the header: it is the first character
    // decoded, whichever part of the file completes it.
    if (m_firstChunk && m_text.size() > start) {
        if (m_text.at(start) == QChar(0xFEFF))
            m_text.remove(start, 1);
        m_firstChunk = false;
    }
    return true;
}

bool ImportFileStream::takeNext(detail::RawRecord& r)
{
    for (;;) {
        const bool atEnd = m_file.atEnd();
        const qsizetype start = m_pos;
        const int line = m_line;
        if (m_pos < m_text.size() && takeRecord(m_text, m_pos, atEnd, m_separator, m_line, r)) {
            if (m_pos - start > mostRecordLength)
                throwOverlongRecord(m_name, line);
            return true;
        }
        if (m_text.size() - m_pos > mostRecordLength)
            throwOverlongRecord(m_name, m_line);
        if (!fill())
            return false;
    }
}

QList<ImportRecord> ImportFileStream::next(int count, QList<ImportProblem>* problems)
{
    QList<ImportRecord> records;
    if (m_header.isEmpty())
        return records;
    records.reserve(count);
    RawRecord r;
    r.expected = m_header.size();
    while (records.size() < count && takeNext(r))
        classify(r, ++m_number, m_header.size(), m_separator, records, problems);
    return records;
}

int ImportFileStream::countGood(QList<ImportProblem>* problems)
{
    int good = 0;
    if (m_header.isEmpty())
        return good;
    QList<ImportRecord> none;
    RawRecord r;
    r.keepValues = false;
    // The bytes are read from the start: once records were taken, the rest
    // is read on as text.
    if (m_wide || m_number > 0) {
        while (takeNext(r))
            good += classify(r, ++m_number, m_header.size(), m_separator, none, problems) ? 1 : 0;
        return good;
    }
    // The bytes from the file's start (see takeCommaRecord): the header
    // once more, then the records. The text taken for the header goes.
    m_text.clear();
    m_pos = 0;
    m_file.seek(0);
    QByteArray bytes;
    qsizetype pos = 0;
    bool atEnd = false;
    bool markLooked = false;   // the mark is dropped, as the reading of the text drops it
    bool header = true;
    int line = 1;
    const auto readMore = [&] {
        if (m_file.atEnd())
            return false;
        if (bytes.size() - pos > mostRecordLength)
            throwOverlongRecord(m_name, line);
        bytes.remove(0, pos);
        pos = 0;
        bytes.append(readPart());
        if (m_file.atEnd()) {
            atEnd = true;
            if (m_unicode)
                bytes.chop(unfinishedTail(bytes));
        }
        return true;
    };
    for (;;) {
        if (!markLooked && (bytes.size() >= 3 || atEnd)) {
            if (bytes.startsWith(utf8Mark))
                pos = utf8Mark.size();
            markLooked = true;
        }
        const auto* const s = reinterpret_cast<const uchar*>(bytes.constData());
        const qsizetype start = pos;
        const int startLine = line;
        if (markLooked && pos < bytes.size()
            && (m_separator == FieldSeparator::Tab ? countTabLine(s, bytes.size(), pos, atEnd, line, r)
                                                   : takeCommaRecord(s, bytes.size(), pos, atEnd, m_unicode, line, r))) {
            if (pos - start > mostRecordLength)
                throwOverlongRecord(m_name, startLine);
            if (header)
                header = false;
            else
                good += classify(r, ++m_number, m_header.size(), m_separator, none, problems) ? 1 : 0;
            continue;
        }
        if (!readMore())
            break;
    }
    m_line = line;
    return good;
}

} // namespace tavrell::exchange
