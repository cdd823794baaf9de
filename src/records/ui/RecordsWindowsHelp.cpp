#include "records/ui/RecordsWindowsHelp.h"

#include "records/ui/frmAcctValCalc.h"
#include "records/ui/frmEditSplitPrice.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::records {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int AccountValuesHelpContext = 1041;

} // namespace

void addRecordsWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // A price row and a split row have a context each.
    help.addWindowPage(frmEditSplitPrice::staticMetaObject,
                       {QStringLiteral("A price or a split of a product"),
                        QUrl(QStringLiteral("qrc:/help/price-split.html#price-split")), {119, 120}});
    help.addWindowPage(frmAcctValCalc::staticMetaObject,
                       {QStringLiteral("Account Values Calculation"),
                        QUrl(QStringLiteral("qrc:/help/price-split.html#account-values")), {AccountValuesHelpContext}});
}

} // namespace tavrell::records
