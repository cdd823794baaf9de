#pragma once

#include "foundation/Rights.h"

#include <QString>
#include <functional>
#include <optional>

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

/// Tells the user that a right is missing (the program's `ShowNoAccess`).
using NoAccessHook = std::function<void(Right right)>;
/// Tells the user through `showNoAccess` that `right` is missing; nothing
/// when it is unset or no right is missing.
void refuseRight(const NoAccessHook& showNoAccess, std::optional<Right> right);

/// The Find dialog of a view: the user picks a record (its id in `id`, 1
/// returned), asks for a new one (0) or cancels (-1); `showNew` offers New.
using RecordPicker = std::function<int(int& id, bool showNew, QWidget* owner)>;

/// How a view's Find ended.
enum class FindOutcome {
    Shown,      ///< the record is shown
    Kept,       ///< nothing else is shown: the view keeps what it showed
    New,        ///< the user asked for a new record, which the view started
    Cancelled,  ///< the user cancelled the Find dialog
};

/// What a view's Find is asked for.
struct FindRequest {
    int id = 0;            ///< the record to show; 0: the user picks one
    bool inLoad = false;   ///< the view is opening
    bool showNew = true;   ///< the Find dialog offers New
    QWidget* owner = nullptr;
};

/// The Find of a record view, once the record shown is settled: record
/// `request.id`, or for 0 the one the user picks with `pick` (none: as if
/// cancelled), is shown with `show` (false: it could not be). New in the
/// dialog starts a new record with `startNew`, and so does Cancel while the
/// view opens, so that it never stands empty.
FindOutcome findRecord(const FindRequest& request, const RecordPicker& pick, const std::function<void()>& startNew,
                       const std::function<bool(int id)>& show);

/// Shows saved record `id` through `load`, which loads the record `shownId`
/// names: `shownId` becomes `id` for it and goes back to the record still
/// shown when the load fails, so that a later save never writes what the
/// view shows into another row. False when the load failed.
bool showRecordById(int& shownId, int id, const std::function<bool()>& load);

/// "<record> has changed.  Do you wish to save changes?", `record` naming
/// the record as "Account 1001".
QString changedRecordQuestion(const QString& record);

/// The save question of a record view with changes: `question` titled
/// "Save?" with Yes, No and Cancel. Yes: nothing, the caller saves. No: the
/// edits are dropped (`changed` cleared) and true, the caller goes on
/// without saving. Cancel: false, the user stays with the edits.
std::optional<bool> askSaveChanges(const QString& question, bool& changed);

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
