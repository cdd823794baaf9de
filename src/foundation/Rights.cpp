#include "foundation/Rights.h"

#include "foundation/AppMsgBox.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"

namespace tavrell {

void RightsTable::LoadRights(int levelIndex, const RecSet& sysinfo)
{
    for (int n = 1; n <= 10; ++n) {
        const QString name = sysinfo.Cols(QStringLiteral("level%1name").arg(n)).toString();
        m_levelNames[n - 1] = name.isEmpty() ? QStringLiteral("Level %1").arg(n) : name;
    }
    QString levelRights;
    if (levelIndex >= 0 && levelIndex < 10)
        levelRights = sysinfo.Cols(QStringLiteral("level%1").arg(levelIndex + 1)).toString();
    setLevelRights(levelRights);
}

void RightsTable::setLevelRights(const QString& levelRights)
{
    m_levelRights = levelRights;
    DefineRights();
}

bool RightsTable::GetLevelBit(int index) const
{
    // Only a "0" denies: a missing character grants.
    if (index < 0 || index >= m_levelRights.size())
        return true;
    return m_levelRights.at(index) != u'0';
}

void RightsTable::DefineRight(int index, int parent, bool applies, const QString& name)
{
    m_rights[index] = false;
    m_names[index] = name;
    m_parents[index] = parent;
    m_defined[index] = applies;
    if (!applies)
        return;
    if (parent != -1 && !m_rights[parent])
        return;
    m_rights[index] = GetLevelBit(index);
}

void RightsTable::DefineRights()
{
    const QString plural = QString::fromLatin1(Vocabulary::ProjectTermPlural);
    const QString singular = QString::fromLatin1(Vocabulary::ProjectTerm);

    const auto right = [this](int index, int parent, const QString& name) { DefineRight(index, parent, true, name); };
    const auto rights = [&right](int parent, std::initializer_list<std::pair<int, const char*>> rows) {
        for (const auto& [index, name] : rows)
            right(index, parent, QString::fromLatin1(name));
    };

    right(0, -1, QStringLiteral("Contacts"));
    right(1, -1, QStringLiteral("Accounts"));
    right(2, -1, QStringLiteral("Billing Accounts"));
    right(3, -1, plural);
    right(4, -1, QStringLiteral("Planner and Scheduling"));
    right(5, -1, QStringLiteral("Lists and Marketing"));
    right(6, -1, QStringLiteral("Products"));
    right(7, -1, QStringLiteral("Reports"));
    right(84, -1, QStringLiteral("Library"));
    right(8, -1, QStringLiteral("Administration"));

    if (!m_rights[0])
        m_rights[1] = m_rights[2] = m_rights[3] = false;

    rights(0, {{10, "Create/Delete Clients"},
               {11, "Modify Name of Clients"},
               {12, "Modify Owner of Clients"},
               {13, "Modify Address/Phone numbers of Clients"},
               {14, "Modify History records of Clients"},
               {15, "Modify User Defined Fields data of Clients"},
               {16, "Create/Delete Non-Clients"},
               {17, "Modify Name of Non-Clients"},
               {18, "Modify Owner of Non-Clients"},
               {19, "Modify Address/Phone numbers of Non-Clients"},
               {20, "Modify History records of Non-Clients"},
               {21, "Modify User Defined Fields data of Non-Clients"}});
    rights(1, {{81, "Access to Posting of Transactions"},
               {22, "Create/Delete Client Accounts"},
               {23, "Modify Client Accounts Number"},
               {24, "Modify Client Accounts Owner"},
               {25, "Modify Client Accounts Relations"},
               {26, "Modify Client Accounts General Info"},
               {27, "Modify Client Accounts Transactions (Posting)"},
               {28, "Modify User Defined Fields data of Client Accounts"},
               {44, "Modify Client's Related Documents"},
               {29, "Create/Delete Non-Client Accounts"},
               {30, "Modify Non-Client Accounts Number"},
               {31, "Modify Non-Client Accounts Owner"},
               {32, "Modify Non-Client Accounts Relations"},
               {33, "Modify Non-Client Accounts General Info"},
               {34, "Modify Non-Client Accounts Transactions (Posting)"},
               {35, "Modify User Defined Fields data of Non-Client Accounts"},
               {45, "Modify Non-Client's Related Documents"}});
    rights(2, {{36, "Create/Delete Billing Accounts"},
               {37, "Modify Billing Account Name/Number"},
               {38, "Modify General Billing Account Information"},
               {39, "Modify Charges/WIP"},
               {40, "Modify Invoices and Transactions"},
               {41, "Modify Retainer Transactions"},
               {42, "Modify Budgets"},
               {43, "Modify Billing Codes"}});
    right(49, 3, QStringLiteral("Create/Delete ") + plural);
    right(50, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" Name/Number"));
    right(51, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" Owner"));
    right(52, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" Related Contacts"));
    right(53, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" Related Documents"));
    right(54, 3, QStringLiteral("Modify General ") + singular + QStringLiteral(" Information"));
    right(55, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" User Defined Fields Data"));
    right(56, 3, QStringLiteral("Modify ") + singular + QStringLiteral(" Planner Items"));
    rights(4, {{60, "Modify Global Commitments"}, {61, "Modify Workgroup Commitments"}, {62, "Modify Equipment Commitments"}});
    rights(5, {{63, "Create/Delete Lists"}, {64, "Modify List User Defined Fields data"}, {65, "Modify List Planner Items"}});
    rights(6, {{66, "Create/Delete Products"},
               {67, "Modify Product Symbol"},
               {68, "Modify General Product Information"},
               {69, "Modify Price History"},
               {70, "Modify Split History"},
               {71, "Modify Product User Defined Fields data"}});
    rights(7, {{74, "Create/Delete Personal Reports"}, {75, "Create/Delete Global Reports"}});
    rights(8, {{76, "Access all Clients and Non-Clients"},
               {77, "Configure A Class User Defined Fields"},
               {78, "Configure B Class User Defined Fields"},
               {79, "Configure C Class User Defined Fields"},
               {80, "Modify Setup Configuration"}});
    rights(84, {{82, "Access all Library Documents"}, {83, "Release any Checked Out Library Document"}});
}

void RightsTable::ShowNoAccess(int index) const
{
    AppMsgBox(QStringLiteral("You do not have the proper access for requested operation (") + RightNames(index)
              + QStringLiteral(")."));
}

} // namespace tavrell
