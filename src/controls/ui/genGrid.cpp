#include "controls/ui/genGrid.h"
#include "foundation/PlainTip.h"
#include "foundation/Twips.h"

#include "controls/GridServices.h"
#include "controls/ui/CaptionKeys.h"
#include "controls/ui/GridEditors.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DocumentOpener.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ChangeStamps.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

namespace tavrell::controls {

namespace {

constexpr int RowHeight = 300 / TwipsPerPixel;
constexpr int HeaderHeight = 250 / TwipsPerPixel;
// A host's width from this on means "the rest of the row" (a description,
// notes): such a column is never fitted.
constexpr int RestOfRowTwips = 30000;

std::function<QVariant(int, int)>& pictureProvider()
{
    static std::function<QVariant(int, int)> provider;
    return provider;
}

// The wait cursor for the length of a scope.
struct Hourglass {
    Hourglass() { HourglassOn(); }
    ~Hourglass() { HourglassOff(); }
};

// The grid selects whole rows, so bringing a row into sight is a vertical
// matter: a click on a wide text cell, or a row chosen again after a refill,
// leaves the columns where the user scrolled them instead of jumping to the
// clicked cell's left edge.
class RowTableView : public QTableView {
public:
    using QTableView::QTableView;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        const int across = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }

    /// Asked with the row a key would move to; true when rows were loaded
    /// first, so that the move is worked out again.
    std::function<bool(int)> loadPast;

protected:
    // A key that moves past the rows loaded (onto the filler rows below them)
    // brings the next batch in first and lands on the row there: landing on
    // a filler row, the batch its scrolling loaded moved that row down under
    // the key's own selection, and the row chosen was lost.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        QModelIndex target = QTableView::moveCursor(action, modifiers);
        while (target.isValid() && loadPast && loadPast(target.row()))
            target = QTableView::moveCursor(action, modifiers);
        return target;
    }
};

} // namespace

void genGrid::setPictureProvider(std::function<QVariant(int, int)> provider)
{
    pictureProvider() = std::move(provider);
}

genGrid::genGrid(DBase& db, ChangeStamps& stamps, QWidget* parent)
    : QWidget(parent), m_db(db), m_stamps(stamps), m_model(new RecordGridModel(db, this)),
      m_view(new RowTableView(this)), m_menu(new QMenu(QStringLiteral("Popup"), this))
{
    m_model->setPictures([](int kind, int value) -> QVariant {
        if (pictureProvider())
            return pictureProvider()(kind, value);
        if (kind == GridColumnType::ActivityIcon)
            return SharedImages::activityTypeIcon(value);
        return {};
    });
    m_view->setModel(m_model);
    installCaptionKeys();
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setShowGrid(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->horizontalHeader()->setFixedHeight(HeaderHeight + 2);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setMinimumSectionSize(0);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A text column may be far wider than the grid; whole-column steps would
    // jump past it.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->viewport()->installEventFilter(this);
    m_view->horizontalHeader()->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_view->viewport()->setMouseTracking(true);

    auto item = [this](const char* name, const QString& caption, void (genGrid::*slot)()) {
        QAction* a = m_menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnAdd = item("mnAdd", QStringLiteral("&New..."), &genGrid::Add);
    mnEdit = item("mnEdit", QStringLiteral("&Edit..."), &genGrid::Edit);
    mnDelete = item("mnDelete", QStringLiteral("&Delete"), &genGrid::Delete);
    mnLine = m_menu->addSeparator();
    mnBusinessCard = item("mnBusinessCard", QStringLiteral("&View Contact's Business Card..."), &genGrid::tbBusinessCard);
    mnExtra = item("mnExtra", QStringLiteral("Extra"), &genGrid::Extra);
    mnExtra2 = item("mnExtra2", QStringLiteral("Extra2"), &genGrid::runExtra2);
    mnExtra3 = item("mnExtra3", QStringLiteral("Extra3"), &genGrid::runExtra3);
    mnLine2 = m_menu->addSeparator();
    mnProperties = item("mnProperties", QStringLiteral("&Properties..."), &genGrid::tbProperties);
    for (QAction* a : {mnEdit, mnDelete, mnProperties})
        a->setEnabled(false);
    for (QAction* a : {mnBusinessCard, mnExtra2, mnExtra3})
        a->setVisible(false);

    // A row is selected after it becomes current; the state follows the selection.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { rowChanged(); });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    static_cast<RowTableView*>(m_view)->loadPast = [this](int row) {
        if (!UseBatching() || m_batchGuard || row < m_model->dataRowCount()
            || m_model->loadedCount() >= m_model->nNumFound())
            return false;
        const int loaded = m_model->loadedCount();
        loadNextBatch();
        return m_model->loadedCount() > loaded;
    };
    connect(m_model, &RecordGridModel::Total, this, &genGrid::Total);
    connect(m_model, &RecordGridModel::TotalPastTheRange, this, &genGrid::TotalPastTheRange);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (m_sizingByHand)
            m_userSized.insert(column);
    });
}

genGrid::~genGrid()
{
    m_model->closeCursor();
}

bool genGrid::isTable(const char* name) const
{
    return m_model->config().table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void genGrid::InitGrid(const GridSetup& setup)
{
    GridConfig& c = m_model->config();
    m_sortColumn = setup.sortColumn;
    m_sortAsc = setup.sortAscending;
    m_headerSorted = false;
    m_access = true;
    c.table = setup.table;
    c.sortColumn = setup.sortColumn;
    c.sortAscending = setup.sortAscending;
    c.preSort = setup.preSort;
    c.useBatching = setup.batches;
    c.batchSize = setup.batchSize;
    mnBusinessCard->setVisible(isTable("relpple"));
    if (!setup.useProperties) {
        mnProperties->setVisible(false);
        mnLine2->setVisible(false);
    }
    c.ownerColumn = setup.ownerColumn;
    m_kind = setup.stamps;
    mnAdd->setVisible(setup.canNew);
    mnEdit->setVisible(setup.canEdit);
    mnDelete->setVisible(setup.canDelete);
    // A library document's copy is the document library's; until the
    // program has one, the command is not offered.
    if (setup.useExtra && !(isTable("reflib") && !gridServices().getDocCopy)) {
        mnExtra->setText(setup.extraCaption);
        if (!setup.canNew && !setup.canEdit && !setup.canDelete)
            mnLine->setVisible(false);
    } else {
        mnLine->setVisible(false);
        mnExtra->setVisible(false);
    }
    MultiLineCol = -1;
}

void genGrid::AddCol(const GridColumnRequest& request)
{
    GridColumn col;
    col.sHeader = request.header;
    col.sdbCol = request.column;
    col.lDefWidth = request.width;
    col.nDataType = request.type;
    col.nAlignment = request.alignment;
    col.nSortType = static_cast<int>(request.sort);
    col.nNumDecimal = request.decimals;
    col.bShowZero = request.showZero;
    GridConfig& c = m_model->config();
    m_model->addColumn(col);
    const int column = static_cast<int>(c.columns.size()) - 1;
    if (request.total)
        c.totalColumn = column;
    if (request.extra)
        m_extraColumn = column;
    m_view->setColumnHidden(column, request.width == 0);
    if (request.width > 0)
        m_view->setColumnWidth(column, std::min(request.width, RestOfRowTwips) / TwipsPerPixel);
    // A grid shown before its first fill (a view with no record yet) keeps
    // its captions whole, as every fill does.
    measureColumns();
    fitColumns();
}

void genGrid::AddCaptions()
{
    m_model->clearHeaderOverride();
}

void genGrid::setExtra2Caption(const QString& caption)
{
    mnExtra2->setText(caption);
    mnExtra2->setVisible(true);
}

void genGrid::setExtra3Caption(const QString& caption)
{
    mnExtra3->setText(caption);
    mnExtra3->setVisible(true);
}

void genGrid::setExtra2Enabled(bool enabled) { mnExtra2->setEnabled(enabled); }
void genGrid::setExtra3Enabled(bool enabled) { mnExtra3->setEnabled(enabled); }

void genGrid::setHasAccess(bool access)
{
    m_access = access;
    rowChanged();
}

void genGrid::setSpecialFilter(const QString& condition, const QVariantList& values)
{
    m_model->config().specialFilter = condition;
    m_model->config().specialFilterParams = values;
}

int genGrid::selectedRow() const
{
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (!current.isValid() || !m_view->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

QString genGrid::selectedKey() const
{
    return m_model->key(selectedRow());
}

QString genGrid::extraCell(int row) const
{
    return m_model->cellText(row, m_extraColumn);
}

void genGrid::selectRow(int row, bool toTop)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->selectionModel()->clearSelection();
        m_view->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = shownCell(row);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index, toTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}

QModelIndex genGrid::shownCell(int row) const
{
    // The current cell stands on a shown column (the one it stood on, else
    // the first): column 0 holds the row's key and is hidden, and from a
    // hidden cell the view has no place to page from, so Page Down stayed on
    // the row at the foot of the view and dropped the row chosen.
    int column = m_view->currentIndex().column();
    if (column < 0 || m_view->isColumnHidden(column)) {
        column = 0;
        while (column < m_model->columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
    }
    return m_model->index(row, column);
}

void genGrid::ClearSelectedKeepingCurrent(const QString& key)
{
    ClearSelected();
    const int row = m_model->rowOfKey(key);
    if (row < 0)
        return;
    const QModelIndex index = shownCell(row);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index);
}

QString genGrid::currentKey() const
{
    return m_model->key(m_view->currentIndex().row());
}

void genGrid::selectRowByID(const QString& key)
{
    // Without the row, the first entry is chosen; a grid without entries
    // chooses none, as a filler row shown chosen reads as an entry there and
    // offers nothing to act on.
    int row = m_model->rowOfKey(key);
    // A row past the batches read (a price of long ago just added, an old
    // row edited after scrolling to it) is read in with the rest: the first
    // row chosen instead was the one the next Edit or Delete acted on.
    if (row < 0 && !key.isEmpty() && key != QLatin1String("-1") && key != FillerRowId && UseBatching()
        && m_model->loadedCount() < m_model->nNumFound()) {
        const bool refilling = m_refillGuard;
        loadNextBatch(true);
        m_refillGuard = refilling;
        row = m_model->rowOfKey(key);
    }
    selectRow(row >= 0 ? row : (m_model->dataRowCount() > 0 ? 0 : -1));
}

void genGrid::addFillerRows()
{
    const int height = m_view->viewport()->height();
    m_model->addFillerRows(FillerRowCount(height, m_model->dataRowCount() * RowHeight, RowHeight));
}

void genGrid::fitFillerRows()
{
    // A fill counts its filler rows at the grid's height of the moment: a
    // view filled before its window had its size (the program's start, a
    // window opened while the main window was small) kept that count, a band
    // of empty grid below them once the window grew. A grid its fill gave
    // none keeps none, and the current row stays.
    if (m_model->fillerRowCount() == 0)
        return;
    const int data = m_model->dataRowCount();
    const int count = FillerRowCount(m_view->viewport()->height(), data * RowHeight, RowHeight);
    m_model->setFillerRows(std::max(count, m_view->currentIndex().row() - data + 1));
}

int genGrid::FillGrid(bool bRequery, int StartRow, bool GetAll)
{
    m_model->setOwnerId(theID);
    const int found = m_model->FillGrid(bRequery, StartRow, GetAll);
    if (m_model->config().specialFilter.isEmpty() && StartRow == 0)
        addFillerRows();
    return found;
}

void genGrid::loadFailed(const DbError& error)
{
    AppMsgBox(QStringLiteral("The rows could not be loaded.\n\n") + QString::fromUtf8(error.what()), vbExclamation);
}

void genGrid::ReFill(bool bRequery, bool GetAll)
{
    const bool hadKey = !m_selectedKey.isEmpty();
    Hourglass wait;
    QString key = selectedKey();
    m_view->setUpdatesEnabled(false);
    m_refillGuard = true;
    // The query orders a presorted grid by its own column: an order the user
    // chose by a header is the grid's to keep, over every row, as the click
    // that chose it sorted them all.
    const bool resort = !PreSort() || m_headerSorted;
    if (m_headerSorted && UseBatching())
        GetAll = true;
    try {
        FillGrid(bRequery, 0, GetAll);
    } catch (const DbError& e) {
        loadFailed(e);
    }
    m_stamp = m_stamps.GetDataChanged(m_kind);
    AddCaptions();
    emit Valid(m_access, false, false);
    m_view->setUpdatesEnabled(true);
    if (resort)
        m_model->sortRows(m_sortColumn, m_sortAsc);
    measureColumns();
    fitColumns();
    if (!hadKey)
        key = QStringLiteral("-1");
    selectRowByID(key);
    m_refillGuard = false;
    rowChanged();
}

void genGrid::CheckStatus()
{
    if (m_stamps.GetDataChanged(m_kind) != m_stamp)
        ReFill(true, false);
    rowChanged();
}

void genGrid::SetOwnerid(int lngNewValue)
{
    theID = lngNewValue;
    bEditSuccess = bAddSuccess = bDeleteSuccess = false;
    if (lngNewValue != 0) {
        ReFill(true, false);
        m_batchGuard = true;
        m_model->setFetchSuspended(true);
        m_view->scrollToTop();
        m_model->setFetchSuspended(false);
        m_batchGuard = false;
    } else {
        Clear();
        AddCaptions();
    }
}

void genGrid::Clear()
{
    // The cursor goes too: the table asks for more rows whenever it paints,
    // and an open cursor would hand it the rows of the owner left.
    m_model->closeCursor();
    m_model->clearRows();
    emit Total(Currency());
}

void genGrid::ClearSelected()
{
    selectRow(-1);
    // Forgotten too, so that a sort chooses no row in its place.
    m_selectedKey.clear();
    rowChanged();
}

void genGrid::rowChanged()
{
    if (m_refillGuard)
        return;
    mnAdd->setEnabled(m_access);
    const int row = selectedRow();
    if (m_model->isDataRow(row)) {
        for (QAction* a : {mnEdit, mnDelete, mnProperties})
            a->setEnabled(m_access);
        // The extra commands check the access flag too, so their items follow it.
        const bool extra = m_access && !extraCell(row).isEmpty();
        mnExtra->setEnabled(extra);
        mnBusinessCard->setEnabled(extra);
        emit Valid(m_access, m_access, extra);
    } else {
        emit Valid(m_access, false, false);
        for (QAction* a : {mnEdit, mnDelete, mnProperties, mnExtra, mnBusinessCard})
            a->setEnabled(false);
    }
    if (row >= 0)
        m_selectedKey = m_model->key(row);
}

// -- Sorting by a header click ----------------------------------------------

void genGrid::headerPressed(const QPoint& pos, Qt::MouseButton button)
{
    if (button == Qt::RightButton || isTable("balance") || m_condensed)
        return;
    const int column = m_view->horizontalHeader()->logicalIndexAt(pos);
    if (column < 0)
        return;
    m_sortColumn = column;
    m_model->setHeaderOverride(column, QStringLiteral("Sort"));
    m_headerClick = true;
}

void genGrid::headerReleased()
{
    const bool clicked = m_headerClick;
    m_headerClick = false;
    if (!clicked || m_condensed)
        return;
    // A grid whose choice was cleared waits for the user's pick: a sort,
    // even one that loads the remaining rows first, chooses none.
    const bool chosen = !m_selectedKey.isEmpty();
    if (UseBatching() && m_model->loadedCount() < m_model->nNumFound())
        ReFill(true, true);
    m_view->setUpdatesEnabled(false);
    {
        Hourglass wait;
        m_sortAsc = !m_sortAsc;
        m_model->sortRows(m_sortColumn, m_sortAsc);
        m_headerSorted = true;
    }
    AddCaptions();
    // The view measures the rows it shows and those near them: sorted, other
    // rows are there, and a wider value among them is shown whole. Measured
    // once the pressed caption ("Sort") is its own again, or a column whose
    // values are narrower than its caption would cut the caption.
    measureColumns();
    fitColumns();
    m_view->setUpdatesEnabled(true);
    m_refillGuard = true;
    if (chosen) {
        selectRowByID(m_selectedKey);
    } else {
        selectRow(-1);
        m_selectedKey.clear();
    }
    m_refillGuard = false;
    rowChanged();
}

// -- Batches -------------------------------------------------------------------

void genGrid::scrolled()
{
    if (!UseBatching() || m_batchGuard)
        return;
    const int loaded = m_model->loadedCount();
    if (loaded >= m_model->nNumFound())
        return;
    const int top = m_view->rowAt(0);
    if (top < loaded - BatchSize())
        return;
    loadNextBatch();
}

void genGrid::loadNextBatch(bool all)
{
    const int loaded = m_model->loadedCount();
    Hourglass wait;
    const int row = selectedRow();
    m_batchGuard = true;
    m_model->setFetchSuspended(true);
    m_view->setUpdatesEnabled(false);
    m_refillGuard = true;
    try {
        FillGrid(false, loaded, all);
    } catch (const DbError& e) {
        loadFailed(e);
    }
    measureColumns();
    fitColumns();
    if (m_rowsExpanded && CondensedCol > 0)
        sizeRows(true);
    if (row >= 0)
        selectRow(std::min(row, m_model->rowCount() - 1));
    m_refillGuard = false;
    m_view->setUpdatesEnabled(true);
    m_model->setFetchSuspended(false);
    m_batchGuard = false;
}

// -- Condensed mode --------------------------------------------------------------

void genGrid::sizeRows(bool multiLine)
{
    const int columns = m_model->columnCount();
    const int column = MultiLineCol == -1 ? columns - 1 : MultiLineCol;
    if (column < 0 || column >= columns)
        return;
    m_view->setWordWrap(multiLine);
    if (multiLine) {
        int before = 0;
        for (int c = 0; c < column; ++c)
            before += m_view->isColumnHidden(c) ? 0 : m_view->columnWidth(c);
        m_view->setColumnWidth(column, std::max(1, m_view->viewport()->width() - before));
        m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int r = 0; r < m_model->dataRowCount(); ++r) {
            m_view->resizeRowToContents(r);
            if (m_view->rowHeight(r) < RowHeight)
                m_view->setRowHeight(r, RowHeight);
        }
    } else {
        m_view->setColumnWidth(column, 100000 / TwipsPerPixel);
        for (int r = 0; r < m_model->rowCount(); ++r)
            m_view->setRowHeight(r, RowHeight);
    }
}

void genGrid::setCondensed(bool condensed)
{
    m_condensed = condensed;
    m_view->setHorizontalScrollBarPolicy(condensed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_view->horizontalHeader()->setVisible(!condensed);
    if (CondensedCol > 0 && CondensedCol < m_model->columnCount()) {
        if (condensed) {
            m_condensedWidth = m_view->columnWidth(CondensedCol);
            m_view->setColumnHidden(CondensedCol, true);
        } else {
            m_view->setColumnHidden(CondensedCol, false);
            m_view->setColumnWidth(CondensedCol, m_condensedWidth);
        }
        sizeRows(!condensed);
    }
    m_rowsExpanded = !condensed;
    measureColumns();
    fitColumns();
}

void genGrid::setFootRoom(int pixels)
{
    m_footRoom = std::max(pixels, 0);
    if (height() >= m_footRoom)
        m_view->setGeometry(0, 0, width(), height() - m_footRoom);
}

void genGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (height() >= m_footRoom)
        m_view->setGeometry(0, 0, width(), height() - m_footRoom);
    fitColumns();
    if (m_rowsExpanded && CondensedCol > 0)
        sizeRows(true);
}

// -- Column widths ------------------------------------------------------------------

bool genGrid::isRestColumn(int column) const
{
    return m_model->config().columns.value(column).lDefWidth >= RestOfRowTwips;
}

bool genGrid::isValueColumn(int column) const
{
    switch (m_model->config().columns.value(column).nDataType) {
    case GridColumnType::Number:
    case GridColumnType::Currency:
    case GridColumnType::Date:
    case GridColumnType::Rate:
    case GridColumnType::TransType:
    case GridColumnType::NetAmount:
    case GridColumnType::PriceFactor:
    case GridColumnType::AccountNumber:
    case GridColumnType::BillingCode:
    case GridColumnType::TransFlags:
    case GridColumnType::BalanceType:
    case GridColumnType::YesNo:
    case GridColumnType::Quantity:
    case GridColumnType::Employee: // a name cut short reads as another person's
        return true;
    default:
        return false;
    }
}

void genGrid::measureColumns()
{
    const int columns = m_model->columnCount();
    m_needs = QList<int>(columns, 0);
    QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < columns; ++c) {
        if (m_view->isColumnHidden(c) || isRestColumn(c))
            continue;
        // The view measures the rows as its delegate draws them (fonts,
        // pictures, margins), up to the header's precision of rows.
        int need = static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(c);
        if (!m_condensed)
            need = std::max(need, header->sectionSizeHint(c));
        m_needs[c] = need;
    }
}

void genGrid::fitColumns()
{
    const int columns = m_model->columnCount();
    if (m_needs.size() != columns)
        return;
    const int multiLine = m_rowsExpanded && CondensedCol > 0 ? (MultiLineCol == -1 ? columns - 1 : MultiLineCol) : -1;
    int used = 0;
    QList<int> texts;
    bool rest = false;
    for (int c = 0; c < columns; ++c) {
        if (m_view->isColumnHidden(c) || c == multiLine)
            continue;
        if (isRestColumn(c)) {
            rest = true;
            continue;
        }
        if (m_userSized.contains(c)) {
            used += m_view->columnWidth(c);
            continue;
        }
        const int host = m_model->config().columns[c].lDefWidth / TwipsPerPixel;
        // A value cut short reads as another value: values always show whole.
        const int width = isValueColumn(c) ? std::max(host, m_needs[c]) : host;
        if (!isValueColumn(c))
            texts << c;
        if (m_view->columnWidth(c) != width)
            m_view->setColumnWidth(c, width);
        used += width;
    }
    // A condensed grid gives the rest of its row to its last text; its
    // values still show whole.
    if (m_condensed)
        return;
    int room = m_view->viewport()->width() - used;
    // A column that takes the rest of the row (a description) keeps a third
    // of the view: a long name beside it would push it out of sight.
    if (rest)
        room -= m_view->viewport()->width() / 3;
    for (int c : texts) {
        const int host = m_model->config().columns[c].lDefWidth / TwipsPerPixel;
        const int grow = std::clamp(m_needs[c] - host, 0, std::max(room, 0));
        if (grow > 0) {
            m_view->setColumnWidth(c, host + grow);
            room -= grow;
        }
    }
}

int genGrid::columnsWidth() const
{
    int width = 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        width += isRestColumn(c) ? m_view->horizontalHeader()->sectionSizeHint(c) : m_view->columnWidth(c);
    }
    return width;
}

// -- Mouse, keys and tool tips -----------------------------------------------------

void genGrid::showMenuAt(const QPoint& globalPos)
{
    m_menu->popup(globalPos);
}

void genGrid::ShowMenu()
{
    showMenuAt(m_view->mapToGlobal(QPoint(m_view->width() - 350 / TwipsPerPixel, 0)));
}

void genGrid::doubleClick()
{
    m_view->setEnabled(false);
    if (m_model->rowCount() > 0 && m_access) {
        if (mnEdit->isVisible())
            Edit();
        else if (mnExtra->isVisible())
            Extra();
    }
    m_view->setEnabled(true);
    m_view->setFocus();
}

bool genGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's own resize finds the view's viewport at its old size while
    // the grid is hidden (a panel moved to another page): the text of
    // expanded rows takes its width when the viewport has its new one.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        if (m_rowsExpanded && CondensedCol > 0)
            sizeRows(true);
        fitFillerRows();
    }
    QWidget* header = m_view->horizontalHeader()->viewport();
    if (watched == header) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on the border between two captions resizes a column.
            QHeaderView* h = m_view->horizontalHeader();
            const int x = mouse->position().toPoint().x();
            const int column = h->logicalIndexAt(x);
            if (column >= 0 && mouse->button() == Qt::LeftButton) {
                const int left = h->sectionViewportPosition(column);
                if (x - left < 4 || left + h->sectionSize(column) - x < 4) {
                    m_sizingByHand = true;
                    return false;
                }
            }
            headerPressed(mouse->position().toPoint(), mouse->button());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_sizingByHand = false;
            if (!m_headerClick && mouse->button() != Qt::RightButton)
                return false;
            if (mouse->button() == Qt::RightButton)
                showMenuAt(mouse->globalPosition().toPoint());
            else
                headerReleased();
            return true;
        }
        return false;
    }
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                m_view->setFocus();
                const int row = m_view->rowAt(mouse->position().toPoint().y());
                if (row >= 0)
                    selectRow(row);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                showMenuAt(mouse->globalPosition().toPoint());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick:
            doubleClick();
            return true;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex at = m_view->indexAt(help->pos());
            QString tip;
            if (TextTipColumn != -1 && at.isValid()) {
                const int column = TextTipColumn == -2 ? at.column() : TextTipColumn;
                tip = m_model->cellText(at.row(), column);
                if (TipOnTruncatedOnly
                    && m_view->fontMetrics().horizontalAdvance(tip) + 50 / TwipsPerPixel <= m_view->columnWidth(column))
                    tip.clear();
            }
            tip = plainToolTip(tip);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, m_view);
            m_view->setToolTip(tip);
            return true;
        }
        default:
            return false;
        }
    }
    if (watched == m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool release = event->type() == QEvent::KeyRelease;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!release && !key->isAutoRepeat())
                doubleClick();
            return true;
        case Qt::Key_Delete:
            if (release && !key->isAutoRepeat())
                Delete();
            return true;
        case Qt::Key_Home:
            if (release && m_model->rowCount() > 0)
                selectRow(0, true);
            return true;
        case Qt::Key_End:
            // The key acts on its release, which a Ctrl let go of first no
            // longer carries: the press tells Ctrl+End from End.
            if (!release && !key->isAutoRepeat())
                m_endToEntry = key->modifiers() & Qt::ControlModifier;
            if (release && m_model->rowCount() > 0) {
                // The last row of a batched list is the last of all its rows,
                // read in one go; choosing the last row loaded scrolled the
                // next batch in under it and the key stopped half way.
                if (UseBatching() && m_model->loadedCount() < m_model->nNumFound())
                    loadNextBatch(true);
                // Ctrl+End goes to the last entry, above the filler rows.
                const bool entry = m_endToEntry && m_model->dataRowCount() > 0;
                selectRow((entry ? m_model->dataRowCount() : m_model->rowCount()) - 1, true);
            }
            return true;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// -- Commands --------------------------------------------------------------------

bool genGrid::findSelected()
{
    RecSet* rs = this->rs();
    const QString key = selectedKey();
    bool isNumber = false;
    const qint64 id = key.toLongLong(&isNumber);
    if (!rs || !isNumber || key == FillerRowId)
        return false;
    try {
        return rs->FindRecord(QStringLiteral("%1 = %2").arg(IDField()).arg(id));
    } catch (const DbError&) {
        return false;
    }
}

bool genGrid::runEditor(const GridEditorFactory& factory, bool isNew, bool* changedElsewhere)
{
    RecSet& rs = *this->rs();
    try {
        if (isNew) {
            rs.AddNew();
            rs.setCols(m_model->config().ownerColumn, theID);
        }
        // Related people relate to an account on the account view, else to a project.
        const int ownerKind = m_kind == ChangeKind::Accounts ? 2 : 1;
        return factory()->ShowForm({rs, isNew, ownerKind, this, changedElsewhere});
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
        return false;
    }
}

void genGrid::Add()
{
    if (!mnAdd->isVisible() || !m_access)
        return;
    const GridEditorFactory factory = gridEditor(m_model->config().table);
    RecSet* rs = this->rs();
    if (!factory || !rs)
        return;
    Hourglass wait;
    const bool confirmed = runEditor(factory, true);
    // A cancelled dialog after a posted one leaves the posting noted: the
    // host asks about it when the user moves on.
    if (confirmed && (isTable("split") || isTable("trans")))
        bAddSuccess = true;
    // The key the insert returned: the new row may sort anywhere.
    editorClosed(confirmed, confirmed ? QString::number(rs->newKey()) : QString());
}

void genGrid::Edit()
{
    const QString key = selectedKey();
    if (key.isEmpty() || key == FillerRowId) {
        Add();
        return;
    }
    if (!mnEdit->isVisible() || !m_access)
        return;
    const GridEditorFactory factory = gridEditor(m_model->config().table);
    if (!factory)
        return;
    Hourglass wait;
    if (!findSelected())
        return;
    bool changedElsewhere = false;
    const bool confirmed = runEditor(factory, false, &changedElsewhere);
    if (confirmed && (isTable("split") || isTable("trans")))
        bEditSuccess = true;
    editorClosed(confirmed, key);
    if (!confirmed && changedElsewhere) {
        ReFill(true, false);
        selectRowByID(key);
    }
}

void genGrid::editorClosed(bool confirmed, const QString& key)
{
    if (confirmed) {
        m_stamps.SetDataChanged(m_kind);
        ReFill(true, false);
        selectRowByID(key);
        emit Changed();
        return;
    }
    RecSet* rs = this->rs();
    try {
        if (rs->editPending())
            rs->CancelUpdate();
        if (!rs->eof())
            rs->MoveFirst();
    } catch (const DbError&) {
    }
    emit EditCancelled();
}

void genGrid::Delete()
{
    if (!mnDelete->isVisible() || !mnDelete->isEnabled() || !m_access || !m_model->isDataRow(selectedRow()))
        return;
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete the selected entry?"), vbYesNo | vbQuestion,
                  QStringLiteral("Delete"))
        != vbYes)
        return;
    Hourglass wait;
    if (!findSelected())
        return;
    RecSet* rs = this->rs();
    bool deleted = false;
    try {
        if (isTable("trans")) {
            const auto& deleteTrade = gridServices().deleteTheTrade;
            if (!deleteTrade)
                AppMsgBox(QStringLiteral("Transactions cannot be deleted here."), vbExclamation,
                          QStringLiteral("Delete"));
            else
                deleted = deleteTrade(*rs);
        } else if (const GridEditorFactory factory = gridEditor(m_model->config().table)) {
            factory()->DeleteRow(*rs);
            deleted = true;
        } else {
            rs->Delete();
            deleted = true;
        }
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("The entry could not be deleted.\n\n") + QString::fromUtf8(e.what()),
                  vbExclamation, QStringLiteral("Delete"));
    }
    if (deleted) {
        bDeleteSuccess = true;
        m_stamps.SetDataChanged(m_kind);
        emit Changed();
        // The row is gone: the reload chooses the first, without reading
        // every batch in search of it.
        ClearSelected();
    }
    ReFill(true, false);
}

void genGrid::Extra()
{
    const int row = selectedRow();
    const QString key = m_model->key(row);
    if (extraCell(row).isEmpty() || key.isEmpty() || key == FillerRowId || !m_access)
        return;
    if (!findSelected())
        return;
    RecSet* rs = this->rs();
    const GridServices& services = gridServices();
    try {
        if (isTable("balance")) {
            ExpandContractBalance();
        } else if (isTable("history") || isTable("reldocs")) {
            const QString path = rs->Cols(QStringLiteral("attach")).toString();
            // A colleague's stored path may name any file of this computer.
            if (!confirmStoredFile(path, StoredFileUse::Open))
                return;
            if (services.openDocument)
                services.openDocument(path);
            else
                OpenDocument(path);
        } else if (isTable("reflib")) {
            if (services.getDocCopy)
                services.getDocCopy(rs->Cols(QStringLiteral("DocID")).toInt(),
                                    rs->Cols(QStringLiteral("DocTitle")).toString());
        } else if (isTable("relpple")) {
            if (services.openWindow)
                services.openWindow(ViewKind::Contacts, rs->Cols(QStringLiteral("ClientID")).toInt());
        } else if (isTable("files")) {
            const int intype = rs->Cols(QStringLiteral("intype")).toInt();
            const int view = intype == 3 ? 4 : intype == 2 ? 3 : intype == 1 ? 5 : -1;
            if (view >= 0 && services.openWindow)
                services.openWindow(ViewKind(view), key.toInt());
        }
    } catch (const DbError& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
    }
}

void genGrid::tbBusinessCard()
{
    const int row = selectedRow();
    const QString key = m_model->key(row);
    if (extraCell(row).isEmpty() || key.isEmpty() || key == FillerRowId || !findSelected())
        return;
    if (gridServices().showBusinessCard)
        gridServices().showBusinessCard(rs()->Cols(QStringLiteral("ClientID")).toInt());
}

void genGrid::runExtra2()
{
    const QString key = selectedKey();
    if (key.isEmpty() || key == FillerRowId || !findSelected())
        return;
    emit Extra2(rs());
}

void genGrid::runExtra3()
{
    const QString key = selectedKey();
    if (key.isEmpty() || key == FillerRowId || !findSelected())
        return;
    emit Extra3(rs());
}

void genGrid::tbProperties()
{
    const QString key = selectedKey();
    if (key.isEmpty() || key == FillerRowId || !m_access)
        return;
    static const QList<std::pair<const char*, const char*>> texts = {
        {"price", "Price"},           {"files", ""},          {"balance", "Balance"},
        {"split", "Split"},           {"trans", "Transaction"}, {"reldocs", "Related Document"},
        {"relpple", "Related Contact"}, {"charges", "Charge"},  {"history", "History"},
        {"reflib", "RefDocuments"}};
    for (const auto& [table, text] : texts) {
        if (!isTable(table))
            continue;
        if (!findSelected())
            return;
        if (gridServices().showRecordProperties)
            gridServices().showRecordProperties(*rs(), QString::fromLatin1(text));
        return;
    }
}

// -- Month-end values -----------------------------------------------------------------

void genGrid::ExpandContractBalance()
{
    const int row = selectedRow();
    if (!m_model->isDataRow(row) || m_model->cellText(row, 2) != QLatin1String("Composite"))
        return;
    auto isClassRow = [this](int r) {
        const QString type = m_model->cellText(r, 2);
        return m_model->isDataRow(r) && !type.isEmpty() && type != QLatin1String("Composite");
    };
    if (isClassRow(row + 1)) {
        while (isClassRow(row + 1))
            m_model->removeShownRow(row + 1);
        return;
    }
    if (!findSelected())
        return;
    const GridQuery q = BalanceClassQuery(m_model->config(), theID, rs()->ColsWithNull(QStringLiteral("end_date")));
    std::vector<GridRow> rows;
    try {
        auto classes = m_db.OpenRecordset(q.sql, q.params);
        for (; !classes->eof(); classes->MoveNext()) {
            GridRow shown;
            shown.inserted = true;
            const int type = classes->Cols(QStringLiteral("bal_type")).toInt();
            shown.cells << classes->Cols(QStringLiteral("id")).toString() << QString()
                        << (type == 2 ? QStringLiteral("Fixed ") : BalanceTypeName(type));
            for (const char* c : {"cash_balance", "market_val", "contributions", "withdrawals", "fees",
                                  "interest_paid", "dividends_paid", "accrued_int", "accrued_div", "capital_gains",
                                  "capital_returns", "cap_base_correction"})
                shown.cells << FormatFieldValue(classes->Cols(QString::fromLatin1(c)), FieldType::Currency, -1, true);
            while (shown.cells.size() < m_model->columnCount())
                shown.cells << QString();
            rows.push_back(shown);
        }
    } catch (const DbError& e) {
        loadFailed(e);
        return;
    }
    if (rows.empty()) {
        AppMsgBox(QStringLiteral("There are no Asset Class values for this date in the database."), vbOKOnly);
        return;
    }
    m_model->insertShownRows(row + 1, rows);
}

} // namespace tavrell::controls
