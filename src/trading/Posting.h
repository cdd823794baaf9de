#pragma once

#include "foundation/Currency.h"
#include "trading/CashOfTrade.h"
#include "trading/PortfolioCodes.h"
#include "trading/PostingResult.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
class DbError;
class RecSet;
}

namespace tavrell::trading {

/// The columns of an investment account (a `files` row) that posting reads.
struct PostingAccount {
    qint32 id = 0;
    QString accNum;
    bool performance = false; ///< cash-only types are posted to the account only when set
    bool closedCash = false;  ///< trades move the account's cash
    Currency cashBal;         ///< free cash
    qint32 cashFund = 0;      ///< the product holding the cash; 0 or "***CASH***" for free cash
    QDateTime lastTrade;      ///< invalid when Null

    /// Whether the cash is kept as free cash in `cashbal` rather than in a fund.
    bool keepsFreeCash(const CashDebtIds& ids) const { return cashFund == 0 || cashFund == ids.cashProductId; }
};

/// Reads the account row; nullopt when there is none. Inside a transaction on
/// PostgreSQL the row stays locked until the transaction ends (on SQLite the
/// transaction holds the write lock already), so that two workstations
/// posting to one account take their turns. Throws DbError.
std::optional<PostingAccount> readPostingAccount(DBase& db, qint32 acctId);
/// Whether product `prodId` exists. Inside a transaction on PostgreSQL the
/// row stays key-share locked to its end, so that it is not deleted under a
/// trade being stored (on SQLite the transaction holds the write lock already).
bool productExists(DBase& db, qint32 prodId);

/// Locks the account rows `acctIds` in the ascending order of their ids,
/// inside the caller's transaction (PostgreSQL; on SQLite the transaction
/// holds the write lock already). The first step of every write that
/// touches accounts and their trades: accounts first, by id, then their
/// trades and lots, so that two writers never wait for each other in a
/// circle (docs/ARCHITECTURE.md, "One lock order"). Throws DbError.
void lockAccounts(DBase& db, const QList<qint32>& acctIds);

/// lockAccounts for every account with a trade of product `prodId`, for the
/// writes that change a product's lots across accounts (a split, a new
/// factor). Throws DbError.
void lockAccountsTrading(DBase& db, qint32 prodId);

/// Adds `change` to the account's free cash where the database holds it
/// (`cashbal = cashbal + change`), so that no concurrent posting's cash is
/// lost, and stamps the row's audit columns. `account` is the row as read
/// in the posting's transaction. Throws AmountOutOfRange, before writing,
/// when the cash would leave the range of money (the engines would wrap it
/// or turn it into a float); throws DbError.
void addFreeCash(DBase& db, const PostingAccount& account, Currency change);

// The posting engine. Both entry points take a cursor over `trans` whose
// current row is a trade begun (AddNew) or put in edit and filled, not yet
// stored. Everything a posting writes (the trade row or rows, the lots it
// relieves, the cash-fund trade and the account row) lands in one database
// transaction or not at all; messages are shown after it has ended, so that
// no lock is held while the user reads them. After a failure the cursor may
// still list rows that were rolled back: re-query it.
//
// A posting the database refuses as busy (a deadlock it broke, a lock not
// had in time) is rolled back and run again, the cursor put back as it was
// (`runRetryingBusy`); still refused, the user is told in words that another
// workstation is busy with the same records. Inside a caller's transaction
// the busy DbError reaches the caller, whose operation is the one rerun.
//
// Results: Done (0) stored with its consequences, or a type the engine does
// not post (39 to 46), nothing stored; CashOnlyNotPosted (1), LotTooSmall to
// ExceedsOpenLots (100 to 103), AccountMissing (104): nothing stored;
// AccountFailed (107) and StoreFailed (108): nothing stored, after the
// engine's own message; CashFundTooSmall (150): the trade and its last-trade
// date are stored, the fund could not be sold for it (the fund sale alone is
// rolled back) and the user has been told.

/// Posts the trade at the level of its account: finds the account, decides
/// whether the trade may be stored, stores it with its lots (post_trade),
/// moves the account's cash (free cash or a trade of its cash fund) and, for
/// market trades, its date of last trade. A Reinvestment (38) is stored as a
/// Purchase flagged Reinvest. Throws AmountOutOfRange, with the posting's
/// transaction dropped and nothing stored, when an amount of the trade or
/// the account's cash after it would leave the range of money.
[[nodiscard]] PostingResult PostTheTrade(DBase& db, RecSet& rsTrans, const QDate& today = QDate::currentDate(),
                           const CashDebtIds& ids = sessionCashDebtIds());

/// Where a posting keeps its rows until it commits.
enum class PostingScope {
    OwnTransaction,   ///< a transaction (a savepoint inside the caller's) of its own
    /// the caller's open savepoint, without one of its own: for a caller that
    /// rolls that savepoint back on any result but Done and CashFundTooSmall
    /// (a global posting's holder), so that a refusal keeps none of its rows.
    /// Outside a transaction the posting opens its own all the same.
    CallersSavepoint,
};
/// PostTheTrade keeping its rows where `scope` says.
[[nodiscard]] PostingResult PostTheTrade(DBase& db, RecSet& rsTrans, const QDate& today, const CashDebtIds& ids,
                                         PostingScope scope);

/// PostTheTrade followed, when `accrued` is not 0, by the trade's accrued
/// interest as a second row (AccruedInterestTrade) begun on the same cursor,
/// both in one transaction: when the interest row is refused neither row is
/// kept and its result is returned, so that posting again does not store the
/// trade twice. An account that records no flows takes the trade without
/// the interest row (Done). The result is the trade's otherwise.
[[nodiscard]] PostingResult PostTheTradeWithInterest(DBase& db, RecSet& rsTrans, Currency accrued,
                                       const QDate& today = QDate::currentDate(),
                                       const CashDebtIds& ids = sessionCashDebtIds());

/// The "Interest Income" row of a bond trade's accrued interest: the trade's
/// values with the interest as its quantity at the price 1.0 (negated for a
/// Purchase, Deliver In and Deliver In To Client, which pay it), nothing on
/// hand, no fees, no lot named, factor 1.0 and no yields.
Transaction AccruedInterestTrade(const Transaction& trade, Currency accrued);

/// Stores the trade row with its lot consequences and nothing else: a new
/// lot (types 0 to 5, replayed through the product's later splits when it is
/// back-dated), a cash-only row with nothing on hand (17 to 37), or the
/// closing step for a close (6 to 16). Returns Done, LotTooSmall to
/// ExceedsOpenLots or StoreFailed (after "Unable to Post a Trade. (...)").
/// Runs in its own transaction (a savepoint inside the caller's).
[[nodiscard]] PostingResult post_trade(DBase& db, RecSet& rsTrans, const QDate& today = QDate::currentDate());

namespace detail {

/// A step of posting that could not be carried out; the outermost operation
/// shows `text` under `title` (when not empty) once its transaction ended.
struct PostingStop {
    PostingResult result;
    QString text;
    QString title;
};

/// post_trade inside the caller's transaction: throws PostingStop (108 with
/// its message) instead of showing anything. `storedId` receives the stored
/// row's id: the key its insert returned, or the id of a row in edit.
/// `scope` PostingTransaction leaves out the row's own savepoint, for the
/// posting whose transaction keeps nothing of it on any result but Done.
enum class StoreScope { OwnSavepoint, PostingTransaction };
PostingResult storeTradeRow(DBase& db, RecSet& rsTrans, const QDate& today, qint32* storedId = nullptr,
                            StoreScope scope = StoreScope::OwnSavepoint);
/// The id of the row storeTradeRow stored: `editedId` for a row in edit,
/// else the key of its insert, waited for here (inside a transaction the
/// insert is not waited for when sent). A refusal of the insert throws
/// PostingStop as storeTradeRow does.
qint32 storedKey(RecSet& rsTrans, qint32 editedId);
/// The stop storeTradeRow throws for a row the database refused.
PostingStop storeStop(const DbError& e);
/// Whether `e` is the refusal of a row's insert into trans, which may come
/// with a statement after the one that stored it.
bool isTradeRowInsert(const DbError& e);

/// The cash-fund trade for `trade`: begun, posted in a savepoint of its own
/// and, when the fund cannot give what the trade needs, rolled back alone.
/// Returns Done, a refusal of the fund sale (100 to 103: the caller tells the
/// user through nHandleCashPostingError after its transaction) or throws.
PostingResult postCashFundTrade(DBase& db, RecSet& rsTrans, const Transaction& trade, qint32 cashFund,
                                const QDate& today);

/// The accrued interest of `trade` (stored already, with its id) as a row of
/// its own (AccruedInterestTrade) begun on `rsTrans` and posted inside the
/// caller's transaction. Returns Done, also when the account records no
/// flows (no row then), or the refusal of the row; `fundShort` is set when
/// only its fund sale was refused (the row stands). `interest` receives the
/// row as posted. Throws PostingStop.
PostingResult postAccruedInterest(DBase& db, RecSet& rsTrans, const Transaction& trade, Currency accrued,
                                  const QDate& today, const CashDebtIds& ids, Transaction& interest, bool& fundShort);

/// Shows a stop's message, if any, and returns its result.
PostingResult report(const PostingStop& stop);

/// The stop for a DbError met under `title`: the busy refusal in words
/// (after its retries), otherwise `what` followed by the error's
/// description in brackets.
PostingStop errorStop(PostingResult result, const QString& what, const QString& title, const DbError& e);

} // namespace detail

} // namespace tavrell::trading
