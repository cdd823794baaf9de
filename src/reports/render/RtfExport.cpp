#include "reports/render/ReportExport.h"

#include "foundation/RtfText.h"
#include "reports/render/PageLines.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tavrell::reports {

namespace {

/// The fonts and colours of the pages, numbered as the RTF tables list them.
struct RtfTables {
    QStringList fonts;
    QList<qint32> colors;
    QHash<QString, int> fontIndex;
    QHash<qint32, int> colorIndex;

    int font(const QString& name)
    {
        const auto it = fontIndex.constFind(name);
        if (it != fontIndex.constEnd())
            return *it;
        fontIndex.insert(name, int(fonts.size()));
        fonts << name;
        return int(fonts.size()) - 1;
    }
    int color(qint32 rgb)
    {
        const auto it = colorIndex.constFind(rgb);
        if (it != colorIndex.constEnd())
            return *it;
        colors << rgb;
        colorIndex.insert(rgb, int(colors.size()));  // \cf0 is the automatic colour
        return int(colors.size());
    }
};

/// One item's text with its font, colour and style, as a group of its own,
/// its size times `fit` (the scale that brings its page within the paper).
QString rtfRun(const PageItem& item, double fit, RtfTables& tables)
{
    QString run = QStringLiteral("{\\f%1\\fs%2\\cf%3")
                      .arg(tables.font(item.font.name))
                      .arg(std::max(2, int(std::lround(item.font.size * fit * 2))))
                      .arg(tables.color(item.color));
    if (item.font.bold)
        run += QStringLiteral("\\b");
    if (item.font.italic)
        run += QStringLiteral("\\i");
    if (item.font.underline)
        run += QStringLiteral("\\ul");
    if (item.font.strikethrough)
        run += QStringLiteral("\\strike");
    return run + u' ' + rtfEscaped(item.text) + u'}';
}

/// The scale that brings every item of `page` within the printable width
/// of `paper`, about its left margin: 1 when they fit already. Word
/// processors wrap a line at the right margin, so the items are fitted
/// between the margins rather than to the paper's edge as on a printer.
double fitBetweenMargins(const ReportPage& page, const PageSetup& paper)
{
    const qint64 needed = page.rightEdge() - paper.leftMargin;
    const qint64 printable = paper.printWidth();
    return needed > printable && printable > 0 ? double(printable) / double(needed) : 1.0;
}

/// One page as flowing paragraphs, one per line of the page: each line
/// stands at its distance from the line above (space before, exact line
/// height) and its items at tab stops where the page has them (right- and
/// centre-aligned items at tab stops of that kind). Word processors lay such
/// text out as printed; positioned frames, one per item, some of them run
/// together and onto other pages. A page wider than its paper (a maturity
/// schedule of many years) is brought within it as on a printer: places,
/// heights and font sizes scaled alike, so that no tab stop lies beyond the
/// right margin, where the word processor would wrap the line.
QString rtfPage(const ReportPage& page, const PageSetup& paper, bool breakBefore, RtfTables& tables)
{
    const double fit = fitBetweenMargins(page, paper);
    // Distances from the margins, scaled; a page that fits keeps its twips.
    const auto scaled = [fit](qint32 twips) { return fit < 1 ? qint32(std::lround(twips * fit)) : twips; };
    const qint32 bottom = paper.bodyBottom();
    qint32 above = paper.topMargin;
    QString out;
    bool first = true;
    for (const PageLine& line : pageLines(page)) {
        qint32 height = 1;
        int rows = 1;
        for (const PageItem* item : line.items) {
            height = std::max(height, scaled(item->box.height()));
            rows = std::max(rows, int(item->text.count(u'\n')) + 1);
        }
        // A line the page holds lower than its printable part would start a
        // page of its own in the word processor: it sits at the bottom instead.
        const qint32 scaledTop = paper.topMargin + scaled(line.top - paper.topMargin);
        const qint32 top = std::clamp(scaledTop, above, std::max(above, bottom - height));
        out += QStringLiteral("\\pard\\plain%1\\sb%2\\sa0\\sl-%3\\slmult0")
                   .arg(breakBefore && first ? QStringLiteral("\\pagebb") : QString())
                   .arg(top - above)
                   .arg(std::max(1, height / rows));
        QString text;
        qint32 stop = 0;
        for (const PageItem* item : line.items) {
            const qint32 left = scaled(item->box.left() - paper.leftMargin);
            const qint32 at = item->alignment == 1   ? scaled(item->box.right() - paper.leftMargin)
                              : item->alignment == 2 ? left + scaled(item->box.width()) / 2
                                                     : left;
            // An item at the margin needs no tab; tab stops must rise.
            if (item->alignment == 0 && at <= 0 && text.isEmpty()) {
                text += rtfRun(*item, fit, tables);
                continue;
            }
            stop = std::max(stop + 1, at);
            out += item->alignment == 1 ? QStringLiteral("\\tqr") : item->alignment == 2 ? QStringLiteral("\\tqc") : QString();
            out += QStringLiteral("\\tx%1").arg(stop);
            text += QStringLiteral("\\tab") + rtfRun(*item, fit, tables);
        }
        out += u' ' + text + QStringLiteral("\\par\n");
        above = top + height;
        first = false;
    }
    if (first && breakBefore)
        out += QStringLiteral("\\pard\\plain\\pagebb\\par\n");
    return out;
}

} // namespace

QByteArray reportRtf(const std::vector<ReportPage>& pages, const QString& title)
{
    RtfTables tables;
    QString body;
    const PageSetup paper = pages.empty() ? PageSetup() : pages.front().paper;
    for (size_t p = 0; p < pages.size(); ++p)
        body += rtfPage(pages[p], paper, p > 0, tables);
    if (tables.fonts.isEmpty())
        tables.font(QStringLiteral("Times New Roman"));

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (qsizetype i = 0; i < tables.fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(rtfEscaped(tables.fonts[i]).remove(u';'));
    out += QStringLiteral("}\n{\\colortbl;");
    for (const qint32 rgb : tables.colors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF);
    out += QStringLiteral("}\n{\\info{\\title %1}}\n").arg(rtfEscaped(title));
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\n")
               .arg(paper.width)
               .arg(paper.height)
               .arg(paper.leftMargin)
               .arg(paper.rightMargin)
               .arg(paper.topMargin)
               .arg(paper.bottomMargin)
               .arg(paper.width > paper.height ? QStringLiteral("\\landscape") : QString());
    out += body;
    out += QStringLiteral("}\n");
    // Every character beyond ASCII is escaped above: the file is plain ASCII.
    return out.toLatin1();
}

} // namespace tavrell::reports
