#pragma once

namespace tavrell {

/// Twips in one pixel at the classic 96 dots per inch: the unit stored window
/// positions, column widths and form layouts are given in.
inline constexpr int TwipsPerPixel = 15;

constexpr int pixelsFromTwips(int twips) { return twips / TwipsPerPixel; }
constexpr int twipsFromPixels(int pixels) { return pixels * TwipsPerPixel; }

} // namespace tavrell
