#pragma once

#include "home/TodayRows.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

namespace tavrell::home {

/// The today list as a table of eight columns (see `TodayRow`); only the
/// picture (2) and the text (3) are meant to be seen, the others carry what
/// the commands read. Section headings are grey with white bold text,
/// past-due items red, done items struck through; the tool tip is the
/// row's whole text.
class TodayModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Item = 0, Person = 1, Picture = 2, Text = 3, Project = 4, Date = 5, Attachment = 6, Kind = 7, ColumnCount = 8 };
    /// The row's height in pixels (0 for a hidden row), on every column.
    static constexpr int HeightRole = Qt::UserRole + 1;

    explicit TodayModel(QObject* parent = nullptr);

    /// Shows `rows` in place of what was shown.
    void setRows(const QList<TodayRow>& rows);
    /// Replaces the rows from `first` on with `rows`.
    void replaceFrom(int first, const QList<TodayRow>& rows);
    /// Inserts `rows` before row `first` (at the end when past it).
    void insertRowsAt(int first, const QList<TodayRow>& rows);
    /// Writes `value` over row `row` in place.
    void updateRow(int row, const TodayRow& value);
    const QList<TodayRow>& rows() const { return m_rows; }
    /// The row `row`; null outside the list.
    const TodayRow* rowAt(int row) const;
    /// Hides row `row` in place (its cells stay) until the next rebuild.
    void hideRow(int row);
    /// Marks row `row` done or open: struck through or not, never red.
    void restyleRow(int row, bool done);
    /// The first shown row whose item is `key`: a message with `message`,
    /// else an activity or a headline (their ids and a message's may be
    /// equal); -1 when none.
    int rowOfKey(const QString& key, bool message = false) const;

    /// The picture of a row's column 2; without it no pictures are shown.
    void setPictures(std::function<QIcon(const TodayRow&)> pictures) { m_pictures = std::move(pictures); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// The text of `column` of `row` as the list holds it.
    static QString cellText(const TodayRow& row, int column);

private:
    QList<TodayRow> m_rows;
    std::function<QIcon(const TodayRow&)> m_pictures;
};

} // namespace tavrell::home
