/*
 * Converts a report between its live object, which a reader walks control by control, and a plain
 * value that can be compared and passed around, and lays that value out as database rows. Reading
 * goes from the live object through `definitionOf`; `applyDefinition` goes the other way for
 * header, sections and sort levels, leaving the controls to the caller. For storage, the header
 * becomes one list of values, while sections, sort levels and controls share a single row layout
 * whose columns change meaning with the row's kind. Chart series are packed into one text by
 * `storedChartGroup` and unpacked by `readStoredChartGroup`, so those two must change together.
 */
#include "reports/model/ReportDefinition.h"

#include "foundation/Schema.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportRowColumns.h"

#include <QLocale>

#include <algorithm>

namespace tavrell::reports {

using namespace rowcolumns;

namespace {

// Position counts: the same fields in another order are different levels, and a trailing blank
// level makes the lists unequal because the sizes are compared first.
bool sameLevels(const QList<catalog::SortDescriptor>& a, const QList<catalog::SortDescriptor>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].SortField != b[i].SortField || a[i].SortType != b[i].SortType
            || a[i].SortDirection != b[i].SortDirection || a[i].HasCustomSort != b[i].HasCustomSort)
            return false;
    return true;
}

} // namespace

// Case is ignored and the first match wins when names repeat; -1 means no section has the name.
int ReportDefinition::sectionIndex(const QString& name) const
{
    for (int i = 0; i < sections.size(); ++i)
        if (sections[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Margins are compared exactly, without a tolerance, and the order of sections, levels and
// controls counts. A member added to the definition needs its own clause here, or a change to it
// goes unnoticed by callers that compare.
bool operator==(const ReportDefinition& a, const ReportDefinition& b)
{
    return a.Name == b.Name && a.Description == b.Description && a.Comments == b.Comments && a.Author == b.Author
        && a.UserID == b.UserID && a.RptType == b.RptType && a.RptGroup == b.RptGroup && a.TopMargin == b.TopMargin
        && a.BottomMargin == b.BottomMargin && a.LeftMargin == b.LeftMargin && a.RightMargin == b.RightMargin
        && a.PageOrientation == b.PageOrientation && a.PaperSize == b.PaperSize && a.PortfolioParams == b.PortfolioParams
        && a.WhatIfFont == b.WhatIfFont && a.WhatIfColor == b.WhatIfColor && a.CurrentPriceFont == b.CurrentPriceFont
        && a.CurrentPriceColor == b.CurrentPriceColor && a.NonStreetFont == b.NonStreetFont
        && a.NonStreetColor == b.NonStreetColor && a.sections == b.sections && sameLevels(a.sortLevels, b.sortLevels)
        && a.controls == b.controls && a.isDefault == b.isDefault;
}

namespace {

// Takes sections and sort levels as well as the header, exactly as `def` holds them now, and
// leaves `controls` empty for the caller to fill. It reads no stored rows itself.
ReportDefinition headerOf(const ReportDef& def)
{
    ReportDefinition d;
    d.Name = def.Name();
    d.Description = def.Description;
    d.Comments = def.Comments;
    d.Author = def.Author;
    d.UserID = def.ownerId();
    d.RptType = def.ReportType();
    d.RptGroup = def.ReportGroup();
    d.TopMargin = def.TopMargin;
    d.BottomMargin = def.BottomMargin;
    d.LeftMargin = def.LeftMargin;
    d.RightMargin = def.RightMargin;
    d.PageOrientation = def.Orientation;
    d.PaperSize = def.PaperSize;
    d.PortfolioParams = def.PortfolioDisplay;
    d.WhatIfFont = def.WhatIfFont;
    d.WhatIfColor = def.WhatIfColor;
    d.CurrentPriceFont = def.CurrentPriceFont;
    d.CurrentPriceColor = def.CurrentPriceColor;
    d.NonStreetFont = def.NonStreetFont;
    d.NonStreetColor = def.NonStreetColor;
    for (int i = 0; i < def.NumSections(); ++i)
        d.sections << def.Sections(i);
    // The custom-sort flag is not carried over, so it keeps its default in the result. Blank
    // levels are copied too, because a level's number comes from its position.
    for (const catalog::SortDescriptor& s : def.SortFields)
        d.sortLevels.append({.SortField = s.SortField, .SortType = s.SortType, .SortDirection = s.SortDirection});
    return d;
}

} // namespace

ReportDefinition definitionOf(ReportDef& def)
{
    // This has to run before `headerOf`: it rebuilds the sections and sort levels from the stored
    // rows, and it positions the reader on the first control.
    const int count = def.StartLoad();
    ReportDefinition d = headerOf(def);
    for (int i = 0; i < count; ++i) {
        // A fresh control for each row keeps values of the previous one from showing through.
        ReportControl c;
        def.GetControl(c);
        d.controls << c;
        def.NextControl();
    }
    def.LoadDone();
    return d;
}

// For a caller that already holds the controls, such as an editor: the stored rows are not read,
// so the sections and sort levels in `def` must already be current.
ReportDefinition definitionOf(const ReportDef& def, const QList<ReportControl>& controls)
{
    ReportDefinition d = headerOf(def);
    d.controls = controls;
    return d;
}

// The id, the stored rows and the controls of `def` stay untouched; the controls have to be handed
// to `Save` separately. The setters and each added section raise `Change`, so a listener can be
// called while part of the data is still the old one.
void applyDefinition(const ReportDefinition& d, ReportDef& def)
{
    def.setName(d.Name);
    def.Description = d.Description;
    def.Comments = d.Comments;
    def.Author = d.Author;
    def.setUserID(QString::number(d.UserID));
    def.setReportType(d.RptType);
    def.setReportGroup(d.RptGroup);
    def.TopMargin = d.TopMargin;
    def.BottomMargin = d.BottomMargin;
    def.LeftMargin = d.LeftMargin;
    def.RightMargin = d.RightMargin;
    def.Orientation = d.PageOrientation;
    def.PaperSize = d.PaperSize;
    def.PortfolioDisplay = d.PortfolioParams;
    def.WhatIfFont = d.WhatIfFont;
    def.WhatIfColor = d.WhatIfColor;
    def.CurrentPriceFont = d.CurrentPriceFont;
    def.CurrentPriceColor = d.CurrentPriceColor;
    def.NonStreetFont = d.NonStreetFont;
    def.NonStreetColor = d.NonStreetColor;
    // Removing from the end means no later section has to move down or be renumbered.
    while (def.NumSections() > 0)
        def.DeleteSection(def.NumSections() - 1);
    for (const ReportSection& s : d.sections) {
        // `AddSection` writes the position used back into `at`, so it must start at -1 for each
        // section. If it were kept, the second section would go in at 0, ahead of the first.
        int at = -1;
        def.AddSection(s, at);
    }
    def.SortFields = d.sortLevels;
}

// The order matters: `reportRows` fills its values by position, so a column added or moved here
// needs the matching change in the row column positions.
const QStringList& reportRowColumns()
{
    static const QStringList names = {
        QStringLiteral("RptID"), QStringLiteral("ctltype"), QStringLiteral("Name"), QStringLiteral("text"),
        QStringLiteral("Data"), QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Top"),
        QStringLiteral("Left"), QStringLiteral("SectionID"), QStringLiteral("BackColor"),
        QStringLiteral("BorderColor"), QStringLiteral("FontColor"), QStringLiteral("FontName"),
        QStringLiteral("FontSize"), QStringLiteral("BOLD"), QStringLiteral("Italics"), QStringLiteral("Underline"),
        QStringLiteral("Strikethrough"), QStringLiteral("Alignment"), QStringLiteral("Borders"),
        QStringLiteral("Shadow"), QStringLiteral("TopBorderstyle"), QStringLiteral("BottomBorderstyle"),
        QStringLiteral("LeftBorderstyle"), QStringLiteral("RightBorderstyle"), AuditColumns::AddedOn,
        AuditColumns::AddedBy, AuditColumns::LastEdit, AuditColumns::LastModBy,
    };
    return names;
}

// Must stay in step, entry by entry, with the list that `reportHeaderValues` returns; note that
// the current price font comes before the non-street font in both.
const QStringList& reportHeaderColumns()
{
    static const QStringList names = {
        QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Comments"),
        QStringLiteral("Author"), QStringLiteral("UserID"), QStringLiteral("NumSections"), QStringLiteral("RptType"),
        QStringLiteral("RptGroup"), QStringLiteral("TopMargin"), QStringLiteral("BottomMargin"),
        QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"), QStringLiteral("PageOrientation"),
        QStringLiteral("PaperSize"), QStringLiteral("PortfolioParams"), QStringLiteral("WhatIfFont"),
        QStringLiteral("CurrentPriceFont"), QStringLiteral("NonStreetFont"), AuditColumns::AddedOn,
        AuditColumns::AddedBy, AuditColumns::LastEdit, AuditColumns::LastModBy,
    };
    return names;
}

// The first value is left null because it stands for the id. The section count is taken from the
// list itself, each font text also carries its colour, and the added and last-edit columns get the
// same stamp.
QVariantList reportHeaderValues(const ReportDefinition& d, const RowStamp& stamp)
{
    return {QVariant(), d.Name, d.Description, d.Comments, d.Author, d.UserID, qint32(d.sections.size()),
            code(d.RptType), code(d.RptGroup), d.TopMargin, d.BottomMargin, d.LeftMargin, d.RightMargin,
            d.PageOrientation, d.PaperSize, code(d.PortfolioParams), d.WhatIfFont.toText(d.WhatIfColor),
            d.CurrentPriceFont.toText(d.CurrentPriceColor), d.NonStreetFont.toText(d.NonStreetColor), stamp.when,
            stamp.user, stamp.when, stamp.user};
}

// Rows come out as sections, then sort levels, then controls in list order. The check on levels
// runs first, so a ReportError leaves nothing half built. Columns that a kind does not use stay
// null.
QList<QVariantList> reportRows(qint32 reportId, const QList<ReportSection>& sections,
                               const QList<catalog::SortDescriptor>& levels, const QList<ReportControl>& controls,
                               const RowStamp& stamp)
{
    // Only levels 1 to 3 can be read back; a fourth would make the report unreadable.
    for (int i = 3; i < levels.size(); ++i)
        if (!levels[i].SortField.isEmpty())
            throw ReportError(QStringLiteral("The report sorts by more than three fields."));

    // Gives every row the report id, its kind and the audit stamp; the remaining columns start as
    // null values.
    const auto newRow = [&](ReportControlKind kind) {
        QVariantList row(RowColumnCount);
        row[cRptID] = reportId;
        row[cCtlType] = code(kind);
        row[cAddedOn] = stamp.when;
        row[cLastEdit] = stamp.when;
        row[cAddedBy] = stamp.user;
        row[cLastModBy] = stamp.user;
        return row;
    };

    QList<QVariantList> rows;
    // Three is the most sort rows that can follow, given the check above.
    rows.reserve(sections.size() + 3 + controls.size());
    for (int i = 0; i < sections.size(); ++i) {
        const ReportSection& s = sections[i];
        QVariantList row = newRow(ReportControlKind::Section);
        row[cName] = s.Name;
        row[cHeight] = s.Height;
        row[cTop] = s.Top;
        row[cText] = s.Data + u':' + s.DataDesc;
        // The section's position is its identity in the rows; controls store their
        // `ContainerIndex` in this same column, so reordering sections without adjusting the
        // controls would move them to other sections.
        row[cSectionID] = i;
        row[cBackColor] = s.BackColor;
        // The four font style columns hold the section's flags here, not any text style.
        row[cBold] = s.CanShrink;
        row[cUnderline] = s.KeepTogether;
        row[cItalics] = s.NewPage;
        row[cStrikethrough] = s.OnlyWithData;
        rows.append(row);
    }
    for (int i = 0; i < levels.size(); ++i) {
        const catalog::SortDescriptor& s = levels[i];
        if (s.SortField.isEmpty())
            continue;
        QVariantList row = newRow(ReportControlKind::SortLevel);
        // The level number comes from the position in the list, so a skipped blank leaves a gap:
        // fields at positions 0 and 2 are stored as levels 1 and 3.
        row[cAlignment] = i + 1;
        row[cText] = s.SortField;
        // For sort rows the section column holds the sort type and the borders column the
        // direction.
        row[cSectionID] = s.SortType;
        row[cBorders] = s.SortDirection;
        rows.append(row);
    }
    for (const ReportControl& c : controls) {
        QVariantList row = newRow(c.ControlType);
        row[cName] = c.Name;
        row[cWidth] = c.Width;
        row[cHeight] = c.Height;
        row[cTop] = c.RelTop;
        row[cLeft] = c.RelLeft;
        row[cSectionID] = c.ContainerIndex;
        row[cBackColor] = c.BackColor;
        // Charts give the style columns their own meaning: alignment holds the chart type, the
        // font style columns hold switches for 3-D, legend and grid lines, and the font name holds
        // `DataDesc`. Shadow, side borders, font size and font colour stay null.
        if (c.ControlType == ReportControlKind::Chart) {
            row[cAlignment] = code(c.ChartType);
            row[cBold] = c.ThreeD;
            row[cItalics] = c.ShowLegend;
            row[cBorders] = c.ShowDescriptions;
            row[cUnderline] = c.VGrid;
            row[cStrikethrough] = c.HGrid;
            row[cText] = storedChartGroup(c);
            row[cData] = c.Data;
            row[cTopBorder] = c.CompanionSection;
            // The stored divisor is at least 1, so an unset 0 is written as 1 while 1000 stays
            // 1000.
            row[cBottomBorder] = std::max(1, c.ChartDivisor);
            row[cBorderColor] = c.BorderColor;
            row[cFontName] = c.DataDesc;
        } else {
            // The kind decides where `Data` and `DataDesc` go. A summary keeps them in separate
            // columns, the field kinds join them with a colon in the text column, and kinds not
            // listed store neither.
            switch (c.ControlType) {
            case ReportControlKind::Label:
            case ReportControlKind::MathResult:
                row[cText] = c.Data;
                break;
            case ReportControlKind::DataField:
            case ReportControlKind::Section:
            case ReportControlKind::ReportField:
                row[cText] = c.Data + u':' + c.DataDesc;
                break;
            case ReportControlKind::Picture:
                row[cData] = c.Data;
                break;
            case ReportControlKind::Summary:
                row[cData] = c.Data;
                row[cText] = c.DataDesc;
                break;
            default:
                break;
            }
            row[cShadow] = c.Shadow;
            row[cTopBorder] = c.TopBorder;
            row[cBottomBorder] = c.BottomBorder;
            row[cLeftBorder] = c.LeftBorder;
            row[cRightBorder] = c.RightBorder;
            row[cFontName] = c.FontName;
            row[cFontSize] = c.FontSize;
            row[cBold] = c.BOLD;
            row[cItalics] = c.Italics;
            row[cUnderline] = c.Underline;
            row[cStrikethrough] = c.Strikethrough;
            row[cAlignment] = c.Alignment;
            row[cBorderColor] = c.BorderColor;
            row[cFontColor] = c.FontColor;
        }
        rows.append(row);
    }
    return rows;
}

namespace {

// The pair "\r\n" is replaced first so that it becomes one space; the other way round "A\r\nB"
// would end up with two.
QString seriesTextLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

// Line breaks inside a value are flattened first, since a break separates one series from the
// next. `Data` should hold no colon, because the reader splits each line at its first one; a colon
// in the label is fine.
QString chartSeriesLines(const QList<ReportChartSeries>& series)
{
    QStringList lines;
    for (const ReportChartSeries& s : series)
        lines << seriesTextLine(s.Data) + QStringLiteral(": ") + seriesTextLine(s.Label);
    return lines.join(u'\n');
}

// Accepts lines typed by hand as well: blank lines are skipped, and a line without a colon becomes
// a series with an empty label.
QList<ReportChartSeries> readChartSeriesLines(const QString& text)
{
    QList<ReportChartSeries> series;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        // Only one space after the colon is dropped, so further leading spaces stay part of the
        // label. For "Net: Total" the colon is at 3 and the label starts at 5; for "Net:Total" it
        // starts at 4.
        if (colon < 0)
            series.append({line.trimmed(), QString()});
        else
            series.append({line.left(colon).trimmed(), line.mid(colon + (line.mid(colon + 1, 1) == u" " ? 2 : 1))});
    }
    return series;
}

// Divisors 0 and 1 mean no scaling and give an empty title. Values without a word of their own are
// written with the default locale's digit grouping, so 2500 reads "Units of 2,500" in US English.
QString chartDivisorTitle(qint32 divisor)
{
    switch (divisor) {
    case 0:
    case 1: return {};
    case 1000: return QStringLiteral("Thousands");
    case 1000000: return QStringLiteral("Millions");
    default: return QStringLiteral("Units of %1").arg(QLocale().toString(divisor));
    }
}

// A chart with neither series nor series label is stored as its bare group. Otherwise the first
// line is the group, the second the label, and the series follow. The group is written as it is,
// so it must not contain a line break.
QString storedChartGroup(const ReportControl& chart)
{
    if (chart.ChartSeries.isEmpty() && chart.SeriesLabel.isEmpty())
        return chart.ChartGroup;
    // The label line is written even when empty, so that series begin on the third line: group "G"
    // with one series A, B and no label gives "G", an empty line, then "A: B".
    QString text = chart.ChartGroup + u'\n' + seriesTextLine(chart.SeriesLabel);
    if (!chart.ChartSeries.isEmpty())
        text += u'\n' + chartSeriesLines(chart.ChartSeries);
    return text;
}

void readStoredChartGroup(const QString& text, ReportControl& chart)
{
    const qsizetype end = text.indexOf(u'\n');
    // Without a line break the text is a bare group. Label and series are cleared because the
    // caller's control may still hold earlier ones.
    if (end < 0) {
        chart.ChartGroup = text;
        chart.SeriesLabel.clear();
        chart.ChartSeries.clear();
        return;
    }
    chart.ChartGroup = text.left(end).trimmed();
    // When no second break follows, -1 makes `mid` take the rest as the label and there are no
    // series. In "G\nL\nA: B" the breaks are at 1 and 3, so the label is the one character at 2
    // and the series start at 4.
    const qsizetype labelEnd = text.indexOf(u'\n', end + 1);
    chart.SeriesLabel = text.mid(end + 1, labelEnd < 0 ? -1 : labelEnd - end - 1);
    chart.ChartSeries = labelEnd < 0 ? QList<ReportChartSeries>() : readChartSeriesLines(text.mid(labelEnd + 1));
}

} // namespace tavrell::reports
