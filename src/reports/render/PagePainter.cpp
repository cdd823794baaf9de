#include "reports/render/PagePainter.h"

#include "reports/render/TextMeasure.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace tavrell::reports {

QColor reportColor(qint32 rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

Qt::Alignment textAlignment(qint32 alignment)
{
    switch (alignment) {
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

namespace {

QPageLayout layoutOf(const PageSetup& paper)
{
    const QSizeF points(paper.width / 20.0, paper.height / 20.0);
    const QPageSize size(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// A chart was recorded at its box's size in pixels; it is scaled into the box in twips.
void drawChartPicture(QPainter& painter, const PageItem& item)
{
    const QRect bounds = item.chart.boundingRect();
    if (item.chart.isNull() || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const QPaintDevice* device = painter.device();
    if (device && device->logicalDpiY() != item.chart.logicalDpiY()) {
        // A picture replays its texts at the resolution of the device it is
        // played on, over and above the page's scaling: on paper and in a PDF
        // the chart's labels came out many times too big and far from their
        // place. There it is drawn into an image of the picture's own
        // resolution first, at ChartImageDpi dots an inch of its box: opaque,
        // on the paper's white, so a PDF holds no transparency mask beside it.
        const double boxInches = double(item.box.width()) / 1440.0;
        const double factor = boxInches > 0 ? PagePainter::ChartImageDpi * boxInches / bounds.width()
                                             : PagePainter::ChartImageDpi / double(item.chart.logicalDpiY());
        QImage image((QSizeF(bounds.size()) * factor).toSize(), QImage::Format_RGB32);
        const int dotsPerMeter = qRound(item.chart.logicalDpiY() / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        QPainter drawing(&image);
        drawing.setRenderHint(QPainter::Antialiasing);
        drawing.setRenderHint(QPainter::TextAntialiasing);
        drawing.scale(factor, factor);
        drawing.translate(-bounds.topLeft());
        drawing.drawPicture(0, 0, item.chart);
        drawing.end();
        painter.drawImage(QRectF(item.box), image);
        return;
    }
    painter.save();
    painter.setClipRect(item.box);
    painter.translate(item.box.topLeft());
    painter.scale(double(item.box.width()) / bounds.width(), double(item.box.height()) / bounds.height());
    painter.translate(-bounds.topLeft());
    painter.drawPicture(0, 0, item.chart);
    painter.restore();
}

} // namespace

void PagePainter::paint(QPainter& painter, const ReportPage& page, double pixelsPerTwip)
{
    painter.save();
    painter.scale(pixelsPerTwip, pixelsPerTwip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The items of a page mostly share a font and a colour: each is set only
    // when it changes. Drawing a text into its box clips it there when it
    // would reach beyond it, so no clip of its own and no saved state around
    // each text: every state change and clip is a block of a PDF's page
    // stream, and they made up about a third of the time a PDF took.
    const ReportFont* shownFont = nullptr;
    bool penShown = false;
    qint32 shownColor = 0;
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItemKind::Text: {
            if (item.text.isEmpty())
                break;
            if (!shownFont || !(*shownFont == item.font)) {
                painter.setFont(pageFont(item.font));
                shownFont = &item.font;
            }
            if (!penShown || shownColor != item.color) {
                painter.setPen(reportColor(item.color));
                shownColor = item.color;
                penShown = true;
            }
            int flags = int(textAlignment(item.alignment)) | Qt::AlignTop;
            if (item.wrap)
                flags |= wrapFlags(item.text, item.font, item.box.width());
            painter.drawText(item.box, flags, item.text);
            break;
        }
        case PageItemKind::Line: {
            penShown = false;
            QPen pen(reportColor(item.color));
            pen.setWidthF(item.lineWidth);
            painter.setPen(pen);
            painter.drawLine(QPointF(item.box.left(), item.box.top()),
                             QPointF(item.box.left() + item.box.width(), item.box.top() + item.box.height()));
            break;
        }
        case PageItemKind::Rectangle:
            painter.fillRect(item.box, reportColor(item.color));
            break;
        case PageItemKind::Picture:
            if (!item.picture.isNull())
                painter.drawImage(QRectF(item.box), item.picture);
            break;
        case PageItemKind::Chart:
            drawChartPicture(painter, item);
            break;
        case PageItemKind::Link:
            break;
        }
    }
    painter.restore();
}

bool PagePainter::print(QPagedPaintDevice& device, const std::vector<ReportPage>& pages)
{
    if (pages.empty())
        return true;
    device.setPageLayout(layoutOf(pages.front().paper));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            if (pages[i].paper.width != pages[i - 1].paper.width || pages[i].paper.height != pages[i - 1].paper.height)
                device.setPageLayout(layoutOf(pages[i].paper));
            device.newPage();
        }
        const double pixelsPerTwip = painter.device()->logicalDpiX() / 1440.0 * fitToPaper(pages[i]);
        PagePainter::paint(painter, pages[i], pixelsPerTwip);
    }
    return painter.end();
}

double PagePainter::fitToPaper(const ReportPage& page)
{
    const qint64 needed = page.rightEdge() + page.paper.rightMargin;
    return needed > page.paper.width && needed > 0 ? double(page.paper.width) / double(needed) : 1.0;
}

bool PagePainter::writePdf(const std::vector<ReportPage>& pages, const QString& path, const QString& title,
                           QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Report files hold office data: readable by their owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool written = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1440);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tavrell"));
        written = print(writer, pages);
    }
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        if (error)
            *error = written ? file.errorString() : QStringLiteral("The PDF could not be drawn.");
        return false;
    }
    return true;
}

} // namespace tavrell::reports
