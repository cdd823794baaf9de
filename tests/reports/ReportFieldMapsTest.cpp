/*
 * Checks a catalogue of report field maps against a generated office dictionary: which maps exist,
 * their field order and attributes, and how they share field objects with the dictionary. The
 * fixture fills the dictionary first and then builds the catalogue from it, so expected counts are
 * mostly written relative to the dictionary's own maps. Later tests drive consumers through the
 * built catalogue: the result table's custom sort, queries, the field source of a report run, and
 * the maps offered per report type. Other tests rebuild the dictionary or withhold a source to pin
 * when the catalogue is renewed and what survives a failed build. Field positions count from 1 in
 * the maps but from 0 in the name lists compared here.
 */
#include "OfficeDictionary.h"
#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "reports/model/PortfolioFieldTables.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportFieldValues.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/render/CatalogueFieldSource.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::reports;

namespace {

/// The generated office's dictionary, with the code lists the catalogue
/// takes value lists from.
class CatalogueDictionary : public bench::OfficeDictionary {
public:
    // Stands in for the office's code lists. The ids are deliberately not the positions, such as
    // Banker at position 2 with id 2 but Attorney at position 1 with id 4, so a map that numbered
    // the texts itself would fail ValueLists.
    struct Choices : ChoiceListSource {
        ValueList GetChoiceArrays(const QString& tag) const override
        {
            // Texts and ids pair up by position. A tag without a branch below keeps this one-entry
            // list, so asking for an unlisted tag still yields a usable value list rather than an
            // empty one.
            ValueList v{{QStringLiteral("Unspecified")}, {0}};
            if (tag == QLatin1String("projrelations"))
                v = {{"Unspecified", "Attorney", "Banker"}, {0, 4, 2}};
            else if (tag == QLatin1String("projtypes"))
                v = {{"Unspecified", "Estate"}, {0, 3}};
            else if (tag == QLatin1String("projsubtypes"))
                v = {{"Unspecified", "Minor", "Major"}, {0, 1, 2}};
            else if (tag == QLatin1String("accountrelations"))
                v = {{"Unspecified", "Trustee", "Beneficiary"}, {0, 5, 6}};
            return v;
        }
    };

    // The sources must be complete before BuildFieldMaps reads them. The choices pointer refers to
    // a member of this object, so the object has to stay where it was constructed.
    CatalogueDictionary()
    {
        sources.choices = &catalogueChoices;
        // Five pictures, matching the five list kinds of lists.ListType with codes 0 to 4. The 16
        // by 16 size is what AReportRunReadsItsFieldsThroughTheCatalogue expects back from
        // codeImage.
        sources.listKindImages = std::make_shared<const ImageList>(5, QImage(16, 16, QImage::Format_ARGB32));
        dd.BuildFieldMaps(sources);
    }

    // Held by value because sources.choices is only a pointer to it, and the catalogue builds go
    // on using the same sources after the constructor has returned.
    Choices catalogueChoices;
};

// GoogleTest makes a new fixture object for each test, so a value list or sort order that one test
// writes into the shared field objects can't reach another test.
class Catalogue : public ::testing::Test {
protected:
    // Runs once the members exist, so the dictionary's maps are already filled by the
    // CatalogueDictionary constructor when the catalogue copies them.
    void SetUp() override { maps.build(office.dd, office.sources); }

    // Turns the null pointer for an unknown key into an exception that names the key. The test
    // then fails with a readable message, where using the result directly would dereference null.
    FieldMap& map(const char* key)
    {
        FieldMap* m = maps.map(QString::fromLatin1(key));
        if (!m)
            throw std::runtime_error(std::string("no map ") + key);
        return *m;
    }
    // Looks the field up through map(), so a wrong map key and a wrong field name give different
    // messages. The shared pointer is returned as it is, which lets tests compare fields by
    // identity as well as by content.
    std::shared_ptr<DataField> field(const char* key, const char* name)
    {
        auto f = map(key).GetField(QString::fromLatin1(name));
        if (!f)
            throw std::runtime_error(std::string("no field ") + key + "." + name);
        return f;
    }
    // Both bounds are inclusive and count from 1, as GetField does. A negative upper bound means
    // up to the last field: with 18 fields, names(m, 19) is empty, and with 20 it holds the fields
    // 19 and 20.
    static QStringList names(const FieldMap& m, int from = 1, int to = -1)
    {
        QStringList list;
        for (int i = from; i <= (to < 0 ? m.ItemCount() : to); ++i)
            list.append(m.GetField(i)->FieldName);
        return list;
    }
    // GetDependencyFields writes into a list given by the caller. Starting from an empty one
    // returns this field's needs alone, in the order the field reports them.
    static QStringList dependencies(const DataField& f)
    {
        QStringList list;
        f.GetDependencyFields(list);
        return list;
    }

    // Declared before the catalogue, so it is constructed first and destroyed last: the maps are
    // built from this dictionary and hold its field objects.
    CatalogueDictionary office;
    ReportFieldMaps maps;
};

} // namespace

// Pins the whole register at once: a map added, dropped or moved changes a position, and a field
// added to one map changes its count.
TEST_F(Catalogue, RegistersTheMapsInOrderWithTheirTablesAndCounts)
{
    // Counts of copied maps come from the dictionary at run time, so extending the dictionary
    // doesn't break this table. Only the fields the catalogue adds itself are written as numbers.
    const int contacts = office.dd.ContactFieldMap().ItemCount();
    const int planner = office.dd.PlannerFieldMap().ItemCount();
    // The 18 fields here are the base for three more maps: feeallocation adds 13 for 31,
    // empfeeallocation adds 6 for 24, and openinvoices adds 2 for 20.
    const int invoice = 8 + 10;  // the bill, its invoice fields and the payment method
    const int positions = office.dd.PositionFieldMap().ItemCount();
    // The key is also the expected alias, while the table is the one the map reads from. Several
    // keys can share a table, and a few have an empty one.
    struct Case { const char* key; const char* table; const char* description; int fields; };
    // The order of the rows is part of the expectation. A count such as positions - 2 + 6 for
    // holdings spells out a copy that loses two fields and gains six, so it ends four longer than
    // the dictionary's map.
    const Case cases[] = {
        {"clients", "clients", "Contacts Information", contacts},
        {"clientswithaddresses", "clients", "Contacts Information", contacts + 16},
        {"clntudf", "clntudf", "Personal User Fields", 4},
        {"clntudf2", "clntudf2", "Financial User Fields", 0},
        {"projects", "files", "Project Information", office.dd.ProjectFieldMap().ItemCount() + 1},
        {"projudf", "projudf", "Project User Fields", 0},
        {"history", "history", "History Information", office.dd.HistoryFieldMap().ItemCount()},
        {"reminder", "reminder", "Planner Information", planner},
        {"billing", "files", "Billing Account Information", office.dd.BillingFieldMap().ItemCount()},
        {"products", "products", "Product Information", office.dd.ProductFieldMap().ItemCount() + 3},
        {"produdf", "produdf", "Product User Fields", 0},
        {"accounts", "files", "Account Information", office.dd.AccountFieldMap().ItemCount() + 2},
        {"acctudf", "acctudf", "Account User Fields", 0},
        {"openpos", "openpos", "Portfolio Information", positions},
        {"perfmonthlyirr", "perfmonthlyirr", "Performance Information", 9},
        {"perffees", "perffees", "Performance Information", 28},
        {"assetperffees", "assetperffees", "Performance Information", 70},
        {"perfsecy", "perfsecy", "Performance Information", 9},
        {"grpperf", "grpperf", "Portfolio Information", 15},
        {"model", "model", "Portfolio Model Information", 5},
        {"xref", "xref", "Portfolio Information", 8},
        {"heldbefore", "heldbefore", "Portfolio Information", positions + 1},
        {"matexp", "matexp", "Portfolio Information", positions + 1},
        {"srcanduse", "srcanduse", "Portfolio Information", 8},
        {"managedassets", "managedassets", "Portfolio Information", 6},
        {"sigflow", "sigflow", "Portfolio Information", 6},
        {"assetalloc", "assetalloc", "Portfolio Information", 7},
        {"valuechanges", "valuechanges", "Portfolio Information", 7},
        {"relppleaccounts", "relpple", "Related Contacts", 4},
        {"balance", "balance", "Balance History", 14},
        {"trans", "trans", "Audit Trail", 10},
        {"tradeblotter", "tradeblotter", "Trade Blotter", 11},
        {"split", "split", "Split History", 6},
        {"price", "price", "Price History", 5},
        {"reportfields", "reportfields", "Report Fields", 18},
        {"reldocs", "reldocs", "Related Documents", 3},
        {"relppleprojects", "relpple", "Related Contacts", 4},
        {"charges", "charges", "Charge Information", 15},
        {"billtrans", "invoice", "Bill Information", 8},
        {"invoice", "invoice", "Invoice Information", invoice},
        {"chargesinvoice", "invoice", "Invoice Information", 7},
        {"payments", "invoice", "Payments Information", 9},
        {"activity", "activity", "Account Activity", 3},
        {"schedule", "reminder", "Planner Information", planner + 7},
        {"phases", "", "Phase Information", 4},
        {"projschedule", "reminder", "Planner Information", planner + 1},
        {"lists", "", "List Information", 5},
        {"listschedule", "reminder", "Planner Information", planner + 1},
        {"retainer", "funds", "Retainer Activity Information", 5},
        {"accbudgets", "budgets", "Budget Information", 39},
        {"empbudgets", "budgets", "Budget Information", 40},
        {"feeallocation", "invoice", "Invoice Information", invoice + 13},
        {"empfeeallocation", "invoice", "Invoice Information", invoice + 6},
        {"openinvoices", "invoice", "Invoice Information", invoice + 2},
        {"disburse", "disburse", "Payment Application Information", 6},
        {"closedpos", "openpos", "Portfolio Information", positions + 6},
        {"closedposamort", "openpos", "Portfolio Information", positions + 8},
        {"holdings", "openpos", "Portfolio Information", positions - 2 + 6},
        {"cashaccounting", "openpos", "Portfolio Information", positions - 2 + 8},
        {"amortized", "openpos", "Portfolio Information", positions + 2},
        {"activitypos", "openpos", "Portfolio Information", positions + 5},
        {"cashaccount", "openpos", "Portfolio Information", positions + 2},
        {"capitalpos", "", "Portfolio Information", 2},
        {"incomepos", "", "Portfolio Information", 2},
        {"maturitypos", "", "Portfolio Information", 2},
    };
    // These two assertions stop the test on a mismatch, since the loop below indexes both cases
    // and keys with the catalogue's count and would run past the end if the sizes differed.
    ASSERT_EQ(int(std::size(cases)), 65);
    ASSERT_EQ(maps.count(), int(std::size(cases)));
    const QStringList keys = maps.keys();
    for (int i = 0; i < maps.count(); ++i) {
        // The same index serves both lists, so a map registered in the wrong place fails on its
        // key even though the lookup by key below still finds it.
        const Case& c = cases[i];
        EXPECT_EQ(keys.at(i), QString::fromLatin1(c.key)) << "position " << i;
        const FieldMap& m = map(c.key);
        // The alias is unique per map and the table name is not: billtrans, invoice and payments
        // have their own aliases but all read the invoice table.
        EXPECT_EQ(m.TableAlias(), QString::fromLatin1(c.key));
        EXPECT_EQ(m.TableName, QString::fromLatin1(c.table)) << c.key;
        EXPECT_EQ(m.TableDesc, QString::fromLatin1(c.description)) << c.key;
        EXPECT_EQ(m.ItemCount(), c.fields) << c.key;
    }
    // The counts above are relative to these three, so an empty dictionary map could satisfy them
    // with nothing copied. Requiring more than zero rules that out.
    EXPECT_GT(contacts, 0);
    EXPECT_GT(planner, 0);
    EXPECT_GT(positions, 0);
}

// Covers both levels of lookup, the map by its key and the field by its name within the map.
TEST_F(Catalogue, KeysAndFieldNamesCompareWithoutRegardToCase)
{
    // Compares the two pointers, so both spellings must reach the same map object and not merely
    // equal ones.
    EXPECT_EQ(maps.map("ClientsWithAddresses"), maps.map("clientswithaddresses"));
    // An unknown key is answered with null and not with an exception. The fixture's map() relies
    // on this to report the missing key itself.
    EXPECT_EQ(maps.map("nosuchmap"), nullptr);
    // The name is registered in lower case throughout, as FieldOrders shows, so the capital T here
    // is found only by a comparison that ignores case.
    EXPECT_EQ(map("schedule").GetField("projectsubType"), field("schedule", "projectsubtype"));
}

// A copied map has to carry over the header values as well as the fields, since the record type,
// sub type and filter belong to the map and not to any field in it.
TEST_F(Catalogue, DictionaryCopiesKeepTheDictionaryMapsHeadersAndFields)
{
    const FieldMap& projects = map("projects");
    const FieldMap& source = office.dd.ProjectFieldMap();
    EXPECT_EQ(projects.RecordType, source.RecordType);
    EXPECT_EQ(projects.SubType, source.SubType);
    EXPECT_EQ(projects.Filter, source.Filter);
    // GetField returns shared pointers, so equality means the same object. Only the source's
    // length is walked, because the copy has one more field, udfs, at its end.
    for (int i = 1; i <= source.ItemCount(); ++i)
        EXPECT_EQ(projects.GetField(i), source.GetField(i)) << "field " << i << " is the dictionary's own";
    EXPECT_EQ(map("billing").Filter, office.dd.BillingFieldMap().Filter);
}

// Field order is part of what the catalogue promises: copied fields keep the dictionary's order
// and added ones follow them.
TEST_F(Catalogue, FieldOrders)
{
    const FieldMap& addresses = map("clientswithaddresses");
    const int contacts = office.dd.ContactFieldMap().ItemCount();
    // Compares the first part of the copy with the whole source, so an added field that slipped in
    // among the copied ones would shift the names and fail.
    EXPECT_EQ(names(addresses, 1, contacts), names(office.dd.ContactFieldMap())) << "every contact field first";
    // Starts just past the copied contact fields. The sixteen names are the contacts + 16 of the
    // register test, here in their exact order.
    EXPECT_EQ(names(addresses, contacts + 1),
              QStringList({"addresscombo", "citystatezip", "udfs1", "udfs2", "oaddress", "oapt", "ocity", "ostate",
                           "ozip", "ocountry", "taddress", "tapt", "tcity", "tstate", "tzip", "tcountry"}));
    // Both maps start from the same contact fields, so this shows that extending one copy leaves
    // the other at its original length.
    EXPECT_EQ(map("clients").GetField("addresscombo"), nullptr) << "clients does not get the address fields";

    EXPECT_EQ(names(map("projects")).last(), "udfs");

    // These eight names open each map derived from billtrans below, so a change to the bill's
    // fields shows up in all of those expectations together.
    const QStringList bill = {"Date", "Total", "Type", "INumber", "thetext", "Pertains", "userid", "id"};
    const QStringList invoice = {"SalesTax", "ServTax", "prevbal", "interest", "duedate",
                                 "TaxSales", "TaxServ", "totaltax", "balatinv", "howpaid"};
    EXPECT_EQ(names(map("billtrans")), bill);
    EXPECT_EQ(names(map("invoice")), bill + invoice);
    // The split into three allocations is written out by name: each has an employee, a percentage
    // and a total, followed by one amount that belongs to none of them.
    const QStringList fees = {"services", "servtaxamt", "totservpaid", "alloc1", "percent1", "feetotal1", "alloc2",
                              "percent2", "feetotal2", "alloc3", "percent3", "feetotal3", "unspecifiedamount"};
    EXPECT_EQ(names(map("feeallocation")), bill + invoice + fees);
    // Field 19 is the first one after the 8 bill fields and the 10 invoice fields, so only what
    // this map adds is compared.
    EXPECT_EQ(names(map("empfeeallocation"), 19),
              QStringList({"services", "servtaxamt", "totservpaid", "empalloc", "emppercent", "empfeetotal"}));
    EXPECT_EQ(names(map("openinvoices"), 19), QStringList({"paid", "balancedue"}));
    // Payments extends the bill and not the invoice: it takes howpaid directly after the eight
    // bill fields and has none of the tax or balance fields, which makes nine in total.
    EXPECT_EQ(names(map("payments")), bill + QStringList({"howpaid"}));

    const int planner = office.dd.PlannerFieldMap().ItemCount();
    // The seven added names start right after the planner's own fields, wherever the dictionary's
    // map happens to end.
    EXPECT_EQ(names(map("schedule"), planner + 1),
              QStringList({"longstartd", "clientname", "clientphone", "projectname", "projecttype", "projectsubtype",
                           "listname"}));
    EXPECT_EQ(names(map("schedule"), 1, planner), names(office.dd.PlannerFieldMap()));
    // projschedule and listschedule each add a single parent field to the same planner copy, and
    // they differ only in its name.
    EXPECT_EQ(names(map("projschedule"), planner + 1), QStringList({"projpar"}));
    EXPECT_EQ(names(map("listschedule"), planner + 1), QStringList({"listpar"}));
    EXPECT_EQ(map("reminder").ItemCount(), planner) << "the added schedule fields are the copies' own";
    // Checks the dictionary itself as well as the reminder map, since adding fields to a map that
    // was shared and not copied would have lengthened the source too.
    EXPECT_EQ(office.dd.PlannerFieldMap().GetField("listname"), nullptr);
}

// The 39 fields are two dates, four groups of nine and the id: 2 + 4 * 9 + 1. The employee variant
// puts one field in front of the same run and so has 40.
TEST_F(Catalogue, BudgetGridIsMadeByRule)
{
    // Each group holds three targets, three actuals and three differences. In a numbered name the
    // first digit is the group and the second the measure: 0 for the total, 1 for products and
    // services, 2 for expenses. So 01 is the first group's products and services, and BD01 is its
    // difference.
    const QStringList group0 = {"tottot", "totserv", "totexp", "00", "01", "02", "BD00", "BD01", "BD02"};
    const QStringList acc = names(map("accbudgets"));
    EXPECT_EQ(acc.mid(0, 2), QStringList({"start", "end"}));
    EXPECT_EQ(acc.mid(2, 9), group0);
    // The fourth group starts at 2 + 3 * 9 = 29, counted from 0. Checking the first and the last
    // group pins the rule at both ends.
    EXPECT_EQ(acc.mid(29, 9), QStringList({"bldtot", "bldserv", "bldexp", "30", "31", "32", "BD30", "BD31", "BD32"}));
    EXPECT_EQ(acc.last(), "id");
    // Dropping the first name must leave exactly the account list, so the two grids can't drift
    // apart in names or order.
    const QStringList emp = names(map("empbudgets"));
    EXPECT_EQ(emp.first(), "Employee");
    EXPECT_EQ(emp.mid(1), acc) << "the only name they do not share is Employee";

    // needs lists the fields that must be loaded for this one to be computed. An empty list also
    // asserts something, namely that the field asks for none.
    struct Case { const char* map; const char* field; const char* caption; FieldTypeCode type; bool hidden; QStringList needs; };
    // The same cell differs between the maps: an actual in accbudgets has the type BillingTotal
    // and needs the parent and both dates, while in empbudgets it has BillingTotal2 and needs
    // nothing further. The targets are plain visible currency; the actuals and differences are
    // hidden.
    const Case cases[] = {
        {"accbudgets", "tottot", "Target Total Charges", FieldType::Currency, false, {}},
        {"accbudgets", "totserv", "Target Total Prod/Serv", FieldType::Currency, false, {}},
        {"accbudgets", "01", "Actual Total Prod/Serv", FieldType::BillingTotal, true, {"parentid", "start", "end"}},
        {"accbudgets", "30", "Actual Billed Charges", FieldType::BillingTotal, true, {"parentid", "start", "end"}},
        {"accbudgets", "BD02", "Total Exp Difference", FieldType::Currency, true, {}},
        {"accbudgets", "BD32", "Billed Exp Difference", FieldType::Currency, true, {}},
        {"accbudgets", "nbexp", "Target Nonbillable Exp", FieldType::Currency, false, {}},
        {"empbudgets", "Employee", "Employee Name", FieldType::BudgetEmployee, true, {"parentid"}},
        {"empbudgets", "21", "Actual Nonbillable Prod/Serv", FieldType::BillingTotal2, true, {}},
        {"empbudgets", "start", "Start Date", FieldType::Date, false, {}},
    };
    for (const Case& c : cases) {
        const auto f = field(c.map, c.field);
        EXPECT_EQ(f->FieldDesc, QString::fromLatin1(c.caption)) << c.map << "." << c.field;
        EXPECT_EQ(f->DataType(), c.type) << c.map << "." << c.field;
        EXPECT_EQ(f->Hidden, c.hidden) << c.map << "." << c.field;
        // String lists compare element by element, so the order of the needed fields is checked
        // along with their names.
        EXPECT_EQ(dependencies(*f), c.needs) << c.map << "." << c.field;
    }
}

// Samples fields from the first half of the catalogue, chosen where a flag, a dependency or the
// owning table is not what a plain text field would have.
TEST_F(Catalogue, FieldAttributes)
{
    // The caption is optional: a row that leaves it out gets null and the loop skips that
    // comparison. The other members are compared for every row.
    struct Case {
        const char* map;
        const char* field;
        FieldTypeCode type;
        bool hidden, isUDF, customSort, isDefault;
        QStringList needs;
        const char* table;
        const char* caption = nullptr;
    };
    // The table column tells which map made the field. invoice.Date still says billtrans because
    // it was copied from there, while invoice.SalesTax says invoice because that map added it.
    const Case cases[] = {
        {"clientswithaddresses", "addresscombo", FieldType::AddressLine, true, false, false, false, {"HAddress", "HApt"},
         "clientswithaddresses", "Address1 Address2"},
        {"clientswithaddresses", "citystatezip", FieldType::CityStateZip, true, false, false, false,
         {"HCity", "HState", "HZip"}, "clientswithaddresses"},
        {"clientswithaddresses", "udfs1", FieldType::Text, false, true, false, false, {}, "clientswithaddresses",
         "Personal User Fields"},
        {"clientswithaddresses", "udfs2", FieldType::Text, false, true, false, false, {}, "clientswithaddresses",
         "Financial User Fields"},
        {"projects", "udfs", FieldType::Text, false, true, false, false, {}, "projects", "Project User Fields"},
        {"reportfields", "ReportTitle", FieldType::Text, false, false, false, true, {}, "reportfields"},
        {"reportfields", "PageCount", FieldType::PageCounter, false, false, false, false, {}, "reportfields"},
        {"reportfields", "LongPrintDate", FieldType::LongDateReport, false, false, false, false, {}, "reportfields"},
        {"relppleprojects", "clientid", FieldType::ContactName, false, false, false, true, {}, "relppleprojects"},
        {"charges", "Cost", FieldType::Rate, false, false, false, false, {"type"}, "charges"},
        {"charges", "Descrip", FieldType::ChargeDescription, false, false, false, true, {"Billable"}, "charges"},
        {"charges", "chargetotal", FieldType::AdjustedTotal2, true, false, false, false, {"total"}, "charges"},
        {"charges", "ischarged", FieldType::BillableText, true, false, false, false, {"billable"}, "charges"},
        {"billtrans", "Total", FieldType::RemainingBalance, false, false, false, false, {"type", "payments"},
         "billtrans"},
        {"billtrans", "INumber", FieldType::Text, false, false, false, true, {}, "billtrans"},
        {"invoice", "Date", FieldType::Date, false, false, false, false, {}, "billtrans"},
        {"invoice", "SalesTax", FieldType::Number, false, false, false, false, {}, "invoice"},
        {"feeallocation", "percent1", FieldType::Number, false, false, false, false, {}, "feeallocation"},
        {"feeallocation", "alloc2", FieldType::EmployeeOrNone, false, false, false, false, {}, "feeallocation"},
        {"openinvoices", "balancedue", FieldType::AdjustedTotal, true, false, false, false, {"Total"}, "openinvoices"},
        {"activity", "theText", FieldType::Text, true, false, false, true, {}, "activity"},
        {"phases", "ID", FieldType::Number, true, false, true, false, {}, "phases"},
        {"projschedule", "projpar", FieldType::Number, false, false, true, false, {}, "projschedule"},
        {"listschedule", "listpar", FieldType::Number, false, false, true, false, {}, "listschedule",
         "Parent Phase ID#"},
        {"schedule", "projectname", FieldType::Text, true, false, false, false, {}, "schedule", "Project Name"},
        {"schedule", "projectsubtype", FieldType::FixedListCode, true, false, false, false, {}, "schedule",
         "Project Class"},
        {"retainer", "Amount", FieldType::BudgetTotal, false, false, false, false, {"type"}, "retainer"},
        {"disburse", "invoiceid", FieldType::InvoiceNumber, false, false, false, false, {}, "disburse"},
        {"lists", "userid", FieldType::EmployeeName, true, false, false, false, {}, "lists"},
    };
    for (const Case& c : cases) {
        const auto f = field(c.map, c.field);
        // Names the row in each failure message, since the line number is the same for the whole
        // table.
        const std::string at = std::string(c.map) + "." + c.field;
        EXPECT_EQ(f->DataType(), c.type) << at;
        EXPECT_EQ(f->Hidden, c.hidden) << at;
        EXPECT_EQ(f->IsUDF, c.isUDF) << at;
        EXPECT_EQ(f->CustomSort, c.customSort) << at;
        EXPECT_EQ(f->IsDefault, c.isDefault) << at;
        // Two decimals are expected of each field in this table whatever its type, text included.
        // Fields with another number are sampled in SecondHalfFieldAttributes.
        EXPECT_EQ(f->NumberDecimals, 2) << at;
        EXPECT_EQ(dependencies(*f), c.needs) << at;
        // This is the alias of the map that made the field and not a database table: the
        // clientswithaddresses rows expect that alias although the map reads clients.
        EXPECT_EQ(f->TableName, QString::fromLatin1(c.table)) << at;
        if (c.caption) {
            EXPECT_EQ(f->FieldDesc, QString::fromLatin1(c.caption)) << at;
        }
    }
    // The field flagged as default in the table above must also be the one its map points to, the
    // flag and the pointer being separate things.
    EXPECT_EQ(map("reportfields").DefaultField, field("reportfields", "ReportTitle"));
}

// Checks both kinds of list: fixed ones belonging to the catalogue and ones that come through the
// code lists of the sources, such as the relations and project types.
TEST_F(Catalogue, ValueLists)
{
    // texts and ids are parallel, so one without its partner or a pair in the wrong order fails
    // one of the two comparisons.
    struct Case { const char* map; const char* field; QStringList texts; QList<qint32> ids; };
    // In lists.ListType the ids don't rise with the position: Billing stands third with id 3 and
    // Account fourth with id 2. The order shown to the user and the stored code are independent.
    const Case cases[] = {
        {"charges", "billable", {"Billable", "Do Not Bill", "No Charge"}, {0, 1, 2}},
        {"charges", "Type", {"Hour", "Flat Rate", "Contingency", "Expense"}, {0, 1, 2, 3}},
        {"charges", "CType", {"Sales Tax", "Other Tax", "No Tax"}, {0, 1, 2}},
        {"billtrans", "Type",
         {"Invoice", "Payment", "Payment from Retainer", "Estimate", "Time Sheet", "Adj-Credit", "Adj-Debit", "Sale",
          "Refund", "Finance Charge", "Opening Balance"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"retainer", "type",
         {"Deposit", "Payment to Receivables", "Withdrawal", "Interest", "Service Charge", "Opening Balance"},
         {0, 1, 2, 3, 4, 5}},
        {"lists", "ListType", {"Contact", "Project", "Billing", "Account", "Product"}, {0, 1, 3, 2, 4}},
        {"relppleprojects", "relation", {"Unspecified", "Attorney", "Banker"}, {0, 4, 2}},
        {"schedule", "projecttype", {"Unspecified", "Estate"}, {0, 3}},
        {"schedule", "projectsubtype", {"Unspecified", "Minor", "Major"}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const ValueList v = field(c.map, c.field)->GetValues();
        EXPECT_EQ(v.texts, c.texts) << c.map << "." << c.field;
        EXPECT_EQ(v.ids, c.ids) << c.map << "." << c.field;
    }
    // Looks up by id and not by position. Here both are 10, counted from 0, which makes it the
    // eleventh and last entry.
    EXPECT_EQ(field("billtrans", "Type")->GetValueByID(10), "Opening Balance");
    // Pointer equality: the field holds the image list given in the sources, not a copy of it.
    EXPECT_EQ(field("lists", "ListType")->GetImages(), office.sources.listKindImages);
}

// Copying a map copies its list of fields but not the fields themselves. Whoever changes a field
// through one map therefore changes it for each map that lists it.
TEST_F(Catalogue, CopiesShareTheirFieldObjects)
{
    for (const char* key : {"billtrans", "invoice", "payments"})
        EXPECT_EQ(map(key).GetField("id"), field("billtrans", "id")) << key << " keeps id";
    // This map has seven of the bill's eight fields, and id is the one left out.
    EXPECT_EQ(map("chargesinvoice").GetField("id"), nullptr);
    EXPECT_EQ(map("chargesinvoice").ItemCount(), 7);

    // A value list or sort order set through one copy shows through the others.
    map("payments").AddMapValues("Type", {{"Paid"}, {1}});
    // The list was set through payments but is read here through the others, including maps that
    // are copies of a copy, such as feeallocation.
    for (const char* key : {"billtrans", "invoice", "chargesinvoice", "feeallocation", "openinvoices"})
        EXPECT_EQ(map(key).GetMapValues("Type").texts, QStringList{"Paid"}) << key;
    // The second argument is the number of ids given. The order is set through the schedule copy
    // and read back through the dictionary below.
    field("schedule", "id")->SetSortOrder({3, 1}, 2);
    QList<qint32> ids;
    // GetSortOrder fills the list passed in and returns the number of entries, so 2 means that the
    // order set through the copy has arrived.
    EXPECT_EQ(office.dd.PlannerFieldMap().GetField("id")->GetSortOrder(ids), 2) << "the dictionary's own field";
    // Two planner copies, listschedule and reminder, are compared directly, which shows the
    // sharing isn't limited to a copy and its source.
    EXPECT_EQ(map("listschedule").GetField("id"), field("reminder", "id"));
}

// With an unchanged dictionary a repeated build must keep the existing maps, so callers may build
// before each use and pointers they already hold stay good.
TEST_F(Catalogue, SecondBuildChangesNothing)
{
    FieldMap* before = maps.map("charges");
    maps.build(office.dd, office.sources);
    // The same address shows that the map was kept and not replaced by an equal one, which the
    // count alone couldn't tell.
    EXPECT_EQ(maps.map("charges"), before);
    EXPECT_EQ(maps.count(), 65);
}

// Once a user-field map of the dictionary is rebuilt, the next build has to replace the
// catalogue's maps, because the old ones still hold the earlier field objects.
TEST_F(Catalogue, FollowsARebuildOfTheDictionary)
{
    FieldMap* before = maps.map("clntudf");
    // The starting count matters for what follows: one field is added and one removed, so the map
    // has four fields again and only the names can show the change.
    ASSERT_EQ(before->ItemCount(), 4);
    // Edits the dictionary's input list only. Nothing in the dictionary or the catalogue changes
    // until the two calls below have run.
    office.userFields.contact.append({QStringLiteral("udf5"), QStringLiteral("Spouse"), FieldType::Text});
    office.userFields.contact.removeFirst();
    // Has to come before the catalogue's build, which takes the fields from the dictionary as it
    // stands at that moment.
    office.dd.RebuildUserFieldMap("clntudf", office.sources);
    maps.build(office.dd, office.sources);
    const FieldMap& after = map("clntudf");
    // A different map object proves that the build ran again, in contrast to
    // SecondBuildChangesNothing where the address stays.
    EXPECT_NE(&after, before);
    EXPECT_EQ(names(after), QStringList({"udf2", "udf3", "udf4", "udf5"})) << "added offered, removed gone";
    // Identity with the dictionary's new field, so the catalogue took the rebuilt object and did
    // not make its own udf5.
    EXPECT_EQ(after.GetField("udf5"), office.dd.ContactUdfFieldMap().GetField("udf5"));
    EXPECT_EQ(map("clients").GetField("Name"), office.dd.ContactFieldMap().GetField("Name"))
        << "every copy holds the rebuilt dictionary's fields";
}

// A build takes effect as a whole or not at all, both for an empty catalogue and for one that
// already has maps.
TEST_F(Catalogue, AFailedBuildRegistersNothingAndTheNextBuildsAgain)
{
    ReportFieldMaps fresh;
    // A copy of the sources, so that removing the code lists leaves the fixture's own intact for
    // the successful builds further down.
    DictionarySources noCodeLists = office.sources;
    noCodeLists.choices = nullptr;
    EXPECT_THROW(fresh.build(office.dd, noCodeLists), CatalogError);
    // A build that stopped halfway must not leave the maps finished so far behind, because isBuilt
    // and count would then disagree about the state.
    EXPECT_FALSE(fresh.isBuilt());
    EXPECT_EQ(fresh.count(), 0);
    // Uses the same object again: the failure must not have marked it as built, or this call would
    // return without registering anything.
    fresh.build(office.dd, office.sources);
    EXPECT_TRUE(fresh.isBuilt());
    EXPECT_EQ(fresh.count(), 65);

    // A catalogue that was built keeps its maps through a failed rebuild.
    FieldMap* kept = maps.map("charges");
    // Makes the catalogue out of date on purpose. While the dictionary is unchanged a build keeps
    // the existing maps, so the missing code lists would not come into play.
    office.dd.RebuildUserFieldMap("clntudf", office.sources);
    EXPECT_THROW(maps.build(office.dd, noCodeLists), CatalogError);
    // The old map stays registered after the exception, so a caller that catches it can go on with
    // the previous state.
    EXPECT_EQ(maps.map("charges"), kept);
    // The failed attempt must not count as having caught up with the dictionary; otherwise this
    // build would see nothing to do and keep the stale maps.
    maps.build(office.dd, office.sources);
    EXPECT_NE(maps.map("charges"), kept) << "stale since the dictionary's rebuild: built again";
}

// Follows a sort order from where it is stored, on the field, through the catalogue as the sort
// order source, to the rows of the result table.
TEST_F(Catalogue, PhasesSortInPlanOrder)
{
    // The phase loader stores the plan order on phases.ID; the result table asks the catalogue.
    field("phases", "ID")->SetSortOrder({30, 10, 20}, 3);
    RptContainer rc;
    // Connects the table to the catalogue. The order was stored on the field and is never handed
    // to the table directly, so this is its only way to learn it.
    rc.setSortOrderSource(&maps);
    rc.AddField("phases.ID");
    // Rows go in as 10, 20, 30, so the expected 30, 10, 20 differs from the insertion order and
    // from both numeric directions, and can only come from the stored order.
    for (int id : {10, 20, 30}) {
        rc.AddNew();
        rc.setCols("phases.ID", id);
    }
    // The last argument asks for the custom order. CodedPortfolioFieldsSortInTheEnginesOrder
    // passes the field's own CustomSort flag in the same place.
    rc.AddSortField("phases.ID", FieldType::Number, true, true);
    rc.Sort();
    QList<int> order;
    // Reads the rows back through the cursor, which follows the sorted sequence: 30 is first in
    // the stored order, then 10, then 20.
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        order.append(rc.Cols("phases.ID").toInt());
    EXPECT_EQ(order, QList<int>({30, 10, 20}));

    // An unknown map and an unknown field are both answered with false, so the table can ask about
    // any column without having to check first.
    QList<qint32> ids;
    EXPECT_FALSE(maps.sortOrder("nosuchmap", "ID", ids));
    EXPECT_FALSE(maps.sortOrder("phases", "nosuchfield", ids));
}

// The screening's and the expiration alerts' codes group in the order the
// engine means them: the never-held accounts first, the expiration bands
// nearest first and the products without a date last, not by the codes.
TEST_F(Catalogue, CodedPortfolioFieldsSortInTheEnginesOrder)
{
    // codes are the values in the order they are inserted, sorted the order in which the rows must
    // come back.
    struct Case {
        const char* column;
        QList<int> codes;
        QList<int> sorted;
    };
    // Sorting by number would give 0, 1, 2 for the first and put -1 ahead of the rest for the
    // second. The expected lists instead lead with 2, and move -1, the products without a valid
    // expiration date, behind 6.
    const Case cases[] = {
        {"xref.whenheld", {0, 1, 2}, {2, 0, 1}},
        {"matexp.expperiod", {-1, 6, 1, 0, 3}, {0, 1, 3, 6, -1}},
    };
    for (const Case& c : cases) {
        // Adds the column to any failure inside this round, which matters because the assertions
        // in the loop body don't name it themselves.
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        RptContainer rc;
        // No sort order is set in this test, unlike in PhasesSortInPlanOrder, so the order found
        // here was put on the fields while the maps were built.
        rc.setSortOrderSource(&maps);
        rc.AddField(column);
        for (int code : c.codes) {
            rc.AddNew();
            rc.setCols(column, code);
        }
        // Splits the column at the dot: matexp.expperiod gives the map key matexp and the field
        // name expperiod.
        const auto field = map(column.section(u'.', 0, 0).toLatin1().constData()).GetField(column.section(u'.', 1));
        // Without the flag the sort below would run by plain value, so the test stops here with a
        // clear cause instead of a wrong order. It also guards the pointer before its next use.
        ASSERT_TRUE(field && field->CustomSort);
        rc.AddSortField(column, field->DataType(), true, field->CustomSort);
        rc.Sort();
        QList<int> order;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            order.append(rc.Cols(column).toInt());
        // The whole sequence is compared, so a lost or doubled row fails as well as a misplaced
        // one.
        EXPECT_EQ(order, c.sorted);
    }
}

// Hidden, computed fields are not selected themselves, but the columns they are computed from have
// to be there when the rows are filled.
TEST_F(Catalogue, AQueryOfAMapBringsTheColumnsItsFieldsNeed)
{
    RptContainer rc;
    // One call has two results: it returns the select text and adds the columns to the container.
    // The checks below look at each of them.
    const QString select = map("clientswithaddresses").AddFieldsFromMap(rc);
    // These five are the needs of addresscombo and citystatezip in FieldAttributes. A column index
    // below 0 would mean that the column is absent.
    for (const char* column : {"HAddress", "HApt", "HCity", "HState", "HZip"})
        EXPECT_GE(rc.columnIndex(QStringLiteral("clientswithaddresses.") + column), 0) << column;
    EXPECT_FALSE(select.contains("addresscombo")) << "hidden: written by the row filler";
    EXPECT_FALSE(select.contains("udfs1")) << "a user-field entry is no column";

    // Of the report-wide fields, all but the two page counters become columns.
    int columns = 0;
    // Of the 18 report-wide fields two are page counters, which leaves 16.
    const FieldMap& report = map("reportfields");
    // The comparison yields 0 or 1 when added, so the sum counts the fields that are of another
    // type.
    for (int i = 1; i <= report.ItemCount(); ++i)
        columns += report.GetField(i)->DataType() != FieldType::PageCounter;
    EXPECT_EQ(columns, 16);
}

// Checks the view a running report has of the catalogue: what it is told about a field, and how
// codes turn into texts and pictures.
TEST_F(Catalogue, AReportRunReadsItsFieldsThroughTheCatalogue)
{
    // Built on the fixture's maps, so the expectations below can be read from those same maps and
    // need no second set of constants.
    const CatalogueFieldSource source(maps);
    struct Case { const char* alias; const char* name; bool known; };
    // Upper and lower case are mixed on purpose in one known row. The unknown rows cover a wrong
    // field, a wrong map and an empty name, each of which must give no result and no exception.
    const Case cases[] = {
        {"reportfields", "PageNumber", true}, {"billtrans", "Type", true}, {"lists", "ListType", true},
        {"BILLTRANS", "type", true}, {"billtrans", "nothing", false}, {"nothing", "Type", false}, {"billtrans", "", false},
    };
    for (const Case& c : cases) {
        const auto info = source.field(QString::fromLatin1(c.alias), QString::fromLatin1(c.name));
        // An assertion and not an expectation, because the lines below dereference the result for
        // the known rows.
        ASSERT_EQ(info.has_value(), c.known) << c.alias << "." << c.name;
        if (!info)
            continue;
        const FieldMap& m = map(c.alias);
        const auto f = m.GetField(QString::fromLatin1(c.name));
        EXPECT_EQ(info->type, f->DataType()) << c.alias << "." << c.name;
        EXPECT_EQ(info->decimals, f->NumberDecimals) << c.alias << "." << c.name;
        EXPECT_EQ(info->isLink, f->IsLink) << c.alias << "." << c.name;
        // The record type comes from the map and not from the field, so the source has to combine
        // both levels in one answer.
        EXPECT_EQ(info->recordType, m.RecordType) << c.alias << "." << c.name;
    }
    EXPECT_EQ(source.field("reportfields", "PageNumber")->type, FieldType::PageCounter);

    const QList<ReportFieldColumn> fields = source.reportFields();
    // Has to hold before front() is called, which needs a list that isn't empty.
    ASSERT_EQ(fields.size(), map("reportfields").ItemCount());
    // Column names carry the map's alias in front, the same alias.field form that the result table
    // uses.
    EXPECT_EQ(fields.front().column, QStringLiteral("reportfields.ReportTitle"));

    EXPECT_EQ(source.codeText("billtrans", "Type", 10), QStringLiteral("Opening Balance"));
    // A code without an entry gives an empty text, as does an unknown map below. Pictures behave
    // differently and throw.
    EXPECT_EQ(source.codeText("billtrans", "Type", 99), QString());
    EXPECT_EQ(source.codeText("nothing", "Type", 1), QString());
    EXPECT_EQ(source.codeImage("lists", "ListType", 1).size(), QSize(16, 16));
    // The list kinds have the codes 0 to 4, so 6 belongs to no entry and has no picture to show.
    EXPECT_THROW(source.codeImage("lists", "ListType", 6), ReportError);
    EXPECT_THROW(source.codeImage("billtrans", "Type", 1), ReportError) << "a field without pictures";
}

// The numbers that name records (every map's ids, a tax lot, the lot a close
// sells) show as their record's number; quantities, amounts and codes of a
// name close to one keep their own form.
TEST_F(Catalogue, IdentifiersShowWithoutGroupingOrDecimals)
{
    // A default-constructed QLocale takes on the current default, so this keeps the setting to put
    // back at the end.
    const QLocale saved;
    // Fixes the grouping comma, the decimal point and the dollar sign, so the expected texts don't
    // depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Runs on any way out of the test, including the early return of a failed assertion, so the
    // locale is restored for later tests in the same process.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    const CatalogueFieldSource source(maps);
    struct Case { const char* alias; const char* name; bool identifier; const char* shown; };
    // The value 2234 is large enough to need a grouping comma, which makes the forms
    // distinguishable: 2234 for an identifier, 2,234 for a whole number, 2,234.00 for a quantity
    // and $2,234.00 for money. trans.buyid and fBuySellQuant show that the name alone doesn't
    // decide.
    const Case cases[] = {
        {"holdings", "lPurchaseID", true, "2234"},
        {"accounts", "id", true, "2234"},
        {"products", "id", true, "2234"},
        {"trans", "buyid", true, "2234"},
        {"trans", "id", true, "2234"},
        {"holdings", "fBuySellQuant", false, "2,234.00"},
        {"openinvoices", "paid", false, "$2,234.00"},
        {"split", "decimals", false, "2,234"},
    };
    for (const Case& c : cases) {
        const auto info = source.field(QString::fromLatin1(c.alias), QString::fromLatin1(c.name));
        // Stops before the dereference below when the catalogue doesn't know the field.
        ASSERT_TRUE(info) << c.alias << "." << c.name;
        EXPECT_EQ(info->isIdentifier, c.identifier) << c.alias << "." << c.name;
        EXPECT_EQ(shownFieldText(2234, *info, true), QString::fromLatin1(c.shown)) << c.alias << "." << c.name;
    }
    // A value that is absent stays empty even though the last argument is true, so that argument
    // affects zeros and not missing values.
    EXPECT_EQ(shownFieldText(QVariant(), *source.field("accounts", "id"), true), QString());
    EXPECT_EQ(shownFieldText(0, *source.field("trans", "buyid"), false), QString()) << "a zero left blank stays blank";
}

// A code or a count is a whole number, whatever the report shows it in; the
// amounts beside it keep their two decimals.
TEST_F(Catalogue, CodesAndCountsShowWhole)
{
    // The same locale arrangement as in the test before: the dollar sign and decimal point below
    // depend on it, and the guard puts the previous default back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    const CatalogueFieldSource source(maps);
    struct Case { const char* alias; const char* name; int value; const char* shown; };
    // Each pair sets a code beside an amount from the same table: in balance, 3 is shown as 3 for
    // bal_type but as $3.00 for market_val. The zero row shows that code 0 is printed, because the
    // last argument of the call is true.
    const Case cases[] = {
        {"balance", "bal_type", 3, "3"},
        {"balance", "bal_type", 0, "0"},
        {"split", "decimals", 2, "2"},
        {"lists", "Total", 12, "12"},
        {"balance", "market_val", 3, "$3.00"},
        {"split", "quantfactor", 3, "3.00"},
    };
    for (const Case& c : cases) {
        const auto info = source.field(QString::fromLatin1(c.alias), QString::fromLatin1(c.name));
        ASSERT_TRUE(info) << c.alias << "." << c.name;
        EXPECT_EQ(shownFieldText(c.value, *info, true), QString::fromLatin1(c.shown)) << c.alias << "." << c.name;
    }
}

// The second half: accounts, products, their detail tables and the maps of
// the portfolio engines.

TEST_F(Catalogue, SecondHalfFieldOrders)
{
    const QStringList product = names(office.dd.ProductFieldMap());
    // The additions follow the dictionary's fields, which gives the counts of the register test:
    // three more for products and two more for accounts.
    EXPECT_EQ(names(map("products")), product + QStringList({"asset_target", "risk_target", "udfs"}));
    EXPECT_EQ(names(map("accounts")), names(office.dd.AccountFieldMap()) + QStringList({"allaccountdescrips", "udfs"}));

    const QStringList trans = {"typeoftrans", "prod_id", "bsquant", "unitprice", "netprice",
                               "transdate", "dateentered", "flags", "buyid", "id"};
    EXPECT_EQ(names(map("trans")), trans);
    // The blotter is the ten audit trail fields behind one of its own, so each trans field sits
    // one place later there.
    EXPECT_EQ(names(map("tradeblotter")), QStringList{"acc_id"} + trans) << "its own field first";

    const QStringList openpos = names(office.dd.PositionFieldMap());
    EXPECT_EQ(names(map("openpos")), openpos);
    // heldbefore and matexp put their single field in front of the positions, while the maps below
    // add theirs after them.
    EXPECT_EQ(names(map("heldbefore")), QStringList{"whenheld"} + openpos);
    EXPECT_EQ(names(map("matexp")), QStringList{"expperiod"} + openpos);

    // closedposamort is built from both lists, so it is eight fields longer than the positions:
    // six from closed and two from amortized, in that order.
    const QStringList closed = {"sDateBought", "fPurchCost", "fGain", "fLoss", "fAnnSimpleApprec", "fAnnAppreciation"};
    const QStringList amortized = {"fAdjBasisCost", "fAdjUnitCost"};
    EXPECT_EQ(names(map("closedpos")), openpos + closed);
    EXPECT_EQ(names(map("closedposamort")), openpos + closed + amortized);
    EXPECT_EQ(names(map("amortized")), openpos + amortized);
    // holdings drops two position fields but brings back only fMarketVal among its own six.
    // fGainLoss is gone from it altogether.
    QStringList lessTwo = openpos;
    lessTwo.removeOne("fGainLoss");
    lessTwo.removeOne("fMarketVal");
    EXPECT_EQ(names(map("holdings")),
              lessTwo + QStringList({"lPurchaseID", "sDateBought", "fSoldQuant", "fRealGL", "fMarketVal", "fPurchCost"}))
        << "a replaced field leaves its place among the copied ones";
    // Starts again from the full list, because this map drops a different pair. Here both fields
    // return under the same names at the end, among eight added ones.
    lessTwo = openpos;
    lessTwo.removeOne("fGainLoss");
    lessTwo.removeOne("fPercentGL");
    EXPECT_EQ(names(map("cashaccounting")),
              lessTwo + QStringList({"fSoldQuant", "fStartQuant", "fEndQuant", "fGainLoss", "fPercentGL", "fTaxCost",
                                     "fTaxGL", "fPercentTaxGL"}));
    EXPECT_EQ(names(map("maturitypos")), QStringList({"nMaturityYear", "fDispQuant"}));

    // Four indexes with three fields each make twelve names, and they close both performance maps.
    const QStringList index = {"index1_sec", "index1_twr", "index1_ann", "index2_sec", "index2_twr", "index2_ann",
                               "index3_sec", "index3_twr", "index3_ann", "index4_sec", "index4_twr", "index4_ann"};
    // Of the 28 fields the last twelve are the indexes, so those start at 16 counted from 0.
    const QStringList perffees = names(map("perffees"));
    EXPECT_EQ(perffees.indexOf("years"), 13) << "fourteenth, before twr";
    EXPECT_EQ(perffees.mid(16), index);
    // The 70 fields add up as 15 for the whole account, 14 each for equity, fixed and cash, one
    // for the years and 12 for the indexes.
    const QStringList asset = names(map("assetperffees"));
    EXPECT_EQ(asset.mid(0, 3), QStringList({"start_value", "prior_acc_interest", "contributions"}));
    EXPECT_EQ(asset.mid(13, 2), QStringList({"twr", "twr_ann"}));
    // Positions 15 to 28 are the equity block. It has 14 fields and not 15 because it ends with
    // its return, so the fixed block begins at 29.
    EXPECT_EQ(asset.mid(15, 1), QStringList{"equity_start_value"});
    EXPECT_EQ(asset.at(28), "equity_twr") << "no annualised return after the equity block";
    EXPECT_EQ(asset.at(29), "fixed_start_value");
    // The fixed block covers 29 to 42 and the cash block 43 to 56, which puts the last cash field
    // here.
    EXPECT_EQ(asset.at(56), "cash_twr");
    EXPECT_EQ(asset.indexOf("years"), 57) << "the 58th field, after the cash block";
    EXPECT_EQ(asset.mid(58), index);
    // filter matches any name that contains the text, so an annualised return in one of the
    // blocks, such as equity_twr_ann, would turn up as well.
    EXPECT_EQ(asset.filter("twr_ann"), QStringList{"twr_ann"}) << "only the whole account is annualised";
}

// Picks fields whose caption, decimals or owner differ between maps under the same name, where a
// shared or wrongly copied field would be noticed.
TEST_F(Catalogue, SecondHalfFieldAttributes)
{
    // decimals varies per row here, while the earlier attribute table expects 2 throughout. A row
    // without a table gets null and skips that check.
    struct Case {
        const char* map;
        const char* field;
        const char* caption;
        FieldTypeCode type;
        int decimals;
        bool hidden;
        bool isDefault;
        QStringList needs;
        const char* table = nullptr;
    };
    // The same name can carry another caption in each map: start_value is Starting Value in
    // perffees, Total Starting Value in assetperffees and Starting Values in valuechanges. A row's
    // table again names the map that made the field, so tradeblotter.id says trans.
    const Case cases[] = {
        {"closedposamort", "fAdjUnitCost", "Adjusted Unit Cost", FieldType::Currency, 4, false, false, {}, "closedposamort"},
        {"amortized", "fAdjUnitCost", "Adjusted Unit Cost", FieldType::Currency, 4, false, false, {}, "amortized"},
        {"closedposamort", "fAdjBasisCost", "Adjusted Basis Cost", FieldType::Currency, 2, false, false, {}},
        {"closedposamort", "sDateBought", "Date Bought", FieldType::Date, 2, false, false, {}, "closedpos"},
        {"trans", "buyid", "Buy ID", FieldType::Number, 0, false, false, {}, "trans"},
        {"trans", "id", "Internal ID #", FieldType::Number, 0, false, false, {}},
        {"trans", "prod_id", "Product", FieldType::ProductSymbol, 2, false, true, {}},
        {"trans", "netprice", "Net", FieldType::NetPrice, 2, true, false, {}},
        {"trans", "flags", "Flags", FieldType::TransactionFlags, 2, false, false, {}},
        {"tradeblotter", "acc_id", "Account Number", FieldType::AccountNumber, 2, false, false, {}, "tradeblotter"},
        {"tradeblotter", "id", "Internal ID #", FieldType::Number, 0, false, false, {}, "trans"},
        {"perffees", "index1_sec", "Comparative Index 1", FieldType::ProductSymbol, 2, false, false, {}, "perffees"},
        {"perffees", "index2_sec", "Comparative Index 2", FieldType::ProductSymbol, 2, true, false, {}},
        {"perffees", "index4_sec", "Comparative Index 4", FieldType::ProductSymbol, 2, true, false, {}},
        {"perffees", "index3_ann", "Comparative Index 3 Annualized", FieldType::Number, 3, false, false, {}},
        {"assetperffees", "index1_sec", "Comparative Index 1", FieldType::ProductSymbol, 2, false, false, {}},
        {"assetperffees", "index3_sec", "Comparative Index 3", FieldType::ProductSymbol, 2, true, false, {}},
        {"perffees", "start_value", "Starting Value", FieldType::Currency, 2, false, false, {}},
        {"assetperffees", "start_value", "Total Starting Value", FieldType::Currency, 2, false, false, {}},
        {"perfsecy", "start_value", "Starting Market Value", FieldType::Currency, 2, false, false, {}},
        {"srcanduse", "start_value", "Starting Value", FieldType::Currency, 2, false, false, {}},
        {"valuechanges", "start_value", "Starting Values", FieldType::Currency, 2, false, false, {}},
        {"perffees", "profit", "Total Profit", FieldType::Currency, 2, false, false, {}},
        {"assetperffees", "profit", "Total Profit", FieldType::Currency, 2, false, false, {}},
        {"assetperffees", "equity_profit", "Equity Profit", FieldType::Currency, 2, false, false, {}},
        {"assetperffees", "fixed_twr", "Fixed Time Weighted Return", FieldType::Number, 3, false, false, {}},
        {"assetperffees", "cash_twr", "Cash Time Weighted Return", FieldType::Number, 3, false, false, {}},
        {"assetperffees", "twr_ann", "Total TWR Annualized", FieldType::Number, 3, false, false, {}},
        {"assetperffees", "years", "Number of Years", FieldType::Text, 2, false, false, {}},
        {"perfmonthlyirr", "period_irr", "Period IRR", FieldType::Number, 3, false, false, {}},
        {"grpperf", "yearperf", "Year Performance", FieldType::Number, 2, false, false, {}},
        {"grpperf", "numaccounts", "Number of Accounts", FieldType::Text, 2, false, false, {}},
        {"xref", "fOrigPrice", "Unit Cost", FieldType::Currency, 3, false, false, {}},
        {"xref", "fPercentGL", "Percent Gain/Loss", FieldType::Number, 2, false, false, {}},
        {"xref", "whenheld", "When Held", FieldType::FixedListCode, 2, true, false, {}},
        {"xref", "fSoldQuant", "Net Sale", FieldType::Currency, 2, true, false, {}},
        {"heldbefore", "whenheld", "Holdings acquired by...", FieldType::Text, 2, true, false, {}, "heldbefore"},
        {"matexp", "expperiod", "Duration to Expiration", FieldType::FixedListCode, 2, true, false, {}, "matexp"},
        {"holdings", "fMarketVal", "Close Price", FieldType::Currency, 2, false, false, {}, "holdings"},
        {"incomepos", "fMarketVal", "Value", FieldType::Currency, 2, false, false, {}, "incomepos"},
        {"openpos", "fMarketVal", "Market Value", FieldType::Currency, 2, false, false, {}},
        {"closedpos", "fMarketVal", "Market Value", FieldType::Currency, 2, false, false, {}},
        {"cashaccounting", "fMarketVal", "Market Value", FieldType::Currency, 2, false, false, {}},
        {"xref", "fMarketVal", "Current Value", FieldType::Currency, 2, false, false, {}},
        {"holdings", "lPurchaseID", "Tax Lot ID", FieldType::Number, 0, false, false, {}},
        {"cashaccounting", "fGainLoss", "Original Gain/Loss", FieldType::Currency, 2, false, false, {}},
        {"maturitypos", "nMaturityYear", "Year", FieldType::YearNumber, 2, false, true, {}, "maturitypos"},
        {"maturitypos", "fDispQuant", "Value", FieldType::QuantityAmount, 2, false, false, {"nMaturityYear"}},
        {"capitalpos", "TransDate", "Date", FieldType::Date, 2, false, true, {}, "capitalpos"},
        {"price", "nembra", "Nembra", FieldType::SixDecimals, 6, true, false, {"factor", "price"}, "price"},
        {"price", "price_date", "Date", FieldType::Date, 2, false, true, {}},
        {"split", "split_date", "Date", FieldType::Date, 2, false, true, {}, "split"},
        {"balance", "end_date", "Date", FieldType::Date, 2, false, true, {}, "balance"},
        {"balance", "monthly_interest", "Interest", FieldType::Currency, 2, false, false, {}},
        {"products", "asset_target", "Asset Target", FieldType::Number, 2, true, false, {}, "products"},
        {"products", "udfs", "Product User Fields", FieldType::Text, 2, false, false, {}, "products"},
        {"accounts", "allaccountdescrips", "Number and Title List", FieldType::AccountList, 2, true, false, {}, "accounts"},
        {"accounts", "udfs", "Account User Fields", FieldType::Text, 2, false, false, {}, "accounts"},
        {"relppleaccounts", "clientid", "Contact", FieldType::ContactName, 2, false, true, {}, "relppleaccounts"},
        {"model", "target", "Model Target", FieldType::Number, 2, false, false, {}, "model"},
        {"sigflow", "transtype", "Net Transaction", FieldType::FixedListCode, 2, false, false, {}},
    };
    for (const Case& c : cases) {
        const auto f = field(c.map, c.field);
        const std::string at = std::string(c.map) + "." + c.field;
        EXPECT_EQ(f->FieldDesc, QString::fromLatin1(c.caption)) << at << ": " << f->FieldDesc.toStdString();
        EXPECT_EQ(f->DataType(), c.type) << at;
        EXPECT_EQ(f->NumberDecimals, c.decimals) << at;
        EXPECT_EQ(f->Hidden, c.hidden) << at;
        EXPECT_EQ(f->IsDefault, c.isDefault) << at;
        EXPECT_EQ(dependencies(*f), c.needs) << at;
        // A null table means that the row makes no claim about the owner; building a text from it
        // would hide that behind a false mismatch.
        if (c.table) {
            EXPECT_EQ(f->TableName, QString::fromLatin1(c.table)) << at;
        }
    }
    // The rows above have no column for the user-field flag, so it is checked on its own for the
    // two maps.
    EXPECT_TRUE(field("products", "udfs")->IsUDF);
    EXPECT_TRUE(field("accounts", "udfs")->IsUDF);
    // For a map whose default field was flagged above, the map's own pointer has to lead to that
    // same object.
    EXPECT_EQ(map("trans").DefaultField, field("trans", "prod_id"));
    EXPECT_EQ(map("maturitypos").DefaultField, field("maturitypos", "nMaturityYear"));
}

// The lists in the portfolio half include negative ids, so ids can't be treated as positions or as
// unsigned numbers.
TEST_F(Catalogue, SecondHalfValueLists)
{
    struct Case { const char* map; const char* field; QStringList texts; QList<qint32> ids; };
    // The list order is separate from the sort order: whenheld lists Never Held last here, but its
    // rows sort first in CodedPortfolioFieldsSortInTheEnginesOrder.
    const Case cases[] = {
        {"xref", "whenheld", {"Currently Holds", "Formerly Held", "Never Held"}, {0, 1, 2}},
        {"matexp", "expperiod",
         {"Already Expired", "Within 3 Months", "Within 1 Year", "Within 3 Years", "Within 5 Years", "Within 10 Years",
          "Over 10 Years", "No Valid Expiration Date"},
         {0, 1, 2, 3, 4, 5, 6, -1}},
        {"sigflow", "transtype",
         {"Net In", "Net Out", "Incomplete Account Balance History", "No Account Balance History",
          "There were no significant flows for this account"},
         {0, 1, -1, -2, 2}},
        {"relppleaccounts", "relation", {"Unspecified", "Trustee", "Beneficiary"}, {0, 5, 6}},
    };
    for (const Case& c : cases) {
        const ValueList v = field(c.map, c.field)->GetValues();
        EXPECT_EQ(v.texts, c.texts) << c.map << "." << c.field;
        EXPECT_EQ(v.ids, c.ids) << c.map << "." << c.field;
    }

    const ValueList types = field("trans", "typeoftrans")->GetValues();
    // Asserted first because the lines below take the first and last text and index the ids up to
    // 46.
    ASSERT_EQ(types.count(), 47) << "every transaction type, 0 to 46";
    EXPECT_EQ(types.texts.first(), "Type 0");
    EXPECT_EQ(types.texts.last(), "Type 46");
    // Here the id does equal the position, so a transaction type can be used directly as its own
    // code from 0 to 46.
    for (int code = 0; code < 47; ++code)
        EXPECT_EQ(types.ids.at(code), code);
    // Read through the blotter, which holds the audit trail's field and therefore also its list,
    // up to the last type.
    EXPECT_EQ(field("tradeblotter", "typeoftrans")->GetValueByID(46), "Type 46");
    // The field of the same name in xref has three coded values. In heldbefore it is a text field,
    // so it must have no list.
    EXPECT_EQ(field("heldbefore", "whenheld")->GetValues().count(), 0) << "a text there, not a code";
}

// Compares field objects position by position, taking into account where each map puts its own
// fields.
TEST_F(Catalogue, SecondHalfCopiesShareTheirFieldObjects)
{
    const FieldMap& trans = map("trans");
    const FieldMap& blotter = map("tradeblotter");
    // The offset of one comes from acc_id at the front of the blotter: trans field 1 is blotter
    // field 2.
    for (int i = 1; i <= trans.ItemCount(); ++i)
        EXPECT_EQ(blotter.GetField(i + 1), trans.GetField(i)) << "trans field " << i;

    const FieldMap& openpos = map("openpos");
    for (int i = 1; i <= openpos.ItemCount(); ++i) {
        EXPECT_EQ(openpos.GetField(i), office.dd.PositionFieldMap().GetField(i)) << "dictionary field " << i;
        // These two have one leading field of their own, so the positions are shifted by one. The
        // maps in the next loop add only at the end, so the index stays the same.
        for (const char* key : {"heldbefore", "matexp"})
            EXPECT_EQ(map(key).GetField(i + 1), openpos.GetField(i)) << key << " field " << i;
        for (const char* key : {"closedpos", "closedposamort", "amortized", "activitypos", "cashaccount"})
            EXPECT_EQ(map(key).GetField(i), openpos.GetField(i)) << key << " field " << i;
    }
    // Identity with closedpos and not just equal content, so a change made to a closed position
    // field reaches both maps.
    for (const char* name : {"sDateBought", "fGain", "fAnnAppreciation"})
        EXPECT_EQ(map("closedposamort").GetField(name), field("closedpos", name)) << name;
    // holdings has lost fields from the middle and its positions no longer line up, so the sharing
    // is checked by name here and not in the loop above.
    EXPECT_EQ(map("holdings").GetField("TransDate"), field("openpos", "TransDate"));
    // Replacing a field in a copy puts a new object there. The original must stay in openpos,
    // which still shows Market Value where holdings shows Close Price.
    EXPECT_NE(field("holdings", "fMarketVal"), field("openpos", "fMarketVal")) << "replaced in the copy alone";
    EXPECT_EQ(field("openpos", "fGainLoss")->FieldDesc, "Gain/Loss") << "the source keeps its captions";
    // sDateBought is added by closedpos and by holdings, and must not appear in the map they were
    // copied from.
    EXPECT_EQ(map("openpos").GetField("sDateBought"), nullptr) << "the variants' fields are their own";

    // The key is turned into a std::string for the comparison, so the text is compared and not the
    // address of the literal.
    for (const char* key : {"products", "accounts"})
        EXPECT_EQ(map(key).GetField(1), (key == std::string("products") ? office.dd.ProductFieldMap()
                                                                        : office.dd.AccountFieldMap()).GetField(1))
            << key;
    EXPECT_EQ(map("accounts").Filter, office.dd.AccountFieldMap().Filter);
    EXPECT_EQ(map("accounts").RecordType, office.dd.AccountFieldMap().RecordType);

    // A value list set through the audit trail shows through the blotter.
    map("trans").AddMapValues("flags", {{"Solicited"}, {1}});
    // blotter was fetched before the list was set and is not looked up again, so the change is
    // visible through the shared field itself.
    EXPECT_EQ(blotter.GetMapValues("flags").texts, QStringList{"Solicited"});
}

// Ties the engines' column tables to the catalogue, so that a renamed column or caption on one
// side alone is caught.
TEST_F(Catalogue, TheEnginesColumnTablesAreTheMapsFields)
{
    using namespace fieldmaps;
    // A span lets tables of different lengths stand in one array without copying their rows.
    struct Case { const char* map; std::span<const FieldRow> rows; };
    // closedposamort and amortized are both held against the same two amortized columns. For
    // heldbefore and matexp only the leading field has a table here, since the rest comes from the
    // positions.
    const Case cases[] = {
        {"closedpos", ClosedPositionFields},   {"closedposamort", AmortizedFields}, {"holdings", HoldingsFields},
        {"cashaccounting", CashAccountingFields}, {"amortized", AmortizedFields}, {"activitypos", PositionActivityFields},
        {"cashaccount", CashAccountFields},    {"capitalpos", CapitalGainFields},   {"incomepos", IncomeFields},
        {"maturitypos", MaturityFields},       {"perfmonthlyirr", MonthlyIrrFields}, {"perffees", PerformanceFeeFields},
        {"perfsecy", SecurityPerformanceFields}, {"grpperf", CompositePerformanceFields}, {"model", ModelFields},
        {"xref", CrossReferenceFields},        {"heldbefore", HeldBeforeLead},     {"matexp", ExpirationLead},
        {"srcanduse", SourcesAndUsesFields},   {"managedassets", ManagedAssetFields}, {"sigflow", SignificantFlowFields},
        {"assetalloc", BlockTradingFields},    {"valuechanges", ValueChangeFields},
    };
    for (const Case& c : cases) {
        // Goes from the table to the map and not back: each row must be found with its caption,
        // while further fields in the map, such as the copied ones, are allowed.
        for (const FieldRow& row : c.rows) {
            const auto f = map(c.map).GetField(QString::fromLatin1(row.name));
            // Stops the test before the caption is read through a null pointer.
            ASSERT_NE(f, nullptr) << c.map << "." << row.name;
            EXPECT_EQ(f->FieldDesc, QString::fromUtf8(row.caption)) << c.map << "." << row.name;
        }
    }
    // The rule-made block: every block's every measure, by the prefix the engine reads.
    for (const PerformanceBlock& block : PerformanceBlocks) {
        // A block's prefix and a measure's name join to one column, such as equity_twr, and
        // performanceSeries has to find its way back from that name to the block's balance type.
        for (const PerformanceMeasure& m : PerformanceMeasures) {
            const QString name = QString::fromLatin1(block.prefix) + QString::fromLatin1(m.name);
            EXPECT_NE(map("assetperffees").GetField(name), nullptr) << name.toStdString();
            EXPECT_EQ(performanceSeries(name), block.balType) << name.toStdString();
        }
    }
    struct Series { const char* name; int balType; };
    // Equity_TWR shows that case is ignored. cashflow begins with cash yet belongs to series 0, so
    // the match has to include the underscore, as in cash_fees with 5. Names without a block
    // prefix also give 0.
    const Series series[] = {{"twr", 0}, {"index1_twr", 0}, {"Equity_TWR", 1}, {"fixed_profit", 2}, {"cash_fees", 5},
                             {"cashflow", 0}};
    for (const Series& c : series)
        EXPECT_EQ(performanceSeries(QString::fromLatin1(c.name)), c.balType) << c.name;
}

// A list of names that is too short has to stop the build, because otherwise some transaction
// types would appear without a text.
TEST_F(Catalogue, TheAuditTrailNeedsEveryTransactionTypeName)
{
    ReportFieldMaps fresh;
    DictionarySources fewTypes = office.sources;
    // Keeps the names of types 0 to 34, so 35 to 46 have none. The fixture's own sources keep
    // their full list.
    fewTypes.transTypeNames = fewTypes.transTypeNames.mid(0, 35);
    // Written as try and catch because the kind of the error is checked too, which EXPECT_THROW
    // alone can't do.
    try {
        fresh.build(office.dd, fewTypes);
        // Reached only if the build returned normally. Without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "built with 35 transaction type names";
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.kind(), CatalogError::Kind::NotAvailable) << e.text().toStdString();
    }
    // As with the missing code lists, the failed build must leave the catalogue marked as not
    // built.
    EXPECT_FALSE(fresh.isBuilt());
}

// nembra is computed per row from price and factor, so a query has to bring these two even though
// it doesn't select nembra.
TEST_F(Catalogue, APriceMapQueryBringsWhatNembraNeeds)
{
    RptContainer rc;
    // The container receives the columns during this call, so it has to come before the columns
    // are looked up below.
    const QString select = map("price").AddFieldsFromMap(rc);
    EXPECT_FALSE(select.contains("nembra")) << "no column: the row filler makes it";
    for (const char* column : {"price.factor", "price.price"})
        EXPECT_GE(rc.columnIndex(QString::fromLatin1(column)), 0) << column;
}

// The product is rounded once to six decimals, with halves going away from zero, and must not show
// traces of binary fractions.
TEST(ReportFieldValues, PriceTimesFactorIsExactToSixDecimals)
{
    struct Case { const char* name; QVariant price; QVariant factor; const char* expected; };
    // A Price counts in steps of 0.00000001, so raw 50 is 0.0000005 and rounds up to 0.000001,
    // while raw 49 falls to 0. A Currency counts in steps of 0.0001, so raw 125000 is 12.5, and
    // times 3 that gives 37.5. The result is written without trailing zeros.
    const Case cases[] = {
        {"a tenth", QVariant::fromValue(Price::fromRaw(1234567891)), 0.1, "1.234568"},
        {"mortgage factor", QVariant::fromValue(Price::fromRaw(10050000000)), 0.987654, "99.259227"},
        {"binary-unfriendly", QVariant::fromValue(Price::fromRaw(110000000)), 1.1, "1.21"},
        {"half away from zero", QVariant::fromValue(Price::fromRaw(50)), 1.0, "0.000001"},
        {"negative half", QVariant::fromValue(Price::fromRaw(-50)), 1.0, "-0.000001"},
        {"below the sixth", QVariant::fromValue(Price::fromRaw(49)), 1.0, "0"},
        {"money price", QVariant::fromValue(Currency::fromRaw(125000)), 3, "37.5"},
    };
    for (const Case& c : cases) {
        const QVariant got = ReportFieldValues::priceTimesFactor(c.price, c.factor);
        // Asserted before value() is read, since a QVariant that can't convert would give a
        // default value and a misleading comparison.
        ASSERT_TRUE(got.canConvert<DecimalNumber>()) << c.name;
        EXPECT_EQ(got.value<DecimalNumber>().toPlain(), QString::fromLatin1(c.expected)) << c.name;
    }
    // A missing price, a missing factor and a price that isn't a number each give an invalid
    // QVariant. That keeps an unknown result apart from a true zero.
    EXPECT_FALSE(ReportFieldValues::priceTimesFactor(QVariant(), 1.0).isValid()) << "no price";
    EXPECT_FALSE(ReportFieldValues::priceTimesFactor(QVariant::fromValue(Price::fromRaw(1)), QVariant()).isValid());
    EXPECT_FALSE(ReportFieldValues::priceTimesFactor(QStringLiteral("n/a"), 1.0).isValid());
}

// The maps each report type offers.

namespace {

// Takes the place of the report's field picker and only records what it is given, so a test can
// check which maps arrive and in what order.
struct RecordingPicker : ReportFieldPicker {
    // Keeps the pointers and not just the keys, because ReportTypesOfferTheirMapsInOrder also
    // compares the map objects.
    std::vector<std::shared_ptr<const FieldMap>> offered;
    void AddMap(std::shared_ptr<const FieldMap> map) override { offered.push_back(std::move(map)); }
    // Lists the aliases in the order of arrival, with repeats kept, which
    // AddingTwiceAppendsTwiceAndAnUnbuiltCatalogueAddsNothing depends on.
    QStringList keys() const
    {
        QStringList list;
        for (const auto& m : offered)
            list.append(m->TableAlias());
        return list;
    }
};

} // namespace

// Checks the offered maps by order and identity for a sample of report types, including numbers
// that have no maps.
TEST_F(Catalogue, ReportTypesOfferTheirMapsInOrder)
{
    struct Case { const char* name; int type; QStringList keys; };
    // A type without a row, one past the last type 111 and a negative one all give an empty list.
    // The conversion from a plain number therefore needs no range check by the caller.
    const Case cases[] = {
        {"contact list", 0, {"clientswithaddresses", "clntudf", "clntudf2"}},
        {"open positions", 3, {"clients", "accounts", "products", "openpos"}},
        {"open positions, last of its row", 108, {"clients", "accounts", "products", "openpos"}},
        {"monthly irr: no products", 6, {"clients", "accounts", "perfmonthlyirr"}},
        {"employee budgets", 22, {"empbudgets"}},
        {"schedule", 32, {"schedule"}},
        {"schedule too", 33, {"schedule"}},
        {"trade blotter", 60, {"tradeblotter"}},
        {"invoice form", 27, {"clientswithaddresses", "billing", "activity", "invoice", "charges"}},
        {"charges of invoices", 40, {"clients", "billing", "chargesinvoice", "charges"}},
        {"holdings", 67, {"clients", "accounts", "products", "holdings"}},
        {"model", 79, {"clients", "accounts", "products", "model"}},
        {"performance by security", 74, {"clients", "accounts", "products", "perfsecy"}},
        {"expiration", 110, {"clients", "accounts", "products", "matexp"}},
        {"group composite", 111, {"clients", "accounts", "grpperf"}},
        {"no row: 24", 24, {}},
        {"no row: 39", 39, {}},
        {"no row: 80", 80, {}},
        {"no row: 99", 99, {}},
        {"beyond the last", 112, {}},
        {"negative", -1, {}},
    };
    for (const Case& c : cases) {
        // A new picker for each row, since it only ever appends and would otherwise carry over the
        // maps of the row before.
        RecordingPicker picker;
        AddReportTypeMaps(maps, picker, ReportKind(c.type));
        EXPECT_EQ(picker.keys(), c.keys) << c.name << ": " << picker.keys().join(u' ').toStdString();
        // The keys can also be had without a catalogue or a picker, and both ways must give the
        // same list.
        EXPECT_EQ(ReportTypeMapKeys(ReportKind(c.type)), c.keys) << c.name;
        // Looks the map up again by its alias and compares addresses, so a copy with equal content
        // would fail.
        for (const auto& m : picker.offered)
            EXPECT_EQ(m.get(), maps.map(m->TableAlias())) << c.name << ": the catalogue's own map";
    }
}

// Runs through the whole range of types, so a key that the catalogue doesn't have is found even
// for types that the sample above leaves out.
TEST_F(Catalogue, EveryReportTypesMapsAreInTheCatalogue)
{
    int offering = 0;
    for (int type = 0; type <= 111; ++type) {
        RecordingPicker picker;
        EXPECT_NO_THROW(AddReportTypeMaps(maps, picker, ReportKind(type))) << "type " << type;
        // Adds 1 for a type that offered at least one map and 0 for one that offered nothing.
        offering += !picker.offered.empty();
    }
    // The range 0 to 111 holds 112 types. Taking off 24, 39 and the twenty from 80 to 99 leaves
    // 90.
    EXPECT_EQ(offering, 112 - 2 - 20) << "all but 24, 39 and 80 to 99";
}

// The function keeps no record of what it has added, so avoiding repeats is up to the caller or
// the picker.
TEST_F(Catalogue, AddingTwiceAppendsTwiceAndAnUnbuiltCatalogueAddsNothing)
{
    RecordingPicker picker;
    // The second call uses the same picker on purpose: its two maps follow the first two and don't
    // replace them.
    AddReportTypeMaps(maps, picker, ReportKind(21));
    AddReportTypeMaps(maps, picker, ReportKind(21));
    EXPECT_EQ(picker.keys(), QStringList({"products", "price", "products", "price"}));

    ReportFieldMaps unbuilt;
    RecordingPicker none;
    // Type 3 has maps to look up, and a catalogue that was never built has none, so the call
    // throws. The picker must still be empty afterwards.
    EXPECT_THROW(AddReportTypeMaps(unbuilt, none, ReportKind(3)), CatalogError);
    EXPECT_TRUE(none.offered.empty());
    // Type 24 has no keys, so no lookup takes place and the state of the catalogue doesn't matter.
    EXPECT_NO_THROW(AddReportTypeMaps(unbuilt, none, ReportKind(24))) << "nothing to look up";
}
