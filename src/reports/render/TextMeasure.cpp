/*
 * Turns report fonts into Qt fonts and measures text with them in twips, for wrapping and for
 * shrinking to one line. Measuring rests on pageFont, where one pixel stands for one twip, so the
 * widths Qt returns compare directly with box widths. TextMeasure reaches its fonts through
 * metrics, and wrappedHeight shares its word check with wrapFlags.
 */
#include "reports/render/TextMeasure.h"

#include <QRectF>
#include <QRegularExpression>
#include <cmath>

namespace tavrell::reports {

QFont pageFont(const ReportFont& font)
{
    useMetricCompatibleFaces();
    QFont f(font.name);
    // A 9.75 point font gives 195 pixels. The lower bound of 1 is needed because QFont does not
    // accept a pixel size of zero.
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
    // Runs one step past the end, so that a last word with no blank after it is measured too.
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

bool readsAsOneNumber(const QString& text)
{
    // Currency symbols before or after, grouping by comma, point, apostrophe
    // or a no-break space, as the regional forms write them.
    static const QRegularExpression number(QStringLiteral(
        "^[-+(]?\\p{Sc}?[-(]?\\d[\\d.,'\\x{00A0}\\x{202F}]*(\\s?\\p{Sc})?\\)?(\\s?%)?\\z"));
    return number.match(text).hasMatch();
}

// The reference points into m_metrics and holds only until a call for a new font inserts there.
const QFontMetricsF& TextMeasure::metrics(const ReportFont& font)
{
    if (m_last && m_lastFont == font)
        return *m_last;
    const QString key = font.toText(0);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(pageFont(font)));  // may move the others: m_last is set anew
    m_lastFont = font;
    m_last = &*it;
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

double TextMeasure::oneLineSize(const QString& text, const ReportFont& font, qint32 width)
{
    const qreal advance = metrics(font).horizontalAdvance(text);
    if (advance <= width || advance <= 0 || width <= 0)
        return font.size;
    // Pixel sizes are whole twentieths of a point (pageFont): start at the
    // proportional one, step down until the text fits.
    ReportFont smaller = font;
    // With 12 points, an advance of 3000 and a width of 2400 this starts at 192 pixels, or 9.6
    // points. Advances need not shrink in exact proportion, hence the loop, which stops at 1 pixel
    // even if the text is still too wide.
    int pixels = std::max(1, int(std::floor(font.size * 20 * width / advance)));
    for (;; --pixels) {
        smaller.size = pixels / 20.0;
        if (pixels == 1 || metrics(smaller).horizontalAdvance(text) <= width)
            return smaller.size;
    }
}

} // namespace tavrell::reports
