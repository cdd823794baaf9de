#pragma once

#include "foundation/Currency.h"
#include "trading/PostingResult.h"
#include "trading/Transaction.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tavrell {
class DBase;
class RecSet;
}

namespace tavrell::trading {

/// The ids of the pseudo products "***CASH***" and "***DEBT***"; 0 until found.
struct CashDebtIds {
    qint32 cashProductId = 0;
    qint32 debtProductId = 0;
};
/// The ids the program found, kept for the rest of its run.
CashDebtIds& sessionCashDebtIds();

/// What `LoadCashDebtIds` did not find.
enum class CashDebtLookup : int { Found = 0, NoCash = 1, NoDebt = 2 };

/// Looks up the pseudo products whose ids are still 0 (an id once found is
/// not looked up again; a missing one is at the next call). NoDebt wins
/// when both are missing. Throws DbError when a read fails.
CashDebtLookup LoadCashDebtIds(DBase& db, CashDebtIds& ids = sessionCashDebtIds());

/// The cash a trade moves, before its sign: its net value on the traded
/// quantity without the option multiplier, fees added for paying types and
/// taken off for receiving ones, at the carry price. Zero for the types
/// that move no cash.
Currency cashAmountOf(const Transaction& trade);

/// The signed change of the account's cash, positive when cash comes in;
/// `reverse` undoes the trade. Both throw AmountOutOfRange for an amount too
/// large to hold.
Currency CalcCashChange(const Transaction& trade, bool reverse);

/// Begins (AddNew, not stored) on `rsTrans` the trade of the account's cash
/// fund that carries the cash of `trade`: a sale of the fund when the trade
/// pays (`CalcCashChange` negative, also for a negative income), a purchase
/// when it receives, of the cash change's size in units at 1.0,
/// linked to the trade by its id (`cashofid`, when the trade has one).
/// False, with nothing begun, when the cash amount is zero or the type moves
/// no cash. Throws DbError from the cursor.
bool MakeCashFundTrans(RecSet& rsTrans, const Transaction& trade, qint32 cashFundId);

/// The fund rows a trade made, as `deleteCashFundRows` found and deleted them.
struct DeletedFundRows {
    QList<qint32> ids;          ///< the rows deleted
    QList<qint32> relievedLots; ///< the fund lots the deleted fund sales had relieved
};

/// Thrown when the fund rows of a trade cannot go because later fund sales
/// relieved the fund purchase among them: `sales` describes each of those
/// sales (date, units, the trade whose cash it carries). Nothing is deleted.
struct FundPurchaseSold {
    QStringList sales;
    /// "The cash of this trade bought units of the cash fund that later trades sold: ..."
    QString message() const;
};

/// Deletes the fund rows `MakeCashFundTrans` made for `trade` (its id set):
/// every row linked to it, however the posting split a fund sale over the
/// fund's lots. A trade whose fund rows an older office kept unlinked
/// (`linkFundRows` could not tell them apart) finds one unlinked row of the
/// account and fund with the fund row's type, the trade's date, the time it
/// was entered (which a fund row copies) and exactly the cash amount, so
/// that two equal trades of one day keep one fund row each. The caller replays `relievedLots`. Runs in the caller's
/// transaction (a savepoint inside it). Throws FundPurchaseSold, or DbError
/// when a statement is refused; nothing is deleted then.
DeletedFundRows deleteCashFundRows(DBase& db, const Transaction& trade, qint32 cashFundId);

/// Why the row `rowId` cannot be deleted by itself without leaving a
/// trade's cash carried by nothing: it is the cash-fund row of a trade that
/// still exists (linked by `cashofid`), which goes only with its trade; or
/// it is a lot of the fund whose units the fund sales of such trades took
/// (listed as FundPurchaseSold lists them). Nothing for any other row, also
/// a fund row an older office kept unlinked or whose trade is gone.
/// Throws DbError.
std::optional<QString> fundRowDeleteRefusal(DBase& db, qint32 rowId);

/// deleteCashFundRows for a caller without a transaction of its own: returns
/// the id of the first deleted row, or 0 when there was none to delete or
/// none was made. A refusal shows "Unable to delete the corresponding 'Cash
/// Fund' transaction. (...)", deletes nothing and returns 0.
qint32 delete_cash_transaction(DBase& db, const Transaction& trade, qint32 cashFundId);

/// After the fund sale of a trade could not be posted (LotTooSmall,
/// NoOpenLots, ExceedsOpenLots): abandons the begun fund row, tells the user
/// that the fund holds too little and returns CashFundTooSmall; any other
/// result is returned as it is and nothing is shown.
PostingResult nHandleCashPostingError(RecSet& rsTrans, PostingResult result, const Transaction& trade);

} // namespace tavrell::trading
