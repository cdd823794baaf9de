#include "records/AccountValuesBatch.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "performance/RowRewrites.h"
#include "positions/GetPortData.h"
#include "trading/PortfolioCodes.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <optional>

namespace tavrell::records {

namespace {

/// Rows per savepoint: a failure costs one batch written again row by row.
constexpr qsizetype AccountRowsPerBatch = 200;

const QStringList& storedValueColumns()
{
    static const QStringList columns{QStringLiteral("market_val"), QStringLiteral("LongMarketVal"),
                                     QStringLiteral("ShortMarketVal"), QStringLiteral("cashbal1"),
                                     QStringLiteral("cashbal"), QStringLiteral("ValSaveDate")};
    return columns;
}

struct AccountToValue {
    qint32 id = 0;
    QString caption;
};

/// Writes the account rows collected so far, in savepoints of the run's
/// transaction, and counts what landed.
class AccountRowWriter {
public:
    AccountRowWriter(DBase& db, AccountValuesBatchResult& result) : m_db(db), m_result(result) {}

    void add(qint32 id, const positions::AccountValueSummary& values, const QDateTime& saveDate)
    {
        Currency shortValue = values.shortValue;
        if (shortValue < Currency())
            shortValue = -shortValue;
        m_pending.append(QVariantList{id, QVariant::fromValue(values.marketValue), QVariant::fromValue(values.longValue),
                                      QVariant::fromValue(shortValue), QVariant::fromValue(values.moneyFundValue),
                                      QVariant::fromValue(values.cash), saveDate});
        if (m_pending.size() >= AccountRowsPerBatch)
            flush();
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        const QList<QVariantList> rows = std::exchange(m_pending, {});
        if (write(rows)) {
            m_result.stored += int(rows.size());
            return;
        }
        for (const QVariantList& row : rows) {
            if (write({row}))
                ++m_result.stored;
            else
                ++m_result.notStored;
        }
    }

private:
    bool write(const QList<QVariantList>& rows)
    {
        try {
            DBase::Transaction savepoint(m_db);
            performance::rewriteRowsById(m_db, QStringLiteral("files"), storedValueColumns(), rows,
                                         QDateTime::currentDateTime());
            savepoint.commit();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }

    DBase& m_db;
    AccountValuesBatchResult& m_result;
    QList<QVariantList> m_pending;
};

QList<AccountToValue> investmentAccounts(DBase& db)
{
    QList<AccountToValue> accounts;
    db.readRows(QStringLiteral("SELECT id, accnum, title FROM files WHERE intype = ? ORDER BY id"), {2},
                [&accounts](QSqlQuery& q) {
                    while (q.next())
                        accounts.append({q.value(0).toInt(),
                                         q.value(1).toString() + QStringLiteral(" - ") + q.value(2).toString()});
                });
    return accounts;
}

/// The accounts of `group` the engine did not load that are still there; one
/// query, none when it loaded them all.
QSet<qint32> accountsNow(DBase& db, const QList<AccountToValue>& group, const QSet<qint32>& loaded)
{
    QList<qint32> ids;
    for (const AccountToValue& account : group)
        if (!loaded.contains(account.id))
            ids.append(account.id);
    QSet<qint32> there;
    if (ids.isEmpty())
        return there;
    QVariantList params;
    for (qint32 id : ids)
        params.append(id);
    QStringList marks(ids.size(), QStringLiteral("?"));
    db.readRows(QStringLiteral("SELECT id FROM files WHERE id IN (%1)").arg(marks.join(u',')), params,
                [&there](QSqlQuery& q) {
                    while (q.next())
                        there.insert(q.value(0).toInt());
                });
    return there;
}

/// The values of one group of accounts from one engine set-up.
struct GroupValues {
    QSet<qint32> loaded;
    /// Accounts the engine could not value on their own; they keep their values.
    QSet<qint32> notCalculated;
    QHash<qint32, positions::AccountValueSummary> byAccount;
};

/// Sets an engine up for `group` from 1920 to today and sums each account's
/// values. No value when the set-up or the selection failed: zeros would then
/// overwrite real values. What the engine said goes to `messages`.
std::optional<GroupValues> valueGroup(DBase& db, const ChoiceCache& choices, const AccountValuesBatchRequest& request,
                                      const QList<AccountToValue>& group, positions::EngineMessages& messages)
{
    positions::GetPortData engine(db, choices);
    positions::SetupRequest setUpRequest;
    for (const AccountToValue& account : group)
        setUpRequest.accounts.append(account.id);
    // The same start as the account view's "Calculate": an account's trades
    // dated before its opening date still count, so both give one value.
    setUpRequest.start = trading::firstTradeDay();
    setUpRequest.end = request.today;
    setUpRequest.userId = 0;
    setUpRequest.visibility = request.visibility;
    const positions::SetupResult setUp = engine.SetUp(setUpRequest);
    messages += engine.takeMessages();
    GroupValues values;
    switch (setUp) {
    case positions::SetupResult::SetUp: {
        const qint32 selected = engine.nFirstTransactions(positions::TransactionSelection::AccountValue);
        const positions::EngineMessages said = engine.takeMessages();
        messages += said;
        if (selected == 0 && !said.isEmpty())
            return std::nullopt;
        values.byAccount = engine.accountValuesByAccount();
        break;
    }
    case positions::SetupResult::NoProduct:
        // No trade of the group names a product: each loaded account is worth 0.
        break;
    case positions::SetupResult::NoAccount:
        // Nothing loaded: the group's accounts are skipped and counted.
        break;
    default:
        return std::nullopt;
    }
    for (const positions::Account& account : engine.accounts())
        values.loaded.insert(account.id);
    return values;
}

/// What the engine said about accounts it could not value, once each: the
/// same reason for many accounts is one message.
void addFailureMessages(positions::EngineMessages& to, const positions::EngineMessages& said)
{
    for (const positions::EngineMessage& m : said)
        if (!to.contains(m))
            to.append(m);
}

/// The values of `group`. An account the engine cannot value (a lot worth
/// more than the largest amount, for one) must not keep the others of its
/// group, nor the accounts after it, from being valued: a group that fails is
/// worked out again one account at a time, and the accounts that fail alone
/// are marked, keep their values and are counted.
GroupValues valueEachOf(DBase& db, const ChoiceCache& choices, const AccountValuesBatchRequest& request,
                        const QList<AccountToValue>& group, AccountValuesBatchResult& result)
{
    positions::EngineMessages messages;
    if (std::optional<GroupValues> values = valueGroup(db, choices, request, group, messages)) {
        result.engineMessages += messages;
        return *values;
    }
    GroupValues values;
    if (group.size() == 1) {
        addFailureMessages(result.engineMessages, messages);
        values.notCalculated.insert(group.first().id);
        return values;
    }
    for (const AccountToValue& account : group) {
        positions::EngineMessages said;
        const std::optional<GroupValues> one = valueGroup(db, choices, request, {account}, said);
        if (!one) {
            addFailureMessages(result.engineMessages, said);
            values.notCalculated.insert(account.id);
            continue;
        }
        result.engineMessages += said;
        values.loaded.unite(one->loaded);
        values.byAccount.insert(one->byAccount);
    }
    return values;
}

} // namespace

AccountValuesBatchResult RecalculateAccountValues(DBase& db, const ChoiceCache& choices,
                                                  const AccountValuesBatchRequest& request)
{
    AccountValuesBatchResult result;
    QList<AccountToValue> accounts;
    try {
        accounts = investmentAccounts(db);
    } catch (const DbError& e) {
        result.error = e.text();
        return result;
    }
    result.accounts = int(accounts.size());
    if (accounts.isEmpty())
        return result;

    const QDateTime saveDate(request.today, QTime(0, 0));
    const qsizetype perSetUp = std::max(1, request.accountsPerSetUp);
    try {
        DBase::Transaction tx(db);
        if (db.engine() == Engine::PostgreSQL) {
            // A row another workstation holds fails after the office's lock
            // wait, like any other write, instead of stopping the run.
            db.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"),
                      {QString::number(db.settings().busyTimeoutMs)});
        }
        AccountRowWriter writer(db, result);
        int done = 0;
        for (qsizetype first = 0; first < accounts.size() && !result.cancelled && result.error.isEmpty();
             first += perSetUp) {
            QList<AccountToValue> group = accounts.mid(first, perSetUp);
            // The progress lets window events run: it is asked for the whole
            // group before the group is worked out, and the values are stored
            // before it is asked again. A trade another window of this program
            // posts meanwhile then counts; asked between working out and
            // storing, the values from before it overwrote the cash it moved.
            qsizetype asked = 0;
            for (const AccountToValue& account : group) {
                if (request.progress && !request.progress(done, result.accounts, account.caption)) {
                    result.cancelled = true;
                    break;
                }
                ++done;
                ++asked;
            }
            group.resize(asked);
            if (group.isEmpty())
                break;
            const GroupValues values = valueEachOf(db, choices, request, group, result);
            // An account deleted in another window while the run let events
            // through is gone, not hidden: it was counted among the accounts
            // whose clients the user may not see.
            const QSet<qint32> stillThere = accountsNow(db, group, values.loaded);
            for (const AccountToValue& account : group) {
                if (values.notCalculated.contains(account.id)) {
                    ++result.notCalculated;
                    continue;
                }
                if (!values.loaded.contains(account.id)) {
                    if (stillThere.contains(account.id))
                        ++result.notLoaded;
                    continue;
                }
                writer.add(account.id, values.byAccount.value(account.id), saveDate);
            }
            writer.flush();
        }
        tx.commit();
    } catch (const DbError& e) {
        // The run's own transaction could not be opened (on SQLite another
        // workstation writing holds the whole file) or committed: nothing landed.
        result.stored = 0;
        result.notStored = 0;
        result.error = QStringLiteral("The account values could not be stored; no account was changed.\n\n") + e.text();
    }
    return result;
}

} // namespace tavrell::records
