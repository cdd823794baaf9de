#pragma once

#include "foundation/Currency.h"

#include <QDateTime>
#include <array>
#include <vector>

namespace tavrell::performance {

/// The value codes of an account history table, also the columns of table
/// `balance` with the same meaning. Codes 0 to 11 are amounts kept per
/// period and series; 16 to 19 are the account's asset-class targets, one
/// value for the whole table. No other code is kept.
enum class AccountHistoryValue : int {
    CashBalance = 0,       ///< cash_balance
    MarketValue = 1,       ///< market_val: market value plus accrued income of the positions
    Contributions = 2,     ///< contributions
    Withdrawals = 3,       ///< withdrawals
    CapBaseCorrection = 4, ///< cap_base_correction: the sum of the day-weighted flows
    Fees = 5,              ///< fees
    Interest = 6,          ///< interest_paid
    Dividends = 7,         ///< dividends_paid
    AccruedInterest = 8,   ///< accrued_int
    AccruedDividends = 9,  ///< accrued_div
    CapitalGains = 10,     ///< capital_gains: capital gains distributions
    CapitalReturns = 11,   ///< capital_returns
    AssetClassTarget1 = 16, ///< asset_class_target1 (Equity)
    AssetClassTarget2 = 17, ///< asset_class_target2 (Fixed)
    AssetClassTarget3 = 18, ///< asset_class_target3 (Cash)
    AssetClassTarget4 = 19, ///< asset_class_target4 (Direct)
};
inline constexpr int AmountCodeCount = 12; ///< codes 0 to 11

/// The series of a table sized for account values, also column `bal_type` of
/// table `balance`. A table sized for securities has one series per security
/// instead, numbered from 0.
enum class BalType : qint32 {
    WholeAccount = 0,
    Equity = 1,
    Fixed = 2,
    Direct = 3,
    Other = 4,
    Cash = 5,
};
inline constexpr qint32 BalTypeCount = 6;

/// The series of an asset class (trading::AssetClass): Equity 1, Fixed 2,
/// Cash 5, Direct 3, and Other as well as any other code 4.
BalType AssetClassToValueType(qint32 assetClass);

/// The values of one account over a run of periods (month ends): for every
/// period and series the cash balance, market value, flows, capital-base
/// correction and income, each an exact amount, and one set of asset-class
/// targets for the whole table.
///
/// Every read and write goes to the period under the cursor, which is always
/// a period of the table. A new table has no period and ignores writes until
/// `vInitializeAccountHistory` sizes it. A write to a series outside the
/// table or under a code that is not kept does nothing, and a read of one
/// gives 0, so callers can hand over any series of a lot without checking.
class AcctHistValues {
public:
    /// Sizes the table to `periods` periods (at least 1) and `securities`
    /// series, or the six BalType series when `securities` is 0; every amount
    /// 0, every date the zero date, the cursor on period 0. The targets stay.
    void vInitializeAccountHistory(qint32 periods, qint32 securities);
    /// Sizes the table to `periods` periods (at least 1), clearing it as
    /// vClearAll does; the cursor goes to period 0. No caller keeps values
    /// over a resize, so none are kept.
    void vSetCount(qint32 periods);

    /// The next period: false (the cursor stays) on the last one.
    bool bNextMember();
    /// The previous period: false (the cursor stays) on period 0.
    bool bPrevMember();
    /// Moves the cursor to `period`, or to the last period for -1; any other
    /// value outside the table leaves it where it is.
    void vSetMember(qint32 period);
    qint32 member() const { return m_cursor; }

    qint32 periodCount() const { return m_periods; }
    qint32 seriesCount() const { return m_series; }

    /// Sets the amount of code 0 to 11 of `series` at the cursor.
    void vSetValue(Currency value, AccountHistoryValue code, qint32 series);
    /// Adds to the amount of code 0 to 11 of `series` at the cursor.
    void vAddValue(Currency value, AccountHistoryValue code, qint32 series);
    /// The amount of code 0 to 11 of `series` at the cursor; 0 for another code or series.
    Currency dGetValue(AccountHistoryValue code, qint32 series) const;

    /// Sets the target of code 16 to 19 (the series is checked all the same).
    void vSetTarget(double value, AccountHistoryValue code, qint32 series);
    /// Adds to the target of code 16 to 19.
    void vAddTarget(double value, AccountHistoryValue code, qint32 series);
    /// The target of code 16 to 19; 0 for another code or a series outside the table.
    double dGetTarget(AccountHistoryValue code, qint32 series) const;

    void vSetDate(const QDateTime& date);
    QDateTime sGetDate() const;

    /// Every amount of every period and series to 0 and every date to the
    /// zero date (30 December 1899); the targets keep their values; cursor
    /// to period 0.
    void vClearAll();

    /// 30 December 1899, 00:00: the date of a period not yet valued.
    static QDateTime zeroDate();

private:
    Currency* amount(AccountHistoryValue code, qint32 series);
    const Currency* amount(AccountHistoryValue code, qint32 series) const;
    double* target(AccountHistoryValue code, qint32 series);

    qint32 m_series = 0;
    qint32 m_periods = 0;
    qint32 m_cursor = 0;
    /// Amounts by period, then series, then code.
    std::vector<Currency> m_amounts;
    std::vector<QDateTime> m_dates;
    std::array<double, 4> m_targets{};
};

} // namespace tavrell::performance
