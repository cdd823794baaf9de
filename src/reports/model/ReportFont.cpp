#include "reports/model/ReportFont.h"

#include <QStringList>

#include <mutex>

namespace tavrell::reports {

namespace {
constexpr int Bold = 1;
constexpr int Italic = 2;
constexpr int Strikethrough = 4;
constexpr int Underline = 8;
} // namespace

void useMetricCompatibleFaces()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // A substitute is tried only where the named face is missing, so a
        // machine with the real fonts keeps them. Where fontconfig has no
        // metric alias it would hand out its default face instead.
        const std::pair<const char*, const char*> faces[] = {
            {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
        for (const auto& [name, face] : faces)
            if (!QFont::substitutes(QString::fromLatin1(name)).contains(QString::fromLatin1(face)))
                QFont::insertSubstitution(QString::fromLatin1(name), QString::fromLatin1(face));
    });
}

QString ReportFont::toText(qint32 colour) const
{
    const int bits = (bold ? Bold : 0) | (italic ? Italic : 0) | (strikethrough ? Strikethrough : 0)
                     | (underline ? Underline : 0);
    // QString::number writes the C locale's period and drops trailing zeros.
    return name + u',' + QString::number(size, 'g', 6) + u',' + QString::number(bits) + u','
           + QString::number(colour);
}

bool ReportFont::fromText(const QString& text, ReportFont& font, qint32& colour)
{
    if (text.isEmpty()) {
        font = ReportFont();
        colour = 0;
        return true;
    }
    // The name ends at the first comma and the colour is everything after the third.
    const int first = text.indexOf(u',');
    const int second = first < 0 ? -1 : text.indexOf(u',', first + 1);
    const int third = second < 0 ? -1 : text.indexOf(u',', second + 1);
    if (third < 0)
        return false;
    bool sizeOk = false, bitsOk = false, colourOk = false;
    // toDouble and toInt read the C locale whatever the user's locale is.
    const double size = text.mid(first + 1, second - first - 1).trimmed().toDouble(&sizeOk);
    const int bits = text.mid(second + 1, third - second - 1).trimmed().toInt(&bitsOk);
    const qint32 readColour = text.mid(third + 1).trimmed().toInt(&colourOk);
    if (!sizeOk || !bitsOk || !colourOk)
        return false;
    font.name = text.left(first);
    font.size = size;
    font.bold = bits & Bold;
    font.italic = bits & Italic;
    font.strikethrough = bits & Strikethrough;
    font.underline = bits & Underline;
    colour = readColour;
    return true;
}

QFont ReportFont::toQFont(double fallbackSize) const
{
    useMetricCompatibleFaces();
    QFont font(name);
    font.setPointSizeF(size > 0 ? size : fallbackSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikethrough);
    return font;
}

ReportFont ReportFont::fromQFont(const QFont& font)
{
    return {font.family(), font.pointSizeF(), font.bold(), font.italic(), font.underline(), font.strikeOut()};
}

} // namespace tavrell::reports
