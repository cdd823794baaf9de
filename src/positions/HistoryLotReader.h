#pragma once

// The lots of a month-end history, read ahead on connections of their own
// while the engine values the slice of accounts before: a month of every
// account waits on reading its lots far more than on valuing them.

#include "positions/LoadedLot.h"
#include "positions/LotMemory.h"

#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::positions {

using LoadedLots = std::vector<LoadedLot, LotAllocator<LoadedLot>>;

/// One statement of lot rows (the trans columns `GetPortData::lotColumns`
/// names, in that order) and its bound values.
struct LotStatement {
    QString sql;
    QVariantList params;
};

/// The orders loaded lots are put in.
enum class LoadedLotOrder {
    Engine,            ///< account, product, trade day, type, id
    ByProductAndCarry, ///< account, product, carry day, type, id
    ByDay,             ///< account, trade day, id
};

/// Puts `lots` in `order`. Each day is turned into a number once per row
/// rather than once per comparison, and the rows are moved once, into their
/// places.
void sortLoadedLots(LoadedLots& lots, LoadedLotOrder order);
/// Puts `lots` in the engine's order (`LoadedLotOrder::Engine`).
inline void sortInEngineOrder(LoadedLots& lots)
{
    sortLoadedLots(lots, LoadedLotOrder::Engine);
}

/// Reads the rows of `statement` on `db` behind those in `out`, as they are
/// stored: not yet placed on any engine's accounts and products. Throws
/// DbError.
void readLotRows(DBase& db, const LotStatement& statement, LoadedLots& out);

/// Reads slices of lots in order, each its statements' rows in the engine's
/// order (`sortInEngineOrder`, done by the reader), on up to
/// `readers` connections of its own opened beside `office`, at most `ahead`
/// slices before the one taken last, so that the memory holds a few slices
/// whatever the office's size. On PostgreSQL, inside a transaction of
/// `office`, the readers see what that transaction saw when the reader
/// started; on SQLite what was last committed, which is the same for rows
/// the transaction has not written.
class HistoryLotReader {
public:
    using Slice = std::vector<LotStatement>;

    HistoryLotReader(DBase& office, std::vector<Slice> slices, int readers, int ahead);
    /// Stops the readers: a statement under way runs to its end.
    ~HistoryLotReader();
    HistoryLotReader(const HistoryLotReader&) = delete;
    HistoryLotReader& operator=(const HistoryLotReader&) = delete;

    std::size_t size() const { return m_slices.size(); }

    /// The rows of slice `index`, each slice taken once; waits for them.
    /// Nothing when no reader is left (none could connect, or those that
    /// did failed a read, after which each stops) and none has read it: the
    /// caller reads it on its own connection. Throws DbError with the
    /// reader's reason when the read failed.
    std::optional<LoadedLots> take(std::size_t index);

private:
    struct Result {
        LoadedLots rows;
        std::optional<QString> error;
    };
    void read();

    std::vector<Slice> m_slices;
    std::vector<std::optional<Result>> m_results;
    std::vector<bool> m_claimed;
    const DBase& m_office;
    QString m_snapshot;
    std::size_t m_ahead = 1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;  ///< the first slice no one has claimed
    std::size_t m_taken = 0; ///< the slices before this one are taken
    int m_live = 0;          ///< readers still connected or connecting
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace tavrell::positions
