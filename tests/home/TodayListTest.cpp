/*
 * Seeds messages, activities and news feeds, has a TodayList read them for one day and compares
 * the row texts in order. The rows come in sections: messages, appointments, what is due, then
 * news, each opened by an empty spacer row and a heading. The dates in the expected texts follow
 * from the fixture's Today, 16 March. Each test seeds first and builds afterwards, since the list
 * is filled by DoToday alone and later seeds reach it only through another build or, for news,
 * RefreshNews.
 */
#include "home/TodayList.h"

#include "HomeTestOffice.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

// Holds the latest list, so that a test can still look at it after the loop that built it. The
// database, session, options and news reader come from the base class.
class TodayListTest : public HomeDbTest {
protected:
    // The reference returned lasts until the next build, which replaces the list; a loop must take
    // a new one at each turn.
    TodayList& build(const TodaySettings& s)
    {
        m_list = std::make_unique<TodayList>(TodayServices{.db = db(), .session = m_session, .news = &m_news});
        m_list->DoToday(s);
        return *m_list;
    }
    // The defaults show news and leave out both kinds of past-due items, so a test names only what
    // it changes.
    TodaySettings settings(bool pastDueTodos = false, bool pastDueTimed = false, bool showNews = true) const
    {
        TodaySettings s;
        s.today = Today;
        s.pastDueTodos = pastDueTodos;
        s.pastDueTimed = pastDueTimed;
        s.showNews = showNews;
        return s;
    }
    /// The texts of the rows, spacers as "".
    static QStringList texts(const TodayList& list)
    {
        QStringList out;
        for (const TodayRow& row : list.rows())
            out << row.text;
        return out;
    }
    // The first row with exactly this text, prefixes included, or null when there is none; callers
    // check for null before they read a field.
    const TodayRow* rowOf(const TodayList& list, const QString& text)
    {
        for (const TodayRow& row : list.rows())
            if (row.text == text)
                return &row;
        return nullptr;
    }

    std::unique_ptr<TodayList> m_list;
};

} // namespace

// Each section has one entry that must be left out or placed: a message to somebody else, an
// activity of tomorrow, one four days old that becomes "(3/12) old", and a second headline beyond
// the one the feed shows.
TEST_P(TodayListTest, TheSectionsStandInOrderEachUnderItsHeading)
{
    message("Lunch?", 0, 1, 10);
    message("Call her", 7, 1, 20);
    message("Not for Ann", 0, 3);
    add({.start = at(9), .text = "meeting"});
    add({.text = "call"});
    add({.day = Today.addDays(-4), .text = "old"});
    add({.day = Today.addDays(1), .text = "tomorrow"});
    m_news.feeds = {{.title = "Markets", .numberToShow = 1, .items = {{"Rates fall", "https://n.example/1"}, {"More", "https://n.example/2"}}}};

    const TodayList& list = build(settings(true));
    EXPECT_EQ(texts(list), (QStringList{"", "Messages", "Smith - Call her", "Lunch?", "", "Today's Appointments",
                                         "09:00 AM : meeting", "", "Due Today", "(3/12) old", "call", "", "Markets",
                                         "Rates fall"}))
        << texts(list).join(" | ").toStdString();
    // Row 11 is the spacer above "Markets", not the heading: the news section counts from its
    // spacer.
    EXPECT_EQ(list.newsRow(), 11);
    EXPECT_EQ(list.rows()[13].key, "https://n.example/1") << "the link is the news row's item";
    EXPECT_EQ(list.messages().size(), 2) << "read or not, only the user's";
}

// The server sorts a message without a sending time last, SQLite first.
TEST_P(TodayListTest, AMessageWithoutASendingTimeStandsFirstOnEitherEngine)
{
    message("Lunch?", 0, 1, 10);
    // Written as plain SQL so that the sending time can be left out. The recipient's column is
    // called "to", a reserved word in SQL, and has to be quoted in the way of the engine in use.
    db().Execute(QStringLiteral("INSERT INTO message (clientid, whofrom, message, %1, viewed) VALUES (0, 'Old', 'undated', 1, ?)")
                     .arg(SqlDialect::identifier(QStringLiteral("to"))),
                 {false});
    const TodayList& list = build(settings());
    ASSERT_EQ(list.messages().size(), 2);
    EXPECT_EQ(list.messages()[0].message.text, "undated");
    EXPECT_EQ(list.messages()[1].message.text, "Lunch?");
}

TEST_P(TodayListTest, EdgesOfTheActivitySections)
{
    struct Case {
        const char* name;
        bool plannerRight;
        bool pastDue;
        std::function<void()> seed;
        QStringList expected;
    };
    const Case cases[] = {
        {"without the planner right no activity heading at all", false, true,
         [this] { add({.start = at(9), .text = "meeting"}); }, {}},
        {"nothing scheduled: the appointments heading alone", true, false, [] {}, {"", "Today's Appointments"}},
        {"past-due items only when the options say so", true, false,
         [this] { add({.day = Today.addDays(-2), .text = "old"}); }, {"", "Today's Appointments"}},
        {"a past-due timed item is due, with its date", true, true,
         [this] { add({.day = Today.addDays(-1), .start = at(8), .text = "late"}); },
         {"", "Today's Appointments", "", "Due Today", "(3/15) late"}},
        {"a done item is struck through", true, false,
         [this] { add({.text = "filed", .status = 100}); }, {"", "Today's Appointments", "", "Due Today", "filed"}},
    };
    for (const Case& c : cases) {
        // The cases share one database, so what the case before has seeded must go first.
        db().Execute("DELETE FROM reminder");
        // The session also outlives a case. The first case takes the planner right away, and the
        // next would show no activities unless all rights were given back.
        if (c.plannerRight)
            m_session.rights.setLevelRights(QString(245, u'1'));
        else
            withoutRight(4);
        c.seed();
        TodaySettings s = settings(c.pastDue, c.pastDue);
        // With completed items hidden the last case would have no row to look at.
        s.options.hideCompletedTodos = false;
        const TodayList& list = build(s);
        EXPECT_EQ(texts(list), c.expected) << c.name << ": " << texts(list).join(" | ").toStdString();
    }
    // m_list is still the list of the last case, so the case of the done item has to stay at the
    // end of the table.
    EXPECT_TRUE(rowOf(*m_list, "filed") && rowOf(*m_list, "filed")->struck);
}

TEST_P(TodayListTest, AnOccurrenceCarriesItsSeriesAndOnlySeriesRowsLeaveAnEmptyDueHeading)
{
    // A weekly series begun seven days ago falls on today again, which gives one timed occurrence
    // and nothing that is due.
    const int series = weekly(Today.addDays(-7), 8, "standup");
    const TodayList& list = build(settings());
    EXPECT_EQ(texts(list), (QStringList{"", "Today's Appointments", "08:00 AM : standup", "", "Due Today"}))
        << texts(list).join(" | ").toStdString();
    EXPECT_EQ(list.rows()[2].key, QString::number(series)) << "the occurrence's item is its series";
    EXPECT_EQ(list.rows()[2].date, Today);
}

// A series is read before the activities added after it, and its
// occurrences stood where it stood: a weekly noon meeting came before the
// morning's call, the day's appointments out of the order of their times.
TEST_P(TodayListTest, TodaysAppointmentsStandInTheOrderOfTheirTimes)
{
    // Seeded in the order 14, 9, 12 and 8 o'clock, with the two series last, so neither the order
    // of entry nor listing series apart from single activities would give the expected 8, 9, 12,
    // 14.
    add({.start = at(14), .text = "visit"});
    add({.start = at(9), .text = "call"});
    weekly(Today.addDays(-14), 12, "lunch");
    weekly(Today.addDays(-7), 8, "standup");
    add({.day = Today.addDays(-1), .text = "yesterday"});
    const TodayList& list = build(settings(true));
    EXPECT_EQ(texts(list), (QStringList{"", "Today's Appointments", "08:00 AM : standup", "09:00 AM : call",
                                         "12:00 PM : lunch", "02:00 PM : visit", "", "Due Today", "(3/15) yesterday"}))
        << texts(list).join(" | ").toStdString();
}

TEST_P(TodayListTest, OnlyAppointmentsCarryTheirAttachment)
{
    const int timed = add({.start = at(10), .text = "visit"});
    const int due = add({.text = "send"});
    // Both activities get the same attachment in one statement, so the difference found below can
    // come only from the section each is listed in.
    db().Execute("UPDATE reminder SET attachment = ?, accid = ? WHERE id IN (?, ?)", {"/tmp/plan.pdf", 0, timed, due});
    const TodayList& list = build(settings());
    const TodayRow* visit = rowOf(list, "10:00 AM : visit");
    const TodayRow* send = rowOf(list, "send");
    // Stops here when a row was not found, as both pointers are read next.
    ASSERT_TRUE(visit && send) << texts(list).join(" | ").toStdString();
    EXPECT_EQ(visit->attachment, "/tmp/plan.pdf");
    EXPECT_EQ(send->attachment, "") << "what is due is listed without its attachment";
}

TEST_P(TodayListTest, TheNewsSection)
{
    struct Case {
        const char* name;
        bool showNews;
        QList<NewsFeed> feeds;
        QStringList expected;
    };
    const NewsItem a{"A", "https://n.example/a"};
    const NewsItem b{"B", "https://n.example/b"};
    const Case cases[] = {
        {"the option off: no news", false, {{.title = "One", .numberToShow = 5, .items = {a}}}, {}},
        {"a feed showing none: its heading only", true, {{.title = "One", .numberToShow = 0, .items = {a, b}}}, {"", "One"}},
        {"more headlines than shown: the first", true, {{.title = "One", .numberToShow = 1, .items = {a, b}}}, {"", "One", "A"}},
        {"an empty feed: its heading", true, {{.title = "Quiet", .numberToShow = 3}}, {"", "Quiet"}},
        {"feeds in the reader's order", true,
         {{.title = "Alpha", .numberToShow = 1, .items = {a}}, {.title = "Beta", .numberToShow = 1, .items = {b}}},
         {"", "Alpha", "A", "", "Beta", "B"}},
    };
    // Without the planner right and without messages nothing precedes the news, so the expected
    // texts are the news section alone.
    withoutRight(4);
    for (const Case& c : cases) {
        m_news.feeds = c.feeds;
        const TodayList& list = build(settings(false, false, c.showNews));
        EXPECT_EQ(texts(list), c.expected) << c.name;
        // This holds for the case without news as well: the section's place is known even when it
        // has no rows.
        EXPECT_EQ(list.newsRow(), 0) << c.name << ": the section starts at the top";
    }
}

TEST_P(TodayListTest, RefreshingTheNewsReplacesItsRowsInPlace)
{
    message("Hi");
    m_news.feeds = {{.title = "One", .numberToShow = 2, .items = {{"A", "a"}}}};
    TodayList& list = build(settings());
    // Five rows stand before the news: spacer, "Messages", "Hi", spacer and "Today's
    // Appointments". The refresh may change only what follows them.
    const int newsRow = list.newsRow();
    ASSERT_GT(newsRow, 0);
    m_news.feeds = {{.title = "One", .numberToShow = 2, .items = {{"B", "b"}, {"C", "c"}}}};
    list.RefreshNews(settings());
    EXPECT_EQ(texts(list).mid(newsRow), (QStringList{"", "One", "B", "C"}));
    EXPECT_EQ(list.newsRow(), newsRow);

    m_news.feeds = {};
    // The reader has no feeds left by now, so a refresh that ignored the option would empty the
    // section.
    list.RefreshNews(settings(false, false, false));
    EXPECT_EQ(texts(list).mid(newsRow), (QStringList{"", "One", "B", "C"})) << "with the option off nothing is removed";
}

TEST_P(TodayListTest, AFailureHalfWayKeepsTheRowsReadBeforeIt)
{
    message("Hi");
    add({.text = "call"});
    m_news.fail = true;
    m_list = std::make_unique<TodayList>(TodayServices{.db = db(), .session = m_session, .news = &m_news});
    // The news is read last, so its failure comes when the messages and activities already have
    // their rows. The error still reaches the caller, and the list stays usable with what it has.
    EXPECT_THROW(m_list->DoToday(settings()), DbError);
    EXPECT_EQ(texts(*m_list), (QStringList{"", "Messages", "Hi", "", "Today's Appointments", "", "Due Today", "call"}));
}

TEST_P(TodayListTest, TheUsersOptionsAreRead)
{
    struct Case {
        const char* name;
        QList<std::pair<int, QString>> options;
        bool todos;
        bool timed;
    };
    const Case cases[] = {
        {"unset: neither", {}, false, false},
        {"2 on", {{2, "1"}}, true, false},
        {"25 on, as an older office stores it", {{25, "True"}}, false, true},
        {"both", {{2, "-1"}, {25, "1"}}, true, true},
    };
    for (const Case& c : cases) {
        // Both options are emptied first, or a value saved by one case would still count in the
        // next; empty reads as off.
        m_options->SaveOptions("Options", {{2, ""}, {25, ""}});
        for (const auto& [tag, value] : c.options)
            m_options->SaveOption(tag, "Options", value);
        // Loading comes after the saves, so the settings are read from what this case has stored.
        // "1", "True" and "-1" all count as on.
        m_options->LoadOptions(1);
        const TodaySettings s = TodaySettings::read(*m_options, Today);
        EXPECT_EQ(s.pastDueTodos, c.todos) << c.name;
        EXPECT_EQ(s.pastDueTimed, c.timed) << c.name;
        EXPECT_TRUE(s.showNews) << c.name << ": news is on unless turned off";
    }
}

// The TEST_P bodies above are only patterns; gtest runs them through an instantiation of the
// suite, which has to name this fixture.
TAVRELL_BOTH_ENGINES(TodayListTest);
