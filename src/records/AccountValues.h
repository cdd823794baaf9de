#pragma once

#include "positions/GetPortData.h"

#include <QDate>
#include <QString>

namespace tavrell {
class ChoiceCache;
class DBase;
class Visibility;
}
namespace tavrell::records {

enum class AccountValuesOutcome {
    Calculated,  ///< `values` hold the account's values on the day
    NotLoaded,   ///< the engine loaded no such account; the values stay as they were
    Failed,      ///< the engine could not calculate them; the values stay as they were
};

struct AccountValuesResult {
    AccountValuesOutcome outcome = AccountValuesOutcome::Calculated;
    /// The summary; its short value is stored positive, its debt is the one
    /// the caller gave (the trades carry no debt balance).
    positions::AccountValueSummary values;
    /// Why the values stay as they were, to show the user; empty when the
    /// engine's messages say it.
    QString message;
    /// What the engine had to tell the user (its errors among them), in order.
    positions::EngineMessages engineMessages;
};

/// The current values of investment account `accountId` from its whole
/// history up to `today`: market, long, short (as a positive amount),
/// money-market and free cash. An account without trades is worth 0. The
/// stored debt balance `debt` is handed back unchanged. Reads only.
AccountValuesResult CalculateAccountValues(DBase& db, const ChoiceCache& choices, const Visibility& visibility,
                                           int accountId, const QDate& today, const Currency& debt);

} // namespace tavrell::records
