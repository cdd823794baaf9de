#pragma once

#include "controls/GridRowSource.h"
#include "foundation/Currency.h"
#include "foundation/GridRows.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::controls {


/// The rows of a record grid: one model row per table row loaded, then the
/// filler rows (key "0") that fill the view to its foot. Column 0 holds the
/// row's key. With batches, `fetchMore` appends the next batch of the
/// cursor before the filler rows, so filler rows always stay last.
///
/// Loading throws DbError; rows loaded before the failure stay.
class RecordGridModel : public QAbstractTableModel, public GridCells {
    Q_OBJECT
public:
    explicit RecordGridModel(DBase& db, QObject* parent = nullptr);
    ~RecordGridModel() override;

    GridConfig& config() { return m_config; }
    const GridConfig& config() const { return m_config; }
    void setOwnerId(int id) { m_ownerId = id; }
    int ownerId() const { return m_ownerId; }
    /// Whose records the grid shows; until set, the logged-on session's,
    /// read at every query.
    void setVisibility(const Visibility& visibility) { m_visibility = visibility; }
    Visibility visibility() const;

    /// Loads rows from result row `startRow` (0 starts over, a later row
    /// appends the next batch); with `requery` the query runs afresh first.
    /// Returns the number of rows the query found.
    int FillGrid(bool requery, int startRow = 0, bool getAll = false);
    void addColumn(const GridColumn& column);
    /// Drops every row (data and filler).
    void clearRows();
    /// Appends `count` filler rows.
    void addFillerRows(int count);
    /// Keeps `count` filler rows after the data rows, adding or taking off
    /// the last ones.
    void setFillerRows(int count);

    int loadedCount() const { return m_loaded; }
    int nNumFound() const { return m_numFound; }
    int dataRowCount() const { return static_cast<int>(m_rows.size()); }
    int fillerRowCount() const { return m_fillers; }
    /// The cursor over the loaded rows; null before the first query.
    RecSet* cursor() const { return m_rs.get(); }
    void closeCursor();
    int skewAfter(int loaded);

    /// Column 0 of a model row: the key, "0" on a filler row, "" outside the rows.
    QString key(int row) const;
    bool isDataRow(int row) const { return row >= 0 && row < dataRowCount(); }
    /// The model row whose key is `key`; -1 when none.
    int rowOfKey(const QString& key) const;
    const GridRow& gridRow(int row) const { return m_rows[static_cast<size_t>(row)]; }

    /// Sorts the data rows by a column (its sort kind), stably; filler rows stay last.
    void sortRows(int column, bool ascending);
    /// Rows shown below `row` that no query read (the asset classes of a month).
    void insertShownRows(int row, const std::vector<GridRow>& rows);
    void removeShownRow(int row);

    /// The header caption of a column: its configured caption unless overridden
    /// (the "Sort" mark of a pending header click).
    void setHeaderOverride(int column, const QString& caption);
    void clearHeaderOverride();

    /// How picture cells are drawn: the decoration of a picture kind and value.
    void setPictures(std::function<QVariant(int kind, int value)> pictures) { m_pictures = std::move(pictures); }

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    /// While suspended (a scroll made by code) the view fetches nothing.
    void setFetchSuspended(bool suspended) { m_fetchSuspended = suspended; }
    void fetchMore(const QModelIndex& parent) override;

    // GridCells, over model rows
    QString cellText(int row, int column) const override;
    bool isHiddenRow(int) const override { return false; }
    std::optional<QDateTime> cellDateTime(int row, int column) const override;
    qint64 rowData(int row) const override { return isDataRow(row) ? m_rows[static_cast<size_t>(row)].data : 0; }

signals:
    /// The sum of the total column over the rows a fill added.
    void Total(tavrell::Currency total);
    /// In place of Total: the rows a fill added sum to more than the office
    /// can hold.
    void TotalPastTheRange();

private:
    DBase& m_db;
    GridConfig m_config;
    GridCellFiller m_filler;
    std::unique_ptr<RecSet> m_rs;
    GridQuery m_query;                  // the grid's query as last built
    int m_cursorLimit = -1;             // the rows m_rs was asked for; -1 for all
    int m_cursorSkew = 0;               // m_rs's row of loaded row r is r + m_cursorSkew
    std::vector<GridRow> m_rows;
    int m_fillers = 0;
    int m_loaded = 0;
    int m_numFound = 0;
    int m_ownerId = 0;
    std::optional<Visibility> m_visibility;
    bool m_fetchSuspended = false;
    bool m_filling = false;
    int m_overrideColumn = -1;
    QString m_overrideCaption;
    std::function<QVariant(int, int)> m_pictures;
};

} // namespace tavrell::controls
