#pragma once

class QMainWindow;

namespace tavrell::shell {

/// Lets the shortcut of a menu command of the main window (Ctrl+E "Save",
/// Ctrl+N "New" ...) work while the cursor is in a text box of that window:
/// a text box would otherwise take the key for itself (Ctrl+E moves to the
/// end of the line on X11). The text boxes keep the standard editing keys
/// (copy, paste, undo, select all ...). Installed once by the main window.
void installMenuKeys(QMainWindow* main);

} // namespace tavrell::shell
