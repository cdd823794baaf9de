/*
 * Shows web pages, images, text and feeds in a rich text view, with an address box, a history and
 * menu and toolbar commands. An address from the user, a link or the history ends in load, which
 * starts the single page fetch m_fetch; when it finishes, fetched passes the result to showPage,
 * which moves the history, picks a display by content type and updates the caption and commands.
 * The start page needs no fetch and is an empty URL in the history. PageView fetches the images of
 * a page on its own, and each new page drops those still under way.
 */
#include "home/ui/WebBrowser.h"

#include "controls/ui/StoredRichText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/IniFile.h"
#include "foundation/Session.h"
#include "foundation/Twips.h"
#include "home/RSSReader.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmChild.h"

#include <QAction>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrlQuery>

#include <utility>

namespace tavrell::home {

namespace {

// Counts different image addresses asked for, whether or not an image came: the 101st on a page is
// answered as unread.
constexpr int MaxImagesPerPage = 100;
const QString CaptionPrefix = QStringLiteral("Web Browser - ");

/// The body's text, in the character set the server or the page names (UTF-8 otherwise).
QString decodeBody(const QByteArray& body, const QString& contentType)
{
    // The server's charset wins over the page's own. From `text/html; charset="ISO-8859-1"; x=y`
    // the 8 characters of "charset=" are skipped, the text is cut at the next semicolon and the
    // quotes are removed, which leaves ISO-8859-1.
    const qsizetype at = contentType.indexOf(QLatin1StringView("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const QString name = contentType.mid(at + 8).section(u';', 0, 0).remove(u'"').trimmed();
        QStringDecoder decoder(name.toLatin1().constData());
        // A name the decoder does not know leaves it invalid, and the page's own statement is
        // tried next.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForHtml(body)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// Needed for every text from outside that is put into a page built here; otherwise a "<" in a feed
// title would start a tag.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

/// A feed shown as a page: its title, description and items, each a link to
/// its web address. Nothing of the feed's own markup is used.
QString feedPage(const RSSReader& feed)
{
    QString html = QStringLiteral("<html><head><title>%1</title></head><body><h2>%1</h2>").arg(escaped(feed.title()));
    if (!feed.description().isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(escaped(feed.description()));
    html += QStringLiteral("<ul>");
    for (const NewsItem& item : feed.news()) {
        // An item without a title shows its link as the text.
        const QString title = escaped(item.title.isEmpty() ? item.link : item.title);
        const QUrl link(item.link);
        // Both values go in with one arg call. With two calls in a row, a "%2C" inside the encoded
        // link would be taken for the place marker %2 and filled with the title.
        if (WebFetch::isWebAddress(link))
            html += QStringLiteral("<li><a href=\"%1\">%2</a></li>").arg(escaped(link.toString(QUrl::FullyEncoded)), title);
        else
            html += QStringLiteral("<li>%1</li>").arg(title);
    }
    return html + QStringLiteral("</ul></body></html>");
}

bool isAddressLiteral(const QString& host)
{
    // Only parses the text, with no name lookup: true for a numeric IPv4 or IPv6 address, false
    // for a host name.
    return QHostAddress().setAddress(host);
}

/// Whether a page from `base` came from the public network: a web address
/// whose host is not this computer's nor the local network's.
bool isPublicPage(const QUrl& base)
{
    return WebFetch::isWebAddress(base) && !WebFetch::isPrivateHost(base.host());
}

QString messagePage(const QString& heading, const QString& text)
{
    // One arg call fills both markers, so a percent sign with a digit in the heading is not
    // replaced by the text.
    return QStringLiteral("<html><head><title>%1</title></head><body><h3>%1</h3><p>%2</p></body></html>")
        .arg(escaped(heading), escaped(text));
}

} // namespace

/// The page display: rich text, whose images are fetched through the
/// network manager and drawn once they came. Only images are fetched, only
/// from web addresses, and at most a hundred per page.
class PageView : public QTextBrowser {
public:
    PageView(QNetworkAccessManager& network, FetchLimits limits, QWidget* parent)
        : QTextBrowser(parent), m_network(network), m_limits(limits), m_work(new QObject(this))
    {
        // A click then only emits anchorClicked, and WebBrowser::followLink decides what happens
        // with the link.
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

    /// A new page from `base`: the images of the last one are dropped.
    void reset(const QUrl& base)
    {
        // The fetches end before the lists are cleared, so a late image of the old page cannot
        // enter the new page's cache. Call this before setting the new text, since its image
        // addresses are resolved against the base set here.
        stopImages();
        m_images.clear();
        m_requested.clear();
        document()->setBaseUrl(base);
    }
    void stopImages()
    {
        // Deleting the parent object deletes the running fetches with it, and a host lookup whose
        // context object is gone no longer calls back. The new object takes the work of the next
        // page.
        delete m_work;
        m_work = new QObject(this);
    }
    // Counts the fetch objects under m_work. An address whose host is still being looked up has
    // none yet, and a finished fetch counts until its deferred deletion has run.
    int imagesPending() const { return int(m_work->children().size()); }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Whatever the page does not get from the network is answered here:
        // an empty answer would have the document read it from this
        // computer's files ("file:///..."), a pipe or a device stopping the
        // program for good.
        if (type != QTextDocument::ImageResource)
            return controls::unreadResource(type);
        // The cache and the list of requests use the full address, so two relative spellings of
        // one image share an entry.
        const QUrl url = document()->baseUrl().resolved(name);
        if (const auto found = m_images.constFind(url); found != m_images.cend())
            return *found;
        // An address already asked for is not asked for again, even when its fetch failed;
        // otherwise each new layout of the page could start the same request.
        if (!WebFetch::isWebAddress(url) || m_requested.contains(url) || m_requested.size() >= MaxImagesPerPage)
            return controls::unreadResource(type);
        // A page from the public network reaches no server of this computer
        // or of the local network through its images (a router's or a local
        // service's address that a request alone changes).
        const bool publicPage = isPublicPage(document()->baseUrl());
        if (publicPage && WebFetch::isPrivateHost(url.host()))
            return controls::unreadResource(type);
        // Noted before the lookup and the fetch, because the document may ask for the same image
        // again while they run.
        m_requested.insert(url);
        // A numeric address has just been judged by the test above and needs no lookup.
        if (publicPage && !isAddressLiteral(url.host())) {
            // A public name may still lead there: it is fetched only when
            // none of its addresses does.
            QHostInfo::lookupHost(url.host(), m_work, [this, url, name](const QHostInfo& info) {
                // A lookup that fails or finds nothing ends here, and the image stays undrawn.
                if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
                    return;
                // One private address among several is enough to drop the image.
                for (const QHostAddress& address : info.addresses())
                    if (WebFetch::isPrivateHost(address.toString()))
                        return;
                fetchImage(url, name);
            });
            // The lookup answers later, so the document gets the unread answer for now.
            return controls::unreadResource(type);
        }
        fetchImage(url, name);
        return controls::unreadResource(type);
    }

private:
    void fetchImage(const QUrl& url, const QUrl& name)
    {
        // As a child of m_work the fetch ends with the page it belongs to.
        auto* fetch = new WebFetch(m_network, m_limits, m_work);
        connect(fetch, &WebFetch::finished, fetch, [this, fetch, url, name] {
            // The object is still sending its signal here, so its deletion has to wait for the
            // event loop.
            fetch->deleteLater();
            QImage image;
            if (fetch->outcome() != WebFetch::Outcome::Done || !image.loadFromData(fetch->body()))
                return;
            // Kept under the full address for loadResource, and given to the document under the
            // name it asked with.
            m_images.insert(url, image);
            document()->addResource(QTextDocument::ImageResource, name, image);
            // The size of the image is known only now, so the whole text is laid out again.
            document()->markContentsDirty(0, document()->characterCount());
        });
        fetch->start(url);
    }

    // Held by reference: the manager must outlive the view.
    QNetworkAccessManager& m_network;
    FetchLimits m_limits;
    // Parent of the image fetches and context of the host lookups; replaced by stopImages, so
    // never keep a copy of this pointer.
    QObject* m_work;
    QHash<QUrl, QImage> m_images;
    // Holds failed and refused lookups too, until the next reset.
    QSet<QUrl> m_requested;
};

// Trimming makes a value of blanks count as empty, which is what GoHome and GoSearch test for.
BrowserSettings BrowserSettings::read()
{
    const QString section = QStringLiteral("Browser");
    return {.homePage = ReadIniValue(QStringLiteral("Home"), section).trimmed(),
            .searchPage = ReadIniValue(QStringLiteral("Search"), section).trimmed(),
            .defaultAddress = ReadIniValue(QStringLiteral("Address"), section).trimmed()};
}

// m_fetch is built from m_services, so m_services has to stay declared before it in the class:
// members are initialized in the order of their declaration, not of this list.
WebBrowser::WebBrowser(WebBrowserServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_fetch(m_services.network, m_services.limits)
{
    setObjectName(QStringLiteral("WebBrowser"));
    lblAddress = new QLabel(QStringLiteral("A&ddress"), this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    // The design width, or the caption's own where the font needs more.
    lblAddress->setGeometry(pixelsFromTwips(120), pixelsFromTwips(120),
                            std::max(pixelsFromTwips(615), lblAddress->sizeHint().width()), pixelsFromTwips(255));
    txtAddress = new controls::vText(this);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    txtAddress->setTexttype(0);
    // Only fills the box; nothing is loaded from it until the user presses Go or Enter.
    txtAddress->setText(m_services.settings.defaultAddress);
    lblAddress->setBuddy(txtAddress->field());
    cmdGo = new QPushButton(QStringLiteral("&Go"), this);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setDefault(true);
    const int rowHeight = std::max(pixelsFromTwips(315), cmdGo->sizeHint().height());
    cmdGo->setGeometry(pixelsFromTwips(7440), pixelsFromTwips(90), pixelsFromTwips(615), rowHeight);
    txtAddress->setGeometry(pixelsFromTwips(840), pixelsFromTwips(90), pixelsFromTwips(6615),
                            std::max(pixelsFromTwips(255), txtAddress->sizeHint().height()));
    // The label takes the height and top of the box, which are final only after the box was placed
    // above, so that the two line up.
    lblAddress->setFixedHeight(txtAddress->height());
    lblAddress->move(lblAddress->x(), txtAddress->y());
    m_page = new PageView(m_services.network, m_services.limits, this);
    m_page->setObjectName(QStringLiteral("WebBrowser1"));
    // A second name for the same object as m_page.
    WebBrowser1 = m_page;
    resize(pixelsFromTwips(8190), pixelsFromTwips(5655));

    connect(cmdGo, &QPushButton::clicked, this, [this] { Go(txtAddress->text().toString()); });
    connect(txtAddress->field(), &QLineEdit::returnPressed, this, [this] { Go(txtAddress->text().toString()); });
    connect(m_page, &QTextBrowser::anchorClicked, this, &WebBrowser::followLink);
    connect(&m_fetch, &WebFetch::finished, this, &WebBrowser::fetched);
    // A widget not yet shown gets its resize event only when it is shown, so the first layout is
    // done here, after all the controls exist.
    layoutView();
}

WebBrowser::~WebBrowser() = default;

// Gives an empty URL both before the first page and on the start page; callers such as GoRefresh
// treat the two alike.
QUrl WebBrowser::currentUrl() const
{
    return m_index >= 0 && m_index < m_history.size() ? m_history[m_index] : QUrl();
}

// ---- the view's members --------------------------------------------------------------------------

void WebBrowser::tbLoad(int lGoToid, const QVariant& Param, const QVariant&)
{
    // Without a positive id the view opens on the home page; with one, Param carries the link to
    // open.
    if (lGoToid <= 0) {
        GoHome();
    } else {
        // Tells the Find that follows that this link was already handled.
        m_linkOpenedAtLoad = true;
        openLink(Param.toString());
    }
}

void WebBrowser::GoReportsMenu(shell::ReportMenus& menus)
{
    if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void WebBrowser::GoMenu(shell::ActionMenus& menus)
{
    // Remembered until StopUnload forgets it.
    m_menu = menus.mnActions1;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(QStringLiteral("Browse"));
        menus.mnActions1->menuAction()->setVisible(true);
    }
    // The keys are those tbClick understands, and entries 2 and 3 are fetched again below by their
    // index; change them together.
    const std::tuple<int, const char*, const char*> items[] = {
        {2, "&Back", "Prev"},   {3, "&Forward", "Next"}, {4, "-", ""},        {5, "&Home", "Home"},
        {6, "Searc&h", "Search"}, {7, "-", ""},          {9, "&Reload", "Reload"}, {11, "&Stop", "Stop"}};
    for (const auto& [index, caption, key] : items)
        shell::SetMenuItem(menus.mnMenu, index, QString::fromLatin1(caption), QString::fromLatin1(key));
    m_prevItem = menus.mnMenu.value(2);
    m_nextItem = menus.mnMenu.value(3);
    // The new items start with the state of the history as it is now.
    commandStateChange();
}

void WebBrowser::GoTB(QToolBar* tb)
{
    if (!tb)
        return;
    const auto add = [this, tb](QStyle::StandardPixmap icon, const char* key, const char* tip) {
        QAction* a = tb->addAction(style()->standardIcon(icon), QString::fromLatin1(tip));
        // The key travels in the action's data, while the tip is what the user sees.
        a->setData(QString::fromLatin1(key));
        a->setToolTip(QString::fromLatin1(tip));
        return a;
    };
    tb->addSeparator();
    // These two are kept because their enabled state follows the history.
    m_prevButton = add(QStyle::SP_ArrowBack, "Prev", "Back");
    m_nextButton = add(QStyle::SP_ArrowForward, "Next", "Forward");
    tb->addSeparator();
    add(QStyle::SP_DirHomeIcon, "Home", "Home");
    add(QStyle::SP_FileDialogContentsView, "Search", "Search");
    tb->addSeparator();
    add(QStyle::SP_BrowserReload, "Reload", "Reload");
    add(QStyle::SP_BrowserStop, "Stop", "Stop");
    commandStateChange();
}

void WebBrowser::tbClick(const QString& sKey)
{
    if (sKey == QLatin1String("Prev"))
        GoBack();
    else if (sKey == QLatin1String("Next"))
        GoForward();
    else if (sKey == QLatin1String("Home"))
        GoHome();
    else if (sKey == QLatin1String("Search"))
        GoSearch();
    else if (sKey == QLatin1String("Reload"))
        GoRefresh();
    else if (sKey == QLatin1String("Stop"))
        Stop();
    // Runs for every key, including one that matches no command.
    HourglassOff();
}

void WebBrowser::tbButtonMenuClick(int, const QString& sKey, const QString&)
{
    tbClick(sKey);
}

void WebBrowser::Find(int lID, bool, std::optional<bool>, bool, int)
{
    // A new window's link was opened by its first load: once is enough,
    // for a page as for a refusal.
    if (lID <= 0 || std::exchange(m_linkOpenedAtLoad, false))
        return;
    if (const auto* host = qobject_cast<const shell::frmChild*>(parentWidget()); host && host->Param1.isValid())
        openLink(host->Param1.toString());
}

int WebBrowser::StopUnload()
{
    // Only the pointers are dropped, not the menu or its items; commandStateChange then skips
    // them.
    m_menu.clear();
    m_prevItem.clear();
    m_nextItem.clear();
    return 0;
}

// ---- navigation ----------------------------------------------------------------------------------

namespace {

/// The address as typed: one without a scheme is a web page over https.
QUrl typedUrl(const QString& typed)
{
    // A scheme of its own ("javascript:", "data:", "mailto:") is kept, so the
    // address is refused by its kind; "host:port" and "name.com:port" are none.
    static const QRegularExpression ownScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+-]*):(?!\\d+(?:[/?#]|$))"));
    const bool withSlashes = typed.contains(QLatin1StringView("://"));
    if (!withSlashes && ownScheme.match(typed).hasMatch())
        return QUrl(typed, QUrl::TolerantMode);
    return WebFetch::fromUserInput(withSlashes ? typed : QStringLiteral("https://") + typed);
}

/// A mail link of a page with only the fields of a message a user reads
/// before sending: the recipients, to, cc, bcc, subject and body. Anything
/// else ("attach=" a file of this computer, headers) is dropped.
QUrl plainMailLink(const QUrl& link)
{
    // Built from encoded text throughout: "mailto:x?subject=Hi&attach=y" becomes
    // "mailto:x?subject=Hi".
    QByteArray encoded = QByteArrayLiteral("mailto:") + link.path(QUrl::FullyEncoded).toUtf8();
    QByteArrayList kept;
    const QList<QPair<QString, QString>> items = QUrlQuery(link).queryItems(QUrl::FullyEncoded);
    for (const auto& [name, value] : items) {
        // The name is decoded and lowered for the comparison only, so "Su%62ject" counts as
        // subject; what is kept is the pair as it was written.
        const QString field = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
        for (const char* allowed : {"to", "cc", "bcc", "subject", "body"})
            if (field == QLatin1String(allowed))
                kept << name.toUtf8() + '=' + value.toUtf8();
    }
    if (!kept.isEmpty())
        encoded += '?' + kept.join('&');
    // Strict parsing gives an invalid URL for malformed text, and openUrl then refuses the link.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace

// An address without a scheme is shown whole, since there is no kind to name.
void refuseLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    AppMsgBox(QStringLiteral("Links of the kind \"%1:\" are not opened.").arg(scheme.isEmpty() ? url.toString() : scheme), vbOKOnly);
}

void WebBrowser::Go(const QString& address)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty())
        return;
    const QUrl url = typedUrl(typed);
    // An address that reads as none (blanks in its host, a name longer than
    // a name may be) is said so and left in the box to be put right:
    // resolved against the page shown, it loaded that page again.
    if (!url.isValid() || url.isEmpty()) {
        // Keeps a very long entry from filling the screen: of 500 characters the first 200 are
        // shown, followed by dots.
        constexpr qsizetype Shown = 200;
        AppMsgBox(QStringLiteral("\"%1\" is not a web address (http or https).")
                      .arg(typed.size() > Shown ? typed.left(Shown) + QStringLiteral("...") : typed),
                  vbOKOnly);
        return;
    }
    // False marks the address as the user's own or one from the settings, which may also be a
    // file.
    openUrl(url, false);
}

void WebBrowser::openLink(const QString& address)
{
    // A news link comes from a feed: only a web page is opened from it, never a file.
    const QString typed = address.trimmed();
    if (typed.isEmpty())
        return;
    const QUrl url = typedUrl(typed);
    // Goes to load directly and not through openUrl, so mail and file addresses end in the
    // refusal.
    if (WebFetch::isWebAddress(url))
        load(url, Move::New);
    else
        refuseLink(url);
}

void WebBrowser::Navigate(const QUrl& url)
{
    load(url, Move::New);
}

void WebBrowser::followLink(const QUrl& link)
{
    // True marks the link as coming from the page shown, which rules out files when that page is a
    // web page.
    openUrl(link, true);
}

void WebBrowser::openUrl(const QUrl& link, bool ofPage)
{
    const QUrl base = currentUrl();
    // A link within the page shown moves to its anchor.
    if (link.scheme().isEmpty() && link.host().isEmpty() && link.path().isEmpty() && link.hasFragment()) {
        // Nothing is fetched and the history gets no entry.
        m_page->scrollToAnchor(link.fragment());
        return;
    }
    // On /news/a.html the link "b.html" becomes /news/b.html, while a link with its own scheme
    // stays as it is. The start page has no address to resolve against.
    const QUrl url = base.isEmpty() ? link : base.resolved(link);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        load(url, Move::New);
    } else if (scheme == u"mailto") {
        const QUrl mail = plainMailLink(url);
        if (mail.isValid())
            OpenDocument(mail.toString(QUrl::FullyEncoded));
        else
            refuseLink(url);
    } else if (scheme == u"file" && !(ofPage && WebFetch::isWebAddress(base))) {
        // Only the user's own address opens a file: a page from the network
        // hands nothing of this computer to its programs.
        OpenDocument(url.toLocalFile());
    } else {
        refuseLink(url);
    }
}

// Only asks for the earlier page. The index moves in showPage or showStartPage, so a load that is
// cancelled leaves the history where it was.
void WebBrowser::GoBack()
{
    if (!canGoBack())
        return;
    const QUrl target = m_history[m_index - 1];
    // An empty entry stands for the start page, which is built here and not fetched.
    if (target.isEmpty())
        showStartPage(Move::Back);
    else
        load(target, Move::Back);
}

void WebBrowser::GoForward()
{
    if (!canGoForward())
        return;
    const QUrl target = m_history[m_index + 1];
    if (target.isEmpty())
        showStartPage(Move::Forward);
    else
        load(target, Move::Forward);
}

void WebBrowser::GoHome()
{
    if (m_services.settings.homePage.isEmpty())
        showStartPage(Move::New);
    else
        Go(m_services.settings.homePage);
}

void WebBrowser::GoSearch()
{
    if (m_services.settings.searchPage.isEmpty()) {
        AppMsgBox(QStringLiteral("No search page is set for the web browser."), vbOKOnly);
        return;
    }
    Go(m_services.settings.searchPage);
}

// Before the first page the address is empty as well, so the start page appears, without a history
// entry.
void WebBrowser::GoRefresh()
{
    const QUrl url = currentUrl();
    if (url.isEmpty())
        showStartPage(Move::Reload);
    else
        load(url, Move::Reload);
}

void WebBrowser::Stop()
{
    // fetched ignores a cancelled fetch, so the page shown, its address and the history stay.
    m_fetch.cancel();
    m_page->stopImages();
}

void WebBrowser::load(const QUrl& url, Move move)
{
    m_page->stopImages();
    // Set before the start, because fetched reads it when the fetch is done.
    m_pendingMove = move;
    m_fetch.start(url);
}

void WebBrowser::fetched()
{
    if (m_fetch.outcome() == WebFetch::Outcome::Cancelled || m_fetch.outcome() == WebFetch::Outcome::Running)
        return;
    showPage(m_fetch.url(), m_pendingMove);
}

// Shows the result held in m_fetch, so it must run before another fetch is started. A failed fetch
// gets its history entry like any other.
void WebBrowser::showPage(const QUrl& url, Move move)
{
    switch (move) {
    case Move::New:
        // A new page drops the pages ahead. With A, B, C and index 0, opening D removes B and C
        // and leaves A, D with index 1.
        m_history.erase(m_history.begin() + (m_index + 1), m_history.end());
        m_history.append(url);
        ++m_index;
        break;
    // The entry is rewritten with the address the fetch reports, which may differ from the one
    // stored.
    case Move::Back: --m_index; m_history[m_index] = url; break;
    case Move::Forward: ++m_index; m_history[m_index] = url; break;
    // Without an entry there is nothing to rewrite, and the index stays as it is.
    case Move::Reload: if (m_index >= 0) m_history[m_index] = url; break;
    }
    m_page->reset(url);
    QString feedTitle;
    if (m_fetch.outcome() == WebFetch::Outcome::Failed) {
        // A page that cannot be had is told in the page, as a browser does.
        m_page->setHtml(messagePage(QStringLiteral("The page cannot be shown"), m_fetch.errorText()));
    } else {
        // "Text/HTML; charset=UTF-8" becomes "text/html"; the charset is read again from the full
        // header by decodeBody.
        const QString type = m_fetch.contentType().section(u';', 0, 0).trimmed().toLower();
        const QByteArray& body = m_fetch.body();
        // Filled by the image test below. A body that claims to be an image but cannot be read as
        // one goes on to the later cases and ends in the message page.
        QImage image;
        if (type.contains(QLatin1StringView("xml"))) {
            // Only a document that reads as a feed with a channel title is offered as one.
            RSSReader feed(m_services.network);
            if (feed.parse(body) && !feed.title().isEmpty()) {
                // Only remembered here; the question comes after the page is fully shown.
                feedTitle = feed.title();
                m_page->setHtml(feedPage(feed));
            } else {
                m_page->setPlainText(decodeBody(body, m_fetch.contentType()));
            }
        } else if (type.startsWith(QLatin1StringView("image/")) && image.loadFromData(body)) {
            m_page->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("page-image")), image);
            m_page->setHtml(QStringLiteral("<img src=\"page-image\">"));
        } else if (type.isEmpty() || type.contains(QLatin1StringView("html"))) {
            // An answer without a content type is read as HTML too.
            m_page->setHtml(decodeBody(body, m_fetch.contentType()));
        } else if (type.startsWith(QLatin1StringView("text/"))) {
            m_page->setPlainText(decodeBody(body, m_fetch.contentType()));
        } else {
            m_page->setHtml(messagePage(QStringLiteral("The page cannot be shown"),
                                        QStringLiteral("The browser does not show documents of the kind %1.").arg(type)));
        }
    }
    txtAddress->setText(url.toString());
    const QString title = m_page->documentTitle().trimmed();
    // A page without a title is named by its address, in the form that leaves out a password.
    setCaption(title.isEmpty() ? url.toDisplayString() : title);
    commandStateChange();
    // Sent before the feed question, which waits for the user and may lead back to the previous
    // page.
    emit documentComplete(url);
    if (!feedTitle.isEmpty())
        offerFeed(url, feedTitle);
}

void WebBrowser::showStartPage(Move move)
{
    // A page still loading would otherwise replace the start page when it arrives.
    m_fetch.cancel();
    switch (move) {
    case Move::New:
        m_history.erase(m_history.begin() + (m_index + 1), m_history.end());
        // The empty URL is the mark GoBack, GoForward and GoRefresh look for. Back and Forward
        // only move the index, as their entry is already empty.
        m_history.append(QUrl());
        ++m_index;
        break;
    case Move::Back: --m_index; break;
    case Move::Forward: ++m_index; break;
    case Move::Reload: break;
    }
    m_page->reset(QUrl());
    m_page->setHtml(messagePage(QStringLiteral("Start Page"), QStringLiteral("Type a web address in the Address box and press Go.")));
    txtAddress->setText(QString());
    setCaption(QStringLiteral("Start Page"));
    commandStateChange();
    emit documentComplete(QUrl());
}

// Does nothing when no addFeed was supplied. A database error is shown to the user and ends the
// offer, with the feed page left open.
void WebBrowser::offerFeed(const QUrl& url, const QString& title)
{
    if (!m_services.addFeed)
        return;
    const QString question = QStringLiteral("This page appears to be an RSS feed.\nWould you like Tavrell to automatically add "
                                            "this RSS feed to your Home Screen?");
    if (AppMsgBox(question, vbYesNo | vbQuestion, QStringLiteral("Add News Feed?")) != vbYes)
        return;
    AddFeedResult result = AddFeedResult::Unreadable;
    try {
        result = m_services.addFeed(url.toString(), title);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    switch (result) {
    case AddFeedResult::Added:
        AppMsgBox(QStringLiteral("A new RSS Feed for this site has been added to your Home Screen"), vbOKOnly);
        // Returns from the feed to the page before it; when there is none, the feed stays shown.
        GoBack();
        break;
    case AddFeedResult::AlreadySubscribed:
        AppMsgBox(QStringLiteral("This RSS Feed is already on your Home Screen."), vbOKOnly);
        break;
    case AddFeedResult::TooLong:
        AppMsgBox(QStringLiteral("The address or the title of this RSS Feed is longer than %1 characters, so it cannot be "
                                 "added to your Home Screen.")
                      .arg(NewsFeedLimits::TextLength),
                  vbOKOnly);
        break;
    case AddFeedResult::Unreadable:
        AppMsgBox(QStringLiteral("Unable to read news feed."), vbOKOnly);
        break;
    }
}

// The menu and the toolbar are filled by separate calls and may go away on their own, so each
// pointer can be null here.
void WebBrowser::commandStateChange()
{
    const bool back = canGoBack();
    const bool forward = canGoForward();
    for (QAction* a : {m_prevButton.data(), m_prevItem.data()})
        if (a)
            a->setEnabled(back);
    for (QAction* a : {m_nextButton.data(), m_nextItem.data()})
        if (a)
            a->setEnabled(forward);
}

void WebBrowser::setCaption(const QString& title)
{
    // The caption is kept even when there is no host window to show it.
    m_caption = CaptionPrefix + title;
    if (QWidget* host = parentWidget())
        host->setWindowTitle(m_caption);
}

// ---- layout --------------------------------------------------------------------------------------

void WebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutView();
}

// Widths and heights are held at 0 or more, so a very small window gives empty controls and not
// negative sizes.
void WebBrowser::layoutView()
{
    const int gap = pixelsFromTwips(120);
    const int goHeight = cmdGo->height();
    const int browserWidth = std::max(0, width() - gap);
    m_page->setGeometry(0, goHeight + gap, browserWidth, std::max(0, height() - goHeight - gap));
    // Moved before the box is sized, because the box ends where the button begins.
    cmdGo->move(std::max(0, browserWidth - cmdGo->width() - gap), cmdGo->y());
    const int labelWidth = lblAddress->x() + lblAddress->width();
    // The box fills the space between label and button with a gap on both sides. With the label
    // ending at 50, a gap of 8 and the button at 500, it starts at 58, is 434 wide and ends at
    // 492.
    txtAddress->setGeometry(labelWidth + gap, txtAddress->y(), std::max(0, cmdGo->x() - labelWidth - 2 * gap),
                            txtAddress->height());
}

void installWebBrowser(shell::ProgramContext& program, QNetworkAccessManager& network)
{
    DBase& db = program.db();
    // The factory runs for each browser opened, so each one reads the settings afresh. It holds db
    // and network by reference, and both must outlive the views.
    program.views().add(ViewKind::WebBrowser, [&db, &network](QWidget* parent) -> shell::ChildView* {
        WebBrowserServices services{.network = network, .settings = BrowserSettings::read(), .limits = {}, .addFeed = {}};
        services.addFeed = [&db](const QString& url, const QString& title) {
            // The store is made when a feed is added, for the user of the session at that moment.
            NewsFeedStore store(db, currentSession().userId());
            return AddNewsFeed(store, url, title);
        };
        return new WebBrowser(std::move(services), parent);
    });
}

} // namespace tavrell::home
