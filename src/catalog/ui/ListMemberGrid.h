#pragma once

#include "catalog/FieldMap.h"
#include "catalog/ListMembers.h"
#include "foundation/GridRows.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>

class QTableView;

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {

class DataDictionary;

/// A member query read a page at a time: opens `count` of its rows from
/// `offset` on (count 0: every row from there on). Throws DbError.
using MemberPages = std::function<std::unique_ptr<RecSet>(int offset, int count)>;

/// The rows of a member grid: column 0 the member's id (hidden), column 1
/// its status, then one column per output field. With a batch size the
/// rows come from the result cursor a batch at a time as the view asks for
/// more (`canFetchMore`/`fetchMore`). A status mask keeps only the rows of
/// its statuses; filtered rows still count as read, so the next batch
/// starts where the last one stopped reading.
class ListMemberModel : public QAbstractTableModel, public GridCells {
    Q_OBJECT
public:
    ListMemberModel(DBase& db, DataDictionary& dictionary, QObject* parent = nullptr);
    ~ListMemberModel() override;

    /// Lays the columns out from the output fields and clears every row.
    void SetupMemberGrid(const FieldMap& outputFields);
    /// Shows the rows of `result` (the model keeps it for later batches).
    /// `listId` 0 shows an unsaved query result: every row "None", mask 0.
    /// Returns the mask in force. Throws DbError; rows read before stay.
    int FillListMembers(std::unique_ptr<RecSet> result, qint32 listId, int listType, int statusMask, int batch);
    /// Shows the `total` rows of a query read a page of `batch` rows at a time
    /// as the view asks for more (batch 0: all at once); the first page now.
    int FillListMembers(MemberPages pages, int total, qint32 listId, int listType, int statusMask, int batch);
    /// Reads the same result again from its first row with another mask.
    void setStatusMask(int mask);
    int statusMask() const { return m_mask; }
    /// Reads every row not read yet.
    void fetchAll();

    int rowsRead() const { return m_read; }
    int resultCount() const { return m_total; }
    const QList<MemberColumn>& columns() const { return m_columns; }
    const MemberRow& memberRow(int row) const { return m_rows.at(row); }
    /// Shows another status on a row (after the member's status was stored).
    void setMemberStatus(int row, int status);
    /// The sort kind of a column: dates and numbers by their field type, else text.
    int sortKind(int column) const;
    void sortRows(int column, bool ascending);
    /// The caption shown in place of a column's header (the "Sort" mark of a
    /// header click); -1 shows every header as laid out.
    void setHeaderOverride(int column, const QString& caption);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // GridCells
    QString cellText(int row, int column) const override;
    bool isHiddenRow(int) const override { return false; }
    qint64 rowData(int row) const override;

private:
    void readBatch();
    QList<MemberRow> readPage(int start, int count);
    void clearRows();

    ListMemberRows m_reader;
    FieldMap m_fields;
    QList<MemberColumn> m_columns;
    QList<int> m_types;  ///< field type of each column; -1 for the id and status
    QList<MemberRow> m_rows;
    std::unique_ptr<RecSet> m_result;
    MemberPages m_pages;
    qint32 m_listId = 0;
    int m_listType = 0;
    int m_mask = 0;
    int m_batch = 0;
    int m_read = 0;
    int m_total = 0;
    int m_pageSkew = 0; ///< the page offset of row r read is r + m_pageSkew
    bool m_filling = false;
    int m_overrideColumn = -1;
    QString m_overrideCaption;
};

/// The member grid of the marketing lists: the members of a list, or the
/// unsaved result of a list query, with their statuses and output fields.
/// Long lists load in batches as the user scrolls. A header click marks the
/// column "Sort", loads the remaining rows, sorts by that column (a second
/// click reverses the order) and lays the headers out again.
class ListMemberGrid : public QWidget {
    Q_OBJECT
public:
    /// The rows added per batch when the user scrolls.
    static constexpr int BatchSize = 40;

    ListMemberGrid(DBase& db, DataDictionary& dictionary, QWidget* parent = nullptr);
    ~ListMemberGrid() override;

    void SetupMemberGrid(const FieldMap& outputFields);
    /// Shows `result`; errors are shown to the user and the rows read stay.
    /// Returns the mask in force (0 for an unsaved result).
    int FillListMembers(std::unique_ptr<RecSet> result, qint32 listId, int listType, bool selectFirst,
                        int statusMask, int batch = BatchSize);
    /// Shows `total` rows read a page at a time (`ListMemberModel`).
    int FillListMembers(MemberPages pages, int total, qint32 listId, int listType, bool selectFirst, int statusMask,
                        int batch = BatchSize);
    void setStatusMask(int mask);
    int statusMask() const { return m_model->statusMask(); }
    /// Whether a header click on the Status column sorts by it (it does unless
    /// turned off: the unsaved result of a list query has one status only).
    void setStatusSortable(bool sortable) { m_statusSortable = sortable; }

    QTableView* view() const { return m_view; }
    ListMemberModel* model() const { return m_model; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAsc; }
    /// The model row selected; -1 when none.
    int selectedRow() const;
    /// Selects the row of member `id`; the first row when none is its. False when there are no rows.
    bool selectMember(qint32 id);
    /// The text of a cell does not fit its column: the text for its tooltip, else empty.
    QString cutText(const QModelIndex& index) const;

signals:
    /// The member row the user selected (its record id; -1 for an unsaved result).
    void MemberSelected(qint32 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void headerClicked(int column);
    /// Reads the next batch once the top visible row is within a batch of the last row.
    void scrolled();
    void runGuarded(const std::function<void()>& step);

    ListMemberModel* m_model;
    QTableView* m_view;
    int m_sortColumn = -1;
    bool m_sortAsc = false;
    int m_pressedColumn = -1;
    bool m_statusSortable = true;
};

} // namespace tavrell::catalog
