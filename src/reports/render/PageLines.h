#pragma once

#include "reports/render/ReportPage.h"

#include <vector>

namespace tavrell::reports {

/// One printed line of a page: the text items that stand side by side, left
/// to right.
struct PageLine {
    qint32 top = 0;
    std::vector<const PageItem*> items;
};

/// The text items of `page` in reading order: grouped into lines (an item
/// whose top lies above the middle of the line's first item joins that line),
/// lines top to bottom, items left to right. Empty texts are left out; the
/// items stay owned by the page.
std::vector<PageLine> pageLines(const ReportPage& page);

} // namespace tavrell::reports
