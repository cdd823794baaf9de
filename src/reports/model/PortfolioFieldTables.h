#pragma once

#include "reports/model/ReportFieldTables.h"

#include <QString>
#include <span>

namespace tavrell::catalog {
class FieldMap;
}

/// The field names of the report maps whose rows the portfolio engines
/// write: positions, performance, analysis and cash flows. A report control
/// bound to "key.field" finds a value only when the engine writes that very
/// column, so the engines read their column names from these tables rather
/// than spelling them again, and the catalogue builds its maps from the
/// same rows (ReportFieldTables.cpp registers them).
namespace tavrell::reports::fieldmaps {

// Positions: the variants of `openpos` add these fields to the copy.

/// `closedpos`: closed lots.
extern const std::span<const FieldRow> ClosedPositionFields;
/// `closedposamort` (after the closed-lot fields) and `amortized`: adjusted basis.
extern const std::span<const FieldRow> AmortizedFields;
/// `holdings`: tax lots; replaces `fGainLoss` and `fMarketVal` of `openpos`.
extern const std::span<const FieldRow> HoldingsFields;
extern const std::span<const char* const> HoldingsReplaced;
/// `cashaccounting`: original versus reinvested; replaces `fGainLoss` and `fPercentGL`.
extern const std::span<const FieldRow> CashAccountingFields;
extern const std::span<const char* const> CashAccountingReplaced;
/// `activitypos`: quantities over the period.
extern const std::span<const FieldRow> PositionActivityFields;
/// `cashaccount`.
extern const std::span<const FieldRow> CashAccountFields;
/// `capitalpos`, `incomepos`, `maturitypos`: the chart rows of gains, income and maturities.
extern const std::span<const FieldRow> CapitalGainFields;
extern const std::span<const FieldRow> IncomeFields;
extern const std::span<const FieldRow> MaturityFields;

// Performance.

extern const std::span<const FieldRow> MonthlyIrrFields;      ///< `perfmonthlyirr`
/// `perffees` before its comparative-index block (`addIndexFields`).
extern const std::span<const FieldRow> PerformanceFeeFields;
extern const std::span<const FieldRow> SecurityPerformanceFields; ///< `perfsecy`
extern const std::span<const FieldRow> CompositePerformanceFields; ///< `grpperf`

/// One measure of the performance of an asset class (`assetperffees`).
struct PerformanceMeasure {
    const char* name;
    const char* label; ///< the caption after the block's word
    FieldTypeCode type;
    int decimals;
};
extern const std::span<const PerformanceMeasure> PerformanceMeasures;

/// One block of `assetperffees`: the measures of one series of the month-end
/// history, each named by the block's prefix and the measure's name
/// (`equity_twr`), captioned by its word and the measure's label
/// ("Equity Time Weighted Return").
struct PerformanceBlock {
    const char* prefix;  ///< "" for the whole account
    const char* word;    ///< "Total", "Equity", "Fixed", "Cash"
    int balType;         ///< the `balance.bal_type` of the series
    bool annualised;     ///< followed by `twr_ann`
};
extern const std::span<const PerformanceBlock> PerformanceBlocks;

/// The number of comparative indexes of the performance reports; index i
/// (from 1) is written as `index<i>_sec`, `index<i>_twr` and `index<i>_ann`.
inline constexpr int ComparativeIndexCount = 4;

/// The `balance.bal_type` of the series a performance field is computed
/// from: the block whose prefix the name carries, else the whole account (0).
int performanceSeries(const QString& fieldName);

// Analysis and cash flows.

extern const std::span<const FieldRow> ModelFields;         ///< `model`
extern const std::span<const FieldRow> CrossReferenceFields; ///< `xref`
extern const std::span<const FieldRow> HeldBeforeLead;      ///< `heldbefore`, ahead of the `openpos` fields
extern const std::span<const FieldRow> ExpirationLead;      ///< `matexp`, ahead of the `openpos` fields
extern const std::span<const FieldRow> SourcesAndUsesFields; ///< `srcanduse`
extern const std::span<const FieldRow> ManagedAssetFields;  ///< `managedassets`
extern const std::span<const FieldRow> SignificantFlowFields; ///< `sigflow`
extern const std::span<const FieldRow> BlockTradingFields;  ///< `assetalloc`
extern const std::span<const FieldRow> ValueChangeFields;   ///< `valuechanges`

/// The codes the cross-reference writes into `whenheld`.
enum class WhenHeld : qint32 { Holds = 0, Formerly = 1, Never = 2 };
/// The expiration bands written into `expperiod`: this code, else 0 to 6
/// from already expired to over ten years.
inline constexpr qint32 NoValidExpirationDate = -1;

// The rule-made fields, for the registration table.

/// The comparative-index block of `perffees` and `assetperffees`: the
/// first index's security shown, the others hidden.
void addIndexFields(catalog::FieldMap& map);
/// Every field of `assetperffees`: the blocks in order (the whole account
/// with its annualised return), `years`, the index block.
void assetPerformanceFields(catalog::FieldMap& map);

} // namespace tavrell::reports::fieldmaps
