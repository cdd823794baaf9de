/*
 * Starts reports for given items and lists them in menus. Both kinds of run take the same path:
 * load the group, check the reports against the user's rights, build parameters from the saved
 * period, add the report ids and pass the result to the window opener. The opener and the
 * availability checks are functions given from outside, which keeps the runs apart from the
 * program's window dispatcher. `loadedGroups` comes first in each path, because it turns a load
 * error into a message.
 */
#include "reports/model/ui/ReportRuns.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ReportPeriods.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/WindowDispatcher.h"

#include <QAction>
#include <QMenu>

namespace tavrell::reports {

namespace {

// Without a dispatcher or parameters this is false, which `RunReportForItems` passes on as
// "nothing opened".
bool openInProgram(std::shared_ptr<shell::ReportParameters> params)
{
    shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
    return dispatcher && params
        && dispatcher->OpenReportWindow({.reportGroup = params->ReportGroup, .direct = true, .params = params});
}

bool programHasReportSelection()
{
    const shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
    return dispatcher && dispatcher->canOpen(ViewKind::Reports);
}

} // namespace

ReportRuns::ReportRuns()
    // A user without the Reports right is not offered reports the window would refuse.
    : ReportRuns(reportGroups(), sessionOptions(), openInProgram, shell::ReportsOffered)
{
    // The constructor delegated to leaves this check at its default, which always says yes; the
    // program's own runs ask the dispatcher instead.
    m_selectionAvailable = programHasReportSelection;
}

ReportRuns::ReportRuns(ReportGroups& groups, const OptionsStore& options, WindowOpener open,
                       std::function<bool()> windowAvailable)
    : m_groups(&groups), m_options(&options), m_open(std::move(open)), m_windowAvailable(std::move(windowAvailable))
{
}

// Null means the user has already seen the error, so a caller just stops and shows no second
// message.
ReportGroups* ReportRuns::loadedGroups(ReportGroupKind group)
{
    try {
        m_groups->LoadReportGroup(group);
        return m_groups;
    } catch (const ReportError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    return nullptr;
}

std::shared_ptr<shell::ReportParameters> ReportRuns::periodParameters(ReportGroupKind group, const QStringList& names,
                                                                      const QList<int>& ids) const
{
    // These are the starting values for `GetSavedPeriod`, which takes them by reference.
    ReportPeriodKind kind = ReportPeriodKind::InceptionToDate;
    QDateTime start;
    QDateTime end;
    GetSavedPeriod(*m_options, kind, start, end);
    // The saved kind has to be read before this call, as the dates are worked out from it.
    // `m_today` stays invalid until `setToday` is called, and the current date is used until then.
    GetPeriodDates(kind, m_today.isValid() ? m_today : QDate::currentDate(), start, end);
    auto params = std::make_shared<shell::ReportParameters>();
    params->StartDate = start;
    params->EndDate = end;
    params->PeriodType = code(kind);
    // The window is opened for the group the parameters name.
    params->ReportGroup = code(group);
    params->SetItems(names, ids);
    return params;
}

int ReportRuns::PrintDefaultReports(ReportGroupKind group, const QStringList& names, const QList<int>& ids,
                                    bool printOnly)
{
    ReportGroups* groups = loadedGroups(group);
    if (!groups)
        return 0;
    const ReportGroup& loaded = groups->LoadReportGroup(group);
    QList<qint32> defaults;
    if (loaded.GetDefaults(defaults) <= 0)
        return 0;
    const ReportRights rights = groups->rights();
    // Filtering comes before the second empty check: a group whose defaults are all barred to this
    // user returns 0, just like a group without defaults.
    defaults.removeIf([&](qint32 id) { return !CanUseReportType(loaded.ItemByID(id).ReportType(), rights); });
    if (defaults.isEmpty())
        return 0;
    auto params = periodParameters(group, names, ids);
    params->SetReportIDs(defaults);
    if (printOnly) {
        params->PrintOnly = true;
        params->Aggregate = true;
    }
    if (m_open)
        m_open(params);
    return int(defaults.size());
}

bool ReportRuns::RunReportForItems(ReportGroupKind group, const QStringList& names, const QList<int>& ids,
                                   qint32 reportId)
{
    ReportGroups* groups = loadedGroups(group);
    if (!groups)
        return false;
    const ReportGroup& loaded = groups->LoadReportGroup(group);
    // This test guards `ItemByID` below; the id may come from a menu filled before the report was
    // deleted.
    if (!loaded.contains(reportId)) {
        AppMsgBox(QStringLiteral("The report could not be found. It may have been deleted."), vbOKOnly | vbExclamation);
        return false;
    }
    const ReportDef& definition = loaded.ItemByID(reportId);
    if (!CanUseReportType(definition.ReportType(), groups->rights())) {
        AppMsgBox(QStringLiteral("You do not have the rights to run the report \"%1\".").arg(definition.Name()),
                  vbOKOnly | vbExclamation);
        return false;
    }
    auto params = periodParameters(group, names, ids);
    params->SetReportIDs({reportId});
    return m_open && m_open(params);
}

void ReportRuns::FillReportsMenu(shell::ReportMenus& menu, ReportGroupKind group, int subType, bool inReportWindow)
{
    if (!menu.mnReports)
        return;
    if (!inReportWindow && !(m_windowAvailable && m_windowAvailable())) {
        // Without a report window a listed report could not run.
        menu.mnReports->menuAction()->setVisible(false);
        return;
    }
    ReportGroups* groups = loadedGroups(group);
    QStringList names;
    QList<qint32> ids;
    // A group that failed to load counts as having 0 reports, so the code below still runs and
    // clears the slots left from an earlier filling.
    const int n = groups ? groups->LoadReportGroup(group).GetStandards(names, ids, subType) : 0;

    // Slots count from 0, so 9 is the last of the ten a view lists.
    int lastSlot = 9;
    if (!inReportWindow) {
        menu.mnReports->menuAction()->setVisible(true);
        // "&More Reports..." opens the report selection, when the program has one.
        const bool selection = m_selectionAvailable && m_selectionAvailable();
        if (menu.separator)
            menu.separator->setVisible(selection);
        if (menu.moreReports)
            menu.moreReports->setVisible(selection);
    } else {
        if (menu.separator)
            menu.separator->setVisible(false);
        if (menu.moreReports)
            menu.moreReports->setVisible(false);
        // The loop ends only because each added slot lengthens the unbroken run that
        // `CountMenuItems` counts.
        while (CountMenuItems(menu) < n)
            menu.addReportSlot();
        lastSlot = CountMenuItems(menu) - 1;
    }
    lastSlot = std::min(lastSlot, CountMenuItems(menu) - 1);
    // With ten slots and 12 reports, `top` is 9 and nothing is cleared. With 3 reports, `top` is 2
    // and slots 9 down to 3 are emptied.
    const int top = std::min(n - 1, lastSlot);
    for (int i = 0; i <= top; ++i)
        shell::SetMenuItem(menu.mnShowReports, i, plainMenuText(names[i]), QString::number(ids[i]));
    for (int i = lastSlot; i >= n && i >= 0; --i)
        shell::SetMenuItem(menu.mnShowReports, i, QString(), QString());
}

int CountMenuItems(const shell::ReportMenus& menu)
{
    // A gap ends the count: with slots 0, 1 and 3 set, the result is 2.
    int count = 0;
    while (count < menu.mnShowReports.size() && menu.mnShowReports[count])
        ++count;
    return count;
}

} // namespace tavrell::reports
