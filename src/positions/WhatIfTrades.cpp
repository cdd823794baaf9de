// What-if trades: hypothetical trades a report window posts against the
// accounts of its reports. They live only in the engine's working lots and
// its cash position, never in the database, and survive every reload of
// the lots until they are removed or the engine is set up again.
#include "positions/GetPortData.h"

#include "foundation/DateMath.h"
#include "foundation/DbError.h"
#include "trading/TransAmounts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tavrell::positions {

using trading::Transaction;
using trading::TransType;

namespace {

const QString WhatIfTitle = QStringLiteral("What If");

/// Two quantities closer than this are the same amount of a lot.
constexpr double WhatIfQuantityTolerance = 0.000001;

/// The last what-if id: -1 and 0 stand for "none" in places.
constexpr qint32 LastWhatIfId = -2;

/// Whether a closing trade of type `close` relieves a lot of type `lot`.
bool closesLotOf(TransType close, TransType lot)
{
    switch (lot) {
    case TransType::Purchase:
    case TransType::DeliverIn:
    case TransType::DeliverInToClient:
        return close == TransType::Sale || close == TransType::DeliverOut || close == TransType::DeliverOutFromClient
            || close == TransType::OptionExercise || close == TransType::OptionExpire;
    case TransType::ShortSale:
    case TransType::DeliverInShort:
        return close == TransType::ShortCover || close == TransType::DeliverOutShort;
    case TransType::OptionWrite:
        return close == TransType::OptionCover || close == TransType::OptionAssignment
            || close == TransType::OptionExpire;
    default:
        return false;
    }
}

/// Whether `close` may relieve `lot`: one of its account and product that
/// its type pairs with, traded by the close's day. A lot bought later held
/// nothing on that day, as a posted sale is told.
template <class Lot>
bool closesLot(const Transaction& close, const Lot& lot)
{
    return lot.lAcctID == close.lAcctID && lot.lProdID == close.lProdID
        && closesLotOf(TransType(close.nTypeOfTrans), TransType(lot.nTypeOfTrans))
        && lot.TransDate.date() <= close.TransDate.date();
}

/// How a what-if entry moves the cash.
enum class WhatIfCash { In, Out, FeesOnly };

WhatIfCash whatIfCashOf(TransType type)
{
    switch (type) {
    case TransType::DeliverIn:
    case TransType::DeliverInShort:
    case TransType::DeliverInToClient:
    case TransType::DeliverInToStreet:
    case TransType::DeliverOutFromStreet:
    case TransType::DeliverOut:
    case TransType::DeliverOutShort:
    case TransType::DeliverOutFromClient:
    case TransType::OptionExercise:
    case TransType::OptionAssignment:
    case TransType::OptionExpire:
    case TransType::InterestShort:
        // Deliveries, exercises, expiries and short interest move no money but their fees.
        return WhatIfCash::FeesOnly;
    default:
        break;
    }
    // Nor do the program's own types (reinvestments, splits, factors, loans).
    if (int(type) >= int(TransType::Reinvestment))
        return WhatIfCash::FeesOnly;
    return trading::GetCashSign(type) > 0 ? WhatIfCash::In : WhatIfCash::Out;
}

double signOf(double quantity) { return quantity < 0 ? -1.0 : 1.0; }

} // namespace

double GetPortData::whatIfClosedOf(qint32 lotId, const QDate& through) const
{
    double closed = 0;
    for (const Transaction& t : m_whatIfLots)
        if (t.lBuyID == lotId && trading::IsClosingTrans(TransType(t.nTypeOfTrans))
            && (!through.isValid() || t.TransDate.date() <= through))
            closed += std::abs(t.fBuySellQuant);
    return closed;
}

double GetPortData::workingQuantity(qint32 i) const
{
    const auto full = m_fullLots.find(i);
    return full != m_fullLots.end() ? full->second.fQuanOnHand : compactLot(i).fQuanOnHand;
}

double GetPortData::whatIfQuantityLeft(qint32 i) const
{
    // A working lot shows the what-if closes positioning or an earlier
    // what-if close gave it; the others it does not show yet.
    const qint32 id = compactLot(i).lPurchaseID;
    const double notShown = whatIfClosedOf(id) - m_whatIfShown.value(id);
    return std::max(0.0, std::abs(workingQuantity(i)) - notShown);
}

void GetPortData::noteLotPositioned(const Transaction& lot, LotPositionMode mode, const QDate& through)
{
    if (m_whatIfLots.empty() || fullLotPosition(lot) < 0)
        return; // a copy: the working lot is as it was
    if (mode == LotPositionMode::Full)
        m_whatIfShown.insert(lot.lPurchaseID, whatIfClosedOf(lot.lPurchaseID, through));
    else
        m_whatIfShown.remove(lot.lPurchaseID);
}

void GetPortData::forgetWhatIfRelief(bool loadedLotsToo)
{
    if (loadedLotsToo) {
        m_whatIfShown.clear();
        return;
    }
    for (const Transaction& t : m_whatIfLots)
        m_whatIfShown.remove(t.lPurchaseID);
}

void GetPortData::bringClosableLotsToTheEnd(const Transaction& close)
{
    // A lot no selector has brought to a past end holds its stored
    // quantity, today's: one sold since the end would look empty, one split
    // since twice as full. Each lot the close may relieve is positioned
    // through the end, as the appraisal keeps it.
    if (m_endIsToday)
        return;
    for (qint32 i = 0; i < lotCount(); ++i) {
        const LoadedLot& lot = compactLot(i);
        if (hasFullLot(i) || !closesLot(close, lot) || (close.lBuyID != 0 && lot.lPurchaseID != close.lBuyID))
            continue;
        Transaction positioned = lot.toTransaction();
        CalcLotPosition(positioned, LotPositionMode::Full, m_end);
        keepLot(i, std::move(positioned), m_end);
    }
}

bool GetPortData::loadWhatIfProduct(qint32 id)
{
    if (productIndex(id) >= 0)
        return true;
    // The reload gives every product a new position; a failing read puts
    // the products as they were back, so no lot points at a wrong one.
    auto products = m_products;
    auto index = m_productIndex;
    auto splits = m_splits;
    const bool splitsLoaded = m_splitsLoaded;
    const PriceState prices = m_priceState;
    try {
        LoadProducts(true, {id});
    } catch (...) {
        m_products = std::move(products);
        m_productIndex = std::move(index);
        m_splits = std::move(splits);
        m_splitsLoaded = splitsLoaded;
        m_priceState = prices;
        throw;
    }
    for (Transaction& t : m_whatIfLots)
        t.nProdIndex = productIndex(t.lProdID);
    for (auto& [at, t] : m_fullLots)
        t.nProdIndex = productIndex(t.lProdID);
    for (LoadedLot& t : m_whatIfCompact)
        t.nProdIndex = productIndex(t.lProdID);
    for (LoadedLot& t : m_savedLots)
        t.nProdIndex = productIndex(t.lProdID);
    lotsChanged();
    return productIndex(id) >= 0;
}

Currency GetPortData::whatIfCashChange(const Transaction& entry) const
{
    // What posting the trade would move: an option's units at its price,
    // as its position is valued, not a hundred times that.
    switch (whatIfCashOf(TransType(entry.nTypeOfTrans))) {
    case WhatIfCash::In:
        return trading::netValueOf(entry, trading::AmountOptions::cashOfTrade(), baseTypeOf(entry));
    case WhatIfCash::Out:
        return -trading::netValueOf(entry, trading::AmountOptions::cashOfTrade(), baseTypeOf(entry));
    case WhatIfCash::FeesOnly:
        break;
    }
    return -(entry.fCommissions + entry.fMiscFees);
}

void GetPortData::applyWhatIfCash(const Transaction& entry)
{
    if (!m_cashDebt)
        return;
    Transaction& cash = (*m_cashDebt)[0];
    const auto type = TransType(entry.nTypeOfTrans);
    cash.fMarketVal += whatIfCashChange(entry);
    // Cash costs what it is worth, as the set-up built it: a basis left at
    // the cash before the trade showed a cost the position no longer has.
    cash.fBasisCost = cash.fMarketVal;
    if (type == TransType::FundsIn || type == TransType::FundsOut)
        cash.bWhatIfFlag = true;
    cash.fDispQuant = cash.fMarketVal.toDouble();
    cash.fQuanOnHand = cash.fDispQuant;
}

bool GetPortData::vAddWhatIf(Transaction& trade)
{
    m_messages.clear();
    if (!trade.TransDate.isValid() || IsBlankValue(trade.TransDate))
        return true;
    if (m_end.isValid() && trade.TransDate.date() > m_end) {
        tell(QStringLiteral("Date of 'What If' is outside report's time frame"), WhatIfTitle);
        return false;
    }
    try {
        return addWhatIf(trade);
    } catch (const DbError& e) {
        tell(QStringLiteral("Error occurred while processing the posted 'What If' \n") + e.text(), WhatIfTitle);
    } catch (const std::exception& e) {
        tell(QStringLiteral("Error occurred while processing the posted 'What If' \n") + QString::fromLocal8Bit(e.what()),
             WhatIfTitle);
    }
    return false;
}

bool GetPortData::addWhatIf(Transaction& trade)
{
    // An account the engine has not loaded, or a product the database does
    // not hold, would leave the entry pointing at no account or product.
    if (trade.lProdID == 0 || trade.lAcctID == 0 || accountIndex(trade.lAcctID) < 0
        || !loadWhatIfProduct(trade.lProdID)) {
        tell(QStringLiteral("Account or Product does NOT exist in the Database"), WhatIfTitle);
        return false;
    }
    // Everything is built aside and kept only once the whole trade is
    // known to fit, so a refusal or a failure leaves the engine as it was.
    Transaction entry = trade;
    entry.bWhatIfFlag = true;
    placeLot(entry);

    struct Relief {
        qint32 lot;
        double quantity; ///< what the working lot holds afterwards
    };
    std::vector<Relief> reliefs;
    std::vector<Transaction> pieces; ///< the pieces before the last, in order
    const auto type = TransType(entry.nTypeOfTrans);
    if (trading::IsClosingTrans(type))
        bringClosableLotsToTheEnd(entry);
    if (!trading::IsClosingTrans(type)) {
        // As posting opens a lot: all of it on hand, its adjusted prices as
        // traded and its whole fees, so its basis is what it cost.
        entry.fQuanOnHand = entry.fBuySellQuant;
        entry.takeTradedFigures();
    } else if (entry.lBuyID != 0) {
        // The lot must be one this close can relieve, and still hold the
        // quantity once the what-if closes naming it before are counted.
        std::optional<qint32> at;
        for (qint32 i = 0; i < lotCount() && !at; ++i)
            if (compactLot(i).lPurchaseID == entry.lBuyID)
                at = i;
        const double wanted = std::abs(entry.fBuySellQuant);
        const double left = at && closesLot(entry, compactLot(*at)) ? whatIfQuantityLeft(*at) : -1;
        if (left < 0 || wanted - left > WhatIfQuantityTolerance) {
            tell(QStringLiteral("There is not enough on hand in your chosen lot to close the position."), WhatIfTitle);
            return false;
        }
        reliefs.push_back({*at, signOf(workingQuantity(*at)) * std::max(0.0, left - wanted)});
    } else {
        struct Closable {
            qint32 lot;
            double left;
        };
        std::vector<Closable> closable;
        double held = 0;
        for (qint32 i = 0; i < lotCount(); ++i) {
            if (!closesLot(entry, compactLot(i)))
                continue;
            const double left = whatIfQuantityLeft(i);
            if (left <= ClosedLotTolerance)
                continue;
            closable.push_back({i, left});
            held += left;
        }
        if (std::abs(entry.fBuySellQuant) - held > WhatIfQuantityTolerance) {
            tell(QStringLiteral("There is not enough on hand to close the position."), WhatIfTitle);
            return false;
        }
        // FIFO takes the oldest lot first: the lots are in account, product
        // and date order. Any other subtype is LIFO.
        if (entry.nSubTypeOfTrans != 0)
            std::reverse(closable.begin(), closable.end());
        const double total = entry.fBuySellQuant;
        double remaining = total;
        Currency commissions = entry.fCommissions;
        Currency miscFees = entry.fMiscFees;
        Currency secFees = entry.fSecFees;
        bool finished = false;
        for (const Closable& c : closable) {
            Transaction piece = entry;
            double closed = remaining;
            bool more = false;
            if (std::abs(remaining) - c.left > WhatIfQuantityTolerance) {
                closed = std::copysign(c.left, remaining);
                more = true;
            }
            reliefs.push_back({c.lot, signOf(workingQuantity(c.lot)) * std::max(0.0, c.left - std::abs(closed))});
            piece.lBuyID = compactLot(c.lot).lPurchaseID;
            piece.fBuySellQuant = closed;
            remaining -= closed;
            if (std::abs(remaining) < ClosedLotTolerance) {
                remaining = 0;
                more = false;
            }
            if (!more) {
                // The last piece takes what is left of each fee, so the
                // pieces' fees add up to the trade's to the last digit.
                piece.fCommissions = commissions;
                piece.fMiscFees = miscFees;
                piece.fSecFees = secFees;
                entry = piece;
                finished = true;
                break;
            }
            const double share = total == 0 ? 0 : closed / total;
            piece.fCommissions = entry.fCommissions.times(share);
            piece.fMiscFees = entry.fMiscFees.times(share);
            piece.fSecFees = entry.fSecFees.times(share);
            commissions -= piece.fCommissions;
            miscFees -= piece.fMiscFees;
            secFees -= piece.fSecFees;
            pieces.push_back(piece);
        }
        if (!finished) {
            tell(QStringLiteral("There is not enough on hand to close the position."), WhatIfTitle);
            return false;
        }
    }

    // The trade keeps the first id; its pieces take the ones after it.
    const qint64 count = qint64(pieces.size()) + 1;
    if (qint64(m_nextWhatIfId) + count - 1 > LastWhatIfId)
        throw std::runtime_error("No what-if trade can be added until the report is set up again.");
    entry.lPurchaseID = m_nextWhatIfId;
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i].lPurchaseID = qint32(qint64(m_nextWhatIfId) + 1 + qint64(i));
    pieces.push_back(entry);
    for (Transaction& t : pieces) {
        t.bWhatIfFlag = true;
        ValueLot(t);
        CalcFixedIncomeYTM(t);
        if (m_whatIfEntryCheck)
            m_whatIfEntryCheck(t);
    }

    // Kept: nothing below fails.
    m_nextWhatIfId = qint32(qint64(m_nextWhatIfId) + count);
    for (const Relief& r : reliefs) {
        Transaction& lot = fullLot(r.lot);
        lot.fQuanOnHand = r.quantity;
        lot.bWhatIfFlag = true;
        ValueLot(lot);
    }
    for (const Transaction& t : pieces) {
        appendWhatIfLot(t);
        applyWhatIfCash(t);
    }
    // The lots relieved now show every what-if close naming them.
    for (const Relief& r : reliefs) {
        const qint32 id = compactLot(r.lot).lPurchaseID;
        m_whatIfShown.insert(id, whatIfClosedOf(id));
    }
    ProjectCashDebtIncome();
    m_aggregatedCurrent = false;
    lotsChanged();
    trade = entry;
    return true;
}

void GetPortData::vRemoveWhatIfs()
{
    m_fullLots.clear();
    m_lotsPositioned = false;
    m_whatIfLots.clear();
    m_whatIfCompact.clear();
    m_whatIfShown.clear();
    // The set-up's copy is both positions whole: nothing needs reading again.
    if (m_savedCashDebt)
        m_cashDebt = m_savedCashDebt;
    m_aggregatedCurrent = false;
    lotsChanged();
}

} // namespace tavrell::positions
