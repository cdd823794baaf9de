#pragma once

#include "shell/ChangeCheck.h"
#include "trading/CashOfTrade.h"
#include "trading/Posting.h"
#include "trading/PostingResult.h"
#include "trading/Transaction.h"

#include <QDate>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::trading {

// Editing and deleting posted trades. Each edit or delete is one database
// transaction: the trade row, its closes, the lot they relieve, the
// cash-fund rows and the account's cash land together or not at all, and a
// failure leaves every row and the cash as they were. Questions are asked
// before the transaction begins and messages shown after it ended. The
// account's date of last trade is neither moved nor rolled back.

/// Deletes the trade of the cursor's current row (any cursor whose row has
/// the trade's id) with what hangs on it: a lot's closes (after "Continue?"
/// under "Transaction Deleting"), the replay of the lot a deleted close had
/// relieved, and, on an account with "Closed Cash", the trade's cash (free
/// cash taken back, or its cash-fund row deleted and the fund lot that row
/// relieved replayed). False when the user declined, when the account row is
/// gone (nothing shown) or after an error (shown); nothing is changed then.
bool DeleteTheTrade(DBase& db, RecSet& rsTrans, const QDate& today = QDate::currentDate(),
                    const CashDebtIds& ids = sessionCashDebtIds());

/// DeleteTheTrade for the user of `access`: refused with the message of
/// `postingRightsRefusal` (posting, the right to the trades of the account's
/// client or other contact, an account the user may see) before anything is
/// asked or changed. Seeing a trade does not make it the user's to delete.
bool DeleteTheTradeAllowed(DBase& db, const shell::RecordAccess& access, RecSet& rsTrans,
                           const QDate& today = QDate::currentDate(), const CashDebtIds& ids = sessionCashDebtIds());

/// Stores the edit of a posted trade: `rsTrans` stands on the trade's row in
/// edit with the new values, `before` is the trade as it was. The old trade's
/// cash is taken back (its cash-fund row removed) and the new trade's cash
/// applied; a lot's closes follow it (replayed, re-pointed to a new product
/// or account, their cash moved to the new account) or are deleted after
/// "Continue?" under "Changed Transaction" when the lot becomes another type;
/// a close's old lot is replayed without it. Returns Done, AccountMissing
/// (also when no account row is found), EditNotSupported (17, 38 to 46),
/// EditLeavesClosesShort, the refusals of the closing step, AccountFailed or
/// StoreFailed after a message, CashFundTooSmall (stored, told), and Done
/// with nothing stored after No or for an unchanged cash type of an account
/// without "Performance". On anything but Done and CashFundTooSmall nothing
/// is stored and the row is left in edit for the caller to end.
PostingResult EditTheTrade(DBase& db, RecSet& rsTrans, const Transaction& before,
                           const QDate& today = QDate::currentDate(), const CashDebtIds& ids = sessionCashDebtIds());

/// What the posting dialog's edit came to.
struct CheckedEdit {
    bool declined = false; ///< another user changed the row and the user chose not to overwrite it: nothing stored
    PostingResult result = PostingResult::Done;
};

/// EditTheTrade with the guard against overwriting another user's change:
/// the row is compared with `snapshot` (taken when the edit began) and the
/// user asked before anything is locked, then compared again inside the
/// edit's own transaction, which locks the row (SaveWithChangeCheck). After
/// a stored edit the snapshot holds the row as written. A bond trade's
/// `accrued` interest (not 0) is posted as its own row (AccruedInterestTrade)
/// in the edit's transaction: when that row is refused, or cannot be
/// written, the edit is not kept either and the row's refusal is the result.
CheckedEdit EditTheTradeChecked(DBase& db, RecSet& rsTrans, const Transaction& before,
                                shell::RecordSnapshot& snapshot, const QDate& today = QDate::currentDate(),
                                const CashDebtIds& ids = sessionCashDebtIds(), Currency accrued = Currency());

/// Moves the cash of `trade` into the account (or takes it back out with
/// `reverse`) when the account has "Closed Cash": free cash by a relative
/// update, or a trade of the cash fund posted (reversing removes the fund
/// row the trade made and replays the fund lot that row relieved). Returns
/// Done, CashFundTooSmall after telling the user, or StoreFailed after
/// "Error accessing the Account ..." / "Error Posting to Cash Fund. (...)".
/// Runs in one transaction of its own.
PostingResult nChangeAccountCash(DBase& db, const PostingAccount& account, const Transaction& trade, bool reverse,
                                 const QDate& today = QDate::currentDate(),
                                 const CashDebtIds& ids = sessionCashDebtIds());

} // namespace tavrell::trading
