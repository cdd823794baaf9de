/*
 * Works out where report controls stand on the design canvas, how they move and resize, and what
 * they read there, keeping no state between calls. A drag goes through snapDrop, which picks the
 * section and snaps the place; dropAt and dragOutline both build on it, so the outline and the
 * landing place agree. placeOf turns a canvas position into a section-relative one and boxOf turns
 * it back. For a resize, sizePointer names the direction, armSizing turns that into edges and a
 * start box, and sizingOutline reads both to build the new outline.
 */
#include "reports/designer/ControlPlacement.h"

#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "reports/model/ReportText.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrell::reports::design {

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
qint32 whole(double v)
{
    return qint32(std::lround(v));
}

// Shared by newControl and dataDescOf, so a fresh data field and one whose content was emptied
// read the same.
const QString Unbound = QStringLiteral("Unbound");

} // namespace

// ---- the kinds ---------------------------------------------------------------------------------

void setKind(ReportControl& control, ReportControlKind kind)
{
    control.ControlType = kind;
    if (kind == ReportControlKind::Line) {
        control.Height = LineHeight;
        control.TopBorder = 1;
    }
}

ReportControl newControl(ReportControlKind kind, int index, int section)
{
    ReportControl c;
    c.FontName = QStringLiteral("Times New Roman");
    c.FontSize = 10;
    c.BackColor = 0xFFFFFF;
    c.Width = 1275;
    c.Height = 285;
    if (kind == ReportControlKind::Chart) {
        c.Width = 5955;
        c.Height = 3030;
        c.BorderColor = 0x800000;  // dark blue: red is the low byte
        c.ChartType = ReportChartKind{0};  // no type chosen yet: its dialog offers "Line"
    }
    // Comes after the size defaults, because for a line it replaces the height of 285 with
    // LineHeight.
    setKind(c, kind);
    c.ContainerIndex = section;
    c.RelLeft = NewControlLeft;
    c.RelTop = NewControlTop;
    switch (kind) {
    case ReportControlKind::Label:
        // The index counts from 0 and the text from 1, so the control at index 0 reads
        // "ReportControl1".
        c.Data = QStringLiteral("ReportControl") + QString::number(index + 1);
        c.DataDesc = c.Data;
        break;
    case ReportControlKind::DataField:
        // The word goes into Data as well, so Data is not empty and dataDescOf takes DataDesc,
        // which holds the same word.
        c.Data = Unbound;
        c.DataDesc = Unbound;
        break;
    default:
        break;
    }
    return c;
}

// Tests Data and not DataDesc, so a description left over from earlier content is not shown once
// the content is empty.
QString dataDescOf(const ReportControl& c)
{
    switch (c.ControlType) {
    case ReportControlKind::Picture:
    case ReportControlKind::Chart:
        return c.Data.isEmpty() ? QStringLiteral("{None}") : c.DataDesc;
    case ReportControlKind::DataField:
    case ReportControlKind::Section:
        return c.Data.isEmpty() ? Unbound : c.DataDesc;
    case ReportControlKind::Summary:
    case ReportControlKind::ReportField:
        return c.Data.isEmpty() ? QStringLiteral("Unselected") : c.DataDesc;
    case ReportControlKind::Line:
    case ReportControlKind::SortLevel:
        return {};
    // The remaining kinds, labels and math results among them, have no placeholder: an empty
    // description stays empty.
    default:
        return c.DataDesc;
    }
}

QString dataOf(const ReportControl& c)
{
    if (c.ControlType == ReportControlKind::Line || c.ControlType == ReportControlKind::SortLevel)
        return {};
    return c.Data;
}

// No value means the name is not one of these. A known name whose company text is empty gives an
// empty string instead, and shownText then shows blank rather than the description.
std::optional<QString> reportFieldValue(const QString& data, const CompanyInfo& company, const QString& userName)
{
    if (data == u"Signature")
        return userName;
    if (data == u"Disclaimer")
        return company.Disclaimer;
    if (data == u"CompanyName")
        return company.CompanyName;
    if (data == u"Address")
        return company.Address;
    if (data == u"PhoneNumber")
        return company.companyphone;
    if (data == u"FaxNumber")
        return company.companyfax;
    if (data == u"EMail")
        return company.companyemail;
    if (data == u"WebAddress")
        return company.companywebsite;
    return std::nullopt;
}

QString shownText(const ReportControl& c, const CompanyInfo& company, const QString& userName)
{
    switch (c.ControlType) {
    case ReportControlKind::Label:
    case ReportControlKind::MathResult:
        return c.Data;
    case ReportControlKind::DataField:
    case ReportControlKind::Section:
        // A data field without content reads "[Unbound]" here.
        return u'[' + dataDescOf(c) + u']';
    case ReportControlKind::Summary:
        return dataDescOf(c);
    case ReportControlKind::ReportField:
        return reportFieldValue(c.Data, company, userName).value_or(dataDescOf(c));
    default:
        return {};
    }
}

// ---- sections and the grid ---------------------------------------------------------------------

qint32 snapToGrid(double value, qint32 step)
{
    // Rounds to whole twips before snapping: 149.6 becomes 150 and stays there, where cutting off
    // the fraction would give 149 and snap to 100. The step must not be 0, as it divides.
    const qint64 v = std::llround(value);
    // The remainder takes the sign of the value, so negative positions snap up towards 0.
    return qint32(v - v % step);
}

// Relies on the bands being in order from top to bottom. A height exactly on a top line belongs to
// the section that starts there. With no bands the answer is still 0, so a caller must check the
// index before reading a band.
int sectionAtY(const BandLayout& layout, double y, int current)
{
    const int count = int(layout.bands.size());
    if (count == 0)
        return 0;
    for (int k = 0; k + 1 < count; ++k)
        if (layout.bands[k].top <= y && y < layout.bands[k + 1].top)
            return k;
    // The loop compares each band with the one after it, which leaves the last band to this test;
    // it has no lower limit.
    if (y >= layout.bands.last().top)
        return count - 1;
    return current >= 0 && current < count ? current : 0;
}

// Both ends are left out: a height equal to a bar's top or to its bottom is not on the bar.
bool isOnDragBar(const BandLayout& layout, double y)
{
    return std::any_of(layout.bands.cbegin(), layout.bands.cend(),
                       [y](const Band& b) { return b.dragBarTop < y && y < b.dragBarTop + DragBarHeight; });
}

// An index outside the layout is treated as a section whose top line is at 0.
qint32 sectionInsetTop(const BandLayout& layout, int section)
{
    if (section < 0 || section >= layout.bands.size())
        return GridStep;
    return layout.bands[section].top + GridStep;
}

namespace {

// The outcome of snapDrop; left and top are canvas coordinates, not yet relative to the section.
struct Snapped {
    int section;
    qint32 left;
    qint32 top;
};

Snapped snapDrop(const BandLayout& layout, double x, double y, double grabX, double grabY, qint32 width,
                 qint32 pageWidth, int current)
{
    // The section is the one the canvas shows the outline in while dragging,
    // so the drop lands where the user saw it; a control is neither shown
    // nor printed past the page's edges, so the drop keeps it on the page.
    const double controlTop = std::max(0.0, y - grabY);
    // Uses the top before it is snapped; a bar found below may still replace this section.
    int section = sectionAtY(layout, controlTop, current);
    qint32 top = snapToGrid(controlTop);
    // It is the outline's top, 15 above the control's, that is tested against the bar, here and in
    // the loop below.
    if (isOnDragBar(layout, top - OutlineInset)) {
        // An outline on a bar goes just below it, into the section under it
        // (the last bar, at the page's foot, has none: its own section).
        for (int k = 0; k + 1 < layout.bands.size(); ++k) {
            const qint32 bar = layout.bands[k].dragBarTop;
            if (bar < top - OutlineInset && top - OutlineInset < bar + DragBarHeight)
                section = k + 1;
        }
        // Snapped once more, since a section's top line need not lie on the grid: a top line at
        // 1230 gives 1280 and then 1250. As snapping takes off less than one step, the control
        // still lands below the top line.
        top = snapToGrid(sectionInsetTop(layout, section));
    }
    // The page limit is applied after snapping, so a control pushed against the right edge may
    // stand off the grid: a page of 10830 and a width of 1275 give at most 9555. The inner max
    // keeps the upper bound from falling below 0, which clamp does not allow, and puts a control
    // wider than the page at the left edge.
    const qint32 left = std::clamp(snapToGrid(x - grabX), 0, std::max(0, pageWidth - width));
    return {section, left, top};
}

} // namespace

Drop dropAt(const BandLayout& layout, double x, double y, double grabX, double grabY, qint32 width, qint32 height,
            qint32 pageWidth, int current)
{
    const Snapped s = snapDrop(layout, x, y, grabX, grabY, width, pageWidth, current);
    Drop drop{.section = s.section, .left = s.left, .top = s.top};
    if (s.section >= 0 && s.section < layout.bands.size()) {
        const Band& band = layout.bands[s.section];
        // A bottom exactly on the bar still fits. With the section's top at 0, its bar at 1000 and
        // a control of 285 dropped at 900, the bottom is 1185 and the section grows to 1205,
        // measured from its own top line.
        if (s.top + height > band.dragBarTop)
            drop.grownHeight = s.top + height + 20 - band.top;
    }
    return drop;
}

Box dragOutline(const BandLayout& layout, double x, double y, double grabX, double grabY, qint32 width, qint32 height,
                qint32 pageWidth, int current)
{
    const Snapped s = snapDrop(layout, x, y, grabX, grabY, width, pageWidth, current);
    return outlineOf(Box{double(s.left), double(s.top), double(width), double(height)});
}

// Rounds but does not snap; a place already snapped by dropAt keeps its values.
Place placeOf(const BandLayout& layout, double top, double left, int current)
{
    Place place;
    place.section = sectionAtY(layout, top, current);
    // sectionAtY gives 0 for an empty layout, so the size is checked before the band is read.
    const qint32 sectionTop = place.section < layout.bands.size() ? layout.bands[place.section].top : 0;
    place.relTop = whole(top) - sectionTop;
    place.relLeft = whole(left);
    return place;
}

Box boxOf(const BandLayout& layout, const ReportControl& c)
{
    // A section index outside the layout counts as a top line at 0, so the control still gets a
    // box.
    const qint32 sectionTop =
        c.ContainerIndex >= 0 && c.ContainerIndex < layout.bands.size() ? layout.bands[c.ContainerIndex].top : 0;
    return {double(c.RelLeft), double(sectionTop + c.RelTop), double(c.Width), double(c.Height)};
}

std::optional<qint32> grownForNewControl(const Band& band, qint32 relTop, qint32 height)
{
    // The sum is a canvas position, while the result below is a height and so leaves out band.top.
    // With the top at 0, the bar at 1000, relTop 900 and height 285, the sum of 1235 passes the
    // bar and the section grows to 1235.
    if (band.top + relTop + height + 50 > band.dragBarTop)
        return height + relTop + 50;
    return std::nullopt;
}

std::vector<std::optional<std::pair<qint32, qint32>>> keptOnPage(const std::vector<SectionPlace>& controls,
                                                                  qint32 pageWidth)
{
    // Runs parallel to the input: results are stored under a control's original index, whatever
    // the order it is worked on.
    std::vector<std::optional<std::pair<qint32, qint32>>> kept(controls.size());
    // Adds in 64 bits, so a large left and width cannot overflow.
    const auto rightOf = [](const SectionPlace& c) { return qint64(c.left) + c.width; };
    std::vector<size_t> order(controls.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // From the right, so the moved neighbours to a control's right have
    // their new places when it takes its own.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return controls[a].left > controls[b].left; });
    for (size_t k = 0; k < order.size(); ++k) {
        const SectionPlace& c = controls[order[k]];
        const bool past = rightOf(c) > pageWidth;
        // The right edge the control is to end at; the loop below can only pull it further left.
        qint64 right = past ? qint64(pageWidth) : rightOf(c);
        for (size_t j = 0; j < k; ++j) {
            const auto& moved = kept[order[j]];
            const SectionPlace& p = controls[order[j]];
            // Controls that merely touch, one's bottom on the other's top, are not on the same
            // line.
            const bool sameLine = p.section == c.section && qint64(p.top) < qint64(c.top) + c.height
                                  && qint64(c.top) < qint64(p.top) + p.height;
            // Neighbours that stay put, stand on another line or already overlapped this control
            // sideways put no limit on it.
            if (!moved || !sameLine || p.left < rightOf(c))
                continue;
            // Beyond the page both were: they keep the gap they had. One on
            // the page only steps clear of the control now over it.
            right = std::min(right, moved->first - (past ? p.left - rightOf(c) : 0));
        }
        // Stays without an entry, so it does not push the controls further left either.
        if (!past && right >= rightOf(c))
            continue;
        const qint32 width = std::min(c.width, pageWidth);
        // Stops at 0, so on a line that has run out of room controls may end up over each other at
        // the left edge.
        kept[order[k]] = std::pair{qint32(std::max<qint64>(0, right - width)), width};
    }
    return kept;
}

std::optional<QSize> pictureSize(QSize pixels, QSize most)
{
    // Also true when just one side is 0, which keeps the divisions below away from 0.
    if (pixels.isEmpty())
        return std::nullopt;
    const double width = double(pixels.width()) * TwipsPerPixel;
    const double height = double(pixels.height()) * TwipsPerPixel;
    // Starts at 1 and is only lowered, so a small picture is not enlarged.
    double scale = 1;
    // A limit of 0 or less means no limit in that direction.
    if (most.width() > 0)
        scale = std::min(scale, most.width() / width);
    if (most.height() > 0)
        scale = std::min(scale, most.height() / height);
    // At 15 twips a pixel, 200 by 100 pixels are 3000 by 1500; within 1500 by 1500 the scale is
    // 0.5 and the result 1500 by 750. The floor of 1 keeps a very thin picture from rounding to
    // nothing.
    return QSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

// ---- aligning and sizing -----------------------------------------------------------------------

Box arrange(Arrange how, Box c, const Box& r)
{
    switch (how) {
    case Arrange::Left:
        c.left = r.left;
        break;
    case Arrange::Center:
        // Moves by the distance between the two centres: a control at 100, 300 wide, has its
        // centre at 250; a reference at 400, 500 wide, at 650; so the control goes to 500.
        c.left = c.left - ((c.left + c.width / 2) - (r.left + r.width / 2));
        break;
    case Arrange::Right:
        c.left = c.left - ((c.left + c.width) - (r.left + r.width));
        break;
    case Arrange::Top:
        c.top = r.top;
        break;
    case Arrange::Middle:
        c.top = c.top - ((c.top + c.height / 2) - (r.top + r.height / 2));
        break;
    case Arrange::Bottom:
        c.top = c.top - ((c.top + c.height) - (r.top + r.height));
        break;
    // The sizing cases leave left and top alone, so the control grows or shrinks at its right and
    // bottom.
    case Arrange::Height:
        c.height = r.height;
        break;
    case Arrange::Width:
        c.width = r.width;
        break;
    case Arrange::Both:
        c.height = r.height;
        c.width = r.width;
        break;
    }
    return c;
}

// ---- the handles -------------------------------------------------------------------------------

Box onPage(Box c, qint32 pageWidth)
{
    // The width is cut first because the limit for left depends on it: on a page of 10000, a
    // control of 12000 at 300 becomes 10000 wide at 0.
    c.width = std::min(c.width, double(pageWidth));
    c.left = std::clamp(c.left, 0.0, std::max(0.0, pageWidth - c.width));
    return c;
}

Box handleFrame(const Box& c)
{
    // Leaves 110 to the right of the control and 90 below it.
    return {c.left - 100, c.top - 120, c.width + 210, c.height + 210};
}

QList<QRect> handleRects(qint32 w, qint32 h)
{
    const auto at = [](qint32 left, qint32 top) { return QRect(left, top, HandleSize, HandleSize); };
    return {at(0, 0),           at(0, h / 2 - 50),           at(0, h - 100),           at(w / 2 - 50, 0),
            at(w / 2 - 50, h - 100), at(w - 100, 0), at(w - 100, h / 2 - 50), at(w - 100, h - 100)};
}

SizePointer sizePointer(double x, double y, double frameWidth, double frameHeight, bool line)
{
    const bool l = x < HandleZone;
    const bool r = frameWidth - x < HandleZone;
    const bool t = y < HandleZone;
    const bool b = frameHeight - y < HandleZone;
    // Corners are tested before single edges, because a point in a corner also lies in the top or
    // bottom zone and would otherwise size one way only.
    if (((r && t) || (l && b)) && !line)
        return SizePointer::NorthEastSouthWest;
    if (((b && r) || (l && t)) && !line)
        return SizePointer::NorthWestSouthEast;
    if ((t || b) && !line)
        return SizePointer::NorthSouth;
    // A line in the middle of its top or bottom edge ends here too, since the tests above leave
    // lines out.
    if (!l && !r)
        return SizePointer::Default;
    return SizePointer::WestEast;
}

Sizing armSizing(SizePointer pointer, double x, double y, const Box& control)
{
    Sizing s;
    s.start = control;
    // Needs no frame size: the pointer kind already says that x is near a side, so anything beyond
    // the left zone must be the right one.
    const auto horizontal = [&] {
        if (x > HandleZone)
            s.edges |= SizeRight;
        else
            s.edges |= SizeLeft;
        s.grabX = x;
    };
    const auto vertical = [&] {
        if (y > HandleZone)
            s.edges |= SizeBottom;
        else
            s.edges |= SizeTop;
        s.grabY = y;
    };
    switch (pointer) {
    case SizePointer::NorthSouth:
        vertical();
        break;
    case SizePointer::WestEast:
        horizontal();
        break;
    case SizePointer::NorthEastSouthWest:
    case SizePointer::NorthWestSouthEast:
        horizontal();
        vertical();
        break;
    // Arms no edge, so sizingOutline leaves the control's edges where they are.
    case SizePointer::Default:
        break;
    }
    return s;
}

Box sizingOutline(const Sizing& s, double x, double y, const Box& c, qint32 sectionTop, qint32 barTop,
                  qint32 pageWidth)
{
    // The control follows the pointer's travel since the press, so a press
    // alone changes nothing.
    const double dx = x - s.grabX;
    const double dy = y - s.grabY;
    // Edges that are not armed keep the control's present place; armed ones are worked out from
    // the start box, so repeated calls do not add up the travel.
    double left = c.left;
    double right = c.left + c.width;
    double top = c.top;
    double bottom = c.top + c.height;
    // Past the page's edges a control is neither shown nor printed.
    if (s.edges & SizeRight)
        right = std::min(s.start.left + s.start.width + dx, std::max(double(pageWidth), c.left + c.width));
    // A control that already reaches left of the page has its own left as the limit, so it is not
    // pulled in by a press. The right edge is limited in the same way.
    if (s.edges & SizeLeft)
        left = std::max(s.start.left + dx, std::min(0.0, c.left));
    if (s.edges & SizeBottom)
        bottom = std::min(s.start.top + s.start.height + dy, double(barTop));
    if (s.edges & SizeTop)
        top = std::max(s.start.top + dy, double(sectionTop));
    // The least size of the control itself, 100 - 50 = 50, which equals LineHeight, so a line
    // keeps its height here.
    const double least = LeastOutline - OutlineGrowth;
    // Checked after the limits above and so wins over them. With the left edge armed, a right edge
    // of 1000 and a left of 980 give a left of 950.
    if (right - left < least) {
        if (s.edges & SizeLeft)
            left = right - least;
        else
            right = left + least;
    }
    if (bottom - top < least) {
        if (s.edges & SizeTop)
            top = bottom - least;
        else
            bottom = top + least;
    }
    return outlineOf({std::round(left), std::round(top), std::round(right - left), std::round(bottom - top)});
}

Box outlineOf(const Box& c)
{
    // The growth is more than twice the inset, so the outline stands 15 outside at the left and
    // top and 35 at the right and bottom. controlOfOutline undoes exactly this, and both must
    // change together.
    return {c.left - OutlineInset, c.top - OutlineInset, c.width + OutlineGrowth, c.height + OutlineGrowth};
}

Box controlOfOutline(const Box& o)
{
    return {o.left + OutlineInset, o.top + OutlineInset, o.width - OutlineGrowth, o.height - OutlineGrowth};
}

// ---- the status bar ----------------------------------------------------------------------------

QString controlStatus(const ReportControl& c)
{
    QString prefix;
    switch (c.ControlType) {
    case ReportControlKind::DataField:
        prefix = QStringLiteral("Field: ");
        break;
    case ReportControlKind::Label:
        prefix = QStringLiteral("Text: ");
        break;
    case ReportControlKind::Picture:
        prefix = QStringLiteral("Picture: ");
        break;
    case ReportControlKind::Chart:
        prefix = QStringLiteral("Chart: ");
        break;
    case ReportControlKind::Summary:
        prefix = QStringLiteral("Summary: ");
        break;
    case ReportControlKind::ReportField:
        prefix = QStringLiteral("Report Info: ");
        break;
    case ReportControlKind::MathResult:
        prefix = QStringLiteral("Mathmatical Operation: ");
        break;
    default:
        // Lines, sections and sort levels leave here, before any description is read.
        return {};
    }
    // The status bar shows one line: a label of several lines reads as one.
    QString desc = dataDescOf(c);
    // The pair is replaced first, so a Windows line end becomes one space and not two.
    desc.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    return prefix + desc;
}

QString placeStatus(const Box& box)
{
    // Box values can carry halves from aligning, so they are rounded to whole twips before being
    // converted.
    const auto inches = [](double twips) {
        return FormatFieldValue(TwipsToInches(whole(twips)), FieldType::Number, 1, true);
    };
    return inches(box.left) + QStringLiteral(" , ") + inches(box.top) + QStringLiteral(" : ") + inches(box.width)
        + QStringLiteral(" x ") + inches(box.height);
}

QString multipleStatus()
{
    return QStringLiteral("Muliple Items Selected");
}

} // namespace tavrell::reports::design
