#pragma once

#include "contacts/ui/ContactCommitments.h"

#include <QString>
#include <functional>
#include <memory>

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
struct HistoryDialogContext;

/// The history dialog's context for the logged-on user's session.
HistoryDialogContext sessionHistoryContext();

/// How a history entry's "Remind..." opens the activity editor; installed by
/// the activities. Without it the history dialog shows no Remind button.
void setHistoryReminder(std::function<bool(const HistoryReminder& reminder, QWidget* owner)> reminder);

/// How the contact views made from now on dial a person's number; installed
/// by the dialler. Without it the phone buttons offer no call.
void setContactDialer(std::function<void(const QString& person, const QString& number)> dialer);

/// Hands the contact views made from now on the maker of their commitments
/// list; the schedule's install calls it. Without one the view offers no
/// commitments panel.
void setContactCommitmentsMaker(std::function<std::unique_ptr<ContactCommitments>(QWidget* parent)> maker);

} // namespace tavrell::contacts
