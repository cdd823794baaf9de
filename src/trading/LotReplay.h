#pragma once

#include "foundation/DBase.h"
#include "foundation/RowReaders.h"
#include "trading/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace tavrell {
class DBase;
}

namespace tavrell::trading {

/// One row of table `split`: on split_date every unit of the product became
/// quantFactor units, and the basis of each was multiplied by basisFactor.
struct SplitRow {
    qint32 id = 0;
    qint32 prodId = 0;
    QDateTime splitDate;
    double quantFactor = 0;
    double basisFactor = 0;
    bool rounding = false; ///< cut quantities down to `decimals` places
    int decimals = 0;

    /// A ratio of 0 or less would multiply every lot of the product to
    /// nothing or below: the replay leaves such a row out and reports it.
    bool isApplicable() const { return quantFactor > 0; }
};

/// The columns of table `split` that `splitRowOf` reads, in its order, for
/// readers that select split rows in their own query.
QString splitRowColumns();
/// The split of a query's current row, selected with `splitRowColumns()`.
SplitRow splitRowOf(const QSqlQuery& row);

/// The rows of trans that `condition` selects (bound with `params`), with
/// only what a replay takes of a close (id, account, product, type, dates,
/// quantities, prices, fees, the short and held-at-home flags, buyid and
/// the mortgage factors), by trade date and id: an account's closes read in
/// one query without the full row. The rows are read in the engine's own
/// form; `reader` Driver reads them through the driver's values instead,
/// which give the same. Throws DbError.
std::vector<Transaction> closesForReplay(DBase& db, const QString& condition, const QVariantList& params,
                                         RowReader reader = RowReader::Fastest);
/// The read closesForReplay makes, for a caller that has it read ahead (DBase::readAhead).
DBase::PlannedRead closesForReplayRead(const QString& condition, const QVariantList& params);

/// `value` cut down to `decimals` places (towards minus infinity), exact at
/// those places: 1.15 cut to two places stays 1.15 although its nearest
/// double lies just below.
double cutToDecimals(double value, int decimals);

/// The splits of a product dated after `date` (latest first) or before it
/// (oldest first), the time of `date` included in the comparison. An error
/// shows "Unable to Read a Product's Split Record. (...)" and gives none, so
/// that the caller replays without splits.
std::vector<SplitRow> BuildSplitRecSet(DBase& db, qint32 prodId, const QDateTime& date, bool after);
/// Every split of a product, oldest first (by date, then id), for a caller
/// that takes the splits on both sides of a date from one read. An error is
/// shown as BuildSplitRecSet shows it and gives nullopt.
std::optional<std::vector<SplitRow>> productSplits(DBase& db, qint32 prodId);
/// The read productSplits makes.
DBase::PlannedRead productSplitsRead(qint32 prodId);
/// Of a product's splits (oldest first), those before `date` (oldest first)
/// or after it (latest first): what BuildSplitRecSet reads.
std::vector<SplitRow> splitsBeside(const std::vector<SplitRow>& splits, const QDateTime& date, bool after);

/// Applies one split forwards to a lot's current state: the quantities on
/// hand and at home multiplied (and cut when the split says so), the
/// adjusted prices and fees per unit divided by the ratio and multiplied by
/// the basis factor. The traded figures stay.
void ApplySplitToTransaction(Transaction& lot, const SplitRow& split);

/// Takes one split back out of a lot's figures: traded, on-hand and at-home
/// quantities divided by the ratio (and cut), prices and fees multiplied by
/// it and divided by the basis factor.
void ApplySplitToLotRecord(Transaction& lot, const SplitRow& split);

/// Takes out of each lot, in the order given, the splits of `splitsAfter`
/// (latest first, all after `date`) dated after the lot's trade date, while
/// the lot still has a quantity on hand. Splits that are not applicable are
/// left out and their ids added to `refused` when given.
void AdjustLotsForSplits(std::vector<Transaction>& lots, const std::vector<SplitRow>& splitsAfter,
                         std::vector<qint32>* refused = nullptr);
/// The same with the splits of the first lot's product read from the database.
void AdjustLotsForSplits(DBase& db, std::vector<Transaction>& lots, const QDateTime& date);

/// A lot's traded unit price in the units of the moment `date`: carried
/// forwards, as the replay carries its adjusted price, through the
/// applicable splits of `splits` (oldest first) after its trade day, except
/// those AdjustLotsForSplits takes back out for `date` (dated after it).
/// The price a list of the lots on that date shows beside their quantities
/// on it: for a date before a split the price the lot was traded at. The
/// lot's traded figures are read (`fUnitPrice`), before any split was
/// taken back out of them.
Price tradedPriceOnDate(const Transaction& lot, const std::vector<SplitRow>& splits, const QDateTime& date);

/// What a replay does with split rows posting never stores.
struct ReplayRules {
    /// Applies a split of a ratio of 0 or less as it stands (the quantities
    /// multiplied by it, the prices per unit left undivided and multiplied by
    /// the basis factor) instead of leaving it out: the rule the lots of an
    /// office upgraded from the old program were kept by.
    bool anyRatio = false;
};

/// Replays lots up to `asOf`: each lot dated on or before it starts, with
/// `reset`, from its traded figures and takes, in the order given (ascending
/// trade date), the closes dated on or before `asOf` that name it and every
/// capital return, with the splits between them. `splits` are the product's
/// splits in ascending date; those dated at or after `asOf` and those not
/// applicable are passed over (the latter reported in `refused`). Lots dated
/// after `asOf` keep every value.
void RecalcLots(std::vector<Transaction>& lots, const std::vector<Transaction>& closes, const QDateTime& asOf,
                bool reset, const std::vector<SplitRow>& splits, std::vector<qint32>* refused = nullptr,
                const ReplayRules& rules = {});
/// The same with the splits of the first lot's product before `asOf` read from the database.
void RecalcLots(DBase& db, std::vector<Transaction>& lots, const std::vector<Transaction>& closes,
                const QDateTime& asOf, bool reset);

/// RecalcLots on one lot.
void RecalcLotFromCloses(DBase& db, Transaction& lot, const std::vector<Transaction>& closes, const QDateTime& asOf,
                         bool reset);

/// Gives `lot` its position on `date`: replayed from its traded figures
/// through the closes and street deliveries posted against it and the
/// capital returns of its product in its account up to that date, leaving
/// out the row `leaveOutId` (0 for none). Throws DbError when a read fails.
void GetLotQuantityOnDate(DBase& db, Transaction& lot, const QDateTime& date, qint32 leaveOutId);

/// The opening lots `lotCondition` selects (a condition on table `trans`
/// with its bound `params`), in the order account, trade date, id, each at
/// its position on the day `dateOf` gives for it (a lot traded after that
/// day holds nothing). Read set-wise: the lots, their closes, the capital
/// returns of their accounts and the splits of their products, one query
/// each, replayed in memory as `GetLotQuantityOnDate` replays one lot. The
/// lots carry their mortgage factors and carry date. Throws DbError.
std::vector<Transaction> lotsOnDates(DBase& db, const QString& lotCondition, const QVariantList& params,
                                     const std::function<QDate(const Transaction&)>& dateOf);

/// A lot stored with something on hand that a replay left with more
/// closed than it holds.
struct OversoldLot {
    qint32 id = 0;
    qint32 acctId = 0;
    QDateTime bought;
    double onHand = 0; ///< below nothing
};

/// What `RecalcQuantityOnHand` did.
struct QuantityRecalc {
    int lots = 0;      ///< lots replayed
    int rewritten = 0; ///< rows whose stored values changed
    std::vector<qint32> refusedSplits; ///< split rows of ratio 0 or less that were left out
    std::vector<OversoldLot> oversold; ///< lots the replay took below nothing, in the order replayed
};

/// Recomputes and stores qonhand, unitpriceadj and carrypriceadj of the
/// open lots of a product, of an account, or of both (ids above 0); with
/// both ids 0 (or either negative) of every opening row, also those with
/// nothing on hand. Lots and their closes are read in ordered queries, only
/// rows whose values change are written, all in one transaction: a failure
/// changes no row. Throws DbError.
QuantityRecalc RecalcQuantityOnHand(DBase& db, qint32 prodId, qint32 acctId,
                                    const QDateTime& asOf = QDateTime::currentDateTime());

/// After a product's split rows changed from `changedFrom` on (the earliest
/// day of a split added, deleted, or edited from or to; null: any day): its
/// split flag `beensplit` (whether any split row is left) and, in every
/// account, the open lots and those a close on or after that day took from
/// replayed as RecalcQuantityOnHand replays them, inside the caller's
/// transaction when one is open. Throws DbError.
QuantityRecalc productSplitsChanged(DBase& db, qint32 prodId, const QDate& changedFrom);

/// What a lot held as stored: the figures a replay rewrites.
struct StoredLotFigures {
    double onHand = 0;
    Price adjUnit;
    Price adjCarry;
    double atHome = 0;
};

/// Whether a rewrite of lots also stores the held-at-home part its replay
/// gives them: after a close that moved part of them between home and the
/// street. Other rewrites leave the part as it is stored.
enum class HeldAtHomePart { Kept, Replayed };

/// One read of a product's opening lots (Purchase to Option Write) for two
/// uses in one transaction: the positions of those traded before a day, and
/// the rewrite of the open ones once a split row of the product is written
/// (productSplitsChanged), as a distribution needs both. Made inside a
/// transaction that holds every account trading the product
/// (lockAccountsTrading), so that no other writer changes these lots until
/// it ends; rows written after the read, in the transaction or by another
/// workstation, are read again by the rewrite. Throws DbError.
class ProductLots {
public:
    /// The lots of `prodId` traded before `heldBefore`, and those open now,
    /// with their closes, the product's capital returns and splits.
    ProductLots(DBase& db, qint32 prodId, const QDate& heldBefore);

    /// The lots traded before the day of the read, each at its position on
    /// that day, in the order account, trade date, id: what `lotsOnDates`
    /// gives of them.
    std::vector<Transaction> positionsOnDay() const;

    /// productSplitsChanged of the product from the day of the read, in the
    /// transaction of the read: its split flag, and its open lots and those
    /// a close from the day on took from replayed from this read through the
    /// splits as they are now. A close of one of its lots written since the
    /// read makes the lots read again. Throws DbError.
    QuantityRecalc splitsChanged(DBase& db) const;

private:
    qint32 m_prodId = 0;
    qint32 m_lastId = 0; ///< the highest trade id before the read
    std::vector<Transaction> m_lots;
    std::vector<StoredLotFigures> m_stored;
    std::vector<bool> m_heldBefore;
    std::unordered_map<qint32, std::vector<Transaction>> m_closesOf;
    std::unordered_map<qint64, std::vector<Transaction>> m_returnsOf;
    std::vector<SplitRow> m_splits;
    QDate m_day;
};

/// The same for the lots named by id, whatever they hold.
QuantityRecalc RecalcQuantityOnHandOfLots(DBase& db, const QList<qint32>& lotIds,
                                          const QDateTime& asOf = QDateTime::currentDateTime(),
                                          HeldAtHomePart atHome = HeldAtHomePart::Kept);
/// The same for lots of one product whose splits (`productSplits`) the
/// caller has read already in its transaction.
QuantityRecalc RecalcQuantityOnHandOfLots(DBase& db, const QList<qint32>& lotIds,
                                          const std::vector<SplitRow>& splitsOfTheirProduct,
                                          const QDateTime& asOf = QDateTime::currentDateTime(),
                                          HeldAtHomePart atHome = HeldAtHomePart::Kept);

} // namespace tavrell::trading
