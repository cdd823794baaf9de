#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace tavrell::shell {

// What the record views show alike: the buttons' commands and the child
// window's caption.

/// Runs the command of one of a view's buttons unless that button's previous
/// command is still running (`busy` is set meanwhile, so a second click that
/// reaches the view while a dialog of the first is open is ignored). A
/// database error the command throws is shown.
void RunButtonCommand(bool& busy, const std::function<void()>& command);

/// Runs `act` whenever the focus leaves `watched` (a new record is saved as
/// soon as its required fields are filled and one of them is left). The
/// watcher lives as long as `watched`.
void onFocusLeft(QWidget* watched, std::function<void()> act);

/// Shows `text` as the caption of the child window that holds `view`.
void SetViewCaption(QWidget* view, const QString& text);

/// The command key of "Refresh" (F5): the record shown and its tabs are read
/// again, so that what another workstation saved meanwhile shows.
inline constexpr const char* RefreshKey = "Refresh";
/// Adds "&Refresh" with F5 at the end of a record view's action menu, once.
QAction* addRefreshItem(QMenu* menu);
/// The "&Refresh" item of a view's action menu; nullptr when it has none.
QAction* findRefreshItem(const QMenu* menu);

} // namespace tavrell::shell
