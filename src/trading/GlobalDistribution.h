#pragma once

#include "trading/GlobalPostingRun.h"
#include "trading/LotReplay.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::trading {

// A distribution gives the holders of one product (the Original Product)
// new lots of up to five other products, each at a number of new shares per
// share held and a percent of the holder's cost basis; the Original Product
// keeps its own ratio and percent through a split row on the distribution
// date, and basis that goes to no product is booked to the holder as income.

/// The rows of a distribution's breakdown: row 0 is the Original Product.
inline constexpr int DistributionRowCount = 6;

/// A distribution as the Distribution tab holds it.
struct DistributionTerms {
    qint32 originalProductId = 0;
    QDate date;
    /// Row 0 keeps the Original Product; a later row without product is skipped.
    std::array<DistributionShare, DistributionRowCount> rows{};
    RoundDown roundDown;
};

/// A number typed in the breakdown: empty text is 0; nullopt when it is no number.
std::optional<double> parseDistributionNumber(const QString& text);

/// The sum of the Percent Basis of the rows with a product, row 0 included.
double percentBasisTotal(const DistributionTerms& terms);
/// Whether `total` is 100 within a thousandth, so that no question is asked.
bool percentBasisAddsUp(double total);

/// The message that refuses the terms, empty when they may be posted: a
/// date after today, a row 0 ratio of 0 or less (the split would zero every
/// lot of the Original Product), a negative share count or percent.
QString distributionTermsProblem(const DistributionTerms& terms, const QDate& today);

/// The split row the distribution writes for the Original Product: its
/// ratio and basis factor (row 0's percent / 100), with the rounding.
SplitRow distributionSplit(const DistributionTerms& terms);

/// What a holder brings to a distribution beyond its position.
struct DistributionHolder {
    /// The carry date of each side's new lots: that of the side's oldest lot
    /// still held, so the new shares keep the original holding period.
    QDateTime longCarryDate;
    QDateTime shortCarryDate;
    /// The basis the split leaves the Original Product's lots of each side.
    Currency longKept;
    Currency shortKept;
    /// The split cut a fraction off a lot of the side (Round Down).
    bool longCut = false;
    bool shortCut = false;
};

/// The holders of the Original Product on the distribution date, in
/// account order, with their positions and the cost basis of their lots.
struct DistributionHolding {
    QList<HolderPosition> holders;
    QHash<qint32, DistributionHolder> details;  ///< by account
    qsizetype lots = 0;
};

/// Reads the holders of `original` on `split`'s date: its opening lots of
/// Purchase to Option Write traded before that day (a lot traded on the day
/// itself is not split, so it takes no part), of every account, at their
/// positions on the day. Each lot's basis is its cost on hand at its carry
/// price, as the position engine values it. Throws DbError.
DistributionHolding readDistributionHolding(DBase& db, const PostingProduct& original, const SplitRow& split);

/// Posts the distribution through `run` as one whole: each confirmed
/// holder's new lots and income rows, then the split row of the Original
/// Product, its split flag and its lots replayed. A cancel, an error, a
/// holder the engine refuses or one the user may not post writes nothing.
///
/// Each side's income row books what the new lots and the kept share leave
/// of the side's basis, exactly: when the percents fall short of 100 or
/// Round Down cut a fraction. When they pass 100 only the basis of cut
/// fractions of new lots is booked.
GlobalPostingOutcome distributeToHolders(DBase& db, GlobalPostingRun& run, const PostingProduct& original,
                                         const DistributionTerms& terms, const DistributionHolding& holding);

/// Reads the holders (readDistributionHolding) and posts the distribution
/// to them as the overload above. When nothing is asked of each holder
/// (`asksNothingOfEachAccount`) they are read inside the run's transaction,
/// once every account trading the product is locked, and the one read of
/// the lots serves the split's rewrite of them too; otherwise before the
/// questions. `holders`, when given, receives the count of holders read.
GlobalPostingOutcome distributeToHolders(DBase& db, GlobalPostingRun& run, const PostingProduct& original,
                                         const DistributionTerms& terms, qsizetype* holders = nullptr);

} // namespace tavrell::trading
