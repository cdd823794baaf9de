#pragma once

#include "home/NewsFeedStore.h"
#include "home/WebFetch.h"
#include "shell/ui/ChildView.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTextBrowser;
class QToolBar;

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::controls {
class vText;
}

namespace tavrell::home {

class PageView;

/// The web browser's own settings, from section [Browser] of the
/// installation's settings (Home, Search, Address). Empty: none.
struct BrowserSettings {
    QString homePage;
    QString searchPage;
    QString defaultAddress;   ///< shown in the address box when the view opens

    static BrowserSettings read();
};

/// What the web browser works with, so tests can hand it their own.
struct WebBrowserServices {
    QNetworkAccessManager& network;
    BrowserSettings settings;
    FetchLimits limits;
    /// Subscribes the logged-on user to the feed at `url` titled `title`;
    /// unset: feeds are not offered.
    std::function<AddFeedResult(const QString& url, const QString& title)> addFeed;
};

/// The web-browser view (area `ViewKind::WebBrowser`): an address box, Go,
/// and the page, fetched through the program's network manager (http and
/// https only, bounded in time and size) and shown as rich text, its images
/// fetched the same way; nothing of a page is ever run. Links to web pages
/// open in the view; mail links and local files go to the desktop; links of
/// any other kind are refused. A page that is an RSS feed with a channel
/// title offers to add the feed to the user's home page.
///
/// Back and Forward follow the view's own history; Home and Search go to the
/// browser's settings; Reload and Stop act on the page shown.
class WebBrowser : public QWidget, public shell::ChildView {
    Q_OBJECT
public:
    explicit WebBrowser(WebBrowserServices services, QWidget* parent = nullptr);
    ~WebBrowser() override;

    // ChildView
    QWidget* widget() override { return this; }
    /// `lGoToid` 0 or less: the home page; otherwise the web page at the address in `Param`.
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    /// The view has no reports: the menu is hidden.
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    void tbActivate() override {}
    void tbDeActivate() override {}
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    /// A window reused for a news link (single-window mode) loads the link it was given.
    void Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int lOwnerID) override;
    int StopUnload() override;
    void refreshRecord() override { GoRefresh(); }

    /// Opens `address`: one without a scheme is taken as "https://" and the address.
    void Go(const QString& address);
    /// Opens a link handed to the view (a news link): web pages only.
    void openLink(const QString& address);
    void Navigate(const QUrl& url);
    void GoBack();
    void GoForward();
    void GoHome();
    void GoSearch();
    void GoRefresh();
    void Stop();

    /// Follows a link of the page shown, by its kind: a web page in the view,
    /// a mail link (to, cc, bcc, subject and body only) to the desktop, a
    /// local file only from a page that did not come over the network;
    /// anything else is refused in words.
    void followLink(const QUrl& link);

    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index >= 0 && m_index + 1 < m_history.size(); }
    bool isLoading() const { return m_fetch.isRunning(); }
    /// The address of the page shown; empty for the start page.
    QUrl currentUrl() const;
    /// The window's caption as the view sets it.
    QString caption() const { return m_caption; }

    QLabel* lblAddress = nullptr;
    controls::vText* txtAddress = nullptr;
    QPushButton* cmdGo = nullptr;
    QTextBrowser* WebBrowser1 = nullptr;

signals:
    /// A page (or the failure page) was shown.
    void documentComplete(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Move { New, Back, Forward, Reload };
    /// Opens `link` by its kind; `ofPage`: a link of the page shown, else an address the user typed.
    void openUrl(const QUrl& link, bool ofPage);
    void load(const QUrl& url, Move move);
    void fetched();
    void showPage(const QUrl& url, Move move);
    void showStartPage(Move move);
    void offerFeed(const QUrl& url, const QString& title);
    void commandStateChange();
    void setCaption(const QString& title);
    void layoutView();

    WebBrowserServices m_services;
    WebFetch m_fetch;
    PageView* m_page = nullptr;
    Move m_pendingMove = Move::New;
    QList<QUrl> m_history;   ///< an empty address is the start page
    int m_index = -1;
    /// The first load opened the window's link; the window's Find that
    /// follows it carries the same link.
    bool m_linkOpenedAtLoad = false;
    QString m_caption;
    QPointer<QAction> m_prevButton;
    QPointer<QAction> m_nextButton;
    QPointer<QAction> m_prevItem;
    QPointer<QAction> m_nextItem;
    QPointer<QMenu> m_menu;
};

/// Tells the user that a link of `url`'s kind (a file, "javascript:") is not
/// opened: the words of every link the browser and the news refuse.
void refuseLink(const QUrl& url);

/// Registers the web browser for the area `ViewKind::WebBrowser`; pages and
/// feeds go through `network`.
void installWebBrowser(shell::ProgramContext& program, QNetworkAccessManager& network);

} // namespace tavrell::home
