/*
 * Ties the trading windows to their help by class, through each static meta object, so no window
 * has to exist yet when this runs.
 */
#include "trading/ui/TradingWindowsHelp.h"

#include "shell/HelpTopics.h"
#include "trading/ui/frmGlobalPosts.h"
#include "trading/ui/frmPosting.h"
#include "trading/ui/frmTradeBlotter.h"

#include <QUrl>

namespace tavrell::trading {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int BlotterHelpContext = 1051;
constexpr int GlobalPostingsHelpContext = 1052;

} // namespace

void addTradingWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The posting dialog gets only its context id, because installTrading adds the topic with that
    // id and its page.
    help.addWindow(frmPosting::staticMetaObject, {PostingHelpContext});
    help.addWindowPage(frmTradeBlotter::staticMetaObject,
                       {QStringLiteral("Trade Blotter"),
                        QUrl(QStringLiteral("qrc:/help/trading-windows.html#trade-blotter")), {BlotterHelpContext}});
    // The part after # has to match an anchor in the help page.
    help.addWindowPage(frmGlobalPosts::staticMetaObject,
                       {QStringLiteral("Global Postings"),
                        QUrl(QStringLiteral("qrc:/help/trading-windows.html#global-postings")),
                        {GlobalPostingsHelpContext}});
}

} // namespace tavrell::trading
