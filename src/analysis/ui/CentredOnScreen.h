#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace tavrell::analysis {

/// Moves `window` so that its frame stands in the middle of the screen its
/// parent is shown on (its own, without a parent): the calculators and the
/// model set-up open there, not over wherever the main window happens to be.
inline void centreOnScreen(QWidget& window)
{
    const QScreen* shown = window.parentWidget() ? window.parentWidget()->screen() : window.screen();
    if (!shown)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(shown->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace tavrell::analysis
