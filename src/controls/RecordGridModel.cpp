/*
 * Keeps the loaded rows of a record grid in memory and presents them to Qt views, followed by
 * filler rows that exist only as a count. FillGrid builds the query, opens or reuses the cursor,
 * turns its rows into GridRow values and appends them; fetchMore calls it again from m_loaded for
 * the next batch. Rows put in by an expansion sit among the loaded ones but are not counted in
 * m_loaded, which keeps the place in the cursor. Changes to rows and columns run with m_filling
 * set, so a view reacting to their signals cannot start a fetch in the middle.
 */
#include "controls/RecordGridModel.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/WideSum.h"

#include <QColor>
#include <QScopedValueRollback>
#include <algorithm>

namespace tavrell::controls {

// The filler keeps a reference to m_config, so columns added later reach it; m_config must stay
// declared before m_filler.
RecordGridModel::RecordGridModel(DBase& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_filler(db, m_config)
{
}

// Defined here, where RecSet is a complete type, because the header only forward-declares what the
// unique_ptr has to delete.
RecordGridModel::~RecordGridModel() = default;

Visibility RecordGridModel::visibility() const
{
    return m_visibility ? *m_visibility : Visibility::of(currentSession());
}

// A DbError while closing is swallowed and the cursor dropped all the same. m_cursorLimit and
// m_cursorSkew keep their values; FillGrid sets them when it opens the next cursor.
void RecordGridModel::closeCursor()
{
    if (m_rs) {
        try {
            m_rs->CloseRS();
        } catch (const DbError&) {
        }
        m_rs.reset();
    }
}

void RecordGridModel::addColumn(const GridColumn& column)
{
    const QScopedValueRollback<bool> changing(m_filling, true);
    const int at = columnCount();
    beginInsertColumns({}, at, at);
    m_config.columns.append(column);
    // Rows already loaded get an empty cell, so their cell lists grow along with the columns;
    // their values come only with a new fill.
    for (GridRow& row : m_rows)
        row.cells << QString();
    endInsertColumns();
}

// The cursor and m_numFound stay, so a batched grid that had found rows can fetch again, starting
// from row 0.
void RecordGridModel::clearRows()
{
    // The rollback restores the former value, not false: called from FillGrid, this leaves the
    // guard on for the rest of the fill.
    const QScopedValueRollback<bool> changing(m_filling, true);
    beginResetModel();
    m_rows.clear();
    m_fillers = 0;
    m_loaded = 0;
    endResetModel();
}

void RecordGridModel::addFillerRows(int count)
{
    const QScopedValueRollback<bool> changing(m_filling, true);
    if (count <= 0)
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + count - 1);
    m_fillers += count;
    endInsertRows();
}

// With 10 data rows and 3 fillers, a count of 5 inserts model rows 13 to 14, and a count of 1
// removes rows 11 to 12. An equal count signals nothing.
void RecordGridModel::setFillerRows(int count)
{
    const QScopedValueRollback<bool> changing(m_filling, true);
    count = std::max(count, 0);
    const int first = dataRowCount();
    if (count > m_fillers) {
        beginInsertRows({}, first + m_fillers, first + count - 1);
        m_fillers = count;
        endInsertRows();
    } else if (count < m_fillers) {
        beginRemoveRows({}, first + count, first + m_fillers - 1);
        m_fillers = count;
        endRemoveRows();
    }
}

// Works in three steps: renew the query if asked or if no cursor is open, make sure the cursor
// reaches the wanted rows, then read them and append them. For a later batch startRow has to be
// the number of cursor rows already loaded, as fetchMore passes it.
int RecordGridModel::FillGrid(bool requery, int startRow, bool getAll)
{
    // Views and testers may ask for more rows while the model announces a
    // change of its own; they get none until it is done.
    const QScopedValueRollback<bool> filling(m_filling, true);
    if (startRow == 0) {
        clearRows();
        m_filler.reset();
    }
    const bool batched = m_config.useBatching && m_config.batchSize > 0 && !getAll;
    if (requery || !m_rs) {
        const Visibility seen = visibility();
        m_query = BuildGridQuery(m_config, m_ownerId, seen, m_db);
        closeCursor();
        m_cursorLimit = -1;
        m_cursorSkew = 0;
        if (batched) {
            // The count comes from the database, so a grid of many thousand
            // rows reads only the batch it shows.
            QString counted = m_query.sql;
            // The sort is cut off because a count does not need it, but only when no closing
            // parenthesis follows: such an ORDER BY may belong to a subquery and has to stay.
            if (const int order = counted.lastIndexOf(QLatin1String(" ORDER BY "), -1, Qt::CaseInsensitive);
                order > 0 && counted.indexOf(u')', order) < 0)
                counted.truncate(order);
            m_numFound = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + counted + QStringLiteral(") counted"),
                                     m_query.params).toInt();
        }
        // The filler gets the same visibility as the query, and both keep it until the next
        // requery.
        m_filler.setVisibility(seen);
    }
    m_filler.setOwnerId(m_ownerId);

    int n = 0;
    if (batched) {
        n = m_numFound;
        // The cursor holds the rows shown so far; a later batch past them
        // reads again with room to spare, so scrolling to the end reads each
        // row a bounded number of times.
        const int needed = std::min(n, startRow + m_config.batchSize) + m_cursorSkew;
        if (!m_rs || (m_cursorLimit >= 0 && needed > m_cursorLimit)) {
            // With batches of 100 out of 1000 rows and no skew, the limit goes 100, 200, 400, 800:
            // the fill from row 200 needs 300, more than 200, and so asks for 400, which also
            // serves the fill from row 300.
            const int limit = std::max(needed, m_cursorLimit < 0 ? 0 : 2 * m_cursorLimit);
            closeCursor();
            QVariantList params = m_query.params;
            params << limit;
            // If this throws, m_rs stays null: canFetchMore then answers false, and the next
            // FillGrid builds the query anew.
            m_rs = m_db.OpenRecordset(m_query.sql + QStringLiteral(" LIMIT ?"), params);
            m_cursorLimit = limit;
            // Must follow the opening, since skewAfter searches the new cursor for the last row
            // shown.
            m_cursorSkew = startRow > 0 ? skewAfter(startRow) : 0;
        }
    } else {
        // A cursor opened with a limit may end before the last row, so reading everything needs
        // one without.
        if (!m_rs || m_cursorLimit >= 0) {
            closeCursor();
            m_rs = m_db.OpenRecordset(m_query.sql, m_query.params);
            m_cursorLimit = -1;
            m_cursorSkew = startRow > 0 ? skewAfter(startRow) : 0;
        }
        m_rs->MoveLast();
        // Taking off the skew puts n in the numbering of the loaded rows: 152 cursor rows with a
        // skew of 2 give 150.
        n = m_rs->RecordCount() - m_cursorSkew;
    }
    int end = n;
    if (n > 0 && batched && n > m_config.batchSize)
        end = std::min(n, startRow + m_config.batchSize);
    m_numFound = n;

    // Added up exactly: rows stored before their sum was checked (or by
    // another program) may pass the largest amount on the way, or in all.
    WideSum total;
    if (n > 0 && end > startRow) {
        std::vector<GridRow> batch;
        batch.reserve(static_cast<size_t>(end - startRow));
        m_rs->Move(startRow + m_cursorSkew);
        // Rows read before a failure are still shown.
        auto flush = [&] {
            if (batch.empty())
                return;
            // Appending after the data rows puts the batch ahead of the fillers, whose model rows
            // move down.
            const int first = dataRowCount();
            beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
            for (GridRow& row : batch)
                m_rows.push_back(std::move(row));
            m_loaded += static_cast<int>(batch.size());
            endInsertRows();
            batch.clear();
        };
        try {
            // The count was taken before the cursor was opened, so the cursor may run out before
            // end; eof stops the loop then.
            for (int r = startRow; r < end && !m_rs->eof(); ++r) {
                batch.push_back(m_filler.fillRow(*m_rs));
                if (m_config.totalColumn > 0)
                    total.add(m_filler.totalValue(*m_rs).raw());
                m_rs->MoveNext();
            }
        } catch (...) {
            flush();
            throw;
        }
        flush();
    }
    // Reached by each fill that does not throw, even one that added no rows; the sum covers this
    // fill alone, not earlier batches.
    if (const std::optional<Currency> sum = total.value())
        emit Total(*sum);
    else
        emit TotalPastTheRange();
    return n;
}

// A later batch reads again; rows another workstation added above those
// shown, or deleted among them, have moved the rest meanwhile. The batch goes
// on after the last row shown, found by its key (the order ends with the
// key, so it is the same row); a row gone is left to the position.
int RecordGridModel::skewAfter(int loaded)
{
    // While an expansion is shown, dataRowCount exceeds the loaded count and the last model row
    // may not be the last one read, so the position alone decides.
    if (m_rows.empty() || loaded != dataRowCount())
        return 0;
    const QString last = m_rows.back().cells.value(0);
    if (last.isEmpty())
        return 0;
    // Nothing moved: the last row shown is where it was.
    m_rs->Move(loaded - 1);
    if (!m_rs->eof() && m_filler.keyText(*m_rs) == last)
        return 0;
    // With 100 rows loaded, the last one belongs at cursor row 99. Found at 102 it gives a skew of
    // 3, found at 98 a skew of -1.
    int row = 0;
    for (m_rs->Move(0); !m_rs->eof(); m_rs->MoveNext(), ++row) {
        if (m_filler.keyText(*m_rs) == last)
            return row + 1 - loaded;
    }
    return 0;
}

bool RecordGridModel::canFetchMore(const QModelIndex& parent) const
{
    // Compares m_loaded rather than dataRowCount, as expansion rows do not come from the cursor.
    return !parent.isValid() && !m_fetchSuspended && !m_filling && m_rs && m_config.useBatching && m_loaded < m_numFound;
}

void RecordGridModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        FillGrid(false, m_loaded, false);
}

QString RecordGridModel::key(int row) const
{
    if (isDataRow(row))
        return m_rows[static_cast<size_t>(row)].cells.value(0);
    if (row >= dataRowCount() && row < rowCount())
        return FillerRowId;
    return {};
}

int RecordGridModel::rowOfKey(const QString& key) const
{
    // These keys match no row, so a search for a filler's key cannot land on a data row.
    if (key.isEmpty() || key == FillerRowId || key == QLatin1String("-1"))
        return -1;
    for (int r = 0; r < dataRowCount(); ++r)
        if (m_rows[static_cast<size_t>(r)].cells.value(0) == key)
            return r;
    return -1;
}

QString RecordGridModel::cellText(int row, int column) const
{
    if (isDataRow(row))
        return m_rows[static_cast<size_t>(row)].cells.value(column);
    return column == 0 ? key(row) : QString();
}

std::optional<QDateTime> RecordGridModel::cellDateTime(int row, int column) const
{
    if (isDataRow(row)) {
        const GridRow& r = m_rows[static_cast<size_t>(row)];
        const auto it = r.dates.constFind(column);
        // Filler rows, and cells without a kept date, fall through to the general GridCells
        // reading.
        if (it != r.dates.constEnd())
            return *it;
    }
    return GridCells::cellDateTime(row, column);
}

void RecordGridModel::sortRows(int column, bool ascending)
{
    if (column < 0 || column >= columnCount() || m_rows.size() < 2)
        return;
    // The order is worked out before any row is moved, because SortedRowOrder reads the cells
    // through this model. It has to name each data row once.
    const std::vector<int> order = SortedRowOrder(*this, dataRowCount(), m_config.columns[column].nSortType, column, ascending);

    const QScopedValueRollback<bool> changing(m_filling, true);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(m_rows.size());
    std::vector<GridRow> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // order lists old rows by new place, and newRowOf is its inverse: order 2, 0, 1 sends old
        // row 2 to 0, row 0 to 1 and row 1 to 2.
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[i])]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Persistent indexes, such as a view's selection, follow their records to the new rows; those
    // on filler rows stay put.
    for (const QModelIndex& i : before)
        after << (isDataRow(i.row()) ? index(newRowOf[static_cast<size_t>(i.row())], i.column()) : i);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The first new row takes model row `row`; a value equal to dataRowCount appends just before the
// fillers. m_loaded is left alone, so the next batch still starts at the right cursor row.
void RecordGridModel::insertShownRows(int row, const std::vector<GridRow>& rows)
{
    const QScopedValueRollback<bool> changing(m_filling, true);
    if (rows.empty() || row < 0 || row > dataRowCount())
        return;
    beginInsertRows({}, row, row + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + row, rows.begin(), rows.end());
    endInsertRows();
}

void RecordGridModel::removeShownRow(int row)
{
    const QScopedValueRollback<bool> changing(m_filling, true);
    if (!isDataRow(row))
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void RecordGridModel::setHeaderOverride(int column, const QString& caption)
{
    m_overrideColumn = column;
    m_overrideCaption = caption;
    if (column >= 0 && column < columnCount())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordGridModel::clearHeaderOverride()
{
    const int column = m_overrideColumn;
    // Cleared before the signal, so a view that reads the caption in response gets the configured
    // one.
    m_overrideColumn = -1;
    if (column >= 0 && column < columnCount())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

int RecordGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : dataRowCount() + m_fillers;
}

int RecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_config.columns.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, c);
    case Qt::TextAlignmentRole: {
        const int align = m_config.columns[c].nAlignment;
        // An nAlignment of 5 gives left, 6 gives right; there is no centred case.
        return QVariant::fromValue(Qt::Alignment((align >= 6 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop));
    }
    case Qt::ForegroundRole:
        if (isDataRow(r) && m_rows[static_cast<size_t>(r)].greenColumn == c)
            return QColor(0, 128, 0);
        return {};
    case Qt::DecorationRole:
        if (isDataRow(r) && m_pictures) {
            const GridRow& row = m_rows[static_cast<size_t>(r)];
            if (row.pictureColumn == c)
                return m_pictures(row.pictureKind, row.pictureValue);
        }
        return {};
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Handled ahead of the general test below, which passes every role but the caption to the base
    // class. The empty answer leaves narrower columns to the header's own alignment.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 && section < columnCount()) {
        // A caption centred over a column wider than any screen would be out
        // of sight; it starts at the column's left edge instead.
        constexpr int WiderThanAScreen = 20000;
        if (m_config.columns[section].lDefWidth >= WiderThanAScreen)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == m_overrideColumn)
        return m_overrideCaption;
    return m_config.columns[section].sHeader;
}

} // namespace tavrell::controls
