/*
 * Checks how ListViewerOf turns a session into a viewer: visible users not flagged as workgroups
 * give the employee ids in session order, and one character of the rights string decides seesAll.
 */
#include "catalog/ListViewer.h"
#include "foundation/Session.h"

#include <gtest/gtest.h>

using namespace tavrell;

TEST(ListViewer, EmployeesOfTheSessionAndTheRightToSeeAll)
{
    Session s;
    QString rights(245, u'1');
    rights[RightsTable::AccessAllClients] = u'0';
    s.rights.setLevelRights(rights);
    s.VisibleUsers = {{"Ann", 5, 0, false}, {"Sales", 9, 1, true}, {"Bob", 7, 0, false}};
    ListViewer v = ListViewerOf(s);
    EXPECT_FALSE(v.seesAll);
    EXPECT_EQ(v.visibleEmployees, (QList<qint32>{5, 7})) << "workgroups own no contacts";
    rights[RightsTable::AccessAllClients] = u'1';
    s.rights.setLevelRights(rights);
    EXPECT_TRUE(ListViewerOf(s).seesAll);
}
