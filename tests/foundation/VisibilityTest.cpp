/*
 * Takes a session or a list of owner ids through to the SQL condition that limits a query to the
 * rows a user may see. Sessions are built in memory and the conditions are compared as text plus
 * parameters, so no database is opened. Placeholders and parameters must agree in number and
 * order, because restrict appends both to a query that may already have its own.
 */
#include "foundation/DbError.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrell;

namespace {

Session sessionWith(bool allClients)
{
    Session s;
    QString rights(245, u'1');
    // Every right starts as granted and this one position is then overwritten, so the two sessions
    // differ in nothing else.
    rights[rightIndex(Right::AccessAllClientsAndNonClients)] = allClients ? u'1' : u'0';
    s.rights.setLevelRights(rights);
    s.VisibleUsers = {{"Ann", 5, 0, false}, {"Sales", 9, 1, true}, {"Bob", 7, 0, false}};
    return s;
}

TEST(VisibilityTest, EmployeesOfTheSessionAndTheRightToSeeAll)
{
    const Visibility v = Visibility::of(sessionWith(false));
    EXPECT_FALSE(v.seesAll());
    EXPECT_EQ(v.employees(), (QList<int>{5, 7})) << "workgroups own no records";
    EXPECT_TRUE(v.sees(7));
    EXPECT_FALSE(v.sees(9));
    EXPECT_FALSE(v.sees(0));
    // Id 0 owns the shared rows, which stay hidden unless the caller asks for them.
    EXPECT_TRUE(v.sees(0, Visibility::SharedRows::Shown));
    EXPECT_TRUE(Visibility::of(sessionWith(true)).seesAll());
    EXPECT_FALSE(Visibility::of(Session()).sees(0)) << "before a logon nobody is visible";
}

TEST(VisibilityTest, ConditionsAreBoundAndNameNoValue)
{
    struct Case {
        const char* name;
        Visibility visibility;
        Visibility::Condition condition;
        const char* sql;
        QVariantList params;
    };
    const Visibility two = Visibility::owners({5, 7});
    // With no owners the condition must still exclude everything: an empty text would show all
    // rows and IN () is not valid SQL, hence 1 = 0.
    const Visibility none = Visibility::owners({});
    const Case cases[] = {
        {"owners", two, two.condition(u"clients.userid"), "clients.userid IN (?,?)", {5, 7}},
        {"owners with shared rows", two, two.condition(u"userid", Visibility::SharedRows::Shown),
         "userid IN (?,?,?)", {0, 5, 7}},
        {"nobody", none, none.condition(u"userid"), "1 = 0", {}},
        {"everyone", Visibility::everyone(), Visibility::everyone().condition(u"userid"), "", {}},
        {"contact column", two, two.contactCondition(u"relpple.clientid"),
         "relpple.clientid IN (SELECT id FROM clients WHERE userid IN (?,?))", {5, 7}},
        {"file column", two, two.fileCondition(u"accid"),
         "accid IN (SELECT f.id FROM files f INNER JOIN clients c ON c.id = f.ownerid WHERE c.userid IN (?,?))",
         {5, 7}},
        {"file column, everyone", Visibility::everyone(), Visibility::everyone().fileCondition(u"accid"), "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.condition.sql, QString::fromLatin1(c.sql)) << c.name;
        EXPECT_EQ(c.condition.params, c.params) << c.name;
    }
    QString sql = QStringLiteral("SELECT id FROM clients WHERE name = ?");
    QVariantList params{"Ann"};
    Visibility::restrict(sql, params, two.condition(u"userid"));
    EXPECT_EQ(sql, "SELECT id FROM clients WHERE name = ? AND userid IN (?,?)");
    EXPECT_EQ(params, (QVariantList{"Ann", 5, 7}));
    // An empty condition must add no parameter, so the three from before remain: Ann, 5 and 7.
    Visibility::restrict(sql, params, Visibility::everyone().condition(u"userid"));
    EXPECT_EQ(params.size(), 3) << "seeing everyone adds nothing";
}

TEST(VisibilityTest, AnOwnerColumnIsAPlainName)
{
    // A column name goes into the SQL as text and cannot be bound. It is checked even for
    // everyone(), whose condition would be empty. One qualifier passes, as clients.userid does
    // above, but a.b.c does not.
    for (const char* bad : {"userid; DROP TABLE clients", "", "a.b.c", "userid)", "1"})
        EXPECT_THROW(Visibility::everyone().condition(QString::fromLatin1(bad)), DbError) << bad;
}

} // namespace
