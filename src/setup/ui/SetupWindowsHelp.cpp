/*
 * Ties the set-up windows to their help: the set-up and options windows by context ids whose pages
 * installSetup adds, the synchronisation window together with its own page, so that one needs no
 * entry there.
 */
#include "setup/ui/SetupWindowsHelp.h"

#include "setup/ui/frmOptions.h"
#include "setup/ui/frmSelectDB.h"
#include "setup/ui/frmSetup.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::setup {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int SyncHelpContext = 1121;

} // namespace

void addSetupWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmSetup::staticMetaObject, {SetupHelpContext});
    help.addWindow(frmOptions::staticMetaObject, {OptionsHelpContext});
    help.addWindowPage(frmSelectDB::staticMetaObject,
                       {QStringLiteral("Synchronising with the main database"),
                        QUrl(QStringLiteral("qrc:/help/synchronise.html")), {SyncHelpContext}});
}

} // namespace tavrell::setup
