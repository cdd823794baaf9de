/*
 * Collects pointers to a page's non-empty texts, sorts them by top and then left, and cuts them
 * into printed lines that are each put in left-to-right order.
 */
#include "reports/render/PageLines.h"

#include <algorithm>

namespace tavrell::reports {

std::vector<PageLine> pageLines(const ReportPage& page)
{
    std::vector<const PageItem*> texts;
    for (const PageItem& item : page.items)
        if (item.kind == PageItemKind::Text && !item.text.isEmpty())
            texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        return a->box.top() != b->box.top() ? a->box.top() < b->box.top() : a->box.left() < b->box.left();
    });
    std::vector<PageLine> lines;
    qint32 lineMiddle = 0;
    for (const PageItem* item : texts) {
        if (lines.empty() || item->box.top() >= lineMiddle) {
            lines.push_back({item->box.top(), {}});
            // An item of top 100 and height 240 puts the middle at 220: a top of 219 joins, 220
            // opens a new line. The minimum of 1 lets items of equal top share a line even when
            // the first has no height.
            lineMiddle = item->box.top() + std::max(1, item->box.height() / 2);
        }
        lines.back().items.push_back(item);
    }
    for (PageLine& line : lines)
        std::stable_sort(line.items.begin(), line.items.end(),
                         [](const PageItem* a, const PageItem* b) { return a->box.left() < b->box.left(); });
    return lines;
}

} // namespace tavrell::reports
