// The `Reports` control of a report tab: what it shows after a start, when it
// asks the window to drop it, its errors, print-only batches, hyperlinks, and
// that nothing reaches it while a start runs.
#include "ReportRunFixture.h"

#include "reports/render/ReportPage.h"
#include "reports/render/ui/ReportViewer.h"
#include "reports/render/ui/Reports.h"
#include "support/OfficeFileSpellings.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

class ReportsControlTest : public ReportRunFixture {
protected:
    QList<std::pair<ViewKind, int>> opened;
    int dialogs = 0;
    int prints = 0;
    bool acceptDialog = true;

    std::unique_ptr<Reports> control(ReportRunServices s)
    {
        ReportPrintOut out;
        out.choosePrinter = [this]() -> std::shared_ptr<QPrinter> {
            ++dialogs;
            return acceptDialog ? std::make_shared<QPrinter>() : nullptr;
        };
        out.print = [this](QPrinter&, const std::vector<ReportPage>& pages) {
            prints += pages.empty() ? 0 : 1;
            return true;
        };
        auto c = std::make_unique<Reports>(std::move(s), nullptr, out,
                                           [this](ViewKind kind, int id) { opened.append({kind, id}); });
        c->resize(900, 700);
        return c;
    }
    static void waitForPages(Reports& c)
    {
        while (c.viewer()->paginating())
            QApplication::processEvents();
        QApplication::processEvents();
    }
    static QStringList shownTexts(const Reports& c)
    {
        QStringList texts;
        for (const ReportPage& page : c.viewer()->pages())
            for (const PageItem& item : page.items)
                if (item.kind == PageItemKind::Text && !item.text.isEmpty())
                    texts << item.text;
        return texts;
    }
};
TAVRELL_BOTH_ENGINES(ReportsControlTest);

TEST_P(ReportsControlTest, AStartedReportShowsItsRows)
{
    const qint32 id = stored({.detailFields = {QStringLiteral("tradeblotter.acc_id"), QStringLiteral("tradeblotter.bsquant")}});
    auto c = control(services(Visibility::owners({5})));
    ASSERT_TRUE(showActive(c.get()));
    int group = code(ReportGroupKind::TradeBlotter);
    shell::ReportParameters p = blotterItems({});
    ASSERT_FALSE(c->StartReport(group, id, p)) << "kept";
    waitForPages(*c);
    EXPECT_EQ(shownTexts(*c), (QStringList{"P-1", "10.00", "P-1", "1.00"}));
    EXPECT_EQ(c->viewer()->pageCaption(), QStringLiteral("Page 1 of 1"));
    EXPECT_EQ(code(c->ReportType()), 60);
    EXPECT_EQ(c->ReportID(), id);
    EXPECT_EQ(c->ReportGroup(), ReportGroupKind::TradeBlotter);
    EXPECT_EQ(c->ReportData()->RecordCount(), 2);
    EXPECT_EQ(fromDataObj(c->GetData()).container, c->ReportData());

    c->RestartReport();
    waitForPages(*c);
    EXPECT_EQ(shownTexts(*c), (QStringList{"P-1", "10.00", "P-1", "1.00"})) << "restarted";
    c->EndReport();
    c->EndReport();
    EXPECT_EQ(c->ReportData(), nullptr);
    EXPECT_TRUE(c->viewer()->pages().empty());
}

TEST_P(ReportsControlTest, StopsAndErrorsAsTheWindowSeesThem)
{
    const qint32 model = stored({.group = ReportGroupKind::Portfolio, .type = 77});
    struct Case {
        const char* name;
        int group;
        qint32 id;
        bool dropped;
        int messages;
    };
    const Case cases[] = {
        {"a cancelled objective drops the tab", code(ReportGroupKind::Portfolio), model, true, 0},
        {"a report the group does not hold", code(ReportGroupKind::Portfolio), 99999, false, 1},
        {"a group outside 0 to 16", 17, model, false, 1},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        objectiveAnswer = -1;
        auto reports = control(services());
        int group = c.group;
        shell::ReportParameters p = parameters({accountPat});
        EXPECT_EQ(reports->StartReport(group, c.id, p), c.dropped) << c.name;
        EXPECT_EQ(messages.texts().size(), c.messages) << c.name;
        EXPECT_FALSE(messages.busy()) << c.name << ": the normal cursor is back";
        EXPECT_FALSE(reports->busy()) << c.name;
        EXPECT_TRUE(reports->isEnabled()) << c.name;
    }
}

TEST_P(ReportsControlTest, NothingReachesTheControlWhileItStarts)
{
    const qint32 model = stored({.group = ReportGroupKind::Portfolio, .type = 76});
    auto s = services();
    Reports* started = nullptr;
    bool enabledMeanwhile = true;
    bool busyMeanwhile = false;
    s.selectObjective = [&](int) {
        // The objective dialog runs its own loop: a restart asked from there is refused.
        enabledMeanwhile = started->isEnabled();
        busyMeanwhile = started->busy();
        started->RestartReport();
        return 2;
    };
    auto c = control(s);
    started = c.get();
    QSignalSpy busy(c.get(), &Reports::busyChanged);
    int group = code(ReportGroupKind::Portfolio);
    shell::ReportParameters p = parameters({accountPat});
    EXPECT_FALSE(c->StartReport(group, model, p));
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(busyMeanwhile);
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_TRUE(c->isEnabled());
}

TEST_P(ReportsControlTest, APrintOnlyBatchAsksForThePrinterOnce)
{
    const qint32 id = stored({.detailFields = {QStringLiteral("tradeblotter.bsquant")}});
    struct Case {
        const char* name;
        bool accept;
        int prints;
    };
    const Case cases[] = {{"printer chosen", true, 3}, {"dialog cancelled", false, 0}};
    for (const Case& c : cases) {
        dialogs = 0;
        prints = 0;
        acceptDialog = c.accept;
        shell::ReportParameters batch = blotterItems({});
        batch.PrintOnly = true;
        for (int n = 0; n < 3; ++n) {
            batch.CurrentNumber = n;
            auto reports = control(services());
            int group = code(ReportGroupKind::TradeBlotter);
            EXPECT_FALSE(reports->StartReport(group, id, batch)) << c.name;
            if (c.accept) {
                EXPECT_FALSE(reports->viewer()->pages().empty()) << c.name << ": shown as printed";
            }
        }
        EXPECT_EQ(dialogs, 1) << c.name;
        EXPECT_EQ(prints, c.prints) << c.name;
        EXPECT_EQ(batch.PrintCancelled, !c.accept) << c.name;
        EXPECT_EQ(batch.ReportPrinter != nullptr, c.accept) << c.name;
    }
}

TEST_P(ReportsControlTest, APrintOnlyBatchPrintsNothingOverTheOfficeDatabase)
{
    if (db().settings().engine != Engine::SQLite)
        GTEST_SKIP() << "a server office is no file a printout could be written over";
    const qint32 id = stored({.detailFields = {QStringLiteral("tradeblotter.bsquant")}});
    const QString office = db().settings().path;
    const QByteArray head = fileHead(office);
    ASSERT_TRUE(head.startsWith("SQLite format 3"));
    QTemporaryDir scratch;
    for (const OfficeFileSpelling& c : officeFileSpellings(office, QDir(scratch.path()))) {
        SCOPED_TRACE(c.name);
        prints = 0;
        ScriptedMessages messages;
        shell::ReportParameters batch = blotterItems({});
        batch.PrintOnly = true;
        ReportPrintOut out;
        out.choosePrinter = [&]() {
            auto printer = std::make_shared<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(c.path);
            return printer;
        };
        out.print = [&](QPrinter& printer, const std::vector<ReportPage>& pages) {
            ++prints;
            return PrintPages(printer, pages);
        };
        for (int n = 0; n < 2; ++n) {
            batch.CurrentNumber = n;
            Reports reports(services(), nullptr, out, {});
            int group = code(ReportGroupKind::TradeBlotter);
            EXPECT_FALSE(reports.StartReport(group, id, batch));
        }
        EXPECT_EQ(prints, 0);
        EXPECT_TRUE(batch.PrintCancelled);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().front().contains(QLatin1String(c.part))) << messages.texts().front().toStdString();
        EXPECT_EQ(fileHead(office), head);
    }
}

TEST_P(ReportsControlTest, HyperlinksOpenTheirRecords)
{
    struct Case {
        const char* link;
        QList<std::pair<ViewKind, int>> opens;
    };
    const QList<Case> cases = {
        {"0:15", {{ViewKind::Contacts, 15}}},
        {"1:3", {{ViewKind::Projects, 3}}},
        {"2:4", {{ViewKind::Accounts, 4}}},
        {"3:5", {{ViewKind::Billing, 5}}},
        {"4:6", {{ViewKind::Products, 6}}},
        {"7:15", {{ViewKind::Home, 15}}},
        {"15", {}},
        {"a:b", {}},
    };
    auto c = control(services());
    for (const Case& k : cases) {
        opened.clear();
        c->openLink(QString::fromLatin1(k.link));
        EXPECT_EQ(opened, k.opens) << k.link;
    }

    // A click on an account number of a shown report.
    const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = 3,
                              .detailFields = {QStringLiteral("accounts.accnum")}});
    ASSERT_TRUE(showActive(c.get()));
    int group = code(ReportGroupKind::Portfolio);
    shell::ReportParameters p = parameters({accountSam});
    ASSERT_FALSE(c->StartReport(group, id, p));
    waitForPages(*c);
    ASSERT_FALSE(c->viewer()->pages().empty());
    const PageItem* link = nullptr;
    for (const PageItem& item : c->viewer()->pages()[0].items)
        if (item.kind == PageItemKind::Link && !link)
            link = &item;
    ASSERT_NE(link, nullptr) << "the account number links to its account";
    opened.clear();
    const double scale = c->viewer()->logicalDpiX() / 1440.0;
    QTest::mouseClick(c->viewer()->pageView(), Qt::LeftButton, {},
                      QPoint(int((link->box.left() + 100) * scale), int((link->box.top() + 100) * scale)));
    EXPECT_EQ(opened, (QList<std::pair<ViewKind, int>>{{ViewKind::Accounts, accountSam}}));
}

} // namespace
