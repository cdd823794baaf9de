/*
 * Answers questions about a report from its group and type codes through fixed tables, keeping no
 * state between calls. The rights check takes the flags that ReportRights::of copies out of the
 * rights table and compares them with the right rightOf gives for a type code. The selection,
 * chart and tab rules switch on the group and look at the type only inside the Other group.
 * GetGroupForTab is the reverse of ReportGroupTab and calls it, so a change to the tab numbers is
 * made in one place.
 */
#include "reports/model/ReportKindRules.h"

#include "foundation/Rights.h"
#include "reports/model/ReportDef.h"

#include <initializer_list>
#include <utility>

namespace tavrell::reports {

namespace {


using Range = std::pair<int, int>;

// Both ends of a range count, so a single code is written as a pair such as {9, 9}.
bool inAny(int value, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges)
        if (value >= r.first && value <= r.second)
            return true;
    return false;
}

// The ranges do not overlap, so the order of the tests does not matter. A code in none of them,
// such as 39, gives no right, which CanUseReportType turns into a refusal.
std::optional<Right> rightOf(int type)
{
    if (inAny(type, {{0, 2}}))
        return Right::Contacts;
    if (inAny(type, {{3, 6}, {15, 19}, {49, 59}, {61, 79}, {100, 111}}))
        return Right::Accounts;
    if (inAny(type, {{7, 8}, {22, 23}, {25, 31}, {35, 38}, {40, 48}}))
        return Right::BillingAccounts;
    if (inAny(type, {{10, 13}}))
        return Right::Projects;
    if (inAny(type, {{9, 9}, {32, 33}}))
        return Right::PlannerAndScheduling;
    if (type == 34)
        return Right::ListsAndMarketing;
    if (inAny(type, {{14, 14}, {20, 21}}))
        return Right::Products;
    return std::nullopt;
}

} // namespace

ReportRights ReportRights::of(const RightsTable& rights)
{
    ReportRights r;
    for (int i = 0; i < int(r.granted.size()); ++i)
        r.granted[std::size_t(i)] = rights.granted(i);
    return r;
}

void GetReportSelectionType(ReportGroupKind group, ReportKind type, ReportSelection& selection)
{
    selection.allowsMany = true;
    const auto set = [&selection](bool period, ReportItemKind items) {
        selection.takesPeriod = period;
        selection.itemKind = items;
    };
    switch (group) {
    case ReportGroupKind::Contact:
        set(false, ReportItemKind::Contacts);
        break;
    case ReportGroupKind::Project:
        set(false, ReportItemKind::Projects);
        break;
    case ReportGroupKind::Billing:
        set(true, ReportItemKind::BillingAccounts);
        break;
    case ReportGroupKind::Account:
        set(false, ReportItemKind::InvestmentAccounts);
        break;
    case ReportGroupKind::Portfolio:
    case ReportGroupKind::Managerial:
        set(true, ReportItemKind::InvestmentAccounts);
        break;
    case ReportGroupKind::Product:
        set(false, ReportItemKind::Products);
        break;
    case ReportGroupKind::Other:
        // The type decides here: 22 and 23 both run over employees, but 23 also takes a period and
        // clears allowsMany, which was set to true above.
        switch (code(type)) {
        case 22:
            set(false, ReportItemKind::Employees);
            break;
        case 23:
            set(true, ReportItemKind::Employees);
            selection.allowsMany = false;
            break;
        case 34:
            set(false, ReportItemKind::MarketingLists);
            break;
        case 45:
            set(false, ReportItemKind::RetainerBook);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool CanUseReportType(ReportKind type, const ReportRights& rights)
{
    // Type 60 needs two rights at once, which rightOf cannot express. Its ranges skip 60, so
    // without this test the type would be refused to everyone.
    if (code(type) == 60)
        return rights.has(Right::Products) && rights.has(Right::Accounts);
    const std::optional<Right> right = rightOf(code(type));
    return right && rights.has(*right);
}

bool ReportAllowsCharts(ReportGroupKind group, ReportKind type)
{
    switch (group) {
    case ReportGroupKind::Billing:
    case ReportGroupKind::Account:
    case ReportGroupKind::Portfolio:
    case ReportGroupKind::Product:
        return true;
    case ReportGroupKind::Other:
        return code(type) == 22 || code(type) == 23;
    default:
        return false;
    }
}

bool ReportAllowsCharts(const ReportDef& definition)
{
    return ReportAllowsCharts(definition.ReportGroup(), definition.ReportType());
}

bool IsFormReportGroup(ReportGroupKind group)
{
    const int g = code(group);
    return (g >= 8 && g <= 14) || g == 16;
}

int ReportGroupTab(ReportGroupKind group)
{
    // Groups 1-7 and 8-14 both map to tabs 0-6, and 15 and 16 both to tab 7. A tab number
    // therefore names a group only together with its tab set.
    const int g = code(group);
    if (g >= 1 && g <= 7)
        return g - 1;
    if (g >= 8 && g <= 14)
        return g - 8;
    if (g == 15 || g == 16)
        return 7;
    return -1;
}

ReportGroupKind GetGroupForTab(int tab, bool advanced)
{
    // Tab 2 gives group 3 in the Standard set (3 - 1) and group 10 in the Advanced set (10 - 8).
    for (int g = 0; g < ReportGroupCount; ++g) {
        const ReportGroupKind group{g};
        if (IsFormReportGroup(group) == advanced && ReportGroupTab(group) == tab)
            return group;
    }
    return ReportGroupKind::Internal;
}

PerspectiveCategory GetPerspectiveCategory(ReportKind type)
{
    // The three lists share no code, and one in none of them, such as 60, ends as None.
    const int t = code(type);
    if (inAny(t, {{3, 4}, {52, 52}, {55, 57}, {61, 66}, {68, 68}, {73, 73}}))
        return PerspectiveCategory::OpenClosed;
    if (inAny(t, {{5, 5}, {49, 51}, {53, 54}, {67, 67}, {69, 70}, {74, 74}}))
        return PerspectiveCategory::Activity;
    if (inAny(t, {{6, 6}, {58, 59}, {71, 72}, {75, 79}}))
        return PerspectiveCategory::Other;
    return PerspectiveCategory::None;
}

} // namespace tavrell::reports
