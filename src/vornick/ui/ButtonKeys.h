#pragma once

class QWidget;

namespace tavrell::vornick {

/// Enter and Return press the push button that has the focus in `window`, as
/// Space does and as in the main program's dialogs. The buttons of these
/// windows are not auto-default (a dialog would make the first of them its
/// default, and Enter in a path box would then start a backup or a
/// restore), so without this Enter on a focused button did nothing. Enter
/// anywhere else is left as it was.
void enterPressesFocusedButton(QWidget* window);

} // namespace tavrell::vornick
