/*
 * Drives the browser view through its menus, toolbar and address box against a small web server on
 * this computer. The fixture's network manager leads made-up hosts to that server, message boxes
 * are answered from a script, and addresses meant for the desktop are recorded. A test opens the
 * view, waits for documentComplete, then looks at the caption, the address box and the server's
 * request counts. Failure pages complete a load too, so a finished load alone does not mean that
 * the page came. Answers to questions must be scripted before the load that asks them.
 */
#include "home/ui/WebBrowser.h"

#include "LocalWebServer.h"
#include "controls/ui/vText.h"
#include "foundation/DocumentOpener.h"
#include "support/EventualChecks.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

/// Keeps the addresses handed to the desktop instead of opening them.
class RecordingOpener : public UrlOpener {
public:
    // Registers itself as the opener in use; the destructor takes it out again, so that no pointer
    // to a dead object is left behind.
    RecordingOpener() { setUrlOpener(this); }
    ~RecordingOpener() override { setUrlOpener(nullptr); }
    bool openUrl(const QUrl& url) override
    {
        // toString gives the readable form, in which "%20" is a blank; expected addresses are
        // written that way.
        opened << url.toString();
        // Reports success, as if the desktop had taken the address.
        return true;
    }
    QStringList opened;
};

/// The program's network manager, except that the made-up hosts of the
/// tests ("public.example", "secure.example") are served by the local
/// server, over plain http, while the browser believes the address it asked for.
class StandInNetwork : public QNetworkAccessManager {
public:
    // Set by the fixture once the server listens; requests to the made-up hosts need it.
    quint16 port = 0;

protected:
    // QNetworkAccessManager passes its requests through here, so a page, its images and its
    // redirects are all led the same way.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) override
    {
        QNetworkRequest to(request);
        QUrl url = request.url();
        // The host "m.example" appears only as an item's link in the test feed and is not led to
        // the server.
        if (url.host().endsWith(QLatin1String(".example")) && url.host() != QLatin1String("m.example")) {
            url.setScheme(QStringLiteral("http"));
            url.setHost(QStringLiteral("127.0.0.1"));
            url.setPort(port);
            to.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, to, outgoing);
    }
};

// A small red picture encoded in memory, so that the server needs no file for it.
QByteArray png()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Owns the server, the network and everything around one browser view. The view itself is a child
// of the host widget and is held here by a plain pointer, so a test that deletes it must also set
// the pointer to null.
class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a listening server there is no port, and no test could load anything.
        ASSERT_TRUE(server.isListening());
        network.port = server.port();
        server.page("/one.html", {.body = "<html><head><title>Page One</title></head><body><p><a href=\"/two.html\">Second page</a></p>"
                                          "<p><img src=\"/pic.png\"></p></body></html>",
                                  .contentType = "text/html; charset=utf-8"});
        server.page("/two.html", {.body = "<html><head><title>Page Two</title></head><body><p>Two</p></body></html>",
                                  .contentType = "text/html"});
        server.page("/pic.png", {.body = png(), .contentType = "image/png"});
        // The three XML pages differ in what makes a feed: a titled feed, XML with a title that is
        // no feed, and a feed whose title is empty.
        server.page("/feed.xml", {.body = rssFeed("Markets", {{"Rates fall", "https://m.example/1"}}), .contentType = "application/rss+xml"});
        server.page("/data.xml", {.body = "<?xml version=\"1.0\"?><config><title>Not a feed</title></config>"});
        server.page("/untitled.xml", {.body = rssFeed("")});
        // Accepts the request and never answers, for the tests of the time limit and of Stop.
        server.page("/silent", {.contentType = "text/html", .silent = true});
    }
    void TearDown() override
    {
        // Deleted before the toolbar and the host. A deleted child leaves its parent, so the host
        // does not delete it a second time; after a test that has already done so, deleting null
        // does nothing.
        delete browser;
        browser = nullptr;
        toolbar.reset();
        menus = {};
        host.reset();
    }

    /// The view as its window drives it: menus, first load, Reports menu, toolbar.
    WebBrowser* open(BrowserSettings settings = {}, int goTo = 0, const QString& address = {}, bool page = true)
    {
        host = std::make_unique<QWidget>();
        host->resize(700, 500);
        // The limit of 400 ms lets a silent server fail well within the 3 seconds the helpers
        // wait.
        WebBrowserServices services{.network = network, .settings = settings, .limits = {.timeLimitMs = 400}, .addFeed = {}};
        services.addFeed = [this](const QString& url, const QString& title) {
            // Each call is recorded, even for a feed that is already there; the list `subscribed`
            // holds only the ones accepted.
            added << url + " " + title;
            if (subscribed.contains(url))
                return AddFeedResult::AlreadySubscribed;
            subscribed << url;
            return AddFeedResult::Added;
        };
        browser = new WebBrowser(std::move(services), host.get());
        browser->resize(700, 500);
        menus = shell::ActionMenus::make(host.get());
        // The menus are filled before the first load and the toolbar after it, so the view has to
        // bring the toolbar's buttons up to date when it is activated.
        browser->GoMenu(menus);
        // Watches from before the load, because a page may be complete by the time tbLoad returns.
        QSignalSpy complete(browser, &WebBrowser::documentComplete);
        browser->tbLoad(goTo, address, {});
        reports = shell::ReportMenus::make(host.get());
        browser->GoReportsMenu(reports);
        toolbar = std::make_unique<QToolBar>();
        browser->GoTB(toolbar.get());
        browser->tbActivate();
        host->show();
        // Waits only if the signal has not come yet. A test whose address is to be refused passes
        // false for `page`, since no load would ever complete.
        if (page && complete.isEmpty()) {
            EXPECT_TRUE(complete.wait(3000)) << "the first page";
        }
        return browser;
    }
    /// Types `address` into the address box, presses Enter and waits for the
    /// page, up to `ms`: false when none finished loading.
    bool go(const QString& address, int ms = 3000)
    {
        QLineEdit* field = browser->txtAddress->field();
        // Emptied first, as the typed keys would otherwise be added to the address already shown.
        field->clear();
        QTest::keyClicks(field, address);
        QSignalSpy complete(browser, &WebBrowser::documentComplete);
        QTest::keyClick(field, Qt::Key_Return);
        // The signal can come while the key is still being handled. Waiting then would be for a
        // second one, so the spy is looked at first.
        return !complete.isEmpty() || complete.wait(ms);
    }
    // For toolbar commands that load a page; it returns false when none completes in 3 seconds.
    // Commands that load nothing call tbClick directly.
    bool click(const QString& key)
    {
        QSignalSpy complete(browser, &WebBrowser::documentComplete);
        browser->tbClick(key);
        return !complete.isEmpty() || complete.wait(3000);
    }
    // Finds a button by its command key and not by its text. Null for an unknown key, which the
    // tests do not check for, so the keys must match the toolbar's.
    QAction* button(const QString& key) const
    {
        for (QAction* a : toolbar->actions())
            if (a->data().toString() == key)
                return a;
        return nullptr;
    }
    /// Clicks the link whose text is `text` in the page, as a user does.
    void clickLink(const QString& text)
    {
        QTextDocument* doc = browser->WebBrowser1->document();
        const QTextCursor found = doc->find(text);
        // An ASSERT in a helper leaves only the helper; the test itself goes on, and fails later
        // while waiting for its page.
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor at(doc);
        // One letter into the text, so that the point lies inside the link and not on its edge,
        // where a click might miss it.
        at.setPosition(found.selectionStart() + 1);
        const QPoint point = browser->WebBrowser1->cursorRect(at).center();
        QWidget* viewport = browser->WebBrowser1->viewport();
        QTest::mouseMove(viewport, point);
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    }
    QString address() const { return browser->txtAddress->field()->text(); }

    StandInNetwork network;
    LocalWebServer server;
    ScriptedMessages messages;
    RecordingOpener opener;
    std::unique_ptr<QWidget> host;
    // Owned by `host` as a child widget, not by this pointer.
    WebBrowser* browser = nullptr;
    shell::ActionMenus menus;
    shell::ReportMenus reports;
    std::unique_ptr<QToolBar> toolbar;
    // What addFeed was asked to add, as address, blank and title.
    QStringList added;
    QStringList subscribed;
};

TEST_F(WebBrowserTest, OpensOnTheStartPageWithoutAHomePage)
{
    // With no home page set the view shows its own start page, which needs no request.
    open({.defaultAddress = "https://example.invalid/"});
    EXPECT_EQ(browser->caption(), "Web Browser - Start Page");
    EXPECT_EQ(address(), "") << "the start page's address replaces the default one";
    EXPECT_FALSE(button("Prev")->isEnabled());
    EXPECT_FALSE(button("Next")->isEnabled());
    EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(WebBrowserTest, TheMenuAndToolbarCarryTheBrowserCommands)
{
    open();
    EXPECT_EQ(menus.mnActions1->title(), "Browse");
    EXPECT_TRUE(menus.mnActions1->menuAction()->isVisible());
    QStringList items;
    // Entries are listed with their index, because other tests reach Back as 2 and Forward as 3.
    // The gaps at 8 and 10 are entries that are hidden. A separator has neither text nor key,
    // hence "4 - ".
    for (int i = 0; i < menus.mnMenu.size(); ++i)
        if (menus.mnMenu[i]->isVisible())
            items << QStringLiteral("%1 %2 %3")
                         .arg(i)
                         .arg(menus.mnMenu[i]->isSeparator() ? QStringLiteral("-") : menus.mnMenu[i]->text(),
                              menus.mnMenu[i]->data().toString());
    EXPECT_EQ(items, (QStringList{"2 &Back Prev", "3 &Forward Next", "4 - ", "5 &Home Home", "6 Searc&h Search", "7 - ",
                                  "9 &Reload Reload", "11 &Stop Stop"}));
    QStringList keys;
    // Separators become "|", so the grouping of the buttons is compared along with their order.
    for (QAction* a : toolbar->actions())
        keys << (a->isSeparator() ? QStringLiteral("|") : a->data().toString() + ":" + a->toolTip());
    EXPECT_EQ(keys, (QStringList{"|", "Prev:Back", "Next:Forward", "|", "Home:Home", "Search:Search", "|", "Reload:Reload", "Stop:Stop"}));
    EXPECT_FALSE(reports.mnReports->menuAction()->isVisible()) << "no reports";

    // Nothing has been loaded by this command: without a search page in the settings it only tells
    // the user so.
    browser->tbClick("Search");
    EXPECT_EQ(messages.texts(), QStringList{"No search page is set for the web browser."});
}

TEST_F(WebBrowserTest, BackAndForwardFollowTheHistory)
{
    // A goTo of 1 opens the address given with it in place of the start page.
    open({}, 1, server.url("/one.html"));
    EXPECT_EQ(browser->caption(), "Web Browser - Page One") << "the window is titled by the page";
    EXPECT_EQ(address(), server.url("/one.html"));
    EXPECT_FALSE(button("Prev")->isEnabled());

    // Set up after the first page has completed, so that it counts only the load started by the
    // link.
    QSignalSpy complete(browser, &WebBrowser::documentComplete);
    clickLink("Second page");
    ASSERT_TRUE(complete.wait(3000)) << "a web link opens in the view";
    EXPECT_EQ(browser->caption(), "Web Browser - Page Two");
    EXPECT_EQ(address(), server.url("/two.html"));
    EXPECT_TRUE(button("Prev")->isEnabled());
    // The menu's Back follows the same state as the toolbar's button.
    EXPECT_TRUE(menus.mnMenu[2]->isEnabled());
    EXPECT_FALSE(button("Next")->isEnabled());

    ASSERT_TRUE(click("Prev"));
    EXPECT_EQ(browser->caption(), "Web Browser - Page One");
    EXPECT_FALSE(button("Prev")->isEnabled());
    EXPECT_TRUE(button("Next")->isEnabled());
    EXPECT_TRUE(menus.mnMenu[3]->isEnabled());

    ASSERT_TRUE(click("Next"));
    EXPECT_EQ(browser->caption(), "Web Browser - Page Two");
    // Counted before the reload: exactly one more request shows that the page was asked for again
    // and not drawn from what the view already had.
    const int before = server.requests("/two.html");
    ASSERT_TRUE(click("Reload"));
    EXPECT_EQ(server.requests("/two.html"), before + 1);
    EXPECT_TRUE(button("Prev")->isEnabled()) << "a reload is no step in the history";
    EXPECT_FALSE(button("Next")->isEnabled());
}

TEST_F(WebBrowserTest, ImagesAreFetchedThroughTheNetworkManager)
{
    open({}, 1, server.url("/one.html"));
    // Pictures arrive after the page is complete, so the count and the picture are waited for.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(server.requests("/pic.png"), 1, 2000);
    // The document keeps a picture under the name written in the page, "/pic.png", and not under
    // its full address.
    TAVRELL_EXPECT_EVENTUALLY_WITHIN(browser->WebBrowser1->document()->resource(QTextDocument::ImageResource, QUrl("/pic.png")).isValid(),
                             2000);
}

TEST_F(WebBrowserTest, AnAddressWithoutASchemeIsAWebPageOverHttps)
{
    open();
    const QString typed = QStringLiteral("127.0.0.1:%1/one.html").arg(server.port());
    // True although the page cannot be had: the failure page completes the load, and the box keeps
    // the address that was tried, now with its scheme.
    ASSERT_TRUE(go(typed));
    EXPECT_EQ(address(), "https://" + typed);
    EXPECT_EQ(server.requests("/one.html"), 0) << "the plain server does not speak https";
    EXPECT_TRUE(browser->WebBrowser1->toPlainText().contains("The page cannot be shown"));
}

TEST_F(WebBrowserTest, ASilentServerEndsInTheFailurePageAndStopEndsALoad)
{
    open();
    // The time limit ends this load, and the page that tells so counts as loaded.
    ASSERT_TRUE(go(server.url("/silent")));
    EXPECT_TRUE(browser->WebBrowser1->toPlainText().contains("did not answer"));

    // Brings up the page that must still be there after the stopped load.
    go(server.url("/one.html"));
    QSignalSpy complete(browser, &WebBrowser::documentComplete);
    // Called directly, as the helper would wait for the load that is to be stopped midway.
    browser->Navigate(QUrl(server.url("/silent")));
    EXPECT_TRUE(browser->isLoading());
    browser->tbClick("Stop");
    EXPECT_FALSE(browser->isLoading());
    // Longer than the limit of 400 ms, so a load that had gone on in secret would have shown its
    // failure page by now.
    QTest::qWait(500);
    EXPECT_TRUE(complete.isEmpty()) << "a stopped load shows nothing";
    EXPECT_EQ(browser->caption(), "Web Browser - Page One");
}

TEST_F(WebBrowserTest, AFeedPageOffersToAddTheFeed)
{
    open({}, 1, server.url("/one.html"));
    // The question comes during the load, so the answer has to be ready before the address is
    // entered.
    messages.answer(vbYes);
    ASSERT_TRUE(go(server.url("/feed.xml")));
    ASSERT_GE(messages.texts().size(), 2);
    EXPECT_EQ(messages.titles()[0], "Add News Feed?");
    EXPECT_EQ(messages.texts()[0], "This page appears to be an RSS feed.\nWould you like Tavrell to automatically add this RSS "
                                   "feed to your Home Screen?");
    // The lowest three bits of a message box style name its buttons; the mask leaves out the icon
    // and other settings.
    EXPECT_EQ(messages.styles()[0] & 7, vbYesNo);
    EXPECT_EQ(messages.texts()[1], "A new RSS Feed for this site has been added to your Home Screen");
    EXPECT_EQ(added, QStringList{server.url("/feed.xml") + " Markets"});
    // Once the feed is added the view goes back to the page before it, which takes another load.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(browser->caption(), QString("Web Browser - Page One"), 2000);

    struct Case {
        const char* name;
        int answer;
        QStringList told;   ///< after the question
    };
    // The feed was added above, so the second case meets addFeed's answer that it is already
    // there. In neither case does the view go back, and the feed page stays.
    const Case cases[] = {
        {"declined: the page stays", vbNo, {}},
        {"accepted again: no second subscription", vbYes, {"This RSS Feed is already on your Home Screen."}},
    };
    for (const Case& c : cases) {
        messages.clear();
        messages.answer(c.answer);
        ASSERT_TRUE(go(server.url("/feed.xml"))) << c.name;
        ASSERT_FALSE(messages.texts().isEmpty()) << c.name << ": the prompt comes whenever the feed loads";
        // The first text is the question itself, so only what was told afterwards is compared.
        EXPECT_EQ(messages.texts().mid(1), c.told) << c.name;
        EXPECT_EQ(browser->caption(), "Web Browser - Markets") << c.name;
    }
    EXPECT_EQ(subscribed.size(), 1);
}

TEST_F(WebBrowserTest, AFeedAsTheFirstPageStaysShownOnceAdded)
{
    // Scripted before the view is opened, because here the first load already asks.
    messages.answer(vbYes);
    open({}, 1, server.url("/feed.xml"));
    EXPECT_EQ(added.size(), 1);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1], "A new RSS Feed for this site has been added to your Home Screen");
    // Going back would happen a moment after the load, so the caption is looked at only after a
    // short wait.
    QTest::qWait(50);
    EXPECT_EQ(browser->caption(), "Web Browser - Markets") << "there is no page to go back to";
}

TEST_F(WebBrowserTest, AnXmlPageThatIsNoFeedIsNotOffered)
{
    open();
    // One has a title but is no feed, the other is a feed without a title; both load as pages and
    // ask nothing.
    for (const char* path : {"/data.xml", "/untitled.xml"}) {
        ASSERT_TRUE(go(server.url(QString::fromLatin1(path)))) << path;
        EXPECT_TRUE(messages.texts().isEmpty()) << path;
    }
    EXPECT_TRUE(added.isEmpty());
}

TEST_F(WebBrowserTest, LinksOtherThanWebPagesGoByTheirKind)
{
    QTemporaryFile report(QDir::tempPath() + "/report-XXXXXX.pdf");
    // Opening creates the file, so the refusal below concerns a file that does exist.
    ASSERT_TRUE(report.open());
    const QString file = QUrl::fromLocalFile(report.fileName()).toString();
    struct Case {
        const char* name;
        QString link;
        QStringList opened;
        bool refused;
    };
    // In the second case `attach`, `X-Priority` and `Attachment` are dropped, while subject, body
    // and copy recipients stay; names are matched whatever their case, as "CC" shows.
    const Case cases[] = {
        {"a mail link goes to the desktop", "mailto:ann@example.com", {"mailto:ann@example.com"}, false},
        {"a mail link keeps only its recipients, subject and body",
         "mailto:ann@example.com?subject=Hi%20there&attach=/home/ann/.ssh/id_rsa&X-Priority=1&body=See&CC=bob@example.com&"
         "Attachment=%2Fetc%2Fpasswd",
         {"mailto:ann@example.com?subject=Hi there&body=See&CC=bob@example.com"}, false},
        {"a local file of a page from the network is refused", file, {}, true},
        {"another local scheme is refused", "smb://127.0.0.1/share/x.exe", {}, true},
        {"a script is refused", "javascript:alert(1)", {}, true},
        {"another scheme is refused", "ftp://127.0.0.1/file", {}, true},
        {"data is refused", "data:text/html,<b>x</b>", {}, true},
    };
    open({}, 1, server.url("/two.html"));
    // Taken after the page has loaded: no link in the table may cause a further request.
    const int requests = server.totalRequests();
    for (const Case& c : cases) {
        messages.clear();
        // The recorder outlives the cases, so it is emptied each time.
        opener.opened.clear();
        browser->followLink(QUrl(c.link));
        EXPECT_EQ(opener.opened, c.opened) << c.name;
        if (c.refused) {
            ASSERT_EQ(messages.texts().size(), 1) << c.name;
            EXPECT_TRUE(messages.texts()[0].contains("are not opened")) << c.name;
        }
        EXPECT_EQ(browser->caption(), "Web Browser - Page Two") << c.name;
    }
    EXPECT_EQ(server.totalRequests(), requests);
}

TEST_F(WebBrowserTest, ANewsLinkOpensOnlyAWebPage)
{
    struct Case {
        const char* name;
        QString link;
        bool shown;
        QString kind;   ///< the kind of link the refusal names
    };
    QTemporaryFile local(QDir::tempPath() + "/feed-link-XXXXXX.html");
    ASSERT_TRUE(local.open());
    // The rule is narrower than for a link clicked in a page: there a mail link goes to the
    // desktop, here it is refused with the rest, and only a web page opens.
    const Case cases[] = {
        {"a web page", server.url("/two.html"), true, {}},
        {"a local file named by a feed", QUrl::fromLocalFile(local.fileName()).toString(), false, "file"},
        {"a mail link named by a feed", "mailto:ann@example.com", false, "mailto"},
        {"a script named by a feed", "javascript:alert(1)", false, "javascript"},
        {"data named by a feed", "data:text/html,<b>x</b>", false, "data"},
    };
    for (const Case& c : cases) {
        messages.clear();
        opener.opened.clear();
        // Each case needs a view whose first load is the link, so the old one is deleted before
        // open makes a new host.
        delete browser;
        browser = nullptr;
        // For a refused link `page` is false, as waiting for it to complete would fail the test.
        open({}, 1, c.link, c.shown);
        EXPECT_EQ(browser->caption() == "Web Browser - Page Two", c.shown) << c.name;
        EXPECT_TRUE(opener.opened.isEmpty()) << c.name << ": nothing goes to the desktop";
        EXPECT_EQ(messages.texts(), c.shown ? QStringList{} : QStringList{"Links of the kind \"" + c.kind + ":\" are not opened."})
            << c.name;
    }
}

// An address typed with a scheme of its own keeps it: a script or data is
// refused by its name, never turned into a web address and looked for.
TEST_F(WebBrowserTest, ATypedAddressWithASchemeOfItsOwnKeepsIt)
{
    struct Case {
        QString typed;
        QString kind;
    };
    const Case cases[] = {{"javascript:alert(1)", "javascript"}, {"data:text/html,<b>x</b>", "data"}, {"about:blank", "about"}};
    open();
    for (const Case& c : cases) {
        messages.clear();
        // A short wait is enough here, since success means that nothing completes.
        EXPECT_FALSE(go(c.typed, 100)) << c.typed.toStdString() << ": nothing is loaded";
        EXPECT_EQ(messages.texts(), QStringList{"Links of the kind \"" + c.kind + ":\" are not opened."}) << c.typed.toStdString();
    }
    // A host and its port is no scheme.
    messages.clear();
    // Up to its colon this looks like a scheme called "localhost"; the port behind it marks it as
    // a host, and it gets https like any address without a scheme.
    const QString typed = QStringLiteral("localhost:%1/one.html").arg(server.port());
    ASSERT_TRUE(go(typed));
    EXPECT_EQ(address(), "https://" + typed);
    EXPECT_EQ(messages.texts(), QStringList{});
}

// A typed address that reads as no address at all (blanks in its host, a
// name longer than a name may be) loaded the page shown again, without a
// word, and the box lost what was typed; on the start page it was refused
// as a link of the kind ":".
TEST_F(WebBrowserTest, ATypedAddressThatIsNoAddressIsToldAndKeptInTheBox)
{
    // 304 characters in all. The message shows the first 200 and three dots, while the box keeps
    // the whole name.
    const QString longName = QString(300, u'a') + ".com";
    struct Case {
        QString typed;
        QString told;
    };
    const Case cases[] = {{"two words", "two words"},
                          {"http://two words/x", "http://two words/x"},
                          {longName, longName.left(200) + "..."}};
    // Tried from the start page and from a loaded page, as the view has a different address to
    // fall back on in each.
    for (bool startPage : {false, true}) {
        if (startPage)
            open();
        else
            open({}, 1, server.url("/one.html"));
        const QString caption = browser->caption();
        const int loaded = server.requests("/one.html");
        for (const Case& c : cases) {
            // Names the case in each failure, cut short because of the long name.
            SCOPED_TRACE(c.typed.left(40).toStdString());
            messages.clear();
            EXPECT_FALSE(go(c.typed, 200)) << "nothing is loaded";
            EXPECT_EQ(messages.texts(), QStringList{"\"" + c.told + "\" is not a web address (http or https)."});
            EXPECT_EQ(address(), c.typed) << "kept to be put right";
            EXPECT_EQ(browser->caption(), caption);
        }
        // Shows that the page on view was not quietly loaded again in place of the bad address.
        EXPECT_EQ(server.requests("/one.html"), loaded);
        EXPECT_FALSE(button("Prev")->isEnabled()) << "no step in the history";
        delete browser;
        browser = nullptr;
    }
}

TEST_F(WebBrowserTest, ALocalFileOpensOnlyFromAnAddressTheUserTyped)
{
    QTemporaryFile report(QDir::tempPath() + "/typed-XXXXXX.pdf");
    ASSERT_TRUE(report.open());
    const QString file = QUrl::fromLocalFile(report.fileName()).toString();
    open({}, 1, server.url("/two.html"));
    // Go takes the address as typed by the user, so the file goes to the desktop. The same kind of
    // address given to followLink is refused.
    browser->Go(file);
    EXPECT_EQ(opener.opened, QStringList{file});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(WebBrowserTest, AnEncryptedPageThatRedirectsToAPlainAddressIsRefused)
{
    // The target is a plain http address, while the page leading to it can be asked for by either
    // scheme.
    server.page("/onward", {.status = 302, .location = server.url("/two.html").toUtf8()});
    open();
    // The network manager answers this from the plain local server, but for the view the page is
    // encrypted, and that is what the redirect is judged by.
    ASSERT_TRUE(go("https://secure.example/onward"));
    EXPECT_EQ(server.requests("/two.html"), 0) << "the plain address is never asked";
    EXPECT_TRUE(browser->WebBrowser1->toPlainText().contains("not encrypted")) << browser->WebBrowser1->toPlainText().toStdString();
    // From a plain page the same redirect is followed.
    ASSERT_TRUE(go("http://plain.example/onward"));
    // Shows that the refusal above came from leaving https and not from the redirect itself.
    EXPECT_EQ(browser->caption(), "Web Browser - Page Two");
}

TEST_F(WebBrowserTest, APublicPageLoadsNoImageFromThisComputerOrTheLocalNetwork)
{
    // Five spellings of near hosts: a loopback number, its name, the same number written as IPv6,
    // a bare name and an address of a private network. The one port is filled in at each place.
    server.page("/mixed.html",
                {.body = QStringLiteral("<html><head><title>Mixed</title></head><body>"
                                        "<img src=\"http://127.0.0.1:%1/pic.png\"><img src=\"http://localhost:%1/a.png\">"
                                        "<img src=\"http://[::ffff:127.0.0.1]:%1/b.png\"><img src=\"http://router:%1/c.png\">"
                                        "<img src=\"http://192.168.1.1:%1/d.png\"></body></html>")
                             .arg(server.port())
                             .toUtf8(),
                 .contentType = "text/html"});
    open();
    ASSERT_TRUE(go("http://public.example/mixed.html"));
    EXPECT_EQ(browser->caption(), "Web Browser - Mixed");
    // Pictures are fetched after the page completes, so their absence can be judged only after
    // some time.
    QTest::qWait(300);
    // Only the three names that lead to this computer can be counted, since requests to the other
    // two would never reach this server.
    EXPECT_EQ(server.requests("/pic.png"), 0);
    EXPECT_EQ(server.requests("/a.png"), 0);
    EXPECT_EQ(server.requests("/b.png"), 0);
    // The same page from the local network shows them.
    ASSERT_TRUE(go(server.url("/mixed.html")));
    // The same picture is fetched when the page itself is local, so the zero counts above are due
    // to where the page came from.
    TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(server.requests("/pic.png"), 1, 2000);
}

// A page naming a file of this computer as a picture: the page shows without
// it. The file was read (and drawn); one naming a pipe or a device stopped
// the program for good as the page was shown.
TEST_F(WebBrowserTest, APageShowsNoPictureReadFromAFileOfThisComputer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Large and of one plain colour, so that a picture drawn anywhere in the view shows up in the
    // count of red pixels.
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = folder.filePath("red.png");
    ASSERT_TRUE(red.save(picture));
    // The same file is named twice, as a file address and as a bare path, because either could be
    // taken for a local file.
    server.page("/local.html",
                {.body = QStringLiteral("<html><head><title>Local</title></head><body><p>Offer</p>"
                                        "<img src=\"%1\"><img src=\"%2\"></body></html>")
                             .arg(QUrl::fromLocalFile(picture).toString(), picture)
                             .toUtf8(),
                 .contentType = "text/html"});
    open();
    ASSERT_TRUE(go(server.url("/local.html")));
    EXPECT_EQ(browser->caption(), "Web Browser - Local");
    auto* page = browser->findChild<QTextBrowser*>("WebBrowser1");
    ASSERT_NE(page, nullptr);
    // Leaves time for a picture that would arrive after the page.
    QTest::qWait(100);
    EXPECT_EQ(test::pixelsOf(page->viewport(), Qt::red), 0) << "a picture was read from the disk";
}

TEST(WebFetchHosts, PrivateAndLoopbackHostsAreToldFromPublicOnes)
{
    for (const char* host : {"127.0.0.1", "127.8.9.1", "::1", "[::1]", "10.1.2.3", "172.16.0.1", "172.31.255.1",
                             "192.168.0.10", "169.254.1.1", "100.64.0.1", "0.0.0.0", "::", "fe80::1", "fd00::1",
                             "::ffff:192.168.1.1", "localhost", "LOCALHOST.", "a.localhost", "printer.local",
                             "db.internal", "router"})
        EXPECT_TRUE(WebFetch::isPrivateHost(QString::fromLatin1(host))) << host;
    for (const char* host : {"93.184.216.34", "8.8.8.8", "172.32.0.1", "2001:4860::8888", "example.com", "www.example.org"})
        EXPECT_FALSE(WebFetch::isPrivateHost(QString::fromLatin1(host))) << host;
}

} // namespace
