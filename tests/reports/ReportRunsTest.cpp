/*
 * Tests how ReportRuns fills the reports menus and starts report runs, using reports and options
 * written to the test database. The fixture hands ReportRuns two callbacks: one stores the
 * parameters of a requested run in m_opened, the other answers from m_windowAvailable whether
 * reports can run. A test sets up reports, options and rights first, loads the changed group or
 * options again where needed, then makes the call and reads either the menu's actions or m_opened.
 * Menu tests compare whole lists of visible items, so an extra, missing or misplaced item fails as
 * well.
 */
#include "ReportGroupFixture.h"

#include "reports/model/FactoryReports.h"
#include "reports/model/ReportPeriods.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// GoogleTest builds a new fixture object for each test, so m_opened starts empty and
// m_windowAvailable starts true every time.
class ReportRunsTest : public test::ReportGroupTest {
protected:
    void SetUp() override
    {
        ReportGroupTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. It has to be
        // checked here before m_groups and m_options are dereferenced.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_runs = std::make_unique<ReportRuns>(
            *m_groups, *m_options,
            [this](std::shared_ptr<shell::ReportParameters> params) {
                // Sharing ownership keeps the parameters readable after the run call has returned.
                m_opened << params;
                return true;
            },
            [this] { return m_windowAvailable; });
        // Fixes the current day, so that an end date can be compared with 15 May 2025 whenever the
        // tests run.
        m_runs->setToday(QDate(2025, 5, 15));
    }

    /// What a user sees in the menu: the visible items' texts, with the tag after "=".
    static QStringList visibleItems(const shell::ReportMenus& menus)
    {
        QStringList items;
        for (QAction* a : menus.mnReports->actions()) {
            // Slots without a report are hidden but stay in the menu, so the action list can be
            // longer than what a user sees.
            if (!a->isVisible())
                continue;
            if (a->isSeparator())
                items << QStringLiteral("-");
            else
                items << a->text() + u'=' + a->data().toString();
        }
        return items;
    }

    // Both bounds are included and count from 0, while the names count from 1 with two digits.
    // slotItems(0, 2, ids) gives "Report 01=" with ids[0] up to "Report 03=" with ids[2], so ids
    // must hold more than "to" entries.
    static QStringList slotItems(int from, int to, const QList<qint32>& ids)
    {
        QStringList items;
        for (int i = from; i <= to; ++i)
            items << QStringLiteral("Report %1=%2").arg(i + 1, 2, 10, QChar(u'0')).arg(ids[i]);
        return items;
    }

    // The More Reports item carries no data, so nothing follows its "=". Its "&" is a real access
    // key and stays in the text.
    static QStringList moreReports() { return {QStringLiteral("-"), QStringLiteral("&More Reports...=")}; }

    std::unique_ptr<ReportRuns> m_runs;
    QList<std::shared_ptr<shell::ReportParameters>> m_opened;
    // The callback reads this through the fixture at each call, so a test can change it after
    // SetUp.
    bool m_windowAvailable = true;
    QWidget m_host;
};

} // namespace

TEST_P(ReportRunsTest, ViewMenuOfThreeReports)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 0, 3);
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Contact, 0, false);
    // Whether a submenu is offered depends on the visibility of its menuAction. The QMenu itself
    // is never opened here.
    EXPECT_TRUE(menus.mnReports->menuAction()->isVisible());
    EXPECT_EQ(visibleItems(menus), slotItems(0, 2, ids) + moreReports());
    // The count includes hidden slots but neither the separator nor More Reports: three reports
    // show and seven slots stay hidden.
    EXPECT_EQ(CountMenuItems(menus), 10);
    for (int i = 3; i < 10; ++i)
        EXPECT_FALSE(menus.mnShowReports[i]->isVisible()) << "slot " << i;
}

TEST_P(ReportRunsTest, ViewMenuWithoutTheReportSelectionOffersNoMoreReports)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 0, 2);
    // Set before the menu is filled, because filling decides whether the separator and More
    // Reports are shown.
    m_runs->setSelectionAvailable([] { return false; });
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Contact, 0, false);
    EXPECT_TRUE(menus.mnReports->menuAction()->isVisible()) << "its reports still run";
    EXPECT_EQ(visibleItems(menus), slotItems(0, 1, ids));
}

TEST_P(ReportRunsTest, ViewMenuOfFourteenReportsListsTen)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Project, 10, 14);
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Project, 0, false);
    // Reports 11 to 14 get no slot in this menu; the ten slots are a limit here, unlike in the
    // report window's menu.
    EXPECT_EQ(visibleItems(menus), slotItems(0, 9, ids) + moreReports());
    EXPECT_EQ(CountMenuItems(menus), 10);
}

TEST_P(ReportRunsTest, ReportWindowMenuOfThreeReports)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 0, 3);
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    // Both are switched on first, so the test proves that filling the menu for the report window
    // hides them and does not merely leave them as they were.
    menus.separator->setVisible(true);
    menus.moreReports->setVisible(true);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Contact, 0, true);
    EXPECT_EQ(CountMenuItems(menus), 10) << "no slot is added";
    EXPECT_EQ(visibleItems(menus), slotItems(0, 2, ids));
}

TEST_P(ReportRunsTest, ReportWindowMenuGrowsAndLaterHides)
{
    const QList<qint32> many = addReports(ReportGroupKind::Billing, 7, 14);
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Billing, 0, true);
    // The ten slots made with the menu grow by four to hold all fourteen reports.
    EXPECT_EQ(CountMenuItems(menus), 14);
    EXPECT_EQ(visibleItems(menus), slotItems(0, 13, many)) << "no separator, no More Reports";

    const qint32 a = addReport(QStringLiteral("A"), ReportGroupKind::Account, 15);
    const qint32 b = addReport(QStringLiteral("B"), ReportGroupKind::Account, 17);
    // The same menus object is filled again with a shorter list. Slots 3 to 14 must be hidden, or
    // reports of the billing group would remain on offer under the account group.
    m_runs->FillReportsMenu(menus, ReportGroupKind::Account, 0, true);
    // Slots once added are kept for later fills, so the count stays at 14 with only two visible.
    EXPECT_EQ(CountMenuItems(menus), 14);
    EXPECT_EQ(visibleItems(menus), (QStringList{QStringLiteral("A=%1").arg(a), QStringLiteral("B=%1").arg(b)}));
}

// "Smith & Jones" was listed as "Smith  Jones", its "&" taken for an access key.
TEST_P(ReportRunsTest, AReportsNameIsListedAsItStands)
{
    const qint32 id = addReport(QStringLiteral("Smith & Jones"), ReportGroupKind::Contact, 0);
    // Both kinds of menu are checked, since each must escape the name.
    for (const bool inReportWindow : {false, true}) {
        shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
        m_runs->FillReportsMenu(menus, ReportGroupKind::Contact, 0, inReportWindow);
        QAction* item = menus.mnShowReports[0];
        ASSERT_TRUE(item->isVisible()) << inReportWindow;
        // Qt derives iconText from the text by dropping access key marks and turning "&&" into
        // "&". An unescaped name would therefore lose its "&" here, while text() would still show
        // it.
        EXPECT_EQ(item->iconText(), QStringLiteral("Smith & Jones")) << inReportWindow << ": as the menu draws it";
        EXPECT_EQ(item->data().toString(), QString::number(id)) << inReportWindow;
    }
}

TEST_P(ReportRunsTest, EmptyGroupAndNoReportWindow)
{
    shell::ReportMenus menus = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(menus, ReportGroupKind::Product, 0, false);
    // An empty group still offers More Reports, so the user can reach the report selection from
    // it.
    EXPECT_EQ(visibleItems(menus), moreReports());

    addReports(ReportGroupKind::Contact, 0, 2);
    // The group now has two reports, so only the missing report window can be the reason for
    // hiding the menu.
    m_windowAvailable = false;
    shell::ReportMenus hidden = shell::ReportMenus::make(&m_host);
    m_runs->FillReportsMenu(hidden, ReportGroupKind::Contact, 0, false);
    EXPECT_FALSE(hidden.mnReports->menuAction()->isVisible()) << "reports that cannot run are not offered";
}

TEST_P(ReportRunsTest, PrintDefaultReportsTakesTheSavedPeriod)
{
    const QList<qint32> ids = addReports(ReportGroupKind::Contact, 0, 3);
    // A result of 0 tells the caller that no default was run, even though the group has reports.
    EXPECT_EQ(m_runs->PrintDefaultReports(ReportGroupKind::Contact, {QStringLiteral("Ann")}, {4}, true), 0)
        << "three reports and no saved defaults: nothing runs";
    EXPECT_TRUE(m_opened.isEmpty());

    // The third report is saved before the first, so the id check below also shows that the run
    // keeps the saved order and not the menu's.
    ASSERT_TRUE(m_options->SaveOption(1, QStringLiteral("Reports"), QStringLiteral("%1,%2").arg(ids[2]).arg(ids[0])));
    // The group is loaded again after the option is saved, so the run works from the new defaults.
    m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
    for (bool printOnly : {true, false}) {
        m_opened.clear();
        EXPECT_EQ(m_runs->PrintDefaultReports(ReportGroupKind::Contact, {QStringLiteral("Ann"), QStringLiteral("Bob")},
                                              {4, 5}, printOnly),
                  2);
        // The result counts reports, not requests: both defaults travel in one set of parameters,
        // and the callback is called once.
        ASSERT_EQ(m_opened.size(), 1);
        const shell::ReportParameters& p = *m_opened.first();
        EXPECT_EQ(p.PrintOnly, printOnly);
        // Aggregate follows PrintOnly: set when printing directly, clear when viewing.
        EXPECT_EQ(p.Aggregate, printOnly);
        EXPECT_EQ(p.ReportGroup, code(ReportGroupKind::Contact)) << "the window opens for the run's group";
        EXPECT_FALSE(p.ByUser);
        QList<int> reports;
        EXPECT_EQ(p.GetReportIDs(reports), 2);
        EXPECT_EQ(reports, (QList<int>{ids[2], ids[0]}));
        QStringList names;
        QList<int> items;
        EXPECT_EQ(p.GetItems(names, items), 2);
        EXPECT_EQ(items, (QList<int>{4, 5}));
        // No period is saved in this test. The run gets inception to date, which has a blank start
        // and ends at midnight of the day given to setToday.
        EXPECT_EQ(p.PeriodType, code(ReportPeriodKind::InceptionToDate));
        EXPECT_TRUE(shell::ReportParameters::isBlankStart(p.StartDate));
        EXPECT_EQ(p.EndDate, QDateTime(QDate(2025, 5, 15), QTime(0, 0)));
    }
}

TEST_P(ReportRunsTest, RunReportForItemsChecksTheReport)
{
    test::ScriptedMessages messages;
    const qint32 contact = addReport(QStringLiteral("Contacts"), ReportGroupKind::Contact, 0);
    const qint32 accounts = addReport(QStringLiteral("Accounts in contacts"), ReportGroupKind::Contact, 15);
    // The option holds the period kind and its first and last day. The checks below expect all
    // three parts unchanged, even though the end lies before the day set in SetUp.
    ASSERT_TRUE(m_options->SaveOption(SavedPeriodTag, QStringLiteral("Reports"), QStringLiteral("9,2025-01-01,2025-03-31")));
    m_options->LoadOptions(Me);

    EXPECT_TRUE(m_runs->RunReportForItems(ReportGroupKind::Contact, {QStringLiteral("Ann")}, {4}, contact));
    ASSERT_EQ(m_opened.size(), 1);
    QList<int> reports;
    EXPECT_EQ(m_opened[0]->GetReportIDs(reports), 1);
    EXPECT_EQ(reports, QList<int>{contact});
    EXPECT_EQ(m_opened[0]->PeriodType, 9);
    EXPECT_EQ(m_opened[0]->StartDate, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(m_opened[0]->EndDate, QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_FALSE(m_opened[0]->PrintOnly);

    // The right is taken away only after the first run, so the same ReportRuns must respect the
    // change at the next call.
    withoutRight(rightIndex(Right::Accounts));
    EXPECT_FALSE(m_runs->RunReportForItems(ReportGroupKind::Contact, {QStringLiteral("Ann")}, {4}, accounts));
    // value(0) yields an empty string when no message was shown, so the test then fails on the
    // comparison instead of reading past the list.
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("You do not have the rights to run the report \"Accounts in contacts\"."));
    // An id that matches no report is refused too, and the unchanged size of m_opened shows that
    // neither refusal reached the callback.
    EXPECT_FALSE(m_runs->RunReportForItems(ReportGroupKind::Contact, {QStringLiteral("Ann")}, {4}, 999999));
    EXPECT_EQ(m_opened.size(), 1);

    // A default the user may not run is left out of the run.
    ASSERT_TRUE(m_options->SaveOption(1, QStringLiteral("Reports"), QStringLiteral("%1,%2").arg(accounts).arg(contact)));
    m_groups->LoadReportGroup(ReportGroupKind::Contact, true);
    // Two defaults are saved but only the permitted one counts, so a refused report does not stop
    // the others.
    EXPECT_EQ(m_runs->PrintDefaultReports(ReportGroupKind::Contact, {QStringLiteral("Ann")}, {4}, false), 1);
}

TEST_P(ReportRunsTest, AGroupThatCannotBeLoadedIsShownAndRunsNothing)
{
    test::ScriptedMessages messages;
    const qint32 id = addReport(QStringLiteral("Broken"), ReportGroupKind::Contact, 0);
    // Written straight to the table, so that loading the group meets a font text whose second part
    // is not a number.
    db().Execute(QStringLiteral("UPDATE reports SET WhatIfFont = ? WHERE id = ?"), {QStringLiteral("Arial,ten,0,0"), id});
    EXPECT_EQ(m_runs->PrintDefaultReports(ReportGroupKind::Contact, {}, {}, false), 0);
    // Exactly one message must appear, and it must quote the stored text so that the faulty
    // setting can be found.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Arial,ten,0,0"))) << messages.texts()[0].toStdString();
    // The busy state must also end when loading fails.
    EXPECT_FALSE(messages.busy());
    EXPECT_TRUE(m_opened.isEmpty());
}

// What the bill editor's "Save and Print" and "Save and View" and the bills
// grid's print ask for: in a new office each client form is its group's
// default, so the bill's form runs at once instead of the report selection.
TEST_P(ReportRunsTest, ANewOfficePrintsEachBillsFormAtOnce)
{
    writeFactoryReports(db(), factoryReportSet());
    // The options are loaded after the factory reports are written, so that the defaults stored
    // with them are known before a group is loaded.
    m_options->LoadOptions(Me);
    const struct {
        ReportGroupKind group;
        const char* form;
    } forms[] = {{ReportGroupKind::Invoice, "Invoice"},
                 {ReportGroupKind::Estimate, "Estimate"},
                 {ReportGroupKind::TimeSheet, "Timesheet"},
                 {ReportGroupKind::Receipt, "Receipt"},
                 {ReportGroupKind::RetainerReceipt, "Retainer Receipt"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        m_opened.clear();
        m_groups->LoadReportGroup(f.group, true);
        for (bool printOnly : {true, false}) {
            EXPECT_EQ(m_runs->PrintDefaultReports(f.group, {QStringLiteral("Bill # 7")}, {7}, printOnly), 1);
        }
        // Printing comes first in the loop above, so first() is the print run and last() the view
        // run.
        ASSERT_EQ(m_opened.size(), 2);
        // The id is looked up by name and group together, so a report with the same name in
        // another group cannot be taken for the form.
        const qint32 form = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = ? AND RptGroup = ?"),
                                        {QString::fromLatin1(f.form), code(f.group)})
                                .toInt();
        QList<int> reports;
        EXPECT_EQ(m_opened.last()->GetReportIDs(reports), 1);
        EXPECT_EQ(reports, QList<int>{form});
        QStringList names;
        QList<int> items;
        m_opened.last()->GetItems(names, items);
        EXPECT_EQ(items, QList<int>{7}) << "the bill the editor saved";
        EXPECT_TRUE(m_opened.first()->PrintOnly) << "Save and Print";
        EXPECT_FALSE(m_opened.last()->PrintOnly) << "Save and View";
    }
}

// TEST_P cases run only when their suite is instantiated, so a new parameterised fixture needs a
// line like this as well.
TAVRELL_BOTH_ENGINES(ReportRunsTest);
