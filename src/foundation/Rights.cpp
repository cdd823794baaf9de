/*
 * Turns an access level's rights string into a two-tier tree of granted and denied rights, and
 * tells the user when one is missing. LoadRights picks the string out of the sysinfo row and hands
 * it to setLevelRights, which stores it and has DefineRights rebuild the tree. DefineRights walks
 * rightRows from top to bottom and lets DefineRight settle each row from its parent's result and
 * its own character. Roots must therefore come before their children in that table. The results
 * stay in the RightsTable members, so a changed string has no effect until the tree is built
 * again.
 */
#include "foundation/Rights.h"

#include "foundation/AppMsgBox.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"

namespace tavrell {

// Level names are loaded whatever levelIndex is; only the rights string depends on it. The sysinfo
// cursor must already be on its row, as nothing here moves it.
void RightsTable::LoadRights(int levelIndex, const RecSet& sysinfo)
{
    // Columns count from 1 and the array from 0, so level3name lands in m_levelNames[2]; if that
    // column is empty the name becomes "Level 3".
    for (int n = 1; n <= 10; ++n) {
        const QString name = sysinfo.Cols(QStringLiteral("level%1name").arg(n)).toString();
        m_levelNames[n - 1] = name.isEmpty() ? QStringLiteral("Level %1").arg(n) : name;
    }
    // A level that is none of the ten (an employee row whose level is empty
    // or out of range) grants nothing: an empty string would grant everything.
    QString levelRights(Size, u'0');
    // levelIndex counts from 0 and the columns from 1: index 0 reads level1 and index 9 reads
    // level10. Any other index keeps the string of zeros, which denies every right in the table.
    if (levelIndex >= 0 && levelIndex < 10)
        levelRights = sysinfo.Cols(QStringLiteral("level%1").arg(levelIndex + 1)).toString();
    setLevelRights(levelRights);
}

// Replaces the whole tree, so a right granted by an earlier string does not survive if the new one
// denies it.
void RightsTable::setLevelRights(const QString& levelRights)
{
    // Stored before the rebuild, because DefineRights reads the string through GetLevelBit; the
    // other way round the tree would still follow the previous string.
    m_levelRights = levelRights;
    DefineRights();
}

// Gives the raw character for one index, without regard to the parent; Rights() gives the settled
// answer. With the string "10", index 0 is granted, index 1 denied, and index 2 granted because
// the string ends before it.
bool RightsTable::GetLevelBit(int index) const
{
    // Only a "0" denies: a missing character grants.
    if (index < 0 || index >= m_levelRights.size())
        return true;
    // Any character but "0" grants, not just "1".
    return m_levelRights.at(index) != u'0';
}

namespace {

// One row of the fixed tree: a right, the right it hangs under, and its caption.
struct RightRow {
    Right right;
    // DefineRights recognises a root by this equality and passes -1 as its parent.
    Right parent;  ///< the row itself for a root
    const char* name;  ///< nullptr for the project rights, named from the project terms
};

// Row order matters, not the rights' numbers: all ten roots stand first, so Library (84) comes
// before CreateDeleteClients (10). A child placed among the roots would start the children's phase
// too early. A right without a row is never defined and stays denied.
constexpr RightRow rightRows[] = {
    {Right::Contacts, Right::Contacts, "Contacts"},
    {Right::Accounts, Right::Accounts, "Accounts"},
    {Right::BillingAccounts, Right::BillingAccounts, "Billing Accounts"},
    {Right::Projects, Right::Projects, nullptr},
    {Right::PlannerAndScheduling, Right::PlannerAndScheduling, "Planner and Scheduling"},
    {Right::ListsAndMarketing, Right::ListsAndMarketing, "Lists and Marketing"},
    {Right::Products, Right::Products, "Products"},
    {Right::Reports, Right::Reports, "Reports"},
    {Right::Library, Right::Library, "Library"},
    {Right::Administration, Right::Administration, "Administration"},

    {Right::CreateDeleteClients, Right::Contacts, "Create/Delete Clients"},
    {Right::ModifyNameOfClients, Right::Contacts, "Modify Name of Clients"},
    {Right::ModifyOwnerOfClients, Right::Contacts, "Modify Owner of Clients"},
    {Right::ModifyAddressPhoneNumbersOfClients, Right::Contacts, "Modify Address/Phone numbers of Clients"},
    {Right::ModifyHistoryRecordsOfClients, Right::Contacts, "Modify History records of Clients"},
    {Right::ModifyUserDefinedFieldsDataOfClients, Right::Contacts, "Modify User Defined Fields data of Clients"},
    {Right::CreateDeleteNonClients, Right::Contacts, "Create/Delete Non-Clients"},
    {Right::ModifyNameOfNonClients, Right::Contacts, "Modify Name of Non-Clients"},
    {Right::ModifyOwnerOfNonClients, Right::Contacts, "Modify Owner of Non-Clients"},
    {Right::ModifyAddressPhoneNumbersOfNonClients, Right::Contacts, "Modify Address/Phone numbers of Non-Clients"},
    {Right::ModifyHistoryRecordsOfNonClients, Right::Contacts, "Modify History records of Non-Clients"},
    {Right::ModifyUserDefinedFieldsDataOfNonClients, Right::Contacts, "Modify User Defined Fields data of Non-Clients"},

    {Right::AccessToPostingOfTransactions, Right::Accounts, "Access to Posting of Transactions"},
    {Right::CreateDeleteClientAccounts, Right::Accounts, "Create/Delete Client Accounts"},
    {Right::ModifyClientAccountsNumber, Right::Accounts, "Modify Client Accounts Number"},
    {Right::ModifyClientAccountsOwner, Right::Accounts, "Modify Client Accounts Owner"},
    {Right::ModifyClientAccountsRelations, Right::Accounts, "Modify Client Accounts Relations"},
    {Right::ModifyClientAccountsGeneralInfo, Right::Accounts, "Modify Client Accounts General Info"},
    {Right::ModifyClientAccountsTransactions, Right::Accounts, "Modify Client Accounts Transactions (Posting)"},
    {Right::ModifyUserDefinedFieldsDataOfClientAccounts, Right::Accounts, "Modify User Defined Fields data of Client Accounts"},
    {Right::ModifyClientsRelatedDocuments, Right::Accounts, "Modify Client's Related Documents"},
    {Right::CreateDeleteNonClientAccounts, Right::Accounts, "Create/Delete Non-Client Accounts"},
    {Right::ModifyNonClientAccountsNumber, Right::Accounts, "Modify Non-Client Accounts Number"},
    {Right::ModifyNonClientAccountsOwner, Right::Accounts, "Modify Non-Client Accounts Owner"},
    {Right::ModifyNonClientAccountsRelations, Right::Accounts, "Modify Non-Client Accounts Relations"},
    {Right::ModifyNonClientAccountsGeneralInfo, Right::Accounts, "Modify Non-Client Accounts General Info"},
    {Right::ModifyNonClientAccountsTransactions, Right::Accounts, "Modify Non-Client Accounts Transactions (Posting)"},
    {Right::ModifyUserDefinedFieldsDataOfNonClientAccounts, Right::Accounts,
     "Modify User Defined Fields data of Non-Client Accounts"},
    {Right::ModifyNonClientsRelatedDocuments, Right::Accounts, "Modify Non-Client's Related Documents"},

    {Right::CreateDeleteBillingAccounts, Right::BillingAccounts, "Create/Delete Billing Accounts"},
    {Right::ModifyBillingAccountNameNumber, Right::BillingAccounts, "Modify Billing Account Name/Number"},
    {Right::ModifyGeneralBillingAccountInformation, Right::BillingAccounts, "Modify General Billing Account Information"},
    {Right::ModifyChargesWIP, Right::BillingAccounts, "Modify Charges/WIP"},
    {Right::ModifyInvoicesAndTransactions, Right::BillingAccounts, "Modify Invoices and Transactions"},
    {Right::ModifyRetainerTransactions, Right::BillingAccounts, "Modify Retainer Transactions"},
    {Right::ModifyBudgets, Right::BillingAccounts, "Modify Budgets"},
    {Right::ModifyBillingCodes, Right::BillingAccounts, "Modify Billing Codes"},

    {Right::CreateDeleteProjects, Right::Projects, nullptr},
    {Right::ModifyProjectNameNumber, Right::Projects, nullptr},
    {Right::ModifyProjectOwner, Right::Projects, nullptr},
    {Right::ModifyProjectRelatedContacts, Right::Projects, nullptr},
    {Right::ModifyProjectRelatedDocuments, Right::Projects, nullptr},
    {Right::ModifyGeneralProjectInformation, Right::Projects, nullptr},
    {Right::ModifyProjectUserDefinedFieldsData, Right::Projects, nullptr},
    {Right::ModifyProjectPlannerItems, Right::Projects, nullptr},

    {Right::ModifyGlobalCommitments, Right::PlannerAndScheduling, "Modify Global Commitments"},
    {Right::ModifyWorkgroupCommitments, Right::PlannerAndScheduling, "Modify Workgroup Commitments"},
    {Right::ModifyEquipmentCommitments, Right::PlannerAndScheduling, "Modify Equipment Commitments"},

    {Right::CreateDeleteLists, Right::ListsAndMarketing, "Create/Delete Lists"},
    {Right::ModifyListUserDefinedFieldsData, Right::ListsAndMarketing, "Modify List User Defined Fields data"},
    {Right::ModifyListPlannerItems, Right::ListsAndMarketing, "Modify List Planner Items"},

    {Right::CreateDeleteProducts, Right::Products, "Create/Delete Products"},
    {Right::ModifyProductSymbol, Right::Products, "Modify Product Symbol"},
    {Right::ModifyGeneralProductInformation, Right::Products, "Modify General Product Information"},
    {Right::ModifyPriceHistory, Right::Products, "Modify Price History"},
    {Right::ModifySplitHistory, Right::Products, "Modify Split History"},
    {Right::ModifyProductUserDefinedFieldsData, Right::Products, "Modify Product User Defined Fields data"},

    {Right::CreateDeletePersonalReports, Right::Reports, "Create/Delete Personal Reports"},
    {Right::CreateDeleteGlobalReports, Right::Reports, "Create/Delete Global Reports"},

    {Right::AccessAllClientsAndNonClients, Right::Administration, "Access all Clients and Non-Clients"},
    {Right::ConfigureAClassUserDefinedFields, Right::Administration, "Configure A Class User Defined Fields"},
    {Right::ConfigureBClassUserDefinedFields, Right::Administration, "Configure B Class User Defined Fields"},
    {Right::ConfigureCClassUserDefinedFields, Right::Administration, "Configure C Class User Defined Fields"},
    {Right::ModifySetupConfiguration, Right::Administration, "Modify Setup Configuration"},

    {Right::AccessAllLibraryDocuments, Right::Library, "Access all Library Documents"},
    {Right::ReleaseAnyCheckedOutLibraryDocument, Right::Library, "Release any Checked Out Library Document"},
};
// allRights() copies exactly 76 rows, so a new right needs this count, the array type there and
// its declaration changed together.
static_assert(std::size(rightRows) == 76);

// The project rights carry the project terms in their names.
QString projectRightName(Right right)
{
    const QString plural = QString::fromLatin1(Vocabulary::ProjectTermPlural);
    const QString singular = QString::fromLatin1(Vocabulary::ProjectTerm);
    // A row with a null name needs a case here, or its caption comes out empty.
    switch (right) {
    case Right::Projects: return plural;
    case Right::CreateDeleteProjects: return QStringLiteral("Create/Delete ") + plural;
    case Right::ModifyProjectNameNumber: return QStringLiteral("Modify ") + singular + QStringLiteral(" Name/Number");
    case Right::ModifyProjectOwner: return QStringLiteral("Modify ") + singular + QStringLiteral(" Owner");
    case Right::ModifyProjectRelatedContacts: return QStringLiteral("Modify ") + singular + QStringLiteral(" Related Contacts");
    case Right::ModifyProjectRelatedDocuments: return QStringLiteral("Modify ") + singular + QStringLiteral(" Related Documents");
    case Right::ModifyGeneralProjectInformation: return QStringLiteral("Modify General ") + singular + QStringLiteral(" Information");
    case Right::ModifyProjectUserDefinedFieldsData:
        return QStringLiteral("Modify ") + singular + QStringLiteral(" User Defined Fields Data");
    case Right::ModifyProjectPlannerItems: return QStringLiteral("Modify ") + singular + QStringLiteral(" Planner Items");
    default: return {};
    }
}

} // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const std::array<Right, 76>& allRights()
{
    static const std::array<Right, 76> rights = [] {
        std::array<Right, 76> all{};
        for (size_t n = 0; n < all.size(); ++n)
            all[n] = rightRows[n].right;
        return all;
    }();
    return rights;
}

// Settles one right. Name, parent and defined flag are written before the grant is decided, so a
// denied right still has a caption for ShowNoAccess to show. A parent of -1 means a root.
void RightsTable::DefineRight(Right right, int parent, bool applies, const QString& name)
{
    const int index = rightIndex(right);
    // Denied first: both early returns below rely on it, and it clears what an earlier load
    // granted.
    m_rights[index] = false;
    m_names[index] = name;
    m_parents[index] = parent;
    m_defined[index] = applies;
    if (!applies)
        return;
    // A denied parent overrides the child's own character. The parent's entry must already be
    // settled for the current string, or this would test a stale value.
    if (parent != -1 && !m_rights[parent])
        return;
    m_rights[index] = GetLevelBit(index);
}

// Runs in two phases over one table: the roots from their own characters, then the children under
// them.
void RightsTable::DefineRights()
{
    bool childrenBegun = false;
    for (const RightRow& row : rightRows) {
        const bool root = row.parent == row.right;
        // The first child row marks the point where all roots are settled. Clearing the three
        // areas any sooner would be undone when their own rows were defined. For a string
        // beginning "0111", Accounts, Billing Accounts and Projects are first granted, then
        // cleared here, and their children are refused through the parent test; Products and the
        // other roots keep their own result.
        if (!root && !childrenBegun) {
            // Without Contacts the record areas under it count for nothing.
            if (!Rights(Right::Contacts))
                m_rights[rightIndex(Right::Accounts)] = m_rights[rightIndex(Right::BillingAccounts)]
                    = m_rights[rightIndex(Right::Projects)] = false;
            childrenBegun = true;
        }
        const QString name = row.name ? QString::fromLatin1(row.name) : projectRightName(row.right);
        DefineRight(row.right, root ? -1 : rightIndex(row.parent), true, name);
    }
}

// Only shows the message; the caller has already tested the right and must itself stop the
// operation. The caption comes from the built tree, so it is empty until DefineRights has run.
void RightsTable::ShowNoAccess(Right right) const
{
    AppMsgBox(QStringLiteral("You do not have the proper access for requested operation (") + RightNames(right)
              + QStringLiteral(")."));
}

} // namespace tavrell
