#include "reports/render/ReportExport.h"

#include "reports/render/PageLines.h"
#include "reports/render/PagePainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace tavrell::reports {

namespace {

/// Roughly one character of a fixed-pitch 10-point font: the text export's column width.
constexpr qint32 TextColumnTwips = 120;

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// Writes a file through QSaveFile: the content goes to a temporary file in
/// the target's folder and replaces the target only once complete.
bool saveAtomically(const QString& path, const std::function<bool(QIODevice&, QString*)>& write, QString* error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString reason;
    if (!write(file, &reason)) {
        file.cancelWriting();
        if (error)
            *error = reason.isEmpty() ? file.errorString() : reason;
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Report files hold office data: readable by their owner only.
    QFile::setPermissions(path, OwnerOnly);
    return true;
}

bool writeBytes(QIODevice& device, const QByteArray& bytes, QString* error)
{
    if (device.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = device.errorString();
    return false;
}

/// The workbook is written by a library that wants a file name: it goes to a
/// temporary name beside the target and is renamed over it when complete.
bool saveWorkbookAtomically(const std::vector<ReportPage>& pages, const QString& path, const QString& title,
                            QString* error)
{
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    temporary.setAutoRemove(true);
    if (!temporary.open()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    const QString temporaryName = temporary.fileName();
    temporary.close();
    if (!writeReportXlsx(pages, temporaryName, title, error))
        return false;
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(temporaryName).toStdString(), QFile::encodeName(path).toStdString(),
                            failure);
    if (failure) {
        if (error)
            *error = QString::fromStdString(failure.message());
        return false;
    }
    temporary.setAutoRemove(false);  // it has become the target
    QFile::setPermissions(path, OwnerOnly);
    return true;
}

/// Puts `text` into `row` at `column`, at least one blank after what the row holds.
void putAt(QString& row, int column, const QString& text)
{
    if (!row.isEmpty() && column <= row.size())
        column = int(row.size()) + 1;
    if (row.size() < column)
        row.append(QString(column - row.size(), u' '));
    row.append(text);
}

} // namespace

std::optional<ExportFormatInfo> exportFormat(int code)
{
    switch (code) {
    case 0:
        return ExportFormatInfo{ReportExportFormat::Text, QStringLiteral("Text File (*.txt);;All Files (*.*)"),
                                QStringLiteral(".txt")};
    case 1:
        return ExportFormatInfo{ReportExportFormat::RichText,
                                QStringLiteral("Rich Text File (*.rtf);;All Files (*.*)"), QStringLiteral(".rtf")};
    case 2:
        return ExportFormatInfo{ReportExportFormat::Pdf, QStringLiteral("PDF File (*.pdf);;All Files (*.*)"),
                                QStringLiteral(".pdf")};
    case 3:
        return ExportFormatInfo{ReportExportFormat::Html,
                                QStringLiteral("HTML File (*.htm *.html);;All Files (*.*)"), QStringLiteral(".html")};
    case 4:
        return ExportFormatInfo{ReportExportFormat::Excel, QStringLiteral("Excel File (*.xlsx);;All Files (*.*)"),
                                QStringLiteral(".xlsx")};
    default:
        return std::nullopt;
    }
}

QString reportDocumentFilter()
{
    return QStringLiteral("Report Document (*.rdf);;All Files (*.*)");
}

QString proposedExportFileName(const QString& reportName, const QString& extension)
{
    QString name = reportName + extension;
    name.replace(u'/', u'_');
    return name;
}

bool ExportReport(const std::vector<ReportPage>& pages, ReportExportFormat format, const QString& path,
                  const QString& title, QString* error)
{
    switch (format) {
    case ReportExportFormat::Text:
        return saveAtomically(path, [&](QIODevice& d, QString* e) { return writeBytes(d, reportText(pages), e); },
                              error);
    case ReportExportFormat::RichText:
        return saveAtomically(
            path, [&](QIODevice& d, QString* e) { return writeBytes(d, reportRtf(pages, title), e); }, error);
    case ReportExportFormat::Html:
        return saveAtomically(
            path, [&](QIODevice& d, QString* e) { return writeBytes(d, reportHtml(pages, title), e); }, error);
    case ReportExportFormat::Pdf:
        return saveAtomically(
            path,
            [&](QIODevice& d, QString* e) {
                bool drawn = false;
                {
                    QPdfWriter writer(&d);
                    writer.setResolution(1440);
                    writer.setTitle(title);
                    writer.setCreator(QStringLiteral("Tavrell"));
                    drawn = PagePainter::print(writer, pages);
                }
                if (!drawn && e)
                    *e = QStringLiteral("The PDF could not be drawn.");
                return drawn;
            },
            error);
    case ReportExportFormat::Excel:
        return saveWorkbookAtomically(pages, path, title, error);
    }
    if (error)
        *error = QStringLiteral("The export format is not known.");
    return false;
}

QByteArray reportText(const std::vector<ReportPage>& pages)
{
    QString out;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            out += u'\f';
        for (const PageLine& line : pageLines(pages[p])) {
            std::vector<QString> rows;
            for (const PageItem* item : line.items) {
                const QStringList parts = item->text.split(u'\n');
                for (qsizetype k = 0; k < parts.size(); ++k) {
                    const QString part = parts[k].trimmed();
                    int column = item->box.left() / TextColumnTwips;
                    if (item->alignment == 1)  // right-aligned: ends at the box's right edge
                        column = std::max(column, (item->box.left() + item->box.width()) / TextColumnTwips
                                                      - int(part.size()));
                    else if (item->alignment == 2)
                        column = std::max(column, (item->box.left() + item->box.width() / 2) / TextColumnTwips
                                                      - int(part.size()) / 2);
                    if (rows.size() <= size_t(k))
                        rows.resize(size_t(k) + 1);
                    if (!part.isEmpty())
                        putAt(rows[size_t(k)], std::max(column, 0), part);
                }
            }
            for (const QString& row : rows)
                out += row + u'\n';
        }
    }
    return out.toUtf8();
}

} // namespace tavrell::reports
