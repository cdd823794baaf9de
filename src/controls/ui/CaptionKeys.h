#pragma once

class QWidget;

namespace tavrell::controls {

/// The widget that takes the keyboard for `field`: the field itself when it
/// takes focus, else its focus proxy, else the first of its widgets Tab
/// stops at as it stands (a lookup field's box, a grid's rows); null when
/// none does. A host ordering Tab through such fields orders these.
QWidget* keyboardBoxOf(QWidget* field);

/// Lets a caption's access key reach a field that takes no focus itself but
/// holds boxes that do (`vText`, `LUText`, `genGrid`, `UDF`): their boxes
/// take the focus so that Tab, clicks and tab orders meet them, and a label
/// gives the focus only to a buddy that takes it itself, so the key went
/// nowhere. Installed once, by the first such field made.
void installCaptionKeys();

} // namespace tavrell::controls
