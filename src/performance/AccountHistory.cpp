/*
 * Values one period of an account by running every lot dated up to its end through the same steps:
 * cash, then flows, then, for opening transactions, position and month-end value, which are added
 * into the table's current period. A negative account index means the engine's single account,
 * whose lots and prices are fetched here; otherwise the lots come from that account's slice and
 * the caller has loaded the prices beforehand. The running cash links the calls, so periods have
 * to be valued in date order, each one starting from what the previous one left.
 */
#include "performance/AccountHistory.h"

#include "foundation/DbError.h"
#include "performance/AcctHistValues.h"
#include "performance/FlowWeighting.h"
#include "positions/GetPortData.h"
#include "positions/PortfolioCalc.h"
#include "trading/PortfolioLookups.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace tavrell::performance {

using trading::TransType;
using V = AccountHistoryValue;

AccountHistory::AccountHistory(positions::GetPortData& engine, bool readCash)
    : m_engine(engine)
    , m_readCash(readCash)
    , m_cash(engine.openingCash())
    , m_cashKnown(engine.openingCashKnown())
{
}

AccountHistory::AccountHistory(positions::GetPortData& engine, bool readCash, qint32 accountIndex)
    : m_engine(engine)
    , m_readCash(readCash)
    , m_accountIndex(accountIndex)
{
    // Indexed without a check, so `accountIndex` must be the place of a loaded account.
    const positions::Account& row = engine.accounts()[size_t(accountIndex)];
    const std::optional<Currency> opening = engine.openingCashOf(row.id);
    // An unknown opening cash starts at zero with the known flag off, which makes the first valued
    // period build the cash from all earlier transactions as well.
    m_cash = opening.value_or(Currency());
    m_cashKnown = opening.has_value();
}

void AccountHistory::loadPeriodPrices(positions::GetPortData& engine, const QDate& periodEnd)
{
    engine.setPriceState(positions::PriceState::Own);
    // Today's date is read once, so the flag given to the engine and the choice of price source
    // cannot disagree around midnight.
    const bool endsToday = periodEnd == QDate::currentDate();
    engine.setEndIsToday(endsToday);
    if (endsToday)
        engine.LoadCurrentPrices();
    else
        engine.LoadPricesForDate(periodEnd);
}

AccountHistoryResult AccountHistory::nGetAccountHistory(AcctHistValues& ahv, const QDate& periodStart,
                                                        const QDate& periodEnd)
{
    AccountHistoryResult result;
    if (m_engine.accounts().empty()) {
        result.error = QStringLiteral("No account is loaded.");
        return result;
    }
    // The running cash moves only once the whole period is valued, so a
    // failed period cannot leave the next one half a month's cash.
    Currency cash = m_cash;
    const qint32 account = qint32(BalType::WholeAccount);
    const auto baseTypeOf = [this](qint32 productType) {
        return trading::GetBaseSecyType(productType, m_engine.choices());
    };
    // Only DbError becomes a result here. Any other exception passes to the caller, with `m_cash`
    // still untouched because the sum is kept in the local `cash`.
    try {
        if (m_accountIndex < 0)
            loadPeriodPrices(m_engine, periodEnd);
        // An engine set up for many accounts holds this account's lots as
        // read; one set up for it alone may hold what-if trades behind them.
        const std::span<const positions::LoadedLot> ofAccount =
            m_accountIndex < 0 ? std::span<const positions::LoadedLot>() : m_engine.lotsOfAccount(m_accountIndex);
        // In single-account mode the span above is empty, so the count has to come from the engine
        // itself.
        const qint32 count = m_accountIndex < 0 ? m_engine.lotCount() : qint32(ofAccount.size());
        for (qint32 i = 0; i < count; ++i) {
            const positions::LoadedLot& loaded = m_accountIndex < 0 ? m_engine.compactLot(i) : ofAccount[size_t(i)];
            // A later lot is skipped rather than ending the loop, so the valuation does not depend
            // on the lots being sorted by date.
            const QDate day = loaded.TransDate.date();
            if (day > periodEnd)
                continue;
            // Signed and positioned on a copy: the engine's lots stay as loaded.
            trading::Transaction t = m_accountIndex < 0 ? m_engine.workingLot(i) : loaded.toTransaction();
            // Once the cash is known, only the period's own transactions move it. For a period of
            // 1 to 31 March, a lot of 15 February is left out when the opening cash is known,
            // being part of it already, and counted when it is not. This runs before the
            // quantities below lose their sign, so the cash step sees them as loaded.
            if (!m_readCash && (!m_cashKnown || day >= periodStart))
                positions::ApplyTransToCash(t, cash);
            const TransType type = TransType(t.nTypeOfTrans);
            if (type == TransType::ShortSale || type == TransType::DeliverInShort || type == TransType::OptionWrite) {
                t.fBuySellQuant = std::abs(t.fBuySellQuant);
                t.fQuanOnHand = std::abs(t.fQuanOnHand);
            }
            // Stands before the opening-transaction filter, so the flows of closing and other
            // transactions are counted although they hold no position to value.
            CalcContribWithdrawal(t, ahv, periodStart, periodEnd, WholeAccountMode);
            if (!trading::IsOpeningTrans(type))
                continue;

            // The position as of the period end must be worked out first, because the valuation on
            // the next line reads it from the same copy.
            m_engine.CalcLotPosition(t, positions::LotPositionMode::Full, periodEnd);
            const MonthEndValue value = CalcMonthEndValue(t, periodEnd, m_engine.products(), baseTypeOf);
            if (value.failed()) {
                result.error = value.error;
                return result;
            }
            // A missing price is only noted; the lot still goes on to the sums below, and the
            // period does not fail.
            if (value.priceMissing()) {
                const positions::Product& p = m_engine.products()[size_t(t.nProdIndex)];
                m_engine.missingPrices().AddMissingPrice(p.id, p.symbol, periodEnd);
            }
            // The class series is always one of 1 to 5, never the whole account's 0, so adding
            // each amount to both series counts nothing twice. A lot worth 1000 with 20 accrued
            // adds 1020 to MarketValue and 20 to AccruedInterest: the accrued part is already
            // inside the market value and must not be added to it again.
            const qint32 cls = qint32(AssetClassToValueType(t.nAssetClass));
            const Currency withAccrued = value.marketValue + value.accruedIncome;
            ahv.vAddValue(withAccrued, V::MarketValue, account);
            ahv.vAddValue(withAccrued, V::MarketValue, cls);
            ahv.vAddValue(value.accruedIncome, V::AccruedInterest, cls);
            ahv.vAddValue(value.accruedIncome, V::AccruedInterest, account);
        }
    } catch (const DbError& e) {
        result.error = e.text();
        return result;
    }

    ahv.vSetDate(QDateTime(periodEnd, QTime(0, 0)));
    const positions::Account& row = m_engine.accounts()[size_t(std::max(m_accountIndex, 0))];
    if (m_readCash) {
        cash = row.cashbal - row.debtbal;
    } else {
        // The carried cash is committed only here, past every early return, and from now on
        // earlier transactions are no longer replayed.
        m_cash = cash;
        m_cashKnown = true;
    }
    ahv.vSetValue(cash, V::CashBalance, account);
    ahv.vSetValue(cash, V::CashBalance, qint32(BalType::Cash));
    const V targets[] = {V::AssetClassTarget1, V::AssetClassTarget2, V::AssetClassTarget3, V::AssetClassTarget4};
    // The targets belong to the whole table, so each period simply writes the same values again.
    // `targets` has four entries, which the row's list must not exceed.
    for (size_t i = 0; i < row.asset_class_target.size(); ++i)
        ahv.vSetTarget(row.asset_class_target[i], targets[i], account);
    result.showMissingPrices = m_engine.missingPrices().GetCount() > 0 && periodEnd == m_engine.end();
    return result;
}

} // namespace tavrell::performance
