/*
 * Holds the fixed descriptions of the data dictionary's maps as constant data: one row per field,
 * and a header with the table, alias, record type and filter behind them. The arrays are private
 * to this unit; the objects at the end join each array to its header and are what other code
 * reaches through the extern declarations. Nothing here runs, as the tables are constants that
 * other static initialisers can already read. Rows are filled by position, so a row that names a
 * value source must first spell out its flags and decimals.
 */
#include "catalog/DictionaryTables.h"

#include "foundation/FieldFormat.h"

// The fields of the fixed maps of the data dictionary, in the order in which
// field pickers, merge field lists and report catalogues show them. Every
// field not marked otherwise has 2 decimals and no value list.

namespace tavrell::catalog::dictionary {

namespace {

using enum ValueSource;

// Column names and captions often differ, so the two kinds of lookup are not interchangeable: in a
// FieldMap holding these rows, FieldName("Company") gives Field1, while GetField needs Field1
// itself. Name combines two flags, 1 | 2 = 3, which makes it both the default field and a link.
constexpr FieldRow contactFields[] = {
    {"Name", "Contact's Full Name", FieldType::Text, IsDefault | IsLink},
    {"Salute", "Title", FieldType::Text},
    {"dear", "Salutation", FieldType::Text},
    {"HAddress", "Address", FieldType::Text},
    {"HApt", "Apt./Suite", FieldType::Text},
    {"HCity", "City", FieldType::Text},
    {"HState", "State", FieldType::Text},
    {"HZip", "Zip Code", FieldType::Text},
    {"HCountry", "Country", FieldType::Text},
    {"FirstNme", "First Name", FieldType::Text},
    {"Middle", "Middle Name", FieldType::Text},
    {"Surname", "Last Name", FieldType::Text},
    {"Suffix", "Suffix", FieldType::Text},
    {"PersType", "Person Type", FieldType::ListCode, 0, 2, CodeList, "persontypes"},
    {"PHome", "Home Phone", FieldType::Text},
    {"POffice", "Office Phone", FieldType::Text},
    {"PFax", "Fax Number", FieldType::Text},
    {"PCell", "Cellular Phone", FieldType::Text},
    {"PBeeper", "Beeper Number", FieldType::Text},
    {"EMail", "E-Mail", FieldType::Text},
    {"EMail2", "E-Mail 2", FieldType::Text},
    {"POther", "Other Phone", FieldType::Text},
    {"PHome2", "Home 2", FieldType::Text},
    {"PHome3", "Home 3", FieldType::Text},
    {"POffice2", "Office 2", FieldType::Text},
    {"POffice3", "Office 3", FieldType::Text},
    {"POffice4", "Office 4", FieldType::Text},
    {"PFax2", "Fax 2", FieldType::Text},
    {"PCell2", "Cellular 2", FieldType::Text},
    {"PCar", "Car", FieldType::Text},
    {"PCar2", "Car 2", FieldType::Text},
    {"PAssist", "Assistant", FieldType::Text},
    {"PCompany", "Corporate", FieldType::Text},
    {"PVacation", "Vacation", FieldType::Text},
    {"PTemp", "Temp", FieldType::Text},
    {"POther2", "Other 2", FieldType::Text},
    {"Comments", "Comments", FieldType::Text, IsMemo},
    {"Field1", "Company", FieldType::Text},
    {"Field2", "Nickname", FieldType::Text},
    {"Field3", "&SSN/Tax ID", FieldType::Text},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"AddedOn", "Added On", FieldType::Date},
    {"userid", "Owner", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"id", "Internal ID #", FieldType::Number},
};

// Captions with {S} or {C} are complete only once the start-up terms are put in: with the plural
// term "Matters", {S} becomes "Matter" and the first caption "Matter Number". Find these fields by
// column name, because the caption changes with the terms.
constexpr FieldRow projectFields[] = {
    {"accnum", "{S} Number", FieldType::Text, IsDefault | IsLink},
    {"Title", "{S} Title", FieldType::Text},
    {"DateOpen", "{S} Date Opened", FieldType::Date},
    {"DateClose", "{S} Date Closed", FieldType::Date},
    {"Notes", "{S} Notes", FieldType::Text, IsMemo},
    {"field1", "{S} File Storage", FieldType::Text},
    {"Status", "Status", FieldType::Text},
    {"Type", "{S} {C}", FieldType::FixedListCode, 0, 2, CodeList, "projtypes"},
    {"subType", "{S} Type", FieldType::ListCode, 0, 2, CodeList, "projsubtypes"},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"id", "Internal ID #", FieldType::Number},
};

// Type has other codes here than in the project rows, from fundsbooks instead of projtypes,
// although both maps read the same table and column. A code can only be read together with the map
// it came from.
constexpr FieldRow billingFields[] = {
    {"accnum", "Billing Account Name/#", FieldType::Text, IsDefault | IsLink},
    {"Title", "Billing Account Title", FieldType::Text},
    {"balance", "A/R Balance", FieldType::Currency},
    {"Notes", "Billing Account Notes", FieldType::Text, IsMemo},
    {"fundsbal", "Retainer Account Balance", FieldType::Currency},
    {"Type", "Retainer Account Book", FieldType::FixedListCode, 0, 2, CodeList, "fundsbooks"},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"id", "Internal ID #", FieldType::Number},
};

// theText is the default field but carries neither IsLink nor IsMemo, so it does not count among
// the memos that AddFieldsFromMap can shorten. status is a plain number captioned as a percentage,
// not a code with a value list.
constexpr FieldRow plannerFields[] = {
    {"theText", "Text", FieldType::Text, IsDefault},
    {"StartD", "Date", FieldType::Date},
    {"StartT", "Start Time", FieldType::Time},
    {"EndT", "End Time", FieldType::Time},
    {"Type", "Type", FieldType::IconCode, 0, 2, ActivityTypes},
    {"Priority", "Priority", FieldType::FixedListCode, 0, 2, Priorities},
    {"status", "Percent Completed", FieldType::Number},
    {"IsTask", "Is Untimed", FieldType::YesNo},
    {"Attachment", "Attachment", FieldType::Text},
    {"LastEdit", "Last Modified Date", FieldType::Date},
    {"LastModBy", "Last Modified By", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"CompletedOn", "Date Completed", FieldType::Date},
    {"CompletedBy", "Completed By", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"userid", "Employee Name", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"id", "Internal ID #", FieldType::Number},
};

// The day and time of an entry are two separate columns, and its duration is a Number rather than
// a Time. Type shares the ActivityTypes source with the planner rows, so an activity code reads
// the same in both maps.
constexpr FieldRow historyFields[] = {
    {"theText", "Text", FieldType::Text, IsDefault},
    {"pertains", "Pertains To", FieldType::Text},
    {"attach", "Attachment", FieldType::Text},
    {"Type", "Type", FieldType::IconCode, 0, 2, ActivityTypes},
    {"theDay", "Date", FieldType::Date},
    {"theTime", "Time", FieldType::Time},
    {"duration", "Duration", FieldType::Number},
    {"userid", "Employee", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"id", "Internal ID #", FieldType::Number},
};

// market_val sets the last member, needs, to id, and has to write None and nullptr for the two
// members before it. AddFieldsFromMap registers such a dependency beside the field, under the
// alias accounts as accounts.id. The risk targets keep step with their letters, from risk1 for A
// to risk8 for H. investobj uses the code list invobj, as does suitability in the product rows, so
// a change to that list reaches both maps.
constexpr FieldRow accountFields[] = {
    {"accnum", "Account Number", FieldType::Text, IsDefault | IsLink},
    {"Title", "Account Title 1", FieldType::Text},
    {"Name2", "Account Title 2", FieldType::Text},
    {"DateOpen", "Account Date Opened", FieldType::Date},
    {"DateClose", "Account Date Closed", FieldType::Date},
    {"Type", "Account Type", FieldType::FixedListCode, 0, 2, CodeList, "acctypes"},
    {"investobj", "Investment Objectives", FieldType::FixedListCode, 0, 2, CodeList, "invobj"},
    {"Performance", "Performance Enabled", FieldType::YesNo},
    {"closedcash", "Closed Cash Enabled", FieldType::YesNo},
    {"ffrep", "5500 Enabled", FieldType::YesNo},
    {"market_val", "Market Value", FieldType::MarketValue, 0, 2, None, nullptr, "id"},
    {"debtbal", "Debt Balance", FieldType::Currency},
    {"cashbal", "Free Cash", FieldType::Currency},
    {"cashbal1", "Fund Balance", FieldType::Currency},
    {"cashbal2", "Fund Interest", FieldType::Currency},
    {"asset_class_target1", "Equity Asset Target", FieldType::Number},
    {"asset_class_target2", "Fixed Asset Target", FieldType::Number},
    {"asset_class_target3", "Cash Asset Target", FieldType::Number},
    {"asset_class_target4", "Direct Asset Target", FieldType::Number},
    {"risk1", "Risk Target A", FieldType::Number},
    {"risk2", "Risk Target B", FieldType::Number},
    {"risk3", "Risk Target C", FieldType::Number},
    {"risk4", "Risk Target D", FieldType::Number},
    {"risk5", "Risk Target E", FieldType::Number},
    {"risk6", "Risk Target F", FieldType::Number},
    {"risk7", "Risk Target G", FieldType::Number},
    {"risk8", "Risk Target H", FieldType::Number},
    {"index1", "Comparative Index 1", FieldType::Text},
    {"index2", "Comparative Index 2", FieldType::Text},
    {"index3", "Comparative Index 3", FieldType::Text},
    {"index4", "Comparative Index 4", FieldType::Text},
    {"Notes", "Account Notes", FieldType::Text, IsMemo},
    {"AddedOn", "Added On", FieldType::Date},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"id", "Internal ID #", FieldType::Number},
};

// Two fields are links, symbol and secname, but only symbol is the default. price, factor and
// price_date have field types of their own and depend on id. price and dividend have 3 decimals
// instead of 2. Some names are easily confused: tax_status_state is a yes/no field while
// tax_free_state is text, and tax_free_local is yes/no while tax_free_locality is text.
constexpr FieldRow productFields[] = {
    {"symbol", "Product Symbol", FieldType::Text, IsDefault | IsLink},
    {"cusip", "Cusip", FieldType::Text},
    {"expiration_date", "Expiration Date", FieldType::Date},
    {"secname", "Product Title", FieldType::Text, IsLink},
    {"secname2", "Title 2", FieldType::Text},
    {"secname3", "Title 3", FieldType::Text},
    {"prod_cat_asset", "Asset Class", FieldType::FixedListCode, 0, 2, AssetClasses},
    {"prod_cat_sectype", "Product Type", FieldType::FixedListCode, 0, 2, CodeList, "prodtypes"},
    {"suitability", "Investment Objective", FieldType::FixedListCode, 0, 2, CodeList, "invobj"},
    {"ind_cat", "Industry Category", FieldType::FixedListCode, 0, 2, CodeList, "indsecs"},
    {"risk_cat", "Risk Category", FieldType::FixedListCode, 0, 2, RiskGroups},
    {"price", "Unit Price", FieldType::UnitPrice, 0, 3, None, nullptr, "id"},
    {"factor", "Mortgage Factor", FieldType::MortgageFactor, 0, 2, None, nullptr, "id"},
    {"price_date", "Price Date", FieldType::PriceDate, 0, 2, None, nullptr, "id"},
    {"autoprice", "Automatic Pricing", FieldType::YesNo},
    {"rating1", "Risk Rating1", FieldType::FixedListCode, 0, 2, CodeList, "rating1"},
    {"rating1_date", "Rating1 Date", FieldType::Date},
    {"rating2", "Risk Rating2", FieldType::FixedListCode, 0, 2, CodeList, "rating2"},
    {"rating2_date", "Rating2 Date", FieldType::Date},
    {"dividend", "Dividend", FieldType::Currency, 0, 3},
    {"div_date", "Dividend Date", FieldType::Date},
    {"div_freq", "Dividend Frequency", FieldType::FixedListCode},
    {"theText", "Notes", FieldType::Text, IsMemo},
    {"stk_current_dividend", "Current Dividend", FieldType::Currency},
    {"tax_status_fed", "Federal Tax Free", FieldType::YesNo},
    {"tax_status_state", "State Tax Free", FieldType::YesNo},
    {"tax_free_local", "Local Tax Free", FieldType::YesNo},
    {"tax_free_state", "Tax Free State", FieldType::Text},
    {"tax_free_locality", "Tax Free Locality", FieldType::Text},
    {"stk_ex_div_date", "Stock - Ex Dividend Date", FieldType::Date},
    {"stk_beta", "Stock - Beta", FieldType::Number},
    {"stk_marketcap", "Stock - Market Capitalization", FieldType::Currency},
    {"stk_p2e", "Stock - P/E Ratio", FieldType::Number},
    {"bnd_issue_date", "Bond - Issue Date", FieldType::Date},
    {"bnd_issue_price", "Bond - Issue Price", FieldType::Currency},
    {"bnd_redemption_value", "Bond - Redemption Value", FieldType::Currency},
    {"bnd_prerefunded", "Bond - PreRefunded", FieldType::YesNo},
    {"bnd_call_price", "Bond - Call Price", FieldType::Currency},
    {"bnd_call_date", "Bond - Call Date", FieldType::Date},
    {"bnd_par_call_date", "Bond - Par Call Date", FieldType::Date},
    {"opt_put", "Option - Put?", FieldType::YesNo},
    {"opt_strike_price", "Option - Strike Price", FieldType::Currency},
    {"opt_underlying_secy", "Option - Underlying Product", FieldType::Text},
    {"opt_stock_price", "Option - Underlying Product Price", FieldType::Currency},
    {"opt_shares_per_contract", "Option - Shares Per Contract", FieldType::Number},
    {"mut_pc_equity", "Mutual Fund - Percent Equity", FieldType::Number},
    {"mut_pc_fixed", "Mutual Fund - Percent Fixed", FieldType::Number},
    {"mut_pc_cash", "Mutual Fund - Percent Cash", FieldType::Number},
    {"mut_pc_direct", "Mutual Fund - Percent Direct", FieldType::Number},
    {"mut_pc_other", "Mutual Fund - Percent Other", FieldType::Number},
    {"mbk_averagelife", "Mortgage Backed - Average Life", FieldType::Number},
    {"mbk_poolnumber", "Mortgage Backed - Pool Number", FieldType::Text},
    {"mbk_issuedate", "Mortgage Backed - Issue Date", FieldType::Date},
    {"mbk_projectedmaturity", "Mortgage Backed - Projected Maturity", FieldType::Date},
    {"mbk_psa_type", "Mortgage Backed - PSA Type", FieldType::Text},
    {"mbk_collateral", "Mortgage Backed - Collateral", FieldType::Text},
    {"LastEdit", "Last Modified", FieldType::Date},
    {"id", "Internal ID #", FieldType::Number},
};

// The default field is TransDate, the second row, so the default must be found by its flag and not
// by taking the first row. The income columns count from zero: March is afIncome2, December is
// afIncome11, and afIncome12 is the annual figure, not a further month. Yields differ in
// precision: fYTM and fFixedCurrYTM have 4 decimals, original_yield and current_yield 3, fYTC the
// usual 2. There is no id row.
constexpr FieldRow positionFields[] = {
    {"nTypeOfTrans", "Transaction Type", FieldType::FixedListCode, 0, 2, TransTypes},
    {"TransDate", "Transaction Date", FieldType::Date, IsDefault},
    {"fBuySellQuant", "Buy/Sell Quantity", FieldType::Number},
    {"fQuanOnHand", "Quantity on Hand", FieldType::Number},
    {"fUnitPrice", "Unit Cost", FieldType::Currency, 0, 3},
    {"fCommissions", "Commissions", FieldType::Currency},
    {"fMiscFees", "Misc Fees", FieldType::Currency},
    {"fCarryPrice", "Carry price", FieldType::Currency},
    {"fYTM", "Yield To Maturity", FieldType::Number, 0, 4},
    {"fYTC", "Yield To Call", FieldType::Number},
    {"sCarryDate", "Carry Date", FieldType::Date},
    {"fBasisCost", "Basis Cost", FieldType::Currency},
    {"fOrigPrice", "Orig Price", FieldType::Currency},
    {"fDispQuant", "Display Quant", FieldType::Number},
    {"fMarketVal", "Market Value", FieldType::Currency},
    {"fGainLoss", "Gain/Loss", FieldType::Currency},
    {"fPercentGL", "Percent Gain/Loss", FieldType::Number},
    {"fFixedCurrYTM", "Fixed Current YTM", FieldType::Number, 0, 4},
    {"original_yield", "Original Yield", FieldType::Number, 0, 3},
    {"current_yield", "Current Yield", FieldType::Number, 0, 3},
    {"fAccruedInterest", "Accrued Interest", FieldType::Currency},
    {"fDuration", "Duration", FieldType::Number},
    {"nShortTerm", "Term", FieldType::FixedListCode, 0, 2, Terms},
    {"bTaxable", "Taxable", FieldType::FixedListCode, 0, 2, Taxable},
    {"afIncome0", "January", FieldType::Currency},
    {"afIncome1", "February", FieldType::Currency},
    {"afIncome2", "March", FieldType::Currency},
    {"afIncome3", "April", FieldType::Currency},
    {"afIncome4", "May", FieldType::Currency},
    {"afIncome5", "June", FieldType::Currency},
    {"afIncome6", "July", FieldType::Currency},
    {"afIncome7", "August", FieldType::Currency},
    {"afIncome8", "September", FieldType::Currency},
    {"afIncome9", "October", FieldType::Currency},
    {"afIncome10", "November", FieldType::Currency},
    {"afIncome11", "December", FieldType::Currency},
    {"afIncome12", "Annual Income", FieldType::Currency},
};

// No row carries IsDefault, so users of these rows must cope with a map that names no default
// field. id overrides its decimals to 0, where the other maps leave it at 2. Lower-case spellings
// such as lastedit make no difference to keyed lookups, because FieldMap lowers both sides.
constexpr FieldRow libraryFields[] = {
    {"title", "Title", FieldType::Text},
    {"doctitle", "Document Name", FieldType::Text},
    {"script", "Description/Comments", FieldType::RichText},
    {"userid", "Owner", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"CheckedOutBy", "Checked Out By", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"CheckedOutPath", "Check Out Path", FieldType::Text},
    {"CheckedOutOn", "Check Out Date", FieldType::Date},
    {"CheckedOutComputerName", "Check Out Computer", FieldType::Text},
    {"addedon", "Added On", FieldType::Date},
    {"addedby", "Added By", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"lastedit", "Last Modified", FieldType::Date},
    {"lastmodby", "Last Modified By", FieldType::FixedListCode, 0, 2, VisibleUsers},
    {"id", "Internal ID #", FieldType::Number, 0, 0},
};

// Only the table and description are fixed for these maps; they have no field rows here. {P} is
// the singular project term itself, whereas ProjectMap uses {S}, which is cut from the plural.
constexpr UserFieldMapRow userFieldMaps[] = {
    {"clntudf", "Personal User Fields"},
    {"clntudf2", "{F} User Fields"},
    {"projudf", "{P} User Fields"},
    {"acctudf", "Account User Fields"},
    {"produdf", "Product User Fields"},
};

} // namespace

// Record type 0 is a real value and counts as set; NotSet is INT_MIN so that it cannot collide
// with it. The span takes its length from the array, so a new contact row needs no count changed
// here.
const MapTable ContactMap{{"clients", "clients", "Contacts Information", 0, NotSet, nullptr}, contactFields};
// Projects, accounts and billing accounts share the table files and are told apart by intype. The
// aliases keep their output names apart too: AddFieldsFromMap forms projects.Title AS
// projectsTitle with this alias and accounts.Title AS accountsTitle with the other.
const MapTable ProjectMap{{"files", "projects", "{S} Information", 1, 1, "intype = 1"}, projectFields};
// Record type, subtype and the number in the filter agree, here all 3, and must be changed
// together, or the map would be labelled as one kind of record and read another.
const MapTable BillingMap{{"files", "billing", "Billing Account Information", 3, 3, "intype = 3"}, billingFields};
const MapTable PlannerMap{{"reminder", nullptr, "Planner Information", NotSet, NotSet, nullptr}, plannerFields};
const MapTable HistoryMap{{"history", nullptr, "History Information", NotSet, NotSet, nullptr}, historyFields};
const MapTable AccountMap{{"files", "accounts", "Account Information", 2, 2, "intype = 2"}, accountFields};
// The record type is set but the subtype is left as created, and no filter is needed to separate
// kinds of record, since no other map here reads this table.
const MapTable ProductMap{{"products", nullptr, "Product Information", 4, NotSet, nullptr}, productFields};
const MapTable PositionMap{{"openpos", nullptr, "Portfolio Information", NotSet, NotSet, nullptr}, positionFields};
// The five user-field maps are built before this one, so in the whole sequence, counted from zero,
// it stands at 8 + 5 = 13, although its index among the fixed maps is 8.
const MapTable LibraryMap{{"library", nullptr, "Library Information", NotSet, NotSet, nullptr}, libraryFields};

// The extern declaration in the header gives this const object external linkage; without it, a
// const at namespace scope would be visible in this unit alone.
const std::span<const UserFieldMapRow> UserFieldMaps{userFieldMaps};

} // namespace tavrell::catalog::dictionary
