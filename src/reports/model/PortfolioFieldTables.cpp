/*
 * Defines the constant tables of columns that the portfolio reports are built from, each row
 * giving a column's name, caption, type and, where needed, decimals, flags or value list. The
 * arrays are private to this unit and reach other code through the spans defined below them. The
 * asset performance report has no table of its own: its fields are generated by crossing the
 * performance blocks with the performance measures, then adding the years and the comparative
 * indexes. Going the other way, a lookup takes a generated field name and finds the balance series
 * by its prefix, so prefixes and generated names have to stay in step.
 */
#include "reports/model/PortfolioFieldTables.h"

#include "catalog/FieldMap.h"

// Captions are the texts the designer offers; every field not marked
// otherwise has 2 decimals, no value list and no dependencies.

namespace tavrell::reports::fieldmaps {

namespace {

using catalog::FieldMap;
namespace T = FieldType;

// Positions.

constexpr FieldRow closedPositionFields[] = {
    {"sDateBought", "Date Bought", T::Date},
    {"fPurchCost", "Purchase Cost", T::Currency},
    {"fGain", "Gain", T::Currency},
    {"fLoss", "Loss", T::Currency},
    {"fAnnSimpleApprec", "Annual Simple Appreciation", T::Currency},
    {"fAnnAppreciation", "Annual Appreciation", T::Currency},
};

// The unit cost is given four decimals in place of the default two; a designated initialiser sets
// that one member and leaves those between at their defaults.
constexpr FieldRow amortizedFields[] = {
    {"fAdjBasisCost", "Adjusted Basis Cost", T::Currency},
    {.name = "fAdjUnitCost", .caption = "Adjusted Unit Cost", .type = T::Currency, .decimals = 4},
};

// `fMarketVal` comes back in `holdingsFields` under another caption, while `fGainLoss` does not:
// there the caption "Gain/Loss" belongs to `fRealGL`.
constexpr const char* holdingsReplaced[] = {"fGainLoss", "fMarketVal"};

// Several names are general position columns put to another use here: `sDateBought` is offered as
// the close date, `fMarketVal` as the close price and `fPurchCost` as the net value. Go by the
// caption when changing what is written into one of them.
constexpr FieldRow holdingsFields[] = {
    // A lot id is a number: shown as a date it would read as a day of 1900.
    {.name = "lPurchaseID", .caption = "Tax Lot ID", .type = T::Number, .decimals = 0},
    {"sDateBought", "Close Date", T::Date},
    {"fSoldQuant", "Close Quantity", T::Number},
    {"fRealGL", "Gain/Loss", T::Currency},
    {"fMarketVal", "Close Price", T::Currency},
    {"fPurchCost", "Net Value", T::Currency},
};

// Both fields are listed again in `cashAccountingFields`, with captions that set the original
// figures apart from the tax cost ones.
constexpr const char* cashAccountingReplaced[] = {"fGainLoss", "fPercentGL"};

// The three `...Quant` columns carry money in this table and are typed as currency;
// `positionActivityFields` uses the same names for quantities. The type therefore belongs to the
// table and cannot be told from the column name.
constexpr FieldRow cashAccountingFields[] = {
    {"fSoldQuant", "Original Sells", T::Currency},
    {"fStartQuant", "Dividends Reinvested", T::Currency},
    {"fEndQuant", "Reinvestment Sells", T::Currency},
    {"fGainLoss", "Original Gain/Loss", T::Currency},
    {"fPercentGL", "Percent Original G/L", T::Number},
    {"fTaxCost", "Total Tax Cost", T::Currency},
    {"fTaxGL", "Tax Cost Gain/Loss", T::Currency},
    {"fPercentTaxGL", "Percent Tax Cost G/L", T::Number},
};

// Here the `...Quant` names are real quantities, typed as plain numbers, unlike in
// `cashAccountingFields`.
constexpr FieldRow positionActivityFields[] = {
    {"fStartQuant", "Start Quant", T::Number},
    {"fBoughtQuant", "Bought Quant", T::Number},
    {"fSoldQuant", "Sold Quant", T::Number},
    {"fEndQuant", "End Quant", T::Number},
    {"fRealGL", "Realized Gain/Loss", T::Currency},
};

constexpr FieldRow cashAccountFields[] = {
    {"fOrigCostPlusReinvest", "Original Cost + Reinvestment", T::Currency},
    {"fTotalMktValue", "Total Market Value", T::Currency},
};

// The gain travels in `fBasisCost`, whatever the name says. The fourth value of a row is its
// flags, so `IsDefault` marks the date and the second row has none.
constexpr FieldRow capitalGainFields[] = {
    {"TransDate", "Date", T::Date, IsDefault},
    {"fBasisCost", "Gain/Loss", T::Currency},
};

// The income amount is carried by `fMarketVal`; apart from that column the table has the same
// shape as `capitalGainFields`.
constexpr FieldRow incomeFields[] = {
    {"TransDate", "Date", T::Date, IsDefault},
    {"fMarketVal", "Value", T::Currency},
};

// In the second row the 0 fills the flags, not the decimals, and the last value names the field it
// depends on: the quantity goes with the year of its own row.
constexpr FieldRow maturityFields[] = {
    {"nMaturityYear", "Year", T::YearNumber, IsDefault},
    {"fDispQuant", "Value", T::QuantityAmount, 0, "nMaturityYear"},
};

// Performance. Returns keep three decimals, except in the group composite.

constexpr FieldRow monthlyIrrFields[] = {
    {"end_date", "Period End Date", T::Date},
    {"period_value", "Period Ending Value", T::Currency},
    {"period_profit", "Period Profit", T::Currency},
    {"avg_capital", "Average Capital", T::Currency},
    {.name = "period_irr", .caption = "Period IRR", .type = T::Number, .decimals = 3},
    {.name = "cum_twr", .caption = "Cumulative TWR", .type = T::Number, .decimals = 3},
    {"compindex_value", "Primary Index Value", T::Currency},
    {.name = "compindex_irr", .caption = "Primary Index IRR", .type = T::Number, .decimals = 3},
    {.name = "compindex_twr", .caption = "Primary Index TWR", .type = T::Number, .decimals = 3},
};

// The names are those of the performance measures plus `years` and `twr_ann`, but the captions are
// written out because they carry no block word. A measure renamed here has to be renamed in
// `performanceMeasures` too if both reports are to use one column name.
constexpr FieldRow performanceFeeFields[] = {
    {"start_value", "Starting Value", T::Currency},
    {"prior_acc_interest", "Prior Accrued Interest", T::Currency},
    {"contributions", "Contributions", T::Currency},
    {"withdrawals", "Withdrawals", T::Currency},
    {"div_income", "Dividend Income", T::Currency},
    {"int_income", "Interest Income", T::Currency},
    {"fees", "Fees", T::Currency},
    {"real_gl", "Realized Gain/Loss", T::Currency},
    {"unreal_gl", "Unrealized Gain/Loss", T::Currency},
    {"acc_interest", "Accrued Interest", T::Currency},
    {"end_value", "Ending Value", T::Currency},
    {"profit", "Total Profit", T::Currency},
    {"cap_base", "Average Capital Base", T::Currency},
    {"years", "Number of Years", T::Text},
    {.name = "twr", .caption = "Time Weighted Return", .type = T::Number, .decimals = 3},
    {.name = "twr_ann", .caption = "TWR Annualized", .type = T::Number, .decimals = 3},
};

// One entry yields a field in each block, so the names carry no prefix and the labels no block
// word. With 14 measures and 4 blocks, a measure added here adds four fields to the asset
// performance map.
constexpr PerformanceMeasure performanceMeasures[] = {
    {"start_value", "Starting Value", T::Currency, 2},
    {"prior_acc_interest", "Prior Accrued Interest", T::Currency, 2},
    {"contributions", "Contributions", T::Currency, 2},
    {"withdrawals", "Withdrawals", T::Currency, 2},
    {"div_income", "Dividend Income", T::Currency, 2},
    {"int_income", "Interest Income", T::Currency, 2},
    {"fees", "Fees", T::Currency, 2},
    {"real_gl", "Realized Gain/Loss", T::Currency, 2},
    {"unreal_gl", "Unrealized Gain/Loss", T::Currency, 2},
    {"acc_interest", "Accrued Interest", T::Currency, 2},
    {"end_value", "Ending Value", T::Currency, 2},
    {"profit", "Profit", T::Currency, 2},
    {"cap_base", "Average Capital Base", T::Currency, 2},
    {"twr", "Time Weighted Return", T::Number, 3},
};

// `balType` is a stored code and not a position in this array: cash is 5 although it is the fourth
// block. The order of the entries is the order in which the blocks' fields are added to the map.
// The whole account's code, 0, is also what `performanceSeries` falls back to.
constexpr PerformanceBlock performanceBlocks[] = {
    {"", "Total", 0, true},
    {"equity_", "Equity", 1, false},
    {"fixed_", "Fixed", 2, false},
    {"cash_", "Cash", 5, false},
};

constexpr FieldRow securityPerformanceFields[] = {
    {"start_value", "Starting Market Value", T::Currency},
    {"end_value", "Ending Market Value", T::Currency},
    {"real_gl", "Realized Gain/Loss", T::Currency},
    {"unreal_gl", "Unrealized Gain/Loss", T::Currency},
    {"cap_base", "Average Capital", T::Currency},
    {"contributions", "Deposits/Purchases", T::Currency},
    {"withdrawals_sales", "Withdrawals/Sales (w/ Dividends)", T::Currency},
    {"div_int_income", "Interest/Dividends", T::Currency},
    {.name = "twr", .caption = "Time Weighted Return", .type = T::Number, .decimals = 3},
};

// The performance columns give no decimals and so take the default two. The year and the number of
// accounts are typed as text.
constexpr FieldRow compositePerformanceFields[] = {
    {"year", "Year", T::Text},
    {"yearstart", "Start of Year", T::Currency},
    {"yearend", "End of Year", T::Currency},
    {"firstqtr", "First Quarter Performance", T::Number},
    {"secondqtr", "Second Quarter Performance", T::Number},
    {"thirdqtr", "Third Quarter Performance", T::Number},
    {"fourthqtr", "Fourth Quarter Performance", T::Number},
    {"yearperf", "Year Performance", T::Number},
    {"cumperf", "Cumulative Performance", T::Number},
    {"avgaccount", "Average Account Value", T::Currency},
    {"lowaccount", "Low Account Value", T::Currency},
    {"highaccount", "High Account Value", T::Currency},
    {"medianaccount", "Median Account Value", T::Currency},
    {"numaccounts", "Number of Accounts", T::Text},
    {"stddev", "Standard Deviation", T::Number},
};

// Analysis and cash flows.

constexpr FieldRow modelFields[] = {
    {"inv_obj", "Investment Objective", T::Text},
    {"fDispQuant", "Display Quant", T::Number},
    {"fMarketVal", "Market Value", T::Currency},
    {"target", "Model Target", T::Number},
    {"cash_needed", "Cash Needed", T::Currency},
};

// Not the numbering of the screening condition: what a row of the screening is.
constexpr ValueEntry whenHeldCodes[] = {{0, "Currently Holds"}, {1, "Formerly Held"}, {2, "Never Held"}};

// The screening writes the accounts that never held first: its groups keep that order.
constexpr qint32 whenHeldOrder[] = {2, 0, 1};

// The order 2, 0, 1 puts "Never Held" first, then "Currently Holds", then "Formerly Held". A
// further code needs an entry in `whenHeldCodes`, one in `whenHeldOrder` and a value in the
// `WhenHeld` enumeration. The net sale is hidden, like the code itself.
constexpr FieldRow crossReferenceFields[] = {
    {.name = "whenheld", .caption = "When Held", .type = T::FixedListCode, .flags = Hidden, .values = whenHeldCodes,
     .sortOrder = whenHeldOrder},
    {"fDispQuant", "Quantity", T::Number},
    {"fBasisCost", "Basis Cost", T::Currency},
    {.name = "fOrigPrice", .caption = "Unit Cost", .type = T::Currency, .decimals = 3},
    {"fMarketVal", "Current Value", T::Currency},
    {"fGainLoss", "Gain/Loss", T::Currency},
    {"fPercentGL", "Percent Gain/Loss", T::Number},
    {"fSoldQuant", "Net Sale", T::Currency, Hidden},
};

// Same column name as in the cross-reference, but typed as text: no value list translates it, so
// the row itself has to hold the words to show.
constexpr FieldRow heldBeforeLead[] = {
    {"whenheld", "Holdings acquired by...", T::Text, Hidden},
};

// The code for a missing date is -1, outside the run from 0 to 6, so it cannot collide with a band
// added after 6.
constexpr ValueEntry expirationBands[] = {
    {0, "Already Expired"}, {1, "Within 3 Months"}, {2, "Within 1 Year"},
    {3, "Within 3 Years"}, {4, "Within 5 Years"}, {5, "Within 10 Years"},
    {6, "Over 10 Years"}, {NoValidExpirationDate, "No Valid Expiration Date"},
};

// Nearest first, the products without a date last.
constexpr qint32 expirationOrder[] = {0, 1, 2, 3, 4, 5, 6, NoValidExpirationDate};

// Sorted by plain number, the code -1 would put the products without a date ahead of those already
// expired; the explicit order moves them behind band 6.
constexpr FieldRow expirationLead[] = {
    {.name = "expperiod", .caption = "Duration to Expiration", .type = T::FixedListCode, .flags = Hidden,
     .values = expirationBands, .sortOrder = expirationOrder},
};

// The captions run from the starting value through what comes in (deposits, income, sales) and
// what goes out (withdrawals, expenses, purchases) to the ending value.
constexpr FieldRow sourcesAndUsesFields[] = {
    {"start_value", "Starting Value", T::Currency},
    {"deposits", "Deposits", T::Currency},
    {"income", "Income", T::Currency},
    {"sales", "Sales", T::Currency},
    {"withdrawals", "Withdrawals", T::Currency},
    {"expenses", "Expenses", T::Currency},
    {"purchases", "Purchases", T::Currency},
    {"end_value", "Ending Value", T::Currency},
};

constexpr FieldRow managedAssetFields[] = {
    {"equity", "Equities", T::Currency},
    {"fixed", "Fixed", T::Currency},
    {"cash", "Cash", T::Currency},
    {"direct", "Direct", T::Currency},
    {"other", "Other", T::Currency},
    {"total", "Total", T::Currency},
};

// 0, 1 and 2 are outcomes of a comparison that could be made; the two negative codes say that the
// balance history did not suffice for one.
constexpr ValueEntry netFlows[] = {
    {0, "Net In"},
    {1, "Net Out"},
    {-1, "Incomplete Account Balance History"},
    {-2, "No Account Balance History"},
    {2, "There were no significant flows for this account"},
};

// The net transaction is initialised by position to reach its value list: no flags, no dependency,
// no expression, then the list. A member inserted into `FieldRow` before the value list would
// shift these values.
constexpr FieldRow significantFlowFields[] = {
    {"transdate", "Date", T::Date},
    {"transtype", "Net Transaction", T::FixedListCode, 0, nullptr, Expression::None, netFlows},
    {"dollar", "Dollar Amount", T::Currency},
    {"threshamount", "Threshold Amount", T::Currency},
    {"marketval", "Market Value", T::Currency},
    {"valuedate", "Market Valuation Date", T::Date},
};

constexpr FieldRow blockTradingFields[] = {
    {"description", "Trade Criteria", T::Text},
    {"marketval", "Current Value", T::Currency},
    {"sharesowned", "Shares Owned", T::Number},
    {"prodval", "Current Product Value", T::Currency},
    {"sharesneeded", "Shares Needed", T::Number},
    {"cashneeded", "Cash Needed", T::Currency},
    {"finalcash", "Final Cash", T::Currency},
};

constexpr FieldRow valueChangeFields[] = {
    {"start_value", "Starting Values", T::Currency},
    {"deposits_withdrawals", "Deposits/Withdrawals", T::Currency},
    {"interest_dividends", "Interest/Dividends", T::Currency},
    {"fees", "Fees", T::Currency},
    {"gain_loss", "Gain/Loss", T::Currency},
    {"net_flow", "Net Flow", T::Currency},
    {"end_value", "Ending Value", T::Currency},
};

// Shortens the option list of `AddField` for the generated fields. Despite its name it takes any
// type: `addIndexFields` also uses it for a product symbol.
void addNumber(FieldMap& map, const QString& name, const QString& caption, FieldTypeCode type, int decimals,
               bool hidden = false)
{
    map.AddField(name, caption, type, {.hidden = hidden, .numberDecimals = decimals});
}

} // namespace

// Each span takes its length from its array, so a row added to the array needs no change here. The
// header's `extern` declarations give these constants external linkage, which a namespace-level
// `const` would otherwise lack. They are initialised from constant expressions, so other static
// initialisers can read them.
const std::span<const FieldRow> ClosedPositionFields{closedPositionFields};
const std::span<const FieldRow> AmortizedFields{amortizedFields};
const std::span<const FieldRow> HoldingsFields{holdingsFields};
const std::span<const char* const> HoldingsReplaced{holdingsReplaced};
const std::span<const FieldRow> CashAccountingFields{cashAccountingFields};
const std::span<const char* const> CashAccountingReplaced{cashAccountingReplaced};
const std::span<const FieldRow> PositionActivityFields{positionActivityFields};
const std::span<const FieldRow> CashAccountFields{cashAccountFields};
const std::span<const FieldRow> CapitalGainFields{capitalGainFields};
const std::span<const FieldRow> IncomeFields{incomeFields};
const std::span<const FieldRow> MaturityFields{maturityFields};

const std::span<const FieldRow> MonthlyIrrFields{monthlyIrrFields};
const std::span<const FieldRow> PerformanceFeeFields{performanceFeeFields};
const std::span<const FieldRow> SecurityPerformanceFields{securityPerformanceFields};
const std::span<const FieldRow> CompositePerformanceFields{compositePerformanceFields};
const std::span<const PerformanceMeasure> PerformanceMeasures{performanceMeasures};
const std::span<const PerformanceBlock> PerformanceBlocks{performanceBlocks};

const std::span<const FieldRow> ModelFields{modelFields};
const std::span<const FieldRow> CrossReferenceFields{crossReferenceFields};
const std::span<const FieldRow> HeldBeforeLead{heldBeforeLead};
const std::span<const FieldRow> ExpirationLead{expirationLead};
const std::span<const FieldRow> SourcesAndUsesFields{sourcesAndUsesFields};
const std::span<const FieldRow> ManagedAssetFields{managedAssetFields};
const std::span<const FieldRow> SignificantFlowFields{significantFlowFields};
const std::span<const FieldRow> BlockTradingFields{blockTradingFields};
const std::span<const FieldRow> ValueChangeFields{valueChangeFields};

// Matches the prefix without regard to case: "Equity_TWR" gives 1 and "cash_cap_base" gives 5. A
// name with none of the prefixes, such as "twr" or "index1_twr", gives 0, and so does an unknown
// name, so the result does not prove that the field exists.
int performanceSeries(const QString& fieldName)
{
    for (const PerformanceBlock& block : PerformanceBlocks) {
        // Every string starts with an empty prefix, so a block without one would match each name
        // and hide the blocks after it; it is left to the final return.
        if (*block.prefix && fieldName.startsWith(QLatin1String(block.prefix), Qt::CaseInsensitive))
            return block.balType;
    }
    return 0;
}

// Adds three fields an index, twelve in all for four indexes, from `index1_sec` to `index4_ann`.
// Only the security can be hidden; the return and the annualised return of each index stay
// visible.
void addIndexFields(FieldMap& map)
{
    for (int i = 1; i <= ComparativeIndexCount; ++i) {
        const QString name = QStringLiteral("index%1_").arg(i);
        const QString caption = QStringLiteral("Comparative Index %1").arg(i);
        // Only the primary index's security is offered; the others are written for the chart.
        addNumber(map, name + QStringLiteral("sec"), caption, T::ProductSymbol, 2, i > 1);
        addNumber(map, name + QStringLiteral("twr"), caption + QStringLiteral(" TWR"), T::Number, 3);
        addNumber(map, name + QStringLiteral("ann"), caption + QStringLiteral(" Annualized"), T::Number, 3);
    }
}

// Produces 70 fields: 4 blocks of 14 measures, one annualised return, the years and 12 index
// fields. The block "fixed_" and the measure "twr", for instance, give `fixed_twr`, captioned
// "Fixed Time Weighted Return".
void assetPerformanceFields(FieldMap& map)
{
    for (const PerformanceBlock& block : PerformanceBlocks) {
        const QString prefix = QString::fromLatin1(block.prefix);
        const QString word = QString::fromLatin1(block.word) + u' ';
        for (const PerformanceMeasure& m : PerformanceMeasures)
            addNumber(map, prefix + QString::fromLatin1(m.name), word + QString::fromLatin1(m.label), m.type,
                      m.decimals);
        // Follows the block's own measures directly, so `twr_ann` stands ahead of
        // `equity_start_value` in the map.
        if (block.annualised)
            addNumber(map, prefix + QStringLiteral("twr_ann"), word + QStringLiteral("TWR Annualized"), T::Number, 3);
    }
    // Added once, outside the loop, since the number of years is not kept by block.
    map.AddField(QStringLiteral("years"), QStringLiteral("Number of Years"), T::Text);
    addIndexFields(map);
}

} // namespace tavrell::reports::fieldmaps
