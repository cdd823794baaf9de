#include "support/WidgetFixture.h"

#include <QApplication>
#include <QTest>

namespace tavrell::test {

bool showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace tavrell::test
