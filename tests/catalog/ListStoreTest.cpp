/*
 * Checks lists against a database: ListStore turns a ListDefinition into a query, the query is
 * executed on each engine, and the records found, their order and the stored members are compared
 * with what the test added. The fixture works as user 7; addContact, addAccount and addList write
 * rows directly, found() gives the ids as a set and listed() gives names in result order. A test
 * that adds a user field has to rebuild the field maps before it names the field in a condition.
 * Later tests save, reload, repopulate, merge, split and delete lists and load their members.
 * Failures arrive either as a ListError or as a text in messages.
 */
#include "ListFixture.h"

#include "catalog/ListMembers.h"
#include "catalog/ListMerge.h"
#include "catalog/ListSelection.h"
#include "catalog/ListStore.h"
#include "foundation/Currency.h"
#include "foundation/RecSet.h"
#include "foundation/SortKey.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

class ListStoreTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base class may have skipped this engine, and that ends only its own SetUp, so db()
        // must not be used before this test.
        if (IsSkipped())
            return;
        db().setCurrentUserId(7);
    }

    // The surname goes into Name as well, and hobby into both udf2 and udf3, so one call fills two
    // choice fields. An argument left out is stored as null, not as an empty text, and a clntudf
    // row is written in either case. Client as the default lets a test find all its contacts with
    // one condition on PersType.
    qint32 addContact(const QString& surname, qint32 owner = 7, const QVariant& persType = "Client",
                      const QVariant& field1 = QVariant(), const QVariant& hobby = QVariant())
    {
        const qint32 id = qint32(db().insertReturningKey(
            "INSERT INTO clients (Surname, Name, userid, PersType, Field1) VALUES (?, ?, ?, ?, ?)",
            {surname, surname, owner, persType, field1}));
        db().Execute("INSERT INTO clntudf (id, udf2, udf3) VALUES (?, ?, ?)", {id, hobby, hobby});
        return id;
    }
    // The owner is the id of a contact, not of a user; the account is visible through that
    // contact. An intype of 2 is what makes the file an account.
    qint32 addAccount(qint32 owner, const QString& number)
    {
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (2, ?, ?)", {owner, number}));
    }
    // Writes the list without going through ListStore. The statuses may be fewer than the members:
    // the rest get 0.
    qint32 addList(const QString& name, int type, const QList<qint32>& members, const QList<int>& statuses = {})
    {
        const qint32 id = qint32(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID, Total, numtabls) VALUES (?, ?, 7, ?, 0)",
                                                         {name, type, int(members.size())}));
        for (int i = 0; i < members.size(); ++i)
            db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, ?)", {id, members[i], statuses.value(i, 0)});
        return id;
    }
    QList<qint32> members(qint32 listId)
    {
        // Sorted by member, so expectations name the ids ascending whatever order they were stored
        // in.
        QList<qint32> ids;
        auto rs = db().OpenRecordset("SELECT LstMemID FROM listmmbr WHERE ListID = ? ORDER BY LstMemID", {listId});
        for (; !rs->eof(); rs->MoveNext())
            ids << rs->Cols("LstMemID").toInt();
        return ids;
    }
    // Takes def by value, so anything the run changes in it stays out of the caller's definition.
    // The default viewer sees the records of users 7 and 9 only, which is how a contact of user 12
    // stays hidden.
    QSet<qint32> found(ListDefinition def, const Visibility& viewer = Visibility::owners({7, 9}))
    {
        ListStore store(db(), t.dd, viewer);
        const ListRun run = store.RunListQuery(def);
        QSet<qint32> ids;
        auto rs = db().OpenRecordset(run.query.sql, run.query.params);
        for (; !rs->eof(); rs->MoveNext())
            ids << rs->Cols(run.query.keyColumn).toInt();
        // A second check in every test that uses found(): the count shown to the user must agree
        // with the number of different ids the query gives.
        EXPECT_EQ(CountListQuery(db(), run.query), ids.size());
        return ids;
    }
    /// The names of the records `def` finds, in the order it lists them.
    QStringList listed(ListStore& store, ListDefinition def, const QHash<qint32, QString>& names)
    {
        const ListRun run = store.RunListQuery(def);
        QStringList out;
        auto rs = db().OpenRecordset(run.query.sql, run.query.params);
        // An id that is missing from names comes out as an empty text and so spoils the comparison
        // instead of going unnoticed.
        for (; !rs->eof(); rs->MoveNext())
            out << names.value(rs->Cols(run.query.keyColumn).toInt());
        return out;
    }
    /// The owners of accounts numbered "A-" something, each contact once, in the order of `sort`.
    ListDefinition ownersOfAAccounts(const ListSortField& sort)
    {
        ListDefinition def;
        // The flags are those of an account list; contactsOnly is what makes the contacts the
        // result while the condition still looks at the accounts.
        def.tableFlags = 0x361;
        def.contactsOnly = true;
        def.conditions = {t.condition("accounts", "accnum", "LIKE", "A-*")};
        def.sort[0] = sort;
        return def;
    }
    ListDefinition contacts(QList<ListCondition> conditions)
    {
        ListDefinition def;
        def.tableFlags = 0x61;
        def.conditions = std::move(conditions);
        return def;
    }

    // One contact with every user field set, one with each emptied, one
    // whose values were never set and one with no user-field row at all.
    struct ValueStates { qint32 set, emptied, null, noRow; };
    // Adds a number field udf5 to the dictionary, then makes the four contacts. The third keeps
    // the nulls that addContact wrote, and the fourth loses its row in clntudf, so a query must
    // join that table without dropping the contact.
    ValueStates addValueStates()
    {
        t.userFields.contact.append({"udf5", "Score", FieldType::Number});
        t.dd.BuildFieldMaps(t.sources);
        ValueStates v{addContact("set"), addContact("emptied"), addContact("null"), addContact("no row")};
        // User fields are held as text: the date as year, month and day, whose text order is the
        // order of the dates, and the number as the key from ToSortKey.
        db().Execute("UPDATE clntudf SET udf1 = '1950/05/01', udf2 = 'Golf', udf3 = 'Golf', udf4 = 'Ace', udf5 = ? WHERE id = ?",
                     {ToSortKey(5, FieldType::Number), v.set});
        db().Execute("UPDATE clntudf SET udf1 = '', udf2 = '', udf3 = '', udf4 = '', udf5 = '' WHERE id = ?", {v.emptied});
        db().Execute("DELETE FROM clntudf WHERE id = ?", {v.noRow});
        return v;
    }

    test::ListDictionary t;
    test::ScriptedMessages messages;
};

TEST_P(ListStoreTest, ValuesStayValues)
{
    // Each name holds something with a meaning in SQL or in a pattern: quotes, parentheses, a
    // semicolon, a backslash, a comment mark, % and _. Each must find its own contact and no
    // other.
    const QStringList tricky{"O'Brien (Jr.)", "50% off_x", "a;b' OR '1'='1", "x) OR (1=1", "back\\slash", "WHERE 1=1 --"};
    QHash<QString, qint32> ids;
    for (const QString& name : tricky)
        ids.insert(name, addContact(name));
    // A decoy for "50% off_x": if % and _ acted as wildcards, that search would find this contact
    // as well.
    addContact("50X offYx");
    addContact("Plain");
    for (const QString& name : tricky) {
        const QSet<qint32> got = found(contacts({t.condition("clients", "Surname", "LIKE", name)}));
        EXPECT_EQ(got, QSet<qint32>{ids.value(name)}) << name.toStdString();
    }
    EXPECT_EQ(found(contacts({t.condition("clients", "Surname", "ANY", "(Jr")})), QSet<qint32>{ids.value("O'Brien (Jr.)")});
}

TEST_P(ListStoreTest, ConditionsRunOnBothEngines)
{
    // Field1 is set for ana, null for bob and an empty text for cy, so the cases can tell the two
    // kinds of empty apart. The fourth contact belongs to user 12 and may appear only for a viewer
    // who sees everyone.
    const qint32 ana = addContact("Anaheim", 7, "Client", "Acme", "Golf");
    const qint32 bob = addContact("Bobson", 7, "Prospect", QVariant(), "Chess");
    const qint32 cy = addContact("Cyan", 9, "Client", "", "Golf, Chess");
    const qint32 hidden = addContact("Hidden", 12, "Client");
    db().Execute("UPDATE clntudf SET udf1 = '1950/05/01' WHERE id = ?", {ana});
    db().Execute("UPDATE clntudf SET udf1 = '1970/01/01' WHERE id = ?", {bob});
    // Two contacts are added in the afternoon of this day and one at midnight of the next. Equal
    // to the day must take 15:30 and leave out the next midnight; after the day must do the
    // opposite.
    const QDate day(2026, 3, 4);
    db().Execute("UPDATE clients SET AddedOn = ? WHERE id IN (?, ?)", {QDateTime(day, QTime(15, 30)), ana, bob});
    db().Execute("UPDATE clients SET AddedOn = ? WHERE id = ?", {QDateTime(day.addDays(1), QTime(0, 0)), cy});
    struct Case { const char* name; QList<ListCondition> conditions; QSet<qint32> ids; };
    // FULL needs both choices within one value, and only cy has "Golf, Chess". NONE of Chess
    // leaves ana, since bob and cy both have it.
    ListCondition metalsAll = t.condition("clntudf", "udf3", "FULL");
    metalsAll.choices = {"Golf", "Chess"};
    ListCondition metalsNone = t.condition("clntudf", "udf3", "NONE");
    metalsNone.choices = {"Chess"};
    // "Is empty" finds both the null and the empty text, but LIKE without a value is a test for
    // null and finds bob alone. Codes compare without regard to case, and in "?n*" the ? stands
    // for exactly one letter, which fits Anaheim.
    const QList<Case> cases{
        {"equal to a code text", {t.condition("clients", "PersType", "LIKE", "client")}, {ana, cy}},
        {"not equal", {t.condition("clients", "PersType", "NOT LIKE", "Client")}, {bob}},
        {"empty text field", {t.condition("clients", "Field1", "NONE")}, {bob, cy}},
        {"filled text field", {t.condition("clients", "Field1", "FULL")}, {ana}},
        {"equal to nothing is empty", {t.condition("clients", "Field1", "LIKE")}, {bob}},
        {"any part", {t.condition("clients", "Surname", "ANY", "ob")}, {bob}},
        {"wildcards of the user", {t.condition("clients", "Surname", "LIKE", "?n*")}, {ana}},
        {"less than a text", {t.condition("clients", "Surname", "<", "B")}, {ana}},
        {"or", {t.condition("clients", "Surname", "LIKE", "Cyan"), t.condition("clients", "Surname", "LIKE", "Bobson", "Or")}, {bob, cy}},
        {"and", {t.condition("clients", "PersType", "LIKE", "Client"), t.condition("clients", "userid", "LIKE", 9, "And")}, {cy}},
        {"all of two choices", {metalsAll}, {cy}},
        {"none of a choice", {metalsNone}, {ana}},
        {"a user-field date before", {t.condition("clntudf", "udf1", "<", QDate(1960, 1, 1))}, {ana}},
        {"a user-field date typed with wildcards", {t.condition("clntudf", "udf1", "LIKE", "5/*/1950")}, {ana}},
        {"a user-field date typed as month and day", {t.condition("clntudf", "udf1", "LIKE", "5/*")}, {ana}},
        {"a date column typed as month and day", {t.condition("clients", "AddedOn", "LIKE", "*/4")}, {ana, bob}},
        {"a date column not of a month and day", {t.condition("clients", "AddedOn", "NOT LIKE", "*/4")}, {cy}},
        {"a date column by whole days", {t.condition("clients", "AddedOn", "LIKE", day)}, {ana, bob}},
        {"a date column after a day", {t.condition("clients", "AddedOn", ">", day)}, {cy}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(contacts(c.conditions)), c.ids) << c.name;
    EXPECT_EQ(found(contacts({t.condition("clients", "PersType", "LIKE", "Client")}), Visibility::owners({9})), QSet<qint32>{cy})
        << "only the contacts of the visible employees";
    EXPECT_TRUE(found(contacts({t.condition("clients", "PersType", "LIKE", "Client")}), Visibility::everyone()).contains(hidden));
}

TEST_P(ListStoreTest, NumberUserFieldsCompareByTheirValues)
{
    // Keys of negative numbers compare as text the wrong way round: "less
    // than -1" found -0.5, and an emptied value was below every number.
    t.userFields.contact.append({"udf5", "Score", FieldType::Number});
    t.userFields.contact.append({"udf6", "Pledge", FieldType::Currency, 2});
    t.dd.BuildFieldMaps(t.sources);
    // Ascending by value, which lets a case give its answer as a range of positions: less than -1
    // expects 0 to 2, that is the 25-digit negative, -1000 and -1.5. Inserting a value shifts the
    // ranges of all the cases.
    const QStringList values{"-1234567890123456789012345", "-1000", "-1.5", "-1", "-0.5", "0", "0.5", "1", "12.5",
                             "922337203685477.5", "99999999999999999999", "1234567890123456789012345"};
    QHash<QString, qint32> ids;
    for (const QString& v : values) {
        ids.insert(v, addContact(v));
        // The same value goes into a number and an amount field, each as its text key, so every
        // case can be run against both.
        db().Execute("UPDATE clntudf SET udf5 = ?, udf6 = ? WHERE id = ?",
                     {ToSortKey(v, FieldType::Number), ToSortKey(v, FieldType::Currency), ids.value(v)});
    }
    const qint32 emptied = addContact("emptied");
    // The emptied contact and the never set one are in the table during every case but in no
    // expected set, so an ordering condition that took an empty value as a number would fail.
    db().Execute("UPDATE clntudf SET udf5 = '', udf6 = '' WHERE id = ?", {emptied});
    addContact("never set");
    // Every value of `values` whose position passes `keep`.
    const auto those = [&](auto keep) {
        QSet<qint32> out;
        for (int i = 0; i < values.size(); ++i)
            if (keep(i))
                out << ids.value(values.at(i));
        return out;
    };
    struct Case { const char* op; const char* value; int from; int to; };  ///< expects the values from..to
    const int last = int(values.size()) - 1;
    // 99999999999999999999 is one less than 1e20, yet both are the same number as a double. It is
    // expected below 1e20, so the comparison has to go by the stored digits and not by a
    // conversion to floating point.
    const QList<Case> cases{
        {"<", "-1", 0, 2},     {"<=", "-1", 0, 3},    {">", "-1", 4, last},  {">=", "-1", 3, last},
        {"<", "-0.75", 0, 3},  {">", "-0.75", 4, last}, {"<", "0", 0, 4},    {"<=", "0", 0, 5},
        {">", "0", 6, last},   {">=", "0", 5, last},  {">=", "0.5", 6, last}, {"<", "0.5", 0, 5},
        {">", "12.25", 8, last}, {"<=", "12.5", 0, 8}, {">", "1e20", last, last}, {"<", "1e20", 0, last - 1},
        {"<", "-1e20", 0, 0},  {">", "-1e20", 1, last}, {">=", "922337203685477.5", 9, last},
        {"<", "922337203685477.5", 0, 8},
    };
    for (const Case& c : cases) {
        const QString trace = QStringLiteral("%1 %2").arg(c.op, c.value);
        const double number = QString(c.value).toDouble();
        const QSet<qint32> expected = those([&](int i) { return i >= c.from && i <= c.to; });
        EXPECT_EQ(found(contacts({t.condition("clntudf", "udf5", c.op, number)})), expected) << "Score " << trace.toStdString();
        // An amount's key has the same form; values past what an amount holds are not typed as one.
        if (const auto amount = Currency::parse(c.value)) {
            EXPECT_EQ(found(contacts({t.condition("clntudf", "udf6", c.op, QVariant::fromValue(*amount))})), expected)
                << "Pledge " << trace.toStdString();
        }
    }
    EXPECT_EQ(found(contacts({t.condition("clntudf", "udf5", "LIKE", -0.5)})), QSet<qint32>{ids.value("-0.5")});
    EXPECT_EQ(found(contacts({t.condition("clntudf", "udf5", "NONE")})).contains(emptied), true) << "an emptied value is empty";
}

// A list sorted by a number or amount user field ordered the stored keys as
// texts: a negative key is its magnitude's digits with "-" in front, so
// going up -1 came before -5 and -10, and a key past 20 whole digits sorted
// among the small ones of its first digits.
TEST_P(ListStoreTest, ListsSortedByANumberUserFieldGoByTheValue)
{
    t.userFields.contact.append({"udf5", "Score", FieldType::Number});
    t.userFields.contact.append({"udf6", "Pledge", FieldType::Currency, 2});
    t.dd.BuildFieldMaps(t.sources);
    // Ascending again, with several negatives of different length, because -10, -5 and -1 are
    // where text order and value order part.
    const QStringList values{"-1234567890123456789012345", "-10", "-5", "-1", "-0.5", "0", "0.25", "3", "25",
                             "922337203685477.5", "1234567890123456789012345"};
    QHash<qint32, QString> names;
    for (const QString& v : values) {
        const qint32 id = addContact(v);
        names.insert(id, v);
        db().Execute("UPDATE clntudf SET udf5 = ?, udf6 = ? WHERE id = ?",
                     {ToSortKey(v, FieldType::Number), ToSortKey(v, FieldType::Currency), id});
    }
    const qint32 emptied = addContact("emptied");
    names.insert(emptied, "emptied");
    db().Execute("UPDATE clntudf SET udf5 = '', udf6 = '' WHERE id = ?", {emptied});
    // A list of contacts by their history entries keeps each contact once, by its first value.
    db().Execute("INSERT INTO history (client_id, userid, pertains) SELECT id, 7, 'a' FROM clients");
    db().Execute("INSERT INTO history (client_id, userid, pertains) SELECT id, 7, 'b' FROM clients");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    // The first flags list the contacts alone. The second join their history, where each contact
    // has two entries by now, and the order must hold with each contact still listed once.
    for (const int flags : {0x61, 0x69}) {
        for (const char* field : {"udf5", "udf6"}) {
            for (const bool descending : {false, true}) {
                ListDefinition def = contacts({t.condition("clients", "PersType", "LIKE", "Client")});
                def.tableFlags = flags;
                def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
                def.sort[0] = {field, "clntudf", descending};
                // The emptied value comes before every number going up and after every number
                // going down, so the second expectation is the first one reversed.
                QStringList expected = QStringList{"emptied"} + values;
                if (descending)
                    std::reverse(expected.begin(), expected.end());
                EXPECT_EQ(listed(store, def, names), expected) << flags << " " << field << (descending ? " going down" : " going up");
            }
        }
    }
}

// Kept once per contact, a list sorted by an account's number user field
// places each contact by its least value going up and its greatest going
// down; as texts the least of two negatives was the one nearer 0.
TEST_P(ListStoreTest, ContactsKeptOnceSortByTheirLeastOrGreatestNumber)
{
    t.userFields.account.append({"udf1", "Balance", FieldType::Number});
    t.dd.BuildFieldMaps(t.sources);
    QHash<qint32, QString> names;
    const auto contactWith = [&](const QString& name, const QStringList& balances) {
        const qint32 id = addContact(name);
        names.insert(id, name);
        // An empty balance is stored as an empty text, not as a key, to give one contact an
        // account without a number.
        for (const QString& b : balances)
            db().Execute("INSERT INTO acctudf (id, udf1) VALUES (?, ?)",
                         {addAccount(id, "A-" + name), b.isEmpty() ? QString() : ToSortKey(b, FieldType::Number)});
    };
    contactWith("twoNegatives", {"-5", "-10"});
    contactWith("oneNegative", {"-7"});
    contactWith("mixed", {"3", "-1"});
    contactWith("positives", {"2", "8"});
    contactWith("emptied", {""});
    ListStore store(db(), t.dd, Visibility::owners({7}));
    ListDefinition def = ownersOfAAccounts({"udf1", "acctudf", false});
    // Going up, each contact stands at its least value: emptied, then -10, -7, -1 and 2.
    EXPECT_EQ(listed(store, def, names), (QStringList{"emptied", "twoNegatives", "oneNegative", "mixed", "positives"}));
    def.sort[0].descending = true;
    // Going down, the greatest value counts: 8, 3, -5 and -7, then emptied. twoNegatives comes
    // before oneNegative both ways, because -10 is below -7 and -5 is above it.
    EXPECT_EQ(listed(store, def, names), (QStringList{"positives", "mixed", "twoNegatives", "oneNegative", "emptied"}));
}

// A list sorted by a text orders accented letters without regard to case on
// an office file as on a server: the office file's own collation folds only
// ASCII letters, so Ébert came before éa there and after it on a server.
TEST_P(ListStoreTest, ListsSortAccentedTextsAlikeOnBothEngines)
{
    QHash<qint32, QString> names;
    for (const QString& n : {QStringLiteral("\u00E9a"), QStringLiteral("Zed"), QStringLiteral("\u00C9bert"), QStringLiteral("adam"),
                             QStringLiteral("Eve"), QStringLiteral("\u00E9b")})
        names.insert(addContact(n), n);
    ListStore store(db(), t.dd, Visibility::owners({7}));
    ListDefinition def = contacts({t.condition("clients", "PersType", "LIKE", "Client")});
    def.sort[0] = {"Surname", "clients", false};
    // Letters with an accent come after all the plain ones, even after Z. Among themselves they go
    // by letter without regard to case, so Ébert follows éb, which is its beginning.
    const QStringList up{"adam", "Eve", "Zed", QStringLiteral("\u00E9a"), QStringLiteral("\u00E9b"), QStringLiteral("\u00C9bert")};
    EXPECT_EQ(listed(store, def, names), up);
    def.sort[0].descending = true;
    EXPECT_EQ(listed(store, def, names), QStringList(up.crbegin(), up.crend()));
}

// "not equal to" on a user field found a value the user had emptied but
// not one never set (a null, or no user-field row at all), though both show
// empty and "is empty" finds both.
TEST_P(ListStoreTest, AValueNeverSetIsAsEmptyAsAnEmptiedOne)
{
    const ValueStates v = addValueStates();
    const qint32 set = v.set;
    const QSet<qint32> all{v.set, v.emptied, v.null, v.noRow};
    // The three ways to have no value are expected together throughout: each case takes all of
    // them or none.
    const QSet<qint32> empties{v.emptied, v.null, v.noRow};
    ListCondition noneOfGolf = t.condition("clntudf", "udf3", "NONE");
    noneOfGolf.choices = {"Golf"};
    struct Case { const char* name; ListCondition condition; QSet<qint32> ids; };
    // Each "equal to" and its "not equal to" must share out the four contacts with none missing or
    // doubled. The pattern * fits the empty ones too, so "equal to anything" is all four and its
    // opposite is nobody.
    const QList<Case> cases{
        {"text equal to", t.condition("clntudf", "udf4", "LIKE", "Ace"), {set}},
        {"text not equal to", t.condition("clntudf", "udf4", "NOT LIKE", "Ace"), empties},
        {"text not equal to a pattern", t.condition("clntudf", "udf4", "NOT LIKE", "A*"), empties},
        {"text equal to anything", t.condition("clntudf", "udf4", "LIKE", "*"), all},
        {"text not equal to anything", t.condition("clntudf", "udf4", "NOT LIKE", "*"), {}},
        {"text is empty", t.condition("clntudf", "udf4", "NONE"), empties},
        {"text is not empty", t.condition("clntudf", "udf4", "FULL"), {set}},
        {"choice not equal to", t.condition("clntudf", "udf2", "NOT LIKE", "Golf"), empties},
        {"choices equal to none of", noneOfGolf, empties},
        {"number equal to", t.condition("clntudf", "udf5", "LIKE", 5), {set}},
        {"number not equal to", t.condition("clntudf", "udf5", "NOT LIKE", 5), empties},
        {"date equal to", t.condition("clntudf", "udf1", "LIKE", QDate(1950, 5, 1)), {set}},
        {"date not equal to", t.condition("clntudf", "udf1", "NOT LIKE", QDate(1950, 5, 1)), empties},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(contacts({c.condition})), c.ids) << c.name;
}

// A yes/no never set reads and shows as No; "equal to No" left out every
// such record (an office's products keep their tax flags unset until edited),
// so that "equal to Yes" and "equal to No" did not split the records.
TEST_P(ListStoreTest, AYesNoNeverSetIsNo)
{
    const auto addProduct = [&](const QVariant& taxFree) {
        return qint32(db().insertReturningKey("INSERT INTO products (secname, tax_status_fed) VALUES ('p', ?)", {taxFree}));
    };
    const qint32 yes = addProduct(true);
    const qint32 no = addProduct(false);
    const qint32 unset = addProduct(QVariant());
    struct Case { const char* op; QVariant value; QSet<qint32> ids; };
    // The value may come as a word, its first letter or a bool. The unset flag goes with No in
    // every comparison, yet "is empty" still finds it, and it alone, so null and false remain
    // distinguishable.
    const Case cases[] = {
        {"LIKE", QStringLiteral("Yes"), {yes}},
        {"LIKE", QStringLiteral("No"), {no, unset}},
        {"LIKE", false, {no, unset}},
        {"NOT LIKE", QStringLiteral("Yes"), {no, unset}},
        {"NOT LIKE", QStringLiteral("N"), {yes}},
        {"NOT LIKE", true, {no, unset}},
        {"NONE", {}, {unset}},
    };
    for (const Case& c : cases) {
        ListDefinition def;
        def.tableFlags = 0xC00;
        def.conditions = {t.condition("products", "tax_status_fed", c.op, c.value)};
        EXPECT_EQ(found(def), c.ids) << c.op << " " << c.value.toString().toStdString();
    }
}

// "less than" counted a value the user had emptied (an empty text sorts
// below every other) but not one never set, so that "less than" and
// "greater than or equal to" the same text left the never-set records out
// of both, and a date emptied was "before" every date though one never set
// was not.
TEST_P(ListStoreTest, OrderingConditionsTakeAValueNeverSetAsAnEmptiedOne)
{
    const ValueStates v = addValueStates();
    const qint32 set = v.set;
    const QSet<qint32> all{v.set, v.emptied, v.null, v.noRow};
    const QSet<qint32> empties{v.emptied, v.null, v.noRow};
    struct Case { const char* name; ListCondition condition; QSet<qint32> ids; };
    // For texts and choices a missing value is the empty text, below every other, so "less than"
    // takes all three empties. For numbers and dates it is no value at all and meets no ordering
    // condition in either direction: "less than 9" finds only the 5, and "at most 1940" finds
    // nobody.
    const QList<Case> cases{
        {"text less than", t.condition("clntudf", "udf4", "<", "B"), all},
        {"text greater than or equal to", t.condition("clntudf", "udf4", ">=", "B"), {}},
        {"text greater than", t.condition("clntudf", "udf4", ">", "A"), {set}},
        {"text less than or equal to", t.condition("clntudf", "udf4", "<=", "A"), empties},
        {"text contains a part of only stars", t.condition("clntudf", "udf4", "ANY", "*"), all},
        {"text contains a part", t.condition("clntudf", "udf4", "ANY", "c"), {set}},
        {"choice less than", t.condition("clntudf", "udf2", "<", "Golf"), empties},
        {"choice greater than or equal to", t.condition("clntudf", "udf2", ">=", "Golf"), {set}},
        {"number less than", t.condition("clntudf", "udf5", "<", 9), {set}},
        {"number greater than or equal to", t.condition("clntudf", "udf5", ">=", 9), {}},
        {"number greater than", t.condition("clntudf", "udf5", ">", 1), {set}},
        {"date less than", t.condition("clntudf", "udf1", "<", QDate(1960, 1, 1)), {set}},
        {"date greater than or equal to", t.condition("clntudf", "udf1", ">=", QDate(1960, 1, 1)), {}},
        {"date greater than", t.condition("clntudf", "udf1", ">", QDate(1940, 1, 1)), {set}},
        {"date less than or equal to", t.condition("clntudf", "udf1", "<=", QDate(1940, 1, 1)), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(contacts({c.condition})), c.ids) << c.name;
}

TEST_P(ListStoreTest, EveryFieldAListCanNameRuns)
{
    addContact("Anyone");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    struct Kind { const char* alias; int flags; };
    for (const Kind& k : {Kind{"clients", 0x61}, {"projects", 0xE3}, {"billing", 0x65}, {"reminder", 0x71}, {"history", 0x69},
                          {"accounts", 0x361}, {"products", 0xC00}, {"library", 0x2000}, {"clntudf", 0x61}}) {
        const FieldMap& map = *t.dd.GetFieldMap(QString::fromLatin1(k.alias));
        // Fields are counted from 1, and the last one is ItemCount() itself.
        for (int i = 1; i <= map.ItemCount(); ++i) {
            ListDefinition def;
            def.tableFlags = k.flags;
            ListCondition c;
            c.field = map.GetField(i);
            c.op = QStringLiteral("FULL");
            c.choices = {"Golf"};
            // Each field is used as two conditions here and a third further down, and also as an
            // output column and as the sort, so one round covers every part of the query that can
            // name it.
            def.conditions = {c, c};
            // Coded fields offer no "any part"; they compare with a code of their list.
            const ValueList codes = c.field->GetValues();
            def.conditions[1].op = codes.count() ? QStringLiteral("NOT LIKE") : QStringLiteral("ANY");
            def.conditions[1].value = codes.count() ? QVariant(codes.ids.last()) : QVariant(QStringLiteral("1"));
            def.conditions[1].binding = QStringLiteral("Or");
            // And equal to a value of the field's own type.
            ListCondition equal = c;
            equal.op = QStringLiteral("LIKE");
            equal.binding = QStringLiteral("And");
            // Types not listed are the numeric and coded ones: they take the last code of their
            // list, or 1.5 when they have none. A new field type that needs another sort of value
            // must get a case here.
            switch (c.field->DataType()) {
            case FieldType::YesNo: case FieldType::ReportYesNo: equal.value = true; break;
            case FieldType::Date: case FieldType::LongDateReport: case FieldType::PriceDate: equal.value = QDate(2020, 1, 2); break;
            case FieldType::Time: equal.value = QTime(8, 30); break;
            case FieldType::Text: case FieldType::SingleChoice: case FieldType::MultipleChoice: case FieldType::RichText: equal.value = QStringLiteral("x"); break;
            default: equal.value = codes.count() ? QVariant(codes.ids.last()) : QVariant(1.5); break;
            }
            def.conditions << equal;
            def.outputFields.AddFieldReference(c.field);
            def.sort[0] = {c.field->FieldName, c.field->TableName, true};
            // Only that no exception comes out is checked; what the query finds is not looked at.
            // The text names the field, as hundreds of combinations share this one line of code.
            EXPECT_NO_THROW(store.RunListQuery(def)) << k.alias << "." << c.field->FieldName.toStdString();
        }
    }
}

// A list sorted by a field some contacts leave empty puts them where an
// office file does, first going up and last going down, so its letters and
// labels come in one order on either engine; a server sorted them the other way.
TEST_P(ListStoreTest, ContactsWithoutTheSortValueComeFirstGoingUp)
{
    const QHash<qint32, QString> names{{addContact("Baker", 7, "Client", "Zeta Co"), "Baker"},
                                       {addContact("Adams", 7, "Client"), "Adams"},
                                       {addContact("Clark", 7, "Client", "Alpha Inc"), "Clark"}};
    ListStore store(db(), t.dd, Visibility::owners({7}));
    ListDefinition def = contacts({t.condition("clients", "PersType", "LIKE", "Client")});
    def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
    const auto order = [&](bool descending) {
        def.sort[0] = {"Field1", "clients", descending};
        return listed(store, def, names);
    };
    // Adams has a null in Field1 and leads. The other two go by company, Alpha Inc before Zeta Co,
    // and the descending order is the exact reverse.
    EXPECT_EQ(order(false), (QStringList{"Adams", "Clark", "Baker"}));
    EXPECT_EQ(order(true), (QStringList{"Baker", "Clark", "Adams"}));
}

// A text condition takes a letter in either case whatever its accent, on an
// office file as on a server: "ébert" finds Ébert, "ÉB*" Ébert and Ebeling
// is not it, Ébert is "greater than" éa; a server compared accented letters
// without regard to case, an office file only the unaccented ones.
TEST_P(ListStoreTest, TextConditionsTakeAccentedLettersInEitherCase)
{
    const qint32 ebert = addContact(QStringLiteral("\u00C9bert"));
    const qint32 oster = addContact(QStringLiteral("\u00D6ster"));
    const qint32 ebeling = addContact("Ebeling");
    // The ordering cases rest on accented letters coming after all plain ones: Ébert and Öster are
    // both at or above éa, and Ebeling, with its plain E, is the only one below ÉA.
    const struct { const char* op; QString value; QSet<qint32> expected; } cases[] = {
        {"LIKE", QStringLiteral("\u00E9bert"), {ebert}},
        {"LIKE", QStringLiteral("\u00C9BERT"), {ebert}},
        {"LIKE", QStringLiteral("\u00C9B*"), {ebert}},
        {"LIKE", QStringLiteral("\u00F6ster"), {oster}},
        {"ANY", QStringLiteral("\u00F6st"), {oster}},
        {"NOT LIKE", QStringLiteral("\u00E9bert"), {oster, ebeling}},
        {"LIKE", QStringLiteral("ebeling"), {ebeling}},
        {">=", QStringLiteral("\u00E9a"), {ebert, oster}},
        {"<", QStringLiteral("\u00C9A"), {ebeling}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(contacts({t.condition("clients", "Surname", c.op, c.value)})), c.expected)
            << c.op << " " << c.value.toStdString();
}

TEST_P(ListStoreTest, RefusesWhatItCannotRun)
{
    ListStore store(db(), t.dd, Visibility::owners({7}));
    // Person Type has a fixed list of values, so an unknown one is refused with a message that
    // names the field by its caption, rather than run to an empty result.
    ListDefinition notInList = contacts({t.condition("clients", "PersType", "LIKE", "Nobody")});
    try {
        store.RunListQuery(notInList);
        FAIL() << "a value outside the code list ran";
    } catch (const ListError& e) {
        EXPECT_EQ(e.text(), "\"Nobody\" is not one of the values of Person Type.");
    }
    // The store above was made without a holdings engine, which is an optional last argument, so a
    // condition that needs one must be refused and not silently dropped.
    ListCondition holdings;
    holdings.field = MakeHoldingsField();
    holdings.op = "=";
    holdings.valueId = 12;
    ListDefinition withHoldings;
    withHoldings.tableFlags = 0x361;
    withHoldings.conditions = {holdings};
    try {
        store.RunListQuery(withHoldings);
        FAIL() << "a holdings condition ran without the portfolio engine";
    } catch (const ListError& e) {
        EXPECT_EQ(e.text(), holdingsUnavailableMessage());
    }
    // A definition without flags and conditions is no error: it gives a query marked as empty. The
    // dereferenced pointer provides an object that can be changed and that lives until the call is
    // over.
    EXPECT_TRUE(store.RunListQuery(*std::make_unique<ListDefinition>()).query.empty);
}

// What the portfolio engine would answer: the accounts that hold the products.
struct FixedHoldings : HoldingsScreen {
    // The answer to every question, whatever product, operator or dates are asked for; only a list
    // of candidates narrows it.
    QList<qint32> holders;
    // Keeps what the store passed in last, so the test can see which accounts it asked about.
    QList<qint32> lastCandidates;
    QList<qint32> screen(const QList<qint32>& candidates, const QList<qint32>&, int, const QDate&, const QDate&) override
    {
        lastCandidates = candidates;
        QList<qint32> out;
        // Without candidates all holders are answered. Each comes twice, so the store has to
        // remove the repeats itself.
        for (qint32 id : holders)
            if (candidates.isEmpty() || candidates.contains(id))
                out << id << id;  // one entry per product held
        return out;
    }
};

TEST_P(ListStoreTest, HoldingsNarrowTheOtherConditions)
{
    const qint32 owner = addContact("Owner");
    QList<qint32> accounts;
    for (int i = 0; i < 5; ++i)
        accounts << addAccount(owner, QStringLiteral("A%1").arg(i));
    const qint32 other = addAccount(owner, "B1");
    // Only these two accounts have traded product 12. That plays no part while another condition
    // supplies the candidates, but it decides them in the second run.
    db().Execute("INSERT INTO trans (acc_id, prod_id) VALUES (?, 12)", {accounts[0]});
    db().Execute("INSERT INTO trans (acc_id, prod_id) VALUES (?, 12)", {other});

    FixedHoldings engine;
    engine.holders = {accounts[1], accounts[3], other};
    ListStore store(db(), t.dd, Visibility::owners({7}), &engine);
    ListCondition holds;
    holds.field = MakeHoldingsField();
    holds.op = "=";
    holds.valueId = 12;
    holds.binding = "And";
    ListDefinition def;
    def.tableFlags = 0x361;
    // The pattern gives the five A accounts as candidates. The engine holds A1, A3 and B1, and B1
    // is no candidate, so two accounts remain.
    def.conditions = {t.condition("accounts", "accnum", "LIKE", "A*"), holds};
    ListRun run = store.RunListQuery(def);
    EXPECT_EQ(CountListQuery(db(), run.query), 2) << "each account once";
    // Compared as sets, since the order of the candidates is of no importance.
    EXPECT_EQ(QSet<qint32>(engine.lastCandidates.begin(), engine.lastCandidates.end()),
              QSet<qint32>(accounts.begin(), accounts.end()));
    const qint32 list = addList("Holders", 2, {});
    EXPECT_EQ(store.StoreListMembers(list, run.query, true), 2);
    EXPECT_EQ(members(list), (QList<qint32>{accounts[1], accounts[3]}));

    def.conditions = {holds};
    run = store.RunListQuery(def);
    EXPECT_EQ(QSet<qint32>(engine.lastCandidates.begin(), engine.lastCandidates.end()), (QSet<qint32>{accounts[0], other}))
        << "without other conditions the candidates are the accounts that traded the product";

    engine.holders.clear();
    // Five candidates but no holder: the empty answer has to narrow the result to nothing.
    def.conditions = {t.condition("accounts", "accnum", "LIKE", "A*"), holds};
    run = store.RunListQuery(def);
    EXPECT_EQ(CountListQuery(db(), run.query), 0);
    EXPECT_EQ(store.StoreListMembers(list, run.query, true), 0) << "no holder gives no members, not every candidate";
}

TEST_P(ListStoreTest, MembersAreStoredOnceAndRefreshOnlyAdds)
{
    const qint32 five = addContact("Five"), seven = addContact("Seven"), nine = addContact("Nine");
    ListStore store(db(), t.dd, Visibility::everyone());
    const qint32 list = addList("L", 0, {});
    // seven comes from both halves and the last row has no id at all, so of the four rows only
    // five and seven may be stored.
    ListQuery twice{"SELECT id AS clientsid FROM clients WHERE id IN (?, ?) UNION ALL SELECT id FROM clients WHERE id = ? "
                    "UNION ALL SELECT NULL",
                    {five, seven, seven}, "clientsid"};
    EXPECT_EQ(store.StoreListMembers(list, twice, true), 2);
    // The last argument of StoreListMembers decides what becomes of the members already there.
    // With false they stay and the query adds to them, five, seven and then nine; with true the
    // list is replaced, leaving seven and nine.
    ListQuery now{"SELECT id AS clientsid FROM clients WHERE id IN (?, ?)", {seven, nine}, "clientsid"};
    EXPECT_EQ(store.StoreListMembers(list, now, false), 3);
    EXPECT_EQ(members(list), (QList<qint32>{five, seven, nine}));
    EXPECT_EQ(store.StoreListMembers(list, now, true), 2);

    // The column does not exist, so the insert fails after the old members were due to be
    // replaced. The result is still the old count of 2, and the failure is reported as a message
    // instead of an exception.
    ListQuery broken{"SELECT nosuchcolumn AS clientsid FROM clients", {}, "clientsid"};
    EXPECT_EQ(store.StoreListMembers(list, broken, true), 2) << "a failed store leaves the members as they were";
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().startsWith("Insert failed: ")) << messages.texts().last().toStdString();
}

TEST_P(ListStoreTest, SavesDefinitionRowsAndReadsEveryOperatorBack)
{
    addContact("Anaheim");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    ListCondition metals = t.condition("clntudf", "udf3", "ANY", {}, "Or");
    metals.choices = {"Gold", "Silver"};
    ListCondition holds;
    holds.field = MakeHoldingsField();
    holds.op = "=";
    holds.valueId = 12;
    holds.binding = "And";
    // Covers every operator once or more, with values made to upset a reader of the stored text:
    // quotes, unbalanced parentheses, the word OR and a semicolon.
    ListDefinition def = contacts({
        t.condition("clients", "Surname", "LIKE", "O'Brien (Jr.)"),
        t.condition("clients", "Surname", "NOT LIKE", "x) OR (1=1", "And"),
        t.condition("clients", "Surname", "<", "M", "Or"),
        t.condition("clients", "Surname", "<=", "M", "And"),
        t.condition("clients", "AddedOn", ">", QDate(2006, 1, 2), "And"),
        t.condition("clients", "id", ">=", qlonglong(3), "Or"),
        t.condition("clients", "Surname", "ANY", "An;a", "And"),
        t.condition("clients", "Field1", "FULL", {}, "Or"),
        t.condition("clients", "Field1", "NONE", {}, "Or"),
        t.condition("clients", "Field2", "LIKE", {}, "And"),
        metals,
        holds,
    });
    // Turns the definition into an account list and gives it a first condition on accounts in
    // place of the one on contacts.
    def.tableFlags = 0x361;
    def.conditions[0] = t.condition("accounts", "accnum", "LIKE", "O'Brien (Jr.)");
    def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
    def.outputFields.AddField("accnum", "Account Number", FieldType::Text, {.table = "accounts", .subType = 2});
    def.sort[0] = {"Surname", "clients", true};
    // Copied before saving, because building the SQL changes the LIKE without a value into "=" in
    // def itself. What is read back must be the operator the user chose.
    QStringList ops;
    for (const ListCondition& c : def.conditions)
        ops << c.op;
    // An id of 0 asks for a new list, and 0 as the result means that saving failed. No query is
    // handed over, so there is no result to fill the members from.
    const qint32 id = store.SaveListDefinition(0, "Every operator", def, 7, nullptr);
    ASSERT_NE(id, 0) << messages.texts().join('\n').toStdString();

    // Rows with lstfdtyp 1 are the output columns, numbered from 1 in idx; rows with 0 are the
    // conditions. Two and twelve are expected.
    auto rows = db().OpenRecordset("SELECT * FROM listflds WHERE ListId = ? ORDER BY lstfdtyp DESC, id", {id});
    QList<int> kinds, idx;
    for (; !rows->eof(); rows->MoveNext()) {
        kinds << rows->Cols("lstfdtyp").toInt();
        if (rows->Cols("lstfdtyp").toInt() == 1)
            idx << rows->Cols("idx").toInt();
        // The stored SQL has no text for a holdings condition, so its row must carry the operator,
        // the product and the binding. For every other condition opsym stays empty, and the
        // operator can be had only from the SQL.
        if (rows->Cols("flddesc").toString() == "Holdings") {
            EXPECT_EQ(rows->Cols("opsym").toString(), "=");
            EXPECT_EQ(rows->Cols("Value").toInt(), 12);
            EXPECT_EQ(rows->Cols("Binding").toString(), "And");
        } else {
            EXPECT_EQ(rows->Cols("opsym").toString(), "");
        }
    }
    EXPECT_EQ(kinds.count(1), 2);
    EXPECT_EQ(kinds.count(0), 12);
    EXPECT_EQ(idx, (QList<int>{1, 2}));
    EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {id}).toInt(), 2);

    const LoadedList back = store.LoadListCriteria(id, MapsByAlias(t.dd));
    ASSERT_EQ(back.conditions.size(), def.conditions.size());
    EXPECT_TRUE(back.hasHoldings);
    // The order must survive as well, including the holdings condition, which is merged back from
    // its row into the place it had. Values are compared as text, so the type inside the QVariant
    // may differ.
    for (int i = 0; i < def.conditions.size(); ++i) {
        const ListCondition& a = def.conditions[i];
        const ListCondition& b = back.conditions[i];
        const std::string name = std::to_string(i) + " " + a.op.toStdString();
        EXPECT_EQ(b.field->FieldName, a.field->FieldName) << name;
        EXPECT_EQ(b.op, ops[i]) << name;
        EXPECT_EQ(b.value.toString(), a.value.toString()) << name;
        EXPECT_EQ(b.choices, a.choices) << name;
        EXPECT_EQ(b.valueId, a.valueId) << name;
        // Nothing stands before the first condition, so its binding has no meaning and is not
        // compared.
        if (i > 0) {
            EXPECT_EQ(b.binding, a.binding) << name;
        }
    }
    EXPECT_EQ(back.sort[0].fieldName, "Surname");
    EXPECT_TRUE(back.sort[0].descending);
    EXPECT_EQ(back.tableFlags, 0x361);

    FieldMap columns;
    store.LoadListColumns(columns, id, MapsByAlias(t.dd));
    ASSERT_EQ(columns.ItemCount(), 2);
    EXPECT_EQ(columns.GetField(2)->FieldName, "accnum");

    FieldMap owners;
    owners.AddField("userid", "Owner", FieldType::Text, {.table = "clients"});
    // The column was declared as plain text; the dictionary knows userid as a coded field, and
    // after this call the column has that type and its values, with 9 as Sam.
    ResolveFieldTypes(owners, t.dd, MapsByAlias(t.dd));
    EXPECT_EQ(owners.GetField(1)->DataType(), FieldType::FixedListCode);
    EXPECT_EQ(owners.GetField(1)->GetValueByID(9), "Sam");
}

TEST_P(ListStoreTest, ContactsOnlyListsReadBackTheirFileConditions)
{
    const qint32 owner = addContact("Owner");
    addAccount(owner, "A-1");
    addAccount(owner, "A-2");
    addAccount(addContact("Other"), "B-1");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    // A-1 and A-2 have the same owner, who must be stored once, and B-1 does not fit the pattern.
    // The list is saved as type 0, contacts, although its condition and its sort are on accounts.
    ListDefinition def = ownersOfAAccounts({"accnum", "accounts", false});
    const ListRun run = store.RunListQuery(def);
    const qint32 id = store.SaveListDefinition(0, "Owners of A", def, 7, &run.query);
    EXPECT_EQ(members(id), QList<qint32>{owner});
    EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {id}).toInt(), 0);
    const LoadedList back = store.LoadListCriteria(id, MapsByAlias(t.dd));
    ASSERT_EQ(back.conditions.size(), 1);
    EXPECT_EQ(back.conditions[0].field->FieldName, "accnum");
    EXPECT_TRUE(back.contactsOnly);
    EXPECT_EQ(back.sort[0].tableName, "accounts");
    EXPECT_EQ(store.RepopulateList(id, true), 1);
    // The query of an empty definition, stored with replacement, has to clear the list and not
    // leave the old member in it.
    ListDefinition none;
    EXPECT_EQ(store.StoreListMembers(id, store.RunListQuery(none).query, true), 0);
}

TEST_P(ListStoreTest, PopulatesRepopulatesAndDeletes)
{
    const qint32 a = addContact("Anaheim"), b = addContact("Bobson");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    ListDefinition def = contacts({t.condition("clients", "Surname", "LIKE", "A*")});
    const ListRun run = store.RunListQuery(def);
    const qint32 id = store.SaveListDefinition(0, "A people", def, 7, &run.query);
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt(), 1);
    EXPECT_EQ(members(id), QList<qint32>{a});
    // The rename makes the second contact fit A* after the list was saved. Repopulating must run
    // the stored definition again and find two where the first run found one.
    db().Execute("UPDATE clients SET Surname = 'Abbot' WHERE id = ?", {b});
    EXPECT_EQ(store.RepopulateList(id, true), 2);
    FieldMap columns;
    store.LoadListColumns(columns, id, MapsByAlias(t.dd));
    EXPECT_EQ(columns.ItemCount(), 3) << "a list without output rows gets the default contact columns";

    // A list may be merged with itself. The copy has members but no conditions, so running it
    // again with replacement finds nothing.
    const qint32 merged = ListMerge(db(), t.dd).MergeLists(id, id, "Static");
    EXPECT_EQ(store.RepopulateList(merged, true), 0) << "a list without conditions empties on repopulating";
    // Members and definition rows are kept in tables of their own and must go together with the
    // list.
    store.DeleteList(id);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {id}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds WHERE ListId = ?", {id}).toInt(), 0);
    EXPECT_FALSE(db().scalar("SELECT id FROM lists WHERE id = ?", {id}).isValid());
}

TEST_P(ListStoreTest, MergesAndSplits)
{
    // Member 3 is in both lists with the statuses 3 and 5. The merged list takes it once, and no
    // status is carried over: every member starts again at 0.
    const qint32 a = addList("A", 0, {1, 2, 3}, {1, 2, 3});
    const qint32 b = addList("B", 0, {3, 4}, {5, 5});
    for (qint32 list : {a, b})
        db().Execute("INSERT INTO listflds (ListId, lstfdtyp, idx, TablName, FldName, SubType, flddesc, fldtype) "
                     "VALUES (?, 1, 1, 'clients', 'Surname', -1, 'Last Name', 0)", {list});
    ListMerge merge(db(), t.dd);
    const qint32 m = merge.MergeLists(a, b, "A+B");
    EXPECT_EQ(members(m), (QList<qint32>{1, 2, 3, 4}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND Status <> 0", {m}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {m}).toInt(), 4);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds WHERE ListId = ?", {m}).toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT numtabls FROM lists WHERE id = ?", {m}).toInt(), 0);

    const qint32 acc1 = addList("Acc1", 2, {10}), acc2 = addList("Acc2", 2, {11});
    // The new list has the type of the two it was made from, and it gets the SQL of an account
    // list although no condition was given.
    const qint32 accounts = merge.MergeLists(acc1, acc2, "Accounts");
    EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {accounts}).toInt(), 2);
    EXPECT_TRUE(db().scalar("SELECT sql FROM lists WHERE id = ?", {accounts}).toString().contains("acctudf inner join"));

    QList<qint32> hundred;
    QList<int> statuses;
    // The remainder by 4 spreads the statuses evenly: 25 members each for 0, 1, 2 and 3.
    for (int i = 1; i <= 100; ++i) {
        hundred << i;
        statuses << i % 4;
    }
    const qint32 big = addList("Big", 0, hundred, statuses);
    // The number of parts is worked out beforehand and passed in: 100 members at 40 each need
    // three lists, of 40, 40 and 20. Gathering the members in a set shows that none is lost or put
    // on two lists.
    ASSERT_TRUE(merge.SplitList(big, 40, ListMerge::SplitCount(100, 40)));
    QList<int> sizes;
    QSet<qint32> all;
    for (int n = 1; n <= 3; ++n) {
        const qint32 id = db().scalar("SELECT id FROM lists WHERE ListName = ?", {QStringLiteral("Split %1: Big").arg(n)}).toInt();
        sizes << int(members(id).size());
        EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt(), sizes.last());
        for (qint32 x : members(id))
            all << x;
    }
    EXPECT_EQ(sizes, (QList<int>{40, 40, 20}));
    EXPECT_EQ(all.size(), 100);
    // Sized for 99 members while another workstation brought the list to
    // 100: the hundredth would land on no new list.
    const int listsBefore = db().scalar("SELECT COUNT(*) FROM lists").toInt();
    // Three lists of 33 hold 99 members, one fewer than there are now.
    EXPECT_FALSE(merge.SplitList(big, 33, ListMerge::SplitCount(99, 33)));
    EXPECT_EQ(messages.texts().last(), "The list has more members than when the split was set. Split it again.");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), listsBefore) << "a refused split writes nothing";

    // Mask 10 stands for the statuses 1 and 3, so 25 + 25 members are taken. The mask 0 used
    // further down does not mean no status but every status, hence all 100.
    const qint32 byStatus = merge.SplitListByStatus(big, 10);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {byStatus}).toInt(), 50);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND Status NOT IN (1, 3)", {byStatus}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT ListName FROM lists WHERE id = ?", {byStatus}).toString(), "Split: Big");
    EXPECT_EQ(members(merge.SplitListByStatus(big, 0)).size(), 100);

    const int before = db().scalar("SELECT COUNT(*) FROM lists").toInt();
    // The missing list is tried first as the one and then as the other argument, since each is
    // looked up on its own. Both times the result is 0 and the number of lists stays the same.
    EXPECT_EQ(merge.MergeLists(9999, a, "Nothing"), 0);
    EXPECT_EQ(messages.titles().last(), "Error");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), before) << "a failed merge writes nothing";
    // The list picked to merge with, deleted since it was picked, makes no copy of the first.
    EXPECT_EQ(merge.MergeLists(a, 9999, "Only A"), 0);
    EXPECT_EQ(messages.texts().last(), "The list no longer exists.");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM lists").toInt(), before) << "a merge with a deleted list writes nothing";
}

TEST_P(ListStoreTest, SplitsAndMergesKeepColumnsOfOneNameFromTwoTables)
{
    // A personal and a financial user field are both "udf1": each is a
    // column of its own, and a new list made from the list shows both.
    const auto addColumns = [&](qint32 list, const QList<QStringList>& columns) {
        // Numbers the columns from 1 in the order given, which is also the order columnsOf reads
        // them back in.
        int idx = 0;
        for (const QStringList& c : columns)
            db().Execute("INSERT INTO listflds (ListId, lstfdtyp, idx, TablName, FldName, SubType, flddesc, fldtype) "
                         "VALUES (?, 1, ?, ?, ?, -1, ?, 0)",
                         {list, ++idx, c[0], c[1], c[2]});
    };
    const auto columnsOf = [&](qint32 list) {
        QStringList out;
        auto rs = db().OpenRecordset("SELECT TablName, FldName FROM listflds WHERE lstfdtyp = 1 AND ListId = ? ORDER BY idx",
                                     {list});
        for (; !rs->eof(); rs->MoveNext())
            out << rs->Cols("TablName").toString() + u'.' + rs->Cols("FldName").toString();
        return out;
    };
    const qint32 a = addList("Hobbies", 0, {1, 2, 3, 4});
    addColumns(a, {{"clients", "Surname", "Last Name"}, {"clntudf", "udf1", "Hobby"}, {"clntudf2", "udf1", "Risk"}});
    const qint32 b = addList("Others", 0, {5});
    // The first two columns repeat ones of the other list, one of them in other letter case. A
    // merge therefore gives the three columns of the first list, in its own spelling, followed
    // only by clntudf2.udf2.
    addColumns(b, {{"CLIENTS", "surname", "Last Name"}, {"clntudf2", "udf1", "Risk"}, {"clntudf2", "udf2", "Goal"}});

    ListMerge merge(db(), t.dd);
    const QStringList own{"clients.Surname", "clntudf.udf1", "clntudf2.udf1"};
    ASSERT_TRUE(merge.SplitList(a, 2, ListMerge::SplitCount(4, 2)));
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(columnsOf(db().scalar("SELECT id FROM lists WHERE ListName = ?", {QStringLiteral("Split %1: Hobbies").arg(n)})
                                .toInt()),
                  own);
    EXPECT_EQ(columnsOf(merge.SplitListByStatus(a, 0)), own);
    // The same field in both lists once, however its names are written.
    EXPECT_EQ(columnsOf(merge.MergeLists(a, b, "Both")), (QStringList{"clients.Surname", "clntudf.udf1", "clntudf2.udf1", "clntudf2.udf2"}));
}

TEST_P(ListStoreTest, MemberRowsInBatchesWithStatuses)
{
    QList<qint32> ids;
    QList<int> statuses;
    // The number is padded to three digits so that sorting by surname gives the order of creation,
    // C000 to C099. Even ones get status 3 and odd ones 1.
    for (int i = 0; i < 100; ++i) {
        ids << addContact(QStringLiteral("C%1").arg(i, 3, 10, QChar('0')));
        statuses << (i % 2 ? 1 : 3);
    }
    const qint32 list = addList("Hundred", 0, ids, statuses);
    FieldMap out;
    AddDefaultContactColumns(out);
    // Cell 0 is the key and cell 1 the status; the three default columns take 2 to 4, so this
    // fourth one is cell 5.
    out.AddField("id", "Internal ID #", FieldType::Number, {.table = "clients"});
    ListMemberRows rows(db(), t.dd);
    auto result = db().OpenRecordset("SELECT clients.id AS clientsid, clients.Surname AS clientsSurname, clients.Name AS "
                                     "clientsName, clients.PHome AS clientsPHome, clients.id AS clientsid FROM clients ORDER BY Surname");
    int mask = 0;
    // The last two arguments are the size of the batch and the row to start from. The same open
    // result serves every call, so each call has to go to its own starting row.
    QList<MemberRow> got = rows.FillListMembers(*result, out, list, 0, mask, 40, 0);
    ASSERT_EQ(got.size(), 40);
    EXPECT_EQ(got.first().cells.value(2), "C000");
    EXPECT_EQ(got.first().cells.value(1), "Inquired");
    EXPECT_EQ(got.first().cells.value(5), QString::number(ids.first()));
    // Only 20 rows are left from row 80 on, so the batch comes back short.
    got = rows.FillListMembers(*result, out, list, 0, mask, 40, 80);
    ASSERT_EQ(got.size(), 20);
    EXPECT_EQ(got.first().cells.value(2), "C080");
    // Mask 2 is status 1, the odd contacts: of the first 40 rows read, 20 are kept. A caller that
    // pages through a list must therefore move on by the batch size and not by the number of rows
    // it got.
    mask = 2;
    got = rows.FillListMembers(*result, out, list, 0, mask, 40, 0);
    EXPECT_EQ(got.size(), 20) << "rows of other statuses are skipped but count against the batch";
    for (const MemberRow& r : got)
        EXPECT_EQ(r.status, 1);
    // Without a list there are no statuses to filter by, so the mask, passed by reference, is set
    // back to 0. A batch size of 0 means all rows, and each row gets the id -1 and the status text
    // None.
    got = rows.FillListMembers(*result, out, 0, 0, mask, 0, 0);
    EXPECT_EQ(mask, 0);
    ASSERT_EQ(got.size(), 100);
    EXPECT_EQ(got.first().id, -1);
    EXPECT_EQ(got.first().cells.value(1), "None");

    // Here the mask 2 is the fourth argument, and half of the hundred contacts have status 1. The
    // third is the list type: with 4, a product list, there are no contacts to give and the result
    // is null.
    auto contacts = LoadListContacts(db(), list, 0, 2, Visibility::owners({7}));
    ASSERT_TRUE(contacts);
    contacts->MoveLast();
    EXPECT_EQ(contacts->RecordCount(), 50);
    EXPECT_FALSE(LoadListContacts(db(), list, 4, 0, Visibility::owners({7})));
}

// A list's contacts, as a call list and the report selection read them,
// come by name beyond ASCII in the order a server gives them, on an office
// file too: its collation folds only ASCII letters.
TEST_P(ListStoreTest, AListsContactsComeByNameAlikeOnBothEngines)
{
    QList<qint32> members;
    for (const QString& n : {QStringLiteral("\u00E9a"), QStringLiteral("Zed"), QStringLiteral("\u00C9bert"), QStringLiteral("Eve")})
        members << addContact(n);
    const qint32 list = addList("Callers", 0, members);
    auto contacts = LoadListContacts(db(), list, 0, 0, Visibility::owners({7}));
    ASSERT_TRUE(contacts);
    QStringList names;
    for (; !contacts->eof(); contacts->MoveNext())
        names << contacts->Cols("Surname").toString();
    // By bare character codes É would come before é, and Ébert before éa. Without regard to case,
    // a comes before b and éa is first.
    EXPECT_EQ(names, (QStringList{"Eve", "Zed", QStringLiteral("\u00E9a"), QStringLiteral("\u00C9bert")}));
}

TEST_P(ListStoreTest, SelectListPicksAndEditsMemberships)
{
    addList("Zeta", 0, {});
    const qint32 alpha = addList("Alpha", 0, {});
    addList("Products", 4, {});
    addList("Library", 6, {});
    const qint32 accounts = addList("Accounts", 2, {});
    const qint32 others = addList("Sam's", 0, {});
    db().Execute("UPDATE lists SET UserID = 9 WHERE id = ?", {others});

    // Counts how often the callback given to ListSelection is called. Both objects share the
    // counter, and picking a list must not add to it.
    int stamps = 0;
    ListSelection pick(db(), Visibility::owners({7, 9}), [&] { ++stamps; });
    auto names = [](const QList<ListSelection::Item>& items) {
        QStringList out;
        for (const auto& i : items)
            out << i.name + (i.ticked ? "*" : "");
        return out.join(',');
    };
    EXPECT_EQ(pick.caption(), "Select List");
    // A user id narrows the lists to that user's own, and 0 gives those of every visible owner,
    // which adds Sam's. Both come sorted by name, without the product and library lists until
    // nListType asks for them.
    EXPECT_EQ(names(pick.fill(7)), "Accounts,Alpha,Zeta");
    EXPECT_EQ(names(pick.fill(0)), "Accounts,Alpha,Sam's,Zeta");
    pick.nListType = 4;
    EXPECT_EQ(names(pick.fill(7)), "Products");

    // The contact has to exist: a record that is gone cannot be put on a list.
    db().Execute("INSERT INTO clients (id, name, userid) VALUES (55, 'Pat Smith', 7)");
    ListSelection member(db(), Visibility::owners({7, 9}), [&] { ++stamps; });
    member.theID = 55;
    member.theName = "Pat Smith";
    member.bOnly = true;
    EXPECT_EQ(member.caption(), "List Management");
    EXPECT_EQ(member.prompt(), "Pat Smith is a Member of:");
    EXPECT_TRUE(member.showsStatus());
    // Ticking twice must not give a second row or an error. For a contact only contact lists are
    // offered below, so Accounts is missing until nListType is 2.
    member.setMember(alpha, true);
    member.setMember(alpha, true);
    EXPECT_EQ(names(member.fill(7)), "Alpha*,Zeta");
    EXPECT_EQ(member.memberStatus(alpha), 0);
    member.setStatus(alpha, 5);
    EXPECT_EQ(member.memberStatus(alpha), 5);
    db().Execute("UPDATE listmmbr SET Status = 9 WHERE ListID = ?", {alpha});
    EXPECT_EQ(member.memberStatus(alpha), 0) << "a status outside the eight shows the default";
    member.setMember(alpha, false);
    // -1 means not a member, which must differ from 0, the first status.
    EXPECT_EQ(member.memberStatus(alpha), -1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr").toInt(), 0);
    // Two ticks, one status and one untick make four. The repeated tick counts although it added
    // nothing, and the direct UPDATE does not, as it went past the class.
    EXPECT_EQ(stamps, 4);
    member.nListType = 2;
    EXPECT_FALSE(member.showsStatus());
    EXPECT_EQ(names(member.fill(7)), "Accounts");
    (void)accounts;
}

// The kind of a stored list comes from its FROM part: values of its
// conditions that look like table words or file kinds change nothing.
TEST_P(ListStoreTest, KindOfAStoredListIgnoresItsValues)
{
    // Each value is a word that tells the kind of a list when it stands in the FROM part, as a
    // table name or a test of intype. Here it is only the company of one contact.
    const qint32 ana = addContact("Ana", 7, "Client", "history");
    const qint32 bob = addContact("Bob", 7, "Client", "intype = 2");
    const qint32 cy = addContact("Cy", 7, "Client", "reminder");
    const qint32 dee = addContact("Dee", 7, "Client", "reflib");
    const qint32 eve = addContact("Eve", 7, "Client", "products");
    const QList<std::pair<QString, qint32>> cases{
        {"history", ana}, {"intype = 2", bob}, {"reminder", cy}, {"reflib", dee}, {"products", eve}};
    ListStore store(db(), t.dd, Visibility::owners({7}));
    for (const auto& [value, who] : cases) {
        ListDefinition def = contacts({t.condition("clients", "Field1", "LIKE", value)});
        const ListRun run = store.RunListQuery(def);
        const qint32 id = store.SaveListDefinition(0, value, def, 7, &run.query);
        ASSERT_NE(id, 0) << value.toStdString();
        const LoadedList back = store.LoadListCriteria(id, MapsByAlias(t.dd));
        // Taken for another kind, the list would come back with other flags here and would look
        // for its members in the wrong table when it is repopulated.
        EXPECT_EQ(back.tableFlags, 0x61) << value.toStdString();
        EXPECT_FALSE(back.contactsOnly) << value.toStdString();
        EXPECT_EQ(store.RepopulateList(id, true), 1) << value.toStdString();
        EXPECT_EQ(members(id), QList<qint32>{who}) << value.toStdString();
    }
    // And a file list keeps its kind whatever its values say.
    const qint32 acc = addAccount(ana, "reflib");
    ListDefinition accounts;
    accounts.tableFlags = 0x361;
    accounts.conditions = {t.condition("accounts", "accnum", "LIKE", "reflib")};
    const ListRun run = store.RunListQuery(accounts);
    const qint32 id = store.SaveListDefinition(0, "Accounts", accounts, 7, &run.query);
    EXPECT_EQ(store.LoadListCriteria(id, MapsByAlias(t.dd)).tableFlags, 0x361);
    EXPECT_EQ(store.RepopulateList(id, true), 1);
    EXPECT_EQ(members(id), QList<qint32>{acc});
}

// Lists that keep each contact once stay one row per contact when sorted by
// a field of the other table: count, rows and stored members agree.
TEST_P(ListStoreTest, ContactsOnlyListsSortOncePerContact)
{
    const qint32 zed = addContact("Zed"), amy = addContact("Amy"), max = addContact("Max");
    addAccount(zed, "A-1");
    addAccount(zed, "A-9");
    addAccount(amy, "A-5");
    addAccount(max, "A-3");
    addAccount(max, "A-4");
    addAccount(max, "B-0");
    db().Execute("INSERT INTO history (client_id, userid, pertains) VALUES (?, 7, 'b'), (?, 7, 'a'), (?, 7, 'c')",
                 {zed, zed, amy});
    ListStore store(db(), t.dd, Visibility::owners({7}));
    struct Case { const char* name; int flags; bool contactsOnly; ListCondition condition; ListSortField sort;
                  bool withColumn; QList<qint32> order; };
    // Going up, each contact stands at its least fitting number: zed A-1, max A-3, amy A-5. Going
    // down the greatest counts: zed A-9, amy A-5, max A-4. The B-0 of max does not meet the
    // condition and must not count, or max would lead going down. In the history case zed goes by
    // "a" before amy with "c", and max has no entries and is absent.
    const QList<Case> cases{
        {"accounts ascending", 0x361, true, t.condition("accounts", "accnum", "LIKE", "A-*"), {"accnum", "accounts", false}, false,
         {zed, max, amy}},
        {"accounts descending", 0x361, true, t.condition("accounts", "accnum", "LIKE", "A-*"), {"accnum", "accounts", true}, false,
         {zed, amy, max}},
        {"accounts with the column shown", 0x361, true, t.condition("accounts", "accnum", "LIKE", "A-*"),
         {"accnum", "accounts", false}, true, {zed, max, amy}},
        {"history by description", 0x69, false, t.condition("clients", "Surname", "FULL"), {"pertains", "history", false},
         false, {zed, amy}},
    };
    for (const Case& c : cases) {
        ListDefinition def;
        def.tableFlags = c.flags;
        def.contactsOnly = c.contactsOnly;
        def.conditions = {c.condition};
        def.sort[0] = c.sort;
        // Showing the account number selects a column with several values for one contact, which
        // must not bring back a row for each of them.
        if (c.withColumn) {
            def.outputFields.AddField("Surname", "Last Name", FieldType::Text, {.table = "clients"});
            def.outputFields.AddField("accnum", "Account Number", FieldType::Text, {.table = "accounts", .subType = 2});
        }
        const ListRun run = store.RunListQuery(def);
        QList<qint32> rows;
        auto rs = db().OpenRecordset(run.query.sql, run.query.params);
        for (; !rs->eof(); rs->MoveNext())
            rows << rs->Cols(run.query.keyColumn).toInt();
        // A list and not a set, so both a repeated contact and a wrong order fail.
        EXPECT_EQ(rows, c.order) << c.name << "\n" << run.query.sql.toStdString();
        EXPECT_EQ(CountListQuery(db(), run.query), c.order.size()) << c.name;
        const qint32 id = store.SaveListDefinition(0, c.name, def, 7, &run.query);
        EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt(), c.order.size()) << c.name;
        EXPECT_EQ(store.RepopulateList(id, true), c.order.size()) << c.name;
    }
}

// Every choice condition the program stores reads back to the same
// operator and choices, and finds the same members again.
TEST_P(ListStoreTest, ChoiceConditionsReadBackAsStored)
{
    // The values contain the very words and signs by which the stored text is taken apart: AND,
    // OR, NOT LIKE, WHERE, stars, quotes and parentheses. The reader must find where each choice
    // ends without cutting inside one.
    const QStringList values{"Stocks and Bonds", "Cash", "Gold*", "x NOT LIKE y", "O'Brien's", "A OR B", "(paren)",
                             "semi;colon", "star*in*side", "WHERE 1=1", "udf3 LIKE 'z'", "100%_x", "Quote \"d\""};
    QHash<QString, qint32> holder;
    // The value is both the contact's surname and its choice, so each one has exactly one contact
    // of its own.
    for (const QString& v : values)
        holder.insert(v, addContact(v, 7, "Client", QVariant(), v));
    const qint32 both = addContact("Both", 7, "Client", QVariant(), "Stocks and Bonds, Cash");
    addContact("Neither", 7, "Client", QVariant(), "Silver");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    struct Case { const char* name; QString op; QStringList choices; };
    // The star in "Gold*" belongs to the choice, while the stars around a choice in the SQL belong
    // to the pattern. Reading back must take off the second kind and keep the first.
    QList<Case> cases{
        {"any of two with a keyword", "ANY", {"Stocks and Bonds", "Cash"}},
        {"all of two with a keyword", "FULL", {"Stocks and Bonds", "Cash"}},
        {"none of two with a keyword", "NONE", {"Stocks and Bonds", "Cash"}},
        {"a star kept, then another", "ANY", {"Gold*", "Cash"}},
        {"none of a NOT LIKE text", "NONE", {"x NOT LIKE y"}},
        {"any of one", "ANY", {"Cash"}},
    };
    for (const QString& v : values)
        cases.append({"any of a tricky value", "ANY", {v, "Cash"}});
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + " " + c.choices.join('|').toStdString();
        ListCondition choice = t.condition("clntudf", "udf3", c.op);
        choice.choices = c.choices;
        ListDefinition def = contacts({t.condition("clients", "Surname", "FULL"), choice});
        def.conditions[1].binding = "And";
        const ListRun run = store.RunListQuery(def);
        const qint32 id = store.SaveListDefinition(0, "Choices", def, 7, &run.query);
        ASSERT_NE(id, 0) << name;
        const LoadedList back = store.LoadListCriteria(id, MapsByAlias(t.dd));
        ASSERT_EQ(back.conditions.size(), 2) << name;
        EXPECT_EQ(back.conditions[1].op, c.op) << name;
        EXPECT_EQ(back.conditions[1].choices, c.choices) << name;
        EXPECT_EQ(back.conditions[1].binding, "And") << name;
        // The Total from saving comes from the original definition, and the repopulated one from
        // what was stored. Equal numbers show that the conditions still select as many contacts.
        const int before = db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt();
        EXPECT_EQ(store.RepopulateList(id, true), before) << name;
        // Two runs that both find nobody would agree as well. Each ANY case names Cash among its
        // choices, and that has a holder, so here at least one member is certain.
        if (c.op == "ANY") {
            EXPECT_GE(before, 1) << name;
        }
    }
    (void)both;
}

// Values neither engine can compare with as given are refused with a message
// instead of matching every contact or failing in the driver.
TEST_P(ListStoreTest, ValuesTheEnginesCannotHoldAreRefused)
{
    addContact("Ana", 7, "Client", "plain", "Gold");
    ListStore store(db(), t.dd, Visibility::owners({7}));
    struct Case { const char* name; QString value; bool choice; const char* start; };
    // The null character is appended as a QChar, because in a plain literal it would end the text.
    // 0xDBFF is the first half of a surrogate pair without its second. The last value is 1 << 20,
    // that is 1,048,576 characters.
    const QList<Case> cases = {
        {"a null character", QString("x") + QChar(0) + "y", false, "The value of Company contains a null character"},
        {"a null character in a choice", QString("Go") + QChar(0), true, "The value of Metals contains a null character"},
        {"a lone surrogate", QString("x") + QChar(0xDBFF), false, "The value of Company contains an incomplete character"},
        {"a megabyte", QString(1 << 20, u'%'), false, "The value of Company is too long"},
    };
    for (const Case& c : cases) {
        // A choice condition carries its text in choices and not in value, so the check has to
        // look at both places; the second case covers the former.
        ListCondition condition = c.choice ? t.condition("clntudf", "udf3", "ANY") : t.condition("clients", "Field1", "ANY", c.value);
        if (c.choice)
            condition.choices = {c.value};
        ListDefinition def = contacts({condition});
        try {
            const ListRun run = store.RunListQuery(def);
            // ADD_FAILURE goes on to the next case, where FAIL would leave the whole test.
            ADD_FAILURE() << c.name << ": ran " << run.query.sql.toStdString();
        } catch (const ListError& e) {
            EXPECT_TRUE(e.text().startsWith(c.start)) << c.name << ": " << e.text().toStdString();
        }
    }
}

// Runs every TEST_P of this fixture once for each engine, so an expectation that holds on only one
// of them fails.
TAVRELL_BOTH_ENGINES(ListStoreTest);

} // namespace
