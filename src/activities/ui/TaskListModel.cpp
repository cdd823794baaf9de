/*
 * Presents one TaskFill to a table view as a window: the first m_shown rows of the fill, then
 * m_padding blank rows that exist only in the row count. setFill opens the window, fetchMore and
 * fetchAll widen it, setPadding changes the blank tail, and data answers from the fill's rows.
 * Each reset, insertion or removal changes the counters between Qt's begin and end calls, so
 * rowCount agrees with what was announced. sortRows reorders only the rows inside the window, so a
 * caller that wants the whole list sorted runs fetchAll first, as Tasks does on a header click.
 */
#include "activities/ui/TaskListModel.h"

#include "foundation/PlainTip.h"
#include "foundation/ui/SharedImages.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace tavrell::activities {

QVariant PriorityBackground(int priority)
{
    switch (priority) {
    case 1: return QBrush(QColor(255, 0, 0));
    case 2: return QBrush(QColor(255, 255, 0));
    case 3: return QBrush(QColor(255, 255, 255));
    case 4: return QBrush(QColor(192, 192, 192));
    case 5: return QBrush(QColor(0, 255, 255));
    default: return {};
    }
}

TaskListModel::TaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TaskListModel::setFill(TaskFill fill, int batchSize, int padding)
{
    // Declared before the reset starts, so it is destroyed after endResetModel: a view that
    // answers the reset by asking for more rows is turned away by canFetchMore.
    Announcing announcing(m_announcing);
    beginResetModel();
    m_fill = std::move(fill);
    m_batch = batchSize;
    // Reads m_fill, so it must follow the move above. With 120 rows a batch size of 50 shows 50,
    // and a batch size of 0 shows all 120.
    m_shown = batchSize > 0 ? std::min(batchSize, int(m_fill.rows.size())) : int(m_fill.rows.size());
    m_fill.word(0, m_shown);
    m_padding = std::max(0, padding);
    endResetModel();
}

void TaskListModel::clear()
{
    setFill({}, 0, 0);
}

void TaskListModel::setHeaders(bool showsPerson)
{
    if (showsPerson == m_whatOnly)
        return;
    Announcing announcing(m_announcing);
    m_whatOnly = showsPerson;
    emit headerDataChanged(Qt::Horizontal, 0, TaskColumnCount - 1);
}

void TaskListModel::setSingleLine(bool single)
{
    if (single == m_singleLine)
        return;
    Announcing announcing(m_announcing);
    m_singleLine = single;
    // With no activity rows the last index would be row -1, hence the test. Only the display text
    // is announced, as the tooltip carries the whole description in either mode.
    if (m_shown > 0)
        emit dataChanged(index(0, int(TaskColumn::Description)), index(m_shown - 1, int(TaskColumn::Description)),
                         {Qt::DisplayRole});
}

void TaskListModel::setPadding(int padding)
{
    padding = std::max(0, padding);
    if (padding == m_padding)
        return;
    Announcing announcing(m_announcing);
    if (padding > m_padding) {
        // Blank rows are added or removed at the very end. With 10 activity rows, going from 5 to
        // 8 blanks inserts rows 15 to 17, and going back removes the same three.
        beginInsertRows({}, m_shown + m_padding, m_shown + padding - 1);
        m_padding = padding;
        endInsertRows();
    } else {
        beginRemoveRows({}, m_shown + padding, m_shown + m_padding - 1);
        m_padding = padding;
        endRemoveRows();
    }
}

int TaskListModel::rowOfId(int id) const
{
    // Searches the shown rows only, so an activity still waiting in a later batch gives -1.
    for (int row = 0; row < m_shown; ++row)
        if (m_fill.rows.at(row).rec.displayKey() == id)
            return row;
    return -1;
}

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown + m_padding;
}

int TaskListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TaskColumnCount;
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= TaskColumnCount)
        return {};
    // The three id roles answer 0 on a blank row, so callers can read them as numbers without
    // first asking what kind of row it is.
    if (!isActivityRow(index.row()))
        return role == IdRole || role == ContactRole || role == ProjectRole ? QVariant(0) : QVariant();
    const TaskRow& row = m_fill.rows.at(index.row());
    const auto column = TaskColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case TaskColumn::Type: return {};
        case TaskColumn::When: return row.when;
        case TaskColumn::AssignedTo: return row.assignedTo;
        case TaskColumn::Description:
            if (m_singleLine) {
                // Cuts at the first carriage return or line feed, whichever comes first, so a
                // Windows line end leaves no stray character behind. A description that starts
                // with a break shows as empty.
                const qsizetype end = row.description.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
                return end < 0 ? row.description : row.description.left(end);
            }
            return row.description;
        }
        return {};
    case Qt::ToolTipRole: return column == TaskColumn::Description ? QVariant(plainToolTip(row.description)) : QVariant();
    case Qt::DecorationRole:
        if (column == TaskColumn::Type && !row.phase)
            return SharedImages::activityTypeIcon(row.rec.Type);
        return {};
    case Qt::BackgroundRole:
        if (row.phase)
            return QGuiApplication::palette().brush(QPalette::ToolTipBase);
        return column == TaskColumn::Type ? PriorityBackground(row.rec.Priority) : QVariant();
    case Qt::ForegroundRole:
        // Tested before pastDue, so a phase row keeps its navy text even when it is past due.
        if (row.phase)
            return QBrush(QColor(0, 0, 128));
        if (row.pastDue)
            return QBrush(QColor(255, 0, 0));
        return {};
    case Qt::FontRole: {
        const bool bold = row.dueToday && (column == TaskColumn::AssignedTo || column == TaskColumn::Description);
        const bool struck = row.finished && column == TaskColumn::Description;
        if (!bold && !struck)
            return {};
        // Starts from a default font because the item delegate resolves it against the view's own:
        // only weight and strike-out are overridden, while face and size stay the view's.
        QFont font;
        font.setBold(bold);
        font.setStrikeOut(struck);
        return font;
    }
    case Qt::TextAlignmentRole:
        return column == TaskColumn::Type ? QVariant(int(Qt::AlignCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignTop));
    case IdRole: return row.rec.displayKey();
    case ContactRole: return row.rec.client_id;
    case ProjectRole: return row.rec.accid;
    case AttachmentRole: return row.rec.attachment;
    case OccurrenceRole: return row.rec.SeriesID != 0;
    case TypeRole: return row.rec.Type;
    default: return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= TaskColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (TaskColumn(section)) {
    case TaskColumn::Type: return QStringLiteral("Type");
    case TaskColumn::When: return QStringLiteral("When");
    case TaskColumn::AssignedTo: return QStringLiteral("Assigned To");
    case TaskColumn::Description: return m_whatOnly ? QStringLiteral("What") : QStringLiteral("Who/What");
    }
    return {};
}

bool TaskListModel::canFetchMore(const QModelIndex& parent) const
{
    // Also guards fetchMore and fetchAll, which therefore do nothing while a change is being
    // announced. Past this test at least one row remains, so their insert ranges are never empty.
    return !parent.isValid() && !m_announcing && m_shown < m_fill.rows.size();
}

void TaskListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The last batch may be short: with 120 rows, 100 shown and a batch of 50, it takes 20.
    const int take = m_batch > 0 ? std::min(m_batch, int(m_fill.rows.size()) - m_shown) : int(m_fill.rows.size()) - m_shown;
    // The batch takes the place of padding rows: new activity rows go in
    // before them, and the padding stays as long as it was.
    Announcing announcing(m_announcing);
    // Runs before the insertion is announced, because listeners to rowsInserted read the new rows
    // at once, for instance to size them.
    m_fill.word(m_shown, m_shown + take);
    beginInsertRows({}, m_shown, m_shown + take - 1);
    m_shown += take;
    endInsertRows();
}

void TaskListModel::fetchAll()
{
    if (!canFetchMore({}))
        return;
    Announcing announcing(m_announcing);
    m_fill.word(m_shown, m_fill.rows.size());
    // The remaining rows arrive as one insertion, so listeners react once rather than batch by
    // batch.
    beginInsertRows({}, m_shown, int(m_fill.rows.size()) - 1);
    m_shown = int(m_fill.rows.size());
    endInsertRows();
}

void TaskListModel::sortRows(TaskColumn column, bool direction)
{
    Announcing announcing(m_announcing);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorts row numbers rather than rows, so the comparison reads an unmoved list and the old
    // positions stay known for the index mapping below. Rows that compare equal keep their present
    // order.
    std::vector<int> order(static_cast<size_t>(m_shown));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareTaskRows(m_fill.rows.at(a), m_fill.rows.at(b), column, direction) < 0;
    });
    QList<TaskRow> sorted;
    sorted.reserve(m_fill.rows.size());
    // The inverse of order, from old row to new. If order is 2, 0, 1, then old row 2 is now row 0,
    // and newRowOf reads 1, 2, 0.
    std::vector<int> newRowOf(static_cast<size_t>(m_shown));
    for (int i = 0; i < m_shown; ++i) {
        sorted.append(std::move(m_fill.rows[order[size_t(i)]]));
        newRowOf[size_t(order[size_t(i)])] = i;
    }
    // Rows not shown yet follow in their old order, so later batches still find them from m_shown
    // onwards.
    for (qsizetype i = m_shown; i < m_fill.rows.size(); ++i)
        sorted.append(std::move(m_fill.rows[i]));
    m_fill.rows = std::move(sorted);

    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : std::as_const(from)) {
        // Moves the view's current row and selection along with their activities. Blank rows lie
        // at or beyond m_shown and keep their place; looking them up in newRowOf would run past
        // its end.
        const int row = index.row() < m_shown ? newRowOf[size_t(index.row())] : index.row();
        to.append(this->index(row, index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace tavrell::activities
