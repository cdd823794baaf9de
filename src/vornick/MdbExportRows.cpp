/*
 * Splits comma-separated bytes into rows with a state machine that takes one byte at a time, so a
 * chunk may end anywhere, even between the two quotes of a doubled one. Bytes enter through
 * append, finished fields gather into a row, and takeRow hands rows out oldest first. A failure is
 * final and drops the unfinished row, but rows completed before it can still be taken.
 */
#include "vornick/MdbExportRows.h"

namespace tavrell::vornick {

void MdbExportRows::append(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (m_state == State::Failed)
            return;
        // Counts quotes, commas and the line break too, so a quote that is never closed cannot
        // make a field grow without end.
        if (++m_rowBytes > m_rowLimit) {
            fail(QStringLiteral("a row is longer than %1 bytes").arg(m_rowLimit));
            return;
        }
        switch (m_state) {
        case State::FieldStart:
            if (c == '"') {
                m_quoted = true;
                m_state = State::Quoted;
            } else if (!delimits(c)) {
                m_current.append(c);
                m_state = State::Bare;
            }
            break;
        case State::Bare:
            if (c == '"')
                fail(QStringLiteral("a quote stands inside an unquoted value"));
            else if (!delimits(c))
                m_current.append(c);
            break;
        case State::Quoted:
            if (c == '"')
                m_state = State::QuoteInQuoted;
            else
                m_current.append(c);
            break;
        case State::QuoteInQuoted:
            if (c == '"') {
                // Two quotes in a row stand for one, and the text goes on.
                m_current.append(c);
                m_state = State::Quoted;
            } else if (!delimits(c)) {
                fail(QStringLiteral("text follows a closing quote"));
            }
            break;
        case State::Failed:
            return;
        }
    }
}

bool MdbExportRows::takeRow(QList<OldField>* fields)
{
    if (m_taken == m_rows.size())
        return false;
    *fields = std::move(m_rows[m_taken++]);
    // The list is emptied only when its last row is taken, so taking one row shifts no others.
    if (m_taken == m_rows.size()) {
        m_rows.clear();
        m_taken = 0;
    }
    return true;
}

bool MdbExportRows::delimits(char c)
{
    if (c == ',') {
        endField();
        return true;
    }
    if (c == '\n') {
        endField();
        endRow();
        return true;
    }
    return false;
}

void MdbExportRows::endField()
{
    m_fields.append(OldField{m_current, !m_quoted && m_current.isEmpty()});
    m_current.clear();
    m_quoted = false;
    m_state = State::FieldStart;
}

void MdbExportRows::endRow()
{
    m_rows.append(std::move(m_fields));
    m_fields.clear();
    m_rowBytes = 0;
}

void MdbExportRows::fail(QString why)
{
    m_failure = std::move(why);
    m_state = State::Failed;
    m_current.clear();
    m_fields.clear();
}

} // namespace tavrell::vornick
