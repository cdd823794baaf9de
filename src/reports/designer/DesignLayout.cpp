/*
 * Works out the canvas geometry from plain numbers, keeping no state between calls. Section
 * heights go into layoutBands; dragBarAt, dragBarLimit and droppedBarHeight then read its bands to
 * turn a dragged bar into a new section height, after which the bands have to be laid out again.
 * Captions and stored names follow from a section's index and the section count alone.
 */
#include "reports/designer/DesignLayout.h"

#include "reports/designer/PageSetup.h"
#include "reports/model/PaperSizes.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportText.h"

#include <algorithm>
#include <limits>

namespace tavrell::reports::design {

bool isGroupSection(int index, int count)
{
    return index > 1 && index < count - 2 && index != detailSection(count);
}

QString sectionCaption(int index, int count)
{
    // The four outer sections are settled first, so the arithmetic below meets only detail and
    // group sections. Of 9 sections, index 3 is Group Header2 (3 - 1) and index 5 is Group Footer2
    // (9 - 2 - 5).
    if (index == 0)
        return QStringLiteral("Report Header");
    if (index == count - 2)
        return QStringLiteral("Report Footer");
    if (index == 1)
        return QStringLiteral("Page Header");
    if (index == count - 1)
        return QStringLiteral("Page Footer");
    const int detail = detailSection(count);
    if (index == detail)
        return QStringLiteral("Detail");
    // Headers count down the page from level 1, footers back up to it.
    if (index < detail)
        return QStringLiteral("Group Header%1").arg(index - 1);
    return QStringLiteral("Group Footer%1").arg(count - 2 - index);
}

QString sectionName(int index, int count)
{
    return RemoveSpaces(sectionCaption(index, count));
}

PageSize pageSize(int orientation, int paperSize)
{
    PageSize page;
    if (const std::optional<PaperTwips> paper = paperTwips(paperSize)) {
        page.width = paper->width;
        page.height = paper->height;
    }
    if (orientation != 1)
        std::swap(page.width, page.height);
    return page;
}

qint32 printableWidth(const ReportDef& definition)
{
    return printableWidth(definition.Orientation, definition.LeftMargin, definition.RightMargin, definition.PaperSize);
}

OpeningWidth openingWidth(const ReportDef& definition)
{
    const qint32 own = printableWidth(definition);
    if (own >= LeastPrintable)
        return {own, true};
    // Side margins of 4 inches each on portrait Letter leave 12240 - 5760 - 5760 = 720 twips,
    // under the 1440 required, so the surface opens at 12240 - 1080 - 1080 = 10080.
    return {printableWidth(definition.Orientation, NewSideMargin, NewSideMargin, definition.PaperSize), false};
}

BandLayout layoutBands(const QList<qint32>& heights)
{
    BandLayout layout;
    // Two heights of 940 give tops 0 and 970 and a surface of 1970. The bars lie at 940 and, once
    // the last is pulled up by 30, at 1880.
    qint32 y = 0;
    for (qint32 height : heights) {
        Band band;
        band.top = y;
        band.height = std::max(height, MinSectionHeight);
        band.labelTop = y + LabelOffset;
        y += band.height + DragBarHeight;
        band.dragBarTop = y - DragBarHeight;
        layout.bands.append(band);
    }
    layout.surfaceHeight = y + DragBarHeight;
    if (!layout.bands.isEmpty())
        layout.bands.last().dragBarTop -= DragBarHeight;
    return layout;
}

int dragBarAt(const BandLayout& layout, qint32 y)
{
    for (int i = 0; i < layout.bands.size(); ++i) {
        const qint32 top = layout.bands[i].dragBarTop;
        if (y >= top && y < top + DragBarHeight)
            return i;
    }
    return -1;
}

qint32 dragBarLimit(const Band& band, const QList<qint32>& controlBottoms)
{
    qint32 limit = band.top;
    for (qint32 bottom : controlBottoms)
        limit = std::max(limit, band.top + bottom);
    return limit;
}

qint32 droppedBarHeight(const Band& band, qint32 y, qint32 limit)
{
    // The bar keeps its place under the section: the section grows or
    // shrinks by what the bar moved.
    const qint64 height = qint64(std::max(y, limit)) - band.dragBarTop + band.height;
    // The last of those two bands, dropped at 2000, becomes 2000 - 1880 + 940 = 1060 high. The sum
    // is taken in 64 bits so that a far drop is clamped instead of overflowing.
    return qint32(std::clamp<qint64>(height, MinSectionHeight, std::numeric_limits<qint32>::max()));
}

ScrollRange scrollRange(qint32 surfaceLength, qint32 areaLength)
{
    // A surface of 10080 in an area of 9000 scrolls to 3240, with steps of 810 and 1620.
    const qint64 excess = qint64(surfaceLength) - areaLength + ScrollOverrun;
    if (excess <= 0)
        return {};
    const qint32 maximum = qint32(std::min<qint64>(excess, std::numeric_limits<qint32>::max()));
    return {.shown = true, .maximum = maximum, .smallStep = maximum / 4, .largeStep = maximum / 2};
}

} // namespace tavrell::reports::design
