#include "contacts/Automation.h"

#include "foundation/DateMath.h"
#include "shell/AutoScripts.h"

#include <QDateTime>

namespace tavrell::contacts {

ContactStepPlan contactStepPlan(int code)
{
    using shell::AutoStepCode;
    const QString next = QStringLiteral("Next");
    const QString cancel = QStringLiteral("Cancel");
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
    case AutoStepCode::AddRelatedDocument:
    case AutoStepCode::AddRelatedPerson:
    case AutoStepCode::PostTrade:
        break;
    }
    return {};
}

QDate commitmentDay(const QDate& baseDate, int days, int countWeekend, int toMonday)
{
    return AddDateInterval(QDateTime(baseDate, QTime(0, 0)), 0, days, countWeekend == 1, toMonday == 1).date();
}

QString finishedText(const QString& title)
{
    return QStringLiteral("You have finished \"") + title
           + QStringLiteral("\".  Would you like to repeat the automation or are you finished?");
}

} // namespace tavrell::contacts
