#pragma once

#include <QString>
#include <optional>

namespace tavrell::shell {

// What a record view asks and answers about the record it shows, without a
// window: the record views' session and their dialogs share it.

/// How a view's Find ended.
enum class FindOutcome {
    Shown,      ///< the record is shown
    Kept,       ///< nothing else is shown: the view keeps what it showed
    New,        ///< the user asked for a new record, which the view started
    Cancelled,  ///< the user cancelled the Find dialog
};

/// "<record> has changed.  Do you wish to save changes?", `record` naming
/// the record as "Account 1001".
QString changedRecordQuestion(const QString& record);

/// The save question of a record view with changes: `question` titled
/// "Save?" with Yes, No and Cancel. Yes: nothing, the caller saves. No: the
/// edits are dropped (`changed` cleared) and true, the caller goes on
/// without saving. Cancel: false, the user stays with the edits.
std::optional<bool> askSaveChanges(const QString& question, bool& changed);

} // namespace tavrell::shell
