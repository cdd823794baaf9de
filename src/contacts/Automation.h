#pragma once

#include <QString>

namespace tavrell::contacts {

/// What the contact view does with a step code of an automation script.
enum class ContactStepAction {
    Unknown,            ///< "Unknown automation command." and the run ends
    Lookup,             ///< the Find dialog; the run ends when nothing is found
    NewContact,         ///< a new contact; the run waits until it is saved
    ScheduleCommitment, ///< the activity editor on a new commitment of the contact
    AddHistory,         ///< the history dialog on a new entry of the contact
    ShowFolder,         ///< shows a tab (folder presentation) and waits for Next
    Message,            ///< only the instructions; waits for Next
    Nothing,            ///< only the instructions; the run goes on at once
};

/// How the step window shows a step and what the view does with it.
struct ContactStepPlan {
    ContactStepAction action = ContactStepAction::Unknown;
    QString nextCaption;    ///< empty: no Next button
    QString cancelCaption;  ///< empty: no Cancel button
    /// The run stops after the step until the user clicks Next, or the contact is saved.
    bool waits = false;
    /// The step works on the contact shown and cannot run without one.
    bool needsContact = false;
};

/// The plan of step code `code` (an `AutoStepCode`) in the contact view.
ContactStepPlan contactStepPlan(int code);

} // namespace tavrell::contacts
