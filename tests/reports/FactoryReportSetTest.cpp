// The factory report set in an office: written whole into a new one, added
// to the factory copies of an older one, never into the reports users work with.
#include "ReportGroupFixture.h"
#include "foundation/RecSet.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportGroups.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Builds a complete small definition: five sections, one sort level and two controls. Stored,
// these come to 5 + 1 + 2 = 8 rows, and the tests below count on that number, so adding a part
// here changes their totals.
ReportDefinition factoryDefinition(const char* name, ReportGroupKind group, int type, bool isDefault = false)
{
    ReportDefinition d;
    d.Name = QString::fromLatin1(name);
    d.Description = d.Name + QStringLiteral(" of the set");
    d.RptGroup = group;
    d.RptType = ReportKind{type};
    d.TopMargin = d.BottomMargin = d.LeftMargin = d.RightMargin = 0.5;
    d.isDefault = isDefault;
    for (const char* sectionName : {"ReportHeader", "PageHeader", "Detail", "ReportFooter", "PageFooter"}) {
        ReportSection s;
        s.Name = QString::fromLatin1(sectionName);
        // Number is taken from the list's size before the append, so the sections run from 0 to 4
        // and their texts from "Section 1" to "Section 5".
        s.Number = int(d.sections.size());
        s.Data = QStringLiteral("Section %1").arg(s.Number + 1);
        s.Height = 300;
        s.BackColor = 0xFFFFFF;
        d.sections << s;
    }
    d.sortLevels = {{.SortField = QStringLiteral("clients.Name"), .SortType = 0, .SortDirection = true}};
    ReportControl title;
    title.ControlType = ReportControlKind::ReportField;
    title.Data = QStringLiteral("ReportTitle");
    title.DataDesc = QStringLiteral("Report Title");
    title.Width = 4000;
    title.Height = 300;
    title.FontName = QStringLiteral("Arial");
    title.FontSize = 14;
    // The data field starts as a copy of the title and keeps its size and font name. Its
    // ContainerIndex of 2 is the place of "Detail" in the section list above.
    ReportControl field = title;
    field.ControlType = ReportControlKind::DataField;
    field.ContainerIndex = 2;
    field.Data = QStringLiteral("clients.Name");
    field.DataDesc = QStringLiteral("Name");
    field.FontSize = 9;
    d.controls = {title, field};
    return d;
}

// Fills the version and the reports and leaves the set's file list as it is by default. The list
// is taken by value and moved in.
FactoryReportSet setOf(int version, QList<ReportDefinition> reports)
{
    FactoryReportSet set;
    set.version = version;
    set.reports = std::move(reports);
    return set;
}

class FactoryReportSetTest : public test::ReportGroupTest {
protected:
    int count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    /// The definition stored as report `id`, as a run reads it.
    ReportDefinition stored(qint32 id)
    {
        ReportDef def(db());
        auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id});
        // EXPECT_FALSE lets the function go on, and the ASSERT macros cannot be used where a value
        // is returned, so the missing row needs its own return of an empty definition.
        EXPECT_FALSE(header->eof()) << "report " << id;
        if (header->eof())
            return {};
        def.Load(*header);
        return definitionOf(def);
    }

    // The table's name is put into the text because SQL cannot bind an identifier. The order by
    // Name lets the tests compare with a fixed alphabetical list.
    QStringList names(const QString& table)
    {
        QStringList out;
        db().readRows(QStringLiteral("SELECT Name FROM %1 ORDER BY Name").arg(table), {}, [&](QSqlQuery& q) {
            while (q.next())
                out << q.value(0).toString();
        });
        return out;
    }

    // "Directory" and "Accounts" are defaults of their groups and "History" is not. Tests rely on
    // the order too: index 2 must stay "Accounts".
    const FactoryReportSet first = setOf(1, {factoryDefinition("Directory", ReportGroupKind::Contact, 0, true),
                                             factoryDefinition("History", ReportGroupKind::Contact, 1),
                                             factoryDefinition("Accounts", ReportGroupKind::Account, 15, true)});
};

} // namespace

TEST_P(FactoryReportSetTest, ANewOfficeGetsTheSetAndItsFactoryCopiesAlike)
{
    // The result is the number of reports added, here the whole set into an empty office.
    EXPECT_EQ(writeFactoryReports(db(), first), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT reportset FROM sysinfo")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef")), 3);

    for (const ReportDefinition& expected : first.reports) {
        ReportDefinition shipped = expected;
        shipped.isDefault = false;  // kept in the office's options, not in the report
        const qint32 id = count(QStringLiteral("SELECT id FROM reports WHERE Name = ?"), {expected.Name});
        EXPECT_TRUE(stored(id) == shipped) << expected.Name.toStdString();
        // Restore Reports reads the same set from the factory copies.
        const qint32 factory = count(QStringLiteral("SELECT id FROM reportsdef WHERE Name = ?"), {expected.Name});
        const qint32 restored = RestoreFactoryReport(db(), factory, ReportRights::of(m_session.rights));
        EXPECT_TRUE(stored(restored) == shipped) << expected.Name.toStdString() << " restored";
    }

    // Each group's defaults are the office's until a user chooses.
    m_options->LoadOptions(Me);
    const qint32 directory = count(QStringLiteral("SELECT id FROM reports WHERE Name = 'Directory'"));
    QList<qint32> defaults;
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact, true).GetDefaults(defaults), 1);
    EXPECT_EQ(defaults, QList<qint32>{directory});
    // The saved list names 999, which is no report here, and the id after the directory's. One
    // default comes back, so the unknown id is dropped and the user's list replaces the office's
    // instead of adding to it. The test needs ids handed out in sequence.
    m_options->SaveOption(code(ReportGroupKind::Contact), QStringLiteral("Reports"), QStringLiteral("999,") + QString::number(directory + 1));
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact, true).GetDefaults(defaults), 1);
    EXPECT_EQ(defaults, QList<qint32>{directory + 1}) << "the user's own choice";

    // At every later logon the office is at the set's version: nothing more is written.
    EXPECT_EQ(writeFactoryReports(db(), first), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef")), 3);
}

TEST_P(FactoryReportSetTest, ANewerSetAddsOnlyToTheFactoryCopies)
{
    ASSERT_EQ(writeFactoryReports(db(), first), 3);
    // The users rework and delete reports of the set.
    db().Execute(QStringLiteral("UPDATE reports SET Name = 'My directory' WHERE Name = 'Directory'"));
    const qint32 history = count(QStringLiteral("SELECT id FROM reports WHERE Name = 'History'"));
    db().Execute(QStringLiteral("DELETE FROM rptcntls WHERE RptID = ?"), {history});
    db().Execute(QStringLiteral("DELETE FROM reports WHERE id = ?"), {history});
    // Counted after the deletion, so it covers the two reports that remain. The same count after
    // the update shows that nothing was put back.
    const int rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM rptcntls"));

    FactoryReportSet second = first;
    second.version = 2;
    second.reports << factoryDefinition("Commitments", ReportGroupKind::Contact, 2, true);
    // The result is 1 because "Commitments" alone is new. The renamed and the deleted report still
    // stand in reportsdef, and it is there that the set is compared by name.
    EXPECT_EQ(writeFactoryReports(db(), second), 1);
    EXPECT_EQ(names(QStringLiteral("reports")), (QStringList{"Accounts", "My directory"})) << "the users' reports stay as they are";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntls")), rowsBefore);
    EXPECT_EQ(names(QStringLiteral("reportsdef")), (QStringList{"Accounts", "Commitments", "Directory", "History"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef d JOIN reportsdef r ON r.id = d.RptID "
                                   "WHERE r.Name = 'Commitments'")),
              5 + 1 + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT reportset FROM sysinfo")), 2);

    // An office a later program has seen is left to it.
    db().Execute(QStringLiteral("UPDATE sysinfo SET reportset = 3"));
    // The copy keeps version 2, below the 3 just recorded in the office, so the extra report must
    // not reach the factory copies.
    FactoryReportSet third = second;
    third.reports << factoryDefinition("Extra", ReportGroupKind::Contact, 2);
    EXPECT_EQ(writeFactoryReports(db(), third), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef WHERE Name = 'Extra'")), 0);
}

TEST_P(FactoryReportSetTest, ANewerSetRenewsTheFactoryCopiesOfReportsItLaysOutAnew)
{
    ASSERT_EQ(writeFactoryReports(db(), first), 3);
    // A factory copy the set does not name. It must outlive the update, which renews copies by
    // name and does not clear the table.
    addReport(QStringLiteral("Kept copy"), ReportGroupKind::Contact, 0, 0, QStringLiteral("reportsdef"));
    const qint32 usersAccounts = count(QStringLiteral("SELECT id FROM reports WHERE Name = 'Accounts'"));
    const ReportDefinition before = stored(usersAccounts);

    FactoryReportSet second = first;
    second.version = 2;
    // Writing through this reference detaches the list from the one shared with the fixture's
    // first set, so that set stays unchanged.
    ReportDefinition& accounts = second.reports[2];
    accounts.Description = QStringLiteral("Each account apart");
    ReportControl number = accounts.controls.back();
    number.Data = QStringLiteral("accounts.accnum");
    number.DataDesc = QStringLiteral("Account Number");
    number.RelLeft = 4200;
    accounts.controls << number;
    // The result counts reports added, not renewed, so it is 0 although the copy of "Accounts" is
    // rewritten and the version moves to 2.
    EXPECT_EQ(writeFactoryReports(db(), second), 0) << "no report added";

    EXPECT_TRUE(stored(usersAccounts) == before) << "the users' report stays as it was";
    EXPECT_EQ(names(QStringLiteral("reportsdef")), (QStringList{"Accounts", "Directory", "History", "Kept copy"}));
    const qint32 factory = count(QStringLiteral("SELECT id FROM reportsdef WHERE Name = 'Accounts'"));
    ReportDefinition shipped = accounts;
    shipped.isDefault = false;
    EXPECT_TRUE(stored(RestoreFactoryReport(db(), factory, ReportRights::of(m_session.rights))) == shipped)
        << "Restore Reports offers the new layout";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef WHERE RptID NOT IN (SELECT id FROM reportsdef)")), 0);
    // Three reports of 8 rows make 24, and the added account number field makes 25. A copy renewed
    // without deleting its old rows would give more.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef")), 3 * (5 + 1 + 2) + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT reportset FROM sysinfo")), 2);
}

// One report of the office's own is enough to keep the set out of the reports table. The office
// defaults, stored under userid 0, stay unwritten too, since they would point to reports it does
// not hold.
TEST_P(FactoryReportSetTest, AnOfficeWithReportsOfItsOwnGetsTheFactoryCopiesOnly)
{
    addReport(QStringLiteral("Made before the set"), ReportGroupKind::Contact, 0);
    EXPECT_EQ(writeFactoryReports(db(), first), 3);
    EXPECT_EQ(names(QStringLiteral("reports")), QStringList{"Made before the set"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM options WHERE userid = 0")), 0) << "no defaults of reports it lacks";
}

TEST_P(FactoryReportSetTest, CopyDefaultReportsReplacesTheFactoryCopiesAlone)
{
    ASSERT_EQ(writeFactoryReports(db(), first), 3);
    addReport(QStringLiteral("Stale copy"), ReportGroupKind::Contact, 0, 0, QStringLiteral("reportsdef"));
    const FactoryReportSet shipped = setOf(4, {factoryDefinition("Directory", ReportGroupKind::Contact, 0)});
    // Unlike the update at logon, this clears the factory copies first: the stale copy and the two
    // reports absent from the new set go, with their rows, and 8 rows remain.
    CopyDefaultReports(db(), shipped);
    EXPECT_EQ(names(QStringLiteral("reportsdef")), QStringList{"Directory"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef")), 5 + 1 + 2);
    EXPECT_EQ(names(QStringLiteral("reports")), (QStringList{"Accounts", "Directory", "History"}));
    EXPECT_EQ(count(QStringLiteral("SELECT reportset FROM sysinfo")), 4);
}

TEST_P(FactoryReportSetTest, TheProgramsSetReads)
{
    const FactoryReportSet& set = factoryReportSet();
    EXPECT_GE(set.version, 1);
    // Files and reports are parallel lists: the report read from a file stands at the same index.
    // The run of the factory reports looks them up that way.
    ASSERT_EQ(set.reports.size(), set.files.size());
    QStringList contact;
    for (const ReportDefinition& d : set.reports)
        if (d.RptGroup == ReportGroupKind::Contact)
            contact << d.Name;
    EXPECT_EQ(contact, (QStringList{"Contact Commitments", "Contact Directory", "Contact History"}));
}

// The TEST_P cases above need this instantiation to run.
TAVRELL_BOTH_ENGINES(FactoryReportSetTest);
