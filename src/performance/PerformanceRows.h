#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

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

class PerfValues;
struct PerformanceRun;

/// One comparative index of a summary row.
struct PerfIndexEntry {
    QString symbol; ///< empty for an entry no index filled
    /// The linked and the annualized return in percent; nothing for an index
    /// whose returns could not be computed (its product or a price was
    /// missing), which the report shows empty rather than as a loss.
    std::optional<double> twr = 0.0;
    std::optional<double> annualized = 0.0;
};

/// The working record of one performance summary row: the amounts of one
/// series of a run, its returns and, for the whole account, its comparative
/// indexes. Amounts are exact, so `unrealGL` closes the row to the cent;
/// returns are percentages. Withdrawals, fees and the accrued income at the
/// start are shown as negative amounts.
struct PerfSummaryRow {
    Currency startValue;       ///< `start_value`: market value + cash at period 0
    Currency priorAccInterest; ///< `prior_acc_interest`: minus the accrued income at the start
    Currency contributions;    ///< `contributions`
    Currency withdrawals;      ///< `withdrawals`: minus the total withdrawals
    Currency divIncome;        ///< `div_income`
    Currency intIncome;        ///< `int_income`
    Currency fees;             ///< `fees`: minus the total fees
    Currency realGL;           ///< `real_gl`
    Currency accInterest;      ///< `acc_interest`: the accrued income at the end
    Currency endValue;         ///< `end_value`: market value + cash at the last period
    /// `unreal_gl`: what the end value holds beyond every other amount of the row.
    Currency unrealGL;
    /// `profit`: the end value less the flows and the start value; gross of
    /// fees the fees are added back.
    Currency profit;
    Currency capBase;  ///< `cap_base`: the average capital base
    double twr = 0;    ///< `twr`: (growth factor - 1) x 100
    double twrAnn = 0; ///< `twr_ann`: the annualized return
    double years = 0;  ///< `years`: the run's period in years, both days counted
    std::array<PerfIndexEntry, 4> indexes{};
    qint32 productId = 0; ///< the security of a by-security row; 0 otherwise

    /// The amount under a column's field name (`start_value` ... `cap_base`),
    /// exactly as written; nothing for any other name.
    std::optional<Currency> amount(const QString& field) const;
};

/// The field names of the amounts of a summary row, in row order.
const QStringList& PerfSummaryAmountFields();

/// Fills the summary record of `series` from a calculated run, over the
/// report's period `start` to `end`. With `withIndexes` the comparative
/// indexes with a symbol are packed, in slot order, into the first entries.
/// Leaves the run's cursor on its last period.
PerfSummaryRow FillPerfSummaryRow(PerfValues& values, qint32 series, const QDate& start, const QDate& end,
                                  bool withIndexes);

/// The return (or with `annualized` the annualized return) of the index
/// entry of `row` whose symbol is `symbol`, the last such entry winning;
/// nothing when no entry has the symbol (an empty symbol names no index) or
/// its returns were not computed.
std::optional<double> GetIndexReturn(const QString& symbol, const PerfSummaryRow& row, bool annualized);

/// The period a performance report shows.
struct PerformancePeriod {
    QDate start; ///< the first day of the run's first month
    QDate end;   ///< the end the run measured to: the engine's, or today for one after today
};

/// Writes the rows of a performance report from `run` (nFirstPerformance on
/// `engine`) into `rc`, whose columns are defined: without `summary` one
/// detail row per month end after the opening one (`end_date`,
/// `period_value`, `period_profit`, `avg_capital`, `period_irr`, `cum_twr`
/// and the first comparative index's `compindex_value`, `compindex_irr`,
/// `compindex_twr`); with it one row of the whole run (the `perffees` and
/// `assetperffees` columns: each amount, `twr`, with the prefixes
/// "equity_", "fixed_" and "cash_" the same of that asset-class series,
/// `twr_ann`, the four indexes' `indexN_sec`, `indexN_twr`, `indexN_ann`,
/// and `years` as "1.000 Years"), with the first account's owner and account
/// columns through `records`. A column is found by the text after the first
/// dot of its name, exactly. Prefixed columns of a run without asset-class
/// series stay empty, as do the returns of an index not computed. A run that
/// computed nothing (result 0) or has no account writes no row. Answers the
/// period of the run. Throws DbError (the index symbols are read) and what
/// `records` throws.
PerformancePeriod AssignPerformanceData(catalog::RptContainer& rc, PerformanceRun& run,
                                        const positions::GetPortData& engine, DBase& db, bool summary,
                                        positions::ReportRecordColumns* records);

} // namespace tavrell::performance
