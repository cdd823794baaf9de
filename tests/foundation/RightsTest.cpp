#include "foundation/Rights.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;

namespace {

QString withChar(QString s, int index, QChar c)
{
    s[index] = c;
    return s;
}

const QList<int>& definedRows()
{
    static const QList<int> rows = [] {
        QList<int> r;
        for (int i = 0; i <= 84; ++i)
            if (i != 9 && !(i >= 46 && i <= 48) && !(i >= 57 && i <= 59) && i != 72 && i != 73)
                r << i;
        return r;
    }();
    return rows;
}

} // namespace

TEST(RightsTest, TheTableHas76RowsUnderTenRoots)
{
    RightsTable t;
    t.setLevelRights(QString(245, u'1'));
    int defined = 0, roots = 0;
    for (int i = 0; i < RightsTable::Size; ++i) {
        defined += t.RightDefined(i);
        roots += t.RightDefined(i) && t.RightParents(i) == -1;
    }
    EXPECT_EQ(defined, 76);
    EXPECT_EQ(roots, 10);
    EXPECT_EQ(definedRows().size(), 76);
    for (int i : definedRows())
        EXPECT_TRUE(t.RightDefined(i)) << i;
    EXPECT_EQ(t.RightNames(3), "Projects");
    EXPECT_EQ(t.RightNames(49), "Create/Delete Projects");
    EXPECT_EQ(t.RightNames(56), "Modify Project Planner Items");
    EXPECT_EQ(t.RightParents(81), 1);
    EXPECT_EQ(t.RightParents(83), 84);
    EXPECT_EQ(t.RightNames(76), "Access all Clients and Non-Clients");
}

TEST(RightsTest, RightsStrings)
{
    const QString all(245, u'1');
    struct Case {
        const char* name;
        QString levelRights;
        QList<int> granted;
        QList<int> denied;
    } cases[] = {
        {"245 ones grant every row, and no undefined index", all, definedRows(), {9, 46, 57, 72, 85, 200, 254}},
        {"Contacts denied takes Accounts, Billing and Projects with it", withChar(all, 0, u'0'), {4, 5, 60, 84, 82},
         {0, 1, 2, 3, 10, 21, 22, 81, 36, 49, 56}},
        {"a denied root denies its children", withChar(all, 8, u'0'), {0, 10, 84}, {8, 76, 77, 80}},
        {"a denied child leaves its siblings", withChar(all, 76, u'0'), {8, 77, 80}, {76}},
        {"empty string grants every row", QString(), definedRows(), {9}},
        {"a short string grants the rest", QString(80, u'1').replace(10, 1, u'0'), {0, 11, 80, 81, 83, 84}, {10}},
        {"any character but 0 grants", QString(245, u'x'), {0, 76}, {}},
    };
    for (const Case& c : cases) {
        RightsTable t;
        t.setLevelRights(c.levelRights);
        for (int i : c.granted)
            EXPECT_TRUE(t.Rights(i)) << c.name << ": right " << i;
        for (int i : c.denied)
            EXPECT_FALSE(t.Rights(i)) << c.name << ": right " << i;
    }
}

TEST(RightsTest, ShowNoAccessNamesTheRight)
{
    test::ScriptedMessages messages;
    RightsTable t;
    t.setLevelRights({});
    t.ShowNoAccess(3);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "You do not have the proper access for requested operation (Projects).");
}
