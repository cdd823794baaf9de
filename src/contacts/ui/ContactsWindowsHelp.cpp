/*
 * Fills the shared help registry with pages for six contact windows, all of them sections of one
 * help document. A window with a single page is registered together with that page in one call.
 * The history dialog has three pages, so they are added first and the window is then tied to their
 * ids.
 */
#include "contacts/ui/ContactsWindowsHelp.h"

#include "contacts/ui/frmAddress.h"
#include "contacts/ui/frmContactHistory.h"
#include "contacts/ui/frmLoadedList.h"
#include "contacts/ui/frmName.h"
#include "contacts/ui/frmWalk.h"
#include "contacts/ui/frmZipCodeSelect.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::contacts {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int NameHelpContext = 1021;
// These ids go into the same registry as the literal ones below, so a new id has to differ from
// 111 to 113, 128 and 129 as well.
constexpr int AddressHelpContext = 1022;
constexpr int ZipCodeHelpContext = 1023;
constexpr int AutomationStepHelpContext = 1024;

} // namespace

void addContactsWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The static meta object identifies the window's class, so registering needs no window to
    // exist yet.
    help.addWindowPage(frmName::staticMetaObject,
                       {QStringLiteral("A contact's name"),
                        QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#name")), {NameHelpContext}});
    help.addWindowPage(frmAddress::staticMetaObject,
                       {QStringLiteral("A contact's addresses"),
                        QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#address")), {AddressHelpContext}});
    help.addWindowPage(frmZipCodeSelect::staticMetaObject,
                       {QStringLiteral("Selecting a zip code"),
                        QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#zip-code")), {ZipCodeHelpContext}});
    // The history dialog names its mode's context itself (entry, related
    // document, related person).
    help.add({QStringLiteral("A history entry"), QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#history")),
              {111}});
    help.add({QStringLiteral("A related document"),
              QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#related-document")),
              {112}});
    help.add({QStringLiteral("A related person"), QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#related-person")),
              {113}});
    // The ids repeat those of the three pages above and have to change with them. With the dialog
    // in its related document mode, for example, context 112 leads to the page added with {112}.
    help.addWindow(frmContactHistory::staticMetaObject, {111, 112, 113});
    help.addWindowPage(frmWalk::staticMetaObject,
                       {QStringLiteral("An automation step"),
                        QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#automation-step")),
                        {AutomationStepHelpContext}});
    // The list navigator's contexts: over the contacts, over any other area.
    help.addWindowPage(frmLoadedList::staticMetaObject,
                       {QStringLiteral("A loaded list"),
                        QUrl(QStringLiteral("qrc:/help/contact-dialogs.html#loaded-list")), {129, 128}});
}

} // namespace tavrell::contacts
