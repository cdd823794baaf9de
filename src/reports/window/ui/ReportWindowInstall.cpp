/*
 * Wires the report window into the program: what a report run reads, the callbacks the window
 * works through, and its registration as a view. Control runs from the view factory to
 * ReportWindowServices::program(), whose newReport callback calls programRunServices() afresh for
 * each report. The designer hooks and the gatherers live in function-local statics shared by all
 * callers. Optional callbacks are decided when the window's services are put together, so the
 * hooks and the shell's report selection must be set before a window is created.
 */
#include "reports/window/ui/ReportWindowInstall.h"

#include "activities/ActivityQuery.h"
#include "foundation/AppMsgBox.h"
#include "activities/DaySchedule.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ui/ReportRuns.h"
#include "reports/render/CatalogueFieldSource.h"
#include "reports/render/ui/ObjectiveChoice.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "reports/render/ui/Reports.h"
#include "reports/window/ui/ReportParent.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ReportParameters.h"
#include "shell/ShellServices.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmMain.h"

#include <QApplication>

#include <exception>

namespace tavrell::reports {

namespace {

// Being a function-local static, the hooks are built on first use, so an install function can set
// them whatever the initialization order of other files.
ReportDesignerHooks& designerHooks()
{
    static ReportDesignerHooks hooks;
    return hooks;
}

} // namespace

// Replaces the whole set, so a hook left empty in the argument clears the one set before.
// Callbacks already handed to a window read the hooks when called and need them still filled then.
void setReportDesigner(ReportDesignerHooks hooks)
{
    designerHooks() = std::move(hooks);
}

const ReportDesignerHooks& reportDesigner()
{
    return designerHooks();
}

ReportGatherers& programReportGatherers()
{
    static ReportGatherers gatherers;
    return gatherers;
}

ReportRunServices programRunServices()
{
    // Runs on each call, before the maps are used. The two statics below are made in the first
    // call only and stay alive for the services objects that hold their addresses.
    BuildReportFieldMaps();
    static const CatalogueFieldSource fields(sessionReportFieldMaps());
    static const ReportChartDrawer charts;
    const Session& session = currentSession();
    ReportRunServices s;
    s.db = &DBase::Current();
    s.maps = &sessionReportFieldMaps();
    s.fields = &fields;
    s.visibility = shell::recordAccess().visibility();
    s.choices = &sessionChoices();
    s.options = &sessionOptions();
    // Returning a reference leaves no way to say that an id is missing; the window's own
    // definition callback tests for the id and returns null instead.
    s.definition = [](ReportGroupKind group, qint32 id) -> ReportDef& {
        return reportGroups().LoadReportGroup(group).ItemByID(id);
    };
    s.charts = &charts;
    s.gatherers = &programReportGatherers();
    s.selectObjective = [](int defaultObjective) {
        return SelectInvestmentObjective(sessionChoices(), defaultObjective, QApplication::activeWindow());
    };
    const CompanyInfo& company = session.companyInfo;
    s.runInfo.employeeName = session.CurrentLogon;
    s.runInfo.disclaimer = company.Disclaimer;
    s.runInfo.companyName = company.CompanyName;
    s.runInfo.address = company.Address;
    s.runInfo.phoneNumber = company.companyphone;
    s.runInfo.faxNumber = company.companyfax;
    s.runInfo.email = company.companyemail;
    s.runInfo.webAddress = company.companywebsite;
    // The session is passed by address, whereas the activity options and schedule settings are
    // read at this point, once for each services object.
    s.schedule.session = &session;
    s.schedule.options = activities::ActivityOptions::read(sessionOptions());
    s.schedule.settings = activities::ScheduleSettings::read(sessionOptions());
    return s;
}

ReportWindowServices ReportWindowServices::program()
{
    ReportWindowServices s;
    s.newReport = [](QWidget* parent) { return new Reports(programRunServices(), parent); };
    // A group that cannot be read names no reports: the window then shows
    // what it has, and the failure is told where the group is listed.
    s.definition = [](ReportGroupKind group, qint32 id) -> ReportDef* {
        try {
            ReportGroup& loaded = reportGroups().LoadReportGroup(group);
            // Testing contains first makes null mean that the group has no such report. Otherwise
            // the pointer leads to the object ItemByID refers to, not to a copy made here.
            return loaded.contains(id) ? &loaded.ItemByID(id) : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    s.standards = [](ReportGroupKind group, QStringList& names, QList<qint32>& ids) {
        try {
            reportGroups().LoadReportGroup(group).GetStandards(names, ids, 0);
        } catch (const std::exception& e) {
            // The exception ends here: the caller carries on with whatever the two lists held when
            // it was thrown.
            AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbExclamation);
        }
    };
    s.fillReportsMenu = [](shell::ReportMenus& menus, ReportGroupKind group) {
        ReportRuns().FillReportsMenu(menus, group, 0, true);
    };
    // The report selection is the program's only when it offers one.
    if (shell::shellServices().selectReports) {
        s.selectReports = [](ReportGroupKind group, QObject* caller, int userId)
            -> std::shared_ptr<shell::ReportParameters> {
            QVariant chosenGroup = code(group);
            std::shared_ptr<shell::ReportParameters> params;
            // A negative userId stands for a call from the view: -1 passes true here, 0 or 7
            // passes false. A false result gives null even if params was filled.
            if (!shell::shellServices().selectReports(chosenGroup, userId < 0, params, caller, userId, false))
                return nullptr;
            return params;
        };
        s.moreReports = [](ReportGroupKind group, QObject* caller, int userId) {
            if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
                dispatcher->OpenReportWindow(
                    {.reportGroup = code(group), .fromView = userId < 0, .source = caller, .userId = userId});
        };
    }
    // The hook's presence is tested now, but the hook itself is fetched at each call, as is the
    // main window that owns the designer.
    if (reportDesigner().editReport) {
        s.formatReport = [](ReportDef& definition) {
            return reportDesigner().editReport(definition, shell::frmMain::current());
        };
    }
    // Without this callback formatGraph does nothing, and addGraph can keep only a default
    // portfolio chart that has points to draw.
    if (reportDesigner().editGraph) {
        s.editGraph = [](TSChart& chart, const ReportDef& definition, catalog::RptContainer* data) {
            return reportDesigner().editGraph(chart, definition, data, shell::frmMain::current());
        };
    }
    s.mayFormat = [](const ReportDef& definition) {
        // The id is trimmed before the comparison, so " 0 " counts as global, while "12" or an
        // empty id counts as personal.
        const bool global = definition.UserID().trimmed() == QLatin1String("0");
        // Global definitions need the right to global reports, personal ones to one's own.
        return currentSession().Rights(global ? Right::CreateDeleteGlobalReports : Right::CreateDeletePersonalReports);
    };
    s.options = &sessionOptions();
    return s;
}

void installReportWindow(shell::ProgramContext& program)
{
    // The report window's page; it leads on to the designer's own page.
    shell::HelpTopics::instance().add({QStringLiteral("Reports"), QUrl(QStringLiteral("qrc:/help/reports.html")),
                                       {shell::viewKindInfo(ViewKind::Reports).helpContext}});
    // Only the factory is stored here; the window's services are gathered each time it runs, so a
    // designer set after this call still counts for windows created later.
    program.views().add(ViewKind::Reports, [](QWidget* parent) -> shell::ChildView* {
        return new ReportParent(ReportWindowServices::program(), parent);
    });
}

} // namespace tavrell::reports
