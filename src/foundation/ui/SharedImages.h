#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tavrell {

/// The pictures many windows share: the product logo and one picture per
/// activity type and priority, made once and kept for the session.
namespace SharedImages {

/// The accent colour of the main program's panels.
inline QColor accentColour() { return QColor(75, 90, 105); }
/// The accent colour of the administration utility.
inline QColor adminAccentColour() { return QColor(120, 35, 15); }

/// The product logo ("tavrell"), `size` pixels square.
QPixmap logo(int size = 64);
/// The picture of activity type `code`; a null icon outside 0..8.
QIcon activityTypeIcon(int code);
/// The picture of activity priority 1 (top) to 5 (someday), in the colour
/// the activity grids give the priority; a null icon outside 1..5.
QIcon priorityIcon(int priority);
/// The picture of list kind `kind` (0 contacts, 1 projects, 2 accounts,
/// 3 billing accounts, 4 products); a null icon outside 0..4.
QIcon listKindIcon(int kind);
/// The number of list kinds listKindIcon has pictures for.
inline constexpr int ListKindCount = 5;

} // namespace SharedImages

} // namespace tavrell
