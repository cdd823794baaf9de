#pragma once

class QLineEdit;

namespace tavrell {

/// Capitalises the character just typed at the end of a name box when it
/// begins a word; call it from the box's textChanged. Typing inside the
/// text changes nothing.
void AutoCapitalize(QLineEdit& box);

} // namespace tavrell
