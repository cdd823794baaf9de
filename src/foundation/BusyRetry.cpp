/*
 * Reruns a whole database operation that was refused as busy, putting the given cursors back to
 * their saved states between attempts. With a transaction already open on the connection, the
 * operation is called once, straight through, and its error goes up to the caller that holds the
 * transaction.
 */
#include "foundation/BusyRetry.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QRandomGenerator>
#include <QThread>
#include <vector>

namespace tavrell {

namespace {

std::function<void(int)>& pauseHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

bool isBusy(const DbError& error)
{
    return error.kind() == DbError::Kind::Busy;
}

QString busyRefusalText()
{
    return QStringLiteral("Another workstation is working on the same records at this moment, so nothing was saved. "
                          "Please try again in a moment.");
}

void setBusyRetryPause(std::function<void(int failedAttempt)> pause)
{
    pauseHook() = std::move(pause);
}

void runRetryingBusy(DBase& db, const std::function<void()>& operation, const QList<RecSet*>& cursors,
                     const BusyRetryPolicy& policy)
{
    if (db.transactionDepth() > 0) {
        operation();
        return;
    }
    std::vector<RecSet::State> before;
    before.reserve(size_t(cursors.size()));
    for (const RecSet* rs : cursors)
        before.push_back(rs->state());
    for (int attempt = 1;; ++attempt) {
        try {
            operation();
            return;
        } catch (const DbError& e) {
            // An operation that left its transaction open is not ours to rerun.
            if (!isBusy(e) || db.transactionDepth() > 0)
                throw;
            // Done before the attempt limit is tested, so the cursors are back where they started
            // even when the last refusal is thrown.
            for (qsizetype i = 0; i < cursors.size(); ++i)
                cursors[i]->restoreState(before[size_t(i)]);
            if (attempt >= policy.attempts)
                throw DbError(DbError::Kind::Busy, busyRefusalText(), e.sql());
        }
        // `bounded` excludes its upper end, which must lie above the lower one, hence the max; the
        // default policy gives 20 to 249 ms.
        if (const auto& hook = pauseHook())
            hook(attempt);
        else
            QThread::msleep(
                QRandomGenerator::global()->bounded(policy.shortestPauseMs, std::max(policy.longestPauseMs, policy.shortestPauseMs + 1)));
    }
}

} // namespace tavrell
