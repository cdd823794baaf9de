/*
 * Shows test windows as active and reads an item view's tool tip by sending its viewport the event
 * a resting pointer would cause.
 */
#include "support/WidgetFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace tavrell::test {

bool showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

QString toolTipAt(QAbstractItemView* view, const QPoint& point)
{
    // A tip left from an earlier call could otherwise be read as this one's.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

} // namespace tavrell::test
