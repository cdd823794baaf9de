#pragma once

#include "foundation/Visibility.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tavrell {
class ChoiceCache;
class DBase;
}

namespace tavrell::performance {

/// How the accounts of a month or a range are set up for valuing (life
/// mode always sets each account up alone: each has a range of its own).
enum class BalanceSaveSetUp {
    /// Together when every account is saved, alone when one is.
    ByEngine,
    /// All the accounts on one engine (SetUpHistoryOfAccounts): their
    /// opening cash in one read, their lots in one forward pass in account
    /// order, the products and each month's prices read once for them all.
    Together,
    /// Each account on an engine of its own (GetPortData2 over its range).
    AccountByAccount,
};

/// What a month-end history save is asked.
struct BalanceSaveRequest {
    /// 0 saves every investment account; another id that account only.
    qint32 accountId = 0;
    /// Take each month's cash from the account row (cash less debt as they
    /// stand now) instead of working it out from the transactions.
    bool readCash = false;
    /// Both null: life mode, every account from its first month to its
    /// last. Otherwise from the month of `start` to the latest month whose
    /// last day is not after `end`.
    QDate start;
    QDate end;
    /// Whose accounts the user may see: the others are skipped, never valued.
    Visibility visibility;
    /// Every way gives the same rows.
    BalanceSaveSetUp setUp = BalanceSaveSetUp::ByEngine;
    /// Set up together: the accounts whose lots one read brings (0: a
    /// hundred). Every number gives the same rows.
    qint32 accountsPerRead = 0;
    /// Set up together: the connections of their own that read the lots of
    /// the coming accounts while the accounts before are valued (-1: as
    /// suits the engine and the machine; 0: the save's own connection
    /// reads them). Every number gives the same rows.
    int lotReaders = -1;
};

/// How a save shows its progress and learns of a cancel; every member may
/// be left empty. The cancel request is read before each account and each
/// month, so the six rows of a month are always written together.
struct BalanceSaveProgress {
    /// The number of accounts the save will go through.
    std::function<void(qint32 accounts)> accountsFound;
    /// An account starts: its number and the months of its range (0 or less
    /// when the range holds no complete month, or in life mode before the
    /// range is known).
    std::function<void(const QString& accountNumber, qint32 months)> accountStarted;
    /// A month end of the current account is valued and its rows are written.
    std::function<void(const QDate& monthEnd)> monthSaved;
    /// An account is done, saved or skipped.
    std::function<void()> accountDone;
    std::function<bool()> cancelRequested;
};

enum class BalanceSaveStatus {
    Done,      ///< every account gone through
    Cancelled, ///< stopped on request; what was done before is kept
    NoAccount, ///< nothing matched; nothing written
    Failed,    ///< an error: nothing of this save is kept
};

struct BalanceSaveResult {
    BalanceSaveStatus status = BalanceSaveStatus::Done;
    /// Accounts whose every month of the range was written.
    qint32 accountsSaved = 0;
    /// The account a cancel stopped between its months after some were
    /// written (0 or 1); its later months are left as they were.
    qint32 accountsSavedInPart = 0;
    /// Accounts the position engine did not load (not visible to the user,
    /// or a failure of their set-up): nothing is written for them.
    qint32 accountsNotLoaded = 0;
    /// Accounts whose range holds no complete month, or in life mode
    /// without an opening date and without a trade of their own.
    qint32 accountsWithoutMonths = 0;
    qint32 monthsSaved = 0;
    qint32 rowsAdded = 0;
    qint32 rowsReplaced = 0;
    /// What to tell the user: no account, or the error. Empty otherwise.
    QString message;
};

/// Writes the month-end history of investment accounts into table
/// `balance`: for every month end of each account's range the six rows of
/// the BalTypes 0 to 5 from AccountHistory, each replacing the row of the
/// same account, month end (compared as a date) and type when there is one
/// (the first by id when an older build left two), otherwise added.
///
/// The whole save is one transaction: a cancel commits the months already
/// done, an error rolls everything back and says so. Rows are found in one
/// read per account (one for all accounts when a period is saved) and
/// written set-wise; the accounts are set up as `BalanceSaveRequest::setUp` says.
BalanceSaveResult DoBalanceSave(DBase& db, const ChoiceCache& choices, const BalanceSaveRequest& request,
                                const BalanceSaveProgress& progress = {});

/// The number of calendar months from the month of `start` to the month of
/// `end`, both counted; 0 or less when `end` lies in an earlier month.
qint32 calendarMonths(const QDate& start, const QDate& end);

} // namespace tavrell::performance
