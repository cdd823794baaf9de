// The trades of a period as the transaction reports list them, and an
// account's values summed from its whole history.
#include "positions/GetPortData.h"

#include "positions/PortfolioCalc.h"
#include "trading/TransAmounts.h"

#include <QSet>

namespace tavrell::positions {

using trading::SecurityType;
using trading::Transaction;
using trading::TransType;

namespace {

/// The trades a capital transactions report lists: what buys, sells or
/// returns capital, not deliveries or option exercises and expiries.
bool isCapitalTransaction(TransType type)
{
    switch (type) {
    case TransType::Purchase:
    case TransType::ShortSale:
    case TransType::OptionWrite:
    case TransType::Sale:
    case TransType::ShortCover:
    case TransType::OptionCover:
    case TransType::CapitalReturn:
        return true;
    default:
        return false;
    }
}

} // namespace

qint32 GetPortData::nFirstTransactions(TransactionSelection selection)
{
    const bool capital = selection == TransactionSelection::Capital;
    const bool valued = selection == TransactionSelection::AccountValue;
    // An unknown selection loads as an account value would and selects nothing.
    const bool known = valued || capital || selection == TransactionSelection::Summary;
    const qint32 count = selectPeriodLots(
        capital ? LotRequest::Positions : LotRequest::AllTransactions, false,
        selection != TransactionSelection::Summary && !capital,
        QStringLiteral("An error has occurred while creating a transaction report."),
        [&](const LoadedLot& lot) {
            return known && inPeriod(lot, false) && (!capital || isCapitalTransaction(TransType(lot.nTypeOfTrans)));
        },
        [&](Transaction& lot, qint32) {
            const auto type = TransType(lot.nTypeOfTrans);
            if (!valued || trading::IsOpeningTrans(type))
                lot.fBasisCost = trading::netValueOf(lot, trading::AmountOptions::listing(), baseTypeOf(lot));
            if (valued && trading::IsOpeningTrans(type)) {
                if (m_endIsToday) {
                    lot.fUnitPrice = lot.fAdjUnitPrice;
                    lot.fCarryPrice = lot.fAdjCarryPrice;
                    ValueLot(lot);
                } else {
                    CalcLotPosition(lot, LotPositionMode::Full, m_end);
                }
                CalcFixedIncomeYTM(lot);
            }
        },
        // An account's value takes the other trades as they were entered.
        [&](const LoadedLot& lot) { return !valued || trading::IsOpeningTrans(TransType(lot.nTypeOfTrans)); });
    m_accountValueSelected = valued && count > 0;
    return count;
}

void GetPortData::sumAccountValues(const std::function<AccountValueSummary&(qint32)>& summaryOf) const
{
    // Only the lots of the account-value selection count: an engine that
    // served other reports before may hold their lots too.
    const QSet<qint32> selected(m_reportRows.begin(), m_reportRows.end());
    Transaction read;
    for (qint32 i = 0; i < lotCount(); ++i) {
        if (!selected.contains(compactLot(i).lPurchaseID))
            continue;
        const Transaction& lot = lotToRead(i, read);
        AccountValueSummary& sums = summaryOf(lot.lAcctID);
        if (trading::IsOpeningTrans(TransType(lot.nTypeOfTrans))) {
            sums.marketValue += lot.fMarketVal;
            (lot.bIsShortFlag ? sums.shortValue : sums.longValue) += lot.fMarketVal;
            if (baseTypeOf(lot) == SecurityType::MoneyMarket)
                sums.moneyFundValue += lot.fMarketVal;
        }
        // A trade moved cash at its price as entered: positioning has since
        // lowered an opening lot's price by the splits and capital returns.
        // The cash arithmetic normalises signs on its own copy only.
        const std::optional<Transaction> entered = lotBook().enteredLot(lot.lPurchaseID);
        Transaction copy = entered ? *entered : lot;
        ApplyTransToCash(copy, sums.cash);
    }
}

bool GetPortData::AssignAccountRecordData(AccountValueSummary& summary) const
{
    if (!m_accountValueSelected || m_reportRows.isEmpty())
        return true;
    AccountValueSummary sums;
    sums.debt = summary.debt;
    sumAccountValues([&sums](qint32) -> AccountValueSummary& { return sums; });
    summary = sums;
    return true;
}

QHash<qint32, AccountValueSummary> GetPortData::accountValuesByAccount() const
{
    QHash<qint32, AccountValueSummary> byAccount;
    if (!m_accountValueSelected || m_reportRows.isEmpty())
        return byAccount;
    sumAccountValues([&byAccount](qint32 accountId) -> AccountValueSummary& { return byAccount[accountId]; });
    return byAccount;
}

} // namespace tavrell::positions
