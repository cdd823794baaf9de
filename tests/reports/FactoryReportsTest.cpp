/*
 * Checks how factory reports travel between the factory tables reportsdef and rptcntlsdef and the
 * live tables reports and rptcntls. The restore tests write rows into the factory tables, restore
 * them through RestoreFactoryReport or the restore dialog, and then count or read the live rows
 * with SQL. One test goes the other way and lets the first-run setup fill the factory tables from
 * the live ones. The parameterised tests take their database, session and report groups from the
 * base fixture. The last test uses no database and measures whether a column of a shipped report
 * is wide enough for its dates.
 */
#include "ReportGroupFixture.h"

#include "foundation/DbError.h"
#include "foundation/FirstRun.h"
#include "foundation/RecSet.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportError.h"
#include "reports/model/ui/frmReportRestore.h"
#include "reports/render/TextMeasure.h"
#include "foundation/DateText.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"
#include "support/WidgetFixture.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

class FactoryReportsTest : public test::ReportGroupTest {
protected:
    /// A factory report with `rows` control rows (one of them with Nulls).
    qint32 addFactory(const QString& name, ReportGroupKind group, int type, int rows)
    {
        // The last argument sends the header to the factory table; calls that leave it out, as in
        // the first-run test, write to the live reports table.
        const qint32 id = addReport(name, group, type, 0, QStringLiteral("reportsdef"));
        // Gives the header values the restore test can recognise in the copy. Author is Null to
        // show what happens to Null header text, and 0.5 is exact in binary, so the margin can be
        // compared with plain equality.
        db().Execute(QStringLiteral("UPDATE reportsdef SET Author = NULL, TopMargin = 0.5, WhatIfFont = ? WHERE id = ?"),
                     {QStringLiteral("Arial,10,1,255"), id});
        // Row 0 gets the Null text, so a report with zero rows has none. Widths climb by one from
        // 1440, which makes their sum reveal a lost or doubled row.
        for (int i = 0; i < rows; ++i)
            db().Execute(QStringLiteral("INSERT INTO rptcntlsdef (RptID, ctltype, Name, text, Width) VALUES (?, ?, ?, ?, ?)"),
                         {id, 2, QStringLiteral("ctl%1").arg(i), i == 0 ? QVariant() : QVariant(QStringLiteral("row %1").arg(i)),
                          1440 + i});
        return id;
    }

    int count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    // Worked out from the session on each call, so a right removed with withoutRight counts from
    // the next call on.
    ReportRights rights() const { return ReportRights::of(m_session.rights); }
};

} // namespace

TEST_P(FactoryReportsTest, ListsTheGroupsReportsTheUserMayUse)
{
    addFactory(QStringLiteral("Contact Information"), ReportGroupKind::Contact, 0, 0);
    addFactory(QStringLiteral("History"), ReportGroupKind::Contact, 1, 0);
    addFactory(QStringLiteral("Account kind in contacts"), ReportGroupKind::Contact, 15, 0);
    addFactory(QStringLiteral("Project"), ReportGroupKind::Project, 10, 0);
    // Two of the four reports must drop out for different reasons: the one of type 15 sits in the
    // right group but needs the Accounts right, while "Project" belongs to another group.
    withoutRight(rightIndex(Right::Accounts));

    QStringList names;
    for (const FactoryReport& r : LoadReportsforRestore(db(), ReportGroupKind::Contact, rights()))
        names << r.name + u'|' + r.description;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Contact Information|Contact Information described"),
                                  QStringLiteral("History|History described")}));
}

TEST_P(FactoryReportsTest, RestoreCopiesHeaderAndRowsAsANewReport)
{
    const qint32 factory = addFactory(QStringLiteral("Holdings"), ReportGroupKind::Portfolio, 54, 3);
    const qint32 first = RestoreFactoryReport(db(), factory, rights());
    // Restoring the same factory report again must neither overwrite nor reuse the first copy,
    // although both carry the same name.
    const qint32 second = RestoreFactoryReport(db(), factory, rights());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second) << "a second restore adds a second report";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = 'Holdings'")), 2);

    auto header = db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {first});
    ASSERT_FALSE(header->eof());
    EXPECT_EQ(header->Cols(QStringLiteral("RptType")).toInt(), 54);
    EXPECT_EQ(header->Cols(QStringLiteral("RptGroup")).toInt(), 6);
    EXPECT_EQ(header->Cols(QStringLiteral("Description")).toString(), QStringLiteral("Holdings described"));
    EXPECT_EQ(header->Cols(QStringLiteral("TopMargin")).toDouble(), 0.5);
    EXPECT_EQ(header->Cols(QStringLiteral("WhatIfFont")).toString(), QStringLiteral("Arial,10,1,255"));
    // Compared inside SQL because a Null would not match Author = '', whereas toString() on the
    // fetched value would read as empty in both cases.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE id = ? AND Author = ''"), {first}), 1)
        << "a Null text of the header is copied as empty text";

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {first}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND text IS NULL"), {first}), 1)
        << "the rows keep their Nulls";
    // The three widths are 1440, 1441 and 1442, so the sum is 1440 * 3 + 3 = 4323. Asking for the
    // second copy also shows that its rows hang on its own header.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(Width) FROM rptcntls WHERE RptID = ?"), {second}), 1440 * 3 + 3);
    // The factory rows are copied, not moved; otherwise a later restore would find nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef WHERE RptID = ?"), {factory}), 3);
}

TEST_P(FactoryReportsTest, HeaderAloneMissingReportAndForbiddenType)
{
    const qint32 bare = addFactory(QStringLiteral("Bare"), ReportGroupKind::Contact, 0, 0);
    const qint32 restored = RestoreFactoryReport(db(), bare, rights());
    ASSERT_GT(restored, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {restored}), 0);

    // An unknown id is reported by returning 0, unlike the forbidden type below, which throws.
    EXPECT_EQ(RestoreFactoryReport(db(), 999999, rights()), 0);

    const qint32 accounts = addFactory(QStringLiteral("Accounts"), ReportGroupKind::Account, 15, 1);
    withoutRight(rightIndex(Right::Accounts));
    EXPECT_THROW(RestoreFactoryReport(db(), accounts, rights()), ReportError);
    // The refusal must leave no header behind either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = 'Accounts'")), 0);
}

TEST_P(FactoryReportsTest, ARestoreThatFailsHalfWayLeavesNoHeader)
{
    const qint32 factory = addFactory(QStringLiteral("Invoice"), ReportGroupKind::Invoice, 27, 2);
    // Without this table the control rows cannot be written, though the header still could be. The
    // empty reports table afterwards shows that a header never outlives its failed rows.
    db().Execute(QStringLiteral("DROP TABLE rptcntls"));
    EXPECT_THROW(RestoreFactoryReport(db(), factory, rights()), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports")), 0);
}

TEST_P(FactoryReportsTest, FirstRunMakesTheFactoryCopies)
{
    const qint32 id = addReport(QStringLiteral("Shipped"), ReportGroupKind::Contact, 0);
    db().Execute(QStringLiteral("INSERT INTO rptcntls (RptID, ctltype, Name) VALUES (?, 3, 'Section 1')"), {id});
    // This row is already in the factory table and must be gone after the setup, which is why one
    // row is expected below and not two.
    addReport(QStringLiteral("Stale copy"), ReportGroupKind::Contact, 0, 0, QStringLiteral("reportsdef"));

    FirstRunSetup::copyFactoryReports(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef")), 1);
    // The factory copy keeps the id of the live report, so the control rows still match through
    // RptID.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reportsdef WHERE id = ? AND Name = 'Shipped'"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntlsdef WHERE RptID = ? AND Name = 'Section 1'"), {id}), 1);

    // The copy restores as a new report beside the shipped one.
    const qint32 restored = RestoreFactoryReport(db(), id, rights());
    EXPECT_NE(restored, id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ?"), {restored}), 1);
}

TEST_P(FactoryReportsTest, RestoreDialogCopiesTheSelectedReports)
{
    test::ScriptedMessages messages;
    addFactory(QStringLiteral("Contact Information"), ReportGroupKind::Contact, 0, 2);
    addFactory(QStringLiteral("History List"), ReportGroupKind::Contact, 1, 1);
    addReport(QStringLiteral("Mine"), ReportGroupKind::Contact, 0, Me);
    // Loads the group before the restore, so that the end of the test can tell the list already
    // held from one read again.
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact).Count(), 1);

    frmReportRestore dialog(db(), m_session);
    // The group has to be set before the load, which uses it to choose the reports. "Mine" stays
    // out of the list because it is a live report, not a factory one.
    dialog.nGroup = ReportGroupKind::Contact;
    dialog.LoadReportsforRestore();
    test::showActive(&dialog);
    QTreeWidget* list = dialog.reportList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("History List"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("History List described"));

    // Nothing selected: asked, finished, nothing added.
    messages.answer(vbYes);
    QTest::mouseClick(dialog.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("You are about to restore the select report(s).  Continue?"),
                                             QStringLiteral("Finished.")}));
    EXPECT_FALSE(dialog.bModified);

    // No: nothing happens.
    messages.clear();
    list->topLevelItem(1)->setSelected(true);
    messages.answer(vbNo);
    QTest::mouseClick(dialog.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_FALSE(dialog.bModified);

    messages.clear();
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the list itself.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    messages.answer(vbYes);
    QTest::mouseClick(dialog.restoreButton(), Qt::LeftButton);
    // value(1) yields an empty string when the second message is absent, so the check fails
    // instead of reading past the end.
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("Finished."));
    EXPECT_TRUE(dialog.bModified);
    EXPECT_FALSE(messages.busy());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = 'History List'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = 'Contact Information'")), 0);

    // Without the right to global reports nothing is restored.
    messages.clear();
    // The right goes while the dialog is open, so it has to be checked at the click. One message
    // appears, with no answer queued, and the count stays at 1.
    withoutRight(rightIndex(Right::CreateDeleteGlobalReports));
    QTest::mouseClick(dialog.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reports WHERE Name = 'History List'")), 1);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact).Count(), 1) << "not reloaded yet";
    // Passing true reads the group again and finds two reports: "Mine" and the restored "History
    // List".
    EXPECT_EQ(m_groups->LoadReportGroup(ReportGroupKind::Contact, true).Count(), 2);
}

// A description wider than the dialog shows cut, and the pointer over it
// reads it whole, as the report selection's list does; one stored with
// markup (by another workstation) reads as typed, not laid out as HTML.
TEST_P(FactoryReportsTest, ARestorableReportsCutDescriptionReadsWholeUnderThePointer)
{
    const qint32 id = addFactory(QStringLiteral("Contact Commitments"), ReportGroupKind::Contact, 0, 0);
    const QString descriptions[] = {
        QStringLiteral("The open commitments of each contact: date, time, type, text, priority and percent completed"),
        QStringLiteral("<h1>Commitments</h1><img src=\"missing.png\"> of each contact: date, time, type, text, "
                       "priority and percent completed"),
    };
    for (const QString& description : descriptions) {
        SCOPED_TRACE(description.toStdString());
        db().Execute(QStringLiteral("UPDATE reportsdef SET Description = ? WHERE id = ?"), {description, id});
        frmReportRestore dialog(db(), m_session);
        dialog.nGroup = ReportGroupKind::Contact;
        dialog.LoadReportsforRestore();
        test::showActive(&dialog);
        QTreeWidget* list = dialog.reportList();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // Lets pending layout work finish, so that the cell is measured at its final size.
        QCoreApplication::processEvents();
        // The description column may run past the visible area, so the cell is clipped to what the
        // user can see and point at.
        const QRect cell = list->visualRect(list->model()->index(0, 1)).intersected(list->viewport()->rect());
        // Makes sure the text really is cut; with a cell wide enough the tooltip check would prove
        // nothing.
        ASSERT_LT(cell.width(), list->fontMetrics().horizontalAdvance(description)) << "shown cut";
        EXPECT_EQ(test::toolTipAsRead(test::toolTipAt(list, cell.center())), description);
    }
}

TAVRELL_BOTH_ENGINES(FactoryReportsTest);

namespace {

// The month ends of the monthly return report print on one line in every
// month, also in the day-month-name form of the C locale ("30 Sep 2025"):
// its column wrapped them under the next row's date.
TEST(FactoryReportColumns, TheMonthEndOfTheMonthlyReturnFitsOneLine)
{
    const FactoryReportSet& set = factoryReportSet();
    const auto at = std::find_if(set.files.cbegin(), set.files.cend(), [](const QString& path) {
        return path.endsWith(QStringLiteral("/performance-monthly-irr.report"));
    });
    ASSERT_NE(at, set.files.cend());
    // files and reports run in parallel, so the position of the path found is also the index of
    // its definition.
    const ReportDefinition& report = set.reports[int(at - set.files.cbegin())];
    const auto control = std::find_if(report.controls.cbegin(), report.controls.cend(), [](const ReportControl& c) {
        return c.Data == QLatin1String("perfmonthlyirr.end_date");
    });
    ASSERT_NE(control, report.controls.cend());
    ReportFont font;
    font.name = control->FontName;
    font.size = control->FontSize;
    TextMeasure measure;
    // A default-constructed QLocale holds the current default, which is put back at the end. The
    // loop uses EXPECT and not ASSERT, so a failure cannot skip that step.
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (int month = 1; month <= 12; ++month) {
            // The day before the first of the next month: for month 2 that is 1 March less one
            // day, 28 February 2025. All twelve are tried because the month names differ in width.
            const QDate end = QDate(2025, month, 1).addMonths(1).addDays(-1);
            const QString shown = FormatShortDate(end);
            // At 100000 twips the date has room for a single line, so an equal height at the
            // control's own width means it did not wrap.
            EXPECT_EQ(measure.wrappedHeight(shown, font, control->Width), measure.wrappedHeight(shown, font, 100000))
                << shown.toStdString() << " wraps in " << control->Width << " twips";
        }
    }
    QLocale::setDefault(saved);
}

} // namespace
