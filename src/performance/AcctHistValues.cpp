/*
 * Keeps all amounts of a history table in one flat vector, laid out by period, series and code,
 * with a cursor choosing the period. Readers and writers go through two private lookups that turn
 * a code and series into a pointer, or null when the table keeps no such value; that null is what
 * makes a stray write vanish and a stray read give 0. The table has to be sized before it holds
 * anything, and sizing it again drops the amounts and dates but not the targets.
 */
#include "performance/AcctHistValues.h"

#include "trading/PortfolioCodes.h"

#include <algorithm>

namespace tavrell::performance {

BalType AssetClassToValueType(qint32 assetClass)
{
    // Mapped case by case because the result is a series number of the table. WholeAccount is
    // never returned, so callers can add one amount to both the class and the account series.
    switch (trading::AssetClass(assetClass)) {
    case trading::AssetClass::Equity: return BalType::Equity;
    case trading::AssetClass::Fixed: return BalType::Fixed;
    case trading::AssetClass::Cash: return BalType::Cash;
    case trading::AssetClass::Direct: return BalType::Direct;
    default: return BalType::Other;
    }
}

QDateTime AcctHistValues::zeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void AcctHistValues::vInitializeAccountHistory(qint32 periods, qint32 securities)
{
    // Must be set before vSetCount, which multiplies by it. A negative count gives no series at
    // all, and then every lookup is refused.
    m_series = securities == 0 ? BalTypeCount : std::max<qint32>(securities, 0);
    vSetCount(periods);
}

void AcctHistValues::vSetCount(qint32 periods)
{
    // A table of no period would leave the cursor nowhere: one is the least.
    m_periods = std::max<qint32>(periods, 1);
    // Six series over 3 periods take 3 * 6 * 12 = 216 amounts.
    m_amounts.assign(size_t(m_periods) * size_t(m_series) * AmountCodeCount, Currency());
    m_dates.assign(size_t(m_periods), zeroDate());
    m_cursor = 0;
}

bool AcctHistValues::bNextMember()
{
    // Written as an addition so that a table not yet sized, with 0 periods, also answers false.
    if (m_cursor + 1 >= m_periods)
        return false;
    ++m_cursor;
    return true;
}

bool AcctHistValues::bPrevMember()
{
    if (m_cursor <= 0)
        return false;
    --m_cursor;
    return true;
}

void AcctHistValues::vSetMember(qint32 period)
{
    if (period >= 0 && period < m_periods)
        m_cursor = period;
    else if (period == -1 && m_periods > 0)
        m_cursor = m_periods - 1;
}

Currency* AcctHistValues::amount(AccountHistoryValue code, qint32 series)
{
    const int c = int(code);
    // The period test covers a table not yet sized, where the cursor is 0 but no period exists.
    // Target codes 16 to 19 fail the code test and so never reach the amounts.
    if (m_periods == 0 || series < 0 || series >= m_series || c < 0 || c >= AmountCodeCount)
        return nullptr;
    // With six series, period 2, series 1 and code 3 give (2 * 6 + 1) * 12 + 3 = 159. The pointer
    // is good only until the table is sized again.
    return &m_amounts[(size_t(m_cursor) * size_t(m_series) + size_t(series)) * AmountCodeCount + size_t(c)];
}

const Currency* AcctHistValues::amount(AccountHistoryValue code, qint32 series) const
{
    // The cast is harmless because the other overload only computes an address, which is handed
    // back as const.
    return const_cast<AcctHistValues*>(this)->amount(code, series);
}

double* AcctHistValues::target(AccountHistoryValue code, qint32 series)
{
    // Code 17 gives index 1. The cursor plays no part, since the targets are not kept per period.
    const int at = int(code) - int(AccountHistoryValue::AssetClassTarget1);
    if (series < 0 || series >= m_series || at < 0 || at >= int(m_targets.size()))
        return nullptr;
    return &m_targets[size_t(at)];
}

void AcctHistValues::vSetValue(Currency value, AccountHistoryValue code, qint32 series)
{
    if (Currency* a = amount(code, series))
        *a = value;
}

void AcctHistValues::vAddValue(Currency value, AccountHistoryValue code, qint32 series)
{
    if (Currency* a = amount(code, series))
        *a += value;
}

Currency AcctHistValues::dGetValue(AccountHistoryValue code, qint32 series) const
{
    const Currency* a = amount(code, series);
    return a ? *a : Currency();
}

void AcctHistValues::vSetTarget(double value, AccountHistoryValue code, qint32 series)
{
    if (double* t = target(code, series))
        *t = value;
}

void AcctHistValues::vAddTarget(double value, AccountHistoryValue code, qint32 series)
{
    if (double* t = target(code, series))
        *t += value;
}

double AcctHistValues::dGetTarget(AccountHistoryValue code, qint32 series) const
{
    const double* t = const_cast<AcctHistValues*>(this)->target(code, series);
    return t ? *t : 0;
}

void AcctHistValues::vSetDate(const QDateTime& date)
{
    if (m_periods > 0)
        m_dates[size_t(m_cursor)] = date;
}

QDateTime AcctHistValues::sGetDate() const
{
    return m_periods > 0 ? m_dates[size_t(m_cursor)] : zeroDate();
}

void AcctHistValues::vClearAll()
{
    // Overwrites in place and keeps the table's size, unlike vSetCount.
    std::fill(m_amounts.begin(), m_amounts.end(), Currency());
    std::fill(m_dates.begin(), m_dates.end(), zeroDate());
    m_cursor = 0;
}

} // namespace tavrell::performance
