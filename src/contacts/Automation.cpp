/*
 * Translates the step codes of an automation script into plans for the contact view: what to do,
 * which buttons to caption, whether the run stops and whether a contact must be shown.
 */
#include "contacts/Automation.h"

#include "shell/AutoScripts.h"

namespace tavrell::contacts {

ContactStepPlan contactStepPlan(int code)
{
    using shell::AutoStepCode;
    const QString next = QStringLiteral("Next");
    const QString cancel = QStringLiteral("Cancel");
    // A number that is no enumerator matches no case and falls through to the default plan, so a
    // bad code needs no check beforehand.
    switch (AutoStepCode(code)) {
    case AutoStepCode::Lookup:
        return {ContactStepAction::Lookup, {}, {}, false, false};
    case AutoStepCode::New:
        return {ContactStepAction::NewContact, {}, cancel, true, false};
    case AutoStepCode::ScheduleCommitment:
        return {ContactStepAction::ScheduleCommitment, {}, {}, false, true};
    case AutoStepCode::AddHistory:
        return {ContactStepAction::AddHistory, {}, {}, false, true};
    case AutoStepCode::AddCharge:
    case AutoStepCode::CreateBill:
    case AutoStepCode::RecordTransaction:
        return {ContactStepAction::Nothing, {}, {}, false, false};
    case AutoStepCode::ChangeFolder:
        return {ContactStepAction::ShowFolder, next, cancel, true, false};
    case AutoStepCode::Message:
        return {ContactStepAction::Message, next, cancel, true, false};
    // Known codes without a plan here: they get the default one, Unknown with no buttons and no
    // waiting.
    case AutoStepCode::AddRelatedDocument:
    case AutoStepCode::AddRelatedPerson:
    case AutoStepCode::PostTrade:
        break;
    }
    return {};
}

} // namespace tavrell::contacts
