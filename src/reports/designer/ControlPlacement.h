#pragma once

#include "reports/designer/DesignLayout.h"
#include "reports/model/ReportControl.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tavrell {
struct CompanyInfo;
}

namespace tavrell::reports::design {

/// The rules by which the canvas places, moves, sizes and describes its
/// controls, as plain functions of band geometry and twips. Canvas
/// coordinates are twips from the top-left corner of the page surface; a
/// control's stored place is its section, its top below that section's top
/// line and its left from the surface's left edge.

inline constexpr qint32 GridStep = 50;            ///< moves snap to it
inline constexpr qint32 NewControlLeft = 30;
/// A new control stands 30 below its section's label, which stands 25
/// below the section's top line.
inline constexpr qint32 NewControlTop = LabelOffset + 30;
inline constexpr qint32 LineHeight = 50;           ///< a line control is always this high
inline constexpr qint32 OutlineInset = 15;         ///< the outline stands this far outside its control
inline constexpr qint32 OutlineGrowth = 50;        ///< and this much wider and higher
inline constexpr qint32 LeastOutline = 100;        ///< so a control is at least 50 by 50
inline constexpr qint32 HandleZone = 80;           ///< a frame's edge band that sizes
inline constexpr qint32 HandleSize = 105;
inline constexpr int DragDelayMs = 250;

/// A control's rectangle on the canvas, twips. Align arithmetic divides by
/// two, so the values are real until they are stored.
struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// ---- the kinds ---------------------------------------------------------------------------------

/// A fresh control of a kind at index `index` of the canvas, in `section`:
/// the defaults every new control starts from (Times New Roman 10, white,
/// no borders, nothing kept from any control before it), the kind's size and
/// first content, and its place 30 right of the surface's edge and
/// `NewControlTop` below the section's top line, which is where it is shown.
ReportControl newControl(ReportControlKind kind, int index, int section);
/// Gives a control its kind: a line becomes `LineHeight` high with a single
/// top border; content is left as it is.
void setKind(ReportControl& control, ReportControlKind kind);
/// The description a control reads: "Unbound" for a data field without a
/// field, "Unselected" for a summary or report field without one, "{None}"
/// for a picture or chart without one, nothing for a line.
QString dataDescOf(const ReportControl& control);
/// What a control reads as its content: nothing for a line.
QString dataOf(const ReportControl& control);
/// The value a report field of the company texts shows on the canvas
/// ("CompanyName", "Signature", ...; compared exactly); none for the others.
std::optional<QString> reportFieldValue(const QString& data, const CompanyInfo& company, const QString& userName);
/// The text a control shows on the canvas: a label's or math result's text,
/// a data field's description in square brackets, a summary's description,
/// a report field's description or company value; none for pictures, charts
/// and lines.
QString shownText(const ReportControl& control, const CompanyInfo& company, const QString& userName);

// ---- sections and the grid ---------------------------------------------------------------------

/// Snaps a canvas coordinate to the grid: whole positions snap down to the
/// step at or below them, negative ones up towards 0 (-30 gives 0).
qint32 snapToGrid(double value, qint32 step = GridStep);
/// The section whose band holds canvas height `y`: the section whose top
/// line is at or above it and the next one's below it, the last for
/// anything below the last top line. Above the first top line: `current`
/// when it is a section, else the first.
int sectionAtY(const BandLayout& layout, double y, int current);
/// Whether `y` lies strictly inside one of the drag bars.
bool isOnDragBar(const BandLayout& layout, double y);
/// The top line of a section plus the grid step.
qint32 sectionInsetTop(const BandLayout& layout, int section);

/// Where a dragged control lands.
struct Drop {
    int section = 0;   ///< the section the drop was made in (selected while dragging)
    qint32 left = 0;
    qint32 top = 0;
    /// The height the section takes when the control reaches past its area:
    /// 20 below the control's bottom.
    std::optional<qint32> grownHeight;
};
/// The drop of a control `width` by `height`, grabbed at (grabX, grabY),
/// with the pointer at (x, y) on the canvas: in the section of the
/// control's top (the one selected while dragging), snapped to the grid, a
/// top that would sit on a drag bar moved 50 below that section's top line,
/// and kept on a page `pageWidth` wide: never left of its edge, nor past
/// its right edge while it is wider than the control.
Drop dropAt(const BandLayout& layout, double x, double y, double grabX, double grabY, qint32 width, qint32 height,
            qint32 pageWidth, int current);
/// The outline shown while dragging: where `dropAt` puts the control.
Box dragOutline(const BandLayout& layout, double x, double y, double grabX, double grabY, qint32 width, qint32 height,
                qint32 pageWidth, int current);

/// A control's stored place for its canvas position.
struct Place {
    int section = 0;
    qint32 relTop = 0;
    qint32 relLeft = 0;
};
Place placeOf(const BandLayout& layout, double top, double left, int current);
/// Where a control stands on the canvas.
Box boxOf(const BandLayout& layout, const ReportControl& control);
/// The height a section grows to so that a new control of `height` at
/// `relTop` fits with 50 to spare; none when it fits.
std::optional<qint32> grownForNewControl(const Band& band, qint32 relTop, qint32 height);
/// Where a control stands in its section, twips, for `keptOnPage`.
struct SectionPlace {
    int section = 0;
    qint32 top = 0;
    qint32 height = 0;
    qint32 left = 0;
    qint32 width = 0;
};
/// The left edge and width on a page `pageWidth` wide of each of `controls`
/// that has to move, none for one that stays. One reaching past the page's
/// right edge comes onto it, no wider than the page: the rightmost of a line
/// (same section, heights overlapping) ends at the edge, and those that
/// stood wholly to the left of another moved one end before its new place
/// by the gap they had, so they keep their order without covering each
/// other while the page has room. A control on the page that one of them
/// would cover steps left just clear of it; none goes left of the page.
std::vector<std::optional<std::pair<qint32, qint32>>> keptOnPage(const std::vector<SectionPlace>& controls,
                                                                  qint32 pageWidth);
/// The size, in twips, a picture control takes when a picture of `pixels`
/// is chosen for it: its pixels as the canvas shows them (15 twips each),
/// scaled down with its proportions kept to fit within `most`. None for an
/// empty picture.
std::optional<QSize> pictureSize(QSize pixels, QSize most);

// ---- aligning and sizing -----------------------------------------------------------------------

enum class Arrange { Left, Center, Right, Top, Middle, Bottom, Height, Width, Both };
/// A control lined up on, or sized as, the reference.
Box arrange(Arrange how, Box control, const Box& reference);
/// A control brought onto a page `pageWidth` wide, where alone it is shown
/// and printed: no wider than the page, its left edge at or right of the
/// page's and its right edge at or left of the page's.
Box onPage(Box control, qint32 pageWidth);

// ---- the handles -------------------------------------------------------------------------------

/// The frame around a selected control: 100 left of it, 120 above, 210
/// wider and higher.
Box handleFrame(const Box& control);
/// The eight handles of a frame of a size, in its own twips, as
/// top-left, middle-left, bottom-left, middle-top, middle-bottom, top-right,
/// middle-right, bottom-right.
QList<QRect> handleRects(qint32 width, qint32 height);

enum class SizePointer { Default, NorthEastSouthWest, NorthWestSouthEast, NorthSouth, WestEast };
/// The pointer over a frame at (x, y) of its own twips: a line sizes only sideways.
SizePointer sizePointer(double x, double y, double frameWidth, double frameHeight, bool line);

enum SizingEdge { SizeLeft = 1, SizeTop = 2, SizeRight = 4, SizeBottom = 8 };
/// What a press on the frame armed: the edges and the offsets the drag keeps.
struct Sizing {
    int edges = 0;
    double grabX = 0;
    double grabY = 0;
    Box start;  ///< the control when the press came
};
Sizing armSizing(SizePointer pointer, double x, double y, const Box& control);
/// The outline while sizing with the pointer at (x, y) of the frame: the
/// bottom stops at the section's drag bar (`barTop`), the top at its top
/// line (`sectionTop`), a left edge at the page's left edge and a right one
/// at its right edge (`pageWidth`), and the outline keeps at least 100 by
/// 100; a left or top edge held at the least size keeps the opposite edge
/// where it was.
Box sizingOutline(const Sizing& sizing, double x, double y, const Box& control, qint32 sectionTop, qint32 barTop,
                  qint32 pageWidth);
/// The control of an outline.
Box controlOfOutline(const Box& outline);
/// The outline of a control.
Box outlineOf(const Box& control);

// ---- the status bar ----------------------------------------------------------------------------

/// Panel 1 for a selected control: its kind's prefix and its description;
/// empty for a line.
QString controlStatus(const ReportControl& control);
/// Panel 2: left , top : width x height, in inches with one decimal.
QString placeStatus(const Box& box);
/// Panel 1 while several controls are selected.
QString multipleStatus();

} // namespace tavrell::reports::design
