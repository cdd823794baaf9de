/*
 * Words a record view's save question and turns the button pressed into an optional bool.
 */
#include "shell/RecordQuestions.h"

#include "foundation/AppMsgBox.h"

namespace tavrell::shell {

QString changedRecordQuestion(const QString& record)
{
    return record + QStringLiteral(" has changed.  Do you wish to save changes?");
}

// Test has_value() before the bool: an empty result means save first, not cancel.
std::optional<bool> askSaveChanges(const QString& question, bool& changed)
{
    const int answer = AppMsgBox(question, vbYesNoCancel | vbQuestion, QStringLiteral("Save?"));
    if (answer == vbCancel)
        return false;
    if (answer == vbNo) {
        changed = false;
        return true;
    }
    return std::nullopt;
}

} // namespace tavrell::shell
