#include "performance/BalanceSave.h"
#include "performance/HistoryReportRows.h"

#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "performance/AccountHistory.h"
#include "performance/AcctHistValues.h"
#include "performance/RowRewrites.h"
#include "positions/GetPortData.h"

#include <QHash>
#include <QThread>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <vector>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;

/// The amount columns of `balance` by AccountHistoryValue code 0 to 11.
const char* const AmountColumns[AmountCodeCount] = {
    "cash_balance", "market_val",     "Contributions", "Withdrawals", "cap_base_correction", "Fees",
    "interest_paid", "dividends_paid", "accrued_int",  "accrued_div", "capital_gains",       "capital_returns",
};
const V TargetCodes[4] = {V::AssetClassTarget1, V::AssetClassTarget2, V::AssetClassTarget3, V::AssetClassTarget4};

/// The columns a save writes into every row, in the order of RowValues.
QStringList valueColumns()
{
    QStringList columns{QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type")};
    for (const char* c : AmountColumns)
        columns << QString::fromLatin1(c);
    for (int n = 1; n <= 4; ++n)
        columns << QStringLiteral("asset_class_target%1").arg(n);
    return columns;
}

/// A row of an account found by its month end (as a date) and type.
qint64 rowKey(const QDate& monthEnd, qint32 balType)
{
    return monthEnd.toJulianDay() * BalTypeCount + balType;
}

QDateTime midnightOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

struct AccountRow {
    qint32 id = 0;
    QString number;
    QDate open;
    QDate close;
};

/// The rows already saved: per account, the id of the first row (by id) of
/// each month end and type.
/// A stored row a save rewrites.
struct SavedRow {
    qint32 id = 0;
    /// Its end date is stored as the save writes it (midnight, in the
    /// stored form): only its values need writing, which leaves the
    /// indexes on the account and the date untouched.
    bool dateAsWritten = true;
};
/// By account, then by month end and type (rowKey).
using SavedRows = QHash<qint32, QHash<qint64, SavedRow>>;

void readSavedRows(DBase& db, const QString& condition, const QVariantList& params, SavedRows& saved)
{
    const SqlDialect& dialect = db.dialect();
    db.readRows(QStringLiteral("SELECT id, accid, end_date, bal_type FROM balance WHERE %1 ORDER BY id").arg(condition),
                params, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const QVariant stored = q.value(2);
                        QDate day;
                        QTime time;
                        if (!SqlDialect::dateFromStorage(stored, &day, &time))
                            continue;
                        // The first row of a key is the one the save rewrites.
                        QHash<qint64, SavedRow>& rows = saved[q.value(1).toInt()];
                        const qint64 key = rowKey(day, q.value(3).toInt());
                        if (rows.contains(key))
                            continue;
                        const bool asWritten =
                            time == QTime(0, 0)
                            && (stored.typeId() != QMetaType::QString
                                || stored.toString() == dialect.toStorage(midnightOf(day), ColumnType::Date).toString());
                        rows.insert(key, {q.value(0).toInt(), asWritten});
                    }
                });
}

/// The rows of a save waiting to be written, added and replaced set-wise.
class BalanceWriter {
public:
    explicit BalanceWriter(DBase& db)
        : m_db(db)
        , m_columns(valueColumns())
    {
    }

    /// Queues the six rows of the period of `ahv` for `account`.
    void addMonth(qint32 account, const AcctHistValues& ahv, const QHash<qint64, SavedRow>* saved)
    {
        const QDateTime end = ahv.sGetDate();
        const QDate monthEnd = end.date();
        for (qint32 type = 0; type < BalTypeCount; ++type) {
            QVariantList row{account, midnightOf(monthEnd), type};
            for (int code = 0; code < AmountCodeCount; ++code)
                row << QVariant::fromValue(ahv.dGetValue(V(code), type));
            for (V target : TargetCodes)
                row << ahv.dGetTarget(target, 0);
            const SavedRow found = saved ? saved->value(rowKey(monthEnd, type)) : SavedRow{};
            if (found.id == 0) {
                m_added << row;
            } else if (found.dateAsWritten) {
                // The account and the type are the row's own; the date too.
                row.remove(0, 3);
                row.prepend(found.id);
                m_replaced << row;
            } else {
                row.removeAt(2);
                row.removeAt(0);
                row.prepend(found.id);
                m_redated << row;
            }
        }
    }

    qsizetype pending() const { return m_added.size() + m_replaced.size() + m_redated.size(); }

    /// Writes what is queued. On a server the rows may still be written when
    /// it returns, while the accounts after are valued: the save's connection
    /// has nothing else to do until the next flush, which waits for them, as
    /// does any other statement. Throws DbError.
    void flush(BalanceSaveResult& result)
    {
        const QVariant now = QDateTime::currentDateTime();
        const QVariant user = m_db.currentUserId() != 0 ? QVariant(m_db.currentUserId()) : QVariant();
        if (!m_added.isEmpty()) {
            for (QVariantList& row : m_added)
                row << now << user << now << user;
            insertRows(m_db, QStringLiteral("balance"),
                       m_columns + QStringList{AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit,
                                               AuditColumns::LastModBy},
                       m_added, WriteEnd::Sent);
            result.rowsAdded += qint32(m_added.size());
            m_added.clear();
        }
        if (!m_replaced.isEmpty()) {
            rewriteRowsById(m_db, QStringLiteral("balance"), m_columns.mid(3), m_replaced, now, WriteEnd::Sent);
            result.rowsReplaced += qint32(m_replaced.size());
            m_replaced.clear();
        }
        if (!m_redated.isEmpty()) {
            rewriteRowsById(m_db, QStringLiteral("balance"), m_columns.mid(1, 1) + m_columns.mid(3), m_redated, now,
                            WriteEnd::Sent);
            result.rowsReplaced += qint32(m_redated.size());
            m_redated.clear();
        }
    }

private:
    DBase& m_db;
    QStringList m_columns;
    QList<QVariantList> m_added;
    QList<QVariantList> m_replaced; ///< the row's id, then its values
    QList<QVariantList> m_redated;  ///< the row's id, its end date, its values
};

/// The accounts whose lots one read of a save together brings.
constexpr qint32 AccountsPerRead = 100;

/// Queued rows go out in batches of about this many, and at the end. A
/// server writes a batch while the next accounts are valued and the save
/// waits only for the last: smaller batches leave less to wait for.
qsizetype flushAtFor(const DBase& db)
{
    return db.engine() == Engine::PostgreSQL ? 1200 : 3000;
}

bool cancelled(const BalanceSaveProgress& progress)
{
    return progress.cancelRequested && progress.cancelRequested();
}

std::vector<AccountRow> readAccounts(DBase& db, qint32 accountId)
{
    QString sql = QStringLiteral("SELECT id, accnum, DateOpen, DateClose FROM files WHERE intype = 2");
    QVariantList params;
    if (accountId != 0) {
        sql += QStringLiteral(" AND id = ?");
        params << accountId;
    }
    sql += QStringLiteral(" ORDER BY id");
    std::vector<AccountRow> accounts;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            AccountRow a;
            a.id = q.value(0).toInt();
            a.number = q.value(1).toString();
            QTime time;
            SqlDialect::dateFromStorage(q.value(2), &a.open, &time);
            SqlDialect::dateFromStorage(q.value(3), &a.close, &time);
            accounts.push_back(a);
        }
    });
    return accounts;
}

/// The range of an account in life mode: from the month it opened (else of
/// its own first trade) to its closing day (else the end of last month).
/// Null dates when it has neither an opening date nor a trade.
std::pair<QDate, QDate> lifeRange(DBase& db, const AccountRow& account)
{
    QDate first = account.open;
    if (!first.isValid()) {
        QTime time;
        SqlDialect::dateFromStorage(db.scalar(QStringLiteral("SELECT min(transdate) FROM trans WHERE acc_id = ?"),
                                              {account.id}),
                                    &first, &time);
    }
    if (!first.isValid())
        return {};
    const QDate today = QDate::currentDate();
    const QDate end = account.close.isValid() ? account.close : QDate(today.year(), today.month(), 1).addDays(-1);
    return {QDate(first.year(), first.month(), 1), end};
}

} // namespace

qint32 calendarMonths(const QDate& start, const QDate& end)
{
    return 12 * end.year() + end.month() + 1 - 12 * start.year() - start.month();
}

namespace {

/// Reading the lots is most of a month of every account, and the valuing
/// waits on it: a database server works on several reads at once, SQLite
/// reads on the machine's own cores, one of which values.
int lotReadersFor(const DBase& db)
{
    if (db.engine() == Engine::PostgreSQL)
        return 4;
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

/// The prices of each month of a save, read once and put back for every
/// account: the month end's prices are the same whichever account is valued.
class MonthPrices {
public:
    MonthPrices(positions::GetPortData& engine, const QDate& start)
        : m_engine(engine)
        , m_start(start)
    {
    }

    /// Gives the engine the prices of the month ending on `monthEnd`. Throws DbError.
    void hold(const QDate& monthEnd)
    {
        const qint32 month = calendarMonths(m_start, monthEnd) - 1;
        if (month == m_held)
            return;
        if (size_t(month) >= m_months.size())
            m_months.resize(size_t(month) + 1);
        Held& held = m_months[size_t(month)];
        if (held.prices) {
            m_engine.setEndIsToday(monthEnd == QDate::currentDate());
            m_engine.restorePrices(*held.prices, held.state);
        } else {
            AccountHistory::loadPeriodPrices(m_engine, monthEnd);
            held.prices = m_engine.heldPrices();
            held.state = m_engine.priceState();
        }
        m_held = month;
    }

private:
    struct Held {
        std::optional<std::vector<positions::GetPortData::HeldPrice>> prices;
        positions::PriceState state = positions::PriceState::Own;
    };
    positions::GetPortData& m_engine;
    QDate m_start;
    std::vector<Held> m_months;
    qint32 m_held = -1;
};

} // namespace

BalanceSaveResult DoBalanceSave(DBase& db, const ChoiceCache& choices, const BalanceSaveRequest& request,
                                const BalanceSaveProgress& progress)
{
    BalanceSaveResult result;
    const bool lifeMode = !request.start.isValid() && !request.end.isValid();
    // Life mode gives every account a range of its own.
    const bool together = !lifeMode
                          && (request.setUp == BalanceSaveSetUp::Together
                              || (request.setUp == BalanceSaveSetUp::ByEngine && request.accountId == 0));
    try {
        const std::vector<AccountRow> accounts = readAccounts(db, request.accountId);
        if (accounts.empty()) {
            result.status = BalanceSaveStatus::NoAccount;
            result.message = QStringLiteral("No account(s) meeting selected criteria were accessible.");
            return result;
        }
        if (progress.accountsFound)
            progress.accountsFound(qint32(accounts.size()));

        DBase::Transaction tx(db);
        // One save at a time, as an office file's write lock has it: a save
        // of the same months on another workstation, not yet committed when
        // this one read the stored rows, would otherwise have its rows added
        // again here and the save stopped by the table's unique key. Readers
        // go on; the stored rows are read once the other save has ended.
        if (db.engine() == Engine::PostgreSQL)
            db.Execute(QStringLiteral("LOCK TABLE balance IN SHARE ROW EXCLUSIVE MODE"));
        BalanceWriter writer(db);
        SavedRows saved;
        QDate start;
        QDate end;
        if (!lifeMode) {
            start = QDate(request.start.year(), request.start.month(), 1);
            end = request.end;
        }

        // The accounts of a period are set up together on one engine: one
        // read of their opening cash, one forward pass over their lots in
        // account order, the products and each month's prices read once.
        std::optional<positions::GetPortData> shared;
        std::optional<MonthPrices> sharedPrices;
        if (together && lastDayOfMonthOf(start) <= end && !cancelled(progress)) {
            shared.emplace(db, choices);
            positions::SetupRequest setup;
            for (const AccountRow& account : accounts)
                setup.accounts << account.id;
            setup.start = start;
            setup.end = end;
            setup.visibility = request.visibility;
            shared->SetUpHistoryOfAccounts(setup, request.readCash);
            sharedPrices.emplace(*shared, start);
        }
        // The lots come a slice of accounts at a time, so the working memory
        // holds one slice's lots and a database server sees few statements.
        const qint32 lotSlice = request.accountsPerRead > 0 ? request.accountsPerRead : AccountsPerRead;
        if (shared)
            shared->ReadHistoryLotsAhead(lotSlice, request.lotReaders >= 0 ? request.lotReaders : lotReadersFor(db));
        // While the readers bring the first slices: the stored rows and the
        // first month's prices.
        if (!lifeMode) {
            // Every account's rows of the period in one read; a stored time of
            // day still falls in the range. The index leads with the account:
            // found account by account, a month's rows are read without
            // passing every other month of a long history.
            QString condition = QStringLiteral("end_date >= ? AND end_date < ?");
            QVariantList params{midnightOf(start), midnightOf(end.addDays(1))};
            if (request.accountId != 0) {
                condition += QStringLiteral(" AND accid = ?");
                params << request.accountId;
            } else {
                condition += QStringLiteral(" AND accid IN (SELECT id FROM files WHERE intype = 2)");
            }
            readSavedRows(db, condition, params, saved);
        }
        if (sharedPrices)
            sharedPrices->hold(lastDayOfMonthOf(start));
        const qsizetype flushAt = flushAtFor(db);
        qint32 lotsHeldTo = 0;
        AcctHistValues ahv;
        ahv.vInitializeAccountHistory(1, 0);
        for (const AccountRow& account : accounts) {
            if (cancelled(progress)) {
                result.status = BalanceSaveStatus::Cancelled;
                break;
            }
            if (lifeMode)
                std::tie(start, end) = lifeRange(db, account);
            const bool hasRange = start.isValid() && end.isValid();
            const qint32 months = hasRange ? calendarMonths(start, end) : 0;
            if (progress.accountStarted)
                progress.accountStarted(account.number, months);
            if (!hasRange || lastDayOfMonthOf(start) > end) {
                ++result.accountsWithoutMonths;
                if (progress.accountDone)
                    progress.accountDone();
                continue;
            }
            if (lifeMode)
                readSavedRows(db, QStringLiteral("accid = ?"), {account.id}, saved);

            std::optional<positions::GetPortData> own;
            std::optional<AccountHistory> history;
            if (shared) {
                // Not loaded: its contact is not visible to the user.
                const qint32 index = shared->accountIndex(account.id);
                if (index >= 0) {
                    if (index >= lotsHeldTo) {
                        shared->LoadHistoryLots(index, lotSlice);
                        lotsHeldTo = index + lotSlice;
                    }
                    history.emplace(*shared, request.readCash, index);
                }
            } else {
                own.emplace(db, choices);
                positions::SetupRequest setup;
                setup.accounts = {account.id};
                setup.start = start;
                setup.end = end;
                setup.visibility = request.visibility;
                const positions::SetupResult loaded = own->GetPortData2(setup, request.readCash);
                if (loaded != positions::SetupResult::Error && loaded != positions::SetupResult::NoAccount
                    && own->account(account.id) != nullptr)
                    history.emplace(*own, request.readCash);
            }
            // An account the set-up did not load would be valued as empty and
            // its history overwritten with zeros.
            if (!history) {
                ++result.accountsNotLoaded;
                if (progress.accountDone)
                    progress.accountDone();
                continue;
            }

            const QHash<qint64, SavedRow>* rows = nullptr;
            if (const auto found = saved.constFind(account.id); found != saved.constEnd())
                rows = &found.value();
            qint32 accountMonths = 0;
            bool cutShort = false;
            for (QDate periodStart = start; lastDayOfMonthOf(periodStart) <= end;
                 periodStart = periodStart.addMonths(1)) {
                if (cancelled(progress)) {
                    result.status = BalanceSaveStatus::Cancelled;
                    cutShort = true;
                    break;
                }
                ahv.vClearAll();
                if (sharedPrices)
                    sharedPrices->hold(lastDayOfMonthOf(periodStart));
                const AccountHistoryResult month =
                    history->nGetAccountHistory(ahv, periodStart, lastDayOfMonthOf(periodStart));
                if (!month.ok())
                    throw DbError(DbError::Kind::Other, month.error);
                writer.addMonth(account.id, ahv, rows);
                ++result.monthsSaved;
                ++accountMonths;
                if (progress.monthSaved)
                    progress.monthSaved(ahv.sGetDate().date());
            }
            saved.remove(account.id);
            // A cancel between an account's months leaves it saved in part,
            // or not at all: neither is an account saved.
            if (!cutShort)
                ++result.accountsSaved;
            else if (accountMonths > 0)
                ++result.accountsSavedInPart;
            if (writer.pending() >= flushAt)
                writer.flush(result);
            if (progress.accountDone)
                progress.accountDone();
            if (result.status == BalanceSaveStatus::Cancelled)
                break;
        }
        // The readers end their read transactions first: where the office
        // keeps no write-ahead log, a commit waits for every reader.
        if (shared)
            shared->ReadHistoryLotsAhead(0, 0);
        writer.flush(result);
        db.awaitSent();
        tx.commit();
    } catch (const DbError& e) {
        result = BalanceSaveResult{};
        result.status = BalanceSaveStatus::Failed;
        // Another workstation's save still under way is told in words.
        result.message = QStringLiteral("Error while trying to save Account Value History. \n(%1)")
                             .arg(isBusy(e) ? busyRefusalText() : e.text());
    }
    return result;
}

} // namespace tavrell::performance
