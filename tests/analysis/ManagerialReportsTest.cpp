// The managerial reports this subsystem serves, as the report run gathers
// them through its table of kinds: the cross reference screening (106) and
// the holdings acquired (107), their criteria asked, a cancelled one ending
// the report, and the criteria dialog of the program's report control.
#include "ScreeningFixture.h"

#include "analysis/ManagerialReports.h"
#include "performance/ui/frmQVH.h"
#include "reports/render/ui/Reports.h"
#include "controls/ui/vText.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::reports;
using namespace tavrell::test;
using performance::HowHeld;

namespace {

// The criteria dialogs are replaced here by two canned answers. The gatherers ask through
// callbacks that hand back screening or cutOff, so a test sets the answer before it starts a run.
// An empty optional plays the user cancelling the page.
class ManagerialReportsTest : public ScreeningFixture {
protected:
    // Runs reach this table through a pointer that managerial() puts in their services, so it has
    // to outlive them; as a fixture member it does.
    ReportGatherers gatherers;
    std::optional<performance::CrossReferenceCriteria> screening;
    std::optional<performance::HoldingsCriteria> cutOff;
    // Counts both callbacks together. A test that needs the count of a single run sets it back to
    // zero first, or starts from the zero of a new fixture.
    int asked = 0;

    void SetUp() override
    {
        // The fixture's SetUp comes first because the gatherers and services build on it. A skip
        // or a fatal failure in there leaves just that function, so it has to be looked for here
        // before going on.
        ScreeningFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lambdas capture this and read the optionals when they are called, not when they are
        // registered. That is what lets a test change or reset the answer between Start and
        // Restart of the same run.
        addManagerialGatherers(gatherers, {.crossReference =
                                               [this] {
                                                   ++asked;
                                                   return screening;
                                               },
                                           .holdings =
                                               [this] {
                                                   ++asked;
                                                   return cutOff;
                                               }});
    }
    // Hands out a copy of the fixture's services with the table of kinds set; the copy can be
    // passed to several runs without touching the fixture's own.
    ReportRunServices managerial()
    {
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        return s;
    }
    // Sets the products and the holding code and leaves the other criteria at their defaults.
    static performance::CrossReferenceCriteria productsHeld(const QList<qint32>& products, HowHeld code)
    {
        performance::CrossReferenceCriteria c;
        c.products = products;
        c.howHeld = code;
        return c;
    }
    // Stores a definition of kind 106 and returns its id for Start. The detail fields have to
    // include the columns a test reads back. The display decides whether lots stay apart or add up
    // by product: Pat's 10 and 1 of ACME become 11.
    qint32 crossReferenceReport(PortfolioDisplayKind display = PortfolioDisplayKind::AggregatesByProduct)
    {
        return stored({.group = ReportGroupKind::Managerial, .type = CrossReferenceKind,
                       .detailFields = {"accounts.accnum", "products.symbol", "xref.whenheld", "xref.fDispQuant"},
                       .display = display});
    }
    // Both the quantity and the heading text are fields of the gathered rows here, under the
    // heldbefore alias, as the tests read the cut-off back from the rows themselves.
    qint32 holdingsReport()
    {
        return stored({.group = ReportGroupKind::Managerial, .type = HoldingsAcquiredKind,
                       .detailFields = {"accounts.accnum", "products.symbol", "heldbefore.fDispQuant",
                                        "heldbefore.whenheld"}});
    }
};
TAVRELL_BOTH_ENGINES(ManagerialReportsTest);

TEST_P(ManagerialReportsTest, TheScreeningWritesItsRowsNeverHeldFirst)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Nobody trades NONE, so both accounts count as never having held it. SOLD is bought and sold
    // out by Pat alone, which makes Pat a former holder and leaves Sam as never having held it.
    const qint32 unsold = newProduct("NONE", "7");
    const qint32 sold = newProduct("SOLD");
    const qint32 lot = buy(accountPat, sold, QDate(2024, 2, 1), 4);
    sell(accountPat, sold, lot, QDate(2024, 3, 1), 4);
    const QStringList columns{"accounts.accnum", "products.symbol", "xref.whenheld", "xref.fDispQuant"};
    struct Case {
        const char* name;
        performance::CrossReferenceCriteria criteria;
        PortfolioDisplayKind display;
        QStringList rows;
    };
    // In the third column 2 means never held, 1 formerly held and 0 held now. The rows are
    // compared in their order, so Pat's former 4 of SOLD must come after the three never held rows
    // although Sam's rows stand between Pat's. A former holding shows the quantity that was sold,
    // a product never held shows 0.
    const Case cases[] = {
        {"does not hold, aggregated", productsHeld({unsold, sold}, HowHeld::DoesNotHold),
         PortfolioDisplayKind::AggregatesByProduct, {"P-1|NONE|2|0", "S-1|NONE|2|0", "S-1|SOLD|2|0", "P-1|SOLD|1|4"}},
        {"currently holds, tax lots", productsHeld({product}, HowHeld::CurrentlyHolds), PortfolioDisplayKind::TaxLots,
         {"P-1|ACME|0|10", "P-1|ACME|0|1", "S-1|ACME|0|5"}},
        {"currently holds, aggregated", productsHeld({product}, HowHeld::CurrentlyHolds),
         PortfolioDisplayKind::AggregatesByProduct, {"P-1|ACME|0|11", "S-1|ACME|0|5"}},
        {"formerly held, nothing sold", productsHeld({product}, HowHeld::FormerlyHeld),
         PortfolioDisplayKind::AggregatesByProduct, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before the run starts, so that whatever the run tells the user is caught
        // and can be checked below.
        ScriptedMessages messages;
        // The callback reads this during Start, so it must be in place before the run is started.
        screening = c.criteria;
        asked = 0;
        ReportRun run(managerial());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), crossReferenceReport(c.display),
                              parameters({accountPat, accountSam})));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        // Holds for the last case too: a screening that finds nobody is an ordinary empty report
        // and gives no reason for its lack of rows.
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
        EXPECT_EQ(rowsOf(*run.ReportData(), columns), c.rows);
    }
}

TEST_P(ManagerialReportsTest, ACancelledScreeningEndsTheReportWithoutEarlierRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // One stored definition serves all the runs of this test; they differ in what the question
    // answers.
    const qint32 id = crossReferenceReport();
    screening = productsHeld({product}, HowHeld::CurrentlyHolds);
    ReportRun run(managerial());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat, accountSam})));
    // One aggregated ACME row for Pat and one for Sam. The reload below has to clear these.
    EXPECT_EQ(run.ReportData()->RecordCount(), 2);
    // The reload asks again; cancelled, it shows nothing of the screening before.
    screening.reset();
    EXPECT_FALSE(run.Restart());
    // Once for Start and once for Restart: the criteria of the first run are not kept for the
    // second.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
    ReportRun fresh(managerial());
    EXPECT_FALSE(fresh.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat})));
    ReportGatherers none;
    // Registers the kinds with no callbacks at all, so the gatherer is found but has nobody to
    // ask.
    addManagerialGatherers(none, {});
    ReportRunServices s = services();
    s.gatherers = &none;
    ReportRun withoutAsk(s);
    EXPECT_FALSE(withoutAsk.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat})))
        << "nothing to ask with stops as if cancelled";
}

TEST_P(ManagerialReportsTest, AFailedScreeningIsToldOnceAndShowsNoRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = crossReferenceReport();
    screening = productsHeld({product}, HowHeld::CurrentlyHolds);
    // Renaming a column the trades are read by makes the real query fail on either engine, without
    // a stub in between.
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice TO carryprice_gone");
    ScriptedMessages messages;
    ReportRun run(managerial());
    // Start still succeeds: a failed read is told to the user and leaves an empty report, whereas
    // a cancelled question ends the run with false.
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat, accountSam})));
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    // Compares the opening line alone; the text that follows it is not fixed here.
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("Error accessing the transaction records.\n")));
    EXPECT_EQ(run.ReportData()->RecordCount(), 0);
    // Gives the column its name back so that the table is whole again when the test ends.
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice_gone TO carryprice");
}

TEST_P(ManagerialReportsTest, HoldingsAcquiredBeforeTheCutOff)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = newAccount("H-1");
    const qint32 stock = newProduct("STK", "30");
    const QDate end(2024, 6, 30);
    buy(account, stock, QDate(2024, 3, 1), 1);                        // on the cut-off: not before it
    // Bought before the cut-off, and a sale on the end date itself already counts: 10 less 4
    // leaves the 6 expected below.
    const qint32 partly = buy(account, stock, QDate(2024, 2, 1), 10);  // 4 sold on the end date
    sell(account, stock, partly, end, 4);
    const qint32 whole = buy(account, stock, QDate(2024, 1, 15), 3);   // all sold
    sell(account, stock, whole, QDate(2024, 4, 1), 3);
    // The sale on 5 July lies after the end of 30 June, so the lot still shows its full 8.
    const qint32 later = buy(account, stock, QDate(2024, 1, 10), 8);   // sold after the end
    sell(account, stock, later, QDate(2024, 7, 5), 8);
    const qint32 split = newProduct("SPL", "5");
    // The split needs both parts: the flag on the product and a row in the split table. It falls
    // between the purchase and the end, so the 100 bought show as 100 x 2 = 200.
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, split});
    buy(account, split, QDate(2024, 1, 5), 100);
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor) VALUES (?, ?, 2, 1)",
                 {split, QDateTime(QDate(2024, 5, 1), QTime(0, 0))});

    // Midnight of 1 March, so the lot bought that very day is not before it and stays out.
    cutOff = performance::HoldingsCriteria{QDateTime(QDate(2024, 3, 1), QTime(0, 0))};
    ScriptedMessages messages;
    ReportRun run(managerial());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), holdingsReport(), parameters({account}, QDate(2024, 1, 1), end)));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    const QString text = QStringLiteral("Holdings Acquired before ") + FormatFieldValue(QDate(2024, 3, 1), FieldType::Date);
    QStringList rows = rowsOf(*run.ReportData(), {"products.symbol", "heldbefore.fDispQuant", "heldbefore.whenheld"});
    // The order of the lots is not what is tested, so the rows are sorted as text before they are
    // compared.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"SPL|200|" + text, "STK|6|" + text, "STK|8|" + text}));
    EXPECT_TRUE(run.parameters().StartDate.isNull()) << "the report shows the cut-off, not a start";
}

TEST_P(ManagerialReportsTest, ACutOffAfterTheEndListsOnlyWhatWasHeldAtTheEnd)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Held longer than a month, asked for the end of a past year: the
    // cut-off lies after the end, and what was bought between the two was
    // not held at the end.
    const qint32 account = newAccount("H-3");
    const qint32 stock = newProduct("STK", "30");
    const qint32 fresh = newProduct("NEW", "40");
    const QDate end(2024, 6, 30);
    // The one purchase well inside both limits; together with the lot of 2 bought on the end day
    // it makes up the whole expected list.
    buy(account, stock, QDate(2024, 2, 1), 5);
    buy(account, stock, end, 2);                      // carried on the end day: held at the end
    buy(account, stock, QDate(2024, 9, 1), 7);        // after the end
    buy(account, fresh, QDate(2024, 10, 1), 4);       // a product first traded after the end
    // The lots of September and October are older than this cut-off, so the cut-off alone would
    // let them in. It is the end date of 30 June that must keep them out.
    cutOff = performance::HoldingsCriteria{QDateTime(QDate(2024, 12, 1), QTime(9, 30))};
    ScriptedMessages messages;
    ReportRun run(managerial());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), holdingsReport(), parameters({account}, QDate(2024, 1, 1), end)));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    QStringList rows = rowsOf(*run.ReportData(), {"products.symbol", "heldbefore.fDispQuant"});
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"STK|2", "STK|5"}));
}

TEST_P(ManagerialReportsTest, HeldLongerThanAYearCountsFromNowWithItsTime)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = newAccount("H-2");
    const qint32 stock = newProduct("STK", "30");
    // With the clock set below, one year back is 15 December 2025 at 10:00. This lot lies before
    // that moment and is listed; the next one, a day later, is not.
    buy(account, stock, QDate(2025, 12, 15), 2);
    buy(account, stock, QDate(2025, 12, 16), 3);
    ChoiceCache dialogChoices(db());
    performance::frmQVH dialog(db(), dialogChoices);
    ASSERT_TRUE(dialog.PreparePage(HoldingsAcquiredKind));
    // Fixes the dialog's idea of now, so the computed cut-off does not depend on the day the test
    // runs.
    dialog.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    dialog.optHoldings[0]->setChecked(true);
    dialog.txtHeld->setText(1);
    dialog.optHeld[2]->setChecked(true);
    // The dialog is not shown: its criteria are taken straight from the controls and become the
    // answer the run's callback gives.
    cutOff = dialog.holdingsCriteria();
    EXPECT_EQ(cutOff->acquiredBefore, QDateTime(QDate(2025, 12, 15), QTime(10, 0)));
    ReportRun run(managerial());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Managerial), holdingsReport(),
                          parameters({account}, QDate(2026, 1, 1), QDate::currentDate())));
    // The cut-off carries 10:00 and uses it to choose the lots, but the text printed on the rows
    // drops the time.
    EXPECT_EQ(rowsOf(*run.ReportData(), {"heldbefore.fDispQuant", "heldbefore.whenheld"}),
              QStringList{"2|Holdings Acquired before " + FormatFieldValue(QDate(2025, 12, 15), FieldType::Date)})
        << "the date alone";
}

TEST_P(ManagerialReportsTest, HoldingsAcquiredAsksNothingWithoutProductsAndEndsWhenCancelled)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 id = holdingsReport();
    // An account without a single trade. The gatherer finds no products to list, so it ends with
    // an empty report before it comes to the question.
    const qint32 empty = newAccount("E-1");
    ReportRun none(managerial());
    ASSERT_TRUE(none.Start(code(ReportGroupKind::Managerial), id, parameters({empty})));
    EXPECT_EQ(asked, 0) << "no product traded: nothing is asked";
    EXPECT_EQ(none.ReportData()->RecordCount(), 0);

    cutOff.reset();
    ReportRun cancelled(managerial());
    EXPECT_FALSE(cancelled.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat})));
    // The count was still 0 after the first run, so this one question belongs to the cancelled
    // run.
    EXPECT_EQ(asked, 1);

    // Criteria that were answered but hold no cut-off date. This is neither a cancellation nor an
    // empty result: it is a caller's mistake, and Start lets the exception through.
    cutOff = performance::HoldingsCriteria{};
    ReportRun invalid(managerial());
    EXPECT_THROW(invalid.Start(code(ReportGroupKind::Managerial), id, parameters({accountPat})), std::invalid_argument);
}

TEST_P(ManagerialReportsTest, TheReportControlAsksThroughTheCriteriaPages)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A table of its own, because its callbacks open the real dialog where those of the fixture
    // return canned answers.
    ReportGatherers program;
    ChoiceCache dialogChoices(db());
    addManagerialGatherers(program, {.crossReference =
                                         [&] { return performance::askCrossReferenceCriteria(db(), dialogChoices); },
                                     .holdings = [&] { return performance::askHoldingsCriteria(db(), dialogChoices); }});
    ReportRunServices s = services();
    s.gatherers = &program;
    struct Case {
        const char* name;
        qint32 report;
        const char* title;
        bool byCategory;
        Qt::Key key;
        bool dropped;
        int rows;
    };
    // The screening gives one ACME row for each of the two accounts, the holdings report one row
    // for each of their lots of 10, 1 and 5.
    const Case cases[] = {
        {"screening by product type", crossReferenceReport(), "Cross Reference Screening", true, Qt::Key_Return, false, 2},
        {"screening cancelled", crossReferenceReport(), "Cross Reference Screening", false, Qt::Key_Escape, true, 0},
        {"holdings acquired", holdingsReport(), "Current Holdings Acquired...", false, Qt::Key_Return, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports control(s);
        QString title;
        // StartReport does not return while the modal dialog is open, so the keys have to be
        // queued beforehand. The timer fires inside the dialog's own event loop; driving the
        // dialog after the call would be too late.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<performance::frmQVH*>(QApplication::activeModalWidget());
            // A failed assertion in here leaves the lambda and not the test, so the title is
            // checked again after StartReport.
            ASSERT_TRUE(dialog);
            title = dialog->windowTitle();
            if (c.byCategory) {
                dialog->tabXRef->setCurrentIndex(1);
                // Looks the entry up by its stored code rather than its position, so the order of
                // the list does not matter.
                dialog->cmbProductType->setCurrentIndex(dialog->cmbProductType->findData(1));
            }
            QTest::keyClick(dialog, c.key);
        });
        int group = code(ReportGroupKind::Managerial);
        shell::ReportParameters p = parameters({accountPat, accountSam});
        // The result is the reverse of ReportRun::Start: true says the report was dropped, false
        // that it is there to show.
        EXPECT_EQ(control.StartReport(group, c.report, p), c.dropped);
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        if (!c.dropped) {
            ASSERT_TRUE(control.ReportData());
            EXPECT_EQ(control.ReportData()->RecordCount(), c.rows);
        }
    }
}

TEST_P(ManagerialReportsTest, HoldingsAcquiredBeforeNoDateShowsNoReport)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ReportGatherers program;
    ChoiceCache dialogChoices(db());
    // The cross reference callback stays unset, as this test runs nothing but the holdings report.
    addManagerialGatherers(program, {.holdings = [&] { return performance::askHoldingsCriteria(db(), dialogChoices); }});
    ReportRunServices s = services();
    s.gatherers = &program;
    struct Case {
        const char* name;
        const char* date; ///< typed into "Holdings Acquired Before"
        QStringList said;
        bool shown;
    };
    // The second date lies in 2030, so the page accepts it and the report is shown without a
    // message.
    const Case cases[] = {
        {"no date", "", {QStringLiteral("The date the holdings were acquired before is not a valid date.")}, false},
        {"a date", "1/1/2030", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages messages;
        Reports control(s);
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<performance::frmQVH*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            QTest::mouseClick(dialog->optHoldings[1], Qt::LeftButton);
            QTest::keyClicks(dialog->txtAcquired->field(), QString::fromLatin1(c.date));
            QTest::keyClick(dialog, Qt::Key_Return);
            // No date is refused on the page itself, which stays for one;
            // the user then cancels it.
            stayed = dialog->isVisible();
            // Without this the refused dialog would stay open and StartReport would not come back.
            if (stayed)
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        int group = code(ReportGroupKind::Managerial);
        shell::ReportParameters p = parameters({accountPat, accountSam});
        // Refused and then cancelled, the run is dropped as any cancelled page's.
        EXPECT_EQ(control.StartReport(group, holdingsReport(), p), !c.shown) << "the tab is the window's to drop";
        EXPECT_EQ(messages.texts(), c.said);
        EXPECT_EQ(control.showsReport(), c.shown);
        EXPECT_EQ(stayed, !c.shown);
    }
}

} // namespace
