/*
 * Exercises the loading, caching, default selection, lookup, deletion and storing of report groups
 * against a database the fixture fills. A test first writes rows with addReport, then reads them
 * through m_groups->LoadReportGroup. That order matters, because a group already loaded is not
 * read again unless the load is forced. ScriptedMessages stands in for the user, recording the
 * texts shown and giving the answers queued beforehand. The parameterised tests run for the
 * parameters supplied by the macro on the last line, while the check of the group names needs no
 * database.
 */
#include "ReportGroupFixture.h"

#include "foundation/DbError.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportError.h"
#include "support/ScriptedMessages.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// GetStandards fills both lists in the group's own order, so comparing the names also checks the
// sorting; the ids are dropped. For the Other group the result is empty even when it holds a
// report.
QStringList groupNames(const ReportGroup& group)
{
    QStringList names;
    QList<qint32> ids;
    group.GetStandards(names, ids);
    return names;
}

// Gives the shared fixture a suite name of its own, which the TEST_P cases and the macro at the
// end of the file both have to use.
class ReportGroupsTest : public test::ReportGroupTest {};

} // namespace

TEST_P(ReportGroupsTest, TakesSharedOwnAndWorkgroupReportsInNameOrder)
{
    // The rows go in out of name order, so a load that merely kept the order of insertion would
    // fail. The last argument is the owner: 0 is shared, Me and Team are visible to the user, and
    // Colleague is not.
    addReport(QStringLiteral("Zeta shared"), ReportGroupKind::Contact, 0, 0);
    addReport(QStringLiteral("Alpha mine"), ReportGroupKind::Contact, 1, Me);
    addReport(QStringLiteral("beta team"), ReportGroupKind::Contact, 2, Team);
    addReport(QStringLiteral("Colleague's"), ReportGroupKind::Contact, 0, Colleague);
    addReport(QStringLiteral("Other group"), ReportGroupKind::Project, 10, Me);

    const ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Contact);
    EXPECT_EQ(group.GroupType(), ReportGroupKind::Contact);
    // "beta team" stands between "Alpha mine" and "Zeta shared", so the order ignores case; by
    // character code the lower-case b would come last. The colleague's report and the one of the
    // Project group are absent.
    EXPECT_EQ(groupNames(group), (QStringList{QStringLiteral("Alpha mine"), QStringLiteral("beta team"),
                                              QStringLiteral("Zeta shared")}));
}

TEST_P(ReportGroupsTest, PortfolioAndManagerialHoldOnlyTypesTheUserMayUse)
{
    // The right is taken away before the first load, since the filter on types works while a group
    // is being filled. The three reports below are of types that depend on Accounts.
    withoutRight(rightIndex(Right::Accounts));
    addReport(QStringLiteral("Open positions"), ReportGroupKind::Portfolio, 3);
    addReport(QStringLiteral("Screening"), ReportGroupKind::Managerial, 106);
    addReport(QStringLiteral("Account info"), ReportGroupKind::Account, 15);

    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Portfolio).Count(), 0);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Managerial).Count(), 0);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Account).Count(), 1)
        << "other groups hold the report; a run checks its type";
}

TEST_P(ReportGroupsTest, LoadsOnceAndAgainWhenForced)
{
    addReport(QStringLiteral("First"), ReportGroupKind::Billing, 7);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Billing).Count(), 1);
    // The second row reaches the table but not the group in memory, so the counts run 1, 1 and,
    // once the load is forced, 2.
    addReport(QStringLiteral("Second"), ReportGroupKind::Billing, 8);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Billing).Count(), 1) << "a loaded group reads nothing";
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Billing, true).Count(), 2);
    EXPECT_TRUE(m_groups->isLoaded(ReportGroupKind::Billing));
    EXPECT_FALSE(m_groups->isLoaded(ReportGroupKind::Daily));
    // A kind outside the known ones throws instead of returning an empty group.
    EXPECT_THROW(m_groups->LoadReportGroup(ReportGroupKind{17}), ReportError);
}

TEST_P(ReportGroupsTest, DefaultsTexts)
{
    // Cases speak of positions because the ids are not known until the rows are inserted. The loop
    // turns both the saved text and the expected list into ids.
    struct Case {
        const char* name;
        const char* saved;  // nullptr: none saved
        int reports;
        QList<int> expected;  // positions 1.. of the group's reports
    };
    const Case cases[] = {
        {"one report, nothing saved", nullptr, 1, {1}},
        {"two reports, nothing saved", nullptr, 2, {}},
        {"saved order kept", "2,1", 3, {2, 1}},
        {"empty part skipped", "1,,3", 3, {1, 3}},
        {"trailing comma skipped", "2,", 3, {2}},
        {"not a number skipped", "x,3", 3, {3}},
        {"deleted report skipped", "999999,1", 3, {1}},
    };
    // A fresh group for each case keeps its reports and its saved option apart from those of the
    // others. The seven cases use the groups 8 to 14.
    int group = 8;
    for (const Case& c : cases) {
        const ReportGroupKind kind{group++};
        m_groups->clear();
        QList<qint32> ids;
        for (int i = 1; i <= c.reports; ++i)
            ids << addReport(QStringLiteral("R%1").arg(i), kind, 32);
        // Positions become the ids of this case's reports.
        QStringList parts = c.saved ? QString::fromLatin1(c.saved).split(u',') : QStringList();
        // With ids 41, 42 and 43, "2,1" becomes "42,41". Parts that are no position stay as they
        // are: the empty part and "x" fail toInt, and 999999 is out of range, so they reach the
        // loader as the bad entries under test.
        for (QString& part : parts) {
            bool ok = false;
            const int position = part.toInt(&ok);
            if (ok && position >= 1 && position <= c.reports)
                part = QString::number(ids[position - 1]);
        }
        const QString saved = parts.join(u',');
        // A null pointer means that no option is written at all, which is a different state from
        // an empty saved text.
        if (c.saved) {
            ASSERT_TRUE(m_options->SaveOption(code(kind), QStringLiteral("Reports"), saved));
        }
        const ReportGroup& loaded = m_groups->LoadReportGroup(kind);
        // The -1 put in beforehand shows that GetDefaults replaces the list's contents rather than
        // appending to them.
        QList<qint32> defaults{-1};
        const int n = loaded.GetDefaults(defaults);
        QList<qint32> expected;
        for (int position : c.expected)
            expected << ids[position - 1];
        EXPECT_EQ(n, expected.size()) << c.name << " (" << loaded.Defaults.toStdString() << ")";
        if (!expected.isEmpty()) {
            EXPECT_EQ(defaults, expected) << c.name;
        }
    }
}

TEST_P(ReportGroupsTest, EmptyGroupKeepsDefaultsEmptyAndOtherGroupHasNone)
{
    // Option group 1 is Contact. It has no reports here, so the saved "5" names nothing and must
    // not survive as a default.
    ASSERT_TRUE(m_options->SaveOption(1, QStringLiteral("Reports"), QStringLiteral("5")));
    EXPECT_TRUE(m_groups->LoadReportGroup(ReportGroupKind::Contact).Defaults.isEmpty());

    const qint32 id = addReport(QStringLiteral("Retainer Book"), ReportGroupKind::Other, 45);
    const ReportGroup& other = m_groups->LoadReportGroup(ReportGroupKind::Other);
    // A single report becomes the default text even in Other, yet GetDefaults and GetStandards
    // offer nothing for that group. They differ in what they do to the caller's lists: the first
    // leaves them alone, the second empties them.
    EXPECT_EQ(other.Defaults, QString::number(id));
    QList<qint32> defaults{77};
    EXPECT_EQ(other.GetDefaults(defaults), 0);
    EXPECT_EQ(defaults, QList<qint32>{77}) << "left untouched";
    QStringList names{QStringLiteral("x")};
    QList<qint32> ids{1};
    EXPECT_EQ(other.GetStandards(names, ids), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(other.Count(), 1);
}

TEST_P(ReportGroupsTest, ItemByPositionOrId)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Product, 14, 2);
    const ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Product);
    // Item takes one number in two senses: 1 and 2 count from the start of the group, and a number
    // that is no position is looked up as an id.
    EXPECT_EQ(group.Item(1).id(), ids[0]);
    EXPECT_EQ(group.Item(2).id(), ids[1]);
    EXPECT_EQ(group.Item(ids[1]).Name(), QStringLiteral("Report 02")) << "an id that is no position";
    EXPECT_EQ(group.ItemByID(ids[0]).Name(), QStringLiteral("Report 01"));
    // 999999 is neither a position nor an id here, and both lookups throw, so callers need no
    // check for a null result.
    EXPECT_THROW(group.ItemByID(999999), ReportError);
    EXPECT_THROW(group.Item(999999), ReportError);
}

TEST_P(ReportGroupsTest, DeleteAsksFirst)
{
    test::ScriptedMessages messages;
    const QList<qint32> ids = addReports(ReportGroupKind::Account, 15, 2);
    // A row in the controls table shows whether Delete also removes what belongs to the report,
    // not just its row in reports.
    db().Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ctltype) VALUES (?, 0)"), {ids[0]});
    ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Account);

    // The answer has to be queued before the call, because Delete asks from within and returns
    // false on No with the group and the tables unchanged.
    messages.answer(vbNo);
    EXPECT_FALSE(group.Delete(ids[0]));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure you want to permanently delete Report 01?")});
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {ids[0]}).toInt(), 1);

    messages.answer(vbYes);
    EXPECT_TRUE(group.Delete(ids[0]));
    EXPECT_EQ(group.Count(), 1);
    EXPECT_FALSE(group.contains(ids[0]));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {ids[0]}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports WHERE id = ?"), {ids[0]}).toInt(), 0);
    // The neighbouring report must still be there, which catches a delete that reaches beyond the
    // one id.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports WHERE id = ?"), {ids[1]}).toInt(), 1);
}

// A report window lays out and prints the report it ran from the group's
// definition, also after Select Report deleted that report or Restore Reports
// read the group again: the definitions live on out of the group's lists, so
// that the pages laid out behind the first do not read a destroyed one.
TEST_P(ReportGroupsTest, DefinitionsRunFromOutliveTheirDeleteAndAReload)
{
    test::ScriptedMessages messages;
    const QList<qint32> ids = addReports(ReportGroupKind::Account, 15, 3);
    ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Account);
    // A QPointer turns null when its object is destroyed, so the test can ask whether the
    // definition still lives without touching freed memory.
    const QPointer<ReportDef> deleted = &group.ItemByID(ids[0]);
    messages.answer(vbYes);
    ASSERT_TRUE(group.Delete(ids[0]));
    EXPECT_FALSE(group.contains(ids[0]));
    EXPECT_EQ(group.Count(), 2);
    // ASSERT stops the test here if the object is gone, before the next line dereferences it.
    ASSERT_FALSE(deleted.isNull());
    EXPECT_EQ(deleted->Name(), QStringLiteral("Report 01"));

    const QPointer<ReportDef> kept = &group.ItemByID(ids[1]);
    ReportGroup& reloaded = m_groups->LoadReportGroup(ReportGroupKind::Account, true);
    EXPECT_EQ(reloaded.Count(), 2);
    // As long as the old definition is alive no new object can have its address, so different
    // addresses mean that the reload built a new one.
    EXPECT_NE(&reloaded.ItemByID(ids[1]), kept.data()) << "read again";
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->Name(), QStringLiteral("Report 02"));
    EXPECT_FALSE(deleted.isNull());
}

// One report that cannot be read costs the user that report only: it is
// named in one message and the rest of its group loads.
TEST_P(ReportGroupsTest, AnUnreadableReportIsLeftOutAndTheGroupLoads)
{
    test::ScriptedMessages messages;
    addReport(QStringLiteral("Alpha"), ReportGroupKind::Contact, 0);
    const qint32 broken = addReport(QStringLiteral("Broken"), ReportGroupKind::Contact, 0);
    addReport(QStringLiteral("Zeta"), ReportGroupKind::Contact, 0);
    // The font is spoiled directly in the table: "ten" stands where the load cannot make sense of
    // it.
    db().Execute(QStringLiteral("UPDATE reports SET WhatIfFont = ? WHERE id = ?"), {QStringLiteral("Arial,ten,0,0"), broken});

    const ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Contact);
    EXPECT_EQ(groupNames(group), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta")}));
    EXPECT_FALSE(group.contains(broken));
    // The size is asserted before first() is called, which must not be used on an empty list.
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("The report \"Broken\" has a font that cannot be read")))
        << messages.texts().first().toStdString();
    EXPECT_FALSE(messages.busy());
    // The group counts as loaded despite the gap, so a later unforced load does not read the bad
    // row again.
    EXPECT_TRUE(m_groups->isLoaded(ReportGroupKind::Contact));
}

// A face name with a comma would be stored in a form the next load refuses:
// the save says so and writes nothing, and the group stays readable.
TEST_P(ReportGroupsTest, AFontNameWithACommaIsRefusedAtSave)
{
    test::ScriptedMessages messages;
    addReport(QStringLiteral("Alpha"), ReportGroupKind::Contact, 0);
    ReportDef report(db());
    report.setName(QStringLiteral("Fonts"));
    report.setReportGroup(ReportGroupKind::Contact);
    // The stored font is a text with commas between its parts, as in "Arial,ten,0,0". This name
    // would split in two and push " Light" into the place of the next part.
    report.WhatIfFont.name = QStringLiteral("Gill Sans, Light");
    // The refusal comes back as false together with a message, not as an exception.
    EXPECT_FALSE(report.Save(true, {}));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("\"Gill Sans, Light\""))) << messages.texts().first().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = ?"), {QStringLiteral("Fonts")}).toInt(), 0);
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact).Count(), 1);
}

TEST(ReportGroupNames, NamesAndProjectTerm)
{
    const QStringList names = GetReportGroupNames(QStringLiteral("Engagement"));
    ASSERT_EQ(names.size(), ReportGroupCount);
    EXPECT_EQ(names[0], QStringLiteral("Internal"));
    // Index 2 is the Project group, whose name is the term passed in; the other names checked here
    // are fixed.
    EXPECT_EQ(names[2], QStringLiteral("Engagement"));
    EXPECT_EQ(names[14], QStringLiteral("Retainer Rcpt"));
    EXPECT_EQ(names[16], QStringLiteral("Trade Blotter"));
    EXPECT_EQ(ReportGroupTab(ReportGroupKind::Managerial), 7);
    EXPECT_EQ(ReportGroupTab(ReportGroupKind::Internal), -1);
}

TEST_P(ReportGroupsTest, AnEditCopyIsApartUntilTheGroupTakesItStored)
{
    const qint32 id = addReport(QStringLiteral("Original"), ReportGroupKind::Contact, 0, Me);
    ReportGroup& group = m_groups->LoadReportGroup(ReportGroupKind::Contact);
    ReportDef& cached = group.ItemByID(id);
    // The margin is changed in memory and not saved, so finding 1 in the copy shows that EditCopy
    // takes the object's present state instead of reading the row again.
    cached.TopMargin = 1;

    std::unique_ptr<ReportDef> copy = cached.EditCopy();
    EXPECT_EQ(copy->id(), id);
    EXPECT_EQ(copy->TopMargin, 1);
    copy->setName(QStringLiteral("Edited"));
    copy->TopMargin = 2;
    int at = -1;
    copy->AddSection({.Height = 300}, at);
    EXPECT_EQ(cached.Name(), QStringLiteral("Original"));
    EXPECT_EQ(cached.TopMargin, 1);
    EXPECT_EQ(cached.NumSections(), 0);

    // Stored, the copy goes back into the same object: holders of it see the stored version.
    test::ScriptedMessages messages;
    // Save comes before Store, since the group is to take over a version the database already has.
    // Store receives the ownership, so copy must not be used afterwards.
    ASSERT_TRUE(copy->Save(false, {}));
    group.Store(std::move(copy));
    EXPECT_EQ(&group.ItemByID(id), &cached);
    EXPECT_EQ(group.Count(), 1);
    EXPECT_EQ(cached.Name(), QStringLiteral("Edited"));
    EXPECT_EQ(cached.TopMargin, 2);
    EXPECT_EQ(cached.StartLoad(), 0);
    EXPECT_EQ(cached.NumSections(), 1);
    // It saves again as the version stored, without "Changes Detected".
    EXPECT_TRUE(cached.Save(false, {}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // A report the group does not hold is added.
    auto fresh = std::make_unique<ReportDef>(db());
    fresh->setName(QStringLiteral("New one"));
    fresh->setReportGroup(ReportGroupKind::Contact);
    ASSERT_TRUE(fresh->Save(true, {}));
    // The id is read after Save and before the move, because fresh no longer holds the report once
    // the group has taken it.
    const qint32 freshId = fresh->id();
    group.Store(std::move(fresh));
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(group.ItemByID(freshId).Name(), QStringLiteral("New one"));
}

// Supplies the parameters for the TEST_P cases above; without such an instantiation their bodies
// would not run.
TAVRELL_BOTH_ENGINES(ReportGroupsTest);
