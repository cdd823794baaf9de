#pragma once

#include <QtGlobal>

class QWidget;

namespace tavrell::reports {

/// Shows the colour dialog starting from `colour` (RGB, red in the low
/// byte) and returns the chosen colour in the same form, or -1 when the
/// user cancelled; callers keep the old colour on a negative result.
qint32 PickColor(qint32 colour, QWidget* parent = nullptr);

} // namespace tavrell::reports
