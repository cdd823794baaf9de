#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::contacts {

/// Wires the contacts into the program: registers the contact view for
/// `ViewKind::Contacts`, so that the File menu, the left toolbar, Find, the
/// recent lists and `OpenWindow` open it.
void installContacts(shell::ProgramContext& program);

struct HistoryReminder;
/// How a history entry's "Remind..." opens the activity editor; installed by
/// the activities. Without it the history dialog shows no Remind button.
void setHistoryReminder(std::function<bool(const HistoryReminder& reminder, QWidget* owner)> reminder);

} // namespace tavrell::contacts
