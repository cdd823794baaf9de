#pragma once

#include "communication/MergeData.h"
#include "foundation/EmailItem.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tavrell {
class ChangeStamps;
class DBase;
} // namespace tavrell

namespace tavrell::communication {

/// A contact a list e-mail goes to: its address is Email, else email2;
/// empty when it has neither.
struct EmailContact {
    qint32 id = 0;
    QString name;
    QString address;
};

/// Reads the contacts of `source` (contacts by id, or a contact list's
/// members) with their names and addresses, in one ordered query through
/// `visibility`: a contact the user may not see is never read. Throws
/// DbError, CommunicationError.
QList<EmailContact> ReadEmailContacts(DBase& db, catalog::DataDictionary& dictionary, const RightCheck& hasRight,
                                      const Visibility& visibility, const MergeSource& source);

/// One message of a list e-mail: its link and the contacts it goes to.
struct ListEmailMessage {
    QUrl url;
    QList<qint32> contactIds;
};

/// The messages that carry the addresses of `contacts` (those without one
/// are left out) as `recipients`, with `subject`: as few links as hold them
/// within the longest link mail programs take, the contacts in their order.
/// An address several contacts share (letter case aside) goes once, with
/// all its contacts. A contact whose address alone does not fit in a link
/// is left out and its address counted in `unfit`.
QList<ListEmailMessage> ListEmailMessages(const QList<EmailContact>& contacts, RecipientClass recipients,
                                          const QString& subject, int* unfit = nullptr);

/// The history text of a list e-mail: "E-Mail message: From list "name"."
/// and, with a subject, ".  Subject: " and the subject in place of the last
/// full stop.
QString ListEmailHistoryText(const QString& listName, const QString& subject);

/// Writes the "E-Mail" history rows of the contacts a list e-mail went to,
/// all in one transaction, and stamps the contact history. Throws DbError
/// (nothing written).
void LogListEmail(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds,
                  const QString& listName, const QString& subject);

} // namespace tavrell::communication
