#pragma once

#include "performance/PerfValues.h"

#include <QDate>
#include <QStringList>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::performance {

/// How a performance report asks for its values.
struct PerformanceRequest {
    bool netOfFees = false;  ///< returns net of fees
    bool withAssets = false; ///< the asset-class series from the history as well as the whole account
};

/// Fills the month-end values of a run from the accounts' transactions,
/// from the opening through the closing month end, when the saved history
/// is incomplete. Answers an empty text on success, else the reason.
using TransactionFill = std::function<QString(positions::GetPortData& engine, PerfValues& values,
                                              const QDate& openingMonthEnd, const QDate& closingMonthEnd)>;

/// What a performance run answers. The engine's own period is never moved:
/// every run starts again from the start and end its set-up was given.
struct PerformanceRun {
    /// 1 when the values were computed (from the history or the
    /// transactions), 0 otherwise.
    qint32 result = 0;
    PerfValues values;
    /// The month ends of the run, the opening one included.
    qint32 monthEnds = 0;
    QDate openingMonthEnd;
    QDate closingMonthEnd;
    /// The start the report shows: the first day of the first month.
    QDate reportStart;
    /// The end the report shows: the end given, or today for a period
    /// ending after today, which is measured up to today.
    QDate reportEnd;
    bool fromHistory = false;
    /// The history failed the completeness test: the transaction path ran,
    /// or, without one, nothing was computed.
    bool historyIncomplete = false;
    /// What the caller shows the user, in order. The engine's
    /// missing-prices list holds the prices a valuation lacked.
    QStringList messages;
    IndexRunResult indexes;
};

/// The time-weighted performance of the accounts an engine was set up for
/// (`GetPortData::SetUp`), one period per month end from the month end
/// before the first month of its period to the last month end the period
/// reaches, summed into one portfolio of the six BalType series.
///
/// The values come from table `balance` when it holds exactly one row per
/// account, month end and series (the whole-account series alone unless
/// `withAssets`), read in one ordered pass; otherwise from `fromTransactions`
/// (without one nothing is computed). Then the realized gains of the closed
/// lots of the period, the returns and the comparative indexes of the first
/// account. A period ending after today is measured up to today, with a
/// message saying so. Errors come back in `messages`; nothing is shown from
/// here.
PerformanceRun nFirstPerformance(positions::GetPortData& engine, DBase& db, const PerformanceRequest& request,
                                 const TransactionFill& fromTransactions = {});

/// Adds the realized gain or loss of every closing trade among the engine's
/// lots dated after `openingMonthEnd` up to `closingMonthEnd` to
/// `realized_gain_loss` of the whole account and of the sold product's
/// asset-class series: proceeds less the lot's own cost when it was bought
/// in the run, else less the sold quantity at the price of the opening month
/// end (one bound read of table `price`). Quantities are brought across
/// splits, so a split between purchase (or start) and sale changes no cost.
/// A sale of a lot held before the run whose product has no start price
/// adds no gain and lists the product in the engine's missing-prices list;
/// lots bought in the run need none. Returns whether any start price was
/// found. Throws DbError.
bool CalcRealizedGainLoss(positions::GetPortData& engine, DBase& db, PerfValues& values, const QDate& openingMonthEnd,
                          const QDate& closingMonthEnd);

} // namespace tavrell::performance
