#pragma once

#include <QDate>
#include <QString>

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::performance {

class PerfValues;

/// Fills a performance run's month ends from the transactions of the
/// accounts an engine was set up for, when their saved history is
/// incomplete (the `TransactionFill` of nFirstPerformance).
///
/// Every transaction up to the engine's end is loaded once, with the splits.
/// Each month end from `openingMonthEnd` through `closingMonthEnd` is then
/// valued into its period of `values` as the month-end save values one
/// month: the flows, fees and income of the transactions dated in the month
/// (the opening month end takes those of every earlier day), the open lots
/// at the month end with the price rows of that day (the products' current
/// prices for a month end that is today), market value plus accrued income
/// under the whole account and each lot's asset-class series, and the cash
/// as the running sum of every transaction's cash effect from 0, summed over
/// the accounts. Products without a price of a month end go to the engine's
/// missing-prices list and count 0. The asset-class targets are the sum over
/// the accounts of each account's target as a fraction, as the history path
/// reads them, so a blend index has its weights on this path too. Accrued
/// income at the start and end of the run is not known here and stays 0.
///
/// The engine's lots are positioned on copies and put back as loaded at the
/// end, for the realized gains that follow; its products get the prices of
/// its set-up back, for the reports that share it. Answers an empty text
/// when every month end was valued, else why not.
QString FillPerformanceFromTransactions(positions::GetPortData& engine, PerfValues& values,
                                        const QDate& openingMonthEnd, const QDate& closingMonthEnd);

/// Gives the engine's products the prices of its set-up back (the end
/// date's, or the current ones when `endIsToday`) after a run that priced
/// them month by month: the reports of one window share the engine, and the
/// next one must not value its lots at another month end. Answers an empty
/// text, else why the prices could not be read.
QString RestoreSetUpPrices(positions::GetPortData& engine, bool endIsToday);

} // namespace tavrell::performance
