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

namespace {

int wrapFlagsFor(const QString& text, const QFontMetricsF& fm, qint32 width)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text.at(i).isSpace();
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            if (fm.horizontalAdvance(text.mid(start, i - start)) > width)
                return Qt::TextWrapAnywhere;
            start = -1;
        }
    }
    return Qt::TextWordWrap;
}

} // namespace

int wrapFlags(const QString& text, const ReportFont& font, qint32 width)
{
    return wrapFlagsFor(text, QFontMetricsF(pageFont(font)), width);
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
    const QRectF bounds = fm.boundingRect(QRectF(0, 0, width, 1e9), wrapFlagsFor(text, fm, width), text);
    return qint32(std::ceil(bounds.height()));
}

} // namespace tavrell::reports
