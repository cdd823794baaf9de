/*
 * Gives three windows of the communication UI their help pages in the shared HelpTopics registry.
 * Each page pairs the window class's meta-object with a title, a link into one built-in help
 * document and a context id; because the meta-object is static, no window has to exist when this
 * runs.
 */
#include "communication/ui/CommunicationWindowsHelp.h"

#include "communication/ui/frmDial.h"
#include "communication/ui/frmMergeFields.h"
#include "communication/ui/frmPrintFlags.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::communication {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int PrintFlagsHelpContext = 1111;
constexpr int MergeFieldsHelpContext = 1112;
constexpr int DialerHelpContext = 1113;

} // namespace

void addCommunicationWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // All three links lead into communication.html and differ in the anchor after "#", so an
    // anchor renamed there must be renamed here too.
    help.addWindowPage(frmPrintFlags::staticMetaObject,
                       {QStringLiteral("Print Flagged Mailings"),
                        QUrl(QStringLiteral("qrc:/help/communication.html#print-flags")), {PrintFlagsHelpContext}});
    help.addWindowPage(frmMergeFields::staticMetaObject,
                       {QStringLiteral("Merge Fields"),
                        QUrl(QStringLiteral("qrc:/help/communication.html#merge-fields")), {MergeFieldsHelpContext}});
    help.addWindowPage(frmDial::staticMetaObject,
                       {QStringLiteral("Auto Dialer"),
                        QUrl(QStringLiteral("qrc:/help/communication.html#dialer")), {DialerHelpContext}});
}

} // namespace tavrell::communication
