/*
 * Resolves a report type to an ordered list of field maps and hands those maps to a picker. A
 * type's code is matched against a constant table of code ranges, the matching row's key text is
 * split into single keys, and each key is looked up in the catalogue before the picker gets
 * anything. The order of keys in a row is therefore the order the user sees. No state is kept
 * between calls; the two public steps share just the read-only table.
 */
#include "reports/model/ReportTypeMaps.h"

#include "catalog/CatalogError.h"
#include "reports/model/ReportFieldMaps.h"

#include <vector>

namespace tavrell::reports {

namespace {

/// The report types first to last and the keys they offer, blank-separated.
struct TypeRow {
    // Both ends belong to the range, so a single type repeats its code and {28, 30} serves 28, 29
    // and 30 with one key list.
    int first;
    int last;
    // Exactly one blank may stand between two keys. The split keeps empty parts, so a doubled or
    // trailing blank would produce an empty key that is looked up like any other.
    const char* keys;
};

// These lists are named because they serve several types: a change to `chargesOfInvoices`, for
// example, reaches types 35, 37, 38 and 40 together.
constexpr const char* openPositions = "clients accounts products openpos";
constexpr const char* invoiceForm = "clientswithaddresses billing invoice charges";
constexpr const char* chargesOfInvoices = "clients billing chargesinvoice charges";
constexpr const char* model = "clients accounts products model";

// The ranges ascend and do not overlap. The search stops at the first match, so a new row inside
// an existing range would have no effect if placed after it; split the old range instead.
constexpr TypeRow typeRows[] = {
    {0, 0, "clientswithaddresses clntudf clntudf2"},
    {1, 1, "clients history"},
    {2, 2, "clients reminder"},
    {3, 3, openPositions},
    {4, 4, "clients accounts products closedpos"},
    {5, 5, "clients accounts products activitypos"},
    {6, 6, "clients accounts perfmonthlyirr"},
    {7, 7, "clients clntudf clntudf2 billing"},
    {8, 8, "clients billing feeallocation"},
    {9, 9, "reminder"},
    {10, 10, "clients clntudf clntudf2 projects projudf"},
    {11, 11, "clients projects phases projschedule"},
    {12, 12, "clients projects reldocs"},
    {13, 13, "clients projects relppleprojects"},
    {14, 14, "products produdf"},
    {15, 15, "clients clntudf clntudf2 accounts acctudf"},
    {16, 16, "clients accounts trans"},
    {17, 17, "clients accounts balance"},
    {18, 18, "clients accounts reldocs"},
    {19, 19, "clients accounts relppleaccounts"},
    {20, 20, "products split"},
    {21, 21, "products price"},
    {22, 22, "empbudgets"},
    {23, 23, "clients billing empfeeallocation"},
    {25, 25, "clients billing accbudgets"},
    {26, 26, "clients billing retainer"},
    {27, 27, "clientswithaddresses billing activity invoice charges"},
    {28, 30, invoiceForm},
    {31, 31, "clientswithaddresses billing retainer"},
    {32, 33, "schedule"},
    {34, 34, "lists phases listschedule"},
    {35, 35, chargesOfInvoices},
    {36, 36, "clients billing invoice"},
    {37, 38, chargesOfInvoices},
    {40, 40, chargesOfInvoices},
    {41, 43, "clients billing charges"},
    {44, 44, "clients billing openinvoices"},
    {45, 45, "clients billing"},
    {46, 46, "clients billing billtrans"},
    {47, 47, "clients billing payments"},
    {48, 48, "clients billing payments disburse"},
    {49, 50, "clients accounts products capitalpos"},
    {51, 51, "clients accounts products incomepos"},
    {52, 52, "clients accounts products maturitypos"},
    {53, 53, "clients accounts products cashaccounting"},
    {54, 54, "clients accounts products holdings"},
    {55, 57, openPositions},
    {58, 59, "clients accounts perffees"},
    {60, 60, "tradeblotter"},
    {61, 61, openPositions},
    {62, 62, "clients accounts products amortized"},
    {63, 66, openPositions},
    {67, 67, "clients accounts products holdings"},
    {68, 68, "clients accounts products amortized"},
    {69, 70, openPositions},
    {71, 72, "clients accounts assetperffees"},
    {73, 73, "clients accounts products closedposamort"},
    {74, 75, "clients accounts products perfsecy"},
    {76, 79, model},
    {100, 100, "clients accounts valuechanges"},
    {101, 101, "clients accounts assetalloc"},
    {102, 102, "clients accounts managedassets"},
    {103, 103, "clients accounts valuechanges"},
    {104, 104, "clients accounts sigflow"},
    {105, 105, "clients accounts srcanduse"},
    {106, 106, "clients accounts products xref"},
    {107, 107, "clients accounts products heldbefore"},
    {108, 108, openPositions},
    {109, 110, "clients accounts products matexp"},
    {111, 111, "clients accounts grpperf"},
};

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it. Null means the code falls into a gap between the ranges.
const TypeRow* rowOf(ReportKind type)
{
    const int c = code(type);
    for (const TypeRow& row : typeRows) {
        if (c >= row.first && c <= row.last)
            return &row;
    }
    return nullptr;
}

} // namespace

QStringList ReportTypeMapKeys(ReportKind type)
{
    const TypeRow* row = rowOf(type);
    // Type 34 gives the three keys `lists`, `phases` and `listschedule`, in that order.
    return row ? QString::fromLatin1(row->keys).split(u' ') : QStringList();
}

void AddReportTypeMaps(const ReportFieldMaps& maps, ReportFieldPicker& target, ReportKind type)
{
    // Looking up and handing over stay two separate loops: in one loop, a missing third map would
    // be noticed after the first two had already reached the picker.
    std::vector<std::shared_ptr<const catalog::FieldMap>> offered;
    for (const QString& key : ReportTypeMapKeys(type)) {
        auto map = maps.sharedMap(key);
        if (!map)
            throw catalog::CatalogError(catalog::CatalogError::Kind::NotAvailable,
                                        QStringLiteral("The report field catalogue has no map %1").arg(key));
        offered.push_back(std::move(map));
    }
    for (auto& map : offered)
        target.AddMap(std::move(map));
}

void AddReportTypeMaps(ReportFieldPicker& target, ReportKind type)
{
    AddReportTypeMaps(sessionReportFieldMaps(), target, type);
}

} // namespace tavrell::reports
