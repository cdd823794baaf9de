/*
 * Runs a report row by row and lays its sections out on pages. Each step raises the section
 * events, turns the formatted controls into an Instance whose items are relative to the section's
 * corner, and queues it in m_pending. flush holds the queue back while a group must stay together
 * or a header waits for its totals, then placeBlock and place give the instances their pages.
 * Opening and closing a page formats the page header and footer on the way, so these events can
 * come in the middle of placing another section. Page counts and the report header's charts are
 * filled in last, when the pages are known.
 */
#include "reports/render/ReportPaginator.h"

#include "foundation/AppMsgBox.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tavrell::reports {

/// One printed instance of a section: its items relative to its top-left
/// corner, or, for a header printed later, the controls as formatted.
struct ReportPaginator::Instance {
    int section = -1;
    qint32 height = 0;
    bool keepTogether = false;
    bool newPage = false;                  ///< a group header that starts its group on a new page
    // Boxes count from the section's corner until putItems or putFixed adds the left margin and
    // the place on the page.
    std::vector<PageItem> items;
    int deferredLevel = 0;                 ///< > 0: a group header whose printing waits for its group's end
    std::vector<EngineControl> formatted;  ///< the controls as formatted, for a waiting header
};

namespace {

bool isGroupHeader(int index)
{
    return index >= Section::GroupHeader1 && index <= Section::GroupHeader3;
}

bool isGroupFooter(int index)
{
    return index >= Section::GroupFooter3 && index <= Section::GroupFooter1;
}

/// The group level (1 outermost) of a group header or footer.
int groupLevel(int index)
{
    // Footers are numbered from the innermost group outwards, headers the other way, hence the two
    // formulas: GroupHeader1 + 1 is level 2, and GroupFooter1 - 2 is level 3.
    return isGroupHeader(index) ? index - Section::GroupHeader1 + 1 : Section::GroupFooter1 - index + 1;
}

} // namespace

ReportPaginator::ReportPaginator(ActiveReport1& report)
    : m_report(report), m_measure(std::make_unique<TextMeasure>())
{
}

ReportPaginator::~ReportPaginator() = default;

// The open page is left out because its footer is still to come and carryTail may yet take lines
// off its end.
int ReportPaginator::completedPages() const
{
    return int(m_pages.size()) - (m_pageOpen ? 1 : 0);
}

// Does at least one step even when `rows` is 0 or less, and returns whether work remains. The
// start of the report counts as a step too, so the first call with 1 prints the opening headers
// but no detail row.
bool ReportPaginator::run(int rows)
{
    int done = 0;
    while (m_phase != Phase::Done && (done == 0 || done < rows)) {
        step();
        ++done;
    }
    return m_phase != Phase::Done;
}

bool ReportPaginator::runToEnd()
{
    while (m_phase != Phase::Done)
        step();
    return !failed();
}

// An exception from an event or from the layout ends the run through fail, which sets the phase to
// Done; the loops in run and runToEnd rely on that to stop.
void ReportPaginator::step()
{
    try {
        switch (m_phase) {
        case Phase::Start:
            startReport();
            break;
        case Phase::Band:
            bandStep();
            break;
        case Phase::Done:
            break;
        }
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
    }
}

void ReportPaginator::fail(const QString& text)
{
    const QString name = m_report.SourceReport ? m_report.SourceReport->Name() : QString();
    // Worded before anything is flushed, since placing the held instances formats page headers and
    // footers and so moves m_currentSection.
    const QString where = m_currentSection >= 0
                            ? QStringLiteral("in the section ") + sectionNames()[size_t(m_currentSection)]
                            : QStringLiteral("at its start");
    m_error = QStringLiteral("The report \"%1\" stopped %2: %3").arg(name, where, text);
    // What was laid out stays: held instances are placed as they are, the open page is kept.
    try {
        // A header still waiting for its totals has no items and no height, so it takes no space
        // when placed.
        for (Instance& instance : m_pending)
            instance.deferredLevel = 0;
        m_groupHold = 0;
        flush(true);
    } catch (const std::exception&) {
    }
    // The open page is closed without printing its footer, whose events could fail again.
    m_pageOpen = false;
    fillPageCounts();
    m_phase = Phase::Done;
    m_report.ReportEnd();
    if (m_showErrors)
        AppMsgBox(m_error, vbOKOnly | vbExclamation);
    showNotes();
}

void ReportPaginator::raise(int index, ReportEvent event)
{
    m_currentSection = index;
    // Read before the event runs, so the observer gets the record position from before any move
    // the event makes.
    const int row = m_report.ReportData ? m_report.ReportData->AbsolutePosition() : -1;
    switch (event) {
    case ReportEvent::Format:
        m_report.Format(index);
        break;
    case ReportEvent::BeforePrint:
        m_report.BeforePrint(index);
        break;
    case ReportEvent::AfterPrint:
        m_report.AfterPrint(index);
        break;
    }
    if (m_observer)
        m_observer(index, event, row);
}

void ReportPaginator::startReport()
{
    m_currentSection = -1;
    m_reportName = m_report.SourceReport ? m_report.SourceReport->Name() : QString();
    m_report.ReportStart();
    // Group changes noted so far are taken and dropped, because the opening headers are printed
    // just below. Left standing, they would make the first bandStep close and reopen the groups.
    for (int level = 1; level <= 3; ++level)
        m_report.section(Section::header(level)).takeGroupChange();
    process(Section::ReportHeader);
    for (int level = 1; level <= 3; ++level)
        header(level);
    m_phase = Phase::Band;
}

// Handles one detail row. The detail is formatted first, and only then do takeRow and the group
// changes tell whether there was a row and whether it belongs to a new group; that is why the
// footers of the old group print after the new row was formatted.
void ReportPaginator::bandStep()
{
    EngineSection& detail = m_report.section(Section::Detail);
    m_currentSection = Section::Detail;
    raise(Section::Detail, ReportEvent::Format);
    if (m_report.ReportData->RecordCount() == 0) {
        // The detail of an empty report shows its label once.
        if (detail.Visible)
            printFormatted(Section::Detail);
        endReport();
        return;
    }
    if (!detail.takeRow()) {
        endReport();
        return;
    }
    int changed = 0;
    // Every level is asked, even once the outermost change is found, so that no inner change stays
    // behind for the next row. With changes at levels 2 and 3, `changed` is 2: footers 3 and 2
    // print, then headers 2 and 3.
    for (int level = 1; level <= 3; ++level)
        if (m_report.section(Section::header(level)).takeGroupChange() && changed == 0)
            changed = level;
    if (changed == 0) {
        if (detail.Visible)
            printFormatted(Section::Detail);
        return;
    }
    // The row just formatted opens a new group: close the groups that end,
    // open the new ones, then print the row under them.
    const std::vector<EngineControl> formatted = detail.controls();
    for (int level = 3; level >= changed; --level)
        footer(level);
    for (int level = changed; level <= 3; ++level)
        header(level);
    detail.controls() = formatted;
    // Math results are worked out again on the restored controls, after the group events and
    // before BeforePrint.
    m_report.RecomputeMathResults(Section::Detail);
    m_currentSection = Section::Detail;
    if (detail.Visible)
        printFormatted(Section::Detail);
}

// Closes the groups from the inside out, then prints the report footer. The forced flush must come
// before the last page is closed, and the page counts after it, when no further page can follow.
void ReportPaginator::endReport()
{
    for (int level = 3; level >= 1; --level)
        footer(level);
    process(Section::ReportFooter);
    flush(true);
    // A run that placed nothing still gives one page, with its page header and footer.
    if (!m_pageOpen && m_pages.empty())
        openPage();
    if (m_pageOpen)
        closePage();
    fillPageCounts();
    fillReportHeaderCharts();
    m_currentSection = -1;
    m_phase = Phase::Done;
    m_report.ReportEnd();
    showNotes();
}

void ReportPaginator::showNotes()
{
    if (m_report.notes().isEmpty())
        return;
    // The text is kept even when no message box is shown.
    m_notesText = QStringLiteral("The report \"%1\" left out what it could not show:\n").arg(m_reportName)
                + m_report.notes().join(u'\n');
    if (m_showErrors)
        AppMsgBox(m_notesText, vbOKOnly | vbInformation);
}

// ---- section instances ----------------------------------------------------

std::optional<ReportPaginator::Instance> ReportPaginator::formatAndPrint(int index)
{
    // Visible is read after Format here and again after BeforePrint in printOnly, since either
    // event may hide the section. An empty result means that nothing is printed.
    m_currentSection = index;
    raise(index, ReportEvent::Format);
    if (!m_report.section(index).Visible)
        return std::nullopt;
    return printOnly(index);
}

std::optional<ReportPaginator::Instance> ReportPaginator::printOnly(int index)
{
    m_currentSection = index;
    raise(index, ReportEvent::BeforePrint);
    if (!m_report.section(index).Visible)
        return std::nullopt;
    // Laid out between the two events: BeforePrint can still change the controls, while changes
    // made in AfterPrint come too late for this instance.
    Instance instance = layoutInstance(index);
    raise(index, ReportEvent::AfterPrint);
    return instance;
}

// For a section whose Format event was already raised; process raises it as well. Using the wrong
// one would raise Format twice or not at all.
void ReportPaginator::printFormatted(int index)
{
    if (auto instance = printOnly(index))
        add(std::move(*instance));
}

void ReportPaginator::process(int index)
{
    if (auto instance = formatAndPrint(index))
        add(std::move(*instance));
}

void ReportPaginator::header(int level)
{
    const int index = Section::header(level);
    EngineSection& sect = m_report.section(index);
    m_currentSection = index;
    raise(index, ReportEvent::Format);
    if (!sect.Visible)
        return;
    // The value 2 keeps the whole group together: flush waits until footer is called for this
    // level. The outermost such group holds the queue, and groups inside it do not take the hold
    // over.
    if (sect.GrpKeepTogether == 2 && m_groupHold == 0)
        m_groupHold = level;
    if (m_report.usesGroup(level) && m_report.summaryInHeader(level)) {
        // The header shows its own group's totals: it prints once the group has been formatted.
        Instance waiting;
        waiting.section = index;
        waiting.deferredLevel = level;
        // Kept as a copy, since the section's controls may be formatted again before
        // resolveDeferred puts these back and prints them.
        waiting.formatted = sect.controls();
        waiting.newPage = sect.NewPage;
        add(std::move(waiting));
        return;
    }
    printFormatted(index);
}

// The footer is queued first and the waiting header is printed after it, with the group's totals
// complete. Only then is the hold lifted, so the final flush can place header, rows and footer as
// one block. The hold ends even when the footer itself is hidden.
void ReportPaginator::footer(int level)
{
    process(Section::footer(level));
    resolveDeferred(level);
    if (m_groupHold == level)
        m_groupHold = 0;
    flush();
}

// Prints the latest waiting header of the level into the place it already has in the queue, ahead
// of its rows. printOnly queues nothing, so the iterator stays valid. A header hidden by its
// BeforePrint event stays queued with no items and no height.
void ReportPaginator::resolveDeferred(int level)
{
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        if (it->deferredLevel != level)
            continue;
        const int index = it->section;
        m_report.section(index).controls() = it->formatted;
        auto printed = printOnly(index);
        it->deferredLevel = 0;
        it->formatted.clear();
        if (printed) {
            it->height = printed->height;
            it->keepTogether = printed->keepTogether;
            it->items = std::move(printed->items);
        }
        return;
    }
}

// Builds the items in drawing order, later ones above earlier ones. Two bottoms are followed:
// grownBottom starts at the section's height and takes in every visible control, contentBottom
// only those that show something.
ReportPaginator::Instance ReportPaginator::layoutInstance(int index) const
{
    const EngineSection& sect = m_report.section(index);
    Instance instance;
    instance.section = index;
    instance.keepTogether = sect.KeepTogether;
    instance.newPage = isGroupHeader(index) && sect.NewPage;
    qint32 grownBottom = sect.Height;
    qint32 contentBottom = 0;
    for (const EngineControl& control : sect.controls()) {
        if (!control.Visible)
            continue;
        QRect box = control.box;
        bool hasContent = false;
        switch (control.kind) {
        case EngineControlKind::Field:
        case EngineControlKind::Label: {
            PageItem text;
            text.kind = PageItemKind::Text;
            text.counter = control.counter;
            text.text = control.counter == PageCounter::None ? control.DataValue : QString();
            text.font = control.Font;
            text.color = control.ForeColor;
            text.alignment = control.Alignment;
            if (control.kind == EngineControlKind::Field && control.counter == PageCounter::None) {
                text.value = control.Value;
                text.fieldType = control.ValueType;
                text.decimals = control.ValueDecimals;
            }
            const bool grows = control.kind == EngineControlKind::Field && control.CanGrow;
            text.wrap = grows || text.text.contains(u'\n');
            // A number is tested before the wrapping branch, so it shrinks its font and leaves the
            // height of its box alone.
            if (grows && readsAsOneNumber(text.text)) {
                // A number is never broken inside: wider than its box, it is
                // set smaller, whole, on its line.
                text.wrap = false;
                text.font.size = m_measure->oneLineSize(text.text, control.Font, box.width());
                // On the baseline of the line's other texts, not above it.
                if (text.font.size < control.Font.size) {
                    const qint32 drop =
                        qint32(std::lround(m_measure->ascent(control.Font) - m_measure->ascent(text.font)));
                    // The box moves down by the difference of the ascents and loses the same
                    // height, so its bottom stays put. With ascents of 200 and 150, a box at 100
                    // with height 240 becomes one at 150 with height 190.
                    text.box = QRect(box.left(), box.top() + drop, box.width(), std::max(1, box.height() - drop));
                }
            } else if (grows && !text.text.isEmpty()) {
                const qint32 needed = m_measure->wrappedHeight(text.text, control.Font, box.width());
                if (needed > box.height())
                    box.setHeight(needed);
            }
            // A box that is still null means no smaller number was set above; the text then takes
            // the control's box, grown or not.
            if (text.box.isNull())
                text.box = box;
            // Pushed before the text so that it lies beneath it.
            if (control.opaque) {
                PageItem fill;
                fill.kind = PageItemKind::Rectangle;
                fill.box = box;
                fill.color = control.BackColor;
                instance.items.push_back(fill);
            }
            // A counter has no text yet, since its number is known only on the page, but it must
            // count as content or its item would be left out.
            hasContent = !text.text.isEmpty() || text.counter != PageCounter::None;
            if (hasContent)  // an empty field draws nothing
                instance.items.push_back(std::move(text));
            if (!control.Hyperlink.isEmpty()) {
                PageItem link;
                link.kind = PageItemKind::Link;
                link.box = box;
                link.text = control.Hyperlink;
                instance.items.push_back(std::move(link));
            }
            break;
        }
        case EngineControlKind::Line: {
            PageItem line;
            line.kind = PageItemKind::Line;
            line.box = box;
            line.color = control.ForeColor;
            line.lineWidth = control.lineWidth;
            instance.items.push_back(std::move(line));
            hasContent = true;
            break;
        }
        case EngineControlKind::Picture:
            if (!control.Picture.isNull()) {
                PageItem picture;
                picture.kind = PageItemKind::Picture;
                picture.box = box;
                picture.picture = control.Picture;
                instance.items.push_back(std::move(picture));
                hasContent = true;
            }
            break;
        case EngineControlKind::Chart:
            // The report header's charts are drawn at the end of the run, in their place here.
            if (!control.ChartPicture.isNull() || index == Section::ReportHeader) {
                // In the report header the item is made even without a picture. It carries the
                // control's name, by which fillReportHeaderCharts finds it later.
                PageItem chart;
                chart.kind = PageItemKind::Chart;
                chart.box = box;
                chart.chart = control.ChartPicture;
                if (index == Section::ReportHeader)
                    chart.chartControl = control.Name;
                instance.items.push_back(std::move(chart));
                hasContent = true;
            }
            break;
        }
        if (control.kind != EngineControlKind::Line)
            addBorder(control, box, instance.items);
        // A negative height counts as none, so the control reaches down to its top at least.
        const qint32 bottom = std::max(box.top() + box.height(), box.top());
        grownBottom = std::max(grownBottom, bottom);
        if (hasContent)
            contentBottom = std::max(contentBottom, bottom);
    }
    // In a section of height 600 with a filled field ending at 240 and an empty one ending at 500,
    // grownBottom is 600 and contentBottom 240: the section shrinks to 240 with CanShrink and
    // stays at 600 without.
    instance.height = sect.CanShrink ? std::min(grownBottom, contentBottom) : grownBottom;
    // Labels, lines, pictures and counters do not count as data here. Without a filled field the
    // section gives up its items and its height, but its events have run and it is still queued.
    if (sect.OnlyWithData) {
        const bool anyData = std::any_of(sect.controls().cbegin(), sect.controls().cend(), [](const EngineControl& c) {
            return c.Visible && c.kind == EngineControlKind::Field && c.counter == PageCounter::None
                   && !c.DataValue.isEmpty();
        });
        if (!anyData) {
            instance.items.clear();
            instance.height = 0;
            return instance;
        }
    }
    if (sect.BackColor != 0xFFFFFF && instance.height > 0) {
        PageItem fill;
        fill.kind = PageItemKind::Rectangle;
        fill.box = QRect(0, 0, m_report.PrintWidth > 0 ? m_report.PrintWidth : m_report.paper.printWidth(),
                         instance.height);
        fill.color = sect.BackColor;
        // Inserted at the front so that the section's colour lies beneath all its controls. White
        // is taken as the paper and draws nothing.
        instance.items.insert(instance.items.begin(), std::move(fill));
    }
    for (PageItem& item : instance.items)
        item.section = qint8(index);
    return instance;
}

namespace {
constexpr qint32 ShadowColor = 0x808080;  // mid grey, whatever the border's colour
} // namespace

void ReportPaginator::addBorder(const EngineControl& control, const QRect& box, std::vector<PageItem>& items)
{
    const qint32 right = box.left() + box.width();
    const qint32 bottom = box.top() + box.height();
    // Bottom, top, left, right, as the styles are kept.
    const QRect sides[4] = {QRect(box.left(), bottom, box.width(), 0), QRect(box.left(), box.top(), box.width(), 0),
                            QRect(box.left(), box.top(), 0, box.height()), QRect(right, box.top(), 0, box.height())};
    // A dashed or dotted side is printed as its dashes, each a line of its
    // own, so the printout, the PDF, the exports and a stored document show
    // the style the canvas shows (dashes of 4 line widths and dots of 1, a gap
    // of 2 between them) and a stored document keeps its form.
    const qint32 unit = std::max<qint32>(control.lineWidth, 1);
    // Style 0 draws nothing, 2 dashes, 3 dots, and any other value one solid line, whose step
    // covers the whole side. With a line width of 15 a dash is 60 and a step 90, so a side of 200
    // gets pieces at 0, 90 and 180, the last cut to 20.
    for (int i = 0; i < 4; ++i) {
        const qint32 style = control.BorderStyle[size_t(i)];
        if (style == 0)
            continue;
        const QRect side = sides[i];
        const bool across = side.height() == 0;
        const qint32 length = across ? side.width() : side.height();
        const qint32 dash = style == 2 ? 4 * unit : style == 3 ? unit : length;
        const qint32 step = style == 2 || style == 3 ? dash + 2 * unit : std::max(length, 1);
        for (qint32 from = 0; from < std::max(length, 1); from += step) {
            const qint32 piece = std::min(dash, length - from);
            PageItem line;
            line.kind = PageItemKind::Line;
            line.box = across ? QRect(side.left() + from, side.top(), piece, 0)
                              : QRect(side.left(), side.top() + from, 0, piece);
            line.color = control.BorderColor;
            line.lineWidth = control.lineWidth;
            items.push_back(std::move(line));
        }
    }
    // The shadow falls to the right of the box and below it, as two grey
    // strips of two line widths, so it leaves the box's own text and fill as
    // they are.
    if (control.Shadow) {
        const qint32 depth = 2 * unit;
        PageItem side;
        side.kind = PageItemKind::Rectangle;
        side.color = ShadowColor;
        // The right strip starts one depth below the top and ends one depth below the box, so it
        // fills the corner; the lower strip stops at the box's right edge and does not overlap it.
        side.box = QRect(right, box.top() + depth, depth, std::max(box.height(), 0));
        PageItem foot = side;
        foot.box = QRect(box.left() + depth, bottom, std::max(box.width() - depth, 0), depth);
        items.push_back(std::move(side));
        items.push_back(std::move(foot));
    }
}

// ---- placement ------------------------------------------------------------

void ReportPaginator::add(Instance instance)
{
    // Everything for the body passes through this queue in print order; page headers and footers
    // go straight to the page.
    m_pending.push_back(std::move(instance));
    flush();
}

// Places the whole queue or nothing. It waits while a group is held together, while a header lacks
// its totals, or while the last instance is a header that must not part from its first row.
// `force` overrides all three, for the end of the run.
void ReportPaginator::flush(bool force)
{
    if (m_pending.empty())
        return;
    if (!force) {
        if (m_groupHold != 0)
            return;
        // One waiting header holds back the whole queue, as the place of what follows depends on
        // the header's height.
        for (const Instance& instance : m_pending)
            if (instance.deferredLevel != 0)
                return;
        const int last = m_pending.back().section;
        if (isGroupHeader(last) && m_report.section(last).GrpKeepTogether >= 1)
            return;  // a header waits for the first row of its group
    }
    // Emptied before placing, so that after an exception fail does not place the same instances
    // again.
    std::vector<Instance> block = std::move(m_pending);
    m_pending.clear();
    placeBlock(block);
}

// The footer's room is its section height, also when the footer is hidden. closePage puts the
// footer at the same height, so the two must change together.
qint32 ReportPaginator::bodyBottom() const
{
    return m_report.paper.bodyBottom() - m_report.section(Section::PageFooter).Height;
}

// Moves a block of several instances to a new page when it does not fit here but would fit a body.
// With a body from 1000 to 13000 and m_y at 10000, a block of 4000 moves, while one of 15000
// starts here and breaks between or inside its instances.
void ReportPaginator::placeBlock(std::vector<Instance>& block)
{
    qint32 height = 0;
    for (const Instance& instance : block)
        height += instance.height;
    if (block.size() > 1 && m_pageOpen && m_bodyStarted && m_y + height > bodyBottom()
        && height <= bodyBottom() - m_bodyTop) {
        closePage();
    }
    for (Instance& instance : block)
        place(instance);
}

// Tells how many group levels go on across a page break before this section. A header of level 2
// continues only level 1, because its own group is just starting; other sections may have all
// three levels open above them.
int ReportPaginator::continuedLevels(int section)
{
    return isGroupHeader(section) ? groupLevel(section) - 1 : 3;
}

void ReportPaginator::place(Instance& instance)
{
    m_placing = instance.section;
    // Also worked out again by putItems from m_placing, for breaks inside the instance.
    const int continued = continuedLevels(instance.section);
    if (!m_pageOpen) {
        if (instance.section == Section::ReportHeader && m_pages.empty()) {
            // The report header comes first on the first page, above its page header.
            startPage();
            putFixed(instance.items, m_y);
            m_y += instance.height;
            pageHeader();
            return;
        }
        openPage(continued);
    }
    // A header that would head the body anyway does not break, so no empty page arises. The report
    // header does not set m_bodyStarted, so the first group stays under it on the first page. Page
    // numbers start again at the page opened here.
    if (instance.newPage && m_bodyStarted) {
        closePage();
        m_numberingStarts.push_back(int(m_pages.size()));
        openPage();
    }
    if (m_report.repeatGroupHeaders && isGroupHeader(instance.section)) {
        // A new group: its header is the one to repeat, and the groups inside it start afresh.
        const int level = groupLevel(instance.section);
        // Copied before putItems moves the items out, while their boxes still count from the
        // section's corner.
        m_openHeaders[size_t(level - 1)] = PlacedHeader{instance.items, instance.height};
        for (int inner = level; inner < 3; ++inner)
            m_openHeaders[size_t(inner)].reset();
    }
    // Tested only now, so that an empty group header still starts its page and clears the headers
    // of the groups inside it.
    if (instance.height == 0 && instance.items.empty())
        return;
    const qint32 room = bodyBottom() - m_y;
    // An instance that fits a whole body moves on unbroken; a taller one starts here and is split
    // by putItems.
    if (instance.height > room && m_bodyStarted && instance.height <= bodyBottom() - m_bodyTop) {
        // A total never heads a page alone: the last line it sums goes with it.
        const bool total = isGroupFooter(instance.section) || instance.section == Section::ReportFooter;
        // carryTail opens the new page itself when it succeeds, so only its refusal leads to the
        // plain break.
        if (!total || !carryTail(instance.height)) {
            closePage();
            openPage(continued);
        }
    }
    // The mark and page count are taken before placing. If putItems adds a page, the instance was
    // split and its start is no longer on the last page.
    const std::size_t page = m_pages.size();
    const TailMark before{m_pages.back().items.size(), m_y, continuedLevels(instance.section)};
    putItems(instance.items, m_y, instance.height);
    noteTail(instance.section, before, m_pages.size() == page);
    m_bodyStarted = true;
    // The footer ends its group, so its header and those inside it are no longer repeated: a
    // footer of level 2 clears levels 2 and 3.
    if (isGroupFooter(instance.section))
        for (int level = groupLevel(instance.section); level <= 3; ++level)
            m_openHeaders[size_t(level - 1)].reset();
}

// Keeps track of where the last detail line starts on the page, so carryTail can take it along
// with a total. m_headerMark is the start of the headers just placed, and m_tailMark the start of
// the line, or of those headers when the line is their first. Group footers change neither mark,
// so a second footer takes the line and the first footer with it.
void ReportPaginator::noteTail(int section, const TailMark& before, bool wholeOnPage)
{
    const int previous = m_lastPlaced;
    m_lastPlaced = section;
    if (!wholeOnPage) {
        m_headerMark.reset();
        m_tailMark.reset();
        return;
    }
    if (isGroupHeader(section)) {
        // Headers of several levels opening at once travel together.
        if (!isGroupHeader(previous) || !m_headerMark)
            m_headerMark = before;
        m_tailMark.reset();
    } else if (section == Section::Detail) {
        // The group's first line keeps its header: moving the line alone
        // would leave the header at the foot of the page before.
        m_tailMark = isGroupHeader(previous) && m_headerMark ? *m_headerMark : before;
        m_headerMark.reset();
    } else if (!isGroupFooter(section)) {
        m_headerMark.reset();
        m_tailMark.reset();
    }
}

bool ReportPaginator::carryTail(qint32 footerHeight)
{
    if (!m_tailMark || (!isGroupFooter(m_lastPlaced) && m_lastPlaced != Section::Detail))
        return false;
    // Copied, because opening the next page clears m_tailMark.
    const TailMark mark = *m_tailMark;
    // Only where something stays above it, and where the tail and the
    // footer fit on the next page together.
    if (mark.top <= m_firstBodyTop || (m_y - mark.top) + footerHeight > bodyBottom() - m_firstBodyTop)
        return false;
    std::vector<PageItem>& onPage = m_pages.back().items;
    if (mark.item > onPage.size())
        return false;
    // Cut off before closePage, which adds the page footer's items to the end of this same page.
    std::vector<PageItem> tail(std::make_move_iterator(onPage.begin() + qsizetype(mark.item)),
                               std::make_move_iterator(onPage.end()));
    onPage.erase(onPage.begin() + qsizetype(mark.item), onPage.end());
    const qint32 height = m_y - mark.top;
    closePage();
    openPage(mark.continuing);
    // A tail that started at 12000 and now starts at 2000 shifts by -10000, which takes an item at
    // 12100 to 2100.
    const qint32 shift = m_y - mark.top;
    const QString pageNumber = QString::number(pageNumberOf(m_pages.size() - 1));
    std::vector<PageItem>& newPage = m_pages.back().items;
    // Set again at the new place, as startPage cleared it. The footer placed next leaves it
    // standing, and a further carry is refused while nothing stands above the tail.
    m_tailMark = TailMark{newPage.size(), m_y, mark.continuing};
    for (PageItem& item : tail) {
        item.box.translate(0, shift);
        // The number filled in on the old page would be wrong here.
        if (item.counter == PageCounter::PageNumber)
            item.text = pageNumber;
        newPage.push_back(std::move(item));
    }
    m_y += height;
    m_bodyStarted = true;
    return true;
}

void ReportPaginator::putItems(std::vector<PageItem>& items, qint32 top, qint32 height)
{
    // Items below the body's bottom go on to the next page, keeping their
    // distance from the cut; an item that no body could hold is clipped.
    std::vector<PageItem> rest = std::move(items);
    // The margin is added once, before the loop, since items that go on to a later page keep their
    // horizontal place.
    for (PageItem& item : rest)
        item.box.translate(m_report.paper.leftMargin, 0);
    qint32 offset = top;  // where the instance's top lies on the current page
    while (true) {
        const qint32 limit = bodyBottom();
        const bool noRoom = limit - m_bodyTop <= 0;  // a page header that fills the page leaves no body
        std::vector<PageItem> later;
        // Fetched anew in each round, since openPage adds to m_pages and may move the pages in
        // memory.
        ReportPage& page = m_pages.back();
        const QString pageNumber = QString::number(pageNumberOf(m_pages.size() - 1));
        for (PageItem& item : rest) {
            const qint32 itemTop = std::max(offset + item.box.top(), m_bodyTop);
            const qint32 itemBottom = itemTop + std::max(0, item.box.height());
            const bool fits = itemBottom <= limit;
            // An item as tall as the body would not fit on the next page either, so it is placed
            // here and runs past the limit.
            const bool clip = item.box.height() >= limit - m_bodyTop && itemTop < limit;
            if (!fits && !clip && !noRoom) {
                later.push_back(std::move(item));
                continue;
            }
            item.box.moveTop(itemTop);
            if (item.counter == PageCounter::PageNumber)
                item.text = pageNumber;
            page.items.push_back(std::move(item));
        }
        if (later.empty()) {
            m_y = offset + height;
            return;
        }
        // `used` is the part of the instance above the cut. With its top at 12000 and the limit at
        // 13000 it is 1000; if the next body starts at 2000, offset becomes 1000 and an item at
        // 1500 lands at 2500. An item at 900 that crossed the cut is moved to 1000 and lands at
        // 2000.
        const qint32 used = std::max(0, limit - offset);
        closePage();
        openPage(continuedLevels(m_placing));
        offset = m_y - used;
        rest = std::move(later);
        for (PageItem& item : rest)
            item.box.moveTop(std::max(item.box.top(), used));
    }
}

// Places items without regard to the body's limits and does not move m_y, which is left to the
// caller.
void ReportPaginator::putFixed(std::vector<PageItem>& items, qint32 top)
{
    ReportPage& page = m_pages.back();
    const QString pageNumber = QString::number(pageNumberOf(m_pages.size() - 1));
    for (PageItem& item : items) {
        item.box.translate(m_report.paper.leftMargin, top);
        if (item.counter == PageCounter::PageNumber)
            item.text = pageNumber;
        page.items.push_back(std::move(item));
    }
}

// The last start at or before the page counts, which needs the starts in rising order; place adds
// them so. With starts 0 and 3, the page at index 4 has the number 2.
int ReportPaginator::pageNumberOf(std::size_t page) const
{
    int start = 0;
    for (int s : m_numberingStarts)
        if (std::size_t(s) <= page)
            start = s;
    return int(page) - start + 1;
}

// Each run of numbering gets its own count: with starts 0 and 3 and five pages, the first three
// pages show 3 and the last two show 2.
void ReportPaginator::fillPageCounts()
{
    for (std::size_t run = 0; run < m_numberingStarts.size(); ++run) {
        const std::size_t first = std::size_t(m_numberingStarts[run]);
        const std::size_t end = run + 1 < m_numberingStarts.size() ? std::size_t(m_numberingStarts[run + 1]) : m_pages.size();
        const QString count = QString::number(end > first ? end - first : 0);
        for (std::size_t p = first; p < end && p < m_pages.size(); ++p)
            for (PageItem& item : m_pages[p].items)
                if (item.counter == PageCounter::PageCount)
                    item.text = count;
    }
}

void ReportPaginator::fillReportHeaderCharts()
{
    const QHash<QString, QPicture> drawn = m_report.drawReportHeaderCharts();
    if (drawn.isEmpty())
        return;
    for (ReportPage& page : m_pages)
        for (PageItem& item : page.items)
            if (item.kind == PageItemKind::Chart && !item.chartControl.isEmpty())
                if (const auto found = drawn.constFind(item.chartControl); found != drawn.constEnd())
                    item.chart = *found;
}

void ReportPaginator::startPage()
{
    ReportPage page;
    page.paper = m_report.paper;
    m_pages.push_back(std::move(page));
    m_pageOpen = true;
    m_bodyStarted = false;
    // Both marks hold a position among the items of one page and mean nothing on the next.
    m_headerMark.reset();
    m_tailMark.reset();
    m_lastPlaced = -1;
    m_y = m_report.paper.topMargin;
    m_bodyTop = m_y;
}

void ReportPaginator::pageHeader()
{
    if (auto instance = formatAndPrint(Section::PageHeader)) {
        putFixed(instance->items, m_y);
        m_y += instance->height;
    }
    // The body starts where the page header ends, or where m_y already stood when that header is
    // hidden.
    m_bodyTop = m_y;
    m_firstBodyTop = m_y;
}

// Opens a page and repeats the headers of the groups that go on, outermost first. They do not set
// m_bodyStarted, so a page holding only repeated headers still counts as fresh and is not broken
// again.
void ReportPaginator::openPage(int continuing)
{
    startPage();
    pageHeader();
    if (!m_report.repeatGroupHeaders)
        return;
    for (int level = 1; level <= continuing; ++level) {
        const std::optional<PlacedHeader>& header = m_openHeaders[size_t(level - 1)];
        if (!header || m_y + header->height > bodyBottom())
            continue;
        // putItems empties the list it is given, so it gets a copy and the header can be repeated
        // on later pages.
        std::vector<PageItem> items = header->items;
        putItems(items, m_y, header->height);
    }
    // Unlike m_bodyTop, this lies below the repeated headers; carryTail uses it to tell whether
    // anything stands above the tail.
    m_firstBodyTop = m_y;
}

// The page footer is formatted only now, so it shows the report's state at the moment of the
// break. Without an open page the call does nothing.
void ReportPaginator::closePage()
{
    if (!m_pageOpen)
        return;
    if (auto instance = formatAndPrint(Section::PageFooter)) {
        putFixed(instance->items, m_report.paper.bodyBottom() - m_report.section(Section::PageFooter).Height);
    }
    m_pageOpen = false;
}

} // namespace tavrell::reports
