#pragma once

#include "reports/render/ReportPage.h"

#include <QColor>
#include <QString>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace tavrell::reports {

/// Draws rendered report pages with QPainter: on a widget at a zoom, on a
/// printer and on a PDF writer. One page at a time; the painter's origin is
/// the paper's top-left corner.
class PagePainter {
public:
    /// The resolution at which a chart becomes an image on paper and in a PDF:
    /// sharp enough to read its labels in print, small enough that a run of
    /// hundreds of charts is written in a moment.
    static constexpr double ChartImageDpi = 150;

    /// Draws `page` at `pixelsPerTwip` device pixels per twip (1/15 at 100 % on a 96-dpi screen).
    static void paint(QPainter& painter, const ReportPage& page, double pixelsPerTwip);

    /// Prints every page on a paged device (a QPrinter or a QPdfWriter): the
    /// device's page size follows each page's paper, margins are the page's
    /// own, and a page whose items reach beyond its paper's right margin (a
    /// maturity schedule of many years) is scaled down to fit, never cut.
    /// Returns false when the device cannot be painted on.
    static bool print(QPagedPaintDevice& device, const std::vector<ReportPage>& pages);

    /// The scale that brings every item of `page` within its paper's width
    /// less the right margin: 1 when they fit already.
    static double fitToPaper(const ReportPage& page);

    /// Writes the pages to a PDF file. Returns false, with the reason in
    /// `error`, when the file cannot be written.
    static bool writePdf(const std::vector<ReportPage>& pages, const QString& path, const QString& title,
                         QString* error = nullptr);
};

/// The colour of a report colour (RGB with red in the low byte).
QColor reportColor(qint32 rgb);
/// The horizontal alignment of a stored alignment code: 0 left, 1 right, 2 centre.
Qt::Alignment textAlignment(qint32 alignment);

} // namespace tavrell::reports
