/*
 * Declares, as data, which maps the report catalogue holds and which fields they add. A `FieldRow`
 * array describes the fields of a map, and a `MapStep` in `steps` joins a key to its origin,
 * table, description, removed fields and own fields. The catalogue builder reads the steps through
 * `CatalogueSteps` from top to bottom, so a step with `ReportCopy` must stand below the step it
 * copies. The budget fields follow a regular grid and are made by functions instead of rows.
 * `budgetTargetColumn` gives other code the names of the target fields in that grid.
 */
#include "reports/model/ReportFieldTables.h"

#include "catalog/FieldMap.h"
#include "reports/model/PortfolioFieldTables.h"

// The maps of the report catalogue and their own fields. Captions are the
// texts the designer offers; every field not marked otherwise has 2
// decimals, no value list and no dependencies.

namespace tavrell::reports::fieldmaps {

namespace {

using catalog::FieldMap;
using enum Expression;
namespace T = FieldType;

// Contacts, projects and report-wide values.

constexpr FieldRow projectFields[] = {
    {"udfs", "{desc:projudf}", T::Text, IsUDF},
};

// Added to a copy of the `clients` map. The two combined lines name the fields they are put
// together from: `addresscombo` needs `HAddress` and `HApt`, `citystatezip` needs three. The
// captions of `udfs1` and `udfs2` are the descriptions of the dictionary maps `clntudf` and
// `clntudf2`, and the build throws if either map is absent.
constexpr FieldRow clientsWithAddressesFields[] = {
    {"addresscombo", "Address1 Address2", T::AddressLine, Hidden, "HAddress HApt"},
    {"citystatezip", "City, State Zip", T::CityStateZip, Hidden, "HCity HState HZip"},
    {"udfs1", "{desc:clntudf}", T::Text, IsUDF},
    {"udfs2", "{desc:clntudf2}", T::Text, IsUDF},
    {"oaddress", "2nd Address", T::Text},
    {"oapt", "2nd Apt./Suite", T::Text},
    {"ocity", "2nd City", T::Text},
    {"ostate", "2nd State", T::Text},
    {"ozip", "2nd Zip", T::Text},
    {"ocountry", "2nd Country", T::Text},
    {"taddress", "3rd Address", T::Text},
    {"tapt", "3rd Apt./Suite", T::Text},
    {"tcity", "3rd City", T::Text},
    {"tstate", "3rd State", T::Text},
    {"tzip", "3rd Zip", T::Text},
    {"tcountry", "3rd Country", T::Text},
};

// Values of the report as a whole, with no SQL expression and no dependencies. `PageNumber` and
// `PageCount` share one type, so code that fills them has to tell them apart by name.
constexpr FieldRow reportFields[] = {
    {"ReportTitle", "Report Title", T::Text, IsDefault},
    {"ReportAuthor", "Report Author", T::Text},
    {"ReportComments", "Report Comments", T::Text},
    {"ReportDescription", "Report Description", T::Text},
    {"ReportingDate", "Reporting Period", T::Text},
    {"PrintDate", "Date", T::Date},
    {"LongPrintDate", "Date (Long Format)", T::LongDateReport},
    {"PrintTime", "Time", T::Time},
    {"PageNumber", "Page Number", T::PageCounter},
    {"PageCount", "Page Count", T::PageCounter},
    {"Signature", "Signature", T::ReportText},
    {"Disclaimer", "Disclaimer", T::ReportText},
    {"CompanyName", "Company Name", T::ReportText},
    {"Address", "Address", T::ReportText},
    {"PhoneNumber", "Phone Number", T::ReportText},
    {"FaxNumber", "Fax Number", T::ReportText},
    {"EMail", "E-Mail", T::ReportText},
    {"WebAddress", "Web Address", T::ReportText},
};

// The related documents map starts empty, so these three rows are all its fields; none is marked
// as the default.
constexpr FieldRow relatedDocumentFields[] = {
    {"attach", "Document Name", T::Text},
    {"thetext", "Description", T::Text},
    {"id", "Internal ID #", T::Number},
};

// `relation` takes its texts from the code list `projrelations` when the catalogue is built, so
// the build throws if the sources bring no code lists. Apart from that list, the rows match
// `accountRelationFields`; both maps read the table `relpple` under different keys.
constexpr FieldRow projectRelationFields[] = {
    {"clientid", "Contact", T::ContactName, IsDefault},
    {"relation", "Relation", T::FixedListCode, 0, nullptr, None, {}, "projrelations"},
    {"thetext", "Description", T::Text},
    {"id", "Internal ID #", T::Number},
};

// Billing.

constexpr ValueEntry chargeStatuses[] = {{0, "Billable"}, {1, "Do Not Bill"}, {2, "No Charge"}};
// Codes of `Type` in `chargeFields`, the field that `Cost` and `Quantity` name as a dependency.
constexpr ValueEntry chargeTypes[] = {{0, "Hour"}, {1, "Flat Rate"}, {2, "Contingency"}, {3, "Expense"}};
// Codes of `CType` in `chargeFields`: a stored 2 reads "No Tax".
constexpr ValueEntry taxTypes[] = {{0, "Sales Tax"}, {1, "Other Tax"}, {2, "No Tax"}};

// Two fields rest on the billable code. `billable` shows the three texts of `chargeStatuses`, so a
// 2 reads "No Charge", while the hidden `ischarged` has no list and names `billable` as its
// dependency. In the same way the hidden `chargetotal` is derived from `total`. A field that needs
// another value to be shown must name it here, as `Cost` does with `type`.
constexpr FieldRow chargeFields[] = {
    {"Code", "Billing Code", T::Text},
    {"Date", "Date", T::Date},
    {"Cost", "Rate", T::Rate, 0, "type"},
    {"Descrip", "Description", T::ChargeDescription, IsDefault, "Billable"},
    {"Total", "Total Charge", T::Currency},
    {"chargetotal", "Adjusted Total", T::AdjustedTotal2, Hidden, "total"},
    {"Quantity", "Quantity", T::QuantityTotal, 0, "type"},
    {"StartT", "Start Time", T::Time},
    {"EndT", "End Time", T::Time},
    {"ischarged", "Billable", T::BillableText, Hidden, "billable"},
    {"billable", "Status", T::YesNo, 0, nullptr, None, chargeStatuses},
    {"Type", "Bill by Type", T::FixedListCode, 0, nullptr, None, chargeTypes},
    {"CType", "Tax Type", T::FixedListCode, 0, nullptr, None, taxTypes},
    {"userid", "Employee Name", T::EmployeeName},
    {"id", "Internal ID #", T::Number},
};

// The bill types in code order, as the billing views name them.
constexpr ValueEntry billTypes[] = {
    {0, "Invoice"},   {1, "Payment"}, {2, "Payment from Retainer"}, {3, "Estimate"},
    {4, "Time Sheet"}, {5, "Adj-Credit"}, {6, "Adj-Debit"}, {7, "Sale"},
    {8, "Refund"},    {9, "Finance Charge"}, {10, "Opening Balance"},
};

// The common base of the bill maps: `invoice`, `chargesinvoice` and `payments` copy it, and
// through `invoice` it reaches `feeallocation`, `empfeeallocation` and `openinvoices`. A row
// changed here changes in all of them. `Total` has two dependencies, `type` and `payments`.
constexpr FieldRow billFields[] = {
    {"Date", "Date", T::Date},
    {"Total", "Total", T::RemainingBalance, 0, "type payments"},
    {"Type", "Type", T::FixedListCode, 0, nullptr, None, billTypes},
    {"INumber", "Number", T::Text, IsDefault},
    {"thetext", "Memo", T::Text},
    {"Pertains", "Pertains To", T::Text},
    {"userid", "Prepared By", T::EmployeeName},
    {"id", "Internal ID #", T::Number},
};

// Added to the copied bill fields. `totaltax` is selected as the sum of `TaxSales` and `TaxServ`
// with Null counted as 0, so 50000 and Null give 50000, which is 5.00. Its SQL names no alias,
// which lets `feeallocation`, `empfeeallocation` and `openinvoices` take the field over by copy;
// an expression that contains the alias would still name `invoice` there.
constexpr FieldRow invoiceFields[] = {
    {"SalesTax", "Sales Tax %", T::Number},
    {"ServTax", "Other Tax %", T::Number},
    {"prevbal", "Previous Balance", T::Currency},
    {"interest", "Accumulated Interest", T::Currency},
    {"duedate", "Due Date", T::Date},
    {"TaxSales", "Sales Tax Value", T::Currency},
    {"TaxServ", "Other Tax Value", T::Currency},
    {"totaltax", "Total Tax", T::Currency, 0, nullptr, TotalTax},
    {"balatinv", "New Balance", T::Currency},
    // How a sale was paid, for its receipt: the payment forms keep it on their own row too.
    {"howpaid", "Payment Method", T::Text},
};

// Fields that `chargesinvoice` drops from its copy of `billtrans`; it adds none of its own.
constexpr const char* withoutId[] = {"id"};

// `payments` copies `billtrans` and not `invoice`, so it does not inherit `howpaid` and has to add
// it itself.
constexpr FieldRow paymentFields[] = {
    {"howpaid", "Payment Method", T::Text},
};

// The date and the amount are typed as text here, unlike in the bill and retainer maps, so whoever
// fills these rows has to supply them as finished text.
constexpr FieldRow accountActivityFields[] = {
    {"Date", "Date", T::Text, Hidden},
    {"theText", "Memo", T::Text, Hidden | IsDefault},
    {"Total", "Amount", T::Text, Hidden},
};

// Codes of `retainer.type`: a stored 2 reads "Withdrawal". `Amount` names the same code as its
// dependency.
constexpr ValueEntry retainerTypes[] = {
    {0, "Deposit"}, {1, "Payment to Receivables"}, {2, "Withdrawal"},
    {3, "Interest"}, {4, "Service Charge"}, {5, "Opening Balance"},
};

// The map is keyed `retainer` but reads the table `funds`. `Amount` cannot be shown from its own
// column alone, which is why it names `type`.
constexpr FieldRow retainerFields[] = {
    {"theDate", "Date", T::Date},
    {"theText", "Memo", T::Text, IsDefault},
    {"Amount", "Amount", T::BudgetTotal, 0, "type"},
    {"type", "Type", T::FixedListCode, 0, nullptr, None, retainerTypes},
    {"id", "Internal ID #", T::Number},
};

// Amounts are worked out in SQL from the payments applied to the invoice. Take services of
// 1,000.00 including 100.00 tax, 550.00 of them paid, and 50 % for employee 1. The paid part
// before tax is 550 * (1000 - 100) / 1000 = 495.00, `feetotal1` is 247.50, and with the other two
// percentages empty `unspecifiedamount` is the remaining 247.50. An invoice without services gives
// 0 throughout.
constexpr FieldRow feeAllocationFields[] = {
    {"services", "Total Billed Services", T::Currency},
    {"servtaxamt", "Total Other Tax", T::Currency},
    {"totservpaid", "Total Services Paid", T::Currency, 0, nullptr, ServicesPaid},
    {"alloc1", "Employee #1 Name", T::EmployeeOrNone},
    {"percent1", "Employee #1 Percentage", T::Number},
    {"feetotal1", "Employee #1 Amount", T::Currency, 0, nullptr, FeeShare1},
    {"alloc2", "Employee #2 Name", T::EmployeeOrNone},
    {"percent2", "Employee #2 Percentage", T::Number},
    {"feetotal2", "Employee #2 Amount", T::Currency, 0, nullptr, FeeShare2},
    {"alloc3", "Employee #3 Name", T::EmployeeOrNone},
    {"percent3", "Employee #3 Percentage", T::Number},
    {"feetotal3", "Employee #3 Amount", T::Currency, 0, nullptr, FeeShare3},
    {"unspecifiedamount", "Unspecified Amount", T::Currency, 0, nullptr, UnspecifiedFee},
};

// The first three rows repeat those of `feeAllocationFields` on purpose of the alias: the SQL of
// `totservpaid` is fixed when the field is added, so a field copied from `feeallocation` would
// still refer to that name. The three employee fields are hidden and have no expression, so their
// values do not come from SQL written here.
constexpr FieldRow employeeFeeAllocationFields[] = {
    {"services", "Total Billed Services", T::Currency},
    {"servtaxamt", "Total Other Tax", T::Currency},
    {"totservpaid", "Total Services Paid", T::Currency, 0, nullptr, ServicesPaid},
    {"empalloc", "Employee Name", T::Text, Hidden},
    {"emppercent", "Employee Percentage", T::Number, Hidden},
    {"empfeetotal", "Employee Amount", T::Currency, Hidden},
};

// `paid` adds up services, expenses and interest over the invoice's `disburse` rows and is 0 when
// there are none. `balancedue` has no SQL; it is hidden and names `Total` as its dependency.
constexpr FieldRow openInvoiceFields[] = {
    {"paid", "Amount Paid to Date", T::Currency, 0, nullptr, PaidToDate},
    {"balancedue", "Remaining Balance", T::AdjustedTotal, Hidden, "Total"},
};

// One row per payment applied to an invoice. `totalpaid` counts Null parts as 0: 300000, Null and
// 50000 make 350000, which is 35.00. It covers this row alone, whereas `openinvoices.paid` sums
// the same expression over all rows of an invoice.
constexpr FieldRow paymentApplicationFields[] = {
    {"invoiceid", "Number", T::InvoiceNumber},
    {"servpaid", "Services Paid", T::Currency},
    {"exppaid", "Expenses Paid", T::Currency},
    {"intpaid", "Interest Paid", T::Currency},
    {"totalpaid", "Total Paid", T::Currency, 0, nullptr, TotalPaid},
    {"id", "Internal ID #", T::Number},
};

// Schedules, phases and lists.

constexpr FieldRow scheduleFields[] = {
    {"longstartd", "Long Date", T::Text, Hidden},
    {"clientname", "Contact Name", T::Text, Hidden},
    {"clientphone", "Phone Number(s)", T::Text, Hidden},
    {"projectname", "{P} Name", T::Text, Hidden},
    {"projecttype", "{P} Type", T::FixedListCode, Hidden, nullptr, None, {}, "projtypes"},
    {"projectsubtype", "{P} {C}", T::FixedListCode, Hidden, nullptr, None, {}, "projsubtypes"},
    {"listname", "List Name", T::Text, Hidden},
};

// `ID` is marked for a custom sort but gets no order here. The order has to be set on the field
// later, and `ReportFieldMaps::sortOrder` then reads it from there.
constexpr FieldRow phaseFields[] = {
    {"StartD", "Phase Date", T::Date, Hidden},
    {"theText", "Phase Description", T::Text, Hidden},
    {"Status", "Phase Completion Progress", T::Number, Hidden},
    {"ID", "Phase ID #", T::Number, Hidden | CustomSort},
};

// Holds a phase's ID but is a field object of its own, so an order set on `phases.ID` does not
// reach it and must be set here as well.
constexpr FieldRow projectScheduleFields[] = {
    {"projpar", "Phase ID #", T::Number, CustomSort},
};

// Like `projpar`, marked for a custom sort whose order is set on this field separately.
constexpr FieldRow listScheduleFields[] = {
    {"listpar", "Parent Phase ID#", T::Number, CustomSort},
};

// Billing comes before Account: the order the list views offer the kinds in.
constexpr ValueEntry listKinds[] = {{0, "Contact"}, {1, "{P}"}, {3, "Billing"}, {2, "Account"}, {4, "Product"}};

// `Total` is a count of members, so it overrides the usual two decimals with 0. `ListType` is read
// by the ids of `listKinds`, not by position: code 3 is "Billing" although it stands third, and
// code 1 shows the project term set at start-up in place of "{P}".
constexpr FieldRow listFields[] = {
    {"ListName", "List Name", T::Text, IsDefault},
    {.name = "Total", .caption = "Number of Members", .type = T::Number, .decimals = 0},
    {"ListType", "Type", T::IconCode, 0, nullptr, None, listKinds, nullptr, true},
    {"userid", "Employee Name", T::EmployeeName, Hidden},
    {"id", "Internal ID #", T::Number},
};

// Budgets: targets, actual charges and their differences, by group and kind.

constexpr const char* budgetGroupWords[] = {"Total", "Billable", "Nonbillable", "Billed"};
// Indexed by the second subscript of `budgetTargets`, as `budgetGroupWords` is by the first. The
// arrays must keep the same order, or captions would no longer match their fields.
constexpr const char* budgetKindWords[] = {"Charges", "Prod/Serv", "Exp"};
// Field names by group and kind: [1][2] is `bbleexp`, captioned "Target Billable Exp". The same
// two subscripts form the names of the actual and difference fields, so a change of order here
// shifts what those names stand for.
constexpr const char* budgetTargets[4][3] = {
    {"tottot", "totserv", "totexp"},
    {"bbletot", "bbleserv", "bbleexp"},
    {"nbtot", "nbserv", "nbexp"},
    {"bldtot", "bldserv", "bldexp"},
};

// Adds 36 fields: for each of the four groups three targets, three actuals and three differences.
// Group 1 and kind 2 give `bbleexp`, `12` and `BD12`. The caller chooses the type of the actuals,
// and with `actualsNeedDates` whether they declare the owner and the period as dependencies.
void addBudgetGrid(FieldMap& map, FieldTypeCode actualType, bool actualsNeedDates)
{
    for (int g = 0; g < 4; ++g) {
        const QString group = QString::fromLatin1(budgetGroupWords[g]);
        for (int c = 0; c < 3; ++c)
            map.AddField(QString::fromLatin1(budgetTargets[g][c]),
                         QStringLiteral("Target %1 %2").arg(group, QString::fromLatin1(budgetKindWords[c])),
                         T::Currency);
        for (int c = 0; c < 3; ++c) {
            // Two digits side by side, not a sum: group 2 and kind 1 make "21", and the names run
            // from "00" to "32".
            const QString name = QString::number(g) + QString::number(c);
            map.AddField(name, QStringLiteral("Actual %1 %2").arg(group, QString::fromLatin1(budgetKindWords[c])),
                         actualType, {.hidden = true});
            // An actual total covers one owner over one period, so it names `parentid` and both
            // dates. The employee budgets pass false, and their actuals declare no dependency.
            if (actualsNeedDates) {
                for (const char* needed : {"parentid", "start", "end"})
                    map.AddFieldDependency(name, QString::fromLatin1(needed));
            }
        }
        // Hidden like the actuals, since a difference is not a stored column; the targets above
        // are not hidden.
        for (int c = 0; c < 3; ++c)
            map.AddField(QStringLiteral("BD%1%2").arg(g).arg(c),
                         QStringLiteral("%1 %2 Difference").arg(group, QString::fromLatin1(budgetKindWords[c])),
                         T::Currency, {.hidden = true});
    }
}

// The names must stay `start` and `end`, because `addBudgetGrid` lists them as dependencies of the
// actuals.
void addBudgetDates(FieldMap& map)
{
    map.AddField(QStringLiteral("start"), QStringLiteral("Start Date"), T::Date);
    map.AddField(QStringLiteral("end"), QStringLiteral("End Date"), T::Date);
}

// Runs as the `generated` function of `accbudgets`, after the map has its key and table. With the
// two dates, the 36 grid fields and the ID the map has 39 fields.
void accountBudgetFields(FieldMap& map)
{
    addBudgetDates(map);
    addBudgetGrid(map, T::BillingTotal, true);
    map.AddField(QStringLiteral("id"), QStringLiteral("Internal ID #"), T::Number);
}

// Differs from the account budgets in the type of the actuals, in their missing dependencies and
// in the hidden `Employee`, which is worked out from `parentid`. Both maps read the table
// `budgets`.
void employeeBudgetFields(FieldMap& map)
{
    map.AddField(QStringLiteral("Employee"), QStringLiteral("Employee Name"), T::BudgetEmployee, {.hidden = true});
    map.AddFieldDependency(QStringLiteral("Employee"), QStringLiteral("parentid"));
    addBudgetDates(map);
    addBudgetGrid(map, T::BillingTotal2, false);
    map.AddField(QStringLiteral("id"), QStringLiteral("Internal ID #"), T::Number);
}

// Products, investment accounts and their detail tables.

constexpr FieldRow productFields[] = {
    // Written per lot by the position engine, from the lot's targets.
    {"asset_target", "Asset Target", T::Number, Hidden},
    {"risk_target", "Risk Target", T::Number, Hidden},
    {"udfs", "{desc:produdf}", T::Text, IsUDF},
};

// Added to the dictionary's `accounts` map. The caption of `udfs` is the description of the
// dictionary map `acctudf`, so that map has to exist when the catalogue is built.
constexpr FieldRow accountFields[] = {
    {"allaccountdescrips", "Number and Title List", T::AccountList, Hidden},
    {"udfs", "{desc:acctudf}", T::Text, IsUDF},
};

// Used by `relppleaccounts`. The texts of `relation` come from the code list `accountrelations`,
// so the same code can read differently here than in the project map.
constexpr FieldRow accountRelationFields[] = {
    {"clientid", "Contact", T::ContactName, IsDefault},
    {"relation", "Relation", T::FixedListCode, 0, nullptr, None, {}, "accountrelations"},
    {"thetext", "Description", T::Text},
    {"id", "Internal ID #", T::Number},
};

// Reports name the month's interest and dividends monthly_interest and
// monthly_dividend; the month-end save writes interest_paid and
// dividends_paid, and the names are selected from those columns.
constexpr FieldRow balanceFields[] = {
    {"end_date", "Date", T::Date, IsDefault},
    // 0 the whole account, 1 to 5 an asset class: a code, shown whole.
    {.name = "bal_type", .caption = "Type", .type = T::Number, .decimals = 0},
    {"cash_balance", "Free Cash", T::Currency},
    {"market_val", "Market Val", T::Currency},
    {"Contributions", "Contributions", T::Currency},
    {"Withdrawals", "Withdrawals", T::Currency},
    {"Fees", "Fees", T::Currency},
    {"monthly_interest", "Interest", T::Currency, 0, nullptr, InterestPaid},
    {"monthly_dividend", "Dividends", T::Currency, 0, nullptr, DividendsPaid},
    {"accrued_div", "Accr. Dividends", T::Currency},
    {"accrued_int", "Accr. Interest", T::Currency},
    {"capital_gains", "Cap. Gains", T::Currency},
    {"capital_returns", "Cap. Returns", T::Currency},
    {"cap_base_correction", "Cap. Base Correction", T::Currency},
};

// `typeoftrans` takes its 47 texts from the start-up sources, for the codes 0 to 46. The two IDs
// are set to 0 decimals. `tradeblotter` copies this map, so a change here shows there too.
constexpr FieldRow auditTrailFields[] = {
    {.name = "typeoftrans", .caption = "Type", .type = T::FixedListCode, .transTypeNames = true},
    {"prod_id", "Product", T::ProductSymbol, IsDefault},
    {"bsquant", "Quantity", T::Number},
    {"unitprice", "Price", T::Currency},
    {"netprice", "Net", T::NetPrice, Hidden},
    {"transdate", "Date", T::Date},
    {"dateentered", "Entered", T::Date},
    {"flags", "Flags", T::TransactionFlags},
    {.name = "buyid", .caption = "Buy ID", .type = T::Number, .decimals = 0},
    {.name = "id", .caption = "Internal ID #", .type = T::Number, .decimals = 0},
};

// Passed as the leading rows of `tradeblotter`, so the account number comes before the fields
// copied from `trans`.
constexpr FieldRow tradeBlotterLead[] = {
    {"acc_id", "Account Number", T::AccountNumber},
};

// The row named `decimals` is a field of the split itself; the `.decimals = 0` in it sets how that
// field is shown.
constexpr FieldRow splitFields[] = {
    {"split_date", "Date", T::Date, IsDefault},
    {"quantfactor", "Ratio", T::Number},
    {"basisfactor", "Factor", T::Number},
    {"rounding", "Rounded", T::ReportYesNo},
    {.name = "decimals", .caption = "Decimals", .type = T::Number, .decimals = 0},
    {"id", "Internal ID #", T::Number},
};

// `nembra` names `factor` and `price` as dependencies because it is made from both: a price of
// 25.00 and a factor of 0.5 give 12.500000. The members in its row must keep the order in which
// `FieldRow` declares them, as C++ requires of designated initialisers.
constexpr FieldRow priceFields[] = {
    {"price_date", "Date", T::Date, IsDefault},
    {"price", "Price", T::Currency},
    {"factor", "Factor", T::Number},
    // Price times factor, made per row (ReportFieldValues::priceTimesFactor): no column.
    {.name = "nembra", .caption = "Nembra", .type = T::SixDecimals, .flags = Hidden, .needs = "factor price",
     .decimals = 6},
    {"id", "Internal ID #", T::Number},
};

using enum Made;

// The description shared by the four performance maps, from `perfmonthlyirr` to `perfsecy`.
constexpr const char* performance = "Performance Information";
// Given to portfolio maps that start empty. Copies of `openpos` pass null instead, which leaves
// the map's description as it is.
constexpr const char* portfolio = "Portfolio Information";

// Not constexpr: the portfolio tables live in PortfolioFieldTables.cpp.
const MapStep steps[] = {
    {"clients", DictionaryCopy, "clients"},
    {"clientswithaddresses", DictionaryCopy, "clients", nullptr, nullptr, {}, clientsWithAddressesFields},
    {"clntudf", DictionaryCopy, "clntudf"},
    {"clntudf2", DictionaryCopy, "clntudf2"},
    {"projects", DictionaryCopy, "projects", nullptr, nullptr, {}, projectFields},
    {"projudf", DictionaryCopy, "projudf"},
    {"history", DictionaryCopy, "history"},
    {"reminder", DictionaryCopy, "reminder"},
    {"billing", DictionaryCopy, "billing"},
    // Accounts, products and the maps of the portfolio engines.
    {"products", DictionaryCopy, "products", nullptr, nullptr, {}, productFields},
    {"produdf", DictionaryCopy, "produdf"},
    {"accounts", DictionaryCopy, "accounts", nullptr, nullptr, {}, accountFields},
    {"acctudf", DictionaryCopy, "acctudf"},
    {"openpos", DictionaryCopy, "openpos"},
    {"perfmonthlyirr", New, nullptr, "perfmonthlyirr", performance, {}, MonthlyIrrFields},
    {"perffees", New, nullptr, "perffees", performance, {}, PerformanceFeeFields, addIndexFields},
    {"assetperffees", New, nullptr, "assetperffees", performance, {}, {}, assetPerformanceFields},
    {"perfsecy", New, nullptr, "perfsecy", performance, {}, SecurityPerformanceFields},
    {"grpperf", New, nullptr, "grpperf", portfolio, {}, CompositePerformanceFields},
    {"model", New, nullptr, "model", "Portfolio Model Information", {}, ModelFields},
    {"xref", New, nullptr, "xref", portfolio, {}, CrossReferenceFields},
    {"heldbefore", ReportCopy, "openpos", "heldbefore", nullptr, {}, {}, nullptr, HeldBeforeLead},
    {"matexp", ReportCopy, "openpos", "matexp", nullptr, {}, {}, nullptr, ExpirationLead},
    {"srcanduse", New, nullptr, "srcanduse", portfolio, {}, SourcesAndUsesFields},
    {"managedassets", New, nullptr, "managedassets", portfolio, {}, ManagedAssetFields},
    {"sigflow", New, nullptr, "sigflow", portfolio, {}, SignificantFlowFields},
    {"assetalloc", New, nullptr, "assetalloc", portfolio, {}, BlockTradingFields},
    {"valuechanges", New, nullptr, "valuechanges", portfolio, {}, ValueChangeFields},
    {"relppleaccounts", New, nullptr, "relpple", "Related Contacts", {}, accountRelationFields},
    {"balance", New, nullptr, "balance", "Balance History", {}, balanceFields},
    {"trans", New, nullptr, "trans", "Audit Trail", {}, auditTrailFields},
    {"tradeblotter", ReportCopy, "trans", "tradeblotter", "Trade Blotter", {}, {}, nullptr, tradeBlotterLead},
    {"split", New, nullptr, "split", "Split History", {}, splitFields},
    {"price", New, nullptr, "price", "Price History", {}, priceFields},
    // Contacts, projects, billing, schedules and budgets. A map read under an
    // alias names the table it reads, so that its columns read with their stored types.
    {"reportfields", New, nullptr, "reportfields", "Report Fields", {}, reportFields},
    {"reldocs", New, nullptr, "reldocs", "Related Documents", {}, relatedDocumentFields},
    {"relppleprojects", New, nullptr, "relpple", "Related Contacts", {}, projectRelationFields},
    {"charges", New, nullptr, "charges", "Charge Information", {}, chargeFields},
    {"billtrans", New, nullptr, "invoice", "Bill Information", {}, billFields},
    {"invoice", ReportCopy, "billtrans", "invoice", "Invoice Information", {}, invoiceFields},
    {"chargesinvoice", ReportCopy, "billtrans", "invoice", "Invoice Information", withoutId},
    {"payments", ReportCopy, "billtrans", "invoice", "Payments Information", {}, paymentFields},
    {"activity", New, nullptr, "activity", "Account Activity", {}, accountActivityFields},
    {"schedule", DictionaryCopy, "reminder", nullptr, nullptr, {}, scheduleFields},
    {"phases", New, nullptr, nullptr, "Phase Information", {}, phaseFields},
    {"projschedule", DictionaryCopy, "reminder", nullptr, nullptr, {}, projectScheduleFields},
    {"lists", New, nullptr, nullptr, "List Information", {}, listFields},
    {"listschedule", DictionaryCopy, "reminder", nullptr, nullptr, {}, listScheduleFields},
    {"retainer", New, nullptr, "funds", "Retainer Activity Information", {}, retainerFields},
    {"accbudgets", New, nullptr, "budgets", "Budget Information", {}, {}, accountBudgetFields},
    {"empbudgets", New, nullptr, "budgets", "Budget Information", {}, {}, employeeBudgetFields},
    {"feeallocation", ReportCopy, "invoice", nullptr, nullptr, {}, feeAllocationFields},
    {"empfeeallocation", ReportCopy, "invoice", nullptr, nullptr, {}, employeeFeeAllocationFields},
    {"openinvoices", ReportCopy, "invoice", nullptr, nullptr, {}, openInvoiceFields},
    {"disburse", New, nullptr, "disburse", "Payment Application Information", {}, paymentApplicationFields},
    // The positions: variants of openpos (sharing its fields), then the chart rows.
    {"closedpos", ReportCopy, "openpos", nullptr, nullptr, {}, ClosedPositionFields},
    {"closedposamort", ReportCopy, "closedpos", nullptr, nullptr, {}, AmortizedFields},
    {"holdings", ReportCopy, "openpos", nullptr, nullptr, HoldingsReplaced, HoldingsFields},
    {"cashaccounting", ReportCopy, "openpos", nullptr, nullptr, CashAccountingReplaced, CashAccountingFields},
    {"amortized", ReportCopy, "openpos", nullptr, nullptr, {}, AmortizedFields},
    {"activitypos", ReportCopy, "openpos", nullptr, nullptr, {}, PositionActivityFields},
    {"cashaccount", ReportCopy, "openpos", nullptr, nullptr, {}, CashAccountFields},
    {"capitalpos", New, nullptr, nullptr, portfolio, {}, CapitalGainFields},
    {"incomepos", New, nullptr, nullptr, portfolio, {}, IncomeFields},
    {"maturitypos", New, nullptr, nullptr, portfolio, {}, MaturityFields},
};

} // namespace

// A view of `steps`, which stays in place for the whole program. The order in which different
// source files set up their globals is not fixed, so the steps must not be read from another
// file's static initialiser.
const std::span<const MapStep> CatalogueSteps{steps};

// The target field of a group (0 to 3) and kind (0 to 2): 2 and 1 give `nbserv`. Indices outside
// these ranges give null, which callers must check for before making a string of it. The text is a
// literal and stays valid.
const char* budgetTargetColumn(int group, int kind)
{
    if (group < 0 || group > 3 || kind < 0 || kind > 2)
        return nullptr;
    return budgetTargets[group][kind];
}

} // namespace tavrell::reports::fieldmaps
