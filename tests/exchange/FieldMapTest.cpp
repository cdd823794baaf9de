#include "exchange/FieldMap.h"

#include <gtest/gtest.h>

using namespace tavrell::exchange;

namespace {

ImportTargets targetsWithUserFields()
{
    return ImportTargets([](const QString& table) {
        QList<ImportUserField> out;
        if (table == QLatin1String("clntudf"))
            out.append({QStringLiteral("udf1"), QStringLiteral("Hobby"), tavrell::FieldType::Text});
        return out;
    });
}

} // namespace

TEST(FieldMap, AutomaticMappingByModeAndLabel)
{
    struct Case {
        const char* name;
        ImportExportMode mode;
        const char* header;
        const char* column;   // "" for unmapped
    };
    using M = ImportExportMode;
    const Case cases[] = {
        {"full name", M::ImportContacts, "Full Name", "Name"},
        {"case aside", M::ImportContacts, "full name", "Name"},
        {"title", M::ImportContacts, "Title", "Salute"},
        {"email", M::ImportContacts, "Email", "EMail"},
        {"no synonym", M::ImportContacts, "Fullname", ""},
        {"no dash", M::ImportContacts, "E-mail", ""},
        {"as the contacts export writes it", M::ImportContacts, "SSN/Tax ID", "Field3"},
        {"as the menu shows it", M::ImportContacts, "&SSN/Tax ID", "Field3"},
        {"a mark elsewhere is another name", M::ImportContacts, "SSN/&Tax ID", ""},
        {"date not in a contact import", M::ImportContacts, "Date", ""},
        {"date in the schedule import", M::ImportSchedule, "Date", "StartD"},
        {"status in a project import", M::ImportProjects, "Status", "Status"},
        {"status not in a contact import", M::ImportContacts, "Status", ""},
        {"user field", M::ImportContacts, "hobby", "udf1"},
        {"opening balance", M::ImportBillingAccounts, "Opening Balance", "OpenBal"},
        {"trailing blank stays unmapped", M::ImportContacts, "Email ", ""},
    };
    const ImportTargets targets = targetsWithUserFields();
    for (const Case& c : cases) {
        const FieldMap map({QString::fromUtf8(c.header)}, targets, c.mode);
        ASSERT_EQ(map.size(), 1);
        EXPECT_EQ(map.at(0).column, QString::fromUtf8(c.column)) << c.name;
    }
}

TEST(FieldMap, TitleInAProjectImportMapsToTheProjectTitleOnlyByItsLabel)
{
    const ImportTargets targets;
    const FieldMap map({QStringLiteral("Title"), QStringLiteral("Project Title")}, targets, ImportExportMode::ImportProjects);
    EXPECT_EQ(map.at(0).column, QStringLiteral("Salute"));
    EXPECT_EQ(map.at(0).table, qint16(ImportTargetTable::Contact));
    EXPECT_EQ(map.at(1).column, QStringLiteral("Title"));
    EXPECT_EQ(map.at(1).table, qint16(ImportTargetTable::Project));
}

TEST(FieldMap, RequiredTargetsOfEachMode)
{
    struct Case {
        const char* name;
        ImportExportMode mode;
        QStringList header;
        const char* message;
    };
    using M = ImportExportMode;
    const Case cases[] = {
        {"contact without a name", M::ImportContacts, {"Email"}, "You must map at least a contact name or last name."},
        {"contact with a last name", M::ImportContacts, {"Last Name"}, ""},
        {"project without number", M::ImportProjects, {"Full Name"}, "You must map at least a Project Name/Number."},
        {"project complete", M::ImportProjects, {"Full Name", "Project Name/Number"}, ""},
        {"billing without number", M::ImportBillingAccounts, {"Last Name"}, "You must map at least a Billing Account Name/#."},
        {"schedule without date", M::ImportSchedule, {"Description"}, "You must map at least a commitment Date."},
        {"schedule without description", M::ImportSchedule, {"Date"}, "You must map at least a commitment Description."},
        {"schedule complete", M::ImportSchedule, {"Date", "Description"}, ""},
    };
    const ImportTargets targets;
    for (const Case& c : cases) {
        const FieldMap map(c.header, targets, c.mode);
        EXPECT_EQ(map.missingRequired(c.mode, targets), QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(FieldMap, ManualMapAndClear)
{
    const ImportTargets targets;
    FieldMap map({QStringLiteral("Nom"), QStringLiteral("")}, targets, ImportExportMode::ImportContacts);
    EXPECT_EQ(map.at(1).name, QStringLiteral("BLANK"));
    EXPECT_EQ(map.at(0).table, -1);
    EXPECT_FALSE(map.hasColumn(QStringLiteral("Surname")));
    map.map(0, targets.list(ImportTargetTable::Contact)->targets.at(4));
    EXPECT_TRUE(map.hasColumn(QStringLiteral("Name"), QStringLiteral("Surname")));
    EXPECT_EQ(map.line(0), QStringLiteral("Nom             \t\tLast Name"));
    map.clear(0);
    EXPECT_FALSE(map.at(0).mapped());
    EXPECT_EQ(map.at(0).table, qint16(ImportTargetTable::Contact)) << "the table stays as it was";
    EXPECT_EQ(map.line(0), QStringLiteral("Nom             \t\t"));
}

TEST(ImportTargets, ListsLabelsAndMenus)
{
    const ImportTargets targets = targetsWithUserFields();
    struct Case {
        ImportTargetTable table;
        const char* caption;
        int count;
        const char* firstLabel;
    };
    const Case cases[] = {
        {ImportTargetTable::Contact, "Contact Fields", 38, "Full Name"},
        {ImportTargetTable::ContactUserFields, "Contact Personal Fields", 1, "Hobby"},
        {ImportTargetTable::ContactUserFields2, "Contact Financial Fields", 0, ""},
        {ImportTargetTable::Project, "Project Fields", 9, "Project Name/Number"},
        {ImportTargetTable::ProjectUserFields, "Project Details Fields", 0, ""},
        {ImportTargetTable::BillingAccount, "Billing ", 5, "Billing Account Name/#"},
        {ImportTargetTable::Commitment, "Commitment Fields", 6, "Date"},
    };
    for (const Case& c : cases) {
        const ImportTargetList* list = targets.list(c.table);
        ASSERT_NE(list, nullptr) << c.caption;
        EXPECT_EQ(list->caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(list->targets.size(), c.count) << c.caption;
        EXPECT_EQ(list->targets.value(0).label, QString::fromUtf8(c.firstLabel)) << c.caption;
    }
    EXPECT_EQ(targets.list(ImportTargetTable::Project)->targets.at(7).label, QStringLiteral("Project Class"));
    EXPECT_EQ(targets.list(ImportTargetTable::Commitment)->targets.at(5).label, QStringLiteral("Project"));
    EXPECT_EQ(targets.list(ImportTargetTable::BillingAccount)->targets.at(3).kind, tavrell::FieldType::Number);
}
