#pragma once

#include "activities/DaySchedule.h"

#include <QAbstractTableModel>

namespace tavrell::activities {

/// The columns of the day schedule.
enum class ScheduleColumn { Time = 0, Type = 1, WhoWhat = 2 };

/// The rows of one day schedule (`BuildDaySchedule`): the time column grey
/// with the start in bold (red on a conflict), the type picture on its
/// priority colour, the description struck through when finished. Every
/// value a command needs is a role of the row, never read back from the
/// text shown.
class ScheduleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, ///< the display key (the series' id for an occurrence); 0 on an open slot
        ContactRole,               ///< client_id
        ProjectRole,               ///< accid
        AttachmentRole,            ///< the attachment path
        TimeRole,                  ///< the row's time of day (QTime); invalid for an untimed item
        DayRole,                   ///< the row's day (an occurrence's own day)
        SlotsRole,                 ///< the slots the row covers
        ConflictRole,              ///< the row overlaps another activity
    };

    explicit ScheduleModel(QObject* parent = nullptr);

    void setRows(QList<ScheduleRow> rows);
    void clear();
    /// Weekly columns show a smaller, plain time.
    void setWeekly(bool weekly);
    void setHeaders(bool shown);

    const QList<ScheduleRow>& rows() const { return m_rows; }
    const ScheduleRow& scheduleRow(int row) const { return m_rows.at(row); }
    bool isActivityRow(int row) const { return row >= 0 && row < m_rows.size() && m_rows.at(row).isActivity(); }
    /// The first row whose display key is `id`; -1 when none.
    int rowOfId(int id) const;
    /// The first activity row; -1 when the day has none.
    int firstActivityRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<ScheduleRow> m_rows;
    bool m_weekly = false;
    bool m_headers = true;
};

} // namespace tavrell::activities
