#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::reports {

/// A report's paper (`reports.PaperSize`): 0 keeps the printer's own paper,
/// 1 to 41 are the paper size codes printers share, in the order of the
/// page setup's list ("Letter", "Letter Small", ... "Legal German Fanfold").
inline constexpr int PrinterPaper = 0;
inline constexpr int HighestPaperSizeCode = 41;

/// The page setup's paper list, code 0 ("Default") to 41.
QStringList paperSizeNames();
/// The page size of a code; nullopt for 0 (the printer's) and unknown codes.
std::optional<QPageSize::PageSizeId> paperPageSize(int code);
/// Width and height of a code's paper in twips, portrait; nullopt as above.
struct PaperTwips {
    qint32 width = 0;
    qint32 height = 0;
};
std::optional<PaperTwips> paperTwips(int code);

} // namespace tavrell::reports
