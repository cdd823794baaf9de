/*
 * Prints the chosen reports one after the other through `ReportOutput`, with the output services
 * wrapped so that the printer question is asked once and its answer replayed. When the answer is a
 * PDF file, the wrapped services collect the pages, and the file is written as one document after
 * the loop. Marking invoices as mailed waits for that write. The outer loop goes over the passes,
 * the inner one over the report ids.
 */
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
#include "reports/render/InvoiceMailing.h"
#include "reports/render/ui/ReportChartDrawer.h"
#include "shell/ReportParameters.h"

#include <QPrinter>

namespace tavrell::reports {

// The wrapped services capture this call's locals by reference, so nothing that keeps them may
// outlive the call.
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
    bool collate = true;
    QPrinter::PageOrder order = QPrinter::FirstPageFirst;
    // A choice of a file makes the run one document in that file: printed
    // report by report, each would write the file anew over the one before.
    QString fileName;
    std::vector<ReportPage> filePages;
    int deferred = 0;
    ReportOutputServices once = output;
    // The first call goes to the caller's dialog and stores the answer; later calls write it onto
    // the new printer without asking. With three reports the user sees one question, and reports
    // two and three take over its printer, copies and page order.
    once.printDialog = [&](QPrinter& printer, int pageCount) {
        if (!chosen) {
            // A missing `printDialog` counts as a refusal, which ends the run.
            chosen = output.printDialog && output.printDialog(printer, pageCount);
            printerName = printer.printerName();
            copies = printer.copyCount();
            collate = printer.collateCopies();
            order = printer.pageOrder();
            if (printer.outputFormat() == QPrinter::PdfFormat)
                fileName = printer.outputFileName();
            return *chosen;
        }
        if (*chosen) {
            if (!fileName.isEmpty()) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(fileName);
            } else if (!printerName.isEmpty()) {
                printer.setPrinterName(printerName);
            }
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            printer.setPageOrder(order);
            // A page range chosen for the first report refers to its pages, so later reports print
            // in full.
            printer.setPrintRange(QPrinter::AllPages);
        }
        return *chosen;
    };
    // With a file chosen this reports success although nothing is written yet. `deferred` counts
    // such reports so that a failed write can take them off the result.
    once.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
        if (fileName.isEmpty())
            return output.print && output.print(printer, pages);
        filePages.insert(filePages.end(), pages.begin(), pages.end());
        ++deferred;
        return true;
    };
    // Invoices printed into the run's file are mailed only once the file is
    // written: marked as each report went into it, a file that then could
    // not be written left them marked mailed under "could not be printed".
    QList<int> mailedWithFile;
    // The caller's own `markMailed` goes first; without it the database and stamps are used, and
    // with neither nothing is marked.
    const auto markMailed = [&output](const QList<int>& invoices) {
        if (output.markMailed)
            output.markMailed(invoices);
        else if (output.db && output.stamps)
            MarkInvoicesMailed(*output.db, *output.stamps, invoices);
    };
    once.markMailed = [&](const QList<int>& invoices) {
        if (fileName.isEmpty())
            markMailed(invoices);
        else
            mailedWithFile << invoices;
    };

    // Three items and two reports give three passes and up to six prints; with `Aggregate` they
    // give one pass and two. Passes go item by item, so the reports on one item come out together.
    const bool eachItem = params.PrintOnly && !params.Aggregate && items > 1;
    const int passes = eachItem ? items : 1;
    int printed = 0;
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass works on its own copy, so narrowing it to one item leaves `params` whole for
        // the next pass.
        shell::ReportParameters one = params;
        one.CurrentNumber = pass;
        if (eachItem)
            one.SetItems({names.value(pass)}, {ids.value(pass)});
        for (int reportId : reportIds) {
            // `chosen` stays empty until a report has reached the printer question, so reports
            // that fail before it do not stop the run; a refusal does.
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
    if (!filePages.empty()) {
        // The printer that took the answer was lent by a `ReportOutput` of the loop, so the stored
        // settings are applied to a new one.
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(fileName);
        file.setCopyCount(copies);
        file.setCollateCopies(collate);
        file.setPageOrder(order);
        if (!output.print || !output.print(file, filePages)) {
            AppMsgBox(QStringLiteral("The report could not be printed."), vbOKOnly | vbExclamation);
            // The loop counted reports whose pages were merely collected: with four of them and a
            // failed write the result goes from 4 to 0.
            printed -= deferred;
        } else if (!mailedWithFile.isEmpty()) {
            try {
                // The file is already written here, so a failure to mark is told but does not
                // lower the count.
                markMailed(mailedWithFile);
            } catch (const std::exception& e) {
                AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
            }
        }
    }
    return printed;
}

} // namespace tavrell::reports
