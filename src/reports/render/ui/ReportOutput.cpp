#include "reports/render/ui/ReportOutput.h"

#include "foundation/ui/FileDialogs.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/OfficeLocation.h"
#include "positions/EngineMessages.h"
#include "positions/GetPortData.h"
#include "reports/render/InvoiceMailing.h"
#include "reports/render/PagePainter.h"
#include "reports/render/ReportDocument.h"
#include "reports/render/ReportExport.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ReportRun.h"
#include "reports/render/rptMSFlexTemplate.h"
#include "shell/RecordAccess.h"
#include "trading/ui/frmPosting.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <cstdlib>

namespace tavrell::reports {

namespace {

/// The report kind whose printing marks its invoices mailed.
constexpr int InvoiceReportKind = 27;
/// Papers closer than this (twips) are the same: printers round their sizes.
constexpr qint32 PaperTolerance = 30;

bool samePaper(const PageSetup& a, const PageSetup& b)
{
    return std::abs(a.width - b.width) <= PaperTolerance && std::abs(a.height - b.height) <= PaperTolerance;
}

/// The sheet the printer is set to, in twips, with the margins of `report`.
PageSetup printerPaper(const QPrinter& printer, const PageSetup& report)
{
    const QRectF sheet = printer.pageLayout().fullRectPoints();
    PageSetup paper = report;
    paper.width = qint32(qRound(sheet.width() * 20));
    paper.height = qint32(qRound(sheet.height() * 20));
    return paper;
}

void setPrinterPaper(QPrinter& printer, const PageSetup& paper)
{
    const bool landscape = paper.width > paper.height;
    const QSizeF points(std::min(paper.width, paper.height) / 20.0, std::max(paper.width, paper.height) / 20.0);
    printer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

/// The extension a name typed without one gets: the proposed file's when
/// the filter's first kind offers it (".html" of "*.htm *.html"), else that
/// kind's first.
QString defaultSuffix(const QString& filter, const QString& proposed)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    QStringList offered;
    for (auto it = pattern.globalMatch(filter.section(QStringLiteral(";;"), 0, 0)); it.hasNext();)
        offered << it.next().captured(1);
    const QString proposedSuffix = QFileInfo(proposed).suffix();
    return offered.contains(proposedSuffix, Qt::CaseInsensitive) ? proposedSuffix : offered.value(0);
}

/// The pages of the range the printer dialog chose: `pages` itself for all
/// of them, else the range copied into `range`; null, told, when the range
/// lies past the pages.
const std::vector<ReportPage>* pagesInPrintRange(const QPrinter& device, const std::vector<ReportPage>& pages,
                                                 std::vector<ReportPage>& range)
{
    if (device.printRange() != QPrinter::PageRange || device.fromPage() <= 0)
        return &pages;
    const int from = std::max(1, device.fromPage());
    const int to = std::min(int(pages.size()), device.toPage() > 0 ? device.toPage() : int(pages.size()));
    // The dialog offered the pages of the report as it stood; laid out
    // again on another paper it may have fewer, and a range past them
    // printed nothing under a success (and marked invoices mailed).
    if (from > to) {
        AppMsgBox(QStringLiteral("On the paper chosen the report has %1 page(s): pages %2 to %3 are not among them. "
                                 "Nothing was printed.")
                      .arg(QString::number(pages.size()), QString::number(device.fromPage()),
                           QString::number(device.toPage() > 0 ? device.toPage() : device.fromPage())),
                  vbOKOnly | vbExclamation);
        return nullptr;
    }
    range.assign(pages.begin() + (from - 1), pages.begin() + to);
    return &range;
}

} // namespace

QString printFileProblem(const QPrinter& printer, const DBase* db)
{
    const QString file = printer.outputFileName();
    if (file.isEmpty())
        return {};
    if (db) {
        if (QString problem = officeFileOverwriteProblem(db->settings(), file, QStringLiteral("a printout"));
            !problem.isEmpty())
            return problem;
    }
    if (const QString problem = readOnlyFileProblem(file); !problem.isEmpty())
        return QStringLiteral("The report could not be printed to %1.\n\n%2").arg(QDir::toNativeSeparators(file), problem);
    return {};
}

QString& lastReportFileName()
{
    static QString name;
    return name;
}

ReportOutputServices ReportOutputServices::program(QWidget* parent)
{
    ReportOutputServices s;
    s.saveFileName = [parent](const QString& filter, const QString& proposed) {
        const QFileInfo start(FileDialogStartPath(proposed));
        QFileDialog dialog(parent, QString(), proposed.isEmpty() ? start.filePath() : start.absolutePath(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension gets the format's, added by the
        // dialog itself so that it asks about the file it really names
        // before that one is overwritten: "Q3 Directory" was written as a
        // file of no kind beside the "Q3 Directory.rtf" the filter promised.
        dialog.setDefaultSuffix(defaultSuffix(filter, proposed));
        if (!proposed.isEmpty())
            dialog.selectFile(start.fileName());
        const QString chosen =
            dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
        RememberFileDialogFolder(chosen);
        return chosen;
    };
    s.openFileName = [parent](const QString& filter) {
        const QString chosen =
            QFileDialog::getOpenFileName(parent, QString(), FileDialogStartPath(lastReportFileName()), filter);
        RememberFileDialogFolder(chosen);
        return chosen;
    };
    s.printDialog = [parent](QPrinter& printer, int pageCount) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, std::max(1, pageCount));
        return dialog.exec() == QDialog::Accepted;
    };
    s.pageSetupDialog = [parent](QPrinter& printer) {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    s.print = [](QPrinter& printer, const std::vector<ReportPage>& pages) { return PrintPages(printer, pages); };
    s.askWhatIf = [parent](const QStringList& names, const QList<int>& ids,
                           const std::function<bool(trading::Transaction&)>& accept)
        -> std::optional<trading::Transaction> {
        trading::frmPosting dialog(DBase::Current(), shell::recordAccess(), sessionChoices(), parent);
        dialog.whatIfAccepted = accept;
        trading::Transaction trade;
        if (ids.size() == 1)
            trade.lAcctID = ids.front();
        else
            dialog.SetAccountIds(names, QList<qint32>(ids.begin(), ids.end()));
        dialog.ShowFormTwo(trade, trading::frmPosting::WhatIf);
        if (dialog.bCanceled)
            return std::nullopt;
        return dialog.trTrans;
    };
    s.db = &DBase::Current();
    s.stamps = &sessionChangeStamps();
    return s;
}

ReportOutput::ReportOutput(ReportRun& run, ReportOutputServices services)
    : m_run(run), m_services(std::move(services))
{
}

ReportOutput::~ReportOutput() = default;

QPrinter& ReportOutput::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

QString ReportOutput::reportName() const
{
    return m_run.ARReport() ? m_run.ARReport()->Caption : QString();
}

const std::vector<ReportPage>& ReportOutput::pages()
{
    if (m_document)
        return *m_document;
    if (m_source.pages)
        return m_source.pages();
    if (!m_laidOut) {
        m_laidOut.emplace();
        if (ActiveReport1* report = m_run.ARReport()) {
            if (m_paper)
                applyPaper(*report, *m_paper);
            ReportPaginator paginator(*report);
            paginator.runToEnd();
            *m_laidOut = paginator.takePages();
        }
    }
    return *m_laidOut;
}

void ReportOutput::applyPaper(ActiveReport1& report, const PageSetup& paper)
{
    const bool filled = report.PrintWidth == report.paper.printWidth();
    report.paper.width = paper.width;
    report.paper.height = paper.height;
    if (filled)
        report.PrintWidth = report.paper.printWidth();
}

void ReportOutput::relayout(const PageSetup& paper)
{
    m_paper = paper;
    m_document.reset();
    if (m_source.relayout) {
        m_source.relayout(paper);
        return;
    }
    // The report is made again from its definition and laid out on the new paper when next needed.
    m_laidOut.reset();
    if (m_run.ARReport())
        m_run.Restart();
}

void ReportOutput::reportChanged()
{
    m_laidOut.reset();
    m_document.reset();
}

bool ReportOutput::tbPrint()
{
    const std::vector<ReportPage>* shown = &pages();
    QPrinter& device = printer();
    const PageSetup reportPaper = shown->empty() ? PageSetup() : shown->front().paper;
    if (!m_paper)
        setPrinterPaper(device, reportPaper);
    device.setPrintRange(QPrinter::AllPages);
    device.setFromTo(1, std::max(1, int(shown->size())));
    if (!m_services.printDialog || !m_services.printDialog(device, int(shown->size())))
        return false;
    if (const QString problem = printFileProblem(device, m_services.db); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly | vbExclamation);
        return false;
    }

    // A document shows what it was printed on; a report follows the paper chosen.
    if (!m_document) {
        const PageSetup chosen = printerPaper(device, reportPaper);
        if (!shown->empty() && !samePaper(chosen, reportPaper)) {
            relayout(chosen);
            shown = &pages();
        }
    }
    std::vector<ReportPage> range;
    const std::vector<ReportPage>* toPrint = pagesInPrintRange(device, *shown, range);
    if (!toPrint)
        return false;
    if (!m_services.print || !m_services.print(device, *toPrint)) {
        AppMsgBox(QStringLiteral("The report could not be printed."), vbOKOnly | vbExclamation);
        return false;
    }
    if (!m_document && code(m_run.ReportType()) == InvoiceReportKind
        && (m_services.markMailed || (m_services.db && m_services.stamps))) {
        QStringList names;
        QList<int> ids;
        if (m_run.parameters().GetItems(names, ids) > 0) {
            if (m_services.markMailed)
                m_services.markMailed(ids);
            else
                MarkInvoicesMailed(*m_services.db, *m_services.stamps, ids);
        }
    }
    return true;
}

bool ReportOutput::tbPrintSetup()
{
    QPrinter& device = printer();
    const std::vector<ReportPage>& shown = pages();
    const PageSetup reportPaper = shown.empty() ? PageSetup() : shown.front().paper;
    if (!m_paper)
        setPrinterPaper(device, reportPaper);
    if (!m_services.pageSetupDialog || !m_services.pageSetupDialog(device))
        return false;
    relayout(printerPaper(device, reportPaper));
    return true;
}

bool ReportOutput::saveTo(const QString& filter, const QString& proposed, const QString& failure,
                          const std::function<bool(const QString& path, QString* error)>& write)
{
    if (!m_services.saveFileName)
        return false;
    const QString path = m_services.saveFileName(filter, proposed);
    if (path.isEmpty())
        return false;
    // The office's own database (or a journal of it), typed or picked by
    // mistake: the finished file would be renamed over the file the program
    // has open, and the office would be gone.
    if (m_services.db) {
        if (const QString problem = officeFileOverwriteProblem(m_services.db->settings(), path, QStringLiteral("a report"));
            !problem.isEmpty()) {
            AppMsgBox(problem, vbOKOnly | vbExclamation);
            return false;
        }
    }
    lastReportFileName() = path;
    QString error;
    if (!write(path, &error)) {
        AppMsgBox(failure.arg(QDir::toNativeSeparators(path), error), vbOKOnly | vbExclamation);
        return false;
    }
    return true;
}

bool ReportOutput::tbExport(int nType)
{
    const std::optional<ExportFormatInfo> format = exportFormat(nType);
    if (!format)
        return false;
    if (!saveTo(format->filter, proposedExportFileName(reportName(), format->extension),
                QStringLiteral("The report could not be exported to %1.\n\n%2"),
                [&](const QString& path, QString* error) {
                    return ExportReport(pages(), format->format, path, reportName(), error);
                }))
        return false;
    // Written, but without what the format cannot hold: the user is told,
    // rather than find the charts missing from the file later.
    if (const QString leftOut = exportLeftOut(pages(), format->format); !leftOut.isEmpty())
        AppMsgBox(leftOut, vbOKOnly | vbInformation);
    return true;
}

bool ReportOutput::tbSave()
{
    return saveTo(reportDocumentFilter(), lastReportFileName(),
                  QStringLiteral("The report could not be saved to %1.\n\n%2"),
                  [this](const QString& path, QString* error) { return ReportDocument::save(pages(), path, error); });
}

bool ReportOutput::tbLoad()
{
    if (!m_services.openFileName)
        return false;
    const QString path = m_services.openFileName(reportDocumentFilter());
    if (path.isEmpty())
        return false;
    lastReportFileName() = path;
    std::vector<ReportPage> loaded;
    QString error;
    if (!ReportDocument::load(path, loaded, &error)) {
        AppMsgBox(QStringLiteral("%1 cannot be opened.\n\n%2").arg(QFileInfo(path).fileName(), error),
                  vbOKOnly | vbExclamation);
        return false;
    }
    if (m_source.show) {
        m_source.show(loaded);
    }
    m_document = std::move(loaded);
    return true;
}

bool ReportOutput::canWhatIf() const
{
    return m_run.engine() != nullptr && m_run.portDataLoaded() && bool(m_services.askWhatIf);
}

bool ReportOutput::tbWhatIf()
{
    if (!canWhatIf())
        return false;
    QStringList names;
    QList<int> ids;
    m_run.parameters().GetItems(names, ids);
    // The engine takes the trade while the dialog is still open, so a trade
    // it refuses is corrected there rather than entered again.
    positions::GetPortData& engine = *m_run.engine();
    bool added = false;
    const auto accept = [this, &engine, &added](trading::Transaction& trade) {
        m_laidOut.reset();
        added = engine.vAddWhatIf(trade);
        positions::showEngineMessages(engine.takeMessages());
        return added;
    };
    return m_services.askWhatIf(names, ids, accept).has_value() && added;
}

void ReportOutput::tbRemoveWhatIfs()
{
    m_laidOut.reset();
    if (positions::GetPortData* engine = m_run.engine())
        engine->vRemoveWhatIfs();
}

namespace {

bool printSheets(QPrinter& printer, const std::vector<ReportPage>& pages);

/// Whether the file ends as a PDF the printer finished: its engine writes the
/// end of file mark last and never looks at its writes.
bool pdfComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    return file.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

bool PrintPages(QPrinter& printer, const std::vector<ReportPage>& pages)
{
    // A PDF printed to a file: the printer's engine writes it in place and
    // its end says done whatever its writes met, so a disk that filled left
    // a short PDF over the user's earlier file under success. It is printed
    // under a temporary name and put in place once complete.
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (file.isEmpty() || pages.empty())
        return printSheets(printer, pages);
    const bool printed = saveThroughTemporaryName(file, [&](const QString& temporary, QString*) {
        printer.setOutputFileName(temporary);
        return printSheets(printer, pages) && pdfComplete(temporary);
    });
    printer.setOutputFileName(file);
    return printed;
}

namespace {

bool printSheets(QPrinter& printer, const std::vector<ReportPage>& pages)
{
    const bool reversed = printer.pageOrder() == QPrinter::LastPageFirst;
    // A printer that makes its copies itself is sent each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (!reversed && copies == 1)
        return PagePainter::print(printer, pages);
    std::vector<size_t> order(pages.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = reversed ? order.size() - 1 - i : i;
    std::vector<ReportPage> sheets;
    sheets.reserve(pages.size() * size_t(copies));
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy)
            for (size_t i : order)
                sheets.push_back(pages[i]);
    } else {
        for (size_t i : order)
            for (int copy = 0; copy < copies; ++copy)
                sheets.push_back(pages[i]);
    }
    return PagePainter::print(printer, sheets);
}

} // namespace

bool PrintGrid(const QAbstractItemModel& model, const QList<qint32>& columnWidths,
               const ReportOutputServices& services)
{
    rptMSFlexTemplate grid;
    grid.grid(model, columnWidths);
    std::vector<ReportPage> pages;
    QString error;
    if (!grid.run(pages, &error)) {
        AppMsgBox(error, vbOKOnly | vbExclamation);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(rptMSFlexTemplate::DocumentName);
    if (!pages.empty())
        setPrinterPaper(printer, pages.front().paper);
    printer.setFromTo(1, std::max(1, int(pages.size())));
    if (!services.printDialog || !services.printDialog(printer, int(pages.size())))
        return false;
    // As a report's printout: a file chosen in the dialog may be the office's
    // own database, which the finished PDF would replace, or one its owner
    // locked; and only the pages asked for are printed.
    if (const QString problem = printFileProblem(printer, services.db); !problem.isEmpty()) {
        AppMsgBox(problem, vbOKOnly | vbExclamation);
        return false;
    }
    std::vector<ReportPage> range;
    const std::vector<ReportPage>* toPrint = pagesInPrintRange(printer, pages, range);
    if (!toPrint)
        return false;
    if (!services.print || !services.print(printer, *toPrint)) {
        AppMsgBox(QStringLiteral("The list could not be printed."), vbOKOnly | vbExclamation);
        return false;
    }
    return true;
}

} // namespace tavrell::reports
