#pragma once

#include <QString>

namespace tavrell::reports {

/// The option section of the report window and the report selection, and
/// the tags they keep there.
inline const QString ReportsOptionSection = QStringLiteral("Reports");
/// The group of the last report selection.
constexpr int LastGroupTag = 22;
/// Whether a graph tab shows its pattern bar and its palette bar.
constexpr int PatternBarTag = 23;
constexpr int PaletteBarTag = 24;

} // namespace tavrell::reports
