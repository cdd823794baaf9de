/*
 * Drives the list wizard from entered conditions to stored rows and back. A test starts a new list
 * and chooses its kind, or loads a stored one, then adds conditions, columns and sort levels, lets
 * populate() find the members and save() write them. The order matters: save() stores the members
 * the last populate() found, and a stored list that was not populated again keeps those it had.
 * Saved lists are checked in the lists, listmmbr and listflds tables and by loading them again,
 * often into a second wizard that knows nothing but the database.
 */
#include "ListsFixture.h"

#include "catalog/ListHoldings.h"
#include "catalog/ListStore.h"
#include "foundation/RecSet.h"
#include "foundation/SortKey.h"
#include "foundation/DateText.h"
#include "catalog/ListMembers.h"
#include "foundation/TypedEntries.h"
#include "lists/ListWizard.h"
#include "support/RefusedWrites.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::lists;

namespace {

// Conditions name their field by group and description, so these texts must match the wizard's
// group names exactly.
constexpr const char* ContactsGroup = "Contacts Information";
constexpr const char* AccountsGroup = "Account Information";

// The operator positions of the standard table.
enum Op { EqualTo = 0, LessThan = 1, GreaterThan = 3, IsEmpty = 6 };

// Each test begins with a new contacts list owned by Pat, in a wizard that holds all rights and
// sees the contacts of Pat and Sam. Tests about rights or stored lists replace the wizard or load
// over that start.
class ListWizardTest : public test::ListsOffice {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process, so it is kept here and put back in
        // TearDown. US English is set before anything reads a value: it makes "1-2-2003" the
        // second of January and the comma in "1,234.5" a thousands separator.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ListsOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_store = std::make_unique<ListStore>(db(), t.dd, Visibility::owners({Pat, Sam}));
        m_wizard = makeWizard([](Right) { return true; });
        m_wizard->startNew(Pat);
        // The first choice is Contacts; TheKindsOfferedFollowTheRights fixes the order that
        // first() and at(1) rely on throughout these tests.
        m_wizard->chooseKind(ListKindChoices([](Right) { return true; }).first());
    }
    // Takes things down in the reverse of their building: the wizard refers to the store, so it
    // goes first, and both go before the base ends its part. After a skipped SetUp both pointers
    // are null, and reset() on them does nothing.
    void TearDown() override
    {
        m_wizard.reset();
        m_store.reset();
        ListsOffice::TearDown();
        QLocale::setDefault(m_locale);
    }
    // Wizards made here share the store and the database but not their conditions. The store must
    // outlive each of them, as it is passed by reference.
    std::unique_ptr<ListWizard> makeWizard(RightCheck rights)
    {
        return std::make_unique<ListWizard>(db(), *m_store, MapsByAlias(t.dd), std::move(rights));
    }
    // The fourth member is true for operator position 0 alone, the one that accepts wildcards.
    // Position -1 stands for no operator picked, and the closing 0 for no product.
    static ConditionEntry entry(const char* group, const char* field, int op, const QString& value = {})
    {
        return {QString::fromLatin1(group), QString::fromLatin1(field), op, op == 0, value, 0};
    }
    AddOutcome add(const char* field, int op, const QString& value = {}, const QString& andOr = QStringLiteral("And"),
                   const char* group = ContactsGroup)
    {
        return m_wizard->addCondition(entry(group, field, op, value), andOr);
    }
    // Populates and returns the contact ids found. It also changes the wizard, because a later
    // save() stores this result as the list's members; some tests call it for that effect and
    // ignore the ids.
    QList<qint32> populatedIds()
    {
        const MemberPageQuery found = m_wizard->populate();
        // The query may come back without an open function; that counts as nothing found, and the
        // loop is then passed over.
        std::unique_ptr<RecSet> rs = found.open ? found.open(0, 0) : nullptr;
        QList<qint32> ids;
        for (; rs && !rs->eof(); rs->MoveNext())
            ids << rs->Cols("clientsid").toInt();
        // Sorted so that tests can compare ids without depending on the order of the query. Tests
        // about sorting open the record set themselves.
        std::sort(ids.begin(), ids.end());
        // The count is given apart from the rows, so the two are held against each other on each
        // populate.
        EXPECT_EQ(found.count, ids.size());
        return ids;
    }
    int rowsOf(const char* table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    QLocale m_locale;
    std::unique_ptr<ListStore> m_store;
    std::unique_ptr<ListWizard> m_wizard;
};

TEST_P(ListWizardTest, EachEnteredConditionIsCheckedAndTyped)
{
    struct Case {
        const char* name;
        ConditionEntry entry;
        AddRefusal refusal;
        QString message;  ///< of a refusal
        QString op;       ///< stored symbol of an accepted condition
        QVariant value;   ///< its typed value
        QString lineValue;
    };
    const QString noValue = "A Value must be specified for all query criteria";
    // Refusals give their message; accepted entries give the stored symbol, the typed value and
    // the text shown. The amount "1,234.5" is kept as raw 12345000, since money counts in
    // ten-thousandths: 1234.5 x 10000. The number "1e400" is refused because a double ends near
    // 1.8e308. "sam" matches the owner in any case, is stored as the id and shown as 'Sam', while
    // "client" stays as typed because that code is stored as text.
    const QList<Case> cases{
        {"no field picked, though operator and value are given", entry("", "", EqualTo, "Smith"), AddRefusal::NoField,
         "A Field must be selected for all query criteria", {}, {}, {}},
        {"no operator", entry(ContactsGroup, "Last Name", -1, "Smith"), AddRefusal::NoOperator,
         "An Operator must be selected for all query criteria", {}, {}, {}},
        {"wildcards on a date past the first operator", entry(ContactsGroup, "Added On", GreaterThan, "1*"),
         AddRefusal::Wildcards, "Wildcards are not valid for this query operation!", {}, {}, {}},
        {"a date pattern with the first operator", entry(ContactsGroup, "Added On", EqualTo, "1/*/2003"),
         AddRefusal::None, {}, "LIKE", QString("1/*/2003"), "'1/*/2003'"},
        {"an apostrophe is a value like any other", entry(ContactsGroup, "Last Name", EqualTo, "O'Neil"), AddRefusal::None,
         {}, "LIKE", QString("O'Neil"), "'O'Neil'"},
        {"a quotation mark too", entry(ContactsGroup, "Last Name", EqualTo, "Say \"hi\""), AddRefusal::None, {}, "LIKE",
         QString("Say \"hi\""), "'Say \"hi\"'"},
        {"a date equal to nothing", entry(ContactsGroup, "Added On", EqualTo, ""), AddRefusal::NoValue, noValue, {}, {}, {}},
        {"an unreadable date", entry(ContactsGroup, "Added On", EqualTo, "31/31/2003"), AddRefusal::NoValue, noValue, {}, {},
         {}},
        {"a text equal to nothing", entry(ContactsGroup, "Last Name", EqualTo, "  "), AddRefusal::NoValue, noValue, {}, {},
         {}},
        {"a date with dashes", entry(ContactsGroup, "Added On", LessThan, "1-2-2003"), AddRefusal::None, {}, "<",
         QDate(2003, 1, 2), "'1/2/2003'"},
        {"a number that is none", entry(ContactsGroup, "Internal ID #", EqualTo, "abc"), AddRefusal::NotNumber,
         "The Value entered must be a number.", {}, {}, {}},
        {"a number", entry(ContactsGroup, "Internal ID #", GreaterThan, "12.5"), AddRefusal::None, {}, ">", 12.5, "'12.5'"},
        {"a number past what a number holds", entry(ContactsGroup, "Internal ID #", LessThan, "1e400"),
         AddRefusal::NotNumber, "The Value entered must be a number.", {}, {}, {}},
        // An amount money cannot hold was kept as whatever the empty reading left: "14073363299.6304".
        {"an amount larger than money holds", entry(AccountsGroup, "Free Cash", GreaterThan, "99999999999999999999999"),
         AddRefusal::BadValue, amountTooLargeText("Free Cash"), {}, {}, {}},
        {"an amount with more decimals than money keeps", entry(AccountsGroup, "Free Cash", EqualTo, "1.23456"),
         AddRefusal::BadValue, "\"Free Cash\" takes at most 4 decimals.", {}, {}, {}},
        {"an amount", entry(AccountsGroup, "Free Cash", LessThan, "1,234.5"), AddRefusal::None, {}, "<",
         QVariant::fromValue(Currency::fromRaw(12345000)), "'1234.5'"},
        {"a list code stored as text keeps the text", entry(ContactsGroup, "Person Type", EqualTo, "client"),
         AddRefusal::None, {}, "LIKE", QString("client"), "'client'"},
        {"a field coded by id keeps the id of its entry", entry(ContactsGroup, "Owner", EqualTo, "sam"), AddRefusal::None,
         {}, "LIKE", Sam, "'Sam'"},
        {"a text no entry of a coded field has", entry(ContactsGroup, "Person Type", EqualTo, "Nobody"),
         AddRefusal::BadValue, "\"Nobody\" is not one of the values of Person Type.", {}, {}, {}},
        {"is empty takes no value", entry(ContactsGroup, "Last Name", IsEmpty, "ignored"), AddRefusal::None, {}, "NONE",
         QVariant(), ""},
        {"a yes/no answer kept as typed", entry(AccountsGroup, "Performance Enabled", EqualTo, "N"), AddRefusal::None, {},
         "LIKE", QString("N"), "'N'"},
        {"a yes/no text that is no answer", entry(AccountsGroup, "Performance Enabled", EqualTo, "Maybe"),
         AddRefusal::BadValue, "\"Maybe\" is not one of the values of Performance Enabled.", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Drops the condition of the case before, so the counts below are about this entry alone.
        m_wizard->startNew(Pat);
        const AddOutcome got = m_wizard->addCondition(c.entry, "And");
        EXPECT_EQ(int(got.refusal), int(c.refusal)) << c.name << ": " << got.message.toStdString();
        // A refusal must leave the wizard without the condition, besides giving the right reason
        // and message.
        if (c.refusal != AddRefusal::None) {
            EXPECT_EQ(got.message, c.message) << c.name;
            EXPECT_EQ(m_wizard->conditionCount(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(m_wizard->conditionCount(), 1) << c.name;
        const ListCondition& added = m_wizard->conditions().first();
        EXPECT_EQ(added.op, c.op) << c.name;
        EXPECT_EQ(added.value, c.value) << c.name;
        // A line is four parts divided by tabs: binding, field, operator and value. An empty part
        // still counts, so the first condition's line begins with a tab.
        const QStringList columns = m_wizard->conditionLines().first().split(u'\t');
        ASSERT_EQ(columns.size(), 4) << c.name;
        EXPECT_EQ(columns.at(0), "") << c.name << ": the first line has no binding";
        // The field is padded to 30 characters; leftJustified() leaves a longer name whole.
        EXPECT_EQ(columns.at(1), c.entry.fieldDesc.leftJustified(30)) << c.name;
        EXPECT_EQ(columns.at(3), c.lineValue) << c.name;
    }
}

TEST_P(ListWizardTest, AYesNoConditionFindsTheAnswerTyped)
{
    // Contact 1's account has performance on, contact 2's off.
    db().Execute("INSERT INTO files (id, ownerid, intype, accnum, Performance) VALUES (501, 1, 2, 'A1', ?)", {true});
    // The flag is bound as a bool and not written into the SQL, so each engine's driver stores it
    // in its own form.
    db().Execute("INSERT INTO files (id, ownerid, intype, accnum, Performance) VALUES (502, 2, 2, 'A2', ?)", {false});
    struct Case {
        const char* typed;
        QList<qint32> owners;
    };
    // "N" was read as yes: any text but "no", "false" and "0" was.
    const Case cases[] = {{"N", {2}}, {"no", {2}}, {"False", {2}}, {"0", {2}}, {"Y", {1}}, {"yes", {1}}, {"-1", {1}}};
    for (const Case& c : cases) {
        m_wizard->startNew(Pat);
        // The second choice is the accounts kind. Its members are still read by contact, so the
        // ids expected below are the owners 1 and 2 and not the accounts 501 and 502.
        m_wizard->chooseKind(ListKindChoices([](Right) { return true; }).at(1));
        ASSERT_TRUE(add("Performance Enabled", EqualTo, c.typed, "And", AccountsGroup).added()) << c.typed;
        EXPECT_EQ(populatedIds(), c.owners) << c.typed;
    }
}

TEST_P(ListWizardTest, ANumberConditionOnAWholeNumberFieldComparesTheNumberTyped)
{
    // The number was rounded to a whole one ("less than 2.4" searched for
    // "less than 2" and left contact 2 out), and on a server one past what
    // the column holds stopped the search with "integer out of range".
    enum { AtMost = 2, AtLeast = 4, NotEqual = 5 };
    // The contacts this user may see run from 1 to Contacts. Lee's begin after that and must stay
    // out even where a condition is true of each number.
    const QList<qint32> all = [] {
        QList<qint32> ids;
        for (qint32 id = 1; id <= Contacts; ++id)
            ids << id;
        return ids;
    }();
    struct Case {
        int op;
        const char* typed;
        QList<qint32> ids;
    };
    // Fractions must be compared as typed. "Equal to 1.4" finds nobody, where rounding to 1 would
    // find contact 1, and "less than 2.5" stops at 2, where rounding up to 3 would hide the
    // difference. 1e10 is beyond a 32-bit integer, whose largest value is 2,147,483,647, so such a
    // condition is true of all the contacts or of none and must not fail.
    const QList<Case> cases{
        {LessThan, "2.4", {1, 2}},
        {LessThan, "2.5", {1, 2}},
        {AtMost, "1.6", {1}},
        {GreaterThan, "297.6", {298, 299, 300}},
        {AtLeast, "299.4", {300}},
        {EqualTo, "1.4", {}},
        {NotEqual, "1.4", all},
        {EqualTo, "2", {2}},
        {LessThan, "-0.5", {}},
        {GreaterThan, "-0.5", all},
        {AtMost, "1e10", all},
        {GreaterThan, "1e10", {}},
        {GreaterThan, "-1e10", all},
        {EqualTo, "1e10", {}},
    };
    for (const Case& c : cases) {
        m_wizard->startNew(Pat);
        m_wizard->chooseKind(ListKindChoices([](Right) { return true; }).first());
        ASSERT_TRUE(add("Internal ID #", c.op, c.typed).added()) << c.typed;
        EXPECT_EQ(populatedIds(), c.ids) << "operator " << c.op << " " << c.typed;
    }
}

TEST_P(ListWizardTest, ASavedAmountConditionFindsTheSameAccountsWhenTheListIsOpenedAgain)
{
    // Read back as a double, a large amount lost its last digits: the list
    // opened again found no account of 12,345,678,901,234.56, and one of the
    // largest amount money holds stopped the search ("amount out of range").
    const Currency largest = Currency::fromRaw(std::numeric_limits<qint64>::max());
    db().Execute("INSERT INTO files (id, ownerid, intype, accnum, cashbal) VALUES (501, 1, 2, 'A1', ?)",
                 {QVariant::fromValue(Currency::fromRaw(123456789012345600))});
    // The largest raw value, 9223372036854775807, is 922337203685477.5807 in ten-thousandths. A
    // double holds whole numbers exactly only up to 2^53, about 9.0 x 10^15, so neither this
    // amount nor the one before is sure to survive a trip through one.
    db().Execute("INSERT INTO files (id, ownerid, intype, accnum, cashbal) VALUES (502, 2, 2, 'A2', ?)",
                 {QVariant::fromValue(largest)});
    // Raw -5 is -0.0005: the smallest decimals and the sign must come back as well.
    db().Execute("INSERT INTO files (id, ownerid, intype, accnum, cashbal) VALUES (503, 3, 2, 'A3', ?)",
                 {QVariant::fromValue(Currency::fromRaw(-5))});
    struct Case {
        int op;
        const char* typed;
        QList<qint32> owners;
    };
    const Case cases[] = {
        {EqualTo, "12,345,678,901,234.56", {1}},
        {EqualTo, "922337203685477.5807", {2}},
        {4, "922337203685477.5807", {2}},  // greater than or equal to
        {EqualTo, "-0.0005", {3}},
    };
    int made = 0;
    for (const Case& c : cases) {
        m_wizard->startNew(Pat);
        m_wizard->chooseKind(ListKindChoices([](Right) { return true; }).at(1));
        m_wizard->setName(QStringLiteral("Cash %1").arg(++made));
        ASSERT_TRUE(add("Free Cash", c.op, c.typed, "And", AccountsGroup).added()) << c.typed;
        // Fatal, so that a difference after loading can be put down to storing and reading and not
        // to the first search.
        ASSERT_EQ(populatedIds(), c.owners) << c.typed;
        const QString line = m_wizard->conditionLines().first();
        QString error;
        ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
        // Loading into the same wizard replaces the typed condition by the stored one, so the next
        // two checks compare against what the database gave back.
        m_wizard->load(m_wizard->listId());
        EXPECT_EQ(m_wizard->conditionLines().first(), line) << c.typed;
        EXPECT_EQ(populatedIds(), c.owners) << c.typed << ": opened again";
    }
}

TEST_P(ListWizardTest, EveryCodedFieldsConditionFindsItsContacts)
{
    db().Execute("UPDATE clients SET PersType = 'Client' WHERE id IN (4, 5)");
    db().Execute("UPDATE clients SET PersType = 'Prospect' WHERE id = 6");
    struct Case {
        const char* field;
        const char* value;  ///< the entry's text, as the drop-down gives it
        QList<qint32> ids;  ///< the first ids found, in order
        int count;
    };
    // Person Type is stored as text and Owner as an id, yet both are entered by the text shown.
    // The owners alternate, Pat having the odd ids and Sam the even ones, so each has half of the
    // contacts.
    const QList<Case> cases{
        {"Person Type", "Client", {4, 5}, 2},
        {"Person Type", "Prospect", {6}, 1},
        {"Owner", "Sam", {2, 4, 6}, Contacts / 2},
        {"Owner", "Pat", {1, 3, 5}, Contacts / 2},
    };
    for (const Case& c : cases) {
        m_wizard->startNew(Pat);
        m_wizard->chooseKind(ListKindChoices([](Right) { return true; }).first());
        ASSERT_TRUE(add(c.field, EqualTo, QString::fromLatin1(c.value)).added()) << c.field;
        const QList<qint32> ids = populatedIds();
        EXPECT_EQ(ids.size(), c.count) << c.field << " " << c.value;
        // Compares the beginning only, as an owner's list is long; mid() copes with a result
        // shorter than expected, and the comparison then fails without reading past the end.
        EXPECT_EQ(ids.mid(0, int(c.ids.size())), c.ids) << c.field << " " << c.value;
    }
}

TEST_P(ListWizardTest, BindingsFollowTheChoiceAndTheFirstConditionHasNone)
{
    // Entered with "Or" but kept with no binding, since there is nothing before it to be joined
    // to.
    ASSERT_TRUE(add("Last Name", EqualTo, "S1*", "Or").added());
    ASSERT_TRUE(add("First Name", EqualTo, "N1*", "Or").added());
    ASSERT_TRUE(add("Home Phone", EqualTo, "555-1*", "And").added());
    QStringList bindings;
    for (const ListCondition& c : m_wizard->conditions())
        bindings << c.binding;
    EXPECT_EQ(bindings, (QStringList{"", "Or", "And"}));
    EXPECT_TRUE(m_wizard->conditionLines().at(1).startsWith("Or\tFirst Name"));

    // Taking the first out gives the next one no binding, on its line too.
    const std::optional<ConditionEntry> removed = m_wizard->removeCondition(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(m_wizard->conditions().first().binding, "");
    EXPECT_TRUE(m_wizard->conditionLines().first().startsWith("\tFirst Name"));
    // What was removed comes back for a change, and adding it again puts it last.
    EXPECT_EQ(removed->fieldDesc, "Last Name");
    EXPECT_EQ(removed->group, ContactsGroup);
    EXPECT_EQ(removed->operatorPosition, int(EqualTo));
    EXPECT_EQ(removed->valueText, "S1*");
    ASSERT_TRUE(m_wizard->addCondition(*removed, "And").added());
    // Coming back last it takes the binding given now, "And", and not the empty one it had as the
    // first.
    EXPECT_TRUE(m_wizard->conditionLines().last().startsWith("And\tLast Name"));
    EXPECT_EQ(m_wizard->conditionCount(), 3);
}

TEST_P(ListWizardTest, TablesInUseFollowTheConditions)
{
    // With no condition yet, the flags come from the kind. From the first condition on they are
    // worked out from the conditions: the account field adds 0x300 to 0x61, giving 0x361, and
    // taking it out brings 0x61 back.
    EXPECT_EQ(m_wizard->tableFlags(), 0x61) << "the kind chosen on the name page";
    ASSERT_TRUE(add("Last Name", EqualTo, "S*").added());
    EXPECT_EQ(m_wizard->tableFlags(), 0x61);
    EXPECT_FALSE(m_wizard->contactsOnlyAllowed());
    ASSERT_TRUE(add("Account Number", EqualTo, "A*", "And", AccountsGroup).added());
    EXPECT_EQ(m_wizard->tableFlags(), 0x361);
    EXPECT_TRUE(m_wizard->contactsOnlyAllowed()) << "an account condition lets the list keep only contacts";
    m_wizard->removeCondition(1);
    EXPECT_EQ(m_wizard->tableFlags(), 0x61);
    EXPECT_FALSE(m_wizard->contactsOnlyAllowed());
    m_wizard->removeCondition(0);
    // With the last condition gone the flags drop to 0; they do not return to those of the chosen
    // kind.
    EXPECT_EQ(m_wizard->tableFlags(), 0);

    struct Case {
        int flags;
        bool productsRight;
        QStringList groups;
    };
    // The Products right decides over the product groups alone, so 0xC00 without it yields nothing
    // while 0x2000 still yields the library. The flags 0x71 offer "reminder" for conditions,
    // though the field tree leaves that table out for the same flags.
    const QList<Case> cases{
        {0xC00, true, {"products", "produdf"}},
        {0xC00, false, {}},
        {0x71, true, {"clients", "clntudf", "clntudf2", "reminder"}},
        {0x2000, false, {"library"}},
    };
    for (const Case& c : cases) {
        const RightCheck rights = [&c](Right right) { return right != Right::Products || c.productsRight; };
        EXPECT_EQ(FieldGroupAliases(c.flags, MapsByAlias(t.dd), rights), c.groups) << c.flags;
    }
    for (const auto& [type, flags] : QList<std::pair<int, int>>{{0, 0x61}, {1, 0xE3}, {2, 0x361}, {3, 0x65}, {4, 0xC00},
                                                                 {6, 0x2000}, {100, 0x71}, {101, 0x69}, {5, 0}})
        EXPECT_EQ(StoredKindFlags(type), flags) << type;
}

TEST_P(ListWizardTest, TheKindsOfferedFollowTheRights)
{
    // Joins text and code, so one comparison covers the wording, the codes and the order. Order
    // matters to callers that pick a kind by its position.
    const auto texts = [](const QList<ListKindChoice>& kinds) {
        QStringList out;
        for (const ListKindChoice& k : kinds)
            out << k.text + u'=' + QString::number(k.code);
        return out;
    };
    EXPECT_EQ(texts(ListKindChoices([](Right) { return true; })),
              (QStringList{"Contacts=0", "Accounts/Contacts including Holdings=2", "Projects/Contacts=1",
                           "Billing Accounts/Contacts=3", "Products=4", "Contacts by Commitment=100",
                           "Contacts by History Log=101", "Library Documents=6"}));
    // Without rights two kinds remain, so the list of choices is not empty even then and first()
    // can be called on it.
    EXPECT_EQ(texts(ListKindChoices([](Right) { return false; })),
              (QStringList{"Contacts=0", "Contacts by History Log=101"}));
}

TEST_P(ListWizardTest, OneilIsFoundSavedAndReadBack)
{
    db().Execute("UPDATE clients SET Surname = ? WHERE id = 5", {"O'Neil"});
    m_wizard->setName("Irish");
    ASSERT_TRUE(add("Last Name", EqualTo, "O'Neil").added());
    // Besides checking the search, this gives save() the one member whose row is looked for
    // further down.
    EXPECT_EQ(populatedIds(), QList<qint32>{5});
    QString error;
    ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
    // listId() is 0 for a new list and takes the stored id once the save has succeeded.
    const qint32 id = m_wizard->listId();
    EXPECT_TRUE(db().scalar("SELECT sql FROM lists WHERE id = ?", {id}).toString().contains("'O''Neil'"))
        << "the stored text doubles the apostrophe";
    EXPECT_EQ(db().scalar("SELECT LstMemID FROM listmmbr WHERE ListID = ?", {id}).toInt(), 5);

    // A second wizard shares no condition with the first, so what it shows must come from the
    // stored rows. The doubled apostrophe belongs to the SQL text and must not appear in the value
    // or on the line.
    ListWizard again(db(), *m_store, MapsByAlias(t.dd), [](Right) { return true; });
    again.load(id);
    ASSERT_EQ(again.conditionCount(), 1);
    EXPECT_EQ(again.conditions().first().value, QVariant("O'Neil"));
    EXPECT_TRUE(again.conditionLines().first().endsWith("\t'O'Neil'"));
    EXPECT_EQ(again.name(), "Irish");
}

TEST_P(ListWizardTest, ARestrictedUserFindsOnlyTheContactsHeMaySee)
{
    db().Execute("UPDATE clients SET Surname = 'Hidden9' WHERE id = 1");
    // The pattern matches Lee's contacts too, so finding contact 1 alone shows that visibility is
    // applied on top of the conditions. Contact 1 was renamed so that an empty result could not
    // pass for the right one.
    ASSERT_TRUE(add("Last Name", EqualTo, "Hidden*").added());
    EXPECT_EQ(populatedIds(), QList<qint32>{1}) << "Lee's three are not found";
}

TEST_P(ListWizardTest, ThreeConditionsFindTheirContactsAndSaveThemInOneGo)
{
    ASSERT_TRUE(add("Last Name", EqualTo, "S0*").added());
    ASSERT_TRUE(add("Contact's Full Name", EqualTo, "N2*", "And").added());
    ASSERT_TRUE(add("Home Phone", EqualTo, "555-2*", "And").added());
    // Surnames S000..S099 belong to ids 201..300; names N2.. to ids 3, 21..30, 201..300.
    const QList<qint32> ids = populatedIds();
    // Fatal, because first() and last() below need a list with something in it.
    ASSERT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.first(), 201);
    EXPECT_EQ(ids.last(), 300);
    QString error;
    ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
    const qint32 id = m_wizard->listId();
    EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {id}).toInt(), 100);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {id}).toInt(), 100);
    // Rows with lstfdtyp 0 hold the conditions, one for each, and those with 1 the output columns;
    // without the filter the columns would be counted as well.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds WHERE ListID = ? AND lstfdtyp = 0", {id}).toInt(), 3);
    EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {id}).toInt(), 0);
}

TEST_P(ListWizardTest, ASaveRefusedHalfWayLeavesTheDatabaseAsItWas)
{
    const qint32 alpha = addList("Alpha", ltContacts, Pat);
    addMembers(alpha, 1, 10);
    // Counted after Alpha is in place, so the comparison also shows that an existing list and its
    // members are left alone by the undoing.
    const int lists = rowsOf("lists"), members = rowsOf("listmmbr"), fields = rowsOf("listflds");
    // The definition rows come after the list and its members.
    test::refuseWrites(db(), "listflds", "NEW.flddesc = 'Last Name'");
    m_wizard->setName("Refused");
    ASSERT_TRUE(add("Last Name", EqualTo, "S1*").added());
    // Gives the save 100 members to write before it meets the refused row. Surnames fall as ids
    // rise (S299 is id 1), so S1* is ids 101 to 200.
    ASSERT_EQ(populatedIds().size(), 100);
    QString error;
    // A refused write is reported by false and does not leave save() as an exception. The list,
    // its members and its definition are written as one, so all three counts must be back where
    // they were.
    EXPECT_FALSE(m_wizard->save(&error));
    EXPECT_EQ(rowsOf("lists"), lists);
    EXPECT_EQ(rowsOf("listmmbr"), members);
    EXPECT_EQ(rowsOf("listflds"), fields);
    EXPECT_EQ(m_wizard->listId(), 0) << "still a new list, to be saved again";
    EXPECT_TRUE(m_wizard->changed());
}

TEST_P(ListWizardTest, ANewListNeedsTheRightToCreateListsWhenItIsSaved)
{
    // Holds all rights but one. Starting the list and adding the condition still work, so the
    // right is asked for when saving.
    m_wizard = makeWizard([](Right right) { return right != Right::CreateDeleteLists; });
    m_wizard->startNew(Pat);
    ASSERT_TRUE(add("Last Name", EqualTo, "S1*").added());
    QString error;
    EXPECT_FALSE(m_wizard->save(&error));
    EXPECT_EQ(error, "You do not have the proper access for requested operation (Create/Delete Lists).");
    EXPECT_EQ(rowsOf("lists"), 0);

    // Changing a list that exists needs no such right.
    const qint32 alpha = addList("Alpha", ltContacts, Pat);
    // The same wizard goes on with a stored list: load() replaces the new list that could not be
    // saved, and save() now updates a row instead of making one.
    m_wizard->load(alpha);
    m_wizard->setName("Alpha 2");
    EXPECT_TRUE(m_wizard->save(&error)) << error.toStdString();
    EXPECT_EQ(db().scalar("SELECT ListName FROM lists WHERE id = ?", {alpha}).toString(), "Alpha 2");
}

TEST_P(ListWizardTest, SavingAStoredListKeepsOrReplacesItsMembers)
{
    struct Case {
        const char* name;
        QString value;        ///< the new condition's; empty: no populate
        bool populate;
        int members;
        int firstMember;
    };
    // Pattern "S28*" covers S280 to S289, which are ids 20 down to 11: ten members, the lowest 11.
    // "Nobody" is no one's surname. In the empty list MIN() gives null, which toInt() turns into
    // the 0 expected as first member.
    const QList<Case> cases{
        {"renamed without a populate: the members stay", {}, false, 10, 1},
        {"a populate that found nothing empties it", "Nobody", true, 0, 0},
        {"a populate replaces them", "S28*", true, 10, 11},
    };
    for (const Case& c : cases) {
        const qint32 list = addList(c.name, ltContacts, Pat);
        addMembers(list, 1, 10);
        m_wizard->load(list);
        m_wizard->setName(QString::fromLatin1(c.name) + " 2");
        if (!c.value.isEmpty()) {
            ASSERT_TRUE(add("Last Name", EqualTo, c.value).added()) << c.name;
        }
        // A condition added without a populate would leave the old members in place; it is this
        // call that marks them for replacement, even when it finds none.
        if (c.populate)
            populatedIds();
        QString error;
        ASSERT_TRUE(m_wizard->save(&error)) << c.name << error.toStdString();
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ?", {list}).toInt(), c.members) << c.name;
        EXPECT_EQ(db().scalar("SELECT MIN(LstMemID) FROM listmmbr WHERE ListID = ?", {list}).toInt(), c.firstMember)
            << c.name;
        // The stored total is compared where a populate has counted the members anew.
        if (c.populate) {
            EXPECT_EQ(db().scalar("SELECT Total FROM lists WHERE id = ?", {list}).toInt(), c.members) << c.name;
        }
    }
}

TEST_P(ListWizardTest, AListAnotherWorkstationIsWritingIsRefusedAsLocked)
{
    const qint32 alpha = addList("Alpha", ltContacts, Pat);
    DBase& other = second();
    // The update stays uncommitted on a second connection, which is what another workstation in
    // the middle of a save looks like. Loading must answer with ListLocked, and the same wizard
    // must be able to load once the other side has let go.
    other.BeginTrans();
    other.Execute("UPDATE lists SET Total = 3 WHERE id = ?", {alpha});
    EXPECT_THROW(m_wizard->load(alpha), ListLocked);
    other.Rollback();
    EXPECT_NO_THROW(m_wizard->load(alpha));
    EXPECT_EQ(m_wizard->name(), "Alpha");
}

TEST_P(ListWizardTest, TheDefaultColumnsFollowTheKindAndTheConditions)
{
    ASSERT_TRUE(add("Last Name", EqualTo, "S*").added());
    ASSERT_TRUE(add("Account Number", EqualTo, "A*", "And", AccountsGroup).added());
    const auto columns = [this] {
        // Fields in a FieldMap are numbered from 1 to ItemCount(), both included.
        QStringList out;
        const FieldMap& m = m_wizard->outputFields();
        for (int i = 1; i <= m.ItemCount(); ++i)
            out << m.GetField(i)->TableName + u'.' + m.GetField(i)->FieldName;
        return out;
    };
    m_wizard->SetDefaultOutputFields(false);
    // The contact's name leads although no condition mentions it, and the condition fields follow.
    // The account column stands before the surname, though its condition was added later.
    EXPECT_EQ(columns(), (QStringList{"clients.Name", "accounts.accnum", "clients.Surname"}));
    // With true the list keeps contacts only, so the account column is left out while the account
    // condition itself remains in the query.
    m_wizard->SetDefaultOutputFields(true);
    EXPECT_EQ(columns(), (QStringList{"clients.Name", "clients.Surname"}));
    m_wizard->SetDefaultOutputFields(false);
    // Removing the last condition on a table also takes the table's columns out, without another
    // call for the defaults.
    m_wizard->removeCondition(1);
    EXPECT_EQ(columns(), (QStringList{"clients.Name", "clients.Surname"})) << "the account column goes with its table";
}

TEST_P(ListWizardTest, TheFieldTreeOffersTheTablesInUse)
{
    struct Case {
        const char* name;
        int flags;
        bool contactsOnly;
        QStringList aliases;
    };
    // The aliases depend on the flags and on whether only contacts are kept: the projects list is
    // then reduced to the three contact tables.
    const QList<Case> cases{
        {"an accounts list", 0x361, false, {"clients", "clntudf", "clntudf2", "accounts", "acctudf"}},
        {"a projects list keeping only contacts", 0xE3, true, {"clients", "clntudf", "clntudf2"}},
        {"contacts by commitment: no planner table", 0x71, false, {"clients", "clntudf", "clntudf2"}},
        {"products", 0xC00, false, {"products", "produdf"}},
        {"library documents", 0x2000, false, {"library"}},
        {"no tables", 0, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldTreeAliases(c.flags, c.contactsOnly, MapsByAlias(t.dd)), c.aliases) << c.name;
    // The map knows the library alone, and 0x361 does not use it, so each alias asked for is
    // missing and must be skipped, not looked up as null.
    FieldMapsByAlias onlyLibrary;
    onlyLibrary.insert("library", &t.dd.LibraryFieldMap());
    EXPECT_EQ(FieldTreeAliases(0x361, false, onlyLibrary), QStringList{}) << "tables without a map are passed over";
}

TEST_P(ListWizardTest, ASortLevelWhoseTableLeftTheQueryIsDropped)
{
    ASSERT_TRUE(add("Last Name", EqualTo, "S2*").added());
    ASSERT_TRUE(add("Account Number", EqualTo, "A*", "Or", AccountsGroup).added());
    m_wizard->setSortLevel(0, "accounts", "accnum");
    m_wizard->setSortLevel(1, "clients", "Surname");
    // The direction belongs to its level and must move with it: level 1 becomes level 0 below and
    // is still descending after saving and loading.
    m_wizard->setSortDescending(1, true);
    EXPECT_EQ(m_wizard->sortDescription(0), "Account Number");
    m_wizard->removeCondition(1);
    // Removing the account condition takes its table out of the query, and sorting by a column of
    // it would break the SQL. The dropped level is reported by its description, so the user can be
    // told.
    EXPECT_EQ(m_wizard->takeDroppedSortLevels(), QStringList{"Account Number"});
    EXPECT_EQ(m_wizard->sortDescription(0), "Last Name") << "the next level moves up";
    EXPECT_EQ(m_wizard->sortDescription(1), "");

    const MemberPageQuery found = m_wizard->populate();
    ASSERT_TRUE(found.open);
    std::unique_ptr<RecSet> rs = found.open(0, 0);
    EXPECT_EQ(found.count, 100);
    // What is left of the conditions is S2*, ids 1 to 100. Surnames run against the ids, so
    // descending from S299 starts at contact 1; an ascending order would start at 100.
    EXPECT_EQ(rs->Cols("clientsid").toInt(), 1) << "S299 first: the order runs by surname, descending";
    rs.reset();
    QString error;
    ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
    const QString sql = db().scalar("SELECT sql FROM lists WHERE id = ?", {m_wizard->listId()}).toString();
    // Checks the end of the stored text, where a leftover account level would show up as a further
    // column.
    EXPECT_TRUE(sql.endsWith("ORDER BY clients.Surname DESC")) << sql.toStdString();

    ListWizard again(db(), *m_store, MapsByAlias(t.dd), [](Right) { return true; });
    again.load(m_wizard->listId());
    EXPECT_EQ(again.sortDescription(0), "Last Name");
    EXPECT_TRUE(again.sort()[0].descending);
}

TEST_P(ListWizardTest, AListOpenedAfterItsUserFieldWasReclassedShowsTheFieldByItsNewType)
{
    // The wizard kept the column type the list had stored: a user field made
    // a date since showed its values as the stored key ("2021/03/09"), as
    // the lists view did not, and a save stored the old type again.
    db().Execute("INSERT INTO clntudf (id, udf4) VALUES (1, ?)", {ToSortKey(QDate(2021, 3, 9), FieldType::Date)});
    // Saved while udf4 still has its old type, so listflds holds a type that the change below
    // makes out of date.
    m_wizard->setName("Nicknames");
    ASSERT_TRUE(add("Internal ID #", EqualTo, "1").added());
    m_wizard->SetDefaultOutputFields(false);
    ASSERT_TRUE(m_wizard->addOutputField("clntudf", "udf4"));
    QString error;
    ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
    const qint32 list = m_wizard->listId();

    // Index 3 is the fourth user field, as the array counts from 0 and the columns from 1.
    // Changing the source is not enough: the dictionary's map must be rebuilt before the next
    // wizard takes its maps from it.
    t.userFields.contact[3].type = FieldType::Date;  // Nickname, udf4
    t.dd.RebuildUserFieldMap("clntudf", t.sources);
    ListWizard again(db(), *m_store, MapsByAlias(t.dd), [](Right) { return true; });
    again.load(list);
    const FieldMap& out = again.outputFields();
    // Positions start at 1, so 0 is free to mean that the column was not found.
    int column = 0;
    for (int i = 1; i <= out.ItemCount(); ++i)
        if (out.GetField(i)->FieldName == QLatin1String("udf4"))
            column = i;
    ASSERT_GT(column, 0);
    // The type must come from the dictionary as it is now and not from the stored row.
    EXPECT_EQ(out.GetField(column)->DataType(), FieldType::Date);

    const MemberPageQuery found = again.populate();
    ASSERT_TRUE(found.open);
    std::unique_ptr<RecSet> rs = found.open(0, 0);
    ListMemberRows reader(db(), t.dd);
    int mask = 0;
    const QList<MemberRow> rows = reader.FillListMembers(*rs, out, 0, ltContacts, mask, 0, 0);
    ASSERT_EQ(rows.size(), 1);
    // Two cells come before the output columns, and columns count from 1: the first output column
    // is cell 2, hence 1 + column.
    EXPECT_EQ(rows.first().cells.at(1 + column), FormatShortDate(QDate(2021, 3, 9)));

    ASSERT_TRUE(again.save(&error)) << error.toStdString();
    // Saving again must replace the old type in the stored row, the one with lstfdtyp 1 for an
    // output column.
    EXPECT_EQ(db().scalar("SELECT fldtype FROM listflds WHERE ListId = ? AND lstfdtyp = 1 AND FldName = 'udf4'", {list}).toInt(),
              FieldType::Date);
}

TEST_P(ListWizardTest, OutputColumnsAreAddedOnceMovedAndNeverAllRemoved)
{
    ASSERT_TRUE(add("Last Name", EqualTo, "S2*").added());
    m_wizard->SetDefaultOutputFields(false);
    const auto columns = [this] {
        QStringList out;
        const FieldMap& m = m_wizard->outputFields();
        for (int i = 1; i <= m.ItemCount(); ++i)
            out << m.GetField(i)->FieldName;
        return out;
    };
    EXPECT_EQ(columns(), (QStringList{"Name", "Surname"}));
    EXPECT_FALSE(m_wizard->addOutputField("CLIENTS", "surname")) << "the same table and field, in any case";
    EXPECT_TRUE(m_wizard->addOutputField("clients", "PHome"));
    EXPECT_FALSE(m_wizard->addOutputField("clients", "NoSuchColumn"));
    // Positions count from 1 and the second number is the step: column 3 moves up one and trades
    // places with column 2. The first cannot move up, so that is refused and the order stays.
    EXPECT_TRUE(m_wizard->moveOutputField(3, -1));
    EXPECT_FALSE(m_wizard->moveOutputField(1, -1));
    EXPECT_EQ(columns(), (QStringList{"Name", "PHome", "Surname"}));
    EXPECT_TRUE(m_wizard->removeOutputField(1));
    EXPECT_TRUE(m_wizard->removeOutputField(1));
    // Three columns allow two removals. The third is refused, since a list must keep something to
    // show.
    EXPECT_FALSE(m_wizard->removeOutputField(1)) << "the last column stays";
    EXPECT_EQ(columns(), QStringList{"Surname"});

    const MemberPageQuery found = m_wizard->populate();
    ASSERT_TRUE(found.open);
    std::unique_ptr<RecSet> rs = found.open(0, 0);
    // Record set columns are named by table alias and field name run together, the same way as
    // "clientsid".
    EXPECT_FALSE(rs->Cols("clientsSurname").toString().isEmpty());
    EXPECT_EQ(t.dd.AccountFieldMap().GetField("holdings"), nullptr) << "the dictionary's maps are never changed";
}

TEST_P(ListWizardTest, AnOutputColumnStoredUnderFilesIsFoundThroughItsSubType)
{
    const qint32 list = addList("Accounts", ltAccounts, Pat);
    // Stored rows may name the shared table files and tell its use by SubType; loading must turn
    // 'files' with 2 into the alias accounts. The idx value gives the order of the columns.
    db().Execute("INSERT INTO listflds (ListId, lstfdtyp, idx, TablName, FldName, SubType, flddesc, fldtype) "
                 "VALUES (?, 1, 1, 'files', 'accnum', 2, 'Account Number', 0), "
                 "(?, 1, 2, 'clients', 'Surname', 0, 'Last Name', 0)",
                 {list, list});
    m_wizard->load(list);
    EXPECT_EQ(m_wizard->tableFlags(), 0x361);
    QStringList columns;
    const FieldMap& out = m_wizard->outputFields();
    for (int i = 1; i <= out.ItemCount(); ++i)
        columns << out.GetField(i)->TableName + u'.' + out.GetField(i)->FieldName;
    EXPECT_EQ(columns, (QStringList{"accounts.accnum", "clients.Surname"}));
    // Compared after the translation and without regard to case, so the column loaded from 'files'
    // counts as the one asked for here.
    EXPECT_FALSE(m_wizard->addOutputField("accounts", "ACCNUM")) << "the column it has already";
}

TEST_P(ListWizardTest, HoldingsConditionsNeedAProductAndShareOneOperator)
{
    FieldMapsByAlias maps = MapsByAlias(t.dd);
    // The wizard's maps hold a pointer to this one, so it is declared before the wizard and
    // destroyed after it. It is a map of its own, and the dictionary's account map stays without
    // the holdings field.
    const FieldMap accounts = AccountMapWithHoldings(*maps.value("accounts"));
    maps.insert("accounts", &accounts);
    ListWizard wizard(db(), *m_store, maps, [](Right) { return true; });
    wizard.startNew(Pat);
    const auto field = wizard.fieldOf(AccountsGroup, "Holdings");
    ASSERT_TRUE(field);
    // Asks the wizard again on each call, because the operators offered shrink after the first
    // holdings condition. Description and symbol are joined by '=', so "Currently Holds==" is the
    // symbol "=".
    const auto symbols = [&] {
        QStringList out;
        for (const OfferedOperator& op : wizard.operatorsFor(*field))
            out << op.description + u'=' + op.symbol;
        return out;
    };
    EXPECT_EQ(symbols(), (QStringList{"Currently Holds==", "Formerly Held=<", "Ever Held=<=", "Does Not Hold=<>"}));
    ConditionEntry formerly{AccountsGroup, "Holdings", 1, false, "IBM", 0};
    // A value text is given, but productId is still 0, and holdings are found by product id. The
    // same entry goes through once the id is set.
    EXPECT_EQ(int(wizard.addCondition(formerly, "And").refusal), int(AddRefusal::NoValue)) << "no product picked";
    formerly.productId = 12;
    ASSERT_TRUE(wizard.addCondition(formerly, "And").added());
    EXPECT_EQ(wizard.conditions().first().op, "<");
    EXPECT_EQ(wizard.conditions().first().valueId, 12);
    EXPECT_EQ(symbols(), QStringList{"Formerly Held=<"}) << "a second holdings condition offers the same operator";
    EXPECT_EQ(wizard.tableFlags(), 0x361);
    EXPECT_TRUE(wizard.conditionLines().first().endsWith("\tFormerly Held\t'IBM'"));
}

TEST_P(ListWizardTest, ContactsByCommitmentAndByHistoryAreStoredAsContactsLists)
{
    for (const ListKindChoice& kind : ListKindChoices([](Right) { return true; })) {
        // Codes from 100 up exist as choices in the wizard only. The column stores 0 for them, so
        // a list saved this way has the type of a plain contacts list.
        if (kind.code < 100)
            continue;
        m_wizard->startNew(Pat);
        m_wizard->chooseKind(kind);
        m_wizard->setName(kind.text);
        QString error;
        ASSERT_TRUE(m_wizard->save(&error)) << error.toStdString();
        EXPECT_EQ(db().scalar("SELECT ListType FROM lists WHERE id = ?", {m_wizard->listId()}).toInt(), 0)
            << kind.text.toStdString();
    }
}

TEST_P(ListWizardTest, AStoredListSavedUnchangedIsNotWritten)
{
    const qint32 alpha = addList("Alpha", ltContacts, Pat);
    addMembers(alpha, 1, 5);
    m_wizard->load(alpha);
    m_wizard->setName("Alpha");
    // Setting a value equal to the stored one must not count as a change. The save then reports
    // success without touching the row, so lastedit stays null.
    m_wizard->setOwnerId(Pat);
    EXPECT_FALSE(m_wizard->changed());
    QString error;
    EXPECT_TRUE(m_wizard->save(&error));
    EXPECT_TRUE(db().scalar("SELECT lastedit FROM lists WHERE id = ?", {alpha}).isNull()) << "nothing was written";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listflds").toInt(), 0);
}

TAVRELL_BOTH_ENGINES(ListWizardTest);

} // namespace
