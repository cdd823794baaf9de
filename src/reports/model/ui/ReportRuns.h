#pragma once

#include "reports/model/ReportKinds.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrell {
class OptionsStore;
}
namespace tavrell::shell {
class ReportParameters;
struct ReportMenus;
} // namespace tavrell::shell

namespace tavrell::reports {

class ReportGroups;

/// What the views, the planner, the ledgers and the report window use to
/// start reports without the report selection: run a group's default
/// reports or one chosen report for given items, and fill a Reports menu
/// with a group's reports. A run takes the user's saved period, builds the
/// parameters and opens the report window directly.
///
/// Every report of a run is checked against the user's rights: outside the
/// Portfolio and Managerial groups a group holds reports of types the user
/// may not use. A group that cannot be loaded is reported to the user and
/// runs nothing.
class ReportRuns {
public:
    /// Opens report windows for filled parameters; true when one opened.
    using WindowOpener = std::function<bool(std::shared_ptr<shell::ReportParameters>)>;

    /// The program's runs: its groups, options and the window dispatcher.
    ReportRuns();
    /// Runs over `groups` and `options`; `open` opens the windows and
    /// `windowAvailable` says whether the program has a report window.
    ReportRuns(ReportGroups& groups, const OptionsStore& options, WindowOpener open,
               std::function<bool()> windowAvailable);

    /// Runs the group's default reports for the items; with `printOnly`
    /// prints them without preview, all items in one report. Returns the
    /// number of default reports the user may run (0 runs nothing: the
    /// caller then offers the report selection).
    int PrintDefaultReports(ReportGroupKind group, const QStringList& names, const QList<int>& ids, bool printOnly);
    /// Runs report `reportId` of the group for the items; false when nothing
    /// was opened (the report is gone, not the user's to run, or there is no
    /// report window).
    bool RunReportForItems(ReportGroupKind group, const QStringList& names, const QList<int>& ids, qint32 reportId);
    /// Lists the group's reports in the menu's slots. In a view (not
    /// `inReportWindow`) at most ten are listed, followed by the separator
    /// and "&More Reports..." (only when the report selection can open);
    /// while the program has no report window the view's Reports menu
    /// stays hidden. In the report window as many slots
    /// as the group needs are made and the separator and "&More Reports..."
    /// are hidden. Slots not needed are hidden. `subType` goes to the group's list.
    void FillReportsMenu(shell::ReportMenus& menu, ReportGroupKind group, int subType, bool inReportWindow);

    /// The date the saved period is applied to; today unless set.
    void setToday(const QDate& today) { m_today = today; }
    /// Whether "&More Reports..." can open the report selection; unset: offered.
    void setSelectionAvailable(std::function<bool()> available) { m_selectionAvailable = std::move(available); }

private:
    std::shared_ptr<shell::ReportParameters> periodParameters(ReportGroupKind group, const QStringList& names, const QList<int>& ids) const;
    ReportGroups* loadedGroups(ReportGroupKind group);

    ReportGroups* m_groups = nullptr;
    const OptionsStore* m_options = nullptr;
    WindowOpener m_open;
    std::function<bool()> m_windowAvailable;
    std::function<bool()> m_selectionAvailable = [] { return true; };
    QDate m_today;
};

/// The number of report slots of a menu: the unbroken run from slot 0.
int CountMenuItems(const shell::ReportMenus& menu);

} // namespace tavrell::reports
