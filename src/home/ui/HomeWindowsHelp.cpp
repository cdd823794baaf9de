#include "home/ui/HomeWindowsHelp.h"

#include "home/ui/WebBrowser.h"
#include "home/ui/frmBusDev.h"
#include "home/ui/frmNewsFeeds.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::home {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int NewsFeedsHelpContext = 1101;
constexpr int BusinessDevelopmentHelpContext = 1102;
constexpr int WebBrowserHelpContext = 1103;

} // namespace

void addHomeWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindowPage(frmNewsFeeds::staticMetaObject,
                       {QStringLiteral("Subscribed News Feeds"),
                        QUrl(QStringLiteral("qrc:/help/home-windows.html#news-feeds")), {NewsFeedsHelpContext}});
    help.addWindowPage(frmBusDev::staticMetaObject,
                       {QStringLiteral("Business Development Wizard"),
                        QUrl(QStringLiteral("qrc:/help/home-windows.html#business-development")),
                        {BusinessDevelopmentHelpContext}});
    // The web browser's window has no context id of its own; F1 in it finds the
    // page by the view's class.
    help.addWindowPage(WebBrowser::staticMetaObject,
                       {QStringLiteral("The web browser"),
                        QUrl(QStringLiteral("qrc:/help/home-windows.html#web-browser")), {WebBrowserHelpContext}});
}

} // namespace tavrell::home
