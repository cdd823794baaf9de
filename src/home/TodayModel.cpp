/*
 * Serves a copy of the today list's rows to a Qt view and changes that copy in place. The mutators
 * wrap a change to m_rows in the matching begin and end calls or follow it with dataChanged, which
 * keeps views in step with the list. data() derives text, colours, font and height from the row's
 * fields when asked, so changing a row's look means setting a flag and announcing the row. Row
 * numbers survive hideRow but can shift on replaceFrom and insertRowsAt.
 */
#include "home/TodayModel.h"

#include "foundation/DateText.h"
#include "foundation/PlainTip.h"
#include "foundation/Twips.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace tavrell::home {

TodayModel::TodayModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TodayModel::setRows(const QList<TodayRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Removes the tail and then appends, each step announced by itself. With 10 rows, `first` 7 and 4
// new rows, rows 7 to 9 go and rows 7 to 10 come; a `first` past the end only appends.
void TodayModel::replaceFrom(int first, const QList<TodayRow>& rows)
{
    first = std::clamp(first, 0, int(m_rows.size()));
    // Qt expects the last row of a removal not to lie before the first, so an empty tail must skip
    // the announcement.
    if (first < m_rows.size()) {
        beginRemoveRows({}, first, int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + first, m_rows.end());
        endRemoveRows();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows += rows;
    endInsertRows();
}

void TodayModel::insertRowsAt(int first, const QList<TodayRow>& rows)
{
    if (rows.isEmpty())
        return;
    first = std::clamp(first, 0, int(m_rows.size()));
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    // The gap is opened with blank rows and then overwritten, both before endInsertRows lets views
    // read the new rows.
    m_rows.insert(first, rows.size(), TodayRow{});
    std::copy(rows.begin(), rows.end(), m_rows.begin() + first);
    endInsertRows();
}

void TodayModel::updateRow(int row, const TodayRow& value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = value;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

const TodayRow* TodayModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

void TodayModel::hideRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The row keeps its index, so row numbers held elsewhere stay right; HeightRole then reports 0
    // for it and rowOfKey passes over it.
    m_rows[row].hidden = true;
    m_rows[row].picture = TodayPicture::None;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TodayModel::restyleRow(int row, bool done)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].struck = done;
    // Cleared in both directions: an item reopened here does not turn red again until its row is
    // written anew.
    m_rows[row].overdue = false;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int TodayModel::rowOfKey(const QString& key, bool message) const
{
    // Headings and spacers carry the key "0", so a search for "0" without `message` can stop at
    // one of them.
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].key == key && !m_rows[row].hidden && m_rows[row].isMessage() == message)
            return row;
    return -1;
}

int TodayModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so only the root reports rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TodayModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TodayModel::cellText(const TodayRow& row, int column)
{
    switch (column) {
    case Item: return row.key;
    case Person: return row.person;
    case Text: return row.text;
    case Project: return row.project;
    case Date: return row.date.isValid() ? FormatShortDate(row.date) : QString();
    case Attachment: return row.attachment;
    case Kind: return row.type;
    default: return {};
    }
}

QVariant TodayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const TodayRow& row = m_rows[index.row()];
    const int column = index.column();
    const bool shown = column == Picture || column == Text;
    switch (role) {
    case Qt::DisplayRole:
        return column == Picture ? QVariant() : QVariant(cellText(row, column));
    case Qt::DecorationRole:
        if (column == Picture && m_pictures && row.picture != TodayPicture::None && !row.hidden)
            return m_pictures(row);
        return {};
    case Qt::ToolTipRole:
        return shown && !row.text.isEmpty() ? QVariant(plainToolTip(row.text)) : QVariant();
    case Qt::ForegroundRole:
        if (!shown)
            return {};
        if (row.header)
            return QBrush(Qt::white);
        if (row.overdue)
            return QBrush(QColor(255, 0, 0));
        return {};
    case Qt::BackgroundRole:
        return shown && row.header ? QVariant(QBrush(QColor(0x80, 0x80, 0x80))) : QVariant();
    case Qt::FontRole:
        if (column != Text)
            return {};
        if (row.header) {
            QFont font;
            font.setBold(true);
            font.setPointSize(8);
            return font;
        }
        if (row.struck) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == Picture)
            return int(Qt::AlignCenter);
        if (column == Text)
            return int(Qt::AlignLeft | (row.header ? Qt::AlignTop : Qt::AlignVCenter));
        return {};
    case HeightRole:
        return row.hidden ? 0 : pixelsFromTwips(row.height);
    default:
        return {};
    }
}

} // namespace tavrell::home
