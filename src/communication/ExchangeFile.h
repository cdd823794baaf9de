#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrell::communication {

/// The delimited text of the merge exchange files: fields separated by
/// commas, lines ending in CR LF; a text between double quotes (a quote
/// inside doubled, so that no value can end its field early or add one), a
/// number in plain digits with a full stop, a Boolean as #TRUE# or #FALSE#.
class ExchangeWriter {
public:
    ExchangeWriter& text(const QString& value);
    ExchangeWriter& number(qint64 value);
    ExchangeWriter& boolean(bool value);
    /// Ends the line.
    ExchangeWriter& endLine();
    /// Appends text as it stands (a header line of names).
    ExchangeWriter& raw(const QString& value);
    const QString& content() const { return m_text; }

private:
    void separate();
    QString m_text;
    bool m_lineStarted = false;
};

/// Reads fields in order across lines: a quoted field ends at its closing
/// quote (a doubled quote is one quote of the value), an unquoted one at the
/// next comma or line end; leading blanks are skipped.
class ExchangeReader {
public:
    explicit ExchangeReader(QString text) : m_text(std::move(text)) {}
    bool atEnd() const;
    /// The next field's text (quotes and #...# taken off); empty at the end.
    QString next();
    /// The next field as a number; `ok` false when it holds none.
    qint64 nextNumber(bool* ok = nullptr);
    /// The next field as #TRUE#, #FALSE# or a number (not 0 is true).
    bool nextBoolean(bool* ok = nullptr);

private:
    void skipSeparators();
    QString m_text;
    qsizetype m_pos = 0;
};

/// Writes `content` (UTF-8) to `path`, readable and writable by its owner
/// only. Throws CommunicationError.
void writePrivateFile(const QString& path, const QByteArray& content);

} // namespace tavrell::communication
