#pragma once

#include "reports/render/ReportPage.h"
#include "trading/Transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace tavrell {
class ChangeStamps;
class DBase;
}

namespace tavrell::reports {

class ActiveReport1;
class ReportRun;

/// The dialogs and the printer the output commands use. The program's are
/// the standard dialogs (`program`); tests script them.
struct ReportOutputServices {
    /// The save dialog with `filter`, proposing `proposed`; it asks before
    /// replacing a file. Empty when cancelled.
    std::function<QString(const QString& filter, const QString& proposed)> saveFileName;
    /// The open dialog with `filter`; empty when cancelled.
    std::function<QString(const QString& filter)> openFileName;
    /// The printer dialog over `printer`, offering pages 1 to `pageCount`; false when cancelled.
    std::function<bool(QPrinter& printer, int pageCount)> printDialog;
    /// The page setup dialog over `printer`; false when cancelled.
    std::function<bool(QPrinter& printer)> pageSetupDialog;
    /// Prints the pages; false when the printer refused them.
    std::function<bool(QPrinter& printer, const std::vector<ReportPage>& pages)> print;
    /// The posting dialog in its what-if mode, for the report's accounts
    /// (names and ids; one account is preset, several limit the choice).
    /// `accept` takes each trade the dialog would close on; false (it said
    /// why) keeps the dialog open with its entries. The accepted trade, or
    /// nullopt when cancelled. Null: no what-if trades can be entered.
    std::function<std::optional<trading::Transaction>(const QStringList& names, const QList<int>& ids,
                                                      const std::function<bool(trading::Transaction&)>& accept)>
        askWhatIf;
    /// Where printed invoices are marked mailed; null marks nothing.
    DBase* db = nullptr;
    ChangeStamps* stamps = nullptr;
    /// Takes the invoices a print marks mailed in place of marking them at
    /// once, for a caller whose print is finished only later (a run of
    /// several reports written into one file). Null: marked through `db`.
    std::function<void(const QList<int>& ids)> markMailed;

    /// The program's dialogs, owned by `parent`, over the session's database and stamps.
    static ReportOutputServices program(QWidget* parent);
};

/// The rendered pages the commands act on, when whoever shows the report
/// holds them (the report window's viewer): the complete pages, laying the
/// report out again for another paper (given in twips) and showing pages
/// of a loaded document in place of the report's.
struct ReportPageSource {
    std::function<const std::vector<ReportPage>&()> pages;
    std::function<void(const PageSetup& paper)> relayout;
    std::function<void(std::vector<ReportPage> pages)> show;
};

/// The output commands of a report already run: print it, choose the
/// printer, export it, save its rendered pages as a report document and
/// load one back, and add or remove what-if trades of a portfolio report.
///
/// It needs a run (`ReportRun`) and nothing of a window: by default it lays
/// the run's report out itself and keeps the pages; a window that shows the
/// report hands its viewer's pages with `setPageSource`. After `tbWhatIf`
/// returned true, and after `tbRemoveWhatIfs`, the caller restarts the
/// report, which then shows the engine's positions with or without them.
///
/// Every failure is told to the user with its reason; nothing fails quietly.
class ReportOutput {
public:
    /// The run must outlive the commands.
    ReportOutput(ReportRun& run, ReportOutputServices services);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    void setPageSource(ReportPageSource source) { m_source = std::move(source); }

    /// The printer dialog (page range offered), the report laid out again
    /// when the paper chosen differs from the report's, then the pages in
    /// the range printed. An invoice report marks its invoices mailed once
    /// the print went ahead, never after a cancelled dialog. True when printed.
    bool tbPrint();
    /// The page setup dialog; when confirmed the report is laid out again for its paper.
    bool tbPrintSetup();
    /// Exports to a file of the format `nType` (0 text, 1 rich text, 2 PDF,
    /// 3 HTML, 4 spreadsheet), proposing the report's name. A code outside
    /// 0 to 4 exports nothing. A failed export is told and leaves no file.
    /// True when a file was written.
    bool tbExport(int nType);
    /// Saves the rendered pages as a report document.
    bool tbSave();
    /// Shows the pages of a saved report document in place of the report's;
    /// a file that is not such a document is refused with a message.
    bool tbLoad();

    /// Whether the report has a position engine to take what-if trades.
    bool canWhatIf() const;
    /// Asks for a what-if trade and adds it to the report's engine; true
    /// when the engine took it. The engine's refusal is shown to the user.
    bool tbWhatIf();
    /// Removes every what-if trade from the report's engine.
    void tbRemoveWhatIfs();

    /// The report was started or restarted: its own pages replace a loaded
    /// document, and pages laid out before are made again when next needed.
    void reportChanged();

    /// The pages the commands act on (laid out now when not yet done).
    const std::vector<ReportPage>& pages();
    /// True while a loaded document is shown in place of the report.
    bool showingDocument() const { return m_document.has_value(); }
    /// The paper chosen by print setup or the printer dialog; nullopt: the report's own.
    const std::optional<PageSetup>& chosenPaper() const { return m_paper; }
    /// The printer the commands print on; its settings stay between prints.
    QPrinter& printer();

    /// Lays `report` out on `paper`'s sheet (its margins stay the report's),
    /// widening the print width with the paper when it filled the old one.
    static void applyPaper(ActiveReport1& report, const PageSetup& paper);

private:
    void relayout(const PageSetup& paper);
    /// Asks where to save and writes there; a failure is told with `failure` (path, reason).
    bool saveTo(const QString& filter, const QString& proposed, const QString& failure,
                const std::function<bool(const QString& path, QString* error)>& write);
    QString reportName() const;

    ReportRun& m_run;
    ReportOutputServices m_services;
    ReportPageSource m_source;
    std::optional<std::vector<ReportPage>> m_laidOut;
    std::optional<std::vector<ReportPage>> m_document;
    std::optional<PageSetup> m_paper;
    std::unique_ptr<QPrinter> m_printer;
};

/// Prints a grid (any model with its column widths in twips) through
/// `rptMSFlexTemplate` with the printer dialog: one line per row, the
/// captions first. False when the dialog was cancelled; a failure to lay out
/// or to print is told.
bool PrintGrid(const QAbstractItemModel& model, const QList<qint32>& columnWidths,
               const ReportOutputServices& services);

/// Prints report pages on a printer as its dialog set it up: last page first
/// when asked, and, on a printer that makes no copies itself (a PDF file),
/// each copy asked for, whole copies one after another when collated, else
/// each page its number of times.
bool PrintPages(QPrinter& printer, const std::vector<ReportPage>& pages);

/// Why `printer` may not print: its dialog set it to print to a file that is
/// the office database of `db` or one of its journals, which the printout
/// would overwrite in place, or to a file marked read-only. Empty when it may
/// (no file, another file).
QString printFileProblem(const QPrinter& printer, const DBase* db);

/// The file name the program's file dialogs propose next (the last one
/// chosen, as one dialog shared by every command); tests reset it.
QString& lastReportFileName();

} // namespace tavrell::reports
