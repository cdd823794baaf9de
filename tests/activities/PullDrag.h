#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QTest>

namespace tavrell::test {

/// Presses the left button at `from` in `grid` and pulls it sideways just
/// past the drag distance, as a user starts a drag; the drag it started
/// (nullptr: none). The offscreen platform ends a drag at once, and the drag
/// stays the grid's child until events are processed.
inline const QDrag* pullAway(QAbstractItemView* grid, QPoint from)
{
    QWidget* viewport = grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 1, 0);
    QMouseEvent pull(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &pull);
    return grid->findChild<QDrag*>();
}

} // namespace tavrell::test
