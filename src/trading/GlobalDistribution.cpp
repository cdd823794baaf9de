#include "trading/GlobalDistribution.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "trading/GlobalIncome.h"
#include "trading/HalfAway.h"
#include "trading/Posting.h"
#include "trading/TransAmounts.h"

#include <QLocale>
#include <cmath>

namespace tavrell::trading {

namespace {

/// Percent totals within this of 100 pass without a question.
constexpr double PercentTolerance = 0.001;

/// A lot's cost on hand at its carry price, as the position engine values a
/// lot it has brought to a date (the adjusted prices become the lot's own).
Currency lotBasis(const Transaction& lot, SecurityType baseType)
{
    Transaction positioned = lot;
    positioned.fUnitPrice = lot.fAdjUnitPrice;
    positioned.fCarryPrice = lot.fAdjCarryPrice;
    return netValueOf(positioned, AmountOptions::costBasis(QuantityBasis::OnHand), baseType);
}

/// The carry date a lot gives its holding period: its trade date when it has none.
QDateTime heldSince(const Transaction& lot)
{
    return lot.sCarryDate.isValid() && lot.sCarryDate > transZeroDate() ? lot.sCarryDate : lot.TransDate;
}

/// The price per unit that books `amount` on `quantity` units, rounded once.
Price pricePerUnit(Currency amount, double quantity)
{
    return Price::fromRaw(roundHalfAway(static_cast<long double>(amount.raw()) * (Price::Scale / Currency::Scale)
                                        / quantity));
}

/// Writes the split row and replays the product's lots: from `lots` when
/// they were read in the run's transaction. A distribution dated before
/// sales of the product changes the units those sales were entered in (the
/// units the splits gave them on their days): one that leaves a lot with
/// more sold than it holds is refused, and the run with it.
void writeSplitRow(DBase& db, const SplitRow& split, const ProductLots* lots = nullptr)
{
    auto rs = db.openForNewRows(QStringLiteral("split"));
    rs->AddNew();
    rs->setCols(QStringLiteral("prod_id"), split.prodId);
    rs->setCols(QStringLiteral("split_date"), split.splitDate);
    rs->setCols(QStringLiteral("quantfactor"), split.quantFactor);
    rs->setCols(QStringLiteral("basisfactor"), split.basisFactor);
    rs->setCols(QStringLiteral("decimals"), split.decimals);
    rs->setCols(QStringLiteral("rounding"), split.rounding);
    // Marks the row as written by a distribution rather than typed as a split.
    rs->setCols(QStringLiteral("isnlk"), false);
    rs->setCols(QStringLiteral("wasnlk"), true);
    rs->Update();
    const QuantityRecalc replayed = lots ? lots->splitsChanged(db)
                                             : productSplitsChanged(db, split.prodId, split.splitDate.date());
    if (replayed.oversold.empty())
        return;
    const OversoldLot& lot = replayed.oversold.front();
    const QString accNum =
        db.scalar(QStringLiteral("SELECT accnum FROM files WHERE id = ?"), {lot.acctId}).toString();
    throw DbError(DbError::Kind::Other,
                  QStringLiteral("This distribution would leave the lot bought on %1 in account %2 with more sold "
                                 "than it holds (%3 on hand).")
                      .arg(FormatShortDate(lot.bought.date()), accNum, QLocale().toString(lot.onHand, 'f', 4)));
}

/// The side of a holder the income rows and remainders are worked for.
struct SideOfHolder {
    double quantity;
    Currency basis;
    Currency kept;
    bool cut;
    Currency remainder;  ///< basis of fractions the new lots cut off
    Currency delivered;  ///< basis the new lots carry
    HolderSides sides;
};

} // namespace

std::optional<double> parseDistributionNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double percentBasisTotal(const DistributionTerms& terms)
{
    double total = 0;
    for (const DistributionShare& row : terms.rows)
        if (row.productId != 0)
            total += row.percentBasis;
    return total;
}

bool percentBasisAddsUp(double total)
{
    return total <= 100 + PercentTolerance && total >= 100 - PercentTolerance;
}

QString distributionTermsProblem(const DistributionTerms& terms, const QDate& today)
{
    if (!terms.date.isValid())
        return QStringLiteral("The Distribution Date is not a date.");
    if (terms.date < firstTradeDay())
        return beforeFirstTradeDayText();
    if (terms.date > today)
        return QStringLiteral("The Distribution Date must precede today's date.");
    if (!(terms.rows[0].sharesPerShare > 0))
        return QStringLiteral("The Number of Shares per 1 Original Share of the Original Product must be more than 0.");
    for (const DistributionShare& row : terms.rows)
        if (row.productId != 0 && (row.sharesPerShare < 0 || row.percentBasis < 0))
            return QStringLiteral("The Number of Shares per 1 Original Share and the Percent Basis may not be negative.");
    // As the split editor refuses a ratio or basis factor past the largest
    // amount: "1e300" shares per share gave every lot of the product 1e300
    // times its quantity.
    const double largest = Currency::largest().toDouble();
    for (const DistributionShare& row : terms.rows)
        if (row.productId != 0 && (row.sharesPerShare > largest || row.percentBasis > largest))
            return QStringLiteral("The Number of Shares per 1 Original Share and the Percent Basis may not be larger "
                                  "than the largest amount, %1.")
                .arg(largestAmountText());
    return {};
}

SplitRow distributionSplit(const DistributionTerms& terms)
{
    SplitRow split;
    split.prodId = terms.originalProductId;
    split.splitDate = terms.date.startOfDay();
    split.quantFactor = terms.rows[0].sharesPerShare;
    split.basisFactor = terms.rows[0].percentBasis / 100;
    split.rounding = terms.roundDown.has_value();
    split.decimals = terms.roundDown.value_or(0);
    return split;
}

namespace {

/// The holding of `original` of its lots at their positions on `split`'s date.
DistributionHolding holdingOf(const std::vector<Transaction>& lots, const PostingProduct& original, const SplitRow& split)
{
    DistributionHolding holding;
    holding.lots = qsizetype(lots.size());
    for (const Transaction& lot : lots) {
        if (holding.holders.isEmpty() || holding.holders.back().acctId != lot.lAcctID)
            holding.holders.append(HolderPosition{.acctId = lot.lAcctID});
        HolderPosition& holder = holding.holders.back();
        DistributionHolder& detail = holding.details[lot.lAcctID];
        if (lot.fQuanOnHand == 0)
            continue;
        Transaction afterSplit = lot;
        ApplySplitToTransaction(afterSplit, split);
        const bool shortSide = isShortLot(lot);
        (shortSide ? holder.shortQty : holder.longQty) += lot.fQuanOnHand;
        (shortSide ? holder.shortBasis : holder.longBasis) += lotBasis(lot, original.securityType);
        (shortSide ? detail.shortKept : detail.longKept) += lotBasis(afterSplit, original.securityType);
        if (split.rounding && afterSplit.fQuanOnHand != lot.fQuanOnHand * split.quantFactor)
            (shortSide ? detail.shortCut : detail.longCut) = true;
        QDateTime& carry = shortSide ? detail.shortCarryDate : detail.longCarryDate;
        const QDateTime since = heldSince(lot);
        if (!carry.isValid() || since < carry)
            carry = since;
    }
    return holding;
}

} // namespace

DistributionHolding readDistributionHolding(DBase& db, const PostingProduct& original, const SplitRow& split)
{
    const QDate date = split.splitDate.date();
    const std::vector<Transaction> lots =
        lotsOnDates(db, QStringLiteral("prod_id = ? AND typeoftrans BETWEEN 0 AND ? AND transdate < ?"),
                    {original.id, int(TransType::OptionWrite), date.startOfDay()},
                    [date](const Transaction&) { return date; });
    return holdingOf(lots, original, split);
}

namespace {

/// What the distribution writes for one holder of `holding`.
GlobalPostingRun::HolderRows holderRows(const DistributionTerms& terms, const DistributionHolding& holding)
{
    const double total = percentBasisTotal(terms);
    const bool unassigned = total < 100 - PercentTolerance;
    const bool overAssigned = total > 100 + PercentTolerance;
    return [&terms, &holding, unassigned, overAssigned](GlobalPostingRows& rows, HolderPosition& holder) {
        const DistributionHolder detail = holding.details.value(holder.acctId);
        holder.longRemainder = holder.shortRemainder = Currency();
        Currency longDelivered;
        Currency shortDelivered;
        for (int k = 1; k < DistributionRowCount; ++k) {
            if (terms.rows[k].productId == 0)
                continue;
            const auto delivered = rows.AddDistributionLots(terms.rows[k], terms.roundDown, terms.date,
                                                            detail.longCarryDate, detail.shortCarryDate);
            longDelivered += delivered.longBasis;
            shortDelivered += delivered.shortBasis;
        }
        const SideOfHolder sides[] = {
            {holder.longQty, holder.longBasis, detail.longKept, detail.longCut, holder.longRemainder, longDelivered,
             HolderSides::LongOnly},
            {holder.shortQty, holder.shortBasis, detail.shortKept, detail.shortCut, holder.shortRemainder,
             shortDelivered, HolderSides::ShortOnly},
        };
        for (const SideOfHolder& side : sides) {
            if (side.quantity == 0)
                continue;
            Currency income;
            if (overAssigned)
                income = side.remainder;
            else if (unassigned || side.cut || side.remainder > Currency())
                // What the new lots and the kept share leave of the basis, to the last unit.
                income = side.basis - side.kept - side.delivered;
            if (!(income > Currency()))
                continue;
            const PostingResult r =
                rows.PostIncomeTrans(terms.date, pricePerUnit(income, side.quantity), TransType::DividendIncome,
                                     TransType::DividendIncome, side.sides,
                                     GlobalPostingRows::MortgageQuantity::Original);
            // An account that records no cash flows keeps its new lots without the income.
            if (r == PostingResult::CashOnlyNotPosted)
                break;
            if (r != PostingResult::Done)
                return r;
        }
        return PostingResult::Done;
    };
}

} // namespace

GlobalPostingOutcome distributeToHolders(DBase& db, GlobalPostingRun& run, const PostingProduct& original,
                                         const DistributionTerms& terms, const DistributionHolding& holding)
{
    const SplitRow split = distributionSplit(terms);
    run.setAllOrNothing([&db, split] { writeSplitRow(db, split); });
    return run.post(original, holding.holders, holderRows(terms, holding));
}

GlobalPostingOutcome distributeToHolders(DBase& db, GlobalPostingRun& run, const PostingProduct& original,
                                         const DistributionTerms& terms, qsizetype* holders)
{
    const SplitRow split = distributionSplit(terms);
    if (!run.asksNothingOfEachAccount()) {
        // The questions come before the run's transaction, and so the read.
        const DistributionHolding holding = readDistributionHolding(db, original, split);
        if (holders)
            *holders = holding.holders.size();
        return distributeToHolders(db, run, original, terms, holding);
    }
    // Read under the lock of every account trading the product, the lots
    // cannot change but by the run itself until it ends: the split's rewrite
    // takes them up again instead of reading them anew.
    std::optional<ProductLots> lots;
    DistributionHolding holding;
    run.setHoldersReadInRun([&db, &original] { lockAccountsTrading(db, original.id); },
                            [&] {
                                lots.emplace(db, original.id, split.splitDate.date());
                                holding = holdingOf(lots->positionsOnDay(), original, split);
                                if (holders)
                                    *holders = holding.holders.size();
                                return holding.holders;
                            });
    run.setAllOrNothing([&db, split, &lots] {
        writeSplitRow(db, split, &*lots);
    });
    return run.post(original, {}, holderRows(terms, holding));
}

} // namespace tavrell::trading
