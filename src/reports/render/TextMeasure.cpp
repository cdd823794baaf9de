#include "reports/render/TextMeasure.h"

#include <QRectF>
#include <cmath>

namespace tavrell::reports {

QFont pageFont(const ReportFont& font)
{
    useMetricCompatibleFaces();
    QFont f(font.name);
    f.setPixelSize(std::max(1, int(std::lround(font.size * 20))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikethrough);
    return f;
}

const QFontMetricsF& TextMeasure::metrics(const ReportFont& font)
{
    const QString key = font.toText(0);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(pageFont(font)));
    return *it;
}

qint32 TextMeasure::wrappedHeight(const QString& text, const ReportFont& font, qint32 width)
{
    const QFontMetricsF& fm = metrics(font);
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width)
        return qint32(std::ceil(fm.height()));
    const QRectF bounds = fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text);
    return qint32(std::ceil(bounds.height()));
}

} // namespace tavrell::reports
