#pragma once

#include "foundation/Visibility.h"
#include "trading/GlobalPostingRows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::trading {

/// What the Global Postings window answers while a run goes on.
class GlobalPostingHost {
public:
    virtual ~GlobalPostingHost() = default;
    /// Lets a pending click on Cancel be handled; true when the user confirmed
    /// stopping the run.
    virtual bool CancelRequested() = 0;
    /// Lets a pending click on Cancel be handled and tells whether there was
    /// one, without asking anything (the run asks through CancelRequested
    /// once its transaction has ended).
    virtual bool CancelClicked() { return false; }
    /// Whether to post to this holder (the user may be asked). A user who
    /// stops the run in the question answers false and leaves a click on
    /// Cancel pending (CancelClicked): the run then asks CancelRequested,
    /// and on No asks about this holder again.
    virtual bool ConfirmAccount(const HolderPosition& holder, const QString& symbol) = 0;
    /// Whether ConfirmAccount may ask the user; false when it answers Yes
    /// for every account without a word.
    virtual bool asksEachAccount() const { return true; }
    virtual void setProgress(int value, int maximum) = 0;
};

/// "Account ... holds ... units of ...", then a line feed and "Do you want
/// to post to this account?", quantities as plain numbers.
QString confirmAccountQuestion(const QString& accNum, double longQty, double shortQty, const QString& symbol);

/// The account number of a `files` row (bound id); nullopt when there is no
/// such row. Throws DbError.
std::optional<QString> readAccountNumber(DBase& db, qint32 acctId);

/// How a run ended.
enum class GlobalPostingEnd {
    Finished,    ///< every holder was handled; the run is stored
    Cancelled,   ///< the user stopped it; the holders posted before are stored
    Failed,      ///< an error: nothing of the run is stored but what a Cancel answered No committed (`posted`)
    NotAllowed,  ///< the user may not post: nothing was done
};

/// A holder the posting engine would not post to; none of its rows are stored.
struct RefusedHolder {
    qint32 acctId = 0;
    QString accNum;
    PostingResult result = PostingResult::Done;
};

struct GlobalPostingOutcome {
    GlobalPostingEnd end = GlobalPostingEnd::Finished;
    /// Holders whose rows are stored; when Failed, those committed before a
    /// Cancel answered No, which the failure after it did not undo.
    int posted = 0;
    QList<RefusedHolder> refused;
    QString error;                  ///< the error's description when Failed
    /// Accounts posted whose cash fund held too little to be sold for their
    /// rows (stored all the same), told once the run's transaction ended.
    QStringList fundShort;
};

/// One run of a global posting: posts one product's event to its holders.
///
/// The run is one database transaction and each holder a savepoint in it: a
/// holder's rows land together or not at all. When the posting engine
/// refuses a row, that holder alone is rolled back and named in the outcome;
/// an error rolls the whole run back; a cancel the user confirms keeps the
/// holders already posted and none after. Only holders the user may see,
/// and whose trades the user may post (right 27 for a client's account, 34
/// for any other), are posted; without right 81 nothing is.
///
/// Questions (the cancel check, the confirmation of each account) are all
/// asked first, while nothing is locked; the postings then run in the one
/// transaction without a pause, so that no other workstation waits for the
/// user's answers. A cancel the user confirms while being asked posts the
/// holders confirmed before it. Cancel clicked while the postings run ends
/// their transaction (what was posted is committed; an all-or-nothing run
/// rolls back) before the user is asked; on No the postings go on in a new
/// one (an all-or-nothing run starts over). The transaction takes the chosen holders'
/// accounts first, in the order of their ids (`lockAccounts`), and is run
/// again as a whole when the database refuses it as busy.
class GlobalPostingRun {
public:
    /// Writes one holder's rows; returns the first refusal of the engine, or Done.
    using HolderRows = std::function<PostingResult(GlobalPostingRows& rows, HolderPosition& holder)>;

    GlobalPostingRun(DBase& db, const shell::RecordAccess& access, GlobalPostingHost& host,
                     const QDate& today = QDate::currentDate(), const CashDebtIds& ids = sessionCashDebtIds());

    /// The condition a posting adds to its lots query on the column holding
    /// the account id, so that it reads only lots of visible accounts.
    Visibility::Condition holderCondition(QStringView acctColumn) const;

    /// Posts to each holder with a position, in the given order. Throws nothing:
    /// an error is the outcome's.
    GlobalPostingOutcome post(const PostingProduct& product, QList<HolderPosition> holders, const HolderRows& rows);
    /// The same for holders of several products, each of the product its
    /// `productId` names in `products` (a holder of another is passed over).
    GlobalPostingOutcome post(const QHash<qint32, PostingProduct>& products, QList<HolderPosition> holders,
                              const HolderRows& rows);

    /// Makes the run stand or fall as a whole, for an event that changes
    /// every holder's lots whether the holder is posted or not (a
    /// distribution's split): a confirmed cancel keeps nothing, a holder the
    /// user may not post (or not see) fails the run before anything is
    /// written, a holder the user answers No for fails it too, and `finish` runs after the last holder in the run's
    /// transaction (its DbError fails the run).
    void setAllOrNothing(std::function<void()> finish);

    /// Runs `first` in the run's transaction before the first holder is
    /// posted (again when the run is rerun): what the holders' rows must see
    /// written, such as a new factor on the lots. Its DbError fails the run.
    void setFirstStep(std::function<void()> first);

    /// A second question about each holder the user confirmed (a
    /// reinvestment of its income), asked straight after the account's, with
    /// the others before the transaction begins; its answer is the holder's
    /// `followUpYes` when the rows are written. A user who stops the run in
    /// it leaves a click on Cancel pending, as in the account question: the
    /// holder is then asked about again from its account question, or, the
    /// stop confirmed, not posted.
    using FollowUpQuestion = std::function<bool(const HolderPosition& holder, const QString& symbol)>;
    void setFollowUpQuestion(FollowUpQuestion question);

    /// A cancel the user confirms keeps nothing of the run (a new factor:
    /// the later holders' lots would carry it without their return), as in
    /// an all-or-nothing run; the other rules stay.
    void setCancelKeepsNothing();

    /// Whether nothing is asked about each holder: the host asks no question
    /// of an account and there is no follow-up question.
    bool asksNothingOfEachAccount() const;

    /// For an all-or-nothing run that asks nothing of each holder
    /// (asksNothingOfEachAccount): the holders are read by `read` inside the
    /// run's transaction, after `lock` took every account they can be in
    /// (in the order of their ids), instead of being handed to post(); a
    /// rerun reads them again. What is read there stays as it is read until
    /// the run ends, so that the run's last step may take it up again.
    using HoldersRead = std::function<QList<HolderPosition>()>;
    void setHoldersReadInRun(std::function<void()> lock, HoldersRead read);

private:
    struct Permitted {
        QString accNum;
    };
    /// The holders' accounts the user may post to, read set-wise.
    QHash<qint32, Permitted> permittedAccounts(const QList<HolderPosition>& holders) const;
    GlobalPostingOutcome postEach(QList<HolderPosition>& holders,
                                  const std::function<const PostingProduct*(const HolderPosition&)>& productOf,
                                  const HolderRows& rows);

    DBase& m_db;
    const shell::RecordAccess& m_access;
    GlobalPostingHost& m_host;
    QDate m_today;
    CashDebtIds m_ids;
    bool m_allOrNothing = false;
    bool m_cancelKeepsNothing = false;
    bool cancelKeepsNothing() const { return m_allOrNothing || m_cancelKeepsNothing; }
    std::function<void()> m_finish;
    std::function<void()> m_first;
    FollowUpQuestion m_followUp;
    std::function<void()> m_lockHolders;
    HoldersRead m_readHolders;
};

} // namespace tavrell::trading
