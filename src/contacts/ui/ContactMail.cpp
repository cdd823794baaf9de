#include "contacts/ui/ContactMail.h"

#include "contacts/ContactStore.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/EmailItem.h"
#include "foundation/Kinds.h"
#include "foundation/Visibility.h"

#include <QUrl>

namespace tavrell::contacts {

bool SendEmail(DBase& db, ChangeStamps& stamps, int userId, int contactId, const QString& address)
{
    // The address goes into the link percent-encoded: a "?" or "&" in it
    // never adds a recipient or a header.
    const QUrl url = mailtoUrl({address});
    // The business card stays open while another workstation may delete its
    // contact: the mail would be logged as sent to no contact at all.
    if (contactId != 0) {
        try {
            if (!ContactVisible(db, contactId, Visibility::everyone())) {
                tellContactNotFound();
                return false;
            }
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
            return false;
        }
    }
    if (address.trimmed().isEmpty() || !url.isValid() || !urlOpener().openUrl(url)) {
        AppMsgBox(QStringLiteral("No e-mail program takes this address."), vbOKOnly | vbExclamation);
        return false;
    }
    if (contactId == 0)
        return true;
    try {
        LogEmailSent(db, userId, contactId, address);
        stamps.SetDataChanged(ChangeKind::ContactHistory);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
    return true;
}

} // namespace tavrell::contacts
