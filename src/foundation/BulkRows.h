#pragma once

#include <QList>
#include <QVariant>

namespace tavrell {

/// Rows for a bulk insert held one after the other in a single list of
/// values, `width` to a row. A load builds its batch in place, without a
/// list of its own for every row, and may keep the list for its next batch
/// (`clear` keeps what was allocated; `rewind` keeps the values too).
class BulkRows {
public:
    explicit BulkRows(int width = 0)
        : m_width(qMax(0, width))
    {
    }

    int width() const { return m_width; }
    qsizetype size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    void reserve(qsizetype rows) { m_values.reserve(rows * m_width); }
    /// Drops the rows, keeping the room they took.
    void clear()
    {
        m_values.resize(0);
        m_rows = 0;
    }
    /// Drops the rows but keeps their values, for rows appended after it to
    /// be filled over them: a value set by QVariant::setValue to one of the
    /// type it holds takes its place without a new value's making and the
    /// old one's destruction, value after value of a load's every batch.
    void rewind() { m_rows = 0; }

    /// Adds a row and returns its first value, for the caller to fill the
    /// row's `width` values in place: null values, or after `rewind` the
    /// values that row held, every one of which the caller then sets.
    QVariant* appendRow()
    {
        const qsizetype at = m_rows * m_width;
        if (m_values.size() < at + m_width)
            m_values.resize(at + m_width);
        ++m_rows;
        return m_values.data() + at;
    }

    /// The first of row `r`'s `width` values.
    const QVariant* row(qsizetype r) const { return m_values.constData() + r * m_width; }
    /// The same for a value filled after its row was appended (a key known
    /// only once the batch's rows are counted).
    QVariant* row(qsizetype r) { return m_values.data() + r * m_width; }

    /// The rows as a list of lists, for the paths that take them so.
    QList<QVariantList> toLists() const
    {
        QList<QVariantList> lists;
        lists.reserve(size());
        for (qsizetype r = 0; r < size(); ++r)
            lists.append(QVariantList(row(r), row(r) + m_width));
        return lists;
    }

private:
    int m_width = 0;
    qsizetype m_rows = 0;
    QVariantList m_values;   // at least the rows' values; after a rewind, those of earlier rows beyond them
};

/// The rows of a bulk insert as the writer reads them, whether given as a
/// list of lists (each of the same width, checked by the caller) or as
/// BulkRows.
class BulkRowsView {
public:
    BulkRowsView(const QList<QVariantList>& lists)
        : m_lists(&lists)
    {
    }
    BulkRowsView(const BulkRows& rows)
        : m_rows(&rows)
    {
    }

    qsizetype size() const { return m_lists ? m_lists->size() : m_rows->size(); }
    const QVariant* row(qsizetype r) const { return m_lists ? (*m_lists)[r].constData() : m_rows->row(r); }
    /// Values in row `r`.
    qsizetype width(qsizetype r) const { return m_lists ? (*m_lists)[r].size() : m_rows->width(); }
    QList<QVariantList> toLists() const { return m_lists ? *m_lists : m_rows->toLists(); }

private:
    const QList<QVariantList>* m_lists = nullptr;
    const BulkRows* m_rows = nullptr;
};

} // namespace tavrell
