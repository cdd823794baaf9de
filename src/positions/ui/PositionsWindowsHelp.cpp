/*
 * Ties the two windows of the missing price check to their help: the result window by context id
 * alone, the date dialog with a page of its own.
 */
#include "positions/ui/PositionsWindowsHelp.h"

#include "positions/ui/MissingPricesCommand.h"
#include "positions/ui/frmMIA_Prices.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::positions {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int MonthEndDateHelpContext = 1141;

} // namespace

void addPositionsWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmMIA_Prices::staticMetaObject, {MissingPricesHelpContext});
    // Keyed by the class's meta object, so no dialog need exist yet.
    help.addWindowPage(MonthEndPriceDateDialog::staticMetaObject,
                       {QStringLiteral("Which month end to check"),
                        QUrl(QStringLiteral("qrc:/help/missing-prices-date.html")), {MonthEndDateHelpContext}});
}

} // namespace tavrell::positions
