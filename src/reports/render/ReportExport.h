#pragma once

#include "reports/render/ReportPage.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavrell::reports {

/// The file kinds a rendered report is exported to; the codes are the
/// report window's ("TextExport" 0 ... "ExcelExport" 4).
enum class ReportExportFormat : int { Text = 0, RichText = 1, Pdf = 2, Html = 3, Excel = 4 };

/// The file dialog's filter and the extension of an export format.
struct ExportFormatInfo {
    ReportExportFormat format = ReportExportFormat::Text;
    QString filter;     ///< Qt file dialog filter ("Text File (*.txt);;All Files (*.*)")
    QString extension;  ///< with its dot (".txt")
};

/// The export format of a code; nullopt for a code outside 0 to 4.
std::optional<ExportFormatInfo> exportFormat(int code);

/// The dialog filter of report documents.
QString reportDocumentFilter();

/// The file name proposed for an export: the report's name and the
/// extension, every "/" made "_" (a name like "Asset Allocation/Block
/// Trading" names no folder).
QString proposedExportFileName(const QString& reportName, const QString& extension);

/// Writes `pages` to `path` as `format`. The file is written beside its
/// target under a temporary name and takes the target's name only when
/// complete, so a failed export leaves no partial file and an existing file
/// of that name stays as it was. The file is readable by its owner only.
/// Returns false with the reason in `error`.
bool ExportReport(const std::vector<ReportPage>& pages, ReportExportFormat format, const QString& path,
                  const QString& title, QString* error = nullptr);

/// What an export of `format` leaves out of the pages, told in words: text,
/// rich text and spreadsheets hold the report's texts and numbers but not
/// its charts and pictures. Empty when nothing is left out.
QString exportLeftOut(const std::vector<ReportPage>& pages, ReportExportFormat format);

/// Plain text in UTF-8: each page's text items in reading order (by line,
/// then left to right, each at its column, the columns widened alike on
/// every line where a value needs more than its box), a form feed between
/// pages.
QByteArray reportText(const std::vector<ReportPage>& pages);

/// One self-contained HTML file: a positioned block per page, its items
/// placed as on paper, texts escaped, pictures and charts embedded as PNG
/// data URIs.
QByteArray reportHtml(const std::vector<ReportPage>& pages, const QString& title);

/// Rich text: each page's text items as positioned frames on the page,
/// the paper and margins of the first page, a page break between pages.
QByteArray reportRtf(const std::vector<ReportPage>& pages, const QString& title);

/// An .xlsx workbook of one sheet: one row per printed line of the group
/// and detail sections, columns found from the items' left edges, amounts
/// and numbers as numbers with their decimals, dates as dates, the rest as
/// text. Writes `path` directly; ExportReport adds the temporary name.
bool writeReportXlsx(const std::vector<ReportPage>& pages, const QString& path, const QString& title,
                     QString* error = nullptr);

/// Why a report may not be written over the file at `path`, "" when it may:
/// a file its owner marked read-only is kept as it is, whatever the format
/// (the temporary file a save writes would otherwise be renamed over it).
QString readOnlyFileProblem(const QString& path);

/// Writes `path` through `write`, given a temporary name beside it, for a
/// writer that wants a file name (the workbook's library, the printer): the
/// file replaces `path`, its owner's only, when `write` says it is complete;
/// else it goes and an earlier file at `path` stays as it was.
bool saveThroughTemporaryName(const QString& path, const std::function<bool(const QString&, QString*)>& write,
                              QString* error = nullptr);

} // namespace tavrell::reports
