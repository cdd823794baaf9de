/*
 * Checks RSSReader in three steps: parsing documents given as text, decoding the entities in their
 * texts, and fetching from local servers. A fetch starts with ReadRSSFeed and ends with the
 * `finished` signal, which carries whether it read; after that the reader holds the texts or an
 * error text. The fetch tests also watch what the user is told, through the ScriptedMessages
 * member. Time, size and redirect limits are set low, so that the failing servers end quickly.
 */
#include "home/RSSReader.h"

#include "LocalWebServer.h"
#include "support/EventualChecks.h"
#include "support/ScriptedMessages.h"
#include "support/TlsServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

// The three texts the tests compare. The defaulted equality lets whole lists be checked with one
// EXPECT_EQ.
struct Item {
    QString title;
    QString link;
    QString description;
    bool operator==(const Item&) const = default;
};

QList<Item> itemsOf(const RSSReader& reader)
{
    QList<Item> items;
    for (const NewsItem& n : reader.news())
        items.append({n.title, n.link, n.description});
    return items;
}

// Writes the items into a failure message in readable form, since googletest has no printer for
// Item.
std::string show(const QList<Item>& items)
{
    QStringList out;
    for (const Item& i : items)
        out << QStringLiteral("{%1|%2|%3}").arg(i.title, i.link, i.description);
    return out.join(u' ').toStdString();
}

TEST(RSSReader, ReadsTheDocumentAsRSS)
{
    struct Case {
        const char* name;
        const char* document;
        QString title, link, description;
        QList<Item> items;
    };
    // An item without texts is kept when it has a child element such as guid, but dropped when it
    // is empty or blank inside the channel; directly under the root even an empty one counts.
    // Escaped texts are resolved twice: the XML parser turns R&amp;amp;D into R&amp;D, and
    // DecodeEntities then makes R&D of it.
    const Case cases[] = {
        {"a channel holding its items",
         "<rss version='2.0'><channel><title>Markets</title><link>https://m.example/</link><description>Daily</description>"
         "<item><title>Rates fall</title><link>https://m.example/1</link><description>Less</description></item>"
         "<item><title>Stocks rise</title><link>https://m.example/2</link></item></channel></rss>",
         "Markets", "https://m.example/", "Daily",
         {{"Rates fall", "https://m.example/1", "Less"}, {"Stocks rise", "https://m.example/2", ""}}},
        {"items beside the channel (RSS 1.0)",
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/'>"
         "<channel><title>One</title><link>https://o.example/</link></channel>"
         "<item><title>A</title><link>https://o.example/a</link></item></rdf:RDF>",
         "One", "https://o.example/", "", {{"A", "https://o.example/a", ""}}},
        {"an Atom feed: no texts, no items",
         "<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title><entry><title>E</title></entry></feed>", "", "", "", {}},
        {"an XHTML page: no texts, no items",
         "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Page</title></head><body><p>x</p></body></html>", "", "", "", {}},
        {"a channel without items", "<rss><channel><title>Quiet</title><link>l</link></channel></rss>", "Quiet", "l", "", {}},
        {"an item without texts still counts",
         "<rss><channel><title>T</title><item><guid>1</guid></item></channel></rss>", "T", "", "", {{"", "", ""}}},
        {"an empty item inside the channel is skipped", "<rss><channel><title>T</title><item/><item> </item></channel></rss>",
         "T", "", "", {}},
        {"an empty item under the root counts", "<rdf><channel><title>T</title></channel><item/></rdf>", "T", "", "", {{"", "", ""}}},
        {"names in another letter case or with a prefix are not read",
         "<rss xmlns:dc='urn:dc'><channel><Title>No</Title><dc:title>No</dc:title><LINK>x</LINK><title>Yes</title>"
         "<Item><title>no</title></Item><item><dc:title>no</dc:title><title>yes</title></item></channel></rss>",
         "Yes", "", "", {{"yes", "", ""}}},
        {"a later element of the same name wins", "<rss><channel><title>First</title><title>Second</title></channel></rss>",
         "Second", "", "", {}},
        {"a text is the element's whole text, CDATA and entities resolved, blanks trimmed",
         "<rss><channel><title>\n  A <b>bold</b> &amp; <![CDATA[<raw>]]>  \n</title></channel></rss>", "A bold & <raw>", "", "", {}},
        {"texts escaped once more are decoded",
         "<rss><channel><title>R&amp;amp;D</title><item><description>&lt;p&gt;Hi&lt;/p&gt;</description></item></channel></rss>",
         "R&D", "", "", {{"", "", "<p>Hi</p>"}}},
    };
    // The reader's constructor takes a network manager, but the documents here are handed to
    // parse() directly.
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        // A new reader per case, so texts of the last document cannot pass for results of this
        // one.
        RSSReader reader(network);
        // True means well-formed XML, not a feed: the Atom and XHTML documents succeed as well and
        // simply give no texts. Callers have to look at the title to tell.
        EXPECT_TRUE(reader.parse(c.document)) << c.name << ": " << reader.errorText().toStdString();
        EXPECT_EQ(reader.title(), c.title) << c.name;
        EXPECT_EQ(reader.link(), c.link) << c.name;
        EXPECT_EQ(reader.description(), c.description) << c.name;
        EXPECT_EQ(itemsOf(reader), c.items) << c.name << ": got " << show(itemsOf(reader));
    }
}

TEST(RSSReader, ADocumentThatIsNotWellFormedReadsNothing)
{
    QNetworkAccessManager network;
    // An unclosed element, an empty document and one that breaks off. In the last the title was
    // already complete, and still it must not be kept.
    for (const char* document : {"<html><body><p>Not found<br></body></html>", "", "<rss><channel><title>T</title>"}) {
        RSSReader reader(network);
        EXPECT_FALSE(reader.parse(document)) << document;
        EXPECT_FALSE(reader.errorText().isEmpty()) << document;
        EXPECT_TRUE(reader.title().isEmpty()) << document;
    }
}

TEST(DecodeEntities, DecodesAsFeedsEscape)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Replaced text is looked at again: &#38;#65; becomes &#65; and then A. Numeric references are
    // decoded with two or three digits and a code up to 127, so &#0065; stays although its value
    // is 65, and &#128; stays although it has three digits.
    const Case cases[] = {
        {"a doubly escaped ampersand", "R&amp;amp;D", "R&D"},
        {"an escaped entity", "&amp;lt;b&amp;gt;", "<b>"},
        {"names in capitals", "&AMP; &Lt; &GT; &APOS; &QUOT;", "& < > ' \""},
        {"three digits", "&#065;&#097;", "Aa"},
        {"two digits", "&#65;&#38;", "A&"},
        {"a reference formed by a replacement", "&#38;#65;", "A"},
        {"one digit stays", "&#5;", "&#5;"},
        {"four digits stay", "&#0065;", "&#0065;"},
        {"hexadecimal stays", "&#x41;", "&#x41;"},
        {"a code above 127 stays", "&#128;&#233;", "&#128;&#233;"},
        {"other named entities stay", "&nbsp;&eacute;", "&nbsp;&eacute;"},
        {"no entities", "plain text", "plain text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEntities(c.text), c.expected) << c.name;
}

/// A reader over the test's own web server, with short limits so a silent
/// server costs a fraction of a second.
class RSSFetchTest : public ::testing::Test {
protected:
    // A server that failed to listen would make the later fetches fail with misleading messages.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    /// Reads `url` and waits for the end; true when it read.
    bool read(const QString& url, FetchLimits limits = shortLimits())
    {
        // Kept in the fixture and not as a local, so a test can ask for the title, items or error
        // text after the read has ended.
        reader = std::make_unique<RSSReader>(network, limits);
        // Connected before the read starts, so that a signal sent too early would be counted by
        // the check below.
        QSignalSpy finished(reader.get(), &RSSReader::finished);
        reader->ReadRSSFeed(url);
        EXPECT_EQ(finished.count(), 0) << "never from inside the call";
        // Far above the 400 ms limit, so running out here means the reader never ended at all, not
        // that the server was slow.
        if (!finished.wait(5000)) {
            ADD_FAILURE() << "no end of " << url.toStdString();
            return false;
        }
        EXPECT_EQ(finished.count(), 1);
        return finished.first().first().toBool();
    }
    // The expected messages below repeat these bounds as 0.4 seconds, 2 MB and 5 times; change
    // them together.
    static FetchLimits shortLimits() { return {.timeLimitMs = 400, .maxBytes = 2 * 1024 * 1024, .maxRedirects = 5}; }

    QNetworkAccessManager network;
    LocalWebServer server;
    ScriptedMessages messages;
    // Declared last and so destroyed first, while the network manager it was given still exists.
    std::unique_ptr<RSSReader> reader;
};

TEST_F(RSSFetchTest, ReadsAFeedFromItsAddress)
{
    server.page("/feed.xml", {.body = rssFeed("Markets", {{"Rates fall", "https://m.example/1"}})});
    ASSERT_TRUE(read(server.url("/feed.xml")));
    EXPECT_EQ(reader->title(), "Markets");
    EXPECT_EQ(itemsOf(*reader), (QList<Item>{{"Rates fall", "https://m.example/1", ""}}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(RSSFetchTest, TheStatusIsNotJudgedOnlyTheBody)
{
    // Sent with status 404 but with a proper feed as its body, and the body decides.
    server.page("/moved.xml", {.body = rssFeed("Still a feed"), .status = 404});
    EXPECT_TRUE(read(server.url("/moved.xml")));
    EXPECT_EQ(reader->title(), "Still a feed");

    // No page is set for this path, so the server answers with its own 404 page, whose unclosed br
    // the XML parser rejects.
    EXPECT_FALSE(read(server.url("/missing.xml"))) << "the server's HTML error page is no XML";
    // The messages were not cleared after the first read, so a count of one also shows that it
    // told nothing.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], reader->errorText()) << "the parser's reason is told";
}

TEST_F(RSSFetchTest, EveryRequestEndsWithinItsBounds)
{
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    // One megabyte over the limit of two.
    QByteArray big(3 * 1024 * 1024, 'x');
    server.page("/silent", {.silent = true});
    server.page("/loop", {.status = 302, .location = "/loop"});
    server.page("/big", {.body = big});
    // Without a Content-Length the size is not known beforehand, so the limit has to be noticed
    // while the body comes in.
    server.page("/streamed", {.body = big, .sendLength = false});
    server.page("/elsewhere", {.status = 301, .location = "ftp://127.0.0.1/feed"});
    // The chain r5, r4, r3, r2, r1, feed has exactly five redirects, the most that are allowed.
    server.page("/r5", {.status = 302, .location = "/r4"});
    server.page("/r4", {.status = 302, .location = "/r3"});
    server.page("/r3", {.status = 302, .location = "/r2"});
    server.page("/r2", {.status = 302, .location = "/r1"});
    server.page("/r1", {.status = 302, .location = "/feed"});
    server.page("/feed", {.body = rssFeed("Reached")});
    struct Case {
        const char* name;
        QString url;
        bool ok;
        const char* told;   ///< a part of the message; empty: none
    };
    // The third column is what read() has to return and the last a part of the single message
    // expected. Some cases fail before any connection is made, others at the connection, in the
    // redirects or in the body.
    const Case cases[] = {
        {"a server that takes the request and never answers", server.url("/silent"), false, "did not answer within 0.4 seconds"},
        {"a server that never says a word", QStringLiteral("http://127.0.0.1:%1/feed").arg(silent.port()), false, "did not answer"},
        {"a redirect loop", server.url("/loop"), false, "redirects more than 5 times"},
        {"five redirects are followed", server.url("/r5"), true, ""},
        {"a 3 MB body", server.url("/big"), false, "larger than 2 MB"},
        {"a 3 MB body without a length", server.url("/streamed"), false, "larger than 2 MB"},
        {"a redirect to another kind of address", server.url("/elsewhere"), false, "not a web address"},
        {"an address that is no web address", "file:///etc/passwd", false, "not a web address"},
        // Told as "" before: an address that reads as none has no text of its own.
        {"an address that reads as none, as typed", "https://two words/feed", false,
         "\"https://two words/feed\" is not a web address"},
        {"a refused connection", "http://127.0.0.1:1/feed", false, "refused"},
    };
    for (const Case& c : cases) {
        messages.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(read(c.url), c.ok) << c.name;
        // Tighter than the five seconds read() itself would wait, so a bound that works but far
        // too late is caught as well.
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        if (*c.told) {
            ASSERT_EQ(messages.texts().size(), 1) << c.name;
            // Compared without letter case, as some of these texts come from the network library.
            EXPECT_TRUE(messages.texts()[0].contains(QLatin1String(c.told), Qt::CaseInsensitive))
                << c.name << ": " << messages.texts()[0].toStdString();
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
        }
    }
    // The limit counts the redirects followed, not the requests, so a loop costs 1 + 5 requests
    // before it is given up.
    EXPECT_EQ(server.requests("/loop"), 6) << "the first request and five redirects";
    EXPECT_EQ(reader->title(), "") << "the last reader read nothing";
}

TEST_F(RSSFetchTest, ACancelledReadSaysNothing)
{
    server.page("/silent", {.silent = true});
    // Started by hand, because read() would wait for the end and leave no moment to cancel.
    reader = std::make_unique<RSSReader>(network, shortLimits());
    QSignalSpy finished(reader.get(), &RSSReader::finished);
    reader->ReadRSSFeed(server.url("/silent"));
    // Waits until the server has the request, so that the cancel meets a read that is under way.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(server.requests("/silent"), 1, 2000);
    reader->cancel();
    // The signal has already come when cancel() returns, unlike the end of an ordinary read, which
    // comes from the event loop.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(messages.texts().isEmpty());
    // A cancelled read ends as not read but leaves no error text, which tells it from a timeout on
    // the same page.
    EXPECT_TRUE(reader->errorText().isEmpty());
}

} // namespace
