#pragma once

#include "foundation/Kinds.h"
#include "foundation/Rights.h"
#include "foundation/Twips.h"

#include <QString>
#include <optional>

namespace tavrell::shell {


/// What the shell knows of one area: its File-menu entry, its left-toolbar
/// button, the right it needs and how its child window is sized.
struct ViewKindInfo {
    ViewKind kind = ViewKind::None;
    QString caption;      ///< File-menu caption, with its accelerator
    QString buttonText;   ///< left-toolbar caption; empty: no button
    std::optional<Right> right;  ///< right needed to open the area; none: none
    QString classId;      ///< the view's class identifier; empty: no child window
    int helpContext = 0;  ///< 0: none
    int extraWidth = 0;   ///< twips over the 8500 x 5450 of a new window in multiple-window mode
    int extraHeight = 0;
};

/// Areas 0 to 10 and the two closing File items, in menu order.
const QList<ViewKindInfo>& viewKinds();
/// The area's entry; an entry of kind None for a number that names none.
const ViewKindInfo& viewKindInfo(ViewKind kind);
/// The right the area needs, if any. Every area that has a right of its own
/// needs it, wherever it is opened from.
std::optional<Right> requiredRight(ViewKind kind);
/// True for 0 to 10.
bool isAreaKind(ViewKind kind);

/// Child windows of multiple-window mode start at this size plus the kind's extra (twips).
inline constexpr int ChildBaseWidth = 8500;
inline constexpr int ChildBaseHeight = 5450;

} // namespace tavrell::shell
