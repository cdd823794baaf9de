#include "positions/HistoryLotReader.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace tavrell::positions {

namespace {

/// A snapshot name as the server makes them ("00000003-0000001B-1"): it
/// goes into a statement as text, bound values being refused there.
bool plainSnapshotName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]+(-[0-9A-Fa-f]+)+$"));
    return form.match(name).hasMatch();
}

} // namespace

namespace {

/// A lot's day as its wall-clock milliseconds: read straight from a local
/// time, where its instant would cost a time-zone conversion per row. The
/// two orders differ only within the hour a change back from summer time
/// repeats, and trades are dated at midnight.
qint64 wallClock(const QDateTime& day)
{
    return day.date().toJulianDay() * 86400000 + day.time().msecsSinceStartOfDay();
}

} // namespace

void sortLoadedLots(LoadedLots& lots, LoadedLotOrder order)
{
    struct Key {
        qint32 account;
        qint32 product;
        qint64 day;
        qint32 type;
        qint32 id;
        qint32 at;
        bool operator<(const Key& o) const
        {
            return std::tie(account, product, day, type, id) < std::tie(o.account, o.product, o.day, o.type, o.id);
        }
    };
    std::vector<Key> keys;
    keys.reserve(lots.size());
    bool sorted = true;
    for (size_t i = 0; i < lots.size(); ++i) {
        const LoadedLot& lot = lots[i];
        Key key{lot.lAcctID, lot.lProdID, 0, lot.nTypeOfTrans, lot.lPurchaseID, qint32(i)};
        switch (order) {
        case LoadedLotOrder::Engine: key.day = wallClock(lot.TransDate); break;
        case LoadedLotOrder::ByProductAndCarry: key.day = wallClock(lot.sCarryDate); break;
        case LoadedLotOrder::ByDay:
            key.product = 0;
            key.type = 0;
            key.day = wallClock(lot.TransDate);
            break;
        }
        keys.push_back(key);
        if (i > 0 && keys[i] < keys[i - 1])
            sorted = false;
    }
    if (sorted)
        return;
    std::sort(keys.begin(), keys.end());
    LoadedLots ordered;
    ordered.reserve(lots.size());
    for (const Key& key : keys)
        ordered.push_back(std::move(lots[size_t(key.at)]));
    lots = std::move(ordered);
}

HistoryLotReader::HistoryLotReader(DBase& office, std::vector<Slice> slices, int readers, int ahead)
    : m_slices(std::move(slices))
    , m_results(m_slices.size())
    , m_claimed(m_slices.size(), false)
    , m_office(office)
    , m_ahead(std::size_t(std::max(ahead, 1)))
{
    // The readers see the office as the save's own transaction saw it when
    // they started; outside a transaction there is nothing to share.
    if (office.engine() == Engine::PostgreSQL && office.transactionDepth() > 0) {
        try {
            const QString name = office.scalar(QStringLiteral("SELECT pg_export_snapshot()")).toString();
            if (plainSnapshotName(name))
                m_snapshot = name;
        } catch (const DbError&) {
            // A server that cannot share its snapshot leaves the reading to
            // the office's own connection, which sees what the save sees.
            readers = 0;
        }
    }
    readers = std::clamp(readers, 0, int(m_slices.size()));
    m_live = readers;
    m_threads.reserve(std::size_t(readers));
    for (int i = 0; i < readers; ++i)
        m_threads.emplace_back([this] { read(); });
}

HistoryLotReader::~HistoryLotReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

std::optional<LoadedLots> HistoryLotReader::take(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    if (index >= m_slices.size())
        return std::nullopt;
    m_taken = std::max(m_taken, index + 1);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_results[index].has_value() || (m_live == 0 && !m_claimed[index]); });
    if (!m_results[index]) {
        m_claimed[index] = true;
        return std::nullopt;
    }
    Result result = std::move(*m_results[index]);
    m_results[index].reset();
    lock.unlock();
    if (result.error)
        throw DbError(DbError::Kind::Other, *result.error);
    return std::move(result.rows);
}

void HistoryLotReader::read()
{
    DBase db;
    QString error;
    bool connected = db.openReader(m_office, &error);
    if (connected) {
        try {
            if (db.engine() == Engine::PostgreSQL) {
                db.Execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
                if (!m_snapshot.isEmpty())
                    db.Execute(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(m_snapshot));
            } else {
                // One read snapshot for every slice this reader reads.
                db.Execute(QStringLiteral("BEGIN"));
            }
        } catch (const DbError&) {
            connected = false;
        }
    }
    while (connected) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            const auto nextFree = [&] {
                while (m_next < m_slices.size() && m_claimed[m_next])
                    ++m_next;
                return m_next;
            };
            m_changed.wait(lock, [&] { return m_stop || nextFree() >= m_slices.size() || m_next < m_taken + m_ahead; });
            if (m_stop || m_next >= m_slices.size())
                break;
            index = m_next;
            m_claimed[index] = true;
        }
        Result result;
        try {
            for (const LotStatement& statement : m_slices[index])
                readLotRows(db, statement, result.rows);
            // Off the valuing thread, which would otherwise sort every slice itself.
            sortInEngineOrder(result.rows);
        } catch (const DbError& e) {
            result.rows = LoadedLots();
            result.error = e.text();
        }
        const bool failed = result.error.has_value();
        {
            const std::lock_guard lock(m_mutex);
            m_results[index] = std::move(result);
        }
        m_changed.notify_all();
        // A server ends the transaction a statement failed in: the reader
        // would read nothing more.
        if (failed)
            break;
    }
    if (connected) {
        try {
            db.Execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
    db.CloseDB();
    {
        const std::lock_guard lock(m_mutex);
        --m_live;
    }
    m_changed.notify_all();
}

} // namespace tavrell::positions
