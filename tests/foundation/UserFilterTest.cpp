/*
 * Compares, character for character, the SQL that AddUserFilter and AddSharedAccessFilter produce
 * when they limit a query to certain user ids. Both edit the query in place: the condition goes
 * behind an existing WHERE, with the old condition put in parentheses, and AddUserFilter adds a
 * WHERE of its own where it finds none. The session supplies the rights and the visible users from
 * which the id lists are built. The odd runs of blanks in the expected texts are part of the
 * comparison.
 */
#include "foundation/Session.h"
#include "foundation/UserFilter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrell;

namespace {

/// User 5 without right 76; visible: employee 5, employee 7, workgroup 9 (a member).
Session sessionOf5(bool allClients = false)
{
    // No user id is set here; 5 appears only as the first entry of VisibleUsers, so the order of
    // that list matters. The rights are a string of flags indexed by right number, all granted
    // except, by default, number 76.
    Session s;
    QString rights(245, u'1');
    if (!allClients)
        rights[76] = u'0';
    s.rights.setLevelRights(rights);
    s.VisibleUsers = {{"Ann", 5, 0, false}, {"Bob", 7, 0, false}, {"Sales", 9, 1, true}};
    return s;
}

// A userId of 0 asks for all visible users, any other id for that user alone. The id 0 in the
// lists stands for global rows and is left out by withoutGlobal; lastWhere picks the last WHERE
// instead of the first, which matters with subqueries.
struct Case {
    const char* name;
    QString sql;
    int userId;
    QString alias;
    bool withoutGlobal;
    bool lastWhere;
    QString expected;
};

} // namespace

TEST(UserFilterTest, AddUserFilterTexts)
{
    const Session s = sessionOf5();
    // The parentheses keep an OR in the old condition from escaping the filter, as AND binds
    // tighter. Keywords match in any case, but WHERE counts only with a blank after it and outside
    // quoted literals, where a doubled quote does not end the literal: in 'it''s WHERE ' nothing
    // is found.
    const Case cases[] = {
        {"with WHERE and ORDER", "SELECT * FROM reminder WHERE IsTask = FALSE ORDER BY startd", 0, {}, false, false,
         "SELECT * FROM reminder WHERE   userid IN (0,5,7) AND  (IsTask = FALSE ) ORDER BY startd"},
        {"without WHERE", "SELECT * FROM lists ORDER BY ListName", 0, {}, false, false,
         "SELECT * FROM lists   WHERE userid IN (0,5,7)  ORDER BY ListName"},
        {"without WHERE or ORDER", "SELECT * FROM lists", 0, {}, false, false,
         "SELECT * FROM lists  WHERE userid IN (0,5,7)  "},
        {"without global", "SELECT * FROM lists", 0, {}, true, false, "SELECT * FROM lists  WHERE userid IN (5,7)  "},
        {"one user", "SELECT * FROM lists WHERE a = 1", 7, {}, false, false,
         "SELECT * FROM lists WHERE   userid IN (0,7) AND  (a = 1) "},
        {"alias after WHERE", "SELECT * FROM files f WHERE f.x = 1", 0, "f", false, false,
         "SELECT * FROM files f WHERE  f.userid IN (0,5,7) AND  (f.x = 1) "},
        {"alias without WHERE", "SELECT * FROM files f", 0, "f", false, false,
         "SELECT * FROM files f  WHERE f.userid IN (0,5,7)  "},
        {"lower case keywords", "select * from lists where a = 1 order by b", 0, {}, false, false,
         "select * from lists where   userid IN (0,5,7) AND  (a = 1 ) order by b"},
        {"WHERE not followed by a blank is not taken", "SELECT * FROM lists WHERE(a = 1)", 0, {}, false, false,
         "SELECT * FROM lists WHERE(a = 1)  WHERE userid IN (0,5,7)  "},
        {"first WHERE", "SELECT * FROM a WHERE id IN (SELECT id FROM b WHERE c = 1)", 0, {}, false, false,
         "SELECT * FROM a WHERE   userid IN (0,5,7) AND  (id IN (SELECT id FROM b WHERE c = 1)) "},
        {"last WHERE", "SELECT * FROM a WHERE id IN (SELECT id FROM b WHERE c = 1)", 0, {}, false, true,
         "SELECT * FROM a WHERE id IN (SELECT id FROM b WHERE   userid IN (0,5,7) AND  (c = 1)) "},
        {"keywords inside a literal are not the query's", "SELECT * FROM lists WHERE ListName = 'Law and Order ' ORDER BY ListName", 0,
         {}, false, false,
         "SELECT * FROM lists WHERE   userid IN (0,5,7) AND  (ListName = 'Law and Order ' ) ORDER BY ListName"},
        {"WHERE inside a literal with a doubled quote", "SELECT * FROM lists WHERE n = 'it''s WHERE ' ORDER BY n", 0, {}, false,
         true, "SELECT * FROM lists WHERE   userid IN (0,5,7) AND  (n = 'it''s WHERE ' ) ORDER BY n"},
    };
    for (const Case& c : cases) {
        QString sql = c.sql;
        AddUserFilter(s, sql, c.userId, c.alias, c.withoutGlobal, c.lastWhere);
        EXPECT_EQ(sql, c.expected) << c.name;
    }
}

// Only entries whose third field is 0 add their id: 9 and 11 are dropped wherever they stand,
// while Bob's 7 is still picked up after a workgroup.
TEST(UserFilterTest, VisibleUserListEdges)
{
    struct ListCase {
        const char* name;
        QList<VisibleUser> users;
        bool withoutGlobal;
        QString condition;
    } cases[] = {
        {"only the user", {{"Ann", 5, 0, false}}, false, "userid IN (0,5)"},
        {"only the user, without global", {{"Ann", 5, 0, false}}, true, "userid IN (5)"},
        {"workgroups last", {{"Ann", 5, 0, false}, {"W", 9, 1, true}, {"E", 11, 2, false}}, false, "userid IN (0,5)"},
        {"workgroup between employees", {{"Ann", 5, 0, false}, {"W", 9, 1, true}, {"Bob", 7, 0, false}}, false,
         "userid IN (0,5,7)"},
    };
    for (const ListCase& c : cases) {
        Session s = sessionOf5();
        // Replaces the list from the helper; the session is used for its withheld right 76,
        // without which no filter would be added for all users.
        s.VisibleUsers = c.users;
        QString sql = "SELECT * FROM lists";
        AddUserFilter(s, sql, 0, {}, c.withoutGlobal, false);
        EXPECT_EQ(sql, "SELECT * FROM lists  WHERE " + c.condition + "  ") << c.name;
    }
}

// With right 76 a query for all users stays untouched, yet naming one user still filters. The
// second call can reuse the text because the first left it unchanged.
TEST(UserFilterTest, RightToSeeAllLiftsTheFilterOnlyForAllUsers)
{
    const Session s = sessionOf5(true);
    QString sql = "SELECT * FROM lists";
    AddUserFilter(s, sql);
    EXPECT_EQ(sql, "SELECT * FROM lists");
    AddUserFilter(s, sql, 7);
    EXPECT_EQ(sql, "SELECT * FROM lists  WHERE userid IN (0,7)  ");
}

TEST(UserFilterTest, SharedAccessFilterTexts)
{
    // The id list depends on who is asked for. User 5 gets the workgroup 9 he belongs to, and with
    // employees the list becomes 0,5,5,7,9: his own id, the visible employees, then the workgroup.
    // The repeated 5 does no harm inside IN. For another employee a subquery adds the users who
    // gave that employee access of a type between 0 and 3, both ends excluded.
    const Session s = sessionOf5();
    const QString sql = "SELECT * FROM reminder WHERE done = 0 ORDER BY startd";
    struct SharedCase {
        const char* name;
        int userId;
        bool ownOnly, withGlobal, withEmployees;
        QString condition;
    } cases[] = {
        {"equipment: own only", 11, true, false, false, " (userid IN (11))"},
        {"workgroup: with global", 9, false, true, false, " (userid IN (0,9))"},
        {"the logged-on user: own workgroups", 5, false, false, false, " (userid IN (0,5,9))"},
        {"the logged-on user with employees", 5, false, false, true, " (userid IN (0,5,5,7,9))"},
        {"another employee", 7, false, false, false,
         " (userid IN (0,7) OR userid IN (SELECT id from users where id IN (SELECT DISTINCT(userid) FROM extaccess "
         "WHERE extid = 7 AND type > 0 and type < 3)))"},
    };
    for (const SharedCase& c : cases) {
        QString text = sql;
        AddSharedAccessFilter(s, text, c.userId, c.ownOnly, c.withGlobal, c.withEmployees);
        EXPECT_EQ(text, "SELECT * FROM reminder WHERE  " + c.condition + " AND  (done = 0 ) ORDER BY startd") << c.name;
    }
}

// Id 0 has a fixed name although no visible user carries it, and an id not in the list gives an
// empty name instead of an error.
TEST(UserFilterTest, EmployeeNames)
{
    const Session s = sessionOf5();
    EXPECT_EQ(GetEmployeeName(s, 0), "All Users");
    EXPECT_EQ(GetEmployeeName(s, 7), "Bob");
    EXPECT_EQ(GetEmployeeName(s, 42), "");
}
