/*
 * Checks how a level's rights string turns into granted and denied rows of RightsTable, and that
 * each Right keeps its number and caption. The first tests pass strings straight to
 * setLevelRights, while the StoredRightsTest cases write them to sysinfo and read them back
 * through LoadRights. Each right has one character at its number, and a '0' there denies that row
 * and its children. Expected rows come from definedRows() and storedRights, so adding or removing
 * a right means changing both of them and the counts of 76 together.
 */
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavrell;

namespace {

// Takes the string by value, so a string shared by several cases stays unchanged. The index has to
// lie inside the string.
QString withChar(QString s, int index, QChar c)
{
    s[index] = c;
    return s;
}

// Starts from the 85 numbers 0 to 84 and drops nine gaps (9, 46 to 48, 57 to 59, 72 and 73), which
// leaves 76. The list is built on the first call and then shared by reference.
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
        // RightDefined is tested as well, so that a gap in the numbering is left out of the roots
        // whatever parent it reports.
        roots += t.RightDefined(i) && t.RightParents(i) == -1;
    }
    EXPECT_EQ(defined, 76);
    EXPECT_EQ(roots, 10);
    EXPECT_EQ(definedRows().size(), 76);
    // The table has 76 defined rows and the list 76 distinct numbers, so finding each listed
    // number defined proves that the two sets are equal and that no gap is defined.
    for (int i : definedRows())
        EXPECT_TRUE(t.RightDefined(i)) << i;
    EXPECT_EQ(t.RightNames(3), "Projects");
    EXPECT_EQ(t.RightNames(49), "Create/Delete Projects");
    EXPECT_EQ(t.RightNames(56), "Modify Project Planner Items");
    // 81 hangs under Accounts (1), and 83 under Library, whose number 84 is higher than its
    // child's, so a parent need not come before its children.
    EXPECT_EQ(t.RightParents(81), 1);
    EXPECT_EQ(t.RightParents(83), 84);
    EXPECT_EQ(t.RightNames(76), "Access all Clients and Non-Clients");
}

// Only a '0' denies, and a missing character grants. The short string has positions 0 to 79 with
// '0' at 10, so 10 is denied while 80, 81, 83 and 84, which have no character, are granted.
// Whether the row is defined counts before that: 9 is denied even when its character is '1' or the
// string is empty. Rows in neither list of a case are not checked.
TEST(RightsTest, RightsStrings)
{
    const QString all(245, u'1');
    struct Case {
        const char* name;
        QString levelRights;
        QList<int> granted;
        // Plain row numbers rather than Right values, so that a case can also ask about a gap such
        // as 9 or a number past the last row such as 254.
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
        // A new table for each case keeps the denials of one string out of the next.
        RightsTable t;
        t.setLevelRights(c.levelRights);
        for (int i : c.granted)
            EXPECT_TRUE(t.granted(i)) << c.name << ": right " << i;
        for (int i : c.denied)
            EXPECT_FALSE(t.granted(i)) << c.name << ": right " << i;
    }
}

TEST(RightsTest, ShowNoAccessNamesTheRight)
{
    test::ScriptedMessages messages;
    RightsTable t;
    t.setLevelRights({});
    // The empty string grants every row, Projects included, yet the message still appears:
    // ShowNoAccess reports the refusal and leaves the check of the right to its caller.
    t.ShowNoAccess(Right::Projects);
    // Stops the test unless exactly one message was shown, since the next line reads the first
    // entry.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "You do not have the proper access for requested operation (Projects).");
}

namespace {

// The rights table as the administration stores it: each right's number in
// a level's string, and its caption. Written out here, apart from the code,
// so that a renumbered or renamed right is noticed.
struct StoredRight {
    Right right;
    int number;
    const char* caption;
};

// Sorted by number, with the same gaps as definedRows() and no number twice. The position in the
// array is not the right's number: after the gap at 9, Create/Delete Clients is entry 9 but right
// 10. Code that needs the number has to take it from the field.
const StoredRight storedRights[] = {
    {Right::Contacts, 0, "Contacts"},
    {Right::Accounts, 1, "Accounts"},
    {Right::BillingAccounts, 2, "Billing Accounts"},
    {Right::Projects, 3, "Projects"},
    {Right::PlannerAndScheduling, 4, "Planner and Scheduling"},
    {Right::ListsAndMarketing, 5, "Lists and Marketing"},
    {Right::Products, 6, "Products"},
    {Right::Reports, 7, "Reports"},
    {Right::Administration, 8, "Administration"},
    {Right::CreateDeleteClients, 10, "Create/Delete Clients"},
    {Right::ModifyNameOfClients, 11, "Modify Name of Clients"},
    {Right::ModifyOwnerOfClients, 12, "Modify Owner of Clients"},
    {Right::ModifyAddressPhoneNumbersOfClients, 13, "Modify Address/Phone numbers of Clients"},
    {Right::ModifyHistoryRecordsOfClients, 14, "Modify History records of Clients"},
    {Right::ModifyUserDefinedFieldsDataOfClients, 15, "Modify User Defined Fields data of Clients"},
    {Right::CreateDeleteNonClients, 16, "Create/Delete Non-Clients"},
    {Right::ModifyNameOfNonClients, 17, "Modify Name of Non-Clients"},
    {Right::ModifyOwnerOfNonClients, 18, "Modify Owner of Non-Clients"},
    {Right::ModifyAddressPhoneNumbersOfNonClients, 19, "Modify Address/Phone numbers of Non-Clients"},
    {Right::ModifyHistoryRecordsOfNonClients, 20, "Modify History records of Non-Clients"},
    {Right::ModifyUserDefinedFieldsDataOfNonClients, 21, "Modify User Defined Fields data of Non-Clients"},
    {Right::CreateDeleteClientAccounts, 22, "Create/Delete Client Accounts"},
    {Right::ModifyClientAccountsNumber, 23, "Modify Client Accounts Number"},
    {Right::ModifyClientAccountsOwner, 24, "Modify Client Accounts Owner"},
    {Right::ModifyClientAccountsRelations, 25, "Modify Client Accounts Relations"},
    {Right::ModifyClientAccountsGeneralInfo, 26, "Modify Client Accounts General Info"},
    {Right::ModifyClientAccountsTransactions, 27, "Modify Client Accounts Transactions (Posting)"},
    {Right::ModifyUserDefinedFieldsDataOfClientAccounts, 28, "Modify User Defined Fields data of Client Accounts"},
    {Right::CreateDeleteNonClientAccounts, 29, "Create/Delete Non-Client Accounts"},
    {Right::ModifyNonClientAccountsNumber, 30, "Modify Non-Client Accounts Number"},
    {Right::ModifyNonClientAccountsOwner, 31, "Modify Non-Client Accounts Owner"},
    {Right::ModifyNonClientAccountsRelations, 32, "Modify Non-Client Accounts Relations"},
    {Right::ModifyNonClientAccountsGeneralInfo, 33, "Modify Non-Client Accounts General Info"},
    {Right::ModifyNonClientAccountsTransactions, 34, "Modify Non-Client Accounts Transactions (Posting)"},
    {Right::ModifyUserDefinedFieldsDataOfNonClientAccounts, 35, "Modify User Defined Fields data of Non-Client Accounts"},
    {Right::CreateDeleteBillingAccounts, 36, "Create/Delete Billing Accounts"},
    {Right::ModifyBillingAccountNameNumber, 37, "Modify Billing Account Name/Number"},
    {Right::ModifyGeneralBillingAccountInformation, 38, "Modify General Billing Account Information"},
    {Right::ModifyChargesWIP, 39, "Modify Charges/WIP"},
    {Right::ModifyInvoicesAndTransactions, 40, "Modify Invoices and Transactions"},
    {Right::ModifyRetainerTransactions, 41, "Modify Retainer Transactions"},
    {Right::ModifyBudgets, 42, "Modify Budgets"},
    {Right::ModifyBillingCodes, 43, "Modify Billing Codes"},
    {Right::ModifyClientsRelatedDocuments, 44, "Modify Client's Related Documents"},
    {Right::ModifyNonClientsRelatedDocuments, 45, "Modify Non-Client's Related Documents"},
    {Right::CreateDeleteProjects, 49, "Create/Delete Projects"},
    {Right::ModifyProjectNameNumber, 50, "Modify Project Name/Number"},
    {Right::ModifyProjectOwner, 51, "Modify Project Owner"},
    {Right::ModifyProjectRelatedContacts, 52, "Modify Project Related Contacts"},
    {Right::ModifyProjectRelatedDocuments, 53, "Modify Project Related Documents"},
    {Right::ModifyGeneralProjectInformation, 54, "Modify General Project Information"},
    {Right::ModifyProjectUserDefinedFieldsData, 55, "Modify Project User Defined Fields Data"},
    {Right::ModifyProjectPlannerItems, 56, "Modify Project Planner Items"},
    {Right::ModifyGlobalCommitments, 60, "Modify Global Commitments"},
    {Right::ModifyWorkgroupCommitments, 61, "Modify Workgroup Commitments"},
    {Right::ModifyEquipmentCommitments, 62, "Modify Equipment Commitments"},
    {Right::CreateDeleteLists, 63, "Create/Delete Lists"},
    {Right::ModifyListUserDefinedFieldsData, 64, "Modify List User Defined Fields data"},
    {Right::ModifyListPlannerItems, 65, "Modify List Planner Items"},
    {Right::CreateDeleteProducts, 66, "Create/Delete Products"},
    {Right::ModifyProductSymbol, 67, "Modify Product Symbol"},
    {Right::ModifyGeneralProductInformation, 68, "Modify General Product Information"},
    {Right::ModifyPriceHistory, 69, "Modify Price History"},
    {Right::ModifySplitHistory, 70, "Modify Split History"},
    {Right::ModifyProductUserDefinedFieldsData, 71, "Modify Product User Defined Fields data"},
    {Right::CreateDeletePersonalReports, 74, "Create/Delete Personal Reports"},
    {Right::CreateDeleteGlobalReports, 75, "Create/Delete Global Reports"},
    {Right::AccessAllClientsAndNonClients, 76, "Access all Clients and Non-Clients"},
    {Right::ConfigureAClassUserDefinedFields, 77, "Configure A Class User Defined Fields"},
    {Right::ConfigureBClassUserDefinedFields, 78, "Configure B Class User Defined Fields"},
    {Right::ConfigureCClassUserDefinedFields, 79, "Configure C Class User Defined Fields"},
    {Right::ModifySetupConfiguration, 80, "Modify Setup Configuration"},
    {Right::AccessToPostingOfTransactions, 81, "Access to Posting of Transactions"},
    {Right::AccessAllLibraryDocuments, 82, "Access all Library Documents"},
    {Right::ReleaseAnyCheckedOutLibraryDocument, 83, "Release any Checked Out Library Document"},
    {Right::Library, 84, "Library"},
};

} // namespace

TEST(RightsTest, EveryRightIsOneRowOfTheTable)
{
    ASSERT_EQ(std::size(storedRights), 76u);
    ASSERT_EQ(allRights().size(), 76u);
    // Both calls have to refer to the same sequence for the iterators to form a valid range. The
    // set drops repeats, so a right listed twice would leave it with fewer than 76.
    const std::set<Right> listed(allRights().begin(), allRights().end());
    EXPECT_EQ(listed.size(), 76u) << "a right listed twice";
    // This does not notice a right repeated in storedRights. The next test does, because
    // rightIndex has to give each entry its own number.
    for (const StoredRight& r : storedRights)
        EXPECT_TRUE(listed.count(r.right)) << r.caption;
}

// Each right, denied alone in a level's string stored in the office's
// sysinfo row and read back by the logon's LoadRights, is the right of its
// number and caption: the right itself and its children are denied, every
// other right granted.
class StoredRightsTest : public test::DbTest {};
TAVRELL_BOTH_ENGINES(StoredRightsTest);

TEST_P(StoredRightsTest, EachRightIsTheStoredNumberAndCaption)
{
    for (const StoredRight& r : storedRights) {
        EXPECT_EQ(rightIndex(r.right), r.number) << r.caption;
        QString stored(RightsTable::StoredLength, u'1');
        // The only denial in a string of ones. For Projects it is the character at position 3.
        stored[r.number] = u'0';
        // Without a WHERE clause every sysinfo row gets the string. The recordset is opened
        // afterwards so that it reads the new value.
        db().Execute("UPDATE sysinfo SET level2 = ?", {stored});
        auto sysinfo = db().OpenRecordset("SELECT * FROM sysinfo");
        ASSERT_FALSE(sysinfo->eof());
        RightsTable table;
        // The level index counts from 0: index 1 reads the column level2 written above, just as
        // index 9 reads level10 in the last test.
        table.LoadRights(1, *sysinfo);
        EXPECT_EQ(table.RightNames(r.right), QString::fromLatin1(r.caption)) << r.number;
        EXPECT_FALSE(table.Rights(r.right)) << r.caption;
        for (const StoredRight& other : storedRights) {
            if (other.number == r.number)
                continue;
            // Climbs from the other right to its root, where the parent is -1. From 81 the walk
            // goes to 1, Accounts, and ends there.
            int root = other.number;
            while (table.RightParents(root) != -1)
                root = table.RightParents(root);
            // Without Contacts the record areas under it go too.
            const bool underContacts = r.right == Right::Contacts
                && (other.right == Right::Accounts || other.right == Right::BillingAccounts
                    || other.right == Right::Projects || root == rightIndex(Right::Accounts)
                    || root == rightIndex(Right::BillingAccounts) || root == rightIndex(Right::Projects));
            // Apart from Contacts, a denial is expected to reach direct children only. With
            // Library (84) denied, 83 must be denied and Contacts must stay granted. The parent
            // links come from the table itself, so this checks how a denial spreads, not whether
            // the links are right.
            const bool denied = table.RightParents(other.number) == r.number || underContacts;
            EXPECT_EQ(table.Rights(other.right), !denied) << r.caption << " denied: " << other.caption;
        }
    }
}

// An employee row whose level is empty or none of the ten reads as no level
// at all; its rights are those of no level, not every right there is.
TEST_P(StoredRightsTest, ALevelOutsideTheTenGrantsNothing)
{
    // An empty string grants every row. If an index outside 0 to 9 were moved to the last column,
    // or treated as an empty string, the loop below would find rights granted.
    db().Execute("UPDATE sysinfo SET level10 = ''");
    auto sysinfo = db().OpenRecordset("SELECT * FROM sysinfo");
    for (int levelIndex : {-1, 10, 32767}) {
        RightsTable table;
        table.LoadRights(levelIndex, *sysinfo);
        for (int i : definedRows())
            EXPECT_FALSE(table.granted(i)) << "level index " << levelIndex << ": right " << i;
        // The level's caption can be read even after a load whose index matched no level.
        EXPECT_EQ(table.LevelNames(10), "Administrator") << levelIndex;
    }
    // The level of the last column is still read as it is stored.
    RightsTable administrator;
    // The same empty level10 now grants the right, because index 9 is a real level. The recordset
    // has already served three loads, so LoadRights has to leave it on its row.
    administrator.LoadRights(9, *sysinfo);
    EXPECT_TRUE(administrator.Rights(Right::AccessAllClientsAndNonClients));
}
