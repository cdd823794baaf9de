#pragma once

#include "controls/RecordGridModel.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/DetailGrid.h"
#include "foundation/Currency.h"
#include "foundation/Kinds.h"

#include <QList>
#include <QSet>
#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;
class QTableView;

namespace tavrell {
class ChangeStamps;
class DBase;
class DbError;
class RecSet;
}
namespace tavrell::controls {

/// What a record grid shows and offers, given once before its columns.
struct GridSetup {
    ChangeKind stamps = ChangeKind::Schedule;  ///< the change stamp the grid follows and sets
    QString table;
    QString ownerColumn;                       ///< the column holding the owner's id; empty for none
    bool canNew = false;
    bool canEdit = false;
    bool canDelete = false;
    bool useExtra = false;                     ///< the Extra command, under `extraCaption`
    QString extraCaption;
    int sortColumn = 1;
    bool sortAscending = false;
    bool useProperties = true;
    bool preSort = false;                      ///< the query sorts, not the grid
    bool batches = false;                      ///< rows read `batchSize` at a time as the user scrolls
    int batchSize = 0;
};

/// The record grid: the rows of one table that belong to one owner record
/// (a contact's history, an account's trades, a product's prices...), with
/// its own commands New, Edit, Delete, the extra items and Properties.
///
/// A host configures it once (`InitGrid`, one `AddCol` per column, the key
/// column first, then the settings), shows an owner with `SetOwnerid` and
/// calls `CheckStatus` when it becomes active again: the grid reloads when
/// the change stamp of its kind has moved. Its own changes stamp the kind
/// and reload at once. Long lists load in batches as the user scrolls; a
/// header click loads all rows, then sorts by that column.
///
/// Columns take at least the width the host gives them. After each fill a
/// column of values (numbers, amounts, dates, codes) widens to show its
/// widest loaded value and its header; a text column widens as far as the
/// grid has room beside the others. A column the user sized by hand keeps
/// his width, and the host's "rest of the row" columns are left alone.
///
/// Every command checks the access flag (`HasAccess`) itself, whatever
/// the state of the menu. Editing dialogs come from `registerGridEditor`.
class genGrid : public QWidget, public DetailGrid {
    Q_OBJECT
public:
    /// The pixels the grid leaves free below its rows, once it is that high.
    static constexpr int FootRoom = 400 / 15;
    /// The pixels left free below the rows instead of FootRoom: 0 for a host
    /// whose buttons lie outside the grid, where the band would stay empty.
    void setFootRoom(int pixels);
    int footRoom() const { return m_footRoom; }

    explicit genGrid(DBase& db, ChangeStamps& stamps, QWidget* parent = nullptr);
    ~genGrid() override;

    void InitGrid(const GridSetup& setup);
    void AddCol(const GridColumnRequest& column);
    void AddCaptions() override;

    void setExtra2Caption(const QString& caption);
    void setExtra3Caption(const QString& caption);
    void setExtra2Enabled(bool enabled);
    void setExtra3Enabled(bool enabled);
    bool Enabled() const override { return isEnabled(); }
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
    bool HasAccess() const override { return m_access; }
    void setHasAccess(bool access);
    int HelpContextIDKelv() const override { return m_helpContext; }
    void setHelpContextIDKelv(int id) override { m_helpContext = id; }
    bool Condensed() const override { return m_condensed; }
    void setCondensed(bool condensed) override;

    // Settings a host makes after InitGrid and before the first load.
    void setIDField(const QString& field) { m_model->config().idField = field; }
    QString IDField() const { return m_model->config().idField; }
    void setAddedSortColumns(const QString& columns) { m_model->config().addedSortColumns = columns; }
    /// A condition of the host's own (" WHERE ..." with ? placeholders, or
    /// " " for every row) with its values, in place of the owner condition.
    void setSpecialFilter(const QString& condition, const QVariantList& values = {});
    int BatchSize() const { return m_model->config().batchSize; }
    bool UseBatching() const { return m_model->config().useBatching; }
    bool PreSort() const { return m_model->config().preSort; }
    int nNumFound() const { return m_model->nNumFound(); }
    int theID = 0;
    bool bAddSuccess = false;
    bool bEditSuccess = false;
    bool bDeleteSuccess = false;
    int TextTipColumn = -1;       ///< -1 no tool tip, -2 the column under the pointer
    bool TipOnTruncatedOnly = false;
    int CondensedCol = -1;
    int MultiLineCol = -1;        ///< -1: the last column

    void SetOwnerid(int lngNewValue);
    void ReFill(bool bRequery, bool GetAll = false) override;
    void CheckStatus() override;
    void Clear() override;
    void ClearSelected() override;
    void ShowMenu() override;
    /// Loads rows from result row StartRow; returns the number the query found.
    /// Throws DbError (ReFill and the scrolling report it).
    int FillGrid(bool bRequery, int StartRow = 0, bool GetAll = false);

    // Commands.
    void Add() override;
    void Edit() override;
    void Delete() override;
    void Extra();
    void tbBusinessCard();
    void tbProperties();
    void runExtra2();
    void runExtra3();
    void ExpandContractBalance();

    // What the grid shows, for hosts and tests.
    QTableView* view() const { return m_view; }
    /// The width the grid needs to show its columns side by side as they
    /// are sized now (a rest-of-the-row column by its header), with the
    /// view's frame and vertical scroll bar: what a window opens at so that
    /// no column waits behind the horizontal scroll bar.
    int columnsWidth() const;
    RecordGridModel* model() const { return m_model; }
    QMenu* popupMenu() const { return m_menu; }
    RecSet* rs() const { return m_model->cursor(); }
    /// Chooses no row, as ClearSelected, and leaves the keyboard's current
    /// cell on the row of `key` where the grid still lists it, so that the
    /// arrows go on from there.
    void ClearSelectedKeepingCurrent(const QString& key);
    /// The key of the row the keyboard's current cell stands on, chosen or not.
    QString currentKey() const;
    /// The model row selected; -1 when none.
    int selectedRow() const;
    QString selectedKey() const;
    /// The sort column and direction of the last sort.
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAsc; }
    /// The pictures of picture cells (activity types, kinds of files) in
    /// place of the shared activity pictures.
    static void setPictureProvider(std::function<QVariant(int kind, int value)> provider);

signals:
    void Valid(bool bHasAccess, bool bvalid, bool bExtraValid);
    void Total(tavrell::Currency total);
    /// In place of Total: the rows listed sum to more than the office can hold.
    void TotalPastTheRange();
    void Changed();
    /// A row's dialog closed without saving the row: what it did besides
    /// (a history entry's Remind adds an activity) is for the host to look at.
    void EditCancelled();
    void Extra2(tavrell::RecSet* rs);
    void Extra3(tavrell::RecSet* rs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rowChanged();
    void selectRowByID(const QString& key);
    void selectRow(int row, bool toTop = false);
    /// The cell of `row` the current cell takes: on a shown column.
    QModelIndex shownCell(int row) const;
    bool findSelected();
    bool runEditor(const GridEditorFactory& factory, bool isNew, bool* changedElsewhere = nullptr);
    void editorClosed(bool confirmed, const QString& key);
    bool isTable(const char* name) const;
    QString extraCell(int row) const;
    void headerPressed(const QPoint& pos, Qt::MouseButton button);
    void headerReleased();
    void scrolled();
    /// The next batch, or with `all` every row not loaded yet, in one read.
    void loadNextBatch(bool all = false);
    void doubleClick();
    void sizeRows(bool multiLine);
    /// Widens the columns to what their header and loaded values need (see fitColumns).
    void measureColumns();
    void fitColumns();
    bool isRestColumn(int column) const;
    bool isValueColumn(int column) const;
    void loadFailed(const DbError& error);
    void addFillerRows();
    /// The filler rows a fill laid down, counted again at the grid's height.
    void fitFillerRows();
    void showMenuAt(const QPoint& globalPos);

    DBase& m_db;
    ChangeStamps& m_stamps;
    RecordGridModel* m_model;
    QTableView* m_view;
    QMenu* m_menu;
    QAction* mnAdd;
    QAction* mnEdit;
    QAction* mnDelete;
    QAction* mnLine;
    QAction* mnBusinessCard;
    QAction* mnExtra;
    QAction* mnExtra2;
    QAction* mnExtra3;
    QAction* mnLine2;
    QAction* mnProperties;

    ChangeKind m_kind = ChangeKind::Schedule;
    QVariant m_stamp;
    int m_sortColumn = 1;
    bool m_sortAsc = false;
    bool m_access = false;
    QString m_selectedKey;
    int m_extraColumn = 0;
    int m_helpContext = 0;
    bool m_condensed = false;
    bool m_rowsExpanded = false;
    int m_footRoom = FootRoom;
    int m_condensedWidth = 0;
    bool m_refillGuard = false;
    bool m_batchGuard = false;
    bool m_headerClick = false;
    bool m_headerSorted = false;  ///< the user chose the order by a header: reloads keep it
    bool m_endToEntry = false;    ///< the End key went down with Ctrl: it goes to the last entry
    bool m_sizingByHand = false;  ///< a press on a header border: the user sizes a column
    QList<int> m_needs;        ///< per column: the pixels its header and loaded values need
    QSet<int> m_userSized;     ///< columns the user sized by hand: kept as they are
};

} // namespace tavrell::controls
