// Gains with and without reinvested income: each lot held at the end, seen
// once with reinvested dividends as gain and once with them as cost.
#include "positions/GetPortData.h"

#include "catalog/RptContainer.h"

#include <cmath>
#include <cstdlib>

namespace tavrell::positions {

using trading::Transaction;
using trading::TransType;

namespace {

/// Only a purchase made from reinvested income counts as reinvestment: a
/// delivery in keeps its flag but brings its own cost.
bool isReinvestment(const Transaction& lot)
{
    return TransType(lot.nTypeOfTrans) == TransType::Purchase && lot.bReinvestFlag;
}

double percentOfCost(Currency gain, Currency cost)
{
    return cost.raw() == 0 ? 0 : double(gain.raw()) * 100.0 / double(std::llabs(cost.raw()));
}

/// The columns that hold money in this report although their fields hold quantities elsewhere.
constexpr const char* cashAccountingAmountFields[] = {"fsoldquant", "fstartquant", "fendquant"};

} // namespace

qint32 GetPortData::nFirstCashAccounting()
{
    m_missingPrices.vClearList();
    startSelection();
    if (!m_accountsLoaded || !productsLoaded())
        return 0;
    const qint32 count = guardedSelection(
        QStringLiteral("An error has occurred while creating the 'Gain/Loss w/ Reinvestment' report.\n"), [&] {
            // Every lot is positioned afresh here and left with money in its
            // quantity fields: no lot set another selector holds may serve.
            clearLots();
            m_holdings.clear();
            if (!LoadTransactions(LotRequest::HoldingPositions, {}, true))
                return qint32(0); // told by the loading; nothing is selected
            LoadSplits();
            qint32 selected = 0;
            for (qint32 i = 0; i < lotCount(); ++i) {
                if (!trading::IsOpeningTrans(TransType(compactLot(i).nTypeOfTrans)))
                    continue;
                // Positioned on a copy unless it has a full record (a
                // what-if trade); only the lots it selects are kept.
                const bool fresh = !hasFullLot(i);
                Transaction copy;
                Transaction& lot = lotToPosition(i, copy);
                const Currency closed = CalcLotPosition(lot, LotPositionMode::Full, m_end);
                if (std::abs(lot.fQuanOnHand) <= ClosedLotTolerance)
                    continue;
                Currency sold = closed;
                // The lot's cost is of what it still holds: the gains since the
                // purchase (original and tax alike) count the sales' proceeds
                // less what the shares sold cost, each at the cost of a share
                // held (split ones counted as they are now).
                Currency soldCost;
                if (!lotBook().closesOf(lot.lPurchaseID).empty()) {
                    Transaction bought = lot;
                    CalcLotPosition(bought, LotPositionMode::SplitsOnly, m_end);
                    const double soldUnits = std::abs(bought.fQuanOnHand) - std::abs(lot.fQuanOnHand);
                    if (soldUnits > ClosedLotTolerance)
                        soldCost = lot.fBasisCost.times(soldUnits / std::abs(lot.fQuanOnHand));
                }
                lot.fTaxCost = lot.fBasisCost;
                if (isReinvestment(lot)) {
                    // Reinvested income was never the client's money put in:
                    // it is gain in the original view and cost in the tax view.
                    lot.fEndQuant = closed.toDouble();
                    sold = Currency();
                    soldCost = Currency();
                    lot.fStartQuant = lot.fBasisCost.toDouble();
                    lot.fBasisCost = Currency();
                }
                lot.fSoldQuant = sold.toDouble();
                lot.fGainLoss = lot.fMarketVal - lot.fBasisCost + sold - soldCost;
                lot.fTaxGL = lot.fMarketVal - lot.fTaxCost + sold - soldCost;
                lot.fPercentGL = percentOfCost(lot.fGainLoss, lot.fBasisCost);
                lot.fPercentTaxGL = percentOfCost(lot.fTaxGL, lot.fTaxCost);
                if (!m_endIsToday) {
                    const Product* p = product(lot.lProdID);
                    if (p && !p->price_date.isValid())
                        m_missingPrices.AddMissingPrice(p->id, p->symbol, m_end);
                }
                selected = AddReportRow(lot.lPurchaseID);
                if (fresh)
                    keepLot(i, std::move(copy), m_end);
            }
            // The lots hold money in quantity fields: the next selector positions them again.
            m_lotsPositioned = false;
            return selected;
        });
    m_cashAccountingSelected = count > 0;
    return count;
}

void GetPortData::writeCashAccountingAmounts(catalog::RptContainer& rc, const Transaction& lot) const
{
    if (!m_cashAccountingSelected)
        return;
    const double amounts[] = {lot.fSoldQuant, lot.fStartQuant, lot.fEndQuant};
    for (int column = 0; column < rc.FieldCount(); ++column) {
        const QString name = rc.fields(column);
        const QString field = name.mid(name.indexOf(u'.') + 1).toLower();
        for (size_t i = 0; i < std::size(cashAccountingAmountFields); ++i)
            if (field == QLatin1String(cashAccountingAmountFields[i]))
                // Held as doubles between selection and row; each was a
                // Currency value (or a sum of them), so rounding to the
                // ten-thousandth gives it back exactly.
                rc.setCols(column, QVariant::fromValue(Currency::fromDouble(amounts[i])));
    }
}

} // namespace tavrell::positions
