#pragma once

#include "vornick/OldValueDecoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrell::vornick {

/// The rows of mdb-export's comma-separated output (no header line), split as
/// its bytes arrive. Texts, dates and binaries come in double quotes with a
/// quote inside doubled, and may hold line breaks and commas; numbers and
/// Booleans come bare. A bare empty field is a Null; "" is an empty text.
class MdbExportRows {
public:
    /// `rowLimit`: the most bytes one row may take; a longer row fails the
    /// split rather than take this machine's memory.
    explicit MdbExportRows(qsizetype rowLimit) : m_rowLimit(rowLimit) {}

    /// Adds the next bytes of the output. Once the split failed, further
    /// bytes are ignored.
    void append(QByteArrayView bytes);
    /// Moves the oldest complete row into `fields`; false when there is none.
    bool takeRow(QList<OldField>* fields);
    /// True when no row has been begun and left incomplete.
    bool atRowStart() const { return m_state == State::FieldStart && m_fields.isEmpty(); }
    /// Why the output could not be split; empty while it could.
    const QString& failure() const { return m_failure; }

private:
    enum class State { FieldStart, Bare, Quoted, QuoteInQuoted, Failed };
    /// Ends the field at a comma, and the row too at a line break; false
    /// for any other byte.
    bool delimits(char c);
    void endField();
    void endRow();
    void fail(QString why);

    qsizetype m_rowLimit;
    qsizetype m_rowBytes = 0;
    State m_state = State::FieldStart;
    bool m_quoted = false;
    QByteArray m_current;
    QList<OldField> m_fields;
    QList<QList<OldField>> m_rows;
    qsizetype m_taken = 0;
    QString m_failure;
};

} // namespace tavrell::vornick
