#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace tavrell::reports::design {

/// The page setup's margins, in inches, in the order of its boxes: top,
/// bottom, left, right.
using Margins = std::array<double, 4>;
inline constexpr int TopMarginBox = 0;
inline constexpr int BottomMarginBox = 1;
inline constexpr int LeftMarginBox = 2;
inline constexpr int RightMarginBox = 3;
/// The room a page must keep to print on, each way: an inch.
inline constexpr qint32 LeastPrintable = 1440;
/// The left and right margins a new report starts with, in inches.
inline constexpr double NewSideMargin = 0.75;

/// What the four margin boxes hold: the margins read, or the first box that
/// does not hold a valid margin.
struct MarginEntry {
    Margins margins{};
    int invalidBox = -1;  ///< -1 when all four are valid
};

/// Reads the four boxes in the order top, bottom, left, right. A margin is
/// a number above 0 and below 100 inches; and since the page must keep room
/// to print on, the bottom margin is refused when top and bottom leave less
/// than an inch of the page's height, and the right one when left and right
/// leave less than an inch of its width (the page of the paper chosen,
/// `pageSize`: 8.5 by 11 inches for the printer's own, turned for landscape,
/// orientation 2).
MarginEntry readMargins(const std::array<QString, 4>& texts, int orientation, int paperSize = 0);

/// A margin as its box shows it: the shortest decimal (1, 0.75).
QString marginText(double inches);

/// The canvas width of an orientation, side margins and paper: the page width
/// less both margins, each rounded to whole twips.
qint32 printableWidth(int orientation, double leftInches, double rightInches, int paperSize = 0);

} // namespace tavrell::reports::design
