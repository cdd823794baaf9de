/*
 * Turns rendered report pages into a self-contained byte stream and back, and keeps that stream in
 * a file. Writing builds the body first through a growing buffer, then puts a header with its
 * length in front. Reading checks the header, then walks the body with a bounded reader whose
 * failure sticks, and hands over the pages only when the whole body has been used up. The file
 * functions wrap this pair: saving replaces the target through a temporary file, loading judges
 * the header before reading the rest. Writer and reader share no field table, so each write must
 * have its read at the same place.
 */
#include "reports/render/ReportDocument.h"

#include "foundation/WholeFile.h"
#include "reports/render/ReportExport.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace tavrell::reports {

namespace {

const QByteArray DocumentMagic("TAVRRDF\n");
// Magic, version, reserved bits and body length: 20 bytes, so the body starts at offset 20. A
// magic of another length would need the first 8 changed with it.
constexpr int DocumentHeaderSize = 8 + 2 + 2 + 8;
/// The smallest a stored item can be: no page of a real document holds more items than its bytes allow.
constexpr qint64 MinimumItemBytes = 40;

// The numeric values are stored in files, so existing entries must keep their order; a new one
// belongs at the end.
enum class ValueTag : quint8 { Invalid, Null, Bool, Integer, Real, Text, Date, DateTime, Time };

// Appends big-endian values to one buffer. The template argument of number() decides how many
// bytes are stored, so callers name it explicitly, and the reader must ask for the same type.
class DocumentWriter {
public:
    template <typename T>
    void number(T value)
    {
        const T big = qToBigEndian(value);
        m_bytes.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    void bytes(const QByteArray& data)
    {
        number<quint32>(quint32(data.size()));
        m_bytes.append(data);
    }
    void text(const QString& value) { bytes(value.toUtf8()); }
    void real(double value)
    {
        // Stores the bit pattern rather than a decimal form, so a double comes back bit for bit.
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        number<quint64>(bits);
    }
    void value(const QVariant& v);
    // Moves the buffer out, so it is called once, after the last write.
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

void DocumentWriter::value(const QVariant& v)
{
    // Must come before the null test: an invalid variant also reports itself as null and would get
    // the wrong tag.
    if (!v.isValid()) {
        number<quint8>(quint8(ValueTag::Invalid));
        return;
    }
    // Only the fact of being null is kept, not the type; the reader gives back a null variant of
    // string type.
    if (v.isNull()) {
        number<quint8>(quint8(ValueTag::Null));
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        number<quint8>(quint8(ValueTag::Bool));
        number<quint8>(v.toBool() ? 1 : 0);
        return;
    // All these widths are stored as 64 bits and come back as qint64, so an Int does not keep its
    // original type.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        number<quint8>(quint8(ValueTag::Integer));
        number<qint64>(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        number<quint8>(quint8(ValueTag::Real));
        real(v.toDouble());
        return;
    case QMetaType::QDate:
        number<quint8>(quint8(ValueTag::Date));
        number<qint64>(v.toDate().toJulianDay());
        return;
    // The instant is stored without its time zone; reading presents it in local time.
    case QMetaType::QDateTime:
        number<quint8>(quint8(ValueTag::DateTime));
        number<qint64>(v.toDateTime().toMSecsSinceEpoch());
        return;
    case QMetaType::QTime:
        number<quint8>(quint8(ValueTag::Time));
        number<qint32>(v.toTime().msecsSinceStartOfDay());
        return;
    // Types without a tag of their own, an unsigned 64-bit integer for instance, are kept as their
    // string form and come back as text.
    default:
        number<quint8>(quint8(ValueTag::Text));
        text(v.toString());
        return;
    }
}

/// Reads the body within its bounds; the first read that would pass them
/// marks the reader failed and every later read gives zero values. Reads in
/// place: the bytes must outlive the reader.
class DocumentReader {
public:
    explicit DocumentReader(const QByteArray& body) : m_data(body.constData()), m_left(body.size()) {}

    bool failed() const { return m_failed; }
    qint64 left() const { return m_left; }
    void fail() { m_failed = true; }

    template <typename T>
    T number()
    {
        // take() has already moved past the value, so it is copied from behind the new position.
        // Copying also avoids reading through a misaligned pointer, since fields follow each other
        // without padding.
        if (!take(sizeof(T)))
            return T{};
        T big;
        std::memcpy(&big, m_data - sizeof(T), sizeof(T));
        return qFromBigEndian(big);
    }
    QByteArray bytes()
    {
        const quint32 length = number<quint32>();
        // The failed state is tested too, because a length that could not be read arrives as 0 and
        // would pass for an empty array. With a length of 10 and 6 bytes left, nothing is
        // allocated and the reader fails.
        if (m_failed || qint64(length) > m_left) {
            m_failed = true;
            return {};
        }
        QByteArray data(m_data, qsizetype(length));
        take(length);
        return data;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    double real()
    {
        const quint64 bits = number<quint64>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QVariant value();

private:
    // On failure the position stays where it was and the flag is never cleared, so callers may
    // read several fields in a row and test failed() once afterwards.
    bool take(qint64 n)
    {
        if (m_failed || n > m_left) {
            m_failed = true;
            return false;
        }
        m_data += n;
        m_left -= n;
        return true;
    }

    const char* m_data;
    qint64 m_left;
    bool m_failed = false;
};

// On a reader that has already failed the tag reads as 0, which is Invalid, so the result is an
// invalid variant. A tag beyond Time matches no case and reaches fail() below.
QVariant DocumentReader::value()
{
    switch (ValueTag(number<quint8>())) {
    case ValueTag::Invalid:
        return {};
    case ValueTag::Null:
        return QVariant(QMetaType::fromType<QString>());
    case ValueTag::Bool:
        return bool(number<quint8>());
    case ValueTag::Integer:
        return number<qint64>();
    case ValueTag::Real:
        return real();
    case ValueTag::Text:
        return text();
    case ValueTag::Date:
        return QDate::fromJulianDay(number<qint64>());
    case ValueTag::DateTime:
        return QDateTime::fromMSecsSinceEpoch(number<qint64>());
    case ValueTag::Time:
        return QTime::fromMSecsSinceStartOfDay(number<qint32>());
    }
    fail();
    return {};
}

// The four styles share one byte, one bit each: bold with underline gives 1 | 4 = 5. readFont()
// tests the same bits and ignores the upper four.
void writeFont(DocumentWriter& w, const ReportFont& font)
{
    w.text(font.name);
    w.real(font.size);
    w.number<quint8>(quint8((font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0)
                            | (font.strikethrough ? 8 : 0)));
}

ReportFont readFont(DocumentReader& r)
{
    ReportFont font;
    font.name = r.text();
    font.size = r.real();
    const quint8 style = r.number<quint8>();
    font.bold = style & 1;
    font.italic = style & 2;
    font.underline = style & 4;
    font.strikethrough = style & 8;
    return font;
}

// Stores width and height rather than the right and bottom edges, which QRect counts as one less
// than left plus width.
void writeRect(DocumentWriter& w, const QRect& box)
{
    w.number<qint32>(box.left());
    w.number<qint32>(box.top());
    w.number<qint32>(box.width());
    w.number<qint32>(box.height());
}

QRect readRect(DocumentReader& r)
{
    // Read into separate variables because C++ does not fix the order in which function arguments
    // are evaluated; reading inside the constructor call could swap the fields.
    const qint32 left = r.number<qint32>();
    const qint32 top = r.number<qint32>();
    const qint32 width = r.number<qint32>();
    const qint32 height = r.number<qint32>();
    return QRect(left, top, width, height);
}

// A null image becomes an empty array, which fromBytes() takes as "no picture" and does not try to
// decode.
QByteArray pngOf(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QString NotADocumentText = QStringLiteral("The file is not a report document.");
const QString DamagedDocumentText = QStringLiteral("The report document is damaged or incomplete.");
const QString NewerDocumentText =
    QStringLiteral("The report document was saved by a newer version of the program and cannot be read.");

} // namespace

// The order of the writes is the format. Adding, removing or widening a field here calls for the
// same change in fromBytes(), and for a new Version so that older files are not misread.
QByteArray ReportDocument::toBytes(const std::vector<ReportPage>& pages)
{
    DocumentWriter w;
    w.number<quint32>(quint32(pages.size()));
    for (const ReportPage& page : pages) {
        const PageSetup& p = page.paper;
        for (const qint32 v : {p.width, p.height, p.leftMargin, p.rightMargin, p.topMargin, p.bottomMargin})
            w.number<qint32>(v);
        w.number<quint32>(quint32(page.items.size()));
        for (const PageItem& item : page.items) {
            w.number<quint8>(quint8(item.kind));
            writeRect(w, item.box);
            w.text(item.text);
            writeFont(w, item.font);
            w.number<qint32>(item.color);
            w.number<qint32>(item.alignment);
            w.number<quint8>(item.wrap ? 1 : 0);
            w.number<qint32>(item.lineWidth);
            w.bytes(pngOf(item.picture));
            // The chart's recorded drawing commands are stored as raw bytes, with an empty array
            // standing for no chart.
            w.bytes(item.chart.isNull() ? QByteArray() : QByteArray(item.chart.data(), qsizetype(item.chart.size())));
            w.number<quint8>(quint8(item.counter));
            w.value(item.value);
            w.number<qint16>(item.fieldType);
            w.number<qint32>(item.decimals);
            w.number<qint8>(item.section);
        }
    }
    const QByteArray body = w.take();

    DocumentWriter header;
    QByteArray out = DocumentMagic;
    header.number<quint16>(Version);
    header.number<quint16>(0);
    header.number<quint64>(quint64(body.size()));
    out += header.take();
    out += body;
    return out;
}

// Builds the pages in a local vector, so a refusal at any point leaves the caller's `pages` as
// they were. `error` may be null.
bool ReportDocument::fromBytes(const QByteArray& bytes, std::vector<ReportPage>& pages, QString* error)
{
    auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (bytes.size() < DocumentHeaderSize || !bytes.startsWith(DocumentMagic))
        return refuse(NotADocumentText);
    // The reader reads in place: the bytes it is given must outlive it.
    const QByteArray head = bytes.mid(DocumentMagic.size(), DocumentHeaderSize - DocumentMagic.size());
    DocumentReader header(head);
    const quint16 version = header.number<quint16>();
    header.number<quint16>();
    const quint64 length = header.number<quint64>();
    if (version == 0)
        return refuse(NotADocumentText);
    // Tested before the length, so that a newer document gets its own message even when its length
    // does not match; load() relies on this when it passes only the header.
    if (version > Version)
        return refuse(NewerDocumentText);
    if (length != quint64(bytes.size() - DocumentHeaderSize))
        return refuse(DamagedDocumentText);

    const QByteArray body = bytes.mid(DocumentHeaderSize);
    DocumentReader r(body);
    const quint32 pageCount = r.number<quint32>();
    // A page takes at least 28 bytes: six paper fields and the item count, 4 bytes each. With 100
    // bytes left, a count of 4 (112 bytes) is refused before memory is reserved.
    if (qint64(pageCount) * 28 > r.left())
        return refuse(DamagedDocumentText);
    std::vector<ReportPage> read;
    read.reserve(pageCount);
    for (quint32 p = 0; p < pageCount && !r.failed(); ++p) {
        ReportPage page;
        page.paper.width = r.number<qint32>();
        page.paper.height = r.number<qint32>();
        page.paper.leftMargin = r.number<qint32>();
        page.paper.rightMargin = r.number<qint32>();
        page.paper.topMargin = r.number<qint32>();
        page.paper.bottomMargin = r.number<qint32>();
        // Every run lays its pages out on a paper with a size and margins;
        // a page without them draws nothing and prints an empty PDF.
        const PageSetup& paper = page.paper;
        // Fields past the end of the body read as 0, so a page cut off before its width or height
        // is refused here as well.
        if (paper.width <= 0 || paper.height <= 0 || paper.leftMargin < 0 || paper.rightMargin < 0
            || paper.topMargin < 0 || paper.bottomMargin < 0)
            return refuse(DamagedDocumentText);
        const quint32 itemCount = r.number<quint32>();
        // An item with empty text, font name, picture and chart still takes 64 bytes, so the limit
        // of 40 turns away no count that could be genuine while it bounds the reserve below.
        if (r.failed() || qint64(itemCount) * MinimumItemBytes > r.left())
            return refuse(DamagedDocumentText);
        page.items.reserve(itemCount);
        for (quint32 i = 0; i < itemCount && !r.failed(); ++i) {
            PageItem item;
            const quint8 kind = r.number<quint8>();
            // Checked on the raw byte before the cast, so no item carries a kind above Link. A
            // kind added after it needs this limit raised; the counter check below works the same
            // way.
            if (kind > quint8(PageItemKind::Link))
                return refuse(DamagedDocumentText);
            item.kind = PageItemKind(kind);
            item.box = readRect(r);
            item.text = r.text();
            item.font = readFont(r);
            // NaN compares false with everything and would slip past the test for a negative size,
            // hence the separate test for finite values.
            if (!std::isfinite(item.font.size) || item.font.size < 0)
                return refuse(DamagedDocumentText);
            item.color = r.number<qint32>();
            item.alignment = r.number<qint32>();
            item.wrap = r.number<quint8>() != 0;
            item.lineWidth = r.number<qint32>();
            const QByteArray png = r.bytes();
            if (!png.isEmpty() && !item.picture.loadFromData(png, "PNG"))
                return refuse(DamagedDocumentText);
            const QByteArray chart = r.bytes();
            if (!chart.isEmpty())
                item.chart.setData(chart.constData(), quint32(chart.size()));
            const quint8 counter = r.number<quint8>();
            if (counter > quint8(PageCounter::PageCount))
                return refuse(DamagedDocumentText);
            item.counter = PageCounter(counter);
            item.value = r.value();
            item.fieldType = r.number<qint16>();
            item.decimals = r.number<qint32>();
            item.section = r.number<qint8>();
            page.items.push_back(std::move(item));
        }
        read.push_back(std::move(page));
    }
    // Bytes left over mean that the counts and the body disagree, so they are refused just like a
    // body that ends early. An empty body also ends here: its page count reads as 0 and the loop
    // never runs.
    if (r.failed() || r.left() != 0)
        return refuse(DamagedDocumentText);
    pages = std::move(read);
    return true;
}

bool ReportDocument::save(const std::vector<ReportPage>& pages, const QString& path, QString* error)
{
    // Asked first because replacing a file by renaming depends on the folder's permissions, so the
    // file's own read-only mark would not stop it.
    if (const QString problem = readOnlyFileProblem(path); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QSaveFile file(path);
    // Without the fallback, open() fails when no temporary file can be created in the folder,
    // instead of overwriting the target in place.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = toBytes(pages);
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, bytes)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!commitWhole(file, error))
        return false;
    // Done after the commit, because until then `path` still names the previous file or none at
    // all.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool ReportDocument::load(const QString& path, std::vector<ReportPage>& pages, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Only the header first: a large file that is no document is not read whole.
    const QByteArray head = file.read(DocumentHeaderSize);
    if (head.size() < DocumentHeaderSize || !head.startsWith(DocumentMagic)) {
        if (error)
            *error = NotADocumentText;
        return false;
    }
    // The length is the header's last field, 8 bytes from offset 12.
    const quint64 length = qFromBigEndian<quint64>(head.constData() + DocumentHeaderSize - 8);
    if (length != quint64(file.size() - DocumentHeaderSize)) {
        // Passes the header alone, purely to learn whether the version is newer. Any other reason
        // it gives is replaced by the damaged message, and with a null `error` the outcome is
        // simply false.
        std::vector<ReportPage> none;
        // Let the version check speak first: a newer document is refused as such.
        if (!fromBytes(head, none, error) && error && *error == NewerDocumentText)
            return false;
        if (error)
            *error = DamagedDocumentText;
        return false;
    }
    // The file position stands just after the header, so readAll() gives the body. fromBytes()
    // compares the declared length again with the bytes actually read, so a short read is refused.
    return fromBytes(head + file.readAll(), pages, error);
}

} // namespace tavrell::reports
