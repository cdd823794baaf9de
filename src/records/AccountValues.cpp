#include "records/AccountValues.h"

#include "foundation/DBase.h"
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
    result.engineMessages = engine.takeMessages();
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
        result.outcome = AccountValuesOutcome::Failed;
        if (result.engineMessages.isEmpty())
            result.message = valuesUnchangedMessage();
        return result;
    }
    const qint32 selected = engine.nFirstTransactions(positions::TransactionSelection::AccountValue);
    result.engineMessages += engine.takeMessages();
    if (selected == 0) {
        // Nothing selected and nothing to tell: no trade up to today. A failed
        // selection tells why; zeros would then overwrite real values.
        if (!result.engineMessages.isEmpty()) {
            result.outcome = AccountValuesOutcome::Failed;
            result.message = valuesUnchangedMessage();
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
