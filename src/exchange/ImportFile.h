#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

namespace tavrell::exchange {

namespace detail {
struct RawRecord;
}

/// How the fields of an import file are separated (option IO 13: 0 commas, 1 tabs).
enum class FieldSeparator : qint16 { Comma = 0, Tab = 1 };

/// One data record of an import file: its number (data records counted from
/// 1, an empty line using up its number) and its values, one per header field
/// (see keptValue).
struct ImportRecord {
    int number = 0;
    int line = 0;          ///< the physical line the record starts on, from 1
    QStringList values;
};

/// A value of a record kept beyond its batch: the value itself when it holds
/// little more than its own characters, else a copy that does. The values of
/// a record the reader gives share one block, which any one of them keeps.
QString keptValue(const QString& value);

/// A record the reader could not take whole, with what is wrong in words.
struct ImportProblem {
    int number = 0;
    QString text;
};

/// An import file read whole: its header names, its good records and the
/// problems of the others. Nothing is written while a file is read, so a
/// problem anywhere in the file is known before the first record is imported.
struct ImportFileContent {
    QStringList header;
    QList<ImportRecord> records;
    QList<ImportProblem> problems;
    int recordCount = 0;   ///< the numbers used up, good records and problems alike
};

/// Reads delimited import files: the first line names the fields, every further
/// record is one row. In comma mode the values follow RFC 4180 (a quoted value
/// may hold commas, doubled quotes and line breaks; a record ends at a line
/// break outside quotes); in tab mode each line is one record split at its tabs,
/// values taken as they stand. A record with fewer fields than the header, a
/// comma record with more, and a quote left open at the end of the file are
/// problems of that record alone: the records around it keep their columns.
class ImportFileReader {
public:
    /// The bytes as text: UTF-16 or UTF-32 when they begin with its byte-order
    /// mark; UTF-8 (with or without a mark) when they are valid UTF-8; else
    /// Windows-1252, the code page older files use.
    static QString decode(const QByteArray& bytes);

    /// The header names of a header line: blanks before a name removed, the
    /// quotes around a quoted name removed, "BLANK" for an empty name. Empty
    /// when the line begins with a quote that is never closed.
    static QStringList headerNames(const QString& line, FieldSeparator separator);

    /// Reads the whole text. The header is the first record.
    static ImportFileContent parse(const QString& text, FieldSeparator separator);

    /// Reads and parses a file whole. Throws std::runtime_error with the
    /// reason when the file cannot be opened. An import reads through an
    /// `ImportFileStream` instead, which takes the same memory for any file.
    static ImportFileContent readFile(const QString& path, FieldSeparator separator);
    /// The header names of a file (its first record only).
    static QStringList readHeader(const QString& path, FieldSeparator separator);

    /// A header name padded with blanks to 16 characters for the Format page's
    /// list when it is shorter than 15; longer names are left as they are.
    static QString Pad(const QString& name);
};

/// An import file read a part at a time, the records as `ImportFileReader`
/// reads them: a file of any length takes a part of a megabyte and the
/// records asked for in memory. A UTF-16 or UTF-32 file is known by its
/// byte-order mark; whether another file is UTF-8 is decided from all of it,
/// by one look through the file when it is opened.
class ImportFileStream {
public:
    static constexpr qint64 defaultChunk = 1 << 20;
    /// The longest record (header included) read, with its line end, in
    /// characters, and in bytes for the check on the file's bytes. A longer
    /// one stops the read with std::runtime_error: a record is held whole,
    /// its text and its values, while it is read, and one line of gigabytes
    /// took more memory than most computers have.
    static constexpr qsizetype mostRecordLength = 16 << 20;

    /// Opens the file and reads its header, decoding `chunk` bytes at a time.
    /// Throws std::runtime_error with the reason when the file cannot be
    /// opened or is no text (zero bytes near its start, as a workbook has).
    ImportFileStream(const QString& path, FieldSeparator separator, qint64 chunk = defaultChunk);
    /// Reads `device`, open for reading, as the file `name`. A read that fails
    /// on the way (a share that drops) throws std::runtime_error with the
    /// system's reason, here and in `next` and `countGood`.
    ImportFileStream(std::unique_ptr<QIODevice> device, const QString& name, FieldSeparator separator,
                     qint64 chunk = defaultChunk);
    ImportFileStream(const ImportFileStream&) = delete;
    ImportFileStream& operator=(const ImportFileStream&) = delete;

    /// The header names; empty when the header begins a quote never closed.
    const QStringList& header() const { return m_header; }
    /// The next good records, at most `count`; the problems of the records
    /// met on the way are appended to `problems`. Empty at the end of the file.
    QList<ImportRecord> next(int count, QList<ImportProblem>* problems = nullptr);
    /// Reads the rest of the file only to check it: the good records are
    /// counted, their values not kept; the problems of the others are
    /// appended to `problems` as `next` gives them.
    int countGood(QList<ImportProblem>* problems = nullptr);
    /// The record numbers used up so far, good records and problems alike.
    int recordCount() const { return m_number; }

private:
    bool fill();
    bool takeNext(detail::RawRecord& r);
    QByteArray readPart();

    std::unique_ptr<QIODevice> m_device;
    QIODevice& m_file;
    QString m_name;
    FieldSeparator m_separator;
    qint64 m_chunk;
    bool m_unicode = true;   // decoded by m_decoder (UTF-8, or as the file's mark says), else Windows-1252
    bool m_wide = false;     // UTF-16 or UTF-32, as the file's mark says
    bool m_firstChunk = true;
    QStringDecoder m_decoder;
    QString m_text;        // decoded, not yet taken from m_pos on
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_number = 0;
    QStringList m_header;
};

} // namespace tavrell::exchange
