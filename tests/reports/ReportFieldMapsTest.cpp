#include "OfficeDictionary.h"
#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/CatalogueFieldSource.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::reports;

namespace {

/// The generated office's dictionary, with the code lists the catalogue
/// takes value lists from.
class CatalogueDictionary : public bench::OfficeDictionary {
public:
    struct Choices : ChoiceListSource {
        ValueList GetChoiceArrays(const QString& tag) const override
        {
            ValueList v{{QStringLiteral("Unspecified")}, {0}};
            if (tag == QLatin1String("projrelations"))
                v = {{"Unspecified", "Attorney", "Banker"}, {0, 4, 2}};
            else if (tag == QLatin1String("projtypes"))
                v = {{"Unspecified", "Estate"}, {0, 3}};
            else if (tag == QLatin1String("projsubtypes"))
                v = {{"Unspecified", "Minor", "Major"}, {0, 1, 2}};
            return v;
        }
    };

    CatalogueDictionary()
    {
        sources.choices = &catalogueChoices;
        sources.listKindImages = std::make_shared<const ImageList>(5, QImage(16, 16, QImage::Format_ARGB32));
        dd.BuildFieldMaps(sources);
    }

    Choices catalogueChoices;
};

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { maps.build(office.dd, office.sources); }

    FieldMap& map(const char* key)
    {
        FieldMap* m = maps.map(QString::fromLatin1(key));
        if (!m)
            throw std::runtime_error(std::string("no map ") + key);
        return *m;
    }
    std::shared_ptr<DataField> field(const char* key, const char* name)
    {
        auto f = map(key).GetField(QString::fromLatin1(name));
        if (!f)
            throw std::runtime_error(std::string("no field ") + key + "." + name);
        return f;
    }
    static QStringList names(const FieldMap& m, int from = 1, int to = -1)
    {
        QStringList list;
        for (int i = from; i <= (to < 0 ? m.ItemCount() : to); ++i)
            list.append(m.GetField(i)->FieldName);
        return list;
    }
    static QStringList dependencies(const DataField& f)
    {
        QStringList list;
        f.GetDependencyFields(list);
        return list;
    }

    CatalogueDictionary office;
    ReportFieldMaps maps;
};

} // namespace

TEST_F(Catalogue, RegistersTheMapsInOrderWithTheirTablesAndCounts)
{
    const int contacts = office.dd.ContactFieldMap().ItemCount();
    const int planner = office.dd.PlannerFieldMap().ItemCount();
    const int invoice = 8 + 9;
    struct Case { const char* key; const char* table; const char* description; int fields; };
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
        {"reportfields", "reportfields", "Report Fields", 18},
        {"reldocs", "reldocs", "Related Documents", 3},
        {"relppleprojects", "relpple", "Related Contacts", 4},
        {"charges", "charges", "Charge Information", 15},
        {"billtrans", "billtrans", "Bill Information", 8},
        {"invoice", "invoice", "Invoice Information", invoice},
        {"chargesinvoice", "chargesinvoice", "Invoice Information", 7},
        {"payments", "payments", "Payments Information", 9},
        {"activity", "activity", "Account Activity", 3},
        {"schedule", "reminder", "Planner Information", planner + 7},
        {"phases", "", "Phase Information", 4},
        {"projschedule", "reminder", "Planner Information", planner + 1},
        {"lists", "", "List Information", 5},
        {"listschedule", "reminder", "Planner Information", planner + 1},
        {"retainer", "retainer", "Retainer Activity Information", 5},
        {"accbudgets", "accbudgets", "Budget Information", 39},
        {"empbudgets", "empbudgets", "Budget Information", 40},
        {"feeallocation", "invoice", "Invoice Information", invoice + 13},
        {"empfeeallocation", "invoice", "Invoice Information", invoice + 6},
        {"openinvoices", "invoice", "Invoice Information", invoice + 2},
        {"disburse", "disburse", "Payment Application Information", 6},
    };
    ASSERT_EQ(maps.count(), int(std::size(cases)));
    const QStringList keys = maps.keys();
    for (int i = 0; i < maps.count(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(keys.at(i), QString::fromLatin1(c.key)) << "position " << i;
        const FieldMap& m = map(c.key);
        EXPECT_EQ(m.TableAlias(), QString::fromLatin1(c.key));
        EXPECT_EQ(m.TableName, QString::fromLatin1(c.table)) << c.key;
        EXPECT_EQ(m.TableDesc, QString::fromLatin1(c.description)) << c.key;
        EXPECT_EQ(m.ItemCount(), c.fields) << c.key;
    }
    EXPECT_GT(contacts, 0);
    EXPECT_GT(planner, 0);
}

TEST_F(Catalogue, KeysAndFieldNamesCompareWithoutRegardToCase)
{
    EXPECT_EQ(maps.map("ClientsWithAddresses"), maps.map("clientswithaddresses"));
    EXPECT_EQ(maps.map("nosuchmap"), nullptr);
    EXPECT_EQ(map("schedule").GetField("projectsubType"), field("schedule", "projectsubtype"));
}

TEST_F(Catalogue, DictionaryCopiesKeepTheDictionaryMapsHeadersAndFields)
{
    const FieldMap& projects = map("projects");
    const FieldMap& source = office.dd.ProjectFieldMap();
    EXPECT_EQ(projects.RecordType, source.RecordType);
    EXPECT_EQ(projects.SubType, source.SubType);
    EXPECT_EQ(projects.Filter, source.Filter);
    for (int i = 1; i <= source.ItemCount(); ++i)
        EXPECT_EQ(projects.GetField(i), source.GetField(i)) << "field " << i << " is the dictionary's own";
    EXPECT_EQ(map("billing").Filter, office.dd.BillingFieldMap().Filter);
}

TEST_F(Catalogue, FieldOrders)
{
    const FieldMap& addresses = map("clientswithaddresses");
    const int contacts = office.dd.ContactFieldMap().ItemCount();
    EXPECT_EQ(names(addresses, 1, contacts), names(office.dd.ContactFieldMap())) << "every contact field first";
    EXPECT_EQ(names(addresses, contacts + 1),
              QStringList({"addresscombo", "citystatezip", "udfs1", "udfs2", "oaddress", "oapt", "ocity", "ostate",
                           "ozip", "ocountry", "taddress", "tapt", "tcity", "tstate", "tzip", "tcountry"}));
    EXPECT_EQ(map("clients").GetField("addresscombo"), nullptr) << "clients does not get the address fields";

    EXPECT_EQ(names(map("projects")).last(), "udfs");

    const QStringList bill = {"Date", "Total", "Type", "INumber", "thetext", "Pertains", "userid", "id"};
    const QStringList invoice = {"SalesTax", "ServTax", "prevbal", "interest", "duedate",
                                 "TaxSales", "TaxServ", "totaltax", "balatinv"};
    EXPECT_EQ(names(map("billtrans")), bill);
    EXPECT_EQ(names(map("invoice")), bill + invoice);
    const QStringList fees = {"services", "servtaxamt", "totservpaid", "alloc1", "percent1", "feetotal1", "alloc2",
                              "percent2", "feetotal2", "alloc3", "percent3", "feetotal3", "unspecifiedamount"};
    EXPECT_EQ(names(map("feeallocation")), bill + invoice + fees);
    EXPECT_EQ(names(map("empfeeallocation"), 18),
              QStringList({"services", "servtaxamt", "totservpaid", "empalloc", "emppercent", "empfeetotal"}));
    EXPECT_EQ(names(map("openinvoices"), 18), QStringList({"paid", "balancedue"}));
    EXPECT_EQ(names(map("payments")), bill + QStringList({"howpaid"}));

    const int planner = office.dd.PlannerFieldMap().ItemCount();
    EXPECT_EQ(names(map("schedule"), planner + 1),
              QStringList({"longstartd", "clientname", "clientphone", "projectname", "projecttype", "projectsubtype",
                           "listname"}));
    EXPECT_EQ(names(map("schedule"), 1, planner), names(office.dd.PlannerFieldMap()));
    EXPECT_EQ(names(map("projschedule"), planner + 1), QStringList({"projpar"}));
    EXPECT_EQ(names(map("listschedule"), planner + 1), QStringList({"listpar"}));
    EXPECT_EQ(map("reminder").ItemCount(), planner) << "the added schedule fields are the copies' own";
    EXPECT_EQ(office.dd.PlannerFieldMap().GetField("listname"), nullptr);
}

TEST_F(Catalogue, BudgetGridIsMadeByRule)
{
    const QStringList group0 = {"tottot", "totserv", "totexp", "00", "01", "02", "BD00", "BD01", "BD02"};
    const QStringList acc = names(map("accbudgets"));
    EXPECT_EQ(acc.mid(0, 2), QStringList({"start", "end"}));
    EXPECT_EQ(acc.mid(2, 9), group0);
    EXPECT_EQ(acc.mid(29, 9), QStringList({"bldtot", "bldserv", "bldexp", "30", "31", "32", "BD30", "BD31", "BD32"}));
    EXPECT_EQ(acc.last(), "id");
    const QStringList emp = names(map("empbudgets"));
    EXPECT_EQ(emp.first(), "Employee");
    EXPECT_EQ(emp.mid(1), acc) << "the only name they do not share is Employee";

    struct Case { const char* map; const char* field; const char* caption; FieldTypeCode type; bool hidden; QStringList needs; };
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
        EXPECT_EQ(dependencies(*f), c.needs) << c.map << "." << c.field;
    }
}

TEST_F(Catalogue, FieldAttributes)
{
    struct Case {
        const char* map;
        const char* field;
        FieldTypeCode type;
        bool hidden, isUDF, customSort, isDefault;
        QStringList needs;
        const char* table;
        const char* caption = nullptr;
    };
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
        const std::string at = std::string(c.map) + "." + c.field;
        EXPECT_EQ(f->DataType(), c.type) << at;
        EXPECT_EQ(f->Hidden, c.hidden) << at;
        EXPECT_EQ(f->IsUDF, c.isUDF) << at;
        EXPECT_EQ(f->CustomSort, c.customSort) << at;
        EXPECT_EQ(f->IsDefault, c.isDefault) << at;
        EXPECT_EQ(f->NumberDecimals, 2) << at;
        EXPECT_EQ(dependencies(*f), c.needs) << at;
        EXPECT_EQ(f->TableName, QString::fromLatin1(c.table)) << at;
        if (c.caption) {
            EXPECT_EQ(f->FieldDesc, QString::fromLatin1(c.caption)) << at;
        }
    }
    EXPECT_EQ(map("reportfields").DefaultField, field("reportfields", "ReportTitle"));
}

TEST_F(Catalogue, ValueLists)
{
    struct Case { const char* map; const char* field; QStringList texts; QList<qint32> ids; };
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
    EXPECT_EQ(field("billtrans", "Type")->GetValueByID(10), "Opening Balance");
    EXPECT_EQ(field("lists", "ListType")->GetImages(), office.sources.listKindImages);
}

TEST_F(Catalogue, CopiesShareTheirFieldObjects)
{
    for (const char* key : {"billtrans", "invoice", "payments"})
        EXPECT_EQ(map(key).GetField("id"), field("billtrans", "id")) << key << " keeps id";
    EXPECT_EQ(map("chargesinvoice").GetField("id"), nullptr);
    EXPECT_EQ(map("chargesinvoice").ItemCount(), 7);

    // A value list or sort order set through one copy shows through the others.
    map("payments").AddMapValues("Type", {{"Paid"}, {1}});
    for (const char* key : {"billtrans", "invoice", "chargesinvoice", "feeallocation", "openinvoices"})
        EXPECT_EQ(map(key).GetMapValues("Type").texts, QStringList{"Paid"}) << key;
    field("schedule", "id")->SetSortOrder({3, 1}, 2);
    QList<qint32> ids;
    EXPECT_EQ(office.dd.PlannerFieldMap().GetField("id")->GetSortOrder(ids), 2) << "the dictionary's own field";
    EXPECT_EQ(map("listschedule").GetField("id"), field("reminder", "id"));
}

TEST_F(Catalogue, SecondBuildChangesNothing)
{
    FieldMap* before = maps.map("charges");
    maps.build(office.dd, office.sources);
    EXPECT_EQ(maps.map("charges"), before);
    EXPECT_EQ(maps.count(), 30);
}

TEST_F(Catalogue, FollowsARebuildOfTheDictionary)
{
    FieldMap* before = maps.map("clntudf");
    ASSERT_EQ(before->ItemCount(), 4);
    office.userFields.contact.append({QStringLiteral("udf5"), QStringLiteral("Spouse"), FieldType::Text});
    office.userFields.contact.removeFirst();
    office.dd.RebuildUserFieldMap("clntudf", office.sources);
    maps.build(office.dd, office.sources);
    const FieldMap& after = map("clntudf");
    EXPECT_NE(&after, before);
    EXPECT_EQ(names(after), QStringList({"udf2", "udf3", "udf4", "udf5"})) << "added offered, removed gone";
    EXPECT_EQ(after.GetField("udf5"), office.dd.ContactUdfFieldMap().GetField("udf5"));
    EXPECT_EQ(map("clients").GetField("Name"), office.dd.ContactFieldMap().GetField("Name"))
        << "every copy holds the rebuilt dictionary's fields";
}

TEST_F(Catalogue, AFailedBuildRegistersNothingAndTheNextBuildsAgain)
{
    ReportFieldMaps fresh;
    DictionarySources noCodeLists = office.sources;
    noCodeLists.choices = nullptr;
    EXPECT_THROW(fresh.build(office.dd, noCodeLists), CatalogError);
    EXPECT_FALSE(fresh.isBuilt());
    EXPECT_EQ(fresh.count(), 0);
    fresh.build(office.dd, office.sources);
    EXPECT_TRUE(fresh.isBuilt());
    EXPECT_EQ(fresh.count(), 30);

    // A catalogue that was built keeps its maps through a failed rebuild.
    FieldMap* kept = maps.map("charges");
    office.dd.RebuildUserFieldMap("clntudf", office.sources);
    EXPECT_THROW(maps.build(office.dd, noCodeLists), CatalogError);
    EXPECT_EQ(maps.map("charges"), kept);
    maps.build(office.dd, office.sources);
    EXPECT_NE(maps.map("charges"), kept) << "stale since the dictionary's rebuild: built again";
}

TEST_F(Catalogue, PhasesSortInPlanOrder)
{
    // The phase loader stores the plan order on phases.ID; the result table asks the catalogue.
    field("phases", "ID")->SetSortOrder({30, 10, 20}, 3);
    RptContainer rc;
    rc.setSortOrderSource(&maps);
    rc.AddField("phases.ID");
    for (int id : {10, 20, 30}) {
        rc.AddNew();
        rc.setCols("phases.ID", id);
    }
    rc.AddSortField("phases.ID", FieldType::Number, true, true);
    rc.Sort();
    QList<int> order;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        order.append(rc.Cols("phases.ID").toInt());
    EXPECT_EQ(order, QList<int>({30, 10, 20}));

    QList<qint32> ids;
    EXPECT_FALSE(maps.sortOrder("nosuchmap", "ID", ids));
    EXPECT_FALSE(maps.sortOrder("phases", "nosuchfield", ids));
}

TEST_F(Catalogue, AQueryOfAMapBringsTheColumnsItsFieldsNeed)
{
    RptContainer rc;
    const QString select = map("clientswithaddresses").AddFieldsFromMap(rc);
    for (const char* column : {"HAddress", "HApt", "HCity", "HState", "HZip"})
        EXPECT_GE(rc.columnIndex(QStringLiteral("clientswithaddresses.") + column), 0) << column;
    EXPECT_FALSE(select.contains("addresscombo")) << "hidden: written by the row filler";
    EXPECT_FALSE(select.contains("udfs1")) << "a user-field entry is no column";

    // Of the report-wide fields, all but the two page counters become columns.
    int columns = 0;
    const FieldMap& report = map("reportfields");
    for (int i = 1; i <= report.ItemCount(); ++i)
        columns += report.GetField(i)->DataType() != FieldType::PageCounter;
    EXPECT_EQ(columns, 16);
}

TEST_F(Catalogue, AReportRunReadsItsFieldsThroughTheCatalogue)
{
    const CatalogueFieldSource source(maps);
    struct Case { const char* alias; const char* name; bool known; };
    const Case cases[] = {
        {"reportfields", "PageNumber", true}, {"billtrans", "Type", true}, {"lists", "ListType", true},
        {"BILLTRANS", "type", true}, {"billtrans", "nothing", false}, {"nothing", "Type", false}, {"billtrans", "", false},
    };
    for (const Case& c : cases) {
        const auto info = source.field(QString::fromLatin1(c.alias), QString::fromLatin1(c.name));
        ASSERT_EQ(info.has_value(), c.known) << c.alias << "." << c.name;
        if (!info)
            continue;
        const FieldMap& m = map(c.alias);
        const auto f = m.GetField(QString::fromLatin1(c.name));
        EXPECT_EQ(info->type, f->DataType()) << c.alias << "." << c.name;
        EXPECT_EQ(info->decimals, f->NumberDecimals) << c.alias << "." << c.name;
        EXPECT_EQ(info->isLink, f->IsLink) << c.alias << "." << c.name;
        EXPECT_EQ(info->recordType, m.RecordType) << c.alias << "." << c.name;
    }
    EXPECT_EQ(source.field("reportfields", "PageNumber")->type, FieldType::PageCounter);

    const QList<ReportFieldColumn> fields = source.reportFields();
    ASSERT_EQ(fields.size(), map("reportfields").ItemCount());
    EXPECT_EQ(fields.front().column, QStringLiteral("reportfields.ReportTitle"));

    EXPECT_EQ(source.codeText("billtrans", "Type", 10), QStringLiteral("Opening Balance"));
    EXPECT_EQ(source.codeText("billtrans", "Type", 99), QString());
    EXPECT_EQ(source.codeText("nothing", "Type", 1), QString());
    EXPECT_EQ(source.codeImage("lists", "ListType", 1).size(), QSize(16, 16));
    EXPECT_THROW(source.codeImage("lists", "ListType", 6), ReportError);
    EXPECT_THROW(source.codeImage("billtrans", "Type", 1), ReportError) << "a field without pictures";
}
