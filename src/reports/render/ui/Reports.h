#pragma once

#include "foundation/Kinds.h"
#include "reports/render/ReportPage.h"
#include "reports/render/ReportRun.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace tavrell::reports {

class ReportOutput;
struct ReportOutputServices;
class ReportPaginator;
class ReportViewer;
struct ReportPage;

/// How a report of a print-only run reaches paper: the printer dialog (null
/// when cancelled) and the printing of the pages on a printer (false when it
/// failed). The program's asks with the system's printer dialog and prints
/// through `PagePainter`.
struct ReportPrintOut {
    std::function<std::shared_ptr<QPrinter>()> choosePrinter;
    std::function<bool(QPrinter& printer, const std::vector<ReportPage>& pages)> print;
    static ReportPrintOut program();
};

/// One report of a report window: the run (`ReportRun`) and the viewer that
/// shows it. The window loads one per report tab and drives it through
/// `StartReport`, `RestartReport` and `EndReport`; it reads `ReportType`,
/// `ReportID`, `ReportGroup`, `ReportData` and `ARReport`, and hands data
/// between reports of the same kind with `GetData` and `SetData`.
///
/// A start or restart runs straight through: it never yields to the event
/// loop, and `busyChanged` tells the window to keep its commands off until
/// it has returned; a command reaching the control meanwhile (from a message
/// box's loop) is ignored. A hyperlink clicked in the viewer opens its
/// record's view.
class Reports : public QWidget {
    Q_OBJECT
public:
    /// `openRecord` opens the view of a record ("kind:id" links); null: the program's window dispatcher.
    explicit Reports(ReportRunServices services, QWidget* parent = nullptr,
                     ReportPrintOut printOut = ReportPrintOut::program(),
                     std::function<void(ViewKind, int)> openRecord = {});
    ~Reports() override;

    /// Runs report `id` of `group`. Returns true when the window should drop
    /// this control: the run stopped early (a cancelled objective choice, a
    /// refused maturity layout). Errors are shown here ("There is not enough
    /// memory to complete the reporting operation.  Please limit the scope
    /// and/or number of reports and try again" when memory runs out, else the
    /// error's own text) and give false, with the normal cursor back. A
    /// print-only run prints at once and writes its printer choice back into
    /// `parameters` for the next report of the batch.
    bool StartReport(int& group, qint32 id, shell::ReportParameters& parameters);
    /// Builds the report again from its definition with the same parameters
    /// (a portfolio report on its loaded engine). Errors reach the caller.
    void RestartReport();
    /// Lets the report, its data and its engine go. Safe to call twice.
    void EndReport();

    void SetData(const QVariant& obj);
    QVariant GetData() const;
    ReportKind ReportType() const { return m_run.ReportType(); }
    ReportGroupKind ReportGroup() const { return m_run.ReportGroup(); }
    qint32 ReportID() const { return m_run.ReportID(); }
    const std::shared_ptr<catalog::RptContainer>& ReportData() const { return m_run.ReportData(); }
    ActiveReport1* ARReport() const { return m_run.ARReport(); }
    /// Whether the viewer shows a built report; false after a run that
    /// failed (its error shown), was cancelled or was never started.
    bool showsReport() const { return m_shown; }
    const ReportRun& run() const { return m_run; }

    /// Lays the current maturity schedule out for its years (see the free function).
    bool ConfigureForMaturitySchedule(int firstYear, int lastYear);

    ReportViewer* viewer() const { return m_viewer; }

    /// The output commands of the shown report (tbPrint, tbPrintSetup,
    /// tbExport, tbSave, tbLoad, tbWhatIf, tbRemoveWhatIfs) over the viewer's
    /// pages: a paper chosen there lays the report out again here, and a
    /// loaded document shows in the viewer until the next start or restart.
    ReportOutput& output();
    /// The dialogs the output commands use; the program's standard ones unless set.
    void setOutputServices(ReportOutputServices services);
    /// True while a start or restart runs.
    bool busy() const { return m_busy; }

    /// Opens the record a report hyperlink ("kind:id") names; other text does nothing.
    void openLink(const QString& link);

signals:
    /// A start or restart begins (true) or has returned (false).
    void busyChanged(bool busy);

private:
    void show(bool attached, std::unique_ptr<ReportPaginator> laidOut);
    void showNothing();
    /// Prints a print-only run; returns the paginator that laid it out (null when nothing was printed).
    std::unique_ptr<ReportPaginator> printNow(shell::ReportParameters& parameters);
    void setBusy(bool busy);

    ReportRun m_run;
    ReportPrintOut m_printOut;
    std::function<void(ViewKind, int)> m_openRecord;
    ReportViewer* m_viewer = nullptr;
    bool m_busy = false;
    bool m_shown = false;
    std::unique_ptr<ReportOutput> m_output;
    std::optional<PageSetup> m_paper;
};

} // namespace tavrell::reports
