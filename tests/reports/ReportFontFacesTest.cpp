#include "reports/model/ReportFont.h"
#include "reports/render/TextMeasure.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace tavrell::reports;

namespace {

// The report fonts and the faces of the same widths the install script
// installs. A machine that has the real font keeps it.
const struct {
    const char* name;
    const char* face;
} ReportFaces[] = {{"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};

// A page, the designer's canvas and the font dialogs all draw a report font
// named as designed in the face that measures like it, not in whatever the
// desktop's default face is.
TEST(ReportFontFacesTest, AReportFontIsDrawnInTheFaceOfItsWidths)
{
    for (const auto& f : ReportFaces) {
        SCOPED_TRACE(f.name);
        const QString name = QString::fromLatin1(f.name);
        if (QFontDatabase::families().contains(name))
            continue;
        ReportFont font;
        font.name = name;
        font.size = 9;
        EXPECT_EQ(QFontInfo(pageFont(font)).family(), QString::fromLatin1(f.face)) << "on a page";
        EXPECT_EQ(QFontInfo(font.toQFont()).family(), QString::fromLatin1(f.face)) << "on screen";
    }
}

// A text in Arial wraps where it does in Liberation Sans: the measure of a
// report's boxes follows the face it is drawn in.
TEST(ReportFontFacesTest, ATextWrapsAsInTheFaceOfItsWidths)
{
    if (QFontDatabase::families().contains(QStringLiteral("Arial")))
        GTEST_SKIP() << "the machine has Arial itself";
    ReportFont arial;
    arial.name = QStringLiteral("Arial");
    arial.size = 9;
    ReportFont liberation = arial;
    liberation.name = QStringLiteral("Liberation Sans");
    const QString text = QStringLiteral("1 Market Square Springfield, IL 62701 Office Phone");
    const qreal width = QFontMetricsF(pageFont(liberation)).horizontalAdvance(text);
    TextMeasure measure;
    for (const qint32 box : {qint32(width) + 1, qint32(width * 0.6), qint32(width * 0.3)}) {
        SCOPED_TRACE(box);
        EXPECT_EQ(measure.wrappedHeight(text, arial, box), measure.wrappedHeight(text, liberation, box));
    }
}

} // namespace
