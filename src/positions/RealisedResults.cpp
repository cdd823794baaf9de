// The realised-results selectors: the closing trades of a period valued
// against the lots they close, and the income, capital gains distributions
// and capital returns received in it. Each hands its selection to
// AssignTaxLotData.
#include "positions/GetPortData.h"

#include "foundation/DbError.h"
#include "positions/PortfolioCalc.h"

#include <QStringList>

namespace tavrell::positions {

using trading::SecurityType;
using trading::Transaction;
using trading::TransType;

namespace {

/// The closing trades a closed-positions report lists: exercises and
/// assignments become other lots, not realised results.
bool isReportedClose(TransType type)
{
    return trading::IsClosingTrans(type) && type != TransType::OptionExercise
        && type != TransType::OptionAssignment;
}

/// What a distribution or a return of capital paid: its amount per unit
/// times the units it was paid on. The reports list it as the row's amount,
/// which would otherwise read 0 for every payment.
Currency distributedAmount(const Transaction& lot)
{
    return lot.fUnitPrice.times(lot.fBuySellQuant);
}

} // namespace

bool GetPortData::inPeriod(const LoadedLot& lot, bool useCarryDate) const
{
    // The lot sets bound the end already; only the start needs testing,
    // because lots of earlier reports' sets may share the working lots.
    return !m_start.isValid() || (useCarryDate ? lot.sCarryDate : lot.TransDate).date() >= m_start;
}

qint32 GetPortData::selectPeriodLots(LotRequest request, bool useCarryDate, bool splits, const QString& failureText,
                                     const std::function<bool(const LoadedLot&)>& takes,
                                     const std::function<void(Transaction&, qint32)>& complete,
                                     const std::function<bool(const LoadedLot&)>& writes)
{
    startSelection();
    if (!m_accountsLoaded || !productsLoaded())
        return 0;
    return guardedSelection(failureText + QStringLiteral("\n\n"), [&] {
        qint32 count = 0;
        if (!LoadTransactions(request, m_start, useCarryDate))
            return 0; // told by the loading; nothing is selected
        if (splits)
            LoadSplits();
        for (qint32 i = 0; i < lotCount(); ++i) {
            const LoadedLot& keys = compactLot(i);
            if (!takes(keys))
                continue;
            if (!writes || writes(keys))
                complete(fullLot(i), i);
            count = AddReportRow(keys.lPurchaseID);
        }
        return count;
    });
}

void GetPortData::startSelection()
{
    m_messages.clear();
    m_reportRows.clear();
    m_aggregatedCurrent = false;
    m_accountValueSelected = false;
    m_cashAccountingSelected = false;
}

qint32 GetPortData::guardedSelection(const QString& failurePrefix, const std::function<qint32()>& select)
{
    QString failure;
    try {
        return select();
    } catch (const DbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // A half-made selection would let the writer print a partial report.
    m_reportRows.clear();
    m_aggregatedCurrent = false;
    m_accountValueSelected = false;
    m_cashAccountingSelected = false;
    tell(failurePrefix + failure);
    return 0;
}

qint32 GetPortData::nFirstClosedRec(bool amortize)
{
    QStringList unsplittable;
    const qint32 count = selectPeriodLots(
        LotRequest::ClosedLots, true, true,
        QStringLiteral("An error has occurred while creating the closed position type of report."),
        [&](const LoadedLot& lot) {
            return isReportedClose(TransType(lot.nTypeOfTrans)) && baseTypeOf(lot) != SecurityType::MoneyMarket
                && inPeriod(lot, true);
        },
        [&](Transaction& lot, qint32 index) {
            ValueLot(lot);
            if (CalcClosedLot(lot, index) == ClosedLotResult::NoQuantityAfterSplits) {
                const Product* p = product(lot.lProdID);
                unsplittable << (p ? p->symbol : QString::number(lot.lProdID));
            }
            if (amortize)
                amortizeClose(lot);
        });
    if (!unsplittable.isEmpty()) {
        // The report still lists these sales, at a cost of 0: say why the
        // whole proceeds show as gain rather than leave them out silently.
        unsplittable.removeDuplicates();
        tell(QStringLiteral("An error has occurred while creating the closed position type of report.\n\n"
                            "A split left no quantity to divide the sale by; its cost is shown as 0: ")
             + unsplittable.join(QStringLiteral(", ")));
    }
    return count;
}

void GetPortData::amortizeClose(Transaction& lot) const
{
    const Product* p = product(lot.lProdID);
    if (!p)
        return;
    lot.fDuration = durationOf(*p, baseTypeOf(lot));
    // From the sale's own carry price and date, valued at the period end.
    amortizeToPar(lot, *p, lot.sCarryDate.date(), lot.fPurchCost);
}

qint32 GetPortData::nFirstIncomeExpense()
{
    // The whole income and expense range is loaded, but only dividends and
    // interest received are actual income.
    return selectPeriodLots(LotRequest::IncomeExpense, true, false,
                            QStringLiteral("An error has occurred while creating the Actual Income Report."),
                            [&](const LoadedLot& lot) {
                                const auto type = TransType(lot.nTypeOfTrans);
                                return (type == TransType::DividendIncome || type == TransType::InterestIncome)
                                    && inPeriod(lot, true);
                            },
                            [](Transaction& lot, qint32) { lot.fMarketVal = lot.fUnitPrice.times(lot.fBuySellQuant); });
}

qint32 GetPortData::nFirstCapGainsRec()
{
    return selectPeriodLots(LotRequest::CapitalGains, true, false,
                            QStringLiteral("An error has occurred while creating the Capital Gains Report."),
                            [&](const LoadedLot& lot) {
                                return TransType(lot.nTypeOfTrans) == TransType::CapGainsDist && inPeriod(lot, true);
                            },
                            [](Transaction& lot, qint32) { lot.fBasisCost = distributedAmount(lot); });
}

qint32 GetPortData::nFirstCapReturnRec()
{
    return selectPeriodLots(LotRequest::CapitalReturns, true, false,
                            QStringLiteral("An error has occurred while creating the Capital Returns Report."),
                            [&](const LoadedLot& lot) {
                                return TransType(lot.nTypeOfTrans) == TransType::CapitalReturn && inPeriod(lot, true);
                            },
                            [](Transaction& lot, qint32) { lot.fBasisCost = distributedAmount(lot); });
}

} // namespace tavrell::positions
