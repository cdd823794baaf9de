/*
 * Builds and reads back comma-separated exchange text, and stores content in a file that only its
 * owner can open. On the writing side each field first passes through separate(), which tells from
 * m_lineStarted whether a comma is due, and endLine() clears that flag. The reader walks its text
 * with m_pos, and next() leaves it just behind the field's comma or at the line end. The number
 * and Boolean readers convert what next() returns, so fields must be asked for in the order they
 * were written.
 */
#include "communication/ExchangeFile.h"

#include "communication/CommunicationError.h"
#include "foundation/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tavrell::communication {

void ExchangeWriter::separate()
{
    if (m_lineStarted)
        m_text += u',';
    m_lineStarted = true;
}

ExchangeWriter& ExchangeWriter::text(const QString& value)
{
    separate();
    QString quoted = value;
    // Doubled before the outer quotes are added, so that only the value's own quotes are affected:
    // a"b is written as "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    m_text += u'"' + quoted + u'"';
    return *this;
}

ExchangeWriter& ExchangeWriter::number(qint64 value)
{
    separate();
    m_text += QString::number(value);
    return *this;
}

ExchangeWriter& ExchangeWriter::boolean(bool value)
{
    separate();
    m_text += value ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
    return *this;
}

ExchangeWriter& ExchangeWriter::raw(const QString& value)
{
    separate();
    m_text += value;
    return *this;
}

ExchangeWriter& ExchangeWriter::endLine()
{
    m_text += QStringLiteral("\r\n");
    m_lineStarted = false;
    return *this;
}

void ExchangeReader::skipSeparators()
{
    while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
        ++m_pos;
}

// Looks ahead on a copy of the position, so asking does not consume anything; blank lines at the
// tail count as the end.
bool ExchangeReader::atEnd() const
{
    qsizetype p = m_pos;
    while (p < m_text.size() && m_text[p].isSpace())
        ++p;
    return p >= m_text.size();
}

QString ExchangeReader::next()
{
    // Line ends between fields count as separators.
    while (m_pos < m_text.size() && (m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n' || m_text[m_pos] == u' '
                                     || m_text[m_pos] == u'\t'))
        ++m_pos;
    QString value;
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == u'"') {
                // Two quotes in a row stand for one quote of the value and reading goes on; a
                // quote followed by anything else closes the field.
                if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                    value += u'"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        // Whatever follows the closing quote up to the separator is not part of the value.
        while (m_pos < m_text.size() && m_text[m_pos] != u',' && m_text[m_pos] != u'\r' && m_text[m_pos] != u'\n')
            ++m_pos;
    } else {
        while (m_pos < m_text.size() && m_text[m_pos] != u',' && m_text[m_pos] != u'\r' && m_text[m_pos] != u'\n')
            value += m_text[m_pos++];
        value = value.trimmed();
        // Turns #TRUE# into TRUE. Quoted values do not come through here and keep their # signs;
        // the size check stops a lone # from counting as both ends.
        if (value.size() >= 2 && value.startsWith(u'#') && value.endsWith(u'#'))
            value = value.mid(1, value.size() - 2);
    }
    // Takes one comma at most, so that in a,,b the middle field reads as empty instead of being
    // skipped.
    if (m_pos < m_text.size() && m_text[m_pos] == u',')
        ++m_pos;
    return value;
}

qint64 ExchangeReader::nextNumber(bool* ok)
{
    return next().toLongLong(ok);
}

bool ExchangeReader::nextBoolean(bool* ok)
{
    const QString value = next();
    if (ok)
        *ok = true;
    if (value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    // Text that is neither word nor a whole number returns false with ok false, which tells it
    // apart from a stored false.
    bool number = false;
    const qint64 n = value.toLongLong(&number);
    if (ok)
        *ok = number;
    return number && n != 0;
}

void writePrivateFile(const QString& path, const QByteArray& content)
{
    // Written beside the target and put in its place whole: a disk that fills
    // midway left the file of an earlier merge cut short under this name.
    QSaveFile file(path);
    // Stays empty on success. When it is filled the function throws without a commit having
    // succeeded, and QSaveFile then leaves the earlier file as it was.
    QString why;
    // Made owner-only before anything is written into it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !writeWhole(file, content))
        why = file.errorString();
    else if (!commitWhole(file, &why) && why.isEmpty())
        why = file.errorString();
    if (!why.isEmpty())
        throw CommunicationError(QStringLiteral("The file %1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(path), why));
}

} // namespace tavrell::communication
