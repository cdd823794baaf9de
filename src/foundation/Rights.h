#pragma once

#include <QString>
#include <array>

namespace tavrell {

class RecSet;

/// The rights of the rights table, by the number a level's rights string
/// stores each under (character n+1 belongs to right n), so that what the
/// administration wrote keeps its meaning. Every check names its right here;
/// the names follow the rights' captions.
enum class Right : int {
    Contacts = 0,
    Accounts = 1,
    BillingAccounts = 2,
    Projects = 3,
    PlannerAndScheduling = 4,
    ListsAndMarketing = 5,
    Products = 6,
    Reports = 7,
    Administration = 8,
    CreateDeleteClients = 10,
    ModifyNameOfClients = 11,
    ModifyOwnerOfClients = 12,
    ModifyAddressPhoneNumbersOfClients = 13,
    ModifyHistoryRecordsOfClients = 14,
    ModifyUserDefinedFieldsDataOfClients = 15,
    CreateDeleteNonClients = 16,
    ModifyNameOfNonClients = 17,
    ModifyOwnerOfNonClients = 18,
    ModifyAddressPhoneNumbersOfNonClients = 19,
    ModifyHistoryRecordsOfNonClients = 20,
    ModifyUserDefinedFieldsDataOfNonClients = 21,
    CreateDeleteClientAccounts = 22,
    ModifyClientAccountsNumber = 23,
    ModifyClientAccountsOwner = 24,
    ModifyClientAccountsRelations = 25,
    ModifyClientAccountsGeneralInfo = 26,
    ModifyClientAccountsTransactions = 27,
    ModifyUserDefinedFieldsDataOfClientAccounts = 28,
    CreateDeleteNonClientAccounts = 29,
    ModifyNonClientAccountsNumber = 30,
    ModifyNonClientAccountsOwner = 31,
    ModifyNonClientAccountsRelations = 32,
    ModifyNonClientAccountsGeneralInfo = 33,
    ModifyNonClientAccountsTransactions = 34,
    ModifyUserDefinedFieldsDataOfNonClientAccounts = 35,
    CreateDeleteBillingAccounts = 36,
    ModifyBillingAccountNameNumber = 37,
    ModifyGeneralBillingAccountInformation = 38,
    ModifyChargesWIP = 39,
    ModifyInvoicesAndTransactions = 40,
    ModifyRetainerTransactions = 41,
    ModifyBudgets = 42,
    ModifyBillingCodes = 43,
    ModifyClientsRelatedDocuments = 44,
    ModifyNonClientsRelatedDocuments = 45,
    CreateDeleteProjects = 49,
    ModifyProjectNameNumber = 50,
    ModifyProjectOwner = 51,
    ModifyProjectRelatedContacts = 52,
    ModifyProjectRelatedDocuments = 53,
    ModifyGeneralProjectInformation = 54,
    ModifyProjectUserDefinedFieldsData = 55,
    ModifyProjectPlannerItems = 56,
    ModifyGlobalCommitments = 60,
    ModifyWorkgroupCommitments = 61,
    ModifyEquipmentCommitments = 62,
    CreateDeleteLists = 63,
    ModifyListUserDefinedFieldsData = 64,
    ModifyListPlannerItems = 65,
    CreateDeleteProducts = 66,
    ModifyProductSymbol = 67,
    ModifyGeneralProductInformation = 68,
    ModifyPriceHistory = 69,
    ModifySplitHistory = 70,
    ModifyProductUserDefinedFieldsData = 71,
    CreateDeletePersonalReports = 74,
    CreateDeleteGlobalReports = 75,
    AccessAllClientsAndNonClients = 76,
    ConfigureAClassUserDefinedFields = 77,
    ConfigureBClassUserDefinedFields = 78,
    ConfigureCClassUserDefinedFields = 79,
    ModifySetupConfiguration = 80,
    AccessToPostingOfTransactions = 81,
    AccessAllLibraryDocuments = 82,
    ReleaseAnyCheckedOutLibraryDocument = 83,
    Library = 84,
};

/// The right's number in a rights string.
constexpr int rightIndex(Right right) { return int(right); }

/// Every right of the table, in the order the table enters them (the roots
/// first, then each root's children).
const std::array<Right, 76>& allRights();

/// The rights of the logged-on user: a fixed tree of named rights, each
/// granted or not by the rights string of the user's access level. Code
/// tests `Rights(right)` before opening an area or allowing a change, and
/// calls `ShowNoAccess(right)` to tell the user what is missing.
class RightsTable {
public:
    static constexpr int Size = 255;
    /// The length the administration utility writes a level's string in.
    static constexpr int StoredLength = 245;

    /// Reads the ten level names and the rights string of `levelIndex`
    /// (access level - 1) from the sysinfo row `sysinfo` is on, then builds the tree.
    void LoadRights(int levelIndex, const RecSet& sysinfo);
    /// Builds the tree from `levelRights`, the rights string of the user's level.
    void setLevelRights(const QString& levelRights);
    void DefineRights();

    bool GetLevelBit(int index) const;
    bool Rights(Right right) const { return granted(rightIndex(right)); }
    /// Checks name their right: a number is no check.
    bool Rights(int index) const = delete;
    /// By number, for the administration's list of every index.
    bool granted(int index) const { return inRange(index) && m_rights[index]; }
    QString RightNames(Right right) const { return RightNames(rightIndex(right)); }
    QString RightNames(int index) const { return inRange(index) ? m_names[index] : QString(); }
    int RightParents(int index) const { return inRange(index) ? m_parents[index] : -1; }
    bool RightDefined(int index) const { return inRange(index) && m_defined[index]; }
    /// The name of level 1..10.
    QString LevelNames(int level) const { return level >= 1 && level <= 10 ? m_levelNames[level - 1] : QString(); }
    /// Renames level 1..10 here, after the administration saved its new name;
    /// the rights stay as loaded.
    void setLevelName(int level, const QString& name)
    {
        if (level >= 1 && level <= 10)
            m_levelNames[level - 1] = name;
    }
    const QString& LevelRights() const { return m_levelRights; }

    /// "You do not have the proper access for requested operation (<name>)."
    void ShowNoAccess(Right right) const;

private:
    static bool inRange(int index) { return index >= 0 && index < Size; }
    void DefineRight(Right right, int parent, bool applies, const QString& name);

    std::array<bool, Size> m_rights{};
    std::array<QString, Size> m_names;
    std::array<int, Size> m_parents{};
    std::array<bool, Size> m_defined{};
    std::array<QString, 10> m_levelNames;
    QString m_levelRights;
};

} // namespace tavrell
