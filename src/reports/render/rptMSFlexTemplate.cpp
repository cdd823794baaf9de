/*
 * Prints a Qt item model as a plain list through the report engine. The grid method builds a new
 * engine with one text field per column, and run then copies the captions and the model's display
 * texts into the engine's container and paginates them. The two steps share the engine, the model
 * pointer and the column positions, so grid has to come first. The captions are an ordinary first
 * row, not a page header, and so are printed once.
 */
#include "reports/render/rptMSFlexTemplate.h"

#include "catalog/RptContainer.h"
#include "reports/model/ReportError.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ReportPaginator.h"

#include <QAbstractItemModel>

namespace tavrell::reports {

namespace {
const QString GridAlias = QStringLiteral("grid");
constexpr qint32 GridLineHeight = 240;
/// A quarter inch each side: a portrait Letter page holds exactly 8 inches of columns.
constexpr qint32 GridSideMargin = 360;

QString gridColumn(int index)
{
    return GridAlias + QStringLiteral(".c%1").arg(index);
}
} // namespace

const QString rptMSFlexTemplate::DocumentName = QStringLiteral("List Report");

/// Every column of the grid is plain text.
class rptMSFlexTemplate::Fields : public ReportFieldSource {
public:
    // The column name is not checked: whatever is asked for under the grid alias gets the default
    // field description.
    std::optional<ReportFieldInfo> field(const QString& alias, const QString&) const override
    {
        if (alias.compare(GridAlias, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return ReportFieldInfo{};
    }
    /// The engine keeps one row of report-wide values; the template shows none but the title.
    QList<ReportFieldColumn> reportFields() const override
    {
        return {{QStringLiteral("reportfields.ReportTitle"), FieldType::Text}};
    }
    QString codeText(const QString&, const QString&, const QVariant&) const override { return {}; }
    QImage codeImage(const QString& alias, const QString& name, int position) const override
    {
        throw ReportError(QStringLiteral("%1.%2 has no picture %3.").arg(alias, name, QString::number(position)));
    }
};

// Keeps the report and its data together on the heap, so the pointer to data that run gives the
// report stays good as long as the engine lives.
struct rptMSFlexTemplate::Engine {
    explicit Engine(const ReportFieldSource& fields) : report(fields) {}
    ActiveReport1 report;
    catalog::RptContainer data;
};

rptMSFlexTemplate::rptMSFlexTemplate() : m_fields(std::make_unique<Fields>()) {}

// Defined here because unique_ptr needs the complete Fields and Engine types to delete them, and
// the header only declares them.
rptMSFlexTemplate::~rptMSFlexTemplate() = default;

void rptMSFlexTemplate::grid(const QAbstractItemModel& model, const QList<qint32>& columnWidths)
{
    // Only the address is kept. Rows are read in run, so changes made to the model before then are
    // printed.
    m_model = &model;
    m_rowCounter = 0;
    m_lefts.clear();
    m_engine = std::make_unique<Engine>(*m_fields);
    ActiveReport1& report = m_engine->report;
    report.Caption = DocumentName;
    report.AddSection(QStringLiteral("Detail"));
    // With no height for page header and footer, the detail lines are all that takes up room
    // between the margins.
    report.SetSectionHeight(QStringLiteral("PageHeader"), 0);
    report.SetSectionHeight(QStringLiteral("Detail"), GridLineHeight);
    report.SetSectionHeight(QStringLiteral("PageFooter"), 0);
    EngineSection& detail = report.section(Section::Detail);
    detail.Height = GridLineHeight;

    qint32 position = 0;
    const int columns = model.columnCount();
    for (int i = 0; i < columns; ++i) {
        // Widths of 1000 and 2000 put the fields at 0 and 1144 and make the print width 3288. A
        // column of width 0 still moves the next one on by the gap.
        const qint32 width = i < columnWidths.size() ? std::max<qint32>(0, columnWidths[i]) : 0;
        EngineControl control;
        control.Name = QStringLiteral("Field%1").arg(i + 1);
        control.box = QRect(position, 0, width, GridLineHeight);
        control.DataField = gridColumn(i);
        detail.addControl(control);
        report.AddControl({.section = QStringLiteral("Detail"), .control = control.Name, .field = control.DataField});
        // Fields are added in column order because run fills them by index, not by name.
        m_engine->data.AddField(control.DataField);
        m_lefts.push_back(position);
        position += width + ColumnGap;
    }
    // Must be set before landscape() is asked below, which compares this very value with
    // PortraitWidth; exactly 11520 stays portrait.
    report.PrintWidth = position;
    report.paper.leftMargin = GridSideMargin;
    report.paper.rightMargin = GridSideMargin;
    // The report is new on each call to grid, so its paper is turned at most once.
    if (landscape())
        std::swap(report.paper.width, report.paper.height);
}

qint32 rptMSFlexTemplate::printWidth() const
{
    // Before grid has run the width is 0, and landscape() is therefore false.
    return m_engine ? m_engine->report.PrintWidth : 0;
}

bool rptMSFlexTemplate::landscape() const
{
    return printWidth() > PortraitWidth;
}

// Nothing here empties the container, so call grid again before another run. If the grid is
// missing, pages is left as it was.
bool rptMSFlexTemplate::run(std::vector<ReportPage>& pages, QString* error)
{
    if (!m_engine || !m_model) {
        if (error)
            *error = QStringLiteral("The grid to print was not given.");
        return false;
    }
    catalog::RptContainer& data = m_engine->data;
    const QAbstractItemModel& model = *m_model;
    const int columns = int(m_lefts.size());
    // The header row first, as the grid shows its captions, then every row in the model's order.
    data.AddNew();
    for (int c = 0; c < columns; ++c)
        data.setCols(c, model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // The caption row counts too: a model of 3 rows ends with a counter of 4.
    m_rowCounter = 1;
    const qint32 rows = model.rowCount();
    for (qint32 r = 0; r < rows; ++r) {
        data.AddNew();
        for (int c = 0; c < columns; ++c)
            data.setCols(c, model.index(r, c).data(Qt::DisplayRole).toString());
        ++m_rowCounter;
    }
    ActiveReport1& report = m_engine->report;
    report.ReportData = &data;
    ReportPaginator paginator(report);
    paginator.setShowErrors(false);
    const bool ok = paginator.runToEnd();
    if (!ok && error)
        *error = paginator.errorText();
    // Taken even when the paginator failed, so the caller's pages are replaced in either case and
    // the return value has to be checked.
    pages = paginator.takePages();
    return ok;
}

} // namespace tavrell::reports
