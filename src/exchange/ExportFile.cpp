#include "exchange/ExportFile.h"

#include "exchange/CodePage.h"
#include "foundation/WholeFile.h"

#include <QDir>
#include <QFileInfo>

namespace tavrell::exchange {

namespace {

constexpr qsizetype flushSize = 1 << 20;

QString reasonOf(const QString& why, const QString& path)
{
    return QStringLiteral("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), why);
}

QString reasonOf(const QSaveFile& file, const QString& path)
{
    return reasonOf(file.errorString(), path);
}

} // namespace

QString csvValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString csvLine(const QStringList& values)
{
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += u',';
        out += csvValue(values[i]);
    }
    return out;
}

QString iifValue(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

QString iifLine(const QStringList& fields)
{
    QStringList safe;
    safe.reserve(fields.size());
    for (const QString& f : fields)
        safe.append(iifValue(f));
    return safe.join(u'\t');
}

ExportFile::ExportFile(const QString& path, Encoding encoding)
    : m_file(path)
    , m_encoding(encoding)
{
    m_file.setDirectWriteFallback(false);
    if (QFileInfo(path).isDir())
        throw ExportError(QStringLiteral("The file %1 could not be written: it is a folder.").arg(QDir::toNativeSeparators(path)));
    // Unbuffered: the lines are gathered here already, and a short export
    // left in the file's own buffer was written only by the commit, whose
    // failure (a full disk) went unseen: an empty file was put in place
    // under "Finished".
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportError(reasonOf(m_file, path));
    // Exports hold office data (names, tax ids, amounts): readable by their
    // owner only, like the office file. Set on the temporary file before a
    // byte is written, and kept by the rename that puts it in place, so no
    // moment shows the data to other users of the machine.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (m_encoding == Encoding::Utf8WithBom)
        m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
}

void ExportFile::writeLine(const QString& line)
{
    if (m_encoding == Encoding::Utf8WithBom)
        m_buffer += line.toUtf8();
    else
        m_buffer += CodePage1252::encode(line, m_replaced);
    m_buffer += "\r\n";
    if (m_buffer.size() >= flushSize)
        flush();
}

void ExportFile::flush()
{
    if (!writeWhole(m_file, m_buffer))
        throw ExportError(reasonOf(m_file, m_file.fileName()));
    m_buffer.clear();
}

void ExportFile::commit()
{
    flush();
    if (QString why; !commitWhole(m_file, &why))
        throw ExportError(reasonOf(why, m_file.fileName()));
}

} // namespace tavrell::exchange
