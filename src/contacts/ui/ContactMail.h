#pragma once

#include <QString>

namespace tavrell {
class ChangeStamps;
class DBase;
} // namespace tavrell

namespace tavrell::contacts {

/// Sends e-mail to `address` through a mail link and, for a saved contact
/// (`contactId` not 0), logs it in the contact's history ("Sent to ...") by
/// `userId` and stamps the history change. Tells the user when no mail
/// program takes the address, when the contact no longer exists (nothing is
/// opened or written then), or when the history row cannot be written;
/// returns whether the mail was handed on.
bool SendEmail(DBase& db, ChangeStamps& stamps, int userId, int contactId, const QString& address);

} // namespace tavrell::contacts
