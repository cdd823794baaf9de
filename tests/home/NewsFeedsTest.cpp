/*
 * Checks news feed subscriptions from the database table up to the today list, against web pages
 * served by the test itself. The first tests work on NewsFeedStore and the two AddNewsFeed
 * functions, the next drive the subscriptions dialog with keys and clicks, and the last let
 * RSSNewsSource fill a TodayList. Reads end later in the event loop, so a test starts one, waits
 * for its result and then compares the stored rows, the shown texts and the messages in
 * m_messages. The pages, the short time limit and the rows() helper are shared through the base
 * fixture.
 */
#include "support/EventualChecks.h"
#include "home/NewsFeedStore.h"
#include "home/RSSNewsSource.h"
#include "home/RSSReader.h"
#include "home/TodayList.h"
#include "home/ui/frmNewsFeeds.h"

#include "HomeTestOffice.h"
#include "LocalWebServer.h"

#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

// Base of the fixtures below: the schedule office with its database, plus a web server that has
// its pages set before a test body starts. Subscriptions live in the RSSFeeds table, so store
// objects and dialogs opened one after another in a test see the same rows.
class NewsFeedsTest : public HomeDbTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // asked for again here before anything else is prepared.
        HomeDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without a listening port url() would build addresses with port 0, and the tests would
        // fail for a reason that has nothing to do with feeds.
        ASSERT_TRUE(server.isListening());
        server.page("/markets.xml", {.body = rssFeed("Markets", {{"Rates fall", "https://m.example/1"}, {"Stocks", "https://m.example/2"}})});
        // Differs from the page above only in letter case. The server looks paths up exactly, so
        // these are two pages with separate request counts, while the store takes both addresses
        // for the same subscription.
        server.page("/Markets.xml", {.body = rssFeed("Markets")});
        server.page("/alpha.xml", {.body = rssFeed("Alpha", {{"A1", "https://a.example/1"}})});
        // Well-formed RSS with an empty title: the reader succeeds and has nothing to tell, yet
        // the feed cannot be subscribed to.
        server.page("/untitled.xml", {.body = rssFeed("")});
        // The unclosed br makes this page fail as XML, so here the reader itself reports an error.
        server.page("/page.html", {.body = "<html><body><p>No feed<br></body></html>", .contentType = "text/html"});
        // Takes the request and leaves it open, so a read of it ends by the time limit or by being
        // cancelled.
        server.page("/silent", {.silent = true});
    }

    // Gives a new store object per call. Tests use that to act as another workstation, changing
    // rows while an open dialog still holds its own store.
    NewsFeedStore store(int userId = 1) { return NewsFeedStore(db(), userId); }
    /// The user's rows as "title|url|number|order", by id.
    QStringList rows(int userId = 1)
    {
        QStringList out;
        // Reads the table itself instead of asking NewsFeedStore, so a fault in the store cannot
        // hide in the check. Sorting by id gives the order of insertion, where feeds() sorts by
        // title.
        auto rs = db().OpenRecordset("SELECT Title, URL, NumberToShow, theOrder FROM RSSFeeds WHERE userid = ? ORDER BY id",
                                     {userId});
        for (; !rs->eof(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(rs->Cols("Title").toString(), rs->Cols("URL").toString(), rs->Cols("NumberToShow").toString(),
                            rs->Cols("theOrder").toString());
        return out;
    }
    // 400 ms is enough for the local server to answer and well below the 2000 and 3000 ms the
    // tests wait, so a silent page runs into this limit first.
    static FetchLimits shortLimits() { return {.timeLimitMs = 400}; }

    QNetworkAccessManager network;
    LocalWebServer server;
};

TEST_P(NewsFeedsTest, AddNewsFeedSubscribesOnceAndOnlyToAFeedWithATitle)
{
    // The cases run in order on one store, and the two "same address" cases depend on the row the
    // first case wrote.
    NewsFeedStore ann = store();
    struct Case {
        const char* name;
        QString url;
        QString title;
        AddFeedResult expected;
    };
    // The long address has 18 + 240 = 258 characters and the long title 256, both over the limit
    // of 255. The title is passed in, so this form of AddNewsFeed needs no network.
    const Case cases[] = {
        {"the first subscription", "https://a.example/feed", "Alpha", AddFeedResult::Added},
        {"the next one", "https://b.example/feed", "Beta", AddFeedResult::Added},
        {"the same address again", "https://a.example/feed", "Alpha", AddFeedResult::AlreadySubscribed},
        {"the same address in capitals", "HTTPS://A.EXAMPLE/FEED", "Alpha", AddFeedResult::AlreadySubscribed},
        {"an address that gave no title", "https://c.example/feed", "", AddFeedResult::Unreadable},
        {"an address over 255 characters", "https://d.example/" + QString(240, u'x'), "Delta", AddFeedResult::TooLong},
        {"a title over 255 characters", "https://e.example/feed", QString(256, u't'), AddFeedResult::TooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddNewsFeed(ann, c.url, c.title), c.expected) << c.name;
    // Of seven calls two left a row. Both got the default number 5, and the order counts up from 0
    // for the user.
    EXPECT_EQ(rows(), (QStringList{"Alpha|https://a.example/feed|5|0", "Beta|https://b.example/feed|5|1"}));
    // The same address is a duplicate only within one user's rows, so user 3 can add what user 1
    // already has. The temporary store lives until the whole expression ends, which covers the
    // call.
    EXPECT_EQ(AddNewsFeed(*std::make_unique<NewsFeedStore>(db(), 3), "https://a.example/feed", "Alpha"), AddFeedResult::Added)
        << "another user subscribes on his own";
}

TEST_P(NewsFeedsTest, TheStoreReachesOnlyTheUsersOwnRows)
{
    NewsFeedStore ann = store(1);
    NewsFeedStore bob = store(3);
    // Zeta goes in before Alpha so that sorting by title and sorting by insertion give different
    // lists.
    const int annsFeed = ann.add({.title = "Zeta", .url = "https://z.example/", .numberToShow = 3});
    ann.add({.title = "Alpha", .url = "https://a.example/", .numberToShow = 4});
    const int bobsFeed = bob.add({.title = "Bob's", .url = "https://b.example/"});
    QStringList titles;
    for (const NewsSubscription& feed : ann.feeds())
        titles << feed.title;
    EXPECT_EQ(titles, (QStringList{"Alpha", "Zeta"})) << "by title, never another user's";
    // The id exists but belongs to user 3. Both remove and update report false for it, and the row
    // check that follows proves that nothing was changed on the way.
    EXPECT_FALSE(ann.remove(bobsFeed));
    EXPECT_FALSE(ann.update({.id = bobsFeed, .title = "Taken", .url = "x"}));
    EXPECT_EQ(rows(3), (QStringList{"Bob's|https://b.example/|5|0"}));
    EXPECT_TRUE(ann.find("HTTPS://Z.EXAMPLE/").has_value()) << "addresses are compared without letter case";
    EXPECT_TRUE(ann.remove(annsFeed));
    // Two feeds were added for this user and one removed; Bob's row does not enter the count.
    EXPECT_EQ(ann.count(), 1);
}

TEST_P(NewsFeedsTest, AddNewsFeedReadsTheAddressFirst)
{
    struct Case {
        const char* name;
        QString url;
        AddFeedResult expected;
        int messages;   ///< the reader's own
    };
    // The second case relies on the first having stored the feed. An untitled feed gives no
    // message because the reader succeeded, while broken XML and a timeout each bring one from the
    // reader.
    const Case cases[] = {
        {"a feed", server.url("/markets.xml"), AddFeedResult::Added, 0},
        {"the same feed again: not read again", server.url("/markets.xml"), AddFeedResult::AlreadySubscribed, 0},
        {"a feed without a title", server.url("/untitled.xml"), AddFeedResult::Unreadable, 0},
        {"a page that is no XML", server.url("/page.html"), AddFeedResult::Unreadable, 1},
        {"a server that never answers", server.url("/silent"), AddFeedResult::Unreadable, 1},
    };
    QObject context;
    for (const Case& c : cases) {
        m_messages.clear();
        // Declared inside the loop so each case starts without a result. The callback writes to it
        // by reference, so the round has to wait for the answer before the variable goes.
        std::optional<AddFeedResult> result;
        AddNewsFeed(network, store(), c.url, &context, [&](AddFeedResult r, const RSSReader*) { result = r; }, shortLimits());
        // Holds for the known address too, where nothing is fetched: callers can rely on their own
        // code after the call running before the callback.
        EXPECT_FALSE(result.has_value()) << c.name << ": never from inside the call";
        TAVRELL_EXPECT_EVENTUALLY_WITHIN(result.has_value(), 3000);
        EXPECT_EQ(*result, c.expected) << c.name;
        EXPECT_EQ(m_messages.texts().size(), c.messages) << c.name;
    }
    // Two cases asked for this address, but the second was answered from the stored rows without a
    // request.
    EXPECT_EQ(server.requests("/markets.xml"), 1);
    EXPECT_EQ(rows(), QStringList{"Markets|" + server.url("/markets.xml") + "|5|0"});
}

// ---- the subscriptions dialog --------------------------------------------------------------------

class NewsFeedsDialogTest : public NewsFeedsTest {
protected:
    std::unique_ptr<frmNewsFeeds> open()
    {
        auto dialog = std::make_unique<frmNewsFeeds>(store(), network, nullptr, shortLimits());
        // EXPECT and not ASSERT, since an ASSERT returns without a value and cannot stand in a
        // function that returns the dialog.
        EXPECT_TRUE(dialog->load());
        dialog->show();
        return dialog;
    }
    /// Types the address and the number and clicks Save; waits for the save to end.
    void save(frmNewsFeeds& dialog, const QString& url, const QString& number)
    {
        dialog.txtURL->clear();
        QTest::keyClicks(dialog.txtURL, url);
        dialog.txtNumber->clear();
        QTest::keyClicks(dialog.txtNumber, number);
        // The spy has to exist before the click, or a signal sent early would go unseen.
        QSignalSpy saved(&dialog, &frmNewsFeeds::saved);
        QTest::mouseClick(dialog.cmdSave, Qt::LeftButton);
        // Input that is refused starts no read and sends no signal, so waiting for one would cost
        // the full three seconds. When a read did start, `saved` comes at its end even if the
        // address gave no feed.
        if (dialog.isReading()) {
            EXPECT_TRUE(saved.wait(3000)) << url.toStdString();
        }
    }
    // The entries as the list shows them, which can differ from the stored rows until the dialog
    // is opened again.
    static QStringList entries(const frmNewsFeeds& dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.lstFeeds->count(); ++i)
            out << dialog.lstFeeds->item(i)->text();
        return out;
    }
};

TEST_P(NewsFeedsDialogTest, AUserWithoutFeedsSavesTheFirst)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Subscribed News Feeds");
    EXPECT_EQ(dialog->lstFeeds->count(), 0);
    EXPECT_TRUE(dialog->txtURL->text().isEmpty());
    EXPECT_EQ(dialog->txtNumber->text(), "5") << "the number a new feed gets";
    EXPECT_FALSE(dialog->cmdRemove->isEnabled());
    save(*dialog, server.url("/markets.xml"), "7");
    EXPECT_EQ(entries(*dialog), QStringList{"Markets"});
    // The dialog stores a first feed with order -1, whereas AddNewsFeed begins at 0. The typed 7
    // replaces the default 5.
    EXPECT_EQ(rows(), QStringList{"Markets|" + server.url("/markets.xml") + "|7|-1"});
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

TEST_P(NewsFeedsDialogTest, SaveAtOnceKeepsTheNumberTheBoxShows)
{
    // Typing only the address: the box's number is what is kept, the default for a first feed.
    {
        auto dialog = open();
        QTest::keyClicks(dialog->txtURL, server.url("/markets.xml"));
        // The click is made here and not through save(), because save() would clear and retype the
        // number, and the untouched box is what this test is about.
        QSignalSpy saved(dialog.get(), &frmNewsFeeds::saved);
        QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
        ASSERT_TRUE(saved.wait(3000));
        EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(" / ").toStdString();
        EXPECT_EQ(rows(), QStringList{"Markets|" + server.url("/markets.xml") + "|5|-1"});
    }
    // Opened again, the box shows the stored number of the selected subscription.
    store().update({.id = store().feeds().value(0).id, .title = "Markets", .url = server.url("/markets.xml"),
                    .numberToShow = 12, .order = 0});
    // A dialog reads the stored values when it loads, so a second one is needed to see the 12
    // written behind the first.
    auto dialog = open();
    EXPECT_EQ(dialog->txtNumber->text(), "12");
}

TEST_P(NewsFeedsDialogTest, SavingAKnownAddressChangesThatSubscription)
{
    // "Old title" sorts before "Zulu", so it is the entry the dialog selects and shows on opening.
    store().add({.title = "Old title", .url = server.url("/markets.xml"), .numberToShow = 5});
    store().add({.title = "Zulu", .url = "https://z.example/", .numberToShow = 5});
    auto dialog = open();
    ASSERT_EQ(entries(*dialog), (QStringList{"Old title", "Zulu"}));
    EXPECT_EQ(dialog->txtURL->text(), server.url("/markets.xml")) << "the first entry is selected";
    EXPECT_EQ(dialog->txtNumber->text(), "5");
    EXPECT_TRUE(dialog->cmdRemove->isEnabled());

    // The typed address differs from the stored one by one capital letter. The store matches it to
    // the existing row, yet the server is asked for the address exactly as typed.
    save(*dialog, server.url("/Markets.xml"), "3");
    EXPECT_EQ(entries(*dialog), (QStringList{"Markets", "Zulu"})) << "retitled from the feed, no second entry";
    // Title, address and number are replaced in the existing row. It still comes first by id, and
    // its order is still 0.
    EXPECT_EQ(rows(), (QStringList{"Markets|" + server.url("/Markets.xml") + "|3|0",
                                   "Zulu|https://z.example/|5|0"}))
        << "the address as newly typed";
}

TEST_P(NewsFeedsDialogTest, ANewSubscriptionIsListedLastUntilTheNextOpening)
{
    store().add({.title = "Markets", .url = server.url("/markets.xml")});
    {
        // The block closes this dialog before the next one is opened, so the second list is loaded
        // afresh from the table.
        auto dialog = open();
        save(*dialog, server.url("/alpha.xml"), "2");
        EXPECT_EQ(entries(*dialog), (QStringList{"Markets", "Alpha"}));
        EXPECT_EQ(dialog->lstFeeds->currentRow(), 0) << "the selection does not move";
    }
    auto dialog = open();
    // Loading sorts by title, which puts Alpha first; the open dialog had only appended it.
    EXPECT_EQ(entries(*dialog), (QStringList{"Alpha", "Markets"}));
}

TEST_P(NewsFeedsDialogTest, RemovingTheLastLeavesAnEmptyList)
{
    store().add({.title = "Markets", .url = server.url("/markets.xml")});
    auto dialog = open();
    // The row is deleted on the click itself, with no question asked and no Save needed.
    QTest::mouseClick(dialog->cmdRemove, Qt::LeftButton);
    EXPECT_EQ(dialog->lstFeeds->count(), 0);
    EXPECT_FALSE(dialog->cmdRemove->isEnabled());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(m_messages.texts().isEmpty()) << "no confirmation";
}

TEST_P(NewsFeedsDialogTest, AnEntryRemovedAtAnotherWorkstationGoesWhenSelected)
{
    store().add({.title = "Alpha", .url = "https://a.example/", .numberToShow = 9});
    // Beta sits between the two others, so one press of Down from the first entry lands on the row
    // that is about to vanish.
    const int gone = store().add({.title = "Beta", .url = "https://b.example/", .numberToShow = 3});
    store().add({.title = "Gamma", .url = "https://g.example/", .numberToShow = 4});
    auto dialog = open();
    ASSERT_EQ(dialog->txtURL->text(), "https://a.example/");
    // Deletes the row through another store object after the dialog has loaded, so the list still
    // shows an entry with nothing behind it.
    ASSERT_TRUE(store().remove(gone));
    // Selecting the entry makes the dialog look for its row. Finding none, it drops the entry and
    // leaves nothing selected, with the boxes back at an empty address and the default 5.
    QTest::keyClick(dialog->lstFeeds, Qt::Key_Down);
    EXPECT_EQ(entries(*dialog), (QStringList{"Alpha", "Gamma"}));
    EXPECT_EQ(dialog->lstFeeds->currentItem(), nullptr);
    EXPECT_TRUE(dialog->txtURL->text().isEmpty()) << "never Alpha's address under Beta's entry";
    EXPECT_EQ(dialog->txtNumber->text(), "5");
    EXPECT_FALSE(dialog->cmdRemove->isEnabled());
    // With no current entry, Down starts again at the top of the list.
    QTest::keyClick(dialog->lstFeeds, Qt::Key_Down);
    EXPECT_EQ(dialog->txtURL->text(), "https://a.example/") << "the list still selects what is left";
    // The boxes were emptied and refilled on the way, but no stored row was touched: Alpha still
    // has its 9 and Gamma its 4.
    EXPECT_EQ(rows(), (QStringList{"Alpha|https://a.example/|9|0", "Gamma|https://g.example/|4|0"}));
}

TEST_P(NewsFeedsDialogTest, ASubscriptionAddedAtAnotherWorkstationIsListedWhenSaved)
{
    store().add({.title = "Alpha", .url = server.url("/alpha.xml"), .numberToShow = 1});
    auto dialog = open();
    // Added after the dialog was loaded, so its list does not know this row and the save has to
    // find it by address in the table.
    store().add({.title = "Old title", .url = server.url("/markets.xml"), .numberToShow = 5});
    save(*dialog, server.url("/markets.xml"), "8");
    EXPECT_EQ(entries(*dialog), (QStringList{"Alpha", "Markets"})) << "the saved subscription is listed";
    EXPECT_EQ(rows(), (QStringList{"Alpha|" + server.url("/alpha.xml") + "|1|0",
                                   "Markets|" + server.url("/markets.xml") + "|8|0"}))
        << "that row changed, no second one";
    // Selecting the new entry shows that it is tied to the stored row and is more than a line of
    // text in the list.
    dialog->lstFeeds->setCurrentRow(1);
    EXPECT_EQ(dialog->txtURL->text(), server.url("/markets.xml"));
    EXPECT_EQ(dialog->txtNumber->text(), "8");
}

TEST_P(NewsFeedsDialogTest, WhatIsTypedIsCheckedBeforeAnythingIsRead)
{
    struct Case {
        const char* name;
        QString url;
        QString number;
        const char* told;
    };
    // The texts in the last column are parts of the expected message. The long address is over the
    // limit whatever port the system picked, as 250 characters follow the server's own address.
    const Case cases[] = {
        {"no address", "", "5", "Type the web address of a news feed."},
        {"an address over 255 characters", server.url("/") + QString(250, u'x'), "5", "at most 255 characters"},
        {"no number", server.url("/markets.xml"), "", "a whole number from 0 to 50"},
        {"not a number", server.url("/markets.xml"), "five", "a whole number from 0 to 50"},
        {"below the range", server.url("/markets.xml"), "-1", "a whole number from 0 to 50"},
        {"above the range", server.url("/markets.xml"), "51", "a whole number from 0 to 50"},
        {"not whole", server.url("/markets.xml"), "2.5", "a whole number from 0 to 50"},
    };
    auto dialog = open();
    for (const Case& c : cases) {
        m_messages.clear();
        save(*dialog, c.url, c.number);
        // ASSERT, because the next line takes the first message and must not run on an empty list.
        ASSERT_EQ(m_messages.texts().size(), 1) << c.name;
        EXPECT_TRUE(m_messages.texts()[0].contains(QLatin1String(c.told))) << c.name << ": " << m_messages.texts()[0].toStdString();
    }
    // Counts requests for all paths, so it also shows that a bad number keeps a good address from
    // being fetched.
    EXPECT_EQ(server.totalRequests(), 0);
    EXPECT_TRUE(rows().isEmpty());

    m_messages.clear();
    // The upper bound itself is accepted, next to the 51 that was refused above.
    save(*dialog, server.url("/markets.xml"), "50");
    EXPECT_EQ(rows().size(), 1) << "50 is in the range";
}

TEST_P(NewsFeedsDialogTest, CloseWhileAFeedIsReadEndsTheReadAndTheWait)
{
    auto dialog = open();
    // The silent page keeps the read open, so the dialog can be closed in the middle of it.
    QTest::keyClicks(dialog->txtURL, server.url("/silent"));
    QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
    ASSERT_TRUE(dialog->isReading());
    EXPECT_FALSE(dialog->cmdSave->isEnabled()) << "the commands wait for the read";
    // Escape has to end the read, hide the dialog and release the wait cursor at once; the checks
    // that follow run without giving the event loop a turn.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isReading());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(m_messages.busy()) << "no wait cursor is left behind";
    // Longer than the 400 ms limit, so a read that was still alive would have timed out and left
    // its message by now.
    QTest::qWait(500);
    EXPECT_TRUE(m_messages.texts().isEmpty()) << "the ended read says nothing";
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(NewsFeedsDialogTest, TheArrowsStepTheNumberWithinItsRange)
{
    auto dialog = open();
    // The arrows are found by object name among the children of UpDown1, so renaming them in the
    // dialog breaks this test at the ASSERT below.
    auto* up = dialog->UpDown1->findChild<QToolButton*>("up");
    auto* down = dialog->UpDown1->findChild<QToolButton*>("down");
    ASSERT_TRUE(up && down);
    // Starts one below the top: the first click gives 50 and the second has to leave it there.
    dialog->txtNumber->setText("49");
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dialog->txtNumber->text(), "50");
    dialog->txtNumber->setText("0");
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(dialog->txtNumber->text(), "0");
}

TEST_P(NewsFeedsDialogTest, AnAddressThatGivesNoFeedWritesNothing)
{
    struct Case {
        const char* name;
        QString url;
        QStringList told;
    };
    // The "*" stands for a message whose wording is left open. Only the number of messages and the
    // last one are compared, so the parser's own text may change.
    const Case cases[] = {
        {"a feed without a title", server.url("/untitled.xml"), {"Unable to read news feed."}},
        {"a page that is no XML: the reader's reason first", server.url("/page.html"), {"*", "Unable to read news feed."}},
    };
    auto dialog = open();
    for (const Case& c : cases) {
        m_messages.clear();
        save(*dialog, c.url, "5");
        ASSERT_EQ(m_messages.texts().size(), c.told.size()) << c.name;
        EXPECT_EQ(m_messages.texts().last(), c.told.last()) << c.name;
    }
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(dialog->lstFeeds->count(), 0);
}

// ---- the news of the today list from the reader --------------------------------------------------

class NewsSourceTest : public NewsFeedsTest {
protected:
    QStringList texts() const
    {
        QStringList out;
        for (const TodayRow& row : list->rows())
            out << row.text;
        return out;
    }
    // Switches on the news and leaves the other settings at their defaults, so the tests need to
    // look at the news section only.
    TodaySettings settings() const
    {
        TodaySettings s;
        s.today = Today;
        s.showNews = true;
        return s;
    }
    void build(NewsSettings defaults = {})
    {
        // The list holds a plain pointer to the source, so it has to go before the source is
        // replaced.
        list.reset();
        source = std::make_unique<RSSNewsSource>(db(), network, defaults);
        source->setLimits(shortLimits());
        list = std::make_unique<TodayList>(TodayServices{.db = db(), .session = m_session, .news = source.get()});
        // Set before DoToday so that no arrival is missed. It records the first row and the number
        // of rows of each arrival.
        list->setNewsArrived([this](int first, int count) { arrivals << std::pair{first, count}; });
        list->DoToday(settings());
    }

    std::unique_ptr<RSSNewsSource> source;
    // Declared after `source`, and so destroyed before it, for the same reason that build() resets
    // the list first.
    std::unique_ptr<TodayList> list;
    QList<std::pair<int, int>> arrivals;
};

TEST_P(NewsSourceTest, EachFeedsRowsArriveWhenItsReplyDoes)
{
    // The silent feed comes first in the list, so a source that read the feeds one after another
    // would hold Markets back.
    store().add({.title = "Alpha", .url = server.url("/silent"), .numberToShow = 5});
    store().add({.title = "Markets", .url = server.url("/markets.xml"), .numberToShow = 1});
    build();
    const int news = list->newsRow();
    EXPECT_EQ(texts().mid(news), (QStringList{"", "Alpha", "", "Markets"})) << "the headings at once";
    // Markets answers well before the silent feed reaches its 400 ms, so exactly one arrival is
    // there at this point.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(arrivals.size(), 1, 2000);
    EXPECT_EQ(texts().mid(news), (QStringList{"", "Alpha", "", "Markets", "Rates fall"}))
        << "the answering feed does not wait for the silent one";
    // The item's link is kept as the key of its row. One of the feed's two items is shown because
    // numberToShow is 1.
    EXPECT_EQ(list->rows().last().key, "https://m.example/1");
    // The timeout counts as an arrival too, though it brings no rows.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(arrivals.size(), 2, 2000);
    EXPECT_EQ(texts().mid(news), (QStringList{"", "Alpha", "", "Markets", "Rates fall"}))
        << "the silent feed keeps its heading and gets no rows";
    EXPECT_EQ(m_messages.texts().size(), 1) << "its failure is told";
}

TEST_P(NewsSourceTest, ARebuildDropsTheReadsOfTheLastOne)
{
    store().add({.title = "Markets", .url = server.url("/markets.xml"), .numberToShow = 2});
    build();
    // Follows build() with no turn of the event loop between, so the first reads cannot have
    // landed yet and have to be dropped.
    list->DoToday(settings());
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(arrivals.size(), 1, 2000);
    // Gives a leftover reply of the first round time to show up before the arrivals are counted
    // again.
    QTest::qWait(50);
    EXPECT_EQ(arrivals.size(), 1) << "only the last rebuild's read lands";
    EXPECT_EQ(texts().mid(list->newsRow()), (QStringList{"", "Markets", "Rates fall", "Stocks"}));
}

TEST_P(NewsSourceTest, AUserWithoutFeedsGetsTheDefaultFeed)
{
    struct Case {
        const char* name;
        NewsSettings defaults;
        QStringList shown;    ///< after the news section's start
        QStringList stored;   ///< titles
    };
    // In the last case the first address fails as XML and the second is subscribed to instead. It
    // is stored at once, but the list stays empty until it is built again.
    const Case cases[] = {
        {"no default addresses: nothing", {}, {}, {}},
        {"the default feed, shown in the same refresh", {server.url("/markets.xml"), server.url("/alpha.xml")},
         {"", "Markets", "Rates fall", "Stocks"}, {"Markets"}},
        {"the general feed when the default gives none, shown from the next refresh",
         {server.url("/page.html"), server.url("/alpha.xml")}, {}, {"Alpha"}},
    };
    for (const Case& c : cases) {
        // Each case has to start with a user who has no feeds, and the case before may have stored
        // one.
        db().Execute("DELETE FROM RSSFeeds");
        arrivals.clear();
        build(c.defaults);
        // Waits for the reads and for the stored row. With no default address nothing is started,
        // so there is nothing to wait for.
        if (!c.defaults.defaultFeed.isEmpty())
            TAVRELL_EXPECT_EVENTUALLY_WITHIN(source->pending() == 0 && store().count() == c.stored.size(), 3000);
        QTest::qWait(20);
        EXPECT_EQ(texts().mid(list->newsRow()), c.shown) << c.name;
        QStringList titles;
        for (const NewsSubscription& feed : store().feeds())
            titles << feed.title;
        EXPECT_EQ(titles, c.stored) << c.name;
    }
    // Continues from the last case, whose stored Alpha feed is now read like any other
    // subscription.
    list->DoToday(settings());
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(texts().mid(list->newsRow()), (QStringList{"", "Alpha", "A1"}), 2000);
}

// googletest runs TEST_P tests only for a fixture that has been instantiated, and a derived
// fixture does not take this over from its base, so each of the three has its own line.
TAVRELL_BOTH_ENGINES(NewsFeedsTest);
TAVRELL_BOTH_ENGINES(NewsFeedsDialogTest);
TAVRELL_BOTH_ENGINES(NewsSourceTest);

} // namespace
