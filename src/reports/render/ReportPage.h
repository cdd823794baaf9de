#pragma once

#include "foundation/FieldFormat.h"
#include "reports/model/ReportFont.h"

#include <QImage>
#include <QPicture>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace tavrell::reports {

/// What one positioned item of a page is.
enum class PageItemKind : quint8 {
    Text,       ///< text in a box: font, colour, alignment, clipped to the box, wrapped when it may grow
    Line,       ///< a line from the box's top-left to its bottom-right corner
    Rectangle,  ///< a filled rectangle (a control's opaque background)
    Picture,    ///< an image scaled into the box
    Chart,      ///< a chart drawn as a picture into the box
    Link,       ///< an area that opens `text` ("kind:id") when clicked; not drawn
};

/// The counters the engine fills itself when the pages are known.
enum class PageCounter : quint8 { None, PageNumber, PageCount };

/// One positioned item of a rendered page. Lengths are twips from the top-left
/// corner of the paper; colours are RGB with red in the low byte, as the
/// report definitions keep them.
struct PageItem {
    PageItemKind kind = PageItemKind::Text;
    QRect box;                ///< twips
    QString text;             ///< the shown text, or the hyperlink of a link area
    ReportFont font;
    qint32 color = 0;         ///< text, line or fill colour
    qint32 alignment = 0;     ///< 0 left, 1 right, 2 centre
    bool wrap = false;        ///< the text wraps at the box's width
    qint32 lineWidth = 15;    ///< twips, for lines
    QImage picture;           ///< pictures
    /// Charts: drawing commands scaled into the box, so a chart prints sharp.
    QPicture chart;
    /// A chart of the report header: its control, whose drawing follows at
    /// the run's end (empty for every other item).
    QString chartControl;
    PageCounter counter = PageCounter::None;
    /// Text items of data fields: the value shown, its field type and
    /// decimals (-1 the regional default), so that exports write numbers and
    /// dates as such rather than their text. Invalid for labels.
    QVariant value;
    FieldTypeCode fieldType = FieldType::Text;
    qint32 decimals = -1;
    /// The engine section (0 report header ... 10 report footer) the item
    /// was printed by; -1 when not printed by a section.
    qint8 section = -1;

    friend bool operator==(const PageItem& a, const PageItem& b)
    {
        return a.kind == b.kind && a.box == b.box && a.text == b.text && a.font == b.font && a.color == b.color
            && a.alignment == b.alignment && a.wrap == b.wrap && a.lineWidth == b.lineWidth
            && a.picture == b.picture && a.counter == b.counter && a.value == b.value
            && a.fieldType == b.fieldType && a.decimals == b.decimals && a.section == b.section && a.chart.size() == b.chart.size()
            && std::equal(a.chart.data(), a.chart.data() + a.chart.size(), b.chart.data());
    }
};

/// The paper of a report: its size and margins, in twips.
struct PageSetup {
    qint32 width = 12240;    ///< US Letter, portrait
    qint32 height = 15840;
    qint32 leftMargin = 1440;
    qint32 rightMargin = 1440;
    qint32 topMargin = 1440;
    qint32 bottomMargin = 1440;

    qint32 printWidth() const { return width - leftMargin - rightMargin; }
    qint32 bodyBottom() const { return height - bottomMargin; }
};

/// One rendered page: its paper and its items in drawing order. Every output
/// (screen, printer, PDF and the exports) reads the same pages.
struct ReportPage {
    PageSetup paper;
    std::vector<PageItem> items;

    /// Where the rightmost item ends, in twips from the paper's left edge:
    /// what an output must bring within the paper when it is wider.
    qint64 rightEdge() const
    {
        qint64 right = 0;
        for (const PageItem& item : items)
            right = std::max<qint64>(right, qint64(item.box.left()) + item.box.width());
        return right;
    }
};

} // namespace tavrell::reports
