#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace tavrell {
class RecSet;
}
namespace tavrell::catalog {


/// One sort key of a result table.
struct SortDescriptor {
    QString SortField;          ///< the column, named as in the table (alias, dot, field name)
    int SortType = 0;           ///< the FieldTypeCode of the column; decides how values compare
    bool SortDirection = false; ///< true = ascending
    bool HasCustomSort = false; ///< order by the field's custom sort order instead of by value
};

/// Where a result table finds the custom sort order of a coded field (the
/// report field maps of the program). Returns false when the alias or the
/// field is unknown.
class SortOrderSource {
public:
    virtual ~SortOrderSource() = default;
    virtual bool sortOrder(const QString& alias, const QString& field, QList<qint32>& ids) const = 0;
};

/// The in-memory table of one report run or computation: named columns
/// ("alias.field"), rows of variant cells, a current row, a grouping flag per
/// column, sort keys and a cache of open cursors by table alias.
///
/// Declare the columns first (adding a column empties every cell), then add
/// the sort keys, then `AddNew` and fill each row through `setCols`, then
/// `Sort`, `MoveFirst` and read. Cells hold nothing (an invalid QVariant),
/// a text, a number (Currency amounts included), a date or a Boolean.
/// Column names compare without regard to case.
///
/// Errors (a column or row outside the table, a key the sort cannot read)
/// are CatalogError.
class RptContainer {
public:
    RptContainer() = default;
    ~RptContainer();
    RptContainer(const RptContainer&) = delete;
    RptContainer& operator=(const RptContainer&) = delete;

    // The cursor cache, so that the reports of one window share their queries.
    int RSCount() const { return static_cast<int>(m_cursors.size()); }
    /// Caches a cursor under an alias; CatalogError when the alias is cached already.
    void setRecordset(const QString& tableName, std::shared_ptr<RecSet> cursor);
    /// The cached cursor; CatalogError when none is cached under that alias.
    std::shared_ptr<RecSet> Recordset(const QString& tableName) const;

    // Navigation. The position is not bounded; `eof` and `BOF` test it.
    bool eof() const { return m_position >= m_rowCount; }
    /// True on the first row (position 0), not only before it.
    bool BOF() const { return m_position == 0; }
    void MoveFirst() { m_position = 0; }
    void MoveNext();
    void MovePrevious();
    /// Position RecordCount - 1: -1 on an empty table, from which MoveNext reaches eof.
    void MoveLast() { m_position = m_rowCount - 1; }
    /// Moves to `startAt` + `rows`, or by `rows` from the current row when `startAt` is -1.
    void Move(int rows, int startAt = -1);
    int AbsolutePosition() const { return m_position; }
    int RecordCount() const { return m_rowCount; }

    /// Appends a row of empty cells and makes it current; the first row keeps
    /// what was written at position 0 beforehand. CatalogError without columns.
    void AddNew();
    /// Makes room for `rows` rows in all, so that adding them moves no cells.
    void reserveRows(int rows);

    /// The cell of the current row in a column given by 0-based position or by name.
    QVariant Cols(int column) const;
    QVariant Cols(const QString& column) const;
    void setCols(int column, const QVariant& value);
    void setCols(const QString& column, const QVariant& value);

    /// Adds a column. With `onlyUnique` an existing name (any case) is not
    /// added again and the result is false. Every cell becomes empty; the row
    /// count and the position stay.
    bool AddField(const QString& uniqueFieldName, bool isGroupingField = false, bool onlyUnique = true);

    /// Removes every sort key; a later Sort leaves the rows as they are.
    void ClearSortFields() { m_sortKeys.clear(); }
    void AddSortField(const QString& field, int type, bool ascending = true, bool customSort = false);
    int SortFieldCount() const { return static_cast<int>(m_sortKeys.size()); }
    /// The sort key at a 1-based position.
    SortDescriptor& SortField(int position);

    /// Where custom-order keys find their orders (not owned).
    void setSortOrderSource(const SortOrderSource* source) { m_sortOrders = source; }

    /// Orders the rows by the sort keys: O(n log n) on any data, stable (rows
    /// that tie on every key keep their order) and exact for amounts. Texts
    /// compare without regard to case; empty dates and numbers come first
    /// ascending and last descending; in a general key numbers come before
    /// texts. When a key cannot be read (a column that does not exist, a cell
    /// that is no date or number, a custom order that cannot be found) it
    /// throws CatalogError before any row has moved. The position stays.
    void Sort();

    /// Removes all rows, columns and sort keys; the cursor cache stays.
    void Reset();
    /// Removes all rows and leaves one empty row slot; columns, keys and position stay.
    void Clear();

    // The row callbacks of a pivot-based sort: compares row `row` with the
    // pivot row from the sort key at `keyPosition` (1-based) on; below 0
    // means the row sorts before the pivot.
    int CompareItem(int row, int keyPosition = 1) const;
    void AssignRowToTemp(int row);
    void AssignRowByIndex(int destination, int source);
    void AssignRowFromTemp(int destination);

    /// The name of the column at a 0-based position.
    QString fields(int column) const;
    int FieldCount() const { return static_cast<int>(m_columns.size()); }
    /// Adds each column of the source that this table lacks, as a non-grouping column.
    void CopyFields(const RptContainer& source);
    /// Copies, for each column of this table, the same-named cell of the
    /// source's current row into this table's current row; columns that the
    /// source lacks are skipped.
    void CopyData(const RptContainer& source);
    /// Sets to the empty text every cell of the current row whose column name
    /// contains `table` (any case), except grouping columns when asked.
    void BlankCurrentRow(const QString& table, bool saveGroupFields);
    bool IsGroupField(const QString& field) const;

    /// -1 when there is no such column.
    int columnIndex(const QString& name) const;

private:
    struct KeyPlan;
    int rowSlots() const;
    int requireColumn(const QString& name) const;
    void requireRow(int row) const;
    size_t at(int row, int column) const
    {
        return static_cast<size_t>(m_slotOfRow[static_cast<size_t>(row)]) * static_cast<size_t>(m_columns.size())
             + static_cast<size_t>(column);
    }
    QVariant& cell(int row, int column) { return m_cells[at(row, column)]; }
    const QVariant& cell(int row, int column) const { return m_cells[at(row, column)]; }
    void emptyGrid();
    std::vector<KeyPlan> planKeys() const;

    QStringList m_columns;
    QList<bool> m_grouping;
    std::vector<QVariant> m_cells;   // row-major slots, in the order rows were added
    std::vector<int> m_slotOfRow;    // the slot of each row: a sort reorders only this
    int m_rowCount = 0;
    int m_position = 0;
    std::vector<SortDescriptor> m_sortKeys;
    bool m_sortRequested = false;
    std::vector<QVariant> m_pivot;
    const SortOrderSource* m_sortOrders = nullptr;
    std::vector<std::pair<QString, std::shared_ptr<RecSet>>> m_cursors;
};

} // namespace tavrell::catalog
