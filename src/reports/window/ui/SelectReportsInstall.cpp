/*
 * Installs the program's answer to a request for a report run as one closure in the shell's
 * services. The closure gathers the items, shows the selection, and returns true just for a run
 * that a report window should show. A print-only run is carried out inside it.
 */
#include "reports/window/ui/SelectReportsInstall.h"
#include "reports/window/ui/ReportSelectionWindowsHelp.h"

#include "reports/window/ui/SelectReports.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "reports/window/ui/SelectedReportsPrint.h"
#include "shell/ReportParameters.h"
#include "shell/ShellServices.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"

namespace tavrell::reports {

void installReportSelection(shell::ProgramContext& program)
{
    addReportSelectionWindowsHelp();
    (void)program;
    shell::shellServices().selectReports = [](QVariant& group, bool fromView,
                                              std::shared_ptr<shell::ReportParameters>& params, QObject* source,
                                              int userId, bool showPrint) {
        // Looked up at each request, so the closure holds no window pointer that could go stale.
        QWidget* owner = shell::frmMain::current();
        SelectReportsRequest request{.askObject = fromView, .caller = source, .userId = userId,
                                     .showPrint = showPrint, .owner = owner};
        // Items the asking view handed over with its request.
        if (params)
            params->GetItems(request.names, request.ids);
        // The items were copied into `request` above because this call replaces `params` with a
        // new object before it shows the dialog.
        if (!SelectReports(ReportSelectServices::program(owner), group, request, params))
            return false;
        if (!params->PrintOnly)
            return true;
        // A print-only run is printed here: there is no window to open for it.
        PrintSelectedReports(*params, programRunServices(), ReportOutputServices::program(owner));
        // To the caller this looks the same as a cancelled dialog; the number of reports printed
        // is not passed on.
        return false;
    };
}

} // namespace tavrell::reports
