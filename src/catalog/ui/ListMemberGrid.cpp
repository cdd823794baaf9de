#include "catalog/ui/ListMemberGrid.h"
#include "foundation/Twips.h"

#include "foundation/FieldFormat.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/PlainTip.h"
#include "foundation/RecSet.h"

#include <QDate>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::catalog {

namespace {

/// The room the widest value of a date or time column takes in the grid's
/// font (month names differ in width), cell margins included; 0 for other
/// types, whose values vary.
int widestCalendarText(const QFontMetrics& metrics, int type)
{
    QStringList samples;
    if (type == FieldType::Date || type == FieldType::PriceDate) {
        for (int month = 1; month <= 12; ++month)
            samples << FormatFieldValue(QDate(2000, month, 28), FieldTypeCode(type));
    } else if (type == FieldType::Time) {
        samples << FormatFieldValue(QTime(10, 58), FieldType::Time) << FormatFieldValue(QTime(22, 58), FieldType::Time);
    }
    int widest = 0;
    for (const QString& text : std::as_const(samples))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The cell's margins, as the tooltip of a cut text counts them.
    return widest == 0 ? 0 : widest + 8;
}

} // namespace

ListMemberModel::ListMemberModel(DBase& db, DataDictionary& dictionary, QObject* parent)
    : QAbstractTableModel(parent), m_reader(db, dictionary)
{
}

ListMemberModel::~ListMemberModel() = default;

void ListMemberModel::clearRows()
{
    // Nothing is fetchable while the reset is announced: a view answering
    // the reset would otherwise insert rows into a model still being reset.
    const QScopedValueRollback<bool> filling(m_filling, true);
    beginResetModel();
    m_rows.clear();
    m_read = 0;
    m_pageSkew = 0;
    endResetModel();
}

void ListMemberModel::SetupMemberGrid(const FieldMap& outputFields)
{
    // Rows read for other columns (or for an earlier result) must not stay
    // under the new headers: the user would take them for the list's members.
    const QScopedValueRollback<bool> filling(m_filling, true);
    beginResetModel();
    m_rows.clear();
    m_read = 0;
    m_total = 0;
    m_result.reset();
    m_pages = {};
    m_fields = outputFields;
    m_columns = tavrell::catalog::SetupMemberGrid(outputFields);
    m_types = {-1, -1};
    for (int k = 1; k <= outputFields.ItemCount(); ++k)
        m_types << outputFields.GetField(k)->DataType();
    m_overrideColumn = -1;
    endResetModel();
}

int ListMemberModel::FillListMembers(std::unique_ptr<RecSet> result, qint32 listId, int listType, int statusMask,
                                     int batch)
{
    clearRows();
    m_result = std::move(result);
    m_pages = {};
    m_listId = listId;
    m_listType = listType;
    m_mask = listId == 0 ? 0 : statusMask;
    m_batch = std::max(batch, 0);
    m_total = 0;
    if (!m_result)
        return m_mask;
    if (!(m_result->eof() && m_result->BOF())) {
        m_result->MoveLast();
        m_total = m_result->RecordCount();
    }
    readBatch();
    return m_mask;
}

int ListMemberModel::FillListMembers(MemberPages pages, int total, qint32 listId, int listType, int statusMask, int batch)
{
    clearRows();
    m_result.reset();
    m_pages = std::move(pages);
    m_listId = listId;
    m_listType = listType;
    m_mask = listId == 0 ? 0 : statusMask;
    m_batch = std::max(batch, 0);
    m_total = m_pages ? std::max(total, 0) : 0;
    readBatch();
    return m_mask;
}

void ListMemberModel::setStatusMask(int mask)
{
    clearRows();
    m_mask = m_listId == 0 ? 0 : mask;
    if (m_result || m_pages)
        readBatch();
}

void ListMemberModel::readBatch()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    // A batch whose rows the mask all filtered out adds nothing; read on
    // until a row shows or the result ends, so scrolling always moves on.
    while (m_read < m_total) {
        const int start = m_read;
        QList<MemberRow> rows;
        if (m_pages) {
            const int count = m_batch == 0 ? 0 : std::min(m_batch, m_total - start);
            rows = readPage(start, count);
            m_read = count == 0 ? m_total : start + count;
        } else {
            rows = m_reader.FillListMembers(*m_result, m_fields, m_listId, m_listType, m_mask, m_batch, start);
            m_read = m_batch == 0 ? m_total : std::min(m_total, start + m_batch);
        }
        if (!rows.isEmpty()) {
            const int first = static_cast<int>(m_rows.size());
            beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
            m_rows.append(std::move(rows));
            endInsertRows();
            return;
        }
    }
}

// A later page is read with the last member shown before it. Members another
// workstation added to the list above those shown, or removed among them,
// move the rest meanwhile (as do records added or changed in a search's
// result): the page by its offset showed a member twice or left one out. Then
// the page goes on after that member, found by its record's id (the order
// ends with it); a member gone is left to the offset.
QList<MemberRow> ListMemberModel::readPage(int start, int count)
{
    auto read = [this](int offset, int rows) {
        const std::unique_ptr<RecSet> page = m_pages(std::max(offset, 0), rows);
        return page ? m_reader.FillListMembers(*page, m_fields, m_listId, m_listType, m_mask, 0, 0) : QList<MemberRow>{};
    };
    const qint32 last = m_rows.isEmpty() ? -1 : m_rows.back().recordId;
    if (start == 0 || last < 0 || m_mask != 0 || m_rows.size() != start || start + m_pageSkew < 1)
        return read(start + m_pageSkew, count);
    QList<MemberRow> rows = read(start + m_pageSkew - 1, count == 0 ? 0 : count + 1);
    if (!rows.isEmpty() && rows.front().recordId == last) {
        rows.removeFirst();
        return rows;
    }
    QList<MemberRow> all = read(0, 0);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].recordId == last) {
            m_pageSkew = int(i) + 1 - start;
            return all.mid(i + 1, count == 0 ? -1 : count);
        }
    }
    return read(start + m_pageSkew, count);
}

void ListMemberModel::fetchAll()
{
    if (m_pages && m_read < m_total) {
        // The rest in one page, not a page per batch.
        const int batch = m_batch;
        m_batch = 0;
        readBatch();
        m_batch = batch;
    }
    while (m_result && m_read < m_total)
        readBatch();
}

bool ListMemberModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_filling && (m_result || m_pages) && m_read < m_total;
}

void ListMemberModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        readBatch();
}

int ListMemberModel::sortKind(int column) const
{
    const int type = m_types.value(column, -1);
    if (IsDateSortFieldType(type))
        return static_cast<int>(ColumnKind::Date);
    if (IsNumericFieldType(type))
        return static_cast<int>(ColumnKind::Number);
    return static_cast<int>(ColumnKind::Text);
}

void ListMemberModel::sortRows(int column, bool ascending)
{
    if (column < 0 || column >= columnCount() || m_rows.size() < 2)
        return;
    const std::vector<int> order = SortedRowOrder(*this, rowCount(), sortKind(column), column, ascending);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<MemberRow> sorted;
    sorted.reserve(m_rows.size());
    for (int from : order)
        sorted.append(std::move(m_rows[from]));
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRowOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after << index(newRowOf[static_cast<size_t>(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListMemberModel::setHeaderOverride(int column, const QString& caption)
{
    const int old = m_overrideColumn;
    m_overrideColumn = column;
    m_overrideCaption = caption;
    if (old >= 0 && old < columnCount())
        emit headerDataChanged(Qt::Horizontal, old, old);
    if (column >= 0 && column < columnCount())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListMemberModel::setMemberStatus(int row, int status)
{
    if (row < 0 || row >= m_rows.size() || status < 0 || status >= ListStatusCount)
        return;
    m_rows[row].status = status;
    if (m_rows[row].cells.size() > 1)
        m_rows[row].cells[1] = InitListStatuses().at(status);
    emit dataChanged(index(row, 1), index(row, 1));
}

int ListMemberModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListMemberModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListMemberModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return index.column() >= 2 ? QVariant::fromValue(Qt::Alignment(m_columns[index.column()].alignment)) : QVariant();
    default:
        return {};
    }
}

QVariant ListMemberModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == m_overrideColumn)
        return m_overrideCaption;
    return m_columns[section].header;
}

QString ListMemberModel::cellText(int row, int column) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].cells.value(column) : QString();
}

qint64 ListMemberModel::rowData(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

// -- The grid -------------------------------------------------------------------

ListMemberGrid::ListMemberGrid(DBase& db, DataDictionary& dictionary, QWidget* parent)
    : QWidget(parent), m_model(new ListMemberModel(db, dictionary, this)), m_view(new QTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setMinimumSectionSize(0);
    m_view->horizontalHeader()->viewport()->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListMemberGrid::scrolled);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            emit MemberSelected(m_model->memberRow(current.row()).id);
    });
}

ListMemberGrid::~ListMemberGrid() = default;

void ListMemberGrid::SetupMemberGrid(const FieldMap& outputFields)
{
    m_model->SetupMemberGrid(outputFields);
    const QList<MemberColumn>& columns = m_model->columns();
    QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < columns.size(); ++c) {
        m_view->setColumnHidden(c, columns[c].width == 0);
        // The width of the field's type is too narrow for a longer caption,
        // such as "Contact's Full Name": the column takes the caption's width.
        // A date whose month is named ("21 Sep 2024") is wider than the
        // type's width too, and broke onto two lines: it takes its room.
        const int width = columns[c].width / TwipsPerPixel;
        const int type = c >= 2 ? outputFields.GetField(c - 1)->DataType() : 0;
        m_view->setColumnWidth(c, width == 0 ? 0
                                             : std::max({width, header->sectionSizeHint(c),
                                                         widestCalendarText(m_view->fontMetrics(), type)}));
    }
    m_sortColumn = -1;
}

void ListMemberGrid::runGuarded(const std::function<void()>& step)
{
    HourglassOn();
    m_view->setUpdatesEnabled(false);
    try {
        step();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
    m_view->setUpdatesEnabled(true);
    HourglassOff();
}

int ListMemberGrid::FillListMembers(std::unique_ptr<RecSet> result, qint32 listId, int listType, bool selectFirst,
                                    int statusMask, int batch)
{
    int mask = listId == 0 ? 0 : statusMask;
    runGuarded([&] { mask = m_model->FillListMembers(std::move(result), listId, listType, statusMask, batch); });
    if (selectFirst && m_model->rowCount() > 0)
        m_view->selectRow(0);
    return mask;
}

int ListMemberGrid::FillListMembers(MemberPages pages, int total, qint32 listId, int listType, bool selectFirst,
                                    int statusMask, int batch)
{
    int mask = listId == 0 ? 0 : statusMask;
    runGuarded([&] { mask = m_model->FillListMembers(std::move(pages), total, listId, listType, statusMask, batch); });
    if (selectFirst && m_model->rowCount() > 0)
        m_view->selectRow(0);
    return mask;
}

void ListMemberGrid::setStatusMask(int mask)
{
    runGuarded([&] { m_model->setStatusMask(mask); });
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
}

int ListMemberGrid::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListMemberGrid::headerClicked(int column)
{
    const qint32 selected = selectedRow() >= 0 ? m_model->memberRow(selectedRow()).id : 0;
    const int selectedAt = selectedRow();
    // A sort covers the whole list, not only the rows scrolled to so far.
    runGuarded([&] {
        m_model->fetchAll();
        m_sortAsc = column == m_sortColumn ? !m_sortAsc : true;
        m_sortColumn = column;
        m_model->sortRows(column, m_sortAsc);
    });
    // The headers are laid out again, which takes the "Sort" mark away.
    m_model->setHeaderOverride(-1, {});
    if (selectedAt >= 0 && selected > 0) {
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->memberRow(r).id == selected) {
                m_view->selectRow(r);
                m_view->scrollTo(m_model->index(r, 1));
                break;
            }
    }
}

void ListMemberGrid::scrolled()
{
    const int top = m_view->rowAt(0);
    if (top >= 0 && top >= m_model->rowCount() - BatchSize && m_model->canFetchMore({}))
        m_model->fetchMore({});
}

bool ListMemberGrid::selectMember(qint32 id)
{
    if (m_model->rowCount() == 0)
        return false;
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->memberRow(r).id == id) {
            row = r;
            break;
        }
    m_view->selectRow(row);
    m_view->scrollTo(m_model->index(row, 1));
    return true;
}

QString ListMemberGrid::cutText(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QString text = index.data().toString();
    // The cell's margins take a few pixels of the column's width.
    const int room = m_view->columnWidth(index.column()) - 6;
    return m_view->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool ListMemberGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = cutText(m_view->indexAt(help->pos()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(text), m_view->viewport());
        return true;
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Ctrl+End goes to the last row of the whole result: the view would
        // choose the last row read so far, and the batch its scrolling
        // brought in left the user well short of the end.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier) && m_model->canFetchMore({}))
            runGuarded([this] { m_model->fetchAll(); });
        return false;
    }
    QHeaderView* header = m_view->horizontalHeader();
    if (watched != header->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int x = mouse->position().toPoint().x();
    const int column = header->logicalIndexAt(x);
    if (event->type() == QEvent::MouseButtonPress) {
        if (column < 0)
            return false;
        // A press on the border between two captions resizes a column.
        const int left = header->sectionViewportPosition(column);
        if (x - left < 4 || left + header->sectionSize(column) - x < 4)
            return false;
        if (column == 1 && !m_statusSortable) {
            m_pressedColumn = -1;
            m_model->setHeaderOverride(-1, {});
            return true;
        }
        m_pressedColumn = column;
        m_model->setHeaderOverride(column, QStringLiteral("Sort"));
        return true;
    }
    if (m_pressedColumn < 0)
        return false;
    const int pressed = m_pressedColumn;
    m_pressedColumn = -1;
    headerClicked(pressed);
    return true;
}

} // namespace tavrell::catalog
