// The holdings list: every purchase held up to the end, followed by a row
// for each sale and each capital return that reduced it.
#include "positions/GetPortData.h"

#include "positions/LotValuation.h"
#include "positions/PortfolioCalc.h"

#include "catalog/RptContainer.h"
#include "foundation/DbError.h"
#include "trading/TransAmounts.h"

#include <algorithm>
#include <cmath>

namespace tavrell::positions {

using trading::SecurityType;
using trading::Transaction;
using trading::TransType;

namespace {

bool coversShortLot(TransType type)
{
    return type == TransType::ShortCover || type == TransType::DeliverOutShort || type == TransType::OptionCover;
}

/// Options are listed in contracts.
double inContracts(double quantity, SecurityType type)
{
    return type == SecurityType::Option ? quantity / 100 : quantity;
}

} // namespace

std::vector<qint32> GetPortData::holdingChildren(const Transaction& lot) const
{
    const LotBook& book = lotBook();
    std::vector<qint32> children;
    for (qint32 j : book.closesOf(lot.lPurchaseID))
        if (compactLot(j).sCarryDate.date() <= m_end)
            children.push_back(j);
    // Capital returns of the lot's own account: another account's return
    // never reduced this purchase.
    for (qint32 j : book.capitalReturnsOf(lot.nAcctIndex, lot.nProdIndex)) {
        const LoadedLot& r = compactLot(j);
        const bool longAfter = !lot.bIsShortFlag && !r.isShort() && r.sCarryDate.date() > lot.sCarryDate.date();
        if (longAfter || (lot.bIsShortFlag && r.isShort()))
            children.push_back(j);
    }
    // In the order of the working lots, as the rows have always been listed.
    std::sort(children.begin(), children.end());
    return children;
}

double GetPortData::splitUnitsOf(const Transaction& purchase, const QDate& day)
{
    if (!m_splitsLoaded || purchase.fBuySellQuant == 0)
        return 1;
    Transaction split = purchase;
    CalcLotPosition(split, LotPositionMode::SplitsOnly, day);
    const double units = std::abs(split.fQuanOnHand / purchase.fBuySellQuant);
    // A split of ratio 0 leaves nothing to measure by: the units as traded.
    return units > 0 ? units : 1;
}

void GetPortData::appendHoldingRows(const Transaction& held, SecurityType type)
{
    const std::vector<qint32> children = holdingChildren(held);
    if (children.empty()) {
        if (std::abs(held.fBuySellQuant) <= ClosedLotTolerance)
            return;
        Transaction row = held;
        row.fSoldQuant = 0;
        row.fMarketVal = Currency();
        row.fPurchCost = Currency();
        row.fRealGL = Currency();
        row.sDateBought = trading::transZeroDate();
        row.fBuySellQuant = inContracts(row.fBuySellQuant, type);
        row.fQuanOnHand = inContracts(row.fQuanOnHand, type);
        m_holdings.push_back(row);
        return;
    }
    // The purchase as entered: positioning lowers the lot's prices by later
    // capital returns and gives a short lot its negative sign, and neither
    // belongs in the cost a sale is measured against.
    const std::optional<Transaction> enteredLot = lotBook().enteredLot(held.lPurchaseID);
    const Transaction& purchase = enteredLot ? *enteredLot : held;
    Transaction row = held;
    row.fBasisCost = trading::netValueOf(purchase, trading::AmountOptions::holdings(), type);
    const Price origPrice = purchase.fBuySellQuant == 0
                              ? Price()
                              : Price::fromDouble(row.fBasisCost.toDouble() / purchase.fBuySellQuant);
    row.fOrigPrice = origPrice;
    const double bought = std::abs(purchase.fBuySellQuant);
    // Sold so far in the purchase's units as entered: a sale after a split
    // is of the new shares, each a part of one bought.
    double sold = 0;
    row.fBuySellQuant = inContracts(purchase.fBuySellQuant, type);
    row.fQuanOnHand = inContracts(held.fQuanOnHand, type);
    for (qint32 j : children) {
        Transaction child = workingLot(j);
        if (TransType(child.nTypeOfTrans) == TransType::CapitalReturn) {
            // Paid on the units held on its day, split ones included.
            row.fMarketVal = child.fUnitPrice.times(1.0);
            row.fPurchCost = child.fUnitPrice.times((bought - std::abs(sold))
                                                    * splitUnitsOf(purchase, child.TransDate.date()));
            row.fSoldQuant = 0;
            row.fRealGL = Currency();
        } else {
            CalcLotPosition(child, LotPositionMode::SplitsOnly, m_end);
            const Currency proceeds = trading::netValueOf(child, trading::AmountOptions::holdings(), type);
            row.fPurchCost = proceeds;
            row.fMarketVal = child.fBuySellQuant == 0
                               ? Currency()
                               : child.fUnitPrice.times(1.0);
            const double soldAsBought = child.fBuySellQuant / splitUnitsOf(purchase, child.TransDate.date());
            sold += soldAsBought;
            row.fSoldQuant = inContracts(child.fBuySellQuant, type);
            const Currency costOfSold = origPrice.times(soldAsBought);
            if (coversShortLot(TransType(child.nTypeOfTrans))) {
                row.fRealGL = costOfSold - proceeds;
                row.fPurchCost = Currency() - proceeds;
            } else if (isShortLot(TransType(purchase.nTypeOfTrans))) {
                // A written option that expired or was assigned: the writer
                // keeps the premium, less what the close cost in fees (its
                // proceeds, 0 less fees). Measured as a sale it showed the
                // premium as a loss, against the gain the closed positions show.
                row.fRealGL = costOfSold + proceeds;
            } else {
                row.fRealGL = proceeds - costOfSold;
            }
        }
        row.sDateBought = child.sCarryDate;
        m_holdings.push_back(row);
        // Later rows of the same purchase carry no bought quantity.
        row.fBuySellQuant = 0;
    }
}

qint32 GetPortData::nFirstHoldings(bool fixedOnly)
{
    m_messages.clear();
    if (!m_accountsLoaded || !productsLoaded())
        return 0;
    QString failure;
    try {
        m_holdings.clear();
        if (!LoadTransactions(LotRequest::HoldingPositions, {}, true))
            return 0; // told by the loading
        LoadSplits();
        for (qint32 i = 0; i < lotCount(); ++i) {
            const LoadedLot& lot = compactLot(i);
            if (!trading::IsOpeningTrans(TransType(lot.nTypeOfTrans)))
                continue;
            const SecurityType type = baseTypeOf(lot);
            if (fixedOnly && lot.nAssetClass != int(trading::AssetClass::Fixed)
                && trading::GetSecyClass(type) != trading::SecurityClass::FixedIncome)
                continue;
            // Rows are built on a copy: the working lots stay as they are
            // for the next report on this engine.
            Transaction held = workingLot(i);
            CalcLotPosition(held, LotPositionMode::Full, m_end);
            if (trading::GetSecyClass(type) == trading::SecurityClass::FixedIncome)
                describeFixedIncome(held, type);
            appendHoldingRows(held, type);
        }
        return qint32(m_holdings.size());
    } catch (const DbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // A partial list would print as if it were the whole.
    m_holdings.clear();
    tell(QStringLiteral("An error has occurred while creating the Holdings report.\n(") + failure + u')');
    return 0;
}

void GetPortData::describeFixedIncome(Transaction& held, SecurityType type) const
{
    const Product* p = product(held.lProdID);
    if (!p)
        return;
    // The yields of the purchase, its interest accrued at the end and the product's duration,
    // as the open positions give them.
    CalcTradeYields(held, *p, type);
    held.fDuration = durationOf(*p, type);
    const QDate reference = p->div_date.isValid() ? p->div_date : p->expiration_date;
    const auto frequency = PaymentFrequency(p->div_freq.value_or(int(PaymentFrequency::None)));
    held.fAccruedInterest = reference.isValid()
                              ? CalcAccruedIncome(reference, m_end, p->dividend.value_or(Currency()), frequency, type)
                              : Price();
}

bool GetPortData::AssignHoldingsData(catalog::RptContainer& rc, ReportRecordColumns& records) const
{
    if (m_holdings.empty())
        return true;
    rc.Clear();
    const int titleColumn = rc.columnIndex(QStringLiteral("sTitleForSort"));
    for (const Transaction& h : m_holdings) {
        rc.AddNew();
        records.writeAccount(rc, h.nAcctIndex, m_accounts.at(size_t(h.nAcctIndex)).market_val);
        if (titleColumn >= 0)
            rc.setCols(titleColumn, m_products.at(size_t(h.nProdIndex)).secname);
        if (h.fBuySellQuant != 0) {
            records.writeProduct(rc, h.nProdIndex);
            h.CopyToRc(rc, trading::transZeroDate().date());
        } else {
            // A later row of the same purchase: its sale alone.
            Transaction later = h;
            later.TransDate = later.sCarryDate = trading::transZeroDate();
            later.fUnitPrice = Price();
            later.fBasisCost = Currency();
            later.fQuanOnHand = 0;
            later.fYTM = later.fYTC = later.fDuration = 0;
            later.fAccruedInterest = Price();
            later.CopyToRc(rc, trading::transZeroDate().date());
        }
    }
    return true;
}

} // namespace tavrell::positions
