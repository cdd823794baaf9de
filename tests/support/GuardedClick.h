#pragma once

#include "foundation/ui/GuardedApplication.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace tavrell::test {

/// A click delivered the way the program's application object delivers every
/// event: through GuardedApplication::notifyGuarded, so that an error the
/// clicked command throws is told as the program tells it instead of ending
/// the test.
inline void guardedClick(QAbstractButton& button)
{
    const QPointF at = QRectF(button.rect()).center();
    const QPointF global = button.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    GuardedApplication::notifyGuarded(*qApp, &button, &press);
    GuardedApplication::notifyGuarded(*qApp, &button, &release);
}

} // namespace tavrell::test
