#pragma once

#include <QString>

class QAction;
class QToolBar;
class QWidget;

namespace tavrell::shell {
struct ActionMenus;
}
namespace tavrell::records {

/// Puts `text` on the child window that hosts `view` (if any).
void setHostCaption(QWidget* view, const QString& text);

/// Adds a button to a view's actions toolbar: its command key in the data,
/// which comes back to the view's `tbClick`.
QAction* addViewButton(QToolBar* tb, const char* key, const char* text, const char* tip);

/// The Back and Forward buttons `addRecordButtons` made, for enabling.
struct ScrollButtons {
    QAction* back = nullptr;
    QAction* forward = nullptr;
};

/// The buttons every record view of this area offers: Find, Back, Forward,
/// New and Save, their tips naming the record (`noun`: "Account", "Product").
ScrollButtons addRecordButtons(QToolBar* tb, const QString& noun);

/// Captions the first action menu `title` and fills it with New, Save,
/// Find, Delete, Back, Forward and Properties; the second menu is hidden.
void fillRecordMenu(shell::ActionMenus& menus, const QString& title);

} // namespace tavrell::records
