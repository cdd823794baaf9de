#include "reports/render/ReportExport.h"

#include "reports/render/PagePainter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace tavrell::reports {

namespace {

/// Twips to CSS pixels (96 per inch).
QString px(qint32 twips)
{
    return QString::number(twips / 15.0, 'f', 2) + QStringLiteral("px");
}

QString pngDataUri(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

/// A chart drawn at twice its size in pixels, so that it stays sharp when zoomed.
QImage chartImage(const PageItem& item)
{
    const QSize size(std::max(1, item.box.width() * 2 / 15), std::max(1, item.box.height() * 2 / 15));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QRect bounds = item.chart.boundingRect();
    if (bounds.width() > 0 && bounds.height() > 0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(double(size.width()) / bounds.width(), double(size.height()) / bounds.height());
        painter.translate(-bounds.topLeft());
        painter.drawPicture(0, 0, item.chart);
    }
    return image;
}

QString boxStyle(const QRect& box)
{
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
        .arg(px(box.left()), px(box.top()), px(box.width()), px(box.height()));
}

/// A font name as a quoted CSS string inside a style attribute. The browser
/// reads the attribute's character references before the style, so an
/// apostrophe written as "&#39;" still ended the string early and the rest of
/// the style (size, colour, weight, alignment) was lost: it is escaped for
/// the style first, then the whole for the attribute.
QString cssFontName(const QString& name)
{
    QString css;
    css.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'\\' || c == u'\'')
            css += u'\\';
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            css += QStringLiteral("\\%1 ").arg(uint(c.unicode()), 0, 16);
        else
            css += c;
    }
    return u'\'' + css.toHtmlEscaped() + u'\'';
}

QString textStyle(const PageItem& item)
{
    QString style = boxStyle(item.box);
    style += QStringLiteral("font-family:%1;font-size:%2pt;color:%3;")
                 .arg(cssFontName(item.font.name), QString::number(item.font.size), reportColor(item.color).name());
    if (item.font.bold)
        style += QStringLiteral("font-weight:bold;");
    if (item.font.italic)
        style += QStringLiteral("font-style:italic;");
    if (item.font.underline || item.font.strikethrough)
        style += QStringLiteral("text-decoration:%1%2;")
                     .arg(item.font.underline ? QStringLiteral("underline ") : QString(),
                          item.font.strikethrough ? QStringLiteral("line-through") : QString());
    if (item.alignment == 1)
        style += QStringLiteral("text-align:right;");
    else if (item.alignment == 2)
        style += QStringLiteral("text-align:center;");
    style += item.wrap ? QStringLiteral("white-space:pre-wrap;overflow-wrap:anywhere;") : QStringLiteral("white-space:pre;");
    return style;
}

} // namespace

QByteArray reportHtml(const std::vector<ReportPage>& pages, const QString& title)
{
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
               .arg(title.toHtmlEscaped());
    out += QStringLiteral(
        "<style>\n"
        "body{background:#e0e0e0;margin:0;padding:16px;}\n"
        ".page{position:relative;background:#fff;margin:0 auto 16px auto;overflow:hidden;"
        "box-shadow:0 0 4px #888;}\n"
        ".page div,.page img,.page svg{position:absolute;}\n"
        ".page div{overflow:hidden;line-height:1.15;}\n"
        "@media print{body{background:none;padding:0}.page{box-shadow:none;margin:0;"
        "page-break-after:always}}\n"
        "</style>\n</head>\n<body>\n");
    for (const ReportPage& page : pages) {
        out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2;\">\n")
                   .arg(px(page.paper.width), px(page.paper.height));
        // A page wider than its paper (a maturity schedule of many years) is
        // brought within the paper as the printer brings it, rather than cut
        // at the paper's edge: its items in a block scaled to fit.
        const double fit = PagePainter::fitToPaper(page);
        const qint32 width = fit < 1 ? qint32(std::ceil(page.paper.width / fit)) : page.paper.width;
        const qint32 height = fit < 1 ? qint32(std::ceil(page.paper.height / fit)) : page.paper.height;
        if (fit < 1)
            out += QStringLiteral("<div style=\"left:0;top:0;width:%1;height:%2;transform:scale(%3);"
                                  "transform-origin:0 0;\">\n")
                       .arg(px(width), px(height), QString::number(fit, 'f', 6));
        QString lines;
        for (const PageItem& item : page.items) {
            switch (item.kind) {
            case PageItemKind::Text:
                if (!item.text.isEmpty())
                    out += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(textStyle(item), item.text.toHtmlEscaped());
                break;
            case PageItemKind::Rectangle:
                out += QStringLiteral("<div style=\"%1background:%2;\"></div>\n")
                           .arg(boxStyle(item.box), reportColor(item.color).name());
                break;
            case PageItemKind::Line:
                lines += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                                        "stroke-width=\"%6\"/>")
                             .arg(item.box.left())
                             .arg(item.box.top())
                             .arg(item.box.left() + item.box.width())
                             .arg(item.box.top() + item.box.height())
                             .arg(reportColor(item.color).name())
                             .arg(std::max(1, item.lineWidth));
                break;
            case PageItemKind::Picture:
                if (!item.picture.isNull())
                    out += QStringLiteral("<img style=\"%1\" alt=\"\" src=\"%2\">\n")
                               .arg(boxStyle(item.box), pngDataUri(item.picture));
                break;
            case PageItemKind::Chart:
                if (!item.chart.isNull())
                    out += QStringLiteral("<img style=\"%1\" alt=\"\" src=\"%2\">\n")
                               .arg(boxStyle(item.box), pngDataUri(chartImage(item)));
                break;
            case PageItemKind::Link:
                // Record links ("kind:id") open a view of the program; a file has nothing to open.
                break;
            }
        }
        if (!lines.isEmpty())
            out += QStringLiteral("<svg style=\"left:0;top:0;\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">"
                                  "%5</svg>\n")
                       .arg(px(width), px(height))
                       .arg(width)
                       .arg(height)
                       .arg(lines);
        if (fit < 1)
            out += QStringLiteral("</div>\n");
        out += QStringLiteral("</div>\n");
    }
    out += QStringLiteral("</body>\n</html>\n");
    return out.toUtf8();
}

} // namespace tavrell::reports
