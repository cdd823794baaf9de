#include "trading/GlobalPostingRun.h"

#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/TypedEntries.h"
#include "shell/RecordAccess.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/Posting.h"

#include <QLocale>
#include <QSqlQuery>
#include <optional>

namespace tavrell::trading {

namespace {

/// Ids bound into one IN list, well below either engine's limit of values.
constexpr int HolderIdsPerQuery = 500;

QString plainNumber(double value)
{
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

/// The engine could not read or write: the run ends and nothing of it stays.
bool isRunError(PostingResult r)
{
    return r == PostingResult::AccountFailed || r == PostingResult::StoreFailed;
}

struct RunError {
    QString text;
};

/// An all-or-nothing run fails before writing when a holder is one the user
/// may not post: the run's last step would reach that holder's lots too.
template <typename Permitted>
void refuseOthersAccounts(const QList<HolderPosition>& holders, const QHash<qint32, Permitted>& permitted)
{
    for (const HolderPosition& holder : holders)
        if (holder.holdsAnything() && !permitted.contains(holder.acctId))
            throw RunError{QStringLiteral("Some accounts holding the product are not yours to post to.")};
}

} // namespace

QString confirmAccountQuestion(const QString& accNum, double longQty, double shortQty, const QString& symbol)
{
    QString holds;
    if (shortQty == 0)
        holds = QStringLiteral("Account %1 holds %2 units of %3.").arg(accNum, plainNumber(longQty), symbol);
    else if (longQty == 0)
        holds = QStringLiteral("Account %1 holds %2 units of %3 SHORT.").arg(accNum, plainNumber(shortQty), symbol);
    else
        holds = QStringLiteral("Account %1 holds %2 units LONG and %3 units SHORT of %4.")
                    .arg(accNum, plainNumber(longQty), plainNumber(shortQty), symbol);
    return holds + QChar(10) + QStringLiteral("Do you want to post to this account?");
}

std::optional<QString> readAccountNumber(DBase& db, qint32 acctId)
{
    std::optional<QString> accNum;
    db.readRows(QStringLiteral("SELECT accnum FROM files WHERE id = ?"), {acctId}, [&](QSqlQuery& q) {
        if (q.next())
            accNum = q.value(0).toString();
    });
    return accNum;
}

GlobalPostingRun::GlobalPostingRun(DBase& db, const shell::RecordAccess& access, GlobalPostingHost& host,
                                   const QDate& today, const CashDebtIds& ids)
    : m_db(db), m_access(access), m_host(host), m_today(today), m_ids(ids)
{
}

Visibility::Condition GlobalPostingRun::holderCondition(QStringView acctColumn) const
{
    return m_access.visibility().fileCondition(acctColumn);
}

QHash<qint32, GlobalPostingRun::Permitted> GlobalPostingRun::permittedAccounts(const QList<HolderPosition>& holders) const
{
    QHash<qint32, Permitted> permitted;
    const bool clients = m_access.hasRight(Right::ModifyClientAccountsTransactions);
    const bool others = m_access.hasRight(Right::ModifyNonClientAccountsTransactions);
    if (!clients && !others)
        return permitted;
    const Visibility::Condition visible = holderCondition(u"f.id");
    for (qsizetype from = 0; from < holders.size(); from += HolderIdsPerQuery) {
        const QList<HolderPosition> chunk = holders.mid(from, HolderIdsPerQuery);
        QStringList marks;
        QVariantList params;
        for (const HolderPosition& h : chunk) {
            marks << QStringLiteral("?");
            params << h.acctId;
        }
        QString sql = QStringLiteral("SELECT f.id, f.accnum, c.PersType FROM files f LEFT JOIN clients c ON c.id = f.ownerid"
                                     " WHERE f.id IN (%1)")
                          .arg(marks.join(u','));
        Visibility::restrict(sql, params, visible);
        m_db.readRows(sql, params, [&](QSqlQuery& q) {
            while (q.next()) {
                // Exactly "Client", as the contact rights tell clients apart.
                const bool client = q.value(2).toString() == QLatin1String("Client");
                if (client ? clients : others)
                    permitted.insert(q.value(0).toInt(), {q.value(1).toString()});
            }
        });
    }
    return permitted;
}

GlobalPostingOutcome GlobalPostingRun::post(const PostingProduct& product, QList<HolderPosition> holders,
                                            const HolderRows& rows)
{
    return postEach(holders, [&product](const HolderPosition&) { return &product; }, rows);
}

GlobalPostingOutcome GlobalPostingRun::post(const QHash<qint32, PostingProduct>& products,
                                            QList<HolderPosition> holders, const HolderRows& rows)
{
    return postEach(
        holders,
        [&products](const HolderPosition& holder) {
            const auto p = products.constFind(holder.productId);
            return p == products.cend() ? nullptr : &*p;
        },
        rows);
}

void GlobalPostingRun::setCancelKeepsNothing()
{
    m_cancelKeepsNothing = true;
}

void GlobalPostingRun::setFirstStep(std::function<void()> first)
{
    m_first = std::move(first);
}

void GlobalPostingRun::setFollowUpQuestion(FollowUpQuestion question)
{
    m_followUp = std::move(question);
}

bool GlobalPostingRun::asksNothingOfEachAccount() const
{
    return !m_host.asksEachAccount() && !m_followUp;
}

void GlobalPostingRun::setHoldersReadInRun(std::function<void()> lock, HoldersRead read)
{
    m_lockHolders = std::move(lock);
    m_readHolders = std::move(read);
}

void GlobalPostingRun::setAllOrNothing(std::function<void()> finish)
{
    m_allOrNothing = true;
    m_finish = std::move(finish);
}

GlobalPostingOutcome GlobalPostingRun::postEach(
    QList<HolderPosition>& holders, const std::function<const PostingProduct*(const HolderPosition&)>& productOf,
    const HolderRows& rows)
{
    GlobalPostingOutcome outcome;
    if (!m_access.hasRight(Right::AccessToPostingOfTransactions)) {
        outcome.end = GlobalPostingEnd::NotAllowed;
        return outcome;
    }
    // What the posting engine says about a holder (its error for a row it
    // could not store) is shown once the run's transaction has ended, before
    // the run's own outcome, never while the transaction holds its locks.
    HeldMessages held;
    try {
        QHash<qint32, Permitted> permitted;
        QList<qsizetype> chosen;
        bool cancelled = false;
        if (m_readHolders) {
            // Read inside the run's transaction: nothing is asked of them,
            // and a cancel keeps nothing, so one check comes first.
            if (m_host.CancelRequested())
                return {GlobalPostingEnd::Cancelled, 0, {}, {}};
        } else {
            permitted = permittedAccounts(holders);
            if (m_allOrNothing)
                refuseOthersAccounts(holders, permitted);

            // Every question comes first, while nothing is locked: the user may
            // take as long as they like over an account without keeping another
            // workstation waiting for it.
            for (qsizetype i = 0; i < holders.size(); ++i) {
                if (m_host.CancelRequested()) {
                    if (cancelKeepsNothing())
                        return {GlobalPostingEnd::Cancelled, 0, {}, {}};
                    // The holders confirmed before the cancel are posted, as
                    // they would have been had each been posted on its answer.
                    cancelled = true;
                    break;
                }
                HolderPosition& holder = holders[i];
                const auto account = permitted.constFind(holder.acctId);
                const PostingProduct* product = productOf(holder);
                const bool eligible = product && account != permitted.cend() && holder.holdsAnything();
                bool confirmed = eligible && m_host.ConfirmAccount(holder, product->symbol);
                if (confirmed && m_followUp) {
                    holder.followUpYes = m_followUp(holder, product->symbol);
                    // Stopped in the follow-up: the holder is not confirmed until
                    // both answers are in.
                    if (!holder.followUpYes && m_host.CancelClicked())
                        confirmed = false;
                }
                // Cancel chosen in the question itself: asked whether to stop, as
                // after a click on Cancel; on No this holder is asked about again.
                if (eligible && !confirmed && m_host.CancelClicked()) {
                    --i;
                    continue;
                }
                // What finishes an all-or-nothing run (a distribution's split) reaches every
                // holder: one left out would lose its basis without its new lots.
                if (eligible && !confirmed && m_allOrNothing)
                    throw RunError{QStringLiteral("The account %1 was left out. This posting reaches every holder or "
                                                  "none, so nothing was posted.")
                                       .arg(account->accNum)};
                if (confirmed)
                    chosen << i;
            }
        }

        // Then the postings, in one transaction without a pause. Refused as
        // busy (a deadlock, a lock not had in time) it is run again as a
        // whole, from the holders as they were read. A click on Cancel ends
        // the transaction before the user is asked: what was posted is
        // committed (an all-or-nothing run rolls back and starts over on
        // No), so no lock is held while the user decides.
        QList<HolderPosition> read = holders;
        int total = int(holders.size());
        qsizetype next = 0;      // the first chosen holder not yet committed
        bool firstDone = false;  // the first step is committed
        m_host.setProgress(0, total);
        for (;;) {
            qsizetype pausedAt = -1;
            QList<qint32> accounts;
            for (qsizetype n = next; n < chosen.size(); ++n)
                accounts << read[chosen[n]].acctId;
            const qsizetype said = held.size();
            runRetryingBusy(m_db, [&] {
                GlobalPostingOutcome attempt;
                pausedAt = -1;
                held.truncate(said); // a rerun attempt says it again
                DBase::Transaction run(m_db);
                // The holders' lock and read go once a run, each planned for
                // the product at hand: a plan kept for any product (from the
                // sixth run of a session on) went through all 100,000 trades
                // of a widely held product for the lock, 85 ms, where its own
                // plan probes the accounts in 25. The holders' rows after
                // them are many statements alike, their planning worth saving.
                if (!m_readHolders)
                    m_db.reusePlansInTransaction();
                if (m_first && !firstDone)
                    m_first();
                if (m_readHolders) {
                    m_lockHolders();
                    holders = m_readHolders();
                    m_db.reusePlansInTransaction();
                    permitted = permittedAccounts(holders);
                    refuseOthersAccounts(holders, permitted);
                    chosen.clear();
                    for (qsizetype i = 0; i < holders.size(); ++i)
                        if (holders[i].holdsAnything() && productOf(holders[i]))
                            chosen << i;
                    read = holders;
                    total = int(holders.size());
                    m_host.setProgress(0, total);
                } else {
                    // The holders' accounts before any of their lots, in one order.
                    lockAccounts(m_db, accounts);
                }
                for (qsizetype n = next; n < chosen.size(); ++n) {
                    if (m_host.CancelClicked()) {
                        pausedAt = n;
                        break;
                    }
                    HolderPosition& holder = holders[chosen[n]];
                    holder = read[chosen[n]];
                    const Permitted& account = permitted.value(holder.acctId);
                    // A holder's savepoint lets the run roll back a refused holder
                    // alone; an all-or-nothing run rolls back whole on any
                    // refusal, so its holders need none (a round trip each).
                    std::optional<DBase::Transaction> one;
                    if (!m_allOrNothing)
                        one.emplace(m_db);
                    GlobalPostingRows writer(m_db, *productOf(holder), holder, m_today, m_ids);
                    const PostingResult r = rows(writer, holder);
                    if (isRunError(r))
                        throw RunError{QStringLiteral("The account %1 could not be posted.").arg(account.accNum)};
                    if (r == PostingResult::Done) {
                        if (one)
                            one->commit();
                        ++attempt.posted;
                        if (writer.fundShort())
                            attempt.fundShort << account.accNum;
                    } else if (m_allOrNothing) {
                        throw RunError{QStringLiteral("The account %1 could not be posted: %2.")
                                           .arg(account.accNum, refusalReason(r))};
                    } else {
                        attempt.refused.append({holder.acctId, account.accNum, r});
                    }
                    m_host.setProgress(int(chosen[n] + 1), total);
                }
                if (pausedAt >= 0 && cancelKeepsNothing())
                    return; // nothing of it stays while the user decides
                if (pausedAt < 0) {
                    if (m_finish && !cancelled)
                        m_finish();
                    if (!cancelled)
                        m_host.setProgress(total, total);
                }
                run.commit();
                firstDone = true;
                outcome.posted += attempt.posted;
                outcome.refused += attempt.refused;
                outcome.fundShort += attempt.fundShort;
            });
            if (pausedAt < 0)
                break;
            if (!cancelKeepsNothing())
                next = pausedAt;
            held.release(); // what the committed part said, before the user decides
            if (m_host.CancelRequested()) {
                if (cancelKeepsNothing())
                    return {GlobalPostingEnd::Cancelled, 0, {}, {}};
                cancelled = true;
                break;
            }
        }
        outcome.end = cancelled ? GlobalPostingEnd::Cancelled : GlobalPostingEnd::Finished;
    } catch (const DbError& e) {
        outcome.error = e.text();
        outcome.end = GlobalPostingEnd::Failed;
    } catch (const RunError& e) {
        outcome.error = e.text;
        outcome.end = GlobalPostingEnd::Failed;
    } catch (const AmountOutOfRange&) {
        // The run's transaction is dropped: no holder keeps a wrapped amount.
        outcome.error = amountTooLargeText(QStringLiteral("Amount"));
        outcome.end = GlobalPostingEnd::Failed;
    }
    // A failure drops the transaction it met; what a Cancel answered No
    // committed before it stays, and the outcome still counts it.
    return outcome;
}

} // namespace tavrell::trading
