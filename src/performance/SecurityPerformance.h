#pragma once

#include "performance/PerfValues.h"
#include "performance/PerformanceRows.h"
#include "performance/PerformanceSelector.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::positions {
class GetPortData;
class ReportRecordColumns;
}

namespace tavrell::performance {

/// The report kind of the asset reconciliation, which shows the start the
/// run was asked for; the performance by security (75) shows the opening
/// month end.
inline constexpr qint32 AssetReconciliationKind = 74;
inline constexpr qint32 SecurityPerformanceKind = 75;

/// What a performance run by security answers. The engine's period is
/// never moved: every run (a report reload too) starts from the dates its
/// set-up was given.
struct SecurityPerformanceRun {
    /// 1 when every period was valued and the returns computed; 0 otherwise,
    /// and then the values are not figures to show.
    qint32 result = 0;
    /// One series per product the engine loaded, in the engine's order.
    PerfValues values;
    /// The periods: the opening month end, each month end after it, and the
    /// period end itself as the last.
    qint32 periods = 0;
    /// The month end before the first month of the run.
    QDate openingMonthEnd;
    /// The start asked: the first day of the first month, or with a blank
    /// start the earliest opening date of the accounts.
    QDate askedStart;
    QDate end;
    /// What the caller shows the user, in order. The engine's
    /// missing-prices list holds the prices a valuation lacked.
    QStringList messages;
};

/// The time-weighted performance of each security the accounts an engine
/// was set up for (`GetPortData::SetUp`) traded, always from their
/// transactions (the saved history is never read).
///
/// One period per month from the month end before the first month of the
/// period (a blank start takes the earliest opening date of the accounts)
/// to the period end, the last period ending on the end date itself. Each
/// month end is valued with the price rows of that very day; only a last
/// period that is today takes the products' current prices. A product
/// without a price there is listed in the engine's missing-prices list and
/// counts 0. Per security: the value plus accrued income of its opening
/// lots, the flows of its trades dated from the opening month end on (a
/// purchase a contribution, a sale a withdrawal, day-weighted into its
/// capital base), its income, capital gains distributions and capital
/// returns, its realized gains (`RealizedGains`), the totals over all
/// periods, the capital base of each period (the previous value plus the
/// weighted flows) and their average; then
/// `PerfValues::CalculatePerformanceBySecurity` with the request's flags,
/// which change nothing of how the values are gathered. The cash-like
/// products ("***FUNDS***", "****EXP****", "***CASH***") are left out; fees
/// and expenses belong to no security.
///
/// The engine's lots are positioned on copies and put back as loaded, and
/// its products get the prices of the set-up back. Errors come back in
/// `messages` ("An error has occurred in nFirstPerformanceBySecy." with the
/// reason) with result 0; nothing is shown from here. No loaded account
/// answers 0 with no message.
SecurityPerformanceRun nFirstPerformanceBySecy(positions::GetPortData& engine, DBase& db,
                                               const PerformanceRequest& request);

/// Whether a security's row is shown: a value at the start or the end of
/// the run or a capital base during it. Amounts are exact, so any amount but
/// 0 is above the smallest difference that counts.
bool SecurityHasActivity(Currency startValue, Currency endValue, Currency capitalBase);

/// The summary rows of a run by security: one per security with activity,
/// in series order, its `productId` set; withdrawals, fees and the accrued
/// income at the start negative as in every summary row.
std::vector<PerfSummaryRow> SecuritySummaryRows(SecurityPerformanceRun& run);

/// Writes the rows of the performance by security (kind 75) or the asset
/// reconciliation (kind 74) from `run` into `rc`: one row per security with
/// activity, with the first loaded account's owner and account columns and
/// the security's product columns through `records`, and the `perfsecy`
/// columns found by the text after the first dot of their name, exactly:
/// `start_value`, `end_value`, `real_gl`, `unreal_gl`, `cap_base`,
/// `contributions`, `withdrawals_sales` (a positive amount),
/// `div_int_income` and `twr` (percent). A run that failed (result 0)
/// writes no row. Answers the period the report shows: for kind 74 the
/// start asked, for any other kind the opening month end; the end given.
/// Throws what `records` throws.
PerformancePeriod AssignPerformanceSecurity(catalog::RptContainer& rc, SecurityPerformanceRun& run,
                                            const positions::GetPortData& engine, qint32 reportKind,
                                            positions::ReportRecordColumns* records);

} // namespace tavrell::performance
