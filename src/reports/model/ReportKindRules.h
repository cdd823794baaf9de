#pragma once

#include "foundation/Rights.h"
#include "reports/model/ReportKinds.h"

#include <array>
#include <initializer_list>

namespace tavrell {
class RightsTable;
}

namespace tavrell::reports {

class ReportDef;

/// The root rights of the logged-on user that decide which report types
/// they may use, by right index: 0 "Contacts", 1 "Accounts", 2 "Billing
/// Accounts", 3 projects, 4 "Planner and Scheduling", 5 "Lists and
/// Marketing", 6 "Products".
struct ReportRights {
    std::array<bool, 7> granted{};

    bool has(Right right) const
    {
        const int index = rightIndex(right);
        return index >= 0 && index < int(granted.size()) && granted[std::size_t(index)];
    }
    /// The root rights of a session's rights table.
    static ReportRights of(const RightsTable& rights);
    /// Exactly the rights listed (indexes 0 to 6).
    static ReportRights granting(std::initializer_list<int> rights)
    {
        ReportRights r;
        for (int i : rights)
            if (i >= 0 && i < int(r.granted.size()))
                r.granted[std::size_t(i)] = true;
        return r;
    }
};

/// What the report selection asks of a report: whether a period applies,
/// what its items are and whether several items may be chosen.
struct ReportSelection {
    bool takesPeriod = false;
    ReportItemKind itemKind = ReportItemKind::Contacts;
    bool allowsMany = true;
};

/// Sets `selection` for a report of `group` and `type`. Always sets
/// allowsMany (false only for the "Employee Income Allocation" report);
/// for groups and types without a rule, takesPeriod and itemKind keep the
/// values the caller gave.
void GetReportSelectionType(ReportGroupKind group, ReportKind type, ReportSelection& selection);

/// Whether a user with `rights` may use reports of `type`; types without a
/// rule (24, 39, 80-99 and any outside 0-111) need a right nobody holds.
bool CanUseReportType(ReportKind type, const ReportRights& rights);

/// Whether reports of the group and type may hold charts.
bool ReportAllowsCharts(ReportGroupKind group, ReportKind type);
bool ReportAllowsCharts(const ReportDef& definition);

/// True for the groups of the Advanced tab set (8-14 and 16).
bool IsFormReportGroup(ReportGroupKind group);

/// The tab of the report selection that shows a group; -1 for Internal.
int ReportGroupTab(ReportGroupKind group);

/// The group shown on a tab of the Standard or the Advanced set; Internal
/// for a tab that shows none.
ReportGroupKind GetGroupForTab(int tab, bool advanced);

/// The submenu of the report window's portfolio perspectives that lists a report type.
enum class PerspectiveCategory : qint32 {
    None = 0,        ///< listed under "Other" as well
    OpenClosed = 1,  ///< "Open/Closed"
    Activity = 2,    ///< "Activity"
    Other = 3,       ///< "Other"
};
PerspectiveCategory GetPerspectiveCategory(ReportKind type);

// Whether a field type code holds numbers is IsNumericFieldType in
// foundation/FieldFormat.h, which the result tables share.

} // namespace tavrell::reports
