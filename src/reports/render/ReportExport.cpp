#include "reports/render/ReportExport.h"

#include "reports/render/PageLines.h"
#include "reports/render/PagePainter.h"
#include "reports/render/TextMeasure.h"

#include "foundation/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

namespace tavrell::reports {

namespace {

/// Roughly one character of a fixed-pitch 10-point font: the text export's column width.
constexpr qint32 TextColumnTwips = 120;

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// Writes a file through QSaveFile: the content goes to a temporary file in
/// the target's folder and replaces the target only once complete.
bool saveAtomically(const QString& path, const std::function<bool(QFileDevice&, QString*)>& write, QString* error)
{
    if (const QString problem = readOnlyFileProblem(path); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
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
    if (!commitWhole(file, error))
        return false;
    // Report files hold office data: readable by their owner only.
    QFile::setPermissions(path, OwnerOnly);
    return true;
}

bool writeBytes(QFileDevice& device, const QByteArray& bytes, QString* error)
{
    if (writeWhole(device, bytes))
        return true;
    if (error)
        *error = device.errorString();
    return false;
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

/// `text` broken between words into lines of at most `columns`
/// characters, at its own line breaks too; a word longer than that stands
/// whole on a line of its own (the column is widened for it).
QStringList wrapAtColumns(const QString& text, int columns)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > columns) {
                lines << line;
                line.clear();
            }
            line += line.isEmpty() ? word : u' ' + word;
        }
        lines << line;
    }
    return lines;
}

/// The character columns of the text export: a twip position's column, the
/// columns widened where a text needs more than its box, on every line of
/// the report alike, so that the columns after a wide value still line up
/// under their headings and nothing is cut.
class TextColumns {
public:
    void add(const PageItem& item, int length) { m_texts.push_back({item.box, item.alignment, length}); }

    /// Works out how far each column is widened: texts by their boxes'
    /// right edges, left to right, each seeing the widening before it.
    void widen()
    {
        std::stable_sort(m_texts.begin(), m_texts.end(),
                         [](const Text& a, const Text& b) { return right(a.box) < right(b.box); });
        for (const Text& t : m_texts) {
            const qint32 edge = right(t.box);
            const int end = edge / TextColumnTwips + widenedBefore(edge);
            const int needed = startOf(t.box, t.alignment, t.length, end) + t.length - end;
            if (needed > 0)
                m_widened[edge] = std::max(m_widened[edge], needed);
        }
    }

    /// The column at which a text of `length` characters in `item` starts.
    int start(const PageItem& item, int length) const
    {
        const qint32 edge = right(item.box);
        return startOf(item.box, item.alignment, length, edge / TextColumnTwips + widenedBefore(edge + 1));
    }

private:
    struct Text {
        QRect box;
        qint32 alignment;
        int length;
    };
    static qint32 right(const QRect& box) { return box.left() + box.width(); }

    /// The columns added before the twip position `twips`.
    int widenedBefore(qint32 twips) const
    {
        int added = 0;
        for (auto it = m_widened.cbegin(); it != m_widened.cend() && it->first < twips; ++it)
            added += it->second;
        return added;
    }
    int columnOf(qint32 twips) const { return twips / TextColumnTwips + widenedBefore(twips + 1); }

    /// Left-aligned at the box's left edge, right-aligned ending at `end`,
    /// centred on the box's middle; never left of the box.
    int startOf(const QRect& box, qint32 alignment, int length, int end) const
    {
        const int left = std::max(0, columnOf(box.left()));
        if (alignment == 1)
            return std::max(left, end - length);
        if (alignment == 2)
            return std::max(left, columnOf(box.left() + box.width() / 2) - length / 2);
        return left;
    }

    std::vector<Text> m_texts;
    std::map<qint32, int> m_widened;  ///< columns added at a box's right edge
};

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

QString readOnlyFileProblem(const QString& path)
{
    // The owner's write bit, not whether this user may write: an office run
    // as root may write anything, and still should not replace a report the
    // user locked.
    const QFileInfo target(path);
    if (!target.exists() || target.isDir() || target.permission(QFileDevice::WriteOwner))
        return {};
    return QStringLiteral("%1 is read-only, so it was left as it was. Choose another name, or remove the file's "
                          "read-only mark first.")
        .arg(target.fileName());
}

bool saveThroughTemporaryName(const QString& path, const std::function<bool(const QString&, QString*)>& write,
                              QString* error)
{
    if (const QString problem = readOnlyFileProblem(path); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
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
    if (!write(temporaryName, error))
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

bool ExportReport(const std::vector<ReportPage>& pages, ReportExportFormat format, const QString& path,
                  const QString& title, QString* error)
{
    switch (format) {
    case ReportExportFormat::Text:
        return saveAtomically(path, [&](QFileDevice& d, QString* e) { return writeBytes(d, reportText(pages), e); },
                              error);
    case ReportExportFormat::RichText:
        return saveAtomically(
            path, [&](QFileDevice& d, QString* e) { return writeBytes(d, reportRtf(pages, title), e); }, error);
    case ReportExportFormat::Html:
        return saveAtomically(
            path, [&](QFileDevice& d, QString* e) { return writeBytes(d, reportHtml(pages, title), e); }, error);
    case ReportExportFormat::Pdf:
        return saveAtomically(
            path,
            [&](QFileDevice& d, QString* e) {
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
        return saveThroughTemporaryName(
            path, [&](const QString& temporary, QString* e) { return writeReportXlsx(pages, temporary, title, e); },
            error);
    }
    if (error)
        *error = QStringLiteral("The export format is not known.");
    return false;
}

QString exportLeftOut(const std::vector<ReportPage>& pages, ReportExportFormat format)
{
    if (format == ReportExportFormat::Pdf || format == ReportExportFormat::Html)
        return {};
    int charts = 0;
    int pictures = 0;
    for (const ReportPage& page : pages)
        for (const PageItem& item : page.items) {
            charts += item.kind == PageItemKind::Chart ? 1 : 0;
            pictures += item.kind == PageItemKind::Picture && !item.picture.isNull() ? 1 : 0;
        }
    if (charts == 0 && pictures == 0)
        return {};
    const auto counted = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList parts;
    if (charts > 0)
        parts << counted(charts, "chart", "charts");
    if (pictures > 0)
        parts << counted(pictures, "picture", "pictures");
    const QString kind = format == ReportExportFormat::Text       ? QStringLiteral("A text file")
                         : format == ReportExportFormat::RichText ? QStringLiteral("A rich text file")
                                                                  : QStringLiteral("A spreadsheet");
    return QStringLiteral("%1 holds only the report's text and numbers, so the exported file leaves out the "
                          "report's %2.\n\nExport the report as PDF or HTML to keep them.")
        .arg(kind, parts.join(QStringLiteral(" and ")));
}

QByteArray reportText(const std::vector<ReportPage>& pages)
{
    // Each text's lines as the page shows them: a growing field broken where
    // the page breaks it, every other text at its own line breaks.
    TextMeasure measure;
    // Most items of a page share a font: its line height is looked up once.
    const ReportFont* measured = nullptr;
    double lineHeight = 0;
    const auto lineHeightOf = [&](const ReportFont& font) {
        if (!measured || !(*measured == font)) {
            measured = &font;
            lineHeight = measure.lineHeight(font);
        }
        return lineHeight;
    };
    std::vector<std::vector<std::pair<PageLine, std::vector<QStringList>>>> shown(pages.size());
    TextColumns columns;
    for (size_t p = 0; p < pages.size(); ++p)
        for (PageLine& line : pageLines(pages[p])) {
            std::vector<QStringList> parts;
            for (const PageItem* item : line.items) {
                // A text the page wrapped (its box two lines tall or more)
                // is wrapped at its column's width; one the page shows on a
                // line stays on one.
                const bool wrapped = item->wrap && item->box.height() >= 2 * lineHeightOf(item->font) - 1;
                QStringList lines = wrapped ? wrapAtColumns(item->text, item->box.width() / TextColumnTwips)
                                            : item->text.split(u'\n');
                for (QString& part : lines)
                    part = part.trimmed();
                for (const QString& part : lines)
                    columns.add(*item, int(part.size()));
                parts.push_back(std::move(lines));
            }
            shown[p].emplace_back(std::move(line), std::move(parts));
        }
    columns.widen();

    QString out;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            out += u'\f';
        for (const auto& [line, parts] : shown[p]) {
            std::vector<QString> rows;
            for (size_t i = 0; i < line.items.size(); ++i) {
                const QStringList& lines = parts[i];
                if (rows.size() < size_t(lines.size()))
                    rows.resize(size_t(lines.size()));
                for (qsizetype k = 0; k < lines.size(); ++k)
                    if (!lines[k].isEmpty())
                        putAt(rows[size_t(k)], columns.start(*line.items[i], int(lines[k].size())), lines[k]);
            }
            for (const QString& row : rows)
                out += row + u'\n';
        }
    }
    return out.toUtf8();
}

} // namespace tavrell::reports
