#pragma once

#include <QObject>

class QTableView;

namespace tavrell::controls {

/// Keeps the first columns of a table view in sight while the others scroll
/// sideways (the date and type of the month-end values). A second view over
/// the same model and selection lies over the table's left edge, shows only
/// those columns and follows the table's rows as they scroll. It takes no
/// mouse input: clicks, the wheel and the menu reach the table below, so the
/// rows' commands stay the table's own. Owned by the table view.
class FrozenColumns : public QObject {
    Q_OBJECT
public:
    /// Freezes the first `count` columns of `view` (hidden ones stay hidden).
    /// Call once the view's columns are set up.
    FrozenColumns(QTableView* view, int count);

    /// The view over the frozen columns, for tests.
    QTableView* frozenView() const { return m_frozen; }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeColumns();
    void place();
    void followRows();

    QTableView* m_view;
    QTableView* m_frozen;
    int m_count;
};

} // namespace tavrell::controls
