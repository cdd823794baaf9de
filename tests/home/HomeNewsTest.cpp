/*
 * Checks how news headlines enter the Home page's list while the feed replies come in late, out of
 * order or after a rebuild, and how the feeds are configured from the menu. The fixture's m_news
 * plays the feeds: with holdBack set, replies wait until deliver() releases them, by feed index or
 * all at once. Feeds are therefore set before open(), which loads and activates the page and so
 * starts the reads. shown() then reads the news rows back from the page's model.
 */
#include "home/TodayModel.h"
#include "home/ui/Home.h"

#include "HomeTestOffice.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

/// The home page's news section as the user sees it while the feeds answer.
class HomeNewsTest : public HomeDbTest {
protected:
    // The tester watches a model that belongs to the page inside m_window, so it goes before the
    // window, and the window goes before the office under it.
    void TearDown() override
    {
        m_tester.reset();
        m_menus = {};
        m_window.reset();
        HomeDbTest::TearDown();
    }
    Home* open()
    {
        TasksServices tasks{db(), m_session, *m_stamps};
        tasks.today = Today;
        HomeServices services{tasks, *m_options};
        services.news = &m_news;
        services.homeActive = [] { return true; };
        if (m_withConfiguration)
            services.configureNews = [this](QWidget*) { ++m_configured; };
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 500);
        auto* home = new Home(std::move(services), m_window.get());
        home->setGeometry(0, 0, 800, 500);
        // Attached before the page is loaded, so the first filling of the list is checked as well
        // as later insertions. In Fatal mode a breach of the model's contract ends the test
        // program.
        m_tester = std::make_unique<QAbstractItemModelTester>(home->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_menus = shell::ActionMenus::make(m_window.get());
        home->GoMenu(m_menus);
        home->tbLoad(0, {}, {});
        m_window->show();
        home->tbActivate();
        return home;
    }
    /// What the list shows from the news section on, spacers as "".
    static QStringList shown(const Home& home)
    {
        QStringList out;
        const QList<TodayRow>& rows = home.model()->rows();
        // Starts at the section's first row, the spacer above the first heading, so activities and
        // messages stay out of the comparison.
        for (int r = home.todayList().newsRow(); r < rows.size(); ++r)
            out << rows[r].text;
        return out;
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    shell::ActionMenus m_menus;
    bool m_withConfiguration = true;
    int m_configured = 0;
};

TEST_P(HomeNewsTest, ThePageShowsAtOnceAndEachFeedsRowsArriveWithItsReply)
{
    add({.text = "Call Smith"});
    m_news.holdBack = true;
    m_news.feeds = {{.title = "Alpha", .numberToShow = 2, .items = {{"A1", "https://a.example/1"}, {"A2", "https://a.example/2"}}},
                    {.title = "Markets", .numberToShow = 1, .items = {{"Rates fall", "https://m.example/1"}}}};
    Home* home = open();
    EXPECT_EQ(shown(*home), (QStringList{"", "Alpha", "", "Markets"})) << "the headings before any feed answered";
    const TodayRow* selected = home->currentRow();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->text, "Call Smith");

    m_news.deliver({1});
    EXPECT_EQ(shown(*home), (QStringList{"", "Alpha", "", "Markets", "Rates fall"})) << "the second feed answered first";
    // Alpha's rows must go in above the Markets rows that are already there, and not at the end of
    // the list.
    m_news.deliver({0});
    EXPECT_EQ(shown(*home), (QStringList{"", "Alpha", "A1", "A2", "", "Markets", "Rates fall"}));
    ASSERT_TRUE(home->currentRow());
    EXPECT_EQ(home->currentRow()->text, "Call Smith") << "the selection stays where the user had it";
    // The section begins with a spacer and the heading "Alpha", so its first headline is two rows
    // further down.
    const int row = home->todayList().newsRow() + 2;
    ASSERT_EQ(home->model()->rows()[row].text, "A1");
    EXPECT_GT(home->gridToday->rowHeight(row), 0) << "an arrived row is drawn at its height";
}

TEST_P(HomeNewsTest, ARebuildBeforeTheRepliesDropsThem)
{
    m_news.holdBack = true;
    m_news.feeds = {{.title = "Alpha", .numberToShow = 1, .items = {{"A1", "https://a.example/1"}}}};
    Home* home = open();
    // Opening the page may already have cancelled reads, so only the increase is checked.
    const int cancels = m_news.cancels;
    home->DoToday();
    EXPECT_GT(m_news.cancels, cancels) << "the reads of the last rebuild are dropped";
    // If the reads started by open() were still pending, this would answer them too and A1 would
    // be listed twice.
    m_news.deliver();
    EXPECT_EQ(shown(*home), (QStringList{"", "Alpha", "A1"})) << "one set of rows, from the last rebuild";
}

TEST_P(HomeNewsTest, AFirstHeadlineIsSelectedWhenTheListHadNoItem)
{
    m_news.holdBack = true;
    m_news.feeds = {{.title = "Alpha", .numberToShow = 1, .items = {{"A1", "https://a.example/1"}}}};
    Home* home = open();
    // Holds both when no row is current and when the current row carries no item, as a heading
    // does.
    EXPECT_FALSE(home->currentRow() && home->currentRow()->hasItem());
    m_news.deliver();
    ASSERT_TRUE(home->currentRow());
    EXPECT_EQ(home->currentRow()->text, "A1");
    EXPECT_TRUE(home->commands().edit) << "a headline is offered for opening";
}

TEST_P(HomeNewsTest, TheNewsFeedsAreConfiguredFromTheActionMenu)
{
    struct Case {
        const char* name;
        bool planner;
        const char* title;
        const char* caption;
    };
    const Case cases[] = {
        {"with the planner right", true, "Today's &Activities", "&Configure News Feed..."},
        {"without it the menu holds only the configuration", false, "&Business Development", "Configure News Feed..."},
    };
    for (const Case& c : cases) {
        // The right is not given back within the loop, so the case with the planner right has to
        // come first.
        if (!c.planner)
            withoutRight(4);
        Home* home = open();
        EXPECT_EQ(m_menus.mnActions1->title(), c.title) << c.name;
        EXPECT_TRUE(m_menus.mnActions1->menuAction()->isVisible()) << c.name;
        QAction* item = m_menus.mnMenu.value(14);
        ASSERT_TRUE(item) << c.name;
        EXPECT_TRUE(item->isVisible()) << c.name;
        EXPECT_EQ(item->text(), c.caption) << c.name;
        EXPECT_EQ(item->data().toString(), "NewsFeed") << c.name;
        // Counted after open(), which reads the feeds itself, and compared as differences because
        // both counters run on from case to case.
        const int reads = m_news.reads;
        const int configured = m_configured;
        home->tbClick(item->data().toString());
        EXPECT_EQ(m_configured, configured + 1) << c.name;
        EXPECT_EQ(m_news.reads, reads + 1) << c.name << ": the list is rebuilt when the dialog closes";
    }
}

TAVRELL_BOTH_ENGINES(HomeNewsTest);

} // namespace
