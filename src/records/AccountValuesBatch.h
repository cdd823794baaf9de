#pragma once

#include "foundation/Visibility.h"
#include "positions/EngineMessages.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::records {

/// What the batch tells its caller before each account: the number of
/// accounts done so far, how many there are, and the account in work
/// ("AccNum - Title"). The caller answers whether to go on: false stops the
/// batch before that account, and what was stored so far stays.
using AccountValuesProgress = std::function<bool(int done, int total, const QString& account)>;

struct AccountValuesBatchRequest {
    /// The day the values are worth, stamped into `ValSaveDate`.
    QDate today;
    /// Whose accounts the user may see; the others are skipped and counted.
    Visibility visibility;
    /// Asked before each account; may be empty.
    AccountValuesProgress progress;
    /// How many accounts one engine set-up serves. The engine holds every
    /// trade of its accounts: small groups keep its memory warm and small,
    /// and still save most of the set-ups' round trips (see
    /// bench_account_values: 10 is the fastest on both engines).
    int accountsPerSetUp = 10;
};

struct AccountValuesBatchResult {
    int accounts = 0;  ///< investment accounts found
    int stored = 0;    ///< rows written with their new values
    int notLoaded = 0; ///< skipped: the engine did not load them (contact not visible)
    int notStored = 0; ///< skipped: their row could not be written (held elsewhere, refused)
    int notCalculated = 0; ///< skipped: the engine could not value them (it said why)
    bool cancelled = false;
    /// Why the run stopped early or could not store; empty when it went through.
    QString error;
    /// What the position engine had to tell the user, in order.
    positions::EngineMessages engineMessages;
};

/// Recalculates the stored values of every investment account (`files`
/// rows with `intype` 2) from its whole history up to `today`, as the
/// account view's "Calculate" does for one: market, long, short (stored
/// positive), money-market and free cash, and `ValSaveDate`. The stored
/// debt balance is never touched: the trades carry none.
///
/// One engine set-up serves a group of accounts (`accountsPerSetUp`); the
/// rows go back a few hundred per statement in one transaction, each batch
/// in a savepoint. A cancel, or a set-up that fails, keeps what was stored
/// before it. A batch that
/// fails is written again row by row, so a row that cannot be stored is
/// rolled back alone, skipped and counted, and the others are kept. An
/// account the engine does not load, or cannot value (its group is then
/// worked out again one account at a time), keeps its values and is counted;
/// the run goes on with the next.
AccountValuesBatchResult RecalculateAccountValues(DBase& db, const ChoiceCache& choices,
                                                  const AccountValuesBatchRequest& request);

} // namespace tavrell::records
