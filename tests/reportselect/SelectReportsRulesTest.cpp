/*
 * Checks the rules behind the report selection window without opening it: which groups a user
 * sees, who may change a report, how a period is validated and saved, and when the run commands
 * are offered. Most tests walk a table of named cases and print the case name on failure, so a new
 * rule is usually one more row. The last fixture needs a database, because turning a saved list
 * into report items depends on stored owners and on what the user may see.
 */
#include "reports/model/ReportPeriods.h"
#include "reports/window/SelectReportsRules.h"
#include "foundation/Rights.h"
#include "foundation/Visibility.h"
#include "support/DbFixture.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Turns the right numbers of a case row into the rights object the rules take; a number left out
// of the row is a right not held.
ReportRights rightsOf(std::initializer_list<int> held)
{
    return ReportRights::granting(held);
}

TEST(SelectReportsRules, GroupsFollowTheRights)
{
    struct Case {
        const char* name;
        ReportGroupKind group;
        // The number lists stay valid while the table lives: initialising an initializer_list
        // member within the braces extends its array's life, as binding a reference would. Filling
        // a Case by later assignment would not do so.
        std::initializer_list<int> rights;
        bool visible;
    };
    // The rows fix which number opens which group: 0 contacts, 1 accounts, 2 billing, 3 projects,
    // 4 the planner. Right 6 alone does not open the blotter, it takes 1 as well. Other needs no
    // right, and Internal stays shut even with every number listed here.
    const Case cases[] = {
        {"contact with contacts", ReportGroupKind::Contact, {0}, true},
        {"contact without", ReportGroupKind::Contact, {1, 2, 3, 4, 6}, false},
        {"project with projects", ReportGroupKind::Project, {3}, true},
        {"invoice with billing", ReportGroupKind::Invoice, {2}, true},
        {"invoice without", ReportGroupKind::Invoice, {0, 1}, false},
        {"other always", ReportGroupKind::Other, {}, true},
        {"managerial with accounts", ReportGroupKind::Managerial, {1}, true},
        {"daily with planner", ReportGroupKind::Daily, {4}, true},
        {"blotter with products only", ReportGroupKind::TradeBlotter, {6}, false},
        {"blotter with products and accounts", ReportGroupKind::TradeBlotter, {6, 1}, true},
        {"internal never", ReportGroupKind::Internal, {0, 1, 2, 3, 4, 5, 6}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanViewReportGroup(c.group, rightsOf(c.rights)), c.visible) << c.name;
}

// A visible group is returned unchanged; otherwise the search stays within the group's own range.
// Invoice with rights 0 and 1 therefore gives nothing, although those rights open contact and
// account groups, which belong to the other range.
TEST(SelectReportsRules, AGroupOutOfSightGivesTheFirstVisibleOfItsRange)
{
    struct Case {
        const char* name;
        ReportGroupKind group;
        std::initializer_list<int> rights;
        std::optional<ReportGroupKind> shown;
    };
    const Case cases[] = {
        {"visible stays", ReportGroupKind::Account, {1}, ReportGroupKind::Account},
        {"contact without right 0: project", ReportGroupKind::Contact, {3}, ReportGroupKind::Project},
        {"contact with no rights: other", ReportGroupKind::Contact, {}, ReportGroupKind::Other},
        {"invoice without billing: daily", ReportGroupKind::Invoice, {4}, ReportGroupKind::Daily},
        {"invoice with nothing of 9-14", ReportGroupKind::Invoice, {0, 1}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleReportGroup(c.group, rightsOf(c.rights)), c.shown) << c.name;
}

// Rights 74 and 75 cover personal and global reports. Owner 0 marks a global report, another owner
// a personal one. Either right allows creating, but changing needs the one that matches the owner:
// with 75 alone, the report of owner 5 cannot be changed. Restoring follows 75.
TEST(SelectReportsRules, ChangingAReportNeedsTheRightOfItsOwnersKind)
{
    struct Case {
        const char* name;
        bool personal, global;
        int owner;
        bool create, change;
    };
    const Case cases[] = {
        {"74 only, personal report", true, false, 5, true, true},
        {"74 only, global report", true, false, 0, true, false},
        {"75 only, personal report", false, true, 5, true, false},
        {"75 only, global report", false, true, 0, true, true},
        {"neither", false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        const ReportMaintenanceRights rights{.personal = c.personal, .global = c.global};
        EXPECT_EQ(rights.canCreate(), c.create) << c.name;
        EXPECT_EQ(rights.canChange(c.owner), c.change) << c.name;
        EXPECT_EQ(rights.canRestore(), c.global) << c.name;
    }
}

// The wording is compared to the letter, including the double space and the \r line breaks. The
// ampersands in the captions mark access keys, so moving one changes the keyboard shortcut and not
// just the look.
TEST(SelectReportsRules, TheAggregateQuestionNamesTheItems)
{
    const QString contacts = AggregateQuestion(ReportItemKind::Contacts);
    EXPECT_EQ(contacts, QStringLiteral("You have selected multiple Contacts for report printing.  Would you like to "
                                       "aggregate these \rContacts into one report or print a separate report for "
                                       "each Contact?\r\rClick \"Yes\" to aggregate, \"No\" to print one per Contact"));
    // A name passed by the caller replaces the kind's own and is put in the plural: "Matter"
    // becomes "Matters".
    EXPECT_TRUE(AggregateQuestion(ReportItemKind::Projects, QStringLiteral("Matter")).contains(u"multiple Matters"));
    EXPECT_EQ(ReportItemCaption(ReportItemKind::BillingAccounts),
              QStringLiteral("Se&lect Billing Account(s) for Reporting"));
    EXPECT_EQ(ReportItemCaption(ReportItemKind::RetainerBook), QStringLiteral("Select Retainer &Book for Reporting"));
}

TEST(SelectReportsRules, AUserDefinedPeriodIsChecked)
{
    struct Case {
        const char* name;
        QDate start, end;
        PeriodProblem problem;
    };
    // Where both dates are at fault the start is reported first: 9999-12-31 on both sides gives
    // BadStart. A start equal to the end is a valid period of one day. The last day itself is
    // refused on either side, while 9999-12-30 is still accepted as an end.
    const Case cases[] = {
        {"empty start", {}, QDate(2025, 1, 1), PeriodProblem::BadStart},
        {"empty end", QDate(2025, 1, 1), {}, PeriodProblem::BadEnd},
        {"start after end", QDate(2025, 2, 2), QDate(2025, 2, 1), PeriodProblem::StartAfterEnd},
        {"same day", QDate(2025, 2, 1), QDate(2025, 2, 1), PeriodProblem::None},
        {"an end on the last day a date holds", QDate(2025, 1, 1), QDate(9999, 12, 31), PeriodProblem::BadEnd},
        {"an end the day before", QDate(2025, 1, 1), QDate(9999, 12, 30), PeriodProblem::None},
        {"a start on the last day", QDate(9999, 12, 31), QDate(9999, 12, 31), PeriodProblem::BadStart},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUserPeriod(c.start, c.end), c.problem) << c.name;
    EXPECT_EQ(PeriodProblemMessage(PeriodProblem::StartAfterEnd),
              QStringLiteral("Begin Date cannot be later than End Date"));
}

// An id that is no longer in the list is passed over and the rest are kept in the order of the
// defaults, not of the list: {3, 99, 1} against {1, 2, 3} gives {3, 1}.
TEST(SelectReportsRules, AStaleDefaultDoesNotStopTheLaterOnes)
{
    EXPECT_EQ(DefaultReportsToMark({99, 2, 3}, {1, 2, 3}), (QList<qint32>{2, 3}));
    EXPECT_EQ(DefaultReportsToMark({3, 99, 1}, {1, 2, 3}), (QList<qint32>{3, 1}));
    EXPECT_TRUE(DefaultReportsToMark({99}, {}).isEmpty());
}

TEST(SelectReportsRules, RunCommandsFollowTheChoice)
{
    struct Case {
        const char* name;
        RunCommandInputs in;
        RunCommandState state;
    };
    // Fields a row leaves out keep their defaults. The retainer book runs even with an empty list.
    // Elsewhere a selected report also needs either items or a chosen employee. Without items the
    // commands are disabled in the standard set but hidden for an invoice in the advanced set.
    const Case cases[] = {
        {"empty list", {.listEmpty = true}, RunCommandState::Disabled},
        {"empty list, retainer book", {.listEmpty = true, .retainerShown = true}, RunCommandState::Enabled},
        {"report not selected", {.currentSelected = false, .itemCount = 1}, RunCommandState::Disabled},
        {"contacts with items", {.currentSelected = true, .itemCount = 2}, RunCommandState::Enabled},
        {"contacts without items", {.currentSelected = true, .itemCount = 0}, RunCommandState::Disabled},
        {"employee chosen",
         {.currentSelected = true, .specificItems = false, .employeeChosen = true},
         RunCommandState::Enabled},
        {"managerial, specific, no items",
         {.group = ReportGroupKind::Managerial, .currentSelected = true, .itemCount = 0},
         RunCommandState::Disabled},
        {"managerial, employee",
         {.group = ReportGroupKind::Managerial, .currentSelected = true, .specificItems = false, .employeeChosen = true},
         RunCommandState::Enabled},
        {"invoice with items",
         {.group = ReportGroupKind::Invoice, .advancedSet = true, .currentSelected = true, .itemCount = 1},
         RunCommandState::Enabled},
        {"invoice without items",
         {.group = ReportGroupKind::Invoice, .advancedSet = true, .currentSelected = true},
         RunCommandState::Hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(RunCommandsState(c.in)), int(c.state)) << c.name;
}

// The member is built before the test body runs, so it holds the default locale as it was.
// TearDown puts it back even when an expectation fails, otherwise later tests would read dates in
// the British order.
class SavedPeriodLocaleTest : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(m_previous); }
    QLocale m_previous;
};

TEST_F(SavedPeriodLocaleTest, IsWrittenIsoAndReadInTheOlderRegionalFormToo)
{
    // Under the British locale 31/01/2025 reads only as day first, and the ISO form must read the
    // same whatever the locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct Case {
        const char* name;
        QString text;
        QDate start, end;
    };
    const Case cases[] = {
        {"iso", QStringLiteral("9,2025-01-31,2025-06-30"), QDate(2025, 1, 31), QDate(2025, 6, 30)},
        {"day first", QStringLiteral("9,31/01/2025,30/06/2025"), QDate(2025, 1, 31), QDate(2025, 6, 30)},
        {"empty start", QStringLiteral("9,,30/06/2025"), QDate(), QDate(2025, 6, 30)},
    };
    for (const Case& c : cases) {
        // Starts as 0, which is not the user defined kind (9), so a parse that leaves the kind
        // untouched is noticed.
        ReportPeriodKind kind{};
        QDateTime start;
        QDateTime end;
        ParseSavedPeriod(c.text, kind, start, end);
        EXPECT_EQ(kind, ReportPeriodKind::UserDefined) << c.name;
        EXPECT_EQ(start.date(), c.start) << c.name;
        EXPECT_EQ(end.date(), c.end) << c.name;
    }
    // The text is the kind's number and the two dates, joined by commas. Writing uses ISO although
    // the British locale is still in force, so the saved text does not depend on who reads it.
    EXPECT_EQ(SavedPeriodText(ReportPeriodKind::UserDefined, QDateTime(QDate(2025, 1, 31), QTime(0, 0)),
                              QDateTime(QDate(2025, 6, 30), QTime(0, 0))),
              QStringLiteral("9,2025-01-31,2025-06-30"));
}

class ReportItemsOfListTest : public test::DbTest {};

// Two owners, 5 and 9, have one client and one account each, and both lists hold the records of
// both. The same list then gives one or two items depending on the visibility passed in.
TEST_P(ReportItemsOfListTest, GivesTheListsRecordsAsItems)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int mine = qint32(db().insertReturningKey("INSERT INTO clients (userid, Name, Surname) VALUES (5, 'Ann', 'Ames')", {}));
    const int theirs =
        qint32(db().insertReturningKey("INSERT INTO clients (userid, Name, Surname) VALUES (9, 'Bob', 'Burr')", {}));
    // An account has no user of its own here: it belongs to a client through ownerid, and that
    // client's userid decides who sees it.
    const int acct = qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (2, ?, 'A-1')", {mine}));
    const int hidden =
        qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum) VALUES (2, ?, 'B-1')", {theirs}));
    // The list types, 0 for contacts and 2 for accounts, are the numbers passed to the calls below
    // as the third argument.
    const int contacts = qint32(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID) VALUES ('People', 0, 5)", {}));
    const int accounts = qint32(db().insertReturningKey(
        "INSERT INTO lists (ListName, ListType, UserID) VALUES ('Books', 2, 5)", {}));
    for (int id : {mine, theirs})
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {contacts, id});
    for (int id : {acct, hidden})
        db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, ?, 0)", {accounts, id});

    // Both lists are reused by the calls without being cleared; the exact comparisons therefore
    // also check that each call replaces the earlier content instead of adding to it.
    QStringList names;
    QList<int> ids;
    EXPECT_EQ(ReportItemsOfList(db(), contacts, 0, ReportItemKind::Contacts, Visibility::owners({5}), names, ids), 1);
    EXPECT_EQ(ids, QList<int>{mine});
    EXPECT_EQ(names, QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(ReportItemsOfList(db(), accounts, 2, ReportItemKind::InvestmentAccounts, Visibility::everyone(), names, ids),
              2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A-1"), QStringLiteral("B-1")}));
    EXPECT_EQ(ReportItemsOfList(db(), accounts, 2, ReportItemKind::InvestmentAccounts, Visibility::owners({5}), names, ids),
              1);
    EXPECT_EQ(ids, QList<int>{acct});
    // The contacts behind an account list are its owners.
    EXPECT_EQ(ReportItemsOfList(db(), accounts, 2, ReportItemKind::Contacts, Visibility::everyone(), names, ids), 2);
    EXPECT_EQ(ids, (QList<int>{mine, theirs}));
}

TAVRELL_BOTH_ENGINES(ReportItemsOfListTest);

} // namespace
