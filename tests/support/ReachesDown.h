#pragma once

#include <QPoint>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrell::test {

/// Whether `list` reaches down to `buttons` below it, both seen from `root`:
/// only the tab's frame and the view's spacing lie between them (under 20 px
/// in every view), no empty band of a grid's foot (27 px) left for buttons
/// that are not there.
inline testing::AssertionResult reachesDownTo(const QWidget& list, const QWidget& buttons, const QWidget& root)
{
    const int listBottom = list.mapTo(&root, QPoint(0, list.height())).y();
    const int buttonsTop = buttons.mapTo(&root, QPoint(0, 0)).y();
    const int gap = buttonsTop - listBottom;
    if (gap > 0 && gap < 20)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the buttons start " << gap << " px below the list";
}

} // namespace tavrell::test
