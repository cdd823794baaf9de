#include "records/AccountValues.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Visibility.h"

#include <QDateTime>

namespace tavrell::records {

namespace {

const QDate HistoryStart(1920, 1, 1);

QString valuesUnchangedMessage()
{
    return QStringLiteral("The account values could not be calculated; the values shown are unchanged.");
}

} // namespace

AccountValuesResult CalculateAccountValues(DBase& db, const ChoiceCache& choices, const Visibility& visibility,
                                           int accountId, const QDate& today, const Currency& debt)
{
    AccountValuesResult result;
    result.values.debt = debt;
    positions::GetPortData engine(db, choices);
    positions::SetupRequest request;
    request.accounts = {accountId};
    request.start = HistoryStart;
    request.end = today;
    request.userId = 0;
    request.visibility = visibility;
    const positions::SetupResult setUp = engine.SetUp(request);
    switch (setUp) {
    case positions::SetupResult::SetUp:
        break;
    case positions::SetupResult::NoProduct:
        // No trade names a product: the account holds nothing, worth 0.
        return result;
    case positions::SetupResult::NoAccount:
        result.outcome = AccountValuesOutcome::NotLoaded;
        result.message = QStringLiteral("The account could not be loaded for the calculation (it may have been "
                                        "deleted, or you may not see its client); the values shown are unchanged.");
        return result;
    default:
        // The engine has shown what went wrong.
        result.outcome = AccountValuesOutcome::Failed;
        return result;
    }
    const qint32 selected = engine.nFirstTransactions(positions::TransactionSelection::AccountValue);
    if (selected == 0) {
        // Trades up to today that the selection did not return mean it failed:
        // zeros would overwrite real values.
        try {
            const bool traded =
                db.scalar(QStringLiteral("SELECT id FROM trans WHERE acc_id = ? AND transdate < ?"),
                          {accountId, QDateTime(today.addDays(1), QTime(0, 0))})
                    .isValid();
            if (traded) {
                result.outcome = AccountValuesOutcome::Failed;
                result.message = valuesUnchangedMessage();
            }
        } catch (const DbError& e) {
            result.outcome = AccountValuesOutcome::Failed;
            result.message = valuesUnchangedMessage() + QStringLiteral("\n\n") + e.text();
        }
        return result;
    }
    if (!engine.AssignAccountRecordData(result.values)) {
        result.outcome = AccountValuesOutcome::Failed;
        result.message = valuesUnchangedMessage();
        return result;
    }
    if (result.values.shortValue < Currency())
        result.values.shortValue = -result.values.shortValue;
    result.values.debt = debt;
    return result;
}

} // namespace tavrell::records
