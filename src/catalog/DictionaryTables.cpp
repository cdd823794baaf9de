#include "catalog/DictionaryTables.h"

#include "catalog/FieldTypeCode.h"

// The fields of the fixed maps of the data dictionary, in the order in which
// field pickers, merge field lists and report catalogues show them. Every
// field not marked otherwise has 2 decimals and no value list.

namespace tavrell::dictionary {

namespace {

using enum ValueSource;

constexpr FieldRow contactFields[] = {
    {"Name", "Contact's Full Name", ftText, IsDefault | IsLink},
    {"Salute", "Title", ftText},
    {"dear", "Salutation", ftText},
    {"HAddress", "Address", ftText},
    {"HApt", "Apt./Suite", ftText},
    {"HCity", "City", ftText},
    {"HState", "State", ftText},
    {"HZip", "Zip Code", ftText},
    {"HCountry", "Country", ftText},
    {"FirstNme", "First Name", ftText},
    {"Middle", "Middle Name", ftText},
    {"Surname", "Last Name", ftText},
    {"Suffix", "Suffix", ftText},
    {"PersType", "Person Type", ftCodeTable, 0, 2, CodeList, "persontypes"},
    {"PHome", "Home Phone", ftText},
    {"POffice", "Office Phone", ftText},
    {"PFax", "Fax Number", ftText},
    {"PCell", "Cellular Phone", ftText},
    {"PBeeper", "Beeper Number", ftText},
    {"EMail", "E-Mail", ftText},
    {"EMail2", "E-Mail 2", ftText},
    {"POther", "Other Phone", ftText},
    {"PHome2", "Home 2", ftText},
    {"PHome3", "Home 3", ftText},
    {"POffice2", "Office 2", ftText},
    {"POffice3", "Office 3", ftText},
    {"POffice4", "Office 4", ftText},
    {"PFax2", "Fax 2", ftText},
    {"PCell2", "Cellular 2", ftText},
    {"PCar", "Car", ftText},
    {"PCar2", "Car 2", ftText},
    {"PAssist", "Assistant", ftText},
    {"PCompany", "Corporate", ftText},
    {"PVacation", "Vacation", ftText},
    {"PTemp", "Temp", ftText},
    {"POther2", "Other 2", ftText},
    {"Comments", "Comments", ftText, IsMemo},
    {"Field1", "Company", ftText},
    {"Field2", "Nickname", ftText},
    {"Field3", "&SSN/Tax ID", ftText},
    {"LastEdit", "Last Modified", ftDate},
    {"AddedOn", "Added On", ftDate},
    {"userid", "Owner", ftValueList, 0, 2, VisibleUsers},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow projectFields[] = {
    {"accnum", "{S} Number", ftText, IsDefault | IsLink},
    {"Title", "{S} Title", ftText},
    {"DateOpen", "{S} Date Opened", ftDate},
    {"DateClose", "{S} Date Closed", ftDate},
    {"Notes", "{S} Notes", ftText, IsMemo},
    {"field1", "{S} File Storage", ftText},
    {"Status", "Status", ftText},
    {"Type", "{S} {C}", ftValueList, 0, 2, CodeList, "projtypes"},
    {"subType", "{S} Type", ftCodeTable, 0, 2, CodeList, "projsubtypes"},
    {"LastEdit", "Last Modified", ftDate},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow billingFields[] = {
    {"accnum", "Billing Account Name/#", ftText, IsDefault | IsLink},
    {"Title", "Billing Account Title", ftText},
    {"balance", "A/R Balance", ftCurrency},
    {"Notes", "Billing Account Notes", ftText, IsMemo},
    {"fundsbal", "Retainer Account Balance", ftCurrency},
    {"Type", "Retainer Account Book", ftValueList, 0, 2, CodeList, "fundsbooks"},
    {"LastEdit", "Last Modified", ftDate},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow plannerFields[] = {
    {"theText", "Text", ftText, IsDefault},
    {"StartD", "Date", ftDate},
    {"StartT", "Start Time", ftTime},
    {"EndT", "End Time", ftTime},
    {"Type", "Type", ftIconCode, 0, 2, ActivityTypes},
    {"Priority", "Priority", ftValueList, 0, 2, Priorities},
    {"status", "Percent Completed", ftNumber},
    {"IsTask", "Is Untimed", ftYesNo},
    {"Attachment", "Attachment", ftText},
    {"LastEdit", "Last Modified Date", ftDate},
    {"LastModBy", "Last Modified By", ftValueList, 0, 2, VisibleUsers},
    {"CompletedOn", "Date Completed", ftDate},
    {"CompletedBy", "Completed By", ftValueList, 0, 2, VisibleUsers},
    {"userid", "Employee Name", ftValueList, 0, 2, VisibleUsers},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow historyFields[] = {
    {"theText", "Text", ftText, IsDefault},
    {"pertains", "Pertains To", ftText},
    {"attach", "Attachment", ftText},
    {"Type", "Type", ftIconCode, 0, 2, ActivityTypes},
    {"theDay", "Date", ftDate},
    {"theTime", "Time", ftTime},
    {"duration", "Duration", ftNumber},
    {"userid", "Employee", ftValueList, 0, 2, VisibleUsers},
    {"LastEdit", "Last Modified", ftDate},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow accountFields[] = {
    {"accnum", "Account Number", ftText, IsDefault | IsLink},
    {"Title", "Account Title 1", ftText},
    {"Name2", "Account Title 2", ftText},
    {"DateOpen", "Account Date Opened", ftDate},
    {"DateClose", "Account Date Closed", ftDate},
    {"Type", "Account Type", ftValueList, 0, 2, CodeList, "acctypes"},
    {"investobj", "Investment Objectives", ftValueList, 0, 2, CodeList, "invobj"},
    {"Performance", "Performance Enabled", ftYesNo},
    {"closedcash", "Closed Cash Enabled", ftYesNo},
    {"ffrep", "5500 Enabled", ftYesNo},
    {"market_val", "Market Value", ftMarketValue, 0, 2, None, nullptr, "id"},
    {"debtbal", "Debt Balance", ftCurrency},
    {"cashbal", "Free Cash", ftCurrency},
    {"cashbal1", "Fund Balance", ftCurrency},
    {"cashbal2", "Fund Interest", ftCurrency},
    {"asset_class_target1", "Equity Asset Target", ftNumber},
    {"asset_class_target2", "Fixed Asset Target", ftNumber},
    {"asset_class_target3", "Cash Asset Target", ftNumber},
    {"asset_class_target4", "Direct Asset Target", ftNumber},
    {"risk1", "Risk Target A", ftNumber},
    {"risk2", "Risk Target B", ftNumber},
    {"risk3", "Risk Target C", ftNumber},
    {"risk4", "Risk Target D", ftNumber},
    {"risk5", "Risk Target E", ftNumber},
    {"risk6", "Risk Target F", ftNumber},
    {"risk7", "Risk Target G", ftNumber},
    {"risk8", "Risk Target H", ftNumber},
    {"index1", "Comparative Index 1", ftText},
    {"index2", "Comparative Index 2", ftText},
    {"index3", "Comparative Index 3", ftText},
    {"index4", "Comparative Index 4", ftText},
    {"Notes", "Account Notes", ftText, IsMemo},
    {"AddedOn", "Added On", ftDate},
    {"LastEdit", "Last Modified", ftDate},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow productFields[] = {
    {"symbol", "Product Symbol", ftText, IsDefault | IsLink},
    {"cusip", "Cusip", ftText},
    {"expiration_date", "Expiration Date", ftDate},
    {"secname", "Product Title", ftText, IsLink},
    {"secname2", "Title 2", ftText},
    {"secname3", "Title 3", ftText},
    {"prod_cat_asset", "Asset Class", ftValueList, 0, 2, AssetClasses},
    {"prod_cat_sectype", "Product Type", ftValueList, 0, 2, CodeList, "prodtypes"},
    {"suitability", "Investment Objective", ftValueList, 0, 2, CodeList, "invobj"},
    {"ind_cat", "Industry Category", ftValueList, 0, 2, CodeList, "indsecs"},
    {"risk_cat", "Risk Category", ftValueList, 0, 2, RiskGroups},
    {"price", "Unit Price", ftUnitPrice, 0, 3, None, nullptr, "id"},
    {"factor", "Mortgage Factor", ftMortgageFactor, 0, 2, None, nullptr, "id"},
    {"price_date", "Price Date", ftPriceDate, 0, 2, None, nullptr, "id"},
    {"autoprice", "Automatic Pricing", ftYesNo},
    {"rating1", "Risk Rating1", ftValueList, 0, 2, CodeList, "rating1"},
    {"rating1_date", "Rating1 Date", ftDate},
    {"rating2", "Risk Rating2", ftValueList, 0, 2, CodeList, "rating2"},
    {"rating2_date", "Rating2 Date", ftDate},
    {"dividend", "Dividend", ftCurrency, 0, 3},
    {"div_date", "Dividend Date", ftDate},
    {"div_freq", "Dividend Frequency", ftValueList},
    {"theText", "Notes", ftText, IsMemo},
    {"stk_current_dividend", "Current Dividend", ftCurrency},
    {"tax_status_fed", "Federal Tax Free", ftYesNo},
    {"tax_status_state", "State Tax Free", ftYesNo},
    {"tax_free_local", "Local Tax Free", ftYesNo},
    {"tax_free_state", "Tax Free State", ftText},
    {"tax_free_locality", "Tax Free Locality", ftText},
    {"stk_ex_div_date", "Stock - Ex Dividend Date", ftDate},
    {"stk_beta", "Stock - Beta", ftNumber},
    {"stk_marketcap", "Stock - Market Capitalization", ftCurrency},
    {"stk_p2e", "Stock - P/E Ratio", ftNumber},
    {"bnd_issue_date", "Bond - Issue Date", ftDate},
    {"bnd_issue_price", "Bond - Issue Price", ftCurrency},
    {"bnd_redemption_value", "Bond - Redemption Value", ftCurrency},
    {"bnd_prerefunded", "Bond - PreRefunded", ftYesNo},
    {"bnd_call_price", "Bond - Call Price", ftCurrency},
    {"bnd_call_date", "Bond - Call Date", ftDate},
    {"bnd_par_call_date", "Bond - Par Call Date", ftDate},
    {"opt_put", "Option - Put?", ftYesNo},
    {"opt_strike_price", "Option - Strike Price", ftCurrency},
    {"opt_underlying_secy", "Option - Underlying Product", ftText},
    {"opt_stock_price", "Option - Underlying Product Price", ftCurrency},
    {"opt_shares_per_contract", "Option - Shares Per Contract", ftNumber},
    {"mut_pc_equity", "Mutual Fund - Percent Equity", ftNumber},
    {"mut_pc_fixed", "Mutual Fund - Percent Fixed", ftNumber},
    {"mut_pc_cash", "Mutual Fund - Percent Cash", ftNumber},
    {"mut_pc_direct", "Mutual Fund - Percent Direct", ftNumber},
    {"mut_pc_other", "Mutual Fund - Percent Other", ftNumber},
    {"mbk_averagelife", "Mortgage Backed - Average Life", ftNumber},
    {"mbk_poolnumber", "Mortgage Backed - Pool Number", ftText},
    {"mbk_issuedate", "Mortgage Backed - Issue Date", ftDate},
    {"mbk_projectedmaturity", "Mortgage Backed - Projected Maturity", ftDate},
    {"mbk_psa_type", "Mortgage Backed - PSA Type", ftText},
    {"mbk_collateral", "Mortgage Backed - Collateral", ftText},
    {"LastEdit", "Last Modified", ftDate},
    {"id", "Internal ID #", ftNumber},
};

constexpr FieldRow positionFields[] = {
    {"nTypeOfTrans", "Transaction Type", ftValueList, 0, 2, TransTypes},
    {"TransDate", "Transaction Date", ftDate, IsDefault},
    {"fBuySellQuant", "Buy/Sell Quantity", ftNumber},
    {"fQuanOnHand", "Quantity on Hand", ftNumber},
    {"fUnitPrice", "Unit Cost", ftCurrency, 0, 3},
    {"fCommissions", "Commissions", ftCurrency},
    {"fMiscFees", "Misc Fees", ftCurrency},
    {"fCarryPrice", "Carry price", ftCurrency},
    {"fYTM", "Yield To Maturity", ftNumber, 0, 4},
    {"fYTC", "Yield To Call", ftNumber},
    {"sCarryDate", "Carry Date", ftDate},
    {"fBasisCost", "Basis Cost", ftCurrency},
    {"fOrigPrice", "Orig Price", ftCurrency},
    {"fDispQuant", "Display Quant", ftNumber},
    {"fMarketVal", "Market Value", ftCurrency},
    {"fGainLoss", "Gain/Loss", ftCurrency},
    {"fPercentGL", "Percent Gain/Loss", ftNumber},
    {"fFixedCurrYTM", "Fixed Current YTM", ftNumber, 0, 4},
    {"original_yield", "Original Yield", ftNumber, 0, 3},
    {"current_yield", "Current Yield", ftNumber, 0, 3},
    {"fAccruedInterest", "Accrued Interest", ftCurrency},
    {"fDuration", "Duration", ftNumber},
    {"nShortTerm", "Term", ftValueList, 0, 2, Terms},
    {"bTaxable", "Taxable", ftValueList, 0, 2, Taxable},
    {"afIncome0", "January", ftCurrency},
    {"afIncome1", "February", ftCurrency},
    {"afIncome2", "March", ftCurrency},
    {"afIncome3", "April", ftCurrency},
    {"afIncome4", "May", ftCurrency},
    {"afIncome5", "June", ftCurrency},
    {"afIncome6", "July", ftCurrency},
    {"afIncome7", "August", ftCurrency},
    {"afIncome8", "September", ftCurrency},
    {"afIncome9", "October", ftCurrency},
    {"afIncome10", "November", ftCurrency},
    {"afIncome11", "December", ftCurrency},
    {"afIncome12", "Annual Income", ftCurrency},
};

constexpr FieldRow libraryFields[] = {
    {"title", "Title", ftText},
    {"doctitle", "Document Name", ftText},
    {"script", "Description/Comments", ftRichText},
    {"userid", "Owner", ftValueList, 0, 2, VisibleUsers},
    {"CheckedOutBy", "Checked Out By", ftValueList, 0, 2, VisibleUsers},
    {"CheckedOutPath", "Check Out Path", ftText},
    {"CheckedOutOn", "Check Out Date", ftDate},
    {"CheckedOutComputerName", "Check Out Computer", ftText},
    {"addedon", "Added On", ftDate},
    {"addedby", "Added By", ftValueList, 0, 2, VisibleUsers},
    {"lastedit", "Last Modified", ftDate},
    {"lastmodby", "Last Modified By", ftValueList, 0, 2, VisibleUsers},
    {"id", "Internal ID #", ftNumber, 0, 0},
};

constexpr UserFieldMapRow userFieldMaps[] = {
    {"clntudf", "Personal User Fields"},
    {"clntudf2", "{F} User Fields"},
    {"projudf", "{P} User Fields"},
    {"acctudf", "Account User Fields"},
    {"produdf", "Product User Fields"},
};

} // namespace

const MapTable ContactMap{{"clients", "clients", "Contacts Information", 0, NotSet, nullptr}, contactFields};
const MapTable ProjectMap{{"files", "projects", "{S} Information", 1, 1, "intype = 1"}, projectFields};
const MapTable BillingMap{{"files", "billing", "Billing Account Information", 3, 3, "intype = 3"}, billingFields};
const MapTable PlannerMap{{"reminder", nullptr, "Planner Information", NotSet, NotSet, nullptr}, plannerFields};
const MapTable HistoryMap{{"history", nullptr, "History Information", NotSet, NotSet, nullptr}, historyFields};
const MapTable AccountMap{{"files", "accounts", "Account Information", 2, 2, "intype = 2"}, accountFields};
const MapTable ProductMap{{"products", nullptr, "Product Information", 4, NotSet, nullptr}, productFields};
const MapTable PositionMap{{"openpos", nullptr, "Portfolio Information", NotSet, NotSet, nullptr}, positionFields};
const MapTable LibraryMap{{"library", nullptr, "Library Information", NotSet, NotSet, nullptr}, libraryFields};

const std::span<const UserFieldMapRow> UserFieldMaps{userFieldMaps};

} // namespace tavrell::dictionary
