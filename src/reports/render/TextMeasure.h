#pragma once

#include "reports/model/ReportFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QtGlobal>

namespace tavrell::reports {

/// The QFont of a report font on a page measured in twips: a pixel size of
/// twenty per point, so that a painter scaled to the device draws it at its
/// size on screen, printer and PDF alike.
QFont pageFont(const ReportFont& font);

/// The wrapping of a text that wraps in a box `width` twips wide: at word
/// boundaries, and anywhere when one of its words (an e-mail address, a
/// web address) is wider than the box, so that a growing field shows all of
/// its text instead of cutting the word at the box's edge. The measure and
/// every drawing of a page take it from here, so they break alike.
int wrapFlags(const QString& text, const ReportFont& font, qint32 width);

/// Whether a field's text is one number as reports show numbers: a sign or
/// parentheses, a currency symbol, grouped digits, decimals, a percent sign.
/// Broken over lines it would read as two numbers, so it never wraps.
bool readsAsOneNumber(const QString& text);

/// Measures wrapped text in twips, caching the metrics of each font.
/// Needs a QGuiApplication.
class TextMeasure {
public:
    /// The height the text needs at `width` twips, wrapped at word boundaries.
    qint32 wrappedHeight(const QString& text, const ReportFont& font, qint32 width);
    /// The point size at which the font sets `text` on one line within
    /// `width` twips: the font's own when it fits, else the largest smaller
    /// size that does (a number wider than its box shrinks to fit it whole).
    double oneLineSize(const QString& text, const ReportFont& font, qint32 width);
    /// The height of one line of the font, in twips.
    double lineHeight(const ReportFont& font) { return metrics(font).height(); }
    /// How far below its box's top the font's baseline lies, in twips.
    double ascent(const ReportFont& font) { return metrics(font).ascent(); }

private:
    const QFontMetricsF& metrics(const ReportFont& font);
    QHash<QString, QFontMetricsF> m_metrics;
    /// The font asked for last and its metrics: most texts in a row share
    /// one, and its key need not be written again (null after an insert).
    ReportFont m_lastFont;
    const QFontMetricsF* m_last = nullptr;
};

} // namespace tavrell::reports
