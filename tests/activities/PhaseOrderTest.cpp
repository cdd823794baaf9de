/*
 * Checks how a flat list of activities becomes a tree of phases and their items. OrderByPhase
 * returns the items in display order with a parallel list of levels, and tree() joins the two into
 * texts such as "3@1" for comparison. Broken parent links are covered too: the items must all come
 * back, whatever their parents say.
 */
#include "activities/PhaseOrder.h"

#include "support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavrell::activities;

namespace {

// A parent of 0 means the top level. The cases use isphase 1 for a phase in project mode and 2 for
// one in list mode.
ReminderRec item(int id, int projpar, int isphase = 0, int listpar = 0)
{
    ReminderRec rec;
    rec.id = id;
    rec.projpar = projpar;
    rec.listpar = listpar;
    rec.isphase = isphase;
    return rec;
}

// "id@level" per output row.
QStringList tree(const PhaseOrdering& o)
{
    QStringList out;
    for (int i = 0; i < o.items.size(); ++i)
        out << QStringLiteral("%1@%2").arg(o.items[i].id).arg(o.levels[i]);
    return out;
}

struct PhaseCase {
    const char* name;
    WhereFrom whereFrom;
    QList<ReminderRec> input;
    QStringList expected;
};

} // namespace

// Items that share a parent keep their input order, and a phase's whole branch comes before its
// next sibling. In the loop case 1 and 2 name each other as parent, so neither can be reached from
// the top. Item 4 is placed first; the loop is then opened at 1, the earliest in the input, which
// gives 1@0, 2@1 and 3@2.
TEST(PhaseOrder, ArrangesDepthFirst)
{
    const PhaseCase cases[] = {
        {"top-level items keep input order; a phase's items follow it", WhereFrom::Project,
         {item(1, 0), item(2, 0, 1), item(3, 2), item(4, 0), item(5, 2)},
         {"1@0", "2@0", "3@1", "5@1", "4@0"}},
        {"a sub-phase's items at level 2", WhereFrom::Project,
         {item(1, 0, 1), item(2, 1, 1), item(3, 2), item(4, 1)},
         {"1@0", "2@1", "3@2", "4@1"}},
        {"list mode follows listpar and ignores projpar", WhereFrom::MarketingList,
         {item(1, 0, 2, 0), item(2, 1, 0, 0), item(3, 0, 0, 1)},
         {"1@0", "3@1", "2@0"}},
        {"project mode ignores listpar", WhereFrom::Project,
         {item(1, 0, 1), item(2, 0, 0, 1), item(3, 1, 0, 0)},
         {"1@0", "3@1", "2@0"}},
        {"an item whose phase is not loaded stands at the top", WhereFrom::Project,
         {item(1, 99), item(2, 0, 1), item(3, 2)},
         {"1@0", "2@0", "3@1"}},
        {"an item under a row that is no phase stands at the top", WhereFrom::Project,
         {item(1, 0), item(2, 1)},
         {"1@0", "2@0"}},
        {"a parent chain that loops is broken and kept", WhereFrom::Project,
         {item(1, 2, 1), item(2, 1, 1), item(3, 2), item(4, 0)},
         {"4@0", "1@0", "2@1", "3@2"}},
        {"a phase that is its own parent", WhereFrom::Project,
         {item(1, 1, 1), item(2, 1)},
         {"1@0", "2@1"}},
        {"empty", WhereFrom::Project, {}, {}},
    };
    for (const PhaseCase& c : cases) {
        const PhaseOrdering o = OrderByPhase(c.whereFrom, c.input);
        EXPECT_EQ(tree(o), c.expected) << c.name;
        EXPECT_EQ(o.items.size(), c.input.size()) << c.name << ": nothing dropped, nothing trailing";
    }
}

// Each phase is the parent of the next, so the last one stands at level 99999. A function calling
// itself once per level could run out of stack here.
TEST(PhaseOrder, ADeepPlanDoesNotExhaustTheStack)
{
    QList<ReminderRec> chain;
    for (int id = 1; id <= 100000; ++id)
        chain << item(id, id - 1, 1);
    const PhaseOrdering o = OrderByPhase(WhereFrom::Project, chain);
    // A fatal check, because last() must not be called on an empty list.
    ASSERT_EQ(o.items.size(), 100000);
    EXPECT_EQ(o.levels.last(), 99999);
}

// Each level adds two blanks, so level 2 puts four before the text.
TEST(PhaseOrder, IndentText)
{
    EXPECT_EQ(IndentText("Call", 0), "Call");
    EXPECT_EQ(IndentText("Call", 2), "    Call");
}
