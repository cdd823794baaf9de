#pragma once

class QWidget;

namespace tavrell::activities {

/// Wires the activities into the program: the alarm list is loaded and
/// checked at logon, checked by the main window's alarm timer, and each due
/// alarm shown in `frmAlarm` over `mainWindow`. Call once, after the main
/// window exists and before the logon.
void installActivities(QWidget& mainWindow);

} // namespace tavrell::activities
