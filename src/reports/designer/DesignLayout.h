#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tavrell::reports {

class ReportDef;

/// The band geometry of the design canvas: how the sections of a definition
/// stack on the white page surface, what their labels read, how far the
/// surface scrolls. Every length is in twips and 32-bit, so a tall report
/// scrolls to its end.
///
/// The sections are always in report order: report header, page header,
/// group headers 1 to L, detail, group footers L to 1, report footer, page
/// footer (5 to 11 sections, L = (n - 5) / 2).
namespace design {

inline constexpr qint32 PortraitPageWidth = 12240;   ///< 8.5 inches
inline constexpr qint32 PortraitPageHeight = 15840;  ///< 11 inches
inline constexpr qint32 DragBarHeight = 30;          ///< the bar under each band; the gap between bands
inline constexpr qint32 LabelOffset = 25;            ///< a label's top below its band's top
inline constexpr qint32 LabelWidth = 1440 + 120;     ///< separator line's length plus the allowance
inline constexpr qint32 TrayWidth = 1455;            ///< the label tray left of the design area
inline constexpr qint32 DesignAreaLeft = 1320;       ///< the design area starts under the tray's edge
inline constexpr qint32 MinSectionHeight = 10;
inline constexpr int MostSections = 11;              ///< three group levels
inline constexpr int FewestSections = 5;
inline constexpr qint32 ScrollOverrun = 2160;        ///< 1.5 inches beyond the page surface
inline constexpr qint32 NewSectionHeight = 940;
inline constexpr qint32 TwipsPerPixel = 15;          ///< at 96 dots per inch

/// The index of the Detail section among `count` sections.
constexpr int detailSection(int count) { return (count - 1) / 2; }
/// Whether section `index` of `count` is a group header or footer.
bool isGroupSection(int index, int count);
/// The caption of the band of section `index` among `count`: "Report
/// Header", "Page Header", "Group Header1" ..., "Detail", "Group Footer1"
/// ..., "Report Footer", "Page Footer".
QString sectionCaption(int index, int count);
/// The stored engine name of a section: its caption without blanks.
QString sectionName(int index, int count);

/// The page size of an orientation (1 portrait, else landscape) on a paper
/// (`reports.PaperSize`), width first: the paper the report is run on, Letter
/// for the printer's own paper (0) and codes no printer knows, as the run
/// lays them out.
struct PageSize {
    qint32 width = PortraitPageWidth;
    qint32 height = PortraitPageHeight;
};
PageSize pageSize(int orientation, int paperSize = 0);
/// The width the page surface takes: the page width less the left and the
/// right margin, each rounded to whole twips.
qint32 printableWidth(const ReportDef& definition);
/// The width the page surface opens on for a stored report. Page Setup
/// keeps an inch of the page to print on, but a report stored otherwise
/// (by an older program, or edited in its table) may have side margins
/// that leave less or nothing: it opens as wide as a new report's margins
/// leave its page, so that it can be designed, and `ownMargins` is false.
struct OpeningWidth {
    qint32 width = 0;
    bool ownMargins = true;
};
OpeningWidth openingWidth(const ReportDef& definition);

/// Where one band stands on the page surface.
struct Band {
    qint32 top = 0;         ///< the band's top line
    qint32 height = 0;      ///< the section's height (at least MinSectionHeight)
    qint32 labelTop = 0;    ///< its label in the tray
    qint32 dragBarTop = 0;  ///< the drag bar under it
};

/// The bands of sections of these heights, stacked from the top, and the
/// page surface's height. A height below the minimum is laid out at the
/// minimum. The last drag bar overlaps the last 30 twips of its band.
struct BandLayout {
    QList<Band> bands;
    qint32 surfaceHeight = 0;
};
BandLayout layoutBands(const QList<qint32>& heights);

/// The section whose drag bar lies at height `y` of the page surface; -1 for none.
int dragBarAt(const BandLayout& layout, qint32 y);
/// The highest a dragged bar of a band may go: the lowest bottom of the
/// band's controls (each given as its `RelTop` plus its height), at least
/// the band's top line. A section is never cut above one of its controls.
qint32 dragBarLimit(const Band& band, const QList<qint32>& controlBottoms);
/// The section's height after its bar was dropped at `y`: the distance from
/// its top line to the drop, held at the limit; the layout keeps it at least
/// MinSectionHeight. A drop below the page surface (the last bar into the
/// grey area) makes the section higher.
qint32 droppedBarHeight(const Band& band, qint32 y, qint32 limit);

/// One direction's scroll range: hidden when the design area shows the
/// whole surface with the overrun to spare, else 0 to `maximum` with the
/// steps a quarter and a half of it.
struct ScrollRange {
    bool shown = false;
    qint32 maximum = 0;
    qint32 smallStep = 0;
    qint32 largeStep = 0;
};
ScrollRange scrollRange(qint32 surfaceLength, qint32 areaLength);

} // namespace design
} // namespace tavrell::reports
