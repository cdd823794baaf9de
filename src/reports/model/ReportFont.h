#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>

namespace tavrell::reports {

/// A font of a report line (the what-if, current-price and non-street lines
/// of portfolio reports). A font never set is Times New Roman, 8 points,
/// plain.
///
/// Stored as the font text "name,size,stylebits,colour": the size in
/// decimal with a period whatever the locale and without trailing zeros
/// (8, 10.5), the style bits 1 bold, 2 italic, 4 strikethrough, 8
/// underline, and the line's colour as a decimal RGB value. A face name
/// cannot hold a comma: the reader takes the name up to the first comma.
struct ReportFont {
    QString name = QStringLiteral("Times New Roman");
    double size = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const ReportFont&, const ReportFont&) = default;

    /// This font on screen; a size not above 0 shows as `fallbackSize` points.
    QFont toQFont(double fallbackSize = 8) const;
    /// The report font of a chosen font.
    static ReportFont fromQFont(const QFont& font);

    /// The font text of this font with `colour`.
    QString toText(qint32 colour) const;

    /// Reads a font text into `font` and `colour`. An empty text gives the
    /// default font and colour 0. Returns false, changing nothing, for a text
    /// that is not four comma-separated fields with numbers where numbers
    /// belong.
    static bool fromText(const QString& text, ReportFont& font, qint32& colour);
};

/// Makes the fonts reports are designed in (Arial, Times New Roman, Courier
/// New) resolve to the faces of the same widths the install script installs
/// (Liberation Sans, Serif and Mono) on a machine without them, whatever its
/// fontconfig rules say: otherwise a report is measured and drawn in the
/// desktop's face, its texts wrap elsewhere and its columns run into each
/// other. Registered once for the whole program; every report font made
/// here calls it, as must code that names a report font to Qt otherwise.
void useMetricCompatibleFaces();

} // namespace tavrell::reports
