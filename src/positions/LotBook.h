#pragma once

#include "foundation/Currency.h"
#include "positions/LoadedLot.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/Transaction.h"

#include <QDate>
#include <QHash>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tavrell::positions {

/// How far `LotBook::positionLot` (and GetPortData::CalcLotPosition) goes.
enum class LotPositionMode : int {
    Full = 0,        ///< closes, capital returns and splits through the date, then the lot's valuation
    SplitsOnly = -1, ///< the lot reset to its trade values and split through the date; nothing closed
};

/// What `LotBook::closedLot` (and GetPortData::CalcClosedLot) did with a closing trade.
enum class ClosedLotResult : int {
    Done = 0,
    /// The close names no lot entered before it: it keeps the values it had.
    LotNotFound = 1,
    /// A split of ratio 0 left the lot nothing to divide the close by: its
    /// purchase cost is 0 and its whole proceeds count as gain. The caller
    /// tells the user and goes on with the next close.
    NoQuantityAfterSplits = 2,
};

/// A lot whose quantity on hand is at most this is closed.
inline constexpr double ClosedLotTolerance = 0.00001;

/// The position engine's working lots seen as a book: for every lot the
/// closes that name it and the capital returns of its account and product,
/// in date order, and the lots as they were entered, found by id.
///
/// Build it once for a set of working lots (the loaded rows first, in the
/// engine's order, the what-if trades behind them), then position any lot
/// of it any number of times. It views the lots and splits it was built
/// on: build it again whenever they change. The closes and capital returns
/// are read from the lots' compact records, whose trade values no selector
/// changes. Nothing here reads the database.
class LotBook {
public:
    /// `entered` are the lots as loaded, the first working positions;
    /// `whatIfs` the what-if trades as entered, in the order they follow the
    /// loaded rows. `splits` are the loaded splits ordered by product and
    /// date (empty when none are loaded).
    LotBook(std::span<const LoadedLot> entered, std::span<const trading::Transaction> whatIfs,
            std::span<const trading::SplitRow> splits);
    /// The same for working lots given whole: `working` are the loaded rows
    /// (mirrored by `entered`) followed by the what-if trades `whatIfs`.
    LotBook(std::span<const trading::Transaction> working, std::span<const LoadedLot> entered,
            std::span<const trading::Transaction> whatIfs, std::span<const trading::SplitRow> splits)
        : LotBook(entered, whatIfs, splits)
    {
        Q_ASSERT(working.size() == entered.size() + whatIfs.size());
    }

    /// Positions `lot` as of `through` and returns the closed amount: the
    /// lot starts again from its trade values as entered (so it can be
    /// positioned through any date any number of times), then with `Full`
    /// takes, in date order, the closes naming it (what-if ones included),
    /// the capital returns of its account and product dated after it and
    /// the splits of its product in between, each split once and before a
    /// close of its own day; with `SplitsOnly` the splits alone. `mortgage`
    /// says the lot's product is a mortgage-backed one, whose capital
    /// returns leave the prices alone. The caller values the lot.
    Currency positionLot(trading::Transaction& lot, LotPositionMode mode, const QDate& through, bool mortgage) const;

    /// Pairs the closing trade `close` (at working position `closeIndex`, or
    /// -1 for any position) with the lot it names and gives it the lot's
    /// carry date, its net proceeds, the cost of the part it closes, the gain
    /// or loss, the annualised appreciation and the holding period.
    /// `baseTypeOf` gives a trade's base security type.
    ClosedLotResult closedLot(trading::Transaction& close, qint32 closeIndex,
                              const std::function<trading::SecurityType(const trading::Transaction&)>& baseTypeOf) const;

    /// The working positions of the closes naming lot `purchaseId` (TransType
    /// 6 to 16 of its product), by date, then type, then position.
    std::span<const qint32> closesOf(qint32 purchaseId) const;
    /// The working positions of the capital returns of an account and a product, by date.
    std::span<const qint32> capitalReturnsOf(qint32 accountIndex, qint32 productIndex) const;
    /// The lot of `purchaseId` as entered, with its working position; none when there is none.
    std::optional<trading::Transaction> enteredLot(qint32 purchaseId, qint32* workingIndex = nullptr) const;
    /// The working position of the lot of `purchaseId`; -1 when there is none.
    qint32 positionOf(qint32 purchaseId) const { return enteredAt(purchaseId); }

private:
    struct Range {
        qint32 first = 0;
        qint32 count = 0;
    };
    static qint64 accountProductKey(qint32 accountIndex, qint32 productIndex)
    {
        return (qint64(accountIndex) << 32) | quint32(productIndex);
    }
    std::span<const trading::SplitRow> splitsOf(qint32 prodId) const;
    /// The cost of `quantity` of the lot `entered` closed on `saleDay`, to
    /// the fourth decimal: the lot's cost with the splits and its own capital
    /// returns to that day, prorated on its split-adjusted quantity; none
    /// when a split left the lot nothing.
    std::optional<Currency> partCostOf(const trading::Transaction& entered, trading::SecurityType lotType,
                                       double quantity, const QDate& saleDay) const;
    /// What the closes of lot `lotId` before the close at `closeIndex` (or,
    /// for -1, of id `closeId`) took of its cost; `found` says whether that
    /// close is one of the lot's.
    Currency costClosedBefore(qint32 lotId, const trading::Transaction& entered, trading::SecurityType lotType,
                              qint32 closeIndex, qint32 closeId, bool* found) const;
    /// The entered position of `purchaseId` (loaded lots first, then the
    /// what-if trades); -1 when there is none.
    qint32 enteredAt(qint32 purchaseId) const;

    /// The compact record of working position `at`.
    const LoadedLot& compactAt(qint32 at) const
    {
        return size_t(at) < m_entered.size() ? m_entered[size_t(at)] : m_whatIfCompact[size_t(at) - m_entered.size()];
    }

    std::span<const LoadedLot> m_entered;
    std::vector<LoadedLot> m_whatIfCompact; ///< the what-if trades' compact records
    std::span<const trading::Transaction> m_whatIfs;
    std::span<const trading::SplitRow> m_splits;
    std::vector<qint32> m_closes;         ///< working positions, grouped by the lot they name
    QHash<qint32, Range> m_closesOfLot;   ///< purchase id to its range in m_closes
    std::vector<qint32> m_returns;        ///< working positions, grouped by account and product
    QHash<qint64, Range> m_returnsOf;     ///< account and product to their range in m_returns
    QHash<qint32, qint32> m_enteredIndex; ///< purchase id to its working position
    /// Per lot, in the order of `closesOf`, the cost its closes took before each.
    mutable QHash<qint32, std::vector<Currency>> m_costClosedOfLot;
};

} // namespace tavrell::positions
