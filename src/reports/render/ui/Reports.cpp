#include "reports/render/ui/Reports.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "performance/ui/frmQVH.h"
#include "positions/ui/frmMIA_Prices.h"
#include "reports/render/MaturitySchedule.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ReportOutput.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/SchedulePrintDialog.h"
#include "shell/ui/WindowDispatcher.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <exception>
#include <new>

namespace tavrell::reports {

namespace {

/// The run asks the group composite's criteria through the managerial
/// criteria dialog unless its owner chose another way.
ReportRunServices withCriteriaDialogs(ReportRunServices services, QWidget* owner)
{
    if (!services.compositeCriteria && services.db)
        services.compositeCriteria = [db = services.db, owner] {
            ChoiceCache choices(*db);
            return performance::askCompositeCriteria(*db, choices, owner);
        };
    // The daily schedule asks its options in the program's own dialog unless the caller brings one.
    if (!services.schedule.printOptions)
        services.schedule.printOptions = SchedulePrintOptionsDialog(owner);
    return services;
}

const QString OutOfMemoryText = QStringLiteral(
    "There is not enough memory to complete the reporting operation.  Please limit the scope and/or number of "
    "reports and try again");

/// The view a report hyperlink's record kind opens; Home for any other kind.
ViewKind viewOfLink(int kind)
{
    switch (RecordKind(kind)) {
    case RecordKind::Contact: return ViewKind::Contacts;
    case RecordKind::Project: return ViewKind::Projects;
    case RecordKind::Account: return ViewKind::Accounts;
    case RecordKind::BillingAccount: return ViewKind::Billing;
    case RecordKind::Product: return ViewKind::Products;
    default: return ViewKind::Home;
    }
}

/// The run shows the prices a run missed (a performance run's month ends,
/// a positions or model run's past end) over the report window, unless its
/// caller shows them its own way.
ReportRunServices withMissingPricesShown(ReportRunServices services, QWidget* window)
{
    if (!services.showMissingPrices)
        services.showMissingPrices = [window](const positions::MissingPriceList& list) {
            positions::showMissingPrices(list, window);
        };
    return services;
}

} // namespace

ReportPrintOut ReportPrintOut::program()
{
    ReportPrintOut out;
    out.choosePrinter = []() -> std::shared_ptr<QPrinter> {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get());
        return dialog.exec() == QDialog::Accepted ? printer : nullptr;
    };
    out.print = [](QPrinter& printer, const std::vector<ReportPage>& pages) { return PrintPages(printer, pages); };
    return out;
}

Reports::Reports(ReportRunServices services, QWidget* parent, ReportPrintOut printOut,
                 std::function<void(ViewKind, int)> openRecord)
    : QWidget(parent), m_run(withMissingPricesShown(withCriteriaDialogs(std::move(services), this), this)),
      m_printOut(std::move(printOut)), m_openRecord(std::move(openRecord))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = new ReportViewer(this);
    layout->addWidget(m_viewer);
    connect(m_viewer, &ReportViewer::hyperlinkClicked, this, &Reports::openLink);
}

Reports::~Reports()
{
    EndReport();
}

void Reports::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    emit busyChanged(busy);
}

bool Reports::StartReport(int& group, qint32 id, shell::ReportParameters& parameters)
{
    if (m_busy)
        return false;
    setBusy(true);
    HourglassOn();
    bool drop = false;
    try {
        showNothing();
        const bool attached = m_run.Start(group, id, parameters);
        drop = !attached;
        std::unique_ptr<ReportPaginator> printed;
        if (attached && parameters.PrintOnly)
            printed = printNow(parameters);
        show(attached, std::move(printed));
    } catch (const std::bad_alloc&) {
        HourglassOff();
        AppMsgBox(OutOfMemoryText, vbOKOnly | vbCritical);
    } catch (const std::exception& e) {
        HourglassOff();
        AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
    }
    HourglassOff();
    setBusy(false);
    return drop;
}

void Reports::RestartReport()
{
    if (m_busy || !m_run.ARReport())
        return;
    setBusy(true);
    HourglassOn();
    // Whatever the restart throws goes to the caller, with the control usable again.
    struct Done {
        Reports& control;
        ~Done()
        {
            HourglassOff();
            control.setBusy(false);
        }
    } done{*this};
    showNothing();
    show(m_run.Restart(), nullptr);
}

void Reports::EndReport()
{
    showNothing();
    m_run.End();
}

void Reports::SetData(const QVariant& obj)
{
    m_run.SetData(fromDataObj(obj));
}

QVariant Reports::GetData() const
{
    return toDataObj(m_run.GetData());
}

bool Reports::ConfigureForMaturitySchedule(int firstYear, int lastYear)
{
    if (!m_run.ARReport() || !m_run.ReportData())
        return false;
    return reports::ConfigureForMaturitySchedule(*m_run.ARReport(), *m_run.ReportData(), firstYear, lastYear);
}

void Reports::show(bool attached, std::unique_ptr<ReportPaginator> laidOut)
{
    if (!attached || !m_run.ARReport()) {
        showNothing();
        return;
    }
    if (m_paper)
        ReportOutput::applyPaper(*m_run.ARReport(), *m_paper);
    if (m_output)
        m_output->reportChanged();
    m_viewer->setZoom(100);
    // A report is run once: a printed one is shown from the pages it printed.
    m_viewer->setReport(laidOut ? std::move(laidOut) : std::make_unique<ReportPaginator>(*m_run.ARReport()));
    m_shown = true;
}

void Reports::showNothing()
{
    m_viewer->setReport(nullptr);
    m_shown = false;
}

std::unique_ptr<ReportPaginator> Reports::printNow(shell::ReportParameters& parameters)
{
    // The first report of a batch asks for the printer; the rest use its
    // choice, or print nothing once it was cancelled.
    const bool first = parameters.CurrentNumber == 0;
    if (!first && parameters.PrintCancelled)
        return nullptr;
    std::shared_ptr<QPrinter> printer = first ? m_printOut.choosePrinter() : parameters.ReportPrinter;
    if (!printer && !first)
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!printer) {
        parameters.PrintCancelled = true;
        return nullptr;
    }
    if (const QString problem = printFileProblem(*printer, m_run.services().db); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly | vbExclamation);
        parameters.PrintCancelled = true;
        return nullptr;
    }
    auto paginator = std::make_unique<ReportPaginator>(*m_run.ARReport());
    paginator->runToEnd();
    // From its first page to its own last one, whatever range an earlier report set.
    printer->setPrintRange(QPrinter::AllPages);
    const bool printed = !paginator->failed() && m_printOut.print(*printer, paginator->pages());
    if (!printed && !paginator->failed())
        AppMsgBox(QStringLiteral("The report could not be printed."), vbOKOnly | vbExclamation);
    if (first) {
        if (printed)
            parameters.ReportPrinter = printer;
        else
            parameters.PrintCancelled = true;
    }
    return paginator;
}

ReportOutput& Reports::output()
{
    if (!m_output)
        setOutputServices(ReportOutputServices::program(this));
    return *m_output;
}

void Reports::setOutputServices(ReportOutputServices services)
{
    m_output = std::make_unique<ReportOutput>(m_run, std::move(services));
    m_output->setPageSource({
        .pages = [this]() -> const std::vector<ReportPage>& { return m_viewer->allPages(); },
        .relayout =
            [this](const PageSetup& paper) {
                m_paper = paper;
                RestartReport();
            },
        .show = [this](std::vector<ReportPage> pages) { m_viewer->showPages(std::move(pages)); },
    });
}

void Reports::openLink(const QString& link)
{
    const QStringList parts = link.split(u':');
    if (parts.size() < 2)
        return;
    bool kindOk = false;
    bool idOk = false;
    const int kind = parts.at(0).toInt(&kindOk);
    const int id = parts.at(1).toInt(&idOk);
    // Reports write numeric links only; other text names no record.
    if (!kindOk || !idOk)
        return;
    const ViewKind view = viewOfLink(kind);
    if (m_openRecord) {
        m_openRecord(view, id);
    } else if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher()) {
        dispatcher->OpenWindow({.kind = view, .goToId = id});
    }
}

} // namespace tavrell::reports
