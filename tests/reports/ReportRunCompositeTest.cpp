// The group composite as a report run gathers it: the light set-up, the
// criteria asked through the run's hook, one row per year, the period
// handed back, and a reload on the same engine.
#include "ReportRunFixture.h"

#include "performance/ui/frmQVH.h"
#include "reports/render/ui/Reports.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// Adds the question for composite criteria to the shared fixture. A test sets cancel before it
// starts a run and reads asked afterwards to see how often the run put the question.
class ReportRunCompositeTest : public ReportRunFixture {
protected:
    int asked = 0;
    bool cancel = false;

    // Stores a whole-account balance (bal_type 0) with no cash, so the value alone decides the
    // performance. The parsed amount is dereferenced unchecked, so callers must pass a valid
    // number.
    void addHistory(qint32 account, const QDate& end, const char* value)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance) VALUES (?, ?, 0, ?, 0)",
                     {account, end.startOfDay(), QVariant::fromValue(*Currency::parse(QString::fromLatin1(value)))});
    }
    // The hook captures the fixture and reads cancel when it is called, not when it is made, so a
    // later change of the flag still counts. With withHook false the member stays empty and the
    // run has no way to ask.
    ReportRunServices compositeServices(bool withHook = true)
    {
        ReportRunServices s = services();
        if (withHook)
            s.compositeCriteria = [this] {
                ++asked;
                return cancel ? std::nullopt : std::optional<performance::CompositeCriteria>(performance::CompositeCriteria{});
            };
        return s;
    }
};
TAVRELL_BOTH_ENGINES(ReportRunCompositeTest);

TEST_P(ReportRunCompositeTest, WritesOneRowPerYearAndHandsThePeriodBack)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Each step grows by 10 percent: 1000 to 1100 over 2023, then 1100 to 1210 by March 2024. The
    // row of December 2022 is the opening value for a period that begins in January 2023.
    addHistory(accountPat, QDate(2022, 12, 31), "1000");
    addHistory(accountPat, QDate(2023, 12, 31), "1100");
    addHistory(accountPat, QDate(2024, 3, 31), "1210");
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 111,
                              .detailFields = {QStringLiteral("grpperf.year"), QStringLiteral("grpperf.cumperf")}});
    struct Case {
        const char* name;
        bool hook;
        bool cancel;
        int rows;  ///< -1: the run stops, and the window drops the report
    };
    const Case cases[] = {
        {"accepted", true, false, 2},
        {"cancelled", true, true, -1},
        {"nothing to ask with", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        // The counter belongs to the fixture and survives the loop, so it is reset for each case;
        // the reload below expects exactly 2.
        asked = 0;
        cancel = c.cancel;
        ReportRun run(compositeServices(c.hook));
        const bool started = run.Start(code(ReportGroupKind::Managerial), id,
                                       parameters({accountPat}, QDate(2023, 1, 15), QDate(2024, 3, 31)));
        EXPECT_EQ(asked, c.hook ? 1 : 0);
        // Stopping at the criteria is the user's own choice or a lack of a hook, so neither a
        // message nor a no-rows reason may appear, in the stopped cases as in the accepted one.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        // Rows of -1 turn into an expected false from Start. The check is fatal because the lines
        // below read report data that only a started run is expected to have.
        ASSERT_EQ(started, c.rows >= 0);
        if (!started)
            continue;
        ASSERT_EQ(run.ReportData()->RecordCount(), c.rows);
        // The report shows the period the composite used: from the first of its month.
        EXPECT_EQ(run.parameters().StartDate.date(), QDate(2023, 1, 1));
        EXPECT_EQ(run.ARReport()->runInfo.endDate, QDate(2024, 3, 31));
        if (c.rows == 0)
            continue;
        run.ReportData()->MoveFirst();
        EXPECT_EQ(run.ReportData()->Cols(QStringLiteral("grpperf.year")).toInt(), 2023);
        run.ReportData()->MoveNext();
        EXPECT_EQ(run.ReportData()->Cols(QStringLiteral("grpperf.year")).toInt(), 2024);
        // Cumulative over both years: 1.1 times 1.1 is 1.21, reported as the percentage 21. The
        // tolerance allows for floating-point rounding.
        EXPECT_NEAR(run.ReportData()->Cols(QStringLiteral("grpperf.cumperf")).toDouble(), 21, 1e-9);
        // A reload asks again and writes the same rows, not twice as many.
        ASSERT_TRUE(run.Restart());
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(run.ReportData()->RecordCount(), 2);
    }
}

TEST_P(ReportRunCompositeTest, APeriodBeyondTheYearLimitIsRefusedWithItsMessage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 111,
                              .detailFields = {QStringLiteral("grpperf.year")}});
    ScriptedMessages messages;
    ReportRun run(compositeServices());
    // January 1990 to December 2010 touches 21 calendar years, which is already refused. Start
    // still returns true: the report opens without rows, unlike a cancelled one, which is dropped.
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id,
                          parameters({accountPat}, QDate(1990, 1, 1), QDate(2010, 12, 31))));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Performance can only be calculated for 21years!")});
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
}

TEST_P(ReportRunCompositeTest, TheReportsControlAsksThroughTheCriteriaDialog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A single month of 2024 after the opening balance of December 2023, so the accepted case
    // yields one yearly row.
    addHistory(accountPat, QDate(2023, 12, 31), "1000");
    addHistory(accountPat, QDate(2024, 1, 31), "1100");
    const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = 111,
                              .detailFields = {QStringLiteral("grpperf.year"), QStringLiteral("grpperf.yearperf")}});
    struct Case {
        const char* name;
        Qt::Key key;
        bool dropped;
        int rows;
    };
    const Case cases[] = {{"Enter continues", Qt::Key_Return, false, 1}, {"Esc cancels: no tab", Qt::Key_Escape, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services come from the base fixture and carry no criteria hook, so the question has
        // to be put by the control's own dialog.
        Reports control(services());
        QString title;
        // StartReport does not return until the modal dialog closes, so the key press has to be
        // queued first; the timer fires inside the dialog's event loop. The title is read before
        // the key, while the dialog is still open.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(qobject_cast<performance::frmQVH*>(dialog));
            title = dialog->windowTitle();
            QTest::keyClick(dialog, c.key);
        });
        int group = code(ReportGroupKind::Managerial);
        shell::ReportParameters p = parameters({accountPat}, QDate(2024, 1, 1), QDate(2024, 1, 31));
        // The result has the opposite sense of ReportRun::Start: true here means that the report
        // was dropped, and false that it is shown.
        EXPECT_EQ(control.StartReport(group, id, p), c.dropped);
        EXPECT_EQ(title, QStringLiteral("Composite Performance Access"));
        if (c.dropped)
            continue;
        ASSERT_TRUE(control.ReportData());
        EXPECT_EQ(control.ReportData()->RecordCount(), c.rows);
    }
}

} // namespace
