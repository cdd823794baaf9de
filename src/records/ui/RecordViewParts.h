#pragma once

#include <QString>

class QAction;
class QToolBar;
class QWidget;

namespace tavrell::records {

/// Puts `text` on the child window that hosts `view` (if any).
void setHostCaption(QWidget* view, const QString& text);

/// Adds a button to a view's actions toolbar: its command key in the data,
/// which comes back to the view's `tbClick`.
QAction* addViewButton(QToolBar* tb, const char* key, const char* text, const char* tip);

} // namespace tavrell::records
