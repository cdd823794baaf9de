#pragma once

#include "shell/RecordQuestions.h"
#include "foundation/Rights.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace tavrell::controls {
class LUText;
}

namespace tavrell::shell {

// What the record views show alike: the buttons' commands and the child
// window's caption.

/// Runs the command of one of a view's buttons unless that button's previous
/// command is still running (`busy` is set meanwhile, so a second click that
/// reaches the view while a dialog of the first is open is ignored). A
/// database error the command throws is shown.
void RunButtonCommand(bool& busy, const std::function<void()>& command);

/// Runs `save` whenever the user leaves one of `boxes` (a new record is
/// saved as soon as its required fields are filled and one of them is
/// left). The focus a message box or a menu takes over a box is no leaving,
/// and a focus change while `save` runs (its own questions and messages)
/// starts no second save. The watcher lives as long as the first box.
void saveOnFocusLeft(std::initializer_list<QWidget*> boxes, std::function<void()> save);
/// The same with the client's lookup among the boxes: a name typed in
/// `client` is looked up before anything is saved, and its `Changed`, which
/// the view answers with the save, saves instead. Saved with the client
/// shown before, a client deleted meanwhile was refused again at every
/// leaving and the name typed over it never looked up.
void saveOnFocusLeft(controls::LUText& client, std::initializer_list<QWidget*> boxes, std::function<void()> save);

/// Tells the user that a right is missing (the program's `ShowNoAccess`).
using NoAccessHook = std::function<void(Right right)>;
/// Tells the user through `showNoAccess` that `right` is missing; nothing
/// when it is unset or no right is missing.
void refuseRight(const NoAccessHook& showNoAccess, std::optional<Right> right);

/// The Find dialog of a view: the user picks a record (its id in `id`, 1
/// returned), asks for a new one (0) or cancels (-1); `showNew` offers New.
using RecordPicker = std::function<int(int& id, bool showNew, QWidget* owner)>;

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
