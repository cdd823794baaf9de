#pragma once

namespace tavrell {

/// The integer type code of a catalogued field: it decides how a value is
/// shown, which comparison operators a list condition offers and how a
/// result table sorts the field's column.
///
/// Only the codes the field catalogue names are listed; a field may carry
/// any other code, which then sorts and compares as text.
enum FieldTypeCode : int {
    ftText = 0,
    ftNumber = 1,
    ftCurrency = 2,
    ftDate = 3,
    ftTime = 4,
    ftSingleChoice = 5,
    ftMultipleChoice = 6,
    ftYesNo = 7,
    ftFile = 8,
    ftCodeTable = 9,       ///< a code whose texts come from a code list of table choices
    ftValueList = 11,      ///< a code whose texts come from the field's value list
    ftReportNumber = 12,
    ftHoldings = 18,       ///< the holdings condition of a list; custom operators only
    ftNetPrice = 19,
    ftSixDecimals = 20,
    ftIconCode = 30,       ///< a code with a picture per value
    ftLongDate = 33,
    ftBudgetTotal = 41,
    ftBillingTotal = 42,
    ftBillingTotal2 = 43,
    ftRemainingBalance = 46,
    ftAdjustedTotal = 51,
    ftAdjustedTotal2 = 52,
    ftPriceDate = 54,
    ftUnitPrice = 55,
    ftMortgageFactor = 56,
    ftMarketValue = 57,
    ftYearNumber = 58,
    ftQuantityAmount = 59,
    ftReportYesNo = 62,
    ftQuantityTotal = 64,
    ftLongDate2 = 66,
    ftRichText = 72,
};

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
