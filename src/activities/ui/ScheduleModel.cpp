/*
 * Presents the laid-out rows of a day schedule to a Qt table view as three columns: time, type
 * icon and text. Rows arrive complete through `setRows`; the model works out no slots or
 * conflicts, it only turns each row's fields into text, colours, fonts and custom roles. The
 * weekly and header switches change how rows are shown, never the rows themselves.
 */
#include "activities/ui/ScheduleModel.h"

#include "activities/ui/TaskListModel.h"
#include "foundation/PlainTip.h"
#include "foundation/ui/SharedImages.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPalette>

namespace tavrell::activities {

ScheduleModel::ScheduleModel(QObject* parent) : QAbstractTableModel(parent) {}

void ScheduleModel::setRows(QList<ScheduleRow> rows)
{
    // A reset makes attached views drop their current row and selection, so a caller that wants to
    // keep them must look the row up again, for example with `rowOfId`.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ScheduleModel::clear()
{
    setRows({});
}

void ScheduleModel::setWeekly(bool weekly)
{
    if (m_weekly == weekly)
        return;
    m_weekly = weekly;
    // Only the time column's font depends on the mode, so column 0 alone is announced. Without
    // rows the last index would be row -1, hence the check.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::FontRole});
}

void ScheduleModel::setHeaders(bool shown)
{
    m_headers = shown;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ScheduleModel::rowOfId(int id) const
{
    // 0 means no activity, so it must not match a row whose key is 0. With duplicate keys the
    // topmost row wins.
    if (id == 0)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).rec.displayKey() == id)
            return row;
    return -1;
}

int ScheduleModel::firstActivityRow() const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).isActivity())
            return row;
    return -1;
}

int ScheduleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScheduleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ScheduleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= 3)
        return {};
    const ScheduleRow& row = m_rows.at(index.row());
    const auto column = ScheduleColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == ScheduleColumn::Time)
            return row.timeText;
        if (column == ScheduleColumn::WhoWhat)
            return row.description;
        return {};
    case Qt::ToolTipRole:
        // The whole row tells what it holds, wherever the pointer rests.
        return row.description.isEmpty() ? QVariant() : QVariant(plainToolTip(row.description));
    case Qt::DecorationRole:
        if (column == ScheduleColumn::Type && row.isActivity())
            return SharedImages::activityTypeIcon(row.rec.Type);
        return {};
    case Qt::BackgroundRole:
        if (column == ScheduleColumn::Time)
            return QBrush(QColor(128, 128, 128));
        if (column == ScheduleColumn::Type && row.isActivity())
            return PriorityBackground(row.rec.Priority);
        return {};
    case Qt::ForegroundRole:
        if (column == ScheduleColumn::Time)
            return row.rec.HasConflict ? QBrush(QColor(255, 0, 0))
                                       : QBrush(QApplication::palette().color(QPalette::HighlightedText));
        return {};
    case Qt::TextAlignmentRole:
        // A row can be several slots high; top alignment keeps the time at the start of its span.
        if (column == ScheduleColumn::Time)
            return int(Qt::AlignRight | Qt::AlignTop);
        if (column == ScheduleColumn::Type)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignTop);
    case Qt::FontRole: {
        QFont font;
        if (column == ScheduleColumn::Time) {
            font.setBold(!m_weekly);
            // `pointSizeF` is -1 for a font sized in pixels, which must not be scaled. A 10 point
            // font becomes 8.5.
            if (m_weekly && font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * 0.85);
            return font;
        }
        // Status 100 marks a finished activity.
        if (column == ScheduleColumn::WhoWhat && row.isActivity() && row.rec.status == 100) {
            font.setStrikeOut(true);
            return font;
        }
        return {};
    }
    // The custom roles ignore the column, so any index of a row will do.
    case IdRole: return row.rec.displayKey();
    case ContactRole: return row.rec.client_id;
    case ProjectRole: return row.rec.accid;
    case AttachmentRole: return row.rec.attachment;
    case TimeRole: return row.time;
    case DayRole: return row.rec.StartD;
    case SlotsRole: return row.slotCount;
    case ConflictRole: return row.rec.HasConflict;
    default: return {};
    }
}

QVariant ScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section check also keeps the `captions` lookup within its three entries.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_headers || section < 0 || section > 2)
        return {};
    static const char* const captions[] = {"Time", "Type", "Who/What"};
    return QString::fromLatin1(captions[section]);
}

Qt::ItemFlags ScheduleModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the area outside the rows, which takes drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Empty slots accept drops but cannot start a drag.
    if (isActivityRow(index.row()))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

} // namespace tavrell::activities
