#pragma once

#include <QString>
#include <QVariant>

namespace tavrell {

/// The small integer that types a value wherever it is shown or typed: user
/// fields, the validated text box, list columns and report fields. Codes with
/// no rule of their own in `FormatFieldValue` are shown unchanged.
using FieldTypeCode = qint16;

namespace FieldType {
inline constexpr FieldTypeCode Text = 0;
inline constexpr FieldTypeCode Number = 1;
inline constexpr FieldTypeCode Currency = 2;
inline constexpr FieldTypeCode Date = 3;
inline constexpr FieldTypeCode Time = 4;
inline constexpr FieldTypeCode SingleChoice = 5;
inline constexpr FieldTypeCode MultipleChoice = 6;
inline constexpr FieldTypeCode YesNo = 7;
inline constexpr FieldTypeCode File = 8;
inline constexpr FieldTypeCode ListCode = 9;
inline constexpr FieldTypeCode FixedListCode = 11;
inline constexpr FieldTypeCode Rate = 12;
// Report codes whose values the report engine or its row filler makes.
inline constexpr FieldTypeCode ContactName = 16;      ///< the name of a contact id
inline constexpr FieldTypeCode EmployeeName = 21;     ///< the name of the row's userid; empty when none
inline constexpr FieldTypeCode AccountNumber = 22;    ///< the account number of the row's acc_id
inline constexpr FieldTypeCode TransactionFlags = 32; ///< the texts of the set flags of the row's flags
inline constexpr FieldTypeCode AccountList = 65;      ///< the numbers and titles of the report's accounts
inline constexpr FieldTypeCode ProductSymbol = 18;    ///< in reports, the symbol of a product id
inline constexpr FieldTypeCode BillableText = 24;     ///< "Billable" or "Unbillable" from the row's billable
inline constexpr FieldTypeCode PageCounter = 29;      ///< page number or page count, placed by the engine
inline constexpr FieldTypeCode ReportText = 31;       ///< a report-wide text (company data, signature)
inline constexpr FieldTypeCode AddressLine = 37;      ///< HAddress, two blanks, HApt
inline constexpr FieldTypeCode CityStateZip = 38;     ///< HCity, ", ", HState, one blank, HZip
inline constexpr FieldTypeCode BudgetEmployee = 44;   ///< the employee name of the row's parentid
inline constexpr FieldTypeCode EmployeeOrNone = 45;   ///< an employee name; "None" for no id
inline constexpr FieldTypeCode InvoiceNumber = 47;    ///< the number of an invoice id
inline constexpr FieldTypeCode ChargeDescription = 67; ///< the description, " - No Charge" for billable 2
inline constexpr FieldTypeCode HoldingsCondition = 18;
inline constexpr FieldTypeCode NetPrice = 19;
inline constexpr FieldTypeCode SixDecimals = 20;
inline constexpr FieldTypeCode IconCode = 30;
inline constexpr FieldTypeCode LongDateReport = 33;
inline constexpr FieldTypeCode BudgetTotal = 41;
inline constexpr FieldTypeCode BillingTotal = 42;
inline constexpr FieldTypeCode BillingTotal2 = 43;
inline constexpr FieldTypeCode RemainingBalance = 46;
inline constexpr FieldTypeCode AdjustedTotal = 51;
inline constexpr FieldTypeCode AdjustedTotal2 = 52;
inline constexpr FieldTypeCode PriceDate = 54;
inline constexpr FieldTypeCode UnitPrice = 55;
inline constexpr FieldTypeCode MortgageFactor = 56;
inline constexpr FieldTypeCode MarketValue = 57;
inline constexpr FieldTypeCode YearNumber = 58;
inline constexpr FieldTypeCode QuantityAmount = 59;
inline constexpr FieldTypeCode ReportYesNo = 62;
inline constexpr FieldTypeCode QuantityTotal = 64;
inline constexpr FieldTypeCode LongDate = 66;
inline constexpr FieldTypeCode RichText = 72;
} // namespace FieldType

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
    return code == FieldType::Date || code == FieldType::Time || code == FieldType::PriceDate;
}

/// The display text of a value for a field type: numbers and amounts rounded
/// to `decimals` in the user's regional form (-1 asks for the regional
/// default of 2), dates, times, Yes/No and rich text as their codes say.
/// Zero shows as "" unless `showZero`. Never fails: Null and values that do
/// not fit the type give "". Amounts are read exactly from their digits, so
/// 12345678.91 shows as 12,345,678.91.
QString FormatFieldValue(const QVariant& value, FieldTypeCode type, int decimals = 2, bool showZero = false);

/// The decimals an amount user field of `decimals` shows, wherever it is
/// shown (its box, its cell, lists and reports): that many, two for 0 (the
/// field editor asks no decimals of an amount, so 0 means none chosen).
inline int AmountDecimals(int decimals) { return decimals > 0 ? decimals : 2; }

/// The text of a value as the formatting and key routines see it: Booleans
/// as "True"/"False", dates in ISO form, amounts in plain digits; "" for Null.
QString VariantText(const QVariant& value);

/// The text and caret after a name-box keystroke: the character just typed
/// at the end is capitalised when it begins a word (the first character,
/// or one after a blank or a dash). Anything else is returned unchanged.
QString AutoCapitalizeText(const QString& text, int caret);

/// The plain text an RTF reader shows for an RTF document: paragraphs on
/// lines of their own, tables of fonts, colours and styles left out. A text
/// that is not RTF is returned as it is.
QString RtfToPlainText(const QString& rtf);

} // namespace tavrell
