#include "reports/render/ReportExport.h"

#include "reports/render/EngineSection.h"
#include "reports/render/PageLines.h"
#include "reports/render/ReportNumber.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <map>
#include <utility>
#include <xlsxwriter.h>

namespace tavrell::reports {

namespace {

/// Left edges closer than this are one column (controls placed by hand rarely line up exactly).
constexpr qint32 ColumnTolerance = 60;
/// Roughly the width of one character of the sheet's default font, in twips.
constexpr double SheetCharTwips = 105;
constexpr int MaxCellText = 32767;

/// The body of the sheet: the groups, the detail lines, their totals and the grand totals.
bool inBody(const PageItem& item)
{
    return (item.section >= Section::GroupHeader1 && item.section <= Section::GroupFooter1)
        || item.section == Section::ReportFooter;
}

bool isDateType(FieldTypeCode type)
{
    return type == FieldType::Date || type == FieldType::PriceDate || type == FieldType::LongDateReport
        || type == FieldType::LongDate;
}

std::optional<QDateTime> dateOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? std::optional(value.toDate().startOfDay()) : std::nullopt;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? std::optional(value.toDateTime()) : std::nullopt;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt.isValid() ? std::optional(dt) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/// The columns of the sheet: the distinct left edges of the exported items, near ones merged.
std::vector<qint32> sheetColumns(const std::vector<std::vector<PageLine>>& pageLinesList)
{
    std::vector<qint32> lefts;
    for (const auto& lines : pageLinesList)
        for (const PageLine& line : lines)
            for (const PageItem* item : line.items)
                lefts.push_back(item->box.left());
    std::sort(lefts.begin(), lefts.end());
    std::vector<qint32> columns;
    for (const qint32 left : lefts)
        if (columns.empty() || left - columns.back() > ColumnTolerance)
            columns.push_back(left);
    return columns;
}

int columnOf(const std::vector<qint32>& columns, qint32 left)
{
    const auto it = std::upper_bound(columns.begin(), columns.end(), left + ColumnTolerance);
    return std::max(0, int(it - columns.begin()) - 1);
}

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_book = workbook_new(m_path.constData());
        if (m_book)
            m_sheet = workbook_add_worksheet(m_book, nullptr);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool ok() const { return m_book && m_sheet; }
    lxw_worksheet* sheet() const { return m_sheet; }

    /// Bold where the report prints bold: group captions and totals stand out as in the report.
    lxw_format* numberFormat(int decimals, bool bold)
    {
        decimals = std::clamp(decimals < 0 ? 2 : decimals, 0, 10);
        return format(decimals, bold, [decimals](lxw_format* f) {
            const QByteArray pattern = decimals == 0 ? QByteArray("#,##0")
                                                     : QByteArray("#,##0.") + QByteArray(decimals, '0');
            format_set_num_format(f, pattern.constData());
        });
    }
    lxw_format* dateFormat(bool bold)
    {
        // the reader's short date
        return format(DateKey, bold, [](lxw_format* f) { format_set_num_format_index(f, 14); });
    }
    lxw_format* timeFormat(bool bold)
    {
        return format(TimeKey, bold, [](lxw_format* f) { format_set_num_format(f, "h:mm AM/PM"); });
    }
    /// Text: nothing for plain text, bold for bold.
    lxw_format* textFormat(bool bold)
    {
        return bold ? format(TextKey, true, [](lxw_format*) {}) : nullptr;
    }

    void setTitle(const QString& title)
    {
        m_title = title.toUtf8();
        lxw_doc_properties properties{};
        properties.title = m_title.data();
        workbook_set_properties(m_book, &properties);
    }

    /// Writes the workbook; false with the library's reason.
    bool close(QString* error)
    {
        const lxw_error result = workbook_close(m_book);
        m_book = nullptr;
        if (result != LXW_NO_ERROR && error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return result == LXW_NO_ERROR;
    }

private:
    QByteArray m_path;
    QByteArray m_title;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    static constexpr int DateKey = 100, TimeKey = 101, TextKey = 102;
    template <typename Setup> lxw_format* format(int key, bool bold, Setup setup)
    {
        lxw_format*& f = m_formats[{key, bold}];
        if (!f) {
            f = workbook_add_format(m_book);
            setup(f);
            if (bold)
                format_set_bold(f);
        }
        return f;
    }
    std::map<std::pair<int, bool>, lxw_format*> m_formats;
};

/// The first day every reader of the workbook takes from its serial number as written.
const QDate FirstSheetDay(1900, 3, 1);

lxw_datetime sheetDateTime(const QDateTime& dt, bool timeOnly)
{
    lxw_datetime value{};
    if (!timeOnly) {
        value.year = dt.date().year();
        value.month = dt.date().month();
        value.day = dt.date().day();
    }
    value.hour = dt.time().hour();
    value.min = dt.time().minute();
    value.sec = dt.time().second();
    return value;
}

void writeCell(Workbook& book, lxw_row_t row, lxw_col_t col, const PageItem& item, bool bold)
{
    lxw_worksheet* sheet = book.sheet();
    if (item.value.isValid() && !item.value.isNull()) {
        if (IsNumericFieldType(item.fieldType)) {
            // Empty texts (zeros not shown) never reach here: only shown items are exported.
            if (const auto n = ReportNumber::fromCell(item.value)) {
                worksheet_write_number(sheet, row, col, n->toDouble(), book.numberFormat(item.decimals, bold));
                return;
            }
        } else if (isDateType(item.fieldType) || item.fieldType == FieldType::Time) {
            const auto dt = dateOf(item.value);
            const bool timeOnly = item.fieldType == FieldType::Time;
            // The workbook's 1900 date system has no day before 1 January 1900,
            // and readers disagree on the serials before its phantom 29 February
            // 1900 (one day apart): such a day goes in as the text the report
            // shows, the zero date included (blank where the report leaves it so).
            if (dt && (timeOnly || dt->date() >= FirstSheetDay)) {
                lxw_datetime value = sheetDateTime(*dt, timeOnly);
                worksheet_write_datetime(sheet, row, col, &value,
                                         timeOnly ? book.timeFormat(bold) : book.dateFormat(bold));
                return;
            }
        }
    }
    // Cut where a cell ends, though never between the two halves of a
    // character beyond the basic plane (an emoji): the half left over was
    // written as a character the report never held.
    qsizetype kept = std::min(item.text.size(), qsizetype(MaxCellText));
    if (kept < item.text.size() && kept > 0 && item.text.at(kept - 1).isHighSurrogate())
        --kept;
    const QByteArray text = item.text.left(kept).toUtf8();
    worksheet_write_string(sheet, row, col, text.constData(), book.textFormat(bold));
}

/// The column headings: the first page header's line of the most items (the
/// print date and the page number stand alone above or below them).
PageLine headingLine(const std::vector<ReportPage>& pages)
{
    for (const ReportPage& page : pages) {
        PageLine best;
        for (PageLine& line : pageLines(page)) {
            std::erase_if(line.items, [](const PageItem* item) { return item->section != Section::PageHeader; });
            if (line.items.size() > best.items.size())
                best = std::move(line);
        }
        if (!best.items.empty())
            return best;
    }
    return {};
}

} // namespace

bool writeReportXlsx(const std::vector<ReportPage>& pages, const QString& path, const QString& title, QString* error)
{
    // Page headers and footers repeat on every page and would break the
    // table: the column headings are written once, as the sheet's frozen
    // first row, then the groups, the detail and the totals down to the
    // grand totals; unless no item knows its section (pages made without
    // the engine's sections), which are written as they stand.
    bool anySection = false;
    for (const ReportPage& page : pages)
        for (const PageItem& item : page.items)
            anySection = anySection || item.section >= 0;
    std::vector<std::vector<PageLine>> lines;
    lines.reserve(pages.size() + 1);
    const PageLine heading = anySection ? headingLine(pages) : PageLine{};
    if (!heading.items.empty())
        lines.push_back({heading});
    for (const ReportPage& page : pages) {
        std::vector<PageLine> kept;
        for (PageLine& line : pageLines(page)) {
            std::erase_if(line.items, [&](const PageItem* item) { return anySection && !inBody(*item); });
            if (!line.items.empty())
                kept.push_back(std::move(line));
        }
        lines.push_back(std::move(kept));
    }
    const std::vector<qint32> columns = sheetColumns(lines);

    Workbook book(path);
    if (!book.ok()) {
        if (error)
            *error = QStringLiteral("The workbook could not be created.");
        return false;
    }
    book.setTitle(title);
    lxw_row_t row = 0;
    for (const auto& pageLinesOfPage : lines) {
        for (const PageLine& line : pageLinesOfPage) {
            if (row >= LXW_ROW_MAX) {
                if (error)
                    *error = QStringLiteral("The report has more lines than a sheet holds.");
                return false;
            }
            std::vector<bool> used(columns.size(), false);
            for (const PageItem* item : line.items) {
                int col = columnOf(columns, item->box.left());
                // Two items of one line in one column: the second takes the next free one.
                while (size_t(col) < used.size() && used[size_t(col)])
                    ++col;
                if (col >= LXW_COL_MAX)
                    continue;
                if (size_t(col) < used.size())
                    used[size_t(col)] = true;
                // The headings in bold; elsewhere bold where the report prints it.
                writeCell(book, row, lxw_col_t(col), *item, item->font.bold || (row == 0 && !heading.items.empty()));
            }
            ++row;
        }
    }
    if (!heading.items.empty())
        worksheet_freeze_panes(book.sheet(), 1, 0);  // the headings stay in sight while scrolling
    for (size_t i = 0; i < columns.size() && i < LXW_COL_MAX; ++i) {
        const qint32 span = i + 1 < columns.size() ? columns[i + 1] - columns[i] : 1440;
        worksheet_set_column(book.sheet(), lxw_col_t(i), lxw_col_t(i), std::max(8.0, span / SheetCharTwips), nullptr);
    }
    return book.close(error);
}

} // namespace tavrell::reports
