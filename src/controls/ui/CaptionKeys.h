#pragma once

namespace tavrell::controls {

/// Lets a caption's access key reach a field made of a box and a button
/// (`vText`, `LUText`): the caption names the field, which takes no focus of
/// its own so that Tab, clicks and tab orders go to its box, and a label
/// gives the focus only to a buddy that takes it itself. The key then went
/// nowhere. Installed once, by the first such field made.
void installCaptionKeys();

} // namespace tavrell::controls
