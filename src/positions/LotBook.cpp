#include "positions/LotBook.h"

#include "positions/LotValuation.h"
#include "positions/PortfolioCalc.h"
#include "trading/HalfAway.h"
#include "trading/TransactionRows.h"
#include "trading/TransAmounts.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrell::positions {

using trading::SecurityType;
using trading::SplitRow;
using trading::Transaction;
using trading::TransType;

namespace {

/// A trade's place in time, to the millisecond, without time-zone work.
template <class Lot>
qint64 lotBookMoment(const Lot& t)
{
    return t.TransDate.date().toJulianDay() * 86400000 + t.TransDate.time().msecsSinceStartOfDay();
}

Price lessBy(Price price, Price by)
{
    return Price::fromRaw(price.raw() - by.raw());
}

/// The entries of one key after another, each key's by moment, type and position.
template <class Key, class LotAt>
void groupByKey(std::vector<std::pair<Key, qint32>>& keyed, const LotAt& working, std::vector<qint32>& positions,
                QHash<Key, std::pair<qint32, qint32>>& ranges)
{
    std::vector<qint64> moments(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        moments[i] = lotBookMoment(working(keyed[i].second));
    std::vector<qint32> order(keyed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        const auto& x = keyed[size_t(a)];
        const auto& y = keyed[size_t(b)];
        return std::tuple(x.first, moments[size_t(a)], working(x.second).nTypeOfTrans, x.second)
             < std::tuple(y.first, moments[size_t(b)], working(y.second).nTypeOfTrans, y.second);
    });
    positions.reserve(order.size());
    for (qint32 i : order) {
        const auto& [key, pos] = keyed[size_t(i)];
        auto range = ranges.find(key);
        if (range == ranges.end())
            range = ranges.insert(key, {qint32(positions.size()), 0});
        ++range->second;
        positions.push_back(pos);
    }
}

} // namespace

LotBook::LotBook(std::span<const LoadedLot> entered, std::span<const Transaction> whatIfs,
                 std::span<const SplitRow> splits)
    : m_entered(entered)
    , m_whatIfs(whatIfs)
    , m_splits(splits)
{
    m_whatIfCompact.reserve(whatIfs.size());
    for (const Transaction& t : whatIfs)
        m_whatIfCompact.push_back(LoadedLot::of(t));
    std::vector<std::pair<qint32, qint32>> closes;
    std::vector<std::pair<qint64, qint32>> returns;
    const size_t count = entered.size() + whatIfs.size();
    for (size_t i = 0; i < count; ++i) {
        const LoadedLot& t = compactAt(qint32(i));
        if (t.nTypeOfTrans == int(TransType::CapitalReturn))
            returns.emplace_back(accountProductKey(t.nAcctIndex, t.nProdIndex), qint32(i));
        else if (t.nTypeOfTrans >= int(TransType::DeliverInToStreet) && t.nTypeOfTrans <= int(TransType::OptionExpire)
                 && t.lBuyID != 0)
            closes.emplace_back(t.lBuyID, qint32(i));
    }
    QHash<qint32, std::pair<qint32, qint32>> closeRanges;
    QHash<qint64, std::pair<qint32, qint32>> returnRanges;
    const auto working = [this](qint32 at) -> const LoadedLot& { return compactAt(at); };
    groupByKey(closes, working, m_closes, closeRanges);
    groupByKey(returns, working, m_returns, returnRanges);
    m_closesOfLot.reserve(closeRanges.size());
    for (auto it = closeRanges.cbegin(); it != closeRanges.cend(); ++it)
        m_closesOfLot.insert(it.key(), {it->first, it->second});
    for (auto it = returnRanges.cbegin(); it != returnRanges.cend(); ++it)
        m_returnsOf.insert(it.key(), {it->first, it->second});

    m_enteredIndex.reserve(qsizetype(entered.size() + whatIfs.size()));
    const auto enter = [&](qint32 purchaseId, size_t position) {
        if (purchaseId != 0 && !m_enteredIndex.contains(purchaseId))
            m_enteredIndex.insert(purchaseId, qint32(position));
    };
    for (size_t i = 0; i < entered.size(); ++i)
        enter(entered[i].lPurchaseID, i);
    for (size_t i = 0; i < whatIfs.size(); ++i)
        enter(whatIfs[i].lPurchaseID, entered.size() + i);
}

std::span<const qint32> LotBook::closesOf(qint32 purchaseId) const
{
    const auto it = m_closesOfLot.constFind(purchaseId);
    if (it == m_closesOfLot.cend())
        return {};
    return std::span<const qint32>(m_closes).subspan(size_t(it->first), size_t(it->count));
}

std::span<const qint32> LotBook::capitalReturnsOf(qint32 accountIndex, qint32 productIndex) const
{
    const auto it = m_returnsOf.constFind(accountProductKey(accountIndex, productIndex));
    if (it == m_returnsOf.cend())
        return {};
    return std::span<const qint32>(m_returns).subspan(size_t(it->first), size_t(it->count));
}

qint32 LotBook::enteredAt(qint32 purchaseId) const
{
    const auto it = m_enteredIndex.constFind(purchaseId);
    return purchaseId == 0 || it == m_enteredIndex.cend() ? -1 : *it;
}

std::optional<Transaction> LotBook::enteredLot(qint32 purchaseId, qint32* workingIndex) const
{
    const qint32 at = enteredAt(purchaseId);
    if (at < 0)
        return std::nullopt;
    if (workingIndex)
        *workingIndex = at;
    return size_t(at) < m_entered.size() ? m_entered[size_t(at)].toTransaction() : m_whatIfs[size_t(at) - m_entered.size()];
}

std::span<const SplitRow> LotBook::splitsOf(qint32 prodId) const
{
    const auto first = std::lower_bound(m_splits.begin(), m_splits.end(), prodId,
                                        [](const SplitRow& s, qint32 id) { return s.prodId < id; });
    auto last = first;
    while (last != m_splits.end() && last->prodId == prodId)
        ++last;
    return m_splits.subspan(size_t(first - m_splits.begin()), size_t(last - first));
}

Currency LotBook::positionLot(Transaction& lot, LotPositionMode mode, const QDate& through, bool mortgage) const
{
    // Valuation turns a short lot's quantities negative, and a full
    // positioning folds capital returns and splits into the trade prices:
    // each positioning starts from the trade as it was entered.
    if (const qint32 at = enteredAt(lot.lPurchaseID); at >= 0) {
        const auto restart = [&lot](const auto& entered, bool isShort) {
            lot.fBuySellQuant = entered.fBuySellQuant;
            lot.fUnitPrice = entered.fUnitPrice;
            lot.fCarryPrice = entered.fCarryPrice;
            lot.bIsShortFlag = isShort;
        };
        if (size_t(at) < m_entered.size()) {
            const LoadedLot& entered = m_entered[size_t(at)];
            restart(entered, entered.flags & trading::TransFlags::IsShort);
        } else {
            const Transaction& entered = m_whatIfs[size_t(at) - m_entered.size()];
            restart(entered, entered.bIsShortFlag);
        }
    }
    const bool shortLot = isShortLot(TransType(lot.nTypeOfTrans));
    lot.fHeldAtHome = lot.nTypeOfTrans == int(TransType::DeliverInToClient) ? lot.fBuySellQuant : 0;
    // A short lot is positioned on what it owes; valuation gives it its sign.
    lot.fQuanOnHand = shortLot ? std::abs(lot.fBuySellQuant) : lot.fBuySellQuant;
    lot.takeTradedFigures();

    // Splits apply from the day after the lot's trade date, each once, and
    // one dated on a close's day before that close.
    const QDate lotDay = lot.TransDate.date();
    const std::span<const SplitRow> splits = splitsOf(lot.lProdID);
    size_t nextSplit = 0;
    const auto splitThrough = [&](const QDate& day) {
        for (; nextSplit < splits.size() && splits[nextSplit].splitDate.date() <= day; ++nextSplit)
            if (splits[nextSplit].splitDate.date() > lotDay)
                trading::ApplySplitToTransaction(lot, splits[nextSplit]);
    };

    Currency closed;
    if (mode == LotPositionMode::Full) {
        lot.nBuyIdx = -1;
        const std::span<const qint32> closes = closesOf(lot.lPurchaseID);
        const std::span<const qint32> returns = capitalReturnsOf(lot.nAcctIndex, lot.nProdIndex);
        const auto comesFirst = [&](qint32 a, qint32 b) {
            const LoadedLot& x = compactAt(a);
            const LoadedLot& y = compactAt(b);
            return std::tuple(lotBookMoment(x), x.nTypeOfTrans, a) < std::tuple(lotBookMoment(y), y.nTypeOfTrans, b);
        };
        const auto closeLot = [&](const LoadedLot& c) {
            lot.dtClosed = c.TransDate;
            lot.fQuanOnHand = 0;
        };
        size_t nextClose = 0;
        size_t nextReturn = 0;
        while (lot.fQuanOnHand != 0 && (nextClose < closes.size() || nextReturn < returns.size())) {
            const bool takeClose = nextReturn == returns.size()
                                || (nextClose < closes.size() && comesFirst(closes[nextClose], returns[nextReturn]));
            const LoadedLot& c = compactAt(takeClose ? closes[nextClose++] : returns[nextReturn++]);
            const QDate day = c.TransDate.date();
            if (day > through)
                break;
            if (c.lProdID != lot.lProdID)
                continue;
            const TransType type = TransType(c.nTypeOfTrans);
            if (type == TransType::CapitalReturn ? !(day > lotDay || c.lBuyID == lot.lPurchaseID) : day < lotDay)
                continue;
            splitThrough(day);
            const bool shortSide = type == TransType::ShortCover || type == TransType::DeliverOutShort
                                || type == TransType::OptionCover || type == TransType::OptionAssignment
                                || (type == TransType::OptionExpire && lot.nTypeOfTrans == int(TransType::OptionWrite));
            switch (type) {
            case TransType::CapitalReturn:
                if (!mortgage && c.isShort() == lot.bIsShortFlag) {
                    lot.fUnitPrice = lessBy(lot.fUnitPrice, c.fUnitPrice);
                    lot.fCarryPrice = lessBy(lot.fCarryPrice, c.fUnitPrice);
                    lot.fAdjUnitPrice = lessBy(lot.fAdjUnitPrice, c.fUnitPrice);
                    lot.fAdjCarryPrice = lessBy(lot.fAdjCarryPrice, c.fUnitPrice);
                }
                break;
            case TransType::DeliverOutFromStreet:
                lot.fHeldAtHome += c.fBuySellQuant;
                break;
            case TransType::DeliverInToStreet:
                lot.fHeldAtHome -= c.fBuySellQuant;
                break;
            case TransType::DeliverOutFromClient:
                lot.fHeldAtHome -= c.fBuySellQuant;
                lot.fQuanOnHand -= c.fBuySellQuant;
                closed += c.fUnitPrice.times(c.fBuySellQuant);
                if (lot.fQuanOnHand <= ClosedLotTolerance)
                    closeLot(c);
                break;
            default:
                if (shortSide) {
                    // A cover takes back what the short lot owes, whichever sign either was entered with.
                    lot.fQuanOnHand -= std::abs(c.fBuySellQuant);
                    closed -= c.fUnitPrice.times(c.fBuySellQuant);
                } else {
                    lot.fQuanOnHand -= c.fBuySellQuant;
                    closed += c.fUnitPrice.times(c.fBuySellQuant);
                }
                if (lot.fQuanOnHand <= ClosedLotTolerance)
                    closeLot(c);
                break;
            }
            if (c.isWhatIf())
                lot.bWhatIfFlag = true;
        }
    }
    splitThrough(through);

    if (mode == LotPositionMode::Full && lot.fUnitPrice != lot.fAdjUnitPrice) {
        lot.fUnitPrice = lot.fAdjUnitPrice;
        lot.fCarryPrice = lot.fAdjCarryPrice;
    }
    return closed;
}

std::optional<Currency> LotBook::partCostOf(const Transaction& entered, SecurityType lotType, double quantity,
                                            const QDate& saleDay) const
{
    const bool mortgage = lotType == SecurityType::Mortgage;
    Transaction open;
    open.Copy(entered);
    positionLot(open, LotPositionMode::SplitsOnly, saleDay, mortgage);

    // The capital returns the lot itself took up to the sale: those of its
    // account and product dated after its purchase (or naming it).
    const QDate lotDay = open.TransDate.date();
    for (qint32 at : capitalReturnsOf(open.nAcctIndex, open.nProdIndex)) {
        const LoadedLot& r = compactAt(at);
        const QDate day = r.TransDate.date();
        if (day > saleDay)
            break;
        if (r.lProdID != open.lProdID || !(day > lotDay || r.lBuyID == open.lPurchaseID))
            continue;
        if (mortgage || r.isShort() != open.bIsShortFlag)
            continue;
        // A return is paid per unit held on its day: after a split the lot
        // holds more units than it was entered with, so its entered price
        // falls by the return times the units each entered one became.
        Price by = r.fUnitPrice;
        if (!splitsOf(open.lProdID).empty() && entered.fBuySellQuant != 0) {
            Transaction held;
            held.Copy(entered);
            positionLot(held, LotPositionMode::SplitsOnly, day, mortgage);
            const long double units = std::abs(static_cast<long double>(held.fQuanOnHand) / entered.fBuySellQuant);
            by = Price::fromRaw(trading::roundHalfAway(units * by.raw()));
        }
        open.fUnitPrice = lessBy(open.fUnitPrice, by);
        open.fCarryPrice = lessBy(open.fCarryPrice, by);
    }
    const Currency lotCost = trading::netValueOf(open, trading::AmountOptions::cashOfTrade(), lotType);
    if (open.fBuySellQuant == 0)
        return Currency();
    if (open.fQuanOnHand == 0)
        return std::nullopt;
    return Currency::fromRaw(
        trading::roundHalfAway(std::abs(static_cast<long double>(quantity) / open.fQuanOnHand) * lotCost.raw()));
}

Currency LotBook::costClosedBefore(qint32 lotId, const Transaction& entered, SecurityType lotType, qint32 closeIndex,
                                   qint32 closeId, bool* found) const
{
    // The cost each close of the lot takes, summed in the order of the
    // closes, once per lot set: a lot of a fund may have thousands.
    auto it = m_costClosedOfLot.find(lotId);
    if (it == m_costClosedOfLot.end()) {
        std::vector<Currency> sums;
        Currency sum;
        for (qint32 at : closesOf(lotId)) {
            sums.push_back(sum);
            const LoadedLot& c = compactAt(at);
            const TransType type = TransType(c.nTypeOfTrans);
            // Street deliveries move the lot between street and home only.
            if (type == TransType::DeliverInToStreet || type == TransType::DeliverOutFromStreet)
                continue;
            if (const std::optional<Currency> part = partCostOf(entered, lotType, c.fBuySellQuant, c.TransDate.date()))
                sum += *part;
        }
        it = m_costClosedOfLot.insert(lotId, std::move(sums));
    }
    const std::span<const qint32> closes = closesOf(lotId);
    for (size_t i = 0; i < closes.size() && i < it->size(); ++i) {
        if (closeIndex >= 0 ? closes[i] == closeIndex : compactAt(closes[i]).lPurchaseID == closeId) {
            *found = true;
            return (*it)[i];
        }
    }
    *found = false;
    return Currency();
}

ClosedLotResult LotBook::closedLot(Transaction& close, qint32 closeIndex,
                                   const std::function<SecurityType(const Transaction&)>& baseTypeOf) const
{
    qint32 lotIndex = -1;
    const std::optional<Transaction> entered = enteredLot(close.lBuyID, &lotIndex);
    if (!entered || (closeIndex >= 0 && lotIndex >= closeIndex))
        return ClosedLotResult::LotNotFound;

    close.sDateBought = entered->sCarryDate;
    // What the close and its lot moved in cash: an option's units without
    // the contract multiplier, as its open position is valued.
    close.fBasisCost = trading::netValueOf(close, trading::AmountOptions::cashOfTrade(), baseTypeOf(close));

    const SecurityType lotType = baseTypeOf(*entered);
    const QDate saleDay = close.TransDate.date();
    ClosedLotResult result = ClosedLotResult::Done;
    close.fPurchCost = Currency();
    if (const std::optional<Currency> part = partCostOf(*entered, lotType, close.fBuySellQuant, saleDay)) {
        // The cost of the part closed is money: a whole number of cents, so
        // that cost and gain add up to the proceeds as shown. The cents are
        // cut where the lot's closes so far reach, so that the parts of a
        // lot closed piece by piece add up to its cost.
        bool found = false;
        const Currency before =
            costClosedBefore(close.lBuyID, *entered, lotType, closeIndex, close.lPurchaseID, &found);
        close.fPurchCost = found ? (before + *part).rounded(2) - before.rounded(2) : part->rounded(2);
    } else {
        result = ClosedLotResult::NoQuantityAfterSplits;
    }
    // A short lot's cost is what it owes, negative as its valuation shows
    // it, so that a cover below the short sale's price is a gain.
    if (isShortLot(TransType(entered->nTypeOfTrans)))
        close.fPurchCost = -close.fPurchCost;
    // What closing a short lot moves is what it owes, negative as well: a
    // delivery out of a short lot as much as a cover, or the gain would be
    // the value delivered plus what the short sale brought in.
    const TransType type = TransType(close.nTypeOfTrans);
    if (type == TransType::ShortCover || type == TransType::DeliverOutShort || type == TransType::OptionCover)
        close.fBasisCost = -close.fBasisCost;
    close.fGain = close.fBasisCost - close.fPurchCost;
    const qint64 daysHeld = close.sDateBought.date().daysTo(saleDay);
    close.fAnnSimpleApprec = close.fPurchCost.raw() != 0 && daysHeld != 0
                               ? static_cast<double>(static_cast<long double>(close.fGain.raw()) / std::abs(close.fPurchCost.raw())
                                                     * 365 / daysHeld)
                               : 0;
    if (close.fGain < Currency()) {
        close.fLoss = -close.fGain;
        close.fGain = Currency();
    } else {
        close.fLoss = Currency();
    }
    HoldingPeriod held = GetHoldingPeriodClass(close.sDateBought.date(), saleDay);
    if (type == TransType::DeliverOut || type == TransType::DeliverOutShort || type == TransType::DeliverOutFromClient)
        held = held == HoldingPeriod::LongTerm     ? HoldingPeriod::DeliveredLongTerm
             : held == HoldingPeriod::MediumTerm   ? HoldingPeriod::DeliveredMediumTerm
                                                   : HoldingPeriod::DeliveredShortTerm;
    close.nShortTerm = int(held);
    return result;
}

} // namespace tavrell::positions
