#pragma once

#include "foundation/FieldFormat.h"

namespace tavrell {

/// The catalogue's names for the field type codes (FieldFormat.h holds the
/// type and the codes themselves); a field may carry any other code, which
/// then sorts and compares as text.
inline constexpr FieldTypeCode ftText = FieldType::Text;
inline constexpr FieldTypeCode ftNumber = FieldType::Number;
inline constexpr FieldTypeCode ftCurrency = FieldType::Currency;
inline constexpr FieldTypeCode ftDate = FieldType::Date;
inline constexpr FieldTypeCode ftTime = FieldType::Time;
inline constexpr FieldTypeCode ftSingleChoice = FieldType::SingleChoice;
inline constexpr FieldTypeCode ftMultipleChoice = FieldType::MultipleChoice;
inline constexpr FieldTypeCode ftYesNo = FieldType::YesNo;
inline constexpr FieldTypeCode ftFile = FieldType::File;
inline constexpr FieldTypeCode ftCodeTable = FieldType::ListCode;
inline constexpr FieldTypeCode ftValueList = FieldType::FixedListCode;
inline constexpr FieldTypeCode ftReportNumber = FieldType::Rate;
inline constexpr FieldTypeCode ftHoldings = FieldType::HoldingsCondition;
inline constexpr FieldTypeCode ftNetPrice = FieldType::NetPrice;
inline constexpr FieldTypeCode ftSixDecimals = FieldType::SixDecimals;
inline constexpr FieldTypeCode ftIconCode = FieldType::IconCode;
inline constexpr FieldTypeCode ftLongDate = FieldType::LongDateReport;
inline constexpr FieldTypeCode ftBudgetTotal = FieldType::BudgetTotal;
inline constexpr FieldTypeCode ftBillingTotal = FieldType::BillingTotal;
inline constexpr FieldTypeCode ftBillingTotal2 = FieldType::BillingTotal2;
inline constexpr FieldTypeCode ftRemainingBalance = FieldType::RemainingBalance;
inline constexpr FieldTypeCode ftAdjustedTotal = FieldType::AdjustedTotal;
inline constexpr FieldTypeCode ftAdjustedTotal2 = FieldType::AdjustedTotal2;
inline constexpr FieldTypeCode ftPriceDate = FieldType::PriceDate;
inline constexpr FieldTypeCode ftUnitPrice = FieldType::UnitPrice;
inline constexpr FieldTypeCode ftMortgageFactor = FieldType::MortgageFactor;
inline constexpr FieldTypeCode ftMarketValue = FieldType::MarketValue;
inline constexpr FieldTypeCode ftYearNumber = FieldType::YearNumber;
inline constexpr FieldTypeCode ftQuantityAmount = FieldType::QuantityAmount;
inline constexpr FieldTypeCode ftReportYesNo = FieldType::ReportYesNo;
inline constexpr FieldTypeCode ftQuantityTotal = FieldType::QuantityTotal;
inline constexpr FieldTypeCode ftLongDate2 = FieldType::LongDate;
inline constexpr FieldTypeCode ftRichText = FieldType::RichText;

/// True for the codes whose values are numbers (amounts, quantities, rates).
constexpr bool IsNumericFieldType(int code)
{
    switch (code) {
    case 1: case 2: case 12: case 19: case 20: case 41: case 42: case 43: case 46:
    case 51: case 52: case 55: case 56: case 57: case 59: case 64:
        return true;
    default:
        return false;
    }
}

/// True for the codes a result table sorts as dates (a time is a date of day 0).
constexpr bool IsDateSortFieldType(int code)
{
    return code == ftDate || code == ftTime || code == ftPriceDate;
}

} // namespace tavrell
