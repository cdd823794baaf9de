#pragma once

#include "activities/TaskList.h"

#include <QAbstractTableModel>

namespace tavrell::activities {

/// The Type cell's background in both activity grids by priority: 1 red,
/// 2 yellow, 3 white, 4 silver, 5 cyan; other values leave it uncoloured.
QVariant PriorityBackground(int priority);

/// The rows of a task list for a view: the activities of the last fill in
/// batches as the view scrolls (`canFetchMore`/`fetchMore`, each activity
/// shown once), followed by blank padding rows so a short list still looks
/// like a filled page. Padding rows stay last whatever the sort.
///
/// Nothing is fetched while the model announces a change of its own.
///
/// Each activity row offers its display key (the series' id for an
/// occurrence) as `IdRole`; a padding row answers 0 there.
class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, ///< the display key; 0 on a padding row
        ContactRole,               ///< client_id
        ProjectRole,               ///< accid
        AttachmentRole,            ///< the attachment path
        OccurrenceRole,            ///< true for an occurrence of a series
        TypeRole,                  ///< the activity type code
    };

    explicit TaskListModel(QObject* parent = nullptr);

    /// Replaces every row by `fill`, showing its first `batchSize` rows (all
    /// when 0 or less) and `padding` blank rows after them.
    void setFill(TaskFill fill, int batchSize, int padding);
    /// Removes every row; the progress reads 0.
    void clear();
    /// Shows every activity row not shown yet.
    void fetchAll();
    /// Sorts the activity rows by `column` (see CompareTaskRows); padding stays last.
    void sortRows(TaskColumn column, bool direction);

    /// "What" as the description's caption (a contact's own list), else "Who/What".
    void setHeaders(bool showsPerson);
    void setPadding(int padding);
    /// Rows of one line show only the first line of a description (the
    /// whole text is its tooltip); off in full view, where rows grow.
    void setSingleLine(bool single);

    const TaskProgress& progress() const { return m_fill.progress; }
    /// Activity rows loaded in the view (the row counter of the fill).
    int rowsLoaded() const { return m_shown; }
    /// Activity rows the fill holds, shown or not.
    int rowsTotal() const { return int(m_fill.rows.size()); }
    int batchSize() const { return m_batch; }
    bool isActivityRow(int row) const { return row >= 0 && row < m_shown; }
    const TaskRow& taskRow(int row) const { return m_fill.rows.at(row); }
    /// The first activity row whose display key is `id`; -1 when none.
    int rowOfId(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    /// Set while the model announces a change: no batch is fetched from
    /// within it (a listener reacting to the announcement would otherwise
    /// start a second change inside the first).
    struct Announcing {
        explicit Announcing(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~Announcing() { m_flag = m_was; }
        bool& m_flag;
        bool m_was;
    };

    bool m_announcing = false;
    TaskFill m_fill;
    int m_shown = 0;
    int m_batch = 0;
    int m_padding = 0;
    bool m_whatOnly = false;
    bool m_singleLine = true;
};

} // namespace tavrell::activities
