#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tavrell::exchange {

/// Why an export wrote no file: the file or the database refused, in words.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

/// The user cancelled an export; its file was not written.
class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled() : std::runtime_error("cancelled") {}
};

/// One value of a comma-separated line (RFC 4180): in double quotes, a quote
/// inside doubled; commas and line breaks inside stay as they are.
QString csvValue(const QString& value);
/// The values in double quotes, separated by commas.
QString csvLine(const QStringList& values);
/// One field of a tab-separated journal line: a tab or line break inside
/// would shift or split the line, so each becomes a blank.
QString iifValue(const QString& value);
/// The fields, each made safe, separated by tabs.
QString iifLine(const QStringList& fields);

/// The output file of an export. It is written to a temporary file beside the
/// target and renamed over it only by `commit`, so a failed or cancelled
/// export leaves no partial file and the previous file of that name as it
/// was. The file is its owner's only (mode 0600), whatever it replaced.
/// Lines end with carriage return and line feed.
class ExportFile {
public:
    enum class Encoding {
        Utf8WithBom,   ///< comma-separated files: spreadsheets take the mark as UTF-8
        Windows1252,   ///< the accounting program's journal files
    };

    /// Opens the temporary file. Throws ExportError with the reason when it
    /// cannot be created (no such folder, no right to write there).
    ExportFile(const QString& path, Encoding encoding);

    void writeLine(const QString& line);
    /// Writes what is left and puts the file in place. Throws ExportError
    /// with the reason when the disk refuses; the target is then untouched.
    void commit();

    /// Characters the code page could not hold, written as "?".
    int replaced() const { return m_replaced; }

private:
    void flush();

    QSaveFile m_file;
    Encoding m_encoding;
    QByteArray m_buffer;
    int m_replaced = 0;
};

} // namespace tavrell::exchange
