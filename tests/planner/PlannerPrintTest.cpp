// The planner's Print through the report run it starts: the items the
// daily tab hands over run a daily schedule into a PDF that holds the day's
// commitments, and a print of twelve months lays out its first pages and
// stops there when the run is closed.
#include "reports/ReportRunFixture.h"
#include "foundation/AppMsgBox.h"
#include "planner/ui/Planner.h"
#include "foundation/FieldFormat.h"
#include "reports/model/FactoryReports.h"
#include "reports/render/ReportExport.h"
#include "reports/render/ReportPaginator.h"
#include "reports/render/ui/ReportViewer.h"
#include "shell/ReportParameters.h"

#include "activities/ScheduleTestOffice.h"
#include "support/PdfText.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::planner;
using namespace tavrell::test;

namespace {

// Ties the planner's Print to a real report run. open() builds a planner whose Print only records
// group and items in the fixture, and printedText() then runs a report with them, so a test has to
// click Print before it reads the text. The field maps, the field source and the definition are
// fixture members because services() hands out pointers and references to them.
class PlannerPrintTest : public ScheduleDbTest {
protected:
    void SetUp() override
    {
        ScheduleDbTest::SetUp();
        // The base may skip the test or fail its set-up, and then the database cannot be relied
        // on; returning here keeps that verdict as the only one.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_maps.build(m_office.dd, m_office.sources);
        m_fields = std::make_unique<reports::CatalogueFieldSource>(m_maps);
    }
    void TearDown() override
    {
        // The planner works on the database and the change stamps of the base fixture, so its
        // window goes first.
        m_window.reset();
        ScheduleDbTest::TearDown();
    }

    /// The planner of the window, its Print handing the run's items to the test.
    Planner* open()
    {
        activities::ScheduleServices schedule{db(), m_session, *m_stamps};
        schedule.today = Today;
        activities::TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        PlannerServices services{schedule, tasks, nullptr};
        services.printDefaults = [this](int group, const QStringList& names, const QList<int>& ids) {
            m_group = group;
            m_names = names;
            m_items.SetItems(names, ids);
            // A count above zero tells the planner that default reports took the items; with 0 it
            // would offer the selection of reports instead.
            return 1;
        };
        m_window = std::make_unique<QWidget>();
        auto* planner = new Planner(std::move(services), m_window.get());
        planner->setGeometry(0, 0, 1000, 600);
        m_window->show();
        planner->tbLoad(0, {}, {});
        planner->tbActivate();
        return planner;
    }

    /// A stored daily schedule listing each row's text and day.
    qint32 storeDailySchedule()
    {
        m_definition = StoreRunDefinition(db(),
                                          {.group = reports::ReportGroupKind::Daily,
                                           .type = 33,
                                           .detailFields = {"schedule.theText", "schedule.StartD"}},
                                          QStringLiteral("Daily Schedule"), QStringLiteral("1"));
        return m_definition->id();
    }

    /// The program's own "Daily Schedule", as the office's first start writes it.
    qint32 storeFactoryDailySchedule()
    {
        reports::writeFactoryReports(db(), reports::factoryReportSet());
        const qint32 id = db().scalar(QStringLiteral("SELECT id FROM reports WHERE Name = 'Daily Schedule' AND RptGroup = ?"),
                                      {int(reports::ReportGroupKind::Daily)})
                              .toInt();
        m_definition = std::make_unique<reports::ReportDef>(db());
        m_definition->Load(*db().OpenRecordset(QStringLiteral("SELECT * FROM reports WHERE id = ?"), {id}));
        return id;
    }

    /// The text of the report the planner's last Print ran, as a PDF of it reads.
    QString printedText(qint32 report)
    {
        // The paginator works on the report the run hands out, so the run is declared first and
        // outlives it. The PDF is read before the temporary folder is removed at the end of the
        // function.
        reports::ReportRun run(services());
        EXPECT_TRUE(run.Start(m_group, report, m_items));
        reports::ReportPaginator paginator(*run.ARReport());
        paginator.setShowErrors(false);
        EXPECT_TRUE(paginator.runToEnd()) << paginator.errorText().toStdString();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("daily.pdf"));
        QString error;
        EXPECT_TRUE(reports::ExportReport(paginator.pages(), reports::ReportExportFormat::Pdf, pdf,
                                          QStringLiteral("Daily"), &error))
            << error.toStdString();
        return test::pdfText(pdf);
    }

    reports::ReportRunServices services()
    {
        reports::ReportRunServices s;
        s.db = &db();
        s.maps = &m_maps;
        s.fields = m_fields.get();
        s.visibility = Visibility::everyone();
        s.definition = [this](reports::ReportGroupKind, qint32 id) -> reports::ReportDef& {
            // Only the definition a test has just stored can be found; asking for another id
            // throws instead of printing the wrong report.
            if (!m_definition || m_definition->id() != id)
                throw reports::ReportError(QStringLiteral("Report %1 is not in its group.").arg(id));
            return *m_definition;
        };
        s.schedule.session = &m_session;
        // 8:00 to 12:00 in slots of 60 minutes makes four slots, which hold the activities the
        // tests add at 9:00 and 11:00.
        s.schedule.settings.dayStart = QTime(8, 0);
        s.schedule.settings.dayEnd = QTime(12, 0);
        s.schedule.settings.slotMinutes = 60;
        s.schedule.today = Today;
        s.schedule.printOptions = [this](const reports::SchedulePrintOptions& preset) {
            // Stands for the options dialog, which is confirmed each time: the preset goes through
            // as it is unless m_chosen replaces its two days.
            reports::SchedulePrintOptions chosen = preset;
            if (m_chosen) {
                chosen.start = m_chosen->first;
                chosen.end = m_chosen->second;
            }
            return std::optional(chosen);
        };
        return s;
    }

    bench::OfficeDictionary m_office;
    reports::ReportFieldMaps m_maps;
    std::unique_ptr<reports::CatalogueFieldSource> m_fields;
    std::unique_ptr<reports::ReportDef> m_definition;
    std::unique_ptr<QWidget> m_window;
    /// The days the options dialog is answered with; unset: its preset.
    std::optional<std::pair<QDate, QDate>> m_chosen;
    // Stays -1 until the first Print calls back, so comparing the group also proves that the print
    // got that far.
    int m_group = -1;
    shell::ReportParameters m_items;
    QStringList m_names;
};

// Only the day and the user shown may reach the paper: the timed and the untimed entry of today
// print, while the one of the next day and the one of user 3 do not.
TEST_P(PlannerPrintTest, TheDailyTabPrintsTheDaysCommitments)
{
    add({.start = at(9), .end = at(10), .text = "Budget review"});
    add({.text = "Call the bank"});
    add({.day = Today.addDays(1), .start = at(9), .text = "Tomorrow's meeting"});
    add({.start = at(11), .text = "Bob's lunch", .userid = 3});
    const qint32 report = storeDailySchedule();
    Planner* p = open();
    p->tbClick("Print");
    ASSERT_EQ(m_group, int(reports::ReportGroupKind::Daily));
    const QString text = printedText(report);
    ASSERT_FALSE(text.isEmpty()) << "the PDF does not read back";
    const struct {
        const char* text;
        bool printed;
    } cases[] = {{"Budget review", true},
                 {"Call the bank", true},
                 {"Tomorrow's meeting", false},
                 {"Bob's lunch", false}};
    for (const auto& c : cases)
        EXPECT_EQ(text.contains(QString::fromLatin1(c.text)), c.printed) << c.text << "\n" << text.toStdString();
}

TEST_P(PlannerPrintTest, TwelveMonthsPrintPageByPageAndStopWhenClosed)
{
    const qint32 report = storeDailySchedule();
    Planner* p = open();
    p->tbClick("12Month");
    p->showTab(PlannerTab::MultiMonth);
    // The months ask before they print, so the answer is queued ahead of the click.
    m_messages.answer(vbYes);
    p->tbClick("Print");
    ASSERT_EQ(m_group, int(reports::ReportGroupKind::Daily));

    reports::ReportRun run(services());
    ASSERT_TRUE(run.Start(m_group, report, m_items));
    const reports::ScheduleReportParams asked = reports::ScheduleReportParams::fromItems(m_names);
    // 1 March 2026 is a Sunday, so its row of the calendar starts on Monday 23 February. The
    // twelfth month is February 2027, whose six rows run from 25 January to 7 March.
    EXPECT_EQ(asked.first, QDate(2026, 2, 23)) << "from the first day the months show";
    EXPECT_EQ(asked.last, QDate(2027, 3, 7)) << "to the last";
    // The report window's viewer shows the first page while the year is
    // still being laid out; closing the window ends the run there.
    auto viewer = std::make_unique<reports::ReportViewer>();
    bool shown = false;
    // Connected before setReport, so the signal cannot be missed, however early it comes.
    QObject::connect(viewer.get(), &reports::ReportViewer::firstPageShown, [&shown] { shown = true; });
    auto paginator = std::make_unique<reports::ReportPaginator>(*run.ARReport());
    paginator->setShowErrors(false);
    viewer->setReport(std::move(paginator));
    // The loop is bounded, so a first page that does not come fails the test instead of hanging
    // it.
    for (int i = 0; i < 1000 && !shown; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(viewer->currentPage(), 0);
    EXPECT_TRUE(viewer->paginating()) << "the rest of the year is not laid out yet";
    EXPECT_EQ(viewer->pageCaption(), "Page 1");
    // Deletes the viewer in the middle of the layout. Events are processed once more afterwards,
    // so any left over from the layout meet the closed viewer here and not in a later test.
    viewer.reset();
    QApplication::processEvents();
}

TEST_P(PlannerPrintTest, TheDailyScheduleIsHeadedByTheDaysItsOptionsChose)
{
    add({.start = at(9), .end = at(10), .text = "Budget review"});
    const qint32 report = storeFactoryDailySchedule();
    ASSERT_GT(report, 0);
    const auto shortDay = [](const QDate& d) { return FormatFieldValue(QVariant(d), FieldType::Date, -1, true); };
    const auto longDay = [](const QDate& d) { return FormatFieldValue(QVariant(d), FieldType::LongDate, -1, true); };
    const QDate monthEnd = Today.addDays(30);
    // One day is headed by For and the short date, a range by From and To with long dates, also
    // when the range was chosen from the daily tab. Choosing a single other day leaves today's
    // activity out, and the weekly tab presets Monday to Friday.
    const struct {
        const char* name;
        PlannerTab tab;
        std::optional<std::pair<QDate, QDate>> chosen;
        QString heading;
        bool todayListed;
    } cases[] = {
        {"the day shown", PlannerTab::Daily, std::nullopt, "For " + shortDay(Today), true},
        {"a range chosen from the day shown", PlannerTab::Daily, std::pair(Today, monthEnd),
         "From " + longDay(Today) + " To " + longDay(monthEnd), true},
        {"one other day chosen", PlannerTab::Daily, std::pair(monthEnd, monthEnd), "For " + shortDay(monthEnd), false},
        {"the week shown", PlannerTab::Weekly, std::nullopt,
         "From " + longDay(Today) + " To " + longDay(Today.addDays(4)), true},
    };
    Planner* p = open();
    for (const auto& c : cases) {
        p->showTab(c.tab);
        // The run started in printedText reads this, so it is set before that; nullopt also clears
        // the choice of the case before.
        m_chosen = c.chosen;
        p->tbClick("Print");
        ASSERT_EQ(m_group, int(reports::ReportGroupKind::Daily)) << c.name;
        const QString text = printedText(report);
        EXPECT_TRUE(text.contains(c.heading)) << c.name << ": " << c.heading.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(text.contains("Budget review"), c.todayListed) << c.name;
    }
}

TAVRELL_BOTH_ENGINES(PlannerPrintTest);

} // namespace
