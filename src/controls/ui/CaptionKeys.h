#pragma once

namespace tavrell::controls {

/// Lets a caption's access key reach a field that takes no focus itself but
/// holds boxes that do (`vText`, `LUText`, `genGrid`, `UDF`): their boxes
/// take the focus so that Tab, clicks and tab orders meet them, and a label
/// gives the focus only to a buddy that takes it itself, so the key went
/// nowhere. Installed once, by the first such field made.
void installCaptionKeys();

} // namespace tavrell::controls
