#include "exchange/ImportFile.h"

#include "exchange/CodePage.h"
#include "exchange/SpreadsheetText.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace tavrell::exchange {

namespace {

struct RawRecord {
    QStringList fields;
    int line = 0;
    bool openQuote = false;
    bool empty = false;   // an empty physical line
};

// One physical line is one record; values taken as they stand.
QList<RawRecord> splitTabLines(const QString& text)
{
    QList<RawRecord> out;
    int line = 1;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        RawRecord r;
        r.line = line;
        const QString content = text.mid(start, end - start);
        r.empty = content.isEmpty();
        r.fields = content.split(u'\t');
        out.append(r);
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
        ++line;
    }
    return out;
}

// RFC 4180 records: a quoted value may hold commas, doubled quotes and line
// breaks; a line break outside quotes ends the record. Blanks before an
// opening quote and after a closing one are dropped.
QList<RawRecord> splitCommaRecords(const QString& text)
{
    QList<RawRecord> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        RawRecord r;
        r.line = line;
        QString field;
        bool quoted = false;       // inside quotes
        bool wasQuoted = false;    // the field had quotes (blanks after them dropped)
        bool ended = false;
        while (i < n && !ended) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                } else {
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                        ++line;
                    field += c;
                }
                ++i;
                continue;
            }
            if (c == u',') {
                r.fields.append(field);
                field.clear();
                wasQuoted = false;
            } else if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                ++line;
                ended = true;
            } else if (c == u'"' && !wasQuoted && field.trimmed().isEmpty()) {
                field.clear();
                quoted = true;
                wasQuoted = true;
            } else if (!(wasQuoted && c == u' ')) {
                field += c;
            }
            ++i;
        }
        r.openQuote = quoted;
        r.empty = r.fields.isEmpty() && field.isEmpty() && !wasQuoted;
        r.fields.append(field);
        out.append(r);
    }
    return out;
}

QList<RawRecord> splitRecords(const QString& text, FieldSeparator separator)
{
    return separator == FieldSeparator::Tab ? splitTabLines(text) : splitCommaRecords(text);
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
    for (const QString& f : first.fields)
        names.append(headerName(f, separator == FieldSeparator::Tab));
    return names;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Unable to open %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

} // namespace

QString ImportFileReader::decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return CodePage1252::decode(bytes);
}

QStringList ImportFileReader::headerNames(const QString& line, FieldSeparator separator)
{
    const QList<RawRecord> records = splitRecords(line, separator);
    if (records.isEmpty())
        return {QStringLiteral("BLANK")};
    return namesOf(records.first(), separator);
}

ImportFileContent ImportFileReader::parse(const QString& text, FieldSeparator separator)
{
    ImportFileContent content;
    const QList<RawRecord> raw = splitRecords(text, separator);
    if (raw.isEmpty())
        return content;
    content.header = namesOf(raw.first(), separator);
    if (content.header.isEmpty())
        return content;
    const qsizetype width = content.header.size();
    int number = 0;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const RawRecord& r = raw[i];
        ++number;
        if (r.empty)
            continue;
        if (r.openQuote) {
            content.problems.append({number, QStringLiteral("Record %1 (line %2): a quoted value is not closed before the end of the file.")
                                                 .arg(number).arg(r.line)});
            continue;
        }
        if (r.fields.size() < width) {
            content.problems.append({number, QStringLiteral("Record %1 (line %2) has %3 fields; the header names %4.")
                                                 .arg(number).arg(r.line).arg(r.fields.size()).arg(width)});
            continue;
        }
        if (r.fields.size() > width && separator == FieldSeparator::Comma) {
            content.problems.append({number, QStringLiteral("Record %1 (line %2) has %3 fields; the header names %4.")
                                                 .arg(number).arg(r.line).arg(r.fields.size()).arg(width)});
            continue;
        }
        QStringList values = r.fields.mid(0, width);
        // A comma-separated file is what spreadsheets and the contacts export
        // write: a value they marked as text comes back as it was typed.
        if (separator == FieldSeparator::Comma)
            for (QString& v : values)
                v = fromSpreadsheetText(v);
        content.records.append({number, r.line, values});
    }
    content.recordCount = number;
    return content;
}

ImportFileContent ImportFileReader::readFile(const QString& path, FieldSeparator separator)
{
    return parse(decode(readAll(path)), separator);
}

QStringList ImportFileReader::readHeader(const QString& path, FieldSeparator separator)
{
    const QString text = decode(readAll(path));
    if (text.isEmpty())
        return {};
    const QList<RawRecord> raw = splitRecords(text, separator);
    return raw.isEmpty() ? QStringList() : namesOf(raw.first(), separator);
}

QString ImportFileReader::Pad(const QString& name)
{
    return name.size() < 15 ? name.leftJustified(16, u' ') : name;
}

} // namespace tavrell::exchange
