#pragma once

class QComboBox;

namespace tavrell::activities {

// The lists from which every window picks an activity type or a priority,
// so that they all have the same items, pictures and positions. Each item's
// data holds its code (type 0 to 8, priority 1 to 5, and -1 for "All"):
// callers read the choice from the item data, not from the position.

/// The activity types with their pictures, optionally after an "All" item,
/// which takes the place of the first type ("Travel"): with or without it a
/// type's position is its code, as the planner's stored filter reads it.
void LoadTypeImageCombo(QComboBox& combo, bool includeAll);
/// The priorities "Top" to "Someday" with their pictures, optionally after "All".
void LoadPriorityCombo(QComboBox& combo, bool includeAll);
/// The activity type names in an empty plain combo box.
void LoadTypeCombo(QComboBox& combo);

} // namespace tavrell::activities
