/*
 * Checks the list of products without a price: adding the same product and day again leaves one
 * line, lines keep the order in which they were added, and clearing removes them.
 */
#include "positions/MissingPriceList.h"

#include <gtest/gtest.h>

using namespace tavrell::positions;

namespace {

TEST(MissingPriceList, OneLinePerProductAndDay)
{
    const QDate jan31(2003, 1, 31);
    const QDate jan1(2003, 1, 1);
    struct Add { qint32 id; const char* symbol; QDate date; };
    struct Case { const char* name; std::vector<Add> adds; QList<MissingPrice> expected; };
    // Lines are the same only if both product and date match. Product 1 on 31 and on 1 January
    // gives two lines, and product 9 stays ahead of product 1 because it was added first.
    const Case cases[] = {
        {"same product and day twice", {{1, "IBM", jan31}, {1, "IBM", jan31}}, {{1, "IBM", jan31}}},
        {"two days", {{1, "IBM", jan31}, {1, "IBM", jan1}}, {{1, "IBM", jan31}, {1, "IBM", jan1}}},
        {"two products, order of discovery", {{9, "ZZZ", jan31}, {1, "AAA", jan31}},
         {{9, "ZZZ", jan31}, {1, "AAA", jan31}}},
        // 1/1/2003 reads as a part of 31/1/2003 in a day-first format; it is another day.
        {"day inside another day's text", {{1, "IBM", jan31}, {1, "IBM", jan1}, {1, "IBM", QDate(2003, 1, 3)}},
         {{1, "IBM", jan31}, {1, "IBM", jan1}, {1, "IBM", QDate(2003, 1, 3)}}},
    };
    for (const Case& c : cases) {
        MissingPriceList list;
        for (const Add& a : c.adds)
            list.AddMissingPrice(a.id, QString::fromLatin1(a.symbol), a.date);
        EXPECT_EQ(list.lines(), c.expected) << c.name;
        // The count must agree with the lines, so a repeat may not raise it.
        EXPECT_EQ(list.GetCount(), c.expected.size()) << c.name;
    }
    MissingPriceList list;
    list.AddMissingPrice(1, QStringLiteral("IBM"), jan31);
    list.vClearList();
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
