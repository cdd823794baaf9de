/*
 * Turns the contacts of a merge source into mailto links of limited length and logs the mailing in
 * their history. ReadEmailContacts picks one address for each contact, and ListEmailMessages packs
 * the addresses into as few links as their order allows. Each message carries the ids of the
 * contacts it covers, which is the form of list LogListEmail takes.
 */
#include "communication/ListEmail.h"

#include "communication/CommunicationError.h"
#include "communication/MergeCorrespondence.h"
#include "shell/HistoryItems.h"

#include <QHash>

namespace tavrell::communication {

QList<EmailContact> ReadEmailContacts(DBase& db, catalog::DataDictionary& dictionary, const RightCheck& hasRight,
                                      const Visibility& visibility, const MergeSource& source)
{
    const QList<catalog::FieldMap*> catalogues = CataloguesOfKind(dictionary, hasRight, RecordKind::Contact);
    QList<MergeColumn> columns;
    // The order matters: the values are read below by position, 0 for the name, 1 and 2 for the
    // addresses.
    for (const char* name : {"clients.Name", "clients.Email", "clients.email2"}) {
        std::optional<MergeColumn> column = FindMergeField(catalogues, QString::fromLatin1(name));
        if (!column)
            throw CommunicationError(QStringLiteral("The contacts' e-mail addresses cannot be read."));
        columns << *column;
    }
    const MergeRows rows = ReadMergeRows(db, dictionary, visibility, source, columns);
    QList<EmailContact> out;
    out.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& values = rows.values[i];
        const QString email = values[1].trimmed();
        // The second address serves only when the first is blank. With both blank the contact is
        // still returned, with an empty address.
        out.append({rows.contactIds[i], values[0], email.isEmpty() ? values[2].trimmed() : email});
    }
    return out;
}

QList<ListEmailMessage> ListEmailMessages(const QList<EmailContact>& contacts, RecipientClass recipients,
                                          const QString& subject, int* unfit)
{
    if (unfit)
        *unfit = 0;
    // The link's length without addresses, so that each message is measured
    // as it grows rather than built again for every address.
    const qsizetype overhead = mailtoUrl({QStringLiteral("x")}, recipients, subject).toEncoded().size() - 1;
    QList<ListEmailMessage> out;
    QStringList addresses;
    QList<qint32> ids;
    // If the limit were 100 and the overhead 40, addresses of 30 and 29 characters would fill a
    // link exactly (40 + 30 + 1 + 29); one of 25 would then start the next link at 65.
    qsizetype length = overhead;
    const auto flush = [&] {
        if (addresses.isEmpty())
            return;
        out.append({mailtoUrl(addresses, recipients, subject), ids});
        addresses.clear();
        ids.clear();
        length = overhead;
    };
    // Contacts who share an address (a couple, a family's mailbox) get it
    // once, in the message of its first contact: a mail program would
    // otherwise list, and may deliver, the same recipient twice.
    struct Recipient {
        QString address;
        QList<qint32> ids;
    };
    QList<Recipient> recipientsInOrder;
    QHash<QString, qsizetype> indexOfAddress;
    for (const EmailContact& contact : contacts) {
        if (contact.address.isEmpty())
            continue;
        // Addresses differing only in case count as one; the link shows the first contact's
        // spelling.
        const QString key = contact.address.toCaseFolded();
        const auto found = indexOfAddress.constFind(key);
        if (found != indexOfAddress.cend()) {
            recipientsInOrder[*found].ids << contact.id;
            continue;
        }
        indexOfAddress.insert(key, recipientsInOrder.size());
        recipientsInOrder.append({contact.address, {contact.id}});
    }
    for (const Recipient& recipient : recipientsInOrder) {
        // Counted as percent-encoded, where a character can take three places; the @ stays as it
        // is.
        const qsizetype size = QUrl::toPercentEncoding(recipient.address, "@").size();
        // Too long even for a link of its own. It is counted once however many contacts share it,
        // and their ids appear in no message.
        if (overhead + size > MaxMailLinkLength) {
            if (unfit)
                ++*unfit;
            continue;
        }
        const qsizetype added = size + (addresses.isEmpty() ? 0 : 1);
        if (length + added > MaxMailLinkLength)
            flush();
        // The separator is worked out again, because a flush just above empties the list and the
        // address then comes first.
        length += size + (addresses.isEmpty() ? 0 : 1);
        addresses << recipient.address;
        ids << recipient.ids;
    }
    // The last link is still open when the loop ends; with no usable address this adds nothing.
    flush();
    return out;
}

QString ListEmailHistoryText(const QString& listName, const QString& subject)
{
    // Without a subject the text closes with a full stop right after the list's name.
    const QString from = QStringLiteral("From list \"") + listName + u'"';
    return shell::emailHistoryText(subject.isEmpty() ? from + u'.' : from + QStringLiteral(".  Subject: ") + subject);
}

void LogListEmail(DBase& db, ChangeStamps& stamps, int userId, const QList<qint32>& contactIds,
                  const QString& listName, const QString& subject)
{
    LogContactHistory(db, stamps, userId, contactIds, QStringLiteral("E-Mail"), ListEmailHistoryText(listName, subject));
}

} // namespace tavrell::communication
