#include "reports/window/ui/SelectedReportsPrint.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportGroups.h"
#include "reports/render/CatalogueFieldSource.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "shell/ReportParameters.h"

#include <QPrinter>

namespace tavrell::reports {

SessionReportRunServices::SessionReportRunServices()
{
    BuildReportFieldMaps();
    const Session& session = currentSession();
    DBase& db = DBase::Current();
    m_fields = std::make_unique<CatalogueFieldSource>(sessionReportFieldMaps());
    m_choices = std::make_unique<ChoiceCache>(db);
    m_charts = std::make_unique<ReportChartDrawer>();
    m_services.db = &db;
    m_services.maps = &sessionReportFieldMaps();
    m_services.fields = m_fields.get();
    m_services.visibility = Visibility::of(session);
    m_services.choices = m_choices.get();
    m_services.options = &sessionOptions();
    m_services.charts = m_charts.get();
    m_services.definition = [](ReportGroupKind group, qint32 reportId) -> ReportDef& {
        return reportGroups().LoadReportGroup(group).ItemByID(reportId);
    };
    m_services.schedule.session = &session;
    m_services.runInfo.employeeName = session.VisibleUsers.isEmpty() ? QString() : session.VisibleUsers.first().Name;
    const CompanyInfo& company = session.companyInfo;
    m_services.runInfo.companyName = company.CompanyName;
    m_services.runInfo.address = company.Address;
    m_services.runInfo.phoneNumber = company.companyphone;
    m_services.runInfo.faxNumber = company.companyfax;
    m_services.runInfo.email = company.companyemail;
    m_services.runInfo.webAddress = company.companywebsite;
    if (!company.Disclaimer.isEmpty())
        m_services.runInfo.disclaimer = company.Disclaimer;
}

SessionReportRunServices::~SessionReportRunServices() = default;

int PrintSelectedReports(const shell::ReportParameters& params, const ReportRunServices& run,
                         const ReportOutputServices& output)
{
    QStringList names;
    QList<int> ids;
    const int items = params.GetItems(names, ids);
    QList<int> reportIds;
    params.GetReportIDs(reportIds);

    // The printer is chosen once for the whole run; later reports print on that choice.
    std::optional<bool> chosen;
    QString printerName;
    int copies = 1;
    ReportOutputServices once = output;
    once.printDialog = [&](QPrinter& printer, int pageCount) {
        if (!chosen) {
            chosen = output.printDialog && output.printDialog(printer, pageCount);
            printerName = printer.printerName();
            copies = printer.copyCount();
            return *chosen;
        }
        if (*chosen) {
            if (!printerName.isEmpty())
                printer.setPrinterName(printerName);
            printer.setCopyCount(copies);
            printer.setPrintRange(QPrinter::AllPages);
        }
        return *chosen;
    };

    const bool eachItem = params.PrintOnly && !params.Aggregate && items > 1;
    const int passes = eachItem ? items : 1;
    int printed = 0;
    for (int pass = 0; pass < passes; ++pass) {
        shell::ReportParameters one = params;
        one.CurrentNumber = pass;
        if (eachItem)
            one.SetItems({names.value(pass)}, {ids.value(pass)});
        for (int reportId : reportIds) {
            if (chosen && !*chosen)
                return printed;
            try {
                ReportRun report(run);
                if (!report.Start(params.ReportGroup, reportId, one))
                    continue;
                ReportOutput out(report, once);
                if (out.tbPrint())
                    ++printed;
            } catch (const std::bad_alloc&) {
                AppMsgBox(QStringLiteral("There is not enough memory to complete the reporting operation.  Please "
                                         "limit the scope and/or number of reports and try again"),
                          vbOKOnly | vbCritical);
            } catch (const std::exception& e) {
                AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
            }
        }
    }
    return printed;
}

} // namespace tavrell::reports
