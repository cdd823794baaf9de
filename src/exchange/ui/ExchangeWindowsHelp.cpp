#include "exchange/ui/ExchangeWindowsHelp.h"

#include "exchange/ui/frmImportExport.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::exchange {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int ImportExportHelpContext = 1071;

} // namespace

void addExchangeWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindowPage(frmImportExport::staticMetaObject,
                       {QStringLiteral("Import/Export Wizard"),
                        QUrl(QStringLiteral("qrc:/help/import-export.html")), {ImportExportHelpContext}});
}

} // namespace tavrell::exchange
